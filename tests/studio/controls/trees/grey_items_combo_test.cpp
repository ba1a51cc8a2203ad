// The grey-items combo box: grey items are found by their text, drawn grey without the
// highlight, and cannot be chosen (the last normal choice comes back with a beep); every such
// combo shares one item height.

#include "studio/controls/trees/grey_items_combo.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/edits/smart_edit.h"

namespace {

using corvane::controls::GreyItemColorsFor;
using corvane::controls::GreyItemHeightFor;
using corvane::controls::kGreyItemColor;
using corvane::test::GuiTest;
using corvane::test::WaitFor;

// The test of the shared height gives its second combo the next number.
constexpr UINT kGreyComboId = 3101;

TEST(GreyItemsRulesTest, ItemHeightAndColours) {
    // Heights from zero up are taken as they are. Any negative value, such as the -1 that means
    // not measured yet, gives 10.
    EXPECT_EQ(GreyItemHeightFor(13), 13);
    EXPECT_EQ(GreyItemHeightFor(0), 0);
    EXPECT_EQ(GreyItemHeightFor(-1), 10);
    EXPECT_EQ(GreyItemHeightFor(-40), 10);

    struct Case {
        bool selected;
        bool grey;
        COLORREF text;
        COLORREF background;
    };
    // CLR_INVALID stands for a colour the item does not set. Grey wins over selected: a selected
    // grey item gets the grey text and no highlight background.
    const Case cases[] = {
        {false, false, CLR_INVALID, CLR_INVALID},
        {true, false, ::GetSysColor(COLOR_HIGHLIGHTTEXT), ::GetSysColor(COLOR_HIGHLIGHT)},
        {false, true, kGreyItemColor, CLR_INVALID},
        {true, true, kGreyItemColor, CLR_INVALID},  // never highlighted
    };
    for (const Case& c : cases) {
        const auto colors = GreyItemColorsFor(c.selected, c.grey);
        EXPECT_EQ(colors.text, c.text) << c.selected << c.grey;
        EXPECT_EQ(colors.background, c.background) << c.selected << c.grey;
    }
}

// Counts the choices the combo reports.
class GreyComboOwner : public CWnd {
public:
    // Counts WM_GREYCOMBO_SELCHANGE only, so rejected choices must leave it unchanged.
    int selChanges = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GREYCOMBO_SELCHANGE)
            ++selChanges;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class GreyItemsComboTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // The item height belongs to the class and the beep count to the process. Without these
        // resets a height or a beep from an earlier test would show up in the next one.
        CGreyItemsComboBox::ResetSharedItemHeight();
        ::ResetBeepCount();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                   300, nullptr, nullptr));
    }
    void TearDown() override {
        // The combos are locals of the test bodies and are already gone when this runs; the owner
        // is a member and has to be destroyed here.
        owner.DestroyWindow();
        CGreyItemsComboBox::ResetSharedItemHeight();
        GuiTest::TearDown();
    }
    BOOL Make(CGreyItemsComboBox& combo, DWORD type, int top = 10) {
        if (!combo.Create(
                WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS | type,
                CRect(10, top, 210, top + 150), &owner, kGreyComboId))
            return FALSE;
        // The list is not sorted, so the indexes follow this order. "beta" at 1 and "Beta" at 3
        // differ only in case, which the tests of the text search need.
        for (const char* text : {"alpha", "beta", "gamma", "Beta", "delta"})
            combo.AddString(text);
        return TRUE;
    }
    // One step down the closed list, as the user's arrow key.
    void ArrowDown(CGreyItemsComboBox& combo) {
        // The arrow key works on the combo that has the focus.
        combo.SetFocus();
        QTest::keyClick(combo.GetWidget(), Qt::Key_Down);
    }

    GreyComboOwner owner;
};

