// CComboBox over the "ComboBox" control: an application's subclass with its edit part
// subclassed, typing and picking with the notifications in the system's order, the program's
// own changes unreported, and an owner-drawn selection field.

#include "platform/afx/combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/gui_test_env.h"
#include "platform/win32/edit_control.h"
#include "support/clipboard_text.h"

namespace combo_box_test {
namespace {

using corvane::test::ClickAt;
using corvane::test::GuiTest;
using corvane::test::WaitFor;

// The tests operate a combo box through its members, its edit part and its open list, and compare
// the notification codes that its parent collects. Combo boxes all use this one id and live one at
// a time, so the parent needs a single list, which a test clears just before the step it examines.
// Where messages may still be queued, they are pumped before the list is read. Two small
// subclasses play the application's part: one filters characters in the edit part, the other
// measures and draws the items.
constexpr UINT kComboId = 400;

class ComboParent : public CWnd {
public:
    std::vector<int> codes;  // of the combo box

protected:
    // Codes from other ids are ignored. TRUE marks the command as handled, and the base class is
    // not asked.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        if (LOWORD(wParam) == kComboId)
            codes.push_back(HIWORD(wParam));
        return TRUE;
    }
};

// The edit part as an application subclasses it: digits are refused.
class CLettersEdit : public CWnd {
public:
    int refused = 0;

protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        if (nChar >= '0' && nChar <= '9') {
            ++refused;
            // Returning without the base call drops the character, so the text stays as it was and
            // no edit notification follows.
            return;
        }
        CWnd::OnChar(nChar, nRepCnt, nFlags);
    }
    DECLARE_MESSAGE_MAP()
};

// Once an object of this class is attached to the existing edit window, its WM_CHAR messages come
// through this map.
BEGIN_MESSAGE_MAP(CLettersEdit, CWnd)
ON_WM_CHAR()
END_MESSAGE_MAP()

class CMyCombo : public CComboBox {
public:
    std::vector<std::pair<int, UINT>> drawn;  // item, state
    std::vector<int> measured;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        // The cast turns the unsigned id for "no item" into a plain -1 that can be compared.
        drawn.emplace_back(static_cast<int>(dis->itemID), dis->itemState);
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 200, 0));
    }
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        measured.push_back(static_cast<int>(mis->itemID));
        // The height that GetItemHeight is later expected to report for both the field and the
        // rows.
        mis->itemHeight = 18;
    }
};

class ComboBoxTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    300, 300, nullptr, nullptr));
    }
    void TearDown() override {
        // The window is destroyed only if it still exists when the test ends.
        if (::IsWindow(parent.m_hWnd))
            parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // Null if the control is not backed by a QComboBox.
    QComboBox* Widget(CWnd& combo) { return qobject_cast<QComboBox*>(combo.GetWidget()); }
    ComboParent parent;
};

TEST_F(ComboBoxTest, SubclassedEditPartTypingAndPickingNotifyInOrder) {
    CMyCombo combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL,
                             CRect(10, 10, 160, 150), &parent, kComboId));
    // CBS_SORT orders these as apple, fig, pear, so index 1 is "fig" here and index 2 is "pear" in
    // the pick below.
    for (const char* s : {"pear", "apple", "fig"})
        combo.AddString(s);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);  // adding selects nothing
    CString text;
    combo.GetLBText(1, text);
    EXPECT_STREQ(text, "fig");

    CWnd* editPart = combo.GetDlgItem(kComboEditId);
    ASSERT_NE(editPart, nullptr);
    // Declared after the combo box, so it is destructed first, while the combo box object still
    // exists.
    CLettersEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(kComboEditId, &combo));
    combo.SetFocus();
    corvane::win::PumpMessages();
    EXPECT_EQ(parent.codes, std::vector<int>{CBN_SETFOCUS});

    parent.codes.clear();
    QTest::keyClicks(edit.GetWidget(), "a1p");
    EXPECT_EQ(edit.refused, 1);
    combo.GetWindowText(text);
    EXPECT_STREQ(text, "ap");
    // Each accepted letter gives an update and then a change. The refused digit between them gives
    // neither.
    EXPECT_EQ(parent.codes, (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE,
                                              CBN_EDITCHANGE}));
    // Start in the low word, end in the high word: after two letters the caret stands at 2 with
    // nothing selected. With 0 and -1 the whole text is selected, which reads back as 0 and 2.
    EXPECT_EQ(combo.GetEditSel(), MAKELONG(2, 2));
    combo.SetEditSel(0, -1);
    EXPECT_EQ(combo.GetEditSel(), MAKELONG(0, 2));

    // A pick from the open list.
    parent.codes.clear();
    combo.ShowDropDown();
    EXPECT_TRUE(combo.GetDroppedState());
    QAbstractItemView* view = Widget(combo)->view();
    // The list may take a while to appear, and its item has no usable place to click before that.
    ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
    const QRect item = view->visualRect(view->model()->index(2, 0));
    // visualRect answers in the coordinates of the viewport, so the click has to go there and not
    // to the view.
    ClickAt(view->viewport(), item.center());
    EXPECT_EQ(combo.GetCurSel(), 2);
    combo.GetWindowText(text);
    EXPECT_STREQ(text, "pear");
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(parent.codes, (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK,
                                              CBN_CLOSEUP}));

    // Opened and closed again without a pick.
    parent.codes.clear();
    combo.ShowDropDown(TRUE);
    combo.ShowDropDown(FALSE);
    // Closing without a pick keeps the selection made before.
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(parent.codes,
              (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));

    CRect dropped;
    combo.GetDroppedControlRect(&dropped);
    // The height given to Create, 150 less 10, is that of the control with its list open.
    EXPECT_EQ(dropped.Height(), 140);
    CRect window;
    combo.GetWindowRect(&window);
    EXPECT_LT(window.Height(), 140);  // the closed control is as high as its field
}

