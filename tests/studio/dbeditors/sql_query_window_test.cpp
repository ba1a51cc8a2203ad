// The SQL query window as a user meets it in the assembled studio, on the SQLite data source:
// the tool bar, the row limit of "10" and the blank grid; a data source chosen, SQL typed and run
// with Ctrl+E, the rows in the grid with the row panes; a selection run alone; dropped actions
// (one database action appends its SQL, other kinds are refused, two do nothing); word wrap and
// overwrite; and closing, which asks about uncommitted work and hands its size and text on to
// the next window.

#include "studio/dbeditors/sql_query_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "model/direct_dbms_action.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/dbeditors/sql_query_document.h"
#include "studio/dbeditors/sql_query_results.h"
#include "studio/dbeditors/sql_query_text_view.h"
#include "studio/editors/editors_fixture.h"
#include "studio/shell/shell_resources.h"
#include "studio/workspace/core/ds_clipboard.h"

// Last: the driver manager's headers name some types as the window layer does.
#include "studio/editors/data_source_chooser.h"

namespace {

namespace db = corvane::dbeditors;
using corvane::test::AnswerChooser;
using corvane::test::kSqliteDsn;

std::string Text(const CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return std::string(text);
}

std::string Sqlite(const std::string& sql) {
    return corvane::test::RunSqlOutside(nullptr, sql);
}

class SqlQueryWindow : public EditorsStudio {
protected:
    void BeforeStart() override { corvane::dbeditors::RegisterDatabaseEditors(); }
    void SetUp() override {
        corvane::test::ODBCTestConfig::EnsureSqlite();
        std::remove(corvane::test::ODBCTestConfig::SqliteDatabase().c_str());
        Sqlite(
            "CREATE TABLE customers (id integer primary key, name varchar(20));\n"
            "INSERT INTO customers VALUES (1, 'ann'), (2, 'bob'), (3, 'cy');\n"
            "CREATE TABLE products (id integer, name varchar(20));\n"
            "INSERT INTO products VALUES (1, 'pen'), (2, 'ink');\n");
        EditorsStudio::SetUp();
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
        Command(CSQLQueryDocument::ID_SQL_SET_DATA_SOURCE);
    }
    void Type(const char* keys) {
        text->SetFocus();
        QApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), keys);
    }
    void CtrlE() {
        text->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
        QApplication::processEvents();
    }
    std::string Pane(int index) { return std::string(tool->GetStatusBar().GetPaneText(index)); }
    std::string Log() { return Text(sheet->GetLogsPage().GetLogEdit()); }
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
    EXPECT_EQ(Text(bar.GetNameLabel()), "None");
    EXPECT_TRUE(bar.IsNameItalic());
    EXPECT_EQ(Text(bar.GetMaxMatches()), "10");
    EXPECT_EQ(bar.GetMaxMatches().GetCount(), 5);
    EXPECT_EQ(tool->GetStatusBar().GetCount(), 3);
    // Nothing to connect to, nothing to run yet.
    EXPECT_EQ(UpdatedState(doc, CSQLQueryDocument::ID_SQL_CONNECT), 0);
    EXPECT_EQ(UpdatedState(doc, CSQLQueryDocument::ID_SQL_EXECUTE), 0);
    EXPECT_EQ(UpdatedState(doc, CSQLQueryDocument::ID_SQL_COMMIT), 0);
    EXPECT_EQ(UpdatedState(doc, CSQLQueryDocument::ID_SQL_SET_DATA_SOURCE), 1);
    CRect client;
    tool->GetClientRect(&client);
    EXPECT_EQ(sheet->GetResultsPage().GetGrid().GetColumnCount(),
              static_cast<int>(db::BlankColumnWidths(client.Width()).size()));
    // Opening again raises the same window.
    app->OpenQueryTool();
    EXPECT_EQ(doc->GetFrame(), tool);
}

