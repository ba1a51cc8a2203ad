// The Delete, Insert and Update editors on the empty table actions of a copied example, with the
// SQLite test database in the Data Sources tab: each opens sized with its labels and headings
// and draws itself; columns dragged from the tab onto the grids or beside them and values typed
// make actions whose generated SQL changes exactly the rows meant; another table or data source
// is refused and a refused edit changes nothing; leaving one Update grid for the other commits
// the cell; removing the last row clears the table; binding again shows only the new action's
// rows; widths stay with the action; a text too long for its field keeps the editor open.

#include "studio/dbeditors/modify_action_windows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "data/dml_generators.h"
#include "model/modify_actions.h"
#include "model/property_search.h"
#include "model/search_records.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grid_test_support.h"
#include "studio/dbeditors/core/modify_rules.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/data_source_view.h"
#include "support/test_server_context.h"

// Last: the driver manager's headers name some types as the window layer does.
// clang-format off
#include "studio/editors/data_source_chooser.h"
#include "studio/dbeditors/core/sample_source.h"
// clang-format on

namespace {

using corvane::test::kSqliteDsn;

std::string Sqlite(const std::string& sql) {
    return corvane::test::RunSqlOutside(nullptr, sql);
}

std::string F(const char* field) {
    return corvane::shell::FieldString(field).GetString();
}

class TableEditors : public EditorFramesStudio {
protected:
    void BeforeStart() override { corvane::dbeditors::RegisterDatabaseEditors(); }
    void SetUp() override {
        corvane::test::ODBCTestConfig::EnsureSqlite();
        std::remove(corvane::test::ODBCTestConfig::SqliteDatabase().c_str());
        Sqlite(
            "CREATE TABLE ledger (id integer primary key, customer varchar(10), amount integer, "
            "\"order date\" varchar(10));\n"
            "INSERT INTO ledger VALUES (1, 'ann', 10, '2024-01-02'), (2, 'bob', 20, NULL);\n"
            "CREATE TABLE notes (body varchar(40));\n");
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "tables.zaf");
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        EditorFramesStudio::TearDown();
    }

    void OpenFile() {
        Open(path);
        ASSERT_NE(window, nullptr);
        view = dynamic_cast<CDataSourceView*>(
            corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceDataSourceView));
        ASSERT_NE(view, nullptr);
        CDSPref lite;
        lite.m_dwKind = MakeTypeCode("odbc");
        lite.m_strName = lite.m_strHost = kSqliteDsn;
        ASSERT_TRUE(view->SelectDataSource(&lite));
        ASSERT_NE(view->GetCurrentDataSource(), nullptr);
    }
    // The action's editor as the actions window opens it.
    template <typename Editor>
    Editor* OpenEditorOf(const char* action) {
        CActionItem* item = Item(action);
        EXPECT_NE(item, nullptr) << action;
        if (item == nullptr)
            return nullptr;
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        return dynamic_cast<Editor*>(item->GetFrameEditor());
    }

    // The Data Sources tab's item of a table, or of one of its columns.
    HTREEITEM Node(const char* table, const char* column = nullptr) {
        CDataSourceTreeCtrl& tree = view->GetTree();
        auto child = [&](HTREEITEM parent, const char* name) {
            for (HTREEITEM h = tree.GetChildItem(parent); h != nullptr;
                 h = tree.GetNextSiblingItem(h)) {
                if (tree.GetItemText(h) == name)
                    return h;
            }
            return HTREEITEM(nullptr);
        };
        HTREEITEM found = child(view->GetCurrentDataSource()->m_hTreeItem, table);
        if (found != nullptr && column != nullptr)
            found = child(found, column);
        EXPECT_NE(found, nullptr) << table << "." << (column != nullptr ? column : "");
        return found;
    }
    // Drags the tab's items to a client point of the window, as the tab drops them.
    void DropFromTab(const std::vector<HTREEITEM>& items, CWnd& under, CPoint client) {
        CDataSourceTreeCtrl& tree = view->GetTree();
        tree.ClearSelection(nullptr, TRUE);
        for (HTREEITEM h : items)
            tree.SelectItem(h, TVXSEL_SELECT | TVXSEL_CARET);
        const CPoint screen = corvane::test::ScreenPointOf(under, client);
        TDSInfoClipboard* clipboard = view->FillClipboardFromSelection(screen);
        ASSERT_NE(clipboard, nullptr);
        corvane::test::PostDrop(under, *clipboard, screen);
        corvane::win::PumpMessages();
    }
    // Opens the cell's editor, types the text and presses Enter.
    static void Type(CGridListCtrl& grid, int row, int column, const char* text) {
        corvane::test::SelectRows(grid, {row});
        ASSERT_TRUE(grid.BeginEdit(row, column));
        grid.m_editor.SetWindowText("");
        QTest::keyClicks(grid.m_editor.GetWidget(), text);
        QTest::keyClick(grid.m_editor.GetWidget(), Qt::Key_Return);
        corvane::win::PumpMessages();
    }
    static std::vector<std::string> Cells(CGridListCtrl& grid, int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < grid.GetItemCount(); ++row)
            cells.push_back(std::string(grid.GetItemText(row, column)));
        return cells;
    }

    // Runs the action's generated statement on the test database.
    template <typename Generator, typename Spec>
    std::string Run(Spec* spec) {
        corvane::test::TestRequest request(&server);
        auto source = corvane::test::MakeSource({kSqliteDsn, "", ""}, &request);
        EXPECT_EQ(source->OpenConnection(0, 0), 0);
        Generator generator(&request, spec, source.get());
        generator.Generate();
        const std::string sql = corvane::test::Str(generator.GetStatement());
        EXPECT_EQ(generator.Execute(), 0) << sql;
        return sql;
    }

    std::string path;
    CDataSourceView* view = nullptr;
    corvane::test::TestServerContext server;
};

