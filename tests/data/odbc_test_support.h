#pragma once
// The ODBC set-up of the tests: the driver manager is pointed at an odbcinst.ini and odbc.ini of
// this test process (ODBCSYSINI and ODBCINI in a temporary folder, set before the first ODBC
// call), with the SQLite driver's data sources always there, and the PostgreSQL and MariaDB data
// sources added once their private test servers run (tests/support/test_postgres.h,
// tests/support/test_mariadb.h). Every test program that
// includes this header gets the files before its first test. The helpers open data
// sources on the studio's road or a request's, run statements and fetch results as the studio's
// SQL window does.
//
// Used from the test's own thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/odbc_data_source.h"
#include "data_source_test_support.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/test_mariadb.h"
#include "support/test_postgres.h"
#include "support/text_string.h"
#include "text_cases.h"

namespace corvane::test {

constexpr const char* kSqliteDriverPath = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr const char* kPostgresDriverPath = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
constexpr const char* kPostgresAnsiDriverPath = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so";

// MariaDB Connector/ODBC: its usual place, else where its package put it, else the driver the
// system's odbcinst.ini names. The usual place is looked at first: every test process of the
// programs that use these data sources asks, and asking the package database costs more than
// many a test.
inline const std::string& MariaDbDriverPath() {
    static const std::string path = [] {
        const std::string library = "/libmaodbc.so";
        const std::string usual = std::string("/usr/lib/x86_64-linux-gnu/odbc") + library;
        if (access(usual.c_str(), R_OK) == 0)
            return usual;
        std::string files;
        if (RunCommand("dpkg-query -L odbc-mariadb 2>/dev/null", &files) == 0) {
            size_t start = 0;
            while (start < files.size()) {
                size_t end = files.find('\n', start);
                if (end == std::string::npos)
                    end = files.size();
                const std::string line = files.substr(start, end - start);
                if (line.size() > library.size() &&
                    line.compare(line.size() - library.size(), library.size(), library) == 0) {
                    return line;
                }
                start = end + 1;
            }
        }
        std::string listed;
        if (RunCommand(
                "env -u ODBCSYSINI -u ODBCINI odbcinst -q -d -n 'MariaDB Unicode' 2>/dev/null",
                &listed) == 0) {
            const size_t at = listed.find("\nDriver=");
            if (at != std::string::npos) {
                std::string driver = listed.substr(at + 8, listed.find('\n', at + 8) - at - 8);
                if (!driver.empty() && driver[0] != '/') {
                    const std::string odbc = kSqliteDriverPath;
                    driver = odbc.substr(0, odbc.rfind('/') + 1) + driver;
                }
                if (!driver.empty())
                    return driver;
            }
        }
        return usual;
    }();
    return path;
}

// The data sources of the tests.
constexpr const char* kSqliteDsn = "corvane_lite";
constexpr const char* kBadSqliteDsn = "corvane_lite_missing";  // its database cannot be made
constexpr const char* kPostgresDsn = "corvane_pg";
constexpr const char* kPostgresAnsiDsn = "corvane_pg_ansi";  // psqlODBC's ANSI driver
constexpr const char* kMariaDbDsn = "corvane_maria";
// The connector's character set named latin1 by the data source, as a user's may.
constexpr const char* kMariaDbLatin1Dsn = "corvane_maria_latin1";
// Sessions whose literals read a backslash otherwise than the server's default: PostgreSQL with
// standard_conforming_strings off (a backslash escapes), MariaDB with NO_BACKSLASH_ESCAPES (a
// backslash is plain).
constexpr const char* kPostgresBackslashDsn = "corvane_pg_backslash";
constexpr const char* kMariaDbPlainBackslashDsn = "corvane_maria_plain_backslash";

class ODBCTestConfig {
public:
    // The folder of the ini files, written on the first call.
    static const std::string& Folder() {
        static const std::string folder = [] {
            std::string made = MakeTempDir("odbc");
            WriteFile(made + "/odbcinst.ini",
                      std::string("[CorvaneSQLite]\nDriver=") + kSqliteDriverPath +
                          "\n\n[CorvanePostgreSQL]\nDriver=" + kPostgresDriverPath +
                          "\n\n[CorvanePostgreSQLAnsi]\nDriver=" + kPostgresAnsiDriverPath +
                          "\n\n[CorvaneMariaDB]\nDriver=" + MariaDbDriverPath() + "\n");
            WriteFile(made + "/user-odbc.ini", "");
            setenv("ODBCSYSINI", made.c_str(), 1);
            setenv("ODBCINI", (made + "/user-odbc.ini").c_str(), 1);
            return made;
        }();
        return folder;
    }

    static std::string SqliteDatabase() { return Folder() + "/lite.db"; }

