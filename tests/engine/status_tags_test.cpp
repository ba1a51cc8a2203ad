// @SERVERSTATUS, @SCRIPT and @VARINFO through the real expansion.

#include <gtest/gtest.h>

#include <string>

#include "engine/monotonic_clock.h"
#include "engine/server_statistics.h"
#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::ErrorList;
using corvane::test::PageCase;
using corvane::test::PageHarness;

// Expands tags that report server figures, refuse scripts or describe variables, and checks the
// text, arrays and errors that result. Server figures come from a block of counters and a
// statistics object reached through the harness, so the tests write a slot or a start time and
// look for it in the output. Uptime also depends on a tick source shared by the process, which
// must be swapped back afterwards. Most script and variable cases go through CheckPage, whose
// setup hook prepares the page before it is expanded.
TEST(StatusTags, ServerStatusOneCounter) {
    PageHarness page;
    page.server.block[0] = 41;
    page.server.block[18] = 4294967295u;
    // Slot 37 lies just past the 37 counters, 0 to 36, that the array form reports.
    page.server.block[37] = 9;
    const struct {
        const char* page;
        const char* text;
    } cases[] = {
        {"<@SERVERSTATUS VALUE=version>", "41"},
        {"<@SERVERSTATUS VALUE='NUMQRYKILLED'>", "SERVERSTATUS: unknown category"},
        {"<@SERVERSTATUS VALUE=Heartbeat>", "SERVERSTATUS: unknown category"},
        {"<@SERVERSTATUS VALUE=nothing>", "SERVERSTATUS: unknown category"},
        {"<@SERVERSTATUS VALUE=''>", "SERVERSTATUS: unknown category"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(page.Expand(c.page), c.text);
    }
    page.SetVariable("local", "a", "1");
    page.SetVariable("local", "b", "2");
    // The expected figure is read from the store rather than written out, so variables that the
    // harness itself holds do not upset it.
    EXPECT_EQ(page.Expand("<@SERVERSTATUS VALUE=NumVarsLocal>"),
              std::to_string(page.server.local.CountVariables()));
    EXPECT_EQ(
        page.Expand("<@SERVERSTATUS VALUE=variablestoresize>"),
        std::to_string(page.server.local.TotalDataSize() + page.server.shared.TotalDataSize()));
    // The size differs from run to run, so the test can only demand that it is not zero.
    EXPECT_NE(page.Expand("<@SERVERSTATUS VALUE=ProcessSize>"), "0");
    EXPECT_TRUE(page.Errors().empty());
}

// A constant clock makes the elapsed time exactly 1000000 minus the start.
uint64_t FixedTicks() {
    return 1000000;
}

TEST(StatusTags, UpTimeCountsWholeMinutesFromTheStart) {
    // The replacement affects the whole process, so the former source is kept and restored at the
    // end; otherwise later tests would read the fixed ticks. The checks in between are EXPECTs,
    // which let the restore run even when one fails.
    const CoarseTickSource before = SetCoarseTickSource(FixedTicks);
    PageHarness page;
    page.server.block[2] = 77;
    EXPECT_EQ(page.Expand("<@SERVERSTATUS VALUE=UpTime>"), "77");  // no start time: as stored
    // The output counts full spans of 3600 ticks. The first start leaves 10859 ticks, three spans
    // and 59 over, and 3599 ticks give 0. A start one tick ahead of the clock must also give 0,
    // where a plain unsigned subtraction would wrap to a huge number.
    const struct {
        uint64_t start;
        const char* text;
    } cases[] = {
        {1000000 - 3 * 3600 - 59, "3"}, {1000000 - 3599, "0"}, {1000000, "0"}, {1000001, "0"}};
    for (const auto& c : cases) {
        page.server.statistics->startTick = c.start;
        EXPECT_EQ(page.Expand("<@SERVERSTATUS VALUE=UpTime>"), c.text) << c.start;
    }
    SetCoarseTickSource(before);
}

TEST(StatusTags, ServerStatusArrayOfTheReportedCounters) {
    PageHarness page;
    page.server.block[36] = 12;
    const corvane::test::Rows rows = page.ReferencedCells(page.ExpandValue("<@SERVERSTATUS>"));
    // Asserted because rows[36] is read below.
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_EQ(rows[0][0], "Version");
    EXPECT_EQ(rows[36], (std::vector<std::string>{"QryLapsedTime", "12"}));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], ServerStatNames[i]);
    }
    // Shown as text, the array is rendered in place.
    const std::string shown = page.Expand("<@SERVERSTATUS>");
    EXPECT_NE(shown.find("QryLapsedTime"), std::string::npos) << shown;
}

