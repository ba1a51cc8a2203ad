/*
 * Gives CWnd its behaviour on top of Qt widgets: the object holds only a handle, and the window's
 * state sits in the WindowRecord that Record looks up from it. CreateEx builds the widget,
 * registers it, fills the record and only then sends WM_CREATE. Messages enter at WindowProc, pass
 * through OnWndMsg (commands, notifications, reflection to the child, message map) and, when
 * unhandled, go on through DefWindowProc to the object behind this one, the class procedure or the
 * base default. The record's wnd and the m_pSuperWnd links form one chain, which SubclassWindow,
 * UnsubclassWindow and ForgetHandle must keep in step with m_hWnd. A table of hooks, registered
 * during static initialisation, lets the window layer call back into these objects.
 */
#include "platform/afx/wnd.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/afx/dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_windows.h"

using corvane::win::FindRecord;
using corvane::win::WindowRecord;

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// The size of a creation rectangle along one axis. A rectangle placed by default (rectDefault
// holds CW_USEDEFAULT) asks for the default size too: its far edge is no size, and subtracting
// from CW_USEDEFAULT would overflow.
int CreationExtent(LONG from, LONG to) {
    if (from == CW_USEDEFAULT)
        return CW_USEDEFAULT;
    // The difference is taken in 64 bits because two LONGs can lie further apart than an int
    // reaches: from -2000000000 to 2000000000 is 4000000000, which is clamped to INT_MAX. The
    // lower bound stops one above INT_MIN, the value CW_USEDEFAULT has on Win32, so a computed
    // size is never taken for a request for the default.
    const int64_t extent = int64_t{to} - from;
    return static_cast<int>(std::clamp<int64_t>(extent, INT_MIN + 1, INT_MAX));
}

// What the window functions do with window objects.

LRESULT ObjectWindowProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return wnd->WindowProc(message, wParam, lParam);
}

BOOL ObjectDestroyWindow(CWnd* wnd) {
    return wnd->DestroyWindow();
}

void ObjectForgetHandle(CWnd* wnd) {
    wnd->ForgetHandle();
}

void ObjectPostNcDestroy(CWnd* wnd) {
    wnd->PostNcDestroy();
}

// Uses plain delete, so it suits only objects made with new, such as those from CreateLayerWindow.
void DeleteLayerObject(CWnd* wnd) {
    delete wnd;
}

// Maps a window class name, in the form ClassNameKey gives it, to the function that makes its
// object. Hold lock for every access to makers.
struct WrapperTable {
    std::mutex lock;
    std::map<std::string, corvane::afx::ControlWrapperFactory> makers;
};

// The table is a local static so that it is built on first use: a ControlWrapperRegistrar in
// another source file may run before the statics of this one.
WrapperTable& Wrappers() {
    static WrapperTable table;
    return table;
}

// Makes a window for a caller that brings no CWnd of its own: the class name picks the object
// type, and the object then goes through the same CreateEx as any other.
HWND CreateLayerWindow(const CREATESTRUCT& cs) {
    CWnd* wnd = corvane::afx::NewControlObject(cs.lpszClass);
    if (!wnd->CreateEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                       cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.lpCreateParams)) {
        delete wnd;
        return nullptr;
    }
    // Marks the object as one that the layer made, not the program. ReflectLastMsg passes over
    // such an object, so its notifications stay with the parent. The mark is set after CreateEx,
    // so it is not there yet while WM_CREATE is handled.
    FindRecord(wnd->m_hWnd)->layerOwned = wnd;
    return wnd->m_hWnd;
}

// With a thread object its PreTranslateMessage decides alone. Without one the message is still
// offered to its window and everything above it, and a message that has no window is left
// untranslated.
BOOL PreTranslateQueued(MSG* msg) {
    CWinThread* thread = AfxGetThread();
    if (thread != nullptr)
        return thread->PreTranslateMessage(msg);
    if (msg->hwnd != nullptr)
        return CWnd::WalkPreTranslateTree(nullptr, msg);
    return FALSE;
}

