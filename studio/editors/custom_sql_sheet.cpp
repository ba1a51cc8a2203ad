/*
 * Hosts up to three pages, made by a factory from EditorSheets, as tabs inside an editor window.
 * The constructor adds the pages it gets, and the sheet owns them until its destructor. Layout
 * waits until m_bReady is set, and the editable flag is read from the parent window at each
 * EnableControls call.
 */
#include "studio/editors/custom_sql_sheet.h"

#include "studio/editors/action_window.h"
#include "studio/services/dialog_layout.h"

namespace sh = corvane::shell;

namespace {

constexpr int kPageMargin = 2;

}  // namespace

IMPLEMENT_DYNAMIC(CCustomSQLActionSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CCustomSQLActionSheet, CPropertySheet)
ON_WM_SIZE()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CCustomSQLActionSheet::CCustomSQLActionSheet(LPCSTR lpszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(lpszCaption, pParentWnd, iSelectPage) {
    const auto& create = sh::EditorSheets().createSqlActionPage;
    const sh::SqlActionPageKind kinds[] = {sh::SqlActionPageKind::kSqlText,
                                           sh::SqlActionPageKind::kResults,
                                           sh::SqlActionPageKind::kOutput};
    for (int i = 0; i < 3; ++i) {
        if (create)
            m_pages[i] = create(kinds[i]);
        // A missing page gets no tab, so tab numbers can differ from indexes in m_pages: without a
        // results page the output page is tab 1 but stays m_pages[2].
        if (m_pages[i] != nullptr)
            AddPage(m_pages[i].get());
    }
}

CCustomSQLActionSheet::~CCustomSQLActionSheet() {
    // The window goes while the page objects it uses still exist.
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    // The output page goes first, the SQL text page last; each leaves the sheet before it goes,
    // as the sheet's own destructor still walks its pages.
    for (int i = 2; i >= 0; --i) {
        if (m_pages[i] != nullptr)
            RemovePage(m_pages[i].get());
        m_pages[i].reset();
    }
}

void CCustomSQLActionSheet::OnSize(UINT nType, int cx, int cy) {
    // Only the editor's layout: before the editor is ready nothing moves.
    CWnd::OnSize(nType, cx, cy);
    LayoutPages();
}

void CCustomSQLActionSheet::LayoutPages() {
    if (!m_bReady)
        return;
    CRect client;
    int rowHeight = 0;
    // The pages sit below the tab row's tabs.
    CPropertyPage* pPage = PlaceSheetTabRow(this, &client, &rowHeight);
    if (pPage == nullptr)
        return;
    // With a client area of 300 by 200 and a tab row of 20, the page starts 2 right and 22 down
    // and measures 296 by 176.
    pPage->MoveWindow(client.left + kPageMargin, client.top + rowHeight + kPageMargin,
                      client.Width() - 2 * kPageMargin,
                      client.Height() - rowHeight - 2 * kPageMargin, TRUE);
}

void CCustomSQLActionSheet::EnableControls() {
    auto* pEditor = dynamic_cast<CActionWindow*>(GetParent());
    // A sheet whose parent is no action window counts as editable.
    const BOOL editable = pEditor != nullptr ? pEditor->IsEditable() : TRUE;
    for (auto& pPage : m_pages) {
        if (pPage == nullptr)
            continue;
        pPage->m_bEditable = editable;
        if (pPage->GetSafeHwnd() != nullptr)
            pPage->EnableControls();
    }
}

void CCustomSQLActionSheet::OnRButtonUp(UINT nFlags, CPoint point) {
    if (auto* pEditor = dynamic_cast<CActionWindow*>(::FindParentActionWindow(this))) {
        CPoint screen = point;
        ClientToScreen(&screen);
        pEditor->TrackContextMenu(screen.x, screen.y, nullptr);
    }
    CPropertySheet::OnRButtonUp(nFlags, point);
}
