// The Search editor's query lists: the kind and entry-text rules, the GROUP BY and ORDER BY
// uniqueness rules, and the three lists on a selection page, fed with the columns of a real
// SQLite catalogue (read through unixODBC) through the data-source clipboard: drops at the drop
// point, refused drops, duplicates (with and without a message), the insert commands with their
// dialogs, editing and renaming custom entries, the GROUP BY list's delete and presses, the
// ORDER BY direction toggle, and columns dragged out of the selected-column list.

#include "studio/controls/lists/search_list_boxes.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/message_box.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

#include "studio/controls/catalogue_test_support.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

using corvane::test::ListMouse;

namespace cc = corvane::controls;
namespace modal = corvane::modal;
using corvane::test::WaitFor;

using corvane::test::ExpectTextDialog;
using corvane::test::kCustomColumnDialogId;
using corvane::test::kMetaTagDialogId;

// Builds a record in one expression. The defaults give a plain column with no owner and no
// aggregate, so a case names just what matters to it.
CColumnBaseInfo Record(const char* table, const char* text, DWORD kind = kColumnKindPlain,
                       const char* owner = "", const char* aggregate = "") {
    CColumnBaseInfo r;
    r.m_strTableName = table;
    r.m_strColumnName = text;
    r.m_dwKind = kind;
    r.m_strOwner = owner;
    r.m_strAggregate = aggregate;
    return r;
}

// ---- Rules --------------------------------------------------------------------------------

