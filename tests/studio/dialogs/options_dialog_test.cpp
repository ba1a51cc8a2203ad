// The Preferences sheet through the seam the main frame calls, with the registry in the test's
// own home: its tabs and buttons, what OK and Cancel write, the General and Compile pages, and
// the report of pages that could not be written.

#include "studio/dialogs/options_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/options_text_page.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "support/corvane_home.h"
#include "support/unwritable_folder.h"

namespace modal = corvane::modal;
using G = COptionsGeneralPage;

namespace {

constexpr UINT kCompileAll = 1909;
constexpr UINT kRetainFiles = 1848;

class OptionsDialog : public corvane::test::GuiTest {
protected:
    // The string and dialog registrations come before the tests use them: the profile helpers name
    // their key by a string id, and Run reaches the sheet through Dialogs().
    void SetUp() override {
        GuiTest::SetUp();
        RegisterRegistryStrings();
        corvane::dialogs::RegisterDialogs();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    }

public:
    // Runs the sheet through the seam; the callback sees it open and answers it.
    static BOOL Run(std::function<int(CPropertySheet&)> act,
                    std::function<void()> expectAfter = {}) {
        // The expectation is registered before runOptions, which returns only once the sheet has
        // been answered. The callback's result ends the sheet, and the tests expect TRUE after
        // IDOK and FALSE after IDCANCEL.
        modal::Expectation expectation;
        expectation.kind = modal::Kind::kDialog;
        expectation.pattern = "Preferences";
        // `act` is captured by value because the callback is stored and called later, from inside
        // runOptions.
        expectation.answer.callback = [act](const modal::Request& request) {
            return act(*static_cast<CPropertySheet*>(request.object));
        };
        modal::Expect(expectation);
        // Further expectations, such as message boxes raised by OK, are registered here so that
        // they stand behind the sheet's own.
        if (expectAfter)
            expectAfter();
        return corvane::shell::Dialogs().runOptions(nullptr);
    }
    // Finds the page by caption, since its index depends on which tabs are present. Activating it
    // also counts as showing it, which decides whether Text, Compile and Objects are written on
    // OK. With an unknown caption the test is marked failed and page 0 is returned, so the caller
    // still has a page to work with.
    static CPropertyPage* Show(CPropertySheet& sheet, const char* caption) {
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            if (sheet.GetPage(i)->GetCaption() == caption) {
                EXPECT_TRUE(sheet.SetActivePage(i)) << caption;
                return sheet.GetPage(i);
            }
        }
        ADD_FAILURE() << "no page " << caption;
        return sheet.GetPage(0);
    }
    static std::vector<std::string> Tabs(CPropertySheet& sheet) {
        std::vector<std::string> tabs;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            tabs.emplace_back(sheet.GetPage(i)->GetCaption().GetString());
        return tabs;
    }
    static CString KeyPath(const char* section) {
        return corvane::dialogs::ConfigurationKeyPath() + "\\" + section;
    }
    // The stored number, read without creating anything.
    static std::optional<DWORD> Stored(const char* section, const char* name) {
        // Opening with KEY_READ leaves a missing key missing, where creating it would spoil the
        // tests that check for its absence. A missing key and a missing value both give nullopt.
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).GetString(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return std::nullopt;
        DWORD value = 0;
        DWORD size = sizeof(value);
        const LONG result =
            RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        // Closed before the result is looked at, so both returns below leave no key open.
        RegCloseKey(key);
        if (result != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }
    static void Store(const char* section, const char* name, DWORD value) {
        ASSERT_TRUE(CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).SetDword(section, name, value));
    }
    // Creates the key with no values in it, a state the General page treats differently from
    // having no key.
    static void MakeKey(const char* section) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, KeyPath(section).GetString(), &key),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The raw contents of the hive file, so that a comparison notices a change to any value and
    // not just to those a test names.
    static std::string Hive() {
        return corvane::test::ReadFile(corvane::registry::HiveFilePath(HKEY_CURRENT_USER));
    }
};

