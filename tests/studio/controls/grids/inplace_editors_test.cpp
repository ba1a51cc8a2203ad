// The in-place cell editors. The hits editor: the identifier rule (first differing position,
// accept, refuse with a beep and the accepted text back, space to underscore), auto-widen, and
// texts longer than the limit or full of odd bytes. The hits combo list: placement and list
// height, the string-resource list with grey items, operator labels in operator columns only,
// and the Enter that closes its list, which must not also commit the grid's edit.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "platform/afx/dc.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grids/hits_combo_list.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/controls/window_text.h"
#include "studio/services/dialog_layout.h"
#include "support/clipboard_text.h"

namespace {

using corvane::test::kCmdPaste;
using corvane::test::TextOf;

namespace cc = corvane::controls;
using corvane::test::GuiTest;
using corvane::test::PutClipboard;
using corvane::test::WaitFor;

// The list of a test combo: "and", "or", a missing resource, "not".
constexpr UINT kItemIds[] = {64901, 64902, 64999, 64903};
const corvane::res::StringEntry kItemStrings[] = {{64901, "and"}, {64902, "or"}, {64903, "not"}};
const corvane::res::Registrar kRegisterItems([] {
    corvane::res::RegisterStrings(std::span(kItemStrings));
});

// ---- Window-free rules ------------------------------------------------------------------

TEST(InplaceEditorRulesTest, FirstDifference) {
    struct Case {
        const char* text;
        const char* accepted;
        int expected;
    };
    const Case cases[] = {
        {"", "abc", -1},     // everything removed
        {"ab", "abc", -1},   // removed at the end
        {"abcd", "abc", 3},  // added at the end
        {"abc", "", 0},      // typed into an empty editor
        {"axc", "abc", 1},   // replaced inside
        {"xbc", "abc", 0},   // replaced at the start
        {"ac", "abc", 1},    // removed inside
        {"", "", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cc::FirstDifference(CString(c.text), CString(c.accepted)), c.expected)
            << c.text << " / " << c.accepted;
    }
}

TEST(InplaceEditorRulesTest, IdentifierCheck) {
    using K = cc::IdentifierCheck;
    struct Case {
        const char* text;
        int from;
        bool noLeadingDigit;
        K::Kind kind;
        int position;
    };
    const Case cases[] = {
        {"abc_9", 0, false, K::kAccept, -1},
        {"9abc", 0, false, K::kAccept, -1},
        {"9abc", 0, true, K::kRefuse, 0},  // a leading digit when refused
        {"a9", 1, true, K::kAccept, -1},   // a later digit is fine
        {"ab c d", 0, false, K::kSpaceAt, 2},
        {"ab-c", 2, false, K::kRefuse, 2},
        {"ab!", 2, false, K::kRefuse, 2},
        {"caf\xE9", 3, false, K::kRefuse, 3},  // nothing outside ASCII
        {"a\tb", 1, false, K::kRefuse, 1},
        {"a\x01", 1, false, K::kRefuse, 1},
        {"a-b", 2, false, K::kAccept, -1},  // only from the first difference on
        {"-", -1, false, K::kAccept, -1},   // nothing new to check
    };
    for (const Case& c : cases) {
        const K check = cc::CheckIdentifierText(CString(c.text), c.from, c.noLeadingDigit);
        EXPECT_EQ(check.kind, c.kind) << c.text;
        if (c.kind != K::kAccept) {
            EXPECT_EQ(check.position, c.position) << c.text;
        }
    }
}

TEST(InplaceEditorRulesTest, AutoWidenAndComboGeometry) {
    struct Widen {
        int current;
        int text;
        int parent;
        int expected;
    };
    const Widen widths[] = {
        {100, 80, 400, 100},   // fits: unchanged
        {100, 100, 400, 100},  // exactly fits
        {100, 150, 400, 154},  // text + 4
        {100, 500, 400, 400},  // no further than the room in the parent
        {100, 500, 60, 100},   // never narrower than it is
    };
    for (const Widen& w : widths)
        EXPECT_EQ(cc::AutoWidenWidth(w.current, w.text, w.parent), w.expected) << w.text;

    const RECT cell{50, 40, 150, 58};
    const RECT small = cc::HitsComboFieldRect(cell, false);
    EXPECT_EQ(small.left, 49);
    EXPECT_EQ(small.top, 39);
    EXPECT_EQ(small.bottom, 62);  // 23 high from the top
    EXPECT_EQ(small.right, 151);  // one left, then two right
    const RECT large = cc::HitsComboFieldRect(cell, true);
    EXPECT_EQ(large.left, 50);
    EXPECT_EQ(large.top, 40);
    EXPECT_EQ(large.bottom, 63);
    EXPECT_EQ(large.right, 152);

    EXPECT_EQ(cc::HitsComboListHeight(4, 13, false), 4 * 17);
    EXPECT_EQ(cc::HitsComboListHeight(4, 13, true), 4 * 19);
    EXPECT_EQ(cc::HitsComboListHeight(0, 13, false), 0);
}

TEST(InplaceEditorRulesTest, OperatorLabelsOnlyInOperatorColumns) {
    struct Case {
        const char* text;
        bool operatorColumn;
        const char* expected;
    };
    const Case cases[] = {
        {"iseq", true, "="},
        {"isin", true, "Is In"},
        {"isin", false, "isin"},  // a column named like an operator code stays a name
        {"iseq", false, "iseq"},
        {"name", true, "name"},  // four letters, no operator
        {"cont", true, "Contains"},
        {"contains", true, "contains"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(cc::HitsComboCellText(CString(c.text), c.operatorColumn).GetString(),
                     c.expected)
            << c.text << " " << c.operatorColumn;
    }
}

// ---- The editors over a grid ------------------------------------------------------------

// Stands in for the editable grid: commits on Enter (as its key handling does) and counts what
// the editors send up.
class InplaceGridWindow : public corvane::test::ChangeOwner {
public:
    int commits = 0;
    int killFocus = 0;
    int picks = 0;

    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
            ++commits;
            return TRUE;
        }
        return CWnd::PreTranslateMessage(pMsg);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_INPLACE_KILLFOCUS:
                ++killFocus;
                return 1;
            case WM_GRIDLIST_COMBOPICK:
                ++picks;
                return 1;
            default:
                return ChangeOwner::WindowProc(message, wParam, lParam);
        }
    }
};

class InplaceEditorTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        cc::SetSmartEditHost(&host);
        ::ResetBeepCount();
        corvane::win::ResetKeyState();
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500,
                                   400, nullptr, nullptr));
        ASSERT_TRUE(
            grid.Create(nullptr, "Grid", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &frame, 1));
        frame.GetWidget()->activateWindow();
    }
    void TearDown() override {
        frame.DestroyWindow();
        cc::SetSmartEditHost(nullptr);
        GuiTest::TearDown();
    }
    void Reset() {
        grid.commits = grid.modified = grid.killFocus = grid.picks = 0;
        ::ResetBeepCount();
    }

    corvane::test::QuietSmartEditHost host;
    CWnd frame;
    InplaceGridWindow grid;
};

TEST_F(InplaceEditorTest, EditorOpensWithTheWholeTextSelected) {
    CHitsEditor editor;
    editor.m_nTextLimit = 5;
    // A stored text longer than the limit is shown and comes back whole.
    editor.SetEditText("a_rather_long_name");
    ASSERT_TRUE(editor.Create(&grid, CRect(10, 10, 110, 30)));
    EXPECT_EQ(editor.GetDlgCtrlID(), 1238);
    EXPECT_FALSE(editor.IsWindowVisible());
    EXPECT_EQ(TextOf(editor), "a_rather_long_name");
    EXPECT_EQ(std::string(editor.m_strAcceptedText.GetString()), "a_rather_long_name");
    EXPECT_FALSE(editor.m_bJustCreated);  // the shown text is no edit of the user's
    int start = 0;
    int end = 0;
    editor.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 18);
    ASSERT_NE(editor.m_pFont, nullptr);
    LOGFONT lf{};
    editor.m_pFont->GetLogFont(&lf);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(grid.modified, 0);
    // Typing stops at the limit; the text is kept.
    editor.SetSel(18, 18);
    QTest::keyClick(editor.GetWidget(), Qt::Key_X);
    EXPECT_EQ(TextOf(editor), "a_rather_long_name");
    // Re-created for the next cell: the font object is kept, the new text shown.
    CFont* font = editor.m_pFont;
    editor.DestroyWindow();
    editor.SetEditText("next");
    ASSERT_TRUE(editor.Create(&grid, CRect(10, 10, 110, 30)));
    EXPECT_EQ(editor.m_pFont, font);
    EXPECT_EQ(TextOf(editor), "next");
}

