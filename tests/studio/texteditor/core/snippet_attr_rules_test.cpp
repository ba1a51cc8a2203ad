// The attribute view's rules: row kinds and choices from the stored values, the choice shown for
// a value, the title, the divider's proportional move and the description's line breaks.

#include "studio/texteditor/core/snippet_attr_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace te = corvane::texteditor;

namespace {

TEST(SnippetAttrRules, KindAndChoicesFollowTheValuesString) {
    struct Case {
        const char* values;
        int kind;
        const char* kept;
        std::vector<std::string> choices;
    };
    const Case cases[] = {
        // As the library stores two values: a blank before the first.
        {" a|b|", te::kAttrRowList, " a|b|", {" a", "b"}},
        {"a|b||", te::kAttrRowListOrText, "a|b|", {"a", "b"}},
        {"|a|", te::kAttrRowListOrText, "a|", {"a"}},
        {"a", te::kAttrRowText, "a", {}},
        {" v", te::kAttrRowText, " v", {}},
        {"", te::kAttrRowText, "", {}},
        {"a|b", te::kAttrRowText, "a|b", {"a"}},
        {"|", te::kAttrRowListOrText, "", {}},
        {"||", te::kAttrRowListOrText, "|", {""}},
    };
    for (const Case& c : cases) {
        std::string values = c.values;
        EXPECT_EQ(te::AttrRowKindOf(values), c.kind) << c.values;
        EXPECT_EQ(values, c.kept) << c.values;
        EXPECT_EQ(te::AttrRowChoices(values), c.choices) << c.values;
    }
}

TEST(SnippetAttrRules, AFixedListSelectsTheValueIgnoringCaseAnEditableOneTypesIt) {
    const std::vector<std::string> choices = {"Left", "right", "CENTER"};
    struct Case {
        const char* value;
        int kind;
        int selected;
    };
    const Case cases[] = {
        {"right", te::kAttrRowList, 1},        {"Center", te::kAttrRowList, 2},
        {"top", te::kAttrRowList, -1},         {"", te::kAttrRowList, -1},
        {"right", te::kAttrRowListOrText, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(te::AttrChoiceToSelect(choices, c.value, c.kind), c.selected) << c.value;
}

TEST(SnippetAttrRules, TheTitleLosesItsFirstPlaceholderAndGainsABlank) {
    struct Case {
        std::string name;
        std::string title;
    };
    const Case cases[] = {
        {"", ""},
        {"<@VAR>", "<@VAR> "},
        {"<@IF \xB4>", "<@IF > "},
        {"\xB4<@X \xB4>", "<@X \xB4> "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(te::AttrTitleText(c.name), c.title) << c.name;
}

TEST(SnippetAttrRules, TheDividerMovesInProportionOnceAWidthIsKnown) {
    struct Case {
        int divider, newWidth, previousWidth, result;
    };
    const Case cases[] = {
        {100, 300, 200, 150}, {100, 100, 300, 33}, {50, 0, 200, 0},
        {100, 400, 0, 100},   {7, 10, 3, 23},      {1000000, 3000, 2000, 1500000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(te::ScaleAttrDivider(c.divider, c.newWidth, c.previousWidth), c.result)
            << c.divider << " " << c.newWidth << "/" << c.previousWidth;
}

TEST(SnippetAttrRules, TheDescriptionIsIndentedPastTheTitle) {
    struct Case {
        int titleWidth, viewWidth, blankWidth, blanks;
    };
    const Case cases[] = {
        {0, 200, 4, 0}, {40, 200, 4, 10}, {41, 200, 4, 11}, {300, 200, 4, 50}, {40, 200, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(te::DescriptionIndent(c.titleWidth, c.viewWidth, c.blankWidth), c.blanks)
            << c.titleWidth << " in " << c.viewWidth;
}

// Every byte one pixel wide.
int Width(std::string_view text) {
    return static_cast<int>(text.size());
}

std::vector<std::string> Lines(std::string_view text, int maxWidth) {
    std::vector<std::string> lines;
    for (const auto& [begin, end] : te::BreakDescription(text, maxWidth, Width))
        lines.emplace_back(text.substr(begin, end - begin));
    return lines;
}

TEST(SnippetAttrRules, TheDescriptionBreaksGreedilyAtBlanks) {
    struct Case {
        const char* text;
        int maxWidth;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 10, {}},
        {"short", 10, {"short"}},
        {"one two three four", 10, {"one two", "three four"}},
        // Exactly as wide as the line: it ends at that blank.
        {"abcd efgh ij", 9, {"abcd efgh", "ij"}},
        // The indent's blanks stay with the first word.
        {"      Sets a var", 12, {"      Sets a", "var"}},
        // A word wider than the line gets a line of its own, wherever it stands: the breaking
        // used to wait forever for a candidate that fits.
        {"Supercalifragilistic", 6, {"Supercalifragilistic"}},
        {"a Supercalifragilistic b", 6, {"a", "Supercalifragilistic", "b"}},
        {"ab cd averyveryverylongword", 6, {"ab cd", "averyveryverylongword"}},
        {"      Indented", 6, {"      Indented"}},
        // A view narrower than the margins: a word per line.
        {"x y", 0, {"x", "y"}},
        {"x y", -6, {"x", "y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text, c.maxWidth), c.lines) << '"' << c.text << "\" in " << c.maxWidth;
}

}  // namespace
