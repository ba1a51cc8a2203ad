/*
 * Builds the window of a class file from nested panes: an outer splitter with two columns, an
 * inner one that halves the left column into methods and instance variables, and a page with the
 * Actions and Browser tabs on the right. Create keeps a copy of the creation context,
 * OnInitialUpdate makes the panes from it, and PanesMade then lets size messages reach the
 * splitter. Edit commands go first to the pane with the focus, while changes reported by messages
 * mark the document. The two tabs work on one list of action items, which the page hands to the
 * Browser tree when that tab is activated and takes away again in ReleaseActionItems.
 */
#include "studio/editors/zcf_view.h"

#include <algorithm>

#include "platform/core/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/window_messages.h"

namespace sh = corvane::shell;

namespace {

// The Edit popup's commands that the pane with the focus answers: Delete to Redo, Select All.
bool IsPaneEditCommand(UINT nID) {
    // The range test relies on the command ids from ID_EDIT_CLEAR to ID_EDIT_REDO being
    // consecutive; an id placed between them would be sent to the panes as well.
    return (nID >= ID_EDIT_CLEAR && nID <= ID_EDIT_REDO) || nID == ID_EDIT_SELECT_ALL_ITEMS;
}

}  // namespace

// The base form has run-time type information but cannot be created from it. The other classes
// need dynamic creation because CreateView makes its panes from a CRuntimeClass.
IMPLEMENT_DYNAMIC(CZCFSplitterForm, CFormView)
IMPLEMENT_DYNCREATE(CZCFView, CZCFSplitterForm)
IMPLEMENT_DYNCREATE(CZCFMethodVarSplitter, CZCFSplitterForm)
IMPLEMENT_DYNCREATE(CZCFPage, CWnd)

BEGIN_MESSAGE_MAP(CZCFSplitterForm, CFormView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CZCFView, CZCFSplitterForm)
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_ACTIONMODIFIED, &CZCFView::OnActionModified)
ON_MESSAGE(WM_ACTIONSCHANGED, &CZCFView::OnActionsChanged)
ON_MESSAGE(WM_ACTIONEDIT_QUERY, &CZCFView::OnActionEditQuery)
ON_COMMAND(ID_METHOD_NEW, &CZCFView::OnNewMethod)
ON_UPDATE_COMMAND_UI(ID_METHOD_NEW, &CZCFView::OnUpdateNewMethod)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CZCFView::OnUpdateDelete)
ON_COMMAND(ID_EDIT_FIND, &CZCFView::OnEditFind)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CZCFView::OnUpdateEditFind)
ON_COMMAND(ID_EDIT_REPLACE, &CZCFView::OnEditReplace)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, &CZCFView::OnUpdateEditFind)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CZCFPage, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(TWM_TABACTIVATED, &CZCFPage::OnTabSelected)
END_MESSAGE_MAP()

