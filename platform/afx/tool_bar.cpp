/*
 * Draws and runs toolbars for two window classes that share one widget, ToolButtonRow. The row
 * holds the items, makes a Qt button for the ones that are not separators, and works out their
 * places; the classes translate Windows-style calls and style bits into changes of its items. A
 * click goes from the Qt button to the row, which updates the check state and then sends a command
 * to the owner. In the other direction, the idle update asks the command routing about a
 * CToolBar's buttons and writes the answers back as button styles. The row exists from
 * CreateWidget until WM_NCDESTROY, and outside that time row_ is null and the methods fail or do
 * nothing.
 */
#include "platform/afx/tool_bar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <vector>

#include "platform/afx/frame_wnd.h"
#include "platform/afx/tool_tip_ctrl.h"
#include "platform/afx/win_app.h"
#include "platform/win32/command_delivery.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace corvane::afx {

namespace {

// The width of a separator whose width was left to the bar.
constexpr int kDefaultSeparator = 8;

}  // namespace

// The row of buttons: places them, keeps their styles and states and turns clicks, hovers
// and tip requests into the owner's messages.
class ToolButtonRow : public QWidget {
public:
    struct Item {
        UINT id = 0;
        BYTE style = TBSTYLE_BUTTON;
        BYTE state = TBSTATE_ENABLED;
        int image = 0;  // image index, or a separator's width (0: the default)
        CString text;
        QToolButton* button = nullptr;  // null for separators
    };

