/*
 * Builds the markup pane as two nested splitters: the outer one stacks a top row over the texts,
 * and the inner one fills that top row with the tree and an editor. CMetatagView makes the windows
 * in OnCreate and forwards later calls to the tree. The tree borrows its item list and file item
 * from another actions window on the same document, so it has to fetch them before it fills its
 * entries. Selection changes arrive in OnTreeSelChanged, which opens an editor only while the tree
 * has the focus. CreatePaneView and SamePaneView look up template and class in the same way, so
 * their answers about a pane agree.
 */
#include "studio/editors/markup_pane.h"

#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/markup_pane_rules.h"
#include "studio/editors/editors_resources.h"
#include "studio/editors/result_html_views.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/window_messages.h"

namespace sh = corvane::shell;
using corvane::editors::kResultHtmlPaneType;

IMPLEMENT_DYNCREATE(CActionsTree, CActionsWindow)
IMPLEMENT_DYNCREATE(CMetatagView, CWnd)

BEGIN_MESSAGE_MAP(CActionsTree, CActionsWindow)
ON_NOTIFY(TVN_SELCHANGED, corvane::editors::IDC_ACTIONS_TREE, &CActionsTree::OnTreeSelChanged)
ON_MESSAGE(WM_ACTIONSCHANGED, &CActionsTree::OnActionsChanged)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMetatagView, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kTreeBroadcasts[] = {kBroadcastFilePropertiesApplied, 0};

}  // namespace

namespace corvane::editors {

CWnd* CreatePaneView(CSplitterWnd& splitter, int row, int column, int actionType,
                     CRuntimeClass* pFallback) {
    sh::CApplicationServices* pApp = sh::ApplicationServices();
    // Without application services, or without a template for the type, pTemplate is null: the
    // pane then gets the fallback class and no document of its own.
    CDocTemplate* pTemplate = pApp != nullptr ? pApp->GetPaneEditorTemplate(actionType) : nullptr;
    CRuntimeClass* pClass = pTemplate != nullptr ? pTemplate->m_pViewClass : pFallback;
    CDocument* pDocument = pTemplate != nullptr ? pTemplate->CreateNewDocument() : nullptr;
    // Seeds what a new document of the kind starts with (the Search Builder's defaults).
    if (pDocument != nullptr)
        pDocument->OnNewDocument();
    CCreateContext context;
    context.m_pNewViewClass = pClass;
    context.m_pCurrentDoc = pDocument;
    context.m_pNewDocTemplate = pTemplate;
    if (!splitter.CreateView(row, column, pClass, CSize(0, 0), &context)) {
        // A document is normally closed along with its last view. If creation failed before a view
        // attached itself, nothing else would close this one, so it is closed here.
        if (pDocument != nullptr && pDocument->GetFirstViewPosition() == nullptr)
            pDocument->OnCloseDocument();
        return nullptr;
    }
    CWnd* pPane = splitter.GetPane(row, column);
    // CreateView leaves the initial update to the caller when it is given a context, so it is run
    // here, once the document has been seeded. A pane that is not a CView is returned without one.
    if (auto* pView = dynamic_cast<CView*>(pPane))
        pView->OnInitialUpdate();
    return pPane;
}

CView* SamePaneView(CSplitterWnd& splitter, int row, int column, int actionType,
                    CRuntimeClass* pFallback) {
    auto* pView = dynamic_cast<CView*>(splitter.GetPane(row, column));
    if (pView == nullptr)
        return nullptr;
    sh::CApplicationServices* pApp = sh::ApplicationServices();
    CDocTemplate* pTemplate = pApp != nullptr ? pApp->GetPaneEditorTemplate(actionType) : nullptr;
    CRuntimeClass* pClass = pTemplate != nullptr ? pTemplate->m_pViewClass : pFallback;
    CDocument* pDocument = pView->GetDocument();
    CDocTemplate* pMade = pDocument != nullptr ? pDocument->GetDocTemplate() : nullptr;
    // Class and template must both match, because two templates may share a view class and differ
    // in their documents. With no template for the type, a fallback view without a document still
    // matches: its pMade is null and so is pTemplate.
    return pView->GetRuntimeClass() == pClass && pMade == pTemplate ? pView : nullptr;
}

}  // namespace corvane::editors

