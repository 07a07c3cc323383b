/*
 * Loads a delimited text file through cImport, scans its cells, and decides which data file a new
 * project gets. load reads the text and refill builds the table and scans it; the findings are
 * kept in cells, next to the rules they were made with. checkProject brings the scan up to date,
 * turns the findings into an error or a question, and leaves its decision in plan. writeProject
 * and projectMissingValue then act on that plan, so it has to match the code the user was asked
 * about.
 */
#include "textsource.h"

#include <QDir>
#include <QFileInfo>

#include "cellrules.h"
#include "cimport.h"
#include "csettings.h"
#include "dataload.h"
#include "documentfill.h"
#include "importobjects.h"
#include "mimport.h"
#include "numbertext.h"
#include "settingsobjects.h"
#include "texttooldata.h"

QString TextSource::fileName() const
{
    return cImport.file().fileName;
}

TextLines TextSource::textLines() const
{
    return cImport.file().contentLines;
}

// A cancelled or refused load puts the file back as it was, and the table stays.
DataSource::Status TextSource::load(const QString& vCode, qsizetype vTextLimit)
{
    // Taken before the text is read, since readText already changes what cImport holds.
    const CImport::Snapshot before = cImport.snapshot();
    document.reset();
    if (!cImport.readText(nullptr, &document, vTextLimit))
        return failed();
    const Status status = refill(vCode);
    // refill has built its reason from the new file's state by now, so putting the old file back
    // does not change the message.
    if (status != Loaded) {
        cImport.restore(before);
        document.reset();
    }
    return status;
}

// The code is CImport's own, as typed. A cancelled pass over the cells only leaves the table
// without its categories until a new project needs them.
DataSource::Status TextSource::refill(const QString&)
{
    const bool imported = cImport.importData();
    // importData may return false with neither a cancel nor a failure text. The table is then
    // still loaded, and tableValid tells that it is not consistent.
    if (cImport.cancelled() || !cImport.failure().isEmpty())
        return failed();
    consistent = imported;
    // A plan made for the earlier table must not be carried out on this one; clearing it makes
    // writeProject check again.
    plan = Plan();
    scanCells(true);
    return Loaded;
}

QStringList TextSource::notices() const
{
    QStringList changes = cImport.nameChanges();
    if (changes.isEmpty())
        return {};
    constexpr int shown = 40;
    // With 43 changes, the first 40 are listed, followed by "and 3 more".
    if (changes.size() > shown) {
        const int more = changes.size() - shown;
        changes = changes.mid(0, shown);
        changes.append(tr("and %1 more").arg(more));
    }
    return {tr("Some variable names of %1 cannot be column names and were changed:\n%2")
                .arg(QFileInfo(fileName()).fileName(), changes.join(QLatin1Char('\n')))};
}

DataSource::Status TextSource::failed()
{
    reason.clear();
    if (cImport.cancelled())
        return Cancelled;
    if (!cImport.file().isValid(false)) // told already that no file is open
        return Failed;
    reason = tr("Data file could not be read:\n%1").arg(cImport.file().fileName);
    // Without a failure text from cImport the status is Unreadable; with one it is Failed, and the
    // text is added to the reason.
    if (cImport.failure().isEmpty())
        return Unreadable;
    reason += QLatin1Char('\n') + cImport.failure();
    return Failed;
}

bool TextSource::scanCells(bool vCancellable) const
{
    // The rules are noted before the pass, so that scanCurrent and markedMask can tell later
    // whether the results still fit them.
    scannedCode = cImport.importMissingValue();
    scannedTokens = cSettings.importMissingTokens();
    scannedComma = cImport.decimalComma();
    scannedSettingsCode = cSettings.missingValue();
    const CellRules rules(scannedCode, scannedTokens, scannedComma);
    const DataRows& rows = mImport.dataRows();
    const int columns = mImport.dataColumns();
    TextCellScan scan;
    DataLoad scanning;
    const DataLoad::Result result = scanning.run(
        tr("Looking at the cells"),
        [&](ReadProgress& vProgress) {
            return scan.scan(rows, columns, rules, scannedSettingsCode, [&](int vRow) {
                // The product is made in 64 bits: row 3,000,000 times 1000 would not fit in an
                // int.
                vProgress.report(int(qint64(vRow) * 1000 / qMax(1, rows.count())));
                return !vProgress.cancelled();
            });
        },
        vCancellable);
    // A pass that did not finish leaves an empty scan, not half of one: its done is false, so the
    // next scanCurrent starts over.
    cells = result == DataLoad::Done ? std::move(scan) : TextCellScan();
    return cells.done;
}