namespace {

// Child window id for both splitters and for the tab window. The same value can serve all three
// because each has a different parent.
constexpr UINT kFirstPane = 59648;

// A form view cannot be created without a dialog template. This one has no controls, as the
// splitter is the form's whole content.
const corvane::res::DialogTemplate kEmptyForm = {0, 0, 100, 100, WS_CHILD, 0, "", nullptr, 0, {}};

// The focus is in the workspace, whose views answer the edit commands themselves.
bool FocusInWorkspace() {
    // Without a main frame, a workspace window or a focus window the answer is false, and the
    // class file's own panes and handlers deal with the command.
    sh::CMainFrameServices* pMain = sh::MainFrameServices();
    sh::CWorkspaceWindowBase* pWorkspace = pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr;
    CWnd* pFocus = CWnd::GetFocus();
    return pWorkspace != nullptr && pWorkspace->GetSafeHwnd() != nullptr && pFocus != nullptr &&
           (pFocus == pWorkspace || pWorkspace->IsChild(pFocus));
}

// Zero stands for the client area's size.
CSize ClientSizeFor(CWnd* pWnd, int cx, int cy) {
    // Width and height are replaced separately: (300, 0) gives 300 and the client height. The
    // WM_SIZE posted by PanesMade, with both at zero, depends on this.
    CRect client;
    pWnd->GetClientRect(&client);
    return CSize(cx != 0 ? cx : client.Width(), cy != 0 ? cy : client.Height());
}

// The view's size as it is first shown: the frame lays its view out only once it is shown, so
// until then the frame's client area, which the view fills, stands in for it.
CSize InitialSize(CWnd* pView) {
    CRect window;
    pView->GetWindowRect(&window);
    CSize size(window.Width(), window.Height());
    // The frame's size counts only if the frame is the direct parent; inside another window it
    // would be too large. The larger value wins on each axis, so a 0 by 0 view in a 1000 by 700
    // client area gives 1000 by 700.
    if (CFrameWnd* pFrame = pView->GetParentFrame();
        pFrame != nullptr && pFrame == pView->GetParent()) {
        CRect client;
        pFrame->GetClientRect(&client);
        size.cx = std::max<LONG>(size.cx, client.Width());
        size.cy = std::max<LONG>(size.cy, client.Height());
    }
    return size;
}

}  // namespace

// Splits a size into ideal pane sizes. For 1013 by 608 the columns are 270 and 730 wide and 600
// high, and the rows 1009 wide and 300 high. Multiplying before dividing keeps the percentages
// exact up to the final rounding, which can leave the columns a pixel short of the full width.
ClassFileLayout ClassFileLayoutFor(int width, int height) {
    return {(width - 13) * 27 / 100, (width - 13) * 73 / 100, height - 8, width - 4,
            (height - 8) / 2};
}

// One minimum serves as the least column width of the outer splitter and the least row height of
// the inner one.
int ClassFilePaneMinimum() {
    return IsLargeDialogFont() ? 137 : 110;
}

// --- CZCFSplitterForm ---------------------------------------------------------------------------

CZCFSplitterForm::CZCFSplitterForm(int margin)
    : CFormView(corvane::res::RegisterDialogOnce(kClassFileFormTemplate, &kEmptyForm)),
      m_margin(margin) {}

// The panes are made later, in OnInitialUpdate, when the caller's context may no longer exist, so
// a copy is kept. The copy is shallow: the objects it points to still belong to the caller.
BOOL CZCFSplitterForm::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                              const RECT& rect, CWnd* pParentWnd, UINT nID,
                              CCreateContext* pContext) {
    if (pContext != nullptr)
        m_pContext = std::make_unique<CCreateContext>(*pContext);
    return CFormView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID,
                             pContext);
}

// The document is taken from this view even if the stored context names another or there is none,
// so panes are attached to the same document as their parent.
CCreateContext CZCFSplitterForm::PaneContext() const {
    CCreateContext context;
    if (m_pContext != nullptr)
        context = *m_pContext;
    context.m_pCurrentDoc = GetDocument();
    return context;
}

// Has to come last in OnInitialUpdate. The flag opens ResizeSplitter and makes a repeated initial
// update return early instead of creating a second set of panes. The size message is posted, not
// sent, so the layout runs after the current creation work has returned to the message loop.
void CZCFSplitterForm::PanesMade() {
    m_pContext.reset();
    m_bInitialised = true;
    PostMessage(WM_SIZE, 0, 0);
}

