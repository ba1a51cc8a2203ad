#pragma once
// The studio's code page, Windows-1252: the code point of each byte and the byte of a code point.
//
// Only 0x80-0x9F differ from ISO-8859-1. The five bytes the code page leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value, so every byte has a code
// point of its own and comes back from it.
//
// Header-only (constexpr): the shared library xmltree and the platform layer use this table
// without linking foundation. Thread-safe (constants and pure functions).

#include <cstdint>

// Code points of the bytes 0x80-0x9F.
inline constexpr char16_t kWindows1252HighRow[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// The code point of a byte.
constexpr char16_t Windows1252ToUnicode(uint8_t byte) {
    return (byte >= 0x80 && byte <= 0x9F) ? kWindows1252HighRow[byte - 0x80] : char16_t(byte);
}

namespace windows1252_detail {

// The bytes 0x80-0x9F by code point, in a table of 64 slots that this hash fills without two
// code points sharing one, so that finding a byte costs one comparison rather than a search.
constexpr uint32_t HighRowSlot(char32_t codePoint) {
    return ((static_cast<uint32_t>(codePoint) * 559u) >> 4) & 63u;
}

struct HighRowEntry {
    char16_t codePoint = 0;
    uint8_t byte = 0;
};

struct HighRowTable {
    HighRowEntry entries[64] = {};
    bool perfect = true;
};

constexpr HighRowTable MakeHighRowTable() {
    HighRowTable table;
    for (int i = 0; i < 32; ++i) {
        HighRowEntry& slot = table.entries[HighRowSlot(kWindows1252HighRow[i])];
        table.perfect = table.perfect && slot.codePoint == 0;
        slot = {kWindows1252HighRow[i], static_cast<uint8_t>(0x80 + i)};
    }
    return table;
}

inline constexpr HighRowTable kHighRowTable = MakeHighRowTable();
static_assert(kHighRowTable.perfect, "two code points of the row 80-9F share a slot");

}  // namespace windows1252_detail

// The byte of a code point, or -1 when the code page has none. A C1 control whose byte stands for
// another character (U+0080, U+0082, ...) has none.
constexpr int32_t UnicodeToWindows1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<int32_t>(codePoint);
    }
    const windows1252_detail::HighRowEntry& entry =
        windows1252_detail::kHighRowTable.entries[windows1252_detail::HighRowSlot(codePoint)];
    return entry.codePoint == codePoint ? entry.byte : -1;
}
