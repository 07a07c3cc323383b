/*
 * Signals a file-open event's path before the base class handles the event, and reads argument 1
 * as the file, ignoring later ones.
 */
#include "application.h"

#include <QFileOpenEvent>
#include <QIcon>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool Application::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen)
        emit do_open(static_cast<QFileOpenEvent*>(e)->file());
    return QApplication::event(e);
}

QString Application::fileArgument(const QStringList& vArguments)
{
    return vArguments.size() > 1 ? vArguments.at(1) : QString();
}
