#pragma once
// The studio's two general MDI child frames: the frame of an action's editor window and the
// frame of text files, the build output and the second set of editor windows. Both refresh the
// main menu's Object > Add popup on activation and keep a minimum size; the editor frame opens
// where the action's editor was last, or at its default size, and lets its editor refuse to be
// left. The frames of application files and of an action's HTML pages have files of their own
// (query_doc_frame.h, html_frame.h) and share the menu refresh below.
//
// GUI thread only.

#include "platform/sec/sec_frame_wnd.h"
#include "studio/services/action_windows.h"
#include "studio/shell/core/window_messages.h"

class CMDIChildActionWnd : public SECMDIChildWnd, public corvane::shell::CActionEditorFrame {
    DECLARE_DYNCREATE(CMDIChildActionWnd)
public:
    CMDIChildActionWnd() = default;

    CPoint GetMinTrackSize() const override { return CPoint(m_nMinTrackWidth, m_nMinTrackHeight); }
    CPoint GetMaxTrackSize() const override { return CPoint(m_nMaxTrackWidth, m_nMaxTrackHeight); }
    void SetTrackSizes(const CPoint& minimum, const CPoint& maximum) override;
    BOOL UsesInitialSize() const override { return m_bUseDefaultSize; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The path of the file that holds the edited action (the title begins with its title).
    CString GetTitlePath() override;
    // 420 x 410, or 525 x 512 with large dialog fonts; the position is left to the default.
    virtual void SetDefaultSize(CREATESTRUCT& cs);

    BOOL m_bUseDefaultSize = TRUE;
    int m_nMinTrackWidth = 200;
    int m_nMinTrackHeight = 100;
    int m_nMaxTrackWidth = 0;
    int m_nMaxTrackHeight = 0;

protected:
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    void OnClose();
    DECLARE_MESSAGE_MAP()
};

// The New Record Builder's editor frame: an editor frame the template names by its own class.
class CRecordChildWnd : public CMDIChildActionWnd {
    DECLARE_DYNCREATE(CRecordChildWnd)
public:
    CRecordChildWnd() = default;
};

// The Search Builder's editor frame: 475 x 410 at first, never smaller than 420 x 410 (593 x
// 512 and 525 x 512 with large dialog fonts).
class CMDIChildSearchBuilderWnd : public CMDIChildActionWnd {
    DECLARE_DYNCREATE(CMDIChildSearchBuilderWnd)
public:
    CMDIChildSearchBuilderWnd();
    void SetDefaultSize(CREATESTRUCT& cs) override;

protected:
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyMinimumSize();
};

class CMDIChildTextEditWnd : public SECMDIChildWnd {
    DECLARE_DYNCREATE(CMDIChildTextEditWnd)
public:
    CMDIChildTextEditWnd() = default;

    int m_nMinTrackWidth = 80;
    int m_nMinTrackHeight = 60;

protected:
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    void OnClose();
    DECLARE_MESSAGE_MAP()
};

// Keeps the frames' run-time classes in the program (the templates find frames by class name,
// and a static library's object file nobody calls into would be left out of the link).
void LinkShellFrameClasses();

// Sends WM_CLOSE at once (an editor or HTML frame about to be opened again).
void SendCloseMessage(CWnd* pWnd);
// The main menu's refresh that every child frame runs when it is activated or deactivated.
void RefreshMenusOnActivation();
