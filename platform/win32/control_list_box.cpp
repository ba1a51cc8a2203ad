// The "ListBox" control class: a scroll area that paints the rows of its ListBoxModel itself,
// plain text or through WM_DRAWITEM, and answers the LB_* messages and the mouse and keyboard
// input that reaches its procedure.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/win32/gdi.h"
#include "platform/win32/internal/type_ahead.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/list_box_model.h"

namespace corvane::win {
namespace {

// The check box column of a check list box.
constexpr int kCheckBoxWidth = 16;
// Typed characters within this time make one prefix.

class ListBoxWidget : public QAbstractScrollArea {
public:
    // StrongFocus lets both Tab and a click move the focus here, which the keyboard handling
    // further down depends on.
    explicit ListBoxWidget(QWidget* parent) : QAbstractScrollArea(parent) {
        setFocusPolicy(Qt::StrongFocus);
        // Both branches of paintEvent fill the viewport themselves before drawing rows, so Qt's
        // own background fill is turned off.
        viewport()->setAutoFillBackground(false);
    }
    // Null until AttachListBox sets it. The event handlers look the state up through it on each
    // call and return quietly when there is none yet.
    HWND hwnd = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int, int) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Everything the control remembers about one window. AttachListBox creates it and hands it to the
// window record; the other functions fetch it with State(hwnd). A message sent to the parent can
// end in the window being destroyed, so a pointer to this struct has to be fetched again after
// such a call.
struct ListBoxState : ControlState {
    ListBoxModel model;
    // QPointer turns null when Qt deletes the widget, which is why the helpers test it before
    // asking for sizes or a repaint.
    QPointer<ListBoxWidget> widget;
    // The handle given by WM_SETFONT, stored but not deleted by this code. Null means the widget's
    // own font is used.
    HFONT font = nullptr;
    bool measured = false;  // the fixed row height is known for measuredWidth
    int measuredWidth = -1;
    bool heightSet = false;  // LB_SETITEMHEIGHT chose the row height of a plain list
    // Width in pixels that the rows can be scrolled across, set by LB_SETHORIZONTALEXTENT and kept
    // at 0 or more. At 0 there is nothing to scroll sideways.
    int extent = 0;
    std::vector<int> tabStops;  // dialog units
    bool checkBoxes = false;
    // Decides what ToggleCheck does to an item: the two AUTO styles change its state, the others
    // leave that to the parent.
    UINT checkStyle = BS_AUTOCHECKBOX;
    bool pressed = false;   // between a button down the list took and its button up
    bool tracking = false;  // the selection follows the mouse while pressed
    // Collects changes from the press and the drag after it, so that the parent gets a single
    // LBN_SELCHANGE when the button goes up.
    bool pressChanged = false;
    // The characters typed so far for the prefix search in Char.
    TypeAhead typed;
};

// Call this again after anything that may run the parent's code, such as SendMessage, SetFocus or
// a notification. A null result means the control is gone and the caller must stop.
ListBoxState* State(HWND hwnd) {
    return StateOf<ListBoxState>(hwnd);
}

// The signed step keeps -1 intact: a WPARAM with all bits set comes out as -1, the value that list
// box messages use for "no item".
int IndexParam(WPARAM wParam) {
    return static_cast<int>(static_cast<intptr_t>(wParam));
}

bool OwnerDraw(DWORD style) {
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Decides how an item's lParam is read throughout the control: as a text pointer when true, as
// bare item data when false. A list that is not owner-drawn has strings whatever its other bits
// say.
bool HasStrings(DWORD style) {
    return !OwnerDraw(style) || (style & LBS_HASSTRINGS);
}

ListSelection ModeOfStyle(DWORD style) {
    // Tested first, so a style carrying both bits gives an extended-selection list.
    if (style & LBS_EXTENDEDSEL)
        return ListSelection::kExtended;
    if (style & LBS_MULTIPLESEL)
        return ListSelection::kMultiple;
    return ListSelection::kSingle;
}

// The viewport leaves out the frame and any visible scroll bars, so this width changes when a bar
// appears or goes away.
int ClientWidth(const ListBoxState* st) {
    return st->widget ? st->widget->viewport()->width() : 0;
}

int ClientHeight(const ListBoxState* st) {
    return st->widget ? st->widget->viewport()->height() : 0;
}

// The horizontal bar works in pixels, so its value can be subtracted directly from row
// coordinates.
int XOffset(const ListBoxState* st) {
    return st->widget ? st->widget->horizontalScrollBar()->value() : 0;
}

QFont FontOfList(const ListBoxState* st) {
    // A font from WM_SETFONT wins. Without one the widget's font is used, and the application font
    // if the widget is gone.
    if (st->font != nullptr)
        return corvane::gdi::FontOf(st->font);
    return st->widget ? st->widget->font() : QApplication::font();
}

int PlainRowHeight(const ListBoxState* st) {
    // The lower bound of 1 keeps a font that reports no height from producing rows of height zero.
    return std::max(1, QFontMetrics(FontOfList(st)).height());
}

// WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM go to the parent, which offers them to
// the control's own window object first (reflection).
LRESULT SendOwnerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window may already have been destroyed by an earlier message. With no parent the answer
    // is 0, which WM_COMPAREITEM reads as "equal".
    const HWND parent = ::IsWindow(hwnd) ? ::GetParent(hwnd) : nullptr;
    return parent != nullptr ? ::SendMessage(parent, message, wParam, lParam) : 0;
}

// Asks the owner for one row's height and returns at least 1. The send is synchronous, so the
// struct can live on the stack. The owner may change the list or destroy the window while
// answering, so callers must fetch the state again before storing the result.
int Measure(WindowRecord* rec, ListBoxState* st, int index, ULONG_PTR data) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(rec->id);
    mis.itemID = static_cast<UINT>(index);
    mis.itemWidth = static_cast<UINT>(std::max(0, ClientWidth(st)));
    // Filled in beforehand, so an owner that leaves itemHeight alone gets a row as high as the
    // font.
    mis.itemHeight = static_cast<UINT>(PlainRowHeight(st));
    mis.itemData = data;
    SendOwnerMessage(rec->hwnd, WM_MEASUREITEM, static_cast<WPARAM>(rec->id),
                     reinterpret_cast<LPARAM>(&mis));
    return std::max(1, static_cast<int>(mis.itemHeight));
}

// The row heights as the style and the owner want them; asks the owner once per width.
void EnsureMeasured(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    ListBoxState* st = State(hwnd);
    if (rec == nullptr || st == nullptr || st->widget == nullptr)
        return;
    const int width = ClientWidth(st);
    // A changed client width makes the cached heights stale, since itemWidth is part of the
    // question put to the owner. WM_SETFONT clears the flag for the same effect.
    if (st->measured && st->measuredWidth == width)
        return;
    // Set before the owner is asked. If its WM_MEASUREITEM handler sends a message that also
    // measures, such as LB_GETITEMHEIGHT, the nested call returns here instead of asking again
    // without end.
    st->measured = true;
    st->measuredWidth = width;
    const DWORD style = rec->style;
    st->model.SetVariable((style & LBS_OWNERDRAWVARIABLE) != 0);
    if (style & LBS_OWNERDRAWFIXED) {
        // One answer serves all rows of a fixed list, so the owner is asked about item 0 with no
        // item data, even when the list is empty.
        const int h = Measure(rec, st, 0, 0);
        if ((st = State(hwnd)) != nullptr)
            st->model.SetItemHeight(h);
    } else if (style & LBS_OWNERDRAWVARIABLE) {
        st->model.SetItemHeight(PlainRowHeight(st));
        // The state and the count are read again on each pass because the owner's handler can add
        // or remove rows between two measurements. The index is checked once more before the
        // height is stored.
        for (int i = 0; (st = State(hwnd)) != nullptr && i < st->model.Count(); ++i) {
            const int h = Measure(rec, st, i, st->model.Item(i).data);
            if ((st = State(hwnd)) != nullptr && st->model.Valid(i))
                st->model.Item(i).height = h;
        }
    } else if (!st->heightSet) {
        // A plain list follows its font unless LB_SETITEMHEIGHT has chosen a height, which then
        // survives changes of width.
        st->model.SetItemHeight(PlainRowHeight(st));
    }
}

// Copies the model's scroll position and limits to the Qt scroll bars. The vertical bar counts
// rows, the horizontal one pixels.
void UpdateScrollBars(ListBoxState* st, DWORD style) {
    ListBoxWidget* w = st->widget;
    if (w == nullptr)
        return;
    const ProgrammaticChange quiet(w->verticalScrollBar());
    const int h = ClientHeight(st);
    const int maxTop = st->model.MaxTopIndex(h);
    QScrollBar* v = w->verticalScrollBar();
    // The range has to come before the value, because Qt limits a new value to the current range
    // and would cut off a top row beyond the old maximum.
    v->setRange(0, maxTop);
    v->setPageStep(std::max(1, st->model.FullRowsInView(h)));
    v->setValue(st->model.TopIndex());
    const bool disableNoScroll = (style & LBS_DISABLENOSCROLL) != 0;
    // Without WS_VSCROLL the bar stays hidden even if rows do not fit. LBS_DISABLENOSCROLL keeps
    // it on view when they all do.
    w->setVerticalScrollBarPolicy(!(style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOff
                                  : disableNoScroll     ? Qt::ScrollBarAlwaysOn
                                                        : Qt::ScrollBarAsNeeded);
    // This matters for LBS_DISABLENOSCROLL, where a bar with nothing to scroll remains visible but
    // disabled.
    v->setEnabled(maxTop > 0);
    QScrollBar* hbar = w->horizontalScrollBar();
    const ProgrammaticChange quietH(hbar);
    // With an extent of 500 and a client width of 300 the bar runs from 0 to 200. An extent that
    // fits gives 0, not a negative range.
    const int extra = std::max(0, st->extent - ClientWidth(st));
    hbar->setRange(0, extra);
    hbar->setPageStep(std::max(1, ClientWidth(st)));
    w->setHorizontalScrollBarPolicy(!(style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOff
                                    : disableNoScroll     ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAsNeeded);
}

// The closing step after a change to rows, style or selection. The bars are brought up to date at
// once, while update() queues the painting, so several changes in a row share one paintEvent.
void Refresh(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    ListBoxState* st = State(hwnd);
    if (rec == nullptr || st == nullptr || st->widget == nullptr)
        return;
    UpdateScrollBars(st, rec->style);
    st->widget->viewport()->update();
}

// For selection and double-click codes, which a list without LBS_NOTIFY keeps to itself. Focus and
// check changes bypass this test and call NotifyParentCommand directly.
void Notify(WindowRecord* rec, UINT code) {
    if (rec->style & LBS_NOTIFY)
        NotifyParentCommand(rec->hwnd, code);
}

RECT ItemRect(const ListBoxState* st, int index) {
    // The result is in client coordinates and moves with both scroll positions. With a client
    // width of 300, an extent of 500 and a horizontal offset of 50, the row runs from -50 to 450.
    const int top = st->model.RowTop(index);
    const int x = XOffset(st);
    return RECT{-x, top, std::max(ClientWidth(st), st->extent) - x,
                top + st->model.RowHeight(index)};
}

// Works from copied values because the item has already left the model when this is called.
void SendDeleteItem(HWND hwnd, int id, int index, ULONG_PTR data) {
    // Items whose data is 0 are dropped without telling the owner.
    if (data == 0)
        return;
    DELETEITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(id);
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = hwnd;
    dis.itemData = data;
    SendOwnerMessage(hwnd, WM_DELETEITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis));
}

// LB_ADDSTRING (sorted by LBS_SORT) and LB_INSERTSTRING (never sorted).
LRESULT AddItem(WindowRecord* rec, int index, LPARAM lParam, bool add) {
    // Builds the item, finds its place, inserts it, and measures it if rows vary in height. Both
    // the comparison and the measurement can call into the parent, so the state is fetched again
    // after each of them. Returns the index the item got, or LB_ERR.
    const HWND hwnd = rec->hwnd;
    ListBoxState* st = State(hwnd);
    ListBoxItem item;
    const DWORD style = rec->style;
    if (HasStrings(style)) {
        const auto* text = reinterpret_cast<LPCSTR>(lParam);
        // A null pointer adds an item with empty text instead of being refused.
        item.text = text != nullptr ? text : "";
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    int at = index;
    if (add && (style & LBS_SORT)) {
        if (HasStrings(style)) {
            // Text is ordered without regard to case, in the code page the strings are stored in,
            // so no message goes out and st stays usable.
            at = st->model.SortedPosition(item, [](const ListBoxItem& a, const ListBoxItem& b) {
                return Cp1252CompareNoCase(a.text, b.text);
            });
        } else {
            const int id = rec->id;
            ListBoxModel& model = st->model;
            // A sorted list without strings cannot order its items itself, so the owner is asked
            // through WM_COMPAREITEM for each comparison that the search makes.
            at = model.SortedPosition(item, [&](const ListBoxItem& a, const ListBoxItem& b) {
                COMPAREITEMSTRUCT cis{};
                cis.CtlType = ODT_LISTBOX;
                cis.CtlID = static_cast<UINT>(id);
                cis.hwndItem = hwnd;
                // The new item has no index yet, so -1 marks it and the owner has to go by
                // itemData1.
                cis.itemID1 = static_cast<UINT>(-1);
                cis.itemData1 = a.data;
                // The index comes from the distance to the first item. This holds as long as the
                // model passes its own stored item as the second argument and keeps the items in
                // one contiguous array.
                cis.itemID2 = static_cast<UINT>(&b - &model.Item(0));
                cis.itemData2 = b.data;
                return static_cast<int>(SendOwnerMessage(
                    hwnd, WM_COMPAREITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&cis)));
            });
            if ((st = State(hwnd)) == nullptr)
                return LB_ERR;
        }
    } else if (add) {
        // An unsorted LB_ADDSTRING goes to the end, for which -1 stands. LB_INSERTSTRING keeps the
        // index it was given.
        at = -1;
    }
    // Copied before the item is moved into the model, because the measurement below still needs
    // it.
    const ULONG_PTR data = item.data;
    const int inserted = st->model.Insert(at, std::move(item));
    if (inserted < 0)
        return LB_ERR;
    if ((style & LBS_OWNERDRAWVARIABLE) && st->widget != nullptr) {
        // Only the new row is measured; the heights already known for the others stay as they are.
        const int h = Measure(rec, st, inserted, data);
        if ((st = State(hwnd)) == nullptr)
            return LB_ERR;
        // The owner may have removed rows while it was measuring, so the index is checked before
        // it is used.
        if (st->model.Valid(inserted))
            st->model.Item(inserted).height = h;
    }
    Refresh(hwnd);
    return inserted;
}

void ResetContent(WindowRecord* rec) {
    const HWND hwnd = rec->hwnd;
    ListBoxState* st = State(hwnd);
    if (st == nullptr)
        return;
    // The data is copied and the model emptied before the owner hears about it. A WM_DELETEITEM
    // handler that queries the list therefore finds it empty, not half deleted. The index sent is
    // the item's former position.
    std::vector<ULONG_PTR> data;
    for (int i = 0; i < st->model.Count(); ++i)
        data.push_back(st->model.Item(i).data);
    st->model.Clear();
    for (size_t i = 0; i < data.size(); ++i)
        SendDeleteItem(hwnd, rec->id, static_cast<int>(i), data[i]);
    Refresh(hwnd);
}

// Where a click lands: the check box of an item or the item.
void ToggleCheck(WindowRecord* rec, ListBoxState* st, int index) {
    // The index must be valid. Both callers, the mouse and the space bar, check that and also that
    // the item is enabled.
    ListBoxItem& item = st->model.Item(index);
    switch (st->checkStyle) {
        case BS_AUTOCHECKBOX:
            // Two states: whatever is not checked becomes checked, so an indeterminate item goes
            // to checked first.
            item.check = item.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            break;
        case BS_AUTO3STATE:
            // Steps through unchecked (0), checked (1) and indeterminate (2), then back: (2 + 1) %
            // 3 is 0.
            item.check = (item.check + 1) % 3;
            break;
        default:
            break;  // the program decides
    }
    if (st->widget != nullptr)
        st->widget->viewport()->update();
    // Sent for the non-automatic styles too, so the parent can answer with LBM_SETCHECK. It comes
    // last because the handler may destroy the window, after which the item and st must not be
    // touched.
    NotifyParentCommand(rec->hwnd, CLBN_CHKCHANGE);
}

LRESULT MouseDown(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = rec->hwnd;
    // Taking the focus sends messages to this window and others, so it happens before any state is
    // fetched.
    if (::GetFocus() != hwnd)
        ::SetFocus(hwnd);
    EnsureMeasured(hwnd);
    ListBoxState* st = State(hwnd);
    // Setting the focus and measuring can both run the parent's code, so the record passed in is
    // looked up again along with the state.
    rec = FindRecord(hwnd);
    if (st == nullptr || rec == nullptr)
        return 0;
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    const ListHit hit = st->model.HitTest(x, y, ClientWidth(st), ClientHeight(st));
    // A press on a disabled item, or where there is no item, is swallowed: no selection, no
    // capture and no notification follow.
    if (hit.index < 0 || !st->model.Item(hit.index).enabled)
        return 0;
    const bool shift = (wParam & MK_SHIFT) != 0;
    const bool ctrl = (wParam & MK_CONTROL) != 0;
    const ListChange change = st->model.Click(hit.index, shift, ctrl);
    st->pressed = true;
    // In a multiple-selection list a moved caret counts as a change even if the selection stayed
    // the same, the same rule that AfterUserChange applies to keys.
    st->pressChanged =
        change.selection || (change.caret && st->model.Mode() == ListSelection::kMultiple);
    // In a multiple-selection list a click acts on one item and dragging does nothing further. The
    // other two modes follow the mouse.
    st->tracking = st->model.Mode() != ListSelection::kMultiple;
    st->model.EnsureVisible(hit.index, ClientHeight(st));
    // With the capture, moves and the button release still arrive here when the mouse has left the
    // list, so the drag can end properly.
    if (st->tracking)
        ::SetCapture(hwnd);
    Refresh(hwnd);
    // Adding the offset turns x into a position within the row: scrolled by 10, a click at 4 gives
    // 14 and hits the box, while one at 8 gives 18 and misses. The test on y rules out a click
    // below the row, for which the hit test may still name an item.
    if (st->checkBoxes && x + XOffset(st) < kCheckBoxWidth && y < ItemRect(st, hit.index).bottom)
        ToggleCheck(rec, st, hit.index);
    // ToggleCheck may have run the parent's code, hence the new lookup. A double click has by now
    // been treated as an ordinary press, so LBN_DBLCLK goes out before the LBN_SELCHANGE that
    // waits for the button release.
    if (message == WM_LBUTTONDBLCLK && (rec = FindRecord(hwnd)) != nullptr)
        Notify(rec, LBN_DBLCLK);
    return 0;
}

void MouseMove(WindowRecord* rec, LPARAM lParam) {
    ListBoxState* st = State(rec->hwnd);
    if (st == nullptr || !st->tracking)
        return;
    const int y = GET_Y_LPARAM(lParam);
    const int h = ClientHeight(st);
    // x is passed as 0 because sideways movement does not matter in a drag. y is held inside the
    // client area: at a height of 100, 130 becomes 99 and -5 becomes 0. The inner max keeps the
    // clamp bounds in order when the height is 0.
    const ListHit hit =
        st->model.HitTest(0, std::clamp(y, 0, std::max(0, h - 1)), ClientWidth(st), h);
    int index = hit.index;
    // Dragging past an edge scrolls one row at a time.
    if (y < 0 && st->model.TopIndex() > 0)
        index = st->model.TopIndex() - 1;
    // Dragging across a disabled item leaves the selection where it was.
    if (index < 0 || !st->model.Item(index).enabled)
        return;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    // An extended list handles the drag like a Shift move, stretching the range from its anchor. A
    // single-selection list simply selects the row under the mouse.
    const ListChange change = st->model.Mode() == ListSelection::kExtended
                                  ? st->model.MoveTo(index, true, ctrl)
                                  : st->model.Click(index, false, false);
    // Once set it stays set, so dragging away and back to the starting row still counts as a
    // change at button up.
    st->pressChanged = st->pressChanged || change.selection;
    st->model.EnsureVisible(index, h);
    if (change.any())
        Refresh(rec->hwnd);
}

// Ends a press. Besides the button release, losing the focus or the capture also leads here, and
// the pressed flag makes sure that only the first of them has any effect.
void MouseUp(WindowRecord* rec) {
    const HWND hwnd = rec->hwnd;
    ListBoxState* st = State(hwnd);
    if (st == nullptr || !st->pressed)
        return;
    // The flags are copied and cleared before the capture is released. ReleaseCapture sends
    // WM_CAPTURECHANGED back to this window, and that handler must find the press already over.
    const bool changed = st->pressChanged;
    const bool tracking = st->tracking;
    st->pressed = false;
    st->tracking = false;
    st->pressChanged = false;
    // If another window has taken the capture in the meantime it is left alone.
    if (tracking && ::GetCapture() == hwnd)
        ::ReleaseCapture();
    // The one LBN_SELCHANGE for the whole press and drag, sent last because the parent may do
    // anything in reply.
    if (changed && (rec = FindRecord(hwnd)) != nullptr)
        Notify(rec, LBN_SELCHANGE);
}

// Keys outside this list make KeyDown answer false, so they remain available to other handling.
bool IsNavigationKey(UINT vk) {
    switch (vk) {
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
        case VK_SPACE:
            return true;
        default:
            return false;
    }
}

// After a user action: scroll the caret into view, repaint, tell the parent.
void AfterUserChange(HWND hwnd, const ListChange& change) {
    ListBoxState* st = State(hwnd);
    if (st == nullptr)
        return;
    // Done even when nothing changed, so a key press brings a caret that was scrolled out of sight
    // back into view.
    st->model.EnsureVisible(st->model.Caret(), ClientHeight(st));
    Refresh(hwnd);
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr)
        return;
    // A multiple-selection list reports every caret move, as the system does.
    if (change.selection || (change.caret && st->model.Mode() == ListSelection::kMultiple))
        Notify(rec, LBN_SELCHANGE);
}

// Returns true when the key has been dealt with. That includes the cases where the window vanished
// while the parent was answering, since nothing is left to handle it then.
bool KeyDown(WindowRecord* rec, UINT vk) {
    const HWND hwnd = rec->hwnd;
    ListBoxState* st = State(hwnd);
    if (st == nullptr)
        return false;
    if (rec->style & LBS_WANTKEYBOARDINPUT) {
        const HWND parent = ::GetParent(hwnd);
        // A list without a caret reports position 0, because -1 would turn into 65535 in the high
        // word.
        const int caret = std::max(st->model.Caret(), 0);
        const LRESULT answer =
            parent == nullptr
                ? -1
                : ::SendMessage(parent, WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(vk), caret),
                                reinterpret_cast<LPARAM>(hwnd));
        // -2 means that the parent has done all the work. An answer of 0 or more is the item to
        // move to, and -1, also assumed without a parent, lets the list handle the key as usual.
        if ((st = State(hwnd)) == nullptr || answer == -2)
            return true;
        if (answer >= 0) {
            AfterUserChange(hwnd, st->model.MoveTo(static_cast<int>(answer), false, false));
            return true;
        }
    }
    if (!IsNavigationKey(vk))
        return false;
    EnsureMeasured(hwnd);
    if ((st = State(hwnd)) == nullptr)
        return true;
    // With check boxes the space bar toggles the caret item instead of selecting it. The key
    // counts as handled even if that item is disabled or there is no caret.
    if (vk == VK_SPACE && st->checkBoxes) {
        const int caret = st->model.Caret();
        if (st->model.Valid(caret) && st->model.Item(caret).enabled)
            ToggleCheck(rec, st, caret);
        return true;
    }
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    // The number of whole rows in view is the page size for Page Up and Page Down.
    const ListChange change =
        st->model.Key(vk, shift, ctrl, st->model.FullRowsInView(ClientHeight(st)));
    AfterUserChange(hwnd, change);
    return true;
}

