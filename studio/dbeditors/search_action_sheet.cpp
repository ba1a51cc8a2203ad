/*
 * Runs the tabs of the Search action editor as one unit. Loading, saving and the editable flag go
 * through GetTabPage in a loop over the tab indexes, which skips a page that could not be made.
 * List changes arrive as messages, refresh the tables known to the Joins page and are passed on to
 * the editor window. Work that must wait for the current operation, such as proposing joins after
 * a drop, is posted to the sheet and picked up by its own handlers. Layout does nothing until the
 * editor sets m_bLayout.
 */
#include "studio/dbeditors/search_action_sheet.h"

#include "model/property_search.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/win32/keyboard.h"
#include "model/search_action.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/search_layout.h"
#include "studio/dbeditors/search_action_window.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"

namespace db = corvane::dbeditors;

namespace {

// A page made by its run-time class name; null when the program lacks it.
template <class Page>
std::unique_ptr<Page> MakePage(LPCSTR lpszClassName) {
    CRuntimeClass* pClass = CRuntimeClass::FromName(lpszClassName);
    CObject* pObject = pClass != nullptr ? pClass->CreateObject() : nullptr;
    auto* pPage = dynamic_cast<Page*>(pObject);
    // An object of another type than Page fails the cast and would have no owner, so it is deleted
    // here. For an unknown class pObject is null and the delete does nothing.
    if (pPage == nullptr)
        delete pObject;
    return std::unique_ptr<Page>(pPage);
}

}  // namespace

IMPLEMENT_DYNAMIC(CSearchActionSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CSearchActionSheet, CPropertySheet)
ON_WM_SIZE()
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_SEARCHSHEET_LAYOUT, &CSearchActionSheet::OnLayoutMessage)
ON_MESSAGE(WM_SEARCHSHEET_INIT, &CSearchActionSheet::OnInitMessage)
ON_MESSAGE(WM_SEARCHSHEET_PENDINGJOINS, &CSearchActionSheet::OnPendingJoinsMessage)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CSearchActionSheet::OnListContentChanged)
END_MESSAGE_MAP()

CSearchActionSheet::CSearchActionSheet(LPCSTR lpszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(lpszCaption, pParentWnd, iSelectPage),
      m_pSelection(MakePage<CSelectionPage>("CSelectionPage")),
      m_pJoins(MakePage<CSearchJoinsPage>("CSearchJoinsPage")) {
    // A missing page is skipped and the later ones move up, so a position in the sheet equals the
    // Tab value only while no page is missing. Without the Select page, Criteria stands at
    // position 0 although kCriteriaTab is 1. For this reason the code activates pages by pointer,
    // not by index.
    for (int tab = 0; tab < kTabCount; ++tab) {
        if (CSearchActionPage* pPage = GetTabPage(tab))
            AddPage(pPage);
    }
}

CSearchActionSheet::~CSearchActionSheet() {
    // The window must go while the pages still exist: the members are destroyed only after this
    // body has run.
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    // Each page leaves the sheet before it goes, as the sheet's own destructor still walks them.
    for (int tab = kTabCount - 1; tab >= 0; --tab) {
        if (CSearchActionPage* pPage = GetTabPage(tab))
            RemovePage(pPage);
    }
}

CSearchActionPage* CSearchActionSheet::GetTabPage(int tab) const {
    // The pages held by value would be const here, unlike those behind a unique_ptr, hence the
    // cast. An index outside the tabs, such as the -1 of GetRefusingTab, gives null just as a
    // missing page does, so one null test covers both.
    auto* self = const_cast<CSearchActionSheet*>(this);
    switch (tab) {
        case kSelectTab:
            return m_pSelection.get();
        case kCriteriaTab:
            return &self->m_criteria;
        case kResultsTab:
            return &self->m_results;
        case kJoinsTab:
            return m_pJoins.get();
        case kOutputTab:
            return &self->m_output;
        default:
            return nullptr;
    }
}

void CSearchActionSheet::SetActionItem(CActionItem* pItem) {
    if (m_pSelection != nullptr)
        m_pSelection->SetActionItem(pItem);
    m_criteria.SetActionItem(pItem);
    if (m_pJoins != nullptr)
        m_pJoins->SetActionItem(pItem);
}

void CSearchActionSheet::LoadPages(TSearchSpecification* pSpecification) {
    for (int tab = 0; tab < kTabCount; ++tab) {
        if (CSearchActionPage* pPage = GetTabPage(tab))
            pPage->LoadFromSpecification(pSpecification);
    }
}

BOOL CSearchActionSheet::SavePages() {
    // The Results page needs the current select type and column count before the loop below saves
    // it.
    UpdateResultsSelectState();
    m_strRefusedColumn.Empty();
    m_nRefusingTab = -1;
    for (int tab = 0; tab < kTabCount; ++tab) {
        CSearchActionPage* pPage = GetTabPage(tab);
        // The order of these tests matters. SaveToSpecification runs for each existing page, even
        // after an earlier refusal, so one text that does not fit does not keep the other pages
        // from being written. Only the first refusal is recorded: if Criteria and Output both
        // refuse, m_nRefusingTab stays 1, the Criteria tab.
        if (pPage == nullptr || pPage->SaveToSpecification() || m_nRefusingTab >= 0)
            continue;
        m_nRefusingTab = tab;
        m_strRefusedColumn = pPage->GetRefusedColumn();
    }
    return m_nRefusingTab < 0;
}

void CSearchActionSheet::UpdateEditable(BOOL bEditable) {
    for (int tab = 0; tab < kTabCount; ++tab) {
        CSearchActionPage* pPage = GetTabPage(tab);
        if (pPage == nullptr)
            continue;
        pPage->SetEditable(bEditable);
        if (pPage->GetSafeHwnd() != nullptr)
            pPage->EnableControls();
    }
}

LRESULT CSearchActionSheet::OnInitMessage(WPARAM, LPARAM) {
    // Asked quietly: opening an editor never offers a check-out by itself.
    UpdateEditable(::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) != 0);
    return 0;
}

