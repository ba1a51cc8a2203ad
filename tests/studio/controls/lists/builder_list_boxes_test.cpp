// The Search Builder's lists: reordering hands the model its new order lists, the sort list's
// picture toggles and shows a column's direction, and columns dragged out of the column list
// travel on the data-source clipboard only from the Record List page.

#include "studio/controls/lists/builder_list_boxes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/list_box_control.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

using corvane::test::ListMouse;

namespace cc = corvane::controls;
using corvane::test::GuiTest;
using corvane::test::WaitFor;
using Order = cc::IBuilderColumnModel::Order;

// Drives the two builder lists with simulated mouse input and direct calls against an in-memory
// model. The fixture gives both lists the same five keys as item data, and the lists look up names
// and directions and report new orders through the model. The page around them grants or refuses
// changes and counts the modifications, while a sibling window records what is dropped on it. The
// tests then compare list order, model state, modification count and pixels.
struct ModelColumn {
    std::string table;
    std::string owner;
    std::string text;
    DWORD kind;
    int direction;  // 0: no sort record
};

class Model : public cc::IBuilderColumnModel {
public:
    BOOL GetColumn(DWORD_PTR key, CColumnInfo& column) override {
        const auto it = columns.find(key);
        if (it == columns.end())
            return FALSE;
        column.SetTableName(it->second.table.c_str());
        column.SetOwner(it->second.owner.c_str());
        column.SetColumnName(it->second.text.c_str());
        column.SetType(it->second.kind);
        return TRUE;
    }
    BOOL GetSortDirection(DWORD_PTR key, int* direction) override {
        const auto it = columns.find(key);
        // An unknown key and a direction of 0 give the same answer, and the output is left
        // untouched.
        if (it == columns.end() || it->second.direction == 0)
            return FALSE;
        *direction = it->second.direction;
        return TRUE;
    }
    void SetSortDirection(DWORD_PTR key, int direction) override {
        // A key the map does not hold would be added here with empty texts.
        columns[key].direction = direction;
    }
    void SetOrder(Order which, const std::vector<DWORD_PTR>& keys) override {
        orders[which] = keys;
    }
    // Hands out the member's own address, which the drag test later compares by identity.
    const CDSPref* GetDataSource() override { return &definition; }

    std::map<DWORD_PTR, ModelColumn> columns;
    std::map<Order, std::vector<DWORD_PTR>> orders;
    CDSPref definition;
};

using Owner = corvane::test::ChangeOwner;

// Serves as the lists' parent in two roles: the base answers whether changes are allowed and
// counts them, and the records interface leads to the column model. The pointer stays null until
// the fixture sets it.
class RecordsPage : public Owner, public cc::IRecordsPage {
public:
    cc::IBuilderColumnModel* GetColumnModel() override { return model; }
    cc::IBuilderColumnModel* model = nullptr;
};

