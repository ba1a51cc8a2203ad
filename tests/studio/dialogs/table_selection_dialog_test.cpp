// Select Tables offscreen: the filters, double clicks, a drag from one list to the other, the
// lists' Delete and Ctrl+A, OK and Cancel; and the remembered choice end to end on SQLite and
// PostgreSQL through unixODBC: what the dialog saves is what the catalogue applies.

#include "studio/dialogs/table_selection_dialog.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/grid_test_support.h"
#include "studio/dialogs/core/table_selection_rules.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/core/catalog_test_lists.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/data_source_services.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace t = corvane::test;
using SelectTables = CSelectTablesDlg;

namespace {

// Reads the texts from the control itself in the order shown, so comparing the result checks the
// sorting as well as the content.
std::vector<std::string> Entries(CDialog& dialog, UINT id) {
    auto* list = static_cast<CListBox*>(dialog.GetDlgItem(id));
    std::vector<std::string> entries;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        entries.emplace_back(text.GetString());
    }
    return entries;
}

// Keeps the list's order, so callers that don't care about the order must sort the result first.
std::vector<std::string> Names(const CObList* list) {
    std::vector<std::string> names;
    for (CTableInfo* table : t::Tables(list))
        names.emplace_back(table->GetQualifiedName().GetString());
    return names;
}

bool OkEnabled(CDialog& dialog) {
    return dialog.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
}

CListBox& List(CDialog& dialog, UINT id) {
    return *static_cast<CListBox*>(dialog.GetDlgItem(id));
}

// Simulated input has to go to the Qt widget behind the list's client area, whose coordinates
// match those of GetItemRect.
QWidget* ListWidget(CDialog& dialog, UINT id) {
    return corvane::gdi::ClientWidgetOf(dialog.GetDlgItem(id)->GetSafeHwnd());
}

// Finds an entry by its whole text, so "m1" would not hit "m10", and gives a point in the list's
// client coordinates, 10 pixels from the left edge and halfway down the row. The row must be
// scrolled into view for a click there to land on it.
CPoint EntryPoint(CDialog& dialog, UINT id, const char* text) {
    CListBox& list = List(dialog, id);
    const int index = list.FindStringExact(-1, text);
    // ASSERT_GE can't stand in a function that returns a value, so a missing entry is reported
    // here and the test runs on.
    EXPECT_GE(index, 0) << text;
    CRect r;
    list.GetItemRect(index, &r);
    return CPoint(r.left + 10, r.CenterPoint().y);
}

// Chooses a filter entry as the user does, the dialog told of the change.
void ChooseFilter(CDialog& dialog, UINT id, const char* text) {
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(id));
    // SelectString takes the first entry that begins with the text, so a filter value must not be
    // the beginning of an earlier entry.
    ASSERT_GE(combo->SelectString(-1, text), 0) << text;
    // Selecting from code sends no notification, unlike a choice by the user. Without this message
    // the dialog would go on showing the lists of the old filter.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
}

void DoubleClick(CDialog& dialog, UINT id, const char* text) {
    // Taken once, before the clicks: the double click moves the entry to the other list, and a
    // second search would not find it.
    const CPoint at = EntryPoint(dialog, id, text);
    QTest::mouseClick(ListWidget(dialog, id), Qt::LeftButton, {}, QPoint(at.x, at.y));
    QTest::mouseDClick(ListWidget(dialog, id), Qt::LeftButton, {}, QPoint(at.x, at.y));
    // Lets the event loop run, so that work posted by the clicks is done before the caller reads
    // the lists.
    QTest::qWait(5);
}

void Key(CDialog& dialog, UINT id, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The dialog's keys act on the list that has the focus, so the focus is set before the key is
    // sent.
    dialog.GetDlgItem(id)->SetFocus();
    QTest::keyClick(ListWidget(dialog, id), key, mods);
    QTest::qWait(5);
}

// A catalogue the test owns: owner, name and type of each table.
struct Catalogue : t::TableList {
    void Add(const char* owner, const std::string& name, const char* type) {
        // The list comes into being with the first table; a catalogue without an Add passes a null
        // list on. The 10 is the block size in which CObList allocates its nodes, not a limit.
        if (list == nullptr)
            list = new CObList(10);
        auto* table = new CTableInfo;
        table->m_strOwner = owner;
        table->m_strName = name.c_str();
        table->m_strType = type;
        list->AddTail(table);
    }
};

