// @NEXTVAL and @TIMER through the real expansion.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/monotonic_clock.h"
#include "support/page_harness.h"

namespace sequence_tags_test {
namespace {

using corvane::test::CheckPage;
using corvane::test::PageCase;
using corvane::test::PageHarness;

// The step comes from STEP or from the second unnamed argument, and an empty one counts as 1.
// Blanks round the stored number are accepted, and the new value is stored without them. The
// lowest 32-bit number can still be reached: -2147483647 with step -1 gives -2147483648.
TEST(SequenceTags, NextValAdvancesAndStores) {
    const struct {
        const char* stored;
        const char* page;
        const char* text;
        const char* after;
    } cases[] = {
        {"41", "<@NEXTVAL NAME=n>", "42", "42"},
        {"41", "<@NEXTVAL n STEP=-5>", "36", "36"},
        {"41", "<@NEXTVAL n 10 SCOPE=local>", "51", "51"},
        {"41", "<@NEXTVAL n ''>", "42", "42"},
        {" 7 \t", "<@NEXTVAL n>", "8", "8"},
        {"-2147483647", "<@NEXTVAL n -1>", "-2147483648", "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        // Warnings are traced from level 1 on, so the empty trace checked below means that none
        // was raised.
        page.SetLoggingLevel(1);
        page.SetVariable("local", "n", c.stored);
        EXPECT_EQ(page.Expand(c.page), c.text);
        EXPECT_EQ(page.Value("local", "n"), c.after);
        EXPECT_TRUE(page.Errors().empty());
        EXPECT_TRUE(page.Trace().empty());
    }
}

TEST(SequenceTags, NextValWarnsAndLeavesTheValue) {
    // Each variable trips a different check: "7a" is no number, 99999999999 does not fit in 32
    // bits, and 2147483647 has no room for a step of 1. "ok" holds a sound value, so that only the
    // step can be at fault.
    const auto setup = [](PageHarness& page) {
        page.SetLoggingLevel(1);
        page.SetVariable("local", "n", "7a");
        page.SetVariable("local", "top", "2147483647");
        page.SetVariable("local", "wide", "99999999999");
        page.SetVariable("local", "ok", "5");
        page.SetArray("local", "grid", {{"1"}});
    };
    const PageCase cases[] = {
        {.page = "<@NEXTVAL>", .setup = setup, .trace = {"[Warning] NEXTVAL: no name specified"}},
        {.page = "<@NEXTVAL missing>",
         .setup = setup,
         .trace = {"[Warning] NEXTVAL: variable \"missing\" not found"}},
        {.page = "<@NEXTVAL grid>",
         .setup = setup,
         .trace = {"[Warning] NEXTVAL: variable \"local$grid\" not a scalar"}},
        {.page = "<@NEXTVAL n>",
         .setup = setup,
         .trace = {"[Warning] NEXTVAL: variable \"local$n\" not an integer"}},
        {.page = "<@NEXTVAL wide>",
         .setup = setup,
         .trace = {"[Warning] NEXTVAL: variable \"local$wide\" not an integer"}},
        {.page = "<@NEXTVAL ok STEP=2x>",
         .setup = setup,
         .trace = {"[Warning] NEXTVAL: bad step \"2x\" specified for \"local$ok\""}},
        // The sum never wraps round to a negative number.
        {.page = "<@NEXTVAL top>",
         .setup = setup,
         .trace = {"[Warning] NEXTVAL: bad step \"1\" specified for \"local$top\""}},
        {.page = "<@NEXTVAL top>",
         .setup =
             [&](PageHarness& page) {
                 // The common setup must run first, because it sets the level to 1 and would undo
                 // the 0 set here. At level 0 the same failure leaves no trace.
                 setup(page);
                 page.SetLoggingLevel(0);
             }},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
    // Both failing tags run on one page, and the stored values are then read back to show that
    // neither was written.
    PageHarness page;
    setup(page);
    page.Expand("<@NEXTVAL top><@NEXTVAL n>");
    EXPECT_EQ(page.Value("local", "top"), "2147483647");
    EXPECT_EQ(page.Value("local", "n"), "7a");
}

TEST(SequenceTags, NextValReadsAndWritesThroughTheProtections) {
    PageHarness page;
    // The password is a whole number, so the integer check would let it pass and the refusal can
    // only come from its protection.
    page.SetConfig("configPasswd", "12");
    page.SetConfig("counter", "5");
    // The configuration password is never read out, not even as a step of 0.
    EXPECT_EQ(page.Expand("<@NEXTVAL NAME=configPasswd SCOPE=system STEP=0>"), "");
    EXPECT_EQ(page.Errors(), (corvane::test::ErrorList{{-607, "configPasswd"}}));
    // A system value changes only for the administrator.
    PageHarness other;
    other.SetConfig("configPasswd", "12");
    other.SetConfig("counter", "5");
    EXPECT_EQ(other.Expand("<@NEXTVAL counter SCOPE=system>"), "");
    EXPECT_EQ(other.Errors(), (corvane::test::ErrorList{{-606, "counter"}}));
    // A user variable that matches the system password makes this user the administrator. The
    // result 6 also shows that the refused attempt before it left the counter at 5.
    other.SetVariable("user", "configPasswd", "12");
    EXPECT_EQ(other.Expand("<@NEXTVAL counter SCOPE=system>"), "6");
    // Another user's key only with custom scopes on.
    PageHarness third;
    third.SetCustomScopes(false);
    // The value exists under the other user's key, so the error concerns the scope and not a
    // missing variable.
    third.server.SetApplicationValue("USR@other", "n", "1");
    EXPECT_EQ(third.Expand("<@NEXTVAL n SCOPE=USR@other>"), "");
    EXPECT_EQ(third.Errors(), (corvane::test::ErrorList{{-25, "USR@other"}}));
}

TEST(SequenceTags, NextValTracesTheAssignmentAtLevelThree) {
    PageHarness page;
    page.SetLoggingLevel(3);
    page.SetVariable("user", "n", "1");
    EXPECT_EQ(page.Expand("<@NEXTVAL n SCOPE=user>"), "2");
    const auto& trace = page.Request().GetAssignmentTrace();
    const auto entry = trace.find(CText("user$n"));
    // Stops the test here, since the end iterator must not be dereferenced below. The key carries
    // the scope prefix, although the tag gave the scope separately.
    ASSERT_NE(entry, trace.end());
    EXPECT_EQ(corvane::test::Str(entry->second), "2");
}

// The clock runs at 60 ticks a second, so 6 ticks read as 100 milliseconds. Fractions are dropped:
// 1006 ticks from the origin are 16766.
std::atomic<uint64_t> gTicks{1000};
uint64_t FakeTicks() {
    return gTicks.load();
}

// Replaces the process-wide tick source for one test and puts the former one back, as later tests
// would otherwise read the frozen clock.
class SequenceTagsTimer : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetCoarseTickSource(FakeTicks); }
    void TearDown() override { SetCoarseTickSource(previous_); }
    CoarseTickSource previous_ = nullptr;
};

// VALUE moves the timer's start back by that many milliseconds. Set to 1000 at tick 1000, the
// timer starts at tick 940, so at tick 1006 it has run 66 ticks and reads 1100. Timer names ignore
// letter case.
TEST_F(SequenceTagsTimer, SetAndReadInMilliseconds) {
    // Set before the harness exists, because the request's own stopwatch starts with it and must
    // read 100 after six ticks.
    gTicks = 1000;
    PageHarness page;
    EXPECT_EQ(page.Expand("<@TIMER NAME=lap>"), "") << "a timer never set";
    EXPECT_EQ(page.Expand("<@TIMER NAME=lap VALUE=1000>"), "");
    EXPECT_EQ(page.Expand("<@TIMER NAME=LAP>"), "1000");
    gTicks = 1006;
    EXPECT_EQ(page.Expand("<@TIMER NAME='lap'>"), "1100");
    // A value that is no number counts as 0, so the timer starts afresh. Both tags run at the same
    // tick, and nothing is added between them.
    EXPECT_EQ(page.Expand("<@TIMER NAME=lap VALUE=abc><@TIMER NAME=lap>"), "0");
    EXPECT_EQ(page.Expand("<@TIMER NAME=lap VALUE='50'><@TIMER NAME=lap>"), "50");
    // The request's own stopwatch runs from its start.
    EXPECT_EQ(page.Expand("<@TIMER>"), "100");
    // A start before the clock's origin is held there.
    EXPECT_EQ(page.Expand("<@TIMER NAME=far VALUE=99999999999><@TIMER NAME=far>"), "16766");
}

}  // namespace
}  // namespace sequence_tags_test
