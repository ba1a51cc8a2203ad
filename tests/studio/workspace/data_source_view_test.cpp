// The Data Sources tab over the real managers: unixODBC with the test's ini files and the SQLite
// and PostgreSQL ODBC drivers, the Oracle and JDBC definitions in the registry, the tree driven
// with keys and the mouse, the user's answers given through the modal script.

#include "studio/workspace/data_source_view.h"
#include "studio/services/data_source_dialogs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/jdbc_definitions.h"
#include "platform/afx/ddx.h"
#include "platform/afx/dialog.h"
#include "platform/afx/menu.h"
#include "platform/gui_test_env.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "studio/controls/grids/criteria_grid.h"
#include "studio/services/broadcast.h"
#include "studio/services/shell_menus.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/shell_resources.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/ds_registry_store.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/core/odbc_ds_manager.h"
#include "studio/workspace/odbc_data_source_dialog.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/unwritable_folder.h"

#include "studio/workspace/core/catalog_test_lists.h"
#include "studio/workspace/core/data_source_dialogs_test_support.h"
// The tool tips name a wide character as the driver manager does.
#define WCHAR OdbcWCHAR
// The three renames cover only the include below them. The undefs that follow take the names back,
// so the rest of the tests see the Windows types again.
#define LPWSTR OdbcLPWSTR
#define LPCWSTR OdbcLPCWSTR
#include "studio/workspace/core/odbc_ini_test_support.h"
#undef WCHAR
#undef LPWSTR
#undef LPCWSTR

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ODBCIniFiles;
using corvane::test::ODBCTestConfig;
using corvane::test::ReadFile;
using corvane::test::RunCommand;
using corvane::test::UnwritableFile;
using corvane::test::UnwritableFolder;
using corvane::test::WriteFile;

using Texts = std::vector<std::string>;

// One number ties three places together: the template is registered under it, CTestLoginDlg is
// constructed with it and AnswerLogin waits for it. The control ids below do the same for the
// template's items, the data exchange and the scripted typing.
constexpr UINT kTestLoginDialog = 31620;
constexpr int kLoginUser = 1001;
constexpr int kLoginPassword = 1002;
constexpr int kLoginRemember = 1003;

// The styles the login's controls share: visible children that can be reached with Tab. Each entry
// ORs in what is its own, such as BS_AUTOCHECKBOX, which lets the box flip its check without a
// handler in the dialog class.
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// The rows stand 18 units apart, at 7, 25, 43 and 61. The button row ends at 61 + 14 = 75, inside
// the template's height of 82, and Cancel ends at 75 + 50 = 125, inside its width of 140.
const corvane::res::DialogItemTemplate kLoginItems[] = {
    {"EDIT", kLoginUser, "", 7, 7, 120, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"EDIT", kLoginPassword, "", 7, 25, 120, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", kLoginRemember, "&Remember", 7, 43, 120, 12, kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", IDOK, "OK", 20, 61, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 75, 61, 50, 14, kTab, 0},
};
// Template and items have static storage, so the address given to RegisterDialog stays valid for
// every login a test opens later.
const corvane::res::DialogTemplate kLoginTemplate = {
    0, 0,       140,     82, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0, "Login", nullptr, 0,  kLoginItems};

// A small login dialog behind the seam: on OK it hands the typed login to the catalogue and
// connects, and only a connection counts as OK.
class CTestLoginDlg : public CDialog {
public:
    CTestLoginDlg() : CDialog(kTestLoginDialog) {}
    // The members outlive the dialog's window: the login seam reads them after DoModal has
    // returned, when the controls are gone.
    CString m_strUser;
    CString m_strPassword;
    BOOL m_bRemember = FALSE;

protected:
    // Runs in both directions: it fills the controls from the members when the dialog opens and
    // the members from the controls on OK. After Cancel the members still hold what they had at
    // the start.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kLoginUser, m_strUser);
        DDX_Text(pDX, kLoginPassword, m_strPassword);
        DDX_Check(pDX, kLoginRemember, m_bRemember);
    }
};

// Puts the login dialog into the process-wide dialog services. The lambda captures nothing, so it
// can outlive this call, but the services keep it until someone clears it; the fixture's TearDown
// does that, or the next test would start with this login installed.
void InstallTestLogin() {
    corvane::res::RegisterDialog(kTestLoginDialog, &kLoginTemplate);
    // The contract of the login seam: the result is IDOK only when the data source is connected,
    // and user, password and remember are written only then. A cancelled dialog and a refused
    // login look the same to the caller, both IDCANCEL with the outputs untouched.
    DataSourceDialogServices().runDataSourceLogin = [](const CString&, CDataSourceInfo* info,
                                                       CString* user, CString* password,
                                                       BOOL* remember) -> INT_PTR {
        CTestLoginDlg dialog;
        if (dialog.DoModal() != IDOK)
            return IDCANCEL;
        // The typed login has to be in the catalogue's record before Connect, which takes no login
        // of its own. Zero from Connect means connected; anything else is turned into a cancel.
        info->SetLogin(dialog.m_strUser, dialog.m_strPassword);
        if (info->Connect() != 0)
            return IDCANCEL;
        *user = dialog.m_strUser;
        *password = dialog.m_strPassword;
        *remember = dialog.m_bRemember;
        return IDOK;
    };
}

// Scripts one login that is still to come: call it before the step that opens the dialog, because
// the dialog is modal and is answered while that step runs. The returned button is what closes it,
// so IDCANCEL types the texts and then drops them.
void AnswerLogin(const char* user, const char* password, BOOL remember, int button) {
    // Copies, since the lambda runs later than this call and the caller's pointers need not live
    // that long.
    const std::string typed = user;
    const std::string secret = password;
    corvane::afx::ExpectDialog(kTestLoginDialog, [typed, secret, remember, button](CDialog& d) {
        d.SetDlgItemText(kLoginUser, typed.c_str());
        d.SetDlgItemText(kLoginPassword, secret.c_str());
        d.CheckDlgButton(kLoginRemember, remember ? BST_CHECKED : BST_UNCHECKED);
        return button;
    });
}

// Tables of the SQLite database, made by python3's own sqlite3 module.
std::string MakeSqliteCatalogue() {
    // The tables are created out of order and with one capital on purpose. Sorted ignoring case
    // they read alpha_t, Customers, orders, zeta; a plain byte comparison would put Customers
    // first, so the lists expected by the tests tell the two orders apart.
    const std::string folder = MakeTempDir("dsview");
    const std::string database = folder + "/catalogue.db";
    const std::string script = folder + "/make.py";
    // Written to a file of its own so that the SQL and its triple quotes need no escaping for the
    // shell. The NOT NULL and the length 30 of orders.item are there for the tool tip test.
    WriteFile(script,
              "import sqlite3, sys\n"
              "c = sqlite3.connect(sys.argv[1])\n"
              "c.executescript('''\n"
              "CREATE TABLE zeta (a INTEGER, b TEXT);\n"
              "CREATE TABLE orders (id INTEGER PRIMARY KEY, item VARCHAR(30) NOT NULL, qty "
              "INTEGER);\n"
              "CREATE TABLE Customers (cid INTEGER PRIMARY KEY, name VARCHAR(40));\n"
              "CREATE TABLE alpha_t (x INTEGER);\n"
              "''')\n"
              "c.commit()\n");
    std::string output;
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. The path
    // is returned even if python3 failed; its error text, brought into the output by the redirect,
    // then stands in the test's message.
    EXPECT_EQ(RunCommand(std::string(corvane::test::kPython) + " " + corvane::test::Quoted(script) +
                             " " + corvane::test::Quoted(database) + " 2>&1",
                         &output),
              0)
        << output;
    return database;
}

// A definition of the studio's own for an ODBC data source: no login asked unless told.
void StoreODBCDefinition(const char* name, const char* user, const char* password = "",
                         BOOL askEachTime = FALSE) {
    // The name serves as the host as well, which is how the tests later describe an ODBC data
    // source: by kind, host and user id. Saving under a name already stored replaces its
    // definition, and the login test uses that to change the password between rounds.
    TODBCDSrcManager manager;
    CDSPref definition;
    definition.m_dwKind = kSourceODBC;
    definition.m_strName = name;
    definition.m_strHost = name;
    definition.m_strUID = user;
    definition.m_strPWD = password;
    definition.m_bAskEachTime = askEachTime;
    CString stored = name;
    // A failed ASSERT leaves only this helper; the calling test goes on, already marked as failed.
    ASSERT_EQ(manager.SaveDataSource(stored, &definition), 0);
}

// Stores an Oracle definition that never asks for a login. The view lists what is stored when it
// is created, so call this before CreateView, or destroy the view and create it again.
void StoreOracleDefinition(const char* name, const char* host) {
    TOCIDSrcManager manager;
    CDSPref definition;
    definition.m_dwKind = kSourceOracle;
    definition.m_strName = name;
    definition.m_strHost = host;
    definition.m_bAskEachTime = FALSE;
    CString stored = name;
    ASSERT_EQ(manager.AddDataSource(stored, &definition), 0);
}

// A plain top-level window to hold the tab. The drag tests also count the messages that reach it,
// since a drop is reported to the tab's parent as well as to the window under the pointer.
class DataSourceViewHost : public CWnd {};

