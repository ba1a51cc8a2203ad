/*
 * Checks the rules behind the Create Object editor: which choices a handler's capabilities enable,
 * which scopes a file offers, how the object is labelled and when a warning is due.
 */
#include "studio/editors/core/create_object_rules.h"

#include <gtest/gtest.h>

namespace {

using corvane::editors::CreateObjectControls;

// Bit 0x10 enables the first choice and bit 0x20 the second, while the third is on in every case.
// For example, 0xF001F035 contains both bits and 0x3005 neither. Unknown capabilities enable
// everything.
TEST(CreateObjectRules, CapabilitiesEnableTheChoices) {
    const struct {
        uint32_t capabilities;
        CreateObjectControls expected;
    } cases[] = {
        {corvane::editors::kCapabilitiesUnknown, {true, true, true}},
        {0x0, {false, false, true}},
        {0x10, {true, false, true}},
        {0x20, {false, true, true}},
        {0x3005, {false, false, true}},      // the class-file handler
        {0xF001F035, {true, true, true}},    // the COM handler
        {0xFFFFFFCF, {false, false, true}},  // every other bit
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvane::editors::EnabledControls(c.capabilities), c.expected) << c.capabilities;
}

// The order counts as well as the contents; true adds Method and Instance after Request.
TEST(CreateObjectRules, ScopesByFileKind) {
    using corvane::editors::CreateObjectScopes;
    EXPECT_EQ(CreateObjectScopes(false), (std::vector<std::string>{"Request", "User", "Application",
                                                                   "Cookie", "Domain", "System"}));
    EXPECT_EQ(CreateObjectScopes(true),
              (std::vector<std::string>{"Request", "Method", "Instance", "User", "Application",
                                        "Cookie", "Domain", "System"}));
}

// Without an object the name is ignored and the prompt is shown. The warning needs a binding, a
// description and a flag of 0 together.
TEST(CreateObjectRules, LabelAndWarning) {
    using corvane::editors::ObjectLabel;
    using corvane::editors::WarnsNotCreatable;
    EXPECT_EQ(ObjectLabel(true, "Work bench.2"), "Work bench.2");
    EXPECT_EQ(ObjectLabel(false, "Cart"), "  --- Drag an object from the workspace ---");
    const struct {
        bool binding;
        bool described;
        uint8_t flag;
        bool warns;
    } cases[] = {
        {true, true, 0, true},  {false, true, 0, false},  {true, false, 0, false},
        {true, true, 1, false}, {false, false, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WarnsNotCreatable(c.binding, c.described, c.flag), c.warns)
            << c.binding << c.described << int(c.flag);
}

}  // namespace
