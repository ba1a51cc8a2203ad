// The SQL query tool's run logic on SQLite and PostgreSQL through unixODBC: rows and names as
// the databases' own programs print them, statements of every shape that return rows, texts of
// the studio's code page (stand-ins with their warning), the row limit, commit and roll back as
// another session sees them, errors shown at once, a failed commit, a lost connection, and work
// that is never ended without asking.

#include "studio/dbeditors/core/sql_query_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "built_paths.h"
#include "data/data_access.h"
#include "model/direct_dbms_action.h"
#include "studio/dbeditors/core/rules_catalogue.h"
#ifdef ORACLE_STAND_IN
#include "data/oracle_test_support.h"
#endif

namespace corvane::dbeditors {
namespace {

using corvane::test::ODBCDriver;

// The window as the session sees it: what it was told, and the user's answer to the question
// about uncommitted work.
class RecordingHost : public ISQLQueryHost {
public:
    // Stores the wording instead of the id, so the tests compare what a user would read.
    void SetStatusText(UINT id) override { statuses.push_back(std::string(SqlQueryText(id))); }
    void SetDataSourceName(const CString& name) override { this->name = std::string(name); }
    // Only the last pane asked for is kept, so a check on it speaks for the latest call that
    // switched panes.
    void ShowLogs() override { shown = "log"; }
    void ShowResults() override { shown = "results"; }
    void Beep() override { ++beeps; }
    // Counts each question, so a test can also prove that none was asked. The answer is Cancel
    // unless a test sets another one, which keeps open work open.
    int AskEndTransaction() override {
        ++asked;
        return answer;
    }
    void MakeCurrentDataSource(const CDSPref&) override {}
    // Plays the login dialog: notes the name it was shown and hands over the test's user and
    // password. The remember flag is FALSE, so a login given here must not turn off asking the
    // next time.
    INT_PTR RunLogin(const CString& shown, const CDSPref&, CString* user, CString* password,
                     BOOL* remember) override {
        logins.push_back(std::string(shown));
        *user = loginUser;
        *password = loginPassword;
        *remember = FALSE;
        return loginAnswer;
    }
    void UpdateListedDefinition(const CDSPref&) override {}

    std::vector<std::string> statuses;
    std::string name;
    std::string shown;
    int beeps = 0;
    int asked = 0;
    int answer = IDCANCEL;
    std::vector<std::string> logins;
    INT_PTR loginAnswer = IDCANCEL;
    CString loginUser;
    CString loginPassword;
};

// Each TEST_P below runs once per driver. SetUp leaves a session that has a data source but has
// not been connected; the tests may go straight to Execute, which connects when needed.
class SqlQuerySession : public corvane::test::ODBCDriverTest {
protected:
    void SetUp() override {
        InstallDataAccess();
        PrepareDriver();
        // A skip raised inside a helper only leaves that helper, so SetUp has to look for it
        // before it touches a database.
        if (IsSkipped())
            return;
        // Each test begins with an empty database. PostgreSQL loses the whole schema with all
        // tables of earlier tests; for SQLite the file goes, and a file that does not exist yet
        // does no harm.
        if (GetParam().postgres)
            Outside("DROP SCHEMA public CASCADE; CREATE SCHEMA public;\n");
        else
            std::remove(corvane::test::ODBCTestConfig::SqliteDatabase().c_str());
        // Later tests depend on these rows: three customers, so the next free id is 4, and seven
        // orders, which is the full count in the row limit test. One city and one total are NULL
        // on purpose.
        Outside(
            "CREATE TABLE customers (id integer primary key, name varchar(20), city "
            "varchar(20));\n"
            "CREATE TABLE orders (id integer primary key, customer integer, total integer);\n"
            "INSERT INTO customers VALUES (1, 'ann', 'Oslo'), (2, 'bob', NULL), (3, 'cy', "
            "'Rome');\n"
            "INSERT INTO orders VALUES (10, 1, 5), (11, 1, 7), (12, 3, NULL), (13, 2, 1), "
            "(14, 3, 2), (15, 1, 9), (16, 2, 4);\n");
        session.SetDefinition(Definition(login_.dsn));
        session.CreateDataSource(Definition(login_.dsn));
    }

