#pragma once
// The window-free rules of a class file's method list: the names it makes for new methods, the
// checks a typed name passes, the clicks and keys that open and close the in-place rename (the
// clock and the double-click time are given, so the rules run without a window), the reordering
// of a class's methods and the states of the methods view's commands.
//
// GUI thread only (like the list that uses it); no window here.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/win_defs.h"
#include "storage/class_definitions.h"
#include "studio/shell/core/command_ids.h"

namespace corvane::editors {

// The longest method name the list makes or its editor takes.
constexpr int kMaxMethodName = 31;
// The name a new method starts from.
extern const char kNewMethodBaseName[];

// The first free name made from the wanted one: blanks become '_'; a taken name loses its
// trailing digits and gets the first free number (the base itself is tried first when it had
// none), the base cut so that the whole stays within kMaxMethodName.
std::string MakeUniqueMethodName(std::string name,
                                 const std::function<bool(const std::string&)>& isTaken);

// Whether a class's methods, the constructor and the destructor included, hold the name; letter
// case is ignored as the class's own lookup ignores it.
bool IsMethodNameTakenIn(const TMethodList& methods, const std::string& name);

enum class MethodNameVerdict { kUnchanged, kEmpty, kTaken, kAccepted };
// What a typed name does to a method now called `current`: a taken name is refused with a beep.
MethodNameVerdict CheckNewMethodName(const std::string& typed, const std::string& current,
                                     const std::function<bool(const std::string&)>& isTaken);

// Moves the method of that name (exact case) right after the method named `after`; after
// "On_Destroy", which the list does not hold, it becomes the first method. Nothing moves when
// either name is empty or names no method. FALSE when nothing moved. Spliced, never copied:
// every method keeps its address.
bool MoveMethod(TMethodList& methods, const std::string& name, const std::string& after);

// When a click on the selected row opens the in-place rename. A second click on the row that is
// already the caret row arms a rename that opens once the double-click time (plus 10 ms) has
// passed without a double click; a click that changed the selection, a double click and any key
// disarm it.
class RenameClicks {
public:
    explicit RenameClicks(uint32_t doubleClickTime) : delay_(doubleClickTime + 10) {}

    // The wait after the click before the rename opens.
    uint32_t Delay() const { return delay_; }
    // The selection changed under the press: the click that caused it starts no rename.
    void SelectionChanged() { selectionChanged_ = true; }
    // A release on the caret row at `now`: TRUE when the rename timer is to start.
    bool ReleaseOnCaretRow(uint64_t now);
    // A double click: an armed rename never opens.
    void DoubleClick();
    // A key press: an armed rename is dropped.
    void KeyDown();
    enum class Timer { kOpen, kNothing, kEarly };
    // The timer at `now`: kOpen when the rename opens now; kEarly when the wait is not over
    // (timers may fire a little early): the rename stays armed for Remaining. A double click
    // keeps the next timer from opening, also one armed by the double click's own release.
    Timer TimerElapsed(uint64_t now);
    uint32_t Remaining(uint64_t now) const { return now >= due_ ? 0 : uint32_t(due_ - now); }
    bool IsArmed() const { return armed_; }

private:
    uint32_t delay_;
    uint64_t due_ = 0;
    bool armed_ = false;
    bool allowed_ = true;
    bool selectionChanged_ = false;
};

// What a key does while the in-place editor is open.
enum class RenameKeyAction { kPass, kCommit, kDiscard };
RenameKeyAction RenameEditorKey(UINT key);

// The methods view's commands as their update handlers see the list.
struct MethodSelection {
    int count = 0;         // selected rows
    bool special = false;  // one of them is "On_Create" or "On_Destroy"
};
enum class CommandState { kEnabled, kDisabled, kNotOurs };
// The state of a command of the methods view (the Edit menu's and the list's context menu's).
CommandState MethodCommandState(UINT id, const MethodSelection& selection, bool canPaste);

}  // namespace corvane::editors
