// The workspace accessors on the real main frame: what they answer without a main frame or a
// view, the status-bar display, the kind names, and the data-source view's operations with a
// view that connects real data sources (SQLite and PostgreSQL through ODBC) and answers from
// their catalogues, so that the SQL name routines installed with the accessors meet real owners
// and names, and the SQL they make runs.

#include "studio/shell/workspace_accessors.h"
#include "studio/controls/grids/joins_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "data/sql_search_generator.h"
#include "model/search_records.h"
#include "model/source_specification.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/shell_fixture.h"
#include "support/text_string.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace {

using corvane::shell::ConnectDataSource;
using corvane::shell::FindCurrentDataSourceColumn;
using corvane::shell::FindCurrentDataSourceTable;
using corvane::shell::GetCurrentDataSource;
using corvane::shell::GetDataSourceEntryValue;
using corvane::shell::GetDataSourceKindName;
using corvane::shell::GetDataSourceView;
using corvane::shell::GetProjectDocument;
using corvane::shell::GetWorkspaceView;
using corvane::shell::InstallWorkspaceAccessors;
using corvane::shell::MakeColumnReference;
using corvane::shell::QuoteSqlIdentifier;
using corvane::shell::QuoteSqlStringLiteral;
using corvane::shell::SelectDataSourceBySpecification;
using corvane::shell::SetCurrentDataSource;
using corvane::shell::SetCurrentDataSourceBySpecification;
using corvane::shell::SetCurrentDataSourceCatalog;
using corvane::shell::SetNotJoinedTablesDialog;
using corvane::shell::ShowDataSourceInStatusBar;
using corvane::shell::VerifyTablesJoined;
using corvane::test::Exec;
using corvane::test::kBadSqliteDsn;
using corvane::test::kMariaDbDriver;
using corvane::test::kPostgresDriver;
using corvane::test::kSqliteDriver;
using corvane::test::MakeSource;
using corvane::test::ODBCDriver;
using corvane::test::ODBCLogin;
using corvane::test::ODBCTestConfig;
using corvane::test::PostgresServer;
using corvane::test::Query;
using corvane::test::RunSqlOutside;

using corvane::test::Str;

// Any value other than 0 would do, as the view answers 0 for a data source that is not listed.
constexpr LPARAM kListedEntryValue = 0x5EED;

