// Image lists: masks from a key colour or a mask bitmap, drawing through a DC, editing the
// list, and the drag image on a window's overlay.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <optional>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/image_list.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"

namespace image_list_test {
namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr UINT kStripId = 9401;

// Two 4 x 4 images side by side: red with the key colour at (0, 0), green with it at (1, 1).
QImage Strip() {
    QImage strip(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            strip.setPixel(x, y, x < 4 ? qRgb(200, 0, 0) : qRgb(0, 160, 0));
    }
    strip.setPixel(0, 0, qRgb(255, 0, 255));
    strip.setPixel(5, 1, qRgb(255, 0, 255));
    return strip;
}

void LoadStrip(CBitmap& bitmap) {
    bitmap.Attach(corvane::gdi::BitmapFromImage(Strip()));
}

// A memory DC on a 10 x 10 blue bitmap.
class Canvas {
public:
    Canvas() {
        bitmap_.CreateBitmap(10, 10, 1, 32, nullptr);
        dc_.CreateCompatibleDC(nullptr);
        dc_.SelectObject(&bitmap_);
        CBrush blue(kBlue);
        CRect all(0, 0, 10, 10);
        dc_.FillRect(&all, &blue);
    }
    CDC* dc() { return &dc_; }
    COLORREF At(int x, int y) { return ::GetPixel(dc_.GetSafeHdc(), x, y); }

private:
    CBitmap bitmap_;
    CDC dc_;
};

using ImageListTest = corvane::test::GuiTest;

// Masked pixels show what was there (or the list's background colour in normal drawing);
// a list without a mask draws the key colour as it is; the DC's own colours do not change
// the mask.
TEST_F(ImageListTest, DrawHonoursTheMask) {
    struct Case {
        const char* name;
        UINT flags;
        bool maskBitmap;  // the mask comes as a bitmap (white transparent), not a key colour
        COLORREF background;
        UINT style;
        bool dcColours;  // the DC's text and background colours set to something else first
        COLORREF masked;
    };
    const Case cases[] = {
        {"normal without background", ILC_MASK, false, CLR_NONE, ILD_NORMAL, false, kBlue},
        {"normal with background", ILC_MASK, false, kYellow, ILD_NORMAL, false, kYellow},
        {"transparent ignores the background", ILC_MASK, false, kYellow, ILD_TRANSPARENT, false,
         kBlue},
        {"mask bitmap", ILC_MASK, true, CLR_NONE, ILD_TRANSPARENT, false, kBlue},
        {"no mask: key colour drawn", ILC_COLOR32, false, CLR_NONE, ILD_TRANSPARENT, false, kKey},
        {"DC colours do not leak", ILC_MASK, false, CLR_NONE, ILD_TRANSPARENT, true, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageList list;
        ASSERT_TRUE(list.Create(4, 4, c.flags, 2, 0));
        CBitmap strip;
        LoadStrip(strip);
        if (c.maskBitmap) {
            // 8 pixels a row, rows of 16 bits: only (5, 1) is set.
            const unsigned char bits[] = {0, 0, 0x04, 0, 0, 0, 0, 0};
            CBitmap mask;
            ASSERT_TRUE(mask.CreateBitmap(8, 4, 1, 1, bits));
            EXPECT_EQ(list.Add(&strip, &mask), 0);
        } else {
            EXPECT_EQ(list.Add(&strip, kKey), 0);
        }
        EXPECT_EQ(list.GetImageCount(), 2);
        list.SetBkColor(c.background);
        Canvas canvas;
        if (c.dcColours) {
            canvas.dc()->SetTextColor(kYellow);
            canvas.dc()->SetBkColor(kRed);
        }
        ASSERT_TRUE(list.Draw(canvas.dc(), 1, CPoint(2, 2), c.style));
        EXPECT_EQ(canvas.At(3, 3), c.masked);  // image pixel (1, 1)
        EXPECT_EQ(canvas.At(2, 2), kGreen);
        EXPECT_EQ(canvas.At(5, 5), kGreen);
        EXPECT_EQ(canvas.At(6, 6), kBlue);  // beside the image
        EXPECT_EQ(canvas.At(1, 1), kBlue);
    }
}

// Lists made from a bitmap resource, edited, and turned into icons.
TEST_F(ImageListTest, ListsFromResourcesEditAndGiveIcons) {
    static const QByteArray png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        Strip().save(&buffer, "PNG");
        return bytes;
    }();
    corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kStripId,
                                std::span(reinterpret_cast<const unsigned char*>(png.constData()),
                                          static_cast<size_t>(png.size())));
    CImageList list;
    ASSERT_TRUE(list.Create(kStripId, 4, 0, kKey));
    EXPECT_FALSE(CImageList().Create(kStripId + 1, 4, 0, kKey));
    ASSERT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(qAlpha(list.ImageAt(0).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(list.ImageAt(1).pixel(1, 1)), 0);
    EXPECT_EQ(list.ImageAt(1).pixel(2, 2), qRgb(0, 160, 0));

    const HICON icon = list.ExtractIcon(1);
    ASSERT_NE(icon, nullptr);
    const QImage iconImage = corvane::win::IconOf(icon).pixmap(4, 4).toImage();
    EXPECT_EQ(iconImage.pixel(2, 2), qRgb(0, 160, 0));
    EXPECT_EQ(qAlpha(iconImage.pixel(1, 1)), 0);
    EXPECT_EQ(list.Add(icon), 2);
    EXPECT_EQ(list.ImageAt(2).pixel(2, 2), qRgb(0, 160, 0));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(corvane::win::IconOf(icon).isNull());
    EXPECT_EQ(list.ExtractIcon(7), nullptr);

    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(list.ImageAt(0).pixel(2, 2), qRgb(0, 160, 0));
    EXPECT_FALSE(list.Remove(2));
    IMAGEINFO info{};
    ASSERT_TRUE(list.GetImageInfo(1, &info));
    EXPECT_EQ(CRect(info.rcImage).Size(), CSize(4, 4));
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_FALSE(list.Draw(Canvas().dc(), 0, CPoint(0, 0), ILD_NORMAL));
}

// The drag image is an exclusive-or image on the overlay of the window it entered: it follows
// DragMove, hides and shows again, and is gone after DragLeave and EndDrag.
TEST_F(ImageListTest, DragImageMovesOnTheOverlay) {
    CWnd window;
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "Drop", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr));
    window.ShowWindow(SW_SHOW);
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_MASK, 2, 0));
    CBitmap strip;
    LoadStrip(strip);
    ASSERT_EQ(list.Add(&strip, kKey), 0);

    auto dragImages = [&] {
        std::vector<RECT> rects;
        for (const corvane::gdi::OverlayShape& s : corvane::gdi::OverlayShapes(window)) {
            if (s.kind == corvane::gdi::OverlayKind::kImage && s.exclusiveOr)
                rects.push_back(s.rect);
        }
        return rects;
    };
    enum class Step { kBegin, kEnter, kMove, kHide, kShow, kLeave, kEnd, kFlatEnter, kFlatLeave };
    struct Case {
        const char* name;
        Step step;
        CPoint point;
        std::optional<CRect> shown;
    };
    const Case cases[] = {
        {"begin: not shown yet", Step::kBegin, CPoint(), std::nullopt},
        {"enter", Step::kEnter, CPoint(10, 10), CRect(9, 9, 13, 13)},
        {"move", Step::kMove, CPoint(20, 5), CRect(19, 4, 23, 8)},
        {"hide", Step::kHide, CPoint(), std::nullopt},
        {"move while hidden", Step::kMove, CPoint(30, 30), std::nullopt},
        {"show again", Step::kShow, CPoint(), CRect(29, 29, 33, 33)},
        {"leave", Step::kLeave, CPoint(), std::nullopt},
        {"enter again", Step::kEnter, CPoint(50, 40), CRect(49, 39, 53, 43)},
        {"flat leave", Step::kFlatLeave, CPoint(), std::nullopt},
        {"flat enter", Step::kFlatEnter, CPoint(60, 10), CRect(59, 9, 63, 13)},
        {"end", Step::kEnd, CPoint(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.step) {
            case Step::kBegin:
                ASSERT_TRUE(list.BeginDrag(0, CPoint(1, 1)));
                break;
            case Step::kEnter:
                EXPECT_TRUE(CImageList::DragEnter(&window, c.point));
                break;
            case Step::kMove:
                EXPECT_TRUE(CImageList::DragMove(c.point));
                break;
            case Step::kHide:
                EXPECT_TRUE(CImageList::DragShowNolock(FALSE));
                break;
            case Step::kShow:
                EXPECT_TRUE(CImageList::DragShowNolock(TRUE));
                break;
            case Step::kLeave:
                EXPECT_TRUE(CImageList::DragLeave(&window));
                break;
            case Step::kFlatEnter:
                EXPECT_TRUE(ImageList_DragEnter(window.GetSafeHwnd(), c.point.x, c.point.y));
                break;
            case Step::kFlatLeave:
                EXPECT_TRUE(ImageList_DragLeave(window.GetSafeHwnd()));
                break;
            case Step::kEnd:
                CImageList::EndDrag();
                EXPECT_EQ(CImageList::GetDragImage(nullptr, nullptr), nullptr);
                break;
        }
        const std::vector<RECT> shown = dragImages();
        if (!c.shown) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(CRect(shown[0]), *c.shown);
    }
    window.DestroyWindow();
}