void CZCFSplitterForm::ResizeSplitter(int cx, int cy) {
    // Size messages arrive while the window is still being made, before there is a splitter to
    // resize.
    if (!m_bInitialised || GetSafeHwnd() == nullptr || m_splitter.GetSafeHwnd() == nullptr)
        return;
    const CSize size = ClientSizeFor(this, cx, cy);
    // The margin comes off the right and bottom edges: with a margin of 4, a client area of 1000
    // by 600 gives a splitter of 996 by 596. The inner form has margin 0 and is filled completely.
    m_splitter.SetWindowPos(nullptr, 0, 0, size.cx - m_margin, size.cy - m_margin,
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The first layout at the real size follows the ideal sizes, not what the panes got while
    // the window was still being made.
    if (!m_bLaidOut) {
        m_bLaidOut = true;
        m_splitter.RecalcLayout();
    }
}

int CZCFSplitterForm::OnCreate(LPCREATESTRUCT lpcs) {
    if (CFormView::OnCreate(lpcs) == -1)
        return -1;
    ResizeSplitter(0, 0);
    return 0;
}

void CZCFSplitterForm::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    ResizeSplitter(cx, cy);
}

// --- CZCFView ------------------------------------------------------------------------------------

CZCFView::CZCFView() : CZCFSplitterForm(4) {}

CZCFView::~CZCFView() = default;

void CZCFView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    // The framework can send the initial update more than once for the same view.
    if (m_bInitialised)
        return;
    if (m_splitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, kFirstPane)) {
        const CSize size = InitialSize(this);
        const ClassFileLayout layout = ClassFileLayoutFor(size.cx, size.cy);
        // Both panes get this context. The inner splitter form copies it in its own Create, and
        // the page passes it on to its tab views.
        CCreateContext context = PaneContext();
        m_splitter.CreateView(0, 0, RUNTIME_CLASS(CZCFMethodVarSplitter),
                              CSize(layout.leftWidth, layout.columnHeight), &context);
        m_splitter.CreateView(0, 1, RUNTIME_CLASS(CZCFPage),
                              CSize(layout.rightWidth, layout.columnHeight), &context);
        // The ideal widths repeat those given to CreateView; this call adds the minimum below
        // which a column is not shown.
        m_splitter.SetColumnInfo(0, layout.leftWidth, ClassFilePaneMinimum());
        m_splitter.SetColumnInfo(1, layout.rightWidth, ClassFilePaneMinimum());
        m_pLeftPane = dynamic_cast<CZCFMethodVarSplitter*>(m_splitter.GetPane(0, 0));
        // The page adds its tabs in its WM_CREATE handler, so the Actions view can be fetched as
        // soon as CreateView has returned.
        if (auto* pPage = dynamic_cast<CZCFPage*>(m_splitter.GetPane(0, 1)))
            m_pActionView = dynamic_cast<CZCFActionView*>(pPage->GetTabView(CZCFPage::kActionsTab));
    }
    PanesMade();
}

CZCFPage* CZCFView::GetPage() const {
    return m_splitter.GetSafeHwnd() != nullptr ? dynamic_cast<CZCFPage*>(m_splitter.GetPane(0, 1))
                                               : nullptr;
}

// Supplies only the document; item and list are set to null. The document is null too if it is not
// an action document.
void CZCFView::GetFindContext(CWnd*& pItem, CPtrList*& pList, CZeltaActionDocument*& pDocument) {
    pItem = nullptr;
    pList = nullptr;
    pDocument = dynamic_cast<CZeltaActionDocument*>(GetDocument());
}