// Runs the dialog over a catalogue made in memory, without a database. The remembered choice
// outlives a dialog, so it is forgotten before each test, in case a broken run left one, and again
// afterwards.
class SelectTablesDialog : public t::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::dialogs::RegisterDialogs();
        t::Forget("Shop(ann)");
    }
    void TearDown() override {
        t::Forget("Shop(ann)");
        // A test may end with simulated keys such as Ctrl still noted as down, and the next one
        // must not start with them.
        corvane::win::ResetKeyState();
        GuiTest::TearDown();
    }
    // The studio's Select Tables over the catalogue, answered by the script.
    CObList* Run(Catalogue& catalogue, std::function<int(CDialog&)> script) {
        // The script has to be in place before the dialog is started, because the call below
        // returns only after the dialog has been answered. The result is the list of chosen
        // tables, or null after Cancel.
        corvane::afx::ExpectDialog(SelectTables::IDD, std::move(script));
        return DataSourceDialogServices().runSelectTables("Shop", "ann", "secret", catalogue.list);
    }
};

TEST_F(SelectTablesDialog, TablesMoveByFilterDoubleClickDragDeleteAndCtrlA) {
    Catalogue catalogue;
    catalogue.Add("hr", "staff", "TABLE");
    catalogue.Add("hr", "pay", "VIEW");
    catalogue.Add("sales", "orders", "TABLE");
    // Adds m10 to m32. With two digits throughout, the order of the texts is also the order of the
    // numbers. Together with the three tables above this makes 26.
    for (int i = 0; i < 23; ++i)
        catalogue.Add("misc", "m" + std::to_string(10 + i), "TABLE");
    t::TableList chosen;
    chosen.list = Run(catalogue, [](CDialog& dialog) {
        // 26 tables and nothing remembered: nothing chosen, OK disabled.
        EXPECT_TRUE(Entries(dialog, SelectTables::IDC_USE).empty());
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_AVAILABLE).size(), 26u);
        EXPECT_FALSE(OkEnabled(dialog));
        auto* owners = static_cast<CComboBox*>(dialog.GetDlgItem(SelectTables::IDC_OWNER));
        EXPECT_EQ(owners->GetCount(), 4);  // All, hr, misc, sales

        ChooseFilter(dialog, SelectTables::IDC_OWNER, "hr");
        // The catalogue holds staff before pay, but the list shows them sorted.
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_AVAILABLE),
                  (std::vector<std::string>{"hr.pay", "hr.staff"}));
        // The two filters work together: the owner is still hr, so one table is left.
        ChooseFilter(dialog, SelectTables::IDC_TYPE, "VIEW");
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_AVAILABLE),
                  (std::vector<std::string>{"hr.pay"}));

        DoubleClick(dialog, SelectTables::IDC_AVAILABLE, "hr.pay");
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_USE), (std::vector<std::string>{"hr.pay"}));
        EXPECT_TRUE(Entries(dialog, SelectTables::IDC_AVAILABLE).empty());
        EXPECT_TRUE(OkEnabled(dialog));

        // Removed while the filter shows it: back in the available list.
        DoubleClick(dialog, SelectTables::IDC_USE, "hr.pay");
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_AVAILABLE),
                  (std::vector<std::string>{"hr.pay"}));
        EXPECT_FALSE(OkEnabled(dialog));

        // Ctrl+A selects the whole list that has the focus; Delete moves it to the other one.
        ChooseFilter(dialog, SelectTables::IDC_TYPE, "All");
        Key(dialog, SelectTables::IDC_AVAILABLE, Qt::Key_A, Qt::ControlModifier);
        // Two and not 26, because the owner filter is still hr and selecting all takes in just
        // what the list shows.
        EXPECT_EQ(List(dialog, SelectTables::IDC_AVAILABLE).GetSelCount(), 2);
        Key(dialog, SelectTables::IDC_AVAILABLE, Qt::Key_Delete);
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_USE),
                  (std::vector<std::string>{"hr.pay", "hr.staff"}));

        // Removed while another owner is shown: in neither list until the filter changes.
        ChooseFilter(dialog, SelectTables::IDC_OWNER, "sales");
        // An index of -1 addresses all entries. The selection is cleared first so that Delete
        // takes nothing but entry 0, which is hr.pay.
        List(dialog, SelectTables::IDC_USE).SetSel(-1, FALSE);
        List(dialog, SelectTables::IDC_USE).SetSel(0, TRUE);
        Key(dialog, SelectTables::IDC_USE, Qt::Key_Delete);
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_USE), (std::vector<std::string>{"hr.staff"}));
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_AVAILABLE),
                  (std::vector<std::string>{"sales.orders"}));

        // A drag from the available list released over the use list.
        CWnd& available = *dialog.GetDlgItem(SelectTables::IDC_AVAILABLE);
        CWnd& use = *dialog.GetDlgItem(SelectTables::IDC_USE);
        available.SetFocus();
        // Both points are given in the available list's client coordinates. The target, 20 by 20
        // pixels inside the use list, is therefore converted and lies outside the list where the
        // drag begins.
        t::DragInList(available, EntryPoint(dialog, SelectTables::IDC_AVAILABLE, "sales.orders"),
                      t::ClientPointOf(available, use, CPoint(20, 20)));
        QTest::qWait(20);
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_USE),
                  (std::vector<std::string>{"hr.staff", "sales.orders"}));
        EXPECT_TRUE(Entries(dialog, SelectTables::IDC_AVAILABLE).empty());
        return IDOK;
    });
    // The chosen records left the catalogue, in the use list's order.
    EXPECT_EQ(Names(chosen.list), (std::vector<std::string>{"hr.staff", "sales.orders"}));
    // The two chosen tables are moved and not copied: 26 less 2 leaves 24.
    EXPECT_EQ(catalogue.list->GetCount(), 24);
    for (const std::string& name : Names(catalogue.list))
        EXPECT_TRUE(name != "hr.staff" && name != "sales.orders") << name;

    // Opened again: the choice is restored under the same key.
    Catalogue again;
    // The remembered entry is hr.staff, so finding this table shows that case is ignored. It also
    // makes 31 tables here, of which one is restored and 30 stay available.
    again.Add("hr", "STAFF", "TABLE");
    for (int i = 0; i < 30; ++i)
        again.Add("misc", "m" + std::to_string(10 + i), "TABLE");
    t::TableList none;
    none.list = Run(again, [](CDialog& dialog) {
        // sales.orders is gone; hr.staff is restored as it was stored.
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_USE), (std::vector<std::string>{"hr.staff"}));
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_AVAILABLE).size(), 30u);
        return IDCANCEL;
    });
    // Cancel gives no list at all and puts the restored table back into account: the catalogue
    // still has all 31.
    EXPECT_EQ(none.list, nullptr);
    EXPECT_EQ(again.list->GetCount(), 31);
}

