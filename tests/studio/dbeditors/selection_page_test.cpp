// The Search editor's Select page in a property sheet, on specifications naming tables of a real
// catalogue (SQLite or PostgreSQL through unixODBC): stored columns load and save back
// unchanged, the select types lay the page out and keep their lists, catalogue columns dropped
// as the Data Sources tab drops them land by select type, the group criteria grow the editor's
// frame and shrink it again, a text too long for its field is refused by name.

#include "studio/dbeditors/selection_page.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "model/property_search.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "platform/afx/property_sheet.h"
#include "platform/gui_test_env.h"
#include "studio/controls/grid_test_support.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/dbeditors/core/rules_catalogue.h"
#include "studio/services/action_windows.h"
#include "studio/shell/grid_list_host.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/query_records.h"
#include "support/corvane_home.h"

namespace {

namespace db = corvane::dbeditors;
using Rows = std::vector<std::string>;

// The editor's frame as the page reaches it up its parent chain; it also answers the change
// protocol as the editor window does for an editable file.
class EditorFrame : public CWnd, public corvane::shell::CActionEditorFrame {
public:
    CPoint GetMinTrackSize() const override { return minimum; }
    CPoint GetMaxTrackSize() const override { return CPoint(0, 0); }
    // Keeps the new minimum and drops the maximum, so GetMaxTrackSize goes on answering 0,0. The
    // group criteria test reads `minimum` directly to see how far the page moved the limit.
    void SetTrackSizes(const CPoint& min, const CPoint&) override { minimum = min; }
    BOOL UsesInitialSize() const override { return TRUE; }
    // The group criteria test compares minimum.y with 215 and with 215 plus the band, so this
    // height and those numbers have to change together.
    CPoint minimum{311, 215};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Both messages are answered here with 1 and don't reach CWnd.
        if (message == WM_ACTIONEDIT_QUERY || message == WM_ACTIONMODIFIED)
            return 1;
        // Keeps the sheet filling the client area when the page resizes the frame. The pointer is
        // still null while CreateEx sends its first sizes, and the handle is gone once TearDown
        // has destroyed the sheet, so both are checked. The message still goes on to CWnd
        // afterwards.
        if (message == WM_SIZE && sheet != nullptr && sheet->GetSafeHwnd() != nullptr)
            sheet->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return CWnd::WindowProc(message, wParam, lParam);
    }

public:
    // Not owned. SetUp points it at the fixture's sheet after that window exists.
    CWnd* sheet = nullptr;
};

// The editor's sheet, taking every drop as the Joins page does for tables it joins.
class Sheet : public CPropertySheet, public corvane::controls::ISearchSheetGrids {
public:
    BOOL AcceptDroppedData(TDSInfoClipboard*) override { return TRUE; }
    // This sheet holds just the Select page, so there is nothing to refresh.
    void RefreshJoinsPage() override {}
};

std::string FieldText(const char* field) {
    return corvane::shell::FieldString(field).GetString();
}

