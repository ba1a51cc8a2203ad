// DrawState's pictures and effects, ScrollDC on bitmaps and windows, and the ternary raster
// operations on bitmaps and on a window being painted, checked on pixels.

#include "platform/win32/gdi_state.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/core/resources.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/resources.h"

namespace gdi_state_test {
namespace {

using corvane::test::GuiTest;

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kHilight = RGB(255, 255, 255);

// A memory DC on a 32-bit bitmap filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateBitmap(width, height, 1, 32, nullptr)) {
        old_ = SelectObject(dc_, bitmap_);
        Fill(RECT{0, 0, width, height}, fill);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    const QImage& image() const { return *corvane::gdi::ImageOf(bitmap_); }
    COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }
    void Fill(const RECT& rect, COLORREF color) const {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc_, &rect, brush);
        DeleteObject(brush);
    }
    // Bounds of the pixels that differ from a colour.
    QRect Changed(COLORREF from) const {
        QRect r;
        for (int y = 0; y < image().height(); ++y)
            for (int x = 0; x < image().width(); ++x)
                if (Pixel(x, y) != from)
                    r = r.united(QRect(x, y, 1, 1));
        return r;
    }
    int Count(COLORREF color) const {
        int n = 0;
        for (int y = 0; y < image().height(); ++y)
            for (int x = 0; x < image().width(); ++x)
                n += Pixel(x, y) == color ? 1 : 0;
        return n;
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_ = nullptr;
};

// Every ternary operation is a truth table over (pattern, source, destination): with the
// pattern 0xF0, the source 0xCC and the destination 0xAA in every channel, each bit of a
// channel is one row of the table, so the result must be the operation's index byte.
constexpr BYTE kP = 0xF0;
constexpr BYTE kS = 0xCC;
constexpr BYTE kD = 0xAA;

struct RopCase {
    const char* name;
    DWORD rop;
};
const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY},     {"SRCAND", SRCAND},           {"SRCPAINT", SRCPAINT},
    {"SRCINVERT", SRCINVERT}, {"MERGEPAINT", MERGEPAINT},   {"NOTSRCCOPY", NOTSRCCOPY},
    {"SRCERASE", SRCERASE},   {"NOTSRCERASE", NOTSRCERASE}, {"MERGECOPY", MERGECOPY},
    {"DSPDxax", DSPDxax},
};

COLORREF Grey(BYTE v) {
    return RGB(v, v, v);
}

using GdiStateTest = GuiTest;

TEST_F(GdiStateTest, BlitsOnBitmapsFollowEachOperationsTruthTable) {
    for (const RopCase& c : kRops) {
        Canvas source(2, 2, Grey(kS));
        Canvas target(6, 6, Grey(kD));
        HBRUSH pattern = CreateSolidBrush(Grey(kP));
        HGDIOBJ old = SelectObject(target.dc(), pattern);
        ASSERT_TRUE(BitBlt(target.dc(), 2, 2, 2, 2, source.dc(), 0, 0, c.rop)) << c.name;
        const BYTE index = static_cast<BYTE>(c.rop >> 16);
        EXPECT_EQ(target.Pixel(3, 3), Grey(index)) << c.name;
        EXPECT_EQ(target.Pixel(1, 1), Grey(kD)) << c.name;
        EXPECT_EQ(target.Pixel(4, 4), Grey(kD)) << c.name;
        SelectObject(target.dc(), old);
        DeleteObject(pattern);
    }
}