TEST_F(OptionsDialog, FourTabsWithOkAndCancelOnly) {
    // No main frame, so no source-control client: the Source Control page is left out.
    EXPECT_FALSE(Run([](CPropertySheet& sheet) {
        EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"General", "Text", "Compile", "Objects"}));
        EXPECT_EQ(sheet.m_strCaption, "Preferences");
        EXPECT_NE(sheet.GetDlgItem(IDOK), nullptr);
        EXPECT_NE(sheet.GetDlgItem(IDCANCEL), nullptr);
        EXPECT_EQ(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);
        EXPECT_EQ(sheet.GetDlgItem(IDHELP), nullptr);
        // Pending layout and paint events are handled before the picture is taken.
        QApplication::processEvents();
        const QImage grab = sheet.GetWidget()->grab().toImage();
        EXPECT_GT(grab.width(), 300);
        grab.save(QString::fromStdString(corvane::test::Home() + "/preferences.png"));
        return IDCANCEL;
    }));
}

TEST_F(OptionsDialog, CancelWritesNothing) {
    // Gives the hive something to hold before the snapshot, so the comparison is against a file
    // with a known entry.
    Store("BuildOption", "IncrementalCompile", 1);
    const std::string before = Hive();
    EXPECT_FALSE(Run([](CPropertySheet& sheet) {
        // Boxes and text are changed on three pages and the fourth is merely shown, so each page
        // that OK could write has been visited before Cancel.
        Show(sheet, "General")->CheckDlgButton(G::IDC_BROWSER_VIEW, BST_CHECKED);
        Show(sheet, "Compile")->CheckDlgButton(kCompileAll, BST_UNCHECKED);
        Show(sheet, "Text")->SetDlgItemText(COptionsTextPage::IDC_TAB_SIZE, "8");
        Show(sheet, "Objects");
        return IDCANCEL;
    }));
    EXPECT_EQ(Hive(), before);
}

TEST_F(OptionsDialog, OkWritesOnlyThePagesThatWereShown) {
    Store("GeneralOptions", "NumofTables", 30);
    Store("BuildOption", "IncrementalCompile", 7);
    Store("TextOptions", "TabSize", 40);
    // The callback shows no page itself, which leaves General as the one page that is written.
    EXPECT_TRUE(Run([](CPropertySheet&) { return IDOK; }));
    EXPECT_EQ(Stored("GeneralOptions", "NumofTables"), 30u);
    // This value was not stored above. It appears because General writes all its settings, with
    // the default of 1 for this one.
    EXPECT_EQ(Stored("GeneralOptions", "ShowHelpDlg"), 1u);
    // A page of check boxes would write 0 or 1, so a surviving 7 shows that Compile was not
    // written.
    EXPECT_EQ(Stored("BuildOption", "IncrementalCompile"), 7u);
    EXPECT_EQ(Stored("BuildOption", "ShowInfo"), std::nullopt);
    EXPECT_EQ(Stored("TextOptions", "TabSize"), 40u);
    HKEY key = nullptr;
    // The Objects page was not shown, so not even its key may exist.
    EXPECT_NE(
        RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath("ObjectPath").GetString(), 0, KEY_READ, &key),
        ERROR_SUCCESS);
}

