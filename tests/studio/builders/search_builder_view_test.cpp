// The Search Builder editor on the builder action of a real application file, opened from the
// actions window in its own frame: frame, tool bar, tabs and pages, a new action's defaults,
// the join dialogs. Then, on SQLite and PostgreSQL catalogues read through unixODBC: columns
// dropped onto each page, a second table with its join prompt, a second data source refused,
// a keyless table refused by Build Actions, Delete with Control, Build Actions twice, and the
// built file saved, checked with xmllint and reopened byte for byte.

#include "studio/builders/search_builder_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/search_builder_action.h"
#include "platform/afx/dialog.h"
#include "platform/win32/modal_service.h"
#include "studio/builders/builder_dialogs.h"
#include "studio/builders/builders_registration.h"
#include "studio/builders/core/builder_test_support.h"
#include "studio/builders/search_builder_document.h"
#include "studio/controls/grid_test_support.h"
#include "studio/editors/editor_frames.h"
#include "studio/shell/child_frames.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/control_messages.h"
#include "studio/workspace/core/query_records.h"
#include "support/text_string.h"

// Last: the driver manager's headers name some types as the window layer does.
#define HWND OdbcHWND
#define HINSTANCE OdbcHINSTANCE
#define ULONG OdbcULONG
#define WCHAR OdbcWCHAR
#define LPWSTR OdbcLPWSTR
#define LPCWSTR OdbcLPCWSTR
#include "data/odbc_test_support.h"
#undef HWND
#undef HINSTANCE
#undef ULONG
#undef WCHAR
#undef LPWSTR
#undef LPCWSTR
#include "builder_odbc_catalogue.h"

