#pragma once
// Frame windows: a QMainWindow with a menu bar (from the frame's menu resource), accelerators,
// control bars (status bar) and a client area holding the view (the child with id
// AFX_IDW_PANE_FIRST becomes the central widget).
//
// Commands reach the frame as WM_COMMAND (menu items, accelerators) and are routed to the
// active view (then its document), the frame, and the application. Menu items are enabled and
// checked through the same routing (ON_UPDATE_COMMAND_UI) just before their popup opens, and
// control bars are updated when the application is idle.
//
// GUI thread only.

#include "platform/afx/view.h"
#include "platform/afx/wnd.h"

class CControlBar;
class CDocument;
class QMainWindow;
class QMenuBar;

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
constexpr DWORD FWS_SNAPTOBARS = 0x00002000;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr,
                LPCSTR lpszMenuName = nullptr, DWORD dwExStyle = 0,
                CCreateContext* pContext = nullptr);
    // Creates the frame with the title, menu, accelerators and icon of the resource id.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = 0xE900);
    virtual void RecalcLayout(BOOL bNotify = TRUE);

    virtual CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The frame whose view is active: this one, or the active MDI child of an MDI frame.
    virtual CFrameWnd* GetActiveFrame();
    virtual void ActivateFrame(int nCmdShow = -1);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    HACCEL GetDefaultAccelerator();
    void SetMessageText(LPCSTR lpszText);
    void SetMessageText(UINT nID);
    // The control bar with the id (status bar AFX_IDW_STATUS_BAR ...), or null.
    CWnd* GetMessageBar();
    CControlBar* GetControlBar(UINT nID);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }
    BOOL IsFrameWnd() const { return TRUE; }

    // Menu bar: shows the frame's current menu (SetMenu / OnUpdateFrameMenu).
    void RebuildMenuBar();
    // Runs the command-UI update for the items of a popup (what opening it does).
    void UpdateMenuCommandUI(CMenu* pPopupMenu);
    QMainWindow* GetMainWindow() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;
    void PostNcDestroy() override;

    HACCEL m_hAccelTable = nullptr;
    HMENU m_hMenuDefault = nullptr;
    CString m_strTitle;
    UINT m_nIDHelp = 0;
    BOOL m_bAutoMenuEnable = TRUE;
    BOOL m_bHelpMode = FALSE;
    int m_nWindow = -1;  // the number in the title when a document has several frames

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnDestroy();
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    BOOL OnBarCheck(UINT nID);
    void UpdateFrameTitleForDocument(LPCSTR lpszDocName);
    DECLARE_MESSAGE_MAP()

    CView* m_pViewActive = nullptr;
    CMenu* m_pMenuObject = nullptr;  // the menu loaded for the frame itself
};
