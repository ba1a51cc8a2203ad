#pragma once
// CNewRecordColsListBox: the column list of the New Record Builder editor. One row per column
// of the form, working directly on the form's column list: columns of one table of one data
// source are dragged in from the data-source tree (each column once), rows are reordered by
// dragging and deleted with Edit > Delete by the base list.
//
// The rules live in the builders' core (new_record_editing.h); the list asks its editor for
// permission, shows the messages and keeps its rows in step with the form. GUI thread only.

#include "studio/controls/lists/drag_list_box.h"

class CColumnInfo;
class TDSInfoClipboard;

class CNewRecordColsListBox : public CDragandDropListBox {
    DECLARE_DYNCREATE(CNewRecordColsListBox)
public:
    CNewRecordColsListBox();
    ~CNewRecordColsListBox() override;

    CString GetItemText(CObject* record) override;
    // Only drags of the data-source tree are taken.
    LRESULT OnDragEnter(WPARAM wParam, LPARAM lParam) override;

    // Adds the dropped table's columns at the drop point; 0.
    LRESULT AddDroppedColumns(TDSInfoClipboard* clipboard);
    BOOL IsColumnInList(const CColumnInfo& column) const;
    CString GetListTable() const;
    // The one-table rule, with its message; FALSE when refused.
    BOOL CheckDropTable(const TDSInfoClipboard* clipboard);
    // The row under a screen point, or the row count below the rows.
    int RowAtPoint(CPoint screen) const;

protected:
    LRESULT OnDropData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
