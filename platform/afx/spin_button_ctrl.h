#pragma once
// CSpinButtonCtrl: the class library's face of the up-down control ("msctls_updown32",
// platform/win32/up_down_control.h). It holds nothing: every member is a message to the
// control, so one made by a dialog template works through (CSpinButtonCtrl*)GetDlgItem(id).
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/win32/up_down_control.h"

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // 16-bit ends; the up arrow moves toward nUpper (either may be the larger).
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& lower, int& upper) const;
    void GetRange32(int& lower, int& upper) const;
    // The previous position. With UDS_SETBUDDYINT the buddy shows the new one.
    int SetPos(int nPos);
    int SetPos32(int nPos);
    // The position in the low word; the high word is non-zero when the buddy's text is no
    // position of the range (UDS_SETBUDDYINT), as on Windows.
    int GetPos() const;
    int GetPos32(LPBOOL lpbError = nullptr) const;
    // The previous buddy.
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    BOOL SetAccel(int nAccel, UDACCEL* pAccel);
    UINT GetAccel(int nAccel, UDACCEL* pAccel) const;
    // 10 or 16; the previous base (0 for another base, which is refused).
    int SetBase(int nBase);
    UINT GetBase() const;
};
