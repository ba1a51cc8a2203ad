// The "ComboBox" control class: a QComboBox whose items carry item data, whose edit part is a
// child window of class "Edit" (id 1001) and whose drop-down reports the user's pick in the
// system's order: CBN_DROPDOWN ... CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP (or
// CBN_SELENDCANCEL, CBN_CLOSEUP when the list closes without a pick).

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/win32/gdi.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/list_box_control.h"

namespace corvane::win {
namespace {

// Joins two streams into one set of notifications: requests from the program arrive in
// ComboBoxProcedure, while the user's actions arrive from Qt through showPopup, PopupFilter, the
// activated signal and the edit part. They share ComboState, where dropped and picking decide
// which notification is due, so that a pick is not told twice. Messages to the parent may destroy
// the control, so much of the code looks the state up again by window handle after sending one.
// Changes made for the program run under ProgrammaticChange, so they do not pass for the user's.
// Item data and row heights are stored in the Qt items under the roles defined here.
constexpr int kDataRole = Qt::UserRole + 1;
// The row height of a single item, filled in for CBS_OWNERDRAWVARIABLE; the delegate prefers it to
// the common height.
constexpr int kHeightRole = Qt::UserRole + 2;

// Qt opens the list through the virtual showPopup for mouse and keys, and CB_SHOWDROPDOWN calls it
// too, so one override catches these ways of opening.
class ComboWidget : public QComboBox {
public:
    explicit ComboWidget(QWidget* parent) : QComboBox(parent) {}
    // Set by AttachComboBox, so it is still null between creation and attachment.
    HWND hwnd = nullptr;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct ComboState : ControlState {
    QPointer<ComboWidget> widget;
    // Null for CBS_DROPDOWNLIST, or when the edit could not be made; several messages branch on
    // it.
    HWND edit = nullptr;
    HFONT font = nullptr;
    // Set before Qt shows the list and cleared by PopupFilter when the list's window hides.
    bool dropped = false;
    // True from the start of Pick until the list has been hidden. It keeps the closing from being
    // reported as a cancel and silences the activated handler.
    bool picking = false;
    bool focused = false;  // as last told to the parent
    // The height given at creation; it is used for answering CB_GETDROPPEDCONTROLRECT, not for
    // sizing the list.
    int droppedHeight = 0;
    int droppedWidth = 0;
    int itemHeight = 0;   // list rows; 0: the font's
    int fieldHeight = 0;  // the selection field of an owner-drawn combo box
    // Whether the owner has been asked for its heights; see EnsureMeasured.
    bool measured = false;
    QPointer<QObject> popupFilter;
};

ComboState* State(HWND hwnd) {
    return StateOf<ComboState>(hwnd);
}

// Gives 0 for a window without a record, which the style tests below read as an ordinary combo box
// with strings.
DWORD StyleOf(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    return rec != nullptr ? rec->style : 0;
}

bool OwnerDraw(DWORD style) {
    return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// When false, the lParam of an add or find message is the item's data and not a pointer to text.
bool HasStrings(DWORD style) {
    return !OwnerDraw(style) || (style & CBS_HASSTRINGS);
}

// An item for which no data was stored yields 0, as an invalid QVariant converts to 0.
ULONG_PTR DataOf(const QComboBox* combo, int index) {
    return static_cast<ULONG_PTR>(combo->itemData(index, kDataRole).toULongLong());
}

// WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM go to the parent, which offers them to
// the control's own window object first (reflection).
LRESULT SendOwnerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window is tested first because callers send several of these in a row, and an earlier
    // one may have destroyed it. Without a parent the answer is 0.
    const HWND parent = ::IsWindow(hwnd) ? ::GetParent(hwnd) : nullptr;
    return parent != nullptr ? ::SendMessage(parent, message, wParam, lParam) : 0;
}

// Asks the owner for one height. A parent that leaves the structure alone thereby accepts the
// proposed height, and the result is at least 1. Index -1 stands for the selection field.
int Measure(HWND hwnd, int index, ULONG_PTR data, int proposed) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr)
        return proposed;
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = static_cast<UINT>(rec->id);
    mis.itemID = static_cast<UINT>(index);
    mis.itemWidth = rec->widget ? static_cast<UINT>(rec->widget->width()) : 0;
    mis.itemHeight = static_cast<UINT>(proposed);
    mis.itemData = data;
    SendOwnerMessage(hwnd, WM_MEASUREITEM, static_cast<WPARAM>(rec->id),
                     reinterpret_cast<LPARAM>(&mis));
    return std::max(1, static_cast<int>(mis.itemHeight));
}

// One pixel above and below the font's height: a font 16 high gives rows of 18.
int FontRowHeight(const QComboBox* combo) {
    return std::max(1, combo->fontMetrics().height() + 2);
}

// The owner's heights of the selection field and of fixed rows, asked once.
void EnsureMeasured(HWND hwnd) {
    ComboState* st = State(hwnd);
    const DWORD style = StyleOf(hwnd);
    if (st == nullptr || st->measured || st->widget == nullptr || !OwnerDraw(style))
        return;
    // Set before the parent is asked, because its handler may send CB_GETITEMHEIGHT or
    // CB_SETITEMHEIGHT, which come back here and would ask without end.
    st->measured = true;
    const int proposed = FontRowHeight(st->widget);
    const int field = Measure(hwnd, -1, 0, proposed);
    // The parent's handler ran in between and may have destroyed the control.
    if ((st = State(hwnd)) == nullptr)
        return;
    // A height already set, perhaps by the handler itself during the question, wins over the
    // answer.
    if (st->fieldHeight == 0)
        st->fieldHeight = field;
    // With fixed rows item 0 speaks for all of them. Variable rows are measured one at a time in
    // AddItem.
    if (style & CBS_OWNERDRAWFIXED) {
        const int row = Measure(hwnd, 0, 0, proposed);
        if ((st = State(hwnd)) != nullptr && st->itemHeight == 0)
            st->itemHeight = row;
    }
}

// Takes the data by value because callers have often removed the item by now. Items whose data is
// 0 are not reported.
void SendDeleteItem(HWND hwnd, int index, ULONG_PTR data) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr || data == 0)
        return;
    DELETEITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(rec->id);
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = hwnd;
    dis.itemData = data;
    SendOwnerMessage(hwnd, WM_DELETEITEM, static_cast<WPARAM>(rec->id),
                     reinterpret_cast<LPARAM>(&dis));
}

