// The Direct DBMS editor on the Direct DBMS actions of real application files: its three tabs and
// size, the data source it asks for, typing into the SQL (a Tab types a tab, line ends stored as
// CR), the Results and Output pages saved and reloaded, a read-only file whose pages write
// nothing and refuse drops, catalogue items dropped onto the SQL text at a point, find and
// replace on the page of the property, an edited action run through the data library's generator
// on SQLite and PostgreSQL, and the example actions opened and saved unchanged.

#include "studio/dbeditors/direct_dbms_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QSet>
#include <QTest>
#include <string>
#include <vector>

#include "data/direct_dbms_generator.h"
#include "model/direct_dbms_action.h"
#include "model/property_search.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/dbeditors/direct_dbms_pages.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/data_source_view.h"
#include "support/text_string.h"

// Last: the driver manager's headers name some types as the window layer does.
// clang-format off
#include "studio/editors/data_source_chooser.h"
#include "studio/dbeditors/core/sample_source.h"
// clang-format on

namespace {

using DbmsEditor = CCustomSQLActionWindow;
using corvane::test::AnswerChooser;
using corvane::test::kSqliteDsn;
using corvane::test::Str;

// Drives the editor through real controls and compares two sides: what the pages show and what the
// action behind them stores. The fixture gives each test its own copy of an example file, and
// OpenCountRows opens it and leaves item and custom pointing into the open document. Sql and Field
// read through custom, so it must be set before either is called; tests that open the file
// themselves set it by hand. Answers to expected dialogs are queued before the step that raises
// them, and messages are pumped after a step before its results are checked. SQL line ends take
// two forms: CR LF in the edit, a single CR in the action.
class DirectDbmsEditor : public EditorFramesStudio {
protected:
    void BeforeStart() override { corvane::dbeditors::RegisterDatabaseEditors(); }
    void SetUp() override {
        corvane::test::ODBCTestConfig::EnsureSqlite();
        EditorFramesStudio::SetUp();
        corvane::test::InstallChooser();
        // The tests edit, save and change the mode of this copy, so the example it is made from
        // stays as it is.
        path = CopyExample("every_action.zaf", "direct.zaf");
    }
    // Opens the file and the editor of its Direct DBMS action, which has no data source: the
    // chooser is answered with the data source, or cancelled for an empty name.
    DbmsEditor* OpenCountRows(const std::string& dataSource = std::string()) {
        Open(path);
        item = window != nullptr ? Item("CountRows") : nullptr;
        // A missing window or action gives a null editor, which the calling tests assert on before
        // they touch item or custom.
        if (item == nullptr)
            return nullptr;
        custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
        // Queued before the editor opens, because the chooser comes up while it opens.
        // OpenCountRows() with no argument therefore cancels the chooser, and a name would confirm
        // it.
        AnswerChooser(dataSource, dataSource.empty() ? IDCANCEL : IDOK);
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        // Nothing left pending means the queued answer was used, so the chooser really was shown.
        EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
        return dynamic_cast<DbmsEditor*>(item->GetFrameEditor());
    }
    // A failed ASSERT_TRUE returns from this helper and marks the test failed, but the calling
    // test carries on with its next line.
    static void Show(DbmsEditor* editor, CPropertyPage* page) {
        ASSERT_TRUE(editor->GetSheet().SetActivePage(page));
        corvane::win::PumpMessages();
    }
    // Reads the action, not the edit control, so a comparison with it shows that the typed text
    // has reached the model.
    std::string Sql() {
        CText text;
        custom->GetCustomSQL(text);
        return Str(text);
    }
    // Takes the getter as a member pointer, so one helper serves each text field, for example
    // Field(&TCustomSpecification::GetMaxRows).
    std::string Field(void (TCustomSpecification::*get)(CText&) const) {
        CText text;
        (custom->*get)(text);
        return Str(text);
    }

