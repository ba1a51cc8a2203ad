#pragma once
// SECDialogBar: the toolkit's dialog bar. Its controls come from a dialog template (as
// CDialogBar's, platform/afx/dialog_bar.h) and its size is fixed: whatever CalcFixedLayout
// answers (the template's size unless a derived bar knows better) is the size of the bar
// docked or floating in its mini frame, taken again each time the bar is shown and on
// RecalcFixedSize. The property window of the shell is one, made to float only.
//
// GUI thread only.

#include "platform/afx/gdi_objects.h"
#include "platform/sec/sec_control_bar.h"

class SECDialogBar : public SECControlBar {
    DECLARE_DYNAMIC(SECDialogBar)
public:
    SECDialogBar();
    ~SECDialogBar() override;

    // FALSE when the template does not exist or its window could not be made. The caption is
    // the template's.
    virtual BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
    virtual BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, DWORD dwExStyle, UINT nID);

    // The template's size whatever the arguments: the bar never stretches.
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // Sizes the bar to CalcFixedLayout (after a derived bar changed what it answers).
    void RecalcFixedSize();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CSize m_sizeDefault;

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CFont font_;
};
