#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <memory>
#include <vector>

#include "categorycodes.h"

class CellRules;

// The imported cells: their UTF-8 text and the offsets that cut it into rows and fields; a
// QString per cell would cost several times the size of the data file. Rows read from a file's
// bytes point into those bytes (shared, not copied) wherever a field stands as it is in the
// file; other fields are copied. Rows parsed apart, as on several cores, are joined as they
// stand, without being copied into one block.
class DataRows
{
public:
    // Room for this much (an upper bound costs nothing until it is used); rows go on growing
    // past it if need be.
    void reserve(qsizetype vBytes, qsizetype vFields, int vRows);
    // The bytes that fields added by addSourceField lie in; set before the first field. Below
    // 2 GiB, as every text the program reads.
    void setSource(const QByteArray& vSource);
    void addField(QStringView vField);
    void addField(const char* vUtf8, int vSize);
    // A field that lies in the source as it is: only its place is kept.
    void addSourceField(const char* vBegin, const char* vEnd);
    void endRow();
    // Appends the rows of another table after these.
    void append(DataRows&& vOther);

    int count() const { return rows; }
    int fieldCount(int vRow) const;
    QString field(int vRow, int vColumn) const;
    QStringList row(int vRow) const;
    // A field's UTF-8 bytes, not copied: valid while the rows are.
    QByteArray fieldBytes(int vRow, int vColumn) const;
    // A row's fields for a reader of every cell.
    struct RowView
    {
        struct Span
        {
            const char* begin;
            const char* end;
        };
        const char* source; // the bytes the fields without the copied mark lie in
        const char* text; // the copied fields
        const quint32* starts; // none: each field starts where the one before ends
        const quint32* ends;
        quint32 start;
        int count;

        Span field(int vColumn) const
        {
            const quint32 end = ends[vColumn];
            if (!starts)
                return {text + (vColumn == 0 ? start : ends[vColumn - 1]), text + end};
            const quint32 begin = starts[vColumn];
            if (begin & copied)
                return {text + (begin & ~copied), text + (end & ~copied)};
            return {source + begin, source + end};
        }
    };
    RowView rowView(int vRow) const;

private:
    // Marks the offsets of a copied field among fields that lie in the source.
    static constexpr quint32 copied = 0x80000000u;

    struct Block
    {
        QByteArray source;
        std::vector<char> text;
        std::vector<quint32> fieldStarts; // only with a source
        std::vector<quint32> fieldEnds; // where each field ends
        std::vector<int> rowEnds; // how many fields there are up to the end of each row
        int firstRow = 0;
        int firstField(int vRow) const { return vRow == 0 ? 0 : rowEnds[size_t(vRow - 1)]; }
    };

    Block& last();
    // Ends a field copied into the block's text from vBegin on.
    static void endCopied(Block& vBlock, quint32 vBegin);
    // The block holding a row, and the row's place in it.
    const Block& blockOf(int& vRow) const;

    std::vector<Block> blocks;
    int rows = 0;
};

// The table of the last imported data file: its rows as text cells and its column names.
class MImport : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit MImport(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRows(const QList<QStringList>& vRows, int vColumns);
    void setRows(DataRows vRows, int vColumns);
    // The field count of the widest row of the last import.
    int dataColumns() const { return columns; }
    const DataRows& dataRows() const { return rows; }
    // Columns of words that are categories (per column; no words where it is none): their
    // words are values, not cells the tool cannot read. New rows drop them.
    void setCategories(const QVector<CategoryCodes>& vCategories);

    QStringList headers() const { return names; }
    QString header(int vColumn) const { return names.value(vColumn); }
    QString headersText() const;
    void setHeader(const QString& vNames);
    void setHeaders(const QStringList& vNames);
    void setHeaderAt(int vColumn, const QString& vName);
    void resetHeader();
    QStringList expandNames(const QStringList& vNames) const;
    bool expandRange(const QString& vToken, QStringList& vExpanded) const;
    // Whether every column has a name.
    bool checkNamesCount() const;

    // A range wider than this stays one name: no data set has that many columns, and
    // expanding a mistyped x1-x999999999 would exhaust the memory.
    static constexpr int maxRangeNames = 100000;

private:
    struct Cell
    {
        QString text;
        bool number = false;
        bool missing = false;
        int code = 0; // a category's word
    };

    Cell cell(int vRow, int vColumn) const;
    // How the cells read: the code, the words that mean missing, the decimal mark.
    const CellRules& rules() const;
    QString defaultName(int vColumn) const;
    void replaceNames(const QStringList& vNames);

    mutable std::shared_ptr<CellRules> cellRules;
    mutable QString rulesCode;
    QStringList names {QStringLiteral("<NO DATA>")};
    DataRows rows;
    QVector<CategoryCodes> categories;
    int columns = 0;
    const QString defaultNameFormat {QStringLiteral("Var%1")};
    static constexpr char rangeSeparator = '-';
};
