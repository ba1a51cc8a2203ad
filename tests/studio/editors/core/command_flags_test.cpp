// The action commands an editor frame offers per action type.

#include "studio/editors/core/command_flags.h"

#include <gtest/gtest.h>

namespace {

TEST(ActionCommandFlags, TypesEnableTheirCommands) {
    struct Case {
        int type;
        bool results, noResults, error, push;
    };
    const Case cases[] = {
        {1, true, true, true, true},       // Search
        {2, true, false, true, true},      // Insert
        {3, true, false, true, true},      // Update
        {4, true, false, true, true},      // Delete
        {5, true, true, true, true},       // Direct DBMS
        {6, false, false, true, false},    // Begin Transaction
        {7, false, false, true, false},    // End Transaction
        {8, true, false, true, true},      // Results
        {9, false, false, true, true},     // Presentation: Error HTML and Push only
        {10, true, false, true, true},     // Mail
        {11, false, false, true, false},   // File
        {12, true, true, true, true},      // Script
        {13, true, true, true, true},      // External
        {14, true, false, true, true},     // Create Object Instance
        {15, true, false, true, true},     // Call Method
        {16, false, false, true, false},   // Assign
        {17, false, false, false, false},  // Group
        {18, false, false, true, false},   // If
        {19, false, false, true, false},   // Else If
        {20, false, false, false, false},  // Else
        {21, false, false, true, false},   // While Loop
        {22, false, false, true, false},   // For Loop
        {23, false, false, true, false},   // Objects Loop
        {24, false, false, false, false},  // Break
        {25, false, false, true, false},   // Branch
        {26, false, false, false, false},  // Return
        {27, false, false, false, false},  // Search Builder
        {28, false, false, false, false},  // New Record Builder
        // Outside the table every command is off.
        {-1, false, false, false, false},
        {0, false, false, false, false},
        {29, false, false, false, false},
        {30, false, false, false, false},
    };
    for (const Case& c : cases) {
        const ActionCommandFlags flags = LookupActionCommandFlags(c.type);
        EXPECT_EQ(flags.resultsHtml, c.results) << c.type;
        EXPECT_EQ(flags.noResultsHtml, c.noResults) << c.type;
        EXPECT_EQ(flags.errorHtml, c.error) << c.type;
        EXPECT_EQ(flags.push, c.push) << c.type;
        EXPECT_EQ(IsActionCommandEnabled(flags, ID_ACTION_RESULTS_HTML) != FALSE, c.results);
        EXPECT_EQ(IsActionCommandEnabled(flags, ID_ACTION_NO_RESULTS_HTML) != FALSE, c.noResults);
        EXPECT_EQ(IsActionCommandEnabled(flags, ID_ACTION_ERROR_HTML) != FALSE, c.error);
        EXPECT_EQ(IsActionCommandEnabled(flags, ID_ACTION_PUSH) != FALSE, c.push);
    }
    EXPECT_FALSE(IsActionCommandEnabled(LookupActionCommandFlags(1), ID_ACTION_DEBUG_FILE));
}

}  // namespace
