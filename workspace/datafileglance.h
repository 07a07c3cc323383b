#pragma once

#include <QChar>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

// A quick look at a command file's data file: whether it is there and can be read, and how many
// columns its first line holds (the names, when that line is a header). The file is read off the
// GUI thread and remembered by path, size and modification time, so looking again while the user
// types costs one stat.
class DataFileGlance : public QObject
{
    Q_OBJECT

public:
    enum State { Pending, Missing, Unreadable, Read };

    struct Look
    {
        State state = Pending;
        QString path;
        // -1 when the file holds no line to count, or is no delimited text file.
        int columns = -1;
        // The header's names; empty when the first line holds values.
        QStringList names;
        QChar separator;
        qint64 size = -1;
        QDateTime modified;
    };

    explicit DataFileGlance(QObject* parent = nullptr);
    ~DataFileGlance() override;

    // The file a DATA value names: quotes taken off, a relative path against vCommandFile's
    // folder. Empty when there is no value, or a relative one in a file not yet saved.
    static QString resolve(const QString& vData, const QString& vCommandFile);
    // A DATA value without the quotes around it.
    static QString unquoted(const QString& vData);
    // What is known of vPath now. Pending when it must be read first: did_look follows.
    Look look(const QString& vPath);
    // The reading itself, on the calling thread; vMissingTokens: the words read as missing.
    static Look read(const QString& vPath, const QStringList& vMissingTokens);

signals:
    void did_look(QString vPath);

private:
    void readLater(const QString& vPath);

    QHash<QString, Look> known;
    QSet<QString> reading;
};
