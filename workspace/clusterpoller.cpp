/*
 * Asks the queue of each login host about its followed jobs in one call and hands every live watch
 * its share of the answer. watch() files a job under a group per connection and starts the group's
 * single-shot timer; the timer runs look(), the answer goes to looked(), and scheduleNext() starts
 * the timer again, so a group has at most one look under way. The answer does not name the files
 * it carries, so looked() must read them in the order look() asked for them.
 */
#include "clusterpoller.h"

#include "remoteshell.h"

#include <QCoreApplication>
#include <QTimer>

using namespace ClusterJob;

namespace {
// Every job of the user in one answer, then each followed file's new bytes after their count (at
// most a megabyte a look, so one busy job cannot hold up the others). A file not there yet has
// none.
const char* const lookScript
    = "s=$(squeue -h -r -u \"${USER:-$(id -un)}\" -o '%i|%T|%N|%M' 2>&1); c=$?\n"
      "printf '%s %s\\n' \"$c\" \"$(printf '%s' \"$s\" | wc -c)\"; printf '%s' \"$s\"\n"
      "part() { n=0; [ -f \"$1\" ] && n=$(( $(wc -c < \"$1\") - $2 )); [ \"$n\" -gt 0 ] || n=0\n"
      "  [ \"$n\" -gt 1048576 ] && n=1048576\n"
      "  printf '%s\\n' \"$n\"; if [ \"$n\" -gt 0 ]; then tail -c +\"$(($2 + 1))\" \"$1\" | head "
      "-c \"$n\"; fi; }\n"
      "while [ $# -ge 4 ]; do part \"$1\" \"$2\"; part \"$3\" \"$4\"; shift 4; done\n";

// Reads the answer front to back.
struct Reader
{
    QByteArray rest;
    QByteArray line()
    {
        // Without a newline the rest is the last line; once all is read, further lines are empty
        // and their counts read as 0.
        const int end = rest.indexOf('\n');
        const QByteArray text = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QByteArray() : rest.mid(end + 1);
        return text;
    }
    QByteArray take(int vCount)
    {
        const QByteArray bytes = rest.left(vCount);
        rest = rest.mid(vCount);
        return bytes;
    }
};

// Such a job counts as changing at every look, which keeps the pause at its shortest.
bool isStarting(const QString& vState)
{
    return vState == QLatin1String("PENDING") || vState == QLatin1String("CONFIGURING");
}
} // namespace

ClusterPoller::ClusterPoller(QObject* parent) : QObject(parent)
{
}

ClusterPoller& ClusterPoller::instance()
{
    static QPointer<ClusterPoller> poller;
    if (!poller)
        poller = new ClusterPoller(QCoreApplication::instance());
    return *poller;
}

void ClusterPoller::setFastest(int vMs)
{
    fastestMs = qMax(10, vMs);
}

int ClusterPoller::watch(const RemoteShell& vShell, const QString& vHost, const QString& vId,
    const QString& vOutPath, const QString& vErrPath, qint64 vOutOffset, qint64 vErrOffset,
    QObject* vContext, Receiver vReceiver)
{
    const QString key = vHost.isEmpty() ? QString() : vShell.connectionKey(vHost);
    // A group takes its ssh options and timeout from the first watch on the connection; later
    // watches with the same key share that shell as it is.
    if (!groups.contains(key)) {
        Group group;
        group.host = vHost;
        group.shell = new RemoteShell(this);
        group.shell->setSshOptions(vShell.options());
        group.shell->setConnectTimeout(vShell.connectTimeout());
        group.timer = new QTimer(this);
        group.timer->setSingleShot(true);
        // The key is captured, not the group, because the hash keeps its own copy and may move it.
        connect(group.timer, &QTimer::timeout, this, [this, key] { look(key); });
        groups.insert(key, group);
    }
    const int id = nextWatch++;
    watches.insert(
        id, {key, vId, vOutPath, vErrPath, vOutOffset, vErrOffset, vContext, std::move(vReceiver)});
    lookSoon(key);
    return id;
}

void ClusterPoller::unwatch(int vWatch)
{
    watches.remove(vWatch);
}

void ClusterPoller::lookSoon(const QString& vGroup)
{
    Group& group = groups[vGroup];
    // A new job brings the pause back to the shortest for the whole host; lookNow() leaves the
    // interval as it is.
    group.intervalMs = fastestMs;
    if (group.busy)
        group.again = true;
    else
        group.timer->start(0);
}

void ClusterPoller::lookNow()
{
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (it->busy)
            it->again = true;
        else
            it->timer->start(0);
    }
}