// Prepares the registry, the ini files and the dialog services for each test, but leaves the view
// unmade: a test first stores the definitions it needs and then calls CreateView, which reads
// them. TearDown takes down a view that is still there.
class DataSourceViewTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        RegisterRegistryStrings();
        RegisterContextMenus();
        app = std::make_unique<CAdminApplication>();
        // Clears definitions and key flags an earlier run may have left, so each test begins with
        // just the ones stored below and its own.
        RegDeleteKeyA(HKEY_CURRENT_USER, kDataSourcesRegistryRoot);
        database = MakeSqliteCatalogue();
        // Three names share one good database, and dsv_bad points into a folder that does not
        // exist, so its connection fails. DSV_A, dsv_b and dsv_bad differ in case and length to
        // exercise the sorting.
        ODBCIniFiles::Set("[dsv_lite]\nDriver=CorvaneSQLite\nDatabase=" + database +
                          "\n\n[dsv_b]\nDriver=CorvaneSQLite\nDatabase=" + database +
                          "\n\n[DSV_A]\nDriver=CorvaneSQLite\nDatabase=" + database +
                          "\n\n[dsv_bad]\nDriver=CorvaneSQLite\nDatabase=/nonexistent-dir/x.db\n");
        // Only dsv_lite and dsv_bad get a definition of the studio's own, with no login asked.
        // dsv_b is left without one, and the tests rely on such a data source being marked as
        // asking for its login each time.
        StoreODBCDefinition("dsv_lite", "tester");
        StoreODBCDefinition("dsv_bad", "");
        InstallTestLogin();
        corvane::test::InstallTestDataSourceDialogs(DataSourceDialogServices());
        // All keys up. The delete command looks at Ctrl and skips its question when it is down, so
        // a key state left by another test would make the scripted question stay away.
        BYTE keys[256] = {};
        ::SetKeyboardState(keys);
    }
    // The order matters: the windows go first, while the application and the services they use
    // still exist, then the seams and files are put back, and the application goes before the base
    // class cleans up. The seams are process-wide and would otherwise leak into the next test.
    void TearDown() override {
        DestroyView();
        DataSourceDialogServices().runDataSourceLogin = nullptr;
        corvane::test::RemoveTestDataSourceDialogs(DataSourceDialogServices());
        ODBCIniFiles::Restore();
        RegDeleteKeyA(HKEY_CURRENT_USER, kDataSourcesRegistryRoot);
        // Only the JDBC tests write this file, but it is removed after each test, so a list or a
        // damaged file cannot show up in another one.
        std::remove(JDBCDefinitionsPath().c_str());
        app.reset();
        GuiTest::TearDown();
    }

    // Makes the host and the tab in it, and may be called again after DestroyView to read changed
    // definitions. The tab takes 300 of the host's 420 pixels, which leaves room at the right for
    // the drop target at x 310 with a width of 100.
    void CreateView() {
        ASSERT_TRUE(host.CreateEx(0, nullptr, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 420,
                                  700, nullptr, nullptr));
        view = std::make_unique<CDataSourceView>();
        ASSERT_TRUE(view->CreateInWorkspace(nullptr, &host, 59394));
        view->MoveWindow(0, 0, 300, 680);
        // The host must be the active window before keys and focus mean anything to the tree; the
        // short wait lets the pending activation and layout events run.
        host.GetWidget()->activateWindow();
        QTest::qWait(1);
    }
    // May be called at any time and twice in a row: a test calls it to start over and TearDown
    // calls it again. The tab's window is destroyed before its object, and both before the host
    // that is its parent.
    void DestroyView() {
        if (view != nullptr && ::IsWindow(view->GetSafeHwnd()))
            view->DestroyWindow();
        view.reset();
        if (::IsWindow(host.GetSafeHwnd()))
            host.DestroyWindow();
    }

    CDataSourceTreeCtrl& Tree() { return view->GetTree(); }
    // The labels directly under the parent, in the tree's order, so one comparison checks both
    // content and sorting. A data source not yet loaded gives its single placeholder and not an
    // empty list.
    Texts Children(HTREEITEM parent) {
        Texts out;
        for (HTREEITEM h = Tree().GetChildItem(parent); h != nullptr;
             h = Tree().GetNextSiblingItem(h))
            out.emplace_back(static_cast<LPCSTR>(Tree().GetItemText(h)));
        return out;
    }
    // Compares the label exactly, case included, and takes the first match, so of two equal labels
    // the later one cannot be reached this way. Returns null when there is none.
    HTREEITEM Child(HTREEITEM parent, const char* text) {
        for (HTREEITEM h = Tree().GetChildItem(parent); h != nullptr;
             h = Tree().GetNextSiblingItem(h)) {
            if (Tree().GetItemText(h) == text)
                return h;
        }
        return nullptr;
    }
    // Takes the label as it reads now. Loading a data source that has a user id changes its label,
    // from "dsv_lite" to "dsv_lite (tester)", so after an expansion the node has to be looked up
    // under the new text.
    HTREEITEM ODBC(const char* name) { return Child(view->GetODBCRoot(), name); }
    // The user selects the item alone and presses the right arrow key, which expands it.
    void ExpandByKey(HTREEITEM item) {
        // The key acts on the item with the focus, so the focus is set first. The click goes to
        // the inner client widget, where the tree receives its input, and loading happens within
        // it: callers look at the children straight afterwards.
        Focus(item);
        QTest::keyClick(Tree().GetClientWidget(), Qt::Key_Right);
    }
    // Makes the item the only selected one and gives it the caret and the anchor, so commands that
    // go by the focus and those that go by the selection both see this item.
    void Focus(HTREEITEM item) {
        Tree().SetFocus();
        Tree().SelectItem(item, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    }
    // Starts from an empty selection and adds the items one by one. Each takes the caret as it is
    // added, so the last one listed ends up with the focus.
    void Select(std::initializer_list<HTREEITEM> items) {
        Tree().ClearSelection(nullptr, TRUE);
        for (HTREEITEM h : items)
            Tree().SelectItem(h, TVXSEL_SELECT | TVXSEL_CARET);
    }
    // The plain and the selected image of a node, in that order. Both start at -1, so a read that
    // filled in nothing cannot be taken for a real image.
    std::pair<int, int> Images(HTREEITEM item) {
        int image = -1;
        int selected = -1;
        Tree().GetItemImage(item, image, selected);
        return {image, selected};
    }
    // The registry key that holds a table's key flags. The data source part is the label of the
    // loaded node, not its bare name: for "dsv_lite (tester)" and "zeta" the path ends in
    // ODBC\dsv_lite (tester)\PrimaryKeys\zeta.
    static std::string PrimaryKeyKey(const char* dataSource, const char* table) {
        return std::string(kDataSourcesRegistryRoot) + "\\ODBC\\" + dataSource + "\\PrimaryKeys\\" +
               table;
    }

    std::unique_ptr<CAdminApplication> app;
    // Kept because several tests replace the user's ini file and have to name the same database
    // again.
    std::string database;
    DataSourceViewHost host;
    // Null until a test calls CreateView; Tree and the helpers built on it dereference it without
    // asking.
    std::unique_ptr<CDataSourceView> view;
};

// The Oracle names are stored in the opposite order and with one capital, so the expected list can
// only come from a sort that ignores case.
TEST_F(DataSourceViewTest, KindRootsAndDataSourcesStandSortedIgnoringCase) {
    StoreOracleDefinition("ora_b", "orb");
    StoreOracleDefinition("Ora_a", "ora");
    CreateView();
    EXPECT_EQ(Children(TVI_ROOT), (Texts{"JDBC", "ODBC", "Oracle"}));
    EXPECT_EQ(Children(view->GetOracleRoot()), (Texts{"Ora_a", "ora_b"}));

    // The ODBC root also lists data sources that SetUp did not write, such as corvane_lite. So the
    // test looks for the names it knows and checks the order of the whole list instead of
    // comparing it with a fixed one.
    const Texts odbc = Children(view->GetODBCRoot());
    for (const char* name : {"dsv_lite", "dsv_b", "DSV_A", "dsv_bad", "corvane_lite"})
        EXPECT_NE(std::find(odbc.begin(), odbc.end(), name), odbc.end()) << name;
    // The comparison must be strictly less: is_sorted needs a strict order, and with it names that
    // differ only in case count as equal and may stand in either order.
    EXPECT_TRUE(std::is_sorted(odbc.begin(), odbc.end(), [](const auto& a, const auto& b) {
        return CString(a.c_str()).CompareNoCase(b.c_str()) < 0;
    }));
    // Every data source is unloaded: one placeholder child, its definition read.
    const HTREEITEM lite = ODBC("dsv_lite");
    ASSERT_NE(lite, nullptr);
    // The placeholder gives the node a child and so something to expand before its tables are
    // known. Other tests use this same text as the sign that a node is still unloaded.
    EXPECT_EQ(Children(lite), (Texts{"mydumytableitem"}));
    auto* info = reinterpret_cast<CDSInfo*>(Tree().GetItemData(lite));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_strUID, "tester");
    EXPECT_FALSE(info->m_dwTablesLoaded);
    EXPECT_EQ(Images(lite), std::make_pair(int(kImageODBC), int(kImageODBCSelected)));
    EXPECT_EQ(view->GetImageList().GetImageCount(), 17);
    // The driver description is found by the exact name; the same name in capitals gives an empty
    // text, although the tree sorts without regard to case.
    EXPECT_EQ(view->GetDriverName("dsv_lite"), CString(GetODBCDriverDescription("dsv_lite")));
    EXPECT_TRUE(view->GetDriverName("DSV_LITE").IsEmpty());
}

TEST_F(DataSourceViewTest, EqualNamesKeepTheirArrivalOrderAndNewOnesFindTheirPlace) {
    // Adds dsv_a beside the DSV_A of SetUp. The two compare as equal when case is ignored, so only
    // their order in the file can decide which comes first.
    ODBCIniFiles::Set(ReadFile(ODBCIniFiles::UserIni()) +
                      "\n[dsv_a]\nDriver=CorvaneSQLite\n\n[dsv_c]\nDriver=CorvaneSQLite\n");
    CreateView();
    Texts odbc = Children(view->GetODBCRoot());
    const auto upper = std::find(odbc.begin(), odbc.end(), "DSV_A");
    const auto lower = std::find(odbc.begin(), odbc.end(), "dsv_a");
    ASSERT_NE(lower, odbc.end());
    // A distance of exactly one means that dsv_a stands directly after DSV_A, with nothing between
    // them.
    EXPECT_EQ(lower - upper, 1);

    // New through the ODBC dialog: the new data source stands at its sorted place, with no
    // driver description until the view is made again.
    RegisterODBCDataSourceDialog();
    corvane::afx::ExpectDialog(IDD_ODBC_DATA_SOURCE, [](CDialog& d) {
        d.SetDlgItemText(IDC_ODBC_NAME, "dsv_bb");
        return IDOK;
    });
    Focus(view->GetODBCRoot());
    // New takes its kind from the focused root, so the ODBC dialog opens here. The dialog was
    // scripted beforehand because the command returns only after it has closed.
    view->DoCommand(ID_DATASOURCE_NEW);
    corvane::modal::VerifyAndClear();
    // TearDown does not clear this seam, so the test that registered the dialog takes it out
    // again.
    DataSourceDialogServices().runODBCDataSource = nullptr;
    odbc = Children(view->GetODBCRoot());
    const auto added = std::find(odbc.begin(), odbc.end(), "dsv_bb");
    ASSERT_NE(added, odbc.end());
    // Both neighbours are checked, as the sorted place is dsv_bad, dsv_bb, dsv_c: the sixth letter
    // puts "bb" after "ba", and "b" comes before "c" one letter earlier. Both exist in the ini
    // file, so there is an entry on either side to read.
    EXPECT_EQ(*(added - 1), "dsv_bad");
    EXPECT_EQ(*(added + 1), "dsv_c");
    EXPECT_TRUE(view->GetDriverName("dsv_bb").IsEmpty());
}

