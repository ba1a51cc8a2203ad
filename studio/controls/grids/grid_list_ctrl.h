#pragma once
// CGridListCtrl: the editable grid under every property grid of the action editors and under
// the SQL result grid. It draws each cell itself (grid lines, grey read-only cells, images,
// texts shortened with "..." for display only), keeps a current cell and edits it in place
// with an in-place combo or edit that it owns. A first click selects a row, a second click on
// a cell of that row edits the cell; Tab and Shift+Tab walk the editable cells, Enter commits
// or reopens (a multi-line cell too, where Shift+Enter types a line break), Escape discards.
//
// Rows, the row commands (Insert, Delete, Edit, the special rows), the context menu and the
// columns dropped from the data-source tree live in grid_list_rows.cpp. Subclasses decide
// through the virtual hooks which cells are editable and with which editor, how a record
// becomes cells and how an edited text is stored back.
//
// Cell texts are never cut: a cell of any length is selected, edited and committed whole.
//
// GUI thread only.

#include <functional>
#include <memory>
#include <vector>

#include "data/catalog_records.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "studio/controls/grids/drag_list_ctrl.h"
#include "studio/controls/grids/hits_combo_list.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/query_records.h"

class CColumnBaseInfo;
class CColumnInfo;

namespace corvane::controls {

// The grid's texts.
constexpr UINT IDS_APPLICATION_TITLE = 100;
constexpr UINT IDS_GRID_DELETE_QUESTION = 63541;
constexpr UINT IDS_GRID_ONE_TABLE_ONLY = 61304;
constexpr UINT IDS_GRID_TWO_DATA_SOURCES = 61336;
constexpr UINT IDS_GRID_MENU_CUSTOM_COLUMN = 64056;
constexpr UINT IDS_GRID_MENU_SEPARATOR = 64057;
constexpr UINT IDS_GRID_MENU_META_TAG = 64058;

// Combo styles: the user may type, or only choose.
constexpr DWORD kGridComboDropDown = 2;
constexpr DWORD kGridComboDropList = 3;

// Cell kinds of special rows; a plain column is kColumnTypeUnknown (-1).
constexpr DWORD kCellKindVariable = kColumnKindVariable;
constexpr DWORD kCellKindCustom = kColumnKindCustom;
constexpr DWORD kCellKindSeparator = kColumnKindSeparator;
constexpr DWORD kCellKindColumn = kColumnKindPlain;

// The margin that shortening keeps free in a cell.
constexpr int kCellTextMargin = 4;
// Grey of read-only and disabled cell texts, and the background of a disabled grid.
constexpr COLORREF kGreyCellText = RGB(150, 150, 150);
constexpr COLORREF kDisabledGridBackground = RGB(200, 200, 200);

// The text a cell of width shows: the text when it fits with the margin; nothing below 3
// pixels; else the longest prefix (one character at least) that fits with "..." and the margin,
// followed by "...". Only the display is shortened; textWidth measures a text.
CString ShortenCellText(const CString& text, int width, int margin,
                        const std::function<int(const CString&)>& textWidth);

// The kind of a row record from its fields: a record of kind -1 without a table is a special
// row (empty text: separator; "<@...>": meta tag; any other text: custom text); any other record
// keeps its own kind.
DWORD ClassifyCellKind(const CString& text, DWORD kind, const CString& tableName);

// The next cell, numbered row by row from (row, column), that editable(column, row) accepts;
// false (and the arguments unchanged) when the first or last cell is passed first.
bool StepToEditableCell(int& row, int& column, int rowCount, int columnCount, bool forward,
                        const std::function<bool(int column, int row)>& editable);

// The column whose span [left, right) holds x, columns laid from rowLeft with the widths; -1.
int ColumnAtX(int x, int rowLeft, const std::vector<int>& widths);

// How far to scroll horizontally to show the cell [cellLeft, cellRight) in the client span
// [clientLeft, clientRight): to its right edge when it starts at or beyond the client's right,
// to its left edge when it starts at or left of the client's left; 0 for a cell that starts
// inside, even when it ends outside.
int ScrollIntoViewAmount(int cellLeft, int cellRight, int clientLeft, int clientRight);

// Where a context menu opens. A mouse point stays; the keyboard's point (-1, -1) becomes the
// client's top-left plus (5, 5), or the centre of the last selected row's label when there is
// one (all in screen coordinates; lastSelectedLabel empty when no row is selected).
CPoint ContextMenuPoint(CPoint point, CPoint clientTopLeft, const CRect& lastSelectedLabel);

// A grid or list bound to one data source refuses columns of another: the message names both.
void ShowTwoDataSources(CWnd& control, const CString& held, const CString& offered);

}  // namespace corvane::controls

class CGridListCtrl : public CDragListCtrl {
    DECLARE_DYNAMIC(CGridListCtrl)
public:
    CGridListCtrl();
    ~CGridListCtrl() override;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;

