// The "SysTreeView32" control class and the kit tree's "SECTreeCtrl": a QTreeView over a Qt
// model that mirrors the control's TreeModel. The view only lays the rows out and scrolls;
// selection, expansion, hit testing and input are decided by the control (TreeModel,
// TreeSelection) from the messages its procedure answers, so Qt's own selection, editing,
// drag and drop and tool tips stay off.

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/win32/drag.h"
#include "platform/win32/gdi.h"
#include "platform/win32/image_lists.h"
#include "platform/win32/internal/type_ahead.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/tree_model.h"
#include "platform/win32/tree_selection.h"
#include "platform/win32/tree_view_control.h"

namespace corvane::win {
namespace {

constexpr int kDefaultIndent = 19;
// How long, in milliseconds, the pointer must rest on a drop target of the kit tree before
// SetDropHilite's timer expands it.
constexpr int kAutoExpandMs = 1000;
// Size of the stack buffer lent to the parent when it is asked for a text. A handler may fill all
// 260 characters without a terminator, so readers of the buffer bound their length by this value.
constexpr int kDispInfoBuffer = 260;
// Marks a colour nobody has set: painting then falls back to the widget's palette. The messages
// that read a colour cast it through int, so it reaches the caller as -1 and not as 4294967295.
constexpr COLORREF kDefaultColor = static_cast<COLORREF>(-1);
// Tells a dialog that the tree handles arrow keys and characters itself; without it, dialog
// navigation would take the arrows before KeyDown sees them.
constexpr LRESULT kDlgCodes = 0x0001 /* DLGC_WANTARROWS */ | 0x0080 /* DLGC_WANTCHARS */;
constexpr UINT_PTR kEditId = 1;

class TreeQtModel;
class TreeWidget;

// A column of the kit tree. A tree without any Column still shows one, the items' own texts, with
// the header hidden.
struct Column {
    std::string title;
    // In pixels. A negative width on the last column makes it take the space that is left; on
    // another column ApplyColumnWidths turns it into 0.
    int width = 100;
    // Only the two low bits, the alignment, are read when the header and the cells are drawn.
    int format = LVCFMT_LEFT;
};

// Everything one tree window knows. The window's record owns it, and the code finds it by handle
// rather than keeping pointers to it, because a notification to the parent can destroy the window
// and this state with it. TreeModel holds the items and their order, TreeSelection the selection,
// caret and anchor; the Qt model and view are told of changes and decide nothing.
struct TreeState : ControlState {
    ~TreeState() override;

    HWND hwnd = nullptr;
    // True for the WC_SECTREE class. It opens the TVXM messages, multiple selection, owner drawing
    // and disabled items; a plain tree ignores all of these.
    bool kit = false;
    TreeModel model;
    TreeSelection sel;
    // The widget can go before this state does, and the pointer then turns null, so code that uses
    // the view tests it first or relies on a caller that did.
    QPointer<TreeWidget> view;
    QPointer<TreeQtModel> qtModel;
    // The tree keeps the image list handles and destroys neither: TVM_SETIMAGELIST hands the
    // previous one back to its caller.
    HIMAGELIST normal = nullptr;
    HIMAGELIST stateList = nullptr;
    int indent = kDefaultIndent;
    int itemHeight = -1;  // -1: from the font and the images
    COLORREF bk = kDefaultColor;
    COLORREF text = kDefaultColor;
    HFONT font = nullptr;
    // This pointer, insertMark and pressItem point straight into the model. ForgetItem clears them
    // as an item is deleted, so a new field of this kind has to be added there as well.
    TreeItem* dropHilite = nullptr;
    TreeItem* insertMark = nullptr;
    bool insertAfter = false;
    DWORD kitStyle = 0;
    std::vector<Column> columns;
    // Label editing.
    HWND edit = nullptr;
    // A handle and not a pointer: if the item is deleted during the edit, looking it up fails
    // instead of reaching freed memory.
    HTREEITEM editItem = nullptr;
    // Set while EndEdit runs. Its notification and the closing of the edit window can lead back
    // into EndEdit, which then returns at once.
    bool endingEdit = false;
    // Mouse.
    bool pressed = false;
    // The right button's counterpart of pressed. Press sets one and clears the other, so the tree
    // follows a single button at a time.
    bool rightPress = false;
    // Set once the press has turned into a drag. It stops further drag notices for the same press
    // and keeps the release from counting as a click.
    bool dragStarted = false;
    POINT pressPt{};
    // The item a drag would carry. Null after a press on empty space or on an expand button, and
    // MouseMove then starts no drag.
    TreeItem* pressItem = nullptr;
    // Type-ahead search.
    TypeAhead typed;
    // Made on the first highlight in a kit tree and owned by the view, so it stops with the
    // widget.
    QPointer<QTimer> autoExpand;
};

// Call this again after anything that can run the application's code, such as a notification, a
// focus change or the end of an edit; null then means the tree is gone and the old pointer must
// not be used.
TreeState* StateOfTree(HWND hwnd) {
    return StateOf<TreeState>(hwnd);
}

// Reads the style from the window record at each call, so a style changed at run time takes effect
// without a copy to refresh. A missing record reads as no styles.
DWORD StyleOf(const TreeState* st) {
    WindowRecord* rec = FindRecord(st->hwnd);
    return rec ? rec->style : 0;
}

bool MultiSelect(const TreeState* st) {
    return st->kit && (st->kitStyle & TVXS_MULTISEL) != 0;
}

// ---------------------------------------------------------------------------------------------
// Texts, images and children asked from the parent.

std::string TextOf(TreeState* st, TreeItem* item) {
    // Items with a stored text never trouble the parent. For the others each call sends
    // TVN_GETDISPINFO, so painting, measuring, sorting and type-ahead may all run the parent's
    // handler.
    if (!item->textCallback)
        return item->text;
    char buffer[kDispInfoBuffer] = {};
    NMTVDISPINFO di{};
    di.item.mask = TVIF_TEXT;
    di.item.hItem = item->handle;
    di.item.lParam = item->param;
    di.item.state = item->state;
    di.item.pszText = buffer;
    di.item.cchTextMax = kDispInfoBuffer;
    NotifyParent(st->hwnd, TVN_GETDISPINFO, &di.hdr);
    // The handler may leave the buffer pointer alone, or replace it with a pointer to a string of
    // its own. Null or the callback marker is not a readable text and counts as empty.
    if (di.item.pszText == nullptr || di.item.pszText == LPSTR_TEXTCALLBACK)
        return std::string();
    // The bounded length covers a handler that filled the buffer to its end without a terminator.
    if (di.item.pszText == buffer)
        return std::string(buffer, strnlen(buffer, kDispInfoBuffer));
    return std::string(di.item.pszText);
}

// Picks between the normal and the selected image, asking the parent only for an index marked as a
// callback. The record starts zeroed, so a parent that does not answer yields image 0.
int ImageOf(TreeState* st, TreeItem* item, bool selected) {
    const int image = selected ? item->selectedImage : item->image;
    if (image != I_IMAGECALLBACK)
        return image;
    NMTVDISPINFO di{};
    di.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
    di.item.hItem = item->handle;
    di.item.lParam = item->param;
    di.item.state = item->state;
    NotifyParent(st->hwnd, TVN_GETDISPINFO, &di.hdr);
    return selected ? di.item.iSelectedImage : di.item.iImage;
}

// Serves the children callback set in AttachTree, through which the model learns whether an item
// has children. A parent that leaves cChildren at zero has said no.
bool AskChildren(TreeState* st, const TreeItem* item) {
    NMTVDISPINFO di{};
    di.item.mask = TVIF_CHILDREN;
    di.item.hItem = item->handle;
    di.item.lParam = item->param;
    di.item.state = item->state;
    NotifyParent(st->hwnd, TVN_GETDISPINFO, &di.hdr);
    return di.item.cChildren != 0;
}

// Column 0 is the item's own text. Another column comes from the item's stored cells; a cell
// marked as callback, or one past the end of the stored cells, is asked from the parent. With two
// cells stored, column 1 may be answered here while column 3 is always asked.
std::string CellTextOf(TreeState* st, TreeItem* item, int column) {
    if (column <= 0)
        return TextOf(st, item);
    const size_t c = static_cast<size_t>(column);
    if (c < item->cells.size() && !item->cells[c].callback)
        return item->cells[c].text;
    char buffer[kDispInfoBuffer] = {};
    // Cells are asked in list view form, with the row and the column. The item's handle travels in
    // lParam, since a row number changes whenever something above it opens or closes.
    NMLVDISPINFO di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = st->model.RowOf(item);
    di.item.iSubItem = column;
    di.item.lParam = reinterpret_cast<LPARAM>(item->handle);
    di.item.pszText = buffer;
    di.item.cchTextMax = kDispInfoBuffer;
    NotifyParent(st->hwnd, LVN_GETDISPINFO, &di.hdr);
    if (di.item.pszText == nullptr || di.item.pszText == LPSTR_TEXTCALLBACK)
        return std::string();
    if (di.item.pszText == buffer)
        return std::string(buffer, strnlen(buffer, kDispInfoBuffer));
    return std::string(di.item.pszText);
}

// Selection and drop highlight live in TreeState and not in item->state, so they are merged in
// here. State for the outside should come from this function; item->state alone lacks both bits.
UINT FullState(const TreeState* st, const TreeItem* item) {
    UINT state = item->state;
    if (st->sel.IsSelected(item))
        state |= TVIS_SELECTED;
    if (st->dropHilite == item)
        state |= TVIS_DROPHILITED;
    return state;
}

// Builds the item half of a notification. A null item gives a zeroed record, which is how a
// handler sees that there is no old or no new item.
TVITEM ItemRecord(const TreeState* st, const TreeItem* item) {
    TVITEM tv{};
    if (item == nullptr)
        return tv;
    tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    tv.hItem = item->handle;
    tv.state = FullState(st, item);
    tv.stateMask = 0xFFFF;
    tv.lParam = item->param;
    return tv;
}

// Returns the parent's answer. Expand and ApplyPlan treat a nonzero answer to the "-ING" notices
// as a refusal. The records are filled before sending, so they show the state as it was at that
// moment.
LRESULT NotifyTree(TreeState* st, UINT code, UINT action, const TreeItem* oldItem,
                   const TreeItem* newItem, POINT pt = {}) {
    NMTREEVIEW nm{};
    nm.action = action;
    nm.itemOld = ItemRecord(st, oldItem);
    nm.itemNew = ItemRecord(st, newItem);
    nm.ptDrag = pt;
    return NotifyParent(st->hwnd, code, &nm.hdr);
}

LRESULT NotifySimple(HWND hwnd, UINT code) {
    NMHDR hdr{};
    return NotifyParent(hwnd, code, &hdr);
}

// ---------------------------------------------------------------------------------------------
// Images.

QSize IconSize(HIMAGELIST list) {
    // A missing list measures 0 by 0, so callers can add its width or take its height into a
    // maximum without asking whether there is a list.
    int cx = 0;
    int cy = 0;
    if (list != nullptr && ImageList_GetIconSize(list, &cx, &cy))
        return QSize(cx, cy);
    return QSize(0, 0);
}

void DrawImage(QPainter* p, HIMAGELIST list, int index, int x, int top, int height, bool faded) {
    const QImage image = ImageListImage(list, index);
    if (image.isNull())
        return;
    // The painter's opacity is scaled and put back afterwards, so fading one image does not fade
    // the label drawn after it.
    const qreal opacity = p->opacity();
    if (faded)
        p->setOpacity(opacity * 0.5);
    // Centred in the row: a 16 pixel image in a 20 pixel row whose top is 40 is drawn from 42.
    p->drawImage(x, top + (height - image.height()) / 2, image);
    p->setOpacity(opacity);
}

// ---------------------------------------------------------------------------------------------
// The Qt side.

class TreeQtModel : public QAbstractItemModel, public TreeModelObserver {
public:
    // The model takes st without owning it. Its indexes carry the TreeItem pointer itself, so an
    // index leads to its item with no search; the price is that Qt must hear of each removal
    // before the item is freed.
    explicit TreeQtModel(TreeState* st, QObject* parent) : QAbstractItemModel(parent), st_(st) {}

    TreeState* state() const { return st_; }
    // Called as the state dies, while the widget may live on. The pointer is cleared inside the
    // reset, so when the view asks again it finds no rows and drops its indexes to items about to
    // be freed.
    void Detach() {
        beginResetModel();
        st_ = nullptr;
        endResetModel();
    }
    static TreeItem* ItemOf(const QModelIndex& index) {
        return static_cast<TreeItem*>(index.internalPointer());
    }
    // Relies on indexInParent being up to date. A null item gives the invalid index, which Qt
    // reads as the root, so the parent of a top level item needs no special case.
    QModelIndex IndexOf(const TreeItem* item, int column = 0) const {
        if (item == nullptr)
            return QModelIndex();
        return createIndex(item->indexInParent, column, const_cast<TreeItem*>(item));
    }
    // A reset also makes the view forget which rows are expanded; ApplyColumns puts them back.
    void ResetColumns() {
        beginResetModel();
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (st_ == nullptr || column < 0 || column >= columnCount(parent))
            return QModelIndex();
        // An invalid parent stands for the root, and ChildrenOf(nullptr) is the list of top level
        // items.
        const TreeItem* p = parent.isValid() ? ItemOf(parent) : nullptr;
        const auto& c = st_->model.ChildrenOf(p);
        if (row < 0 || static_cast<size_t>(row) >= c.size())
            return QModelIndex();
        return createIndex(row, column, c[static_cast<size_t>(row)]);
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (st_ == nullptr || !child.isValid())
            return QModelIndex();
        return IndexOf(ItemOf(child)->parent);
    }
    int rowCount(const QModelIndex& parent) const override {
        // Children hang from column 0 only, as Qt expects of tree models; answering for other
        // columns would give each row several sets of the same children.
        if (st_ == nullptr || parent.column() > 0)
            return 0;
        const TreeItem* p = parent.isValid() ? ItemOf(parent) : nullptr;
        return static_cast<int>(st_->model.ChildrenOf(p).size());
    }
    int columnCount(const QModelIndex&) const override {
        // At least one column, even with none defined or after Detach, because the rows themselves
        // are drawn in column 0.
        return st_ == nullptr ? 1 : std::max<int>(1, static_cast<int>(st_->columns.size()));
    }
    // Deliberately empty: TreeDelegate reads the TreeItem directly. A changed text or image
    // therefore needs a repaint of the viewport and no dataChanged signal.
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (st_ == nullptr || orientation != Qt::Horizontal || section < 0 ||
            static_cast<size_t>(section) >= st_->columns.size())
            return QVariant();
        if (role == Qt::DisplayRole)
            return QStringFromCp1252(st_->columns[static_cast<size_t>(section)].title.c_str());
        if (role == Qt::TextAlignmentRole) {
            // The two low bits hold the alignment and the higher ones other format flags. A left
            // aligned column with such a flag set still gives LVCFMT_LEFT after the mask.
            const int fmt = st_->columns[static_cast<size_t>(section)].format & 3;
            return QVariant::fromValue(Qt::Alignment((fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                                                      : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                             : Qt::AlignLeft) |
                                                     Qt::AlignVCenter));
        }
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Enabled and nothing more: without the selectable or editable flag Qt starts no selection
        // or editing of its own.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // TreeModelObserver.
    void AboutToInsert(TreeItem* parent, int first, int last) override {
        // Must run before the items enter the parent's list, with Inserted after, so that Qt sees
        // a consistent row count on both sides. Both bounds are inclusive: one new item at row 3
        // is 3 to 3.
        beginInsertRows(IndexOf(parent), first, last);
    }
    void Inserted() override;
    void AboutToRemove(TreeItem* parent, int first, int last) override {
        // Runs while the items still exist. Qt uses this moment to drop its persistent indexes to
        // the rows, which hold pointers to them.
        beginRemoveRows(IndexOf(parent), first, last);
    }
    void Removed() override;
    void AboutToReorder(TreeItem* parent) override {
        // Sent before the order changes; Reordered finishes the pair. Only the children of this
        // parent change rows, so the view is told of that one parent.
        emit layoutAboutToBeChanged({QPersistentModelIndex(IndexOf(parent))},
                                    QAbstractItemModel::VerticalSortHint);
    }
    void Reordered(TreeItem*) override {
        // Persistent indexes (the view's expanded rows) keep their item, at its new row.
        const QModelIndexList old = persistentIndexList();
        QModelIndexList now;
        now.reserve(old.size());
        // The item pointer inside an old index survives a reorder and only the row is stale. An
        // item that moved from row 0 to row 2 gets a new index with row 2 and the same pointer.
        // Both lists must keep the same order, as Qt pairs them by position.
        for (const QModelIndex& index : old)
            now.append(IndexOf(ItemOf(index), index.column()));
        changePersistentIndexList(old, now);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        LayOutViewBeforePainting();
    }

private:
    // Defined after TreeWidget, because it calls into that class.
    void LayOutViewBeforePainting();