// The program's own changes are never reported as the user's.
TEST_F(ComboBoxTest, ProgrammaticChangesSendNoSelChangeNorEditChange) {
    struct Step {
        const char* name;
        DWORD style;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*act)(CComboBox&);
    };
    const Step steps[] = {
        {"SetCurSel", CBS_DROPDOWNLIST, [](CComboBox& c) { c.SetCurSel(1); }},
        {"SetCurSel(-1)", CBS_DROPDOWN, [](CComboBox& c) { c.SetCurSel(-1); }},
        {"SetCurSel with an edit part", CBS_DROPDOWN, [](CComboBox& c) { c.SetCurSel(2); }},
        {"SelectString", CBS_DROPDOWN, [](CComboBox& c) { c.SelectString(-1, "b"); }},
        {"SetWindowText", CBS_DROPDOWN, [](CComboBox& c) { c.SetWindowText("typed"); }},
        {"DeleteString of the selection", CBS_DROPDOWNLIST,
         [](CComboBox& c) {
             // Selected first, so that the deletion takes away the very item that is selected.
             c.SetCurSel(0);
             c.DeleteString(0);
         }},
        {"ResetContent", CBS_DROPDOWN, [](CComboBox& c) { c.ResetContent(); }},
        {"InsertString", CBS_DROPDOWN, [](CComboBox& c) { c.InsertString(0, "first"); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        CComboBox combo;
        ASSERT_TRUE(combo.Create(WS_VISIBLE | s.style, CRect(0, 0, 120, 100), &parent, kComboId));
        for (const char* t : {"a", "b", "c"})
            combo.AddString(t);
        // Filling the list is not under test, so whatever it reported is dropped.
        parent.codes.clear();
        s.act(combo);
        corvane::win::PumpMessages();
        // Only these three codes are forbidden; any other notification does not fail the step.
        for (int code : {CBN_SELCHANGE, CBN_EDITCHANGE, CBN_EDITUPDATE})
            EXPECT_EQ(std::count(parent.codes.begin(), parent.codes.end(), code), 0) << code;
        // Destroyed before the next round creates another control with the same id.
        combo.DestroyWindow();
    }
}

// A change of the edit part on a request message (paste, cut, undo, a program's replacement
// of the selection) is the user's edit: the owner hears of it as of typing.
TEST_F(ComboBoxTest, EditPartChangesOnRequestAreReportedAsEdits) {
    struct Step {
        const char* name;
        void (*act)(HWND edit);
    };
    // The replacement passes TRUE so that it can be undone, which the EM_UNDO after each step
    // needs. The cut selects everything first, and WM_CLEAR takes only the first character.
    const Step steps[] = {
        {"EM_REPLACESEL",
         [](HWND e) { ::SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x")); }},
        {"WM_PASTE",
         [](HWND e) {
             corvane::test::PutClipboard("pasted");
             ::SendMessage(e, WM_PASTE, 0, 0);
         }},
        {"WM_CUT",
         [](HWND e) {
             ::SendMessage(e, EM_SETSEL, 0, -1);
             ::SendMessage(e, WM_CUT, 0, 0);
         }},
        {"WM_CLEAR",
         [](HWND e) {
             ::SendMessage(e, EM_SETSEL, 0, 1);
             ::SendMessage(e, WM_CLEAR, 0, 0);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        CComboBox combo;
        ASSERT_TRUE(
            combo.Create(WS_VISIBLE | CBS_DROPDOWN, CRect(0, 0, 120, 100), &parent, kComboId));
        // Gives the cut and the clear something to remove. It comes before the list is cleared, so
        // it cannot count as an edit.
        combo.SetWindowText("start");
        CWnd* edit = combo.GetDlgItem(kComboEditId);
        ASSERT_NE(edit, nullptr);
        parent.codes.clear();
        s.act(edit->GetSafeHwnd());
        // The undo of that change is an edit too.
        ::SendMessage(edit->GetSafeHwnd(), EM_UNDO, 0, 0);
        corvane::win::PumpMessages();
        // Other codes are removed while the order of the edit codes is kept.
        std::erase_if(parent.codes,
                      [](int code) { return code != CBN_EDITUPDATE && code != CBN_EDITCHANGE; });
        // The first pair belongs to the step and the second to its undo.
        EXPECT_EQ(parent.codes, (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE,
                                                  CBN_EDITCHANGE}));
        combo.DestroyWindow();
    }
}

TEST_F(ComboBoxTest, MembersAnswerAsTheSystemDoes) {
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 120, 100), &parent,
                             kComboId));
    EXPECT_EQ(combo.GetDlgItem(kComboEditId), nullptr);  // a drop-down list has no edit part
    for (const char* t : {"Beta", "alpha", "Alphabet"})
        combo.AddString(t);
    // With three items, index 5 lies past the end; nothing is inserted, as the indexes below show.
    EXPECT_EQ(combo.InsertString(5, "x"), CB_ERR);
    // The search compares beginnings without regard to case and starts after the given index. From
    // -1 it finds "alpha" at 1, and from 1 it goes on to "Alphabet" at 2.
    EXPECT_EQ(combo.FindString(-1, "ALPHA"), 1);
    EXPECT_EQ(combo.FindString(1, "alpha"), 2);
    EXPECT_EQ(combo.FindString(2, "alpha"), 1);  // wraps round
    EXPECT_EQ(combo.FindStringExact(-1, "alpha"), 1);
    EXPECT_EQ(combo.FindString(-1, "z"), CB_ERR);
    EXPECT_EQ(combo.SetItemData(2, 0x55), TRUE);
    EXPECT_EQ(combo.GetItemData(2), 0x55u);
    // The error is -1 cast to an unsigned value, so an item that stored that same value could not
    // be told from a failure.
    EXPECT_EQ(combo.GetItemData(9), static_cast<DWORD_PTR>(CB_ERR));
    EXPECT_EQ(combo.GetLBTextLen(9), CB_ERR);
    CString text;
    combo.GetLBText(9, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
    // The failed call leaves nothing selected.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SelectString(-1, "be"), 0);
    combo.GetWindowText(text);
    EXPECT_STREQ(text, "Beta");
    // The answer is the number of items left, three less one.
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.DeleteString(5), CB_ERR);
    EXPECT_EQ(combo.SetDroppedWidth(300), 300);
    EXPECT_EQ(combo.GetDroppedWidth(), 300);
    // A drop-down list has no edit part and so no edit selection to report.
    EXPECT_EQ(combo.GetEditSel(), static_cast<DWORD>(CB_ERR));
}

TEST_F(ComboBoxTest, OwnerDrawnSelectionFieldIsItemMinusOne) {
    CMyCombo combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(0, 0, 120, 100), &parent, kComboId));
    combo.AddString("one");
    combo.AddString("two");
    EXPECT_EQ(combo.GetItemHeight(0), 18);
    EXPECT_EQ(combo.GetItemHeight(-1), 18);
    // Two items were added but only one row was measured: in the fixed style one height serves all
    // rows.
    EXPECT_EQ(combo.measured, (std::vector<int>{-1, 0}));  // the field, then the fixed rows
    combo.SetCurSel(1);
    // Earlier draws are dropped so that front() is the first one made by the grab.
    combo.drawn.clear();
    const QImage image = combo.GetWidget()->grab().toImage();
    ASSERT_FALSE(combo.drawn.empty());
    // Index -1 stands for the field when heights are asked for, but the field is drawn with the id
    // of the selected item, here 1, and marked by ODS_COMBOBOXEDIT.
    EXPECT_EQ(combo.drawn.front().first, 1);
    EXPECT_TRUE(combo.drawn.front().second & ODS_COMBOBOXEDIT);
    // Only the left half is sampled, which keeps the point away from the drop-down arrow at the
    // right.
    const QRect field(0, 0, image.width() / 2, image.height());
    EXPECT_EQ(image.pixelColor(field.center()), QColor(0, 200, 0));
}

}  // namespace
}  // namespace combo_box_test
