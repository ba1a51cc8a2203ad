// The UTF-8 to Windows-1252 writer against the one decoder: its quick paths (ASCII words, the
// two- and three-byte tables, the blocks of long texts, the last bytes of a text) must give what decoding each character
// and looking up its byte gives, at every place in a text, in place and into another buffer.

#include "base/utf8_windows1252.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the writer must give: each character decoded on its own, '?' for one without a byte.
std::string Reference(const std::string& utf8, size_t* standIns) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t taken = 0;
        const char32_t codePoint = DecodeUtf8(utf8.data() + i, utf8.size() - i, &taken);
        const int32_t byte = codePoint != kInvalidUtf8 ? UnicodeToWindows1252(codePoint) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
        *standIns += byte < 0 ? 1 : 0;
        i += taken;
    }
    return out;
}

// The writer's answer into a buffer of its own, checked against converting the text in place.
std::string Written(const std::string& utf8, size_t* standIns) {
    std::string out(utf8.size(), '\0');
    out.resize(WriteWindows1252OfUtf8(out.data(), utf8.data(), utf8.size(), standIns));
    std::string inPlace = utf8;
    size_t inPlaceStandIns = 0;
    inPlace.resize(
        WriteWindows1252OfUtf8(inPlace.data(), inPlace.data(), inPlace.size(), &inPlaceStandIns));
    EXPECT_EQ(inPlace, out) << "in place differs for " << testing::PrintToString(utf8);
    return out;
}

std::string Utf8Of(char32_t codePoint) {
    std::string bytes;
    if (codePoint < 0x80) {
        bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        bytes += static_cast<char>(0xC0 | (codePoint >> 6));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += static_cast<char>(0xE0 | (codePoint >> 12));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (codePoint >> 18));
        bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return bytes;
}

TEST(Utf8ToWindows1252, EdgesOfTheTablesAndOfTheText) {
    struct Case {
        const char* label;
        std::string utf8;
        std::string windows1252;
        size_t standIns;
    };
    const Case cases[] = {
        {"empty", "", "", 0},
        {"two-byte character ends the text", "x\xC3\xA9", "x\xE9", 0},
        {"three-byte character is the whole text", "\xE2\x82\xAC", "\x80", 0},
        {"lead byte alone", "\xC3", "?", 1},
        {"two-byte cut at the end", "ab\xC3", "ab?", 1},
        {"three-byte cut after two", "ab\xE2\x82", "ab?", 1},
        {"four-byte cut after three", "ab\xF0\x9F\x98", "ab?", 1},
        {"cut three-byte then ASCII", "\xE2\x82z", "?z", 1},
        {"stray continuation bytes", "\x80\xBF", "??", 2},
        {"overlong two-byte lead", "\xC1\xBF", "??", 2},
        {"overlong three-byte form", "\xE0\x82\xAC", "?", 1},
        {"lead beyond U+10FFFF", "\xF5\x80\x80\x80", "????", 4},
        {"C1 control that has no byte", "\xC2\x80\xC2\x9F", "??", 2},
        {"C1 controls that keep their byte", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
         "\x81\x8D\x8F\x90\x9D", 0},
        {"row 80-9F from two-byte sequences", "\xC5\x92\xC6\x92\xCB\x86\xCB\x9C\xC5\xB8",
         "\x8C\x83\x88\x98\x9F", 0},
        {"row 80-9F from three-byte sequences", "\xE2\x80\x93\xE2\x80\xBA\xE2\x82\xAC\xE2\x84\xA2",
         "\x96\x9B\x80\x99", 0},
        {"row A0-FF", "\xC2\xA0\xC2\xBF\xC3\x80\xC3\xBF", "\xA0\xBF\xC0\xFF", 0},
        {"last two-byte table row has no byte", "\xCB\xBF\xCC\x80", "??", 2},
        {"either side of the three-byte table", "\xE2\x80\x80\xE2\x84\xBF\xE2\x85\x80", "???", 3},
        {"E2 then a byte that is no continuation",
         "\xE2\x82"
         "A",
         "?A", 1},
        {"emoji among accents", "\xC3\xA9\xF0\x9F\x98\x80\xC3\xA9", "\xE9?\xE9", 1},
    };
    for (const Case& c : cases) {
        size_t standIns = 0;
        EXPECT_EQ(Written(c.utf8, &standIns), c.windows1252) << c.label;
        EXPECT_EQ(standIns, c.standIns) << c.label;
    }
}