// The data-source tab's view: a connection opened for the described data source, its
// catalogue read once, tables found by owner and name as the real view finds them.
class DataSourceView : public CWnd, public corvane::shell::CDataSourceViewOps {
public:
    // The pointer leads to the view's own member, so it stays the same when another data source
    // becomes current while the contents behind it change.
    const TSourceDescriptor* GetCurrent() override { return hasCurrent ? &current : nullptr; }
    // The attempt is recorded before its outcome is known, so failed connections appear in calls
    // too. The former state is dropped first, which leaves no current data source and an empty
    // table list when the connection fails.
    BOOL Connect(const TSourceDescriptor& description) override {
        calls.push_back("connect " + Str(description.dataSourceName));
        hasCurrent = false;
        tables.RemoveAll();
        source = MakeSource({Str(description.dataSourceName), Str(description.developmentUserName),
                             Str(description.developmentPassword)});
        if (source->OpenConnection(0, 0) != 0) {
            source.reset();
            return FALSE;
        }
        // The result array is a local lent to the source for the catalogue read. It has to be
        // taken back before the function returns, or the source would keep a pointer to an object
        // that is gone.
        Array lent("catalog", "LOC@1", &corvane::test::ResultStore(), 0, 0);
        source->SetResultArray(&lent);
        source->GetTableCatalog(&tables, "USERTABLES");
        source->SetResultArray(nullptr);
        current.CopyFrom(description);
        hasCurrent = true;
        return TRUE;
    }
    // This changes the description alone: source and tables stay those of the last Connect, so
    // table lookups go on searching that catalogue.
    void SetCurrent(const TSourceDescriptor& description) override {
        calls.push_back("current " + Str(description.dataSourceName));
        current.CopyFrom(description);
        hasCurrent = true;
    }
    // Names are compared without regard to case. Without a dot, the first table of that name is
    // taken, whatever its owner. The result points into tables and holds until the next Connect
    // empties the list.
    const TTableCatalogRec* FindTable(const CString& name) override {
        if (!hasCurrent)
            return nullptr;
        // Find gives -1 when there is no dot. In "dbo.Order Details" it gives 3, so Left(3) is the
        // owner "dbo" and Mid(4) the table "Order Details". Where no table has that owner the
        // answer is null, even if a table bears the whole text as its name.
        const int dot = name.Find('.');
        for (uint32_t i = 0; i < tables.GetCount(); ++i) {
            const TTableCatalogRec* table = tables.RecordAt(i);
            const bool found = dot < 0 ? name.CompareNoCase(table->table) == 0
                                       : name.Mid(dot + 1).CompareNoCase(table->table) == 0 &&
                                             name.Left(dot).CompareNoCase(table->owner) == 0;
            if (found)
                return table;
        }
        return nullptr;
    }
    // The columns are read from the driver on each call. The result points into columns, which the
    // next call that finds its table empties. A missing source is checked separately, because
    // SetCurrent can make a data source current without a connection.
    const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) override {
        const TTableCatalogRec* found = FindTable(table);
        if (found == nullptr || !source)
            return nullptr;
        // GetColumnCatalog takes a record it may write to, while FindTable hands out a const one,
        // so a copy is passed.
        TTableCatalogRec record = *found;
        Array lent("catalog", "LOC@1", &corvane::test::ResultStore(), 0, 0);
        source->SetResultArray(&lent);
        columns.RemoveAll();
        source->GetColumnCatalog(&record, &columns);
        source->SetResultArray(nullptr);
        for (uint32_t i = 0; i < columns.GetCount(); ++i) {
            if (column.CompareNoCase(columns.RecordAt(i)->column) == 0)
                return columns.RecordAt(i);
        }
        return nullptr;
    }
    // Both the name and the kind must match. listedName is empty until a test sets it.
    LPARAM GetEntryValue(const TSourceDescriptor& description) override {
        return Str(description.dataSourceName) == listedName && description.kind == kSourceODBC
                   ? kListedEntryValue
                   : 0;
    }
    CString GetDriverName(const CString& name) override {
        return name.Str() == listedName ? "SQLite3 ODBC Driver" : "";
    }
    // No test fills this list. Its address is what the tests compare.
    const CObList* GetCatalogTables() override { return hasCurrent ? &catalogTables : nullptr; }

    std::string listedName;
    std::vector<std::string> calls;
    TSourceDescriptor current;
    // Says whether current counts. The contents of current are not cleared when a connection
    // fails.
    bool hasCurrent = false;
    std::unique_ptr<TODBCDataSource> source;
    CTableCatalogArray tables;
    CColumnCatalogArray columns;
    CObList catalogTables;
};

class AccessorsWorkspace : public DoubleWorkspaceWindow {
public:
    // The data-source kind is answered here, and other kinds go to the base double. The views and
    // the document are members of the workspace window, so pointers to them end with it.
    CWnd* GetView(int kind) override {
        if (kind == corvane::shell::kWorkspaceDataSourceView)
            return &dataSourceView;
        return DoubleWorkspaceWindow::GetView(kind);
    }
    // The document is given whether or not there is a project tab, so the null that
    // GetProjectDocument must answer without the tab has to come from the accessor itself.
    CDocument* GetProjectDocument() override { return &projectDocument; }
    DataSourceView dataSourceView;
    CDocument projectDocument;
};

// An action's data-source part naming an ODBC data source.
std::unique_ptr<TSourceSpecification> OdbcPart(const ODBCLogin& login) {
    auto part = std::make_unique<TSourceSpecification>();
    part->SetDataSourceKind(kSourceODBC);
    part->SetDataSourceName(CText(login.dsn.c_str()));
    part->SetDevelopmentUserName(CText(login.user.c_str()));
    part->SetDevelopmentPassword(CText(login.password.c_str()));
    return part;
}

