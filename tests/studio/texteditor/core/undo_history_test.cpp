/*
 * Drives an undo history through an in-memory editor buffer and checks the text, selection and
 * records it leaves. Edits go in through the buffer's history member, which changes the buffer's
 * text; undoing then walks that text back step by step. The tests pin down which edits merge into
 * one step, which records are undone together, and when undo or redo is refused. Each load gives
 * the shared fixture buffer a fresh history, so cases must load before they edit.
 */
#include "studio/texteditor/core/undo_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/studio/texteditor/core/editor_buffer.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::EditorBuffer;
using corvane::test::Visible;

class UndoHistoryTest : public ::testing::Test {
protected:
    void Type(const std::string& keys) {
        for (const char c : keys)
            buffer_.history.TypeCharacter(c, true);
    }
    // An empty selection is the caret, so the next edit replaces nothing.
    void Caret(int32_t at) { buffer_.SetSel(at, at); }
    // The texts after each Undo until nothing is left to undo.
    std::vector<std::string> UndoSteps() {
        // Newest step first. This uses up the undo side, so a test must check its records before
        // calling it. Visible writes a carriage return as a backslash and an r, hence the doubled
        // backslashes in the expected texts.
        std::vector<std::string> texts;
        while (buffer_.history.CanUndo()) {
            EXPECT_TRUE(buffer_.history.Undo());
            texts.push_back(Visible(buffer_.text));
        }
        return texts;
    }

    EditorBuffer buffer_{nullptr};
};

