#pragma once
// UTF-8 (and UTF-16) to and from the studio's code page, Windows-1252, for the boundaries where
// texts leave the program in those forms (database drivers that speak them), and the one UTF-8
// decoder, which the XML reader shares.
//
// Every Windows-1252 byte has a code point (base/windows1252.h), so the way out is
// lossless. The way in is not: a character without a Windows-1252 byte, and a sequence that is
// not UTF-8, become one '?' each, and the caller is told how many there were, so that no change
// goes unreported.
//
// Header-only, so that the shared library xmltree uses it without linking foundation.
// Thread-safe (pure functions).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/windows1252.h"

// What DecodeUtf8 answers for bytes that are not UTF-8.
inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;

// The code point of the UTF-8 sequence at the start of `bytes` (length > 0), and in `taken` how
// many bytes it used. Not UTF-8 (a stray or missing continuation byte, a sequence cut off at the
// end, an overlong form, a surrogate, beyond U+10FFFF) answers kInvalidUtf8, with `taken` the
// lead byte and the continuation bytes that were there, so that a reader goes on after them.
inline char32_t DecodeUtf8(const char* bytes, size_t length, size_t* taken) {
    const uint8_t lead = static_cast<uint8_t>(bytes[0]);
    *taken = 1;
    if (lead < 0x80) {
        return lead;
    }
    size_t extra = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        codePoint = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        codePoint = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        codePoint = lead & 0x07;
        least = 0x10000;
    } else {
        return kInvalidUtf8;
    }
    for (size_t k = 1; k <= extra; ++k) {
        if (k >= length) {
            return kInvalidUtf8;
        }
        const uint8_t next = static_cast<uint8_t>(bytes[k]);
        if ((next & 0xC0) != 0x80) {
            return kInvalidUtf8;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
        ++*taken;
    }
    const bool valid = codePoint >= least && codePoint <= 0x10FFFF &&
                       !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    return valid ? codePoint : kInvalidUtf8;
}

// Appends the UTF-8 form of Windows-1252 bytes.
inline void AppendUtf8OfWindows1252(std::string& out, const char* bytes, size_t length) {
    out.reserve(out.size() + length);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            continue;
        }
        const char16_t unit = Windows1252ToUnicode(byte);
        if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

namespace utf8_windows1252_detail {

// The bytes of the characters beyond ASCII, by their first bytes: every two-byte one has a lead
// byte from C2 to CB (U+0080-U+02FF), every three-byte one starts E2 80 to E2 84
// (U+2000-U+213F). The two-byte table is by lead and second byte whole, so that one comparison
// of the pair takes it; 0 where the bytes are no such character or the code page has none,
// since none of them stands for byte 0.
inline constexpr uint32_t kTwoByteFirstPair = 0xC200;
inline constexpr uint32_t kThreeByteFirstPair = 0xE280;

struct Windows1252Tables {
    uint8_t twoBytes[0xCC00 - kTwoByteFirstPair] = {};
    uint8_t threeBytes[(0xE285 - kThreeByteFirstPair) * 64] = {};
};

constexpr Windows1252Tables MakeWindows1252Tables() {
    Windows1252Tables tables;
    for (char32_t codePoint = 0x80; codePoint < 0x300; ++codePoint) {
        const int32_t byte = UnicodeToWindows1252(codePoint);
        const uint32_t pair = ((0xC0 | (codePoint >> 6)) << 8) | 0x80 | (codePoint & 0x3F);
        tables.twoBytes[pair - kTwoByteFirstPair] = static_cast<uint8_t>(byte < 0 ? 0 : byte);
    }
    for (char32_t codePoint = 0x2000; codePoint < 0x2140; ++codePoint) {
        const int32_t byte = UnicodeToWindows1252(codePoint);
        tables.threeBytes[codePoint - 0x2000] = static_cast<uint8_t>(byte < 0 ? 0 : byte);
    }
    return tables;
}

inline constexpr Windows1252Tables kWindows1252Tables = MakeWindows1252Tables();

// How many bytes from the start of `in` are ASCII, sixteen at a time while they last.
inline size_t AsciiPrefix(const uint8_t* in, size_t length) {
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    size_t i = 0;
    for (; length - i >= 16; i += 16) {
        uint64_t first;
        uint64_t second;
        std::memcpy(&first, in + i, 8);
        std::memcpy(&second, in + i + 8, 8);
        if (((first | second) & kHighBits) != 0) {
            break;
        }
    }
    for (; length - i >= 8; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & kHighBits) != 0) {
            break;
        }
    }
    while (i < length && in[i] < 0x80) {
        ++i;
    }
    return i;
}

// The byte of the character at `in` (before `end`) that the tables did not give, or -1 (no byte
// in the code page, or not UTF-8); `taken` is how many bytes it used.
[[gnu::noinline]] inline int32_t SlowWindows1252Byte(const uint8_t* in, const uint8_t* end,
                                                     size_t* taken) {
    const char32_t codePoint =
        DecodeUtf8(reinterpret_cast<const char*>(in), static_cast<size_t>(end - in), taken);
    return codePoint != kInvalidUtf8 ? UnicodeToWindows1252(codePoint) : -1;
}

}  // namespace utf8_windows1252_detail