TEST_F(TableEditors, EachOpensSizedWithItsLabelsAndHeadingsAndDrawsItself) {
    OpenFile();
    using Texts = std::vector<std::string>;
    const Texts criteria = {" ", "Column", "Oper.", "Value", "Incl. Empty", "Quote Value"};
    const Texts values = {"Column", "Value", "Quote Value"};
    const struct {
        const char* action;
        CSize size;
        std::vector<std::pair<UINT, const char*>> labels;
        bool criteria, values;
    } cases[] = {
        {"RemoveOld",
         CSize(461, 250),
         {{1237, "Delete rows matching these criteria from table:"}},
         true,
         false},
        {"AddProduct",
         CSize(461, 250),
         {{1237, "Insert the following rows into the table:"}},
         false,
         true},
        {"FixCategory",
         CSize(461, 370),
         {{1237, "Update the table:"},
          {1285, "Select rows matching these criteria:"},
          {1164, "Update them with these values:"}},
         true,
         true},
    };
    const bool large = IsLargeDialogFont() != FALSE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        auto* editor = OpenEditorOf<CTableActionWindow>(c.action);
        ASSERT_NE(editor, nullptr);
        const CRect frameRect = RestoredFrameRect(editor);
        EXPECT_EQ(frameRect.Width(), large ? c.size.cx * 10 / 8 : c.size.cx);
        EXPECT_EQ(frameRect.Height(), large ? c.size.cy * 10 / 8 : c.size.cy);
        for (const auto& [id, text] : c.labels) {
            CWnd* label = editor->GetDlgItem(static_cast<int>(id));
            ASSERT_NE(label, nullptr) << id;
            EXPECT_EQ(WindowText(*label), text);
        }
        EXPECT_EQ(editor->GetCriteriaGrid() != nullptr, c.criteria);
        EXPECT_EQ(editor->GetValueGrid() != nullptr, c.values);
        if (c.criteria) {
            EXPECT_EQ(corvane::test::ColumnHeadings(*editor->GetCriteriaGrid()), criteria);
            // A new action's grid takes the default widths (only the large font's depend on
            // the editor's width).
            if (!large) {
                const std::vector<int> widths = corvane::dbeditors::DefaultTableGridWidths(
                    corvane::dbeditors::TableGrid::kCriteria, false, 0, 0, 0);
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(editor->GetCriteriaGrid()->GetColumnWidth(i), widths[i]) << i;
            }
        }
        if (c.values) {
            EXPECT_EQ(corvane::test::ColumnHeadings(*editor->GetValueGrid()), values);
        }
        const QImage shot = editor->GetWidget()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QString::fromStdString(folder + "/" + c.action + ".png")));
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 2);

        if (!c.criteria) {
            // The Insert grid keeps its Column and Value at 38 percent of its width.
            for (int height : {300, 420}) {
                editor->GetParentFrame()->SetWindowPos(nullptr, 0, 0, 380 + height, height,
                                                       SWP_NOMOVE | SWP_NOZORDER);
                corvane::win::PumpMessages();
                CValueGridListCtrl& grid = *editor->GetValueGrid();
                CRect rect;
                grid.GetWindowRect(&rect);
                EXPECT_EQ(grid.GetColumnWidth(0), rect.Width() * 38 / 100);
                EXPECT_EQ(grid.GetColumnWidth(1), rect.Width() * 38 / 100);
                EXPECT_EQ(grid.GetColumnWidth(2), rect.Width() - 2 * (rect.Width() * 38 / 100) - 5);
            }
        }
        Close(editor);
    }
}

