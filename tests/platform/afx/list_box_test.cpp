// CListBox and CCheckListBox over the "ListBox" control: an application's owner-drawn subclass
// clicked by the user, the notifications the parent hears (only the user's changes), the
// operations through the members, the selection style switched at run time, and the check
// list's boxes.

#include "platform/afx/list_box.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/gui_test_env.h"

namespace list_box_test {
namespace {

using corvane::test::ClickAt;
using corvane::test::GuiTest;

// Each list in these tests is created with this id, so parent.Codes(kListId) picks out what the
// list under test has sent.
constexpr UINT kListId = 300;

// A double click as Qt delivers it: press, release, double-click press, release.
void DoubleClickAt(QWidget* target, QPoint at) {
    ClickAt(target, at);
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dbl);
    // On a release the button is named as the one that changed, while the held buttons are already
    // empty; the press above names it in both.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}
// CMyList reports this height and the pixel checks rely on it: the middle of row 1 is at y = 20 +
// 10 = 30.
constexpr int kRow = 20;
constexpr COLORREF kSelectedColour = RGB(0, 0, 255);

// Records the WM_COMMAND notifications of its children.
class ListParent : public CWnd {
public:
    std::vector<std::pair<int, int>> commands;  // id, code
    // Keeps the order of arrival, so a test can compare whole sequences and not only the presence
    // of a code.
    std::vector<int> Codes(int id) const {
        std::vector<int> out;
        for (const auto& [from, code] : commands)
            if (from == id)
                out.push_back(code);
        return out;
    }

protected:
    // The low word carries the control's id and the high word the notification: 0x0001012C is
    // stored as {300, 1}, which is LBN_SELCHANGE from kListId. The base is not called, since
    // recording is all the parent has to do.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
};

// As the studio writes them: an owner-drawn list whose rows show the colour in their item
// data, and a left column where presses are the list's own business (never a selection).
class CMyList : public CListBox {
public:
    int measured = 0;
    int swallowed = 0;
    // Item data in the order the deletions were reported, which lets the tests check order as well
    // as count.
    std::vector<DWORD_PTR> deleted;
    std::vector<std::pair<UINT, UINT>> drawn;  // item, state

    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        ++measured;
        mis->itemHeight = kRow;
    }
    // Records the state before painting, then fills the row with one flat colour, so that a single
    // pixel tells whether the row was drawn as selected.
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        drawn.emplace_back(dis->itemID, dis->itemState);
        CDC* dc = CDC::FromHandle(dis->hDC);
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        dc->FillSolidRect(&dis->rcItem, selected ? kSelectedColour
                                                 : static_cast<COLORREF>(dis->itemData));
    }
    // Answers with a sign by comparing, not subtracting: DWORD_PTR is unsigned and can be wider
    // than int, so a difference could lose its sign or its high bits. For 30 against 10 the result
    // is 1, which puts 30 after 10.
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override {
        return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
    }
    void DeleteItem(LPDELETEITEMSTRUCT dis) override { deleted.push_back(dis->itemData); }

protected:
    // Declared without override, so it is reached through the message map below. Points with x
    // from 0 to 9 stop here; ClickRow's default x of 40 goes on to the base.
    void OnLButtonDown(UINT nFlags, CPoint point) {
        if (point.x < 10) {
            ++swallowed;
            return;
        }
        // Selection, caret and notifications come from the base handler; a press that doesn't get
        // here leaves all three as they were.
        CListBox::OnLButtonDown(nFlags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMyList, CListBox)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class ListBoxTest : public GuiTest {
public:
    // The base comes first so that the GUI environment exists before the first window. A failed
    // ASSERT in SetUp keeps the test body from running without a parent.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    300, 300, nullptr, nullptr));
    }
    void TearDown() override {
        // Creation may have failed in SetUp, so the window is destroyed only if it exists, and
        // before the base takes the environment down.
        if (::IsWindow(parent.m_hWnd))
            parent.DestroyWindow();
        GuiTest::TearDown();
    }
    // A plain list of the given style with the given items.
    void MakePlain(DWORD style, std::vector<const char*> items) {
        // A failed ASSERT leaves only this helper, not the test that called it. A second call in
        // one test needs plain destroyed first, because the object holds one window at a time.
        // Callers that check notifications add LBS_NOTIFY themselves.
        ASSERT_TRUE(plain.Create(WS_VISIBLE | WS_VSCROLL | style, CRect(0, 0, 150, 100), &parent,
                                 kListId));
        for (const char* item : items)
            plain.AddString(item);
    }
    QWidget* Client(CWnd& w) { return w.GetClientWidget(); }
    // Counts rows from the top of the view and takes item 0's height for all of them, so it hits
    // the named item only while the list is unscrolled and its rows are equally high. With a
    // height of 20, row 2 is clicked at y = 50.
    void ClickRow(CListBox& list, int row, int x = 40,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const int h = list.GetItemHeight(0);
        ClickAt(Client(list), QPoint(x, row * h + h / 2), mods);
    }
    std::vector<int> SelItems(CListBox& list) {
        // Sized for the case that every item is selected, with at least one element so that data()
        // points to real storage for an empty list too.
        std::vector<int> out(static_cast<size_t>(std::max(list.GetCount(), 1)));
        const int n = list.GetSelItems(static_cast<int>(out.size()), out.data());
        // A single-selection list answers LB_ERR, which is -1; the clamp turns that into an empty
        // vector instead of a huge size.
        out.resize(static_cast<size_t>(std::max(n, 0)));
        return out;
    }

    // Declared before plain, so that the child's C++ object is destroyed before its parent's.
    ListParent parent;
    CListBox plain;
};

// One list is carried through all the steps, and each expectation builds on the selection left by
// the step before, so the steps can't be reordered.
TEST_F(ListBoxTest, OwnerDrawnSubclassTakesTheUsersClicksAndPaintsItsRows) {
    CMyList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                LBS_NOTIFY | LBS_EXTENDEDSEL,
                            CRect(10, 10, 160, 110), &parent, kListId));
    // None of these equals kSelectedColour, so a pixel shows either the item's own colour or the
    // selection.
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(255, 255, 0)};
    for (int i = 0; i < 3; ++i) {
        list.AddString(("row " + std::to_string(i)).c_str());
        // With LBS_HASSTRINGS the list keeps the text itself, which leaves the item data free for
        // the colour that DrawItem reads.
        list.SetItemData(i, colours[i]);
    }
    EXPECT_EQ(list.GetItemHeight(0), kRow);
    corvane::win::PumpMessages();
    EXPECT_EQ(list.measured, 1);  // a fixed height is asked once

    ClickRow(list, 1);
    EXPECT_EQ(SelItems(list), std::vector<int>{1});
    // The first click also brings the focus, and that is told before the selection. The list keeps
    // the focus afterwards, so the later sequences have no LBN_SETFOCUS.
    EXPECT_EQ(parent.Codes(kListId), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));

    // A press in the left column is the subclass's: the selection stays.
    parent.commands.clear();
    // x = 5 lies in the column that CMyList::OnLButtonDown keeps for itself.
    ClickRow(list, 2, 5);
    EXPECT_EQ(list.swallowed, 1);
    EXPECT_EQ(SelItems(list), std::vector<int>{1});
    EXPECT_TRUE(parent.commands.empty());

    // Under LBS_EXTENDEDSEL the Control key adds row 2 to the selection, where a plain click would
    // have replaced row 1.
    ClickRow(list, 2, 40, Qt::ControlModifier);
    EXPECT_EQ(SelItems(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.GetCaretIndex(), 2);
    EXPECT_EQ(parent.Codes(kListId), std::vector<int>{LBN_SELCHANGE});

    // Earlier paints are dropped, so index 0 below is the first row drawn by the grab.
    list.drawn.clear();
    const QImage image = Client(list)->grab().toImage();
    // At least three, as further paints do no harm; the assertion also guards the indexing that
    // follows.
    ASSERT_GE(list.drawn.size(), 3u);
    EXPECT_EQ(list.drawn[0], (std::pair<UINT, UINT>(0, 0)));
    // Row 2 took the caret with the last click and the list has the focus, hence both bits; row 0
    // is neither selected nor focused and has state 0.
    EXPECT_EQ(list.drawn[2], (std::pair<UINT, UINT>(2, ODS_SELECTED | ODS_FOCUS)));
    // Sampled at y = 10, 30 and 50, the middles of the three rows: row 0 shows its own red, rows 1
    // and 2 the selection's blue.
    EXPECT_EQ(image.pixelColor(60, kRow / 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(60, kRow + kRow / 2), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(60, 2 * kRow + kRow / 2), QColor(0, 0, 255));

    // A double click tells the parent after the selection.
    parent.commands.clear();
    DoubleClickAt(Client(list), QPoint(40, kRow / 2));
    EXPECT_EQ(SelItems(list), std::vector<int>{0});
    // The first press selects row 0 and reports it; the second press finds the selection unchanged
    // and adds only the double click.
    EXPECT_EQ(parent.Codes(kListId), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));

    // Items with data go with WM_DELETEITEM to the list's object, also when it is destroyed.
    EXPECT_EQ(list.DeleteString(0), 2);
    EXPECT_EQ(list.deleted, std::vector<DWORD_PTR>{colours[0]});
    list.DestroyWindow();
    // The two remaining items are reported in index order while the window goes, after the one
    // deleted by hand.
    EXPECT_EQ(list.deleted, (std::vector<DWORD_PTR>{colours[0], colours[1], colours[2]}));
}