    // The row has exactly the size its items need, so layouts are told neither to stretch nor to
    // shrink it.
    explicit ToolButtonRow(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Where commands, tip requests and fly-by text go, and who the bar is.
    std::function<HWND()> owner;
    // Both functions are asked at the moment of use, so a changed owner counts at once. ReleaseRow
    // empties them when the control object lets go of the row, and the callers here test for that.
    std::function<HWND()> self;
    bool tips = false;
    bool flyBy = false;
    bool tipsFromStrings = false;  // a toolbar's tips fall back on the command strings
    // Read by Refresh, so a new value shows on a button only when that button is next refreshed.
    bool flat = true;
    bool fixedSize = false;  // in a toolbar: the row is as large as its buttons

    const std::vector<Item>& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    // Gives the first item with the id. Separators are searched too, so a separator that carries a
    // control's id can be found by it.
    int IndexOf(UINT id) const {
        for (int i = 0; i < Count(); ++i) {
            if (items_[static_cast<size_t>(i)].id == id)
                return i;
        }
        return -1;
    }

    // Pictures come from the strip or from a list, not both. Setting one drops the other, since
    // ImageOf would go on preferring a list that was left in place.
    void SetImages(const QImage& strip) {
        strip_ = strip;
        list_ = nullptr;
        RefreshAll();
    }
    void SetImageList(CImageList* list) {
        // Only the pointer is kept, and later refreshes read images through it, so the list must
        // live until it is replaced or the row is gone.
        list_ = list;
        strip_ = QImage();
        RefreshAll();
    }
    // An invalid or empty size leaves that measure as it was, so a caller can change one and pass
    // QSize() for the other.
    void SetSizes(QSize button, QSize image) {
        if (button.isValid() && !button.isEmpty())
            buttonSize_ = button;
        if (image.isValid() && !image.isEmpty())
            imageSize_ = image;
        RefreshAll();
    }
    void SetButtonHeight(int height) {
        if (height > 0)
            buttonSize_.setHeight(height);
        Relayout();
    }
    QSize ButtonSize() const { return buttonSize_; }
    void SetOrientation(Qt::Orientation orientation) {
        orientation_ = orientation;
        Relayout();
    }

    void Clear() {
        for (Item& item : items_)
            delete item.button;
        items_.clear();
        Relayout();
    }
    void Insert(int index, const Item& item) {
        // An index out of range appends, and so does one equal to the count.
        if (index < 0 || index > Count())
            index = Count();
        items_.insert(items_.begin() + index, item);
        // Refresh comes first because it makes the Qt button that Relayout then puts in its place.
        Refresh(index);
        Relayout();
    }
    void Remove(int index) {
        if (!Valid(index))
            return;
        delete items_[static_cast<size_t>(index)].button;
        items_.erase(items_.begin() + index);
        Relayout();
    }
    // Changes an item in place (style and state as given).
    void Set(int index, const Item& item) {
        if (!Valid(index))
            return;
        Item& slot = items_[static_cast<size_t>(index)];
        // Callers pass a changed copy of an item, whose button pointer may be null or out of date.
        // The row keeps its own pointer, so the existing widget is reused and not lost.
        QToolButton* button = slot.button;
        slot = item;
        slot.button = button;
        Refresh(index);
        Relayout();
    }
    void SetState(int index, BYTE state) {
        if (!Valid(index))
            return;
        Item& item = items_[static_cast<size_t>(index)];
        // The idle update sets every button's state each time; most turns change nothing.
        if (item.state == state)
            return;
        // The exclusive or leaves the bits that differ. Going from 0x04 (enabled) to 0x0C (enabled
        // and hidden) leaves 0x08, the hidden bit. Only that bit moves the neighbours; other
        // changes need no new layout.
        const bool hiddenChanged = ((item.state ^ state) & TBSTATE_HIDDEN) != 0;
        item.state = state;
        Refresh(index);
        if (hiddenChanged)
            Relayout();
    }

    // The rectangle is in the row's own coordinates. A hidden item has an empty one, as does an
    // index out of range.
    QRect ItemRect(int index) const {
        if (!Valid(index))
            return QRect();
        return rects_[static_cast<size_t>(index)];
    }
    QSize sizeHint() const override { return extent_; }
    QSize minimumSizeHint() const override { return extent_; }

    // Watches the row's buttons. Enter and Leave are passed on, because the button needs them for
    // its own hover look; only a tip request that was dealt with ends here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const int index = IndexOfButton(watched);
        if (index < 0)
            return false;
        const UINT id = items_[static_cast<size_t>(index)].id;
        switch (event->type()) {
            case QEvent::ToolTip:
                if (!ShowTip(id, static_cast<QToolButton*>(watched),
                             static_cast<QHelpEvent*>(event)->globalPos()))
                    return false;
                event->accept();
                return true;
            case QEvent::Enter:
                if (flyBy)
                    SetMessage(id);
                return false;
            case QEvent::Leave:
                if (flyBy)
                    SetMessage(0);
                return false;
            default:
                return false;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The buttons are child widgets and paint themselves, so only the visible separators are
        // left to draw: a line through the middle, across the direction of the bar, two pixels
        // short at both ends.
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        for (int i = 0; i < Count(); ++i) {
            const Item& item = items_[static_cast<size_t>(i)];
            if (!(item.style & TBSTYLE_SEP) || (item.state & TBSTATE_HIDDEN))
                continue;
            const QRect r = rects_[static_cast<size_t>(i)];
            if (orientation_ == Qt::Horizontal)
                painter.drawLine(r.center().x(), r.top() + 2, r.center().x(), r.bottom() - 2);
            else
                painter.drawLine(r.left() + 2, r.center().y(), r.right() - 2, r.center().y());
        }
    }

private:
    // Finds an item by its widget, because indexes shift when items are inserted or removed.
    // Separators hold null and so match no real widget.
    int IndexOfButton(QObject* object) const {
        for (int i = 0; i < Count(); ++i) {
            if (items_[static_cast<size_t>(i)].button == object)
                return i;
        }
        return -1;
    }

    QPixmap ImageOf(int image) const {
        if (list_ != nullptr)
            return QPixmap::fromImage(list_->ImageAt(image));
        const int w = imageSize_.width();
        // An image must lie wholly inside the strip. With 16-pixel images and a strip 64 wide,
        // index 3 ends at 64 and is taken; index 4 would end at 80 and gives an empty picture, as
        // does a negative index.
        if (strip_.isNull() || image < 0 || (image + 1) * w > strip_.width())
            return QPixmap();
        return QPixmap::fromImage(strip_.copy(image * w, 0, w, imageSize_.height()));
    }

    void RefreshAll() {
        for (int i = 0; i < Count(); ++i)
            Refresh(i);
        Relayout();
    }

    // Makes the item's Qt button agree with its style and state.
    void Refresh(int index) {
        Item& item = items_[static_cast<size_t>(index)];
        // An item changed into a separator loses its widget here; changed back, it gets a new one
        // below.
        if (item.style & TBSTYLE_SEP) {
            delete item.button;
            item.button = nullptr;
            return;
        }
        if (item.button == nullptr) {
            item.button = new QToolButton(this);
            // Without this, a click would take the keyboard focus from the window the user is
            // working in.
            item.button->setFocusPolicy(Qt::NoFocus);
            item.button->installEventFilter(this);
            // The click handler captures the widget pointer, not the item or its index: the vector
            // may move its items when it grows, and indexes change with insertions.
            QToolButton* button = item.button;
            QObject::connect(button, &QToolButton::clicked, this,
                             [this, button] { OnClicked(button); });
        }
        QToolButton* button = item.button;
        // Changes made by the program must not go out as signals, as if the user had made them.
        // The block ends when the function returns.
        const QSignalBlocker blocker(button);
        button->setAutoRaise(flat);
        button->setIconSize(imageSize_);
        button->setIcon(QIcon(ImageOf(item.image)));
        button->setText(item.text.ToQString());
        button->setToolButtonStyle(item.text.IsEmpty() ? Qt::ToolButtonIconOnly
                                                       : Qt::ToolButtonTextUnderIcon);
        // The button has one pressed-in look, so an indeterminate item is shown as checked.
        const bool checked = (item.state & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE)) != 0;
        // This must come before setChecked, which Qt ignores on a button that is not checkable. A
        // plain button whose state says checked is therefore made checkable for as long as that
        // lasts.
        button->setCheckable((item.style & TBSTYLE_CHECK) != 0 || checked);
        button->setChecked(checked);
        button->setDown((item.state & TBSTATE_PRESSED) != 0);
        button->setEnabled((item.state & TBSTATE_ENABLED) != 0);
        button->setVisible(!(item.state & TBSTATE_HIDDEN));
    }

