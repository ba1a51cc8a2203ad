#pragma once
// What the files of TCalcEvaluator share: the segment marker that MarkLiterals writes and the
// lexer and grammar read, the character classes of the C locale and two numeric helpers.

#include <cmath>
#include <cstdint>

namespace calc_internal {

// Opens and closes a literal segment; the other control bytes below 0x05 stand for escaped
// characters inside one (calc_lexer.cpp).
constexpr char kSegmentMarker = '\x01';

// Character classes of the C locale, whatever locale the process runs in.
inline bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsAlnum(char c) {
    return IsAlpha(c) || IsDigit(c);
}
// Text comparisons and row keys order with the letters upper-cased, so '_' sorts after them.
inline char ToUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Saturating truncation toward zero; NaN gives 0.
inline int32_t TruncateToInt32(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

inline int32_t OrderOf(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace calc_internal
