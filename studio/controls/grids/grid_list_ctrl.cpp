/*
 * Draws a list as a ruled grid and edits single cells through a text edit or a combo placed over
 * the cell. m_nCurrentRow and m_nCurrentColumn say which cell an edit belongs to; column -1 stands
 * for whole-row mode. BeginEdit opens the control that UsesComboForColumn picks, and EndEdit hands
 * its text to the virtual SetCellText. Subclasses decide which cells are editable and what the
 * combo lists. After scrolling or resizing, the control is moved by a posted
 * WM_GRIDLIST_PLACEEDITOR, which ends in PlaceEditor. The free functions at the top hold the
 * arithmetic and need no window.
 */
#include "studio/controls/grids/grid_list_ctrl.h"

#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/afx/dialog.h"
#include "platform/afx/image_list.h"
#include "platform/win32/gdi.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window_api.h"
#include "studio/services/dialog_layout.h"

namespace corvane::controls {

// The measuring function is passed in, so the result depends only on the arguments. With 10
// characters of 10 pixels each, width 80, margin 10 and an ellipsis of 30, the room is 40 and the
// result is the first 4 characters plus the ellipsis.
CString ShortenCellText(const CString& text, int width, int margin,
                        const std::function<int(const CString&)>& textWidth) {
    if (textWidth(text) + margin <= width)
        return text;
    if (width < 3)
        return CString();
    static const CString kEllipsis("...");
    const int room = width - textWidth(kEllipsis) - margin;
    // Widths grow with the prefix, so the longest prefix that fits is found by halving.
    int low = 1;
    // At least one character is kept even when the room is too small or negative, because low
    // starts at 1 and is never tested itself.
    int high = std::max(1, text.GetLength() - 1);
    while (low < high) {
        // Rounded up so that the range shrinks each time: with low 3 and high 4 the middle is 4,
        // while rounding down would give 3 and could repeat forever.
        const int middle = (low + high + 1) / 2;
        if (textWidth(text.Left(middle)) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return text.Left(low) + kEllipsis;
}

// Only a column cell without a table name is reclassified. An empty text becomes a separator,
// "<@x>" a variable and "abc" custom text; every other kind comes back unchanged.
DWORD ClassifyCellKind(const CString& text, DWORD kind, const CString& tableName) {
    if (kind != kCellKindColumn || !tableName.IsEmpty())
        return kind;
    if (text.IsEmpty())
        return kCellKindSeparator;
    if (text.GetLength() >= 3 && text.Left(2) == "<@" && text.Right(1) == ">")
        return kCellKindVariable;
    return kCellKindCustom;
}

// Cells are numbered row by row, so a step past the last column lands on the first column of the
// next row: with 2 columns, going forward from row 0, column 1 turns index 1 into 2, which is row
// 1, column 0. The start cell itself is not tested, there is no wrap at either end, and row and
// column change only on success.
bool StepToEditableCell(int& row, int& column, int rowCount, int columnCount, bool forward,
                        const std::function<bool(int column, int row)>& editable) {
    if (columnCount <= 0 || rowCount <= 0)
        return false;
    // The product is formed in 64 bits, so many rows times many columns cannot overflow an int.
    const long long last = static_cast<long long>(rowCount) * columnCount;
    long long index = static_cast<long long>(row) * columnCount + column;
    for (;;) {
        index += forward ? 1 : -1;
        if (index < 0 || index >= last)
            return false;
        const int r = static_cast<int>(index / columnCount);
        const int c = static_cast<int>(index % columnCount);
        if (editable(c, r)) {
            row = r;
            column = c;
            return true;
        }
    }
}

// Each column owns its left edge but not its right one. With rowLeft 0 and widths 50 and 30, x 49
// is column 0, x 50 is column 1 and x 80 is outside, giving -1. A row scrolled to the left simply
// has a negative rowLeft.
int ColumnAtX(int x, int rowLeft, const std::vector<int>& widths) {
    int left = rowLeft;
    for (size_t c = 0; c < widths.size(); ++c) {
        const int right = left + widths[c];
        if (left <= x && x < right)
            return static_cast<int>(c);
        left = right;
    }
    return -1;
}

// A positive result scrolls right, a negative one left. A cell at 300 to 380 in a client area of 0
// to 250 gives 130, which brings its right edge to 250; a cell starting at -40 gives -40. A cell
// that starts inside the area but runs past its right edge gives 0 and stays where it is.
int ScrollIntoViewAmount(int cellLeft, int cellRight, int clientLeft, int clientRight) {
    if (cellLeft >= clientRight)
        return cellRight - clientRight;
    if (cellLeft <= clientLeft)
        return cellLeft - clientLeft;
    return 0;
}

// A context menu opened from the keyboard arrives with the point (-1, -1). The menu then goes to
// the middle of the last selected label, or 5 pixels inside the client corner if that rectangle is
// empty.
CPoint ContextMenuPoint(CPoint point, CPoint clientTopLeft, const CRect& lastSelectedLabel) {
    if (point.x != -1 || point.y != -1)
        return point;
    if (!lastSelectedLabel.IsRectEmpty())
        return lastSelectedLabel.CenterPoint();
    return CPoint(clientTopLeft.x + 5, clientTopLeft.y + 5);
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

// Shared by all grids of this class; -1 means that it has not been measured yet.
int CGridListCtrl::s_nRowHeight = -1;

IMPLEMENT_DYNAMIC(CGridListCtrl, CDragListCtrl)

BEGIN_MESSAGE_MAP(CGridListCtrl, CDragListCtrl)
ON_WM_LBUTTONDOWN()
ON_NOTIFY_REFLECT_EX(NM_CLICK, &CGridListCtrl::OnClickNotify)
ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CGridListCtrl::OnDoubleClickNotify)
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_GRIDLIST_PLACEEDITOR, &CGridListCtrl::OnPlaceEditorMessage)
ON_MESSAGE(WM_INPLACE_KILLFOCUS, &CGridListCtrl::OnInplaceKillFocus)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CGridListCtrl::OnGridListDelete)
ON_MESSAGE(WM_DRAGDROP_DATA, &CGridListCtrl::OnDragDropData)
ON_COMMAND(ID_GRID_EDIT_CELL, &CGridListCtrl::OnEditCellCommand)
ON_COMMAND(ID_EDIT_INSERT, &CGridListCtrl::OnInsertRowCommand)
ON_COMMAND(ID_EDIT_CLEAR, &CGridListCtrl::OnDeleteRowsCommand)
ON_COMMAND(ID_INSERT_META_TAG, &CGridListCtrl::OnInsertMetaTag)
ON_COMMAND(ID_INSERT_CUSTOM_COLUMN, &CGridListCtrl::OnInsertCustomColumn)
ON_COMMAND(ID_INSERT_SEPARATOR, &CGridListCtrl::OnInsertSeparator)
END_MESSAGE_MAP()

CGridListCtrl::CGridListCtrl() = default;

CGridListCtrl::~CGridListCtrl() = default;

BOOL CGridListCtrl::InGrid(int row, int column) const {
    return row >= 0 && row < GetItemCount() && column >= 0 && column < m_nColumns;
}

// Adds up the widths of the columns before this one. The caller must pass a valid column, and the
// edges are in the same coordinates as rowLeft.
void CGridListCtrl::ColumnEdges(int column, int rowLeft, int* left, int* right) const {
    int x = rowLeft;
    for (int c = 0; c < column; ++c)
        x += GetColumnWidth(c);
    *left = x;
    *right = x + GetColumnWidth(column);
}

// ---- Drawing ----------------------------------------------------------------------------

void CGridListCtrl::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // Measured once, by the first grid that asks, and reused by the others. The height is the
    // larger of the font height and 22/16 of the dialog base height, so a base height of 16 gives
    // at least 22 pixels.
    if (s_nRowHeight == -1) {
        CClientDC dc(this);
        TEXTMETRIC metrics{};
        ::GetTextMetrics(dc.GetSafeHdc(), &metrics);
        const int fromDialogUnits = HIWORD(GetDialogBaseUnits()) * 22 / 16;
        s_nRowHeight = std::max(static_cast<int>(metrics.tmHeight), fromDialogUnits);
    }
    if (lpMeasureItemStruct != nullptr)
        lpMeasureItemStruct->itemHeight = static_cast<UINT>(s_nRowHeight);
}

void CGridListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    const int row = static_cast<int>(lpDrawItemStruct->itemID);
    const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_DROPHILITED | LVIS_FOCUSED);
    const bool highlighted = (state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
    // With a current cell the row is not painted as selected, so the highlight does not compete
    // with the cell being worked on.
    const bool rowMode = m_nCurrentColumn == -1;
    const bool enabled = IsWindowEnabled() != FALSE;

    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    COLORREF oldText = dc->GetTextColor();
    COLORREF oldBack = dc->GetBkColor();
    const bool lit = enabled && highlighted && rowMode;
    if (!enabled) {
        dc->FillSolidRect(&bounds, cc::kDisabledGridBackground);
    } else if (lit) {
        dc->FillSolidRect(&bounds, ::GetSysColor(COLOR_HIGHLIGHT));
        dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
        dc->SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
    } else {
        dc->FillSolidRect(&bounds, ::GetSysColor(COLOR_WINDOW));
    }

    CRect label;
    GetItemRect(row, &label, LVIR_LABEL);
    // The line along the bottom of the label is the rule between this row and the next.
    dc->MoveTo(bounds.left, label.bottom - 1);
    dc->LineTo(bounds.right, label.bottom - 1);

    const auto measure = [dc](const CString& text) {
        SIZE size{};
        ::GetTextExtentPoint32(dc->GetSafeHdc(), text, text.GetLength(), &size);
        return static_cast<int>(size.cx);
    };
    CImageList* images = GetImageList(LVSIL_NORMAL);
    int left = label.left;
    for (int column = 0; column < m_nColumns; ++column) {
        LVCOLUMN info{};
        info.mask = LVCF_FMT | LVCF_WIDTH;
        if (!GetColumn(column, &info))
            break;
        const CRect cell(left, label.top, left + info.cx, label.bottom);
        // The whole text is read: only what is drawn may be shortened.
        const CString text = GetItemText(row, column);
        const CString shown = cc::ShortenCellText(text, cell.Width(), cc::kCellTextMargin, measure);
        // A shortened text is drawn from the left whatever the column's alignment, so that its
        // beginning stays visible; only a text that fits whole follows the column format.
        UINT align = DT_LEFT;
        if (shown == text) {
            if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
                align = DT_RIGHT;
            else if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
                align = DT_CENTER;
        }
        CRect textRect(cell.left + 2, cell.top, cell.right - 2, cell.bottom);
        CRect drawRect(textRect.left, textRect.top + 2, textRect.right, textRect.bottom - 2);
        const bool grey = !enabled || IsCellReadOnly(row, column);
        // Both branches yield the colour in force before this cell, which is put back after the
        // text is drawn so that grey does not spread to the next column.
        const COLORREF cellText = grey ? dc->SetTextColor(cc::kGreyCellText) : dc->GetTextColor();
        const bool mapped = static_cast<size_t>(column) < m_columnImageMaps.size() &&
                            !m_columnImageMaps[static_cast<size_t>(column)].empty();
        // An image is drawn only for a column that has an image map, and only when the cell has a
        // text to look up.
        if (GetColumnFormat(column) != static_cast<DWORD>(-1) && mapped && images != nullptr &&
            images->GetImageCount() > 0 && !text.IsEmpty()) {
            const int image = GetCellImage(column, text);
            images->Draw(dc, image, drawRect.TopLeft(), ILD_TRANSPARENT);
            IMAGEINFO imageInfo{};
            // The text starts 2 pixels to the right of the image; an image 16 pixels wide moves it
            // by 18.
            if (images->GetImageInfo(image, &imageInfo))
                drawRect.left += (imageInfo.rcImage.right - imageInfo.rcImage.left) + 2;
        }
        dc->DrawText(shown, &drawRect,
                     DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX | align);
        dc->SetTextColor(cellText);
        // Draws the vertical rule at the right edge of the cell.
        dc->MoveTo(textRect.right - 1, textRect.bottom);
        dc->LineTo(textRect.right - 1, textRect.top - 1);
        left = cell.right;
    }

    if ((state & LVIS_FOCUSED) != 0 && rowMode) {
        CRect focus = bounds;
        focus.bottom -= 1;
        dc->DrawFocusRect(&focus);
    }
    if (lit) {
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBack);
    }
    if (!rowMode && row == m_nCurrentRow && IsEditing()) {
        // Placing the editor moves windows, which must not happen inside a paint.
        if (GetColumnWidth(m_nCurrentColumn) != m_nEditedColumnWidth || m_editorRect.IsRectEmpty())
            PostMessage(WM_GRIDLIST_PLACEEDITOR, 0, 0);
    }
}

