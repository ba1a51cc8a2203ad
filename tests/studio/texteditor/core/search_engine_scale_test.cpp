// The find engine over real text: every match of a table of expressions, with and without case,
// against the C library's own regcomp/regexec (extended, newline-sensitive), and Replace All
// against replacing one match after the other with the C library's matches.
#include <regex.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/texteditor/core/search_engine.h"
#include "tests/studio/texteditor/core/byte_text.h"
#include "tests/support/corvane_home.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::ReadFile;
using corvane::test::Str;
using corvane::test::TextOf;

// The find test reads both pages, the group test only the first and the replace test only the
// second. A page that reads as empty skips its test instead of failing it.
const char* const kScaleCorpus[] = {
    "/usr/share/doc/libjs-underscore/index.html",
    "/usr/share/doc/python3/python-policy.html",
};

// A match in byte offsets, each group as a pair of start and length. The engine gives back only
// the text of a group, so its side stores -1 as the start of a group that is not empty; the tests
// therefore compare single fields, not whole records.
struct Extent {
    int64_t start;
    int64_t length;
    std::vector<std::pair<int64_t, int64_t>> groups;
    bool operator==(const Extent& o) const {
        return start == o.start && length == o.length && groups == o.groups;
    }
};

// Every match, the search going on after each one (a character on after an empty one), each
// search made as if the text began where it starts.
std::vector<Extent> GlibcExtents(const std::string& pattern, bool ignoreCase,
                                 const std::string& text, size_t groupCount) {
    std::vector<Extent> found;
    regex_t expression;
    const int flags = REG_EXTENDED | REG_NEWLINE | (ignoreCase ? REG_ICASE : 0);
    if (regcomp(&expression, pattern.c_str(), flags) != 0)
        return found;
    // Slot 0 is the whole match and slots 1 to re_nsub are the groups, hence the extra one.
    std::vector<regmatch_t> slots(expression.re_nsub + 1);
    size_t from = 0;
    // The bound allows one more search at the very end, where only an empty match is left: x* on
    // "ab" matches at 0, 1 and 2. REG_NOTBOL is not passed, so a caret matches wherever a search
    // starts.
    while (from <= text.size() &&
           regexec(&expression, text.c_str() + from, slots.size(), slots.data(), 0) == 0) {
        // The library's offsets count from where this search began: with from at 10, a match from
        // 2 to 5 becomes start 12, length 3.
        Extent f{static_cast<int64_t>(from) + slots[0].rm_so, slots[0].rm_eo - slots[0].rm_so, {}};
        for (size_t g = 1; g < slots.size() && g <= groupCount; ++g) {
            // A group that took no part is an empty text at the match, as the engine has it.
            if (slots[g].rm_so < 0)
                f.groups.emplace_back(f.start, 0);
            else
                f.groups.emplace_back(static_cast<int64_t>(from) + slots[g].rm_so,
                                      slots[g].rm_eo - slots[g].rm_so);
        }
        found.push_back(f);
        // A match of length 3 at 4 goes on at 7. An empty one at 4 goes on at 5, since a search
        // from 4 would find it again without end.
        from = static_cast<size_t>(f.start + f.length) + (f.length == 0 ? 1 : 0);
    }
    regfree(&expression);
    return found;
}

