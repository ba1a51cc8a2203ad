/*
 * Provides the MDI child frames of the class-file editor and the method-definition windows, and
 * the command routing of the method-definition document. Both frames set a minimum size and have
 * the application's menus adjusted when their activation changes. Closing the class-file frame
 * first settles which document is meant, then its tabs and active view, and leaves the closing
 * itself to the base class. A method-definition document offers commands to the workspace window
 * while that has the focus, hands file and search commands to its owner's first view, and leaves
 * the others to CDocument.
 */
#include "studio/editors/zcf_frames.h"

#include "platform/afx/view.h"
#include "platform/sec/sec_tab_wnd.h"
#include "storage/class_definitions.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/services/application_services.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/text_conversion.h"

namespace sh = corvane::shell;

IMPLEMENT_DYNCREATE(CMDIChildZCFDocWnd, SECMDIChildWnd)
IMPLEMENT_DYNCREATE(CMethodDefMDIChild, SECMDIChildWnd)
IMPLEMENT_DYNCREATE(CMethodDefinitionDoc, CDocument)

BEGIN_MESSAGE_MAP(CMDIChildZCFDocWnd, SECMDIChildWnd)
ON_WM_GETMINMAXINFO()
ON_WM_CLOSE()
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMethodDefMDIChild, SECMDIChildWnd)
ON_WM_GETMINMAXINFO()
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

namespace {

void AdjustMenus() {
    if (sh::CApplicationServices* pApp = sh::ApplicationServices())
        pApp->AdjustChildFrameMenus();
}

}  // namespace

// --- The class-file frame ------------------------------------------------------------------------

BOOL CMDIChildZCFDocWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
    // The class file takes the whole MDI client area.
    if (CWnd* pParent = GetParent()) {
        // A child window is placed in its parent's client coordinates, so the parent's client
        // rectangle can be passed on unconverted. The frame gets its size before the base class
        // creates the views in it.
        CRect client;
        pParent->GetClientRect(&client);
        MoveWindow(&client, TRUE);
    }
    return SECMDIChildWnd::OnCreateClient(lpcs, pContext);
}

void CMDIChildZCFDocWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    // Set before the base call, so the base handler sees these pixel limits and has the last word
    // on them.
    lpMMI->ptMinTrackSize.x = 450;
    lpMMI->ptMinTrackSize.y = 270;
    SECMDIChildWnd::OnGetMinMaxInfo(lpMMI);
}

void CMDIChildZCFDocWnd::OnClose() {
    CDocument* pDocument = GetActiveDocument();
    if (pDocument == nullptr) {
        SECMDIChildWnd::OnClose();
        return;
    }
    // The active view may belong to an action editor's document; the steps below need the document
    // that owns it. Without an owner there is nothing to prepare, and the frame closes plainly.
    if (auto* pEditorDoc = dynamic_cast<CActionWindowDoc*>(pDocument)) {
        pDocument = pEditorDoc->GetOwner();
        if (pDocument == nullptr) {
            SECMDIChildWnd::OnClose();
            return;
        }
    }
    if (auto* pClassFile = dynamic_cast<CZCFDocument*>(pDocument)) {
        // A tab window that shows its second tab passes through the first before it goes, so
        // the Actions tab hands its items back to the document.
        auto* pView = pClassFile->GetActionView();
        if (auto* pTabs =
                pView != nullptr ? dynamic_cast<SECTabWnd*>(pView->GetParent()) : nullptr) {
            int active = 0;
            // With tab 1 active this activates 0, then 1, and ends where it began; with tab 0
            // active nothing happens.
            if (pTabs->GetActiveTab(active) && active != 0) {
                pTabs->ActivateTab(0);
                pTabs->ActivateTab(active);
            }
        }
    }
    // The base OnClose asks the active view's document whether the frame may close. Activating the
    // first actions window of this document makes that the document settled above, even when an
    // editor's view was active.
    for (POSITION pos = pDocument->GetFirstViewPosition(); pos != nullptr;) {
        if (auto* pWindow = dynamic_cast<CActionsWindow*>(pDocument->GetNextView(pos))) {
            SetActiveView(pWindow, TRUE);
            break;
        }
    }
    SECMDIChildWnd::OnClose();
}

void CMDIChildZCFDocWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    // The base class goes first, so the menus are adjusted after the activation change, on gaining
    // and on losing it.
    SECMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    AdjustMenus();
}

// --- The method-definition frame -----------------------------------------------------------------

void CMethodDefMDIChild::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    lpMMI->ptMinTrackSize.x = 480;
    lpMMI->ptMinTrackSize.y = 290;
    SECMDIChildWnd::OnGetMinMaxInfo(lpMMI);
}

void CMethodDefMDIChild::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    SECMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    AdjustMenus();
}

// --- The method-definition document --------------------------------------------------------------

void CMethodDefinitionDoc::GetMethodName(CString& rName) const {
    rName = m_pMethod != nullptr ? ToCString(m_pMethod->name) : CString();
}

BOOL CMethodDefinitionDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                    AFX_CMDHANDLERINFO* pHandlerInfo) {
    sh::CMainFrameServices* pMain = sh::MainFrameServices();
    sh::CWorkspaceWindowBase* pWorkspace = pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr;
    CWnd* pFocus = CWnd::GetFocus();
    // A command the workspace doesn't handle goes on to the steps below.
    if (pWorkspace != nullptr && pWorkspace->GetSafeHwnd() != nullptr && pFocus != nullptr &&
        (pFocus == pWorkspace || pWorkspace->IsChild(pFocus)) &&
        pWorkspace->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    const bool routed = nID == ID_FILE_SAVE || nID == ID_FILE_SAVE_AS ||
                        nID == ID_FILE_SAVE_AS_RUN_ONLY || nID == ID_EDIT_REPLACE ||
                        nID == ID_EDIT_FIND;
    // Only a real command is forwarded: update requests carry another code, and a non-null
    // pHandlerInfo asks who would handle the command without running it.
    if (routed && nCode == CN_COMMAND && pExtra == nullptr && pHandlerInfo == nullptr) {
        const HWND focus = ::GetFocus();
        POSITION pos = m_pOwner != nullptr ? m_pOwner->GetFirstViewPosition() : nullptr;
        if (CView* pOwnerView = pos != nullptr ? m_pOwner->GetNextView(pos) : nullptr)
            pOwnerView->SendMessage(WM_COMMAND, nID, 0);
        // SendMessage returns after the command has run, which may have moved the focus or
        // destroyed the window that had it, hence the IsWindow test.
        if (focus != nullptr && ::IsWindow(focus))
            ::SetFocus(focus);
        // The command counts as handled even when there is no owner or the owner has no view, so
        // it doesn't travel further.
        return TRUE;
    }
    return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
