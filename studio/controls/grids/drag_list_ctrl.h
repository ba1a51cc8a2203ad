#pragma once
// CDragListCtrl: the studio's report-style list. Item i shows the record at position i of a
// record list that the owning window keeps; the list turns records into cell texts through
// GetRowCells and never interprets them otherwise. Rows can be dragged to reorder them or to
// hand them to another window, which learns of the drag through the WM_DRAGDROP_ messages
// below and decides for itself whether and how it takes the drop. While something is dragged
// over the list it shows a drop marker and scrolls at its top and bottom rows.
//
// Every change the user asks for is first offered up the window chain (WM_ACTIONEDIT_QUERY,
// refused when nobody answers non-zero) and announced afterwards (WM_ACTIONMODIFIED).
//
// GUI thread only.

#include <map>
#include <string>
#include <vector>

#include "platform/afx/list_ctrl.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"
#include "studio/controls/control_messages.h"
#include "studio/services/drag_focus_rect.h"

namespace corvane::controls {

// Above this many pixels from the client top the pointer is over the header strip, where no
// drop marker is shown.
constexpr int kHeaderStripHeight = 16;
// A drag step closer than this to the client top, or than kBottomScrollZone to the bottom,
// may scroll the window under the pointer.
constexpr int kTopScrollZone = 40;
constexpr int kBottomScrollZone = 25;

// Where the drop marker goes for a point y: nothing over the header strip or in an empty
// list; a 2-pixel strip across the top of the hit row; with no row hit, a strip around the
// bottom edge of the last row. Bounds are the rows' bounds rectangles.
CRect DropMarkerRect(int y, int hitRow, int rowCount, const CRect& hitBounds,
                     const CRect& lastRowBounds);

// Whether a drag step at y (client coordinates of the window under the pointer) is in one of
// its edge zones, where the step may scroll that window.
bool InDragScrollZone(int y, int clientHeight);

// The row a drag resting over the edge row should bring into view, or -1: the row after the
// last visible row (hit, when no row lies one row height further down), or the row before
// the top row. Row 0 never scrolls.
int EdgeRowToReveal(int hitRow, int rowCount, int topRow, bool rowBelowHit);

// The marker flag and answer of one drag-over step, given the flag before the step. reveal
// makes a row visible and tells whether that scrolled. Scrolling hides the marker for one
// step, so a pointer resting on the edge row advances one row every second step.
struct DragOverResult {
    bool markerShown;
    bool scrolled;
};
template <typename Reveal>
DragOverResult DragOverStep(bool markerShown, int hitRow, int rowCount, int topRow,
                            bool rowBelowHit, Reveal reveal) {
    const int edgeRow = EdgeRowToReveal(hitRow, rowCount, topRow, rowBelowHit);
    if (edgeRow >= 0) {
        if (!markerShown)
            return {true, false};
        if (reveal(edgeRow))
            return {false, true};
        return {true, false};
    }
    if (hitRow >= 0 && hitRow >= topRow)
        return {true, false};
    return {markerShown, false};
}

// Where MoveRow re-inserts row from for a drop before row to (to < 0: after the last row),
// counted after the row was taken out.
int MoveRowInsertIndex(int from, int to, int rowCount);

// Takes the record at index out of the list and links it again just before anchor, or at the
// tail when anchor is null or no longer in the list. Nothing for a negative index, an index
// past the list or a null record there. The record itself is kept.
void MoveRecordBefore(CPtrList& records, int index, void* anchor);

// One heading per string resource: id 0, or an id that no module holds, gives "".
void LoadHeadingTexts(const CUIntArray& ids, CStringArray& headings);

}  // namespace corvane::controls

class CDragListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CDragListCtrl)
public:
    CDragListCtrl();
    ~CDragListCtrl() override;

    // Rows. Without a record list, filling and moving do nothing.
    void FillRows();
    void InsertRow(const CStringArray& cells, int row);
    // Row -1: every row.
    void SetRowSelected(int row, BOOL select);
    void* GetRowRecord(int row) const;
    void MoveSelectedRowsTo(int target);

    // Columns: FALSE, changing nothing, unless the arrays have the same, non-zero size.
    // Existing columns stay (the new ones go in front of them).
    BOOL SetColumns(const CStringArray& headings, const CUIntArray& widths,
                    const CDWordArray& formats);
    BOOL SetColumnsWithDefaultFormats(const CStringArray& headings, const CUIntArray& widths);
    BOOL LoadColumnHeadings(const CUIntArray& headingIds, const CUIntArray& widths);
    // Shows, in an image column (format not -1), the image the text maps to (0 when absent).
    void SetColumnImageMap(int column, const std::map<std::string, int>& map);
    int GetColumnCount() const { return m_nColumns; }
    DWORD GetColumnFormat(int column) const;
    int GetCellImage(int column, const CString& text) const;

    // The one-pixel frame around the list, drawn in the parent while the list has the focus.
    void PaintFrame();
    void EraseFrame();
    // The frame's rectangle in the parent's client coordinates.
    CRect FrameRect() const;

    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual BOOL GetRowCells(void* record, CStringArray& cells);
    virtual void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag);
    virtual void QueryDropTarget(int x, int y);
    virtual void NotifyDragLeave(int x, int y);
    virtual BOOL NotifyDragMove(int x, int y);
    virtual void PostDropData(CWnd* target, void* data);
    virtual BOOL MoveRow(int from, int to);
    virtual int MoveRowRecord(int index, void* anchor);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    CDragFocusRect m_dragRect;
    BOOL m_bDragging = FALSE;
    BOOL m_bDragEnabled = TRUE;
    BOOL m_bDropsAccepted = TRUE;
    BOOL m_bReorderEnabled = TRUE;
    BOOL m_bMarkerShown = FALSE;
    BOOL m_bFeedbackHidden = FALSE;
    CPoint m_dropPoint;
    CPoint m_lastDragPoint;
    int m_nDragSourceRow = -1;
    int m_nColumns = 0;
    // The owner's list of records (void* to class-library objects); the owner keeps it.
    CPtrList* m_pRowRecords = nullptr;
    CDWordArray m_columnFormats;
    std::vector<std::map<std::string, int>> m_columnImageMaps;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void DrawMarker();
    CRect MarkerRect(CPoint point) const;

    BOOL OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnSetFocusNotify(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnKillFocusNotify(NMHDR* pNMHDR, LRESULT* pResult);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    LRESULT OnDragEnter(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragOver(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
