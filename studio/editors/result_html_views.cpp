/*
 * Edits the three HTML texts of an action, either in single rich-edit pages or in a pane with one
 * tab for each text. A page loads its text from the action's specification, marks it changed on a
 * user edit and writes it back only when told to store, so each rebinding has to store first.
 * Every edit is also mirrored to the other place that shows the same text, under flags that keep
 * the copy from counting as an edit. The pane also fills the workspace's snippet view with the
 * columns that suit the shown action.
 */
#include "studio/editors/result_html_views.h"

#include <QTabWidget>
#include <QWidget>
#include <iterator>

#include "model/new_record_builder_action.h"
#include "model/query_specification.h"
#include "model/search_action.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/markup_pane_rules.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/services/html_pages.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/shell/core/window_messages.h"

namespace sh = corvane::shell;

IMPLEMENT_DYNCREATE(CActionHtmlEditView, CRichEditView)
IMPLEMENT_DYNCREATE(CMetatagEditView, CActionHtmlEditView)
IMPLEMENT_DYNCREATE(CMetaHTMLView, CView)

BEGIN_MESSAGE_MAP(CActionHtmlEditView, CRichEditView)
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CActionHtmlEditView::OnChange)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMetatagEditView, CActionHtmlEditView)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMetaHTMLView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The order is that of the page kinds: tab i holds kind kFirstTextKind + i, so tab 2, "Error",
// must match kHtmlPageError. Code that goes from a kind to a tab subtracts kFirstTextKind again.
constexpr const char* kTabLabels[CMetaHTMLView::kTabCount] = {"Result", "No Result", "Error"};
constexpr int kFirstTextKind = kHtmlPageResults;

// Shared by all panes and read only in OnCreate, so a change affects the panes created after it.
CRuntimeClass* g_colouringTabClass = nullptr;

sh::CColumnSnippets* SnippetView() {
    return dynamic_cast<sh::CColumnSnippets*>(sh::GetWorkspaceView(sh::kWorkspaceSnippetView));
}

BOOL CanEditKind(CZeltaActionDocument* pDocument, int kind) {
    switch (kind) {
        case kHtmlPageResults:
            return pDocument->CanEditResultsHtml();
        case kHtmlPageNoResults:
            return pDocument->CanEditNoResultsHtml();
        case kHtmlPageError:
            return pDocument->CanEditErrorHtml();
        default:
            return FALSE;
    }
}

}  // namespace

// --- CActionHtmlEditView ---------------------------------------------------------------------

CActionHtmlEditView::~CActionHtmlEditView() = default;

CString CActionHtmlEditView::GetText() const {
    CString text;
    if (m_hWnd != nullptr)
        GetWindowText(text);
    return text;
}

// Replaces the binding without storing the text of the action before; callers that may hold edits
// call StoreActionHtml first.
void CActionHtmlEditView::AttachActionHtml(int pageKind, CActionItem* pItem,
                                           CZeltaActionDocument* pDocument) {
    m_nKind = pageKind;
    m_pItem = pItem;
    m_pOwner = pDocument;
    LoadActionHtml();
}

void CActionHtmlEditView::LoadActionHtml() {
    TQuerySpecification* pSpec = m_pItem != nullptr ? m_pItem->GetSpecification() : nullptr;
    CText text;
    if (pSpec != nullptr)
        pSpec->GetPropertyText(text, m_nKind, -1);
    // SetWindowText raises the change notification while it runs. The flag makes OnChange ignore
    // it, otherwise loading would mark the text as edited and mirror it. Without a specification
    // the page is emptied.
    m_bLoading = TRUE;
    if (m_hWnd != nullptr) {
        SetWindowText(text.GetString());
        GetRichEditCtrl().SetSel(0, 0);
    }
    m_bLoading = FALSE;
    m_bChanged = FALSE;
}