// ---- Cells ------------------------------------------------------------------------------

BOOL CGridListCtrl::GetCellRect(CRect* rect, int row, int column) {
    if (rect == nullptr || row < 0 || column < 0 || column >= m_nColumns)
        return FALSE;
    CRect bounds;
    if (!GetItemRect(row, &bounds, LVIR_BOUNDS))
        return FALSE;
    int left = 0;
    int right = 0;
    ColumnEdges(column, bounds.left, &left, &right);
    CRect client;
    GetClientRect(&client);
    // The editor must not reach past the visible area, so a wide last column is cut one pixel
    // before the client edge.
    right = std::min(right, client.right - 1);
    // Besides filling the rectangle, the call remembers this width for the comparison that
    // DrawItem makes.
    m_nEditedColumnWidth = GetColumnWidth(column);
    *rect = CRect(left, bounds.top, right, bounds.bottom);
    if (!IsLargeDialogFont()) {
        rect->top -= 1;
        rect->bottom -= 1;
        rect->right -= 1;
    }
    return TRUE;
}

// Gives -1 both when no row is hit and when the point lies beyond the last column, so callers need
// only one test.
int CGridListCtrl::HitTestColumn(int x, int y) {
    const int row = HitTest(CPoint(x, y));
    if (row < 0)
        return -1;
    CRect label;
    GetItemRect(row, &label, LVIR_LABEL);
    std::vector<int> widths;
    for (int c = 0; c < m_nColumns; ++c)
        widths.push_back(GetColumnWidth(c));
    return cc::ColumnAtX(x, label.left, widths);
}