// The frame keeps this outer view active until a pane is clicked; the focus may be in a pane
// before that (where the file opened it, or reached from the keyboard): that pane answers the
// editing commands, as it does once it is the active view.
BOOL CZCFView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // nCode is passed on unchanged, so both the command and its enabling query take this route,
    // and a menu item's state comes from the same pane that would run it.
    if (IsPaneEditCommand(nID) && !FocusInWorkspace()) {
        CView* pPane = nullptr;
        // Climbs from the focus window, which may be a control deep inside a pane, to the nearest
        // view. Stopping at this view keeps it from calling its own OnCmdMsg again.
        for (CWnd* pWnd = CWnd::GetFocus(); pWnd != nullptr && pWnd != this;
             pWnd = pWnd->GetParent()) {
            if (auto* pView = dynamic_cast<CView*>(pWnd)) {
                // A nearest view outside this window is not a pane of it, so the command then
                // takes the normal route.
                pPane = IsChild(pView) ? pView : nullptr;
                break;
            }
        }
        // A command the pane does not handle falls through to the normal routing below.
        if (pPane != nullptr && pPane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return CZCFSplitterForm::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CZCFView::OnEditFind() {
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowFindDialog(1, this, 0);
}

void CZCFView::OnEditReplace() {
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowReplaceDialog(1, this, 0);
}

void CZCFView::OnUpdateEditFind(CCmdUI* pCmdUI) {
    // A workspace view with the focus decides; each opens a dialog of a later library, offered
    // while that dialog is there.
    if (FocusInWorkspace())
        return;
    // Find and Replace share this handler, so the command id picks which factory to test; an empty
    // one grays the command.
    const auto& dialogs = sh::Dialogs();
    pCmdUI->Enable(pCmdUI->m_nID == ID_EDIT_REPLACE
                       ? static_cast<bool>(dialogs.createReplaceDialog)
                       : static_cast<bool>(dialogs.createFindDialog));
}

// A click inside never makes this outer view the frame's active view: its panes are the views
// that take commands.
int CZCFView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    (void)pDesktopWnd;
    (void)nHitTest;
    (void)message;
    // Leaving out the base handler is what keeps the active view unchanged. This return value
    // still activates the window and lets the click through to the pane.
    return MA_ACTIVATE;
}

LRESULT CZCFView::OnActionModified(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    if (auto* pDoc = dynamic_cast<CZCFDocument*>(GetDocument()))
        pDoc->SetModifiedAndRefresh(TRUE);
    return 1;
}

// wParam carries the new state, so zero clears the document's modified mark, whereas
// OnActionModified can only set it.
LRESULT CZCFView::OnActionsChanged(WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (auto* pDoc = dynamic_cast<CZCFDocument*>(GetDocument()))
        pDoc->SetModifiedAndRefresh(wParam != 0 ? TRUE : FALSE);
    return 1;
}

LRESULT CZCFView::OnActionEditQuery(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    return 1;
}

void CZCFView::OnNewMethod() {
    auto* pDoc = dynamic_cast<CZCFDocument*>(GetDocument());
    // Sent, not posted, so the method has been handled by the methods view before this returns.
    // Without a class file document or a methods view nothing happens.
    if (CView* pMethods = pDoc != nullptr ? pDoc->GetMethodsView() : nullptr)
        pMethods->SendMessage(WM_COMMAND, ID_METHOD_NEW, 0);
}

void CZCFView::OnUpdateNewMethod(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}

// OnCmdMsg offers Delete to the pane with the focus first, so the query gets here only when no
// pane has answered it. With the focus in the workspace the state is left alone.
void CZCFView::OnUpdateDelete(CCmdUI* pCmdUI) {
    if (!FocusInWorkspace())
        pCmdUI->Enable(FALSE);
}

// --- CZCFMethodVarSplitter -----------------------------------------------------------------------

CZCFMethodVarSplitter::CZCFMethodVarSplitter() : CZCFSplitterForm(0) {}

CZCFMethodVarSplitter::~CZCFMethodVarSplitter() = default;

void CZCFMethodVarSplitter::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    if (m_bInitialised)
        return;
    if (m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, kFirstPane)) {
        CRect window;
        GetWindowRect(&window);
        const ClassFileLayout layout = ClassFileLayoutFor(window.Width(), window.Height());
        // Taken before PanesMade, which frees the stored context.
        CCreateContext context = PaneContext();
        const CSize row(layout.rowWidth, layout.rowHeight);
        // Made by name: a row whose view is not in the program stays empty.
        if (CRuntimeClass* pClass = CRuntimeClass::FromName("CZCFMethodsView"))
            m_splitter.CreateView(0, 0, pClass, row, &context);
        if (CRuntimeClass* pClass = CRuntimeClass::FromName("CZCFInstanceVariablesView"))
            m_splitter.CreateView(1, 0, pClass, row, &context);
        // Both rows start at the same height, for example 300 each in a window 608 high.
        m_splitter.SetRowInfo(0, layout.rowHeight, ClassFilePaneMinimum());
        m_splitter.SetRowInfo(1, layout.rowHeight, ClassFilePaneMinimum());
        m_pMethodsView = dynamic_cast<CView*>(m_splitter.GetPane(0, 0));
        m_pInstanceVariablesView = dynamic_cast<CView*>(m_splitter.GetPane(1, 0));
    }
    PanesMade();
}