    TreeState* st_;
};

int ItemHeightOf(TreeState* st);
TreeMetrics MetricsOf(TreeState* st);

// The tree's vertical bar. Qt repaints the whole bar for every new value, while a tree of many
// rows scrolls by a row far more often than its slider moves by a pixel: a new value repaints
// only where the slider was and is (with the frame the style draws a pixel beyond it), and the
// whole bar only when an arrow turns on or off.
class RowScrollBar : public QScrollBar {
public:
    explicit RowScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    // Compares the slider and arrows as they are now with those last drawn. If neither differs, as
    // for a one row scroll in a very long tree, nothing is painted. Skipping the base call loses
    // no notification: QAbstractSlider emits valueChanged separately from this hook. Changes of
    // range, steps or orientation still go to the base class.
    void sliderChange(SliderChange change) override {
        const QRect slider = SliderRect();
        const int arrows = Arrows();
        if (change != SliderValueChange || arrows != arrows_)
            QScrollBar::sliderChange(change);
        else if (slider != slider_)
            update(QRegion(slider) + slider_);
        slider_ = slider;
        arrows_ = arrows;
    }
    void paintEvent(QPaintEvent* event) override {
        // Remembers what is about to be on screen, so that the next value change is compared with
        // the real picture even when this painting had another cause, such as a resize.
        slider_ = SliderRect();
        arrows_ = Arrows();
        QScrollBar::paintEvent(event);
    }

private:
    // Asks the style for the slider's place and widens it by two pixels on each side, to take in
    // the frame drawn beyond it.
    QRect SliderRect() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()
            ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this)
            .adjusted(-2, -2, 2, 2);
    }
    // The arrows drawn enabled: up once off the top, down until the bottom.
    int Arrows() const { return (value() > minimum() ? 1 : 0) | (value() < maximum() ? 2 : 0); }

    QRect slider_;
    // No real combination of arrows is -1 (they run from 0 to 3), so the first change always takes
    // the full repaint.
    int arrows_ = -1;
};

// The view shared by both tree classes. Qt's own interaction is switched off here; what is left is
// laying out rows, scrolling, and calling back into the state for the drawing. Much of the class
// is about when the layout runs, so that a burst of changes costs one layout and one painting.
class TreeWidget : public QTreeView {
public:
    explicit TreeWidget(QWidget* parent) : QTreeView(parent) {
        setVerticalScrollBar(new RowScrollBar(this));
        // Qt then measures one row and uses its height for all. This is why ItemHeightOf gives one
        // height for the whole tree and does not depend on the item.
        setUniformRowHeights(true);
        setHeaderHidden(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setDragEnabled(false);
        setAcceptDrops(false);
        setDragDropMode(QAbstractItemView::NoDragDrop);
        setWordWrap(false);
        setAutoScroll(false);
        setExpandsOnDoubleClick(false);
        // Stops the user from opening rows through Qt, which would bypass TVN_ITEMEXPANDING. The
        // program's setExpanded in SyncExpanded still works.
        setItemsExpandable(false);
        setAnimated(false);
        setAllColumnsShowFocus(false);
        // With this mode the scroll bar's value is the index of the top row. MetricsOf,
        // RowRangeOf, ScrollToRow and the window's scroll record all depend on it.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setIndentation(kDefaultIndent);
        setRootIsDecorated(false);
        setFocusPolicy(Qt::StrongFocus);
        header()->setStretchLastSection(true);
        header()->setSectionsMovable(false);
    }

    // The rows are laid out again once, when next needed: expanding item after item would
    // otherwise lay out the whole tree for each of them.
    void DeferLayout() {
        // Stays set until doItemsLayout runs. Meanwhile verticalScrollbarValueChanged skips Qt's
        // handler, which would force the layout this function puts off.
        layoutDeferred_ = true;
        scheduleDelayedItemsLayout();
        LayOutBeforePainting();
    }
    // Qt runs a pending layout on a zero timer, which comes after the painting asked for by the
    // same change: the layout then runs inside the painting and asks for the whole view to be
    // painted once more. Run from a posted event, which comes before the painting, it leaves
    // one painting of the view.
    void LayOutBeforePainting() {
        // One posted event serves a whole run of changes: a thousand insertions in a row post a
        // single one.
        if (settlePosted_)
            return;
        settlePosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the layout and not after it, so a change made during the layout
                // can post an event of its own.
                settlePosted_ = false;
                // Does nothing when the layout has already run for another reason, so a late event
                // costs little.
                executeDelayedItemsLayout();
            },
            Qt::QueuedConnection);
    }
    void doItemsLayout() override {
        // Lowered before the base call, because the layout can move the scroll bar, and the rows
        // are then current enough for Qt's own handling.
        layoutDeferred_ = false;
        QTreeView::doItemsLayout();
    }

    TreeState* state() const {
        // Goes through the model instead of keeping a pointer, so after TreeQtModel::Detach the
        // drawing code finds null and stops.
        auto* m = dynamic_cast<TreeQtModel*>(model());
        return m ? m->state() : nullptr;
    }
    using QTreeView::viewportMargins;

protected:
    // The control repaints the rows whose look follows the focus (Qt's own handlers would
    // repaint the whole view each time).
    void focusInEvent(QFocusEvent* event) override { event->accept(); }
    void focusOutEvent(QFocusEvent* event) override { event->accept(); }
    bool viewportEvent(QEvent* event) override {
        // Item tips are off; the kit and the studio show their own.
        if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis)
            return true;
        return QTreeView::viewportEvent(event);
    }
    void drawBranches(QPainter* p, const QRect& rect, const QModelIndex& index) const override;
    void drawRow(QPainter* p, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    // Qt looks for the row under the pointer on every scroll, which lays the rows out there
    // and then; the control scrolls after each expansion, so that would be a whole layout for
    // each. Rows waiting for their layout track the pointer on its next move instead.
    void verticalScrollbarValueChanged(int value) override {
        if (!layoutDeferred_)
            QTreeView::verticalScrollbarValueChanged(value);
    }

private:
    bool layoutDeferred_ = false;
    bool settlePosted_ = false;
};

void TreeQtModel::Inserted() {
    // The rows are already in the model's list here; Qt may ask for the row count inside this
    // call.
    endInsertRows();
    LayOutViewBeforePainting();
}

void TreeQtModel::Removed() {
    endRemoveRows();
    LayOutViewBeforePainting();
}

void TreeQtModel::LayOutViewBeforePainting() {
    if (st_ != nullptr && st_->view)
        st_->view->LayOutBeforePainting();
}

// Draws the cells from the TreeItem behind each index. It gets the state through the view at each
// call, so it paints nothing once the state has been detached.
class TreeDelegate : public QStyledItemDelegate {
public:
    explicit TreeDelegate(TreeWidget* view) : QStyledItemDelegate(view), view_(view) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The column's width, or 100 where no column is defined, and the common row height. The fixed
    // 16 serves only a view that has lost its state.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        TreeState* st = view_->state();
        if (st == nullptr)
            return QSize(0, 16);
        int width = 100;
        if (index.column() > 0 && static_cast<size_t>(index.column()) < st->columns.size())
            width = st->columns[static_cast<size_t>(index.column())].width;
        return QSize(width, ItemHeightOf(st));
    }

private:
    TreeWidget* view_;
};

// The view's font, in bold for items with TVIS_BOLD. Measuring and drawing both use it, so that
// the label's rectangle fits the text painted in it.
QFont FontFor(const TreeState* st, const TreeItem* item) {
    QFont font = st->view ? st->view->font() : QFont();
    if (item != nullptr && (item->state & TVIS_BOLD))
        font.setBold(true);
    return font;
}

int ItemHeightOf(TreeState* st) {
    // A height set by TVM_SETITEMHEIGHT wins over the computed one.
    if (st->itemHeight > 0)
        return st->itemHeight;
    const QFontMetrics fm(st->view ? st->view->font() : QFont());
    // The tallest of the font plus three pixels and both kinds of image.
    int h = std::max(
        {fm.height() + 3, IconSize(st->normal).height(), IconSize(st->stateList).height()});
    // Rounded up to an even height unless the style allows odd ones. A font of 16 gives 19, which
    // also covers 16 pixel icons, and the result is 20.
    if (!(StyleOf(st) & TVS_NONEVENHEIGHT) && (h & 1))
        ++h;
    return h;
}

// The vertical range as the view sets it when it lays the rows out: one step per row, a page
// of whole rows.
struct RowRange {
    int page = 0;
    int max = 0;
};

// Needs a live view; callers test it. With 100 rows of 20 pixels in a viewport of 210, the page is
// 10 and the last top row is 90. With 5 rows the maximum is 0 and the tree does not scroll.
RowRange RowRangeOf(TreeState* st) {
    const int rows = st->model.ShownCount();
    const int h = ItemHeightOf(st);
    int page = h > 0 ? std::max(0, st->view->viewport()->height()) / h : rows;
    // A viewport lower than one row still counts as one, so the maximum becomes rows - 1 and the
    // last row can be reached.
    if (rows > 0)
        page = std::max(1, page);
    return RowRange{page, std::max(0, rows - page)};
}

// The view lays its rows out lazily, once for a run of changes (when it paints or is asked),
// so its range can lag behind the rows. The range is set from the control's own row count
// before anything reads or moves the scroll position.
void SettleScroll(TreeState* st) {
    // Call this before reading or setting the scroll value. After rows have gone, the bar may
    // still hold a position past the end, and setRange pulls it back inside.
    if (!st->view)
        return;
    const RowRange range = RowRangeOf(st);
    QScrollBar* v = st->view->verticalScrollBar();
    // The bar is touched only where it differs, as each change of its steps or range brings
    // signals and repaints.
    if (v->pageStep() != range.page)
        v->setPageStep(range.page);
    if (v->minimum() != 0 || v->maximum() != range.max)
        v->setRange(0, range.max);
}

TreeMetrics MetricsOf(TreeState* st) {
    // Comes first, so that firstVisible below is a position that exists for the current rows.
    SettleScroll(st);
    TreeMetrics m;
    const DWORD style = StyleOf(st);
    m.itemHeight = ItemHeightOf(st);
    m.indent = st->indent;
    m.hasButtons = (style & TVS_HASBUTTONS) != 0;
    m.linesAtRoot = (style & TVS_LINESATROOT) != 0;
    m.stateImageWidth = IconSize(st->stateList).width();
    m.imageWidth = IconSize(st->normal).width();
    if (st->view) {
        // A row index, while the horizontal value on the next line is in pixels, following the
        // scroll modes set in TreeWidget.
        m.firstVisible = st->view->verticalScrollBar()->value();
        m.hscroll = st->view->horizontalScrollBar()->value();
        m.clientWidth = st->view->viewport()->width();
        m.clientHeight = st->view->viewport()->height();
    }
    // Measures a label when the model asks for it. For callback items this sends a notification to
    // the parent, so hit tests and label rectangles can run its code. The function holds st, so
    // the metrics are for use at once and must not be stored.
    m.textWidth = [st](const TreeItem* item) {
        const QFontMetrics fm(FontFor(st, item));
        return fm.horizontalAdvance(
            QStringFromCp1252(TextOf(st, const_cast<TreeItem*>(item)).c_str()));
    };
    return m;
}

// The colour set by message if there is one, else the palette's, so a tree without its own colours
// follows a change of theme.
QColor BackColor(const TreeState* st, const QWidget* w) {
    return st->bk != kDefaultColor ? gdi::ColorOf(st->bk) : w->palette().color(QPalette::Base);
}

QColor TextColor(const TreeState* st, const QWidget* w) {
    return st->text != kDefaultColor ? gdi::ColorOf(st->text) : w->palette().color(QPalette::Text);
}

bool TreeHasFocus(const TreeState* st) {
    return FocusHandle() == st->hwnd;
}

void TreeWidget::drawRow(QPainter* p, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    TreeState* st = state();
    // Fills the whole width of the viewport before Qt draws the cells, so that the indent and the
    // space beside the columns get the tree's colour too.
    if (st != nullptr)
        p->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()),
                    BackColor(st, this));
    QTreeView::drawRow(p, option, index);
    if (st != nullptr && st->insertMark == TreeQtModel::ItemOf(index)) {
        // The mark is two pixels high across the viewport. For a row covering 40 to 59 it takes 39
        // and 40 when the insertion is before the item, 58 and 59 when it is after.
        const int y = st->insertAfter ? option.rect.bottom() : option.rect.top();
        p->fillRect(QRect(0, y - 1, viewport()->width(), 2), TextColor(st, this));
    }
}

// Draws everything to the left of the content: dotted lines first, then the button over them.
// Positions come from ContentLeft with the same kind of metrics that hit testing is given, and not
// from Qt's rect, of which only the vertical extent is used.
void TreeWidget::drawBranches(QPainter* p, const QRect& rect, const QModelIndex& index) const {
    TreeState* st = state();
    if (st == nullptr)
        return;
    TreeItem* item = TreeQtModel::ItemOf(index);
    const TreeMetrics m = MetricsOf(st);
    const DWORD style = StyleOf(st);
    const int left = st->model.ContentLeft(item, m);
    const int top = rect.top();
    const int mid = top + rect.height() / 2;
    const int ind = m.indent;
    const QColor line(128, 128, 128);
    if (style & TVS_HASLINES) {
        QPen pen(line);
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        // Top level items have a slot for line and button only with TVS_LINESATROOT; deeper items
        // always have one.
        const bool slot = item->depth > 0 || m.linesAtRoot;
        if (slot) {
            // The middle of the slot just left of the content. With the content at 38 and an
            // indent of 19 it is 38 - 9 = 29.
            const int cx = left - ind / 2;
            // The very first item of the tree has nothing above it, so its vertical line starts at
            // the middle. A last child has nothing below, so its line ends at the middle and forms
            // a corner.
            const bool first = item->parent == nullptr && item->indexInParent == 0;
            const bool hasNext = st->model.NextSibling(item) != nullptr;
            p->drawLine(cx, first ? mid : top, cx, hasNext ? rect.bottom() : mid);
            p->drawLine(cx, mid, left - 2, mid);
        }
        // The lines of the ancestors that have siblings below.
        int x = left - ind;
        // Steps one slot to the left for each ancestor. An ancestor without a following sibling
        // gets no line, since its own branch already ended in a corner further up.
        for (const TreeItem* a = item->parent; a != nullptr; a = a->parent) {
            x -= ind;
            if ((a->depth > 0 || m.linesAtRoot) && st->model.NextSibling(a) != nullptr)
                p->drawLine(x + ind / 2, top, x + ind / 2, rect.bottom());
        }
    }
    if (st->model.ShowsButton(item, m)) {
        const int cx = left - ind / 2;
        // The outline covers one pixel more than the 8 of the box, from cx - 4 to cx + 4, so it is
        // centred on the line. The fill hides the dotted lines behind the sign.
        const QRect box(cx - 4, mid - 4, 8, 8);
        p->fillRect(box, BackColor(st, this));
        p->setPen(line);
        p->drawRect(box);
        p->setPen(TextColor(st, this));
        p->drawLine(cx - 2, mid, cx + 2, mid);
        // The horizontal stroke alone is the minus of an open item; this second stroke makes it
        // the plus of a closed one.
        if (!item->expanded())
            p->drawLine(cx, mid - 2, cx, mid + 2);
    }
}

