#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// How each column of a data file looks to the variables pane: its share of missing values and
// how many distinct values it holds. The whole file is read off the GUI thread and the figures
// remembered by path, size, modification time and missing-value code.
class ColumnStats : public QObject
{
    Q_OBJECT

public:
    // Distinct values are counted up to this many; more only says "many".
    static constexpr int distinctCap = 1000;

    struct Column
    {
        qint64 missing = 0; // empty, absent, the code or a word read as missing
        int distinct = 0; // at most distinctCap + 1
        bool wholeNumbers = true; // every value present is a whole number
    };

    struct Figures
    {
        enum State { Pending, Unreadable, Read };
        State state = Pending;
        QString path;
        QString code;
        qint64 rows = 0;
        QVector<Column> columns;
        qint64 size = -1;
        QDateTime modified;

        double missingShare(int vColumn) const
        {
            return rows > 0 ? double(columns.at(vColumn).missing) / double(rows) : 0.0;
        }
    };

    explicit ColumnStats(QObject* parent = nullptr);
    ~ColumnStats() override;

    // What is known of vPath with the code vCode now. Pending when it must be read first:
    // did_read follows.
    Figures figures(const QString& vPath, const QString& vCode);
    // The reading itself, on the calling thread; vMissingTokens: the words read as missing.
    static Figures read(
        const QString& vPath, const QString& vCode, const QStringList& vMissingTokens);

signals:
    void did_read(QString vPath);

private:
    void readLater(const QString& vPath, const QString& vCode);

    QHash<QString, Figures> known; // by path and code
    QSet<QString> reading;
};
