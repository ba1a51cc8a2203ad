/*
 * Gives a list control rows that mirror a list of record pointers, and lets the user drag those
 * rows within the list or onto other windows. The position and index rules are free functions that
 * the control applies. A drag starts in OnBeginDrag, which captures the mouse; mouse moves then
 * send enter, leave and over messages to the window under the cursor, so one class plays both
 * source and target. Releasing the button either reorders the rows in place or posts prepared data
 * to the target. Row n stands for record n, so rows and records must be moved in step.
 */
#include "studio/controls/grids/drag_list_ctrl.h"

#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window_api.h"
#include "studio/services/dialog_layout.h"

namespace corvane::controls {

// The marker shows where a drop would insert: a two-pixel strip at the top of the hit row, or one
// straddling the last row's bottom edge when no row is hit. With hit bounds starting at 40 it
// covers 40 to 42; with a last row ending at 100 it covers 99 to 101. An empty rectangle means
// there is nothing to draw, as over the header or in an empty list.
CRect DropMarkerRect(int y, int hitRow, int rowCount, const CRect& hitBounds,
                     const CRect& lastRowBounds) {
    if (y <= kHeaderStripHeight)
        return CRect(0, 0, 0, 0);
    if (hitRow < 0) {
        if (rowCount <= 0)
            return CRect(0, 0, 0, 0);
        return CRect(lastRowBounds.left, lastRowBounds.bottom - 1, lastRowBounds.right,
                     lastRowBounds.bottom + 1);
    }
    return CRect(hitBounds.left, hitBounds.top, hitBounds.right, hitBounds.top + 2);
}

bool InDragScrollZone(int y, int clientHeight) {
    return y < kTopScrollZone || y > clientHeight - kBottomScrollZone;
}

// Picks the row to scroll into view while a drag hovers over the first or last visible row, or -1
// for none. With 10 rows and row 5 hit, the answer is 6 if no row shows below it, and 4 if one
// does and 5 is the top row. Row 0 and a miss reveal nothing.
int EdgeRowToReveal(int hitRow, int rowCount, int topRow, bool rowBelowHit) {
    if (hitRow < 1)
        return -1;
    // Tested before the top row, so in a list showing a single row the scroll goes down until the
    // last row is reached.
    if (hitRow < rowCount - 1 && !rowBelowHit)
        return hitRow + 1;
    if (hitRow == topRow)
        return hitRow - 1;
    return -1;
}

// The row is deleted before it is inserted again, so a target further down has moved up by one. In
// a list of 5, moving 1 to 3 inserts at 2, and moving 3 to 1 inserts at 1. A negative target means
// the end, which is index 4 once the row is gone; rowCount is therefore the count before the
// deletion.
int MoveRowInsertIndex(int from, int to, int rowCount) {
    if (to < 0)
        return rowCount - 1;
    return to > from ? to - 1 : to;
}

void MoveRecordBefore(CPtrList& records, int index, void* anchor) {
    if (index < 0)
        return;
    POSITION at = records.FindIndex(index);
    if (at == nullptr)
        return;
    void* record = records.GetAt(at);
    if (record == nullptr)
        return;
    records.RemoveAt(at);
    // The anchor is looked up by pointer after the removal, so the shift in positions does not
    // matter. A null anchor, or one not in the list, puts the record at the end.
    POSITION before = anchor != nullptr ? records.Find(anchor) : nullptr;
    if (before != nullptr)
        records.InsertBefore(before, record);
    else
        records.AddTail(record);
}

void LoadHeadingTexts(const CUIntArray& ids, CStringArray& headings) {
    headings.RemoveAll();
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CString heading;
        // A zero id or a failed load still adds an empty heading, because callers pair headings
        // with widths by index and require equal counts.
        if (ids[i] == 0 || !heading.LoadString(ids[i]))
            heading.Empty();
        headings.Add(heading);
    }
}

}  // namespace corvane::controls

namespace {

// Screen points travel in lParam as two 16-bit halves, x in the low one.
LPARAM PackScreenPoint(CPoint screen) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(screen.x)) |
                               (static_cast<DWORD>(static_cast<WORD>(screen.y)) << 16));
}