bool Char(WindowRecord* rec, WPARAM ch) {
    const HWND hwnd = rec->hwnd;
    ListBoxState* st = State(hwnd);
    // Control characters such as Enter, Tab and Escape lie below 0x20 and are passed on. A list
    // without strings has no text to search.
    if (st == nullptr || ch < 0x20 || !HasStrings(rec->style))
        return false;
    const std::string& prefix = st->typed.Add(static_cast<char>(ch));
    const int caret = st->model.Caret();
    // The search begins with the row after "from". A continued prefix starts one earlier so that
    // the current row can match again: with the caret at 3, from is 2 and row 3 is tried first. A
    // new prefix uses 3 and tries row 4 first, so repeating a letter moves on.
    const int from = st->typed.Continues() ? caret - 1 : caret;
    // With no caret, a continued prefix would give -2, which is raised to -1, the start of the
    // list.
    const int found = st->model.FindPrefix(from < -1 ? -1 : from, prefix);
    // The character still counts as handled when nothing matches, and the selection stays put.
    if (found < 0)
        return true;
    AfterUserChange(hwnd, st->model.MoveTo(found, false, false));
    return true;
}

// LB_DIR: files of a folder matching a pattern; folders as "[name]" with DDL_DIRECTORY.
LRESULT AddDirectory(WindowRecord* rec, UINT attributes, LPCSTR wildcard) {
    const HWND hwnd = rec->hwnd;
    std::string stored = wildcard != nullptr ? wildcard : "*.*";
    // Qt splits paths at forward slashes. "C:\data\*.txt" becomes the folder "C:/data" and the
    // pattern "*.txt".
    std::replace(stored.begin(), stored.end(), '\\', '/');
    const QFileInfo info(QStringFromCp1252(stored));
    QString folder = info.path();
    QString pattern = info.fileName();
    // Happens when the path ends in a separator and so names a folder without a pattern.
    if (pattern.isEmpty())
        pattern = QStringLiteral("*");
    // On Windows "*.*" matches names without a dot too, but Qt's wildcard would insist on the dot.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists())
        return LB_ERR;
    const bool exclusive = (attributes & DDL_EXCLUSIVE) != 0;
    // The names are gathered completely before the first is added, because adding can send
    // messages to the parent.
    std::vector<std::string> names;
    // DDL_EXCLUSIVE with only folders (or drives) asked lists no files.
    const bool onlyFolders =
        (attributes & (DDL_DIRECTORY | DDL_DRIVES)) != 0 &&
        (attributes & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE)) == 0;
    if (!(exclusive && onlyFolders)) {
        QDir::Filters filters = QDir::Files;
        // Either attribute admits both hidden and system files; the two are not told apart.
        if (attributes & (DDL_HIDDEN | DDL_SYSTEM))
            filters |= QDir::Hidden | QDir::System;
        for (const QFileInfo& f :
             dir.entryInfoList({pattern}, filters, QDir::Name | QDir::IgnoreCase)) {
            // DDL_READONLY narrows the list to read-only files only together with DDL_EXCLUSIVE.
            // Without it, writable files are listed as well.
            if ((attributes & DDL_READONLY) && exclusive && f.isWritable())
                continue;
            names.push_back(Cp1252FromQString(f.fileName()));
        }
    }
    if (attributes & DDL_DIRECTORY) {
        // The "." entry is left out but ".." is kept, giving a "[..]" row that leads to the parent
        // folder. A root has no parent, so ".." is dropped there.
        QDir::Filters filters = QDir::Dirs | QDir::NoDot;
        if (dir.isRoot())
            filters |= QDir::NoDotDot;
        if (attributes & DDL_HIDDEN)
            filters |= QDir::Hidden;
        // The caller's pattern applies to files only, so folders are listed whatever their names
        // are.
        for (const QFileInfo& d :
             dir.entryInfoList({QStringLiteral("*")}, filters, QDir::Name | QDir::IgnoreCase))
            names.push_back("[" + Cp1252FromQString(d.fileName()) + "]");
    }
    // Remains the answer when nothing matched. Otherwise the index of the name added last is
    // returned.
    LRESULT last = LB_ERR;
    for (const std::string& name : names) {
        // Adding the previous name may have called the owner, so the record is looked up again for
        // the next one.
        rec = FindRecord(hwnd);
        if (rec == nullptr)
            return LB_ERR;
        // Adding with true lets LBS_SORT decide the place, so in a sorted list files and folders
        // end up mixed by text.
        last = AddItem(rec, -1, reinterpret_cast<LPARAM>(name.c_str()), true);
    }
    return last;
}

