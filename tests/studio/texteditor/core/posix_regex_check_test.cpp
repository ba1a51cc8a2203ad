// The document converters' expressions run through the find engine and, as a second opinion,
// through the C library's own POSIX regular expressions: both must agree on what is found and
// on the rewritten text.
#include <regex.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "studio/texteditor/core/search_engine.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::Str;
using corvane::test::Visible;

// The C library's compiled expression, newline-sensitive like the engine's.
class GlibcExpression {
public:
    GlibcExpression(const std::string& pattern, bool ignoreCase) {
        // With REG_NEWLINE a dot or a negated bracket does not match a line feed, and ^ and $ also
        // match next to one. Carriage returns get no such treatment.
        const int flags = REG_EXTENDED | REG_NEWLINE | (ignoreCase ? REG_ICASE : 0);
        ok_ = regcomp(&expression_, pattern.c_str(), flags) == 0;
    }
    ~GlibcExpression() {
        // regfree may be called only on an expression that regcomp accepted.
        if (ok_)
            regfree(&expression_);
    }
    // A copy would share the compiled expression's memory and free it a second time.
    GlibcExpression(const GlibcExpression&) = delete;
    GlibcExpression& operator=(const GlibcExpression&) = delete;

    bool ok() const { return ok_; }

    // The match at or after from, searched as if the text began there; groups as absolute
    // positions, -1 for a group that took no part.
    bool Find(const std::string& text, size_t from, std::vector<regmatch_t>& groups) const {
        // Slot 0 is the whole match and the bracketed groups follow it, hence one more than
        // re_nsub.
        groups.assign(expression_.re_nsub + 1, regmatch_t{-1, -1});
        // from can be one past the end after an empty match there, and the check keeps the pointer
        // inside the text. Flags of 0 let ^ match at from itself: "^c" is found twice in "cc", at
        // 0 and again at 1.
        if (from > text.size() ||
            regexec(&expression_, text.c_str() + from, groups.size(), groups.data(), 0) != 0)
            return false;
        // regexec counts from the pointer it was given, so a match at 2 in a search from 3 becomes
        // 5. Groups that took no part keep their -1.
        for (auto& group : groups) {
            if (group.rm_so >= 0) {
                group.rm_so += static_cast<regoff_t>(from);
                group.rm_eo += static_cast<regoff_t>(from);
            }
        }
        return true;
    }

private:
    regex_t expression_{};
    bool ok_ = false;
};

