// The Oracle data source on the stand-in client: the binding's loading, connecting, statements
// and fetching on the studio's road and a request's, transactions, literals and the catalogue.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "built_paths.h"
#include "data/data_access.h"
#include "engine/server_context.h"
#include "oracle_test_support.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace corvane::test {
namespace {

// A request whose wait operation stops it, as a cancelled request does.
class StoppingRequest : public TestRequest {
public:
    using TestRequest::TestRequest;
    // Thrown out of the source's own repeat loop, since OnWait is entered only while a client call
    // is still executing. A source on this request can therefore connect normally as long as no
    // call answers busy.
    void OnWait(int32_t) override { throw std::runtime_error("request stopped"); }
};

// RTLD_NOLOAD makes dlopen a pure question: it returns a handle only when the library is already
// in the process, and it never loads one.
bool IsLoadedInProcess(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    // Even a RTLD_NOLOAD handle raises the library's reference count, so it is given back here.
    // Without this the probe itself would keep the library resident and spoil a later check that
    // it was let go.
    dlclose(handle);
    return true;
}

// ---- The binding ----

TEST(OracleClientBinding, FallsBackToTheSecondNameAndRefusesAnIncompleteLibrary) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    // The loaded client belongs to the process and not to one source, so whatever an earlier test
    // left loaded has to go before the loading rules can be observed.
    UnloadOracleClient();
    // Neither default name is on the library path here.
    EXPECT_FALSE(LoadOracleClient());
    EXPECT_FALSE(IsOracleClientLoaded());

    // A library without "opinit" is refused and let go; the next attempt tries again.
    SetOracleLibrary(kOracleLibrarySetting, ORACLE_STAND_IN_WITHOUT_INIT);
    EXPECT_FALSE(LoadOracleClient());
    // Being refused is not enough: the handle opened for the attempt must also be closed, or the
    // incomplete library would stay mapped in the process.
    EXPECT_FALSE(IsLoadedInProcess(ORACLE_STAND_IN_WITHOUT_INIT));
    // An entry left over from the refused attempt would point into a library that is no longer
    // mapped.
    EXPECT_EQ(GetOracleEntryPoints().olog, nullptr) << "the table is cleared";

    // The first name now cannot be opened at all, so the load can succeed only through the
    // fallback setting. This is a different failure from the one above, where the library opened
    // but lacked an entry.
    SetOracleLibrary(kOracleLibrarySetting, "/nonexistent/libOCI.so");
    SetOracleLibrary(kOracleFallbackLibrarySetting, ORACLE_STAND_IN_FALLBACK);
    CText name("orcl");
    // No call to LoadOracleClient is made here: constructing a source is what starts the load. The
    // earlier failures must not be remembered, or this attempt would not reach the fallback.
    TOCIDataSource source(nullptr, &name, nullptr);
    EXPECT_TRUE(IsOracleClientLoaded());
    EXPECT_TRUE(IsLoadedInProcess(ORACLE_STAND_IN_FALLBACK));
    EXPECT_NE(GetOracleEntryPoints().opinit, nullptr);
}