TEST_F(DataSourceViewTest, ExpandingConnectsAndShowsTablesColumnsAndLabel) {
    // The user's flags override the catalogue's: zeta's first column is its key by default,
    // the second is not. They are kept under the loaded node's label.
    HKEY key = nullptr;
    // Written before the view exists, since the flags are read when the tables are loaded. Column
    // a gets 0 and b gets 1, the reverse of what zeta would show by default, so an ignored flag is
    // noticed.
    ASSERT_EQ(
        RegCreateKeyA(HKEY_CURRENT_USER, PrimaryKeyKey("dsv_lite (tester)", "zeta").c_str(), &key),
        ERROR_SUCCESS);
    for (const auto& [column, flag] :
         {std::make_pair("a", DWORD(0)), std::make_pair("b", DWORD(1))})
        RegSetValueExA(key, column, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag),
                       sizeof flag);
    RegCloseKey(key);

    CreateView();
    HTREEITEM lite = ODBC("dsv_lite");
    ExpandByKey(lite);
    // Finding the node under its new text is itself the check that loading added the user id to
    // the label.
    lite = ODBC("dsv_lite (tester)");
    ASSERT_NE(lite, nullptr);
    EXPECT_TRUE(Tree().IsExpanded(lite));
    EXPECT_EQ(Children(lite), (Texts{"alpha_t", "Customers", "orders", "zeta"}));
    EXPECT_EQ(Children(Child(lite, "orders")), (Texts{"id", "item", "qty"}));
    auto* info = reinterpret_cast<CDSInfo*>(Tree().GetItemData(lite));
    EXPECT_TRUE(info->m_dwTablesLoaded);
    // The bare name stays available behind the changed label; that is what the ODBC driver manager
    // knows the data source by.
    EXPECT_EQ(view->GetDataSourceName(lite), "dsv_lite");

    const HTREEITEM zeta = Child(lite, "zeta");
    // alpha_t has no stored flags, so its first column shows the default, a key. In zeta the
    // stored 0 takes the key image from a and the stored 1 gives it to b.
    EXPECT_EQ(Images(Child(Child(lite, "alpha_t"), "x")), std::make_pair(int(kImageKeyColumn), 7));
    EXPECT_EQ(Images(Child(zeta, "a")), std::make_pair(int(kImageColumn), 5));
    EXPECT_EQ(Images(Child(zeta, "b")), std::make_pair(int(kImageKeyColumn), 7));
    EXPECT_EQ(Images(zeta), std::make_pair(int(kImageTable), int(kImageTableSelected)));

    // Tool tips of each level.
    EXPECT_EQ(view->GetItemTipText(view->GetODBCRoot()), "");
    EXPECT_EQ(view->GetItemTipText(lite), "ODBC:" + CString(GetODBCDriverDescription("dsv_lite")));
    // The tip is the owner, a colon and the table. A SQLite table has no owner, so the text begins
    // with the colon; the PostgreSQL test shows the form with one, "dsv_north:stock".
    EXPECT_EQ(view->GetItemTipText(Child(lite, "orders")), ":orders");
    const CString item = view->GetItemTipText(Child(Child(lite, "orders"), "item"));
    // ":Not Null" has nine characters, so finding it at length minus nine means that the tip ends
    // with it. The type's own spelling is left to the driver, and only the length (30) is looked
    // for in it.
    EXPECT_EQ(item.Find(":Not Null"), item.GetLength() - 9) << item.GetString();
    EXPECT_NE(item.Find("(30)"), -1) << item.GetString();

    // The name of the data source under the focus, whatever level has the focus.
    Focus(Child(Child(lite, "orders"), "qty"));
    EXPECT_EQ(view->GetSelectedDataSourceName(), "dsv_lite (tester)");
}

// Makes a data source current by its description, then looks up tables and columns in it. The
// kind, host and user id are enough to find it: the definition here carries neither name nor
// password.
TEST_F(DataSourceViewTest, TheCurrentDataSourceAndItsCatalogue) {
    CreateView();
    CDSPref definition;
    definition.m_dwKind = kSourceODBC;
    definition.m_strHost = "dsv_lite";
    definition.m_strUID = "tester";
    EXPECT_TRUE(view->SelectDataSource(&definition));
    CDSInfo* current = view->GetCurrentDataSource();
    ASSERT_NE(current, nullptr);
    // The record keeps the bare name even after loading; only the node's label carries the user
    // id.
    EXPECT_EQ(current->m_strName, "dsv_lite");
    EXPECT_TRUE(view->IsDataSourceLoaded(&definition));
    EXPECT_EQ(Tree().GetItemState(current->m_hTreeItem, TVIS_BOLD), UINT(TVIS_BOLD));
    EXPECT_TRUE(Tree().IsExpanded(view->GetODBCRoot()));
    EXPECT_TRUE(Tree().IsExpanded(current->m_hTreeItem));

    struct Case {
        const char* name;
        const char* found;
    };
    // A name without an owner matches any table of that name, and an empty owner, as in
    // ".customers", matches a table that has none. A wrong owner finds nothing, even though a
    // table called orders exists.
    for (const Case& c : {Case{"ORDERS", "orders"}, Case{".customers", "Customers"},
                          Case{"nobody.orders", nullptr}, Case{"nothing", nullptr}}) {
        SCOPED_TRACE(c.name);
        const CTableInfo* table = view->FindCurrentTable(c.name);
        EXPECT_EQ(table != nullptr ? std::string(table->m_strName.GetString()) : "<none>",
                  c.found != nullptr ? c.found : "<none>");
    }
    const CColumnInfo* column = view->FindCurrentColumn("Orders", "ITEM");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->m_strColumnName, "item");
    EXPECT_EQ(view->FindCurrentColumn("orders", "none"), nullptr);

    // Through the shell's seam: a description of the same data source, records of the catalogue.
    const TSourceDescriptor* described = view->GetCurrent();
    ASSERT_NE(described, nullptr);
    EXPECT_STREQ(described->host.GetString(), "dsv_lite");
    const TColumnCatalogRec* record = view->FindColumn("orders", "qty");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->column, "qty");

    // Another user id is another data source: nothing is current.
    definition.m_strUID = "other";
    // The host is the same and only the user id differs, so this shows that the user id is part of
    // a data source's identity. The lookups then answer null and do not fall back to the previous
    // data source.
    view->SetCurrentDataSource(&definition);
    EXPECT_EQ(view->GetCurrentDataSource(), nullptr);
    EXPECT_EQ(view->GetCurrentTableList(), nullptr);
    EXPECT_EQ(view->FindCurrentTable("orders"), nullptr);
}

TEST_F(DataSourceViewTest, AFailedConnectionIsReportedEachTimeAndRetried) {
    CreateView();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Scripted before the key is pressed, because the box is answered while the expansion
        // runs. It is expected in both rounds: the failure flag set by the first must not keep the
        // second from trying again.
        corvane::modal::ExpectMessageBox("Couldn't connect to the data source \"dsv_bad\"", IDOK);
        const HTREEITEM bad = ODBC("dsv_bad");
        ExpandByKey(bad);
        corvane::modal::VerifyAndClear();
        EXPECT_FALSE(Tree().IsExpanded(bad));
        auto* info = reinterpret_cast<CDSInfo*>(Tree().GetItemData(bad));
        EXPECT_TRUE(info->m_dwConnectFailed);
        EXPECT_FALSE(info->m_dwTablesLoaded);
        // The placeholder has to survive the failure. Without it the node would have no child left
        // and could not be expanded for another try.
        EXPECT_EQ(Children(bad), (Texts{"mydumytableitem"}));
    }
}

// A data source that asks for its login each time is opened with its own settings first: a
// SQLite file needs no user name or password, so no dialog comes.
TEST_F(DataSourceViewTest, ADataSourceNeedingNoLoginOpensWithoutTheDialog) {
    CreateView();
    const HTREEITEM node = ODBC("dsv_b");
    ASSERT_NE(node, nullptr);
    // The precondition of the test: if the data source did not ask for its login, an expansion
    // without a dialog would prove nothing.
    ASSERT_TRUE(reinterpret_cast<CDSInfo*>(Tree().GetItemData(node))->m_bAskEachTime);
    ExpandByKey(node);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_TRUE(Tree().IsExpanded(node));
    EXPECT_EQ(Children(node), (Texts{"alpha_t", "Customers", "orders", "zeta"}));
}

