// CButton and CStatic over the "Button" and "Static" controls: the check rules of each style
// under real clicks, WS_GROUP radio groups, the style switched at run time, BM_CLICK and the
// pushed state, owner draw through the parent (and through a subclass), and the static's
// notifications, colours from WM_CTLCOLORSTATIC and images.

#include "platform/afx/button_ctrl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <utility>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"

namespace button_ctrl_test {
namespace {

using corvane::test::ClickAt;
using corvane::test::GuiTest;

// The tests create real controls under one parent window, act on them by mouse events, messages or
// member calls, and compare three views of the result: the wrapper's answers, the Qt widget behind
// it, and what reached the parent. The fixture builds that parent before each test, and it
// collects commands and draw states until the test ends, so most checks filter by a control id of
// their own. Pixels are read by grabbing the widget, which paints it at that moment; recorded draw
// states are therefore looked at after a grab.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// The parent: records WM_COMMAND, paints owner-drawn buttons (red while selected, else blue)
// and colours statics (green brush, red text).
class ControlParent : public CWnd {
public:
    // Control id and notification code in order of arrival. The fixture never clears it, so a
    // test's expectation covers everything since its start.
    std::vector<std::pair<int, UINT>> commands;
    std::vector<UINT> drawnStates;
    // Off at first, so that a test can grab a static in its default colours before it switches
    // this on.
    bool colourStatics = false;
    // A member because OnCtlColor hands out its raw handle, and the caller fills with the brush
    // after that handler has returned.
    CBrush green{kGreen};

    std::vector<UINT> Codes(int id) const {
        std::vector<UINT> out;
        for (const auto& [from, code] : commands)
            if (from == id)
                out.push_back(code);
        return out;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // WM_COMMAND carries the id in the low word and the code in the high word. It is recorded
        // before the base class runs, whatever that one answers.
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
    void OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
        EXPECT_EQ(dis->CtlType, ODT_BUTTON);
        drawnStates.push_back(dis->itemState);
        // The whole item is filled with one colour, so a single pixel anywhere inside tells which
        // state was drawn.
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem,
                                                 (dis->itemState & ODS_SELECTED) ? kRed : kBlue);
    }
    HBRUSH OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor) {
        // A null brush means that the parent has no colours to offer for this control.
        if (!colourStatics || nCtlColor != CTLCOLOR_STATIC)
            return nullptr;
        // Only the brush travels back as the result; the text colour has to be left in the DC.
        // Transparent mode keeps the text from painting a background box over the brush.
        pDC->SetTextColor(kRed);
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(green.m_hObject);
    }
    DECLARE_MESSAGE_MAP()
};

// The two handlers below are not virtual and are reached only through this map, while OnCommand
// overrides a virtual and needs no entry.
BEGIN_MESSAGE_MAP(ControlParent, CWnd)
ON_WM_DRAWITEM()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

QColor PixelAt(CWnd& wnd, QPoint at) {
    // The grab renders the widget on the spot, so a call also serves to force a paint when the
    // colour itself is not wanted.
    return wnd.GetWidget()->grab().toImage().pixelColor(at);
}

// The match is exact. Blended edge pixels of a glyph do not count, so a text colour is found only
// if some pixel carries it in full.
bool HasColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

class ButtonCtrlTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // parent window.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 300, nullptr, nullptr));
    }
    void TearDown() override {
        // The window goes first, while the GUI environment set up by the base fixture still
        // stands.
        parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // A click on the check mark of a box or radio, on the middle of anything else.
    void Click(CWnd& control) {
        QWidget* w = control.GetWidget();
        const bool mark = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
        // Qt takes a click on a box or radio only over its mark and label, so the middle of a
        // control wider than its text could miss. Six pixels from the left edge is on the mark.
        ClickAt(w, mark ? QPoint(6, w->height() / 2) : w->rect().center());
    }
    ControlParent parent;
};

