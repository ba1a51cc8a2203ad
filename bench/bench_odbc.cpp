// Speed of fetching through the ODBC data source: 200,000 rows of 5 columns from an SQLite table
// (through the SQLite ODBC driver) into a lent result array, beside a bare ODBC loop (SQLFetch
// and SQLGetData into buffers) over the same table on the same driver, the two run in alternating
// repetitions. The run ends in a "fetch ratio: X (spread ...)" line: the median over the
// repetitions of the data source's time over the bare loop's, against its goal. A third
// benchmark fills a result array of the same size with no driver at all, to show what storing
// the cells costs on its own. A second pair reads 10,000 rows holding a text of 1,024 accented
// characters (é, ü, €, ß: UTF-8 in the table, converted to Windows-1252 by the data source) and
// ends in an "accented fetch ratio" line.
//
// The driver manager is pointed at ini files of this run in a temporary folder, which is
// removed at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_odbc_loop.h"
#include "bench/bench_util.h"
#include "data/odbc_data_source.h"
#include "engine/variable.h"
#include "engine/variable_store.h"

namespace {

constexpr int kRows = 200000;
constexpr int kRepetitions = 25;
constexpr const char* kDsn = "corvane_bench";
constexpr const char* kSelect = "select id, name, amount, code, note from bench_t";
constexpr int kAccentedRows = 10000;
constexpr const char* kAccentedSelect = "select id, text from bench_accented";

// 1,024 characters with a Windows-1252 byte each, none of them ASCII, in UTF-8.
std::string AccentedText() {
    const char* pieces[4] = {"\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC", "\xC3\x9F"};
    std::string text;
    for (int i = 0; i < 1024; ++i) {
        text += pieces[i % 4];
    }
    return text;
}

std::string gFolder;

// Writes the ini files and the table; false with a message when something is missing.
bool Prepare() {
    char pattern[] = "/tmp/corvane-bench-odbc.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "bench_odbc: no temporary folder\n");
        return false;
    }
    gFolder = pattern;
    const std::string database = gFolder + "/bench.db";
    if (!bench::UseSqliteDataSource(gFolder, kDsn, database)) {
        std::fprintf(stderr, "bench_odbc: cannot write the ini files\n");
        return false;
    }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocEnv(&env);
    SQLAllocConnect(env, &dbc);
    if (!SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR*)kDsn, SQL_NTS, nullptr, 0, nullptr, 0))) {
        std::fprintf(stderr, "bench_odbc: the SQLite ODBC driver cannot be reached\n");
        return false;
    }
    SQLAllocStmt(dbc, &stmt);
    SQLExecDirect(stmt,
                  (SQLCHAR*)"create table bench_t (id integer, name varchar(32), amount double, "
                            "code varchar(16), note varchar(64))",
                  SQL_NTS);
    SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    SQLPrepare(stmt, (SQLCHAR*)"insert into bench_t values (?, ?, ?, ?, ?)", SQL_NTS);
    SQLINTEGER id = 0;
    double amount = 0;
    char name[33];
    char code[17];
    char note[65];
    SQLLEN nts = SQL_NTS;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, 0, nullptr);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, name, sizeof name,
                     &nts);
    SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &amount, 0,
                     nullptr);
    SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 16, 0, code, sizeof code,
                     &nts);
    SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, note, sizeof note,
                     &nts);
    for (int i = 1; i <= kRows; ++i) {
        id = i;
        amount = i * 1.25;
        std::snprintf(name, sizeof name, "customer %d", i);
        std::snprintf(code, sizeof code, "C-%07d", i);
        std::snprintf(note, sizeof note, "note for row %d of the benchmark table", i);
        if (!SQL_SUCCEEDED(SQLExecute(stmt))) {
            std::fprintf(stderr, "bench_odbc: insert %d failed\n", i);
            return false;
        }
    }
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    SQLExecDirect(stmt, (SQLCHAR*)"create table bench_accented (id integer, text varchar(4096))",
                  SQL_NTS);
    SQLPrepare(stmt, (SQLCHAR*)"insert into bench_accented values (?, ?)", SQL_NTS);
    std::string accented = AccentedText();
    SQLLEN accentedLength = SQLLEN(accented.size());
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, 0, nullptr);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, accented.size(), 0,
                     accented.data(), accentedLength, &accentedLength);
    for (int i = 1; i <= kAccentedRows; ++i) {
        id = i;
        if (!SQL_SUCCEEDED(SQLExecute(stmt))) {
            std::fprintf(stderr, "bench_odbc: accented insert %d failed\n", i);
            return false;
        }
    }
    SQLTransact(env, dbc, SQL_COMMIT);
    SQLFreeStmt(stmt, SQL_DROP);
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);
    return true;
}