namespace {

using View = CSearchBuilderView;
constexpr UINT kBuildActions = 64060;

std::string Str(const CString& text) {
    return static_cast<LPCSTR>(text);
}
std::string WindowText(const CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return Str(text);
}
std::string Text(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

class SearchBuilder : public EditorFramesStudio {
public:
    void Start() { SetUp(); }
    void Stop() {
        if (app != nullptr)
            TearDown();
    }
    void TestBody() override {}

    void BeforeStart() override { corvane::builders::RegisterBuilders(); }
    void SetUp() override {
        EditorFramesStudio::SetUp();
        if (HasFatalFailure())
            return;
        path = CopyExample("every_action.zaf", "search_builder.zaf");
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        EditorFramesStudio::TearDown();
    }
    void OpenFile(const char* name = "BrowseProducts") {
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item(name);
        ASSERT_NE(item, nullptr);
        action = dynamic_cast<TSearchGroupSpecification*>(item->GetSpecification());
        ASSERT_NE(action, nullptr);
    }
    std::string FolderPath(const char* name) const { return folder + "/" + name; }
    View* OpenBuilder() {
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        return dynamic_cast<View*>(item->GetFrameEditor());
    }
    static void Command(View& view, UINT id) {
        view.GetParentFrame()->SendMessage(WM_COMMAND, id, 0);
        corvane::win::PumpMessages();
    }
    static std::vector<std::string> Rows(CListBox& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            rows.push_back(Str(text));
        }
        return rows;
    }
    static TSizablePropPage& Page(View& view, int tab) { return *view.GetTab(tab)->GetOwnPage(); }
    static void ShowTab(View& view, int tab) {
        view.GetTabs().ActivateTab(tab);
        corvane::win::PumpMessages();
    }
    // The names of the builder's children in the tree, in order.
    std::vector<std::string> Children() {
        std::vector<std::string> names;
        HTREEITEM group = item->GetTreeEntry(1);
        for (HTREEITEM child = Tree().GetChildItem(group); child != nullptr;
             child = Tree().GetNextSiblingItem(child))
            names.push_back(Str(Tree().GetItemText(child)));
        return names;
    }

    using EditorFramesStudio::Close;
    using EditorFramesStudio::document;
    using EditorFramesStudio::Item;
    using EditorFramesStudio::Save;
    using EditorFramesStudio::Tree;
    using EditorFramesStudio::window;
    std::string path;
    CActionItem* item = nullptr;
    TSearchGroupSpecification* action = nullptr;
};

TEST_F(SearchBuilder, OpensInItsFrameWithToolBarTabsAndPages) {
    OpenFile();
    View* view = OpenBuilder();
    ASSERT_NE(view, nullptr);
    auto* frame = dynamic_cast<CMDIChildSearchBuilderWnd*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    const bool large = IsLargeDialogFont() != FALSE;
    EXPECT_EQ(frame->GetMinTrackSize(), large ? CPoint(525, 512) : CPoint(420, 410));
    // A frame without a remembered place opens at 475 x 410; this one may have one.
    CREATESTRUCT create = {};
    frame->SetDefaultSize(create);
    EXPECT_EQ(CSize(create.cx, create.cy), large ? CSize(593, 512) : CSize(475, 410));
    CRect rect;
    frame->GetWindowRect(&rect);
    EXPECT_GE(rect.Width(), large ? 525 : 420);
    EXPECT_GE(rect.Height(), large ? 512 : 410);
    EXPECT_NE(view->GetBuilderDocument(), nullptr);

    CSearchBuilderToolBar& bar = view->GetToolBar();
    ASSERT_NE(bar.GetSafeHwnd(), nullptr);
    EXPECT_EQ(WindowText(bar.GetBuildButton()), "Build Actions");
    EXPECT_EQ(bar.GetBuildButton().GetDlgCtrlID(), static_cast<int>(kBuildActions));
    CString tip;
    EXPECT_TRUE(CSearchBuilderToolBar::GetTip(605, tip));
    EXPECT_EQ(Str(tip), "Delete Response HTML");
    EXPECT_FALSE(CSearchBuilderToolBar::GetTip(33135, tip));

    ASSERT_EQ(view->GetTabs().GetTabCount(), 3);
    const char* labels[] = {" Search", " Record List", " Record Detail"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Str(view->GetTabs().GetTabLabel(i)), labels[i]);
        SEC3DTabWnd& inner = view->GetTab(i)->GetInnerTabs();
        ASSERT_EQ(inner.GetTabCount(), 2);
        EXPECT_EQ(Str(inner.GetTabLabel(0)), "General");
        EXPECT_EQ(Str(inner.GetTabLabel(1)), "Joins");
    }
    // The saved maximum of the list comes back; nothing else is in the example's builder.
    EXPECT_EQ(view->GetBuilderDocument()->GetRecordsInfo().m_nMaxRows, 20);
    EXPECT_FALSE(view->GetBuilderDocument()->GetRecordsInfo().m_bPaging);
    ShowTab(*view, 1);
    CWnd* limit = Page(*view, 1).GetDlgItem(TRecordsPropPage::IDC_LIMIT);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(WindowText(*limit), "20");
    // A read-only page state needs no column: the options wait for one.
    EXPECT_FALSE(Page(*view, 1).GetDlgItem(TRecordsPropPage::IDC_TITLE)->IsWindowEnabled());

    const QImage shot = frame->GetWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_NE(shot.pixel(5, 5), shot.pixel(shot.width() / 2, shot.height() - 20));
    Close(view);
}

TEST_F(SearchBuilder, ANewActionGetsTheDefaultTextsAndButtons) {
    OpenFile();
    item->SetNewItem(TRUE);
    View* view = OpenBuilder();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(item->IsNewItem());
    TSearchBuilder& document = *view->GetBuilderDocument();
    std::vector<std::string> search;
    for (POSITION pos = document.GetSearchInfo().m_buttons.GetHeadPosition(); pos != nullptr;)
        search.push_back(Str(document.GetSearchInfo().m_buttons.GetNext(pos)->m_strLabel));
    EXPECT_EQ(search, (std::vector<std::string>{"Find", "Reset Values"}));
    EXPECT_EQ(document.GetDetailsInfo().m_buttons.GetCount(), 3);
    // A new list shows 100 rows over several pages.
    EXPECT_EQ(document.GetRecordsInfo().m_nMaxRows, 100);
    EXPECT_TRUE(document.GetRecordsInfo().m_bPaging);
    // Saved, the action holds the buttons and the texts.
    view->SaveAction();
    CText text;
    action->GetFindButtonTitle(text);
    EXPECT_EQ(Text(text), "Find");
    action->GetDeleteButtonTitle(text);
    EXPECT_EQ(Text(text), "Delete");
    action->GetMaxRows(text);
    EXPECT_EQ(Text(text), "100");
    EXPECT_EQ(action->GetMultiPage(), 1u);
    // Nothing to build: no list and no detail columns.
    corvane::modal::ExpectMessageBox("You must specify at least one Record List or Detail", IDOK);
    Command(*view, kBuildActions);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_TRUE(Children().empty());
    Close(view);
}