// PostgreSQL through psqlODBC refuses a missing or wrong stored password: the login is asked;
// Cancel leaves the node as it was, and a login remembered goes to the stored definition.
TEST_F(DataSourceViewTest, ALoginRefusedByTheServerAsksAndRememberedIsStored) {
    std::string why;
    // Where no PostgreSQL server can be had the test is skipped with the reason, not failed.
    const corvane::test::PostgresServer* server = ODBCTestConfig::EnsurePostgres(&why);
    if (server == nullptr)
        GTEST_SKIP() << why;
    // A table to load once the login is taken.
    corvane::test::RunSqlOutside(server,
                                 "CREATE TABLE IF NOT EXISTS dsv_login_probe (id integer);\n");
    const std::string user = server->user;
    struct Case {
        const char* what;
        const char* storedPassword;
    };
    const Case cases[] = {{"no stored password", ""}, {"a wrong stored password", "wrong-one"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Saved again under the same name in each round, so the view made next reads the new
        // password. Without the ask-each-time flag set here the login dialog would not be offered.
        StoreODBCDefinition(corvane::test::kPostgresDsn, user.c_str(), c.storedPassword, TRUE);
        CreateView();
        const HTREEITEM node = ODBC(corvane::test::kPostgresDsn);
        ASSERT_NE(node, nullptr);
        // Remember is ticked but the dialog is cancelled, so nothing typed may take effect: the
        // node stays collapsed with its placeholder and the next view is asked again.
        AnswerLogin(user.c_str(), "", TRUE, IDCANCEL);
        ExpandByKey(node);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        EXPECT_FALSE(Tree().IsExpanded(node));
        EXPECT_EQ(Children(node), (Texts{"mydumytableitem"}));
        DestroyView();
    }

    CreateView();
    // Looked up for use, the login is asked as well; Cancel refuses the data source, OK
    // without "remember" keeps the typed user for this run only.
    CDSPref definition;
    // The last argument TRUE allows the lookup to ask for a login. The first answer cancels and
    // the lookup fails; the same call with a good login then succeeds, so a cancel is not held
    // against the data source.
    AnswerLogin(user.c_str(), "", FALSE, IDCANCEL);
    EXPECT_FALSE(
        view->LookupDataSource(corvane::test::kPostgresDsn, kSourceODBC, &definition, TRUE));
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    AnswerLogin(user.c_str(), server->password.c_str(), FALSE, IDOK);
    EXPECT_TRUE(
        view->LookupDataSource(corvane::test::kPostgresDsn, kSourceODBC, &definition, TRUE));
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_EQ(definition.m_strUID, user.c_str());
    // The login was taken without "remember", so the definition now has the typed user but goes on
    // asking each time.
    EXPECT_TRUE(definition.m_bAskEachTime);
    // A new view starts from the stored definition. The dialog scripted next must come once more,
    // which shows that the login accepted without "remember" was not stored.
    DestroyView();

    CreateView();
    AnswerLogin(user.c_str(), server->password.c_str(), TRUE, IDOK);
    ExpandByKey(ODBC(corvane::test::kPostgresDsn));
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    const std::string label = std::string(corvane::test::kPostgresDsn) + " (" + user + ")";
    const HTREEITEM node = ODBC(label.c_str());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(Tree().IsExpanded(node));
    // Remembered: the stored definition no longer asks.
    TODBCDSrcManager manager;
    CDSPref stored;
    CString name = corvane::test::kPostgresDsn;
    ASSERT_EQ(manager.LoadDataSource(name, &stored), 0);
    EXPECT_FALSE(stored.m_bAskEachTime);
    EXPECT_EQ(stored.m_strUID, user.c_str());
    EXPECT_EQ(stored.m_strPWD, server->password.c_str());
}

// Without a login dialog a data source that asks for a login is opened with its own settings:
// a SQLite file needs no more; one that cannot be opened so says that the login cannot be asked.
TEST_F(DataSourceViewTest, WithoutALoginDialogTheDataSourcesOwnSettingsAreTried) {
    DataSourceDialogServices().runDataSourceLogin = nullptr;
    // Replaces the whole user file. Neither name has a definition of the studio's own, so both ask
    // for a login; they differ only in whether the driver can open the database.
    ODBCIniFiles::Set("[dsv_b]\nDriver=CorvaneSQLite\nDatabase=" + database +
                      "\n\n[dsv_locked]\nDriver=CorvaneSQLite\nDatabase=/nonexistent-dir/x.db\n");
    CreateView();
    const HTREEITEM open = ODBC("dsv_b");
    ASSERT_NE(open, nullptr);
    ExpandByKey(open);
    EXPECT_TRUE(Tree().IsExpanded(open));
    EXPECT_EQ(Children(open), (Texts{"alpha_t", "Customers", "orders", "zeta"}));
    const HTREEITEM orders = Child(open, "orders");
    EXPECT_EQ(Children(orders), (Texts{"id", "item", "qty"}));
    EXPECT_EQ(Images(Child(orders, "id")).first, int(kImageKeyColumn));
    EXPECT_EQ(Images(Child(orders, "item")).first, int(kImageColumn));

    // Not the text a plain failed connection gives. dsv_bad asks for no login and reports that it
    // could not connect; this one should have asked, and the message says that it could not.
    corvane::modal::ExpectMessageBox("\"dsv_locked\" could not be opened without a login", IDOK);
    const HTREEITEM locked = ODBC("dsv_locked");
    ASSERT_NE(locked, nullptr);
    ExpandByKey(locked);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_FALSE(Tree().IsExpanded(locked));
    EXPECT_EQ(Children(locked), (Texts{"mydumytableitem"}));
}

TEST_F(DataSourceViewTest, CommandsFollowTheFocusAndTheSelection) {
    // Every dialog of the commands is there: the ODBC definition's and the table choice.
    RegisterODBCDataSourceDialog();
    // The stub only has to be present, since the command is offered when there is a dialog for it.
    // It is not run here and is taken out again below.
    DataSourceDialogServices().runSelectTables = [](const CString&, const CString&, const CString&,
                                                    CObList*) -> CObList* { return nullptr; };
    CreateView();
    HTREEITEM lite = ODBC("dsv_lite");
    ExpandByKey(lite);
    lite = ODBC("dsv_lite (tester)");
    const HTREEITEM orders = Child(lite, "orders");
    const HTREEITEM id = Child(orders, "id");
    const HTREEITEM bad = ODBC("dsv_bad");

    struct Case {
        const char* what;
        std::vector<HTREEITEM> selected;  // the last one has the focus
        std::vector<UINT> enabled;
    };
    // The expected lists hold the command numbers that stay enabled. A loaded and an unloaded data
    // source differ in 33048 alone, and with two data sources only 33046 remains, as the others
    // work on a single item.
    const std::vector<Case> cases = {
        {"kind root", {view->GetODBCRoot()}, {}},
        {"loaded data source", {lite}, {33045, 33046, 33048, 33049}},
        {"unloaded data source", {bad}, {33045, 33046, 33049}},
        {"two data sources", {bad, lite}, {33046}},
        {"table", {orders}, {}},
        {"column", {id}, {33051}},
        {"two columns", {id, Child(orders, "qty")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree().ClearSelection(nullptr, TRUE);
        for (HTREEITEM h : c.selected)
            Tree().SelectItem(h, TVXSEL_SELECT | TVXSEL_CARET);
        std::vector<UINT> enabled;
        // Scans the whole range and not just the expected numbers, so 33047 and 33050, which no
        // case lists, must stay disabled throughout.
        for (UINT cmd = 33045; cmd <= 33051; ++cmd) {
            if (view->IsCommandEnabled(cmd))
                enabled.push_back(cmd);
        }
        EXPECT_EQ(enabled, c.enabled);
        // A new data source of a named kind can always be defined; New DataSource needs a kind
        // root to add to.
        for (UINT cmd : {ID_DATASOURCE_NEW_JDBC, ID_DATASOURCE_NEW_ODBC, ID_DATASOURCE_NEW_ORACLE})
            EXPECT_TRUE(view->IsCommandEnabled(cmd));
        // Only the first case selects the kind root, so New is expected there and must be refused
        // in the other six.
        EXPECT_EQ(view->IsCommandEnabled(ID_DATASOURCE_NEW) != FALSE,
                  c.selected.front() == view->GetODBCRoot());
    }
    DataSourceDialogServices().runSelectTables = nullptr;
    DataSourceDialogServices().runODBCDataSource = nullptr;

    // Primary Key: checked by the column's flag, toggled into the registry and the images.
    Focus(Child(orders, "qty"));
    EXPECT_FALSE(view->IsPrimaryKeyChecked());
    // qty is no key by default, so the first toggle sets the flag. The check mark, the node's
    // image and the registry value must all change together.
    view->DoCommand(ID_DATASOURCE_PRIMARY_KEY);
    EXPECT_TRUE(view->IsPrimaryKeyChecked());
    EXPECT_EQ(Images(Child(orders, "qty")), std::make_pair(int(kImageKeyColumn), 7));
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyA(HKEY_CURRENT_USER, PrimaryKeyKey("dsv_lite (tester)", "orders").c_str(), &key),
        ERROR_SUCCESS);
    // Starts as a value the flag cannot have, so a query that wrote nothing would not pass for a
    // stored 1.
    DWORD value = 7;
    DWORD size = sizeof value;
    EXPECT_EQ(
        RegQueryValueExA(key, "qty", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(value, 1u);
}

TEST_F(DataSourceViewTest, TheContextMenuLeadsWithTheKindsNewEntry) {
    // The entries read the prompts of the studio's string table, as in the program.
    RegisterShellResources();
    CreateView();
    struct Case {
        HTREEITEM focus;
        UINT first;
        const char* text;
        bool greyed;
    };
    const Case cases[] = {
        {view->GetOracleRoot(), 33043, "Create a new Oracle data source", true},
        {view->GetJDBCRoot(), 33041, "Create a new JDBC data source", true},
        {ODBC("dsv_bad"), 33042, "Create a new ODBC data source", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Focus(c.focus);
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        view->FillContextMenu(&menu, 0, 0);
        EXPECT_EQ(menu.GetMenuItemID(0), c.first);
        CString text;
        menu.GetMenuString(0, text, MF_BYPOSITION);
        EXPECT_EQ(text, c.text);
        for (UINT cmd : {33045u, 33046u, 33048u, 33049u, 33051u}) {
            // EnableMenuItem returns the state from before the call, which is the one to check;
            // that it also enables the entry does not matter, as each case fills a menu of its
            // own. Only the kind root greys entries here: for dsv_bad 33048 and 33051 stand
            // ungreyed, although IsCommandEnabled refuses them for that same node.
            const UINT state = menu.EnableMenuItem(cmd, MF_BYCOMMAND | MF_ENABLED);
            EXPECT_EQ((state & MF_GRAYED) != 0, c.greyed) << cmd;
        }
        // The shared entries stay at the end.
        EXPECT_EQ(menu.GetMenuItemID(int(menu.GetMenuItemCount()) - 1), 32888u);
    }
}

TEST_F(DataSourceViewTest, DeleteAsksPerItemAndCtrlSkipsTheQuestion) {
    for (const char* name : {"ora_1", "ora_2", "ora_3", "ora_4"})
        StoreOracleDefinition(name, name);
    CreateView();
    const HTREEITEM root = view->GetOracleRoot();
    // Yes, no and yes for three of the four: ora_2 stays by the answer and ora_4 because it was
    // not selected. The count in the store is checked too, so a node cannot vanish while its
    // definition remains.
    Select({Child(root, "ora_1"), Child(root, "ora_2"), Child(root, "ora_3")});
    corvane::modal::ExpectMessageBox("remove the ora_1 data source", IDYES);
    corvane::modal::ExpectMessageBox("remove the ora_2 data source", IDNO);
    corvane::modal::ExpectMessageBox("remove the ora_3 data source", IDYES);
    view->DoCommand(ID_DATASOURCE_DELETE);
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Children(root), (Texts{"ora_2", "ora_4"}));
    CDSBasicInfoArray stored;
    TOCIDSrcManager().EnumDataSources(&stored);
    EXPECT_EQ(stored.GetSize(), 2);

    // With Ctrl down nothing is asked; the Delete key in the tree deletes too.
    BYTE keys[256] = {};
    // The high bit of a key's byte marks it as down.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    Select({Child(root, "ora_4")});
    // Given to PreTranslateMessage directly, the way the message loop would offer it; TRUE means
    // the view took the key and the tree must not see it. No question is scripted, so one that
    // came would be noticed.
    MSG message{Tree().GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0, 0, {0, 0}};
    EXPECT_TRUE(view->PreTranslateMessage(&message));
    // Ctrl goes up again before anything else can read the key state.
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(Children(root), (Texts{"ora_2"}));
}

TEST_F(DataSourceViewTest, ADataSourceThatCannotBeRemovedKeepsItsNode) {
    CreateView();
    const HTREEITEM locked = ODBC(corvane::test::kSystemLockedDsn);
    ASSERT_NE(locked, nullptr);
    Select({locked});
    // The order of the two boxes is part of the check: first the question, then, after the yes,
    // the report that the removal failed.
    corvane::modal::ExpectMessageBox("remove the corvane_sys_locked data source", IDYES);
    corvane::modal::ExpectMessageBox("\"corvane_sys_locked\" could not be removed", IDOK);
    {
        // The braces limit how long the file refuses writing, so it is writable again before the
        // test goes on and TearDown restores it. The test means nothing unless the refusal really
        // works, hence the check with Holds.
        UnwritableFile file(ODBCIniFiles::SystemIni());
        ASSERT_TRUE(file.Holds());
        view->DeleteSelectedDataSources();
    }
    corvane::modal::VerifyAndClear();
    // The same handle and not just the same label: the node was left alone, not removed and made
    // again.
    EXPECT_EQ(ODBC(corvane::test::kSystemLockedDsn), locked);

    // An Oracle definition the registry refuses to remove says so as well.
    StoreOracleDefinition("ora_kept", "kept");
    DestroyView();
    CreateView();
    const HTREEITEM kept = Child(view->GetOracleRoot(), "ora_kept");
    ASSERT_NE(kept, nullptr);
    Select({kept});
    corvane::modal::ExpectMessageBox("remove the ora_kept data source", IDYES);
    corvane::modal::ExpectMessageBox("\"ora_kept\" could not be removed", IDOK);
    {
        // The registry's files live in this folder, so blocking it makes the removal of an Oracle
        // definition fail in the same way the read-only ini file did for ODBC.
        UnwritableFolder folder(corvane::ConfigDir() + "/registry");
        view->DeleteSelectedDataSources();
    }
    corvane::modal::VerifyAndClear();
    EXPECT_NE(Child(view->GetOracleRoot(), "ora_kept"), nullptr);
}

TEST_F(DataSourceViewTest, RenamingAnOracleDataSourceMovesItsNode) {
    for (const char* name : {"ora_b", "ora_d"})
        StoreOracleDefinition(name, name);
    CreateView();
    const HTREEITEM root = view->GetOracleRoot();
    Focus(Child(root, "ora_d"));
    // The answers are the new name and the new host. From ora_d to ora_a the node has to move from
    // behind ora_b to the front, so the expected order shows that it was sorted in again.
    corvane::test::AnswerDataSourceDialog(corvane::test::kTestOracleDialog, {"ora_a", "host_a"},
                                          IDOK);
    view->DoCommand(ID_DATASOURCE_MODIFY);
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Children(root), (Texts{"ora_a", "ora_b"}));
    const auto* info = reinterpret_cast<CDSInfo*>(Tree().GetItemData(Child(root, "ora_a")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_strHost, "host_a");
    EXPECT_FALSE(info->m_dwTablesLoaded);

    // Edited in place: the node stays, unloaded.
    Focus(Child(root, "ora_b"));
    // A null answer leaves that field as it is, so here only the host changes and the node keeps
    // its name and place.
    corvane::test::AnswerDataSourceDialog(corvane::test::kTestOracleDialog, {nullptr, "host_b2"},
                                          IDOK);
    view->DoCommand(ID_DATASOURCE_MODIFY);
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Children(root), (Texts{"ora_a", "ora_b"}));
    EXPECT_EQ(reinterpret_cast<CDSInfo*>(Tree().GetItemData(Child(root, "ora_b")))->m_strHost,
              "host_b2");
}

TEST_F(DataSourceViewTest, ToolTipsAreCutInsideTheirBuffer) {
    // "Oracle:" and 120 letters make 127 characters, more than the tip can hold. One place of the
    // buffer is kept for the closing zero, so the text stops at kDataSourceTipSize - 1.
    const std::string host(120, 'h');
    StoreOracleDefinition("ora_long", host.c_str());
    CreateView();
    const CString tip = view->GetItemTipText(Child(view->GetOracleRoot(), "ora_long"));
    EXPECT_EQ(tip.GetLength(), kDataSourceTipSize - 1);
    EXPECT_EQ(tip, CString(("Oracle:" + host).substr(0, kDataSourceTipSize - 1).c_str()));
}

TEST_F(DataSourceViewTest, AColumnWithoutANodeWritesNoKey) {
    CreateView();
    // A dump of the whole user hive is compared before and after, so a key written anywhere in it
    // is caught, not only one in the expected place.
    const std::string before = corvane::registry::DumpHive(HKEY_CURRENT_USER);
    // A column the properties page changed that the tree does not show.
    CColumnInfo column;
    column.m_strColumnName = "loose";
    column.m_strTableName = "t";
    column.m_bKey = TRUE;
    // The column travels by address in the lParam. Its name and table are filled in but it belongs
    // to no node, so there is no data source to file its key flag under.
    app->GetBroadcast().Broadcast(kBroadcastDataSourceProperties, reinterpret_cast<LPARAM>(&column),
                                  FALSE);
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_CURRENT_USER), before);
    EXPECT_FALSE(view->UpdateColumnItem(&column));
}

// "owner.table: column ..." for each entry of the clipboard.
std::string ClipboardText(const TDSInfoClipboard& clipboard) {
    // For Customers with two columns and orders with one the result is "Customers: cid name |
    // orders: qty". The bar stands only between entries, and a table without an owner shows no
    // leading dot.
    std::string out;
    for (int i = 0; i < clipboard.GetCount(); ++i) {
        const CTableInfo* entry = clipboard.GetAt(i);
        out += (i > 0 ? " | " : "") + entry->GetQualifiedName().Str() + ":";
        for (POSITION at = entry->m_lstColumns.GetHeadPosition(); at != nullptr;)
            out +=
                " " +
                static_cast<CColumnInfo*>(entry->m_lstColumns.GetNext(at))->m_strColumnName.Str();
    }
    return out;
}

// Takes no action of its own on a drop; the tests watch its messages with a spy. It also serves as
// a second focusable window in the Edit Delete test.
class DataSourceDropTarget : public CWnd {};

// The lParam of the drop the window received.
LPARAM Delivered(const corvane::win::MessageSpy& spy) {
    // Returns the first drop found. A missing one gives -1 and not 0, since 0 is a real result: it
    // is what a drop of items from two data sources delivers.
    for (const MSG& message : spy.Messages()) {
        if (message.message == WM_DRAGDROP_DATA)
            return message.lParam;
    }
    return -1;
}

// Starts each test with two loaded data sources and a window to drop on, so that items from one
// and from both can be dragged.
class DataSourceViewDrag : public DataSourceViewTest {
protected:
    void SetUp() override {
        DataSourceViewTest::SetUp();
        // Without a definition DSV_A would count as asking for its login. It is stored with an
        // empty user id before CreateView, so the view reads it.
        StoreODBCDefinition("DSV_A", "");
        CreateView();
        ASSERT_TRUE(target.CreateEx(0, nullptr, "Target", WS_CHILD | WS_VISIBLE, 310, 10, 100, 100,
                                    host.GetSafeHwnd(), nullptr));
        for (const char* name : {"dsv_lite", "DSV_A"}) {
            ExpandByKey(ODBC(name));
        }
        lite = ODBC("dsv_lite (tester)");
        // DSV_A has no user id, so its label is the same after loading, while dsv_lite has to be
        // looked up under its new one.
        other = ODBC("DSV_A");
        ASSERT_NE(lite, nullptr);
        ASSERT_NE(other, nullptr);
    }
    // A drag that a failed check broke off could still hold the mouse, so the capture is released
    // first. The target is a child of the host and has to go before the base class destroys that.
    void TearDown() override {
        ::ReleaseCapture();
        if (::IsWindow(target.GetSafeHwnd()))
            target.DestroyWindow();
        DataSourceViewTest::TearDown();
    }
    // A move names no button of its own but says which are held, and a release reports the left
    // button while the held ones are already empty. Sent and not posted, so the tree has handled
    // the event when this returns.
    void Mouse(QEvent::Type type, CPoint at, Qt::MouseButtons buttons) {
        QWidget* client = Tree().GetClientWidget();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at.x, at.y), client->mapToGlobal(QPointF(at.x, at.y)),
                          button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &event);
    }
    // The user presses on the item's label, drags past the threshold and lets go over the
    // window at its client point.
    void DragTo(HTREEITEM from, CWnd& over, CPoint point) {
        // Begins 4 pixels inside the label, because a press beside it would not take hold of the
        // item. The first move of 8 pixels passes the drag threshold and the second goes to the
        // target. The item must be visible, or it has no rectangle to start from.
        CRect label;
        ASSERT_TRUE(Tree().GetItemRect(from, TVXIR_LABEL, &label));
        const CPoint start(label.left + 4, label.CenterPoint().y);
        // From the target's client point to the screen and on to the tree's own coordinates, since
        // the tree gets all the events of the drag, even those far outside it.
        over.ClientToScreen(&point);
        Tree().ScreenToClient(&point);
        Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        Mouse(QEvent::MouseMove, CPoint(start.x + 8, start.y), Qt::LeftButton);
        Mouse(QEvent::MouseMove, point, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
        QTest::qWait(5);
    }

    DataSourceDropTarget target;
    HTREEITEM lite = nullptr;
    HTREEITEM other = nullptr;
};