void CGridListCtrl::ScrollCellIntoView(int row, int column) {
    if (!InGrid(row, column))
        return;
    CRect bounds;
    if (!GetItemRect(row, &bounds, LVIR_BOUNDS))
        return;
    int left = 0;
    int right = 0;
    ColumnEdges(column, bounds.left, &left, &right);
    CRect client;
    GetClientRect(&client);
    const int amount = cc::ScrollIntoViewAmount(left, right, client.left, client.right);
    if (amount != 0) {
        Scroll(CSize(amount, 0));
        // The editor does not follow the scrolled content by itself, so a new placement is
        // requested.
        PostMessage(WM_GRIDLIST_PLACEEDITOR, 0, 0);
    }
}

CString CGridListCtrl::GetCellText(int row, int column) {
    return GetItemText(row, column);
}

BOOL CGridListCtrl::SetCellText(int row, int column, const CString& text) {
    return SetItemText(row, column, text);
}

// Moves the current cell, the selection and the scroll position along with the search, so it is
// more than a query. If nothing is found, all of them stay as they were.
BOOL CGridListCtrl::FindNextEditableCell(int* row, int* column, BOOL forward) {
    if (m_nCurrentRow < 0 || m_nCurrentRow >= GetItemCount() || m_nCurrentColumn >= m_nColumns)
        return FALSE;
    // A current column of -1 lies one step before the row's first cell, so a forward search starts
    // with column 0 of that row.
    int r = m_nCurrentRow;
    int c = m_nCurrentColumn;
    const bool found =
        cc::StepToEditableCell(r, c, GetItemCount(), m_nColumns, forward != FALSE,
                               [this](int col, int rw) { return IsCellEditable(col, rw) == TRUE; });
    if (!found)
        return FALSE;
    if (r != m_nCurrentRow) {
        if (m_nCurrentRow >= 0)
            SetRowSelected(m_nCurrentRow, FALSE);
        SetRowSelected(r, TRUE);
    } else {
        RedrawItems(r, r);
    }
    m_nCurrentRow = r;
    m_nCurrentColumn = c;
    EnsureVisible(r, TRUE);
    ScrollCellIntoView(r, c);
    if (row != nullptr)
        *row = r;
    if (column != nullptr)
        *column = c;
    return TRUE;
}

