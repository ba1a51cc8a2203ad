// The "Button" and "Static" control classes.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "platform/win32/internal/window_record.h"

namespace corvane::win {
namespace {

QWidget* CreateButton(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = static_cast<DWORD>(cs.style);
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

void AttachButton(WindowRecord* rec, const CREATESTRUCT&) {
    const HWND hwnd = rec->hwnd;
    if (auto* button = qobject_cast<QAbstractButton*>(rec->widget.data())) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [hwnd]() { NotifyParentCommand(hwnd, BN_CLICKED); });
    }
}

bool ButtonProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    auto* button = qobject_cast<QAbstractButton*>(rec->widget.data());
    if (button == nullptr)
        return false;
    auto* box = qobject_cast<QCheckBox*>(button);
    switch (message) {
        case BM_GETCHECK:
            if (box != nullptr && box->checkState() == Qt::PartiallyChecked)
                *result = BST_INDETERMINATE;
            else
                *result = button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
            return true;
        case BM_SETCHECK: {
            const ProgrammaticChange quiet(button);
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
            return false;
    }
}

QWidget* CreateStatic(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = static_cast<DWORD>(cs.style);
    auto* label = new QLabel(parent);
    if ((style & 0x3) == SS_CENTER)
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    else if ((style & 0x3) == SS_RIGHT)
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

bool StaticProcedure(WindowRecord*, UINT, WPARAM, LPARAM, LRESULT*) {
    return false;
}

const ControlClass kButtonClass{"Button", CreateButton, AttachButton, ButtonProcedure};
const ControlClassRegistrar kRegisterButton(&kButtonClass);
const ControlClass kStaticClass{"Static", CreateStatic, nullptr, StaticProcedure};
const ControlClassRegistrar kRegisterStatic(&kStaticClass);

}  // namespace
}  // namespace corvane::win