class WorkspaceAccessorsTest : public ShellStartup {
protected:
    // The factory is replaced before any test calls Start(), so that the main frame gets an
    // AccessorsWorkspace and the cast in Workspace() succeeds.
    void SetUp() override {
        ShellStartup::SetUp();
        corvane::shell::Parts().createWorkspaceWindow = [] { return new AccessorsWorkspace; };
        // Instead of showing a dialog, each call adds one list of table names to notJoined, so its
        // size tells how often the dialog was asked for.
        corvane::shell::Dialogs().showNotJoinedTables = [this](const CStringArray& tables) {
            std::vector<std::string> names;
            for (INT_PTR i = 0; i < tables.GetSize(); ++i)
                names.push_back(tables[i].Str());
            notJoined.push_back(names);
        };
        InstallWorkspaceAccessors();
    }
    // The catalogue and the dialog are installed outside the fixture and would outlive it. They
    // are taken out here so that a later test does not meet them.
    void TearDown() override {
        SetCurrentDataSourceCatalog(nullptr);
        SetNotJoinedTablesDialog({});
        ShellStartup::TearDown();
    }
    // Needs a successful Start(), since the main window is used without a check. The answer is
    // null when the workspace window is of another class.
    AccessorsWorkspace* Workspace() {
        return dynamic_cast<AccessorsWorkspace*>(
            dynamic_cast<CMainFrame*>(app->m_pMainWnd)->GetWorkspaceWindow());
    }
    std::vector<std::vector<std::string>> notJoined;
};

// Start() is not called here, so there is no main frame. The calls without an expectation have to
// return quietly.
TEST_F(WorkspaceAccessorsTest, WithoutAMainFrameNothingIsReached) {
    TSourceDescriptor description;
    description.kind = kSourceODBC;
    description.dataSourceName = "corvane_lite";
    auto part = OdbcPart({"corvane_lite", "", ""});
    for (int kind = 1; kind <= 4; ++kind)
        EXPECT_EQ(GetWorkspaceView(kind), nullptr) << kind;
    EXPECT_EQ(GetProjectDocument(), nullptr);
    EXPECT_EQ(GetDataSourceView(), nullptr);
    EXPECT_EQ(GetCurrentDataSource(), nullptr);
    EXPECT_FALSE(ConnectDataSource(&description));
    EXPECT_FALSE(SelectDataSourceBySpecification(part.get()));
    SetCurrentDataSource(&description);
    SetCurrentDataSourceBySpecification(part.get());
    EXPECT_EQ(FindCurrentDataSourceTable("Order Details"), nullptr);
    EXPECT_EQ(FindCurrentDataSourceColumn("Order Details", "id"), nullptr);
    EXPECT_EQ(GetDataSourceEntryValue(&description), 0);
    // The catalogue object itself must exist even now, as it is used without a check. Its table
    // list is what is missing.
    EXPECT_EQ(corvane::controls::GetDataSourceViewCatalogue()->GetCatalogTables(), nullptr);
    ShowDataSourceInStatusBar("Orders");
    // The SQL names see no catalogue: a name that needs quotes is quoted whole.
    CString name = "dbo.Order Details";
    // With a catalogue that knows the owner dbo, the same text becomes dbo."Order Details". Here
    // nothing tells the dot from a part of the name, so it ends up inside the quotes.
    QuoteSqlIdentifier(name);
    EXPECT_EQ(name.Str(), "\"dbo.Order Details\"");
}

TEST_F(WorkspaceAccessorsTest, KindNames) {
    const struct {
        DWORD code;
        const char* expected;
    } cases[] = {
        {kSourceDAM, "DAM"},
        {kSourceODBC, "ODBC"},
        {kSourceBrantwoodSQL, "ODBC"},
        {kSourceJDBC, "JDBC"},
        {kSourceFileMaker, "FileMaker"},
        {kSourceOracle, "Oracle"},
        {kSourceDefault, "Default Host"},
        {MakeKind("odbC"), "unchanged"},
        {0, "unchanged"},
        {0xFFFFFFFF, "unchanged"},
    };
    for (const auto& c : cases) {
        // The text is filled beforehand, so a code that is not known shows as leaving the caller's
        // text alone. MakeKind("odbC") is such a code: the letters' case counts.
        CString text = "unchanged";
        GetDataSourceKindName(c.code, text);
        EXPECT_EQ(text.Str(), c.expected) << std::hex << c.code;
    }
}

TEST_F(WorkspaceAccessorsTest, StatusBarShowsTheDataSourceAndClears) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The "%s" must appear as it stands, so a name may not be used as a format. The empty name
    // comes last, when there is text to clear, and must take the "Data Source: " prefix away as
    // well.
    const struct {
        const char* name;
        const char* shown;
    } steps[] = {
        {"Orders", "Data Source: Orders"},
        {"caf\xE9 %s", "Data Source: caf\xE9 %s"},
        {"", ""},
    };
    // The first pane gets a text so that the check at the end can notice if it was overwritten.
    frame->GetStatusBar().SetPaneText(0, "message");
    for (const auto& step : steps) {
        ShowDataSourceInStatusBar(step.name);
        EXPECT_EQ(frame->GetStatusBar().GetPaneText(1).Str(), step.shown) << step.name;
    }
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(0).Str(), "message") << "other panes untouched";
}

