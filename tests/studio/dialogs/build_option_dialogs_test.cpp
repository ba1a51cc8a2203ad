// The Syntax Check and Compile for J2EE option dialogs through the seam the shell asks, with the
// registry kept in the test's own home: what the switches start as, what reaches the build
// configuration, and which directories are remembered.

#include "studio/dialogs/build_option_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "support/corvane_home.h"
#include "support/text_string.h"

namespace dlg = corvane::dialogs;

namespace {
using corvane::test::Str;
namespace modal = corvane::modal;
using BuildClean = CBuildCleanDialog;

// Each test begins with the BuildOption section deleted, so no switch or directory carries over.
// The registry strings are registered before the profile is opened through its string id, and the
// dialogs before Run asks for them.
class BuildOptionDialogs : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        RegisterRegistryStrings();
        dlg::RegisterDialogs();
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).DeleteKey("BuildOption");
    }
    static std::string Stored(const char* name) {
        CString text;
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).GetString("BuildOption", name, "<none>", text);
        return text.GetString();
    }
    static void Store(const char* name, DWORD value) {
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).SetDword("BuildOption", name, value);
    }
    // Runs the dialog through the seam; the callback sees it open and ends it.
    static BOOL Run(bool compile, TBuildConfig* config, std::function<int(CDialog&)> act) {
        // The expectation has to be in place before the dialog is opened, because runBuildOptions
        // is modal and returns only after the callback has ended it. The compile flag picks both
        // the expected dialog id and the dialog asked for.
        modal::ExpectDialog(compile ? CBuildComplierDialog::IDD : CBuildSytaxCheckDialog::IDD,
                            [act](const modal::Request& request) {
                                return act(*static_cast<CDialog*>(request.object));
                            });
        return corvane::shell::Dialogs().runBuildOptions(compile, config, nullptr);
    }
    static std::string Text(CDialog& dialog, UINT id) {
        CString text;
        dialog.GetDlgItemText(id, text);
        return text.GetString();
    }
    // Sends the command a real click would send; the control must exist, since its window handle
    // goes along. The return value serves as the dialog's result when it closes. For a browse
    // button it means nothing and callers drop it.
    static int Press(CDialog& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
        return id == IDCANCEL ? IDCANCEL : IDOK;
    }
};

TEST_F(BuildOptionDialogs, SwitchesStartFromTheStoredValues) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, DWORD>> stored;
        std::vector<UINT> checked;
    };
    // With nothing stored, the three Show switches and Compile All are on and Retain Files is off.
    // In the second case IncrementalCompile 0 turns Compile All off, ShowWarning 2 leaves its box
    // clear because only 1 checks it, and "StudioGuide/index" 1 turns Retain Files on. Information
    // and errors are not stored there and keep their default.
    const Case cases[] = {
        {"nothing stored",
         {},
         {BuildClean::IDC_SHOW_INFORMATION, BuildClean::IDC_SHOW_WARNINGS,
          BuildClean::IDC_SHOW_ERRORS, BuildClean::IDC_COMPILE_ALL}},
        {"Compile All off, only 1 checks",
         {{"IncrementalCompile", 0}, {"ShowWarning", 2}, {"StudioGuide/index", 1}},
         {BuildClean::IDC_SHOW_INFORMATION, BuildClean::IDC_SHOW_ERRORS,
          BuildClean::IDC_RETAIN_FILES}},
    };
    // All five switches are visited in each case, so a box that is checked by mistake is found as
    // well as one that is missing.
    const UINT all[] = {BuildClean::IDC_SHOW_INFORMATION, BuildClean::IDC_SHOW_WARNINGS,
                        BuildClean::IDC_SHOW_ERRORS, BuildClean::IDC_COMPILE_ALL,
                        BuildClean::IDC_RETAIN_FILES};
    for (const Case& c : cases) {
        // SetUp clears the section only once per test, so each case clears it again to keep the
        // values of the one before from showing through.
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).DeleteKey("BuildOption");
        for (const auto& [name, value] : c.stored)
            Store(name, value);
        TBuildConfig config;
        // Cancel ends the dialog, so the seam answers FALSE and the configuration plays no part in
        // this test.
        EXPECT_FALSE(Run(true, &config, [&](CDialog& dialog) {
            for (UINT id : all) {
                const bool expected = std::find(c.checked.begin(), c.checked.end(), id) !=
                                      c.checked.end();
                EXPECT_EQ(dialog.IsDlgButtonChecked(id) == BST_CHECKED, expected)
                    << c.what << " control " << id;
            }
            EXPECT_EQ(Text(dialog, BuildClean::IDC_SOURCE), "") << "directories start empty";
            return Press(dialog, IDCANCEL);
        }));
    }
}

