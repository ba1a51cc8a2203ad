#include "studio/editors/core/file_action_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace ed = corvane::editors;

ed::ReadRangeFields Fields(int range, const char* first, const char* last, const char* from,
                           const char* through) {
    return {range, first, last, from, through};
}

// The stored range texts and what the radio buttons and edits show of them; each composes back
// to the text it was read from.
TEST(FileActionRules, RangeTextsReadAndWriteBothWays) {
    const struct {
        const char* text;
        ed::ReadRangeFields shown;
    } cases[] = {
        {"%0.$", Fields(ed::kReadEntireFile, "", "", "", "")},
        {"%0.100", Fields(ed::kReadFirstBytes, "100", "", "", "")},
        {"%0.", Fields(ed::kReadFirstBytes, "", "", "", "")},
        {"%$.-20", Fields(ed::kReadLastBytes, "", "20", "", "")},
        {"%$.-<@VAR n>", Fields(ed::kReadLastBytes, "", "<@VAR n>", "", "")},
        {"%5.$", Fields(ed::kReadByteRange, "", "", "5", "EOF")},
        {"%5.17", Fields(ed::kReadByteRange, "", "", "5", "17")},
        {"%<@VAR a>.<@VAR b>", Fields(ed::kReadByteRange, "", "", "<@VAR a>", "<@VAR b>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ed::ReadRangeFields fields;
        ASSERT_TRUE(ed::ParseReadRange(c.text, fields));
        EXPECT_EQ(fields, c.shown);
        EXPECT_EQ(ed::ComposeReadRange(fields), c.text);
    }
}

// Texts that are not the editor's own: shown as a byte range (or left alone when empty), and
// the through box's end of file written as '$' whatever its case.
TEST(FileActionRules, OtherRangeTextsAndTheEndOfFile) {
    const struct {
        const char* text;
        ed::ReadRangeFields shown;
        const char* written;
    } cases[] = {
        {"1", Fields(ed::kReadByteRange, "", "", "", ""), "%."},
        {"%12", Fields(ed::kReadByteRange, "", "", "12", ""), "%12."},
        {"x0.$", Fields(ed::kReadEntireFile, "", "", "", ""), "%0.$"},
        {"%$", Fields(ed::kReadLastBytes, "", "", "", ""), "%$.-"},
        {"%7.$junk", Fields(ed::kReadByteRange, "", "", "7", "EOF"), "%7.$"},
        {"%1.2.3", Fields(ed::kReadByteRange, "", "", "1", "2.3"), "%1.2.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ed::ReadRangeFields fields;
        ASSERT_TRUE(ed::ParseReadRange(c.text, fields));
        EXPECT_EQ(fields, c.shown);
        EXPECT_EQ(ed::ComposeReadRange(fields), c.written);
    }

    ed::ReadRangeFields kept = Fields(ed::kReadLastBytes, "1", "2", "3", "4");
    EXPECT_FALSE(ed::ParseReadRange("", kept));
    EXPECT_EQ(kept, Fields(ed::kReadLastBytes, "1", "2", "3", "4"));

    for (const char* end : {"EOF", "eof", "Eof"})
        EXPECT_EQ(ed::ComposeReadRange(Fields(ed::kReadByteRange, "", "", "9", end)), "%9.$")
            << end;
    EXPECT_EQ(ed::ComposeReadRange(Fields(ed::kReadByteRange, "", "", "9", "EOF ")), "%9.EOF ");
    EXPECT_EQ(ed::ComposeReadRange(Fields(4, "1", "2", "3", "4")), "");

    // Bytes from 0 are the first bytes once read back.
    ed::ReadRangeFields reread;
    ASSERT_TRUE(ed::ParseReadRange(
        ed::ComposeReadRange(Fields(ed::kReadByteRange, "", "", "0", "100")), reread));
    EXPECT_EQ(reread, Fields(ed::kReadFirstBytes, "100", "", "", ""));
}

// Stored modes to the operation box and the rule, and back.
TEST(FileActionRules, ModesAndOperations) {
    const struct {
        char mode;
        int operation, rule;
        char written;
    } cases[] = {
        {'r', ed::kFileRead, -1, 'r'},
        {'a', ed::kFileWrite, ed::kFileAppend, 'a'},
        {'w', ed::kFileWrite, ed::kFileOverwrite, 'w'},
        {'e', ed::kFileWrite, ed::kFileError, 'e'},
        {'d', ed::kFileDelete, -1, 'd'},
        {'x', ed::kFileRead, -1, 'r'},
        {'\0', ed::kFileRead, -1, 'r'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const ed::FileOperation shown = ed::FileOperationOf(c.mode);
        EXPECT_EQ(shown.operation, c.operation);
        EXPECT_EQ(shown.rule, c.rule);
        EXPECT_EQ(ed::FileModeOf(shown.operation, shown.rule), c.written);
    }
    // Nothing to write without an operation, or for a Write without a rule.
    EXPECT_EQ(ed::FileModeOf(-1, ed::kFileAppend), 0);
    EXPECT_EQ(ed::FileModeOf(ed::kFileWrite, -1), 0);
    EXPECT_EQ(ed::FileModeOf(ed::kFileWrite, 3), 0);
    EXPECT_EQ(ed::FileModeOf(ed::kFileRead, 3), 'r');
}

// The temporary file's tag, exactly as stored, and the name a Write stores.
TEST(FileActionRules, TheTemporaryFileName) {
    const struct {
        const char* stored;
        bool temporary;
    } cases[] = {
        {"<@TMPFILENAME>", true},   {"<@tmpfilename>", false}, {" <@TMPFILENAME>", false},
        {"<@TMPFILENAME> ", false}, {"Temporary File", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ed::IsTemporaryFileName(c.stored), c.temporary) << c.stored;
    EXPECT_EQ(ed::FileNameToStore(true, "Temporary File"), "<@TMPFILENAME>");
    EXPECT_EQ(ed::FileNameToStore(false, "Temporary File"), "Temporary File");
    EXPECT_EQ(ed::FileNameToStore(false, "/tmp/out.txt"), "/tmp/out.txt");
}

}  // namespace
