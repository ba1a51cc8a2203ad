#pragma once
// What the For Loop editor shows of an action and writes back: the texts as stored, except
// that an empty start value and an empty increment show as "1"; the direction as the entry
// "Up" or "Down" of its box, with the increment's label to match; and where a find starts for
// the field the user was last in.
//
// Thread-safe (no state).

#include <cstdint>

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

class TForSpecification;

namespace corvane::editors {

// The entries of the direction box.
constexpr int kForLoopUp = 0;
constexpr int kForLoopDown = 1;

// The increment's label by direction (string table).
constexpr UINT IDS_FOR_INCREMENT_BY = 64052;
constexpr UINT IDS_FOR_DECREMENT_BY = 64053;

// What the editor's controls show of an action.
struct ForLoopTexts {
    CString loopVariable;
    CString start;
    int direction = kForLoopUp;  // the entry of the direction box
    CString stop;
    CString increment;
};

// The loop variable and the end value as stored (also when empty); "1" for an empty start or
// increment; "Down" exactly for a stored direction of -1.
ForLoopTexts ForLoopShown(const TForSpecification& loop);

// The stored direction of the selected entry: 1 for "Up", -1 for anything else (also none).
int32_t ForLoopDirectionOf(int entry);

// The label of the increment for the selected entry.
UINT ForLoopIncrementLabel(int entry);

// The fields a find may start from.
enum class ForLoopField { kNone, kLoopVariable, kStart, kDirection, kStop, kIncrement };

// The property a find starts in when the field had the focus last: the direction box counts as
// the end value, no field as the loop variable.
int32_t ForLoopFindProperty(ForLoopField lastField);

}  // namespace corvane::editors