    // Lines the visible items up along the bar and records their rectangles and the total size.
    // With 23 by 22 buttons, a horizontal button, default separator and button start at 0, 23 and
    // 31, and the row becomes 54 by 22. Hidden items take no room. It must follow changes to the
    // items, since it keeps rects_ as long as items_.
    void Relayout() {
        rects_.assign(items_.size(), QRect());
        int along = 0;
        int across = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            const Item& item = items_[i];
            if (item.state & TBSTATE_HIDDEN)
                continue;
            const bool separator = (item.style & TBSTYLE_SEP) != 0;
            // A separator's image field is its length along the bar, in pixels; 0 or less takes
            // the default.
            const int length = separator ? (item.image > 0 ? item.image : kDefaultSeparator)
                                         : (orientation_ == Qt::Horizontal ? buttonSize_.width()
                                                                           : buttonSize_.height());
            QRect r = orientation_ == Qt::Horizontal ? QRect(along, 0, length, buttonSize_.height())
                                                     : QRect(0, along, buttonSize_.width(), length);
            rects_[i] = r;
            along += length;
            across = orientation_ == Qt::Horizontal ? buttonSize_.height() : buttonSize_.width();
            if (item.button != nullptr)
                item.button->setGeometry(r);
        }
        // With nothing visible, the row keeps the thickness of a button, so an empty horizontal
        // bar is 0 by 22 with the first sizes.
        if (across == 0)
            across = orientation_ == Qt::Horizontal ? buttonSize_.height() : buttonSize_.width();
        extent_ = orientation_ == Qt::Horizontal ? QSize(along, across) : QSize(across, along);
        if (fixedSize)
            setFixedSize(extent_);
        // The enclosing layout must ask for the new size, and the separators, which are not
        // widgets, must be painted again at their new places.
        updateGeometry();
        update();
    }

    void OnClicked(QToolButton* button) {
        const int index = IndexOfButton(button);
        if (index < 0)
            return;
        Item& item = items_[static_cast<size_t>(index)];
        if (item.style & TBSTYLE_CHECK) {
            const bool group = (item.style & TBSTYLE_GROUP) != 0;
            // A click in a group always checks, so the chosen button cannot be switched off by
            // clicking it again. Outside a group the click toggles, and an indeterminate button
            // counts as unchecked: state 0x14 becomes 0x05, enabled and checked.
            const bool checked = group || !(item.state & TBSTATE_CHECKED);
            item.state =
                static_cast<BYTE>((item.state & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE)) |
                                  (checked ? TBSTATE_CHECKED : 0));
            if (group)
                UncheckGroupAround(index);
        }
        // Qt has already toggled a checkable button by itself when the click arrives. This brings
        // it back in line with the item, which matters for a group button clicked while checked.
        Refresh(index);
        // The id, the target and the bar's handle are read before the command is sent, because the
        // handler may change or destroy what they come from.
        const UINT id = item.id;
        if (!owner)
            return;
        const HWND target = owner();
        const HWND bar = self ? self() : nullptr;
        // The handler may destroy the bar; nothing of it is used afterwards.
        corvane::win::SendCommandFromWidget(target, MAKEWPARAM(id, BN_CLICKED),
                                            reinterpret_cast<LPARAM>(bar));
    }

    // A check group is the run of check-group buttons around the index.
    void UncheckGroupAround(int index) {
        auto inGroup = [this](int i) {
            const BYTE style = items_[static_cast<size_t>(i)].style;
            // The group style consists of two bits, check and group, and both must be set; testing
            // for either one would draw plain check buttons into the group. The first item without
            // both, such as a separator, ends the run.
            return (style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP;
        };
        for (int i = index - 1; i >= 0 && inGroup(i); --i) {
            items_[static_cast<size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
            Refresh(i);
        }
        for (int i = index + 1; i < Count() && inGroup(i); ++i) {
            items_[static_cast<size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
            Refresh(i);
        }
    }

    // Returns true when the request is finished with, false when Qt should offer it to the parent
    // widgets.
    bool ShowTip(UINT id, QToolButton* button, const QPoint& globalPos) {
        if (!tips)
            return false;  // the parents may have tools of their own here
        const HWND target = owner ? owner() : nullptr;
        // Asking for the text runs the owner's code, which may delete the button; the guard then
        // reads null and no tip is placed on it.
        const QPointer<QToolButton> guard(button);
        CString text = RequestToolText(target, self ? self() : nullptr, id, 0);
        // The owner's answer comes first; the command's string resource is used only when the
        // owner gives none.
        if (text.IsEmpty() && tipsFromStrings)
            text = CommandStringPart(id, true);
        if (guard.isNull())
            return true;
        if (text.IsEmpty())
            return false;  // no tip here; a parent's tool may have one
        // The rectangle ties the tip to the button, so Qt takes it away when the pointer leaves.
        QToolTip::showText(globalPos, text.ToQString(), button, button->rect());
        return true;
    }

    // Fly-by help: the command's prompt in the status bar, the idle message for 0.
    void SetMessage(UINT id) {
        CWnd* ownerWnd = CWnd::FromHandle(owner ? owner() : nullptr);
        if (ownerWnd == nullptr)
            return;
        // The status bar belongs to the top-level frame, so the message goes there; an owner
        // outside a frame gets it itself.
        CWnd* frame = ownerWnd->GetTopLevelFrame();
        if (frame == nullptr)
            frame = ownerWnd;
        if (id == 0) {
            // The frame message has two forms: a string id in wParam, as here, or a ready text in
            // lParam, as below. SendMessage waits for the handler, so the local string below lives
            // long enough.
            frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
            return;
        }
        const CString prompt = CommandStringPart(id, false);
        frame->SendMessage(WM_SETMESSAGESTRING, 0,
                           reinterpret_cast<LPARAM>(static_cast<LPCSTR>(prompt)));
    }

    std::vector<Item> items_;
    // Runs parallel to items_ and is rebuilt by Relayout.
    std::vector<QRect> rects_;
    QSize extent_;
    // The first sizes follow the rule LoadToolBar uses: a 16 by 15 image plus 7 pixels each way
    // makes a 23 by 22 button.
    QSize buttonSize_{23, 22};
    QSize imageSize_{16, 15};
    Qt::Orientation orientation_ = Qt::Horizontal;
    QImage strip_;
    // Not owned; when set, it is used in place of strip_.
    CImageList* list_ = nullptr;
};

}  // namespace corvane::afx

using corvane::afx::ToolButtonRow;

namespace {

ToolButtonRow::Item ItemOf(const TBBUTTON& b) {
    ToolButtonRow::Item item;
    item.id = static_cast<UINT>(b.idCommand);
    item.style = b.fsStyle;
    item.state = b.fsState;
    item.image = b.iBitmap;
    // Any other value is taken as the address of a text, which is copied into the item.
    if (b.iString != 0 && b.iString != -1)
        item.text = reinterpret_cast<LPCSTR>(b.iString);
    return item;
}

// A toolbar bitmap: light grey is its background, shown transparent.
QImage ToolBarStrip(HBITMAP bitmap) {
    const QImage* image = corvane::gdi::ImageOf(bitmap);
    if (image == nullptr)
        return QImage();
    // The conversion gives a writable copy with an alpha channel, so the bitmap's own image is not
    // touched.
    QImage strip = image->convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            // The mask leaves out alpha, and only the exact grey matches; a pixel that is one step
            // off stays opaque.
            if ((strip.pixel(x, y) & 0xFFFFFFu) == 0xC0C0C0u)
                strip.setPixel(x, y, 0u);
        }
    }
    return strip;
}

