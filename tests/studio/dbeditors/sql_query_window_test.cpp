// The SQL query window as a user meets it in the assembled studio, on the SQLite data source:
// the tool bar, the row limit of "10" and the blank grid; a data source chosen, SQL typed and run
// with Ctrl+E, the rows in the grid with the row panes; a selection run alone; dropped actions
// (one database action appends its SQL, other kinds are refused, two do nothing), the actions of
// the database example run on the sample data source, and catalogue names dropped at the caret;
// word wrap and overwrite; and closing, which asks about uncommitted work and hands its size and text on to
// the next window.

#include "studio/dbeditors/sql_query_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/direct_dbms_action.h"
#include "platform/afx/dc.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/dbeditors/sql_query_document.h"
#include "studio/dbeditors/sql_query_results.h"
#include "studio/dbeditors/sql_query_text_view.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/window_probes.h"
#include "studio/services/editor_font.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/shell_resources.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/data_source_view.h"

// Last: the driver manager's headers name some types as the window layer does.
#include "studio/editors/data_source_chooser.h"
#include "studio/dbeditors/core/sample_source.h"

namespace {

namespace db = corvane::dbeditors;
using corvane::test::AnswerChooser;
using corvane::test::kSqliteDsn;

// A window's place on the screen, as a user sees it.
CRect ScreenRect(const CWnd& wnd) {
    CRect rect;
    wnd.GetWindowRect(&rect);
    return rect;
}

std::string RunSqlite(const std::string& sql) {
    return corvane::test::RunSqlOutside(nullptr, sql);
}

class SqlQueryWindow : public EditorsStudio {
protected:
    void BeforeStart() override { corvane::dbeditors::RegisterDatabaseEditors(); }
    void SetUp() override {
        corvane::test::ODBCTestConfig::EnsureSqlite();
        std::remove(corvane::test::ODBCTestConfig::SqliteDatabase().c_str());
        RunSqlite(
            "CREATE TABLE customers (id integer primary key, name varchar(20));\n"
            "INSERT INTO customers VALUES (1, 'ann'), (2, 'bob'), (3, 'cy');\n"
            "CREATE TABLE products (id integer, name varchar(20));\n"
            "INSERT INTO products VALUES (1, 'pen'), (2, 'ink');\n");
        EditorsStudio::SetUp();
        // Each test opens the run's first window: another test's last window leaves its text and
        // size for the next one.
        CSQLQueryTextView::LastSqlText().Empty();
        CSQLQueryWindow::RememberedSize() = CSize(385, 300);
        corvane::test::InstallChooser();
        OpenTool();
    }

    void OpenTool() {
        app->OpenQueryTool();
        QApplication::processEvents();
        POSITION pos = app->GetQueryToolTemplate()->GetFirstDocPosition();
        doc = pos != nullptr
                  ? dynamic_cast<CSQLQueryDocument*>(app->GetQueryToolTemplate()->GetNextDoc(pos))
                  : nullptr;
        ASSERT_NE(doc, nullptr);
        tool = doc->GetFrame();
        ASSERT_NE(tool, nullptr);
        text = tool->GetTextView();
        ASSERT_NE(text, nullptr);
        sheet = &tool->GetResultsView()->GetSheet();
    }
    void Command(UINT id) {
        tool->SendMessage(WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    void ChooseSqlite() {
        AnswerChooser(kSqliteDsn, IDOK);
        Command(ID_DATASOURCE_SET);
    }
    void Type(const char* keys) {
        text->SetFocus();
        QApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), keys);
    }
    void CtrlE() {
        // The key goes to the widget with the focus once the focus has moved there.
        text->SetFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
        QApplication::processEvents();
    }
    std::string Pane(int index) { return std::string(tool->GetStatusBar().GetPaneText(index)); }
    std::string Log() { return WindowText(sheet->GetLogsPage().GetLogEdit()); }
    // The grid's rows as the sqlite3 program prints them.
    std::string GridRows() {
        CSQLResultsGrid& grid = sheet->GetResultsPage().GetGrid();
        std::string rows;
        for (int row = 0; row < grid.GetItemCount(); ++row) {
            for (int column = 0; column < grid.GetColumnCount(); ++column)
                rows += (column > 0 ? "|" : "") + std::string(grid.GetItemText(row, column));
            rows += "\n";
        }
        return rows;
    }
    std::pair<int, int> Selection() {
        int start = 0;
        int end = 0;
        text->GetEditCtrl().GetSel(start, end);
        return {start, end};
    }