CPoint UnpackScreenPoint(LPARAM lParam) {
    return CPoint(static_cast<WORD>(lParam & 0xFFFF), static_cast<WORD>((lParam >> 16) & 0xFFFF));
}

CWnd* WindowUnder(const CWnd* list, CPoint client) {
    list->ClientToScreen(&client);
    return CWnd::WindowFromPoint(client);
}

}  // namespace

IMPLEMENT_DYNAMIC(CDragListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CDragListCtrl, CListCtrl)
ON_NOTIFY_REFLECT_EX(LVN_BEGINDRAG, &CDragListCtrl::OnBeginDrag)
ON_NOTIFY_REFLECT_EX(NM_SETFOCUS, &CDragListCtrl::OnSetFocusNotify)
ON_NOTIFY_REFLECT_EX(NM_KILLFOCUS, &CDragListCtrl::OnKillFocusNotify)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_MESSAGE(WM_DRAGDROP_ENTER, &CDragListCtrl::OnDragEnter)
ON_MESSAGE(WM_DRAGDROP_LEAVE, &CDragListCtrl::OnDragLeave)
ON_MESSAGE(WM_DRAGDROP_OVER, &CDragListCtrl::OnDragOver)
END_MESSAGE_MAP()

CDragListCtrl::CDragListCtrl() = default;

CDragListCtrl::~CDragListCtrl() = default;

// ---- Rows -------------------------------------------------------------------------------

void CDragListCtrl::FillRows() {
    // Without a record list the rows already shown are left alone.
    if (m_pRowRecords == nullptr || !DeleteAllItems())
        return;
    int row = 0;
    POSITION pos = m_pRowRecords->GetHeadPosition();
    while (pos != nullptr) {
        void* record = m_pRowRecords->GetNext(pos);
        if (record == nullptr)
            continue;
        CStringArray cells;
        // The row number advances only for records that yield cells, so the rows shown have no
        // gaps.
        if (GetRowCells(record, cells))
            InsertRow(cells, row++);
    }
}

void CDragListCtrl::InsertRow(const CStringArray& cells, int row) {
    if (cells.GetSize() == 0)
        return;
    const int item = InsertItem(row, cells[0]);
    if (item < 0)
        return;
    // Cells beyond the columns set up by SetColumns are dropped. The other texts go to the index
    // InsertItem returned, which is where the control really placed the row.
    const INT_PTR count = std::min<INT_PTR>(cells.GetSize(), m_nColumns);
    for (INT_PTR i = 1; i < count; ++i)
        SetItemText(item, static_cast<int>(i), cells[i]);
}

void CDragListCtrl::SetRowSelected(int row, BOOL select) {
    // Only the selected bit changes: the item's text is left as it is, however long.
    auto apply = [&](int item) { SetItemState(item, select ? LVIS_SELECTED : 0, LVIS_SELECTED); };
    // Row -1 stands for every row; the redraw is skipped for an empty list, which has no last
    // index.
    if (row == -1) {
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i)
            apply(i);
        if (count > 0)
            RedrawItems(0, count - 1);
        return;
    }
    apply(row);
    RedrawItems(row, row);
}

// Finds the record by position, walking the list from its head, and gives null for a negative row
// or one past the end.
void* CDragListCtrl::GetRowRecord(int row) const {
    if (m_pRowRecords == nullptr || row < 0)
        return nullptr;
    POSITION at = m_pRowRecords->FindIndex(row);
    return at != nullptr ? m_pRowRecords->GetAt(at) : nullptr;
}