// Updates one toolbar button from the command routing.
class CToolCmdUI : public CCmdUI {
public:
    CToolBar* bar = nullptr;
    // Starts from the present style and changes the disabled bit alone, so a check set by the same
    // handler survives. m_nIndex is the button the update loop has reached.
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        if (!bOn)
            style |= TBBS_DISABLED;
        bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
    }
    // 0 clears the check, 1 sets it and 2 makes it indeterminate. Both bits are cleared first,
    // since otherwise a button going from 2 to 1 would keep them both.
    void SetCheck(int nCheck) override {
        UINT style =
            bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1)
            style |= TBBS_CHECKED;
        else if (nCheck == 2)
            style |= TBBS_INDETERMINATE;
        // A button that shows a check is a check box from now on.
        bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    // A handler shared with a menu item may set a menu text; it is not put on the button.
    void SetText(LPCSTR) override {}
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CToolBarCtrl

namespace {

// The row outlives neither its window nor this object's interest in it: its callbacks name
// the object.
void ReleaseRow(ToolButtonRow*& row) {
    // The row itself is not deleted here, because its widget parent does that. The reference lets
    // the caller's member become null, which is what the methods test.
    if (row != nullptr) {
        row->owner = nullptr;
        row->self = nullptr;
    }
    row = nullptr;
}

}  // namespace

CToolBarCtrl::CToolBarCtrl() = default;

CToolBarCtrl::~CToolBarCtrl() {
    ReleaseRow(row_);
}

