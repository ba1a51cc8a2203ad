#pragma once
// The assembled studio with SQLite ODBC data sources of its own in the Data Sources tab
// (dsd_alpha, dsd_beta with a stored definition whose deployment type is "Ora", Dsd_Gamma, and
// dsd_catalogue over a database with the table orders) and
// the dialogs library registered; the stored definitions are removed after each test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "model/source_specification.h"
#include "platform/afx/dialog.h"
#include "platform/registry/registry.h"
#include "platform/win32/list_box_control.h"
#include "studio/assembled_studio.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/ds_registry_store.h"
#include "studio/workspace/core/odbc_ds_manager.h"
#include "studio/workspace/data_source_view.h"
#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace corvane::test {

// A SQLite database with tables, made once by python3's own sqlite3 module.
inline const std::string& CatalogueDatabase() {
    static const std::string database = [] {
        const std::string folder = MakeTempDir("dscatalogue");
        const std::string made = folder + "/catalogue.db";
        const std::string script = folder + "/make.py";
        WriteFile(script,
                  "import sqlite3, sys\n"
                  "c = sqlite3.connect(sys.argv[1])\n"
                  "c.execute('CREATE TABLE orders (id INTEGER PRIMARY KEY, order_date DATE, "
                  "note VARCHAR(30) NOT NULL)')\n"
                  "c.commit()\n");
        std::string output;
        EXPECT_EQ(RunCommand(std::string(kPython) + " " + Quoted(script) + " " + Quoted(made) +
                                 " 2>&1",
                             &output),
                  0)
            << output;
        return made;
    }();
    return database;
}

inline std::string DataSourceSections() {
    const std::string database = corvane::test::ODBCTestConfig::SqliteDatabase();
    return "\n[dsd_catalogue]\nDriver=CorvaneSQLite\nDatabase=" + CatalogueDatabase() +
           "\n\n[dsd_alpha]\nDriver=CorvaneSQLite\nDatabase=" + database +
           "\n\n[dsd_beta]\nDriver=CorvaneSQLite\nDatabase=" + database +
           "\n\n[Dsd_Gamma]\nDriver=CorvaneSQLite\nDatabase=" + database + "\n";
}

// Stores an ODBC data source's definition as the Data Sources tab keeps it.
inline void StoreDefinition(const char* name, const char* user, const char* password,
                            BOOL askEachTime, const char* deployType = "") {
    TODBCDSrcManager manager;
    CDSPref definition;
    definition.m_dwKind = kSourceODBC;
    definition.m_strName = name;
    definition.m_strHost = name;
    definition.m_strUID = user;
    definition.m_strPWD = password;
    definition.m_bAskEachTime = askEachTime;
    definition.m_strDeployType = deployType;
    CString stored = name;
    ASSERT_EQ(manager.SaveDataSource(stored, &definition), 0);
}

// The controls of a dialog or page.
inline std::string Text(CWnd& dialog, UINT id) {
    CString text;
    dialog.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
    return std::string(text);
}
inline bool Enabled(CWnd& dialog, UINT id) {
    return dialog.GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE;
}
inline bool Checked(CDialog& dialog, UINT id) {
    return dialog.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
}
inline void Click(CWnd& dialog, UINT id) {
    dialog.GetDlgItem(static_cast<int>(id))->SendMessage(BM_CLICK, 0, 0);
    QApplication::processEvents();
}
// Types into a control as the user does, after emptying it.
inline void TypeInto(CWnd& dialog, UINT id, const QString& text) {
    CWnd* control = dialog.GetDlgItem(static_cast<int>(id));
    control->SetFocus();
    // The keys go to the control itself (a combo box's to its edit part), wherever the focus is.
    QWidget* target = control->GetWidget();
    if (QWidget* proxy = target->focusProxy())
        target = proxy;
    // The old text goes as the user takes it back, a character at a time from its end.
    CString old;
    control->GetWindowText(old);
    QTest::keyClick(target, Qt::Key_End);
    for (int i = 0; i < old.GetLength(); ++i)
        QTest::keyClick(target, Qt::Key_Backspace);
    QTest::keyClicks(target, text);
    QApplication::processEvents();
}
// The texts of a list box, and its selected one ("<none>" without a selection).
inline std::vector<std::string> ListEntries(CWnd& dialog, UINT id) {
    CWnd* list = dialog.GetDlgItem(static_cast<int>(id));
    std::vector<std::string> entries;
    const int count = static_cast<int>(list->SendMessage(LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        list->SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text);
    }
    return entries;
}
inline std::string SelectedEntry(CWnd& dialog, UINT id) {
    CWnd* list = dialog.GetDlgItem(static_cast<int>(id));
    const int at = static_cast<int>(list->SendMessage(LB_GETCURSEL, 0, 0));
    if (at < 0)
        return "<none>";
    char text[256] = {};
    list->SendMessage(LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
}
}  // namespace corvane::test

class DataSourceStudio : public AssembledStudioTest {
protected:
    DataSourceStudio() : AssembledStudioTest("dsstudio") {}

    void BeforeStart() override {
        corvane::test::ODBCTestConfig::EnsureSqlite();
        std::string& extra = corvane::test::ODBCTestConfig::ExtraSections();
        if (extra.find(corvane::test::DataSourceSections()) == std::string::npos)
            extra += corvane::test::DataSourceSections();
        corvane::test::ODBCTestConfig::WriteDataSources(nullptr);
        RegDeleteKeyA(HKEY_CURRENT_USER, kDataSourcesRegistryRoot);
        corvane::test::StoreDefinition("dsd_beta", "", "", FALSE, "Ora");
        corvane::test::StoreDefinition("dsd_catalogue", "", "", FALSE);
        corvane::test::StoreDefinition("dsd_alpha", "", "", FALSE);
        corvane::test::StoreDefinition("Dsd_Gamma", "", "", FALSE);
        corvane::dialogs::RegisterDialogs();
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kDataSourcesRegistryRoot);
        AssembledStudioTest::TearDown();
    }

    CDataSourceView* View() {
        return dynamic_cast<CDataSourceView*>(
            corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceDataSourceView));
    }
};