void CActionHtmlEditView::StoreActionHtml() {
    TQuerySpecification* pSpec = m_pItem != nullptr ? m_pItem->GetSpecification() : nullptr;
    // An untouched text is left as the file had it, line ends included.
    if (pSpec == nullptr || !m_bChanged || m_hWnd == nullptr)
        return;
    // The control may hand back bare CR line ends, which the specification is not to receive.
    // Clearing the mark afterwards makes a second store, such as the one in OnDestroy, do nothing.
    CString text = GetText();
    ConvertCrToCrLf(text);
    pSpec->SetPropertyText(CText(text.GetString()), m_nKind, -1);
    m_bChanged = FALSE;
}

// Read-only text stays as it is. The TRUE makes the replacement undoable, and a null text deletes
// the selection.
void CActionHtmlEditView::ReplaceSelection(LPCSTR lpszText) {
    if (m_hWnd != nullptr && !(GetStyle() & ES_READONLY))
        GetRichEditCtrl().ReplaceSel(lpszText != nullptr ? lpszText : "", TRUE);
}

void CActionHtmlEditView::SelectMatch(long nStart, long nLength) {
    if (m_hWnd != nullptr)
        GetRichEditCtrl().SetSel(nStart, nStart + nLength);
}

void CActionHtmlEditView::MirrorText(int pageKind, LPCSTR lpszText, long nStart, long nEnd) {
    if (m_hWnd == nullptr || pageKind != m_nKind)
        return;
    // OnChange sees this mark and neither sets m_bChanged nor mirrors back. Without it two views
    // of one text would keep sending it to each other, and the receiver would store a text that
    // was edited elsewhere.
    m_bMirror = TRUE;
    SetWindowText(lpszText != nullptr ? lpszText : "");
    // The change notification normally takes the mark; a text that raised none must not keep
    // it for the user's next edit.
    m_bMirror = FALSE;
    GetRichEditCtrl().SetSel(nStart, nEnd);
}

// Drops the changed mark along with the binding, so edits not stored by now never reach the
// specification.
void CActionHtmlEditView::DetachAction() {
    m_pItem = nullptr;
    m_pOwner = nullptr;
    m_bChanged = FALSE;
}

// Separates user edits from text set by the program: loading and mirroring end early, and only the
// rest marks the page, tells the actions window and mirrors the text with its selection. TRUE ends
// the reflected notification here, so the parent does not receive it.
BOOL CActionHtmlEditView::OnChange() {
    if (m_bLoading)
        return TRUE;
    if (m_bMirror) {
        m_bMirror = FALSE;
        return TRUE;
    }
    if (m_pItem == nullptr)
        return TRUE;
    m_bChanged = TRUE;
    if (m_pOwner != nullptr)
        m_pOwner->SendToActionsWindow(WM_ACTIONSCHANGED, 1, 0);
    long nStart = 0;
    long nEnd = 0;
    GetRichEditCtrl().GetSel(nStart, nEnd);
    MirrorToPeer(GetText(), nStart, nEnd);
    return TRUE;
}

void CActionHtmlEditView::MirrorToPeer(const CString& text, long nStart, long nEnd) {
    // A page of the action's HTML frame: the markup pane showing the action follows it.
    if (const auto& items = sh::Editors().actionItems)
        items->MirrorText(m_pItem, m_nKind, text, nStart, nEnd);
}

void CActionHtmlEditView::OnDestroy() {
    // Must come before the base class call: the text is read from the window, which still exists
    // at this point.
    StoreActionHtml();
    CRichEditView::OnDestroy();
}

// --- CMetatagEditView ------------------------------------------------------------------------

void CMetatagEditView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    (void)pSender;
    (void)lHint;
    (void)pHint;
    if (m_pItem == nullptr || m_pOwner == nullptr)
        return;
    // Storing first puts the user's pending edits into the specification, so the reload that
    // follows brings them back together with changes made there by others. The reverse order would
    // lose them.
    StoreActionHtml();
    AttachActionHtml(m_nKind, m_pItem, m_pOwner);
}