TEST_F(SelectTablesDialog, SmallCatalogueOpensChosenAndCancelRemembersNothing) {
    Catalogue catalogue;
    // One table fewer than in the test above makes the difference: 25 tables without a remembered
    // choice open with all of them chosen, 26 with none.
    for (int i = 0; i < 25; ++i)
        catalogue.Add("", "t" + std::to_string(10 + i), "TABLE");
    t::TableList chosen;
    chosen.list = Run(catalogue, [](CDialog& dialog) {
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_USE).size(), 25u);
        EXPECT_TRUE(OkEnabled(dialog));
        // Ctrl+A with neither list focused is not the dialog's.
        dialog.GetDlgItem(IDCANCEL)->SetFocus();
        QTest::keyClick(dialog.GetDlgItem(IDCANCEL)->GetWidget(), Qt::Key_A, Qt::ControlModifier);
        // The list is full, so a count of 0 shows that the key did not reach it.
        EXPECT_EQ(List(dialog, SelectTables::IDC_USE).GetSelCount(), 0);
        return IDCANCEL;
    });
    EXPECT_EQ(chosen.list, nullptr);
    EXPECT_EQ(catalogue.list->GetCount(), 25);
    CStringList names;
    // Nothing was stored for this key before the dialog, so finding a choice now would mean that
    // Cancel had saved one.
    EXPECT_FALSE(corvane::dialogs::LoadTableChoice("Shop(ann)", names));
}

// ---- End to end through the catalogue on real drivers ----

class SelectTablesOnDriver : public t::ODBCDriverTest {
protected:
    void SetUp() override {
        PrepareDriver();
        // A skip inside PrepareDriver leaves only that function, so it must be asked for here.
        // Otherwise the code below would go on to a database that isn't there.
        if (IsSkipped())
            return;
        t::GuiApp();
        // This fixture derives from the driver tests and not from GuiTest, so it starts the GUI
        // and the dialog scripting itself. Problems with scripted dialogs become test failures.
        corvane::modal::EnableScripting([](const std::string& f) { ADD_FAILURE() << f; });
        corvane::modal::ClearRecords();
        RegisterRegistryStrings();
        corvane::dialogs::RegisterDialogs();
        // Clears both options, so that values left by another test don't change how many tables
        // count or when the dialog opens.
        t::SetOption("NumofTables", std::nullopt);
        t::SetOption("IncludeSystemTables", std::nullopt);
        // Both branches start from an empty database. The PostgreSQL one drops the public schema
        // with everything in it, so the login must lead to a database kept for tests. On SQLite
        // the file may not exist yet, and the result of removing it is ignored.
        if (GetParam().postgres)
            Outside(
                "DROP SCHEMA IF EXISTS s1 CASCADE; DROP SCHEMA IF EXISTS s2 CASCADE;\n"
                "DROP SCHEMA public CASCADE; CREATE SCHEMA public;\n");
        else
            std::remove(t::ODBCTestConfig::SqliteDatabase().c_str());
        t::Forget(Key());
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        // Also reports a scripted dialog that never opened.
        corvane::modal::VerifyAndClear();
        t::SetOption("NumofTables", std::nullopt);
        t::Forget(Key());
    }
    // Has the form under which a choice is remembered, name and then user in brackets, so it must
    // agree with the name and user in Definition.
    std::string Key() const { return "Shop(" + login_.user + ")"; }
    CDSPref Definition() const {
        CDSPref definition;
        definition.m_dwKind = kDataSourceKindODBC;
        definition.m_strName = "Shop";
        definition.m_strHost = login_.dsn.c_str();
        definition.m_strUID = login_.user.c_str();
        definition.m_strPWD = login_.password.c_str();
        return definition;
    }
};