    // Writes odbc.ini; the PostgreSQL and MariaDB entries once their servers are known.
    static void WriteDataSources(const PostgresServer* server) {
        if (server != nullptr) {
            KnownServer() = server;
        }
        server = KnownServer();
        const MariaDbServer* maria = KnownMariaDb();
        std::string ini = std::string("[") + kSqliteDsn +
                          "]\nDriver=CorvaneSQLite\nDatabase=" + SqliteDatabase() + "\n\n[" +
                          kBadSqliteDsn +
                          "]\nDriver=CorvaneSQLite\nDatabase=/nonexistent-folder/none.db\n";
        if (server != nullptr) {
            ini += PostgresSection(kPostgresDsn, "CorvanePostgreSQL", *server) +
                   PostgresSection(kPostgresAnsiDsn, "CorvanePostgreSQLAnsi", *server) +
                   PostgresSection(kPostgresBackslashDsn, "CorvanePostgreSQL", *server) +
                   "ConnSettings=SET standard_conforming_strings = off\n";
        }
        if (maria != nullptr) {
            ini += MariaDbSection(kMariaDbDsn, *maria, "") +
                   MariaDbSection(kMariaDbLatin1Dsn, *maria, "latin1") +
                   MariaDbSection(kMariaDbPlainBackslashDsn, *maria, "") +
                   "InitStmt=SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')\n";
        }
        WriteFile(Folder() + "/odbc.ini", ini + ExtraSections());
    }

    // The odbc.ini section of a PostgreSQL data source.
    static std::string PostgresSection(const std::string& dsn, const std::string& driver,
                                       const PostgresServer& server) {
        return "\n[" + dsn + "]\nDriver=" + driver + "\nServername=" + server.host +
               "\nPort=" + server.port + "\nDatabase=" + server.database + "\n";
    }

    // The odbc.ini section of a MariaDB data source; charset names the connector's character
    // set when not empty.
    static std::string MariaDbSection(const std::string& dsn, const MariaDbServer& server,
                                      const std::string& charset) {
        return "\n[" + dsn + "]\nDriver=CorvaneMariaDB\nServer=" + server.host +
               "\nPort=" + server.port + "\nDatabase=" + server.database +
               (charset.empty() ? "" : "\nCHARSET=" + charset) + "\n";
    }

    // Adds a data source section of a test's own (a server of its own) and rewrites odbc.ini.
    static void AddDataSource(const std::string& section) {
        EnsureSqlite();
        ExtraSections() += section;
        WriteDataSources(nullptr);
    }

    static const PostgresServer*& KnownServer() {
        static const PostgresServer* server = nullptr;
        return server;
    }

    static const MariaDbServer*& KnownMariaDb() {
        static const MariaDbServer* server = nullptr;
        return server;
    }

    static std::string& ExtraSections() {
        static std::string sections;
        return sections;
    }

    // Makes sure the SQLite data sources exist.
    static void EnsureSqlite() {
        static const bool written = [] {
            WriteDataSources(nullptr);
            return true;
        }();
        (void)written;
    }

    // The PostgreSQL server with its data source, or null with the reason.
    static const PostgresServer* EnsurePostgres(std::string* why) {
        Folder();
        // Share the initialised cluster with the other test programs of this build.
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            std::string path(exe, static_cast<size_t>(n));
            setenv("CORVANE_PG_TEMPLATE_CACHE",
                   (path.substr(0, path.rfind('/')) + "/postgres-template").c_str(), 0);
        }
        const PostgresServer* server = TestPostgres::Get(why);
        static bool written = false;
        if (server != nullptr && !written) {
            WriteDataSources(server);
            written = true;
        }
        return server;
    }

    // The MariaDB server with its data sources, or null with the reason.
    static const MariaDbServer* EnsureMariaDb(std::string* why) {
        Folder();
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            std::string path(exe, static_cast<size_t>(n));
            setenv("CORVANE_MARIADB_TEMPLATE_CACHE",
                   (path.substr(0, path.rfind('/')) + "/mariadb-template").c_str(), 0);
        }
        const MariaDbServer* server = TestMariaDb::Get(why);
        if (server != nullptr && KnownMariaDb() == nullptr) {
            KnownMariaDb() = server;
            WriteDataSources(nullptr);
        }
        return server;
    }
};

// The driver manager reads where its ini files are once, at its first use: the files of the
// test process are put in place before any test runs.
class ODBCTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ODBCTestConfig::EnsureSqlite(); }
};

inline const bool kODBCTestEnvironmentRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new ODBCTestEnvironment);
    return true;
}();

// A driver the parameterised tests run on; dsn names another data source of its server than
// the usual one (one whose sessions read literals otherwise).
struct ODBCDriver {
    const char* label;
    bool postgres;
    bool mariadb = false;
    const char* dsn = nullptr;
};

inline void PrintTo(const ODBCDriver& driver, std::ostream* out) {
    *out << driver.label;
}

inline const ODBCDriver kSqliteDriver{"SQLite", false};
inline const ODBCDriver kPostgresDriver{"PostgreSQL", true};
inline const ODBCDriver kMariaDbDriver{"MariaDB", false, true};
inline const ODBCDriver kPostgresBackslashDriver{"PostgreSQLBackslashEscapes", true, false,
                                                 kPostgresBackslashDsn};