TEST_F(GreyItemsComboTest, SetItemGreyMarksTheFirstExactMatch) {
    CGreyItemsComboBox combo;
    ASSERT_TRUE(Make(combo, CBS_DROPDOWNLIST));
    struct Case {
        const char* text;
        BOOL grey;
        int result;
        int greyIndex;  // the item that changed, -1 for none
    };
    const Case cases[] = {
        {"beta", TRUE, TRUE, 1},        // "beta" and "Beta": the first
        {"BETA", FALSE, TRUE, 1},       // the search ignores case
        {"gamma", TRUE, TRUE, 2},       // a second grey item
        {"gam", TRUE, CB_ERR, -1},      // a prefix is no match
        {"missing", TRUE, CB_ERR, -1},  // nothing changes
    };
    for (const Case& c : cases) {
        // A copy of all five marks is taken before the call, so a change to any item other than
        // the expected one is noticed too.
        bool before[5];
        for (int i = 0; i < 5; ++i)
            before[i] = combo.IsItemGrey(i) != FALSE;
        EXPECT_EQ(combo.SetItemGrey(c.text, c.grey), c.result) << c.text;
        for (int i = 0; i < 5; ++i) {
            const bool expected = i == c.greyIndex ? c.grey != FALSE : before[i];
            EXPECT_EQ(combo.IsItemGrey(i) != FALSE, expected) << c.text << " item " << i;
            // The grey mark is also what the item data holds, 1 for grey and 0 for normal, so that
            // word is not free for other uses.
            EXPECT_EQ(combo.GetItemData(i), expected ? 1u : 0u) << c.text << " item " << i;
        }
    }
}

TEST_F(GreyItemsComboTest, ChoosingAGreyItemPutsTheLastNormalChoiceBack) {
    CGreyItemsComboBox combo;
    ASSERT_TRUE(Make(combo, CBS_DROPDOWNLIST));
    combo.SetItemGrey("beta", TRUE);
    combo.SetItemGrey("gamma", TRUE);

    // Before any normal choice, item 0 is the good one.
    combo.SetCurSel(0);
    ArrowDown(combo);                 // to "beta", grey
    EXPECT_EQ(combo.GetCurSel(), 1);  // shown until the posted rejection arrives
    ASSERT_TRUE(WaitFor([&] { return combo.GetCurSel() == 0; }));
    EXPECT_EQ(::BeepCount(), 1);
    EXPECT_EQ(owner.selChanges, 0);

    // A normal choice is remembered and reported to the parent.
    combo.SetCurSel(2);
    ArrowDown(combo);  // to "Beta", normal
    // The good choice is stored at once, while the message to the parent has to be waited for.
    EXPECT_EQ(combo.m_nLastGoodSel, 3);
    ASSERT_TRUE(WaitFor([&] { return owner.selChanges == 1; }));
    // This does not replace the remembered choice: after the rejection item 3 comes back, not item
    // 0.
    combo.SetCurSel(0);
    ArrowDown(combo);  // "beta" again
    ASSERT_TRUE(WaitFor([&] { return combo.GetCurSel() == 3; }));
    EXPECT_EQ(::BeepCount(), 2);
    EXPECT_EQ(owner.selChanges, 1);
    EXPECT_EQ(combo.m_nLastGoodSel, 3);
}

// Draws item `index` into a white canvas and answers which colours were used.
struct DrawnItem {
    bool hasHighlight = false;
    bool hasText = false;
    bool hasGrey = false;
    // The bottom right pixel, away from the short texts, so it shows the background.
    COLORREF corner = 0;
};

// Calls DrawItem directly with a hand-made structure and reads the pixels back, so the result does
// not depend on when or whether the window paints.
DrawnItem DrawItemOnCanvas(CGreyItemsComboBox& combo, int index, UINT state) {
    constexpr int kWidth = 120;
    constexpr int kHeight = 20;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    const COLORREF white = RGB(255, 255, 255);
    // An item without highlight paints no background of its own, so the canvas has to be white
    // beforehand for the pixel checks to mean anything.
    dc.FillSolidRect(0, 0, kWidth, kHeight, white);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkColor(white);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    // An index of -1 becomes the largest unsigned value here, the way Windows marks an empty
    // combo.
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = combo.GetSafeHwnd();
    dis.hDC = dc.GetSafeHdc();
    dis.rcItem = RECT{0, 0, kWidth, kHeight};
    combo.DrawItem(&dis);
    DrawnItem drawn;
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = dc.GetPixel(x, y);
            drawn.hasHighlight = drawn.hasHighlight || c == highlight;
            drawn.hasGrey = drawn.hasGrey || c == kGreyItemColor;
            // Anything neither white nor highlight counts as text, which takes in the blended
            // pixels at the edges of letters and the grey ones.
            drawn.hasText = drawn.hasText || (c != white && c != highlight);
        }
    }
    drawn.corner = dc.GetPixel(kWidth - 1, kHeight - 1);
    // The old bitmap goes back before the locals are destroyed, since a bitmap still selected into
    // a device context cannot be deleted.
    dc.SelectObject(old);
    return drawn;
}

