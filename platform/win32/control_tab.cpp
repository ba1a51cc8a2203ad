// The "SysTabControl32" control class.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTabBar>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/win32/image_lists.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/tab_control.h"

namespace corvane::win {
// Implements a tab control on top of Qt's tab bar: the window procedure answers TCM_ messages from
// the control's own item list and passes what is visible on to the strip. Items and strip tabs run
// in parallel, so an insert or delete changes both at the same index. The selection belongs to the
// control, and Qt's current tab is set from it with the signal kept quiet. A user's pick first
// asks the parent, looks the control up again, then changes the selection and reports it.
RECT AdjustTabRect(BOOL larger, RECT rect, int stripHeight) {
    constexpr int kFrame = 2;
    // One formula serves both directions, so they undo each other. With a strip 20 high, FALSE
    // turns (0, 0, 200, 100) into the page area (2, 22, 198, 98), and TRUE turns that back into
    // (0, 0, 200, 100).
    const int sign = larger ? -1 : 1;
    rect.left += sign * kFrame;
    rect.right -= sign * kFrame;
    rect.top += sign * (stripHeight + kFrame);
    rect.bottom -= sign * kFrame;
    return rect;
}

namespace {

// Windows' tabs have 6 by 3 pixels around their label; TCM_SETPADDING changes that.
constexpr int kDefaultPaddingX = 6;
// These defaults are the baseline tabSizeHint subtracts, so a strip with unchanged padding keeps
// exactly Qt's own size.
constexpr int kDefaultPaddingY = 3;

// Qt's tabs, sized as the program asked (TCM_SETITEMSIZE, TCM_SETPADDING, TCM_SETMINTABWIDTH).
class TabStrip : public QTabBar {
public:
    explicit TabStrip(QWidget* parent) : QTabBar(parent) {}

    QSize itemSize;           // 0 in a direction: Qt's own
    bool fixedWidth = false;  // TCS_FIXEDWIDTH / TCS_OWNERDRAWFIXED: the item width counts
    QSize padding{kDefaultPaddingX, kDefaultPaddingY};
    int minWidth = 0;

    // To be called after itemSize, padding or minWidth changes; without it the strip keeps the tab
    // sizes it has already laid out.
    void Relayout() {
        // Setting the icon size marks Qt's tab layout dirty.
        setIconSize(iconSize());
        updateGeometry();
        update();
    }

protected:
    // Starts from Qt's size and adds only the padding's difference from the default, on both
    // sides: a horizontal padding of 10 adds 2 * (10 - 6) = 8 pixels. A requested item size then
    // replaces that result.
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.rwidth() += 2 * (padding.width() - kDefaultPaddingX);
        size.rheight() += 2 * (padding.height() - kDefaultPaddingY);
        if (fixedWidth && itemSize.width() > 0)
            size.setWidth(itemSize.width());
        // Unlike the width, a requested height counts whether or not the tabs have a fixed width.
        if (itemSize.height() > 0)
            size.setHeight(itemSize.height());
        // The minimum is applied last, so it also wins over a fixed width: an item width of 40
        // with a minimum of 60 gives 60.
        size.setWidth(std::max(size.width(), minWidth));
        return size;
    }
};

// The control's own copy of an item. The text is in code page 1252 and converted for Qt when
// shown; an image of -1 means none.
struct TabItem {
    std::string text;
    int image = -1;
    DWORD state = 0;
    LPARAM param = 0;
};

// Position i in items is tab i in the strip. The strip pointer becomes null when Qt deletes the
// widget, hence the test before each use; the items can still be read and changed then.
class TabState : public ControlState {
public:
    QPointer<TabStrip> strip;
    std::vector<TabItem> items;
    HIMAGELIST images = nullptr;
    HWND toolTips = nullptr;
    // -1 means no item. InsertItem and DeleteItem shift both positions so that they stay on the
    // same item.
    int selected = -1;
    int focus = -1;