    std::string path;
    CActionItem* item = nullptr;
    TCustomSpecification* custom = nullptr;
};

TEST_F(DirectDbmsEditor, OpensOnItsThreeTabsAndACancelledDataSourceLeavesItLoaded) {
    DbmsEditor* editor = OpenCountRows();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsLoaded());
    EXPECT_TRUE(item->IsDataSourceUnset());
    CCustomSQLActionSheet& sheet = editor->GetSheet();
    ASSERT_EQ(sheet.GetPageCount(), 3);
    const CRect frameRect = RestoredFrameRect(editor);
    // The expected size grows by 10/8 with the large dialog font: 360 by 220 becomes 450 by 275.
    const int scale = IsLargeDialogFont() ? 10 : 8;
    EXPECT_EQ(frameRect.Width(), 360 * scale / 8);
    EXPECT_EQ(frameRect.Height(), 220 * scale / 8);

    const char* const captions[] = {"SQL", "Results", "Output"};
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(captions[tab]);
        CPropertyPage* page = sheet.GetPage(tab);
        Show(editor, page);
        EXPECT_EQ(std::string(page->GetCaption()), captions[tab]);
        const QImage shot = sheet.GetWidget()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QString::fromStdString(folder + "/" + captions[tab] + ".png")));
        // Counts the distinct colours on every second pixel of every second row. A page that
        // painted nothing but its background would give one colour and fail the check for more
        // than two.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 2);
    }
    CSQLActionSQLTextPage& text = *editor->GetSQLTextPage();
    EXPECT_EQ(WindowText(text.GetEdit()), "SELECT COUNT(*) AS total FROM products");
    // The edit fills its page less the margin.
    CRect page;
    CRect edit;
    text.GetClientRect(&page);
    // GetWindowRect answers in screen coordinates, so the rectangle is converted to the page's
    // client area before it is compared with the page's own edges.
    text.GetEdit().GetWindowRect(&edit);
    text.ScreenToClient(&edit);
    // The margin follows the font as the frame does. With the small font and a page 340 wide, the
    // edit runs from 9 to 331.
    const int m = IsLargeDialogFont() ? 11 : 9;
    EXPECT_EQ(edit.left, m);
    EXPECT_EQ(edit.right, page.right - m);
    EXPECT_EQ(edit.bottom, page.bottom - m);
    CSQLActionResultsPage& results = *editor->GetResultsPage();
    EXPECT_EQ(WindowText(results.GetLimitEdit()), "1");
    EXPECT_EQ(results.IsDlgButtonChecked(CSQLActionResultsPage::IDC_LIMIT_TO), BST_CHECKED);
    EXPECT_EQ(WindowText(editor->GetOutputPage()->GetNameEdit()), "countResult");
    // Showing the action is no edit.
    EXPECT_FALSE(document->IsModified());
    Close(editor);
}