TEST_F(SearchBuilder, TheJoinDialogsAnswerAsTheirButtons) {
    const auto& services = corvane::shell::Services();
    ASSERT_TRUE(services.runJoinPrompt);
    ASSERT_TRUE(services.showNotJoinedTables);
    struct Case {
        UINT button;
        int result;
        BOOL later;
    };
    const Case cases[] = {{IDOK, IDOK, FALSE}, {CPromptJoinDlg::IDC_LATER, IDOK, TRUE},
                          {IDCANCEL, IDCANCEL, FALSE}};
    for (const Case& c : cases) {
        corvane::modal::ExpectDialog(CPromptJoinDlg::IDD, [&c](const corvane::modal::Request& r) {
            auto* dialog = static_cast<CPromptJoinDlg*>(r.object);
            EXPECT_NE(WindowText(*dialog->GetDlgItem(CPromptJoinDlg::IDC_QUESTION))
                          .find("There is no join defined for the table \"order lines\"."),
                      std::string::npos);
            if (c.button == CPromptJoinDlg::IDC_LATER)
                dialog->SendMessage(WM_COMMAND, CPromptJoinDlg::IDC_LATER, 0);
            return c.button == IDCANCEL ? IDCANCEL : IDOK;
        });
        BOOL later = !c.later;
        EXPECT_EQ(services.runJoinPrompt("order lines", nullptr, &later), c.result);
        EXPECT_EQ(later, c.later);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
    }
    corvane::modal::ExpectDialog(CNotJoinedTablesDlg::IDD, [](const corvane::modal::Request& r) {
        auto* dialog = static_cast<CDialog*>(r.object);
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(CNotJoinedTablesDlg::IDC_TABLES));
        EXPECT_EQ(Rows(*list), (std::vector<std::string>{"b", "c"}));
        return IDOK;
    });
    CStringArray tables;
    tables.Add("c");
    tables.Add("b");
    services.showNotJoinedTables(tables);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
}

class SearchBuilderCatalogue : public corvane::test::ODBCDriverTest {
protected:
    void SetUp() override {
        studio.Start();
        if (HasFatalFailure())
            return;
        PrepareDriver();
        if (IsSkipped())
            return;
        const std::string tables =
            "CREATE TABLE products (id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, "
            "category INTEGER, price DECIMAL(10,2));\n"
            "CREATE TABLE categories (id INTEGER PRIMARY KEY, \"display name\" VARCHAR(30));\n"
            "CREATE TABLE notes (body VARCHAR(30));\n"
            "INSERT INTO categories VALUES (1, 'Tea');\n"
            "INSERT INTO products VALUES (1, 'Green', 1, 3.5);\n"
            "INSERT INTO products VALUES (2, 'Black', 1, 4);\n";
        if (GetParam().postgres) {
            Outside("DROP SCHEMA IF EXISTS shop CASCADE; CREATE SCHEMA shop; SET search_path TO "
                    "shop;\n" +
                    tables);
        } else {
            std::remove(corvane::test::ODBCTestConfig::SqliteDatabase().c_str());
            Outside(tables);
        }
        catalogue.Read(login_, {"products", "categories", "notes"},
                       GetParam().postgres ? "shop" : "");
        source.m_dwKind = MakeTypeCode("odbc");
        source.m_strName = source.m_strHost = GetParam().postgres ? "postgres" : "sqlite";
        other.m_dwKind = MakeTypeCode("odbc");
        other.m_strName = other.m_strHost = "elsewhere";
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        catalogue.Uninstall();
        studio.Stop();
    }
    void Drop(const std::vector<std::string>& tables, CWnd& under,
              const std::vector<std::string>& columns = {}, CDSPref* from = nullptr) {
        catalogue.Drop(tables, under, corvane::test::BelowRowsPoint(under),
                       from != nullptr ? *from : source, columns);
    }

