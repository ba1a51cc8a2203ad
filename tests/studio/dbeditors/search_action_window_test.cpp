// The Search editor on the Search action of a real application file, opened from the actions
// window: its tabs (the Select and Joins pages only where the program has them), a read-only file
// that disables every page and keeps its stored values, criteria and row limits edited and saved
// into the file, a reload that replaces what the pages held, a text too long for its stored field
// that holds the editor open on a message naming the column, and the one message naming the
// Results HTML's unknown @COLUMN references.

#include "studio/dbeditors/search_action_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QSet>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "model/action_kind.h"
#include "model/property_search.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grid_test_support.h"
#include "studio/controls/grids/joins_pages.h"
#include "studio/dbeditors/core/search_layout.h"
#include "studio/dbeditors/core/select_layout.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/editors/data_source_chooser.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "support/text_string.h"

// Last: the driver manager's headers name some types as the window layer does.
#include "studio/dbeditors/core/rules_catalogue.h"

namespace {

using SearchWindow = CSearchActionWindow;
using SearchSheet = CSearchActionSheet;
using corvane::test::Str;

TCriteriaRec Criterion(const char* conjunction, const char* table, const char* column,
                       const char* value) {
    auto record = EmptyRecord<TCriteriaRec>();
    StoreFieldText(record.conjunction, conjunction);
    StoreFieldText(record.operatorCode, "iseq");
    StoreFieldText(record.tableName, table);
    StoreFieldText(record.columnName, column);
    StoreFieldText(record.value, value);
    StoreFieldText(record.includeIfEmpty, "false");
    StoreFieldText(record.quoteValue, "true");
    return record;
}

class SearchEditor : public EditorFramesStudio {
protected:
    void BeforeStart() override { corvane::dbeditors::RegisterDatabaseEditors(); }
    void SetUp() override {
        // The dropped data source is a real one of the driver manager.
        corvane::test::ODBCTestConfig::EnsureSqlite();
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "search.zaf");
    }
    void OpenFile() {
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item("FindProducts");
        ASSERT_NE(item, nullptr);
        search = dynamic_cast<TSearchSpecification*>(item->GetSpecification());
        ASSERT_NE(search, nullptr);
    }
    void SetCriteria(std::initializer_list<TCriteriaRec> records) {
        CCriteriaArray criteria;
        for (const TCriteriaRec& record : records)
            criteria.Append(record);
        search->SetCriteria(&criteria);
    }
    // The editor as the actions window opens it.
    SearchWindow* OpenSearch() {
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        return dynamic_cast<SearchWindow*>(item->GetFrameEditor());
    }
    static void Show(SearchSheet& sheet, CPropertyPage* page) {
        ASSERT_TRUE(sheet.SetActivePage(page));
        corvane::win::PumpMessages();
    }
    std::string Value(int index) {
        CCriteriaArray criteria;
        search->GetCriteria(criteria);
        return index < static_cast<int>(criteria.GetCount()) ? criteria.At(index).value : "-";
    }
    std::string StartRow() {
        CText text;
        search->GetStartRow(text);
        return Str(text);
    }
    std::string MaxRows() {
        CText text;
        search->GetMaxRows(text);
        return Str(text);
    }
    std::string ResultSetName() {
        CText text;
        search->GetResultSetName(text);
        return Str(text);
    }

    std::string path;
    CActionItem* item = nullptr;
    TSearchSpecification* search = nullptr;
};

