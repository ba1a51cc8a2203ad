#pragma once
// CDragandDropListBox: the studio's base list box. The selected entries can be dragged to a new
// place inside the list or onto another window (which learns of the drag through the
// WM_DRAGDROP_ messages and takes the data posted with WM_DRAGDROP_DATA); drags from other
// windows show an insertion mark and scroll the list at its edges; Delete, Edit > Delete and the
// context menu delete the selection; a one-pixel frame surrounds the list in its parent while it
// has the focus. Optionally an owner's list of records mirrors the entries one to one; the list
// moves records with their entries and deletes the records of the entries it deletes.
//
// Every change the user asks for is first offered up the window chain (WM_ACTIONEDIT_QUERY,
// refused when nobody answers non-zero) and announced afterwards (WM_ACTIONMODIFIED).
//
// The placement rules (drop position and insertion mark, the order after a move, the drag
// rectangles, the focus frame) are plain functions below, so they can be checked without a
// window. GUI thread only.

#include <vector>

#include "platform/afx/list_box.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "studio/controls/control_messages.h"
#include "studio/shell/core/command_ids.h"

class CDSPref;

namespace corvane::controls {

// The drop point's x while no drag from another window is over the list.
constexpr int kNoDropPoint = -666;

// A place among the entries: the insertion index (-1: none) and the rectangle of the entry the
// mark is drawn at.
struct ListDropSpot {
    int index = -1;
    CRect rect;
};

// Where a point (client coordinates) falls between the entries. The entries from `first` on
// are tested while they start inside the client area; the one that holds the point gives its
// own index when the point is in its upper half (or the entry reaches below the client area),
// else the next index (count after the last entry). With belowLast set, a point in the client
// area below the last entry gives count with the last entry's rectangle. itemRect(index, rect)
// answers false when the rectangle cannot be read.
template <typename ItemRect>
ListDropSpot FindListDropSpot(CPoint point, int first, int count, const CRect& client,
                              bool belowLast, ItemRect itemRect) {
    ListDropSpot spot;
    if (count <= 0)
        return spot;
    for (int i = first < 0 ? 0 : first; i < count; ++i) {
        CRect r;
        if (!itemRect(i, r))
            return spot;
        if (r.top >= client.bottom)
            break;
        if (!r.PtInRect(point))
            continue;
        if (point.y < r.top + (r.bottom - r.top) / 2 || r.bottom > client.bottom) {
            spot.index = i;
            spot.rect = r;
        } else if (i + 1 < count) {
            spot.index = i + 1;
            if (!itemRect(i + 1, spot.rect))
                spot.index = -1;
        } else {
            spot.index = count;
            spot.rect = r;
        }
        return spot;
    }
    if (!belowLast || !client.PtInRect(point))
        return spot;
    CRect last;
    if (itemRect(count - 1, last) && point.y >= last.bottom) {
        spot.index = count;
        spot.rect = last;
    }
    return spot;
}

// The insertion mark of a spot: a 2-pixel line across the top of the entry, or around the
// bottom edge of the last entry for the end of the list; empty for no spot.
CRect InsertionMarkRect(const ListDropSpot& spot, int count);

// The order after the selected entries (ascending indexes) move in front of the entry at
// destination (count or beyond, or below 0: to the end): element i is the old index of the
// entry that ends at index i. The moved entries keep their order, also when the destination is
// one of them. *firstMoved receives the new index of the first moved entry.
std::vector<int> MoveOrder(int count, const std::vector<int>& selected, int destination,
                           int* firstMoved);

// The outlines shown while `dragged` entries are dragged: the rectangle, then each further one
// 3 pixels right of and 3 above the one before; at most three.
std::vector<CRect> DragOutlines(const CRect& rect, int dragged);

// The focus frame around a list whose window occupies `window` (parent's client coordinates):
// 2 pixels outside it, kept one pixel inside the parent's client area on every side.
CRect ListFocusFrameRect(const CRect& window, const CRect& parentClient);

// The text height (tmHeight) of the list's font; 0 when it cannot be read.
int ListTextHeight(CWnd* list);

// Screen points travel in lParam as two unsigned 16-bit halves, x in the low one.
LPARAM PackDragPoint(CPoint screen);
CPoint UnpackDragPoint(LPARAM lParam);

}  // namespace corvane::controls

