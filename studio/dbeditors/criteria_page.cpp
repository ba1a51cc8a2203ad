/*
 * Shows and edits the criteria of a search in a grid and carries them between the page and the
 * search specification. The page owns the records in m_records, and the grid works on that same
 * list through a pointer, so rows have to be filled again whenever records are replaced or
 * dropped. Loading and saving move the record pointers into a temporary object list for the
 * criteria rules and then back. Leaving the page saves it, and destroying it stores the column
 * widths for the next editor of the same action.
 */
#include "studio/dbeditors/criteria_page.h"

#include <algorithm>

#include "model/property_search.h"
#include "model/search_action.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/criteria_rules.h"
#include "studio/dbeditors/core/search_layout.h"
#include "studio/dbeditors/core/select_columns.h"
#include "studio/dbeditors/search_action_window.h"
#include "studio/editors/action_item.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"

namespace db = corvane::dbeditors;
namespace res = corvane::res;

namespace {

// LVS_SHOWSELALWAYS keeps the selected row visible while the focus is elsewhere, for instance in
// another control of the editor. LVS_OWNERDRAWFIXED leaves the drawing of rows to the program.
constexpr DWORD kGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT |
                             LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED;
// Positions are in dialog units and only serve at creation; OnSize lays out the label and the grid
// from the sheet's size.
const res::DialogItemTemplate kItems[] = {
    {"STATIC", CCriteriaPage::IDC_LABEL, "Return rows matching these criteria:", 7, 7, 200, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {WC_LISTVIEW, CCriteriaPage::IDC_GRID, "", 7, 18, 290, 100, kGridStyle, 0},
};
const res::DialogTemplate kPage = {0, 0,          304,     124, WS_CHILD | DS_CONTROL,
                                   0, "Criteria", nullptr, 0,   kItems};
// The order is the grid's column order. The default widths, the stored widths and the loops up to
// 6 rely on the same positions, so a new column has to be added to all of them.
const UINT kHeadings[6] = {
    CSearchActionPage::IDS_HEADING_CONJUNCTION, CSearchActionPage::IDS_HEADING_COLUMN,
    CSearchActionPage::IDS_HEADING_OPERATOR,    CSearchActionPage::IDS_HEADING_VALUE,
    CSearchActionPage::IDS_HEADING_INCLUDE_EMPTY, CSearchActionPage::IDS_HEADING_QUOTE_VALUE};

// The criteria rules work on an object list; the grid shows a pointer list of the same records.
void Fill(CObList& list, const CPtrList& records) {
    // Copies pointers, not records: until one of the lists is emptied both name the same objects,
    // and only one of them may delete them.
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;)
        list.AddTail(static_cast<CObject*>(records.GetNext(pos)));
}
// Neither list deletes anything here, so records left out of the list must already have been
// deleted or be owned elsewhere. The pointers are stored as CObject pointers turned into void
// pointers, and readers must cast back to CObject before casting to a record type.
void Assign(CPtrList& records, CObList& list) {
    records.RemoveAll();
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        records.AddTail(static_cast<void*>(list.GetNext(pos)));
    list.RemoveAll();
}

}  // namespace

IMPLEMENT_DYNAMIC(CCriteriaPage, CSearchActionPage)

BEGIN_MESSAGE_MAP(CCriteriaPage, CSearchActionPage)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_GRIDLIST_DELETE, &CCriteriaPage::OnListContentChanged)
END_MESSAGE_MAP()

CCriteriaPage::CCriteriaPage() : CSearchActionPage(res::RegisterDialogOnce(kTemplate, &kPage)) {
    // Connected before any window exists, because LoadFromSpecification may fill the records
    // first; OnInitDialog then shows them.
    m_grid.m_pRowRecords = &m_records;
}

CCriteriaPage::~CCriteriaPage() {
    // The grid is a member and outlives this body, so it must let go of the list before the
    // records are deleted.
    m_grid.m_pRowRecords = nullptr;
    DeleteRecords();
}

// Deletes through CObject, whose virtual destructor reaches the actual record type, and then
// removes the dangling pointers.
void CCriteriaPage::DeleteRecords() {
    for (POSITION pos = m_records.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CObject*>(m_records.GetNext(pos));
    m_records.RemoveAll();
}

void CCriteriaPage::DoDataExchange(CDataExchange* pDX) {
    CSearchActionPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID, m_grid);
}

BOOL CCriteriaPage::OnInitDialog() {
    CSearchActionPage::OnInitDialog();
    // Runs after the base class's initialisation, since measuring texts needs the grid attached to
    // its window. The columns must exist before FillRows puts texts into them.
    SetupGridColumns();
    m_grid.m_pOwningSheet = GetParent();
    m_grid.FillRows();
    return TRUE;
}