// The auto styles change their own check on a click: the 3-state box runs 0, 1, 2, 0, and an auto
// radio stays at 1 because clicking it again cannot clear it. The other styles leave the check to
// the parent, which does nothing here, so they stay at 0. BN_CLICKED is expected three times in
// every case, changed check or not.
TEST_F(ButtonCtrlTest, EachStyleChecksByItsOwnRulesAndReportsEveryClick) {
    struct Case {
        const char* name;
        DWORD type;
        std::vector<int> checks;  // after each of three clicks
    };
    const Case cases[] = {
        {"check box", BS_CHECKBOX, {0, 0, 0}},
        {"auto check box", BS_AUTOCHECKBOX, {1, 0, 1}},
        {"3-state", BS_3STATE, {0, 0, 0}},
        {"auto 3-state", BS_AUTO3STATE, {1, 2, 0}},
        {"radio", BS_RADIOBUTTON, {0, 0, 0}},
        {"auto radio", BS_AUTORADIOBUTTON, {1, 1, 1}},
        {"push", BS_PUSHBUTTON, {0, 0, 0}},
    };
    UINT id = 100;
    for (const Case& c : cases) {
        CButton button;
        // Each case gets a fresh id, 100 for the first and 101 for the next, so Codes returns the
        // clicks of this control alone.
        ASSERT_TRUE(button.Create("Box", kChild | c.type, CRect(10, 10, 90, 30), &parent, id));
        std::vector<int> seen;
        for (int i = 0; i < 3; ++i) {
            Click(button);
            seen.push_back(button.GetCheck());
        }
        EXPECT_EQ(seen, c.checks) << c.name;
        EXPECT_EQ(parent.Codes(static_cast<int>(id)),
                  (std::vector<UINT>{BN_CLICKED, BN_CLICKED, BN_CLICKED}))
            << c.name;
        ++id;
    }
}

