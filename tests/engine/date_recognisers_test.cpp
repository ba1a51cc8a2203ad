/*
 * Checks how texts are recognised as dates and times, from the name and pattern tables up to whole
 * texts. RecognizeDateTime answers with the row of RecognizerTable that accepted the text, 0 to 3
 * for ISO, SQL, numeric and free text, or 4 when none did, and fills a DateTimeRec.
 * ExpectRecognized compares both against a table of cases. The helpers beneath it, for comparing
 * names, finding a language row, ordering numeric parts and choosing a century, are tested on
 * their own, and a last test runs the recognisers from several threads at once.
 */
#include "engine/date_recognisers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "md5_hex.h"

namespace {

using corvane::test::Md5Hex;

// Digests of the tables as written down for the recognisers, names in Latin-1, each entry
// followed by a line feed.
TEST(DateRecognisersTest, TablesAreTranscribedByteForByte) {
    // The line feed after each entry is part of the digest, so a letter moved from one name to the
    // next changes it just as a misspelling does. The order of rows and columns counts too,
    // because indexes into the table carry meaning.
    std::string names;
    int32_t count = 0;
    for (const auto& row : DateNameTable) {
        for (const char* name : row) {
            // Stops the test at a missing name, because appending a null pointer to a std::string
            // is undefined.
            ASSERT_NE(name, nullptr);
            names += name;
            names += '\n';
            ++count;
        }
    }
    EXPECT_EQ(count, 13 * 40);
    EXPECT_EQ(Md5Hex(names), "fe746ea092645e80c080d9cc79da5341");

    std::string patterns;
    for (const char* pattern : DateRecognizerPatterns) {
        patterns += pattern;
        patterns += '\n';
    }
    EXPECT_EQ(std::size(DateRecognizerPatterns), 9u);
    EXPECT_EQ(Md5Hex(patterns), "c1e78f9558977e884d5ec15615af1211");

    // The order is part of the contract: RecognizeDateTime returns these positions, and the case
    // tables below name recognisers by number.
    const char* const expectedNames[] = {"IsoDateRecognizer", "SqlDateRecognizer",
                                         "NumericDateRecognizer", "FreeTextDateRecognizer"};
    for (int32_t i = 0; i < kDateRecognizerCount; ++i) {
        EXPECT_STREQ(RecognizerTable[i].name, expectedNames[i]);
    }
}

// A weekday of -1 is not checked (it depends on the current century).
struct RecognitionCase {
    const char* text;
    // The row of RecognizerTable expected to accept the text, or 4 when every recogniser refuses
    // it.
    int32_t recognizer;
    // Weekdays run from 1 for Monday to 7 for Sunday: 5 January 2004 is 1 and 29 February 2004 is
    // 7.
    int32_t dateValid, year, month, day, weekday;
    int32_t timeValid, hour, minute, second, nanosecond;
};

RecognitionCase Refused(const char* text) {
    return {text, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

void ExpectRecognized(const RecognitionCase& c) {
    SCOPED_TRACE(c.text);
    DateTimeRec rec;
    // Fills the record with a pattern that is no valid value, so a field the recogniser forgets to
    // write shows up instead of passing as zero.
    std::memset(&rec, 0x55, sizeof rec);
    ASSERT_EQ(RecognizeDateTime(c.text, rec), c.recognizer);
    // After a refusal nothing is claimed about the record, so its fields are not looked at.
    if (c.recognizer == 4) {
        return;
    }
    EXPECT_EQ(rec.dateValid, c.dateValid);
    EXPECT_EQ(rec.timeValid, c.timeValid);
    if (c.dateValid) {
        EXPECT_EQ(rec.year, c.year);
        EXPECT_EQ(rec.month, c.month);
        EXPECT_EQ(rec.day, c.day);
        if (c.weekday >= 0) {
            EXPECT_EQ(rec.weekday, c.weekday);
        }
    } else {
        // The bitwise or is zero only if all three fields are, so a text with only a time must
        // still clear the date fields.
        EXPECT_EQ(rec.year | rec.month | rec.day, 0);
    }
    if (c.timeValid) {
        EXPECT_EQ(rec.hour, c.hour);
        EXPECT_EQ(rec.minute, c.minute);
        EXPECT_EQ(rec.second, c.second);
        EXPECT_EQ(rec.nanosecond, c.nanosecond);
    } else {
        EXPECT_EQ(rec.hour | rec.minute | rec.second | rec.nanosecond, 0);
    }
}

TEST(DateRecognisersTest, RecognisesIsoAndSqlForms) {
    // Separators are used throughout or not at all, which is why 2004-0229 is refused. Week dates
    // can fall in the year before: 4 January 2004 is a Sunday, so week 1 begins on Monday 29
    // December 2003. Day 366 exists in 2004 but not in 2003. Fractions are scaled to nanoseconds,
    // so ",5" gives 500000000; ISO takes a comma there, SQL only a point.
    const RecognitionCase cases[] = {
        {"2004-02-29", 0, 1, 2004, 2, 29, 7, 0, 0, 0, 0, 0},
        {"20040229", 0, 1, 2004, 2, 29, 7, 0, 0, 0, 0, 0},
        Refused("2003-02-29"),
        Refused("2004-0229"),
        {"2004-W01-1", 0, 1, 2003, 12, 29, 1, 0, 0, 0, 0, 0},
        {"2004W011", 0, 1, 2003, 12, 29, 1, 0, 0, 0, 0, 0},
        Refused("2004-W011"),
        {"2004-366", 0, 1, 2004, 12, 31, 5, 0, 0, 0, 0, 0},
        {"2004366", 0, 1, 2004, 12, 31, 5, 0, 0, 0, 0, 0},
        Refused("2003-366"),
        {"20040105T123000,5", 0, 1, 2004, 1, 5, 1, 1, 12, 30, 0, 500000000},
        {"2004-01-05T12:30:00.123456789", 0, 1, 2004, 1, 5, 1, 1, 12, 30, 0, 123456789},
        {"T12:30:00", 0, 0, 0, 0, 0, 0, 1, 12, 30, 0, 0},
        {"T123000", 0, 0, 0, 0, 0, 0, 1, 12, 30, 0, 0},
        {"123000", 0, 0, 0, 0, 0, 0, 1, 12, 30, 0, 0},
        {"10:30:00", 0, 0, 0, 0, 0, 0, 1, 10, 30, 0, 0},
        Refused("12:3000"),
        Refused("2004-01-05T25:00:00"),
        Refused("2004-01-05TT12:30:00"),
        {"2004-01-05 12:30:00.25", 1, 1, 2004, 1, 5, 1, 1, 12, 30, 0, 250000000},
        {"2004-01-05 12:30:00", 1, 1, 2004, 1, 5, 1, 1, 12, 30, 0, 0},
        Refused("2004-01-05 12:30:00,25"),
        Refused("2004-01-05  12:30:00"),
        // Longer than 29 characters: neither ISO nor SQL reads it.
        Refused("2004-01-05T12:30:00.1234567890"),
    };
    for (const auto& c : cases) {
        ExpectRecognized(c);
    }
}

TEST(DateRecognisersTest, RecognisesNumericDatesAndTimes) {
    // Two-digit years depend on the clock, so the expected year is computed from the current
    // century: with an offset of 100, the year 99 becomes 2099. The weekday would move with it and
    // is left unchecked.
    const int32_t century = 1900 + CenturyOffset(int64_t(std::time(nullptr)));
    // With a four-digit year at the end, month first is tried before day first: 1/2/2004 is 2
    // January, while 13/2/2004 can only be 13 February. Three short numbers that fit several
    // orders, as in 01/02/03, are refused. On the twelve-hour clock 12 AM is hour 0, 12 PM is hour
    // 12 and 1 PM is hour 13.
    const RecognitionCase cases[] = {
        {"12/25/99", 2, 1, century + 99, 12, 25, -1, 0, 0, 0, 0, 0},
        {"25/12/99", 2, 1, century + 99, 12, 25, -1, 0, 0, 0, 0, 0},
        Refused("01/02/03"),
        {"1/2/2004", 2, 1, 2004, 1, 2, 5, 0, 0, 0, 0, 0},
        {"13/2/2004", 2, 1, 2004, 2, 13, 5, 0, 0, 0, 0, 0},
        {"2004.1.2", 2, 1, 2004, 1, 2, 5, 0, 0, 0, 0, 0},
        {"2004//1//2", 2, 1, 2004, 1, 2, 5, 0, 0, 0, 0, 0},
        Refused("1/2-2004"),
        Refused("10:30.00"),
        {"12:00:00 AM", 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {"12:00:00 PM", 2, 0, 0, 0, 0, 0, 1, 12, 0, 0, 0},
        {"1:05:09pm", 2, 0, 0, 0, 0, 0, 1, 13, 5, 9, 0},
        Refused("13:00:00 PM"),
        {"1/2/2004 1:05:09 PM", 2, 1, 2004, 1, 2, 5, 1, 13, 5, 9, 0},
        {"1/2/2004\t23.05.09", 2, 1, 2004, 1, 2, 5, 1, 23, 5, 9, 0},
        Refused("2/30/2004"),
    };
    for (const auto& c : cases) {
        ExpectRecognized(c);
    }
}

TEST(DateRecognisersTest, RecognisesNamedDatesInThirteenLanguages) {
    // A weekday that does not fit the date causes a refusal, as with Tuesday for 5 January 2004.
    // Noon words belong to the language of the month: with januari, EM turns 10:30 into 22:30 and
    // FM turns 12:30 into 0:30. Accented letters are Latin-1 bytes; a hex escape runs on through
    // every following hex digit, so a name with a to f after one needs its literal split.
    const RecognitionCase cases[] = {
        {"Monday, January 5, 2004 10:30:00 PM", 3, 1, 2004, 1, 5, 1, 1, 22, 30, 0, 0},
        Refused("Tuesday, January 5, 2004"),
        {"January 5, 2004", 3, 1, 2004, 1, 5, 1, 0, 0, 0, 0, 0},
        {"5. Mai 2004", 3, 1, 2004, 5, 5, 3, 0, 0, 0, 0, 0},
        {"5 mai 2004", 3, 1, 2004, 5, 5, 3, 0, 0, 0, 0, 0},
        {"5 juillet 2004", 3, 1, 2004, 7, 5, 1, 0, 0, 0, 0, 0},
        {"Montag, 5. Januar 2004", 3, 1, 2004, 1, 5, 1, 0, 0, 0, 0, 0},
        {"2004 January 5", 3, 1, 2004, 1, 5, 1, 0, 0, 0, 0, 0},
        {"2004-Jan-05", 3, 1, 2004, 1, 5, 1, 0, 0, 0, 0, 0},
        {"5 januari 2004 10:30:00 EM", 3, 1, 2004, 1, 5, 1, 1, 22, 30, 0, 0},
        {"5 januari 2004 12:30:00 FM", 3, 1, 2004, 1, 5, 1, 1, 0, 30, 0, 0},
        {"luned\xec 5 gennaio 2004", 3, 1, 2004, 1, 5, 1, 0, 0, 0, 0, 0},
        {"5. \xc1g\xfast 2004", 3, 1, 2004, 8, 5, 4, 0, 0, 0, 0, 0},
        {"5. \xe1G\xdaST 2004", 3, 1, 2004, 8, 5, 4, 0, 0, 0, 0, 0},
        Refused("5 Smarch 2004"),
        Refused("5 January 2004 10:30:00 Uhr"),
        Refused("10:30:00 XM"),
        Refused("5 January 1999 13:30:00 PM"),
    };
    for (const auto& c : cases) {
        ExpectRecognized(c);
    }
}

TEST(DateRecognisersTest, RefusesNullAndOverlongTexts) {
    DateTimeRec rec{};
    EXPECT_EQ(RecognizeDateTime(nullptr, rec), 4);
    // 99 characters are still read by the free-text recogniser, 100 are not.
    std::string padded = "January 5, 2004";
    // The text has 15 characters, so 84 spaces bring it to 99. That is far beyond what ISO and SQL
    // read, which leaves the free-text recogniser to accept it.
    padded.append(99 - padded.size(), ' ');
    EXPECT_EQ(RecognizeDateTime(padded.c_str(), rec), 3);
    padded += ' ';
    EXPECT_EQ(RecognizeDateTime(padded.c_str(), rec), 4);
    // The free-text recogniser alone needs a noon word for a time without a date.
    EXPECT_EQ(RecognizerTable[3].match("10:30:00", rec), 0);
    EXPECT_EQ(RecognizerTable[3].match("10:30:00 pm", rec), 1);
    EXPECT_EQ(rec.hour, 22);
}

TEST(DateRecognisersTest, ComparesLatin1NamesIgnoringCase) {
    // Upper and lower case of these letters lie 0x20 apart in Latin-1, 0xc4 and 0xe4 for example.
    EXPECT_EQ(CompareNamesNoCase("M\xc4RZ", "m\xe4rz"), 0);
    EXPECT_EQ(CompareNamesNoCase("\xde\xd0", "\xfe\xf0"), 0);
    // The multiplication and division signs are also 0x20 apart but are not letters, so they must
    // stay different, with a result of -32.
    EXPECT_EQ(CompareNamesNoCase("\xd7", "\xf7"), 0xd7 - 0xf7);  // the multiplication sign
    EXPECT_EQ(CompareNamesNoCase("\xdf", "\xff"), 0xdf - 0xff);
    EXPECT_EQ(CompareNamesNoCase("abc", "abd"), -1);
    EXPECT_EQ(CompareNamesNoCase("ABc", "abD"), -1);
    // When one name ends first, its terminating zero is what gets compared, so the result is the
    // other name's next character, negated if the longer name is second. That character keeps its
    // case, as 'C' in the next check shows.
    EXPECT_EQ(CompareNamesNoCase("ab", "aBc"), -'c');
    EXPECT_EQ(CompareNamesNoCase("abC", "ab"), 'C');
    // A null name compares as equal, so a word left out of a search does not count as a mismatch.
    EXPECT_EQ(CompareNamesNoCase(nullptr, "x"), 0);
    EXPECT_EQ(CompareNamesNoCase("x", nullptr), 0);
}

TEST(DateRecognisersTest, FindsTheRowThatFitsAllWords) {
    struct Case {
        // Each word may be null, meaning it did not occur in the text.
        const char *month, *weekday, *noon;
        // Row 13 is one past the last language and means no row fits. The other indexes count from
        // 0, with -1 for a word not given or not found; for noon, 0 is morning and 1 afternoon.
        int32_t row, monthIndex, weekdayIndex, noonIndex;
    };
    // All given words have to come from one row, and the first such row wins: Januar occurs in
    // rows 1 and 2, and Mandag or Montag decides between them. A weekday without a month or noon
    // word selects nothing.
    const Case cases[] = {
        {"January", nullptr, nullptr, 0, 0, -1, -1},
        {"sep", nullptr, nullptr, 0, 8, -1, -1},
        {"mars", nullptr, nullptr, 6, 2, -1, -1},
        {"Januar", "Montag", nullptr, 2, 0, 0, -1},
        {"Januar", "Mandag", "PM", 1, 0, 0, 1},
        {"januari", nullptr, "EM", 12, 0, -1, 1},
        // Row 11 lists Sunday first, but a column still counts from Monday.
        {"janeiro", "domingo", nullptr, 11, 0, 0, -1},
        {nullptr, nullptr, "fm", 12, -1, -1, 0},
        {nullptr, nullptr, "am", 0, -1, -1, 0},
        {nullptr, "Monday", nullptr, 13, -1, -1, -1},
        {"January", "Montag", nullptr, 13, -1, -1, -1},
        {"January", nullptr, "EM", 13, -1, -1, -1},
        {"Smarch", nullptr, nullptr, 13, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.month ? c.month : "-") + "/" + (c.weekday ? c.weekday : "-") +
                     "/" + (c.noon ? c.noon : "-"));
        // Starts the outputs at a value no index has, so a search that fails without writing -1 is
        // noticed.
        int32_t m = 99, w = 99, n = 99;
        EXPECT_EQ(FindDateNames(c.month, c.weekday, c.noon, m, w, n), c.row);
        EXPECT_EQ(m, c.monthIndex);
        EXPECT_EQ(w, c.weekdayIndex);
        EXPECT_EQ(n, c.noonIndex);
    }
}

TEST(DateRecognisersTest, ResolvesNumericDates) {
    struct Case {
        // Each part comes with its number of digits, because 5 written with two digits and a year
        // written with four are treated differently. The century is the offset from 1900, so 99
        // with 100 becomes 2099.
        int32_t a, aDigits, b, bDigits, c, cDigits, century;
        int32_t accepted, year, month, day;
    };
    // A leading number of three or four digits is the year and fixes the order year, month, day,
    // so 2004/13/2 fails for lack of a thirteenth month. In 45/3/7 the 45 can only be a year,
    // which gives 7 March 2045; in 45/3/99 neither end can be a day, so it is refused.
    const Case cases[] = {
        {12, 2, 25, 2, 99, 2, 100, 1, 2099, 12, 25},
        {25, 2, 12, 2, 99, 2, 100, 1, 2099, 12, 25},
        {5, 2, 12, 2, 5, 2, 100, 1, 2005, 12, 5},
        {5, 2, 13, 2, 5, 2, 100, 1, 2005, 5, 13},
        {1, 2, 2, 2, 3, 2, 100, 0, 0, 0, 0},
        {45, 2, 3, 1, 7, 1, 100, 1, 2045, 3, 7},
        {45, 2, 3, 1, 99, 2, 100, 0, 0, 0, 0},
        {2004, 4, 1, 1, 2, 1, 100, 1, 2004, 1, 2},
        {2004, 4, 13, 2, 2, 1, 100, 0, 0, 0, 0},
        {13, 2, 2, 1, 2004, 4, 100, 1, 2004, 2, 13},
        {1, 1, 123, 3, 2004, 4, 100, 0, 0, 0, 0},
        {999, 3, 1, 1, 2, 1, 100, 1, 999, 1, 2},
        // A clock in 2100 or later puts two-digit years in the twenty-second century.
        {12, 2, 25, 2, 99, 2, 200, 1, 2199, 12, 25},
    };
    for (const auto& c : cases) {
        DateTimeRec rec{};
        EXPECT_EQ(
            ResolveNumericDate(c.a, c.aDigits, c.b, c.bDigits, c.c, c.cDigits, c.century, rec),
            c.accepted)
            << c.a << "/" << c.b << "/" << c.c;
        if (c.accepted) {
            EXPECT_EQ(rec.year, c.year);
            EXPECT_EQ(rec.month, c.month);
            EXPECT_EQ(rec.day, c.day);
        }
    }
}

// Seconds are 64-bit: moments after January 2038 keep their year.
TEST(DateRecognisersTest, ComputesTheCenturyPast2038) {
    // The offset is added to 1900, so 0 stands for the twentieth century and 100 for the
    // twenty-first. The moments lie in midsummer, so no time zone can move them into another year.
    EXPECT_EQ(CenturyOffset(646790400), 0);     // 1 July 1990
    EXPECT_EQ(CenturyOffset(962409600), 100);   // 1 July 2000
    EXPECT_EQ(CenturyOffset(2224713600), 100);  // 1 July 2040
    EXPECT_EQ(CenturyOffset(4118083200), 200);  // 1 July 2100
    EXPECT_EQ(CenturyOffset(7273756800), 300);  // 1 July 2200
}

TEST(DateRecognisersTest, DigitsToNumber) {
    const char text[] = "20041";
    // The end pointer is exclusive, so the digit after it is not read, and an empty range gives 0.
    EXPECT_EQ(DigitsToNumber(text, text + 4), 2004);
    EXPECT_EQ(DigitsToNumber(text + 4, text + 5), 1);
    EXPECT_EQ(DigitsToNumber(text, text), 0);
}

// The compiled patterns are shared: many threads recognising at once get the same answers.
TEST(DateRecognisersTest, RecognisesFromManyThreadsAtOnce) {
    // Covers all four recognisers and one refused text, so every shared pattern path sees traffic
    // from several threads.
    const char* texts[] = {"2004-02-29",          "2004-01-05 12:30:00.25",
                           "1/2/2004 1:05:09 PM", "Monday, January 5, 2004 10:30:00 PM",
                           "5 juillet 2004",      "Tuesday, January 5, 2004"};
    std::vector<int32_t> expected;
    for (const char* text : texts) {
        DateTimeRec rec{};
        // Packs the answer into one number: recogniser 3, day 5 and hour 22 give 300522. Days and
        // hours stay below 100000 together, so they cannot be mistaken for another recogniser.
        expected.push_back(RecognizeDateTime(text, rec) * 100000 + rec.day * 100 + rec.hour);
    }
    // Each thread adds only to its own element, so no lock is needed; the sums are read after the
    // joins.
    std::vector<int32_t> failures(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int32_t i = 0; i < 300; ++i) {
                // Each thread starts at a different text, so different patterns are in use at the
                // same moment.
                const size_t k = (t + size_t(i)) % std::size(texts);
                DateTimeRec rec{};
                const int32_t got =
                    RecognizeDateTime(texts[k], rec) * 100000 + rec.day * 100 + rec.hour;
                failures[t] += got != expected[k];
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int32_t f : failures) {
        EXPECT_EQ(f, 0);
    }
}

}  // namespace
