/*
 * Puts a data file into a job folder through a store of copies named by their SHA-256, sending the
 * file when the store has no copy yet. prepare() has a worker take the checksum, and place() then
 * asks the host to link the kept copy. When the answer is "missing", linked() starts an upload or
 * waits for one already bringing the same file to the same store, and link() asks again
 * afterwards. Checksums and uploads under way sit in shared(), which the worker does not touch: it
 * hands back a result through a future. prepare() has to come before place(), and answers from
 * before a cancel() are recognised by their old generation and dropped.
 */
#include "datacopy.h"

#include "remoteshell.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QtConcurrent>

namespace {
// Links the kept copy into the job folder (a copy where links cannot be made); "missing" when no
// copy of that size is kept yet.
const char* const linkScript
    = "umask 077; mkdir -p -- \"$1\" && chmod 700 -- \"$1\" || exit 1\n"
      "f=\"$1/$2\"\n"
      "if [ -f \"$f\" ] && [ \"$(wc -c < \"$f\")\" -eq \"$3\" ]; then\n"
      "  ln -f -- \"$f\" \"$4\" 2>/dev/null || cp -- \"$f\" \"$4\" || exit 1; echo placed\n"
      "else echo missing; fi\n";
// A copy is kept only once it is whole and its checksum is right, so an upload cut short is never
// taken for one; the part goes with the upload however that ends.
const char* const uploadScript
    = "umask 077; t=\"$1.part.$$\"; trap 'rm -f -- \"$t\"; exit 1' HUP INT TERM PIPE\n"
      "if cat > \"$t\" && [ \"$(wc -c < \"$t\")\" -eq \"$2\" ] \\\n"
      "  && { ! command -v sha256sum > /dev/null || [ \"$(sha256sum < \"$t\" | cut -c1-64)\" = "
      "\"$3\" ]; } \\\n"
      "  && mv -f -- \"$t\" \"$1\"; then exit 0; fi\n"
      "rm -f -- \"$t\"; echo \"the copy of the data file is incomplete\" >&2; exit 1\n";

// A failed read leaves sum empty and fills error, so error is what tells the two outcomes apart.
struct Checksum
{
    QString sum;
    QString error;
};

// Runs on a worker thread and therefore reports trouble as text in the result. A read that breaks
// off midway counts as a failure too, so a checksum over part of the file is not handed back.
Checksum sha256(const QString& vPath)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return {QString(),
            DataCopy::tr("Could not read the data file %1: %2").arg(vPath, file.errorString())};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {QString(),
            DataCopy::tr("Could not read the data file %1: %2").arg(vPath, file.errorString())};
    return {QString::fromLatin1(hash.result().toHex()), QString()};
}

// What every window shares: the checksums taken (a file is read once while it stays the same),
// those being taken, and the copies on their way to a store.
struct Shared
{
    QHash<QString, QString> sums;
    // Keyed like sums. An entry exists from the first request until the worker's result is in, and
    // collects the callbacks of those who ask meanwhile.
    QHash<QString, QList<std::function<void(const Checksum&)>>> summing;
    // Keyed by connection, store and checksum. The entry being there, even with an empty list,
    // means that an upload is under way.
    QHash<QString, QList<std::function<void()>>> uploading;
};
Shared& shared()
{
    static Shared theShared;
    return theShared;
}

// A 2500-byte file gives a key like "/data/a.csv|2500|1700000000000". Saving the file again
// changes the time, so the old checksum is no longer found and the file is read anew.
QString fileKey(const QFileInfo& vInfo)
{
    return vInfo.absoluteFilePath() + QLatin1Char('|') + QString::number(vInfo.size())
        + QLatin1Char('|') + QString::number(vInfo.lastModified().toMSecsSinceEpoch());
}
} // namespace

DataCopy::DataCopy(RemoteShell& vShell, QObject* parent) : QObject(parent), shell(vShell)
{
}

DataCopy::~DataCopy()
{
    dropSender();
    releaseUpload();
}

void DataCopy::dropSender()
{
    if (!sender)
        return;
    sender->endAll();
    sender->deleteLater();
    sender = nullptr;
}

void DataCopy::releaseUpload()
{
    if (uploadKey.isEmpty())
        return;
    // The entry is taken out before the waiters are told: they look again at once, and the key
    // must be free for one of them to become the next sender.
    const auto waiting = shared().uploading.take(uploadKey);
    uploadKey.clear();
    for (const auto& tell : waiting)
        tell();
}

QString DataCopy::sizeText(qint64 vBytes)
{
    // Kilobytes are rounded up and never shown as 0: 0 bytes give "1 kB" and 2500 give (2500 +
    // 999) / 1000 = "3 kB". From 1000000 bytes on, megabytes are rounded to the nearest, so
    // 1500000 gives "2 MB".
    if (vBytes < 1000000)
        return tr("%1 kB").arg(qMax<qint64>(1, (vBytes + 999) / 1000));
    return tr("%1 MB").arg(qRound64(vBytes / 1e6));
}

void DataCopy::cancel()
{
    dropSender();
    releaseUpload();
    // Callbacks remember the generation they were asked in, so raising it here silences those
    // still on their way.
    ++generation;
    summing = false;
    placing = false;
    sum.clear();
    sumError.clear();
}

