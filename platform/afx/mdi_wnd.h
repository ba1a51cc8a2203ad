#pragma once
// Multiple-document frames: the main frame holds a tabbed QMdiArea (the MDI client window) and
// each document frame is a CMDIChildWnd in one of its sub-windows. The main frame shows the
// active child's menu (its template's shared menu) or its own default menu when no child is
// open, translates the active child's accelerators first, and routes commands to the active
// child before itself.
//
// GUI thread only.

#include "platform/afx/frame_wnd.h"

class CMDIChildWnd;
class QMdiArea;

// The MDI client window understands WM_MDIACTIVATE (wParam: child), WM_MDIGETACTIVE,
// WM_MDICASCADE, WM_MDITILE, WM_MDINEXT, WM_MDIDESTROY, WM_MDIMAXIMIZE and WM_MDIRESTORE.
class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd() = default;

    HWND m_hWndMDIClient = nullptr;

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDICascade();
    void MDITile();
    void MDIIconArrange();
    void MDINext();
    CFrameWnd* GetActiveFrame() override;
    CView* GetActiveView() const override;
    void OnUpdateFrameMenu(HMENU hMenuAlt) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    QMdiArea* GetMdiArea() const;

    // Called by the MDI client when the active child changes.
    void OnActiveChildChanged(CMDIChildWnd* pNew);

protected:
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();
    void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    CMDIChildWnd* m_pActiveChild = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd() = default;

    // The menu and accelerators shown by the main frame while this child is active.
    HMENU m_hMenuShared = nullptr;

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CMDIFrameWnd* pParentWnd = nullptr,
                CCreateContext* pContext = nullptr);
    BOOL LoadFrame(UINT nIDResource,
                   DWORD dwDefaultStyle = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy();
    void MDIMaximize();
    void MDIRestore();
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameMenu(HMENU hMenuAlt) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;
    BOOL DestroyWindow() override;

    // Limits of the child's size (the sub-window's minimum and maximum size); may change later.
    void SetMinTrackSize(SIZE size);
    void SetMaxTrackSize(SIZE size);

    // The path of the file whose title begins the frame's title: the active document's path; a
    // frame that shows a part of another document names that document's. The frame's tab shows
    // the title with that leading path cut to its file name, and the whole path as its tool tip.
    virtual CString GetTitlePath();

protected:
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    DECLARE_MESSAGE_MAP()
};