// Searches from the given cell onwards, that cell included, so a caller that wants the next match
// must first move the column on by one. Column 3 of row 2 in a 3-column grid is read as column 0
// of row 3. Cells that are empty or not editable are skipped, and the outputs are written only on
// success.
BOOL CGridListCtrl::FindNextCellText(int* row, int* column, CString* text) {
    int r = row != nullptr ? *row : -1;
    int c = column != nullptr ? *column : 0;
    if (r < 0) {
        // Without a start row the search begins at the first selected row, and it fails if none is
        // selected.
        r = GetNextItem(-1, LVNI_SELECTED);
        if (r < 0)
            return FALSE;
    }
    if (c >= m_nColumns) {
        c = 0;
        ++r;
    }
    c = std::max(c, 0);
    const int rows = GetItemCount();
    for (; r < rows; ++r, c = 0) {
        for (; c < m_nColumns; ++c) {
            if (!IsCellEditable(c, r))
                continue;
            const CString cell = GetCellText(r, c);
            if (cell.IsEmpty())
                continue;
            if (row != nullptr)
                *row = r;
            if (column != nullptr)
                *column = c;
            if (text != nullptr)
                *text = cell;
            return TRUE;
        }
    }
    return FALSE;
}

void CGridListCtrl::GetSelectedRow(int* row, void*) {
    if (row != nullptr)
        *row = GetNextItem(-1, LVNI_SELECTED);
}

// Leaves this row as the only selected one and returns to whole-row mode; the column is only
// scrolled into view and does not become current.
void CGridListCtrl::SelectRow(int row, int column) {
    if (row < 0 || row >= GetItemCount())
        return;
    for (int r = GetNextItem(-1, LVNI_SELECTED); r >= 0; r = GetNextItem(r, LVNI_SELECTED))
        SetRowSelected(r, FALSE);
    SetRowSelected(row, TRUE);
    m_nCurrentRow = row;
    m_nCurrentColumn = -1;
    EnsureVisible(row, TRUE);
    ScrollCellIntoView(row, column);
}

// ---- Editing ----------------------------------------------------------------------------

BOOL CGridListCtrl::IsEditing() {
    if (UsesComboForColumn(m_nCurrentColumn))
        return m_combo.GetSafeHwnd() != nullptr && m_combo.IsWindowVisible();
    return m_editor.GetSafeHwnd() != nullptr && m_editor.IsWindowVisible();
}

BOOL CGridListCtrl::IsComboFocused() {
    const HWND combo = m_combo.GetSafeHwnd();
    if (combo == nullptr)
        return FALSE;
    const HWND focus = ::GetFocus();
    // The focus may be on a child window of the combo, such as its edit field, which counts as
    // well.
    return focus != nullptr && (focus == combo || ::IsChild(combo, focus));
}

