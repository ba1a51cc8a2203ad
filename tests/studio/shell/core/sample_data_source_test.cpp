#include "studio/shell/core/sample_data_source.h"

#include <unistd.h>

// The driver manager's headers name some types as the window layer does.
#define HWND OdbcHWND
#define HINSTANCE OdbcHINSTANCE
#define ULONG OdbcULONG
#define WCHAR OdbcWCHAR
#define LPWSTR OdbcLPWSTR
#define LPCWSTR OdbcLPCWSTR
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#undef HWND
#undef HINSTANCE
#undef ULONG
#undef WCHAR
#undef LPWSTR
#undef LPCWSTR

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/odbc_data_source.h"
#include "platform/registry/locations.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

constexpr const char* kDriverPath = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The driver manager's ini files of this test process, pointed at before any ODBC call.
const std::string& IniFolder() {
    static const std::string folder = [] {
        std::string made = MakeTempDir("odbc");
        WriteFile(made + "/odbcinst.ini", std::string("[SQLite3]\nDriver=") + kDriverPath + "\n");
        setenv("ODBCSYSINI", made.c_str(), 1);
        setenv("ODBCINI", (made + "/user-odbc.ini").c_str(), 1);
        return made;
    }();
    return folder;
}

std::string UserIni() {
    return IniFolder() + "/user-odbc.ini";
}

// Writes one of the ini files behind the driver manager's back. It keeps the values it read for
// some seconds, and drops them at any write through it: one to a file of its own here.
void WriteIni(const std::string& path, const std::string& text) {
    WriteFile(path, text);
    SQLWritePrivateProfileString("forget", "cached", "values",
                                 (IniFolder() + "/scratch.ini").c_str());
}

// Rows of a query on a connection the data source opened, columns joined by '|'.
std::vector<std::string> Select(SQLHDBC dbc, const std::string& sql) {
    std::vector<std::string> rows;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
        ADD_FAILURE() << "no statement handle";
        return rows;
    }
    EXPECT_TRUE(SQL_SUCCEEDED(
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
        << sql;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        std::string row;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
            char value[256] = {};
            SQLLEN indicator = 0;
            SQLGetData(stmt, c, SQL_C_CHAR, value, sizeof value, &indicator);
            row += (c > 1 ? "|" : "") + std::string(indicator == SQL_NULL_DATA ? "" : value);
        }
        rows.push_back(row);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
}

void RunStatement(SQLHDBC dbc, const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)));
    EXPECT_TRUE(SQL_SUCCEEDED(
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
        << sql;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

std::unique_ptr<TODBCDataSource> OpenSample() {
    CText name(kSampleDataSourceName);
    auto source = std::make_unique<TODBCDataSource>(nullptr, &name, nullptr);
    source->SetLogin(CText(""), CText(""));
    return source;
}

class SampleDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteIni(IniFolder() + "/odbc.ini", "");
        WriteIni(UserIni(), "");
        unlink(SampleDatabasePath().c_str());
    }
};

TEST_F(SampleDataSourceTest, FirstStartMakesDatabaseAndDataSource) {
    ASSERT_TRUE(EnsureSampleDataSource());
    EXPECT_EQ(access(SampleDatabasePath().c_str(), R_OK), 0);
    const std::string ini = ReadFile(UserIni());
    EXPECT_NE(ini.find(std::string("[") + kSampleDataSourceName + "]"), std::string::npos) << ini;
    EXPECT_NE(ini.find(SampleDatabasePath()), std::string::npos) << ini;
    EXPECT_NE(ini.find(kSampleDriverName), std::string::npos) << ini;
    EXPECT_EQ(access((SampleDatabasePath() + ".new").c_str(), F_OK), -1);

    auto source = OpenSample();
    ASSERT_EQ(source->Connect(false), 0);
    EXPECT_EQ(Select(source->GetConnectionHandle(), "SELECT COUNT(*) AS total FROM products"),
              std::vector<std::string>{"5"});
    EXPECT_EQ(Select(source->GetConnectionHandle(),
                     "SELECT name, category FROM products WHERE category = 'Lighting' ORDER BY id"),
              (std::vector<std::string>{"Desk lamp|Lighting", "Floor lamp|Lighting"}));
    // The examples join each product to its category.
    EXPECT_EQ(Select(source->GetConnectionHandle(),
                     "SELECT p.name FROM products p JOIN categories c ON p.category = c.name "
                     "WHERE c.department = 'Home' ORDER BY p.id"),
              (std::vector<std::string>{"Desk lamp", "Floor lamp"}));
    source->Disconnect(0);
}

