#include "cimport.h"
#include "statsreader.h"

#include <QFileInfo>
#include <QMessageBox>

#include "mimport.h"
#include "processobjects.h"
#include "waitcursor.h"

namespace {

bool isBlank(const QString& vLine)
{
    for (const QChar c : vLine)
        if (!c.isSpace())
            return false;
    return true;
}

bool hasSpace(QStringView vText)
{
    for (const QChar c : vText)
        if (c.isSpace())
            return true;
    return false;
}

} // namespace

CImport::CImport(QObject* parent) : QObject(parent)
{
    // Statistics files open from the same dialog; VImport reads them itself.
    dataFile.filePatterns += QLatin1Char(' ') + StatsReader::patterns().join(QLatin1Char(' '));
    dataFile.filterFormat += QStringLiteral(";;All files (*)");
    connect(&dataFile, &FileHandling::did_open, this, &CImport::did_open);
    connect(&dataFile, &FileHandling::did_read, this, &CImport::did_read);
    connect(&dataFile, &FileHandling::did_save, this, &CImport::did_save);
}

QString CImport::open(bool* vOk)
{
    const bool ok = dataFile.openDialog();
    if (vOk)
        *vOk = ok;
    return dataFile.fileName;
}

QString CImport::read(bool* vOk)
{
    const bool ok = dataFile.read();
    if (vOk)
        *vOk = ok;
    return dataFile.content();
}

bool CImport::save(const QString& vText)
{
    if (!dataFile.isValid(false))
        return false;
    return dataFile.save(vText);
}

void CImport::importMissingValue(const QString& vImportMissingValue)
{
    missingValue = vImportMissingValue;
}

// Splits one data line into fields and appends them as a row; answers the row's field count.
// Works on the line in place: a copy of every line would double the time of a large import.
int CImport::appendRow(DataRows& vRows, const QString& vLine, QChar vSeparator)
{
    const QChar* chars = vLine.constData();
    const int size = vLine.size();
    int count = 0;
    if (vSeparator == QLatin1Char(' ')) {
        // Simplified and split at spaces: the fields are the runs of other characters.
        int i = 0;
        while (i < size) {
            while (i < size && chars[i].isSpace())
                ++i;
            const int start = i;
            while (i < size && !chars[i].isSpace())
                ++i;
            if (i > start) {
                vRows.addField(QStringView(chars + start, i - start));
                ++count;
            }
        }
    } else {
        // Each field simplified on its own, which is the same as simplifying the line first
        // unless the separator is itself white space, such as a tab: then it still separates.
        int start = 0;
        for (int i = 0; i <= size; ++i) {
            if (i < size && chars[i] != vSeparator)
                continue;
            const QStringView field = QStringView(chars + start, i - start).trimmed();
            if (hasSpace(field))
                vRows.addField(field.toString().simplified());
            else
                vRows.addField(field);
            ++count;
            start = i + 1;
        }
    }
    vRows.endRow();
    return count;
}

bool CImport::importData()
{
    const bool consistent = dataFile.checkSeparator();
    const QChar separator = dataFile.separator;
    bool header = false;
    const QString headerText = dataFile.headerLine(&header);
    WaitCursor wait;

    const QStringList lines = dataFile.lines();
    qsizetype characters = 0;
    qsizetype separators = 0;
    for (const QString& line : lines) {
        characters += line.size();
        separators += line.count(separator);
    }
    DataRows rows;
    rows.reserve(characters, separators + lines.size(), lines.size());
    int widest = 0;
    for (const QString& line : lines) {
        if (header) {
            header = false;
            continue;
        }
        if (isBlank(line))
            continue;
        widest = qMax(widest, appendRow(rows, line, separator));
    }
    rows.squeeze();

    mImport.setRows(std::move(rows), widest);
    if (!headerText.isEmpty())
        mImport.setHeader(headerText);
    else
        mImport.resetHeader();
    wait.release();
    if (consistent)
        emit did_import(true);
    return consistent;
}

bool CImport::checkHeader()
{
    // A file removed since it was read is as unusable for a project as no file at all.
    if (!dataFile.isValid(false) || !QFileInfo::exists(dataFile.fileName)) {
        QMessageBox::critical(
            nullptr, tr("Import Data"), tr("Data file is not valid"), QMessageBox::Ok);
        return false;
    }
    bool header = false;
    dataFile.headerLine(&header);
    if (!header)
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::warning(nullptr, tr("Import Data"),
        tr("Data file contains header information.\nHeader will be remove from data "
           "file.\nDo you want to Continue?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    if (!dataFile.removeFirstLine())
        return false;
    emit did_clean();
    return true;
}
