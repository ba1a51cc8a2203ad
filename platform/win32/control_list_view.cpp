// The "SysListView32" control class (report view) and its "SysHeader32" header window.
//
// The rows live in the plain model (list_view_model.h); a QTreeView shows them through a
// table model that only mirrors the row and column counts, and paints each row from the plain
// model itself. Selection, focus and every notification are the control's: Qt's selection
// model, editing and drag and drop are off, and mouse input on the rows never reaches Qt.

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/win32/drag.h"
#include "platform/win32/gdi.h"
#include "platform/win32/image_lists.h"
#include "platform/win32/internal/control_input.h"
#include "platform/win32/internal/type_ahead.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/list_view_control.h"
#include "platform/win32/list_view_model.h"
#include "platform/win32/list_view_widget.h"

namespace corvane::win {

// Mirrors the plain model's counts for the view; the view asks it for row heights and the
// header for its texts.
class ListViewItemModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model is a flat table: a valid parent is itself a cell and has no children, so the count
    // is zero there. A tree view asks this of its rows, and a non-zero answer would make it look
    // for rows below rows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : columns_;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The handle is kept instead of a state pointer, so data() and headerData() look the state up
    // anew at each call and need not know when the control's state was freed.
    void SetHandle(HWND hwnd) { hwnd_ = hwnd; }
    // Call this after the plain model has taken the row, with the index it really got. The count
    // changes between the begin and end calls, as Qt requires, so that the view updates its own
    // bookkeeping in step.
    void InsertRowAt(int row) {
        beginInsertRows(QModelIndex(), row, row);
        ++rows_;
        endInsertRows();
    }
    // The plain model has already dropped the row when DeleteItem calls this. A query that Qt
    // makes for the old last row meanwhile is caught by the Valid() test in data().
    void RemoveRowAt(int row) {
        beginRemoveRows(QModelIndex(), row, row);
        --rows_;
        endRemoveRows();
    }
    void InsertColumnAt(int column) {
        beginInsertColumns(QModelIndex(), column, column);
        ++columns_;
        endInsertColumns();
    }
    void RemoveColumnAt(int column) {
        beginRemoveColumns(QModelIndex(), column, column);
        --columns_;
        endRemoveColumns();
    }
    // Replaces the row count in one go and leaves the column count alone. Clearing a long list
    // this way costs one reset instead of a removal signal for every row.
    void Reset(int rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    // For a sort: the number of rows is the same but their contents have changed places. The pair
    // of layout signals makes the view lay itself out again; no index needs remapping because
    // selection and focus live in the plain model.
    void RowsMoved() {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    // RowHeight() calls this whenever metrics are gathered, painting included. Without the early
    // return for an unchanged height, each of those calls would invalidate the layout and cause
    // another round of layout and painting.
    void SetRowHeight(int height) {
        if (height == rowHeight_)
            return;
        rowHeight_ = height;
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    void HeaderChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

private:
    HWND hwnd_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
    int rowHeight_ = 16;
};

namespace {

// Basic horizontal spacing in pixels. PaintRow insets cell text by twice this on both sides, 4 + 4
// = 8 pixels, and AutoWidth adds the same 8, so the two must be changed together or autosized text
// gets cut short.
constexpr int kMargin = 2;
// Width set aside for the check box in front of the first column. With LVS_EX_CHECKBOXES it takes
// the place of the state image width in Metrics() and AutoWidth(); the 13-pixel box drawn in
// PaintRow has to fit in it.
constexpr int kCheckBoxWidth = 16;
// WM_GETDLGCODE: the arrows and typed characters are the list's.
constexpr LRESULT kWantArrows = 0x0001;
// Together with the arrow flag this is the reply to WM_GETDLGCODE. Without it a dialog could take
// typed letters for its own mnemonics and type-ahead would not get them.
constexpr LRESULT kWantChars = 0x0080;

// The view: rows painted by the control, no branches, and the pending layout run on demand so
// scroll positions are right at once.
class ListViewTree : public QTreeView {
public:
    using QTreeView::QTreeView;
    // Qt puts off item layout until it returns to the event loop. Until it has run, the scroll
    // bars still have the range and value of the old contents, so code that reads or sets a scroll
    // position calls this first.
    void Settle() { executeDelayedItemsLayout(); }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    // Left empty on purpose: the rows have no hierarchy, and drawRow has the whole row painted by
    // the control.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

// Per-window state, owned by the window record once AttachListView has handed it over. Any
// notification can run parent code that destroys the window and this object with it, so functions
// keep the HWND across such calls and fetch the state again with StateOfList.
struct ListViewState : ControlState {
    ListViewModel model;
    // A guarded pointer that turns null when Qt deletes the widget. The state can outlive the
    // widget, so test it before use.
    QPointer<ListViewWidget> widget;
    HWND hwnd = nullptr;
    // Indexed by the LVSIL_ constants, which is why the image list messages accept the indexes 0
    // to 2. The handles are stored as given and are not destroyed by this code.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    DWORD exStyle = 0;
    COLORREF bk = 0;
    COLORREF text = 0;
    COLORREF textBk = 0;
    UINT callbackMask = 0;
    HFONT font = nullptr;
    // Whether the parent has been asked for the owner-drawn row height. WM_SETFONT and, for
    // owner-drawn lists, WM_SIZE clear it, so that the next RowHeight() call asks again;
    // measuredHeight holds the answer in between.
    bool measured = false;
    int measuredHeight = 0;
    // Created on the first LVM_GETHEADER by HeaderWindow(); null until then, although the Qt
    // header may already be visible.
    HWND header = nullptr;
    // Label editing.
    HWND edit = nullptr;
    // Row being edited, or -1. It is an index, not an identity, so DeleteItem moves it down when a
    // row above it goes.
    int editItem = -1;
    // True while a delayed label edit is pending. The timer itself is not stopped: clearing this
    // flag is what cancels it, as DoubleClick does.
    bool editTimerArmed = false;
    // The press being tracked: drag detection, the click on button up.
    bool pressed = false;
    bool rightButton = false;
    bool dragged = false;
    POINT pressPoint{0, 0};
    // Row under the pointer at button down, -1 for the empty area. The drag and click
    // notifications refer to this row and not to the one under the pointer later on.
    int pressItem = -1;
    int pressSubItem = 0;
    bool collapseOnUp = false;  // a plain click on a selected item keeps the others until up
    // Set by a press that may start a label edit, and cleared when the press becomes a drag;
    // ButtonUp acts on it.
    bool editOnUp = false;
    // Type-ahead search.
    TypeAhead typed;
};

ListViewState* StateOfList(HWND hwnd) {
    return StateOf<ListViewState>(hwnd);
}

DWORD StyleOf(HWND hwnd) {
    const WindowRecord* rec = FindRecord(hwnd);
    return rec ? rec->style : 0;
}

// The downcast holds because the ListViewWidget constructor makes its view a ListViewTree. Null
// when the widget is gone, so callers test the result.
ListViewTree* TreeOf(const ListViewState* st) {
    return st->widget ? static_cast<ListViewTree*>(st->widget->view()) : nullptr;
}

// The font set by WM_SETFONT comes first, then the widget's, then the application's. Measuring and
// painting both go through here, which keeps row heights and text widths in line with what is
// drawn.
QFont FontOfState(const ListViewState* st) {
    if (st->font != nullptr)
        return corvane::gdi::FontOf(st->font);
    return st->widget ? st->widget->font() : QApplication::font();
}

// A null list, or one whose size can't be read, counts as 0 by 0. Callers can therefore add the
// result to a width without a test of their own, and Metrics() treats 0 as no image column.
int IconWidth(HIMAGELIST list, int* height = nullptr) {
    int cx = 0, cy = 0;
    if (list == nullptr || !ImageList_GetIconSize(list, &cx, &cy))
        cx = cy = 0;
    if (height)
        *height = cy;
    return cx;
}

// The row height: the parent's answer to WM_MEASUREITEM for owner-drawn lists, else the font
// and the small images.
int RowHeight(ListViewState* st) {
    const QFontMetrics fm(FontOfState(st));
    int iconHeight = 0;
    IconWidth(st->images[LVSIL_SMALL], &iconHeight);
    // The taller of text and icon wins. With a font 16 pixels high and 16-pixel icons this is
    // max(19, 17) = 19. With 32-pixel icons it is max(19, 33) = 33.
    int height = std::max(fm.height() + 3, iconHeight + 1);
    if (StyleOf(st->hwnd) & LVS_OWNERDRAWFIXED) {
        if (!st->measured) {
            // Set before the message goes out: a WM_MEASUREITEM handler that asks the list for its
            // geometry comes back here, and would otherwise send the message again without end.
            st->measured = true;
            WindowRecord* rec = FindRecord(st->hwnd);
            MEASUREITEMSTRUCT mis{ODT_LISTVIEW,
                                  rec ? static_cast<UINT>(rec->id) : 0,
                                  0,
                                  0,
                                  static_cast<UINT>(height),
                                  0};
            const HWND parent = ::GetParent(st->hwnd);
            // When there is no parent, or the record is marked quiet, nothing is asked. The
            // structure was filled with the height found from font and icons, so that value
            // stands.
            if (parent != nullptr && rec != nullptr && !rec->quiet)
                ::SendMessage(parent, WM_MEASUREITEM, static_cast<WPARAM>(rec->id),
                              reinterpret_cast<LPARAM>(&mis));
            // A height of at least one pixel is kept whatever the parent answers, a zero included.
            st->measuredHeight = std::max(1, static_cast<int>(mis.itemHeight));
            if (StateOfList(st->hwnd) != st)
                return height;
        }
        height = st->measuredHeight;
    }
    // Passes the height on to the table model, which is where the view gets its row size from.
    // Both thus agree with the value used for hit testing and item rectangles.
    if (st->widget)
        st->widget->itemModel()->SetRowHeight(height);
    return height;
}

// A hidden header takes up no room, so the result is 0 and the rows start at the top of the client
// area.
int HeaderHeight(const ListViewState* st) {
    const QTreeView* view = TreeOf(st);
    if (view == nullptr || view->isHeaderHidden())
        return 0;
    return view->header()->sizeHint().height();
}

// Collects the numbers that the plain model needs to turn rows into pixels and back. The order
// matters: RowHeight may invalidate the layout, Settle then runs it, and only after that are the
// scroll values right. Without a view the row height alone is filled in.
ListViewMetrics Metrics(ListViewState* st) {
    ListViewMetrics m;
    m.rowHeight = RowHeight(st);
    ListViewTree* view = TreeOf(st);
    if (view == nullptr)
        return m;
    view->Settle();
    m.headerHeight = HeaderHeight(st);
    const QWidget* vp = view->viewport();
    m.clientWidth = vp->width();
    // Client coordinates of the control start above the header, while Qt's viewport starts below
    // it. The header height is therefore added: a viewport of 200 pixels under a 24-pixel header
    // makes a client height of 224.
    m.clientHeight = m.headerHeight + vp->height();
    m.scrollX = view->horizontalScrollBar()->value();
    // The scroll bar value is a row index here, since the constructor sets vertical scrolling per
    // item. Horizontal scrolling is per pixel, so scrollX is in pixels.
    m.topIndex = view->verticalScrollBar()->value();
    m.smallIconWidth = IconWidth(st->images[LVSIL_SMALL]);
    if (st->exStyle & LVS_EX_CHECKBOXES)
        m.stateIconWidth = kCheckBoxWidth;
    else
        m.stateIconWidth = IconWidth(st->images[LVSIL_STATE]);
    return m;
}

// Owner-drawn lists count as full-row too, whatever the extended style says, because the parent
// paints the whole row rectangle.
bool FullRow(const ListViewState* st) {
    return (st->exStyle & LVS_EX_FULLROWSELECT) || (StyleOf(st->hwnd) & LVS_OWNERDRAWFIXED);
}

// Repaints rows; the view coalesces the requests into one paint, and no layout is forced here
// (a fill of many rows would lay the view out once per row).
void UpdateRows(ListViewState* st, int, int) {
    if (ListViewTree* view = TreeOf(st))
        view->viewport()->update();
}

void UpdateRow(ListViewState* st, int row) {
    UpdateRows(st, row, row);
}

// The text shown for a cell: stored, or asked of the parent for LPSTR_TEXTCALLBACK.
std::string DisplayText(ListViewState* st, int item, int subItem) {
    // Stored text is returned without any message. For a callback cell the parent's code runs, so
    // the list may have changed or be gone on return; BeginLabelEdit and PaintRow look the state
    // up again for this reason.
    if (!st->model.IsCallback(item, subItem))
        return st->model.Text(item, subItem);
    // The parent may answer in two ways: write into this buffer, or point pszText at a string of
    // its own. The zero fill makes an unanswered request come out as empty text.
    char buffer[260] = {};
    NMLVDISPINFO di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = item;
    di.item.iSubItem = subItem;
    di.item.pszText = buffer;
    di.item.cchTextMax = sizeof buffer;
    di.item.lParam = st->model.Row(item)->param;
    NotifyParent(st->hwnd, LVN_GETDISPINFO, &di.hdr);
    // LPSTR_TEXTCALLBACK is a marker value and not an address, so it has to be filtered out before
    // anything reads through the pointer.
    if (di.item.pszText == nullptr || di.item.pszText == LPSTR_TEXTCALLBACK)
        return std::string();
    // A handler may fill all 260 bytes and leave no terminator, hence the bounded length. A string
    // of the parent's own has no known size and must be terminated.
    if (di.item.pszText == buffer)
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    return std::string(di.item.pszText);
}

// Gives the index into the small image list, or -1 for none, which DrawImage skips. An invalid row
// also gives -1.
int DisplayImage(ListViewState* st, int item) {
    const ListViewRow* row = st->model.Row(item);
    if (row == nullptr)
        return -1;
    if (row->image != I_IMAGECALLBACK)
        return row->image;
    NMLVDISPINFO di{};
    di.item.mask = LVIF_IMAGE;
    di.item.iItem = item;
    // Preset to "no image", so a parent that ignores the request gets a blank space and not the
    // first image of the list.
    di.item.iImage = -1;
    di.item.lParam = row->param;
    NotifyParent(st->hwnd, LVN_GETDISPINFO, &di.hdr);
    return di.item.iImage;
}

// Runs planned state changes: LVN_ITEMCHANGING (non-zero keeps the item as it is), the
// change, LVN_ITEMCHANGED. False when the window went away meanwhile.
bool RunChanges(ListViewState* st, const std::vector<ListViewStateChange>& changes) {
    // Everything after a notification works from this copy of the handle. The plan was made
    // earlier and by value, so it stays usable while handlers change the list.
    const HWND hwnd = st->hwnd;
    for (const ListViewStateChange& c : changes) {
        st = StateOfList(hwnd);
        if (st == nullptr)
            return false;
        // A handler for an earlier change may have deleted rows. Changes whose index no longer
        // exists are dropped and the rest go on.
        if (!st->model.Valid(c.item))
            continue;
        NMLISTVIEW nm{};
        nm.iItem = c.item;
        nm.uOldState = c.oldState;
        nm.uNewState = c.newState;
        nm.uChanged = LVIF_STATE;
        nm.lParam = st->model.Row(c.item)->param;
        // A veto applies to this one item; the loop carries on with the others. A range selection
        // can thus end up partly applied.
        if (NotifyParent(hwnd, LVN_ITEMCHANGING, &nm.hdr) != 0)
            continue;
        st = StateOfList(hwnd);
        if (st == nullptr)
            return false;
        if (!st->model.Valid(c.item))
            continue;
        // A handler may have moved the focus meanwhile: only the bits of this change apply.
        const UINT changed = c.oldState ^ c.newState;
        const UINT now = st->model.State(c.item);
        // Example: the plan says 0 to LVIS_SELECTED (2), so changed = 2. If the item has meanwhile
        // got LVIS_FOCUSED (1), now = 1 and target = (1 & ~2) | 2 = 3: it is selected and keeps
        // the focus.
        const UINT target = (now & ~changed) | (c.newState & changed);
        // At most one row has the focus. If another row still holds it at this point, for instance
        // because its own change was vetoed, the bit is taken off there without a notification.
        if ((c.newState & LVIS_FOCUSED) && st->model.FocusItem() >= 0 &&
            st->model.FocusItem() != c.item) {
            const int other = st->model.FocusItem();
            st->model.ApplyState(other, st->model.State(other) & ~LVIS_FOCUSED);
            UpdateRow(st, other);
        }
        st->model.ApplyState(c.item, target);
        UpdateRow(st, c.item);
        // LVN_ITEMCHANGED reports the states really found and set, which can differ from the
        // planned ones sent with LVN_ITEMCHANGING.
        nm.uOldState = now;
        nm.uNewState = target;
        NotifyParent(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    }
    return ::IsWindow(hwnd) != FALSE;
}

// The layout has to run first: the scroll bar clamps the value to its current range, and right
// after an insertion that range would still be the old one.
void SetTopIndex(ListViewState* st, int top) {
    if (ListViewTree* view = TreeOf(st)) {
        view->Settle();
        view->verticalScrollBar()->setValue(top);
    }
}

// The plain model works out which top row brings the item into view. When that is the current one
// the scroll bar is left alone.
void EnsureVisible(ListViewState* st, int item, bool partial) {
    const ListViewMetrics m = Metrics(st);
    const int top = st->model.TopIndexToShow(m, item, partial);
    if (top != m.topIndex)
        SetTopIndex(st, top);
}

// ---- Columns ----

Qt::Alignment AlignmentOf(int fmt) {
    // Only the justification bits are compared, so other format flags in the same value don't
    // matter. A format of 0 comes out as left aligned.
    switch (fmt & LVCFMT_JUSTIFYMASK) {
        case LVCFMT_RIGHT:
            return Qt::AlignRight | Qt::AlignVCenter;
        case LVCFMT_CENTER:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Carries the widths from the plain model to the Qt header; the sectionResized handler in
// AttachListView carries a user's drag the other way. All columns are set, because inserting or
// deleting one shifts the logical indexes after it.
void ShowColumnWidths(ListViewState* st) {
    ListViewTree* view = TreeOf(st);
    if (view == nullptr)
        return;
    const ProgrammaticChange quiet(view->header());
    for (int c = 0; c < st->model.ColumnCount(); ++c)
        view->header()->resizeSection(c, st->model.Column(c)->width);
    view->viewport()->update();
}

void ShowColumnOrder(ListViewState* st) {
    ListViewTree* view = TreeOf(st);
    if (view == nullptr)
        return;
    QHeaderView* header = view->header();
    const ProgrammaticChange quiet(header);
    const std::vector<int>& order = st->model.ColumnOrder();
    // Places the columns from left to right, so those already placed aren't disturbed by later
    // moves. For the order {2, 0, 1} and a header showing 0, 1, 2, the first round moves position
    // 2 to 0, giving 2, 0, 1, and the remaining rounds find nothing to do.
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
        const int from = header->visualIndex(order[static_cast<size_t>(visual)]);
        // visualIndex gives -1 for a section the header doesn't have, and such a column is passed
        // over.
        if (from != visual && from >= 0)
            header->moveSection(from, visual);
    }
}

int StringWidth(const ListViewState* st, const std::string& text) {
    return QFontMetrics(FontOfState(st)).horizontalAdvance(QStringFromCp1252(text.c_str()));
}

// Measures the text of all rows in the column. Callback cells are asked of the parent one by one,
// so on a long list this can send as many notifications as there are rows.
int AutoWidth(ListViewState* st, int column, bool useHeader) {
    int width = 0;
    for (int i = 0; i < st->model.RowCount(); ++i)
        width = std::max(width, StringWidth(st, DisplayText(st, i, column)));
    width += 4 * kMargin;
    // The first column also holds the small icon and the check box or state image in front of its
    // text. Their widths are added even when a particular row shows no image, because the space is
    // reserved in every row.
    if (column == 0) {
        width += IconWidth(st->images[LVSIL_SMALL]);
        width +=
            (st->exStyle & LVS_EX_CHECKBOXES) ? kCheckBoxWidth : IconWidth(st->images[LVSIL_STATE]);
    }
    if (useHeader) {
        width = std::max(width, StringWidth(st, st->model.Column(column)->text) + 6 * kMargin);
        // The last column fills what is left of the client area.
        const auto& order = st->model.ColumnOrder();
        // "Last" means last in display order, which need not be the highest index. With a client
        // width of 300 and the column starting at 220, it becomes at least 80 pixels wide, more if
        // its text needs more.
        if (!order.empty() && order.back() == column) {
            const ListViewMetrics m = Metrics(st);
            width = std::max(width, m.clientWidth - st->model.ColumnLeft(column));
        }
    }
    return width;
}

// Fills just the fields named in the mask and leaves the others of the caller's structure as they
// were. HeaderProcedure uses it too, for HDM_GETITEM.
bool ReadColumn(ListViewState* st, int index, LVCOLUMN* col) {
    const ListViewColumn* c = st->model.Column(index);
    if (c == nullptr || col == nullptr)
        return false;
    if (col->mask & LVCF_FMT)
        col->fmt = c->fmt;
    if (col->mask & LVCF_WIDTH)
        col->cx = c->width;
    // A negative buffer size is turned into 0 before it becomes unsigned; otherwise it would look
    // like a huge buffer.
    if (col->mask & LVCF_TEXT)
        CopyTextOut(c->text, static_cast<WPARAM>(std::max(0, col->cchTextMax)),
                    reinterpret_cast<LPARAM>(col->pszText));
    if (col->mask & LVCF_SUBITEM)
        col->iSubItem = c->subItem;
    if (col->mask & LVCF_IMAGE)
        col->iImage = c->image;
    if (col->mask & LVCF_ORDER) {
        const auto& order = st->model.ColumnOrder();
        // The order list maps display position to column, so the position is found by searching
        // it. For the order {2, 0, 1}, column 2 gives 0 and column 1 gives 2.
        col->iOrder =
            static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
    }
    return true;
}

// Changes the plain column alone. The callers must then tell the header, with HeaderChanged for
// the text and ShowColumnWidths for the width, or the screen keeps the old values. Negative widths
// become 0.
void WriteColumn(const LVCOLUMN& col, ListViewColumn* c) {
    if (col.mask & LVCF_FMT)
        c->fmt = col.fmt;
    if (col.mask & LVCF_WIDTH)
        c->width = std::max(0, col.cx);
    if ((col.mask & LVCF_TEXT) && col.pszText != nullptr && col.pszText != LPSTR_TEXTCALLBACK)
        c->text = col.pszText;
    if (col.mask & LVCF_SUBITEM)
        c->subItem = col.iSubItem;
    if (col.mask & LVCF_IMAGE)
        c->image = col.iImage;
}

// ---- Items ----

bool IsCallbackText(LPCSTR text) {
    // Compares the pointer and doesn't read through it, so this test must come before any use of
    // the text as a string.
    return text == LPSTR_TEXTCALLBACK;
}

// A callback cell is stored with empty text; the fact that it is a callback travels separately, as
// a flag.
std::string TextOf(LPCSTR text) {
    return text == nullptr || IsCallbackText(text) ? std::string() : std::string(text);
}

LRESULT InsertItem(ListViewState* st, const LVITEM* item) {
    // A row is created through its first cell, so a sub-item index other than 0 is refused, as is
    // a negative position. The reply -1 tells the caller that nothing was inserted.
    if (item == nullptr || item->iSubItem != 0 || item->iItem < 0)
        return -1;
    const DWORD style = StyleOf(st->hwnd);
    ListViewRow row;
    const bool callback = (item->mask & LVIF_TEXT) && IsCallbackText(item->pszText);
    if (item->mask & LVIF_TEXT)
        row.texts.push_back(TextOf(item->pszText));
    // The flags run parallel to the texts. A callback implies LVIF_TEXT, so a text was pushed just
    // before and this flag lands at the same position.
    if (callback)
        row.callback.push_back(true);
    if (item->mask & LVIF_IMAGE)
        row.image = item->iImage;
    if (item->mask & LVIF_PARAM)
        row.param = item->lParam;
    if (item->mask & LVIF_INDENT)
        row.indent = item->iIndent;
    int index = item->iItem;
    // In a sorted list the text decides the position and the caller's index is ignored. A callback
    // item has no stored text to compare, so it stays where the caller asked.
    if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !callback)
        index = st->model.SortedPosition(row.texts.empty() ? std::string() : row.texts[0],
                                         (style & LVS_SORTDESCENDING) != 0);
    // The index that comes back is the one to use from here on, both for the view and as the reply
    // to the caller. The plain model goes first, since the view may ask for the new row as soon as
    // it hears of it.
    index = st->model.InsertRow(index, std::move(row));
    if (st->widget)
        st->widget->itemModel()->InsertRowAt(index);
    if (item->mask & LVIF_STATE) {
        // The state given at insertion is no change to report.
        for (const ListViewStateChange& c : st->model.PlanSetState(
                 index, item->state, item->stateMask, (style & LVS_SINGLESEL) != 0))
            st->model.ApplyState(c.item, c.newState);
    }
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = st->model.Row(index)->param;
    // Sent last, when both models agree and the initial state is set, so a handler can already
    // query or change the new row.
    NotifyParent(st->hwnd, LVN_INSERTITEM, &nm.hdr);
    return index;
}

void EndLabelEdit(HWND hwnd, bool commit);

bool DeleteItem(ListViewState* st, int index) {
    if (!st->model.Valid(index))
        return false;
    const HWND hwnd = st->hwnd;
    // An edit of this very row is dropped first, while the row still exists, so that the parent
    // gets its LVN_ENDLABELEDIT with a valid item.
    if (st->editItem == index)
        EndLabelEdit(hwnd, false);
    st = StateOfList(hwnd);
    if (st == nullptr || !st->model.Valid(index))
        return false;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = st->model.Row(index)->param;
    // The parent hears of it before the row goes, so it can still read the item and free what its
    // param stands for. The handler may itself delete rows, hence the checks that follow.
    NotifyParent(hwnd, LVN_DELETEITEM, &nm.hdr);
    st = StateOfList(hwnd);
    if (st == nullptr || !st->model.Valid(index))
        return false;
    st->model.DeleteRow(index);
    // Keeps an open editor tied to its row: with row 5 being edited, deleting row 2 makes it row
    // 4. Without an edit the value is -1, which can't exceed a valid index.
    if (st->editItem > index)
        --st->editItem;
    if (st->widget)
        st->widget->itemModel()->RemoveRowAt(index);
    return true;
}

bool DeleteAllItems(ListViewState* st) {
    const HWND hwnd = st->hwnd;
    if (st->edit != nullptr)
        EndLabelEdit(hwnd, false);
    st = StateOfList(hwnd);
    if (st == nullptr)
        return false;
    if (st->model.RowCount() > 0) {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        // A parent that returns non-zero here asks to be spared the notification per row. The rows
        // are removed either way.
        if (NotifyParent(hwnd, LVN_DELETEALLITEMS, &nm.hdr) == 0) {
            // The rows stay in place during this loop, so the index simply counts up. The end is
            // tested against the live model in every round because a handler may remove rows or
            // destroy the window.
            for (int i = 0;; ++i) {
                st = StateOfList(hwnd);
                if (st == nullptr)
                    return false;
                if (!st->model.Valid(i))
                    break;
                NMLISTVIEW one{};
                one.iItem = i;
                one.lParam = st->model.Row(i)->param;
                NotifyParent(hwnd, LVN_DELETEITEM, &one.hdr);
            }
        }
    }
    st = StateOfList(hwnd);
    if (st == nullptr)
        return false;
    // The view's count is reset straight after the rows are cleared, with no notification between
    // them.
    st->model.Clear();
    if (st->widget)
        st->widget->itemModel()->Reset(0);
    return true;
}

// LVM_GETITEM: the fields the mask names.
bool ReadItem(ListViewState* st, LVITEM* item) {
    if (item == nullptr || !st->model.Valid(item->iItem))
        return false;
    const ListViewRow* row = st->model.Row(item->iItem);
    if (item->mask & LVIF_TEXT) {
        if (item->pszText != nullptr && item->cchTextMax > 0)
            CopyTextOut(DisplayText(st, item->iItem, item->iSubItem),
                        static_cast<WPARAM>(item->cchTextMax),
                        reinterpret_cast<LPARAM>(item->pszText));
        // DisplayText may have run the parent's code, which can insert or delete rows and so move
        // the storage. The pointer taken before it can't be trusted any more and is fetched again.
        row = st->model.Row(item->iItem);
        if (row == nullptr)
            return false;
    }
    // The stored value is returned as it is, so an item whose image is left to the parent reports
    // I_IMAGECALLBACK. Sub-items have no image of their own and report 0.
    if (item->mask & LVIF_IMAGE)
        item->iImage = item->iSubItem == 0 ? row->image : 0;
    if (item->mask & LVIF_PARAM)
        item->lParam = row->param;
    // Limited to the bits the caller asked for; with a stateMask of 0 the result is 0 whatever the
    // item's state.
    if (item->mask & LVIF_STATE)
        item->state = row->state & item->stateMask;
    if (item->mask & LVIF_INDENT)
        item->iIndent = row->indent;
    return true;
}

// LVM_SETITEM: texts of any cell; image, param and state of the item. An item-level change
// is announced with LVN_ITEMCHANGING/LVN_ITEMCHANGED (uChanged names what changed).
bool WriteItem(ListViewState* st, const LVITEM* item) {
    if (item == nullptr || !st->model.Valid(item->iItem) || item->iSubItem < 0)
        return false;
    const HWND hwnd = st->hwnd;
    const int index = item->iItem;
    // For the other columns only the text is stored, and it changes without any notification.
    // Further mask bits are passed over and the call still succeeds.
    if (item->iSubItem > 0) {
        if (item->mask & LVIF_TEXT) {
            st->model.SetText(index, item->iSubItem, TextOf(item->pszText),
                              IsCallbackText(item->pszText));
            UpdateRow(st, index);
        }
        return true;
    }
    // The state is left out here on purpose: it goes through RunChanges at the end, which sends
    // notifications of its own. A call that sets text and state therefore announces two changes.
    const UINT other = item->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
    if (other != 0) {
        NMLISTVIEW nm{};
        nm.iItem = index;
        // The indent isn't reported. A change of indent alone is made silently, and one made with
        // a text is announced as a text change.
        nm.uChanged = other & ~LVIF_INDENT;
        nm.lParam = st->model.Row(index)->param;
        // A veto here ends the whole call, so the state part isn't applied either.
        if (nm.uChanged != 0 && NotifyParent(hwnd, LVN_ITEMCHANGING, &nm.hdr) != 0)
            return false;
        st = StateOfList(hwnd);
        if (st == nullptr || !st->model.Valid(index))
            return false;
        ListViewRow* row = st->model.Row(index);
        if (item->mask & LVIF_TEXT)
            st->model.SetText(index, 0, TextOf(item->pszText), IsCallbackText(item->pszText));
        if (item->mask & LVIF_IMAGE)
            row->image = item->iImage;
        if (item->mask & LVIF_PARAM)
            row->param = item->lParam;
        if (item->mask & LVIF_INDENT)
            row->indent = item->iIndent;
        UpdateRow(st, index);
        // LVN_ITEMCHANGING carried the old param; from here on the item has its new one, so the
        // closing notification carries that.
        nm.lParam = row->param;
        if (nm.uChanged != 0)
            NotifyParent(hwnd, LVN_ITEMCHANGED, &nm.hdr);
        st = StateOfList(hwnd);
        if (st == nullptr)
            return false;
    }
    if (item->mask & LVIF_STATE) {
        const bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
        // The result isn't passed on: a parent that vetoes the state change doesn't make
        // LVM_SETITEM fail.
        RunChanges(st, st->model.PlanSetState(index, item->state, item->stateMask, single));
    }
    return true;
}

bool SetItemState(ListViewState* st, int index, const LVITEM* item) {
    // The index -1 stands for all items, as LVM_SETITEMSTATE defines it, so it is the one invalid
    // index that gets through.
    if (item == nullptr || (index != -1 && !st->model.Valid(index)))
        return false;
    const bool single = (StyleOf(st->hwnd) & LVS_SINGLESEL) != 0;
    return RunChanges(st, st->model.PlanSetState(index, item->state, item->stateMask, single));
}

// ---- Label editing ----

QLineEdit* LineEditOf(HWND edit) {
    // Null when the window has gone, its widget has been deleted, or the widget is of another
    // type; the callers then skip the text or the font work.
    WindowRecord* rec = FindRecord(edit);
    return rec ? qobject_cast<QLineEdit*>(rec->widget.data()) : nullptr;
}

// The list's hold on its label editor: Enter keeps the text, Escape drops it, and losing the
// focus keeps it. It runs in place of the "Edit" class's procedure, below any subclass the
// program adds to the editor, as a subclass of the edit made by the list would.
const ControlClass* g_labelEditBase = nullptr;

// Guards against ending an edit twice. EndLabelEdit clears the stored handle before it hides the
// editor, so the focus loss caused by hiding no longer matches and isn't taken as a second commit.
bool IsLabelEditorOf(HWND list, HWND edit) {
    ListViewState* st = StateOfList(list);
    return st != nullptr && st->edit != nullptr && st->edit == edit;
}

bool LabelEditorProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* result) {
    // Asks for all keys, so a dialog doesn't use Enter for its default button or Escape for
    // closing while a label is being edited.
    constexpr LRESULT kWantAllKeys = 0x0004;
    const HWND self = rec->hwnd;
    const HWND list = ::GetParent(self);
    // The WM_CHAR that follows the key is swallowed as well, though it ends nothing, so the edit
    // control doesn't get a stray Enter or Escape character.
    if ((message == WM_KEYDOWN || message == WM_CHAR) &&
        (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        // EndLabelEdit destroys the window this procedure is running for. Nothing may read the
        // record afterwards, so the branch returns at once.
        if (message == WM_KEYDOWN && IsLabelEditorOf(list, self))
            EndLabelEdit(list, wParam == VK_RETURN);
        *result = 0;
        return true;
    }
    LRESULT answer = 0;
    // Other messages go to the replaced "Edit" procedure first. It can run program code, which is
    // why the two handles were copied before the call.
    const bool answered = g_labelEditBase != nullptr && g_labelEditBase->procedure != nullptr &&
                          g_labelEditBase->procedure(rec, message, wParam, lParam, &answer);
    if (message == WM_GETDLGCODE) {
        *result = (answered ? answer : 0) | kWantAllKeys;
        return true;
    }
    // Losing the focus commits the text, after the edit control has done its own work for the
    // message. The edit may already be over by then, and the two tests make this do nothing in
    // that case.
    if (message == WM_KILLFOCUS && ::IsWindow(self) && IsLabelEditorOf(list, self))
        EndLabelEdit(list, true);
    *result = answer;
    return answered;
}

// Has no creation functions and isn't registered: it is put into the record of an editor that the
// "Edit" class has already created.
const ControlClass kLabelEditorClass{"Edit", nullptr, nullptr, LabelEditorProcedure};

HWND BeginLabelEdit(ListViewState* st, int index) {
    const HWND hwnd = st->hwnd;
    // One edit at a time: an open one is finished and its text kept. That sends notifications, so
    // both the state and the row are checked again below.
    if (st->edit != nullptr)
        EndLabelEdit(hwnd, true);
    st = StateOfList(hwnd);
    if (st == nullptr || !st->model.Valid(index))
        return nullptr;
    // Scrolls before the label rectangle is worked out, since the editor is placed by client
    // coordinates and doesn't follow a later scroll.
    EnsureVisible(st, index, false);
    std::string text = DisplayText(st, index, 0);
    st = StateOfList(hwnd);
    if (st == nullptr || !st->model.Valid(index))
        return nullptr;
    // The notification wants a writable, terminated string, so the text is copied with room for
    // the terminator. An empty label still gives a buffer of one byte.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    NMLVDISPINFO di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = index;
    di.item.pszText = buffer.data();
    di.item.cchTextMax = static_cast<int>(buffer.size());
    di.item.state = st->model.State(index);
    di.item.lParam = st->model.Row(index)->param;
    // Non-zero from the parent means that this label may not be edited.
    if (NotifyParent(hwnd, LVN_BEGINLABELEDIT, &di.hdr) != 0)
        return nullptr;
    st = StateOfList(hwnd);
    // The handler may have deleted the row or started an edit of its own. In the latter case that
    // edit stands and this one gives way.
    if (st == nullptr || !st->model.Valid(index) || st->edit != nullptr)
        return nullptr;
    const ListViewMetrics m = Metrics(st);
    RECT label{};
    st->model.ItemRect(m, index, LVIR_LABEL, &label);
    // The editor covers at least the label and leaves some room for typing. With a label 60 pixels
    // wide and text of 70 it becomes 86 wide; with a label of 200 it stays at 200.
    const int width = std::max<int>(label.right - label.left, StringWidth(st, text) + 16);
    const HWND edit = ::CreateWindowEx(
        0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label.left,
        label.top, width, label.bottom - label.top, hwnd, nullptr, nullptr, nullptr);
    st = StateOfList(hwnd);
    if (edit == nullptr || st == nullptr)
        return nullptr;
    st->edit = edit;
    st->editItem = index;
    // Swaps the procedure once. If this class were ever saved as its own base,
    // LabelEditorProcedure would call itself without end, so that case is excluded.
    if (WindowRecord* rec = FindRecord(edit);
        rec != nullptr && rec->control != nullptr && rec->control != &kLabelEditorClass) {
        g_labelEditBase = rec->control;
        rec->control = &kLabelEditorClass;
    }
    if (QLineEdit* line = LineEditOf(edit)) {
        line->setFont(FontOfState(st));
        // The editor is a sibling of the view inside the host widget and has to be raised above it
        // to be seen. Selecting the text lets the first typed character replace it.
        line->raise();
        line->selectAll();
    }
    ::SetFocus(edit);
    return edit;
}

// Ends the edit in a fixed order: read the text, clear the state, hide, notify, store, destroy,
// give back the focus. Calling it with no edit open does nothing, so callers needn't test first.
void EndLabelEdit(HWND hwnd, bool commit) {
    ListViewState* st = StateOfList(hwnd);
    if (st == nullptr || st->edit == nullptr)
        return;
    const HWND edit = st->edit;
    const int index = st->editItem;
    std::string text;
    if (QLineEdit* line = LineEditOf(edit))
        text = Cp1252FromQString(line->text());
    // The edit is over before the parent hears of it, so its handler may start another.
    st->edit = nullptr;
    st->editItem = -1;
    // Noted before the editor is hidden, because hiding a focused widget moves the focus and the
    // answer would be lost.
    const bool hadFocus = ::GetFocus() == edit;
    if (QLineEdit* line = LineEditOf(edit))
        line->hide();
    // If the row has gone, nobody is notified and the editor is merely removed.
    if (st->model.Valid(index)) {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        NMLVDISPINFO di{};
        di.item.mask = LVIF_TEXT;
        di.item.iItem = index;
        // A null text is how the parent can tell a cancelled edit from one that ended with an
        // empty label, which arrives as a pointer to an empty string.
        di.item.pszText = commit ? buffer.data() : nullptr;
        di.item.cchTextMax = commit ? static_cast<int>(buffer.size()) : 0;
        di.item.lParam = st->model.Row(index)->param;
        const LRESULT accept = NotifyParent(hwnd, LVN_ENDLABELEDIT, &di.hdr);
        st = StateOfList(hwnd);
        // The text is stored only if the edit was committed, the parent agreed and the row still
        // exists. A callback item keeps no text here: its parent has the new text from the
        // notification and supplies it when asked.
        if (st != nullptr && commit && accept != 0 && st->model.Valid(index) &&
            !st->model.IsCallback(index, 0)) {
            LVITEM item{};
            item.mask = LVIF_TEXT;
            item.iItem = index;
            item.pszText = buffer.data();
            WriteItem(st, &item);
        }
    }
    ::DestroyWindow(edit);
    st = StateOfList(hwnd);
    // The focus returns to the list if the editor had it, but not if a handler has started another
    // edit, whose editor should keep it.
    if (st != nullptr && hadFocus && st->edit == nullptr)
        ::SetFocus(hwnd);
}

// ---- Drag image ----

HIMAGELIST CreateDragImage(ListViewState* st, int index, POINT* upperLeft) {
    // The caller gets a new image list holding one picture and owns it; null means that the row is
    // invalid or the list couldn't be built.
    if (!st->model.Valid(index))
        return nullptr;
    const ListViewMetrics m = Metrics(st);
    RECT bounds{};
    st->model.ItemRect(m, index, FullRow(st) ? LVIR_BOUNDS : LVIR_SELECTBOUNDS, &bounds);
    // An image can't have zero width or height, so an empty rectangle still makes a picture of one
    // pixel.
    const int w = std::max<int>(1, bounds.right - bounds.left);
    const int h = std::max<int>(1, bounds.bottom - bounds.top);
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.setFont(FontOfState(st));
        p.setPen(Qt::black);
        RECT label{};
        st->model.ItemRect(m, index, LVIR_LABEL, &label);
        // The rectangles are in client coordinates while the picture starts at 0, so the left edge
        // of the bounds is subtracted. With bounds from 10 and a label from 30, the text starts at
        // 20 plus the margin.
        p.drawText(QRect(label.left - bounds.left + kMargin, 0, w, h),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringFromCp1252(DisplayText(st, index, 0).c_str()));
    }
    // Tells the caller where the picture lies in the client area, so it can work out the offset
    // from the pointer to the picture's corner.
    if (upperLeft != nullptr)
        *upperLeft = POINT{bounds.left, bounds.top};
    const HBITMAP bitmap = corvane::gdi::BitmapFromImage(picture);
    HIMAGELIST result = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 1, 0);
    // A negative index means that the picture wasn't added; the list is then destroyed here. The
    // bitmap is deleted on both paths, as the image list holds its own copy.
    if (result != nullptr && ImageList_AddMasked(result, bitmap, CLR_NONE) < 0) {
        ImageList_Destroy(result);
        result = nullptr;
    }
    ::DeleteObject(bitmap);
    return result;
}

// ---- Header window ----

HWND HeaderWindow(ListViewState* st) {
    // The handle is reused while its window lives, so repeated calls give the same header; one
    // that has been destroyed is replaced by a new one.
    if (st->header != nullptr && ::IsWindow(st->header))
        return st->header;
    ListViewTree* view = TreeOf(st);
    if (view == nullptr)
        return nullptr;
    // The new window gets the visibility that the Qt header already has, so creating it doesn't
    // make a hidden header appear.
    const DWORD style = WS_CHILD | (view->isHeaderHidden() ? 0 : WS_VISIBLE);
    st->header =
        ::CreateWindowEx(0, WC_HEADER, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, st->hwnd, nullptr, nullptr, view->header());
    return st->header;
}

// HeaderWindow passes the view's header through lpCreateParams, and the new window wraps that very
// widget. Messages sent to the header window therefore act on the header the user sees.
QWidget* CreateHeader(const CREATESTRUCT& cs, QWidget* parent) {
    // Only the list view makes headers: the widget is its view's own header.
    if (cs.lpCreateParams != nullptr)
        return static_cast<QHeaderView*>(cs.lpCreateParams);
    return new QHeaderView(Qt::Horizontal, parent);
}

bool HeaderProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* result) {
    ListViewState* st = StateOfList(::GetParent(rec->hwnd));
    auto* header = qobject_cast<QHeaderView*>(rec->widget.data());
    // Without a list view as parent there is no column data to serve, so the message is left to
    // the default handling.
    if (st == nullptr || header == nullptr)
        return false;
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
        case HDM_GETITEMCOUNT:
            *result = st->model.ColumnCount();
            return true;
        case HDM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (st->model.Column(index) == nullptr || rect == nullptr) {
                *result = FALSE;
                return true;
            }
            // The position already allows for scrolling and for moved columns, since the header
            // looks it up by logical index. It can be negative when the list is scrolled to the
            // right.
            const int left = header->sectionViewportPosition(index);
            *rect = RECT{left, 0, left + header->sectionSize(index), header->height()};
            *result = TRUE;
            return true;
        }
        case HDM_GETITEM:
        case HDM_SETITEM: {
            auto* hd = reinterpret_cast<HDITEM*>(lParam);
            ListViewColumn* c = st->model.Column(index);
            if (c == nullptr || hd == nullptr) {
                *result = FALSE;
                return true;
            }
            LVCOLUMN col{};
            // Translates the header's mask into the list's, so both kinds of message share
            // ReadColumn and WriteColumn and can't differ in what they store.
            col.mask = ((hd->mask & HDI_WIDTH) ? LVCF_WIDTH : 0) |
                       ((hd->mask & HDI_TEXT) ? LVCF_TEXT : 0) |
                       ((hd->mask & HDI_FORMAT) ? LVCF_FMT : 0) |
                       ((hd->mask & HDI_ORDER) ? LVCF_ORDER : 0);
            if (message == HDM_GETITEM) {
                col.pszText = hd->pszText;
                col.cchTextMax = hd->cchTextMax;
                ReadColumn(st, index, &col);
                if (hd->mask & HDI_WIDTH)
                    hd->cxy = col.cx;
                // The justification bits have the same values in both format sets, so they can be
                // copied across. HDF_STRING is added because the headers here carry text.
                if (hd->mask & HDI_FORMAT)
                    hd->fmt = (col.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
                if (hd->mask & HDI_ORDER)
                    hd->iOrder = col.iOrder;
            } else {
                col.cx = hd->cxy;
                col.pszText = hd->pszText;
                col.fmt = hd->fmt & HDF_JUSTIFYMASK;
                WriteColumn(col, c);
                if (st->widget)
                    st->widget->itemModel()->HeaderChanged(index);
                ShowColumnWidths(st);
            }
            *result = TRUE;
            return true;
        }
        default:
            return false;
    }
}

const ControlClass kHeaderClass{WC_HEADER, CreateHeader, nullptr, HeaderProcedure};
const ControlClassRegistrar kRegisterHeader(&kHeaderClass);

// ---- Input ----

void SendItemActivate(ListViewState* st, UINT code, int item, int subItem, POINT pt) {
    // Starts out zeroed, so a click on the empty area reaches the parent with item -1 and a param
    // of 0.
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = pt;
    if (st->model.Valid(item))
        nm.lParam = st->model.Row(item)->param;
    nm.uKeyFlags = (KeyDown(VK_CONTROL) ? LVKF_CONTROL : 0) | (KeyDown(VK_SHIFT) ? LVKF_SHIFT : 0) |
                   (KeyDown(VK_MENU) ? LVKF_ALT : 0);
    NotifyParent(st->hwnd, code, &nm.hdr);
}

void ButtonDown(ListViewState* st, bool right, WPARAM keys, POINT pt) {
    const HWND hwnd = st->hwnd;
    // Taking the focus sends messages that may run program code, and committing an open edit does
    // too. Both come before the hit test, so the press is judged against the list as it is
    // afterwards.
    if (::GetFocus() != hwnd)
        ::SetFocus(hwnd);
    st = StateOfList(hwnd);
    if (st == nullptr)
        return;
    if (st->edit != nullptr)
        EndLabelEdit(hwnd, true);
    st = StateOfList(hwnd);
    if (st == nullptr)
        return;
    const DWORD style = StyleOf(hwnd);
    const bool single = (style & LVS_SINGLESEL) != 0;
    const LVHITTESTINFO hit = st->model.HitTest(Metrics(st), pt);
    const int item = hit.iItem;
    // In a single-selection list the modifier keys are ignored, so Ctrl or Shift with a click acts
    // like a plain one.
    const bool ctrl = !single && (keys & MK_CONTROL);
    const bool shift = !single && (keys & MK_SHIFT);
    // The press is recorded in full before RunChanges, because a selection handler can run a
    // message loop and the button may come up inside it.
    st->pressed = true;
    st->rightButton = right;
    st->dragged = false;
    st->pressPoint = pt;
    st->pressItem = item;
    st->pressSubItem = hit.iSubItem;
    st->collapseOnUp = false;
    st->editOnUp = false;
    std::vector<ListViewStateChange> changes;
    if (item < 0) {
        // A click on the empty area clears the selection. With Ctrl or Shift it leaves the
        // selection alone, so a near miss doesn't undo a selection built up item by item.
        if (!ctrl && !shift)
            changes = st->model.PlanSelection(-1, -1, ListViewSelect::kOnly, single);
    } else {
        const bool selected = (st->model.State(item) & LVIS_SELECTED) != 0;
        if (right) {
            // A right click on a selected item moves just the focus, so a context menu can apply
            // to the whole selection. On an unselected item it selects that one alone.
            changes = st->model.PlanSelection(
                -1, item, selected ? ListViewSelect::kNone : ListViewSelect::kOnly, single);
        } else if (shift) {
            // Shift selects from the mark to the clicked row; with Ctrl as well, the range is
            // added to what is selected already.
            changes = st->model.PlanSelection(st->model.SelectionMark(), item,
                                              ctrl ? ListViewSelect::kAdd : ListViewSelect::kOnly,
                                              single);
        } else if (ctrl) {
            changes = st->model.PlanSelection(-1, item, ListViewSelect::kToggle, single);
        } else if (selected) {
            // The others stay selected until the button comes up, so they can be dragged.
            st->collapseOnUp = st->model.SelectedCount() > 1;
            // An edit starts from a second, separate click: the row must already be selected and
            // focused, and the hit must be on the text of the first column. The first click on a
            // row thus only selects it.
            st->editOnUp = (style & LVS_EDITLABELS) && st->model.FocusItem() == item &&
                           (hit.flags & LVHT_ONITEMLABEL) && hit.iSubItem == 0;
            changes = st->model.PlanSelection(-1, item, ListViewSelect::kNone, single);
        } else {
            changes = st->model.PlanSelection(-1, item, ListViewSelect::kOnly, single);
        }
        // Shift clicks keep the mark, so they all turn about the same row: after a click on 3,
        // Shift-click on 6 selects 3 to 6, and Shift-click on 1 then selects 1 to 3.
        if (!shift)
            st->model.SetSelectionMark(item);
    }
    RunChanges(st, changes);
}

void MouseMove(ListViewState* st, POINT pt) {
    // One drag at most for each press, and none from the empty area.
    if (!st->pressed || st->dragged || st->pressItem < 0)
        return;
    if (!corvane::win::BeyondDragDistance(st->pressPoint, pt))
        return;
    // Marked before the parent is told, because a handler usually runs its own drag loop and more
    // mouse moves may arrive meanwhile. Dropping the pending collapse keeps a multiple selection
    // whole, so that all of it is dragged.
    st->dragged = true;
    st->collapseOnUp = false;
    st->editOnUp = false;
    NMLISTVIEW nm{};
    nm.iItem = st->pressItem;
    // Reports where the button went down, not where the pointer is now. The two differ by at least
    // the drag distance, and the parent needs the first to place the drag image.
    nm.ptAction = st->pressPoint;
    if (st->model.Valid(st->pressItem))
        nm.lParam = st->model.Row(st->pressItem)->param;
    NotifyParent(st->hwnd, st->rightButton ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &nm.hdr);
}

void ArmLabelEdit(ListViewState* st, int item) {
    const HWND hwnd = st->hwnd;
    st->editTimerArmed = true;
    // Waits one double-click interval, so a double click can still cancel the edit. The widget is
    // the timer's context object, so the call is dropped if the widget is deleted, and the handle
    // is looked up again when it fires.
    QTimer::singleShot(QApplication::doubleClickInterval(), st->widget.data(), [hwnd, item]() {
        ListViewState* s = StateOfList(hwnd);
        if (s == nullptr || !s->editTimerArmed)
            return;
        s->editTimerArmed = false;
        // By now the user may have moved to another row or another window; the edit starts only if
        // neither has happened.
        if (s->model.FocusItem() == item && ::GetFocus() == hwnd)
            BeginLabelEdit(s, item);
    });
}

void ButtonUp(ListViewState* st, bool right, POINT pt) {
    // A release without a press in this list, or of the other button, isn't a click and is
    // ignored.
    if (!st->pressed || st->rightButton != right)
        return;
    const HWND hwnd = st->hwnd;
    st->pressed = false;
    // A press that became a drag ends here without a click, a selection change or an edit.
    if (st->dragged)
        return;
    const int item = st->pressItem;
    if (st->collapseOnUp) {
        const bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
        if (!RunChanges(st, st->model.PlanSelection(-1, item, ListViewSelect::kOnly, single)))
            return;
        // RunChanges returned true, so the window still exists, but the state is fetched again as
        // after other notifications.
        st = StateOfList(hwnd);
    }
    if (st->editOnUp)
        ArmLabelEdit(st, item);
    SendItemActivate(st, right ? NM_RCLICK : NM_CLICK, item, st->pressSubItem, pt);
}

void DoubleClick(ListViewState* st, bool right, WPARAM keys, POINT pt) {
    const HWND hwnd = st->hwnd;
    // The first click of the pair may have armed a label edit, which must not open over whatever
    // the double click starts.
    st->editTimerArmed = false;
    // The second press is handled like any other, so the focus, the selection and pressItem are
    // set before the parent hears of the double click.
    ButtonDown(st, right, keys, pt);
    st = StateOfList(hwnd);
    if (st == nullptr)
        return;
    const int item = st->pressItem;
    SendItemActivate(st, right ? NM_RDBLCLK : NM_DBLCLK, item, st->pressSubItem, pt);
    st = StateOfList(hwnd);
    // Activation follows the double-click notification, and only for the left button on a row. The
    // state was fetched again in between, as the handler may have closed the window.
    if (st != nullptr && !right && item >= 0)
        SendItemActivate(st, LVN_ITEMACTIVATE, item, st->pressSubItem, pt);
}

// Moves the focus to target with the selection rules of the arrow keys.
void MoveFocusTo(ListViewState* st, int target) {
    const DWORD style = StyleOf(st->hwnd);
    const bool single = (style & LVS_SINGLESEL) != 0;
    const int count = st->model.RowCount();
    if (count == 0)
        return;
    // Callers pass plain sums such as focus - 1 or focus + page - 1. Clamping stops them at the
    // ends: Up on row 0 asks for -1 and stays on 0.
    target = std::clamp(target, 0, count - 1);
    std::vector<ListViewStateChange> changes;
    if (!single && KeyDown(VK_SHIFT)) {
        // With no mark set yet, the range starts and ends at the target, so just that row is
        // selected.
        const int mark = st->model.SelectionMark() >= 0 ? st->model.SelectionMark() : target;
        changes = st->model.PlanSelection(mark, target, ListViewSelect::kOnly, single);
    } else if (!single && KeyDown(VK_CONTROL)) {
        // With Ctrl the focus moves and the selection stays; Space can then toggle the row
        // reached.
        changes = st->model.PlanSelection(-1, target, ListViewSelect::kNone, single);
    } else {
        changes = st->model.PlanSelection(-1, target, ListViewSelect::kOnly, single);
        st->model.SetSelectionMark(target);
    }
    const HWND hwnd = st->hwnd;
    if (!RunChanges(st, changes))
        return;
    if ((st = StateOfList(hwnd)) != nullptr)
        EnsureVisible(st, target, false);
}

bool KeyPressed(ListViewState* st, UINT vk) {
    const HWND hwnd = st->hwnd;
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The parent is told first and the key is handled in any case, as the notification's result
    // isn't used. Focus, row count and metrics are read afterwards, because the handler may have
    // changed the list.
    NotifyParent(hwnd, LVN_KEYDOWN, &kd.hdr);
    st = StateOfList(hwnd);
    if (st == nullptr)
        return true;
    const int focus = st->model.FocusItem();
    const int count = st->model.RowCount();
    const ListViewMetrics m = Metrics(st);
    // Kept at one or more, so the page keys still have a usable step when the window is too low
    // for a whole row.
    const int page = std::max(1, st->model.CountPerPage(m));
    const bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
    switch (vk) {
        case VK_UP:
            MoveFocusTo(st, focus < 0 ? 0 : focus - 1);
            return true;
        case VK_DOWN:
            MoveFocusTo(st, focus < 0 ? 0 : focus + 1);
            return true;
        case VK_HOME:
            MoveFocusTo(st, 0);
            return true;
        case VK_END:
            MoveFocusTo(st, count - 1);
            return true;
        case VK_NEXT: {
            // The first press goes to the last row in view, further ones go on by a page less one
            // row. With top row 10 and 8 rows to a page, focus 12 moves to 17, and then to 17 + 8
            // - 1 = 24.
            const int bottom = m.topIndex + page - 1;
            MoveFocusTo(st, focus < bottom ? bottom : focus + page - 1);
            return true;
        }
        case VK_PRIOR:
            // The mirror of Page Down: with top row 10 and 8 rows to a page, focus 14 goes to 10,
            // then to 10 - 8 + 1 = 3. Results below 0 are clamped in MoveFocusTo.
            MoveFocusTo(st, focus > m.topIndex ? m.topIndex : focus - page + 1);
            return true;
        case VK_SPACE:
            if (focus >= 0) {
                const ListViewSelect mode = !single && KeyDown(VK_CONTROL) ? ListViewSelect::kToggle
                                                                           : ListViewSelect::kOnly;
                RunChanges(st, st->model.PlanSelection(-1, focus, mode, single));
            }
            return true;
        case VK_F2:
            if ((StyleOf(hwnd) & LVS_EDITLABELS) && focus >= 0)
                BeginLabelEdit(st, focus);
            return true;
        // Two notifications: NM_RETURN even without a focused row, then activation if there is
        // one. The mouse position has no meaning here and is sent as 0, 0.
        case VK_RETURN: {
            NMHDR hdr{};
            NotifyParent(hwnd, NM_RETURN, &hdr);
            st = StateOfList(hwnd);
            if (st != nullptr && focus >= 0)
                SendItemActivate(st, LVN_ITEMACTIVATE, focus, 0, POINT{0, 0});
            return true;
        }
        case 'A':
            // Ctrl+A selects all rows through the index -1. Without Ctrl, or in a single-selection
            // list, the key is reported as unhandled.
            if (!single && KeyDown(VK_CONTROL)) {
                RunChanges(st, st->model.PlanSetState(-1, LVIS_SELECTED, LVIS_SELECTED, false));
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Typing selects the next item whose label starts with what was typed lately.
bool CharTyped(ListViewState* st, UINT ch) {
    // Control characters, Delete and anything typed with Ctrl aren't part of a search, and are
    // left to the default handling.
    if (ch < 0x20 || ch == 0x7F || KeyDown(VK_CONTROL))
        return false;
    LVFINDINFO find{};
    find.flags = LVFI_PARTIAL | LVFI_WRAP;
    find.psz = st->typed.Add(static_cast<char>(ch)).c_str();
    const int focus = st->model.FocusItem();
    // A further letter of the same word may still match the focused row, so the search starts one
    // row earlier. With focus on 5, a second letter searches after row 4 and so tests row 5 first;
    // a new word searches after row 5.
    const int start = st->typed.Continues() ? focus - 1 : focus;
    const HWND hwnd = st->hwnd;
    // Without a focus the start can come to -2; it is raised to -1, the value for a search from
    // the beginning. The text function looks the state up per row, as fetching a callback text can
    // run parent code.
    const int found = st->model.Find(start < -1 ? -1 : start, find, [hwnd](int i) {
        ListViewState* s = StateOfList(hwnd);
        return s ? DisplayText(s, i, 0) : std::string();
    });
    st = StateOfList(hwnd);
    if (st != nullptr && found >= 0) {
        const bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
        st->model.SetSelectionMark(found);
        if (RunChanges(st, st->model.PlanSelection(-1, found, ListViewSelect::kOnly, single)) &&
            (st = StateOfList(hwnd)) != nullptr)
            EnsureVisible(st, found, false);
    }
    return true;
}

POINT PointOf(LPARAM lParam) {
    // The coordinates are signed: a captured mouse left of or above the window gives negative
    // values, which an unsigned split would turn into large ones.
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// ---- Creation ----

QWidget* CreateListView(const CREATESTRUCT& cs, QWidget* parent) {
    auto* widget = new ListViewWidget(parent);
    const DWORD style = static_cast<DWORD>(cs.style);
    QTreeView* view = widget->view();
    // These two header settings come from the style given at creation.
    view->setHeaderHidden((style & LVS_NOCOLUMNHEADER) != 0);
    view->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    return widget;
}

void AttachListView(WindowRecord* rec, const CREATESTRUCT&) {
    auto* widget = qobject_cast<ListViewWidget*>(rec->widget.data());
    auto state = std::make_unique<ListViewState>();
    state->hwnd = rec->hwnd;
    state->widget = widget;
    state->bk = ::GetSysColor(COLOR_WINDOW);
    state->textBk = state->bk;
    state->text = ::GetSysColor(COLOR_WINDOWTEXT);
    // The record takes ownership here, so the state exists even if the widget is of an unexpected
    // type. From this point StateOfList finds it, which the handlers below rely on.
    SetControlState(rec, std::move(state));
    if (widget == nullptr)
        return;
    widget->setHandle(rec->hwnd);
    widget->itemModel()->SetHandle(rec->hwnd);
    const HWND hwnd = rec->hwnd;
    QHeaderView* header = widget->view()->header();
    // The header handlers capture the handle and not the state, which may be freed before the
    // header is. The header is also the context object, so the connections end with it.
    QObject::connect(header, &QHeaderView::sectionClicked, header, [hwnd](int section) {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.iSubItem = section;
        NotifyParent(hwnd, LVN_COLUMNCLICK, &nm.hdr);
    });
    QObject::connect(header, &QHeaderView::sectionResized, header,
                     [hwnd](int section, int, int size) {
                         ListViewState* st = StateOfList(hwnd);
                         if (st == nullptr || st->model.Column(section) == nullptr)
                             return;
                         // A user's drag on a column edge is written back to the plain model,
                         // since painting and hit testing take the widths from there.
                         st->model.Column(section)->width = size;
                         if (st->widget)
                             st->widget->view()->viewport()->update();
                     });
    QObject::connect(header, &QHeaderView::sectionMoved, header, [hwnd]() {
        ListViewState* st = StateOfList(hwnd);
        if (st == nullptr || !st->widget)
            return;
        QHeaderView* h = st->widget->view()->header();
        // Rebuilds the whole order from the header after a user's drag: position v gets the column
        // shown there. This is the reverse of what ShowColumnOrder does.
        std::vector<int> order;
        for (int v = 0; v < h->count(); ++v)
            order.push_back(h->logicalIndex(v));
        st->model.SetColumnOrder(order);
        st->widget->view()->viewport()->update();
    });
}

void ApplyColors(ListViewState* st) {
    if (!st->widget)
        return;
    QWidget* vp = st->widget->view()->viewport();
    QPalette palette = vp->palette();
    // Only the background goes through Qt's palette, where it also covers the area below the last
    // row. PaintRow reads the text colours from the state.
    palette.setColor(QPalette::Base, corvane::gdi::ColorOf(st->bk));
    vp->setPalette(palette);
    vp->update();
}

bool ListViewProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
    ListViewState* st = StateOfList(rec->hwnd);
    if (st == nullptr)
        return false;
    const HWND hwnd = rec->hwnd;
    LRESULT& r = *result;
    // Most list messages carry an item or column index in wParam. The signed casts keep -1 as -1,
    // which several of them use for "all" or "from the start".
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
        // ---- Columns ----
        case LVM_INSERTCOLUMN: {
            const auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
            if (col == nullptr || index < 0) {
                r = -1;
                return true;
            }
            ListViewColumn c;
            // A default for callers that don't name a sub-item; WriteColumn overwrites it when
            // LVCF_SUBITEM is set.
            c.subItem = index;
            WriteColumn(*col, &c);
            r = st->model.InsertColumn(index, c);
            if (st->widget) {
                // Uses the index the plain model returned, which may differ from the one asked
                // for. The header then needs its order and widths set again, since it places the
                // new section by rules of its own.
                st->widget->itemModel()->InsertColumnAt(static_cast<int>(r));
                ShowColumnOrder(st);
                ShowColumnWidths(st);
            }
            return true;
        }
        case LVM_DELETECOLUMN:
            r = st->model.DeleteColumn(index);
            if (r && st->widget) {
                st->widget->itemModel()->RemoveColumnAt(index);
                ShowColumnWidths(st);
            }
            return true;
        case LVM_GETCOLUMN:
            r = ReadColumn(st, index, reinterpret_cast<LVCOLUMN*>(lParam));
            return true;
        case LVM_SETCOLUMN: {
            ListViewColumn* c = st->model.Column(index);
            const auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
            r = c != nullptr && col != nullptr;
            if (r) {
                WriteColumn(*col, c);
                if (st->widget)
                    st->widget->itemModel()->HeaderChanged(index);
                ShowColumnWidths(st);
            }
            return true;
        }
        case LVM_GETCOLUMNWIDTH:
            r = st->model.Column(index) ? st->model.Column(index)->width : 0;
            return true;
        case LVM_SETCOLUMNWIDTH: {
            if (st->model.Column(index) == nullptr) {
                r = FALSE;
                return true;
            }
            // The width is the low word read as signed, because the two autosize requests are
            // negative: 0xFFFF becomes -1, LVSCW_AUTOSIZE. Any other negative width becomes 0.
            const int cx = static_cast<int>(static_cast<short>(LOWORD(lParam)));
            const int width = cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER
                                  ? AutoWidth(st, index, cx == LVSCW_AUTOSIZE_USEHEADER)
                                  : std::max(0, cx);
            // Autosizing may have asked the parent for texts, so the state and the column are
            // looked up again before the width is stored.
            if ((st = StateOfList(hwnd)) != nullptr && st->model.Column(index) != nullptr) {
                st->model.Column(index)->width = width;
                ShowColumnWidths(st);
            }
            r = TRUE;
            return true;
        }
        case LVM_GETSTRINGWIDTH:
            r = lParam != 0 ? StringWidth(st, reinterpret_cast<LPCSTR>(lParam)) : 0;
            return true;
        case LVM_GETCOLUMNORDERARRAY:
        case LVM_SETCOLUMNORDERARRAY: {
            auto* array = reinterpret_cast<int*>(lParam);
            // The caller's array is taken to have exactly as many entries as there are columns.
            // Any other count is refused, so that neither direction runs past the end of the array
            // or leaves columns out.
            if (array == nullptr || index != st->model.ColumnCount()) {
                r = FALSE;
                return true;
            }
            if (message == LVM_GETCOLUMNORDERARRAY) {
                std::copy(st->model.ColumnOrder().begin(), st->model.ColumnOrder().end(), array);
                r = TRUE;
            } else {
                r = st->model.SetColumnOrder(std::vector<int>(array, array + index));
                ShowColumnOrder(st);
                if (st->widget)
                    st->widget->view()->viewport()->update();
            }
            return true;
        }

        // ---- Items ----
        case LVM_INSERTITEM:
            r = InsertItem(st, reinterpret_cast<const LVITEM*>(lParam));
            return true;
        case LVM_DELETEITEM:
            r = DeleteItem(st, index);
            return true;
        case LVM_DELETEALLITEMS:
            r = DeleteAllItems(st);
            return true;
        case LVM_GETITEMCOUNT:
            r = st->model.RowCount();
            return true;
        case LVM_SETITEMCOUNT:
            // A hint about the coming number of rows: it reserves room and adds no rows.
            st->model.Reserve(index);
            r = TRUE;
            return true;
        case LVM_GETITEM:
            r = ReadItem(st, reinterpret_cast<LVITEM*>(lParam));
            return true;
        case LVM_SETITEM:
            r = WriteItem(st, reinterpret_cast<const LVITEM*>(lParam));
            return true;
        case LVM_GETITEMTEXT: {
            auto* item = reinterpret_cast<LVITEM*>(lParam);
            r = 0;
            if (item != nullptr && st->model.Valid(index) && item->pszText != nullptr &&
                item->cchTextMax > 0)
                r = CopyTextOut(DisplayText(st, index, item->iSubItem),
                                static_cast<WPARAM>(item->cchTextMax),
                                reinterpret_cast<LPARAM>(item->pszText));
            return true;
        }
        case LVM_SETITEMTEXT: {
            const auto* item = reinterpret_cast<const LVITEM*>(lParam);
            if (item == nullptr) {
                r = FALSE;
                return true;
            }
            // The row comes from wParam, and just the sub-item and the text are taken from the
            // caller. A fresh structure keeps leftover mask bits in the caller's from changing
            // other fields.
            LVITEM set{};
            set.mask = LVIF_TEXT;
            set.iItem = index;
            set.iSubItem = item->iSubItem;
            set.pszText = item->pszText;
            r = WriteItem(st, &set);
            return true;
        }
        case LVM_SETITEMSTATE:
            r = SetItemState(st, index, reinterpret_cast<const LVITEM*>(lParam));
            return true;
        case LVM_GETITEMSTATE:
            r = st->model.State(index) & static_cast<UINT>(lParam);
            return true;
        case LVM_GETSELECTEDCOUNT:
            r = st->model.SelectedCount();
            return true;
        case LVM_GETNEXTITEM:
            r = st->model.NextItem(index, static_cast<UINT>(LOWORD(lParam)));
            return true;
        case LVM_GETSELECTIONMARK:
            r = st->model.SelectionMark();
            return true;
        case LVM_SETSELECTIONMARK:
            r = st->model.SetSelectionMark(static_cast<int>(lParam));
            return true;
        case LVM_GETCALLBACKMASK:
            r = st->callbackMask;
            return true;
        case LVM_SETCALLBACKMASK:
            st->callbackMask = static_cast<UINT>(wParam);
            r = TRUE;
            return true;
        case LVM_SORTITEMS: {
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
            // An open edit refers to its row by index, which the sort would make point to some
            // other row, so it is dropped first.
            if (st->edit != nullptr)
                EndLabelEdit(hwnd, false);
            if ((st = StateOfList(hwnd)) == nullptr)
                return true;
            st->model.Sort(compare, static_cast<LPARAM>(wParam));
            if (st->widget) {
                st->widget->itemModel()->RowsMoved();
                st->widget->view()->viewport()->update();
            }
            r = compare != nullptr;
            return true;
        }
        case LVM_FINDITEM: {
            const auto* info = reinterpret_cast<const LVFINDINFO*>(lParam);
            r = info == nullptr ? -1 : st->model.Find(index, *info, [hwnd](int i) {
                ListViewState* s = StateOfList(hwnd);
                return s ? DisplayText(s, i, 0) : std::string();
            });
            return true;
        }

        // ---- Geometry and scrolling ----
        case LVM_GETTOPINDEX:
            r = Metrics(st).topIndex;
            return true;
        case LVM_GETCOUNTPERPAGE:
            r = st->model.CountPerPage(Metrics(st));
            return true;
        case LVM_ENSUREVISIBLE:
            r = st->model.Valid(index);
            if (r)
                EnsureVisible(st, index, lParam != 0);
            return true;
        case LVM_SCROLL: {
            const ListViewMetrics m = Metrics(st);
            const int dx = static_cast<int>(static_cast<intptr_t>(wParam));
            const int dy = static_cast<int>(lParam);
            // The distance comes in pixels but scrolling goes by whole rows. With rows of 18
            // pixels, 40 gives 2 rows; 5 would give 0 and is raised to 1, and -5 becomes -1, so a
            // small request still moves.
            int rows = m.rowHeight > 0 ? dy / m.rowHeight : 0;
            if (rows == 0 && dy != 0)
                rows = dy > 0 ? 1 : -1;
            if (ListViewTree* view = TreeOf(st)) {
                view->horizontalScrollBar()->setValue(m.scrollX + dx);
                SetTopIndex(st, m.topIndex + rows);
            }
            r = TRUE;
            return true;
        }
        case LVM_REDRAWITEMS:
            UpdateRows(st, index, static_cast<int>(lParam));
            r = TRUE;
            return true;
        case LVM_UPDATE:
            UpdateRow(st, index);
            r = TRUE;
            return true;
        case LVM_ARRANGE:
            r = TRUE;
            return true;
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (info == nullptr) {
                r = -1;
                return true;
            }
            const LVHITTESTINFO hit = st->model.HitTest(Metrics(st), info->pt);
            info->flags = hit.flags;
            info->iItem = hit.iItem;
            // The sub-item field is written for LVM_SUBITEMHITTEST alone, so a caller of plain
            // LVM_HITTEST finds it unchanged.
            if (message == LVM_SUBITEMHITTEST)
                info->iSubItem = hit.iSubItem;
            r = hit.iItem;
            return true;
        }
        case LVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // The caller passes the wanted part, an LVIR_ code, in the left field of the same
            // rectangle that receives the answer. It is handed over by value, before the result is
            // written.
            r = rect != nullptr && st->model.ItemRect(Metrics(st), index, rect->left, rect);
            return true;
        }
        case LVM_GETSUBITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // As above, but with the sub-item number in the top field and the part in the left
            // one.
            r = rect != nullptr &&
                st->model.SubItemRect(Metrics(st), index, rect->top, rect->left, rect);
            return true;
        }
        case LVM_GETVIEWRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // The view rectangle covers all rows, scrolled ones too. With top row 3, rows of 18
            // pixels and a 20-pixel header, it starts at 20 - 3 * 18 = -34.
            const ListViewMetrics m = Metrics(st);
            if (rect != nullptr)
                *rect = RECT{-m.scrollX, m.headerHeight - m.topIndex * m.rowHeight,
                             st->model.TotalWidth() - m.scrollX,
                             m.headerHeight + (st->model.RowCount() - m.topIndex) * m.rowHeight};
            r = rect != nullptr;
            return true;
        }
        case LVM_GETORIGIN:
            r = FALSE;  // report view has no origin
            return true;

        // ---- Looks ----
        case LVM_GETIMAGELIST:
            r = index >= 0 && index < 3 ? reinterpret_cast<LRESULT>(st->images[index]) : 0;
            return true;
        case LVM_SETIMAGELIST:
            if (index < 0 || index >= 3) {
                r = 0;
                return true;
            }
            // The old handle is returned to the caller, which stays responsible for it. The row
            // height is then worked out again, since the new images may be taller.
            r = reinterpret_cast<LRESULT>(st->images[index]);
            st->images[index] = reinterpret_cast<HIMAGELIST>(lParam);
            RowHeight(st);
            if (st->widget)
                st->widget->view()->viewport()->update();
            return true;
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            r = st->exStyle;
            return true;
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            // A mask of 0 means that all bits are set from lParam. Otherwise bits outside the mask
            // keep their value, so a caller can switch one style without knowing the others.
            const DWORD mask = wParam == 0 ? 0xFFFFFFFF : static_cast<DWORD>(wParam);
            r = st->exStyle;
            st->exStyle = (st->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
            if (ListViewTree* view = TreeOf(st)) {
                view->header()->setSectionsMovable((st->exStyle & LVS_EX_HEADERDRAGDROP) != 0);
                view->viewport()->update();
            }
            return true;
        }
        case LVM_GETBKCOLOR:
            r = st->bk;
            return true;
        case LVM_GETTEXTCOLOR:
            r = st->text;
            return true;
        case LVM_GETTEXTBKCOLOR:
            r = st->textBk;
            return true;
        case LVM_SETBKCOLOR:
        case LVM_SETTEXTCOLOR:
        case LVM_SETTEXTBKCOLOR: {
            COLORREF color = static_cast<COLORREF>(lParam);
            if (message == LVM_SETBKCOLOR) {
                if (color == CLR_NONE || color == CLR_DEFAULT)
                    color = ::GetSysColor(COLOR_WINDOW);
                st->bk = color;
            } else if (message == LVM_SETTEXTCOLOR) {
                st->text = color == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOWTEXT) : color;
            } else {
                // CLR_NONE is kept as it is: PaintRow tests for it and then paints no background
                // behind the text.
                st->textBk = color;
            }
            ApplyColors(st);
            r = TRUE;
            return true;
        }
        case LVM_GETHEADER:
            r = reinterpret_cast<LRESULT>(HeaderWindow(st));
            return true;
        case LVM_CREATEDRAGIMAGE:
            r = reinterpret_cast<LRESULT>(
                CreateDragImage(st, index, reinterpret_cast<POINT*>(lParam)));
            return true;

