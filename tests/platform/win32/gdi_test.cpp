// Drawing calls on a memory DC: DrawText's formats, saved DC states and the MM_HIENGLISH
// mapping mode, checked on the pixels of the bitmap drawn on.

#include "platform/win32/gdi.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gui_test_env.h"

namespace gdi_test {
namespace {

using corvane::test::GuiTest;

// The paper colour of a new canvas. It must stay well above the limit in Ink(), or untouched
// pixels would count as text.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory DC drawing on a 32-bit bitmap that starts white.
class Canvas {
public:
    // The bitmap has to be selected before Fill, because FillRect paints on whatever bitmap the DC
    // holds. The fill runs in the new DC's default MM_TEXT mode, so width and height are pixels
    // here.
    Canvas(int width, int height)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateBitmap(width, height, 1, 32, nullptr)) {
        old_ = SelectObject(dc_, bitmap_);
        Fill(RECT{0, 0, width, height}, kWhite);
    }
    // The old bitmap goes back first, since a bitmap still selected in a DC cannot be deleted.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would hold the same handles and release them a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    // Reads the bitmap behind the DC's back, so Pixel() and Ink() take and give device pixels even
    // when a test has changed the mapping mode or the viewport origin.
    const QImage& image() const { return *corvane::gdi::ImageOf(bitmap_); }
    COLORREF Pixel(int x, int y) const {
        // Qt packs a pixel as 0xAARRGGBB and a COLORREF is 0x00BBGGRR, so the value goes through
        // QColor and is not compared raw.
        return corvane::gdi::ColorRefOf(QColor(image().pixel(x, y)));
    }

    // Fills a rectangle given in the DC's current logical units.
    void Fill(const RECT& rect, COLORREF color) const {
        // FillRect takes the brush as an argument and leaves the DC's selected brush alone, so the
        // brush can be deleted right after the call.
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc_, &rect, brush);
        DeleteObject(brush);
    }

    // The device pixels the text left dark (anti-aliased edges included); null when none.
    QRect Ink() const {
        // Starts as a null rectangle; united() with a null one returns the other, so the first
        // dark pixel becomes the whole result and later ones widen it.
        QRect ink;
        const QImage& img = image();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c(img.pixel(x, y));
                // One channel under 200 is enough: a grey of 220 is paper, while pure red is ink
                // because its green and blue are 0. Tests that look for ink therefore avoid a
                // coloured text background.
                if (c.red() < 200 || c.green() < 200 || c.blue() < 200)
                    ink = ink.united(QRect(x, y, 1, 1));
            }
        }
        return ink;
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_ = nullptr;
};

// A font of the given height in the DC's logical units, selected while it lives.
class SelectedFont {
public:
    // Declare it after the canvas and after SetMapMode: it is then destroyed while the DC still
    // exists, and its height is read in the intended units.
    SelectedFont(HDC dc, int height) : dc_(dc) {
        LOGFONT lf{};
        // A negative height asks for the character height without internal leading; a positive one
        // would ask for the height of the whole cell.
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "Arial");
        font_ = CreateFontIndirect(&lf);
        old_ = SelectObject(dc_, font_);
    }
    ~SelectedFont() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

SIZE Extent(HDC dc, const std::string& text) {
    SIZE size{};
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns SIZE.
    EXPECT_TRUE(GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size));
    return size;
}

// The rectangle DT_CALCRECT answers for a text starting at the origin of a box this wide.
RECT Measure(HDC dc, const char* text, UINT format, int width = 1000) {
    // The height starts at 0 because DT_CALCRECT fills it in. The width matters to DT_WORDBREAK,
    // which breaks lines at it.
    RECT r{0, 0, width, 0};
    DrawText(dc, text, -1, &r, format | DT_CALCRECT);
    return r;
}

class GdiTest : public GuiTest {};