// Does not ask IsCellEditable and does not commit an earlier edit; both are up to the caller. The
// current cell is set only after its rectangle is known, so a failed call leaves it unchanged.
BOOL CGridListCtrl::BeginEdit(int row, int column) {
    m_editorRect.SetRectEmpty();
    if (!InGrid(row, column))
        return FALSE;
    // Scrolling comes before GetCellRect because the rectangle is in client coordinates and would
    // be out of date afterwards.
    EnsureVisible(row, TRUE);
    ScrollCellIntoView(row, column);
    CRect cell;
    if (!GetCellRect(&cell, row, column))
        return FALSE;
    m_nCurrentRow = row;
    m_nCurrentColumn = column;
    // Only a subclass that knows its operator column turns this on again, per edit.
    m_combo.m_bOperatorColumn = FALSE;
    // The hook runs before either control is filled or shown, so that a subclass can set such
    // things as the text limit for this column.
    PrepareEditorStyle(column);
    if (UsesComboForColumn(column)) {
        FillComboItems(column);
        m_combo.Show(TRUE, m_dwComboStyle, &cell, this);
        PrepareCellEditor(row, column);
        const BOOL shown = m_combo.GetSafeHwnd() != nullptr && m_combo.IsWindowVisible();
        if (shown) {
            const CString text = GetCellText(row, column);
            m_combo.SetEditorText(text);
            // In the modes other than the plain drop-down, the list entry matching the cell's text
            // is selected as well, if there is one.
            if (m_dwComboStyle != cc::kGridComboDropDown && !text.IsEmpty()) {
                const int item = m_combo.FindString(-1, text);
                if (item >= 0)
                    m_combo.SetCurSel(item);
            }
            m_combo.SetFocus();
        }
        return shown;
    }
    m_editor.SetEditText(GetCellText(row, column));
    if (m_editor.GetSafeHwnd() == nullptr)
        m_editor.Create(this, cell);
    m_editor.ShowWindow(SW_SHOW);
    return TRUE;
}

// Closes the current control and gives the focus back to the grid. The current row and column are
// kept, which EditNextCell needs to find its starting point.
void CGridListCtrl::EndEdit(BOOL commit) {
    m_editorRect.SetRectEmpty();
    // The row may have been removed while the edit was open; its text is then dropped, but the
    // control is still closed.
    const BOOL valid = InGrid(m_nCurrentRow, m_nCurrentColumn);
    if (UsesComboForColumn(m_nCurrentColumn)) {
        if (m_combo.GetSafeHwnd() == nullptr)
            return;
        if (commit && valid)
            SetCellText(m_nCurrentRow, m_nCurrentColumn, m_combo.GetText());
        m_combo.Show(FALSE, m_dwComboStyle, nullptr, this);
    } else {
        if (m_editor.GetSafeHwnd() == nullptr)
            return;
        // The text must be read before DestroyWindow, since it is taken from the window.
        if (commit && valid) {
            CString text;
            m_editor.GetWindowText(text);
            SetCellText(m_nCurrentRow, m_nCurrentColumn, text);
        }
        m_editor.DestroyWindow();
    }
    if (GetSafeHwnd() != nullptr)
        SetFocus();
}

// Writes the control's text into the cell but leaves the control open, unlike EndEdit.
void CGridListCtrl::CommitCellEdit() {
    m_editorRect.SetRectEmpty();
    if (!InGrid(m_nCurrentRow, m_nCurrentColumn))
        return;
    if (UsesComboForColumn(m_nCurrentColumn)) {
        if (m_combo.GetSafeHwnd() != nullptr)
            SetCellText(m_nCurrentRow, m_nCurrentColumn, m_combo.GetText());
        return;
    }
    if (m_editor.GetSafeHwnd() != nullptr) {
        CString text;
        m_editor.GetWindowText(text);
        SetCellText(m_nCurrentRow, m_nCurrentColumn, text);
    }
}

void CGridListCtrl::CommitRunningEdit() {
    if (IsEditing())
        EndEdit(TRUE);
}

void CGridListCtrl::BeginEditCurrentCell() {
    if (!IsCellEditable(m_nCurrentColumn, m_nCurrentRow))
        return;
    // The row is repainted at once, so that its new look is on screen before the editor covers the
    // cell.
    RedrawItems(m_nCurrentRow, m_nCurrentRow);
    UpdateWindow();
    BeginEdit(m_nCurrentRow, m_nCurrentColumn);
}