TEST(OracleClientBinding, SourcesMadeAtOnceShareOneLoad) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    UnloadOracleClient();
    SetOracleLibrary(kOracleLibrarySetting, ORACLE_STAND_IN);
    std::vector<std::thread> threads;
    std::vector<bool> loaded(8, false);
    for (size_t i = 0; i < loaded.size(); ++i) {
        // Each thread builds its own source, and the constructor sets off the load. All eight may
        // therefore find the client missing at the same moment, and each must see it loaded once
        // its own constructor returns.
        threads.emplace_back([&loaded, i] {
            CText name("orcl");
            TOCIDataSource source(nullptr, &name, nullptr);
            loaded[i] = IsOracleClientLoaded();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (bool each : loaded) {
        EXPECT_TRUE(each);
    }
    EXPECT_NE(GetOracleEntryPoints().olog, nullptr);
}

TEST(OracleClientBinding, OnlyZeroNoDataAndStillExecutingAreNotErrors) {
    // The sign is part of the code: 1403 means no more data and -3123 means the call is still
    // executing, yet -1403 in the list below counts as an error. Comparing absolute values would
    // let real failures pass.
    for (int code : {0, 1403, -3123}) {
        EXPECT_FALSE(IsOracleError(code)) << code;
    }
    for (int code : {1, 100, -1, 1017, -1403}) {
        EXPECT_TRUE(IsOracleError(code)) << code;
    }
}

TEST(OracleClientBinding, WithoutAClientEveryOperationAnswersClientNotFound) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    UnloadOracleClient();
    SetOracleLibrary(kOracleLibrarySetting, "/nonexistent/libOCI.so");
    CText name("orcl");
    // Construction succeeds even though the load fails. The failure is reported later, by each
    // operation's answer.
    TOCIDataSource source(nullptr, &name, nullptr);
    ASSERT_FALSE(IsOracleClientLoaded());
    EXPECT_EQ(source.OpenConnection(2, 0), kOCIClientNotLoaded);
    CText statement("select 1 from dual");
    EXPECT_EQ(source.ExecuteText(&statement, false), kOCIClientNotLoaded);
    EXPECT_EQ(source.Commit(), kOCIClientNotLoaded);
    EXPECT_EQ(source.Rollback(), kOCIClientNotLoaded);
    EXPECT_EQ(source.FetchResults(), kOCIClientNotLoaded);
    CTableCatalogArray tables;
    // The catalogue call returns a number of tables and not a status, so with no client its answer
    // is zero tables. Disconnect has nothing to close and also returns 0.
    EXPECT_EQ(source.GetTableCatalog(&tables, nullptr), 0);
    EXPECT_EQ(source.Disconnect(0), 0);

    // The engine's factory makes the source and is told the client is missing.
    IDataAccess* access = InstallDataAccess();
    // The factory hands over a new source that the caller must delete, hence the unique_ptr. The
    // access object itself is not deleted here.
    std::unique_ptr<IDataSource> made(
        access->CreateDataSource(kDataSourceKindOracle, nullptr, CText("orcl"), CText()));
    ASSERT_NE(made, nullptr);
    // A source that was made says nothing about the client, so callers of the factory have to ask
    // this separately.
    EXPECT_FALSE(access->IsOracleClientLoaded());
}

// ---- Connecting ----

TEST_F(OracleTest, ConnectPreparesTheSessionAndReadsTheServerVersion) {
    auto source = Connected();
    EXPECT_TRUE(source->IsConnected());
    EXPECT_TRUE(source->IsConnectionValid());
    CText display;
    source->GetDisplayName(&display);
    // The version part comes from the banner query that the connect runs, which is why that query
    // appears in the journal below.
    EXPECT_EQ(Str(display), "Oracle7/7.3.4.0.0");
    CText kind;
    source->GetKindName(&kind);
    EXPECT_EQ(Str(kind), "Oracle");
    EXPECT_EQ(source->GetKindCode(), MakeTypeCode("oci "));
    EXPECT_FALSE(source->IsOracle()) << "the generators tell this kind by its code";
    // The order matters: the session's decimal character is set to '.' and its group separator to
    // ',' before anything else is run, so number texts have one known form whatever the server's
    // locale.
    EXPECT_EQ(controls_->Journal(),
              (std::vector<std::string>{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'",
                                        "select banner from v$version"}));
    EXPECT_EQ(controls_->OpenLogons(), 1);
    EXPECT_EQ(source->Disconnect(0), 0);
    EXPECT_FALSE(source->IsConnected());
    EXPECT_EQ(controls_->OpenLogons(), 0);
}

TEST_F(OracleTest, LogonAnswersBecomeTheSourcesCodes) {
    struct Case {
        const char* user;
        const char* password;
        const char* name;
        int16_t expected;
    } cases[] = {
        {"", "", "orcl", 0},                                           // "/@orcl"
        {"scott", "wrong", "orcl", kDataSourceBadLogin},               // -1017
        {"scott", "tiger", "nowhere", kDataSourceCannotOpenDatabase},  // -12154
    };
    for (const Case& c : cases) {
        // Clears the journal between cases, so the check below sees only the statements this
        // case's connect sent.
        controls_->Reset();
        auto source = MakeOracleSource(nullptr, c.user, c.password, c.name);
        EXPECT_EQ(source->OpenConnection(3, 0), c.expected) << c.user << "@" << c.name;
        // A refused logon must stop the connect at once. Neither the session setting nor the
        // banner query may be sent, and the source must not count itself connected.
        if (c.expected != 0) {
            EXPECT_TRUE(controls_->Journal().empty()) << "no cursor is opened";
            EXPECT_FALSE(source->IsConnected());
        }
    }
}

TEST_F(OracleTest, ConnectTextLongerThanAHundredCharactersIsNotTried) {
    // "scott/" + password + "@orcl": 11 characters besides the password.
    auto tooLong = MakeOracleSource(nullptr, "scott", std::string(90, 'p').c_str());
    // 11 + 90 = 101 characters, one over the limit, so the source answers by itself without asking
    // the client.
    EXPECT_EQ(tooLong->OpenConnection(0, 0), kOCICannotConnect);
    auto longest = MakeOracleSource(nullptr, "scott", std::string(89, 'p').c_str());
    // 11 + 89 = 100 just fits. The answer changes to a bad login because the client was really
    // asked and refused the password, so the two codes show on which side of the limit each text
    // fell.
    EXPECT_EQ(longest->OpenConnection(0, 0), kDataSourceBadLogin) << "a text of 100 is tried";
}

TEST_F(OracleTest, AnotherLogonRefusalFailsTheConnectWithItsMessage) {
    // This code is neither of the two that the cases above translate (-1017 and -12154), so it
    // takes the general path: one fixed return code, with the client's own number kept in the
    // error record.
    controls_->SetLogonAnswer(-28000);
    auto source = MakeOracleSource();
    EXPECT_EQ(source->OpenConnection(0, 0), kOCICannotConnect);
    EXPECT_FALSE(source->IsConnected());
    const std::vector<TErrorRecord> errors = DrainErrors(*source);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number1, -28000);
    EXPECT_NE(Str(errors[0].message1).find("28000"), std::string::npos);
}

