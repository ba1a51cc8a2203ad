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

// Appends UTF-8 text as Windows-1252 bytes; answers how many characters became '?' (no byte in
// the code page, or not UTF-8: a stray or missing continuation byte, an overlong form, a
// surrogate). A sequence cut off at the end of the text counts as one.
inline size_t AppendWindows1252OfUtf8(std::string& out, const char* bytes, size_t length) {
    out.reserve(out.size() + length);
    size_t standIns = 0;
    size_t i = 0;
    while (i < length) {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The row A0-FF, most accented letters, maps straight to its byte.
        if ((lead == 0xC2 || lead == 0xC3) && i + 1 < length) {
            const uint8_t next = static_cast<uint8_t>(bytes[i + 1]);
            const uint8_t byte = static_cast<uint8_t>(((lead & 0x03) << 6) | (next & 0x3F));
            if ((next & 0xC0) == 0x80 && byte >= 0xA0) {
                out += static_cast<char>(byte);
                i += 2;
                continue;
            }
        }
        size_t taken = 0;
        const char32_t codePoint = DecodeUtf8(bytes + i, length - i, &taken);
        i += taken;
        const int32_t byte = codePoint != kInvalidUtf8 ? UnicodeToWindows1252(codePoint) : -1;
        if (byte < 0) {
            out += '?';
            ++standIns;
            continue;
        }
        out += static_cast<char>(byte);
    }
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
