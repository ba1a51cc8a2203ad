/*
 * Checks a UTF-16 string class: its empty state, comparison, search, slicing, appending, copying,
 * conversion to and from Windows-1252, and integer parsing. An empty string holds no buffer, so
 * GetString and GetNarrow give null for it, and U supplies u"" where a test needs a comparable
 * value. The narrow form is made from the wide text on request, so tests read it both before and
 * after a change to show that no old copy is returned.
 */
#include "metaobj/wide_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "wide_text.h"

namespace {

using corvane::test::U;

TEST(WideString, EmptyTextIsHeldAsNull) {
    CWideString s(u"");
    EXPECT_EQ(s.GetString(), nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Find(u"a"), -1);
    // An empty string finds nothing, not even the empty text, while a string with content finds
    // the empty text at 0.
    EXPECT_EQ(s.Find(u""), -1);
    EXPECT_TRUE(s.Mid(0, -1).IsEmpty());
    EXPECT_EQ(s.GetNarrow(), nullptr);

    CWideString t(u"abc");
    t.Assign(u"");
    EXPECT_EQ(t.GetString(), nullptr);
    // Gives the string content again, so that assigning null has something to drop.
    t.Assign(u"x");
    t.Assign(nullptr);
    EXPECT_EQ(t.GetString(), nullptr);
    t.AssignNarrow("");
    EXPECT_EQ(t.GetString(), nullptr);
    t.AssignNarrow(nullptr);
    EXPECT_EQ(t.GetString(), nullptr);
}

TEST(WideString, CompareFollowsNullAndCaseRules) {
    struct Case {
        const char16_t* own;
        const char16_t* arg;
        size_t n;
        int32_t exact;
        int32_t noCase;
    };
    // With n as 0 the whole texts are compared, otherwise at most n characters; null and empty
    // count as equal. The last row shows the folding direction: "[" is 0x5B and "a" is 0x61,
    // giving -1, whereas folding to "A" (0x41) would give 1.
    const Case cases[] = {
        {nullptr, nullptr, 0, 0, 0}, {nullptr, u"a", 0, -1, -1},
        {u"a", nullptr, 0, 1, 1},    {nullptr, u"", 0, 0, 0},  // both empty
        {u"a", u"", 0, 1, 1},        {u"abc", u"abc", 0, 0, 0},
        {u"abc", u"ABC", 0, 1, 0},   {u"abc", u"abd", 0, -1, -1},
        {u"abd", u"abc", 0, 1, 1},   {u"ab", u"abc", 0, -1, -1},
        {u"abcX", u"abcY", 3, 0, 0}, {u"abcX", u"ABCY", 3, 1, 0},
        {u"ab", u"abc", 3, -1, -1},  {u"\u00E9", u"\u00C9", 0, 1, 1},  // only ASCII letters fold
        {u"[", u"a", 0, -1, -1},                                       // folding is to lower case
    };
    for (const Case& c : cases) {
        CWideString own(c.own);
        SCOPED_TRACE(std::u16string(c.own ? c.own : u"(null)").size());
        EXPECT_EQ(own.Compare(c.arg, c.n), c.exact);
        EXPECT_EQ(own.CompareNoCase(c.arg, c.n), c.noCase);
    }
}

TEST(WideString, FindAndMid) {
    CWideString s(u"hello world");
    EXPECT_EQ(s.Find(u"hello"), 0);
    EXPECT_EQ(s.Find(u"world"), 6);
    EXPECT_EQ(s.Find(u"o"), 4);
    EXPECT_EQ(s.Find(u"worlds"), -1);
    EXPECT_EQ(s.Find(u""), 0);
    EXPECT_EQ(s.Find(nullptr), -1);

    struct Case {
        int32_t start;
        int32_t count;
        const char16_t* expected;
    };
    // A count of -1 means up to the end, and a count that is too large is cut, so 6 and 100 give
    // the five characters of "world". A start equal to the length, 11, or below 0 gives an empty
    // text.
    const Case cases[] = {
        {0, -1, u"hello world"}, {6, -1, u"world"}, {6, 3, u"wor"}, {6, 100, u"world"},
        {10, 1, u"d"},           {11, 1, u""},      {-1, 3, u""},   {0, 0, u""},
        {3, 2, u"lo"},
    };
    for (const Case& c : cases) {
        // Packs both numbers into one trace value: start 6 and count 3 show as 6003.
        SCOPED_TRACE(c.start * 1000 + c.count);
        EXPECT_EQ(U(s.Mid(c.start, c.count)), c.expected);
    }
}

TEST(WideString, AppendJoinsAndDropsNarrowCopy) {
    CWideString s;
    s.Append(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s.Append(u"");
    EXPECT_TRUE(s.IsEmpty());
    s.Append(u"ab");
    // Asking for the narrow text here makes a copy that the next Append must drop, or the later
    // check would still see "ab".
    EXPECT_STREQ(s.GetNarrow(), "ab");
    s.Append(u"cd");
    EXPECT_EQ(U(s), u"abcd");
    EXPECT_STREQ(s.GetNarrow(), "abcd");
    s.Assign(u"x");
    EXPECT_STREQ(s.GetNarrow(), "x");

    // Appending a text to itself reads the old buffer before freeing it.
    CWideString twice(u"xy");
    twice.Append(twice.GetString());
    EXPECT_EQ(U(twice), u"xyxy");
    // The argument points into the string's own buffer, so it has to be copied before that buffer
    // is freed.
    twice.Assign(twice.GetString() + 1);
    EXPECT_EQ(U(twice), u"yxy");
}

TEST(WideString, CopyAndMoveKeepTheText) {
    CWideString a(u"text");
    CWideString b(a);
    EXPECT_NE(a.GetString(), b.GetString());
    EXPECT_EQ(U(b), u"text");
    CWideString c(std::move(b));
    EXPECT_EQ(U(c), u"text");
    CWideString d;
    d = c;
    EXPECT_EQ(U(d), u"text");
    d = d;
    EXPECT_EQ(U(d), u"text");
    EXPECT_TRUE(a == d);
    d = CWideString();
    EXPECT_TRUE(d.IsEmpty());
}

TEST(WideString, NarrowTextIsWindows1252) {
    // Every byte value survives narrow -> wide -> narrow.
    std::string all;
    // Starts at 1 because a zero byte would end the text, which leaves 255 characters.
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    CWideString wide(all.c_str());
    ASSERT_EQ(wide.GetLength(), 255u);
    // Byte 1 sits at index 0, so a byte's character is found at its value minus one.
    EXPECT_EQ(wide.GetString()[0x80 - 1], u'\u20AC');
    EXPECT_EQ(wide.GetString()[0x9F - 1], u'\u0178');
    EXPECT_EQ(wide.GetString()[0xE9 - 1], u'\u00E9');
    // Windows-1252 assigns no character to 0x81. Mapping it to the control character of the same
    // number lets the byte survive the way back.
    EXPECT_EQ(wide.GetString()[0x81 - 1], u'\u0081');
    ASSERT_NE(wide.GetNarrow(), nullptr);
    EXPECT_EQ(std::string(wide.GetNarrow()), all);

    // A character the code page lacks makes the narrow conversion fail.
    CWideString cjk(u"ab\u4E2D");
    // One character without a byte fails the whole conversion; "ab" is not returned on its own.
    EXPECT_EQ(cjk.GetNarrow(), nullptr);
    EXPECT_EQ(CWideString::WideToNarrow(u"\u0080"), nullptr);  // C1 0x80 is the euro's byte
    EXPECT_EQ(CWideString::WideToNarrow(nullptr), nullptr);
    EXPECT_EQ(CWideString::NarrowToWide(nullptr), nullptr);
    auto euro = CWideString::WideToNarrow(u"\u20AC5");
    ASSERT_NE(euro, nullptr);
    // The expected text is split in two because a hex escape takes in following hex digits and
    // would swallow the 5.
    EXPECT_STREQ(euro.get(),
                 "\x80"
                 "5");
}

TEST(WideString, IntegerTextsAsWcstol) {
    struct Case {
        const char16_t* text;
        int32_t value;
    };
    // Parsing skips leading white space, takes one sign and stops at the first non-digit, so "- 3"
    // gives 0. Values out of range stop at the nearest limit; the last row is too large even for
    // 64 bits, so a wider sum alone would not catch it.
    const Case cases[] = {
        {nullptr, 0},
        {u"", 0},
        {u"12abc", 12},
        {u"  -7", -7},
        {u"+5", 5},
        {u"\t\n42", 42},
        {u"abc", 0},
        {u"- 3", 0},
        {u"2147483647", INT32_MAX},
        {u"2147483648", INT32_MAX},
        {u"-2147483648", INT32_MIN},
        {u"-99999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MetaObj::WideToInt32(c.text), c.value);
    }
    EXPECT_EQ(U(MetaObj::WideFromInt32(-12)), u"-12");
    // The smallest value has no positive counterpart in 32 bits, so it cannot be written by
    // negating it first.
    EXPECT_EQ(U(MetaObj::WideFromInt32(INT32_MIN)), u"-2147483648");
}

}  // namespace
