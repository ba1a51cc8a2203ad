#pragma once
// The frame of an application file: it fills the MDI client area and holds a tab window with
// the file's actions window ("Actions") and the meta-tag browser ("Browser"), whose splitter
// holds an actions tree of its own. Whichever of the two trees belongs to the tab in front is
// the frame's active view. The tab shown first is the per-user value BrowserView of
// GeneralOptions (0 Actions, 1 Browser).
//
// GUI thread only.

#include "platform/sec/sec_frame_wnd.h"
#include "platform/sec/sec_tab_wnd.h"

class CMDIChildQueryDocWnd : public SECMDIChildWnd {
    DECLARE_DYNCREATE(CMDIChildQueryDocWnd)
public:
    static constexpr int kActionsTab = 0;
    static constexpr int kBrowserTab = 1;
    static constexpr int kMinTrackWidth = 400;
    static constexpr int kMinTrackHeight = 350;

    CMDIChildQueryDocWnd() = default;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    SECTabWnd& GetTabWindow() { return m_tabWnd; }
    // The per-user index of the tab shown when a window opens; 0 for any value but 1.
    static int ReadFirstTab();

protected:
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    LRESULT OnTabActivated(WPARAM wParam, LPARAM lParam);
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    SECTabWnd m_tabWnd;
};
