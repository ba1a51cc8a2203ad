/*
 * Answers which action commands apply to an action type by reading the type's registry row, then
 * tests a single command id against that answer.
 */
#include "studio/editors/core/command_flags.h"

#include "studio/editors/core/action_kind_registry.h"

ActionCommandFlags LookupActionCommandFlags(int actionType) {
    const corvane::editors::ActionKindRow* row = corvane::editors::FindActionKindRow(actionType);
    // The lookup gives null for an unregistered type, so the pointer is tested before Commands()
    // is called.
    return row != nullptr ? row->Commands() : ActionCommandFlags();
}

BOOL IsActionCommandEnabled(const ActionCommandFlags& flags, UINT commandId) {
    switch (commandId) {
        case ID_ACTION_RESULTS_HTML:
            return flags.resultsHtml;
        case ID_ACTION_NO_RESULTS_HTML:
            return flags.noResultsHtml;
        case ID_ACTION_ERROR_HTML:
            return flags.errorHtml;
        case ID_ACTION_PUSH:
            return flags.push;
        default:
            return FALSE;
    }
}
