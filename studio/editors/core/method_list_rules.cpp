/*
 * Decides names, order, rename timing and command states for a class file's method list. Naming
 * relies on a caller-supplied isTaken test, for which IsMethodNameTakenIn is the list-based check.
 * RenameClicks is a small state machine: a release arms it, a double click or key disarms it, and
 * the timer settles whether the editor opens. Time comes in as an argument, in the same unit as
 * the delay.
 */
#include "studio/editors/core/method_list_rules.h"

#include <algorithm>
#include <iterator>

#include "foundation/text.h"
#include "storage/class_definitions.h"
#include "studio/editors/core/zcf_rules.h"

namespace corvane::editors {

const char kNewMethodBaseName[] = "New Method";

namespace {

constexpr UINT kKeyTab = 0x09;
constexpr UINT kKeyReturn = 0x0D;
constexpr UINT kKeyEscape = 0x1B;

bool EndsInDigit(const std::string& text) {
    return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

}  // namespace

std::string MakeUniqueMethodName(std::string name,
                                 const std::function<bool(const std::string&)>& isTaken) {
    std::replace(name.begin(), name.end(), ' ', '_');
    if (!isTaken(name))
        return name;
    // A base without digits is taken itself, so numbering starts at 1 either way.
    while (name.size() > 1 && EndsInDigit(name))
        name.pop_back();
    for (long n = 1;; ++n) {
        const std::string number = std::to_string(n);
        std::string candidate = name + number;
        if (candidate.size() > size_t(kMaxMethodName))
            candidate = name.substr(0, size_t(kMaxMethodName) - number.size()) + number;
        if (!isTaken(candidate))
            return candidate;
    }
}

bool IsMethodNameTakenIn(const TMethodList& methods, const std::string& name) {
    const CText wanted(name.c_str());
    // These two names are reserved even though the list does not hold them as methods.
    if (wanted.Equals(CText("On_Create")) || wanted.Equals(CText("On_Destroy")))
        return true;
    return std::any_of(methods.begin(), methods.end(),
                       [&](const TMethodDef& method) { return method.name.Equals(wanted); });
}

MethodNameVerdict CheckNewMethodName(const std::string& typed, const std::string& current,
                                     const std::function<bool(const std::string&)>& isTaken) {
    // This test comes first because the method's own name is normally in the list and would
    // otherwise count as taken.
    if (typed == current)
        return MethodNameVerdict::kUnchanged;
    if (typed.empty())
        return MethodNameVerdict::kEmpty;
    if (isTaken(typed))
        return MethodNameVerdict::kTaken;
    return MethodNameVerdict::kAccepted;
}

bool MoveMethod(TMethodList& methods, const std::string& name, const std::string& after) {
    if (name.empty() || after.empty())
        return false;
    const auto byName = [](const std::string& wanted) {
        return [&wanted](const TMethodDef& method) { return wanted == method.name.GetString(); };
    };
    auto from = std::find_if(methods.begin(), methods.end(), byName(name));
    if (from == methods.end())
        return false;
    // This start position serves the "On_Destroy" case, where the method goes to the front.
    auto to = methods.begin();
    if (after != "On_Destroy") {
        to = std::find_if(methods.begin(), methods.end(), byName(after));
        if (to == methods.end())
            return false;
        // splice inserts before the given position, so the target has to be the element after the
        // named one.
        ++to;
    }
    // Both cases leave the order as it is. In A, B, C, moving B after A makes `to` equal `from`,
    // and moving B after itself makes `to` point at C, the element following `from`.
    if (to == from || std::next(from) == to)
        return false;
    methods.splice(to, methods, from);
    return true;
}

bool RenameClicks::ReleaseOnCaretRow(uint64_t now) {
    // The flag is used up by one release, so the next click on the same row can arm the rename.
    if (selectionChanged_) {
        selectionChanged_ = false;
        return false;
    }
    armed_ = true;
    due_ = now + delay_;
    return true;
}

void RenameClicks::DoubleClick() {
    // Clearing armed_ alone would not do: the release that ends the double click arms again, and
    // allowed_ still blocks that timer.
    allowed_ = false;
    armed_ = false;
}

void RenameClicks::KeyDown() {
    armed_ = false;
    allowed_ = true;
}

RenameClicks::Timer RenameClicks::TimerElapsed(uint64_t now) {
    // Nothing is reset on an early call. With a delay of 510, a release at 1000 is due at 1510; a
    // timer at 1505 gets kEarly and Remaining gives 5.
    if (armed_ && now < due_)
        return Timer::kEarly;
    const bool open = armed_ && allowed_;
    armed_ = false;
    // A double click blocks just one elapsed timer; after that, renaming by click works again.
    allowed_ = true;
    return open ? Timer::kOpen : Timer::kNothing;
}

RenameKeyAction RenameEditorKey(UINT key) {
    switch (key) {
        case kKeyEscape:
            return RenameKeyAction::kDiscard;
        case kKeyReturn:
        case kKeyTab:
            return RenameKeyAction::kCommit;
        default:
            return RenameKeyAction::kPass;
    }
}

CommandState MethodCommandState(UINT id, const MethodSelection& selection, bool canPaste) {
    const bool methodsOnly = selection.count > 0 && !selection.special;
    const auto state = [](bool on) {
        return on ? CommandState::kEnabled : CommandState::kDisabled;
    };
    switch (id) {
        case ID_METHOD_NEW:
        case ID_METHOD_SHOW_SELECTED:
        case ID_EDIT_FIND:
        case ID_EDIT_REPLACE:
            return CommandState::kEnabled;
        case ID_METHOD_OPEN:
        case ID_VIEW_PROPERTIES:
        case ID_EDIT_CLEAR:
        case ID_EDIT_COPY:
        case ID_EDIT_CUT:
            return state(methodsOnly);
        case ID_RENAME_SELECTED:
            return state(selection.count == 1 && !selection.special);
        case ID_EDIT_PASTE:
            return state(canPaste);
        default:
            break;
    }
    // The switch above decides first, so a command named there keeps its state even if its id
    // falls within these ranges.
    if ((id >= ID_EDIT_CLEAR_ALL && id <= ID_EDIT_UNDO) ||
        (id >= ID_ACTION_RESULTS_HTML && id <= ID_ACTION_PUSH))
        return CommandState::kDisabled;
    return CommandState::kNotOurs;
}

}  // namespace corvane::editors
