/*
 * Weighs a file's bytes once, in the constructor, and keeps the findings but not the bytes.
 * notTextReason() turns the NUL and UTF-8 findings into a message, while changesBy() encodes a
 * text, compares size and hash with the stored ones and, if they differ, words the change from two
 * sets of counts. Neither alters the object, so they can be called repeatedly and in either order.
 */
#include "filebytes.h"

#include <QCryptographicHash>

#include <algorithm>

#include <cstring>

namespace {

QByteArray digestOf(const QByteArray& vBytes)
{
    return QCryptographicHash::hash(vBytes, QCryptographicHash::Sha256);
}

} // namespace

FileBytes::FileBytes(const QByteArray& vBytes)
    : digest(digestOf(vBytes)), size(vBytes.size()), counts(countIn(vBytes))
{
    nul = std::memchr(vBytes.constData(), 0, size_t(vBytes.size())) != nullptr;
    invalidAt = firstInvalidUtf8(vBytes);
    if (invalidAt >= 0)
        invalidLine = int(std::count(vBytes.constData(), vBytes.constData() + invalidAt, '\n')) + 1;
}

FileBytes::Counts FileBytes::countIn(const QByteArray& vBytes)
{
    Counts result;
    result.bom = vBytes.startsWith("\xEF\xBB\xBF");
    const char* data = vBytes.constData();
    const int n = vBytes.size();
    for (int i = 0; i < n; ++i) {
        if (data[i] == '\r') {
            // The LF of a pair matches no branch on the next round, so "\r\r\n" counts as one lone
            // CR and one CR LF.
            if (i + 1 < n && data[i + 1] == '\n')
                ++result.crLf;
            else
                ++result.loneCr;
        } else if (data[i] == '\xC2' && i + 1 < n && data[i + 1] == '\xA0') {
            ++result.nbsp;
        } else if (data[i] == '\xE2' && i + 2 < n && data[i + 1] == '\x80'
            && (data[i + 2] == '\xA8' || data[i + 2] == '\xA9')) {
            ++result.separators;
        }
    }
    return result;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
qsizetype FileBytes::firstInvalidUtf8(const QByteArray& vBytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(vBytes.constData());
    const qsizetype n = vBytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // Only the second byte's range depends on the lead: E0 80 80 fails as overlong because E0
        // needs at least A0, and ED stops at 9F to keep surrogates out.
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // The length test comes first so that a sequence cut off by the end is not read past it.
        // The index returned is the lead byte's, even when a later byte is the bad one.
        if (i + length > n || data[i + 1] < low || data[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k)
            if (data[i + k] < 0x80 || data[i + k] > 0xBF)
                return i;
        i += length;
    }
    return -1;
}

QString FileBytes::notTextReason() const
{
    // NUL is valid UTF-8, so it needs its own test; bytes with both troubles report the NUL.
    if (nul)
        return tr("It is not a text file: it holds NUL bytes.");
    if (invalidAt >= 0)
        return tr("It is not UTF-8 text: line %1 holds bytes that are not UTF-8. Save it as UTF-8 "
                  "in a text editor, then open it again.")
            .arg(invalidLine);
    return QString();
}

QStringList FileBytes::changesBy(const QString& vText) const
{
    const QByteArray written = vText.toUtf8();
    // Comparing sizes first spares the hash when they differ.
    if (written.size() == size && digestOf(written) == digest)
        return {};
    const Counts after = countIn(written);
    QStringList changes;
    if (counts.bom && !after.bom)
        changes << tr("The byte order mark at its start is dropped.");
    if (counts.crLf > after.crLf)
        changes << tr("Its Windows line ends (CR LF) become plain line ends (LF).");
    if (counts.loneCr > after.loneCr)
        changes << tr("Its lone carriage returns (CR) become line ends (LF).");
    if (counts.nbsp > after.nbsp)
        changes << tr("Its non-breaking spaces become ordinary spaces.");
    if (counts.separators > after.separators)
        changes << tr("Its Unicode line and paragraph separators become line ends (LF).");
    // The bytes differ but no count fell, so the list must still say something: empty means
    // identical.
    if (changes.isEmpty())
        changes << tr("Some of its characters are written differently.");
    return changes;
}
