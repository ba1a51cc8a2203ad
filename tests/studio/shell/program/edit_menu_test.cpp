// Probe.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QAction>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/afx/document.h"
#include "platform/afx/menu.h"
#include "platform/gui_test_env.h"
#include "platform/sec/sec_tool_bar_manager.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/edit_control.h"
#include "studio/builders/builders_registration.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/services/zelta_document.h"
#include "studio/services/shell_services.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/studio_windows.h"
#include "studio/texteditor/texteditor_registration.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

class EditMenu : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::modal::EnableScripting([](const std::string&) {});
        CAdminApplication::ResetStartupTip();
        corvane::shell::Services() = {};
        RegisterRegistryStrings();
        RegisterShellResources();
        corvane::texteditor::RegisterTextEditor();
        corvane::shell::RegisterStudioWindows();
        corvane::editors::RegisterActionEditors();
        corvane::dbeditors::RegisterDatabaseEditors();
        corvane::builders::RegisterBuilders();
        corvane::dialogs::RegisterDialogs();
        app = std::make_unique<CAdminApplication>();
        ASSERT_TRUE(app->InitInstance());
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        folder = corvane::test::MakeTempDir("edit_menu");
        Settle();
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
        corvane::modal::ClearRecords();
        GuiTest::TearDown();
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents();
            for (LONG count = 0; count < 4 && app->OnIdle(count); ++count) {
            }
        }
    }
    void Dump() {
        Settle();
        CMenu* bar = frame->GetMenu();
        for (UINT i = 0; i < bar->GetMenuItemCount(); ++i) {
            CString text;
            bar->GetMenuString(i, text, MF_BYPOSITION);
            if (text != "&Edit" && text != "&Attributes")
                continue;
            CMenu* popup = bar->GetSubMenu(static_cast<int>(i));
            QMenu* menu = popup->GetQMenu();
            emit menu->aboutToShow();
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    printf("menu %s: %d\n", a->text().toStdString().c_str(), a->isEnabled());
        }
        SECCustomToolBar* tb = frame->GetToolBarByKind(1);
        for (int i = 0; i < tb->GetButtonCount(); ++i)
            if (tb->GetItemID(i) != 0)
                printf("tool %u: %d\n", tb->GetItemID(i), tb->GetButtonAction(i)->isEnabled());
        for (UINT id : {33135u, 57636u, 57643u, 57644u}) {
            AFX_CMDHANDLERINFO info{nullptr, nullptr};
            BOOL h = frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info);
            auto* t = static_cast<CObject*>(info.pTarget);
            printf("handler %u: %d %s\n", id, h, t ? t->GetRuntimeClass()->m_lpszClassName : "-");
        }
        CFrameWnd* af = frame->GetActiveFrame();
        CView* av = af ? af->GetActiveView() : nullptr;
        printf("active frame %s view %s\n", af ? af->GetRuntimeClass()->m_lpszClassName : "-", av ? av->GetRuntimeClass()->m_lpszClassName : "-");
        CWnd* f = CWnd::GetFocus();
        printf("focus %s\n", f ? f->GetRuntimeClass()->m_lpszClassName : "none");
    }

    std::unique_ptr<CAdminApplication> app;
    CMainFrame* frame = nullptr;
    std::string folder;
};

TEST_F(EditMenu, ProbeActions) {
    const std::string path = folder + "/every.zaf";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(corvane::test::RepositoryFolder() + "/examples/every_action.zaf"), QString::fromStdString(path)));
    CDocument* doc = app->OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr);
    Settle();
    POSITION pos = doc->GetFirstViewPosition();
    auto* window = dynamic_cast<CActionsWindow*>(doc->GetNextView(pos));
    ASSERT_NE(window, nullptr);
    window->FocusTree();
    printf("=== tree\n");
    Dump();
    CPtrList* items = window->GetActionItemList();
    for (const char* name : {"SetDefaults", "PageScript", "BrowseProducts", "NewProduct", "FindProducts"}) {
        CActionItem* item = nullptr;
        for (POSITION p = items->GetHeadPosition(); p != nullptr;) {
            auto* i = static_cast<CActionItem*>(items->GetNext(p));
            if (i->GetName() == name) item = i;
        }
        ASSERT_NE(item, nullptr);
        window->OpenItemEditor(item);
        Settle();
        printf("=== %s\n", name);
        Dump();
    }
    for (POSITION p = items->GetHeadPosition(); p != nullptr;) {
        auto* i = static_cast<CActionItem*>(items->GetNext(p));
        if (i->GetName() == "FindProducts") { static_cast<CZeltaActionDocument*>(doc)->SetSelectedAction(i); }
    }
    static_cast<CZeltaActionDocument*>(doc)->EditResultsHtml();
    Settle();
    printf("=== results html\n");
    Dump();
    const std::string zcf = folder + "/two.zcf";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(corvane::test::RepositoryFolder() + "/examples/two_classes.zcf"), QString::fromStdString(zcf)));
    ASSERT_NE(app->OpenDocumentFile(zcf.c_str()), nullptr);
    Settle();
    printf("=== zcf\n");
    Dump();
}

TEST_F(EditMenu, Probe) {
    const std::string path = folder + "/page.html";
    ASSERT_TRUE(corvane::test::WriteFile(path, "<p>text of the page</p>\n"));
    ASSERT_NE(app->OpenDocumentFile(path.c_str()), nullptr);
    Settle();
    CView* view = frame->GetActiveFrame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    Dump();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    view->SendMessage(EM_SETSEL, 0, 3);
    Dump();
}

}  // namespace
