#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cstring>
#include <new>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString sizeText(qint64 vBytes)
{
    return QLocale::c().formattedDataSize(vBytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

bool TextFile::fail(const QString& vReason)
{
    lastError = vReason;
    return false;
}

bool TextFile::read(QByteArray* vBytes)
{
    lastError.clear();
    changed = false;
    lastBytes = FileBytes();
    // The size limit keeps this far from the memory's end; should it come anyway, the file is
    // refused rather than the program ended with every unsaved project in it.
    try {
        if (!readBytes(vBytes))
            return false;
        // Only a file the user edits needs its bytes weighed (a hash, a count, a UTF-8 pass).
        if (textOnly) {
            lastBytes = FileBytes(*vBytes);
            if (!lastBytes.notTextReason().isEmpty())
                return fail(lastBytes.notTextReason());
        }
    } catch (const std::bad_alloc&) {
        vBytes->clear();
        return fail(noMemory());
    }
    return true;
}

QString TextFile::noMemory()
{
    return tr("There is not enough memory to read it.");
}

// Only a regular file is read: a FIFO would block in open() and a device never ends. Opened
// without blocking and checked on the open descriptor, so nothing can swap the path meanwhile.
bool TextFile::readBytes(QByteArray* vBytes)
{
    QFile file;
#ifdef Q_OS_UNIX
    const int fd
        = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status
    {
    };
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular) {
        ::close(fd);
        return fail(S_ISDIR(status.st_mode) ? tr("It is a folder, not a file.")
                                            : tr("It is not a regular file."));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
#else
    file.setFileName(filePath);
    if (!QFileInfo(filePath).isFile())
        return fail(tr("It is not a regular file."));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
#endif
    const qint64 size = file.size();
    if (size > sizeLimit)
        return fail(tooLarge(size));
    // Read on past the measured size: the file may have grown since, and a file that says it
    // is empty (as those under /proc do) may still hold text.
    *vBytes = file.read(size + 1);
    while (vBytes->size() <= sizeLimit) {
        const QByteArray more = file.read(qMin<qint64>(1 << 20, sizeLimit + 1 - vBytes->size()));
        if (more.isEmpty())
            break;
        vBytes->append(more);
    }
    if (vBytes->size() > sizeLimit) {
        vBytes->clear();
        return fail(tooLarge(sizeLimit + 1));
    }
    return true;
}

QString TextFile::tooLarge(qint64 vSize) const
{
    return tr("It is %1 large; files of this kind larger than %2 are not opened.")
        .arg(sizeText(vSize), sizeText(sizeLimit));
}

bool TextFile::write(const QByteArray& vBytes)
{
    lastError.clear();
    changed = false;
    QSaveFile file(filePath);
    // Unbuffered, so every failing write is seen at once, with its reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // A short write carries no reason; writing on until a write fails brings it out.
    qint64 written = 0;
    while (written < vBytes.size()) {
        const qint64 chunk = file.write(vBytes.constData() + written, vBytes.size() - written);
        if (chunk <= 0)
            break;
        written += chunk;
    }
    if (written == vBytes.size() && file.commit())
        return true;
    const QString reason = file.errorString();
    file.cancelWriting();
    return fail(reason);
}

// The line is cut off the bytes on disk rather than off the decoded text, so line ends, bytes
// after a NUL and bytes that are not UTF-8 in the rest stay exactly as they were.
bool TextFile::readAfterFirstLine(const QByteArray& vSeenLine, QByteArray* vRest)
{
    lastError.clear();
    changed = false;
    QByteArray bytes;
    if (!readBytes(&bytes))
        return false;
    const int end = bytes.indexOf('\n');
    QByteArray first = end < 0 ? bytes : bytes.left(end);
    if (end >= 0 && first.endsWith('\r'))
        first.chop(1);
    // Only the line the user has seen may go.
    if (textOf(first) != vSeenLine) {
        changed = true;
        return fail(tr("File '%1' has changed since it was read.").arg(filePath));
    }
    *vRest = end < 0 ? QByteArray() : bytes.mid(end + 1);
    return true;
}

QByteArray TextFile::textOf(QByteArray vBytes)
{
    if (const void* nul = std::memchr(vBytes.constData(), 0, size_t(vBytes.size())))
        vBytes.truncate(int(static_cast<const char*>(nul) - vBytes.constData()));
    if (std::memchr(vBytes.constData(), '\r', size_t(vBytes.size())))
        vBytes.replace("\r\n", "\n");
    if (vBytes.startsWith("\xEF\xBB\xBF"))
        vBytes.remove(0, 3);
    return vBytes;
}
