/*
 * Shows the HTML pages of one action in an MDI child window with a tab for each page and one page
 * view in front. The tab items hold the view pointers, so finding, selecting and deleting a page
 * starts from a tab index. A new frame has a single unbound tab; BindToAction then picks the page
 * kinds from the action's type, builds the other tabs and attaches the views to the action.
 * SelectPage is the one place that swaps the visible view, the document's view and the active view
 * together. The frame also feeds the workspace's column snippets and leaves its position with the
 * application and the action for frames opened later.
 */
#include "studio/shell/html_frame.h"

#include <iterator>

#include "model/builder_pages.h"
#include "model/new_record_builder_action.h"
#include "model/search_action.h"
#include "platform/afx/document.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/editors/core/command_flags.h"
#include "studio/editors/core/markup_pane_rules.h"
#include "studio/services/action_windows.h"
#include "studio/services/editor_services.h"
#include "studio/services/html_pages.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/child_frames.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/shell/main_frame.h"

using corvane::shell::CActionEditorDocument;
using corvane::shell::CActionEditorView;
using corvane::shell::CClassFileMethods;
using corvane::shell::CColumnSnippets;
using corvane::shell::CHtmlPageView;
using corvane::shell::Editors;
using corvane::shell::StripEnclosingQuotes;

namespace {

// Stands before the registrar on purpose: statics of one file are initialised in order of
// definition, so the table is ready when the registrar reads it.
const corvane::res::StringEntry kHtmlFrameStrings[] = {
    {IDS_HTML_PAGE_HEADER, "Header"},
    {IDS_HTML_PAGE_FOOTER, "Footer"},
    {IDS_HTML_PAGE_NEW_RECORD_RESPONSE, "New Record Response"},
    {IDS_HTML_PAGE_NO_RESULTS, "No Results"},
    {IDS_HTML_PAGE_DELETE_RESPONSE, "Delete Response"},
    {IDS_HTML_PAGE_UPDATE_RESPONSE, "Update Response"},
    {IDS_HTML_PAGE_RESULTS, "Results"},
    {IDS_HTML_PAGE_ERROR, "Error"},
    {IDS_HTML_TITLE_SUFFIX, "HTML"},
};
// The frame's class is named by the templates, so this file is always linked in.
const corvane::res::Registrar kHtmlFrameStringsRegistrar([] {
    corvane::res::RegisterStrings(kHtmlFrameStrings);
});

// Several kinds share a title and an icon: the record, search, list and detail headers all show
// "Header" with icon 338. A tab's text therefore does not tell which set it belongs to;
// HtmlPageSetName supplies that for the frame's title.
constexpr HtmlPageTab kPageTabs[] = {
    {kHtmlPageResults, IDS_HTML_PAGE_RESULTS, 335},
    {kHtmlPageNoResults, IDS_HTML_PAGE_NO_RESULTS, 336},
    {kHtmlPageError, IDS_HTML_PAGE_ERROR, 337},
    {kHtmlPageRecordHeader, IDS_HTML_PAGE_HEADER, 338},
    {kHtmlPageRecordFooter, IDS_HTML_PAGE_FOOTER, 339},
    {kHtmlPageNewRecordResponse, IDS_HTML_PAGE_NEW_RECORD_RESPONSE, 340},
    {kHtmlPageSearchHeader, IDS_HTML_PAGE_HEADER, 338},
    {kHtmlPageSearchFooter, IDS_HTML_PAGE_FOOTER, 339},
    {kHtmlPageSearchNoResults, IDS_HTML_PAGE_NO_RESULTS, 336},
    {kHtmlPageListHeader, IDS_HTML_PAGE_HEADER, 338},
    {kHtmlPageListFooter, IDS_HTML_PAGE_FOOTER, 339},
    {kHtmlPageDetailHeader, IDS_HTML_PAGE_HEADER, 338},
    {kHtmlPageDetailFooter, IDS_HTML_PAGE_FOOTER, 339},
    {kHtmlPageDeleteResponse, IDS_HTML_PAGE_DELETE_RESPONSE, 341},
    {kHtmlPageUpdateResponse, IDS_HTML_PAGE_UPDATE_RESPONSE, 342},
};

// Icon and text of the tab that exists before an action is bound; BindToAction replaces both in
// place.
constexpr UINT kFirstTabIcon = 335;
constexpr char kFirstTabTitle[] = "Result";
constexpr char kTitleSeparator[] = " : ";

// Null for a null window as well as for a view of another class, so callers can pass GetPageView's
// or GetActiveView's result unchecked.
CHtmlPageView* PageViewOf(CWnd* pView) {
    return dynamic_cast<CHtmlPageView*>(pView);
}

// Null while the main frame, the workspace window or its snippet view is absent; callers then
// leave the snippets alone.
CColumnSnippets* ColumnSnippetView() {
    auto* pMain = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    corvane::shell::CWorkspaceWindowBase* pWorkspace =
        pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr;
    if (pWorkspace == nullptr)
        return nullptr;
    return dynamic_cast<CColumnSnippets*>(
        pWorkspace->GetView(corvane::shell::kWorkspaceSnippetView));
}

CActionEditorView* EditorOf(CActionItem* pItem) {
    const auto& items = Editors().actionItems;
    return items ? dynamic_cast<CActionEditorView*>(items->GetEditorView(pItem)) : nullptr;
}

// Sets the document's selected action and the application's active document together, since
// PreCreateWindow follows exactly that path to find the action a new frame is for. A null document
// leaves both as they were.
void MakeCurrent(CZeltaActionDocument* pDocument, CActionItem* pItem) {
    if (pDocument == nullptr)
        return;
    pDocument->SetSelectedAction(pItem);
    if (CAdminApplication* pApp = AfxGetAdminApp())
        pApp->m_pActiveActionDocument = pDocument;
}

}  // namespace

