#include "foundation/base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBytesPerLine = 57;

// Four characters for one to three bytes; a short group is filled with "=".
void EncodeGroup(const uint8_t* in, size_t n, char* out) {
    const uint32_t bits = (uint32_t{in[0]} << 16) | (n > 1 ? uint32_t{in[1]} << 8 : 0) |
                          (n > 2 ? uint32_t{in[2]} : 0);
    out[0] = kAlphabet[(bits >> 18) & 63];
    out[1] = kAlphabet[(bits >> 12) & 63];
    out[2] = n > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
    out[3] = n > 2 ? kAlphabet[bits & 63] : '=';
}

size_t EncodeLines(const void* bytes, size_t count, char* destination, bool breakLines) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    char* out = destination;
    for (size_t done = 0; done < count; done += 3) {
        const size_t n = count - done < 3 ? count - done : 3;
        EncodeGroup(in + done, n, out);
        out += 4;
        if (breakLines && n == 3 && (done + 3) % kBytesPerLine == 0) {
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    return static_cast<size_t>(out - destination);
}

}  // namespace

size_t Base64EncodedSize(size_t count) {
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
