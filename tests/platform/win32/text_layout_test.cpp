/*
 * Checks the helpers that prepare text for drawing: removing mnemonic marks, widening tabs,
 * breaking lines and shortening with dots. Breaking and shortening take the measuring function as
 * an argument, and here it gives 10 pixels per byte. The expected results therefore follow from
 * counting characters, with no font involved: a width of 50 holds five.
 */
#include "platform/win32/text_layout.h"

#include <gtest/gtest.h>

namespace {

using corvane::gdi::MeasureFn;

// Every character 10 pixels wide.
const MeasureFn kMeasure = [](std::string_view text) { return static_cast<int>(text.size()) * 10; };

TEST(TextLayout, StripsMnemonicPrefixes) {
    struct Case {
        const char* text;
        const char* stripped;
        int mnemonic;
    };
    // The mnemonic is an index into the stripped text. In "&&&x" the first pair becomes a plain
    // "&" and the third mark points at x, now at index 1.
    const Case cases[] = {
        {"&File", "File", 0}, {"Save &As", "Save As", 5}, {"A && B", "A & B", -1},
        {"&&&x", "&x", 1},    {"end&", "end", -1},        {"plain", "plain", -1},
    };
    for (const Case& c : cases) {
        // No case expects -2, so a position left unwritten would show.
        int mnemonic = -2;
        EXPECT_EQ(corvane::gdi::StripPrefixes(c.text, &mnemonic), c.stripped) << c.text;
        EXPECT_EQ(mnemonic, c.mnemonic) << c.text;
    }
}

TEST(TextLayout, ExpandsTabsPerLine) {
    // Stops are 8 columns apart by default: after "a" 7 blanks are added, after "abcdefgh" a full
    // 8.
    EXPECT_EQ(corvane::gdi::ExpandTabs("a\tb"), "a       b");
    EXPECT_EQ(corvane::gdi::ExpandTabs("abcdefgh\tx"), "abcdefgh        x");
    EXPECT_EQ(corvane::gdi::ExpandTabs("ab\n\tc", 4), "ab\n    c");
}

TEST(TextLayout, BreaksLinesAtBlanksAndLineEnds) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        int width;
        bool wordBreak;
        bool breakWords;
        Lines lines;
    };
    // "the quick" measures 90 and fits in 100. A word too long for the width stays whole unless
    // breakWords is set, and a text exactly as wide as the limit is not broken.
    const Case cases[] = {
        {"one\r\ntwo\rthree\nfour", 1000, false, false, {"one", "two", "three", "four"}},
        {"the quick brown fox", 100, true, false, {"the quick", "brown fox"}},
        {"the quick brown fox", 50, true, false, {"the", "quick", "brown", "fox"}},
        {"abcdefghijkl xy", 50, true, false, {"abcdefghijkl", "xy"}},
        {"abcdefghijkl", 50, true, true, {"abcde", "fghij", "kl"}},
        {"fits", 40, true, false, {"fits"}},
        {"", 40, true, false, {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corvane::gdi::BreakLines(c.text, c.width, c.wordBreak, c.breakWords, kMeasure),
                  c.lines)
            << c.text << " / " << c.width;
    }
}

TEST(TextLayout, ShortensWithEllipses) {
    struct Case {
        const char* text;
        int width;
        const char* end;
        const char* path;
    };
    // At width 200 the path keeps "/file.txt" (9 characters) and the dots (3), leaving 8 for
    // "/home/us".
    const Case cases[] = {
        {"short", 50, "short", "short"},
        {"abcdefghij", 60, "abc...", "abc..."},
        {"/home/user/projects/file.txt", 200, "/home/user/projec...", "/home/us.../file.txt"},
        {"c:\\dir\\sub\\name.ext", 150, "c:\\dir\\sub\\n...", "c:\\...\\name.ext"},
        {"abcdef", 20, "..", ".."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corvane::gdi::EndEllipsis(c.text, c.width, kMeasure), c.end) << c.text;
        const std::string path = corvane::gdi::PathEllipsis(c.text, c.width, kMeasure);
        EXPECT_LE(kMeasure(path), c.width) << c.text;
        EXPECT_EQ(path, c.path) << c.text;
    }
}

}  // namespace