// Actions made in the editors from the Data Sources tab: the SQL generated from the saved file
// inserts exactly the typed row, updates only the matching row and deletes only it.
TEST_F(TableEditors, ActionsMadeInTheEditorsChangeExactlyTheirRows) {
    OpenFile();
    // Insert: the whole table dropped beside the grid, values typed into three of its rows.
    auto* insert = OpenEditorOf<CInsertActionWindow>("AddProduct");
    ASSERT_NE(insert, nullptr);
    CValueGridListCtrl& values = *insert->GetValueGrid();
    DropFromTab({Node("ledger")}, *insert, CPoint(3, 3));
    EXPECT_EQ(Cells(values, 0),
              (std::vector<std::string>{"id", "customer", "amount", "order date"}));
    EXPECT_EQ(WindowText(*insert->GetDlgItem(CTableActionWindow::IDC_TABLE_NAME)), "ledger");
    CString source;
    Item("AddProduct")->GetDataSourceName(source);
    EXPECT_EQ(std::string(source), kSqliteDsn);
    Type(values, 0, 1, "3");
    Type(values, 1, 1, "o'neil");
    Type(values, 3, 1, "2024-05-06");
    EXPECT_EQ(Cells(values, 1), (std::vector<std::string>{"3", "o'neil", "", "2024-05-06"}));
    Close(insert);

    // Update: a criterion dropped on its grid and a value beside both grids goes to criteria.
    auto* update = OpenEditorOf<CUpdateActionWindow>("FixCategory");
    ASSERT_NE(update, nullptr);
    CCriteriaGridListCtrl& criteria = *update->GetCriteriaGrid();
    DropFromTab({Node("ledger", "customer")}, criteria, CPoint(20, 30));
    DropFromTab({Node("ledger", "amount")}, *update->GetValueGrid(), CPoint(20, 30));
    // The criteria grid names the column with its table.
    EXPECT_EQ(Cells(criteria, 1), std::vector<std::string>{"ledger.customer"});
    EXPECT_EQ(Cells(*update->GetValueGrid(), 0), std::vector<std::string>{"amount"});
    Type(criteria, 0, 3, "o'neil");
    Type(*update->GetValueGrid(), 0, 1, "33");
    Close(update);

    // Delete: the key dropped on the grid, its value typed.
    auto* remove = OpenEditorOf<CDeleteActionWindow>("RemoveOld");
    ASSERT_NE(remove, nullptr);
    DropFromTab({Node("ledger", "id")}, *remove->GetCriteriaGrid(), CPoint(20, 30));
    Type(*remove->GetCriteriaGrid(), 0, 3, "2");
    Close(remove);

    Save(path);
    auto model = Read(path);
    auto* added = dynamic_cast<TInsertSpecification*>(FindAction(*model, "AddProduct"));
    auto* changed = dynamic_cast<TUpdateSpecification*>(FindAction(*model, "FixCategory"));
    auto* removed = dynamic_cast<TDeleteSpecification*>(FindAction(*model, "RemoveOld"));
    ASSERT_TRUE(added != nullptr && changed != nullptr && removed != nullptr);
    // New values are written even when empty, and keep no null marker.
    CValueArray stored;
    added->GetValues(stored);
    ASSERT_EQ(stored.GetCount(), 4u);
    EXPECT_EQ(F(stored.At(3).name), "\"order date\"");
    EXPECT_EQ(F(stored.At(2).includeIfEmpty), "true");
    EXPECT_EQ(F(stored.At(2).nullValue), "false");
    EXPECT_EQ(F(stored.At(0).quoteValue), "false");
    EXPECT_EQ(F(stored.At(1).quoteValue), "true");

    Run<TSQLInsertGenerator>(added);
    EXPECT_EQ(Sqlite("SELECT * FROM ledger ORDER BY id;"),
              "1|ann|10|2024-01-02\n2|bob|20|\n3|o'neil||2024-05-06\n");
    Run<TSQLUpdateGenerator>(changed);
    EXPECT_EQ(Sqlite("SELECT * FROM ledger ORDER BY id;"),
              "1|ann|10|2024-01-02\n2|bob|20|\n3|o'neil|33|2024-05-06\n");
    Run<TSQLDeleteGenerator>(removed);
    EXPECT_EQ(Sqlite("SELECT * FROM ledger ORDER BY id;"),
              "1|ann|10|2024-01-02\n3|o'neil|33|2024-05-06\n");
}

