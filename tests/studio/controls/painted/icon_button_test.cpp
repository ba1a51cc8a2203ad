// The icon push button: where icon and caption go, when the focus rectangle shows, and the
// real owner-drawn button painted on screen (grabbed) and into a memory picture through
// DrawItem, pressed, disabled, focused and after losing its icon.

#include "studio/controls/painted/icon_button.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QWidget>
#include <QtTest/QTest>
#include <deque>
#include <optional>
#include <span>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/resources.h"
#include "support/kept_png.h"

namespace {

using corvane::test::GuiTest;
namespace cc = corvane::controls;

constexpr UINT kIconId = 61721;
constexpr UINT kMissingIconId = 61729;
constexpr UINT kButtonId = 1301;
const QRgb kIconInk = qRgb(255, 0, 0);

TEST(IconButtonLayout, PlacesIconAndCaptionByTheirPresence) {
    struct Case {
        const char* name;
        bool hasIcon;
        bool hasText;
        CSize text;
        int imageOffset;
        int textOffset;
        bool pressed;
        CPoint icon;
        CPoint caption;
    };
    // A 100 by 30 button, 16 by 16 icon, caption text 12 pixels high.
    const Case cases[] = {
        // Caption alone: centred; y is one above centre.
        {"caption only", false, true, CSize(40, 12), 4, 8, false, CPoint(), CPoint(30, 8)},
        // Icon alone: centred both ways, offsets ignored.
        {"icon only", true, false, CSize(), 10, -10, false, CPoint(42, 7), CPoint()},
        // Both: caption centred in the room right of the icon: 100-4-16-8-40 = 32 free.
        {"both", true, true, CSize(40, 12), 4, 8, false, CPoint(4, 7), CPoint(44, 8)},
        // The pane's settings: offset 10, text offset -10: room 100-10-16+10-40 = 44.
        {"pane offsets", true, true, CSize(40, 12), 10, -10, false, CPoint(10, 7), CPoint(38, 8)},
        // Too wide a caption starts right after the icon and is cut at the edge.
        {"wide caption", true, true, CSize(90, 12), 4, 8, false, CPoint(4, 7), CPoint(28, 8)},
        // Pressed: both one pixel down and right.
        {"pressed", true, true, CSize(40, 12), 4, 8, true, CPoint(5, 8), CPoint(45, 9)},
        {"pressed caption only", false, true, CSize(40, 12), 4, 8, true, CPoint(), CPoint(31, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cc::IconButtonLayoutInput in;
        in.client = CSize(100, 30);
        in.hasIcon = c.hasIcon;
        in.iconSize = CSize(16, 16);
        in.hasText = c.hasText;
        in.textSize = c.text;
        in.imageOffset = c.imageOffset;
        in.textOffset = c.textOffset;
        in.pressed = c.pressed;
        const auto place = cc::PlaceIconButton(in);
        if (c.hasIcon) {
            EXPECT_EQ(place.icon, c.icon);
        }
        if (c.hasText) {
            EXPECT_EQ(place.text, c.caption);
        }
    }
}

TEST(IconButtonLayout, FocusRectangleFollowsTheDrawAndTheFocus) {
    struct Case {
        const char* name;
        UINT action;
        UINT state;
        UINT last;
        bool toggles;
    };
    const Case cases[] = {
        {"focus arrives", ODA_FOCUS, ODS_FOCUS, 0, true},
        {"focus leaves", ODA_FOCUS, 0, ODS_FOCUS, true},
        {"focus-only draw, no change", ODA_FOCUS, ODS_FOCUS, ODS_FOCUS, false},
        {"full draw while focused", ODA_DRAWENTIRE, ODS_FOCUS, ODS_FOCUS, true},
        {"full draw as focus arrives", ODA_DRAWENTIRE, ODS_FOCUS, 0, true},
        // The face was just painted: a rectangle here would stay on an unfocused button.
        {"full draw after focus left", ODA_DRAWENTIRE, 0, ODS_FOCUS, false},
        {"full draw, never focused", ODA_DRAWENTIRE, 0, 0, false},
        {"pressed and focused", ODA_SELECT, ODS_FOCUS | ODS_SELECTED, ODS_FOCUS, true},
        {"disabled focused", ODA_DRAWENTIRE, ODS_FOCUS | ODS_DISABLED, 0, false},
        {"disabled focus change", ODA_FOCUS, ODS_DISABLED, ODS_FOCUS, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cc::IconButtonFocusToggles(c.action, c.state, c.last), c.toggles) << c.name;
}

TEST(IconButtonLayout, FocusRectangleInsetShrinksWithSmallButtons) {
    EXPECT_EQ(cc::IconButtonFocusRect(CRect(0, 0, 100, 30)), CRect(3, 3, 97, 27));
    EXPECT_EQ(cc::IconButtonFocusRect(CRect(0, 0, 8, 40)), CRect(2, 2, 6, 38));
    EXPECT_EQ(cc::IconButtonFocusRect(CRect(5, 5, 8, 40)), CRect(5, 5, 8, 40));
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

template <typename Pred>
Box BoxOf(const QImage& image, Pred pred) {
    Box box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pred(image.pixel(x, y) & 0xFFFFFF)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

QRgb Rgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
}

class IconButtonTest : public GuiTest {
protected:
    static void SetUpTestSuite() {
        corvane::test::GuiApp();
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(QColor::fromRgb(kIconInk));
        corvane::res::RegisterImage(corvane::res::ImageKind::kIcon, kIconId,
                                    corvane::test::KeptPng(picture));
    }
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Output", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    300, 120, nullptr, nullptr));
        HWND item = ::CreateWindowEx(
            0, "Button", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 10, 10, 120, 30,
            parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kButtonId)), nullptr,
            nullptr);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(button.SubclassDlgItem(kButtonId, &parent));
        QApplication::processEvents();
    }
    void TearDown() override {
        if (::IsWindow(parent.m_hWnd))
            parent.DestroyWindow();
        GuiTest::TearDown();
    }
    QWidget* Widget() { return corvane::gdi::ClientWidgetOf(button.m_hWnd); }
    QImage Grab() { return Widget()->grab().toImage(); }
    static Box IconBox(const QImage& image) {
        return BoxOf(image, [](QRgb p) { return p == (kIconInk & 0xFFFFFF); });
    }
    // Caption ink inside the frame (the frame's outer dark edge has the text colour too).
    static Box InkBox(const QImage& image) {
        const QRgb text = Rgb(::GetSysColor(COLOR_BTNTEXT));
        Box box = BoxOf(image.copy(2, 2, image.width() - 4, image.height() - 4),
                        [text](QRgb p) { return p == text; });
        if (!box.Empty()) {
            box.left += 2;
            box.right += 2;
            box.top += 2;
            box.bottom += 2;
        }
        return box;
    }
    // The button drawn through DrawItem into a memory picture of its size.
    QImage DrawInto(UINT action, UINT state, std::optional<QImage> over = std::nullopt) {
        CClientDC screen(&button);
        CDC mem;
        EXPECT_TRUE(mem.CreateCompatibleDC(&screen));
        CBitmap bitmap;
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 120, 30));
        if (over)
            *corvane::gdi::ImageOf(static_cast<HBITMAP>(bitmap.m_hObject)) = *over;
        CBitmap* old = mem.SelectObject(&bitmap);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = kButtonId;
        dis.itemAction = action;
        dis.itemState = state;
        dis.hwndItem = button.m_hWnd;
        dis.hDC = mem.m_hDC;
        dis.rcItem = CRect(0, 0, 120, 30);
        button.DrawItem(&dis);
        mem.SelectObject(old);
        return corvane::gdi::ImageOf(static_cast<HBITMAP>(bitmap.m_hObject))->copy();
    }

