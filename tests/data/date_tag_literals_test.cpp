// @DSDATE, @DSTIME and @DSTIMESTAMP write the current data source's literals, which the SQLite
// ODBC driver then reads back as the values they stand for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/odbc_data_source.h"
#include "odbc_test_support.h"
#include "support/page_harness.h"

namespace {

using corvane::test::kSqliteDsn;
using corvane::test::MakeSource;
using corvane::test::ODBCTestConfig;
using corvane::test::PageHarness;
using corvane::test::Query;

TEST(DateTagsDataSource, LiteralsOfTheCurrentSourceReachTheDriver) {
    ODBCTestConfig::EnsureSqlite();
    PageHarness page;
    // Cases without INFORMAT are read with these page formats: 31.01.2024 fits %d.%m.%Y and comes
    // out as { d '2024-01-31' }, year first whatever the input format was.
    page.SetConfig("dateFormat", "%d.%m.%Y");
    page.SetConfig("timeFormat", "%H:%M:%S");
    page.SetConfig("timestampFormat", "%d.%m.%Y %H:%M:%S");
    auto source = MakeSource({kSqliteDsn, "", ""});
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    // The page gets a plain pointer while the test keeps ownership; this is the source whose
    // literals the tags write.
    page.Request().SetResultSource(source.get());

    const struct {
        const char* tag;
        const char* literal;
        const char* selected;
    } cases[] = {
        {"<@DSDATE 31.01.2024>", "{ d '2024-01-31' }", "2024-01-31"},
        {"<@DSDATE DATE='2024/02/29' INFORMAT='%Y/%m/%d'>", "{ d '2024-02-29' }", "2024-02-29"},
        {"<@DSTIME 13:45:30>", "{ t '13:45:30' }", "13:45:30"},
        {"<@DSTIMESTAMP '31.01.2024 13:45:30'>", "{ ts '2024-01-31 13:45:30' }",
         "2024-01-31 13:45:30"},
        // Text before the first "%" of the input format is dropped for timestamps.
        {"<@DSTIMESTAMP TS='2040-07-01 00:00:01' INFORMAT='ts:%Y-%m-%d %H:%M:%S'>",
         "{ ts '2040-07-01 00:00:01' }", "2040-07-01 00:00:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string literal = page.Expand(c.tag);
        EXPECT_EQ(literal, c.literal);
        // Running the literal makes the driver itself parse the escape, so a text that looks right
        // but that the driver cannot read would fail here.
        const auto result = Query(*source, "select " + literal);
        ASSERT_EQ(result.rows.size(), 1u);
        ASSERT_EQ(result.rows[0].size(), 1u);
        EXPECT_EQ(result.rows[0][0], c.selected);
    }
    EXPECT_TRUE(page.Errors().empty());
    // The source is declared after the page and so destroyed before it; clearing the pointer keeps
    // the page from holding a source that is gone.
    page.Request().SetResultSource(nullptr);
}

}  // namespace