    SearchBuilder studio;
    corvane::test::OdbcBuilderCatalogue catalogue;
    CDSPref source;
    CDSPref other;
};

TEST_P(SearchBuilderCatalogue, DropsJoinsDeletionAndBuildActions) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    TSearchBuilder& document = *view->GetBuilderDocument();

    // The Search page: two columns of products, the builder takes the data source.
    CColsListBox& search = SearchBuilder::Page(*view, 0).GetColumnList();
    Drop({"products"}, search, {"name", "price"});
    EXPECT_EQ(SearchBuilder::Rows(search),
              (std::vector<std::string>{"products.name", "products.price"}));
    EXPECT_EQ(Str(document.GetDefinition().GetName()), Str(source.GetName()));
    EXPECT_EQ(Str(search.m_strDataSource), Str(source.GetName()));
    // Showing a column fills its options without marking the action changed.
    studio.document->SetModifiedFlag(FALSE);
    search.SelectOnly(0);
    SearchBuilder::Page(*view, 0).SendMessage(
        WM_COMMAND, MAKEWPARAM(TSizablePropPage::IDC_COLUMNS, LBN_SELCHANGE),
        reinterpret_cast<LPARAM>(search.m_hWnd));
    corvane::win::PumpMessages();
    EXPECT_EQ(WindowText(*SearchBuilder::Page(*view, 0).GetDlgItem(TSearchPropPage::IDC_TITLE)),
              Str(document.GetSearchInfo().OrderedColumns()[0]->m_strLabel));
    EXPECT_FALSE(studio.document->IsModified());

    // A second data source is refused and adds nothing.
    corvane::modal::ExpectMessageBox("Cannot make a join from the two different data sources",
                                     IDOK);
    Drop({"products"}, search, {"id"}, &other);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(search.GetCount(), 2);

    // The Record List page: products, then categories with the join prompt answered Define:
    // the Joins page proposes a row joining it to products.
    SearchBuilder::ShowTab(*view, 1);
    CColsListBox& list = SearchBuilder::Page(*view, 1).GetColumnList();
    Drop({"products"}, list, {"id", "name"});
    corvane::modal::ExpectDialog(CPromptJoinDlg::IDD, IDOK);
    Drop({"categories"}, list, {"display name"});
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(SearchBuilder::Rows(list), (std::vector<std::string>{
                                             "products.id", "products.name",
                                             "categories.display name"}));
    ASSERT_EQ(view->GetListJoins().GetCount(), 1);
    EXPECT_EQ(view->GetTab(1)->GetActivePage(), view->GetTab(1)->GetJoinsPage());
    auto* join = static_cast<CJoinInfo*>(static_cast<CObject*>(view->GetListJoins().GetHead()));
    EXPECT_EQ(Str(join->GetSecondTable()).find("products") != std::string::npos, true);
    // The user completes the join.
    join->SetFirstColumn("id");
    join->SetSecondColumn("category");

    // The Record Detail page: products' columns, price updatable, delete allowed.
    SearchBuilder::ShowTab(*view, 2);
    auto& detail = static_cast<TDetailsPropPage&>(SearchBuilder::Page(*view, 2));
    Drop({"products"}, detail.GetColumnList(), {"id", "name", "price"});
    ASSERT_EQ(detail.GetColumnList().GetCount(), 3);
    EXPECT_EQ(detail.GetDeleteTables().Entries().size(), 1u);
    for (TColumnInfo* column : document.GetDetailsInfo().OrderedColumns())
        column->m_bEditable = column->m_strColumnName == "price";
    detail.GetDlgItem(TDetailsPropPage::IDC_DELETE)->SendMessage(BM_CLICK);
    corvane::win::PumpMessages();
    EXPECT_TRUE(document.GetDetailsInfo().m_bDelete);
    EXPECT_EQ(Str(document.GetDetailsInfo().m_strDeleteTable).find("products") !=
                  std::string::npos,
              true);

    // Build Actions: the group below the builder.
    SearchBuilder::Command(*view, kBuildActions);
    const std::vector<std::string> group = {"IfForm",       "ElseIfList",   "ElseIfDetail",
                                            "ElseIfUpdate", "ElseIfDelete", "ElseError",
                                            "Return"};
    EXPECT_EQ(studio.Children(), group);
    EXPECT_NE(studio.Item("RecordList"), nullptr);
    EXPECT_NE(studio.Item("RecordDetail"), nullptr);
    EXPECT_NE(studio.Item("Update1"), nullptr);
    EXPECT_NE(studio.Item("Delete"), nullptr);
    // A second run replaces the group with the same names.
    SearchBuilder::Command(*view, kBuildActions);
    EXPECT_EQ(studio.Children(), group);
    EXPECT_EQ(studio.Item("Update2"), nullptr);

    // Deleting the detail page's columns with Control held: no question asked.
    detail.GetColumnList().SetFocus();
    detail.GetColumnList().SelItemRange(TRUE, 0, 2);
    {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        detail.GetColumnList().SendMessage(WM_GRIDLIST_DELETE, 0, 0);
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
    }
    corvane::win::PumpMessages();
    EXPECT_EQ(detail.GetColumnList().GetCount(), 0);
    EXPECT_FALSE(document.GetDetailsInfo().m_bDelete);
    EXPECT_TRUE(detail.GetDeleteTables().Entries().empty());
    // Other pages still hold columns: the data source stays.
    EXPECT_FALSE(document.GetDefinition().IsUndefined());

    // A table added for a join later refuses the build until it is joined; joined, its
    // missing key refuses it. The old group stays.
    SearchBuilder::ShowTab(*view, 1);
    corvane::modal::ExpectDialog(CPromptJoinDlg::IDD, [](const corvane::modal::Request& r) {
        static_cast<CDialog*>(r.object)->SendMessage(WM_COMMAND, CPromptJoinDlg::IDC_LATER, 0);
        return IDOK;
    });
    Drop({"notes"}, list, {"body"});
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(view->GetListJoins().GetCount(), 1);
    corvane::modal::ExpectDialog(CNotJoinedTablesDlg::IDD, IDOK);
    SearchBuilder::Command(*view, kBuildActions);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(studio.Children(), group);
    auto* notes = new CJoinInfo;
    notes->SetFirstTable(join->GetSecondTable().Left(join->GetSecondTable().GetLength() -
                                                     CString("products").GetLength()) +
                         "notes");
    notes->SetFirstColumn("body");
    notes->SetSecondTable(join->GetSecondTable());
    notes->SetSecondColumn("name");
    view->GetListJoins().AddTail(notes);
    corvane::modal::ExpectMessageBox("has no primary keys", IDOK);
    SearchBuilder::Command(*view, kBuildActions);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(studio.Children(), group);
    SearchBuilder::Close(view);

    // Saved, the file passes xmllint and, opened again, saves to the same bytes.
    const std::string saved = studio.Save(studio.path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    studio.document->OnCloseDocument();
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    EXPECT_EQ(studio.Save(studio.path), saved);
    view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetListJoins().GetCount(), 2);
    EXPECT_EQ(SearchBuilder::Page(*view, 1).GetColumnList().GetCount(), 4);
    SearchBuilder::Close(view);
}