    CWnd parent;
    CSXButton button;
};

TEST_F(IconButtonTest, IconSitsAtItsOffsetAndCaptionRightOfIt) {
    button.SetWindowText("Stop");
    EXPECT_EQ(button.SetImageOffset(10), 4);
    EXPECT_EQ(button.SetTextOffset(-10), 8);
    ASSERT_TRUE(button.SetIcon(kIconId, 16, 16));
    EXPECT_NE(button.GetHeldIcon(), nullptr);
    EXPECT_EQ(button.GetImageSize(), CSize(16, 16));

    const QImage image = Grab();
    const Box icon = IconBox(image);
    ASSERT_FALSE(icon.Empty());
    EXPECT_EQ(icon.left, 10);
    EXPECT_EQ(icon.top, (30 - 16) / 2);
    EXPECT_EQ(icon.right - icon.left + 1, 16);
    const Box text = InkBox(image);
    ASSERT_FALSE(text.Empty());
    // Caption right of the icon (text offset -10 pulls it back over the gap).
    EXPECT_GT(text.left, 10 + 16 - 10);
}

TEST_F(IconButtonTest, PressedButtonShiftsIconAndCaptionOnePixel) {
    button.SetWindowText("Go");
    ASSERT_TRUE(button.SetIcon(kIconId, 16, 16));
    const QImage rest = Grab();
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 15));
    const QImage down = Grab();
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 15));

    const Box iconRest = IconBox(rest), iconDown = IconBox(down);
    ASSERT_FALSE(iconRest.Empty());
    ASSERT_FALSE(iconDown.Empty());
    EXPECT_EQ(iconDown.left, iconRest.left + 1);
    EXPECT_EQ(iconDown.top, iconRest.top + 1);
    const Box textRest = InkBox(rest), textDown = InkBox(down);
    ASSERT_FALSE(textRest.Empty());
    EXPECT_EQ(textDown.left, textRest.left + 1);
    EXPECT_EQ(textDown.top, textRest.top + 1);
    // The face is drawn pushed: its top-left frame is no longer the raised highlight.
    EXPECT_NE(rest.pixel(0, 0), down.pixel(0, 0));
    EXPECT_EQ(Grab(), rest);
}