// ---- Statements and values ----

class OracleValuesTest : public OracleTest {
protected:
    void SetUp() override {
        OracleTest::SetUp();
        // The rows are written past the source under test, directly into the SQLite database
        // behind the test client. They cover a full row, a fraction with a time of day and nulls,
        // and a row of nulls with an early year.
        RunSqlite(Database(), R"SQL(
insert into EMP values (7369, 'SMITH', 800, '1980-12-17', 'first note', x'00FF10');
insert into EMP values (7499, 'ALLEN', 1600.5, '2001-03-15 10:20:30', NULL, NULL);
insert into EMP values (7521, NULL, NULL, '1850-06-01 00:00:00', NULL, NULL);
)SQL");
    }
};

TEST_F(OracleValuesTest, QueryRowsBecomeTextsOnTheStudiosRoad) {
    auto source = Connected();
    const FetchedResult result =
        Query(*source, "select EMPNO, ENAME, SAL, HIREDATE, NOTES from EMP order by EMPNO");
    ASSERT_EQ(result.rows.size(), 3u);
    // A whole number gets no decimal part, and a date stored without a time gains 00:00:00.
    // Without a request to supply formats, dates come out as year/month/day.
    EXPECT_EQ(result.rows[0], (std::vector<std::string>{"7369", "SMITH", "800",
                                                        "1980/12/17 00:00:00", "first note"}));
    EXPECT_EQ(result.rows[1],
              (std::vector<std::string>{"7499", "ALLEN", "1600.5", "2001/03/15 10:20:30", ""}));
    // Nulls are empty; a year the C library cannot carry still comes out as a date.
    EXPECT_EQ(result.rows[2],
              (std::vector<std::string>{"7521", "", "", "1850/06/01 00:00:00", ""}));

    const FetchedResult raw = Query(*source, "select PHOTO from EMP where EMPNO = 7369");
    ASSERT_EQ(raw.rows.size(), 1u);
    // The length is given because the first byte is zero. A string built from the literal alone
    // would end there and be empty, and the comparison would miss a value cut at that byte.
    EXPECT_EQ(raw.rows[0][0], std::string("\x00\xFF\x10", 3));
}

TEST_F(OracleValuesTest, FetchWindowSkipsAndStopsOnTheServersRowCount) {
    std::string inserts;
    for (int i = 1; i <= 10; ++i) {
        inserts += "insert into \"O'NEIL\" values (" + std::to_string(i) + ", 'r');";
    }
    RunSqlite(Database(), inserts);
    auto source = Connected();
    CText start("3");
    CText count("5");
    source->SetMaxRows(&start, &count);
    // Rows count from 1 and the end row is included: 3 + 5 - 1 = 7.
    EXPECT_EQ(source->GetFetchEndRow(), 7u);
    const FetchedResult result = Query(*source, "select ID from \"O'NEIL\" order by ID");
    std::vector<std::string> ids;
    for (const auto& row : result.rows) {
        ids.push_back(row[0]);
    }
    // Ten rows exist. Rows 1 and 2 are skipped and fetching ends after row 7, which leaves five.
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "4", "5", "6", "7"}));

    // A count read for the statement that follows keeps that statement's window.
    CText countStatement("select count(*) from \"O'NEIL\"");
    // The window is set before the count runs, to show that the count ignores it and also leaves
    // it in place. The total is 10, while the query after it still returns rows 3 to 7.
    source->SetMaxRows(&start, &count);
    EXPECT_EQ(source->RunCountQuery(&countStatement), 0);
    EXPECT_EQ(source->GetTotalRowCount(), 10);
    EXPECT_EQ(source->GetFetchStartRow(), 3u);
    EXPECT_EQ(Query(*source, "select ID from \"O'NEIL\" order by ID").rows.size(), 5u);
}

