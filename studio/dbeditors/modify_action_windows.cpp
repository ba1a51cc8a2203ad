/*
 * Edits the table, criteria and values of Delete, Insert and Update actions through one shared
 * window class, whose two flags say which grids an editor has. Binding loads the specification
 * into record lists that the window owns and the grids read through pointers. Write-back first
 * commits an open cell edit, then passes the lists to the saving rules, which can refuse a column;
 * saving and validation both go through it. An action may be bound before the grid windows exist,
 * so grid work tests for a window and the initial update catches up. Column widths are kept with
 * the bound item when the window is destroyed.
 */
#include "studio/dbeditors/modify_action_windows.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "model/modify_actions.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/modify_rules.h"
#include "studio/dbeditors/search_action_page.h"
#include "studio/editors/action_item.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/query_records.h"

namespace db = corvane::dbeditors;
namespace res = corvane::res;

namespace {

constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
// SS_NOPREFIX shows an ampersand in a table name as it is, instead of underlining the character
// after it.
constexpr DWORD kTableStyle = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
// LVS_SHOWSELALWAYS keeps the selected row visible when the focus leaves the grid, and
// LVS_OWNERDRAWFIXED leaves the painting of rows to the owner-draw code.
constexpr DWORD kGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT |
                             LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED;

// The label ends at 7 + 160 = 167, just before the table name at 170. OnSize later lays the
// controls out anew but measures the labels to do so, so a longer label text needs a greater width
// here too.
const res::DialogItemTemplate kDeleteItems[] = {
    {"STATIC", CTableActionWindow::IDC_LABEL, "Delete rows matching these criteria from table:", 7,
     7, 160, 8, kLabelStyle, 0},
    {"STATIC", CTableActionWindow::IDC_TABLE_NAME, "", 170, 7, 120, 8, kTableStyle, 0},
    {WC_LISTVIEW, CDeleteActionWindow::IDC_GRID, "", 7, 20, 290, 90, kGridStyle, 0},
};
const res::DialogItemTemplate kInsertItems[] = {
    {"STATIC", CTableActionWindow::IDC_LABEL, "Insert the following rows into the table:", 7, 7,
     140, 8, kLabelStyle, 0},
    {"STATIC", CTableActionWindow::IDC_TABLE_NAME, "", 150, 7, 140, 8, kTableStyle, 0},
    {WC_LISTVIEW, CInsertActionWindow::IDC_GRID, "", 7, 20, 290, 90, kGridStyle, 0},
};
const res::DialogItemTemplate kUpdateItems[] = {
    {"STATIC", CTableActionWindow::IDC_LABEL, "Update the table:", 7, 7, 60, 8, kLabelStyle, 0},
    {"STATIC", CTableActionWindow::IDC_TABLE_NAME, "", 70, 7, 200, 8, kTableStyle, 0},
    {"STATIC", CUpdateActionWindow::IDC_CRITERIA_LABEL, "Select rows matching these criteria:", 7,
     22, 140, 8, kLabelStyle, 0},
    {WC_LISTVIEW, CUpdateActionWindow::IDC_CRITERIA_GRID, "", 7, 33, 290, 70, kGridStyle, 0},
    {"STATIC", CUpdateActionWindow::IDC_VALUES_LABEL, "Update them with these values:", 7, 110, 140,
     8, kLabelStyle, 0},
    {WC_LISTVIEW, CUpdateActionWindow::IDC_VALUE_GRID, "", 7, 121, 290, 70, kGridStyle, 0},
};
const res::DialogTemplate kDeleteForm = {0, 0, 304, 118, WS_CHILD, 0, "", nullptr, 0, kDeleteItems};
const res::DialogTemplate kInsertForm = {0, 0, 304, 118, WS_CHILD, 0, "", nullptr, 0, kInsertItems};
const res::DialogTemplate kUpdateForm = {0, 0, 304, 198, WS_CHILD, 0, "", nullptr, 0, kUpdateItems};

// The order is that of the grid's columns, and the count of six is repeated in SetUpGridColumns
// and OnDestroy; the value headings below are tied to a count of three in the same way.
const UINT kCriteriaHeadings[] = {
    CSearchActionPage::IDS_HEADING_CONJUNCTION,   CSearchActionPage::IDS_HEADING_COLUMN,
    CSearchActionPage::IDS_HEADING_OPERATOR,      CSearchActionPage::IDS_HEADING_VALUE,
    CSearchActionPage::IDS_HEADING_INCLUDE_EMPTY, CSearchActionPage::IDS_HEADING_QUOTE_VALUE};
const UINT kValueHeadings[] = {CSearchActionPage::IDS_HEADING_COLUMN,
                               CSearchActionPage::IDS_HEADING_VALUE,
                               CSearchActionPage::IDS_HEADING_QUOTE_VALUE};

// The rules work on object lists; the grids show pointer lists of the same records.
void Fill(CObList& list, const CPtrList& records) {
    // Only pointers are copied, so both lists name the same records afterwards and just one of
    // them may delete them. The cast is valid because Assign stored each pointer as a CObject
    // pointer.
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;)
        list.AddTail(static_cast<CObject*>(records.GetNext(pos)));
}
void Assign(CPtrList& records, CObList& list) {
    // The old pointers are dropped without deleting their records. The caller must have copied
    // them into the other list before, or they would be lost.
    records.RemoveAll();
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        records.AddTail(static_cast<void*>(list.GetNext(pos)));
    // Removing the pointers does not delete the objects; it leaves the window's list as their one
    // holder.
    list.RemoveAll();
}
void DeleteRecords(CPtrList& records) {
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CObject*>(records.GetNext(pos));
    records.RemoveAll();
}