// The transparent drawing of owner-drawn lists: a monochrome mask of the key colour, then the
// brush through the mask (0xE20746) on a copy of the picture, then the copy to the target.
TEST_F(GdiStateTest, MaskedPatternPaintsTheBrushWhereTheKeyColourWas) {
    const COLORREF key = RGB(255, 255, 255);
    const COLORREF ink = RGB(0, 0, 160);
    const COLORREF back = RGB(0, 0, 128);  // a selected entry's background
    Canvas picture(3, 1, key);
    SetPixel(picture.dc(), 1, 0, ink);

    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    SetBkColor(picture.dc(), key);
    BitBlt(maskDc, 0, 0, 3, 1, picture.dc(), 0, 0, SRCCOPY);

    Canvas copy(3, 1, RGB(0, 0, 0));
    BitBlt(copy.dc(), 0, 0, 3, 1, picture.dc(), 0, 0, SRCCOPY);
    HBRUSH brush = CreateSolidBrush(back);
    HGDIOBJ oldBrush = SelectObject(copy.dc(), brush);
    SetTextColor(copy.dc(), RGB(0, 0, 0));
    SetBkColor(copy.dc(), RGB(255, 255, 255));
    ASSERT_TRUE(BitBlt(copy.dc(), 0, 0, 3, 1, maskDc, 0, 0, DSPDxax));
    EXPECT_EQ(copy.Pixel(0, 0), back);
    EXPECT_EQ(copy.Pixel(1, 0), ink);
    EXPECT_EQ(copy.Pixel(2, 0), back);

    SelectObject(copy.dc(), oldBrush);
    DeleteObject(brush);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

// A monochrome pattern takes the DC's colours when it is drawn: clear bits the text colour,
// set bits the background colour; a colour pattern keeps its own. The monochrome pattern is
// made from bits and from a one-bit picture resource alike.
TEST_F(GdiStateTest, MonochromePatternsTakeTheColoursOfTheDc) {
    const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP fromBits = CreateBitmap(8, 8, 1, 1, rows);
    QImage picture(8, 8, QImage::Format_Mono);
    picture.setColor(0, qRgb(0, 0, 0));
    picture.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, (x + y) % 2 == 0 ? 1 : 0);
    static const QByteArray encoded = corvane::res::EncodePng(picture);
    constexpr UINT kPictureId = 29771;
    corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kPictureId,
                                corvane::res::BytesOf(encoded));
    HBITMAP fromResource = LoadBitmap(nullptr, MAKEINTRESOURCE(kPictureId));
    ASSERT_NE(fromResource, nullptr);
    const COLORREF ink = RGB(192, 192, 192);
    const COLORREF paper = RGB(0, 0, 160);
    for (HBITMAP bitmap : {fromBits, fromResource}) {
        HBRUSH brush = CreatePatternBrush(bitmap);
        Canvas target(8, 8, RGB(0, 255, 0));
        SetTextColor(target.dc(), ink);
        SetBkColor(target.dc(), paper);
        const RECT all{0, 0, 8, 8};
        FillRect(target.dc(), &all, brush);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(target.Pixel(x, y), (x + y) % 2 == 0 ? paper : ink) << x << "," << y;
        DeleteObject(brush);
    }
    Canvas colours(2, 1, RGB(255, 255, 255));
    SetPixel(colours.dc(), 1, 0, RGB(10, 20, 30));
    HBRUSH own = CreatePatternBrush(colours.bitmap());
    Canvas target(2, 1, RGB(0, 255, 0));
    SetTextColor(target.dc(), ink);
    SetBkColor(target.dc(), paper);
    const RECT row{0, 0, 2, 1};
    FillRect(target.dc(), &row, own);
    EXPECT_EQ(target.Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(target.Pixel(1, 0), RGB(10, 20, 30));
    DeleteObject(own);
    DeleteObject(fromBits);
    DeleteObject(fromResource);
}

// Paints its client area in one colour, then runs a blit from a bitmap.
class BlitWindow : public CWnd {
public:
    COLORREF backdrop = Grey(kD);
    COLORREF pattern = Grey(kP);
    HDC source = nullptr;
    DWORD rop = SRCCOPY;
    int paints = 0;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, 40, 40, backdrop);
        HBRUSH brush = CreateSolidBrush(pattern);
        HGDIOBJ old = ::SelectObject(dc.m_hDC, brush);
        ::BitBlt(dc.m_hDC, 10, 10, 4, 4, source, 0, 0, rop);
        ::SelectObject(dc.m_hDC, old);
        DeleteObject(brush);
        ++paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BlitWindow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

QColor Shown(BlitWindow& window, int x, int y) {
    window.GetClientWidget()->update();
    return window.GetClientWidget()->grab().toImage().pixelColor(x, y);
}