bool OwnerDrawCell(TreeState* st, QPainter* p, TreeItem* item, int column, const QRect& cell,
                   UINT state, bool focus, bool disabled) {
    // False here, or when the handler did not draw, sends the caller on to the standard drawing.
    if (!st->kit || !(st->kitStyle & TVXS_OWNERDRAW) || cell.isEmpty())
        return false;
    // The cell is drawn on a bitmap of its own through a memory DC whose origin is moved, so
    // the handler draws in client coordinates and nothing fights over the widget's painter.
    // Made in the bitmap's own format and let go of at once: the bitmap then takes the pixels
    // as they are, with no conversion and no copy when the handler first draws.
    QImage image(cell.size(), QImage::Format_RGB32);
    // The handler starts on the tree's background and has to draw only the content.
    image.fill(BackColor(st, st->view));
    HBITMAP bitmap = gdi::BitmapFromImage(image);
    image = QImage();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Moves the origin so that client coordinates land on the small bitmap: for a cell starting at
    // x = 100, a pixel drawn at 100 goes to column 0 of the bitmap.
    SetViewportOrgEx(dc, -cell.left(), -cell.top(), nullptr);
    TVXDRAWCELL draw{};
    draw.hdc = dc;
    draw.hItem = item->handle;
    draw.iColumn = column;
    // QRect's right and bottom are the last pixels inside, RECT's are one past them. A cell from
    // 100 with a width of 50 has right() 149 and must be passed as 150.
    draw.rcCell = RECT{cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1};
    draw.state = state;
    draw.bFocus = focus;
    draw.bDisabled = disabled;
    draw.crText = gdi::ColorRefOf(TextColor(st, st->view));
    draw.crBack = gdi::ColorRefOf(BackColor(st, st->view));
    draw.hFont = st->font;
    const HWND hwnd = st->hwnd;
    // Sent to the tree's own window so that a subclass can answer it. If none does, it reaches
    // TreeProcedure, which answers FALSE.
    const bool drawn = ::SendMessage(hwnd, TVXM_DRAWCELL, 0, reinterpret_cast<LPARAM>(&draw)) != 0;
    // The bitmap has to leave the DC before it can be read and deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    if (drawn) {
        if (const QImage* result = gdi::ImageOf(bitmap))
            p->drawImage(cell.topLeft(), *result);
    }
    DeleteObject(bitmap);
    return drawn;
}

