#include "xmltree/internal/windows1252.h"

#include <cstring>

#include "base/utf8_windows1252.h"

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
        // Expat hands over only well-formed UTF-8; a broken sequence is refused all the same.
        size_t taken = 0;
        const char32_t codePoint = DecodeUtf8(text + i, length - i, &taken);
        if (codePoint == kInvalidUtf8) {
            out.resize(start + written);
            unmappable = 0xFFFFFFFF;
            return false;
        }
        i += taken;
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