TEST_F(ButtonCtrlTest, SetCheckIsSilentAndTheThreeStateStyleSwitchesAtRunTime) {
    CButton box;
    ASSERT_TRUE(box.Create("Box", kChild | BS_AUTO3STATE, CRect(10, 10, 90, 30), &parent, 7));
    // The pointer is used again after both style changes, so the test relies on the control
    // keeping the same widget through them.
    auto* widget = qobject_cast<QCheckBox*>(box.GetWidget());
    box.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(box.GetCheck(), BST_INDETERMINATE);
    EXPECT_EQ(widget->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(parent.commands.empty());

    // To a two-state box: the indeterminate state becomes checked.
    box.ModifyStyle(BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    EXPECT_FALSE(widget->isTristate());
    // Asking a two-state box for the third state gives the checked one, just as the style change
    // did.
    box.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    Click(box);
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);

    // And back through BM_SETSTYLE.
    box.SetButtonStyle(BS_AUTO3STATE);
    EXPECT_EQ(box.GetButtonStyle(), BS_AUTO3STATE);
    EXPECT_TRUE(widget->isTristate());
    // From unchecked, two clicks go 0 to 1 to 2, which shows that the third state is back in the
    // cycle.
    Click(box);
    Click(box);
    EXPECT_EQ(box.GetCheck(), BST_INDETERMINATE);
    // Three clicks, three notifications: neither the SetCheck calls nor the style changes added
    // one.
    EXPECT_EQ(parent.Codes(7), (std::vector<UINT>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
}

TEST_F(ButtonCtrlTest, AutoRadioButtonsClearTheirWsGroupOnly) {
    CButton radios[4];
    // WS_GROUP starts a group that runs up to the next control with that style, so the radios form
    // the pairs 0, 1 and 2, 3. This depends on the order of creation.
    const DWORD styles[] = {WS_GROUP, 0, WS_GROUP, 0};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(radios[i].Create("R", kChild | BS_AUTORADIOBUTTON | styles[i],
                                     CRect(10, 10 + 25 * i, 90, 30 + 25 * i), &parent, 20 + i));
    radios[0].SetCheck(BST_CHECKED);
    radios[2].SetCheck(BST_CHECKED);
    // Before this click the checks are 1, 0, 1, 0. Radio 1 takes the check from radio 0, and radio
    // 2 in the other group keeps its own.
    Click(radios[1]);
    const auto checks = [&radios] {
        std::vector<int> out;
        for (CButton& r : radios)
            out.push_back(r.GetCheck());
        return out;
    };
    EXPECT_EQ(checks(), (std::vector<int>{0, 1, 1, 0}));
    Click(radios[3]);
    EXPECT_EQ(checks(), (std::vector<int>{0, 1, 0, 1}));
    // The widget must have lost its mark too, not only the state that GetCheck reports.
    EXPECT_FALSE(qobject_cast<QRadioButton*>(radios[2].GetWidget())->isChecked());
    // A plain CWnd of the handle answers the same (the wrapper holds nothing).
    EXPECT_EQ(static_cast<CButton*>(CWnd::FromHandle(radios[3].m_hWnd))->GetCheck(), 1);
}

TEST_F(ButtonCtrlTest, ClickMessageAndPushedState) {
    CButton push;
    ASSERT_TRUE(push.Create("Go", kChild | BS_DEFPUSHBUTTON, CRect(10, 10, 90, 40), &parent, 9));
    EXPECT_TRUE(qobject_cast<QPushButton*>(push.GetWidget())->isDefault());
    push.SendMessage(BM_CLICK);
    EXPECT_EQ(parent.Codes(9), std::vector<UINT>{BN_CLICKED});
    push.EnableWindow(FALSE);
    push.SendMessage(BM_CLICK);
    // Still the one entry from before: a disabled button ignores BM_CLICK.
    EXPECT_EQ(parent.Codes(9), std::vector<UINT>{BN_CLICKED});
    push.EnableWindow(TRUE);

    push.SetState(TRUE);
    // GetState packs several flags into one value, so the pushed bit is masked out rather than
    // compared whole.
    EXPECT_TRUE(push.GetState() & BST_PUSHED);
    EXPECT_TRUE(qobject_cast<QPushButton*>(push.GetWidget())->isDown());
    push.SetState(FALSE);
    EXPECT_FALSE(push.GetState() & BST_PUSHED);
    EXPECT_EQ(push.SendMessage(WM_GETDLGCODE), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    // Pressing and releasing by SetState changes the look only and counts as no click.
    EXPECT_EQ(parent.Codes(9).size(), 1u);

    // Images: the previous one of its kind comes back.
    const HBITMAP first = corvane::gdi::BitmapFromImage(QImage(8, 8, QImage::Format_ARGB32));
    const HBITMAP second = corvane::gdi::BitmapFromImage(QImage(8, 8, QImage::Format_ARGB32));
    EXPECT_EQ(push.SetBitmap(first), nullptr);
    EXPECT_EQ(push.SetBitmap(second), first);
    EXPECT_EQ(push.GetBitmap(), second);
    // The image held is a bitmap, so asking for the icon kind finds none.
    EXPECT_EQ(push.GetIcon(), nullptr);
    EXPECT_FALSE(push.GetWidget()->property("icon").value<QIcon>().isNull());
}

TEST_F(ButtonCtrlTest, OwnerDrawPaintsThroughTheParentWithItsState) {
    // A plain window of the class, as a dialog template makes it (a CButton object would take
    // the drawing to its own DrawItem).
    CWnd owner;
    ASSERT_TRUE(owner.Create("BUTTON", "", kChild | BS_OWNERDRAW, CRect(10, 10, 70, 40), &parent,
                             11));
    EXPECT_EQ(PixelAt(owner, QPoint(5, 5)), QColor(0, 0, 255));
    // A fatal check, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(parent.drawnStates.empty());
    EXPECT_FALSE(parent.drawnStates.back() & ODS_SELECTED);

    // Held down: selected.
    QWidget* w = owner.GetWidget();
    // Press and release are sent apart so that the button can be grabbed while it is held. The
    // last button argument is the state after the event: left on the press, none on the release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    EXPECT_EQ(PixelAt(owner, QPoint(5, 5)), QColor(255, 0, 0));
    EXPECT_TRUE(parent.drawnStates.back() & ODS_SELECTED);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    // One whole press and release makes one click, owner-drawn or not.
    EXPECT_EQ(parent.Codes(11), std::vector<UINT>{BN_CLICKED});

    owner.EnableWindow(FALSE);
    // The colour is dropped; the call is there to make the disabled button draw itself once more.
    PixelAt(owner, QPoint(5, 5));
    EXPECT_TRUE(parent.drawnStates.back() & ODS_DISABLED);
}

// A button that draws itself: the parent never hears WM_DRAWITEM.
class CGreenButton : public CButton {
public:
    int draws = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++draws;
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, kGreen);
    }
};

TEST_F(ButtonCtrlTest, OwnerDrawReachesASubclassByReflection) {
    CGreenButton green;
    ASSERT_TRUE(green.Create("", kChild | BS_OWNERDRAW, CRect(10, 10, 70, 40), &parent, 12));
    // Draws recorded up to here are dropped, so the check for emptiness below speaks of the grab
    // alone.
    parent.drawnStates.clear();
    EXPECT_EQ(PixelAt(green, QPoint(5, 5)), QColor(0, 255, 0));
    EXPECT_GT(green.draws, 0);
    EXPECT_TRUE(parent.drawnStates.empty());
}

TEST_F(ButtonCtrlTest, StaticNotifiesOnlyWithSsNotify) {
    CStatic quiet;
    CStatic notifying;
    ASSERT_TRUE(quiet.Create("Quiet", kChild, CRect(10, 10, 90, 30), &parent, 30));
    ASSERT_TRUE(notifying.Create("Loud", kChild | SS_NOTIFY, CRect(10, 40, 90, 60), &parent, 31));
    ClickAt(quiet.GetWidget(), QPoint(5, 5));
    ClickAt(notifying.GetWidget(), QPoint(5, 5));
    QWidget* w = notifying.GetWidget();
    // Sent alone, with no press before it, so the expected list holds one click from ClickAt and
    // one double click from this event.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &dbl);
    EXPECT_TRUE(parent.Codes(30).empty());
    EXPECT_EQ(parent.Codes(31), (std::vector<UINT>{STN_CLICKED, STN_DBLCLK}));
}

TEST_F(ButtonCtrlTest, StaticTakesTheParentsColours) {
    CStatic label;
    ASSERT_TRUE(label.Create("MMMM", kChild, CRect(10, 10, 110, 40), &parent, 32));
    const QImage plain = label.GetWidget()->grab().toImage();
    EXPECT_FALSE(HasColour(plain, QColor(0, 255, 0)));
    EXPECT_TRUE(HasColour(plain, QColor(0, 0, 0)));  // the window text colour

    parent.colourStatics = true;
    // Nothing was called on the label since the flag changed, so the paint itself has to ask the
    // parent again.
    const QImage coloured = label.GetWidget()->grab().toImage();
    // The label is 100 by 30, and this point near its lower right corner lies clear of the text,
    // so it shows the background.
    EXPECT_EQ(coloured.pixelColor(95, 25), QColor(0, 255, 0));  // the brush
    EXPECT_TRUE(HasColour(coloured, QColor(255, 0, 0)));      // the DC's text colour
}

TEST_F(ButtonCtrlTest, StaticPrefixesAndShapes) {
    // "&&" shows one '&' unless SS_NOPREFIX: the texts "A&&B" and "A&B" look the same.
    CStatic prefixed;
    CStatic literal;
    ASSERT_TRUE(prefixed.Create("A&&B", kChild, CRect(0, 0, 60, 20), &parent, 33));
    ASSERT_TRUE(literal.Create("A&B", kChild | SS_NOPREFIX, CRect(0, 30, 60, 50), &parent, 34));
    // Whole images are compared, which works only because both statics measure 60 by 20.
    EXPECT_EQ(prefixed.GetWidget()->grab().toImage(), literal.GetWidget()->grab().toImage());
    CString text;
    prefixed.GetWindowText(text);
    // The prefix rule concerns drawing; the window text keeps both characters.
    EXPECT_EQ(text, "A&&B");

    CStatic line;
    ASSERT_TRUE(line.Create("", kChild | SS_ETCHEDHORZ, CRect(0, 60, 100, 62), &parent, 35));
    EXPECT_EQ(qobject_cast<QLabel*>(line.GetWidget())->frameShape(), QFrame::HLine);
    CStatic black;
    ASSERT_TRUE(black.Create("", kChild | SS_BLACKRECT, CRect(0, 70, 20, 90), &parent, 36));
    EXPECT_EQ(PixelAt(black, QPoint(10, 10)), QColor(0, 0, 0));
}

TEST_F(ButtonCtrlTest, StaticImagesAnswerThePreviousOne) {
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const HICON icon = corvane::win::IconFromImage(red);
    CStatic picture;
    ASSERT_TRUE(picture.Create("", kChild | SS_ICON, CRect(0, 0, 40, 40), &parent, 37));
    EXPECT_EQ(picture.SetIcon(icon), nullptr);
    EXPECT_EQ(picture.GetIcon(), icon);
    auto* label = qobject_cast<QLabel*>(picture.GetWidget());
    EXPECT_FALSE(label->pixmap().isNull());
    // The message and the member must give the same handle.
    EXPECT_EQ(picture.SendMessage(STM_GETIMAGE, IMAGE_ICON), reinterpret_cast<LRESULT>(icon));

    // Width and height differ, so an exchange of the two would show in the size check.
    QImage blue(10, 6, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    const HBITMAP bitmap = corvane::gdi::BitmapFromImage(blue);
    CStatic bits;
    ASSERT_TRUE(bits.Create("", kChild | SS_BITMAP, CRect(0, 50, 40, 90), &parent, 38));
    EXPECT_EQ(bits.SetBitmap(bitmap), nullptr);
    // Setting null removes the image and still hands back the one that was there, so the bitmap
    // has to be set again below.
    EXPECT_EQ(bits.SetBitmap(nullptr), bitmap);
    EXPECT_EQ(bits.GetBitmap(), nullptr);
    bits.SetBitmap(bitmap);
    EXPECT_EQ(bits.GetWidget()->size(), QSize(10, 6));  // the static takes its image's size
    EXPECT_EQ(PixelAt(bits, QPoint(3, 3)), QColor(0, 0, 255));
}

}  // namespace
}  // namespace button_ctrl_test