// The engine's matches, taken with FindFirst and FindNext only; its groups through a template.
std::vector<Extent> EngineExtents(const std::string& pattern, bool ignoreCase,
                                  const std::string& text, size_t groupCount) {
    std::vector<Extent> found;
    CSearchEngine engine(TextOf(pattern), ignoreCase, true);
    // The groups come back through a template of every group, expanded by a second engine at
    // the same match.
    std::string tpl;
    // Two groups give \1, a 0x01 byte, \2 and another 0x01. The byte after each group keeps an
    // empty group countable when the expansion is split, so no group may contain that byte itself.
    for (size_t g = 1; g <= groupCount; ++g)
        tpl += "\\" + std::to_string(g) + "\x01";
    CTextMatch match;
    const CText subject = TextOf(text);
    int32_t result = engine.FindFirst(match, subject, 0);
    while (result == 0) {
        Extent f{match.GetStart(), match.GetLength(), {}};
        if (groupCount > 0) {
            // BuildReplacement writes the expansion into the engine's own subject. On the
            // searching engine that would shift the positions FindNext still depends on.
            CSearchEngine probe(TextOf(pattern), ignoreCase, true);
            probe.SetReplaceText(TextOf(tpl));
            CTextMatch at;
            probe.FindFirst(at, subject, match.GetStart());
            probe.BuildReplacement(at);
            CText expansion;
            probe.GetReplacementText(expansion);
            const std::string pieces = Str(expansion);
            size_t from = 0;
            for (size_t g = 0; g < groupCount; ++g) {
                // For "ab", 0x01, 0x01 the first round takes 0 to 2 and moves from to 3; the
                // second finds its separator at 3 and yields an empty group.
                const size_t end = pieces.find('\x01', from);
                const std::string piece = pieces.substr(from, end - from);
                f.groups.emplace_back(piece.empty() ? f.start : -1,
                                      static_cast<int64_t>(piece.size()));
                from = end + 1;
            }
        }
        found.push_back(f);
        result = engine.FindNext(match, 0);
    }
    return found;
}

// The group test skips an expression whose groups field is 0; the find test runs it all the same
// and compares no groups.
struct Pattern {
    const char* expression;
    size_t groups;  // groups compared (those whose extent is unambiguous)
};

// Some entries are here for their edge cases: x* matches emptily wherever no x stands, (<[a-z]+>)+
// repeats a group of which the last round counts ("<i>" for "<b><i>"), and the group of
// (^|[^a-z])node can be empty.
const Pattern kPatterns[] = {
    {"<([a-zA-Z]+)[^>]*>", 1},
    {"href=\"([^\"]*)\"", 1},
    {"^[[:space:]]*<", 0},
    {"[0-9]+", 0},
    {"(function|var|return)[[:space:]]+([a-z_]+)", 2},
    {"the|an|a", 0},
    {">$", 0},
    {"x*", 0},
    {"[^a-z<>]+$", 0},
    {"(<[a-z]+>)+", 1},
    {"\\.[a-z]{2,4}", 0},
    {"[[:upper:]][[:lower:]]+", 0},
    {"(^|[^a-z])node", 1},
    {"&[a-z]+;", 0},
    {"[.]", 0},
};

TEST(SearchEngineScaleTest, FindAllAgreesWithTheCLibrary) {
    for (const char* path : kScaleCorpus) {
        std::string text = ReadFile(path);
        if (text.empty())
            GTEST_SKIP() << path << " is missing (installed by scripts/install-deps.sh)";
        // Taking the smaller size matters: resize would pad a shorter page with NUL bytes, and the
        // C library's search here stops at the first one.
        text.resize(std::min<size_t>(text.size(), 60000));
        for (const Pattern& p : kPatterns) {
            for (const bool ignoreCase : {false, true}) {
                SCOPED_TRACE(std::string(path) + " " + p.expression +
                             (ignoreCase ? " (case ignored)" : ""));
                const auto expected = GlibcExtents(p.expression, ignoreCase, text, 0);
                const auto actual = EngineExtents(p.expression, ignoreCase, text, 0);
                // The loops below index both lists by the same k, so the counts must agree first.
                // All starts are compared before any length, which reports a drifting search at
                // the first match that moved.
                ASSERT_EQ(actual.size(), expected.size());
                for (size_t k = 0; k < expected.size(); ++k)
                    ASSERT_EQ(actual[k].start, expected[k].start) << k;
                for (size_t k = 0; k < expected.size(); ++k)
                    ASSERT_EQ(actual[k].length, expected[k].length) << k;
            }
        }
    }
}

