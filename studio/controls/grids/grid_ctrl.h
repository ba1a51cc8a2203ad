#pragma once
// CGridCtrl: a small editable table of text cells, fixed (heading) rows and columns on top and
// at the left. The cell texts live in the object, so they stay readable after the window is
// gone; a cell outside the table refuses a text and reads as empty. Editing happens in place: a
// typed character replaces the focused cell's text, a double click or a second click edits it,
// Enter, Tab or the loss of focus keep the text, Escape the old one, and Delete empties the cell.
//
// GUI thread only.

#include <functional>
#include <utility>
#include <vector>

#include "platform/afx/wnd.h"
#include "platform/core/afx_string.h"
#include "platform/win32/gdi.h"

class QTableWidget;

namespace corvane::controls {

// What a GV_ITEM sets.
constexpr UINT GVIF_TEXT = 0x1;
constexpr UINT GVIF_FORMAT = 0x4;

// A cell's text and drawing format (DT_ flags: DT_WORDBREAK, DT_SINGLELINE, DT_VCENTER,
// DT_END_ELLIPSIS).
struct GV_ITEM {
    UINT mask = 0;
    int row = 0;
    int col = 0;
    UINT nFormat = 0;
    CString strText;
};

}  // namespace corvane::controls

class CGridCtrl : public CWnd {
public:
    CGridCtrl() = default;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id,
                DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    void SetEditable(BOOL editable);
    // Whole rows are selected rather than cells.
    void SetListMode(BOOL wholeRows);
    // The background of the cells that are not fixed.
    void SetTextBkColor(COLORREF colour);

    BOOL SetRowCount(int rows);
    BOOL SetColumnCount(int columns);
    BOOL SetFixedRowCount(int rows);
    BOOL SetFixedColumnCount(int columns);
    int GetRowCount() const { return static_cast<int>(m_cells.size()); }
    int GetColumnCount() const { return m_columns; }
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedColumns; }

    BOOL SetItem(const corvane::controls::GV_ITEM* item);
    BOOL SetItemText(int row, int col, const CString& text);
    CString GetItemText(int row, int col) const;
    UINT GetItemFormat(int row, int col) const;
    BOOL SetColumnWidth(int col, int width);

    // Called after the user changed a cell's text (not for texts set through the calls above).
    void SetEditedHandler(std::function<void(int row, int col)> handler) {
        m_edited = std::move(handler);
    }

    // The table widget; null before Create and after the window is gone.
    QTableWidget* GetTable() const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;

private:
    struct Cell {
        CString text;
        UINT format = 0;
    };
    bool IsCell(int row, int col) const;
    // Shows the model in the widget, or one cell of it.
    void ShowAll();
    void ShowCell(int row, int col);
    void TakeEditedText(int row, int col);

    std::vector<std::vector<Cell>> m_cells;
    int m_columns = 0;
    int m_fixedRows = 0;
    int m_fixedColumns = 0;
    BOOL m_editable = TRUE;
    BOOL m_listMode = FALSE;
    COLORREF m_background = CLR_INVALID;
    bool m_showing = false;
    std::function<void(int, int)> m_edited;
};
