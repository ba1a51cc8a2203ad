#include "platform/sec/sec_list_ctrl.h"

IMPLEMENT_DYNAMIC(SECListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(SECListCtrl, CListCtrl)
END_MESSAGE_MAP()

BOOL SECListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CListCtrl::Create((dwStyle & ~LVS_TYPEMASK) | LVS_REPORT, rect, pParentWnd, nID);
}

void SECListCtrl::SetListCtrlStyle(DWORD dwStyle, BOOL bRedraw) {
    DWORD ex = GetExtendedStyle() & ~(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    if (dwStyle & SECLVS_FULLROWSELECT)
        ex |= LVS_EX_FULLROWSELECT;
    // The list view draws row and column lines together.
    if (dwStyle & (SECLVS_LINESBETWEENITEMS | SECLVS_LINESBETWEENCOLUMNS))
        ex |= LVS_EX_GRIDLINES;
    SetExtendedStyle(ex);
    if (dwStyle & SECLVS_SHOWSELALWAYS)
        ModifyStyle(0, LVS_SHOWSELALWAYS);
    else
        ModifyStyle(LVS_SHOWSELALWAYS, 0);
    if (bRedraw)
        Invalidate();
}

DWORD SECListCtrl::GetListCtrlStyle() const {
    const DWORD ex = GetExtendedStyle();
    DWORD style = 0;
    if (ex & LVS_EX_FULLROWSELECT)
        style |= SECLVS_FULLROWSELECT;
    if (ex & LVS_EX_GRIDLINES)
        style |= SECLVS_LINESBETWEENITEMS | SECLVS_LINESBETWEENCOLUMNS;
    if (GetStyle() & LVS_SHOWSELALWAYS)
        style |= SECLVS_SHOWSELALWAYS;
    return style;
}

void SECListCtrl::RecalcLayout() {
    // Fonts and columns are read again when the rows are measured and painted next.
    SendMessage(WM_SETFONT, static_cast<WPARAM>(SendMessage(WM_GETFONT)), TRUE);
}

void SECListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    // The left button's handling at this point, whatever message is being handled.
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}