TEST_F(OptionsDialog, GeneralPageStartsFromKeyAndValues) {
    // One starting state of the registry and what the page must show for it. `key` creates an
    // empty key; entries in `stored` create it as well, through Store.
    struct Case {
        const char* what;
        bool key;
        std::vector<std::pair<const char*, DWORD>> stored;
        std::vector<UINT> checked;
        const char* tables;
    };
    const Case cases[] = {
        {"no key: the construction values",
         false,
         {},
         {G::IDC_BUILT_IN_EDITOR, G::IDC_SHOW_HELP, G::IDC_SHOW_TIPS},
         "25"},
        {"key without values: the per-value defaults",
         true,
         {},
         {G::IDC_BUILT_IN_EDITOR, G::IDC_SAVE_TABLE_SETTINGS, G::IDC_SHOW_HELP, G::IDC_SHOW_TIPS,
          G::IDC_SYSTEM_TABLES, G::IDC_UNRESOLVED_WARN},
         "25"},
        {"only a stored 1 checks",
         true,
         {{"ShowHelpDlg", 2},
          {"BrowserView", 1},
          {"ShowTipOfDay", 0},
          {"NumofTables", 300},
          {"REG_useBuiltInEditor", 0xFFFFFFFF}},
         {G::IDC_SAVE_TABLE_SETTINGS, G::IDC_SYSTEM_TABLES, G::IDC_UNRESOLVED_WARN,
          G::IDC_BROWSER_VIEW},
         "300"},
    };
    // Every box is checked against the case, including those expected to be clear.
    // IDC_CLOSE_PROGRESS is in no case's list, so it must be clear in all three.
    const UINT all[] = {G::IDC_BUILT_IN_EDITOR, G::IDC_SAVE_TABLE_SETTINGS, G::IDC_SHOW_HELP,
                        G::IDC_SHOW_TIPS,       G::IDC_CLOSE_PROGRESS,      G::IDC_SYSTEM_TABLES,
                        G::IDC_UNRESOLVED_WARN, G::IDC_BROWSER_VIEW};
    for (const Case& c : cases) {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        if (c.key)
            MakeKey("GeneralOptions");
        for (const auto& [name, value] : c.stored)
            Store("GeneralOptions", name, value);
        EXPECT_FALSE(Run([&](CPropertySheet& sheet) {
            CPropertyPage* page = Show(sheet, "General");
            for (UINT id : all) {
                // Membership in the list is the expected state. In the third case the stored 2, 0
                // and 0xFFFFFFFF all leave their boxes clear, the 1 sets Browser View, and the
                // three boxes without a stored value take their defaults.
                const bool expected =
                    std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
                EXPECT_EQ(page->IsDlgButtonChecked(id) == BST_CHECKED, expected)
                    << c.what << ", control " << id;
            }
            CString tables;
            page->GetDlgItemText(G::IDC_MAX_TABLES, tables);
            EXPECT_EQ(tables, c.tables) << c.what;
            return IDCANCEL;
        }));
    }
}

TEST_F(OptionsDialog, MaximumTablesOutsideTheRangeKeepsTheUserOnThePage) {
    // 0 lies below the lower limit of 1, so the page opens with a value that OK must refuse.
    Store("GeneralOptions", "NumofTables", 0);
    EXPECT_TRUE(Run(
        [](CPropertySheet& sheet) {
            CPropertyPage* page = Show(sheet, "General");
            // Fails only if OK is reported as done and the window is gone as well. The press
            // raises the range message, which the second callback below has already announced.
            EXPECT_FALSE(sheet.PressButton(PSBTN_OK) && !::IsWindow(sheet.m_hWnd));
            EXPECT_TRUE(::IsWindow(sheet.m_hWnd)) << "the range check refuses the 0";
            page->SetDlgItemText(G::IDC_MAX_TABLES, "40");
            page->CheckDlgButton(G::IDC_CLOSE_PROGRESS, BST_CHECKED);
            // This second OK finds 40 in the field and goes through, which is why Run answers
            // TRUE.
            return IDOK;
        },
        [] { modal::ExpectMessageBox("between 1 and 100000", IDOK); }));
    EXPECT_EQ(Stored("GeneralOptions", "NumofTables"), 40u);
    EXPECT_EQ(Stored("GeneralOptions", "CloseProgressDlg"), 1u);
}

TEST_F(OptionsDialog, CompilePageReadsAndWritesTheBuildOptions) {
    // 2 is neither on nor off: the box shows it as clear, and OK then writes it back as 0.
    Store("BuildOption", "ShowWarning", 2);
    EXPECT_TRUE(Run([](CPropertySheet& sheet) {
        CPropertyPage* page = Show(sheet, "Compile");
        // ShowWarning is the one value stored, so the other boxes show what a missing value gives.
        EXPECT_EQ(page->IsDlgButtonChecked(1905), BST_CHECKED);
        EXPECT_EQ(page->IsDlgButtonChecked(1845), BST_UNCHECKED) << "only a stored 1 checks";
        EXPECT_EQ(page->IsDlgButtonChecked(kCompileAll), BST_CHECKED);
        EXPECT_EQ(page->IsDlgButtonChecked(kRetainFiles), BST_UNCHECKED)
            << "a missing \"StudioGuide/index\" is cleared";
        page->CheckDlgButton(kRetainFiles, BST_CHECKED);
        Show(sheet, "General");  // leaving the page takes its boxes
        return IDOK;
    }));
    // ShowInfo, ShowError and IncrementalCompile were never stored and are written from their
    // default checks. ShowWarning goes from 2 to 0, and "StudioGuide/index" is 1 because its box
    // was ticked above.
    const std::pair<const char*, DWORD> expected[] = {{"ShowInfo", 1},
                                                      {"ShowWarning", 0},
                                                      {"ShowError", 1},
                                                      {"IncrementalCompile", 1},
                                                      {"StudioGuide/index", 1}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Stored("BuildOption", name), value) << name;
}