LRESULT CToolBarCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The row goes away with the window, so the pointer is dropped before the base class handles
    // its last message.
    if (message == WM_NCDESTROY)
        ReleaseRow(row_);
    // The lParam points to a notification header only for WM_NOTIFY, so the code is read in that
    // case alone.
    const UINT code = message == WM_NOTIFY && lParam != 0
                          ? static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->code)
                          : 0;
    if (code == TTN_NEEDTEXTA || code == TTN_NEEDTEXTW) {
        // Tip requests for tools on the control are its parent's to answer, as the toolbar
        // control passes them on.
        LRESULT result = 0;
        // The object's own message map gets the first chance; the parent is asked only if nothing
        // there answers.
        if (OnWndMsg(message, wParam, lParam, &result))
            return result;
        const HWND parent = ::GetParent(m_hWnd);
        return parent ? ::SendMessage(parent, message, wParam, lParam) : 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// The row is the control's window itself here, with no QToolBar around it. Commands go to whatever
// window is the parent at the time of the click.
QWidget* CToolBarCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parent) {
    row_ = new ToolButtonRow(parent);
    row_->self = [this] { return m_hWnd; };
    row_->owner = [this] { return ::GetParent(m_hWnd); };
    row_->tips = (cs.style & TBSTYLE_TOOLTIPS) != 0;
    row_->flat = (cs.style & TBSTYLE_FLAT) != 0;
    return row_;
}

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (pParentWnd == nullptr)
        return FALSE;
    if (!CWnd::Create(nullptr, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    // Gives the still empty control its thickness, unless CCS_NORESIZE leaves the size to the
    // caller.
    FitButtons();
    return TRUE;
}

BOOL CToolBarCtrl::SetButtonSize(CSize size) {
    if (row_ == nullptr)
        return FALSE;
    // This changes the layout inside the row; the control's window takes the new size at the next
    // AutoSize.
    row_->SetSizes(QSize(size.cx, size.cy), QSize());
    return TRUE;
}

BOOL CToolBarCtrl::SetBitmapSize(CSize size) {
    if (row_ == nullptr)
        return FALSE;
    row_->SetSizes(QSize(), QSize(size.cx, size.cy));
    return TRUE;
}

CSize CToolBarCtrl::GetButtonSize() const {
    if (row_ == nullptr)
        return CSize(0, 0);
    return CSize(row_->ButtonSize().width(), row_->ButtonSize().height());
}

// The caller stays the owner of both lists: the old one is handed back, not deleted. A new list
// with a known icon size also sets the image size, while a null list leaves that size alone.
CImageList* CToolBarCtrl::SetImageList(CImageList* pImageList) {
    CImageList* old = m_pImageList;
    m_pImageList = pImageList;
    if (row_ != nullptr) {
        int cx = 0;
        int cy = 0;
        if (pImageList != nullptr && pImageList->GetIconSize(&cx, &cy))
            row_->SetSizes(QSize(), QSize(cx, cy));
        row_->SetImageList(pImageList);
    }
    return old;
}

BOOL CToolBarCtrl::AddButtons(int nNumButtons, LPCTBBUTTON lpButtons) {
    // No buttons with a null array is accepted; a null array with a positive count is not.
    if (row_ == nullptr || nNumButtons < 0 || (nNumButtons > 0 && lpButtons == nullptr))
        return FALSE;
    for (int i = 0; i < nNumButtons; ++i)
        row_->Insert(row_->Count(), ItemOf(lpButtons[i]));
    FitButtons();
    return TRUE;
}

BOOL CToolBarCtrl::InsertButton(int nIndex, LPCTBBUTTON lpButton) {
    if (row_ == nullptr || lpButton == nullptr || nIndex < 0 || nIndex > row_->Count())
        return FALSE;
    row_->Insert(nIndex, ItemOf(*lpButton));
    FitButtons();
    return TRUE;
}

BOOL CToolBarCtrl::DeleteButton(int nIndex) {
    if (row_ == nullptr || !row_->Valid(nIndex))
        return FALSE;
    row_->Remove(nIndex);
    FitButtons();
    return TRUE;
}

int CToolBarCtrl::GetButtonCount() const {
    return row_ ? row_->Count() : 0;
}

BOOL CToolBarCtrl::GetButton(int nIndex, LPTBBUTTON lpButton) const {
    if (row_ == nullptr || lpButton == nullptr || !row_->Valid(nIndex))
        return FALSE;
    // The answer starts from zeros and the button's text is not reported, so iString stays 0.
    const ToolButtonRow::Item& item = row_->Items()[static_cast<size_t>(nIndex)];
    *lpButton = TBBUTTON{};
    lpButton->iBitmap = item.image;
    lpButton->idCommand = static_cast<int>(item.id);
    lpButton->fsState = item.state;
    lpButton->fsStyle = item.style;
    return TRUE;
}

int CToolBarCtrl::CommandToIndex(UINT nID) const {
    return row_ ? row_->IndexOf(nID) : -1;
}

BOOL CToolBarCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (row_ == nullptr || lpRect == nullptr || !row_->Valid(nIndex))
        return FALSE;
    // A RECT's right and bottom lie just outside the area, while QRect::right() is the last pixel
    // inside, so the edges are computed from width and height. A first button of 23 by 22 gives 0,
    // 0, 23, 22.
    const QRect r = row_->ItemRect(nIndex);
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    // A hidden button is found but has no area, so it also returns FALSE.
    return !r.isEmpty();
}

