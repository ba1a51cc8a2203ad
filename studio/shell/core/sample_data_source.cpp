#include "studio/shell/core/sample_data_source.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/registry/locations.h"

namespace {

// The rows the examples search, list, join, update and count.
constexpr const char* kSampleStatements[] = {
    "CREATE TABLE products (id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, "
    "category VARCHAR(30) NOT NULL, price DECIMAL(10,2), sold INTEGER NOT NULL DEFAULT 1)",
    "INSERT INTO products VALUES (1, 'Oak desk', 'Furniture', 249.00, 1)",
    "INSERT INTO products VALUES (2, 'Desk lamp', 'Lighting', 39.50, 1)",
    "INSERT INTO products VALUES (3, 'Office chair', 'Furniture', 129.90, 1)",
    "INSERT INTO products VALUES (4, 'Floor lamp', 'Lighting', 74.00, 0)",
    "INSERT INTO products VALUES (5, 'Bookcase', 'Furniture', 99.00, 1)",
    // A second table, so that the examples can join.
    "CREATE TABLE categories (name VARCHAR(30) PRIMARY KEY, department VARCHAR(30) NOT NULL)",
    "INSERT INTO categories VALUES ('Furniture', 'Office')",
    "INSERT INTO categories VALUES ('Lighting', 'Home')",
};

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Whether a user or system data source of the name has a section with any key in it.
bool DataSourceSectionExists(const char* name) {
    SQLSetConfigMode(ODBC_BOTH_DSN);
    char keys[512] = {};
    const int length = SQLGetPrivateProfileString(name, nullptr, "", keys,
                                                  static_cast<int>(sizeof keys), "odbc.ini");
    return length > 0 && keys[0] != '\0';
}

// Builds the database at `path` through the driver itself; a file left by a failed attempt is
// removed. Paths holding a connection-string separator are refused.
bool CreateSampleDatabase(const std::string& path) {
    // The path goes into a connection string: a separator in it would add attributes.
    if (path.find_first_of(";{}") != std::string::npos) {
        return false;
    }
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        return false;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool made = false;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        std::string connection = std::string("DRIVER={") + kSampleDriverName + "};Database=" + path;
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr,
                                           reinterpret_cast<SQLCHAR*>(connection.data()),
                                           static_cast<SQLSMALLINT>(connection.size()), out,
                                           sizeof out, &outLength, SQL_DRIVER_NOPROMPT))) {
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            made = SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt));
            for (const char* sql : kSampleStatements) {
                if (!made) {
                    break;
                }
                made = SQL_SUCCEEDED(SQLExecDirect(
                    stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
            }
            if (stmt != SQL_NULL_HSTMT) {
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            }
            made =
                SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, made ? SQL_COMMIT : SQL_ROLLBACK)) &&
                made;
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (!made) {
        unlink(path.c_str());
    }
    return made;
}

}  // namespace

std::string SampleDatabasePath() {
    return corvane::DataDir() + "/" + kSampleDatabaseFileName;
}

bool EnsureSampleDataSource() {
    if (DataSourceSectionExists(kSampleDataSourceName)) {
        return true;
    }
    const std::string path = SampleDatabasePath();
    if (!FileExists(path)) {
        if (!corvane::EnsureDirectory(corvane::DataDir())) {
            return false;
        }
        // Built under another name and moved into place, so that a start interrupted half-way
        // leaves no file that a later start would take for a finished database.
        const std::string building = path + ".new";
        unlink(building.c_str());
        if (!CreateSampleDatabase(building) || rename(building.c_str(), path.c_str()) != 0) {
            unlink(building.c_str());
            return false;
        }
    }
    SQLSetConfigMode(ODBC_USER_DSN);
    const bool written =
        SQLWriteDSNToIni(kSampleDataSourceName, kSampleDriverName) &&
        SQLWritePrivateProfileString(kSampleDataSourceName, "Database", path.c_str(), "odbc.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return written && DataSourceSectionExists(kSampleDataSourceName);
}