void CCriteriaPage::SetupGridColumns() {
    CUIntArray headingIds;
    for (UINT heading : kHeadings)
        headingIds.Add(heading);
    // The widths the user gave the grid in an earlier editor of this action.
    if (m_pActionItem != nullptr && !m_pActionItem->IsColumnLayoutEmpty(kColumnWidthSet)) {
        // Stored widths are used as they are; the contents are measured only when none were saved.
        CUIntArray stored;
        m_pActionItem->GetColumnLayout(kColumnWidthSet, stored);
        m_grid.LoadColumnHeadings(headingIds, stored);
        return;
    }
    int widestColumn = 0;
    int widestValue = 0;
    for (POSITION pos = m_records.GetHeadPosition(); pos != nullptr;) {
        const auto* record =
            dynamic_cast<const CCriteriaInfo*>(static_cast<CObject*>(m_records.GetNext(pos)));
        if (record == nullptr)
            continue;
        // The 8 pixels are room around the text: a name 92 pixels wide asks for 100. With no
        // records both maxima stay 0, and DefaultCriteriaColumnWidths decides alone.
        widestColumn = std::max(widestColumn, m_grid.GetStringWidth(record->GetColumnName()) + 8);
        widestValue = std::max(widestValue, m_grid.GetStringWidth(record->GetValue()) + 8);
    }
    const auto widths =
        db::DefaultCriteriaColumnWidths(IsLargeDialogFont() != FALSE, widestColumn, widestValue);
    CUIntArray columnWidths;
    for (int i = 0; i < 6; ++i)
        columnWidths.Add(static_cast<UINT>(widths[i]));
    m_grid.LoadColumnHeadings(headingIds, columnWidths);
}

BOOL CCriteriaPage::OnSetActive() {
    const BOOL active = CSearchActionPage::OnSetActive();
    // The grid may have lost its rows while the records stayed.
    if (!m_records.IsEmpty() && m_grid.GetSafeHwnd() != nullptr && m_grid.GetItemCount() == 0)
        m_grid.FillRows();
    return active;
}

BOOL CCriteriaPage::OnKillActive() {
    // The result is not used here: a refused text does not by itself keep the user on the page,
    // and m_strRefusedColumn still names its column afterwards.
    SaveToSpecification();
    return CSearchActionPage::OnKillActive();
}

// The same flag makes SaveToSpecification return without writing, so a page that cannot be edited
// leaves the specification unchanged.
void CCriteriaPage::EnableControls() {
    if (CWnd* pLabel = GetDlgItem(IDC_LABEL))
        pLabel->EnableWindow(m_bEditable);
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.EnableWindow(m_bEditable);
}

void CCriteriaPage::LoadFromSpecification(TSearchSpecification* pSpecification) {
    m_pSpecification = pSpecification;
    // A cell being edited belongs to a record that is about to be replaced, so editing ends before
    // the records move. Saving passes TRUE instead of FALSE.
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.EndEdit(FALSE);
    CObList list;
    Fill(list, m_records);
    // The grid's list is emptied while the rules work on the records, so it holds no pointer to
    // one they delete.
    m_records.RemoveAll();
    if (pSpecification != nullptr) {
        db::LoadCriteria(*pSpecification, list);
        db::ResolveColumnTables(pSpecification, list);
    } else {
        // Without a specification the old records are deleted, and the page ends up empty.
        DeleteObListContents(list);
    }
    Assign(m_records, list);
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.FillRows();
}

BOOL CCriteriaPage::SaveToSpecification() {
    // Cleared before the early return, so that a name from an earlier save cannot be taken for a
    // new refusal. TRUE means that nothing was refused, also when nothing was written.
    m_strRefusedColumn.Empty();
    if (GetSafeHwnd() == nullptr || !m_bEditable)
        return TRUE;
    if (m_grid.IsEditing())
        m_grid.EndEdit(TRUE);
    auto* pEditor = dynamic_cast<CSearchActionWindow*>(::FindParentActionWindow(this));
    const bool closing = pEditor != nullptr && pEditor->IsClosing();
    CObList list;
    Fill(list, m_records);
    const db::StoreRefusal refusal = db::SaveCriteria(list, closing, m_pSpecification);
    // Compared before Assign, while m_records still has the old count. If five records went in and
    // four came back, the rows are filled again, since one of them would stand for a record no
    // longer in the list.
    const bool trimmed = list.GetCount() != m_records.GetCount();
    Assign(m_records, list);
    if (trimmed)
        m_grid.FillRows();
    if (!refusal)
        return TRUE;
    m_strRefusedColumn = refusal.column;
    return FALSE;
}

void CCriteriaPage::CollectTableNames(CStringList& names) const {
    for (POSITION pos = m_records.GetHeadPosition(); pos != nullptr;) {
        const auto* record =
            dynamic_cast<const CCriteriaInfo*>(static_cast<CObject*>(m_records.GetNext(pos)));
        if (record == nullptr)
            continue;
        const CString table = record->GetQualifiedTable();
        // Adds to the names already collected without emptying the list. With "dbo.Orders" in it,
        // a criterion on "DBO.ORDERS" adds nothing.
        if (!table.IsEmpty() && !StringListContainsNoCase(names, table))
            names.AddTail(table);
    }
}