TEST_F(BuildOptionDialogs, SyntaxCheckPassesNoCompileSwitches) {
    // Compile All and Retain stored on: a syntax check still does not pass them on.
    Store("StudioGuide/index", 1);
    TBuildConfig config;
    config.m_bCompileAll = true;  // whatever the caller's record held is replaced
    ASSERT_TRUE(Run(false, &config, [](CDialog& dialog) {
        // The syntax check dialog has no Compile All box at all, so the value passed on cannot
        // come from a control.
        EXPECT_EQ(dialog.GetDlgItem(BuildClean::IDC_COMPILE_ALL), nullptr);
        dialog.SetDlgItemText(BuildClean::IDC_SOURCE, "/typed/src");
        // Only one of the three Show switches is changed, so the mixed result below proves that
        // each one travels on its own.
        dialog.CheckDlgButton(BuildClean::IDC_SHOW_WARNINGS, BST_UNCHECKED);
        return Press(dialog, IDOK);
    }));
    EXPECT_EQ(Str(config.GetSourceDirectory()), "/typed/src");
    EXPECT_EQ(Str(config.GetDestinationDirectory()), "");
    EXPECT_TRUE(config.m_bShowInformation);
    EXPECT_FALSE(config.m_bShowWarnings);
    EXPECT_TRUE(config.m_bShowErrors);
    // Compile All counts as on when nothing is stored, and the caller's record had it on too. It
    // still has to arrive as off for a syntax check.
    EXPECT_FALSE(config.m_bCompileAll);
    EXPECT_FALSE(config.m_bRetainIntermediateFiles);
    // Typed, not browsed: nothing new is remembered.
    EXPECT_EQ(Stored("LastSourceDirectory"), "");
}

TEST_F(BuildOptionDialogs, BrowsedDirectoriesAreRememberedOnlyOnOk) {
    const std::string folder = corvane::test::Home();
    struct Case {
        bool compile;
        UINT browse;
        UINT edit;
        const char* value;
        int close;
        std::vector<std::pair<const char*, std::string>> stored;
    };
    const Case cases[] = {
        {false,
         BuildClean::IDC_BROWSE_SOURCE,
         BuildClean::IDC_SOURCE,
         "LastSourceDirectory",
         IDCANCEL,
         {{"LastSourceDirectory", "<none>"}}},
        {false,
         BuildClean::IDC_BROWSE_CUSTOM_TAGS,
         BuildClean::IDC_CUSTOM_TAGS,
         "LastCustomTagDirectory",
         IDOK,
         {{"LastCustomTagDirectory", folder}, {"LastSourceDirectory", ""}}},
        {true,
         BuildClean::IDC_BROWSE_DESTINATION,
         BuildClean::IDC_DESTINATION,
         "LastTargetDirectory",
         IDOK,
         {{"LastTargetDirectory", folder}}},
    };
    for (const Case& c : cases) {
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).DeleteKey("BuildOption");
        TBuildConfig config;
        const BOOL ok = Run(c.compile, &config, [&](CDialog& dialog) {
            // The folder chooser opens inside the option dialog, so its expectation is added from
            // within the callback, just before the browse button is pressed. The title is the same
            // for all three browse buttons.
            modal::Expectation chooser;
            chooser.kind = modal::Kind::kFolderDialog;
            chooser.pattern = "Select Object Path Directory";
            chooser.answer.result = IDOK;
            chooser.answer.paths = {folder};
            modal::Expect(chooser);
            Press(dialog, c.browse);
            // The edit shows the chosen folder at once, even in the case that is cancelled
            // afterwards. Only what is remembered depends on OK.
            EXPECT_EQ(Text(dialog, c.edit), folder) << c.value;
            return Press(dialog, c.close);
        });
        EXPECT_EQ(ok, c.close == IDOK) << c.value;
        for (const auto& [name, expected] : c.stored)
            EXPECT_EQ(Stored(name), expected) << c.value << " then " << name;
        // Only the compile case browses for a destination, so only there is one expected in the
        // configuration.
        if (c.compile) {
            EXPECT_EQ(Str(config.GetDestinationDirectory()), folder);
        }
    }
}

}  // namespace
