#include "studio/shell/core/sample_data_source.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/registry/locations.h"

// unixODBC's own answer to where it reads the user's and the system's odbc.ini (the user's is in
// the account's home, not $HOME's). Exported by libodbcinst; its header declares them only for
// the library's own sources.
extern "C" BOOL _odbcinst_UserINI(char* pszFileName, BOOL bVerify);
extern "C" BOOL _odbcinst_SystemINI(char* pszFileName, BOOL bVerify);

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

// The sample data source as one of the two odbc.ini files holds it.
struct SampleEntry {
    bool exists = false;
    std::string driver;
    std::string database;
};

std::string EntryValue(const char* key) {
    char value[4096] = {};
    SQLGetPrivateProfileString(kSampleDataSourceName, key, "", value,
                               static_cast<int>(sizeof value), "odbc.ini");
    return value;
}

// The entry in the user's file (ODBC_USER_DSN) or the system's (ODBC_SYSTEM_DSN); a section
// counts when it has any key.
SampleEntry ReadEntry(UWORD mode) {
    SQLSetConfigMode(mode);
    SampleEntry entry;
    char keys[512] = {};
    const int length = SQLGetPrivateProfileString(kSampleDataSourceName, nullptr, "", keys,
                                                  static_cast<int>(sizeof keys), "odbc.ini");
    entry.exists = length > 0 && keys[0] != '\0';
    if (entry.exists) {
        entry.driver = EntryValue("Driver");
        entry.database = EntryValue("Database");
    }
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return entry;
}

// Whether the entry is of the kind the studio writes (the sample driver, an absolute path) and
// its database file is gone. A file behind a folder that cannot be searched is not gone.
bool NamesMissingDatabase(const SampleEntry& entry) {
    if (strcasecmp(entry.driver.c_str(), kSampleDriverName) != 0 || entry.database.empty() ||
        entry.database[0] != '/')
        return false;
    struct stat info;
    return stat(entry.database.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string IniPath(BOOL (*where)(char*, BOOL)) {
    char path[4096 + 64] = {};
    return where(path, 0) ? std::string(path) : std::string("odbc.ini");
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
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
        // Appended in place: "std::string(...) + ..." sets off a false bounds warning in GCC 12.
        std::string connection("DRIVER={");
        connection.append(kSampleDriverName).append("};Database=").append(path);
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

// The sample database at its place, made when missing. False when it cannot be made.
bool EnsureSampleDatabase(const std::string& path) {
    if (FileExists(path))
        return true;
    if (!corvane::EnsureDirectory(corvane::DataDir()))
        return false;
    // Built under another name and moved into place, so that a start interrupted half-way
    // leaves no file that a later start would take for a finished database.
    const std::string building = path + ".new";
    unlink(building.c_str());
    if (!CreateSampleDatabase(building) || rename(building.c_str(), path.c_str()) != 0) {
        unlink(building.c_str());
        return false;
    }
    return true;
}

// Points the user entry at the database (making the entry when there is none); true when the
// file then says so.
bool WriteUserEntry(const std::string& path, bool withDriver) {
    SQLSetConfigMode(ODBC_USER_DSN);
    const bool written =
        (!withDriver || SQLWriteDSNToIni(kSampleDataSourceName, kSampleDriverName)) &&
        SQLWritePrivateProfileString(kSampleDataSourceName, "Database", path.c_str(), "odbc.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return written && ReadEntry(ODBC_USER_DSN).database == path;
}

}  // namespace

std::string SampleDatabasePath() {
    return corvane::DataDir() + "/" + kSampleDatabaseFileName;
}

bool EnsureSampleDataSource(std::string* problem) {
    std::string unused;
    std::string& said = problem != nullptr ? *problem : unused;
    const std::string path = SampleDatabasePath();
    const std::string name = Quoted(kSampleDataSourceName);

    // The user's file comes first: the driver manager reads an entry there before the system's.
    const SampleEntry user = ReadEntry(ODBC_USER_DSN);
    if (user.exists) {
        if (!NamesMissingDatabase(user))
            return true;
        if (EnsureSampleDatabase(path) && WriteUserEntry(path, false))
            return true;
        said = "the data source " + name + " in " + IniPath(_odbcinst_UserINI) +
               " names the database " + user.database + ", which does not exist, and no new " +
               "sample database could be made at " + path + " and named there.";
        return false;
    }
    const SampleEntry system = ReadEntry(ODBC_SYSTEM_DSN);
    if (system.exists) {
        if (!NamesMissingDatabase(system))
            return true;
        said = "the data source " + name + " in " + IniPath(_odbcinst_SystemINI) +
               " names the database " + system.database + ", which does not exist.";
        return false;
    }

    if (!EnsureSampleDatabase(path)) {
        said = "the sample database cannot be made at " + path + ".";
        return false;
    }
    if (!WriteUserEntry(path, true)) {
        said =
            "the data source " + name + " cannot be written to " + IniPath(_odbcinst_UserINI) + ".";
        return false;
    }
    return true;
}
