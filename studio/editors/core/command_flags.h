#pragma once
// Which of the action commands an editor frame offers for each action type. The editor's
// document enables Results HTML, No Results HTML, Error HTML and Push from this table, so the
// commands work from an editor frame exactly as from the actions window.
//
// Thread-safe (constant data).

#include "platform/win32/win_types.h"
#include "studio/shell/core/command_ids.h"

struct ActionCommandFlags {
    bool resultsHtml = false;
    bool noResultsHtml = false;
    bool errorHtml = false;
    bool push = false;

    bool operator==(const ActionCommandFlags&) const = default;
};

struct ActionCommandFlagsRow {
    int actionType;
    ActionCommandFlags flags;
};

// One row per action type 1 (Search) to 28 (New Record Builder), in type order.
extern const ActionCommandFlagsRow ACTION_COMMAND_FLAGS[28];

// The row of the type; every flag clear for a type the table does not hold (the root entry -1,
// 0, 29, 30, ...).
ActionCommandFlags LookupActionCommandFlags(int actionType);

// Whether the flags enable the command (one of the four above); FALSE for any other command.
BOOL IsActionCommandEnabled(const ActionCommandFlags& flags, UINT commandId);
