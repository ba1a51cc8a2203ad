/*
 * Gives the single- and multiple-document frames the same additions: the toolkit's mini frame for
 * floating bars, its docking call, and an optional menu bar owned by the frame. The two frame
 * classes have different bases, so they repeat the same small methods and share SetMenuBarEnabled
 * for the menu bar's lifetime.
 */
#include "platform/sec/sec_frame_wnd.h"

#include "platform/sec/sec_control_bar.h"
#include "platform/sec/sec_tool_bar_manager.h"

IMPLEMENT_DYNCREATE(SECFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(SECMDIFrameWnd, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(SECMDIChildWnd, CMDIChildWnd)
IMPLEMENT_DYNAMIC(SECStatusBar, CStatusBar)

namespace {

// The menu bar object lives as long as the frame object; its window goes with the frame's.
void SetMenuBarEnabled(SECMenuBar*& bar, BOOL bEnable) {
    if (bEnable && bar == nullptr) {
        bar = new SECMenuBar;
        return;
    }
    if (!bEnable && bar != nullptr) {
        // The window goes before the object, and the pointer is then cleared so that the frame's
        // destructor does not delete it again.
        if (bar->m_hWnd != nullptr)
            bar->DestroyWindow();
        delete bar;
        bar = nullptr;
    }
}

}  // namespace

SECFrameWnd::SECFrameWnd() {
    m_pFloatingFrameClass = RUNTIME_CLASS(SECMiniDockFrameWnd);
}

SECFrameWnd::~SECFrameWnd() {
    delete m_pMenuBar;
}

void SECFrameWnd::DockControlBarEx(CControlBar* pBar, UINT nDockBarID, int nCol, int nRow,
                                   float fPctWidth, int nHeight) {
    DockControlBarAt(pBar, nDockBarID, nCol, nRow, fPctWidth, nHeight);
}

void SECFrameWnd::EnableMenuBar(BOOL bEnable) {
    SetMenuBarEnabled(m_pMenuBar, bEnable);
}

void SECFrameWnd::RebuildMenuBar() {
    // The base class goes first, so the toolkit bar refreshes after the frame's own rebuild. A
    // menu bar that is enabled but has no window yet is skipped.
    CFrameWnd::RebuildMenuBar();
    if (m_pMenuBar != nullptr && m_pMenuBar->m_hWnd != nullptr)
        m_pMenuBar->RefreshFromMenu();
}

SECMDIFrameWnd::SECMDIFrameWnd() {
    m_pFloatingFrameClass = RUNTIME_CLASS(SECMiniDockFrameWnd);
}

SECMDIFrameWnd::~SECMDIFrameWnd() {
    delete m_pMenuBar;
}

void SECMDIFrameWnd::DockControlBarEx(CControlBar* pBar, UINT nDockBarID, int nCol, int nRow,
                                      float fPctWidth, int nHeight) {
    DockControlBarAt(pBar, nDockBarID, nCol, nRow, fPctWidth, nHeight);
}

void SECMDIFrameWnd::EnableMenuBar(BOOL bEnable) {
    SetMenuBarEnabled(m_pMenuBar, bEnable);
}

void SECMDIFrameWnd::RebuildMenuBar() {
    CMDIFrameWnd::RebuildMenuBar();
    if (m_pMenuBar != nullptr && m_pMenuBar->m_hWnd != nullptr)
        m_pMenuBar->RefreshFromMenu();
}

SECMDIChildWnd::SECMDIChildWnd() {
    m_pFloatingFrameClass = RUNTIME_CLASS(SECMiniDockFrameWnd);
}

// Tries both frame classes because GetMenuBar is declared separately in each. A null pFrame fails
// both casts and gives null.
SECMenuBar* SECFrameMenuBar(CFrameWnd* pFrame) {
    if (auto* frame = DYNAMIC_DOWNCAST(SECFrameWnd, pFrame))
        return frame->GetMenuBar();
    if (auto* frame = DYNAMIC_DOWNCAST(SECMDIFrameWnd, pFrame))
        return frame->GetMenuBar();
    return nullptr;
}
