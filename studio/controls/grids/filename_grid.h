#pragma once
// CFilenameGridListCtrl: a one-column grid of file names (the Mail action's attachments), one
// CFilenameItem of the owner's row-record list per row, every cell typed in the in-place edit.
// Rows are neither dragged out nor made from dropped data-source columns.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "studio/controls/grids/grid_list_ctrl.h"

class CFilenameItem;

namespace corvane::controls {

// The longest file name the editor lets the user type.
constexpr int kFilenameTextLimit = 1024;

}  // namespace corvane::controls

class CFilenameGridListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CFilenameGridListCtrl)
public:
    CFilenameGridListCtrl();
    ~CFilenameGridListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;
    BOOL IsCellEditable(int column, int row) override;
    BOOL UsesComboForColumn(int column) override;
    void InsertNewRow() override;
    void PrepareEditorStyle(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

protected:
    CFilenameItem* ItemAt(int row) const;
};
