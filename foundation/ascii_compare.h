#pragma once
// Case-blind comparison of counted byte ranges, the same in every locale.
//
// Only the letters A-Z and a-z fold; they compare as lower case, as AsciiCompareNoCase of
// foundation/text.h does, so '_' sorts before them. Every other byte, NUL and 0x80-0xFF included,
// stands for itself and orders as an unsigned value. Unlike strncasecmp a NUL does not end the
// comparison: the program's texts, tag names and array cells may hold NULs. foundation/text.h
// keeps the forms for NUL-terminated texts.
//
// Header-only, so that the libraries below foundation can use it too. Thread-safe (pure
// functions).

#include <cstddef>
#include <string_view>

// The byte as an unsigned value, an upper-case ASCII letter made lower case.
constexpr unsigned char AsciiFoldNoCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// -1, 0 or 1 as the n bytes at a order before, the same as or after the n bytes at b.
constexpr int AsciiCompareBytesNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = AsciiFoldNoCase(a[i]);
        const unsigned char cb = AsciiFoldNoCase(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return 0;
}

// -1, 0 or 1 for two whole ranges; a range that begins the other orders first.
constexpr int AsciiCompareBytesNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const int order = AsciiCompareBytesNoCase(a.data(), b.data(), n);
    if (order != 0 || a.size() == b.size()) {
        return order;
    }
    return a.size() < b.size() ? -1 : 1;
}
