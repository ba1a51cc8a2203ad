#pragma once
// The tree view control ("SysTreeView32") and the kit tree's class ("SECTreeCtrl"): one engine,
// the kit class switching on its extras (multiple selection with a caret and an anchor,
// disabled items, columns, cell texts asked with LVN_GETDISPINFO, per-cell owner draw, moving
// items, the drop target's auto-expand timer).
//
// Every operation is a message; the TVM_ messages of common_controls.h and the kit's own below
// (numbers well clear of the system's range). The input handlers are plain functions too, so
// the kit's wrapper can run the kit's handling of a button press with any point an application
// passes, exactly as the control procedure runs it for real input; so are inserting an item
// and setting a cell text, for the wrappers that fill trees of many thousand items.
//
// GUI thread only.

#include <cstdint>
#include <vector>

#include "platform/win32/common_controls.h"

#define WC_SECTREE "SECTreeCtrl"

// Kit tree messages.
constexpr UINT TVXM_FIRST = TVM_FIRST + 0x80;
// Selected items: count; the next after lParam in display order (lParam null: the first).
constexpr UINT TVXM_GETSELECTEDCOUNT = TVXM_FIRST + 0;
constexpr UINT TVXM_GETNEXTSELECTED = TVXM_FIRST + 1;
// wParam TVXSEL_ flags, lParam the item. Without TVXSEL_NOTIFY no notification is sent.
constexpr UINT TVXM_SELECTITEM = TVXM_FIRST + 2;
// Clears the selection except lParam (null: all); wParam non-zero repaints.
constexpr UINT TVXM_CLEARSELECTION = TVXM_FIRST + 3;
// The caret ("focused") item without touching the selection; the anchor of Shift ranges.
constexpr UINT TVXM_SETCARET = TVXM_FIRST + 4;
constexpr UINT TVXM_GETCARET = TVXM_FIRST + 5;
constexpr UINT TVXM_SETANCHOR = TVXM_FIRST + 6;
constexpr UINT TVXM_GETANCHOR = TVXM_FIRST + 7;
// Sends TVN_SELCHANGED with the NMTREEVIEW of lParam (action, itemOld.hItem, itemNew.hItem).
constexpr UINT TVXM_NOTIFYSELCHANGED = TVXM_FIRST + 8;
// Kit style bits (TVXS_): set (wParam) / get.
constexpr UINT TVXM_SETSTYLE = TVXM_FIRST + 9;
constexpr UINT TVXM_GETSTYLE = TVXM_FIRST + 10;
// The disabled mark of lParam: set to wParam; IsDisabled answers the inherited state.
constexpr UINT TVXM_SETDISABLED = TVXM_FIRST + 11;
constexpr UINT TVXM_ISDISABLED = TVXM_FIRST + 12;
// Columns: wParam the column, lParam an LVCOLUMN (LVCF_TEXT, LVCF_WIDTH, LVCF_FMT).
constexpr UINT TVXM_INSERTCOLUMN = TVXM_FIRST + 13;
constexpr UINT TVXM_DELETECOLUMN = TVXM_FIRST + 14;
constexpr UINT TVXM_GETCOLUMNCOUNT = TVXM_FIRST + 15;
// wParam the column, lParam the width (-1: to the right edge).
constexpr UINT TVXM_SETCOLUMNWIDTH = TVXM_FIRST + 16;
constexpr UINT TVXM_GETCOLUMNWIDTH = TVXM_FIRST + 17;
// Cell texts: wParam the column, lParam a TVXCELL. Column 0 is the item's own text.
constexpr UINT TVXM_SETCELLTEXT = TVXM_FIRST + 18;
constexpr UINT TVXM_GETCELLTEXT = TVXM_FIRST + 19;
// Invalidates the row of lParam (wParam non-zero: with its background).
constexpr UINT TVXM_REDRAWITEM = TVXM_FIRST + 20;
// Moves lParam in front of its sibling wParam (null: last); the rows follow.
constexpr UINT TVXM_MOVEITEM = TVXM_FIRST + 21;
// Hit test with the column: lParam a TVXHITTESTINFO; answers the item.
constexpr UINT TVXM_HITTEST = TVXM_FIRST + 22;
// The rectangle of an item part: wParam TVXIR_ code, lParam a RECT whose first field holds the
// item on entry (as TVM_GETITEMRECT).
constexpr UINT TVXM_GETITEMRECT = TVXM_FIRST + 23;
// Sent by the control to itself for every cell it paints when the kit's owner-draw style is
// on; lParam a TVXDRAWCELL. Non-zero: the cell was drawn.
constexpr UINT TVXM_DRAWCELL = TVXM_FIRST + 24;

// TVXM_SELECTITEM flags.
constexpr UINT TVXSEL_SELECT = 0x0001;
constexpr UINT TVXSEL_DESELECT = 0x0002;
constexpr UINT TVXSEL_TOGGLE = 0x0003;
constexpr UINT TVXSEL_EXCLUSIVE = 0x0004;  // the others are cleared
constexpr UINT TVXSEL_CARET = 0x0008;      // the item becomes the caret
constexpr UINT TVXSEL_ANCHOR = 0x0010;     // the item becomes the anchor
constexpr UINT TVXSEL_NOTIFY = 0x0020;     // TVN_SELCHANGING (vetoable) and TVN_SELCHANGED

