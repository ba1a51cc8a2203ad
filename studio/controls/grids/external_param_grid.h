#pragma once
// CExternalActionListCtrl: the grid of an External action's parameters, one TExternalParam of
// the owner's row-record list per row: name (or position) and value. The owning view picks the
// parameter kind, which decides what column 0 holds:
//   0 (Windows library routine) and 3 (Java class): the row's position, 1, 2, 3 ..., not
//     editable; the record's name is not used;
//   1 (the default): a name of at most 4 characters;
//   2 (Unix program): a name typed as an identifier, blanks shown and stored as '_'.
// Rows are neither dragged out nor made from dropped data-source columns.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "studio/controls/grids/grid_list_ctrl.h"

class TExternalParam;

namespace corvane::controls {

constexpr int kExternalParamWindows = 0;
constexpr int kExternalParamShortName = 1;
constexpr int kExternalParamUnix = 2;
constexpr int kExternalParamJava = 3;
// The longest name of the short-name kind.
constexpr int kExternalShortNameLength = 4;

// Whether column 0 shows the row's position rather than a name.
bool IsPositionalParamKind(int kind);

// The text column 0 shows for a parameter name: the name with blanks as '_' (the Unix kind),
// its first 4 characters (the short-name kind), nothing for the positional kinds (numbered
// separately).
CString ExternalParamNameCell(int kind, const CString& name);

// The in-place edit's settings for a cell.
struct ExternalParamEditorStyle {
    bool identifierMode = false;
    bool noLeadingDigit = false;
    int textLimit = 0;  // 0: the edit control's default
};
ExternalParamEditorStyle ExternalParamEditorStyleFor(int kind, int column);

}  // namespace corvane::controls

class CExternalActionListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CExternalActionListCtrl)
public:
    CExternalActionListCtrl();
    ~CExternalActionListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;
    BOOL IsCellEditable(int column, int row) override;
    BOOL UsesComboForColumn(int column) override;
    void InsertNewRow() override;
    BOOL BeginEdit(int row, int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    // Deletes the selected rows as the base grid does, then renumbers them.
    virtual LRESULT DeleteSelectedRows(WPARAM wParam, LPARAM lParam);

    // Writes the row numbers into column 0 in the positional kinds; owners call it after
    // FillRows. The records are not touched.
    void RenumberRows();

    // Set by the owning view right after construction.
    int m_nParamKind = corvane::controls::kExternalParamShortName;

protected:
    TExternalParam* ParamAt(int row) const;

    LRESULT OnDeleteRowsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowsReordered(WPARAM wParam, LPARAM lParam);
    void OnDeleteCommand();
    DECLARE_MESSAGE_MAP()
};
