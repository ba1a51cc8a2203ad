/*
 * Chooses and hosts the tabs of the properties window. Broadcasts reach OnBroadcast, which
 * collects the selection of a newly active window or takes an announced item list; ShowItems then
 * classifies a single item into a set of page types, and SetPageSet swaps the tabs. Pages are made
 * on first need and kept in m_pageMap, so a removed tab keeps its page object for the next time.
 * The sheet hands no items to the pages, which load the selection themselves. CPropertyWindowSheet
 * is the variant for an editor's pane: its four pages are members, and it ignores broadcasts.
 */
#include "studio/dialogs/property_sheet.h"

#include <algorithm>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/keyboard.h"
#include "studio/dialogs/property_dlg.h"
#include "studio/dialogs/selection_items.h"
#include "studio/editors/action_item.h"
#include "studio/editors/property_window.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/shell/core/studio_code_page.h"
#include "studio/workspace/core/project_item.h"

namespace dlg = corvane::dialogs;

namespace {

// What TypeOfPage gives for a page it does not find. A page type registered under this number
// could not be told from a miss.
constexpr UINT kNoType = 0xFFFF;

// The first six codes carry a window, the next four an item list, and the last three end what is
// shown. A code added here also needs a case in OnBroadcast, or it falls through to the default
// and does nothing.
const UINT kSheetBroadcasts[] = {
    kBroadcastProjectViewActive,       kBroadcastObjectViewActive,
    kBroadcastDataSourceViewActive,    kBroadcastWorkspaceViewActive,
    kBroadcastEditorFocused,           kBroadcastActionEditorActive,
    kBroadcastProjectSelectionChanged, kBroadcastDataSourceSelectionChanged,
    kBroadcastActionCurrent,           kBroadcastMethodSelectionChanged,
    kBroadcastObjectItemRemoving,      kBroadcastProjectClosing,
    kBroadcastDocumentClosed,          0};

// The map is built on first use, so RegisterPageType works even from static initializers that run
// before this file's own.
std::map<UINT, CPropertyDlgSheet::PageFactory>& PageFactories() {
    static std::map<UINT, CPropertyDlgSheet::PageFactory> factories;
    return factories;
}

// One ShowItems at a time in the process: a page that broadcasts while the sheet shows items
// would otherwise switch the tabs under it.
bool g_showingItems = false;

// Gives the focus back only when a tab swap took it: setting it again where it already is
// would tell that window it lost and regained the focus, which ends a tree's type-ahead.
void KeepFocus(HWND hFocus) {
    // The window that had the focus may have been on a removed page and be gone by now, hence the
    // IsWindow test.
    if (hFocus != nullptr && ::IsWindow(hFocus) && ::GetFocus() != hFocus)
        ::SetFocus(hFocus);
}

}  // namespace

// --- CPropertyDlgSheet -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyDlgSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CPropertyDlgSheet, CPropertySheet)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_MESSAGE(BroadcastMessage, &CPropertyDlgSheet::OnBroadcastMessage)
END_MESSAGE_MAP()

CPropertyDlgSheet::CPropertyDlgSheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertyWindowSheetBase(pszCaption, pParentWnd, iSelectPage) {
    Reset();
}

CPropertyDlgSheet::~CPropertyDlgSheet() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    // The pages die with m_pageMap, before the base sheet lets go of them.
    while (GetPageCount() > 0)
        RemovePage(GetPageCount() - 1);
}

void CPropertyDlgSheet::RegisterPageType(UINT type, PageFactory factory) {
    // A second registration replaces the factory, but a sheet that has already made its page of
    // this type keeps that page.
    PageFactories()[type] = std::move(factory);
}

CPropertyDlgPage* CPropertyDlgSheet::PageOfType(UINT type) const {
    const auto it = m_pageMap.find(type);
    return it != m_pageMap.end() ? it->second.get() : nullptr;
}

UINT CPropertyDlgSheet::TypeOfPage(const CPropertyPage* pPage) const {
    for (const auto& [type, page] : m_pageMap) {
        if (page.get() == pPage)
            return type;
    }
    return kNoType;
}

