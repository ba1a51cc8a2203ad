/*
 * Checks how TQueryGenerator takes column references apart and what its base class does when it
 * has neither request, action nor source. The tables climb from splitting at one character,
 * through parsing a qualified reference with an optional function call, to the heading built from
 * such a reference. Results come back through CText objects that the caller owns and passes by
 * pointer, so the cases pin what those hold after a refusal as well as after success.
 */
#include "data/query_generator.h"
#include "support/text_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using corvane::test::Str;

// Without a separator the whole text lands on the side the search starts from: "abc" goes left
// from the front and right from the back. A separator in first place does not split when searching
// from the front, so ".x" stays whole on the left, while from the back it gives "" and "x".
TEST(SplitAtChar, SplitsAtTheFirstOrLastSeparator) {
    const struct {
        const char* source;
        bool fromFront;
        const char* left;
        const char* right;
    } cases[] = {
        {".x", true, ".x", ""},       {".x", false, "", "x"},   {"a.b.c", true, "a", "b.c"},
        {"a.b.c", false, "a.b", "c"}, {"abc", true, "abc", ""}, {"abc", false, "", "abc"},
        {"a.", true, "a", ""},        {"", true, "", ""},       {"", false, "", ""},
    };
    for (const auto& c : cases) {
        const CText source(c.source);
        // Both sides start as "old", so an expected "" proves that the call clears a side it has
        // nothing for.
        CText left("old");
        CText right("old");
        TQueryGenerator::SplitAtChar(&source, &left, &right, '.', c.fromFront);
        EXPECT_EQ(Str(left), c.left) << c.source << " " << c.fromFront;
        EXPECT_EQ(Str(right), c.right) << c.source << " " << c.fromFront;
    }
}

// Parts are handed out from the right, so a lone name is the last part and the owner appears only
// with three parts. Quotes are removed and shield the dots inside them; nested calls, an open
// quote and unbalanced parentheses are refused.
TEST(ParseQualifiedName, SplitsReferencesAndFunctionCalls) {
    const struct {
        const char* source;
        bool ok;
        const char* last;
        const char* second;
        const char* third;
        const char* function;
    } cases[] = {
        {"owner.table.column", true, "column", "table", "owner", ""},
        {"SUM(t.price)", true, "price", "t", "", "SUM"},
        {"\"a.b\".c", true, "c", "a.b", "", ""},
        {"COUNT(*)", true, "*", "", "", "COUNT"},
        {"column", true, "column", "", "", ""},
        {"a(b(c))", false, "", "", "", ""},
        {"", false, "", "", "", ""},
        {"\"open.c", false, "", "", "", ""},
        {"f(x", false, "", "", "", ""},
        {"x)", false, "", "", "", ""},
        {"a.", true, "a", "", "", ""},
    };
    for (const auto& c : cases) {
        const CText source(c.source);
        CText last;
        CText second;
        CText third;
        CText function;
        EXPECT_EQ(TQueryGenerator::ParseQualifiedName(&source, &last, &second, &third, &function),
                  c.ok)
            << c.source;
        EXPECT_EQ(Str(last), c.last) << c.source;
        EXPECT_EQ(Str(second), c.second) << c.source;
        EXPECT_EQ(Str(third), c.third) << c.source;
        EXPECT_EQ(Str(function), c.function) << c.source;
    }
}

TEST(ParseQualifiedName, AMisplacedParenthesisKeepsWhatWasRead) {
    const CText source("x.(y)");
    CText last;
    CText second;
    CText third;
    CText function;
    EXPECT_FALSE(TQueryGenerator::ParseQualifiedName(&source, &last, &second, &third, &function));
    // The x was already stored when the parenthesis turned out to be misplaced, so callers must go
    // by the returned value and not by whether the text is empty.
    EXPECT_EQ(Str(last), "x");
}

TEST(ParseQualifiedName, RefusesReferencesLongerThanItsBuffer) {
    // With the two characters of "t." this makes 127 in all, the longest reference accepted; one
    // more is refused.
    const std::string fits = "t." + std::string(125, 'c');
    const std::string tooLong = "t." + std::string(126, 'c');
    CText last;
    CText second;
    CText third;
    CText function;
    const CText fitting(fits.c_str());
    EXPECT_TRUE(TQueryGenerator::ParseQualifiedName(&fitting, &last, &second, &third, &function));
    EXPECT_EQ(last.GetCharCount(), 125u);
    const CText longer(tooLong.c_str());
    EXPECT_FALSE(TQueryGenerator::ParseQualifiedName(&longer, &last, &second, &third, &function));
    // The earlier call left 125 characters here, so the refusal must have emptied it.
    EXPECT_TRUE(last.IsEmpty());
}

// The heading is the function, an underscore and the last part, with qualifiers dropped and letter
// case kept. A reference without a function, or one that does not parse, returns false and empties
// the heading.
TEST(MakeColumnHeading, NamesFunctionColumns) {
    const struct {
        const char* reference;
        bool made;
        const char* heading;
    } cases[] = {
        {"SUM(t.price)", true, "SUM_price"},
        {"COUNT(*)", true, "COUNT_*"},
        {"max(amount)", true, "max_amount"},
        {"t.price", false, ""},
        {"a(b(c))", false, ""},
    };
    for (const auto& c : cases) {
        const CText reference(c.reference);
        CText heading("old");
        EXPECT_EQ(TQueryGenerator::MakeColumnHeading(&reference, &heading), c.made) << c.reference;
        EXPECT_EQ(Str(heading), c.heading) << c.reference;
    }
}

TEST(QueryGenerator, BaseGeneratesNothing) {
    TQueryGenerator generator(nullptr, nullptr, nullptr);
    generator.Generate();
    CText text("old");
    generator.GetText(&text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(generator.Execute(), -101);
    EXPECT_TRUE(generator.IsEnabled());
    EXPECT_EQ(generator.GetDataSource(), nullptr);
}

}  // namespace
