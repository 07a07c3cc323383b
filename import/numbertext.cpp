#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <string>

namespace NumberText {

bool read(const char* vBegin, const char* vEnd, double* vValue)
{
    // from_chars takes a "-" but no "+"; one "+" is allowed before what it reads, no second sign.
    if (vBegin < vEnd && *vBegin == '+') {
        ++vBegin;
        if (vBegin < vEnd && (*vBegin == '-' || *vBegin == '+'))
            return false;
    }
    double value = 0;
    const auto parsed = std::from_chars(vBegin, vEnd, value);
    if (parsed.ec != std::errc() || parsed.ptr != vEnd || vBegin == vEnd || !std::isfinite(value))
        return false;
    if (vValue)
        *vValue = value;
    return true;
}

bool read(QStringView vText, double* vValue)
{
    // Numbers are ASCII; a field is copied on the stack unless it is longer than numbers are.
    char shortText[64];
    std::string longText;
    char* ascii = shortText;
    if (vText.size() > qsizetype(sizeof shortText)) {
        longText.resize(size_t(vText.size()));
        ascii = longText.data();
    }
    for (qsizetype i = 0; i < vText.size(); ++i) {
        const char16_t c = vText.at(i).unicode();
        if (c >= 0x80)
            return false;
        ascii[i] = char(c);
    }
    return read(ascii, ascii + vText.size(), vValue);
}

} // namespace NumberText
