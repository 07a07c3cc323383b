#pragma once

#include <QChar>
#include <QStringView>

// What counts as a number in a data file. Every place that tells numbers from other text (the
// header line, the separator check, the table's marking, the missing-value counts) asks here,
// so that none of them can call a field a number that another calls text.
//
// A number is what std::from_chars reads in full in its general format, optionally after one
// "+": "1.5E3", "1e-05", "+2", ".5" and "5." are numbers. Infinities and NaNs are not, nor is
// a value beyond the range of a double: the tool reads data values, and a cell it cannot read
// as one must stand out. Surrounding white space is the caller's to trim.
namespace NumberText {

bool read(const char* vBegin, const char* vEnd, double* vValue = nullptr);
bool read(QStringView vText, double* vValue = nullptr);

// The characters numbers are written with; a data line's other characters separate values.
constexpr bool isNumberChar(char16_t vChar)
{
    return (vChar >= u'0' && vChar <= u'9') || vChar == u'+' || vChar == u'-' || vChar == u'.'
        || vChar == u'e' || vChar == u'E';
}
inline bool isNumberChar(QChar vChar)
{
    return isNumberChar(char16_t(vChar.unicode()));
}

} // namespace NumberText