TEST_F(DirectDbmsEditor, TypedSqlKeepsItsTabsAndStoresItsLineEndsAsCr) {
    Open(path);
    item = Item("CountRows");
    ASSERT_NE(item, nullptr);
    custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
    // Stored line ends are single CRs: the edit shows them as lines.
    const CText stored("SELECT id\rFROM products");
    // Set before the editor opens, so the two lines come from loading the action and not from
    // typing.
    custom->SetCustomSQL(&stored);
    AnswerChooser("", IDCANCEL);
    window->OpenItemEditor(item);
    corvane::win::PumpMessages();
    auto* editor = dynamic_cast<DbmsEditor*>(item->GetFrameEditor());
    ASSERT_NE(editor, nullptr);
    CSQLEdit& edit = editor->GetSQLTextPage()->GetEdit();
    EXPECT_EQ(edit.GetLineCount(), 2);
    // The one stored CR is shown as CR LF, so positions in the edit count two characters for each
    // line end.
    EXPECT_EQ(WindowText(edit), "SELECT id\r\nFROM products");

    edit.SetFocus();
    corvane::win::PumpMessages();
    // Position 9 is just after "SELECT id", before the line end, so the typing lands at the end of
    // the first line.
    edit.SetSel(9, 9);
    // In a dialog a Tab normally moves the focus. The focus widget is asked for again before each
    // key, so if the Tab did move it, the rest of the text would go elsewhere and the checks below
    // would fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), ", name");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    corvane::win::PumpMessages();
    EXPECT_EQ(CWnd::GetFocus(), &edit);
    EXPECT_TRUE(document->IsModified());
    // Every edit reaches the action at once.
    EXPECT_EQ(Sql(), "SELECT id\t, name\r\rFROM products");
    Close(editor);
    const std::string saved = Save(path);
    // The tab and the bare CRs must reach the file unchanged inside the CDATA section, with no LF
    // added by the writer.
    EXPECT_NE(saved.find("<Custom><![CDATA[SELECT id\t, name\r\rFROM products]]></Custom>"),
              std::string::npos)
        << saved.substr(saved.find("<Custom>"), 80);
}

TEST_F(DirectDbmsEditor, ResultsAndOutputPagesSaveAndAReloadReplacesTheLimit) {
    DbmsEditor* editor = OpenCountRows();
    ASSERT_NE(editor, nullptr);
    CSQLActionResultsPage& results = *editor->GetResultsPage();
    Show(editor, &results);
    // No Maximum empties and disables the limit; Limit To brings the box back for typing.
    results.SendMessage(WM_COMMAND, MAKEWPARAM(CSQLActionResultsPage::IDC_NO_MAXIMUM, BN_CLICKED),
                        reinterpret_cast<LPARAM>(
                            results.GetDlgItem(CSQLActionResultsPage::IDC_NO_MAXIMUM)->m_hWnd));
    EXPECT_EQ(WindowText(results.GetLimitEdit()), "");
    EXPECT_FALSE(results.GetLimitEdit().IsWindowEnabled());
    EXPECT_EQ(Field(&TCustomSpecification::GetMaxRows), "");
    // The notification alone does not move the check mark as a real click would, so the radio
    // button is set by hand before the page is told of the click.
    results.CheckRadioButton(CSQLActionResultsPage::IDC_LIMIT_TO,
                             CSQLActionResultsPage::IDC_NO_MAXIMUM,
                             CSQLActionResultsPage::IDC_LIMIT_TO);
    results.SendMessage(
        WM_COMMAND, MAKEWPARAM(CSQLActionResultsPage::IDC_LIMIT_TO, BN_CLICKED),
        reinterpret_cast<LPARAM>(results.GetDlgItem(CSQLActionResultsPage::IDC_LIMIT_TO)->m_hWnd));
    EXPECT_TRUE(results.GetLimitEdit().IsWindowEnabled());
    // The limit is kept as text, so a tag is accepted where a plain number might be expected.
    QTest::keyClicks(results.GetLimitEdit().GetWidget(), "<@ARG max>");
    results.GetStartRowEdit().SetWindowText("0");
    CSQLActionOutputPage& output = *editor->GetOutputPage();
    Show(editor, &output);
    // The name is read back below while the Output page is still active, so it has to be stored
    // without leaving the page.
    output.GetNameEdit().SetWindowText("counted");
    EXPECT_EQ(Field(&TCustomSpecification::GetMaxRows), "<@ARG max>");
    // A start row of "0" is stored as typed; it is not raised to 1.
    EXPECT_EQ(Field(&TCustomSpecification::GetStartRow), "0");
    EXPECT_EQ(Field(&TCustomSpecification::GetResultSetName), "counted");

    // Another editor of the action cleared the limit and the start row: the reload shows "No
    // Maximum" and "1", and saving stores what it shows.
    const CText none("");
    // These calls change the action directly and leave the controls alone, so the pages still hold
    // the old values until SetAction loads the same item again.
    custom->SetMaxRows(&none);
    custom->SetStartRow(none);
    editor->SetAction(item, window->GetActionItemList());
    Show(editor, &results);
    EXPECT_EQ(WindowText(results.GetLimitEdit()), "");
    EXPECT_EQ(WindowText(results.GetStartRowEdit()), "1");
    EXPECT_EQ(results.IsDlgButtonChecked(CSQLActionResultsPage::IDC_NO_MAXIMUM), BST_CHECKED);
    // Leaving the tab with an empty limit keeps "No Maximum".
    Show(editor, editor->GetSQLTextPage());
    editor->SaveAction();
    EXPECT_EQ(Field(&TCustomSpecification::GetMaxRows), "");
    // The action held an empty start row before the save, so this "1" can only have come from the
    // page.
    EXPECT_EQ(Field(&TCustomSpecification::GetStartRow), "1");
    Close(editor);
}

