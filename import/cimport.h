#pragma once

#include <QObject>
#include <QString>

#include <limits>
#include <memory>
#include <utility>

#include "dataload.h"
#include "documentfill.h"
#include "filehandling.h"

// Reads a data file, checks it and hands its rows to the imported table.
class CImport : public QObject
{
    Q_OBJECT

public:
    explicit CImport(QObject* parent = nullptr);

    QString open(bool* vOk = nullptr);
    QString read(bool* vOk = nullptr);
    // As read(), handing over the text it read, and with vDocument that text as a plain
    // document for a text view unless it is longer than vDocumentLimit. Either may be null.
    bool readText(QString* vText, std::shared_ptr<DocumentFill>* vDocument = nullptr,
        qsizetype vDocumentLimit = std::numeric_limits<qsizetype>::max());
    bool save(const QString& vText);
    bool importData();
    // Before a new project: whether the file is there to make one from, and whether its first
    // line names the columns (then the project needs a copy without it).
    enum HeaderCheck { NotValid, NoHeader, HasHeader };
    HeaderCheck checkHeader() const;
    // Writes that copy; vDataFile receives its path. False when it could not be written.
    bool writeNoHeaderCopy(QString* vDataFile = nullptr);
    // Where the data without its header line goes: beside the file, never over it.
    static QString noHeaderCopyPath(const QString& vDataFile);

    // Whether the file's numbers are written with a decimal comma ("1,5"): found when the file is
    // imported, and the user's to change.
    bool decimalComma() const { return comma; }
    void setDecimalComma(bool vComma) { comma = vComma; }
    // The user's own choice for the file at hand: an import keeps it instead of looking again,
    // until another file is imported.
    void chooseDecimalComma(bool vComma);
    // Whether the last import found a field in quotes: the tool reads no quotes.
    bool quotedFields() const { return quoted; }
    // The header's names that could not be column names as they stood, "old → new", as the
    // last import changed them.
    QStringList nameChanges() const { return changedNames; }
    void setQuotedFields(bool vQuoted) { quoted = vQuoted; }

    // The data file as last opened, read or saved.
    const FileHandling& file() const { return dataFile; }
    // Names the data file without a dialog (a file dropped on the main window).
    bool setFile(const QString& vFileName) { return dataFile.setFile(vFileName); }

    // What the last read or import ended with: cancelled by the user, or why it failed (an
    // import that failed that way left the table as it was).
    bool cancelled() const { return lastCancelled; }
    QString failure() const { return lastFailure; }
    // What the screen warns the user of after the last step on the data file (no file open, an
    // inconsistent separator, a failed save); empty when there is nothing to say.
    QString warning() const { return lastWarning; }
    QString takeWarning() { return std::exchange(lastWarning, QString()); }

    // The data file as it stands, to put back when a load that replaces it is cancelled.
    struct Snapshot
    {
        bool valid = false;
        QString fileName;
        TextLines lines;
        QChar separator;
        bool decimalComma = false;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot& vSnapshot);

signals:
    void did_open();
    void did_read();
    void did_save();
    void did_import(bool ok);
    // Thousandths of a read or import done, while it runs.
    void did_progress(int vPermille);

public slots:
    void importMissingValue(const QString& vImportMissingValue);
    QString importMissingValue() const { return missingValue; }

private:
    QStringList headerNames(QChar vSeparator, int vColumns);

    FileHandling dataFile;
    QString missingValue;
    bool comma = false;
    bool quoted = false;
    QString commaChosenFor;
    QStringList changedNames;
    DataLoad load;
    bool lastCancelled = false;
    QString lastFailure;
    QString lastWarning;
};
