#pragma once
// A view whose client area is a dialog template: the controls of the template are created as
// child windows when the view is created, and OnInitialUpdate fills them from the members
// (UpdateData(FALSE)).
//
// GUI thread only.

#include "platform/afx/view.h"

class CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)
public:
    ~CFormView() override = default;

    UINT GetTemplateId() const { return m_nIDHelp; }
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

protected:
    explicit CFormView(UINT nIDTemplate);
    explicit CFormView(LPCSTR lpszTemplateName);
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;

    UINT m_nIDHelp = 0;
};