    CSQLQueryDocument* doc = nullptr;
    CSQLQueryWindow* tool = nullptr;
    CSQLQueryTextView* text = nullptr;
    CSQLQueryResultsSheet* sheet = nullptr;
};

TEST_F(SqlQueryWindow, OpensWithItsToolBarAndABlankGrid) {
    CSQLQueryToolBar& bar = tool->GetToolBar();
    EXPECT_EQ(WindowText(bar.GetNameLabel()), "None");
    EXPECT_TRUE(bar.IsNameItalic());
    EXPECT_EQ(WindowText(bar.GetMaxMatches()), "10");
    EXPECT_EQ(bar.GetMaxMatches().GetCount(), 5);
    EXPECT_EQ(tool->GetStatusBar().GetCount(), 3);
    // Nothing to connect to, nothing to run yet.
    EXPECT_EQ(UpdatedState(doc, ID_SQL_CONNECT), 0);
    EXPECT_EQ(UpdatedState(doc, ID_SQL_EXECUTE), 0);
    EXPECT_EQ(UpdatedState(doc, ID_SQL_COMMIT), 0);
    EXPECT_EQ(UpdatedState(doc, ID_DATASOURCE_SET), 1);
    CRect client;
    tool->GetClientRect(&client);
    EXPECT_EQ(sheet->GetResultsPage().GetGrid().GetColumnCount(),
              static_cast<int>(db::BlankColumnWidths(client.Width()).size()));
    // Opening again raises the same window.
    app->OpenQueryTool();
    EXPECT_EQ(doc->GetFrame(), tool);
}

TEST_F(SqlQueryWindow, TextAboveAndResultsBelowShowAtEverySize) {
    CSQLQueryResultsView* results = tool->GetResultsView();
    CSQLResultsGrid& grid = sheet->GetResultsPage().GetGrid();
    CRect lastResults;
    CRect lastGrid;
    // The SQL text keeps its 100 pixels; the results take the rest down to the status bar, the
    // sheet fills them and the grid fills the Results page below the tabs.
    auto expectPanes = [&](const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        const CRect textRect = ScreenRect(*text);
        const CRect resultsRect = ScreenRect(*results);
        const CRect gridRect = ScreenRect(grid);
        EXPECT_EQ(textRect.Height(), 100);
        EXPECT_GE(textRect.top, ScreenRect(tool->GetToolBar()).bottom);
        EXPECT_LE(textRect.bottom, resultsRect.top);
        EXPECT_GE(resultsRect.Height(), 60);
        EXPECT_LE(resultsRect.bottom, ScreenRect(tool->GetStatusBar()).top);
        EXPECT_GE(resultsRect.bottom, ScreenRect(tool->GetStatusBar()).top - 4);
        EXPECT_EQ(ScreenRect(*sheet), resultsRect);
        EXPECT_TRUE(grid.IsWindowVisible());
        EXPECT_GE(gridRect.Height(), resultsRect.Height() - 40);
        EXPECT_GE(gridRect.top, resultsRect.top);
        EXPECT_LE(gridRect.bottom, resultsRect.bottom);
        EXPECT_GE(grid.GetCountPerPage(), 2);
        lastResults = resultsRect;
        lastGrid = gridRect;
    };
    expectPanes("as opened");

    ChooseSqlite();
    Type("SELECT id, name FROM customers ORDER BY id");
    CtrlE();
    ASSERT_EQ(grid.GetItemCount(), 3) << Log();
    expectPanes("showing rows");
    const CRect opened = lastResults;
    const CRect openedGrid = lastGrid;

    // The window fills its tab: it grows with the main window.
    QWidget* main = frame->GetWidget()->window();
    main->resize(main->size() + QSize(90, 120));
    expectPanes("made larger");
    EXPECT_EQ(lastResults.Height(), opened.Height() + 120);
    EXPECT_EQ(lastResults.Width(), opened.Width() + 90);
    EXPECT_EQ(lastGrid.Height(), openedGrid.Height() + 120);

    // The log fills its page as the grid does, and the grid is back whole after the log.
    sheet->ShowLogs(doc->GetSession().GetLogs());
    QApplication::processEvents();
    CEdit& log = sheet->GetLogsPage().GetLogEdit();
    EXPECT_TRUE(log.IsWindowVisible());
    EXPECT_EQ(ScreenRect(log).Height(), lastGrid.Height());
    sheet->SetActivePage(&sheet->GetResultsPage());
    expectPanes("back from the log");
}

// Buttons, the data source's name, the "Max. Matches:" label and the box lie side by side, each
// wide enough for its text, whatever the name.
TEST_F(SqlQueryWindow, ToolBarControlsDoNotOverlap) {
    CSQLQueryToolBar& bar = tool->GetToolBar();
    const struct {
        const char* name;
        bool fits;  // the whole bar fits the window's first width
    } cases[] = {{"None", true}, {kSqliteDsn, true}, {"A data source with a rather long name", false}};
    for (const auto& [name, fits] : cases) {
        SCOPED_TRACE(name);
        bar.SetDataSourceName(name);
        QApplication::processEvents();
        std::vector<std::pair<std::string, CRect>> parts;
        for (int i = 0; i < bar.GetCount(); ++i) {
            QToolButton* button = bar.ButtonWidget(i);
            if (button == nullptr || !button->isVisible())
                continue;
            // A picture, or a text that fits (a wider one spills into its neighbours).
            EXPECT_FALSE(button->icon().isNull() && button->text().isEmpty()) << i;
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width())
                << i;
            const QPoint at = button->mapToGlobal(QPoint(0, 0));
            parts.emplace_back("button " + std::to_string(i),
                               CRect(at.x(), at.y(), at.x() + button->width(),
                                     at.y() + button->height()));
        }
        parts.emplace_back("name", ScreenRect(bar.GetNameLabel()));
        parts.emplace_back("Max. Matches label", ScreenRect(bar.GetMaxLabel()));
        parts.emplace_back("Max. Matches box", ScreenRect(bar.GetMaxMatches()));
        for (size_t a = 0; a < parts.size(); ++a) {
            EXPECT_FALSE(parts[a].second.IsRectEmpty()) << parts[a].first;
            for (size_t b = a + 1; b < parts.size(); ++b) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(&parts[a].second, &parts[b].second))
                    << parts[a].first << " and " << parts[b].first;
            }
        }
        if (fits) {
            EXPECT_TRUE(ScreenRect(bar).PtInRect(ScreenRect(bar.GetMaxMatches()).BottomRight()));
        }
        for (CStatic* label : {&bar.GetNameLabel(), &bar.GetMaxLabel()}) {
            CClientDC dc(label);
            CFont* old = dc.SelectObject(label->GetFont());
            CRect client;
            label->GetClientRect(&client);
            EXPECT_LE(dc.GetTextExtent(CString(WindowText(*label).c_str())).cx, client.Width())
                << WindowText(*label);
            dc.SelectObject(old);
        }
    }
}

