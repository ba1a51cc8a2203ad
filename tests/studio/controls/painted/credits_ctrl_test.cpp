// The scrolling credits: line codes, the line clock, band and gradient rules as plain
// functions, then a real control stepped by hand and by its timer, read back from grabbed
// pictures: the first page, line heights, the band, gradients, transparent bitmaps, steps
// before any credits and after the window went.

#include "studio/controls/painted/credits_ctrl.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QtTest/QTest>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/resources.h"
#include "support/kept_png.h"

namespace {

using corvane::test::GuiTest;
namespace cc = corvane::controls;
using cc::CreditKind;

TEST(CreditRules, LastCharacterChoosesTheKind) {
    struct Case {
        const char* line;
        CreditKind kind;
        const char* text;
    };
    const Case cases[] = {
        {"", CreditKind::kBlank, ""},
        {"Corvane Studio 4.0\t", CreditKind::kTitle, "Corvane Studio 4.0"},
        {"Engineering\n", CreditKind::kGroup, "Engineering"},
        {"Lead\r", CreditKind::kGroupTitle, "Lead"},
        {"A. Person", CreditKind::kNormal, "A. Person"},
        {"#4321^", CreditKind::kBitmap, "#4321"},
        // Only the last character counts; a code alone leaves an empty text of its kind.
        {"\tnot a title", CreditKind::kNormal, "\tnot a title"},
        {"\t", CreditKind::kTitle, ""},
        {"^", CreditKind::kBitmap, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const cc::CreditLine line = cc::ClassifyCreditLine(c.line);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_STREQ(line.text, c.text);
    }
}

TEST(CreditRules, DelimitersCutLinesAndKeepTheEmptyPieces) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a|b|c", {"a", "b", "c"}},
        {"a|b|", {"a", "b", ""}},
        {"a||b", {"a", "", "b"}},
        {"|", {"", ""}},
        {"", {""}},
        {"no delimiter", {"no delimiter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        for (const CString& line : cc::SplitCredits(c.text, '|'))
            got.emplace_back(line.GetString());
        EXPECT_EQ(got, c.lines);
    }
}

TEST(CreditRules, LineClockTakesALineEveryLineHeightTicks) {
    // Ticks at which lines are taken, from a reset (tick 1), over 60 ticks.
    auto takes = [](int lineHeight) {
        std::vector<int> at;
        int tick = 1;
        for (int n = 1; n <= 60; ++n)
            if (cc::CreditTickTakesLine(tick, lineHeight))
                at.push_back(n);
        return at;
    };
    EXPECT_EQ(takes(15), (std::vector<int>{15, 30, 45, 60}));
    EXPECT_EQ(takes(21), (std::vector<int>{21, 42}));
    // A height that cannot divide still ticks: every tick takes a line.
    EXPECT_EQ(takes(0).size(), 60u);
    EXPECT_EQ(takes(-4).size(), 60u);
}

TEST(CreditRules, BandIsCentredAndOnlyWidensUpToTheClient) {
    EXPECT_EQ(cc::CreditBandLeft(200, 0), 100);
    EXPECT_EQ(cc::CreditBandLeft(200, 51), 74);
    EXPECT_EQ(cc::CreditBandLeft(200, 200), 0);
    struct Case {
        int band, width, client, result;
    };
    const Case cases[] = {{0, 80, 200, 80},  {80, 40, 200, 80}, {80, 300, 200, 200},
                          {80, 80, 200, 80}, {0, 0, 200, 0},    {150, 170, 160, 160}};
    for (const Case& c : cases)
        EXPECT_EQ(cc::WidenCreditBand(c.band, c.width, c.client), c.result)
            << c.band << " " << c.width << " " << c.client;
}

TEST(CreditRules, GradientComponentsRunBetweenTheColourAndBlackOrWhite) {
    struct Case {
        int mode, component, band, result;
    };
    const Case cases[] = {
        // 1: colour to black.
        {1, 255, 0, 255},
        {1, 255, 255, 0},
        {1, 255, 128, 127},
        {1, 0, 200, 0},
        // 2: colour to white.
        {2, 0, 0, 0},
        {2, 0, 255, 255},
        {2, 0, 128, 128},
        {2, 255, 77, 255},
        // 3: black to colour.
        {3, 255, 0, 0},
        {3, 255, 255, 255},
        {3, 255, 100, 100},
        {3, 0, 255, 0},
        // 4: white to colour.
        {4, 0, 0, 255},
        {4, 0, 255, 0},
        {4, 0, 55, 200},
        {4, 255, 9, 255},
        // The factors are single precision, truncated: 100/255*51 = 19.99...
        {3, 100, 51, 20},
        {1, 100, 51, 80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cc::CreditGradientComponent(c.mode, c.component, c.band), c.result)
            << "mode " << c.mode << " c " << c.component << " band " << c.band;
    EXPECT_EQ(cc::CreditGradientColour(1, RGB(0, 0, 255), 0), RGB(0, 0, 255));
    EXPECT_EQ(cc::CreditGradientColour(1, RGB(0, 0, 255), 255), RGB(0, 0, 0));
    EXPECT_EQ(cc::CreditGradientColour(4, RGB(10, 20, 30), 0), RGB(255, 255, 255));
}

TEST(CreditRules, GradientBandsCoverTheClientWidth) {
    EXPECT_EQ(cc::CreditGradientBandLeft(0, 300), 0);
    EXPECT_EQ(cc::CreditGradientBandLeft(256, 300), 300);
    EXPECT_EQ(cc::CreditGradientBandLeft(128, 300), 150);
    EXPECT_EQ(cc::CreditGradientBandLeft(1, 300), 1);
    EXPECT_EQ(cc::CreditGradientBandLeft(3, 100), 1);
    // The band that holds a left edge: (x * 256) / width.
    EXPECT_EQ(cc::CreditGradientFirstBand(0, 300), 0);
    EXPECT_EQ(cc::CreditGradientFirstBand(150, 300), 128);
    EXPECT_EQ(cc::CreditGradientFirstBand(299, 300), 255);
    EXPECT_EQ(cc::CreditGradientFirstBand(10, 0), 0);
    // Every band starts at or before its successor: no gaps, no overlaps.
    for (int width : {1, 100, 255, 256, 257, 1000})
        for (int band = 0; band < 256; ++band)
            ASSERT_LE(cc::CreditGradientBandLeft(band, width),
                      cc::CreditGradientBandLeft(band + 1, width));
}

constexpr UINT kLogoId = 61731;
const QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);
const QRgb kLogoInk = qRgb(0, 160, 0);

// 20 by 10: silver with a green square of 6 by 6 in its middle.
QImage Logo() {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(kSilver);
    QPainter painter(&image);
    painter.fillRect(7, 2, 6, 6, QColor::fromRgb(kLogoInk));
    return image;
}

int Count(const QImage& image, QRgb colour, QRect area = QRect()) {
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

// Rows of the picture with at least one pixel of the colour.
std::vector<int> RowsWith(const QImage& image, QRgb colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (Count(image, colour, QRect(0, y, image.width(), 1)) > 0)
            rows.push_back(y);
    return rows;
}

// Rows with pixels of a light grey or white: the thin normal lines are never fully white.
std::vector<int> RowsWithLightInk(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 140 && qGreen(p) > 140 && qBlue(p) > 140) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlue = qRgb(0, 0, 255);

class CreditsTest : public GuiTest {
protected:
    static void SetUpTestSuite() {
        corvane::test::GuiApp();
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kLogoId,
                                    corvane::test::KeptPng(Logo()));
    }
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Credits", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    360, 260, nullptr, nullptr));
        ASSERT_TRUE(credits.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent));
        QApplication::processEvents();
    }
    void TearDown() override {
        if (::IsWindow(parent.m_hWnd))
            parent.DestroyWindow();
        GuiTest::TearDown();
    }
    QImage Grab() { return corvane::gdi::ClientWidgetOf(credits.m_hWnd)->grab().toImage(); }
    QImage Work() {
        CBitmap* work = credits.GetWorkBitmap();
        return work != nullptr
                   ? corvane::gdi::ImageOf(static_cast<HBITMAP>(work->m_hObject))->copy()
                   : QImage();
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i)
            credits.MoveCredit();
    }
    // Steps until a line is taken; the number of steps it took.
    int StepsToNextLine() {
        for (int n = 1; n <= 200; ++n) {
            const int before = credits.GetTick();
            credits.MoveCredit();
            if (credits.GetTick() == 1 && before != 0 && credits.GetCurrentY() == 1)
                return n;
        }
        return -1;
    }

    CWnd parent;
    CCreditStatic credits;
};

