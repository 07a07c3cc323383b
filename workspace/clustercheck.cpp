#include "clustercheck.h"

ClusterCheck::ClusterCheck(QObject* parent) : QObject(parent)
{
}

void ClusterCheck::setSshOptions(const QStringList& vOptions)
{
    shell.setSshOptions(vOptions);
}

void ClusterCheck::start(const ClusterSettings& vSettings)
{
    ++generation;
    settings = vSettings;
    host = settings.loginHost.trimmed();
    shell.setConnectTimeout(settings.connectTimeout);
    running = true;
    allWork = true;
    home.clear();
    const int asked = generation;
    shell.home(host, [this, asked](const QString& vHome, const QString& vError) {
        if (asked == generation)
            loggedIn(vHome, vError);
    });
}

void ClusterCheck::loggedIn(const QString& vHome, const QString& vError)
{
    if (host.isEmpty()) {
        say(true, tr("Jobs are submitted on this computer: no login needed"));
    } else if (vHome.isEmpty()) {
        say(false, tr("ssh login to %1: does not work: %2").arg(host, vError));
        say(false, tr("Not tried without a login: sbatch, squeue, the work folder"));
        end();
        return;
    } else {
        say(true, tr("ssh login to %1: works").arg(host));
    }
    home = vHome;
    checkSbatch();
}

void ClusterCheck::step(const QString& vScript, const QStringList& vArguments,
    void (ClusterCheck::*vNext)(const RemoteShell::Result&))
{
    const int asked = generation;
    shell.exec(host,
        QStringList {QStringLiteral("sh"), QStringLiteral("-c"), vScript, QStringLiteral("sh")}
            + vArguments,
        {}, [this, asked, vNext](const RemoteShell::Result& vResult) {
            if (asked == generation)
                (this->*vNext)(vResult);
        });
}

void ClusterCheck::checkSbatch()
{
    step(QStringLiteral("command -v sbatch"), {}, &ClusterCheck::sbatchAnswered);
}

void ClusterCheck::sbatchAnswered(const RemoteShell::Result& vResult)
{
    const QString where = QString::fromUtf8(vResult.out).trimmed();
    if (vResult.exitCode == 0 && !where.isEmpty())
        say(true, tr("sbatch: found (%1)").arg(where));
    else if (vResult.exitCode == 255)
        say(false, tr("sbatch: not looked for: %1").arg(vResult.error));
    else
        say(false, tr("sbatch: not found"));
    checkSqueue();
}

void ClusterCheck::checkSqueue()
{
    step(QStringLiteral("squeue -h -u \"${USER:-$(id -un)}\" -o %i"), {},
        &ClusterCheck::squeueAnswered);
}

void ClusterCheck::squeueAnswered(const RemoteShell::Result& vResult)
{
    if (vResult.error.isEmpty())
        say(true, tr("squeue: answers"));
    else
        say(false, tr("squeue: does not answer: %1").arg(vResult.error));
    checkFolder();
}

void ClusterCheck::checkFolder()
{
    QString folder = settings.workFolder.trimmed();
    if (folder.isEmpty()) {
        say(false, tr("Work folder: not set"));
        end();
        return;
    }
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = home + folder.mid(1);
    else if (folder.startsWith(QLatin1Char('~'))) {
        say(false, tr("Work folder %1: names another user's home folder").arg(folder));
        end();
        return;
    } else if (host.isEmpty() && !folder.startsWith(QLatin1Char('/')))
        folder = home + QLatin1Char('/') + folder;
    // Made as a run makes it, then a file written and taken away again.
    step(QStringLiteral("mkdir -p -- \"$1\" && f=$(mktemp \"$1/.quarn-check.XXXXXX\") && "
                        "rm -f -- \"$f\" && cd -- \"$1\" && pwd -P"),
        {folder}, &ClusterCheck::folderAnswered);
}

void ClusterCheck::folderAnswered(const RemoteShell::Result& vResult)
{
    const QString made = QString::fromUtf8(vResult.out).trimmed();
    if (vResult.error.isEmpty() && !made.isEmpty())
        say(true, tr("Work folder %1: can be made and written").arg(made));
    else
        say(false,
            tr("Work folder %1: cannot be made or written: %2")
                .arg(settings.workFolder.trimmed(), QString::fromUtf8(vResult.err).trimmed()));
    end();
}

void ClusterCheck::say(bool vWorks, const QString& vText)
{
    allWork = allWork && vWorks;
    emit did_line(vWorks, vText);
}

void ClusterCheck::end()
{
    running = false;
    emit did_finish(allWork);
}