TEST_F(DirectDbmsEditor, AReadOnlyFileShowsPlaceholdersWritesNothingAndRefusesDrops) {
    // The mode has to change before the file is opened, so that the document is opened as a
    // read-only one. It is set back at the end of the test.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    Open(path);
    item = Item("CountRows");
    ASSERT_NE(item, nullptr);
    custom = dynamic_cast<TCustomSpecification*>(item->GetSpecification());
    // The value is put straight into the action, and "5" differs from both the blank and the
    // default "1", so a page writing either one back would be noticed.
    custom->SetStartRow(CText("5"));
    // The owner refuses the change: nothing is asked of the data source.
    corvane::modal::ExpectMessageBox("read-only attributes", IDOK);
    window->OpenItemEditor(item);
    corvane::win::PumpMessages();
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    auto* editor = dynamic_cast<DbmsEditor*>(item->GetFrameEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->IsEditable());
    corvane::modal::ClearRecords();
    // Showing the three pages in turn also leaves the first two, so a write made on entering or
    // leaving a page would be caught by the field checks below.
    for (int tab = 0; tab < 3; ++tab)
        Show(editor, editor->GetSheet().GetPage(tab));
    EXPECT_FALSE(editor->GetSQLTextPage()->GetEdit().IsWindowEnabled());
    EXPECT_FALSE(editor->GetResultsPage()->GetStartRowEdit().IsWindowEnabled());
    EXPECT_FALSE(editor->GetOutputPage()->GetNameEdit().IsWindowEnabled());
    EXPECT_EQ(WindowText(editor->GetResultsPage()->GetStartRowEdit()), "");
    EXPECT_EQ(WindowText(editor->GetOutputPage()->GetNameEdit()), "ResultSet");
    // The shown text differs from the stored text, so a save that copied the controls would change
    // both fields checked next.
    editor->SaveAction();
    EXPECT_EQ(Field(&TCustomSpecification::GetStartRow), "5");
    EXPECT_EQ(Field(&TCustomSpecification::GetResultSetName), "countResult");

    // A dropped data source asks the owner, who refuses without a word: the action keeps having
    // none.
    Show(editor, editor->GetSQLTextPage());
    auto* view = dynamic_cast<CDataSourceView*>(
        corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceDataSourceView));
    ASSERT_NE(view, nullptr);
    // The clipboard below holds a bare pointer to this local, which works because SendMessage
    // returns only after the drop has been handled.
    CDSPref lite;
    lite.m_dwKind = MakeTypeCode("odbc");
    lite.m_strName = lite.m_strHost = kSqliteDsn;
    TDSInfoClipboard clipboard;
    clipboard.m_pDataSource = &lite;
    editor->SendMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(&clipboard));
    corvane::win::PumpMessages();
    EXPECT_TRUE(item->IsDataSourceUnset());
    EXPECT_EQ(Sql(), "SELECT COUNT(*) AS total FROM products");
    Close(editor);
    ::chmod(path.c_str(), 0644);
}

