#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

#include "datareader.h"
#include "documentfill.h"

// Reads a data file's text off the GUI thread: decoded once, cut at the first NUL, CR LF as LF,
// and split into lines. Only regular files of a bounded size are read.
class TextFileReader : public DataReader
{
    Q_DECLARE_TR_FUNCTIONS(TextFileReader)

public:
    // With vDocument, the text is also laid into a document for a text view, on a thread of its
    // own that goes on after the read (see DocumentFill).
    explicit TextFileReader(const QString& vPath, bool vDocument = false, bool vKeepText = true)
        : path(vPath), wantDocument(vDocument), keepText(vKeepText)
    {
    }

    bool read(ReadProgress& vProgress) override;

    // The text joined from `lines` would be this text again; handed over so nobody joins it.
    // Without vKeepText it is let go on the reading thread, where freeing it costs nobody.
    QString text;
    QStringList lines;
    // The file could not be opened at all (the plain failure a data file has always had).
    bool openFailed = false;
    // The text being laid into a plain document.
    std::shared_ptr<DocumentFill> document;

    // A larger file would not fit the text, its lines and its table into memory together.
    static constexpr qint64 maxBytes = qint64(256) * 1024 * 1024;
    // A text view lays out a whole line at once: one of more bytes than this would take it
    // minutes and gigabytes.
    static constexpr int maxLineBytes = 4 * 1024 * 1024;

private:
    bool readBytes(QByteArray& vBytes, ReadProgress& vProgress);
    bool checkLines(const QByteArray& vBytes);

    QString path;
    bool wantDocument;
    bool keepText;
};
