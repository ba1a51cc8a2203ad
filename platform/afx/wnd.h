#pragma once
// CWnd: a window of the class library. Each window owns one Qt widget and one HWND; the handle
// maps back to the window (FromHandle) and is checked (IsWindow) until the window is destroyed.
//
// Messages: every Qt event the widget receives is translated into its window message and goes
// through WindowProc -> OnWndMsg (message map) -> DefWindowProc. DefWindowProc lets Qt handle
// the original event (for a click: the widget's own click behaviour); a handler that calls its
// base class (CWnd::OnLButtonDown ...) or Default() runs the Qt behaviour at that point. A
// handler that does not call it keeps the event from Qt. Key presses make WM_KEYDOWN and, for
// a character, WM_CHAR; Qt sees the key only when neither handler withheld it.
//
// Mouse and keyboard messages, timers and posted messages first pass the pre-translation
// chain: the application's PreTranslateMessage, which walks from the target window up through
// its parents (CWnd::PreTranslateMessage of each) to the main window.
//
// Destruction: DestroyWindow sends WM_DESTROY to the window while its children still exist,
// destroys the children, sends WM_NCDESTROY, then calls PostNcDestroy (which frames and views
// use to delete themselves); the widget is deleted later from the event loop.
//
// Painting: the widget that shows the client area is GetClientWidget() (the viewport of
// scrolling windows, the area beside the scroll bars of a plain WS_HSCROLL/WS_VSCROLL window,
// or what ChooseClientWidget names); WM_ERASEBKGND and then WM_PAINT arrive inside its paint
// event, so a CPaintDC may paint on it.
//
// A window destroyed while a handler runs (its own or any other: a destroy inside a message,
// a pumping wait) loses its handle at once, but PostNcDestroy and the deletion of its widget
// wait until no handler is on the stack.
//
// GUI thread only.

#include <memory>

#include "platform/afx/cmd_target.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "platform/win32/window_api.h"

class CBitmap;
class CDC;
class CFont;
class CFrameWnd;
class CMenu;
class CScrollBar;
class CDataExchange;
struct CCreateContext;
struct TOOLINFO;
class QWidget;

namespace corvane::win {
struct WindowRecord;
}

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    // Destroys the window when it still exists (without PostNcDestroy's self-delete).
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }  // NOLINT
    // Requires: a real object (check the pointer first; a null CWnd* is not a window).
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The window of a handle; null for a handle that is not a window.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }

    // The widget this window owns and the one showing its client area (often the same).
    QWidget* GetWidget() const;
    QWidget* GetClientWidget() const;

    // Creation. The class name picks the widget (window_api.h); null makes a plain widget.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                  int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                  LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Makes the Qt widget for a new window; each window family overrides it. The default makes
    // the widget of the class named in cs (built-in or registered), else a plain QWidget.
    virtual QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent);
    // The widget of the new window's client area; the default is a scroll area's viewport,
    // else the widget itself.
    virtual QWidget* ChooseClientWidget(QWidget* widget);
    // Moves the client area to another widget inside the window (a docking bar's contents).
    void SetClientWidget(QWidget* client);
    // Refusable by overriding; FALSE when the window does not exist.
    virtual BOOL DestroyWindow();
    virtual void PostNcDestroy();
    // Ties an existing window to this object so this object's map sees its messages first;
    // messages it does not handle go to the window's previous object. UnsubclassWindow
    // undoes it and returns the handle.
    // Both call PreSubclassWindow once the object is tied to the window (before WM_CREATE
    // for a window being created).
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();
    BOOL Attach(HWND hWndNew) { return SubclassWindow(hWndNew); }
    HWND Detach() { return UnsubclassWindow(); }
    virtual void PreSubclassWindow();

    // Messages.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc with the message being handled.
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers the message to each window from pMsg->hwnd up to (and including) hWndStop.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A control sees its own notification (WM_COMMAND, WM_NOTIFY, owner draw) here before its
    // parent does; TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Offers the message being handled by the parent to the child window first.
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Tree. The owner defaults to the parent.
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd);
    CWnd* GetTopLevelParent() const;
    CWnd* GetTopLevelOwner() const;
    // The nearest ancestor that is a frame, and the outermost one.
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    BOOL IsChild(const CWnd* pWnd) const;
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
    CWnd* GetTopWindow() const;
    CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    CWnd* ChildWindowFromPoint(POINT point) const;
    static CWnd* WindowFromPoint(POINT point);

    // Dialog item helpers.
    void SetDlgItemText(int nID, LPCSTR lpszString);
    int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

    // Geometry.
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);

    // State.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    void BringWindowToTop();
    BOOL SetForegroundWindow();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    static CWnd* GetForegroundWindow();
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, void* prgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL LockWindowUpdate();
    void UnlockWindowUpdate();
    void SetRedraw(BOOL bRedraw = TRUE);
    void SetWindowText(LPCSTR lpszString);
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    // WM_SETICON / WM_GETICON.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;

    // Scroll bars (window_api.h).
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const;
    int GetScrollLimit(int nBar);
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);

    // Focus, capture, timers.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // The caret of a window that draws its own text: one per thread, owned by the window that
    // made it last, hidden until shown (ShowCaret and HideCaret nest), drawn blinking over the
    // client area at the caret position (client coordinates).
    void CreateSolidCaret(int nWidth, int nHeight);
    void CreateGrayCaret(int nWidth, int nHeight);
    void CreateCaret(CBitmap* pBitmap);
    void ShowCaret();
    void HideCaret();
    static void SetCaretPos(POINT point);
    static CPoint GetCaretPos();

    // Tool tips for areas of this window: while enabled, the layer asks OnToolHitTest where the
    // mouse rests and shows the tip of the tool it names (TTN_NEEDTEXT for LPSTR_TEXTCALLBACK).
    BOOL EnableToolTips(BOOL bEnable = TRUE);
    // The tool under the point (client coordinates) filled into pTI, its id; -1 for none. The
    // default finds a child window with a control id.
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const;
    static void CancelToolTips(BOOL bKeys = FALSE);

    // Files dropped on the window arrive as WM_DROPFILES.
    void DragAcceptFiles(BOOL bAccept = TRUE) { ::DragAcceptFiles(m_hWnd, bAccept); }

    // Menus (frames show theirs in a menu bar).
    CMenu* GetMenu() const;
    virtual BOOL SetMenu(CMenu* pMenu);
    void DrawMenuBar();

    // Data exchange between member variables and child controls (DoDataExchange).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // Fonts, device contexts and message boxes come with the drawing and dialog parts of the
    // layer and are defined there.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = 0);

    // The context of the layer's window record (internal).
    corvane::win::WindowRecord* Record() const;
    // The window is gone: this object and the objects it subclassed let go of the handle
    // (internal; the window layer calls it while it destroys the window).
    void ForgetHandle();

