/*
 * Takes a data file from the open dialog to rows and column names in mImport. readText loads the
 * lines into dataFile, and importData then cuts those same lines, so reading has to come first.
 * Both run their reader through the shared load member and leave the outcome in lastCancelled,
 * lastFailure and lastWarning, which later calls overwrite. The separator and the decimal comma
 * are settled in importData and put back when its load does not finish.
 */
#include "cimport.h"
#include "statsreader.h"

#include <QDir>
#include <QFileInfo>

#include "csettings.h"
#include "importobjects.h"
#include "mimport.h"
#include "namefixer.h"
#include "rowparser.h"
#include "settingsobjects.h"
#include "textfilereader.h"

CImport::CImport(QObject* parent) : QObject(parent)
{
    // The dialog's default patterns take in statistics files too; VImport reads them itself.
    dataFile.filterFormat += QStringLiteral(";;All files (*)");
    connect(&dataFile, &FileHandling::did_open, this, &CImport::did_open);
    connect(&dataFile, &FileHandling::did_read, this, &CImport::did_read);
    connect(&dataFile, &FileHandling::did_save, this, &CImport::did_save);
    connect(&load, &DataLoad::did_progress, this, &CImport::did_progress);
}

// The returned name is whatever dataFile holds, so only vOk tells whether the dialog succeeded.
QString CImport::open(bool* vOk)
{
    const bool ok = dataFile.openDialog();
    if (vOk)
        *vOk = ok;
    return dataFile.fileName;
}

QString CImport::read(bool* vOk)
{
    QString text;
    const bool ok = readText(&text);
    if (vOk)
        *vOk = ok;
    // After a failure this is the text dataFile still holds: the earlier lines, or none when the
    // file could not be opened.
    return ok ? text : dataFile.content();
}

bool CImport::readText(
    QString* vText, std::shared_ptr<DocumentFill>* vDocument, qsizetype vDocumentLimit)
{
    lastCancelled = false;
    lastFailure.clear();
    lastWarning.clear();
    if (!dataFile.isValid(true)) {
        lastWarning = dataFile.warning();
        return false;
    }
    TextFileReader reader(dataFile.fileName, vDocument != nullptr);
    reader.documentLimit = vDocumentLimit;
    const DataLoad::Result result
        = load.run(reader, tr("Reading %1").arg(QFileInfo(dataFile.fileName).fileName()));
    if (result == DataLoad::Done) {
        dataFile.takeLines(reader.lines);
        if (vText)
            *vText = dataFile.content();
        if (vDocument)
            *vDocument = std::move(reader.document);
        return true;
    }
    lastCancelled = result == DataLoad::Cancelled;
    lastFailure = reader.error();
    // A cancelled or broken-off read keeps the earlier lines; only a file that would not open
    // empties them.
    if (reader.openFailed)
        dataFile.contentLines = TextLines();
    return false;
}

CImport::Snapshot CImport::snapshot() const
{
    // Covers the file and how it is cut, not the rows and names already in mImport.
    return {dataFile.valid, dataFile.fileName, dataFile.contentLines, dataFile.separator, comma};
}

void CImport::restore(const Snapshot& vSnapshot)
{
    dataFile.valid = vSnapshot.valid;
    dataFile.fileName = vSnapshot.fileName;
    dataFile.contentLines = vSnapshot.lines;
    dataFile.separator = vSnapshot.separator;
    comma = vSnapshot.decimalComma;
}

// The choice is tied to the current file name: importing that file again keeps it, while a file of
// another name goes back to the detected mark. It takes effect at the next importData.
void CImport::chooseDecimalComma(bool vComma)
{
    comma = vComma;
    commaChosenFor = dataFile.fileName;
}

bool CImport::save(const QString& vText)
{
    lastWarning.clear();
    // An invalid file name returns false with lastWarning left empty.
    if (!dataFile.isValid(false))
        return false;
    const bool saved = dataFile.save(vText);
    lastWarning = dataFile.warning();
    return saved;
}

void CImport::importMissingValue(const QString& vImportMissingValue)
{
    missingValue = vImportMissingValue;
}