// The example's table actions opened in their editors and closed without an edit: the file is
// saved as it was, the null markers and include-if-empty switches of its values included.
TEST_F(TableEditors, OpenedAndClosedWithoutEditsTheExampleIsSavedAsItWas) {
    ASSERT_TRUE(corvane::test::MakeSampleDataSource());
    path = CopyExample("database_actions.zaf", "database_actions.zaf");
    const std::string before = corvane::test::ReadFile(path);
    OpenFile();
    for (const char* action : {"AddLamp", "RenameLamp", "MarkLampSold", "RemoveLamp"}) {
        SCOPED_TRACE(action);
        auto* editor = OpenEditorOf<CTableActionWindow>(action);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(WindowText(*editor->GetDlgItem(CTableActionWindow::IDC_TABLE_NAME)), "products");
        editor->SaveAction();
        Close(editor);
    }
    EXPECT_EQ(Save(path), before);
}

TEST_F(TableEditors, AnotherTableOrDataSourceIsRefusedAndARefusedEditChangesNothing) {
    OpenFile();
    auto* remove = OpenEditorOf<CDeleteActionWindow>("RemoveOld");
    ASSERT_NE(remove, nullptr);
    CCriteriaGridListCtrl& grid = *remove->GetCriteriaGrid();
    DropFromTab({Node("ledger", "id")}, grid, CPoint(20, 30));
    ASSERT_EQ(grid.GetItemCount(), 1);

    corvane::modal::ExpectMessageBox("only one table at a time", IDOK);
    DropFromTab({Node("notes", "body")}, *remove, CPoint(3, 3));
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(grid.GetItemCount(), 1);

    CDSPref other;
    other.m_dwKind = MakeTypeCode("odbc");
    other.m_strName = other.m_strHost = "elsewhere";
    CTableInfo table;
    table.SetName("ledger");
    CColumnInfo column;
    column.SetColumnName("amount");
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.Clear();
    clipboard.m_content = TDSInfoClipboard::Content::kCatalogColumns;
    clipboard.m_pDataSource = &other;
    clipboard.AddColumn(&table, &column, static_cast<CTableInfo*>(nullptr));
    corvane::modal::ExpectMessageBox("\"elsewhere\"", IDOK);
    corvane::test::PostDrop(grid, clipboard, corvane::test::ScreenPointOf(grid, CPoint(20, 30)));
    corvane::win::PumpMessages();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(grid.GetItemCount(), 1);
    Close(remove);
    Save(path);

    // A read-only file refuses every edit: a drop adds no row and the action stays as it was.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    document->OnCloseDocument();
    corvane::win::PumpMessages();
    OpenFile();
    remove = OpenEditorOf<CDeleteActionWindow>("RemoveOld");
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->IsEditable());
    EXPECT_FALSE(remove->GetCriteriaGrid()->IsWindowEnabled());
    DropFromTab({Node("ledger", "amount")}, *remove, CPoint(3, 3));
    EXPECT_EQ(remove->GetCriteriaGrid()->GetItemCount(), 1);
    CCriteriaArray stored;
    remove->GetSpecification()->GetCriteria(stored);
    EXPECT_EQ(stored.GetCount(), 1u);
    Close(remove);
    ::chmod(path.c_str(), 0644);
}

