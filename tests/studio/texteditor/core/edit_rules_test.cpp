// The colouring editor's command rules as tables: what a double click selects, the "<" a typed
// ">" closes, templates and their placeholder, when typing overwrites, Enter's indent, block
// indent and outdent, Ctrl+Delete and Ctrl+Backspace, the position pane and the menu's enables.

#include "studio/texteditor/core/edit_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace te = corvane::texteditor;

namespace {

TEST(EditRules, DoubleClickSelectsTheWordAroundTheClick) {
    struct Case {
        const char* line;
        int32_t column;
        std::pair<int32_t, int32_t> range;
    } cases[] = {
        {"select user_name2 from", 10, {7, 17}},
        {"select user_name2 from", 7, {7, 17}},
        {"select user_name2 from", 17, {7, 17}},  // just after the word
        {"last word", 7, {5, 9}},                 // to the end of the line
        {"caf\xE9 au lait", 1, {0, 4}},           // bytes above 0x7F are word characters
        {"a <b> c", 3, {3, 4}},
        {"x  y", 2, {2, 2}},  // between two blanks: nothing to take
        {"", 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.column));
        EXPECT_EQ(te::WordRangeInLine(c.line, c.column), c.range);
    }
    EXPECT_EQ(te::FindNonIdentifierChar("user_name2"), -1);
    EXPECT_EQ(te::FindNonIdentifierChar("ab-c"), 2);
}

TEST(EditRules, TypedBracketFindsTheOpeningOfItsTag) {
    struct Case {
        const char* text;  // the ">" just typed ends it; the caret follows it
        int32_t open;
    } cases[] = {
        {"<b>", 0},
        {"text <a href=x>", 5},
        {"<a\rhref=\"x\"\rclass=y>", 0},  // the "<" two lines above
        {"<a title=\"1 > 0\">", 0},       // brackets inside quotes do not count
        {"<a title='<'>", 0},
        {"<@IF <@VAR x> = 1>", 0},  // a nested tag is skipped
        {"no tag>", -1},
        {"<b></b> plain>", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        EXPECT_EQ(te::FindEnclosingTagStart(text, static_cast<int32_t>(text.size())), c.open);
    }
}

TEST(EditRules, TemplatesTakeTheSelectionAtTheirPlaceholder) {
    struct Case {
        const char* text;
        const char* selection;
        int32_t selStart;
        const char* result;
        int32_t caret;
        bool replaced;
    } cases[] = {
        {"<b>\xB4</b>", "word", 10, "<b>word</b>", 13, true},
        {"<b>\xB4</b>", "", 10, "<b></b>", 13, true},
        {"<br>", "", 4, "<br>", 8, false},
        {"<br>", "sel", 4, "<br>", 8, false},
        {"a\r\nb\xB4", "", 0, "a\rb", 3, true},              // CR LF reduced first
        {"<i>\xB4</i>", "x\xB4y", 0, "<i>xy</i>", 3, true},  // placeholders in the selection go
        {"\xB4-\xB4", "ab", 2, "ab-ab", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        std::string text = c.text;
        std::string selection = c.selection;
        int32_t caret = -1;
        EXPECT_EQ(te::PrepareTemplate(text, selection, c.selStart, selection.empty(), &caret),
                  c.replaced);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(caret, c.caret);
    }
    std::string text = "[\xB4]";
    std::string selection = "sel";
    EXPECT_TRUE(te::SubstituteMarker(text, selection));
    EXPECT_EQ(text, "[sel]");
    text = "none";
    EXPECT_FALSE(te::SubstituteMarker(text, selection));
    // UTF-8: the placeholder is two bytes; those in the selection go, and a lone 0xB4 byte of
    // another character (U+4E34 ends in it) is no placeholder.
    struct Utf8Case {
        const char* text;
        const char* selection;
        bool replaced;
        const char* result;
    };
    const Utf8Case utf8Cases[] = {
        {"<b>\xC2\xB4</b>", "\xE4\xB8\xAD", true, "<b>\xE4\xB8\xAD</b>"},
        {"\xC2\xB4-\xC2\xB4", "a\xC2\xB4" "b", true, "ab-ab"},
        {"\xE4\xB8\xB4", "x", false, "\xE4\xB8\xB4"},
    };
    for (const Utf8Case& c : utf8Cases) {
        std::string t = c.text;
        std::string sel = c.selection;
        EXPECT_EQ(te::SubstituteMarkerUtf8(t, sel), c.replaced) << c.result;
        EXPECT_EQ(t, c.result);
    }
}

TEST(EditRules, TypingOverwritesOnlyACharacterOfTheSameLine) {
    struct Case {
        bool insert;
        bool selectionEmpty;
        uint32_t ch;
        int32_t caret, lineStart, lineLength;
        bool overwrites;
    } cases[] = {
        {false, true, 'x', 3, 0, 5, true},
        {false, true, 'x', 4, 0, 5, true},    // before the last character
        {false, true, 'x', 5, 0, 5, false},   // at the end: the break stays
        {true, true, 'x', 3, 0, 5, false},    // insert mode
        {false, false, 'x', 3, 0, 5, false},  // a selection is replaced anyway
        {false, true, '\r', 3, 0, 5, false},
        {false, true, '\b', 3, 0, 5, false},
        {false, true, 0x142, 12, 10, 4, true},  // a character without a byte, too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        EXPECT_EQ(te::TypingOverwrites(c.insert, c.selectionEmpty, c.ch, c.caret, c.lineStart,
                                       c.lineLength),
                  c.overwrites);
    }
}

