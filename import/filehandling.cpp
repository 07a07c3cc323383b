#include "filehandling.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

#include <new>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cerror.h"
#include "datafilekinds.h"
#include "logging.h"
#include "msessionstore.h"
#include "numbertext.h"

namespace {

QString sizeText(qint64 vBytes)
{
    return QLocale::c().formattedDataSize(vBytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

FileHandling::FileHandling(QObject* parent)
    : QObject(parent), filePatterns(DataFileKinds::patterns().join(QLatin1Char(' ')))
{
}

bool FileHandling::isValid(bool vNotify) const
{
    if (!valid && vNotify)
        CError::warning(tr("No file is open yet. Please choose Open to pick a file first."));
    return valid;
}

bool FileHandling::setFile(const QString& vFileName)
{
    valid = QFileInfo::exists(vFileName);
    if (!valid) {
        fileName.clear();
        return false;
    }
    fileName = vFileName;
    emit did_open();
    qCDebug(lcQuarn) << " ~ did_open ~ ";
    return true;
}

bool FileHandling::openDialog()
{
    return setFile(chooseOpenName());
}

QString FileHandling::chooseOpenName()
{
    const QString answer
        = QFileDialog::getOpenFileName(nullptr, openCaption, dialogStart(false), dialogFilter());
    if (!answer.isEmpty())
        rememberFolder(answer);
    return answer;
}

QString FileHandling::open(bool* vOk)
{
    const bool ok = openDialog();
    if (vOk)
        *vOk = ok;
    return fileName;
}

bool FileHandling::read()
{
    if (!isValid(true))
        return false;
    readError.clear();
    bool ok = false;
    // The size limit keeps this far from the memory's end; should it come anyway, the file is
    // refused rather than the program ended with every unsaved project in it.
    try {
        QByteArray bytes;
        ok = readBytes(&bytes);
        // Only a file the user edits needs its bytes weighed (a hash, a count, a UTF-8 pass).
        lastBytes = ok && textOnly ? FileBytes(bytes) : FileBytes();
        if (ok && textOnly && !lastBytes.notTextReason().isEmpty()) {
            readError = lastBytes.notTextReason();
            ok = false;
        }
        if (ok)
            contentLines = TextLines(TextLines::fileText(std::move(bytes)));
    } catch (const std::bad_alloc&) {
        readError = tr("There is not enough memory to read it.");
        ok = false;
    }
    if (!ok) {
        contentLines = TextLines();
        return false;
    }
    emit did_read();
    qCDebug(lcQuarn) << " ~ did_read ~ ";
    return true;
}

// Only a regular file is read: a FIFO would block in open() and a device never ends. Opened
// without blocking and checked on the open descriptor, so nothing can swap the path meanwhile.
bool FileHandling::readBytes(QByteArray* vBytes)
{
    QFile file;
#ifdef Q_OS_UNIX
    const int fd
        = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        readError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status
    {
    };
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular) {
        readError = S_ISDIR(status.st_mode) ? tr("It is a folder, not a file.")
                                            : tr("It is not a regular file.");
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        readError = file.errorString();
        return false;
    }
#else
    file.setFileName(fileName);
    if (!QFileInfo(fileName).isFile()) {
        readError = tr("It is not a regular file.");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        readError = file.errorString();
        return false;
    }
#endif
    const qint64 size = file.size();
    if (size > sizeLimit) {
        readError = tooLarge(size);
        return false;
    }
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
        readError = tooLarge(sizeLimit + 1);
        return false;
    }
    return true;
}

QString FileHandling::tooLarge(qint64 vSize) const
{
    return tr("It is %1 large; files of this kind larger than %2 are not opened.")
        .arg(sizeText(vSize), sizeText(sizeLimit));
}

QString FileHandling::read(bool* vOk)
{
    const bool ok = read();
    if (vOk)
        *vOk = ok;
    return content();
}

QString FileHandling::content() const
{
    return contentLines.text();
}

QStringList FileHandling::lines() const
{
    return contentLines.toList();
}

void FileHandling::setContent(const QString& vText)
{
    contentLines = TextLines(vText);
}

void FileHandling::takeLines(const TextLines& vLines)
{
    contentLines = vLines;
    emit did_read();
    qCDebug(lcQuarn) << " ~ did_read ~ ";
}

void FileHandling::clear()
{
    valid = false;
    fileName.clear();
    contentLines = TextLines();
}

bool FileHandling::save(const QString& vText)
{
    if (!isValid(true))
        return false;
    if (!writeFile(vText.toUtf8()))
        return false;
    setContent(vText);
    emit did_save();
    qCDebug(lcQuarn) << " ~ did_save ~ ";
    return true;
}

bool FileHandling::writeFile(const QByteArray& vBytes) const
{
    QString reason;
    if (!writeBytes(vBytes, &reason)) {
        CError::warning(tr("Cannot save file '%1':\n%2").arg(fileName, reason));
        return false;
    }
    return true;
}

// Goes through a temporary file so that a failed write never damages what is on disk.
bool FileHandling::writeBytes(const QByteArray& vBytes, QString* vReason) const
{
    QSaveFile file(fileName);
    // Unbuffered, so every failing write is seen at once, with its reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *vReason = file.errorString();
        return false;
    }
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
    *vReason = file.errorString();
    file.cancelWriting();
    return false;
}