// --- CZCFPage ------------------------------------------------------------------------------------

CZCFPage::~CZCFPage() = default;

// Only the stored value 1 opens the Browser tab first; a missing entry reads as 0 and, like other
// values, gives the Actions tab.
int CZCFPage::FirstTab() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    DWORD value = 0;
    profile.GetDword("GeneralOptions", "BrowserView", 0, &value);
    return value == 1 ? kBrowserTab : kActionsTab;
}

// The page is created on the heap by the splitter and, unlike a view, a plain CWnd does not free
// itself. This is the last call for the window, so no member may be used after it.
void CZCFPage::PostNcDestroy() {
    delete this;
}

int CZCFPage::OnCreate(LPCREATESTRUCT lpcs) {
    // Default passes on the message being handled with its original parameters. Returning -1 here
    // or below makes the creation of the page fail.
    if (Default() == -1)
        return -1;
    if (!m_tabWnd.Create(this, WS_CHILD | WS_VISIBLE, kFirstPane))
        return -1;
    // CreateView's context arrives as the creation parameter; the tab views need it to find their
    // document.
    auto* pContext = static_cast<CCreateContext*>(lpcs != nullptr ? lpcs->lpCreateParams : nullptr);
    // The order of these two calls sets the tab indexes, which kActionsTab and kBrowserTab must
    // match, since GetTabView finds the views by them.
    m_tabWnd.AddTab(RUNTIME_CLASS(CZCFActionView), "Actions", pContext);
    m_tabWnd.AddTab(RUNTIME_CLASS(CMetatagView), "Browser", pContext);
    const int first = FirstTab();
    m_tabWnd.ActivateTab(first);
    // Giving the view the focus lets CZCFView::OnCmdMsg find it for edit commands before the user
    // has clicked a pane.
    if (CWnd* pView = GetTabView(first))
        pView->SetFocus();
    return 0;
}

void CZCFPage::OnSize(UINT nType, int cx, int cy) {
    (void)nType;
    Default();
    // A size message can come before the tab window exists.
    if (m_tabWnd.GetSafeHwnd() != nullptr) {
        ::SetWindowPos(m_tabWnd.GetSafeHwnd(), HWND_TOP, 0, 0, cx, cy, SWP_SHOWWINDOW);
        m_tabWnd.ShowWindow(SW_SHOW);
    }
}

// Cuts the links between the action items and the Browser tree in both directions. The items must
// be visited first, because they are reached through the tree's list, which the last step takes
// away. The list and its items are not deleted here.
void CZCFPage::ReleaseActionItems() {
    auto* pBrowser = dynamic_cast<CMetatagView*>(GetTabView(kBrowserTab));
    auto* pTree =
        pBrowser != nullptr ? dynamic_cast<CActionsTree*>(pBrowser->GetActionsTree()) : nullptr;
    if (pTree == nullptr)
        return;
    CActionTreeCtrl& tree = pTree->GetTreeCtrl();
    // The items must not keep pointing at the Browser tree, nor the tree at them.
    if (CPtrList* pList = tree.GetItemList()) {
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
            auto* pItem = static_cast<CActionItem*>(pList->GetNext(pos));
            // Slot 2 is cleared only if it refers to this tree; an item whose slot holds another
            // tree keeps it, together with its entry there.
            if (pItem->GetTree(2) == &tree) {
                pItem->SetTree(2, nullptr);
                pItem->SetTreeEntry(2, nullptr);
            }
        }
    }
    tree.ClearTree();
    tree.DetachFromSource();
    pTree->SetItemList(nullptr);
}