TEST_F(UndoHistoryTest, RunsOnOneLineMergeAndLineBreaksStandAlone) {
    struct Case {
        const char* start;
        int32_t caret;
        const char* keys;  // typed; '<' Backspace, '>' Delete
        // Text after each undo, newest first. With "ab\rcd" and the caret at 4, three Backspaces
        // remove "c", the line break and "b", leaving "ad". The break splits the run, so three
        // undos give "abd", "ab\rd" and "ab\rcd".
        std::vector<std::string> steps;
    } cases[] = {
        {"", 0, "abc", {""}},
        {"", 0, "ab\rcd", {"ab\\r", "ab", ""}},
        {"12345", 2, ">>>", {"12345"}},
        {"12345", 4, "<<<", {"12345"}},
        {"ab\rcd", 3, "<", {"ab\\rcd"}},
        {"ab\rcd", 2, ">", {"ab\\rcd"}},
        {"ab\rcd", 4, "<<<", {"abd", "ab\\rd", "ab\\rcd"}},
        {"abc", 3, "<<x", {"a", "abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        buffer_.Load(c.start);
        Caret(c.caret);
        for (const char key : std::string(c.keys)) {
            if (key == '<')
                buffer_.history.DeleteBackward(true);
            else if (key == '>')
                buffer_.history.DeleteForward(true);
            else
                buffer_.history.TypeCharacter(key, true);
        }
        EXPECT_EQ(UndoSteps(), c.steps);
    }
}

TEST_F(UndoHistoryTest, LineBreakRecordsCoverTheOneCarriageReturn) {
    buffer_.Load("ab\rcd");
    // Offset 3 is just after the carriage return at 2, so Backspace must record the range 2 to 3.
    Caret(3);
    buffer_.history.DeleteBackward(true);
    ASSERT_EQ(buffer_.text, "abcd");
    const UndoRecord& back = buffer_.history.GetRecord(0);
    EXPECT_EQ(back.kind, kUndoDeleted);
    EXPECT_EQ(back.position, 2);
    EXPECT_EQ(back.end, 3);
    EXPECT_EQ(back.text, "\r");

    buffer_.Load("ab\rcd");
    Caret(2);
    buffer_.history.DeleteForward(true);
    ASSERT_EQ(buffer_.text, "abcd");
    const UndoRecord& ahead = buffer_.history.GetRecord(0);
    EXPECT_EQ(ahead.kind, kUndoDeletedAhead);
    EXPECT_EQ(ahead.position, 2);
    EXPECT_EQ(ahead.end, 3);
    ASSERT_TRUE(buffer_.history.Undo());
    EXPECT_EQ(buffer_.text, "ab\rcd");
    // Undoing a forward delete leaves the caret before the restored character, where it stood when
    // Delete was pressed.
    EXPECT_EQ(buffer_.selStart, 2);
    ASSERT_TRUE(buffer_.history.Redo());
    EXPECT_EQ(buffer_.text, "abcd");
}

TEST_F(UndoHistoryTest, GroupsUndoAndRedoAsOneStep) {
    buffer_.Load("hello world");
    buffer_.SetSel(0, 5);
    // The line feed is dropped: the buffer holds a lone carriage return per line break.
    buffer_.history.InsertText("bye\r\nnow", true);
    EXPECT_EQ(buffer_.text, "bye\rnow world");
    // Two groups in a row keep their own stamps.
    buffer_.SetSel(0, 3);
    buffer_.history.InsertText("hi", true);
    EXPECT_EQ(buffer_.text, "hi\rnow world");
    // Each replacement makes two records, a removal and an insertion, tied by one nonzero stamp;
    // two replacements give four.
    ASSERT_EQ(buffer_.history.GetUndoCount(), 4);
    EXPECT_NE(buffer_.history.GetRecord(0).stamp, 0u);
    EXPECT_EQ(buffer_.history.GetRecord(0).stamp, buffer_.history.GetRecord(1).stamp);
    EXPECT_NE(buffer_.history.GetRecord(1).stamp, buffer_.history.GetRecord(2).stamp);

    ASSERT_TRUE(buffer_.history.Undo());
    EXPECT_EQ(buffer_.text, "bye\rnow world");
    ASSERT_TRUE(buffer_.history.Undo());
    EXPECT_EQ(buffer_.text, "hello world");
    EXPECT_FALSE(buffer_.history.CanUndo());
    ASSERT_TRUE(buffer_.history.Redo());
    EXPECT_EQ(buffer_.text, "bye\rnow world");
    // Only records that can still be undone are counted: the first pair is back, the second pair
    // still waits for redo.
    EXPECT_EQ(buffer_.history.GetUndoCount(), 2);

    // A new edit ends what could be redone.
    Caret(0);
    Type("x");
    EXPECT_EQ(buffer_.history.GetRedoLimit(), buffer_.history.GetUndoCount());
    EXPECT_FALSE(buffer_.history.CanRedo());
    EXPECT_FALSE(buffer_.history.Redo());
}

TEST_F(UndoHistoryTest, TheOldestRecordGivesWayAfterTheLimit) {
    buffer_.Load("");
    // Runs once more than the limit. The first record, typing "a", is the one dropped, so undoing
    // everything else still leaves that "a".
    for (int32_t k = 0; k <= CUndoHistory::kMaxRecords; ++k) {
        // Each character on a line of its own, so that no two merge.
        Caret(buffer_.GetTextLength());
        Type(k % 2 == 0 ? "a" : "\r");
    }
    EXPECT_EQ(buffer_.history.GetUndoCount(), CUndoHistory::kMaxRecords);
    int32_t steps = 0;
    while (buffer_.history.Undo())
        ++steps;
    EXPECT_EQ(steps, CUndoHistory::kMaxRecords);
    EXPECT_EQ(buffer_.text, "a");
}

TEST_F(UndoHistoryTest, EditPermissionAndComposition) {
    buffer_.Load("abc");
    Caret(3);
    Type("d");
    // Leaves one record to redo, which the refusals below must not lose.
    ASSERT_TRUE(buffer_.history.Undo());

    buffer_.allowEdits = false;
    const int32_t asked = buffer_.editRequests;
    EXPECT_FALSE(buffer_.history.Redo());
    EXPECT_GT(buffer_.editRequests, asked);
    EXPECT_FALSE(buffer_.history.DeleteBackward(true));
    EXPECT_FALSE(buffer_.history.TypeCharacter('x', true));
    std::string cut;
    buffer_.SetSel(0, 2);
    EXPECT_FALSE(buffer_.history.CutSelection(true, &cut));
    EXPECT_EQ(buffer_.text, "abc");

    buffer_.allowEdits = true;
    buffer_.history.SetComposing(true);
    // Composing only suspends redo; the record is available again once it ends.
    EXPECT_FALSE(buffer_.history.CanRedo());
    buffer_.history.SetComposing(false);
    EXPECT_TRUE(buffer_.history.CanRedo());
    ASSERT_TRUE(buffer_.history.Redo());
    EXPECT_EQ(buffer_.text, "abcd");
    buffer_.history.SetComposing(true);
    EXPECT_FALSE(buffer_.history.CanUndo());
    buffer_.history.SetComposing(false);

    // A load offers a fresh history.
    buffer_.Load("new");
    EXPECT_FALSE(buffer_.history.CanUndo());
    EXPECT_FALSE(buffer_.history.CanRedo());
}

TEST_F(UndoHistoryTest, CutAndDeleteSelectionRestoreTheirText) {
    buffer_.Load("one two three");
    buffer_.SetSel(4, 8);
    std::string cut;
    ASSERT_TRUE(buffer_.history.CutSelection(true, &cut));
    EXPECT_EQ(cut, "two ");
    buffer_.SetSel(0, 4);
    ASSERT_TRUE(buffer_.history.DeleteSelection(true));
    EXPECT_EQ(buffer_.text, "three");
    // The second removal ends at 4, where the first began, yet the two stay separate steps, unlike
    // a run of Backspaces.
    EXPECT_EQ(UndoSteps(), (std::vector<std::string>{"one three", "one two three"}));
    EXPECT_EQ(buffer_.selStart, 8);  // the caret after the restored text
}

}  // namespace
