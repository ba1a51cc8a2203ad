// RichEditText: the rich edit's texts (one CR per break out, any break in, the stand-in byte),
// UTF-8 kept exactly, selection ranges, and character formats with their uniformity masks.

#include "platform/win32/rich_edit_text.h"

#include <gtest/gtest.h>

#include <QTextCharFormat>
#include <cstring>
#include <string>

namespace {

using corvane::win::CharFormatUnion;
using corvane::win::kRichEditStandIn;
using corvane::win::RichCharFormat;
using corvane::win::RichEditText;
using corvane::win::RichSelection;

TEST(RichEditTextTest, BreaksComeInAsOneAndGoOutAsOneCr) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a\r\nb", "a\rb"},   {"a\rb", "a\rb"},         {"a\nb", "a\rb"},
        {"a\n\rb", "a\r\rb"},  // LF then CR: two breaks
        {"\r\n\r\n", "\r\r"}, {"caf\xE9 \x80", "caf\xE9 \x80"},
    };
    for (const Case& c : cases) {
        const QString doc = RichEditText::FromWindows(c.in);
        EXPECT_EQ(RichEditText::ToWindows(doc), c.out) << c.in;
        // One document position per character and per break.
        EXPECT_EQ(static_cast<size_t>(doc.size()), c.out.size()) << c.in;
    }
    // The document's own block separator, and the clipboard form.
    EXPECT_EQ(RichEditText::ToWindows(QStringLiteral("x\u2029y")), "x\ry");
    EXPECT_EQ(RichEditText::ToWindowsCrLf(QStringLiteral("x\u2029y\nz")), "x\r\ny\r\nz");
}

TEST(RichEditTextTest, CharactersOutsideTheCodePageShowAsTheStandInAndKeepPositions) {
    // Greek alpha (2-byte UTF-8), a euro sign (in 1252), a CJK character (3 bytes) and an emoji
    // outside the basic plane (4 bytes, two UTF-16 units).
    const std::string utf8 = "a\xCE\xB1 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80\r\nz";
    const QString doc = RichEditText::FromUtf8(utf8);
    const std::string bytes = RichEditText::ToWindows(doc);
    const std::string s(1, kRichEditStandIn);
    EXPECT_EQ(bytes, "a" + s + " \x80 " + s + " " + s + s + "\rz");
    EXPECT_EQ(static_cast<size_t>(doc.size()), bytes.size());
    // Back to UTF-8 byte-exact (breaks as LF).
    EXPECT_EQ(RichEditText::ToUtf8(doc), "a\xCE\xB1 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80\nz");
    // The stand-in is no word character of the text editor and not its placeholder.
    EXPECT_LT(static_cast<unsigned char>(kRichEditStandIn), 0x80);
    EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(kRichEditStandIn)));
    EXPECT_EQ(std::strchr("_$[],<>@\"'=&", kRichEditStandIn), nullptr);
}

TEST(RichEditTextTest, InvalidUtf8BytesAreTakenAsCodePageBytes) {
    // A lone 0xE9 (é in 1252), a truncated sequence, an overlong form and a surrogate.
    const QString doc =
        RichEditText::FromUtf8("caf\xE9|\xE4\xB8|\xC0\xAF|\xED\xA0\x80");
    EXPECT_EQ(RichEditText::ToWindows(doc), "caf\xE9|\xE4\xB8|\xC0\xAF|\xED\xA0\x80");
}

TEST(RichEditTextTest, SelectionRanges) {
    struct Case {
        LONG cpMin, cpMax;
        LONG anchor, caret;
    };
    const RichSelection current{3, 5};
    const Case cases[] = {
        {0, -1, 0, 10},   // everything
        {-1, 0, 5, 5},    // no selection: the caret stays at the end
        {2, -1, 2, 10},   // to the end
        {4, 2, 4, 2},     // the caret goes to cpMax
        {20, 30, 10, 10}, // clamped
        {-5, 3, 5, 5},
    };
    for (const Case& c : cases) {
        const RichSelection r = RichEditText::ResolveSel(c.cpMin, c.cpMax, 10, current);
        EXPECT_EQ(r.anchor, c.anchor) << c.cpMin << "," << c.cpMax;
        EXPECT_EQ(r.caret, c.caret) << c.cpMin << "," << c.cpMax;
    }
}

CHARFORMAT2A Colour(COLORREF c) {
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = c;
    return cf;
}

