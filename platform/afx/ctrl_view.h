#pragma once
// CCtrlView: a view whose window is a control of a window class ("Edit", "RichEdit20A", ...).
// The view object is the control's window object: it sees each of the control's messages
// first, and what its message map leaves goes to the control's procedure, so the control
// paints, edits and scrolls itself (OnDraw is never called). The view behaviour (document
// link, activation, OnInitialUpdate/OnUpdate, command routing to the document) is CView's.
//
// The class and the default style are given to the constructor; PreCreateWindow puts them into
// the CREATESTRUCT, so the frame's CreateView and a splitter make the control as for any view.
//
// GUI thread only.

#include "platform/afx/view.h"

class CCtrlView : public CView {
    DECLARE_DYNAMIC(CCtrlView)
public:
    CCtrlView(LPCSTR lpszClass, DWORD dwStyle);
    ~CCtrlView() override = default;

    // The control paints itself.
    void OnDraw(CDC* pDC) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    CString m_strClass;
    DWORD m_dwDefaultStyle;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
