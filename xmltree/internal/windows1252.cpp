#include "xmltree/internal/windows1252.h"

#include <cstring>

#include "foundation/windows1252.h"

namespace dom::internal {

namespace {

// Length of the run of ASCII bytes at the start of the text, eight bytes at a time.
size_t asciiPrefix(const char* text, size_t length) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if ((word & 0x8080808080808080ULL) != 0)
            break;
    }
    while (i < length && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

}  // namespace

bool appendWindows1252(std::string& out, const char* text, size_t length, uint32_t& unmappable) {
    size_t i = asciiPrefix(text, length);
    if (i == length) {
        out.append(text, length);
        return true;
    }
    const size_t start = out.size();
    out.resize(start + length);  // the result is never longer than the UTF-8 text
    char* dest = out.data() + start;
    std::memcpy(dest, text, i);
    size_t written = i;
    while (i < length) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            dest[written++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        // The lead byte tells the sequence length (up to six bytes in the original UTF-8).
        size_t extra = 0;
        uint32_t codePoint = 0;
        if (lead >= 0xFC && lead <= 0xFD) {
            extra = 5;
            codePoint = lead & 0x01;
        } else if (lead >= 0xF8) {
            extra = 4;
            codePoint = lead & 0x03;
        } else if (lead >= 0xF0) {
            extra = 3;
            codePoint = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = 2;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xC0) {
            extra = 1;
            codePoint = lead & 0x1F;
        } else {
            extra = 6;  // a continuation byte cannot start a character
        }
        if (extra > 5 || i + extra >= length) {
            out.resize(start + written);
            unmappable = 0xFFFFFFFF;
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                out.resize(start + written);
                unmappable = 0xFFFFFFFF;
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        i += extra + 1;
        // The files declare ISO-8859-1, so U+0080-U+009F keep their bytes here although the
        // code page's table gives those bytes to other characters.
        if (codePoint <= 0xFF) {
            dest[written++] = static_cast<char>(codePoint);
            continue;
        }
        const int32_t byte = UnicodeToWindows1252(codePoint);
        if (byte < 0) {
            out.resize(start + written);
            unmappable = codePoint;
            return false;
        }
        dest[written++] = static_cast<char>(byte);
    }
    out.resize(start + written);
    return true;
}

}  // namespace dom::internal