class SelectionPageTest : public corvane::test::RulesCatalogue {
protected:
    // The GUI application and the modal script come first because the windows below depend on
    // them. The catalogue's SetUp may skip the test; in that case no window is made, and TearDown
    // repeats the same check before destroying any.
    void SetUp() override {
        corvane::test::GuiApp();
        corvane::modal::EnableScripting(
            [](const std::string& failure) { ADD_FAILURE() << failure; });
        RulesCatalogue::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "Search", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                                   620, 420, nullptr, nullptr));
        sheet.AddPage(&page);
        ASSERT_TRUE(sheet.Create(&frame, WS_CHILD | WS_VISIBLE));
        // Set after Create, so sizes sent to the frame until now did not reach the sheet. That is
        // why the sheet is fitted to the client area by hand below; later sizes go through
        // WindowProc.
        frame.sheet = &sheet;
        CRect client;
        frame.GetClientRect(&client);
        sheet.MoveWindow(&client);
        // Describes the data source that Drop puts on the clipboard with the columns. Name and
        // host get the same word, chosen by the driver under test.
        source.m_dwKind = MakeTypeCode("odbc");
        source.m_strName = source.m_strHost = GetParam().postgres ? "postgres" : "sqlite";
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped, and then neither window was created.
        // Otherwise the child sheet goes before its frame, and the shared clipboard is emptied so
        // that nothing carries over into the next test.
        if (!IsSkipped()) {
            sheet.DestroyWindow();
            frame.DestroyWindow();
            GetDSInfoClipboard().Clear();
        }
        RulesCatalogue::TearDown();
        // Outside the skip check, because scripting was switched on before the catalogue could
        // skip.
        corvane::modal::VerifyAndClear();
    }

    // Stores the columns ("column", "table"), ORDER BY ("column", "table", ascending) and
    // GROUP BY ("column", "table").
    void Store(const std::vector<Rows>& columns, const std::vector<Rows>& order = {},
               const std::vector<Rows>& group = {}) {
        // All three arrays are set on every call, even when empty, so Store({}) also wipes the
        // ORDER BY and GROUP BY left by an earlier case. Column and group rows need two strings
        // and order rows three, since the indexes are not checked.
        CSearchColumnArray c;
        for (const Rows& row : columns) {
            TSearchColumnRec r = EmptyRecord<TSearchColumnRec>();
            StoreFieldText(r.columnName, row[0].c_str());
            StoreFieldText(r.tableName, row[1].c_str());
            c.Append(r);
        }
        spec.SetSearchColumns(&c);
        COrderInfoArray o;
        for (const Rows& row : order) {
            TOrderInfoRec r = EmptyRecord<TOrderInfoRec>();
            StoreFieldText(r.columnName, row[0].c_str());
            StoreFieldText(r.tableName, row[1].c_str());
            StoreFieldText(r.ascending, row[2].c_str());
            o.Append(r);
        }
        spec.SetOrderColumns(&o);
        CColumnReferenceArray g;
        for (const Rows& row : group) {
            TColumnRefRec r = EmptyRecord<TColumnRefRec>();
            StoreFieldText(r.columnName, row[0].c_str());
            StoreFieldText(r.tableName, row[1].c_str());
            g.Append(r);
        }
        spec.SetGroupColumns(&g);
    }
    // The stored arrays, a row as "column|table" ("|ascending" for ORDER BY).
    Rows Stored() const {
        // The rows always come out as select, then order, then group, whichever are present.
        // Expected lists must be built in that order, because the tests compare whole vectors. A
        // column stored by position, such as "2" with no table and "true", reads "O 2||true".
        Rows rows;
        CSearchColumnArray c;
        spec.GetSearchColumns(c);
        for (uint32_t i = 0; i < c.GetCount(); ++i)
            rows.push_back("S " + FieldText(c.At(i).columnName) + "|" +
                           FieldText(c.At(i).tableName));
        COrderInfoArray o;
        spec.GetOrderColumns(o);
        for (uint32_t i = 0; i < o.GetCount(); ++i)
            rows.push_back("O " + FieldText(o.At(i).columnName) + "|" +
                           FieldText(o.At(i).tableName) + "|" + FieldText(o.At(i).ascending));
        CColumnReferenceArray g;
        spec.GetGroupColumns(g);
        for (uint32_t i = 0; i < g.GetCount(); ++i)
            rows.push_back("G " + FieldText(g.At(i).columnName) + "|" +
                           FieldText(g.At(i).tableName));
        return rows;
    }
    // The selected columns as "function table.column".
    Rows Selected() const {
        // Reads the page's live lists, not the specification, so it shows edits before they are
        // saved. A column without a function starts with a space, as in " people.id", and COUNT(*)
        // has no table and reads "COUNT .*".
        Rows rows;
        // GetNext moves pos on as it returns the entry, so the loop has no step of its own.
        for (POSITION pos = page.Lists().columns.GetHeadPosition(); pos != nullptr;) {
            auto* r = static_cast<CColumnBaseInfo*>(page.Lists().columns.GetNext(pos));
            rows.push_back(std::string(r->GetAggregate()) + " " + std::string(r->GetTableName()) +
                           "." + std::string(r->GetColumnName()));
        }
        return rows;
    }
    static bool Shown(CWnd& control) { return control.IsWindowVisible() != FALSE; }

    // Drops the table's columns (all, or those named) at a client point of the window, as the
    // Data Sources tab posts its drops.
    void Drop(const std::string& table, CWnd& under, CPoint client,
              const std::vector<std::string>& only = {}) {
        // The clipboard is given a raw pointer to this entry's table, so the entry is kept until
        // the function returns, after the last Clear.
        std::unique_ptr<CTableInfo> entry = TableEntry(table);
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_content = TDSInfoClipboard::Content::kCatalogColumns;
        clipboard.m_pDataSource = &source;
        corvane::test::AddTableColumns(clipboard, {entry.get()}, only);
        // PostDrop is given screen coordinates. The point was passed by value, so the caller's
        // copy stays in client coordinates.
        under.ClientToScreen(&client);
        corvane::test::PostDrop(under, clipboard, client);
        // The drop is posted, not sent, so the event loop has to run before the page sees it.
        // Clearing the clipboard any earlier would leave the handler with no columns to take.
        QTest::qWait(20);
        clipboard.Clear();
    }
    // A client point of the page below the lists.
    CPoint EmptyArea() {
        CRect client;
        page.GetClientRect(&client);
        // Four pixels in from the right edge and three up from the bottom: a client area of 400 by
        // 300 gives 396,297. The tests rely on no list reaching that corner.
        return CPoint(client.right - 4, client.bottom - 3);
    }

    // Members are destroyed in reverse order, so the frame, declared first, outlives the page and
    // the sheet.
    EditorFrame frame;
    // The page outlives the sheet, which lets its pages go when it is destroyed.
    CSelectionPage page;
    Sheet sheet;
    TSearchSpecification spec;
    CDSPref source;
};