// Ends the message loop when the main window goes. The pointer is cleared before the quit message
// is posted, so that code running afterwards does not find a main window that is already ending.
void WindowEnding(HWND hwnd) {
    CWinThread* thread = AfxGetThread();
    if (thread != nullptr && thread->m_pMainWnd != nullptr && thread->m_pMainWnd->m_hWnd == hwnd) {
        thread->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

// The layer is given the address of this table, so it needs static storage. Designated
// initialisers must stay in the order in which WindowObjectHooks declares its members.
constexpr corvane::win::WindowObjectHooks kObjectHooks{
    .windowProc = ObjectWindowProc,
    .destroyWindow = ObjectDestroyWindow,
    .forgetHandle = ObjectForgetHandle,
    .postNcDestroy = ObjectPostNcDestroy,
    .deleteObject = DeleteLayerObject,
    .createWindow = CreateLayerWindow,
    .preTranslateMessage = PreTranslateQueued,
    .windowEnding = WindowEnding,
    .dialogBox = corvane::afx::RunDialogBox,
    .endDialog = corvane::afx::EndDialogBox,
};

// Registered while the program starts, so that CreateWindowEx works before any CWnd exists.
[[maybe_unused]] const bool g_hooksRegistered =
    (corvane::win::SetWindowObjectHooks(&kObjectHooks), true);

}  // namespace

CWnd::CWnd() = default;

// If another object stands in front of this one, this object is only unlinked and the window lives
// on; if this is the front object, the window is destroyed with it. The derived parts are already
// gone here, so virtual calls made during that destruction reach CWnd's versions only. A derived
// class that has to see WM_DESTROY itself must call DestroyWindow earlier.
CWnd::~CWnd() {
    // Destroyed inside a handler, then deleted by its owner before the handler returned.
    corvane::win::CancelDeferred(this);
    if (m_hWnd == nullptr)
        return;
    WindowRecord* rec = FindRecord(m_hWnd);
    if (rec != nullptr && rec->wnd != this) {
        // A subclassing object going away hands the window back.
        UnsubclassWindow();
        return;
    }
    // The destroying flag tells that destruction has already begun, for instance when the object
    // is deleted from a handler that it triggered; starting it a second time would re-enter it.
    if (rec != nullptr && !rec->destroying)
        corvane::win::DestroyHandle(m_hWnd);
    m_hWnd = nullptr;
}

// Answers the front object of the window's chain. No temporary object is made for a window that
// has none, so callers must expect null for a live handle as well as for an unknown one.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (hWnd == nullptr)
        return nullptr;
    WindowRecord* rec = FindRecord(hWnd);
    return rec ? rec->wnd : nullptr;
}

// Null both for an object without a window and for a handle whose record is gone. Look the record
// up again after anything that can run handlers, since they may destroy the window.
corvane::win::WindowRecord* CWnd::Record() const {
    return m_hWnd ? FindRecord(m_hWnd) : nullptr;
}

QWidget* CWnd::GetWidget() const {
    WindowRecord* rec = Record();
    return rec ? rec->widget.data() : nullptr;
}

QWidget* CWnd::GetClientWidget() const {
    WindowRecord* rec = Record();
    return rec ? rec->client.data() : nullptr;
}

// Always makes a child window, so nID ends up as its control id, carried in the menu argument. The
// rectangle's far edges become sizes: {10, 20, 110, 45} asks for position 10,20 and size 100 by
// 25.
BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    CreationExtent(rect.left, rect.right), CreationExtent(rect.top, rect.bottom),
                    pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), pContext);
}

// Unlike Create, it leaves the style alone. Without WS_CHILD the value of nID still travels as the
// menu argument but is not stored as a control id.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    CreationExtent(rect.left, rect.right), CreationExtent(rect.top, rect.bottom),
                    pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), lpParam);
}

