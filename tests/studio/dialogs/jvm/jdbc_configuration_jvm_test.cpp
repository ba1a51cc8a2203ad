// A JDBC data source defined in the JDBC Configuration dialog, as the JDBC manager's New and
// Edit run it, connects to SQLite through the real JDBC driver; confirming it unchanged leaves
// jdbc.ini and the registry's hive file as they were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>

#include "data/data_source.h"
#include "data/jdbc_definitions.h"
#include "engine/java_vm_host.h"
#include "jvm/jvm_test_environment.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "studio/dialogs/data_source_definition_dialogs.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/services/user_message_box.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "support/corvane_home.h"

namespace {

namespace modal = corvane::modal;
using corvane::test::TypeInto;
using JDBC = CJDBCConfiguration;

// Edits a cell the way a user does. The first key goes to the table and opens the cell's editor,
// which takes the focus; the remaining keys go to that editor and Return commits them. For "true",
// the table gets "t" and the editor gets "rue". The text needs at least one character, or no key
// opens the editor. A failed assertion leaves only this helper, not the calling test.
void TypeInCell(CGridCtrl& grid, int row, int col, const QString& text) {
    QTableWidget* table = grid.GetTable();
    ASSERT_NE(table, nullptr);
    table->setFocus();
    table->setCurrentCell(row, col);
    QTest::keyClicks(table, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    // With the focus still on the table no editor has opened, and the remaining keys would go to
    // the wrong widget.
    ASSERT_NE(editor, table);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

class JDBCConfigurationJvm : public corvane::test::GuiTest {
protected:
    // Removes the definitions file so that a "local" source left by an earlier run cannot be found
    // in place of the one the test makes. The dialogs are registered before the manager is asked
    // to run one.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        std::remove(JDBCDefinitionsPath().c_str());
        SetDataSourceViewAccess(nullptr);
        RegisterRegistryStrings();
        corvane::dialogs::RegisterDialogs();
    }
    // The services are reached through a function and not held by the fixture, so they are reset
    // here to keep one test's settings from reaching the next.
    void TearDown() override {
        DataSourceDialogServices() = {};
        GuiTest::TearDown();
    }
    // Queues the answer to one run of the dialog: act fills in or checks the fields, then OK is
    // sent. A refused OK leaves the dialog open and is reported as IDCANCEL, so the manager call
    // that follows does not pass for a success. The handler keeps its own copy of act, but
    // whatever act captures by reference must live until the dialog has run.
    static void Answer(std::function<void(JDBC&)> act) {
        modal::ExpectDialog(IDD_JDBC_CONFIGURATION, [act](const modal::Request& request) {
            auto& d = *static_cast<JDBC*>(request.object);
            QApplication::processEvents();
            act(d);
            d.SendMessage(WM_COMMAND, IDOK, 0);
            QApplication::processEvents();
            return d.IsEnded() ? IDOK : IDCANCEL;
        });
    }

    TJDBCDSrcManager manager;
};

TEST_F(JDBCConfigurationJvm, ADefinitionMadeInTheDialogConnectsAndConfirmingItChangesNothing) {
    const std::string database = corvane::test::MakeTempDir("sqlite") + "/test.db";
    const std::string url = "jdbc:sqlite:" + database;
    Answer([&url](JDBC& d) {
        TypeInto(d, JDBC::IDC_NAME, "local");
        TypeInto(d, JDBC::IDC_DRIVER, "org.sqlite.JDBC");
        TypeInto(d, JDBC::IDC_URL, QString::fromStdString(url));
        // The first property goes in row 1, its name in column 0 and its value in column 1; they
        // come out as the Name and Value elements looked for in the file below.
        TypeInCell(d.GetGrid(), 1, 0, "foreign_keys");
        TypeInCell(d.GetGrid(), 1, 1, "true");
    });
    ASSERT_EQ(manager.NewDataSource(nullptr, DataSourceDialogServices(), MessageBoxPrompt()), 0);
    // Kept as the reference for the end of the test, where the file must still have exactly this
    // text after the edit.
    const std::string ini = corvane::test::ReadFile(JDBCDefinitionsPath());
    EXPECT_NE(ini.find("org.sqlite.JDBC"), std::string::npos) << ini;
    EXPECT_NE(ini.find("<Name>foreign_keys</Name>"), std::string::npos) << ini;
    EXPECT_NE(ini.find("<Value>true</Value>"), std::string::npos) << ini;

    CDSPref stored;
    CString name = "local";
    ASSERT_EQ(manager.LoadDataSource(name, &stored), 0);
    // The connection is made from the host and database fields that LoadDataSource filled in, so
    // this follows the stored definition and not the text typed above. The Java start error is
    // printed on failure to tell a virtual machine that did not start from a bad definition.
    std::unique_ptr<TDataSource> source(
        manager.CreateConnection(nullptr, stored.m_strHost, stored.m_strDatabase));
    ASSERT_NE(source, nullptr) << GetJavaVMStartError();
    ASSERT_EQ(source->OpenConnection(0, 0), 0) << GetJavaVMStartError();
    EXPECT_TRUE(source->IsConnectionValid());
    EXPECT_EQ(source->CloseConnection(1), 0);

    // Read after the connection is closed and just before the edit, so that a difference found at
    // the end can come only from the edit.
    const std::string hive =
        corvane::test::ReadFile(corvane::registry::HiveFilePath(HKEY_CURRENT_USER));
    // This time the handler only reads the fields, and Answer still presses OK, which makes it a
    // confirmation without changes.
    Answer([&url](JDBC& d) {
        EXPECT_EQ(corvane::test::Text(d, JDBC::IDC_NAME), "local");
        EXPECT_EQ(corvane::test::Text(d, JDBC::IDC_URL), url);
        EXPECT_EQ(std::string(d.GetGrid().GetItemText(1, 0)), "foreign_keys");
    });
    ASSERT_EQ(manager.EditDataSource(nullptr, name, DataSourceDialogServices(), MessageBoxPrompt()),
              0);
    EXPECT_EQ(corvane::test::ReadFile(JDBCDefinitionsPath()), ini);
    EXPECT_EQ(corvane::test::ReadFile(corvane::registry::HiveFilePath(HKEY_CURRENT_USER)), hive);
}

}  // namespace