// Makes the page on first need and adds it as a tab; TRUE only when a tab was added. With
// bOnlyNew, a page that existed before is refused even when it is not a tab at the moment.
BOOL CPropertyDlgSheet::AddPageOfType(UINT type, BOOL bOnlyNew) {
    bool isNew = false;
    CPropertyDlgPage* pPage = PageOfType(type);
    if (pPage == nullptr) {
        std::unique_ptr<CPropertyDlgPage> made;
        // The plain page needs no factory, so the constructor can fill the sheet through Reset
        // before any type is registered.
        if (type == dlg::kPageNone) {
            made = std::make_unique<CPropertyDlgPage>();
        } else {
            const auto it = PageFactories().find(type);
            if (it == PageFactories().end() || !it->second)
                return FALSE;
            made = it->second();
        }
        if (made == nullptr)
            return FALSE;
        pPage = made.get();
        m_pageMap[type] = std::move(made);
        isNew = true;
    }
    if (bOnlyNew && !isNew)
        return FALSE;
    // The same page object must not become a tab twice.
    if (GetPageIndex(pPage) != -1)
        return FALSE;
    AddPage(pPage);
    return TRUE;
}

// Turns the current tabs into the given set, keeping the pages both have in common. With tabs A
// and B, A active, and the set B and C: A is removed, B stays and becomes active, C is made if
// need be and added behind it, and B is activated again. An empty set changes nothing.
void CPropertyDlgSheet::SetPageSet(std::span<const UINT> set) {
    if (set.empty())
        return;
    std::vector<CPropertyPage*> removed;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* pPage = GetPage(i);
        bool wanted = false;
        // A type whose page has not been made yet gives null here and so matches no tab.
        for (UINT type : set)
            wanted = wanted || PageOfType(type) == pPage;
        if (!wanted)
            removed.push_back(pPage);
    }
    // The same set again (one action after another of a kind) leaves the sheet as it is.
    if (removed.empty() && static_cast<size_t>(GetPageCount()) == set.size())
        return;
    // The active page goes last: removing it activates a remaining page, which must be one of
    // the new set, never one about to go that would load what a closing file left behind.
    std::stable_partition(removed.begin(), removed.end(),
                          [this](CPropertyPage* pPage) { return pPage != GetActivePage(); });
    // One repaint for the whole swap instead of one per tab.
    if (m_hWnd != nullptr)
        SetRedraw(FALSE);
    // Removing the active tab activates another page, which can pull the focus away from the view
    // the user is working in.
    HWND hFocus = ::GetFocus();
    for (CPropertyPage* pPage : removed)
        RemovePage(pPage);
    if (!removed.empty())
        KeepFocus(hFocus);
    // Read after the removals, so this is a page that stays, or null when none of the old tabs
    // did.
    CPropertyPage* pActive = GetActivePage();
    bool added = false;
    for (UINT type : set)
        added = AddPageOfType(type, FALSE) || added;
    if (added && m_hWnd != nullptr) {
        // Read anew, since the focus may have changed since the removals.
        hFocus = ::GetFocus();
        // Without a surviving page the first tab of the new set comes to the front; otherwise the
        // adding must not change which page is active.
        if (pActive == nullptr || GetPageIndex(pActive) < 0)
            SetActivePage(0);
        else
            SetActivePage(pActive);
        KeepFocus(hFocus);
    }
    if (m_hWnd != nullptr) {
        // Changes made while redrawing was off are not painted by turning it on again; the
        // Invalidate does that.
        SetRedraw(TRUE);
        Invalidate(TRUE);
    }
    FitToActivePage();
    // Needed even after FitToActivePage: SetFixedSize returns early when the size is unchanged, so
    // no WM_SIZE need follow, and the new page would not be placed.
    PlaceChildren();
}

void CPropertyDlgSheet::ShowItems(CProjectItemList* pItems) {
    if (g_showingItems)
        return;
    g_showingItems = true;
    // Only a list of exactly one item has properties to show: null, an empty list and a selection
    // of two or more all lead to the plain page. This branch leaves the title alone.
    if (pItems == nullptr || pItems->GetCount() != 1) {
        SetPageSet(dlg::PageTypesOf(dlg::PageSet::kNone));
    } else {
        const CProjectItem* pItem = pItems->GetHead();
        // The action's type is filled in only for an action that has its action item; otherwise
        // the facts keep their defaults.
        dlg::ActionFacts facts;
        if (const auto* pAction = dynamic_cast<const CProjectItemAction*>(pItem);
            pAction != nullptr && pAction->m_pActionItem != nullptr) {
            facts.hasItem = true;
            facts.type = pAction->m_pActionItem->GetType();
        }
        const std::span<const UINT> set = dlg::PageTypesOf(dlg::ClassifyItem(*pItem, facts));
        SetPageSet(set);
        // The first type of the set decides the title, so PageTypesOf must return at least one
        // type here: front() on an empty span is undefined.
        SetTitle(GetPageSetTitle(set.front()));
    }
    g_showingItems = false;
}

