/*
 * Packs imported cells as UTF-8 bytes with offset lists and serves them to Qt views as a table
 * model. Writers add fields one by one and close each row; readers go the other way, from row to
 * block, to offsets, to bytes. The model classifies a cell each time a view asks, under the rules
 * in force at that moment, so text, colours and tooltip follow one judgement. The names, not the
 * data, decide how many columns views see. Rows must be set before headers, because naming does
 * nothing on an empty table.
 */
#include "mimport.h"

#include <QColor>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

#include "cellrules.h"
#include "cimport.h"
#include "csettings.h"
#include "hugepages.h"
#include "importobjects.h"
#include "numbertext.h"
#include "settingsobjects.h"
#include "textlines.h"

// Makes the first block on demand, so a fresh table can be written to at once. The reference holds
// only until a block is added.
DataRows::Block& DataRows::last()
{
    if (blocks.empty())
        blocks.emplace_back();
    return blocks.back();
}

void DataRows::reserve(qsizetype vBytes, qsizetype vFields, int vRows)
{
    Block& block = last();
    const size_t fields = size_t(qMin<qsizetype>(qMax<qsizetype>(0, vFields), UINT_MAX));
    block.text.reserve(size_t(qMax<qsizetype>(0, vBytes)));
    // Starts are kept only for a block with a source, so setSource has to come before this call
    // for them to get room.
    if (!block.source.isNull())
        block.fieldStarts.reserve(fields);
    block.fieldEnds.reserve(fields);
    block.rowEnds.reserve(size_t(qMax(0, vRows)));
    // Done after the reserves, when the buffers have their addresses; a vector that outgrows its
    // room moves to memory that was not advised.
    adviseHugePages(block.fieldStarts.data(), block.fieldStarts.capacity() * sizeof(quint32));
    adviseHugePages(block.fieldEnds.data(), block.fieldEnds.capacity() * sizeof(quint32));
}

void DataRows::setSource(const QByteArray& vSource)
{
    // Offsets into the source must leave the top bit free, since that bit marks a copied field.
    Q_ASSERT(quint64(vSource.size()) < copied);
    Block& block = last();
    // A field added before the source would have an end but no start, and the two lists would no
    // longer run in step.
    Q_ASSERT(block.fieldEnds.empty());
    // A null source means "no source" everywhere else, so a null array is replaced by one that is
    // empty but not null.
    block.source = vSource.isNull() ? QByteArray("") : vSource;
}

void DataRows::addField(QStringView vField)
{
    Block& block = last();
    const quint32 begin = quint32(block.text.size());
    // Data files are numbers in ASCII almost always; only other text goes through the encoder.
    bool ascii = true;
    for (const QChar c : vField) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (const QChar c : vField)
            block.text.push_back(char(c.unicode()));
    } else {
        const QByteArray bytes = vField.toUtf8();
        block.text.insert(block.text.end(), bytes.begin(), bytes.end());
    }
    endCopied(block, begin);
}

void DataRows::addField(const char* vUtf8, int vSize)
{
    Block& block = last();
    const quint32 begin = quint32(block.text.size());
    block.text.insert(block.text.end(), vUtf8, vUtf8 + vSize);
    endCopied(block, begin);
}

// Without a source, copied fields lie back to back and their ends suffice: "12" and "7" store 2
// and 3. With one, both offsets are stored and marked, so "12" at the start of the text stores 0
// and 2, each with the top bit set.
void DataRows::endCopied(Block& vBlock, quint32 vBegin)
{
    const quint32 end = quint32(vBlock.text.size());
    if (vBlock.source.isNull()) {
        vBlock.fieldEnds.push_back(end);
        return;
    }
    vBlock.fieldStarts.push_back(vBegin | copied);
    vBlock.fieldEnds.push_back(end | copied);
}

void DataRows::addSourceField(const char* vBegin, const char* vEnd)
{
    // Takes the block as it is instead of making one: setSource must have been called first.
    Block& block = blocks.back();
    const char* base = block.source.constData();
    Q_ASSERT(!block.source.isNull() && vBegin >= base && vEnd <= base + block.source.size());
    block.fieldStarts.push_back(quint32(vBegin - base));
    block.fieldEnds.push_back(quint32(vEnd - base));
}

