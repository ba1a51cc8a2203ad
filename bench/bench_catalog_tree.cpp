// Expanding a data source in the Data Sources tab: an SQLite ODBC data source of 2,000 tables of
// 10 columns is connected, its catalogue read and every table and column node shown (the data
// source and each table expanded), offscreen. Beside it, on the same driver, a bare loop of
// SQLTables and SQLColumns puts the same texts into a bare QTreeView over a QStandardItemModel
// and expands every row. The two run in alternating repetitions; the run ends in a
// "catalogue tree ratio" line, the median of the view's time over the bare loop's, against its
// goal. A third entry loads the data source without opening its tables, to show what the
// catalogue and the inserts cost apart from the tree's expansions.
//
// The driver manager, the registry and the preferences are pointed at a temporary folder of the
// run (NumofTables above the table count, so that no Select Tables dialog comes), which is
// removed at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_util.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/core/odbc_ds_manager.h"
#include "studio/workspace/data_source_view.h"

// The driver manager's headers come last: they name some types as the window layer does and
// define BOOL as a macro.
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

namespace {

constexpr int kTables = 2000;
constexpr int kColumns = 10;
constexpr int kRepetitions = 5;
constexpr const char* kDsn = "corvane_bench_catalog";

std::string gFolder;

std::string TableName(int table) {
    char text[32];
    std::snprintf(text, sizeof text, "table_%04d", table);
    return text;
}

// The ini files, the tables and the studio's settings; false with a message when something is
// missing.
bool Prepare() {
    char pattern[] = "/tmp/corvane-bench-catalog.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "bench_catalog_tree: no temporary folder\n");
        return false;
    }
    gFolder = pattern;
    setenv("CORVANE_HOME", (gFolder + "/home").c_str(), 1);
    std::filesystem::create_directories(gFolder + "/home");
    const std::string database = gFolder + "/catalog.db";
    if (!bench::UseSqliteDataSource(gFolder, kDsn, database)) {
        std::fprintf(stderr, "bench_catalog_tree: cannot write the ini files\n");
        return false;
    }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocEnv(&env);
    SQLAllocConnect(env, &dbc);
    if (!SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR*)kDsn, SQL_NTS, nullptr, 0, nullptr, 0))) {
        std::fprintf(stderr, "bench_catalog_tree: the SQLite ODBC driver cannot be reached\n");
        return false;
    }
    SQLAllocStmt(dbc, &stmt);
    SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    for (int t = 0; t < kTables; ++t) {
        std::string sql = "create table " + TableName(t) + " (id integer primary key";
        for (int c = 1; c < kColumns; ++c)
            sql += ", column_" + std::to_string(c) + " varchar(40)";
        sql += ")";
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
            std::fprintf(stderr, "bench_catalog_tree: table %d failed\n", t);
            return false;
        }
    }
    SQLTransact(env, dbc, SQL_COMMIT);
    SQLFreeStmt(stmt, SQL_DROP);
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);

    RegisterRegistryStrings();
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    if (!profile.SetDword("GeneralOptions", "NumofTables", kTables * 10)) {
        std::fprintf(stderr, "bench_catalog_tree: the options cannot be written\n");
        return false;
    }
    TODBCDSrcManager manager;
    CDSPref definition;
    definition.m_dwKind = kSourceODBC;
    definition.m_strName = kDsn;
    definition.m_strHost = kDsn;
    definition.m_bAskEachTime = FALSE;
    CString name = kDsn;
    if (manager.SaveDataSource(name, &definition) != 0) {
        std::fprintf(stderr, "bench_catalog_tree: the definition cannot be stored\n");
        return false;
    }
    return true;
}

