// The ODBC data-source dialog behind the ODBC manager, driven through the modal script as a user
// fills it in, over the real unixODBC installer and the test process's odbc.ini files.

#include "studio/workspace/odbc_data_source_dialog.h"
#include "studio/services/data_source_dialogs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"
#include "studio/services/user_message_box.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/odbc_ds_manager.h"
#include "support/corvane_home.h"

#include "studio/workspace/core/odbc_ini_test_support.h"

namespace {

using corvane::test::IniKeys;
using corvane::test::ODBCIniFiles;
using corvane::test::OdbcinstDataSources;
using corvane::test::ReadFile;
using corvane::test::ReadIniSection;

// Plays a user at the ODBC data source dialog and checks what ends up in the odbc.ini files. Each
// test queues a lambda with ExpectDialog before it calls the manager; the manager opens the
// dialog, the lambda works its controls, and the id it returns ends it. The fixture writes a known
// user file and registers the dialog first, and undoes both afterwards. Files are compared as
// whole text where nothing may change and by section where something must. The last test needs no
// window and calls the settings parser directly.
CString ItemText(CDialog& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

// Reads the list in display order. CB_GETLBTEXT takes no buffer length, so a driver name must fit
// in 255 characters and its terminator.
std::vector<std::string> DriverItems(CDialog& dialog) {
    CWnd* combo = dialog.GetDlgItem(IDC_ODBC_DRIVER);
    std::vector<std::string> items;
    const int count = static_cast<int>(combo->SendMessage(CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

// CB_GETCURSEL gives a negative value when nothing is chosen; the buffer then stays zeroed and the
// result is an empty string.
std::string SelectedDriver(CDialog& dialog) {
    CWnd* combo = dialog.GetDlgItem(IDC_ODBC_DRIVER);
    const auto selected = static_cast<int>(combo->SendMessage(CB_GETCURSEL, 0, 0));
    char text[256] = {};
    if (selected >= 0)
        combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(selected),
                           reinterpret_cast<LPARAM>(text));
    return text;
}

// Sends the command a press of OK sends, so the dialog's own checks run while the script lambda
// still holds it open.
void ClickOK(CDialog& dialog) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

class DataSourceManagersODBCDialog : public corvane::test::GuiTest {
protected:
    // The neighbour entry gives the user file a name that a new data source can collide with.
    void SetUp() override {
        GuiTest::SetUp();
        ODBCIniFiles::Set("[odbc_dialog_neighbour]\nDriver=CorvaneSQLite\n");
        RegisterODBCDataSourceDialog();
    }
    void TearDown() override {
        // The hook is global, so a registration left here would reach tests that expect no dialog.
        DataSourceDialogServices().runODBCDataSource = nullptr;
        ODBCIniFiles::Restore();
        GuiTest::TearDown();
    }

    TODBCDSrcManager manager_;
};

TEST_F(DataSourceManagersODBCDialog, NewIsFilledInByKeyboardAndWrittenToTheChosenFile) {
    const std::string user = ReadFile(ODBCIniFiles::UserIni());
    corvane::afx::ExpectDialog(IDD_ODBC_DATA_SOURCE, [](CDialog& d) {
        // odbcinst.ini's drivers in its order; the first is chosen, the user's file too.
        EXPECT_EQ(DriverItems(d),
                  (std::vector<std::string>{"CorvaneSQLite", "CorvanePostgreSQL",
                                            "CorvanePostgreSQLAnsi", "CorvaneMariaDB"}));
        EXPECT_EQ(SelectedDriver(d), "CorvaneSQLite");
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_ODBC_USER_FILE), UINT(BST_CHECKED));
        EXPECT_TRUE(ItemText(d, IDC_ODBC_NAME).IsEmpty());

        // The index counts from 0, so 2 picks CorvanePostgreSQLAnsi, the third entry checked
        // above.
        d.GetDlgItem(IDC_ODBC_DRIVER)->SendMessage(CB_SETCURSEL, 2, 0);
        // The blanks around the name are typed on purpose: the section is later looked up as
        // odbc_dialog_new without them.
        QTest::keyClicks(d.GetDlgItem(IDC_ODBC_NAME)->GetWidget(), "  odbc_dialog_new ");
        d.GetDlgItem(IDC_ODBC_SYSTEM_FILE)->SendMessage(BM_CLICK, 0, 0);
        // Return in the settings box starts a new line rather than closing the dialog.
        QWidget* settings = d.GetDlgItem(IDC_ODBC_SETTINGS)->GetWidget();
        QTest::keyClicks(settings, "Servername = localhost");
        QTest::keyClick(settings, Qt::Key_Return);
        QTest::keyClick(settings, Qt::Key_Return);
        QTest::keyClicks(settings, "Port=5432");
        QTest::keyClick(settings, Qt::Key_Return);
        QTest::keyClicks(settings, "Options=a=b;c");
        // Three Returns have gone to the settings box by now; one taken as the default button
        // would have ended the dialog.
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(ItemText(d, IDC_ODBC_SETTINGS),
                  "Servername = localhost\r\n\r\nPort=5432\r\nOptions=a=b;c");
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_ODBC_SYSTEM_FILE), UINT(BST_CHECKED));
        return IDOK;
    });
    EXPECT_EQ(manager_.NewDataSource(nullptr, DataSourceDialogServices(), MessageBoxPrompt()), 0);