// Draws one cell. Column 0 is built from left to right, as state image, image and label, with x
// moving on after each; other columns are a single line of text. An owner drawn cell skips all of
// it.
void TreeDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    TreeState* st = view_->state();
    if (st == nullptr)
        return;
    TreeItem* item = TreeQtModel::ItemOf(index);
    const int column = index.column();
    const QRect cell = option.rect;
    const bool focused = TreeHasFocus(st);
    const bool selected = st->sel.IsSelected(item);
    const bool drop = st->dropHilite == item;
    // The highlight disappears without the focus unless the style keeps it. The selected image
    // below depends on the selection alone and so stays.
    const bool showSel = selected && (focused || (StyleOf(st) & TVS_SHOWSELALWAYS));
    const bool disabled = st->kit && st->model.IsDisabled(item);
    const bool caretFocus = focused && st->sel.Caret() == item;
    if (OwnerDrawCell(st, p, item, column, cell, FullState(st, item), caretFocus, disabled))
        return;
    const QPalette& pal = view_->palette();
    QColor textColor = TextColor(st, view_);
    if (disabled)
        textColor = pal.color(QPalette::Disabled, QPalette::Text);
    p->save();
    // Keeps a long label or a tall image from running into the next column or row.
    p->setClipRect(cell);
    if (column > 0) {
        const QString text = QStringFromCp1252(CellTextOf(st, item, column).c_str());
        const int fmt = static_cast<size_t>(column) < st->columns.size()
                            ? st->columns[static_cast<size_t>(column)].format & 3
                            : LVCFMT_LEFT;
        const Qt::Alignment align = (fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                                     : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                            : Qt::AlignLeft) |
                                    Qt::AlignVCenter;
        p->setFont(view_->font());
        p->setPen(textColor);
        // Four pixels are kept free on either side, so that left and right aligned neighbours do
        // not touch.
        p->drawText(cell.adjusted(4, 0, -4, 0), int(align) | Qt::TextSingleLine, text);
        p->restore();
        return;
    }
    int x = cell.left();
    const int top = cell.top();
    const int h = cell.height();
    const bool cut = (item->state & TVIS_CUT) != 0;
    // State image 0 means that the item has none, so the first image of the state list is never
    // drawn.
    if (item->stateImage() != 0 && st->stateList != nullptr) {
        DrawImage(p, st->stateList, static_cast<int>(item->stateImage()), x, top, h, false);
        x += IconSize(st->stateList).width();
    }
    if (st->normal != nullptr) {
        DrawImage(p, st->normal, ImageOf(st, item, selected), x, top, h, cut || disabled);
        // The room is taken even when the item's image could not be drawn, so labels line up
        // whether or not a row has a valid image.
        x += IconSize(st->normal).width();
    }
    const QFont font = FontFor(st, item);
    const QFontMetrics fm(font);
    const QString text = QStringFromCp1252(TextOf(st, item).c_str());
    const QRect label(x, top, fm.horizontalAdvance(text) + 2 * kTreeLabelPadding, h);
    if (showSel || drop) {
        // A drop target is drawn in the active colours even without the focus, since during a drag
        // the focus may well be elsewhere. A selection kept visible without the focus uses the
        // button colour instead.
        const bool active = focused || drop;
        p->fillRect(label, active ? pal.color(QPalette::Active, QPalette::Highlight)
                                  : pal.color(QPalette::Active, QPalette::Button));
        if (active && !disabled)
            textColor = pal.color(QPalette::Active, QPalette::HighlightedText);
    }
    p->setFont(font);
    p->setPen(textColor);
    p->drawText(label.adjusted(kTreeLabelPadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    if (caretFocus) {
        QPen pen(textColor);
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        // The outline is drawn one pixel beyond the given size, so the rectangle is shrunk by one
        // to stay inside the label.
        p->drawRect(label.adjusted(0, 0, -1, -1));
    }
    p->restore();
}

// Only marks the viewport as dirty. Qt merges such requests, so calling it many times before the
// next painting costs a single one.
void Repaint(TreeState* st) {
    if (st->view)
        st->view->viewport()->update();
}

int VisibleCount(TreeState* st);

// Repaints the rows of the items, as a native tree invalidates only the entries whose state
// changed; more items than fit the view repaint it whole.
void RepaintRows(TreeState* st, std::initializer_list<const std::vector<TreeItem*>*> lists,
                 std::initializer_list<TreeItem*> items) {
    if (!st->view)
        return;
    size_t count = items.size();
    for (const std::vector<TreeItem*>* list : lists)
        count += list->size();
    // The two extra leave room for the old and the new caret. With ten rows in view, twelve items
    // are repainted one by one and thirteen repaint the whole view. The test comes first, as
    // working out each rectangle is the dear part.
    if (count > static_cast<size_t>(VisibleCount(st)) + 2) {
        Repaint(st);
        return;
    }
    const TreeMetrics m = MetricsOf(st);
    QRegion dirty;
    auto add = [&](const TreeItem* item) {
        RECT r{};
        // Items for which ItemRect has no rectangle add nothing, so callers may pass null or
        // hidden items freely.
        if (item != nullptr && st->model.ItemRect(item, TreePart::kRow, m, &r))
            dirty += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    for (const std::vector<TreeItem*>* list : lists)
        std::for_each(list->begin(), list->end(), add);
    std::for_each(items.begin(), items.end(), add);
    if (!dirty.isEmpty())
        st->view->viewport()->update(dirty);
}

// The rows drawn differently with and without the focus: the selection and the caret.
void RepaintFocusRows(TreeState* st) {
    // Tests the count before asking for the display order, so that a huge selection does not have
    // to be sorted only to be repainted whole.
    if (st->sel.Count() > static_cast<size_t>(VisibleCount(st)) + 1) {
        Repaint(st);
        return;
    }
    RepaintRows(st, {&st->sel.InDisplayOrder()}, {st->sel.Caret()});
}

// For changes that affect each row at once: indent, height, font or images. The layout runs
// immediately, unlike the deferred one used for insertions and expansions.
void Relayout(TreeState* st) {
    if (st->view) {
        st->view->setIndentation(st->indent);
        st->view->doItemsLayout();
        st->view->viewport()->update();
    }
}

// Keeps the window's scroll record in step with the view, so GetScrollPos answers the top row
// as on Windows (a tree scrolls by rows).
void MirrorScroll(TreeState* st) {
    WindowRecord* rec = FindRecord(st->hwnd);
    if (rec == nullptr || !st->view)
        return;
    QScrollBar* v = st->view->verticalScrollBar();
    ScrollState& s = rec->scroll[SB_VERT];
    s.min = 0;
    s.page = static_cast<UINT>(std::max(0, v->pageStep()));
    // Windows counts the page into the maximum, Qt does not. For 100 rows and a page of 10 the Qt
    // bar ends at 90 and the record says 99, from which a program derives the same last position,
    // 99 - 10 + 1 = 90.
    s.max = std::max(0, v->maximum() + v->pageStep() - 1);
    s.pos = v->value();
    QScrollBar* hb = st->view->horizontalScrollBar();
    ScrollState& hs = rec->scroll[SB_HORZ];
    hs.min = 0;
    hs.page = static_cast<UINT>(std::max(0, hb->pageStep()));
    hs.max = std::max(0, hb->maximum() + hb->pageStep() - 1);
    hs.pos = hb->value();
}

// After an insertion or a deletion: the window's scroll record as it will be once the range is
// settled, without touching the scroll bar yet. Each change of the bar's range posts an event,
// and a tree filled or emptied item by item under an expanded parent would post one for every
// item.
void MirrorRows(TreeState* st) {
    WindowRecord* rec = FindRecord(st->hwnd);
    if (rec == nullptr || !st->view)
        return;
    const RowRange range = RowRangeOf(st);
    ScrollState& s = rec->scroll[SB_VERT];
    s.min = 0;
    s.page = static_cast<UINT>(range.page);
    s.max = std::max(0, range.max + range.page - 1);
    // When rows go, the recorded position is pulled back just as SettleScroll will later pull back
    // the bar itself.
    s.pos = std::min(s.pos, range.max);
}

TreeState::~TreeState() {
    // Runs before the members are destroyed, so the Qt side lets go of the items while they still
    // exist.
    if (qtModel)
        qtModel->Detach();
    if (view) {
        view->setItemDelegate(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Expansion, selection, visibility.

void SyncExpanded(TreeState* st, TreeItem* item) {
    if (!st->view || !st->qtModel)
        return;
    {
        // Must end before the scroll record is updated, hence the inner block.
        const ProgrammaticChange quiet(st->view);
        // Put before setExpanded on purpose: with a layout already pending, Qt only notes that the
        // row is open and does not lay out its children there and then.
        st->view->DeferLayout();
        st->view->setExpanded(st->qtModel->IndexOf(item), item->expanded());
    }
    // As after an insertion: a paste opens every container it made, one range change (and
    // posted event) each if the bar were settled here; whatever reads the bar settles it first.
    MirrorRows(st);
}

// Run for each item being deleted, to drop the pointers kept outside the model. The edited item is
// not among them, as it is kept by handle.
void ForgetItem(TreeState* st, TreeItem* item) {
    st->sel.Forget(item);
    if (st->dropHilite == item)
        st->dropHilite = nullptr;
    if (st->insertMark == item)
        st->insertMark = nullptr;
    if (st->pressItem == item)
        st->pressItem = nullptr;
}

// TVN_DELETEITEM for each item, children first, then the items go.
void DeleteWithNotice(TreeState* st, TreeItem* item) {
    // The parent is told while the item is still whole, because handlers usually free what lParam
    // points to. Only then are the tree's own pointers to it cleared.
    auto tell = [st](TreeItem* gone) {
        NotifyTree(st, TVN_DELETEITEM, 0, gone, nullptr);
        ForgetItem(st, gone);
    };
    if (item == nullptr)
        st->model.DeleteAll(tell);
    else
        st->model.Delete(item, tell);
    // The selection caches its items in display order, and the deletion has made that order stale.
    st->sel.InvalidateOrder();
    MirrorRows(st);
}

bool SelectCaret(TreeState* st, TreeItem* item, UINT action);
void EnsureVisible(TreeState* st, TreeItem* item, bool expand);
void EndEdit(TreeState* st, bool cancel);

// The single way to open or close an item with notifications. The order is: decide, ask the
// parent, change the model, tell the view, move the caret out of a closed branch, and announce the
// result. TRUE means that something changed.
BOOL Expand(TreeState* st, TreeItem* item, UINT code) {
    if (item == nullptr)
        return FALSE;
    const HTREEITEM handle = item->handle;
    const bool reset = (code & TVE_COLLAPSERESET) != 0;
    // Turns the request, a toggle included, into a definite change, or into kNone when the item is
    // already as asked.
    const TreeModel::ExpandChange change = st->model.Decide(item, code);
    if (change == TreeModel::ExpandChange::kNone) {
        // A collapse with reset on an item that is already closed still throws its children away.
        // The low two bits are the action; the reset flag lies above them.
        if (reset && (code & 3) == TVE_COLLAPSE) {
            st->model.DeleteChildren(item, [st](TreeItem* gone) {
                NotifyTree(st, TVN_DELETEITEM, 0, gone, nullptr);
                ForgetItem(st, gone);
            });
            // With the flag gone, the item reads as one that has never been opened, and a parent
            // that fills branches on demand can fill it again.
            item->state &= ~TVIS_EXPANDEDONCE;
            SettleScroll(st);
            Repaint(st);
            return TRUE;
        }
        return FALSE;
    }
    const bool expand = change == TreeModel::ExpandChange::kExpand;
    const UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    // A nonzero answer refuses the change, and nothing has been touched by then. This is also
    // where a parent can add the children just before they are shown.
    if (NotifyTree(st, TVN_ITEMEXPANDING, action, nullptr, item) != 0)
        return FALSE;
    item = st->model.Find(handle);  // the handler may have deleted it
    if (item == nullptr)
        return FALSE;
    // The model goes first, because SyncExpanded copies the item's expanded state to the view.
    st->model.SetExpanded(item, expand);
    SyncExpanded(st, item);
    if (!expand) {
        TreeItem* caret = st->sel.Caret();
        // In a single selection tree the caret may not stay inside a closed branch, so it moves to
        // the item being closed. A multiple selection keeps its hidden items.
        if (!MultiSelect(st) && caret != nullptr && caret != item &&
            TreeModel::IsInBranch(caret, item))
            SelectCaret(st, item, TVC_UNKNOWN);
        if (reset) {
            st->model.DeleteChildren(item, [st](TreeItem* gone) {
                NotifyTree(st, TVN_DELETEITEM, 0, gone, nullptr);
                ForgetItem(st, gone);
            });
            item->state &= ~TVIS_EXPANDEDONCE;
            SettleScroll(st);
        }
    }
    // Looked up again, since the steps in between can run handlers; an item that has gone is sent
    // as an empty record.
    NotifyTree(st, TVN_ITEMEXPANDED, action, nullptr, st->model.Find(handle));
    Repaint(st);
    return TRUE;
}

// Moves the selection to a plan's, asking the parent first. False when refused.
bool ApplyPlan(TreeState* st, const SelectionPlan& plan, UINT action, bool notify) {
    // A refused plan gives false, a plan that changes nothing gives true without any notification,
    // so callers can carry on as if it had been applied.
    if (plan.refused || !st->sel.Changes(plan))
        return !plan.refused;
    TreeItem* oldCaret = st->sel.Caret();
    const HTREEITEM newHandle = plan.caret ? plan.caret->handle : nullptr;
    if (notify) {
        if (NotifyTree(st, TVN_SELCHANGING, action, oldCaret, plan.caret) != 0)
            return false;
        // The handler may have deleted items of the plan.
        if (newHandle != nullptr && st->model.Find(newHandle) == nullptr)
            return false;
        for (TreeItem* item : plan.selected) {
            if (st->model.Find(item->handle) != item)
                return false;
        }
    }
    const HTREEITEM oldHandle = oldCaret ? oldCaret->handle : nullptr;
    // The rows that leave the selection, those that join it and both carets change their look.
    const bool many = st->sel.Count() > static_cast<size_t>(VisibleCount(st)) + 1;
    std::vector<TreeItem*> before;
    // Copied before Apply, because afterwards the selection no longer knows which rows left it.
    if (!many)
        before = st->sel.InDisplayOrder();
    st->sel.Apply(plan);
    if (many)
        Repaint(st);
    else
        RepaintRows(st, {&before, &plan.selected}, {oldCaret, plan.caret});
    if (notify) {
        NotifyTree(st, TVN_SELCHANGED, action, st->model.Find(oldHandle),
                   st->model.Find(newHandle));
    }
    return true;
}

// Makes one item the whole selection, with caret and anchor on it; null clears all three. The
// early return keeps a click on the selected item from asking the parent again.
bool SelectCaret(TreeState* st, TreeItem* item, UINT action) {
    SelectionPlan plan;
    plan.caret = item;
    plan.anchor = item;
    if (item != nullptr)
        plan.selected = {item};
    if (!st->sel.Changes(plan))
        return true;
    return ApplyPlan(st, plan, action, true);
}

// Whole rows only, as TVM_GETVISIBLECOUNT reports them: 210 pixels at 20 each are 10, and the half
// row below does not count.
int VisibleCount(TreeState* st) {
    if (!st->view)
        return 0;
    const int h = ItemHeightOf(st);
    return h > 0 ? st->view->viewport()->height() / h : 0;
}

void ScrollToRow(TreeState* st, int row) {
    if (!st->view)
        return;
    SettleScroll(st);
    QScrollBar* v = st->view->verticalScrollBar();
    // Near the end a row cannot come to the top. With a maximum of 90, asking for row 95 scrolls
    // to 90.
    v->setValue(std::clamp(row, v->minimum(), v->maximum()));
    // The bar sends no signal when its value stays the same, so the record is brought up to date
    // here in any case.
    MirrorScroll(st);
}

void EnsureVisible(TreeState* st, TreeItem* item, bool expand) {
    if (item == nullptr)
        return;
    // Opening ancestors runs the parent's handlers, so the item is kept by handle and looked up
    // again afterwards.
    const HTREEITEM handle = item->handle;
    if (expand) {
        std::vector<TreeItem*> ancestors;
        for (TreeItem* a = item->parent; a != nullptr; a = a->parent)
            ancestors.push_back(a);
        // From the outermost ancestor inwards, the order in which a user would open them. Each
        // goes through Expand and can be refused by the parent.
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            if (!(*it)->expanded())
                Expand(st, *it, TVE_EXPAND);
        }
        item = st->model.Find(handle);
        if (item == nullptr)
            return;
    }
    // Negative when the item has no row, for example because an ancestor stayed closed; there is
    // nothing to scroll to then.
    const int row = st->model.RowOf(item);
    if (row < 0 || !st->view)
        return;
    SettleScroll(st);
    const int first = st->view->verticalScrollBar()->value();
    // At least one, so that a view lower than a row still scrolls to the item itself.
    const int count = std::max(1, VisibleCount(st));
    // Scrolls as little as possible. With 10 rows in view from row 10, row 5 becomes the top row,
    // row 25 becomes the bottom one (top 25 - 10 + 1 = 16), and row 15 moves nothing.
    if (row < first)
        ScrollToRow(st, row);
    else if (row >= first + count)
        ScrollToRow(st, row - count + 1);
}

void SetDropHilite(TreeState* st, TreeItem* item) {
    if (st->dropHilite == item)
        return;
    st->dropHilite = item;
    Repaint(st);
    if (!st->kit)
        return;
    // The kit opens a collapsed drop target that the pointer rests on.
    if (!st->autoExpand && st->view) {
        st->autoExpand = new QTimer(st->view);
        st->autoExpand->setSingleShot(true);
    }
    if (!st->autoExpand)
        return;
    st->autoExpand->stop();
    // Each highlight connects a new function holding its own handle. Without this the earlier ones
    // would stay connected and run at the next timeout too.
    QObject::disconnect(st->autoExpand, nullptr, nullptr, nullptr);
    if (item == nullptr)
        return;
    const HWND hwnd = st->hwnd;
    const HTREEITEM handle = item->handle;
    QObject::connect(st->autoExpand, &QTimer::timeout, st->autoExpand, [hwnd, handle]() {
        TreeState* s = StateOfTree(hwnd);
        TreeItem* target = s ? s->model.Find(handle) : nullptr;
        // The timer opens the item only if it still exists and is still the highlighted one when
        // the time is up.
        if (target != nullptr && s->dropHilite == target)
            Expand(s, target, TVE_EXPAND);
    });
    st->autoExpand->start(kAutoExpandMs);
}

// ---------------------------------------------------------------------------------------------
// Label editing.

// The edit window ends the edit on Enter and Escape. The tree takes those keys in its own
// procedure under the "Edit" class's, as a subclass of the edit would, so the application's
// subclass of the edit still sees them first.
const ControlClass* g_editClass = nullptr;

// Answers Enter and Escape for the edit while it is the tree's current label edit. All else goes
// on to the procedure of the edit class it stands in for.
bool LabelEditProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                        LRESULT* result) {
    const HWND edit = rec->hwnd;
    TreeState* st = StateOfTree(::GetParent(edit));
    if (st != nullptr && st->edit == edit) {
        if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            *result = 0;
            // Ending the edit destroys its window, so the result is stored before this call and
            // rec is not touched after it.
            EndEdit(st, wParam == VK_ESCAPE);
            return true;
        }
        // The characters belonging to the same two keys are taken as well, so they do not reach
        // the edit.
        if (message == WM_CHAR && (wParam == '\r' || wParam == 0x1B)) {
            *result = 0;
            return true;
        }
    }
    if (g_editClass == nullptr || g_editClass->procedure == nullptr)
        return false;
    return g_editClass->procedure(rec, message, wParam, lParam, result);
}

// Has no functions for creating or attaching: BeginEdit puts it on an edit that already exists, to
// exchange the procedure.
const ControlClass kLabelEditClass{"Edit", nullptr, nullptr, LabelEditProcedure};

// Focus leaving the edit ends it, keeping the text (after the focus change settled, so a
// handler that moves the focus back in keeps editing).
class EditWatcher : public QObject {
public:
    EditWatcher(HWND tree, HWND edit, QObject* parent)
        : QObject(parent), tree_(tree), edit_(edit) {}

    // Only watches and never consumes an event, so the edit handles its loss of focus as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusOut)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup, such as the edit's context menu, is no
        // reason to end the edit.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        const HWND tree = tree_;
        const HWND edit = edit_;
        QTimer::singleShot(0, [tree, edit]() {
            TreeState* s = StateOfTree(tree);
            // Checked again when the timer fires: by then the edit may have ended, another may
            // have started, or the focus may have come back.
            if (s != nullptr && s->edit == edit && FocusHandle() != edit)
                EndEdit(s, false);
        });
        return false;
    }

private:
    HWND tree_;
    HWND edit_;
};

// Opens the label edit and returns its window, or null if refused. The edit is created hidden, the
// parent is asked, and only after its consent is the edit hooked up, shown and focused.
HWND BeginEdit(TreeState* st, TreeItem* item) {
    // An edit still open is ended first and its text is kept, as there is one edit per tree.
    if (st->edit != nullptr)
        EndEdit(st, false);
    if (item == nullptr || st->model.Find(item->handle) != item)
        return nullptr;
    const HTREEITEM handle = item->handle;
    EnsureVisible(st, item, true);
    item = st->model.Find(handle);
    if (item == nullptr || !st->view)
        return nullptr;
    const std::string text = TextOf(st, item);
    const TreeMetrics m = MetricsOf(st);
    RECT r{};
    if (!st->model.ItemRect(item, TreePart::kLabel, m, &r))
        return nullptr;
    // A little wider than the label, to leave room for typing, but at least 60. A label from 100
    // to 150 gives 74, so the edit ends at 174. In a client area 160 wide it is cut to 160; in one
    // of 110 it ends at 120, because at least 20 pixels are kept.
    const int width = std::max<int>(r.right - r.left + 24, 60);
    const int right = std::min<int>(r.left + width, std::max<int>(m.clientWidth, r.left + 20));
    const HWND edit = CreateWindowEx(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL,
                                     r.left, r.top, right - r.left, r.bottom - r.top, st->hwnd,
                                     reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
    if (edit == nullptr)
        return nullptr;
    if (st->font != nullptr)
        ::SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);
    // Recorded before the parent is asked, so that TVM_GETEDITCONTROL already answers inside its
    // handler.
    st->edit = edit;
    st->editItem = handle;
    // The edit exists while the parent is asked, so its handler may take it (GetEditControl).
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    NMTVDISPINFO di{};
    di.item = ItemRecord(st, item);
    di.item.mask |= TVIF_TEXT;
    di.item.pszText = buffer.data();
    di.item.cchTextMax = static_cast<int>(buffer.size());
    const LRESULT veto = NotifyParent(st->hwnd, TVN_BEGINLABELEDIT, &di.hdr);
    // The handler may have destroyed the tree, so the state is fetched anew, by the window handle
    // in the header, because the old pointer can no longer be trusted.
    st = StateOfTree(di.hdr.hwndFrom);
    if (st == nullptr || st->edit != edit) {
        // The handler ended or restarted the edit itself.
        return st != nullptr ? st->edit : nullptr;
    }
    if (veto != 0 || st->model.Find(handle) == nullptr) {
        // The fields are cleared before the window goes, so whatever its destruction sets off
        // finds no edit in progress.
        st->edit = nullptr;
        st->editItem = nullptr;
        DestroyWindow(edit);
        return nullptr;
    }
    WindowRecord* rec = FindRecord(edit);
    if (rec != nullptr && rec->widget) {
        // Without the second test an edit already switched over would store kLabelEditClass as the
        // class to pass messages on to, and LabelEditProcedure would call itself without end.
        if (rec->control != nullptr && rec->control != &kLabelEditClass) {
            g_editClass = rec->control;
            rec->control = &kLabelEditClass;
        }
        // The watcher belongs to the edit's widget and goes with it.
        rec->widget->installEventFilter(new EditWatcher(st->hwnd, edit, rec->widget));
        if (auto* line = qobject_cast<QLineEdit*>(rec->widget.data()))
            line->selectAll();
    }
    ShowWindow(edit, SW_SHOW);
    ::SetFocus(edit);
    return edit;
}

// Ends the edit: reads the text, clears the edit fields, asks the parent whether to take the text,
// stores it, gives the focus back and destroys the window. Calling it with no edit open does
// nothing.
void EndEdit(TreeState* st, bool cancel) {
    if (st->edit == nullptr || st->endingEdit)
        return;
    const HWND tree = st->hwnd;
    const HWND edit = st->edit;
    st->endingEdit = true;
    // Read first, while the edit window certainly exists; a handler further down may destroy it.
    const int length = GetWindowTextLength(edit);
    std::vector<char> buffer(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    GetWindowText(edit, buffer.data(), static_cast<int>(buffer.size()));
    TreeItem* item = st->model.Find(st->editItem);
    // Cleared before the notification, so a handler that starts another edit does not find this
    // one in its way.
    st->edit = nullptr;
    st->editItem = nullptr;
    // Noted before any handler runs. The tree takes the focus back only if the edit had it, so
    // ending an edit by moving to another control does not pull the user back.
    const bool hadFocus = FocusHandle() == edit;
    if (item != nullptr) {
        const HTREEITEM handle = item->handle;
        NMTVDISPINFO di{};
        di.item = ItemRecord(st, item);
        di.item.mask |= TVIF_TEXT;
        // A null text is how the parent learns that the edit was cancelled.
        di.item.pszText = cancel ? nullptr : buffer.data();
        di.item.cchTextMax = static_cast<int>(buffer.size());
        const LRESULT accept = NotifyParent(tree, TVN_ENDLABELEDIT, &di.hdr);
        st = StateOfTree(tree);
        item = st ? st->model.Find(handle) : nullptr;
        if (!cancel && accept != 0 && item != nullptr) {
            // The parent holds the text of a callback item, so the new text is sent to it with
            // TVN_SETDISPINFO; storing it here would have no effect on what TextOf answers.
            if (item->textCallback) {
                NMTVDISPINFO set{};
                set.item = ItemRecord(st, item);
                set.item.mask |= TVIF_TEXT;
                set.item.pszText = buffer.data();
                NotifyParent(tree, TVN_SETDISPINFO, &set.hdr);
            } else {
                item->text = buffer.data();
            }
            Repaint(st);
        }
    }
    if (st != nullptr)
        st->endingEdit = false;
    // A handler that began a new edit keeps the focus in it.
    if (hadFocus && (st == nullptr || st->edit == nullptr) && IsWindow(tree))
        ::SetFocus(tree);
    if (IsWindow(edit))
        DestroyWindow(edit);
}

// ---------------------------------------------------------------------------------------------
// Widget, attach and messages.

QWidget* CreateTreeWidget(const CREATESTRUCT&, QWidget* parent) {
    return new TreeWidget(parent);
}

// Joins the parts for a new window. The observer lets the Qt model follow each change of the
// items, the children callback lets the model ask the parent, and the scroll bar signals keep the
// window's scroll record current. The kit flag is the only difference between the two classes.
void AttachTree(WindowRecord* rec, const CREATESTRUCT& cs, bool kit) {
    auto* view = dynamic_cast<TreeWidget*>(rec->widget.data());
    if (view == nullptr)
        return;
    auto state = std::make_unique<TreeState>();
    TreeState* st = state.get();
    st->hwnd = rec->hwnd;
    st->kit = kit;
    st->view = view;
    // Owned by the view, as is the delegate, so both go with the widget; the state keeps only a
    // guarded pointer.
    auto* qtModel = new TreeQtModel(st, view);
    st->qtModel = qtModel;
    st->model.SetObserver(qtModel);
    const HWND hwnd = rec->hwnd;
    // Holds the window handle and looks the state up at each call, like the scroll mirror below.
    st->model.SetChildrenCallback([hwnd](const TreeItem* item) {
        TreeState* s = StateOfTree(hwnd);
        return s != nullptr && AskChildren(s, item);
    });
    view->setModel(qtModel);
    view->setItemDelegate(new TreeDelegate(view));
    view->setRootIsDecorated(false);  // the control draws buttons and lines itself
    st->indent = kDefaultIndent;
    view->setIndentation(st->indent);
    // Qt indents the top level only when the root is decorated; the control's content starts
    // one indent further with TVS_LINESATROOT, so that slot is a margin of the first column.
    if (static_cast<DWORD>(cs.style) & TVS_LINESATROOT)
        view->setRootIsDecorated(true);
    auto mirror = [hwnd]() {
        if (TreeState* s = StateOfTree(hwnd))
            MirrorScroll(s);
    };
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, mirror);
    QObject::connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, view, mirror);
    QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, view, mirror);
    QObject::connect(view->horizontalScrollBar(), &QScrollBar::rangeChanged, view, mirror);
    // Hands the state to the window's record. From here on the raw st stays valid only for as long
    // as the record keeps it.
    SetControlState(rec, std::move(state));
}