TEST_F(GdiStateTest, BlitsOnAWindowBeingPaintedCombineWithWhatItShows) {
    BlitWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Blit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 80, 60,
                                nullptr, nullptr));
    // Source-and-destination operations the painter computes exactly.
    const DWORD exact[] = {SRCCOPY,    SRCAND,     SRCPAINT, SRCINVERT,
                           MERGEPAINT, NOTSRCCOPY, SRCERASE, NOTSRCERASE};
    Canvas source(4, 4, Grey(kS));
    window.source = source.dc();
    for (DWORD rop : exact) {
        window.rop = rop;
        const QColor shown = Shown(window, 11, 11);
        const BYTE index = static_cast<BYTE>(rop >> 16);
        EXPECT_EQ(shown, QColor(index, index, index)) << std::hex << rop;
        EXPECT_EQ(Shown(window, 5, 5), QColor(kD, kD, kD));
    }
    // The brush through a mask: pattern where the mask is white, the window elsewhere.
    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);  // black
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    PatBlt(maskDc, 0, 0, 2, 4, WHITENESS);
    window.source = maskDc;
    window.rop = DSPDxax;
    window.pattern = RGB(200, 0, 0);
    window.backdrop = RGB(0, 90, 0);
    SetTextColor(maskDc, RGB(0, 0, 0));
    EXPECT_EQ(Shown(window, 10, 12), QColor(200, 0, 0));
    EXPECT_EQ(Shown(window, 13, 12), QColor(0, 90, 0));
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
    window.DestroyWindow();
}

// A 4x4 bitmap: white with a black pixel at (1, 1) and a light grey one at (2, 1).
HBITMAP MarkedBitmap() {
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    QImage* image = corvane::gdi::ImageOf(bitmap);
    image->fill(Qt::white);
    image->setPixel(1, 1, qRgb(0, 0, 0));
    image->setPixel(2, 1, qRgb(230, 230, 230));
    return bitmap;
}

TEST_F(GdiStateTest, DrawStateDrawsABitmapAsItIsEmbossedOrInOneColour) {
    HBITMAP bitmap = MarkedBitmap();
    const auto data = reinterpret_cast<LPARAM>(bitmap);
    {
        Canvas canvas(10, 10, kFace);
        ASSERT_TRUE(
            DrawState(canvas.dc(), nullptr, nullptr, data, 0, 3, 3, 0, 0, DST_BITMAP | DSS_NORMAL));
        EXPECT_EQ(canvas.Pixel(4, 4), RGB(0, 0, 0));
        EXPECT_EQ(canvas.Pixel(3, 3), RGB(255, 255, 255));
        EXPECT_EQ(canvas.Changed(kFace), QRect(3, 3, 4, 4));
    }
    {
        // Only the ink shows: the dark pixel in the shadow colour, its rim below right lit.
        Canvas canvas(10, 10, kFace);
        ASSERT_TRUE(DrawState(canvas.dc(), nullptr, nullptr, data, 0, 3, 3, 0, 0,
                              DST_BITMAP | DSS_DISABLED));
        EXPECT_EQ(canvas.Pixel(4, 4), kShadow);
        EXPECT_EQ(canvas.Pixel(5, 5), kHilight);
        EXPECT_EQ(canvas.Pixel(5, 4), kFace);  // the light grey pixel is not ink
        EXPECT_EQ(canvas.Changed(kFace), QRect(4, 4, 2, 2));
    }
    {
        Canvas canvas(10, 10, kFace);
        HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
        ASSERT_TRUE(
            DrawState(canvas.dc(), red, nullptr, data, 0, 3, 3, 0, 0, DST_BITMAP | DSS_MONO));
        EXPECT_EQ(canvas.Pixel(4, 4), RGB(220, 0, 0));
        EXPECT_EQ(canvas.Changed(kFace), QRect(4, 4, 1, 1));
        DeleteObject(red);
    }
    DeleteObject(bitmap);
}

TEST_F(GdiStateTest, DrawStateBlendsAnIconOverTheBackground) {
    // Transparent border, opaque blue inside.
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    HICON icon = corvane::win::IconFromImage(picture);
    const auto data = reinterpret_cast<LPARAM>(icon);
    {
        Canvas canvas(16, 16, kFace);
        ASSERT_TRUE(DrawState(canvas.dc(), nullptr, nullptr, data, 0, 4, 4, 8, 8, DST_ICON));
        EXPECT_EQ(canvas.Pixel(7, 7), RGB(0, 0, 255));
        EXPECT_EQ(canvas.Changed(kFace), QRect(6, 6, 4, 4));
    }
    {
        Canvas canvas(16, 16, kFace);
        ASSERT_TRUE(
            DrawState(canvas.dc(), nullptr, nullptr, data, 0, 4, 4, 8, 8, DST_ICON | DSS_DISABLED));
        EXPECT_EQ(canvas.Pixel(7, 7), kShadow);
        EXPECT_EQ(canvas.Pixel(10, 10), kHilight);
        EXPECT_EQ(canvas.Count(RGB(0, 0, 255)), 0);
    }
    {
        // In one colour, an icon's every opaque pixel is ink.
        Canvas canvas(16, 16, kFace);
        HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
        ASSERT_TRUE(
            DrawState(canvas.dc(), green, nullptr, data, 0, 4, 4, 8, 8, DST_ICON | DSS_MONO));
        EXPECT_EQ(canvas.Count(RGB(0, 160, 0)), 16);
        DeleteObject(green);
    }
    DestroyIcon(icon);
}