void CGridListCtrl::EditNextCell(BOOL forward) {
    if (!IsEditing())
        return;
    // The text is committed first, so the search judges which cells are editable by the new value.
    // If no further cell is found, the edit simply stays closed.
    EndEdit(TRUE);
    int row = -1;
    int column = -1;
    if (FindNextEditableCell(&row, &column, forward))
        BeginEdit(row, column);
}

// May be called at any time: it returns when no edit is open, so a request that arrives after the
// edit has ended does nothing.
void CGridListCtrl::PlaceEditor() {
    if (!IsEditing())
        return;
    CRect cell;
    // The last placement is remembered in m_editorRect, so repeated requests for the same
    // rectangle neither move the control nor take the focus.
    if (!GetCellRect(&cell, m_nCurrentRow, m_nCurrentColumn) || cell == m_editorRect)
        return;
    m_editorRect = cell;
    if (UsesComboForColumn(m_nCurrentColumn)) {
        // The combo keeps the field geometry and list height that Show gave it.
        CRect now;
        m_combo.GetWindowRect(&now);
        ScreenToClient(&now);
        CRect place(cc::HitsComboFieldRect(cell, IsLargeDialogFont() != FALSE));
        // The window keeps its present height; only its position and width follow the cell.
        place.bottom = place.top + now.Height();
        if (now == place)
            return;
        m_combo.MoveWindow(&place, TRUE);
        m_combo.Invalidate();
        m_combo.SetFocus();
        return;
    }
    if (m_editor.GetSafeHwnd() == nullptr)
        return;
    CRect now;
    m_editor.GetWindowRect(&now);
    ScreenToClient(&now);
    if (now == cell)
        return;
    m_editor.MoveWindow(&cell, TRUE);
    m_editor.Invalidate();
    m_editor.BringWindowToTop();
    m_editor.SetFocus();
}

// ---- Default hooks ----------------------------------------------------------------------

BOOL CGridListCtrl::CanInsertRow() {
    return m_bInsertAllowed;
}

CObject* CGridListCtrl::CreateRowRecord(CColumnInfo*) {
    return nullptr;
}

// Nothing is editable until a subclass says so. Some callers pass row -1, which the overrides have
// to accept.
BOOL CGridListCtrl::IsCellEditable(int, int) {
    return FALSE;
}

// The combo is the default, so a grid with plain text cells must override this.
BOOL CGridListCtrl::UsesComboForColumn(int) {
    return TRUE;
}

int CGridListCtrl::GetCustomTextColumn() {
    return -1;
}

void CGridListCtrl::PrepareCellEditor(int, int) {}

BOOL CGridListCtrl::IsCellReadOnly(int, int) {
    return FALSE;
}

void CGridListCtrl::InsertNewRow() {}

void CGridListCtrl::PrepareEditorStyle(int) {}

void CGridListCtrl::FillComboItems(int) {}

void CGridListCtrl::SetMode(DWORD comboStyle) {
    m_dwComboStyle = comboStyle;
}

// Losing the focus does not end an edit by default; a subclass that wants this overrides the hook.
LRESULT CGridListCtrl::OnEditorKillFocus(WPARAM, LPARAM) {
    return 0;
}

// ---- Input ------------------------------------------------------------------------------

