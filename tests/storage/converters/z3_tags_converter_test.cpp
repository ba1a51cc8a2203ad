/*
 * Checks that CZ3TagsConverter rewrites older tag spellings into newer ones, mostly through tables
 * of input text and exact expected output. Each row passes through the fixture's Convert, which
 * builds a new converter, hands it the optional column list and message queue, and returns the
 * text after it was edited in place. Tests that pass a queue then drain it with TakeNotes and
 * compare the notes with those the row expects. The last two tests skip that path and call the
 * static helpers for variable names and wildcards directly.
 */
#include "storage/converters/z3_tags_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/search_records.h"
#include "storage/converters/conversion_services.h"
#include "studio/texteditor/core/message_queue.h"
#include "tests/storage/converters/converter_test_support.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::Str;

struct Note {
    int32_t code;
    std::string text;
    // Memberwise equality is what lets EXPECT_EQ compare whole vectors of notes, so a missing,
    // extra, reordered or altered note fails the test.
    bool operator==(const Note&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Note. Without it a failed comparison would print raw bytes instead of the code and text.
void PrintTo(const Note& note, std::ostream* os) {
    *os << "{" << note.code << ", \"" << note.text << "\"}";
}

// Drains the queue until TakeNext reports nothing left and keeps the notes in the order they were
// taken. Kind and context are checked here because Note doesn't carry them. Those checks are
// non-fatal, so a wrong kind still leaves the full list for the caller to compare.
std::vector<Note> TakeNotes(MessageQueue& queue) {
    std::vector<Note> notes;
    MessageObject message;
    while (queue.TakeNext(message)) {
        EXPECT_EQ(message.GetKind(), 1);
        EXPECT_EQ(message.GetContext(), 0u);
        notes.push_back({message.GetCode(), Str(message.GetText())});
    }
    return notes;
}

// Appends one column, and the order of the calls matters because @COL refers to columns by
// position. The strings are copied with strcpy, which checks no length, so each one must fit its
// record field together with the terminator. An empty table or alias means the column has none.
void AddColumn(CSearchColumnArray& columns, const char* column, const char* table,
               const char* alias) {
    TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
    std::strcpy(record.columnName, column);
    std::strcpy(record.tableName, table);
    std::strcpy(record.columnAlias, alias);
    columns.Append(record);
}

class Z3TagsConverterTest : public converters_test::ConverterTest {
protected:
    // Both pointers default to null, so a plain rewriting test runs with no columns to resolve and
    // nowhere to post notes. A fresh converter for each call keeps one row's state from reaching
    // the next.
    std::string Convert(const std::string& input, CSearchColumnArray* columns = nullptr,
                        MessageQueue* queue = nullptr) {
        CZ3TagsConverter converter(queue);
        converter.SetColumns(columns);
        CText text(input.c_str());
        // The check is non-fatal, so the text is still returned and compared after an unexpected
        // result code.
        EXPECT_EQ(converter.Convert(&text), 0);
        return Str(text);
    }
};

TEST_F(Z3TagsConverterTest, RewritesTags) {
    // Room is counted in characters. "<@VAR <@RANDOM 1 2>>" has 20, and the nested tag's new form
    // "<@RANDOM LOW=1 HIGH=2>" needs 22, so the nested tag stays as written; with " and more" the
    // text has 29 and the form fits. The @XYZ row is also 20 long yet converts, because its outer
    // tag is kept and the nested one is then handled in the text itself. For .qry, the character
    // after it decides: space, ">", carriage return, comma and semicolon allow the change, while a
    // newline or the end of the text doesn't.
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {"<@ASCII 65 HTML>", "<@ASCII 65 ENCODING=NONE>"},
        {"<@ASCII 65>", "<@ASCII 65>"},
        {"<@ascii 65 html>", "<@ASCII 65 ENCODING=NONE>"},
        {"<@ASCII 65 URL>", "<@ASCII 65 ENCODING=URL>"},
        {"<@CHAR 9 html>", "<@CHAR 9 ENCODING=NONE>"},
        {"<@ERROR e html>", "<@ERROR e ENCODING=NONE>"},
        {"<@INCLUDE f.txt html>", "<@INCLUDE f.txt ENCODING=NONE>"},
        {"<@LENGTH s>", "<@LENGTH s>"},
        {"<@LOWER s HTML>", "<@LOWER s ENCODING=NONE>"},
        {"<@UPPER s URL>", "<@UPPER s ENCODING=URL>"},
        {"<@LTRIM s html>", "<@LTRIM s ENCODING=NONE>"},
        {"<@RTRIM s html>", "<@RTRIM s ENCODING=NONE>"},
        {"<@TRIM s html>", "<@TRIM s ENCODING=NONE>"},
        {"<@POSTARG a html>", "<@POSTARG a ENCODING=NONE>"},
        {"<@SEARCHARG a html>", "<@SEARCHARG a ENCODING=NONE>"},
        {"<@CALC 1+2 2>", "<@CALC 1+2 PRECISION=2>"},
        {"<@CGIPARAM a b>", "<@CGIPARAM a COOKIE=b>"},
        {"<@CURRENTDATE %d>", "<@CURRENTDATE FORMAT=%d>"},
        {"<@CURRENTTIME %H html>", "<@CURRENTTIME FORMAT=%H ENCODING=NONE>"},
        {"<@CURRENTTIMESTAMP>", "<@CURRENTTIMESTAMP>"},
        {"<@DSTIME t f>", "<@DSTIME t INFORMAT=f>"},
        {"<@DSTIMESTAMP t f>", "<@DSTIMESTAMP t INFORMAT=f>"},
        {"<@PLATFORM a b>", "<@PLATFORM a INFORMAT=b>"},
        {"<@RANDOM 1 10>", "<@RANDOM LOW=1 HIGH=10>"},
        {"<@ENDIF>", "</@IF>"},
        {"<@HITS 10>", "<@ROWS 10>"},
        {"</@HITS>", "</@ROWS>"},
        {"</@IFEMPTY>", "</@IF>"},
        {"</@IFEQUAL>", "</@IF>"},
        {"<@QUERYDOC a b>", "<@APPFILE a b>"},
        {"<@QUERYPATH>", "<@APPFILEPATH>"},
        {"<@VAR x html>", "<@ACTIONRESULT x html>"},
        // Special variables and the results variable.
        {"<@GLOBAL doc$globalKey>", "<@VAR local$userKey>"},
        {"<@GLOBAL a HTML>", "<@VAR a ENCODING=NONE>"},
        {"<@GLOBAL DOC$RESULTS html>", "<@RESULTS>"},
        {"<@ASSIGN doc$results>", "<@PURGERESULTS>"},
        {"<@ASSIGN sys$globalLife 30>", "<@ASSIGN system$variableTimeout 30>"},
        {"<@ASSIGN doc$altGlobalKey k>", "<@ASSIGN local$altUserKey k>"},
        {"<@ASSIGN x 1>", "<@ASSIGN x 1>"},
        {"<@ASSIGN x 'a\"b'>", "<@ASSIGN x 'a<@DQ>b'>"},
        // Conditions.
        {"<@IF x=a>", "<@IF \"<@SQ>x<@SQ> = <@SQ>a<@SQ>\">"},
        {"<@IF name=Bob>", "<@IF \"name=Bob\">"},
        {"<@IF \"name=Bob\">", "<@IF \"name=Bob\">"},
        {"<@If x =  y>", "<@If \"<@SQ>x<@SQ> = <@SQ>y<@SQ>\">"},
        {"<@IF a<=b>", "<@IF \"<@SQ>a<@SQ> <= <@SQ>b<@SQ>\">"},
        {"<@IF x !=y>", "<@IF \"<@SQ>x<@SQ> != <@SQ>y<@SQ>\">"},
        // Of the two-character operators the one found last wins.
        {"<@IF ab<=c!=d>", "<@IF \"ab<=c != <@SQ>d<@SQ>\">"},
        {"<@IF =a>", "<@IF \"=a\">"},
        {"<@IF 'x=a'>", "<@IF '<@DQ>x<@DQ> = <@DQ>a<@DQ>'>"},
        // An operator inside a tag is not the condition's.
        {"<@IF <@CALC a=b>=c>", "<@IF \"<@CALC a=b> = 'c'\">"},
        // Wildcards.
        {"<@IFEQUAL \"abc\"* x>", "<@IFEQUAL \"abc*\" x>"},
        {"<@IfEqual x 'a'*>", "<@IfEqual x 'a*'>"},
        {"<@IFEQUAL a b>", "<@IFEQUAL a b>"},
        // The generic rule.
        {"<@XYZ 'it\"s'>", "<@XYZ 'it<@DQ>s'>"},
        {"<@Xyz \"a'b\" 'c'>", "<@Xyz \"a<@SQ>b\" 'c'>"},
        {"<@XYZ a b>", "<@XYZ a b>"},
        {"<@XYZ 'a\"<@SQ>'>", "<@XYZ 'a\"<@SQ>'>"},
        // Nested tags are converted first.
        {"<@VAR <@GLOBAL a> html>", "<@ACTIONRESULT <@VAR a> html>"},
        {"<@XYZ <@RANDOM 1 2>>", "<@XYZ <@RANDOM LOW=1 HIGH=2>>"},
        {"a <@ASCII 65 html> b <@RANDOM 1 2> c",
         "a <@ASCII 65 ENCODING=NONE> b <@RANDOM LOW=1 HIGH=2> c"},
        // Word 2 has the whole text's length as room: here its new form does not fit.
        {"<@VAR <@RANDOM 1 2>>", "<@ACTIONRESULT <@RANDOM 1 2>>"},
        {"<@VAR <@RANDOM 1 2>> and more", "<@ACTIONRESULT <@RANDOM LOW=1 HIGH=2>> and more"},
        // Query documents.
        {"x.qry ", "x.zaf "},
        {"X.QRY>", "X.zaf>"},
        {"x.qry\r", "x.zaf\r"},
        {"a.qry,b.qry;", "a.zaf,b.zaf;"},
        {"<@QUERYDOC page.qry>", "<@APPFILE page.zaf>"},
        {"x.qry", "x.qry"},
        {"x.qry\n", "x.qry\n"},
        {" .qry ", " .qry "},
        {"\".qry\"", "\".qry\""},
        {"x.qryz ", "x.qryz "},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The trace also covers the result check inside Convert, which couldn't otherwise tell
        // which row failed.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Convert(c.input), c.output);
    }
}

// A tag is never rebuilt from a word the version-2 scanner had to cut, nor is a nested tag
// replaced where its new form would overflow the word's room: the text keeps what was written.
TEST_F(Z3TagsConverterTest, LeavesTagsThatCannotBeRebuiltWhole) {
    const std::string long300(300, 'a');
    const std::string word3 = "<@RANDOM 1 2>" + std::string(240, 'y');  // 253 characters
    // Each cut input also holds something the rules would normally change: a trailing html, a
    // second @CALC argument, or a double quote inside single quotes. Unchanged output therefore
    // shows that the tag was left alone, not that there was nothing to do. In the word 3 row, the
    // nested tag grows from 13 to 22 characters, taking the word from 253 to 262, so only the
    // outer ENCODING= is added.
    const struct {
        const char* name;
        std::string input;
        std::string output;
    } cases[] = {
        {"cut second word", "<@ASCII " + long300 + " html>", "<@ASCII " + long300 + " html>"},
        {"cut third word", "<@CALC 1 " + long300 + ">", "<@CALC 1 " + long300 + ">"},
        {"cut quoted word", "<@XYZ '" + long300 + "\"'>", "<@XYZ '" + long300 + "\"'>"},
        {"cut name", "<@" + long300 + " 'a\"b'>", "<@" + long300 + " 'a\"b'>"},
        {"tags inside a cut tag are still converted", "<@XYZ " + long300 + " <@RANDOM 1 2>>",
         "<@XYZ " + long300 + " <@RANDOM LOW=1 HIGH=2>>"},
        {"nested form too long for word 3", "<@ASCII 65 " + word3 + ">",
         "<@ASCII 65 ENCODING=" + word3 + ">"},
        {"nested form fits word 3", "<@ASCII 65 <@RANDOM 1 2>>",
         "<@ASCII 65 ENCODING=<@RANDOM LOW=1 HIGH=2>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(c.input), c.output);
    }
}

TEST_F(Z3TagsConverterTest, ResolvesColumnNumbers) {
    // Numbers in @COL count from 1 in the order of these calls. Column 2 gives "T.C", column 1 has
    // no table and gives "A", and column 3 uses its alias instead of table and name. Columns 4 and
    // 5 lose their enclosing quotes first, and a quote left inside is then escaped: 'q"c' in table
    // "t" becomes t.q<@DQ>c.
    CSearchColumnArray columns;
    AddColumn(columns, "A", "", "");
    AddColumn(columns, "C", "T", "");
    AddColumn(columns, "X", "T", "Al");
    AddColumn(columns, "'q\"c'", "\"t\"", "");
    AddColumn(columns, "N", "T", "'it's'");
    const struct {
        const char* input;
        bool withColumns;
        const char* output;
        // A note is expected only when a column list was given and the number doesn't resolve, as
        // with 0, 9 or x. Without a list the tag also stays @COL, but silently. In both cases the
        // encoding word is still rewritten.
        const char* unresolved;  // the number a note names, or null for no note
    } cases[] = {
        {"<@COL 2>", true, "<@COLUMN \"T.C\">", nullptr},
        {"<@COL 1 html>", true, "<@COLUMN \"A\" ENCODING=NONE>", nullptr},
        {"<@COL 3>", true, "<@COLUMN \"Al\">", nullptr},
        {"<@COL 4>", true, "<@COLUMN \"t.q<@DQ>c\">", nullptr},
        {"<@COL 5>", true, "<@COLUMN \"it<@SQ>s\">", nullptr},
        {"<@COL 9>", true, "<@COL 9>", "9"},
        {"<@COL 0 html>", true, "<@COL 0 ENCODING=NONE>", "0"},
        {"<@COL x>", true, "<@COL x>", "x"},
        {"<@COL 2>", false, "<@COL 2>", nullptr},
        {"<@COL 9 HTML>", false, "<@COL 9 ENCODING=NONE>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        MessageQueue queue;
        EXPECT_EQ(Convert(c.input, c.withColumns ? &columns : nullptr, &queue), c.output);
        std::vector<Note> expected;
        if (c.unresolved != nullptr)
            expected.push_back(
                {-501, std::string("Unresolved @COL ") + c.unresolved + " tag encountered."});
        // Compared even when no note is expected, so a stray note fails the row.
        EXPECT_EQ(TakeNotes(queue), expected);
    }
}

TEST_F(Z3TagsConverterTest, NotesGoIntoTheQueueOnce) {
    const std::string systemNote =
        "Assignment to system variable sys$globalKey encountered in @ASSIGN tag. Such "
        "assignments now require that the user-scope configPasswd configuration variable be set "
        "properly in order to work upon execution. See Appendix C of the User's Guide for more "
        "information.";
    // The queue keeps 255 characters of a note.
    const std::string kept = systemNote.substr(0, 255);
    // The note depends on the lowercase prefix sys$, while the renaming ignores case:
    // SYS$globalKey is renamed without a note, and sys$other gets a note without being renamed.
    // Notes aren't merged by text, so two assignments side by side give two equal notes, whereas a
    // nested assignment gives just one.
    const struct {
        const char* input;
        const char* output;
        std::vector<Note> notes;
    } cases[] = {
        {"<@ASSIGN sys$globalKey 1>", "<@ASSIGN system$userKey 1>", {{-500, kept}}},
        {"<@ASSIGN x 1>", "<@ASSIGN x 1>", {}},
        {"<@ASSIGN doc$globalKey 1>", "<@ASSIGN local$userKey 1>", {}},
        {"<@ASSIGN SYS$globalKey 1>", "<@ASSIGN system$userKey 1>", {}},
        {"<@ASSIGN sys$other 1>",
         "<@ASSIGN sys$other 1>",
         {{-500,
           ("Assignment to system variable sys$other encountered in @ASSIGN tag. Such "
            "assignments now require that the user-scope configPasswd configuration variable be "
            "set properly in order to work upon execution. See Appendix C of the User's Guide for "
            "more information.")}}},
        // A nested tag in an outer tag that stays is met again in the text itself.
        {"<@XYZ <@ASSIGN sys$globalKey 1>>", "<@XYZ <@ASSIGN system$userKey 1>>", {{-500, kept}}},
        {"<@VAR <@ASSIGN sys$globalKey 1> x>",
         "<@ACTIONRESULT <@ASSIGN system$userKey 1> x>",
         {{-500, kept}}},
        {"<@ASSIGN sys$globalKey 1><@ASSIGN sys$globalKey 2>",
         "<@ASSIGN system$userKey 1><@ASSIGN system$userKey 2>",
         {{-500, kept}, {-500, kept}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        MessageQueue queue;
        EXPECT_EQ(Convert(c.input, nullptr, &queue), c.output);
        // Works on a copy because the row is const. Rows may spell out the full message, which is
        // cut here to the 255 characters the queue keeps; text already cut is unaffected.
        std::vector<Note> expected = c.notes;
        for (Note& note : expected)
            note.text = note.text.substr(0, 255);
        EXPECT_EQ(TakeNotes(queue), expected);
    }

    // Without a queue the conversion is the same and nothing is posted anywhere.
    CSearchColumnArray columns;
    // Both tags are of kinds that post notes when a queue is present, so this covers the null
    // queue for each. The column list is empty, so number 3 can't resolve and the tag stays.
    EXPECT_EQ(Convert("<@ASSIGN sys$globalKey 1><@COL 3>", &columns, nullptr),
              "<@ASSIGN system$userKey 1><@COL 3>");
}

TEST_F(Z3TagsConverterTest, WithoutConversionServicesTheQueryRuleIsSkipped) {
    // The previous services are kept and put back before the result is checked, since the setting
    // outlives this test and others rely on it for the .qry rule. The @RANDOM tag shows that the
    // remaining rules still run without services.
    IConversionServices* installed = SetConversionServices(nullptr);
    const std::string converted = Convert("<@RANDOM 1 2> x.qry ");
    SetConversionServices(installed);
    EXPECT_EQ(converted, "<@RANDOM LOW=1 HIGH=2> x.qry ");
}

TEST_F(Z3TagsConverterTest, MapsSpecialVariables) {
    // Matching ignores case and works anywhere in the string, more than once if needed, so
    // doc$globalKeys becomes local$userKeys with its final s kept. The replacement has a fixed
    // spelling whatever the case of the input. A name already in the new form reports no change.
    const struct {
        const char* input;
        const char* output;
        bool changed;
    } cases[] = {
        {"doc$globalKey", "local$userKey", true},
        {"DOC$GLOBALKEY", "local$userKey", true},
        {"doc$altGlobalKey", "local$altUserKey", true},
        {"doc$globalLife", "local$variableTimeout", true},
        {"sys$globalKey", "system$userKey", true},
        {"sys$altGlobalKey", "system$altUserKey", true},
        {"Sys$GlobalLife", "system$variableTimeout", true},
        {"a doc$globalLife b sys$globalKey", "a local$variableTimeout b system$userKey", true},
        {"doc$globalKeys", "local$userKeys", true},
        {"local$userKey", "local$userKey", false},
        {"x", "x", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        CText name(c.input);
        // The name is edited in place, so this call has to come before the text is compared.
        EXPECT_EQ(CZ3TagsConverter::MapSpecialVariables(name), c.changed);
        EXPECT_EQ(Str(name), c.output);
    }
}

TEST_F(Z3TagsConverterTest, MovesWildcardIntoQuotes) {
    // A quote followed by an asterisk at the end of the value trades places with it, so "abc"*
    // becomes "abc*". The opening quote needn't be of the same kind, as 'a"* shows, but a value
    // that is just a quote and an asterisk stays. In "a"*"b"* the first such pair isn't at the
    // end, so nothing moves even though the last pair is.
    const struct {
        const char* input;
        const char* output;
        bool changed;
    } cases[] = {
        {"\"abc\"*", "\"abc*\"", true},
        {"'a'*", "'a*'", true},
        {"'a\"*", "'a*\"", true},
        {"\"*", "\"*", false},
        {"abc", "abc", false},
        {"\"a\"*x", "\"a\"*x", false},
        // Only the first occurrence is looked at.
        {"\"a\"*\"b\"*", "\"a\"*\"b\"*", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        CText value(c.input);
        EXPECT_EQ(CZ3TagsConverter::MoveWildcardIntoQuotes(value), c.changed);
        EXPECT_EQ(Str(value), c.output);
    }
}

}  // namespace
