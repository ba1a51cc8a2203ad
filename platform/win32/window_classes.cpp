// Window classes: the built-in control classes made as Qt widgets, classes registered by the
// program, and the default procedure that answers text, check and combo box messages from the
// widget's state.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QValidator>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/codepage.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/window_api.h"

using corvane::win::WindowRecord;

namespace {

std::string Lower(const char* text) {
    std::string s(text ? text : "");
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct ClassTable {
    std::mutex lock;
    std::map<std::string, WNDCLASS> classes;
    std::map<std::string, std::string> names;  // keeps the class name texts alive
    ATOM next = 0xC000;
};

ClassTable& Classes() {
    static ClassTable table;
    return table;
}

const char* const kTextProperty = "corvaneWindowText";

QString TextFromParam(LPARAM lParam) {
    return QStringFromCp1252(reinterpret_cast<LPCSTR>(lParam));
}

// Edit controls keep CR LF line ends in their texts; Qt keeps LF.
QString EditTextToQt(const QString& text) {
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

QString EditTextFromQt(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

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
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text, Qt::MatchFixedString));
    } else if (w->isWindow())
        w->setWindowTitle(text);
    else
        w->setProperty(kTextProperty, text);
}

LRESULT CopyOut(const std::string& bytes, WPARAM max, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || max == 0)
        return 0;
    const size_t n = std::min(bytes.size(), static_cast<size_t>(max) - 1);
    std::memcpy(out, bytes.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

// EM_LIMITTEXT limits what the user types; texts set by the program may be longer, and the
// user may shorten them.
class LimitValidator : public QValidator {
public:
    LimitValidator(QLineEdit* edit, int limit) : QValidator(edit), edit_(edit), limit_(limit) {}
    int limit() const { return limit_; }
    State validate(QString& input, int&) const override {
        if (input.size() <= limit_ || input.size() < edit_->text().size())
            return Acceptable;
        return Invalid;
    }

private:
    QLineEdit* edit_;
    int limit_;
};

void Notify(HWND hwnd, UINT code) {
    const HWND parent = GetParent(hwnd);
    if (parent == nullptr)
        return;
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName))
        return 0;
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    const std::string key = Lower(wc->lpszClassName);
    auto it = table.classes.find(key);
    if (it != table.classes.end()) {
        // The class library registers its classes again and again; same procedure is fine.
        return it->second.lpfnWndProc == wc->lpfnWndProc ? table.next : 0;
    }
    WNDCLASS copy = *wc;
    table.names[key] = wc->lpszClassName;
    copy.lpszClassName = table.names[key].c_str();
    copy.lpszMenuName = nullptr;
    table.classes[key] = copy;
    return table.next++;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.classes.erase(Lower(className)) > 0 ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc) {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.classes.find(Lower(className));
    if (it == table.classes.end())
        return FALSE;
    if (wc != nullptr)
        *wc = it->second;
    return TRUE;
}