// Owners may step before giving any credits: nothing is taken and nothing fails.
TEST_F(CreditsTest, StepsBeforeAnyCreditsTakeNoLine) {
    EXPECT_EQ(credits.GetLineCount(), 0);
    Step(40);
    EXPECT_TRUE(credits.GetCurrentLine().IsEmpty());
    EXPECT_EQ(credits.GetBandWidth(), 0);
    EXPECT_TRUE(credits.IsFirstPass());
    EXPECT_FALSE(credits.StartScrolling());
    EXPECT_FALSE(credits.IsScrolling());
    // The picture is the plain background.
    const QImage image = Grab();
    EXPECT_EQ(Count(image, qRgb(0, 0, 0)), image.width() * image.height());

    // Credits given afterwards start from their first line.
    credits.SetCredits("One|Two", '|');
    Step(15);
    EXPECT_STREQ(credits.GetCurrentLine(), "One");
}

TEST_F(CreditsTest, FirstPageShowsTheLinesBeforeScrolling) {
    credits.SetCredits("Corvane Studio\t|Made here|||Thanks", '|');
    const QImage image = Grab();
    const std::vector<int> red = RowsWith(image, kRed);
    const std::vector<int> white = RowsWithLightInk(image);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(white.empty());
    // The title at the top, the normal line below it, the blank lines before "Thanks".
    EXPECT_LT(red.front(), 5);
    EXPECT_GT(white.front(), red.back());
    EXPECT_GT(white.back() - white.front(), 25);
    // Centred: as much background left of the title as right of it.
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y : red)
            if ((image.pixel(x, y) & 0xFFFFFF) == (kRed & 0xFFFFFF)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR(left, image.width() - 1 - right, 4);
}