TEST_F(GdiStateTest, DrawStateTextKeepsOrReadsTheMnemonicAmpersand) {
    Canvas plain(120, 30, kFace);
    Canvas prefixed(120, 30, kFace);
    const char* text = "&Wide";
    ASSERT_TRUE(DrawState(plain.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2, 0,
                          0, DST_TEXT));
    ASSERT_TRUE(DrawState(prefixed.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2,
                          0, 0, DST_PREFIXTEXT));
    const QRect withAmpersand = plain.Changed(kFace);
    const QRect withMnemonic = prefixed.Changed(kFace);
    ASSERT_FALSE(withMnemonic.isNull());
    // The ampersand is drawn as a character by DST_TEXT only; DST_PREFIXTEXT underlines W.
    EXPECT_GT(withAmpersand.width(), withMnemonic.width());
    EXPECT_GT(withMnemonic.bottom(), withAmpersand.bottom());
    // A length in wData draws only that much of the text.
    Canvas shorter(120, 30, kFace);
    ASSERT_TRUE(DrawState(shorter.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(text), 2, 2, 2,
                          0, 0, DST_TEXT));
    EXPECT_LT(shorter.Changed(kFace).width(), withAmpersand.width());
}

TEST_F(GdiStateTest, DisabledTextIsEmbossedAndMonoTextTakesTheBrush) {
    const char* text = "Mill";
    const auto data = reinterpret_cast<LPARAM>(text);
    Canvas normal(80, 30, kFace);
    Canvas disabled(80, 30, kFace);
    Canvas mono(80, 30, kFace);
    SetTextColor(disabled.dc(), RGB(0, 0, 0));
    ASSERT_TRUE(DrawState(normal.dc(), nullptr, nullptr, data, 0, 2, 2, 0, 0, DST_TEXT));
    ASSERT_TRUE(
        DrawState(disabled.dc(), nullptr, nullptr, data, 0, 2, 2, 0, 0, DST_TEXT | DSS_DISABLED));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_TRUE(DrawState(mono.dc(), red, nullptr, data, 0, 2, 2, 0, 0, DST_TEXT | DSS_MONO));
    DeleteObject(red);
    EXPECT_GT(normal.Count(RGB(0, 0, 0)), 0);
    // Embossed: the lit copy reaches one pixel further; nothing in the text colour.
    EXPECT_EQ(disabled.Changed(kFace).bottomRight(),
              normal.Changed(kFace).bottomRight() + QPoint(1, 1));
    EXPECT_GT(disabled.Count(kHilight), 0);
    EXPECT_GT(disabled.Count(kShadow), 0);
    EXPECT_EQ(disabled.Count(RGB(0, 0, 0)), 0);
    EXPECT_GT(mono.Count(RGB(255, 0, 0)), 0);
    EXPECT_EQ(mono.Count(RGB(0, 0, 0)), 0);
    // The DC's colours and mode are as they were.
    EXPECT_EQ(GetTextColor(disabled.dc()), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(disabled.dc()), OPAQUE);
}

struct OutputCall {
    HDC dc;
    LPARAM lData;
    WPARAM wData;
    int cx;
    int cy;
};
std::vector<OutputCall> g_outputCalls;

// Fills everything it is given, and more, in the colour passed as lData.
BOOL FillOutput(HDC dc, LPARAM lData, WPARAM wData, int cx, int cy) {
    g_outputCalls.push_back(OutputCall{dc, lData, wData, cx, cy});
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(lData));
    RECT all{-5, -5, cx + 5, cy + 5};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    return TRUE;
}

