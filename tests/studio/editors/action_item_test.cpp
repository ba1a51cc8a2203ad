#include "studio/editors/action_item.h"

#include <gtest/gtest.h>

#include "model/block_actions.h"
#include "model/query_specification.h"

namespace {

TEST(ActionItem, RenamingToTheSameNameStillRecordsThePreviousName) {
    CActionItem item(1, "Search1");
    item.SetName("Search1");
    EXPECT_EQ(item.GetNameBeforeRename(), "Search1");
    EXPECT_EQ(item.GetName(), "Search1");
}

}  // namespace
