#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// How the cells of a data file read: which of them stand for a missing value (the empty cell,
// the missing-value code, the words the settings list as missing) and how numbers are written
// (with a decimal point, or a decimal comma). The table, the summary, the picture and the copy
// for the tool all ask here, so none of them can call a cell missing that another calls a value.
class CellRules
{
public:
    enum Kind { Missing, Number, Word };

    CellRules() = default;
    // vCode as typed in the missing-value field: a whole number, or nothing.
    CellRules(const QString& vCode, const QStringList& vTokens, bool vDecimalComma);

    bool hasCode() const { return codeOk; }
    int code() const { return missingCode; }
    bool decimalComma() const { return comma; }
    const QStringList& tokens() const { return tokenList; }

    // A cell's UTF-8 bytes, as the table holds them (trimmed).
    Kind kind(const char* vBegin, const char* vEnd, double* vValue = nullptr) const;
    Kind kind(QStringView vText, double* vValue = nullptr) const;
    bool isMissing(const char* vBegin, const char* vEnd) const
    {
        return vBegin == vEnd || (codeOk && isCode(vBegin, vEnd)) || isToken(vBegin, vEnd);
    }
    // A number as this file writes them; with a decimal comma, "1,5" is one and "1.5" is not.
    bool number(const char* vBegin, const char* vEnd, double* vValue = nullptr) const;
    // One of the words that mean missing (not the empty cell, not the code).
    bool isToken(const char* vBegin, const char* vEnd) const;

    // The settings' words that mean missing, as the table reads them now.
    static CellRules current(const QString& vCode, bool vDecimalComma);

private:
    bool isCode(const char* vBegin, const char* vEnd) const;

    QStringList tokenList;
    std::vector<QByteArray> tokenBytes;
    // Most cells are told from every word by their length or first byte alone.
    bool tokenStarts[256] = {};
    int shortestToken = 0;
    int longestToken = -1;
    int missingCode = 0;
    bool codeOk = false;
    bool comma = false;
};
