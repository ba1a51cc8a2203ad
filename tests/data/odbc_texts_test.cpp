// Texts across the ODBC boundary: values written by the databases' own programs (sqlite3, psql)
// read back in the studio's code page, texts written through our statements read back by those
// programs, long values, catalogue names and driver messages, on the SQLite driver, on both
// psqlODBC drivers and on MariaDB Connector/ODBC (with the data source's own character set and
// with latin1 named by it). Run under LANG=C and under a UTF-8 locale alike: the road must not
// depend on it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8_windows1252.h"
#include "data/odbc_connection_pool.h"
#include "data/odbc_data_source.h"
#include "engine/server_string_table.h"
#include "odbc_test_support.h"
#include "support/captured_log.h"
#include "support/test_server_context.h"
#include "text_cases.h"

namespace odbc_texts_test {
namespace {

using corvane::test::DrainErrors;
using corvane::test::Exec;
using corvane::test::FetchedResult;
using corvane::test::FetchLent;
using corvane::test::Hex;
using corvane::test::kEuroCount;
using corvane::test::MakeSource;
using corvane::test::MakeTempDir;
using corvane::test::MariaDbServer;
using corvane::test::ODBCLogin;
using corvane::test::ODBCTestConfig;
using corvane::test::PostgresServer;
using corvane::test::PrivateMariaDb;
using corvane::test::PrivatePostgres;
using corvane::test::Query;
using corvane::test::Quoted;
using corvane::test::ReadFile;
using corvane::test::RunCommand;
using corvane::test::StandInsWithin;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;
using corvane::test::TextCase;
using corvane::test::TextCases;
using corvane::test::WriteFile;

// ---- The conversion itself ----

TEST(Utf8Windows1252Test, TextsConvertOrBecomeAVisibleStandIn) {
    struct Case {
        const char* label;
        std::string utf8;
        std::string windows1252;
        size_t standIns;
    };
    const Case cases[] = {
        {"ascii", "plain text 123", "plain text 123", 0},
        {"row A0-FF",
         "caf\xC3\xA9 Stra\xC3\x9F"
         "e \xC3\xBF",
         "caf\xE9 Stra\xDF"
         "e \xFF",
         0},
        {"row 80-9F", "\xE2\x82\xAC \xC5\x92 \xE2\x84\xA2 \xE2\x80\x9C", "\x80 \x8C \x99 \x93", 0},
        {"no byte in the code page", "\xC4\x80x", "?x", 1},
        {"C1 control whose byte means another character", "\xC2\x80", "?", 1},
        {"emoji is one character",
         "a\xF0\x9F\x98\x80"
         "b",
         "a?b", 1},
        {"stray continuation byte",
         "a\x80"
         "b",
         "a?b", 1},
        {"overlong form of '/'", "\xC0\xAF", "??", 2},
        {"encoded surrogate", "\xED\xA0\x80z", "?z", 1},
        {"sequence cut off at the end", "ok\xE2\x82", "ok?", 1},
        {"lead byte before ASCII",
         "\xC3"
         "A",
         "?A", 1},
    };
    for (const Case& c : cases) {
        // The converter appends to its output, so each case starts with a fresh string.
        std::string out;
        EXPECT_EQ(AppendWindows1252OfUtf8(out, c.utf8.data(), c.utf8.size()), c.standIns)
            << c.label;
        EXPECT_EQ(out, c.windows1252) << c.label;
    }
}

TEST(Utf8Windows1252Test, EveryByteComesBackFromItsUtf8Form) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    std::string utf8;
    // The length is passed along because the text begins with a zero byte, where a C string would
    // already end.
    AppendUtf8OfWindows1252(utf8, all.data(), all.size());
    std::string back;
    EXPECT_EQ(AppendWindows1252OfUtf8(back, utf8.data(), utf8.size()), 0u);
    EXPECT_EQ(back, all);
    // A round trip would also succeed if both directions shared the same wrong table. The euro
    // sign pins one byte to its real character: 0x80 is U+20AC, not U+0080.
    std::string euro;
    AppendUtf8OfWindows1252(euro, "\x80", 1);
    EXPECT_EQ(euro, "\xE2\x82\xAC");
}

TEST(Utf8Windows1252Test, Utf16TextsConvertOrBecomeAVisibleStandIn) {
    struct Case {
        const char* label;
        std::u16string utf16;
        std::string windows1252;
        size_t standIns;
    };
    const Case cases[] = {
        {"row A0-FF and 80-9F", u"caf\u00E9 \u20AC \u0152\u2122", "caf\xE9 \x80 \x8C\x99", 0},
        {"no byte in the code page", u"\u0100x", "?x", 1},
        {"pair is one character", u"a\U0001F600b", "a?b", 1},
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD83D) + u"b", "a?b", 1},
        {"lone low surrogate at the end", std::u16string(u"a") + char16_t(0xDE00), "a?", 1},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(AppendWindows1252OfUtf16(out, c.utf16.data(), c.utf16.size()), c.standIns)
            << c.label;
        EXPECT_EQ(out, c.windows1252) << c.label;
    }
}

