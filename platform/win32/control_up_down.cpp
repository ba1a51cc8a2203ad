// The "msctls_updown32" control class.

#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/internal/window_record.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/up_down_control.h"

namespace corvane::win {

// Implements a spinner control on a Qt widget: range arithmetic, number text, painting and the
// window messages. A mouse press goes through Hold, which starts a repeat timer, and a buddy's
// arrow key through BuddyKeys; both end in Spin. Spin takes the position from the buddy's text,
// lets the parent veto or change the step, then stores, displays and reports the new position. The
// per-window UpDownState is what these steps share, and it is looked up again by handle after the
// parent has been asked, because the parent's code may destroy the window.
int UpDownRange::Clamp(int pos) const {
    return std::clamp(pos, Min(), Max());
}

// Up means towards upper, even when the range runs backwards. With lower 100 and upper 0, up by 1
// gives -1.
int UpDownRange::Delta(bool up, int increment) const {
    const int delta = up ? increment : -increment;
    return upper < lower ? -delta : delta;
}

int UpDownRange::Apply(int pos, int delta, bool wrap) const {
    // The sum is widened so that a position near the int limits cannot overflow before the bounds
    // are tested.
    const long long next = static_cast<long long>(pos) + delta;
    // Wrapping jumps to the far end and drops the excess: in 0 to 100, 98 plus 5 gives 0 with wrap
    // and 100 without.
    if (next > Max())
        return wrap ? Min() : Max();
    if (next < Min())
        return wrap ? Max() : Min();
    return static_cast<int>(next);
}

std::string FormatUpDownValue(int value, int base, bool noThousands) {
    char digits[32];
    if (base == 16) {
        // Hex shows the bit pattern, padded to at least four digits: 255 becomes 0x00FF and -1
        // becomes 0xFFFFFFFF.
        std::snprintf(digits, sizeof digits, "0x%04X", static_cast<unsigned>(value));
        return digits;
    }
    // Widening before taking the magnitude keeps INT32_MIN valid, since its absolute value does
    // not fit an int.
    std::snprintf(digits, sizeof digits, "%lld", std::llabs(static_cast<long long>(value)));
    std::string plain = digits;
    std::string out;
    for (size_t i = 0; i < plain.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three. For 1234567 that is at
        // i = 1 and i = 4, giving 1,234,567.
        if (!noThousands && i > 0 && (plain.size() - i) % 3 == 0)
            out += ',';
        out += plain[i];
    }
    return value < 0 ? "-" + out : out;
}

// Reads back what FormatUpDownValue writes. *value is written only on success, so a caller's old
// value survives bad text.
bool ParseUpDownValue(std::string_view text, int base, int* value) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    bool negative = false;
    if (base != 16 && !text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At least one character must follow the prefix; a bare "0x" stays whole and fails at the x.
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    long long result = 0;
    int digits = 0;
    for (const char c : text) {
        // Decimal commas are skipped wherever they stand, so 1,2,3 reads as 123.
        if (base != 16 && c == ',')
            continue;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        result = result * base + digit;
        // Checking after each digit keeps the next multiplication far inside long long, however
        // long the text is.
        if (result > 0xFFFFFFFFLL)
            return false;
        ++digits;
    }
    // Catches empty text, a lone sign and text made only of commas.
    if (digits == 0)
        return false;
    // Hex covers all 32 bits, so 0xFFFFFFFF comes back as -1, matching the formatter.
    if (base == 16) {
        *value = static_cast<int>(static_cast<unsigned>(result));
        return true;
    }
    if (negative)
        result = -result;
    // The sign is applied before this test, so -2147483648 passes while 2147483648 fails.
    if (result < INT32_MIN || result > INT32_MAX)
        return false;
    *value = static_cast<int>(result);
    return true;
}

// Splits at the same halved size as ArrowPair::paintEvent, so a click hits the arrow drawn there.
// At width 17, x = 7 is the left arrow and x = 8 the right one.
bool UpDownArrowIsUp(int width, int height, int x, int y, bool horizontal) {
    return horizontal ? x >= width / 2 : y < height / 2;
}

// The last entry whose time has passed wins, so the table must be sorted by rising nSec. With the
// default table, 2500 ms gives 5 and 5000 ms gives 20; with no match the step is 1.
int UpDownIncrement(const UDACCEL* accels, int count, int heldMilliseconds) {
    int increment = 1;
    for (int i = 0; i < count; ++i) {
        if (static_cast<long long>(accels[i].nSec) * 1000 <= heldMilliseconds)
            increment = static_cast<int>(accels[i].nInc);
    }
    return increment;
}

namespace {

// Milliseconds before the first repeat of a held button; kRepeat is the gap between later ones.
constexpr int kFirstRepeat = 400;
constexpr int kRepeat = 100;
// Pairs of seconds held and step size.
constexpr UDACCEL kDefaultAccels[] = {{0, 1}, {2, 5}, {5, 20}};

// Two arrow buttons, up over down (left beside right with UDS_HORZ).
class ArrowPair : public QWidget {
public:
    ArrowPair(QWidget* parent, bool horizontal) : QWidget(parent), horizontal_(horizontal) {}