CString CPropertyDlgSheet::GetPageSetTitle(UINT firstType) {
    const UINT id = dlg::TitleIdOfType(firstType);
    for (const dlg::TitleText& title : dlg::TitleTexts()) {
        if (title.id == id)
            return title.text;
    }
    return "Properties";
}

void CPropertyDlgSheet::SetTitle(const CString& title) {
    CWnd* pFrame = FindFloatingFrame();
    // Outside a floating frame nothing is written, not even the bar's caption. OnShowWindow sets
    // the title again when the sheet is next shown.
    if (pFrame == nullptr)
        return;
    // Written here as well as through SetCaption, which returns early when the bar already holds
    // the text.
    pFrame->SetWindowText(title);
    if (auto* pBar = dynamic_cast<CPropertyDlg*>(GetParent()))
        pBar->SetCaption(title);
}

void CPropertyDlgSheet::RemoveAllPages(BOOL bAddEmpty) {
    // Runs from the last tab down, so a removal does not shift the indexes still to come. The page
    // objects stay alive in m_pageMap.
    for (int i = GetPageCount() - 1; i >= 0; --i)
        RemovePage(i);
    if (bAddEmpty)
        AddPageOfType(dlg::kPageNone, FALSE);
}

void CPropertyDlgSheet::Reset() {
    SetSelectionSource(nullptr);
    RemoveAllPages(TRUE);
}

BOOL CPropertyDlgSheet::IsInEditorPane() const {
    // Before the window exists, the parent given to the constructor answers instead.
    CWnd* pParent = m_hWnd != nullptr ? GetParent() : m_pParentWnd;
    return pParent != nullptr && pParent->IsKindOf(RUNTIME_CLASS(CPropertyWindow));
}

// Asks the bar for the size of the active page's dialog template, adjusted for dialog font and
// code page. It needs the page's window and a CPropertyDlg as parent; in an editor's pane the pane
// sets the size, so nothing is asked for.
void CPropertyDlgSheet::FitToActivePage() {
    CPropertyPage* pPage = GetActivePage();
    if (m_hWnd == nullptr || pPage == nullptr || pPage->GetSafeHwnd() == nullptr ||
        IsInEditorPane())
        return;
    auto* pBar = dynamic_cast<CPropertyDlg*>(GetParent());
    if (pBar == nullptr)
        return;
    CDialogTemplate dialogTemplate;
    if (!dialogTemplate.Load(pPage->m_lpszTemplateName))
        return;
    SIZE pixels{0, 0};
    dialogTemplate.GetSizeInPixels(&pixels);
    pBar->SetFixedSize(dlg::FixedWindowSize(CSize(pixels.cx, pixels.cy), IsLargeDialogFont(),
                                            IsMultibyteCodePage()));
}

CWnd* CPropertyDlgSheet::FindFloatingFrame() const {
    for (CWnd* pWnd = m_hWnd != nullptr ? GetParent() : nullptr; pWnd != nullptr;
         pWnd = pWnd->GetParent()) {
        if (pWnd->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
            return pWnd;
    }
    return nullptr;
}

void CPropertyDlgSheet::UpdateActivePageStates() {
    if (m_hWnd == nullptr)
        return;
    if (auto* pPage = dynamic_cast<CPropertyDlgPage*>(GetActivePage());
        pPage != nullptr && pPage->GetSafeHwnd() != nullptr)
        pPage->UpdateControlStates();
}

CWnd* CPropertyDlgSheet::GetSelectionSource() const {
    // The handle stored beside the pointer is tested first: the pointer is followed only while
    // that handle still names a window, and the object must still carry the same handle.
    if (m_pSelectionSource == nullptr || !::IsWindow(m_hSelectionSource) ||
        m_pSelectionSource->GetSafeHwnd() != m_hSelectionSource)
        return nullptr;
    return m_pSelectionSource;
}

void CPropertyDlgSheet::SetSelectionSource(CWnd* pSource) {
    m_pSelectionSource = pSource;
    m_hSelectionSource = pSource != nullptr ? pSource->GetSafeHwnd() : nullptr;
}

BOOL CPropertyDlgSheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
    if (!CPropertyWindowSheetBase::Create(pParentWnd, dwStyle, dwExStyle))
        return FALSE;
    // The registration follows the creation because broadcasts arrive as window messages.
    SetSelectionSource(nullptr);
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, kSheetBroadcasts);
    PlaceChildren();
    return TRUE;
}

