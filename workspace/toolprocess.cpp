#include "toolprocess.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

ToolProcess::ToolProcess(QObject* parent) : QProcess(parent), ownerPid(::getpid())
{
}

// Runs in the child between fork and exec: only async-signal-safe calls here.
void ToolProcess::setupChildProcess()
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The owner may have died before the death signal was armed; then nobody would send it.
    if (::getppid() != pid_t(ownerPid))
        ::_exit(127);
}
