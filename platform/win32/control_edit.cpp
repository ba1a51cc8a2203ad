// The "Edit" control class.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

#include "platform/win32/internal/window_record.h"

namespace corvane::win {
namespace {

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

QWidget* CreateEdit(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = static_cast<DWORD>(cs.style);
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

void AttachEdit(WindowRecord* rec, const CREATESTRUCT&) {
    const HWND hwnd = rec->hwnd;
    if (auto* edit = qobject_cast<QLineEdit*>(rec->widget.data())) {
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [hwnd]() { NotifyParentCommand(hwnd, EN_CHANGE); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(rec->widget.data())) {
        QObject::connect(text, &QPlainTextEdit::textChanged, text,
                         [hwnd]() { NotifyParentCommand(hwnd, EN_CHANGE); });
    }
}

bool EditProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    auto* edit = qobject_cast<QLineEdit*>(rec->widget.data());
    if (edit == nullptr)
        return false;
    if (message == EM_LIMITTEXT) {
        delete dynamic_cast<const LimitValidator*>(edit->validator());
        edit->setValidator(
            new LimitValidator(edit, wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam)));
        return true;
    }
    if (message == EM_GETLIMITTEXT) {
        auto* limit = dynamic_cast<const LimitValidator*>(edit->validator());
        *result = limit ? limit->limit() : 30000;
        return true;
    }
    return false;
}

const ControlClass kEditClass{"Edit", CreateEdit, AttachEdit, EditProcedure};
const ControlClassRegistrar kRegisterEdit(&kEditClass);

}  // namespace
}  // namespace corvane::win