TEST_P(SelectionPageTest, StoredColumnsLoadAndSaveBackUnchanged) {
    if (IsSkipped())
        return;
    const std::string people = Q("people");
    const std::string notes = Q("notes");
    struct Case {
        std::vector<Rows> columns, order, group;
        db::SelectType type;
        Rows selected;
    };
    // Store writes no select type, so the page has to work it out from the columns: plain ones
    // give Normal, functions without GROUP BY give Total Summary, and a GROUP BY gives Group
    // Summaries. An ORDER BY of "2" with no table means the second selected column.
    const Case cases[] = {
        {{{"id", people}, {"\"first name\"", people}},
         {{"2", "", "false"}},
         {},
         db::SelectType::kNormal,
         {" people.id", " people.first name"}},
        {{{"COUNT(DISTINCT " + notes + ".body)", ""}, {"COUNT(*)", ""}},
         {},
         {},
         db::SelectType::kTotalSummary,
         {"COUNT DISTINCT notes.body", "COUNT .*"}},
        {{{"body", notes}, {"COUNT(*)", ""}},
         {{"2", "", "true"}},
         {{"body", notes}},
         db::SelectType::kGroupSummaries,
         {" notes.body", "COUNT .*"}},
    };
    for (const Case& c : cases) {
        Store(c.columns, c.order, c.group);
        // Puts the input rows into the form Stored returns. Only order rows have a third string,
        // so {"2", "", "false"} with "O " becomes "O 2||false", while a two-string row ends after
        // its table.
        auto rows = [](const std::vector<Rows>& from, const char* prefix) {
            Rows out;
            for (const Rows& r : from)
                out.push_back(prefix + r[0] + "|" + r[1] + (r.size() > 2 ? "|" + r[2] : ""));
            return out;
        };
        Rows expected = rows(c.columns, "S ");
        for (const std::string& r : rows(c.order, "O "))
            expected.push_back(r);
        for (const std::string& r : rows(c.group, "G "))
            expected.push_back(r);

        page.LoadFromSpecification(&spec);
        EXPECT_EQ(page.GetSelectType(), c.type) << expected[0];
        // The combo's entries must stand in the same order as the enum's values, because the index
        // is compared with the type's number.
        EXPECT_EQ(page.TypeCombo().GetCurSel(), static_cast<int>(c.type));
        EXPECT_EQ(Selected(), c.selected);
        // What the type shows holds the columns.
        if (c.type == db::SelectType::kNormal)
            EXPECT_EQ(page.ColumnsList().GetCount(), static_cast<int>(c.columns.size()));
        else
            EXPECT_EQ(page.SummaryGrid().GetItemCount(), static_cast<int>(c.columns.size()));
        EXPECT_EQ(page.OrderByList().GetCount(), static_cast<int>(c.order.size()));
        // Twice: a reload replaces what the page held.
        page.LoadFromSpecification(&spec);
        // Had the second load added to the lists instead of replacing them, the first case would
        // save four columns here rather than two.
        ASSERT_TRUE(page.SaveToSpecification());
        EXPECT_EQ(Stored(), expected);
    }
}