TEST(SearchEngineScaleTest, GroupsAgreeWithTheCLibrary) {
    std::string text = ReadFile(kScaleCorpus[0]);
    if (text.empty())
        GTEST_SKIP() << kScaleCorpus[0] << " is missing (installed by scripts/install-deps.sh)";
    // Each match in this test builds a probe engine and hands it the whole text, so the cut is
    // shorter than in the find test.
    text.resize(std::min<size_t>(text.size(), 15000));
    for (const Pattern& p : kPatterns) {
        if (p.groups == 0)
            continue;
        SCOPED_TRACE(p.expression);
        const auto expected = GlibcExtents(p.expression, false, text, p.groups);
        const auto actual = EngineExtents(p.expression, false, text, p.groups);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            for (size_t g = 0; g < p.groups; ++g) {
                // The engine reports a group by its text: compare lengths, and emptiness.
                EXPECT_EQ(actual[k].groups[g].second, expected[k].groups[g].second)
                    << "match " << k << " group " << g + 1;
            }
        }
    }
}

// Rewrites the text in place and searches on in the changed text, behind what was inserted. For x*
// and "-" on "ab": the match at 0 gives "-ab" and from 2, the one at 2 gives "-a-b" and from 4,
// the one at the end gives "-a-b-" and from 6, past the end.
std::string GlibcReplaceInTurn(const std::string& pattern, const std::string& tpl,
                               std::string text) {
    regex_t expression;
    // The ASSERT macros return without a value, so a function that returns a string has to use
    // EXPECT.
    EXPECT_EQ(regcomp(&expression, pattern.c_str(), REG_EXTENDED | REG_NEWLINE | REG_ICASE), 0);
    std::vector<regmatch_t> slots(expression.re_nsub + 1);
    size_t from = 0;
    while (from <= text.size() &&
           regexec(&expression, text.c_str() + from, slots.size(), slots.data(), 0) == 0) {
        std::string expansion;
        for (size_t i = 0; i < tpl.size(); ++i) {
            if (tpl[i] == '\\' && i + 1 < tpl.size() && tpl[i + 1] >= '0' && tpl[i + 1] <= '9') {
                const size_t g = static_cast<size_t>(tpl[i + 1] - '0');
                // A group that the expression lacks or that took no part adds nothing: with
                // (a)|(b) and \2\1\5 a matched "b" expands to "b". The slots refer to the
                // unchanged text, so the expansion must be complete before the replace below.
                if (g < slots.size() && slots[g].rm_so >= 0)
                    expansion +=
                        text.substr(from + slots[g].rm_so, slots[g].rm_eo - slots[g].rm_so);
                ++i;
            } else {
                expansion += tpl[i];
            }
        }
        const size_t start = from + static_cast<size_t>(slots[0].rm_so);
        const size_t length = static_cast<size_t>(slots[0].rm_eo - slots[0].rm_so);
        text.replace(start, length, expansion);
        from = start + expansion.size() + (length == 0 ? 1 : 0);
    }
    regfree(&expression);
    return text;
}

TEST(SearchEngineScaleTest, ReplaceAllAgreesWithReplacingEachMatchInTurn) {
    std::string text = ReadFile(kScaleCorpus[1]);
    if (text.empty())
        GTEST_SKIP() << kScaleCorpus[1] << " is missing (installed by scripts/install-deps.sh)";
    text.resize(std::min<size_t>(text.size(), 30000));
    // The bare caret inserts before every character, not only at line starts, because each search
    // takes its starting point for a beginning: "ab" becomes "> a> b> ".
    const std::pair<const char*, const char*> cases[] = {
        {"<([a-z]+)", "[\\1|\\0]"},
        {"x*", "-"},
        {"^", "> "},
        {"(a)|(b)", "\\2\\1\\5"},
        {"[[:space:]]+$", ""},
        {"(e)", "\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1 and more"},
    };
    for (const auto& [pattern, tpl] : cases) {
        SCOPED_TRACE(pattern);
        CSearchEngine engine(TextOf(pattern), true, true);
        engine.SetReplaceText(TextOf(tpl));
        CTextMatch match;
        ASSERT_EQ(engine.FindFirst(match, TextOf(text), 0), 0);
        engine.ReplaceAll(match);
        CText out;
        engine.GetSubjectText(out, 1);
        EXPECT_TRUE(Str(out) == GlibcReplaceInTurn(pattern, tpl, text));
        // One past the text's length is the first place from which not even an empty match can be
        // found, so a further search ends at once.
        EXPECT_EQ(match.GetStart(), static_cast<int32_t>(out.GetCharCount()) + 1);
    }
}

