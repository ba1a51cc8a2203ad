// "JDBC Configuration" and "Oracle Data Source" run as the data-source managers run them: the
// properties grid read from and written back to the "name:value;..." text with a row for every
// pair, typed pairs, pairs that cannot be written, the driver list file, the Oracle dialog's
// start and limits, and a rename in the Oracle dialog handed back by its manager.

#include "studio/dialogs/data_source_definition_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <tuple>
#include <vector>

#include "model/source_specification.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/win32/messages.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/services/user_message_box.h"
#include "studio/shell/core/program_paths.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "support/corvane_home.h"

namespace {

namespace modal = corvane::modal;
using corvane::test::Enabled;
using corvane::test::Text;
using corvane::test::TypeInto;
using JDBC = CJDBCConfiguration;
using Oracle = COCIDataSourceDlg;

// The grid's rows below the heading as "name|value".
std::vector<std::string> GridRows(CGridCtrl& grid) {
    std::vector<std::string> rows;
    // Row 0 is the heading, so the loop starts at 1. Empty rows are kept as "|", so a test also
    // checks how many spare rows follow the pairs.
    for (int row = 1; row < grid.GetRowCount(); ++row)
        rows.push_back(std::string(grid.GetItemText(row, 0)) + "|" +
                       std::string(grid.GetItemText(row, 1)));
    return rows;
}

// Types into a cell as the user does: the first key starts the editor, Enter keeps the text.
void TypeInCell(CGridCtrl& grid, int row, int col, const QString& text) {
    // Keys go to the table widget inside the grid control. The text must have at least one
    // character, because the first one is what opens the editor.
    QTableWidget* table = grid.GetTable();
    ASSERT_NE(table, nullptr);
    table->setFocus();
    table->setCurrentCell(row, col);
    // Delete empties the cell first, so nothing of its old text can remain beside what is typed.
    QTest::keyClick(table, Qt::Key_Delete);
    // Opening the editor moves the focus, so the text is split: for "user" the table gets "u" and
    // the editor gets "ser".
    QTest::keyClicks(table, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    // Focus still on the table means that no editor opened. The assertion leaves only this helper;
    // the calling test goes on.
    ASSERT_NE(editor, table);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

class DataSourceDefinitionDialogs : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A fatal failure here keeps the test body from running, so no test works without both
        // hives.
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        RegisterRegistryStrings();
        corvane::dialogs::RegisterDialogs();
    }
    void TearDown() override {
        // The services are shared by all callers of this function. Emptying them keeps one test's
        // dialogs from reaching the next, and SetUp registers them again.
        DataSourceDialogServices() = {};
        GuiTest::TearDown();
    }
    static INT_PTR RunJDBC(JDBCConfigurationFields& fields, std::function<int(JDBC&)> act) {
        // The expectation must stand before the service call below, which returns only once the
        // modal dialog has ended. The callback works on the live dialog in between, and the number
        // it returns is the answer for a dialog that is still open.
        modal::ExpectDialog(IDD_JDBC_CONFIGURATION, [act](const modal::Request& request) {
            QApplication::processEvents();
            // The cast is unchecked. It holds because the expected dialog ID belongs to this
            // class, so the ID and the type must be changed together.
            return act(*static_cast<JDBC*>(request.object));
        });
        return DataSourceDialogServices().runJDBCConfiguration(nullptr, fields);
    }
    static INT_PTR RunOracle(OracleDataSourceFields& fields, std::function<int(Oracle&)> act) {
        modal::ExpectDialog(IDD_ORACLE_DATA_SOURCE, [act](const modal::Request& request) {
            QApplication::processEvents();
            return act(*static_cast<Oracle*>(request.object));
        });
        return DataSourceDialogServices().runOracleDataSource(nullptr, fields);
    }
    // Confirms as the OK button does; the dialog may refuse and stay open.
    static void PressOK(CDialog& dialog) {
        // SendMessage returns after the handler has run, so a refusal and its message box are over
        // by the time the caller looks at IsEnded.
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        QApplication::processEvents();
    }
};

TEST_F(DataSourceDefinitionDialogs, EveryPairHasARowAndComesBackUnchanged) {
    // A pair splits at its first colon, so "url:jdbc:x" gives the value "jdbc:x". An entry without
    // a colon never comes back: a trailing "b" gets no row, while a leading "x" is shown as a
    // value without a name and is left out on OK.
    const struct {
        const char* text;
        // At least four rows are shown, and one empty row follows the pairs when they fill those:
        // two pairs give four rows, six pairs give seven.
        std::vector<std::string> rows;
        const char* back;
    } cases[] = {
        {"", {"|", "|", "|", "|"}, ""},
        {"a:1;b:2", {"a|1", "b|2", "|", "|"}, "a:1;b:2"},
        {"a:1;b", {"a|1", "|", "|", "|"}, "a:1"},
        {"x;a:1", {"|x", "a|1", "|", "|"}, "a:1"},
        {"url:jdbc:x", {"url|jdbc:x", "|", "|", "|"}, "url:jdbc:x"},
        // Four rows used to hold at most four pairs; a fifth and sixth were dropped on OK.
        {"p1:1;p2:2;p3:3;p4:4;p5:5;p6:6",
         {"p1|1", "p2|2", "p3|3", "p4|4", "p5|5", "p6|6", "|"},
         "p1:1;p2:2;p3:3;p4:4;p5:5;p6:6"},
    };
    for (const auto& c : cases) {
        JDBCConfigurationFields fields;
        fields.name = "local";
        fields.properties = c.text;
        const INT_PTR result = RunJDBC(fields, [&c](JDBC& d) {
            CGridCtrl& grid = d.GetGrid();
            EXPECT_EQ(grid.GetFixedRowCount(), 1);
            EXPECT_EQ(std::string(grid.GetItemText(0, 0)), "Name");
            EXPECT_EQ(std::string(grid.GetItemText(0, 1)), "Value");
            EXPECT_EQ(GridRows(grid), c.rows) << c.text;
            PressOK(d);
            // An OK that was refused turns into IDCANCEL here, so the check of the result after
            // the run catches it.
            return d.IsEnded() ? IDOK : IDCANCEL;
        });
        EXPECT_EQ(result, IDOK) << c.text;
        EXPECT_EQ(std::string(fields.properties), c.back) << c.text;
    }
}

// Three pairs leave row 4 as the only empty row. The test fills it, tries texts that would break
// the "name:value;..." form, then repairs them and confirms.
TEST_F(DataSourceDefinitionDialogs, TypedPairsGetNewRowsAndUnwritableOnesAreRefused) {
    JDBCConfigurationFields fields;
    fields.name = "local";
    fields.properties = "p1:1;p2:2;p3:3";
    const INT_PTR result = RunJDBC(fields, [](JDBC& d) {
        CGridCtrl& grid = d.GetGrid();
        TypeInCell(grid, 4, 0, "user");
        TypeInCell(grid, 4, 1, "scott");
        // The filled last row brought an empty one below it.
        EXPECT_EQ(grid.GetRowCount(), 6);
        TypeInCell(grid, 5, 0, "a:b");
        TypeInCell(grid, 5, 1, "1");
        // Row 5 is now filled too, which brings row 6: the heading and six rows make 7.
        EXPECT_EQ(grid.GetRowCount(), 7);
        // A name may hold neither separator, but a value is refused only for ";", since the first
        // colon has already ended the name. In the third case row 5 still holds "a;b", yet the
        // message names "p1": the upper row is reported first.
        for (const auto& [row, col, text, problem] :
             std::vector<std::tuple<int, int, QString, const char*>>{
                 {5, 0, "a:b", "cannot hold \":\" or \";\""},
                 {5, 0, "a;b", "cannot hold \":\" or \";\""},
                 {1, 1, "o;ne", "value of the property \"p1\" cannot hold \";\""}}) {
            TypeInCell(grid, row, col, text);
            // The message box is modal and opens inside PressOK, so its answer has to be arranged
            // beforehand.
            modal::ExpectMessageBox(problem, IDOK);
            PressOK(d);
            EXPECT_FALSE(d.IsEnded()) << text.toStdString();
        }
        // Both bad cells are repaired before the last OK, as either one alone would still keep the
        // dialog open.
        TypeInCell(grid, 1, 1, "one");
        TypeInCell(grid, 5, 0, "ab");
        // Delete empties a cell: its pair is left out.
        grid.GetTable()->setCurrentCell(2, 0);
        QTest::keyClick(grid.GetTable(), Qt::Key_Delete);
        QApplication::processEvents();
        PressOK(d);
        return d.IsEnded() ? IDOK : IDCANCEL;
    });
    EXPECT_EQ(result, IDOK);
    // Row 2 lost its name, so "p2" is gone although its value 2 was still in the grid. The rest
    // keeps the order of the rows, and the empty last row adds no stray ";".
    EXPECT_EQ(std::string(fields.properties), "p1:one;p3:3;user:scott;ab:1");
}

TEST_F(DataSourceDefinitionDialogs, OKFollowsTheNameAndTheDriversComeFromTheInstallFolder) {
    const std::string folder = corvane::test::MakeTempDir("jdbcdrivers");
    // The entries are unsorted and mix both kinds of line ending. The list checked below must come
    // out sorted and without a carriage return left on a name.
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/JDBCDriverClass.ini",
                                         "org.sqlite.JDBC\r\ncom.example.Zeta\norg.postgresql."
                                         "Driver\n"));
    // Without an installation folder the shipped file is read.
    EXPECT_EQ(std::string(JDBC::DriverClassFilePath()),
              std::string(ProgramFilePath("JDBCDriverClass.ini")));
    HKEY key = nullptr;
    // The key is made only after the check above, which needs the registry without an installation
    // folder.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE,
                            "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration", &key),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the closing null, hence the added 1.
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);

    JDBCConfigurationFields fields;
    fields.driverClass = "my.own.Driver";
    fields.url = "jdbc:my:thing";
    const INT_PTR result = RunJDBC(fields, [](JDBC& d) {
        CWnd* combo = d.GetDlgItem(JDBC::IDC_DRIVER);
        std::vector<std::string> listed;
        const int count = static_cast<int>(combo->SendMessage(CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT is given no buffer size, so the buffer must be longer than any entry.
            // The longest one here has 21 characters.
            char text[256] = {};
            combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(text));
            listed.emplace_back(text);
        }
        EXPECT_EQ(listed, (std::vector<std::string>{"com.example.Zeta", "org.postgresql.Driver",
                                                    "org.sqlite.JDBC"}));
        // A driver class that is missing from the list stays in the box as it was given.
        EXPECT_EQ(Text(d, JDBC::IDC_DRIVER), "my.own.Driver");
        // Driver and URL are already filled, so the empty name alone disables OK.
        EXPECT_FALSE(Enabled(d, IDOK));
        TypeInto(d, JDBC::IDC_NAME, "local");
        EXPECT_TRUE(Enabled(d, IDOK));
        TypeInto(d, JDBC::IDC_NAME, "");
        EXPECT_FALSE(Enabled(d, IDOK));
        TypeInto(d, JDBC::IDC_NAME, "sqlite here");
        TypeInto(d, JDBC::IDC_URL, "jdbc:sqlite:/tmp/x.db");
        TypeInto(d, JDBC::IDC_DRIVER, "org.sqlite.JDBC");
        PressOK(d);
        return d.IsEnded() ? IDOK : IDCANCEL;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::string(fields.name), "sqlite here");
    EXPECT_EQ(std::string(fields.driverClass), "org.sqlite.JDBC");
    EXPECT_EQ(std::string(fields.url), "jdbc:sqlite:/tmp/x.db");
    // Cancel hands nothing back.
    const INT_PTR cancelled = RunJDBC(fields, [](JDBC& d) {
        TypeInto(d, JDBC::IDC_NAME, "other");
        return IDCANCEL;
    });
    EXPECT_EQ(cancelled, IDCANCEL);
    // The second run started from the fields kept by the first, so the name is still the confirmed
    // one and not "other".
    EXPECT_EQ(std::string(fields.name), "sqlite here");
}