TEST(EditRules, EnterCopiesTheLinesLeadingTabs) {
    struct Case {
        const char* line;
        int32_t column;
        const char* inserted;
    } cases[] = {
        {"\t\tabc", 5, "\r\t\t"}, {"\t\tabc", 1, "\r\t"},  // between the two leading tabs
        {"\t\tabc", 2, "\r\t\t"}, {"\t\tabc", 0, "\r"},
        {"    abc", 7, "\r"},  // spaces are never copied
        {"abc", 3, "\r"},         {"\tx\ty", 4, "\r\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(te::EnterIndentText(c.line, c.column), c.inserted);
    }
}

TEST(EditRules, BlockIndentAndOutdent) {
    // The shape of a Tab's selection over "a\rb\rc" (lines at 0, 2, 4; length 5).
    struct Shape {
        int32_t start, end;
        int32_t lastLine, lastStart, lastLength;
        bool block, a, c, drop;
    } shapes[] = {
        {0, 4, 2, 4, 1, true, false, true, true},     // to the start of "c": C alone
        {0, 5, 2, 4, 1, true, true, false, false},    // to the end of "c": A
        {0, 3, 1, 2, 1, true, true, false, false},    // to the end of "b"
        {1, 4, 2, 4, 1, false, false, false, false},  // starts inside a line
        {0, 1, 0, 0, 1, true, true, false, false},
        {0, 3, 1, 2, 1, true, true, false, false},
        {0, 2, 1, 2, 1, true, false, true, true},
        {0, 4, 1, 2, 1, false, false, false, false},  // ends inside a line: the Tab replaces
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.start) + ".." + std::to_string(s.end));
        const te::BlockShape shape =
            te::ShapeOfBlock(s.start, s.end, 0, s.lastLine, s.lastStart, s.lastLength, 5 + 2);
        EXPECT_EQ(shape.block, s.block);
        EXPECT_EQ(shape.endAtLineEnd, s.a);
        EXPECT_EQ(shape.endAtLineStart, s.c);
        EXPECT_EQ(shape.dropLastLine, s.drop);
        EXPECT_FALSE(shape.endPastText);
    }
    EXPECT_FALSE(te::ShapeOfBlock(2, 2, 2, 1, 2, 1, 7).block);

    struct Lines {
        std::vector<std::string> lines;
        bool outdent;
        const char* text;
        bool changed;
    } cases[] = {
        {{"a\r", "b\r"}, false, "\ta\r\tb\r", true},
        {{"\ta\r", "\tb\r"}, true, "a\rb\r", true},
        {{"\t\ta\r", "b"}, true, "\ta\rb", true},
        {{"a\r", "b"}, true, "a\rb", false},  // nothing to remove: unchanged, key still taken
        {{""}, false, "\t", true},
    };
    for (const Lines& c : cases) {
        SCOPED_TRACE(c.text);
        bool changed = !c.changed;
        EXPECT_EQ(te::IndentLines(c.lines, c.outdent, &changed), c.text);
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(EditRules, CtrlDeleteAndCtrlBackspaceTakeAWord) {
    struct Case {
        const char* text;
        int32_t caret;
        int32_t deleteEnd;
        int32_t backspaceStart;
    } cases[] = {
        {"one two three", 4, 8, 0},   {"one two three", 5, 8, 4},
        {"one two three", 13, 13, 8}, {"ab\rcd", 2, 3, 0},  // the line's end: the break goes
        {"ab\rcd", 3, 5, 2},                                // the line's start: the break goes
        {"a <b> c", 2, 3, 0},         {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.caret));
        EXPECT_EQ(te::CtrlDeleteEnd(c.text, c.caret), c.deleteEnd);
        EXPECT_EQ(te::CtrlBackspaceStart(c.text, c.caret), c.backspaceStart);
    }
}

TEST(EditRules, PositionPaneAndMenuEnables) {
    EXPECT_EQ(te::PositionText(0, 0), "Ln 1, Col 1");
    EXPECT_EQ(te::PositionText(41, 8), "Ln 42, Col 9");

    struct Case {
        bool canUndo, canRedo, selection, clipboard, notGranted, empty, snippet;
        te::EditMenuState expected;
    } cases[] = {
        {false, false, false, false, false, true, false, {}},
        {true,
         true,
         true,
         true,
         false,
         false,
         true,
         {true, true, true, true, true, true, true, true, true}},
        // Paste waits for the edit permission; Redo follows the history, not the control.
        {false,
         true,
         false,
         true,
         true,
         false,
         false,
         {false, true, false, false, false, false, true, false, false}},
        {true,
         false,
         true,
         false,
         false,
         false,
         false,
         {true, false, true, true, true, false, true, true, false}},
    };
    for (const Case& c : cases) {
        const te::EditMenuState s = te::EditMenuEnables(
            c.canUndo, c.canRedo, c.selection, c.clipboard, c.notGranted, c.empty, c.snippet);
        const te::EditMenuState& e = c.expected;
        EXPECT_EQ(std::vector<bool>({s.undo, s.redo, s.cut, s.copy, s.del, s.paste, s.selectAll,
                                     s.formatSelection, s.insertPlaceholder}),
                  std::vector<bool>({e.undo, e.redo, e.cut, e.copy, e.del, e.paste, e.selectAll,
                                     e.formatSelection, e.insertPlaceholder}));
    }
}

}  // namespace