// Ctrl+E on a query without a data source says so and offers the chooser: No leaves the query
// as it is, a data source chosen runs it.
TEST_F(SqlQueryWindow, CtrlEWithoutADataSourceAsksForOne) {
    Type("SELECT name FROM customers ORDER BY id");
    EXPECT_EQ(UpdatedState(doc, ID_SQL_EXECUTE), 1);
    const std::string question = "No data source is chosen for the SQL query, so it cannot run.";
    corvane::modal::ExpectMessageBox(question, IDNO);
    CtrlE();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(WindowText(tool->GetToolBar().GetNameLabel()), "None");
    EXPECT_EQ(sheet->GetResultsPage().GetGrid().GetItemCount(), 0);
    EXPECT_FALSE(doc->GetSession().IsConnected());

    // The chooser cancelled: still nothing runs.
    corvane::modal::ExpectMessageBox(question, IDYES);
    AnswerChooser(kSqliteDsn, IDCANCEL);
    CtrlE();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_FALSE(doc->GetSession().IsConnected());

    corvane::modal::ExpectMessageBox(question, IDYES);
    AnswerChooser(kSqliteDsn, IDOK);
    CtrlE();
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(WindowText(tool->GetToolBar().GetNameLabel()), kSqliteDsn);
    EXPECT_EQ(GridRows(), "ann\nbob\ncy\n") << Log();
}