// Moves the selected rows in front of the target row, or to the end when target is negative,
// keeping their relative order. With rows A B C D E, B and D selected and target 2, B is put back
// at 1, D goes in at 2, and the result is A B D C E.
void CDragListCtrl::MoveSelectedRowsTo(int target) {
    if (m_pRowRecords == nullptr || GetItemCount() == 0 || m_nDragSourceRow < 0 ||
        m_nDragSourceRow == target)
        return;
    // The anchor is taken as a record pointer before anything moves, since the target's index can
    // change during the loop.
    void* anchor = target >= 0 ? GetRowRecord(target) : nullptr;
    for (;;) {
        // MoveRow reinserts a row without its selection, so each pass finds the next row still
        // selected and the loop ends. Carrying the selected state over in MoveRow would make it
        // run forever.
        const int r = GetNextItem(-1, LVNI_SELECTED);
        if (r < 0)
            break;
        MoveRowRecord(r, anchor);
        MoveRow(r, target);
        // A row coming from below the target pushes the target row down by one. One coming from
        // above leaves it where it was, since the removal and the insertion cancel out.
        if (target >= 0 && r > target)
            ++target;
    }
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

BOOL CDragListCtrl::MoveRow(int from, int to) {
    const int count = GetItemCount();
    if (from >= count || from < 0)
        return TRUE;
    // Texts are read whole: a cell may hold far more than a path's length.
    const int columns = std::max(m_nColumns, 1);
    // The texts must be copied before DeleteItem discards them. Only texts are carried over; item
    // state such as the selection is lost.
    CStringArray texts;
    for (int c = 0; c < columns; ++c)
        texts.Add(GetItemText(from, c));
    DeleteItem(from);
    const int at = corvane::controls::MoveRowInsertIndex(from, to, count);
    const int item = InsertItem(at, texts[0]);
    if (item < 0)
        return TRUE;
    for (int c = 1; c < columns; ++c)
        SetItemText(item, c, texts[c]);
    return TRUE;
}

int CDragListCtrl::MoveRowRecord(int index, void* anchor) {
    if (m_pRowRecords != nullptr)
        corvane::controls::MoveRecordBefore(*m_pRowRecords, index, anchor);
    return 0;
}

// ---- Columns ----------------------------------------------------------------------------

BOOL CDragListCtrl::SetColumns(const CStringArray& headings, const CUIntArray& widths,
                               const CDWordArray& formats) {
    const INT_PTR n = headings.GetSize();
    // The three arrays describe the same columns index by index, so unequal lengths are refused
    // before anything changes.
    if (n == 0 || widths.GetSize() != n || formats.GetSize() != n)
        return FALSE;
    m_columnFormats.Copy(formats);
    m_nColumns = 0;
    for (INT_PTR i = 0; i < n; ++i) {
        ++m_nColumns;
        // Headings are always left-aligned; the formats are only stored, for GetColumnFormat to
        // return.
        InsertColumn(static_cast<int>(i), headings[i], LVCFMT_LEFT, static_cast<int>(widths[i]),
                     static_cast<int>(i));
    }
    return TRUE;
}

BOOL CDragListCtrl::SetColumnsWithDefaultFormats(const CStringArray& headings,
                                                 const CUIntArray& widths) {
    if (headings.GetSize() == 0 || headings.GetSize() != widths.GetSize())
        return FALSE;
    CDWordArray formats;
    // -1 marks a column without a format of its own, the same value GetColumnFormat gives for a
    // column out of range.
    for (INT_PTR i = 0; i < headings.GetSize(); ++i)
        formats.Add(static_cast<DWORD>(-1));
    return SetColumns(headings, widths, formats);
}

BOOL CDragListCtrl::LoadColumnHeadings(const CUIntArray& headingIds, const CUIntArray& widths) {
    if (headingIds.GetSize() == 0 || headingIds.GetSize() != widths.GetSize())
        return FALSE;
    CStringArray headings;
    corvane::controls::LoadHeadingTexts(headingIds, headings);
    return SetColumnsWithDefaultFormats(headings, widths);
}

void CDragListCtrl::SetColumnImageMap(int column, const std::map<std::string, int>& map) {
    if (column < 0)
        return;
    // Grows the table as needed; columns skipped on the way get empty maps, for which GetCellImage
    // answers 0.
    if (m_columnImageMaps.size() <= static_cast<size_t>(column))
        m_columnImageMaps.resize(static_cast<size_t>(column) + 1);
    m_columnImageMaps[static_cast<size_t>(column)] = map;
}

DWORD CDragListCtrl::GetColumnFormat(int column) const {
    if (column < 0 || column >= m_columnFormats.GetSize())
        return static_cast<DWORD>(-1);
    return m_columnFormats[column];
}

int CDragListCtrl::GetCellImage(int column, const CString& text) const {
    if (column < 0 || static_cast<size_t>(column) >= m_columnImageMaps.size())
        return 0;
    const auto& map = m_columnImageMaps[static_cast<size_t>(column)];
    // The whole cell text is the key and must match exactly, case included; no match gives image
    // 0.
    const auto it = map.find(std::string(static_cast<LPCSTR>(text)));
    return it != map.end() ? it->second : 0;
}

// ---- Frame ------------------------------------------------------------------------------

CRect CDragListCtrl::FrameRect() const {
    CRect r;
    GetWindowRect(&r);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&r);
    // The frame lies two pixels outside the control, on the parent's surface, so the parent's
    // device context paints it and the parent's repaint removes it.
    r.InflateRect(2, 2);
    return r;
}

