#pragma once
// The studio as the program assembles it: the shell's real application and main frame with the
// windows the program registers (the action editors among them), started as the program starts
// it, with a folder of the test's own for files.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/core/crash_handler.h"
#include "platform/core/user_prompt.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "studio/editors/action_editors.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/studio_windows.h"
#include "support/corvane_home.h"
#include "support/shell_seams.h"

class AssembledStudioTest : public corvane::test::GuiTest {
protected:
    explicit AssembledStudioTest(const char* folderStem) : folderStem_(folderStem) {}

    void SetUp() override {
        GuiTest::SetUp();
        CAdminApplication::ResetStartupTip();
        CMainFrame::ResetPropertyWindowFirstShow();
        ClearShellSeams();
        RegisterRegistryStrings();
        RegisterShellResources();
        // As the program's main does before the application starts.
        corvane::shell::RegisterStudioWindows();
        corvane::editors::RegisterActionEditors();
        BeforeStart();
        app = std::make_unique<CAdminApplication>();
        if (!pluginsInstalled)
            corvane::modal::ExpectMessageBox("No external object plugins", IDOK);
        ASSERT_TRUE(app->InitInstance());
        // The studio's crash filter runs this program again as its reporter, which for a test
        // program is every test again, crashing again; a crash here ends the test program.
        SetUnhandledExceptionFilter(nullptr);
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        folder = corvane::test::MakeTempDir(folderStem_);
    }
    void TearDown() override {
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                pTemplate->GetNextDoc(d)->SetModifiedFlag(FALSE);
        }
        if (CWnd* main = app->m_pMainWnd; main != nullptr && ::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        app->m_pMainWnd = nullptr;
        app->ExitInstance();
        app.reset();
        ClearShellSeams();
        GuiTest::TearDown();
    }

    // What a test registers in the services before the application starts.
    virtual void BeforeStart() {}

    std::unique_ptr<CAdminApplication> app;
    CMainFrame* frame = nullptr;
    std::string folder;
    // Set by a BeforeStart that lists object plug-ins: the start then has no warning to give.
    bool pluginsInstalled = false;

private:
    const char* folderStem_;
};