TEST(RichEditTextTest, FormatsRoundTripThroughQt) {
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_COLOR | CFM_FACE | CFM_SIZE | CFM_BACKCOLOR |
                CFM_PROTECTED;
    cf.dwEffects = CFE_BOLD | CFE_PROTECTED;
    cf.crTextColor = RGB(200, 10, 20);
    cf.crBackColor = RGB(1, 2, 3);
    cf.yHeight = 240;
    std::strcpy(cf.szFaceName, "Courier New");
    const RichCharFormat defaults;
    const RichCharFormat run = RichEditText::FromQt(RichEditText::ToQt(cf), defaults);
    EXPECT_EQ(run, RichEditText::Apply(defaults, cf));
    EXPECT_EQ(run.effects & (CFE_BOLD | CFE_ITALIC | CFE_PROTECTED | CFE_AUTOCOLOR),
              CFE_BOLD | CFE_PROTECTED);
    EXPECT_EQ(run.color, RGB(200, 10, 20));
    EXPECT_EQ(run.backColor, RGB(1, 2, 3));
    EXPECT_EQ(run.heightTwips, 240);
    EXPECT_EQ(run.face, "Courier New");  // the caller's name, whatever family draws it

    // Unmasked fields keep the defaults; the automatic colour is the absent brush.
    CHARFORMAT2A autoColour = Colour(0);
    autoColour.dwEffects = CFE_AUTOCOLOR;
    const RichCharFormat back =
        RichEditText::FromQt(RichEditText::ToQt(autoColour), RichEditText::Apply(defaults, cf));
    EXPECT_TRUE(back.effects & CFE_AUTOCOLOR);
    EXPECT_EQ(back.face, "Courier New");
}

TEST(RichEditTextTest, UniformityMaskOverRuns) {
    const RichCharFormat base;
    const RichCharFormat red = RichEditText::Apply(base, Colour(RGB(255, 0, 0)));
    const RichCharFormat blue = RichEditText::Apply(base, Colour(RGB(0, 0, 255)));
    CHARFORMAT2A bold{};
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    const RichCharFormat redBold = RichEditText::Apply(red, bold);

    CharFormatUnion same;
    same.Add(red);
    same.Add(red);
    EXPECT_EQ(same.Result().dwMask, corvane::win::kRichKeptMask);
    EXPECT_EQ(same.Result().crTextColor, RGB(255, 0, 0));
    EXPECT_FALSE(same.Result().dwEffects & CFE_AUTOCOLOR);

    CharFormatUnion colours;
    colours.Add(red);
    colours.Add(blue);
    EXPECT_EQ(colours.Result().dwMask, corvane::win::kRichKeptMask & ~CFM_COLOR);

    CharFormatUnion autoAndRed;  // automatic against an explicit colour differs too
    autoAndRed.Add(base);
    autoAndRed.Add(red);
    EXPECT_FALSE(autoAndRed.Result().dwMask & CFM_COLOR);

    CharFormatUnion weights;
    weights.Add(red);
    weights.Add(redBold);
    EXPECT_EQ(weights.Result().dwMask & (CFM_BOLD | CFM_COLOR | CFM_WEIGHT), CFM_COLOR);
    EXPECT_FALSE(weights.Settled());
}

TEST(RichEditTextTest, CharFormatSizeDecidesWhatIsReadAndWritten) {
    CHARFORMATA small{};
    small.cbSize = sizeof small;
    small.dwMask = CFM_COLOR | CFM_BACKCOLOR;  // back colour is not a CHARFORMAT field
    CHARFORMAT2A read{};
    ASSERT_TRUE(RichEditText::ReadCharFormat(&small, &read));
    EXPECT_EQ(read.dwMask, CFM_COLOR);

    CHARFORMAT2A bad{};
    bad.cbSize = 12;
    EXPECT_FALSE(RichEditText::ReadCharFormat(&bad, &read));

    // Writing into a CHARFORMAT leaves the bytes after it alone.
    struct Guarded {
        CHARFORMATA cf;
        char after[24];
    } guarded{};
    guarded.cf.cbSize = sizeof guarded.cf;
    std::memset(guarded.after, 0x5A, sizeof guarded.after);
    CHARFORMAT2A all = RichEditText::ToCharFormat(RichCharFormat{}, corvane::win::kRichKeptMask);
    all.crBackColor = 0x123456;
    RichEditText::WriteCharFormat(all, &guarded.cf);
    EXPECT_EQ(guarded.cf.cbSize, sizeof(CHARFORMATA));
    EXPECT_FALSE(guarded.cf.dwMask & CFM_BACKCOLOR);
    for (char c : guarded.after)
        EXPECT_EQ(c, 0x5A);
}

TEST(RichEditTextTest, TwipsToPixels) {
    EXPECT_EQ(RichEditText::TwipsToPixels(1440, 96), 96);
    EXPECT_EQ(RichEditText::TwipsToPixels(720, 96), 48);
    EXPECT_EQ(RichEditText::TwipsToPixels(0, 96), 0);
}

}  // namespace