void CDragListCtrl::PaintFrame() {
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    const CRect r = FrameRect();
    CClientDC dc(parent);
    CBrush black(RGB(0, 0, 0));
    dc.FrameRect(&r, &black);
}

void CDragListCtrl::EraseFrame() {
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    const CRect r = FrameRect();
    // Invalidates just the four one-pixel edges, so the parent does not repaint the whole area
    // behind the list.
    const CRect strips[] = {
        CRect(r.left, r.top, r.right, r.top + 1),
        CRect(r.left, r.bottom - 1, r.right, r.bottom),
        CRect(r.left, r.top, r.left + 1, r.bottom),
        CRect(r.right - 1, r.top, r.right, r.bottom),
    };
    for (const CRect& strip : strips)
        parent->InvalidateRect(&strip, TRUE);
}

// ---- Overridables -----------------------------------------------------------------------

void CDragListCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}

// Until a subclass overrides this, FillRows adds no rows.
BOOL CDragListCtrl::GetRowCells(void*, CStringArray&) {
    return FALSE;
}

// Null means there is nothing to drop, and OnLButtonUp then posts nothing.
void* CDragListCtrl::PrepareDragData(CPoint, UINT) {
    return nullptr;
}

void CDragListCtrl::QueryDropTarget(int x, int y) {
    CPoint screen(x, y);
    ClientToScreen(&screen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (target != nullptr)
        SendMessageToAncestors(target->GetSafeHwnd(), WM_DRAGDROP_ENTER, 0,
                               PackScreenPoint(screen));
}

void CDragListCtrl::NotifyDragLeave(int x, int y) {
    CWnd* target = WindowUnder(this, CPoint(x, y));
    if (target != nullptr)
        SendMessageToAncestors(target->GetSafeHwnd(), WM_DRAGDROP_LEAVE, 0, 0);
}

BOOL CDragListCtrl::NotifyDragMove(int x, int y) {
    CPoint screen(x, y);
    ClientToScreen(&screen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (target == nullptr)
        return FALSE;
    // A nonzero answer means the target scrolled under the cursor, as OnDragOver reports;
    // OnMouseMove uses it to decide whether to draw the drag rectangle again.
    return target->SendMessage(WM_DRAGDROP_OVER, 0, PackScreenPoint(screen)) != 0;
}

void CDragListCtrl::PostDropData(CWnd* target, void* data) {
    // The data is posted, so the target handles it after the button-up handler has finished; the
    // pointer must stay valid until then.
    if (target != nullptr)
        PostMessageToAncestors(target->GetSafeHwnd(), WM_DRAGDROP_DATA, 0,
                               reinterpret_cast<LPARAM>(data));
}

// ---- Messages ---------------------------------------------------------------------------

BOOL CDragListCtrl::PreTranslateMessage(MSG* pMsg) {
    // Handled only while the list itself has the focus, so a child window being typed in keeps its
    // Delete key.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE && CWnd::GetFocus() == this) {
        SendMessage(WM_GRIDLIST_DELETE, 0, 0);
        return TRUE;
    }
    return CListCtrl::PreTranslateMessage(pMsg);
}

BOOL CDragListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    } else if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    } else {
        return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult != nullptr)
        *pResult = TRUE;
    return TRUE;
}

BOOL CDragListCtrl::OnSetFocusNotify(NMHDR*, LRESULT* pResult) {
    PaintFrame();
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 4),
                            reinterpret_cast<LPARAM>(GetSafeHwnd()));
    *pResult = 1;
    // TRUE marks the reflected notification as handled, so it is not passed on to the parent; the
    // posted command tells the parent instead.
    return TRUE;
}