void CMetatagEditView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    CActionHtmlEditView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (!bActivate || pActivateView == pDeactiveView)
        return;
    // Snippets are refreshed for the pane that holds this tab; a view of this class placed
    // elsewhere finds no pane and skips it.
    if (CMetaHTMLView* pPane = MetaHTMLViewOfTab(this))
        pPane->RefreshColumnSnippets();
}

// The peer of a tab is the action's HTML frame, where the base class goes through the action items
// service instead.
void CMetatagEditView::MirrorToPeer(const CString& text, long nStart, long nEnd) {
    MirrorTabToHtmlFrame(m_pItem, m_nKind, text, nStart, nEnd, this);
}

// Only the frame's active view is updated, and only if it shows the same page kind. The test
// against pEdited keeps an edited page from being overwritten with its own text, which would move
// its selection and disturb typing.
void MirrorTabToHtmlFrame(CActionItem* pItem, int pageKind, const CString& text, long nStart,
                          long nEnd, const sh::CHtmlPageView* pEdited) {
    CFrameWnd* pFrame = pItem != nullptr ? pItem->GetHtmlFrame() : nullptr;
    CView* pActive = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
    auto* pPage = dynamic_cast<sh::CHtmlPageView*>(pActive);
    if (pPage != nullptr && pPage != pEdited && pPage->GetPageKind() == pageKind)
        pPage->MirrorText(pageKind, text, nStart, nEnd);
}

CMetaHTMLView* MetaHTMLViewOfTab(CWnd* pTab) {
    // The tab control lies between the two: a tab's parent is the control, and the control's
    // parent is the pane. A missing link or a parent of another class gives null.
    CWnd* pTabs = pTab != nullptr ? pTab->GetParent() : nullptr;
    return dynamic_cast<CMetaHTMLView*>(pTabs != nullptr ? pTabs->GetParent() : nullptr);
}

// --- CMetaHTMLView ---------------------------------------------------------------------------

void CMetaHTMLView::SetColouringTabClass(CRuntimeClass* pClass) {
    g_colouringTabClass = pClass;
}

CMetaHTMLView::CMetaHTMLView() = default;

CMetaHTMLView::~CMetaHTMLView() = default;

int CMetaHTMLView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // Without its tabs the view still exists; it then shows nothing.
    if (m_tabs.Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) {
        CCreateContext context;
        context.m_pCurrentDoc = GetDocument();
        // The text editor's view colours, edits and undoes as its own HTML view does; without it
        // the tabs are plain rich-edit views.
        CRuntimeClass* pTabClass = g_colouringTabClass;
        if (pTabClass == nullptr)
            pTabClass = RUNTIME_CLASS(CMetatagEditView);
        context.m_pNewViewClass = pTabClass;
        for (int i = 0; i < kTabCount; ++i) {
            CWnd* pPage = m_tabs.AddTab(pTabClass, kTabLabels[i], &context);
            if (pPage == nullptr)
                continue;
            // A page paints all of itself, frame and text: a page that changes (its text, its
            // enabled look, coming to the front) is repainted alone, not with every window
            // below it down to the frame.
            if (QWidget* page = pPage->GetWidget())
                page->setAttribute(Qt::WA_OpaquePaintEvent);
            m_tabs.SetTabIcon(i, kFirstTabIcon + i);
            // Tabs start disabled because no action is shown yet; ShowAction enables those whose
            // text the document lets the user edit.
            m_tabs.EnableTab(i, FALSE);
        }
        ApplyTabFonts();
    }
    m_pDocument = nullptr;
    m_pItem = nullptr;
    return 0;
}

