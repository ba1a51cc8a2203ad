/*
 * Puts a snippet tree above an attribute pane in one splitter and connects them to the rest of the
 * studio. Creating the window builds both panes, sizing it stretches the splitter, and LinkViews,
 * which needs the panes in place, hands the tree its workspace window and attribute rows.
 * RegisterSnippetViews installs the page factory and two callbacks that reach the tree through the
 * workspace.
 */
#include "studio/texteditor/snippet_page.h"

#include "studio/builders/core/page_models.h"
#include "studio/services/editor_services.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/texteditor/snippet_view.h"

namespace te = corvane::texteditor;
namespace sh = corvane::shell;

namespace {

// The lower pane until the attribute view's class is linked in.
class CSnippetAttrPane : public CWnd {
    DECLARE_DYNCREATE(CSnippetAttrPane)
};
IMPLEMENT_DYNCREATE(CSnippetAttrPane, CWnd)

CSnippetView* TreeOfWorkspace() {
    return dynamic_cast<CSnippetView*>(sh::GetWorkspaceView(sh::kWorkspaceSnippetView));
}

te::NewSnippetNamePrompt& NamePrompt() {
    // Made on the first call, so a prompt set during another file's static initialization finds
    // the object constructed.
    static te::NewSnippetNamePrompt prompt;
    return prompt;
}

}  // namespace

BOOL CSnippetpage::s_bRowSizeSet = FALSE;

IMPLEMENT_DYNAMIC(CSnippetpage, CWorkspaceView)

BEGIN_MESSAGE_MAP(CSnippetpage, CWorkspaceView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CSnippetpage::CSnippetpage() = default;

CSnippetpage::~CSnippetpage() {
    // The window goes while m_splitter still exists; by the time the base destructor runs, that
    // member is already destroyed.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
}

BOOL CSnippetpage::CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) {
    return CreateViewWindow(pWorkspace, "Snippetpage", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                            pParent, nID);
}

int CSnippetpage::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWorkspaceView::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return 0;
    // Looked up by name, so this file needs no header of the class. With the plain pane instead,
    // the cast in LinkViews yields null and the tree gets no attribute rows.
    CRuntimeClass* pAttrClass = CRuntimeClass::FromName("CSnippetAttrListView");
    if (pAttrClass == nullptr)
        pAttrClass = RUNTIME_CLASS(CSnippetAttrPane);
    CCreateContext* pContext = lpCreateStruct != nullptr
                                   ? static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams)
                                   : nullptr;
    m_splitter.CreateView(0, 0, RUNTIME_CLASS(CSnippetView), CSize(0, 0), pContext);
    m_splitter.CreateView(1, 0, pAttrClass, CSize(0, 0), pContext);
    return 0;
}

void CSnippetpage::OnSize(UINT nType, int cx, int cy) {
    CWorkspaceView::OnSize(nType, cx, cy);
    // A height of 0, as the tab is created with, must not use up the one setting of the rows. A
    // first height of 600 gives the tree 400, with a minimum of 100.
    if (cy > 0 && !s_bRowSizeSet) {
        s_bRowSizeSet = TRUE;
        m_splitter.SetRowInfo(0, 2 * cy / 3, 100);
    }
    if (::IsWindow(m_splitter.GetSafeHwnd())) {
        m_splitter.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        m_splitter.RecalcLayout();
    }
}

void CSnippetpage::OnSetFocus(CWnd* pOldWnd) {
    CWorkspaceView::OnSetFocus(pOldWnd);
    if (CSnippetView* pView = GetSnippetView())
        pView->SetFocus();
}

CSnippetView* CSnippetpage::GetSnippetView() {
    return ::IsWindow(m_splitter.GetSafeHwnd())
               ? dynamic_cast<CSnippetView*>(m_splitter.GetPane(0, 0))
               : nullptr;
}

CWnd* CSnippetpage::GetAttributeView() {
    return ::IsWindow(m_splitter.GetSafeHwnd()) ? m_splitter.GetPane(1, 0) : nullptr;
}

CWnd* CSnippetpage::GetSnippetTree() {
    return GetSnippetView();
}

void CSnippetpage::LinkViews(CWorkspaceWnd* pWorkspace) {
    CSnippetView* pView = GetSnippetView();
    if (pView == nullptr)
        return;
    pView->SetWorkspaceWnd(pWorkspace);
    pView->SetAttributeView(dynamic_cast<te::CSnippetAttributeRows*>(GetAttributeView()));
}

void te::SetNewSnippetNamePrompt(NewSnippetNamePrompt prompt) {
    NamePrompt() = std::move(prompt);
}

const te::NewSnippetNamePrompt& te::GetNewSnippetNamePrompt() {
    return NamePrompt();
}

void te::RegisterSnippetViews() {
    RegisterSnippetResources();
    SetWorkspaceViewFactory(kWorkspaceSnippetPage, [] { return new CSnippetpage; });
    // Both callbacks look the tree up on each call and keep no pointer to it. Without a tree,
    // setting text does nothing and the text source returns FALSE.
    sh::Editors().setSnippetText = [](CSnippetNew* pRecord, LPCSTR text) {
        if (CSnippetView* pView = TreeOfWorkspace())
            pView->SetSnippetText(pRecord, text);
    };
    corvane::builders::SetSnippetTextSource([](const CString& path, CString& text) -> BOOL {
        CSnippetView* pView = TreeOfWorkspace();
        return pView != nullptr && pView->GetSnippetTextByPath(path, text);
    });
}
