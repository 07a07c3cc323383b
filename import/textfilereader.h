#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <memory>

#include "datareader.h"

// Reads a data file's text off the GUI thread: decoded once, cut at the first NUL, CR LF as LF,
// and split into lines. Only regular files of a bounded size are read.
class TextFileReader : public DataReader
{
    Q_DECLARE_TR_FUNCTIONS(TextFileReader)

public:
    // With vDocument, the text is also laid into a document for a text view, on a thread of its
    // own while the lines are split: filling a document is the largest single cost of a read.
    explicit TextFileReader(const QString& vPath, bool vDocument = false)
        : path(vPath), wantDocument(vDocument)
    {
    }

    bool read(ReadProgress& vProgress) override;

    // The text joined from `lines` would be this text again; handed over so nobody joins it.
    QString text;
    QStringList lines;
    // The file could not be opened at all (the plain failure a data file has always had).
    bool openFailed = false;
    // The text as a plain document, belonging to the GUI thread once the read is done.
    std::unique_ptr<QTextDocument> document;

    // A larger file would not fit the text, its lines and its table into memory together.
    static constexpr qint64 maxBytes = qint64(256) * 1024 * 1024;

private:
    bool readBytes(QByteArray& vBytes, ReadProgress& vProgress);

    QString path;
    bool wantDocument;
};