TEST(SearchListRulesTest, KindOfARecord) {
    struct Case {
        const char* table;
        const char* text;
        DWORD kind;
        DWORD expected;
    };
    // A kind is worked out from the text only when the table is empty and the stored kind is
    // plain. Then an empty text is a separator, a complete "<@...>" is a variable and other text
    // is custom.
    const Case cases[] = {
        {"", "<@VAR x>", kColumnKindPlain, kColumnKindVariable},
        {"", "<@VAR x", kColumnKindPlain, kColumnKindCustom},  // no closing ">"
        {"", "A+B", kColumnKindPlain, kColumnKindCustom},
        {"", "", kColumnKindPlain, kColumnKindSeparator},
        {"t", "", kColumnKindPlain, kColumnKindPlain},           // a table: as stored
        {"", "<@VAR x>", kColumnKindCustom, kColumnKindCustom},  // stored kind wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(cc::SearchColumnKind(Record(c.table, c.text, c.kind)), c.expected) << c.text;
}

TEST(SearchListRulesTest, EntryTexts) {
    cc::RegisterListBitmaps();
    struct Case {
        CColumnBaseInfo record;
        const char* search;
        const char* orderBy;
    };
    // The two texts differ only when there is an aggregate: the search text ignores it, and the
    // ORDER BY text wraps the column in it. "COUNT DISTINCT" is a special case, where DISTINCT
    // moves inside the parentheses.
    const Case cases[] = {
        {Record("CUSTOMERS", "NAME"), "CUSTOMERS.NAME", "CUSTOMERS.NAME"},
        {Record("", "A+B"), "A+B", "A+B"},
        {Record("ORDERS", "AMOUNT", kColumnKindPlain, "", "SUM"), "ORDERS.AMOUNT",
         "SUM(ORDERS.AMOUNT)"},
        {Record("ORDERS", "AMOUNT", kColumnKindPlain, "", "COUNT DISTINCT"), "ORDERS.AMOUNT",
         "COUNT(DISTINCT ORDERS.AMOUNT)"},
        // The comparison with "COUNT DISTINCT" is exact.
        {Record("ORDERS", "AMOUNT", kColumnKindPlain, "", "count distinct"), "ORDERS.AMOUNT",
         "count distinct(ORDERS.AMOUNT)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cc::SearchEntryText(c.record), c.search);
        EXPECT_EQ(cc::OrderByEntryText(c.record), c.orderBy);
    }
    // Long texts are kept whole.
    const std::string longName(3000, 'n');
    // The 3000-character name would show a fixed-size buffer in the formatting: the result must
    // hold the whole name and the closing parenthesis.
    EXPECT_EQ(std::string(
                  cc::OrderByEntryText(Record("T", longName.c_str(), kColumnKindPlain, "", "MAX"))),
              "MAX(T." + longName + ")");
}

TEST(SearchListRulesTest, UniquenessRules) {
    // The owner and table of this record join to "sales.orders", which is the qualified name the
    // cases are compared with.
    const CColumnBaseInfo owned = Record("orders", "Amount", kColumnKindPlain, "sales", "SUM");
    struct Case {
        const char* qualified;
        const char* text;
        const char* aggregate;
        bool groupBy;
        bool orderBy;
    };
    // The GROUP BY rule looks at the qualified table and the column text. The ORDER BY rule adds
    // the aggregate, so SUM and no aggregate of one column are two different entries there but a
    // single one in GROUP BY.
    const Case cases[] = {
        {"sales.orders", "amount", "SUM", true, true},    // text ignores case
        {"sales.orders", "AMOUNT", "", true, false},      // another aggregate
        {"sales.orders", "amount", "sum", true, false},   // aggregate is exact
        {"SALES.orders", "amount", "SUM", false, false},  // table is exact
        {"orders", "amount", "SUM", false, false},        // owner counts
        {"sales.orders", "amount2", "SUM", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cc::SameGroupByColumn(owned, c.qualified, c.text), c.groupBy) << c.qualified;
        EXPECT_EQ(cc::SameOrderByColumn(owned, c.qualified, c.text, c.aggregate), c.orderBy)
            << c.qualified << " " << c.aggregate;
    }
}

// ---- The lists on a page ------------------------------------------------------------------

// The selection page: the lists' parent, answering the change protocol and recording what the
// lists ask of it.
class ListBoxesPage : public corvane::test::ChangeOwner, public cc::ISelectionPage {
public:
    // An empty string means that the page supplies no function, so dropped columns start without
    // an aggregate.
    CString GetColumnFunction(const CString&, const CString&) override { return CString(); }
    void ColumnFunctionRemoved(CSearchColumnInfo*) override {}
    void ColumnFunctionChanged(CSearchColumnInfo*) override {}
    const CDSPref* GetDataSource() override { return definition; }
    void SetDataSourceName(const CString& name) override {
        shownNames.emplace_back(static_cast<LPCSTR>(name));
    }
    // The comparison here uses the column name alone and is exact, so a column of the same name in
    // another table also counts as selected.
    BOOL IsSelectedColumn(const CColumnBaseInfo& column) override {
        return std::find(selected.begin(), selected.end(), std::string(column.GetColumnName())) !=
               selected.end();
    }
    // Returns whether the column was really added, so a name already present is reported as FALSE
    // and is not listed twice.
    BOOL AddGroupByToSelected(const CColumnBaseInfo& column) override {
        if (IsSelectedColumn(column))
            return FALSE;
        selected.emplace_back(static_cast<LPCSTR>(column.GetColumnName()));
        return TRUE;
    }
    void AddMissingSelectedColumns(TDSInfoClipboard*) override { ++missingAdded; }
    // The name is copied at the time of the call, so the test can read it after the list has
    // destroyed the record.
    void GroupByRemoved(CColumnBaseInfo* record) override {
        removed.emplace_back(static_cast<LPCSTR>(record->GetColumnName()));
    }
    // Setting the aggregate on the record before returning is what lets a test turn a plain column
    // into, say, SUM between the list's two duplicate checks.
    void OfferOrderByDrop(WPARAM, LPARAM lParam, COrderInfo* record) override {
        offeredClipboard = lParam;
        record->SetAggregate(aggregateToSet);
        ++offers;
    }
    void AddOrderByColumnAt(COrderInfo* record, int position) override {
        record->SetAggregate(aggregateToSet);
        addedAt.push_back(position);
    }
    void CancelOrderByInsertion() override { ++cancels; }
    void Refresh() override { ++refreshes; }

    // A borrowed pointer; SetUp points it at the fixture's data source.
    const CDSPref* definition = nullptr;
    std::vector<std::string> shownNames;
    std::vector<std::string> selected;
    std::vector<std::string> removed;
    std::vector<int> addedAt;
    // Left empty, it keeps offered columns plain. Tests set it to make the page wrap the next
    // column in an aggregate.
    CString aggregateToSet;
    LPARAM offeredClipboard = 0;
    int missingAdded = 0;
    int offers = 0;
    int cancels = 0;
    int refreshes = 0;
    int deleteNotices = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The delete notice is counted and answered here; the other messages go to the base class,
        // which runs the change protocol.
        if (message != WM_GRIDLIST_DELETE)
            return ChangeOwner::WindowProc(message, wParam, lParam);
        ++deleteNotices;
        return 1;
    }
};

class ListBoxesSheet : public CWnd, public cc::ISearchSheetGrids {
public:
    // Counts the request and answers with the accept flag, so a test can have the sheet turn down
    // a drop.
    BOOL AcceptDroppedData(TDSInfoClipboard*) override {
        ++asked;
        return accept;
    }
    void RefreshJoinsPage() override { ++joinRefreshes; }
    BOOL accept = TRUE;
    int asked = 0;
    int joinRefreshes = 0;
};

class ActionItem : public cc::ISearchActionItem {
public:
    BOOL IsDataSourceUnset() override { return unset; }
    // Applying a source ends the unset state, so a later drop does not apply one again. The test
    // on drop positions relies on this when it still finds one application after its second drop.
    void ApplyDataSource(const CDSPref& definition) override {
        applied.emplace_back(static_cast<LPCSTR>(definition.GetName()));
        unset = FALSE;
    }
    // Kept in a list of its own, so that a source assigned on its own can be told from one applied
    // along with dropped columns.
    BOOL SetDataSource(const CDSPref& definition) override {
        assigned.emplace_back(static_cast<LPCSTR>(definition.GetName()));
        return TRUE;
    }
    BOOL unset = TRUE;
    std::vector<std::string> applied;
    std::vector<std::string> assigned;
};

class SearchListsTest : public corvane::test::CatalogueGuiTest {
public:
    void SetUp() override {
        // When the catalogue cannot be used the test is skipped and nothing below is created.
        // TearDown checks for the same case before it cleans up.
        if (!StartGui())
            return;
        corvane::win::ResetKeyState();
        cc::SetGridListHost(&host);
        cc::SetSmartEditHost(&smartHost);
        ReadCatalogue();
        corvane::test::UseSqliteDataSource(dataSource);
        // The page must know the data source before the lists work with it; the definition lives
        // in the fixture and outlives the page's window.
        page.definition = &dataSource;

        ASSERT_TRUE(page.CreateEx(0, nullptr, "Selection", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  720, 320, nullptr, nullptr));
        ASSERT_TRUE(sheet.CreateEx(0, nullptr, "Sheet", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                   nullptr, nullptr));
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY;
        ASSERT_TRUE(columns.Create(style, CRect(10, 10, 230, 290), &page, 2001));
        ASSERT_TRUE(groupBy.Create(style, CRect(240, 10, 460, 290), &page, 2002));
        // The ORDER BY list is drawn by its owner, for the direction pictures. LBS_HASSTRINGS
        // makes it store the texts all the same, so GetText still works.
        ASSERT_TRUE(orderBy.Create(style | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                   CRect(470, 10, 700, 290), &page, 2003));
        // Each list gets its own record list. The entries are rebuilt from it, and the records
        // remain the fixture's to delete.
        columns.m_pItemList = &columnRecords;
        groupBy.m_pItemList = &groupRecords;
        orderBy.m_pItemList = &orderRecords;
        columns.m_pSheet = groupBy.m_pSheet = orderBy.m_pSheet = &sheet;
        columns.m_pActionItem = groupBy.m_pActionItem = orderBy.m_pActionItem = &item;
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        ::ReleaseCapture();
        // Windows first, then records, since the lists refer to the records while they exist.
        page.DestroyWindow();
        sheet.DestroyWindow();
        for (CObList* list : {&columnRecords, &groupRecords, &orderRecords})
            corvane::test::DeleteRecords(*list);
        cc::SetGridListHost(nullptr);
        cc::SetSmartEditHost(nullptr);
        // The clipboard is shared by the whole process and points at this fixture's data source
        // and tables, so it has to be emptied before they go.
        GetDSInfoClipboard().Clear();
        corvane::win::ResetKeyState();
        modal::VerifyAndClear();
    }
    void ReadCatalogue() {
        // Old tables are dropped first, so leftovers of an earlier run do not matter. The order of
        // the names fixes the order of the result: tables[0] is lists_customers with three
        // columns, tables[1] is lists_orders with two.
        catalogue.Read(login_,
                       {"drop table if exists lists_customers", "drop table if exists lists_orders",
                        "create table lists_customers (id integer primary key, name varchar(30), "
                        "city varchar(20))",
                        "create table lists_orders (no integer, amount integer)"},
                       {"lists_customers", "lists_orders"}, tables);
    }
    // Fills the clipboard with columns (by name; all when empty) of the tables, as the
    // data-source view does, and posts the drop to the list at an entry (-1: below the last).
    void Drop(CDragandDropListBox& list, std::vector<CTableInfo*> from, int entry,
              std::vector<std::string> only = {}, CDSPref* source = nullptr) {
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        // Clearing first keeps columns of an earlier drop out of this one.
        clipboard.Clear();
        clipboard.m_pDataSource = source != nullptr ? source : &dataSource;
        corvane::test::AddTableColumns(clipboard, from, only);
        CPoint at = corvane::test::BelowRowsPoint(list);
        if (entry >= 0) {
            CRect r;
            list.GetItemRect(entry, &r);
            // Two pixels below the entry's top is in its upper half, so the drop position is the
            // entry's own index. The point is converted because the drop message carries screen
            // coordinates.
            at = CPoint(r.left + 20, r.top + 2);
            list.ClientToScreen(&at);
        }
        corvane::test::PostDrop(list, clipboard, at);
    }
    // Records named by texts ("" a separator; "=..." and "<@...>" special) of a table.
    template <typename R>
    void Fill(CDragandDropListBox& list, CObList& records, std::vector<std::string> texts,
              const char* table = "lists_customers") {
        for (const std::string& text : texts) {
            // The record list owns what is added here; TearDown deletes it.
            auto* r = new R;
            r->m_strColumnName = text.c_str();
            // rfind with position 0 is a test for a prefix. These texts get no table, and with a
            // plain stored kind the list works out whether they are a separator, a custom entry or
            // a tag.
            const bool special = text.empty() || text[0] == '=' || text.rfind("<@", 0) == 0;
            if (!special)
                r->m_strTableName = table;
            records.AddTail(r);
        }
        // The entries are rebuilt from the full record list, so a second Fill of the same list
        // would add to the first and not replace it.
        list.Refill(0);
        QTest::qWait(1);
    }
    static std::vector<std::string> Texts(CListBox& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString t;
            list.GetText(i, t);
            texts.emplace_back(static_cast<LPCSTR>(t));
        }
        return texts;
    }
    static std::vector<std::string> RecordTexts(CObList& records) {
        std::vector<std::string> texts;
        POSITION pos = records.GetHeadPosition();
        while (pos != nullptr) {
            // Uses the search text, which leaves out aggregates. For an ORDER BY list with SUM
            // entries this therefore differs from Texts().
            auto* r = static_cast<CColumnBaseInfo*>(records.GetNext(pos));
            texts.push_back(static_cast<LPCSTR>(cc::SearchEntryText(*r)));
        }
        return texts;
    }
    static void Select(CListBox& list, std::vector<int> indexes) {
        // Clears the whole selection first, so the result is just the given indexes and an empty
        // vector selects nothing.
        list.SetSel(-1, FALSE);
        for (int i : indexes)
            list.SetSel(i, TRUE);
    }
    static std::vector<int> Selected(CDragandDropListBox& list) { return list.SelectedIndexes(); }
    void Drag(CWnd& list, CPoint from, CPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        corvane::test::DragInList(list, from, to, mods);
    }
    // The default x of 40 lies on the text, to the right of the direction picture in the ORDER BY
    // list, so a press there does not toggle the order.
    static CPoint EntryPoint(CListBox& list, int index, int x = 40) {
        CRect r;
        list.GetItemRect(index, &r);
        return CPoint(x, r.top + 2);
    }

    corvane::test::SqliteCatalogue catalogue;
    corvane::test::TestGridHost host;
    corvane::test::QuietSmartEditHost smartHost;
    ListBoxesPage page;
    ListBoxesSheet sheet;
    ActionItem item;
    CSelColumnsListBox columns;
    CSelGroupbyListBox groupBy;
    CSelOrderbyListBox orderBy;
    CObList columnRecords;
    CObList groupRecords;
    CObList orderRecords;
    // Owns the table descriptions; the clipboard and the drops get plain pointers to them.
    std::vector<std::unique_ptr<CTableInfo>> tables;
    CDSPref dataSource;
};

