#include "studio/shell/core/sample_data_source.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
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
        WriteFile(IniFolder() + "/odbc.ini", "");
        WriteFile(UserIni(), "");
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
    const std::string ini = std::string("[") + kSampleDataSourceName +
                            "]\nDriver=SQLite3\nDatabase=" + elsewhere + "\n";
    WriteFile(UserIni(), ini);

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

}  // namespace