void AttachPlain(WindowRecord* rec, const CREATESTRUCT& cs) {
    AttachTree(rec, cs, false);
}

void AttachKit(WindowRecord* rec, const CREATESTRUCT& cs) {
    AttachTree(rec, cs, true);
}

// Translates the Win32 record into the model's fields. Only members named in the mask are read, as
// the others may be uninitialised in the caller's memory; those keep their defaults.
TreeItemFields FieldsOf(const TVITEM& tv) {
    TreeItemFields f;
    if (tv.mask & TVIF_TEXT) {
        // Tested before the text is used: the callback marker is a special pointer value and not a
        // string to read.
        if (tv.pszText == LPSTR_TEXTCALLBACK)
            f.textCallback = true;
        else if (tv.pszText != nullptr)
            f.text = tv.pszText;
    }
    if (tv.mask & TVIF_IMAGE)
        f.image = tv.iImage;
    if (tv.mask & TVIF_SELECTEDIMAGE)
        f.selectedImage = tv.iSelectedImage;
    if (tv.mask & TVIF_PARAM)
        f.param = tv.lParam;
    if (tv.mask & TVIF_STATE) {
        f.state = tv.state;
        f.stateMask = tv.stateMask;
    }
    if (tv.mask & TVIF_CHILDREN) {
        // Any count other than zero and the callback value means that there are children; how many
        // does not matter.
        f.childrenFlag = tv.cChildren == I_CHILDRENCALLBACK ? ChildrenFlag::kCallback
                         : tv.cChildren == 0                ? ChildrenFlag::kNone
                                                            : ChildrenFlag::kSome;
    }
    return f;
}

// Turns the handle in a message into an item. An unknown handle gives null, so stale handles from
// the application are caught here.
TreeItem* TargetOf(TreeState* st, LPARAM lParam) {
    return st->model.Find(reinterpret_cast<HTREEITEM>(lParam));
}

LRESULT HandleOf(const TreeItem* item) {
    return item ? reinterpret_cast<LRESULT>(item->handle) : 0;
}

BOOL GetItem(TreeState* st, TVITEM* tv) {
    if (tv == nullptr)
        return FALSE;
    TreeItem* item = st->model.Find(tv->hItem);
    if (item == nullptr)
        return FALSE;
    if (tv->mask & TVIF_TEXT) {
        // The caller supplies the buffer. The copy is limited to its size, and without a usable
        // buffer the text is skipped while the other fields are still answered.
        if (tv->pszText != nullptr && tv->pszText != LPSTR_TEXTCALLBACK && tv->cchTextMax > 0)
            CopyTextOut(TextOf(st, item), static_cast<WPARAM>(tv->cchTextMax),
                        reinterpret_cast<LPARAM>(tv->pszText));
    }
    if (tv->mask & TVIF_IMAGE)
        tv->iImage = ImageOf(st, item, false);
    if (tv->mask & TVIF_SELECTEDIMAGE)
        tv->iSelectedImage = ImageOf(st, item, true);
    if (tv->mask & TVIF_PARAM)
        tv->lParam = item->param;
    // An empty stateMask is taken as a request for all the bits.
    if (tv->mask & TVIF_STATE)
        tv->state = FullState(st, item) & (tv->stateMask ? tv->stateMask : 0xFFFFFFFF);
    if (tv->mask & TVIF_CHILDREN) {
        switch (item->childrenFlag) {
            case ChildrenFlag::kCallback:
                tv->cChildren = I_CHILDRENCALLBACK;
                break;
            case ChildrenFlag::kNone:
                tv->cChildren = 0;
                break;
            case ChildrenFlag::kSome:
                tv->cChildren = 1;
                break;
            case ChildrenFlag::kAuto:
                // Nothing was said about children for this item, so the answer follows from the
                // children it really has.
                tv->cChildren = item->children.empty() ? 0 : 1;
                break;
        }
    }
    return TRUE;
}

// Changes only what the mask names. Expansion, selection and drop highlight go through their own
// functions, because each involves more than a bit in the item.
BOOL SetItem(TreeState* st, const TVITEM* tv) {
    if (tv == nullptr)
        return FALSE;
    TreeItem* item = st->model.Find(tv->hItem);
    if (item == nullptr)
        return FALSE;
    const TreeItemFields f = FieldsOf(*tv);
    if (tv->mask & TVIF_TEXT) {
        // Text and callback flag are replaced together, so an item given a real text stops asking
        // the parent, and a null text leaves it empty.
        item->textCallback = f.textCallback;
        item->text = f.text;
    }
    if (tv->mask & TVIF_IMAGE)
        item->image = f.image;
    if (tv->mask & TVIF_SELECTEDIMAGE)
        item->selectedImage = f.selectedImage;
    if (tv->mask & TVIF_PARAM)
        st->model.SetParam(item, f.param);
    if (tv->mask & TVIF_CHILDREN)
        item->childrenFlag = f.childrenFlag;
    if (tv->mask & TVIF_STATE) {
        const UINT mask = tv->stateMask;
        // Takes the three bits with a home elsewhere out of the direct write. For a bold item
        // (0x10) with TVIS_CUT (0x04) and TVIS_SELECTED set in state and mask, item->state becomes
        // 0x14, and the selection is handled below.
        const UINT own = ~(TVIS_SELECTED | TVIS_DROPHILITED | TVIS_EXPANDED);
        item->state = (item->state & ~(mask & own)) | (tv->state & mask & own);
        // The program's own changes of these bits send no notification, as on Windows.
        if (mask & TVIS_SELECTED) {
            const bool on = (tv->state & TVIS_SELECTED) != 0;
            // In a single selection tree, selecting an item first drops the old one and takes
            // caret and anchor along, so that the caret and the selected item stay the same.
            if (!MultiSelect(st) && on) {
                st->sel.Clear();
                st->sel.SetCaret(item);
                st->sel.SetAnchor(item);
            }
            st->sel.Select(item, on);
        }
        if (mask & TVIS_DROPHILITED) {
            // Clearing the highlight counts only for the item that has it; otherwise clearing the
            // bit on some other item would take the mark off the real target.
            if (tv->state & TVIS_DROPHILITED)
                SetDropHilite(st, item);
            else if (st->dropHilite == item)
                SetDropHilite(st, nullptr);
        }
        if (mask & TVIS_EXPANDED) {
            st->model.SetExpanded(item, (tv->state & TVIS_EXPANDED) != 0);
            SyncExpanded(st, item);
        }
    }
    // The whole viewport, not the item's rectangle: asking the view for an item's place lays
    // out every row again after an insertion, which made filling a tree quadratic.
    Repaint(st);
    return TRUE;
}

// Items are expected to be non-null for the sibling, parent and visible-neighbour codes;
// TVM_GETNEXTITEM checks that before it calls.
TreeItem* NextItem(TreeState* st, UINT code, TreeItem* item) {
    TreeModel& m = st->model;
    switch (code) {
        case TVGN_ROOT:
            return m.FirstRoot();
        case TVGN_NEXT:
            return m.NextSibling(item);
        case TVGN_PREVIOUS:
            return m.PrevSibling(item);
        case TVGN_PARENT:
            return item ? item->parent : nullptr;
        case TVGN_CHILD:
            // No item means the root here, so its first child is the first top level item.
            return item ? m.FirstChild(item) : m.FirstRoot();
        case TVGN_FIRSTVISIBLE:
            // Settled first: after deletions the bar might still point past the last row.
            SettleScroll(st);
            return m.ItemAtRow(st->view ? st->view->verticalScrollBar()->value() : 0);
        case TVGN_NEXTVISIBLE:
            return m.NextVisible(item);
        case TVGN_PREVIOUSVISIBLE:
            return m.PrevVisible(item);
        case TVGN_DROPHILITE:
            return st->dropHilite;
        case TVGN_CARET:
            return st->sel.Caret();
        case TVGN_LASTVISIBLE:
            return m.LastVisible();
        default:
            return nullptr;
    }
}

// Compares as Unicode and without regard to case. Callback items are asked from the parent at each
// comparison, so sorting many of them sends many notifications.
int CompareTexts(TreeState* st, const TreeItem* a, const TreeItem* b) {
    const std::string x = TextOf(st, const_cast<TreeItem*>(a));
    const std::string y = TextOf(st, const_cast<TreeItem*>(b));
    return QString::compare(QStringFromCp1252(x.c_str()), QStringFromCp1252(y.c_str()),
                            Qt::CaseInsensitive);
}

// The same items stay selected after a sort or a move; only their cached order is out of date.
void AfterReorder(TreeState* st) {
    st->sel.InvalidateOrder();
    Repaint(st);
}

// Draws the item's image and label into a new image list with one entry, which passes to the
// caller. Null means there was no item or view, or the list could not be made.
HIMAGELIST CreateDragImage(TreeState* st, TreeItem* item) {
    if (item == nullptr || !st->view)
        return nullptr;
    const QFont font = FontFor(st, item);
    const QFontMetrics fm(font);
    const QString text = QStringFromCp1252(TextOf(st, item).c_str());
    const QSize icon = IconSize(st->normal);
    const int h = std::max(ItemHeightOf(st), icon.height());
    const int w = icon.width() + fm.horizontalAdvance(text) + 2 * kTreeLabelPadding;
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is used below.
        QPainter p(&image);
        if (st->normal != nullptr)
            DrawImage(&p, st->normal, ImageOf(st, item, false), 0, 0, h, false);
        p.setFont(font);
        p.setPen(TextColor(st, st->view));
        p.drawText(QRect(icon.width() + kTreeLabelPadding, 0, w, h),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 1, 0);
    if (list == nullptr)
        return nullptr;
    // The transparent pixels become the mask: drawn on a magenta key.
    QImage keyed(w, h, QImage::Format_RGB32);
    keyed.fill(QColor(255, 0, 255));
    {
        QPainter p(&keyed);
        p.drawImage(0, 0, image);
    }
    HBITMAP bitmap = gdi::BitmapFromImage(keyed);
    ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
    // ImageList_AddMasked copies the pixels, so the bitmap is no longer needed.
    DeleteObject(bitmap);
    return list;
}

// Carries out the scroll requests that arrive as messages, for instance from a program that
// scrolls during a drag.
LRESULT ScrollMessage(TreeState* st, UINT message, WPARAM wParam) {
    if (!st->view)
        return 0;
    SettleScroll(st);
    QScrollBar* bar =
        message == WM_VSCROLL ? st->view->verticalScrollBar() : st->view->horizontalScrollBar();
    // Vertical positions are rows, so a line is 1. Horizontal ones are pixels, so a line is one
    // indent, and at least 1 in case the indent is 0.
    const int line = message == WM_VSCROLL ? 1 : std::max(1, st->indent);
    int value = bar->value();
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
            value -= line;
            break;
        case SB_LINEDOWN:
            value += line;
            break;
        case SB_PAGEUP:
            value -= bar->pageStep();
            break;
        case SB_PAGEDOWN:
            value += bar->pageStep();
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            value = static_cast<int>(static_cast<SHORT>(HIWORD(wParam)));
            break;
        case SB_TOP:
            value = bar->minimum();
            break;
        case SB_BOTTOM:
            value = bar->maximum();
            break;
        // Other codes, such as the end of a scroll, move nothing.
        default:
            return 0;
    }
    // The steps above may overshoot either end: a page up from row 3 with a page of 10 gives -7,
    // which becomes 0.
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    MirrorScroll(st);
    return 0;
}

void ApplyColumnWidths(TreeState* st);

// After a column came or went: the model's columns change, which resets the view.
void ApplyColumns(TreeState* st) {
    if (!st->view || !st->qtModel)
        return;
    st->qtModel->ResetColumns();
    // A reset forgets the view's expanded rows; they come back from the model.
    std::vector<TreeItem*> stack(st->model.TopLevel().begin(), st->model.TopLevel().end());
    {
        const ProgrammaticChange quiet(st->view);
        while (!stack.empty()) {
            TreeItem* item = stack.back();
            stack.pop_back();
            if (item->expanded()) {
                st->view->setExpanded(st->qtModel->IndexOf(item), true);
                stack.insert(stack.end(), item->children.begin(), item->children.end());
            }
        }
    }
    ApplyColumnWidths(st);
}

// Hands the stored widths to the header. With widths 120, 80 and -1, the first two sections are
// sized and the third stretches. Without columns the header is hidden and the one implicit column
// fills the view.
void ApplyColumnWidths(TreeState* st) {
    if (!st->view)
        return;
    QHeaderView* header = st->view->header();
    st->view->setHeaderHidden(st->columns.empty());
    bool stretch = st->columns.empty();
    for (size_t c = 0; c < st->columns.size(); ++c) {
        if (st->columns[c].width < 0 && c + 1 == st->columns.size())
            stretch = true;
        else
            header->resizeSection(static_cast<int>(c), std::max(0, st->columns[c].width));
    }
    header->setStretchLastSection(stretch);
    Repaint(st);
}

// The column under a client x, or -1 outside them all. Without defined columns the whole width of
// the viewport is column 0.
int ColumnAt(TreeState* st, int x) {
    if (!st->view)
        return -1;
    if (st->columns.empty())
        return x >= 0 && x < st->view->viewport()->width() ? 0 : -1;
    return st->view->header()->logicalIndexAt(x);
}

TreeItem* InsertInto(TreeState* st, const TVINSERTSTRUCT* is) {
    if (is == nullptr)
        return nullptr;
    // Asked for before the insertion, so that the view is already waiting for its layout when the
    // rows arrive.
    if (st->view)
        st->view->DeferLayout();
    // Compared after the insertion. Filling a closed branch leaves the count unchanged, and the
    // scroll record need not be worked out for each item.
    const int shownBefore = st->model.ShownCount();
    TreeItem* item = st->model.Insert(is->hParent, is->hInsertAfter, FieldsOf(is->item));
    st->sel.InvalidateOrder();
    // An item may come expanded (TVIS_EXPANDED in its state); the view shows its
    // children as they come only when it knows.
    if (item != nullptr && item->expanded())
        SyncExpanded(st, item);
    // An item under a collapsed parent adds no row: the scroll range stays.
    if (st->model.ShownCount() != shownBefore)
        MirrorRows(st);
    return item;
}

BOOL SetCellTextOf(TreeState* st, TreeItem* item, size_t col, LPCSTR text) {
    if (col == 0) {
        // The marker is recognised before anything reads the text, as it does not point to a
        // string; null empties the cell.
        item->textCallback = text == LPSTR_TEXTCALLBACK;
        item->text = item->textCallback || text == nullptr ? "" : text;
    } else {
        // Cells are stored only as far as they are used. Setting column 3 on an item with one cell
        // grows the list to four.
        if (item->cells.size() <= col)
            item->cells.resize(col + 1);
        TreeItem::Cell& kept = item->cells[col];
        kept.callback = text == LPSTR_TEXTCALLBACK;
        if (kept.callback || text == nullptr)
            kept.text.clear();
        else
            kept.text.assign(text);
    }
    // A row under a collapsed parent is painted when it is shown.
    if (TreeModel::IsShown(item))
        Repaint(st);
    return TRUE;
}