TEST_F(DataSourceViewDrag, TablesAndColumnsTravelAsCopiesToTheWindowUnderTheDrop) {
    const HTREEITEM customers = Child(lite, "Customers");
    const HTREEITEM orders = Child(lite, "orders");
    // A whole table and a single column of another: the first brings all its columns along, the
    // second brings its table with just that column.
    Select({customers, Child(orders, "qty")});
    corvane::win::MessageSpy onTarget(target.GetSafeHwnd());
    corvane::win::MessageSpy onHost(host.GetSafeHwnd());
    corvane::win::MessageSpy onView(view->GetSafeHwnd());
    DragTo(customers, target, CPoint(20, 20));

    // The drop goes to the window under the pointer and to the tab's parent, once each, and not to
    // the tab itself. Both receive the address of the one shared clipboard.
    ASSERT_EQ(onTarget.Count(WM_DRAGDROP_DATA), 1);
    ASSERT_EQ(onHost.Count(WM_DRAGDROP_DATA), 1);
    EXPECT_EQ(onView.Count(WM_DRAGDROP_DATA), 0);
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    EXPECT_EQ(Delivered(onTarget), reinterpret_cast<LPARAM>(&clipboard));
    EXPECT_EQ(Delivered(onHost), reinterpret_cast<LPARAM>(&clipboard));
    EXPECT_EQ(ClipboardText(clipboard), "Customers: cid name | orders: qty");
    EXPECT_EQ(clipboard.m_pDataSource, reinterpret_cast<CDSInfo*>(Tree().GetItemData(lite)));
    CPoint drop(20, 20);
    // The clipboard keeps the drop point in screen coordinates, so the expected point is converted
    // before it is compared.
    target.ClientToScreen(&drop);
    EXPECT_EQ(clipboard.m_nDropX, drop.x);
    EXPECT_EQ(clipboard.m_nDropY, drop.y);
    // Copies: the tree's records are not the clipboard's.
    EXPECT_NE(clipboard.GetAt(0), reinterpret_cast<CTableInfo*>(Tree().GetItemData(customers)));
}