void CMetaHTMLView::ApplyTabFonts() {
    // ShowAction calls this for each action, so the fonts are created once and kept in members for
    // as long as the view lives.
    if (m_activeFont.m_hObject == nullptr)
        m_activeFont.CreateFont(16, 0, 0, 0, 500, TRUE, FALSE, FALSE, 0, 0, 0, 0, 0,
                                "MS Sans Serif");
    if (m_inactiveFont.m_hObject == nullptr)
        m_inactiveFont.CreateFont(14, 0, 0, 0, 400, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0,
                                  "MS Sans Serif");
    if (m_tabs.m_hWnd == nullptr)
        return;
    m_tabs.SetFontActiveTab(&m_activeFont, FALSE);
    m_tabs.SetFontInactiveTab(&m_inactiveFont, TRUE);
}

void CMetaHTMLView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (m_tabs.m_hWnd != nullptr) {
        m_tabs.MoveWindow(0, 0, cx, cy, TRUE);
        m_tabs.ShowWindow(SW_SHOW);
    }
}

void CMetaHTMLView::OnDestroy() {
    // The tabs are child windows and are destroyed after this handler, so their texts can still be
    // read and stored here.
    ReleaseAction();
    CView::OnDestroy();
}

// Stores before it detaches, since detaching discards the changed marks. The item's pointer is
// cleared only if it still names this view; another pane may have taken the action over in the
// meantime.
void CMetaHTMLView::ReleaseAction() {
    StoreAll();
    if (m_pItem != nullptr && m_pItem->GetHtmlView() == this)
        m_pItem->SetHtmlView(nullptr);
    DetachAction();
}

void CMetaHTMLView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (!bActivate || pActivateView == pDeactiveView)
        return;
    int active = 0;
    // A disabled front tab is possible when the kind has no text at all; the focus then stays
    // where the base class left it.
    if (m_tabs.m_hWnd != nullptr && m_tabs.GetActiveTab(active) && m_tabs.IsTabEnabled(active)) {
        if (CWnd* pView = m_tabs.GetTabWnd(active))
            pView->SetFocus();
    }
}

// The range check lets callers pass an index computed from a page kind without testing it. Null
// also stands for a tab whose window is not an HTML page.
sh::CHtmlPageView* CMetaHTMLView::GetTabPage(int index) const {
    if (m_tabs.m_hWnd == nullptr || index < 0 || index >= m_tabs.GetTabCount())
        return nullptr;
    return dynamic_cast<sh::CHtmlPageView*>(m_tabs.GetTabWnd(index));
}

// Null as well when the tabs were made from a colouring class that does not derive from
// CMetatagEditView.
CMetatagEditView* CMetaHTMLView::GetTabView(int index) const {
    return dynamic_cast<CMetatagEditView*>(GetTabPage(index));
}

sh::CHtmlPageView* CMetaHTMLView::ActiveTabPage() const {
    int active = 0;
    return m_tabs.m_hWnd != nullptr && m_tabs.GetActiveTab(active) ? GetTabPage(active) : nullptr;
}