void CCriteriaPage::EndCellEditing() {
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.EndEdit(TRUE);
}

// Handles only drops that land on the page around the grid; the work is in DropBesideGrid, which
// takes the grid as a parameter.
LRESULT CCriteriaPage::OnDSInfoDrop(WPARAM wParam, TDSInfoClipboard* pClipboard) {
    return DropBesideGrid(m_grid, wParam, pClipboard);
}

LRESULT CCriteriaPage::DropBesideGrid(CGridListCtrl& grid, WPARAM wParam,
                                      TDSInfoClipboard* pClipboard) {
    if (pClipboard == nullptr || grid.GetSafeHwnd() == nullptr)
        return 0;
    CRect rect;
    grid.GetWindowRect(&rect);
    // Both sides are screen coordinates. A point on the grid is left to the grid, which would
    // otherwise insert the columns twice. PtInRect excludes the right and bottom edges: with edges
    // at 10 and 110, x = 109 is inside and x = 110 is beside it.
    if (rect.PtInRect(CPoint(pClipboard->m_nDropX, pClipboard->m_nDropY)))
        return 0;
    return grid.InsertFromDSClipboard(wParam, pClipboard);
}

BOOL CCriteriaPage::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    int row = 0;
    if (!bFromStart && m_grid.GetSafeHwnd() != nullptr) {
        m_grid.GetSelectedRow(&row, nullptr);
        // Without a selection the row may be negative, and the search then starts at row 0, as it
        // does when starting from the beginning.
        row = std::max(row, 0);
    }
    match.SetLocation(kFirstPropertyId, row);
    return TRUE;
}

// Translates a match's property into a grid column. It answers -1 for a property shown by another
// control or while the grid has no window, and both callers then do nothing.
int CCriteriaPage::MatchColumn(const CActionMatch& match) const {
    const corvane::editors::PropertyRow* pRow =
        corvane::editors::FindPropertyRow(kKindSearch, match.GetPropertyId());
    if (pRow == nullptr || pRow->control != IDC_GRID || m_grid.GetSafeHwnd() == nullptr)
        return -1;
    return pRow->column;
}

void CCriteriaPage::ShowMatch(const CActionMatch& match) {
    if (const int column = MatchColumn(match); column >= 0)
        m_grid.SelectRow(match.GetItem(), column);
}

void CCriteriaPage::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR) {
    if (const int column = MatchColumn(match); column >= 0)
        m_grid.SetCellText(match.GetItem(), column, lpszNewText);
}

void CCriteriaPage::OnSize(UINT nType, int cx, int cy) {
    CSearchActionPage::OnSize(nType, cx, cy);
    CWnd* pLabel = GetDlgItem(IDC_LABEL);
    CWnd* pSheet = GetParent();
    // Size messages also arrive while the dialog is being created, before the grid is attached.
    if (pLabel == nullptr || pSheet == nullptr || m_grid.GetSafeHwnd() == nullptr)
        return;
    CRect sheet;
    pSheet->GetWindowRect(&sheet);
    // The layout is computed in the page's client coordinates, so the sheet's screen rectangle is
    // converted and may start at negative values. The label's rectangle stays unconverted because
    // only its height is used.
    ScreenToClient(&sheet);
    CRect label;
    pLabel->GetWindowRect(&label);
    const auto layout = db::LayOutCriteriaPage(sheet, label.Height(), IsLargeDialogFont() != FALSE);
    pLabel->MoveWindow(&layout.label, TRUE);
    m_grid.MoveWindow(&layout.grid, TRUE);
}

void CCriteriaPage::OnDestroy() {
    // Windows sends this message to a parent before its child windows are destroyed, so the grid
    // can still be asked for its widths.
    CSearchActionPage::OnDestroy();
    if (m_pActionItem == nullptr || m_grid.GetSafeHwnd() == nullptr)
        return;
    CUIntArray widths;
    for (int i = 0; i < 6; ++i)
        widths.Add(static_cast<UINT>(m_grid.GetColumnWidth(i)));
    m_pActionItem->SetColumnLayout(kColumnWidthSet, widths);
}

void CCriteriaPage::OnPaint() {
    CSearchActionPage::OnPaint();
    // Drawn after the base class has painted, so that the page's own painting does not cover the
    // frame that marks the focused grid.
    if (m_grid.GetSafeHwnd() != nullptr && ::GetFocus() == m_grid.GetSafeHwnd())
        m_grid.PaintFrame();
}

LRESULT CCriteriaPage::OnListContentChanged(WPARAM, LPARAM) {
    // The joins page is refreshed after each deletion, whereas the editor is told only once the
    // last criterion is gone.
    if (auto* pSheet = dynamic_cast<corvane::controls::ISearchSheetGrids*>(GetParent()))
        pSheet->RefreshJoinsPage();
    if (m_records.IsEmpty()) {
        if (auto* pEditor = dynamic_cast<CSearchActionWindow*>(::FindParentActionWindow(this)))
            pEditor->OnListContentChanged();
    }
    return 0;
}
