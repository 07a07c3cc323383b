/*
 * Carries a StatsTable through a byte stream: a greeting, then records of a kind, a length and a
 * payload. progress(), failure() and table() build the records, and Decoder::feed() takes the
 * stream in pieces of any size. It buffers them until step() finds a whole record, and stops at a
 * failure, a table or bytes that do not fit. Nothing in the stream describes its layout, so a
 * field added to the writing side must be added to the reading side at the same place.
 */
#include "statspipe.h"

#include <cstring>
#include <limits>

// Both ends are built together and run on one machine: numbers travel in its own byte order.
namespace StatsPipe {

namespace {

const QByteArray magic = QByteArrayLiteral("QSTATS1\n");
enum Kind : char { ProgressKind = 'P', TableKind = 'T', FailureKind = 'E' };
constexpr int recordHead = 1 + 8; // kind, payload length
constexpr quint64 maxFailureBytes = 64 * 1024;

// The value's type fixes its width in the stream, which is why calls name it: get() must read into
// a variable of the same size.
template <typename T> void put(QByteArray& vOut, T vValue)
{
    vOut.append(reinterpret_cast<const char*>(&vValue), int(sizeof vValue));
}

void putText(QByteArray& vOut, const QString& vText)
{
    const QByteArray bytes = vText.toUtf8();
    put<quint32>(vOut, quint32(bytes.size()));
    vOut.append(bytes);
}

void putTexts(QByteArray& vOut, const QStringList& vTexts)
{
    put<quint32>(vOut, quint32(vTexts.size()));
    for (const QString& text : vTexts)
        putText(vOut, text);
}

// What only a spreadsheet has: its sheets, its date and category columns, its stray words.
void putSheetParts(QByteArray& vOut, const StatsTable& vTable)
{
    putTexts(vOut, vTable.sheetNames);
    // The column count is not written again; decodeSheetParts() takes it from the names read
    // earlier.
    for (int c = 0; c < vTable.columns(); ++c) {
        put<quint8>(vOut, vTable.isDate(c) ? 1 : 0);
        putTexts(vOut, vTable.categories.value(c));
    }
    put<qint64>(vOut, vTable.strayCount);
    put<quint32>(vOut, quint32(vTable.strayWords.size()));
    for (const StatsTable::StrayWord& word : vTable.strayWords) {
        put<qint32>(vOut, word.row);
        put<qint32>(vOut, word.column);
        putText(vOut, word.text);
    }
}

QByteArray record(char vKind, const QByteArray& vPayload)
{
    QByteArray out;
    out.reserve(recordHead + vPayload.size());
    out.append(vKind);
    put<quint64>(out, quint64(vPayload.size()));
    out.append(vPayload);
    return out;
}

// Reads a payload front to back; once anything is missing, every later read fails too.
class Cursor
{
public:
    Cursor(const char* vData, quint64 vSize) : data(vData), left(vSize) { }