BOOL CDragListCtrl::OnKillFocusNotify(NMHDR*, LRESULT* pResult) {
    EraseFrame();
    *pResult = 0;
    return TRUE;
}

BOOL CDragListCtrl::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
    if (!m_bDragEnabled) {
        m_bDragging = FALSE;
        // FALSE lets the parent still receive the notification when dragging is off here.
        return FALSE;
    }
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    m_bDragging = TRUE;
    m_dragRect.m_bStacked = GetSelectedCount() > 1;
    m_nDragSourceRow = nm->iItem;
    const CPoint action(nm->ptAction);
    CRect bounds;
    GetItemRect(m_nDragSourceRow, &bounds, LVIR_BOUNDS);
    CRect client;
    GetClientRect(&client);
    // Rows wider than the view are cut to the client width, so the drag rectangle does not stretch
    // past the list.
    if (bounds.Width() > client.Width()) {
        bounds.left = client.left;
        bounds.right = client.right;
    }
    // Assigns only the coordinates through the base class, leaving the stacked flag set above
    // intact.
    static_cast<CRect&>(m_dragRect) = bounds;
    m_dragRect.Begin(action, this);
    m_lastDragPoint = action;
    QueryDropTarget(action.x, action.y);
    // With the capture held, mouse moves and the button release reach this list even when the
    // cursor is over another window.
    SetCapture();
    *pResult = 1;
    return TRUE;
}

void CDragListCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bDragging) {
        CListCtrl::OnMouseMove(nFlags, point);
        return;
    }
    // The rectangle was left erased after a scroll, so this move only draws it again.
    if (m_bFeedbackHidden) {
        m_bFeedbackHidden = FALSE;
        m_dragRect.Draw();
    } else {
        m_dragRect.MoveTo(point);
    }
    CWnd* under = WindowUnder(this, point);
    CWnd* before = WindowUnder(this, m_lastDragPoint);
    if (under == before) {
        if (under != nullptr) {
            CPoint there = point;
            ClientToScreen(&there);
            under->ScreenToClient(&there);
            CRect client;
            under->GetClientRect(&client);
            if (!corvane::controls::InDragScrollZone(there.y, client.Height())) {
                NotifyDragMove(point.x, point.y);
            } else {
                // Near the top or bottom edge the target may scroll, which would carry the
                // rectangle's pixels along, so it is taken off first and put back only if nothing
                // scrolled.
                m_dragRect.Draw();  // erase
                if (NotifyDragMove(point.x, point.y)) {
                    m_bFeedbackHidden = TRUE;
                } else {
                    m_bFeedbackHidden = FALSE;
                    m_dragRect.Draw();
                }
            }
        }
    } else {
        // The old window is told first, at the last point inside it, so its marker is gone before
        // the new window draws one.
        NotifyDragLeave(m_lastDragPoint.x, m_lastDragPoint.y);
        QueryDropTarget(point.x, point.y);
    }
    m_lastDragPoint = point;
}

void CDragListCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bDragging) {
        CListCtrl::OnLButtonUp(nFlags, point);
        return;
    }
    m_bDragging = FALSE;
    // Erases the target's marker before any row moves, while the layout it was drawn on is
    // unchanged.
    NotifyDragLeave(m_lastDragPoint.x, m_lastDragPoint.y);
    // Puts a hidden rectangle back so that End starts from the same drawn state as after an
    // ordinary move.
    if (m_bFeedbackHidden) {
        m_bFeedbackHidden = FALSE;
        m_dragRect.Draw();
    }
    m_dragRect.End();
    ::ReleaseCapture();
    if (!m_bDropsAccepted) {
        CListCtrl::OnLButtonUp(nFlags, point);
        return;
    }
    // A drop the owners refuse is dropped silently.
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    const UINT control = (nFlags & MK_CONTROL) != 0 ? MK_CONTROL : 0;
    if (target == this) {
        const int hit = HitTest(point);
        // Dropping a row on itself or on the row below would leave it in place: row 2 inserted
        // before 2 or 3 stays at 2. A miss gives -1, which passes the test and moves the rows to
        // the end. With Ctrl held the rows go through the data route instead, as for a drop on
        // another window.
        if (m_nDragSourceRow >= 0 && hit != m_nDragSourceRow && hit != m_nDragSourceRow + 1) {
            if (control != 0) {
                if (void* data = PrepareDragData(screen, control))
                    PostDropData(this, data);
            } else if (m_bReorderEnabled) {
                MoveSelectedRowsTo(hit);
                UpdateWindow();
                // Sent after both rows and records are in their new order, so a receiver can read
                // either.
                SendMessageToAncestors(GetSafeHwnd(), WM_DRAGDROP_REORDERED, 0, 0);
            }
        }
        SetFocus();
    } else if (target != nullptr) {
        if (void* data = PrepareDragData(screen, control))
            PostDropData(target, data);
    }
    CListCtrl::OnLButtonUp(nFlags, point);
}