TEST_F(IconButtonTest, DisabledButtonIsEmbossedWithoutFocusRectangle) {
    button.SetWindowText("Stop");
    ASSERT_TRUE(button.SetIcon(kIconId, 16, 16));
    button.EnableWindow(FALSE);
    const QImage image = DrawInto(ODA_DRAWENTIRE, ODS_DISABLED | ODS_FOCUS);
    EXPECT_TRUE(IconBox(image).Empty());
    EXPECT_TRUE(InkBox(image).Empty());
    const QRgb shadow = Rgb(::GetSysColor(COLOR_3DSHADOW));
    const QRgb light = Rgb(::GetSysColor(COLOR_3DHILIGHT));
    // Inside the icon's square both emboss colours show.
    const Box iconShadow =
        BoxOf(image.copy(4, 7, 17, 17), [shadow](QRgb p) { return p == shadow; });
    const Box iconLight = BoxOf(image.copy(4, 7, 17, 17), [light](QRgb p) { return p == light; });
    EXPECT_FALSE(iconShadow.Empty());
    EXPECT_FALSE(iconLight.Empty());
    // Same picture as a disabled draw without the focus flag: no rectangle.
    EXPECT_EQ(image, DrawInto(ODA_DRAWENTIRE, ODS_DISABLED));

    // On screen as well.
    const QImage screen = Grab();
    EXPECT_TRUE(IconBox(screen).Empty());
    EXPECT_TRUE(InkBox(screen).Empty());
}

