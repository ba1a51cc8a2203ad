// The edit control's arithmetic without a window: Windows indexes (CR LF counts two) against
// Qt positions, line questions over hard and wrapped lines, EM_SETSEL's argument rules, tab
// stops in pixels and the single undo buffer.

#include "platform/win32/edit_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using corvane::win::ChangeBetween;
using corvane::win::EditSelection;
using corvane::win::EditText;
using corvane::win::EditUndo;
using corvane::win::TextChange;

TEST(EditTextTest, WindowsIndexesCountLineBreaksTwice) {
    const EditText text(EditText::FromWindows("a\r\nb"));
    EXPECT_EQ(text.Length(), 4);
    EXPECT_EQ(text.ToWindows(), "a\r\nb");
    // index -> Qt position: 'b' is index 3 and position 2; inside the CR LF is the line's end.
    const std::vector<std::pair<int, int>> toQt = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3},
                                                   {-5, 0}, {99, 3}};
    for (const auto& [index, position] : toQt)
        EXPECT_EQ(text.ToQt(index), position) << "index " << index;
    const std::vector<std::pair<int, int>> fromQt = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {7, 4}};
    for (const auto& [position, index] : fromQt)
        EXPECT_EQ(text.FromQt(position), index) << "position " << position;
}

TEST(EditTextTest, LoneBreaksBecomeLineBreaks) {
    EXPECT_EQ(EditText::FromWindows("a\rb\nc\r\nd\r\n"), "a\nb\nc\nd\n");
    const EditText text(EditText::FromWindows("x\ny"));
    EXPECT_EQ(text.ToWindows(), "x\r\ny");  // read back as the control keeps it
    EXPECT_EQ(text.Length(), 4);
}

TEST(EditTextTest, LineQuestionsOverHardLines) {
    // "one" CR LF "" CR LF "three"
    const EditText text(EditText::FromWindows("one\r\n\r\nthree"));
    ASSERT_EQ(text.LineCount(), 3);
    struct Case {
        int line, index, length;
        const char* content;
    };
    const Case cases[] = {{0, 0, 3, "one"}, {1, 5, 0, ""}, {2, 7, 5, "three"}};
    for (const Case& c : cases) {
        EXPECT_EQ(text.LineIndex(c.line), c.index) << c.line;
        EXPECT_EQ(text.LineLength(c.line), c.length) << c.line;
        EXPECT_EQ(text.Line(c.line), c.content) << c.line;
    }
    EXPECT_EQ(text.LineIndex(3), -1);
    EXPECT_EQ(text.LineLength(-2), -1);
    EXPECT_EQ(text.Line(5), "");
    const std::vector<std::pair<int, int>> fromChar = {{0, 0}, {3, 0}, {4, 0}, {5, 1},
                                                       {6, 1}, {7, 2}, {12, 2}, {500, 2}};
    for (const auto& [index, line] : fromChar)
        EXPECT_EQ(text.LineFromChar(index), line) << "index " << index;
}

TEST(EditTextTest, EmptyAndTrailingBreakHaveTheirLines) {
    const EditText empty;
    EXPECT_EQ(empty.LineCount(), 1);
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.LineIndex(0), 0);
    const EditText trailing(EditText::FromWindows("ab\r\n"));
    EXPECT_EQ(trailing.LineCount(), 2);
    EXPECT_EQ(trailing.LineIndex(1), 4);
    EXPECT_EQ(trailing.LineFromChar(4), 1);
}

TEST(EditTextTest, WrappedLinesAreLinesWithoutBreakCharacters) {
    // "hello world" wraps before "world"; then a hard break and "x".
    const EditText text(QStringLiteral("hello world\nx"), {6});
    ASSERT_EQ(text.LineCount(), 3);
    EXPECT_EQ(text.Length(), 14);
    EXPECT_EQ(text.LineIndex(1), 6);
    EXPECT_EQ(text.LineLength(0), 6);  // the blank stays on the first line
    EXPECT_EQ(text.Line(1), "world");
    EXPECT_EQ(text.LineIndex(2), 13);
    EXPECT_EQ(text.LineFromChar(6), 1);
    EXPECT_EQ(text.ToQt(13), 12);
    EXPECT_EQ(text.ToWindows(), "hello world\r\nx");  // wraps are no characters
}