    const auto section = ReadIniSection(ODBCIniFiles::SystemIni(), "odbc_dialog_new");
    ASSERT_TRUE(section.present);
    // Driver comes from the combo box and stands first. The blank line is dropped, the blanks
    // around the first equals sign go, and only that sign splits, so Options keeps a=b;c as its
    // value.
    EXPECT_EQ(section.keys, (IniKeys{{"Driver", "CorvanePostgreSQLAnsi"},
                                     {"Servername", "localhost"},
                                     {"Port", "5432"},
                                     {"Options", "a=b;c"}}));
    // The installer's own listing must know the name as well, not just a plain reading of the
    // file.
    const std::vector<std::string> listed = OdbcinstDataSources(true);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "odbc_dialog_new"), listed.end());
    EXPECT_EQ(ReadFile(ODBCIniFiles::UserIni()), user);
    // The installer's config mode holds for the whole process; if it stayed on one file after the
    // write, later calls would miss the other.
    EXPECT_TRUE(corvane::test::ConfigModeIsBoth());
}

TEST_F(DataSourceManagersODBCDialog, RefusedFieldsKeepTheDialogOpenOnTheirControl) {
    const std::string user = ReadFile(ODBCIniFiles::UserIni());
    const std::string system = ReadFile(ODBCIniFiles::SystemIni());
    struct Case {
        const char* name;
        const char* settings;
        const char* message;
        int control;
    };
    // Each row has one bad field, a fragment of the message it brings, and the control that must
    // get the focus. The third name differs from the fixture's entry only in letter case, and Port
    // and port count as one key, so both comparisons ignore case.
    const std::vector<Case> cases = {
        {"odbc]x", "Database=/a.db", "\"[\"", IDC_ODBC_NAME},
        {"   ", "Database=/a.db", "Enter a name", IDC_ODBC_NAME},
        {"odbc_dialog_NEIGHBOUR", "Database=/a.db", "already exists", IDC_ODBC_NAME},
        {"odbc_refused", "[odbc_dialog_neighbour]=x", "cannot begin", IDC_ODBC_SETTINGS},
        {"odbc_refused", "Database", "has no \"=\"", IDC_ODBC_SETTINGS},
        {"odbc_refused", "=/a.db", "needs a key", IDC_ODBC_SETTINGS},
        {"odbc_refused", "Driver=/usr/lib/evil.so", "driver", IDC_ODBC_SETTINGS},
        {"odbc_refused", "Port=1\r\nport=2", "twice", IDC_ODBC_SETTINGS},
    };
    // Capturing by reference works because the lambda runs inside NewDataSource below, while the
    // cases are still alive.
    corvane::afx::ExpectDialog(IDD_ODBC_DATA_SOURCE, [&](CDialog& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            d.SetDlgItemText(IDC_ODBC_NAME, c.name);
            d.SetDlgItemText(IDC_ODBC_SETTINGS, c.settings);
            // The click returns only after the refusal's message box has been answered, so the
            // state can be checked at once. The next round overwrites both fields.
            ClickOK(d);
            EXPECT_FALSE(d.IsEnded());
            EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(c.control));
        }
        return IDCANCEL;
    });
    // Each refusal's message comes while the dialog is open.
    for (const Case& c : cases)
        corvane::modal::ExpectMessageBox(c.message, IDOK);
    // NewDataSource gives 0 for a cancelled dialog as well as for a stored one, so only the files
    // tell the two apart.
    EXPECT_EQ(manager_.NewDataSource(nullptr, DataSourceDialogServices(), MessageBoxPrompt()), 0);
    EXPECT_EQ(ReadFile(ODBCIniFiles::UserIni()), user);
    EXPECT_EQ(ReadFile(ODBCIniFiles::SystemIni()), system);
}

