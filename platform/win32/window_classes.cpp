// Window classes: the layer's control classes (control_class.h), classes registered by the
// program, and the default procedure that answers text messages from the widget's state.

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/codepage.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/window_api.h"

using corvane::win::WindowRecord;

namespace {

// One table serves the whole process, and the functions that touch it hold the lock. The two maps
// share their keys, but UnregisterClass erases from classes and leaves the text in names, so the
// lpszClassName of a WNDCLASS already copied out still points at a live string.
struct ClassTable {
    std::mutex lock;
    std::map<std::string, WNDCLASS> classes;
    std::map<std::string, std::string> names;  // keeps the class name texts alive
    ATOM next = 0xC000;
};

ClassTable& Classes() {
    // Built on the first call, so a class may be registered even from a static initialiser in
    // another source file.
    static ClassTable table;
    return table;
}

const char* const kTextProperty = "corvaneWindowText";

// Edit controls keep CR LF line ends in their texts; Qt keeps LF.
QString EditTextToQt(const QString& text) {
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

// Expects LF line ends only: a LF b (3 characters) becomes a CR LF b (4), while a CR LF already
// present would gain a second CR.
QString EditTextFromQt(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

// The specific widget types are tried before isWindow(), so a top-level label answers with its own
// text and not a window title. SetWidgetText tests in the same order; keep both in step, or a text
// is stored in one place and read from another.
QString WidgetText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return EditTextFromQt(e->toPlainText());
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (w->isWindow())
        return w->windowTitle();
    return w->property(kTextProperty).toString();
}

void SetWidgetText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(EditTextToQt(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // In a fixed list the text can only select an item. The match ignores case, and without a
        // match findText gives -1, which clears the selection.
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text, Qt::MatchFixedString));
    } else if (w->isWindow())
        w->setWindowTitle(text);
    else
        w->setProperty(kTextProperty, text);
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName))
        return 0;
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    const std::string key = corvane::win::ClassNameKey(wc->lpszClassName);
    auto it = table.classes.find(key);
    // A repeated registration leaves the stored class as it was, whatever the other fields of wc
    // say; a different window procedure under the same key gets 0.
    if (it != table.classes.end()) {
        // The class library registers its classes again and again; same procedure is fine.
        return it->second.lpfnWndProc == wc->lpfnWndProc ? table.next : 0;
    }
    WNDCLASS copy = *wc;
    // The caller's name may be a temporary buffer, so it is copied first and the pointer is taken
    // from the copy. Map nodes do not move, so later registrations of other classes leave that
    // pointer valid.
    table.names[key] = wc->lpszClassName;
    copy.lpszClassName = table.names[key].c_str();
    copy.lpszMenuName = nullptr;
    table.classes[key] = copy;
    return table.next++;
}

// Affects later lookups only: CreateClassWidget hands out a copy of the procedure pointer, which
// windows made earlier can go on using.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.classes.erase(corvane::win::ClassNameKey(className ? className : "")) > 0 ? TRUE
                                                                                           : FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc) {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.classes.find(corvane::win::ClassNameKey(className ? className : ""));
    if (it == table.classes.end())
        return FALSE;
    // wc may be null when the caller just asks whether the class exists; it is left untouched when
    // the answer is FALSE.
    if (wc != nullptr)
        *wc = it->second;
    return TRUE;
}

namespace corvane::win {

QWidget* CreateClassWidget(const CREATESTRUCT& cs, QWidget* parent, WNDPROC* classProc) {
    *classProc = nullptr;
    // A class is found by its text alone; an atom in place of the name is refused.
    if (cs.lpszClass == nullptr || IS_INTRESOURCE(cs.lpszClass))
        return nullptr;
    const std::string name = ClassNameKey(cs.lpszClass);
    // Control classes win over a registered class with the same key, and they leave *classProc
    // null. The table lock is not taken yet, so a control's factory can call the class functions
    // without blocking on the non-recursive mutex.
    if (const ControlClass* control = FindControlClass(name))
        return control->createWidget(cs, parent);
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.classes.find(name);
    if (it == table.classes.end())
        return nullptr;
    *classProc = it->second.lpfnWndProc;
    return new QWidget(parent);
}

// Returns true when the message was answered here, with the answer in *result; on false *result is
// 0. The caller may pass a null result.
bool WidgetDefaultProc(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
    LRESULT dummy = 0;
    LRESULT& r = result ? *result : dummy;
    r = 0;
    QWidget* w = rec->widget.data();
    if (w == nullptr)
        return false;
    switch (message) {
        case WM_SETTEXT:
            SetWidgetText(w, TextOfParam(lParam));
            r = TRUE;
            return true;
        case WM_GETTEXT:
            r = CopyTextOut(Cp1252FromQString(WidgetText(w)), wParam, lParam);
            return true;
        case WM_GETTEXTLENGTH:
            // Measured on the same converted bytes that WM_GETTEXT copies, so a multi-line edit
            // holding a LF b counts 4.
            r = static_cast<LRESULT>(Cp1252FromQString(WidgetText(w)).size());
            return true;
        default:
            break;
    }
    return false;
}

}  // namespace corvane::win
