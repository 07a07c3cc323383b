/*
 * Loads a statistics file or a spreadsheet into the imported table and later writes its data out
 * for a project. A load has two steps: read() parses the file on a worker thread and, once that
 * has succeeded, replaces the parsed table, the fixed names, the missing-data summary and the code
 * guess together; refill() then turns the parsed table into text cells for mImport. Another
 * missing code therefore needs refill() alone, not the file again. Notices, labels, previews and
 * questions are answered from the same parsed table. A load must have succeeded before
 * writeProject(), which uses that table without testing for it.
 */
#include "cstatsimport.h"

#include <QDir>
#include <QFileInfo>

#include "cimport.h"
#include "csettings.h"
#include "importobjects.h"
#include "mimport.h"
#include "namefixer.h"
#include "numbertext.h"
#include "settingsobjects.h"
#include "spreadsheetreader.h"
#include "statsprocess.h"
#include "tooldata.h"

namespace {

bool isSpreadsheet(const QString& vPath)
{
    return SpreadsheetReader::isSpreadsheet(vPath);
}

// "D4": how a spreadsheet names the cell in row 4 (from 1) of column 3 (from 0).
QString cellName(int vRow, int vColumn)
{
    // Column letters count in base 26 without a zero, hence the c - 1 in both places. Column 26
    // starts as c = 27: 26 % 26 gives "A", c becomes 1 and gives another "A", so row 4 there is
    // "AA4".
    QString letters;
    for (int c = vColumn + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(vRow);
}

// Cells that already count as missing are left out, so the guess rests on the numbers the file
// itself presents as data.
MissingCodeGuess::Found guessCode(const StatsTable& vTable)
{
    MissingCodeGuess guess(vTable.columns());
    for (int r = 0; r < vTable.rows; ++r)
        for (int c = 0; c < vTable.columns(); ++c)
            if (!vTable.isMissing(r, c))
                guess.add(c, vTable.value(r, c));
    return guess.find();
}

} // namespace

// Starts with the first sheet. The text limit plays no part here: tableText() bounds its preview
// by previewRows instead.
DataSource::Status CStatsImport::load(const QString& vCode, qsizetype)
{
    return readSheet(0, vCode);
}

DataSource::Status CStatsImport::readSheet(int vSheet, const QString& vCode)
{
    const DataLoad::Result result = read(
        cSettings.variablesCaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive, vSheet);
    // After a cancel or a failure read() has kept the former table, names and summary, and
    // shownSheet still belongs to them.
    if (result == DataLoad::Cancelled)
        return Cancelled;
    if (result == DataLoad::Failed) {
        // failedRead() wraps the bare cause held in reason, and the result then takes its place.
        // Calling it twice for one failure would wrap the message again.
        reason = failedRead();
        return Failed;
    }
    shownSheet = vSheet;
    return refill(vCode);
}

QString CStatsImport::failedRead() const
{
    if (isSpreadsheet(path))
        return tr("The spreadsheet could not be read:\n%1\n%2").arg(path, reason);
    return tr("The statistics file could not be read:\n%1\n%2").arg(path, reason);
}

DataLoad::Result CStatsImport::read(Qt::CaseSensitivity vNameCase, int vSheet)
{
    SpreadsheetReader::Options sheet;
    sheet.sheet = vSheet;
    sheet.missingTokens = cSettings.importMissingTokens();
    // The worker fills these local objects, and the members take them over only after Done. A
    // cancelled or failed read so leaves the table in use untouched.
    auto table = std::make_shared<StatsTable>();
    auto summary = std::make_shared<MissingSummary>();
    MissingCodeGuess::Found found;
    reason.clear();
    DataLoad reading;
    const DataLoad::Result result = reading.run(
        tr("Reading %1").arg(QFileInfo(path).fileName()), [&](ReadProgress& vProgress) {
            // Reading is most of the work; the missing-data counts take the rest.
            const StatsReader::Result read = StatsProcess::read(
                path, *table, &reason,
                [&vProgress](int vPercent) {
                    // Turns percent into thousandths, with reading given the first 900: 50 percent
                    // is reported as 450.
                    vProgress.report(vPercent * 9);
                    return !vProgress.cancelled();
                },
                sheet);
            if (read != StatsReader::Ok)
                return false;
            // At least 1, so that a table without rows cannot cause a division by zero. The 64-bit
            // type also keeps vRow * 90 from overflowing an int, which would happen from about 24
            // million rows.
            const qint64 rows = qMax(1, table->rows);
            if (!MissingSummary::count(
                    MissingMask::fromTable(*table), *summary, [&vProgress, rows](int vRow) {
                        // Counting moves the progress from 900 to 990: row 500 of 1000 is reported
                        // as 945.
                        vProgress.report(900 + int(vRow * 90 / rows));
                        return !vProgress.cancelled();
                    }))
                return false;
            found = guessCode(*table);
            vProgress.report(1000);
            return !vProgress.cancelled();
        });
    if (result != DataLoad::Done)
        return result;
    // The names must be taken before the move below, which leaves table null.
    const NameFixer::Result fixed = NameFixer::fix(table->names, vNameCase);
    data = std::move(table);
    fixedNames = fixed.names;
    changes = fixed.changes;
    missing = std::move(summary);
    guess = found;
    return result;
}

// The table's cells, missing values written as the code. A cancel leaves the table as it was.
DataSource::Status CStatsImport::refill(const QString& vCode)
{
    // Cleared first, so that the cause of an earlier failure does not outlive it.
    reason.clear();
    if (!data)
        return Failed;
    const StatsTable& table = *data;
    const QString code = vCode.trimmed();
    DataRows rows;
    DataLoad preparing;
    const DataLoad::Result result
        = preparing.run(tr("Preparing the table"), [&](ReadProgress& vProgress) {
              rows.reserve(
                  qsizetype(table.values.size()) * 4, qsizetype(table.values.size()), table.rows);
              // One buffer for every number: a string per cell would cost more than the rest.
              char digits[ToolData::numberSize];
              QChar number[32];
              for (int r = 0; r < table.rows; ++r) {
                  // Progress and cancelling are handled at row 0 and then once in 4096 rows, not
                  // for each row. Row 4096 of 8192 reports 500; the 64-bit product holds where r *
                  // 1000 would overflow an int. Without rows the loop body never runs, so the
                  // divisor is not zero.
                  if (r % 4096 == 0) {
                      vProgress.report(int(qint64(r) * 1000 / table.rows));
                      if (vProgress.cancelled())
                          return false;
                  }
                  for (int c = 0; c < table.columns(); ++c) {
                      const double value = table.value(r, c);
                      // NaN marks a missing value. With no code typed its cell gets an empty text
                      // here, whereas the preview and the project's data file use the settings'
                      // value through projectMissingValue().
                      if (std::isnan(value)) {
                          rows.addField(code);
                          continue;
                      }
                      const int length = ToolData::numberText(digits, value, table.isFloat(c));
                      for (int i = 0; i < length; ++i)
                          number[i] = QLatin1Char(digits[i]);
                      // The view covers just the characters written for this cell; the buffer may
                      // still hold the tail of a longer number behind them.
                      rows.addField(QStringView(number, length));
                  }
                  rows.endRow();
              }
              return true;
          });
    if (result != DataLoad::Done)
        return Cancelled;
    // The cells are written with a decimal point, whatever the text file before them used.
    cImport.setDecimalComma(false);
    // The imported table is first touched here, back on the calling thread and with all rows
    // complete.
    mImport.setRows(std::move(rows), table.columns());
    mImport.resetHeader();
    mImport.setHeaders(fixedNames);
    return Loaded;
}

QStringList CStatsImport::notices() const
{
    QStringList notices;
    const QString file = QFileInfo(path).fileName();
    const QStringList dropped = data ? data->droppedStrings : QStringList();
    if (!dropped.isEmpty()) {
        const QString text
            = tr("%1 holds text variables, which the tool cannot read. They were left out:\n%2");
        notices << text.arg(file, dropped.join(QStringLiteral(", ")));
    }
    const QString dates = datesNotice();
    if (!dates.isEmpty())
        notices << dates;
    QStringList listed = changes;
    if (listed.isEmpty())
        return notices;
    constexpr int shown = 40;
    // With 45 changes the notice lists 40 and ends with "and 5 more".
    if (listed.size() > shown) {
        const int more = listed.size() - shown;
        listed = listed.mid(0, shown);
        listed.append(tr("and %1 more").arg(more));
    }
    notices << tr("Some variable names of %1 cannot be column names and were changed:\n%2")
                   .arg(file, listed.join(QLatin1Char('\n')));
    return notices;
}

// One notice for every column of dates, named as the table names them.
QString CStatsImport::datesNotice() const
{
    QStringList columns;
    // The null test sits in the loop condition, so without a table no column is collected and the
    // notice stays empty.
    for (int c = 0; data && c < data->columns(); ++c)
        if (data->isDate(c))
            columns.append(fixedNames.value(c));
    if (columns.isEmpty())
        return QString();
    return tr("%1 holds dates in %2, which the tool reads as day numbers: days since 30 December "
              "1899, with the time of day as a fraction.")
        .arg(QFileInfo(path).fileName(), columns.join(QStringLiteral(", ")));
}

QVector<CodedColumn> CStatsImport::codedColumns() const
{
    QVector<CodedColumn> coded;
    for (int c = 0; data && c < data->columns(); ++c)
        if (!data->categories.value(c).isEmpty())
            coded.append({c, CategoryCodes {data->categories.at(c)}});
    return coded;
}

QVector<int> CStatsImport::labelledColumns() const
{
    QVector<int> labelled;
    for (int c = 0; data && c < data->columns(); ++c)
        if (!data->valueLabels.value(c).isEmpty())
            labelled.append(c);
    return labelled;
}

QStringList CStatsImport::sheetNames() const
{
    return data ? data->sheetNames : QStringList();
}

// The first few words among numbers, by cell, and how many there are in all.
QString CStatsImport::strayQuestion() const
{
    // The question names columns by their headers in mImport, so it reads correctly only while
    // that table still holds this file's names.
    if (!data || data->strayCount == 0)
        return QString();
    constexpr int shown = 5;
    QStringList cells;
    for (const StatsTable::StrayWord& word : data->strayWords.mid(0, shown))
        cells.append(
            tr("%1 (%2): %3")
                .arg(mImport.header(word.column), cellName(word.row, word.column), word.text));
    // The remainder comes from strayCount, the total, not from the length of strayWords: 8 words
    // with 5 listed give "and 3 more".
    if (data->strayCount > cells.size())
        cells.append(tr("and %1 more").arg(data->strayCount - cells.size()));
    return tr("%1 holds words among the numbers of some columns:\n%2\nTreat them as missing?")
        .arg(QFileInfo(path).fileName(), cells.join(QLatin1Char('\n')));
}

// The first rows, with the current code.
QString CStatsImport::tableText(const QString& vCode) const
{
    // As the copy for the tool will be written, with the settings' code when none is typed.
    return data ? QString::fromUtf8(ToolData::text(*data, projectMissingValue(vCode), previewRows))
                : QString();
}

// Missing in the file, whatever the code.
std::shared_ptr<const MissingSummary> CStatsImport::summary(const QString&) const
{
    return missing;
}

QString CStatsImport::columnLabel(int vColumn) const
{
    return data ? data->labels.value(vColumn) : QString();
}

// A value's label from the file, such as "female" for 2.
QString CStatsImport::valueLabel(int vRow, int vColumn) const
{
    // The range tests must come before isMissing(), so that it is asked only about a cell inside
    // the table.
    if (!data || vRow < 0 || vColumn < 0 || vRow >= data->rows || vColumn >= data->columns()
        || data->isMissing(vRow, vColumn))
        return QString();
    // Looked up by the number itself; a value without a label gives an empty string.
    return data->valueLabels.value(vColumn).value(data->value(vRow, vColumn));
}

QString CStatsImport::projectMissingValue(const QString& vCode) const
{
    const QString typed = vCode.trimmed();
    return typed.isEmpty() ? QString::number(cSettings.missingValue()) : typed;
}

// Without a code typed, the settings' missing value stands for missing values, and the question
// before writing says so.
ProjectCheck CStatsImport::checkProject(const QString& vCode) const
{
    ProjectCheck check;
    const QString text = projectMissingValue(vCode);
    double code = 0;
    // An error ends the check before any question is put together: text that is no number first,
    // then a code that occurs in the data.
    if (!NumberText::read(text, &code))
        check.error = tr("Please enter a number as the MISSING value: the data file for the tool "
                         "writes it for every missing value.");
    else
        check.error = codeInUse(code, text);
    if (!check.error.isEmpty())
        return check;
    QStringList question;
    // Asked only when the settings' value would really be written, that is, when no code was typed
    // and at least one value is missing.
    if (vCode.trimmed().isEmpty() && missing && missing->missingValues > 0)
        question << tr("Missing values will be written as %1, the missing value of the settings.")
                        .arg(text);
    const QString target = toolDataPath();
    // The replace question already asks for a decision, so the general one is added only when the
    // missing-value remark would otherwise stand alone.
    if (QFileInfo::exists(target))
        question << tr("%1 already exists.\nDo you want to replace it?").arg(target);
    else if (!question.isEmpty())
        question << tr("Do you want to Continue?");
    check.question = question.join(QLatin1Char('\n'));
    // Kept apart from the question above, as it concerns the stray words in the data and not the
    // writing.
    check.dataQuestion = strayQuestion();
    return check;
}

// Compares by number but reports the code as it was typed, so "-9.0" also finds cells holding -9.
// An empty result means the code is free to use. Needs a loaded table.
QString CStatsImport::codeInUse(double vCode, const QString& vText) const
{
    const QStringList found = valueCounts(data->countEqual(vCode));
    if (found.isEmpty())
        return QString();
    return tr("The MISSING value %1 is also a real value in the data, so the tool would take "
              "those values for missing ones:\n%2\nPlease choose a MISSING value that does "
              "not occur in the data.")
        .arg(vText, found.join(QLatin1Char('\n')));
}

// Neither tests the code nor asks before replacing a file; checkProject() does both and belongs
// before this call. vDataFile must not be null and is set only on success.
bool CStatsImport::writeProject(const QString& vCode, QString* vDataFile)
{
    const QString target = toolDataPath();
    const QString text = projectMissingValue(vCode);
    QString why;
    DataLoad writing;
    // run() returns only after the work has ended, so the lambda may refer to the local target,
    // text and why.
    const DataLoad::Result written = writing.run(tr("Writing %1").arg(QFileInfo(target).fileName()),
        [&](ReadProgress&) { return ToolData::write(target, *data, text, &why); });
    if (written != DataLoad::Done) {
        reason = tr("The data file could not be written:\n%1\n%2").arg(target, why);
        return false;
    }
    reason.clear();
    *vDataFile = target;
    return true;
}

QString CStatsImport::toolDataPath() const
{
    const QFileInfo source(path);
    // Only the last ending is replaced: "survey.2020.sav" becomes "survey.2020.dat". Sources in
    // one folder that differ only in that ending share the same target.
    return source.dir().filePath(source.completeBaseName() + QStringLiteral(".dat"));
}