// --- CActionsTree ----------------------------------------------------------------------------

CActionsTree::CActionsTree() {
    m_bPane = TRUE;
    // The tree always works on the list of the file's actions window.
    delete m_pItemList;
    // From here on the pointer only borrows a list. It stays null until OnInitialUpdate or
    // SetItemList supplies one.
    m_pItemList = nullptr;
}

CActionsTree::~CActionsTree() = default;

BOOL CActionsTree::IsClassFileView() {
    CZeltaActionDocument* pDocument = GetActionDocument();
    return pDocument != nullptr && pDocument->IsZcfDocument();
}

CActionsWindow* CActionsTree::FindSourceWindow() {
    CDocument* pDocument = GetDocument();
    for (POSITION pos = pDocument != nullptr ? pDocument->GetFirstViewPosition() : nullptr;
         pos != nullptr;) {
        // This tree is itself a CActionsWindow on the document, so without the IsPaneWindow test
        // it could be returned as its own source. The first window that passes wins.
        auto* pWindow = dynamic_cast<CActionsWindow*>(pDocument->GetNextView(pos));
        if (pWindow != nullptr && !pWindow->IsPaneWindow())
            return pWindow;
    }
    return nullptr;
}

void CActionsTree::OnInitialUpdate() {
    // This goes straight to CFormView, so an initial update in CActionsWindow does not run for the
    // pane tree.
    CFormView::OnInitialUpdate();
    // The list must be in place before FillFromItemList below. With no source window, a list given
    // earlier through SetItemList stays in use.
    if (CActionsWindow* pSource = FindSourceWindow())
        m_pItemList = pSource->GetActionItemList();
    TakeSourceFileItem();
    UpdateData(FALSE);
    if (m_tree.GetSafeHwnd() != nullptr) {
        CRect client;
        GetClientRect(&client);
        m_tree.MoveWindow(&client, TRUE);
    }
    CZeltaActionDocument* pDocument = GetActionDocument();
    m_tree.SetPaneMode(TRUE);
    m_tree.CreateImageLists();
    m_tree.Initialize(pDocument != nullptr ? pDocument->GetTitle() : CString());
    m_tree.SetItemList(m_pItemList);
    m_tree.FillFromItemList();
    // The document is handed the same list, so that it and the tree work on one set of items. A
    // null list is not passed on.
    if (pDocument != nullptr && m_pItemList != nullptr)
        pDocument->SetActionItemList(m_pItemList);
    FocusTree();
    m_tree.ResizeColumns();
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, kTreeBroadcasts);
}

void CActionsTree::TakeSourceFileItem() {
    // The file's actions window may make its file item after this tree's first update: the
    // tree asks again whenever it refills.
    CActionsWindow* pSource = FindSourceWindow();
    CActionItem* pFileItem = pSource != nullptr ? pSource->GetTreeCtrl().GetFileItem() : nullptr;
    // A null item is skipped, so the tree keeps the file item it has until the source window has
    // made one. An item already shown is not set again.
    if (pFileItem != nullptr && pFileItem != m_tree.GetFileItem())
        m_tree.SetFileItem(pFileItem);
}

BOOL CActionsTree::IsInPane(CWnd* pWnd) const {
    // The outer splitter holds the whole markup pane.
    CWnd* pInner = GetParent();
    // This relies on the nesting made in CMetatagView::OnCreate: the tree's parent is the inner
    // splitter and its grandparent the outer one. A tree hosted in any other way gets FALSE.
    CWnd* pOuter = pInner != nullptr ? pInner->GetParent() : nullptr;
    if (pOuter == nullptr || dynamic_cast<CSplitterWnd*>(pOuter) == nullptr)
        return FALSE;
    // The walk starts at the window itself and climbs to the top, so the outer splitter counts as
    // inside. A null window gives FALSE.
    for (CWnd* pAt = pWnd; pAt != nullptr; pAt = pAt->GetParent()) {
        if (pAt == pOuter)
            return TRUE;
    }
    return FALSE;
}

