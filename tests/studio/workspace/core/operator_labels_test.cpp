/*
 * Checks the mapping between four-letter operator codes and their labels in both directions. Known
 * pairs go through both functions, and text that neither side knows comes back as it was given.
 */
#include "studio/workspace/core/operator_labels.h"

#include <gtest/gtest.h>

namespace corvane::builders {
namespace {

TEST(OperatorLabels, EveryCodeRoundTripsThroughItsLabel) {
    const struct {
        const char* code;
        const char* label;
    } cases[] = {
        {"iseq", "="},        {"isnt", "!="},          {"lthn", "<"},
        {"gthn", ">"},        {"lteq", "<="},          {"gteq", ">="},
        {"cont", "Contains"}, {"swth", "Begins with"}, {"ewth", "Ends with"},
        {"isin", "Is In"},    {"inul", "Is Null"},     {"nnul", "Is Not Null"},
        {"iemp", "Is empty"}, {"nemp", "Is not empty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OperatorCodeToLabel(c.code), c.label) << c.code;
        EXPECT_EQ(OperatorLabelToCode(c.label), c.code) << c.label;
    }
}

TEST(OperatorLabels, OtherTextsComeBackUnchanged) {
    // Four letters alone are not enough, as usop shows; ise is too short, and ISEQ fails because
    // codes match by exact case.
    for (const char* text : {"usop", "ise", "", "ISEQ"})
        EXPECT_EQ(OperatorCodeToLabel(text), text) << text;
    // The label comparison is exact; "User Enters" is a label of no operator.
    for (const char* text : {"contains", "User Enters", "= ", ""})
        EXPECT_EQ(OperatorLabelToCode(text), text) << text;
}

TEST(OperatorLabels, OnlyTheFirstFourCharactersNameTheCode) {
    // The text after isin does not turn this into an unknown code.
    EXPECT_EQ(OperatorCodeToLabel("isin trailing"), "Is In");
}

}  // namespace
}  // namespace corvane::builders