TEST_F(InplaceEditorTest, IdentifierModeTyping) {
    struct Case {
        const char* name;
        const char* start;
        bool noLeadingDigit;
        const char* typed;  // typed at the end; '\b' is Backspace
        const char* expected;
        int beeps;
        int modified;
        int caret;  // after the last key
    };
    const Case cases[] = {
        {"space becomes underscore", "ab", false, " c", "ab_c", 0, 2, 4},
        {"hyphen refused", "ab", false, "-", "ab", 1, 0, 2},
        {"hyphen then letter", "ab", false, "-c", "abc", 1, 1, 3},
        {"leading digit refused", "", true, "1", "", 1, 0, 0},
        {"digit after a letter", "", true, "a1", "a1", 0, 2, 2},
        {"leading digit allowed", "", false, "1", "1", 0, 1, 1},
        {"backspace always accepted", "a-b", false, "\b\b", "a", 0, 2, 1},
        {"accented letter refused", "ab", false, "\xE9", "ab", 1, 0, 2},
    };
    for (const Case& c : cases) {
        CHitsEditor editor;
        editor.m_bIdentifierMode = TRUE;
        editor.m_bNoLeadingDigit = c.noLeadingDigit ? TRUE : FALSE;
        editor.SetEditText(c.start);
        ASSERT_TRUE(editor.Create(&grid, CRect(10, 10, 210, 30))) << c.name;
        editor.ShowWindow(SW_SHOW);
        const int length = static_cast<int>(std::strlen(c.start));
        editor.SetSel(length, length);
        Reset();
        for (const char* p = c.typed; *p != '\0'; ++p) {
            if (*p == '\b')
                QTest::keyClick(editor.GetWidget(), Qt::Key_Backspace);
            else if (static_cast<unsigned char>(*p) >= 0x80)
                QTest::sendKeyEvent(QTest::Click, editor.GetWidget(), Qt::Key_unknown,
                                    QString(QChar::fromLatin1(*p)), Qt::NoModifier);
            else
                QTest::keyClick(editor.GetWidget(), *p);
        }
        EXPECT_EQ(TextOf(editor), c.expected) << c.name;
        EXPECT_EQ(std::string(editor.m_strAcceptedText.GetString()), c.expected) << c.name;
        EXPECT_EQ(::BeepCount(), c.beeps) << c.name;
        EXPECT_EQ(grid.modified, c.modified) << c.name;
        int start = 0;
        int end = 0;
        editor.GetSel(start, end);
        EXPECT_EQ(end, c.caret) << c.name;
        editor.DestroyWindow();
    }
}