bool Exists(CWnd& grid) {
    // Both grid objects are members of every editor, but a grid gets a window only where the form
    // has that control and DDX_Control has attached it.
    return grid.GetSafeHwnd() != nullptr;
}

CSize ControlSize(CWnd* control) {
    // Delete and Insert have no middle and lower labels; OnSize passes null for them and gets a
    // size of 0 x 0.
    if (control == nullptr)
        return CSize(0, 0);
    CRect rect;
    control->GetWindowRect(&rect);
    return CSize(rect.Width(), rect.Height());
}

}  // namespace

IMPLEMENT_DYNAMIC(CTableActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CTableActionWindow, CActionWindow)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_DRAGDROP_DATA, &CTableActionWindow::OnDSInfoDrop)
ON_MESSAGE(WM_GRIDLIST_TABLESET, &CTableActionWindow::OnGridTableChanged)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CTableActionWindow::OnListContentChanged)
// A grid tells of its focus with a command of code 4.
ON_CONTROL(4, CUpdateActionWindow::IDC_CRITERIA_GRID, &CTableActionWindow::OnCriteriaGridFocus)
ON_CONTROL(4, CUpdateActionWindow::IDC_VALUE_GRID, &CTableActionWindow::OnValueGridFocus)
END_MESSAGE_MAP()

CTableActionWindow::CTableActionWindow(UINT nTemplate, bool criteria, bool values,
                                       UINT nCriteriaGrid, UINT nValueGrid)
    : CActionWindow(nTemplate),
      m_bCriteria(criteria),
      m_bValues(values),
      m_nCriteriaGrid(nCriteriaGrid),
      m_nValueGrid(nValueGrid) {
    CSearchActionPage::RegisterHeadingStrings();
    // The grids read the window's own lists through these pointers, so a change to a list needs a
    // FillRows to appear in the grid.
    m_criteriaGrid.m_pRowRecords = &m_criteria;
    m_valueGrid.m_pRowRecords = &m_values;
}

CTableActionWindow::~CTableActionWindow() {
    // The grid members are destroyed after this body has run. Their pointers are cleared first, so
    // that they cannot reach the records deleted below.
    m_criteriaGrid.m_pRowRecords = nullptr;
    m_valueGrid.m_pRowRecords = nullptr;
    DeleteRows();
}

void CTableActionWindow::DeleteRows() {
    DeleteRecords(m_criteria);
    DeleteRecords(m_values);
}

void CTableActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    // Only the grids in the form are attached, because DDX_Control fails for an id the dialog
    // lacks; an editor without one of the grids passes 0 as its id.
    if (m_bCriteria)
        DDX_Control(pDX, static_cast<int>(m_nCriteriaGrid), m_criteriaGrid);
    if (m_bValues)
        DDX_Control(pDX, static_cast<int>(m_nValueGrid), m_valueGrid);
    DDX_Text(pDX, IDC_TABLE_NAME, m_strTableName);
}

void CTableActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    const db::TableEditorFrame sizes = db::TableEditorFrameSizes(IsUpdate());
    SizeParentFrame(CPoint(sizes.minimum.cx, sizes.minimum.cy), CPoint(-1, -1),
                    CPoint(sizes.initial.cx, sizes.initial.cy));
    // Bound before the grids were made: they get their columns and rows now.
    if (m_pSpecification != nullptr) {
        // FALSE leaves the columns of a grid that already has some, while the rows are filled in
        // either case.
        SetUpGridColumns(FALSE);
        FillGrids();
    }
}

void CTableActionWindow::FillGrids() {
    for (CGridListCtrl* pGrid : {static_cast<CGridListCtrl*>(&m_criteriaGrid),
                                 static_cast<CGridListCtrl*>(&m_valueGrid)}) {
        if (Exists(*pGrid))
            pGrid->FillRows();
    }
}

// --- Binding and saving ----------------------------------------------------------------------

void CTableActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    // This one cast serves all three editors; LoadRows casts further to TInsertSpecification where
    // values are needed.
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TDeleteSpecification*>(pItem->GetSpecification()) : nullptr;
    if (m_pSpecification == nullptr)
        return;
    // Set before the rows are loaded, because SetUpGridColumns looks for stored column widths in
    // the bound item.
    m_pBoundItem = pItem;
    LoadRows();
    m_bLoaded = TRUE;
}

void CTableActionWindow::LoadRows() {
    for (CGridListCtrl* pGrid : {static_cast<CGridListCtrl*>(&m_criteriaGrid),
                                 static_cast<CGridListCtrl*>(&m_valueGrid)}) {
        // An open cell edit is ended before the records beneath it are replaced. FALSE is passed
        // here, where CommitCellEdits passes TRUE to keep the typed text.
        if (Exists(*pGrid) && pGrid->IsEditing())
            pGrid->EndEdit(FALSE);
    }
    const db::ActionTable table = db::ShowActionTable(
        *m_pSpecification, [](const CString& name) { return IsTableMissing(name) != FALSE; });
    // The present records move into local lists for the loading rules, and the window's lists are
    // emptied so that no record is named twice while the rules work.
    CObList criteria(10);
    Fill(criteria, m_criteria);
    CObList values(10);
    Fill(values, m_values);
    m_criteria.RemoveAll();
    m_values.RemoveAll();
    if (m_bCriteria) {
        db::LoadTableCriteria(*m_pSpecification, table, criteria);
        ResolveColumns(m_pSpecification, criteria);
    }
    auto* pInsert = dynamic_cast<TInsertSpecification*>(m_pSpecification);
    // The value rows need an insert specification; without one the old rows are deleted below
    // instead of coming back through Assign.
    if (m_bValues && pInsert != nullptr) {
        db::LoadTableValues(*pInsert, table, values);
        ResolveColumns(m_pSpecification, values);
    }
    // Lists an editor does not show stay empty.
    if (!m_bCriteria)
        DeleteObListContents(criteria);
    if (!m_bValues || pInsert == nullptr)
        DeleteObListContents(values);
    // The lists must be back in place before the columns are set up, since default widths are
    // measured from their texts. The rows are filled last, into the new columns.
    Assign(m_criteria, criteria);
    Assign(m_values, values);
    SetTableName(table.shown);
    GiveGridsDataSource();
    SetUpGridColumns(TRUE);
    FillGrids();
}

CGridListCtrl* CTableActionWindow::MatchGrid(const CActionMatch& match, int* pColumn) {
    const corvane::editors::PropertyRow* pRow = MatchRow(match);
    // Only properties shown in a grid cell have a grid. The column is written before the grid is
    // known, so callers use it only when the result is not null.
    if (pRow == nullptr || pRow->access != corvane::editors::TextAccess::kGridCell)
        return nullptr;
    *pColumn = pRow->column;
    if (m_bCriteria && pRow->control == m_nCriteriaGrid && Exists(m_criteriaGrid))
        return &m_criteriaGrid;
    if (m_bValues && pRow->control == m_nValueGrid && Exists(m_valueGrid))
        return &m_valueGrid;
    return nullptr;
}