TEST_F(ListBoxTest, SortedOwnerDrawnItemsWithoutStringsAreOrderedByCompareItem) {
    CMyList list;
    // Without LBS_HASSTRINGS the pointer given to AddString is not read as text but becomes the
    // item data, and LBS_SORT then has only CompareItem to go by.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_SORT,
                            CRect(0, 0, 150, 100), &parent, kListId));
    for (DWORD_PTR data : {30, 10, 20})
        list.AddString(reinterpret_cast<LPCSTR>(data));
    EXPECT_EQ(list.measured, 3);  // variable rows: one question per item
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(1), 20u);
    EXPECT_EQ(list.GetItemData(2), 30u);
    // The search value is item data here as well, so 20 is found at its sorted place, index 1.
    EXPECT_EQ(list.FindString(-1, reinterpret_cast<LPCSTR>(DWORD_PTR{20})), 1);
    list.ResetContent();
    // Sorted order, not the order of adding, which was 30, 10, 20.
    EXPECT_EQ(list.deleted, (std::vector<DWORD_PTR>{10, 20, 30}));
}

// The program's own changes are never reported as the user's.
TEST_F(ListBoxTest, ProgrammaticChangesSendNoSelChange) {
    // The lambdas capture nothing and so convert to plain function pointers; the list has to come
    // in as an argument.
    struct Step {
        const char* name;
        DWORD style;
        void (*act)(CListBox&);
    };
    // The style differs by step because SetSel and SelItemRange work on multiple-selection lists
    // only; on a single-selection list they would fail and the silence would prove nothing.
    const Step steps[] = {
        {"SetCurSel", 0, [](CListBox& l) { l.SetCurSel(2); }},
        {"SetCurSel(-1)", 0, [](CListBox& l) { l.SetCurSel(-1); }},
        {"SelectString", 0, [](CListBox& l) { l.SelectString(-1, "b"); }},
        {"SetSel", LBS_MULTIPLESEL, [](CListBox& l) { l.SetSel(1); }},
        {"SetSel all", LBS_EXTENDEDSEL, [](CListBox& l) { l.SetSel(-1); }},
        {"SelItemRange", LBS_EXTENDEDSEL, [](CListBox& l) { l.SelItemRange(TRUE, 0, 2); }},
        {"SetCaretIndex", LBS_EXTENDEDSEL, [](CListBox& l) { l.SetCaretIndex(2); }},
        {"DeleteString of the selection", 0,
         [](CListBox& l) {
             // Selected first, so that the deletion takes away the current selection and not just
             // some item.
             l.SetCurSel(0);
             l.DeleteString(0);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // LBS_NOTIFY is set in each round, so silence can't be explained by a list that was never
        // asked to notify.
        MakePlain(LBS_NOTIFY | s.style, {"a", "b", "c"});
        parent.commands.clear();
        s.act(plain);
        corvane::win::PumpMessages();
        const std::vector<int> codes = parent.Codes(kListId);
        // Only selection changes are counted; other codes may arrive without failing the step.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), LBN_SELCHANGE), 0);
        // Frees plain for the next round, which creates it again with another style.
        plain.DestroyWindow();
    }
}

TEST_F(ListBoxTest, MembersAnswerAsTheSystemDoes) {
    // Sorting ignores case, giving Apple, banana, pear; a comparison by character code would do so
    // too, but the searches below tell the two apart.
    MakePlain(LBS_SORT, {"pear", "Apple", "banana"});
    EXPECT_EQ(plain.GetCount(), 3);
    CString text;
    plain.GetText(0, text);
    EXPECT_STREQ(text, "Apple");
    EXPECT_EQ(plain.GetTextLen(2), 4);
    // Three items have indexes 0 to 2, so 3 is the first invalid one.
    EXPECT_EQ(plain.GetTextLen(3), LB_ERR);
    plain.GetText(7, text);
    // A failed read empties the string; "Apple" from the earlier call must not linger.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(plain.InsertString(1, "zzz"), 1);  // inserting never sorts
    EXPECT_EQ(plain.InsertString(9, "x"), LB_ERR);
    // The list is Apple, zzz, banana, pear at this point, and cherry lands between banana and pear
    // in spite of the misplaced zzz.
    EXPECT_EQ(plain.AddString("cherry"), 3);  // among the sorted part
    EXPECT_EQ(plain.FindString(-1, "B"), 2);
    // The search starts after the given index: item 4 is tried first, then item 0, where "ap"
    // matches Apple without regard to case.
    EXPECT_EQ(plain.FindString(3, "ap"), 0);  // wraps round
    EXPECT_EQ(plain.FindStringExact(-1, "CHERRY"), 3);
    EXPECT_EQ(plain.FindStringExact(-1, "cher"), LB_ERR);
    EXPECT_EQ(plain.SetItemData(0, 77), TRUE);
    EXPECT_EQ(plain.GetItemData(0), 77u);
    // The error is -1 cast to the unsigned data type, so an item that stores this very value can't
    // be told from a bad index.
    EXPECT_EQ(plain.GetItemData(9), static_cast<DWORD_PTR>(LB_ERR));

    // Single selection: no selection count, no items.
    EXPECT_EQ(plain.GetSelCount(), LB_ERR);
    EXPECT_EQ(plain.SetSel(0), LB_ERR);
    EXPECT_EQ(plain.GetCurSel(), LB_ERR);
    // A prefix is enough, as with FindString, and the match is also selected.
    EXPECT_EQ(plain.SelectString(-1, "ch"), 3);
    EXPECT_EQ(plain.GetCurSel(), 3);
    EXPECT_EQ(plain.GetSel(3), 1);
    EXPECT_EQ(plain.GetSel(9), LB_ERR);

    // Geometry: rows of the item height from the top index.
    const int h = plain.GetItemHeight(0);
    ASSERT_GT(h, 0);
    CRect row;
    ASSERT_NE(plain.GetItemRect(2, &row), LB_ERR);
    // Holds because the top index is still 0; item rectangles are relative to the view, as the
    // check after SetTopIndex shows.
    EXPECT_EQ(row.top, 2 * h);
    EXPECT_EQ(row.Height(), h);
    BOOL outside = FALSE;
    EXPECT_EQ(plain.ItemFromPoint(CPoint(5, 2 * h + 1), outside), 2u);
    EXPECT_FALSE(outside);
    // Below the last row the nearest item is returned, index 4 of five, and only the flag tells
    // that the point missed.
    EXPECT_EQ(plain.ItemFromPoint(CPoint(5, 60 * h), outside), 4u);
    EXPECT_TRUE(outside);
    // Makes 25 items, enough for the 100-pixel list to scroll to index 3.
    for (int i = 0; i < 20; ++i)
        plain.AddString("more");
    // Success is 0 here, not the new index.
    EXPECT_EQ(plain.SetTopIndex(3), 0);
    EXPECT_EQ(plain.GetTopIndex(), 3);
    ASSERT_NE(plain.GetItemRect(3, &row), LB_ERR);
    EXPECT_EQ(row.top, 0);
    EXPECT_EQ(plain.SetTopIndex(99), LB_ERR);
    plain.SetHorizontalExtent(400);
    EXPECT_EQ(plain.GetHorizontalExtent(), 400);
    plain.ResetContent();
    EXPECT_EQ(plain.GetCount(), 0);
}

TEST_F(ListBoxTest, SelectionStyleFollowsModifyStyle) {
    MakePlain(LBS_EXTENDEDSEL | LBS_NOTIFY, {"a", "b", "c", "d"});
    // Both ends are included, so 1 to 3 selects three items.
    EXPECT_EQ(plain.SelItemRange(TRUE, 1, 3), 0);
    EXPECT_EQ(plain.GetSelCount(), 3);
    plain.SetCaretIndex(2);
    plain.ModifyStyle(LBS_EXTENDEDSEL, 0);
    EXPECT_EQ(plain.GetSelCount(), LB_ERR);
    // Of the selected items 1, 2 and 3 the one with the caret survives the change to single
    // selection, not the first.
    EXPECT_EQ(plain.GetCurSel(), 2);
    EXPECT_EQ(plain.SetCurSel(0), 0);
    plain.ModifyStyle(0, LBS_MULTIPLESEL);
    // The single selection on item 0 is carried over into the multiple-selection style.
    EXPECT_EQ(plain.GetSelCount(), 1);
    // A click now toggles.
    ClickRow(plain, 1, 40);
    // Row 0 was still selected and is switched off, while the click before had switched row 1 on.
    ClickRow(plain, 0, 40);
    EXPECT_EQ(SelItems(plain), std::vector<int>{1});
}

TEST_F(ListBoxTest, KeyboardMovesTheSelectionAndNotifies) {
    MakePlain(LBS_NOTIFY, {"alpha", "beta", "gamma", "delta"});
    plain.SetFocus();
    corvane::win::PumpMessages();
    plain.SetCurSel(0);
    // Drops what taking the focus has sent, so only the keys are counted below.
    parent.commands.clear();
    QWidget* w = plain.GetWidget();
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(plain.GetCurSel(), 2);
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(plain.GetCurSel(), 3);
    QTest::keyClick(w, Qt::Key_End);  // nothing changes: nothing to say
    QTest::keyClick(w, 'b');          // type-ahead
    EXPECT_EQ(plain.GetCurSel(), 1);
    // One change each for the two Down keys, the first End and the letter b; the second End adds
    // none.
    EXPECT_EQ(parent.Codes(kListId),
              (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(ListBoxTest, DirListsMatchingFilesAndBracketedFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.txt", "a.txt", "c.dat"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // Sorted, so that the expected order doesn't depend on how the file system lists the folder.
    MakePlain(LBS_SORT, {});
    // A backslash precedes the pattern on each platform, while the second call below uses a
    // forward slash; Dir has to take both.
    const std::string txtFiles = QDir::toNativeSeparators(dir.path()).toStdString() + "\\*.txt";
    // The result is the index of the last name added: two files match, so 1.
    EXPECT_EQ(plain.Dir(DDL_READWRITE, txtFiles.c_str()), 1);
    EXPECT_EQ(plain.GetCount(), 2);
    CString first;
    plain.GetText(0, first);
    EXPECT_STREQ(first, "a.txt");
    plain.ResetContent();
    const std::string all = dir.path().toStdString() + "/*.*";
    plain.Dir(DDL_DIRECTORY | DDL_EXCLUSIVE, all.c_str());
    std::vector<std::string> names;
    for (int i = 0; i < plain.GetCount(); ++i) {
        CString t;
        plain.GetText(i, t);
        names.emplace_back(t.GetString());
    }
    // DDL_EXCLUSIVE leaves the ordinary files out, so only the parent folder and the subfolder
    // remain, without an entry for the folder itself.
    EXPECT_EQ(names, (std::vector<std::string>{"[..]", "[sub]"}));
    EXPECT_EQ(plain.Dir(0, "/no/such/folder/*.*"), LB_ERR);
}

// A check list box: the box column toggles, the text does not; disabled items take nothing.
class CMyCheckList : public CCheckListBox {
public:
    // Left edge of the rectangle that each DrawItem call was given, which shows how much room the
    // box takes.
    std::vector<int> textLeft;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        textLeft.push_back(dis->rcItem.left);
        CCheckListBox::DrawItem(dis);
    }
};

TEST_F(ListBoxTest, CheckListBoxTogglesByItsStyleAndNotifies) {
    CMyCheckList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_HASSTRINGS | LBS_NOTIFY, CRect(0, 0, 150, 100),
                            &parent, kListId));
    list.AddString("one");
    list.AddString("two");
    list.AddString("three");
    const int h = list.GetItemHeight(0);
    ASSERT_GE(h, static_cast<int>(list.CalcMinimumItemHeight()));
    // The default x of 5 falls in the box column and 60 on the text; the height of item 0 serves
    // for all rows.
    auto clickBox = [&](int row, int x = 5) {
        ClickAt(list.GetClientWidget(), QPoint(x, row * h + h / 2));
    };
    clickBox(0);
    EXPECT_EQ(list.GetCheck(0), BST_CHECKED);
    EXPECT_EQ(list.GetCurSel(), 0);
    clickBox(0, 60);  // on the text: selection only
    EXPECT_EQ(list.GetCheck(0), BST_CHECKED);
    std::vector<int> codes = parent.Codes(kListId);
    // The count covers both clicks so far, so the one on the text has added no check change.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<int>(CLBN_CHKCHANGE)), 1);

    list.SetCheckStyle(BS_AUTO3STATE);
    EXPECT_EQ(list.GetCheckStyle(), static_cast<UINT>(BS_AUTO3STATE));
    clickBox(0);
    // The three states follow one another as unchecked, checked, indeterminate; the box was
    // checked before, so the first click leads to indeterminate and the second back to unchecked.
    EXPECT_EQ(list.GetCheck(0), BST_INDETERMINATE);
    clickBox(0);
    EXPECT_EQ(list.GetCheck(0), BST_UNCHECKED);

    list.SetCheckStyle(BS_CHECKBOX);  // the program decides: a click only tells
    parent.commands.clear();
    clickBox(2);
    EXPECT_EQ(list.GetCheck(2), BST_UNCHECKED);
    codes = parent.Codes(kListId);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<int>(CLBN_CHKCHANGE)), 1);

    list.Enable(1, FALSE);
    EXPECT_FALSE(list.IsEnabled(1));
    // Gives the list a selection elsewhere, so that a click wrongly accepted on row 1 would show
    // as a changed GetCurSel.
    list.SetCurSel(0);
    parent.commands.clear();
    clickBox(1);
    clickBox(1, 60);
    EXPECT_EQ(list.GetCheck(1), BST_UNCHECKED);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_TRUE(parent.Codes(kListId).empty());

    // Disabling holds off the user only; the program can still set the check.
    list.SetCheck(1, BST_CHECKED);
    EXPECT_EQ(list.GetCheck(1), BST_CHECKED);
    EXPECT_EQ(list.GetCheck(9), LB_ERR);

    // The wrapper draws the box and hands the rest of the row to DrawItem.
    list.textLeft.clear();
    const QImage image = list.GetClientWidget()->grab().toImage();
    ASSERT_FALSE(list.textLeft.empty());
    // The text starts 16 pixels in, and the scan below stays inside that column.
    EXPECT_EQ(list.textLeft.front(), 16);
    // The checked box of row 1 has dark pixels inside its column.
    bool dark = false;
    // Two pixels are left out at each side, so that a neighbouring row or the column's edge can't
    // supply the dark pixel. One pixel with a lightness under 100 of 255 is enough.
    for (int x = 2; x < 14; ++x)
        for (int y = h + 2; y < 2 * h - 2; ++y)
            dark = dark || image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark);
}

}  // namespace
}  // namespace list_box_test
