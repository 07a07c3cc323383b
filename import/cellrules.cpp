#include "cellrules.h"

#include "csettings.h"
#include "numbertext.h"
#include "settingsobjects.h"

#include <algorithm>
#include <cstring>

CellRules::CellRules(const QString& vCode, const QStringList& vTokens, bool vDecimalComma)
    : tokenList(vTokens), comma(vDecimalComma)
{
    missingCode = vCode.toInt(&codeOk, 10);
    for (const QString& token : vTokens) {
        const QString trimmed = token.trimmed();
        if (trimmed.isEmpty())
            continue;
        tokenBytes.push_back(trimmed.toUtf8());
        const QByteArray& bytes = tokenBytes.back();
        tokenStarts[static_cast<unsigned char>(bytes.at(0))] = true;
        shortestToken
            = longestToken < 0 ? int(bytes.size()) : qMin(shortestToken, int(bytes.size()));
        longestToken = qMax(longestToken, int(bytes.size()));
    }
}

CellRules CellRules::current(const QString& vCode, bool vDecimalComma)
{
    return CellRules(vCode, cSettings.importMissingTokens(), vDecimalComma);
}

bool CellRules::isToken(const char* vBegin, const char* vEnd) const
{
    const qsizetype length = vEnd - vBegin;
    if (length < shortestToken || length > longestToken
        || !tokenStarts[static_cast<unsigned char>(*vBegin)])
        return false;
    const size_t size = size_t(length);
    return std::any_of(tokenBytes.begin(), tokenBytes.end(), [&](const QByteArray& vToken) {
        return size_t(vToken.size()) == size && std::memcmp(vToken.constData(), vBegin, size) == 0;
    });
}

bool CellRules::number(const char* vBegin, const char* vEnd, double* vValue) const
{
    if (!comma)
        return NumberText::read(vBegin, vEnd, vValue);
    // Numbers are short; a longer field is no number written with a comma either.
    char buffer[64];
    const qsizetype size = vEnd - vBegin;
    if (size > qsizetype(sizeof buffer))
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = vBegin[i];
        if (c == '.')
            return false;
        buffer[i] = c == ',' ? '.' : c;
    }
    return NumberText::read(buffer, buffer + size, vValue);
}

// A plain decimal of up to 15 digits, which is what data files hold, is decided from its
// digits: no double lies near enough to a whole number to round to it. Anything else is read
// as a number.
bool CellRules::isCode(const char* vBegin, const char* vEnd) const
{
    const char mark = comma ? ',' : '.';
    const char* at = vBegin;
    const bool negative = at < vEnd && *at == '-';
    at += at < vEnd && (*at == '-' || *at == '+') ? 1 : 0;
    const char* digits = at;
    qint64 whole = 0;
    while (at < vEnd && *at >= '0' && *at <= '9' && at - digits < 15)
        whole = whole * 10 + (*at++ - '0');
    int significant = int(at - digits);
    bool fraction = false;
    if (at < vEnd && *at == mark && significant > 0) {
        ++at;
        for (; at < vEnd && *at >= '0' && *at <= '9'; ++at, ++significant)
            fraction = fraction || *at != '0';
    }
    if (at == vEnd && significant > 0 && significant <= 15)
        return !fraction && (negative ? -whole : whole) == missingCode;
    double value = 0;
    return number(vBegin, vEnd, &value) && value == missingCode;
}

// As isMissing, then number, decide; a number is read once here, as the code is a value of a
// number and only a number (isCode reads the digits to the same end).
CellRules::Kind CellRules::kind(const char* vBegin, const char* vEnd, double* vValue) const
{
    if (vBegin == vEnd)
        return Missing;
    double value = 0;
    if (!number(vBegin, vEnd, &value))
        return isToken(vBegin, vEnd) ? Missing : Word;
    if ((codeOk && value == missingCode) || isToken(vBegin, vEnd))
        return Missing;
    if (vValue)
        *vValue = value;
    return Number;
}

CellRules::Kind CellRules::kind(QStringView vText, double* vValue) const
{
    const QByteArray bytes = vText.toUtf8();
    return kind(bytes.constData(), bytes.constData() + bytes.size(), vValue);
}
