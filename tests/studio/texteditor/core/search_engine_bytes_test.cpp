// The find engine on the bytes that the line and case rules care about: carriage returns and form
// feeds (which end no line here), line feeds, NUL bytes and bytes of 0x80 and up. Every match and
// its groups must equal the C library's regcomp/regexec (extended, newline-sensitive, searching
// past NULs through REG_STARTEND). The expressions mix those the engine matches on the subject's
// bytes as they are with those it matches on a wide copy (anchors, dots, word boundaries), so
// that both ways answer alike; Replace All is checked on the same subjects.
#include <regex.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/texteditor/core/search_engine.h"
#include "tests/studio/texteditor/core/byte_text.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::Str;
using corvane::test::TextOf;
using corvane::test::Visible;

struct Found {
    int32_t start = 0;
    int32_t length = 0;
    std::vector<std::string> groups;  // a group that took no part is empty
    bool operator==(const Found& o) const {
        return start == o.start && length == o.length && groups == o.groups;
    }
};

std::string Describe(const std::vector<Found>& found) {
    std::string out;
    for (const Found& f : found) {
        out += "[" + std::to_string(f.start) + "+" + std::to_string(f.length);
        for (const std::string& g : f.groups)
            out += " '" + Visible(g) + "'";
        out += "]";
    }
    return out;
}

class StartEndExpression {
public:
    StartEndExpression(const std::string& pattern, bool ignoreCase) {
        const int flags = REG_EXTENDED | REG_NEWLINE | (ignoreCase ? REG_ICASE : 0);
        ok_ = regcomp(&expression_, pattern.c_str(), flags) == 0;
    }
    ~StartEndExpression() {
        if (ok_)
            regfree(&expression_);
    }
    StartEndExpression(const StartEndExpression&) = delete;
    StartEndExpression& operator=(const StartEndExpression&) = delete;

    bool ok() const { return ok_; }
    size_t groups() const { return expression_.re_nsub; }

    // The first match at or after from, the text taken as beginning there.
    bool Find(const std::string& text, size_t from, std::vector<regmatch_t>& slots) const {
        slots.assign(expression_.re_nsub + 1, regmatch_t{-1, -1});
        slots[0].rm_so = 0;
        slots[0].rm_eo = static_cast<regoff_t>(text.size() - from);
        if (regexec(&expression_, text.data() + from, slots.size(), slots.data(), REG_STARTEND) !=
            0)
            return false;
        for (regmatch_t& slot : slots) {
            if (slot.rm_so >= 0) {
                slot.rm_so += static_cast<regoff_t>(from);
                slot.rm_eo += static_cast<regoff_t>(from);
            }
        }
        return true;
    }

private:
    regex_t expression_{};
    bool ok_ = false;
};

std::vector<Found> GlibcFindAll(const StartEndExpression& expression, const std::string& text) {
    std::vector<Found> found;
    std::vector<regmatch_t> slots;
    size_t from = 0;
    while (from <= text.size() && expression.Find(text, from, slots)) {
        Found f{static_cast<int32_t>(slots[0].rm_so),
                static_cast<int32_t>(slots[0].rm_eo - slots[0].rm_so),
                {}};
        for (size_t g = 1; g < slots.size(); ++g) {
            f.groups.push_back(
                slots[g].rm_so < 0
                    ? std::string()
                    : text.substr(static_cast<size_t>(slots[g].rm_so),
                                  static_cast<size_t>(slots[g].rm_eo - slots[g].rm_so)));
        }
        found.push_back(f);
        from = static_cast<size_t>(f.start + f.length) + (f.length == 0 ? 1 : 0);
    }
    return found;
}

// The engine's matches through FindFirst and FindNext; each match's groups come back through a
// template of every group expanded by a second engine at the same place.
std::vector<Found> EngineFindAll(const std::string& pattern, bool ignoreCase,
                                 const std::string& text, size_t groups) {
    std::vector<Found> found;
    CSearchEngine engine(TextOf(pattern), ignoreCase, true);
    std::string tpl;
    for (size_t g = 1; g <= groups; ++g)
        tpl += "\\" + std::to_string(g) + "\x01";
    const CText subject = TextOf(text);
    CTextMatch match;
    for (int32_t r = engine.FindFirst(match, subject, 0); r == 0; r = engine.FindNext(match, 0)) {
        Found f{match.GetStart(), match.GetLength(), {}};
        if (groups > 0) {
            CSearchEngine probe(TextOf(pattern), ignoreCase, true);
            probe.SetReplaceText(TextOf(tpl));
            CTextMatch at;
            probe.FindFirst(at, subject, match.GetStart());
            probe.BuildReplacement(at);
            CText expansion;
            probe.GetReplacementText(expansion);
            const std::string pieces = Str(expansion);
            size_t from = 0;
            for (size_t g = 0; g < groups; ++g) {
                const size_t end = pieces.find('\x01', from);
                f.groups.push_back(pieces.substr(from, end - from));
                from = end + 1;
            }
        }
        found.push_back(f);
    }
    return found;
}

