// The SQL query tool's window-free rules: the log ring read oldest first, the error lines, the
// row limit, which statements may leave work to commit, the results grid's column widths, and
// the text rules of overwrite, appended statements and dropped names.

#include "studio/dbeditors/core/sql_query_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::dbeditors {
namespace {

// Walks the log by index from 0 to GetCount() - 1. GetAt has to succeed on each of them, so the
// helper also ties the count to the range of indexes GetAt accepts.
std::vector<std::string> Read(const CSQLQueryLogs& log) {
    std::vector<std::string> texts;
    CString text;
    for (int i = 0; i < log.GetCount(); ++i) {
        EXPECT_TRUE(log.GetAt(i, text));
        texts.push_back(std::string(text));
    }
    return texts;
}

TEST(SqlQueryLogs, KeepTheLastFiftyOldestFirst) {
    // The counts sit on both sides of the log's edges: 50 fills it, 51 drops the first text, 100
    // and 101 do the same one full turn later, and 173 stops in the middle of a turn.
    for (int added : {1, 50, 51, 100, 101, 173}) {
        CSQLQueryLogs log;
        for (int i = 1; i <= added; ++i) {
            CString text;
            text.Format("t%d", i);
            log.Add(text);
        }
        std::vector<std::string> expected;
        // With 173 texts added the first one kept is 173 - 49 = 124, so t124 to t173 remain, which
        // is fifty.
        for (int i = added > 50 ? added - 49 : 1; i <= added; ++i)
            expected.push_back("t" + std::to_string(i));
        EXPECT_EQ(Read(log), expected) << added << " texts";
    }
    CSQLQueryLogs empty;
    // Starts with a text so that the last check can show that a failed GetAt empties its output
    // instead of leaving the old value there.
    CString out("left");
    EXPECT_FALSE(empty.GetAt(0, out));
    EXPECT_TRUE(out.IsEmpty());
}

TEST(SqlQueryErrors, LinesOfCodesAndRecords) {
    TErrorRecord driver;
    driver.errorClass = 3;
    driver.number1 = 7;
    driver.message1.AssignString("relation \"nosuch\" does not exist");
    driver.message2.AssignString("42P01");
    TErrorRecord bare;
    const struct {
        TErrorRecord record;
        // The comparison is exact, so the blanks at the end belong to the expected line. A number
        // of 0 is not printed at all, which is why the bare record gives only the tag and one
        // blank.
        const char* line;
    } cases[] = {
        {MakeErrorRecord(-4), "[Error] -4 Unable to connect to the specified data source.   "},
        {MakeErrorRecord(-113), "[Error] -113 Unable to connect to the specified data source.   "},
        {MakeErrorRecord(-104), "[Error] -104 No data found.   "},
        {MakeErrorRecord(0), "[Error] Unknown error. Error text missing. "},
        {MakeErrorRecord(-6), "[Error] -6 Unknown error. Error text missing. "},
        {driver, "[Error] 7 relation \"nosuch\" does not exist 42P01 "},
        {bare, "[Error] "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(FormatErrorLine(c.record)), c.line);
    // A second message takes the place of "Error text missing.", while the first part of the line
    // stays.
    TErrorRecord detailed = MakeErrorRecord(0);
    detailed.message2.AssignString("Column 3");
    EXPECT_EQ(std::string(FormatErrorLine(detailed)), "[Error] Unknown error. Column 3 ");
}

TEST(SqlQueryRowLimit, LeadingDigitsAboveZero) {
    // Blanks before the digits are skipped and words after them dropped. Whatever does not give a
    // number above zero is sent as "0", which the session tests show to mean no limit.
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {{"10", "10"}, {"25 rows", "25"}, {"abc", "0"}, {"0", "0"},
                 {"-5", "0"},  {"", "0"},         {" 7", "7"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(RowLimitText(c.typed)), c.sent) << c.typed;
}

TEST(SqlQueryStatements, WhatMayLeaveWorkToCommit) {
    // The answer leans towards true: a statement counts as harmless only when it is recognised as
    // a query. Leading blanks, comments and brackets are passed over, "SELECTED" shows that the
    // whole word must match, and a WITH that contains a DELETE counts as a change.
    const struct {
        const char* sql;
        bool changes;
    } cases[] = {
        {"SELECT 1", false},
        {"  \t select * from t", false},
        {"\r\nSELECT 1", false},
        {"-- who\nSELECT 1", false},
        {"/* a\n b */ (SELECT 1) UNION (SELECT 2)", false},
        {"VALUES (1), (2)", false},
        {"WITH x AS (SELECT 1) SELECT * FROM x", false},
        {"WITH gone AS (DELETE FROM t RETURNING *) SELECT * FROM gone", true},
        {"INSERT INTO t VALUES (1)", true},
        {"update t set a = 1", true},
        {"CREATE TABLE u (a int)", true},
        {"SELECTED", true},
        {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MayChangeData(c.sql), c.changes) << c.sql;
}

TEST(SqlQueryGridWidths, BlankAndResultColumns) {
    // Six pixels come off first, and the last column takes what is left over. For 660 that is 654,
    // seven columns of 90 with 24 over, so the last is 114. A rest of 50 still joins the column
    // before it (140), while a rest of 51 becomes a column of its own.
    EXPECT_EQ(BlankColumnWidths(660), (std::vector<int>{90, 90, 90, 90, 90, 90, 114}));
    EXPECT_EQ(BlankColumnWidths(146), (std::vector<int>{140}));
    EXPECT_EQ(BlankColumnWidths(147), (std::vector<int>{90, 51}));
    EXPECT_EQ(BlankColumnWidths(6), (std::vector<int>{}));
    const struct {
        // Columns share the width evenly but never fall below 90: six get 594 / 6 = 99, while
        // seven would get 84 and are raised to 90. The scroll bar case has more rows than fit on a
        // page.
        int width, rows, perPage, columns, expected;
    } cases[] = {
        {600, 3, 10, 3, 198},  // (600 - 6) / 3
        {600, 30, 10, 3, 193}, // a scroll bar: (600 - 20) / 3
        {600, 3, 10, 8, 90},   {600, 3, 10, 6, 99}, {600, 3, 10, 7, 90},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultColumnWidth(c.width, c.rows, c.perPage, c.columns), c.expected)
            << c.width << " " << c.columns;
}

TEST(SqlQueryTyping, OverwriteKeepsTheLastCharacterOfALine) {
    // Line "abcd" from 0: the caret before c replaces it, before d (the last) inserts.
    EXPECT_TRUE(OverwriteReplacesNext(2, 0, 4, false, 'x'));
    // At column 3 of 4 only "d" is left on the line, so typing there pushes it along. The next two
    // checks show that a true fourth argument and a typed carriage return also prevent replacing.
    EXPECT_FALSE(OverwriteReplacesNext(3, 0, 4, false, 'x'));
    EXPECT_FALSE(OverwriteReplacesNext(2, 0, 4, true, 'x'));
    EXPECT_FALSE(OverwriteReplacesNext(2, 0, 4, false, '\r'));
    // The caret counts from the start of the whole text, so the line's start has to be subtracted:
    // 7 - 6 is column 1 of 4.
    EXPECT_TRUE(OverwriteReplacesNext(7, 6, 4, false, 'x'));
}

TEST(SqlQueryTyping, AppendedStatementsTakeALineOfTheirOwn) {
    const struct {
        const char* text;
        const char* statement;
        const char* result;
        // Positions in the result that enclose the statement without its closing line break. For
        // "a" the added line break moves the start to 3, and eight characters later the end is 11.
        // An empty statement adds nothing, not even a line break, and leaves an empty range at the
        // end.
        int start, end;
    } cases[] = {
        {"", "SELECT 1", "SELECT 1\r\n", 0, 8},
        {"a\r\n", "SELECT 1", "a\r\nSELECT 1\r\n", 3, 11},
        {"a", "SELECT 1", "a\r\nSELECT 1\r\n", 3, 11},
        {"a", "", "a", 1, 1},
    };
    for (const auto& c : cases) {
        const AppendedText appended = AppendStatementText(c.text, c.statement);
        EXPECT_EQ(std::string(appended.text), c.result);
        EXPECT_EQ(appended.statement.start, c.start);
        EXPECT_EQ(appended.statement.end, c.end);
    }
    CStringList names;
    EXPECT_EQ(std::string(JoinDroppedNames(names)), "");
    names.AddTail("orders");
    names.AddTail("id");
    names.AddTail("region");
    EXPECT_EQ(std::string(JoinDroppedNames(names)), "orders,id,region");
}

}  // namespace
}  // namespace corvane::dbeditors
