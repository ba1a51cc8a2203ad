#include "studio/editors/action_window.h"

#include "studio/editors/action_item.h"

IMPLEMENT_DYNCREATE(CActionWindow, CFormView)

CActionWindow::CActionWindow() : CFormView(kEmptyFormTemplate) {}

CActionWindow::CActionWindow(UINT nIDTemplate) : CFormView(nIDTemplate) {}

CActionWindow::~CActionWindow() = default;

void CActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    m_pActionItem = pItem;
    m_pItemList = pItemList;
    m_nActionType = pItem != nullptr ? pItem->GetType() : 0;
}

void CActionWindow::SaveAction() {}

void CActionWindow::UpdateCommandFlags(int actionType) {
    (void)actionType;
}

void CActionWindow::ReloadFromAction() {}

void CActionWindow::SetDataSource(LPCSTR lpszName) {
    (void)lpszName;
}

void CActionWindow::UpdateFrameTitle() {}

void CActionWindow::CloseParentFrame() {
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SendMessage(WM_CLOSE);
}

void CActionWindow::DetachAction() {
    m_pActionItem = nullptr;
}
