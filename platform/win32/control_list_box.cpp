// The "ListBox" control class.

#include <QListWidget>

#include "platform/win32/internal/window_record.h"

namespace corvane::win {
namespace {

QWidget* CreateListBox(const CREATESTRUCT&, QWidget* parent) {
    return new QListWidget(parent);
}

bool ListBoxProcedure(WindowRecord*, UINT, WPARAM, LPARAM, LRESULT*) {
    return false;
}

const ControlClass kListBoxClass{"ListBox", CreateListBox, nullptr, ListBoxProcedure};
const ControlClassRegistrar kRegisterListBox(&kListBoxClass);

}  // namespace
}  // namespace corvane::win