// The cases run in sequence on one page without a reload, so each starts from what the one before
// left. Their order matters: Normal comes last to show that the functions added by the summary
// types are taken off again.
TEST_P(SelectionPageTest, SelectTypesLayOutThePageAndKeepTheirLists) {
    if (IsSkipped())
        return;
    const std::string people = Q("people");
    Store({{"id", people}, {"\"first name\"", people}}, {{"2", "", "true"}});
    page.LoadFromSpecification(&spec);
    const std::string shots = corvane::test::MakeTempDir("select_page");

    struct Case {
        db::SelectType type;
        Rows selected;
        bool listShown, gridShown, orderShown, groupShown;
        Rows stored;
    };
    // A summary type gives each plain column MAX and saves it as one expression with an empty
    // table, so "id" of people becomes MAX(people.id). No G row is expected, since both columns
    // have a function. Total Summary neither shows nor saves ORDER BY, yet the entry is kept and
    // returns as "O 2||true" in Normal.
    const Case cases[] = {
        {db::SelectType::kGroupSummaries,
         {"MAX people.id", "MAX people.first name"},
         false,
         true,
         true,
         true,
         {"S MAX(" + people + ".id)|", "S MAX(" + people + ".\"first name\")|", "O 2||true"}},
        {db::SelectType::kTotalSummary,
         {"MAX people.id", "MAX people.first name"},
         false,
         true,
         false,
         false,
         {"S MAX(" + people + ".id)|", "S MAX(" + people + ".\"first name\")|"}},
        {db::SelectType::kNormal,
         {" people.id", " people.first name"},
         true,
         false,
         true,
         false,
         {"S id|" + people, "S \"first name\"|" + people, "O 2||true"}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(static_cast<int>(c.type));
        page.ChooseSelectType(c.type);
        EXPECT_EQ(Selected(), c.selected) << name;
        EXPECT_EQ(Shown(page.ColumnsList()), c.listShown) << name;
        EXPECT_EQ(Shown(page.SummaryGrid()), c.gridShown) << name;
        EXPECT_EQ(Shown(page.OrderByList()), c.orderShown) << name;
        EXPECT_EQ(Shown(page.GroupByList()), c.groupShown) << name;
        // The shown lists lie inside the page, side by side.
        CRect client;
        page.GetClientRect(&client);
        for (CWnd* control :
             {static_cast<CWnd*>(&page.ColumnsList()), static_cast<CWnd*>(&page.SummaryGrid()),
              static_cast<CWnd*>(&page.OrderByList())}) {
            if (!Shown(*control))
                continue;
            CRect rect;
            control->GetWindowRect(&rect);
            page.ScreenToClient(&rect);
            // PtInRect leaves out the right and bottom edges, which suits a top-left corner. The
            // bottom of a rectangle is already one past its last pixel, so it may equal the
            // client's bottom.
            EXPECT_TRUE(client.PtInRect(rect.TopLeft()) && rect.bottom <= client.bottom) << name;
            // Catches a list that is visible but squeezed to almost nothing.
            EXPECT_GT(rect.Height(), 20) << name;
        }
        ASSERT_TRUE(page.SaveToSpecification());
        EXPECT_EQ(Stored(), c.stored) << name;

        const QImage shot = page.GetWidget()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        shot.save(QString::fromStdString(shots + "/select_" + name + ".png"));
        // Samples every third pixel in both directions. A page that painted nothing would give one
        // colour or two, so more than two shows that controls were drawn.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 2) << name;
    }
}

// In Group Summaries a selected column either has a function or is grouped by. Choosing NONE for
// "first name" therefore has to add it to GROUP BY, and choosing SUM has to take it out again,
// with the selection itself keeping both columns in place.
TEST_P(SelectionPageTest, ChoosingFunctionsMovesColumnsIntoAndOutOfGroupBy) {
    if (IsSkipped())
        return;
    const std::string people = Q("people");
    Store({{"id", people}, {"\"first name\"", people}});
    page.LoadFromSpecification(&spec);
    page.ChooseSelectType(db::SelectType::kGroupSummaries);
    CSelSumColumnListCtrl& grid = page.SummaryGrid();
    ASSERT_EQ(grid.GetItemCount(), 2);

    corvane::test::EditCell(grid, 1, 0, "NONE", corvane::test::ComboEntry::kChosen);
    EXPECT_EQ(Selected(), (Rows{"MAX people.id", " people.first name"}));
    EXPECT_EQ(page.GroupByList().GetCount(), 1);
    corvane::test::EditCell(grid, 1, 0, "SUM", corvane::test::ComboEntry::kChosen);
    EXPECT_EQ(Selected(), (Rows{"MAX people.id", "SUM people.first name"}));
    EXPECT_EQ(page.GroupByList().GetCount(), 0);
    // Summary of All Rows offers no NONE.
    page.ChooseSelectType(db::SelectType::kTotalSummary);
    corvane::test::SelectRows(grid, {0});
    // The combo is looked at while the cell is being edited, after the type has changed, so that
    // it holds the choices of Total Summary. A search from -1 covers the list from its start and
    // gives a negative index when the text is absent.
    ASSERT_TRUE(grid.BeginEdit(0, 0));
    EXPECT_LT(grid.m_combo.FindStringExact(-1, "NONE"), 0);
    grid.EndEdit(FALSE);
}

TEST_P(SelectionPageTest, CatalogueColumnsDroppedLandBySelectType) {
    if (IsSkipped())
        return;
    page.LoadFromSpecification(&spec);
    struct Case {
        db::SelectType type;
        bool onOrderBy;  // dropped on the ORDER BY list rather than the page's empty area
        Rows selected;
        int orderEntries;
    };
    // Total Summary has no case for ORDER BY because that list is hidden in this type. Where the
    // whole table is dropped, both of its columns are expected; the ORDER BY cases drop just "id",
    // hence one entry.
    const Case cases[] = {
        {db::SelectType::kNormal, false, {" people.id", " people.first name"}, 0},
        // A plain column ordered by in Normal is not selected with it.
        {db::SelectType::kNormal, true, {}, 1},
        {db::SelectType::kGroupSummaries, false, {"MAX people.id", "MAX people.first name"}, 0},
        // A summary type orders only by what it selects.
        {db::SelectType::kGroupSummaries, true, {"MAX people.id"}, 1},
        {db::SelectType::kTotalSummary, false, {"MAX people.id", "MAX people.first name"}, 0},
    };
    for (const Case& c : cases) {
        // Empties all three arrays and reloads, so columns dropped in the previous case don't
        // count in this one. The type is chosen before the drop because it decides how the columns
        // land.
        Store({});
        page.LoadFromSpecification(&spec);
        page.ChooseSelectType(c.type);
        if (c.onOrderBy)
            Drop(Q("people"), page.OrderByList(), CPoint(5, 5), {"id"});
        else
            Drop(Q("people"), page, EmptyArea());
        EXPECT_EQ(Selected(), c.selected) << static_cast<int>(c.type) << c.onOrderBy;
        EXPECT_EQ(page.OrderByList().GetCount(), c.orderEntries);
        ASSERT_TRUE(page.SaveToSpecification());
    }
}

// A column already selected and then dropped on ORDER BY is saved as its position, wherever the
// list puts its entry.
TEST_P(SelectionPageTest, ASelectedColumnDroppedOnOrderByIsSavedByItsPosition) {
    if (IsSkipped())
        return;
    const std::string people = Q("people");
    Store({{"id", people}, {"\"first name\"", people}});
    page.LoadFromSpecification(&spec);
    const Rows selected = {"S id|" + people, "S \"first name\"|" + people};
    // "first name" is the second selected column, so the drop is saved as "O 2||true": position 2,
    // no table, ascending. The selection must stay as it was, without a second copy of the column.
    Drop(Q("people"), page.OrderByList(), CPoint(5, 5), {"first name"});
    ASSERT_TRUE(page.SaveToSpecification());
    Rows expected = selected;
    expected.push_back("O 2||true");
    EXPECT_EQ(Stored(), expected);

    Drop(Q("people"), page.OrderByList(), CPoint(5, 5), {"id"});
    ASSERT_EQ(page.OrderByList().GetCount(), 2);
    ASSERT_TRUE(page.SaveToSpecification());
    expected = selected;
    // The order of the two entries is left to the list, so the expected rows are built by walking
    // it: "id" gives position 1 and the other column position 2. Starting again from `selected`
    // drops the O row expected after the first drop.
    for (POSITION pos = page.Lists().orderBy.GetHeadPosition(); pos != nullptr;) {
        auto* entry = static_cast<CColumnBaseInfo*>(page.Lists().orderBy.GetNext(pos));
        expected.push_back(entry->GetColumnName() == "id" ? "O 1||true" : "O 2||true");
    }
    EXPECT_EQ(Stored(), expected);
}

TEST_P(SelectionPageTest, GroupCriteriaGrowTheFrameAndShrinkItBack) {
    if (IsSkipped())
        return;
    // The stored GROUP BY makes the page load as Group Summaries, the type in which the criteria
    // can be shown.
    Store({{"body", Q("notes")}, {"COUNT(*)", ""}}, {}, {{"body", Q("notes")}});
    CCriteriaArray having;
    TCriteriaRec criterion = EmptyRecord<TCriteriaRec>();
    StoreFieldText(criterion.operatorCode, "gthn");
    StoreFieldText(criterion.columnName, "COUNT(*)");
    StoreFieldText(criterion.value, "2");
    having.Append(criterion);
    spec.SetHavingCriteria(&having);
    page.LoadFromSpecification(&spec);
    ASSERT_EQ(page.GetSelectType(), db::SelectType::kGroupSummaries);
    // The height the page adds to the frame, which depends on the dialog font. It must match the
    // page's own figure: with 89 the minimum height goes from 215 to 304, with 110 to 325.
    const int band = IsLargeDialogFont() ? 110 : 89;
    CRect before;
    frame.GetWindowRect(&before);
    CWnd* button = page.GetDlgItem(CSelectionPage::IDC_CRITERIA_BUTTON);
    ASSERT_NE(button, nullptr);
    // Loading a stored criterion does not open the criteria by itself, so `before` is the height
    // of the closed page.
    EXPECT_FALSE(Shown(page.CriteriaGrid()));

    // A match in a criterion's value opens the criteria; the button closes and opens them.
    CActionMatch match;
    match.SetLocation(CSelectionPage::kFindCriteriaFirst + 3, 0);
    page.ShowMatch(match);
    EXPECT_TRUE(page.IsGroupCriteriaShown());
    // The match has opened the criteria, so the first click closes them and the second opens them
    // again. If closing failed to give the band back, the frame would end up two bands taller, 178
    // instead of 89, and the height check below would fail.
    for (int click = 0; click < 2; ++click)
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectionPage::IDC_CRITERIA_BUTTON, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    CRect grown;
    frame.GetWindowRect(&grown);
    EXPECT_EQ(grown.Height(), before.Height() + band);
    EXPECT_EQ(frame.minimum.y, 215 + band);
    CString text;
    button->GetWindowText(text);
    EXPECT_EQ(std::string(text), "H&ide Group Criteria <<");
    EXPECT_TRUE(Shown(page.CriteriaGrid()));
    // The criteria fill the band below the lists.
    CRect grid;
    CRect client;
    page.CriteriaGrid().GetWindowRect(&grid);
    page.ScreenToClient(&grid);
    page.GetClientRect(&client);
    EXPECT_LT(grid.top, client.bottom);
    CRect groupBy;
    page.GroupByList().GetWindowRect(&groupBy);
    page.ScreenToClient(&groupBy);
    // The lists may touch the criteria grid but not run under it.
    EXPECT_LE(groupBy.bottom, grid.top);
    // A value typed in the criteria is saved.
    ASSERT_EQ(page.CriteriaGrid().GetItemCount(), 1);
    corvane::test::EditCell(page.CriteriaGrid(), 0, 4, "5");
    ASSERT_TRUE(page.SaveToSpecification());
    // `having` still holds the criterion stored at the start. A count of one shows that the call
    // refills the array instead of appending to it.
    spec.GetHavingCriteria(having);
    ASSERT_EQ(having.GetCount(), 1u);
    EXPECT_EQ(FieldText(having.At(0).value), "5");
    EXPECT_EQ(FieldText(having.At(0).columnName), "COUNT(*)");

    // Normal closes them again.
    page.ChooseSelectType(db::SelectType::kNormal);
    CRect after;
    frame.GetWindowRect(&after);
    EXPECT_EQ(after.Height(), before.Height());
    EXPECT_EQ(frame.minimum.y, 215);
    button->GetWindowText(text);
    EXPECT_EQ(std::string(text), "&Show Group Criteria >>");
    EXPECT_FALSE(page.IsGroupCriteriaShown());
}

TEST_P(SelectionPageTest, ATextTooLongForItsFieldIsRefusedByName) {
    if (IsSkipped())
        return;
    // "a+b" with an empty table is a custom column: an expression kept as typed. It is the second
    // column, which index 1 of the match below points at.
    Store({{"id", Q("people")}, {"a+b", ""}});
    page.LoadFromSpecification(&spec);
    const Rows stored = Stored();
    // 142 characters in all, more than the record's column name can hold.
    const std::string longText = "b+" + std::string(140, 'c');

    CActionMatch match;
    match.SetLocation(CSelectionPage::kFindColumns, 1);
    page.ReplaceMatch(match, longText.c_str(), "");
    // The page accepts the long text in its list; the refusal comes when it is saved.
    EXPECT_EQ(Selected()[1], " ." + longText);
    EXPECT_FALSE(page.SaveToSpecification());
    EXPECT_EQ(std::string(page.GetRefusedColumn()), longText);
    // A refused save leaves the specification as it was, including the "id" column, which would
    // have fitted.
    EXPECT_EQ(Stored(), stored);
    // The page keeps the text until the user shortens it, here as the grids' custom-column
    // dialog renames it through the studio's host.
    corvane::shell::InstallGridListHost();
    // The custom column is found by its present text, so the old name must be passed in full.
    corvane::controls::GetGridListHost().RenameCustomColumn(&page, longText.c_str(), "b+c");
    // The host is global, so it is removed before the next assertion; a failure there returns from
    // the test and would otherwise leave it installed.
    corvane::controls::SetGridListHost(nullptr);
    ASSERT_TRUE(page.SaveToSpecification());
    EXPECT_EQ(Stored(), (Rows{"S id|" + Q("people"), "S b+c|"}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, SelectionPageTest,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const ::testing::TestParamInfo<corvane::test::ODBCDriver>& info) {
                             // The label becomes part of the test's name, so GoogleTest needs it
                             // to be unique among the drivers and made of letters, digits and
                             // underscores.
                             return std::string(info.param.label);
                         });

}  // namespace
