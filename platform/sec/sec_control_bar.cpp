/*
 * Creates the bar's window, ties it to its frame, and answers the two commands of the standard
 * context menu through the message map. Both handlers work through the docking frame and leave it
 * alone when there is none.
 */
#include "platform/sec/sec_control_bar.h"

IMPLEMENT_DYNAMIC(SECControlBar, CControlBar)
IMPLEMENT_DYNCREATE(SECMiniDockFrameWnd, CMiniDockFrameWnd)

BOOL SECControlBar::Create(CWnd* pParentWnd, LPCSTR lpszWindowName, DWORD dwStyle, DWORD dwExStyle,
                           UINT nID) {
    if (pParentWnd == nullptr)
        return FALSE;
    // The one style argument carries bar and window bits together; the bar keeps its part, and
    // CreateEx below gets the window part.
    m_dwStyle = BarStyleOf(dwStyle);
    m_dwExStyle = dwExStyle;
    if (!CWnd::CreateEx(0, nullptr, lpszWindowName, WindowStyleOf(dwStyle), 0, 0, 0, 0,
                        pParentWnd->m_hWnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID))))
        return FALSE;
    AttachToFrame(pParentWnd);
    return TRUE;
}

void SECControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

BEGIN_MESSAGE_MAP(SECControlBar, CControlBar)
    ON_COMMAND(SECControlBar::kCommandAllowDocking, &SECControlBar::OnAllowDocking)
    ON_UPDATE_COMMAND_UI(SECControlBar::kCommandAllowDocking, &SECControlBar::OnUpdateAllowDocking)
    ON_COMMAND(SECControlBar::kCommandHide, &SECControlBar::OnHide)
END_MESSAGE_MAP()

void SECControlBar::OnAllowDocking() {
    // Read before EnableDocking changes the style. A docked bar that loses docking must then
    // float; one already floating stays where it is.
    const bool docks = (m_dwDockStyle & CBRS_ALIGN_ANY) != 0;
    EnableDocking(docks ? 0 : CBRS_ALIGN_ANY);
    CFrameWnd* frame = GetDockingFrame();
    if (docks && frame != nullptr && !IsFloating())
        frame->FloatControlBar(this, CPoint(0, 0), CBRS_ALIGN_TOP);
}

void SECControlBar::OnUpdateAllowDocking(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck((m_dwDockStyle & CBRS_ALIGN_ANY) != 0 ? 1 : 0);
}

void SECControlBar::OnHide() {
    CFrameWnd* frame = GetDockingFrame();
    if (frame != nullptr)
        frame->ShowControlBar(this, FALSE, FALSE);
}