TEST_F(SearchEditor, OpensOnItsTabsSizedAndLaidOutBelowTheTabRow) {
    OpenFile();
    SetCriteria({Criterion("", "products", "category", "Tea")});
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    const char* const captions[] = {"Select", "Criteria", "Results", "Joins", "Output"};
    const char* const classes[] = {"CSelectionPage", nullptr, nullptr, "CSearchJoinsPage", nullptr};
    int tabs = 0;
    for (int tab = 0; tab < SearchSheet::kTabCount; ++tab) {
        SCOPED_TRACE(captions[tab]);
        const bool present =
            classes[tab] == nullptr || CRuntimeClass::FromName(classes[tab]) != nullptr;
        CSearchActionPage* page = sheet.GetTabPage(tab);
        ASSERT_EQ(page != nullptr, present);
        if (page == nullptr)
            continue;
        EXPECT_EQ(sheet.GetPageIndex(page), tabs++);
        Show(sheet, page);
        EXPECT_EQ(std::string(page->GetCaption()), captions[tab]);
        // Below the tab row, two pixels in from the sheet's edges.
        CRect client;
        CRect placed;
        sheet.GetClientRect(&client);
        page->GetWindowRect(&placed);
        sheet.ScreenToClient(&placed);
        EXPECT_EQ(placed.left, client.left + 2);
        EXPECT_EQ(placed.right, client.right - 2);
        EXPECT_EQ(placed.bottom, client.bottom - 2);
        EXPECT_GT(placed.top, client.top + 2);
        const QImage shot = sheet.GetWidget()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QString::fromStdString(folder + "/" + captions[tab] + ".png")));
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 2);
    }
    EXPECT_EQ(sheet.GetPageCount(), tabs);
    EXPECT_EQ(sheet.GetCriteriaPage()->GetGrid().GetItemCount(), 1);
    EXPECT_EQ(WindowText(sheet.GetResultsPage()->GetLimitEdit()), "20");
    EXPECT_EQ(WindowText(sheet.GetOutputPage()->GetNameEdit()), "products");

    const CRect frameRect = RestoredFrameRect(editor);
    const bool large = IsLargeDialogFont() != FALSE;
    const auto sizes = corvane::dbeditors::SearchEditorFrameSizes(large);
    const int groupCriteria = corvane::dbeditors::GroupCriteriaHeight(large);
    EXPECT_EQ(frameRect.Width(), sizes.initial.cx);
    EXPECT_EQ(frameRect.Height(), sizes.initial.cy);
    // The group criteria grow the frame and give the height back, twice over.
    int heights[4] = {};
    for (int step = 0; step < 4; ++step) {
        editor->SendMessage(WM_SHOWGROUPCRITERIA, step % 2 == 0 ? 1 : 0, 0);
        CRect now;
        editor->GetParentFrame()->GetWindowRect(&now);
        heights[step] = now.Height();
    }
    EXPECT_EQ(heights[0] - heights[1], groupCriteria);
    EXPECT_EQ(heights[2], heights[0]);
    EXPECT_EQ(heights[3], heights[1]);

    // Filling the pages' edits is no edit of the user's; typing is.
    EXPECT_FALSE(document->IsModified());
    CResultsPage& results = *sheet.GetResultsPage();
    Show(sheet, &results);
    EXPECT_FALSE(document->IsModified());
    results.GetStartRowEdit().SetFocus();
    results.GetStartRowEdit().SendMessage(EM_SETSEL, 0x7fffffff, 0x7fffffff);
    QTest::keyClicks(results.GetStartRowEdit().GetWidget(), "2");
    corvane::win::PumpMessages();
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(StartRow(), "12");
    Close(editor);
}

TEST_F(SearchEditor, AReadOnlyFileDisablesEveryPageAndKeepsItsStoredValues) {
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    OpenFile();
    search->SetStartRow(CText("5"));
    // Opening re-applies the action's data source, which tells of the read-only file.
    corvane::modal::ExpectMessageBox("read-only attributes", IDOK);
    SearchWindow* editor = OpenSearch();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->IsEditable());
    SearchSheet& sheet = editor->GetSheet();
    for (int tab = 0; tab < SearchSheet::kTabCount; ++tab) {
        if (CSearchActionPage* page = sheet.GetTabPage(tab)) {
            Show(sheet, page);
            EXPECT_FALSE(page->IsEditable()) << tab;
        }
    }
    const struct {
        CSearchActionPage* page;
        std::vector<UINT> controls;
    } inputs[] = {
        {sheet.GetCriteriaPage(), {CCriteriaPage::IDC_LABEL, CCriteriaPage::IDC_GRID}},
        {sheet.GetResultsPage(),
         {CResultsPage::IDC_NO_MAXIMUM, CResultsPage::IDC_LIMIT_TO, CResultsPage::IDC_LIMIT,
          CResultsPage::IDC_START_ROW, CResultsPage::IDC_DISTINCT, CResultsPage::IDC_TOTAL}},
        {sheet.GetOutputPage(), {COutputPage::IDC_NAME, COutputPage::IDC_ARRAY}},
    };
    for (const auto& input : inputs) {
        for (UINT id : input.controls) {
            CWnd* control = input.page->GetDlgItem(static_cast<int>(id));
            ASSERT_NE(control, nullptr) << id;
            EXPECT_FALSE(control->IsWindowEnabled()) << id;
        }
    }
    // The placeholders a read-only page shows are not written back.
    EXPECT_EQ(WindowText(sheet.GetResultsPage()->GetStartRowEdit()), "");
    EXPECT_EQ(WindowText(sheet.GetOutputPage()->GetNameEdit()), "ResultSet");
    editor->SavePages();
    EXPECT_EQ(StartRow(), "5");
    EXPECT_EQ(ResultSetName(), "products");
    Close(editor);
    ::chmod(path.c_str(), 0644);
}

