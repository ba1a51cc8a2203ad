// The page harness: its setters reach the scopes the tags read, and its readers report what the
// expansion did.

#include <gtest/gtest.h>

#include <string>

#include "support/page_harness.h"

namespace {

using corvane::test::ErrorList;
using corvane::test::PageHarness;
using corvane::test::Rows;

// Values are read back through the scope they were set in: SetConfig lands in the system scope,
// and u, set for the user, is not found when local is asked for by name.
TEST(PageHarness, SettersReachEachScope) {
    PageHarness page;
    page.SetVariable("local", "l", "1");
    page.SetVariable("user", "u", "2");
    page.SetVariable("app", "a", "3");
    page.SetConfig("c", "4");
    page.SetArray("user", "grid", {{"p", "q"}, {"r", "s"}});
    EXPECT_EQ(page.Value("local", "l"), "1");
    EXPECT_EQ(page.Value("user", "u"), "2");
    EXPECT_EQ(page.Value("app", "a"), "3");
    EXPECT_EQ(page.Value("system", "c"), "4");
    EXPECT_EQ(page.Cells("user", "grid"), (Rows{{"p", "q"}, {"r", "s"}}));
    EXPECT_FALSE(page.Exists("local", "u"));
    EXPECT_TRUE(page.Errors().empty());
}

// One page holds both faults: the tag name and its code go to the error list, while the missing
// include appears as a trace line, with logging level 1 set first.
TEST(PageHarness, ReportsErrorsAndTrace) {
    PageHarness page;
    page.SetLoggingLevel(1);
    page.Expand("<@POP none><@INCLUDE /nonexistent/file.zml>");
    EXPECT_EQ(page.Errors(), (ErrorList{{-614, "@POP"}}));
    EXPECT_EQ(page.Trace(),
              std::vector<std::string>{"[Warning] Missing include file: /nonexistent/file.zml"});
}

}  // namespace