// The replacement contains the pattern, so a search that went on inside inserted text would never
// end. Four matches of 2 characters become 5 each, and the text grows from 14 to 26.
TEST(SearchEngineScaleTest, PlainReplaceAllKeepsTheUpperCopyInStep) {
    CSearchEngine engine(TextOf("ab"), true, false);
    engine.SetReplaceText(TextOf("xyzab"));
    CTextMatch match;
    ASSERT_EQ(engine.FindFirst(match, TextOf("AB ab Ab cd AB"), 0), 0);
    engine.ReplaceAll(match);
    CText out;
    engine.GetSubjectText(out, 1);
    EXPECT_EQ(Str(out), "xyzab xyzab xyzab cd xyzab");
    // The upper copy got the replacement as it is: "xyzab" does not match "AB" there.
    match.SetRange(0, 0);
    EXPECT_EQ(engine.FindNext(match, 0), 1);
}

// Each SetPattern replaces the earlier outcome as a whole: a failure leaves a message and an
// engine that finds nothing, and the next good pattern clears the message.
TEST(SearchEngineScaleTest, CompileFailureKeepsTheLibrarysMessage) {
    CSearchEngine engine;
    engine.SetPattern(TextOf("a(b"), false, true);
    EXPECT_FALSE(engine.HasCompiledExpression());
    EXPECT_FALSE(engine.GetCompileError().IsEmpty());
    CTextMatch match;
    EXPECT_EQ(engine.FindFirst(match, TextOf("ab"), 0), 1);
    engine.SetPattern(TextOf("a(b)"), false, true);
    EXPECT_TRUE(engine.HasCompiledExpression());
    EXPECT_TRUE(engine.GetCompileError().IsEmpty());
}

TEST(SearchEngineScaleTest, SearchesRunToTheSubjectsEndPastNulBytes) {
    CSearchEngine engine(TextOf("b+"), false, true);
    CTextMatch match;
    // The explicit length of 5 keeps the NULs and what follows them in the string; the two b stand
    // at 3 and 4.
    ASSERT_EQ(engine.FindFirst(match, TextOf(std::string("a\0\0bb", 5)), 0), 0);
    EXPECT_EQ(match.GetStart(), 3);
    EXPECT_EQ(match.GetLength(), 2);
}

// On "axxb", x* is empty at 0, takes "xx" at 1, and is empty at 3 and at the end, 4. FindNext
// steps one character on after its own empty match, so the last search starts at 5 and fails.
TEST(SearchEngineScaleTest, EmptyMatchesAndCaretsWhereFindNextStarts) {
    CSearchEngine engine(TextOf("x*"), false, true);
    CTextMatch match;
    std::vector<int32_t> starts;
    int32_t result = engine.FindFirst(match, TextOf("axxb"), 0);
    while (result == 0) {
        starts.push_back(match.GetStart());
        result = engine.FindNext(match, 0);
    }
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 1, 3, 4}));
    // A caret the caller sets is searched from where it is, even where an empty match was.
    match.SetRange(3, 0);
    // Length 0 alone must not make FindNext step on: a step from 3 to 4 would miss the empty match
    // at 3.
    ASSERT_EQ(engine.FindNext(match, 0), 0);
    EXPECT_EQ(match.GetStart(), 3);
}

}  // namespace
