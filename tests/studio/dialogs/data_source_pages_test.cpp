// The data source's pages of the properties window over the Data Sources tab of the assembled
// studio: what General shows per kind, the login and deployment fields written into the stored
// definition on each change (and nothing on loading), the deployment type kept whole, the masked
// passwords, and a definition the registry refuses reported once and stored at the next change.

#include "studio/dialogs/data_source_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "platform/registry/locations.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/dialogs/password_edit_check.h"
#include "studio/dialogs/property_dlg.h"
#include "studio/dialogs/property_sheet.h"
#include "studio/dialogs/table_column_pages.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/builder_field_settings.h"
#include "studio/workspace/core/column_type_names.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/core/table_column_info.h"
#include "support/unwritable_folder.h"

namespace {

using corvane::test::Checked;
using corvane::test::Click;
using corvane::test::Enabled;
using corvane::test::Text;
using corvane::test::TypeInto;
using DataSourceGeneral = CPropertyDataSourceGeneralPage;
using DataSourceDevelopment = CPropertyDataSourceDevelopmentPage;
using DataSourceDeployment = CPropertyDataSourceDeploymentPage;
namespace dlg = corvane::dialogs;

// Reads the definition back through a manager of its own, so a test sees what was actually stored
// and can hold it against the tab's live entry, which Entry() returns.
CDSPref Stored(const char* name) {
    TODBCDSrcManager manager;
    CDSPref stored;
    CString key = name;
    manager.LoadDataSource(key, &stored);
    return stored;
}

// Each test first selects an item in the tab's tree and then asks for a page. The selection
// decides which pages the properties window has, so PageOf() only finds a page after the click
// that brings it.
class DataSourcePages : public DataSourceStudio {
protected:
    // The base step deletes the registry key of the data sources before it stores its own, so the
    // Oracle definition has to be added after it. All of this happens before the studio starts and
    // fills the tab.
    void BeforeStart() override {
        DataSourceStudio::BeforeStart();
        TOCIDSrcManager oracle;
        CDSPref definition;
        definition.m_dwKind = kSourceOracle;
        definition.m_strName = "dsd_oracle";
        definition.m_strHost = "orahost:1521/sales";
        definition.m_bAskEachTime = FALSE;
        CString name = "dsd_oracle";
        ASSERT_EQ(oracle.AddDataSource(name, &definition), 0);
    }
    // A fatal failure here keeps the test body from running, so the tests use View() and
    // properties without checking them again. The tab is activated last, and the events are
    // processed so that the first click meets a settled window.
    void SetUp() override {
        DataSourceStudio::SetUp();
        ASSERT_NE(View(), nullptr);
        frame->ShowPropertyWindow(TRUE);
        properties = dynamic_cast<CPropertyDlg*>(frame->GetPropertyWindow());
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(frame->GetWorkspaceWindow()->ActivateViewTab(
            corvane::shell::kWorkspaceDataSourceView));
        QApplication::processEvents();
    }

