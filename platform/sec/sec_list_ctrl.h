#pragma once
// SECListCtrl: the toolkit's list control, on the layer's list view ("SysListView32") in
// report view. It holds no state, like CListCtrl: the kit's list style is kept as the window
// style and the list's extended style.
//
// A right-button press selects the item under the mouse before NM_RCLICK (the list view does
// that itself); OnLButtonDown is open to subclasses so that a handler of another button may
// run the left button's selection at its point.
//
// GUI thread only.

#include "platform/afx/list_ctrl.h"

// The kit's list style bits (SetListCtrlStyle), kept apart from the window style bits.
constexpr DWORD SECLVS_FULLROWSELECT = 0x00100000;   // the whole row shows the selection
constexpr DWORD SECLVS_LINESBETWEENITEMS = 0x00400000;  // lines between the rows
constexpr DWORD SECLVS_LINESBETWEENCOLUMNS = 0x00800000;  // lines between the columns
constexpr DWORD SECLVS_SHOWSELALWAYS = 0x02000000;   // the selection shows without the focus
// The style the studio gives its attribute lists.
constexpr DWORD SECLVS_DEFAULT = SECLVS_FULLROWSELECT | SECLVS_LINESBETWEENITEMS |
                               SECLVS_LINESBETWEENCOLUMNS | SECLVS_SHOWSELALWAYS;

class SECListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(SECListCtrl)
public:
    SECListCtrl() = default;

    // Report view, single or multiple selection as dwStyle says.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The kit's style bits above; bits the kit does not know are ignored.
    void SetListCtrlStyle(DWORD dwStyle, BOOL bRedraw = TRUE);
    DWORD GetListCtrlStyle() const;
    // Row heights and the picture again, after columns or fonts changed.
    void RecalcLayout();

    void OnLButtonDown(UINT nFlags, CPoint point);

protected:
    DECLARE_MESSAGE_MAP()
};