inline const ODBCDriver kMariaDbPlainBackslashDriver{"MariaDBNoBackslashEscapes", false, true,
                                                     kMariaDbPlainBackslashDsn};

// What a data source needs to log in on the driver: name, user and password.
struct ODBCLogin {
    std::string dsn;
    std::string user;
    std::string password;
};

inline std::string RunSqlOutside(const PostgresServer* server, const std::string& sql,
                                 bool utf8Client = false);
inline std::string RunSqlOutside(const MariaDbServer& server, const std::string& sql);

// A test on one driver: the SQLite database ready, the server started when the driver has one,
// and the login of the driver's data source. Derived fixtures call PrepareDriver first in SetUp
// and return when IsSkipped() (only when the server cannot be started, with the reason).
class ODBCDriverTest : public ::testing::TestWithParam<ODBCDriver> {
protected:
    void PrepareDriver() {
        ODBCTestConfig::EnsureSqlite();
        std::string why;
        if (GetParam().mariadb) {
            maria_ = ODBCTestConfig::EnsureMariaDb(&why);
            if (maria_ == nullptr) {
                GTEST_SKIP() << why;
            }
            login_ = {GetParam().dsn != nullptr ? GetParam().dsn : kMariaDbDsn, maria_->user,
                      maria_->password};
            return;
        }
        if (!GetParam().postgres) {
            login_ = {kSqliteDsn, "", ""};
            return;
        }
        server_ = ODBCTestConfig::EnsurePostgres(&why);
        if (server_ == nullptr) {
            GTEST_SKIP() << why;
        }
        login_ = {GetParam().dsn != nullptr ? GetParam().dsn : kPostgresDsn, server_->user,
                  server_->password};
    }

    // Runs SQL through the driver's database's own program (RunSqlOutside).
    std::string Outside(const std::string& sql, bool utf8Client = false) {
        if (maria_ != nullptr) {
            return RunSqlOutside(*maria_, sql);
        }
        return RunSqlOutside(GetParam().postgres ? server_ : nullptr, sql, utf8Client);
    }

    const PostgresServer* server_ = nullptr;
    const MariaDbServer* maria_ = nullptr;
    ODBCLogin login_;
};

inline std::unique_ptr<TODBCDataSource> MakeSource(const ODBCLogin& login,
                                                   TQueryThread* request = nullptr) {
    CText name(login.dsn.c_str());
    auto source = std::make_unique<TODBCDataSource>(request, &name, nullptr);
    source->SetLogin(CText(login.user.c_str()), CText(login.password.c_str()));
    return source;
}

// Runs SQL through the database's own program: psql on the server, or sqlite3 on the test
// database when there is no server. Its output: rows one a line, fields apart by '|'. A failing
// script fails the calling test. utf8Client asks psql for UTF-8 texts.
inline std::string RunSqlOutside(const PostgresServer* server, const std::string& sql,
                                 bool utf8Client) {
    const std::string file = MakeTempDir("sql") + "/script.sql";
    EXPECT_TRUE(WriteFile(file, sql));
    std::string command;
    if (server != nullptr) {
        command = "PGPASSWORD=" + Quoted(server->password) +
                  (utf8Client ? " PGCLIENTENCODING=UTF8" : "") +
                  " psql -X -q -A -t -v ON_ERROR_STOP=1 -h " + server->host + " -p " +
                  server->port + " -U " + server->user + " -d " + server->database + " -f " +
                  Quoted(file) + " 2>&1";
    } else {
        command = "sqlite3 -bail " + Quoted(ODBCTestConfig::SqliteDatabase()) + " < " +
                  Quoted(file) + " 2>&1";
    }
    std::string output;
    EXPECT_EQ(RunCommand(command, &output), 0) << output;
    return output;
}

// Runs SQL through the mariadb program on the server, in UTF-8; its output as RunSqlOutside's:
// rows one a line, fields apart by '|'. The program's own session reads '"' as a name and || as
// a join (ANSI_QUOTES, PIPES_AS_CONCAT), so that one script serves every database; the
// server's default sql_mode, which the studio's connections get, is left alone.
inline std::string RunSqlOutside(const MariaDbServer& server, const std::string& sql) {
    const std::string file = MakeTempDir("sql") + "/script.sql";
    EXPECT_TRUE(WriteFile(file, sql));
    const std::string command = "MYSQL_PWD=" + Quoted(server.password) +
                                " mariadb --no-defaults --protocol=tcp -h " + server.host + " -P " +
                                server.port + " -u " + server.user + " -D " + server.database +
                                " --default-character-set=utf8mb4 -N -B -r " +
                                Quoted(
                                    "--init-command=SET SESSION sql_mode = "
                                    "CONCAT(@@sql_mode, ',ANSI_QUOTES,PIPES_AS_CONCAT')") +
                                " < " + Quoted(file) + " 2>&1";
    std::string output;
    EXPECT_EQ(RunCommand(command, &output), 0) << output;
    for (char& c : output) {
        if (c == '\t') {
            c = '|';
        }
    }
    return output;
}

}  // namespace corvane::test