TEST_F(SqlQueryWindow, TypedSqlRunsWithCtrlEIntoTheGrid) {
    ChooseSqlite();
    EXPECT_EQ(Text(tool->GetToolBar().GetNameLabel()), kSqliteDsn);
    EXPECT_FALSE(tool->GetToolBar().IsNameItalic());
    EXPECT_NE(Text(*tool).find(std::string(" : ") + kSqliteDsn), std::string::npos) << Text(*tool);
    Type("SELECT id, name FROM customers ORDER BY id");
    EXPECT_EQ(UpdatedState(doc, CSQLQueryDocument::ID_SQL_EXECUTE), 1);
    CtrlE();
    CSQLResultsGrid& grid = sheet->GetResultsPage().GetGrid();
    ASSERT_EQ(sheet->GetActivePage(), &sheet->GetResultsPage()) << Log();
    ASSERT_EQ(grid.GetItemCount(), 3);
    EXPECT_EQ(std::string(grid.GetItemText(1, 1)), "bob");
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(Pane(1), "Total Rows: 3");
    EXPECT_EQ(Pane(2), "");
    EXPECT_TRUE(doc->GetSession().IsConnected());
    EXPECT_EQ(UpdatedState(doc, CSQLQueryDocument::ID_SQL_CONNECT), 0);
    EXPECT_EQ(UpdatedState(doc, CSQLQueryDocument::ID_SQL_COMMIT), 1);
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
    EXPECT_EQ(Sqlite("SELECT name FROM customers WHERE id = 1;"), "ann\n");
    Command(CSQLQueryDocument::ID_SQL_COMMIT);
    EXPECT_EQ(Sqlite("SELECT name FROM customers WHERE id = 1;"), "al\n");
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
    EXPECT_EQ(Text(*text), "-- mine");
    corvane::modal::ExpectMessageBox("Only actions, which use a data source", IDOK);
    drop({show});
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(Text(*text), "-- mine");

    drop({count});
    const std::string sql = "SELECT COUNT(*) AS total FROM products";
    EXPECT_EQ(Text(*text), "-- mine\r\n" + sql + "\r\n");
    EXPECT_EQ(Selection(), std::make_pair(9, 9 + static_cast<int>(sql.size())));
    EXPECT_EQ(Text(tool->GetToolBar().GetNameLabel()), kSqliteDsn);
    CString generated;
    ASSERT_TRUE(doc->GetSession().GetLogs().GetAt(doc->GetSession().GetLogs().GetCount() - 2,
                                                  generated));
    EXPECT_EQ(std::string(generated),
              "\r\nThis SQL has been generated by the action \" CountRows\" :");
    CtrlE();
    ASSERT_EQ(sheet->GetResultsPage().GetGrid().GetItemCount(), 1) << Log();
    EXPECT_EQ(std::string(sheet->GetResultsPage().GetGrid().GetItemText(0, 0)), "2");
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
    EXPECT_EQ(Text(tool->GetToolBar().GetNameLabel()), kSqliteDsn);
    EXPECT_TRUE(doc->GetSession().IsConnected());
    // Closing: cancelled first, then committed.
    tool->MoveWindow(0, 0, 520, 410);
    corvane::modal::ExpectMessageBox("not committed", IDCANCEL);
    tool->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    ASSERT_EQ(doc->GetFrame(), tool);
    EXPECT_EQ(Sqlite("SELECT count(*) FROM products;"), "2\n");
    corvane::modal::ExpectMessageBox("not committed", IDYES);
    tool->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_FALSE(app->HasQueryToolDocument());
    EXPECT_EQ(Sqlite("SELECT count(*) FROM products;"), "3\n");
    // The next window of the run opens with the size and the text of the last.
    OpenTool();
    EXPECT_EQ(Text(*text), "INSERT INTO products VALUES (3, 'nib')");
    CRect rect;
    tool->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 520);
    EXPECT_EQ(rect.Height(), 410);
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
    EXPECT_EQ(Text(*text), "abcd\r\nefgh");
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    EXPECT_EQ(CWnd::GetFocus(), text);

    // Overwrite: a character replaces the next one, but not the last of a line.
    frame->SendMessage(WM_COMMAND, ID_EDIT_INSERT_MODE, 0);
    text->GetEditCtrl().SetSel(1, 1);
    Type("X");
    EXPECT_EQ(Text(*text), "aXcd\r\nefgh");
    text->GetEditCtrl().SetSel(3, 3);
    Type("Y");
    EXPECT_EQ(Text(*text), "aXcYd\r\nefgh");
    // Enter inside a line that is not the last moves to the next one without splitting.
    text->GetEditCtrl().SetSel(2, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Text(*text), "aXcYd\r\nefgh");
    EXPECT_EQ(Selection(), std::make_pair(7, 7));
    frame->SendMessage(WM_COMMAND, ID_EDIT_INSERT_MODE, 0);
}

}  // namespace