TEST_F(GreyItemsComboTest, GreyItemsAreDrawnGreyAndNeverHighlighted) {
    CGreyItemsComboBox combo;
    ASSERT_TRUE(Make(combo, CBS_DROPDOWNLIST));
    combo.SetItemGrey("alpha", TRUE);
    const COLORREF white = RGB(255, 255, 255);

    DrawnItem grey = DrawItemOnCanvas(combo, 0, ODS_SELECTED);  // grey, under the pointer
    EXPECT_FALSE(grey.hasHighlight);
    EXPECT_TRUE(grey.hasGrey);
    EXPECT_EQ(grey.corner, white);

    DrawnItem normal = DrawItemOnCanvas(combo, 1, ODS_SELECTED);
    EXPECT_TRUE(normal.hasHighlight);
    EXPECT_FALSE(normal.hasGrey);
    EXPECT_EQ(normal.corner, ::GetSysColor(COLOR_HIGHLIGHT));

    DrawnItem plain = DrawItemOnCanvas(combo, 1, 0);
    EXPECT_FALSE(plain.hasHighlight);
    EXPECT_TRUE(plain.hasText);
    EXPECT_EQ(plain.corner, white);

    // Indexes outside the list draw nothing.
    for (int index : {-1, 5, 99}) {
        DrawnItem none = DrawItemOnCanvas(combo, index, ODS_SELECTED);
        EXPECT_FALSE(none.hasText) << index;
    }
}

TEST_F(GreyItemsComboTest, EveryComboSharesTheFirstMeasuredItemHeight) {
    // -1 means that no combo has been measured yet; creating the first one sets the height.
    EXPECT_EQ(CGreyItemsComboBox::SharedItemHeight(), -1);
    CGreyItemsComboBox first;
    ASSERT_TRUE(Make(first, CBS_DROPDOWNLIST));
    const int height = CGreyItemsComboBox::SharedItemHeight();
    ASSERT_GT(height, 0);
    {
        CClientDC dc(&first);
        // Measures the font the combo itself uses. If it has none, the device context keeps its
        // default font and there is nothing to put back.
        CFont* font = first.GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        TEXTMETRIC tm{};
        ASSERT_TRUE(dc.GetTextMetrics(&tm));
        EXPECT_EQ(height, tm.tmHeight);
        if (old != nullptr)
            dc.SelectObject(old);
    }
    EXPECT_EQ(first.GetItemHeight(0), height);

    // A combo with a much larger font keeps the shared height.
    CFont big;
    // The negative height asks for characters 40 pixels high, far above the shared height. The
    // font is declared before the combo that uses it, so it is destroyed after it.
    ASSERT_TRUE(big.CreateFont(-40, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH, "Sans"));
    CGreyItemsComboBox second;
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_OWNERDRAWVARIABLE |
                                  CBS_HASSTRINGS | CBS_DROPDOWNLIST,
                              CRect(10, 170, 210, 290), &owner, kGreyComboId + 1));
    second.SetFont(&big, FALSE);
    second.AddString("large");
    EXPECT_EQ(second.GetItemHeight(0), height);
    EXPECT_EQ(CGreyItemsComboBox::SharedItemHeight(), height);
    second.DestroyWindow();
}

TEST_F(GreyItemsComboTest, OwnerAttachesTheSmartTextFieldItself) {
    CGreyItemsComboBox combo;
    // CBS_DROPDOWN gives the combo an edit field, which the list-only style of the other tests
    // lacks.
    ASSERT_TRUE(Make(combo, CBS_DROPDOWN));
    // The smart combo's creation handler does not run for this class.
    EXPECT_FALSE(combo.m_bInitialized);
    EXPECT_TRUE(combo.Initialize());
    ASSERT_TRUE(combo.m_bInitialized);
    ASSERT_NE(combo.m_pEdit, nullptr);
    // 1001 is the id of the edit field inside a combo box. Looking up its handle must give the
    // very object in m_pEdit, which shows that the smart field is attached to the real child
    // window.
    EXPECT_EQ(CWnd::FromHandle(combo.GetDlgItem(1001)->GetSafeHwnd()), combo.m_pEdit);
}

}  // namespace
