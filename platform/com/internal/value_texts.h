#pragma once
// What the variant changes and the Var* conversions share: the currency scale, the range of
// dates, rounding half to even, and reading a UTF-16 text as the ASCII of a number or date.

#include <cmath>
#include <cstddef>
#include <string>

#include "platform/com/com_types.h"

namespace corvane::com::internal {

constexpr double kCurrencyUnits = 10000.0;
// The dates of years 100 to 9999. A negative date's fraction counts forward from its day, so
// everything above the day before the first one still falls on that first day.
constexpr double kDateBelowRange = -657435.0;
constexpr double kDateAboveRange = 2958466.0;

inline double RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        return floor + 1.0;
    }
    return floor;
}

// The `length` characters without surrounding blanks; false when one is outside ASCII, which no
// number or date has.
inline bool TrimmedAscii(const OLECHAR* text, size_t length, std::string* out) {
    out->clear();
    for (size_t i = 0; i < length; ++i) {
        if (text[i] > 0x7F) {
            return false;
        }
        out->push_back(static_cast<char>(text[i]));
    }
    const size_t first = out->find_first_not_of(" \t");
    if (first == std::string::npos) {
        out->clear();
        return true;
    }
    *out = out->substr(first, out->find_last_not_of(" \t") - first + 1);
    return true;
}

}  // namespace corvane::com::internal