void ClusterPoller::look(const QString& vGroup)
{
    Group& group = groups[vGroup];
    QList<int> looking;
    // The second "sh" is the script's $0. After it come four arguments a job, which the script's
    // loop takes off four at a time.
    QStringList arguments {QStringLiteral("sh"), QStringLiteral("-c"),
        QString::fromLatin1(lookScript), QStringLiteral("sh")};
    for (auto it = watches.cbegin(); it != watches.cend(); ++it) {
        if (it->group != vGroup || !it->context)
            continue;
        looking << it.key();
        arguments << it->outPath << QString::number(it->outOffset) << it->errPath
                  << QString::number(it->errOffset);
    }
    // Nobody listens, so no timer is started and the group rests until watch() wakes it.
    if (looking.isEmpty())
        return;
    group.busy = true;
    group.again = false;
    ++lookCount;
    group.shell->exec(
        group.host, arguments, {}, [this, vGroup, looking](const RemoteShell::Result& vResult) {
            looked(vGroup, looking, vResult.out, vResult.error);
        });
}

void ClusterPoller::looked(const QString& vGroup, const QList<int>& vWatches,
    const QByteArray& vOut, const QString& vError)
{
    groups[vGroup].busy = false;
    Reader reader {vOut};
    const QByteArray head = reader.line();
    const int code = head.left(head.indexOf(' ')).toInt();
    // A head of "0 57" means exit code 0 and 57 bytes of queue text, taken by count because the
    // text has newlines of its own.
    const QByteArray queue = reader.take(head.mid(head.indexOf(' ') + 1).toInt());
    QString error = vError;
    if (error.isEmpty() && code != 0)
        error = tr("squeue failed with exit code %1: %2")
                    .arg(code)
                    .arg(QString::fromUtf8(queue).trimmed());
    QHash<QString, QString> states;
    QHash<QString, QStringList> arrays; // an array's tasks, by the array's number
    for (const QByteArray& line : queue.split('\n')) {
        // "812_3|RUNNING|node4|1:05" is stored under 812_3, and the part after the first bar also
        // joins the tasks of array 812.
        const QString id = QString::fromUtf8(line.left(line.indexOf('|')));
        const QString rest = QString::fromUtf8(line.mid(line.indexOf('|') + 1));
        states.insert(id, rest);
        if (id.contains(QLatin1Char('_')))
            arrays[id.section(QLatin1Char('_'), 0, 0)] << rest;
    }

    bool changed = false;
    QHash<QString, QString> seen;
    for (int id : vWatches) {
        Report report;
        report.error = error;
        if (error.isEmpty()) {
            // Read even for a watch that is gone by now: bytes left in the answer would shift the
            // parts of the jobs after it.
            report.out = reader.take(reader.line().toInt());
            report.err = reader.take(reader.line().toInt());
        }
        auto it = watches.find(id);
        if (it == watches.end() || !it->context)
            continue;
        if (error.isEmpty()) {
            // The next look asks from here on. With the megabyte limit, a new file of 3000000
            // bytes arrives as 1048576, 1048576 and 902848.
            it->outOffset += report.out.size();
            it->errOffset += report.err.size();
            report.state = fromSqueue(states.value(it->id));
            const QStringList tasks = arrays.value(it->id);
            report.tasks = tasks.join(QLatin1Char('\n'));
            QStringList taskStates;
            for (const QString& task : tasks)
                taskStates << task.section(QLatin1Char('|'), 0, 0);
            const QString now
                = report.state.known ? report.state.state : taskStates.join(QLatin1Char(' '));
            changed = changed || isStarting(now) || !report.out.isEmpty() || !report.err.isEmpty()
                || groups[vGroup].lastSeen.value(it->id) != now;
            seen.insert(it->id, now);
        }
        // A receiver may unwatch, or watch another job, while it hears this.
        const Receiver receiver = it->receiver;
        receiver(report);
    }
    // Empty after a failed look, so a job still in the queue counts as changed at the next good
    // one.
    groups[vGroup].lastSeen = seen;
    scheduleNext(vGroup, changed);
}

void ClusterPoller::scheduleNext(const QString& vGroup, bool vChanged)
{
    Group& group = groups[vGroup];
    // With 3000 ms as the fastest, unchanged looks are followed by 6000, 12000, 24000 and then
    // 30000 ms. A failed look counts as unchanged.
    group.intervalMs = vChanged ? fastestMs : qMin(group.intervalMs * 2, fastestMs * 10);
    bool watched = false;
    // Asked after the receivers ran, as they may have ended their watches.
    for (const Watch& watch : qAsConst(watches))
        watched = watched || (watch.group == vGroup && watch.context);
    if (!watched)
        return;
    group.timer->start(group.again ? 0 : group.intervalMs);
    emit did_schedule(group.host, group.intervalMs);
}
