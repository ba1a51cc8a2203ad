// The "Button" and "Static" control classes (edit_control.h).
//
// Button: the check state is the control's own (Windows' BST_* value), shown on the Qt widget
// with its signals blocked, so the automatic styles follow Windows' rules (AUTO3STATE cycles
// unchecked, checked, indeterminate; auto radio buttons clear their group, which runs between
// WS_GROUP siblings, not Qt's per-parent exclusivity) and the plain styles never change by
// themselves. The type may move between the check box styles at run time (BM_SETSTYLE,
// ModifyStyle); a push button cannot become a check box.
//
// Static: a QLabel. Text statics are painted through GDI after WM_CTLCOLORSTATIC, so the
// parent's brush and DC colours apply as on Windows; images and etched lines are Qt's. A text's
// mnemonic (Alt and its underlined letter) moves the focus to the next control that takes it, as
// a dialog does for the label before an edit.
//
// A check box with BS_MULTILINE wraps its text at its width, as Windows draws it.
//
// GUI thread only.

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionButton>

#include "platform/core/codepage.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/gdi.h"
#include "platform/win32/images.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/resources.h"

namespace corvane::win {
namespace {

// Serves the two classes through one scheme: a create function picks the Qt widget, an attach
// function hangs a state object on the window record, and a procedure answers messages, returning
// true when it has dealt with one. For buttons, program messages enter ButtonProcedure and user
// clicks enter OnClicked from Qt's clicked signal; both change the state first and then push it to
// the widget through ShowCheck. The static's procedure keeps text in its label, paints text and
// shapes itself in PaintStatic and leaves the other kinds to Qt. Both states remember the style
// last applied, so a style altered on the record takes effect at the next message.
class ButtonState : public ControlState {
public:
    // Null for a group box, since QGroupBox is no QAbstractButton, and null again once Qt has
    // destroyed the widget; users of it therefore test it first.
    QPointer<QAbstractButton> button;
    // The record's style when ApplyButtonStyle last ran; ButtonProcedure compares the two to
    // notice a change.
    DWORD appliedStyle = 0;
    // The authority on the check state. The widget merely displays it, and Qt's own toggling is
    // overwritten from here after a click.
    UINT check = BST_UNCHECKED;
    bool pushed = false;  // BM_SETSTATE's highlight
    // Kept as handed over by BM_SETIMAGE so it can be returned later; this class does not free it.
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

// The type is a number in the low bits, not a set of flags: BS_CHECKBOX is 2 and BS_AUTOCHECKBOX
// is 3, so results must be compared with ==, not tested with &.
UINT TypeOf(DWORD style) {
    return style & BS_TYPEMASK;
}

bool IsCheckBox(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool IsRadio(UINT type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Decides whether BST_INDETERMINATE is a permitted value of the check state.
bool IsThreeState(UINT type) {
    return type == BS_3STATE || type == BS_AUTO3STATE;
}

// Callers must expect null: OnClicked asks this of every window in a group, and a group may hold
// controls of other classes.
ButtonState* ButtonOf(HWND hwnd) {
    return StateOf<ButtonState>(hwnd);
}

// Copies the state to the widget, not the other way round. Push buttons are not checkable, so for
// them nothing happens.
void ShowCheck(ButtonState* s) {
    QAbstractButton* button = s->button;
    if (button == nullptr)
        return;
    // Has to stay alive across the setter calls below, which would otherwise emit toggled and
    // state change signals as if the user had acted.
    const ProgrammaticChange quiet(button);
    // Check boxes are tried first because setChecked knows two states and could not show the
    // indeterminate one.
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        box->setCheckState(s->check == BST_INDETERMINATE ? Qt::PartiallyChecked
                           : s->check == BST_CHECKED     ? Qt::Checked
                                                         : Qt::Unchecked);
    } else if (button->isCheckable()) {
        button->setChecked(s->check == BST_CHECKED);
    }
}

// Brings widget and check state into line with the record's style. It runs at attach, on
// BM_SETSTYLE and WM_STYLECHANGED, and before any other message once the style differs from the
// applied one.
void ApplyButtonStyle(WindowRecord* rec, ButtonState* s) {
    s->appliedStyle = rec->style;
    const UINT type = TypeOf(rec->style);
    if (auto* box = qobject_cast<QCheckBox*>(s->button.data())) {
        box->setTristate(IsThreeState(type));
        // A two-state box cannot hold the third value: going from BS_AUTO3STATE to BS_AUTOCHECKBOX
        // with check 2 leaves check 1. This must precede ShowCheck, which displays the result.
        if (!IsThreeState(type) && s->check == BST_INDETERMINATE)
            s->check = BST_CHECKED;
        // A right-to-left layout puts the box to the right of its text, which is what BS_LEFTTEXT
        // asks for.
        box->setLayoutDirection((rec->style & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
        ShowCheck(s);
    } else if (auto* push = qobject_cast<QPushButton*>(s->button.data())) {
        push->setDefault(type == BS_DEFPUSHBUTTON);
        push->setFlat(rec->style & BS_FLAT);
    }
}

// The siblings in the button's group: from the WS_GROUP window at or before it to the window
// before the next WS_GROUP one.
std::vector<HWND> GroupOf(HWND hwnd) {
    // Walks back to the start of the group, then forward. With siblings A (WS_GROUP), B, C, D
    // (WS_GROUP), asking for C goes back to A and returns A, B, C. The result includes the button
    // itself and windows of other classes, which the caller must sort out.
    HWND first = hwnd;
    while (!(static_cast<DWORD>(::GetWindowLong(first, GWL_STYLE)) & WS_GROUP)) {
        const HWND previous = ::GetWindow(first, GW_HWNDPREV);
        // Without a WS_GROUP window before it, the group starts at the first sibling.
        if (previous == nullptr)
            break;
        first = previous;
    }
    std::vector<HWND> group{first};
    for (HWND h = ::GetWindow(first, GW_HWNDNEXT);
         h != nullptr && !(static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE)) & WS_GROUP);
         h = ::GetWindow(h, GW_HWNDNEXT))
        group.push_back(h);
    return group;
}

// Qt's click: the control's own rules for the check state, then BN_CLICKED.
void OnClicked(HWND hwnd) {
    // Both lookups are made afresh from the handle, because the signal connection holds no pointer
    // to the record or the state.
    WindowRecord* rec = FindRecord(hwnd);
    ButtonState* s = ButtonOf(hwnd);
    if (rec == nullptr || s == nullptr)
        return;
    switch (TypeOf(rec->style)) {
        case BS_AUTOCHECKBOX:
            // Anything other than unchecked, the indeterminate value included, turns to unchecked.
            s->check = s->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
            break;
        case BS_AUTO3STATE:
            // Relies on the values being 0, 1 and 2: 0 becomes 1, 1 becomes 2, and 2 becomes 0.
            s->check = (s->check + 1) % 3;
            break;
        case BS_AUTORADIOBUTTON:
            s->check = BST_CHECKED;
            for (HWND other : GroupOf(hwnd)) {
                WindowRecord* r = FindRecord(other);
                ButtonState* o = ButtonOf(other);
                // Only auto radio buttons of the group are cleared. Plain radio buttons and other
                // controls between them keep their state.
                if (other == hwnd || r == nullptr || o == nullptr ||
                    TypeOf(r->style) != BS_AUTORADIOBUTTON)
                    continue;
                o->check = BST_UNCHECKED;
                ShowCheck(o);
            }
            break;
        default:
            break;
    }
    // Qt has already toggled the widget by the time clicked arrives. For the plain styles the
    // switch left check alone, so this puts the old mark back and the parent decides what to do on
    // BN_CLICKED.
    ShowCheck(s);
    // Comes last: the parent's handler can read the new state by BM_GETCHECK, and it may destroy
    // the button, after which rec and s must not be used.
    NotifyParentCommand(hwnd, BN_CLICKED);
}

// BS_MULTILINE: the text wraps within the box's width; a click anywhere on it toggles.
class WrappingCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Draws the indicator and the label separately, since the text has to flow over several lines
    // beside the box.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect indicator =
            style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        // A copy, so that narrowing the rectangle to the indicator leaves the full option
        // untouched.
        QStyleOptionButton box = option;
        box.rect = indicator;
        // Centres the box on the control's height: 40 high with a 14 high indicator gives a top of
        // 13.
        box.rect.moveTop((height() - indicator.height()) / 2);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
        const int left = indicator.right() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        // The text gets the width left over beside the indicator: with left at 20 in a control 100
        // wide it wraps at 80. TextShowMnemonic turns an ampersand into an underline instead of
        // drawing it.
        painter.drawText(QRect(left, 0, width() - left, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         text());
    }
    // QCheckBox itself asks the style for a click rectangle, which need not cover the further
    // lines of a wrapped label.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The type at creation fixes the widget class for good, as does BS_MULTILINE for check boxes;
// later style changes adjust the existing widget and do not replace it. Types not named here,
// BS_OWNERDRAW among them, become push buttons.
QWidget* CreateButton(const CREATESTRUCT& cs, QWidget* parent) {
    const UINT type = TypeOf(static_cast<DWORD>(cs.style));
    if (type == BS_GROUPBOX)
        return new QGroupBox(parent);
    if (IsCheckBox(type)) {
        if (cs.style & BS_MULTILINE)
            return new WrappingCheckBox(parent);
        return new QCheckBox(parent);
    }
    if (IsRadio(type)) {
        auto* radio = new QRadioButton(parent);
        radio->setAutoExclusive(false);  // groups are the dialog's WS_GROUP runs
        return radio;
    }
    auto* button = new QPushButton(parent);
    // In a QDialog Qt makes push buttons auto-default, so focus could move the default mark about.
    // Here the mark follows BS_DEFPUSHBUTTON alone, through ApplyButtonStyle.
    button->setAutoDefault(false);
    return button;
}

// The raw pointer stays usable after the move, because the record then owns the same object.
void AttachButton(WindowRecord* rec, const CREATESTRUCT&) {
    auto state = std::make_unique<ButtonState>();
    ButtonState* s = state.get();
    s->button = qobject_cast<QAbstractButton*>(rec->widget.data());
    SetControlState(rec, std::move(state));
    const HWND hwnd = rec->hwnd;
    if (s->button) {
        // Listens to clicked rather than toggled, so setting the check by message does not look
        // like a click. The button is also the context object, which ends the connection with it.
        QObject::connect(s->button, &QAbstractButton::clicked, s->button,
                         [hwnd]() { OnClicked(hwnd); });
    }
    ApplyButtonStyle(rec, s);
}

// Lets Qt handle the event behind the current message at once, so that the caller can act after it
// instead of before.
void PassEvent(HWND hwnd, UINT message) {
    EventFrame* frame = CurrentEventFrame();
    // The frame must belong to this very window and message. If a program sends WM_SETFOCUS itself
    // while some other event is being handled, that other event must not be passed on here.
    if (frame != nullptr && frame->event != nullptr && frame->msg.hwnd == hwnd &&
        frame->msg.message == message) {
        frame->defaulted = true;
        PassEventToQt(frame);
    }
}

// An owner-drawn button asks its parent to paint it.
void DrawOwnerButton(WindowRecord* rec, ButtonState* s) {
    const HWND hwnd = rec->hwnd;
    const HWND parent = ::GetParent(hwnd);
    // Leaves before BeginPaint, so no begun paint remains open when there is no parent to draw.
    if (parent == nullptr)
        return;
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(rec->id);
    dis.itemAction = ODA_DRAWENTIRE;
    QAbstractButton* button = s->button;
    // Either cause makes the button look pressed: Qt's own down state from mouse or keyboard, or
    // the highlight set by BM_SETSTATE.
    if (button != nullptr && (button->isDown() || s->pushed))
        dis.itemState |= ODS_SELECTED;
    if (button != nullptr && button->hasFocus())
        dis.itemState |= ODS_FOCUS;
    if (rec->widget && !rec->widget->isEnabled())
        dis.itemState |= ODS_DISABLED;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    ::GetClientRect(hwnd, &dis.rcItem);
    ::SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID),
                  reinterpret_cast<LPARAM>(&dis));
    EndPaint(hwnd, &ps);
}

// Yields an empty icon for a null handle, which is how BM_SETIMAGE with 0 removes the picture.
QIcon IconOfImage(UINT type, HANDLE image) {
    if (image == nullptr)
        return QIcon();
    if (type == IMAGE_ICON)
        return IconOf(static_cast<HICON>(image));
    if (const QImage* bits = corvane::gdi::ImageOf(static_cast<HBITMAP>(image)))
        return QIcon(QPixmap::fromImage(*bits));
    return QIcon();
}

// True means the message was dealt with here and any answer is in *result; false leaves it to the
// caller.
bool ButtonProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* result) {
    ButtonState* s = dynamic_cast<ButtonState*>(rec->controlState.get());
    if (s == nullptr)
        return false;
    // Must run before the type is read below and acted on, as the style may have been changed on
    // the record since the last message.
    if (s->appliedStyle != rec->style)
        ApplyButtonStyle(rec, s);
    const HWND hwnd = rec->hwnd;
    const UINT type = TypeOf(rec->style);
    QAbstractButton* button = s->button;
    LRESULT& r = *result;
    switch (message) {
        case BM_GETCHECK:
            r = IsCheckBox(type) || IsRadio(type) ? s->check : BST_UNCHECKED;
            return true;
        case BM_SETCHECK:
            // Three-state types cap the value at 2, so 7 is stored as 2. Two-state types take any
            // nonzero value as checked, so 2 is stored as 1. Other types leave the state as it is.
            if (IsThreeState(type))
                s->check =
                    wParam > BST_INDETERMINATE ? BST_INDETERMINATE : static_cast<UINT>(wParam);
            else if (IsCheckBox(type) || IsRadio(type))
                s->check = wParam != BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
            ShowCheck(s);
            return true;
        case BM_GETSTATE:
            // The check value fills the low two bits, with the pushed and focus flags above it: a
            // checked box with the focus gives 1 | 8 = 9.
            r = (IsCheckBox(type) || IsRadio(type) ? s->check : 0) |
                ((s->pushed || (button != nullptr && button->isDown())) ? BST_PUSHED : 0) |
                (button != nullptr && button->hasFocus() ? BST_FOCUS : 0);
            return true;
        case BM_SETSTATE:
            s->pushed = wParam != 0;
            if (button != nullptr) {
                const ProgrammaticChange quiet(button);
                button->setDown(s->pushed);
                button->update();
            }
            return true;
        case BM_SETSTYLE:
            // Replaces the low word, where the BS_ bits lie, and keeps the window styles above:
            // 0x50010003 with wParam 5 becomes 0x50010005.
            rec->style = (rec->style & 0xFFFF0000u) | (static_cast<DWORD>(wParam) & 0xFFFFu);
            ApplyButtonStyle(rec, s);
            if (lParam && rec->widget)
                rec->widget->update();
            return true;
        case WM_STYLECHANGED:
            ApplyButtonStyle(rec, s);
            return true;
        case BM_CLICK:
            // The click runs OnClicked before it returns, so the parent has had BN_CLICKED by the
            // end of this message. Its handler may have destroyed the button, hence nothing is
            // touched afterwards.
            if (button != nullptr && button->isEnabled())
                button->click();
            return true;
        case BM_SETIMAGE: {
            if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) {
                r = 0;
                return true;
            }
            // The old handle is returned just when it is of the same type; replacing an icon with
            // a bitmap answers 0.
            const HANDLE previous = s->imageType == wParam ? s->image : nullptr;
            s->image = reinterpret_cast<HANDLE>(lParam);
            s->imageType = static_cast<UINT>(wParam);
            if (button != nullptr) {
                const QIcon icon = IconOfImage(s->imageType, s->image);
                button->setIcon(icon);
                // Qt scales an icon down to the button's icon size, so that size is set to the
                // picture's own.
                if (!icon.isNull() && !icon.availableSizes().isEmpty())
                    button->setIconSize(icon.availableSizes().first());
            }
            r = reinterpret_cast<LRESULT>(previous);
            return true;
        }
        case BM_GETIMAGE:
            r = s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
            return true;
        case WM_GETDLGCODE:
            if (type == BS_GROUPBOX)
                r = DLGC_STATIC;
            else if (IsRadio(type))
                r = DLGC_BUTTON | DLGC_RADIOBUTTON;
            else if (IsCheckBox(type))
                r = DLGC_BUTTON;
            else
                r = DLGC_BUTTON |
                    (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
            return true;
        case WM_PAINT:
            // Other buttons are drawn by Qt, so the message is declined.
            if (type != BS_OWNERDRAW)
                return false;
            DrawOwnerButton(rec, s);
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (!(rec->style & BS_NOTIFY))
                return false;
            // Qt takes the focus change in first, so the parent's handler finds the button already
            // with or without the focus.
            PassEvent(hwnd, message);
            NotifyParentCommand(hwnd, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Static

class StaticState : public ControlState {
public:
    QPointer<QLabel> label;
    // A child of the label, so it goes with it; the guarded pointer then reads null, as it does
    // after UpdateMnemonic deletes it.
    QPointer<QShortcut> mnemonic;
    DWORD appliedStyle = 0;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_ICON;
};

DWORD StaticType(DWORD style) {
    return style & SS_TYPEMASK;
}

bool IsTextStatic(DWORD type) {
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
           type == SS_LEFTNOWORDWRAP;
}

// Depends on the six shape types having consecutive values, three filled rectangles followed by
// three frames.
bool IsShapeStatic(DWORD type) {
    return type >= SS_BLACKRECT && type <= SS_WHITEFRAME;
}

void ShowStaticImage(WindowRecord* rec, StaticState* s) {
    QLabel* label = s->label;
    if (label == nullptr)
        return;
    // Stays empty when there is no image or no pixels for it, and setting an empty pixmap clears
    // the label.
    QPixmap pixmap;
    if (s->image != nullptr && s->imageType == IMAGE_ICON) {
        const QIcon icon = IconOf(static_cast<HICON>(s->image));
        const QList<QSize> sizes = icon.availableSizes();
        // An icon that lists no sizes is rendered at 32 by 32.
        pixmap = icon.pixmap(sizes.isEmpty() ? QSize(32, 32) : sizes.first());
    } else if (s->image != nullptr) {
        if (const QImage* bits = corvane::gdi::ImageOf(static_cast<HBITMAP>(s->image)))
            pixmap = QPixmap::fromImage(*bits);
    }
    label->setPixmap(pixmap);
    // With SS_CENTERIMAGE the control keeps its size and the image is centred by the alignment set
    // in ApplyStaticStyle.
    if (!pixmap.isNull() && !(rec->style & SS_CENTERIMAGE))
        label->resize(pixmap.size());  // image statics take their image's size
}

void ApplyStaticStyle(WindowRecord* rec, StaticState* s) {
    s->appliedStyle = rec->style;
    QLabel* label = s->label;
    if (label == nullptr)
        return;
    const DWORD type = StaticType(rec->style);
    switch (type) {
        case SS_ETCHEDHORZ:
            label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            break;
        case SS_ETCHEDVERT:
            label->setFrameStyle(QFrame::VLine | QFrame::Sunken);
            break;
        case SS_ETCHEDFRAME:
            label->setFrameStyle(QFrame::Box | QFrame::Sunken);
            break;
        default:
            label->setFrameStyle((rec->style & SS_SUNKEN) ? (QFrame::Panel | QFrame::Sunken)
                                                          : QFrame::NoFrame);
            break;
    }
    // Matters for the kinds Qt draws; PaintStatic works out the alignment of text from the style
    // itself.
    label->setAlignment((rec->style & SS_CENTERIMAGE) ? Qt::AlignCenter
                                                      : (Qt::AlignLeft | Qt::AlignTop));
}

// The underlined letter or digit of a label's text, upper case; 0 for none.
char MnemonicOf(const QString& text) {
    // Stops one short of the end, so there is always a character after the ampersand and a
    // trailing one is ignored. In "R&&D &Cost" the pair is skipped as a literal ampersand and the
    // result is C.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        const char c = text[i + 1].toUpper().toLatin1();
        // The first single ampersand decides: "& Save" gives 0 and the search does not go on.
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 0;
    }
    return 0;
}

// The label hands the focus on to the next sibling that is a tab stop, visible and enabled; an
// edit reached so gets its whole text selected.
void FocusAfterLabel(HWND label) {
    for (HWND h = ::GetWindow(label, GW_HWNDNEXT); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE));
        if (!(style & WS_TABSTOP) || !::IsWindowVisible(h) || !::IsWindowEnabled(h))
            continue;
        ::SetFocus(h);
        // Asks the control what it is instead of testing its class name, so other classes that
        // answer with DLGC_HASSETSEL have their text selected too.
        if (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            ::SendMessage(h, EM_SETSEL, 0, -1);
        return;
    }
}

// Recomputes the shortcut from the label's text and style, so it has to run after either has
// changed.
void UpdateMnemonic(WindowRecord* rec, StaticState* s) {
    const char key =
        (rec->style & SS_NOPREFIX) || !IsTextStatic(StaticType(rec->style)) || s->label == nullptr
            ? 0
            : MnemonicOf(s->label->text());
    if (key == 0) {
        // Deleting a null pointer does nothing, and the guarded pointer turns null, so a later
        // text with a mnemonic makes a new shortcut.
        delete s->mnemonic.data();
        return;
    }
    // Qt's key codes for A to Z and 0 to 9 equal the character codes, which is why MnemonicOf
    // returns upper case and nothing outside those ranges.
    const QKeySequence sequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key)));
    // The signals are connected once, at creation; later texts just change the key.
    if (s->mnemonic == nullptr) {
        s->mnemonic = new QShortcut(s->label);
        const HWND hwnd = rec->hwnd;
        const auto activate = [hwnd]() { FocusAfterLabel(hwnd); };
        // Two labels of one window with the same letter take the key in turn.
        QObject::connect(s->mnemonic, &QShortcut::activated, s->mnemonic, activate);
        QObject::connect(s->mnemonic, &QShortcut::activatedAmbiguously, s->mnemonic, activate);
    }
    s->mnemonic->setKey(sequence);
}