TEST_F(SqlQueryWindow, TypedSqlRunsWithCtrlEIntoTheGrid) {
    ChooseSqlite();
    EXPECT_EQ(WindowText(tool->GetToolBar().GetNameLabel()), kSqliteDsn);
    EXPECT_FALSE(tool->GetToolBar().IsNameItalic());
    EXPECT_NE(WindowText(*tool).find(std::string(" : ") + kSqliteDsn), std::string::npos)
        << WindowText(*tool);
    Type("SELECT id, name FROM customers ORDER BY id");
    EXPECT_EQ(UpdatedState(doc, ID_SQL_EXECUTE), 1);
    CtrlE();
    CSQLResultsGrid& grid = sheet->GetResultsPage().GetGrid();
    ASSERT_EQ(sheet->GetActivePage(), &sheet->GetResultsPage()) << Log();
    ASSERT_EQ(grid.GetItemCount(), 3);
    EXPECT_EQ(std::string(grid.GetItemText(1, 1)), "bob");
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(Pane(1), "Total Rows: 3");
    EXPECT_EQ(Pane(2), "");
    EXPECT_TRUE(doc->GetSession().IsConnected());
    EXPECT_EQ(UpdatedState(doc, ID_SQL_CONNECT), 0);
    EXPECT_EQ(UpdatedState(doc, ID_SQL_COMMIT), 1);
    grid.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    sheet->GetResultsPage().UpdateCurrentRow();
    EXPECT_EQ(Pane(2), "Current Row: 2");
    grid.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    sheet->GetResultsPage().UpdateCurrentRow();
    EXPECT_EQ(Pane(2), "");

    // The row limit the user types.
    tool->GetToolBar().GetMaxMatches().SetWindowText("2");
    CtrlE();
    EXPECT_EQ(grid.GetItemCount(), 2);

    // A selection runs alone; a statement without rows shows the log.
    text->SetWindowText("SELECT 1;\r\nUPDATE customers SET name = 'al' WHERE id = 1");
    text->GetEditCtrl().SetSel(11, 56);
    CtrlE();
    EXPECT_EQ(sheet->GetActivePage(), &sheet->GetLogsPage());
    EXPECT_NE(Log().find("[Query]\r\n UPDATE customers SET name = 'al' WHERE id = 1\r\nSuccess."),
              std::string::npos)
        << Log();
    EXPECT_EQ(Pane(1), "");
    EXPECT_EQ(RunSqlite("SELECT name FROM customers WHERE id = 1;"), "ann\n");
    Command(ID_SQL_COMMIT);
    EXPECT_EQ(RunSqlite("SELECT name FROM customers WHERE id = 1;"), "al\n");
    EXPECT_NE(Log().find("Commit changes."), std::string::npos) << Log();
}