TEST_F(DataSourceViewDrag, AGridThatTakesColumnsShowsWhereTheDraggedOneWouldGo) {
    // A search builder's criteria grid beside the tree: it takes data-source items only.
    CCriteriaGridListCtrl grid;
    ASSERT_TRUE(
        grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(310, 120, 600, 300), &host, 1601));
    const HTREEITEM orders = Child(lite, "orders");
    // Only visible items have a rectangle to press on, so the table is opened and the column
    // scrolled into view before the press.
    Tree().Expand(orders, TVE_EXPAND);
    const HTREEITEM qty = Child(orders, "qty");
    Tree().EnsureVisible(qty);
    QTest::qWait(1);
    Select({qty});
    corvane::win::MessageSpy onGrid(grid.GetSafeHwnd());
    CRect label;
    ASSERT_TRUE(Tree().GetItemRect(qty, TVXIR_LABEL, &label));
    const CPoint start(label.left + 4, label.CenterPoint().y);
    // Turns a height inside the grid into a point in the tree's coordinates, the ones Mouse
    // expects. The column position stays at 40, well inside the grid.
    const auto overGrid = [&](int y) {
        CPoint point(40, y);
        grid.ClientToScreen(&point);
        Tree().ScreenToClient(&point);
        return point;
    };
    Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    Mouse(QEvent::MouseMove, CPoint(start.x + 8, start.y), Qt::LeftButton);
    // Two moves over the grid: one brings the pointer in and makes it ask what is carried, the
    // next moves it on, so both the entering and the moving can be seen.
    Mouse(QEvent::MouseMove, overGrid(60), Qt::LeftButton);
    Mouse(QEvent::MouseMove, overGrid(80), Qt::LeftButton);
    // The drag said what it carries, the grid took it and is told where the pointer goes.
    WPARAM word = 0xFFFF;
    for (const MSG& message : onGrid.Messages())
        if (message.message == WM_DRAGDROP_ENTER)
            word = message.wParam;
    EXPECT_EQ(word, kDragDataDataSource);
    EXPECT_EQ(view->SendMessage(WM_DRAGDROP_GETDATA, 0, 0),
              static_cast<LRESULT>(kDragDataDataSource));
    EXPECT_GE(onGrid.Count(WM_DRAGDROP_OVER), 1);
    // The pointer is the plain arrow over it, not the no-drop sign.
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
    // Let go: the drag leaves the grid and the grid has the column.
    Mouse(QEvent::MouseButtonRelease, overGrid(80), Qt::NoButton);
    QTest::qWait(5);
    EXPECT_GE(onGrid.Count(WM_DRAGDROP_LEAVE), 1);
    EXPECT_EQ(onGrid.Count(WM_DRAGDROP_DATA), 1);
    // The grid object lives on the stack while its parent window lives until TearDown, so its
    // window is destroyed before the object goes out of scope.
    grid.DestroyWindow();
}

TEST_F(DataSourceViewDrag, MixedDataSourcesDeliverNullAndDataSourcesDoNotDrag) {
    // The two tables belong to different data sources, and a clipboard can name only one. The drop
    // is still reported, but with 0 in place of the clipboard.
    Select({Child(lite, "orders"), Child(other, "zeta")});
    corvane::win::MessageSpy onTarget(target.GetSafeHwnd());
    DragTo(Child(lite, "orders"), target, CPoint(30, 30));
    ASSERT_EQ(onTarget.Count(WM_DRAGDROP_DATA), 1);
    EXPECT_EQ(Delivered(onTarget), 0);

    struct Case {
        const char* what;
        std::vector<HTREEITEM> selected;
        BOOL draggable;
    };
    const std::vector<Case> cases = {
        {"data source", {lite}, FALSE},
        {"data source and table", {lite, Child(lite, "zeta")}, FALSE},
        {"kind root", {view->GetODBCRoot()}, FALSE},
        {"table and column", {Child(lite, "zeta"), Child(Child(lite, "orders"), "id")}, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree().ClearSelection(nullptr, TRUE);
        for (HTREEITEM h : c.selected)
            Tree().SelectItem(h, TVXSEL_SELECT | TVXSEL_CARET);
        // The tree asks with this message whether a drag may start, and nonzero allows it. One
        // data source or kind root in the selection is enough to refuse, whatever else is
        // selected.
        EXPECT_EQ(view->SendMessage(WM_DRAGDROP_BEGIN, 0, 0) != 0, c.draggable != FALSE);
    }

    // A data source alone fills the clipboard with itself and no table.
    Select({other});
    // Called directly, since a data source cannot be dragged and so would never fill the clipboard
    // by way of the mouse.
    TDSInfoClipboard* filled = view->FillClipboardFromSelection(CPoint(1, 2));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetCount(), 0);
    EXPECT_EQ(filled->m_pDataSource, reinterpret_cast<CDSInfo*>(Tree().GetItemData(other)));
}

TEST_F(DataSourceViewDrag, SelectedItemsAsProjectItemsAndNames) {
    const HTREEITEM orders = Child(lite, "orders");
    // One item of each level, so each of the four item classes must appear, in the order of the
    // tree.
    Select({view->GetODBCRoot(), lite, orders, Child(orders, "id")});
    CProjectItemList items;
    EXPECT_EQ(view->GetSelectedItems(items, kProjectKindAll), 4);
    std::vector<std::string> kinds;
    for (POSITION at = items.GetHeadPosition(); at != nullptr;) {
        CProjectItem* item = items.GetNext(at);
        kinds.push_back(item->GetRuntimeClass()->m_lpszClassName + std::string(":") +
                        item->m_strName.Str());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "CProjectItemFolder:ODBC", "CProjectItemDataSource:dsv_lite (tester)",
                         "CProjectItemDataSourceTable:orders", "CProjectItemDataSourceColumn:id"}));
    auto* column = dynamic_cast<CDataSourceColumnProjectItem*>(items.GetTail());
    ASSERT_NE(column, nullptr);
    // Unlike the drag's clipboard, project items point at the tree's own records. They must be
    // given back with FreeSelectedItems before those nodes are reloaded or removed.
    EXPECT_EQ(column->m_pColumn,
              reinterpret_cast<CColumnInfo*>(Tree().GetItemData(Child(orders, "id"))));
    EXPECT_EQ(column->m_pDefinition, reinterpret_cast<void*>(Tree().GetItemData(lite)));
    view->FreeSelectedItems(items);
    EXPECT_TRUE(items.IsEmpty());

    // Only the data-source bit: the root is left out.
    EXPECT_EQ(view->GetSelectedItems(items, kProjectKindDataSource), 3);
    view->FreeSelectedItems(items);

    CStringList names;
    view->GetSelectedObjectNames(names);
    // Only the table and the column count as objects here; the root and the data source, though
    // selected, give no name.
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_EQ(names.GetHead(), "orders");
    EXPECT_EQ(names.GetTail(), "id");
    // Deleting needs a selection of data sources only. The mixed one is refused, the two data
    // sources selected next are accepted.
    EXPECT_FALSE(view->CanDelete());
    Select({lite, other});
    EXPECT_TRUE(view->CanDelete());
}

TEST_F(DataSourceViewTest, EditDeleteNeedsTheFocusInTheTab) {
    StoreOracleDefinition("ora_del", "ora_del");
    CreateView();
    DataSourceDropTarget editor;
    ASSERT_TRUE(editor.CreateEx(0, nullptr, "Editor", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 310, 10,
                                100, 100, host.GetSafeHwnd(), nullptr));
    Select({Child(view->GetOracleRoot(), "ora_del")});
    editor.SetFocus();
    // The data source is selected, but the focus is in the other window, so the command must not
    // delete it. No question is scripted, and the node has to be there afterwards.
    view->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    // Not the active tab of a workspace window: the broadcast leaves it alone too.
    app->GetBroadcast().Broadcast(kBroadcastWorkspace6005, 0, FALSE);
    EXPECT_NE(Child(view->GetOracleRoot(), "ora_del"), nullptr);

    // The same command with the same selection now works, so the focus alone made the difference.
    Tree().SetFocus();
    corvane::modal::ExpectMessageBox("remove the ora_del data source", IDYES);
    view->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Child(view->GetOracleRoot(), "ora_del"), nullptr);
    // A local window object again, destroyed before it goes out of scope ahead of its parent.
    editor.DestroyWindow();
}

