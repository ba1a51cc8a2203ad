// Find and Find Next over an action's properties with the studio's own search engine: each match
// reports the property it is in, and a walk of Find Next ends after the last one.

#include <gtest/gtest.h>

#include <vector>

#include "model/object_actions.h"
#include "model/property_search.h"
#include "studio/texteditor/core/search_engine.h"

namespace {

TEST(ActionPropertySearch, FindNextReportsEachMatchsPropertyAndEnds) {
    TCreateObjectSpecification action;
    action.instanceName = "cart-findme";
    action.initString = "findme=1";
    action.password = "findme";
    action.expiry = "http://findme/end";
    CSearchEngine engine(CText("findme"), true, false);
    action.SetSearchEngine(&engine);

    std::vector<int32_t> found;
    CActionMatch match;
    int32_t result = action.FindInProperties(match, 0, 0, 0);
    // A walk that went back to the first property would never end: bound it.
    while (result == 0 && found.size() < 10) {
        found.push_back(match.GetPropertyId());
        result = action.FindNextInProperties(match, 0);
    }
    action.ClearSearchEngine();
    EXPECT_EQ(found, (std::vector<int32_t>{TCreateObjectSpecification::kPropertyInstanceName,
                                           TCreateObjectSpecification::kPropertyInitString,
                                           TCreateObjectSpecification::kPropertyExpiry}));
    EXPECT_NE(result, 0);
}

}  // namespace
