/*
 * Keeps one current file's path, lines and last error together while it is chosen, read, checked
 * and written. A path comes first, since reading and saving refuse to run while valid is false;
 * checkSeparator then needs the lines, and headerLine needs the separator and decimal comma it
 * stores. Reading, saving and the separator check wipe the former error and warning at their start
 * and record new ones through fail(). Signals go out after the members have their new values.
 */
#include "filehandling.h"

#include <QDebug>
#include <QFileInfo>

#include <new>

#include "cellrules.h"
#include "csettings.h"
#include "datafilekinds.h"
#include "datafilesniffer.h"
#include "logging.h"
#include "msessionstore.h"
#include "settingsobjects.h"

FileHandling::FileHandling(QObject* parent)
    : QObject(parent), filePatterns(DataFileKinds::patterns().join(QLatin1Char(' ')))
{
}

// Answers false so that a failing step can return it directly; const, with mutable members,
// because isValid() records its failure too.
bool FileHandling::fail(const QString& vReason, const QString& vWarning) const
{
    lastError = vReason;
    lastWarning = vWarning;
    return false;
}

void FileHandling::succeed()
{
    lastError.clear();
    lastWarning.clear();
}

bool FileHandling::isValid(bool vNotify) const
{
    if (!valid && vNotify) {
        const QString reason = tr("No file is open yet. Please choose Open to pick a file first.");
        fail(reason, reason);
    }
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
    // A cancelled dialog gives an empty path, which setFile() takes as a missing file, so the
    // current one is forgotten.
    return setFile(chooseOpenName());
}

QString FileHandling::chooseOpenName()
{
    const QString answer = FileDialogs::chooseOpen(dialogRequest(openCaption));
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

TextFile& FileHandling::onDisk()
{
    // Path and limits are public members that may change between steps, so they are handed over
    // before each access.
    disk.setPath(fileName);
    disk.sizeLimit = sizeLimit;
    disk.textOnly = textOnly;
    return disk;
}

bool FileHandling::read()
{
    succeed();
    if (!isValid(true))
        return false;
    bool ok = false;
    // Reading the bytes and turning them into lines can each run out of memory, the second with ok
    // already true, so the handler sets it back to false.
    try {
        QByteArray bytes;
        ok = onDisk().read(&bytes);
        if (ok)
            contentLines = TextLines(TextLines::fileText(std::move(bytes)));
        else
            fail(disk.errorString(), QString());
    } catch (const std::bad_alloc&) {
        ok = fail(TextFile::noMemory(), QString());
    }
    if (!ok) {
        // Lines of an earlier read must not pass for this file's.
        contentLines = TextLines();
        return false;
    }
    emit did_read();
    qCDebug(lcQuarn) << " ~ did_read ~ ";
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
    succeed();
    if (!isValid(true) || !writeTo(onDisk(), vText.toUtf8()))
        return false;
    // Only after the write, so a failed save keeps the former lines.
    setContent(vText);
    emit did_save();
    qCDebug(lcQuarn) << " ~ did_save ~ ";
    return true;
}

bool FileHandling::writeTo(TextFile& vFile, const QByteArray& vBytes)
{
    if (vFile.write(vBytes))
        return true;
    // Both values go into one arg() call: chained calls would replace a %2 that occurs in the
    // path.
    return fail(vFile.errorString(),
        tr("Cannot save file '%1':\n%2").arg(vFile.path(), vFile.errorString()));
}

bool FileHandling::saveAs(const QString& vText)
{
    // Cleared here as well as in save(), which a cancelled dialog never reaches; an old error
    // would otherwise remain.
    succeed();
    return chooseSaveName() && save(vText);
}

// The chosen path becomes the current file, while contentLines keeps its text and did_save() is
// not emitted.
bool FileHandling::saveBytesAs(const QByteArray& vBytes)
{
    succeed();
    return chooseSaveName() && writeTo(onDisk(), vBytes);
}

bool FileHandling::chooseSaveName()
{
    FileDialogs::Request request = dialogRequest(saveCaption);
    request.defaultSuffix = defaultSuffix;
    request.suggestedName = suggestedName;
    const QString answer = FileDialogs::chooseSave(request);
    if (answer.isEmpty())
        return false;
    rememberFolder(answer);
    // The chosen file may not exist yet; without this, save() could refuse to write it.
    valid = true;
    fileName = answer;
    return true;
}

bool FileHandling::checkSeparator()
{
    succeed();
    const DataFileSniffer::Separator found
        = DataFileSniffer::findSeparator(contentLines, cSettings.importMissingTokens());
    // Stored even when the check fails, so both members describe the latest check.
    separator = found.character;
    decimalComma = found.decimalComma;
    if (found.consistent)
        return true;
    const QString reason = tr("Not a consistent separator");
    return fail(reason, reason);
}

QString FileHandling::headerLine(bool* vFound) const
{
    const CellRules rules(QString(), cSettings.importMissingTokens(), decimalComma);
    return DataFileSniffer::headerLine(contentLines, separator, rules, vFound);
}

bool FileHandling::bytesWithoutFirstLine(QByteArray* vRest)
{
    succeed();
    if (contentLines.isEmpty() || !isValid(true))
        return false;
    const QByteArray seen(contentLines.lineData(0), contentLines.lineSize(0));
    if (onDisk().readAfterFirstLine(seen, vRest))
        return true;
    // A file that cannot be read again fails quietly; one changed since is worth a word.
    return fail(disk.errorString(), disk.changedSinceRead() ? disk.errorString() : QString());
}

bool FileHandling::removeFirstLine()
{
    QByteArray rest;
    if (!bytesWithoutFirstLine(&rest) || !writeTo(onDisk(), rest))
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
    // A TextFile of its own leaves disk and fileName on the source.
    TextFile target(vTarget);
    return writeTo(target, rest);
}

FileDialogs::Request FileHandling::dialogRequest(const QString& vCaption) const
{
    FileDialogs::Request request;
    request.caption = vCaption;
    request.patterns = filePatterns;
    request.filterFormat = filterFormat;
    request.atHand = fileName;
    request.lastFolder = MSessionStore().lastFolder(folderKind);
    return request;
}

void FileHandling::rememberFolder(const QString& vPath) const
{
    // Only the folder is kept, under folderKind, so dialogs of another kind keep their own
    // starting place.
    MSessionStore().setLastFolder(folderKind, QFileInfo(vPath).absolutePath());
}