// Moves the pane from one action to another. The old texts are stored and detached before anything
// else, while the pages still know their item; the tabs are then set up and the pages attached,
// which loads the new texts. With a null item the pages stay detached. With a null document the
// enabled states are left as they were and tab 0 comes to the front.
void CMetaHTMLView::ShowAction(CZeltaActionDocument* pDocument, CActionItem* pItem) {
    for (int i = 0; i < kTabCount; ++i) {
        if (sh::CHtmlPageView* pView = GetTabPage(i)) {
            pView->StoreActionHtml();
            pView->DetachAction();
        }
    }
    ApplyTabFonts();
    // The first text the kind has comes to the front, else the first tab. Each change of the
    // tabs lays the tab bar out and shows or hides pages again: only what differs from the
    // action shown before is changed, and the front tab once.
    int front = 0;
    if (pDocument != nullptr) {
        // Runs downwards so that the lowest enabled tab is the last to set front: with tabs 1 and
        // 2 enabled, front becomes 2 and then 1.
        for (int i = kTabCount - 1; i >= 0; --i) {
            const BOOL enable = CanEditKind(pDocument, kFirstTextKind + i);
            if (m_tabs.m_hWnd != nullptr && m_tabs.IsTabEnabled(i) != enable)
                m_tabs.EnableTab(i, enable);
            CWnd* pView = m_tabs.m_hWnd != nullptr ? m_tabs.GetTabWnd(i) : nullptr;
            if (pView != nullptr && pView->IsWindowEnabled() != enable)
                pView->EnableWindow(enable);
            if (enable)
                front = i;
        }
    }
    BringTabToFront(front);
    // UpdateColumnSnippets only adds, and does nothing for kinds other than search and new record,
    // so the columns of the action before have to go here.
    if (sh::CColumnSnippets* pSnippets = SnippetView())
        pSnippets->ClearColumnSnippets();
    m_pDocument = pDocument;
    m_pItem = pItem;
    if (pItem != nullptr) {
        pItem->SetHtmlView(this);
        for (int i = 0; i < kTabCount; ++i) {
            if (sh::CHtmlPageView* pView = GetTabPage(i))
                pView->AttachActionHtml(kFirstTextKind + i, pItem, pDocument);
        }
    }
    UpdateColumnSnippets();
}

void CMetaHTMLView::BringTabToFront(int index) {
    int active = -1;
    // Activating the tab that is already in front would lay out the bar again for nothing.
    if (m_tabs.m_hWnd == nullptr || (m_tabs.GetActiveTab(active) && active == index))
        return;
    if (m_tabs.IsTabEnabled(index)) {
        m_tabs.ActivateTab(index);
        return;
    }
    // A kind without any text still shows its first tab, disabled, as a new view does. The tab
    // widget takes a disabled tab to the front as it is; enabling it for the move would repaint
    // the page and the tab bar for each change.
    if (QTabWidget* pTabs = m_tabs.GetTabWidget())
        pTabs->setCurrentIndex(index);
}

void CMetaHTMLView::SelectTab(int propertyId) {
    // Property ids of other texts are ignored and leave the front tab as it is; kFirstTextKind + 1
    // activates tab 1.
    if (propertyId >= kFirstTextKind && propertyId < kFirstTextKind + kTabCount &&
        m_tabs.m_hWnd != nullptr)
        m_tabs.ActivateTab(propertyId - kFirstTextKind);
}

void CMetaHTMLView::StoreAll() {
    for (int i = 0; i < kTabCount; ++i) {
        if (sh::CHtmlPageView* pView = GetTabPage(i))
            pView->StoreActionHtml();
    }
}

void CMetaHTMLView::LoadTab(int index) {
    if (sh::CHtmlPageView* pView = GetTabPage(index))
        pView->LoadActionHtml();
}

void CMetaHTMLView::UpdateColumnSnippets() {
    using corvane::editors::kActionNewRecordBuilder;
    using corvane::editors::kActionSearch;
    // Collects the columns for the shown action and adds them to the snippet view. A search takes
    // them from its own specification, while a new record builder looks up the columns of its
    // insert table in the current data source. Callers clear the view first, or the columns would
    // be listed twice.
    const int type = m_pItem != nullptr ? m_pItem->GetType() : 0;
    if (type != kActionSearch && type != kActionNewRecordBuilder)
        return;
    m_columns.RemoveAll();
    CActionWindow* pEditor = m_pItem->GetFrameEditor();
    if (type == kActionSearch) {
        // The frame editor may hold changes that are not in the specification yet. Saving them
        // first makes the columns match what the user sees there.
        if (pEditor != nullptr)
            pEditor->SavePages();
        if (auto* pSearch = dynamic_cast<TSearchSpecification*>(m_pItem->GetSpecification()))
            corvane::editors::CollectSearchColumnSnippets(*pSearch, m_columns);
    } else {
        // As for a search, the editor's state is written first, because the table name is read
        // from the specification just below.
        if (pEditor != nullptr)
            pEditor->SaveAction();
        auto* pBuilder = dynamic_cast<TInsertGroupSpecification*>(m_pItem->GetSpecification());
        const CString table =
            pBuilder != nullptr ? corvane::editors::InsertTableName(*pBuilder) : CString();
        CStringArray tables;
        CStringArray columns;
        const auto& lookup = sh::Editors().currentDataSourceTableColumns;
        // A builder without insert columns names no table: nothing to offer.
        if (!table.IsEmpty() && lookup && lookup(table, &tables, &columns))
            corvane::editors::CollectCatalogueColumnSnippets(
                tables, columns, corvane::editors::MetaTagColumns::kInnerName, m_columns);
    }
    if (sh::CColumnSnippets* pSnippets = SnippetView())
        pSnippets->AddColumnSnippets(m_columns);
}

