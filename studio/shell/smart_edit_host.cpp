/*
 * Answers what smart edits ask of their surroundings by passing each question on to the main
 * frame, the application, the editor services or the dialog services. InstallSmartEditHost creates
 * the one host and registers it with the controls. The host looks up its target anew on every
 * call, so it may be installed before the main frame exists, and a missing target gives a default,
 * a null or no action.
 */
#include "studio/shell/smart_edit_host.h"

#include <memory>

#include "studio/controls/edits/smart_edit.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/main_frame.h"

namespace corvane::shell {
namespace {

// The cast gives null both when there is no main window and when it is of another class, so
// callers must test the result.
CMainFrame* Frame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

class ShellSmartEditHost : public corvane::controls::SmartEditHost {
public:
    // Before the main frame exists the mode is kept here, so the edits still share it.
    BOOL GetInsertMode() override {
        CMainFrame* frame = Frame();
        return frame != nullptr ? frame->IsInsertMode() : m_insert;
    }
    void SetInsertMode(BOOL insert) override {
        if (CMainFrame* frame = Frame())
            frame->SetInsertMode(insert);
        else
            m_insert = insert;
    }
    BOOL GetWordWrap() override {
        CMainFrame* frame = Frame();
        return frame != nullptr ? frame->IsWordWrap() : FALSE;
    }
    void SetFindString(const CString& text) override {
        if (CMainFrame* frame = Frame())
            frame->SetFindString(text);
    }
    void ShowFindDialog(CWnd* actionWindow, CSmartEdit* edit, void*) override {
        // An edit outside an action window becomes the dialog's target itself.
        if (CMainFrame* frame = Frame())
            frame->ShowFindDialog(0, actionWindow != nullptr ? actionWindow : edit, 0);
    }
    CPtrList* GetActionItemList(CWnd* actionWindow) override {
        const auto& items = corvane::shell::Editors().actionItems;
        return items && actionWindow != nullptr ? items->GetItemListOfWindow(actionWindow)
                                                : nullptr;
    }
    CBroadcastNotify* GetBroadcastNotify() override {
        CAdminApplication* app = AfxGetAdminApp();
        return app != nullptr ? &app->GetBroadcast() : nullptr;
    }
    // The Insert Meta Tag dialog comes with the dialogs' library.
    std::unique_ptr<corvane::controls::IMetaTagDialog> CreateMetaTagDialog() override {
        const auto& create = corvane::shell::Dialogs().createMetaTagDialog;
        return create ? create() : nullptr;
    }

private:
    // Read and written only while Frame() gives null; once there is a frame, its own mode answers.
    BOOL m_insert = TRUE;
};

}  // namespace

void InstallSmartEditHost() {
    // Never destroyed: an edit may still ask for it while static objects go away.
    static ShellSmartEditHost* const host = new ShellSmartEditHost;
    corvane::controls::SetSmartEditHost(host);
}

}  // namespace corvane::shell