    template <typename T> bool get(T& vValue)
    {
        if (!ok || left < sizeof vValue)
            return ok = false;
        // Copied rather than cast, since a value may start at any byte after a text of odd length.
        std::memcpy(&vValue, data, sizeof vValue);
        data += sizeof vValue;
        left -= sizeof vValue;
        return true;
    }
    bool getText(QString& vText)
    {
        quint32 size = 0;
        if (!get(size) || left < size)
            return ok = false;
        vText = QString::fromUtf8(data, int(size));
        data += size;
        left -= size;
        return true;
    }
    // A count of items each at least vItemBytes long cannot exceed what is left.
    bool getCount(quint32& vCount, quint64 vItemBytes)
    {
        // The product is taken in 64 bits, so it cannot wrap. With 40 bytes left after the count,
        // 11 texts would need at least 44 and are refused before any is read.
        if (!get(vCount) || quint64(vCount) * vItemBytes > left)
            return ok = false;
        return true;
    }
    bool getTexts(QStringList& vTexts)
    {
        quint32 count = 0;
        if (!getCount(count, 4))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            QString text;
            if (!getText(text))
                return false;
            vTexts.append(text);
        }
        return true;
    }
    const char* here() const { return data; }
    quint64 remaining() const { return left; }
    bool good() const { return ok; }

private:
    const char* data;
    quint64 left;
    bool ok = true;
};

bool decodeSheetParts(Cursor& vIn, StatsTable& vTable)
{
    if (!vIn.getTexts(vTable.sheetNames))
        return false;
    const int columns = vTable.names.size();
    vTable.categories.resize(columns);
    for (int c = 0; c < columns; ++c) {
        quint8 isDate = 0;
        if (!vIn.get(isDate) || isDate > 1 || !vIn.getTexts(vTable.categories[c]))
            return false;
        vTable.dateColumns.append(isDate == 1);
    }
    // The total may exceed the list, since SheetTable caps what it lists: 250 stray words may come
    // with 100 listed, but a total below the list is refused.
    quint32 listed = 0;
    // A word takes its row, its column and its text's length.
    if (!vIn.get(vTable.strayCount) || !vIn.getCount(listed, 4 + 4 + 4)
        || vTable.strayCount < qint64(listed))
        return false;
    for (quint32 i = 0; i < listed; ++i) {
        StatsTable::StrayWord word;
        if (!vIn.get(word.row) || !vIn.get(word.column) || !vIn.getText(word.text) || word.row < 1
            || word.column < 0 || word.column >= columns)
            return false;
        vTable.strayWords.append(word);
    }
    return true;
}

} // namespace

QByteArray greeting()
{
    return magic;
}

QByteArray progress(int vPercent)
{
    // A progress record is ten bytes: the kind, eight of length holding 1, and the percentage,
    // held to 0..100 because the decoder refuses more.
    return record(ProgressKind, QByteArray(1, char(qBound(0, vPercent, 100))));
}

QByteArray failure(const QString& vReason)
{
    // Cuts to 65536 / 4 = 16384 UTF-16 units. Each takes at most 3 bytes in UTF-8, so the payload
    // stays within the limit step() enforces.
    return record(FailureKind, vReason.left(int(maxFailureBytes / 4)).toUtf8());
}

// decodeTable() relies on this order: sizes, columns, dropped names, sheet parts, then the cells.
// They come last and without a count of their own, because the sizes give it.
QByteArray table(const StatsTable& vTable)
{
    QByteArray out;
    put<quint32>(out, quint32(vTable.columns()));
    put<quint32>(out, quint32(vTable.rows));
    for (int c = 0; c < vTable.columns(); ++c) {
        putText(out, vTable.names.at(c));
        putText(out, vTable.labels.value(c));
        put<quint8>(out, vTable.isFloat(c) ? 1 : 0);
        const QHash<double, QString> labels = vTable.valueLabels.value(c);
        put<quint32>(out, quint32(labels.size()));
        for (auto label = labels.cbegin(); label != labels.cend(); ++label) {
            put<double>(out, label.key());
            putText(out, label.value());
        }
    }
    put<quint32>(out, quint32(vTable.droppedStrings.size()));
    for (const QString& name : vTable.droppedStrings)
        putText(out, name);
    putSheetParts(out, vTable);
    out.append(reinterpret_cast<const char*>(vTable.values.data()),
        int(vTable.values.size() * sizeof(double)));
    return record(TableKind, out);
}

Decoder::State Decoder::feed(const QByteArray& vBytes)
{
    if (current != Reading) {
        // Nothing may follow the last record.
        if (!vBytes.isEmpty())
            current = Garbage;
        return current;
    }
    // Empties the buffer once all of it is consumed; while a partial record waits, the consumed
    // bytes before it stay and offset skips them.
    if (offset > 0 && offset == pending.size()) {
        pending.clear();
        offset = 0;
    }
    pending.append(vBytes);
    while (current == Reading) {
        const int before = offset;
        current = step();
        // While still Reading, an unmoved offset means the next record is not whole yet; without
        // this the loop would spin on the same bytes.
        if (offset == before)
            break;
    }
    // A table or failure must end the stream, so bytes after it in the same piece spoil it, just
    // as bytes in a later feed() do.
    if (current != Reading && offset < pending.size())
        current = Garbage;
    if (current != Reading)
        pending = QByteArray();
    return current;
}