void DataRows::endRow()
{
    Block& block = last();
    // The count runs on through the block: rows of 3 and 2 fields store 3 and 5. A row without
    // fields repeats the number before it.
    block.rowEnds.push_back(int(block.fieldEnds.size()));
    ++rows;
}

void DataRows::append(DataRows&& vOther)
{
    for (Block& block : vOther.blocks) {
        // A block without a finished row is dropped, along with any fields waiting in it.
        if (block.rowEnds.empty())
            continue;
        // Must be set before the count grows: with 5 rows here, the first block taken over starts
        // at row 5. Offsets inside the block are its own and need no change.
        block.firstRow = rows;
        rows += int(block.rowEnds.size());
        // A block of ours that was only reserved makes way: no block may be left empty
        // before another.
        if (!blocks.empty() && blocks.back().rowEnds.empty())
            blocks.back() = std::move(block);
        else
            blocks.push_back(std::move(block));
    }
    // Moving out the blocks leaves their shells and the old row count behind; this makes the other
    // table empty and usable again.
    vOther = DataRows();
}

const DataRows::Block& DataRows::blockOf(int& vRow) const
{
    // The first block whose rows start after this row, less one; a table has a block or two.
    auto after = std::upper_bound(blocks.begin(), blocks.end(), vRow,
        [](int vWanted, const Block& vBlock) { return vWanted < vBlock.firstRow; });
    // The first block starts at row 0, so a valid row always has a block before the one found.
    // With blocks starting at 0 and 5, row 7 gives the second block and becomes row 2 in it.
    const Block& block = *(after - 1);
    vRow -= block.firstRow;
    return block;
}

// Gives pointers into the block, good only until the table changes. The row must exist; nothing is
// checked here.
DataRows::RowView DataRows::rowView(int vRow) const
{
    const Block& block = blockOf(vRow);
    const int first = block.firstField(vRow);
    const bool placed = !block.source.isNull();
    // Ends 2, 3, 5, 9 in two rows of two fields: row 1 has first field 2, starts at byte 3 (the
    // end of field 1) and counts 4 - 2 = 2 fields. The start is needed because the ends handed
    // over begin at this row's own first field.
    return {block.source.constData(), block.text.data(),
        placed ? block.fieldStarts.data() + first : nullptr, block.fieldEnds.data() + first,
        first == 0 || placed ? 0 : block.fieldEnds[size_t(first - 1)],
        block.rowEnds[size_t(vRow)] - first};
}

int DataRows::fieldCount(int vRow) const
{
    return rowView(vRow).count;
}

QByteArray DataRows::fieldBytes(int vRow, int vColumn) const
{
    const RowView::Span span = rowView(vRow).field(vColumn);
    // The bytes are borrowed and run straight on into whatever follows, so a reader must go by the
    // size and not look for a closing zero. The column must be below fieldCount.
    return QByteArray::fromRawData(span.begin, int(span.end - span.begin));
}

QString DataRows::field(int vRow, int vColumn) const
{
    const QByteArray bytes = fieldBytes(vRow, vColumn);
    return TextLines::decode(bytes.constData(), bytes.size());
}

QStringList DataRows::row(int vRow) const
{
    QStringList fields;
    const int count = fieldCount(vRow);
    fields.reserve(count);
    for (int column = 0; column < count; ++column)
        fields.append(field(vRow, column));
    return fields;
}

MImport::MImport(QObject* parent) : QAbstractTableModel(parent)
{
}

int MImport::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows.count();
}

// Counts names rather than data columns, so a table without rows still shows its placeholder
// heading.
int MImport::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : names.size();
}

const CellRules& MImport::rules() const
{
    // Read live, as the code is typed; built again only when what it is made of changed.
    const QString code = cImport.importMissingValue();
    const QStringList tokens = cSettings.importMissingTokens();
    const bool comma = cImport.decimalComma();
    // The code is remembered here, while the tokens and the decimal mark are compared with those
    // the rules hold. A rebuild replaces the object, so a reference returned earlier should not be
    // kept.
    if (!cellRules || code != rulesCode || tokens != cellRules->tokens()
        || comma != cellRules->decimalComma()) {
        cellRules = std::make_shared<CellRules>(code, tokens, comma);
        rulesCode = code;
    }
    return *cellRules;
}

