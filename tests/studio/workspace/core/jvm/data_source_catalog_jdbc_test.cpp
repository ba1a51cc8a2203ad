// The data-source catalogue over JDBC: the JDBC kind's manager makes the connection
// (TJDBCDataSource) to a data source of jdbc.ini, on the SQLite JDBC driver always and on
// PostgreSQL's when the private test server runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/jdbc_data_source.h"
#include "data/jdbc_definitions.h"
#include "engine/java_vm_host.h"
#include "engine/process_variable_store.h"
#include "jvm/jvm_test_environment.h"
#include "platform/registry/locations.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/catalog_test_lists.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/data_source_services.h"
#include "support/corvane_home.h"
#include "support/test_postgres.h"

namespace {

using corvane::test::Columns;
using corvane::test::Forget;
using corvane::test::Remember;
using corvane::test::SetOption;
using corvane::test::TableList;
using corvane::test::Tables;

using corvane::test::MakeTempDir;
using corvane::test::PostgresServer;
using corvane::test::TestPostgres;

// Writes jdbc.ini with one definition where the Java side reads it.
void WriteDefinition(const char* name, const char* driver, const std::string& url) {
    // The ASSERT macros return from the enclosing function, so this helper has to be void. A
    // failure here ends the helper and marks the test failed, but does not by itself stop the
    // caller.
    ASSERT_TRUE(corvane::EnsureDirectory(corvane::ConfigDir()));
    JDBCCache cache;
    cache.filePath = JDBCDefinitionsPath().c_str();
    auto* definition = new JDBCObject();
    definition->name = name;
    definition->driverClass = driver;
    definition->url = url.c_str();
    cache.AddDefinition(definition);
    ASSERT_TRUE(cache.Save());
}

// The definition's name also goes into the host field, and it has to equal the name given to
// WriteDefinition, which is how "local" and "pg" are tied to their entries in jdbc.ini.
CDSPref JdbcDefinition(const std::string& name, const std::string& user = "",
                       const std::string& password = "") {
    CDSPref definition;
    definition.m_dwKind = kDataSourceKindJDBC;
    definition.m_strName = name.c_str();
    definition.m_strHost = name.c_str();
    definition.m_strUID = user.c_str();
    definition.m_strPWD = password.c_str();
    return definition;
}

std::vector<std::string> SortedNames(const CObList* list) {
    std::vector<std::string> names;
    for (const CTableInfo* table : Tables(list))
        names.push_back(table->GetQualifiedName().Str());
    // Sorted so that the expected lists do not depend on the order in which a driver reports its
    // tables.
    std::sort(names.begin(), names.end());
    return names;
}

// The comparison is exact, letter case included. The pointer returned belongs to the list's table,
// so use it only while that list lives; a null result is turned into readable text by KeyColumns.
CTableInfo* FindTable(const CObList* list, const std::string& qualified) {
    for (CTableInfo* table : Tables(list)) {
        if (table->GetQualifiedName().Str() == qualified)
            return table;
    }
    return nullptr;
}

// "column* column- ..." with '*' on key columns.
std::string KeyColumns(const CTableInfo* table) {
    if (table == nullptr)
        return "(no table)";
    std::string text;
    for (const CColumnInfo* column : Columns(table))
        text += (text.empty() ? "" : " ") + column->m_strColumnName.Str() +
                (column->m_bKey ? "*" : "-");
    return text;
}

// The variable store is shared by the whole process, so variables left there by one listing would
// still be seen later. The tests call this after GetTables, also after a cancelled one, and expect
// neither pair to remain.
bool ScratchVariablesExist() {
    VariableStore& store = ProcessVariableStore();
    return store.VariableExists("name", "user") || store.VariableExists("name1", "user1");
}

// Returns the statement's status, which the tests compare with 0 for success. The connection must
// be open, so call it after Connect.
int16_t Exec(CDataSourceInfo& info, const std::string& sql) {
    CText text(sql.c_str());
    return info.GetConnection()->ExecuteStatement(&text);
}

// The options absent and no Select Tables dialog: a long list would fail the test.
class JdbcCatalogTest : public ::testing::Test {
protected:
    // The options are cleared before and after each test, so a value left by another test cannot
    // change the table limit or let system tables in.
    void SetUp() override {
        RegisterRegistryStrings();
        SetOption("IncludeSystemTables", std::nullopt);
        SetOption("NumofTables", std::nullopt);
        // Stands in for the dialog: it notes how many tables were offered and returns null, which
        // counts as cancelling and makes GetTables give -1. A test can thus tell from offered
        // whether the dialog was opened, and how often.
        dialogs_.runSelectTables = [this](const CString&, const CString&, const CString&,
                                          CObList* tables) {
            offered.push_back(int(tables->GetCount()));
            return static_cast<CObList*>(nullptr);
        };
    }
    void TearDown() override {
        // The function captured this fixture by pointer, so it is dropped before the fixture goes.
        dialogs_.runSelectTables = nullptr;
        SetOption("IncludeSystemTables", std::nullopt);
        SetOption("NumofTables", std::nullopt);
    }