// A header written like the data lines, "id,age,sex", is cut where the data is, a name of
// several words staying one name; any other is a names text as the user would type it. The
// names are then made column names, as those of statistics files are.
QStringList CImport::headerNames(QChar vSeparator, int vColumns)
{
    const TextLines& lines = dataFile.contentLines;
    bool quotedNames = false;
    QStringList names;
    if (vSeparator != QLatin1Char(' '))
        names = RowParser::firstRecord(lines, vSeparator, &quotedNames);
    // Fewer than two names over several columns means the header is not written like the data.
    // With "id age sex" above comma-separated rows, firstRecord yields one name for three columns,
    // so the line is split again by the settings' separator. A one-column table keeps its single
    // name whole.
    if (vSeparator == QLatin1Char(' ') || (names.size() < 2 && vColumns != 1)) {
        names = lines.line(0).simplified().split(
            cSettings.variablesSeparator(), Qt::KeepEmptyParts, Qt::CaseSensitive);
    }
    // importData has already stored what the parser saw in the rows, so the header may only add to
    // it.
    quoted = quoted || quotedNames;
    const NameFixer::Result fixed = NameFixer::fix(mImport.expandNames(names),
        cSettings.variablesCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    changedNames = fixed.changes;
    return fixed.names;
}

bool CImport::importData()
{
    const QChar before = dataFile.separator;
    const bool commaBefore = comma;
    const bool consistent = dataFile.checkSeparator();
    lastWarning = dataFile.warning();
    const QChar separator = dataFile.separator;
    // Detection decides only when the user has made no choice for this very file.
    if (commaChosenFor != dataFile.fileName) {
        commaChosenFor.clear();
        comma = dataFile.decimalComma;
    }
    dataFile.decimalComma = comma;
    bool header = false;
    const QString headerText = dataFile.headerLine(&header);
    lastCancelled = false;
    lastFailure.clear();
    RowParser parser(dataFile.contentLines, separator, header);
    const DataLoad::Result result = load.run(parser, tr("Reading the table"));
    if (result != DataLoad::Done) {
        lastCancelled = result == DataLoad::Cancelled;
        lastFailure = parser.error();
        // The rows in mImport are still the earlier ones here, so the separator and comma they
        // were cut with come back.
        dataFile.separator = before;
        comma = commaBefore;
        return false;
    }
    quoted = parser.quoted;
    changedNames.clear();
    mImport.setRows(std::move(parser.rows), parser.widest);
    // Names of an earlier file never carry over: what the header leaves unnamed gets its default.
    mImport.resetHeader();
    if (!headerText.isEmpty())
        mImport.setHeaders(headerNames(separator, parser.widest));
    // Inconsistent separators still leave the table filled, but the result is false and did_import
    // stays silent; lastWarning holds what the check reported.
    if (consistent)
        emit did_import(true);
    return consistent;
}

QString CImport::noHeaderCopyPath(const QString& vDataFile)
{
    const QFileInfo info(vDataFile);
    // Only the last suffix is split off: "a.b.csv" becomes "a.b-noheader.csv", and "data" becomes
    // "data-noheader".
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return info.dir().filePath(info.completeBaseName() + "-noheader" + suffix);
}

CImport::HeaderCheck CImport::checkHeader() const
{
    // A file removed since it was read is as unusable for a project as no file at all.
    if (!dataFile.isValid(false) || !QFileInfo::exists(dataFile.fileName))
        return NotValid;
    bool header = false;
    dataFile.headerLine(&header);
    return header ? HasHeader : NoHeader;
}

// The user's own file keeps every byte; the tool gets a copy without the header line.
bool CImport::writeNoHeaderCopy(QString* vDataFile)
{
    lastWarning.clear();
    const QString copy = noHeaderCopyPath(dataFile.fileName);
    if (!dataFile.copyWithoutFirstLine(copy)) {
        lastWarning = dataFile.warning();
        return false;
    }
    // Written only on success, so after a failure the caller's path is unchanged.
    if (vDataFile)
        *vDataFile = copy;
    return true;
}
