#include "windowgeometry.h"

#include "csettings.h"
#include "settingsobjects.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>

namespace WindowGeometry {

void restore(QMainWindow* vWindow)
{
    // The geometry carries the maximized and full-screen states as well.
    if (vWindow->restoreGeometry(cSettings.mainWindowGeometry())) {
        vWindow->restoreState(cSettings.mainWindowState());
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    vWindow->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, available.size() * 0.8, available));
}

void save(const QMainWindow* vWindow)
{
    cSettings.setMainWindowGeometry(vWindow->saveGeometry());
    cSettings.setMainWindowState(vWindow->saveState());
}

} // namespace WindowGeometry