// The pass over the cells marked them already, unless the rules changed since.
const MissingMask* TextSource::markedMask(const QString& vCode) const
{
    // The settings' code is not compared here, because it only affects settingsCodeCounts and not
    // which cells are missing. The mask's size is compared with the table's as well. The pointer
    // leads into cells, whose contents the next scan replaces.
    if (cells.done && scannedCode == vCode && scannedTokens == cSettings.importMissingTokens()
        && scannedComma == cImport.decimalComma() && cells.mask.rows() == mImport.dataRows().count()
        && cells.mask.columns() == mImport.dataColumns())
        return &cells.mask;
    return nullptr;
}

bool TextSource::scanCurrent() const
{
    // Here the settings' code must match too, since codeInUse relies on the counts made for it.
    // The pass that follows a mismatch cannot be cancelled.
    if (cells.done && scannedCode == cImport.importMissingValue()
        && scannedTokens == cSettings.importMissingTokens()
        && scannedComma == cImport.decimalComma()
        && scannedSettingsCode == cSettings.missingValue())
        return true;
    return scanCells(false);
}

QVector<CodedColumn> TextSource::codedColumns() const
{
    QVector<CodedColumn> coded;
    // After an unfinished scan categories is empty, and so is the result.
    for (int c = 0; c < cells.categories.size(); ++c)
        if (!cells.categories.at(c).words.isEmpty())
            coded.append({c, cells.categories.at(c)});
    return coded;
}

// Each thing in the file the tool would not read as it stands.
QStringList TextSource::copyReasons(bool vHeader) const
{
    // checkProject relies on the number of reasons: none means the file is used as it stands, and
    // a header alone leads to the simpler copy. missingCells is no reason by itself, since it also
    // counts cells that hold the missing-value code.
    QStringList reasons;
    if (vHeader)
        reasons << tr("a header line");
    if (cImport.quotedFields())
        reasons << tr("quoted names or values");
    if (cells.tokenCells > 0)
        reasons << tr("cells that mean missing (%1)").arg(scannedTokens.join(QStringLiteral(" ")));
    if (cells.blankCells > 0)
        reasons << tr("empty cells");
    if (cells.commaNumbers)
        reasons << tr("decimal commas");
    if (!codedColumns().isEmpty())
        reasons << tr("columns of words");
    if (cells.strayCount > 0)
        reasons << tr("words among numbers");
    return reasons;
}

QString TextSource::strayText(const QString& vCode) const
{
    QStringList listed;
    // Rows are counted from 0 in the scan and from 1 in the message.
    for (const TextCellScan::Stray& stray : cells.strays)
        listed << tr("row %1, %2: \"%3\"")
                      .arg(stray.row + 1)
                      .arg(mImport.header(stray.column), stray.text);
    const QString total
        = cells.strayCount == 1 ? tr("1 cell in all") : tr("%1 cells in all").arg(cells.strayCount);
    return tr("Some cells of columns of numbers hold words, which the tool cannot read:\n%1\n(%2)"
              "\nThey will be written as the missing value %3.")
        .arg(listed.join(QLatin1Char('\n')), total, vCode);
}

// Written for every missing cell, the settings' code would turn these values into missing ones.
QString TextSource::codeInUse(int vCode) const
{
    // The scan counted the code only in cells read as numbers, so cells that already mean missing
    // raise no conflict.
    const QStringList found = valueCounts(cells.settingsCodeCounts);
    if (found.isEmpty())
        return QString();
    return tr("The missing value of the settings, %1, is also a real value in the data, so the "
              "tool would take those values for missing ones:\n%2\nPlease enter a MISSING value "
              "that does not occur in the data.")
        .arg(vCode)
        .arg(found.join(QLatin1Char('\n')));
}

QString TextSource::copyQuestion(const QStringList& vReasons, bool vSettingsCode) const
{
    // Needs at least one reason. Three of them read "a, b and c", a single one stands alone.
    QString last = vReasons.last();
    QString listed = vReasons.size() == 1
        ? last
        : tr("%1 and %2")
              .arg(vReasons.mid(0, vReasons.size() - 1).join(QStringLiteral(", ")), last);
    const QString target = TextToolData::pathFor(fileName());
    QStringList parts;
    // plan.code must be set before this question is built, as the texts here name it.
    if (cells.strayCount > 0)
        parts << strayText(plan.code) + QLatin1Char('\n');
    parts << tr("The tool cannot read %1 as it stands: it has %2.\nThe data for the tool will be "
                "written to\n%3\nand the new project will use that file.")
                 .arg(QDir::toNativeSeparators(fileName()), listed,
                     QDir::toNativeSeparators(target));
    if (vSettingsCode)
        parts << tr("Missing cells will be written as %1, the missing value of the settings.")
                     .arg(plan.code);
    if (QFileInfo::exists(target))
        parts
            << tr("%1 already exists and will be replaced.").arg(QDir::toNativeSeparators(target));
    parts << tr("Do you want to Continue?");
    return parts.join(QLatin1Char('\n'));
}