TEST_F(TableEditors, UpdateGridsCommitTheirCellOnLeavingAndFindStartsInTheFirstCriteriaCell) {
    OpenFile();
    auto* update = OpenEditorOf<CUpdateActionWindow>("FixCategory");
    ASSERT_NE(update, nullptr);
    CCriteriaGridListCtrl& criteria = *update->GetCriteriaGrid();
    CValueGridListCtrl& values = *update->GetValueGrid();
    // Dropped beside both grids: the criteria take it.
    DropFromTab({Node("ledger", "customer")}, *update, CPoint(3, 3));
    EXPECT_EQ(criteria.GetItemCount(), 1);
    EXPECT_EQ(values.GetItemCount(), 0);
    DropFromTab({Node("ledger", "amount")}, values, CPoint(20, 30));

    // Typing in a criteria cell, then going over to the values: the typed text is kept.
    criteria.SetFocus();
    corvane::win::PumpMessages();
    corvane::test::SelectRows(criteria, {0});
    ASSERT_TRUE(criteria.BeginEdit(0, 3));
    QTest::keyClicks(criteria.m_editor.GetWidget(), "ann");
    values.SetFocus();
    corvane::win::PumpMessages();
    EXPECT_FALSE(criteria.IsEditing());
    EXPECT_EQ(CWnd::GetFocus(), &values);
    EXPECT_EQ(std::string(criteria.GetItemText(0, 3)), "ann");
    CCriteriaArray stored;
    update->GetSpecification()->GetCriteria(stored);
    ASSERT_EQ(stored.GetCount(), 1u);
    EXPECT_EQ(F(stored.At(0).value), "ann");

    CActionMatch match;
    ASSERT_TRUE(update->GetFindStart(match, TRUE));
    EXPECT_EQ(match.GetPropertyId(), 50);
    EXPECT_EQ(match.GetItem(), 0);
    // From the value grid that has the focus, a find starts at its selected row's value.
    corvane::test::SelectRows(values, {0});
    ASSERT_TRUE(update->GetFindStart(match, FALSE));
    EXPECT_EQ(match.GetPropertyId(), 71);
    CActionMatch value;
    value.SetLocation(71, 0);
    update->ShowMatch(value);
    update->ReplaceMatch(value, "44", "44");
    EXPECT_EQ(std::string(values.GetItemText(0, 1)), "44");
    CActionMatch outside;
    outside.SetLocation(160, 0);
    update->ReplaceMatch(outside, "x", "x");
    EXPECT_EQ(Cells(values, 1), std::vector<std::string>{"44"});
    Close(update);
}