// Every other way to create a window ends here. The order matters: the record must be complete
// before the first message goes out, and the window is shown only after WM_CREATE has been
// accepted.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    // An object stands for one window at a time; creating a second would lose the link to the
    // first.
    if (m_hWnd != nullptr)
        return FALSE;
    // Qt cannot make widgets before the application object exists.
    if (QApplication::instance() == nullptr)
        return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    // The override may change any field or refuse the window. The code below therefore reads cs
    // and no longer the parameters.
    if (!PreCreateWindow(cs))
        return FALSE;
    // A parent handle that is given but unknown is an error; going on would turn the intended
    // child into a window with no parent.
    WindowRecord* parentRec = cs.hwndParent ? FindRecord(cs.hwndParent) : nullptr;
    if (cs.hwndParent != nullptr && parentRec == nullptr)
        return FALSE;
    const DWORD style = static_cast<DWORD>(cs.style);
    QWidget* parentWidget = nullptr;
    // A child goes into the parent's client widget, such as the viewport of a scroll area, so that
    // its coordinates count from the client area. An owned top-level window hangs on the whole
    // widget.
    if (parentRec != nullptr)
        parentWidget = (style & WS_CHILD) ? parentRec->client.data() : parentRec->widget.data();
    QWidget* widget = CreateWidget(cs, parentWidget);
    if (widget == nullptr)
        return FALSE;
    // Qt embeds a widget that has a parent unless it carries the Window flag. The flag keeps an
    // owned popup a window of its own.
    if (!(style & WS_CHILD)) {
        if (parentWidget != nullptr && !widget->isWindow())
            widget->setWindowFlags(widget->windowFlags() | Qt::Window);
    } else if (widget->parentWidget() == nullptr && parentWidget != nullptr) {
        // Catches a CreateWidget override that made its widget without using the parent it was
        // given.
        widget->setParent(parentWidget);
    }
    QWidget* client = ChooseClientWidget(widget);
    // From here on the object has a handle, and later failures must go through DestroyWindow or
    // find the window already gone.
    m_hWnd = corvane::win::RegisterWindow(this, widget, client ? client : widget);
    WindowRecord* rec = FindRecord(m_hWnd);
    rec->style = style;
    rec->exStyle = cs.dwExStyle;
    // A null or integer class name is stored as empty text, which also skips the class lookup
    // below.
    rec->className = cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass) ? cs.lpszClass : "";
    WNDCLASS wc{};
    // The class attributes are copied into the record, where DefWindowProc finds the class
    // procedure without another lookup.
    if (!rec->className.empty() && ::GetClassInfo(nullptr, cs.lpszClass, &wc)) {
        rec->classProc = wc.lpfnWndProc;
        rec->classStyle = wc.style;
        rec->classCursor = wc.hCursor;
        rec->classBackground = wc.hbrBackground;
    }
    // The menu argument has two meanings: for a child it is the control id, so it is stored as
    // such only under WS_CHILD.
    if (style & WS_CHILD)
        rec->id = static_cast<int>(reinterpret_cast<uintptr_t>(cs.hMenu));
    if (!(style & WS_CHILD) && cs.hwndParent != nullptr)
        rec->owner = cs.hwndParent;
    // Must come before the text is set, because a child's text is offered to the control procedure
    // first.
    corvane::win::AttachControl(rec, cs);
    if (cs.lpszName != nullptr) {
        if (widget->isWindow()) {
            widget->setWindowTitle(QStringFromCp1252(cs.lpszName));
        } else {
            // The text a window is made with is no change to report.
            rec->quiet = true;
            // The text goes straight to the control procedure or the widget default and not
            // through WindowProc, so the object's own handlers do not see this WM_SETTEXT, which
            // comes before WM_CREATE.
            const auto text = reinterpret_cast<LPARAM>(cs.lpszName);
            if (!corvane::win::CallControlProcedure(rec, WM_SETTEXT, 0, text, nullptr))
                corvane::win::WidgetDefaultProc(rec, WM_SETTEXT, 0, text, nullptr);
            rec->quiet = false;
        }
    }
    // Negative sizes become 0. With a default x but a size of 300 by 200 only the size is set and
    // the position is left to Qt; with a default width neither is set here.
    if (cs.x != CW_USEDEFAULT && cs.cx != CW_USEDEFAULT)
        widget->setGeometry(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy));
    else if (cs.cx != CW_USEDEFAULT && cs.cx > 0)
        widget->resize(cs.cx, std::max(0, cs.cy));
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    else if (widget->isWindow() && !widget->isEnabled())
        widget->setEnabled(true);  // owned by a disabled window, yet enabled itself
    if (style & (WS_HSCROLL | WS_VSCROLL))
        corvane::win::AttachScrollBars(m_hWnd);
    // A top-level window takes the focus when given it, never from a click on a part of it that
    // takes none (a bar, the menu bar): the focus stays in the view whose commands the menus and
    // toolbars offer.
    if (widget->focusPolicy() == Qt::NoFocus) {
        // Only widgets without a focus policy of their own are changed. A child with WS_TABSTOP
        // takes the focus by click and by Tab; a child without it keeps taking none.
        if (!(style & WS_CHILD))
            widget->setFocusPolicy(Qt::TabFocus);
        else if (style & WS_TABSTOP)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
    // The handle is kept in a local because the calls below run program code that may destroy the
    // window, clear m_hWnd or even delete this object. After a failed IsWindow test no member may
    // be touched.
    const HWND self = m_hWnd;
    PreSubclassWindow();
    if (!::IsWindow(self))
        return FALSE;
    // The handler gets the address of cs, with the changes PreCreateWindow made; it is valid only
    // during the message. A result of -1 refuses the window, which is then destroyed unless the
    // handler already did so.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (::IsWindow(self))
            DestroyWindow();
        return FALSE;
    }
    if (!::IsWindow(self))
        return FALSE;
    // A child that is not to be visible is hidden explicitly, since Qt would otherwise show it
    // along with its parent. A top-level widget stays hidden until someone shows it.
    if (style & WS_VISIBLE)
        widget->show();
    else if (style & WS_CHILD)
        widget->hide();
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

// A scroll area draws its contents and takes its mouse input in the viewport, so that is the
// client area; any other widget is its own.
QWidget* CWnd::ChooseClientWidget(QWidget* widget) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        return area->viewport();
    return widget;
}

void CWnd::SetClientWidget(QWidget* client) {
    corvane::win::SetClientWidget(m_hWnd, client);
}

void CWnd::PreSubclassWindow() {}

// With a null, integer or empty class name the window is a plain QWidget. A derived class
// overrides this to supply a widget of another type.
QWidget* CWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* parent) {
    WNDPROC proc = nullptr;
    if (cs.lpszClass == nullptr || IS_INTRESOURCE(cs.lpszClass) || *cs.lpszClass == '\0')
        return new QWidget(parent);
    // A class nobody registered makes no window, as on the system.
    return corvane::win::CreateClassWidget(cs, parent, &proc);
}

// Does not clear m_hWnd itself; ForgetHandle does that for the whole chain. The object may be gone
// when this returns if its PostNcDestroy deletes it.
BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr)
        return FALSE;
    return corvane::win::DestroyHandle(m_hWnd) ? TRUE : FALSE;
}

void CWnd::PostNcDestroy() {}

void CWnd::ForgetHandle() {
    // Each object is free for a new window afterwards: no link to a window object of the
    // old one may stay (a later DefWindowProc would call into it).
    for (CWnd* w = this; w != nullptr;) {
        // The link is read before it is cleared; otherwise the walk would end at the first object
        // and leave the others with a dead handle.
        CWnd* next = w->m_pSuperWnd;
        w->m_hWnd = nullptr;
        w->m_pSuperWnd = nullptr;
        w = next;
    }
}