TEST_F(SearchEditor, EditedCriteriaAndRowsReachTheFileAndAReloadReplacesThePages) {
    OpenFile();
    SetCriteria({Criterion("", "products", "category", "Tea"),
                 Criterion("and ", "products", "price", "10")});
    // The dictionary knows the columns' table, so the criteria keep it.
    for (const char* name : {"category", "price"}) {
        TColumnInfoRec known{};
        StoreFieldText(known.tableName, "products");
        StoreFieldText(known.columnName, name);
        search->DataDictionaryArray()->Append(known);
    }
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    CCriteriaPage& criteria = *sheet.GetCriteriaPage();
    Show(sheet, &criteria);
    CActionMatch match;
    match.SetLocation(53, 1);
    editor->ShowMatch(match);
    editor->ReplaceMatch(match, "12", "12");
    CResultsPage& results = *sheet.GetResultsPage();
    Show(sheet, &results);
    results.GetLimitEdit().SetWindowText("50");
    results.GetStartRowEdit().SetWindowText("3");
    Show(sheet, sheet.GetOutputPage());
    sheet.GetOutputPage()->GetNameEdit().SetWindowText("found");
    Show(sheet, &criteria);
    EXPECT_EQ(Value(1), "12");
    EXPECT_EQ(MaxRows(), "50");
    EXPECT_EQ(StartRow(), "3");
    EXPECT_EQ(ResultSetName(), "found");

    // A reload (another editor of the action changed it) replaces the rows and the limit.
    const CText noLimit;
    search->SetMaxRows(&noLimit);
    editor->SetAction(item, window->GetActionItemList());
    corvane::win::PumpMessages();
    EXPECT_EQ(criteria.GetGrid().GetItemCount(), 2);
    EXPECT_EQ(criteria.GetRecords().GetCount(), 2);
    Show(sheet, &results);
    EXPECT_EQ(WindowText(results.GetLimitEdit()), "");
    EXPECT_EQ(results.IsDlgButtonChecked(CResultsPage::IDC_NO_MAXIMUM), BST_CHECKED);
    results.GetLimitEdit().SetWindowText("50");
    results.CheckRadioButton(CResultsPage::IDC_LIMIT_TO, CResultsPage::IDC_NO_MAXIMUM,
                             CResultsPage::IDC_LIMIT_TO);
    editor->SaveAction();
    Close(editor);

    const std::string saved = Save(path);
    auto model = Read(path);
    auto* stored = dynamic_cast<TSearchSpecification*>(FindAction(*model, "FindProducts"));
    ASSERT_NE(stored, nullptr);
    CCriteriaArray where;
    stored->GetCriteria(where);
    ASSERT_EQ(where.GetCount(), 2u);
    EXPECT_STREQ(where.At(0).conjunction, "");
    EXPECT_STREQ(where.At(1).conjunction, "and ");
    EXPECT_STREQ(where.At(1).value, "12");
    CText text;
    stored->GetMaxRows(text);
    EXPECT_EQ(Str(text), "50");
    stored->GetStartRow(text);
    EXPECT_EQ(Str(text), "3");
    CTextArray tables;
    stored->GetTables(tables);
    const size_t count = tables.GetCount();
    const std::string first = count > 0 ? Str(*tables.GetTextAt(0)) : std::string();
    // The array hands its texts to the caller.
    tables.DeleteAll();
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(first, "products");
}