protected:
    // Message handlers whose default is the standard behaviour (Default()).
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnSize(UINT nType, int cx, int cy);
    void OnMove(int x, int y);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnRButtonDblClk(UINT nFlags, CPoint point);
    void OnMButtonDown(UINT nFlags, CPoint point);
    void OnMButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnTimer(UINT_PTR nIDEvent);
    void OnContextMenu(CWnd* pWnd, CPoint pos);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnCaptureChanged(CWnd* pWnd);
    void OnDropFiles(HDROP hDropInfo);
    void OnCancelMode();
    void OnEnable(BOOL bEnable);
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    UINT OnGetDlgCode();
    void OnParentNotify(UINT message, LPARAM lParam);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

    DECLARE_MESSAGE_MAP()

private:
    // The window object that handled this handle before SubclassWindow (its procedure is this
    // window's default).
    CWnd* m_pSuperWnd = nullptr;
};

// The WM_CTLCOLOR kinds.
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// Parameters of the message being handled, for the ON_WM_* entries.
#define CORVANE_WM(msg, body)                                   \
    { msg, 0, 0, 0, nullptr, CORVANE_THUNK(body return TRUE;) } \
    ,

#define ON_WM_CREATE() \
    CORVANE_WM(WM_CREATE, _c.result = _self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(_c.lParam));)
#define ON_WM_DESTROY() CORVANE_WM(WM_DESTROY, _self->OnDestroy();)
#define ON_WM_NCDESTROY() CORVANE_WM(WM_NCDESTROY, _self->OnNcDestroy();)
#define ON_WM_CLOSE() CORVANE_WM(WM_CLOSE, _self->OnClose();)
#define ON_WM_SIZE()                                                                         \
    CORVANE_WM(WM_SIZE, _self->OnSize(static_cast<UINT>(_c.wParam), GET_X_LPARAM(_c.lParam), \
                                      GET_Y_LPARAM(_c.lParam));)
#define ON_WM_MOVE() \
    CORVANE_WM(WM_MOVE, _self->OnMove(GET_X_LPARAM(_c.lParam), GET_Y_LPARAM(_c.lParam));)