class BuilderDropTarget : public CWnd {
public:
    std::vector<LPARAM> dropped;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Keeps the raw parameter and still passes the message on to the base class.
        if (message == WM_DRAGDROP_DATA)
            dropped.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class BuilderListsTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // Keys run from 10 to 50 with the names C1 to C5. Only key 20 gets direction 2; the others
        // start with 1.
        for (DWORD_PTR key = 1; key <= 5; ++key)
            model.columns[key * 10] = {"ORDERS", "sales", "C" + std::to_string(key),
                                       0x766368u /* a type code */, key == 2 ? 2 : 1};
        model.definition.m_strName = "Sales";
        page.model = &model;
        ASSERT_TRUE(page.CreateEx(0, nullptr, "Record List", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  600, 300, nullptr, nullptr));
        ASSERT_TRUE(target.CreateEx(0, nullptr, "Target", WS_CHILD | WS_VISIBLE, 420, 10, 160, 200,
                                    page.GetSafeHwnd(), nullptr));
        const DWORD style = WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL;
        ASSERT_TRUE(cols.Create(style, CRect(10, 10, 200, 200), &page, 2101));
        ASSERT_TRUE(sorts.Create(style | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                 CRect(210, 10, 400, 200), &page, 2102));
        cols.m_pModel = &model;
        sorts.m_pSortModel = &model;
        for (DWORD_PTR key = 10; key <= 50; key += 10) {
            const std::string text = model.columns[key].text;
            cols.AddItem(text.c_str(), key);
            sorts.AddItem(text.c_str(), key);
        }
        QTest::qWait(1);
    }
    void TearDown() override {
        ::ReleaseCapture();
        page.DestroyWindow();
        // The clipboard is shared and outlives the fixture, so it is emptied to keep dragged
        // columns out of the next test.
        GetDSInfoClipboard().Clear();
        GuiTest::TearDown();
    }
    static std::vector<DWORD_PTR> Keys(CListBox& list) {
        std::vector<DWORD_PTR> keys;
        for (int i = 0; i < list.GetCount(); ++i)
            keys.push_back(list.GetItemData(i));
        return keys;
    }
    static void Select(CListBox& list, std::vector<int> indexes) {
        // Index -1 addresses all entries, so afterwards exactly the given indexes are selected,
        // and an empty vector just clears.
        list.SetSel(-1, FALSE);
        for (int i : indexes)
            list.SetSel(i, TRUE);
    }
    static CPoint EntryPoint(CListBox& list, int index, int x = 60) {
        CRect r;
        list.GetItemRect(index, &r);
        // The default x of 60 lies to the right of the sort picture; a test that wants to hit the
        // picture passes 10.
        return CPoint(x, r.top + 2);
    }
    void Drag(CWnd& list, CPoint from, CPoint to) { corvane::test::DragInList(list, from, to); }
    void Click(CWnd& list, CPoint at) {
        ListMouse(list, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        ListMouse(list, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QTest::qWait(1);
    }

    Model model;
    RecordsPage page;
    BuilderDropTarget target;
    CColsListBox cols;
    COrderbyListBox sorts;
};

TEST_F(BuilderListsTest, ReorderingRewritesTheModelsOrderLists) {
    Select(cols, {1, 3});
    // The selected entries move as a block in their old relative order: 20 and 40 land before 10,
    // and the selection follows them to indexes 0 and 1.
    Drag(cols, EntryPoint(cols, 3), EntryPoint(cols, 0));
    EXPECT_EQ(Keys(cols), (std::vector<DWORD_PTR>{20, 40, 10, 30, 50}));
    EXPECT_EQ(cols.SelectedIndexes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(model.orders[Order::kColumns], Keys(cols));
    // Uses count because indexing the map would create the very entry whose absence is checked.
    EXPECT_EQ(model.orders.count(Order::kSort), 0u);
    EXPECT_EQ(page.modified, 1);

    // The sort list has its own order list.
    Select(sorts, {0});
    // With the anchor at -1, no target index can match it and turn the move into a no-op.
    sorts.m_nAnchor = -1;
    // The target counts positions before the removal: 5 means behind the last entry, so key 10
    // ends up at index 4.
    sorts.MoveSelectionTo(5);
    EXPECT_EQ(Keys(sorts), (std::vector<DWORD_PTR>{20, 30, 40, 50, 10}));
    EXPECT_EQ(model.orders[Order::kSort], Keys(sorts));
    EXPECT_EQ(sorts.SelectedIndexes(), (std::vector<int>{4}));

    // Refused, or onto the anchor: nothing changes.
    page.allowChanges = 0;
    sorts.MoveSelectionTo(0);
    page.allowChanges = 1;
    // Entry 4 is still selected, so a move to 2 would change the order if the anchor did not match
    // the target.
    sorts.m_nAnchor = 2;
    sorts.MoveSelectionTo(2);
    EXPECT_EQ(Keys(sorts), (std::vector<DWORD_PTR>{20, 30, 40, 50, 10}));
    EXPECT_EQ(page.modified, 2);
}

TEST_F(BuilderListsTest, SortPictureTogglesAndShowsTheDirection) {
    // Grabs the window anew on each call, so a later call sees the picture after a toggle. The
    // coordinates count from the entry's top left corner, and the picture begins 5 pixels in.
    const auto colourAt = [&](int index, int x, int y) {
        CRect r;
        sorts.GetItemRect(index, &r);
        const QImage image = corvane::gdi::ClientWidgetOf(sorts.GetSafeHwnd())->grab().toImage();
        return image.pixelColor(r.left + x, r.top + y);
    };
    // Key 20 sorts descending: its widest bar is on top.
    EXPECT_EQ(colourAt(1, 5 + 1, 1), QColor(192, 192, 192));
    EXPECT_NE(colourAt(0, 5 + 1, 1), QColor(192, 192, 192));

    Click(sorts, EntryPoint(sorts, 0, 10));
    EXPECT_EQ(model.columns[10].direction, cc::kSortDescending);
    Click(sorts, EntryPoint(sorts, 1, 10));
    EXPECT_EQ(model.columns[20].direction, cc::kSortAscending);
    EXPECT_EQ(page.modified, 2);
    EXPECT_EQ(colourAt(0, 5 + 1, 1), QColor(192, 192, 192));
    // Outside the picture, or without a sort record: nothing.
    Click(sorts, EntryPoint(sorts, 2, 25));
    // Written straight into the map, which leaves the page's modification count at 2.
    model.columns[30].direction = 0;
    Click(sorts, EntryPoint(sorts, 2, 10));
    EXPECT_EQ(model.columns[30].direction, 0);
    EXPECT_EQ(page.modified, 2);
    // Refused: the press is swallowed.
    Select(sorts, {});
    page.allowChanges = 0;
    Click(sorts, EntryPoint(sorts, 0, 10));
    EXPECT_EQ(model.columns[10].direction, cc::kSortDescending);
    // The selection was cleared before the click, so an entry selected now would mean the press
    // had reached the list's normal handling.
    EXPECT_TRUE(sorts.SelectedIndexes().empty());

    // The page still refuses changes at this point, yet the sort list answers 1 to data-source
    // columns.
    EXPECT_EQ(sorts.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 1);
    EXPECT_EQ(cols.SendMessage(WM_DRAGDROP_ENTER, kDragDataRows, 0), 0);
}

TEST_F(BuilderListsTest, ColumnsDragOutOnlyFromTheRecordListPage) {
    CPoint there(40, 40);
    target.ClientToScreen(&there);
    // The drag takes positions in the source list's coordinates. The target starts 410 pixels to
    // the right of the list, so its point (40, 40) becomes (450, 40), well outside the list.
    cols.ScreenToClient(&there);
    Select(cols, {0, 2});
    Drag(cols, EntryPoint(cols, 2), there);
    ASSERT_TRUE(WaitFor([&] { return target.dropped.size() == 1; }));
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    // The message carries the address of the shared clipboard, not a copy of the columns.
    EXPECT_EQ(target.dropped[0], reinterpret_cast<LPARAM>(&clipboard));
    // Two columns were dragged, but both belong to sales.ORDERS, so they share one table entry.
    ASSERT_EQ(clipboard.GetCount(), 1);
    EXPECT_EQ(clipboard.m_pDataSource, &model.definition);
    const CTableInfo* table = clipboard.GetAt(0);
    EXPECT_EQ(table->GetQualifiedName(), "sales.ORDERS");
    std::vector<std::string> names;
    POSITION pos = table->m_lstColumns.GetHeadPosition();
    while (pos != nullptr) {
        // GetNext returns the current element and advances the position, which becomes null after
        // the last one.
        auto* c = static_cast<CColumnInfo*>(table->m_lstColumns.GetNext(pos));
        names.emplace_back(static_cast<LPCSTR>(c->GetColumnName()));
        EXPECT_EQ(c->GetType(), 0x766368u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C1", "C3"}));

    // The same list on another window delivers nothing.
    CWnd elsewhere;
    ASSERT_TRUE(elsewhere.CreateEx(0, nullptr, "Elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   300, 300, nullptr, nullptr));
    CColsListBox loose;
    ASSERT_TRUE(loose.Create(WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL, CRect(10, 10, 200, 200),
                             &elsewhere, 2103));
    loose.AddItem("C1", 10);
    loose.SetSel(0, TRUE);
    // The entry is selected, so the zero does not come from an empty selection. This parent is a
    // plain window without the records interface, and the list has been given no model.
    EXPECT_EQ(loose.PrepareDragData(CPoint(0, 0), FALSE), 0u);
    elsewhere.DestroyWindow();
}

}  // namespace