TEST_F(OracleValuesTest, ValuesLongerThanTheFetchBufferAreCutWithAWarningOrKeptWhole) {
    RunSqlite(Database(),
              "update EMP set NOTES = '" + std::string(5000, 'n') + "' where EMPNO = 7369");
    auto source = Connected();
    ASSERT_EQ(source->SetItemBufferSize(100), 0);
    // The stored note has 5000 characters and the buffer 100, so 100 - 4 = 96 are kept. The fetch
    // still succeeds, and the loss is told only through the error list.
    const FetchedResult cut = Query(*source, "select NOTES from EMP where EMPNO = 7369");
    ASSERT_EQ(cut.rows.size(), 1u);
    EXPECT_EQ(cut.rows[0][0], std::string(96, 'n')) << "a long value keeps the buffer less 4";
    // Draining also empties the list, so each later check in this test sees only what the latest
    // query reported.
    std::vector<TErrorRecord> warnings = DrainErrors(*source);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].number1, kFetchWarningValueCut);
    EXPECT_EQ(Str(warnings[0].message2), "01004");

    source->SetWholeValues(true);
    // ENAME is selected after the long value to show that collecting 5000 characters through a
    // buffer of 100 does not disturb the next column of the same row.
    const FetchedResult whole = Query(*source, "select NOTES, ENAME from EMP where EMPNO = 7369");
    EXPECT_EQ(whole.rows[0][0], std::string(5000, 'n'));
    EXPECT_EQ(whole.rows[0][1], "SMITH");
    EXPECT_TRUE(DrainErrors(*source).empty());

    // A character column behaves alike: never the text of an error as the value.
    source->SetWholeValues(false);
    ASSERT_EQ(source->SetItemBufferSize(4), 0);
    const FetchedResult name = Query(*source, "select ENAME from EMP where EMPNO = 7369");
    // A character column gives up one byte of the buffer where the long value gave up four: 4 - 1
    // = 3 characters of SMITH remain.
    EXPECT_EQ(name.rows[0][0], "SMI");
    EXPECT_EQ(DrainErrors(*source).size(), 1u);
}

TEST_F(OracleValuesTest, NumbersAndDatesFollowTheRequestsFormats) {
    TestServerContext context;
    TestRequest request(&context);
    request.SetDBDecimalChar(CText("."));
    request.SetDecimalChar(CText(","));
    context.SetConfig("timestampFormat", "%d.%m.%Y %H:%M");
    // The formats are set on the request and its context before connecting, and the source takes
    // them from there instead of its own defaults.
    auto source = Connected(&request);
    const FetchedResult result = Query(*source, "select SAL, HIREDATE from EMP where EMPNO = 7499");
    ASSERT_EQ(result.rows.size(), 1u);
    // The server side writes 1600.5 with the database's decimal character, and the fetch swaps it
    // for the request's.
    EXPECT_EQ(result.rows[0][0], "1600,5");
    EXPECT_EQ(result.rows[0][1], "15.03.2001 10:20");
    EXPECT_EQ(Exec(*source, "update EMP set SAL = SAL + 1"), 0);
    // The update has no condition, so all three rows count, including the one whose SAL is null
    // and stays null after the addition. The count is delivered to the request.
    EXPECT_EQ(request.GetAffectedRows(), 3);
}

// ---- Statement texts ----

TEST_F(OracleTest, LongLiteralsAreBoundWhileTheSwitchIsOn) {
    auto source = Connected();
    // The length that decides is that of the text between the quotes, with a doubled quote counted
    // as two characters: 1000 + 2 + 998 = 2000, the shortest literal that is bound.
    const std::string quoted = std::string(1000, 'a') + "''" + std::string(998, 'b');  // 2000
    const std::string shorter(1999, 'c');
    const std::string insert = "insert into EMP (EMPNO, NOTES, ENAME) values (1, '" + quoted +
                               "', '" + shorter.substr(0, 10) + "')";
    // Drops the two statements of the connect, so entry 0 of the journal is the insert.
    controls_->Reset();
    ASSERT_TRUE(GetBindParametersSwitch());
    EXPECT_EQ(Exec(*source, insert), 0);
    // Only the long literal gives way to a placeholder. The ten-character one in the same
    // statement stays as text.
    EXPECT_EQ(controls_->Journal().at(0),
              "insert into EMP (EMPNO, NOTES, ENAME) values (1, :v1, 'cccccccccc')");
    // The check reads the database outside the source's session, so it sees nothing until the
    // commit.
    EXPECT_EQ(SqliteColumn(Database(), "select NOTES from EMP where EMPNO = 1").size(), 0u)
        << "not committed yet";
    EXPECT_EQ(source->CommitAndWait(true), 0);
    // A bound value is no longer SQL text, so its doubled quote must be turned into a single one
    // before it is sent: 2000 characters in the statement become 1999 in the column.
    EXPECT_EQ(SqliteColumn(Database(), "select NOTES from EMP where EMPNO = 1"),
              (std::vector<std::string>{std::string(1000, 'a') + "'" + std::string(998, 'b')}));

    // 1999 characters stay in the text; with the switch off (the studio) every literal stays.
    controls_->Reset();
    EXPECT_EQ(Exec(*source, "select '" + shorter + "' from \"v$version\""), 0);
    EXPECT_EQ(controls_->Journal().at(0), "select '" + shorter + "' from \"v$version\"");
    // The switch is shared by the whole process and not kept by the source, so the test has to put
    // it back at the end or later tests would run with binding off.
    SetBindParametersSwitch(false);
    controls_->Reset();
    const std::string update = "update EMP set NOTES = '" + quoted + "' where EMPNO = 1";
    EXPECT_EQ(Exec(*source, update), 0);
    EXPECT_EQ(controls_->Journal().at(0), update);
    SetBindParametersSwitch(true);
}

