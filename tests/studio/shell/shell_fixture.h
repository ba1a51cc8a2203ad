#pragma once
// The fixture of the shell's window tests: the doubles installed, a fresh application object,
// and the whole start-up on request.

#include <gtest/gtest.h>

#include <memory>

#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/editor_doubles.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_doubles.h"
#include "studio/shell/shell_resources.h"
#include "support/shell_seams.h"

// How many documents a template has open.
inline int DocumentCount(CDocTemplate* pTemplate) {
    int count = 0;
    for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr; ++count)
        pTemplate->GetNextDoc(pos);
    return count;
}

class ShellStartup : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        InstallShellDoubles();
        RegisterEditorDoubles();
        CAdminApplication::ResetStartupTip();
        CMainFrame::ResetPropertyWindowFirstShow();
        RegisterRegistryStrings();
        RegisterShellResources();
        app = std::make_unique<CAdminApplication>();
    }
    void TearDown() override {
        if (CWnd* main = app->m_pMainWnd; main != nullptr && ::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        app->m_pMainWnd = nullptr;
        app->ExitInstance();
        app.reset();
        ClearShellSeams();
        GuiTest::TearDown();
    }

    // The whole start-up; no handlers.ini is installed, so the warning comes once.
    CMainFrame* Start() {
        corvane::modal::ExpectMessageBox("No external object plugins", IDOK);
        EXPECT_TRUE(app->InitInstance());
        return dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    }

    std::unique_ptr<CAdminApplication> app;
};