TEST_F(DataSourceManagersODBCDialog, EditShowsTheSettingsAndChangesOnlyThem) {
    ODBCIniFiles::Set(
        "[odbc_dialog_edit]\nDriver=CorvaneSQLite\nDatabase=/a.db\nTimeout=100\n\n"
        "[odbc_dialog_neighbour]\nDriver=CorvaneSQLite\n");
    corvane::afx::ExpectDialog(IDD_ODBC_DATA_SOURCE, [](CDialog& d) {
        EXPECT_EQ(SelectedDriver(d), "CorvaneSQLite");
        // Driver, name and file identify an existing entry and are locked; the settings are the
        // one part left to edit.
        EXPECT_FALSE(d.GetDlgItem(IDC_ODBC_DRIVER)->IsWindowEnabled());
        EXPECT_EQ(ItemText(d, IDC_ODBC_NAME), "odbc_dialog_edit");
        EXPECT_NE(d.GetDlgItem(IDC_ODBC_NAME)->GetStyle() & ES_READONLY, 0u);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_ODBC_USER_FILE), UINT(BST_CHECKED));
        EXPECT_FALSE(d.GetDlgItem(IDC_ODBC_SYSTEM_FILE)->IsWindowEnabled());
        // The Driver key is left out of the text because the combo box shows it.
        EXPECT_EQ(ItemText(d, IDC_ODBC_SETTINGS), "Database=/a.db\r\nTimeout=100");
        EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(IDC_ODBC_SETTINGS));
        // Changes one key, drops Timeout and adds ReadOnly, so a save that merged instead of
        // replacing would leave Timeout behind.
        d.SetDlgItemText(IDC_ODBC_SETTINGS, "Database=/b.db\r\nReadOnly=1");
        return IDOK;
    });
    CString name = "odbc_dialog_edit";
    EXPECT_EQ(
        manager_.EditDataSource(nullptr, name, DataSourceDialogServices(), MessageBoxPrompt()), 0);
    // Driver survives although the edited text never mentioned it.
    EXPECT_EQ(ReadIniSection(ODBCIniFiles::UserIni(), "odbc_dialog_edit").keys,
              (IniKeys{{"Driver", "CorvaneSQLite"}, {"Database", "/b.db"}, {"ReadOnly", "1"}}));

    // Cancelled, the file stays as it is.
    const std::string user = ReadFile(ODBCIniFiles::UserIni());
    corvane::afx::ExpectDialog(IDD_ODBC_DATA_SOURCE, [](CDialog& d) {
        // Emptied before the cancel, so an accidental save would show as lost keys.
        d.SetDlgItemText(IDC_ODBC_SETTINGS, "");
        return IDCANCEL;
    });
    // Unlike NewDataSource, editing reports a cancel, as -1.
    EXPECT_EQ(
        manager_.EditDataSource(nullptr, name, DataSourceDialogServices(), MessageBoxPrompt()), -1);
    EXPECT_EQ(ReadFile(ODBCIniFiles::UserIni()), user);
}

TEST_F(DataSourceManagersODBCDialog, SettingsLinesBecomeRowsAndBack) {
    using Rows = CODBCDataSourceDlg::SettingRows;
    struct Case {
        const char* text;
        Rows rows;
        const char* shown;  // FormatSettings of the rows
    };
    // The third text mixes CR LF, LF and CR as line ends and has blank lines between, yet gives
    // three rows. A key without a value is kept as C and an empty string. The last text shows that
    // the parser accepts an empty key; refusing it is left to the dialog's OK.
    const Case cases[] = {
        {"", {}, ""},
        {"A=1", {{"A", "1"}}, "A=1"},
        {" A = 1 \r\n\r\n  \nB=x=y;z\rC=",
         {{"A", "1"}, {"B", "x=y;z"}, {"C", ""}},
         "A=1\r\nB=x=y;z\r\nC="},
        {"=v", {{"", "v"}}, "=v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The old row shows that a successful parse replaces the rows and does not append to them.
        Rows rows = {{"old", "row"}};
        CString message;
        ASSERT_TRUE(CODBCDataSourceDlg::ParseSettings(c.text, &rows, &message));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(CODBCDataSourceDlg::FormatSettings(rows), c.shown);
    }
    // A failed parse must leave the caller's rows alone, even though A=1 was read before the bad
    // line; the message quotes that line.
    Rows rows = {{"old", "row"}};
    CString message;
    EXPECT_FALSE(CODBCDataSourceDlg::ParseSettings("A=1\r\nNoValue\r\n", &rows, &message));
    EXPECT_NE(message.Find("\"NoValue\""), -1);
    EXPECT_EQ(rows, (Rows{{"old", "row"}}));
}

}  // namespace