// --- The tables ----------------------------------------------------------------------------------

const HtmlPageTab* FindHtmlPageTab(int pageKind) {
    for (const HtmlPageTab& tab : kPageTabs) {
        if (tab.kind == pageKind)
            return &tab;
    }
    return nullptr;
}

// An unknown kind gives an empty title, which AddPage takes as a reason to refuse the page.
CString HtmlPageTitle(int pageKind) {
    CString title;
    if (const HtmlPageTab* pTab = FindHtmlPageTab(pageKind))
        title.LoadString(pTab->titleId);
    return title;
}

// The order of the result is the order of the tabs, and the first kind goes to the tab that
// already exists. For a search builder the requested kind picks one of three header and footer
// pairs. Its response and No Results pages are not listed here; BindToAction adds them afterwards.
std::vector<int> HtmlPagesOfActionType(int actionType, int requestedKind) {
    switch (actionType) {
        case corvane::editors::kActionSearchBuilder:
            if (requestedKind == kHtmlPageListHeader || requestedKind == kHtmlPageListFooter)
                return {kHtmlPageListHeader, kHtmlPageListFooter};
            // Counts on the kinds from detail header to update response being numbered in
            // sequence: a request for the update response, for example, brings up the detail pair.
            if (requestedKind >= kHtmlPageDetailHeader && requestedKind <= kHtmlPageUpdateResponse)
                return {kHtmlPageDetailHeader, kHtmlPageDetailFooter};
            return {kHtmlPageSearchHeader, kHtmlPageSearchFooter};
        case corvane::editors::kActionNewRecordBuilder:
            return {kHtmlPageRecordHeader, kHtmlPageRecordFooter, kHtmlPageNewRecordResponse};
        default:
            break;
    }
    // Any other action has the pages its action commands edit.
    const ActionCommandFlags commands = LookupActionCommandFlags(actionType);
    // Stays empty when none of the three flags is set; BindToAction then keeps the first tab's
    // text and icon and adds no pages.
    std::vector<int> pages;
    if (commands.resultsHtml)
        pages.push_back(kHtmlPageResults);
    if (commands.noResultsHtml)
        pages.push_back(kHtmlPageNoResults);
    if (commands.errorHtml)
        pages.push_back(kHtmlPageError);
    return pages;
}

// Takes the kind of the first tab, because the header is what tells the sets apart. Other kinds
// give an empty name, which MakeHtmlFrameTitle leaves out.
CString HtmlPageSetName(int firstPageKind) {
    switch (firstPageKind) {
        case kHtmlPageSearchHeader:
            return "Search";
        case kHtmlPageListHeader:
            return "Record List";
        case kHtmlPageDetailHeader:
            return "Record Detail";
        default:
            return CString();
    }
}

// Joins the parts with " : " and drops an empty method or page set along with its separator.
// Document "Orders", no method, action "Find" and set "Search" give "Orders : Find : Search :
// HTML". An empty action keeps its separator, and null arguments count as empty.
CString MakeHtmlFrameTitle(LPCSTR lpszDocument, LPCSTR lpszMethod, LPCSTR lpszAction,
                           LPCSTR lpszPageSet) {
    CString title(lpszDocument != nullptr ? lpszDocument : "");
    title += kTitleSeparator;
    if (lpszMethod != nullptr && *lpszMethod != '\0') {
        title += lpszMethod;
        title += kTitleSeparator;
    }
    title += lpszAction != nullptr ? lpszAction : "";
    title += kTitleSeparator;
    if (lpszPageSet != nullptr && *lpszPageSet != '\0') {
        title += lpszPageSet;
        title += kTitleSeparator;
    }
    CString suffix;
    suffix.LoadString(IDS_HTML_TITLE_SUFFIX);
    return title + suffix;
}