// Puts this object in front of the window's present one, which then receives what this one does
// not handle. Refused when the handle is unknown or this object already has a window. An object
// that is already in front is refused too, since it would become its own successor and
// DefWindowProc would call itself without end.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || m_hWnd != nullptr || rec->wnd == this)
        return FALSE;
    m_pSuperWnd = rec->wnd;
    rec->wnd = this;
    m_hWnd = hWnd;
    // Called after the links are set, so the override can already use m_hWnd and send messages.
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (pParent == nullptr)
        return FALSE;
    HWND item = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return item ? SubclassWindow(item) : FALSE;
}

// Takes this object out of the chain and leaves the window alive. With three objects on a window,
// removing the middle one links the front one to the last; removing the only one leaves the window
// without an object. The answer is the still valid handle, or null when the window was already
// gone.
HWND CWnd::UnsubclassWindow() {
    WindowRecord* rec = Record();
    const HWND hwnd = m_hWnd;
    if (rec == nullptr) {
        m_hWnd = nullptr;
        m_pSuperWnd = nullptr;
        return nullptr;
    }
    if (rec->wnd == this) {
        rec->wnd = m_pSuperWnd;
    } else {
        // Somewhere deeper in the chain: unlink it there.
        for (CWnd* w = rec->wnd; w != nullptr; w = w->m_pSuperWnd) {
            if (w->m_pSuperWnd == this) {
                w->m_pSuperWnd = m_pSuperWnd;
                break;
            }
        }
    }
    m_pSuperWnd = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

// The default runs only when OnWndMsg answers FALSE, and the result it may have gathered is then
// dropped.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Answers whether the message was handled; pResult may be null and is written only in that case.
// Commands and notifications leave early and never reach the message map lookup at the end.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            // A handled command answers 1 whatever the handler did.
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // A notification that names no sender cannot be reflected, so it goes to the default
        // procedure. OnNotify relies on this test and reads the header without checking it.
        if (hdr != nullptr && hdr->hwndFrom != nullptr && OnNotify(wParam, lParam, &result)) {
            if (pResult)
                *pResult = result;
            return TRUE;
        }
        return FALSE;
    }
    // Owner-draw and colour messages are the child's business first.
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_COMPAREITEM ||
        message == WM_DELETEITEM ||
        (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) {
        HWND child = nullptr;
        if (message == WM_DRAWITEM && lParam != 0) {
            child = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
        } else if (message == WM_MEASUREITEM && lParam != 0) {
            // The record names no window, only the control id (menus measure themselves).
            const auto* measure = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
            if (measure->CtlType != ODT_MENU) {
                // Direct children are searched before deeper ones, so a nested control that shares
                // its id with a direct child is not found here.
                const CWnd* item = GetDescendantWindow(static_cast<int>(measure->CtlID));
                child = item != nullptr ? item->m_hWnd : nullptr;
            }
        } else if (message == WM_COMPAREITEM && lParam != 0) {
            child = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
        } else if (message == WM_DELETEITEM && lParam != 0) {
            child = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
        } else if (message >= WM_CTLCOLORMSGBOX) {
            // For the colour messages lParam is the control's handle itself. A draw message with a
            // zero lParam also gets as far as this test, but its number (0x002B to 0x0039) is
            // below WM_CTLCOLORMSGBOX (0x0132), so child stays null.
            child = reinterpret_cast<HWND>(lParam);
        }
        // The comparison with m_hWnd keeps a window from reflecting a message to itself. When the
        // child declines, this window's own map gets its turn.
        if (child != nullptr && child != m_hWnd && ReflectLastMsg(child, &result)) {
            if (pResult)
                *pResult = result;
            return TRUE;
        }
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message);
    if (entry == nullptr)
        return FALSE;
    AFX_MSGCALL call{message, wParam, lParam, 0, 0, nullptr, 0};
    // A handler may decline by answering false; the message then goes to the default procedure as
    // if there were no entry.
    if (!entry->pfn(this, call))
        return FALSE;
    if (pResult)
        *pResult = call.result;
    return TRUE;
}

// Tries one level only: the object behind this one, else the class procedure, else the base
// default. The object behind gets the message through its own WindowProc, so its map runs first
// and it passes on what it does not handle.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pSuperWnd != nullptr)
        return m_pSuperWnd->WindowProc(message, wParam, lParam);
    WindowRecord* rec = Record();
    if (rec != nullptr && rec->classProc != nullptr)
        return rec->classProc(m_hWnd, message, wParam, lParam);
    return corvane::win::BaseDefWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the message now being handled with its original parameters. An override that changes its
