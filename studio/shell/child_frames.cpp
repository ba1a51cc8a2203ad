/*
 * Implements the child frames around action editors and text documents, along with the small
 * helpers they share. An editor frame picks its rectangle before the window is created, answers
 * size queries from its track-size members, and asks the editor inside it before closing. The
 * Search Builder variant replaces the default size and recomputes its minimum from the dialog
 * font. The text frame has only a minimum size, and writes a snippet's text back before it closes.
 * Both general frames let the base class handle activation first and then rebuild the
 * application's menu.
 */
#include "studio/shell/child_frames.h"

#include "platform/afx/document.h"
#include "platform/afx/view.h"
#include "studio/services/action_windows.h"
#include "studio/services/class_lookup.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/editor_services.h"
#include "studio/services/text_views.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/html_frame.h"
#include "studio/shell/query_doc_frame.h"

IMPLEMENT_DYNCREATE(CMDIChildActionWnd, SECMDIChildWnd)
IMPLEMENT_DYNCREATE(CMDIChildTextEditWnd, SECMDIChildWnd)
IMPLEMENT_DYNCREATE(CRecordChildWnd, CMDIChildActionWnd)
IMPLEMENT_DYNCREATE(CMDIChildSearchBuilderWnd, CMDIChildActionWnd)

void LinkShellFrameClasses() {
    // Naming the classes in a static table creates the references the linker needs; the cast to
    // void only keeps the unused table from raising a warning.
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CMDIChildActionWnd), RUNTIME_CLASS(CMDIChildTextEditWnd),
        RUNTIME_CLASS(CMDIChildQueryDocWnd), RUNTIME_CLASS(CMDIChildHTMLWnd),
        RUNTIME_CLASS(CRecordChildWnd), RUNTIME_CLASS(CMDIChildSearchBuilderWnd)};
    (void)classes;
}

void SendCloseMessage(CWnd* pWnd) {
    // SendMessage returns after the close has been handled, so the window may already be destroyed
    // when the caller continues.
    if (pWnd != nullptr && pWnd->m_hWnd != nullptr)
        pWnd->SendMessage(WM_CLOSE);
}

void RefreshMenusOnActivation() {
    CAdminApplication* pApp = AfxGetAdminApp();
    if (pApp == nullptr || pApp->m_pMainWnd == nullptr || pApp->m_pMainWnd->GetMenu() == nullptr)
        return;
    pApp->PrepareMenus();
    pApp->BuildAddObjectMenu();
}

// --- The editor frame ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIChildActionWnd, SECMDIChildWnd)
ON_WM_GETMINMAXINFO()
ON_WM_MDIACTIVATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CMDIChildActionWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // Starts from the default on each creation and is cleared only when a remembered rectangle is
    // used; UsesInitialSize reports the outcome.
    m_bUseDefaultSize = TRUE;
    CAdminApplication* pApp = AfxGetAdminApp();
    const auto& rememberedRect = corvane::shell::Editors().selectedItemEditorRect;
    CRect rect;
    // The lookup is an optional hook, so it is tested before it is called. A rectangle with no
    // width or height counts as not remembered. For example, left 10, top 20, right 430, bottom
    // 430 gives position 10, 20 and size 420 x 410.
    if (pApp != nullptr && pApp->m_pActiveActionDocument != nullptr && rememberedRect &&
        rememberedRect(pApp->m_pActiveActionDocument, &rect) && !rect.IsRectEmpty()) {
        cs.x = rect.left;
        cs.y = rect.top;
        cs.cx = rect.Width();
        cs.cy = rect.Height();
        m_bUseDefaultSize = FALSE;
    }
    // The call is virtual, so a derived frame supplies its own size here.
    if (m_bUseDefaultSize)
        SetDefaultSize(cs);
    return SECMDIChildWnd::PreCreateWindow(cs);
}

// Falls back to the base class's path when there is no active document, when it is not an editor
// document, or when it has no owner file.
CString CMDIChildActionWnd::GetTitlePath() {
    auto* pEditorDoc = dynamic_cast<corvane::shell::CActionEditorDocument*>(GetActiveDocument());
    CDocument* pOwner = pEditorDoc != nullptr ? pEditorDoc->GetOwnerFile() : nullptr;
    return pOwner != nullptr ? pOwner->GetPathName() : SECMDIChildWnd::GetTitlePath();
}