// Moves the rectangle to the free area's top left corner, size unchanged, when its right or bottom
// edge lies outside that area. With a free area of (0,0)-(800,600), (420,200)-(820,500) becomes
// (0,0)-(400,300), because 820 exceeds 800; a right edge of exactly 800 would stay.
CRect PlaceNewHtmlFrame(const CRect& next, const CRect& freeArea) {
    CRect rect = next;
    const bool outside = rect.right < freeArea.left || rect.right > freeArea.right ||
                         rect.bottom < freeArea.top || rect.bottom > freeArea.bottom;
    if (outside)
        rect.OffsetRect(freeArea.left - rect.left, freeArea.top - rect.top);
    return rect;
}

// Table "Orders" and column "Id" give "Orders.Id"; without a table the column stands alone.
CString MakeColumnSnippetName(LPCSTR lpszTable, LPCSTR lpszColumn) {
    CString name(lpszColumn != nullptr ? lpszColumn : "");
    if (lpszTable == nullptr || *lpszTable == '\0')
        return name;
    return CString(lpszTable) + "." + name;
}

// --- The frame -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMDIChildHTMLWnd, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CMDIChildHTMLWnd, CMDIChildWnd)
ON_WM_GETMINMAXINFO()
ON_WM_MDIACTIVATE()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIChildHTMLWnd::CMDIChildHTMLWnd() {
    // The tab control borrows the font by handle, so the font is a member that lasts as long as
    // the frame.
    m_tabFont.CreateStockObject(DEFAULT_GUI_FONT);
}

CMDIChildHTMLWnd::~CMDIChildHTMLWnd() = default;

// Looks the type up on each call instead of caching it; 0 when no action is bound or the lookup is
// not installed.
int CMDIChildHTMLWnd::ActionType() const {
    const auto& typeOf = Editors().actionTypeOf;
    return m_pItem != nullptr && typeOf ? typeOf(m_pItem) : 0;
}

// The count is taken once before the loop, so fn must not add or delete tabs.
template <class Fn>
void CMDIChildHTMLWnd::ForEachPageView(Fn fn) {
    const int count = GetPageCount();
    for (int i = 0; i < count; ++i) {
        if (CHtmlPageView* pPage = PageViewOf(GetPageView(i)))
            fn(pPage);
    }
}

// Answers 0 before the tab control exists, so the methods that loop over pages do nothing that
// early.
int CMDIChildHTMLWnd::GetPageCount() const {
    return m_tabs.m_hWnd != nullptr ? m_tabs.GetItemCount() : 0;
}

// Empty for an index without a tab. The response-page methods rely on this: with two tabs, asking
// for title 2 matches no page title. The buffer holds at most 127 characters and the terminator.
CString CMDIChildHTMLWnd::GetPageTitle(int index) const {
    char text[128] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (m_tabs.m_hWnd == nullptr || !m_tabs.GetItem(index, &item))
        return CString();
    return CString(text);
}

// The view pointer is kept in the tab item's lParam, where OnCreateClient and AddPage put it; null
// when there is no such tab.
CView* CMDIChildHTMLWnd::GetPageView(int index) const {
    TCITEM item{};
    item.mask = TCIF_PARAM;
    if (m_tabs.m_hWnd == nullptr || !m_tabs.GetItem(index, &item))
        return nullptr;
    return reinterpret_cast<CView*>(item.lParam);
}

// The frame has no action of its own yet, so the position comes from the action selected in the
// active document. Whoever creates the frame must have selected that action first. An empty
// rectangle means that nothing is remembered for it.
BOOL CMDIChildHTMLWnd::PreCreateWindow(CREATESTRUCT& cs) {
    CAdminApplication* pApp = AfxGetAdminApp();
    CZeltaActionDocument* pDocument = pApp != nullptr ? pApp->m_pActiveActionDocument : nullptr;
    CActionItem* pSelected = pDocument != nullptr ? pDocument->GetSelectedAction() : nullptr;
    const auto& items = Editors().actionItems;
    const CRect remembered =
        pSelected != nullptr && items ? items->GetHtmlFrameRect(pSelected) : CRect();
    if (!remembered.IsRectEmpty()) {
        cs.x = remembered.left;
        cs.y = remembered.top;
        cs.cx = remembered.Width();
        cs.cy = remembered.Height();
    } else {
        GetDefaultPlacement(cs);
    }
    return CMDIChildWnd::PreCreateWindow(cs);
}

// Starts from the rectangle that RememberNextPlacement stored last and pulls it into the main
// frame's free area. Without an application object the values in cs stay as they came.
void CMDIChildHTMLWnd::GetDefaultPlacement(CREATESTRUCT& cs) {
    CAdminApplication* pApp = AfxGetAdminApp();
    if (pApp == nullptr)
        return;
    CRect rect = pApp->m_htmlPlacementRect;
    if (auto* pMain = dynamic_cast<CMainFrame*>(pApp->m_pMainWnd)) {
        CRect area;
        pMain->GetFreeClientRect(&area);
        rect = PlaceNewHtmlFrame(rect, area);
    }
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
}

