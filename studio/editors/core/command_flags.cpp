#include "studio/editors/core/command_flags.h"

namespace {

constexpr ActionCommandFlags Flags(bool results, bool noResults, bool error, bool push) {
    ActionCommandFlags flags;
    flags.resultsHtml = results;
    flags.noResultsHtml = noResults;
    flags.errorHtml = error;
    flags.push = push;
    return flags;
}

}  // namespace

const ActionCommandFlagsRow ACTION_COMMAND_FLAGS[28] = {
    {1, Flags(true, true, true, true)},       // Search
    {2, Flags(true, false, true, true)},      // Insert
    {3, Flags(true, false, true, true)},      // Update
    {4, Flags(true, false, true, true)},      // Delete
    {5, Flags(true, true, true, true)},       // Direct DBMS
    {6, Flags(false, false, true, false)},    // Begin Transaction
    {7, Flags(false, false, true, false)},    // End Transaction
    {8, Flags(true, false, true, true)},      // Results
    {9, Flags(false, false, true, true)},     // Presentation
    {10, Flags(true, false, true, true)},     // Mail
    {11, Flags(false, false, true, false)},   // File
    {12, Flags(true, true, true, true)},      // Script
    {13, Flags(true, true, true, true)},      // External
    {14, Flags(true, false, true, true)},     // Create Object Instance
    {15, Flags(true, false, true, true)},     // Call Method
    {16, Flags(false, false, true, false)},   // Assign
    {17, Flags(false, false, false, false)},  // Group
    {18, Flags(false, false, true, false)},   // If
    {19, Flags(false, false, true, false)},   // Elseif
    {20, Flags(false, false, false, false)},  // Else
    {21, Flags(false, false, true, false)},   // While Loop
    {22, Flags(false, false, true, false)},   // For Loop
    {23, Flags(false, false, true, false)},   // Objects Loop
    {24, Flags(false, false, false, false)},  // Break
    {25, Flags(false, false, true, false)},   // Branch
    {26, Flags(false, false, false, false)},  // Return
    {27, Flags(false, false, false, false)},  // Search Builder
    {28, Flags(false, false, false, false)},  // New Record Builder
};

ActionCommandFlags LookupActionCommandFlags(int actionType) {
    for (const ActionCommandFlagsRow& row : ACTION_COMMAND_FLAGS) {
        if (row.actionType == actionType)
            return row.flags;
    }
    return ActionCommandFlags();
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
