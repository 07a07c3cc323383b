#include "statsprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include "statspipe.h"

namespace {

// Enough for a table of a hundred million cells; a reader past it is stopped.
constexpr int defaultMemoryMb = 4096;
// Generous: a reader that is still working is more likely stuck than slow.
constexpr int baseSeconds = 120;
constexpr qint64 bytesPerExtraSecond = 4 << 20;

struct Setup
{
    QMutex lock;
    QString program;
    int memoryMb = defaultMemoryMb;
    int seconds = 0;
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

} // namespace

QString StatsProcess::program()
{
    QMutexLocker locked(&setup().lock);
    if (!setup().program.isEmpty())
        return setup().program;
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("quarn-statsreader"));
}

void StatsProcess::setProgram(const QString& vPath)
{
    QMutexLocker locked(&setup().lock);
    setup().program = vPath;
}

void StatsProcess::setLimits(int vMemoryMb, int vSeconds)
{
    QMutexLocker locked(&setup().lock);
    setup().memoryMb = vMemoryMb > 0 ? vMemoryMb : defaultMemoryMb;
    setup().seconds = qMax(0, vSeconds);
}

StatsReader::Result StatsProcess::read(const QString& vPath, StatsTable& vTable, QString* vReason,
    const StatsReader::Progress& vProgress, const SpreadsheetReader::Options& vSheet)
{
    auto fail = [vReason](const QString& vText) {
        if (vReason)
            *vReason = vText;
        return StatsReader::Failed;
    };
    vTable = StatsTable();
    if (!StatsReader::isStatsFile(vPath) && !SpreadsheetReader::isSpreadsheet(vPath))
        return fail(tr("not a statistics file type this program reads"));
    int memoryMb, seconds;
    {
        QMutexLocker locked(&setup().lock);
        memoryMb = setup().memoryMb;
        seconds = setup().seconds;
    }
    if (seconds == 0)
        seconds = baseSeconds + int(QFileInfo(vPath).size() / bytesPerExtraSecond);

    QProcess reader;
    // What a sanitizer or the parser says goes to our own log, not into the table.
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.setProgram(program());
    reader.setArguments(arguments(vPath, memoryMb, seconds, vSheet));
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(-1))
        return fail(tr("the reader program %1 could not be started (%2)")
                        .arg(QDir::toNativeSeparators(reader.program()), reader.errorString()));
    reader.closeWriteChannel();

    // The table may take a quarter of the reader's memory, and its record a little more.
    StatsPipe::Decoder answer((quint64(memoryMb) << 20) / 4 + (quint64(64) << 20));
    QString why;
    const StatsReader::Result listened = listen(reader, answer, seconds, vProgress, &why);
    if (listened != StatsReader::Ok)
        return listened == StatsReader::Cancelled ? listened : fail(why);
    if (!takeAnswer(reader, answer, vTable, &why))
        return fail(why);
    return StatsReader::Ok;
}

QStringList StatsProcess::arguments(
    const QString& vPath, int vMemoryMb, int vSeconds, const SpreadsheetReader::Options& vSheet)
{
    QStringList arguments {QStringLiteral("--memory-mb"), QString::number(vMemoryMb),
        QStringLiteral("--seconds"), QString::number(vSeconds)};
    if (SpreadsheetReader::isSpreadsheet(vPath)) {
        arguments << QStringLiteral("--sheet") << QString::number(vSheet.sheet + 1);
        for (const QString& token : vSheet.missingTokens)
            if (!token.trimmed().isEmpty())
                arguments << QStringLiteral("--missing") << token.trimmed();
    }
    // A file whose name starts with a dash is no option.
    return arguments << QFileInfo(vPath).absoluteFilePath();
}

QString StatsProcess::garbageReason()
{
    return tr("the reader program answered with something that is not a table");
}

// Until the reader has ended, whatever it has sent: Cancel and the time limit are looked at
// between short waits. A reader stopped here has been killed and waited for.
StatsReader::Result StatsProcess::listen(QProcess& vReader, StatsPipe::Decoder& vAnswer,
    int vSeconds, const StatsReader::Progress& vProgress, QString* vWhy)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto stop = [&vReader] {
        vReader.kill();
        vReader.waitForFinished(-1);
    };
    for (;;) {
        if (vProgress && !vProgress(vAnswer.percent())) {
            stop();
            return StatsReader::Cancelled;
        }
        if (elapsed.elapsed() > qint64(vSeconds) * 1000) {
            stop();
            *vWhy = vSeconds == 1
                ? tr("reading it took longer than 1 second, so it was stopped")
                : tr("reading it took longer than %1 seconds, so it was stopped").arg(vSeconds);
            return StatsReader::Failed;
        }
        const bool more = vReader.waitForReadyRead(100);
        if (vAnswer.feed(vReader.readAllStandardOutput()) == StatsPipe::Decoder::Garbage) {
            stop();
            *vWhy = garbageReason();
            return StatsReader::Failed;
        }
        if (!more && vReader.state() == QProcess::NotRunning)
            return StatsReader::Ok;
    }
}

// A table counts only when the reader said it was one and ended well.
bool StatsProcess::takeAnswer(
    QProcess& vReader, StatsPipe::Decoder& vAnswer, StatsTable& vTable, QString* vWhy)
{
    vAnswer.feed(vReader.readAllStandardOutput());
    const bool exited = vReader.exitStatus() == QProcess::NormalExit;
    if (vAnswer.state() == StatsPipe::Decoder::Table && exited && vReader.exitCode() == 0) {
        vTable = vAnswer.takeTable();
        return true;
    }
    if (vAnswer.state() == StatsPipe::Decoder::Failure && exited && vReader.exitCode() == 1)
        *vWhy = vAnswer.reason();
    else if (vAnswer.state() == StatsPipe::Decoder::Garbage)
        *vWhy = garbageReason();
    else
        *vWhy = tr("the reader program ended without a table (%1); the file may be damaged")
                    .arg(exited ? tr("exit code %1").arg(vReader.exitCode()) : tr("it crashed"));
    return false;
}