TEST_F(DirectDbmsEditor, CatalogueItemsDroppedOnTheSqlGoInWhereTheyWereDropped) {
    // A null server means the SQLite database. The table has to be there before the tree is asked
    // for it further down.
    corvane::test::RunSqlOutside(nullptr,
                                 "DROP TABLE IF EXISTS customers;\n"
                                 "CREATE TABLE customers (id integer, name varchar(20), city "
                                 "varchar(20));\n");
    DbmsEditor* editor = OpenCountRows();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(item->IsDataSourceUnset());
    auto* view = dynamic_cast<CDataSourceView*>(
        corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceDataSourceView));
    ASSERT_NE(view, nullptr);
    CDSPref lite;
    lite.m_dwKind = MakeTypeCode("odbc");
    lite.m_strName = lite.m_strHost = kSqliteDsn;
    ASSERT_TRUE(view->SelectDataSource(&lite));
    ASSERT_NE(view->GetCurrentDataSource(), nullptr);
    CDataSourceTreeCtrl& tree = view->GetTree();
    // Walks the direct children of a tree item and returns the first one with exactly this text,
    // or null. It sees just the items already in the tree, so a table must be expanded before its
    // columns are looked up.
    auto child = [&](HTREEITEM parent, const char* name) {
        for (HTREEITEM h = tree.GetChildItem(parent); h != nullptr; h = tree.GetNextSiblingItem(h))
            if (tree.GetItemText(h) == name)
                return h;
        return HTREEITEM(nullptr);
    };
    const HTREEITEM source = view->GetCurrentDataSource()->m_hTreeItem;
    CSQLEdit& edit = editor->GetSQLTextPage()->GetEdit();
    const std::string shown = WindowText(edit);
    // The data source dropped alone becomes the action's; no text goes in.
    tree.ClearSelection(nullptr, TRUE);
    tree.SelectItem(source, TVXSEL_SELECT | TVXSEL_CARET);
    // Chosen inside the edit's client area and then turned into screen coordinates, the form in
    // which drop points are passed here.
    CPoint onText(5, 5);
    edit.ClientToScreen(&onText);
    editor->SendMessage(WM_DRAGDROP_DATA, 0,
                        reinterpret_cast<LPARAM>(view->FillClipboardFromSelection(onText)));
    corvane::win::PumpMessages();
    CString name;
    item->GetDataSourceName(name);
    // The action had no data source when the test began, so the name can only come from this drop.
    EXPECT_EQ(std::string(name), kSqliteDsn);
    EXPECT_EQ(WindowText(edit), shown);

    const HTREEITEM customers = child(source, "customers");
    ASSERT_NE(customers, nullptr);
    tree.Expand(customers, TVE_EXPAND);
    const std::vector<HTREEITEM> columns = {child(customers, "id"), child(customers, "name"),
                                            child(customers, "city")};
    for (HTREEITEM h : columns)
        ASSERT_NE(h, nullptr);

    CSQLActionSQLTextPage& page = *editor->GetSQLTextPage();
    // Where a character of the edit shows, in the edit's client coordinates.
    auto at = [&](int index) {
        // The small offset moves the point from the character's corner to just inside it, so the
        // hit falls on that character and not on its neighbour or the line above.
        const CPoint p = edit.PosFromChar(static_cast<UINT>(index));
        return CPoint(p.x + 1, p.y + 2);
    };
    // "SELECT " fills positions 0 to 6, CR and LF are 7 and 8, and the second line starts at 9.
    // Position 7 is thus the end of the first line, and 11 lies between "FR" and "OM".
    const std::string sql = "SELECT \r\nFROM customers";
    const struct {
        const char* what;
        std::vector<HTREEITEM> selected;
        int pointAt;  // the character under the point; -1 below the last line, -2 left of line 2
        const char* after;
    } cases[] = {
        {"three columns where they were dropped", columns, 7,
         "SELECT id,name,city\r\nFROM customers"},
        {"a table inside a word", {customers}, 11, "SELECT \r\nFRcustomersOM customers"},
        {"below and right of the last line: its end",
         {columns[1]},
         -1,
         "SELECT \r\nFROM customersname"},
        {"left of the text: the line's first character",
         {columns[2]},
         -2,
         "SELECT \r\ncityFROM customers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Names go in only while the SQL page is the active one, as the last part of this test
        // shows.
        Show(editor, &page);
        edit.SetWindowText(sql.c_str());
        // Puts the caret at the very start, so text that lands anywhere else was placed by the
        // drop point and not by the old caret.
        edit.SetSel(0, 0);
        // The selections in the loop below add up, so whatever the previous case selected has to
        // be cleared first.
        tree.ClearSelection(nullptr, TRUE);
        for (HTREEITEM h : c.selected)
            tree.SelectItem(h, TVXSEL_SELECT | TVXSEL_CARET);
        CPoint point;
        CRect client;
        edit.GetClientRect(&client);
        // Case -1 ends up two pixels inside the right and bottom edges of the client area. Case -2
        // is at x 0, at the height of position 9, the first character of the second line.
        if (c.pointAt == -1) {
            const CPoint last = at(13);
            point = CPoint(last.x, client.bottom - 2);
        } else if (c.pointAt == -2) {
            point = CPoint(0, at(9).y);
        } else {
            point = at(c.pointAt);
        }
        if (c.pointAt == -1) {
            // Beyond the end of the last line the caret stays at its end.
            point.x = client.right - 2;
        }
        edit.ClientToScreen(&point);
        TDSInfoClipboard* clipboard = view->FillClipboardFromSelection(point);
        ASSERT_NE(clipboard, nullptr);
        editor->SendMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(clipboard));
        corvane::win::PumpMessages();
        // Several names are joined by commas without blanks, and nothing is added around them:
        // "id,name,city" follows the blank after SELECT directly.
        EXPECT_EQ(WindowText(edit), c.after);
        // The drop is part of what went before: no undo step of its own.
        EXPECT_FALSE(edit.CanUndo());
        // Each expected text has exactly one line end, so replacing the first CR LF by CR gives
        // the stored form.
        EXPECT_EQ(Sql(), std::string(c.after).replace(std::string(c.after).find("\r\n"), 2, "\r"));
    }

    // During the drag the caret follows the pointer, so the user sees where the names will go.
    edit.SetWindowText(sql.c_str());
    // The answer to the enter message tells whether the edit takes this kind of data: nonzero for
    // a data source, zero for actions.
    EXPECT_NE(edit.SendMessage(WM_DRAGDROP_ENTER, kDragDataDataSource, 0), 0);
    EXPECT_EQ(edit.SendMessage(WM_DRAGDROP_ENTER, kDragDataActions, 0), 0);
    // The order goes from the second line back to the first and then down again, so the caret has
    // to follow the pointer both ways.
    for (int index : {11, 3, 16}) {
        CPoint screen = at(index);
        edit.ClientToScreen(&screen);
        // The screen position travels packed into one parameter, with x in the low word and y in
        // the high word.
        edit.SendMessage(WM_DRAGDROP_OVER, 0, MAKELPARAM(screen.x, screen.y));
        int start = -1;
        int end = -1;
        edit.GetSel(start, end);
        EXPECT_EQ(start, index);
        // Start and end must be equal: the pointer moves a bare caret and selects no text.
        EXPECT_EQ(end, index);
        EXPECT_EQ(CWnd::GetFocus(), &edit);
    }

    // On another page the names go nowhere.
    Show(editor, editor->GetResultsPage());
    tree.ClearSelection(nullptr, TRUE);
    tree.SelectItem(customers, TVXSEL_SELECT | TVXSEL_CARET);
    const std::string before = WindowText(edit);
    editor->SendMessage(WM_DRAGDROP_DATA, 0,
                        reinterpret_cast<LPARAM>(view->FillClipboardFromSelection(CPoint(5, 5))));
    corvane::win::PumpMessages();
    EXPECT_EQ(WindowText(edit), before);

    Close(editor);
}