// The bare loop: every value of every row read into its column's buffer.
void BareLoop(benchmark::State& state, const char* select, int rows, SQLUSMALLINT columns,
              size_t bufferSize) {
    bench::BareOdbcLoop(state, kDsn, select, rows, columns, bufferSize);
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}

void BM_BareLoop(benchmark::State& state) {
    BareLoop(state, kSelect, kRows, 5, 256);
}

// The bare loop's buffer holds the UTF-8 text whole, as the driver hands it out.
void BM_BareLoopAccented(benchmark::State& state) {
    BareLoop(state, kAccentedSelect, kAccentedRows, 2, 4096);
}

// The data source: execute, then every row into a lent result array.
void DataSource(benchmark::State& state, const char* select, int rows, uint32_t columns) {
    CText name(kDsn);
    TODBCDataSource source(nullptr, &name, nullptr);
    if (source.OpenConnection(0, 0) != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    VariableHeapStore store;
    CText statement(select);
    for (auto _ : state) {
        auto array = std::make_unique<Array>("resultSet", "USR@bench", &store, 0, 0);
        source.ExecuteStatement(&statement);
        source.SetResultArray(array.get());
        const int16_t result = source.FetchIntoResult();
        source.SetResultArray(nullptr);
        if (result != 0 || array->GetRows() != uint32_t(rows) || array->GetColumns() != columns) {
            state.SkipWithError("fetch failed");
            break;
        }
        benchmark::DoNotOptimize(array.get());
        // Freeing the array is the caller's part, not the fetch's.
        state.PauseTiming();
        array.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    source.CloseConnection(1);
}

void BM_DataSource(benchmark::State& state) {
    DataSource(state, kSelect, kRows, 5);
}

void BM_DataSourceAccented(benchmark::State& state) {
    DataSource(state, kAccentedSelect, kAccentedRows, 2);
}

// For reference: the result array's own cost of holding the same 1,000,000 cells, filled the
// way a fetch fills it (a row at a time), with no driver involved.
void BM_ArrayOnly(benchmark::State& state) {
    VariableHeapStore store;
    const char* values[5] = {"123456", "customer 123456", "154320.0", "C-0123456",
                             "note for row 123456 of the benchmark table"};
    for (auto _ : state) {
        auto array = std::make_unique<Array>("resultSet", "USR@bench", &store, 0, 0);
        for (int c = 0; c < 5; ++c) {
            array->AddColumn();
        }
        for (uint32_t r = 1; r <= uint32_t(kRows); ++r) {
            array->AddRow();
            for (uint32_t c = 1; c <= 5; ++c) {
                array->SetElement(r, c, values[c - 1], uint32_t(std::strlen(values[c - 1])));
            }
        }
        benchmark::DoNotOptimize(array.get());
        state.PauseTiming();
        array.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void RemoveFolder() {
    if (!gFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!Prepare()) {
        RemoveFolder();
        return 1;
    }
    bench::RegisterRounds({{"fetch/bare_loop", BM_BareLoop}, {"fetch/data_source", BM_DataSource}},
                          kRepetitions, 0.2);
    bench::RegisterRounds({{"accented/bare_loop", BM_BareLoopAccented},
                           {"accented/data_source", BM_DataSourceAccented}},
                          kRepetitions, 0.2);
    benchmark::RegisterBenchmark("fetch/array_only", BM_ArrayOnly)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        RemoveFolder();
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("fetch", "fetch/data_source", "fetch/bare_loop", 1.3);
    reporter.PrintRatio("accented fetch", "accented/data_source", "accented/bare_loop", 1.3);
    benchmark::Shutdown();
    RemoveFolder();
    return 0;
}
