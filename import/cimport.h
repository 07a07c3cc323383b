#pragma once

#include <QObject>
#include <QString>

#include "filehandling.h"

class DataRows;

// Reads a data file, checks it and hands its rows to the imported table.
class CImport : public QObject
{
    Q_OBJECT

public:
    explicit CImport(QObject* parent = nullptr);

    QString open(bool* vOk = nullptr);
    QString read(bool* vOk = nullptr);
    bool save(const QString& vText);
    bool importData();
    // Before a new project; vDataFile receives the file the project's data command names.
    bool checkHeader(QString* vDataFile = nullptr);
    // Where the data without its header line goes: beside the file, never over it.
    static QString noHeaderCopyPath(const QString& vDataFile);

    // The data file as last opened, read or saved.
    const FileHandling& file() const { return dataFile; }
    // Names the data file without a dialog (a file dropped on the main window).
    bool setFile(const QString& vFileName) { return dataFile.setFile(vFileName); }

signals:
    void did_open();
    void did_read();
    void did_save();
    void did_import(bool ok);
    void did_clean();

public slots:
    void importMissingValue(const QString& vImportMissingValue);
    QString importMissingValue() const { return missingValue; }

private:
    static QStringList headerNames(const QString& vLine, QChar vSeparator);
    static int appendRow(DataRows& vRows, const QString& vLine, QChar vSeparator);

    FileHandling dataFile;
    QString missingValue;
};