    std::vector<int> offered;    // tables given to each Select Tables, which cancels
    DataSourceDialogs dialogs_;  // what the test hands the catalogue
};

class DataSourceCatalogJdbcSqlite : public JdbcCatalogTest {
protected:
    void SetUp() override {
        JdbcCatalogTest::SetUp();
        // The tests create their tables without IF NOT EXISTS, so they need a database file that
        // holds none yet. The definition is written before the Java environment is ensured below.
        WriteDefinition("local", "org.sqlite.JDBC",
                        "jdbc:sqlite:" + MakeTempDir("sqlite") + "/catalog.db");
        // A remembered choice is keyed as the data source's name with the user in parentheses,
        // here an empty one. A choice left over would cut down the lists the tests expect in full.
        Forget("local()");
        ASSERT_TRUE(EnsureJDBCEnvironment()) << GetJavaVMStartError();
    }
};

TEST_F(DataSourceCatalogJdbcSqlite, ListsTablesWithColumnsKeysAndTheRememberedChoice) {
    CDataSourceInfo info(JdbcDefinition("local"));
    ASSERT_NE(info.GetConnection(), nullptr);
    ASSERT_EQ(info.Connect(), 0);
    for (const char* sql :
         {"CREATE TABLE orders (id INTEGER PRIMARY KEY, label VARCHAR(30) NOT NULL, total DOUBLE)",
          "CREATE TABLE log (seq INTEGER, note VARCHAR(10))",
          "CREATE TABLE tagged (note VARCHAR(10), code INTEGER PRIMARY KEY)",
          "CREATE VIEW recent AS SELECT id FROM orders"})
        ASSERT_EQ(Exec(info, sql), 0) << sql;

    {
        TableList tables;
        ASSERT_EQ(info.GetTables("local", &tables.list, TRUE, dialogs_), 0);
        EXPECT_EQ(SortedNames(tables.list),
                  (std::vector<std::string>{"log", "orders", "recent", "tagged"}));
        EXPECT_EQ(KeyColumns(FindTable(tables.list, "orders")), "id* label- total-");
        // The driver reports every column as an integer or a text, so without a key of the
        // data source the first column is the key.
        EXPECT_EQ(KeyColumns(FindTable(tables.list, "log")), "seq* note-");
        // The declared key is the second column here, which shows that a real primary key goes
        // before the first-column rule.
        EXPECT_EQ(KeyColumns(FindTable(tables.list, "tagged")), "note- code*");
        const std::vector<CColumnInfo*> columns = Columns(FindTable(tables.list, "orders"));
        // The size is asserted first because the lines below index into the vector.
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_EQ(columns[1]->m_dwType, kColumnVarChar);
        EXPECT_EQ(columns[1]->m_bNullable, FALSE);
        EXPECT_EQ(columns[2]->m_dwType, kColumnDouble);
        EXPECT_EQ(columns[2]->m_strOwner, "");
        EXPECT_EQ(FindTable(tables.list, "recent")->m_strType, "VIEW");
    }
    EXPECT_FALSE(ScratchVariablesExist());
    EXPECT_EQ(info.GetConnection()->GetResultArray(), nullptr);

    // The choice remembered for this data source and its (empty) user, letter case aside.
    Remember("local()", "ORDERS\trecent\tlog");
    TableList tables;
    ASSERT_EQ(info.GetTables("local", &tables.list, FALSE, dialogs_), 0);
    EXPECT_EQ(SortedNames(tables.list), (std::vector<std::string>{"orders", "recent"}));
    // A remembered choice answers the question by itself, so the dialog must not have been opened.
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(info.Disconnect(), 0);
}

TEST_F(DataSourceCatalogJdbcSqlite, TwentySixTablesOpenSelectTables) {
    CDataSourceInfo info(JdbcDefinition("local"));
    ASSERT_EQ(info.Connect(), 0);
    // 26 is one more than the default limit of 25, the smallest count that opens the dialog.
    for (int i = 1; i <= 26; ++i)
        ASSERT_EQ(Exec(info, "CREATE TABLE t" + std::to_string(i) + " (id INTEGER)"), 0);
    TableList tables;
    EXPECT_EQ(info.GetTables("local", &tables.list, TRUE, dialogs_), -1);  // the dialog cancels
    // After a cancel the caller gets no list at all, not an empty one.
    EXPECT_EQ(tables.list, nullptr);
    EXPECT_EQ(offered, std::vector<int>{26});
    EXPECT_FALSE(ScratchVariablesExist());
}

class DataSourceCatalogJdbcPostgres : public JdbcCatalogTest {
protected:
    void SetUp() override {
        JdbcCatalogTest::SetUp();
        std::string why;
        // Without a server the skip returns from SetUp at once and the test body does not run, so
        // server_ is not null wherever it is used later.
        server_ = TestPostgres::Get(&why);
        if (server_ == nullptr)
            GTEST_SKIP() << why;
        WriteDefinition(
            "pg", "org.postgresql.Driver",
            "jdbc:postgresql://" + server_->host + ":" + server_->port + "/" + server_->database);
        Forget("pg(" + server_->user + ")");
        ASSERT_TRUE(EnsureJDBCEnvironment()) << GetJavaVMStartError();
    }

