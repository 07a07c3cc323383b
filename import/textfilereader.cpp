#include "textfilereader.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr qint64 chunkBytes = 4 * 1024 * 1024;

QString megabytes(qint64 vBytes)
{
    return QString::number(double(vBytes) / (1024 * 1024), 'f', 1);
}

} // namespace

bool TextFileReader::read(ReadProgress& vProgress)
{
    QByteArray bytes;
    if (!readBytes(bytes, vProgress))
        return false;
    if (const void* nul = std::memchr(bytes.constData(), 0, size_t(bytes.size())))
        bytes.truncate(int(static_cast<const char*>(nul) - bytes.constData()));
    // Qt's text mode would also drop a lone CR, which is part of the line it sits in.
    if (std::memchr(bytes.constData(), '\r', size_t(bytes.size())))
        bytes.replace("\r\n", "\n");
    if (!checkLines(bytes))
        return false;
    vProgress.report(800);
    text = QString::fromUtf8(bytes);
    bytes = QByteArray();
    if (vProgress.cancelled())
        return false;
    vProgress.report(900);
    if (wantDocument)
        document = DocumentFill::start(text);
    lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (!keepText)
        text = QString();
    vProgress.report(1000);
    return !vProgress.cancelled();
}

bool TextFileReader::checkLines(const QByteArray& vBytes)
{
    const char* start = vBytes.constData();
    const char* end = start + vBytes.size();
    int line = 1;
    while (start < end) {
        const void* found = std::memchr(start, '\n', size_t(end - start));
        const char* stop = found ? static_cast<const char*>(found) : end;
        if (stop - start > maxLineBytes) {
            reason = tr("Line %1 holds %2 MB; lines longer than %3 MB are not read.")
                         .arg(line)
                         .arg(megabytes(stop - start), megabytes(maxLineBytes));
            return false;
        }
        start = stop + 1;
        ++line;
    }
    return true;
}

// Pipes, devices and folders have no end to wait for or no text; a file that changes while it
// is read would give a table that stands for no file at all.
bool TextFileReader::readBytes(QByteArray& vBytes, ReadProgress& vProgress)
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
    qint64 done = 0;
    while (done < size) {
        if (vProgress.cancelled())
            return false;
        const qint64 got = file.read(vBytes.data() + done, qMin(chunkBytes, size - done));
        if (got < 0) {
            reason = file.errorString();
            return false;
        }
        if (got == 0)
            break;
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
