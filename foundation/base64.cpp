/*
 * Encodes bytes as Base64 text, either in lines or as one run. Both public encoders go through
 * EncodeLines, which takes whole 3-byte groups through a pair table built at compile time and then
 * pads any 1 or 2 bytes left over. Base64EncodedSize must stay in step with the line-breaking
 * form, since callers size their buffers by it.
 */
#include "foundation/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 57 bytes are 19 groups, which make 76 characters.
constexpr size_t kBytesPerLine = 57;

// The two characters of every 12-bit half of a group, so that a whole group takes two look-ups.
constexpr std::array<std::array<char, 2>, 4096> kPairs = [] {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (size_t i = 0; i < pairs.size(); ++i) {
        // The upper six bits choose the first character and the lower six the second: entry 65 is
        // "BB".
        pairs[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
    }
    return pairs;
}();

void EncodeWholeGroup(const uint8_t* in, char* out) {
    // "Man" is 0x4D616E; its halves 0x4D6 and 0x16E look up "TW" and "Fu".
    const uint32_t bits = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | uint32_t{in[2]};
    std::memcpy(out, kPairs[bits >> 12].data(), 2);
    std::memcpy(out + 2, kPairs[bits & 0xFFF].data(), 2);
}

// Four characters for one or two bytes, filled with "=".
void EncodeShortGroup(const uint8_t* in, size_t n, char* out) {
    // A missing second byte counts as zero bits: "M" alone becomes "TQ==".
    const uint32_t bits = (uint32_t{in[0]} << 16) | (n > 1 ? uint32_t{in[1]} << 8 : 0);
    out[0] = kAlphabet[(bits >> 18) & 63];
    out[1] = kAlphabet[(bits >> 12) & 63];
    out[2] = n > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
    out[3] = '=';
}

size_t EncodeLines(const void* bytes, size_t count, char* destination, bool breakLines) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    char* out = destination;
    const size_t whole = count / 3 * 3;
    size_t done = 0;
    // Line by line, so that no group asks whether a line ends after it.
    while (done < whole) {
        const size_t end = breakLines ? std::min(whole, done + kBytesPerLine) : whole;
        for (; done < end; done += 3) {
            EncodeWholeGroup(in + done, out);
            out += 4;
        }
        // True only after a full line: 60 bytes get a break after byte 57 and none after byte 60.
        if (breakLines && done % kBytesPerLine == 0) {
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    if (done < count) {
        EncodeShortGroup(in + done, count - done, out);
        out += 4;
    }
    return static_cast<size_t>(out - destination);
}

}  // namespace

size_t Base64EncodedSize(size_t count) {
    // For 58 bytes: 20 groups make 80 characters, plus 2 for one break, 82 in all.
    return (count + 2) / 3 * 4 + count / kBytesPerLine * 2;
}

size_t EncodeBase64(const void* bytes, size_t count, char* destination) {
    return EncodeLines(bytes, count, destination, true);
}

std::string EncodeBase64Line(const void* bytes, size_t count) {
    std::string text((count + 2) / 3 * 4, '\0');
    EncodeLines(bytes, count, text.data(), false);
    return text;
}