TEST_F(SqlQueryWindow, OneDroppedDatabaseActionAppendsItsSql) {
    Open(CopyExample("every_action.zaf", "drops.zaf"));
    CActionItem* count = Item("CountRows");
    CActionItem* show = Item("ShowProducts");
    ASSERT_NE(count, nullptr);
    ASSERT_NE(show, nullptr);
    CDSPref lite;
    lite.m_dwKind = MakeTypeCode("odbc");
    lite.m_strName = lite.m_strHost = kSqliteDsn;
    CDSPref::ToSourceSpecification(&lite, dynamic_cast<TSourceSpecification*>(count->GetSpecification()));
    text->SetWindowText("-- mine");
    auto drop = [&](std::initializer_list<CActionItem*> items) {
        CActionItemSet set;
        for (CActionItem* item : items)
            set.Add(item);
        tool->SendMessage(WM_DROPACTIONS, 0, reinterpret_cast<LPARAM>(&set));
        QApplication::processEvents();
    };

    drop({count, count});
    EXPECT_EQ(WindowText(*text), "-- mine");
    corvane::modal::ExpectMessageBox("Only actions, which use a data source", IDOK);
    drop({show});
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(WindowText(*text), "-- mine");

    drop({count});
    const std::string sql = "SELECT COUNT(*) AS total FROM products";
    EXPECT_EQ(WindowText(*text), "-- mine\r\n" + sql + "\r\n");
    EXPECT_EQ(Selection(), std::make_pair(9, 9 + static_cast<int>(sql.size())));
    EXPECT_EQ(WindowText(tool->GetToolBar().GetNameLabel()), kSqliteDsn);
    CString generated;
    ASSERT_TRUE(doc->GetSession().GetLogs().GetAt(doc->GetSession().GetLogs().GetCount() - 2,
                                                  generated));
    EXPECT_EQ(std::string(generated),
              "\r\nThis SQL has been generated by the action \" CountRows\" :");
    CtrlE();
    ASSERT_EQ(sheet->GetResultsPage().GetGrid().GetItemCount(), 1) << Log();
    EXPECT_EQ(std::string(sheet->GetResultsPage().GetGrid().GetItemText(0, 0)), "2");
}

TEST_F(SqlQueryWindow, TheExampleDatabaseActionsDroppedRunOnTheSampleDataSource) {
    ASSERT_TRUE(corvane::test::MakeSampleDataSource());
    Open(CopyExample("database_actions.zaf", "database_actions.zaf"));
    // Without a check query, the rows of the action's statement as sqlite3 prints them; with
    // one, the statement changes no rows and the check shows its committed work.
    const struct {
        const char* action;
        const char* check;
        const char* checked;
    } cases[] = {
        {"SoldPerCategory", nullptr, nullptr},
        {"PriceLevels", nullptr, nullptr},
        {"ProductDepartments", nullptr, nullptr},
        {"ProductTotals", nullptr, nullptr},
        {"AddLamp", "SELECT name, category, price, sold FROM products WHERE id = 6",
         "Reading lamp|Lighting|45|1\n"},
        {"RenameLamp", "SELECT name FROM products WHERE id = 6", "Table lamp\n"},
        {"ProductsPerDepartment", nullptr, nullptr},
        {"RemoveLamp", "SELECT count(*) FROM products WHERE id = 6", "0\n"},
    };
    text->SetWindowText("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        CActionItem* item = Item(c.action);
        ASSERT_NE(item, nullptr);
        const std::string before = WindowText(*text);
        CActionItemSet set;
        set.Add(item);
        tool->SendMessage(WM_DROPACTIONS, 0, reinterpret_cast<LPARAM>(&set));
        QApplication::processEvents();
        EXPECT_EQ(WindowText(tool->GetToolBar().GetNameLabel()), kSampleDataSourceName);
        // Appended on a line of its own and selected.
        const std::string after = WindowText(*text);
        ASSERT_EQ(after.rfind(before, 0), 0u) << after;
        const auto [start, end] = Selection();
        ASSERT_LT(start, end) << after;
        const std::string sql = after.substr(start, end - start);
        // The text before ends with the last statement's line break: no empty line between.
        EXPECT_EQ(after.substr(before.size()), sql + "\r\n");
        CtrlE();
        if (c.check == nullptr) {
            ASSERT_EQ(sheet->GetActivePage(), &sheet->GetResultsPage()) << sql << "\n" << Log();
            const std::string expected = corvane::test::SampleSqlite3(sql);
            EXPECT_NE(expected, "");
            EXPECT_EQ(GridRows(), expected) << sql;
        } else {
            EXPECT_EQ(sheet->GetActivePage(), &sheet->GetLogsPage());
            EXPECT_NE(Log().find(sql + "\r\nSuccess."), std::string::npos) << Log();
            Command(ID_SQL_COMMIT);
            EXPECT_EQ(corvane::test::SampleSqlite3(c.check), c.checked) << sql;
        }
    }
    EXPECT_FALSE(doc->GetSession().HasUncommittedChanges());
}