    // 1: the up (right) arrow is held, -1: the other one, 0: none.
    void SetPressed(int pressed) {
        if (pressed != pressed_) {
            pressed_ = pressed;
            update();
        }
    }
    bool horizontal() const { return horizontal_; }

    QSize sizeHint() const override {
        const int extent = ::GetSystemMetrics(SM_CXVSCROLL);
        return horizontal_ ? QSize(2 * extent, extent) : QSize(extent, 2 * extent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect all = rect();
        const QRect first = horizontal_ ? QRect(0, 0, all.width() / 2, all.height())
                                        : QRect(0, 0, all.width(), all.height() / 2);
        // Takes what the halving left over, so an odd size leaves no gap: 17 pixels split into 8
        // and 9. QRect::right() and bottom() are the last pixel inside, hence the + 1.
        const QRect second =
            horizontal_ ? QRect(first.right() + 1, 0, all.width() - first.width(), all.height())
                        : QRect(0, first.bottom() + 1, all.width(), all.height() - first.height());
        // First is the down (left) arrow across, the up arrow stacked.
        const QRect upRect = horizontal_ ? second : first;
        const QRect downRect = horizontal_ ? first : second;
        DrawButton(&painter, upRect, pressed_ == 1,
                   horizontal_ ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowUp);
        DrawButton(&painter, downRect, pressed_ == -1,
                   horizontal_ ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowDown);
    }

private:
    void DrawButton(QPainter* painter, const QRect& area, bool down,
                    QStyle::PrimitiveElement arrow) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = area;
        // Adds to the state initFrom took from the widget, so a disabled control still draws as
        // disabled.
        option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, painter, this);
        QStyleOption indicator;
        indicator.initFrom(this);
        indicator.rect = area.adjusted(2, 2, -2, -2);
        style()->drawPrimitive(arrow, &indicator, painter, this);
    }

    bool horizontal_;
    int pressed_ = 0;
};

// Declared early because BuddyKeys calls Spin and EndSpin, which in turn need the complete
// UpDownState.
class UpDownState;
UpDownState* UpDownOf(HWND hwnd);
void Spin(HWND hwnd, bool up, int increment);
void EndSpin(HWND hwnd);

// The buddy's up and down keys (UDS_ARROWKEYS).
class BuddyKeys : public QObject {
public:
    explicit BuddyKeys(HWND control) : control_(control) {}
    // Returning true consumes the key, so the buddy itself does not act on Up or Down.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)
            return false;
        // Each press, auto-repeated ones included, steps by 1 without the acceleration table. Qt
        // also sends releases during auto-repeat; skipping those leaves one end-of-scroll for the
        // real release.
        if (event->type() == QEvent::KeyPress)
            Spin(control_, key->key() == Qt::Key_Up, 1);
        else if (!key->isAutoRepeat())
            EndSpin(control_);
        return true;
    }

private:
    HWND control_;
};

class UpDownState : public ControlState {
public:
    explicit UpDownState(HWND self) : keys(new BuddyKeys(self)) {}

    // Becomes null by itself when Qt deletes the widget, so it is tested before use.
    QPointer<ArrowPair> arrows;
    UpDownRange range;
    int pos = 0;
    // Not owned, and may be destroyed at any time, so its users test it with IsWindow first.
    HWND buddy = nullptr;
    int base = 10;
    // Stays non-empty, as UDM_SETACCEL refuses an empty table.
    std::vector<UDACCEL> accels{std::begin(kDefaultAccels), std::end(kDefaultAccels)};
    std::unique_ptr<BuddyKeys> keys;
    // Exists only while an arrow is held; Hold creates and destroys it.
    std::unique_ptr<QTimer> repeat;
    // Started at the press; its elapsed time selects the acceleration step.
    QElapsedTimer held;
    int holding = 0;  // 1: the up arrow, -1: the other, 0: none
};

