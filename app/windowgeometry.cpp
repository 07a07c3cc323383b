/*
 * Keeps a main window's geometry and its dock and toolbar layout between runs through
 * MSessionStore, with a centred default when nothing usable is stored.
 */
#include "windowgeometry.h"

#include "msessionstore.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>

namespace WindowGeometry {

void restore(QMainWindow* vWindow)
{
    // The geometry carries the maximized and full-screen states as well.
    const MSessionStore session;
    // False for empty or unreadable data; the saved state is then left unapplied too.
    if (vWindow->restoreGeometry(session.mainWindowGeometry())) {
        vWindow->restoreState(session.mainWindowState());
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // An available area of 1920 x 1040 gives 1536 x 832 at offset (192, 104).
    vWindow->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, available.size() * 0.8, available));
}

void save(const QMainWindow* vWindow)
{
    MSessionStore session;
    session.setMainWindowGeometry(vWindow->saveGeometry());
    session.setMainWindowState(vWindow->saveState());
}

} // namespace WindowGeometry
