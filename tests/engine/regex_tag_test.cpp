// @REGEX through the real expansion, checked against the C library's own POSIX matcher.

#include <gtest/gtest.h>
#include <regex.h>

#include <string>
#include <vector>

#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::PageCase;
using corvane::test::PageHarness;
using corvane::test::Rows;

// The rows @REGEX should give by glibc: each group, then the whole match; "M" or "C" as the
// one row when it does not match or compile.
Rows GlibcRows(const std::string& expression, const std::string& text, bool extended) {
    regex_t compiled;
    if (regcomp(&compiled, expression.c_str(), extended ? REG_EXTENDED : 0) != 0) {
        return {{"C"}};
    }
    std::vector<regmatch_t> positions(compiled.re_nsub + 1);
    const int status = regexec(&compiled, text.c_str(), positions.size(), positions.data(), 0);
    const size_t groups = compiled.re_nsub;
    regfree(&compiled);
    if (status != 0) {
        return {{"M"}};
    }
    auto row = [&](const regmatch_t& m) -> std::vector<std::string> {
        if (m.rm_so < 0) {
            return {"", "0", "0"};
        }
        return {text.substr(m.rm_so, m.rm_eo - m.rm_so), std::to_string(m.rm_so + 1),
                std::to_string(m.rm_eo - m.rm_so)};
    };
    Rows rows;
    for (size_t i = 1; i <= groups; ++i) {
        rows.push_back(row(positions[i]));
    }
    rows.push_back(row(positions[0]));
    return rows;
}

Rows TagRows(PageHarness& page, const std::string& expression, const std::string& text,
             bool extended) {
    page.SetVariable("local", "e", expression);
    page.SetVariable("local", "s", text);
    const std::string output = page.ExpandValue(
        std::string("<@REGEX STR='<@VAR s>' EXPR='<@VAR e>' TYPE=") + (extended ? "E" : "B") + ">");
    if (output == "M" || output == "C") {
        return {{output}};
    }
    return page.ReferencedCells(output);
}

TEST(RegexTag, MatchesAsTheCLibraryDoes) {
    struct Case {
        std::string expression;
        std::string text;
        bool extended;
    };
    const Case cases[] = {
        {"b", "abc", true},
        {"(a)(x)?(c)", "ac", true},
        {"([0-9]+)-([0-9]+)", "tel 555-1234 x", true},
        {"\\([a-z]*\\)@\\(.*\\)", "mail joe@host.org", false},
        {"a\\{2,3\\}", "caaaat", false},
        {"a{2,3}", "caaaat", true},
        {"^$", "", true},
        {"x*", "abc", true},
        {"(foo|foobar)baz", "foobarbaz", true},
        {"[[:digit:]]+", "ab12cd", true},
        {"z", "abc", true},
        {"(ab", "ab", true},
        {"a[", "a", false},
        {"(a|b)*c", "abac", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression + " ~ " + c.text);
        PageHarness page;
        EXPECT_EQ(TagRows(page, c.expression, c.text, c.extended),
                  GlibcRows(c.expression, c.text, c.extended));
        EXPECT_TRUE(page.Errors().empty());
    }
}

TEST(RegexTag, GroupAssignmentUnderLeftmostLongestIsOurs) {
    // Both engines find the longest whole match "abcd". For the groups, our matcher gives each
    // group in turn its longest match (ab, c, d); glibc gives a, bcd and an empty third group.
    // The whole-match row agrees; the group rows are pinned to ours.
    PageHarness page;
    EXPECT_EQ(TagRows(page, "(a|ab)(c|bcd)(d*)", "abcd", true),
              (Rows{{"ab", "1", "2"}, {"c", "3", "1"}, {"d", "4", "1"}, {"abcd", "1", "4"}}));
    EXPECT_EQ(GlibcRows("(a|ab)(c|bcd)(d*)", "abcd", true).back(),
              (std::vector<std::string>{"abcd", "1", "4"}));
}

TEST(RegexTag, AttributesAndOutputs) {
    const PageCase cases[] = {
        {.page = "<@REGEX>", .text = "REGEX: no expression, string, type."},
        {.page = "<@REGEX abc b>", .text = "REGEX: no type."},
        {.page = "<@REGEX STR=abc TYPE=E>", .text = "REGEX: no expression."},
        {.page = "<@REGEX abc z TYPE=E>", .text = "M"},
        {.page = "<@REGEX abc '(b' TYPE=E>", .text = "C"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
    // A lower-case b selects basic syntax, where the parenthesis is an ordinary character.
    PageHarness page;
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@REGEX 'a(b' '(b' TYPE=b>")),
              (Rows{{"(b", "2", "2"}}));
    // In a page the array shows as its display form.
    PageHarness shown;
    shown.SetArray("local", "expected", {{"b", "2", "1"}});
    EXPECT_EQ(shown.Expand("<@REGEX abc b TYPE=E>"), shown.Expand("<@VAR expected>"));
}

TEST(RegexTag, TemporaryNamesFollowTheCounter) {
    PageHarness page;
    const std::string first = page.ExpandValue("<@REGEX abc b TYPE=E>");
    const std::string refused = page.ExpandValue("<@REGEX abc '(' TYPE=E>");
    const std::string second = page.ExpandValue("<@REGEX abc c TYPE=E>");
    EXPECT_EQ(refused, "C");
    EXPECT_NE(first.find("name=__t0 "), std::string::npos) << first;
    // The refused compile used __t1.
    EXPECT_NE(second.find("name=__t2 "), std::string::npos) << second;
}

TEST(RegexTag, RunawayExpressionsEndInBoundedWork) {
    PageHarness page;
    page.SetLoggingLevel(1);
    page.SetVariable("local", "s", std::string(10000, 'a'));
    const std::string output = page.ExpandValue("<@REGEX STR='<@VAR s>' EXPR='(a*)*b' TYPE=E>");
    EXPECT_EQ(output, "M");
    ASSERT_EQ(page.Trace().size(), 1u);
    EXPECT_EQ(page.Trace()[0].rfind("[Warning] REGEX: match abandoned", 0), 0u);

    // A repeat count past what the matcher takes is refused at compile time.
    const std::pair<const char*, const char*> refused[] = {
        {"a{99999999999}", "E"},
        {"a{1,40000}", "E"},
        {"a\\{40000\\}", "B"},
    };
    for (const auto& [expression, type] : refused) {
        SCOPED_TRACE(expression);
        PageHarness counts;
        counts.SetVariable("local", "e", expression);
        EXPECT_EQ(counts.ExpandValue(std::string("<@REGEX aaa '<@VAR e>' TYPE=") + type + ">"),
                  "C");
        EXPECT_TRUE(counts.Errors().empty());
    }
    // Within the bound, and as a literal inside a bracket expression, a count is fine.
    PageHarness fine;
    EXPECT_EQ(fine.ReferencedCells(fine.ExpandValue("<@REGEX aaa 'a{2}' TYPE=E>")),
              (Rows{{"aa", "1", "2"}}));
    fine.SetVariable("local", "e", "x[{]99999");
    EXPECT_EQ(fine.ReferencedCells(fine.ExpandValue("<@REGEX 'x{99999' '<@VAR e>' TYPE=E>")),
              (Rows{{"x{99999", "1", "7"}}));
}

}  // namespace
