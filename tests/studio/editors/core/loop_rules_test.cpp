/*
 * Checks the For Loop editor's rules as tables: each test walks its rows and compares a rule's
 * answer with the value in the row. The first test fills a TForSpecification through its setters
 * and compares the texts ForLoopShown gives for it. The others hand a direction entry or a field
 * straight to a rule and need no loop object. No state passes between tests.
 */
#include "studio/editors/core/loop_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "model/loop_actions.h"

namespace {

namespace ed = corvane::editors;

// Only an empty start or increment turns into "1". An increment of "0" or " " stays as stored, so
// emptiness counts and not whether the text is a usable number. An empty stop stays empty.
TEST(LoopRules, AForLoopShowsItsTextsWithOnesForAnEmptyStartAndIncrement) {
    const struct {
        const char *variable, *start;
        int32_t direction;
        const char *stop, *increment;
        // shown
        const char *shownStart, *shownIncrement;
        int entry;
    } cases[] = {
        {"", "", 1, "", "", "1", "1", ed::kForLoopUp},  // a new loop
        {"page", "3", -1, "10", "2", "3", "2", ed::kForLoopDown},
        {"i", "x", 0, "", "0", "x", "0", ed::kForLoopUp},
        {"i", "", 2, "<@VAR n>", "", "1", "1", ed::kForLoopUp},
        {"", "-5", -2, "0", " ", "-5", " ", ed::kForLoopUp},
    };
    for (const auto& c : cases) {
        TForSpecification loop;
        loop.SetLoopVariable(CText(c.variable));
        loop.SetStart(CText(c.start));
        loop.SetDirection(c.direction);
        loop.SetStop(CText(c.stop));
        loop.SetIncrement(CText(c.increment));
        const ed::ForLoopTexts shown = ed::ForLoopShown(loop);
        EXPECT_EQ(shown.loopVariable.Str(), c.variable);
        EXPECT_EQ(shown.start.Str(), c.shownStart) << c.start;
        // Only a stored -1 shows as the Down entry. The rows with 0, 2 and even -2 show as Up, so
        // a negative sign is not enough.
        EXPECT_EQ(shown.direction, c.entry) << c.direction;
        EXPECT_EQ(shown.stop.Str(), c.stop);
        EXPECT_EQ(shown.increment.Str(), c.shownIncrement) << c.increment;
    }
}

// No selection counts as Down here, while ForLoopShown shows an odd stored direction as Up: the
// two defaults are opposite.
TEST(LoopRules, TheDirectionEntryDecidesTheStoredDirectionAndTheLabel) {
    const struct {
        int entry;
        int32_t direction;
        UINT label;
    } cases[] = {
        {ed::kForLoopUp, 1, ed::IDS_FOR_INCREMENT_BY},
        {ed::kForLoopDown, -1, ed::IDS_FOR_DECREMENT_BY},
        {-1, -1, ed::IDS_FOR_DECREMENT_BY},  // nothing selected
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ed::ForLoopDirectionOf(c.entry), c.direction) << c.entry;
        EXPECT_EQ(ed::ForLoopIncrementLabel(c.entry), c.label) << c.entry;
    }
}

// The direction has no property of its own in this mapping, so a find from there starts at the
// stop text.
TEST(LoopRules, AFindStartsInTheFieldLastUsed) {
    using F = ed::ForLoopField;
    const struct {
        F field;
        int32_t property;
    } cases[] = {
        {F::kNone, TForSpecification::kPropertyLoopVariable},
        {F::kLoopVariable, TForSpecification::kPropertyLoopVariable},
        {F::kStart, TForSpecification::kPropertyStart},
        {F::kDirection, TForSpecification::kPropertyStop},
        {F::kStop, TForSpecification::kPropertyStop},
        {F::kIncrement, TForSpecification::kPropertyIncrement},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ed::ForLoopFindProperty(c.field), c.property) << static_cast<int>(c.field);
}

}  // namespace