// An empty name is replaced by "Untitled", which counts as a name. In the table OK therefore
// depends on the connect string alone.
TEST_F(DataSourceDefinitionDialogs, OracleStartsUntitledAndWantsBothFields) {
    const struct {
        const char* name;
        const char* connect;
        const char* shown;
        bool ok;
    } cases[] = {
        {"", "", "Untitled", false},
        {"", "scott/tiger@db", "Untitled", true},
        {"prod", "", "prod", false},
        {"prod", "scott/tiger@db", "prod", true},
    };
    for (const auto& c : cases) {
        OracleDataSourceFields fields;
        fields.name = c.name;
        fields.connectString = c.connect;
        RunOracle(fields, [&c](Oracle& d) {
            EXPECT_EQ(Text(d, Oracle::IDC_NAME), c.shown);
            EXPECT_EQ(Enabled(d, IDOK), c.ok) << c.name << "/" << c.connect;
            return IDCANCEL;
        });
    }
    OracleDataSourceFields fields;
    const INT_PTR result = RunOracle(fields, [](Oracle& d) {
        TypeInto(d, Oracle::IDC_CONNECT, "scott/tiger@db");
        EXPECT_TRUE(Enabled(d, IDOK));
        TypeInto(d, Oracle::IDC_NAME, "");
        // Once the user clears the name it stays empty and "Untitled" does not return, so OK is
        // disabled even with a connect string.
        EXPECT_FALSE(Enabled(d, IDOK));
        TypeInto(d, Oracle::IDC_NAME, "ora");
        // A connect string past 255 characters is refused and the dialog stays.
        d.SetDlgItemText(Oracle::IDC_CONNECT, std::string(256, 'c').c_str());
        modal::ExpectMessageBox("no more than 255 characters", IDOK);
        PressOK(d);
        EXPECT_FALSE(d.IsEnded());
        // 255 is the longest accepted length, one less than the text refused above.
        d.SetDlgItemText(Oracle::IDC_CONNECT, std::string(255, 'c').c_str());
        PressOK(d);
        return d.IsEnded() ? IDOK : IDCANCEL;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::string(fields.name), "ora");
    EXPECT_EQ(fields.connectString.GetLength(), 255);
}

TEST_F(DataSourceDefinitionDialogs, ARenameInTheOracleDialogComesBackFromItsManager) {
    TOCIDSrcManager manager;
    // The name goes in as the key to edit and comes back as the new key, so the same variable is
    // used for every later call.
    CString name = "before";
    CDSPref definition;
    definition.m_dwKind = kSourceOracle;
    // For an Oracle source the host member carries the connect string, which the dialog shows in
    // its connect field.
    definition.m_strHost = "scott/tiger@db";
    ASSERT_EQ(manager.AddDataSource(name, &definition), 0);
    // The manager opens the dialog itself through the services passed to it, so the expectation is
    // set here without the fixture's helper.
    modal::ExpectDialog(IDD_ORACLE_DATA_SOURCE, [](const modal::Request& request) {
        auto& d = *static_cast<Oracle*>(request.object);
        EXPECT_EQ(Text(d, Oracle::IDC_CONNECT), "scott/tiger@db");
        TypeInto(d, Oracle::IDC_NAME, "after");
        PressOK(d);
        return d.IsEnded() ? IDOK : IDCANCEL;
    });
    ASSERT_EQ(manager.EditDataSource(nullptr, name, DataSourceDialogServices(), MessageBoxPrompt()),
              0);
    EXPECT_EQ(std::string(name), "after");
    CDSPref loaded;
    EXPECT_EQ(manager.LoadDataSource(name, &loaded), 0);
    EXPECT_EQ(std::string(loaded.m_strHost), "scott/tiger@db");
    CString old = "before";
    // The rename moves the definition: a nonzero result for the old name shows that no copy stayed
    // behind.
    EXPECT_NE(manager.LoadDataSource(old, &loaded), 0);

    // Confirmed unchanged, the definition leaves the hive file as it was.
    const std::string hive =
        corvane::test::ReadFile(corvane::registry::HiveFilePath(HKEY_CURRENT_USER));
    modal::ExpectDialog(IDD_ORACLE_DATA_SOURCE, [](const modal::Request& request) {
        auto& d = *static_cast<Oracle*>(request.object);
        PressOK(d);
        return d.IsEnded() ? IDOK : IDCANCEL;
    });
    ASSERT_EQ(manager.EditDataSource(nullptr, name, DataSourceDialogServices(), MessageBoxPrompt()),
              0);
    EXPECT_EQ(std::string(name), "after");
    // The whole file is compared, so even a rewrite with other bytes for the same definition would
    // fail.
    EXPECT_EQ(corvane::test::ReadFile(corvane::registry::HiveFilePath(HKEY_CURRENT_USER)), hive);
}

}  // namespace
