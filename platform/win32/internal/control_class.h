#pragma once
// Control classes: the window classes whose behaviour the layer supplies ("Edit", "ListBox",
// "SysTreeView32", ...). A class is a widget factory and a control procedure; the control keeps
// its state (items, selection, limits) on the window record, so the class library's wrappers
// (CEdit, CListBox, ...) hold nothing and any CWnd of the handle may be cast to them, as with
// GetDlgItem or DDX_Control.
//
// Every operation of a control is a message. The control procedure sits at the bottom of the
// window procedure chain: an application subclass sees each message first in its message map
// and may swallow it; what reaches DefWindowProc lands in the control procedure. Messages the
// procedure does not answer fall to the layer's default (for the Qt event being translated:
// the widget's own handling).
//
// Classes register themselves while the library loads (a static ControlClassRegistrar in
// their source file); names match ignoring ASCII case.
//
// GUI thread only (registration excepted).

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/win32/window_api.h"

namespace corvane::win {

struct WindowRecord;

// What a control keeps per window. Destroyed with the window record, which may happen before
// the widget is deleted (deferred) or after it went: hold widgets through QPointer.
class ControlState {
public:
    virtual ~ControlState() = default;
};

struct ControlClass {
    const char* name;
    // Makes the control's widget under parent for the creation parameters (style, text).
    QWidget* (*createWidget)(const CREATESTRUCT& cs, QWidget* parent);
    // The window exists (handle registered, style recorded) and WM_CREATE has not been sent
    // yet: makes the control's state and wires the widget's signals. May be null.
    void (*attach)(WindowRecord* rec, const CREATESTRUCT& cs);
    // The control procedure. Answers the message (true, *result set) or leaves it to the
    // layer's default (false).
    bool (*procedure)(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* result);
};

// The key a class name is found by: window class names compare ignoring ASCII case.
std::string ClassNameKey(std::string_view name);

// Registers a class; a second class of the same name replaces nothing and is ignored.
void RegisterControlClass(const ControlClass* cls);
// The class of that name (ASCII case ignored), or null.
const ControlClass* FindControlClass(std::string_view name);

struct ControlClassRegistrar {
    explicit ControlClassRegistrar(const ControlClass* cls) { RegisterControlClass(cls); }
};

// The control state of a window of a control class, as the given type; null when the window
// is gone or keeps another kind of state.
ControlState* ControlStateOf(HWND hwnd);
template <class T>
T* StateOf(HWND hwnd) {
    ControlState* state = ControlStateOf(hwnd);
    // Most asks name the state's own type, which one comparison of its type settles; controls
    // ask for their state at every call, where a full cast cost more than the call's work.
    if (state != nullptr && typeid(*state) == typeid(T))
        return static_cast<T*>(state);
    return dynamic_cast<T*>(state);
}
void SetControlState(WindowRecord* rec, std::unique_ptr<ControlState> state);

// Runs the window's control procedure, if it has one; false when it did not answer.
bool CallControlProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* result);

// Notifications to the control's parent. WM_COMMAND with the control id and a code
// (BN_CLICKED, EN_CHANGE, LBN_SELCHANGE, ...).
void NotifyParentCommand(HWND control, UINT code);
// The edit control whose text is changing on EM_REPLACESEL, WM_UNDO or EM_UNDO while its
// EN_UPDATE and EN_CHANGE go out (its widget's signals stay quiet for those); null otherwise.
// A combo box reports such changes of its edit part as the user's, but not the text it sets
// in its edit part itself.
HWND EditChangingOnRequest();
// WM_NOTIFY: fills hdr's hwndFrom, idFrom and code and returns the parent's answer (0 without
// a parent).
LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr);

// The 1252 text a message carries in lParam.
QString TextOfParam(LPARAM lParam);
// Copies a text into a caller's buffer of max bytes (cut, terminated); the bytes copied.
LRESULT CopyTextOut(const std::string& bytes, WPARAM max, LPARAM buffer);

// Qt signals of a control stay quiet while the program changes it, so each notification is
// sent once, by the control procedure.
class ProgrammaticChange {
public:
    explicit ProgrammaticChange(QObject* object);
    ~ProgrammaticChange();
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    QPointer<QObject> object_;
    bool wasBlocked_;
};

}  // namespace corvane::win