QWidget* CreateStatic(const CREATESTRUCT&, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Otherwise QLabel would guess the format and could show text that resembles HTML as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void AttachStatic(WindowRecord* rec, const CREATESTRUCT&) {
    auto state = std::make_unique<StaticState>();
    state->label = qobject_cast<QLabel*>(rec->widget.data());
    StaticState* s = state.get();
    SetControlState(rec, std::move(state));
    ApplyStaticStyle(rec, s);
}

// Text and the filled or framed rectangles, as the system paints them.
void PaintStatic(WindowRecord* rec, StaticState* s) {
    const HWND hwnd = rec->hwnd;
    const DWORD style = rec->style;
    const DWORD type = StaticType(style);
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT rc{};
    ::GetClientRect(hwnd, &rc);
    if (IsShapeStatic(type)) {
        static const int kColors[] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
        // The colours repeat for filled and framed shapes: SS_GRAYFRAME is 8, SS_BLACKRECT is 4,
        // and (8 - 4) % 3 = 1 picks COLOR_BTNSHADOW. A brush from GetSysColorBrush belongs to the
        // system and must not be deleted.
        const HBRUSH brush = GetSysColorBrush(kColors[(type - SS_BLACKRECT) % 3]);
        if (type <= SS_WHITERECT)
            FillRect(dc, &rc, brush);
        else
            FrameRect(dc, &rc, brush);
        EndPaint(hwnd, &ps);
        return;
    }
    const LRESULT font = ::SendMessage(hwnd, WM_GETFONT, 0, 0);
    SelectObject(dc, font != 0 ? reinterpret_cast<HGDIOBJ>(font)
                               : static_cast<HGDIOBJ>(corvane::gdi::DefaultGuiFont()));
    // These defaults must be set before the parent is asked, since its handler may replace them on
    // the same DC.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    const HWND parent = ::GetParent(hwnd);
    const auto brush = reinterpret_cast<HBRUSH>(
        parent != nullptr ? ::SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(hwnd))
                          : 0);
    // The parent's handler may have destroyed the control, in which case rec and s can no longer
    // be used.
    if (!::IsWindow(hwnd))
        return;
    if (brush != nullptr)
        FillRect(dc, &rc, brush);
    else
        SetBkMode(dc, TRANSPARENT);  // the parent's background shows through
    // Applied after the parent's answer, so a disabled label is grey whatever colour the parent
    // chose.
    if (s->label && !s->label->isEnabled())
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = DT_EXPANDTABS;
    if ((style & SS_TYPEMASK) == SS_CENTER)
        format |= DT_CENTER;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        format |= DT_RIGHT;
    // SS_SIMPLE stays on one line, SS_LEFTNOWORDWRAP breaks at line ends in the text, and the
    // remaining types also wrap at the width.
    if (type == SS_SIMPLE)
        format |= DT_SINGLELINE;
    else if (type != SS_LEFTNOWORDWRAP)
        format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // The ellipsis styles are values of a two-bit field: SS_WORDELLIPSIS has both bits set, so
    // testing single bits would mistake it for the other two.
    switch (style & SS_ELLIPSISMASK) {
        case SS_ENDELLIPSIS:
            format |= DT_END_ELLIPSIS;
            break;
        case SS_PATHELLIPSIS:
            format |= DT_PATH_ELLIPSIS;
            break;
        case SS_WORDELLIPSIS:
            format |= DT_WORD_ELLIPSIS;
            break;
        default:
            break;
    }
    // The label holds Unicode while DrawText here takes code page 1252 bytes, so the length passed
    // on is that of the converted text.
    const std::string text = s->label ? Cp1252FromQString(s->label->text()) : std::string();
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
    EndPaint(hwnd, &ps);
}