int CToolBarCtrl::GetState(int nID) const {
    const int index = CommandToIndex(static_cast<UINT>(nID));
    if (index < 0)
        return -1;
    // A valid index means row_ is not null, since CommandToIndex gives -1 without a row.
    return row_->Items()[static_cast<size_t>(index)].state;
}

// Replaces the whole state: bits left out of nState are cleared, the enabled bit included.
BOOL CToolBarCtrl::SetState(int nID, UINT nState) {
    const int index = CommandToIndex(static_cast<UINT>(nID));
    if (index < 0)
        return FALSE;
    row_->SetState(index, static_cast<BYTE>(nState));
    return TRUE;
}

namespace {

// Reads the state, changes one bit and writes it back, so the others stay. Disabling a checked
// button takes 0x05 to 0x01, and enabling it again restores 0x05.
BOOL ChangeState(CToolBarCtrl& ctrl, int nID, BYTE bit, BOOL on) {
    const int state = ctrl.GetState(nID);
    if (state < 0)
        return FALSE;
    const BYTE next = static_cast<BYTE>(on ? (state | bit) : (state & ~bit));
    return ctrl.SetState(nID, next);
}

}  // namespace

BOOL CToolBarCtrl::EnableButton(int nID, BOOL bEnable) {
    return ChangeState(*this, nID, TBSTATE_ENABLED, bEnable);
}

BOOL CToolBarCtrl::CheckButton(int nID, BOOL bCheck) {
    return ChangeState(*this, nID, TBSTATE_CHECKED, bCheck);
}

BOOL CToolBarCtrl::PressButton(int nID, BOOL bPress) {
    return ChangeState(*this, nID, TBSTATE_PRESSED, bPress);
}

BOOL CToolBarCtrl::HideButton(int nID, BOOL bHide) {
    return ChangeState(*this, nID, TBSTATE_HIDDEN, bHide);
}

BOOL CToolBarCtrl::Indeterminate(int nID, BOOL bIndeterminate) {
    return ChangeState(*this, nID, TBSTATE_INDETERMINATE, bIndeterminate);
}

BOOL CToolBarCtrl::IsButtonEnabled(int nID) const {
    const int state = GetState(nID);
    // An unknown id gives -1, which has all its bits set, so the sign must be tested before the
    // bit. The tests below do the same.
    return state >= 0 && (state & TBSTATE_ENABLED) ? TRUE : FALSE;
}

BOOL CToolBarCtrl::IsButtonChecked(int nID) const {
    const int state = GetState(nID);
    return state >= 0 && (state & TBSTATE_CHECKED) ? TRUE : FALSE;
}

BOOL CToolBarCtrl::IsButtonPressed(int nID) const {
    const int state = GetState(nID);
    return state >= 0 && (state & TBSTATE_PRESSED) ? TRUE : FALSE;
}

BOOL CToolBarCtrl::IsButtonHidden(int nID) const {
    const int state = GetState(nID);
    return state >= 0 && (state & TBSTATE_HIDDEN) ? TRUE : FALSE;
}

void CToolBarCtrl::FitButtons() {
    if (!(GetStyle() & CCS_NORESIZE))
        AutoSize();
}

void CToolBarCtrl::AutoSize() {
    if (row_ == nullptr)
        return;
    // The size hint is the extent Relayout last worked out, so this must follow the change of
    // buttons.
    const QSize size = row_->sizeHint();
    SetWindowPos(nullptr, 0, 0, size.width(), size.height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// CToolBar

CToolBar::CToolBar() = default;

CToolBar::~CToolBar() {
    ReleaseRow(row_);
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY)
        ReleaseRow(row_);
    return CControlBar::WindowProc(message, wParam, lParam);
}

QWidget* CToolBar::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* bar = new QToolBar(parent);
    // A floating bar lives in the frame's mini frame (FloatControlBar), where the idle update
    // and the saved layout find it; a toolbar torn off by Qt itself would be neither.
    bar->setFloatable(false);
    row_ = new ToolButtonRow(bar);
    row_->self = [this] { return m_hWnd; };
    // Unlike the bare control, the bar sends its commands to its owner window, which need not be
    // its parent.
    row_->owner = [this] {
        CWnd* owner = GetOwner();
        return owner ? owner->GetSafeHwnd() : nullptr;
    };
    row_->tipsFromStrings = true;
    row_->fixedSize = true;
    bar->addWidget(row_);
    // The row is the receiver, so Qt ends the connection when the row is deleted. The handler
    // captures the row and not this object, which may be gone earlier.
    QObject::connect(bar, &QToolBar::orientationChanged, row_,
                     [row = row_](Qt::Orientation o) { row->SetOrientation(o); });
    return bar;
}

