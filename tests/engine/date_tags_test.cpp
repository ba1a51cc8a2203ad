// The date and time tags through the real expansion; day differences, seconds and Greenwich times
// checked against Python's datetime and zoneinfo under fixed time zones.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tag_helpers.h"
#include "support/child_process.h"
#include "support/outside_tools.h"
#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::PageCase;
using corvane::test::PageHarness;

// ISO formats, so that the Python reference writes the same texts.
void IsoFormats(PageHarness& h) {
    // Serves directly as the setup of a page case, and is called by hand where a test builds its
    // own harness. The input texts in this file follow the same formats.
    h.SetConfig("dateFormat", "%Y-%m-%d");
    h.SetConfig("timeFormat", "%H:%M:%S");
    h.SetConfig("timestampFormat", "%Y-%m-%d %H:%M:%S");
}

// Sets TZ for the test's life and restores the one before.
class ZoneScope {
public:
    // The environment and the C library's zone are shared by the whole process, so scopes must
    // nest and no other thread may be reading the time zone meanwhile.
    explicit ZoneScope(const char* zone) {
        const char* before = std::getenv("TZ");
        hadBefore_ = before != nullptr;
        // The value is copied before setenv runs, because the pointer from getenv may not survive
        // a change to the same variable.
        before_ = hadBefore_ ? before : "";
        setenv("TZ", zone, 1);
        // The C library keeps the zone it read earlier; without this call the local time functions
        // could go on using the old one.
        tzset();
    }
    ~ZoneScope() {
        if (hadBefore_) {
            // An unset TZ and an empty one mean different things to the C library, so the
            // destructor removes the variable if it was not there before rather than setting it to
            // an empty text.
            setenv("TZ", before_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadBefore_ = false;
    std::string before_;
};

TEST(DateTags, PagesGiveTheirOutputs) {
    // Wrong input gives a text in the page, not an error. Differences are the first date minus the
    // second, so 2024-03-01 against 2024-02-29 is 1 and the reverse is -1. TIMETOSECS counts from
    // midnight, 3600 + 5 = 3605, and SECSTOTIME accepts nothing past 86399, the last second of a
    // day. SECSTOTS does count backwards: -1 is the last second of 1969. The two FORMAT cases with
    // a trace raise the logging level first, so that their warnings are recorded.
    const PageCase cases[] = {
        {.page = "<@DATEDIFF 2024-03-01 2024-03-01>", .setup = IsoFormats, .text = "0"},
        {.page = "<@DATEDIFF 2024-03-01 2024-02-29>", .setup = IsoFormats, .text = "1"},
        {.page = "<@DATEDIFF DATE1=2024-02-29 DATE2=2024-03-01>",
         .setup = IsoFormats,
         .text = "-1"},
        {.page = "<@DATEDIFF 2023-02-29 2024-03-01>",
         .setup = IsoFormats,
         .text = "Invalid first date!"},
        {.page = "<@DATEDIFF 2024-03-01 nodate>",
         .setup = IsoFormats,
         .text = "Invalid second date!"},
        {.page = "<@DATEDIFF 2024-03-01 ''>", .setup = IsoFormats, .text = ""},
        {.page = "<@DAYS 2024-02-28 1>", .setup = IsoFormats, .text = "2024-02-29"},
        {.page = "<@DAYS 1970-01-01 -1>", .setup = IsoFormats, .text = "1969-12-31"},
        {.page = "<@DAYS 2024-02-28 99999999999>", .setup = IsoFormats, .text = "Error!"},
        {.page = "<@DAYS 2024-02-30 1>", .setup = IsoFormats, .text = "Invalid date!"},
        {.page = "<@DATETOSECS 1970-01-01>", .setup = IsoFormats, .text = "0"},
        {.page = "<@DATETOSECS 1970-01-02>", .setup = IsoFormats, .text = "86400"},
        // Seconds are 64-bit: past 2038 they keep counting.
        {.page = "<@DATETOSECS 2040-01-01>", .setup = IsoFormats, .text = "2208988800"},
        {.page = "<@DATETOSECS 1970-01-02 FORMAT='num:comma-integer'>",
         .setup = IsoFormats,
         .text = "86,400"},
        {.page = "<@TIMETOSECS 01:00:05>", .setup = IsoFormats, .text = "3605"},
        {.page = "<@TIMETOSECS 25:00:00>", .setup = IsoFormats, .text = "Invalid time!"},
        {.page = "<@TSTOSECS '1970-01-02 00:00:01'>", .setup = IsoFormats, .text = "86401"},
        {.page = "<@TSTOSECS 1970-01-02>", .setup = IsoFormats, .text = "Invalid timestamp!"},
        {.page = "<@SECSTODATE -1>", .setup = IsoFormats, .text = "1970-01-01"},
        {.page = "<@SECSTODATE 86400>", .setup = IsoFormats, .text = "1970-01-02"},
        {.page = "<@SECSTODATE>", .setup = IsoFormats, .text = "No parameter !"},
        {.page = "<@SECSTOTIME 86399>", .setup = IsoFormats, .text = "23:59:59"},
        {.page = "<@SECSTOTIME 86400>", .setup = IsoFormats, .text = "Invalid parameter !"},
        {.page = "<@SECSTOTIME -1>", .setup = IsoFormats, .text = "Invalid parameter !"},
        {.page = "<@SECSTOTS -1>", .setup = IsoFormats, .text = "1969-12-31 23:59:59"},
        {.page = "<@SECSTOTS -86400>", .setup = IsoFormats, .text = "1969-12-31 00:00:00"},
        {.page = "<@SECSTOTS 0>", .setup = IsoFormats, .text = "1970-01-01 00:00:00"},
        {.page = "<@SECSTOTS 4102444800>", .setup = IsoFormats, .text = "2100-01-01 00:00:00"},
        {.page = "<@SECSTOTS 99999999999999999999>",
         .setup = IsoFormats,
         .text = "Invalid parameter !"},
        {.page = "<@SECSTOTS 86399 FORMAT='%H.%M'>", .setup = IsoFormats, .text = "23.59"},
        {.page = "<@ISDATE 2024-01-31>", .setup = IsoFormats, .text = "1"},
        {.page = "<@ISDATE 2024-02-30>", .setup = IsoFormats, .text = "0"},
        {.page = "<@ISDATE ''>", .setup = IsoFormats, .text = "0"},
        {.page = "<@ISTIME 12:30:00>", .setup = IsoFormats, .text = "1"},
        {.page = "<@ISTIME 2024-01-31>", .setup = IsoFormats, .text = "0"},
        {.page = "<@ISTIMESTAMP '2024-01-31 12:00:00'>", .setup = IsoFormats, .text = "1"},
        {.page = "<@ISTIMESTAMP 2024-01-31>", .setup = IsoFormats, .text = "0"},
        // A date format without "ddd" or "yyyy" asks no recogniser.
        {.page = "<@ISDATE 2024-01-31>", .text = "0"},
        {.page = "<@ISDATE 01/31/2024>", .text = "1"},
        {.page = "<@FORMAT STR=1234567 FORMAT='num:comma-integer'>", .text = "1,234,567"},
        {.page = "<@FORMAT STR=2024-01-31 FORMAT='datetime:%d.%m.%Y'>",
         .setup = IsoFormats,
         .text = "31.01.2024"},
        {.page = "<@FORMAT STR=abc>", .text = "abc"},
        {.page = "<@FORMAT STR=abc FORMAT='bogus:x'>",
         .setup = [](PageHarness& h) { h.SetLoggingLevel(1); },
         .text = "abc",
         .trace = {"[Warning] FORMAT: FORMAT=\"bogus:x\" unrecognized, text not formatted"}},
        {.page = "<@FORMAT STR='no date' FORMAT='datetime:%Y'>",
         .setup = [](PageHarness& h) { h.SetLoggingLevel(1); },
         .text = "no date",
         .trace = {"[Warning] FORMAT: input date unrecognized, text not formatted"}},
        // Without a data source the value stays as written.
        {.page = "<@DSDATE 2024-01-31>", .text = "2024-01-31"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(DateTags, CurrentDateFollowsTheClockAndFormat) {
    // With another zone the local date of the fixed clock could be a day earlier or later, and the
    // expected texts would not hold.
    ZoneScope zone("UTC");
    PageHarness page;
    IsoFormats(page);
    // 1970 has 365 days, so this many seconds after the epoch is midnight on 1 January 1971.
    page.SetClock(86400 * 365);
    EXPECT_EQ(page.Expand("<@CURRENTDATE>"), "1971-01-01");
    EXPECT_EQ(page.Expand("<@CURRENTTIME>"), "00:00:00");
    EXPECT_EQ(page.Expand("<@CURRENTTIMESTAMP>"), "1971-01-01 00:00:00");
    EXPECT_EQ(page.Expand("<@CURRENTDATE FORMAT='%d.%m.%Y'>"), "01.01.1971");
    CText early("<@CURRENTDATE>");
    // In an early pass the tag stays as it is, so the time is filled in by the later expansion and
    // not before.
    page.Request().ExpandMetaTags(&early, {.early = true});
    EXPECT_EQ(corvane::test::Str(early), "<@CURRENTDATE>");
}

// Python's reading of the same questions: key=value lines.
std::map<std::string, std::string> PythonAnswers(const std::string& zone) {
    // Each printed line is a kind, a space, the value asked about, an equals sign and the answer,
    // for example "diff 2038-01-19" on the left and a number of days on the right. The caller
    // turns the left side back into a tag, so a new kind needs a branch there too.
    const std::string script = R"(
import sys
from datetime import datetime, date, timezone, timedelta
from zoneinfo import ZoneInfo
z = ZoneInfo(sys.argv[1])
epoch = date(1970, 1, 1)
for d in ["1950-07-01", "2038-01-19", "2050-03-15", "2100-01-01"]:
    print("secs " + d + "=" + str((date.fromisoformat(d) - epoch).days * 86400))
    print("diff " + d + "=" + str((date.fromisoformat(d) - epoch).days))
for s in [-2208988800, 2147483648, 4102444800, 2524608000]:
    t = datetime(1970, 1, 1) + timedelta(seconds=s)
    print("ts " + str(s) + "=" + t.strftime("%Y-%m-%d %H:%M:%S"))
for t in ["1950-07-01 12:00:00", "2038-07-01 12:00:00", "2050-07-01 12:00:00",
          "2050-01-15 08:30:00", "1990-11-30 23:15:00"]:
    local = datetime.fromisoformat(t).replace(tzinfo=z)
    print("gmt " + t + "=" + local.astimezone(timezone.utc).strftime("%Y-%m-%d %H:%M:%S"))
)";
    std::string output;
    // The zone goes in twice: as TZ for the child process and as the argument from which the
    // script builds its ZoneInfo. The script is quoted because it passes through the command line
    // as one argument.
    const int status =
        corvane::test::RunCommand("TZ=" + zone + " " + corvane::test::kPython + " -c " +
                                      corvane::test::Quoted(script) + " " + zone,
                                  &output);
    std::map<std::string, std::string> answers;
    // A failed run, for instance with zoneinfo or its data not installed, gives an empty map; the
    // caller treats that as a failure, so the comparison cannot pass by checking nothing.
    if (status != 0) {
        return answers;
    }
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first equals sign; neither the keys nor the answers contain one, and lines
        // without one are passed over.
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            answers[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return answers;
}

TEST(DateTags, AgreeWithPythonInEachZone) {
    if (!corvane::test::HavePython()) {
        GTEST_SKIP() << "no " << corvane::test::kPython;
    }
    // UTC is the plain case; the other two have daylight time, which the gmt questions exercise
    // with dates in summer and winter.
    for (const char* zoneName : {"UTC", "America/New_York", "Europe/Lisbon"}) {
        SCOPED_TRACE(zoneName);
        const std::map<std::string, std::string> answers = PythonAnswers(zoneName);
        ASSERT_FALSE(answers.empty()) << "python3 with zoneinfo and tzdata is needed";
        // Declared inside the loop, so each round restores the previous TZ before the next zone is
        // set.
        ZoneScope zone(zoneName);
        PageHarness page;
        IsoFormats(page);
        for (const auto& [key, expected] : answers) {
            SCOPED_TRACE(key);
            // The key is cut at its first space only, because timestamps contain one too: "gmt
            // 2050-07-01 12:00:00" gives the kind gmt and the rest as value.
            const std::string kind = key.substr(0, key.find(' '));
            const std::string value = key.substr(key.find(' ') + 1);
            std::string tag;
            if (kind == "secs") {
                tag = "<@DATETOSECS " + value + ">";
            } else if (kind == "diff") {
                // The epoch is the second date, so the result is the signed number of days since
                // 1970, negative for 1950.
                tag = "<@DATEDIFF " + value + " 1970-01-01>";
            } else if (kind == "ts") {
                tag = "<@SECSTOTS " + value + ">";
            } else {
                // The value is quoted because it holds a space and would otherwise be read as two
                // attributes.
                tag = "<@TOGMT '" + value + "'>";
            }
            EXPECT_EQ(page.Expand(tag), expected);
        }
        EXPECT_TRUE(page.Errors().empty());
    }
}

TEST(DateTags, GetResultSetCellReadsTheLocalResultSet) {
    PageHarness page;
    CText cell;
    // Without a local resultSet variable the call fails and reports -11 with the variable's name.
    EXPECT_FALSE(GetResultSetCell(&cell, 1, 1, &page.Request()));
    EXPECT_EQ(page.Errors(), (corvane::test::ErrorList{{-11, "resultSet"}}));
    page.SetArray("local", "resultSet", {{"a", "b"}, {"c", "d"}});
    // The row comes first and the column second, both counted from 1, so row 2, column 1 is "c".
    EXPECT_TRUE(GetResultSetCell(&cell, 2, 1, &page.Request()));
    EXPECT_EQ(corvane::test::Str(cell), "c");
    // A row past the end counts as an empty cell and not as a failure, and it overwrites the "c"
    // left in the text. Row 0 is refused.
    EXPECT_TRUE(GetResultSetCell(&cell, 3, 1, &page.Request()));
    EXPECT_EQ(corvane::test::Str(cell), "");
    EXPECT_FALSE(GetResultSetCell(&cell, 0, 1, &page.Request()));
    EXPECT_EQ(page.Errors().size(), 1u);
}

TEST(DateTags, LocalTimeToGmtUsesTheYearsOwnRules) {
    ZoneScope zone("America/New_York");
    // 2050-07-01 12:00 is daylight time (UTC-4); the same day of 1970 was too, but January is
    // not: both answers come from 2050's rules.
    const struct {
        // As in struct tm, years count from 1900 and months from 0, so 150, 6, 1 is 1 July 2050.
        int year, month, day, hour;
        int gmtHour;
    } cases[] = {
        {150, 6, 1, 12, 16}, {150, 0, 15, 12, 17}, {138, 6, 1, 12, 16}, {50, 0, 15, 12, 17}};
    for (const auto& c : cases) {
        // Zeroing the structure also sets tm_isdst to 0, which claims standard time. The July
        // cases still expect 16, so LocalTimeToGmt has to work out daylight time from the date and
        // not from that field.
        struct tm in = {};
        in.tm_year = c.year;
        in.tm_mon = c.month;
        in.tm_mday = c.day;
        in.tm_hour = c.hour;
        struct tm out = {};
        ASSERT_TRUE(LocalTimeToGmt(&out, &in));
        EXPECT_EQ(out.tm_year, c.year);
        EXPECT_EQ(out.tm_hour, c.gmtHour);
    }
}

}  // namespace
