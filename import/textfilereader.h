#pragma once

#include <QCoreApplication>
#include <QString>

#include <limits>
#include <memory>

#include "datareader.h"
#include "documentfill.h"
#include "textlines.h"

// Reads a data file's text off the GUI thread: kept as its bytes, cut at the first NUL, CR LF as
// LF, and split into lines. Only regular files of a bounded size are read.
class TextFileReader : public DataReader
{
    Q_DECLARE_TR_FUNCTIONS(TextFileReader)

public:
    // With vDocument, the text is also laid into a document for a text view, on a worker thread
    // that goes on after the read (see DocumentFill).
    explicit TextFileReader(const QString& vPath, bool vDocument = false)
        : path(vPath), wantDocument(vDocument)
    {
    }

    bool read(ReadProgress& vProgress) override;

    TextLines lines;
    // The file could not be opened at all (the plain failure a data file has always had).
    bool openFailed = false;
    // The text being laid into a plain document; none for a text longer than documentLimit
    // (in UTF-16 units, as the text view counts).
    std::shared_ptr<DocumentFill> document;
    qsizetype documentLimit = std::numeric_limits<qsizetype>::max();

    // The text is held in one byte array, which ends below 2 GiB; with its table a file takes
    // about two and a half times its size in memory.
    static constexpr qint64 maxBytes = qint64(1536) * 1024 * 1024;
    // A text view lays out a whole line at once: one of more bytes than this would take it
    // minutes and gigabytes.
    static constexpr int maxLineBytes = 4 * 1024 * 1024;

private:
    bool readBytes(
        QByteArray& vBytes, QVector<int>& vStarts, bool& vPlain, ReadProgress& vProgress);
    bool checkLines(const TextLines& vLines);

    QString path;
    bool wantDocument;
};
