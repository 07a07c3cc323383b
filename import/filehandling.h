#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

#include "filebytes.h"
#include "textlines.h"

// One text file: its path, its content cut into lines, and the dialogs that choose it.
class FileHandling : public QObject
{
    Q_OBJECT

public:
    explicit FileHandling(QObject* parent = nullptr);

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
    // Why the last read failed; empty after a successful one.
    QString errorString() const { return readError; }
    // The bytes the last read() found on disk, as they were before they became text; kept only
    // when textOnly is set.
    const FileBytes& bytesRead() const { return lastBytes; }

    TextLines contentLines;
    bool valid = false;
    QString fileName;
    QChar separator {QChar::Null};
    QString openCaption {QStringLiteral("Select file to open")};
    QString saveCaption {QStringLiteral("Enter file name to save")};
    QString filePatterns;
    QString filterFormat {QStringLiteral("Files (%1)")};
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
    QString dialogFilter() const;
    QString dialogStart(bool vSave) const;
    void rememberFolder(const QString& vPath) const;
    bool readBytes(QByteArray* vBytes);
    QString tooLarge(qint64 vSize) const;
    bool bytesWithoutFirstLine(QByteArray* vRest);
    bool writeFile(const QByteArray& vBytes) const;
    bool writeBytes(const QByteArray& vBytes, QString* vReason) const;

    QString readError;
    FileBytes lastBytes;
};