// Removing the last rows clears the table; the widths the user left come back with the action;
// binding another action shows its rows only.
TEST_F(TableEditors, LastRowRemovedClearsTheTableAndEachBindingShowsItsOwnRows) {
    OpenFile();
    auto* remove = OpenEditorOf<CDeleteActionWindow>("RemoveOld");
    ASSERT_NE(remove, nullptr);
    CCriteriaGridListCtrl& grid = *remove->GetCriteriaGrid();
    DropFromTab({Node("ledger", "id")}, grid, CPoint(20, 30));
    ASSERT_EQ(WindowText(*remove->GetDlgItem(CTableActionWindow::IDC_TABLE_NAME)), "ledger");
    grid.SetColumnWidth(1, 140);
    grid.SetFocus();
    corvane::test::SelectRows(grid, {0});
    corvane::modal::ExpectMessageBox("delete all of the selected rows", IDYES);
    grid.SendMessage(WM_GRIDLIST_DELETE, 0, 0);
    corvane::win::PumpMessages();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(grid.GetItemCount(), 0);
    EXPECT_EQ(WindowText(*remove->GetDlgItem(CTableActionWindow::IDC_TABLE_NAME)), "");
    CTextArray tables;
    remove->GetSpecification()->GetTables(tables);
    EXPECT_EQ(tables.GetCount(), 0u);
    tables.DeleteAll();
    Close(remove);

    remove = OpenEditorOf<CDeleteActionWindow>("RemoveOld");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->GetCriteriaGrid()->GetColumnWidth(1), 140);
    Close(remove);

    // An Update editor bound again: the rows of the second action only.
    CActionItem* first = Item("FixCategory");
    auto* update = OpenEditorOf<CUpdateActionWindow>("FixCategory");
    ASSERT_NE(update, nullptr);
    DropFromTab({Node("ledger", "customer")}, *update->GetCriteriaGrid(), CPoint(20, 30));
    DropFromTab({Node("ledger", "amount")}, *update->GetValueGrid(), CPoint(20, 30));
    // Another editor of the action changed it: the rows come from the action alone.
    auto* spec = dynamic_cast<TUpdateSpecification*>(first->GetSpecification());
    ASSERT_NE(spec, nullptr);
    CCriteriaArray none;
    spec->SetCriteria(&none);
    CValueArray one;
    TValueRec record = EmptyRecord<TValueRec>();
    StoreFieldText(record.name, "note");
    StoreFieldText(record.value, "x");
    one.Append(record);
    spec->SetValues(&one);
    update->SetAction(first, window->GetActionItemList());
    corvane::win::PumpMessages();
    EXPECT_EQ(update->GetCriteriaGrid()->GetItemCount(), 0);
    EXPECT_EQ(Cells(*update->GetValueGrid(), 0), std::vector<std::string>{"note"});
    EXPECT_EQ(update->GetCriteriaRows().GetCount(), 0);
    EXPECT_EQ(update->GetValueRows().GetCount(), 1);
    Close(update);
}

TEST_F(TableEditors, ATextTooLongForItsFieldHoldsTheEditorOpenNamingTheColumn) {
    OpenFile();
    auto* insert = OpenEditorOf<CInsertActionWindow>("AddProduct");
    ASSERT_NE(insert, nullptr);
    DropFromTab({Node("ledger", "customer")}, *insert, CPoint(3, 3));
    Type(*insert->GetValueGrid(), 0, 1, "kept");
    const std::string tooLong(140, 'x');
    auto* row = static_cast<CValueInfo*>(static_cast<CObject*>(insert->GetValueRows().GetHead()));
    row->SetValue(tooLong.c_str());
    corvane::modal::ExpectMessageBox("ledger.customer", IDOK);
    EXPECT_EQ(insert->SendMessage(kValidateQuery, 0, 0), 0);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    CValueArray stored;
    static_cast<TInsertSpecification*>(insert->GetSpecification())->GetValues(stored);
    ASSERT_EQ(stored.GetCount(), 1u);
    EXPECT_EQ(F(stored.At(0).value), "kept");
    row->SetValue("short");
    EXPECT_NE(insert->SendMessage(kValidateQuery, 0, 0), 0);
    static_cast<TInsertSpecification*>(insert->GetSpecification())->GetValues(stored);
    EXPECT_EQ(F(stored.At(0).value), "short");
    Close(insert);
}

}  // namespace