// Runs the activation work again for the tab that is already active, as if it had just been
// selected, so that it shows the current items.
void CZCFPage::ReactivateActiveTab() {
    int active = -1;
    if (m_tabWnd.GetSafeHwnd() == nullptr || !m_tabWnd.GetActiveTab(active))
        return;
    CWnd* pFocus = CWnd::GetFocus();
    // The handle is kept, not the CWnd pointer, because GetFocus may return a temporary object and
    // the window may be gone by the time the focus is restored.
    const HWND hFocus = pFocus != nullptr ? pFocus->GetSafeHwnd() : nullptr;
    // Focus inside the tab window moves to the tab window itself before the refresh and is not put
    // back; focus elsewhere is restored at the end.
    const bool focusOnTab = pFocus != nullptr && (pFocus == &m_tabWnd || m_tabWnd.IsChild(pFocus));
    if (focusOnTab)
        m_tabWnd.SetFocus();
    auto* pBrowser = dynamic_cast<CMetatagView*>(GetTabView(kBrowserTab));
    auto* pBrowserTree =
        pBrowser != nullptr ? dynamic_cast<CActionsTree*>(pBrowser->GetActionsTree()) : nullptr;
    // OnTabSelected deactivates the Browser tree only when going to the Actions tab, so for a
    // Browser refresh it has to be done here first.
    if (active == kBrowserTab && pBrowserTree != nullptr)
        pBrowserTree->OnDeactivateTab();
    // The active index also stands in as the previous tab. Being zero or more, it passes the check
    // in OnTabSelected that ignores a negative one.
    SECTabNotify notify{active, static_cast<int>(m_tabWnd.GetDlgCtrlID()), active,
                        GetTabView(active)};
    OnTabSelected(static_cast<WPARAM>(active), reinterpret_cast<LPARAM>(&notify));
    if (!focusOnTab && hFocus != nullptr && ::IsWindow(hFocus))
        ::SetFocus(hFocus);
}

CWnd* CZCFPage::GetTabView(int index) {
    return m_tabWnd.GetSafeHwnd() != nullptr ? m_tabWnd.GetTabWnd(index) : nullptr;
}

LRESULT CZCFPage::OnTabSelected(WPARAM wParam, LPARAM lParam) {
    const auto* pNotify = reinterpret_cast<const SECTabNotify*>(lParam);
    if (pNotify == nullptr || pNotify->nPrevTab < 0)
        return 0;
    auto* pActions = dynamic_cast<CZCFActionView*>(GetTabView(kActionsTab));
    auto* pBrowser = dynamic_cast<CMetatagView*>(GetTabView(kBrowserTab));
    auto* pBrowserTree =
        pBrowser != nullptr ? dynamic_cast<CActionsTree*>(pBrowser->GetActionsTree()) : nullptr;
    switch (static_cast<int>(wParam)) {
        case kActionsTab:
            // The Browser tree is deactivated before the Actions view takes over again.
            if (pBrowserTree != nullptr)
                pBrowserTree->OnDeactivateTab();
            if (pActions != nullptr)
                pActions->Reactivate();
            break;
        case kBrowserTab:
            if (pBrowserTree != nullptr) {
                // The list is handed over before the refresh so that the tree is refreshed with
                // the items the Actions view has now; the selected name is shown once the tree is
                // up to date. Without an Actions view the tree keeps the list it had.
                if (pActions != nullptr)
                    pBrowserTree->SetItemList(pActions->GetActionItemList());
                pBrowserTree->RefreshTree();
                pBrowserTree->ShowSelectedName();
            }
            break;
        default:
            break;
    }
    return 0;
}
