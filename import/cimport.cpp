#include "cimport.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "csettings.h"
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

// A header written like the data lines, "id,age,sex", is cut where the data is; any other is a
// names text as the user would type it.
QStringList CImport::headerNames(const QString& vLine, QChar vSeparator)
{
    QStringList names;
    if (vSeparator != QLatin1Char(' ') && vLine.contains(vSeparator)) {
        for (const QString& name : vLine.split(vSeparator))
            names.append(name.trimmed());
    } else {
        names = vLine.simplified().split(
            cSettings.variablesSeparator(), Qt::KeepEmptyParts, Qt::CaseSensitive);
    }
    return mImport.expandNames(names);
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
    // Names of an earlier file never carry over: what the header leaves unnamed gets its default.
    mImport.resetHeader();
    if (!headerText.isEmpty())
        mImport.setHeaders(headerNames(lines.first(), separator));
    wait.release();
    if (consistent)
        emit did_import(true);
    return consistent;
}

QString CImport::noHeaderCopyPath(const QString& vDataFile)
{
    const QFileInfo info(vDataFile);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return info.dir().filePath(info.completeBaseName() + "-noheader" + suffix);
}

bool CImport::checkHeader(QString* vDataFile)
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
    // The user's own file keeps every byte; the tool gets a copy without the header line.
    const QString copy = noHeaderCopyPath(dataFile.fileName);
    const QMessageBox::StandardButton answer = QMessageBox::question(nullptr, tr("Import Data"),
        tr("Data file contains header information.\nThe data without the header line will be "
           "written to\n%1\nand the new project will use that file.\nDo you want to Continue?")
            .arg(QDir::toNativeSeparators(copy)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return false;
    if (!dataFile.copyWithoutFirstLine(copy))
        return false;
    if (vDataFile)
        *vDataFile = copy;
    return true;
}