        // ---- Label editing ----
        case LVM_EDITLABEL:
            if (index < 0) {
                EndLabelEdit(hwnd, false);
                r = 0;
            } else {
                r = reinterpret_cast<LRESULT>(BeginLabelEdit(st, index));
            }
            return true;
        case LVM_GETEDITCONTROL:
            r = reinterpret_cast<LRESULT>(st->edit);
            return true;

        // ---- Window messages ----
        case WM_SETFONT:
            st->font = reinterpret_cast<HFONT>(wParam);
            // A new font changes the default height offered to the parent, so an owner-drawn list
            // measures again when RowHeight runs below.
            st->measured = false;
            if (st->widget) {
                const QFont font = FontOfState(st);
                st->widget->setFont(font);
                st->widget->view()->setFont(font);
                st->widget->view()->header()->setFont(font);
                RowHeight(st);
                if (LOWORD(lParam))
                    st->widget->update();
            }
            r = 0;
            return true;
        case WM_GETFONT:
            r = reinterpret_cast<LRESULT>(st->font);
            return true;
        case WM_SIZE:
            if (StyleOf(hwnd) & LVS_OWNERDRAWFIXED)
                st->measured = false;
            return false;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            NMHDR hdr{};
            NotifyParent(hwnd, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
            // The colour of selected rows and the focus rectangle depend on who has the focus, so
            // the rows are repainted. Returning false afterwards leaves the message to the default
            // handling as well.
            if ((st = StateOfList(hwnd)) != nullptr && st->widget)
                st->widget->view()->viewport()->update();
            return false;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            ButtonDown(st, message == WM_RBUTTONDOWN, wParam, PointOf(lParam));
            r = 0;
            return true;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            ButtonUp(st, message == WM_RBUTTONUP, PointOf(lParam));
            r = 0;
            return true;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            DoubleClick(st, message == WM_RBUTTONDBLCLK, wParam, PointOf(lParam));
            r = 0;
            return true;
        case WM_MOUSEMOVE:
            // A press whose button came up elsewhere is over.
            if (st->pressed && !(wParam & (st->rightButton ? MK_RBUTTON : MK_LBUTTON)))
                st->pressed = false;
            MouseMove(st, PointOf(lParam));
            r = 0;
            return true;
        case WM_KEYDOWN:
            r = 0;
            // The result of KeyPressed says whether the key was used; an unused one goes on to the
            // default handling.
            return KeyPressed(st, static_cast<UINT>(wParam));
        case WM_CHAR:
            r = 0;
            return CharTyped(st, static_cast<UINT>(wParam));
        case WM_GETDLGCODE:
            r = kWantArrows | kWantChars;
            return true;
        case WM_DESTROY:
            // The parent frees what item data stand for, as with DeleteAllItems.
            if (st->edit != nullptr)
                EndLabelEdit(hwnd, false);
            // Ending the edit may have run parent code, hence the fresh lookup. The rows are
            // deleted while the window and its parent can still exchange messages, and false lets
            // the normal destruction go on.
            if ((st = StateOfList(hwnd)) != nullptr)
                DeleteAllItems(st);
            return false;
        default:
            return false;
    }
}

