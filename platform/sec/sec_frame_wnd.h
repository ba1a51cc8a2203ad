#pragma once
// The toolkit's frames: single- and multiple-document frames whose floating bars sit in the
// toolkit's mini frame, with the toolkit's docking call (column, row, share and thickness)
// and an optional toolkit menu bar; the MDI child frame and the status bar.
//
// GUI thread only.

#include "platform/afx/control_bar.h"
#include "platform/afx/mdi_wnd.h"

class SECMenuBar;

class SECFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(SECFrameWnd)
public:
    SECFrameWnd();
    ~SECFrameWnd() override;
    // Docks on the dock bar in column nCol and row nRow; fPctWidth is the share of the dock
    // bar's length the bar takes, nHeight the thickness of its column in pixels.
    void DockControlBarEx(CControlBar* pBar, UINT nDockBarID = 0, int nCol = 0, int nRow = 0,
                          float fPctWidth = 1.0f, int nHeight = 150);
    // The toolkit menu bar the toolbar manager creates, once the frame asked for one.
    SECMenuBar* GetMenuBar() const { return m_pMenuBar; }
    void EnableMenuBar(BOOL bEnable = TRUE);
    // The toolkit menu bar follows every change of the frame's menu.
    void RebuildMenuBar() override;

protected:
    SECMenuBar* m_pMenuBar = nullptr;
};

class SECMDIFrameWnd : public CMDIFrameWnd {
    DECLARE_DYNCREATE(SECMDIFrameWnd)
public:
    SECMDIFrameWnd();
    ~SECMDIFrameWnd() override;
    void DockControlBarEx(CControlBar* pBar, UINT nDockBarID = 0, int nCol = 0, int nRow = 0,
                          float fPctWidth = 1.0f, int nHeight = 150);
    SECMenuBar* GetMenuBar() const { return m_pMenuBar; }
    void EnableMenuBar(BOOL bEnable = TRUE);
    // The toolkit menu bar follows every change of the frame's menu.
    void RebuildMenuBar() override;

protected:
    SECMenuBar* m_pMenuBar = nullptr;
};

class SECMDIChildWnd : public CMDIChildWnd {
    DECLARE_DYNCREATE(SECMDIChildWnd)
public:
    SECMDIChildWnd();
};

class SECStatusBar : public CStatusBar {
    DECLARE_DYNAMIC(SECStatusBar)
public:
    SECStatusBar() = default;
};

// The toolkit menu bar of a frame, or null when the frame is no toolkit frame or has none.
SECMenuBar* SECFrameMenuBar(CFrameWnd* pFrame);
