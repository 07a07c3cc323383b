#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

// One text file: its path, its content as lines, and the dialogs that choose it.
class FileHandling : public QObject
{
    Q_OBJECT

public:
    explicit FileHandling(QObject* parent = nullptr);

    bool isValid(bool vNotify) const;
    bool setFile(const QString& vFileName);
    bool openDialog();
    QString open(bool* vOk);
    bool read();
    QString read(bool* vOk);
    QString content() const;
    QStringList lines() const;
    void setContent(const QString& vText);
    void clear();
    bool save(const QString& vText);
    bool saveAs(const QString& vText);
    // Asks for a file name and writes these bytes there, without taking them as content.
    bool saveBytesAs(const QByteArray& vBytes);
    bool checkSeparator();
    QString headerLine(bool* vFound) const;
    bool removeFirstLine();

    QChar lineSeparator {QLatin1Char('\n')};
    QStringList contentLines;
    bool valid = false;
    QString fileName;
    QChar separator {QChar::Null};
    QString openCaption {QStringLiteral("Select file to open")};
    QString saveCaption {QStringLiteral("Enter file name to save")};
    QString filePatterns {QStringLiteral("*.dat *.csv *.data *.txt")};
    QString filterFormat {QStringLiteral("Files (%1)")};

signals:
    void did_open();
    void did_read();
    void did_save();

private:
    QString dialogFilter() const;
    bool writeFile(const QByteArray& vBytes) const;
    bool writeBytes(const QByteArray& vBytes, QString* vReason) const;
};