TEST_F(GdiTest, DrawTextMeasuresTheLinesItWouldDraw) {
    Canvas canvas(10, 10);
    const HDC dc = canvas.dc();
    SelectedFont font(dc, -16);
    // Any one-line text gives the line height of the font; the two-line case must be exactly twice
    // this, with no extra gap between lines.
    const int line = Extent(dc, "Open").cy;
    struct Case {
        const char* name;
        const char* text;
        UINT format;
        std::string widest;  // the line whose width the rectangle must take
        int lines;
    };
    const Case cases[] = {
        {"single line", "Hello", DT_SINGLELINE, "Hello", 1},
        {"prefix removed", "&Open", DT_SINGLELINE, "Open", 1},
        {"prefix kept", "&Open", DT_SINGLELINE | DT_NOPREFIX, "&Open", 1},
        {"doubled prefix", "Save && Close", DT_SINGLELINE, "Save & Close", 1},
        {"line ends break", "first\r\nsecond line", 0, "second line", 2},
        {"line ends dropped on one line", "first\r\nsecond", DT_SINGLELINE, "firstsecond", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The corner is away from the origin so that a rectangle moved to (0, 0) would be noticed.
        // The right edge starts far out and must shrink to the widest line.
        RECT r{5, 7, 1000, 7};
        const int height = DrawText(dc, c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(r.left, 5);
        EXPECT_EQ(r.top, 7);
        EXPECT_EQ(r.right - r.left, Extent(dc, c.widest).cx);
        EXPECT_EQ(r.bottom - r.top, c.lines * line);
        EXPECT_EQ(height, r.bottom - r.top);
    }

    // Word breaks fit the box: two words a line in a box a little wider than two words.
    const int twoWords = Extent(dc, "one two").cx;
    // Two words and 2 pixels of slack leave no room for a third word, so four words make two
    // lines. The measured width is that of "one two" alone, without the blank at the break or the
    // slack.
    const RECT wrapped = Measure(dc, "one two one two", DT_WORDBREAK, twoWords + 2);
    EXPECT_EQ(wrapped.bottom - wrapped.top, 2 * line);
    EXPECT_EQ(wrapped.right - wrapped.left, twoWords);

    // Nothing is drawn while measuring.
    EXPECT_TRUE(canvas.Ink().isNull());
}

TEST_F(GdiTest, DrawTextPlacesTheTextByItsAlignment) {
    const RECT box{10, 10, 230, 90};
    struct Case {
        const char* name;
        UINT format;
    };
    const Case cases[] = {
        {"top left", DT_SINGLELINE | DT_LEFT | DT_TOP},
        {"centred", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {"bottom right", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(240, 100);
        const HDC dc = canvas.dc();
        SelectedFont font(dc, -16);
        SetBkMode(dc, TRANSPARENT);
        const SIZE size = Extent(dc, "Wide");
        // DrawText takes a rectangle it may write to, so the constant box is copied.
        RECT r = box;
        DrawText(dc, "Wide", -1, &r, c.format);

        // DT_LEFT and DT_TOP are zero and cannot be tested with &, so they are the starting values
        // here. Halving drops a fraction: a text 35 wide in the 220 wide box starts at 10 + 92 =
        // 102, and the cell's one-pixel margin absorbs such rounding.
        int left = box.left;
        if (c.format & DT_CENTER)
            left = box.left + (box.right - box.left - size.cx) / 2;
        else if (c.format & DT_RIGHT)
            left = box.right - size.cx;
        int top = box.top;
        if (c.format & DT_VCENTER)
            top = box.top + (box.bottom - box.top - size.cy) / 2;
        else if (c.format & DT_BOTTOM)
            top = box.bottom - size.cy;
        // The glyphs lie in the text's cell (a pixel of anti-aliasing aside); the cells of the
        // other alignments are far away in this box.
        const QRect cell(left - 1, top - 1, size.cx + 2, size.cy + 2);
        const QRect ink = canvas.Ink();
        ASSERT_FALSE(ink.isNull());
        EXPECT_TRUE(cell.contains(ink))
            << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // A stray dot inside the cell would pass the check above; this one asks for something as
        // wide as a word.
        EXPECT_GT(ink.width(), size.cx / 2);
    }
}

TEST_F(GdiTest, DrawTextClipsToItsBoxUnlessToldNotTo) {
    const char* text = "A caption far too long for its box";
    for (const UINT extra : {0u, DT_NOCLIP}) {
        SCOPED_TRACE(extra ? "DT_NOCLIP" : "clipped");
        Canvas canvas(300, 40);
        const HDC dc = canvas.dc();
        SelectedFont font(dc, -16);
        SetBkMode(dc, TRANSPARENT);
        // The box is 50 pixels wide and the canvas 300, so unclipped text has room to run on
        // visibly.
        RECT box{10, 5, 60, 35};
        DrawText(dc, text, -1, &box, DT_SINGLELINE | extra);
        const QRect ink = canvas.Ink();
        ASSERT_FALSE(ink.isNull());
        // The right edge of 60 is exclusive, so the last clipped column is at most 59. Ink past
        // 100 cannot be explained by anti-aliasing at the edge.
        if (extra == DT_NOCLIP)
            EXPECT_GT(ink.right(), 100);
        else
            EXPECT_LT(ink.right(), 60);
    }
}

TEST_F(GdiTest, DrawTextPaintsInTheDcsColoursAndBackgroundMode) {
    for (const int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode == OPAQUE ? "opaque" : "transparent");
        Canvas canvas(120, 40);
        const HDC dc = canvas.dc();
        SelectedFont font(dc, -20);
        // Pure blue on pure red lets the loop count exact matches: blended edge pixels equal
        // neither colour and are left out of both counts.
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, RGB(255, 0, 0));
        SetBkMode(dc, mode);
        RECT box{0, 0, 120, 40};
        DrawText(dc, "Mm", -1, &box, DT_SINGLELINE);
        int blue = 0;
        int red = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                const COLORREF p = canvas.Pixel(x, y);
                blue += p == RGB(0, 0, 255);
                red += p == RGB(255, 0, 0);
            }
        }
        EXPECT_GT(blue, 0);
        // One comparison covers both modes: some red when opaque, none at all when transparent.
        EXPECT_EQ(red > 0, mode == OPAQUE);
        // Outside the text's cell the bitmap keeps its colour either way.
        EXPECT_EQ(canvas.Pixel(119, 39), kWhite);
    }
}