TEST_P(SearchListsTest, ColumnsDroppedLandAtTheDropPointSelected) {
    Fill<CSearchColumnInfo>(columns, columnRecords, {"a", "b", "c", "d", "e"});
    // One drop with columns of two tables, at entry 2. They go in front of "c" in clipboard order,
    // so they take places 2 and 3 and the old entries c, d, e move down to 4, 5, 6.
    Drop(columns, {tables[0].get(), tables[1].get()}, 2, {"name", "amount"});
    EXPECT_EQ(Texts(columns), (std::vector<std::string>{"lists_customers.a", "lists_customers.b",
                                                        "lists_customers.name",
                                                        "lists_orders.amount", "lists_customers.c",
                                                        "lists_customers.d", "lists_customers.e"}));
    EXPECT_EQ(RecordTexts(columnRecords), Texts(columns));
    EXPECT_EQ(Selected(columns), (std::vector<int>{2, 3}));
    EXPECT_EQ(page.modified, 1);
    // One drop counts as one change and one refresh of the joins page, although two columns were
    // added.
    EXPECT_EQ(sheet.joinRefreshes, 1);
    EXPECT_EQ(columns.m_strDataSource, corvane::test::kSqliteDsn);
    EXPECT_EQ(host.current, (std::vector<std::string>{corvane::test::kSqliteDsn}));
    // The action had no data source yet: it takes this one and the page shows its name.
    EXPECT_EQ(item.applied, (std::vector<std::string>{corvane::test::kSqliteDsn}));
    EXPECT_EQ(page.shownNames, (std::vector<std::string>{corvane::test::kSqliteDsn}));
    auto* dropped =
        static_cast<CSearchColumnInfo*>(columnRecords.GetAt(columnRecords.FindIndex(2)));
    EXPECT_TRUE(dropped->GetAggregate().IsEmpty());
    // The type comes from the catalogue, where "name" is a varchar, so the drop carried the
    // column's description and not merely its name.
    EXPECT_EQ(dropped->GetKind(), kColumnVarChar);

    // Below the last entry: appended; the selected list allows duplicates.
    Drop(columns, {tables[0].get()}, -1, {"name"});
    EXPECT_EQ(Texts(columns).back(), "lists_customers.name");
    // Seven entries were there before, so the appended one has index 7, and it replaces the former
    // selection.
    EXPECT_EQ(Selected(columns), (std::vector<int>{7}));
    // The action already has its data source from the first drop, so the second does not apply it
    // again.
    EXPECT_EQ(item.applied.size(), 1u);
}