void CMDIChildActionWnd::SetDefaultSize(CREATESTRUCT& cs) {
    const bool large = IsLargeDialogFont() != FALSE;
    cs.cx = large ? 525 : 420;
    cs.cy = large ? 512 : 410;
}

// --- The Search Builder's frame ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIChildSearchBuilderWnd, CMDIChildActionWnd)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CMDIChildSearchBuilderWnd::CMDIChildSearchBuilderWnd() {
    // Replaces the inherited 200 x 100 minimum before the window exists, so the first size query
    // already finds the right limits.
    ApplyMinimumSize();
}

// The minimum follows the dialog font, which may change while the window is open.
void CMDIChildSearchBuilderWnd::ApplyMinimumSize() {
    const bool large = IsLargeDialogFont() != FALSE;
    m_nMinTrackWidth = large ? 525 : 420;
    m_nMinTrackHeight = large ? 512 : 410;
}

void CMDIChildSearchBuilderWnd::SetDefaultSize(CREATESTRUCT& cs) {
    const bool large = IsLargeDialogFont() != FALSE;
    cs.cx = large ? 593 : 475;
    cs.cy = large ? 512 : 410;
}

// The members are refreshed before the base handler copies them into lpMMI. A minimum given
// through SetTrackSizes is therefore replaced at the next query, while a maximum stays.
void CMDIChildSearchBuilderWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    ApplyMinimumSize();
    CMDIChildActionWnd::OnGetMinMaxInfo(lpMMI);
}

// Only stores the limits; they take effect at the next size query, and an open window is not
// resized here.
void CMDIChildActionWnd::SetTrackSizes(const CPoint& minimum, const CPoint& maximum) {
    m_nMinTrackWidth = minimum.x;
    m_nMinTrackHeight = minimum.y;
    m_nMaxTrackWidth = maximum.x;
    m_nMaxTrackHeight = maximum.y;
}

void CMDIChildActionWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    lpMMI->ptMinTrackSize.x = m_nMinTrackWidth;
    lpMMI->ptMinTrackSize.y = m_nMinTrackHeight;
    // A maximum of 0 means no limit of its own on that axis, so the value already in the structure
    // stays.
    if (m_nMaxTrackWidth > 0)
        lpMMI->ptMaxTrackSize.x = m_nMaxTrackWidth;
    if (m_nMaxTrackHeight > 0)
        lpMMI->ptMaxTrackSize.y = m_nMaxTrackHeight;
    SECMDIChildWnd::OnGetMinMaxInfo(lpMMI);
}

void CMDIChildActionWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    SECMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    RefreshMenusOnActivation();
}

void CMDIChildActionWnd::OnClose() {
    CView* pView = GetActiveView();
    // The editor is asked synchronously, and a reply of 0 keeps the frame open. With no active
    // view or no enclosing editor window, nobody is asked and the close goes ahead.
    if (CWnd* pEditor = pView != nullptr ? FindParentActionWindow(pView) : nullptr) {
        if (pEditor->SendMessage(kEditorLeaveRequest) == 0)
            return;
    }
    SECMDIChildWnd::OnClose();
}

// --- The text frame --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIChildTextEditWnd, SECMDIChildWnd)
ON_WM_GETMINMAXINFO()
ON_WM_MDIACTIVATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

void CMDIChildTextEditWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    lpMMI->ptMinTrackSize.x = m_nMinTrackWidth;
    lpMMI->ptMinTrackSize.y = m_nMinTrackHeight;
    SECMDIChildWnd::OnGetMinMaxInfo(lpMMI);
}

void CMDIChildTextEditWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    SECMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    RefreshMenusOnActivation();
}

void CMDIChildTextEditWnd::OnClose() {
    CView* pView = GetActiveView();
    CDocument* pDoc = pView != nullptr ? pView->GetDocument() : nullptr;
    if (corvane::shell::IsKindOfClass(pDoc, "CTextEditDocument")) {
        // This must precede the base OnClose, which can destroy the frame and its document. Text
        // documents that are not snippets close without this step.
        if (auto* snippetDoc = dynamic_cast<corvane::shell::CSnippetTextDocument*>(pDoc))
            snippetDoc->WriteBackSnippet();
    }
    SECMDIChildWnd::OnClose();
}
