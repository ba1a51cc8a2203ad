#include "platform/sec/sec_control_bar.h"

IMPLEMENT_DYNAMIC(SECControlBar, CControlBar)
IMPLEMENT_DYNCREATE(SECMiniDockFrameWnd, CMiniDockFrameWnd)

BOOL SECControlBar::Create(CWnd* pParentWnd, LPCSTR lpszWindowName, DWORD dwStyle, DWORD dwExStyle,
                           UINT nID) {
    if (pParentWnd == nullptr)
        return FALSE;
    m_dwStyle = BarStyleOf(dwStyle);
    m_dwExStyle = dwExStyle;
    if (!CWnd::CreateEx(0, nullptr, lpszWindowName, WindowStyleOf(dwStyle), 0, 0, 0, 0,
                        pParentWnd->m_hWnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID))))
        return FALSE;
    AttachToFrame(pParentWnd);
    return TRUE;
}

void SECControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}
