#pragma once
// The layer's bookkeeping for one window: the handle table entry, the Qt widgets and the event
// bridge that turns Qt events into window messages. Internal to the GUI layer: the window
// functions and the class library's windows both keep their state here.
//
// The window functions hold the class library's window objects (CWnd) but never look inside
// them: what they need of an object goes through the WindowObjectHooks the class library
// registers.

#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/internal/control_class.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window_api.h"

class CMenu;
class CWnd;
class QEvent;

namespace corvane::win {

class EventBridge;

// A scroll bar of a window (WS_HSCROLL/WS_VSCROLL) or a scroll bar control. The program owns
// the position, as on the system: moving the bar only reports; SetScrollInfo moves it.
struct ScrollState {
    QPointer<QScrollBar> bar;
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;
    bool shown = true;  // ShowScrollBar's choice; hidden anyway while there is nothing to scroll
};

struct WindowRecord {
    HWND hwnd = nullptr;
    CWnd* wnd = nullptr;  // the object that receives the messages first
    QPointer<QWidget> widget;
    QPointer<QWidget> client;
    EventBridge* bridge = nullptr;
    CWnd* layerOwned = nullptr;  // object made by CreateWindowEx; deleted with the window
    HWND owner = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    LONG_PTR userData = 0;
    WNDPROC classProc = nullptr;            // procedure of a registered class
    const ControlClass* control = nullptr;  // a control class of the layer
    std::unique_ptr<ControlState> controlState;
    bool quiet = false;  // the control sends no notifications (while it is being made)
    std::string className;
    CMenu* menu = nullptr;
    bool destroying = false;
    bool redrawOff = false;
    std::map<UINT_PTR, QObject*> timers;
    // Of the window's class: CS_* style (double clicks need CS_DBLCLKS), cursor and background.
    UINT classStyle = CS_DBLCLKS;
    HCURSOR classCursor = nullptr;
    HBRUSH classBackground = nullptr;
    HICON icons[2] = {nullptr, nullptr};  // ICON_SMALL, ICON_BIG
    ScrollState scroll[3];                // SB_HORZ, SB_VERT, SB_CTL
};

// What the window functions need of the window objects. The class library registers its
// hooks while the program starts, before it makes any window.
struct WindowObjectHooks {
    // The object's WindowProc.
    LRESULT (*windowProc)(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The object's DestroyWindow (an object may refuse).
    BOOL (*destroyWindow)(CWnd* wnd);
    // The window is gone: the object and the objects it subclassed let go of the handle.
    void (*forgetHandle)(CWnd* wnd);
    void (*postNcDestroy)(CWnd* wnd);
    // Deletes an object the layer made (WindowRecord::layerOwned).
    void (*deleteObject)(CWnd* wnd);
    // CreateWindowEx: a plain window object the layer owns; null when no window was made.
    HWND (*createWindow)(const CREATESTRUCT& cs);
    // The application's pre-translation of a queued message; TRUE takes it.
    BOOL (*preTranslateMessage)(MSG* msg);
    // A window is about to go: the application lets go of it if it is the main window.
    void (*windowEnding)(HWND hwnd);
    // DialogBoxParam and EndDialog over a dialog object of the class library.
    INT_PTR (*dialogBox)(LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
    BOOL (*endDialog)(HWND hDlg, INT_PTR result);
};
void SetWindowObjectHooks(const WindowObjectHooks* hooks);
// Null until the class library registered them (then no window object exists either).
const WindowObjectHooks* ObjectHooks();

// Handle table. Handles are never reused.
HWND RegisterWindow(CWnd* wnd, QWidget* widget, QWidget* client);
WindowRecord* FindRecord(HWND hWnd);
WindowRecord* FindRecordOfWidget(const QWidget* widget);  // the widget itself, no ancestors
void ForgetWindow(HWND hWnd);
// Every live handle, in creation order.
std::vector<HWND> AllWindows();
// The object that receives the window's messages first; null for a handle that is not a window.
CWnd* ObjectOf(HWND hWnd);

// The window procedure call every delivery goes through (spies see it here).
LRESULT CallWndProc(HWND hwnd, CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);

// Message handlers on the stack. While any runs, a destroyed window's object and widgets are
// kept (its handler may still use them) and let go when the depth returns to zero.
class DispatchScope {
public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
int DispatchDepth();
// A choice that one of Qt's own widgets (a menu, a tool button) is delivering. While any runs,
// what DestroyHandle hands over waits as under a handler; when the last ends, it is handed to
// Qt's deferred deletion, which runs after the widget's delivery has returned.
class WidgetDeliveryScope {
public:
    WidgetDeliveryScope();
    ~WidgetDeliveryScope();
    WidgetDeliveryScope(const WidgetDeliveryScope&) = delete;
    WidgetDeliveryScope& operator=(const WidgetDeliveryScope&) = delete;
};
// What DestroyHandle hands over: deleted (deleteLater) or called at depth zero, at once when
// no handler runs.
void DeferDelete(QObject* object);
void DeferPostNcDestroy(CWnd* wnd, bool deleteObject);
// An object deleted by its owner first never gets its deferred call.
void CancelDeferred(CWnd* wnd);

// Replaces the widget that shows the window's client area (messages, painting, coordinates).
void SetClientWidget(HWND hwnd, QWidget* client);

// The layer's keyboard focus: moved by SetFocus at once, and by Qt's focus events.
HWND FocusHandle();
// Sends WM_KILLFOCUS to the window losing the focus and WM_SETFOCUS to the new one.
void MoveFocus(HWND to);

// Delivers a queued-style message: pre-translation chain, then the window procedure.
// Returns true when the pre-translation chain took the message.
bool PreTranslateAndDispatch(MSG* msg, LRESULT* result);

// Translates the Qt events of one window.
class EventBridge : public QObject {
public:
    EventBridge(HWND hwnd, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    HWND hwnd() const { return hwnd_; }

private:
    bool IsOwnKeyEvent(const QEvent* event, QObject* watched) const;
    HWND hwnd_;
};

// State of the Qt event being translated (a stack: handlers may cause nested events).
struct EventFrame {
    MSG msg{};
    QObject* receiver = nullptr;
    QEvent* event = nullptr;
    // Key presses with a character: Qt gets the event only when both messages defaulted.
    bool deferDefault = false;
    bool defaulted = false;
    bool passedToQt = false;
};
EventFrame* CurrentEventFrame();
// Hands the frame's Qt event to the widget now (once).
void PassEventToQt(EventFrame* frame);
// True while an event is being handed to Qt by PassEventToQt (bridges must let it through).
bool IsPassingThrough(const QEvent* event);

// Builds the widget of a built-in or registered window class; null when the class is unknown.
QWidget* CreateClassWidget(const CREATESTRUCT& cs, QWidget* parent, WNDPROC* classProc);
// The default procedure of plain widgets and of what a control procedure leaves (texts).
bool WidgetDefaultProc(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result);
// Gives a new window of a control class its control (state, signals); before WM_CREATE.
void AttachControl(WindowRecord* rec, const CREATESTRUCT& cs);

// Installs the application-wide filter (key state, capture, hooks) once a QApplication exists.
void EnsureApplicationFilter();

// Whether a window timer's interval has passed without its WM_TIMER being delivered
// (GetQueueStatus's QS_TIMER). A timer merely running does not count, as on the system.
bool AnyTimerDue();

// Timers of a window are stopped and forgotten.
void KillAllTimers(WindowRecord* rec);

// The message being handled by the innermost WindowProc call on this thread.
const MSG* CurrentMessage();

// The layer's capture window (null when none).
HWND GetCaptureHandle();
void SetCaptureHandle(HWND hwnd);

// The window that last received the focus.
HWND LastFocus();
void SetLastFocus(HWND hwnd);

// The bottom of every window procedure chain: hands the Qt event being translated to Qt, or
// gives the standard answer of the message.
LRESULT BaseDefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Destroys a window: WM_DESTROY, children, WM_NCDESTROY, PostNcDestroy.
bool DestroyHandle(HWND hwnd);

// Gives a plain window made with WS_HSCROLL/WS_VSCROLL its scroll bars (its client area becomes
// a widget beside them); a scroll bar control reports through SB_CTL.
void AttachScrollBars(HWND hwnd);
void AttachScrollBarControl(HWND hwnd, QScrollBar* bar);

// Asks the window for its tracking limits (WM_GETMINMAXINFO) and applies them to the widget
// the user resizes. For top-level windows and MDI children only.
void ApplyMinMaxInfo(HWND hwnd);

// Keyboard hooks (keyboard.cpp asks for them).
void AddKeyboardHook(HOOKPROC proc, HHOOK* handle);
bool RemoveKeyboardHook(HHOOK handle);

}  // namespace corvane::win