BOOL CMDIChildHTMLWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (!m_tabs.Create(WS_CHILD | WS_VISIBLE | TCS_BOTTOM, CRect(0, 0, 0, 0), this, 0))
        return FALSE;
    // This view is created from the library's context and so can join its document at once, unlike
    // the views AddPage creates without a context.
    CWnd* pView = CreateView(pContext, AFX_IDW_PANE_FIRST);
    m_tabImages.Create(16, 16, ILC_COLOR, 2, 6);
    m_tabImages.SetBkColor(::GetSysColor(COLOR_ACTIVEBORDER));
    // Added first so that it gets image index 0, the index the first tab uses and BindToAction
    // later replaces.
    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kFirstTabIcon)))
        m_tabImages.Add(hIcon);
    m_tabs.SetImageList(&m_tabImages);
    m_tabs.InsertItem(TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM, 0, kFirstTabTitle, 0,
                      reinterpret_cast<LPARAM>(pView));
    m_tabs.SetCurSel(0);
    m_tabs.SetFont(&m_tabFont);
    m_pDocument = nullptr;
    m_pItem = nullptr;
    // Returning FALSE makes the library give up creating the frame.
    return pView != nullptr;
}

void CMDIChildHTMLWnd::RecalcLayout(BOOL) {
    // The class library's layout would make the first pane fill the frame; here every page view
    // shares that pane id and the tabs own the client area, so only the tab layout applies.
    LayoutPages();
}

// Sizes the tab control and the page in front. Hidden pages keep their old size until SelectPage
// brings them up and calls this again. Size messages can arrive before there is an active view or
// a tab control, hence the early return.
void CMDIChildHTMLWnd::LayoutPages() {
    CView* pView = GetActiveView();
    if (pView == nullptr || pView->m_hWnd == nullptr || m_tabs.m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    CRect display = client;
    // FALSE turns the control's window rectangle into its display area, the part that the tabs
    // leave free.
    m_tabs.AdjustRect(FALSE, &display);
    // Both windows are moved in one batch, so the page and the tabs change size together.
    HDWP hdwp = ::BeginDeferWindowPos(2);
    hdwp = ::DeferWindowPos(hdwp, m_tabs.m_hWnd, nullptr, 0, 0, client.Width(), client.Height(),
                            SWP_NOMOVE | SWP_NOZORDER);
    // The page lies over the tab control's display area, so it goes on top.
    hdwp = ::DeferWindowPos(hdwp, pView->m_hWnd, HWND_TOP, display.left, display.top,
                            display.Width(), display.Height(), 0);
    ::EndDeferWindowPos(hdwp);
}

BOOL CMDIChildHTMLWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    // The notification code is unsigned while TCN_SELCHANGE is negative, so the code is cast
    // before the comparison.
    if (pHeader != nullptr && pHeader->hwndFrom == m_tabs.m_hWnd &&
        static_cast<int>(pHeader->code) == TCN_SELCHANGE) {
        SelectPage(m_tabs.GetCurSel());
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    return CMDIChildWnd::OnNotify(wParam, lParam, pResult);
}

// Creates a hidden page view and its tab, and returns the tab's index or -1. The view is created
// without a context and has no document until SelectPage first brings it to the front. It shows no
// action either until the caller runs BindPage on the returned index.
int CMDIChildHTMLWnd::AddPage(int pageKind, int index) {
    const HtmlPageTab* pTab = FindHtmlPageTab(pageKind);
    const CString title = HtmlPageTitle(pageKind);
    // The view class is found by its registered name, so this function needs no constructor of it;
    // an unregistered name ends in -1.
    CRuntimeClass* pClass = CRuntimeClass::FromName("CHTMLView");
    if (pTab == nullptr || title.IsEmpty() || pClass == nullptr || m_tabs.m_hWnd == nullptr)
        return -1;
    CObject* pObject = pClass->CreateObject();
    auto* pView = dynamic_cast<CView*>(pObject);
    if (pView == nullptr) {
        delete pObject;
        return -1;
    }
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this,
                       AFX_IDW_PANE_FIRST, nullptr)) {
        if (pView->m_hWnd == nullptr)
            delete pView;
        return -1;
    }
    pView->ShowWindow(SW_HIDE);
    pView->OnInitialUpdate();
    UINT mask = TCIF_TEXT | TCIF_PARAM;
    int image = -1;
    // A missing icon does not stop the page: without TCIF_IMAGE in the mask the -1 in image is
    // ignored and the tab shows just its text.
    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(pTab->iconId))) {
        image = m_tabImages.Add(hIcon);
        if (image >= 0)
            mask |= TCIF_IMAGE;
    }
    // A negative index appends the tab at the end.
    if (index < 0)
        index = GetPageCount();
    return m_tabs.InsertItem(mask, index, title, image, reinterpret_cast<LPARAM>(pView));
}

