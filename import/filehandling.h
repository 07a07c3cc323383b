#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

#include "filebytes.h"
#include "filedialogs.h"
#include "textfile.h"
#include "textlines.h"

// One text file: its path, its content cut into lines, and the dialogs that choose it. A step
// that fails says why (errorString()) and what to warn the user of (warning()); the screens
// that drive it show the warning.
class FileHandling : public QObject
{
    Q_OBJECT

public:
    explicit FileHandling(QObject* parent = nullptr);

    // With vNotify, no file set counts as a failure with its warning.
    bool isValid(bool vNotify) const;
    bool setFile(const QString& vFileName);
    bool openDialog();
    // The open dialog alone: the path chosen, empty when cancelled. Sets no file.
    QString chooseOpenName();
    // The save dialog alone: the path chosen becomes the current file; false when cancelled.
    bool chooseSaveName();
    QString open(bool* vOk);
    bool read();
    QString read(bool* vOk);
    QString content() const;
    QStringList lines() const;
    void setContent(const QString& vText);
    // The lines of this file as read elsewhere (off the GUI thread): as if read() had read them.
    void takeLines(const TextLines& vLines);
    void clear();
    bool save(const QString& vText);
    bool saveAs(const QString& vText);
    // Asks for a file name and writes these bytes there, without taking them as content.
    bool saveBytesAs(const QByteArray& vBytes);
    bool checkSeparator();
    QString headerLine(bool* vFound) const;
    bool removeFirstLine();
    // Writes the file without its first line to another file; the file itself is left alone.
    bool copyWithoutFirstLine(const QString& vTarget);
    // Why the last step failed; empty after one that succeeded.
    QString errorString() const { return lastError; }
    // What the user is to be warned of after the last step; empty when it failed quietly (a
    // cancelled dialog, a file that could not be read) or did not fail.
    QString warning() const { return lastWarning; }
    // The bytes the last read() found on disk, as they were before they became text; kept only
    // when textOnly is set.
    const FileBytes& bytesRead() const { return disk.bytesRead(); }

    TextLines contentLines;
    bool valid = false;
    QString fileName;
    QChar separator {QChar::Null};
    // Whether the last separator check found numbers written with a decimal comma ("1,5").
    bool decimalComma = false;
    QString openCaption {FileDialogs::defaultOpenCaption()};
    QString saveCaption {FileDialogs::defaultSaveCaption()};
    QString filePatterns;
    QString filterFormat {FileDialogs::defaultFilterFormat()};
    // Added to a name typed without an extension in the save dialog; empty adds nothing.
    QString defaultSuffix;
    // Which remembered folder the dialogs start in when there is no file at hand.
    QString folderKind {QStringLiteral("Data")};
    // Offered in the save dialog, in the folder it starts in; empty offers the file at hand.
    QString suggestedName;
    // read() refuses a file that is no text to edit (a NUL byte, bytes that are not UTF-8).
    bool textOnly = false;
    // Larger files are refused rather than read: the whole text is held in memory.
    qint64 sizeLimit = qint64(512) * 1024 * 1024;

signals:
    void did_open();
    void did_read();
    void did_save();

private:
    FileDialogs::Request dialogRequest(const QString& vCaption) const;
    void rememberFolder(const QString& vPath) const;
    TextFile& onDisk();
    bool writeTo(TextFile& vFile, const QByteArray& vBytes);
    bool bytesWithoutFirstLine(QByteArray* vRest);
    bool fail(const QString& vReason, const QString& vWarning) const;
    void succeed();

    TextFile disk;
    mutable QString lastError;
    mutable QString lastWarning;
};