void DataCopy::prepare(const QString& vPath)
{
    cancel();
    const QFileInfo info(vPath);
    path = info.absoluteFilePath();
    size = info.size();
    const QString key = fileKey(info);
    if (shared().sums.contains(key)) {
        sum = shared().sums.value(key);
        return;
    }
    summing = true;
    const QPointer<DataCopy> self(this);
    const int asked = generation;
    // Has to be found out before the callback is added below, as that creates the entry. Whoever
    // is first starts the worker; later ones just wait for its result.
    const bool first = !shared().summing.contains(key);
    shared().summing[key] << [self, asked](const Checksum& vSum) {
        if (self && self->generation == asked)
            self->checked(vSum.sum, vSum.error);
    };
    if (!first)
        return;
    // Belongs to the application and not to this object, because other windows may be waiting for
    // the same checksum when this one closes.
    auto* watcher = new QFutureWatcher<Checksum>(QCoreApplication::instance());
    connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, key] {
        const Checksum result = watcher->result();
        watcher->deleteLater();
        // A failure is not remembered, so the next prepare() tries the file again.
        if (result.error.isEmpty())
            shared().sums.insert(key, result.sum);
        const auto waiting = shared().summing.take(key);
        for (const auto& tell : waiting)
            tell(result);
    });
    watcher->setFuture(QtConcurrent::run(&sha256, path));
}

// The checksum and place() may come in either order. If place() was already called, the work goes
// on from here; otherwise the result is kept until it is.
void DataCopy::checked(const QString& vSum, const QString& vError)
{
    summing = false;
    sum = vSum;
    sumError = vError;
    if (placing)
        link();
}

// Needs the path and size that prepare() set. vDone gets an empty text once the file is in place,
// or else the error.
void DataCopy::place(const QString& vHost, const QString& vStore, const QString& vJobFolder,
    const QString& vName, Status vStatus, Done vDone)
{
    host = vHost;
    store = vStore;
    target = vJobFolder + QLatin1Char('/') + vName;
    name = QFileInfo(path).fileName();
    status = std::move(vStatus);
    done = std::move(vDone);
    placing = true;
    if (summing)
        status(tr("Reading %1 (%2) …").arg(name, sizeText(size)));
    else
        link();
}

void DataCopy::link()
{
    // Both are empty when prepare() was not called or cancel() cleared its result. Without a
    // checksum there is no name to look for in the store.
    if (!sumError.isEmpty() || sum.isEmpty()) {
        placing = false;
        done(sumError.isEmpty() ? tr("The checksum of %1 is not known").arg(path) : sumError);
        return;
    }
    const int asked = generation;
    // The second "sh" becomes $0 of the script, so store, checksum, size and target arrive as $1
    // to $4. Passed as arguments, they need no quoting inside the script text.
    shell.exec(host,
        {QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(linkScript),
            QStringLiteral("sh"), store, sum, QString::number(size), target},
        {}, [this, asked](const RemoteShell::Result& vResult) {
            if (asked != generation)
                return;
            if (!vResult.error.isEmpty()) {
                placing = false;
                done(vResult.error);
                return;
            }
            linked(QString::fromUtf8(vResult.out).trimmed());
        });
}

void DataCopy::linked(const QString& vAnswer)
{
    if (vAnswer == QLatin1String("placed")) {
        placing = false;
        done(QString());
        return;
    }
    // Another window sending the same file: its copy serves this job too.
    const QString key
        = shell.connectionKey(host) + QLatin1Char('|') + store + QLatin1Char('|') + sum;
    const QPointer<DataCopy> self(this);
    const int asked = generation;
    // A waiter does not take the other upload's success for granted. It runs link() again: if the
    // copy is there it gets linked, and if not, the first waiter to hear "missing" sends the file
    // itself.
    if (shared().uploading.contains(key)) {
        // Listed before the status goes out: whoever hears it may stop the other upload.
        shared().uploading[key] << [self, asked] {
            if (self && self->generation == asked)
                self->link();
        };
        status(tr("Waiting for the copy of %1 (%2) …").arg(name, sizeText(size)));
        return;
    }
    shared().uploading.insert(key, {});
    uploadKey = key;
    upload();
}

void DataCopy::upload()
{
    const QString copying = tr("Copying %1 (%2) …").arg(name, sizeText(size));
    const int asked = generation;
    const QPointer<DataCopy> self(this);
    // At least 1, as an empty file would otherwise divide by zero in the progress below.
    const qint64 total = qMax<qint64>(1, size);
    dropSender();
    sender = new RemoteShell(this);
    sender->setSshOptions(shell.options());
    sender->setConnectTimeout(shell.connectTimeout());
    sender->execWithFile(
        host,
        {QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(uploadScript),
            QStringLiteral("sh"), store + QLatin1Char('/') + sum, QString::number(size), sum},
        path,
        [self, asked, copying, total](qint64 vSent) {
            // With 50 of 200 bytes sent this shows 50 * 100 / 200 = 25 %. It stops at 99 because
            // the host still has to check the size and checksum after the last byte.
            if (self && self->generation == asked)
                self->status(
                    copying + QStringLiteral(" %1 %").arg(qMin<qint64>(99, vSent * 100 / total)));
        },
        [self, asked](const RemoteShell::Result& vResult) {
            if (!self || self->generation != asked)
                return;
            // Its process is ending: no kill, just let it go.
            if (self->sender) {
                self->sender->deleteLater();
                self->sender = nullptr;
            }
            // Done before the error is looked at, so that the waiting windows go on after a failed
            // upload as well.
            self->releaseUpload();
            if (!vResult.error.isEmpty()) {
                self->placing = false;
                self->done(vResult.error);
                return;
            }
            // The copy is in the store now, so the step that answered "missing" before can link it
            // into the job folder.
            self->link();
        });
    // Once under way, so a Stop on hearing it ends this upload.
    status(copying);
}