void CSearchActionSheet::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    LayoutActivePage();
}

LRESULT CSearchActionSheet::OnLayoutMessage(WPARAM, LPARAM) {
    LayoutActivePage();
    return 0;
}

void PlaceSheetActivePage(CPropertySheet* sheet) {
    CRect client;
    int tabBottom = 0;
    // This call fills client and tabBottom, so the page rectangle can be worked out only after it.
    // Null means there is no page to move.
    CPropertyPage* pPage = PlaceSheetTabRow(sheet, &client, &tabBottom);
    if (pPage == nullptr)
        return;
    const CRect page = db::ActivePageRect(client, tabBottom);
    pPage->MoveWindow(&page, TRUE);
}

void CSearchActionSheet::LayoutActivePage() {
    if (m_bLayout)
        PlaceSheetActivePage(this);
}

void CSearchActionSheet::SetDataSourceName(const CString& name) {
    if (m_pSelection != nullptr)
        m_pSelection->SetDataSourceName(name);
    m_criteria.SetDataSourceName(name);
    if (m_pJoins != nullptr)
        m_pJoins->SetDataSourceName(name);
}

void CSearchActionSheet::EndCellEditing() {
    if (m_pSelection != nullptr)
        m_pSelection->EndCellEditing();
    m_criteria.EndCellEditing();
}

// The tables named by the joins are left out on purpose: the Joins page is given this list to hold
// its joins against, both on a refresh and on closing.
void CSearchActionSheet::CollectUsedTables(CStringList& names) {
    if (m_pSelection != nullptr)
        m_pSelection->CollectTableNames(names);
    m_criteria.CollectTableNames(names);
}

void CSearchActionSheet::CollectTableNames(CStringList& names) {
    CollectUsedTables(names);
    if (m_pJoins != nullptr)
        m_pJoins->CollectTableNames(names);
}

void CSearchActionSheet::UpdateResultsSelectState() {
    // Without the Select page the Results page keeps the Normal type, which consults nothing.
    if (m_pSelection == nullptr)
        return;
    m_results.SetSelectState(static_cast<int>(m_pSelection->GetSelectType()),
                             static_cast<int>(m_pSelection->Lists().columns.GetCount()));
}

void CSearchActionSheet::ShowPendingJoins() {
    if (m_pJoins == nullptr || !m_pJoins->HasPendingJoins())
        return;
    // Without a window there is no tab to switch and the proposal runs directly. When the switch
    // is refused nothing is proposed, as the user would not be looking at the page it concerns.
    if (GetSafeHwnd() != nullptr && !SetActivePage(m_pJoins.get()))
        return;
    m_pJoins->ProposePendingJoins();
}

BOOL CSearchActionSheet::VerifyJoinsOnClose() {
    if (m_pJoins == nullptr)
        return TRUE;
    // The 10 is the list's allocation block, not a limit on the number of names.
    CStringList used(10);
    CollectUsedTables(used);
    return m_pJoins->VerifyJoinsOnClose(used);
}

int CSearchActionSheet::TabOfProperty(int propertyId) {
    namespace ed = corvane::editors;
    // The property's row names the control that edits it, and the control decides the tab; both
    // row limit controls, for example, lead to Results. An id without a row is looked up as
    // control 0. Controls not listed below fall to the Select tab, and the Joins tab is never the
    // answer.
    const ed::PropertyRow* pRow = ed::FindPropertyRow(kKindSearch, propertyId);
    switch (pRow != nullptr ? pRow->control : 0) {
        case ed::controls::RowLimits::kLimit:
        case ed::controls::RowLimits::kStartRow:
            return kResultsTab;
        case ed::controls::Criteria::kGrid:
            return kCriteriaTab;
        case ed::controls::Output::kName:
            return kOutputTab;
        default:
            return kSelectTab;
    }
}