void CTableActionWindow::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR) {
    int column = 0;
    if (CGridListCtrl* pGrid = MatchGrid(match, &column))
        pGrid->SetCellText(match.GetItem(), column, lpszNewText != nullptr ? lpszNewText : "");
}

// TRUE closes an open edit for good, as when the view is left; FALSE only commits its text, which
// is what WriteBack needs while the user goes on working.
void CTableActionWindow::CommitCellEdits(BOOL bEndEdit) {
    for (CGridListCtrl* pGrid : {static_cast<CGridListCtrl*>(&m_criteriaGrid),
                                 static_cast<CGridListCtrl*>(&m_valueGrid)}) {
        if (!Exists(*pGrid) || !pGrid->IsEditing())
            continue;
        if (bEndEdit)
            pGrid->EndEdit(TRUE);
        else
            pGrid->CommitCellEdit();
    }
}

CString CTableActionWindow::WriteBack() {
    // An empty result means that no column was refused. It is also the answer when nothing is
    // bound or editable, so it does not prove that anything was stored.
    if (m_pSpecification == nullptr || !m_bEditable)
        return CString();
    // The edit's own commit writes back again: once is enough.
    if (m_bSaving)
        return CString();
    // Raised before the commit, whose notifications can lead back here, and lowered only after the
    // grid has been refilled.
    m_bSaving = TRUE;
    CommitCellEdits(FALSE);
    // Copied after the commit, so that the lists include whatever the edit changed.
    CObList criteria(10);
    Fill(criteria, m_criteria);
    CObList values(10);
    Fill(values, m_values);
    const db::StoreRefusal refusal =
        db::SaveTableAction(*m_pSpecification, m_bCriteria ? &criteria : nullptr,
                            m_bValues ? &values : nullptr, m_bClosing != FALSE);
    // The counts have to be compared before Assign, which empties the local list. If 5 criteria
    // went in and 4 came back, the grid is filled again, as it still shows the row that is gone.
    const bool trimmed = criteria.GetCount() != m_criteria.GetCount();
    Assign(m_criteria, criteria);
    Assign(m_values, values);
    if (trimmed && Exists(m_criteriaGrid))
        m_criteriaGrid.FillRows();
    m_bSaving = FALSE;
    // The name of the refused column goes to the caller: ValidateInput shows it in a message, and
    // SaveAction just stops before the base's save.
    return refusal ? refusal.column : CString();
}

void CTableActionWindow::SaveAction() {
    if (m_pSpecification == nullptr)
        return;
    // A refused text stored nothing; the user shortens it before leaving.
    if (!WriteBack().IsEmpty())
        return;
    CActionWindow::SaveAction();
}

