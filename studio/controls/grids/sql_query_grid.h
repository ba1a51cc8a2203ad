#pragma once
// CSQLQueryGridListCtrl: the SQL query tool's result grid, one column per result column and
// one row per result row. It draws like the editable grid but is never edited, dragged or
// dropped on: its message map is the plain list control's, so only the grid's drawing, row
// height and key pre-translation run for it, and clicks only select rows.
//
// GUI thread only.

#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "studio/controls/grids/grid_list_ctrl.h"

// One result row as the query tool keeps it: one string per result column, in column order.
// The row-record list holds rows as CObject pointers.
class CQueryResultRow : public CObject {
public:
    ~CQueryResultRow() override = default;
    // FALSE for an index outside the row; else TRUE with a copy of the string.
    virtual BOOL GetString(int index, CString& text) const = 0;
};

class CSQLQueryGridListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CSQLQueryGridListCtrl)
public:
    CSQLQueryGridListCtrl();
    ~CSQLQueryGridListCtrl() override;

    // The row's strings in order; FALSE without a row-record list or for a null record. A row
    // without strings still shows, as an empty row.
    BOOL GetRowCells(void* record, CStringArray& cells) override;
    BOOL CanAcceptDSClipboard(TDSInfoClipboard* clipboard) override;
    // Deletes the first column as often as the column count says; FALSE when any deletion
    // failed. The query window calls it before it sets the columns of a new result.
    BOOL DeleteAllColumns();

protected:
    DECLARE_MESSAGE_MAP()
};
