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

// The byte of the character at `in` (before `end`) that the quick cases of
// WriteWindows1252OfUtf8 did not take, or -1; moves `in` past it.
[[gnu::noinline]] inline int32_t SlowWindows1252Byte(const uint8_t*& in, const uint8_t* end) {
    size_t taken = 0;
    const char32_t codePoint =
        DecodeUtf8(reinterpret_cast<const char*>(in), static_cast<size_t>(end - in), &taken);
    in += taken;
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
    const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* const end = in + length;
    char* at = out;
    size_t unknown = 0;
    while (in < end) {
        const uint32_t lead = *in;
        if (lead < 0x80) {
            *at++ = static_cast<char>(lead);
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
        }
        // The quick cases: the row A0-FF (two bytes from C2 A0 to C3 BF) and three-byte
        // sequences, where the rest of the row 80-9F lies.
        if (end - in >= 2) {
            const uint32_t next = in[1];
            if (lead - 0xC2 < 2 && (next & 0xC0) == 0x80) {
                const uint32_t byte = ((lead << 6) | (next & 0x3F)) & 0xFF;
                if (byte >= 0xA0) {
                    *at++ = static_cast<char>(byte);
                    in += 2;
                    continue;
                }
            }
            if (end - in >= 3 && (lead & 0xF0) == 0xE0 && (next & 0xC0) == 0x80 &&
                (in[2] & 0xC0) == 0x80) {
                const char32_t codePoint =
                    ((lead & 0x0F) << 12) | ((next & 0x3F) << 6) | (in[2] & 0x3F);
                in += 3;
                const bool valid =
                    codePoint >= 0x800 && !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
                const int32_t byte = valid ? UnicodeToWindows1252(codePoint) : -1;
                unknown += byte < 0 ? 1 : 0;
                *at++ = byte < 0 ? '?' : static_cast<char>(byte);
                continue;
            }
        }
        const int32_t byte = utf8_windows1252_detail::SlowWindows1252Byte(in, end);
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
