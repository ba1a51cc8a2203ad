/*
 * Checks three small rules for actions placed in a file: which action kind a menu command creates,
 * how Assign scopes change when they arrive in an application file, and how a proposed name
 * becomes an identifier. The rules do not depend on each other. The last two change their argument
 * in place.
 */
#include "studio/editors/core/payload_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/assign_action.h"

namespace {

using corvane::editors::AdaptAssignScopesForApplicationFile;
using corvane::editors::NewActionOfCommand;

TEST(PayloadRules, ContextMenuCommandsNameTheirKind) {
    // The ids do not run in step with the types, so the mapping has to be listed. An id without a
    // kind gives type 0 and an empty name, not a null one, which the string comparison would
    // reject.
    const struct {
        unsigned id;
        int type;
        const char* name;
    } cases[] = {{32945, 1, "Search"},
                 {32946, 2, "Insert"},
                 {32947, 3, "Update"},
                 {32948, 4, "Delete"},
                 {32949, 5, "Direct DBMS"},
                 {32950, 13, "External"},
                 {32951, 8, "Results"},
                 {32955, 25, "Branch"},
                 {32952, 0, ""},
                 {32957, 0, ""},
                 {32944, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(NewActionOfCommand(c.id).actionType, c.type);
        EXPECT_STREQ(NewActionOfCommand(c.id).proposedName, c.name);
    }
}

TEST(PayloadRules, ClassFileScopesBecomeDefaultInAnApplicationFile) {
    TAssignSpecification assign;
    const char* scopes[] = {"Instance", "Method", "Request", "", "Default", "method"};
    for (const char* scope : scopes) {
        auto* item = new TAssignItem;
        std::strcpy(item->scope, scope);
        ASSERT_TRUE(assign.AssignItems()->AppendItem(item));
    }
    // The result counts changed items: "Instance" and "Method" make 2. The match is by exact case,
    // so "method" stays, and a scope that is already "Default" is not counted.
    EXPECT_EQ(AdaptAssignScopesForApplicationFile(&assign), 2);
    const char* expected[] = {"Default", "Default", "Request", "", "Default", "method"};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(assign.AssignItems()->GetItem(i)->scope, expected[i]) << i;
    // A specification that is not an Assign is accepted and reports no changes.
    TQuerySpecification plain;
    EXPECT_EQ(AdaptAssignScopesForApplicationFile(&plain), 0);
}

TEST(PayloadRules, ObjectNamesBecomeIdentifiers) {
    const struct {
        const char* given;
        const char* made;
    } cases[] = {{"Create Shop.Cart", "Create_Shop_Cart"},
                 {"Create a-b/c", "Create_a_b_c"},
                 {"Create_ok9", "Create_ok9"}};
    for (const auto& c : cases) {
        std::string name = c.given;
        // Works on the string's own buffer, one character for one. The length must not change,
        // because std::string would not learn of it.
        corvane::editors::ReplaceNonIdentifierCharacters(name.data());
        EXPECT_EQ(name, c.made);
    }
}

}  // namespace