namespace corvane::win {

QWidget* CreateClassWidget(const CREATESTRUCT& cs, QWidget* parent, WNDPROC* classProc) {
    *classProc = nullptr;
    if (cs.lpszClass == nullptr || IS_INTRESOURCE(cs.lpszClass))
        return nullptr;
    const std::string name = Lower(cs.lpszClass);
    const DWORD style = static_cast<DWORD>(cs.style);
    if (name == "edit") {
        if (style & ES_MULTILINE) {
            auto* edit = new QPlainTextEdit(parent);
            edit->setReadOnly(style & ES_READONLY);
            return edit;
        }
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD)
            edit->setEchoMode(QLineEdit::Password);
        if (style & ES_RIGHT)
            edit->setAlignment(Qt::AlignRight);
        else if (style & ES_CENTER)
            edit->setAlignment(Qt::AlignHCenter);
        return edit;
    }
    if (name == "button") {
        switch (style & BS_TYPEMASK) {
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
                return new QCheckBox(parent);
            case BS_3STATE:
            case BS_AUTO3STATE: {
                auto* box = new QCheckBox(parent);
                box->setTristate(true);
                return box;
            }
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                return new QRadioButton(parent);
            case BS_GROUPBOX:
                return new QGroupBox(parent);
            default: {
                auto* button = new QPushButton(parent);
                button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
                return button;
            }
        }
    }
    if (name == "static") {
        auto* label = new QLabel(parent);
        if ((style & 0x3) == SS_CENTER)
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        else if ((style & 0x3) == SS_RIGHT)
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        return label;
    }
    if (name == "combobox") {
        auto* combo = new QComboBox(parent);
        combo->setEditable((style & 0x3) != CBS_DROPDOWNLIST);
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    if (name == "listbox")
        return new QListWidget(parent);
    if (name == "scrollbar")
        return new QScrollBar((style & 1) ? Qt::Vertical : Qt::Horizontal, parent);
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.classes.find(name);
    if (it == table.classes.end())
        return nullptr;
    *classProc = it->second.lpfnWndProc;
    return new QWidget(parent);
}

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
            SetWidgetText(w, TextFromParam(lParam));
            r = TRUE;
            return true;
        case WM_GETTEXT:
            r = CopyOut(Cp1252FromQString(WidgetText(w)), wParam, lParam);
            return true;
        case WM_GETTEXTLENGTH:
            r = static_cast<LRESULT>(Cp1252FromQString(WidgetText(w)).size());
            return true;
        default:
            break;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        auto* box = qobject_cast<QCheckBox*>(w);
        switch (message) {
            case BM_GETCHECK:
                if (box != nullptr && box->checkState() == Qt::PartiallyChecked)
                    r = BST_INDETERMINATE;
                else
                    r = button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
                return true;
            case BM_SETCHECK: {
                const QSignalBlocker block(button);
                if (box != nullptr && wParam == BST_INDETERMINATE)
                    box->setCheckState(Qt::PartiallyChecked);
                else {
                    // A lone radio button must be able to go off.
                    const bool exclusive = button->autoExclusive();
                    button->setAutoExclusive(false);
                    button->setChecked(wParam == BST_CHECKED);
                    button->setAutoExclusive(exclusive);
                }
                return true;
            }
            case BM_CLICK:
                button->click();
                return true;
            default:
                break;
        }
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        switch (message) {
            case CB_ADDSTRING:
                combo->addItem(TextFromParam(lParam));
                r = combo->count() - 1;
                return true;
            case CB_GETCOUNT:
                r = combo->count();
                return true;
            case CB_GETCURSEL:
                r = combo->currentIndex();
                return true;
            case CB_SETCURSEL: {
                const int index = static_cast<int>(static_cast<intptr_t>(wParam));
                const QSignalBlocker block(combo);
                if (index < 0 || index >= combo->count()) {
                    combo->setCurrentIndex(-1);
                    r = CB_ERR;
                } else {
                    combo->setCurrentIndex(index);
                    r = index;
                }
                return true;
            }
            case CB_GETLBTEXT:
            case CB_GETLBTEXTLEN: {
                const int index = static_cast<int>(static_cast<intptr_t>(wParam));
                if (index < 0 || index >= combo->count()) {
                    r = CB_ERR;
                    return true;
                }
                const std::string text = Cp1252FromQString(combo->itemText(index));
                if (message == CB_GETLBTEXTLEN) {
                    r = static_cast<LRESULT>(text.size());
                } else if (lParam != 0) {
                    std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
                    r = static_cast<LRESULT>(text.size());
                }
                return true;
            }
            case CB_FINDSTRINGEXACT:
            case CB_SELECTSTRING: {
                const QString text = TextFromParam(lParam);
                const int start = static_cast<int>(static_cast<intptr_t>(wParam));
                const int n = combo->count();
                int found = CB_ERR;
                for (int k = 0; k < n && found == CB_ERR; ++k) {
                    const int i = (start + 1 + k + n) % n;
                    const QString item = combo->itemText(i);
                    const bool match = message == CB_FINDSTRINGEXACT
                                           ? item.compare(text, Qt::CaseInsensitive) == 0
                                           : item.startsWith(text, Qt::CaseInsensitive);
                    if (match)
                        found = i;
                }
                if (message == CB_SELECTSTRING && found != CB_ERR) {
                    const QSignalBlocker block(combo);
                    combo->setCurrentIndex(found);
                }
                r = found;
                return true;
            }
            default:
                break;
        }
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (message == EM_LIMITTEXT) {
            delete dynamic_cast<const LimitValidator*>(edit->validator());
            edit->setValidator(
                new LimitValidator(edit, wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam)));
            return true;
        }
        if (message == EM_GETLIMITTEXT) {
            auto* limit = dynamic_cast<const LimitValidator*>(edit->validator());
            r = limit ? limit->limit() : 30000;
            return true;
        }
    }
    return false;
}

void ConnectControlNotifications(HWND hwnd, QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [hwnd]() { Notify(hwnd, BN_CLICKED); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [hwnd]() { Notify(hwnd, EN_CHANGE); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        QObject::connect(text, &QPlainTextEdit::textChanged, text,
                         [hwnd]() { Notify(hwnd, EN_CHANGE); });
    } else if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
        AttachScrollBarControl(hwnd, bar);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QObject::connect(combo, &QComboBox::activated, combo,
                         [hwnd]() { Notify(hwnd, CBN_SELCHANGE); });
        QObject::connect(combo, &QComboBox::editTextChanged, combo,
                         [hwnd]() { Notify(hwnd, CBN_EDITCHANGE); });
    }
}

}  // namespace corvane::win