const ControlClass kListViewClass{WC_LISTVIEW, CreateListView, AttachListView, ListViewProcedure};
const ControlClassRegistrar kRegisterListView(&kListViewClass);

// ---- Painting ----

void DrawImage(QPainter* painter, HIMAGELIST list, int image, const QRect& cell, bool cut) {
    // An index of -1 stands for "no image", and an index that yields no picture is skipped too, so
    // callers pass on what they have.
    if (list == nullptr || image < 0)
        return;
    const QImage picture = ImageListImage(list, image);
    if (picture.isNull())
        return;
    // Centres the picture vertically in the cell: in a row of 20 pixels an image of 16 is drawn 2
    // pixels down.
    const int y = cell.top() + (cell.height() - picture.height()) / 2;
    const qreal opacity = painter->opacity();
    if (cut)
        painter->setOpacity(0.5);
    painter->drawImage(QPoint(cell.left(), y), picture);
    painter->setOpacity(opacity);
}

void PaintOwnerDrawn(ListViewState* st, QPainter* painter, QWidget* viewport, int row,
                     const RECT& bounds, bool focused) {
    WindowRecord* rec = FindRecord(st->hwnd);
    const HWND parent = ::GetParent(st->hwnd);
    if (rec == nullptr || parent == nullptr)
        return;
    const UINT state = st->model.State(row);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(rec->id);
    dis.itemID = static_cast<UINT>(row);
    dis.itemAction = ODA_DRAWENTIRE;
    // The parent is told of the focus only while the list really has it, so it doesn't draw a
    // focus rectangle in an inactive list.
    dis.itemState = ((state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                    ((state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
    dis.hwndItem = st->hwnd;
    dis.rcItem = bounds;
    dis.itemData = static_cast<ULONG_PTR>(st->model.Row(row)->param);
    // The parent may change pen, brush, font or origin while it draws. The painter is saved around
    // the inner block, so the paint scope has ended before the painter is restored.
    painter->save();
    {
        corvane::gdi::PaintScope scope(viewport, painter);
        dis.hDC = scope.dc();
        // The row rectangle is in client coordinates, which include the header, while the painter
        // draws in the viewport below it. Shifting the origin back by the offset lets the parent
        // use rcItem as it stands.
        const QPoint off = st->widget->viewportOffset();
        ::SetViewportOrgEx(dis.hDC, -off.x(), -off.y(), nullptr);
        ::SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(rec->id),
                      reinterpret_cast<LPARAM>(&dis));
    }
    painter->restore();
}

void PaintRow(ListViewState* st, QPainter* painter, QWidget* viewport, int row) {
    if (!st->model.Valid(row) || !st->widget)
        return;
    const HWND hwnd = st->hwnd;
    const DWORD style = StyleOf(hwnd);
    const ListViewMetrics m = Metrics(st);
    const QPoint off = st->widget->viewportOffset();
    // Turns client coordinates into viewport coordinates. A RECT excludes its right and bottom
    // edge and a QRect built from two points includes them, so 1 is taken off: 0 to 100 becomes 0
    // to 99.
    const auto toView = [&](const RECT& r) {
        return QRect(QPoint(r.left, r.top) - off, QPoint(r.right - 1, r.bottom - 1) - off);
    };
    RECT bounds{};
    st->model.ItemRect(m, row, LVIR_BOUNDS, &bounds);
    const HWND focus = ::GetFocus();
    // The label editor counts as part of the list, so the selection doesn't turn grey while a
    // label is being edited.
    const bool focused = focus == hwnd || (focus != nullptr && focus == st->edit);
    if (style & LVS_OWNERDRAWFIXED) {
        PaintOwnerDrawn(st, painter, viewport, row, bounds, focused);
        return;
    }
    const UINT state = st->model.State(row);
    const bool fullRow = FullRow(st);
    const bool drop = (state & LVIS_DROPHILITED) != 0;
    const bool selected = (state & LVIS_SELECTED) != 0;
    // Without the focus a selected row is highlighted only under LVS_SHOWSELALWAYS, and then in
    // the button face colour instead of the system highlight. A drop target is highlighted in any
    // case.
    const bool lit = drop || (selected && (focused || (style & LVS_SHOWSELALWAYS)));
    const QPalette& palette = viewport->palette();
    const QColor litBack = focused || drop ? palette.color(QPalette::Active, QPalette::Highlight)
                                           : corvane::gdi::ColorOf(::GetSysColor(COLOR_BTNFACE));
    const QColor litText = focused || drop
                               ? palette.color(QPalette::Active, QPalette::HighlightedText)
                               : corvane::gdi::ColorOf(st->text);
    RECT label{};
    st->model.ItemRect(m, row, fullRow ? LVIR_BOUNDS : LVIR_LABEL, &label);
    if (st->textBk != st->bk && st->textBk != CLR_NONE)
        painter->fillRect(toView(bounds), corvane::gdi::ColorOf(st->textBk));
    if (lit)
        painter->fillRect(toView(label), litBack);
    painter->setFont(FontOfState(st));
    const QFontMetrics fm(painter->font());
    for (int column : st->model.ColumnOrder()) {
        const ListViewColumn* c = st->model.Column(column);
        const int left = st->model.ColumnLeft(column) - m.scrollX;
        QRect cell(left - off.x(), bounds.top - off.y(), c->width, m.rowHeight);
        // Columns scrolled out of view are skipped before their text is fetched, so the parent
        // isn't asked for callback texts nobody sees.
        if (cell.right() < 0 || cell.left() > viewport->width())
            continue;
        painter->save();
        painter->setClipRect(cell);
        QRect textRect = cell;
        if (column == 0) {
            RECT icon{};
            st->model.ItemRect(m, row, LVIR_ICON, &icon);
            if (m.stateIconWidth > 0) {
                const QRect stateRect(icon.left - m.stateIconWidth - off.x(), cell.top(),
                                      m.stateIconWidth, cell.height());
                // The state image number sits in bits 12 to 15 and counts from 1, with 0 for none:
                // 0x2000 gives 2. With check boxes 2 means checked and other values are drawn
                // unchecked; with a state image list, 2 picks the image at index 1.
                const int stateImage = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
                if (st->exStyle & LVS_EX_CHECKBOXES) {
                    QStyleOptionButton box;
                    // The box is 13 pixels square and centred in the row: with a cell height of 19
                    // it starts (19 - 13) / 2 = 3 pixels down.
                    box.rect = QRect(stateRect.left() + 1,
                                     stateRect.top() + (cell.height() - 13) / 2, 13, 13);
                    box.state = QStyle::State_Enabled |
                                (stateImage == 2 ? QStyle::State_On : QStyle::State_Off);
                    viewport->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter,
                                                     viewport);
                } else if (stateImage > 0) {
                    DrawImage(painter, st->images[LVSIL_STATE], stateImage - 1, stateRect, false);
                }
            }
            if (m.smallIconWidth > 0)
                DrawImage(painter, st->images[LVSIL_SMALL], DisplayImage(st, row),
                          toView(RECT{icon.left, icon.top, icon.right, icon.bottom}),
                          (state & LVIS_CUT) != 0);
            textRect.setLeft(icon.right - off.x());
        } else if ((st->exStyle & LVS_EX_SUBITEMIMAGES) && m.smallIconWidth > 0) {
            textRect.setLeft(textRect.left() + m.smallIconWidth);
        }
        textRect.adjust(kMargin * 2, 0, -kMargin * 2, 0);
        const QString text = QStringFromCp1252(DisplayText(st, row, column).c_str());
        // Fetching the text may have run parent code that destroyed the list. The painter was
        // saved at the start of this column, so it must be restored before leaving.
        if ((st = StateOfList(hwnd)) == nullptr) {
            painter->restore();
            return;
        }
        // Without full-row selection only the first column lies on the highlight, so the other
        // columns keep the normal text colour.
        painter->setPen(lit && (column == 0 || fullRow) ? litText
                                                        : corvane::gdi::ColorOf(st->text));
        painter->drawText(textRect,
                          static_cast<int>(AlignmentOf(column == 0 ? LVCFMT_LEFT : c->fmt)),
                          fm.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
    if (st->exStyle & LVS_EX_GRIDLINES) {
        painter->save();
        painter->setPen(corvane::gdi::ColorOf(::GetSysColor(COLOR_BTNFACE)).darker(110));
        const QRect r = toView(bounds);
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        int x = -m.scrollX - off.x();
        for (int column : st->model.ColumnOrder()) {
            x += st->model.Column(column)->width;
            // The line goes on the last pixel of each column: a first column 50 wide with no
            // scrolling gets its line at 49. The sum runs in display order, so the lines follow
            // moved columns.
            painter->drawLine(x - 1, r.top(), x - 1, r.bottom());
        }
        painter->restore();
    }
    if ((state & LVIS_FOCUSED) && focused) {
        QStyleOptionFocusRect option;
        // Drawn last, over fills, text and grid, and around the same rectangle that the highlight
        // uses.
        option.rect = toView(label);
        option.backgroundColor = lit ? litBack : palette.color(QPalette::Base);
        viewport->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, viewport);
    }
}

void ListViewTree::drawRow(QPainter* painter, const QStyleOptionViewItem&,
                           const QModelIndex& index) const {
    // The view's parent is the host widget, which knows the window handle. The view itself holds
    // no link to the state.
    auto* host = qobject_cast<ListViewWidget*>(parentWidget());
    if (host == nullptr)
        return;
    if (ListViewState* st = StateOfList(host->handle()))
        PaintRow(st, painter, viewport(), index.row());
}

}  // namespace

QVariant ListViewItemModel::data(const QModelIndex& index, int role) const {
    // Only the height counts, as column widths come from the header. Because the view treats row
    // heights as uniform, the size it finds for one row serves for all.
    if (role == Qt::SizeHintRole)
        return QSize(1, rowHeight_);
    if (role == Qt::DisplayRole) {
        ListViewState* st = StateOfList(hwnd_);
        // The view can still ask for a row that the plain model has dropped already, and gets an
        // empty value then. Callback texts aren't requested from the parent here; painting does
        // that through DisplayText.
        if (st != nullptr && st->model.Valid(index.row()))
            return QStringFromCp1252(st->model.Text(index.row(), index.column()).c_str());
    }
    return QVariant();
}

QVariant ListViewItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    ListViewState* st = StateOfList(hwnd_);
    const ListViewColumn* c = st ? st->model.Column(section) : nullptr;
    // The header may ask for a section the plain model doesn't have, or before a handle is set; it
    // gets an empty value, which leaves Qt's default.
    if (orientation != Qt::Horizontal || c == nullptr)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QStringFromCp1252(c->text.c_str());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(c->fmt));
    return QVariant();
}

