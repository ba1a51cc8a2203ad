#pragma once
// CValueGridListCtrl: the grid of the columns an Insert or Update action writes and the value
// each receives: column, value and whether the value is quoted. Rows are CValueInfo records of
// the owner's row-record list, in the order of the rows; besides columns dropped from the
// data-source tree they may be meta-tag and custom-text rows.
//
// A column appears at most once: a dropped duplicate is skipped with one message per drop.
// Criteria separators are refused. The quote of a column dropped without one follows its kind;
// the quote cell of a bit column is grey and never edited. Rows dragged out carry value and quote,
// so another value grid takes them over.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "studio/controls/grids/grid_list_ctrl.h"

class CValueInfo;

namespace corvane::controls {

// The value grid's texts (string resources).
constexpr UINT IDS_VALUES_UNIQUE_COLUMNS = 61347;
constexpr UINT IDS_VALUES_REFUSED_KIND = 61331;
// The longest text the value and quote editors let the user type.
constexpr int kValueTextLimit = 128;

// Whether a dropped column is a row's column again: same table name and text without regard to
// case, and the same owner (case ignored) unless either owner is empty.
bool IsSameValueColumn(const CString& tableName, const CString& text, const CString& owner,
                       const CString& otherTableName, const CString& otherText,
                       const CString& otherOwner);

}  // namespace corvane::controls

class CValueGridListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CValueGridListCtrl)
public:
    CValueGridListCtrl();
    ~CValueGridListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;
    CObject* CreateRowRecord(CColumnInfo* column) override;
    BOOL IsCellEditable(int column, int row) override;
    BOOL UsesComboForColumn(int column) override;
    int GetCustomTextColumn() override;
    BOOL IsCellReadOnly(int row, int column) override;
    void PrepareEditorStyle(int column) override;
    void FillComboItems(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;

    // Whether a row of the grid already holds the column.
    BOOL HoldsColumn(const CColumnInfo* column) const;

protected:
    CValueInfo* ValueAt(int row) const;

    LRESULT OnValuesDragEnter(WPARAM wParam, LPARAM lParam);
    void OnInsertMetaTagRow();
    void OnInsertCustomColumnRow();
    DECLARE_MESSAGE_MAP()
};