TEST_F(InplaceEditorTest, PastedTextIsCheckedFromTheFirstDifference) {
    struct Case {
        const char* name;
        BOOL identifier;
        std::string clipboard;
        const char* expected;
        int beeps;
    };
    const Case cases[] = {
        {"ends with an exclamation mark", TRUE, "cd!", "ab", 1},
        {"spaces become underscores", TRUE, "c d e", "abc_d_e", 0},
        {"control bytes refused", TRUE, "c\x01\x7F", "ab", 1},
        {"stops at a NUL", TRUE, std::string("cd\0!!", 5), "abcd", 0},
        {"anything goes outside identifier mode", FALSE, "c-\x01\xE9!", "abc-\x01\xE9!", 0},
    };
    for (const Case& c : cases) {
        CHitsEditor editor;
        editor.m_bIdentifierMode = c.identifier;
        editor.SetEditText("ab");
        ASSERT_TRUE(editor.Create(&grid, CRect(10, 10, 210, 30))) << c.name;
        editor.SetSel(2, 2);
        Reset();
        PutClipboard(c.clipboard);
        editor.SendMessage(WM_COMMAND, kCmdPaste, 0);
        EXPECT_EQ(TextOf(editor), c.expected) << c.name;
        EXPECT_EQ(::BeepCount(), c.beeps) << c.name;
        EXPECT_EQ(grid.modified, c.beeps == 0 ? 1 : 0) << c.name;
        EXPECT_TRUE(::IsWindow(editor.GetSafeHwnd())) << c.name;
        // The edit goes on: a letter typed afterwards is taken.
        editor.SetSel(-1, -1);
        const int length = editor.GetWindowTextLength();
        editor.SetSel(length, length);
        QTest::keyClick(editor.GetWidget(), Qt::Key_Z);
        EXPECT_EQ(TextOf(editor), std::string(c.expected) + "z") << c.name;
        editor.DestroyWindow();
    }
}

TEST_F(InplaceEditorTest, AutoWidenGrowsToTheTextUpToTheParentsEdge) {
    for (DWORD widen : {DWORD{0}, cc::kAutoWidenToText}) {
        CHitsEditor editor;
        editor.m_dwAutoWiden = widen;
        editor.SetEditText("");
        ASSERT_TRUE(editor.Create(&grid, CRect(100, 10, 160, 30)));
        editor.ShowWindow(SW_SHOW);
        auto widthNow = [&] {
            CRect r;
            editor.GetWindowRect(&r);
            return r.Width();
        };
        QTest::keyClicks(editor.GetWidget(), "short");
        EXPECT_EQ(widthNow(), 60);
        QTest::keyClicks(editor.GetWidget(), "_and_a_much_longer_name");
        int textWidth = 0;
        {
            CClientDC dc(&grid);
            CFont* old = dc.SelectObject(editor.m_pFont);
            textWidth = dc.GetTextExtent(CString("short_and_a_much_longer_name")).cx;
            dc.SelectObject(old);
        }
        ASSERT_GT(textWidth, 60);
        EXPECT_EQ(widthNow(), widen != 0 ? std::min(textWidth + 4, 300) : 60);
        // Ever longer: stops at the grid's right edge.
        for (int i = 0; i < 6; ++i)
            QTest::keyClicks(editor.GetWidget(), "_more_text_here");
        CRect place;
        editor.GetWindowRect(&place);
        grid.ScreenToClient(&place);
        EXPECT_EQ(place.left, 100);
        EXPECT_EQ(place.Height(), 20);
        EXPECT_EQ(place.right, widen != 0 ? 400 : 160);
        editor.DestroyWindow();
    }
}

TEST_F(InplaceEditorTest, EditorReportsTheLossOfFocus) {
    CHitsEditor editor;
    editor.SetEditText("x");
    ASSERT_TRUE(editor.Create(&grid, CRect(10, 10, 110, 30)));
    editor.ShowWindow(SW_SHOW);
    editor.SetFocus();
    Reset();
    grid.SetFocus();
    EXPECT_TRUE(WaitFor([&] { return grid.killFocus == 1; }));
}

class HitsComboTest : public InplaceEditorTest {
public:
    CHitsComboList combo;
    CRect cell{20, 40, 180, 58};

    BOOL Open(DWORD style = CBS_DROPDOWN) {
        combo.SetItemTable(kItemIds, 4);
        combo.m_nTextLimit = 128;
        return combo.Show(TRUE, style, &cell, &grid);
    }
    QComboBox* Widget() { return qobject_cast<QComboBox*>(combo.GetWidget()); }
};