// ---- The widget ----

ListViewWidget::ListViewWidget(QWidget* parent)
    : QWidget(parent), view_(new ListViewTree(this)), model_(new ListViewItemModel(this)) {
    // The host takes the keyboard focus, while the view and its header refuse it below. Keys thus
    // reach the window's own messages and not Qt's item navigation.
    setFocusPolicy(Qt::StrongFocus);
    auto* view = static_cast<ListViewTree*>(view_);
    view->setFrameShape(QFrame::NoFrame);
    view->setModel(model_);
    // Lets the view compute positions from a single row height instead of asking for the size of
    // every row, which matters for long lists.
    view->setUniformRowHeights(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setIndentation(0);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(false);
    view->setAcceptDrops(false);
    view->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Makes the vertical scroll bar count rows. Metrics() reads its value as the top index and
    // SetTopIndex() writes it as one, so scrolling by pixels would break both.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setAllColumnsShowFocus(true);
    view->setFocusPolicy(Qt::NoFocus);
    view->header()->setFocusPolicy(Qt::NoFocus);
    // A stretched last section would get a width from Qt that the caller didn't set, and the
    // header would no longer match the widths in the plain model.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
    view->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->viewport()->setAutoFillBackground(true);
    // The viewport lies over the host and would receive the mouse events itself; the filter is
    // what turns them over to the control.
    view->viewport()->installEventFilter(this);
    view->setGeometry(rect());
}

bool ListViewWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            // The rows' input is the window's: hand it to the host, whose messages carry client
            // coordinates.
            auto* me = static_cast<QMouseEvent*>(event);
            // The position is converted by way of the screen, which adds the header height: 5
            // pixels down in the viewport under a 24-pixel header becomes 29 in the client area,
            // as hit testing expects.
            const QPointF local = mapFromGlobal(me->globalPosition());
            QMouseEvent copy(me->type(), local, me->globalPosition(), me->button(), me->buttons(),
                             me->modifiers());
            QCoreApplication::sendEvent(this, &copy);
            // Reports the event as used, so Qt's view doesn't also act on it with its own pressing
            // and scrolling behaviour.
            return true;
        }
        case QEvent::ContextMenu: {
            auto* ce = static_cast<QContextMenuEvent*>(event);
            // The context menu request gets the same conversion as the mouse events, so its
            // position too is relative to the host.
            QContextMenuEvent copy(ce->reason(), mapFromGlobal(ce->globalPos()), ce->globalPos(),
                                   ce->modifiers());
            QCoreApplication::sendEvent(this, &copy);
            return true;
        }
        default:
            // Other events, such as painting and resizing, go on to the view as usual.
            return false;
    }
}

void ListViewWidget::keyPressEvent(QKeyEvent* event) {
    // Keys the label editor leaves: Escape drops the edit, Enter keeps it.
    ListViewState* st = StateOfList(hwnd_);
    if (st != nullptr && st->edit != nullptr &&
        (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter)) {
        // The edit is kept for both Enter keys and dropped for Escape. The event is accepted, so
        // the key isn't passed on to a parent widget that might close a dialog with it.
        EndLabelEdit(hwnd_, event->key() != Qt::Key_Escape);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace corvane::win