class CDragandDropListBox : public CListBox {
    DECLARE_DYNCREATE(CDragandDropListBox)
public:
    CDragandDropListBox();
    ~CDragandDropListBox() override;

    // Drag protocol, towards the window under a client point of this list.
    virtual LRESULT QueryDropTarget(int x, int y);
    virtual LRESULT NotifyDragLeave(int x, int y);
    virtual BOOL NotifyDragMove(int x, int y);
    // Insert Meta Tag and Insert Custom Column land here; the base does nothing.
    virtual void OnListCommand(UINT id);
    // Rebuilds the entries from the records, keeping the top index where it can.
    virtual void Refill(int topIndex);
    // Moves the selected entries (and their records) in front of the entry at index.
    virtual void MoveSelectionTo(int index);
    // The data posted to the drop target; 0 from the base.
    virtual DWORD_PTR PrepareDragData(CPoint screenPoint, BOOL copy);
    virtual void PostDropData(CWnd* target, DWORD_PTR data);
    virtual CString GetItemText(CObject* record);
    virtual DWORD_PTR GetRecordItemData(CObject* record);
    // 0, or -1 when refused or not confirmed.
    virtual int DeleteSelection(UINT promptId, LPARAM ignored);
    virtual LRESULT OnDragEnter(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDragLeave(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDragOver(WPARAM wParam, LPARAM lParam);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    void SetDrawDragInSelf(BOOL inSelf) { m_bDrawDragInSelf = inSelf; }
    CObject* GetItemRecord(int index) const;
    int AddItem(LPCSTR text, DWORD_PTR data);
    int InsertItem(int index, LPCSTR text, DWORD_PTR data);
    BOOL RemoveItemByData(DWORD_PTR data);
    // -1 when no entry holds the point.
    int ItemFromPoint(CPoint point) const;
    int GetDropIndex(CPoint screenPoint) const;
    int GetFirstSelected() const;
    void SelectOnly(int index);
    void MoveItem(int from, int to);
    void PaintFrame();
    // Takes the definition's name, or refuses a second data source with a message; makes the
    // definition the data-source view's current one.
    BOOL SetDataSource(const CDSPref* definition);

    // The selected indexes in ascending order (single selection: the current one, if any).
    std::vector<int> SelectedIndexes() const;
    // The insertion spot for a client point (drop position rule, entries below the last one
    // counting as the end).
    corvane::controls::ListDropSpot DropSpotAt(CPoint client) const;
    // Rebuilds the entries (and the records) in the order given by MoveOrder, in one pass.
    void ApplyOrder(const std::vector<int>& order);

    CPoint m_lastDragPoint;
    BOOL m_bAcceptDrop = TRUE;
    BOOL m_bTargetScrolled = FALSE;
    CPoint m_dropPoint{corvane::controls::kNoDropPoint, 0};
    CObList* m_pItemList = nullptr;
    CPoint m_pressPoint;
    int m_nAnchor = -1;
    int m_nDragCount = 0;
    CRect m_dragRect;  // screen coordinates
    BOOL m_bTracking = FALSE;
    BOOL m_bSingleSelection = FALSE;
    BOOL m_bDrawDragInSelf = TRUE;
    BOOL m_bAllowReorder = TRUE;
    BOOL m_bDragging = FALSE;
    BOOL m_bPressSelected = TRUE;
    BOOL m_bFrame = TRUE;
    CString m_strDataSource;
    BOOL m_bOfferCustomColumn = FALSE;
    BOOL m_bOfferMetaTag = FALSE;
    BOOL m_bAllowDelete = TRUE;

protected:
    // The entry under a client point with its rectangle clipped to the client area; the count
    // for a point below the last entry; -1 elsewhere.
    int PressedEntry(CPoint point, CRect* rect) const;
    void DrawDragOutlines();
    void DrawInsertionMark();
    void EraseInsertionMark();
    void EraseFrame();
    BOOL AskChange();
    void NotifyModified();

    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    BOOL OnSetFocusReflect();
    BOOL OnKillFocusReflect();
    void OnEditDelete();
    void OnInsertMetaTag();
    void OnInsertCustomColumn();
    LRESULT OnDragEnterMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragLeaveMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragOverMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGridListDelete(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The insertion mark as drawn, so that it is erased where it was even when the list
    // scrolled since.
    CRect m_markRect;
    BOOL m_bMarkShown = FALSE;
};