QWidget* CToolBar::ChooseClientWidget(QWidget* widget) {
    // Controls placed over separators are children of the button row.
    return row_ != nullptr ? row_ : widget;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID) {
    if (pParentWnd == nullptr || m_hWnd != nullptr)
        return FALSE;
    // Kept before the window is made; SetBarStyle below applies it once the row exists.
    m_dwStyle = BarStyleOf(dwStyle);
    if (!CWnd::CreateEx(0, nullptr, nullptr, WindowStyleOf(dwStyle) | (dwCtrlStyle & 0xFFFF), 0, 0,
                        0, 0, pParentWnd->GetSafeHwnd(),
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID))))
        return FALSE;
    // Create passes 0 and so gets a flat bar. Creating the window has run CreateWidget, so row_ is
    // set; no button exists yet, and later ones pick up the value.
    row_->flat = (dwCtrlStyle & TBSTYLE_FLAT) != 0 || dwCtrlStyle == 0;
    AttachToFrame(pParentWnd);
    SetBarStyle(m_dwStyle);
    PlaceOnStyleSide(pParentWnd);
    // The bar is shown last, once it has its frame, style and side.
    if (dwStyle & WS_VISIBLE)
        GetWidget()->show();
    return TRUE;
}

void CToolBar::SetBarStyle(DWORD dwStyle) {
    CControlBar::SetBarStyle(dwStyle);
    if (row_ == nullptr)
        return;
    // The base call comes first and the flags are read from m_dwStyle, the style the bar keeps.
    // Before the window exists there is no row and only the base part happens.
    row_->tips = (m_dwStyle & CBRS_TOOLTIPS) != 0;
    row_->flyBy = (m_dwStyle & CBRS_FLYBY) != 0;
    if (auto* bar = qobject_cast<QToolBar*>(GetWidget()))
        bar->setMovable((m_dwStyle & CBRS_GRIPPER) != 0 || (m_dwStyle & CBRS_SIZE_DYNAMIC) != 0);
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    return LoadToolBar(MAKEINTRESOURCE(nIDResource));
}

BOOL CToolBar::LoadToolBar(LPCSTR lpszResourceName) {
    const UINT id = corvane::res::IdFromName(lpszResourceName);
    const corvane::res::ToolBarTemplate* t =
        id == 0
            ? nullptr
            : corvane::res::FindToolBar(id, AfxFindResourceHandle(lpszResourceName, RT_TOOLBAR));
    if (t == nullptr || row_ == nullptr)
        return FALSE;
    // As on Windows: the button is the image with a 7-pixel border.
    SetSizes(SIZE{t->width + 7, t->height + 7}, SIZE{t->width, t->height});
    // Replaces the present buttons. If the bitmap then fails to load, the result is FALSE but the
    // new buttons stay.
    if (!SetButtons(t->commands.data(), static_cast<int>(t->commands.size())))
        return FALSE;
    return LoadBitmap(lpszResourceName);
}

BOOL CToolBar::LoadBitmap(UINT nIDResource) {
    return LoadBitmap(MAKEINTRESOURCE(nIDResource));
}

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName) {
    if (row_ == nullptr)
        return FALSE;
    const HBITMAP bitmap =
        ::LoadBitmap(AfxFindResourceHandle(lpszResourceName, RT_BITMAP), lpszResourceName);
    if (bitmap == nullptr)
        return FALSE;
    // The strip is a converted copy, so the bitmap can be deleted right after it.
    row_->SetImages(ToolBarStrip(bitmap));
    ::DeleteObject(bitmap);
    return TRUE;
}

// Separators use up no image: an array of command, separator, command gives the commands images 0
// and 1. A null array makes nIDCount items with id 0, which the caller can fill in with
// SetButtonInfo.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    if (row_ == nullptr || nIDCount < 0)
        return FALSE;
    row_->Clear();
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        ToolButtonRow::Item item;
        item.id = lpIDArray ? lpIDArray[i] : 0;
        if (item.id == ID_SEPARATOR) {
            item.style = TBSTYLE_SEP;
            item.image = 0;
        } else {
            item.image = image++;
        }
        row_->Insert(i, item);
    }
    m_nCount = nIDCount;
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    if (row_ != nullptr)
        row_->SetSizes(QSize(sizeButton.cx, sizeButton.cy), QSize(sizeImage.cx, sizeImage.cy));
}

void CToolBar::SetHeight(int cyHeight) {
    if (row_ != nullptr)
        row_->SetButtonHeight(cyHeight);
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
    return row_ ? row_->IndexOf(nIDFind) : -1;
}

