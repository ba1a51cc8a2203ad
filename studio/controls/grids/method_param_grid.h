#pragma once
// CZCFMethodParamListCtrl: the grid of a class-file method's parameters, one CParameterItem of
// the owner's row-record list per row: direction (a list-only combo with an image per
// direction), name (an edit box), type (a list-only combo) and comments (a multi-line editor in
// which Shift+Enter types a line break and Enter ends the edit; the stored comments keep to one
// line). A name another row already has
// (letter case ignored, as the method finds its parameters) is never stored: Enter keeps the
// editor open with a beep, leaving the cell by a click puts the previous name back or drops the
// new, unnamed row. Every change the user makes is announced with WM_ACTIONMODIFIED.
//
// GUI thread only.

#include "platform/afx/image_list.h"
#include "platform/core/afx_string.h"
#include "studio/controls/grids/assign_editors.h"
#include "studio/controls/grids/grid_list_ctrl.h"

class CParameterItem;

namespace corvane::controls {

// The image strip whose pictures the direction column shows.
constexpr UINT kMethodParamImagesBitmap = 392;
constexpr int kMethodParamImageIn = 17;
constexpr int kMethodParamImageOut = 16;
constexpr int kMethodParamImageInOut = 18;

}  // namespace corvane::controls

class CZCFMethodParamListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CZCFMethodParamListCtrl)
public:
    CZCFMethodParamListCtrl();
    ~CZCFMethodParamListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;
    BOOL IsCellEditable(int column, int row) override;
    BOOL UsesComboForColumn(int column) override;
    void InsertNewRow() override;
    BOOL IsEditing() override;
    BOOL BeginEdit(int row, int column) override;
    void EndEdit(BOOL commit) override;
    void FillComboItems(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    // Stores the open editor's text into the current cell and leaves the editor open; the
    // comments editor's text too (stored as it would be when its edit ends).
    void CommitCellEdit();
    // A click that moves the editing to the cell under the point (client coordinates).
    void EditCellAt(CPoint point);
    // The image list and the direction texts' images; made once.
    void SetupImages();
    BOOL IsNameUsedByOtherRow(const CString& name, int row) const;
    CString GetRowName(int row) const;

    CImageList m_images;
    CAssignValueEdit m_commentsEdit;
    BOOL m_bEndedByClick = FALSE;

protected:
    CParameterItem* ItemAt(int row) const;
    // The trimmed text of the name editor is another row's name: beep and keep the caret there.
    BOOL RefuseDuplicateName(const CString& name);
    void Announce();

    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    LRESULT OnCommentsEditDone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The name of the row when its edit began: what a refused duplicate gives way to.
    CString m_strNameAtEdit;
    BOOL m_bImagesMade = FALSE;
};