TEST_F(CreditsTest, EachLineTakesItsOwnHeightAndABlankTheHeightBefore) {
    credits.SetCredits("Title\t|\t|Name||Group\n|Role\r|", '|');
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);  // stepped by hand here

    // The first line comes at the 15th step (the constructor's height).
    Step(14);
    EXPECT_TRUE(credits.GetCurrentLine().IsEmpty());
    Step(1);
    EXPECT_STREQ(credits.GetCurrentLine(), "Title\t");
    EXPECT_EQ(credits.GetLineHeight(), 21);
    // A title scrolls 21 pixels; the code-only title line also 21; the name then 15.
    EXPECT_EQ(StepsToNextLine(), 21);
    EXPECT_STREQ(credits.GetCurrentLine(), "\t");
    EXPECT_EQ(StepsToNextLine(), 21);
    EXPECT_STREQ(credits.GetCurrentLine(), "Name");
    EXPECT_EQ(credits.GetLineHeight(), 15);
    // The blank after a normal line keeps 15.
    EXPECT_EQ(StepsToNextLine(), 15);
    EXPECT_STREQ(credits.GetCurrentLine(), "");
    EXPECT_EQ(StepsToNextLine(), 15);
    EXPECT_STREQ(credits.GetCurrentLine(), "Group\n");
    EXPECT_EQ(credits.GetLineHeight(), 19);
    EXPECT_EQ(StepsToNextLine(), 19);
    EXPECT_EQ(credits.GetLineHeight(), 17);
    // The trailing blank line, then at once the first line again.
    EXPECT_EQ(StepsToNextLine(), 17);
    EXPECT_STREQ(credits.GetCurrentLine(), "");
    EXPECT_FALSE(credits.IsFirstPass());
    EXPECT_EQ(StepsToNextLine(), 17);
    EXPECT_STREQ(credits.GetCurrentLine(), "Title\t");
}