UINT CToolBar::GetItemID(int nIndex) const {
    if (row_ == nullptr || !row_->Valid(nIndex))
        return 0;
    const ToolButtonRow::Item& item = row_->Items()[static_cast<size_t>(nIndex)];
    // A separator that holds a control's id still reports itself as a separator, though
    // CommandToIndex finds it by that id.
    return (item.style & TBSTYLE_SEP) ? ID_SEPARATOR : item.id;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr)
        return;
    *lpRect = RECT{0, 0, 0, 0};
    // The rectangle was zeroed first, so a wrong index gives the caller an empty one and not
    // leftover values.
    if (row_ == nullptr || !row_->Valid(nIndex))
        return;
    const QRect r = row_->ItemRect(nIndex);
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Packs the item into one value, style in the low word and state in the high word. An enabled,
// checked check box has style 0x02 and state 0x05 and gives 0x00010002; a disabled plain button
// gives 0x00040000.
UINT CToolBar::GetButtonStyle(int nIndex) const {
    if (row_ == nullptr || !row_->Valid(nIndex))
        return 0;
    const ToolButtonRow::Item& item = row_->Items()[static_cast<size_t>(nIndex)];
    // TBBS_DISABLED is the enabled state turned round.
    return static_cast<UINT>(item.style) | (static_cast<UINT>(item.state ^ TBSTATE_ENABLED) << 16);
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    if (row_ == nullptr || !row_->Valid(nIndex))
        return;
    ToolButtonRow::Item item = row_->Items()[static_cast<size_t>(nIndex)];
    const BYTE style = static_cast<BYTE>(nStyle & 0xFF);
    // Undoes the packing of GetButtonStyle. A style of 0 gives state 0x04, a plain enabled button.
    const BYTE state = static_cast<BYTE>(((nStyle >> 16) & 0xFF) ^ TBSTATE_ENABLED);
    // The idle update usually changes the state alone, and SetState then skips buttons that are
    // already right. A new style needs the full Set with its layout.
    if (item.style == style) {
        row_->SetState(nIndex, state);
        return;
    }
    item.style = style;
    item.state = state;
    row_->Set(nIndex, item);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
    nID = 0;
    nStyle = 0;
    iImage = 0;
    if (row_ == nullptr || !row_->Valid(nIndex))
        return;
    const ToolButtonRow::Item& item = row_->Items()[static_cast<size_t>(nIndex)];
    nID = item.id;
    nStyle = GetButtonStyle(nIndex);
    iImage = item.image;
}

// For a separator, iImage is its width: SetButtonInfo(3, id, TBBS_SEPARATOR, 120) opens a gap of
// 120 pixels at the fourth item, where a control can be placed using GetItemRect.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
    if (row_ == nullptr || !row_->Valid(nIndex))
        return;
    ToolButtonRow::Item item = row_->Items()[static_cast<size_t>(nIndex)];
    item.id = nID;
    item.style = static_cast<BYTE>(nStyle & 0xFF);
    item.state = static_cast<BYTE>(((nStyle >> 16) & 0xFF) ^ TBSTATE_ENABLED);
    item.image = iImage;
    row_->Set(nIndex, item);
}

BOOL CToolBar::SetButtonText(int nIndex, LPCSTR lpszText) {
    if (row_ == nullptr || !row_->Valid(nIndex))
        return FALSE;
    ToolButtonRow::Item item = row_->Items()[static_cast<size_t>(nIndex)];
    // Null clears the text and brings back the icon-only look. The button does not grow to fit a
    // text; SetSizes has to make room.
    item.text = lpszText ? lpszText : "";
    row_->Set(nIndex, item);
    return TRUE;
}

CString CToolBar::GetButtonText(int nIndex) const {
    if (row_ == nullptr || !row_->Valid(nIndex))
        return CString();
    return row_->Items()[static_cast<size_t>(nIndex)].text;
}

// Null for a separator. The row owns the widget and deletes it when the buttons are replaced or
// the item turns into a separator, so the pointer should not be kept.
QToolButton* CToolBar::ButtonWidget(int nIndex) const {
    if (row_ == nullptr || !row_->Valid(nIndex))
        return nullptr;
    return row_->Items()[static_cast<size_t>(nIndex)].button;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    if (row_ == nullptr)
        return;
    CToolCmdUI state;
    state.bar = this;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(row_->Count());
    // The loop counter is the command object's own index, which its overrides use to find the
    // button being updated.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        // Fetched anew for each button, and not used after DoUpdate, because a handler may change
        // the items and leave the reference pointing nowhere.
        const ToolButtonRow::Item& item = row_->Items()[state.m_nIndex];
        if (item.style & TBSTYLE_SEP)
            continue;
        state.m_nID = item.id;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
        // A handler may have taken the bar down.
        if (row_ == nullptr || state.m_nIndexMax != static_cast<UINT>(row_->Count()))
            break;
    }
}

// When stretched, the bar takes the parent's full length and keeps its own thickness. With a hint
// of 300 by 28 in a client area of 800 by 600, a horizontal bar becomes 800 by 28.
CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    QWidget* widget = GetWidget();
    if (widget == nullptr || row_ == nullptr)
        return CSize(0, 0);
    const QSize size = widget->sizeHint();
    if (bStretch && GetParent() != nullptr) {
        CRect parent;
        GetParent()->GetClientRect(&parent);
        return bHorz ? CSize(parent.Width(), size.height()) : CSize(size.width(), parent.Height());
    }
    return CSize(size.width(), size.height());
}