// Handles the messages of both classes. True means answered, with the answer in r; false passes
// the message on. The form "return r = value, true" stores the answer and reports it as handled in
// one statement.
bool TreeProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    TreeState* st = StateOf<TreeState>(rec->hwnd);
    if (st == nullptr)
        return false;
    const HWND hwnd = rec->hwnd;
    LRESULT& r = *result;
    switch (message) {
        case TVM_INSERTITEM:
            r = HandleOf(InsertInto(st, reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
            return true;
        case TVM_DELETEITEM: {
            const auto handle = reinterpret_cast<HTREEITEM>(lParam);
            // A null handle and TVI_ROOT both mean the whole tree. An unknown handle must not fall
            // into that case, hence the separate check below.
            const bool all = handle == nullptr || handle == TVI_ROOT;
            TreeItem* item = all ? nullptr : st->model.Find(handle);
            if (!all && item == nullptr)
                return r = FALSE, true;
            if (st->edit != nullptr) {
                TreeItem* edited = st->model.Find(st->editItem);
                // An edit inside the doomed branch is cancelled while its item still exists. That
                // notifies the parent, so state and item are looked up again afterwards.
                if (all || (edited != nullptr && TreeModel::IsInBranch(edited, item)))
                    EndEdit(st, true);
                st = StateOfTree(hwnd);
                if (st == nullptr || (!all && st->model.Find(handle) == nullptr))
                    return r = FALSE, true;
            }
            TreeItem* caret = st->sel.Caret();
            if (!all && !MultiSelect(st) && caret != nullptr &&
                TreeModel::IsInBranch(caret, item)) {
                // The selection leaves the branch first, as on Windows: the next sibling, else
                // the previous one, else the parent.
                TreeItem* next = st->model.NextSibling(item);
                if (next == nullptr)
                    next = st->model.PrevSibling(item);
                if (next == nullptr)
                    next = item->parent;
                SelectionPlan plan;
                plan.caret = next;
                plan.anchor = next;
                if (next != nullptr)
                    plan.selected = {next};
                // The answer is ignored, as the item is going in any case and the selection cannot
                // stay on it.
                NotifyTree(st, TVN_SELCHANGING, TVC_UNKNOWN, caret, next);
                st = StateOfTree(hwnd);
                item = st ? st->model.Find(handle) : nullptr;
                // The handler deleted the item itself. What the caller wanted has happened, so the
                // answer is TRUE as long as the tree still exists.
                if (item == nullptr)
                    return r = st != nullptr, true;
                if (next != nullptr && st->model.Find(next->handle) != next)
                    plan = SelectionPlan{};
                st->sel.Apply(plan);
                NotifyTree(st, TVN_SELCHANGED, TVC_UNKNOWN, nullptr, plan.caret);
                st = StateOfTree(hwnd);
                item = st ? st->model.Find(handle) : nullptr;
                if (item == nullptr)
                    return r = st != nullptr, true;
            }
            DeleteWithNotice(st, item);
            // With multiple selection the caret is not moved beforehand. If it went with the
            // deleted items, it settles on the first item still selected.
            if (MultiSelect(st) && st->sel.Caret() == nullptr)
                st->sel.SetCaret(st->sel.First());
            Repaint(st);
            r = TRUE;
            return true;
        }
        case TVM_EXPAND:
            r = Expand(st, TargetOf(st, lParam), static_cast<UINT>(wParam));
            return true;
        case TVM_GETITEMRECT:
        case TVXM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect == nullptr)
                return r = FALSE, true;
            HTREEITEM handle = nullptr;
            // The caller places the item's handle at the start of the rectangle that will receive
            // the answer. It is copied out byte by byte, since a 64 bit handle covers both left
            // and top, and before ItemRect overwrites it.
            std::memcpy(&handle, rect, sizeof handle);
            TreeItem* item = st->model.Find(handle);
            TreePart part = TreePart::kRow;
            if (message == TVM_GETITEMRECT) {
                part = wParam ? TreePart::kLabel : TreePart::kRow;
            } else {
                // The order of this table is the meaning of wParam in TVXM_GETITEMRECT: 0 the row,
                // 1 the icon, 2 the label, 3 the state icon, 4 the button.
                const TreePart parts[] = {TreePart::kRow, TreePart::kIcon, TreePart::kLabel,
                                          TreePart::kStateIcon, TreePart::kButton};
                if (wParam >= std::size(parts))
                    return r = FALSE, true;
                part = parts[wParam];
            }
            r = item != nullptr && st->model.ItemRect(item, part, MetricsOf(st), rect);
            return true;
        }
        case TVM_GETCOUNT:
            r = static_cast<LRESULT>(st->model.Count());
            return true;
        case TVM_GETINDENT:
            r = st->indent;
            return true;
        case TVM_SETINDENT:
            st->indent = std::max(0, static_cast<int>(wParam));
            Relayout(st);
            r = TRUE;
            return true;
        case TVM_GETIMAGELIST:
            r = reinterpret_cast<LRESULT>(wParam == static_cast<WPARAM>(TVSIL_STATE) ? st->stateList
                                                                                     : st->normal);
            return true;
        case TVM_SETIMAGELIST: {
            auto list = reinterpret_cast<HIMAGELIST>(lParam);
            HIMAGELIST& slot =
                wParam == static_cast<WPARAM>(TVSIL_STATE) ? st->stateList : st->normal;
            // An unknown kind of list is turned away before the slot is written; until then slot
            // only refers to one of the two.
            if (wParam != static_cast<WPARAM>(TVSIL_STATE) &&
                wParam != static_cast<WPARAM>(TVSIL_NORMAL))
                return r = 0, true;
            r = reinterpret_cast<LRESULT>(slot);
            slot = list;
            Relayout(st);
            return true;
        }
        case TVM_GETNEXTITEM: {
            TreeItem* item = TargetOf(st, lParam);
            const UINT code = static_cast<UINT>(wParam);
            // For these codes a missing item is an error and gives 0. For the others it is either
            // not needed or stands for the root.
            const bool needsItem = code == TVGN_NEXT || code == TVGN_PREVIOUS ||
                                   code == TVGN_PARENT || code == TVGN_NEXTVISIBLE ||
                                   code == TVGN_PREVIOUSVISIBLE;
            r = needsItem && item == nullptr ? 0 : HandleOf(NextItem(st, code, item));
            return true;
        }
        case TVM_SELECTITEM: {
            TreeItem* item = TargetOf(st, lParam);
            // Zero means "no item" and clears the caret or highlight. A handle that is given but
            // unknown fails instead, so a stale one does not clear anything.
            if (lParam != 0 && item == nullptr)
                return r = FALSE, true;
            switch (wParam) {
                case TVGN_CARET: {
                    if (item != nullptr && st->kit && st->model.IsDisabled(item))
                        return r = FALSE, true;
                    const HTREEITEM handle = item ? item->handle : nullptr;
                    r = SelectCaret(st, item, TVC_UNKNOWN);
                    st = StateOfTree(hwnd);
                    // The selection change ran the parent's handlers, so the tree and the item are
                    // both checked again before scrolling to the item.
                    if (r && st != nullptr && handle != nullptr)
                        EnsureVisible(st, st->model.Find(handle), true);
                    return true;
                }
                case TVGN_DROPHILITE:
                    SetDropHilite(st, item);
                    return r = TRUE, true;
                case TVGN_FIRSTVISIBLE: {
                    const int row = st->model.RowOf(item);
                    if (row < 0)
                        return r = FALSE, true;
                    ScrollToRow(st, row);
                    return r = TRUE, true;
                }
                default:
                    return r = FALSE, true;
            }
        }
        case TVM_GETITEM:
            r = GetItem(st, reinterpret_cast<TVITEM*>(lParam));
            return true;
        case TVM_SETITEM:
            r = SetItem(st, reinterpret_cast<const TVITEM*>(lParam));
            return true;
        case TVM_GETITEMSTATE: {
            TreeItem* item = st->model.Find(reinterpret_cast<HTREEITEM>(wParam));
            r = item ? FullState(st, item) & static_cast<UINT>(lParam) : 0;
            return true;
        }
        case TVM_EDITLABEL:
            r = reinterpret_cast<LRESULT>(BeginEdit(st, TargetOf(st, lParam)));
            return true;
        case TVM_GETEDITCONTROL:
            r = reinterpret_cast<LRESULT>(st->edit);
            return true;
        case TVM_ENDEDITLABELNOW:
            // Taken before the call, as there is no edit left to report afterwards.
            r = st->edit != nullptr;
            EndEdit(st, wParam != 0);
            return true;
        case TVM_GETVISIBLECOUNT:
            r = VisibleCount(st);
            return true;
        case TVM_HITTEST: {
            auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (info == nullptr)
                return r = 0, true;
            TreeItem* item = nullptr;
            info->flags = st->model.HitTest(info->pt, MetricsOf(st), &item);
            info->hItem = item ? item->handle : nullptr;
            r = HandleOf(item);
            return true;
        }
        case TVM_CREATEDRAGIMAGE:
            r = reinterpret_cast<LRESULT>(CreateDragImage(st, TargetOf(st, lParam)));
            return true;
        case TVM_SORTCHILDREN:
        case TVM_SORTCHILDRENCB: {
            HTREEITEM parentHandle = reinterpret_cast<HTREEITEM>(lParam);
            const TVSORTCB* cb = nullptr;
            if (message == TVM_SORTCHILDRENCB) {
                cb = reinterpret_cast<const TVSORTCB*>(lParam);
                if (cb == nullptr || cb->lpfnCompare == nullptr)
                    return r = FALSE, true;
                parentHandle = cb->hParent;
            }
            TreeItem* parent = nullptr;
            if (parentHandle != nullptr && parentHandle != TVI_ROOT) {
                parent = st->model.Find(parentHandle);
                if (parent == nullptr)
                    return r = FALSE, true;
            }
            if (cb != nullptr) {
                // A copy of the caller's record, so the comparison does not depend on that memory
                // while the application's function runs. The function is given the items' lParam
                // values and not their handles, as on Windows.
                const TVSORTCB sort = *cb;
                st->model.SortChildren(parent, wParam != 0,
                                       [sort](const TreeItem* a, const TreeItem* b) {
                                           return sort.lpfnCompare(a->param, b->param, sort.lParam);
                                       });
            } else {
                st->model.SortChildren(
                    parent, wParam != 0,
                    [st](const TreeItem* a, const TreeItem* b) { return CompareTexts(st, a, b); });
            }
            AfterReorder(st);
            r = TRUE;
            return true;
        }
        case TVM_ENSUREVISIBLE: {
            TreeItem* item = TargetOf(st, lParam);
            if (item == nullptr)
                return r = FALSE, true;
            EnsureVisible(st, item, true);
            r = TRUE;
            return true;
        }
        case TVM_SETITEMHEIGHT: {
            const int previous = ItemHeightOf(st);
            int h = static_cast<int>(static_cast<SHORT>(LOWORD(wParam)));
            // A height that is set is rounded down to even, while the computed default is rounded
            // up: 21 becomes 20. A result of zero or less, including the customary -1, returns to
            // the default.
            if (h > 0 && !(rec->style & TVS_NONEVENHEIGHT) && (h & 1))
                --h;
            st->itemHeight = h > 0 ? h : -1;
            Relayout(st);
            r = previous;
            return true;
        }
        case TVM_GETITEMHEIGHT:
            r = ItemHeightOf(st);
            return true;
        case TVM_SETBKCOLOR:
        case TVM_SETTEXTCOLOR: {
            COLORREF& slot = message == TVM_SETBKCOLOR ? st->bk : st->text;
            // Through int, so that an unset colour comes back as -1 on 64 bit platforms too.
            r = static_cast<LRESULT>(static_cast<int>(slot));
            slot = static_cast<COLORREF>(lParam);
            Repaint(st);
            return true;
        }
        case TVM_GETBKCOLOR:
            r = static_cast<LRESULT>(static_cast<int>(st->bk));
            return true;
        case TVM_GETTEXTCOLOR:
            r = static_cast<LRESULT>(static_cast<int>(st->text));
            return true;
        case TVM_SETINSERTMARK:
            st->insertMark = TargetOf(st, lParam);
            st->insertAfter = wParam != 0;
            Repaint(st);
            r = TRUE;
            return true;
        case TVM_SETTOOLTIPS:
        case TVM_GETTOOLTIPS:
            r = 0;
            return true;
        case WM_SETFONT: {
            st->font = reinterpret_cast<HFONT>(wParam);
            // The view needs the font as well, because the row height and the label widths are
            // measured with it; the layout afterwards applies the new height.
            if (st->view)
                st->view->setFont(st->font ? gdi::FontOf(st->font) : QFont());
            Relayout(st);
            r = 0;
            return true;
        }
        case WM_GETFONT:
            r = reinterpret_cast<LRESULT>(st->font);
            return true;
        case WM_VSCROLL:
        case WM_HSCROLL:
            r = ScrollMessage(st, message, wParam);
            return true;
        case WM_LBUTTONDOWN:
            // The mouse and keyboard work is done by the functions in namespace tree. They take
            // the window handle and find the state themselves, so they can also be called without
            // a message.
            tree::LButtonDown(hwnd, static_cast<UINT>(wParam),
                              POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return r = 0, true;
        case WM_LBUTTONUP:
            tree::LButtonUp(hwnd, static_cast<UINT>(wParam),
                            POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return r = 0, true;
        case WM_LBUTTONDBLCLK:
            tree::LButtonDblClk(hwnd, static_cast<UINT>(wParam),
                                POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return r = 0, true;
        case WM_RBUTTONDOWN:
            tree::RButtonDown(hwnd, static_cast<UINT>(wParam),
                              POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return r = 0, true;
        case WM_RBUTTONUP:
            tree::RButtonUp(hwnd, static_cast<UINT>(wParam),
                            POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return r = 0, true;
        // Taken without action, so that Qt or a default handler does nothing with them either.
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            return r = 0, true;
        case WM_MOUSEMOVE:
            tree::MouseMove(hwnd, static_cast<UINT>(wParam),
                            POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return r = 0, true;
        case WM_KEYDOWN:
            // Keys that KeyDown does not know are reported as not handled and go on to the default
            // processing.
            return r = 0, tree::KeyDown(hwnd, static_cast<UINT>(wParam), 0);
        case WM_CHAR:
            return r = 0, tree::Char(hwnd, static_cast<UINT>(wParam));
        case WM_SETFOCUS:
            tree::SetFocus(hwnd);
            return r = 0, true;
        case WM_KILLFOCUS:
            tree::KillFocus(hwnd);
            return r = 0, true;
        case WM_GETDLGCODE:
            r = kDlgCodes;
            return true;
        case WM_DESTROY:
            // Cancelled first, because its item is about to go. Then each item gets its
            // TVN_DELETEITEM, so the parent can free its data. The message itself is passed on for
            // the rest of the destruction.
            if (st->edit != nullptr)
                EndEdit(st, true);
            if ((st = StateOfTree(hwnd)) != nullptr)
                DeleteWithNotice(st, nullptr);
            return false;
        default:
            break;
    }
    // A plain tree lets the TVXM numbers through unanswered, as it would any message it does not
    // know.
    if (!st->kit || message < TVXM_FIRST || message > TVXM_DRAWCELL)
        return false;
    // The kit's messages.
    switch (message) {
        case TVXM_GETSELECTEDCOUNT:
            r = static_cast<LRESULT>(st->sel.Count());
            return true;
        case TVXM_GETNEXTSELECTED: {
            TreeItem* item = TargetOf(st, lParam);
            if (lParam != 0 && item == nullptr)
                return r = 0, true;
            r = HandleOf(item ? st->sel.Next(item) : st->sel.First());
            return true;
        }
        case TVXM_SELECTITEM: {
            TreeItem* item = TargetOf(st, lParam);
            if (item == nullptr)
                return r = FALSE, true;
            const UINT flags = static_cast<UINT>(wParam);
            // The two low bits say what to do. Toggling a selected item gives off, toggling an
            // unselected one gives on, and 0 leaves it as it is, so that only caret or anchor can
            // be moved.
            bool on = (flags & 3) == TVXSEL_SELECT ||
                      ((flags & 3) == TVXSEL_TOGGLE && !st->sel.IsSelected(item));
            if ((flags & 3) == 0)
                on = st->sel.IsSelected(item);
            // A disabled item cannot become selected, but it can still be taken out of the
            // selection.
            if (on && st->model.IsDisabled(item))
                return r = FALSE, true;
            // Adding to or taking from a multiple selection unasked touches the one item: a
            // whole plan each time would make selecting every entry quadratic.
            if (!(flags & (TVXSEL_EXCLUSIVE | TVXSEL_NOTIFY)) && MultiSelect(st)) {
                TreeItem* caret = (flags & TVXSEL_CARET) ? item : st->sel.Caret();
                // Select stands first so that it always runs; the caret is compared only when the
                // selection itself did not change.
                const bool changed = st->sel.Select(item, on) || caret != st->sel.Caret();
                if (changed) {
                    st->sel.SetCaret(caret);
                    if (flags & TVXSEL_ANCHOR)
                        st->sel.SetAnchor(item);
                    Repaint(st);
                }
                return r = TRUE, true;
            }
            SelectionPlan plan;
            // Adding to a multiple selection starts from the current items. An exclusive request
            // or a single selection tree starts from nothing.
            if (!(flags & TVXSEL_EXCLUSIVE) && MultiSelect(st)) {
                const auto& current = st->sel.InDisplayOrder();
                plan.selected.assign(current.begin(), current.end());
            }
            // Taken out before it may be added again, so the item is in the plan at most once and
            // ends up last when selected.
            plan.selected.erase(std::remove(plan.selected.begin(), plan.selected.end(), item),
                                plan.selected.end());
            if (on)
                plan.selected.push_back(item);
            plan.caret = (flags & TVXSEL_CARET) ? item : st->sel.Caret();
            plan.anchor = (flags & TVXSEL_ANCHOR) ? item : st->sel.Anchor();
            if (!MultiSelect(st) && on) {
                plan.caret = item;
                plan.anchor = item;
            }
            r = ApplyPlan(st, plan, TVC_UNKNOWN, (flags & TVXSEL_NOTIFY) != 0);
            return true;
        }
        case TVXM_CLEARSELECTION:
            st->sel.ClearExcept(TargetOf(st, lParam));
            Repaint(st);
            r = TRUE;
            return true;
        case TVXM_SETCARET: {
            TreeItem* item = TargetOf(st, lParam);
            // Moves the caret alone: the selection stays as it is and the parent is not told.
            st->sel.SetCaret(item);
            Repaint(st);
            r = TRUE;
            return true;
        }
        case TVXM_GETCARET:
            r = HandleOf(st->sel.Caret());
            return true;
        case TVXM_SETANCHOR:
            st->sel.SetAnchor(TargetOf(st, lParam));
            r = TRUE;
            return true;
        case TVXM_GETANCHOR:
            r = HandleOf(st->sel.Anchor());
            return true;
        case TVXM_NOTIFYSELCHANGED: {
            auto* given = reinterpret_cast<NMTREEVIEW*>(lParam);
            NMTREEVIEW nm{};
            // Sends a copy, so that what the notification writes into the header does not show in
            // the caller's record. Without a record the notice goes out with empty items.
            if (given != nullptr)
                nm = *given;
            NotifyParent(hwnd, TVN_SELCHANGED, &nm.hdr);
            r = 0;
            return true;
        }
        case TVXM_SETSTYLE: {
            const DWORD old = st->kitStyle;
            st->kitStyle = static_cast<DWORD>(wParam);
            // Leaving multiple selection keeps at most the caret selected.
            if ((old & TVXS_MULTISEL) && !(st->kitStyle & TVXS_MULTISEL) && st->sel.Count() > 1)
                st->sel.ClearExcept(st->sel.Caret());
            Repaint(st);
            r = static_cast<LRESULT>(old);
            return true;
        }
        case TVXM_GETSTYLE:
            r = static_cast<LRESULT>(st->kitStyle);
            return true;
        case TVXM_SETDISABLED: {
            TreeItem* item = TargetOf(st, lParam);
            if (item == nullptr)
                return r = FALSE, true;
            item->disabledMark = wParam != 0;
            if (item->disabledMark) {
                // Disabled items leave the selection.
                for (TreeItem* s : std::vector<TreeItem*>(st->sel.InDisplayOrder())) {
                    if (TreeModel::IsInBranch(s, item))
                        st->sel.Select(s, false);
                }
            }
            Repaint(st);
            r = TRUE;
            return true;
        }
        case TVXM_ISDISABLED: {
            TreeItem* item = TargetOf(st, lParam);
            r = item != nullptr && st->model.IsDisabled(item);
            return true;
        }
        case TVXM_INSERTCOLUMN: {
            const auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
            Column c;
            if (col != nullptr) {
                if ((col->mask & LVCF_TEXT) && col->pszText != nullptr &&
                    col->pszText != LPSTR_TEXTCALLBACK)
                    c.title = col->pszText;
                if (col->mask & LVCF_WIDTH)
                    c.width = col->cx;
                if (col->mask & LVCF_FMT)
                    c.format = col->fmt;
            }
            // A position past the end appends. The answer is the place really used: asking for 99
            // in a tree with two columns returns 2.
            const size_t at = std::min(static_cast<size_t>(wParam), st->columns.size());
            st->columns.insert(st->columns.begin() + static_cast<std::ptrdiff_t>(at), c);
            ApplyColumns(st);
            r = static_cast<LRESULT>(at);
            return true;
        }
        case TVXM_DELETECOLUMN:
            if (wParam >= st->columns.size())
                return r = FALSE, true;
            st->columns.erase(st->columns.begin() + static_cast<std::ptrdiff_t>(wParam));
            ApplyColumns(st);
            return r = TRUE, true;
        case TVXM_GETCOLUMNCOUNT:
            r = static_cast<LRESULT>(st->columns.size());
            return true;
        case TVXM_SETCOLUMNWIDTH: {
            if (wParam >= st->columns.size())
                return r = FALSE, true;
            // A width is the header's alone: the rows and their expansion stay. Owners set the
            // widths again at every resize, mostly to what they already are.
            const int width = static_cast<int>(lParam);
            Column& column = st->columns[wParam];
            // Compares with the header as well as with the stored width, because the user can drag
            // a section to another size without the stored value changing.
            if (column.width != width ||
                (st->view && width >= 0 &&
                 st->view->header()->sectionSize(static_cast<int>(wParam)) != width)) {
                column.width = width;
                ApplyColumnWidths(st);
            }
            return r = TRUE, true;
        }
        case TVXM_GETCOLUMNWIDTH:
            if (wParam >= st->columns.size())
                return r = 0, true;
            // A negative width is returned as it was set. Otherwise the header's present size
            // counts, including what the user has dragged.
            r = st->columns[wParam].width < 0 || !st->view
                    ? st->columns[wParam].width
                    : st->view->header()->sectionSize(static_cast<int>(wParam));
            return true;
        case TVXM_SETCELLTEXT:
        case TVXM_GETCELLTEXT: {
            auto* cell = reinterpret_cast<TVXCELL*>(lParam);
            TreeItem* item = cell ? st->model.Find(cell->hItem) : nullptr;
            if (item == nullptr)
                return r = FALSE, true;
            const size_t col = static_cast<size_t>(wParam);
            if (message == TVXM_GETCELLTEXT) {
                r = static_cast<LRESULT>(
                    CopyTextOut(CellTextOf(st, item, static_cast<int>(col)),
                                static_cast<WPARAM>(std::max(0, cell->cchTextMax)),
                                reinterpret_cast<LPARAM>(cell->pszText)));
                return true;
            }
            r = SetCellTextOf(st, item, col, cell->pszText);
            return true;
        }
        case TVXM_REDRAWITEM: {
            TreeItem* item = TargetOf(st, lParam);
            RECT row{};
            if (item != nullptr && st->view &&
                st->model.ItemRect(item, TreePart::kRow, MetricsOf(st), &row))
                st->view->viewport()->update(
                    QRect(row.left, row.top, row.right - row.left, row.bottom - row.top));
            // True for any existing item, even one with no row in view; there was simply nothing
            // to repaint.
            return r = item != nullptr, true;
        }
        case TVXM_MOVEITEM: {
            TreeItem* item = TargetOf(st, lParam);
            TreeItem* before = st->model.Find(reinterpret_cast<HTREEITEM>(wParam));
            if (item == nullptr || (wParam != 0 && before == nullptr))
                return r = FALSE, true;
            r = st->model.MoveBefore(item, before);
            AfterReorder(st);
            return true;
        }
        case TVXM_HITTEST: {
            auto* info = reinterpret_cast<TVXHITTESTINFO*>(lParam);
            if (info == nullptr)
                return r = 0, true;
            TreeItem* item = nullptr;
            info->flags = st->model.HitTest(info->pt, MetricsOf(st), &item);
            info->hItem = item ? item->handle : nullptr;
            // The row comes from the tree's own hit test and the column from the header, so the
            // column is given only when an item was hit.
            info->iColumn = item ? ColumnAt(st, info->pt.x) : -1;
            r = HandleOf(item);
            return true;
        }
        case TVXM_DRAWCELL:
            r = FALSE;  // reached the control: nobody drew it
            return true;
        default:
            return false;
    }
}

// Both classes use the same widget and procedure and differ in how they are attached. The
// registrars are static objects, so the classes are registered as the program loads.
const ControlClass kTreeViewClass{WC_TREEVIEW, CreateTreeWidget, AttachPlain, TreeProcedure};
const ControlClassRegistrar kRegisterTreeView(&kTreeViewClass);
const ControlClass kKitTreeClass{WC_SECTREE, CreateTreeWidget, AttachKit, TreeProcedure};
const ControlClassRegistrar kRegisterKitTree(&kKitTreeClass);

// ---------------------------------------------------------------------------------------------
// Input.

bool Ctrl(UINT flags) {
    return (flags & MK_CONTROL) != 0;
}

bool Shift(UINT flags) {
    return (flags & MK_SHIFT) != 0;
}

bool KeyHeld(int vk) {
    // The high bit of GetKeyState says that the key is down; the low bit is only the toggle state.
    return (GetKeyState(vk) & 0x8000) != 0;
}

// Starts following a press of either button. It is recorded before the selection changes, so if a
// handler then deletes the item, ForgetItem can clear it and no drag starts with it.
void Press(TreeState* st, POINT pt, TreeItem* item, bool right) {
    st->pressed = !right;
    st->rightPress = right;
    st->dragStarted = false;
    st->pressPt = pt;
    st->pressItem = item;
}

// Moves the caret for a key, with the modifiers read now. A null target, as above the first row or
// below the last, means stay where you are.
void MoveByKey(TreeState* st, TreeItem* target) {
    if (target == nullptr)
        return;
    const HTREEITEM handle = target->handle;
    if (MultiSelect(st)) {
        const SelectionPlan plan =
            st->sel.MoveTo(target, KeyHeld(VK_CONTROL), KeyHeld(VK_SHIFT), true, st->model);
        if (!ApplyPlan(st, plan, TVC_BYKEYBOARD, true))
            return;
    } else {
        if (st->kit && st->model.IsDisabled(target))
            return;
        if (!SelectCaret(st, target, TVC_BYKEYBOARD))
            return;
    }
    const HWND hwnd = st->hwnd;
    if ((st = StateOfTree(hwnd)) != nullptr)
        EnsureVisible(st, st->model.Find(handle), false);
}

TreeItem* RowAt(TreeState* st, int row) {
    const int rows = st->model.ShownCount();
    if (rows == 0)
        return nullptr;
    // Keys that overshoot stop at the ends: a page up from row 3 by 9 rows asks for -6 and gets
    // row 0.
    return st->model.ItemAtRow(std::clamp(row, 0, rows - 1));
}

void ExpandAll(TreeState* st, TreeItem* item) {
    const HWND hwnd = st->hwnd;
    // Handles and not pointers, because each expansion runs the parent's handlers, which may add
    // or delete items. Those that have gone by their turn are skipped.
    std::vector<HTREEITEM> pending{item->handle};
    while (!pending.empty()) {
        st = StateOfTree(hwnd);
        if (st == nullptr)
            return;
        TreeItem* next = st->model.Find(pending.back());
        pending.pop_back();
        if (next == nullptr)
            continue;
        if (!next->expanded())
            Expand(st, next, TVE_EXPAND);
        // Pushed in reverse, since the last one in comes out first: children A, B and C are opened
        // in that order, each with its whole branch before the next.
        for (auto it = next->children.rbegin(); it != next->children.rend(); ++it)
            pending.push_back((*it)->handle);
    }
}

}  // namespace

namespace tree {

// Does the work of TVM_INSERTITEM as a plain function call, through the same InsertInto.
HTREEITEM InsertItem(HWND hwnd, const TVINSERTSTRUCT* insert) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return nullptr;
    const DispatchScope scope;
    const TreeItem* item = InsertInto(st, insert);
    return item != nullptr ? item->handle : nullptr;
}

// Inserts many items with one call to the model, one deferred layout and one update of the scroll
// record, instead of one of each for every item. It returns the handles of what was made, or an
// empty list.
std::vector<HTREEITEM> InsertBranch(HWND hwnd, HTREEITEM parent, HTREEITEM after,
                                    const std::vector<TVITEM>& items,
                                    const std::vector<int>& parents) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return {};
    const DispatchScope scope;
    std::vector<TreeItemFields> fields;
    fields.reserve(items.size());
    for (const TVITEM& item : items)
        fields.push_back(FieldsOf(item));
    if (st->view)
        st->view->DeferLayout();
    const int shownBefore = st->model.ShownCount();
    const std::vector<TreeItem*> made = st->model.InsertBranch(parent, after, fields, parents);
    std::vector<HTREEITEM> handles;
    handles.reserve(made.size());
    for (TreeItem* item : made) {
        handles.push_back(item->handle);
        if (item->expanded())
            SyncExpanded(st, item);
    }
    if (made.empty())
        return handles;
    st->sel.InvalidateOrder();
    if (st->model.ShownCount() != shownBefore)
        MirrorRows(st);
    return handles;
}

// An unknown item gives 0, which cannot be told from an item whose data is 0.
LPARAM ItemData(HWND hwnd, HTREEITEM handle) {
    const TreeState* st = StateOfTree(hwnd);
    const TreeItem* item = st != nullptr ? st->model.Find(handle) : nullptr;
    return item != nullptr ? item->param : 0;
}

BOOL SetItemData(HWND hwnd, HTREEITEM handle, LPARAM data) {
    TreeState* st = StateOfTree(hwnd);
    TreeItem* item = st != nullptr ? st->model.Find(handle) : nullptr;
    if (item == nullptr)
        return FALSE;
    st->model.SetParam(item, data);
    return TRUE;
}

// Answers the four relations that depend on the items alone. Other codes give null;
// TVM_GETNEXTITEM handles the ones that need the view or the selection.
HTREEITEM FamilyItem(HWND hwnd, HTREEITEM handle, UINT code) {
    const TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return nullptr;
    const TreeModel& m = st->model;
    const TreeItem* item = m.Find(handle);
    const TreeItem* found = nullptr;
    switch (code) {
        case TVGN_CHILD:
            found = item != nullptr ? m.FirstChild(item) : m.FirstRoot();
            break;
        case TVGN_NEXT:
            found = item != nullptr ? m.NextSibling(item) : nullptr;
            break;
        case TVGN_PREVIOUS:
            found = item != nullptr ? m.PrevSibling(item) : nullptr;
            break;
        case TVGN_PARENT:
            found = item != nullptr ? item->parent : nullptr;
            break;
        default:
            break;
    }
    return found != nullptr ? found->handle : nullptr;
}

// Deletes a run of siblings, both ends included, in one step. The ends must share a parent and be
// in order. It does not hand the caret over with notifications as TVM_DELETEITEM does, so trees
// without multiple selection get FALSE.
BOOL DeleteSiblings(HWND hwnd, HTREEITEM first, HTREEITEM last) {
    TreeState* st = StateOfTree(hwnd);
    TreeItem* from = st != nullptr ? st->model.Find(first) : nullptr;
    TreeItem* to = st != nullptr ? st->model.Find(last) : nullptr;
    if (from == nullptr || to == nullptr || from->parent != to->parent ||
        to->indexInParent < from->indexInParent || !MultiSelect(st))
        return FALSE;
    if (st->edit != nullptr) {
        const TreeItem* edited = st->model.Find(st->editItem);
        if (edited != nullptr) {
            const TreeItem* top = edited;
            // Climbs from the edited item to the ancestor on the level of the range. If the range
            // is children 2 to 4 and the edit is somewhere below child 3, it arrives at index 3
            // and the call is refused before anything has changed.
            while (top->parent != from->parent && top->parent != nullptr)
                top = top->parent;
            if (top->parent == from->parent && top->indexInParent >= from->indexInParent &&
                top->indexInParent <= to->indexInParent)
                return FALSE;
        }
    }
    const DispatchScope scope;
    st->model.DeleteRange(from->parent, from->indexInParent, to->indexInParent,
                          [st](TreeItem* gone) {
                              NotifyTree(st, TVN_DELETEITEM, 0, gone, nullptr);
                              ForgetItem(st, gone);
                          });
    st->sel.InvalidateOrder();
    MirrorRows(st);
    // If the caret was among the deleted items, it goes to the first item still selected, as after
    // TVM_DELETEITEM.
    if (st->sel.Caret() == nullptr)
        st->sel.SetCaret(st->sel.First());
    Repaint(st);
    return TRUE;
}

// Selects all that lies below the item, or the whole tree for a null handle, without notifying the
// parent. The item itself is not included. TRUE means the request was valid, even if nothing
// changed.
BOOL SelectBelow(HWND hwnd, HTREEITEM handle) {
    TreeState* st = StateOfTree(hwnd);
    const TreeItem* top = st != nullptr && handle != nullptr ? st->model.Find(handle) : nullptr;
    if (st == nullptr || (handle != nullptr && top == nullptr) || !MultiSelect(st))
        return FALSE;
    // Pre-order, a disabled branch skipped whole: the mark holds for everything below it.
    std::vector<TreeItem*> items;
    items.reserve(st->model.Count());
    // Two stacks in step replace recursion: the child lists being walked and the next position in
    // each. Nothing in the loop changes the tree, so the pointers to the lists stay good.
    std::vector<const std::vector<TreeItem*>*> levels{&st->model.ChildrenOf(top)};
    std::vector<size_t> at{0};
    // A disabled starting item disables its whole branch, so nothing is collected.
    if (top != nullptr && st->model.IsDisabled(top))
        levels.clear();
    while (!levels.empty()) {
        if (at.back() == levels.back()->size()) {
            levels.pop_back();
            at.pop_back();
            continue;
        }
        // The position moves on before the children are entered, so that the walk resumes at the
        // next sibling. For A with A1 (disabled) and A2, followed by B, the result is A, A2, B.
        TreeItem* item = (*levels.back())[at.back()++];
        if (item->disabledMark)
            continue;
        items.push_back(item);
        if (!item->children.empty()) {
            levels.push_back(&item->children);
            at.push_back(0);
        }
    }
    // The list is already in display order, which SelectInOrder can therefore take as given.
    if (st->sel.SelectInOrder(items))
        Repaint(st);
    return TRUE;
}

// Returns handles in a list of its own, so the caller can go through it while deleting or
// selecting items.
std::vector<HTREEITEM> SelectedItems(HWND hwnd) {
    const TreeState* st = StateOfTree(hwnd);
    std::vector<HTREEITEM> handles;
    if (st == nullptr)
        return handles;
    const std::vector<TreeItem*>& order = st->sel.InDisplayOrder();
    handles.reserve(order.size());
    for (const TreeItem* item : order)
        handles.push_back(item->handle);
    return handles;
}

uint64_t ChangeCount(HWND hwnd) {
    const TreeState* st = StateOfTree(hwnd);
    return st != nullptr ? st->model.Changes() : 0;
}

BOOL SetCellText(HWND hwnd, int column, const TVXCELL* cell) {
    TreeState* st = StateOfTree(hwnd);
    TreeItem* item = st != nullptr && cell != nullptr ? st->model.Find(cell->hItem) : nullptr;
    // A negative column is refused before the conversion to size_t would turn it into a huge
    // index.
    if (item == nullptr || column < 0)
        return FALSE;
    const DispatchScope scope;
    return SetCellTextOf(st, item, static_cast<size_t>(column), cell->pszText);
}

void LButtonDown(HWND hwnd, UINT flags, POINT pt) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return;
    // The focus comes first, as it ends an open label edit and tells the parent. Its handlers can
    // destroy the tree, hence the new lookup.
    if (FocusHandle() != hwnd)
        ::SetFocus(hwnd);
    if ((st = StateOfTree(hwnd)) == nullptr)
        return;
    TreeItem* item = nullptr;
    const UINT hit = st->model.HitTest(pt, MetricsOf(st), &item);
    // The space to the right of a label belongs to the item only with TVS_FULLROWSELECT.
    const bool onItem =
        (hit & TVHT_ONITEM) != 0 || ((hit & TVHT_ONITEMRIGHT) && (StyleOf(st) & TVS_FULLROWSELECT));
    Press(st, pt, onItem ? item : nullptr, false);
    // A press on the button only opens or closes: it selects nothing and, with no pressItem,
    // cannot start a drag.
    if (hit & TVHT_ONITEMBUTTON) {
        st->pressItem = nullptr;
        Expand(st, item, TVE_TOGGLE);
        return;
    }
    if (!onItem)
        return;
    // The kit tree lets TreeSelection plan the click even with single selection, while a plain
    // tree simply moves its caret.
    if (MultiSelect(st) || st->kit) {
        const SelectionPlan plan =
            st->sel.Click(item, Ctrl(flags), Shift(flags), MultiSelect(st), st->model);
        ApplyPlan(st, plan, TVC_BYMOUSE, true);
    } else {
        SelectCaret(st, item, TVC_BYMOUSE);
    }
}

void LButtonUp(HWND hwnd, UINT, POINT) {
    TreeState* st = StateOfTree(hwnd);
    // Without a recorded press there is no click. The second release of a double click ends here,
    // as LButtonDblClk records none, so NM_CLICK is sent once.
    if (st == nullptr || !st->pressed)
        return;
    const bool clicked = !st->dragStarted;
    st->pressed = false;
    st->pressItem = nullptr;
    st->dragStarted = false;
    if (clicked)
        NotifySimple(hwnd, NM_CLICK);
}

void LButtonDblClk(HWND hwnd, UINT flags, POINT pt) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return;
    TreeItem* item = nullptr;
    const UINT hit = st->model.HitTest(pt, MetricsOf(st), &item);
    if (hit & TVHT_ONITEMBUTTON) {
        Expand(st, item, TVE_TOGGLE);
        return;
    }
    const HTREEITEM handle = item ? item->handle : nullptr;
    (void)flags;
    // A nonzero answer means the parent has dealt with the double click and the item is not
    // toggled.
    if (NotifySimple(hwnd, NM_DBLCLK) != 0)
        return;
    if ((st = StateOfTree(hwnd)) == nullptr)
        return;
    if ((hit & TVHT_ONITEM) && (item = st->model.Find(handle)) != nullptr)
        Expand(st, item, TVE_TOGGLE);
}

void RButtonDown(HWND hwnd, UINT, POINT pt) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return;
    if (FocusHandle() != hwnd)
        ::SetFocus(hwnd);
    if ((st = StateOfTree(hwnd)) == nullptr)
        return;
    TreeItem* item = nullptr;
    const UINT hit = st->model.HitTest(pt, MetricsOf(st), &item);
    const bool onItem = (hit & TVHT_ONITEM) != 0;
    Press(st, pt, onItem ? item : nullptr, true);
    // The kit selects what is right-clicked (unless it is selected already).
    if (onItem && st->kit && !st->sel.IsSelected(item)) {
        const SelectionPlan plan = st->sel.Click(item, false, false, MultiSelect(st), st->model);
        ApplyPlan(st, plan, TVC_BYMOUSE, true);
    }
}

