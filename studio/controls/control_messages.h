#pragma once
// The controls' private window messages. Most travel up the window chain (sent with
// SendMessageToAncestors, or posted to every level with PostMessageToAncestors); the comments
// give wParam and lParam and, where it matters, the answer.

#include "platform/win32/win_types.h"

// The hyperlink was clicked (control id, 0), to its parent.
constexpr UINT WM_HYPERLINK_CLICKED = 0x0465;
// The in-place combo applies its placement once more (0, rectangle allocated by the sender and
// freed by the handler).
constexpr UINT WM_HITSCOMBO_PLACE = 0x0471;

// The cell tree's editors and notices.
constexpr UINT WM_TREEDLX_TEXTCHANGED = 0x0BCB;  // (0, 0): commit the cell now
constexpr UINT WM_TREEDLX_TAB = 0x0BCC;          // (Shift held, the editor)
constexpr UINT WM_TREEDLX_EDITREADY = 0x0BCD;    // (0, 0): the editors are made
constexpr UINT WM_TREEDLX_KILLFOCUS = 0x0BCE;    // (0, window getting the focus)
constexpr UINT WM_TREEDLX_ENDEDIT =
    0x0BCF;  // check tree: (its window, item); editors: (1 Enter / 0 Escape, 0)
constexpr UINT WM_TREEDLX_CELLCHANGED = 0x0FAF;  // (column, item)
constexpr UINT WM_TREEDLX_BEGINEDIT = 0x0FB0;    // (column, item)

// The drag protocol. A drag enters the window: (drag-data word, pointer's screen point with x
// in the low word and y in the high word); non-zero accepts. The word tells the kind of data.
constexpr UINT WM_DRAGDROP_ENTER = 0x1794;
constexpr WPARAM kDragDataRows = 0;
constexpr WPARAM kDragDataVariables = 8;
constexpr WPARAM kDragDataDataSource = 0x80;
// The drag left the window or ended (0, 0).
constexpr UINT WM_DRAGDROP_LEAVE = 0x1795;
// The drag moves over the window (0 or the dragged items, screen point); a row list answers 1
// when it scrolled, a tree 0 (no drop), -1 (drop) or the item to highlight.
constexpr UINT WM_DRAGDROP_OVER = 0x17A2;
// Posted at a drop to the window under the drop point and each ancestor (0, the data or 0).
constexpr UINT WM_DRAGDROP_DATA = 0x178A;
// A drag tree's drop inside itself (item under the drop point, zero-ended item array).
constexpr UINT WM_DRAGDROP_MOVE = 0x1788;
// Entries of a list were reordered (0, 0), sent up from the list.
constexpr UINT WM_DRAGDROP_REORDERED = 0x1798;
// A drag tree asks its owners before a drag (0, zero-ended item array); non-zero allows it.
constexpr UINT WM_DRAGDROP_BEGIN = 0x17AE;
// A drag tree's default drop notice (0, the window under the drop point).
constexpr UINT WM_DRAGDROP_DROP = 0x17AF;
// A drag tree asks its owners for the drag-data word (0, 0).
constexpr UINT WM_DRAGDROP_GETDATA = 0x17B1;
// Actions were dropped (0, the CActionItemSet with the drop's screen point); posted to the
// window under the drop point and each ancestor.
constexpr UINT WM_DROPACTIONS = 0x17A9;
// The drag-data word of actions (a drag out of an action tree, or a palette tool).
constexpr WPARAM kDragDataActions = 1;

// Delete the selected rows (question's string id or 0, 0): 1 handled, 0 refused. From a
// grid's parent up: rows were deleted.
constexpr UINT WM_GRIDLIST_DELETE = 0x178E;
// The in-place combo's choice was made (0, 0), to the combo and up.
constexpr UINT WM_GRIDLIST_COMBOPICK = 0x178F;
// A drop gave the grid its current table (0, 0), posted to the grid's parent.
constexpr UINT WM_GRIDLIST_TABLESET = 0x1792;
// Move the in-place editor over its cell again (0, 0), posted to the grid itself.
constexpr UINT WM_GRIDLIST_PLACEEDITOR = 0x17A4;
// An in-place editor lost the focus (0, 0), from the editor up.
constexpr UINT WM_INPLACE_KILLFOCUS = 0x1799;

// The change protocol: may the data change? (0, 0), from the control up, non-zero = yes; and
// a change was made (0, 0), the same way.
constexpr UINT WM_ACTIONEDIT_QUERY = 0x179F;
constexpr UINT WM_ACTIONMODIFIED = 0x179A;

// The grey-items combo: a grey item was chosen (0, 0), posted to the combo itself; a normal
// item was chosen (0, 0), posted to its parent.
constexpr UINT WM_GREYCOMBO_REJECT = 0x17A7;
constexpr UINT WM_GREYCOMBO_SELCHANGE = 0x17A8;

// The assignment grid and its editors: an assignment cell edit ended (0, 0), posted up; a drop
// on the grid (0, the data-source clipboard), posted like WM_DRAGDROP_DATA.
constexpr UINT WM_ASSIGN_EDITDONE = 0x17AB;
constexpr UINT WM_ASSIGN_DROPDATA = 0x17AC;

// Registered message by which the cell tree asks an owner-made editor for its text (0, string
// to fill).
constexpr const char* kTreeDlxGetTextMessage = "WM_TREEDLX_GETTEXT";
