/*
 * Builds a control bar from a dialog template and holds its widget at a fixed size. The shorter
 * Create overloads end in the one with an extended style, which makes the window, fills it with
 * the template's controls and so learns m_sizeDefault. The layout methods answer from that size,
 * and RecalcFixedSize applies the answer to the widget.
 */
#include "platform/sec/sec_dialog_bar.h"

#include <QWidget>

#include "platform/afx/dialog_bar.h"

IMPLEMENT_DYNAMIC(SECDialogBar, SECControlBar)

BEGIN_MESSAGE_MAP(SECDialogBar, SECControlBar)
ON_MESSAGE(WM_INITDIALOG, &SECDialogBar::HandleInitDialog)
END_MESSAGE_MAP()

SECDialogBar::SECDialogBar() = default;
SECDialogBar::~SECDialogBar() = default;

BOOL SECDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, nIDTemplate, nStyle, 0, nID);
}

BOOL SECDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
    const UINT templateId = corvane::res::IdFromName(lpszTemplateName);
    if (templateId == 0)
        return FALSE;
    return Create(pParentWnd, templateId, nStyle, 0, nID);
}

BOOL SECDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, DWORD dwExStyle,
                          UINT nID) {
    // A bar that already has a window is refused, so Create cannot run twice on a live bar.
    if (pParentWnd == nullptr || m_hWnd != nullptr)
        return FALSE;
    const corvane::res::DialogTemplate* t = corvane::res::FindDialog(
        nIDTemplate, AfxFindResourceHandle(MAKEINTRESOURCE(nIDTemplate), RT_DIALOG));
    if (t == nullptr)
        return FALSE;
    // Either the caller or the template can ask for visibility. The window is made hidden and
    // shown last, once its controls and size are in place.
    const bool visible = ((nStyle | t->style) & WS_VISIBLE) != 0;
    if (!SECControlBar::Create(pParentWnd, t->caption, nStyle & ~WS_VISIBLE, dwExStyle, nID))
        return FALSE;
    if (!corvane::afx::BuildTemplateControls(this, t, &font_, &m_sizeDefault)) {
        // The window may already be gone after a failed build, hence the check before destroying
        // it.
        if (::IsWindow(m_hWnd))
            DestroyWindow();
        return FALSE;
    }
    RecalcFixedSize();
    if (visible)
        ShowWindow(SW_SHOWNOACTIVATE);
    return TRUE;
}

LRESULT SECDialogBar::HandleInitDialog(WPARAM, LPARAM) {
    // Moves the members' values into the controls, as a dialog does when it starts.
    UpdateData(FALSE);
    return TRUE;
}

CSize SECDialogBar::CalcFixedLayout(BOOL, BOOL) {
    return m_sizeDefault;
}

CSize SECDialogBar::CalcDynamicLayout(int, DWORD) {
    // Goes through the virtual CalcFixedLayout, so a derived bar that overrides that one changes
    // the dynamic size too.
    return CalcFixedLayout(FALSE, TRUE);
}

void SECDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    corvane::afx::UpdateTemplateControls(this, pTarget, bDisableIfNoHndler);
}

void SECDialogBar::RecalcFixedSize() {
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    const CSize size = CalcFixedLayout(FALSE, TRUE);
    // An empty size is ignored; fixing it would collapse the bar.
    if (size.cx > 0 && size.cy > 0)
        widget->setFixedSize(size.cx, size.cy);
}

LRESULT SECDialogBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A bar shown again takes the size its (possibly derived) layout answers now.
    if (message == WM_SHOWWINDOW && wParam != 0)
        RecalcFixedSize();
    return SECControlBar::WindowProc(message, wParam, lParam);
}
