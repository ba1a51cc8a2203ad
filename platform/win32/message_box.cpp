/*
 * Turns a Win32 message box call into one modal request and returns the button's ID. MessageBox
 * fills the request on the calling thread, then settles it on the GUI thread: Consult is asked
 * first, and ShowRealBox runs only when it gives no answer. ButtonsOf and IconOf translate the
 * type flags for that dialog. Beeps take no part in this path and keep only a counter.
 */
#include "platform/win32/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <atomic>

#include "platform/core/codepage.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"

namespace {

std::atomic<int> gBeeps{0};

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

// The order matters to ShowRealBox: the default button is picked by position, and the last entry
// is what Escape gives. An unlisted type falls back to a lone OK.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT type) {
    // The icon bits form one number, not separate flags: MB_ICONEXCLAMATION (0x30) contains the
    // bits of MB_ICONHAND (0x10) and MB_ICONQUESTION (0x20), so the masked value is compared
    // whole.
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int ShowRealBox(HWND owner, const char* text, const char* caption, UINT type) {
    QWidget* parent = corvane::win::WidgetOf(owner);
    if (parent) {
        parent = parent->window();
    } else {
        parent = QApplication::activeWindow();
    }
    QMessageBox box(IconOf(type), QStringFromCp1252(caption), QStringFromCp1252(text),
                    QMessageBox::NoButton, parent);
    const std::vector<ButtonSpec> buttons = ButtonsOf(type);
    for (const ButtonSpec& b : buttons) {
        box.addButton(b.button);
    }
    // The field becomes a zero-based index: MB_DEFBUTTON2 is 0x100, so the shift gives 1, the
    // second button. An index past the list leaves the choice to Qt.
    const size_t def = ((type & MB_DEFMASK) >> 8);
    if (def < buttons.size()) {
        box.setDefaultButton(buttons[def].button);
    }
    box.setEscapeButton(buttons.back().button);
    // As any modal window: the owner chain takes no input while the box is up.
    const std::vector<HWND> disabled = corvane::win::DisableOwnerChain(owner);
    box.exec();
    corvane::win::EnableWindows(disabled);
    // A box that ends without a clicked button yields NoButton, which matches no entry, so the
    // cancel result below is returned.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonSpec& b : buttons) {
        if (b.button == clicked) {
            return b.result;
        }
    }
    return MessageBoxCancelResult(type);
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kMessageBox;
    request.caption = caption ? caption : "Error";
    request.text = text ? text : "";
    request.flags = type;
    request.cancelResult = MessageBoxCancelResult(type);
    int result = 0;
    corvane::modal::RunOnGuiThread([&] {
        if (auto answer = corvane::modal::Consult(request)) {
            // The callback's return value counts only when the answer also matched; otherwise the
            // fixed result is used.
            result =
                answer->callback && answer->matched ? answer->callback(request) : answer->result;
        } else {
            result = ShowRealBox(owner, request.text.c_str(), request.caption.c_str(), type);
        }
        corvane::modal::SetLastResult(result);
    });
    return result;
}

BOOL MessageBeep(UINT) {
    ++gBeeps;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Queued from a worker thread: a beep is never worth a wait.
        QMetaObject::invokeMethod(
            app, [] { QApplication::beep(); }, Qt::AutoConnection);
    }
    return TRUE;
}

int BeepCount() {
    return gBeeps.load();
}

void ResetBeepCount() {
    gBeeps = 0;
}