// With expandTables FALSE the tables stay collapsed: what the catalogue and the inserts cost
// without the tree's expansions.
template <bool expandTables>
void BM_DataSourceView(benchmark::State& state) {
    int nodes = 0;
    for (auto _ : state) {
        CWnd host;
        host.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 600,
                      nullptr, nullptr);
        CDataSourceView view;
        view.CreateInWorkspace(nullptr, &host, 59394);
        view.MoveWindow(0, 0, 300, 580);
        CDataSourceTreeCtrl& tree = view.GetTree();
        HTREEITEM node = nullptr;
        for (HTREEITEM h = tree.GetChildItem(view.GetODBCRoot()); h != nullptr;
             h = tree.GetNextSiblingItem(h)) {
            if (tree.GetItemText(h) == kDsn)
                node = h;
        }
        tree.Expand(node, TVE_EXPAND);
        // The tables open as one change, as the bare view's expandAll does.
        tree.SetRedraw(FALSE);
        nodes = 0;
        for (HTREEITEM table = tree.GetChildItem(node); table != nullptr;
             table = tree.GetNextSiblingItem(table)) {
            if (expandTables)
                tree.Expand(table, TVE_EXPAND);
            ++nodes;
            for (HTREEITEM column = tree.GetChildItem(table); column != nullptr;
                 column = tree.GetNextSiblingItem(column))
                ++nodes;
        }
        tree.SetRedraw(TRUE);
        QCoreApplication::processEvents();
        tree.UpdateWindow();
        view.DestroyWindow();
        host.DestroyWindow();
    }
    if (nodes != kTables * (kColumns + 1))
        state.SkipWithError("the tree does not show every table and column");
    state.counters["nodes"] = nodes;
}

std::string ColumnText(SQLHSTMT stmt, SQLUSMALLINT column) {
    char text[256];
    SQLLEN length = 0;
    if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_CHAR, text, sizeof text, &length)) ||
        length == SQL_NULL_DATA)
        return std::string();
    return text;
}

void BM_BareLoop(benchmark::State& state) {
    int nodes = 0;
    for (auto _ : state) {
        SQLHENV env = SQL_NULL_HENV;
        SQLHDBC dbc = SQL_NULL_HDBC;
        SQLAllocEnv(&env);
        SQLAllocConnect(env, &dbc);
        SQLConnect(dbc, (SQLCHAR*)kDsn, SQL_NTS, nullptr, 0, nullptr, 0);
        QStandardItemModel model;
        QTreeView view;
        view.resize(300, 580);
        view.setModel(&model);
        view.show();
        QStandardItem* root = new QStandardItem(kDsn);
        model.appendRow(root);

        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocStmt(dbc, &stmt);
        SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS);
        std::vector<std::string> tables;
        while (SQL_SUCCEEDED(SQLFetch(stmt)))
            tables.push_back(ColumnText(stmt, 3));
        SQLFreeStmt(stmt, SQL_CLOSE);
        nodes = 0;
        for (const std::string& table : tables) {
            auto* tableItem = new QStandardItem(QString::fromLatin1(table.c_str()));
            root->appendRow(tableItem);
            ++nodes;
            SQLColumns(stmt, nullptr, 0, nullptr, 0, (SQLCHAR*)table.c_str(), SQL_NTS, nullptr, 0);
            while (SQL_SUCCEEDED(SQLFetch(stmt))) {
                tableItem->appendRow(
                    new QStandardItem(QString::fromLatin1(ColumnText(stmt, 4).c_str())));
                ++nodes;
            }
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
        SQLFreeStmt(stmt, SQL_DROP);
        SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
        SQLFreeEnv(env);
        view.expandAll();
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    }
    if (nodes != kTables * (kColumns + 1))
        state.SkipWithError("the bare tree does not show every table and column");
    state.counters["nodes"] = nodes;
}

void RemoveFolder() {
    if (!gFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!Prepare()) {
        RemoveFolder();
        return 1;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication qt(qtArgc, qtArgv);
    {
        CAdminApplication app;
        bench::RegisterRounds({{"catalogue/bare_loop", BM_BareLoop},
                               {"catalogue/data_source_view", BM_DataSourceView<true>},
                               {"catalogue/data_source_load", BM_DataSourceView<false>}},
                              kRepetitions, 0.5);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            RemoveFolder();
            return 1;
        }
        bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatio("catalogue tree", "catalogue/data_source_view", "catalogue/bare_loop",
                            2.0);
        reporter.PrintRatio("catalogue load (tables collapsed)", "catalogue/data_source_load",
                            "catalogue/bare_loop", 2.0);
        benchmark::Shutdown();
    }
    RemoveFolder();
    return 0;
}