// Consumes one whole greeting or record when it is there.
Decoder::State Decoder::step()
{
    const char* data = pending.constData() + offset;
    const int available = pending.size() - offset;
    if (!greeted) {
        // Compares what has arrived so far, so a wrong stream is refused at its first wrong byte
        // while a partial greeting waits for more.
        const int compared = qMin(available, magic.size());
        if (std::memcmp(data, magic.constData(), size_t(compared)) != 0)
            return Garbage;
        if (compared == magic.size()) {
            greeted = true;
            offset += magic.size();
        }
        return Reading;
    }
    if (available < 1)
        return Reading;
    const char kind = data[0];
    if (kind != ProgressKind && kind != TableKind && kind != FailureKind)
        return Garbage;
    if (available < recordHead)
        return Reading;
    quint64 length = 0;
    std::memcpy(&length, data + 1, sizeof length);
    const quint64 limit = kind == ProgressKind ? 1
        : kind == FailureKind                  ? maxFailureBytes
                                               : maxTableBytes;
    // Judged from the head alone, before the payload has arrived, so no bytes are gathered for an
    // oversized length. The last bound keeps recordHead + int(length) within an int.
    if ((kind == ProgressKind && length != 1) || length > limit
        || length > quint64(std::numeric_limits<int>::max() - recordHead))
        return Garbage;
    if (quint64(available) < recordHead + length)
        return Reading;
    const char* payload = data + recordHead;
    offset += recordHead + int(length);
    switch (kind) {
    case ProgressKind:
        if (quint8(payload[0]) > 100)
            return Garbage;
        // The state stays Reading, so several progress records in one piece are taken in turn and
        // the last percentage remains.
        lastPercent = quint8(payload[0]);
        return Reading;
    case FailureKind:
        failureReason = QString::fromUtf8(payload, int(length));
        return Failure;
    default:
        return decodeTable(payload, length) ? Table : Garbage;
    }
}

bool Decoder::decodeTable(const char* vData, quint64 vSize)
{
    Cursor in(vData, vSize);
    // Built aside and moved into decoded at the end, so a payload refused halfway leaves no
    // partial table there.
    StatsTable table;
    quint32 columns = 0, rows = 0;
    // A column takes at least its two text lengths, its type and its label count.
    if (!in.getCount(columns, 4 + 4 + 1 + 4) || columns == 0 || !in.get(rows)
        || rows > quint32(std::numeric_limits<int>::max()))
        return false;
    table.valueLabels.resize(int(columns));
    for (quint32 c = 0; c < columns; ++c) {
        QString name, label;
        quint8 isFloat = 0;
        quint32 labels = 0;
        if (!in.getText(name) || !in.getText(label) || !in.get(isFloat) || isFloat > 1
            || !in.getCount(labels, 8 + 4))
            return false;
        table.names.append(name);
        table.labels.append(label);
        table.floatColumns.append(isFloat == 1);
        for (quint32 l = 0; l < labels; ++l) {
            double value = 0;
            QString text;
            if (!in.get(value) || !in.getText(text))
                return false;
            table.valueLabels[int(c)].insert(value, text);
        }
    }
    quint32 dropped = 0;
    if (!in.getCount(dropped, 4))
        return false;
    for (quint32 d = 0; d < dropped; ++d) {
        QString name;
        if (!in.getText(name))
            return false;
        table.droppedStrings.append(name);
    }
    if (!decodeSheetParts(in, table))
        return false;
    // The cells are all that is left, exactly.
    if (!in.good() || in.remaining() != quint64(rows) * columns * sizeof(double))
        return false;
    table.rows = int(rows);
    table.values.resize(size_t(rows) * columns);
    // The remaining bytes are known by now to be exactly rows * columns * 8, so the copy fills the
    // values without a gap or an overrun: 3 rows of 2 columns are 48 bytes.
    std::memcpy(table.values.data(), in.here(), size_t(in.remaining()));
    decoded = std::move(table);
    return true;
}

} // namespace StatsPipe