ProjectCheck TextSource::checkProject(const QString& vCode) const
{
    ProjectCheck check;
    // Cleared first, so that an early return leaves no older plan to be carried out.
    plan = Plan();
    const CImport::HeaderCheck header = cImport.checkHeader();
    if (header == CImport::NotValid) {
        check.error = tr("Data file is not valid");
        return check;
    }
    // Must come before copyReasons, which reads the results of the scan.
    scanCurrent();
    const QStringList reasons = copyReasons(header == CImport::HasHeader);
    // With no reasons the plan is already complete, as its use starts out as AsItStands.
    plan.checked = true;
    if (reasons.isEmpty())
        return check;
    check.yesByDefault = true;
    // When the header is the only obstacle, the data lines can stay as they are, so no
    // missing-value code has to be chosen.
    if (reasons.size() == 1 && header == CImport::HasHeader) {
        plan.use = Plan::NoHeader;
        check.question
            = tr("Data file contains header information.\nThe data without the header line will "
                 "be written to\n%1\nand the new project will use that file.\nDo you want to "
                 "Continue?")
                  .arg(QDir::toNativeSeparators(CImport::noHeaderCopyPath(fileName())));
        return check;
    }
    plan.use = Plan::Copy;
    const QString typed = vCode.trimmed();
    // The settings' code is needed only when nothing was typed and some cell will be written with
    // it. Strays count as well: with no missing cell and 2 strays it is still used. With neither,
    // the code stays empty.
    const bool fromSettings = typed.isEmpty() && cells.missingCells + cells.strayCount > 0;
    if (!typed.isEmpty() && !NumberText::read(typed)) {
        check.error = tr("Please enter a number as the MISSING value: the data file for the tool "
                         "writes it for every missing value.");
    } else if (fromSettings) {
        plan.code = QString::number(cSettings.missingValue());
        check.error = codeInUse(cSettings.missingValue());
    } else {
        plan.code = typed;
    }
    // The plan was set to Copy above, so an error has to clear it; otherwise writeProject would
    // find it checked and write the copy.
    if (check.error.isEmpty())
        check.question = copyQuestion(reasons, fromSettings);
    else
        plan = Plan();
    return check;
}

// The file shown stays as it is; the project may name a copy of it.
bool TextSource::writeProject(const QString& vCode, QString* vDataFile)
{
    reason.clear();
    // Without a checked plan the check is made here. Only its error stops the writing; a question
    // it raises is not asked.
    if (!plan.checked && !checkProject(vCode).error.isEmpty())
        return false;
    switch (plan.use) {
    // vDataFile is left untouched, as no other file was written.
    case Plan::AsItStands:
        return true;
    case Plan::NoHeader:
        // Why a copy could not be written is told where it is written.
        return cImport.writeNoHeaderCopy(vDataFile);
    case Plan::Copy:
        break;
    }
    const QString target = TextToolData::pathFor(fileName());
    // Built from the rules of the scan, not from the settings as they are now, because the
    // categories and plan.code were worked out with those.
    const CellRules rules(scannedCode, scannedTokens, scannedComma);
    const DataRows& rows = mImport.dataRows();
    const QByteArray code = plan.code.toUtf8();
    QString why;
    DataLoad writing;
    const DataLoad::Result written = writing.run(
        tr("Writing %1").arg(QFileInfo(target).fileName()), [&](ReadProgress& vProgress) {
            return TextToolData::write(
                target, rows, cells.columns, rules, cells.categories, code, &why, [&](int vRow) {
                    vProgress.report(int(qint64(vRow) * 1000 / qMax(1, rows.count())));
                    return !vProgress.cancelled();
                });
        });
    // A cancelled write also returns false, but leaves the reason empty.
    if (written != DataLoad::Done) {
        if (written == DataLoad::Failed)
            reason = tr("The data file could not be written:\n%1\n%2").arg(target, why);
        return false;
    }
    *vDataFile = target;
    return true;
}

QString TextSource::projectMissingValue(const QString& vCode) const
{
    // A copy has plan.code in its missing cells, which may be the settings' code and not the one
    // typed, so the project must name that one.
    return plan.use == Plan::Copy ? plan.code : vCode;
}