void FillDrawItem(HWND hwnd, DRAWITEMSTRUCT& dis, int index, UINT state, HDC dc, const QRect& r) {
    WindowRecord* rec = FindRecord(hwnd);
    ComboState* st = State(hwnd);
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = rec != nullptr ? static_cast<UINT>(rec->id) : 0;
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    // QRect's right and bottom are the last pixels inside, RECT's lie one past them: a row from 0
    // that is 100 wide has right() 99 and gives 100.
    dis.rcItem = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    // With nothing selected the index is -1; the owner then gets an itemID of all ones and data 0.
    dis.itemData =
        st != nullptr && st->widget != nullptr && index >= 0 ? DataOf(st->widget, index) : 0;
    if (st != nullptr && st->font != nullptr)
        SelectObject(dc, st->font);
    // Starting colours for the owner, set before WM_DRAWITEM so that its handler can change them.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
}

void SendDrawItem(HWND hwnd, DRAWITEMSTRUCT& dis) {
    const HWND parent = ::GetParent(hwnd);
    if (parent != nullptr)
        ::SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Rows of the drop-down list of an owner-drawn combo box.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(HWND hwnd, QObject* parent) : QStyledItemDelegate(parent), hwnd_(hwnd) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // An item view paints on its viewport, so the DC must be opened on that widget and not on
        // the view the option names.
        auto* target = const_cast<QWidget*>(option.widget);
        if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            target = view->viewport();
        if (target == nullptr)
            return;
        // Has to outlive SendDrawItem, as the owner draws through its DC.
        corvane::gdi::PaintScope scope(target, painter);
        DRAWITEMSTRUCT dis{};
        const UINT state = (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0;
        FillDrawItem(hwnd_, dis, index.row(), state, scope.dc(), option.rect);
        SendDrawItem(hwnd_, dis);
    }

    // Tries three sources in turn: the item's own height, the common row height, then Qt's hint
    // from the font. An item measured at 30 is 30 high even when itemHeight is 20.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ComboState* st = State(hwnd_);
        int h = index.data(kHeightRole).toInt();
        if (h <= 0 && st != nullptr)
            h = st->itemHeight;
        if (h <= 0)
            h = QStyledItemDelegate::sizeHint(option, index).height();
        return QSize(option.rect.width(), h);
    }

private:
    HWND hwnd_;
};

void Notify(HWND hwnd, UINT code) {
    NotifyParentCommand(hwnd, code);
}

