/*
 * Checks that ChooseScope finds a stored scope whatever its case, gives the list's size for an
 * unknown one (4 for "Session" among four entries), and -1 for an empty one.
 */
#include "studio/editors/core/scope_choice.h"

#include <gtest/gtest.h>

namespace {

TEST(ScopeChoice, KnownScopesInAnyCaseUnknownOnesAppended) {
    const std::vector<std::string> list = {"Default", "Immediate", "Request", "User"};
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {"request", 2}, {"USER", 3}, {"Default", 0}, {"Session", 4}, {"", -1}, {"Requests", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvane::editors::ChooseScope(list, c.stored), c.expected) << c.stored;
    EXPECT_EQ(corvane::editors::ChooseScope({}, "Page"), 0);
}

}  // namespace