TEST_F(HitsComboTest, ShowFillsTheListFromTheStringTable) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(::IsWindow(combo.GetSafeHwnd()));
    EXPECT_EQ(combo.GetDlgCtrlID(), 1236);
    EXPECT_TRUE(combo.IsWindowVisible());
    ASSERT_EQ(combo.GetCount(), 4);
    const char* texts[] = {"and", "or", "", "not"};
    for (int i = 0; i < 4; ++i) {
        CString text;
        combo.GetLBText(i, text);
        EXPECT_STREQ(text.GetString(), texts[i]);
        EXPECT_EQ(combo.GetItemData(i), 0u);
    }
    // Its text field is the smart edit.
    EXPECT_TRUE(combo.m_bInitialized);
    ASSERT_NE(combo.m_pEdit, nullptr);
    EXPECT_EQ(CWnd::FromHandle(combo.GetDlgItem(1001)->GetSafeHwnd()), combo.m_pEdit);
    // The posted placement arrives and leaves the combo where Show put it.
    CRect before;
    combo.GetWindowRect(&before);
    QTest::qWait(20);
    CRect after;
    combo.GetWindowRect(&after);
    EXPECT_EQ(after, before);
    grid.ScreenToClient(&after);
    EXPECT_EQ(after.left, cell.left - (::IsLargeDialogFont() ? 0 : 1));

    // Showing again refills the list: items added since are dropped.
    combo.AddItem(64903, 1);
    EXPECT_EQ(combo.GetCount(), 5);
    EXPECT_TRUE(combo.IsItemGrey(4));
    ASSERT_TRUE(Open());
    EXPECT_EQ(combo.GetCount(), 4);

    EXPECT_TRUE(combo.Show(FALSE, 0, nullptr, nullptr));
    EXPECT_FALSE(::IsWindow(combo.GetSafeHwnd()));
    EXPECT_FALSE(combo.m_bInitialized);
}

TEST_F(HitsComboTest, NoComboWithoutItemsOrRoom) {
    // No items.
    EXPECT_FALSE(combo.Show(TRUE, CBS_DROPDOWN, &cell, &grid));
    combo.SetItemTable(kItemIds, 0);
    EXPECT_FALSE(combo.Show(TRUE, CBS_DROPDOWN, &cell, &grid));
    // No rectangle, or an empty one.
    combo.SetItemTable(kItemIds, 4);
    EXPECT_FALSE(combo.Show(TRUE, CBS_DROPDOWN, nullptr, &grid));
    CRect empty(10, 10, 10, 30);
    EXPECT_FALSE(combo.Show(TRUE, CBS_DROPDOWN, &empty, &grid));
    // A cell narrower than 30 pixels: accepted, but nothing is shown.
    CRect narrow(10, 10, 35, 28);
    EXPECT_TRUE(combo.Show(TRUE, CBS_DROPDOWN, &narrow, &grid));
    EXPECT_FALSE(::IsWindow(combo.GetSafeHwnd()));
    // Hiding what is not there is fine.
    EXPECT_TRUE(combo.Show(FALSE, 0, nullptr, nullptr));
    EXPECT_FALSE(::IsWindow(combo.GetSafeHwnd()));
}

TEST_F(HitsComboTest, EditorTextAndTyping) {
    struct Case {
        BOOL operatorColumn;
        const char* cell;
        const char* shown;
    };
    const Case cases[] = {
        {TRUE, "isin", "Is In"},
        {FALSE, "isin", "isin"},
        {FALSE, "name", "name"},
        {TRUE, "x", "x"},
    };
    ASSERT_TRUE(Open());
    for (const Case& c : cases) {
        combo.m_bOperatorColumn = c.operatorColumn;
        combo.SetEditorText(c.cell);
        EXPECT_EQ(TextOf(combo), c.shown) << c.cell;
        EXPECT_STREQ(combo.GetText().GetString(), c.shown) << c.cell;
    }
    // A stored text beyond the limit opens whole; typing stops at the limit.
    combo.m_bOperatorColumn = FALSE;
    const std::string longText(200, 'w');
    combo.SetEditorText(longText.c_str());
    EXPECT_EQ(TextOf(combo), longText);
    EXPECT_EQ(std::string(combo.GetText().GetString()), longText);

    combo.SetEditorText("ab");
    combo.SetEditSel(2, 2);
    Reset();
    QTest::keyClicks(combo.m_pEdit->GetWidget(), "cd");
    EXPECT_STREQ(combo.GetText().GetString(), "abcd");
    EXPECT_EQ(grid.modified, 2);
    // Odd pasted bytes are text like any other.
    PutClipboard(std::string("\x01x\0y", 4));
    combo.m_pEdit->SendMessage(WM_COMMAND, kCmdPaste, 0);
    EXPECT_STREQ(combo.GetText().GetString(), "abcd\x01x");
    EXPECT_TRUE(::IsWindow(combo.GetSafeHwnd()));
    // A meta tag put in by the smart edit is committed too, also when read after hiding.
    combo.SetEditSel(0, 0);
    corvane::modal::ExpectDialog(166, IDOK);
    combo.m_pEdit->SendMessage(WM_COMMAND, ID_INSERT_META_TAG, 0);
    EXPECT_EQ(TextOf(combo), "<@VAR x>abcd\x01x");
    combo.Show(FALSE, 0, nullptr, nullptr);
    EXPECT_STREQ(combo.GetText().GetString(), "<@VAR x>abcd\x01x");
}

