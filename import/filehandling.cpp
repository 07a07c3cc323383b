#include "filehandling.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "cerror.h"

namespace {

// The characters a number is written with; whatever else a data line holds separates values.
bool isNumberChar(QChar vChar)
{
    const char16_t c = vChar.unicode();
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e';
}

QString desktopDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Qt's text mode would also drop a lone CR, which is part of the line it sits in.
QString decodeText(QByteArray vBytes)
{
    const int nul = vBytes.indexOf('\0');
    if (nul >= 0)
        vBytes.truncate(nul);
    if (vBytes.contains('\r')) // a pass that costs a moment on a large file
        vBytes.replace("\r\n", "\n");
    return QString::fromUtf8(vBytes);
}

} // namespace

FileHandling::FileHandling(QObject* parent) : QObject(parent)
{
}

bool FileHandling::isValid(bool vNotify) const
{
    if (!valid && vNotify)
        CError::warning(tr("Error : %1").arg(QStringLiteral("isValid")));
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
    qDebug() << " ~ did_open ~ ";
    return true;
}

bool FileHandling::openDialog()
{
    const QString answer
        = QFileDialog::getOpenFileName(nullptr, openCaption, desktopDirectory(), dialogFilter());
    return setFile(answer);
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
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        contentLines.clear();
        return false;
    }
    setContent(decodeText(file.readAll()));
    file.close();
    emit did_read();
    qDebug() << " ~ did_read ~ ";
    return true;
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
    return contentLines.join(lineSeparator);
}

QStringList FileHandling::lines() const
{
    return contentLines;
}

void FileHandling::setContent(const QString& vText)
{
    contentLines = vText.split(lineSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

void FileHandling::clear()
{
    valid = false;
    fileName.clear();
    contentLines.clear();
}

bool FileHandling::save(const QString& vText)
{
    if (!isValid(true))
        return false;
    if (!writeFile(vText.toUtf8()))
        return false;
    setContent(vText);
    emit did_save();
    qDebug() << " ~ did_save ~ ";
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
    const QString answer
        = QFileDialog::getSaveFileName(nullptr, saveCaption, desktopDirectory(), dialogFilter());
    if (answer.isEmpty())
        return false;
    valid = true;
    fileName = answer;
    return save(vText);
}

bool FileHandling::saveBytesAs(const QByteArray& vBytes)
{
    const QString answer
        = QFileDialog::getSaveFileName(nullptr, saveCaption, desktopDirectory(), dialogFilter());
    if (answer.isEmpty())
        return false;
    valid = true;
    fileName = answer;
    return writeFile(vBytes);
}

bool FileHandling::checkSeparator()
{
    // The first line may be a header, and twenty lines are enough to see the pattern.
    const QString sample = contentLines.mid(1, 20).join(QString());
    QString candidates;
    for (const QChar c : sample)
        if (!isNumberChar(c) && c != QLatin1Char(' '))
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

QString FileHandling::headerLine(bool* vFound) const
{
    if (vFound)
        *vFound = false;
    if (contentLines.isEmpty())
        return QString();
    const QString& first = contentLines.first();
    for (const QChar c : first) {
        if (!isNumberChar(c) && c != separator) {
            if (vFound)
                *vFound = true;
            return first.simplified();
        }
    }
    return QString();
}

// The line is cut off the bytes on disk rather than the decoded lines written back, so line
// ends, bytes after a NUL and bytes that are not UTF-8 stay exactly as they were.
bool FileHandling::removeFirstLine()
{
    if (contentLines.isEmpty() || !isValid(true))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    const int end = bytes.indexOf('\n');
    QByteArray first = end < 0 ? bytes : bytes.left(end);
    if (end >= 0 && first.endsWith('\r'))
        first.chop(1);
    // Only the line the user has seen may go; a file changed on disk since is left alone.
    if (decodeText(first) != contentLines.first()) {
        CError::warning(tr("File '%1' has changed since it was read.").arg(fileName));
        return false;
    }
    if (!writeFile(end < 0 ? QByteArray() : bytes.mid(end + 1)))
        return false;
    setContent(contentLines.mid(1).join(lineSeparator));
    emit did_save();
    qDebug() << " ~ did_save ~ ";
    return true;
}

QString FileHandling::dialogFilter() const
{
    return QString(filterFormat).replace(QLatin1String("%1"), filePatterns);
}