    // Looks only at the direct children of root, and the text has to match as a whole. A missing
    // name gives nullptr, which ClickItem() turns into a test failure.
    HTREEITEM Node(HTREEITEM root, const char* name) {
        auto& tree = View()->GetTree();
        for (HTREEITEM h = tree.GetChildItem(root); h != nullptr; h = tree.GetNextSiblingItem(h))
            if (tree.GetItemText(h) == name)
                return h;
        return nullptr;
    }
    // The user clicks the data source in the tab.
    void SelectDataSource(const char* name, bool oracle = false) {
        ClickItem(Node(oracle ? View()->GetOracleRoot() : View()->GetODBCRoot(), name));
    }
    // The catalogue's item of a table, or of a column when one is named; the tab opens them
    // with the right arrow key as the user does.
    HTREEITEM CatalogueItem(const char* table, const char* column = nullptr) {
        // Walks down one level per name. For "orders" and "order_date" it opens dsd_catalogue,
        // finds orders, opens that and finds order_date. The item returned is neither clicked nor
        // opened, so the caller still has to select it.
        HTREEITEM node = Node(View()->GetODBCRoot(), "dsd_catalogue");
        auto& tree = View()->GetTree();
        for (const char* name : {table, column}) {
            // Without a column the second name is null and the walk ends at the table. A name that
            // was not found ends it too, and the caller gets nullptr.
            if (node == nullptr || name == nullptr)
                break;
            // The arrow key acts on the tree's current item, so the node is selected before the
            // key is sent. Its children are looked up only after the events have run, once the
            // node has been opened.
            ClickItem(node);
            QTest::keyClick(tree.GetClientWidget(), Qt::Key_Right);
            QApplication::processEvents();
            node = Node(node, name);
        }
        return node;
    }
    void ClickItem(HTREEITEM node) {
        // The assertion leaves only this helper; the calling test goes on and fails at its next
        // check.
        ASSERT_NE(node, nullptr);
        auto& tree = View()->GetTree();
        tree.SetFocus();
        tree.SelectItem(node, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR |
                                  TVXSEL_NOTIFY);
        QApplication::processEvents();
    }
    // The tab's own entry for a data source, as opposed to the stored definition. The view keeps
    // ownership, and the tests dereference the result at once, so the name has to be one that the
    // tab lists.
    CDSInfo* Entry(const char* name) {
        const CList<CDSInfo*, CDSInfo*>& listed = View()->GetDataSources();
        for (POSITION at = listed.GetHeadPosition(); at != nullptr;) {
            // GetNext() returns the current entry and moves the position on, so the loop header
            // has no step of its own.
            CDSInfo* info = listed.GetNext(at);
            if (info->m_strName == name)
                return info;
        }
        return nullptr;
    }
    // Finds the page of the given type for the current selection and brings it to the front, so
    // that its controls are created and loaded before a test reads them. The check is an EXPECT
    // because a fatal assertion cannot be used in a function that returns a value.
    template <class Page>
    Page& PageOf(dlg::PageType type) {
        CPropertyDlgSheet& sheet = properties->GetSheet();
        auto* page = dynamic_cast<Page*>(sheet.PageOfType(type));
        EXPECT_NE(page, nullptr);
        sheet.SetActivePage(page);
        QApplication::processEvents();
        return *page;
    }
    DataSourceGeneral& GeneralPage() {
        return PageOf<DataSourceGeneral>(dlg::kPageDataSourceGeneral);
    }
    DataSourceDevelopment& DevelopmentPage() {
        return PageOf<DataSourceDevelopment>(dlg::kPageDataSourceDevelopment);
    }
    DataSourceDeployment& DeploymentPage() {
        return PageOf<DataSourceDeployment>(dlg::kPageDataSourceDeployment);
    }