TEST_F(DataSourceViewTest, DataSourceForUseAsksForTheLoginOnlyWhenNeeded) {
    CreateView();
    CDSPref definition;
    // Listed under another kind: not found, the definition untouched.
    EXPECT_FALSE(view->LookupDataSource("dsv_b", kSourceOracle, &definition, TRUE));
    EXPECT_TRUE(definition.IsUndefined());

    // No login allowed: usable as it is.
    EXPECT_TRUE(view->LookupDataSource("dsv_b", kSourceODBC, &definition, FALSE));
    EXPECT_EQ(definition.m_strHost, "dsv_b");
    EXPECT_TRUE(definition.m_bAskEachTime);

    // Login allowed: a SQLite file needs none, so none is asked.
    CDSPref fresh;
    EXPECT_TRUE(view->LookupDataSource("dsv_b", kSourceODBC, &fresh, TRUE));
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    EXPECT_TRUE(fresh.m_strUID.IsEmpty());
    EXPECT_TRUE(fresh.m_bAskEachTime);

    // Credentials from elsewhere reach the listed data source.
    fresh.m_strUID = "changed";
    fresh.m_bAskEachTime = FALSE;
    // The credentials find their data source although the user id in them differs from the one
    // listed, which was empty. The next lookup must return the new one.
    view->UpdateCredentials(&fresh);
    CDSPref again;
    EXPECT_TRUE(view->LookupDataSource("dsv_b", kSourceODBC, &again, TRUE));
    EXPECT_EQ(again.m_strUID, "changed");
}

TEST_F(DataSourceViewTest, SelectTablesAndReloadReplaceTheTables) {
    CreateView();
    ExpandByKey(ODBC("dsv_lite"));
    const HTREEITEM lite = ODBC("dsv_lite (tester)");
    Focus(lite);
    // The user keeps two of the tables.
    DataSourceDialogServices().runSelectTables = [](const CString&, const CString&, const CString&,
                                                    CObList* tables) {
        // The contract of the table dialog: the chosen tables are taken out of the list handed in
        // and returned in a new one. Each table must be in only one of the two lists, or it would
        // be owned twice.
        auto* chosen = new CObList;
        for (POSITION at = tables->GetHeadPosition(); at != nullptr;) {
            // GetNext moves the position on, so the table's own position is kept for RemoveAt.
            // Removing it leaves the position already fetched for the next one valid.
            const POSITION here = at;
            auto* table = static_cast<CTableInfo*>(tables->GetNext(at));
            if (table->m_strName == "zeta" || table->m_strName == "orders") {
                tables->RemoveAt(here);
                chosen->AddTail(table);
            }
        }
        return chosen;
    };
    view->DoCommand(ID_DATASOURCE_SELECT_TABLES);
    DataSourceDialogServices().runSelectTables = nullptr;
    EXPECT_EQ(Children(lite), (Texts{"orders", "zeta"}));
    EXPECT_EQ(Children(Child(lite, "orders")), (Texts{"id", "item", "qty"}));
    EXPECT_TRUE(Tree().IsExpanded(lite));

    Focus(lite);
    // Reload reads the database again, so all four tables are back: the choice of two narrowed
    // what the tree shows but is not kept as a filter.
    view->DoCommand(ID_DATASOURCE_RELOAD);
    EXPECT_EQ(Children(lite).size(), 4u);
    EXPECT_TRUE(Tree().IsExpanded(lite));
}