TEST(StatusTags, ScriptAnswersWithErrorsOnly) {
    // An enabled script tag is removed and reports -22 with the language as written, or with empty
    // text when none is given. A language switched off gives -401 instead and leaves the tag in
    // the page; the switch is read without regard to case. A tag without LANGUAGE obeys the
    // JavaScript switch.
    const PageCase cases[] = {
        {.page = "a<@SCRIPT EXPR=x LANGUAGE=VBScript>b",
         .text = "ab",
         .errors = {{-22, "VBScript"}}},
        {.page = "a<@SCRIPT LANGUAGE=JavaScript>x=1;</@SCRIPT>b",
         .text = "ab",
         .errors = {{-22, "JavaScript"}}},
        {.page = "a<@SCRIPT EXPR=x LANGUAGE=perl>b", .text = "ab", .errors = {{-22, "perl"}}},
        {.page = "<@SCRIPT EXPR=x LANGUAGE=perl>",
         .setup = [](PageHarness& page) { page.SetConfig("perlSwitch", "off"); },
         .text = "<@SCRIPT EXPR=x LANGUAGE=perl>",
         .errors = {{-401, "Perl is not available"}}},
        {.page = "<@SCRIPT EXPR=x>",
         .setup = [](PageHarness& page) { page.SetConfig("javaScriptSwitch", "Off"); },
         .text = "<@SCRIPT EXPR=x>",
         .errors = {{-401, "JavaScript is not available"}}},
        {.page = "<@SCRIPT EXPR=x>",
         .setup = [](PageHarness& page) { page.SetConfig("javaScriptSwitch", "ON"); },
         .errors = {{-22, ""}}},
        // Without EXPR the block is the script; without its closer the tag stays.
        {.page = "<@SCRIPT>x", .text = "<@SCRIPT>x"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(StatusTags, ScriptBodyTagsRunAndAnExitCutsThePage) {
    PageHarness page;
    // The exit inside the body drops the "b" after the closing tag, yet the script error is still
    // recorded.
    EXPECT_EQ(page.Expand("a<@SCRIPT><@EXIT></@SCRIPT>b"), "a");
    EXPECT_EQ(page.Errors(), (ErrorList{{-22, ""}}));
}

TEST(StatusTags, VarInfoDescribesAVariable) {
    const auto setup = [](PageHarness& page) {
        page.SetArray("local", "grid", {{"a", "bb"}, {"c", "d"}, {"e", "f"}});
        page.SetVariable("local", "s", "hello");
    };
    // A scalar has 0 rows, and its size is its length, 5 for "hello". An unknown attribute, a
    // missing variable and an empty name all give empty text without an error.
    const struct {
        const char* page;
        const char* text;
    } cases[] = {
        {"<@VARINFO grid rows>", "3"},
        {"<@VARINFO grid cols>", "2"},
        {"<@VARINFO NAME=grid ATTRIBUTE=TYPE>", "ARRAY"},
        {"<@VARINFO s type SCOPE=local>", "TEXT"},
        {"<@VARINFO s size>", "5"},
        {"<@VARINFO s rows>", "0"},
        {"<@VARINFO s other>", ""},
        {"<@VARINFO missing type>", ""},
        {"<@VARINFO '' type>", ""},
    };
    for (const auto& c : cases) {
        CheckPage({.page = c.page, .setup = setup, .text = c.text});
    }
}

}  // namespace