TEST_F(OracleTest, CarriageReturnsBecomeLineFeedsOnlyOutsideLiterals) {
    SetBindParametersSwitch(false);
    auto source = Connected();
    controls_->Reset();
    EXPECT_EQ(Exec(*source, "insert into EMP (EMPNO, NOTES)\r\nvalues (2, 'line one\r\nline two')"),
              0);
    // Each carriage return is replaced and not removed, so the pair outside the literal becomes
    // two line feeds and the statement keeps its length. Inside the quotes the pair is data and
    // must arrive unchanged.
    EXPECT_EQ(controls_->Journal().at(0),
              "insert into EMP (EMPNO, NOTES)\n\nvalues (2, 'line one\r\nline two')");
    EXPECT_EQ(source->CommitAndWait(true), 0);
    EXPECT_EQ(SqliteColumn(Database(), "select NOTES from EMP where EMPNO = 2"),
              (std::vector<std::string>{"line one\r\nline two"}));
    SetBindParametersSwitch(true);
}

TEST_F(OracleTest, BoundParametersTakeNamedOrNumberedPlaceholders) {
    auto source = Connected();
    CText named("7900");
    CText name("id");
    ASSERT_TRUE(source->AddBoundParameter(&named, kColumnDecimal, 0, 0, 0, &name));
    // The call replaces the value in the passed text with its placeholder, ready to be put into
    // the statement. The value itself now travels with the source's parameters.
    EXPECT_EQ(Str(named), ":id");
    CText plain("JAMES");
    ASSERT_TRUE(source->AddBoundParameter(&plain, kColumnVarChar, 0, 0, 0, nullptr));
    // The number is the parameter's position and named ones count too, so the second parameter is
    // :v2 although no :v1 exists.
    EXPECT_EQ(Str(plain), ":v2");
    CText statement("insert into EMP (EMPNO, ENAME) values (:id, :v2)");
    EXPECT_EQ(source->ExecuteText(&statement, false), 0);
    EXPECT_EQ(source->CommitAndWait(true), 0);
    EXPECT_EQ(SqliteColumn(Database(), "select ENAME from EMP where EMPNO = 7900"),
              (std::vector<std::string>{"JAMES"}));

    SetBindParametersSwitch(false);
    CText ignored("1");
    // With the switch off nothing is bound and the text keeps its value, so the caller must check
    // the result before treating the text as a placeholder.
    EXPECT_FALSE(source->AddBoundParameter(&ignored, kColumnDecimal, 0, 0, 0, nullptr));
    EXPECT_EQ(Str(ignored), "1");
    SetBindParametersSwitch(true);
}

TEST_F(OracleTest, DateLiteralsAreToDateCalls) {
    CText name("orcl");
    // Formatting needs no server, so the source is never connected.
    TOCIDataSource source(nullptr, &name, nullptr);
    // Each case names the formatter through a member pointer. The input format tells how to read
    // the value, and the result always has the fixed order of its TO_DATE mask: 15/03/2001 read
    // with %d/%m/%Y becomes 2001-03-15.
    struct Case {
        void (TOCIDataSource::*format)(CText*, CText*);
        const char* value;
        const char* input;
        const char* expected;
    } cases[] = {
        {&TOCIDataSource::FormatDateLiteral, "15/03/2001", "%d/%m/%Y",
         "TO_DATE('2001-03-15','YYYY-MM-DD')"},
        {&TOCIDataSource::FormatTimeLiteral, "10:20:30", "%H:%M:%S",
         "TO_DATE('10:20:30','HH24:MI:SS')"},
        {&TOCIDataSource::FormatTimestampLiteral, "2001-03-15 10:20:30", "%Y-%m-%d %H:%M:%S",
         "TO_DATE('2001-03-15 10:20:30','YYYY-MM-DD HH24:MI:SS')"},
        {&TOCIDataSource::FormatDateLiteral, "15/03/2001", "", "15/03/2001"},
    };
    for (const Case& c : cases) {
        CText value(c.value);
        CText input(c.input);
        (source.*c.format)(&value, &input);
        EXPECT_EQ(Str(value), c.expected) << c.value;
    }
    CText null;
    source.GetNullLiteral(&null);
    EXPECT_EQ(Str(null), "NULL");
}

// ---- Transactions ----

TEST_F(OracleTest, CommitAndRollBackReachTheServer) {
    auto source = Connected();
    EXPECT_EQ(Exec(*source, "insert into EMP (EMPNO) values (1)"), 0);
    EXPECT_EQ(source->RollbackAndWait(), 0);
    // The insert with key 1 is gone for good, which is why only key 2 shows after the commit
    // below.
    EXPECT_TRUE(SqliteColumn(Database(), "select EMPNO from EMP").empty());
    EXPECT_EQ(Exec(*source, "insert into EMP (EMPNO) values (2)"), 0);
    EXPECT_EQ(source->CommitAndWait(false), 0);
    EXPECT_EQ(SqliteColumn(Database(), "select EMPNO from EMP"), (std::vector<std::string>{"2"}));
}