    const PostgresServer* server_ = nullptr;
};

TEST_F(DataSourceCatalogJdbcPostgres, EquallyNamedTablesOfTwoSchemasQualifyTheirColumns) {
    CDataSourceInfo info(JdbcDefinition("pg", server_->user, server_->password));
    ASSERT_EQ(info.Connect(), 0);
    // The server keeps its data between tests, so the schemas are dropped and made anew.
    // Recreating public also removes tables such as public.mine, which would otherwise show up in
    // the exact list below.
    for (const char* sql :
         {"DROP SCHEMA IF EXISTS s1 CASCADE", "DROP SCHEMA IF EXISTS s2 CASCADE",
          "DROP SCHEMA public CASCADE", "CREATE SCHEMA public", "CREATE SCHEMA s1",
          "CREATE SCHEMA s2", "CREATE TABLE s1.items (id serial PRIMARY KEY, name varchar(20))",
          "CREATE TABLE s2.items (data bytea, qty integer, label varchar(10))",
          "CREATE TABLE public.other (code varchar(4))"})
        ASSERT_EQ(Exec(info, sql), 0) << sql;

    TableList tables;
    ASSERT_EQ(info.GetTables("pg", &tables.list, TRUE, dialogs_), 0);
    EXPECT_EQ(SortedNames(tables.list),
              (std::vector<std::string>{"public.other", "s1.items", "s2.items"}));
    EXPECT_EQ(KeyColumns(FindTable(tables.list, "s1.items")), "id* name-");
    // s2.items has no primary key. Its first column, a bytea, is passed over and the mark falls on
    // qty, the next one.
    EXPECT_EQ(KeyColumns(FindTable(tables.list, "s2.items")), "data- qty* label-");
    // The check takes in public.other too, although its name occurs once: as soon as two tables
    // share a name, the columns of all three must carry the full table name.
    for (CTableInfo* table : Tables(tables.list)) {
        for (const CColumnInfo* column : Columns(table))
            EXPECT_EQ(column->GetQualifiedTable(), table->GetQualifiedName())
                << column->m_strColumnName.Str();
    }

    // The remembered choice is keyed with the connection's user.
    Remember("pg(" + server_->user + ")", "S2.Items\tpublic.other\t");
    TableList remembered;
    ASSERT_EQ(info.GetTables("pg", &remembered.list, TRUE, dialogs_), 0);
    EXPECT_EQ(SortedNames(remembered.list), (std::vector<std::string>{"public.other", "s2.items"}));
    // One "items" only: the columns keep an empty owner.
    for (CTableInfo* table : Tables(remembered.list)) {
        for (const CColumnInfo* column : Columns(table))
            EXPECT_EQ(column->m_strOwner, "");
    }
    EXPECT_FALSE(ScratchVariablesExist());
    EXPECT_EQ(info.Disconnect(), 0);
}

TEST_F(DataSourceCatalogJdbcPostgres, SystemTablesOnlyWhenTheOptionSaysSo) {
    CDataSourceInfo info(JdbcDefinition("pg", server_->user, server_->password));
    ASSERT_EQ(info.Connect(), 0);
    // This test does not reset the schemas, so the table may be there from an earlier run.
    ASSERT_EQ(Exec(info, "CREATE TABLE IF NOT EXISTS public.mine (id integer)"), 0);
    // Raises the limit far above the size of the system catalogue; otherwise the long list would
    // open the dialog, and its cancel would turn the result into -1.
    SetOption("NumofTables", 100000);
    auto systemTables = [](const std::vector<std::string>& names) {
        return std::count_if(names.begin(), names.end(), [](const std::string& name) {
            // rfind from position 0 can match only at the start, so this tests for the prefix
            // without searching the rest of the name.
            return name.rfind("pg_catalog.", 0) == 0;
        });
    };
    {
        TableList tables;
        ASSERT_EQ(info.GetTables("pg", &tables.list, FALSE, dialogs_), 0);
        const std::vector<std::string> names = SortedNames(tables.list);
        EXPECT_NE(std::find(names.begin(), names.end(), "public.mine"), names.end());
        EXPECT_EQ(systemTables(names), 0);
    }
    SetOption("IncludeSystemTables", 1);
    {
        TableList tables;
        ASSERT_EQ(info.GetTables("pg", &tables.list, FALSE, dialogs_), 0);
        const std::vector<std::string> names = SortedNames(tables.list);
        // The option adds the system tables to the user's own and does not replace them.
        EXPECT_NE(std::find(names.begin(), names.end(), "public.mine"), names.end());
        EXPECT_GT(systemTables(names), 0);
    }
    // Past the default limit of 25 the user is asked to choose.
    SetOption("NumofTables", std::nullopt);
    TableList tables;
    EXPECT_EQ(info.GetTables("pg", &tables.list, FALSE, dialogs_), -1);
    // offered gathers entries through the whole test, so a size of one also proves that the two
    // listings above opened no dialog. The exact number of system tables depends on the server,
    // hence only a lower bound for it.
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_GT(offered[0], 25);
}

}  // namespace