#define ON_WM_SHOWWINDOW()    \
    CORVANE_WM(WM_SHOWWINDOW, \
               _self->OnShowWindow(static_cast<BOOL>(_c.wParam), static_cast<UINT>(_c.lParam));)
#define ON_WM_ACTIVATE()                                                                           \
    CORVANE_WM(WM_ACTIVATE, _self->OnActivate(LOWORD(_c.wParam),                                   \
                                              CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam)), \
                                              HIWORD(_c.wParam) != 0);)
#define ON_WM_ACTIVATEAPP()    \
    CORVANE_WM(WM_ACTIVATEAPP, \
               _self->OnActivateApp(static_cast<BOOL>(_c.wParam), static_cast<DWORD>(_c.lParam));)
#define ON_WM_PAINT() CORVANE_WM(WM_PAINT, _self->OnPaint();)
#define ON_WM_ERASEBKGND()                                     \
    CORVANE_WM(WM_ERASEBKGND, _c.result = _self->OnEraseBkgnd( \
                                  CDC::FromHandle(reinterpret_cast<HDC>(_c.wParam)));)
#define ON_WM_SETFOCUS() \
    CORVANE_WM(WM_SETFOCUS, _self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)));)
#define ON_WM_KILLFOCUS()    \
    CORVANE_WM(WM_KILLFOCUS, \
               _self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)));)
#define CORVANE_WM_KEY(msg, fn) \
    CORVANE_WM(msg, _self->fn(static_cast<UINT>(_c.wParam), LOWORD(_c.lParam), HIWORD(_c.lParam));)
#define ON_WM_KEYDOWN() CORVANE_WM_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() CORVANE_WM_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() CORVANE_WM_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() CORVANE_WM_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() CORVANE_WM_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() CORVANE_WM_KEY(WM_SYSCHAR, OnSysChar)
#define CORVANE_WM_MOUSE(msg, fn) \
    CORVANE_WM(msg, _self->fn(static_cast<UINT>(_c.wParam), CPoint(_c.lParam));)
#define ON_WM_LBUTTONDOWN() CORVANE_WM_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() CORVANE_WM_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() CORVANE_WM_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() CORVANE_WM_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() CORVANE_WM_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() CORVANE_WM_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() CORVANE_WM_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() CORVANE_WM_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEMOVE() CORVANE_WM_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSEWHEEL()                                                                       \
    CORVANE_WM(WM_MOUSEWHEEL, _c.result = _self->OnMouseWheel(GET_KEYSTATE_WPARAM(_c.wParam),    \
                                                              GET_WHEEL_DELTA_WPARAM(_c.wParam), \
                                                              CPoint(_c.lParam));)
#define ON_WM_MOUSEACTIVATE()                                                             \
    CORVANE_WM(WM_MOUSEACTIVATE, _c.result = _self->OnMouseActivate(                      \
                                     CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)), \
                                     LOWORD(_c.lParam), HIWORD(_c.lParam));)
#define ON_WM_SETCURSOR()                                                                          \
    CORVANE_WM(WM_SETCURSOR,                                                                       \
               _c.result = _self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)), \
                                              LOWORD(_c.lParam), HIWORD(_c.lParam));)
#define CORVANE_WM_SCROLL(msg, fn)                                                     \
    CORVANE_WM(msg, _self->fn(LOWORD(_c.wParam), static_cast<UINT>(HIWORD(_c.wParam)), \
                              reinterpret_cast<CScrollBar*>(                           \
                                  CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam))));)
#define ON_WM_HSCROLL() CORVANE_WM_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() CORVANE_WM_SCROLL(WM_VSCROLL, OnVScroll)
#define ON_WM_TIMER() CORVANE_WM(WM_TIMER, _self->OnTimer(static_cast<UINT_PTR>(_c.wParam));)
#define ON_WM_CONTEXTMENU()                                                              \
    CORVANE_WM(WM_CONTEXTMENU,                                                           \
               _self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)), \
                                    CPoint(_c.lParam));)
#define ON_WM_GETMINMAXINFO() \
    CORVANE_WM(WM_GETMINMAXINFO, _self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(_c.lParam));)
// WM_CTLCOLOR*: every kind reaches OnCtlColor with its CTLCOLOR_ number.
#define CORVANE_WM_CTLCOLOR(msg)                                      \
    CORVANE_WM(                                                       \
        msg, _c.result = reinterpret_cast<LRESULT>(_self->OnCtlColor( \
                 CDC::FromHandle(reinterpret_cast<HDC>(_c.wParam)),   \
                 CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam)), msg - WM_CTLCOLORMSGBOX));)
