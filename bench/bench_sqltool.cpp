// The SQL query tool on 100,000 rows of 20 columns (ten short texts, ten of 200 characters) in
// an SQLite table through the SQLite ODBC driver. First the run: the tool's session executes the
// query and copies every row out, beside a bare SQLExecDirect / SQLFetch / SQLGetData loop over
// the same table ("run ratio", goal 2). Then the showing: the rows go into the Results page of
// the tool's sheet, which is painted and scrolled page by page to the end, beside a bare
// QTableView over a QAbstractTableModel of the same strings, painted and scrolled alike ("show
// ratio", goal 2). Both pairs run in alternating repetitions of the same run.
//
// The driver manager is pointed at ini files of this run in a temporary folder, which is removed
// at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/afx/wnd.h"
#include "studio/dbeditors/core/sql_query_session.h"
#include "studio/dbeditors/sql_query_results.h"

// Last: it brings the driver manager's headers.
#include "bench/bench_odbc_loop.h"

namespace {

namespace db = corvane::dbeditors;

constexpr int kRows = 100000;
constexpr int kColumns = 20;
constexpr int kRepetitions = 5;
// A showing pass paints some 3,300 pages on each side: fewer rounds keep the run bearable.
constexpr int kShowRepetitions = 3;
constexpr const char* kDsn = "corvane_bench_sqltool";
constexpr const char* kSelect = "select * from bench_q";
constexpr int kWidth = 900;
constexpr int kHeight = 600;

std::string gFolder;

std::string LongText(int row, int column) {
    std::string text = "r" + std::to_string(row) + "c" + std::to_string(column) + " ";
    while (text.size() < 200)
        text += "the quick brown fox jumps over the lazy dog ";
    return text.substr(0, 200);
}

bool Prepare() {
    char pattern[] = "/tmp/corvane-bench-sqltool.XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    gFolder = pattern;
    if (!bench::UseSqliteDataSource(gFolder, kDsn, gFolder + "/bench.db"))
        return false;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocEnv(&env);
    SQLAllocConnect(env, &dbc);
    if (!SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR*)kDsn, SQL_NTS, nullptr, 0, nullptr, 0))) {
        std::fprintf(stderr, "bench_sqltool: the SQLite ODBC driver cannot be reached\n");
        return false;
    }
    SQLAllocStmt(dbc, &stmt);
    std::string create = "create table bench_q (";
    std::string insert = "insert into bench_q values (";
    for (int c = 0; c < kColumns; ++c) {
        create += (c > 0 ? ", c" : "c") + std::to_string(c) + " varchar(" +
                  (c % 2 == 0 ? "16" : "200") + ")";
        insert += c > 0 ? ", ?" : "?";
    }
    SQLExecDirect(stmt, (SQLCHAR*)(create + ")").c_str(), SQL_NTS);
    SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    SQLPrepare(stmt, (SQLCHAR*)(insert + ")").c_str(), SQL_NTS);
    std::vector<std::string> values(kColumns);
    std::vector<SQLLEN> lengths(kColumns);
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            values[c] = c % 2 == 0 ? "r" + std::to_string(r) + "c" + std::to_string(c)
                                   : LongText(r, c);
            lengths[c] = SQLLEN(values[c].size());
            SQLBindParameter(stmt, SQLUSMALLINT(c + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             200, 0, values[c].data(), lengths[c], &lengths[c]);
        }
        if (!SQL_SUCCEEDED(SQLExecute(stmt))) {
            std::fprintf(stderr, "bench_sqltool: insert %d failed\n", r);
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

CDSPref BenchDefinition() {
    CDSPref definition;
    definition.m_dwKind = MakeTypeCode("odbc");
    definition.m_strName = kDsn;
    definition.m_strHost = kDsn;
    return definition;
}

// One session for the run, connected by its first execution, as the window keeps it. It lives
// in main: a static would disconnect after the driver connection pool it uses is gone.
db::CSQLQuerySession* gSession = nullptr;

db::CSQLQuerySession& Session() {
    return *gSession;
}

void BM_BareRun(benchmark::State& state) {
    bench::BareOdbcLoop(state, kDsn, kSelect, kRows, kColumns, 256);
}

void BM_ToolRun(benchmark::State& state) {
    db::CSQLQuerySession& session = Session();
    for (auto _ : state) {
        session.Execute(kSelect, "0");
        if (session.GetResultSet().GetCount() != kRows ||
            session.GetResultSet().GetColumnCount() != kColumns) {
            state.SkipWithError("the tool did not fetch every row");
            break;
        }
    }
}

// The rows the showing pair shows: the tool's own, fetched once.
db::CSQLQuerySession& ShownRows() {
    db::CSQLQuerySession& session = Session();
    if (session.GetResultSet().GetCount() != kRows)
        session.Execute(kSelect, "0");
    return session;
}

class StringsModel : public QAbstractTableModel {
public:
    explicit StringsModel(const std::vector<QString>* cells) : cells_(cells) {}
    int rowCount(const QModelIndex&) const override { return kRows; }
    int columnCount(const QModelIndex&) const override { return kColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return (*cells_)[size_t(index.row()) * kColumns + size_t(index.column())];
    }

private:
    const std::vector<QString>* cells_;
};

const std::vector<QString>& Cells() {
    static const std::vector<QString> cells = [] {
        std::vector<QString> made;
        made.reserve(size_t(kRows) * kColumns);
        const CPtrList& rows = ShownRows().GetResultSet().GetRows();
        CString value;
        for (POSITION pos = rows.GetHeadPosition(); pos != nullptr;) {
            const auto* row = static_cast<const db::CSQLResultRow*>(rows.GetNext(pos));
            for (int c = 0; row->GetAt(c, value); ++c)
                made.push_back(QString::fromLatin1(value.GetString(), value.GetLength()));
        }
        return made;
    }();
    return cells;
}

void BM_ToolShow(benchmark::State& state) {
    db::CSQLQuerySession& session = ShownRows();
    for (auto _ : state) {
        CWnd parent;
        parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth,
                        kHeight, nullptr, nullptr);
        CSQLQueryResultsSheet sheet;
        sheet.Create(&parent, WS_CHILD | WS_VISIBLE, 0);
        sheet.m_bLayout = TRUE;
        sheet.MoveWindow(0, 0, kWidth, kHeight);
        sheet.ShowResults(session.GetColumnNames(), session.GetResultSet());
        CSQLResultsGrid& grid = sheet.GetResultsPage().GetGrid();
        if (grid.GetItemCount() != kRows) {
            state.SkipWithError("the page did not show every row");
            break;
        }
        QWidget* widget = grid.GetWidget();
        const int perPage = std::max(1, grid.GetCountPerPage());
        for (int top = 0;; top += perPage) {
            grid.EnsureVisible(std::min(top + perPage - 1, kRows - 1), FALSE);
            QImage picture = widget->grab().toImage();
            benchmark::DoNotOptimize(picture);
            if (top + perPage >= kRows)
                break;
        }
        sheet.DestroyWindow();
        parent.DestroyWindow();
        QApplication::processEvents();
    }
}