void CActionsTree::ShowSelectedName() {
    if (CActionItem* pItem = m_tree.GetSelectedActionItem())
        SetTitleText(pItem->GetName());
}

void CActionsTree::RefreshTree() {
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    // A label edit is ended while its entry still exists, before ClearTree removes it.
    m_tree.EndEditLabelNow(FALSE);
    m_tree.ClearSelection();
    m_tree.ClearTree();
    // The file item and the list are fetched again before the refill, since either may have
    // changed since the last one.
    TakeSourceFileItem();
    m_tree.SetItemList(m_pItemList);
    m_tree.FillFromItemList();
    m_tree.Invalidate(TRUE);
    FocusRootEntry();
    AnnounceSelection();
    if (CZeltaActionDocument* pDocument = GetActionDocument())
        pDocument->SetActionsWindow(this);
    // FALSE makes this the active view without calling its own OnActivateView, so the refresh does
    // not announce the selection a second time from there.
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SetActiveView(this, FALSE);
}

void CActionsTree::FocusRootEntry() {
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    // The focus comes first because OnTreeSelChanged opens an editor only while the tree has it.
    // In the reverse order the file entry would be selected without its editor being opened.
    FocusTree();
    // Selecting a null entry would clear the selection, so a tree without a file entry is left as
    // it is.
    if (m_tree.GetFileEntry() != nullptr)
        m_tree.SelectItem(m_tree.GetFileEntry());
}

void CActionsTree::OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    if (m_tree.IsClosing())
        return;
    const auto* pChange = reinterpret_cast<const NMTREEVIEW*>(pNMHDR);
    // A notice whose old and new entry are the same is dropped, except for the file entry. Old =
    // new = an action's entry returns here; old = new = the file entry goes on and can open the
    // properties again.
    if (pChange->itemOld.hItem == pChange->itemNew.hItem &&
        pChange->itemNew.hItem != m_tree.GetFileEntry())
        return;
    // Only the user's own moves through the tree open editors; the program's selections wait
    // until the tree is used.
    if (::GetFocus() == m_tree.m_hWnd)
        m_tree.OpenEditorForSelection();
    AnnounceSelection();
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SetActiveView(this, FALSE);
}

void CActionsTree::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    // This runs once in the view's life; later activations leave focus and selection alone.
    if (bActivate && m_bFirstActivation) {
        m_bFirstActivation = FALSE;
        FocusTree();
        AnnounceSelection();
    }
    // Coming from or going to another window, the document titles its tree and editors again.
    // The focus moving between the pane's own views changes no title, and re-titling walks every
    // action of the file.
    CView* pOther = bActivate ? pDeactiveView : pActivateView;
    // Moving from the editor to the tree makes pOther the editor, which is in the pane, so nothing
    // is titled. Equal pointers mean the frame's activation changed but not its view, which is
    // skipped as well. A null pOther counts as outside the pane.
    if (pActivateView != pDeactiveView && !IsInPane(pOther)) {
        if (CZeltaActionDocument* pDocument = GetActionDocument())
            pDocument->SetTitle(pDocument->GetTitle());
    }
    CActionsWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

LRESULT CActionsTree::OnActionsChanged(WPARAM wParam, LPARAM) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    // Only an application file is marked here; for other documents the message has no effect. Any
    // non-zero wParam becomes TRUE.
    if (pDocument != nullptr && pDocument->IsZafDocument())
        pDocument->SetModifiedAndRefresh(wParam != 0 ? TRUE : FALSE);
    return 0;
}