TEST_F(IconButtonTest, FocusChangesToggleOnlyTheRectangle) {
    button.SetWindowText("Go");
    ASSERT_TRUE(button.SetIcon(kIconId, 16, 16));
    const QImage plain = DrawInto(ODA_DRAWENTIRE, 0);
    const QImage focused = DrawInto(ODA_DRAWENTIRE, ODS_FOCUS);
    ASSERT_NE(plain, focused);
    // Only the ring of the focus rectangle differs: face, icon and caption are the same.
    const CRect ring = cc::IconButtonFocusRect(CRect(0, 0, 120, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool onRing =
                ((x == ring.left || x == ring.right - 1) && y >= ring.top && y < ring.bottom) ||
                ((y == ring.top || y == ring.bottom - 1) && x >= ring.left && x < ring.right);
            if (!onRing) {
                ASSERT_EQ(plain.pixel(x, y), focused.pixel(x, y)) << x << "," << y;
            }
        }

    // Tabbing off: a focus-only draw over the focused picture takes the rectangle away.
    EXPECT_EQ(DrawInto(ODA_FOCUS, 0, focused), plain);
    // Tabbing on again: a focus-only draw over the plain picture puts it back.
    EXPECT_EQ(DrawInto(ODA_FOCUS, ODS_FOCUS, plain), focused);
    // A full repaint after the focus went shows no rectangle.
    (void)DrawInto(ODA_DRAWENTIRE, ODS_FOCUS);
    EXPECT_EQ(DrawInto(ODA_DRAWENTIRE, 0), plain);
}

TEST_F(IconButtonTest, FocusedButtonOnScreenShowsItsRectangleUntilItLosesFocus) {
    button.SetWindowText("Go");
    parent.ShowWindow(SW_SHOW);
    Widget()->window()->activateWindow();
    button.SetFocus();
    QApplication::processEvents();
    if (!Widget()->hasFocus())
        GTEST_SKIP() << "the offscreen platform gave no focus";
    const QImage focused = Grab();
    parent.SetFocus();
    QApplication::processEvents();
    const QImage unfocused = Grab();
    EXPECT_NE(focused, unfocused);
    // Focus rectangle pixels sit on the ring, three pixels in.
    const CRect ring = cc::IconButtonFocusRect(CRect(0, 0, 120, 30));
    bool ringDiffers = false;
    for (int x = ring.left; x < ring.right; ++x)
        ringDiffers |= focused.pixel(x, ring.top) != unfocused.pixel(x, ring.top);
    EXPECT_TRUE(ringDiffers);
    // Repainting the unfocused button again gives the same clean face.
    EXPECT_EQ(Grab(), unfocused);
}

TEST_F(IconButtonTest, MissingIconLeavesTheCaptionCentred) {
    button.SetWindowText("Clear");
    const Box alone = InkBox(Grab());
    ASSERT_TRUE(button.SetIcon(kIconId, 16, 16));
    EXPECT_FALSE(IconBox(Grab()).Empty());

    EXPECT_FALSE(button.SetIcon(kMissingIconId, 16, 16));
    EXPECT_EQ(button.GetHeldIcon(), nullptr);
    const QImage image = Grab();
    EXPECT_TRUE(IconBox(image).Empty());
    const Box text = InkBox(image);
    ASSERT_FALSE(text.Empty());
    EXPECT_EQ(text.left, alone.left);
    EXPECT_EQ(text.top, alone.top);
    // Centred: as much room left as right, within a pixel of glyph bearing.
    EXPECT_NEAR(text.left, 120 - 1 - text.right, 3);
}

TEST_F(IconButtonTest, IconWithoutCaptionIsCentred) {
    ASSERT_TRUE(button.SetIcon(kIconId, 16, 16));
    const Box icon = IconBox(Grab());
    ASSERT_FALSE(icon.Empty());
    EXPECT_EQ(icon.left, (120 - 16) / 2);
    EXPECT_EQ(icon.top, (30 - 16) / 2);
    // Changing the caption at run time moves the icon to its offset.
    button.SetWindowText("Run");
    EXPECT_EQ(IconBox(Grab()).left, 4);
}

TEST_F(IconButtonTest, WideCaptionStartsRightOfTheIconAndIsCutAtTheEdge) {
    button.SetWindowText("A caption far too long for this small button to hold");
    ASSERT_TRUE(button.SetIcon(kIconId, 16, 16));
    const QImage image = Grab();
    const Box text = InkBox(image);
    ASSERT_FALSE(text.Empty());
    EXPECT_GE(text.left, 4 + 16 + 8);
    EXPECT_LE(text.left, 4 + 16 + 8 + 2) << "not moved left to fit";
    EXPECT_GE(text.right, 119 - 6) << "runs on to the edge";
}

}  // namespace