void CPropertyDlgSheet::ShowSelectionOf(UINT code, CWnd* pSource) {
    CProjectItemList items;
    const dlg::SelectionKind kind = dlg::CollectSelection(code, pSource, items);
    if (kind == dlg::SelectionKind::kNothing)
        return;
    // An empty selection normally leaves the tabs as they are; only a kAlwaysShown source replaces
    // them with the plain page.
    if (!items.IsEmpty() || kind == dlg::SelectionKind::kAlwaysShown)
        ShowItems(&items);
    // Comes after ShowItems, which still reads the items to classify them. Neither the sheet nor a
    // page may hold on to them beyond this point.
    dlg::FreeSelection(code, pSource, items);
}

LRESULT CPropertyDlgSheet::OnBroadcast(UINT code, LPARAM data) {
    switch (code) {
        case kBroadcastProjectViewActive:
        case kBroadcastObjectViewActive:
        case kBroadcastDataSourceViewActive:
        case kBroadcastWorkspaceViewActive:
        case kBroadcastEditorFocused:
        case kBroadcastActionEditorActive: {
            // For these codes the data is the window that became active. Null clears the source
            // and leaves the tabs unchanged.
            auto* pSource = reinterpret_cast<CWnd*>(data);
            SetSelectionSource(pSource);
            if (pSource != nullptr)
                ShowSelectionOf(code, pSource);
            break;
        }
        case kBroadcastProjectSelectionChanged:
        case kBroadcastDataSourceSelectionChanged:
        case kBroadcastActionCurrent:
        case kBroadcastMethodSelectionChanged:
            // Here the data is the sender's item list; the selection source stays as it was.
            ShowItems(reinterpret_cast<CProjectItemList*>(data));
            break;
        case kBroadcastObjectItemRemoving: {
            CProjectItemList none;
            ShowItems(&none);
            break;
        }
        case kBroadcastProjectClosing:
        case kBroadcastDocumentClosed: {
            // The source is dropped first, so that a page activated by the swap below finds no
            // selection in a window that is closing.
            SetSelectionSource(nullptr);
            // The title is set here because ShowItems sets none for an empty list.
            SetTitle(GetPageSetTitle(dlg::kPageNone));
            CProjectItemList none;
            ShowItems(&none);
            break;
        }
        default:
            break;
    }
    return 0;
}

LRESULT CPropertyDlgSheet::OnBroadcastMessage(WPARAM wParam, LPARAM lParam) {
    return OnBroadcast(static_cast<UINT>(wParam), lParam);
}

void CPropertyDlgSheet::OnDestroy() {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
    CPropertyWindowSheetBase::OnDestroy();
}