// --- CMetatagView ----------------------------------------------------------------------------

CMetatagView::~CMetatagView() = default;

CView* CMetatagView::GetActionsTree() {
    return m_pTree;
}

CWnd* CMetatagView::GetEditorPane() const {
    // The splitter objects exist before their windows do, and GetPane needs the window, hence the
    // test of the handle.
    return m_inner.m_hWnd != nullptr ? m_inner.GetPane(0, 1) : nullptr;
}

CWnd* CMetatagView::GetHtmlPane() const {
    return m_outer.m_hWnd != nullptr ? m_outer.GetPane(1, 0) : nullptr;
}

int CMetatagView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The context is copied so that its view class can be changed below without touching the
    // caller's. Its document is what ties the tree to the file.
    CCreateContext context;
    if (lpcs->lpCreateParams != nullptr)
        context = *static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!m_outer.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return -1;
    // The inner splitter takes the child ID of the outer one's cell (0, 0). The outer splitter
    // finds its panes by ID, so with another ID it would not lay this one out.
    if (!m_inner.CreateStatic(&m_outer, 1, 2, WS_CHILD | WS_VISIBLE | WS_BORDER,
                              m_outer.IdFromRowCol(0, 0)))
        return -1;
    context.m_pNewViewClass = RUNTIME_CLASS(CActionsTree);
    // The tree does not go through CreatePaneView, which would give it a new document instead of
    // the file's own.
    if (!m_inner.CreateView(0, 0, RUNTIME_CLASS(CActionsTree), CSize(0, 0), &context))
        return -1;
    m_pTree = dynamic_cast<CActionsTree*>(m_inner.GetPane(0, 0));
    if (m_pTree == nullptr)
        return -1;
    corvane::editors::CreatePaneView(m_outer, 1, 0, kResultHtmlPaneType,
                                     RUNTIME_CLASS(CMetaHTMLView));
    CWnd* pProperties = corvane::editors::CreatePaneView(
        m_inner, 0, 1, corvane::editors::kActionRoot, RUNTIME_CLASS(CActionWindow));
    if (pProperties == nullptr)
        return -1;
    // The editor was made on a document from its own template, or on none, so it has to be told
    // separately which file it belongs to.
    if (auto* pEditor = dynamic_cast<CActionWindow*>(pProperties))
        pEditor->SetOwnerDocument(m_pTree->GetActionDocument());
    return 0;
}

void CMetatagView::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    corvane::editors::FirstPaneSizes sizes;
    // The starting sizes are applied once, so later resizing does not undo a splitter the user has
    // moved. If FirstPaneSizesFor refuses a size, the flag stays set and the next WM_SIZE tries
    // again.
    if (m_bFirstSize && corvane::editors::FirstPaneSizesFor(cx, cy, &sizes)) {
        m_outer.SetRowInfo(0, sizes.rowIdeal, sizes.rowMinimum);
        m_inner.SetColumnInfo(0, sizes.columnIdeal, sizes.columnMinimum);
        m_bFirstSize = FALSE;
    }
    if (m_outer.m_hWnd != nullptr) {
        m_outer.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        m_outer.RecalcLayout();
        // The inner splitter is laid out last, because the outer layout decides how much room it
        // gets.
        m_inner.RecalcLayout();
    }
}

void CMetatagView::RefreshTree() {
    if (m_pTree != nullptr)
        m_pTree->RefreshTree();
}

void CMetatagView::FocusRootEntry() {
    if (m_pTree != nullptr)
        m_pTree->FocusRootEntry();
}

void CMetatagView::SetItemList(CPtrList* pList) {
    // This only stores the pointer; the entries on screen stay as they are until RefreshTree fills
    // them from the new list.
    if (m_pTree != nullptr)
        m_pTree->SetItemList(pList);
}

void CMetatagView::MakeTitleFromSelection() {
    if (m_pTree != nullptr)
        m_pTree->ShowSelectedName();
}