BOOL CSearchActionSheet::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    // When the program lacks the Joins page, m_pJoins.get() is null and both comparisons below ask
    // the same thing, so an ordinary active page still reaches the cast.
    CPropertyPage* pActive = GetActivePage();
    // The Joins page has no properties of its own to search: it starts where the Criteria
    // page would.
    auto* pPage = pActive == m_pJoins.get() || pActive == nullptr
                      ? &m_criteria
                      : dynamic_cast<CSearchActionPage*>(pActive);
    return pPage != nullptr && pPage->GetFindStart(match, bFromStart);
}

void CSearchActionSheet::ShowMatch(const CActionMatch& match) {
    CSearchActionPage* pPage = GetTabPage(TabOfProperty(match.GetPropertyId()));
    // The switch comes first because it can be refused; the match is then not shown at all, rather
    // than on a page behind another.
    if (pPage == nullptr || !SetActivePage(pPage))
        return;
    pPage->ShowMatch(match);
}

void CSearchActionSheet::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                                      LPCSTR lpszReplacement) {
    CPropertyPage* pActive = GetActivePage();
    // Unlike ShowMatch, this does not look up the page that owns the property but works on the
    // active one. The owner must therefore already be in front, which is where ShowMatch leaves
    // it.
    if (pActive == nullptr || pActive == m_pJoins.get())
        return;
    if (auto* pPage = dynamic_cast<CSearchActionPage*>(pActive))
        pPage->ReplaceMatch(match, lpszNewText, lpszReplacement);
}

BOOL CSearchActionSheet::AcceptDroppedData(TDSInfoClipboard* clipboard) {
    // Whether a new table can join is the Joins page's to decide; without it every drop joins.
    if (clipboard == nullptr)
        return FALSE;
    // The Joins page is asked before anything else changes: its refusal returns ahead of
    // SetDataSourceName, so a rejected drop leaves the source name of the pages as it was. A drop
    // that carries no source keeps the present name too.
    if (m_pJoins != nullptr) {
        if (!m_pJoins->AddDroppedColumns(*clipboard))
            return FALSE;
        // The joins are proposed once the list has taken the drop, not in the middle of it.
        if (m_pJoins->HasPendingJoins() && GetSafeHwnd() != nullptr)
            PostMessage(WM_SEARCHSHEET_PENDINGJOINS);
    }
    if (clipboard->m_pDataSource != nullptr)
        SetDataSourceName(clipboard->m_pDataSource->GetName());
    return TRUE;
}

void CSearchActionSheet::RefreshJoinsPage() {
    if (m_pJoins == nullptr)
        return;
    // The list is built afresh from what the two pages hold now, so the caller need not say what
    // was added or removed.
    CStringList used(10);
    CollectUsedTables(used);
    m_pJoins->UpdateJoinedTables(used);
}

LRESULT CSearchActionSheet::OnPendingJoinsMessage(WPARAM, LPARAM) {
    ShowPendingJoins();
    return 0;
}

LRESULT CSearchActionSheet::OnListContentChanged(WPARAM, LPARAM) {
    // The Criteria page tells of its own changes; the Select and Joins pages leave theirs to go
    // on up to here. The message then goes on as well.
    if (GetActivePage() == &m_criteria)
        return 0;
    // The Joins page must hear of the tables first, because the editor's handler then asks that
    // same page whether anything is left to join.
    RefreshJoinsPage();
    if (auto* pEditor = dynamic_cast<CSearchActionWindow*>(::FindParentActionWindow(this)))
        pEditor->OnListContentChanged();
    return 0;
}

BOOL CSearchActionSheet::PreTranslateMessage(MSG* pMsg) {
    // All enclosing frames are checked before any key is handled, so help mode in an outer frame
    // also holds back F1 and the accelerators of the inner ones.
    for (CFrameWnd* pFrame = GetParentFrame(); pFrame != nullptr;
         pFrame = pFrame->GetParentFrame()) {
        if (pFrame->m_bHelpMode)
            return FALSE;
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        if (CWnd* pMain = AfxGetMainWnd())
            pMain->SendMessage(WM_COMMAND, ID_HELP);
        // F1 counts as handled even when there is no main window, so it goes no further.
        return TRUE;
    }
    // The frames are asked from the nearest outwards, and the first to take the message ends the
    // walk. The sheet's own key handling sees only what none of them wanted.
    for (CFrameWnd* pFrame = GetParentFrame(); pFrame != nullptr;
         pFrame = pFrame->GetParentFrame()) {
        if (pFrame->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
}

void CSearchActionSheet::OnContextMenu(CWnd*, CPoint point) {
    // WM_CONTEXTMENU gives the point in screen coordinates, and it is handed on unconverted. For a
    // menu opened from the keyboard both values are -1.
    if (auto* pEditor = dynamic_cast<CActionWindow*>(::FindParentActionWindow(this)))
        pEditor->TrackContextMenu(point.x, point.y, nullptr);
}