    // Name and host both carry the data source name, which is why tests can tell from m_strHost
    // which source the session holds.
    CDSPref Definition(const std::string& dsn) const {
        CDSPref definition;
        definition.m_dwKind = MakeTypeCode("odbc");
        definition.m_strName = dsn.c_str();
        definition.m_strHost = dsn.c_str();
        definition.m_strUID = login_.user.c_str();
        definition.m_strPWD = login_.password.c_str();
        return definition;
    }

    // The rows of the last execution as the databases' programs print them.
    std::string Rows() {
        std::string text;
        CString value;
        const CPtrList& rows = session.GetResultSet().GetRows();
        for (POSITION pos = rows.GetHeadPosition(); pos != nullptr;) {
            const auto* row = static_cast<const CSQLResultRow*>(rows.GetNext(pos));
            // The row is read until GetAt refuses an index, so the loop needs no column count and
            // a row of any width is printed whole.
            for (int i = 0; row->GetAt(i, value); ++i)
                text += (i > 0 ? "|" : "") + std::string(value);
            text += "\n";
        }
        return text;
    }
    std::string Names() {
        std::string text;
        for (int i = 0; i < session.GetColumnNames().GetSize(); ++i)
            text += (i > 0 ? "|" : "") + std::string(session.GetColumnNames()[i]);
        return text;
    }
    // Puts a line break after each log text. Searches that span two texts, such as a statement and
    // its "Success.", count on that break.
    std::string Log() {
        std::string text;
        CString line;
        for (int i = 0; session.GetLogs().GetAt(i, line); ++i)
            text += std::string(line) + "\n";
        return text;
    }
    // Reads through a separate session, so it sees committed work only. The line break stays in
    // the result, hence expected values such as "3\n".
    std::string Count(const char* table) { return Outside(std::string("SELECT count(*) FROM ") + table + ";\n"); }