TEST_F(WorkspaceAccessorsTest, TheProjectDocumentOnlyWhileTheProjectWindowExists) {
    ASSERT_NE(Start(), nullptr);
    AccessorsWorkspace* workspace = Workspace();
    ASSERT_NE(workspace, nullptr);
    // The workspace window exists all through this test. The switch decides whether it has a
    // project view, and the document must follow it.
    workspace->projectTab = FALSE;
    EXPECT_EQ(GetWorkspaceView(corvane::shell::kWorkspaceProjectView), nullptr);
    EXPECT_EQ(GetProjectDocument(), nullptr);
    workspace->projectTab = TRUE;
    EXPECT_EQ(GetWorkspaceView(corvane::shell::kWorkspaceProjectView), &workspace->view);
    EXPECT_EQ(GetProjectDocument(), &workspace->projectDocument);
    EXPECT_EQ(GetWorkspaceView(corvane::shell::kWorkspaceDataSourceView),
              &workspace->dataSourceView);
    EXPECT_EQ(GetDataSourceView(), &workspace->dataSourceView);
    EXPECT_EQ(GetWorkspaceView(corvane::shell::kWorkspaceObjectView), nullptr);
    // The joins grid's table list is the view's, while a data source is current.
    corvane::controls::IDataSourceViewCatalogue* tables =
        corvane::controls::GetDataSourceViewCatalogue();
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->GetCatalogTables(), nullptr);
    // The flag is set directly, without a connection, which is enough for GetCatalogTables.
    workspace->dataSourceView.hasCurrent = true;
    EXPECT_EQ(tables->GetCatalogTables(), &workspace->dataSourceView.catalogTables);
}

// ---- The data-source view on the drivers ----

class DataSourceViewOnDriverTest : public WorkspaceAccessorsTest,
                                   public ::testing::WithParamInterface<ODBCDriver> {
protected:
    // SQLite is prepared for every driver, and its login stands unless a branch below replaces it.
    // When a server is not available, GTEST_SKIP leaves SetUp and the test body does not run.
    void SetUp() override {
        WorkspaceAccessorsTest::SetUp();
        ODBCTestConfig::EnsureSqlite();
        login = {corvane::test::kSqliteDsn, "", ""};
        if (GetParam().mariadb) {
            std::string why;
            maria = ODBCTestConfig::EnsureMariaDb(&why);
            if (maria == nullptr)
                GTEST_SKIP() << why;
            login = {corvane::test::kMariaDbDsn, maria->user, maria->password};
        }
        if (GetParam().postgres) {
            std::string why;
            server = ODBCTestConfig::EnsurePostgres(&why);
            if (server == nullptr)
                GTEST_SKIP() << why;
            login = {corvane::test::kPostgresDsn, server->user, server->password};
        }
    }
    bool Postgres() const { return GetParam().postgres; }
    // Runs the statement apart from the connections under test. maria is set for MariaDB alone.
    // Otherwise server is passed on, which is null for SQLite.
    std::string Outside(const std::string& sql) {
        return maria != nullptr ? RunSqlOutside(*maria, sql) : RunSqlOutside(server, sql, true);
    }

    const PostgresServer* server = nullptr;
    const corvane::test::MariaDbServer* maria = nullptr;
    ODBCLogin login;
};

// Tables made from outside, in UTF-8: "é" is 0xC3 0xA9 there and 0xE9 in the studio.
const char* const kTableNamesUtf8[] = {"Order Details", "Say \"\"Hi\"\"", "\xC3\xA9 Orders"};

