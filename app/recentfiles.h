#pragma once

#include <QObject>
#include <QStringList>

class QMenu;
class QWidget;

// The "Open Recent" menu: the command files last opened or saved, newest first, kept per user.
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    static constexpr int maximum = 10;

    // vMenu is filled and refilled here; vParent carries the message about a vanished file.
    RecentFiles(QMenu* vMenu, QWidget* vParent);

    QStringList files() const;
    void add(const QString& vFileName);
    void clear();
    // What choosing an entry does: opens it, or drops it with a message when it is gone.
    void choose(const QString& vFileName);

signals:
    void do_open(QString vFileName);

private:
    void store(const QStringList& vFiles);
    void fillMenu();

    QMenu* menu;
    QWidget* messageParent;
};