TEST_F(CreditsTest, TextRisesOnePixelPerStepInsideTheBand) {
    credits.SetCredits("Title\t|x", '|');
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);
    Step(15 + 10);
    const int band = credits.GetBandWidth();
    EXPECT_GT(band, 20);
    EXPECT_LT(band, 300);
    const QImage first = Grab();
    EXPECT_EQ(first.convertToFormat(QImage::Format_RGB32),
              Work().convertToFormat(QImage::Format_RGB32));
    Step(3);
    const QImage later = Grab();
    const std::vector<int> rowsFirst = RowsWith(first, kRed);
    const std::vector<int> rowsLater = RowsWith(later, kRed);
    ASSERT_FALSE(rowsFirst.empty());
    ASSERT_FALSE(rowsLater.empty());
    EXPECT_EQ(rowsLater.front(), rowsFirst.front() - 3);
    // Nothing of the text lies outside the band.
    const int bandLeft = (300 - band) / 2;
    EXPECT_EQ(Count(later, kRed, QRect(0, 0, bandLeft, 200)), 0);
    EXPECT_EQ(Count(later, kRed, QRect(bandLeft + band, 0, 300 - bandLeft - band, 200)), 0);
}

TEST_F(CreditsTest, BandWidensOnlyDuringTheFirstPass) {
    credits.SetCredits("ab|c", '|');
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);
    Step(15);
    const int narrow = credits.GetBandWidth();
    EXPECT_GT(narrow, 0);
    Step(15);  // "c", the last line: the list wraps
    EXPECT_FALSE(credits.IsFirstPass());
    // A wider list given now scrolls in the old band: its lines are cut to it.
    credits.SetCredits("a much wider line than before|c", '|');
    Step(15);
    EXPECT_STREQ(credits.GetCurrentLine(), "a much wider line than before");
    EXPECT_EQ(credits.GetBandWidth(), narrow);
}

TEST_F(CreditsTest, BandNeverOutgrowsTheControl) {
    credits.SetCredits(CString('W', 200) + "|x", '|');
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);
    Step(20);
    EXPECT_EQ(credits.GetBandWidth(), 300);
}

TEST_F(CreditsTest, GradientOneRunsFromBlueToBlackBehindRisingText) {
    credits.SetCredits("Name|", '|');
    credits.SetColor(0, RGB(0, 0, 255));
    credits.SetGradient(1);
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);
    Step(40);
    const QImage image = Grab();
    // Leftmost band pure blue, rightmost black, the middle half blue; top and bottom rows alike.
    for (int y : {0, 100, 199}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(image.pixel(0, y) & 0xFFFFFF, kBlue & 0xFFFFFF);
        EXPECT_EQ(image.pixel(299, y) & 0xFFFFFF, 0u);
        EXPECT_EQ(image.pixel(150, y) & 0xFFFFFF, qRgb(0, 0, 127) & 0xFFFFFF);
    }
    // The strip filled at the bottom of the band continues the same gradient.
    const int bandLeft = (300 - credits.GetBandWidth()) / 2;
    const int x = bandLeft + 1;
    int band = 0;
    while (cc::CreditGradientBandLeft(band + 1, 300) <= x)
        ++band;
    const QRgb expected = qRgb(0, 0, cc::CreditGradientComponent(1, 255, band));
    EXPECT_EQ(image.pixel(x, 199) & 0xFFFFFF, expected & 0xFFFFFF);
    EXPECT_GT(Count(image, kWhite), 0);
}

