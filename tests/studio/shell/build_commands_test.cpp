// The main frame's project and build commands up to the point where a compiler would be
// needed; the runs themselves are tested with a Java machine (tests/studio/shell/jvm).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/paths.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/compile_view.h"
#include "studio/shell/core/build_config.h"
#include "studio/shell/program_files.h"
#include "studio/shell/shell_fixture.h"

namespace {

using shell_doubles::Logged;

namespace fs = std::filesystem;

class BuildCommands : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        workspace = dynamic_cast<DoubleWorkspaceWindow*>(frame->GetWorkspaceWindow());
        ASSERT_NE(workspace, nullptr);
    }

    CMainFrame* frame = nullptr;
    DoubleWorkspaceWindow* workspace = nullptr;
};

TEST_F(BuildCommands, CleanOnlySaysItIsNotThere) {
    corvane::modal::ExpectMessageBox("This feature has not yet been implemented in Corvane Studio.",
                                     IDOK);
    frame->SendMessage(WM_COMMAND, ID_BUILD_CLEAN);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
}

TEST_F(BuildCommands, ABuildEndsAtACancelledDialogOrAMissingCompilerArchive) {
    std::vector<BOOL> asked;
    BOOL answer = FALSE;
    corvane::shell::Dialogs().runBuildOptions = [&](BOOL compile, TBuildConfig* config,
                                                    CWnd* parent) {
        asked.push_back(compile);
        EXPECT_EQ(parent, frame);
        config->m_sourceDirectory = "/nowhere";
        return answer;
    };
    corvane::modal::ClearRecords();
    frame->SendMessage(WM_COMMAND, ID_BUILD_SYNTAX_CHECK);
    frame->SendMessage(WM_COMMAND, ID_BUILD_COMPILE);
    EXPECT_EQ(asked, (std::vector<BOOL>{FALSE, TRUE}));
    EXPECT_TRUE(corvane::modal::Records().empty());

    // This test program has no Library folder beside it: the first archive is named, and once
    // that one is there, the second. Only this test touches the folder.
    const CString library = ProgramFolder() + "Library\\";
    const fs::path folder = ToNativePath(static_cast<LPCSTR>(library));
    ASSERT_FALSE(fs::exists(folder / "cvcompiler.jar"));
    answer = TRUE;
    corvane::modal::ExpectMessageBox(std::string(static_cast<LPCSTR>(library)) +
                                         "cvcompiler.jar file for \"Corvane Compiler "
                                         "for Java\" cannot be found",
                                     IDOK);
    frame->SendMessage(WM_COMMAND, ID_BUILD_COMPILE);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);

    fs::create_directories(folder);
    std::ofstream(folder / "cvcompiler.jar") << "PK";
    corvane::modal::ExpectMessageBox("cvruntime.jar file for", IDOK);
    const BOOL found = frame->CheckCompilerFiles();
    fs::remove_all(folder);
    EXPECT_FALSE(found);
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(frame->GetBuildOutputView(), nullptr);
}

TEST_F(BuildCommands, ProjectNewAndOpenGoThroughTheProjectView) {
    // No project view: nothing is asked.
    frame->SendMessage(WM_COMMAND, ID_PROJECT_NEW);
    frame->SendMessage(WM_COMMAND, ID_PROJECT_OPEN);
    EXPECT_FALSE(Logged("new project dialog"));
    EXPECT_FALSE(Logged("open project dialog"));
    EXPECT_FALSE(frame->OpenProject("/tmp/p.zep"));

    workspace->projectViewMade = TRUE;
    workspace->projectChosen = FALSE;
    frame->SendMessage(WM_COMMAND, ID_PROJECT_NEW);
    EXPECT_TRUE(Logged("new project dialog"));
    EXPECT_FALSE(workspace->projectTab);

    // A new project with no open document is not saved by the command.
    workspace->projectChosen = TRUE;
    frame->SendMessage(WM_COMMAND, ID_PROJECT_NEW);
    EXPECT_TRUE(workspace->projectTab);
    EXPECT_FALSE(Logged("project saved"));

    // An open that fails takes the project tab away; one that works shows it.
    workspace->projectChosen = FALSE;
    frame->SendMessage(WM_COMMAND, ID_PROJECT_OPEN);
    EXPECT_TRUE(Logged("open project dialog"));
    EXPECT_FALSE(workspace->projectTab);
    workspace->projectChosen = TRUE;
    frame->SendMessage(WM_COMMAND, ID_PROJECT_OPEN);
    EXPECT_TRUE(workspace->projectTab);
}

}  // namespace