// ---- Drivers ----

struct TextDriver {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    const char* dsn;
    // At most one of the two flags is set; with neither, the driver is SQLite.
    bool postgres;
    bool mariadb = false;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes.
void PrintTo(const TextDriver& driver, std::ostream* out) {
    *out << driver.label;
}

// Runs each test below once per driver. SetUp picks the server and the login, and the helpers
// reach the same database through its own command-line program, so a mistake made alike when
// writing and reading through ODBC cannot hide itself.
class ODBCTextTest : public ::testing::TestWithParam<TextDriver> {
protected:
    void SetUp() override {
        InstallServerStringTables();
        ODBCTestConfig::EnsureSqlite();
        if (GetParam().mariadb) {
            std::string why;
            maria_ = ODBCTestConfig::EnsureMariaDb(&why);
            if (maria_ == nullptr) {
                // A skip in SetUp also keeps the test's body from running, so the tests may rely
                // on the server pointer without checking it.
                GTEST_SKIP() << why;
            }
            login_ = {GetParam().dsn, maria_->user, maria_->password};
        } else if (GetParam().postgres) {
            std::string why;
            server_ = ODBCTestConfig::EnsurePostgres(&why);
            if (server_ == nullptr) {
                GTEST_SKIP() << why;
            }
            login_ = {GetParam().dsn, server_->user, server_->password};
        } else {
            // SQLite needs no account, and both server pointers stay null, which is how the
            // helpers know it.
            login_ = {GetParam().dsn, "", ""};
        }
    }

    // Runs SQL through the database's own program; rows one a line, fields apart by '|'.
    std::string Outside(const std::string& sql) {
        if (maria_ != nullptr) {
            return RunSqlOutside(*maria_, sql);
        }
        // For SQLite the server passed is null.
        return RunSqlOutside(GetParam().postgres ? server_ : nullptr, sql, true);
    }

    // A text type that holds the 100 KiB case.
    std::string LongText() const { return GetParam().mariadb ? "longtext" : "text"; }

    // The table written from outside with the texts of the table of cases.
    void WriteTableOutside(const std::string& table) {
        // MariaDB's text holds 64 KiB at most.
        std::string sql = "drop table if exists " + table + ";\ncreate table " + table +
                          " (id integer, v " + LongText() + ");\n";
        // The texts are pasted between single quotes without escaping, so a case that holds a
        // single quote would end its literal early. NULL is written bare, which keeps it apart
        // from the empty text.
        for (const TextCase& c : TextCases()) {
            sql += "insert into " + table + " values (" + std::to_string(c.id) + ", " +
                   (c.null ? std::string("NULL") : "'" + c.utf8 + "'") + ");\n";
        }
        Outside(sql);
    }

    // The hexadecimal UTF-8 bytes of each row's value as the database holds them, "NULL" for
    // a NULL, by id.
    std::vector<std::string> ReadHexOutside(const std::string& table) {
        // Hexadecimal digits are plain ASCII, so no client character set can change them on the
        // way out. PostgreSQL is asked for the UTF-8 form whatever the database's encoding. The
        // other two give the bytes as stored, lowered to match PostgreSQL's digits.
        const std::string hex = GetParam().postgres
                                    ? "coalesce(encode(convert_to(v, 'UTF8'), 'hex'), 'NULL')"
                                    : "case when v is null then 'NULL' else lower(hex(v)) end";
        const std::string output = Outside("select " + hex + " from " + table + " order by id;\n");
        std::vector<std::string> values;
        size_t start = 0;
        // An empty text is an empty line and must still count as a row, while the last line break
        // must not add one. "61\n\n62\n" gives "61", "" and "62": after the third value start is
        // 7, the size of the output, and the loop ends.
        while (start < output.size()) {
            size_t end = output.find('\n', start);
            if (end == std::string::npos) {
                end = output.size();
            }
            values.push_back(output.substr(start, end - start));
            start = end + 1;
        }
        return values;
    }