TEST_P(SearchListsTest, RefusedDropsChangeNothing) {
    Fill<CSearchColumnInfo>(columns, columnRecords, {"a"});
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    CDSPref other;
    other.m_dwKind = MakeTypeCode("odbc");
    other.m_strName = "warehouse";
    other.m_strHost = "warehouse";
    // Each case puts one obstacle in the way. Only the second data source has a message; the other
    // refusals are silent.
    const Case cases[] = {
        {"owners refuse", [&] { page.allowChanges = 0; }, ""},
        {"sheet refuses", [&] { sheet.accept = FALSE; }, ""},
        {"no sheet", [&] { columns.m_pSheet = nullptr; }, ""},
        {"second data source", [&] { columns.m_strDataSource = "warehouse"; },
         std::string("Cannot make a join from the two different data sources \"warehouse\" and "
                     "\"") +
             corvane::test::kSqliteDsn + "\"."},
    };
    for (const Case& c : cases) {
        // Everything is put back to a state in which a drop would succeed, so that a refusal can
        // be blamed on the one thing the case arranges next.
        page.allowChanges = 1;
        sheet.accept = TRUE;
        columns.m_pSheet = &sheet;
        columns.m_strDataSource.Empty();
        c.arrange();
        if (!c.message.empty())
            modal::ExpectMessageBox(c.message, IDOK);
        Drop(columns, {tables[0].get()}, 0);
        EXPECT_EQ(Texts(columns), (std::vector<std::string>{"lists_customers.a"})) << c.name;
        EXPECT_EQ(page.modified, 0) << c.name;
        EXPECT_EQ(modal::PendingExpectations(), 0u) << c.name;
    }
    (void)other;

    // A data source alone (no tables) becomes the action's and adds nothing.
    columns.m_strDataSource.Empty();
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.Clear();
    clipboard.m_pDataSource = &dataSource;
    // The clipboard has a source but no tables. The source goes to the action through
    // SetDataSource, and no entry is added.
    columns.SendMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(&clipboard));
    EXPECT_EQ(item.assigned, (std::vector<std::string>{corvane::test::kSqliteDsn}));
    EXPECT_EQ(columns.GetCount(), 1);
    EXPECT_EQ(columns.SendMessage(WM_DRAGDROP_DATA, 0, 0), 0);  // no clipboard

    // Data that is not the clipboard's catalogue columns is not read.
    columns.m_strDataSource.Empty();
    Drop(columns, {tables[0].get()}, 0);
    // One entry was there and lists_customers has three columns, so 4 shows that a drop works
    // again once the obstacles are gone.
    ASSERT_EQ(columns.GetCount(), 4);
    // From here the same clipboard object claims to hold another kind of content, so its tables
    // must not be taken as columns.
    clipboard.m_content = TDSInfoClipboard::Content::kExpressionRows;
    columns.SendMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(&clipboard));
    // The address of a plain int stands for data sent by some other kind of source. The list must
    // refuse it and not read it as a clipboard.
    int notAClipboard = 7;
    columns.SendMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(&notAClipboard));
    EXPECT_EQ(columns.GetCount(), 4);
    // The one successful drop is the only change counted in the whole test.
    EXPECT_EQ(page.modified, 1);
}

