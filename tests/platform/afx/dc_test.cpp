/*
 * Checks drawing in three settings: memory DCs whose bitmaps are read back pixel by pixel, window
 * DCs used outside painting, and a paint DC inside a paint event. What is drawn on a window
 * outside its paint event is kept as a list of overlay shapes, so those checks read the list
 * instead of pixels. Several tests lean on exclusive-or drawing: the same shape drawn twice must
 * leave nothing behind, on a bitmap as on the overlay. The last test covers the choice of font
 * families and the measures taken from a selected font.
 */
#include "platform/afx/dc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/internal/gdi_shape.h"

namespace {

using corvane::gdi::OverlayKind;
using corvane::gdi::OverlayShapes;

class DcTest : public corvane::test::GuiTest {};

// Paints its client area blue in WM_PAINT.
class BlueWindow : public CWnd {
public:
    int paints = 0;

protected:
    // Runs inside the paint event, so the fill lands on the window itself and adds no overlay
    // shape; the paint test checks both that and the count.
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(0, 0, 255));
        ++paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BlueWindow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// A memory DC with a 32-bit bitmap of the given size filled with one colour.
struct MemoryCanvas {
    // The bitmap must be selected before the fill, which then covers all of it, so a test knows
    // every pixel before it draws.
    MemoryCanvas(int width, int height, COLORREF fill) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, fill);
    }
    // The bitmap is declared after the DC and is therefore destroyed first; putting the old one
    // back here means it is no longer selected by then.
    ~MemoryCanvas() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST_F(DcTest, BitBltCombinesBitmapsByRasterOperation) {
    // The two colours are picked so that each operation below gives a different result. In the red
    // channel, 0x30 and 0x5A give 0x10 for AND, 0x7A for OR and 0x6A for XOR; green and blue share
    // no bits, so OR and XOR differ in red alone.
    const COLORREF src = RGB(0x30, 0xC0, 0x0F);
    const COLORREF dst = RGB(0x5A, 0x0F, 0xF0);
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    // Inverting a COLORREF also sets its unused high byte, so the cases with ~ are masked back to
    // 24 bits before they are compared with GetPixel.
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, src},
        {"SRCAND", SRCAND, src & dst},
        {"SRCPAINT", SRCPAINT, src | dst},
        {"SRCINVERT", SRCINVERT, src ^ dst},
        {"NOTSRCCOPY", NOTSRCCOPY, ~src & 0xFFFFFF},
        {"MERGEPAINT", MERGEPAINT, (~src | dst) & 0xFFFFFF},
        {"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        MemoryCanvas from(4, 4, src);
        MemoryCanvas to(8, 8, dst);
        // The block covers columns and rows 2 to 5, so (3, 3) lies inside it and (6, 6) is the
        // first diagonal pixel past its far corner.
        ASSERT_TRUE(to.dc.BitBlt(2, 2, 4, 4, &from.dc, 0, 0, c.rop)) << c.name;
        EXPECT_EQ(to.dc.GetPixel(3, 3), c.expected) << c.name;
        EXPECT_EQ(to.dc.GetPixel(0, 0), dst) << c.name;  // outside the blit
        EXPECT_EQ(to.dc.GetPixel(6, 6), dst) << c.name;
    }
}

