/*
 * Shows query results for reading: a record's strings are copied into cells, drops are refused,
 * and DeleteAllColumns clears the columns while keeping m_nColumns in step.
 */
#include "studio/controls/grids/sql_query_grid.h"

IMPLEMENT_DYNAMIC(CSQLQueryGridListCtrl, CGridListCtrl)

// The list control's map, not the grid's: no drag, drop, editing, menu or Delete handling.
BEGIN_MESSAGE_MAP(CSQLQueryGridListCtrl, CListCtrl)
END_MESSAGE_MAP()

CSQLQueryGridListCtrl::CSQLQueryGridListCtrl() {
    m_bDeleteAllowed = FALSE;
}

CSQLQueryGridListCtrl::~CSQLQueryGridListCtrl() = default;

BOOL CSQLQueryGridListCtrl::GetRowCells(void* record, CStringArray& cells) {
    if (m_pRowRecords == nullptr || record == nullptr)
        return FALSE;
    const auto* row = dynamic_cast<const CQueryResultRow*>(static_cast<CObject*>(record));
    if (row == nullptr)
        return FALSE;
    CString text;
    for (int i = 0; row->GetString(i, text); ++i)
        cells.Add(text);
    if (cells.GetSize() == 0)
        cells.Add(CString());
    return TRUE;
}

BOOL CSQLQueryGridListCtrl::CanAcceptDSClipboard(TDSInfoClipboard*) {
    return FALSE;
}

BOOL CSQLQueryGridListCtrl::DeleteAllColumns() {
    BOOL allDeleted = TRUE;
    // The count is fixed beforehand because m_nColumns shrinks in the loop: with 3 columns,
    // re-reading it would stop after 2 deletions. Index 0 is used throughout since the remaining
    // columns move left.
    const int count = m_nColumns;
    for (int i = 0; i < count; ++i) {
        if (DeleteColumn(0)) {
            if (m_nColumns > 0)
                --m_nColumns;
        } else {
            allDeleted = FALSE;
        }
    }
    return allDeleted;
}