TEST_F(OptionsDialog, ConfirmingUnchangedValuesLeavesTheHiveFileAsItWas) {
    // A first OK over every page writes every value; a second one changes no byte.
    auto visitAll = [](CPropertySheet& sheet) {
        // Each page has to be activated, since a page that was not shown would be skipped on OK.
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            sheet.SetActivePage(i);
        return IDOK;
    };
    // Gives the Objects page one existing folder to write back.
    CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
        .SetString("ObjectPath", "Path1", corvane::test::Home().c_str());
    EXPECT_TRUE(Run(visitAll));
    const std::string first = Hive();
    // Without this guard the comparison below could pass although the Text page had written
    // nothing in either run.
    ASSERT_NE(first.find("TabSize"), std::string::npos);
    EXPECT_TRUE(Run(visitAll));
    EXPECT_EQ(Hive(), first);
}

TEST_F(OptionsDialog, PagesThatCannotBeWrittenAreNamedAndTheOthersStillSaved) {
    // The General page fails first; the Compile and Objects pages after it are still tried.
    ASSERT_TRUE(CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
                    .SetString("ObjectPath", "Path1", corvane::test::Home().c_str()));
    // Shows at the end that the callback was really called, so the test cannot pass on a sheet
    // that never opened.
    bool ran = false;
    {
        // Lives for this block, which covers the whole run of the sheet including the writes on
        // OK. Path1 is stored before it, while writing still works.
        corvane::test::UnwritableFolder folder(corvane::ConfigDir() + "/registry");
        EXPECT_TRUE(Run(
            [&](CPropertySheet& sheet) {
                // Text is not shown, so it has nothing to save and is missing from the list in the
                // message. General is named without being shown here.
                Show(sheet, "Compile");
                Show(sheet, "Objects");
                ran = true;
                return IDOK;
            },
            [] {
                modal::ExpectMessageBox(
                    "The options of General, Compile, Objects could not be saved.", IDOK);
            }));
    }
    EXPECT_TRUE(ran);
    // Fails if the message box announced above never appeared.
    EXPECT_TRUE(modal::VerifyAndClear());
}

TEST_F(OptionsDialog, SaveAllTriesEveryPageAndAnswersTheTruth) {
    // The General page reads in its constructor and is written even when never shown; a stored
    // "NumofTables" of 0 is written as 20.
    Store("GeneralOptions", "NumofTables", 0);
    // The sheet is built directly and no window is opened, so SaveAll works on the pages as their
    // constructors left them.
    COptionsDlg sheet(corvane::dialogs::IDS_PREFERENCES, nullptr);
    EXPECT_TRUE(sheet.SaveAll());
    EXPECT_EQ(Stored("GeneralOptions", "NumofTables"), 20u);
    EXPECT_EQ(Stored("BuildOption", "ShowInfo"), std::nullopt) << "a page never shown";
    EXPECT_TRUE(sheet.UnsavedPages().empty());
    {
        // The same sheet saves again, now into a folder that refuses it. The list of unsaved pages
        // goes from empty to General alone, so it reflects the latest call; the pages never shown
        // are not counted as failures.
        corvane::test::UnwritableFolder folder(corvane::ConfigDir() + "/registry");
        EXPECT_FALSE(sheet.SaveAll());
    }
    EXPECT_EQ(sheet.UnsavedPages(), std::vector<CString>{CString("General")});
}

}  // namespace