// Fills in \0 to \9 from the groups: "\1.zaf\2" with groups "x" and ">" gives "x.zaf>". A group
// that is absent or took no part adds nothing, and a backslash without a digit after it is copied.
std::string Expand(const std::string& replacement, const std::string& text,
                   const std::vector<regmatch_t>& groups) {
    std::string out;
    for (size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c == '\\' && i + 1 < replacement.size() && replacement[i + 1] >= '0' &&
            replacement[i + 1] <= '9') {
            const size_t group = static_cast<size_t>(replacement[i + 1] - '0');
            if (group < groups.size() && groups[group].rm_so >= 0)
                out.append(text, static_cast<size_t>(groups[group].rm_so),
                           static_cast<size_t>(groups[group].rm_eo - groups[group].rm_so));
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

// Every match replaced in turn; the search goes on after each inserted text (one character
// further after an empty match).
std::string GlibcReplaceAll(const GlibcExpression& expression, const std::string& replacement,
                            std::string text) {
    std::vector<regmatch_t> groups;
    size_t from = 0;
    while (expression.Find(text, from, groups)) {
        const size_t start = static_cast<size_t>(groups[0].rm_so);
        const size_t length = static_cast<size_t>(groups[0].rm_eo - groups[0].rm_so);
        const std::string inserted = Expand(replacement, text, groups);
        text.replace(start, length, inserted);
        // Inserted text is not searched again. In "a.qry.qry." the first match takes "a.qry." and
        // the search goes on at 6, where "qry." has no dot before it; the result is "a.zaf.qry.".
        // The extra step after an empty match keeps the loop from finding it for ever.
        from = start + inserted.size() + (length == 0 ? 1 : 0);
    }
    return text;
}

std::vector<std::pair<int32_t, int32_t>> GlibcMatches(const GlibcExpression& expression,
                                                      const std::string& text) {
    std::vector<std::pair<int32_t, int32_t>> matches;
    std::vector<regmatch_t> groups;
    size_t from = 0;
    while (expression.Find(text, from, groups)) {
        matches.emplace_back(groups[0].rm_so, groups[0].rm_eo - groups[0].rm_so);
        // The comparison adds 1 for an empty match and 0 otherwise. At the end of the text this
        // moves from past the size, where Find returns false and the loop ends.
        from = static_cast<size_t>(groups[0].rm_eo) + (groups[0].rm_eo == groups[0].rm_so);
    }
    return matches;
}

std::string EngineReplaceAll(const std::string& pattern, const std::string& replacement,
                             const std::string& text) {
    CSearchEngine engine(CText(pattern.c_str()), true, true);
    engine.SetReplaceText(CText(replacement.c_str()));
    CTextMatch match;
    // FindFirst returns 0 for a match. Without one nothing is replaced, and the subject read back
    // below is the text as it was given.
    if (engine.FindFirst(match, CText(text.c_str()), 0) == 0)
        engine.ReplaceAll(match);
    CText out;
    engine.GetSubjectText(out, 0);
    return Str(out);
}

std::vector<std::pair<int32_t, int32_t>> EngineMatches(const std::string& pattern,
                                                       const std::string& text,
                                                       bool ignoreCase = true) {
    std::vector<std::pair<int32_t, int32_t>> matches;
    CSearchEngine engine(CText(pattern.c_str()), ignoreCase, true);
    CTextMatch match;
    int32_t found = engine.FindFirst(match, CText(text.c_str()), 0);
    while (found == 0) {
        // Start and length, the same pair that GlibcMatches records, so the two lists can be
        // compared directly.
        matches.emplace_back(match.GetStart(), match.GetLength());
        // After an empty match the next search starts one character on, as below.
        if (match.GetLength() == 0)
            match.SetRange(match.GetStart() + 1, 0);
        found = engine.FindNext(match, 0);
    }
    return matches;
}

struct RewriteCase {
    const char* subject;
    const char* expected;
};

// Holds the C library's result against the written expectation first and the engine's against the
// C library's after that, so a failure tells which of them departs. Both ignore case.
void CheckRewrites(const std::string& pattern, const std::string& replacement,
                   const std::vector<RewriteCase>& cases) {
    const GlibcExpression expression(pattern, true);
    ASSERT_TRUE(expression.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(Visible(c.subject));
        const std::string reference = GlibcReplaceAll(expression, replacement, c.subject);
        EXPECT_EQ(Visible(reference), Visible(c.expected));
        EXPECT_EQ(Visible(EngineReplaceAll(pattern, replacement, c.subject)), Visible(reference));
    }
}

TEST(PosixRegexCheckTest, QueryFileReferencesAreRewrittenAsTheCLibraryDoes) {
    // A character must stand on either side of ".qry", so "x.qry" at the very end stays. The one
    // after it comes from a negated bracket, which refuses a line feed but takes a return:
    // "x.qry\n" stays while "x.qry\r" changes. Ignoring case extends a-z to capitals, so "a.qryZ"
    // stays too.
    CheckRewrites("([^[:space:]\"'[(<])\\.qry([^a-z0-9])", "\\1.zaf\\2",
                  {
                      {"x.qry\n", "x.qry\n"},
                      {"x.qry\r", "x.zaf\r"},
                      {"x.qry\r\n", "x.zaf\r\n"},
                      {"X.QRY>", "X.zaf>"},
                      {"x.qry", "x.qry"},
                      {"a.qry b.qry\tc.qry;", "a.zaf b.zaf\tc.zaf;"},
                      {"\".qry \".qry'", "\".qry \".qry'"},
                      {"'.qry' [.qry] (.qry) <.qry>", "'.qry' [.qry] (.qry) <.qry>"},
                      {" .qry \n.qry \r.qry \t.qry ", " .qry \n.qry \r.qry \t.qry "},
                      {"page.qry?x=1", "page.zaf?x=1"},
                      {"a.qryz a.qryZ a.qry5 a.qry_ a.qry-", "a.qryz a.qryZ a.qry5 a.zaf_ a.zaf-"},
                      {"a.qry.qry.", "a.zaf.qry."},
                      {"<a href=\"r/x.qry\">", "<a href=\"r/x.zaf\">"},
                      {"x.qry\"", "x.zaf\""},
                      {"x.qry\x01", "x.zaf\x01"},
                      {"x.qry\xe9", "x.zaf\xe9"},
                      {"]x.qry]", "]x.zaf]"},
                      {"x.QrY\n\ry.qry\n", "x.QrY\n\ry.qry\n"},
                      {"", ""},
                  });
}

TEST(PosixRegexCheckTest, ColumnTagsAreRewrittenAsTheCLibraryDoes) {
    // [[:space:]] is not negated and so does match line feeds, which is why "<@COL\n7\n>" is
    // rewritten. White space must follow COL, which rules out "<@COLUMN 5>", and after the digits
    // only white space may precede the bracket, which rules out "<@COL 5 6>".
    CheckRewrites("<@COL[[:space:]]+([0-9]+)[[:space:]]*>",
                  "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, \\1]>",
                  {
                      {"<@COL 3>", "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 3]>"},
                      {"<@col\t12 >", "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 12]>"},
                      {"<@COL\n7\n>", "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 7]>"},
                      {"<@COL\r\n5\r\n>", "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 5]>"},
                      {"<@COL 1><@COL 2>",
                       "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 1]>"
                       "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 2]>"},
                      {"<@COL>", "<@COL>"},
                      {"<@COL x>", "<@COL x>"},
                      {"<@COL 5", "<@COL 5"},
                      {"<@COL 5 6>", "<@COL 5 6>"},
                      {"<@COLUMN 5>", "<@COLUMN 5>"},
                      {"[<@COL 9>]", "[<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 9]>]"},
                  });
}

TEST(PosixRegexCheckTest, GlobalAssignmentsAreFoundAsTheCLibraryFindsThem) {
    const std::string name = "counter";
    // The name goes into the pattern unescaped, which suits a name of plain letters. The last
    // bracket must consume a character, so "counters>" does not match and neither does a name that
    // ends the text.
    const std::string pattern = "@GLOBAL([[:space:]]*)([']*" + name + "[']*[>[:space:]])";
    const GlibcExpression expression(pattern, true);
    ASSERT_TRUE(expression.ok());
    const char* subjects[] = {
        "<@GLOBAL counter>",
        "<@GLOBAL 'counter' >",
        "@globalCOUNTER\n",
        "@GLOBAL counters>",
        "@GLOBAL\r\ncounter\r",
        "@GLOBAL counter",
        "x @GLOBAL  ''counter''> and <@GLOBAL counter\n>",
        "@GLOBAL \"counter\">",
        "@GLOBAL\ncounter>",
        "",
    };
    for (const char* subject : subjects) {
        SCOPED_TRACE(Visible(subject));
        EXPECT_EQ(EngineMatches(pattern, subject), GlibcMatches(expression, subject));
    }
    // The table must hold both outcomes to mean anything.
    EXPECT_FALSE(GlibcMatches(expression, subjects[0]).empty());
    EXPECT_TRUE(GlibcMatches(expression, subjects[3]).empty());
}

// Line ends, dots, anchors and bracket expressions around line feeds, carriage returns, form
// feeds and bytes above 0x7F, each pattern over each subject, with and without case.
TEST(PosixRegexCheckTest, NewlineRulesAgreeWithTheCLibrary) {
    // A closing bracket placed first in a set, and a hyphen placed first or last, stand for
    // themselves. As an example of the line rules, "a.c" over "a\rc a\nc a\fc abc" matches at 0, 8
    // and 12 but not across the line feed at 4.
    const char* patterns[] = {
        "^c",           "c$",
        "^$",           "a.c",
        "a[^b]c",       "[^[:alpha:]]",
        ".+",           "[^x]+",
        "^.*$",         "b[[:space:]]c",
        "b[[:cntrl:]]", "[^[:cntrl:]]+",
        "[[:print:]]+", "\xe9",
        "[\xe0-\xff]+", "[^a-z]+",
        "[^]x]+",       "[^-a]+",
        "[^a-]+",       "C[^[:space:]]",
        "(^|x)c",       "c($|x)",
        "[[:space:]]+", "[^[:space:]\"'[(<]+",
    };
    // The same letters recur around \n, \r, \r\n and \f, so a pattern that treats one of them as a
    // line end by mistake gives a different list of matches.
    const char* subjects[] = {
        "ab\ncd",     "ab\rcd",       "ab\r\ncd",      "ab\fcd",
        "c\rc\nc\fc", "abc\xe9\xe0z", "\r\n\r\n",      "a\rc a\nc a\fc abc",
        "ABC\nC\rC",  "x-a]x\n-]\r",  "\xe9\n\x85\nc",
    };
    for (const char* pattern : patterns) {
        // 26 patterns over 11 subjects, with and without case, make 572 comparisons.
        for (const bool ignoreCase : {false, true}) {
            const GlibcExpression expression(pattern, ignoreCase);
            ASSERT_TRUE(expression.ok()) << Visible(pattern);
            for (const char* subject : subjects) {
                SCOPED_TRACE(Visible(pattern) + (ignoreCase ? " (any case) in " : " in ") +
                             Visible(subject));
                // No expected matches are written down here: the C library's list is the
                // reference, and starts, lengths and order must all agree.
                EXPECT_EQ(EngineMatches(pattern, subject, ignoreCase),
                          GlibcMatches(expression, subject));
            }
        }
    }
}

}  // namespace