TEST_F(HitsComboTest, ChoosingFromTheListAndTheEnterThatClosesIt) {
    ASSERT_TRUE(Open());
    combo.SetFocus();
    QWidget* field = combo.m_pEdit->GetWidget();
    auto pick = [&](int row, bool byEnter) {
        combo.ShowDropDown(TRUE);
        QAbstractItemView* view = Widget()->view();
        const QModelIndex index = view->model()->index(row, 0);
        if (byEnter) {
            // The press closes the list; its release reaches the text field, as the window
            // system delivers it once the list is gone.
            view->setCurrentIndex(index);
            QTest::keyPress(view, Qt::Key_Return);
            QTest::keyRelease(field, Qt::Key_Return);
        } else {
            corvane::test::ClickAt(view->viewport(), view->visualRect(index).center());
        }
        EXPECT_FALSE(combo.GetDroppedState());
    };
    struct Case {
        const char* name;
        int row;
        bool byEnter;
        const char* text;
    };
    const Case cases[] = {
        {"Enter", 3, true, "not"},
        {"click", 1, false, "or"},
    };
    for (const Case& c : cases) {
        combo.SetEditorText("and");
        Reset();
        pick(c.row, c.byEnter);
        EXPECT_STREQ(combo.GetText().GetString(), c.text) << c.name;
        EXPECT_EQ(TextOf(combo), c.text) << c.name;
        EXPECT_EQ(grid.modified, 1) << c.name;
        EXPECT_EQ(grid.picks, 1) << c.name;
        EXPECT_EQ(grid.commits, 0) << c.name << ": closing the list committed the edit";
        // The user's next Enter commits.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(grid.commits, 1) << c.name;
    }
    // An arrow key in the closed field changes the choice; Enter then commits at once.
    combo.SetEditorText("and");
    combo.SetCurSel(0);
    Reset();
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_STREQ(combo.GetText().GetString(), "or");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(grid.commits, 1);
}

TEST_F(HitsComboTest, GreyItemsLeaveTheTextUnchanged) {
    ASSERT_TRUE(Open());
    combo.SetItemGrey("or", TRUE);
    combo.SetEditorText("and");
    combo.SetFocus();
    Reset();
    combo.ShowDropDown(TRUE);
    QAbstractItemView* view = Widget()->view();
    view->setCurrentIndex(view->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return TextOf(combo) == "and"; }));
    EXPECT_STREQ(combo.GetText().GetString(), "and");
    EXPECT_EQ(grid.modified, 0);
    EXPECT_EQ(grid.picks, 0);
    EXPECT_EQ(::BeepCount(), 0);  // the grey-items combo's own rejection does not run
    EXPECT_EQ(grid.commits, 0);
}

TEST_F(HitsComboTest, ComboReportsTheLossOfFocus) {
    ASSERT_TRUE(Open());
    combo.SetFocus();
    ASSERT_TRUE(WaitFor([&] { return ::GetFocus() == combo.m_pEdit->GetSafeHwnd(); }));
    Reset();
    grid.SetFocus();
    EXPECT_TRUE(WaitFor([&] { return grid.killFocus == 1; }));
}

}  // namespace
