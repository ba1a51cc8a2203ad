// A class file's per-method item lists and the walk to the actions that enclose a changed one.

#include "studio/editors/core/zcf_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvane::editors::EnclosingItems;
using corvane::editors::LinkedName;
using corvane::editors::MethodLists;

TEST(ZcfRules, EnclosingItemsFollowParentLinksNearestFirst) {
    // If1 holds Loop1 (through its marker's name), which holds Assign1; Other stands beside.
    const std::vector<LinkedName> items = {
        {"If1", ""},        {"Loop1", "If1"}, {"Assign1", "Loop1"},
        {"Other", ""},      {"Self", "Self"},  // links to itself only
        {"A", "B"},         {"B", "A"},        // a loop of links
        {"Orphan", "Gone"},
    };
    struct Case {
        size_t start;
        std::vector<size_t> enclosing;
    };
    const Case cases[] = {
        {2, {1, 0}},                              // two levels: both enclosing actions
        {1, {0}},    {0, {}},  {3, {}}, {4, {}},  // an item is never its own parent
        {5, {6}},  // the walk ends once it comes back to a passed item
        {7, {}},     {99, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnclosingItems(items, c.start), c.enclosing) << "start " << c.start;
}

TEST(ZcfRules, EnclosingItemsTakeTheFirstOfADuplicateName) {
    const std::vector<LinkedName> items = {{"Outer", ""}, {"Outer", ""}, {"Inner", "Outer"}};
    EXPECT_EQ(EnclosingItems(items, 2), std::vector<size_t>{0});
}

TEST(ZcfRules, MethodListsKeepOneListPerExactName) {
    MethodLists<std::vector<int>> lists;
    lists.Put("Add", std::make_unique<std::vector<int>>(std::vector<int>{1, 2}));
    lists.Put("Total", std::make_unique<std::vector<int>>(std::vector<int>{3}));
    ASSERT_NE(lists.Find("Add"), nullptr);
    EXPECT_EQ(lists.Find("add"), nullptr);  // letter case counts

    // A rename moves the list itself: the same items come back under the new name.
    std::vector<int>* pAdd = lists.Find("Add");
    EXPECT_EQ(lists.Rename("Add", "AddItem"), nullptr);
    EXPECT_EQ(lists.Find("Add"), nullptr);
    EXPECT_EQ(lists.Find("AddItem"), pAdd);
    // Renaming what has no list changes nothing.
    EXPECT_EQ(lists.Rename("Missing", "Total"), nullptr);
    EXPECT_EQ(lists.Find("Total")->front(), 3);
    // A rename onto a name that has a list hands that list back to the caller.
    std::unique_ptr<std::vector<int>> displaced = lists.Rename("AddItem", "Total");
    ASSERT_NE(displaced, nullptr);
    EXPECT_EQ(displaced->front(), 3);
    EXPECT_EQ(lists.Find("Total"), pAdd);

    std::unique_ptr<std::vector<int>> taken = lists.Take("Total");
    EXPECT_EQ(taken.get(), pAdd);
    EXPECT_EQ(lists.Size(), 0u);
    EXPECT_EQ(lists.Take("Total"), nullptr);
}

TEST(ZcfRules, SpecialMethodNames) {
    for (const char* name : {"On_Create", "On_Destroy"})
        EXPECT_TRUE(corvane::editors::IsSpecialMethodName(name)) << name;
    for (const char* name : {"on_create", "Add", "", "On_Created"})
        EXPECT_FALSE(corvane::editors::IsSpecialMethodName(name)) << name;
    EXPECT_FALSE(corvane::editors::IsSpecialMethodName(nullptr));
}

}  // namespace
