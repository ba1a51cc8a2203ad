#pragma once
// The widget of a list view window: a host whose whole area is the window's client area, with
// a QTreeView (report rows, our own painting and selection) and its header filling it. Mouse
// input on the rows is handed to the host, so the window's messages carry client coordinates
// that include the header strip, as on the system; Qt's own item handling never sees it.
//
// GUI thread only.

#include <QWidget>

#include "platform/win32/win_defs.h"

class QTreeView;

namespace corvane::win {

class ListViewItemModel;

class ListViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit ListViewWidget(QWidget* parent);

    QTreeView* view() const { return view_; }
    ListViewItemModel* itemModel() const { return model_; }
    void setHandle(HWND hwnd) { hwnd_ = hwnd; }
    HWND handle() const { return hwnd_; }
    // Where the rows' viewport lies in client coordinates.
    QPoint viewportOffset() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeView* view_;
    ListViewItemModel* model_;
    HWND hwnd_ = nullptr;
};

}  // namespace corvane::win