// Every code point, alone and between ASCII runs of lengths that put it on either side of a
// word boundary, and at the very end of a longer text.
TEST(Utf8ToWindows1252, EveryCodePointAnywhereInAText) {
    const std::pair<std::string, std::string> around[] = {
        {"", ""}, {"a", "0123456"}, {"0123456", "a"}, {"0123456789abcdefghi", ""}};
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        const int32_t byte = UnicodeToWindows1252(codePoint);
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        const bool none = byte < 0 || surrogate;
        const std::string expected(1, none ? '?' : static_cast<char>(byte));
        const std::string utf8 = Utf8Of(codePoint);
        // Those of the tables' range and every 97th at every place; the rest alone.
        const size_t places = codePoint % 97 == 0 || codePoint < 0x2200 ? 4 : 1;
        for (size_t p = 0; p < places; ++p) {
            const auto& [before, after] = around[p];
            size_t standIns = 0;
            ASSERT_EQ(Written(before + utf8 + after, &standIns), before + expected + after)
                << std::hex << uint32_t(codePoint);
            ASSERT_EQ(standIns, none ? 1u : 0u) << std::hex << uint32_t(codePoint);
        }
    }
}

// Byte strings that are partly UTF-8: every pair, and triples of the bytes where the tables and
// the decoder change their minds, at the end of the text and before more characters.
TEST(Utf8ToWindows1252, BrokenSequencesMatchTheDecoder) {
    std::vector<std::string> texts;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x84, 0x85, 0x9F, 0xA0,
                                   0xAC, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xCB, 0xCC, 0xDF,
                                   0xE0, 0xE2, 0xE3, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (unsigned char a : edges) {
        for (unsigned char b : edges) {
            for (unsigned char c : edges) {
                texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
            }
        }
    }
    for (const std::string& bytes : texts) {
        for (const std::string& text : {bytes, "ab" + bytes, bytes + "\xC3\xA9xyz\xE2\x82\xAC"}) {
            size_t expectedStandIns = 0;
            const std::string expected = Reference(text, &expectedStandIns);
            size_t standIns = 0;
            ASSERT_EQ(Written(text, &standIns), expected) << testing::PrintToString(text);
            ASSERT_EQ(standIns, expectedStandIns) << testing::PrintToString(text);
        }
    }
}

// Long texts the blocks take and give up on: runs of ASCII, of the code page's characters (the
// two-byte ones the blocks take and those they leave, the E2 ones), of characters without a
// byte and of broken sequences, mixed at random, so that every kind falls at every place of a
// block and across the blocks' edges.
TEST(Utf8ToWindows1252, LongMixedTextsMatchTheDecoder) {
    std::vector<std::string> characters;
    for (char32_t codePoint : {0x41, 0x7E, 0x80, 0x81, 0x9D, 0x9F, 0xA0, 0xA9, 0xBF, 0xC0, 0xDF,
                               0xE9, 0xFF, 0x152, 0x192, 0x2C6, 0x2013, 0x201C, 0x2026, 0x2030,
                               0x203A, 0x20AC, 0x2122, 0x2000, 0x2100, 0x20AD, 0x3042, 0x1F600}) {
        characters.push_back(Utf8Of(codePoint));
    }
    for (const char* broken : {"\x80", "\xBF", "\xC3", "\xE2\x82", "\xE2", "\xC0\xAF",
                               "\xED\xA0\x80", "\xF8", "\xC2\xC3\xA9"}) {
        characters.push_back(broken);
    }
    std::mt19937 random(81);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const size_t length = random() % 300;
        // Most texts keep to a few kinds, as real ones do, so that whole blocks are taken.
        const size_t kinds = 1 + random() % characters.size();
        const size_t firstKind = random() % characters.size();
        while (text.size() < length) {
            const size_t kind = (firstKind + random() % kinds) % characters.size();
            const size_t run = random() % 4 == 0 ? 1 + random() % 40 : 1;
            for (size_t k = 0; k < run; ++k) {
                text += characters[kind];
            }
        }
        size_t expectedStandIns = 0;
        const std::string expected = Reference(text, &expectedStandIns);
        size_t standIns = 0;
        ASSERT_EQ(Written(text, &standIns), expected) << testing::PrintToString(text);
        ASSERT_EQ(standIns, expectedStandIns) << testing::PrintToString(text);
    }
}

}  // namespace
