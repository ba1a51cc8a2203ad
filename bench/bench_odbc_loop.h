#pragma once
// The bare ODBC loop the data benchmarks measure against: SQLExecDirect, then SQLFetch and
// SQLGetData of every column into fixed buffers, with nothing kept. Include it after the window
// layer's headers, as the driver manager's headers name some types as that layer does.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#define HWND OdbcHWND
#define HINSTANCE OdbcHINSTANCE
#define ULONG OdbcULONG
#define WCHAR OdbcWCHAR
#define LPWSTR OdbcLPWSTR
#define LPCWSTR OdbcLPCWSTR
#include <sql.h>
#include <sqlext.h>
#undef HWND
#undef HINSTANCE
#undef ULONG
#undef WCHAR
#undef LPWSTR
#undef LPCWSTR

namespace bench {

// Runs `select` on the data source `dsn` once an iteration; an iteration that does not fetch
// `rows` rows ends the benchmark with an error.
inline void BareOdbcLoop(benchmark::State& state, const char* dsn, const char* select, int rows,
                         SQLUSMALLINT columns, size_t bufferSize) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocEnv(&env);
    SQLAllocConnect(env, &dbc);
    if (!SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR*)dsn, SQL_NTS, nullptr, 0, nullptr, 0))) {
        state.SkipWithError("cannot connect");
        SQLFreeConnect(dbc);
        SQLFreeEnv(env);
        return;
    }
    SQLAllocStmt(dbc, &stmt);
    std::vector<char> buffers(columns * bufferSize);
    for (auto _ : state) {
        SQLExecDirect(stmt, (SQLCHAR*)select, SQL_NTS);
        int fetched = 0;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                SQLLEN length = 0;
                SQLGetData(stmt, c, SQL_C_CHAR, &buffers[(c - 1) * bufferSize], SQLLEN(bufferSize),
                           &length);
            }
            ++fetched;
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        if (fetched != rows) {
            state.SkipWithError("wrong row count");
            break;
        }
        benchmark::DoNotOptimize(buffers.data());
    }
    SQLFreeStmt(stmt, SQL_DROP);
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);
}

}  // namespace bench