TEST_P(SearchListsTest, GroupByKeepsEachColumnOnceAndSaysSoOncePerDrop) {
    Fill<CColumnBaseInfo>(groupBy, groupRecords, {"name", "city"});
    // Two duplicates and one new column: one message, the new one inserted and selected.
    modal::ExpectMessageBox("Columns dragged into the \"Group By\" list must be\nunique", IDOK);
    // The drop brings id, name and city. The last two are in the list already, so id alone goes in
    // at 0, and the two duplicates share one message.
    Drop(groupBy, {tables[0].get()}, 0);
    EXPECT_EQ(Texts(groupBy),
              (std::vector<std::string>{"lists_customers.id", "lists_customers.name",
                                        "lists_customers.city"}));
    EXPECT_EQ(Selected(groupBy), (std::vector<int>{0}));
    // The page is asked once to add the dropped columns it lacks to its selected columns.
    EXPECT_EQ(page.missingAdded, 1);
    EXPECT_EQ(page.modified, 1);
    // Only duplicates: the message, no change.
    modal::ExpectMessageBox("unique in the \"Group By\" list.", IDOK);
    Drop(groupBy, {tables[0].get()}, -1, {"NAME", "city"});
    EXPECT_EQ(groupBy.GetCount(), 3);
    // Not
    EXPECT_EQ(page.modified, 1);
    // The same column of another table is another column.
    Drop(groupBy, {tables[1].get()}, -1);
    // Both columns of lists_orders are new here, so the three entries become five and no message
    // is expected.
    EXPECT_EQ(groupBy.GetCount(), 5);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_P(SearchListsTest, OrderByDropsSkipDuplicatesSilentlyAndAskThePage) {
    Fill<COrderInfo>(orderBy, orderRecords, {"amount"}, "lists_orders");
    // With "amount" marked as selected, "no" is the one dropped column that the page has to be
    // asked about.
    page.selected = {"amount"};
    Drop(orderBy, {tables[1].get()}, 0);
    // "amount" is there already: only "no" goes in, in front of it; no message.
    EXPECT_EQ(Texts(orderBy), (std::vector<std::string>{"lists_orders.no", "lists_orders.amount"}));
    // An ORDER BY entry keeps the identifier of its direction picture as item data; a new entry
    // starts ascending.
    EXPECT_EQ(orderBy.GetItemData(0), cc::IDB_SORT_ASCENDING);
    EXPECT_EQ(page.offers, 1);  // "no" is not among the selected columns
    EXPECT_EQ(sheet.joinRefreshes, 1);
    EXPECT_EQ(Selected(orderBy), (std::vector<int>{0}));
    EXPECT_EQ(page.modified, 1);

    // The plain column now only with SUM: the plain one passes the first test, the page wraps it
    // in SUM, and then it is found after all: the page's addition is undone.
    static_cast<COrderInfo*>(orderRecords.GetTail())->SetAggregate("SUM");
    // The aggregate was set directly on the record, so the entry's text follows only after a
    // rebuild.
    orderBy.Refill(0);
    page.aggregateToSet = "SUM";
    // With the selected columns cleared the page is asked again, and that call is where it sets
    // the aggregate.
    page.selected.clear();
    // The dropped "amount" is plain and the list holds SUM of it, so the first check lets it
    // through. The page then sets SUM on the new record, the second check finds the duplicate, and
    // the entry is not inserted.
    Drop(orderBy, {tables[1].get()}, -1, {"amount"});
    EXPECT_EQ(Texts(orderBy),
              (std::vector<std::string>{"lists_orders.no", "SUM(lists_orders.amount)"}));
    EXPECT_EQ(page.cancels, 1);
    EXPECT_EQ(page.modified, 2);  // a column passed the first test
    EXPECT_NE(page.offeredClipboard, 0);
    // Wrapped in another aggregate it is a new entry.
    page.aggregateToSet = "MAX";
    // The same path as before, but the page now sets MAX. No entry has that aggregate, so the
    // second check passes and nothing is cancelled.
    Drop(orderBy, {tables[1].get()}, -1, {"amount"});
    EXPECT_EQ(Texts(orderBy),
              (std::vector<std::string>{"lists_orders.no", "SUM(lists_orders.amount)",
                                        "MAX(lists_orders.amount)"}));
    EXPECT_EQ(RecordTexts(orderRecords).size(), 3u);
    EXPECT_EQ(page.cancels, 1);
}

TEST_P(SearchListsTest, InsertCommandsOpenTheirDialogs) {
    Fill<CSearchColumnInfo>(columns, columnRecords, {"a", "b"});
    Select(columns, {1});
    // The dialog's answer is prepared before the command is sent, since the dialog is modal and
    // runs inside the SendMessage call.
    ExpectTextDialog(kCustomColumnDialogId, "A+B");
    columns.SendMessage(WM_COMMAND, ID_INSERT_CUSTOM_COLUMN, 0);
    ExpectTextDialog(kMetaTagDialogId, "<@VAR name>");
    columns.SendMessage(WM_COMMAND, ID_INSERT_META_TAG, 0);
    // New entries go in front of the selected one and become the selection. "A+B" lands at 1, in
    // front of "b"; the tag then lands at 1 as well, in front of "A+B".
    EXPECT_EQ(Texts(columns), (std::vector<std::string>{"lists_customers.a", "<@VAR name>", "A+B",
                                                        "lists_customers.b"}));
    EXPECT_EQ(
        static_cast<CColumnBaseInfo*>(columnRecords.GetAt(columnRecords.FindIndex(2)))->GetKind(),
        kColumnKindCustom);
    // The tag's kind is stored as a variable although both inserts take the same path; the other
    // entry is stored as custom.
    EXPECT_EQ(
        static_cast<CColumnBaseInfo*>(columnRecords.GetAt(columnRecords.FindIndex(1)))->GetKind(),
        kColumnKindVariable);
    EXPECT_EQ(Selected(columns), (std::vector<int>{1}));
    EXPECT_EQ(page.modified, 2);

    // Cancelled dialogs, a separator at the top and a refusal change nothing.
    modal::ExpectDialog(kCustomColumnDialogId, IDCANCEL);
    columns.OnListCommand(ID_INSERT_CUSTOM_COLUMN);
    Select(columns, {0});
    // Entry 0 is selected, so the separator would come first in the list, where it is not
    // inserted.
    columns.OnListCommand(ID_INSERT_SEPARATOR);
    page.allowChanges = 0;
    // The owners refuse the change, so no dialog is prepared for this command.
    columns.OnListCommand(ID_INSERT_META_TAG);
    page.allowChanges = 1;
    EXPECT_EQ(columns.GetCount(), 4);
    // A separator further down; nothing selected: at the end.
    Select(columns, {2});
    columns.OnListCommand(ID_INSERT_SEPARATOR);
    // The separator has an empty text and takes place 2, the selected one, pushing "A+B" down.
    EXPECT_EQ(Texts(columns)[2], "");
    Select(columns, {});
    ExpectTextDialog(kCustomColumnDialogId, "LAST");
    columns.OnListCommand(ID_INSERT_CUSTOM_COLUMN);
    EXPECT_EQ(Texts(columns).back(), "LAST");

    // GROUP BY: a typed duplicate is refused with the message; a new one joins the selected
    // columns on the page.
    Fill<CColumnBaseInfo>(groupBy, groupRecords, {"=X"});
    // "=x" equals the existing "=X" because column texts are compared without case. The dialog
    // comes first and the message follows from what was typed, so two expectations are set.
    ExpectTextDialog(kCustomColumnDialogId, "=x");
    modal::ExpectMessageBox("unique in the \"Group By\" list.", IDOK);
    groupBy.OnListCommand(ID_INSERT_CUSTOM_COLUMN);
    ExpectTextDialog(kCustomColumnDialogId, "=Y");
    groupBy.OnListCommand(ID_INSERT_CUSTOM_COLUMN);
    EXPECT_EQ(Texts(groupBy), (std::vector<std::string>{"=X", "=Y"}));
    // The accepted entry was also passed to the page as a selected column; the refused "=x" does
    // not appear there.
    EXPECT_EQ(page.selected, (std::vector<std::string>{"=Y"}));
    EXPECT_EQ(page.refreshes, 1);

    // ORDER BY: the same with its own message; the page is asked to add an unselected column.
    Fill<COrderInfo>(orderBy, orderRecords, {"=X"});
    ExpectTextDialog(kCustomColumnDialogId, "=x");
    modal::ExpectMessageBox("unique in the \"Order By\" list.", IDOK);
    orderBy.OnListCommand(ID_INSERT_CUSTOM_COLUMN);
    ExpectTextDialog(kCustomColumnDialogId, "=Z");
    orderBy.OnListCommand(ID_INSERT_CUSTOM_COLUMN);
    EXPECT_EQ(Texts(orderBy), (std::vector<std::string>{"=X", "=Z"}));
    // Nothing is selected after the fill, so "=Z" goes behind the single entry "=X", at position
    // 1, and the page is given that same position.
    EXPECT_EQ(page.addedAt, (std::vector<int>{1}));
    EXPECT_EQ(Selected(orderBy), (std::vector<int>{1}));
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_P(SearchListsTest, CustomEntriesAreEditedByDoubleClickAndRenamedEverywhere) {
    // "=1" appears twice on purpose: a rename has to reach both entries, 0 and 3.
    Fill<CSearchColumnInfo>(columns, columnRecords, {"=1", "id", "<@VAR v>", "=1"});
    // An ordinary column opens nothing.
    Select(columns, {1});
    ListMouse(columns, QEvent::MouseButtonDblClick, EntryPoint(columns, 1), Qt::LeftButton,
              Qt::LeftButton);
    // Entry 1 is a table column, and a double click on it must not lead to a rename.
    EXPECT_TRUE(host.renames.empty());
    // A custom column: the dialog opens with its text; the page renames it everywhere.
    Select(columns, {0});
    // Receives the text the dialog showed when it opened, before the new text was put in.
    std::string opened;
    ExpectTextDialog(kCustomColumnDialogId, "=2", &opened);
    ListMouse(columns, QEvent::MouseButtonDblClick, EntryPoint(columns, 0), Qt::LeftButton,
              Qt::LeftButton);
    ListMouse(columns, QEvent::MouseButtonRelease, EntryPoint(columns, 0), Qt::LeftButton,
              Qt::NoButton);
    QTest::qWait(1);
    EXPECT_EQ(opened, "=1");
    ASSERT_EQ(host.renames.size(), 1u);
    // The rename goes to the host together with the page's window, not just to the list that was
    // clicked, because the other lists may hold the same text.
    EXPECT_EQ(host.renames[0].first, &page);
    EXPECT_EQ(host.renames[0].second, "=1->=2");
    const int modifiedAfterRename = page.modified;
    // A lower bound is enough: the test needs the change to be counted, not a fixed number of
    // counts.
    EXPECT_GE(modifiedAfterRename, 1);

    // The page's rename reaches each list: entries rebuilt, selection kept, quotes removed.
    Select(columns, {1, 3});
    // The new name comes in single quotes and is stored without them. Entries 0 and 3 both change,
    // while the selection stays at 1 and 3 although the entries were rebuilt.
    columns.RenameCustomColumn("=1", "'=2'");
    EXPECT_EQ(Texts(columns),
              (std::vector<std::string>{"=2", "lists_customers.id", "<@VAR v>", "=2"}));
    EXPECT_EQ(Selected(columns), (std::vector<int>{1, 3}));
    // The old name is matched without regard to case: "<@var V>" finds "<@VAR v>".
    columns.RenameCustomColumn("<@var V>", "<@VAR w>");
    EXPECT_EQ(Texts(columns)[2], "<@VAR w>");

    // A hidden list changes its records only.
    Fill<COrderInfo>(orderBy, orderRecords, {"=1"});
    orderBy.ShowWindow(SW_HIDE);
    orderBy.RenameCustomColumn("=1", "=9");
    // The visible text is out of date on purpose here; the record already has the new name, and
    // the next Refill brings the two together.
    EXPECT_EQ(Texts(orderBy), (std::vector<std::string>{"=1"}));
    EXPECT_EQ(RecordTexts(orderRecords), (std::vector<std::string>{"=9"}));
    orderBy.Refill(0);
    EXPECT_EQ(Texts(orderBy), (std::vector<std::string>{"=9"}));
    EXPECT_EQ(orderBy.GetItemData(0), cc::IDB_SORT_ASCENDING);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_P(SearchListsTest, GroupByPressesNeverDragAndDeleteTellsThePage) {
    Fill<CColumnBaseInfo>(groupBy, groupRecords, {"a", "b", "c"});
    Select(groupBy, {0});
    // The same gesture would reorder a list of the base kind. Here the press selects and starts no
    // drag, so the order a, b, c remains.
    Drag(groupBy, EntryPoint(groupBy, 0), EntryPoint(groupBy, 2));
    EXPECT_EQ(Texts(groupBy), (std::vector<std::string>{"lists_customers.a", "lists_customers.b",
                                                        "lists_customers.c"}));
    EXPECT_FALSE(Selected(groupBy).empty());

    Select(groupBy, {0, 2});
    // This list asks about "columns", where the base list asks about "rows", so the expectation
    // uses its own wording.
    modal::ExpectMessageBox("Do you want to delete all of the selected columns?", IDNO);
    EXPECT_EQ(groupBy.SendMessage(WM_GRIDLIST_DELETE, 0, 0), 0);
    EXPECT_EQ(groupBy.GetCount(), 3);
    modal::ExpectMessageBox("Do you want to delete all of the selected columns?", IDYES);
    groupBy.DeleteSelection(0, 0);
    EXPECT_EQ(Texts(groupBy), (std::vector<std::string>{"lists_customers.b"}));
    EXPECT_EQ(RecordTexts(groupRecords), Texts(groupBy));
    // The page hears of the removals from the last selected entry to the first, c and then a.
    // Working backwards keeps the lower indexes valid while entries disappear.
    EXPECT_EQ(page.removed, (std::vector<std::string>{"c", "a"}));
    // One notice for the accepted deletion; the one answered with No sent none.
    EXPECT_EQ(page.deleteNotices, 1);
    EXPECT_EQ(page.modified, 1);
    // Without the focus, Ctrl held: deleted without a question.
    page.SetFocus();
    Select(groupBy, {0});
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    // The base list returns -1 when it does not have the focus, but this list deletes all the
    // same. With Ctrl down it also asks nothing.
    groupBy.DeleteSelection(0, 0);
    corvane::win::ResetKeyState();
    EXPECT_EQ(groupBy.GetCount(), 0);
    EXPECT_EQ(modal::PendingExpectations(), 0u);
}

TEST_P(SearchListsTest, OrderByPictureTogglesTheDirection) {
    Fill<COrderInfo>(orderBy, orderRecords, {"a", "b"});
    auto* first = static_cast<COrderInfo*>(orderRecords.GetHead());
    // A press and release at a chosen x in entry 0, so the calls below differ just in where they
    // hit the entry.
    auto press = [&](int x) {
        const CPoint p = EntryPoint(orderBy, 0, x);
        ListMouse(orderBy, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        ListMouse(orderBy, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QTest::qWait(1);
    };
    press(10);
    EXPECT_EQ(first->m_nAscending, 0);
    // The record's flag and the picture identifier in the item data have to change together, or
    // the list would show a direction the query does not use.
    EXPECT_EQ(orderBy.GetItemData(0), cc::IDB_SORT_DESCENDING);
    EXPECT_EQ(Texts(orderBy)[0], "lists_customers.a");
    EXPECT_EQ(Selected(orderBy), (std::vector<int>{0}));
    EXPECT_EQ(page.modified, 1);
    press(10);
    EXPECT_EQ(first->m_nAscending, 1);
    EXPECT_EQ(orderBy.GetItemData(0), cc::IDB_SORT_ASCENDING);
    // Positions 0 and 25 lie on either side of the picture. The entry is pressed there but its
    // direction stays ascending.
    for (int x : {0, 25}) {
        press(x);
        EXPECT_EQ(first->m_nAscending, 1) << x;
    }
    // The two presses on the picture are the two changes; presses beside it do not count as one.
    EXPECT_EQ(page.modified, 2);
    // Refused: the press neither selects nor toggles.
    Select(orderBy, {});
    page.allowChanges = 0;
    press(10);
    EXPECT_EQ(first->m_nAscending, 1);
    EXPECT_TRUE(Selected(orderBy).empty());
}

TEST_P(SearchListsTest, SelectedColumnsDragOutAsClipboardColumns) {
    // The answer to the enter message says whether the list takes this kind of data: 1 for a
    // data-source drag, 0 for rows or variables.
    EXPECT_EQ(columns.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 1);
    EXPECT_EQ(columns.SendMessage(WM_DRAGDROP_ENTER, kDragDataRows, 0), 0);
    EXPECT_EQ(orderBy.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 1);
    EXPECT_EQ(groupBy.SendMessage(WM_DRAGDROP_ENTER, kDragDataVariables, 0), 0);
    // A tree's drag: no mark on entering, the mark follows the moves, and leaving erases it.
    Fill<CSearchColumnInfo>(columns, columnRecords, {"a", "b"});
    // Counts the focus rectangles on the list. The insertion mark is made of two of them, so 2
    // means a mark is shown and 0 that there is none.
    auto marks = [&] {
        int n = 0;
        for (const auto& shape : corvane::gdi::OverlayShapes(columns.GetSafeHwnd()))
            n += shape.kind == corvane::gdi::OverlayKind::kFocusRect ? 1 : 0;
        return n;
    };
    CPoint over = EntryPoint(columns, 1);
    columns.ClientToScreen(&over);
    // Unlike the base list, which marks the position at once, this one answers the enter message
    // without drawing; the first mark comes with the move message.
    columns.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, cc::PackDragPoint(over));
    EXPECT_EQ(marks(), 0);
    columns.SendMessage(WM_DRAGDROP_OVER, 0, cc::PackDragPoint(over));
    EXPECT_EQ(marks(), 2);
    columns.SendMessage(WM_DRAGDROP_LEAVE, 0, 0);
    EXPECT_EQ(marks(), 0);
    // The records are taken out and deleted by hand, and ResetContent then empties the visible
    // list, so both start again from nothing. No redraw may come between that needs the deleted
    // records.
    for (CObject* record = nullptr; !columnRecords.IsEmpty();) {
        record = columnRecords.RemoveHead();
        delete record;
    }
    columns.ResetContent();

    Drop(columns, {tables[0].get()}, -1, {"id", "name", "city"});
    ASSERT_EQ(columns.GetCount(), 3);
    // Ctrl-dragging two entries onto the list itself inserts copies at the drop point.
    Select(columns, {0, 2});
    // Entries 0 and 2, id and city, are dropped at the top of entry 1. The copies go in front of
    // "name", giving id, id, city, name, city.
    Drag(columns, EntryPoint(columns, 2), EntryPoint(columns, 1), Qt::ControlModifier);
    // The copy arrives as a posted message, so the new entries appear only once the event loop has
    // run.
    EXPECT_TRUE(WaitFor([&] { return columns.GetCount() == 5; }));
    EXPECT_EQ(Texts(columns),
              (std::vector<std::string>{"lists_customers.id", "lists_customers.id",
                                        "lists_customers.city", "lists_customers.name",
                                        "lists_customers.city"}));
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    ASSERT_NE(clipboard.m_pDataSource, nullptr);
    // The drag refilled the clipboard from the list's own records, and the data source has to be a
    // defined one for a receiving list to accept the columns.
    EXPECT_EQ(clipboard.m_pDataSource->GetName(), corvane::test::kSqliteDsn);
    EXPECT_FALSE(clipboard.m_pDataSource->IsUndefined());

    // Dragged onto the GROUP BY list they arrive there.
    Select(columns, {3});
    // The drop point is given in the GROUP BY list and converted to the coordinates of the list
    // where the drag starts, since that list follows the mouse.
    CPoint there(40, 40);
    groupBy.ClientToScreen(&there);
    columns.ScreenToClient(&there);
    Drag(columns, EntryPoint(columns, 3), there);
    EXPECT_TRUE(WaitFor([&] { return groupBy.GetCount() == 1; }));
    EXPECT_EQ(Texts(groupBy), (std::vector<std::string>{"lists_customers.name"}));
    // A drag to another list copies; the source keeps its five entries.
    EXPECT_EQ(columns.GetCount(), 5);

    // Nothing selected: nothing to deliver.
    Select(columns, {});
    // A return of 0 tells the drag code that there is no data, so a drag with an empty selection
    // has nothing to drop.
    EXPECT_EQ(columns.PrepareDragData(CPoint(0, 0), FALSE), 0u);
}

// The fixture is parameterised by database driver and is run here for SQLite alone. The driver's
// label becomes the last part of the test name.
INSTANTIATE_TEST_SUITE_P(Sqlite, SearchListsTest, ::testing::Values(corvane::test::kSqliteDriver),
                         [](const ::testing::TestParamInfo<corvane::test::ODBCDriver>& info) {
                             return info.param.label;
                         });

}  // namespace