TEST_F(SearchEditor, ATextTooLongForItsFieldHoldsTheEditorOpenNamingTheColumn) {
    OpenFile();
    SetCriteria({Criterion("", "products", "category", "Tea")});
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    CCriteriaPage& criteria = *sheet.GetCriteriaPage();
    Show(sheet, &criteria);
    const std::string tooLong(140, 'x');
    auto* record =
        static_cast<CCriteriaInfo*>(static_cast<CObject*>(criteria.GetRecords().GetHead()));
    record->SetValue(tooLong.c_str());
    Show(sheet, sheet.GetResultsPage());
    EXPECT_EQ(Value(0), "Tea");

    corvane::modal::ExpectMessageBox("products.category", IDOK);
    EXPECT_EQ(editor->SendMessage(kValidateQuery, 0, 0), 0);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(sheet.GetActivePage(), &criteria);
    EXPECT_EQ(std::string(record->GetValue()), tooLong);
    EXPECT_EQ(Value(0), "Tea");

    record->SetValue("Coffee");
    EXPECT_NE(editor->SendMessage(kValidateQuery, 0, 0), 0);
    EXPECT_EQ(Value(0), "Coffee");
    Close(editor);
}

TEST_F(SearchEditor, ClosingNamesTheUnknownColumnReferencesOfTheResultsHtmlInOneMessage) {
    OpenFile();
    CSearchColumnArray columns;
    auto column = EmptyRecord<TSearchColumnRec>();
    StoreFieldText(column.tableName, "products");
    StoreFieldText(column.columnName, "name");
    columns.Append(column);
    search->SetSearchColumns(&columns);
    const CText html("<p><@COLUMN 'Products.Name'> <@COLUMN 'zip'> <@COLUMN NAME='price'></p>");
    search->SetResultsOutput(&html);
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    // While the editor is open nothing is said.
    editor->SaveAction();
    corvane::modal::ClearRecords();
    corvane::modal::ExpectMessageBox("zip\n    \xB7price", IDOK);
    Close(editor);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(corvane::modal::Records().size(), 1u);
}

TEST_F(SearchEditor, FindAndReplaceGoToThePageOfTheProperty) {
    OpenFile();
    SetCriteria({Criterion("", "products", "category", "Tea")});
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    const struct {
        int propertyId;
        int tab;
    } cases[] = {{161, SearchSheet::kResultsTab}, {55, SearchSheet::kCriteriaTab},
                 {162, SearchSheet::kOutputTab},  {160, SearchSheet::kResultsTab},
                 {50, SearchSheet::kCriteriaTab}, {56, SearchSheet::kSelectTab}};
    for (const auto& c : cases) {
        CActionMatch match;
        match.SetLocation(c.propertyId, 0);
        match.SetRange(0, 1);
        CPropertyPage* before = sheet.GetActivePage();
        editor->ShowMatch(match);
        corvane::win::PumpMessages();
        CSearchActionPage* page = sheet.GetTabPage(c.tab);
        EXPECT_EQ(sheet.GetActivePage(), page != nullptr ? page : before) << c.propertyId;
    }
    // A find from the start on the Results page begins in the row limit at 0.
    Show(sheet, sheet.GetResultsPage());
    CActionMatch start;
    ASSERT_TRUE(editor->GetFindStart(start, TRUE));
    EXPECT_EQ(start.GetPropertyId(), 160);
    EXPECT_EQ(start.GetStart(), 0);
    // The replacement takes the matched range of the start row.
    CActionMatch startRow;
    startRow.SetLocation(161, -1);
    startRow.SetRange(0, 1);
    editor->ShowMatch(startRow);
    editor->ReplaceMatch(startRow, "7", "7");
    EXPECT_EQ(WindowText(sheet.GetResultsPage()->GetStartRowEdit()), "7");
    Close(editor);
}

TEST_F(SearchEditor, ADataSourceDroppedWithoutTablesOnAPageWithoutGridBecomesTheActions) {
    OpenFile();
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    Show(editor->GetSheet(), editor->GetSheet().GetOutputPage());
    CDSPref lite;
    lite.m_dwKind = MakeKind("odbc");
    lite.m_strName = corvane::test::kSqliteDsn;
    lite.m_strHost = corvane::test::kSqliteDsn;
    for (bool withTable : {true, false}) {
        TDSInfoClipboard clipboard;
        clipboard.m_pDataSource = &lite;
        if (withTable)
            clipboard.m_lstTables.AddTail(new CTableInfo);
        EXPECT_EQ(editor->SendMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(&clipboard)),
                  0);
        EXPECT_EQ(item->IsDataSourceUnset() == FALSE, !withTable);
    }
    CString name;
    item->GetDataSourceName(name);
    EXPECT_EQ(std::string(name), corvane::test::kSqliteDsn);
    Close(editor);
}

