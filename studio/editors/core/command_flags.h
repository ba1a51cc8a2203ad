#pragma once
// Which of the action commands an editor frame offers for each action type (the registry of
// action kinds holds them in each kind's row). The editor's document enables Results HTML, No
// Results HTML, Error HTML and Push from them, so the commands work from an editor frame exactly
// as from the actions window.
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

// The flags of the type's row; every flag clear for a type without a row (the root entry -1, 0,
// 29, 30, ...).
ActionCommandFlags LookupActionCommandFlags(int actionType);

// Whether the flags enable the command (one of the four above); FALSE for any other command.
BOOL IsActionCommandEnabled(const ActionCommandFlags& flags, UINT commandId);