// The cursor image joins the drag image with hot spot on hot spot, so the picture grows to
// hold both and is placed by the joined hot spot.
TEST_F(ImageListTest, DragCursorImageJoinsTheDragImage) {
    CWnd window;
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "Drop", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr));
    window.ShowWindow(SW_SHOW);
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_MASK, 2, 0));
    CBitmap strip;
    LoadStrip(strip);
    ASSERT_EQ(list.Add(&strip, kKey), 0);
    // As the studio's tree does: the cursor image first, then the drag.
    ASSERT_TRUE(list.SetDragCursorImage(1, CPoint(0, 0)));
    ASSERT_TRUE(list.BeginDrag(0, CPoint(2, 2)));
    CPoint hotSpot;
    CImageList* drag = CImageList::GetDragImage(nullptr, &hotSpot);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->ImageAt(0).size(), QSize(6, 6));
    EXPECT_EQ(hotSpot, CPoint(2, 2));
    EXPECT_EQ(drag->ImageAt(0).pixel(5, 5), qRgb(0, 160, 0));  // the cursor's corner
    EXPECT_EQ(drag->ImageAt(0).pixel(1, 1), qRgb(200, 0, 0));  // the dragged image
    CImageList::DragEnter(&window, CPoint(10, 10));
    const std::vector<corvane::gdi::OverlayShape> shapes = corvane::gdi::OverlayShapes(window);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(CRect(shapes[0].rect), CRect(8, 8, 14, 14));
    CImageList::EndDrag();
    EXPECT_TRUE(corvane::gdi::OverlayShapes(window).empty());
    window.DestroyWindow();
}

}  // namespace
}  // namespace image_list_test