TEST_F(DcTest, MonochromeMasksMakeTransparentBlits) {
    // The classic mask blit: a mask from the background colour, then SRCAND / SRCPAINT.
    const COLORREF key = RGB(255, 0, 255);
    const COLORREF ink = RGB(0, 0, 200);
    MemoryCanvas image(4, 1, key);
    image.dc.SetPixel(1, 0, ink);

    CDC maskDc;
    maskDc.CreateCompatibleDC(nullptr);
    CBitmap mask;
    mask.CreateBitmap(4, 1, 1, 1, nullptr);
    CBitmap* oldMask = maskDc.SelectObject(&mask);
    // A blit from colour to monochrome compares each pixel with the source DC's background colour:
    // equal turns white, anything else black. The key must therefore be set on the image's DC
    // before the blit.
    image.dc.SetBkColor(key);
    maskDc.BitBlt(0, 0, 4, 1, &image.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(maskDc.GetPixel(0, 0), RGB(255, 255, 255));  // background: white
    EXPECT_EQ(maskDc.GetPixel(1, 0), RGB(0, 0, 0));        // ink: black

    // Image with its background blacked out, through the mask (mono -> colour maps white to
    // the background colour and black to the text colour).
    image.dc.SetBkColor(RGB(0, 0, 0));
    image.dc.SetTextColor(RGB(255, 255, 255));
    // The mask's white background arrives as black and its black ink as white, so AND blacks out
    // the key colour at pixel 0 and keeps the ink at pixel 1.
    image.dc.BitBlt(0, 0, 4, 1, &maskDc, 0, 0, SRCAND);

    const COLORREF backdrop = RGB(10, 200, 10);
    MemoryCanvas screen(4, 1, backdrop);
    screen.dc.SetBkColor(RGB(255, 255, 255));
    screen.dc.SetTextColor(RGB(0, 0, 0));
    // With the colours the other way round, AND keeps the backdrop at pixel 0 and clears pixel 1.
    // The OR that follows adds black to the first and the ink to the cleared second, so neither
    // colour mixes with the other.
    screen.dc.BitBlt(0, 0, 4, 1, &maskDc, 0, 0, SRCAND);
    screen.dc.BitBlt(0, 0, 4, 1, &image.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(screen.dc.GetPixel(0, 0), backdrop);
    EXPECT_EQ(screen.dc.GetPixel(1, 0), ink);
    maskDc.SelectObject(oldMask);
}

TEST_F(DcTest, ExclusiveOrDrawingOnABitmapUndoesItself) {
    MemoryCanvas canvas(20, 20, RGB(40, 80, 120));
    // Held by value, so that later drawing on the canvas can be compared with this state.
    const QImage before = *corvane::gdi::ImageOf(canvas.bitmap);
    const RECT r{2, 3, 15, 12};
    canvas.dc.DrawFocusRect(&r);
    EXPECT_NE(*corvane::gdi::ImageOf(canvas.bitmap), before);
    canvas.dc.DrawFocusRect(&r);
    EXPECT_EQ(*corvane::gdi::ImageOf(canvas.bitmap), before);
    canvas.dc.PatBlt(1, 1, 5, 5, DSTINVERT);
    EXPECT_EQ(canvas.dc.GetPixel(2, 2), RGB(255 - 40, 255 - 80, 255 - 120));
    // PatBlt took a width and height of 5 from (1, 1), while this rectangle ends before 6; both
    // cover pixels 1 to 5, so the second inversion restores the first.
    canvas.dc.InvertRect(CRect(1, 1, 6, 6));
    EXPECT_EQ(*corvane::gdi::ImageOf(canvas.bitmap), before);
}

TEST_F(DcTest, TernaryRasterOperationsFollowTheTruthTable) {
    // 0xE20746: where the source is white the pattern shows, elsewhere the destination stays.
    EXPECT_EQ(corvane::gdi::ApplyRop3(0x00E20746, 0x123456, 0xFFFFFF, 0xABCDEF), 0x123456u);
    // The arguments run operation, pattern, source, destination. The byte 0xE2 is the truth table,
    // 11100010 in binary, indexed by the pattern, source and destination bits: with source 0 the
    // result equals the destination bit, with source 1 the pattern bit.
    EXPECT_EQ(corvane::gdi::ApplyRop3(0x00E20746, 0x123456, 0x000000, 0xABCDEF), 0xABCDEFu);
    EXPECT_EQ(corvane::gdi::ApplyRop3(PATINVERT, 0x0000FF, 0, 0x00FF00), 0x00FFFFu);
    EXPECT_EQ(corvane::gdi::ApplyRop3(WHITENESS, 0, 0, 0), 0xFFFFFFu);
}

TEST_F(DcTest, DrawingOutsidePaintGoesToTheWindowsOverlay) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Overlay", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                200, 120, nullptr, nullptr));
    const RECT a{10, 10, 60, 40};
    const RECT b{20, 20, 90, 70};
    {
        CClientDC dc(&window);
        dc.DrawFocusRect(&a);
        dc.DrawFocusRect(&b);
    }
    auto shapes = OverlayShapes(window.m_hWnd);
    // Overlapping exclusive-or shapes are kept apart and in drawing order, so each can be erased
    // without touching the other.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].kind, OverlayKind::kFocusRect);
    EXPECT_TRUE(shapes[0].exclusiveOr);
    EXPECT_EQ(shapes[0].rect.left, 10);
    EXPECT_EQ(shapes[0].rect.bottom, 40);
    ASSERT_NE(corvane::gdi::OverlayWidget(window.m_hWnd), nullptr);

    // The same rectangle drawn again, from another DC, erases it; the other one stays.
    {
        CClientDC dc(&window);
        dc.DrawFocusRect(&a);
    }
    shapes = OverlayShapes(window.m_hWnd);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].rect.left, 20);

    // Drag feedback moves: the last frame is erased, the new one drawn.
    {
        CClientDC dc(&window);
        dc.DrawFocusRect(&b);
        const CRect first(5, 5, 50, 50);
        const CRect second(8, 9, 53, 54);
        dc.DrawDragRect(first, CSize(2, 2), nullptr, CSize(2, 2));
        // The focus rectangle b was erased just before, so these four shapes are the drag frame
        // alone, one for each side.
        EXPECT_EQ(OverlayShapes(window.m_hWnd).size(), 4u);
        dc.DrawDragRect(second, CSize(2, 2), first, CSize(2, 2));
        shapes = OverlayShapes(window.m_hWnd);
        ASSERT_EQ(shapes.size(), 4u);
        // The first frame began at x = 5 and the second begins at 8, so a left edge below 8 would
        // be a leftover of the erased frame.
        for (const auto& s : shapes) {
            EXPECT_EQ(s.kind, OverlayKind::kPattern);
            EXPECT_GE(s.rect.left, 8);
        }
        // Passing no previous rectangle while repeating the current one erases it by exclusive-or;
        // rectangle and thickness must match the last call for the overlay to end up empty.
        dc.DrawDragRect(second, CSize(2, 2), nullptr, CSize(2, 2));
    }
    EXPECT_TRUE(OverlayShapes(window.m_hWnd).empty());

    // Opaque drawing lasts until the window paints again; exclusive-or shapes stay.
    {
        CClientDC dc(&window);
        dc.FillSolidRect(0, 0, 30, 30, RGB(255, 0, 0));
        dc.DrawFocusRect(&a);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(40, 40, CString("hello"));
    }
    shapes = OverlayShapes(window.m_hWnd);
    // The fill, the focus rectangle and the text are listed in the order they were drawn, which
    // puts the text at index 2.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[2].text, "hello");
    { corvane::gdi::PaintScope paint(window.GetClientWidget()); }
    shapes = OverlayShapes(window.m_hWnd);
    // The paint scope dropped the opaque fill and the text, and left the focus rectangle.
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].kind, OverlayKind::kFocusRect);

    // The window shows its overlay in a screenshot.
    const QImage shot = window.GetWidget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    corvane::gdi::ClearOverlay(window.m_hWnd);
    window.DestroyWindow();
}