    virtual BOOL CanInsertRow();
    // A new record (owned by the row-record list once inserted) or null. Records are kept in
    // the row-record list as CObject pointers.
    virtual CObject* CreateRowRecord(CColumnInfo* column);
    virtual BOOL CanAcceptDSClipboard(TDSInfoClipboard* clipboard);
    // Row -1 asks about the column alone.
    virtual BOOL IsCellEditable(int column, int row);
    virtual BOOL UsesComboForColumn(int column);
    virtual int GetCustomTextColumn();
    virtual void PrepareCellEditor(int row, int column);
    virtual BOOL IsCellReadOnly(int row, int column);
    virtual void InsertNewRow();
    // Before the editor is chosen: the text limits, the combo style, and the combo's operator
    // flag for a column of operator codes (cleared before every edit).
    virtual void PrepareEditorStyle(int column);
    virtual BOOL IsEditing();
    virtual BOOL BeginEdit(int row, int column);
    virtual void EndEdit(BOOL commit);
    virtual void FillComboItems(int column);
    virtual void SetMode(DWORD comboStyle);
    virtual BOOL GetCellRect(CRect* rect, int row, int column);
    virtual CString GetCellText(int row, int column);
    virtual BOOL SetCellText(int row, int column, const CString& text);
    virtual LRESULT OnEditorKillFocus(WPARAM wParam, LPARAM lParam);
    virtual BOOL IsComboFocused();
    virtual BOOL FindNextEditableCell(int* row, int* column, BOOL forward);
    virtual void EditNextCell(BOOL forward);
    virtual void PlaceEditor();
    virtual void EditCustomText();
    virtual DWORD GetCellKind(void* record);
    virtual void ScrollCellIntoView(int row, int column);
    virtual BOOL FindNextCellText(int* row, int* column, CString* text);
    virtual void GetSelectedRow(int* row, void* unused);
    virtual void SelectRow(int row, int column);
    virtual LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard);

    // Writes the open editor's text into the current cell and leaves the editor open.
    void CommitCellEdit();
    void BeginEditCurrentCell();
    int HitTestColumn(int x, int y);

    // Rows and data sources (grid_list_rows.cpp).
    void SetDataSourceName(const CString& name) { m_strDataSourceName = name; }
    BOOL SetDataSource(const CDSPref* definition);
    void InsertRecordRow(CColumnInfo* column, int row);
    void InsertSpecialRow(UINT command);
    void SetCurrentTable(const CString& table);
    // Deletes the selected rows (asking with the question's string id, 0: the default one).
    LRESULT DeleteSelectedRowsOf(WPARAM questionId);

    // The process-wide row height (-1 until the first grid measured its rows).
    static int s_nRowHeight;

    CDSPref m_dataSource;
    CString m_strDataSourceName;
    CString m_strCurrentTable;
    CHitsComboList m_combo;
    CHitsEditor m_editor;
    DWORD m_dwComboStyle = corvane::controls::kGridComboDropDown;
    int m_nCurrentRow = -1;
    int m_nCurrentColumn = -1;
    int m_nEditedColumnWidth = 0;
    CPoint m_lastClick;
    BOOL m_bContextCellValid = FALSE;
    BOOL m_bMenuCustomColumn = FALSE;
    BOOL m_bMenuMetaTag = FALSE;
    BOOL m_bMenuSeparator = FALSE;
    DWORD m_dwDropPass = 1;
    BOOL m_bInsertAllowed = TRUE;
    BOOL m_bDeleteAllowed = TRUE;
    CRect m_editorRect;

protected:
    BOOL InGrid(int row, int column) const;
    // The left and right edges of a column within a row starting at rowLeft.
    void ColumnEdges(int column, int rowLeft, int* left, int* right) const;
    // Inserts the record before the record at row (at the tail beyond the rows) and its cells
    // at row; FALSE when the record gave no cells.
    BOOL InsertRecordAt(CObject* record, int row);
    // Takes the focus for a drop; the row the clipboard's drop point falls on, the end below the
    // rows.
    int DropRowOf(const TDSInfoClipboard& clipboard);
    // Selects exactly the rows first .. first + count - 1.
    void SelectRowRange(int first, int count);
    // A drop of grid rows that only rows of that content may make: the change asked for and a
    // running edit ended; then a row record for each column of the clipboard's tables (only of
    // the tables so named unless onlyTable is empty) inserted at the drop point (*at). How many
    // went in; -1 without a record list.
    int InsertDroppedRows(TDSInfoClipboard* clipboard, TDSInfoClipboard::Content content,
                          const CString& onlyTable, int* at);
    // The start of a drag of selected rows: the process-wide clipboard emptied for catalogue
    // columns, with the drop point and the grid's data source; null without a record list or
    // when no row is selected.
    TDSInfoClipboard* StartColumnDrag(CPoint dropScreenPoint);
    // The column a dragged row carries: the current data source's catalogue column of the row's
    // table and name (their enclosing quotes removed), or one made of the row's own fields.
    static std::unique_ptr<CColumnInfo> DraggedColumnOf(const CColumnBaseInfo& record);

    void OnLButtonDown(UINT nFlags, CPoint point);
    BOOL OnClickNotify(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnDoubleClickNotify(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSize(UINT nType, int cx, int cy);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    LRESULT OnPlaceEditorMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnInplaceKillFocus(WPARAM wParam, LPARAM lParam);
    void OnEditCellCommand();
    void OnInsertRowCommand();
    void OnDeleteRowsCommand();
    void OnInsertMetaTag();
    void OnInsertCustomColumn();
    void OnInsertSeparator();
    LRESULT OnGridListDelete(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragDropData(WPARAM wParam, LPARAM lParam);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Ends the edit, committing it, and the grid keeps the focus.
    void CommitRunningEdit();
};
