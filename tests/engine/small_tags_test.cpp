// The small text and flow tags through the real expansion.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::PageCase;
using corvane::test::PageHarness;

// Expands page text holding short text and flow tags and compares the outcome with literal
// strings. Simple cases go through a table handed to CheckPage; the other tests keep a PageHarness
// of their own because they first store variables, set request fields or expand in a special mode.
// Special modes call ExpandMetaTags on the request, which rewrites the given CText in place. The
// test of temporary names also changes the process environment and has to put it back.
TEST(SmallTags, TextTestsAndTransforms) {
    // The last count, 4294967298, is 2^32 + 2. Cut to 32 bits it would be 2, the length of "ab",
    // and give the same text, so the expected error -1 is what tells the two apart.
    const PageCase cases[] = {
        {.page = "a<@! anything 'at all' X=1>b", .text = "ab"},
        {.page = "<@ISALPHA 'abc  '>", .text = "1"},
        {.page = "<@ISALPHA ab1>", .text = "0"},
        {.page = "<@ISALPHA ''>", .text = "0"},
        {.page = "<@ISALPHA 'a b'>", .text = "0"},
        {.page = "<@ISALPHA STR=\"'xY'\">", .text = "1"},
        {.page = "<@URLDECODE a%20b+c>", .text = "a b c"},
        {.page = "<@URLDECODE STR='%41%zz'>", .text = "A%zz"},
        {.page = "<@PAD ab * NUMCHARS=5>", .text = "ab***"},
        {.page = "<@PAD ab * NUMCHARS=5 POSITION=Before>", .text = "***ab"},
        {.page = "<@PAD ab * NUMCHARS=5 POSITION=after>", .text = "ab***"},
        {.page = "<@PAD ab NUMCHARS=4>|", .text = "ab  |"},
        {.page = "<@PAD ab #x NUMCHARS=3>", .text = "ab#"},
        {.page = "<@PAD ab * NUMCHARS=2>", .text = "ab"},
        {.page = "<@PAD ab * NUMCHARS=-3>", .text = "ab"},
        {.page = "<@PAD ab * NUMCHARS=x>", .text = "ab"},
        {.page = "<@PAD ab * NUMCHARS=5 POSITION=middle>", .text = "ab"},
        {.page = "<@PAD ab '' NUMCHARS=5>", .text = "ab"},
        // Past the output limit nothing is padded.
        {.page = "<@PAD ab * NUMCHARS=99999999999>", .text = "ab", .errors = {{-1, ""}}},
        {.page = "<@PAD ab * NUMCHARS=4294967298>", .text = "ab", .errors = {{-1, ""}}},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(SmallTags, IsAlphaReadsTheWholeText) {
    PageHarness page;
    page.SetVariable("local", "long", std::string(5000, 'q'));
    // The only digit sits at offset 3000, so a check that stopped at a shorter prefix would
    // wrongly answer 1.
    page.SetVariable("local", "late", std::string(3000, 'q') + "7" + std::string(100, 'q'));
    // The explicit length 5 keeps the NUL and the letters after it; built from the bare literal,
    // the string would end at "ab" and count as alphabetic.
    page.SetVariable("local", "nul", std::string("ab\0cd", 5));
    EXPECT_EQ(page.Expand("<@ISALPHA <@VAR long>>"), "1");
    EXPECT_EQ(page.Expand("<@ISALPHA <@VAR late>>"), "0");
    EXPECT_EQ(page.Expand("<@ISALPHA <@VAR nul>>"), "0");
}

TEST(SmallTags, CommentAndExcludeInTheEarlyPass) {
    PageHarness page;
    CText text("a<@! x>b<@ISALPHA q>");
    page.Request().ExpandMetaTags(&text, {.early = true});
    EXPECT_EQ(corvane::test::Str(text), "ab<@ISALPHA q>");
}

TEST(SmallTags, ExcludeRunsItsBodyAndShowsNothing) {
    PageHarness page;
    EXPECT_EQ(page.Expand("a<@EXCLUDE>x<@ASSIGN NAME=v VALUE=1 SCOPE=local>y</@EXCLUDE>b"), "ab");
    // The variable proves that the body was expanded although its text was dropped.
    EXPECT_EQ(page.Value("local", "v"), "1");
    EXPECT_EQ(page.Expand("a<@EXCLUDE>x"), "a<@EXCLUDE>x");
    CText html("<@EXCLUDE><b></@EXCLUDE>");
    page.Request().ExpandMetaTags(&html, {.encodeHtml = true});
    EXPECT_EQ(corvane::test::Str(html), "");
}

TEST(SmallTags, RequestReadOuts) {
    PageHarness page;
    page.Request().SetLastStatement(CText("SELECT 1"));
    page.Request().SetAffectedRows(-1);
    page.Request().SetDomainText(CText("example.test"));
    EXPECT_EQ(page.Expand("<@SQL>|<@NUMAFFECTED>|<@DOMAIN>"), "SELECT 1|-1|example.test");
    page.Request().SetAffectedRows(3);
    EXPECT_EQ(page.Expand("<@NUMAFFECTED>"), "3");
}

TEST(SmallTags, TmpFileNameIsUnforeseeableInTheTemporaryFolder) {
    corvane::test::TempFolder folder;
    const char* before = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = before != nullptr ? before : "";
    setenv("TMPDIR", (folder.Path() + "/").c_str(), 1);
    PageHarness page;
    const std::string first = page.Expand("<@TMPFILENAME>");
    const std::string second = page.Expand("<@TMPFILENAME>");
    // An unset variable has to be unset again, since the empty string in "saved" cannot tell unset
    // from set but empty.
    if (before != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(std::filesystem::path(first).parent_path().string(), folder.Path());
    EXPECT_NE(first, second);
    EXPECT_GE(std::filesystem::path(first).filename().string().size(), 12u);
    EXPECT_FALSE(std::filesystem::exists(first)) << "the name is given, the file not made";
    EXPECT_LE(first.size(), 261u);
}

}  // namespace
