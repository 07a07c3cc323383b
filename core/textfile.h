#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include "filebytes.h"

// One file on disk, read whole and written atomically; each step says why it failed.
class TextFile
{
    Q_DECLARE_TR_FUNCTIONS(TextFile)

public:
    explicit TextFile(const QString& vPath = QString()) : filePath(vPath) { }

    QString path() const { return filePath; }
    void setPath(const QString& vPath) { filePath = vPath; }

    // Only a regular file within the size limit is read; with textOnly also only text to edit.
    bool read(QByteArray* vBytes);
    // Through a temporary file, so that a failed write never damages what is on disk.
    bool write(const QByteArray& vBytes);
    // Reads the file again and hands back what follows its first line, as long as that line is
    // still vSeenLine as it was read (line end, byte order mark and anything from a NUL on left
    // out); a file changed since is refused.
    bool readAfterFirstLine(const QByteArray& vSeenLine, QByteArray* vRest);
    // The file's text as it is read: cut at the first NUL, CR LF as LF (a lone CR is part of its
    // line), and without the byte order mark it may start with.
    static QByteArray textOf(QByteArray vBytes);
    // Why a read that ran out of memory failed.
    static QString noMemory();

    // Why the last step failed; empty after one that succeeded.
    QString errorString() const { return lastError; }
    // Whether the last step failed because the file changed since it was read.
    bool changedSinceRead() const { return changed; }
    // The bytes the last read() found, weighed; kept only when textOnly is set.
    const FileBytes& bytesRead() const { return lastBytes; }

    // read() refuses a file that is no text to edit (a NUL byte, bytes that are not UTF-8).
    bool textOnly = false;
    // Larger files are refused rather than read: the whole text is held in memory.
    qint64 sizeLimit = qint64(512) * 1024 * 1024;

private:
    bool readBytes(QByteArray* vBytes);
    bool fail(const QString& vReason);
    QString tooLarge(qint64 vSize) const;

    QString filePath;
    QString lastError;
    bool changed = false;
    FileBytes lastBytes;
};