UpDownState* UpDownOf(HWND hwnd) {
    return StateOf<UpDownState>(hwnd);
}

DWORD StyleOf(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    // An unknown handle reads as having no styles, so every style test on it fails.
    return rec != nullptr ? rec->style : 0;
}

void WriteBuddy(HWND hwnd, UpDownState* s) {
    if (!(StyleOf(hwnd) & UDS_SETBUDDYINT) || !::IsWindow(s->buddy))
        return;
    const std::string text =
        FormatUpDownValue(s->pos, s->base, (StyleOf(hwnd) & UDS_NOTHOUSANDS) != 0);
    ::SetWindowText(s->buddy, text.c_str());
}

// The position the buddy shows (UDS_SETBUDDYINT); false when its text is no position.
bool ReadBuddy(HWND hwnd, UpDownState* s) {
    // Without a linked buddy the stored position is the answer, which counts as success.
    if (!(StyleOf(hwnd) & UDS_SETBUDDYINT) || !::IsWindow(s->buddy))
        return true;
    char text[64] = {};
    ::GetWindowText(s->buddy, text, sizeof text);
    int value = 0;
    // Text that is malformed or out of range leaves the stored position untouched.
    if (!ParseUpDownValue(text, s->base, &value) || !s->range.Contains(value))
        return false;
    s->pos = value;
    return true;
}

// The message carries only the low 16 bits of the position: 70000 arrives as 4464. UDM_GETPOS32
// returns the full value.
void SendScroll(HWND hwnd, UINT code, int pos) {
    const HWND parent = ::GetParent(hwnd);
    if (parent == nullptr)
        return;
    const UINT message = (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    ::SendMessage(parent, message, MAKEWPARAM(code, static_cast<WORD>(pos)),
                  reinterpret_cast<LPARAM>(hwnd));
}

void Spin(HWND hwnd, bool up, int increment) {
    UpDownState* s = UpDownOf(hwnd);
    if (s == nullptr || !::IsWindowEnabled(hwnd))
        return;
    // Picks up a number typed into the buddy since the last step. The result is ignored because on
    // failure the last good position still serves.
    ReadBuddy(hwnd, s);
    NMUPDOWN nm{};
    nm.iPos = s->pos;
    nm.iDelta = s->range.Delta(up, increment);
    // A nonzero reply vetoes the step. The parent may also rewrite nm.iDelta, which is why Apply
    // reads it from there afterwards.
    if (NotifyParent(hwnd, UDN_DELTAPOS, &nm.hdr) != 0)
        return;
    s = UpDownOf(hwnd);
    if (s == nullptr)
        return;
    const int next = s->range.Apply(s->pos, nm.iDelta, (StyleOf(hwnd) & UDS_WRAP) != 0);
    // At the end of a range without wrap nothing changed, so neither the buddy nor the parent is
    // told.
    if (next == s->pos)
        return;
    // Position and buddy text are updated before the parent is notified, so its scroll handler
    // finds both current.
    s->pos = next;
    WriteBuddy(hwnd, s);
    SendScroll(hwnd, SB_THUMBPOSITION, next);
}

void EndSpin(HWND hwnd) {
    if (UpDownState* s = UpDownOf(hwnd))
        SendScroll(hwnd, SB_ENDSCROLL, s->pos);
}

// Sets which arrow is held, using the values of UpDownState::holding; 0 stops the repeat.
void Hold(HWND hwnd, int arrow) {
    UpDownState* s = UpDownOf(hwnd);
    if (s == nullptr)
        return;
    s->holding = arrow;
    if (s->arrows)
        s->arrows->SetPressed(arrow);
    if (arrow == 0) {
        s->repeat.reset();
        return;
    }
    s->held.start();
    s->repeat = std::make_unique<QTimer>();
    s->repeat->setInterval(kFirstRepeat);
    // Captures the handle, not the state, so each tick looks the state up afresh. The timer is
    // also the context object, so the connection ends with it.
    QObject::connect(s->repeat.get(), &QTimer::timeout, s->repeat.get(), [hwnd]() {
        UpDownState* st = UpDownOf(hwnd);
        if (st == nullptr || st->holding == 0)
            return;
        // The first tick comes after 400 ms; from then on the interval is 100 ms.
        st->repeat->setInterval(kRepeat);
        const int increment =
            UpDownIncrement(st->accels.data(), static_cast<int>(st->accels.size()),
                            static_cast<int>(st->held.elapsed()));
        Spin(hwnd, st->holding == 1, increment);
    });
    s->repeat->start();
}

// UDS_ALIGNRIGHT/LEFT: the control takes the buddy's edge, the buddy gives up that width.
void AlignWithBuddy(HWND hwnd, UpDownState* s) {
    const DWORD style = StyleOf(hwnd);
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || !::IsWindow(s->buddy))
        return;
    const HWND parent = ::GetParent(hwnd);
    RECT r{};
    if (parent == nullptr || !::GetWindowRect(s->buddy, &r))
        return;
    // GetWindowRect gives screen coordinates, while MoveWindow expects the parent's for a child
    // window.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::MapWindowPoints(nullptr, parent, corners, 2);
    RECT own{};
    ::GetWindowRect(hwnd, &own);
    int width = own.right - own.left;
    // A control created without a width gets that of a scroll bar.
    if (width <= 0)
        width = ::GetSystemMetrics(SM_CXVSCROLL);
    // A buddy narrower than the control shrinks to zero, not below.
    const int buddyWidth = std::max(0, corners[1].x - corners[0].x - width);
    const int height = corners[1].y - corners[0].y;
    // Right wins if both styles are set. A buddy spanning 100 to 200 with a 17-wide control
    // becomes 83 wide, and the control starts at 183.
    if (style & UDS_ALIGNRIGHT) {
        ::MoveWindow(s->buddy, corners[0].x, corners[0].y, buddyWidth, height, TRUE);
        ::MoveWindow(hwnd, corners[0].x + buddyWidth, corners[0].y, width, height, TRUE);
    } else {
        ::MoveWindow(hwnd, corners[0].x, corners[0].y, width, height, TRUE);
        ::MoveWindow(s->buddy, corners[0].x + width, corners[0].y, buddyWidth, height, TRUE);
    }
}