QWidget* CreateListBox(const CREATESTRUCT&, QWidget* parent) {
    return new ListBoxWidget(parent);
}

// Second half of the creation: the widget exists and its window record is known, so the two can be
// tied together and the state set up.
void AttachListBox(WindowRecord* rec, const CREATESTRUCT&) {
    auto* widget = dynamic_cast<ListBoxWidget*>(rec->widget.data());
    if (widget == nullptr)
        return;
    // Has to be set before events can do anything useful, as the widget's handlers find the state
    // and the record through it.
    widget->hwnd = rec->hwnd;
    auto state = std::make_unique<ListBoxState>();
    state->widget = widget;
    state->model.SetMode(ModeOfStyle(rec->style));
    // Gives the model a usable row height right away, before the first EnsureMeasured.
    state->model.SetItemHeight(PlainRowHeight(state.get()));
    // Ownership passes to the record here and the local pointer is empty afterwards. The Refresh
    // below then finds the state through the window handle.
    SetControlState(rec, std::move(state));
    if (!(rec->style & WS_BORDER))
        widget->setFrameShape(QFrame::NoFrame);
    Refresh(rec->hwnd);
}

// Qt calls this when a scroll bar value changes. The pixel deltas are ignored because the vertical
// bar counts rows: the model takes its top row from the bar and the whole viewport is repainted.
void ListBoxWidget::scrollContentsBy(int, int) {
    ListBoxState* st = State(hwnd);
    if (st != nullptr)
        st->model.SetTopIndex(verticalScrollBar()->value(), viewport()->height());
    viewport()->update();
}

void ListBoxWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize can arrive before AttachListBox has stored the state; then there is nothing to
    // adjust.
    if (ListBoxState* st = State(hwnd)) {
        // The same top row is given to the model again with the new height, because how far the
        // list may scroll depends on how many rows fit. The scroll bars are computed from the
        // result.
        st->model.SetTopIndex(st->model.TopIndex(), viewport()->height());
        Refresh(hwnd);
    }
}

// Text with tab stops (LBS_USETABSTOPS): each tab moves to the next stop.
void DrawTabbedText(QPainter& p, const QRect& rect, const QString& text,
                    const std::vector<int>& stops, bool useTabs) {
    const QFontMetrics fm(p.font());
    // Stops are given in quarters of an average character, hence the division by 4 below. With a
    // width of 6, a stop at 32 lies at 32 * 6 / 4 = 48 pixels.
    const int dlu = std::max(1, fm.averageCharWidth());  // 4 dialog units per average char
    const QStringList parts = text.split(QLatin1Char('\t'));
    int x = rect.left();
    for (int k = 0; k < parts.size(); ++k) {
        if (k > 0) {
            const int rel = x - rect.left();
            int next = 0;
            // No stops, or a list without LBS_USETABSTOPS, means evenly spaced tabs of 32 units. A
            // single stop is taken as the distance between evenly spaced tabs.
            if (!useTabs || stops.empty() || stops.size() == 1) {
                const int every = (useTabs && stops.size() == 1 ? stops[0] : 32) * dlu / 4;
                // Goes to the next multiple beyond the text: at a spacing of 48, both 48 and 50
                // lead to 96. A spacing of 0 would divide by zero, so the tab then has no width.
                next = every > 0 ? (rel / every + 1) * every : rel;
            } else {
                next = -1;
                // The first stop to the right of the text is taken, which relies on ascending
                // stops. With a character width of 6, stops 20 and 60 lie at 30 and 90 pixels, so
                // text ending at 35 continues at 90.
                for (int s : stops) {
                    const int px = s * dlu / 4;
                    if (px > rel) {
                        next = px;
                        break;
                    }
                }
                // Beyond the last stop a tab is as wide as one space, so the parts do not run
                // together.
                if (next < 0)
                    next = rel + fm.horizontalAdvance(QLatin1Char(' '));
            }
            x = rect.left() + next;
        }
        // QRect::right() is the last pixel inside, so 1 is added to reach the right edge of the
        // row.
        p.drawText(QRect(x, rect.top(), rect.right() - x + 1, rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[k]);
        x += fm.horizontalAdvance(parts[k]);
    }
}

// Draws from the model's top row down to the bottom of the viewport. Measuring comes first,
// because it may call the owner and changes the row positions that the loops use.
void ListBoxWidget::paintEvent(QPaintEvent* event) {
    EnsureMeasured(hwnd);
    WindowRecord* rec = FindRecord(hwnd);
    ListBoxState* st = State(hwnd);
    if (rec == nullptr || st == nullptr)
        return;
    st->model.SetMode(ModeOfStyle(rec->style));
    const bool focused = ::GetFocus() == hwnd;
    const bool enabled = isEnabled();
    const int h = viewport()->height();
    const DWORD windowStyle = rec->style;
    if (OwnerDraw(windowStyle)) {
        // The owner paints through a DC on the client area, as in its WM_PAINT.
        corvane::gdi::PaintScope scope(viewport());
        const HDC dc = scope.dc();
        const HWND parent = ::GetParent(hwnd);
        HBRUSH brush = nullptr;
        // The colours the parent sets for the control serve every item, as on Windows.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // Both colours get their defaults before the parent is asked, so a parent that changes
        // just one of them leaves a sensible value in the other.
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        if (parent != nullptr)
            brush = reinterpret_cast<HBRUSH>(::SendMessage(parent, WM_CTLCOLORLISTBOX,
                                                           reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(hwnd)));
        // The parent's colour handler may have destroyed the window.
        if ((st = State(hwnd)) == nullptr)
            return;
        const RECT client{0, 0, viewport()->width(), h};
        FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
        // Whatever the parent chose is read back here and set again before each item, since a
        // WM_DRAWITEM handler is free to leave other colours in the DC.
        const COLORREF itemText = GetTextColor(dc);
        const COLORREF itemBk = GetBkColor(dc);
        for (int i = st->model.TopIndex(); i < st->model.Count(); ++i) {
            const RECT rc = ItemRect(st, i);
            if (rc.top >= h)
                break;
            // Rows outside the area to be repainted are skipped, which spares the owner needless
            // WM_DRAWITEM messages.
            if (!event->region().intersects(
                    QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top)))
                continue;
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(rec->id);
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (st->model.Item(i).selected ? ODS_SELECTED : 0) |
                            (focused && i == st->model.Caret() ? ODS_FOCUS : 0) |
                            (enabled ? 0 : ODS_DISABLED);
            dis.hwndItem = hwnd;
            dis.hDC = dc;
            dis.rcItem = rc;
            dis.itemData = st->model.Item(i).data;
            // Selected again for each row because the owner may have left a different font in the
            // DC after the previous one.
            if (st->font != nullptr)
                SelectObject(dc, st->font);
            SetTextColor(dc, itemText);
            SetBkColor(dc, itemBk);
            if (parent != nullptr)
                ::SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(rec->id),
                              reinterpret_cast<LPARAM>(&dis));
            // The owner ran its own code, so both pointers are fetched again before the next row
            // uses them.
            if ((st = State(hwnd)) == nullptr || (rec = FindRecord(hwnd)) == nullptr)
                return;
        }
        return;
    }
    // The plain painting below sends nothing to the parent, so st and the item references stay
    // usable throughout the loop.
    QPainter p(viewport());
    p.setFont(FontOfList(st));
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(),
               pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Base));
    const int textIndent = st->checkBoxes ? kCheckBoxWidth : 0;
    for (int i = st->model.TopIndex(); i < st->model.Count(); ++i) {
        const RECT rc = ItemRect(st, i);
        if (rc.top >= h)
            break;
        const QRect row(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        const ListBoxItem& item = st->model.Item(i);
        if (st->checkBoxes) {
            QStyleOptionButton box;
            // The box is 13 pixels square and centred in the row: a row of height 20 puts it 3
            // pixels down. One pixel at the left keeps it inside the 16 pixel column.
            box.rect = QRect(row.left() + 1, row.top() + (row.height() - 13) / 2, 13, 13);
            box.state = (item.check == BST_CHECKED         ? QStyle::State_On
                         : item.check == BST_INDETERMINATE ? QStyle::State_NoChange
                                                           : QStyle::State_Off) |
                        (enabled && item.enabled ? QStyle::State_Enabled : QStyle::State_None);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
        }
        // Selection and focus rectangle start after the check box column, so the highlight does
        // not cover the box.
        QRect textRect = row.adjusted(textIndent, 0, 0, 0);
        QColor textColor = pal.color(
            enabled && item.enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        if (item.selected) {
            p.fillRect(textRect, pal.color(QPalette::Active, QPalette::Highlight));
            // Replaces the colour chosen above, so a selected item has highlighted text even when
            // it or the list is disabled.
            textColor = pal.color(QPalette::Active, QPalette::HighlightedText);
        }
        p.setPen(textColor);
        DrawTabbedText(p, textRect.adjusted(2, 0, 0, 0), QStringFromCp1252(item.text), st->tabStops,
                       (windowStyle & LBS_USETABSTOPS) != 0);
        if (focused && i == st->model.Caret()) {
            p.setPen(QPen(textColor, 1, Qt::DotLine));
            // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width
            // and height, so it is shrunk to stay within the row.
            p.drawRect(textRect.adjusted(0, 0, -1, -1));
        }
    }
}

bool ListBoxProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* result) {
    // Returning true means the message is dealt with here. Returning false leaves *result
    // untouched and lets other handling follow, as the focus and size cases do after their own
    // work.
    const HWND hwnd = rec->hwnd;
    ListBoxState* st = State(hwnd);
    if (st == nullptr)
        return false;
    // The selection style may have changed since the last message (ModifyStyle).
    st->model.SetMode(ModeOfStyle(rec->style));
    LRESULT& r = *result;
    // Belongs to the st fetched above. Once a case has called something that can reach the parent,
    // it must work with a freshly fetched state and leave this reference alone.
    ListBoxModel& model = st->model;
    const int index = IndexParam(wParam);
    switch (message) {
        case LB_ADDSTRING:
            r = AddItem(rec, -1, lParam, true);
            return true;
        case LB_INSERTSTRING:
            r = AddItem(rec, index, lParam, false);
            return true;
        case LB_DELETESTRING: {
            if (!model.Valid(index)) {
                r = LB_ERR;
                return true;
            }
            const ULONG_PTR data = model.Item(index).data;
            model.Remove(index);
            // The count is taken before the owner is told, since its WM_DELETEITEM handler could
            // change the list again.
            r = model.Count();
            SendDeleteItem(hwnd, rec->id, index, data);
            Refresh(hwnd);
            return true;
        }
        case LB_RESETCONTENT:
            ResetContent(rec);
            r = 0;
            return true;
        case LB_INITSTORAGE:
            // Nothing is reserved; the answer is the number of items that would fit after the
            // request.
            r = model.Count() + static_cast<int>(wParam);
            return true;
        case LB_GETCOUNT:
            r = model.Count();
            return true;
        case LB_GETTEXT:
        case LB_GETTEXTLEN: {
            if (!model.Valid(index)) {
                r = LB_ERR;
                return true;
            }
            const ListBoxItem& item = model.Item(index);
            if (!HasStrings(rec->style)) {
                // Lists without strings answer the item data.
                r = sizeof(ULONG_PTR);
                if (message == LB_GETTEXT && lParam != 0)
                    std::memcpy(reinterpret_cast<void*>(lParam), &item.data, sizeof item.data);
                return true;
            }
            // The length leaves out the terminating zero, while LB_GETTEXT copies it too. The
            // caller's buffer therefore needs one byte more than LB_GETTEXTLEN reports.
            r = static_cast<LRESULT>(item.text.size());
            if (message == LB_GETTEXT) {
                if (lParam == 0)
                    r = LB_ERR;
                else
                    std::memcpy(reinterpret_cast<char*>(lParam), item.text.c_str(),
                                item.text.size() + 1);
            }
            return true;
        }
        case LB_GETITEMDATA:
            r = model.Valid(index) ? static_cast<LRESULT>(model.Item(index).data) : LB_ERR;
            return true;
        case LB_SETITEMDATA:
            if (model.Valid(index))
                model.Item(index).data = static_cast<ULONG_PTR>(lParam);
            r = model.Valid(index) ? TRUE : LB_ERR;
            return true;
        case LB_GETSEL:
            r = model.Valid(index) ? (model.Item(index).selected ? 1 : 0) : LB_ERR;
            return true;
        case LB_SETSEL:
            // Here wParam is the on or off flag and lParam the item, the reverse of most messages
            // in this switch.
            r = model.SetSel(wParam != 0, static_cast<int>(lParam)) ? 0 : LB_ERR;
            Refresh(hwnd);
            return true;
        case LB_GETCURSEL: {
            const int cur = model.CurSel();
            r = cur >= 0 ? cur : LB_ERR;
            return true;
        }
        case LB_SETCURSEL:
            // Lists that allow several selected items use LB_SETSEL and the range messages
            // instead.
            if (model.Mode() != ListSelection::kSingle) {
                r = LB_ERR;
                return true;
            }
            // An index of -1 answers -1 either way, because LB_ERR has the same value.
            r = model.SetCurSel(index) ? index : LB_ERR;
            if (model.Valid(index)) {
                EnsureMeasured(hwnd);
                if ((st = State(hwnd)) == nullptr)
                    return true;
                st->model.EnsureVisible(index, ClientHeight(st));
            }
            Refresh(hwnd);
            return true;
        case LB_GETSELCOUNT:
            r = model.SelCount();
            return true;
        case LB_GETSELITEMS: {
            if (model.Mode() == ListSelection::kSingle) {
                r = LB_ERR;
                return true;
            }
            const std::vector<int> items = model.SelectedItems();
            auto* out = reinterpret_cast<int*>(lParam);
            // wParam is the capacity of the caller's array. With five items selected and room for
            // three, the first three are copied and 3 is returned; a null array gives 0.
            const size_t n =
                out == nullptr ? 0 : std::min(items.size(), static_cast<size_t>(wParam));
            std::copy_n(items.begin(), n, out);
            r = static_cast<LRESULT>(n);
            return true;
        }
        case LB_SELITEMRANGE:
            // Both ends are packed into lParam as 16-bit halves, so this message reaches items up
            // to 65535. LB_SELITEMRANGEEX has no such limit.
            r = model.SelectRange(wParam != 0, LOWORD(lParam), HIWORD(lParam)) ? 0 : LB_ERR;
            Refresh(hwnd);
            return true;
        case LB_SELITEMRANGEEX: {
            const int first = index;
            const int last = static_cast<int>(lParam);
            // The order of the ends carries the meaning: 2 to 5 selects those rows, 5 to 2
            // deselects them.
            r = model.SelectRange(first <= last, first, last) ? 0 : LB_ERR;
            Refresh(hwnd);
            return true;
        }
        case LB_GETCARETINDEX:
            // A list without a caret answers 0, not an error.
            r = model.Caret() >= 0 ? model.Caret() : 0;
            return true;
        case LB_SETCARETINDEX:
            if (!model.SetCaret(index)) {
                r = LB_ERR;
                return true;
            }
            EnsureMeasured(hwnd);
            if ((st = State(hwnd)) != nullptr)
                st->model.EnsureVisible(index, ClientHeight(st));
            Refresh(hwnd);
            r = 0;
            return true;
        case LB_GETANCHORINDEX:
            r = model.Anchor() >= 0 ? model.Anchor() : 0;
            return true;
        case LB_SETANCHORINDEX:
            r = model.SetAnchor(index) ? 0 : LB_ERR;
            return true;
        case LB_GETTOPINDEX:
            r = model.TopIndex();
            return true;
        case LB_SETTOPINDEX:
            EnsureMeasured(hwnd);
            if ((st = State(hwnd)) == nullptr)
                return true;
            r = st->model.SetTopIndex(index, ClientHeight(st)) ? 0 : LB_ERR;
            Refresh(hwnd);
            return true;
        case LB_GETITEMRECT: {
            EnsureMeasured(hwnd);
            if ((st = State(hwnd)) == nullptr)
                return true;
            auto* out = reinterpret_cast<RECT*>(lParam);
            // An empty list still answers the first row's place.
            if (out == nullptr ||
                (!st->model.Valid(index) && !(index == 0 && st->model.Count() == 0))) {
                r = LB_ERR;
                return true;
            }
            *out = ItemRect(st, index);
            r = 1;
            return true;
        }
        case LB_GETITEMHEIGHT:
            EnsureMeasured(hwnd);
            if ((st = State(hwnd)) == nullptr)
                return true;
            // Rows of variable height need a valid index. With a common height the index is
            // ignored.
            if (st->model.Variable())
                r = st->model.Valid(index) ? st->model.RowHeight(index) : LB_ERR;
            else
                r = st->model.ItemHeight();
            return true;
        case LB_SETITEMHEIGHT: {
            const int height = LOWORD(lParam);
            // Any measurement that is due has to happen before the new height is stored, or it
            // would overwrite it later.
            EnsureMeasured(hwnd);
            if ((st = State(hwnd)) == nullptr)
                return true;
            // Heights from 1 to 255 are accepted, the rest refused.
            if (height <= 0 || height > 255) {
                r = LB_ERR;
                return true;
            }
            if (st->model.Variable()) {
                if (!st->model.Valid(index)) {
                    r = LB_ERR;
                    return true;
                }
                st->model.Item(index).height = height;
            } else {
                st->model.SetItemHeight(height);
                st->heightSet = true;
            }
            // A new height changes how many rows fit, so the top row is set again against the new
            // limits.
            st->model.SetTopIndex(std::max(0, st->model.TopIndex()), ClientHeight(st));
            Refresh(hwnd);
            r = 0;
            return true;
        }
        case LB_ITEMFROMPOINT: {
            EnsureMeasured(hwnd);
            if ((st = State(hwnd)) == nullptr)
                return true;
            const ListHit hit = st->model.HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                                                  ClientWidth(st), ClientHeight(st));
            // The low word is the item, or 0xFFFF for none, and the high word tells whether the
            // point lay outside. Item 5 with the point outside gives 0x10005.
            r = MAKELONG(static_cast<WORD>(hit.index < 0 ? 0xFFFF : hit.index),
                         hit.outside ? 1 : 0);
            return true;
        }
        case LB_GETHORIZONTALEXTENT:
            r = st->extent;
            return true;
        case LB_SETHORIZONTALEXTENT:
            st->extent = std::max(0, index);
            Refresh(hwnd);
            r = 0;
            return true;
        case LB_SETCOLUMNWIDTH:
            r = 0;
            return true;
        case LB_SETTABSTOPS: {
            const auto* stops = reinterpret_cast<const int*>(lParam);
            // The old stops go in any case, so a count of 0 or a null array brings back the
            // default spacing.
            st->tabStops.clear();
            if (wParam == 1 && stops != nullptr)
                st->tabStops.push_back(stops[0]);
            else if (stops != nullptr)
                st->tabStops.assign(stops, stops + wParam);
            Refresh(hwnd);
            // The stops are stored even without LBS_USETABSTOPS, but DrawTabbedText ignores them
            // until the style is set, and the answer is FALSE.
            r = (rec->style & LBS_USETABSTOPS) ? TRUE : FALSE;
            return true;
        }
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
            int found = -1;
            if (!HasStrings(rec->style)) {
                // Without strings the item data is what is looked for.
                const int n = model.Count();
                for (int k = 1; k <= n && found < 0; ++k) {
                    // Starts after the given index, wraps round and tests that item last: with 5
                    // items and index 3 the order is 4, 0, 1, 2, 3. An index out of range starts
                    // at 0. In an empty list the loop does not run, so there is no division by
                    // zero.
                    const int i = ((index < -1 || index >= n ? -1 : index) + k) % n;
                    if (model.Item(i).data == static_cast<ULONG_PTR>(lParam))
                        found = i;
                }
            } else {
                const auto* text = reinterpret_cast<LPCSTR>(lParam);
                const std::string_view s = text != nullptr ? text : "";
                found = message == LB_FINDSTRINGEXACT ? model.FindExact(index, s)
                                                      : model.FindPrefix(index, s);
            }
            if (message == LB_SELECTSTRING && found >= 0) {
                if (model.Mode() == ListSelection::kSingle) {
                    model.SetCurSel(found);
                } else {
                    // In the other modes the found item is added to what is already selected.
                    model.SetSel(true, found);
                }
                EnsureMeasured(hwnd);
                // Only the local index and the new st are used from here on, since measuring may
                // have called the owner.
                if ((st = State(hwnd)) != nullptr)
                    st->model.EnsureVisible(found, ClientHeight(st));
                Refresh(hwnd);
            }
            r = found >= 0 ? found : LB_ERR;
            return true;
        }
        case LB_DIR:
            r = AddDirectory(rec, static_cast<UINT>(wParam), reinterpret_cast<LPCSTR>(lParam));
            return true;
        case LBM_SETCHECKBOXES:
            st->checkBoxes = wParam != 0;
            Refresh(hwnd);
            r = TRUE;
            return true;
        case LBM_GETCHECK:
            r = model.Valid(index) ? static_cast<LRESULT>(model.Item(index).check) : LB_ERR;
            return true;
        case LBM_SETCHECK:
            // The accepted range 0 to 2 covers unchecked, checked and indeterminate.
            if (!model.Valid(index) || lParam < 0 || lParam > 2) {
                r = LB_ERR;
                return true;
            }
            model.Item(index).check = static_cast<UINT>(lParam);
            Refresh(hwnd);
            r = 0;
            return true;
        case LBM_SETCHECKSTYLE:
            if (wParam != BS_CHECKBOX && wParam != BS_AUTOCHECKBOX && wParam != BS_3STATE &&
                wParam != BS_AUTO3STATE) {
                r = FALSE;
                return true;
            }
            st->checkStyle = static_cast<UINT>(wParam);
            r = TRUE;
            return true;
        case LBM_GETCHECKSTYLE:
            r = st->checkStyle;
            return true;
        case LBM_ENABLEITEM:
            if (!model.Valid(index)) {
                r = LB_ERR;
                return true;
            }
            model.Item(index).enabled = lParam != 0;
            Refresh(hwnd);
            r = 0;
            return true;
        case LBM_ISITEMENABLED:
            r = model.Valid(index) ? (model.Item(index).enabled ? TRUE : FALSE) : LB_ERR;
            return true;
        case LBM_GETCHECKBOXWIDTH:
            r = st->checkBoxes ? kCheckBoxWidth : 0;
            return true;
        case WM_SETFONT:
            st->font = reinterpret_cast<HFONT>(wParam);
            if (st->widget != nullptr)
                st->widget->setFont(st->font != nullptr ? corvane::gdi::FontOf(st->font)
                                                        : QApplication::font());
            // The old heights belong to the old font. Clearing both flags makes the next
            // EnsureMeasured work them out again, dropping a height set by LB_SETITEMHEIGHT.
            st->measured = false;
            st->heightSet = false;
            Refresh(hwnd);
            r = 0;
            return true;
        case WM_GETFONT:
            r = reinterpret_cast<LRESULT>(st->font);
            return true;
        case WM_SIZE:
            Refresh(hwnd);
            return false;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Losing the focus in the middle of a press ends it, so the change is still reported
            // and the capture released.
            if (message == WM_KILLFOCUS && st->pressed)
                MouseUp(rec);
            // MouseUp may have notified the parent, so the state is fetched again. The repaint
            // shows or removes the focus rectangle.
            if (ListBoxState* now = State(hwnd); now != nullptr && now->widget != nullptr)
                now->widget->viewport()->update();
            NotifyParentCommand(hwnd, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
            return false;
        case WM_ENABLE:
            if (st->widget != nullptr)
                st->widget->viewport()->update();
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            r = MouseDown(rec, message, wParam, lParam);
            return true;
        case WM_MOUSEMOVE:
            MouseMove(rec, lParam);
            return true;
        case WM_LBUTTONUP:
            MouseUp(rec);
            return true;
        case WM_CAPTURECHANGED:
            // The capture going to another window ends the drag. When MouseUp released it itself,
            // tracking is already false and nothing happens here.
            if (st->tracking && reinterpret_cast<HWND>(lParam) != hwnd)
                MouseUp(rec);
            return false;
        case WM_KEYDOWN:
            return KeyDown(rec, static_cast<UINT>(wParam));
        case WM_CHAR:
            return Char(rec, wParam);
        case WM_DESTROY: {
            // As in ResetContent, the model is emptied before the owner is told. The window is
            // tested before each message because a handler may finish it off, and there is no
            // repaint as it is going away.
            std::vector<ULONG_PTR> data;
            for (int i = 0; i < model.Count(); ++i)
                data.push_back(model.Item(i).data);
            model.Clear();
            for (size_t i = 0; i < data.size() && ::IsWindow(hwnd); ++i)
                SendDeleteItem(hwnd, rec->id, static_cast<int>(i), data[i]);
            return false;
        }
        default:
            return false;
    }
}

const ControlClass kListBoxClass{"ListBox", CreateListBox, AttachListBox, ListBoxProcedure};
// Objects in one source file are constructed from top to bottom, so the class description above is
// complete when its address is handed over at program start.
const ControlClassRegistrar kRegisterListBox(&kListBoxClass);

}  // namespace
}  // namespace corvane::win