// Reads the view before deleting the tab, because the pointer is stored in the tab item and is
// lost with it.
void CMDIChildHTMLWnd::DeletePage(int index) {
    CView* pView = GetPageView(index);
    if (!m_tabs.DeleteItem(index))
        return;
    if (pView == nullptr)
        return;
    // The page in front gives way to tab 0 first. SelectPage then takes it out of the document, so
    // the test below finds it inactive and without a document and can destroy it. If no tab is
    // left, the view stays active and is kept.
    if (pView == GetActiveView() && GetPageCount() > 0)
        SelectPage(0);
    // Only a view the frame's document does not hold may go with its tab.
    if (pView != GetActiveView() && pView->GetDocument() == nullptr && pView->m_hWnd != nullptr)
        pView->DestroyWindow();
}

void CMDIChildHTMLWnd::BindPage(int index, int pageKind, CActionItem* pItem,
                                CZeltaActionDocument* pDocument) {
    if (CHtmlPageView* pPage = PageViewOf(GetPageView(index)))
        pPage->AttachActionHtml(pageKind, pItem, pDocument);
}

BOOL CMDIChildHTMLWnd::SelectPage(int index) {
    // Setting the selection by code sends no TCN_SELCHANGE, so OnNotify can call this method
    // without being entered again.
    m_tabs.SetCurSel(index);
    CView* pView = GetPageView(index);
    if (pView == nullptr)
        return FALSE;
    CView* pActive = GetActiveView();
    // A page that is already in front skips the swap but still gets the layout and title update
    // below.
    if (pView != pActive) {
        pView->ShowWindow(SW_SHOW);
        // Read before the swap, since the old view loses its document once it is removed.
        CDocument* pDoc = pActive != nullptr ? pActive->GetDocument() : nullptr;
        if (pActive != nullptr)
            pActive->ShowWindow(SW_HIDE);
        // The document holds only the page in front; the new view joins before the old one
        // leaves, so the document never finds itself without views.
        if (pView->GetDocument() == nullptr && pDoc != nullptr) {
            pDoc->AddView(pView);
            pDoc->RemoveView(pActive);
        }
        // Has to come before the layout and title updates, which both work on the active view.
        SetActiveView(pView);
    }
    LayoutPages();
    UpdateTitle();
    return TRUE;
}

// Rebuilds the tabs for an action: old extra tabs go, the first tab is relabelled, the others are
// added, then the requested page is selected and the views are attached. It can be called again on
// a frame that already shows an action.
void CMDIChildHTMLWnd::BindToAction(int pageKind, CZeltaActionDocument* pDocument,
                                    CActionItem* pItem, LPARAM extra) {
    // Runs backwards so that a deletion does not shift the tabs still to be deleted. Tab 0 stays,
    // as it carries the frame's first view.
    for (int i = GetPageCount() - 1; i >= 1; --i)
        DeletePage(i);

    m_pDocument = pDocument;
    // Set before the pages are chosen, because ActionType reads this field.
    m_pItem = pItem;
    MakeCurrent(pDocument, pItem);

    const std::vector<int> pages =
        pItem != nullptr ? HtmlPagesOfActionType(ActionType(), pageKind) : std::vector<int>();
    if (!pages.empty()) {
        const CString title = HtmlPageTitle(pages[0]);
        TCITEM item{};
        item.mask = TCIF_TEXT;
        // The cast only satisfies the structure's type; setting an item reads the text and does
        // not write to it.
        item.pszText = const_cast<LPSTR>(title.GetString());
        m_tabs.SetItem(0, &item);
        const HtmlPageTab* pTab = FindHtmlPageTab(pages[0]);
        const HICON hIcon = pTab != nullptr
                                ? ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(pTab->iconId))
                                : nullptr;
        // Replacing image 0 changes the icon without touching the tab's image index.
        if (hIcon != nullptr)
            m_tabImages.Replace(0, hIcon);
        // Starts at 1 because pages[0] took over the existing tab. The two loops below use the
        // same index for the tab and for its entry in pages.
        for (size_t i = 1; i < pages.size(); ++i)
            AddPage(pages[i], -1);
    }
    // A requested kind that is not in the list, such as the search builder's No Results page,
    // selects nothing here; AddNoResultsPage selects that one.
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i] == pageKind) {
            SelectPage(static_cast<int>(i));
            break;
        }
    }
    for (size_t i = 0; i < pages.size(); ++i)
        BindPage(static_cast<int>(i), pages[i], pItem, pDocument);

    if (pItem != nullptr && ActionType() == corvane::editors::kActionSearchBuilder) {
        AddNoResultsPage(pageKind, pItem, pDocument);
        // For a detail request with a nonzero extra, the tabs end up as Header, Footer, Delete
        // Response, Update Response.
        if (extra != 0 && pageKind >= kHtmlPageDetailHeader &&
            pageKind <= kHtmlPageUpdateResponse) {
            AddDeleteResponsePage(pItem, pDocument, TRUE);
            AddUpdateResponsePage(pItem, pDocument, TRUE);
        }
    }
    // TRUE has the columns of a new record builder collected now; later activations reuse them.
    RefreshColumnSnippets(TRUE);
    LayoutPages();
    UpdateTitle();
    // The frame was placed and activated before it had an action, when nothing is remembered;
    // without this the next frame of another action would open over this one.
    if (!IsIconic())
        RememberNextPlacement();
}

