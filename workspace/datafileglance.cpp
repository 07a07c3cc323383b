/*
 * Finds out, without holding up the caller, whether a data file is there and how many columns it
 * starts with. look() answers from the results in known when size and modification time still
 * match; otherwise it returns Pending and readLater() sends read() to a worker. The worker gets
 * copies of the path and the missing-value words, and its result is stored back in this object's
 * thread before did_look goes out. A caller that got Pending is meant to call look() again on that
 * signal.
 */
#include "datafileglance.h"

#include "cellrules.h"
#include "csettings.h"
#include "datafilekinds.h"
#include "datafilesniffer.h"
#include "rowparser.h"
#include "settingsobjects.h"
#include "textlines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Enough lines for the separator to show; more is read only while the first line goes on.
constexpr qint64 sampleBytes = 64 * 1024;
// An upper bound for files without line breaks: at most 256 samples of 64 kB are read before
// giving up on the line's end.
constexpr qint64 longestFirstLine = 16 * 1024 * 1024;

// The import skips blank lines, so the first line that counts is the first with anything on it.
QByteArray withoutBlankTop(const QByteArray& vBytes)
{
    // "\n  \r\na,b\n" becomes "a,b\n". When nothing but blank lines is left, start runs past the
    // end and mid() returns an empty array.
    int start = 0;
    while (start < vBytes.size()) {
        int end = vBytes.indexOf('\n', start);
        if (end < 0)
            end = vBytes.size();
        if (!vBytes.mid(start, end - start).trimmed().isEmpty())
            break;
        start = end + 1;
    }
    return vBytes.mid(start);
}

// Reads sample by sample until a line with something on it is complete, the file ends or the limit
// is reached. A first line of 200000 bytes takes four samples, 262144 bytes.
QByteArray firstLines(QFile& vFile)
{
    QByteArray bytes = vFile.read(sampleBytes);
    while (!vFile.atEnd() && bytes.size() < longestFirstLine
        && withoutBlankTop(bytes).indexOf('\n') < 0)
        bytes += vFile.read(sampleBytes);
    // A line cut short by the sample would count too few fields.
    if (!vFile.atEnd()) {
        // At the end of the file the last line is whole even without a line break, so this cut
        // applies just when more follows. With no line break in the sample, the piece is kept as
        // it is.
        const int end = bytes.lastIndexOf('\n');
        if (end >= 0)
            bytes.truncate(end);
    }
    return withoutBlankTop(TextLines::fileText(bytes));
}

} // namespace

DataFileGlance::DataFileGlance(QObject* parent) : QObject(parent)
{
}

// A read still running holds its own copies and ends on its own.
DataFileGlance::~DataFileGlance() = default;

QString DataFileGlance::unquoted(const QString& vData)
{
    const QString path = vData.trimmed();
    // The length check keeps a lone quote mark, which both starts and ends the text, from being
    // taken for a pair.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        return path.mid(1, path.size() - 2).trimmed();
    return path;
}

// "../data/x.csv" named in /home/u/proj/run.txt gives /home/u/data/x.csv. The file need not exist;
// look() finds that out.
QString DataFileGlance::resolve(const QString& vData, const QString& vCommandFile)
{
    const QString path = unquoted(vData);
    if (path.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    if (vCommandFile.trimmed().isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(vCommandFile).absoluteDir().filePath(path));
}

DataFileGlance::Look DataFileGlance::look(const QString& vPath)
{
    Look now;
    now.path = vPath;
    const QFileInfo info(vPath);
    if (vPath.isEmpty() || !info.exists()) {
        now.state = Missing;
        return now;
    }
    const auto found = known.constFind(vPath);
    // Both must match, so a file saved again is read again. Unreadable results are kept in the
    // same way until size or time changes.
    if (found != known.constEnd() && found->size == info.size()
        && found->modified == info.lastModified())
        return *found;
    readLater(vPath);
    return now;
}

void DataFileGlance::readLater(const QString& vPath)
{
    // One read per path at a time, however often look() is called while it runs.
    if (reading.contains(vPath))
        return;
    reading.insert(vPath);
    auto* watcher = new QFutureWatcher<Look>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, vPath] {
        // The result is stored and the path released before the signal, so that a slot calling
        // look() gets the finished answer, or can start a new read if the file has changed since.
        known.insert(vPath, watcher->result());
        reading.remove(vPath);
        watcher->deleteLater();
        emit did_look(vPath);
    });
    watcher->setFuture(
        QtConcurrent::run(&DataFileGlance::read, vPath, cSettings.importMissingTokens()));
}

DataFileGlance::Look DataFileGlance::read(const QString& vPath, const QStringList& vMissingTokens)
{
    Look look;
    look.path = vPath;
    const QFileInfo info(vPath);
    QFile file(vPath);
    if (!info.exists()) {
        look.state = Missing;
        return look;
    }
    // Taken before the content is read. If the file changes during the read, the next look() sees
    // other values and does not accept this result.
    look.size = info.size();
    look.modified = info.lastModified();
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        look.state = Unreadable;
        return look;
    }
    // Set before the kind is checked: a file that is no delimited text, or holds no line, still
    // counts as Read, with columns left at -1.
    look.state = Read;
    if (DataFileKinds::kindOf(vPath) != DataFileKinds::Text)
        return look;
    const TextLines lines(firstLines(file));
    if (lines.isEmpty() || lines.bytes().isEmpty())
        return look;
    const DataFileSniffer::Separator separator
        = DataFileSniffer::findSeparator(lines, vMissingTokens);
    const QStringList fields = RowParser::firstRecord(lines, separator.character, nullptr);
    look.columns = fields.isEmpty() ? -1 : fields.size();
    look.separator = separator.character;
    bool header = false;
    DataFileSniffer::headerLine(lines, separator.character,
        CellRules(QString(), vMissingTokens, separator.decimalComma), &header);
    if (header)
        look.names = fields;
    return look;
}