TEST_P(SearchBuilderCatalogue, OrderByShowingColumnsAndTooLongJoins) {
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    TSearchBuilder& document = *view->GetBuilderDocument();
    SearchBuilder::ShowTab(*view, 1);
    auto& records = static_cast<TRecordsPropPage&>(SearchBuilder::Page(*view, 1));
    Drop({"products"}, records.GetColumnList(), {"name", "price"});
    ASSERT_EQ(records.GetColumnList().GetCount(), 2);

    // Onto the Order By list: a display column is added ascending; again, refused as a
    // duplicate; a column that is not displayed is refused, once for the whole drop.
    COrderbyListBox& order = records.GetOrderList();
    records.GetColumnList().SelectOnly(0);
    Drop({"products"}, order, {"name"});
    EXPECT_EQ(SearchBuilder::Rows(order), std::vector<std::string>{"products.name"});
    corvane::modal::ExpectMessageBox("must be\nunique in the \"Order By\" list", IDOK);
    Drop({"products"}, order, {"name"});
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    corvane::modal::ExpectMessageBox("must\nalready be in the \"Display Columns\" list", IDOK);
    Drop({"products"}, order, {"id", "category"});
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(order.GetCount(), 1);
    TRecordsInfo& list = document.GetRecordsInfo();
    ASSERT_EQ(list.m_sortOrder.GetCount(), 1u);
    EXPECT_TRUE(list.GetSortColumn(list.m_sortOrder.GetAt(0))->m_bAscending);

    // Showing a column fills the options, even on a read-only action, without a change; the
    // user's choices are changes.
    struct Case {
        int tab;
        UINT list;
    };
    const Case cases[] = {{1, TRecordsPropPage::IDC_LIST}, {2, TDetailsPropPage::IDC_LIST}};
    SearchBuilder::ShowTab(*view, 2);
    Drop({"products"}, SearchBuilder::Page(*view, 2).GetColumnList(), {"name", "price"});
    for (const Case& c : cases) {
        SearchBuilder::ShowTab(*view, c.tab);
        TSizablePropPage& page = SearchBuilder::Page(*view, c.tab);
        studio.document->SetModifiedFlag(FALSE);
        page.GetColumnList().SelectOnly(1);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(c.list, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(page.GetColumnList().m_hWnd));
        corvane::win::PumpMessages();
        EXPECT_EQ(WindowText(*page.GetDlgItem(TSizablePropPage::IDC_TITLE)), "Price") << c.tab;
        EXPECT_FALSE(studio.document->IsModified()) << c.tab;
    }
    // Required is the user's click on an updatable column: a change.
    auto& detail = static_cast<TDetailsPropPage&>(SearchBuilder::Page(*view, 2));
    detail.GetDlgItem(TDetailsPropPage::IDC_UPDATE)->SendMessage(BM_CLICK);
    corvane::win::PumpMessages();
    ASSERT_TRUE(document.GetDetailsInfo().OrderedColumns()[1]->m_bEditable);
    studio.document->SetModifiedFlag(FALSE);
    detail.GetDlgItem(TDetailsPropPage::IDC_REQUIRED)->SendMessage(BM_CLICK);
    corvane::win::PumpMessages();
    EXPECT_TRUE(document.GetDetailsInfo().OrderedColumns()[1]->m_bRequired);
    EXPECT_TRUE(studio.document->IsModified());

    // A join whose name cannot be stored whole holds the editor and names it; the action keeps
    // its joins.
    auto* join = new CJoinInfo;
    join->SetFirstTable("products");
    join->SetFirstColumn(CString('c', 130));
    join->SetSecondTable("categories");
    join->SetSecondColumn("id");
    view->GetListJoins().AddTail(join);
    corvane::modal::ExpectMessageBox(std::string(130, 'c'), IDOK);
    EXPECT_FALSE(view->ValidateInput());
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(studio.action->ListJoinsArray()->GetCount(), 0u);
    view->GetListJoins().RemoveTail();
    delete join;
    EXPECT_TRUE(view->ValidateInput());
    SearchBuilder::Close(view);
}