TEST_F(SampleDataSourceTest, LaterStartKeepsDataSourceAndRows) {
    ASSERT_TRUE(EnsureSampleDataSource());
    {
        auto source = OpenSample();
        ASSERT_EQ(source->Connect(false), 0);
        RunStatement(
            source->GetConnectionHandle(),
            "INSERT INTO products (id, name, category, price) VALUES (6, 'Rug', 'Textiles', 59)");
        source->Disconnect(0);
    }
    const std::string ini = ReadFile(UserIni());

    ASSERT_TRUE(EnsureSampleDataSource());
    EXPECT_EQ(ReadFile(UserIni()), ini);
    auto source = OpenSample();
    ASSERT_EQ(source->Connect(false), 0);
    EXPECT_EQ(Select(source->GetConnectionHandle(), "SELECT name FROM products WHERE id = 6"),
              std::vector<std::string>{"Rug"});
    source->Disconnect(0);
}

TEST_F(SampleDataSourceTest, ExistingDataSourceIsKept) {
    const std::string elsewhere = MakeTempDir("elsewhere") + "/own.db";
    WriteFile(elsewhere, "");
    const std::string ini = std::string("[") + kSampleDataSourceName +
                            "]\nDriver=SQLite3\nDatabase=" + elsewhere + "\n";
    WriteIni(UserIni(), ini);

    ASSERT_TRUE(EnsureSampleDataSource());
    EXPECT_EQ(ReadFile(UserIni()), ini);
    EXPECT_EQ(access(SampleDatabasePath().c_str(), F_OK), -1);
}

TEST_F(SampleDataSourceTest, ExistingDatabaseFileIsKept) {
    ASSERT_TRUE(corvane::EnsureDirectory(corvane::DataDir()));
    WriteFile(SampleDatabasePath(), "");  // an empty file is a valid, empty SQLite database

    ASSERT_TRUE(EnsureSampleDataSource());
    EXPECT_EQ(ReadFile(SampleDatabasePath()), "");
    EXPECT_NE(ReadFile(UserIni()).find(SampleDatabasePath()), std::string::npos);
}

TEST_F(SampleDataSourceTest, FailedDatabaseMakesNoDataSource) {
    // A folder where the database is built: the driver cannot open it.
    ASSERT_TRUE(corvane::EnsureDirectory(SampleDatabasePath() + ".new"));

    EXPECT_FALSE(EnsureSampleDataSource());
    rmdir((SampleDatabasePath() + ".new").c_str());
    EXPECT_EQ(access(SampleDatabasePath().c_str(), F_OK), -1);
    EXPECT_EQ(ReadFile(UserIni()).find(kSampleDataSourceName), std::string::npos);

    EXPECT_TRUE(EnsureSampleDataSource());
}

