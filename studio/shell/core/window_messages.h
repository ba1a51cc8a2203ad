#pragma once
// The studio's private window messages, each number under one name: whoever sends one and the
// window that handles it name it from here (a core may name one too, for its window to send).
// Most travel up the window chain (sent with SendMessageToAncestors, or posted to every level
// with PostMessageToAncestors); the comments give wParam and lParam and, where it matters, the
// answer. A new message takes a free number here; two messages of unrelated windows that share
// a number write the second as the first's name, so the sharing shows.
// tests/layering/check_command_ids.py refuses a bare message number elsewhere and a second name
// for one.

#include "platform/win32/win_types.h"

// ---- The controls ------------------------------------------------------------------------------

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
// Sent by an item view to the window its tree items were dropped on (0, CList of the
// CItemViewNode pointers of the dragged items, valid during the call).
constexpr UINT WM_ITEMVIEW_DROPNODES = 0x1789;

// Delete the selected rows (question's string id or 0, 0): 1 handled, 0 refused. From a
// grid's parent up: rows were deleted. The main frame's Edit > Delete sends it to a focused
// list.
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

// ---- The actions windows and their editors -----------------------------------------------------

// Open the editor of the item in lParam, or of the tree's selected item when 0; posted to an
// actions window.
constexpr UINT WM_OPENACTIONEDITOR = 0x1797;
// To an actions window (flag, 0): the document is marked modified and refreshed.
constexpr UINT WM_ACTIONSCHANGED = 0x17EC;
// An editor frame asks its editor before closing (0, 0): 0 refuses the close.
constexpr UINT kEditorLeaveRequest = 0x18B4;
// Posted by an object editor to itself after its first display: its name boxes' lists are
// filled from the file then, when the file's actions are all loaded.
constexpr UINT WM_FILLVARIABLENAMES = 0x0BC8;
// Posted by the Call Method editor to itself: put the default instance variable in.
constexpr UINT WM_SETDEFAULTOBJECTVARIABLE = 0x0BC9;
// The class file's method tree to its parent view: show the selected methods (0, 0); and before
// a rename opens (the name as text, 0): 0 refuses.
constexpr UINT WM_METHODSELCHANGED = 0x17ED;
constexpr UINT WM_METHODRENAME_QUERY = 0x17EE;

// The Search action's editor: from the Select page up its parents, the group criteria were shown
// (1) or hidden (0).
constexpr UINT WM_SHOWGROUPCRITERIA = 0x178C;
// Posted by a search or query results sheet to itself: lay the newly shown page out.
constexpr UINT WM_SEARCHSHEET_LAYOUT = 0x1793;
// Posted by the search sheet to itself: apply the editable flag after creation; and once a drop
// has been taken, propose the joins the drop asked for.
constexpr UINT WM_SEARCHSHEET_INIT = 0x713;
constexpr UINT WM_SEARCHSHEET_PENDINGJOINS = 0x714;
// The SQL query results page's selection changed.
constexpr UINT WM_SQLRESULTS_SELCHANGE = 0x17A6;
// The field properties dialog, posted to itself: the focus entered the name or value edit.
constexpr UINT WM_EDIT_FOCUSED = 0x17A5;

// ---- The text editors --------------------------------------------------------------------------

// The main frame's Edit > Goto, sent to the focused editor view.
constexpr UINT kGotoLineMessage = 0x17B5;
// The snippet attributes' list to its parent after the user dragged the divider (its new x, 0).
constexpr UINT WM_ATTRIBLIST_DIVIDERMOVED = WM_TREEDLX_TEXTCHANGED;

// ---- The shell ---------------------------------------------------------------------------------

// Rename what the focused window has selected (0, 0), posted to it by the main frame.
constexpr UINT WM_RENAME_SELECTED = 0x179C;
// Posted once to the main frame after the splash screen has gone.
constexpr UINT WM_SHOW_STARTUP_TIP = 0x17B2;
// The build output pane's step message, posted to itself.
constexpr UINT WM_BUILD_STEP = 0x0FB3;
// A broadcast (the code, its datum; broadcast_codes.h); the listener's result is ignored.
constexpr UINT BroadcastMessage = 0x073D;  // WM_USER + 829