TEST_F(GdiTest, DrawTextWritesTheShortenedTextBackWhenAsked) {
    Canvas canvas(10, 10);
    const HDC dc = canvas.dc();
    SelectedFont font(dc, -16);
    const std::string original = "C:\\Projects\\Orders\\pages\\customer_details.html";
    // Wide enough for a recognisable start of the path and the dots, and far too narrow for the
    // full text, so shortening must happen.
    const int width = Extent(dc, "C:\\Projects\\...").cx;
    for (const bool modify : {false, true}) {
        SCOPED_TRACE(modify ? "DT_MODIFYSTRING" : "left alone");
        char buffer[80] = {};
        // The path has 46 characters, which leaves room in the buffer; DT_MODIFYSTRING may write a
        // few characters more than it was given.
        std::strcpy(buffer, original.c_str());
        RECT box{0, 0, width, 30};
        DrawText(dc, buffer, -1, &box,
                 DT_SINGLELINE | DT_END_ELLIPSIS | (modify ? DT_MODIFYSTRING : 0u));
        const std::string after(buffer);
        if (!modify) {
            EXPECT_EQ(after, original);
            continue;
        }
        // Stops the test before size() - 3 can wrap round, and demands at least one character
        // ahead of the dots.
        ASSERT_GT(after.size(), 3u);
        EXPECT_EQ(after.substr(after.size() - 3), "...");
        // What precedes the dots must be the untouched beginning of the path, so the cut is at the
        // end and not in the middle.
        EXPECT_EQ(original.compare(0, after.size() - 3, after, 0, after.size() - 3), 0);
        EXPECT_LE(Extent(dc, after).cx, width);
    }
}

