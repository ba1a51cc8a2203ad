// The main frame's life: loading with the per-user docking layout, creation of its bars,
// activation, and close.

#include "platform/core/file_api.h"
#include "platform/core/user_info.h"
#include "platform/registry/registry.h"
#include "platform/sec/sec_workspace_manager.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/program_files.h"
#include "studio/shell/toolbar_manager.h"

namespace {

// Room for 255 characters and the terminator.
constexpr DWORD kLoginNameRoom = 256;

}  // namespace

// An empty name counts as failure, so a caller that gets TRUE can use the name as a workspace key.
BOOL CMainFrame::GetLoginName(CString& name) {
    char buffer[kLoginNameRoom] = {};
    DWORD size = kLoginNameRoom;
    if (!GetUserNameA(buffer, &size))
        return FALSE;
    name = buffer;
    return !name.IsEmpty();
}

// Creating the window sends WM_CREATE, so OnCreate has built the bars before the saved layout is
// opened. Without a login name the frame still loads, with its bars as OnCreate left them.
BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                           CCreateContext* pContext) {
    const BOOL result =
        SECMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
    CString login;
    if (result)
        RestoreWindowPlacement();
    if (!result || !GetLoginName(login))
        return result;
    SECWorkspaceManager& layouts = corvane::shell::WorkspaceManager();
    layouts.SetFrameWnd(this);
    // On a user's first start no workspace has the login's name, so the arrangement OnCreate built
    // is added and saved under it before being opened.
    if (layouts.WorkspaceExists(login)) {
        layouts.OpenWorkspace(login);
    } else {
        layouts.AddWorkspace(login);
        layouts.SaveWorkspace(login);
        layouts.OpenWorkspace(login);
    }
    // Must follow OpenWorkspace, since a layout can bring the property window back; the frame
    // starts with it hidden whatever was saved.
    if (IsPropertyWindowVisible())
        ShowDockingWindow(m_pProperties.get(), FALSE);
    return result;
}

// Returning -1 makes the window's creation fail, and LoadFrame with it. The bars are required;
// source control, the application object and the word wrap value are optional, and start-up goes
// on without them.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (SECMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!CreateStatusBar())
        return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    EnableMenuBar(TRUE);
    if (!DefineToolBars())
        return -1;
    if (!CreateWorkspaceBar())
        return -1;
    if (!CreatePropertyBar())
        return -1;
    if (corvane::shell::Parts().createSourceControl) {
        m_pSourceControl = corvane::shell::Parts().createSourceControl();
        if (m_pSourceControl != nullptr)
            m_pSourceControl->Connect();
    }
    CAdminApplication* pApp = AfxGetAdminApp();
    // Does nothing while the handler list is empty or m_pMainWnd is null; OnUpdateFrameMenu calls
    // it again.
    if (pApp != nullptr)
        pApp->BuildAddObjectMenu();
    if (HKEY key = OpenConfigurationKey()) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        // A missing value, another type or 0 leaves m_bWordWrap as it was.
        if (RegQueryValueExA(key, "WordWrap", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &size) == ERROR_SUCCESS &&
            type == REG_DWORD && value != 0)
            m_bWordWrap = TRUE;
        RegCloseKey(key);
    }
    if (pApp != nullptr)
        pApp->GetBroadcast().Register(this, kBroadcastShowWorkspace);
    return 0;
}

void CMainFrame::OnUpdateFrameMenu(HMENU hMenuAlt) {
    SECMDIFrameWnd::OnUpdateFrameMenu(hMenuAlt);
    CAdminApplication* pApp = AfxGetAdminApp();
    // BuildAddObjectMenu works on the menu of m_pMainWnd, so another frame has nothing to rebuild.
    // It runs after the base call because a changed frame menu needs its Add popup filled again.
    if (pApp != nullptr && pApp->m_pMainWnd == this) {
        pApp->PrepareMenus();
        pApp->BuildAddObjectMenu();
    }
}

BOOL CMainFrame::DefineToolBars() {
    m_pToolBarManager->DefineStudioToolBars();
    m_pToolBarManager->CreateDefaultToolBars();
    LoadHtmlTools();
    return TRUE;
}

void CMainFrame::LoadHtmlTools() {
    if (m_pHtmlTools == nullptr)
        return;
    const CString path = ProgramFilePath("\\Snippets\\HTMLTools.xml");
    if (::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return;
    m_pHtmlTools->SetPath(path);
    m_pHtmlTools->Load();
}

void CMainFrame::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
    SECMDIFrameWnd::OnActivateApp(bActive, dwThreadID);
    // The replace dialog turns the check off while its own edits change files.
    if (bActive && m_bCheckOutsideChanges)
        ReloadChangedDocuments(FALSE, nullptr);
}

void CMainFrame::SaveUserWorkspace() {
    CString login;
    if (!GetLoginName(login))
        return;
    SECWorkspaceManager& layouts = corvane::shell::WorkspaceManager();
    layouts.SetFrameWnd(this);
    layouts.SaveWorkspace(login);
}

// Two steps can call the close off: the query tool and CloseAllDocuments. The layout and placement
// are saved between them, so they are kept even if a document then refuses to close. Word wrap,
// source control and the broadcast registration come after both, so a refused close leaves the
// frame connected and registered.
void CMainFrame::OnClose() {
    // The query tool belongs to no project; its window asks about its uncommitted work itself.
    if (CAdminApplication* pApp = AfxGetAdminApp(); pApp != nullptr && !pApp->CloseQueryTool())
        return;
    SaveUserWorkspace();
    SaveWindowPlacement();
    if (m_pWorkspace != nullptr &&
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) != nullptr) {
        if (!CloseAllDocuments())
            return;
        m_pWorkspace->CloseProject();
        m_pWorkspace->RemoveProjectTab();
    }
    if (HKEY key = OpenConfigurationKey()) {
        const DWORD value = m_bWordWrap ? 1 : 0;
        RegSetValueExA(key, "WordWrap", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
    if (m_pSourceControl != nullptr) {
        m_pSourceControl->Uninitialize(0);
        m_pSourceControl->Disconnect();
    }
    if (CAdminApplication* pApp = AfxGetAdminApp())
        pApp->GetBroadcast().Unregister(this);
    // Comes last because the base handler goes on to destroy the window.
    SECMDIFrameWnd::OnClose();
}
