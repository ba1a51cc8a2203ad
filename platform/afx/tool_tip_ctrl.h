#pragma once
// CToolTipCtrl: tips for tools, each a rectangle of a window (or the whole window). The control
// is a hidden window; the tip itself is Qt's tool tip, shown when Qt asks the tool's window for
// one (QEvent::ToolTip, after the usual hover delay) over a tool of an active control.
//
// A tool's text is its own, a string resource, or LPSTR_TEXTCALLBACK: then the tool's window
// is asked each time with WM_NOTIFY TTN_NEEDTEXT (a TOOLTIPTEXT whose 80-byte szText, text
// pointer or string id carries the answer). Relayed mouse messages (RelayEvent, TTM_RELAYEVENT)
// take the tip down when a button is pressed or the mouse leaves the tool, as on Windows.
//
// GUI thread only.

#include <QPointer>
#include <vector>

#include "platform/afx/afx_string.h"
#include "platform/afx/wnd.h"
#include "platform/win32/common_controls.h"

class QObject;

// Styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

// Tool flags.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_RTLREADING = 0x0004;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;

// Messages.
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_UPDATE = WM_USER + 29;

// Notifications.
constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TTN_NEEDTEXTA = TTN_FIRST - 0;
constexpr UINT TTN_NEEDTEXTW = TTN_FIRST - 10;
constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTA;
constexpr UINT TTN_GETDISPINFOA = TTN_NEEDTEXTA;
constexpr UINT TTN_GETDISPINFO = TTN_NEEDTEXTA;
constexpr UINT TTN_SHOW = TTN_FIRST - 1;
constexpr UINT TTN_POP = TTN_FIRST - 2;

constexpr DWORD TTDT_AUTOMATIC = 0;
constexpr DWORD TTDT_RESHOW = 1;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;


// The TTN_NEEDTEXT request. The answer is lpszText: szText (the default), another text that
// lives on, or MAKEINTRESOURCE(id) of a string of hinst. uFlags has TTF_IDISHWND when
// hdr.idFrom is a window handle.
struct TOOLTIPTEXTA {
    NMHDR hdr;
    LPSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using TOOLTIPTEXT = TOOLTIPTEXTA;
using LPTOOLTIPTEXT = TOOLTIPTEXTA*;
using NMTTDISPINFOA = TOOLTIPTEXTA;
using NMTTDISPINFO = TOOLTIPTEXTA;
using LPNMTTDISPINFO = TOOLTIPTEXTA*;

namespace corvane::afx {
// Asks a window for a tool's text with TTN_NEEDTEXT (from: the asking window; id: the tool).
// Empty when nobody answered.
CString RequestToolText(HWND hwndAsk, HWND hwndFrom, UINT_PTR id, UINT flags);
}  // namespace corvane::afx

class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    // The parent owns the control (it goes with the parent).
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    // A tool of a window: lpRectTool in its client coordinates, or the whole window when null
    // (then the id is the window's handle, TTF_IDISHWND). FALSE without a window or control.
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    // The text the tip would show now (asking the window of a callback tool).
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    int GetToolCount() const { return static_cast<int>(tools_.size()); }

    void Activate(BOOL bActivate);
    BOOL IsActive() const { return active_; }
    void RelayEvent(LPMSG lpMsg);
    void Pop();
    void Update();
    int SetMaxTipWidth(int iWidth);
    int GetMaxTipWidth() const { return maxWidth_; }
    void SetDelayTime(UINT nDelay);
    void SetDelayTime(DWORD dwDuration, int iTime);
    int GetDelayTime(DWORD dwDuration) const;

    // The text of the tip on show, or empty (for tests and the tree's checks).
    CString GetShownText() const { return shownText_; }
    // Shows the tip of the tool at a client point of the window now, as a hover does. FALSE
    // when the point is on no tool or the tool has no text.
    BOOL ShowTipAt(CWnd* pWnd, CPoint point);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;

private:
    struct Tool {
        HWND hwnd;
        UINT_PTR id;
        UINT flags;
        RECT rect;
        CString text;
        UINT textId;
        bool callback;
    };
    Tool* FindTool(HWND hwnd, UINT_PTR id);
    const Tool* FindTool(HWND hwnd, UINT_PTR id) const;
    const Tool* ToolAt(HWND hwnd, POINT client) const;
    CString TextOf(const Tool& tool) const;
    void Watch(HWND hwnd);
    bool OnToolTipEvent(HWND hwnd, QObject* watched, const QPoint& pos, const QPoint& globalPos);

    std::vector<Tool> tools_;
    bool active_ = true;
    int maxWidth_ = -1;
    int delays_[4] = {500, 100, 5000, 500};
    CString shownText_;
    class Watcher;
    QPointer<QObject> watcher_;
};