TEST_F(SearchEditor, ResultsOptionsFollowTheSelectType) {
    OpenFile();
    CSearchColumnArray columns;
    auto column = EmptyRecord<TSearchColumnRec>();
    StoreFieldText(column.tableName, "products");
    StoreFieldText(column.columnName, "name");
    columns.Append(column);
    search->SetSearchColumns(&columns);
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    CSelectionPage* select = sheet.GetSelectionPage();
    if (select == nullptr) {
        Close(editor);
        GTEST_SKIP() << "no Select page in this program";
    }
    CResultsPage& results = *sheet.GetResultsPage();
    namespace db = corvane::dbeditors;
    // Distinct rows mean something only in the Normal type: a summary with a selected column
    // disables the option and stores it cleared.
    const struct {
        db::SelectType type;
        bool options;
    } cases[] = {{db::SelectType::kGroupSummaries, false},
                 {db::SelectType::kNormal, true},
                 {db::SelectType::kTotalSummary, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Show(sheet, select);
        select->ChooseSelectType(c.type);
        Show(sheet, &results);
        results.CheckDlgButton(CResultsPage::IDC_DISTINCT, BST_CHECKED);
        EXPECT_EQ(results.GetDlgItem(CResultsPage::IDC_DISTINCT)->IsWindowEnabled() != FALSE,
                  c.options);
        // Saved from the Select tab too, where the Results page is not the active one.
        Show(sheet, select);
        search->SetDistinctRows(1);
        editor->SavePages();
        EXPECT_EQ(search->GetDistinctRows(), c.options ? 1 : 0);
    }

    // The Select page's button grows the frame by the group criteria's band, and only once.
    select->ChooseSelectType(db::SelectType::kGroupSummaries);
    const CRect before = RestoredFrameRect(editor);
    select->ToggleGroupCriteria();
    corvane::win::PumpMessages();
    CRect after;
    editor->GetParentFrame()->GetWindowRect(&after);
    EXPECT_EQ(after.Height() - before.Height(),
              corvane::dbeditors::GroupCriteriaHeight(IsLargeDialogFont() != FALSE));
    Close(editor);
}

// The grids' headings as the string table gives them.
TEST_F(SearchEditor, GridHeadingsComeFromTheStringTable) {
    OpenFile();
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    using Texts = std::vector<std::string>;
    const Texts criteria = {" ", "Column", "Oper.", "Value", "Incl. Empty", "Quote Value"};
    Texts group = criteria;
    group.insert(group.begin() + 1, "Func.");
    const struct {
        CSearchActionPage* page;
        std::function<CDragListCtrl&()> grid;
        Texts headings;
    } grids[] = {
        {sheet.GetSelectionPage(), [&]() -> CDragListCtrl& { return sheet.GetSelectionPage()->SummaryGrid(); },
         {"Function", "Column"}},
        {sheet.GetSelectionPage(),
         [&]() -> CDragListCtrl& { return sheet.GetSelectionPage()->CriteriaGrid(); }, group},
        {sheet.GetCriteriaPage(), [&]() -> CDragListCtrl& { return sheet.GetCriteriaPage()->GetGrid(); },
         criteria},
        {sheet.GetJoinsPage(), [&]() -> CDragListCtrl& { return sheet.GetJoinsPage()->GetGrid(); },
         {"Table", "Column", "Oper.", "Table", "Column"}},
    };
    for (const auto& g : grids) {
        if (g.page == nullptr)
            continue;
        Show(sheet, g.page);
        EXPECT_EQ(corvane::test::ColumnHeadings(g.grid()), g.headings) << g.page->GetCaption();
    }
    Close(editor);
}

// Keys in the editor: F1 asks for help, the frames' accelerators come before the sheet's own
// keys, Ctrl+PgUp/PgDn step through the tabs, Return and Escape close nothing, and
// while the frame waits for a help click the sheet leaves every key alone.
TEST_F(SearchEditor, KeysReachTheFramesFirstAndStepThroughTheTabs) {
    OpenFile();
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    CResultsPage& results = *sheet.GetResultsPage();
    Show(sheet, &results);
    CEdit& startRow = results.GetStartRowEdit();
    startRow.SetFocus();
    auto press = [](CWnd& to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(to.GetWidget(), key, modifiers);
        corvane::win::PumpMessages();
    };

    // Typed into the start row, saved by Ctrl+S there: the frame took the key.
    startRow.SendMessage(EM_SETSEL, 0x7fffffff, 0x7fffffff);
    QTest::keyClicks(startRow.GetWidget(), "2");
    corvane::win::PumpMessages();
    ASSERT_TRUE(document->IsModified());
    press(startRow, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(WindowText(startRow), "12");

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape})
        press(startRow, key);
    EXPECT_EQ(item->GetFrameEditor(), editor);
    EXPECT_NE(sheet.GetSafeHwnd(), nullptr);
    EXPECT_EQ(sheet.GetActivePage(), &results);

    // Ctrl+Tab belongs to the window area around the editor (it goes to the next window).
    const int tabs = sheet.GetPageCount();
    int expected = sheet.GetActiveIndex();
    CWnd* focus = &startRow;
    for (int step : {1, 1, 1, -1, -1, -1, -1}) {
        press(*focus, step > 0 ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
        expected = (expected + step + tabs) % tabs;
        EXPECT_EQ(sheet.GetActiveIndex(), expected) << step;
        // The tab row holds the focus once the page it was on is hidden.
        focus = sheet.GetTabControl();
    }

    // F1 asks the main window for help, once: the help page of this test's program is missing.
    corvane::modal::ClearRecords();
    corvane::modal::ExpectMessageBox("Unable to display help", IDOK);
    press(*focus, Qt::Key_F1);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(corvane::modal::Records().size(), 1u);

    // Waiting for a help click, the sheet switches no tab.
    frame->m_bHelpMode = TRUE;
    press(*focus, Qt::Key_PageDown, Qt::ControlModifier);
    frame->m_bHelpMode = FALSE;
    EXPECT_EQ(sheet.GetActiveIndex(), expected);
    Close(editor);
}

TEST_F(SearchEditor, GridColumnWidthsOutliveTheEditorOfTheAction) {
    OpenFile();
    SearchWindow* editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    // The grids whose widths the action keeps: the criteria and, where the program has it, the
    // joins.
    struct Grid {
        CSearchActionPage* (*page)(SearchSheet&);
        CListCtrl& (*grid)(CSearchActionPage&);
        std::vector<int> widths;
    };
    const Grid grids[] = {
        {[](SearchSheet& s) -> CSearchActionPage* { return s.GetCriteriaPage(); },
         [](CSearchActionPage& p) -> CListCtrl& {
             return static_cast<CCriteriaPage&>(p).GetGrid();
         },
         {31, 42, 53, 64, 75, 86}},
        {[](SearchSheet& s) -> CSearchActionPage* { return s.GetJoinsPage(); },
         [](CSearchActionPage& p) -> CListCtrl& {
             return static_cast<CSearchJoinsPage&>(p).GetGrid();
         },
         {97, 88, 41, 79, 66}},
    };
    for (const Grid& g : grids) {
        CSearchActionPage* page = g.page(editor->GetSheet());
        if (page == nullptr)
            continue;
        Show(editor->GetSheet(), page);
        for (size_t i = 0; i < g.widths.size(); ++i)
            g.grid(*page).SetColumnWidth(static_cast<int>(i), g.widths[i]);
    }
    Close(editor);
    corvane::win::PumpMessages();

    editor = OpenSearch();
    ASSERT_NE(editor, nullptr);
    for (const Grid& g : grids) {
        CSearchActionPage* page = g.page(editor->GetSheet());
        if (page == nullptr)
            continue;
        Show(editor->GetSheet(), page);
        std::vector<int> widths;
        for (size_t i = 0; i < g.widths.size(); ++i)
            widths.push_back(g.grid(*page).GetColumnWidth(static_cast<int>(i)));
        EXPECT_EQ(widths, g.widths) << page->GetCaption();
    }
    Close(editor);
}

// The editor's studio, started inside a test of the catalogue's drivers.
class EditorStudio : public SearchEditor {
public:
    void Start() { SetUp(); }
    void Stop() {
        if (app != nullptr)
            TearDown();
    }
    void TestBody() override {}
    using SearchEditor::Close;
    using SearchEditor::item;
    using SearchEditor::OpenFile;
    using SearchEditor::OpenSearch;
    using SearchEditor::search;
    using SearchEditor::Show;
};

class SearchEditorCatalogue : public corvane::test::RulesCatalogue {
protected:
    void SetUp() override {
        // The studio installs the workspace's catalogue; the drivers' one goes over it.
        studio.Start();
        if (HasFatalFailure())
            return;
        RulesCatalogue::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& dialogs = corvane::shell::Dialogs();
        dialogs.runJoinPrompt = [this](LPCSTR table, CWnd*, BOOL* later) {
            asked.push_back(table);
            *later = answerLater ? TRUE : FALSE;
            return IDOK;
        };
        dialogs.showNotJoinedTables = [this](const CStringArray& tables) {
            std::vector<std::string> names;
            for (int i = 0; i < tables.GetSize(); ++i)
                names.push_back(tables[i].Str());
            warnings.push_back(names);
        };
        source.m_dwKind = MakeKind("odbc");
        source.m_strName = source.m_strHost = GetParam().postgres ? "postgres" : "sqlite";
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        RulesCatalogue::TearDown();
        studio.Stop();
    }

    // The tables' columns (all, or those named) dropped from the data-source view at a client
    // point of the window.
    struct Dropped {
        std::string table;
        std::vector<std::string> only;
    };
    void Drop(const std::vector<Dropped>& tables, CWnd& under, CPoint client) {
        std::vector<std::unique_ptr<CTableInfo>> entries;
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_content = TDSInfoClipboard::Content::kCatalogColumns;
        clipboard.m_pDataSource = &source;
        for (const Dropped& d : tables) {
            entries.push_back(TableEntry(d.table));
            corvane::test::AddTableColumns(clipboard, {entries.back().get()}, d.only);
        }
        under.ClientToScreen(&client);
        corvane::test::PostDrop(under, clipboard, client);
        corvane::win::PumpMessages();
        clipboard.Clear();
    }
    void Drop(const std::string& table, CWnd& under, CPoint client) {
        Drop({{table, {}}}, under, client);
    }
    // The editor on the action made to name no table at all.
    SearchWindow* OpenEmptySearch() {
        studio.OpenFile();
        if (HasFatalFailure())
            return nullptr;
        const CSearchColumnArray noColumns;
        const CCriteriaArray noCriteria;
        const CJoinCriteriaArray noJoins;
        CTextArray noTables;
        studio.search->SetSearchColumns(&noColumns);
        studio.search->SetCriteria(&noCriteria);
        studio.search->SetJoinCriteria(&noJoins);
        studio.search->SetTables(&noTables);
        return studio.OpenSearch();
    }
    static CPoint EmptyArea(CWnd& page) {
        CRect client;
        page.GetClientRect(&client);
        return CPoint(client.right - 4, client.bottom - 3);
    }

    EditorStudio studio;
    CDSPref source;
    bool answerLater = false;
    std::vector<std::string> asked;
    std::vector<std::vector<std::string>> warnings;
};

TEST_P(SearchEditorCatalogue, ASecondTableDroppedIsProposedForAJoinOrNamedOnClosing) {
    if (IsSkipped())
        return;
    const struct {
        const char* name;
        bool later;
        bool joinsTab;  // the Joins tab comes forward with a row for the new table
        std::vector<std::vector<std::string>> warnings;
    } cases[] = {
        {"define", false, true, {}},
        {"later", true, false, {{Q("people"), Q("orders", "north")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerLater = c.later;
        asked.clear();
        warnings.clear();
        // Each case starts from an action that names no table.
        SearchWindow* editor = OpenEmptySearch();
        ASSERT_NE(editor, nullptr);
        SearchSheet& sheet = editor->GetSheet();
        CSelectionPage* select = sheet.GetSelectionPage();
        CSearchJoinsPage* joins = sheet.GetJoinsPage();
        if (select == nullptr || joins == nullptr) {
            EditorStudio::Close(editor);
            GTEST_SKIP() << "no Select or Joins page in this program";
        }
        // The first table asks nothing.
        EditorStudio::Show(sheet, select);
        Drop(Q("people"), *select, EmptyArea(*select));
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(select->IsEmpty());

        CCriteriaPage& criteria = *sheet.GetCriteriaPage();
        EditorStudio::Show(sheet, &criteria);
        CRect client;
        criteria.GetGrid().GetClientRect(&client);
        Drop(Q("orders", "north"), criteria.GetGrid(), client.CenterPoint());
        EXPECT_EQ(asked, std::vector<std::string>{Q("orders", "north")});
        EXPECT_FALSE(criteria.IsEmpty());
        EXPECT_EQ(sheet.GetActivePage() == joins, c.joinsTab);
        ASSERT_EQ(joins->GetGrid().GetItemCount(), c.joinsTab ? 1 : 0);
        if (c.joinsTab) {
            EXPECT_EQ(joins->GetGrid().GetItemText(0, 0).Str(), Q("orders", "north"));
            EXPECT_EQ(joins->GetGrid().GetItemText(0, 3).Str(), Q("people"));
        }
        EditorStudio::Close(editor);
        EXPECT_EQ(warnings, c.warnings);
    }
}

// Columns of two tables dropped on the Joins tab beside its grid become a join row between them.
TEST_P(SearchEditorCatalogue, ColumnsDroppedBesideTheJoinGridBecomeAJoinRow) {
    if (IsSkipped())
        return;
    SearchWindow* editor = OpenEmptySearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    CSearchJoinsPage* joins = sheet.GetJoinsPage();
    CSelectionPage* select = sheet.GetSelectionPage();
    if (joins == nullptr || select == nullptr) {
        EditorStudio::Close(editor);
        GTEST_SKIP() << "no Select or Joins page in this program";
    }
    // The query's first table, from the data source the join rows then come from.
    EditorStudio::Show(sheet, select);
    Drop(Q("people"), *select, EmptyArea(*select));
    EditorStudio::Show(sheet, joins);
    // The data-source view's catalogue, from which the grid makes its rows.
    struct ViewCatalogue : corvane::controls::IDataSourceViewCatalogue {
        ~ViewCatalogue() override { DeleteObListContents(tables); }
        const CObList* GetCatalogTables() override { return &tables; }
        CObList tables;
    } view;
    for (const std::string& table : {Q("people"), Q("orders", "north")})
        view.tables.AddTail(TableEntry(table).release());
    auto* before = corvane::controls::SetDataSourceViewCatalogue(&view);
    CRect grid;
    joins->GetGrid().GetWindowRect(&grid);
    joins->ScreenToClient(&grid);
    // In the page's margin, above the grid's top left corner.
    const CPoint beside(grid.left + 2, grid.top / 2);
    ASSERT_GT(grid.top, 1);
    Drop({{Q("people"), {"id"}}, {Q("orders", "north"), {"id"}}}, *joins, beside);
    CListCtrl& rows = joins->GetGrid();
    ASSERT_EQ(rows.GetItemCount(), 1);
    // The row names the tables as the dropped columns do, without their owner.
    EXPECT_EQ(rows.GetItemText(0, 0).Str(), "people");
    EXPECT_EQ(rows.GetItemText(0, 1).Str(), "id");
    EXPECT_EQ(rows.GetItemText(0, 3).Str(), "orders");
    EXPECT_EQ(rows.GetItemText(0, 4).Str(), "id");
    EditorStudio::Close(editor);
    corvane::controls::SetDataSourceViewCatalogue(before);
}

// Once no column, criterion or join is left, the editor lets go of the dropped data source and
// of the joined tables: the next table dropped is the query's first again and asks nothing.
TEST_P(SearchEditorCatalogue, EmptiedListsLetGoOfTheDroppedDataSource) {
    if (IsSkipped())
        return;
    SearchWindow* editor = OpenEmptySearch();
    ASSERT_NE(editor, nullptr);
    SearchSheet& sheet = editor->GetSheet();
    CSelectionPage* select = sheet.GetSelectionPage();
    if (select == nullptr) {
        EditorStudio::Close(editor);
        GTEST_SKIP() << "no Select page in this program";
    }
    EditorStudio::Show(sheet, select);
    Drop(Q("people"), *select, EmptyArea(*select));
    CSelColumnsListBox& columns = select->ColumnsList();
    ASSERT_EQ(columns.GetCount(), 2);
    const std::string name = source.m_strName.Str();
    EXPECT_EQ(columns.m_strDataSource.Str(), name);
    EXPECT_EQ(sheet.GetCriteriaPage()->GetGrid().m_strDataSourceName.Str(), name);

    // Every selected column deleted, with the user's yes.
    columns.SelItemRange(TRUE, 0, columns.GetCount() - 1);
    corvane::modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    columns.DeleteSelection(0, 0);
    corvane::win::PumpMessages();
    EXPECT_TRUE(select->IsEmpty());
    EXPECT_EQ(columns.m_strDataSource.Str(), "");
    EXPECT_EQ(sheet.GetCriteriaPage()->GetGrid().m_strDataSourceName.Str(), "");

    Drop(Q("orders", "north"), *select, EmptyArea(*select));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(select->IsEmpty());
    EditorStudio::Close(editor);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SearchEditorCatalogue,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