// A studio started once with another settings folder, since removed, made the entry naming its
// database there; the user's own studio then finds the entry and a database that is gone.
TEST_F(SampleDataSourceTest, AnEntryLeftByAnotherHomeSinceRemovedIsMended) {
    const char* const home = std::getenv("CORVANE_HOME");
    ASSERT_NE(home, nullptr);
    const std::string ownHome = home;
    for (const bool ownDatabase : {false, true}) {
        SCOPED_TRACE(ownDatabase ? "the user's sample database is there" : "no sample database");
        SetUp();
        if (ownDatabase) {
            ASSERT_TRUE(EnsureSampleDataSource());
            auto source = OpenSample();
            ASSERT_EQ(source->Connect(false), 0);
            RunStatement(source->GetConnectionHandle(),
                         "INSERT INTO products (id, name, category, price) VALUES "
                         "(6, 'Rug', 'Textiles', 59)");
            source->Disconnect(0);
            WriteIni(UserIni(), "");
        }
        // The user's other entries, one of them naming a missing file too, are not the studio's.
        const std::string other = MakeTempDir("other-home");
        const std::string users = "[Mine]\nDriver=SQLite3\nDatabase=" + other +
                                  "/mine.db\n\n[Server]\nDriver=" +
                                  "PostgreSQL Unicode\nServername=db.example\nDatabase=sales\n";
        WriteIni(UserIni(), users);
        setenv("CORVANE_HOME", other.c_str(), 1);
        const bool madeThere = EnsureSampleDataSource();
        setenv("CORVANE_HOME", ownHome.c_str(), 1);
        ASSERT_TRUE(madeThere);
        ASSERT_NE(ReadFile(UserIni()).find(other + "/samples.db"), std::string::npos);
        std::filesystem::remove_all(other);

        std::string problem;
        ASSERT_TRUE(EnsureSampleDataSource(&problem)) << problem;
        EXPECT_EQ(problem, "");
        const std::string ini = ReadFile(UserIni());
        EXPECT_NE(ini.find(std::string("[") + kSampleDataSourceName +
                           "]\nDriver=SQLite3\nDatabase=" + SampleDatabasePath() + "\n"),
                  std::string::npos)
            << ini;
        EXPECT_EQ(ini.find(other + "/samples.db"), std::string::npos) << ini;
        EXPECT_NE(ini.find(users), std::string::npos) << ini;

        auto source = OpenSample();
        ASSERT_EQ(source->Connect(false), 0);
        EXPECT_EQ(Select(source->GetConnectionHandle(), "SELECT COUNT(*) AS total FROM products"),
                  std::vector<std::string>{ownDatabase ? "6" : "5"});
        source->Disconnect(0);
    }
}

// Entries the studio does not write, or whose database is there, are kept as they are.
TEST_F(SampleDataSourceTest, EntriesNotOfTheStudiosKindAreKept) {
    const std::string section = std::string("[") + kSampleDataSourceName + "]\n";
    const std::string entries[] = {
        section + "Driver=PostgreSQL Unicode\nServername=db.example\nDatabase=samples\n",
        section + "Driver=SQLite3\nDatabase=relative-folder/samples.db\n",
        section + "Driver=SQLite3\n",
    };
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        SetUp();
        WriteIni(UserIni(), entry);
        EXPECT_TRUE(EnsureSampleDataSource());
        EXPECT_EQ(ReadFile(UserIni()), entry);
        EXPECT_EQ(access(SampleDatabasePath().c_str(), F_OK), -1);
    }
}

// What cannot be mended is told, with the file that holds the entry: a system entry is never
// written, and a user entry stays as it was when no new database can be made.
TEST_F(SampleDataSourceTest, AnEntryThatCannotBeMendedIsReported) {
    const std::string gone = MakeTempDir("removed") + "/gone/samples.db";
    const std::string entry =
        std::string("[") + kSampleDataSourceName + "]\nDriver=SQLite3\nDatabase=" + gone + "\n";
    const struct {
        bool system;
        const char* file;
    } cases[] = {{true, "/odbc.ini"}, {false, "/user-odbc.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        WriteIni(IniFolder() + c.file, entry);
        if (!c.system) {
            // A folder where the database is built: the driver cannot open it.
            ASSERT_TRUE(corvane::EnsureDirectory(SampleDatabasePath() + ".new"));
        }
        std::string problem;
        EXPECT_FALSE(EnsureSampleDataSource(&problem));
        rmdir((SampleDatabasePath() + ".new").c_str());
        EXPECT_NE(problem.find(std::string("\"") + kSampleDataSourceName + "\" in " + IniFolder() +
                               c.file + " names the database " + gone + ", which does not exist"),
                  std::string::npos)
            << problem;
        if (!c.system) {
            EXPECT_NE(problem.find(SampleDatabasePath()), std::string::npos) << problem;
        }
        EXPECT_EQ(ReadFile(IniFolder() + c.file), entry);
        EXPECT_EQ(ReadFile(UserIni()), c.system ? "" : entry);
    }
}

}  // namespace