TEST_F(DirectDbmsEditor, FindAndReplaceWorkOnThePageOfThePropertyWhileItIsActive) {
    DbmsEditor* editor = OpenCountRows();
    ASSERT_NE(editor, nullptr);
    CCustomSQLActionSheet& sheet = editor->GetSheet();
    // Three property ids, 131, 132 and 140, lead to the Results page. The 131 case comes right
    // after the SQL page and so proves a real switch, while 140 shows that a page already active
    // stays active.
    const struct {
        int propertyId;
        CPropertyPage* page;
    } cases[] = {{132, editor->GetResultsPage()},
                 {133, editor->GetOutputPage()},
                 {130, editor->GetSQLTextPage()},
                 {131, editor->GetResultsPage()},
                 {140, editor->GetResultsPage()}};
    for (const auto& c : cases) {
        CActionMatch match;
        match.SetLocation(c.propertyId, -1);
        match.SetRange(0, 1);
        editor->ShowMatch(match);
        corvane::win::PumpMessages();
        EXPECT_EQ(sheet.GetActivePage(), c.page) << c.propertyId;
    }
    // A find from the start begins in the SQL whatever the page; on the Output page it begins
    // in the name.
    Show(editor, editor->GetOutputPage());
    CActionMatch start;
    // With TRUE the search starts at property 130 although the Output page is active; with FALSE
    // it starts at the active page's own property, 133.
    ASSERT_TRUE(editor->GetFindStart(start, TRUE));
    EXPECT_EQ(start.GetPropertyId(), 130);
    ASSERT_TRUE(editor->GetFindStart(start, FALSE));
    EXPECT_EQ(start.GetPropertyId(), 133);

    // The name is replaced on its active page; the SQL, not active, stays.
    CActionMatch name;
    name.SetLocation(133, -1);
    // The range 0 to 5 covers "count" in "countResult". Putting "total" there gives "totalResult",
    // the whole new text passed to ReplaceMatch.
    name.SetRange(0, 5);
    editor->ShowMatch(name);
    editor->ReplaceMatch(name, "totalResult", "total");
    CActionMatch sql;
    sql.SetLocation(130, -1);
    // The range covers "SELECT" and the replacement is in lower case, so a change to the inactive
    // page would show up in the stored SQL.
    sql.SetRange(0, 6);
    editor->ReplaceMatch(sql, "select", "select");
    corvane::win::PumpMessages();
    EXPECT_EQ(WindowText(editor->GetOutputPage()->GetNameEdit()), "totalResult");
    EXPECT_EQ(Field(&TCustomSpecification::GetResultSetName), "totalResult");
    EXPECT_EQ(Sql(), "SELECT COUNT(*) AS total FROM products");
    Close(editor);
}