    // The session is given the host's address, so the host must be declared first: members are
    // built in this order and destroyed in reverse.
    RecordingHost host;
    CSQLQuerySession session{&host};
};

INSTANTIATE_TEST_SUITE_P(Drivers, SqlQuerySession,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             // The label becomes part of the test's name, and GoogleTest accepts
                             // only letters, digits and underscores there, without duplicates.
                             return std::string(info.param.label);
                         });

TEST_P(SqlQuerySession, RowsAndNamesAsTheDatabaseProgramPrintsThem) {
    if (IsSkipped())
        return;
    const bool postgres = GetParam().postgres;
    const struct {
        const char* sql;
        // Null where the names are not compared.
        const char* names;
        bool postgresOnly;
    } cases[] = {
        {"SELECT c.name, o.total FROM customers c JOIN orders o ON o.customer = c.id "
         "ORDER BY o.id",
         "name|total", false},
        {"SELECT name, city FROM customers ORDER BY id", "name|city", false},
        // Statements that do not begin with SELECT still have rows to show.
        {"\r\nSELECT id FROM customers ORDER BY id", "id", false},
        {"-- the people\nSELECT name FROM customers ORDER BY name", "name", false},
        {"/* totals */ SELECT sum(total) AS s FROM orders", "s", false},
        {"WITH big AS (SELECT * FROM orders WHERE total > 4) SELECT id FROM big ORDER BY id",
         "id", false},
        // The SQLite driver describes no result columns for VALUES.
        {"VALUES (1, 'a'), (2, 'b')", nullptr, true},
        {"(SELECT id FROM orders ORDER BY id LIMIT 2)", "id", true},
    };
    for (const auto& c : cases) {
        if (c.postgresOnly && !postgres)
            continue;
        // Reset for each case, so that a beep points to the statement that caused it.
        host.beeps = 0;
        // The "0" turns the row limit off; with a limit the session could return fewer rows than
        // the database's own program prints for the same statement.
        session.Execute(c.sql, "0");
        EXPECT_EQ(host.beeps, 0) << c.sql << "\n" << Log();
        EXPECT_EQ(Rows(), Outside(std::string(c.sql) + ";\n")) << c.sql;
        if (c.names != nullptr) {
            EXPECT_EQ(Names(), c.names) << c.sql;
        }
        EXPECT_EQ(host.shown, "results") << c.sql;
    }
    // The log keeps the statement as typed, with its comment and line break, and the success line
    // follows directly.
    EXPECT_NE(Log().find("[Query]\r\n -- the people\nSELECT name FROM customers ORDER BY "
                         "name\nSuccess.\n"),
              std::string::npos)
        << Log();
    // None of these statements may count as a change, although some of them begin with a comment,
    // WITH or a bracket.
    EXPECT_FALSE(session.HasUncommittedChanges());
}

TEST_P(SqlQuerySession, TextsComeInTheStudiosCodePageWhole) {
    if (IsSkipped())
        return;
    std::string script = "CREATE TABLE texts (id integer, body text);\n";
    for (const auto& c : corvane::test::TextCases())
        script += "INSERT INTO texts VALUES (" + std::to_string(c.id) + ", " +
                  (c.null ? std::string("NULL") : "'" + c.utf8 + "'") + ");\n";
    Outside(script, true);
    session.Execute("SELECT id, body FROM texts ORDER BY id", "0");
    EXPECT_EQ(host.shown, "results");
    CString value;
    const CPtrList& rows = session.GetResultSet().GetRows();
    // Must stop the test on a mismatch: the loop below takes one row per case, and with too few
    // rows GetNext would be called with a null position.
    ASSERT_EQ(rows.GetCount(), static_cast<INT_PTR>(corvane::test::TextCases().size()));
    POSITION pos = rows.GetHeadPosition();
    size_t standIns = 0;
    for (const auto& c : corvane::test::TextCases()) {
        const auto* row = static_cast<const CSQLResultRow*>(rows.GetNext(pos));
        ASSERT_TRUE(row->GetAt(1, value));
        // The explicit length keeps bytes after an embedded zero, and hex makes a difference
        // readable whatever the characters are.
        EXPECT_EQ(corvane::test::Hex(std::string(value, value.GetLength())),
                  corvane::test::Hex(c.windows1252))
            << c.label;
        standIns += c.standIns;
    }
    // Each changed value leaves its warning in the log; the rows still show.
    const std::string log = Log();
    EXPECT_NE(log.find("[Warning] "), std::string::npos) << log;
    EXPECT_EQ(log.find("[Error]"), std::string::npos) << log;
    EXPECT_GT(standIns, 0u);
}

TEST_P(SqlQuerySession, MaxMatchesLimitsTheRows) {
    if (IsSkipped())
        return;
    // The table has seven orders, so 7 means that no limit took effect: 10 is more than there are,
    // and "abc", "0" and "-3" are no usable limit. "3 rows" counts as 3.
    const struct {
        const char* typed;
        INT_PTR rows;
    } cases[] = {{"2", 2}, {"10", 7}, {"abc", 7}, {"0", 7}, {"-3", 7}, {"3 rows", 3}};
    for (const auto& c : cases) {
        session.Execute("SELECT id FROM orders ORDER BY id", c.typed);
        EXPECT_EQ(session.GetResultSet().GetCount(), c.rows) << c.typed;
    }
}

TEST_P(SqlQuerySession, WorkIsSeenOnlyAfterCommitAndGoneAfterRollback) {
    if (IsSkipped())
        return;
    session.Execute("INSERT INTO customers VALUES (4, 'dee', 'Rome')", "10");
    EXPECT_EQ(host.shown, "log");
    EXPECT_TRUE(session.HasUncommittedChanges());
    // The insert has succeeded in the session, but another session still counts the three rows
    // from SetUp.
    EXPECT_EQ(Count("customers"), "3\n");
    session.Commit();
    EXPECT_EQ(Count("customers"), "4\n");
    EXPECT_FALSE(session.HasUncommittedChanges());
    // The row is committed by now, so the rollback has to bring it back, and the outside count
    // stays at 4.
    session.Execute("DELETE FROM customers WHERE id = 4", "10");
    session.Rollback();
    EXPECT_EQ(Count("customers"), "4\n");
    // Creating a table is part of the transaction in both databases. The outside count after the
    // commit gives 0 rows rather than an error, which shows that the table has arrived.
    session.Execute("CREATE TABLE made (a integer)", "10");
    EXPECT_TRUE(session.HasUncommittedChanges());
    session.Commit();
    EXPECT_EQ(Count("made"), "0\n");
    const std::string log = Log();
    EXPECT_NE(log.find("Success.\nCommit changes.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Success.\nRollback changes.\n"), std::string::npos) << log;
    EXPECT_EQ(host.beeps, 0);
    EXPECT_TRUE(session.IsConnected());
}

TEST_P(SqlQuerySession, ErrorsGoIntoTheLogWithABeep) {
    if (IsSkipped())
        return;
    // The state is looked for with PostgreSQL only; for SQLite an error line after the statement
    // is enough.
    const struct {
        const char* sql;
        const char* postgresState;
    } cases[] = {{"SELEC 1", "42601"}, {"SELECT * FROM nosuch", "42P01"}};
    for (const auto& c : cases) {
        host.beeps = 0;
        session.Execute(c.sql, "10");
        const std::string log = Log();
        // The log grows from case to case, so the search runs from the end to find the latest
        // entry. The searches that follow start at that position and cannot match lines of an
        // earlier case.
        const size_t query = log.rfind(std::string("[Query]\r\n ") + c.sql + "\n[Error] ");
        EXPECT_NE(query, std::string::npos) << log;
        if (GetParam().postgres) {
            EXPECT_NE(log.find(c.postgresState, query), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("Success.", query), std::string::npos) << log;
        EXPECT_EQ(host.beeps, 1);
        EXPECT_EQ(host.shown, "log");
        EXPECT_TRUE(session.IsConnected());
        // After an error PostgreSQL can refuse all further statements until the transaction is
        // rolled back, which would spoil the next case and the query after the loop.
        session.Rollback();
    }
    session.Execute("SELECT name FROM customers WHERE id = 1", "10");
    EXPECT_EQ(Rows(), "ann\n");
}

TEST_P(SqlQuerySession, AFailedConnectShowsItsErrorsAtOnce) {
    if (IsSkipped())
        return;
    // Swapping the definition does not connect yet; the failure belongs to Connect. The statuses
    // are cleared after the swap so that the list below holds those of Connect alone.
    session.ResetDataSource(Definition(corvane::test::kBadSqliteDsn));
    host.statuses.clear();
    session.Connect();
    EXPECT_EQ(host.statuses, (std::vector<std::string>{"Connecting...", "Failed."}));
    EXPECT_FALSE(session.IsConnected());
    EXPECT_NE(Log().find("[Error] "), std::string::npos) << Log();
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(host.shown, "log");
    // The next execution runs nothing and shows nothing stale.
    host.beeps = 0;
    session.Execute("SELECT 1", "10");
    EXPECT_EQ(Log().find("[Query]"), std::string::npos) << Log();
}

TEST_P(SqlQuerySession, WorkIsNeverEndedWithoutAsking) {
    if (IsSkipped())
        return;
    const CDSPref same = Definition(login_.dsn);
    // Only queries ran: nothing to ask.
    session.Execute("SELECT id FROM customers", "10");
    EXPECT_TRUE(session.ResetDataSource(same));
    EXPECT_EQ(host.asked, 0);
    // Cancel keeps the connection and the open insert, which the outside count cannot see, so it
    // stays at 3. No drops the insert, and the count is 3 again. Yes commits it, which gives 4. In
    // the last two cases the session is left disconnected, even though the new definition is the
    // same, and the next Execute connects again.
    const struct {
        int answer;
        bool replaced;
        const char* count;
    } cases[] = {
        {IDCANCEL, false, "3\n"},
        {IDNO, true, "3\n"},
        {IDYES, true, "4\n"},
    };
    for (const auto& c : cases) {
        session.Execute("INSERT INTO customers VALUES (4, 'dee', 'Rome')", "10");
        host.answer = c.answer;
        EXPECT_EQ(session.ResetDataSource(same), c.replaced ? TRUE : FALSE);
        EXPECT_EQ(session.IsConnected(), c.replaced ? FALSE : TRUE);
        EXPECT_EQ(Count("customers"), c.count);
        if (!c.replaced) {
            EXPECT_TRUE(session.HasUncommittedChanges());
            // Frees id 4, a primary key, for the next case's insert.
            session.Rollback();
        }
    }
    // One question per case. The reset after a mere query and the explicit rollback asked nothing.
    EXPECT_EQ(host.asked, 3);
    // An action of another data source asks too; kept work keeps the action's SQL out.
    session.Execute("INSERT INTO customers VALUES (5, 'eve', 'Oslo')", "10");
    TCustomSpecification action;
    const CText sql("SELECT 1");
    action.SetCustomSQL(&sql);
    const CDSPref other = Definition(corvane::test::kBadSqliteDsn);
    // Writes the other data source into the action, so that loading its SQL means leaving the
    // current connection.
    CDSPref::ToSourceSpecification(&other, &action);
    host.answer = IDCANCEL;
    CString text("before");
    // On Cancel the whole step is given up: the text, the connection and the definition all stay
    // as they were.
    EXPECT_FALSE(session.LoadActionSQL(&action, text));
    EXPECT_EQ(std::string(text), "before");
    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(std::string(session.GetDefinition().m_strHost), login_.dsn);
    host.answer = IDNO;
    // Succeeds with a data source that cannot be connected to, so fetching the action's own SQL
    // does not depend on a connection.
    EXPECT_TRUE(session.LoadActionSQL(&action, text));
    EXPECT_EQ(std::string(session.GetDefinition().m_strHost), corvane::test::kBadSqliteDsn);
    // Customer 4 was committed by the Yes case and customer 5 is dropped by the No, which leaves
    // four. The two attempts to load the action bring the questions to five.
    EXPECT_EQ(Count("customers"), "4\n");
    EXPECT_EQ(host.asked, 5);
}

TEST_P(SqlQuerySession, AnActionsSqlIsGeneratedAndRuns) {
    if (IsSkipped())
        return;
    TCustomSpecification action;
    action.SetName(CText("TopOrders"));
    const CText sql("SELECT id FROM orders WHERE total > 6 ORDER BY id");
    action.SetCustomSQL(&sql);
    const CDSPref definition = Definition(login_.dsn);
    CDSPref::ToSourceSpecification(&definition, &action);
    CString text;
    EXPECT_TRUE(session.LoadActionSQL(&action, text));
    EXPECT_EQ(std::string(text), "SELECT id FROM orders WHERE total > 6 ORDER BY id");
    // The blank after the opening quotation mark is part of the logged text.
    EXPECT_NE(Log().find("This SQL has been generated by the action \" TopOrders\" :\n" +
                         std::string(text) + "\n"),
              std::string::npos)
        << Log();
    session.Execute(text, "10");
    // Orders 11 and 15 have totals of 7 and 9. Order 12 has a NULL total, which no comparison
    // matches.
    EXPECT_EQ(Rows(), "11\n15\n");
    EXPECT_EQ(session.LoadActionSQL(nullptr, text), FALSE);
}

TEST_P(SqlQuerySession, AFailedCommitIsReportedNotCelebrated) {
    if (IsSkipped() || !GetParam().postgres)
        return;
    // A deferred constraint is checked at the commit and not at the insert. So the insert of
    // parent 99, which no customer has, succeeds, and the commit is the step that fails.
    Outside("CREATE TABLE child (parent integer REFERENCES customers (id) DEFERRABLE INITIALLY "
            "DEFERRED);\n");
    session.Execute("INSERT INTO child VALUES (99)", "10");
    // Remembers the length of the log so that only what Commit adds is examined. This relies on
    // the earlier texts still being in the log.
    const size_t before = Log().size();
    session.Commit();
    const std::string added = Log().substr(before);
    EXPECT_NE(added.find("[Error] "), std::string::npos) << added;
    EXPECT_NE(added.find("23503"), std::string::npos) << added;
    EXPECT_EQ(added.find("Commit changes."), std::string::npos) << added;
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(Count("child"), "0\n");
    // The failed commit has ended the transaction, and the session must be able to run the next
    // statement without an explicit rollback.
    session.Execute("SELECT count(*) FROM child", "10");
    EXPECT_EQ(Rows(), "0\n");
}

TEST_P(SqlQuerySession, ALostConnectionFailsAndConnectsAgain) {
    if (IsSkipped() || !GetParam().postgres)
        return;
    // The odd text marks this connection: PostgreSQL lists each connection's latest statement in
    // pg_stat_activity, where the next step finds it.
    session.Execute("SELECT 'marker_of_the_lost'", "10");
    // Without a live connection there would be nothing to cut off, and the checks below would
    // prove nothing.
    ASSERT_TRUE(session.IsConnected());
    // The terminating statement contains the marker as well, so it has to exclude its own
    // connection by pid.
    Outside("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE query LIKE "
            "'%marker_of_the_lost%' AND pid <> pg_backend_pid();\n");
    host.statuses.clear();
    host.beeps = 0;
    // The loss shows up only when the next statement runs. That statement fails with a message and
    // one beep and is not repeated on a new connection; the Execute after it connects again.
    session.Execute("SELECT 2", "10");
    EXPECT_FALSE(session.IsConnected());
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.back(), "Failed.");
    EXPECT_NE(Log().find("The connection to the data source was lost."), std::string::npos)
        << Log();
    EXPECT_EQ(host.beeps, 1);
    session.Execute("SELECT 3", "10");
    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(Rows(), "3\n");
}

#ifdef ORACLE_STAND_IN
// Built only when ORACLE_STAND_IN is defined, like the header that its base class needs.
class SqlQueryOracle : public corvane::test::OracleTest {};

TEST_F(SqlQueryOracle, ADataSourceThatAsksForALoginGetsTheDialog) {
    RecordingHost host;
    CSQLQuerySession session(&host);
    CDSPref definition;
    definition.m_dwKind = MakeTypeCode("oci ");
    definition.m_strName = "prod";
    definition.m_strHost = "orcl";
    definition.m_bAskEachTime = TRUE;
    session.SetDefinition(definition);
    session.CreateDataSource(definition);
    // Having a connection object is not the same as being connected: the data source exists here
    // before any login.
    ASSERT_TRUE(session.HasConnection());
    // Cancel: nothing shown, nothing connected.
    session.Connect();
    // The dialog shows the data source's name and not its host. It comes before "Connecting...",
    // so a cancelled login leaves no status behind.
    EXPECT_EQ(host.logins, std::vector<std::string>{"prod"});
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_FALSE(session.IsConnected());
    host.loginAnswer = IDOK;
    host.loginUser = "scott";
    host.loginPassword = "tiger";
    session.Connect();
    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(host.statuses, (std::vector<std::string>{"Connecting...", "Connected."}));
    // The login typed in goes into the session's own definition, while the flag to ask each time
    // stays set because the dialog returned FALSE for remember.
    EXPECT_EQ(std::string(session.GetDefinition().m_strUID), "scott");
    EXPECT_TRUE(session.GetDefinition().m_bAskEachTime);
    session.Execute("SELECT ENAME FROM EMP", "10");
    EXPECT_EQ(host.beeps, 0);
    // A definition that remembers its login connects without asking.
    definition.m_bAskEachTime = FALSE;
    definition.m_strUID = "scott";
    definition.m_strPWD = "tiger";
    // Only a query has run, so the swap needs no question; the host would answer Cancel and the
    // old definition would stay.
    session.ResetDataSource(definition);
    session.Connect();
    EXPECT_TRUE(session.IsConnected());
    // The cancelled and the accepted login make two; the last Connect used the stored one.
    EXPECT_EQ(host.logins.size(), 2u);
}
#endif

}  // namespace
}  // namespace corvane::dbeditors