    int Count() const { return static_cast<int>(items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
};

// Callers test for null: the state is not there before AttachTab has set it, and Pick asks again
// after the parent has run.
TabState* TabOf(HWND hwnd) {
    return StateOf<TabState>(hwnd);
}

// Brings one tab's icon in line with its item and the current image list; an item without a usable
// image gets an empty icon, which clears the old one.
void ShowImage(TabState* s, int index) {
    if (!s->strip || !s->Valid(index))
        return;
    QIcon icon;
    const QImage image = ImageListImage(s->images, s->items[static_cast<size_t>(index)].image);
    if (!image.isNull()) {
        icon = QIcon(QPixmap::fromImage(image));
        // The icon size belongs to the whole strip, so the image shown last sets it for the other
        // tabs too.
        s->strip->setIconSize(image.size());
    }
    s->strip->setTabIcon(index, icon);
}

// Qt's current tab follows the control's selection (Qt has no "none": it keeps what it has).
void ShowSelection(TabState* s) {
    if (!s->strip || !s->Valid(s->selected))
        return;
    // Without this guard, setting the current tab would raise currentChanged, and AttachTab's
    // connection would take it for a pick by the user.
    const ProgrammaticChange quiet(s->strip);
    s->strip->setCurrentIndex(s->selected);
}

// The user (or TCM_SETCURFOCUS) picks a tab: the parent may refuse, then hears of it.
void Pick(HWND hwnd, int index) {
    TabState* s = TabOf(hwnd);
    if (s == nullptr)
        return;
    // Picking the selected item sends no notification, but Qt's current tab may have moved away
    // from it, so it is still shown again.
    if (!s->Valid(index) || index == s->selected) {
        ShowSelection(s);
        return;
    }
    NMHDR nm{};
    const bool refused = NotifyParent(hwnd, static_cast<UINT>(TCN_SELCHANGING), &nm) != 0;
    // The parent may have changed or destroyed the control meanwhile.
    s = TabOf(hwnd);
    if (s == nullptr)
        return;
    // Qt may already have moved its current tab when the pick came from currentChanged; showing
    // the selection again moves it back.
    if (refused || !s->Valid(index)) {
        ShowSelection(s);
        return;
    }
    // The new selection is stored before TCN_SELCHANGE goes out, so a parent that asks for
    // TCM_GETCURSEL in its handler gets the new index. The state is not touched after that call,
    // as the handler may destroy the control.
    s->selected = index;
    s->focus = index;
    ShowSelection(s);
    NMHDR changed{};
    NotifyParent(hwnd, static_cast<UINT>(TCN_SELCHANGE), &changed);
}

QWidget* CreateTab(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = static_cast<DWORD>(cs.style);
    auto* strip = new TabStrip(parent);
    // Keeps tabs at the width tabSizeHint gives instead of stretching them to fill the strip.
    strip->setExpanding(false);
    strip->setDrawBase(true);
    if (style & TCS_BOTTOM)
        strip->setShape((style & TCS_BUTTONS) ? QTabBar::TriangularSouth : QTabBar::RoundedSouth);
    strip->fixedWidth = (style & (TCS_FIXEDWIDTH | TCS_OWNERDRAWFIXED)) != 0;
    return strip;
}

void AttachTab(WindowRecord* rec, const CREATESTRUCT&) {
    auto state = std::make_unique<TabState>();
    // TabStrip has no Q_OBJECT macro, which qobject_cast would need.
    state->strip = dynamic_cast<TabStrip*>(rec->widget.data());
    // The connection captures the handle, not the state: Pick then finds the state itself and does
    // nothing if it is gone.
    const HWND hwnd = rec->hwnd;
    if (state->strip) {
        // Clicks are the procedure's; what else moves Qt's current tab (keys, the wheel) is
        // the user's pick too. The program's own changes are quiet.
        QObject::connect(state->strip.data(), &QTabBar::currentChanged, state->strip.data(),
                         [hwnd](int index) { Pick(hwnd, index); });
    }
    SetControlState(rec, std::move(state));
}

// Fills only the fields named in the mask. A text request without a usable buffer fails before the
// other fields are written.
BOOL GetItem(TabState* s, int index, TCITEMA* item) {
    if (item == nullptr || !s->Valid(index))
        return FALSE;
    const TabItem& it = s->items[static_cast<size_t>(index)];
    if (item->mask & TCIF_TEXT) {
        if (item->pszText == nullptr || item->pszText == LPSTR_TEXTCALLBACK ||
            item->cchTextMax <= 0)
            return FALSE;
        CopyTextOut(it.text, static_cast<WPARAM>(item->cchTextMax),
                    reinterpret_cast<LPARAM>(item->pszText));
    }
    if (item->mask & TCIF_IMAGE)
        item->iImage = it.image;
    if (item->mask & TCIF_PARAM)
        item->lParam = it.param;
    if (item->mask & TCIF_STATE)
        item->dwState = it.state & item->dwStateMask;
    return TRUE;
}

// The callback marker is not a real address and must not be read as a string; it gives an empty
// text, as null does.
std::string TextOfItem(const TCITEMA* item) {
    if (item->pszText == nullptr || item->pszText == LPSTR_TEXTCALLBACK)
        return std::string();
    return item->pszText;
}

// Changes only the fields named in the mask. The item must not be null and the index must be valid
// in both the list and the strip, which the callers see to.
void ApplyItem(TabState* s, int index, const TCITEMA* item) {
    TabItem& it = s->items[static_cast<size_t>(index)];
    if (item->mask & TCIF_TEXT) {
        it.text = TextOfItem(item);
        if (s->strip)
            s->strip->setTabText(index, QStringFromCp1252(it.text.c_str()));
    }
    if (item->mask & TCIF_IMAGE)
        it.image = item->iImage;
    if (item->mask & TCIF_PARAM)
        it.param = item->lParam;
    // Only the bits in dwStateMask change: state 3 with mask 1 and new state 0 becomes 2.
    if (item->mask & TCIF_STATE)
        it.state = (it.state & ~item->dwStateMask) | (item->dwState & item->dwStateMask);
    ShowImage(s, index);
}

// Returns the index the item really got, or -1. A position past the end appends: 10 in a control
// with 3 items becomes 3.
int InsertItem(TabState* s, int index, const TCITEMA* item) {
    if (item == nullptr || index < 0)
        return -1;
    index = std::min(index, s->Count());
    s->items.insert(s->items.begin() + index, TabItem{});
    if (s->strip) {
        // Qt makes the first tab of an empty strip current by itself, and that must not count as a
        // pick.
        const ProgrammaticChange quiet(s->strip);
        s->strip->insertTab(index, QString());
    }
    // The list entry and the tab must both exist by now, since ApplyItem reaches each of them by
    // index.
    ApplyItem(s, index, item);
    // The first item becomes the selection; a selection after the new item moves along.
    if (s->Count() == 1) {
        s->selected = 0;
        s->focus = 0;
    } else {
        // With item 2 selected, inserting at 1 or at 2 moves the selection to 3. A selection of -1
        // stays, because the index is never negative here.
        if (s->selected >= index)
            ++s->selected;
        if (s->focus >= index)
            ++s->focus;
    }
    ShowSelection(s);
    return index;
}

// Sends the parent no notification, even when the selected item goes.
BOOL DeleteItem(TabState* s, int index) {
    if (!s->Valid(index))
        return FALSE;
    s->items.erase(s->items.begin() + index);
    if (s->strip) {
        // Removing the current tab makes Qt choose a neighbour, which would otherwise arrive in
        // Pick as the user's choice.
        const ProgrammaticChange quiet(s->strip);
        s->strip->removeTab(index);
    }
    // As on Windows, deleting the selected item leaves no selection.
    auto follow = [index](int& position) {
        if (position == index)
            position = -1;
        else if (position > index)
            --position;
    };
    // Deleting item 1 turns position 3 into 2 and 1 into -1, and leaves 0 and -1 alone.
    follow(s->selected);
    follow(s->focus);
    ShowSelection(s);
    return TRUE;
}

// Takes a point in the strip's coordinates and returns the tab there or -1, with the part hit in
// flags.
int HitTest(TabState* s, TCHITTESTINFO* info) {
    if (info == nullptr)
        return -1;
    const QPoint point(info->pt.x, info->pt.y);
    const int index = s->strip ? s->strip->tabAt(point) : -1;
    if (index < 0) {
        info->flags = TCHT_NOWHERE;
        return -1;
    }
    const QRect rect = s->strip->tabRect(index);
    const bool hasIcon = !s->strip->tabIcon(index).isNull();
    // The icon's part runs from the tab's left edge, padding included: with the tab at 50, padding
    // 6 and an icon 16 wide, x = 71 is the icon and 72 the label.
    const int iconRight = rect.left() + s->strip->padding.width() + s->strip->iconSize().width();
    info->flags = hasIcon && point.x() < iconRight ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
    return index;
}

int StripHeight(const TabState* s) {
    if (!s->strip)
        return 0;
    // With no tabs there is nothing for sizeHint to measure, so the height is estimated from the
    // font: a font 13 high gives 13 + 2 * (3 + 2) = 23.
    if (s->Count() == 0)
        return s->strip->fontMetrics().height() + 2 * (kDefaultPaddingY + 2);
    return s->strip->sizeHint().height();
}

// Returns true when the message is answered, with the answer in result, and false for messages it
// leaves alone, including those that come before the state is set.
bool TabProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    TabState* s = TabOf(rec->hwnd);
    if (s == nullptr)
        return false;
    LRESULT& r = *result;
    // Going through the signed type lets a caller's -1 arrive as -1, which Valid then rejects.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Picked here rather than by Qt: Qt may show a current tab the control does not
            // have (after the selected item was deleted), and a click on it must still pick it.
            const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            const int hit = s->strip ? s->strip->tabAt(point) : -1;
            // A press beside the tabs changes nothing but still counts as handled.
            if (hit >= 0)
                Pick(rec->hwnd, hit);
            r = 0;
            return true;
        }
        case TCM_GETITEMCOUNT:
            r = s->Count();
            return true;
        case TCM_GETITEMA:
            r = GetItem(s, index, reinterpret_cast<TCITEMA*>(lParam));
            return true;
        case TCM_SETITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            r = FALSE;
            if (item != nullptr && s->Valid(index)) {
                ApplyItem(s, index, item);
                r = TRUE;
            }
            return true;
        }
        case TCM_INSERTITEMA:
            r = InsertItem(s, index, reinterpret_cast<const TCITEMA*>(lParam));
            return true;
        case TCM_DELETEITEM:
            r = DeleteItem(s, index);
            return true;
        case TCM_DELETEALLITEMS:
            // Deleting from the end keeps the remaining indexes unchanged; the selection and focus
            // end at -1.
            while (s->Count() > 0)
                DeleteItem(s, s->Count() - 1);
            r = TRUE;
            return true;
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            r = FALSE;
            if (rect != nullptr && s->Valid(index) && s->strip) {
                // RECT's right and bottom lie one past the last pixel, while QRect::right() is the
                // last pixel itself. Adding the width to the left edge avoids that difference:
                // left 10 and width 50 give right 60.
                const QRect q = s->strip->tabRect(index);
                *rect = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
                r = TRUE;
            }
            return true;
        }
        case TCM_GETCURSEL:
            r = s->selected;
            return true;
        // Selects without asking or telling the parent, unlike Pick. Returns the previous
        // selection; an invalid index returns -1 and leaves the selection as it is.
        case TCM_SETCURSEL:
            r = -1;
            if (s->Valid(index)) {
                r = s->selected;
                s->selected = index;
                s->focus = index;
                ShowSelection(s);
            }
            return true;
        case TCM_GETCURFOCUS:
            r = s->focus;
            return true;
        case TCM_SETCURFOCUS:
            // Without TCS_BUTTONS the focus item is the selection, picked as the user does.
            if (s->Valid(index)) {
                // With TCS_BUTTONS only the focus moves and the parent hears nothing; otherwise
                // Pick may run the parent's code, so the state is not used after it.
                if (rec->style & TCS_BUTTONS)
                    s->focus = index;
                else
                    Pick(rec->hwnd, index);
            }
            r = 0;
            return true;
        case TCM_HITTEST:
            r = HitTest(s, reinterpret_cast<TCHITTESTINFO*>(lParam));
            return true;
        case TCM_GETROWCOUNT:
            r = 1;  // the strip scrolls rather than wrap (TCS_MULTILINE included)
            return true;
        case TCM_ADJUSTRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect != nullptr)
                *rect = AdjustTabRect(static_cast<BOOL>(wParam), *rect, StripHeight(s));
            r = 0;
            return true;
        }
        case TCM_SETITEMSIZE: {
            QSize old;
            if (s->strip) {
                old = s->strip->itemSize;
                // If either direction was not set, the first tab's actual size is reported
                // instead. It has to be read before the new size is stored and laid out.
                if (old.isEmpty() && s->Count() > 0)
                    old = s->strip->tabRect(0).size();
                s->strip->itemSize = QSize(LOWORD(lParam), HIWORD(lParam));
                s->strip->Relayout();
            }
            r = static_cast<LRESULT>(MAKELONG(old.width(), old.height()));
            return true;
        }
        case TCM_SETPADDING:
            if (s->strip) {
                s->strip->padding = QSize(LOWORD(lParam), HIWORD(lParam));
                s->strip->Relayout();
            }
            r = 0;
            return true;
        case TCM_SETMINTABWIDTH: {
            r = s->strip ? s->strip->minWidth : 0;
            if (s->strip) {
                // A negative width, such as -1, becomes 0, which means no minimum.
                s->strip->minWidth = std::max(0, static_cast<int>(static_cast<intptr_t>(lParam)));
                s->strip->Relayout();
            }
            return true;
        }
        case TCM_SETIMAGELIST: {
            r = reinterpret_cast<LRESULT>(s->images);
            s->images = reinterpret_cast<HIMAGELIST>(lParam);
            // Items keep their image numbers, so each tab's icon has to be fetched again from the
            // new list.
            for (int i = 0; i < s->Count(); ++i)
                ShowImage(s, i);
            return true;
        }
        case TCM_GETIMAGELIST:
            r = reinterpret_cast<LRESULT>(s->images);
            return true;
        case TCM_REMOVEIMAGE:
            // The items' images after the removed one move down; the removed one goes.
            for (int i = 0; i < s->Count(); ++i) {
                int& image = s->items[static_cast<size_t>(i)].image;
                if (image == index)
                    image = -1;
                else if (image > index)
                    --image;
                ShowImage(s, i);
            }
            r = 0;
            return true;
        case TCM_HIGHLIGHTITEM: {
            r = FALSE;
            if (s->Valid(index)) {
                DWORD& state = s->items[static_cast<size_t>(index)].state;
                // Only the low word of lParam says on or off; the item's other state bits stay.
                state = LOWORD(lParam) ? (state | TCIS_HIGHLIGHTED) : (state & ~TCIS_HIGHLIGHTED);
                r = TRUE;
            }
            return true;
        }
        case TCM_DESELECTALL:
            // Buttons keep a pressed state beside the selection; wParam spares the focus item.
            for (int i = 0; i < s->Count(); ++i) {
                if (wParam == 0 || i != s->focus)
                    s->items[static_cast<size_t>(i)].state &= ~TCIS_BUTTONPRESSED;
            }
            r = 0;
            return true;
        case TCM_GETTOOLTIPS:
            r = reinterpret_cast<LRESULT>(s->toolTips);
            return true;
        case TCM_SETTOOLTIPS:
            s->toolTips = reinterpret_cast<HWND>(wParam);
            r = 0;
            return true;
        case TCM_SETITEMEXTRA:
            // Items keep one LPARAM; larger extra data is not offered.
            r = wParam <= sizeof(LPARAM) ? TRUE : FALSE;
            return true;
        default:
            return false;
    }
}

const ControlClass kTabClass{WC_TABCONTROL, CreateTab, AttachTab, TabProcedure};
// The registrar takes the class's address, so it stands after it: objects in one source file are
// initialized in the order they are written.
const ControlClassRegistrar kRegisterTab(&kTabClass);

}  // namespace
}  // namespace corvane::win
