#pragma once
// The studio as the program assembles it, with the action editors registered: the shell's real
// application, main frame and application-file document, and a copy of an example file in a
// folder of the test's own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/afx/doc_template.h"
#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/action_item.h"
#include "studio/editors/actions_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/query_doc_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/studio_windows.h"
#include "studio/shell/zaf_document.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

class EditorsStudio : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        CAdminApplication::ResetStartupTip();
        CMainFrame::ResetPropertyWindowFirstShow();
        corvane::shell::Services() = {};
        RegisterRegistryStrings();
        RegisterShellResources();
        // As the program's main does before the application starts.
        corvane::shell::RegisterStudioWindows();
        corvane::editors::RegisterActionEditors();
        app = std::make_unique<CAdminApplication>();
        corvane::modal::ExpectMessageBox("No external object plugins", IDOK);
        ASSERT_TRUE(app->InitInstance());
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        folder = corvane::test::MakeTempDir("editors");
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
        corvane::shell::Services() = {};
        GuiTest::TearDown();
    }

    static std::string Example(const char* name) {
        return corvane::test::ReadFile(corvane::test::RepositoryFolder() + "/examples/" + name);
    }
    // A copy of an example in the test's folder.
    std::string CopyExample(const char* name, const char* as) {
        const std::string path = folder + "/" + as;
        EXPECT_TRUE(corvane::test::WriteFile(path, Example(name)));
        return path;
    }

    // Opens the file and answers its document and its Actions tab's window.
    CZAFDocument* Open(const std::string& path) {
        document = dynamic_cast<CZAFDocument*>(app->OpenDocumentFile(path.c_str()));
        EXPECT_NE(document, nullptr);
        auto* child = dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
        EXPECT_NE(child, nullptr);
        window = child != nullptr
                     ? dynamic_cast<CZAFActionsWindow*>(child->GetTabWindow().GetTabWnd(0))
                     : nullptr;
        EXPECT_NE(window, nullptr);
        return document;
    }

    CActionTreeCtrl& Tree() { return window->GetTreeCtrl(); }
    // The item of the action of that name in the window's list.
    CActionItem* Item(const char* name) {
        CPtrList* list = window->GetActionItemList();
        for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
            auto* pItem = static_cast<CActionItem*>(list->GetNext(pos));
            if (pItem->GetName() == name)
                return pItem;
        }
        return nullptr;
    }

    std::unique_ptr<CAdminApplication> app;
    CMainFrame* frame = nullptr;
    std::string folder;
    CZAFDocument* document = nullptr;
    CZAFActionsWindow* window = nullptr;
};