// CBN_SETFOCUS and CBN_KILLFOCUS once per change; the open list keeps the focus the control's.
void FocusChanged(HWND hwnd, bool in) {
    ComboState* st = State(hwnd);
    // Repeats are dropped by comparing with what the parent was last told, and a loss while the
    // list is open is ignored because the focus has merely gone to the list.
    if (st == nullptr || st->focused == in || (!in && st->dropped))
        return;
    st->focused = in;
    Notify(hwnd, in ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

// The user picked an item of the open list.
void Pick(HWND hwnd, int index) {
    // Sends the pick's notifications in order. Going from item 1 to item 3 gives CBN_SELCHANGE,
    // CBN_SELENDOK, then CBN_CLOSEUP from the hiding list; picking the current item again leaves
    // out the first.
    ComboState* st = State(hwnd);
    if (st == nullptr || st->widget == nullptr)
        return;
    ComboWidget* combo = st->widget;
    // Has to be worked out before setCurrentIndex below makes the two equal.
    const bool changed = index != combo->currentIndex();
    st->picking = true;
    {
        const ProgrammaticChange quiet(combo);
        // The selection moves before the parent is told, so its CBN_SELCHANGE handler reads the
        // new item with CB_GETCURSEL.
        combo->setCurrentIndex(index);
    }
    if (changed)
        Notify(hwnd, CBN_SELCHANGE);
    // The handler of CBN_SELCHANGE may have destroyed the control.
    if (::IsWindow(hwnd))
        Notify(hwnd, CBN_SELENDOK);
    if ((st = State(hwnd)) != nullptr && st->widget != nullptr) {
        // Hiding makes PopupFilter send CBN_CLOSEUP while picking is still set; clearing the flag
        // earlier would add a CBN_SELENDCANCEL. The state is looked up once more because that
        // handler can destroy the control too.
        st->widget->hidePopup();
        if ((st = State(hwnd)) != nullptr)
            st->picking = false;
    }
}

// Watches the drop-down list: the pick and the closing.
class PopupFilter : public QObject {
public:
    PopupFilter(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

    // Watches three objects, each for one kind of event: the viewport for the mouse, the view for
    // keys and the popup window for hiding. Returning true after a pick keeps Qt from handling the
    // same event and choosing the item again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        ComboState* st = State(hwnd_);
        if (st == nullptr || st->widget == nullptr)
            return false;
        QAbstractItemView* view = st->widget->view();
        switch (event->type()) {
            case QEvent::MouseButtonRelease: {
                if (watched != view->viewport())
                    return false;
                auto* me = static_cast<QMouseEvent*>(event);
                const QModelIndex index = view->indexAt(me->position().toPoint());
                // Other mouse buttons, empty space below the rows and disabled items are left to
                // Qt.
                if (me->button() != Qt::LeftButton || !index.isValid() ||
                    !(index.flags() & Qt::ItemIsEnabled))
                    return false;
                Pick(hwnd_, index.row());
                return true;
            }
            case QEvent::KeyPress: {
                if (watched != view)
                    return false;
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Enter without a current row is no pick and goes on to Qt.
                if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
                    view->currentIndex().isValid()) {
                    Pick(hwnd_, view->currentIndex().row());
                    return true;
                }
                return false;
            }
            case QEvent::Hide:
                // The dropped flag makes one closing count once, even if the window gets further
                // Hide events.
                if (watched == view->window() && st->dropped) {
                    // Cleared before the parent is told, so a handler asking CB_GETDROPPEDSTATE
                    // finds the list closed.
                    st->dropped = false;
                    if (!st->picking)
                        Notify(hwnd_, CBN_SELENDCANCEL);
                    // The handler of CBN_SELENDCANCEL may have destroyed the control.
                    if (::IsWindow(hwnd_))
                        Notify(hwnd_, CBN_CLOSEUP);
                }
                return false;
            default:
                return false;
        }
    }

private:
    HWND hwnd_;
};

void ComboWidget::showPopup() {
    ComboState* st = State(hwnd);
    // Without a state there is no one to notify, so the list opens as a plain Qt one.
    if (st == nullptr) {
        QComboBox::showPopup();
        return;
    }
    if (!st->dropped) {
        // Sent before the list is shown, so a parent can fill the items in its handler and they
        // appear at this opening.
        Notify(hwnd, CBN_DROPDOWN);
        if ((st = State(hwnd)) == nullptr)
            return;
    }
    EnsureMeasured(hwnd);
    if ((st = State(hwnd)) == nullptr)
        return;
    QAbstractItemView* list = view();
    // The filter is made once and reused for later openings; it is a child of the combo box and
    // goes with it.
    if (st->popupFilter == nullptr) {
        // Installed after the list's own filters, so it sees the pick first.
        auto* filter = new PopupFilter(hwnd, this);
        list->viewport()->installEventFilter(filter);
        list->installEventFilter(filter);
        list->window()->installEventFilter(filter);
        st->popupFilter = filter;
    }
    // Applied at each opening, so a width from CB_SETDROPPEDWIDTH shows the next time the list
    // drops.
    if (st->droppedWidth > 0)
        list->setMinimumWidth(st->droppedWidth);
    // Set before Qt shows the list, because opening it can take the focus and FocusChanged must
    // already know to ignore that loss.
    st->dropped = true;
    QComboBox::showPopup();
    // The list window may only now exist as a window of its own.
    if (list->window() != this)
        list->window()->installEventFilter(st->popupFilter);
}

void ComboWidget::paintEvent(QPaintEvent* event) {
    // Qt draws the ordinary kinds and those with an edit part, whose field is the edit window's
    // own.
    if (!OwnerDraw(StyleOf(hwnd)) || isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    EnsureMeasured(hwnd);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The text and icon are the owner's to draw, so the style is given neither.
    option.currentText.clear();
    option.currentIcon = QIcon();
    QRect field;
    {
        // This painter must end before PaintScope opens below, since Qt allows one active painter
        // on a widget at a time; the inner block sees to that.
        QStylePainter painter(this);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                        this);
    }
    // The selection field is the owner's, through a DC as in its WM_PAINT.
    corvane::gdi::PaintScope scope(this);
    const bool focused = hasFocus();
    DRAWITEMSTRUCT dis{};
    // ODS_COMBOBOXEDIT lets the owner tell the selection field from a row of the list. A focused
    // field is also marked selected, and a disabled control adds ODS_DISABLED.
    FillDrawItem(hwnd, dis, currentIndex(),
                 ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) |
                     (isEnabled() ? 0 : ODS_DISABLED),
                 scope.dc(), field);
    SendDrawItem(hwnd, dis);
}