TEST_F(SqlQueryWindow, CatalogueNamesDroppedGoInAtTheCaret) {
    auto* view = dynamic_cast<CDataSourceView*>(
        corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceDataSourceView));
    ASSERT_NE(view, nullptr);
    CDSPref lite;
    lite.m_dwKind = MakeTypeCode("odbc");
    lite.m_strName = lite.m_strHost = kSqliteDsn;
    ASSERT_TRUE(view->SelectDataSource(&lite));
    ASSERT_NE(view->GetCurrentDataSource(), nullptr);
    CDataSourceTreeCtrl& tree = view->GetTree();
    auto child = [&](HTREEITEM parent, const char* name) {
        for (HTREEITEM h = tree.GetChildItem(parent); h != nullptr; h = tree.GetNextSiblingItem(h)) {
            if (tree.GetItemText(h) == name)
                return h;
        }
        return HTREEITEM(nullptr);
    };
    const HTREEITEM source = view->GetCurrentDataSource()->m_hTreeItem;
    const HTREEITEM customers = child(source, "customers");
    const HTREEITEM products = child(source, "products");
    ASSERT_NE(customers, nullptr);
    ASSERT_NE(products, nullptr);
    CRect client;
    text->GetClientRect(&client);
    // The first drop also brings the window its data source, which becomes the current one.
    ASSERT_EQ(WindowText(tool->GetToolBar().GetNameLabel()), "None");
    const struct {
        const char* what;
        std::vector<HTREEITEM> selected;
        CPoint at;  // in the text's client area
        const char* after;
    } cases[] = {
        {"tables joined by commas at the caret", {customers, products}, CPoint(5, 5),
         "SELECT * FROM customers,products WHERE"},
        {"a table and a column", {products, child(products, "name")}, CPoint(5, 5),
         "SELECT * FROM products,name WHERE"},
        {"the data source alone gives no names", {source}, CPoint(5, 5), "SELECT * FROM  WHERE"},
        {"outside the text nothing goes in", {customers}, CPoint(client.right + 5, 5),
         "SELECT * FROM  WHERE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        text->SetWindowText("SELECT * FROM  WHERE");
        text->GetEditCtrl().SetSel(14, 14);
        tree.ClearSelection(nullptr, TRUE);
        for (HTREEITEM h : c.selected) {
            ASSERT_NE(h, nullptr);
            tree.SelectItem(h, TVXSEL_SELECT | TVXSEL_CARET);
        }
        CPoint at = c.at;
        text->ClientToScreen(&at);
        TDSInfoClipboard* clipboard = view->FillClipboardFromSelection(at);
        TDSInfoClipboard empty;
        empty.m_nDropX = at.x;
        empty.m_nDropY = at.y;
        tool->SendMessage(WM_DRAGDROP_DATA, 0,
                          reinterpret_cast<LPARAM>(clipboard != nullptr ? clipboard : &empty));
        QApplication::processEvents();
        EXPECT_EQ(WindowText(*text), c.after);
        EXPECT_EQ(WindowText(tool->GetToolBar().GetNameLabel()), kSqliteDsn);
    }
    EXPECT_EQ(CWnd::GetFocus(), text);
}