TEST_F(OracleTest, AnExclusiveTransactionMakesTheSessionSerializable) {
    auto source = MakeOracleSource();
    // The transaction begins before there is a connection, so its isolation statement cannot be
    // sent yet. The journal below shows it after the connect's own two statements and before the
    // first insert.
    source->BeginTransaction(1, TTransaction::kIsolationExclusive);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    EXPECT_EQ(Exec(*source, "insert into EMP (EMPNO) values (3)"), 0);
    EXPECT_EQ(source->CommitAndWait(false), 0) << "inside the transaction nothing is committed";
    EXPECT_TRUE(SqliteColumn(Database(), "select EMPNO from EMP").empty());
    // Ending the transaction is what really commits. The journal holds a single #ocom, its mark
    // for the client's commit call, so the earlier CommitAndWait sent nothing.
    EXPECT_TRUE(source->EndTransaction(true));
    EXPECT_EQ(SqliteColumn(Database(), "select EMPNO from EMP"), (std::vector<std::string>{"3"}));
    const std::vector<std::string> journal = controls_->Journal();
    // The return to READ COMMITTED comes after the commit, so the session does not stay
    // serializable for whatever runs next on it.
    const std::vector<std::string> expected = {
        "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'",
        "select banner from v$version",
        "ALTER SESSION ISOLATION_LEVEL SERIALIZABLE",
        "insert into EMP (EMPNO) values (3)",
        "#ocom",
        "ALTER SESSION ISOLATION_LEVEL READ COMMITTED",
    };
    EXPECT_EQ(journal, expected);

    // Level 1 sends nothing at the start.
    controls_->Reset();
    source->BeginTransaction(1, TTransaction::kIsolationUncommitted);
    // The source is already connected this time, so the start of the transaction can be triggered
    // directly and its silence seen in the journal.
    source->BeginTransactionMode();
    EXPECT_TRUE(controls_->Journal().empty());
    EXPECT_TRUE(source->EndTransaction(false));
}

// ---- Failures and the call loop ----

TEST_F(OracleTest, StatementErrorsCarryTheClientsMessage) {
    auto source = Connected();
    CText statement("select * from NO_SUCH_TABLE");
    EXPECT_EQ(source->ExecuteStatement(&statement), kDataSourceGeneralError);
    const std::vector<TErrorRecord> errors = DrainErrors(*source);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].errorClass, kErrorClassDBMS);
    // Statement errors are recorded with a positive number, whereas the refused logon above kept
    // its negative one. Code that compares these numbers has to allow for both.
    EXPECT_EQ(errors[0].number1, 942);
    EXPECT_NE(Str(errors[0].message1).find("ORA-00942"), std::string::npos);
    // An ordinary statement error leaves the session usable, unlike the lost connection in the
    // next test.
    EXPECT_TRUE(source->IsConnected());
    CText empty;
    EXPECT_EQ(source->ExecuteText(&empty, false), kDataSourceGeneralError);
}

TEST_F(OracleTest, ALostConnectionClosesTheSourceOnBothRoads) {
    auto studio = Connected();
    // 3113 is the server's answer when the connection has gone. The source must notice it among
    // ordinary statement errors and close itself.
    controls_->FailNext(3113);
    CText statement("select EMPNO from EMP");
    EXPECT_EQ(studio->ExecuteText(&statement, false), kDataSourceGeneralError);
    const std::vector<TErrorRecord> studioErrors = DrainErrors(*studio);
    ASSERT_EQ(studioErrors.size(), 1u);
    EXPECT_NE(Str(studioErrors[0].message1).find("3113"), std::string::npos);
    EXPECT_FALSE(studio->IsConnected());
    // The source does not connect again by itself: the next call answers not connected until
    // somebody opens it.
    EXPECT_EQ(studio->ExecuteText(&statement, false), kOCINotConnected);

    TestServerContext context;
    TestRequest request(&context);
    auto engine = Connected(&request);
    controls_->FailNext(3113);
    EXPECT_EQ(engine->ExecuteStatement(&statement), kDataSourceGeneralError);
    EXPECT_FALSE(engine->IsConnected());
    bool lost = false;
    // On a request the errors are gathered by the request and not drained from the source. Other
    // records may stand beside this one, so the whole list is searched for the pair of texts.
    for (uint32_t i = 0; i < request.GetErrors().GetCount(); ++i) {
        const TErrorRecord& record = *request.GetErrors().ElementAt(i);
        lost = lost ||
               (Str(record.message1) == "Unable to communicate with the specified data source." &&
                Str(record.message2) == "The existing connection was lost.  Please try again.");
    }
    EXPECT_TRUE(lost);
    // Both sources still exist here and neither was disconnected by hand, so it was the loss
    // itself that released their logons.
    EXPECT_EQ(controls_->OpenLogons(), 0);
}