TEST_F(GdiTest, RestoreDcGoesBackToASavedStateAndDropsTheLaterOnes) {
    Canvas canvas(10, 10);
    const HDC dc = canvas.dc();
    // Every level gets its own text colour, which later tells which state came back.
    SetTextColor(dc, RGB(1, 1, 1));
    EXPECT_EQ(SaveDC(dc), 1);
    SetTextColor(dc, RGB(2, 2, 2));
    SetMapMode(dc, MM_HIENGLISH);
    SetViewportOrgEx(dc, 5, 6, nullptr);
    // SaveDC answers the depth of the stack, and RestoreDC takes the same number to name a state.
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, RGB(3, 3, 3));
    SetMapMode(dc, MM_TEXT);
    EXPECT_EQ(SaveDC(dc), 3);
    SetTextColor(dc, RGB(4, 4, 4));

    // -1 is the last state saved.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(3, 3, 3));
    EXPECT_FALSE(RestoreDC(dc, 3));  // gone with the restore

    // Restoring level 2 removes it as well, so level 1 is the single state left for the checks
    // below.
    EXPECT_TRUE(RestoreDC(dc, 2));
    EXPECT_EQ(GetTextColor(dc), RGB(2, 2, 2));
    EXPECT_EQ(GetMapMode(dc), MM_HIENGLISH);
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 5);
    EXPECT_EQ(origin.y, 6);

    // With one state saved, 0 names no level and -2 reaches below the bottom. Both must fail
    // without using up level 1, which the next call restores.
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_FALSE(RestoreDC(dc, -2));
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_FALSE(RestoreDC(dc, -1));  // nothing saved any more
    // The stack is empty again, so numbering restarts at 1.
    EXPECT_EQ(SaveDC(dc), 1);

    EXPECT_EQ(SaveDC(nullptr), 0);
    EXPECT_FALSE(RestoreDC(nullptr, -1));
}

TEST_F(GdiTest, RestoreDcSelectsTheSavedObjectsAgain) {
    Canvas first(8, 8);
    const HDC dc = first.dc();
    HBITMAP second = CreateBitmap(8, 8, 1, 32, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const HGDIOBJ oldBrush = SelectObject(dc, red);
    // Without a pen Rectangle draws no outline, so the pixels checked later show the brush alone.
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_EQ(SaveDC(dc), 1);
    SelectObject(dc, blue);
    // If the restore missed the bitmap, the rectangle below would land on this one and its pixel
    // (1, 1) would no longer be black.
    SelectObject(dc, second);
    ASSERT_TRUE(RestoreDC(dc, -1));

    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), red);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), first.bitmap());
    Rectangle(dc, 0, 0, 4, 4);
    EXPECT_EQ(first.Pixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(first.Pixel(6, 6), kWhite);
    EXPECT_EQ(corvane::gdi::ImageOf(second)->pixel(1, 1), QColor(Qt::black).rgb());

    // What the restore put down is free to go; what it selected again is not.
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_TRUE(DeleteObject(second));
    // The restore selected red again, so deleting it must fail until the old brush is put back
    // below.
    EXPECT_FALSE(DeleteObject(red));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    EXPECT_TRUE(DeleteObject(red));
}

TEST_F(GdiTest, HiEnglishMapsThousandthsOfAnInchWithYGoingUp) {
    Canvas canvas(10, 10);
    const HDC dc = canvas.dc();
    SetMapMode(dc, MM_HIENGLISH);
    // The viewport origin is in device pixels whatever the mode, so logical (0, 0) lands on (10,
    // 100).
    SetViewportOrgEx(dc, 10, 100, nullptr);
    struct Case {
        POINT logical;
        POINT device;
    };
    // 96 device pixels per inch.
    const Case cases[] = {
        {{0, 0}, {10, 100}},
        {{1000, -1000}, {106, 196}},
        {{500, 250}, {58, 76}},
        {{-250, -125}, {-14, 112}},
    };
    // Worked through for (500, 250): x is 10 + 500 * 96 / 1000 = 58 and y is 100 - 24 = 76. All
    // coordinates are multiples of 125 units, which is 12 whole pixels, so converting back loses
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.logical.x) + "," + std::to_string(c.logical.y));
        POINT p = c.logical;
        ASSERT_TRUE(LPtoDP(dc, &p, 1));
        EXPECT_EQ(p.x, c.device.x);
        EXPECT_EQ(p.y, c.device.y);
        ASSERT_TRUE(DPtoLP(dc, &p, 1));
        EXPECT_EQ(p.x, c.logical.x);
        EXPECT_EQ(p.y, c.logical.y);
    }
}