void CDragListCtrl::OnRButtonUp(UINT, CPoint) {
    Default();
}

CRect CDragListCtrl::MarkerRect(CPoint point) const {
    const int count = GetItemCount();
    const int hit = HitTest(point);
    CRect hitBounds, lastBounds;
    if (hit >= 0)
        GetItemRect(hit, &hitBounds, LVIR_BOUNDS);
    if (count > 0)
        GetItemRect(count - 1, &lastBounds, LVIR_BOUNDS);
    return corvane::controls::DropMarkerRect(point.y, hit, count, hitBounds, lastBounds);
}

void CDragListCtrl::DrawMarker() {
    // DrawFocusRect inverts pixels, so a second call with the same drop point and layout erases
    // the marker. To erase it, call this before m_dropPoint changes or the list scrolls.
    const CRect r = MarkerRect(m_dropPoint);
    if (r.IsRectEmpty())
        return;
    CClientDC dc(this);
    dc.DrawFocusRect(&r);
    CRect taller = r;
    taller.InflateRect(0, 1);
    dc.DrawFocusRect(&taller);
}

LRESULT CDragListCtrl::OnDragEnter(WPARAM, LPARAM lParam) {
    if (m_bDropsAccepted) {
        CPoint point = UnpackScreenPoint(lParam);
        ScreenToClient(&point);
        m_dropPoint = point;
        m_bMarkerShown = TRUE;
        DrawMarker();
    }
    return 0;
}

LRESULT CDragListCtrl::OnDragLeave(WPARAM, LPARAM) {
    if (m_bDropsAccepted && m_bMarkerShown)
        DrawMarker();
    return 0;
}

LRESULT CDragListCtrl::OnDragOver(WPARAM, LPARAM lParam) {
    if (!m_bDropsAccepted)
        return 0;
    // Erases the marker at the old drop point, which must happen before the point is replaced
    // below.
    if (m_bMarkerShown)
        DrawMarker();
    CPoint point = UnpackScreenPoint(lParam);
    ScreenToClient(&point);
    m_dropPoint = point;
    const int count = GetItemCount();
    const int hit = HitTest(point);
    const int top = GetTopIndex();
    int h = 0;
    if (hit >= 1) {
        CRect bounds;
        GetItemRect(hit, &bounds, LVIR_BOUNDS);
        h = bounds.Height();
    }
    // Looks one row height further down to learn whether a row is visible beneath the hit one.
    // Without a hit, or on row 0, the height stays 0, and EdgeRowToReveal returns -1 for those
    // rows whatever the answer.
    const bool rowBelow = HitTest(CPoint(point.x, point.y + h)) >= 0;
    const corvane::controls::DragOverResult step = corvane::controls::DragOverStep(
        m_bMarkerShown != FALSE, hit, count, top, rowBelow, [this](int row) {
            // A scroll is recognised by a changed top index, since EnsureVisible leaves the view
            // alone when the row already shows, even partly.
            const int before = GetTopIndex();
            EnsureVisible(row, TRUE);
            return GetTopIndex() != before;
        });
    m_bMarkerShown = step.markerShown ? TRUE : FALSE;
    // Drawn after any scrolling, so the marker's position comes from the rows as they now stand.
    if (m_bMarkerShown)
        DrawMarker();
    return step.scrolled ? 1 : 0;
}
