// The "ScrollBar" control class: its position belongs to the program (SB_CTL).

#include <QScrollBar>

#include "platform/win32/internal/window_record.h"

namespace corvane::win {
namespace {

QWidget* CreateScrollBar(const CREATESTRUCT& cs, QWidget* parent) {
    return new QScrollBar((cs.style & 1) ? Qt::Vertical : Qt::Horizontal, parent);
}

void AttachScrollBar(WindowRecord* rec, const CREATESTRUCT&) {
    if (auto* bar = qobject_cast<QScrollBar*>(rec->widget.data()))
        AttachScrollBarControl(rec->hwnd, bar);
}

const ControlClass kScrollBarClass{"ScrollBar", CreateScrollBar, AttachScrollBar, nullptr};
const ControlClassRegistrar kRegisterScrollBar(&kScrollBarClass);

}  // namespace
}  // namespace corvane::win
