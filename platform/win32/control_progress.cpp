// The "msctls_progress32" control class.

#include <QColor>
#include <QPalette>
#include <QProgressBar>
#include <algorithm>
#include <memory>

#include "platform/win32/internal/window_record.h"
#include "platform/win32/progress_control.h"

namespace corvane::win {

// Runs a progress bar control by answering the PBM_ messages on top of a QProgressBar. Attaching
// stores a state object with range, position, step and colours; the procedure looks it up for each
// message, changes it and then pushes it to the widget, so queries are answered from the state and
// not from the widget. Setting a position or a range clamps the position into the range, while
// stepping wraps round it. A range whose high limit is not above its low one counts as empty, and
// clamping or stepping in it gives the low limit.
int ProgressRange::Clamp(int pos) const {
    if (high <= low)
        return low;
    return std::clamp(pos, low, high);
}

// Carries a step that passes one end on from the other. With a range of 0 to 100, 95 plus 10 makes
// 105 and lands on 5, and 5 minus 10 makes -5 and lands on 95. Landing exactly on a limit does not
// wrap, so the bar can stand full at 100.
int ProgressRange::Step(int pos, int step) const {
    if (high <= low)
        return low;
    // The arithmetic is 64-bit because PBM_SETRANGE32 takes full ints: from -2000000000 to
    // 2000000000 the span alone overflows an int.
    const long long span = static_cast<long long>(high) - low;
    const long long next = static_cast<long long>(pos) + step;
    if (next > high)
        return static_cast<int>(low + (next - low) % span);
    if (next < low)
        return static_cast<int>(high - (low - next) % span);
    return static_cast<int>(next);
}

namespace {

// COLORREF's "the system's colour".
constexpr COLORREF kDefaultColor = 0xFF000000;

class ProgressState : public ControlState {
public:
    QPointer<QProgressBar> bar;
    ProgressRange range;
    int pos = 0;
    int step = 10;
    COLORREF barColor = kDefaultColor;
    COLORREF backColor = kDefaultColor;
    QPalette palette;  // the bar's own, for the default colours
};

ProgressState* ProgressOf(HWND hwnd) {
    return StateOf<ProgressState>(hwnd);
}

// The bar shows the range and position; an empty range shows an empty bar (Qt would animate
// a "busy" bar for it).
void Show(ProgressState* s) {
    if (!s->bar)
        return;
    if (s->range.high <= s->range.low) {
        s->bar->setRange(0, 1);
        s->bar->setValue(0);
        return;
    }
    // The range goes first, because QProgressBar ignores a value outside the range it has at that
    // moment.
    s->bar->setRange(s->range.low, s->range.high);
    s->bar->setValue(s->pos);
}

void ShowColors(ProgressState* s) {
    if (!s->bar)
        return;
    // Starting from the saved palette lets a colour set back to kDefaultColor give the bar its own
    // colour again.
    QPalette palette = s->palette;
    auto qt = [](COLORREF c) {
        // A COLORREF keeps red in its lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
        return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                      static_cast<int>((c >> 16) & 0xFF));
    };
    if (s->barColor != kDefaultColor)
        palette.setColor(QPalette::Highlight, qt(s->barColor));
    if (s->backColor != kDefaultColor) {
        palette.setColor(QPalette::Base, qt(s->backColor));
        palette.setColor(QPalette::Window, qt(s->backColor));
    }
    s->bar->setPalette(palette);
}

// Sets the position; the previous one.
LRESULT MoveTo(ProgressState* s, int pos) {
    const int old = s->pos;
    s->pos = s->range.Clamp(pos);
    Show(s);
    return old;
}

// The previous range, packed as PBM_SETRANGE answers it.
LRESULT SetRange(ProgressState* s, int low, int high) {
    const LRESULT old = MAKELONG(static_cast<WORD>(s->range.low), static_cast<WORD>(s->range.high));
    s->range = ProgressRange{low, high};
    // A narrower range pulls the position in with it: 80 becomes 50 when the range turns into 0 to
    // 50.
    s->pos = s->range.Clamp(s->pos);
    Show(s);
    return old;
}

QWidget* CreateProgress(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = static_cast<DWORD>(cs.style);
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setOrientation((style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

void AttachProgress(WindowRecord* rec, const CREATESTRUCT&) {
    auto state = std::make_unique<ProgressState>();
    state->bar = qobject_cast<QProgressBar*>(rec->widget.data());
    if (state->bar)
        state->palette = state->bar->palette();
    SetControlState(rec, std::move(state));
}

bool ProgressProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
    ProgressState* s = ProgressOf(rec->hwnd);
    if (s == nullptr)
        return false;
    LRESULT& r = *result;
    switch (message) {
        case PBM_SETRANGE:
            r = SetRange(s, LOWORD(lParam), HIWORD(lParam));
            return true;
        case PBM_SETRANGE32:
            r = SetRange(s, static_cast<int>(static_cast<intptr_t>(wParam)),
                         static_cast<int>(lParam));
            return true;
        case PBM_GETRANGE: {
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
                range->iLow = s->range.low;
                range->iHigh = s->range.high;
            }
            r = wParam != 0 ? s->range.low : s->range.high;
            return true;
        }
        case PBM_SETPOS:
            r = MoveTo(s, static_cast<int>(static_cast<intptr_t>(wParam)));
            return true;
        case PBM_GETPOS:
            r = s->pos;
            return true;
        case PBM_DELTAPOS:
            // A delta is clamped at the ends by MoveTo, whereas PBM_STEPIT below wraps through
            // Step.
            r = MoveTo(s, s->pos + static_cast<int>(static_cast<intptr_t>(wParam)));
            return true;
        case PBM_SETSTEP:
            r = s->step;
            s->step = static_cast<int>(static_cast<intptr_t>(wParam));
            return true;
        case PBM_GETSTEP:
            r = s->step;
            return true;
        case PBM_STEPIT:
            r = s->pos;
            s->pos = s->range.Step(s->pos, s->step);
            Show(s);
            return true;
        case PBM_SETBARCOLOR:
            r = static_cast<LRESULT>(s->barColor);
            s->barColor = static_cast<COLORREF>(lParam);
            ShowColors(s);
            return true;
        case PBM_GETBARCOLOR:
            r = static_cast<LRESULT>(s->barColor);
            return true;
        case PBM_SETBKCOLOR:
            r = static_cast<LRESULT>(s->backColor);
            s->backColor = static_cast<COLORREF>(lParam);
            ShowColors(s);
            return true;
        case PBM_GETBKCOLOR:
            r = static_cast<LRESULT>(s->backColor);
            return true;
        default:
            return false;
    }
}

const ControlClass kProgressClass{PROGRESS_CLASS, CreateProgress, AttachProgress,
                                  ProgressProcedure};
const ControlClassRegistrar kRegisterProgress(&kProgressClass);

}  // namespace
}  // namespace corvane::win