// arguments and then calls the base handler therefore does not change what the default procedure
// sees. Outside a message it does nothing and answers 0.
LRESULT CWnd::Default() {
    const MSG* msg = AfxGetCurrentMessage();
    if (msg == nullptr)
        return 0;
    return DefWindowProc(msg->message, msg->wParam, msg->lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Offers the message to its window and then to each window above it until one answers TRUE. The
// stop window is still asked before the walk ends; a null stop means going up to the top.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    // Only keyboard and mouse messages are kept from windows that take no input; any other message
    // is offered to them as well.
    const bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                       (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
        CWnd* wnd = FromHandle(hWnd);
        // The walk reaches owners too: a frame under a modal dialog must not take its keys.
        const bool skip = input && !corvane::afx::AcceptsInput(hWnd);
        if (wnd != nullptr && !skip && wnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

// A null lParam means a menu item or accelerator, otherwise it is the control that sends the
// notification. A control's own object is asked first and the command routing comes after it.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    const HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (hWndCtrl == nullptr) {
        if (nID == 0)
            return FALSE;
        // A command that has become disabled is not run (an accelerator may still fire).
        struct TestCmdUI : CCmdUI {
            // Starts as TRUE, so a command for which no update handler exists counts as enabled.
            BOOL enabled = TRUE;
            void Enable(BOOL bOn) override {
                enabled = bOn;
                m_bEnableChanged = TRUE;
            }
            // This object only asks whether the command is enabled; no menu item or button stands
            // behind it, so the other updates are dropped.
            void SetCheck(int) override {}
            void SetRadio(BOOL) override {}
            void SetText(LPCSTR) override {}
        } state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // Answering TRUE counts the disabled command as handled, so it does not go on to the
        // default procedure either.
        if (!state.enabled)
            return TRUE;
        // Menus send 0 in the high word and accelerators 1; both become the same code, so one map
        // entry serves both.
        nCode = CN_COMMAND;
    } else {
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (ReflectLastMsg(hdr->hwndFrom, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, hdr};
    // The code and the message share one int: the low 16 bits hold the notification code and the
    // high 16 bits WM_NOTIFY. NM_CLICK (-2) thus becomes 0x004EFFFE. The handler writes its result
    // through the notify structure.
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom),
                    static_cast<int>(MAKELONG(static_cast<WORD>(hdr->code), WM_NOTIFY)), &notify,
                    nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Lets a control handle the notifications it sends to its parent. The id passed on is 0 because
// the control looks in its own map, and WM_REFLECT_BASE in the code keeps these entries apart from
// those a parent uses for its children.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
        case WM_COMMAND: {
            const int code = HIWORD(wParam);
            return OnCmdMsg(
                0,
                static_cast<int>(MAKELONG(static_cast<WORD>(code), WM_REFLECT_BASE + WM_COMMAND)),
                nullptr, nullptr);
        }
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            LRESULT local = 0;
            // The handler writes through the result pointer, so it gets a local one when the
            // caller wants no result.
            AFX_NOTIFY notify{pResult ? pResult : &local, hdr};
            return OnCmdMsg(0,
                            static_cast<int>(MAKELONG(static_cast<WORD>(hdr->code),
                                                      WM_REFLECT_BASE + WM_NOTIFY)),
                            &notify, nullptr);
        }
        default: {
            // Other notifications (owner draw, colours) reach the child's map as
            // WM_REFLECT_BASE + message.
            const AFX_MSGMAP_ENTRY* entry =
                FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + message);
            if (entry == nullptr)
                return FALSE;
            AFX_MSGCALL call{WM_REFLECT_BASE + message, wParam, lParam, 0, 0, nullptr, 0};
            if (!entry->pfn(this, call))
                return FALSE;
            if (pResult)
                *pResult = call.result;
            return TRUE;
        }
    }
}

// Offers the current message to the object of the child that it concerns. There is nothing to ask
// when the child has no object or only the one the layer made for it, unless a program object has
// been put in front of that one.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* child = FromHandle(hWndChild);
    WindowRecord* rec = FindRecord(hWndChild);
    if (child == nullptr || rec == nullptr || child == rec->layerOwned)
        return FALSE;
    return child->SendChildNotifyLastMsg(pResult);
}

// Takes the message from the current-message record and not from its caller, so it works only
// while a message is being handled; otherwise it answers FALSE.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
    const MSG* msg = AfxGetCurrentMessage();
    if (msg == nullptr)
        return FALSE;
    return OnChildNotify(msg->message, msg->wParam, msg->lParam, pResult);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// Each child gets the message before its own children do. Going deeper needs a CWnd for the child,
// so windows below a child without an object are not reached.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL) {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;) {
        // The next sibling is fetched before sending, because the handler may destroy the child.
        const HWND next = ::GetWindow(child, GW_HWNDNEXT);
        ::SendMessage(child, message, wParam, lParam);
        if (bDeep) {
            CWnd* wnd = FromHandle(child);
            if (wnd != nullptr)
                wnd->SendMessageToDescendants(message, wParam, lParam, bDeep, FALSE);
        }
        child = next;
    }
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}

// The recorded owner counts only while its window exists; after that, or when none was set, the
// parent takes its place.
CWnd* CWnd::GetOwner() const {
    WindowRecord* rec = Record();
    if (rec != nullptr && rec->owner != nullptr && ::IsWindow(rec->owner))
        return FromHandle(rec->owner);
    return GetParent();
}

// Changes only who GetOwner answers; the Qt parent stays the same. Without a window the call has
// no effect.
void CWnd::SetOwner(CWnd* pOwnerWnd) {
    WindowRecord* rec = Record();
    if (rec != nullptr)
        rec->owner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr;
}

// Climbs by handle, so a window without an object on the way does not stop it. The answer is null
// when the topmost window has no object.
CWnd* CWnd::GetTopLevelParent() const {
    if (m_hWnd == nullptr)
        return nullptr;
    HWND top = m_hWnd;
    for (HWND p = ::GetParent(top); p != nullptr; p = ::GetParent(p))
        top = p;
    return FromHandle(top);
}