BOOL CTableActionWindow::ValidateInput() {
    // Without a window there is no message to show, and the input counts as valid without a
    // write-back. Otherwise validating also stores the rows, since it runs the same WriteBack as a
    // save.
    if (m_pSpecification == nullptr || GetSafeHwnd() == nullptr)
        return TRUE;
    const CString refused = WriteBack();
    if (refused.IsEmpty())
        return TRUE;
    AfxMessageBox(db::RefusedColumnMessage(refused), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CTableActionWindow::DetachAction() {
    // The specification goes with its item: nothing may be written into it any more.
    m_pSpecification = nullptr;
    // With no bound item OnDestroy returns early, so no column widths are written to an item that
    // has been detached.
    m_pBoundItem = nullptr;
    CActionWindow::DetachAction();
}

// --- Grids -----------------------------------------------------------------------------------

void CTableActionWindow::SetTableName(const CString& name) {
    // Before the form's controls exist nothing is set, not even the table names in the grids.
    if (GetDlgItem(IDC_TABLE_NAME) == nullptr)
        return;
    // Both grids get the name, even one that has no window, so they agree on the table. UpdateData
    // then carries m_strTableName to the label through DDX_Text.
    m_criteriaGrid.m_strCurrentTable = name;
    m_valueGrid.m_strCurrentTable = name;
    m_strTableName = name;
    UpdateData(FALSE);
}

void CTableActionWindow::SetUpGridColumns(BOOL bAgain) {
    CRect client;
    GetClientRect(&client);
    const bool large = IsLargeDialogFont() != FALSE;
    struct Grid {
        bool shown;
        CGridListCtrl& grid;
        const CPtrList& rows;
        int widthSet;
        db::TableGrid kind;
        const UINT* headings;
        int columns;
    };
    // One entry for each grid lets a single loop treat both. The kind selects the rule for default
    // widths, which differs between the values of an Insert and those of an Update.
    const Grid grids[] = {
        {m_bCriteria, m_criteriaGrid, m_criteria, kCriteriaWidthSet, db::TableGrid::kCriteria,
         kCriteriaHeadings, 6},
        {m_bValues, m_valueGrid, m_values, kValueWidthSet,
         IsInsertEditor() ? db::TableGrid::kInsertValues : db::TableGrid::kUpdateValues,
         kValueHeadings, 3},
    };
    for (const Grid& g : grids) {
        // Skips a grid the editor lacks or has not created yet and, unless the columns are to be
        // set anew, one that already has columns.
        if (!g.shown || !Exists(g.grid) || (!bAgain && g.grid.GetColumnCount() > 0))
            continue;
        // A new binding sets the columns anew.
        while (g.grid.DeleteColumn(0)) {
        }
        CUIntArray headingIds;
        for (int i = 0; i < g.columns; ++i)
            headingIds.Add(g.headings[i]);
        CUIntArray widths;
        // Widths stored with the item win over the defaults. OnDestroy stores them under the same
        // set number, so a layout the user changed returns with the action.
        if (m_pBoundItem != nullptr && !m_pBoundItem->IsColumnLayoutEmpty(g.widthSet)) {
            m_pBoundItem->GetColumnLayout(g.widthSet, widths);
        } else {
            int widestColumn = 0;
            int widestValue = 0;
            for (POSITION pos = g.rows.GetHeadPosition(); pos != nullptr;) {
                const auto* row =
                    dynamic_cast<const CCriteriaInfo*>(static_cast<CObject*>(g.rows.GetNext(pos)));
                if (row == nullptr)
                    continue;
                // Each text gets 8 pixels of room. With column names 60 and 95 pixels wide, the
                // widest column becomes 103; without rows both measures stay 0.
                widestColumn =
                    std::max(widestColumn, g.grid.GetStringWidth(row->GetColumnName()) + 8);
                widestValue = std::max(widestValue, g.grid.GetStringWidth(row->GetValue()) + 8);
            }
            for (int width : db::DefaultTableGridWidths(g.kind, large, client.Width(), widestColumn,
                                                        widestValue))
                widths.Add(static_cast<UINT>(width));
        }
        g.grid.LoadColumnHeadings(headingIds, widths);
    }
}

CGridListCtrl& CTableActionWindow::DropGrid() {
    // Delete and Update take drops in the criteria grid and Insert in the value grid. OnSize uses
    // the same choice for the grid that gets the first rectangle.
    if (m_bCriteria)
        return m_criteriaGrid;
    return m_valueGrid;
}

LRESULT CTableActionWindow::OnDSInfoDrop(WPARAM wParam, LPARAM lParam) {
    auto* pClipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    if (pClipboard == nullptr)
        return 0;
    // A data source alone is the action's.
    if (pClipboard->m_pDataSource != nullptr && !pClipboard->m_pDataSource->IsUndefined() &&
        pClipboard->GetCount() == 0) {
        // The data source changes only when an item is bound and an ancestor answers the query
        // with something other than 0.
        if (m_pActionItem != nullptr &&
            ::SendMessageToAncestors(m_hWnd, WM_ACTIONEDIT_QUERY, 0, 0) != 0)
            m_pActionItem->SetDataSource(pClipboard->m_pDataSource);
        return 0;
    }
    // The drop point is compared with window rectangles, so it must be in screen coordinates.
    const CPoint drop(pClipboard->m_nDropX, pClipboard->m_nDropY);
    CGridListCtrl* pTaker = nullptr;
    for (CGridListCtrl* pGrid : {static_cast<CGridListCtrl*>(&m_criteriaGrid),
                                 static_cast<CGridListCtrl*>(&m_valueGrid)}) {
        if (!Exists(*pGrid))
            continue;
        CRect rect;
        pGrid->GetWindowRect(&rect);
        if (rect.PtInRect(drop))
            pTaker = pGrid;
    }
    LRESULT result = 0;
    // The grid under the point had the drop first.
    if (pTaker == nullptr && Exists(DropGrid())) {
        // A drop beside the grids, on a label for instance, still counts and goes to the editor's
        // main grid, whose answer becomes the result of the message.
        pTaker = &DropGrid();
        result = pTaker->InsertFromDSClipboard(wParam, pClipboard);
    }
    // Columns taken from a data source of its own make it the action's when it had none.
    if (pTaker != nullptr && m_pActionItem != nullptr && pClipboard->m_pDataSource != nullptr &&
        !pClipboard->m_pDataSource->IsUndefined() && m_pActionItem->IsDataSourceUnset() &&
        !pTaker->m_strDataSourceName.IsEmpty() &&
        pTaker->m_strDataSourceName.CompareNoCase(pClipboard->m_pDataSource->GetName()) == 0)
        m_pActionItem->SetDataSource(pClipboard->m_pDataSource);
    return result;
}

LRESULT CTableActionWindow::OnGridTableChanged(WPARAM, LPARAM) {
    // The value grid's table comes first, and the criteria grid's is used when that is empty. In
    // an Update with no table in the value grid and "orders" in the criteria grid, both end up
    // with "orders".
    CString table = m_bValues ? m_valueGrid.m_strCurrentTable : CString();
    if (table.IsEmpty() && m_bCriteria)
        table = m_criteriaGrid.m_strCurrentTable;
    SetTableName(table);
    return 0;
}

LRESULT CTableActionWindow::OnListContentChanged(WPARAM, LPARAM) {
    // A list the editor does not show counts as empty. An Update with no criteria but 2 values
    // keeps its table and data source; they are cleared when the last row of both lists is gone.
    const bool empty = (!m_bCriteria || m_criteria.IsEmpty()) && (!m_bValues || m_values.IsEmpty());
    if (empty) {
        SetTableName(CString());
        SetDataSource("");
    }
    // The Delete editor answers for the chain; the others let the message go on up.
    return m_bCriteria && !m_bValues ? 1 : 0;
}

void CTableActionWindow::OnCriteriaGridFocus() {
    TakeGridFocus(m_criteriaGrid, m_valueGrid);
}

void CTableActionWindow::OnValueGridFocus() {
    TakeGridFocus(m_valueGrid, m_criteriaGrid);
}

void CTableActionWindow::TakeGridFocus(CGridListCtrl& grid, CGridListCtrl& other) {
    // Only a move from the other grid ends that grid's edit; a repeated notice from the grid that
    // already has the focus changes nothing.
    if (Exists(other) && m_pFocusGrid != &grid && other.IsEditing()) {
        other.EndEdit(TRUE);
        // Ending the edit focuses its own grid; the user went to this one.
        grid.SetFocus();
    }
    // Set last, because ending the edit can focus the other grid, whose own notice would then
    // store that grid here. GetFindStart reads this to learn where the user is working.
    m_pFocusGrid = &grid;
}

// --- Editor services -------------------------------------------------------------------------

void CTableActionWindow::EnableControls() {
    // Delete and Insert switch only the first label here; Update adds the table name and both grid
    // labels. An id without a control is passed over.
    std::vector<UINT> ids = {IDC_LABEL};
    if (IsUpdate()) {
        ids.insert(ids.end(), {IDC_TABLE_NAME, CUpdateActionWindow::IDC_CRITERIA_LABEL,
                               CUpdateActionWindow::IDC_VALUES_LABEL});
    }
    for (UINT id : ids) {
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(m_bEditable);
    }
    if (m_bCriteria && Exists(m_criteriaGrid))
        m_criteriaGrid.EnableWindow(m_bEditable);
    if (m_bValues && Exists(m_valueGrid))
        m_valueGrid.EnableWindow(m_bEditable);
}

void CTableActionWindow::SetDataSource(LPCSTR lpszName) {
    // The base goes first, because the grids take their data source from the specification and not
    // from the name passed in.
    CActionWindow::SetDataSource(lpszName);
    GiveGridsDataSource();
}

void CTableActionWindow::GiveGridsDataSource() {
    std::unique_ptr<CDSPref> definition(
        m_pSpecification != nullptr ? CDSPref::FromSourceSpecification(m_pSpecification) : nullptr);
    for (CGridListCtrl* pGrid : {static_cast<CGridListCtrl*>(&m_criteriaGrid),
                                 static_cast<CGridListCtrl*>(&m_valueGrid)}) {
        // The name is cleared first, so that an action without a defined data source leaves none
        // from an earlier binding in the grids.
        pGrid->SetDataSourceName(CString());
        // The grid refuses columns of any other data source than the action's.
        if (definition != nullptr && !definition->IsUndefined()) {
            // Each grid takes the definition by assignment, since the object held here is deleted
            // when the method returns.
            pGrid->m_dataSource = *definition;
            pGrid->SetDataSourceName(definition->GetName());
        }
    }
}

BOOL CTableActionWindow::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    const auto selectedRow = [](CGridListCtrl& grid) {
        int row = 0;
        if (Exists(grid))
            grid.GetSelectedRow(&row, nullptr);
        // A negative row, which would mean no selection, becomes 0, so the search then starts at
        // the first row.
        return std::max(row, 0);
    };
    // Insert has only values, so it searches them whatever has the focus; Update searches them
    // only if the value grid had the focus last.
    const bool values = m_bValues && (!m_bCriteria || m_pFocusGrid == &m_valueGrid);
    // From the start, an editor with criteria begins at their row 0 even when the value grid had
    // the focus. Insert has no criteria and goes on to the values below.
    if (bFromStart || !values) {
        const int row = bFromStart ? 0 : selectedRow(m_criteriaGrid);
        if (m_bCriteria) {
            match.SetLocation(TSearchSpecification::kPropertyCriteriaFirst, row);
            return TRUE;
        }
    }
    // Grid rows count from 0, but the custom-column question below takes a number counted from 1:
    // row 2 asks about 3, while the match location keeps 2.
    const int row = bFromStart ? 0 : selectedRow(m_valueGrid);
    // A constant or variable row is found by its text, any other by its value.
    const bool custom =
        m_pSpecification != nullptr &&
        m_pSpecification->IsCustomColumnProperty(TInsertSpecification::kPropertyValueName, row + 1);
    match.SetLocation(
        custom ? TInsertSpecification::kPropertyValueName : TInsertSpecification::kPropertyValue,
        row);
    return TRUE;
}

void CTableActionWindow::ShowMatch(const CActionMatch& match) {
    int column = 0;
    if (CGridListCtrl* pGrid = MatchGrid(match, &column))
        pGrid->SelectRow(match.GetItem(), column);
}

// --- Window ----------------------------------------------------------------------------------

void CTableActionWindow::OnActivateView(BOOL bActivate, CView* pActivateView,
                                        CView* pDeactiveView) {
    CActionWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Leaving the view commits and closes an open cell edit, so that none stays open in an
    // inactive editor.
    if (!bActivate)
        CommitCellEdits(TRUE);
}

void CTableActionWindow::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    CWnd* pLabel = GetDlgItem(IDC_LABEL);
    CWnd* pTable = GetDlgItem(IDC_TABLE_NAME);
    // WM_SIZE can come before the dialog's controls are made, and there is nothing to lay out
    // then.
    if (pLabel == nullptr || pTable == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const bool update = IsUpdate();
    CWnd* pMid = update ? GetDlgItem(CUpdateActionWindow::IDC_CRITERIA_LABEL) : nullptr;
    CWnd* pLow = update ? GetDlgItem(CUpdateActionWindow::IDC_VALUES_LABEL) : nullptr;
    // The rules get the current label sizes and return all rectangles at once, so the measuring
    // has to precede the moves below.
    const db::TableEditorLayout layout =
        db::LayOutTableEditor(client, update, ControlSize(pLabel), ControlSize(pTable).cy,
                              ControlSize(pMid), ControlSize(pLow), IsLargeDialogFont() != FALSE);
    pLabel->MoveWindow(&layout.label, TRUE);
    pTable->MoveWindow(&layout.table, TRUE);
    if (pMid != nullptr)
        pMid->MoveWindow(&layout.midLabel, TRUE);
    if (pLow != nullptr)
        pLow->MoveWindow(&layout.lowLabel, TRUE);
    CGridListCtrl& first = DropGrid();
    if (Exists(first))
        first.MoveWindow(&layout.firstGrid, TRUE);
    if (update && Exists(m_valueGrid))
        m_valueGrid.MoveWindow(&layout.secondGrid, TRUE);
    // The column count is 0 until the columns are set up, and widths cannot be set before that.
    // Afterwards every size change shares the width out again, which also replaces widths loaded
    // from the item.
    if (IsInsertEditor() && Exists(m_valueGrid) && m_valueGrid.GetColumnCount() >= 3) {
        const std::vector<int> widths = db::InsertValueColumnWidths(layout.firstGrid.Width());
        for (int i = 0; i < 3; ++i)
            m_valueGrid.SetColumnWidth(i, widths[static_cast<size_t>(i)]);
    }
}

void CTableActionWindow::OnPaint() {
    // The device context is needed even if nothing is drawn: its BeginPaint validates the window,
    // without which WM_PAINT would keep coming.
    CPaintDC dc(this);
    for (CGridListCtrl* pGrid : {static_cast<CGridListCtrl*>(&m_criteriaGrid),
                                 static_cast<CGridListCtrl*>(&m_valueGrid)}) {
        // Only the grid that has the keyboard focus paints its frame.
        if (Exists(*pGrid) && ::GetFocus() == pGrid->GetSafeHwnd())
            pGrid->PaintFrame();
    }
}

void CTableActionWindow::OnDestroy() {
    CActionWindow::OnDestroy();
    if (m_pBoundItem == nullptr)
        return;
    // The widths can still be read here, because a parent gets WM_DESTROY before its child windows
    // are destroyed.
    const struct {
        bool shown;
        CGridListCtrl& grid;
        int widthSet;
        int columns;
    } grids[] = {{m_bCriteria, m_criteriaGrid, kCriteriaWidthSet, 6},
                 {m_bValues, m_valueGrid, kValueWidthSet, 3}};
    for (const auto& g : grids) {
        if (!g.shown || !Exists(g.grid))
            continue;
        CUIntArray widths;
        // Stored in column order, the same order in which SetUpGridColumns hands them to
        // LoadColumnHeadings.
        for (int i = 0; i < g.columns; ++i)
            widths.Add(static_cast<UINT>(g.grid.GetColumnWidth(i)));
        m_pBoundItem->SetColumnLayout(g.widthSet, widths);
    }
    m_pBoundItem = nullptr;
}

// --- The three editors -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDeleteActionWindow, CTableActionWindow)

CDeleteActionWindow::CDeleteActionWindow()
    : CTableActionWindow(res::RegisterDialogOnce(kFormTemplate, &kDeleteForm), true, false,
                         IDC_GRID, 0) {}

CDeleteActionWindow::~CDeleteActionWindow() = default;

void CDeleteActionWindow::ReloadFromAction() {
    // Loads the rows again for the specification already bound, without going through SetAction;
    // an unbound editor has nothing to load.
    if (m_pSpecification != nullptr)
        LoadRows();
}

IMPLEMENT_DYNCREATE(CInsertActionWindow, CTableActionWindow)

CInsertActionWindow::CInsertActionWindow()
    : CTableActionWindow(res::RegisterDialogOnce(kFormTemplate, &kInsertForm), false, true, 0,
                         IDC_GRID) {}

CInsertActionWindow::~CInsertActionWindow() = default;

IMPLEMENT_DYNCREATE(CUpdateActionWindow, CTableActionWindow)

CUpdateActionWindow::CUpdateActionWindow()
    : CTableActionWindow(res::RegisterDialogOnce(kFormTemplate, &kUpdateForm), true, true,
                         IDC_CRITERIA_GRID, IDC_VALUE_GRID) {}

CUpdateActionWindow::~CUpdateActionWindow() = default;
