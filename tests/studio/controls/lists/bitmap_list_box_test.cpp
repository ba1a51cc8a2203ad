// The bitmap list box: the transparent drawing of a picture (white takes the background, also
// the highlight of a selected entry), the direction pictures, pictures from an image list, and
// the entry height.

#include "studio/controls/lists/bitmap_list_box.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <span>

#include "platform/afx/dc.h"
#include "platform/afx/image_list.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"

namespace {

namespace cc = corvane::controls;
using corvane::test::GuiTest;

constexpr UINT kTestStripId = 48790;
const QColor kStripColours[] = {Qt::red, Qt::green, Qt::blue, QColor(255, 128, 0)};

// Four 16 x 16 tiles, each a filled square of its colour inside a white margin.
void RegisterTestStrip() {
    // The resource table refers to the bytes for the rest of the run.
    static const QByteArray bytes = [] {
        QImage strip(64, 16, QImage::Format_RGB32);
        strip.fill(Qt::white);
        QPainter p(&strip);
        for (int i = 0; i < 4; ++i)
            p.fillRect(i * 16 + 4, 4, 8, 8, kStripColours[i]);
        p.end();
        QByteArray made;
        QBuffer buffer(&made);
        buffer.open(QIODevice::WriteOnly);
        strip.save(&buffer, "PNG");
        return made;
    }();
    static const bool registered = [] {
        corvane::res::RegisterImage(
            corvane::res::ImageKind::kBitmap, kTestStripId,
            std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<size_t>(bytes.size())));
        return true;
    }();
    (void)registered;
}

// The picture drawn transparently onto a 20 x 20 memory bitmap whose background colour is
// `back`, read back pixel by pixel.
class Canvas {
public:
    explicit Canvas(COLORREF back) {
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        target.CreateCompatibleBitmap(&screen, 20, 20);
        old = dc.SelectObject(&target);
        CBrush fill(RGB(1, 2, 3));
        CRect all(0, 0, 20, 20);
        dc.FillRect(&all, &fill);
        dc.SetBkColor(back);
    }
    ~Canvas() { dc.SelectObject(old); }
    CDC dc;
    CBitmap target;
    CBitmap* old = nullptr;
};

TEST(TransparentBitmapTest, WhiteTakesTheBackgroundAndTheBarsStay) {
    corvane::test::GuiApp();
    cc::RegisterListBitmaps();
    struct Case {
        UINT id;
        COLORREF back;
    };
    const Case cases[] = {
        {cc::IDB_SORT_ASCENDING, RGB(255, 255, 255)},
        {cc::IDB_SORT_ASCENDING, RGB(0, 0, 128)},
        {cc::IDB_SORT_DESCENDING, RGB(10, 200, 30)},
    };
    for (const Case& c : cases) {
        CBitmap picture;
        ASSERT_TRUE(picture.LoadBitmap(c.id));
        Canvas canvas(c.back);
        cc::DrawTransparentBitmap(&canvas.dc, 2, 2, &picture, RGB(255, 255, 255));
        const bool ascending = c.id == cc::IDB_SORT_ASCENDING;
        // Outside the picture nothing changed; its white corner shows the background.
        EXPECT_EQ(canvas.dc.GetPixel(19, 19), RGB(1, 2, 3)) << c.id;
        EXPECT_EQ(canvas.dc.GetPixel(2, 2), c.back) << c.id;
        // The top bar: 2 pixels wide (ascending) or 14 (descending), light over dark.
        EXPECT_EQ(canvas.dc.GetPixel(2 + 7, 2 + 1), RGB(192, 192, 192)) << c.id;
        EXPECT_EQ(canvas.dc.GetPixel(2 + 7, 2 + 2), RGB(128, 128, 128)) << c.id;
        EXPECT_EQ(canvas.dc.GetPixel(2 + 2, 2 + 1), ascending ? c.back : RGB(192, 192, 192))
            << c.id;
        // The bottom bar the other way round.
        EXPECT_EQ(canvas.dc.GetPixel(2 + 2, 2 + 13), ascending ? RGB(192, 192, 192) : c.back)
            << c.id;
    }
}

class BitmapListTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                   300, nullptr, nullptr));
    }
    void TearDown() override {
        owner.DestroyWindow();
        GuiTest::TearDown();
    }
    void Make(CBitmapListBox& list, UINT id, int x) {
        ASSERT_TRUE(list.Create(
            WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL,
            CRect(x, 10, x + 150, 200), &owner, id));
    }
    QImage Grab(CWnd& list) {
        return corvane::gdi::ClientWidgetOf(list.GetSafeHwnd())->grab().toImage();
    }
    CWnd owner;
};

TEST_F(BitmapListTest, EntriesShowTheirPictureWithTheHighlightThroughIt) {
    CBitmapListBox list;
    Make(list, 1801, 10);
    list.AddItem("ascending", cc::IDB_SORT_ASCENDING);
    list.AddItem("descending", cc::IDB_SORT_DESCENDING);
    list.AddItem("no picture", 4711);
    list.SetSel(1, TRUE);
    QTest::qWait(1);
    CRect first, second;
    list.GetItemRect(0, &first);
    list.GetItemRect(1, &second);
    EXPECT_GE(first.Height(), 16);
    const QImage image = Grab(list);
    const QColor highlight = QColor::fromRgb(GetRValue(::GetSysColor(COLOR_HIGHLIGHT)),
                                             GetGValue(::GetSysColor(COLOR_HIGHLIGHT)),
                                             GetBValue(::GetSysColor(COLOR_HIGHLIGHT)));
    const QColor window = QColor::fromRgb(GetRValue(::GetSysColor(COLOR_WINDOW)),
                                          GetGValue(::GetSysColor(COLOR_WINDOW)),
                                          GetBValue(::GetSysColor(COLOR_WINDOW)));
    // The picture sits 5 pixels in: a white pixel of it shows the entry's background.
    EXPECT_EQ(image.pixelColor(first.left + 5, first.top), window);
    EXPECT_EQ(image.pixelColor(first.left + 5 + 7, first.top + 1), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(second.left + 5, second.top), highlight);
    EXPECT_EQ(image.pixelColor(second.left + 5 + 2, second.top + 1), QColor(192, 192, 192));
    // The selected entry's background runs across the whole entry.
    EXPECT_EQ(image.pixelColor(second.right - 2, second.bottom - 1), highlight);
}

TEST_F(BitmapListTest, ImageListPicturesAndTheMinimumHeight) {
    RegisterTestStrip();
    CImageList images;
    ASSERT_TRUE(images.Create(kTestStripId, 16, 0, CLR_NONE));
    CBitmapListBox list;
    list.m_pImageList = &images;
    Make(list, 1802, 10);
    list.AddItem("three", 3);
    list.AddItem("one", 1);
    QTest::qWait(1);
    CRect first, second;
    list.GetItemRect(0, &first);
    list.GetItemRect(1, &second);
    const QImage image = Grab(list);
    EXPECT_EQ(image.pixelColor(first.left + 5 + 8, first.top + 8), kStripColours[3]);
    EXPECT_EQ(image.pixelColor(second.left + 5 + 8, second.top + 8), kStripColours[1]);
    CBitmap none;
    EXPECT_FALSE(list.LoadItemBitmap(9, none));

    // A taller minimum wins over the text height; no list goes below its minimum.
    CBitmapListBox tall;
    tall.SetMinItemHeight(30);
    Make(tall, 1803, 200);
    tall.AddItem("x", cc::IDB_SORT_ASCENDING);
    QTest::qWait(1);
    CRect r;
    tall.GetItemRect(0, &r);
    EXPECT_EQ(r.Height(), 30);
    EXPECT_GE(first.Height(), 16);
}

}  // namespace