void RButtonUp(HWND hwnd, UINT, POINT pt) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr || !st->rightPress)
        return;
    // A right press that became a drag gives neither NM_RCLICK nor a context menu.
    const bool clicked = !st->dragStarted;
    st->rightPress = false;
    st->pressItem = nullptr;
    st->dragStarted = false;
    if (!clicked)
        return;
    // A nonzero answer suppresses the context menu. The window is tested too, as the handler may
    // have closed it.
    if (NotifySimple(hwnd, NM_RCLICK) != 0 || !IsWindow(hwnd))
        return;
    POINT screen = pt;
    // WM_CONTEXTMENU carries screen coordinates, while the mouse messages use client ones.
    ClientToScreen(hwnd, &screen);
    ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                  MAKELPARAM(screen.x, screen.y));
}

void MouseMove(HWND hwnd, UINT flags, POINT pt) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr || st->dragStarted || st->pressItem == nullptr)
        return;
    // Needs both the recorded press and the button still down, so a release that the tree never
    // saw does not lead to a drag later.
    const bool left = st->pressed && (flags & MK_LBUTTON);
    const bool right = st->rightPress && (flags & MK_RBUTTON);
    if (!left && !right)
        return;
    if (StyleOf(st) & TVS_DISABLEDRAGDROP)
        return;
    if (!BeyondDragDistance(st->pressPt, pt))
        return;
    // Set before the notification: handlers often run the whole drag inside it, and moves that
    // arrive meanwhile must not start another. The notice carries the point of the press and not
    // the present one.
    st->dragStarted = true;
    NotifyTree(st, left ? TVN_BEGINDRAG : TVN_BEGINRDRAG, 0, nullptr, st->pressItem, st->pressPt);
}