void BM_BareShow(benchmark::State& state) {
    const std::vector<QString>& cells = Cells();
    for (auto _ : state) {
        StringsModel model(&cells);
        QTableView view;
        view.resize(kWidth, kHeight);
        view.setModel(&model);
        for (int c = 0; c < kColumns; ++c)
            view.setColumnWidth(c, 90);
        view.show();
        QScrollBar* bar = view.verticalScrollBar();
        for (;;) {
            QImage picture = view.grab().toImage();
            benchmark::DoNotOptimize(picture);
            if (bar->value() >= bar->maximum())
                break;
            bar->setValue(bar->value() + bar->pageStep());
        }
    }
}

void RemoveFolder() {
    if (!gFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!Prepare()) {
        RemoveFolder();
        return 1;
    }
    bench::RegisterRounds({{"run/bare_loop", BM_BareRun}, {"run/tool", BM_ToolRun}},
                          kRepetitions, 0.01);
    bench::RegisterRounds({{"show/bare_table", BM_BareShow}, {"show/results_page", BM_ToolShow}},
                          kShowRepetitions, 0.01);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        RemoveFolder();
        return 1;
    }
    db::CSQLQuerySession session;
    session.CreateDataSource(BenchDefinition());
    gSession = &session;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("run", "run/tool", "run/bare_loop", 2.0);
    reporter.PrintRatio("show", "show/results_page", "show/bare_table", 2.0);
    benchmark::Shutdown();
    RemoveFolder();
    return 0;
}