TEST(EditTextTest, UnselectedCharactersOnTheSelectedLines) {
    const EditText text(EditText::FromWindows("abcd\r\nefgh"));
    EXPECT_EQ(text.UnselectedOnLines(1, 3), 2);   // a and d
    EXPECT_EQ(text.UnselectedOnLines(2, 8), 4);   // ab + gh
    EXPECT_EQ(text.UnselectedOnLines(8, 2), 4);   // either order
    EXPECT_EQ(text.UnselectedOnLines(0, 10), 0);
}

TEST(EditTextTest, SetSelArguments) {
    const EditSelection current{2, 5};
    struct Case {
        int start, end;
        EditSelection expected;
    };
    const Case cases[] = {
        {0, -1, {0, 10}},   // everything, caret at the end
        {-1, 0, {5, 5}},    // selection removed, the caret stays
        {7, 3, {7, 3}},     // backwards: the caret goes to `end`
        {4, 99, {4, 10}},   // clamped
        {-3, 2, {10, 2}},   // other negatives are the end of the text
        {6, 6, {6, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditText::ResolveSetSel(c.start, c.end, 10, current), c.expected)
            << c.start << "," << c.end;
    EXPECT_EQ((EditSelection{7, 3}).Start(), 3);
    EXPECT_EQ((EditSelection{7, 3}).End(), 7);
}

TEST(EditTextTest, TabStopsInPixels) {
    const int base = 8;  // 4 dialog units are 8 pixels
    EXPECT_EQ(EditText::TabStopPixels({}, base), std::vector<int>{64});
    EXPECT_EQ(EditText::TabStopPixels({16}, base), std::vector<int>{32});
    EXPECT_EQ(EditText::TabStopPixels({10, 25, 41}, base), (std::vector<int>{20, 50, 82}));
    EXPECT_EQ(EditText::TabStopPixels({3}, 6), std::vector<int>{5});  // 4.5 rounds up
    EXPECT_EQ(EditText::BaseUnitX(52 * 6), 6);
    EXPECT_EQ(EditText::BaseUnitX(52 * 7 - 10), 7);
}

TEST(EditTextTest, ChangeBetweenTexts) {
    EXPECT_EQ(ChangeBetween("abc", "abXc"), (TextChange{2, 0, 1}));
    EXPECT_EQ(ChangeBetween("abc", "ac"), (TextChange{1, 1, 0}));
    EXPECT_EQ(ChangeBetween("aaa", "aaaa"), (TextChange{3, 0, 1}));
    EXPECT_EQ(ChangeBetween("same", "same"), (TextChange{4, 0, 0}));
}

TEST(EditUndoTest, TypingRunIsOneUnitAndUndoToggles) {
    EditUndo undo;
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.Undo("x").has_value());
    undo.Record("ab", "abc", true);
    undo.Record("abc", "abcd", true);
    undo.Record("abcd", "abcde", true);
    ASSERT_TRUE(undo.CanUndo());
    auto first = undo.Undo("abcde");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->text, "ab");
    EXPECT_EQ(first->selection, (EditSelection{2, 2}));
    // Undoing the undo brings the typing back, selected.
    auto second = undo.Undo("ab");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->text, "abcde");
    EXPECT_EQ(second->selection, (EditSelection{2, 5}));
}

TEST(EditUndoTest, WhatBreaksATypingRun) {
    struct Step {
        const char* before;
        const char* after;
        bool typing;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* undone;
    };
    const Case cases[] = {
        {"caret moved", {{"", "a", true}, {"a", "ab", true}, {"ab", "xab", true}}, "ab"},
        {"paste", {{"", "a", true}, {"a", "aPASTE", false}}, "a"},
        {"deletion", {{"", "ab", true}, {"ab", "a", true}}, "ab"},
        {"typing over a selection",
         {{"hello", "hXllo", true}, {"hXllo", "hXYllo", true}},
         "hello"},
    };
    for (const Case& c : cases) {
        EditUndo undo;
        QString now;
        for (const Step& s : c.steps) {
            undo.Record(s.before, s.after, s.typing);
            now = s.after;
        }
        auto result = undo.Undo(now);
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(result->text, c.undone) << c.name;
    }
    EditUndo cleared;
    cleared.Record("a", "ab", true);
    cleared.Clear();
    EXPECT_FALSE(cleared.CanUndo());
}

}  // namespace
