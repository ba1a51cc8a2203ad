// Where a found or reported property of an action is shown, and the result-HTML view's tabs.

#include "studio/editors/core/editor_places.h"

#include <gtest/gtest.h>

namespace {

using namespace corvane::editors;

// Ranges of ids are checked at their edges, with the first id past the end: 5000 and 5002 open the
// HTML text, 5003 the editor again. The range near 5100 starts one later, at 5101, so 5100 itself
// belongs to the editor.
TEST(EditorPlaces, PropertyIdsOpenTheirPlace) {
    struct Case {
        int id;
        PropertyPlace place;
    };
    const Case cases[] = {
        {0, PropertyPlace::kEditor},  // a build-output row naming the action
        {1, PropertyPlace::kTreeEntry},
        {2, PropertyPlace::kPropertiesWindow},
        {19, PropertyPlace::kEditor},
        {20, PropertyPlace::kPropertiesWindow},
        {24, PropertyPlace::kPropertiesWindow},
        {25, PropertyPlace::kEditor},
        {3, PropertyPlace::kHtmlText},
        {5, PropertyPlace::kHtmlText},
        {6, PropertyPlace::kEditor},
        {100, PropertyPlace::kEditor},  // the Branch's document name
        {4999, PropertyPlace::kEditor},
        {5000, PropertyPlace::kHtmlText},
        {5002, PropertyPlace::kHtmlText},
        {5003, PropertyPlace::kEditor},
        {5010, PropertyPlace::kHtmlText},
        {5011, PropertyPlace::kHtmlText},
        {5012, PropertyPlace::kEditor},
        {5020, PropertyPlace::kHtmlText},
        {5023, PropertyPlace::kHtmlText},
        {5024, PropertyPlace::kEditor},
        {5100, PropertyPlace::kEditor},
        {5101, PropertyPlace::kHtmlText},
        {5103, PropertyPlace::kHtmlText},
        {5104, PropertyPlace::kEditor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceOfProperty(c.id), c.place) << c.id;
    // The three HTML texts map to tabs in id order, so the tab is the id minus 3.
    EXPECT_EQ(ResultTabOfProperty(3), 0);
    EXPECT_EQ(ResultTabOfProperty(4), 1);
    EXPECT_EQ(ResultTabOfProperty(5), 2);
}

TEST(EditorPlaces, TheResultViewOpensOnTheFirstTextTheActionHas) {
    struct Case {
        bool results, noResults, error;
        // The first tab whose text exists, in the order result, no results, error. With only the
        // last two present it is 1, with only the error 2, and with none it falls back to 0.
        int active;
    };
    const Case cases[] = {
        {true, true, true, 0},                              // Search
        {true, false, true, 0},                             // Insert
        {false, true, true, 1},   {false, false, true, 2},  // Assign: Error only
        {false, false, false, 0},  // Group: nothing, the Result tab stays disabled
        {false, true, false, 1},
    };
    for (const Case& c : cases) {
        const ResultTabs tabs = ChooseResultTabs(c.results, c.noResults, c.error);
        EXPECT_EQ(tabs.active, c.active) << c.results << c.noResults << c.error;
        // Enabling follows the three flags one to one and does not depend on the active tab, so
        // tab 0 can be active and disabled at once.
        EXPECT_EQ(tabs.enabled[0], c.results);
        EXPECT_EQ(tabs.enabled[1], c.noResults);
        EXPECT_EQ(tabs.enabled[2], c.error);
    }
}

}  // namespace