// Writes UTF-8 text as Windows-1252 bytes at `out`, which has room for `length` bytes and may be
// `bytes` itself: no character takes more bytes than it had, so the writing never overtakes the
// reading. Answers how many bytes it wrote, and adds to `standIns` how many characters became '?'
// (no byte in the code page, or not UTF-8: a stray or missing continuation byte, an overlong
// form, a surrogate). A sequence cut off at the end of the text counts as one.
inline size_t WriteWindows1252OfUtf8(char* out, const char* bytes, size_t length,
                                     size_t* standIns) {
    using utf8_windows1252_detail::kThreeByteFirstPair;
    using utf8_windows1252_detail::kTwoByteFirstPair;
    using utf8_windows1252_detail::kWindows1252Tables;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* const end = in + length;
    // Leading ASCII stays where it lies when the text is converted in place.
    const size_t prefix = utf8_windows1252_detail::AsciiPrefix(in, length);
    if (out != bytes) {
        std::memcpy(out, bytes, prefix);
    }
    in += prefix;
    char* at = out + prefix;
    size_t unknown = 0;
    // Up to here every character's first three bytes can be read without a look at the end; the
    // last two bytes are left to the decoder.
    const uint8_t* const quickEnd = end - std::min<size_t>(length, 2);
    while (in < quickEnd) {
        // The row A0-FF and most of 80-9F are two-byte characters: one comparison and a look-up.
        const uint32_t pair = (uint32_t{in[0]} << 8) | in[1];
        if (pair - kTwoByteFirstPair < sizeof kWindows1252Tables.twoBytes) {
            const uint8_t byte = kWindows1252Tables.twoBytes[pair - kTwoByteFirstPair];
            if (byte != 0) {
                *at++ = static_cast<char>(byte);
                in += 2;
                continue;
            }
        } else if (in[0] < 0x80) {
            *at++ = static_cast<char>(in[0]);
            ++in;
            // ASCII comes in runs: eight bytes at a time while it lasts.
            while (end - in >= 8) {
                uint64_t word;
                std::memcpy(&word, in, 8);
                if ((word & 0x8080808080808080u) != 0) {
                    break;
                }
                std::memcpy(at, &word, 8);
                at += 8;
                in += 8;
            }
            continue;
        } else if (pair - kThreeByteFirstPair < 0xE285 - kThreeByteFirstPair) {
            const uint32_t third = in[2] ^ 0x80u;  // below 0x40 for a continuation byte
            const uint8_t byte =
                third < 0x40
                    ? kWindows1252Tables.threeBytes[((pair - kThreeByteFirstPair) << 6) | third]
                    : 0;
            if (byte != 0) {
                *at++ = static_cast<char>(byte);
                in += 3;
                continue;
            }
        }
        // No byte in the code page, or not UTF-8.
        size_t taken = 1;
        const int32_t byte = utf8_windows1252_detail::SlowWindows1252Byte(in, end, &taken);
        in += taken;
        unknown += byte < 0 ? 1 : 0;
        *at++ = byte < 0 ? '?' : static_cast<char>(byte);
    }
    while (in < end) {
        size_t taken = 1;
        const int32_t byte =
            *in < 0x80 ? *in : utf8_windows1252_detail::SlowWindows1252Byte(in, end, &taken);
        in += taken;
        unknown += byte < 0 ? 1 : 0;
        *at++ = byte < 0 ? '?' : static_cast<char>(byte);
    }
    *standIns += unknown;
    return static_cast<size_t>(at - out);
}

// Appends UTF-8 text as Windows-1252 bytes; answers how many characters became '?' (see
// WriteWindows1252OfUtf8).
inline size_t AppendWindows1252OfUtf8(std::string& out, const char* bytes, size_t length) {
    const size_t had = out.size();
    out.resize(had + length);
    size_t standIns = 0;
    out.resize(had + WriteWindows1252OfUtf8(out.data() + had, bytes, length, &standIns));
    return standIns;
}

// Appends UTF-16 text as Windows-1252 bytes; answers how many characters became '?' (no byte in
// the code page, or a surrogate without its partner). A pair is one character.
inline size_t AppendWindows1252OfUtf16(std::string& out, const char16_t* units, size_t length) {
    out.reserve(out.size() + length);
    size_t standIns = 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            const bool pair = unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
                              units[i + 1] <= 0xDFFF;
            i += pair ? 1 : 0;
            out += '?';
            ++standIns;
            continue;
        }
        const int32_t byte = UnicodeToWindows1252(unit);
        if (byte < 0) {
            out += '?';
            ++standIns;
            continue;
        }
        out += static_cast<char>(byte);
    }
    return standIns;
}