TEST_F(OracleTest, CallsStillExecutingAreRepeatedThroughTheRequestsWait) {
    auto studio = Connected();
    // With no request to wait through, the studio's source has to repeat the busy calls by itself
    // until they are answered.
    controls_->SetBusyCount(6);
    EXPECT_EQ(Query(*studio, "select banner from \"v$version\"").rows.size(), 1u);

    TestServerContext context;
    TestRequest request(&context);
    auto engine = Connected(&request);
    // Connecting may already have waited, so only the waits added from here on are compared. The
    // bound is a minimum of one wait for each of the five busy answers.
    const int waitsBefore = request.waits;
    controls_->SetBusyCount(5);
    EXPECT_EQ(Query(*engine, "select banner from \"v$version\"").rows,
              (std::vector<std::vector<std::string>>{{kOracleBanner}}));
    EXPECT_GE(request.waits - waitsBefore, 5);
}

TEST_F(OracleTest, AStoppedRequestBreaksTheRunningCall) {
    TestServerContext context;
    StoppingRequest request(&context);
    auto source = Connected(&request);
    // Set only after the connect, since a busy answer during the connect would already have thrown
    // through OnWait.
    controls_->SetBusyCount(3);
    CText statement("select EMPNO from EMP");
    EXPECT_THROW(source->ExecuteText(&statement, false), std::runtime_error);
    // The exception leaves while the server is still working on the call, so the source must break
    // that call before passing the exception on, and do so once.
    EXPECT_EQ(controls_->BreakCount(), 1);
    // Busy answers may be left over. Disconnect would meet them, wait through the same request and
    // throw again.
    controls_->SetBusyCount(0);
    EXPECT_EQ(source->Disconnect(0), 0);
}

TEST_F(OracleTest, ADeletedSourceLeavesNoLogonBehind) {
    {
        auto source = Connected();
        EXPECT_EQ(controls_->OpenLogons(), 1);
    }
    // No Disconnect was called, so the logon was closed by the destructor.
    EXPECT_EQ(controls_->OpenLogons(), 0);
}

// ---- Catalogue ----

class OracleCatalogTest : public OracleTest {
protected:
    std::vector<std::string> Tables(const char* filter) {
        Array array("catalog", "", &ResultStore(), 0, 0);
        source_->SetResultArray(&array);
        CTableCatalogArray tables;
        const int32_t count = source_->GetTableCatalog(&tables, filter);
        // The source holds only a pointer to the local array, so it must be taken back before this
        // function returns and the array is gone.
        source_->SetResultArray(nullptr);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < tables.GetCount(); ++i) {
            const TTableCatalogRec* record = tables.RecordAt(i);
            names.push_back(std::string(record->owner) + "." + record->table + ":" + record->type);
        }
        // EXPECT is used because gtest's ASSERT returns without a value and so cannot stand in a
        // function that returns one.
        EXPECT_EQ(count, static_cast<int32_t>(names.size()));
        return names;
    }

    // "name type precision length nullable key" per column.
    std::vector<std::string> Columns(TTableCatalogRec* table) {
        Array array("catalog", "", &ResultStore(), 0, 0);
        source_->SetResultArray(&array);
        CColumnCatalogArray columns;
        const int32_t count = source_->GetColumnCatalog(table, &columns);
        source_->SetResultArray(nullptr);
        std::vector<std::string> described;
        for (uint32_t i = 0; i < columns.GetCount(); ++i) {
            const TColumnCatalogRec* c = columns.RecordAt(i);
            const uint32_t code = c->typeCode;
            // A type code is four characters packed into 32 bits with the first in the highest
            // byte, so shifting by 24, 16, 8 and 0 gives back a readable name such as deci. The
            // fifth element ends the string.
            const char type[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code),
                                  0};
            described.push_back(std::string(c->table) + "." + c->column + " " + type + " " +
                                std::to_string(c->precision) + " " + std::to_string(c->length) +
                                (c->nullable ? " null" : "") + (c->primaryKey ? " key" : ""));
        }
        EXPECT_EQ(count, static_cast<int32_t>(described.size()));
        return described;
    }

    static TTableCatalogRec Table(const char* owner, const char* name, const char* type) {
        TTableCatalogRec record;
        record.Init();
        record.SetCatalogFirstName(owner, -1);
        record.SetTableName(name, -1);
        record.SetTableType(type, -1);
        return record;
    }

    void SetUp() override {
        OracleTest::SetUp();
        source_ = Connected();
    }

    // Deleted with the fixture object, which gtest does after TearDown, so the source is still
    // alive while TearDown runs.
    std::unique_ptr<TOCIDataSource> source_;
};

TEST_F(OracleCatalogTest, TablesAllOrTheUsersOwn) {
    const std::vector<std::string> all = Tables(nullptr);
    EXPECT_EQ(all,
              (std::vector<std::string>{"SCOTT.EMP:TABLE", "SCOTT.O'NEIL:TABLE", "SYS.DUAL:TABLE",
                                        "PUBLIC.STAFF:SYNONYM", "SYSTEM.HELP:TABLE",
                                        "SYSMAN.MGMT_TARGETS:VIEW", "SCOTT.WORKERS:synonym"}));
    // The filter leaves out the entries of SYS, PUBLIC, SYSTEM and SYSMAN. The spelling of the
    // type separates the two sorts of synonym: upper case for the public one, lower case for the
    // user's own.
    EXPECT_EQ(Tables("USERTABLES"),
              (std::vector<std::string>{"SCOTT.EMP:TABLE", "SCOTT.O'NEIL:TABLE",
                                        "SCOTT.WORKERS:synonym"}));
}