TEST_P(DataSourceViewOnDriverTest, SelectingADataSourceGivesTheSqlNamesItsCatalogue) {
    std::string setUp;
    // The names are put between double quotes as they stand, which is why the one with quotes in
    // it is written with them doubled: it makes the table Say "Hi". Tables of an earlier run are
    // dropped first.
    for (const char* name : kTableNamesUtf8) {
        setUp += std::string("drop table if exists \"") + name + "\";\n" + "create table \"" +
                 name + "\" (id integer, \"Product Name\" varchar(40));\n";
    }
    // Without owners (SQLite; MariaDB's databases are catalogues) the same text names one table
    // of that whole name.
    setUp += Postgres() ? "drop schema if exists dbo cascade;\ncreate schema dbo;\n"
                          "create table dbo.\"Order Details\" (id integer, \"Product Name\" "
                          "varchar(40));\n"
                        : "drop table if exists \"dbo.Order Details\";\n"
                          "create table \"dbo.Order Details\" (id integer, \"Product Name\" "
                          "varchar(40));\n";
    // The tables have to be there before the data source is selected, because the view reads its
    // table catalogue once, in Connect.
    Outside(setUp);
    ASSERT_NE(Start(), nullptr);
    DataSourceView& view = Workspace()->dataSourceView;
    view.listedName = login.dsn;

    // A data source that cannot be connected leaves none current, and no catalogue.
    auto missing = OdbcPart({kBadSqliteDsn, "", ""});
    EXPECT_FALSE(SelectDataSourceBySpecification(missing.get()));
    EXPECT_EQ(GetCurrentDataSource(), nullptr);
    EXPECT_EQ(FindCurrentDataSourceTable("Order Details"), nullptr);
    // A null specification is refused without reaching the view: the list of calls below holds
    // nothing for it.
    EXPECT_FALSE(SelectDataSourceBySpecification(nullptr));

    auto part = OdbcPart(login);
    ASSERT_TRUE(SelectDataSourceBySpecification(part.get()));
    ASSERT_NE(GetCurrentDataSource(), nullptr);
    EXPECT_EQ(Str(GetCurrentDataSource()->dataSourceName), login.dsn);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"connect " + std::string(kBadSqliteDsn),
                                                    "connect " + login.dsn}));
    // The lookup is made in lower case, but the record has to carry the name as the database
    // spells it.
    const TTableCatalogRec* table = FindCurrentDataSourceTable("order details");
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->table, "Order Details");
    if (Postgres()) {
        const TTableCatalogRec* owned = FindCurrentDataSourceTable("DBO.Order Details");
        ASSERT_NE(owned, nullptr) << "a real owner";
        EXPECT_STREQ(owned->owner, "dbo");
    }
    // The table was created with the bytes 0xC3 0xA9 and is looked up with 0xE9, so it is found
    // when the catalogue's names have been converted.
    const TColumnCatalogRec* column = FindCurrentDataSourceColumn("\xE9 Orders", "PRODUCT NAME");
    ASSERT_NE(column, nullptr) << "catalogue names in the studio's code page";
    EXPECT_STREQ(column->column, "Product Name");
    EXPECT_EQ(GetDataSourceEntryValue(GetCurrentDataSource()), kListedEntryValue);

    // The SQL names reach the catalogue through the view; what they make runs and lands in the
    // table meant.
    const struct {
        const char* label;
        const char* table;  // as the user picks it (Windows-1252)
        const char* quotedOnPostgres;
        const char* quotedOnSqlite;
        // The ids differ from case to case, so the queries made from outside can tell which case
        // put a row into which table: 1 and 5 belong in "Order Details", 2 in the dbo one.
        int id;
        const char* value;
        const char* stored;  // what the literal puts into the row
    } cases[] = {
        {"blank in the name", "Order Details", "\"Order Details\"", "\"Order Details\"", 1, "Chai",
         "Chai"},
        {"owner-qualified: the owner stays outside", "dbo.Order Details", "dbo.\"Order Details\"",
         "\"dbo.Order Details\"", 2, "Chang", "Chang"},
        {"starts with a 1252 letter", "\xE9 Orders", "\"\xE9 Orders\"", "\"\xE9 Orders\"", 3,
         "caf\xE9 cr\xE8me", "caf\xE9 cr\xE8me"},
        {"double quote in the name", "Say \"Hi\"", "\"Say \"\"Hi\"\"\"", "\"Say \"\"Hi\"\"\"", 4,
         "Aniseed", "Aniseed"},
        {"quotes in the literal stay inside it", "Order Details", "\"Order Details\"",
         "\"Order Details\"", 5, "O'Brien \"Jr\"", "O<@SQ>Brien <@DQ>Jr<@DQ>"},
    };
    // A connection of its own, apart from the view's. It runs the statements and tells which
    // identifier quote its driver uses.
    auto writer = MakeSource(login);
    ASSERT_EQ(writer->OpenConnection(0, 0), 0);
    // The names go into the statement as the generators write them: with the driver's
    // identifier quote (MariaDB's default sql_mode reads '"' as a string).
    auto name = [&](const std::string& stored) {
        return Str(
            TSQLSearchGenerator::RequoteName(CText(stored.c_str()), writer->GetIdentifierQuote()));
    };
    for (const auto& c : cases) {
        CString quoted = c.table;
        QuoteSqlIdentifier(quoted);
        // MariaDB shares the SQLite expectation, as neither has owners here. Quotes inside a name
        // are doubled and the whole is then wrapped: Say "Hi" becomes "Say ""Hi""".
        EXPECT_EQ(quoted.Str(), Postgres() ? c.quotedOnPostgres : c.quotedOnSqlite) << c.label;

        TColumnInfoRec reference;
        // The reference is made from the name as the user picked it, and has to carry the same
        // quoted text that QuoteSqlIdentifier gives.
        MakeColumnReference(&reference, c.table, "Product Name", 0);
        EXPECT_EQ(std::string(reference.tableName), quoted.Str()) << c.label;
        CString literal = c.value;
        // The literal brings its own surrounding quotes, so the insert below adds none. In O'Brien
        // "Jr" the inner quotes become <@SQ> and <@DQ> tags. Nothing replaces these on the way to
        // the database here, so the row holds them as text.
        QuoteSqlStringLiteral(literal);
        const std::string insert = "insert into " + name(quoted.Str()) + " (id, " +
                                   name(reference.columnName) + ") values (" +
                                   std::to_string(c.id) + ", " + literal.Str() + ")";
        // Exec answers 0 on success. After a failure the statement is reported and the next case
        // still runs, as there would be no row to read back.
        if (Exec(*writer, insert) != 0) {
            ADD_FAILURE() << c.label << ": " << insert;
            continue;
        }
        const std::string select =
            "select " + name(reference.tableName) + "." + name(reference.columnName) + " from " +
            name(reference.tableName) + " where id = " + std::to_string(c.id);
        // Exactly one row with one value is expected, so a missing row and a second row with the
        // same id both fail.
        EXPECT_EQ(Query(*writer, select).rows, (std::vector<std::vector<std::string>>{{c.stored}}))
            << c.label << ": " << select;
    }
    // Seen from outside, each row is in the table it was meant for.
    EXPECT_EQ(Outside(Postgres() ? "select id from dbo.\"Order Details\" order by id;\n"
                                 : "select id from \"dbo.Order Details\" order by id;\n"),
              "2\n");
    EXPECT_EQ(Outside("select id from \"Order Details\" order by id;\n"), "1\n5\n");
    // The value went in with 0xE9 and 0xE8 and comes out here as UTF-8, so the text was converted
    // and not stored byte for byte.
    EXPECT_EQ(Outside("select \"Product Name\" from \"\xC3\xA9 Orders\";\n"),
              "caf\xC3\xA9 cr\xC3\xA8me\n");
    EXPECT_EQ(Outside("select id || '|' || \"Product Name\" from \"Say \"\"Hi\"\"\";\n"),
              "4|Aniseed\n");

    // The join check's dialog is the one the shell's services show.
    CStringList tables;
    tables.AddTail("dbo.\"Order Details\"");
    tables.AddTail("\"Order Details\"");
    // Two tables with no join criteria between them cannot be joined, so the check fails and the
    // dialog is asked for once, with both names in list order and their quotes kept.
    EXPECT_FALSE(VerifyTablesJoined(tables, CJoinCriteriaArray()));
    ASSERT_EQ(notJoined.size(), 1u);
    EXPECT_EQ(notJoined[0],
              (std::vector<std::string>{"dbo.\"Order Details\"", "\"Order Details\""}));

    // Making another data source current does not connect it.
    auto other = OdbcPart({"another", "", ""});
    SetCurrentDataSourceBySpecification(other.get());
    SetCurrentDataSourceBySpecification(nullptr);
    EXPECT_EQ(view.calls.back(), "current another");
    // Two connection attempts and one change of the current data source make three. The null
    // specification added nothing.
    EXPECT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(Str(GetCurrentDataSource()->dataSourceName), "another");
    // "another" is not the listed name, so it has no entry although it is current.
    EXPECT_EQ(GetDataSourceEntryValue(GetCurrentDataSource()), 0);
}

// The driver's label becomes the end of the test name, so it has to be unique and made of letters,
// digits or underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Drivers, DataSourceViewOnDriverTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver, kMariaDbDriver),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