    // Belongs to the frame. It is null until SetUp() has opened the properties window.
    CPropertyDlg* properties = nullptr;
};

// Runs the same page over both kinds, so the label and the value also have to change when the
// selection moves from an ODBC source to an Oracle one.
TEST_F(DataSourcePages, GeneralShowsTheDriverOrTheHostByKind) {
    const struct {
        const char* name;
        bool oracle;
        const char* type;
        const char* label;
        const char* value;
    } cases[] = {
        {"dsd_alpha", false, "ODBC", "Driver:", nullptr},
        {"dsd_oracle", true, "Oracle", "Host:", "orahost:1521/sales"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectDataSource(c.name, c.oracle);
        DataSourceGeneral& page = GeneralPage();
        EXPECT_EQ(Text(page, DataSourceGeneral::IDC_NAME), c.name);
        EXPECT_EQ(Text(page, DataSourceGeneral::IDC_TYPE), c.type);
        EXPECT_EQ(Text(page, DataSourceGeneral::IDC_VALUE_LABEL), c.label);
        // The Oracle host is the one stored in BeforeStart(). The ODBC row has no fixed text, so
        // the page is compared with the description that the tab's entry carries.
        const std::string value =
            c.value != nullptr ? c.value : std::string(Entry(c.name)->m_strDescription);
        EXPECT_EQ(Text(page, DataSourceGeneral::IDC_VALUE), value);
        EXPECT_TRUE(Enabled(page, DataSourceGeneral::IDC_MODIFY));
    }
}

// There is no OK or Apply step: after each edit the test looks straight into the store, and for
// the user also into the tab's entry, because both have to follow the page.
TEST_F(DataSourcePages, DevelopmentLoginIsStoredOnEveryChange) {
    SelectDataSource("dsd_beta");
    DataSourceDevelopment& page = DevelopmentPage();
    EXPECT_FALSE(Checked(page, DataSourceDevelopment::IDC_ASK));
    EXPECT_TRUE(Enabled(page, DataSourceDevelopment::IDC_USER));
    TypeInto(page, DataSourceDevelopment::IDC_USER, "builder");
    EXPECT_EQ(Stored("dsd_beta").m_strUID, "builder");
    EXPECT_EQ(Entry("dsd_beta")->m_strUID, "builder");
    TypeInto(page, DataSourceDevelopment::IDC_PASSWORD, "pw");
    EXPECT_EQ(Stored("dsd_beta").m_strPWD, "pw");

    // Asking each time disables the login, keeps it, and is stored at once.
    Click(page, DataSourceDevelopment::IDC_ASK);
    EXPECT_FALSE(Enabled(page, DataSourceDevelopment::IDC_USER));
    EXPECT_FALSE(Enabled(page, DataSourceDevelopment::IDC_PASSWORD));
    EXPECT_EQ(Text(page, DataSourceDevelopment::IDC_USER), "builder");
    // Read once after the click, so the flag and the user name come from the same stored state.
    // The name must survive although its edit is now disabled.
    const CDSPref stored = Stored("dsd_beta");
    EXPECT_TRUE(stored.m_bAskEachTime);
    EXPECT_EQ(stored.m_strUID, "builder");
    EXPECT_TRUE(Entry("dsd_beta")->m_bAskEachTime);
}

// Starts from dsd_alpha, which was stored without any deployment fields, so the page opens with
// the Same box checked.
TEST_F(DataSourcePages, DeploymentTypeDecidesTheDatabaseAndSameDisablesAll) {
    SelectDataSource("dsd_alpha");
    DataSourceDeployment& page = DeploymentPage();
    // A new definition deploys as development.
    ASSERT_TRUE(Checked(page, DataSourceDeployment::IDC_SAME));
    for (UINT id : {DataSourceDeployment::IDC_TYPE, DataSourceDeployment::IDC_NAME,
                    DataSourceDeployment::IDC_DATABASE, DataSourceDeployment::IDC_USER,
                    DataSourceDeployment::IDC_PASSWORD})
        EXPECT_FALSE(Enabled(page, id)) << id;
    // Unchecking the box enables the type edit, which the loop below needs, and the new flag is
    // stored at once.
    Click(page, DataSourceDeployment::IDC_SAME);
    EXPECT_FALSE(Stored("dsd_alpha").m_bSameAsDevelopment);
    // Each row gives the typed type and whether the database edit must then be enabled. "JDBC" and
    // "jdbc" behave alike, and an empty type turns the edit off again after "FileMaker" had turned
    // it on, so the rows check both directions.
    const struct {
        const char* type;
        bool database;
    } cases[] = {{"JDBC", false}, {"jdbc", false}, {"FileMaker", true}, {"", false},
                 {"Oracle", false}, {"DAM", true}};
    for (const auto& c : cases) {
        // The old text is removed and the new one typed key by key, so the page passes through
        // partial types such as "Fil" on the way. Only the state after the last key is compared.
        TypeInto(page, DataSourceDeployment::IDC_TYPE, c.type);
        EXPECT_EQ(Enabled(page, DataSourceDeployment::IDC_DATABASE), c.database) << c.type;
        EXPECT_EQ(Stored("dsd_alpha").m_strDeployType, c.type);
    }
    // Relies on the last row of the table: "DAM" has left the database edit enabled.
    TypeInto(page, DataSourceDeployment::IDC_DATABASE, "sales");
    EXPECT_EQ(Stored("dsd_alpha").m_strDeployDatabase, "sales");
    Click(page, DataSourceDeployment::IDC_SAME);
    EXPECT_FALSE(Enabled(page, DataSourceDeployment::IDC_NAME));
    EXPECT_TRUE(Stored("dsd_alpha").m_bSameAsDevelopment);
}

// Separates what a page shows from what is stored. Defaults may be filled in on the screen and in
// the tab's entry, but the registry must stay as it was until the user changes something.
TEST_F(DataSourcePages, LoadingWritesNothingAndKeepsAPartialTypeWhole) {
    SelectDataSource("dsd_beta");
    DataSourceDeployment& page = DeploymentPage();
    // The stored "Ora" is not taken for "Oracle": it is an entry of its own.
    EXPECT_EQ(Text(page, DataSourceDeployment::IDC_TYPE), "Ora");
    CWnd* combo = page.GetDlgItem(DataSourceDeployment::IDC_TYPE);
    // The count includes the entry added for "Ora", which leaves three others in the list.
    EXPECT_EQ(combo->SendMessage(CB_GETCOUNT, 0, 0), 4);
    // An empty deployment name shows the data source's own, and so does the entry afterwards.
    EXPECT_EQ(Text(page, DataSourceDeployment::IDC_NAME), "dsd_beta");
    // The default name reaches the entry in memory only; the stored name is still checked to be
    // empty further down.
    EXPECT_EQ(Entry("dsd_beta")->m_strDeployName, "dsd_beta");
    SelectDataSource("dsd_alpha");
    // dsd_alpha was stored with an empty type. The page shows "ODBC" for it, yet the stored type
    // has to remain empty after the visit.
    EXPECT_EQ(Text(page, DataSourceDeployment::IDC_TYPE), "ODBC");
    // Visits the two remaining pages as well, so that the checks on the store below cover the
    // loading of all three.
    DevelopmentPage();
    GeneralPage();
    EXPECT_TRUE(Stored("dsd_beta").m_strDeployName.IsEmpty());
    EXPECT_TRUE(Stored("dsd_alpha").m_strDeployName.IsEmpty());
    EXPECT_TRUE(Stored("dsd_alpha").m_strDeployType.IsEmpty());

    // The next change stores the type as shown.
    SelectDataSource("dsd_beta");
    DataSourceDeployment& again = DeploymentPage();
    // Any edit would do here. Changing the Same box makes the page store its fields, and the type
    // has to arrive as "Ora" and not be completed to "Oracle".
    Click(again, DataSourceDeployment::IDC_SAME);
    EXPECT_EQ(Stored("dsd_beta").m_strDeployType, "Ora");
}

TEST_F(DataSourcePages, ThePasswordsAreMaskedAndGiveNothingAway) {
    SelectDataSource("dsd_alpha");
    DataSourceDevelopment& development = DevelopmentPage();
    // The password edit is disabled while the box is checked, so the box is cleared first if
    // necessary.
    if (Checked(development, DataSourceDevelopment::IDC_ASK))
        Click(development, DataSourceDevelopment::IDC_ASK);
    TypeInto(development, DataSourceDevelopment::IDC_PASSWORD, "devpw");
    corvane::test::ExpectPasswordGivesNothingAway(
        *development.GetDlgItem(DataSourceDevelopment::IDC_PASSWORD), "devpw");
    DataSourceDeployment& deployment = DeploymentPage();
    // The deployment password is disabled while deployment equals development, so the box has to
    // be unchecked before anything is typed.
    Click(deployment, DataSourceDeployment::IDC_SAME);
    TypeInto(deployment, DataSourceDeployment::IDC_PASSWORD, "deppw");
    corvane::test::ExpectPasswordGivesNothingAway(
        *deployment.GetDlgItem(DataSourceDeployment::IDC_PASSWORD), "deppw");
}

// The entry in the tab and the stored definition drift apart while the store fails. The test
// follows the change from the entry into the registry once writing works again.
TEST_F(DataSourcePages, ARefusedStoreIsReportedOnceAndTriedAgain) {
    SelectDataSource("dsd_beta");
    DataSourceDevelopment& page = DevelopmentPage();
    {
        // The folder is unwritable only while this object lives. The block ends before the
        // password is typed, so that the later change can be stored.
        corvane::test::UnwritableFolder folder(corvane::ConfigDir() + "/registry");
        // One message box is expected, but "ab" takes two keystrokes and so causes two attempts to
        // store. The second failure therefore has to stay silent.
        corvane::modal::ExpectMessageBox("could not be stored", IDOK);
        TypeInto(page, DataSourceDevelopment::IDC_USER, "ab");
        // Zero pending expectations proves that the message box did appear.
        EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
        // The change is kept in the tab's entry.
        EXPECT_EQ(Entry("dsd_beta")->m_strUID, "ab");
        EXPECT_NE(Stored("dsd_beta").m_strUID, "ab");
    }
    // Only the password is typed here, yet the user name "ab" must be stored with it: a change
    // writes the whole definition from the entry, which also makes up for the refused one.
    TypeInto(page, DataSourceDevelopment::IDC_PASSWORD, "pw");
    const CDSPref stored = Stored("dsd_beta");
    EXPECT_EQ(stored.m_strUID, "ab");
    EXPECT_EQ(stored.m_strPWD, "pw");
}

// Uses the table that the fixture created in its SQLite database. The owner is expected to be
// empty for it.
TEST_F(DataSourcePages, TheTablePageShowsTheCatalogueEntry) {
    ClickItem(CatalogueItem("orders"));
    auto& table = PageOf<CPropertyTableGeneralPage>(dlg::kPageTable);
    EXPECT_EQ(Text(table, CPropertyTableGeneralPage::IDC_NAME), "orders");
    EXPECT_EQ(Text(table, CPropertyTableGeneralPage::IDC_OWNER), "");
    EXPECT_EQ(Text(table, CPropertyTableGeneralPage::IDC_TYPE), "TABLE");
    // Anything but a table or column empties the page.
    CProjectItemList none;
    // Hands the page an empty selection directly, without going through the tree. The name of the
    // table shown before must not linger.
    table.SetItems(&none);
    EXPECT_EQ(Text(table, CPropertyTableGeneralPage::IDC_NAME), "");
}

TEST_F(DataSourcePages, AColumnTitleIsStoredOnlyOnceEdited) {
    using Column = CPropertyColumnGeneralPage;
    // Finding the column opens its table but does not select the column itself, so the next check
    // sees the store before the column page has shown anything.
    const HTREEITEM item = CatalogueItem("orders", "order_date");
    CString stored;
    EXPECT_FALSE(ReadPreferenceFieldRecord("orders", "order_date", stored));
    ClickItem(item);
    auto& page = PageOf<Column>(dlg::kPageColumn);
    EXPECT_EQ(Text(page, Column::IDC_NAME), "order_date");
    // Nothing is stored yet, so the title is derived from the name: "order_date" becomes "Order
    // date", with the underscore as a space and a capital first letter.
    EXPECT_EQ(Text(page, Column::IDC_TITLE), "Order date");
    // The CREATE TABLE statement gives order_date no NOT NULL, so it accepts nulls. The column
    // note has NOT NULL and shows "False" later in this test.
    EXPECT_EQ(Text(page, Column::IDC_NULLS), "True");
    ASSERT_NE(page.GetColumn(), nullptr);
    CString type;
    // The type name and the length depend on what the driver reports, so the expected texts are
    // computed from the column object that the page itself shows.
    GetColumnTypeName(page.GetColumn()->m_dwType, type);
    EXPECT_EQ(Text(page, Column::IDC_TYPE), std::string(type));
    EXPECT_EQ(Text(page, Column::IDC_LENGTH), std::to_string(page.GetColumn()->m_nLength));
    stored.Empty();
    // Showing the derived title must not create a record; otherwise a mere click on a column would
    // fix its title.
    EXPECT_FALSE(ReadPreferenceFieldRecord("orders", "order_date", stored));

    TypeInto(page, Column::IDC_TITLE, "Ordered on");
    stored.Empty();
    EXPECT_TRUE(ReadPreferenceFieldRecord("orders", "order_date", stored));
    EXPECT_EQ(stored, "Ordered on");
    // Other selections leave the stored title alone, and the column shows it again.
    ClickItem(CatalogueItem("orders"));
    // Selecting another column reloads the same page object, so the title just typed must neither
    // be written to note nor be lost for order_date.
    ClickItem(CatalogueItem("orders", "note"));
    EXPECT_EQ(Text(page, Column::IDC_NULLS), "False");
    ClickItem(CatalogueItem("orders", "order_date"));
    EXPECT_EQ(Text(page, Column::IDC_TITLE), "Ordered on");
    TypeInto(page, Column::IDC_TITLE, "");
    // The variable is filled beforehand so that the empty result can only come from the record. An
    // emptied title is kept as an empty record and does not fall back to having none.
    stored = "x";
    EXPECT_TRUE(ReadPreferenceFieldRecord("orders", "order_date", stored));
    EXPECT_EQ(stored, "");
}

// The page changes the column object that the tab's tree also draws from, so the tree item has to
// show the new state without being selected again.
TEST_F(DataSourcePages, ThePrimaryKeyMarkIsAnnouncedToTheTab) {
    using Column = CPropertyColumnGeneralPage;
    const HTREEITEM item = CatalogueItem("orders", "note");
    ClickItem(item);
    auto& page = PageOf<Column>(dlg::kPageColumn);
    CColumnInfo* column = page.GetColumn();
    ASSERT_NE(column, nullptr);
    // The test compares with the earlier value, so it holds whichever state the column starts in.
    const BOOL before = column->m_bKey;
    Click(page, Column::IDC_PRIMARY_KEY);
    EXPECT_NE(column->m_bKey, before);
    int image = -1, selected = -1;
    View()->GetTree().GetItemImage(item, image, selected);
    // Compares two truths: the item has the key image exactly when the column is marked as a key.
    EXPECT_EQ(image == kImageKeyColumn, column->m_bKey != FALSE);
    // A read-only page offers neither the title nor the mark.
    page.editable = FALSE;
    // Setting the flag alone leaves the controls as they are; this call applies it to them.
    page.UpdateControlStates();
    EXPECT_FALSE(Enabled(page, Column::IDC_PRIMARY_KEY));
    EXPECT_FALSE(Enabled(page, Column::IDC_TITLE));
}

}  // namespace