bool FileHandling::saveAs(const QString& vText)
{
    return chooseSaveName() && save(vText);
}

bool FileHandling::saveBytesAs(const QByteArray& vBytes)
{
    return chooseSaveName() && writeFile(vBytes);
}

bool FileHandling::chooseSaveName()
{
    const QString start = suggestedName.isEmpty()
        ? dialogStart(true)
        : QDir(dialogStart(false)).filePath(suggestedName);
    QFileDialog dialog(nullptr, saveCaption, start, dialogFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the extension before it asks about replacing a file of that name.
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    QString answer = dialog.selectedFiles().first();
    if (answer.isEmpty())
        return false;
    // Some desktop dialogs return the name as typed.
    if (!defaultSuffix.isEmpty() && QFileInfo(answer).suffix().isEmpty())
        answer += "." + defaultSuffix;
    rememberFolder(answer);
    valid = true;
    fileName = answer;
    return true;
}

bool FileHandling::checkSeparator()
{
    // The first line may be a header, and twenty lines are enough to see the pattern.
    QString candidates;
    for (int line = 1; line < qMin(21, contentLines.count()); ++line)
        for (const QChar c : contentLines.line(line))
            if (!NumberText::isNumberChar(c) && c != QLatin1Char(' '))
                candidates += c;
    if (candidates.isEmpty()) {
        separator = QLatin1Char(' ');
        return true;
    }
    separator = candidates.at(0);
    for (const QChar c : qAsConst(candidates)) {
        if (c != separator) {
            CError::warning(tr("Not a consistent separator"));
            return false;
        }
    }
    return true;
}

// The first line is a header when one of its fields, cut as the table cuts them, is text
// that is not a number; an empty field is a missing value, not a name.
QString FileHandling::headerLine(bool* vFound) const
{
    if (vFound)
        *vFound = false;
    if (contentLines.isEmpty())
        return QString();
    const QString first = contentLines.line(0);
    const QStringList fields = separator == QLatin1Char(' ')
        ? first.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)
        : first.split(separator);
    for (const QString& field : fields) {
        const QString value = field.simplified();
        if (!value.isEmpty() && !NumberText::read(value)) {
            if (vFound)
                *vFound = true;
            return first.simplified();
        }
    }
    return QString();
}

// The line is cut off the bytes on disk rather than the decoded lines written back, so line
// ends, bytes after a NUL and bytes that are not UTF-8 stay exactly as they were.
bool FileHandling::bytesWithoutFirstLine(QByteArray* vRest)
{
    if (contentLines.isEmpty() || !isValid(true))
        return false;
    QByteArray bytes;
    if (!readBytes(&bytes))
        return false;
    const int end = bytes.indexOf('\n');
    QByteArray first = end < 0 ? bytes : bytes.left(end);
    if (end >= 0 && first.endsWith('\r'))
        first.chop(1);
    // Only the line the user has seen may go; a file changed on disk since is left alone.
    if (TextLines::fileText(first)
        != QByteArray::fromRawData(contentLines.lineData(0), contentLines.lineSize(0))) {
        CError::warning(tr("File '%1' has changed since it was read.").arg(fileName));
        return false;
    }
    *vRest = end < 0 ? QByteArray() : bytes.mid(end + 1);
    return true;
}

bool FileHandling::removeFirstLine()
{
    QByteArray rest;
    if (!bytesWithoutFirstLine(&rest) || !writeFile(rest))
        return false;
    setContent(contentLines.textFrom(1));
    emit did_save();
    qCDebug(lcQuarn) << " ~ did_save ~ ";
    return true;
}

bool FileHandling::copyWithoutFirstLine(const QString& vTarget)
{
    QByteArray rest;
    if (!bytesWithoutFirstLine(&rest))
        return false;
    FileHandling target;
    target.fileName = vTarget;
    return target.writeFile(rest);
}

QString FileHandling::dialogFilter() const
{
    return QString(filterFormat).replace(QLatin1String("%1"), filePatterns);
}

// The folder of the file at hand, else where this kind of file was last chosen, else the
// desktop, else home. Only a folder that exists is handed over: the dialog would take any other
// path for a file name to fill in.
QString FileHandling::dialogStart(bool vSave) const
{
    const QString current = fileName.trimmed();
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        if (info.absoluteDir().exists())
            return vSave && info.isFile() ? info.absoluteFilePath() : info.absolutePath();
    }
    for (const QString& folder : {MSessionStore().lastFolder(folderKind),
             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void FileHandling::rememberFolder(const QString& vPath) const
{
    MSessionStore().setLastFolder(folderKind, QFileInfo(vPath).absolutePath());
}
