#pragma once
// CPropertyDlg: the floating properties window of the main frame, a dialog bar that holds the
// properties sheet over its whole client area and takes the size the sheet's active page asks
// for.
//
// GUI thread only.

#include "studio/dialogs/property_sheet.h"
#include "studio/services/property_window.h"

class CPropertyDlg : public corvane::shell::CPropertyWindowBase {
    DECLARE_DYNAMIC(CPropertyDlg)
public:
    static constexpr UINT kTemplate = 387;

    CPropertyDlg();
    ~CPropertyDlg() override;

    // The text the window shows.
    CString GetCaption() const override;
    void SetCaption(LPCSTR lpszText) override;
    void Refresh() override { RefreshActivePage(); }
    void ShowMatch(const CActionMatch& match) override;
    BOOL ReplaceMatch(const CActionMatch& match, LPCSTR lpszWhole, LPCSTR lpszReplacement) override;

    // The sheet's active page while the sheet is a window; null otherwise.
    CPropertyDlgPage* GetActivePropertyPage();
    virtual void RefreshActivePage();
    virtual void LayoutSheet();
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // The size the sheet asks for; the bar takes it at once.
    void SetFixedSize(const CSize& size);
    CPropertyDlgSheet& GetSheet() { return m_sheet; }

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnClose();
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    CPropertyDlgSheet m_sheet;
    CSize m_fixedSize{0, 0};
};
