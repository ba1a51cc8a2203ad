#pragma once
// CDialogBar: a control bar whose controls come from a dialog template (dialog units of the
// template's font, as CDialog's). It is as large as the template (CalcFixedLayout). The
// controls' commands and notifications go to the frame as if they were its own, and when the
// application is idle the controls are enabled, checked and titled through the frame's
// command routing (push buttons without a handler are disabled).
//
// Until a frame docks it elsewhere, a CDialogBar sits in its frame's toolbar area on the side
// its style names. The toolkit's floating dialog bar (platform/sec/sec_dialog_bar.h) builds
// its controls with the same helpers.
//
// GUI thread only.

#include "platform/afx/control_bar.h"
#include "platform/afx/gdi_objects.h"
#include "platform/win32/resources.h"

namespace corvane::afx {

// Creates the template's controls as children of the bar in the template's font (kept in
// font), then sends the bar WM_INITDIALOG. size gets the template's size in pixels. FALSE when
// a control could not be made: a dialog whose controls are missing is no dialog.
BOOL BuildTemplateControls(CWnd* bar, const corvane::res::DialogTemplate* dialogTemplate,
                           CFont* font, CSize* size);
// The idle update of a bar's controls through the frame's command routing.
void UpdateTemplateControls(CWnd* bar, CCmdTarget* target, BOOL bDisableIfNoHndler);

}  // namespace corvane::afx

class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;

    // FALSE when the template does not exist or its window could not be made.
    virtual BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
    virtual BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);

    // The template's size; stretched, as long as the side allows along it.
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;
    QWidget* ChooseClientWidget(QWidget* widget) override;

    CSize m_sizeDefault;

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CFont font_;
    QWidget* panel_ = nullptr;  // the client widget holding the controls
};
