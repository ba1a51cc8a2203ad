#include "engine/encoders.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/hex_digits.h"
#include "base/percent_coding.h"

namespace {

// Puts `bytes` in place of the target's characters. A text that cannot grow stays as it was.
void Store(CText* target, const std::string& bytes) {
    if (bytes.empty()) {
        target->Clear();
        return;
    }
    target->AssignBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Replaces every occurrence of `find` by `replacement` in one left-to-right pass, so inserted
// text is never searched again. Works on the character count: embedded NUL bytes do not stop it.
void ReplaceEvery(CText* target, const char* find, const char* replacement) {
    if (target == nullptr || target->IsEmpty()) {
        return;
    }
    const size_t findLength = std::strlen(find);
    const char* text = target->GetString();
    const char* end = text + target->GetCharCount();
    std::string result;
    const char* from = text;
    const char* scan = text;
    while (const char* hit = static_cast<const char*>(std::memchr(scan, find[0], end - scan))) {
        if (static_cast<size_t>(end - hit) < findLength ||
            std::memcmp(hit, find, findLength) != 0) {
            scan = hit + 1;
            continue;
        }
        result.append(from, hit);
        result.append(replacement);
        from = hit + findLength;
        scan = from;
    }
    if (from == text) {
        return;  // nothing found
    }
    result.append(from, end);
    Store(target, result);
}

void UrlEncode(CText* target) {
    const std::string_view text(target->GetString(), target->GetCharCount());
    Store(target, PercentEncoded(text, kAsciiAlphanumerics));
}

// "%zz" is not an escape: keeping it beats turning it into a NUL byte.
void UrlDecode(CText* target) {
    const std::string_view text(target->GetString(), target->GetCharCount());
    Store(target, PercentDecoded(text, true));
}

void CharRefEncode(CText* target) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(target->GetString());
    const uint32_t chars = target->GetCharCount();
    std::string result;
    result.reserve(chars + 16);
    bool changed = false;
    for (uint32_t i = 0; i < chars; ++i) {
        const unsigned char c = text[i];
        if (c <= 127) {
            result.push_back(static_cast<char>(c));
            continue;
        }
        char reference[8];
        std::snprintf(reference, sizeof reference, "&#%03u;", static_cast<unsigned>(c));
        result.append(reference);
        changed = true;
    }
    if (changed) {
        Store(target, result);
    }
}

// The entity of each byte that HTML encoding replaces, or null.
struct HtmlEntityTable {
    const char* entity[256];
    uint8_t length[256];
    uint8_t growth[256];  // the entity's length less the byte it replaces
    constexpr HtmlEntityTable() : entity(), length(), growth() {
        Set('&', "&amp;", 5);
        Set('<', "&lt;", 4);
        Set('>', "&gt;", 4);
        Set('"', "&quot;", 6);
    }
    constexpr void Set(char c, const char* text, uint8_t n) {
        const auto at = static_cast<unsigned char>(c);
        entity[at] = text;
        length[at] = n;
        growth[at] = static_cast<uint8_t>(n - 1);
    }
};
constexpr HtmlEntityTable kHtmlEntities;

// The bytes HTML encoding adds to the text; without a branch, as most texts need none.
size_t HtmlEncodedGrowth(const char* bytes, size_t count) {
    size_t growth = 0;
    for (size_t i = 0; i < count; ++i) {
        growth += kHtmlEntities.growth[static_cast<unsigned char>(bytes[i])];
    }
    return growth;
}

// Whether any of & < > " is among the bytes, eight at a time: most texts hold none.
bool NeedsHtmlEntities(const char* bytes, size_t count) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    auto hasByte = [](uint64_t word, unsigned char c) {
        const uint64_t x = word ^ (kOnes * c);
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        if (hasByte(word, '&') || hasByte(word, '<') || hasByte(word, '>') || hasByte(word, '"')) {
            return true;
        }
    }
    for (; i < count; ++i) {
        if (kHtmlEntities.length[static_cast<unsigned char>(bytes[i])] != 0) {
            return true;
        }
    }
    return false;
}

// The four entities in one pass, widening the text in place from its end. No entity holds a
// character that another replaces, so this is what the four replacements in turn give. False,
// and the text unchanged, when the encoded text does not fit (fixed and inline texts).
bool HtmlEncodeInPlace(CText* target) {
    const uint32_t chars = target->GetCharCount();
    const size_t growth = HtmlEncodedGrowth(target->GetString(), chars);
    if (growth == 0) {
        return true;
    }
    if (growth >= UINT32_MAX - 1u - chars) {
        return false;
    }
    const auto encodedChars = static_cast<uint32_t>(chars + growth);
    // A null source sets the length (keeping the bytes) once the room is there.
    if (!target->AssignBytes(nullptr, encodedChars) || target->GetCharCount() != encodedChars) {
        return false;
    }
    char* text = target->GetString();
    size_t write = encodedChars;
    for (size_t read = chars; read > 0;) {
        const unsigned char c = static_cast<unsigned char>(text[--read]);
        const uint8_t length = kHtmlEntities.length[c];
        if (length == 0) {
            text[--write] = static_cast<char>(c);
            continue;
        }
        write -= length;
        std::memcpy(text + write, kHtmlEntities.entity[c], length);
    }
    return true;
}