// Brings the frame up, then the tab of the given kind. If no tab has that kind, the page in front
// stays.
void CMDIChildHTMLWnd::ShowPage(int pageKind) {
    if (!IsWindowVisible())
        ShowWindow(SW_SHOWNORMAL);
    else if (IsIconic())
        ShowWindow(SW_RESTORE);
    // Sent, not posted, so the activation has been handled before the tabs are searched.
    if (CMDIFrameWnd* pMain = GetMDIFrame(); pMain != nullptr && pMain->m_hWndMDIClient != nullptr)
        ::SendMessage(pMain->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    const int count = GetPageCount();
    for (int i = 0; i < count; ++i) {
        CHtmlPageView* pPage = PageViewOf(GetPageView(i));
        if (pPage != nullptr && pPage->GetPageKind() == pageKind)
            SelectPage(i);
    }
}

void CMDIChildHTMLWnd::LoadAllPages() {
    ForEachPageView([](CHtmlPageView* pPage) { pPage->LoadActionHtml(); });
}

void CMDIChildHTMLWnd::StoreAllPages() {
    ForEachPageView([](CHtmlPageView* pPage) { pPage->StoreActionHtml(); });
}

// Detaches the views and then drops the action, so that later calls, OnDestroy among them, no
// longer hand the pointer to the item services.
void CMDIChildHTMLWnd::ForgetAction() {
    ForEachPageView([](CHtmlPageView* pPage) { pPage->DetachAction(); });
    m_pItem = nullptr;
}

void CMDIChildHTMLWnd::ApplyTextOptions() {
    ForEachPageView([](CHtmlPageView* pPage) { pPage->ApplyTextOptions(0); });
}

// An unbound frame falls back on the library's path.
CString CMDIChildHTMLWnd::GetTitlePath() {
    return m_pDocument != nullptr ? m_pDocument->GetPathName() : CMDIChildWnd::GetTitlePath();
}

// Puts the composed title on the document of the page in front, which is not the action document
// in m_pDocument. Does nothing until an action is bound.
void CMDIChildHTMLWnd::UpdateTitle() {
    if (m_pDocument == nullptr || m_pItem == nullptr)
        return;
    CString method;
    if (auto* pClassFile = dynamic_cast<CClassFileMethods*>(m_pDocument)) {
        // On -1 the name is cleared, so the title leaves the method out.
        if (pClassFile->GetMethodName(-1, method) == -1)
            method.Empty();
    }
    const auto& items = Editors().actionItems;
    const CString action = items ? items->GetName(m_pItem) : CString();
    CString pageSet;
    if (ActionType() == corvane::editors::kActionSearchBuilder) {
        // Tab 0 holds the header of the current set, which is the kind that HtmlPageSetName knows.
        if (CHtmlPageView* pFirst = PageViewOf(GetPageView(0)))
            pageSet = HtmlPageSetName(pFirst->GetPageKind());
    }
    const CString title = MakeHtmlFrameTitle(m_pDocument->GetTitle(), method, action, pageSet);
    CView* pView = GetActiveView();
    CDocument* pDoc = pView != nullptr ? pView->GetDocument() : nullptr;
    if (pDoc == nullptr)
        return;
    pDoc->SetTitle(title);
    if (auto* pEditorDoc = dynamic_cast<CActionEditorDocument*>(pDoc))
        pEditorDoc->SetActionType(ActionType());
}

// The page belongs at tab 2, right after the detail header and footer. If it is there already,
// nothing happens, not even the selection.
void CMDIChildHTMLWnd::AddDeleteResponsePage(CActionItem* pItem, CZeltaActionDocument* pDocument,
                                             BOOL bSelect) {
    if (GetPageTitle(2) == HtmlPageTitle(kHtmlPageDeleteResponse))
        return;
    const int index = AddPage(kHtmlPageDeleteResponse, 2);
    if (index < 0)
        return;
    BindPage(index, kHtmlPageDeleteResponse, pItem, pDocument);
    if (bSelect)
        SelectPage(index);
}

// The title check matters because tab 2 can be the update response when there is no delete
// response.
void CMDIChildHTMLWnd::RemoveDeleteResponsePage() {
    if (GetPageTitle(2) != HtmlPageTitle(kHtmlPageDeleteResponse))
        return;
    DeletePage(2);
    SelectPage(0);
}

// The update response is kept as the last tab. With Header, Footer, Update Response, a delete
// response added later goes in at 2 and moves this page to 3, so looking at the last tab still
// finds it.
void CMDIChildHTMLWnd::AddUpdateResponsePage(CActionItem* pItem, CZeltaActionDocument* pDocument,
                                             BOOL bSelect) {
    const int last = GetPageCount() - 1;
    if (last >= 0 && GetPageTitle(last) == HtmlPageTitle(kHtmlPageUpdateResponse))
        return;
    const int index = AddPage(kHtmlPageUpdateResponse, -1);
    if (index < 0)
        return;
    BindPage(index, kHtmlPageUpdateResponse, pItem, pDocument);
    if (bSelect)
        SelectPage(index);
}

void CMDIChildHTMLWnd::RemoveUpdateResponsePage() {
    const int last = GetPageCount() - 1;
    if (last < 0 || GetPageTitle(last) != HtmlPageTitle(kHtmlPageUpdateResponse))
        return;
    DeletePage(last);
    SelectPage(0);
}

// Brings the two optional tabs in line with the flags, for the detail set alone. Adding keeps the
// page in front, while removing goes back to tab 0; for that reason the wanted page is selected
// last, and a selectKind of 0 selects none.
void CMDIChildHTMLWnd::SetResponsePages(BOOL deleteResponse, BOOL updateResponse,
                                        int selectKind) {
    const CHtmlPageView* pFirst = PageViewOf(GetPageView(0));
    if (m_pItem == nullptr || pFirst == nullptr || pFirst->GetPageKind() != kHtmlPageDetailHeader)
        return;
    if (deleteResponse)
        AddDeleteResponsePage(m_pItem, m_pDocument, FALSE);
    else
        RemoveDeleteResponsePage();
    if (updateResponse)
        AddUpdateResponsePage(m_pItem, m_pDocument, FALSE);
    else
        RemoveUpdateResponsePage();
    for (int i = 0; selectKind != 0 && i < GetPageCount(); ++i) {
        const CHtmlPageView* pPage = PageViewOf(GetPageView(i));
        if (pPage != nullptr && pPage->GetPageKind() == selectKind)
            SelectPage(i);
    }
}

// Acts on requests for the search set and ignores list and detail requests. The range test counts
// on the search kinds being numbered from header to No Results.
void CMDIChildHTMLWnd::AddNoResultsPage(int pageKind, CActionItem* pItem,
                                        CZeltaActionDocument* pDocument) {
    if (pageKind < kHtmlPageSearchHeader || pageKind > kHtmlPageSearchNoResults)
        return;
    const int index = AddPage(kHtmlPageSearchNoResults, -1);
    if (index < 0)
        return;
    BindPage(index, kHtmlPageSearchNoResults, pItem, pDocument);
    if (pageKind == kHtmlPageSearchNoResults)
        SelectPage(index);
}

// Works on the page in front and does nothing if that view is not an HTML page.
void CMDIChildHTMLWnd::ReplaceSelection(LPCSTR lpszText) {
    if (CHtmlPageView* pPage = PageViewOf(GetActiveView()))
        pPage->ReplaceSelection(lpszText);
}

void CMDIChildHTMLWnd::SelectSourceRange(long nStart, long nLength) {
    if (CHtmlPageView* pPage = PageViewOf(GetActiveView()))
        pPage->SelectMatch(nStart, nLength);
}

// --- Column snippets -----------------------------------------------------------------------------

void CMDIChildHTMLWnd::RefreshColumnSnippets(BOOL bBothBuilders) {
    // Without an action the snippet list is left as it is, not cleared.
    if (m_pItem == nullptr)
        return;
    CColumnSnippets* pSnippets = ColumnSnippetView();
    // Cleared for every action type, so a type that offers no columns ends with an empty list.
    if (pSnippets != nullptr)
        pSnippets->ClearColumnSnippets();
    const int type = ActionType();
    // With bBothBuilders FALSE a new record builder does not collect again; the names kept in
    // m_columnNames from the last collection are shown once more.
    if (type == corvane::editors::kActionSearch)
        CollectSearchColumns();
    else if (type == corvane::editors::kActionNewRecordBuilder && bBothBuilders)
        CollectInsertColumns();
    if ((type == corvane::editors::kActionSearch || type == corvane::editors::kActionNewRecordBuilder) && pSnippets != nullptr)
        pSnippets->AddColumnSnippets(m_columnNames);
}

// Empties the names first, so a missing service or a specification of another type leaves no
// columns of an earlier run.
void CMDIChildHTMLWnd::CollectSearchColumns() {
    m_columnNames.RemoveAll();
    // An open editor saves its pages before the specification is read, so the columns follow what
    // the user sees there.
    if (CActionEditorView* pEditor = EditorOf(m_pItem))
        pEditor->SavePages();
    const auto& items = Editors().actionItems;
    auto* pSearch =
        items ? dynamic_cast<TSearchSpecification*>(items->GetSpecification(m_pItem)) : nullptr;
    if (pSearch != nullptr)
        corvane::editors::CollectSearchColumnSnippets(*pSearch, m_columnNames);
}

// Needs the group's table name and the catalogue lookup; if either is missing or the lookup fails,
// the list stays empty.
void CMDIChildHTMLWnd::CollectInsertColumns() {
    m_columnNames.RemoveAll();
    if (CActionEditorView* pEditor = EditorOf(m_pItem))
        pEditor->SaveAction();
    const auto& items = Editors().actionItems;
    auto* pGroup = items
                       ? dynamic_cast<TInsertGroupSpecification*>(items->GetSpecification(m_pItem))
                       : nullptr;
    if (pGroup == nullptr)
        return;
    const CString table = corvane::editors::InsertTableName(*pGroup);
    if (table.IsEmpty() || !Editors().currentDataSourceTableColumns)
        return;
    CStringArray tables;
    CStringArray names;
    if (!Editors().currentDataSourceTableColumns(table, &tables, &names))
        return;
    corvane::editors::CollectCatalogueColumnSnippets(
        tables, names, corvane::editors::MetaTagColumns::kSkip, m_columnNames);
}

// --- Messages ------------------------------------------------------------------------------------

void CMDIChildHTMLWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    lpMMI->ptMinTrackSize.x = m_nMinTrackWidth;
    lpMMI->ptMinTrackSize.y = m_nMinTrackHeight;
    CMDIChildWnd::OnGetMinMaxInfo(lpMMI);
}

void CMDIChildHTMLWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    // The snippets belong to the active frame's action, so they go when it loses activation.
    if (!bActivate) {
        if (CColumnSnippets* pSnippets = ColumnSnippetView())
            pSnippets->ClearColumnSnippets();
    } else if (pDeactivateWnd != nullptr) {
        // Reached when activation passes from another child window. MakeCurrent then points the
        // application back to this frame's action, and the editor document gets its type again.
        RefreshColumnSnippets(FALSE);
        MakeCurrent(m_pDocument, m_pItem);
        if (m_pItem != nullptr) {
            CView* pView = GetActiveView();
            if (auto* pEditorDoc = dynamic_cast<CActionEditorDocument*>(
                    pView != nullptr ? pView->GetDocument() : nullptr))
                pEditorDoc->SetActionType(ActionType());
        }
    }
    RefreshMenusOnActivation();
    if (!IsIconic())
        RememberNextPlacement();
}

void CMDIChildHTMLWnd::OnSize(UINT nType, int cx, int cy) {
    CMDIChildWnd::OnSize(nType, cx, cy);
    LayoutPages();
    // A minimised window has the icon's rectangle, which would be a useless size for the next
    // frame; OnMove and OnMDIActivate make the same exception.
    if (nType != SIZE_MINIMIZED)
        RememberNextPlacement();
}

