#pragma once

#include <QByteArray>
#include <QString>

#include "statstable.h"

// What the statistics-file reader program writes to its standard output: a greeting, progress
// while it reads, then the table or the reason there is none. The program side only encodes;
// the window side decodes and checks every count and length against the bytes that are really
// there, because a reader that went wrong may send anything.
namespace StatsPipe {

QByteArray greeting();
QByteArray progress(int vPercent);
QByteArray table(const StatsTable& vTable);
QByteArray failure(const QString& vReason);

class Decoder
{
public:
    enum State { Reading, Table, Failure, Garbage };

    // A table record longer than vMaxTableBytes is refused before it is buffered.
    explicit Decoder(quint64 vMaxTableBytes) : maxTableBytes(vMaxTableBytes) { }

    // Takes the next bytes of the stream; answers the state after them.
    State feed(const QByteArray& vBytes);
    State state() const { return current; }
    int percent() const { return lastPercent; }
    QString reason() const { return failureReason; } // for Failure
    StatsTable takeTable() { return std::move(decoded); } // for Table

private:
    State step();
    bool decodeTable(const char* vData, quint64 vSize);

    quint64 maxTableBytes;
    QByteArray pending;
    int offset = 0; // consumed bytes at the front of pending
    bool greeted = false;
    State current = Reading;
    int lastPercent = 0;
    QString failureReason;
    StatsTable decoded;
};

} // namespace StatsPipe
