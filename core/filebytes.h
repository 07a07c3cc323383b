#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

// A file's bytes as they were before they were read as text: enough to tell whether they are
// text to edit at all and, later, what writing a text back in their place would change.
class FileBytes
{
    Q_DECLARE_TR_FUNCTIONS(FileBytes)

public:
    FileBytes() = default;
    explicit FileBytes(const QByteArray& vBytes);

    // Why these bytes are no text to edit (a NUL byte, bytes that are not UTF-8); empty when
    // they are text.
    QString notTextReason() const;
    // What writing vText in their place would change besides the text itself, one sentence a
    // kind of change; empty when it would write these very bytes.
    QStringList changesBy(const QString& vText) const;

    // Where the first byte that is not part of valid UTF-8 is; -1 when there is none.
    static qsizetype firstInvalidUtf8(const QByteArray& vBytes);

private:
    struct Counts
    {
        bool bom = false;
        int crLf = 0;
        int loneCr = 0;
        int nbsp = 0;
        int separators = 0; // Unicode line and paragraph separators
    };
    static Counts countIn(const QByteArray& vBytes);

    QByteArray digest;
    qsizetype size = 0;
    Counts counts;
    bool nul = false;
    qsizetype invalidAt = -1;
    int invalidLine = 0;
};