void CMDIChildHTMLWnd::OnMove(int x, int y) {
    CMDIChildWnd::OnMove(x, y);
    if (!IsIconic())
        RememberNextPlacement();
}

// The window handle is still valid while WM_DESTROY is handled, so the rectangle can be read here.
// It is stored with the action for PreCreateWindow to use next time, and the action's pointer to
// this frame is cleared.
void CMDIChildHTMLWnd::OnDestroy() {
    CMDIChildWnd::OnDestroy();
    const CRect rect = GetPlacementRect();
    const auto& items = Editors().actionItems;
    if (m_pItem != nullptr && items) {
        items->SetHtmlFrameRect(m_pItem, rect);
        items->SetHtmlFrame(m_pItem, nullptr);
    }
}

// Converts the screen rectangle to the parent's client coordinates, the ones a child window is
// created with; PreCreateWindow can copy the result straight into cs.
CRect CMDIChildHTMLWnd::GetPlacementRect() {
    CRect rect;
    GetWindowRect(&rect);
    if (CWnd* pClient = GetParent())
        pClient->ScreenToClient(&rect);
    return rect;
}

// Stores this frame's rectangle shifted by 20 each way, so the next frame opens in a cascade:
// (100,80)-(500,380) leaves (120,100)-(520,400). PlaceNewHtmlFrame pulls the result back when it
// runs out of the free area. An unbound frame stores nothing.
void CMDIChildHTMLWnd::RememberNextPlacement() {
    CAdminApplication* pApp = AfxGetAdminApp();
    if (m_pItem == nullptr || pApp == nullptr)
        return;
    CRect rect = GetPlacementRect();
    rect.OffsetRect(20, 20);
    pApp->m_htmlPlacementRect = rect;
}
