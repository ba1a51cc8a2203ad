/*
 * Maps text between Windows-1252 bytes and Unicode, and folds case within the code page. The
 * conversions go one character at a time through the shared code table, and encoding reports
 * characters that have no byte. Case mapping and comparison read two 256-entry tables that are
 * built at compile time, so they depend on neither the locale nor any initialisation at run time.
 */
#include "platform/core/codepage.h"

#include <array>

#include "base/windows1252.h"

namespace {

struct CaseTables {
    std::array<uint8_t, 256> upper{};
    std::array<uint8_t, 256> lower{};
};

constexpr CaseTables MakeCaseTables() {
    CaseTables t;
    // Start from identity, so a byte that gets no pair below maps to itself; ß (DF) is one of
    // them.
    for (int i = 0; i < 256; ++i) {
        t.upper[i] = static_cast<uint8_t>(i);
        t.lower[i] = static_cast<uint8_t>(i);
    }
    // Fills both directions at once, which keeps the two tables inverse for each letter pair.
    auto pair = [&t](int lowerByte, int upperByte) {
        t.upper[lowerByte] = static_cast<uint8_t>(upperByte);
        t.lower[upperByte] = static_cast<uint8_t>(lowerByte);
    };
    for (int c = 'a'; c <= 'z'; ++c) {
        pair(c, c - 0x20);
    }
    // à..þ over À..Þ, except the division sign (F7) that sits opposite the multiplication sign.
    for (int c = 0xE0; c <= 0xFE; ++c) {
        if (c != 0xF7) {
            pair(c, c - 0x20);
        }
    }
    pair(0x9A, 0x8A);  // š Š
    pair(0x9C, 0x8C);  // œ Œ
    pair(0x9E, 0x8E);  // ž Ž
    // ÿ cannot follow the 0x20 rule: FF - 0x20 is DF, which is ß.
    pair(0xFF, 0x9F);  // ÿ Ÿ
    return t;
}

constexpr CaseTables kCase = MakeCaseTables();

}  // namespace

char16_t Cp1252ToUnicode(uint8_t byte) {
    return Windows1252ToUnicode(byte);
}

bool UnicodeToCp1252(char32_t codePoint, uint8_t* byte) {
    const int32_t found = UnicodeToWindows1252(codePoint);
    if (found < 0) {
        return false;
    }
    *byte = static_cast<uint8_t>(found);
    return true;
}

QString QStringFromCp1252(std::string_view bytes) {
    QString out;
    // One byte gives exactly one UTF-16 unit, so the final size is known and the loop can write in
    // place.
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* d = out.data();
    for (size_t i = 0; i < bytes.size(); ++i) {
        d[i] = QChar(Cp1252ToUnicode(static_cast<uint8_t>(bytes[i])));
    }
    return out;
}

QString QStringFromCp1252(const char* text) {
    return text ? QStringFromCp1252(std::string_view(text)) : QString();
}

std::string Cp1252FromQString(const QString& text, bool* lossless, char replacement) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    bool all = true;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text.at(i).unicode();
        // A valid surrogate pair is joined and its second half skipped, so "A" plus one emoji (3
        // units) gives 2 bytes, "A?". An unpaired surrogate is looked up by its own value.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        uint8_t byte = 0;
        if (UnicodeToCp1252(cp, &byte)) {
            out.push_back(static_cast<char>(byte));
        } else {
            out.push_back(replacement);
            all = false;
        }
    }
    if (lossless) {
        *lossless = all;
    }
    return out;
}

uint8_t Cp1252ToUpper(uint8_t byte) {
    return kCase.upper[byte];
}

uint8_t Cp1252ToLower(uint8_t byte) {
    return kCase.lower[byte];
}

int Cp1252CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // The cast to unsigned keeps bytes from 80 up above ASCII. Folding to lower case also
        // decides the order of punctuation: "_" (5F) sorts before "A", compared as 61.
        const int ca = kCase.lower[static_cast<uint8_t>(a[i])];
        const int cb = kCase.lower[static_cast<uint8_t>(b[i])];
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // With an equal common part the shorter string sorts first: "abc" against "ABCD" gives -1.
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}
