/*
 * Keeps a list of file paths in MSessionStore and mirrors it in a menu. Changes go through
 * store(), which writes the list and then rebuilds the menu by reading it back. No copy is held
 * here, so files() asks the store each time.
 */
#include "recentfiles.h"

#include "msessionstore.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

RecentFiles::RecentFiles(QMenu* vMenu, QWidget* vParent)
    : QObject(vParent), menu(vMenu), messageParent(vParent)
{
    fillMenu();
}

QStringList RecentFiles::files() const
{
    return MSessionStore().recentFiles();
}

void RecentFiles::add(const QString& vFileName)
{
    if (vFileName.trimmed().isEmpty())
        return;
    const QString path = QFileInfo(vFileName).absoluteFilePath();
    QStringList list = files();
    // Removed before it is put in front, so a path is listed once: adding b to a, b, c gives b, a,
    // c.
    list.removeAll(path);
    list.prepend(path);
    store(list.mid(0, maximum));
}

void RecentFiles::clear()
{
    store({});
}

void RecentFiles::choose(const QString& vFileName)
{
    if (QFileInfo(vFileName).isFile()) {
        emit do_open(vFileName);
        return;
    }
    QStringList list = files();
    list.removeAll(vFileName);
    store(list);
    QMessageBox::warning(messageParent, tr("Open Recent"),
        tr("The file '%1' no longer exists. It was removed from the list.").arg(vFileName));
}

void RecentFiles::store(const QStringList& vFiles)
{
    MSessionStore().setRecentFiles(vFiles);
    fillMenu();
}

void RecentFiles::fillMenu()
{
    menu->clear();
    const QStringList list = files();
    for (int i = 0; i < list.size(); ++i) {
        const QString path = list.at(i);
        // A leading number gives each entry a key; ampersands in a path are shown as they are.
        QString text = QString(path).replace("&", "&&");
        // Keys 1 to 9 only; the tenth entry gets none. The path is filled in last, so a "%1"
        // inside it stays as it is: "/a&b" in first place becomes "&1 /a&&b".
        if (i < 9)
            text = QStringLiteral("&%1 %2").arg(i + 1).arg(text);
        QAction* action = menu->addAction(text);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { choose(path); });
    }
    menu->addSeparator();
    QAction* clearList = menu->addAction(tr("Clear List"));
    clearList->setObjectName("actionClearRecentFiles");
    clearList->setEnabled(!list.isEmpty());
    connect(clearList, &QAction::triggered, this, &RecentFiles::clear);
}
