#pragma once
// The sample data source and its database, made in the test's own home folder by the studio's
// own first-start routine, with the driver name it expects registered in the test's driver
// manager files; and the sqlite3 program's rows of a query on that database.

#include <string>

#include "studio/shell/core/sample_data_source.h"
#include "support/child_process.h"
#include "support/corvane_home.h"

// Included after the file's other headers, once the driver manager's headers are in under the
// names the window layer leaves them.
#include "data/odbc_test_support.h"

namespace corvane::test {

inline bool MakeSampleDataSource() {
    static const bool made = [] {
        const std::string drivers = ODBCTestConfig::Folder() + "/odbcinst.ini";
        WriteFile(drivers, ReadFile(drivers) + "\n[" + kSampleDriverName + "]\nDriver=" +
                               kSqliteDriverPath + "\n");
        return EnsureSampleDataSource();
    }();
    return made;
}

// What the sqlite3 program prints for the query on the sample database ("|" between fields).
inline std::string SampleSqlite3(const std::string& sql) {
    const std::string script = MakeTempDir("sql") + "/query.sql";
    WriteFile(script, sql + ";\n");
    std::string output;
    if (RunCommand("sqlite3 -bail " + Quoted(SampleDatabasePath()) + " < " + Quoted(script) +
                       " 2>&1",
                   &output) != 0)
        return "error: " + output;
    return output;
}

}  // namespace corvane::test