// PostgreSQL through psqlODBC: two schemas with a table of the same name, and a table without
// a primary key.
TEST_F(DataSourceViewTest, PostgreSQLTablesOfTheSameNameAreToldApartByTheirOwner) {
    std::string why;
    const corvane::test::PostgresServer* server = ODBCTestConfig::EnsurePostgres(&why);
    if (server == nullptr)
        GTEST_SKIP() << why;
    // Dropping the schemas first lets the test run again on a server that still has them. The two
    // stock tables have different columns, so a lookup that took the wrong one is noticed.
    corvane::test::RunSqlOutside(
        server,
        "DROP SCHEMA IF EXISTS dsv_north CASCADE; DROP SCHEMA IF EXISTS dsv_south CASCADE;\n"
        "CREATE SCHEMA dsv_north; CREATE SCHEMA dsv_south;\n"
        "CREATE TABLE dsv_north.stock (id integer PRIMARY KEY, qty integer);\n"
        "CREATE TABLE dsv_south.stock (code varchar(8) PRIMARY KEY, place varchar(20));\n"
        "CREATE TABLE dsv_south.notes (body varchar(80), stamp timestamp);\n");
    corvane::test::SetOption("NumofTables", 10000);
    TODBCDSrcManager manager;
    CDSPref definition;
    definition.m_dwKind = kSourceODBC;
    definition.m_strName = corvane::test::kPostgresDsn;
    definition.m_strHost = corvane::test::kPostgresDsn;
    definition.m_strUID = server->user.c_str();
    definition.m_strPWD = server->password.c_str();
    definition.m_bAskEachTime = FALSE;
    CString name = corvane::test::kPostgresDsn;
    ASSERT_EQ(manager.SaveDataSource(name, &definition), 0);

    CreateView();
    ExpandByKey(ODBC(corvane::test::kPostgresDsn));
    const std::string label = std::string(corvane::test::kPostgresDsn) + " (" + server->user + ")";
    const HTREEITEM node = ODBC(label.c_str());
    // The option is needed only while the tables load. It is taken back before the next ASSERT, so
    // a missing node cannot leave it set for later tests.
    corvane::test::SetOption("NumofTables", std::nullopt);
    ASSERT_NE(node, nullptr);
    std::vector<std::string> owners;
    // Both nodes read "stock", so the labels cannot tell them apart; the owner is read from the
    // tool tip, and it also decides their order.
    for (HTREEITEM h = Tree().GetChildItem(node); h != nullptr; h = Tree().GetNextSiblingItem(h)) {
        if (Tree().GetItemText(h) == "stock")
            owners.push_back(view->GetItemTipText(h).Str());
    }
    EXPECT_EQ(owners, (std::vector<std::string>{"dsv_north:stock", "dsv_south:stock"}));
    const HTREEITEM notes = Child(node, "notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(Children(notes), (Texts{"body", "stamp"}));

    CDSPref current;
    current.m_dwKind = kSourceODBC;
    current.m_strHost = corvane::test::kPostgresDsn;
    current.m_strUID = server->user.c_str();
    view->SetCurrentDataSource(&current);
    // The owner in front of the dot picks the table, again without regard to case. The bare name
    // takes the first match, which is the one of dsv_north.
    const CTableInfo* south = view->FindCurrentTable("DSV_SOUTH.Stock");
    ASSERT_NE(south, nullptr);
    EXPECT_EQ(south->m_strOwner, "dsv_south");
    EXPECT_EQ(view->FindCurrentTable("stock")->m_strOwner, "dsv_north");
    const CColumnInfo* place = view->FindCurrentColumn("dsv_south.stock", "PLACE");
    ASSERT_NE(place, nullptr);
    // Columns of equally named tables carry their owner, and so does their key's registry key.
    EXPECT_EQ(place->GetQualifiedTable(), "dsv_south.stock");
    // The record knows its node, so the right one of the two equally named tables gets the focus
    // without a search by label.
    Focus(place->m_hTreeItem);
    view->DoCommand(ID_DATASOURCE_PRIMARY_KEY);
    HKEY key = nullptr;
    // With an owner the table part of the key is "dsv_south.stock", so the flags of the two stock
    // tables cannot overwrite each other. A SQLite table is filed under its bare name.
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER,
                          (std::string(kDataSourcesRegistryRoot) + "\\ODBC\\" + label +
                           "\\PrimaryKeys\\dsv_south.stock")
                              .c_str(),
                          &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The entries of jdbc.ini, in file order.
Texts JdbcIniNames() {
    // Reads the file anew with a list of its own, so the result is what is on disk and not what
    // the view holds. Load reports a failure by throwing an int16_t, which becomes a text that no
    // test expects.
    JDBCCache list;
    list.filePath = JDBCDefinitionsPath().c_str();
    try {
        list.Load();
    } catch (int16_t) {
        return {"<unreadable>"};
    }
    Texts names;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.emplace_back(list.GetAt(i)->name.GetString());
    return names;
}

TEST_F(DataSourceViewTest, AJDBCChangeWritesTheSortedListOrKeepsTheOldFile) {
    corvane::EnsureDirectory(corvane::ConfigDir());
    {
        // Each name is set up twice, in jdbc.ini and as a definition in the registry, and in
        // unsorted order. The block ends the life of this list before the view makes its own.
        JDBCCache list;
        list.filePath = JDBCDefinitionsPath().c_str();
        for (const char* name : {"jz", "Ja", "jb"}) {
            auto* entry = new JDBCObject;
            entry->name = name;
            entry->driverClass = "org.sqlite.JDBC";
            entry->url = (std::string("jdbc:sqlite:/tmp/") + name + ".db").c_str();
            list.AddDefinition(entry);
            TJDBCDSrcManager manager;
            CDSPref definition;
            definition.m_dwKind = kSourceJDBC;
            definition.m_strHost = name;
            definition.m_bAskEachTime = FALSE;
            CString stored = name;
            ASSERT_EQ(manager.SaveDataSource(stored, &definition), 0);
        }
        ASSERT_TRUE(list.Save());
    }
    CreateView();
    const HTREEITEM root = view->GetJDBCRoot();
    EXPECT_EQ(Children(root), (Texts{"Ja", "jb", "jz"}));
    EXPECT_EQ(view->GetJDBCList()->GetCount(), 3u);
    EXPECT_EQ(Images(Child(root, "jb")), std::make_pair(int(kImageJDBC), int(kImageJDBCSelected)));

    // Without the Java bridge on its class path the Java side refuses; the list is written
    // sorted all the same.
    Select({Child(root, "jz")});
    // Three things happen in turn: the question, the refusal of the Java side, and the writing of
    // the list. The refusal is reported but does not stop the removal.
    corvane::modal::ExpectMessageBox("remove the jz data source", IDYES);
    corvane::modal::ExpectMessageBox("Init JAVE error!", IDOK);
    view->DeleteSelectedDataSources();
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(JdbcIniNames(), (Texts{"Ja", "jb"}));

    // A file that cannot be replaced stays as it was and the user is told; the list in memory
    // keeps what it has.
    const std::string before = ReadFile(JDBCDefinitionsPath());
    Select({Child(root, "jb")});
    corvane::modal::ExpectMessageBox("remove the jb data source", IDYES);
    corvane::modal::ExpectMessageBox("could not be written", IDOK);
    {
        // With the folder blocked the file cannot be replaced, so it must keep its old bytes, jb
        // included. The node and the entry in memory are gone all the same, which the checks after
        // it pin down.
        UnwritableFolder folder(corvane::ConfigDir());
        view->DeleteSelectedDataSources();
    }
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(ReadFile(JDBCDefinitionsPath()), before);
    EXPECT_EQ(Children(root), (Texts{"Ja"}));
    ASSERT_EQ(view->GetJDBCList()->GetCount(), 1u);
    EXPECT_STREQ(view->GetJDBCList()->GetAt(0)->name.GetString(), "Ja");
}

TEST_F(DataSourceViewTest, AJDBCListThatCouldNotBeReadIsNeverReplaced) {
    corvane::EnsureDirectory(corvane::ConfigDir());
    // Cut off in the middle of an element, so reading must fail. The view then has no full list,
    // and writing what it has would lose the entries it could not read.
    const std::string damaged = "<JDBCINI Version=\"0x00010000\"><DataSources><DataSource";
    ASSERT_TRUE(WriteFile(JDBCDefinitionsPath(), damaged));
    TJDBCDSrcManager manager;
    CDSPref definition;
    definition.m_dwKind = kSourceJDBC;
    definition.m_strHost = "jdbc_kept";
    CString name = "jdbc_kept";
    // The file yields no entry, so it is this definition in the registry that puts a node into the
    // tree to be deleted.
    ASSERT_EQ(manager.SaveDataSource(name, &definition), 0);
    CreateView();
    Select({Child(view->GetJDBCRoot(), "jdbc_kept")});
    corvane::modal::ExpectMessageBox("remove the jdbc_kept data source", IDYES);
    corvane::modal::ExpectMessageBox("could not be read whole", IDOK);
    view->DeleteSelectedDataSources();
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(ReadFile(JDBCDefinitionsPath()), damaged);
}

TEST_F(DataSourceViewTest, TheToolTipNamesTheItemUnderThePointer) {
    CreateView();
    ExpandByKey(ODBC("dsv_lite"));
    const HTREEITEM orders = Child(ODBC("dsv_lite (tester)"), "orders");
    CRect label;
    ASSERT_TRUE(Tree().GetItemRect(orders, TVXIR_LABEL, &label));
    QWidget* client = Tree().GetClientWidget();
    const QPointF at(label.left + 4, label.CenterPoint().y);
    // A move with no button held: hovering is enough to tell the view which item the pointer is
    // over, and the tip request below names no item itself.
    QMouseEvent move(QEvent::MouseMove, at, client->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(client, &move);

    TOOLTIPTEXTA tip{};
    tip.hdr.hwndFrom = Tree().m_toolTip.GetSafeHwnd();
    tip.hdr.idFrom = 0;
    tip.hdr.code = TTN_NEEDTEXTA;
    // The tip control asks the tool's window and then its owners; the tree has no answer.
    EXPECT_EQ(Tree().SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip)), 0);
    // Plays the tip control's second step by hand, passing the same unanswered request on to the
    // tree's owner, which fills in the text.
    view->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(tip.lpszText, nullptr);
    EXPECT_STREQ(tip.lpszText, ":orders");
}

TEST_F(DataSourceViewTest, DeletingALoadedDataSourceRemovesItUnderItsName) {
    CreateView();
    ExpandByKey(ODBC("dsv_lite"));
    const HTREEITEM lite = ODBC("dsv_lite (tester)");
    ASSERT_NE(lite, nullptr);
    Select({lite});
    // The question shows the label with the user id, while the ini section removed is the one
    // under the bare name. The check on dsv_b makes sure no other section went with it.
    corvane::modal::ExpectMessageBox("remove the dsv_lite (tester) data source", IDYES);
    view->DoCommand(ID_DATASOURCE_DELETE);
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(ODBC("dsv_lite (tester)"), nullptr);
    EXPECT_FALSE(corvane::test::ReadIniSection(ODBCIniFiles::UserIni(), "dsv_lite").present);
    EXPECT_TRUE(corvane::test::ReadIniSection(ODBCIniFiles::UserIni(), "dsv_b").present);
}

TEST_F(DataSourceViewTest, EditingALoadedDataSourceKeepsEveryDefinitionThatStillExists) {
    // Another data source is named as the loaded node's label reads.
    ODBCIniFiles::Set(ReadFile(ODBCIniFiles::UserIni()) +
                      "\n[dsv_lite (tester)]\nDriver=CorvaneSQLite\nDatabase=" + database + "\n");
    CreateView();
    ExpandByKey(ODBC("dsv_lite"));
    HTREEITEM lite = nullptr;
    // Two nodes now read "dsv_lite (tester)", so a search by label could return the wrong one; the
    // loaded flag tells them apart.
    for (HTREEITEM h = Tree().GetChildItem(view->GetODBCRoot()); h != nullptr;
         h = Tree().GetNextSiblingItem(h)) {
        auto* info = reinterpret_cast<CDSInfo*>(Tree().GetItemData(h));
        if (info != nullptr && info->m_dwTablesLoaded)
            lite = h;
    }
    ASSERT_NE(lite, nullptr);
    ASSERT_EQ(Tree().GetItemText(lite), "dsv_lite (tester)");
    Focus(lite);
    RegisterODBCDataSourceDialog();
    // Nothing is changed, only OK is pressed. An edit that took the label for the name would see a
    // rename and could remove or overwrite the other data source's section.
    corvane::afx::ExpectDialog(IDD_ODBC_DATA_SOURCE, [](CDialog&) { return IDOK; });
    view->DoCommand(ID_DATASOURCE_MODIFY);
    corvane::modal::VerifyAndClear();
    DataSourceDialogServices().runODBCDataSource = nullptr;

    EXPECT_TRUE(corvane::test::ReadIniSection(ODBCIniFiles::UserIni(), "dsv_lite").present);
    EXPECT_TRUE(
        corvane::test::ReadIniSection(ODBCIniFiles::UserIni(), "dsv_lite (tester)").present);
    // The node stays, collapsed and unloaded, so the next expansion connects again.
    auto* info = reinterpret_cast<CDSInfo*>(Tree().GetItemData(lite));
    EXPECT_FALSE(info->m_dwTablesLoaded);
    EXPECT_FALSE(Tree().IsExpanded(lite));
    EXPECT_EQ(info->m_strName, "dsv_lite");
}

// Stands in for a menu entry and only records what an update handler decides. It starts as
// disabled, so a command that nobody handles reads as not enabled.
class UpdateProbe : public CCmdUI {
public:
    explicit UpdateProbe(UINT id) { m_nID = id; }
    void Enable(BOOL bOn) override { enabled = bOn != FALSE; }
    void SetCheck(int nCheck) override { checked = nCheck != 0; }
    bool enabled = false;
    bool checked = false;
};

// The tab in a real main frame's workspace window, made through its factory.
class DataSourceViewFrame : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        RegDeleteKeyA(HKEY_CURRENT_USER, kDataSourcesRegistryRoot);
        ODBCIniFiles::Set("");
        for (const char* name : {"ora_1", "ora_2"})
            StoreOracleDefinition(name, name);
        corvane::test::InstallTestDataSourceDialogs(DataSourceDialogServices());
        // These kinds get an empty factory, so the frame's workspace makes no real view for them
        // and the tab under test is the one that matters.
        for (int kind : {1, 4, 5})
            SetWorkspaceViewFactory(kind, {});
        // Both registrations come before LoadFrame: the workspace window is asked for the tab
        // right afterwards and can only make what has a factory.
        RegisterDataSourceView();
        RegisterWorkspaceWindow();
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, 0x00CF8000, nullptr, nullptr));
        app->m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        corvane::shell::CWorkspaceWindowBase* workspace = frame->GetWorkspaceWindow();
        ASSERT_NE(workspace, nullptr);
        // The cast also checks the class: a tab made by some other factory gives null and stops
        // the test here.
        view = dynamic_cast<CDataSourceView*>(
            workspace->GetView(corvane::shell::kWorkspaceDataSourceView));
        ASSERT_NE(view, nullptr);
    }
    // The base class goes first, so the frame and the tab are gone before the factory, the ini
    // files and the registry key they use are taken away.
    void TearDown() override {
        ShellStartup::TearDown();
        SetWorkspaceViewFactory(corvane::shell::kWorkspaceDataSourceView, {});
        ODBCIniFiles::Restore();
        RegDeleteKeyA(HKEY_CURRENT_USER, kDataSourcesRegistryRoot);
    }
    HTREEITEM Oracle(const char* name) {
        CDataSourceTreeCtrl& tree = view->GetTree();
        for (HTREEITEM h = tree.GetChildItem(view->GetOracleRoot()); h != nullptr;
             h = tree.GetNextSiblingItem(h)) {
            if (tree.GetItemText(h) == name)
                return h;
        }
        return nullptr;
    }
    void SelectAlone(HTREEITEM item) {
        view->GetTree().SelectItem(item,
                                   TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    }

    // Plain pointers for the tests to use; the fixture does not delete what they point to.
    CMainFrame* frame = nullptr;
    CDataSourceView* view = nullptr;
};

TEST_F(DataSourceViewFrame, TheMainFrameRoutesCommandsAndTheDeleteBroadcastToTheTab) {
    // The cast to the interface matters for the comparison, since a base class part may lie at
    // another address than the whole object.
    EXPECT_EQ(corvane::shell::GetDataSourceView(),
              static_cast<corvane::shell::CDataSourceViewOps*>(view));
    SelectAlone(Oracle("ora_1"));
    // An unloaded Oracle data source can be modified, but it has no tables to choose from and no
    // column to mark as key.
    for (const auto& [id, enabled] : {std::make_pair(ID_DATASOURCE_MODIFY, true),
                                      std::make_pair(ID_DATASOURCE_SELECT_TABLES, false),
                                      std::make_pair(ID_DATASOURCE_PRIMARY_KEY, false)}) {
        UpdateProbe probe(id);
        // Asked of the frame and not of the tab, so the right answer shows that the frame passes
        // the request on to the tab.
        frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        EXPECT_EQ(probe.enabled, enabled) << id;
    }

    corvane::modal::ExpectMessageBox("remove the ora_1 data source", IDYES);
    frame->SendMessage(WM_COMMAND, ID_DATASOURCE_DELETE, 0);
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Oracle("ora_1"), nullptr);

    // The workspace's delete broadcast reaches the tab in front.
    ASSERT_EQ(GetActiveWorkspaceView(), static_cast<CWorkspaceView*>(view));
    SelectAlone(Oracle("ora_2"));
    corvane::modal::ExpectMessageBox("remove the ora_2 data source", IDYES);
    app->GetBroadcast().Broadcast(kBroadcastWorkspace6005, 0, FALSE);
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(Oracle("ora_2"), nullptr);
}

}  // namespace