#define ON_WM_CTLCOLOR()                      \
    CORVANE_WM_CTLCOLOR(WM_CTLCOLORMSGBOX)    \
    CORVANE_WM_CTLCOLOR(WM_CTLCOLOREDIT)      \
    CORVANE_WM_CTLCOLOR(WM_CTLCOLORLISTBOX)   \
    CORVANE_WM_CTLCOLOR(WM_CTLCOLORBTN)       \
    CORVANE_WM_CTLCOLOR(WM_CTLCOLORDLG)       \
    CORVANE_WM_CTLCOLOR(WM_CTLCOLORSCROLLBAR) \
    CORVANE_WM_CTLCOLOR(WM_CTLCOLORSTATIC)
#define ON_WM_DRAWITEM()                                                                      \
    CORVANE_WM(WM_DRAWITEM, _self->OnDrawItem(static_cast<int>(_c.wParam),                    \
                                              reinterpret_cast<LPDRAWITEMSTRUCT>(_c.lParam)); \
               _c.result = TRUE;)
#define ON_WM_MEASUREITEM()                                                            \
    CORVANE_WM(WM_MEASUREITEM,                                                         \
               _self->OnMeasureItem(static_cast<int>(_c.wParam),                       \
                                    reinterpret_cast<LPMEASUREITEMSTRUCT>(_c.lParam)); \
               _c.result = TRUE;)
#define ON_WM_CAPTURECHANGED()    \
    CORVANE_WM(WM_CAPTURECHANGED, \
               _self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam)));)
#define ON_WM_DROPFILES() \
    CORVANE_WM(WM_DROPFILES, _self->OnDropFiles(reinterpret_cast<HDROP>(_c.wParam));)
#define ON_WM_CANCELMODE() CORVANE_WM(WM_CANCELMODE, _self->OnCancelMode();)
#define ON_WM_ENABLE() CORVANE_WM(WM_ENABLE, _self->OnEnable(static_cast<BOOL>(_c.wParam));)
#define ON_WM_WINDOWPOSCHANGED()    \
    CORVANE_WM(WM_WINDOWPOSCHANGED, \
               _self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(_c.lParam));)
#define ON_WM_GETDLGCODE() CORVANE_WM(WM_GETDLGCODE, _c.result = _self->OnGetDlgCode();)
#define ON_WM_PARENTNOTIFY() \
    CORVANE_WM(WM_PARENTNOTIFY, _self->OnParentNotify(LOWORD(_c.wParam), _c.lParam);)
#define ON_WM_SYSCOMMAND() \
    CORVANE_WM(WM_SYSCOMMAND, _self->OnSysCommand(static_cast<UINT>(_c.wParam), _c.lParam);)
#define ON_WM_INITMENUPOPUP()                                                                \
    CORVANE_WM(WM_INITMENUPOPUP,                                                             \
               _self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(_c.wParam)), \
                                      LOWORD(_c.lParam), HIWORD(_c.lParam) != 0);)
#define ON_WM_MDIACTIVATE()                                                              \
    CORVANE_WM(WM_MDIACTIVATE,                                                           \
               _self->OnMDIActivate(reinterpret_cast<HWND>(_c.lParam) == _self->m_hWnd,  \
                                    CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam)), \
                                    CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)));)

// Registers (once) a window class with these attributes and the default procedure; returns
// its name for Create.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                           HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
// Registers the class unless a class of that name exists (TRUE then too).
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);

// The main window of the application (AfxGetApp()->m_pMainWnd), or null.
CWnd* AfxGetMainWnd();

namespace corvane::afx {
// The object the layer makes for a window of a control class created without one (a dialog
// template's control, CreateWindowEx): an object of the class's wrapper (CListBox for
// "ListBox", ...), so that casting what GetDlgItem answers to that wrapper is sound. Such
// objects see no reflected notifications (the parent keeps WM_DRAWITEM and the like), as the
// class library's temporary objects. Classes without a wrapper get a plain CWnd.
using ControlWrapperFactory = CWnd* (*)();
struct ControlWrapperRegistrar {
    ControlWrapperRegistrar(const char* className, ControlWrapperFactory make);
};
CWnd* NewControlObject(LPCSTR className);

// Whether user input reaches the window: it and the windows containing it are enabled and no
// modal dialog holds it off (a frame under one takes no keys; its accelerators stay quiet).
bool AcceptsInput(HWND hWnd);
}  // namespace corvane::afx