// The example's start: one Search Builder action, nothing built yet.
constexpr const char* kExampleSeed =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
    "<!DOCTYPE ZAF SYSTEM \"zelta.dtd\" >\n"
    "<ZAF Version=\"0x02000002\" Title=\"Search Builder\" Author=\"Corvane Studio\" "
    "Revision=\"1\">\n"
    "\t<Comments><![CDATA[Finds, lists, shows, updates and deletes products of the sample "
    "database.]]></Comments>\n"
    "\t<Program>\n"
    "\t\t<ActionRef Ref=\"BrowseProducts\" />\n"
    "\t</Program>\n"
    "\t<Actions>\n"
    "\t\t<SearchBuilderAction UseDevelopmentDataSource=\"TRUE\" DSID=\"\" DeploymentDSID=\"\" "
    "ID=\"BrowseProducts\" Sig=\"sgrp\">\n"
    "\t\t\t<Comments>Search, list and details pages of the products</Comments>\n"
    "\t\t\t<SearchPageInfo>\n"
    "\t\t\t\t<SearchPageColumns />\n"
    "\t\t\t\t<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" CellPadding=\"\" "
    "CellSpacing=\"\" />\n"
    "\t\t\t\t<FindButtonTitle />\n"
    "\t\t\t\t<ResetButtonTitle />\n"
    "\t\t\t</SearchPageInfo>\n"
    "\t\t\t<ListPageInfo MaxRows=\"20\" MultiPage=\"True\">\n"
    "\t\t\t\t<ListPageColumns />\n"
    "\t\t\t\t<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" CellPadding=\"\" "
    "CellSpacing=\"\" />\n"
    "\t\t\t</ListPageInfo>\n"
    "\t\t\t<DetailsPageInfo>\n"
    "\t\t\t\t<DetailsPageColumns />\n"
    "\t\t\t\t<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" CellPadding=\"\" "
    "CellSpacing=\"\" />\n"
    "\t\t\t\t<SaveButtonTitle />\n"
    "\t\t\t\t<ResetButtonTitle />\n"
    "\t\t\t\t<DeleteButtonTitle />\n"
    "\t\t\t</DetailsPageInfo>\n"
    "\t\t</SearchBuilderAction>\n"
    "\t</Actions>\n"
    "\t<DataSources />\n"
    "\t<Outputs />\n"
    "</ZAF>\n";

