// The list view's host widget: geometry shared by the view and the control procedure. The
// rest of the widget lives with the control (control_list_view.cpp), which owns its state.

#include "platform/win32/list_view_widget.h"

#include <QHeaderView>
#include <QTreeView>

namespace corvane::win {

QPoint ListViewWidget::viewportOffset() const {
    // The view lays its rows out below the header's preferred height.
    return view_->isHeaderHidden() ? QPoint(0, 0)
                                   : QPoint(0, view_->header()->sizeHint().height());
}

void ListViewWidget::resizeEvent(QResizeEvent* event) {
    view_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

}  // namespace corvane::win