QWidget* CreateComboBox(const CREATESTRUCT&, QWidget* parent) {
    auto* combo = new ComboWidget(parent);
    // By default Qt adds the text typed into an editable combo box to the list on Enter.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The closed control is as high as its field; the height asked for is the open list's.
    combo->setFixedHeight(combo->sizeHint().height());
    return combo;
}

// Binary search for a new item's place, which requires the items to be in order already. Equal
// items go after those present: adding "bob" to "Ada", "Bob", "Cy" compares equal at 1, so lo is
// 2, then less than "Cy", so hi is 2, and 2 is returned.
int InsertPosition(HWND hwnd, const QComboBox* combo, const std::string& text, ULONG_PTR data) {
    const DWORD style = StyleOf(hwnd);
    int lo = 0;
    int hi = combo->count();
    WindowRecord* rec = FindRecord(hwnd);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        int order = 0;
        if (HasStrings(style)) {
            order = Cp1252CompareNoCase(text, Cp1252FromQString(combo->itemText(mid)));
        } else {
            COMPAREITEMSTRUCT cis{};
            cis.CtlType = ODT_COMBOBOX;
            cis.CtlID = rec != nullptr ? static_cast<UINT>(rec->id) : 0;
            cis.hwndItem = hwnd;
            // The new item has no index yet, so it is identified by its data alone.
            cis.itemID1 = static_cast<UINT>(-1);
            cis.itemData1 = data;
            cis.itemID2 = static_cast<UINT>(mid);
            cis.itemData2 = DataOf(combo, mid);
            order = static_cast<int>(
                SendOwnerMessage(hwnd, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
            // The parent's comparison may have destroyed the control, and combo with it. AddItem
            // finds the state gone and answers CB_ERR.
            if (State(hwnd) == nullptr)
                return -1;
        }
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Serves CB_ADDSTRING, where the place follows from CBS_SORT, and CB_INSERTSTRING, which uses the
// index given even in a sorted box.
LRESULT AddItem(HWND hwnd, int index, LPARAM lParam, bool add) {
    ComboState* st = State(hwnd);
    if (st == nullptr || st->widget == nullptr)
        return CB_ERR;
    const DWORD style = StyleOf(hwnd);
    std::string text;
    ULONG_PTR data = 0;
    if (HasStrings(style)) {
        const auto* p = reinterpret_cast<LPCSTR>(lParam);
        // A null pointer counts as an empty string.
        text = p != nullptr ? p : "";
    } else {
        data = static_cast<ULONG_PTR>(lParam);
    }
    int at = index;
    if (add)
        at = (style & CBS_SORT) ? InsertPosition(hwnd, st->widget, text, data) : -1;
    // InsertPosition may have sent messages to the parent, so the state is checked again before
    // anything is inserted.
    if ((st = State(hwnd)) == nullptr || st->widget == nullptr)
        return CB_ERR;
    QComboBox* combo = st->widget;
    // Negative means append. With 3 items, index 3 also appends, while 4 is refused below.
    if (at < 0)
        at = combo->count();
    if (at > combo->count())
        return CB_ERR;
    {
        const ProgrammaticChange quiet(combo);
        const int current = combo->currentIndex();
        combo->insertItem(at, QStringFromCp1252(text));
        // Items with strings start with data 0; CB_SETITEMDATA can fill it in later.
        combo->setItemData(at, QVariant::fromValue(static_cast<qulonglong>(data)), kDataRole);
        // Inserting never selects (Qt selects the first item of an empty combo box).
        if (current < 0 && combo->currentIndex() >= 0)
            combo->setCurrentIndex(-1);
    }
    if (style & CBS_OWNERDRAWVARIABLE) {
        // Asked after the insertion, so the parent can already look the item up by the index it is
        // given.
        const int h = Measure(hwnd, at, data, FontRowHeight(combo));
        if ((st = State(hwnd)) == nullptr || st->widget == nullptr)
            return CB_ERR;
        st->widget->setItemData(at, h, kHeightRole);
    }
    return at;
}

// Finishes the control once its window exists: the state first, then the delegate for owner
// drawing, the edit part for styles that have one, and finally the signal for changes made while
// the list is closed.
void AttachComboBox(WindowRecord* rec, const CREATESTRUCT& cs) {
    const HWND hwnd = rec->hwnd;
    auto* combo = dynamic_cast<ComboWidget*>(rec->widget.data());
    if (combo == nullptr)
        return;
    combo->hwnd = hwnd;
    const DWORD style = rec->style;
    auto state = std::make_unique<ComboState>();
    state->widget = combo;
    state->droppedHeight = cs.cy;
    ComboState* st = state.get();
    // Done before the edit window is made, as the code after it finds the state through the window
    // handle.
    SetControlState(rec, std::move(state));
    if (OwnerDraw(style))
        combo->setItemDelegate(new OwnerDrawDelegate(hwnd, combo));
    if ((style & CBS_TYPEMASK) != CBS_DROPDOWNLIST) {
        // The edit part is a window of its own that the program may subclass.
        const DWORD editStyle =
            WS_CHILD | WS_VISIBLE | ES_LEFT | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        const HWND edit = ::CreateWindowEx(0, "Edit", "", editStyle, 0, 0, 0, 0, hwnd,
                                           reinterpret_cast<HMENU>(kComboEditId), nullptr, nullptr);
        WindowRecord* editRec = FindRecord(edit);
        auto* line =
            editRec != nullptr ? qobject_cast<QLineEdit*>(editRec->widget.data()) : nullptr;
        // If the edit has no QLineEdit, the combo box stays without an edit part and st->edit
        // stays null.
        if (line != nullptr && (st = State(hwnd)) != nullptr) {
            st->edit = edit;
            // Makes the combo box editable and gives it ownership of the line edit;
            // ComboBoxProcedure and paintEvent rely on isEditable for this.
            combo->setLineEdit(line);
            // Removes Qt's automatic completion, and must follow setLineEdit because the completer
            // belongs to the line edit.
            combo->setCompleter(nullptr);
            // Keys go to the edit window itself, where its subclass sees them.
            line->setFocusProxy(nullptr);
            // Focus given to the combo box lands in the edit. setLineEdit points the line's proxy
            // at the combo box, so that one has to be cleared first or the two would refer to each
            // other.
            combo->setFocusProxy(line);
            // Qt emits textEdited for the user's editing and not for setText, so text set by the
            // program is not reported from here.
            QObject::connect(line, &QLineEdit::textEdited, combo, [hwnd]() {
                NotifyParentCommand(hwnd, CBN_EDITUPDATE);
                NotifyParentCommand(hwnd, CBN_EDITCHANGE);
            });
            // Watches the edit's focus on the combo box's behalf. It returns false so that the
            // line edit still handles its own events.
            struct FocusWatch : QObject {
                explicit FocusWatch(HWND h, QObject* parent) : QObject(parent), hwnd(h) {}
                bool eventFilter(QObject*, QEvent* event) override {
                    const QEvent::Type t = event->type();
                    // A popup taking the focus, such as the drop-down list, does not count as
                    // leaving the control.
                    if ((t == QEvent::FocusIn || t == QEvent::FocusOut) &&
                        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                        FocusChanged(hwnd, t == QEvent::FocusIn);
                    return false;
                }
                HWND hwnd;
            };
            line->installEventFilter(new FocusWatch(hwnd, line));
        }
    }
    // Qt emits activated for the user's choices and not for setCurrentIndex, so CB_SETCURSEL sends
    // nothing through here.
    QObject::connect(combo, &QComboBox::activated, combo, [hwnd]() {
        // Keys and the wheel on the closed control; picks from the list are told by Pick.
        ComboState* s = State(hwnd);
        if (s != nullptr && !s->picking && !s->dropped)
            NotifyParentCommand(hwnd, CBN_SELCHANGE);
    });
}

bool ComboBoxProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
    const HWND hwnd = rec->hwnd;
    ComboState* st = State(hwnd);
    if (st == nullptr || st->widget == nullptr)
        return false;
    ComboWidget* combo = st->widget;
    // Null for a drop-down list, where the messages about edited text have nothing to act on.
    QLineEdit* line = combo->isEditable() ? combo->lineEdit() : nullptr;
    LRESULT& r = *result;
    // Going through intptr_t keeps the sign, so a wParam of -1 arrives as index -1.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const bool valid = index >= 0 && index < combo->count();
    switch (message) {
        case CB_ADDSTRING:
            r = AddItem(hwnd, -1, lParam, true);
            return true;
        case CB_INSERTSTRING:
            r = AddItem(hwnd, index, lParam, false);
            return true;
        case CB_DELETESTRING: {
            if (!valid) {
                r = CB_ERR;
                return true;
            }
            // Read before the item goes, because the owner must still be told its data afterwards.
            const ULONG_PTR data = DataOf(combo, index);
            {
                // Removing the selected item makes Qt move the selection, which must not look like
                // the user's doing.
                const ProgrammaticChange quiet(combo);
                combo->removeItem(index);
            }
            // The count is taken before the owner is told, as its handler may destroy the control.
            r = combo->count();
            SendDeleteItem(hwnd, index, data);
            return true;
        }
        case CB_RESETCONTENT: {
            // Collected first, since clear discards it; the owner then gets its WM_DELETEITEM
            // messages with the list already empty.
            std::vector<ULONG_PTR> data;
            for (int i = 0; i < combo->count(); ++i)
                data.push_back(DataOf(combo, i));
            {
                const ProgrammaticChange quiet(combo);
                combo->clear();
                if (line != nullptr)
                    line->clear();
            }
            for (size_t i = 0; i < data.size(); ++i)
                SendDeleteItem(hwnd, static_cast<int>(i), data[i]);
            r = CB_OKAY;
            return true;
        }
        case CB_INITSTORAGE:
            // Nothing is reserved; the answer just adds the request to the present count, so 3
            // items and a wParam of 100 give 103.
            r = combo->count() + index;
            return true;
        case CB_GETCOUNT:
            r = combo->count();
            return true;
        case CB_GETCURSEL:
            r = combo->currentIndex();
            return true;
        case CB_SETCURSEL: {
            const ProgrammaticChange quiet(combo);
            // Every invalid index, -1 included, removes the selection, empties the edit and
            // answers CB_ERR.
            if (!valid) {
                combo->setCurrentIndex(-1);
                if (line != nullptr)
                    line->clear();
                r = CB_ERR;
            } else {
                combo->setCurrentIndex(index);
                r = index;
            }
            combo->update();
            return true;
        }
        case CB_GETLBTEXT:
        case CB_GETLBTEXTLEN: {
            if (!valid) {
                r = CB_ERR;
                return true;
            }
            // Without strings the item's data takes the place of text, so the caller's buffer
            // needs room for one ULONG_PTR.
            if (!HasStrings(rec->style)) {
                const ULONG_PTR data = DataOf(combo, index);
                r = sizeof data;
                if (message == CB_GETLBTEXT && lParam != 0)
                    std::memcpy(reinterpret_cast<void*>(lParam), &data, sizeof data);
                return true;
            }
            const std::string text = Cp1252FromQString(combo->itemText(index));
            // The length leaves out the closing zero but the copy includes it: "Bob" answers 3 and
            // writes 4 bytes, so the buffer must hold the length plus one.
            r = static_cast<LRESULT>(text.size());
            if (message == CB_GETLBTEXT) {
                if (lParam == 0)
                    r = CB_ERR;
                else
                    std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            }
            return true;
        }
        case CB_GETITEMDATA:
            // An item whose data is -1 gives the same answer as CB_ERR.
            r = valid ? static_cast<LRESULT>(DataOf(combo, index)) : CB_ERR;
            return true;
        case CB_SETITEMDATA:
            if (valid)
                combo->setItemData(index, QVariant::fromValue(static_cast<qulonglong>(lParam)),
                                   kDataRole);
            r = valid ? TRUE : CB_ERR;
            return true;
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING: {
            const int n = combo->count();
            // The search begins after the given item and wraps round to end with it: with 4 items
            // and index 2 the order is 3, 0, 1, 2. An index out of range starts at the top.
            const int start = index < -1 || index >= n ? -1 : index;
            int found = CB_ERR;
            const auto* text = reinterpret_cast<LPCSTR>(lParam);
            const std::string wanted = text != nullptr ? text : "";
            // With no items the loop does not run, so the remainder by n is not taken with n at 0.
            for (int k = 1; k <= n && found == CB_ERR; ++k) {
                const int i = (start + k) % n;
                bool match = false;
                if (!HasStrings(rec->style)) {
                    match = DataOf(combo, i) == static_cast<ULONG_PTR>(lParam);
                } else {
                    const std::string item = Cp1252FromQString(combo->itemText(i));
                    // The exact message compares whole strings and the others compare the
                    // beginning, both ignoring case; an empty search text therefore matches the
                    // first item looked at.
                    match =
                        message == CB_FINDSTRINGEXACT
                            ? Cp1252CompareNoCase(item, wanted) == 0
                            : item.size() >= wanted.size() &&
                                  Cp1252CompareNoCase(item.substr(0, wanted.size()), wanted) == 0;
                }
                if (match)
                    found = i;
            }
            if (message == CB_SELECTSTRING && found != CB_ERR) {
                const ProgrammaticChange quiet(combo);
                combo->setCurrentIndex(found);
            }
            r = found;
            return true;
        }
        case CB_LIMITTEXT:
            if (st->edit != nullptr)
                ::SendMessage(st->edit, EM_LIMITTEXT, wParam, 0);
            r = st->edit != nullptr ? TRUE : CB_ERR;
            return true;
        case CB_GETEDITSEL: {
            if (line == nullptr) {
                r = CB_ERR;
                return true;
            }
            // Without a selection both ends are the cursor position.
            DWORD start = static_cast<DWORD>(line->cursorPosition());
            DWORD end = start;
            if (line->hasSelectedText()) {
                start = static_cast<DWORD>(line->selectionStart());
                end = start + static_cast<DWORD>(line->selectedText().size());
            }
            if (auto* out = reinterpret_cast<DWORD*>(wParam))
                *out = start;
            if (auto* out = reinterpret_cast<DWORD*>(lParam))
                *out = end;
            // The packed answer has 16 bits for each end; the pointers above receive the full
            // values.
            r = MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
            return true;
        }
        case CB_SETEDITSEL: {
            if (line == nullptr) {
                r = CB_ERR;
                return true;
            }
            // The halves are read as signed, so 0xFFFF means -1: as start it removes the
            // selection, as end it reaches to the end of the text. On a text of 5, start 2 and end
            // -1 select 3 characters from position 2.
            const int start = static_cast<SHORT>(LOWORD(lParam));
            int end = static_cast<SHORT>(HIWORD(lParam));
            const int length = static_cast<int>(line->text().size());
            if (start < 0) {
                line->deselect();
            } else {
                if (end < 0 || end > length)
                    end = length;
                // A start beyond the text is pulled back to its end, and an end before the start
                // selects nothing.
                const int from = std::min(start, length);
                line->setSelection(from, std::max(0, end - from));
            }
            r = TRUE;
            return true;
        }
        case CB_SHOWDROPDOWN:
            // Tested against dropped, so asking for the state the list is already in does nothing.
            if (wParam != 0 && !st->dropped)
                combo->showPopup();
            else if (wParam == 0 && st->dropped)
                combo->hidePopup();
            r = TRUE;
            return true;
        case CB_GETDROPPEDSTATE:
            r = st->dropped ? TRUE : FALSE;
            return true;
        case CB_GETDROPPEDCONTROLRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (out == nullptr) {
                r = CB_ERR;
                return true;
            }
            // The answer is in screen coordinates and starts at the top of the closed control, not
            // below it.
            const QPoint origin = combo->mapToGlobal(QPoint(0, 0));
            const int width = std::max(combo->width(), st->droppedWidth);
            const int height = std::max(combo->height(), st->droppedHeight);
            *out = RECT{origin.x(), origin.y(), origin.x() + width, origin.y() + height};
            r = TRUE;
            return true;
        }
        case CB_SETDROPPEDWIDTH:
            // A negative width becomes 0, which leaves the control's own width in force.
            st->droppedWidth = std::max(0, index);
            r = std::max(combo->width(), st->droppedWidth);
            return true;
        case CB_GETDROPPEDWIDTH:
            r = std::max(combo->width(), st->droppedWidth);
            return true;
        case CB_SETITEMHEIGHT: {
            const int height = static_cast<int>(lParam);
            if (height <= 0 || height > 255) {
                r = CB_ERR;
                return true;
            }
            // The owner is asked first, so that its answer cannot arrive after the height set
            // here.
            EnsureMeasured(hwnd);
            if ((st = State(hwnd)) == nullptr)
                return true;
            // Index -1 addresses the selection field. A valid index in a variable box sets that
            // row alone; otherwise the common row height changes.
            if (index == -1)
                st->fieldHeight = height;
            else if ((rec->style & CBS_OWNERDRAWVARIABLE) && valid)
                combo->setItemData(index, height, kHeightRole);
            else
                st->itemHeight = height;
            combo->update();
            r = CB_OKAY;
            return true;
        }
        case CB_GETITEMHEIGHT:
            EnsureMeasured(hwnd);
            if ((st = State(hwnd)) == nullptr)
                return true;
            // While no height has been set or measured, the font's row height is the answer.
            if (index == -1)
                r = st->fieldHeight > 0 ? st->fieldHeight : FontRowHeight(combo);
            else if ((rec->style & CBS_OWNERDRAWVARIABLE) && valid)
                r = combo->itemData(index, kHeightRole).toInt();
            else
                r = st->itemHeight > 0 ? st->itemHeight : FontRowHeight(combo);
            return true;
        case WM_COMMAND:
            // The edit part's own notifications become the combo box's: typing is told from its
            // signals, a change on a request message (a paste, a program's replacement) here;
            // the text the combo box sets itself is not reported.
            if (reinterpret_cast<HWND>(lParam) == st->edit && st->edit != nullptr) {
                if (EditChangingOnRequest() == st->edit) {
                    if (HIWORD(wParam) == EN_UPDATE)
                        NotifyParentCommand(hwnd, CBN_EDITUPDATE);
                    else if (HIWORD(wParam) == EN_CHANGE)
                        NotifyParentCommand(hwnd, CBN_EDITCHANGE);
                }
                // The edit's notifications end here whether or not one was passed on, so the
                // edit's own codes are not handed further.
                r = 0;
                return true;
            }
            return false;
        case WM_SETTEXT:
            if (st->edit != nullptr) {
                r = ::SendMessage(st->edit, WM_SETTEXT, 0, lParam);
                return true;
            }
            return false;
        case WM_SETFONT:
            st->font = reinterpret_cast<HFONT>(wParam);
            // A null font handle returns the widget to Qt's default font.
            combo->setFont(st->font != nullptr ? corvane::gdi::FontOf(st->font) : QFont());
            st->measured = false;
            r = 0;
            return true;
        case WM_GETFONT:
            r = reinterpret_cast<LRESULT>(st->font);
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // With an edit part the focus is the edit's (see the focus watch).
            if (st->edit == nullptr)
                FocusChanged(hwnd, message == WM_SETFOCUS);
            // Declined even after the parent has been notified, so the usual handling of the focus
            // still takes place.
            return false;
        case WM_DESTROY: {
            // The data is copied out before the first message, as an owner's handler may destroy
            // or change the combo box while the loop runs; the window is tested before each
            // further one. False lets the destruction carry on.
            std::vector<ULONG_PTR> data;
            for (int i = 0; i < combo->count(); ++i)
                data.push_back(DataOf(combo, i));
            for (size_t i = 0; i < data.size() && ::IsWindow(hwnd); ++i)
                SendDeleteItem(hwnd, static_cast<int>(i), data[i]);
            return false;
        }
        default:
            return false;
    }
}

// Has to be defined before the registrar, which takes its address while the program's static
// objects are being built.
const ControlClass kComboBoxClass{"ComboBox", CreateComboBox, AttachComboBox, ComboBoxProcedure};
const ControlClassRegistrar kRegisterComboBox(&kComboBoxClass);

}  // namespace
}  // namespace corvane::win