bool KeyDown(HWND hwnd, UINT vk, UINT) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return false;
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    kd.flags = 0;
    // The parent hears of each key before the tree acts on it. The caret is read afterwards, as
    // the handler may have moved it.
    NotifyParent(hwnd, TVN_KEYDOWN, &kd.hdr);
    if ((st = StateOfTree(hwnd)) == nullptr)
        return true;
    TreeItem* caret = st->sel.Caret();
    const int row = caret ? st->model.RowOf(caret) : -1;
    // One row less than fits, so that a row of the old page stays in view: with 10 visible rows a
    // page key moves by 9.
    const int page = std::max(1, VisibleCount(st) - 1);
    switch (vk) {
        case VK_UP:
            MoveByKey(st, caret ? st->model.PrevVisible(caret) : RowAt(st, 0));
            return true;
        case VK_DOWN:
            MoveByKey(st, caret ? st->model.NextVisible(caret) : RowAt(st, 0));
            return true;
        case VK_HOME:
            MoveByKey(st, RowAt(st, 0));
            return true;
        case VK_END:
            MoveByKey(st, st->model.LastVisible());
            return true;
        case VK_PRIOR:
            MoveByKey(st, RowAt(st, row < 0 ? 0 : row - page));
            return true;
        case VK_NEXT:
            MoveByKey(st, RowAt(st, row < 0 ? 0 : row + page));
            return true;
        case VK_LEFT:
            if (caret == nullptr)
                return true;
            // An open item closes first; the next press of the key goes on to its parent.
            if (caret->expanded())
                Expand(st, caret, TVE_COLLAPSE);
            else if (caret->parent != nullptr)
                MoveByKey(st, caret->parent);
            return true;
        case VK_RIGHT:
            if (caret == nullptr)
                return true;
            // The mirror image of the left key: a closed item opens, an open one passes the caret
            // to its first child.
            if (!caret->expanded())
                Expand(st, caret, TVE_EXPAND);
            else if (TreeItem* child = st->model.FirstChild(caret))
                MoveByKey(st, child);
            return true;
        case VK_F2:
            if (caret != nullptr && (StyleOf(st) & TVS_EDITLABELS))
                BeginEdit(st, caret);
            return true;
        case VK_RETURN:
            NotifySimple(hwnd, NM_RETURN);
            return true;
        case VK_SPACE:
            // With Ctrl held the space acts like a Ctrl click on the caret, which is how the
            // keyboard changes single items of a multiple selection. Otherwise the key is taken
            // and does nothing here.
            if (caret != nullptr && MultiSelect(st) && KeyHeld(VK_CONTROL)) {
                SelectionPlan plan = st->sel.Click(caret, true, false, true, st->model);
                ApplyPlan(st, plan, TVC_BYKEYBOARD, true);
            }
            return true;
        default:
            return false;
    }
}

bool Char(HWND hwnd, UINT ch) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return false;
    TreeItem* caret = st->sel.Caret();
    switch (ch) {
        // These three characters always act on the caret's branch and so never become part of a
        // type-ahead search.
        case '+':
            if (caret != nullptr)
                Expand(st, caret, TVE_EXPAND);
            return true;
        case '-':
            if (caret != nullptr)
                Expand(st, caret, TVE_COLLAPSE);
            return true;
        case '*':
            if (caret != nullptr)
                ExpandAll(st, caret);
            return true;
        default:
            break;
    }
    // Control characters are left to others. A space is taken, but it cannot begin a search, only
    // continue one, so it may occur inside a typed name.
    if (ch < ' ' || (ch == ' ' && st->typed.Empty()))
        return ch >= ' ';
    // Type-ahead: the typed prefix finds the next row that starts with it.
    st->typed.Add(static_cast<char>(ch));
    const auto& rows = st->model.VisibleRows();
    if (rows.empty())
        return true;
    const QString prefix = QStringFromCp1252(st->typed.Prefix());
    const int start = caret ? st->model.RowOf(caret) : -1;
    const int n = static_cast<int>(rows.size());
    // A first letter moves on from the caret; a longer prefix may stay on it.
    const int from = st->typed.Continues() ? std::max(start, 0) : start + 1;
    // Goes once round all the rows. With 5 rows and the caret on row 4, a first letter starts at 5
    // % 5 = 0 and comes to the caret's own row last.
    for (int i = 0; i < n; ++i) {
        TreeItem* item = rows[static_cast<size_t>((from + i) % n)];
        if (QStringFromCp1252(TextOf(st, item).c_str()).startsWith(prefix, Qt::CaseInsensitive)) {
            if (item != caret)
                MoveByKey(st, item);
            break;
        }
    }
    return true;
}

void SetFocus(HWND hwnd) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return;
    // Called when the focus has arrived. Only the selected rows and the caret look different with
    // the focus, so the rest of the view is left alone, and the parent is told after that.
    RepaintFocusRows(st);
    NotifySimple(hwnd, NM_SETFOCUS);
}

void KillFocus(HWND hwnd) {
    TreeState* st = StateOfTree(hwnd);
    if (st == nullptr)
        return;
    RepaintFocusRows(st);
    NotifySimple(hwnd, NM_KILLFOCUS);
}

}  // namespace tree
}  // namespace corvane::win