bool StaticProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* result) {
    StaticState* s = dynamic_cast<StaticState*>(rec->controlState.get());
    if (s == nullptr)
        return false;
    if (s->appliedStyle != rec->style)
        ApplyStaticStyle(rec, s);
    const HWND hwnd = rec->hwnd;
    const DWORD type = StaticType(rec->style);
    LRESULT& r = *result;
    switch (message) {
        case WM_PAINT:
            // Images and etched lines are declined so that Qt's label draws them.
            if (!IsTextStatic(type) && !IsShapeStatic(type))
                return false;
            PaintStatic(rec, s);
            return true;
        case WM_STYLECHANGED:
            ApplyStaticStyle(rec, s);
            // A new style can add SS_NOPREFIX or change the type, and either can create or remove
            // the mnemonic.
            UpdateMnemonic(rec, s);
            return true;
        case WM_SETTEXT:
            if (s->label) {
                s->label->setText(TextOfParam(lParam));
                s->label->update();
            }
            // Reads the text back from the label, so it must follow setText.
            UpdateMnemonic(rec, s);
            r = TRUE;
            return true;
        case STM_SETICON:
        case STM_SETIMAGE: {
            // STM_SETICON carries the handle in wParam; STM_SETIMAGE carries the kind there and
            // the handle in lParam.
            const UINT kind = message == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
            const HANDLE image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
            if (kind != IMAGE_ICON && kind != IMAGE_BITMAP) {
                r = 0;
                return true;
            }
            const HANDLE previous = s->imageType == kind ? s->image : nullptr;
            s->image = image;
            s->imageType = kind;
            ShowStaticImage(rec, s);
            r = reinterpret_cast<LRESULT>(previous);
            return true;
        }
        case STM_GETICON:
            r = s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
            return true;
        case STM_GETIMAGE:
            r = s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Without SS_NOTIFY the parent is not told of clicks and the message is declined.
            if (!(rec->style & SS_NOTIFY))
                return false;
            NotifyParentCommand(hwnd, message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
            return true;
        case WM_GETDLGCODE:
            r = DLGC_STATIC;
            return true;
        default:
            return false;
    }
}

// The registrar below takes this table's address during static initialisation. Objects of one
// source file are built in order of definition, so the table has to stand before its registrar.
const ControlClass kButtonClass{"Button", CreateButton, AttachButton, ButtonProcedure};
const ControlClassRegistrar kRegisterButton(&kButtonClass);
const ControlClass kStaticClass{"Static", CreateStatic, AttachStatic, StaticProcedure};
const ControlClassRegistrar kRegisterStatic(&kStaticClass);

}  // namespace
}  // namespace corvane::win