void CDataEncode(CText* target) {
    ReplaceEvery(target, "]]>", "]]]><![CDATA[]>");
    std::string result = "<![CDATA[";
    if (!target->IsEmpty()) {
        result.append(target->GetString(), target->GetCharCount());
    }
    result.append("]]>");
    Store(target, result);
}

}  // namespace

void TEncodeDecode::ReplaceChar(char c, const char* replacement) {
    if (target_ == nullptr || c == 0 || replacement == nullptr) {
        return;
    }
    const char find[2] = {c, 0};
    ReplaceEvery(target_, find, replacement);
}

void TEncodeDecode::Encode(int32_t kind) {
    if (target_ == nullptr || target_->IsEmpty()) {
        // An empty text still becomes an empty CDATA section.
        if (target_ != nullptr && kind == kEncodeCData) {
            CDataEncode(target_);
        }
        return;
    }
    switch (kind) {
        case kEncodeUrl:
        case kEncodeUrlAlternate:
            UrlEncode(target_);
            break;
        case kEncodeCharRefs:
            CharRefEncode(target_);
            break;
        case kEncodeHtml:
            if (HtmlEncodeInPlace(target_)) {
                break;
            }
            // A text too small for the whole encoding takes each replacement that still fits,
            // the ampersand first so the entities inserted after it are not escaped again.
            ReplaceChar('&', "&amp;");
            ReplaceChar('>', "&gt;");
            ReplaceChar('<', "&lt;");
            ReplaceChar('"', "&quot;");
            break;
        case kEncodeLineBreaks:
            ReplaceEvery(target_, "\r\n", "<br>");
            ReplaceChar('\r', "<br>");
            ReplaceChar('\n', "<br>");
            break;
        case kEncodeJavaScript:
            ReplaceChar('\\', "\\\\");
            ReplaceEvery(target_, "\r\n", "\\n");
            ReplaceChar('\r', "\\n");
            ReplaceChar('\n', "\\n");
            ReplaceChar('\t', "\\t");
            ReplaceChar('\'', "\\'");
            ReplaceChar('"', "\\\"");
            break;
        case kEncodeSql:
        case kEncodeSqlBackslash: {
            std::string encoded;
            AppendSqlLiteralInside(&encoded, target_->GetString(), target_->GetCharCount(), '\'',
                                   kind == kEncodeSqlBackslash);
            Store(target_, encoded);
            break;
        }
        case kEncodeCData:
            CDataEncode(target_);
            break;
        default:
            break;
    }
}

void TEncodeDecode::Decode(int32_t kind) {
    if (target_ == nullptr || target_->IsEmpty()) {
        return;
    }
    if (kind == kEncodeUrl || kind == kEncodeUrlAlternate) {
        UrlDecode(target_);
    }
}

void TEncodeDecode::HexEncode(const void* bytes, int32_t count, CText* out) {
    if (out == nullptr) {
        return;
    }
    out->Clear();
    if (bytes == nullptr || count <= 0) {
        return;
    }
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    std::string digits;
    digits.reserve(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        digits.push_back(kHexDigits[in[i] >> 4]);
        digits.push_back(kHexDigits[in[i] & 15]);
    }
    Store(out, digits);
}

void TEncodeDecode::HexDecode(const CText* text, uint8_t* out, uint32_t capacity, uint32_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    if (text == nullptr || text->IsEmpty() || out == nullptr) {
        return;
    }
    const unsigned char* digits = reinterpret_cast<const unsigned char*>(text->GetString());
    const uint32_t pairs = text->GetCharCount() / 2;
    // Beyond 0-9 and either case of A-F, a character counts its code minus 55, in 8 bits.
    auto value = [](unsigned char c) -> uint8_t {
        const int32_t hex = HexValue(c);
        return static_cast<uint8_t>(hex >= 0 ? hex : c - 55);
    };
    for (uint32_t k = 0; k < pairs && k < capacity; ++k) {
        out[k] = static_cast<uint8_t>(value(digits[2 * k]) * 16 + value(digits[2 * k + 1]));
    }
    if (count != nullptr) {
        *count = pairs;
    }
}

void AppendSqlLiteralInside(std::string* out, const char* bytes, size_t count, char quote,
                            bool backslashEscapes) {
    if (out == nullptr || bytes == nullptr) {
        return;
    }
    out->reserve(out->size() + count);
    for (size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        out->push_back(c);
        if (c == quote || (backslashEscapes && c == '\\')) {
            out->push_back(c);
        }
    }
}

void AppendHtmlEncoded(std::string* out, const char* bytes, size_t count) {
    if (out == nullptr || bytes == nullptr || count == 0) {
        return;
    }
    if (!NeedsHtmlEntities(bytes, count)) {
        out->append(bytes, count);
        return;
    }
    const size_t growth = HtmlEncodedGrowth(bytes, count);
    // Sized once and written in place: the texts are mostly short, and an append per piece
    // would cost more than its bytes.
    const size_t before = out->size();
    out->resize(before + count + growth);
    char* write = out->data() + before;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const uint8_t length = kHtmlEntities.length[c];
        if (length == 0) {
            *write++ = static_cast<char>(c);
            continue;
        }
        std::memcpy(write, kHtmlEntities.entity[c], length);
        write += length;
    }
}

void InsertText(CText* into, const CText& text, uint32_t position) {
    if (into == nullptr || text.IsEmpty()) {
        return;
    }
    into->ReplaceText(position, 0, text);
}
