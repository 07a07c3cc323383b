/*
 * Writes the table as lines of fields separated by single spaces, in which words appear as
 * category codes or as the missing-value code. appendRow builds one line, and write passes it to
 * ToolData::writeRows as the maker of each row.
 */
#include "texttooldata.h"

#include <QDir>
#include <QFileInfo>

#include "cellrules.h"
#include "mimport.h"
#include "tooldata.h"

QString TextToolData::pathFor(const QString& vSource)
{
    const QFileInfo source(vSource);
    const QString plain = source.dir().filePath(source.completeBaseName() + QStringLiteral(".dat"));
    // "run.csv" gives "run.dat". For a source that is "run.dat" itself the copy would replace it,
    // so the name becomes "run-tool.dat".
    if (QFileInfo(plain).absoluteFilePath() != source.absoluteFilePath())
        return plain;
    return source.dir().filePath(source.completeBaseName() + QStringLiteral("-tool.dat"));
}

void TextToolData::appendRow(QByteArray& vText, const DataRows& vRows, int vRow, int vColumns,
    const CellRules& vRules, const QVector<CategoryCodes>& vCategories, const QByteArray& vCode)
{
    const DataRows::RowView row = vRows.rowView(vRow);
    for (int c = 0; c < vColumns; ++c) {
        if (c > 0)
            vText.append(' ');
        // Short rows are filled up with vCode, so that each line has vColumns fields.
        if (c >= row.count) {
            vText.append(vCode);
            continue;
        }
        const auto [begin, end] = row.field(c);
        double value = 0;
        const CellRules::Kind kind = vRules.kind(begin, end, &value);
        if (kind == CellRules::Number) {
            ToolData::appendNumber(vText, value, false);
            continue;
        }
        // Missing cells get 0, and so do words in columns beyond the category list. A result not
        // above 0 is written as vCode, which is how stray words become missing values.
        const int code = kind == CellRules::Word && c < vCategories.size()
            ? vCategories.at(c).code(QString::fromUtf8(begin, int(end - begin)))
            : 0;
        if (code > 0)
            vText.append(QByteArray::number(code));
        else
            vText.append(vCode);
    }
    vText.append('\n');
}

bool TextToolData::write(const QString& vPath, const DataRows& vRows, int vColumns,
    const CellRules& vRules, const QVector<CategoryCodes>& vCategories, const QByteArray& vCode,
    QString* vReason, const std::function<bool(int)>& vGoOn)
{
    return ToolData::writeRows(
        vPath, vRows.count(),
        [&](QByteArray& vText, int vRow) {
            appendRow(vText, vRows, vRow, vColumns, vRules, vCategories, vCode);
        },
        vReason, vGoOn);
}
