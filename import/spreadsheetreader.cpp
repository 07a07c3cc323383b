/*
 * Checks a workbook's suffix, then its leading bytes, then its archive before reading it. The
 * chosen sheet goes through OdsSheet or XlsxSheet into a SheetGrid, and SheetTable::fill() turns
 * that grid into the table. Failures leave through one lambda that empties the table again, so a
 * caller gets no half-filled one.
 */
#include "spreadsheetreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <quazip.h>

#include "odssheet.h"
#include "sheetgrid.h"
#include "sheettable.h"
#include "xlsxsheet.h"

namespace {

QString tr(const char* vText)
{
    return QCoreApplication::translate("SpreadsheetReader", vText);
}

// A workbook saved with a password, and the older binary format, are compound files.
const QByteArray compoundMagic = QByteArray::fromHex("D0CF11E0A1B11AE1");

bool isOds(const QString& vPath)
{
    return QFileInfo(vPath).suffix().compare(QLatin1String("ods"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList SpreadsheetReader::patterns()
{
    return {QStringLiteral("*.xlsx"), QStringLiteral("*.ods")};
}

bool SpreadsheetReader::isSpreadsheet(const QString& vPath)
{
    const QString suffix = QFileInfo(vPath).suffix();
    return suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("ods"), Qt::CaseInsensitive) == 0;
}

// Why a compound file cannot be read, or nothing when the file is none. The encrypted package
// names its stream "EncryptionInfo"; the directory holding the name may be anywhere in the file.
QString SpreadsheetReader::compoundFileReason(const QString& vPath)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly) || file.read(compoundMagic.size()) != compoundMagic)
        return QString();
    const QString name = QStringLiteral("EncryptionInfo");
    // The name is stored as UTF-16, two bytes a letter, so its 14 letters are looked for as 28
    // bytes.
    const QByteArray wanted(
        reinterpret_cast<const char*>(name.utf16()), name.size() * int(sizeof(char16_t)));
    QByteArray tail;
    while (!file.atEnd()) {
        const QByteArray block = tail + file.read(1 << 20);
        if (block.contains(wanted))
            return tr("the file is protected by a password. Please save it without a password "
                      "in the program that made it, and open that copy.");
        // Carries the last 28 bytes into the next block, so a name split across a 1 MB boundary is
        // still found whole.
        tail = block.right(wanted.size());
    }
    return tr("the file is a workbook in the older .xls format, which this program does not "
              "read. Please save it as .xlsx or .ods, and open that copy.");
}

StatsReader::Result SpreadsheetReader::read(const QString& vPath, StatsTable& vTable,
    QString* vReason, const Options& vOptions, const StatsReader::Progress& vProgress,
    size_t vMaxCells)
{
    vTable = StatsTable();
    QString reason;
    // A caller may pass a null vReason; the steps below get the local string instead.
    auto fail = [&vTable, vReason](const QString& vText) {
        vTable = StatsTable();
        if (vReason)
            *vReason = vText;
        return StatsReader::Failed;
    };
    if (!isSpreadsheet(vPath))
        return fail(tr("not a spreadsheet type this program reads"));
    // Has to come before the archive is opened: a compound file is no zip and would otherwise be
    // reported as damaged.
    const QString compound = compoundFileReason(vPath);
    if (!compound.isEmpty())
        return fail(compound);
    QuaZip zip(vPath);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(tr("the file is not a readable spreadsheet: its archive is damaged or cut "
                       "short"));
    SheetGrid grid(vMaxCells);
    QStringList names;
    const StatsReader::Result result = isOds(vPath)
        ? OdsSheet::read(&zip, vOptions.sheet, grid, &names, &reason, vProgress)
        : XlsxSheet::read(&zip, vOptions.sheet, grid, &names, &reason, vProgress);
    // Cancelling is no failure: the table is still empty, and vReason is left untouched.
    if (result == StatsReader::Cancelled)
        return result;
    // A sheet over the budget is not damaged, so its reason goes out without the "not readable"
    // wording. The test is by text, so it matches only a reason worded exactly as tooLarge() words
    // it for this grid.
    if (result != StatsReader::Ok)
        return fail(reason == SheetTable::tooLarge(grid)
                ? reason
                : tr("the file is not a readable spreadsheet: %1").arg(reason));
    if (!SheetTable::fill(grid, vOptions.missingTokens, vTable, &reason))
        return fail(reason);
    vTable.sheetNames = names;
    return StatsReader::Ok;
}
