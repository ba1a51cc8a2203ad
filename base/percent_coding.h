#pragma once
// Percent coding ("%XY") as the program writes and reads it. Callers differ in which bytes they
// leave as they are, whether '+' stands for a blank and whether a broken escape is an error; each
// says so through the arguments, so every stored or sent form stays the caller's own.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/hex_digits.h"

// A set of byte values.
class ByteSet {
public:
    constexpr ByteSet() = default;

    // The bytes from first to last, both included.
    static constexpr ByteSet Range(unsigned char first, unsigned char last) {
        ByteSet set;
        for (unsigned value = first; value <= last; ++value)
            set.Add(static_cast<unsigned char>(value));
        return set;
    }

    constexpr bool Has(unsigned char byte) const { return (bits_[byte >> 6] >> (byte & 63)) & 1; }

    constexpr ByteSet With(std::string_view bytes) const {
        ByteSet set = *this;
        for (char c : bytes)
            set.Add(static_cast<unsigned char>(c));
        return set;
    }
    constexpr ByteSet With(const ByteSet& other) const {
        ByteSet set = *this;
        for (int i = 0; i < 4; ++i)
            set.bits_[i] |= other.bits_[i];
        return set;
    }
    constexpr ByteSet Without(std::string_view bytes) const {
        ByteSet set = *this;
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            set.bits_[byte >> 6] &= ~(uint64_t{1} << (byte & 63));
        }
        return set;
    }

private:
    constexpr void Add(unsigned char byte) { bits_[byte >> 6] |= uint64_t{1} << (byte & 63); }

    uint64_t bits_[4] = {};
};

// ASCII letters and digits: what every percent encoder of the program leaves as it is.
inline constexpr ByteSet kAsciiAlphanumerics =
    ByteSet::Range('A', 'Z').With(ByteSet::Range('a', 'z')).With(ByteSet::Range('0', '9'));
// The characters a URL never needs to escape.
inline constexpr ByteSet kUrlUnreserved = kAsciiAlphanumerics.With("-._~");

// Appends the bytes, those in `kept` as they are and every other one as "%XY" in upper case.
inline void AppendPercentEncoded(std::string& out, std::string_view bytes, const ByteSet& kept) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (kept.Has(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        }
    }
}

inline std::string PercentEncoded(std::string_view bytes, const ByteSet& kept) {
    std::string out;
    out.reserve(bytes.size() * 3);
    AppendPercentEncoded(out, bytes, kept);
    return out;
}

struct PercentDecoding {
    // '+' stands for a blank, as in a form's URL text.
    bool plusIsSpace = false;
    // A '%' without two hexadecimal digits after it fails the whole text; otherwise it stays.
    bool brokenEscapeFails = false;
};

// "%XY" (either case) to its byte; every other byte stays, '+' as the rules say. False, with
// `out` holding the part decoded so far, only for a broken escape under brokenEscapeFails.
inline bool PercentDecode(std::string_view text, std::string& out, PercentDecoding rules = {}) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && rules.plusIsSpace) {
            out += ' ';
            continue;
        }
        if (c == '%') {
            const int32_t high =
                i + 2 < text.size() ? HexValue(static_cast<unsigned char>(text[i + 1])) : -1;
            const int32_t low = high >= 0 ? HexValue(static_cast<unsigned char>(text[i + 2])) : -1;
            if (low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
            if (rules.brokenEscapeFails)
                return false;
        }
        out += c;
    }
    return true;
}

// The decoding of a text whose broken escapes stay as they are.
inline std::string PercentDecoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    PercentDecode(text, out, {.plusIsSpace = plusIsSpace});
    return out;
}