TEST_F(GdiStateTest, ComplexPicturesAreDrawnByTheCallbackAtTheirPlace) {
    g_outputCalls.clear();
    Canvas canvas(20, 20, kFace);
    ASSERT_TRUE(
        DrawState(canvas.dc(), nullptr, FillOutput, RGB(0, 0, 0), 7, 4, 5, 6, 3, DST_COMPLEX));
    ASSERT_EQ(g_outputCalls.size(), 1u);
    EXPECT_EQ(g_outputCalls[0].dc, canvas.dc());
    EXPECT_EQ(g_outputCalls[0].wData, 7u);
    EXPECT_EQ(g_outputCalls[0].cx, 6);
    EXPECT_EQ(g_outputCalls[0].cy, 3);
    // The callback's origin is (4, 5) and its drawing stays in its 6 x 3 cell.
    EXPECT_EQ(canvas.Changed(kFace), QRect(4, 5, 6, 3));
    // With an effect the callback draws on a bitmap of its own; its ink takes the brush.
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    ASSERT_TRUE(DrawState(canvas.dc(), blue, FillOutput, RGB(0, 0, 0), 0, 12, 12, 3, 3,
                          DST_COMPLEX | DSS_MONO));
    DeleteObject(blue);
    ASSERT_EQ(g_outputCalls.size(), 2u);
    EXPECT_NE(g_outputCalls[1].dc, canvas.dc());
    EXPECT_EQ(canvas.Count(RGB(0, 0, 200)), 9);
}

TEST_F(GdiStateTest, DrawStateFailsOnWhatItCannotDraw) {
    Canvas canvas(8, 8, kFace);
    const char* text = "x";
    EXPECT_FALSE(DrawState(nullptr, nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 0, 0, 0, 0,
                           DST_TEXT));
    EXPECT_FALSE(DrawState(canvas.dc(), nullptr, nullptr, 0, 0, 0, 0, 0, 0, DST_TEXT));
    EXPECT_FALSE(DrawState(canvas.dc(), nullptr, nullptr, 0x1234, 0, 0, 0, 0, 0, DST_BITMAP));
    EXPECT_FALSE(DrawState(canvas.dc(), nullptr, nullptr, 0, 0, 0, 0, 4, 4, DST_COMPLEX));
    EXPECT_FALSE(DrawState(canvas.dc(), nullptr, nullptr, 0, 0, 0, 0, 4, 4, 0x0009));
    EXPECT_EQ(canvas.Changed(kFace), QRect());
}

TEST_F(GdiStateTest, ScrollUncoveredIsTheScrolledAreaNothingMovedInto) {
    struct Case {
        const char* name;
        RECT scroll;
        bool clipped;
        RECT clip;
        int dx;
        int dy;
        RECT expected;
    };
    const Case cases[] = {
        {"up one", {0, 0, 10, 10}, false, {}, 0, -1, {0, 9, 10, 10}},
        {"down two", {0, 0, 10, 10}, false, {}, 0, 2, {0, 0, 10, 2}},
        {"left three", {0, 0, 10, 10}, false, {}, -3, 0, {7, 0, 10, 10}},
        {"diagonal", {0, 0, 10, 10}, false, {}, 2, 2, {0, 0, 10, 10}},
        {"band of a wider area", {0, 0, 30, 20}, true, {10, 0, 20, 20}, 0, -1, {10, 19, 20, 20}},
        {"all of it", {0, 0, 10, 10}, false, {}, 0, 15, {0, 0, 10, 10}},
        {"nothing moves", {0, 0, 10, 10}, false, {}, 0, 0, {0, 0, 0, 0}},
        {"clip outside", {0, 0, 10, 10}, true, {20, 20, 30, 30}, 0, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RECT r =
            corvane::gdi::ScrollUncovered(c.scroll, c.clipped ? &c.clip : nullptr, c.dx, c.dy);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
}

TEST_F(GdiStateTest, ScrollDcMovesABitmapsPixelsInsideTheClip) {
    // Rows of distinct colours; the band x in [4, 8) scrolls up one row.
    Canvas canvas(12, 6, RGB(0, 0, 0));
    for (int y = 0; y < 6; ++y)
        canvas.Fill(RECT{0, y, 12, y + 1}, RGB(10 * y, 100, 0));
    const RECT scroll{0, 0, 12, 6};
    const RECT band{4, 0, 8, 6};
    RECT update{};
    ASSERT_TRUE(ScrollDC(canvas.dc(), 0, -1, &scroll, &band, nullptr, &update));
    EXPECT_EQ(canvas.Pixel(5, 0), RGB(10, 100, 0));  // row 1 moved to row 0
    EXPECT_EQ(canvas.Pixel(5, 4), RGB(50, 100, 0));
    EXPECT_EQ(canvas.Pixel(5, 5), RGB(50, 100, 0));  // uncovered: left as it was
    EXPECT_EQ(canvas.Pixel(3, 0), RGB(0, 100, 0));   // outside the band: unchanged
    EXPECT_EQ(canvas.Pixel(8, 2), RGB(20, 100, 0));
    EXPECT_EQ(update.left, 4);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.right, 8);
    EXPECT_EQ(update.bottom, 6);

    // Sideways, logical units shifted by the window origin.
    SetWindowOrgEx(canvas.dc(), -2, 0, nullptr);
    canvas.Fill(RECT{-2, 0, 10, 6}, RGB(0, 0, 0));
    SetPixel(canvas.dc(), 1, 1, RGB(255, 0, 0));  // device (3, 1)
    const RECT area{0, 0, 8, 6};                  // device x in [2, 10)
    ASSERT_TRUE(ScrollDC(canvas.dc(), 3, 0, &area, nullptr, nullptr, &update));
    EXPECT_EQ(canvas.Pixel(4, 1), RGB(255, 0, 0));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, 3);
    EXPECT_FALSE(ScrollDC(nullptr, 0, 1, nullptr, nullptr, nullptr, &update));
}