// An absent cell, beyond the end of a short row, is missing as an empty one is; a named
// column beyond the data holds nothing.
MImport::Cell MImport::cell(int vRow, int vColumn) const
{
    Cell result;
    // With 5 data columns and a row of 3 fields, columns 3 and 4 are missing, while a named column
    // 5 is not.
    if (vColumn >= rows.fieldCount(vRow)) {
        result.missing = vColumn < columns;
        return result;
    }
    // A number shows as the file writes it: rounding it here would hide digits the tool reads.
    const QByteArray bytes = rows.fieldBytes(vRow, vColumn);
    const CellRules::Kind kind = rules().kind(bytes.constData(), bytes.constData() + bytes.size());
    result.missing = kind == CellRules::Missing;
    result.number = kind == CellRules::Number;
    result.text = TextLines::decode(bytes.constData(), bytes.size());
    // The list of categories may be empty or shorter than the table. A word that is not looked up
    // keeps code 0, which data() shows as unreadable.
    if (kind == CellRules::Word && vColumn < categories.size())
        result.code = categories.at(vColumn).code(result.text);
    return result;
}

QVariant MImport::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows.count() || index.column() >= names.size())
        return QVariant();
    switch (role) {
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::DisplayRole: {
        const Cell c = cell(index.row(), index.column());
        // The brackets keep the original text visible: a code of -99 shows as (-99), an empty cell
        // as ().
        return c.missing ? QStringLiteral("(%1)").arg(c.text) : c.text;
    }
    case Qt::BackgroundRole: {
        const Cell c = cell(index.row(), index.column());
        // Tested first, since a missing cell is neither a number nor a category and would
        // otherwise turn red.
        if (c.missing)
            return QColor(0, 0, 0, 255);
        return c.number || c.code > 0 ? QVariant() : QColor(255, 0, 0, 255);
    }
    case Qt::ForegroundRole: {
        const Cell c = cell(index.row(), index.column());
        // White text goes with exactly the cells painted above, black or red; the two conditions
        // must change together.
        return (c.number || c.code > 0) && !c.missing ? QVariant() : QColor(255, 255, 255, 255);
    }
    case Qt::ToolTipRole: {
        const Cell c = cell(index.row(), index.column());
        return c.code > 0 ? tr("code %1").arg(c.code) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant MImport::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return names.value(section);
    // Rows are numbered from 1 for the reader.
    return QStringLiteral("%1").arg(section + 1);
}

void MImport::setRows(const QList<QStringList>& vRows, int vColumns)
{
    DataRows packed;
    for (const QStringList& fields : vRows) {
        for (const QString& field : fields)
            packed.addField(field);
        packed.endRow();
    }
    setRows(std::move(packed), vColumns);
}

void MImport::setRows(DataRows vRows, int vColumns)
{
    beginResetModel();
    rows = std::move(vRows);
    columns = vColumns;
    // The codes were made for the old rows, so they go inside the same reset and no view can pair
    // them with the new ones. The names stay until a header is set.
    categories.clear();
    endResetModel();
}

void MImport::setCategories(const QVector<CategoryCodes>& vCategories)
{
    categories = vCategories;
    // Only columns having both data and a name can change: 5 data columns and 3 names give 2 as
    // the last. Without either there is no valid index to announce.
    const int last = qMin(columns, int(names.size())) - 1;
    if (rows.count() > 0 && last >= 0)
        emit dataChanged(index(0, 0), index(rows.count() - 1, last));
}

QString MImport::headersText() const
{
    return names.join(cSettings.variablesSeparator());
}

void MImport::setHeader(const QString& vNames)
{
    // Empty parts are kept so that later names stay over their own columns; ranges are expanded
    // before names are matched to columns.
    const QStringList parts
        = vNames.split(cSettings.variablesSeparator(), Qt::KeepEmptyParts, Qt::CaseSensitive);
    setHeaders(expandNames(parts));
}

QString MImport::defaultName(int vColumn) const
{
    // Counts from 0, so the first column becomes Var0.
    return defaultNameFormat.arg(vColumn);
}

// Views learn of a changed column count only through the insert and remove notifications.
void MImport::replaceNames(const QStringList& vNames)
{
    const int before = names.size();
    const int after = vNames.size();
    if (after > before) {
        // The bounds are inclusive: growing from 3 names to 5 announces columns 3 to 4. The names
        // change between the two calls, so that columnCount() agrees with what was announced.
        beginInsertColumns(QModelIndex(), before, after - 1);
        names = vNames;
        endInsertColumns();
    } else if (after < before) {
        beginRemoveColumns(QModelIndex(), after, before - 1);
        names = vNames;
        endRemoveColumns();
    } else {
        // No column comes or goes here, so setHeaders itself announces the new texts.
        names = vNames;
    }
}

void MImport::setHeaders(const QStringList& vNames)
{
    if (rows.count() == 0)
        return;
    // Built whole and applied once: a file of thousands of columns would otherwise announce
    // every column on its own.
    QStringList updated = names;
    // A blank name keeps the one already there, or takes the default in a new column: names A, B
    // with 4 columns, given x, blank, z, become x, B, z, Var3. Given names beyond the data columns
    // are ignored.
    for (int column = 0; column < columns; ++column) {
        const QString name = vNames.value(column);
        const bool empty = name.trimmed().isEmpty();
        if (column >= updated.size())
            updated.append(empty ? defaultName(column) : name);
        else if (!empty)
            updated[column] = name;
    }
    replaceNames(updated);
    if (columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

void MImport::setHeaderAt(int vColumn, const QString& vName)
{
    const bool empty = vName.trimmed().isEmpty();
    int changed = vColumn;
    if (vColumn >= names.size()) {
        // An added name always goes right after the last one, so the signal reports the place it
        // took.
        changed = names.size();
        replaceNames(names + QStringList {empty ? defaultName(vColumn) : vName});
    } else if (!empty) {
        names[vColumn] = vName;
    }
    emit headerDataChanged(Qt::Horizontal, changed, changed);
}

void MImport::resetHeader()
{
    // Cleared first, because setHeaders would keep old names where the new ones are blank. With
    // rows present each data column then gets its default; without rows the list stays empty.
    replaceNames(QStringList());
    setHeader(QString());
}

QStringList MImport::expandNames(const QStringList& vNames) const
{
    QStringList expanded;
    expanded.reserve(vNames.size());
    // Reused for all tokens; expandRange empties it on entry.
    QStringList range;
    for (const QString& token : vNames) {
        if (expandRange(token, range))
            expanded.append(range);
        else
            expanded.append(token);
    }
    return expanded;
}

bool MImport::expandRange(const QString& vToken, QStringList& vExpanded) const
{
    vExpanded.clear();
    // Cheap refusal first: a header of thousands of names has few ranges in it.
    if (!vToken.contains(QLatin1Char(rangeSeparator)))
        return false;
    // Asks for the same prefix on both sides, each followed by digits: x1-x3 qualifies, x1-y3 does
    // not.
    static const QRegularExpression candidate(
        QStringLiteral("(\\w+)\\d+%1\\1\\d+")
            .arg(QRegularExpression::escape(QString(QLatin1Char(rangeSeparator)))));
    if (!candidate.match(vToken).hasMatch())
        return false;
    const QStringList parts = vToken.split(QLatin1Char(rangeSeparator));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // The prefix ends at the first digit: x8-x11 splits at 1 into prefix x, 8 and 11, and gives
    // x8, x9, x10, x11.
    const int split = digits.match(parts.at(0)).capturedStart();
    if (split < 0)
        return false;
    const QString prefix = parts.at(0).left(split);
    // toInt() gives 0 for text that is not a number, so a1b2-a1b5, split after the a, yields 0 and
    // 0 and is refused below.
    const int start = parts.at(0).mid(split).toInt();
    const int end = parts.at(1).mid(split).toInt();
    // Equal or falling ends are no range. The width is taken in 64 bits since 0 to 2147483647
    // would overflow an int; x1-x100000 is the widest allowed from 1.
    if (start >= end || qint64(end) - start + 1 > maxRangeNames)
        return false;
    vExpanded.reserve(end - start + 1);
    for (int number = start; number <= end; ++number)
        vExpanded.append(prefix + QString::number(number));
    return true;
}

bool MImport::checkNamesCount() const
{
    // Names beyond the data columns do no harm to this test.
    return columns <= names.size();
}