BOOL CGridListCtrl::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
            case VK_TAB:
                // GetKeyState is negative while the key is down. Ctrl+Tab is left to the base
                // class.
                if (::GetKeyState(VK_CONTROL) < 0)
                    break;
                if (IsEditing()) {
                    // Shift+Tab goes backwards, Tab alone forwards.
                    EditNextCell(::GetKeyState(VK_SHIFT) >= 0);
                    return TRUE;
                }
                m_nCurrentColumn = -1;
                break;
            case VK_RETURN:
                if (IsEditing()) {
                    // Return ends the edit in every cell, a multi-line one too: a text never
                    // keeps the line break of the key that was meant to commit it. Shift+Return
                    // types a line break where the cell's editor takes several lines.
                    if (::GetKeyState(VK_SHIFT) < 0 && pMsg->hwnd != nullptr &&
                        (::GetWindowLong(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE) != 0)
                        break;
                    EndEdit(TRUE);
                    return TRUE;
                }
                if (m_nCurrentColumn != -1) {
                    BeginEdit(m_nCurrentRow, m_nCurrentColumn);
                    return TRUE;
                }
                break;
            case VK_ESCAPE:
                if (IsEditing()) {
                    EndEdit(FALSE);
                    return TRUE;
                }
                break;
            default:
                break;
        }
    }
    return CDragListCtrl::PreTranslateMessage(pMsg);
}

// An edit starts only on a click in the row that is already the single selected one; the first
// click on another row just selects it through the base class. A click that closed an edit does
// not open the next one.
void CGridListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    BOOL endedEdit = FALSE;
    if (IsEditing()) {
        // Ended before the current column is changed, because both IsEditing and EndEdit depend on
        // it.
        EndEdit(TRUE);
        endedEdit = TRUE;
    } else {
        m_nCurrentColumn = -1;
    }
    // Kept for OnDoubleClickNotify, which works out the column from this point.
    m_lastClick = point;
    if (GetSelectedCount() == 1) {
        const int selected = GetNextItem(-1, LVNI_SELECTED);
        m_nCurrentRow = selected;
        m_nCurrentColumn = HitTestColumn(point.x, point.y);
        if (HitTest(point) == selected && !endedEdit && IsCellEditable(m_nCurrentColumn, -1)) {
            RedrawItems(selected, selected);
            UpdateWindow();
            BeginEdit(selected, m_nCurrentColumn);
            // The base class is skipped here, so its handling of the button does not interfere
            // with the editor just opened.
            return;
        }
        m_nCurrentColumn = -1;
    } else {
        m_nCurrentRow = -1;
        m_nCurrentColumn = -1;
    }
    CDragListCtrl::OnLButtonDown(nFlags, point);
}

BOOL CGridListCtrl::OnClickNotify(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // TRUE marks the reflected notification as handled, so the parent window does not receive it.
    return TRUE;
}

BOOL CGridListCtrl::OnDoubleClickNotify(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    const int column = HitTestColumn(m_lastClick.x, m_lastClick.y);
    if (column == GetCustomTextColumn()) {
        EditCustomText();
        return TRUE;
    }
    if (IsCellEditable(column, -1)) {
        m_nCurrentColumn = column;
        // Unlike a single click, a double click takes the row from the stored point and does not
        // require it to be the selected one.
        m_nCurrentRow = HitTest(m_lastClick);
        if (m_nCurrentRow >= 0) {
            RedrawItems(m_nCurrentRow, m_nCurrentRow);
            UpdateWindow();
        }
        BeginEdit(m_nCurrentRow, m_nCurrentColumn);
    }
    return TRUE;
}

void CGridListCtrl::OnSize(UINT nType, int cx, int cy) {
    CDragListCtrl::OnSize(nType, cx, cy);
    // GetCellRect cuts the cell at the client edge, so a new size can change the editor's
    // rectangle even if no column has moved.
    PostMessage(WM_GRIDLIST_PLACEEDITOR, 0, 0);
}

void CGridListCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CDragListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
    EndEdit(TRUE);
    PostMessage(WM_GRIDLIST_PLACEEDITOR, 0, 0);
}

LRESULT CGridListCtrl::OnPlaceEditorMessage(WPARAM, LPARAM) {
    PlaceEditor();
    return 0;
}

// Passes the editor's message on to the virtual hook, so subclasses need no message map entry of
// their own.
LRESULT CGridListCtrl::OnInplaceKillFocus(WPARAM wParam, LPARAM lParam) {
    return OnEditorKillFocus(wParam, lParam);
}

void CGridListCtrl::OnEditCellCommand() {
    BeginEditCurrentCell();
}