TEST_F(GdiStateTest, ScrollDcOnAWindowRepaintsWhatItShows) {
    BlitWindow window;
    Canvas source(4, 4, Grey(kS));
    window.source = source.dc();
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Scroll", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 80,
                                60, nullptr, nullptr));
    window.GetClientWidget()->grab();
    corvane::win::PumpMessages();
    const int before = window.paints;
    CClientDC dc(&window);
    const RECT scroll{0, 0, 40, 40};
    RECT update{};
    ASSERT_TRUE(ScrollDC(dc.m_hDC, 0, -4, &scroll, &scroll, nullptr, &update));
    EXPECT_EQ(update.top, 36);
    EXPECT_EQ(update.bottom, 40);
    EXPECT_TRUE(corvane::test::WaitFor([&] { return window.paints > before; }));
    window.DestroyWindow();
}

}  // namespace

namespace {

// An 8-bit picture of 3 by 2 with a four-colour table; rows padded to 4 bytes.
struct Dib8 {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[4]{};
};

TEST_F(GuiTest, SetDIBitsToDeviceCopiesEightBitRowsThroughTheColourTable) {
    Dib8 dib;
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = 3;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 8;
    dib.header.biCompression = BI_RGB;
    dib.header.biClrUsed = 4;
    dib.colors[0] = {0, 0, 0, 0};
    dib.colors[1] = {0, 0, 255, 0};  // red
    dib.colors[2] = {0, 255, 0, 0};  // green
    dib.colors[3] = {255, 0, 0, 0};  // blue
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&dib);
    // Stored first: the bottom row when bottom-up, the top row when top-down.
    const unsigned char bits[] = {1, 2, 3, 0, 3, 2, 1, 0};
    const unsigned char bad[] = {1, 2, 4, 0, 3, 2, 1, 0};
    struct Case {
        const char* name;
        LONG height;
        int xSrc, ySrc;
        DWORD width, rows;
        const unsigned char* data;
        int result;
        std::vector<COLORREF> shown;  // the canvas's 3 by 2 pixels, top row first
    };
    const COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255),
                   W = RGB(255, 255, 255);
    const Case cases[] = {
        {"bottom-up", 2, 0, 0, 3, 2, bits, 2, {B, G, R, R, G, B}},
        {"top-down", -2, 0, 0, 3, 2, bits, 2, {R, G, B, B, G, R}},
        {"bottom-up, the lower right part", 2, 1, 0, 2, 1, bits, 2, {G, B, W, W, W, W}},
        {"top-down, the lower right part", -2, 1, 1, 2, 1, bits, 2, {G, R, W, W, W, W}},
        {"an index past the table", 2, 0, 0, 3, 2, bad, 0, {W, W, W, W, W, W}},
        {"a part outside the picture", 2, 2, 0, 2, 2, bits, 0, {W, W, W, W, W, W}},
    };
    for (const Case& c : cases) {
        dib.header.biHeight = c.height;
        Canvas canvas(3, 2, W);
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, c.width, c.rows, c.xSrc, c.ySrc, 0, 2,
                                    c.data, info, DIB_RGB_COLORS),
                  c.result)
            << c.name;
        std::vector<COLORREF> shown;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                shown.push_back(canvas.Pixel(x, y));
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    dib.header.biHeight = 2;
    dib.header.biBitCount = 4;
    Canvas canvas(3, 2, W);
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 3, 2, 0, 0, 0, 2, bits, info, DIB_RGB_COLORS), 0)
        << "only 8 bits per pixel";
}

}  // namespace
}  // namespace gdi_state_test
