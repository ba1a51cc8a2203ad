// The action project item as the assignment grid fills it: the two forms and their names.

#include "studio/workspace/core/project_item_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(CProjectItemAction, FormsKeepWhatTheyAreGiven) {
    CProjectItemAction item(nullptr, 0);
    EXPECT_TRUE(item.IsAction());
    EXPECT_EQ(item.m_pParent, nullptr);
    EXPECT_FALSE(item.IsFormA());
    EXPECT_FALSE(item.IsFormB());
    EXPECT_FALSE(item.m_bClassMethod);

    item.SetCookieAssignment("sid", "42", "Cookie", "+1d", "/app", "example.test", 1, 3);
    EXPECT_TRUE(item.IsFormB());
    EXPECT_FALSE(item.IsFormA());
    CString t[6];
    BYTE secure = 0;
    int row = -1;
    item.GetFormB(t[0], t[1], t[2], t[3], t[4], t[5], secure, row);
    const char* const expected[6] = {"sid", "42", "Cookie", "+1d", "/app", "example.test"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::string(t[i]), expected[i]) << i;
    EXPECT_EQ(secure, 1);
    EXPECT_EQ(row, 3);

    // Form A replaces the first three texts and the row; the cookie texts stay readable.
    item.SetAssignment("total", "a\rb", "Request", 0);
    EXPECT_TRUE(item.IsFormA());
    EXPECT_FALSE(item.IsFormB());
    item.GetFormA(t[0], t[1], t[2], row);
    EXPECT_EQ(std::string(t[0]), "total");
    EXPECT_EQ(std::string(t[1]), "a\rb");
    EXPECT_EQ(std::string(t[2]), "Request");
    EXPECT_EQ(row, 0);
    item.GetFormB(t[0], t[1], t[2], t[3], t[4], t[5], secure, row);
    EXPECT_EQ(std::string(t[4]), "/app");
}

TEST(CProjectItemList, HoldsItemsWithoutOwningThem) {
    auto item = std::make_unique<CProjectItemAction>(nullptr, 0);
    {
        CProjectItemList list;
        list.AddTail(item.get());
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_TRUE(list.GetHead()->IsAction());
        EXPECT_TRUE(list.GetHead()->IsKindOf(RUNTIME_CLASS(CProjectItemAction)));
    }
    // Still ours after the list went.
    item->SetAssignment("x", "", "Default", 1);
    EXPECT_TRUE(item->IsFormA());
}

}  // namespace