// Since GetOwner falls back on the parent, this climbs through owners and parents alike. It ends
// only at a window with neither, so owners set with SetOwner must not form a circle.
CWnd* CWnd::GetTopLevelOwner() const {
    CWnd* w = const_cast<CWnd*>(this);
    for (CWnd* o = w->GetOwner(); o != nullptr; o = o->GetOwner())
        w = o;
    return w->GetTopLevelParent();
}

// Starts at the parent, so a frame is never its own parent frame. It climbs by object and ends at
// the first parent that has none.
CFrameWnd* CWnd::GetParentFrame() const {
    for (CWnd* p = GetParent(); p != nullptr; p = p->GetParent()) {
        if (p->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(p);
    }
    return nullptr;
}

// A frame counts as its own starting point here, unlike in GetParentFrame. For a frame inside
// another frame the answer is the outermost one.
CFrameWnd* CWnd::GetTopLevelFrame() const {
    CFrameWnd* frame = IsKindOf(RUNTIME_CLASS(CFrameWnd))
                           ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this))
                           : GetParentFrame();
    while (frame != nullptr) {
        CFrameWnd* up = frame->GetParentFrame();
        if (up == nullptr)
            break;
        frame = up;
    }
    return frame;
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return pWnd ? ::IsChild(m_hWnd, pWnd->m_hWnd) : FALSE;
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

CWnd* CWnd::GetNextWindow(UINT nFlag) const {
    return FromHandle(::GetWindow(m_hWnd, nFlag));
}

CWnd* CWnd::GetTopWindow() const {
    return FromHandle(::GetWindow(m_hWnd, GW_CHILD));
}

// Looks at all direct children first and only then goes down into each, so the nearer of two
// controls with one id wins. A direct match without an object answers null at once, and children
// without objects are not searched.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL) const {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == nID)
            return FromHandle(child);
    }
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* wnd = FromHandle(child);
        CWnd* found = wnd ? wnd->GetDescendantWindow(nID) : nullptr;
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

// Answers the former id, and 0 when there is no window, which looks the same as a former id of 0.
int CWnd::SetDlgCtrlID(int nID) {
    WindowRecord* rec = Record();
    if (rec == nullptr)
        return 0;
    const int old = rec->id;
    rec->id = nID;
    return old;
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}

CWnd* CWnd::WindowFromPoint(POINT point) {
    return FromHandle(::WindowFromPoint(point));
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) {
    ::SetDlgItemText(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const {
    return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
}

// Empties the string first, so a missing control leaves "" and not the caller's old text.
int CWnd::GetDlgItemText(int nID, CString& rString) const {
    rString.Empty();
    CWnd* item = GetDlgItem(nID);
    if (item == nullptr)
        return 0;
    item->GetWindowText(rString);
    return rString.GetLength();
}

// Since 0 is also a valid number, only *lpTrans tells a failure from a typed 0; it is FALSE until
// everything has passed. A signed "-5" comes back as 0xFFFFFFFB, which the caller casts to int.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    CString text;
    if (lpTrans)
        *lpTrans = FALSE;
    if (GetDlgItem(nID) == nullptr)
        return 0;
    GetDlgItemText(nID, text);
    text.Trim();
    const char* s = text.GetString();
    char* end = nullptr;
    // The conversion sets errno only on overflow and does not clear it, so an older ERANGE would
    // look like a failure here.
    errno = 0;
    const long long value =
        bSigned ? std::strtoll(s, &end, 10) : static_cast<long long>(std::strtoull(s, &end, 10));
    // Refuses empty text, trailing characters such as "42a", and numbers beyond 64 bits. The minus
    // sign needs its own test because strtoull accepts "-5" and wraps it to a huge positive
    // number.
    if (end == s || *end != '\0' || errno == ERANGE || (!bSigned && s[0] == '-'))
        return 0;
    if (bSigned ? (value < INT32_MIN || value > INT32_MAX) : (value > UINT32_MAX))
        return 0;
    if (lpTrans)
        *lpTrans = TRUE;
    return static_cast<UINT>(value);
}

// bSigned chooses only how the same 32 bits are written: 0xFFFFFFFF becomes "-1" or "4294967295".
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    char buffer[32];
    if (bSigned)
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(nValue));
    else
        std::snprintf(buffer, sizeof buffer, "%u", nValue);
    SetDlgItemText(nID, buffer);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

// On failure the rectangle is emptied, so a caller that does not check never works with
// uninitialised numbers.
void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (!::GetWindowRect(m_hWnd, lpRect))
        *lpRect = RECT{0, 0, 0, 0};
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    if (!::GetClientRect(m_hWnd, lpRect))
        *lpRect = RECT{0, 0, 0, 0};
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}

// A RECT is laid out as two points, left/top and right/bottom, so it is mapped as an array of two.
// A null window stands for the screen.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

// A null target maps to screen coordinates.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(lpRect),
                      2);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
               lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    HWND after = nullptr;
    // The numbers 0, 1, -1 and -2 are HWND_TOP, HWND_BOTTOM, HWND_TOPMOST and HWND_NOTOPMOST. They
    // must be recognised before the pointer is followed, since no object lies at those addresses.
    const uintptr_t raw = reinterpret_cast<uintptr_t>(pWndInsertAfter);
    // The special HWND_* values arrive here as CWnd pointers (&CWnd::wndTopMost and friends).
    if (raw <= 1 || raw >= static_cast<uintptr_t>(-2))
        after = reinterpret_cast<HWND>(raw);
    else
        after = pWndInsertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

