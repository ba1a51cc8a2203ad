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

#include <map>
#include <vector>

#include "platform/afx/view.h"
#include "platform/afx/wnd.h"

class CControlBar;
class CDocument;
class CMiniDockFrameWnd;
class QDockWidget;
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
    // Qt lays the frame out lazily, so a delayed show or hide differs from an immediate one
    // only in when the frame is laid out: the bar's visibility changes at once either way.
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);

    // Docking. Bars dock in the frame's QMainWindow: toolbars (a QToolBar widget) in its
    // toolbar areas, every other bar in a QDockWidget. A floating bar sits in a mini frame
    // (m_pFloatingFrameClass) inside its floating QDockWidget, so that the bar's parent is that
    // frame while it floats and the main frame while it is docked.
    // CBRS_ALIGN_* sides on which bars may dock; 0 allows none.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockingSides() const { return m_dwDockStyle; }
    // Docks on the dock bar AFX_IDW_DOCKBAR_* (0: the first side that both the frame and the
    // bar's EnableDocking allow, in the order top, bottom, left, right); FALSE when they do not
    // both allow it. A toolbar given a rectangle joins the last row of its side (beside the bar
    // docked there before); without one it starts a new row.
    BOOL DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    // Docks in column nCol (across the side), row nRow (along it) of the side. cxThick is the
    // column's thickness in pixels (width on the left and right sides, height on the top and
    // bottom), fProportion the share of the side's length the bar takes.
    BOOL DockControlBarAt(CControlBar* pBar, UINT nDockBarID, int nCol, int nRow, float fProportion,
                          int cxThick);
    // Floats the bar with its floating frame's top-left corner at the screen point.
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x2000);
    BOOL IsBarFloating(const CControlBar* pBar) const;
    // The mini frame of a floating bar, null while it is docked.
    CMiniDockFrameWnd* GetFloatingFrame(const CControlBar* pBar) const;
    // The side (AFX_IDW_DOCKBAR_*) of a docked bar; 0 while floating or not docked.
    UINT GetBarDockSide(const CControlBar* pBar) const;
    // The dock widget carrying a bar (null for a toolbar docked in a toolbar area).
    QDockWidget* GetDockWidget(const CControlBar* pBar) const;
    // The frame's control bars, in the order they came to it (docking adds a bar, and a bar
    // may add itself when created). Destroyed bars drop out.
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    std::vector<CControlBar*> GetControlBars() const;
    // Called when a bar's dock widget floats or docks (by the user, restoreState or a call):
    // moves the bar into or out of its mini frame.
    void OnBarFloatingChanged(CControlBar* pBar, bool floating);

    // The class of the mini frames of floating bars (a CMiniDockFrameWnd).
    CRuntimeClass* m_pFloatingFrameClass = nullptr;

    void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }
    BOOL IsFrameWnd() const { return TRUE; }

    // Menu bar: shows the frame's current menu (SetMenu / OnUpdateFrameMenu).
    virtual void RebuildMenuBar();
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

private:
    struct DockSite;
    DockSite* FindSite(const CControlBar* pBar) const;
    DockSite& SiteOf(CControlBar* pBar);
    QDockWidget* EnsureDockWidget(CControlBar* pBar, DockSite& site);

    DWORD m_dwDockStyle = 0;
    std::vector<HWND> m_listControlBars;
    std::map<HWND, DockSite*> m_dockSites;
};

// The frame a floating bar sits in: a child of the floating dock widget, whose title is the
// caption the user sees. Its window text and the dock widget's title are kept the same.
class CMiniDockFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd() = default;
    BOOL Create(CFrameWnd* pParent, CControlBar* pBar, QDockWidget* pDock);
    CControlBar* GetBar() const { return m_pBar; }
    QDockWidget* GetDockWidget() const { return m_pDock; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;

private:
    CControlBar* m_pBar = nullptr;
    QDockWidget* m_pDock = nullptr;
};
