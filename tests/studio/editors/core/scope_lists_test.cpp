/*
 * Checks the scope lists offered for objects loops and scripts, and the round trip of a stored
 * scope through a selection box. ShownScopeEntry turns the stored text into an entry index, and
 * ScopeToStore compares the box's text with that entry to decide whether the old text stays.
 */
#include "studio/editors/core/scope_lists.h"

#include <gtest/gtest.h>

namespace {

namespace ed = corvane::editors;
using List = std::vector<std::string>;

TEST(ScopeLists, AClassFileAddsTheMethodAndInstanceScopesAfterTheFirstEntries) {
    EXPECT_EQ(ed::ObjectsLoopScopes(false),
              (List{"Default", "Request", "User", "Cookie", "Application", "Domain", "System"}));
    EXPECT_EQ(ed::ObjectsLoopScopes(true), (List{"Default", "Method", "Instance", "Request", "User",
                                                 "Cookie", "Application", "Domain", "System"}));
    EXPECT_EQ(ed::ScriptScopes(false),
              (List{"Default", "Immediate", "Request", "User", "Application", "Domain"}));
    EXPECT_EQ(ed::ScriptScopes(true), (List{"Default", "Immediate", "Method", "Instance", "Request",
                                            "User", "Application", "Domain"}));
}

// A stored scope is shown as its entry, appended when unknown, the default when empty; what is
// written back is the stored text until the user picks or types another scope.
TEST(ScopeLists, StoredScopesAreShownAndKeptUntilChanged) {
    // With "request" stored, entry 2 reads "Request"; finding that same text in the box returns
    // "request", the old spelling. An empty scope shows "Default" and likewise stays empty unless
    // another entry is picked.
    const struct {
        bool script;
        const char* stored;
        int shown;           // the entry selected
        const char* picked;  // the box's text when written back
        const char* storedAfter;
    } cases[] = {
        {true, "request", 2, "Request", "request"},
        {true, "Session", 6, "Session", "Session"},
        {true, "", 0, "Default", ""},
        {true, "", 0, "User", "User"},
        {true, "request", 2, "Application", "Application"},
        {true, "Session", 6, "Default", "Default"},
        {true, "Immediate", 1, "Sess", "Sess"},
        {false, "user", 2, "User", "user"},
        {false, "", 0, "Default", ""},
        {false, "Immediate", 7, "Immediate", "Immediate"},
        {false, "Default", 0, "Default", "Default"},
        {false, "System", 6, "Default", "Default"},
    };
    for (const auto& c : cases) {
        // "Immediate" is entry 1 of the script list but unknown to the loop list, whose seven
        // entries put the appended one at index 7.
        const List list = c.script ? ed::ScriptScopes(false) : ed::ObjectsLoopScopes(false);
        EXPECT_EQ(ed::ShownScopeEntry(list, c.stored), c.shown) << c.stored;
        EXPECT_EQ(ed::ScopeToStore(list, c.picked, c.stored), c.storedAfter)
            << c.stored << " -> " << c.picked;
    }
    // Without entries there is no default to select, so an empty scope gives -1 and not 0.
    EXPECT_EQ(ed::ShownScopeEntry({}, ""), -1);
}

}  // namespace