// examples/search_builder.zaf is what the builder makes of the sample database's products
// table: searched by name, listed by name and price, shown whole with the price updatable and
// delete allowed; Build Actions, Save.
TEST_P(SearchBuilderCatalogue, TheExampleIsWhatTheBuilderMakesOfTheSampleTable) {
    if (IsSkipped())
        return;
    // The sample database is SQLite: the PostgreSQL run has nothing to add.
    if (GetParam().postgres)
        return;
    corvane::test::ShippedBuilderSnippets snippets;
    source.m_strName = source.m_strHost = "Corvane Samples";
    studio.path = studio.FolderPath("search_builder.zaf");
    ASSERT_TRUE(corvane::test::WriteFile(studio.path, kExampleSeed));
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    studio.item->SetNewItem(TRUE);
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    Drop({"products"}, SearchBuilder::Page(*view, 0).GetColumnList(), {"name"});
    SearchBuilder::ShowTab(*view, 1);
    Drop({"products"}, SearchBuilder::Page(*view, 1).GetColumnList(), {"name", "price"});
    SearchBuilder::ShowTab(*view, 2);
    Drop({"products"}, SearchBuilder::Page(*view, 2).GetColumnList(), {"id", "name", "price"});
    TSearchBuilder& document = *view->GetBuilderDocument();
    document.GetDetailsInfo().OrderedColumns()[2]->m_bEditable = TRUE;
    SearchBuilder::Page(*view, 2).GetDlgItem(TDetailsPropPage::IDC_DELETE)->SendMessage(BM_CLICK);
    corvane::win::PumpMessages();
    SearchBuilder::Command(*view, kBuildActions);
    ASSERT_NE(studio.Item("RecordList"), nullptr);
    SearchBuilder::Close(view);
    const std::string saved = studio.Save(studio.path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    EXPECT_EQ(saved, corvane::test::ReadFile(corvane::test::RepositoryFolder() +
                                             "/examples/search_builder.zaf"))
        << "made: " << studio.path;
    // Opened again, the example saves to the same bytes and its builder shows the columns.
    studio.document->OnCloseDocument();
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    EXPECT_EQ(studio.Save(studio.path), saved);
    view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(SearchBuilder::Page(*view, 2).GetColumnList().GetCount(), 3);
    SearchBuilder::Close(view);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SearchBuilderCatalogue,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