// The label becomes part of the test's name, where googletest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(On, SelectTablesOnDriver,
                         ::testing::Values(t::kSqliteDriver, t::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(SelectTablesOnDriver, TheChoiceMadeInTheDialogIsTheOneTheCatalogueApplies) {
    // 26 tables (PostgreSQL: 24 in two schemas, a view in each); owners to filter by.
    std::string sql;
    if (GetParam().postgres) {
        sql = "CREATE SCHEMA s1; CREATE SCHEMA s2;\n";
        // Twelve rounds of two tables make 24, and the two views bring it to 26, one more than the
        // 25 that would open already chosen.
        for (int i = 0; i < 12; ++i)
            sql += "CREATE TABLE s1.a" + std::to_string(10 + i) +
                   " (id INTEGER);\n"
                   "CREATE TABLE s2.b" +
                   std::to_string(10 + i) + " (id INTEGER);\n";
        sql +=
            "CREATE VIEW s1.v1 AS SELECT id FROM s1.a10;\n"
            "CREATE VIEW s2.v2 AS SELECT id FROM s2.b10;\n";
    } else {
        // The 25 tables a10 to a34 and one view again make 26.
        for (int i = 0; i < 25; ++i)
            sql += "CREATE TABLE a" + std::to_string(10 + i) + " (id INTEGER);\n";
        sql += "CREATE VIEW v1 AS SELECT id FROM a10;\n";
    }
    Outside(sql);
    // On PostgreSQL the entries carry their schema as owner; on SQLite they have none and show the
    // bare name.
    const std::string view = GetParam().postgres ? "s2.v2" : "v1";
    const std::string table = GetParam().postgres ? "s1.a11" : "a11";

    CDataSourceInfo info(Definition());
    ASSERT_EQ(info.Connect(), 0);
    corvane::afx::ExpectDialog(SelectTables::IDD, [&](CDialog& dialog) {
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_AVAILABLE).size(), 26u);
        EXPECT_TRUE(Entries(dialog, SelectTables::IDC_USE).empty());
        // Both PostgreSQL schemas have a view, so the type filter alone would leave two entries
        // where the check below expects one.
        if (GetParam().postgres)
            ChooseFilter(dialog, SelectTables::IDC_OWNER, "s2");
        ChooseFilter(dialog, SelectTables::IDC_TYPE, "VIEW");
        EXPECT_EQ(Entries(dialog, SelectTables::IDC_AVAILABLE), (std::vector<std::string>{view}));
        DoubleClick(dialog, SelectTables::IDC_AVAILABLE, view.c_str());
        // The filters must be opened again before the next double click: the table is no view, and
        // on PostgreSQL it belongs to s1 while s2 is still selected.
        ChooseFilter(dialog, SelectTables::IDC_TYPE, "All");
        if (GetParam().postgres)
            ChooseFilter(dialog, SelectTables::IDC_OWNER, "All");
        DoubleClick(dialog, SelectTables::IDC_AVAILABLE, table.c_str());
        return IDOK;
    });
    t::TableList chosen;
    ASSERT_EQ(info.GetTables("Shop", &chosen.list, TRUE, DataSourceDialogServices()), 0);
    // In the use list's (sorted) order.
    const std::vector<std::string> expected{table, view};
    // The view was chosen first but comes second, as "a11" sorts before "v1" and "s1.a11" before
    // "s2.v2".
    EXPECT_EQ(Names(chosen.list), expected);

    // Under the limit no dialog opens: the catalogue keeps what the dialog remembered.
    t::SetOption("NumofTables", 30);
    t::TableList applied;
    // With 26 tables and a limit of 30 no script is set up for a dialog here. The two tables have
    // to come from the choice stored by the first call.
    ASSERT_EQ(info.GetTables("Shop", &applied.list, FALSE, DataSourceDialogServices()), 0);
    std::vector<std::string> kept = Names(applied.list);
    // Sorted because the catalogue's own order isn't what is tested here, just which tables
    // remain.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, expected);
    info.Disconnect();
}

}  // namespace