TEST_F(SqlQueryWindow, WorkIsSettledBeforeTheWindowOrItsDataSourceGoes) {
    ChooseSqlite();
    Type("INSERT INTO products VALUES (3, 'nib')");
    CtrlE();
    ASSERT_TRUE(doc->GetSession().HasUncommittedChanges()) << Log();
    // Another data source dropped: the user keeps the work.
    CDSPref other;
    other.m_dwKind = MakeTypeCode("odbc");
    other.m_strName = other.m_strHost = corvane::test::kBadSqliteDsn;
    TDSInfoClipboard clipboard;
    clipboard.m_pDataSource = &other;
    corvane::modal::ExpectMessageBox("not committed", IDCANCEL);
    tool->SendMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(&clipboard));
    EXPECT_EQ(WindowText(tool->GetToolBar().GetNameLabel()), kSqliteDsn);
    EXPECT_TRUE(doc->GetSession().IsConnected());
    // Closing: cancelled first, then committed. Out of its tab, the window has a size of its own.
    tool->MDIRestore();
    QApplication::processEvents();
    tool->MoveWindow(0, 0, 520, 410);
    corvane::modal::ExpectMessageBox("not committed", IDCANCEL);
    tool->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    ASSERT_EQ(doc->GetFrame(), tool);
    EXPECT_EQ(RunSqlite("SELECT count(*) FROM products;"), "2\n");
    corvane::modal::ExpectMessageBox("not committed", IDYES);
    tool->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_FALSE(app->HasQueryToolDocument());
    EXPECT_EQ(RunSqlite("SELECT count(*) FROM products;"), "3\n");
    // The next window of the run opens with the size and the text of the last.
    OpenTool();
    EXPECT_EQ(WindowText(*text), "INSERT INTO products VALUES (3, 'nib')");
    CRect rect;
    tool->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 520);
    EXPECT_EQ(rect.Height(), 410);
}

TEST_F(SqlQueryWindow, SqlIsWrittenInThePreferencesEditorFont) {
    auto shownFont = [&] {
        LOGFONT font{};
        CFont* shown = text->GetFont();
        if (shown != nullptr)
            shown->GetLogFont(&font);
        return std::make_pair(std::string(font.lfFaceName), static_cast<int>(font.lfHeight));
    };
    // Nothing stored yet: the Text options' default face at 10 points.
    const std::string defaultFace(corvane::shell::ShownEditorFace("Courier New"));
    EXPECT_EQ(shownFont(), std::make_pair(defaultFace, -10));

    // The Text options saved with another face and size: the next window writes in them.
    const std::vector<std::string>& faces = corvane::shell::FixedPitchFaces();
    const auto other = std::find_if(faces.begin(), faces.end(),
                                    [&](const std::string& face) { return face != defaultFace; });
    ASSERT_NE(other, faces.end()) << "the desktop has one fixed-pitch face only";
    {
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        ASSERT_TRUE(profile.SetString("TextOptions", "FontName", other->c_str()));
        ASSERT_TRUE(profile.SetDword("TextOptions", "FontSize", 14));
    }
    tool->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    ASSERT_FALSE(app->HasQueryToolDocument());
    OpenTool();
    EXPECT_EQ(shownFont(), std::make_pair(*other, -14));
}