TEST_F(OracleCatalogTest, ColumnsWithTheirPrimaryKey) {
    TTableCatalogRec emp = Table("SCOTT", "EMP", "TABLE");
    // Numbers report their precision beside a storage length of 22, while ENAME has precision 0
    // and its width of 10 as the length. The long column NOTES reports no length at all.
    const std::vector<std::string> expected = {
        "EMP.EMPNO deci 4 22 key",    "EMP.ENAME vcha 0 10 null", "EMP.SAL deci 7 22 null",
        "EMP.HIREDATE tims 0 7 null", "EMP.NOTES lcha 0 0 null",  "EMP.PHOTO biny 0 16 null",
    };
    EXPECT_EQ(Columns(&emp), expected);

    // A name holding a quote is a name, not the end of the statement's literal.
    TTableCatalogRec quoted = Table("SCOTT", "O'NEIL", "TABLE");
    // ID is not nullable and yet carries no key mark, so the key is found separately and not
    // concluded from the missing null.
    EXPECT_EQ(Columns(&quoted),
              (std::vector<std::string>{"O'NEIL.ID deci 4 22", "O'NEIL.LABEL text 0 3 null"}));
}

TEST_F(OracleCatalogTest, SynonymsAreResolvedToTheirTable) {
    for (const char* type : {"SYNONYM", "synonym"}) {
        // The spelling of the type picks the name, so both sorts of synonym go through the same
        // checks. Either one must lead to the six columns of EMP.
        TTableCatalogRec staff = Table("PUBLIC", type[0] == 'S' ? "STAFF" : "WORKERS", type);
        const std::vector<std::string> columns = Columns(&staff);
        ASSERT_EQ(columns.size(), 6u) << type;
        EXPECT_EQ(columns[0], "EMP.EMPNO deci 4 22 key");
        EXPECT_STREQ(staff.owner, "") << "the synonym's owner is not the table's";
    }
    TTableCatalogRec missing = Table("PUBLIC", "NO_SUCH_SYNONYM", "SYNONYM");
    // A synonym that leads nowhere is no error: the count is 0 and the list stays empty.
    EXPECT_TRUE(Columns(&missing).empty());
}

TEST_F(OracleCatalogTest, ResultColumnsAreKnownAfterTheFirstFetch) {
    CColumnCatalogArray before;
    CText statement("select EMPNO, HIREDATE, PHOTO from EMP");
    ASSERT_EQ(source_->ExecuteStatement(&statement), 0);
    // Executing alone is not enough to know the result's columns. Until a fetch has run the answer
    // is -1, which differs from a result with no columns, and the array is left untouched.
    EXPECT_EQ(source_->DescribeResultColumns(&before), -1);
    EXPECT_EQ(before.GetCount(), 0u);
    // This fixture starts with EMP empty, so a row is added to give the fetch something to return.
    RunSqlite(Database(), "insert into EMP (EMPNO) values (1)");
    Query(*source_, "select EMPNO, HIREDATE, PHOTO from EMP");
    CColumnCatalogArray after;
    EXPECT_EQ(source_->DescribeResultColumns(&after), 3);
    ASSERT_EQ(after.GetCount(), 3u);
    EXPECT_STREQ(after.RecordAt(0)->column, "EMPNO");
    // The catalogue calls the same column deci, but here the type is that of the fetched result,
    // where numbers arrive as text.
    EXPECT_EQ(after.RecordAt(0)->typeCode, kColumnText);
    EXPECT_EQ(after.RecordAt(0)->nullable, 0);
    EXPECT_EQ(after.RecordAt(1)->typeCode, kColumnTimestamp);
    EXPECT_EQ(after.RecordAt(2)->typeCode, kColumnVarBinary);
}

TEST(OracleTypeNames, MapToColumnTypeCodesIgnoringCase) {
    CText name("orcl");
    TOCIDataSource source(nullptr, &name, nullptr);
    // Names must match as a whole: LONG, RAW and Long Raw share words but map to three different
    // codes. BLOB comes out as a character type, not a binary one.
    const std::pair<const char*, uint32_t> cases[] = {
        {"VARCHAR2", kColumnVarChar},    {"rowid", kColumnVarChar},     {"number", kColumnDecimal},
        {"INTEGER", kColumnLong},        {"FLOAT", kColumnDouble},      {"LONG", kColumnLongChar},
        {"DATE", kColumnTimestamp},      {"MSLABEL", kColumnVarBinary}, {"RAW", kColumnBinary},
        {"Long Raw", kColumnLongBinary}, {"CHAR", kColumnText},         {"BLOB", kColumnVarChar},
    };
    for (const auto& [typeName, code] : cases) {
        EXPECT_EQ(source.TypeCodeOfOracleTypeName(typeName), code) << typeName;
    }
}

}  // namespace
}  // namespace corvane::test
