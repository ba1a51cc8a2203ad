#pragma once
// CProgressCtrl: the class library's face of the progress bar ("msctls_progress32",
// platform/win32/progress_control.h). It holds nothing: every member is a message to the
// control, so a bar made by a dialog template works through (CProgressCtrl*)GetDlgItem(id).
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/win32/progress_control.h"

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // A range of 16-bit positions; SetRange32 takes any ints.
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    // Each returns the previous position; positions stay inside the range.
    int SetPos(int nPos);
    int GetPos() const;
    int OffsetPos(int nPos);
    // The previous step.
    int SetStep(int nStep);
    int GetStep() const;
    // One step on, wrapping past the top; the previous position.
    int StepIt();
    // The previous colour; CLR_DEFAULT brings the system's back.
    COLORREF SetBarColor(COLORREF clrBar);
    COLORREF SetBkColor(COLORREF clrNew);
};
