/*
 * Shows a query's joins as grid rows and keeps the joined and pending table lists beside them. The
 * page owns the join records in m_joins, and the grid works on that same list, so no copying back
 * is needed. Each join rule is handed a temporary list of the same record pointers, built by
 * JoinRows. A drop takes two steps: AddDroppedColumns lets the rules sort the new tables into the
 * two lists, then ProposePendingJoins turns the pending ones into rows. Saving takes an open cell
 * edit in first.
 */
#include "studio/dbeditors/search_joins_page.h"

#include <array>
#include <memory>

#include "model/search_action.h"
#include "platform/core/afx_res.h"
#include "platform/core/resources.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/dbeditors/core/join_rules.h"
#include "studio/dbeditors/core/search_layout.h"
#include "studio/editors/action_item.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"

namespace db = corvane::dbeditors;

namespace {

const corvane::res::DialogItemTemplate kItems[] = {
    {"SysListView32", CSearchJoinsPage::IDC_JOINS_GRID, "", 7, 7, 186, 86,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS |
         LVS_OWNERDRAWFIXED,
     0},
};
const corvane::res::DialogTemplate kJoinsTemplate = {
    0, 0, 200, 100, WS_CHILD | DS_CONTROL, 0, "Joins", nullptr, 0, kItems};

UINT RegisterJoinsPage() {
    return corvane::res::RegisterDialogOnce(CSearchJoinsPage::IDD, &kJoinsTemplate);
}

// Folds the dialog's result and its flag into one answer. Any result but IDOK cancels, whatever
// the flag says; with IDOK, a set flag means kLater and a clear one kDefine.
db::JoinPromptAnswer AskJoinPrompt(const CString& table, CWnd* parent) {
    auto& prompt = corvane::shell::Dialogs().runJoinPrompt;
    // Without the prompt the table is proposed for a join, the answer that loses nothing.
    if (!prompt)
        return db::JoinPromptAnswer::kDefine;
    BOOL later = FALSE;
    if (prompt(table, parent, &later) != IDOK)
        return db::JoinPromptAnswer::kCancel;
    return later ? db::JoinPromptAnswer::kLater : db::JoinPromptAnswer::kDefine;
}

}  // namespace

IMPLEMENT_DYNCREATE(CSearchJoinsPage, CSearchActionPage)

BEGIN_MESSAGE_MAP(CSearchJoinsPage, CSearchActionPage)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSearchJoinsPage::CSearchJoinsPage() : CSearchActionPage(RegisterJoinsPage()) {
    m_grid.m_pRowRecords = &m_joins;
}

CSearchJoinsPage::~CSearchJoinsPage() {
    // The grid member outlives this destructor body and also m_joins, which is declared after it
    // and so destroyed first. It is detached here before its records go.
    m_grid.m_pRowRecords = nullptr;
    DeleteJoins();
}

// The list stores untyped pointers that went in as CObject*, so each must come out through
// CObject* before the cast to CJoinInfo*.
void CSearchJoinsPage::DeleteJoins() {
    while (!m_joins.IsEmpty())
        delete static_cast<CJoinInfo*>(static_cast<CObject*>(m_joins.RemoveHead()));
}

// Copies pointers, not records. CObList deletes nothing it holds, so callers can let the temporary
// list go while the page stays the owner.
void CSearchJoinsPage::JoinRows(CObList& rows) const {
    rows.RemoveAll();
    for (POSITION pos = m_joins.GetHeadPosition(); pos != nullptr;)
        rows.AddTail(static_cast<CObject*>(m_joins.GetNext(pos)));
}

void CSearchJoinsPage::SetDataSourceName(const CString& name) {
    m_strDataSourceName = name;
    EnableControls();
}

BOOL CSearchJoinsPage::OnInitDialog() {
    CSearchActionPage::OnInitDialog();
    m_grid.SubclassDlgItem(IDC_JOINS_GRID, this);
    SetupGridColumns();
    m_grid.FillRows();
    return TRUE;
}

void CSearchJoinsPage::SetupGridColumns() {
    const UINT headings[] = {IDS_HEADING_TABLE, IDS_HEADING_COLUMN, IDS_HEADING_OPERATOR,
                             IDS_HEADING_TABLE, IDS_HEADING_COLUMN};
    CUIntArray ids;
    for (UINT heading : headings)
        ids.Add(heading);
    // The widths the user gave the grid in an earlier editor of this action.
    if (m_pItem != nullptr && !m_pItem->IsColumnLayoutEmpty(kColumnWidthSet)) {
        CUIntArray stored;
        m_pItem->GetColumnLayout(kColumnWidthSet, stored);
        m_grid.LoadColumnHeadings(ids, stored);
        return;
    }
    CRect sheet;
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->GetClientRect(&sheet);
    else
        GetClientRect(&sheet);
    const std::array<int, 5> widths =
        db::DefaultJoinsColumnWidths(sheet.Width(), IsLargeDialogFont() != FALSE);
    // A computed width of 0 or less becomes 1. Without that, -5 cast to UINT would turn into a
    // width of over four billion.
    CUIntArray columnWidths;
    for (int width : widths)
        columnWidths.Add(static_cast<UINT>(width > 0 ? width : 1));
    m_grid.LoadColumnHeadings(ids, columnWidths);
}

// Rows can be added or loaded while another tab is active. Only the counts are compared: 3 records
// against 2 rows refill the grid, 3 against 3 leave it alone.
BOOL CSearchJoinsPage::OnSetActive() {
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.GetItemCount() != m_joins.GetCount())
        m_grid.FillRows();
    return CSearchActionPage::OnSetActive();
}

void CSearchJoinsPage::EnableControls() {
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.EnableWindow(m_bEditable);
}

