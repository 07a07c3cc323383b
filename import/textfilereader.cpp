#include "textfilereader.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#include "hugepages.h"

namespace {

// Small enough that a piece is still in the cache when it is looked through.
constexpr qint64 chunkBytes = 1024 * 1024;

QString megabytes(qint64 vBytes)
{
    return QString::number(double(vBytes) / (1024 * 1024), 'f', 1);
}

} // namespace

bool TextFileReader::read(ReadProgress& vProgress)
{
    QByteArray bytes;
    QVector<int> starts;
    bool plain = false;
    if (!readBytes(bytes, starts, plain, vProgress))
        return false;
    TextLines read = plain && !bytes.startsWith("\xEF\xBB\xBF")
        ? TextLines(bytes, std::move(starts))
        : TextLines(TextLines::fileText(std::move(bytes)));
    vProgress.report(800);
    if (!checkLines(read) || vProgress.cancelled())
        return false;
    vProgress.report(900);
    // A character takes at most three bytes for each of its UTF-16 units.
    const qsizetype size = read.bytes().size();
    if (wantDocument
        && (size <= documentLimit
            || (size / 3 <= documentLimit && read.textSize() <= documentLimit)))
        document = DocumentFill::start(read.bytes());
    lines = read;
    vProgress.report(1000);
    return !vProgress.cancelled();
}

bool TextFileReader::checkLines(const TextLines& vLines)
{
    for (int line = 0; line < vLines.count(); ++line) {
        if (vLines.lineSize(line) > maxLineBytes) {
            reason = tr("Line %1 holds %2 MB; lines longer than %3 MB are not read.")
                         .arg(line + 1)
                         .arg(megabytes(vLines.lineSize(line)), megabytes(maxLineBytes));
            return false;
        }
    }
    return true;
}

// Pipes, devices and folders have no end to wait for or no text; a file that changes while it
// is read would give a table that stands for no file at all. Each piece is looked through for
// NUL, CR and line ends while it is still in the cache: vPlain tells whether the bytes are
// the text as they stand, and then vStarts holds where the lines start.
bool TextFileReader::readBytes(
    QByteArray& vBytes, QVector<int>& vStarts, bool& vPlain, ReadProgress& vProgress)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        openFailed = true;
        return false;
    }
    if (!info.isFile()) {
        reason = tr("It is not a regular file.");
        return false;
    }
    const qint64 size = info.size();
    if (size > maxBytes) {
        reason = tr("It holds %1 MB; data files larger than %2 MB are not read.")
                     .arg(megabytes(size), megabytes(maxBytes));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        openFailed = true;
        return false;
    }
    vBytes.resize(int(size));
    char* const data = vBytes.data();
    adviseHugePages(data, size_t(size));
    vPlain = true;
    vStarts.clear();
    vStarts.append(0);
    qint64 done = 0;
    while (done < size) {
        if (vProgress.cancelled())
            return false;
        const qint64 got = file.read(data + done, qMin(chunkBytes, size - done));
        if (got < 0) {
            reason = file.errorString();
            return false;
        }
        if (got == 0)
            break;
        const char* piece = data + done;
        if (vPlain && (std::memchr(piece, 0, size_t(got)) || std::memchr(piece, '\r', size_t(got))))
            vPlain = false;
        if (vPlain)
            TextLines::findStarts(data, done, done + got, vStarts);
        done += got;
        vProgress.report(int(done * 700 / qMax<qint64>(1, size)));
    }
    char more = 0;
    if (done != size || file.read(&more, 1) != 0 || !QFileInfo::exists(path)) {
        reason = tr("It changed while it was read.");
        return false;
    }
    return true;
}
