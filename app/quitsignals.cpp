#include "quitsignals.h"

#include "backupkeeper.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1}; // written by the handler, read by the event loop

void onSignal(int vSignal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(vSignal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &number, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (pipeEnds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : quitSignals)
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!notifier)
        return;
    for (int number : quitSignals)
        std::signal(number, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitSignals::readSignal()
{
    unsigned char number = 0;
    if (::read(pipeEnds[1], &number, 1) == 1)
        emit did_receive(number);
}

void QuitSignals::endSession(QWidget* vMainWindow)
{
    // Nobody may be there to answer a save prompt (a shutdown, a closed terminal), and a prompt
    // would keep the tools running: unsaved work is kept as a crash backup instead.
    const QList<Workspace*> workspaces = vMainWindow->findChildren<Workspace*>();
    if (auto* backups = vMainWindow->findChild<BackupKeeper*>()) {
        backups->keepForNextStart();
        for (Workspace* workspace : workspaces)
            if (workspace->isModified())
                std::fprintf(stderr, "quarn-gui: unsaved work in %s kept in %s\n",
                    qPrintable(workspace->fileName().isEmpty() ? QStringLiteral("Untitled")
                                                               : workspace->fileName()),
                    qPrintable(QDir::toNativeSeparators(BackupKeeper::folder())));
    }
    for (Workspace* workspace : workspaces)
        workspace->closeWithoutPrompt();
    vMainWindow->close();
    // Also ends the loop of a dialog that happens to be open; the queued one ends the main loop
    // when the signal came before that loop began.
    QCoreApplication::quit();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