// The previous buddy.
HWND SetBuddy(HWND hwnd, UpDownState* s, HWND buddy) {
    const HWND old = s->buddy;
    // The filter leaves the old buddy first, or its arrow keys would go on moving this control.
    if (QWidget* widget = WidgetOf(old))
        widget->removeEventFilter(s->keys.get());
    // An invalid handle is stored as null, so passing null simply detaches the buddy.
    s->buddy = ::IsWindow(buddy) ? buddy : nullptr;
    if (s->buddy != nullptr && (StyleOf(hwnd) & UDS_ARROWKEYS)) {
        if (QWidget* widget = WidgetOf(s->buddy))
            widget->installEventFilter(s->keys.get());
    }
    AlignWithBuddy(hwnd, s);
    return old;
}

QWidget* CreateUpDown(const CREATESTRUCT& cs, QWidget* parent) {
    return new ArrowPair(parent, (static_cast<DWORD>(cs.style) & UDS_HORZ) != 0);
}

void AttachUpDown(WindowRecord* rec, const CREATESTRUCT&) {
    auto state = std::make_unique<UpDownState>(rec->hwnd);
    state->arrows = dynamic_cast<ArrowPair*>(rec->widget.data());
    SetControlState(rec, std::move(state));
}

// True means the message is answered through *result; false leaves it to the caller.
bool UpDownProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* result) {
    const HWND hwnd = rec->hwnd;
    UpDownState* s = UpDownOf(hwnd);
    if (s == nullptr)
        return false;
    LRESULT& r = *result;
    switch (message) {
        case WM_CREATE:
            // The window has its place now, so the buddy can be found and met.
            if (rec->style & UDS_AUTOBUDDY)
                SetBuddy(hwnd, s, ::GetWindow(hwnd, GW_HWNDPREV));
            return false;
        case WM_LBUTTONDOWN:
        // The second press of a fast double click arrives as this message, and it must step like
        // the first.
        case WM_LBUTTONDBLCLK: {
            QWidget* widget = rec->widget.data();
            if (widget == nullptr)
                return false;
            const bool up = UpDownArrowIsUp(widget->width(), widget->height(), GET_X_LPARAM(lParam),
                                            GET_Y_LPARAM(lParam), (rec->style & UDS_HORZ) != 0);
            // Hold comes before Spin because Spin runs parent code. If that code makes the control
            // lose capture, the nested Hold(hwnd, 0) finds the timer and stops it; started
            // afterwards, it would keep running.
            Hold(hwnd, up ? 1 : -1);
            Spin(hwnd, up,
                 UpDownIncrement(s->accels.data(), static_cast<int>(s->accels.size()), 0));
            r = 0;
            return true;
        }
        case WM_LBUTTONUP:
            // A release with no arrow held, as after a lost capture, sends no end-of-scroll.
            if (s->holding != 0) {
                Hold(hwnd, 0);
                EndSpin(hwnd);
            }
            r = 0;
            return true;
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            Hold(hwnd, 0);
            return false;
        case UDM_SETRANGE:
            // The high word is lower and the low word upper. SHORT restores the sign, so 0xFFFF
            // means -1.
            s->range =
                UpDownRange{static_cast<SHORT>(HIWORD(lParam)), static_cast<SHORT>(LOWORD(lParam))};
            s->pos = s->range.Clamp(s->pos);
            r = 0;
            return true;
        case UDM_GETRANGE:
            r = static_cast<LRESULT>(
                MAKELONG(static_cast<WORD>(s->range.upper), static_cast<WORD>(s->range.lower)));
            return true;
        case UDM_SETRANGE32:
            s->range = UpDownRange{static_cast<int>(static_cast<intptr_t>(wParam)),
                                   static_cast<int>(lParam)};
            s->pos = s->range.Clamp(s->pos);
            r = 0;
            return true;
        case UDM_GETRANGE32:
            if (auto* lower = reinterpret_cast<int*>(wParam))
                *lower = s->range.lower;
            if (auto* upper = reinterpret_cast<int*>(lParam))
                *upper = s->range.upper;
            r = 0;
            return true;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            // The reply is the previous position, so it is taken before the new one is stored.
            r = s->pos;
            const int pos = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam))
                                                  : static_cast<int>(lParam);
            s->pos = s->range.Clamp(pos);
            WriteBuddy(hwnd, s);
            return true;
        }
        case UDM_GETPOS: {
            const bool ok = ReadBuddy(hwnd, s);
            // The high word is 1 when the buddy's text was unusable; the low word then holds the
            // last good position.
            r = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->pos), ok ? 0 : 1));
            return true;
        }
        case UDM_GETPOS32: {
            const bool ok = ReadBuddy(hwnd, s);
            if (auto* error = reinterpret_cast<BOOL*>(lParam))
                *error = ok ? FALSE : TRUE;
            r = s->pos;
            return true;
        }
        case UDM_SETBUDDY:
            r = reinterpret_cast<LRESULT>(SetBuddy(hwnd, s, reinterpret_cast<HWND>(wParam)));
            return true;
        case UDM_GETBUDDY:
            r = reinterpret_cast<LRESULT>(::IsWindow(s->buddy) ? s->buddy : nullptr);
            return true;
        case UDM_SETACCEL: {
            const auto* accels = reinterpret_cast<const UDACCEL*>(lParam);
            r = FALSE;
            if (accels != nullptr && wParam > 0) {
                s->accels.assign(accels, accels + wParam);
                r = TRUE;
            }
            return true;
        }
        case UDM_GETACCEL: {
            auto* out = reinterpret_cast<UDACCEL*>(lParam);
            // Copies no more than the caller has room for but returns the full count, so a null
            // buffer can be used to ask for the size.
            if (out != nullptr)
                std::copy_n(s->accels.begin(), std::min<size_t>(wParam, s->accels.size()), out);
            r = static_cast<LRESULT>(s->accels.size());
            return true;
        }
        case UDM_SETBASE:
            r = 0;
            // The reply is the previous base; any other base changes nothing and returns 0.
            if (wParam == 10 || wParam == 16) {
                r = s->base;
                s->base = static_cast<int>(wParam);
                WriteBuddy(hwnd, s);
            }
            return true;
        case UDM_GETBASE:
            r = s->base;
            return true;
        case WM_DESTROY:
            // Stops the timer and takes the key filter off the buddy, which may outlive this
            // control.
            Hold(hwnd, 0);
            SetBuddy(hwnd, s, nullptr);
            return false;
        default:
            return false;
    }
}

const ControlClass kUpDownClass{UPDOWN_CLASS, CreateUpDown, AttachUpDown, UpDownProcedure};
// Must stay below kUpDownClass: objects in one source file are initialized in order, and this one
// takes its address.
const ControlClassRegistrar kRegisterUpDown(&kUpDownClass);

}  // namespace
}  // namespace corvane::win