void CMetaHTMLView::RefreshColumnSnippets() {
    // Without an action the snippet view is not touched, so a pane showing nothing does not wipe
    // what is listed there.
    if (m_pItem == nullptr)
        return;
    if (sh::CColumnSnippets* pSnippets = SnippetView())
        pSnippets->ClearColumnSnippets();
    UpdateColumnSnippets();
}

int CMetaHTMLView::GetPageKind() const {
    sh::CHtmlPageView* pView = ActiveTabPage();
    return pView != nullptr ? pView->GetPageKind() : 0;
}

// Lets the pane stand in for a single page: all three texts are attached and the kind only chooses
// the tab. The order matters, as ShowAction picks a front tab of its own, which SelectTab then
// overrides.
void CMetaHTMLView::AttachActionHtml(int pageKind, CActionItem* pItem,
                                     CZeltaActionDocument* pDocument) {
    ShowAction(pDocument, pItem);
    SelectTab(pageKind);
}

// Reads every tab again from the specification without storing, so callers that want to keep
// pending edits call StoreAll before it.
void CMetaHTMLView::LoadActionHtml() {
    for (int i = 0; i < kTabCount; ++i)
        LoadTab(i);
}

void CMetaHTMLView::ApplyTextOptions(int flags) {
    for (int i = 0; i < kTabCount; ++i) {
        if (sh::CHtmlPageView* pView = GetTabPage(i))
            pView->ApplyTextOptions(flags);
    }
}

void CMetaHTMLView::ReplaceSelection(LPCSTR lpszText) {
    // Goes to the front tab only, so a find has to bring the right tab forward with SelectTab
    // before it selects or replaces.
    if (sh::CHtmlPageView* pView = ActiveTabPage())
        pView->ReplaceSelection(lpszText);
}

void CMetaHTMLView::SelectMatch(long nStart, long nLength) {
    if (sh::CHtmlPageView* pView = ActiveTabPage())
        pView->SelectMatch(nStart, nLength);
}

void CMetaHTMLView::MirrorText(int pageKind, LPCSTR lpszText, long nStart, long nEnd) {
    // Every tab is bound to the shown action, or to none.
    sh::CHtmlPageView* pView = GetTabPage(pageKind - kFirstTextKind);
    // A kind outside the three gives an index that GetTabPage answers with null. The text goes to
    // its own tab even when another is in front.
    if (pView != nullptr && m_pItem != nullptr)
        pView->MirrorText(pageKind, lpszText, nStart, nEnd);
}

// Does not store; ReleaseAction is the way to let go of an action and keep its edits. The item's
// pointer to this view is not cleared here either.
void CMetaHTMLView::DetachAction() {
    for (int i = 0; i < kTabCount; ++i) {
        if (sh::CHtmlPageView* pView = GetTabPage(i))
            pView->DetachAction();
    }
    m_pItem = nullptr;
    m_pDocument = nullptr;
}