// Lays out the tab row and the active page only. A page in the background gets its place from a
// later call, once it is active.
void CPropertyDlgSheet::PlaceChildren() {
    if (m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const CSize size(client.Width(), client.Height());
    const bool large = IsLargeDialogFont() != FALSE;
    if (CWnd* pTabs = GetTabControl(); pTabs != nullptr && pTabs->GetSafeHwnd() != nullptr) {
        const CRect row = dlg::TabRowRect(size, large);
        pTabs->SetWindowPos(nullptr, row.left, row.top, row.Width(), row.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (CPropertyPage* pPage = GetActivePage();
        pPage != nullptr && pPage->GetSafeHwnd() != nullptr) {
        const CRect area = dlg::PageRect(size, large);
        pPage->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CPropertyDlgSheet::OnSize(UINT nType, int cx, int cy) {
    CPropertyWindowSheetBase::OnSize(nType, cx, cy);
    PlaceChildren();
}

void CPropertyDlgSheet::OnShowWindow(BOOL bShow, UINT nStatus) {
    CPropertyWindowSheetBase::OnShowWindow(bShow, nStatus);
    if (!bShow)
        return;
    // The page's size and the title may not have reached the window while it was hidden or not
    // floating, so both are brought up to date on showing.
    FitToActivePage();
    if (GetPageCount() > 0)
        SetTitle(GetPageSetTitle(TypeOfPage(GetPage(0))));
}

BOOL CPropertyDlgSheet::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        if (corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices())
            pFrame->ShowPropertyWindow(FALSE);
        return TRUE;
    }
    // Delete skips the frames below: a frame's accelerator for it would otherwise act on the
    // editor's content while the user is deleting text in a field.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE)
        return CPropertyWindowSheetBase::PreTranslateMessage(pMsg);
    if (auto* pView = dynamic_cast<CView*>(GetParent())) {
        // While the user points at something for help, no key goes anywhere.
        if (CFrameWnd* pTop = pView->GetTopLevelFrame(); pTop != nullptr && pTop->m_bHelpMode)
            return FALSE;
        // An editor's pane: the enclosing frames' accelerators come first.
        for (CFrameWnd* pFrame = pView->GetParentFrame(); pFrame != nullptr;
             pFrame = pFrame->GetParentFrame()) {
            // From the innermost frame outwards; the first one that takes the key ends the search.
            if (pFrame->PreTranslateMessage(pMsg))
                return TRUE;
        }
    }
    return CPropertyWindowSheetBase::PreTranslateMessage(pMsg);
}

// --- CPropertyWindowSheet ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyWindowSheet, CPropertyDlgSheet)

BEGIN_MESSAGE_MAP(CPropertyWindowSheet, CPropertyDlgSheet)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPropertyWindowSheet::CPropertyWindowSheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertyDlgSheet(pszCaption, pParentWnd, iSelectPage) {
    AddBuiltInPages();
}

CPropertyWindowSheet::~CPropertyWindowSheet() {
    // The built-in pages go with the members: no tab may point at them afterwards.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    // Covers a sheet without a window, for which OnDestroy has not emptied the tabs. The base
    // destructor would be too late, since the member pages are destroyed before it runs.
    RemoveAllPages(FALSE);
}

void CPropertyWindowSheet::AddBuiltInPages() {
    // The base constructor has already added the plain page, which must go before the four fixed
    // tabs come in.
    RemoveAllPages(FALSE);
    for (CPropertyDlgPage* pPage : std::initializer_list<CPropertyDlgPage*>{
             &m_general, &m_comments, &m_dependencies, &m_advanced})
        AddPage(pPage);
}

// The member pages are not in m_pageMap, where the base lookup would miss them and return kNoType,
// so they are matched by address first.
UINT CPropertyWindowSheet::TypeOfPage(const CPropertyPage* pPage) const {
    if (pPage == &m_general)
        return dlg::kPageFileGeneral;
    if (pPage == &m_comments)
        return dlg::kPageFileComments;
    if (pPage == &m_dependencies)
        return dlg::kPageFileDependencies;
    if (pPage == &m_advanced)
        return dlg::kPageFileAdvanced;
    return CPropertyDlgSheet::TypeOfPage(pPage);
}

BOOL CPropertyWindowSheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
    // Set before the sheet's window is created, so the pages already know their host when their
    // own windows are made.
    for (CPropertyFilePageBase* pPage : std::initializer_list<CPropertyFilePageBase*>{
             &m_general, &m_comments, &m_dependencies, &m_advanced})
        pPage->hostedInEditor = TRUE;
    return CPropertyDlgSheet::Create(pParentWnd, dwStyle, dwExStyle);
}

LRESULT CPropertyWindowSheet::OnBroadcast(UINT, LPARAM) {
    // The base Create registers this sheet for the broadcasts too; without this override a
    // selection elsewhere would replace the fixed tabs.
    return 0;
}

void CPropertyWindowSheet::OnDestroy() {
    // The tabs go while the sheet still has its window, before the base handler unregisters it and
    // finishes the teardown.
    RemoveAllPages(FALSE);
    CPropertyDlgSheet::OnDestroy();
}
