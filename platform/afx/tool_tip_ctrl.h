#pragma once
// CToolTipCtrl: the class library's face of the tool tip control ("tooltips_class32",
// platform/win32/tool_tips_control.h, which says where tips come from and when they go). It
// holds nothing: every member is a message to the control.
//
// A tool named by a window alone (nIDTool 0) is that whole window, its handle the tool's id
// (TTF_IDISHWND); its callback text is asked of the window itself first, then of its parent,
// so both the window and the dialog around it may answer.
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/core/afx_string.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/tool_tips_control.h"

// A TOOLINFO with room for the text GetToolInfo copies.
class CToolInfo : public TOOLINFO {
public:
    char szText[256];
};

namespace corvane::afx {
// Asks a window for a tool's text with TTN_NEEDTEXTA, then TTN_NEEDTEXTW (from: the asking
// window; id: the tool). Empty when nobody answered.
CString RequestToolText(HWND hwndAsk, HWND hwndFrom, UINT_PTR id, UINT flags);
}  // namespace corvane::afx

class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl() = default;

    // The parent owns the control (it goes with the parent).
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    // A tool of a window: lpRectTool in its client coordinates (the client area when null), or
    // the whole window when nIDTool is 0. FALSE without a window or control.
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    BOOL GetToolInfo(CToolInfo& ToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    void SetToolInfo(LPTOOLINFO lpToolInfo);
    // The tool at a client point of the window, filled into lpToolInfo when given.
    BOOL HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const;
    // The text the tip would show now (asking the window of a callback tool).
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    int GetToolCount() const;

    void Activate(BOOL bActivate);
    BOOL IsActive() const;
    void RelayEvent(LPMSG lpMsg);
    void Pop();
    void Update();
    // The previous width (-1: none).
    int SetMaxTipWidth(int iWidth);
    int GetMaxTipWidth() const;
    void SetDelayTime(UINT nDelay);
    void SetDelayTime(DWORD dwDuration, int iTime);
    int GetDelayTime(DWORD dwDuration) const;

    // The text of the tip on show, or empty (for tests and the tree's checks).
    CString GetShownText() const;
    // Shows the tip of the tool at a client point of the window now, as a hover does. FALSE
    // when the point is on no tool or the tool has no text.
    BOOL ShowTipAt(CWnd* pWnd, CPoint point);

private:
    void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};