void CSearchJoinsPage::LoadFromSpecification(TSearchSpecification* pSpecification) {
    m_pSpecification = pSpecification;
    // The cell editor must be closed before DeleteJoins frees the record it is working on.
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.EndEdit(FALSE);
    // A null specification leaves this list empty, so the page ends up with no joins rather than
    // with the old ones.
    CObList rows;
    if (pSpecification != nullptr)
        db::LoadJoins(*pSpecification, rows);
    DeleteJoins();
    for (POSITION pos = rows.GetHeadPosition(); pos != nullptr;)
        m_joins.AddTail(rows.GetNext(pos));
    // Reads both m_joins and m_pSpecification, so it has to follow the exchange of the records.
    RebuildJoinedTables();
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.FillRows();
}

BOOL CSearchJoinsPage::SaveToSpecification() {
    // Text still in the cell editor is not yet in a record, and the save below reads only records.
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.CommitCellEdit();
    CObList rows;
    JoinRows(rows);
    const db::StoreRefusal refusal = db::SaveJoins(rows, m_pSpecification);
    m_strRefusedColumn = refusal.column;
    return refusal ? FALSE : TRUE;
}

void CSearchJoinsPage::CollectTableNames(CStringList& tables) const {
    CObList rows;
    JoinRows(rows);
    db::CollectJoinTables(rows, tables);
}

BOOL CSearchJoinsPage::IsTableJoined(const CString& table) const {
    CObList rows;
    JoinRows(rows);
    return db::IsTableJoined(rows, table) ? TRUE : FALSE;
}

void CSearchJoinsPage::AddJoinTables() {
    CollectTableNames(m_joinedTables);
}

void CSearchJoinsPage::RebuildJoinedTables() {
    CObList rows;
    JoinRows(rows);
    db::RebuildJoinedTables(rows, m_pSpecification, m_joinedTables);
}

void CSearchJoinsPage::UpdateJoinedTables(const CStringList& usedTables) {
    CObList rows;
    JoinRows(rows);
    db::UpdateJoinedTables(usedTables, rows, m_joinedTables);
}

BOOL CSearchJoinsPage::ClearIfNothingToJoin(BOOL bNoSelectedColumns, BOOL bNoCriteria) {
    CObList rows;
    JoinRows(rows);
    return db::ClearIfNothingToJoin(bNoSelectedColumns != FALSE, bNoCriteria != FALSE, rows,
                                    m_joinedTables)
               ? TRUE
               : FALSE;
}

BOOL CSearchJoinsPage::VerifyJoinsOnClose(const CStringList& usedTables) {
    CObList rows;
    JoinRows(rows);
    const std::vector<CString> unjoined = db::TablesWithoutJoin(usedTables, rows);
    if (unjoined.empty())
        return TRUE;
    // The dialog is optional. Without it the answer is still FALSE, and only the message is left
    // out.
    if (auto& show = corvane::shell::Dialogs().showNotJoinedTables) {
        CStringArray tables;
        for (const CString& table : unjoined)
            tables.Add(table);
        show(tables);
    }
    return FALSE;
}

BOOL CSearchJoinsPage::AddDroppedColumns(TDSInfoClipboard& clipboard) {
    CObList rows;
    JoinRows(rows);
    CWnd* parent = GetSafeHwnd() != nullptr ? static_cast<CWnd*>(this) : nullptr;
    // The rules change the clipboard and both table lists during this call and ask through the
    // callback; the messages for unknown tables follow once that is done.
    const db::DroppedTablesResult result = db::AddDroppedTables(
        clipboard, rows, m_joinedTables, m_pendingTables,
        [parent](const CString& table) { return AskJoinPrompt(table, parent); });
    CString title;
    title.LoadString(AFX_IDS_APP_TITLE);
    for (const CString& table : result.unknownTables)
        ::MessageBox(GetSafeHwnd(), db::UnknownJoinTableMessage(table), title,
                     MB_OK | MB_ICONERROR);
    return result.anyTableLeft ? TRUE : FALSE;
}

void CSearchJoinsPage::ProposePendingJoins() {
    // release() hands each record over: to the grid when it has a window, otherwise straight to
    // m_joins, whose records DeleteJoins frees.
    for (std::unique_ptr<CJoinInfo>& join :
         db::ProposePendingJoins(m_pendingTables, m_joinedTables)) {
        if (m_grid.GetSafeHwnd() != nullptr)
            m_grid.AddJoin(join.release());
        else
            m_joins.AddTail(static_cast<CObject*>(join.release()));
    }
}

void CSearchJoinsPage::OnDestroy() {
    CSearchActionPage::OnDestroy();
    if (m_pItem == nullptr || m_grid.GetSafeHwnd() == nullptr)
        return;
    // On WM_DESTROY the child windows still exist, so the grid can still report its widths.
    CUIntArray widths;
    for (int i = 0; i < 5; ++i)
        widths.Add(static_cast<UINT>(m_grid.GetColumnWidth(i)));
    m_pItem->SetColumnLayout(kColumnWidthSet, widths);
}

void CSearchJoinsPage::OnSize(UINT nType, int cx, int cy) {
    CSearchActionPage::OnSize(nType, cx, cy);
    CWnd* sheet = GetParent();
    if (m_grid.GetSafeHwnd() == nullptr || sheet == nullptr)
        return;
    CRect rect;
    sheet->GetWindowRect(&rect);
    // The grid is placed by the sheet's rectangle seen from the page. With the sheet at screen
    // (100, 100) and the page's client area at (110, 130), its left top corner becomes (-10, -30).
    ScreenToClient(&rect);
    m_grid.MoveWindow(db::JoinsGridRect(rect, IsLargeDialogFont() != FALSE));
}
