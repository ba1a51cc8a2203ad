#pragma once
// The toolkit's docking control bar: a CControlBar that docks in a QDockWidget of its frame
// (CFrameWnd's docking), floats in a SECMiniDockFrameWnd, and keeps the toolkit's extended
// bar style and the show/hide state flags the studio sets on it (tempHide: hidden for now,
// to be shown again by the program rather than by the user).
//
// GUI thread only.

#include "platform/afx/control_bar.h"
#include "platform/afx/frame_wnd.h"

class SECControlBar : public CControlBar {
    DECLARE_DYNAMIC(SECControlBar)
public:
    SECControlBar() = default;

    enum StateFlags : UINT {
        delayHide = 0x0001,
        delayShow = 0x0002,
        tempHide = 0x0004,
    };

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

    UINT m_nStateFlags = 0;

protected:
    DWORD m_dwExStyle = 0;
};

// The mini frame of a floating toolkit bar (see CMiniDockFrameWnd).
class SECMiniDockFrameWnd : public CMiniDockFrameWnd {
    DECLARE_DYNCREATE(SECMiniDockFrameWnd)
public:
    SECMiniDockFrameWnd() = default;
};
