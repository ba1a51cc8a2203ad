#pragma once
// The toolkit's docking control bar: a CControlBar that docks in a QDockWidget of its frame
// (CFrameWnd's docking), floats in a SECMiniDockFrameWnd, and keeps the toolkit's extended
// bar style. The lowest bit of that style asks for the standard bar context menu, whose two
// commands, "Allow Docking" and "Hide", the bar handles itself (views add the items to their
// own menus and let the commands reach the bar).
//
// GUI thread only.

#include "platform/afx/control_bar.h"
#include "platform/afx/frame_wnd.h"

class SECControlBar : public CControlBar {
    DECLARE_DYNAMIC(SECControlBar)
public:
    SECControlBar() = default;

    // The extended-style bit of the standard context menu and that menu's commands.
    static constexpr DWORD kExStyleContextMenu = 0x0001;
    static constexpr UINT kCommandAllowDocking = 43040;
    static constexpr UINT kCommandHide = 43041;

    // A child of the frame with the caption, bar style (CBRS_*) and extended bar style.
    virtual BOOL Create(CWnd* pParentWnd, LPCSTR lpszWindowName,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, DWORD dwExStyle = 0,
                        UINT nID = 0xE900);
    DWORD GetExBarStyle() const { return m_dwExStyle; }
    void SetExBarStyle(DWORD dwExStyle) { m_dwExStyle = dwExStyle; }
    void ModifyExBarStyle(DWORD dwRemove, DWORD dwAdd) {
        m_dwExStyle = (m_dwExStyle & ~dwRemove) | dwAdd;
    }

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    // "Allow Docking" switches between docking on any side and floating only; "Hide" hides the
    // bar through its frame.
    void OnAllowDocking();
    void OnUpdateAllowDocking(CCmdUI* pCmdUI);
    void OnHide();
    DECLARE_MESSAGE_MAP()

    DWORD m_dwExStyle = 0;
};

// The mini frame of a floating toolkit bar (see CMiniDockFrameWnd).
class SECMiniDockFrameWnd : public CMiniDockFrameWnd {
    DECLARE_DYNCREATE(SECMiniDockFrameWnd)
public:
    SECMiniDockFrameWnd() = default;
};
