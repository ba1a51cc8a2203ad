#include "studio/controls/painted/fixed_toolbar.h"

#include "platform/win32/keyboard.h"

BEGIN_MESSAGE_MAP(CFixedToolbar, SECCustomToolBar)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CFixedToolbar::OnLButtonDown(UINT nFlags, CPoint point) {
    // The toolkit reads Alt from the key-state table; cleared there it stays up for the thread
    // until Alt's next key message, so the press counts as a plain click.
    BYTE keys[256];
    if (::GetKeyboardState(keys)) {
        keys[VK_MENU] = 0;
        ::SetKeyboardState(keys);
    }
    SECCustomToolBar::OnLButtonDown(nFlags, point);
}

void CFixedToolbar::GetBarInfoEx(SECCustomToolBarInfoEx*) {}

void CFixedToolbar::SetBarInfoEx(const SECCustomToolBarInfoEx*) {}

IMPLEMENT_DYNAMIC(CFixedToolbarManager, SECToolBarManager)

CFixedToolbarManager::CFixedToolbarManager(CFrameWnd* pFrameWnd)
    : SECToolBarManager(pFrameWnd, nullptr) {}

SECCustomToolBarInfoEx* CFixedToolbarManager::CreateControlBarInfoEx(CControlBar*) {
    return nullptr;
}