TEST_F(CreditsTest, TransparentBitmapShowsTheBackgroundThroughItsSilver) {
    credits.SetCredits("#61731^|x", '|');
    credits.SetColor(0, RGB(0, 0, 255));
    credits.SetTransparent(TRUE);
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);
    Step(15);
    EXPECT_TRUE(credits.IsBitmapLineScrolling());
    EXPECT_EQ(credits.GetBandWidth(), 20);
    Step(8);
    EXPECT_TRUE(credits.IsBitmapLineScrolling());
    Step(1);  // the tenth row is in: the picture is done
    EXPECT_FALSE(credits.IsBitmapLineScrolling());
    EXPECT_TRUE(credits.GetCurrentLine().IsEmpty());
    const QImage image = Grab();
    EXPECT_EQ(Count(image, kSilver), 0);
    // The green square, whole, with background around it.
    EXPECT_EQ(Count(image, kLogoInk), 36);
    const QRect logo(140, 190, 20, 10);
    EXPECT_EQ(Count(image, kBlue, logo), 200 - 36);
}

TEST_F(CreditsTest, OpaqueBitmapKeepsItsSilver) {
    credits.SetCredits("#61731^|x", '|');
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);
    Step(15 + 9);
    EXPECT_FALSE(credits.IsBitmapLineScrolling());
    const QImage image = Grab();
    EXPECT_EQ(Count(image, kSilver), 200 - 36);
    EXPECT_EQ(Count(image, kLogoInk), 36);
    // The next line follows one line height later.
    EXPECT_EQ(StepsToNextLine(), 15);
    EXPECT_STREQ(credits.GetCurrentLine(), "x");
}

TEST_F(CreditsTest, MissingBitmapIsShownAsItsText) {
    credits.SetCredits("#61739^", '|');
    credits.SetColor(0, RGB(0, 0, 255));
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);
    Step(15 + 12);
    EXPECT_FALSE(credits.IsBitmapLineScrolling());
    EXPECT_GT(credits.GetBandWidth(), 20);
    const QImage image = Grab();
    // Drawn in the memory picture's default colour (black), not as a normal line in white.
    EXPECT_GT(Count(image, qRgb(0, 0, 0)), 0);
    EXPECT_EQ(Count(image, kWhite), 0);
}

TEST_F(CreditsTest, TimerStepsUntilTheWindowGoes) {
    credits.SetCredits("Title\t|Name", '|');
    credits.SetSpeed(2, 5);
    EXPECT_EQ(credits.GetCurrentSpeed(), 2u);
    EXPECT_EQ(credits.GetSpeed(2), 5);
    // A period of 0 only chooses the index; a bad index changes nothing.
    credits.SetSpeed(0);
    EXPECT_EQ(credits.GetSpeed(0), 70);
    credits.SetSpeed(7, 1);
    EXPECT_EQ(credits.GetCurrentSpeed(), 0u);
    credits.SetSpeed(2);
    ASSERT_TRUE(credits.StartScrolling());
    EXPECT_TRUE(credits.IsScrolling());
    ASSERT_TRUE(corvane::test::WaitFor([&] { return !credits.GetCurrentLine().IsEmpty(); }));
    EXPECT_TRUE(corvane::test::WaitFor([&] { return RowsWith(Grab(), kRed).size() > 3; }));

    credits.DestroyWindow();
    EXPECT_FALSE(credits.IsScrolling());
    EXPECT_EQ(credits.GetLineCount(), 0);
    credits.MoveCredit();  // nothing to draw on, nothing fails
    QTest::qWait(30);
}

TEST_F(CreditsTest, StepsOverlayNothingOnTheWindow) {
    credits.SetCredits("Title\t|Name", '|');
    ASSERT_TRUE(credits.StartScrolling());
    ::KillTimer(credits.m_hWnd, CCreditStatic::kTimerEvent);
    Step(100);
    // Each step shows through a paint of the window: no drawing piles up outside it.
    EXPECT_TRUE(corvane::gdi::OverlayShapes(credits.m_hWnd).empty());
}

}  // namespace