TEST_F(DirectDbmsEditor, AnEditedActionRunsOnSqliteAndPostgres) {
    std::string why;
    const corvane::test::PostgresServer* server =
        corvane::test::ODBCTestConfig::EnsurePostgres(&why);
    // Without a PostgreSQL server the test fails with the reason given; it is not skipped.
    ASSERT_NE(server, nullptr) << why;
    const struct {
        const char* label;
        const corvane::test::PostgresServer* server;
        corvane::test::ODBCLogin login;
    } drivers[] = {
        {"SQLite", nullptr, {kSqliteDsn, "", ""}},
        {"PostgreSQL", server, {corvane::test::kPostgresDsn, server->user, server->password}}};
    DbmsEditor* editor = OpenCountRows();
    ASSERT_NE(editor, nullptr);
    // Typed as the user types it: two lines, a quoted column name with a blank.
    CSQLEdit& edit = editor->GetSQLTextPage()->GetEdit();
    edit.SetFocus();
    // Emptied first, so the stored SQL consists of the typed keys alone. The focus is set before
    // that because the keys go to whichever widget has it.
    edit.SetWindowText("");
    QTest::keyClicks(QApplication::focusWidget(), "insert into direct_rows (id, \"full name\")");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), "values (7, 'Ann Lee')");
    corvane::win::PumpMessages();
    EXPECT_EQ(Sql(), "insert into direct_rows (id, \"full name\")\rvalues (7, 'Ann Lee')");
    Close(editor);
    // The action as the file keeps it.
    Save(path);
    // The file is read into a separate model, so what runs is the SQL after a save and a load,
    // including its CR. The stored pointer below belongs to this model, which has to outlive it.
    auto model = Read(path);
    auto* stored = dynamic_cast<TCustomSpecification*>(FindAction(*model, "CountRows"));
    ASSERT_NE(stored, nullptr);
    for (const auto& d : drivers) {
        SCOPED_TRACE(d.label);
        // The table is made anew for each driver outside the data library, so a row found later
        // can only come from the generator.
        corvane::test::RunSqlOutside(d.server,
                                     "DROP TABLE IF EXISTS direct_rows;\n"
                                     "CREATE TABLE direct_rows (id integer, \"full name\" "
                                     "varchar(40));\n");
        auto source = corvane::test::MakeSource(d.login);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        // The source is already open at this point, and Generate comes before Execute, whose
        // result of 0 means success.
        TSQLCustomGenerator generator(nullptr, stored, source.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0);
        // Read back by the same outside route, not through the generator. The answer must be
        // exactly one row, with its columns parted by a bar.
        EXPECT_EQ(
            corvane::test::RunSqlOutside(d.server, "SELECT id, \"full name\" FROM direct_rows;\n"),
            "7|Ann Lee\n");
    }
}