// Finds a rectangle in screen coordinates to centre over: the given owner, the window's own owner,
// the main window for a popup whose owner is hidden or minimised, and at last the screen's work
// area.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    QWidget* w = GetWidget();
    if (w == nullptr)
        return;
    CWnd* owner = pAlternateOwner ? pAlternateOwner : GetOwner();
    QWidget* center = owner != nullptr ? owner->GetWidget() : nullptr;
    const bool popup = w->isWindow();
    if (popup) {
        // A window of its own goes over its owner's window, never over a pane inside it (a
        // docked tree at the screen's edge), and over the main window when the owner is out of
        // sight.
        if (center != nullptr)
            center = center->window();
        if (center == nullptr || !center->isVisible() || center->isMinimized()) {
            CWnd* main = AfxGetMainWnd();
            center = main != nullptr && main->GetWidget() != nullptr ? main->GetWidget()->window()
                                                                     : nullptr;
            // With the main window out of sight too, the window is centred on the screen.
            if (center != nullptr && (!center->isVisible() || center->isMinimized()))
                center = nullptr;
        }
    }
    QRect area;
    // A top-level widget reports its frame in screen coordinates already, while an embedded one
    // knows only its place in its parent and has to be mapped.
    if (center != nullptr)
        area = center->isWindow() ? center->frameGeometry()
                                  : QRect(center->mapToGlobal(QPoint(0, 0)), center->size());
    const QScreen* screen =
        area.isEmpty() ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(area.center());
    // No screen is found when the centre lies off all of them, for example when the owner was
    // dragged beyond the edge.
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect();
    if (area.isEmpty())
        area = work;
    if (area.isEmpty())
        return;
    // QRect's centre is rounded down: over an area at 0,0 of 1000 by 800 it is 499,399, so a
    // window of 400 by 300 starts at 299,249.
    QPoint topLeft = area.center() - QPoint(w->width() / 2, w->height() / 2);
    if (popup && !work.isEmpty()) {
        // Inside the work area, its top-left corner first when it is larger.
        topLeft.setX(std::max(work.left(), std::min(topLeft.x(), work.right() + 1 - w->width())));
        // QRect's bottom, like its right, is the last pixel inside, hence the + 1: in a work area
        // 1080 high from 0, a window 300 high starts at 780 at the lowest. The outer max wins when
        // the window is too tall, which keeps its top edge in view.
        topLeft.setY(std::max(work.top(), std::min(topLeft.y(), work.bottom() + 1 - w->height())));
    }
    // move takes parent coordinates for an embedded widget, while everything so far was in screen
    // coordinates.
    if (!w->isWindow() && w->parentWidget() != nullptr)
        topLeft = w->parentWidget()->mapFromGlobal(topLeft);
    w->move(topLeft);
}

