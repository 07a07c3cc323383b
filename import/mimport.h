#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// The imported cells, packed into one UTF-8 text and the offsets that cut it into rows and
// fields: a QString per cell would cost several times the size of the data file.
class DataRows
{
public:
    void reserve(qsizetype vBytes, qsizetype vFields, int vRows);
    void squeeze();
    void addField(QStringView vField);
    void endRow();
    // Appends the rows of another table after these.
    void append(DataRows&& vOther);

    int count() const { return rowEnds.size(); }
    int fieldCount(int vRow) const { return rowEnds.at(vRow) - firstField(vRow); }
    QString field(int vRow, int vColumn) const;
    QStringList row(int vRow) const;

private:
    int firstField(int vRow) const { return vRow == 0 ? 0 : rowEnds.at(vRow - 1); }

    QByteArray text;
    QVector<quint32> fieldEnds; // where each field ends in text
    QVector<int> rowEnds; // how many fields there are up to the end of each row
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

    QStringList headers() const { return names; }
    QString header(int vColumn) const { return names.value(vColumn); }
    QString headersText() const;
    void setHeader(const QString& vNames);
    void setHeaders(const QStringList& vNames);
    void setHeaderAt(int vColumn, const QString& vName);
    void resetHeader();
    QStringList expandNames(const QStringList& vNames) const;
    bool expandRange(const QString& vToken, QStringList& vExpanded) const;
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
    };

    Cell cell(int vRow, int vColumn) const;
    QString defaultName(int vColumn) const;
    void replaceNames(const QStringList& vNames);

    QStringList names {QStringLiteral("<NO DATA>")};
    DataRows rows;
    int columns = 0;
    const QString defaultNameFormat {QStringLiteral("Var%1")};
    static constexpr char rangeSeparator = '-';
};