TEST_F(GdiTest, HiEnglishShapesLandOnTheMappedPixels) {
    struct Case {
        const char* name;
        POINT viewportOrg;
        RECT logical;
        QRect device;  // the pixels the fill must cover, exactly
    };
    // 500 units are 48 pixels and 250 are 24. In the second case the origin is at y 48, so logical
    // y 500 is row 0 and 250 is row 24, while x 250 to 750 covers columns 24 to 71.
    const Case cases[] = {
        {"from the top left corner", {0, 0}, {0, 0, 500, -250}, QRect(0, 0, 48, 24)},
        {"origin at the bottom", {0, 48}, {250, 500, 750, 250}, QRect(24, 0, 48, 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The white fill of the constructor happens before the mode changes; in MM_HIENGLISH the
        // same numbers would cover a different area.
        Canvas canvas(96, 48);
        SetMapMode(canvas.dc(), MM_HIENGLISH);
        SetViewportOrgEx(canvas.dc(), c.viewportOrg.x, c.viewportOrg.y, nullptr);
        canvas.Fill(c.logical, RGB(0, 0, 0));
        EXPECT_EQ(canvas.Ink(), c.device);
    }
}

// Extents, metrics and DrawText answer in logical units, whatever the mapping mode: a font
// of the same device size measures the same once converted.
TEST_F(GdiTest, TextMeasuresAreLogicalUnitsInEveryMappingMode) {
    struct Case {
        const char* name;
        int mapMode;
        int fontHeight;        // logical: about 14 device pixels either way
        double unitsPerPixel;  // logical units per device pixel
    };
    // MM_TEXT must come first, because its extent is the baseline for the other mode. 146 units at
    // 1000 / 96 units per pixel are about 14 pixels.
    const Case cases[] = {
        {"MM_TEXT", MM_TEXT, -14, 1.0},
        {"MM_HIENGLISH", MM_HIENGLISH, -146, 1000.0 / 96},
    };
    SIZE pixels{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(10, 10);
        const HDC dc = canvas.dc();
        SetMapMode(dc, c.mapMode);
        SelectedFont font(dc, c.fontHeight);
        const SIZE size = Extent(dc, "Hello");
        if (c.mapMode == MM_TEXT)
            pixels = size;
        // The tolerance is one device pixel expressed in logical units: 1 in MM_TEXT and about
        // 10.4 in MM_HIENGLISH.
        EXPECT_NEAR(size.cx, pixels.cx * c.unitsPerPixel, c.unitsPerPixel);
        EXPECT_NEAR(size.cy, pixels.cy * c.unitsPerPixel, c.unitsPerPixel);

        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_NEAR(tm.tmHeight, size.cy, 1);

        RECT r{0, 0, 100000, 0};
        const int height = DrawText(dc, "Hello", -1, &r, DT_SINGLELINE | DT_CALCRECT);
        EXPECT_EQ(r.right, size.cx);
        // The rectangle's bottom is negative when y goes up, but the returned height is positive
        // in both modes, so the sign is removed here and checked separately below.
        EXPECT_EQ(std::abs(r.bottom), size.cy);
        EXPECT_EQ(height, size.cy);
        // Down the page is down the y axis in MM_TEXT, and the other way in MM_HIENGLISH.
        EXPECT_EQ(r.bottom > 0, c.mapMode == MM_TEXT);
    }
}

}  // namespace
}  // namespace gdi_test