void CWnd::CalcWindowRect(LPRECT, UINT) {}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsZoomed() const {
    return ::IsZoomed(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

void CWnd::BringWindowToTop() {
    ::BringWindowToTop(m_hWnd);
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::GetForegroundWindow() {
    return FromHandle(::GetForegroundWindow());
}

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect) {
    ::ValidateRect(m_hWnd, lpRect);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, void* prgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate, flags);
}

BOOL CWnd::LockWindowUpdate() {
    return ::LockWindowUpdate(m_hWnd);
}

// The lock is released with a null handle, so it does not matter which window object makes the
// call.
void CWnd::UnlockWindowUpdate() {
    ::LockWindowUpdate(nullptr);
}

void CWnd::SetRedraw(BOOL bRedraw) {
    SendMessage(WM_SETREDRAW, static_cast<WPARAM>(bRedraw), 0);
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowText(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

// Asks for one character more than the length to hold the terminating null. The string's length is
// then set from what was really copied, which may be less than announced.
void CWnd::GetWindowText(CString& rString) const {
    const int length = ::GetWindowTextLength(m_hWnd);
    char* buffer = rString.GetBuffer(length + 1);
    const int got = ::GetWindowText(m_hWnd, buffer, length + 1);
    rString.ReleaseBuffer(got);
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLength(m_hWnd);
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

// Bits are removed before others are added, so a bit named in both stays set. WS_CHILD |
// WS_VISIBLE (0x50000000) without WS_VISIBLE gives 0x40000000. FALSE means either no window or no
// change.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    WindowRecord* rec = Record();
    if (rec == nullptr)
        return FALSE;
    const DWORD style = (rec->style & ~dwRemove) | dwAdd;
    if (style == rec->style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(style));
    // The added flags keep size, position, order and activation as they are, so the call does only
    // what nFlags asks for, such as SWP_FRAMECHANGED.
    if (nFlags != 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

// The third argument is ignored: no SetWindowPos call follows as it does in ModifyStyle.
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
    WindowRecord* rec = Record();
    if (rec == nullptr)
        return FALSE;
    const DWORD style = (rec->exStyle & ~dwRemove) | dwAdd;
    if (style == rec->exStyle)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(style));
    return TRUE;
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    // Calls the global function because the member SendMessage is not const.
    return reinterpret_cast<HICON>(
        ::SendMessage(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
    // The Win32 call answers the scroll position and not success, so the window is checked here
    // and the method then answers TRUE.
    if (lpScrollInfo == nullptr || corvane::win::FindRecord(m_hWnd) == nullptr)
        return FALSE;
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    return TRUE;
}

// Fills in cbSize and fMask itself, overwriting what the caller had there; nMask alone chooses
// what is read.
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) {
    if (lpScrollInfo == nullptr)
        return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
    return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}

int CWnd::GetScrollPos(int nBar) const {
    return ::GetScrollPos(m_hWnd, nBar);
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

void CWnd::GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const {
    ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}

// The last position the bar can reach, since the thumb covers a whole page: range 0 to 99 with
// page 10 gives 99 - 9 = 90, and page 0 gives 99. A page larger than the range, such as 10 for 0
// to 5, would give -4 and is held at the minimum, 0.
int CWnd::GetScrollLimit(int nBar) {
    SCROLLINFO info{};
    if (!GetScrollInfo(nBar, &info, SIF_RANGE | SIF_PAGE))
        return 0;
    return std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0));
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) {
    ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow);
}

CMenu* CWnd::GetMenu() const {
    WindowRecord* rec = Record();
    return rec ? rec->menu : nullptr;
}

// Stores the pointer and rebuilds the menu bar; neither the old menu nor the new one is deleted
// here.
BOOL CWnd::SetMenu(CMenu* pMenu) {
    WindowRecord* rec = Record();
    if (rec == nullptr)
        return FALSE;
    rec->menu = pMenu;
    DrawMenuBar();
    return TRUE;
}

// Has an effect only on a CFrameWnd; for any other window the call does nothing.
void CWnd::DrawMenuBar() {
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, this);
    if (frame != nullptr)
        frame->RebuildMenuBar();
}

void CWnd::DoDataExchange(CDataExchange*) {}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    if (lpszCaption == nullptr)
        lpszCaption = AfxGetAppName();
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

// Handlers whose base behaviour is the default procedure.
int CWnd::OnCreate(LPCREATESTRUCT) {
    // The default's answer is passed back as the result of WM_CREATE, so a -1 from there makes
    // CreateEx fail.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnActivateApp(BOOL, DWORD) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
// An override that leaves out the base call keeps the key from the object behind, the class
// procedure and the base default alike. The same holds for the other input handlers here.
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return static_cast<BOOL>(Default());
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) {
    return static_cast<int>(Default());
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {
    Default();
}
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) {
    Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
void CWnd::OnDropFiles(HDROP) {
    Default();
}
void CWnd::OnCancelMode() {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*) {
    Default();
}
UINT CWnd::OnGetDlgCode() {
    return static_cast<UINT>(Default());
}
void CWnd::OnParentNotify(UINT, LPARAM) {
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    Default();
}

// Equal attributes give the same name and register the class once; style 3 with no handles becomes
// "Afx:3:0:0:0". The handles enter the name by value, so two handles to equal brushes make two
// classes.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    // One name per distinct set of attributes, registered with the default procedure.
    static std::map<std::string, std::string> names;
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%lx:%lx:%lx", nClassStyle,
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hCursor)),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hbrBackground)),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hIcon)));
    auto it = names.find(name);
    if (it == names.end()) {
        // The text lives in a map node, which does not move when others are added. Both the class
        // record and the callers can therefore keep the pointer; entries are never removed.
        it = names.emplace(name, name).first;
        WNDCLASS wc{};
        wc.style = nClassStyle;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = it->second.c_str();
        ::RegisterClass(&wc);
    }
    return it->second.c_str();
}

// A name that is already registered counts as success and keeps its existing attributes, even when
// the new ones differ.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
    if (lpWndClass == nullptr)
        return FALSE;
    WNDCLASS existing{};
    if (::GetClassInfo(nullptr, lpWndClass->lpszClassName, &existing))
        return TRUE;
    return ::RegisterClass(lpWndClass) != 0;
}

namespace corvane::afx {

// Qt reports a widget as disabled when one of its ancestors is, so a control in a disabled window
// takes no input either. A handle without a widget answers false.
bool AcceptsInput(HWND hWnd) {
    QWidget* widget = corvane::win::WidgetOf(hWnd);
    return widget != nullptr && widget->isEnabled() && !corvane::win::IsHeldOffByModal(hWnd);
}

}  // namespace corvane::afx

CWnd* AfxGetMainWnd() {
    CWinThread* thread = AfxGetThread();
    return thread ? thread->GetMainWnd() : nullptr;
}

namespace corvane::afx {

ControlWrapperRegistrar::ControlWrapperRegistrar(const char* className,
                                                 ControlWrapperFactory make) {
    WrapperTable& table = Wrappers();
    std::lock_guard<std::mutex> guard(table.lock);
    // emplace keeps an existing entry, so the first registration of a class name wins.
    table.makers.emplace(corvane::win::ClassNameKey(className), make);
}

// Makes the object that suits a window class, or a plain CWnd when the name is null, an integer or
// not registered. The caller owns the object. The maker runs while the lock is held, and since the
// mutex is not recursive it must not call this function or register another maker.
CWnd* NewControlObject(LPCSTR className) {
    if (className != nullptr && !IS_INTRESOURCE(className)) {
        WrapperTable& table = Wrappers();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.makers.find(corvane::win::ClassNameKey(className));
        if (it != table.makers.end())
            return it->second();
    }
    return new CWnd;
}

}  // namespace corvane::afx