TEST_F(SqlQueryWindow, TextFollowsWordWrapAndOverwrite) {
    text->SetWindowText("abcd\r\nefgh");
    text->GetEditCtrl().SetSel(1, 3);
    text->SetFocus();
    const bool wrapped = text->IsWordWrap() != FALSE;
    frame->SendMessage(WM_COMMAND, ID_VIEW_WORD_WRAP, 0);
    QApplication::processEvents();
    EXPECT_NE(text->IsWordWrap() != FALSE, wrapped);
    EXPECT_EQ((text->GetStyle() & ES_AUTOHSCROLL) == 0, !wrapped);
    EXPECT_EQ(WindowText(*text), "abcd\r\nefgh");
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    EXPECT_EQ(CWnd::GetFocus(), text);

    // Overwrite: a character replaces the next one, but not the last of a line.
    frame->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    text->GetEditCtrl().SetSel(1, 1);
    Type("X");
    EXPECT_EQ(WindowText(*text), "aXcd\r\nefgh");
    text->GetEditCtrl().SetSel(3, 3);
    Type("Y");
    EXPECT_EQ(WindowText(*text), "aXcYd\r\nefgh");
    // Enter inside a line that is not the last moves to the next one without splitting.
    text->GetEditCtrl().SetSel(2, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(WindowText(*text), "aXcYd\r\nefgh");
    EXPECT_EQ(Selection(), std::make_pair(7, 7));
    frame->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
}

TEST_F(SqlQueryWindow, FindNextAndReplaceAllWorkOnTheSqlText) {
    const char* const sql = "SELECT name FROM products WHERE name <> 'Name'\r\nORDER BY name";
    // Find Next from a selection: forward from its start (a match already selected is stepped
    // over), backward before it, round the end once; a text found nowhere leaves it alone.
    const struct {
        const char* what;
        int start, end;
        const char* find;
        BOOL next, matchCase;
        std::pair<int, int> selected;
    } finds[] = {
        {"from the caret", 0, 0, "name", TRUE, TRUE, {7, 11}},
        {"past the match selected", 7, 11, "name", TRUE, TRUE, {32, 36}},
        {"the quoted text only ignoring case", 32, 36, "name", TRUE, FALSE, {41, 45}},
        {"on the next line", 41, 45, "name", TRUE, TRUE, {57, 61}},
        {"round the end", 57, 61, "name", TRUE, TRUE, {7, 11}},
        {"backward", 57, 57, "name", FALSE, TRUE, {32, 36}},
        {"backward round the start", 7, 11, "NAME", FALSE, FALSE, {57, 61}},
        {"across the line break", 0, 0, "'\r\nORDER", TRUE, TRUE, {45, 53}},
        {"found nowhere", 3, 5, "title", TRUE, FALSE, {3, 5}},
    };
    for (const auto& c : finds) {
        SCOPED_TRACE(c.what);
        text->SetWindowText(sql);
        text->GetEditCtrl().SetSel(c.start, c.end);
        text->OnFindNext(c.find, c.next, c.matchCase);
        EXPECT_EQ(Selection(), c.selected);
        EXPECT_EQ(WindowText(*text), sql);
    }

    // Replace All over the whole text whatever the selection, in overwrite mode too (which
    // touches typing only); a replacement holding the text found is not searched again.
    const struct {
        const char* find;
        const char* replacement;
        BOOL matchCase;
        const char* after;
    } replaces[] = {
        {"name", "title", TRUE, "SELECT title FROM products WHERE title <> 'Name'\r\nORDER BY title"},
        {"NAME", "names", FALSE,
         "SELECT names FROM products WHERE names <> 'names'\r\nORDER BY names"},
        {"'Name'\r\n", "", TRUE, "SELECT name FROM products WHERE name <> ORDER BY name"},
        {"title", "name", FALSE, sql},
    };
    frame->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    for (const auto& c : replaces) {
        SCOPED_TRACE(c.find);
        text->SetWindowText(sql);
        text->GetEditCtrl().SetSel(20, 20);
        text->OnReplaceAll(c.find, c.replacement, c.matchCase);
        EXPECT_EQ(WindowText(*text), c.after);
    }
    frame->SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);

    // The replaced text is what runs.
    ChooseSqlite();
    text->SetWindowText("SELECT nom FROM products ORDER BY nom DESC");
    text->OnReplaceAll("nom", "name", TRUE);
    text->GetEditCtrl().SetSel(0, 0);
    CtrlE();
    EXPECT_EQ(GridRows(), "pen\nink\n") << Log();
}

}  // namespace