TEST_F(DirectDbmsEditor, ExampleActionsOpenedAndSavedWithoutEditsKeepTheirFields) {
    ASSERT_TRUE(corvane::test::MakeSampleDataSource());
    const struct {
        const char* file;
        const char* action;
    } cases[] = {{"every_action.zaf", "CountRows"},
                 {"database_actions.zaf", "ProductsPerDepartment"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The prefix gives each case a file of its own, such as "kept_every_action.zaf", apart
        // from the fixture's direct.zaf.
        const std::string copy = CopyExample(c.file, (std::string("kept_") + c.file).c_str());
        Open(copy);
        ASSERT_NE(window, nullptr);
        // The baseline is a save made before the editor opens, so differences the writer itself
        // makes to the example do not count as changes by the editor.
        const std::string before = Save(copy);
        CActionItem* pItem = Item(c.action);
        ASSERT_NE(pItem, nullptr);
        // The chooser comes up only for an action without a data source. Queuing an answer for the
        // other kind would leave it waiting for a later dialog.
        if (pItem->IsDataSourceUnset())
            AnswerChooser("", IDCANCEL);
        window->OpenItemEditor(pItem);
        corvane::win::PumpMessages();
        auto* editor = dynamic_cast<DbmsEditor*>(pItem->GetFrameEditor());
        ASSERT_NE(editor, nullptr);
        // Ending on the first tab means that the Results and Output pages are both shown and left
        // again, so a write on leaving either would reach the saved file.
        for (int tab : {1, 2, 0})
            Show(editor, editor->GetSheet().GetPage(tab));
        Close(editor);
        // Compares the whole file and not just this action, so a stray change anywhere in it fails
        // the test.
        EXPECT_EQ(Save(copy), before);
        // Each case opens its own file, so this document is closed and its pointer cleared before
        // the next turn of the loop.
        document->OnCloseDocument();
        document = nullptr;
    }
}

}  // namespace