TEST_F(DcTest, PaintDcPaintsOnTheWindowInsideItsPaintEvent) {
    BlueWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Paint", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 120,
                                80, nullptr, nullptr));
    const QImage shot = window.GetClientWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Rendering the widget with grab() delivers a paint event. The count has only a lower bound,
    // since showing the window may have painted it already.
    EXPECT_GT(window.paints, 0);
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0, 0, 255));
    // Painting drew on the window, not on its overlay.
    EXPECT_TRUE(OverlayShapes(window.m_hWnd).empty());
    window.DestroyWindow();
}

TEST_F(DcTest, FontsMapWindowsNamesToInstalledFamilies) {
    struct Case {
        const char* face;
        BYTE pitch;
        // Several families are allowed because the result depends on the fonts installed where the
        // test runs.
        std::vector<std::string> acceptable;
    };
    const Case cases[] = {
        {"MS Sans Serif", 0, {"DejaVu Sans"}},
        {"Arial", 0, {"Liberation Sans", "DejaVu Sans"}},
        {"Courier New", 0, {"Liberation Mono", "DejaVu Sans Mono"}},
        {"", FIXED_PITCH | FF_MODERN, {"Liberation Mono", "DejaVu Sans Mono"}},
        {"Times New Roman", 0, {"Liberation Serif", "DejaVu Serif"}},
        {"No Such Face", FF_ROMAN, {"Liberation Serif", "DejaVu Serif"}},
    };
    for (const Case& c : cases) {
        // An unknown face falls back on the family bits: "No Such Face" with FF_ROMAN must still
        // give a serif font.
        const std::string family = corvane::gdi::MapFontFamily(c.face, c.pitch);
        EXPECT_NE(std::find(c.acceptable.begin(), c.acceptable.end(), family), c.acceptable.end())
            << c.face << " -> " << family;
    }
    // Negative heights are pixel sizes; text extents come from the mapped font.
    CFont font;
    ASSERT_TRUE(font.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
    EXPECT_EQ(corvane::gdi::FontOf(font).pixelSize(), 20);
    EXPECT_TRUE(corvane::gdi::FontOf(font).bold());
    CDC info;
    info.CreateCompatibleDC(nullptr);
    CFont* old = info.SelectObject(&font);
    // A font selected into a DC cannot be deleted.
    EXPECT_FALSE(::DeleteObject(font.m_hObject));
    const CSize one = info.GetTextExtent(CString("W"));
    const CSize two = info.GetTextExtent(CString("WW"));
    EXPECT_GT(one.cx, 0);
    // Two letters measure exactly twice one, so the extent must carry no extra margin or rounding
    // for each call.
    EXPECT_EQ(two.cx, 2 * one.cx);
    TEXTMETRIC tm{};
    ASSERT_TRUE(info.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 20);
    info.SelectObject(old);
    LOGFONT lf{};
    // The return value is the number of bytes filled in, and the face name is the one asked for,
    // not the family it was mapped to.
    EXPECT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "Arial");
}

}  // namespace