const std::string kSubjects[] = {
    std::string("<@VAR NAME='a$b'>\r<@var\fname='XY'>\n<@VAR\r\nNAME='q'> <@VAR NAME=''>"),
    std::string("abc a\rc a\nc a\0c a\xe9"
                "c A\fC aBc ac\r",
                31),
    std::string("ab\0cd\rab cdab e\r\nE\0", 20),
    std::string("x.y xzy x\ry x\ny X\fY qqq QQQQ \xc9\xe9 word_1 \x80\xff q\rq\n"),
    std::string("\r\r\n\n\f \0\0 end\r", 13),
    std::string(),
};

// The engine's expression and, where the C library spells it otherwise, the C library's.
struct Expression {
    const char* engine;
    const char* library;
};

const Expression kExpressions[] = {
    // Matched on the subject's bytes.
    {"<@VAR[[:space:]]+NAME='([a-z$]+)'", nullptr},
    {"a[^b]c", nullptr},
    {"[^a-z]+", nullptr},
    {"\\s+", nullptr},
    {"\\w+", nullptr},
    {"(ab|cd)+(e?)", nullptr},
    {"x\\.y|q{2,3}", nullptr},
    {"[[:alpha:]]+[[:digit:]]*", nullptr},
    {"[^[:space:]]+", nullptr},
    {"q\\rq|c\\nE|x\\fy", "q\rq|c\nE|x\fy"},
    // Matched on the wide copy: anchors, dots and word boundaries see the line ends.
    {"^[a-z]+", nullptr},
    {"[a-z]+$", nullptr},
    {"x.y", nullptr},
    {"\\<[a-z]+", nullptr},
};

TEST(SearchEngineBytesTest, MatchesAndGroupsEqualTheCLibrarysOnLineEndsNulsAndHighBytes) {
    for (const Expression& e : kExpressions) {
        const char* pattern = e.engine;
        for (const bool ignoreCase : {false, true}) {
            const StartEndExpression expression(e.library != nullptr ? e.library : pattern,
                                                ignoreCase);
            ASSERT_TRUE(expression.ok()) << pattern;
            for (const std::string& subject : kSubjects) {
                SCOPED_TRACE(std::string(pattern) + (ignoreCase ? " (case ignored) on " : " on ") +
                             Visible(subject));
                const std::vector<Found> expected = GlibcFindAll(expression, subject);
                const std::vector<Found> actual =
                    EngineFindAll(pattern, ignoreCase, subject, expression.groups());
                EXPECT_TRUE(actual == expected)
                    << "engine " << Describe(actual) << "\nC library " << Describe(expected);
            }
        }
    }
}

TEST(SearchEngineBytesTest, ReplaceAllBuildsTheSameTextAsTheCLibrarysMatches) {
    const struct {
        const char* pattern;
        const char* tpl;
    } cases[] = {
        {"<@VAR[[:space:]]+NAME='([a-z$]+)'", "<@VAR NAME=\\1>"},
        {"a[^b]c", "<\\0>"},
        {"(ab|cd)+(e?)", "\\2\\1\\7"},
        {"[^a-z]*", "-"},
        {"x.y", "[\\0]"},
    };
    for (const auto& c : cases) {
        const StartEndExpression expression(c.pattern, true);
        ASSERT_TRUE(expression.ok()) << c.pattern;
        for (const std::string& subject : kSubjects) {
            // An empty subject is never searched.
            if (subject.empty())
                continue;
            SCOPED_TRACE(std::string(c.pattern) + " on " + Visible(subject));
            // Each match replaced in the original text, in order: a search never looks back.
            std::string expected;
            size_t copied = 0;
            for (const Found& f : GlibcFindAll(expression, subject)) {
                expected.append(subject, copied, static_cast<size_t>(f.start) - copied);
                for (const char* t = c.tpl; *t != 0; ++t) {
                    if (t[0] == '\\' && t[1] >= '0' && t[1] <= '9') {
                        const size_t g = static_cast<size_t>(t[1] - '0');
                        if (g == 0)
                            expected.append(subject, static_cast<size_t>(f.start),
                                            static_cast<size_t>(f.length));
                        else if (g <= f.groups.size())
                            expected += f.groups[g - 1];
                        ++t;
                    } else {
                        expected += *t;
                    }
                }
                copied = static_cast<size_t>(f.start + f.length);
            }
            expected.append(subject, copied, std::string::npos);

            CSearchEngine engine(TextOf(c.pattern), true, true);
            engine.SetReplaceText(TextOf(c.tpl));
            CTextMatch match;
            if (engine.FindFirst(match, TextOf(subject), 0) == 0)
                engine.ReplaceAll(match);
            CText out;
            engine.GetSubjectText(out, 1);
            EXPECT_EQ(Visible(Str(out)), Visible(expected));
        }
    }
}

}  // namespace