// Kit style bits.
constexpr DWORD TVXS_MULTISEL = 0x00100000;
constexpr DWORD TVXS_WORDWRAP = 0x00200000;  // accepted; labels never wrap
constexpr DWORD TVXS_OWNERDRAW = 0x00400000;
constexpr DWORD TVXS_COLUMNHEADER = 0x00800000;

// TVXM_GETITEMRECT codes.
constexpr int TVXIR_ROW = 0;
constexpr int TVXIR_ICON = 1;
constexpr int TVXIR_LABEL = 2;
constexpr int TVXIR_STATEICON = 3;
constexpr int TVXIR_BUTTON = 4;

struct TVXCELL {
    HTREEITEM hItem;
    LPSTR pszText;  // set: the text or LPSTR_TEXTCALLBACK; get: the buffer
    int cchTextMax;
};

struct TVXHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
    int iColumn;  // -1 outside the columns
};

struct TVXDRAWCELL {
    HDC hdc;
    HTREEITEM hItem;
    int iColumn;
    RECT rcCell;  // client coordinates
    UINT state;   // TVIS_SELECTED, TVIS_DROPHILITED, TVIS_BOLD ... of the item
    BOOL bFocus;  // the caret item of a focused tree
    BOOL bDisabled;
    COLORREF crText;
    COLORREF crBack;
    HFONT hFont;
};

namespace corvane::win::tree {

// The control's handling of TVM_INSERTITEM and TVXM_SETCELLTEXT (column, cell), which the
// messages only unpack into: for a wrapper that fills a big tree without a message round trip
// per item. Null / FALSE when the window is no tree control or the item is unknown.
HTREEITEM InsertItem(HWND tree, const TVINSERTSTRUCT* insert);
BOOL SetCellText(HWND tree, int column, const TVXCELL* cell);
// TVM_INSERTITEM for a branch of new items in one insertion of rows: items[i] goes under
// parents[i] < 0 ? parent : the item made for the earlier items[parents[i]], last among its
// children; the ones under parent one after another, the first after `after` (TVI_FIRST,
// TVI_LAST or a child of parent). The handles in the order of items, as inserting them one by one
// gives them; empty, nothing inserted, when the window is no tree control, the parent is unknown
// or a parent index is not an earlier one.
std::vector<HTREEITEM> InsertBranch(HWND tree, HTREEITEM parent, HTREEITEM after,
                                    const std::vector<TVITEM>& items,
                                    const std::vector<int>& parents);
// What TVM_GETITEM gives for TVIF_PARAM and TVM_GETNEXTITEM for TVGN_CHILD, TVGN_NEXT,
// TVGN_PREVIOUS and TVGN_PARENT (other codes: null), without a message round trip: for a
// wrapper that walks a big tree. 0 / null when the window is no tree control or the item is
// unknown.
LPARAM ItemData(HWND tree, HTREEITEM item);
// What TVM_SETITEM does for TVIF_PARAM alone, without a message round trip: for a wrapper that
// unbinds the entries of many items it deletes. The data shows nowhere, so nothing is repainted.
// FALSE when the window is no tree control or the item is unknown.
BOOL SetItemData(HWND tree, HTREEITEM item, LPARAM data);
HTREEITEM FamilyItem(HWND tree, HTREEITEM item, UINT code);
// TVM_DELETEITEM for the siblings first to last (first's parent's children, in order) in one
// removal of rows: for a wrapper that takes back a block it inserted. Multiple-selection trees
// only; FALSE, nothing deleted, otherwise, for unknown items, and while the label editor is open
// on one of them.
BOOL DeleteSiblings(HWND tree, HTREEITEM first, HTREEITEM last);
// TVXM_SELECTITEM with TVXSEL_SELECT for every item below `item` (null: every item), in one
// step: for a wrapper that selects a big tree. The caret stays; disabled items are left out.
// Multiple-selection trees only; FALSE, nothing selected, otherwise and for an unknown item.
BOOL SelectBelow(HWND tree, HTREEITEM item);
// What TVXM_GETNEXTSELECTED walks, read at once: the selected items in display order. Empty
// for a window that is no tree control.
std::vector<HTREEITEM> SelectedItems(HWND tree);
// Grows with every insertion, deletion and reordering of items and every changed item data:
// while it stays, the same items stand in the same places with the same data. 0 for a window
// that is no tree control.
uint64_t ChangeCount(HWND tree);

// The control's handling of input, run by its procedure for real input and by the kit's
// wrapper for the calls an application makes. Points are client coordinates; flags MK_.
void LButtonDown(HWND tree, UINT flags, POINT pt);
void LButtonUp(HWND tree, UINT flags, POINT pt);
void LButtonDblClk(HWND tree, UINT flags, POINT pt);
void RButtonDown(HWND tree, UINT flags, POINT pt);
void RButtonUp(HWND tree, UINT flags, POINT pt);
void MouseMove(HWND tree, UINT flags, POINT pt);
// True when the key was handled.
bool KeyDown(HWND tree, UINT vk, UINT flags);
bool Char(HWND tree, UINT ch);
void SetFocus(HWND tree);
void KillFocus(HWND tree);

}  // namespace corvane::win::tree