    // Set only for the PostgreSQL drivers, as maria_ is only for the MariaDB ones; the tests
    // choose by which of them is not null.
    const PostgresServer* server_ = nullptr;
    const MariaDbServer* maria_ = nullptr;
    ODBCLogin login_;
};

INSTANTIATE_TEST_SUITE_P(
    Drivers, ODBCTextTest,
    ::testing::Values(TextDriver{"SQLite", corvane::test::kSqliteDsn, false},
                      TextDriver{"PostgreSQLUnicode", corvane::test::kPostgresDsn, true},
                      TextDriver{"PostgreSQLAnsi", corvane::test::kPostgresAnsiDsn, true},
                      TextDriver{"MariaDB", corvane::test::kMariaDbDsn, false, true},
                      TextDriver{"MariaDBLatin1", corvane::test::kMariaDbLatin1Dsn, false, true}),
    [](const ::testing::TestParamInfo<TextDriver>& info) { return std::string(info.param.label); });

TEST_P(ODBCTextTest, TextsWrittenOutsideArriveInTheStudiosCodePage) {
    WriteTableOutside("texts_in");
    // Reads the same table twice: first with values kept whole, then with each value limited to
    // the default item buffer, where long ones must be cut and told of.
    for (bool whole : {true, false}) {
        auto source = MakeSource(login_);
        source->SetWholeValues(whole);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        EXPECT_EQ(source->GetTextRoad(), TODBCTextRoad::kUtf8);
        const FetchedResult result = Query(*source, "select id, v from texts_in order by id");
        // One drain holds the warnings of all rows, so they are sorted out by row number below.
        const std::vector<TErrorRecord> warnings = DrainErrors(*source);
        ASSERT_EQ(result.rows.size(), TextCases().size());
        for (size_t i = 0; i < TextCases().size(); ++i) {
            const TextCase& c = TextCases()[i];
            const std::string& got = result.rows[i][1];
            // One place in the buffer is not available to the text. A value of
            // kDefaultItemBufferSize - 1 bytes fits, and one of exactly kDefaultItemBufferSize
            // bytes already loses its last. Lengths are those of the converted text, not of its
            // UTF-8 form.
            const bool cut = !whole && c.windows1252.size() >= kDefaultItemBufferSize;
            const std::string wanted =
                cut ? c.windows1252.substr(0, kDefaultItemBufferSize - 1) : c.windows1252;
            // Sizes are compared first, and the texts through EXPECT_TRUE, so that a failure on a
            // long value prints its first 64 bytes in hexadecimal and not the whole of it.
            EXPECT_EQ(got.size(), wanted.size()) << c.label << (whole ? " whole" : " buffer");
            EXPECT_TRUE(got == wanted) << c.label << ": " << Hex(got.substr(0, 64));

            // The warnings that name this row.
            std::vector<const TErrorRecord*> mine;
            for (const TErrorRecord& w : warnings) {
                // number2 carries the row, counted from one, while i counts from zero.
                if (w.number2 == static_cast<int32_t>(i + 1)) {
                    mine.push_back(&w);
                }
            }
            // Stand-ins are told of only where the stored part holds them.
            const size_t standIns = StandInsWithin(c, wanted.size());
            const size_t expected = (standIns > 0 ? 1 : 0) + (cut ? 1 : 0);
            ASSERT_EQ(mine.size(), expected) << c.label << (whole ? " whole" : " buffer");
            for (const TErrorRecord* w : mine) {
                const std::string text = w->message1.GetString();
                EXPECT_EQ(w->errorClass, kErrorClassDBMS);
                EXPECT_NE(text.find("Column 2 (v)"), std::string::npos) << text;
                EXPECT_NE(text.find("row " + std::to_string(i + 1)), std::string::npos) << text;
                // number1 tells the two kinds apart, so the order in which they arrive does not
                // matter.
                if (w->number1 == kFetchWarningValueCut) {
                    EXPECT_NE(text.find(std::to_string(c.windows1252.size())), std::string::npos)
                        << "the full length: " << text;
                } else {
                    EXPECT_EQ(w->number1, kFetchWarningStandIn) << text;
                    // The leading ": " keeps the count from matching the tail of a larger one: "1
                    // character(s)" alone would also be found in "21 character(s)".
                    EXPECT_NE(text.find(": " + std::to_string(standIns) + " character(s)"),
                              std::string::npos)
                        << text;
                }
            }
        }
    }
}

TEST_P(ODBCTextTest, TextsWrittenThroughOurStatementsArriveAsTheirCharacters) {
    Outside("drop table if exists texts_out;\ncreate table texts_out (id integer, how text, v " +
            LongText() + ");\n");
    auto source = MakeSource(login_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    std::vector<std::string> expectedHex;
    // Ids in the order the outside reader lists them: each value once in the statement text
    // and once as a bound parameter (a bound value cannot be empty: the row holds a literal).
    int id = 0;
    // Each case makes two rows, an odd id for the literal and an even one for the parameter, and
    // adds the same expected value twice. That keeps expectedHex in step with the rows read back
    // in order of id.
    for (const TextCase& c : TextCases()) {
        if (c.standIns > 0) {
            continue;  // the studio cannot hold such a text
        }
        // The statement is written in the code page, as the studio would write it, and the text
        // inside it has to be converted on its way to the driver.
        const std::string literal = c.null ? "NULL" : "'" + c.windows1252 + "'";
        ASSERT_EQ(Exec(*source, "insert into texts_out values (" + std::to_string(++id) +
                                    ", 'literal', " + literal + ")"),
                  0)
            << c.label;
        // What is expected is the UTF-8 form, although the statement holds code-page bytes: an é
        // sent as E9 must be held as "c3a9".
        const std::string hex = c.null ? "NULL" : Hex(c.utf8);
        expectedHex.push_back(hex);
        CText value(c.windows1252.c_str());
        // Goes into AddBoundParameter holding the value. If the binding succeeds, its text is what
        // takes the value's place in the statement.
        CText marker(value);
        // NULL is never bound. Where nothing is bound, the row is written with the literal again,
        // so no id is left out.
        const bool bound =
            !c.null && source->AddBoundParameter(&marker, kColumnVarChar, TBoundParameter::kInput,
                                                 0, 0, nullptr);
        ASSERT_EQ(Exec(*source, "insert into texts_out values (" + std::to_string(++id) +
                                    ", 'parameter', " + (bound ? Str(marker) : literal) + ")"),
                  0)
            << c.label;
        expectedHex.push_back(hex);
    }
    const std::vector<std::string> held = ReadHexOutside("texts_out");
    // Stops the test here if a row is missing or extra, because the loop below indexes both lists
    // by the same number.
    ASSERT_EQ(held.size(), expectedHex.size());
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_TRUE(held[i] == expectedHex[i]) << "row " << i + 1 << ": " << held[i].substr(0, 64);
    }
}

TEST_P(ODBCTextTest, CatalogueNamesHeadingsAndMessagesAreConverted) {
    // "prix_é" and "tablé" in UTF-8.
    Outside(
        "drop table if exists \"tabl\xC3\xA9\";\ncreate table \"tabl\xC3\xA9\" "
        "(\"prix_\xC3\xA9\" integer, \"\xE2\x82\xAC\" text);\n"
        "insert into \"tabl\xC3\xA9\" values (1, 'x');\n");
    auto source = MakeSource(login_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);

    CTableCatalogArray tables;
    {
        // The source holds only a pointer to this array, which ends with the block, so it is taken
        // back before that. Left set, the pointer would outlive the array.
        Array lent("catalog", "LOC@1", &corvane::test::ResultStore(), 0, 0);
        source->SetResultArray(&lent);
        source->GetTableCatalog(&tables, "USERTABLES");
        source->SetResultArray(nullptr);
    }
    bool found = false;
    // The catalogue may list other user tables of the same database too, so the name is searched
    // for and not expected at a fixed place.
    for (uint32_t i = 0; i < tables.GetCount(); ++i) {
        found = found || std::string(tables.RecordAt(i)->table) == "tabl\xE9";
    }
    EXPECT_TRUE(found) << "the table's name in the studio's code page";

    TTableCatalogRec table;
    table.Init();
    // Here the name travels the other way: the code-page form given by the caller has to reach the
    // driver converted, or no columns would be found.
    table.SetTableName("tabl\xE9", -1);
    CColumnCatalogArray columns;
    {
        Array lent("catalog", "LOC@1", &corvane::test::ResultStore(), 0, 0);
        source->SetResultArray(&lent);
        ASSERT_EQ(source->GetColumnCatalog(&table, &columns), 2) << "found by its converted name";
        source->SetResultArray(nullptr);
    }
    EXPECT_EQ(std::string(columns.RecordAt(0)->column), "prix_\xE9");
    // The euro sign is a whole column name here: three bytes in the database, one in the studio.
    EXPECT_EQ(std::string(columns.RecordAt(1)->column), "\x80");

    // Written with the driver's identifier quote: '"' reads as a string on MariaDB's default.
    const std::string q(1, source->GetIdentifierQuote());
    // Quoted names inside a statement must be converted just as its values are, and the headings
    // that come back must be in the code page again.
    const FetchedResult result = Query(*source, "select " + q + "prix_\xE9" + q + ", " + q +
                                                    "\x80" + q + " from " + q + "tabl\xE9" + q);
    EXPECT_EQ(result.headings, (std::vector<std::string>{"prix_\xE9", "\x80"}));
    CColumnCatalogArray described;
    // Describes the result of the query just run, so no other statement may come between the two.
    ASSERT_EQ(source->DescribeResultColumns(&described), 2);
    EXPECT_EQ(std::string(described.RecordAt(1)->column), "\x80");

    // The name crosses twice, out in the statement and back in the driver's error text. A message
    // left in UTF-8 would hold C3 A9 where E9 is looked for.
    EXPECT_EQ(Exec(*source, "select * from " + q + "absent_\xE9" + q), kDataSourceGeneralError);
    const std::vector<TErrorRecord> errors = DrainErrors(*source);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(std::string(errors[0].message1.GetString()).find("absent_\xE9"), std::string::npos)
        << "the driver's message names the table as the studio wrote it: "
        << errors[0].message1.GetString();
}

TEST_P(ODBCTextTest, TheLogSaysTheRoadOfADataSourceOnce) {
    // A data source of this test alone: the log remembers what it said for the whole process.
    const std::string dsn = login_.dsn + "_road";
    // Held as a std::string so that the comparisons below are of the text and not of two
    // addresses.
    const std::string dsnName(GetParam().dsn);
    // The new section repeats the parameter's own driver and character set under another name, so
    // the line is tested for each set-up.
    if (maria_ != nullptr) {
        ODBCTestConfig::AddDataSource(ODBCTestConfig::MariaDbSection(
            dsn, *maria_, dsnName == corvane::test::kMariaDbLatin1Dsn ? "latin1" : ""));
    } else if (server_ != nullptr) {
        ODBCTestConfig::AddDataSource(ODBCTestConfig::PostgresSection(
            dsn,
            dsnName == corvane::test::kPostgresAnsiDsn ? "CorvanePostgreSQLAnsi"
                                                       : "CorvanePostgreSQL",
            *server_));
    } else {
        ODBCTestConfig::AddDataSource("\n[" + dsn + "]\nDriver=CorvaneSQLite\nDatabase=" +
                                      ODBCTestConfig::SqliteDatabase() + "\n");
    }
    // Must exist before the first connect, the only one of the three that writes the line.
    corvane::test::CapturedLog log;
    // A new source object is made each time, so the memory of what was said cannot lie in the
    // object.
    for (int i = 0; i < 3; ++i) {
        auto source = MakeSource({dsn, login_.user, login_.password});
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        EXPECT_EQ(Query(*source, "select 1").rows.size(), 1u);
    }
    // The " (" after the name ends the match there: a data source whose name merely begins with
    // this one is not counted.
    const std::string mine = "ODBC: ODBC data source " + dsn + " (";
    std::vector<std::string> lines;
    for (const std::string& line : corvane::test::CapturedLog::Lines()) {
        if (line.compare(0, mine.size(), mine) == 0) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 1u) << "three connects, one line";
    EXPECT_NE(lines[0].find("texts cross as UTF-8"), std::string::npos) << lines[0];
}

// ---- The code-page road ----

// The lines the log holds for a data source.
std::vector<std::string> RoadLines(const std::string& dsn) {
    const std::string mine = "ODBC: ODBC data source " + dsn + " (";
    std::vector<std::string> lines;
    for (const std::string& line : corvane::test::CapturedLog::Lines()) {
        if (line.compare(0, mine.size(), mine) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(ODBCTextRoadTest, ADriverNotKnownToTakeUtf8KeepsTheCodePageAndSaysSoOnce) {
    // MDB Tools' driver over an Access database of no tables: the page that heads every such
    // file, which is all the driver reads to connect.
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so";
    // The driver is optional on the machine, so its absence skips the test instead of failing it.
    if (access(driver.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "no MDB Tools ODBC driver at " << driver << " (odbc-mdbtools)";
    }
    InstallServerStringTables();
    std::string page(4096, '\0');
    // The signature has zero bytes in it, so the string is built with its length: 4 bytes and the
    // 15 of the name make 19. Taken as a C string it would be empty. Replacing 19 bytes by 19
    // leaves the page at 4096.
    page.replace(0, 19, std::string("\x00\x01\x00\x00Standard Jet DB", 19));
    page[0x14] = 1;  // Jet 4
    // The key that leaves the file unenciphered.
    page.replace(0x3E, 4, "\xFB\x8A\xBC\x4E");
    const std::string file = MakeTempDir("mdb") + "/empty.mdb";
    ASSERT_TRUE(WriteFile(file, page));
    const std::string dsn = "corvane_mdb";
    ODBCTestConfig::AddDataSource("\n[" + dsn + "]\nDriver=" + driver + "\nDBQ=" + file +
                                  "\nDatabase=" + file + "\n");

    corvane::test::CapturedLog log;
    for (int i = 0; i < 3; ++i) {
        auto source = MakeSource({dsn, "", ""});
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        EXPECT_EQ(Str(source->GetDbmsName()), "MDBTOOLS");
        // Checked on every connect, not only the first: the choice must be the same when the log
        // no longer speaks of it.
        EXPECT_EQ(source->GetTextRoad(), TODBCTextRoad::kCodePage);
    }
    const std::vector<std::string> lines = RoadLines(dsn);
    ASSERT_EQ(lines.size(), 1u) << "three connects, one line";
    // The whole line is compared because it must give the reason as well. The code-page road has
    // two reasons in these tests, and only the text tells them apart.
    EXPECT_EQ(lines[0], "ODBC: ODBC data source " + dsn +
                            " (MDBTOOLS): texts cross as Windows-1252 bytes; the driver is not "
                            "known to take UTF-8");
}

TEST(ODBCTextRoadTest, AMariaDbSessionThatRefusesUtf8mb4KeepsTheCodePage) {
    InstallServerStringTables();
    std::string why;
    const MariaDbServer* maria = ODBCTestConfig::EnsureMariaDb(&why);
    if (maria == nullptr) {
        GTEST_SKIP() << why;
    }
    // The connector's session in latin1; an account whose hourly statements the connector's
    // own set-up uses up, so the server refuses the statement that would make it utf8mb4.
    const std::string dsn = "corvane_maria_refusing";
    ODBCTestConfig::AddDataSource(ODBCTestConfig::MariaDbSection(dsn, *maria, "latin1"));
    // Makes accounts as root over the shared server's socket. The statement is quoted for the
    // shell, and the error stream is joined to the output so that a failure shows what the client
    // complained of.
    auto asRoot = [&](const std::string& sql) {
        std::string output;
        EXPECT_EQ(RunCommand("mariadb --no-defaults --protocol=socket -S " +
                                 Quoted(maria->folder + "/socket") + " -u root -e " + Quoted(sql) +
                                 " 2>&1",
                             &output),
                  0)
            << output;
    };
    corvane::test::CapturedLog log;
    std::unique_ptr<TODBCDataSource> source;
    // The smallest allowance the connect gets through with; the connector decides how many
    // statements its set-up takes.
    for (int allowed = 1; allowed <= 16 && source == nullptr; ++allowed) {
        const std::string user = "refusing" + std::to_string(allowed);
        asRoot("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'pw' WITH " +
               "MAX_QUERIES_PER_HOUR " + std::to_string(allowed) + "; GRANT ALL ON " +
               maria->database + ".* TO '" + user + "'@'127.0.0.1';");
        auto attempt = MakeSource({dsn, user, "pw"});
        if (attempt->OpenConnection(0, 0) == 0) {
            source = std::move(attempt);
        }
    }
    ASSERT_NE(source, nullptr) << "no allowance let the connector connect";
    // The refusal must not fail the connect; the source stays open and falls back to the code
    // page.
    EXPECT_EQ(source->GetTextRoad(), TODBCTextRoad::kCodePage);
    const std::vector<std::string> lines = RoadLines(dsn);
    // The attempts that failed to connect used the same data source name, so this also shows that
    // they wrote no line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ODBC: ODBC data source " + dsn +
                            " (MariaDB): texts cross as Windows-1252 bytes; the session's "
                            "character set could not be made utf8mb4");
}

// ---- A server stopped between two statements ----

TEST(ODBCLostServerTest, TheFirstStatementAfterTheServerStopsFindsTheConnectionLost) {
    InstallServerStringTables();
    std::string why;
    // The private servers copy the shared one's cluster and take its password.
    const PostgresServer* shared = ODBCTestConfig::EnsurePostgres(&why);
    if (shared == nullptr) {
        GTEST_SKIP() << why;
    }
    // The request is given the context's address, so the context is declared first and destroyed
    // last.
    TestServerContext context;
    TestRequest request(&context);
    // Errors have two ways out: without a request they wait in the source and are drained from it,
    // with one they go to the request. Both are tried. The cast gives the list a single element
    // type, which a bare nullptr beside a pointer would not.
    for (TestRequest* road : {static_cast<TestRequest*>(nullptr), &request}) {
        SCOPED_TRACE(road == nullptr ? "studio" : "request");
        // Each round stops its server, so it has one of its own; the shared server goes on running
        // for the other tests.
        PrivatePostgres server;
        ASSERT_TRUE(server.Start(&why)) << why;
        // Only the port differs from the shared server, so the same user and password still log
        // in. The port is known only once the private server has started.
        PostgresServer mine = *shared;
        mine.port = server.Port();
        const std::string dsn = road == nullptr ? "corvane_pg_stop1" : "corvane_pg_stop2";
        ODBCTestConfig::AddDataSource(
            ODBCTestConfig::PostgresSection(dsn, "CorvanePostgreSQL", mine));
        auto source = MakeSource({dsn, shared->user, shared->password}, road);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        EXPECT_EQ(Query(*source, "select 1").rows.size(), 1u);
        ASSERT_TRUE(server.StopServer());

        // Nothing has told the source that the server is gone. It learns so from this statement's
        // failure, and must then let go of the connection itself.
        EXPECT_EQ(Exec(*source, "select 1"), kDataSourceGeneralError);
        EXPECT_EQ(source->GetConnectionHandle(), nullptr) << "closed by the first statement";
        if (road != nullptr) {
            ASSERT_GT(request.GetErrors().GetCount(), 0u) << "the driver's records went on";
            EXPECT_FALSE(
                std::string(request.GetErrors().ElementAt(0)->message1.GetString()).empty());
        } else {
            // Draining here also empties the list, so that the count of one further down covers
            // the second statement alone.
            const std::vector<TErrorRecord> first = DrainErrors(*source);
            ASSERT_FALSE(first.empty());
            EXPECT_FALSE(std::string(first[0].message1.GetString()).empty());
        }

        // The error code differs from the first one: the source knows by now that it has no
        // connection and does not report a failed statement.
        EXPECT_EQ(Exec(*source, "select 1"), kODBCNotConnected);
        if (road == nullptr) {
            const std::vector<TErrorRecord> second = DrainErrors(*source);
            ASSERT_EQ(second.size(), 1u) << "a call on a closed source says why";
            EXPECT_FALSE(std::string(second[0].message1.GetString()).empty());
        }
    }
}

// A MariaDB server that goes away under an open connection: killed, shut down, or killed and
// started again. The connector tells of the broken pipe first (S1000, a native of its own), and
// only the next statement of "Server has gone away" (08S01).
TEST(ODBCLostServerTest, AMariaDbServerThatGoesAwayIsALostConnectionAtOnce) {
    InstallServerStringTables();
    std::string why;
    const MariaDbServer* shared = ODBCTestConfig::EnsureMariaDb(&why);
    if (shared == nullptr) {
        GTEST_SKIP() << why;
    }
    TestServerContext context;
    TestRequest request(&context);
    // In the last way a server is listening again before the next statement is run. The old
    // connection is dead all the same, and the source must say so instead of quietly carrying on.
    const struct {
        const char* name;
        int signal;
        bool restart;
    } ways[] = {
        {"killed", SIGKILL, false},
        {"shut down", SIGTERM, false},
        {"killed and started again", SIGKILL, true},
    };
    // Counts across both loops, so the three ways on two roads get six data source names, each
    // leading to its own server's port.
    int made = 0;
    for (const auto& way : ways) {
        for (TestRequest* road : {static_cast<TestRequest*>(nullptr), &request}) {
            SCOPED_TRACE(std::string(way.name) + (road == nullptr ? ", studio" : ", request"));
            PrivateMariaDb server;
            ASSERT_TRUE(server.Start(&why)) << why;
            MariaDbServer mine = *shared;
            mine.port = server.Port();
            const std::string dsn = "corvane_maria_gone" + std::to_string(++made);
            ODBCTestConfig::AddDataSource(ODBCTestConfig::MariaDbSection(dsn, mine, ""));
            auto source = MakeSource({dsn, shared->user, shared->password}, road);
            ASSERT_EQ(source->OpenConnection(0, 0), 0);
            // Taken now because the source gives null once it has closed the connection. Later it
            // serves only as a key to ask the pool with, not as a live handle.
            SQLHDBC handle = source->GetConnectionHandle();
            EXPECT_EQ(Query(*source, "select 1").rows.size(), 1u);
            ASSERT_TRUE(server.KillServer(way.signal));
            if (way.restart) {
                ASSERT_TRUE(server.Restart(&why)) << why;
            }

            // The first statement finds the loss and closes the source at once.
            EXPECT_EQ(Exec(*source, "select 1"), kDataSourceGeneralError);
            EXPECT_EQ(source->GetConnectionHandle(), nullptr) << "closed by the first statement";
            // A dead connection put back into the pool would be handed to the next source that
            // asks for one.
            EXPECT_FALSE(GetODBCConnectionPool()->IsPooled(handle)) << "nobody gets it again";
            if (road != nullptr) {
                // The request may hold several records for the one failure, so the lost-connection
                // number is looked for among all of them.
                bool told = false;
                for (uint32_t i = 0; i < request.GetErrors().GetCount(); ++i) {
                    told = told || request.GetErrors().ElementAt(i)->number1 == kODBCConnectionLost;
                }
                EXPECT_TRUE(told) << "the request hears of the lost connection";
                // The request outlives the round. Records left in it would satisfy the check above
                // in a later round even if nothing was reported there.
                request.ClearErrors();
            } else {
                // The driver's own record says what broke.
                const std::vector<TErrorRecord> first = DrainErrors(*source);
                ASSERT_FALSE(first.empty());
                EXPECT_NE(first[0].number1, 0);
                EXPECT_FALSE(Str(first[0].message1).empty());
            }

            EXPECT_EQ(Exec(*source, "select 1"), kODBCNotConnected);
            if (road == nullptr) {
                const std::vector<TErrorRecord> second = DrainErrors(*source);
                ASSERT_EQ(second.size(), 1u);
                // 08003 is the SQLSTATE for a connection that does not exist, unlike 08S01, which
                // tells of a link that broke during use.
                EXPECT_EQ(Str(second[0].message2), "08003");
            }
            // Removes what the second statement reported to the request, before the reopening and
            // the next round.
            request.ClearErrors();
            if (way.restart) {
                // The same source object is opened again under the same data source name. Losing a
                // connection must leave it usable, with nothing of the old session in its way.
                ASSERT_EQ(source->OpenConnection(0, 0), 0) << "a new connection can be made";
                EXPECT_EQ(Query(*source, "select 2").rows,
                          (std::vector<std::vector<std::string>>{{"2"}}));
            }
        }
    }
}

}  // namespace
}  // namespace odbc_texts_test
