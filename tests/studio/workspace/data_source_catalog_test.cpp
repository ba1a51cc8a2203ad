// The data-source catalogue on real drivers: SQLite through its ODBC driver always, PostgreSQL 15
// through psqlODBC and MariaDB through its Connector/ODBC when their private test servers run. The
// Select Tables dialog is a small real dialog of this file, answered through the modal script;
// remembered choices are real records of the per-user preferences file, and the options real values
// of the per-user registry.

#include "studio/workspace/core/data_source_catalog.h"
#include "studio/services/data_source_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/process_variable_store.h"
#include "platform/afx/dialog.h"
#include "platform/afx/list_box.h"
#include "platform/gui_test_env.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/catalog_test_lists.h"
#include "studio/workspace/core/data_source_services.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace data_source_catalog_test {
namespace {

using corvane::test::Columns;
using corvane::test::Forget;
using corvane::test::Remember;
using corvane::test::RememberData;
using corvane::test::SetOption;
using corvane::test::TableList;
using corvane::test::Tables;

using corvane::res::DialogItemTemplate;
using corvane::res::DialogTemplate;
using corvane::test::kMariaDbDriver;
using corvane::test::kPostgresDriver;
using corvane::test::kSqliteDriver;
using corvane::test::ODBCTestConfig;

// ---- A small Select Tables dialog: a multiple-selection list of the offered tables ----

constexpr UINT kSelectTablesDialog = 31710;
// The template, CPickTablesDlg::List and ScriptSelectTables find the list box by this number, so
// the three must keep using the same one.
constexpr UINT kTableList = 1001;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// LBS_MULTIPLESEL is what lets GetSel and SetSel work row by row. There is no LBS_SORT, so
// AddString appends and the rows keep the order of the list the dialog was given; a test below
// relies on that order.
const DialogItemTemplate kSelectTablesItems[] = {
    {"LISTBOX", kTableList, "", 7, 7, 150, 120,
     kTab | WS_VSCROLL | WS_BORDER | LBS_MULTIPLESEL | LBS_NOTIFY, 0},
    {"BUTTON", IDOK, "OK", 165, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 165, 25, 50, 14, kTab, 0},
};
const DialogTemplate kSelectTablesTemplate = {0,
                                              0,
                                              222,
                                              134,
                                              WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                              0,
                                              "Select Tables",
                                              nullptr,
                                              0,
                                              kSelectTablesItems};

// Initialised with the other namespace-scope objects, so the number is registered before a test
// builds CPickTablesDlg with it.
const corvane::res::Registrar kRegister([] {
    corvane::res::RegisterDialog(kSelectTablesDialog, &kSelectTablesTemplate);
});

// On OK the selected tables move out of the given list into a new one.
class CPickTablesDlg : public CDialog {
public:
    // The list is borrowed: the dialog takes tables out of it but does not delete it, so it must
    // outlive the dialog.
    explicit CPickTablesDlg(CObList* tables) : CDialog(kSelectTablesDialog), m_pTables(tables) {}
    // Stays null until OnOK runs. After that the list belongs to whoever ran the dialog.
    CObList* m_pChosen = nullptr;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        POSITION pos = m_pTables->GetHeadPosition();
        // GetNext returns the element at pos and moves pos on, becoming null after the last one,
        // so an empty list gives an empty list box.
        while (pos != nullptr) {
            auto* table = static_cast<CTableInfo*>(m_pTables->GetNext(pos));
            const int index = List()->AddString(table->GetQualifiedName().GetString());
            // The row carries the table's pointer, so OnOK gets back the very object and need not
            // search by name.
            List()->SetItemDataPtr(index, table);
        }
        return TRUE;
    }
    // Builds the result from the selected rows, top to bottom, so the new list follows row order
    // and not the order in which rows were selected. With nothing selected the result is an empty
    // list, not null.
    void OnOK() override {
        m_pChosen = new CObList(10);
        for (int i = 0; i < List()->GetCount(); ++i) {
            // GetSel is positive for a selected row, 0 for an unselected one and LB_ERR (-1) on
            // failure; the test skips both of the latter.
            if (List()->GetSel(i) <= 0)
                continue;
            auto* table = static_cast<CObject*>(List()->GetItemDataPtr(i));
            // The table leaves the old list before it joins the new one, so no table sits in both
            // and gets deleted twice. The list box keeps its rows, so the index i stays valid
            // while the list shrinks.
            m_pTables->RemoveAt(m_pTables->Find(table));
            m_pChosen->AddTail(table);
        }
        // Called last because it ends the dialog with IDOK, after which the caller reads
        // m_pChosen.
        CDialog::OnOK();
    }

private:
    // Works only while the dialog window exists, that is from OnInitDialog until the dialog
    // closes.
    CListBox* List() { return static_cast<CListBox*>(GetDlgItem(kTableList)); }
    CObList* m_pTables;
};

// What the dialog was given, for the test to check.
struct SelectTablesCall {
    std::string displayName;
    std::string user;
    std::vector<std::string> offered;
};

// Installs the dialog as the studio's Select Tables while the object lives.
class SelectTablesService {
public:
    // The installed function keeps a pointer to this object, so the object must stay where it is
    // until the destructor takes the function out again.
    SelectTablesService() {
        DataSourceDialogServices().runSelectTables = [this](const CString& displayName,
                                                            const CString& user, const CString&,
                                                            CObList* tables) -> CObList* {
            // The call is recorded before the dialog opens, because OnOK removes the chosen tables
            // from the same list and the offer would then look shorter than it was.
            SelectTablesCall call{displayName.Str(), user.Str(), {}};
            POSITION pos = tables->GetHeadPosition();
            while (pos != nullptr)
                call.offered.push_back(
                    static_cast<CTableInfo*>(tables->GetNext(pos))->GetQualifiedName().Str());
            calls.push_back(call);
            CPickTablesDlg dialog(tables);
            // On a cancel OnOK has not run, so m_pChosen is normally null and the delete does
            // nothing. Null is the answer for a cancel; an OK without a selection returns an empty
            // list instead.
            if (dialog.DoModal() != IDOK) {
                delete dialog.m_pChosen;
                return nullptr;
            }
            return dialog.m_pChosen;
        };
    }
    // Clears the hook so that no later test calls a function whose captured object is gone.
    ~SelectTablesService() { DataSourceDialogServices().runSelectTables = nullptr; }

    std::vector<SelectTablesCall> calls;
};

// The next Select Tables picks these tables (by qualified name), or cancels when `pick` is
// empty.
void ScriptSelectTables(std::optional<std::vector<std::string>> pick) {
    // The answer is only stored here; it runs when the dialog opens later. Hence `pick` is
    // captured by value: the parameter is gone by then.
    corvane::afx::ExpectDialog(kSelectTablesDialog, [pick](CDialog& dialog) {
        // Only a missing vector cancels. A vector that is present but has no names presses OK with
        // nothing selected.
        if (!pick)
            return IDCANCEL;
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(kTableList));
        for (const std::string& name : *pick) {
            // The start index -1 searches from the first row. The rows hold qualified names, so on
            // PostgreSQL the caller has to pass "public.t03" and not "t03".
            const int index = list->FindStringExact(-1, name.c_str());
            EXPECT_GE(index, 0) << name;
            list->SetSel(index, TRUE);
        }
        return IDOK;
    });
}

// ---- Lists and records ----

// "owner.name owner.name ..." in list order.
std::string Names(const CObList* list) {
    // A separator goes in front of every name but the first, so two tables give "t03 t26" without
    // a trailing space.
    std::string names;
    for (const CTableInfo* table : Tables(list))
        names += (names.empty() ? "" : " ") + table->GetQualifiedName().Str();
    return names;
}

// Compares the bare name, with letter case, and returns the first match or null. With s1.items and
// s2.items in one list it can reach only the first, so the tests on two schemas walk the list
// instead. The table still belongs to the list.
CTableInfo* FindTable(const CObList* list, const std::string& name) {
    for (CTableInfo* table : Tables(list)) {
        if (table->m_strName.Str() == name)
            return table;
    }
    return nullptr;
}

// "column:key ..." of the table; key is '*' for a key column, '-' otherwise.
std::string KeyColumns(const CTableInfo* table) {
    // A table with the key column id and a plain column note gives "id* note-", so one string
    // comparison checks the columns, their order and the key flags together.
    std::string text;
    for (const CColumnInfo* column : Columns(table))
        text += (text.empty() ? "" : " ") + column->m_strColumnName.Str() +
                (column->m_bKey ? "*" : "-");
    return text;
}

// The two scratch entries of the process store: "name"/"user" is present during the table
// catalogue call and "name1"/"user1" during the column catalogue call, as ThrowingColumnSource
// observes below. After a finished call neither may be left.
bool ScratchVariablesExist() {
    VariableStore& store = ProcessVariableStore();
    return store.VariableExists("name", "user") || store.VariableExists("name1", "user1");
}

// ---- Options and remembered choices ----

CDSPref Definition(DWORD kind, const std::string& host, const std::string& user = "",
                   const std::string& password = "", const std::string& name = "") {
    // For an ODBC source the host field carries the data-source name, see OdbcDefinition. The name
    // is what the user is shown and may stay empty.
    CDSPref definition;
    definition.m_dwKind = kind;
    definition.m_strName = name.c_str();
    definition.m_strHost = host.c_str();
    definition.m_strUID = user.c_str();
    definition.m_strPWD = password.c_str();
    return definition;
}

// Opens the catalogue's own internals to the tests.
class OpenCatalog : public CDataSourceInfo {
public:
    using CDataSourceInfo::CDataSourceInfo;
    using CDataSourceInfo::FillColumnFromCatalog;
    using CDataSourceInfo::FillTableFromCatalog;
    using CDataSourceInfo::m_pConnection;
    using CDataSourceInfo::MarkDefaultKeyColumn;
};

// Fails reading the columns of the named table, as a driver running out of memory would.
class FailingColumnsCatalog : public CDataSourceInfo {
public:
    FailingColumnsCatalog(const CDSPref& definition, std::string failOn)
        : CDataSourceInfo(definition), m_failOn(std::move(failOn)) {}
    // GetTables and GetColumnsOfTables read columns through this virtual method, so the override
    // strikes in the middle of their walk. The null test comes first because GetColumns may be
    // called with null.
    int16_t GetColumns(CTableInfo* table) override {
        // Thrown as a pointer, the way MFC code throws, so a handler for std::exception would not
        // catch it. ThrowingColumnSource below covers the C++ kind with std::bad_alloc.
        if (table != nullptr && table->m_strName.Str() == m_failOn)
            throw new CMemoryException;
        return CDataSourceInfo::GetColumns(table);
    }

private:
    std::string m_failOn;
};

// ---- Fixtures ----

class CatalogEnvironment : public ::testing::Environment {
public:
    // GoogleTest runs this once before the first test, so the registry strings are registered
    // before the options are touched.
    void SetUp() override { RegisterRegistryStrings(); }
};
// The initialiser runs before main, early enough for GoogleTest to pick the environment up.
// GoogleTest owns the object from then on and deletes it, so it must come from new. The bool
// exists only to give the call a place to run.
const bool kCatalogEnvironmentRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new CatalogEnvironment);
    return true;
}();

// Modal windows scripted and the options absent, before and after each test.
void BeginCatalogTest() {
    corvane::test::GuiApp();
    // A failure reported by the modal script becomes a failure of the running test.
    corvane::modal::EnableScripting([](const std::string& failure) { ADD_FAILURE() << failure; });
    corvane::modal::ClearRecords();
    // Clearing at the start as well keeps values left by an interrupted run from changing the
    // limit or the tables listed.
    SetOption("IncludeSystemTables", std::nullopt);
    SetOption("NumofTables", std::nullopt);
}

// The options are values of the real per-user registry and outlast the process, so a test that
// sets NumofTables to 3 must not leave it behind.
void EndCatalogTest() {
    corvane::modal::VerifyAndClear();
    SetOption("IncludeSystemTables", std::nullopt);
    SetOption("NumofTables", std::nullopt);
}

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override { BeginCatalogTest(); }
    void TearDown() override { EndCatalogTest(); }
};

// A test on one ODBC driver with an empty database: SQLite's file removed, PostgreSQL's
// schemas dropped (those the program's other tests made too: they share the server), MariaDB's
// database made anew.
class DataSourceCatalogOdbc : public corvane::test::ODBCDriverTest {
protected:
    // Starts the test from an empty database and without a remembered choice. The order matters:
    // the driver must be ready before Outside can run statements on it, and Key needs the login.
    void SetUp() override {
        PrepareDriver();
        // A skip inside PrepareDriver returns from that function only, so SetUp has to stop by
        // itself before it touches a server that is not there.
        if (IsSkipped())
            return;
        BeginCatalogTest();
        if (GetParam().postgres) {
            // The backslash makes the underscore literal in LIKE; a bare one would match any
            // character and spare a schema such as "pgxdata" too. quote_ident keeps names with
            // capitals or spaces valid. The loop drops public as well, so it is created again for
            // the unqualified CREATE TABLE statements of the tests.
            Outside(
                "DO $$ DECLARE s text; BEGIN\n"
                "  FOR s IN SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%'\n"
                "           AND nspname <> 'information_schema' LOOP\n"
                "    EXECUTE 'DROP SCHEMA ' || quote_ident(s) || ' CASCADE';\n"
                "  END LOOP;\n"
                "END $$;\n"
                "CREATE SCHEMA public;\n");
        } else if (GetParam().mariadb) {
            Outside("DROP DATABASE " + maria_->database + ";\nCREATE DATABASE " + maria_->database +
                    ";\n");
        } else {
            // The result is ignored on purpose: a file that does not exist yet is just as good as
            // one removed.
            std::remove(ODBCTestConfig::SqliteDatabase().c_str());
        }
        // A choice remembered under this key would filter the tables GetTables returns, so an old
        // record could hide tables a test expects.
        Forget(Key());
    }
    // GoogleTest calls TearDown even after a skip in SetUp. BeginCatalogTest has not run then, so
    // there is nothing to end.
    void TearDown() override {
        if (!IsSkipped())
            EndCatalogTest();
    }

    std::string DataSourceName() const { return login_.dsn; }
    // The remembered choice's key: data-source name and the connection's user.
    std::string Key() const { return login_.dsn + "(" + login_.user + ")"; }
    // Tables of the default schema are qualified by it on PostgreSQL.
    std::string Qualified(const std::string& name) const {
        // "orders" becomes "public.orders" on PostgreSQL and stays "orders" on SQLite and MariaDB,
        // where the tests expect tables without an owner.
        return GetParam().postgres ? "public." + name : name;
    }
    // With the default empty name, Select Tables shows the host, that is the data-source name, as
    // its display name.
    CDSPref OdbcDefinition(const std::string& name = "") const {
        return Definition(kDataSourceKindODBC, login_.dsn, login_.user, login_.password, name);
    }
    // A blob type of the driver: no default key type.
    const char* BlobType() const { return GetParam().postgres ? "bytea" : "BLOB"; }
};

// Each TEST_P of this fixture runs once per driver, with the driver's label at the end of the test
// name. GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(DataSourceCatalogOn, DataSourceCatalogOdbc,
                         ::testing::Values(kSqliteDriver, kPostgresDriver, kMariaDbDriver),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Without a connection ----

using DataSourceCatalogWithoutConnection = CatalogTest;

// Three kinds for which the constructor makes no connection. The calls must then return -1 without
// a crash and still hand out usable empty lists.
TEST_F(DataSourceCatalogWithoutConnection, EveryCallFailsAndListsStayEmpty) {
    SelectTablesService service;  // must never be asked
    for (DWORD kind : {DWORD(0), MakeTypeCode("dflt"), MakeTypeCode("FMPm")}) {
        SCOPED_TRACE(kind);
        CDataSourceInfo info(Definition(kind, "somewhere", "me", "secret"));
        EXPECT_EQ(info.GetConnection(), nullptr);
        // SetLogin has no result to check; the point is that it can be called without a
        // connection.
        info.SetLogin("someone", "else");
        EXPECT_EQ(info.Connect(), -1);
        EXPECT_EQ(info.Disconnect(), -1);

        TableList chosen;
        EXPECT_EQ(info.ChooseTables(&chosen.list, 0, TRUE, DataSourceDialogServices()), -1);
        ASSERT_NE(chosen.list, nullptr);  // an empty list is handed out all the same
        EXPECT_TRUE(chosen.list->IsEmpty());
        TableList listed;
        EXPECT_EQ(info.GetTables("somewhere", &listed.list, TRUE, DataSourceDialogServices()), -1);
        ASSERT_NE(listed.list, nullptr);
        EXPECT_TRUE(listed.list->IsEmpty());

        CTableInfo table;
        table.m_strName = "orders";
        EXPECT_EQ(info.GetColumns(&table), -1);
        EXPECT_EQ(info.GetColumns(nullptr), -1);
        EXPECT_EQ(info.GetColumnsOfTables(nullptr), -1);
        CObList none(10);
        // Zero and not -1: with no table to read, nothing can fail, even without a connection. One
        // table in the list is enough to turn the result into -1.
        EXPECT_EQ(info.GetColumnsOfTables(&none), 0);
        CObList one(10);
        // The table lives on the stack. A CObList does not delete its elements, and this one is
        // destroyed before the table because it is declared later.
        one.AddTail(&table);
        EXPECT_EQ(info.GetColumnsOfTables(&one), -1);
    }
    EXPECT_TRUE(service.calls.empty());
    EXPECT_FALSE(ScratchVariablesExist());
}

// ---- Records ----

using DataSourceCatalogRecords = CatalogTest;

TEST_F(DataSourceCatalogRecords, TheTwelveDefaultKeyTypesAndNoOther) {
    const char* const keyTypes[] = {"mone", "floa", "date", "deci", "lcha", "time",
                                    "shor", "tims", "dobl", "long", "text", "vcha"};
    for (const char* code : keyTypes) {
        // Packs the four letters with the first in the highest byte: "long" gives 0x6C6F6E67. The
        // BYTE casts keep a char with its top bit set from being sign-extended over the other
        // bytes.
        const DWORD type = DWORD(BYTE(code[0])) << 24 | DWORD(BYTE(code[1])) << 16 |
                           DWORD(BYTE(code[2])) << 8 | DWORD(BYTE(code[3]));
        EXPECT_TRUE(IsDefaultKeyType(type)) << code;
    }
    // The wide character types are refused although a VARCHAR column can become the default key,
    // as "nom" does in the test of accented names.
    for (uint32_t code : {kColumnBit, kColumnBinary, kColumnVarBinary, kColumnLongBinary,
                          kColumnWideChar, kColumnWideVarChar, kColumnBlob, kColumnClob,
                          kColumnRowId, kColumnObject, kColumnTypeUnknown, uint32_t(0)})
        EXPECT_FALSE(IsDefaultKeyType(code)) << std::hex << code;
}

TEST_F(DataSourceCatalogRecords, TheDefaultKeyIsTheFirstColumnOfAKeyType) {
    struct Case {
        std::vector<uint32_t> types;
        BOOL fromFirst;
        int key;  // index of the key column, -1 for none
    };
    // In the second case the walk passes the blob at index 0, marks the long at index 1 and stops,
    // so the VARCHAR stays unmarked. In the fourth it starts at index 1, so the long at index 0 is
    // passed over and the text column is marked. In the fifth a start at index 1 is already past
    // the end and nothing is marked.
    const Case cases[] = {
        {{kColumnLong, kColumnVarChar}, TRUE, 0},
        {{kColumnBlob, kColumnLong, kColumnVarChar}, TRUE, 1},
        {{kColumnBlob, kColumnBit}, TRUE, -1},
        {{kColumnLong, kColumnText}, FALSE, 1},  // the walk may begin at the second column
        {{kColumnLong}, FALSE, -1},
        {{}, TRUE, -1},
    };
    // The walk needs only the column list, so a catalogue of kind 0, without a connection, will
    // do.
    OpenCatalog catalog(Definition(0, "none"));
    for (const Case& c : cases) {
        CTableInfo table;
        for (uint32_t type : c.types) {
            auto* column = new CColumnInfo;
            column->m_dwType = type;
            table.AddColumn(column);
        }
        catalog.MarkDefaultKeyColumn(table.m_lstColumns, c.fromFirst);
        const std::vector<CColumnInfo*> columns = Columns(&table);
        // Every column is checked, so a second mark fails the case as surely as a missing one. An
        // expected key of -1 equals no index and asks for FALSE throughout.
        for (size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(columns[i]->m_bKey, int(i) == c.key ? TRUE : FALSE)
                << "case with " << c.types.size() << " columns, column " << i;
    }
}

TEST_F(DataSourceCatalogRecords, CatalogueRecordsFillTablesAndColumns) {
    OpenCatalog catalog(Definition(0, "none"));
    TTableCatalogRec tableRecord;
    // Init comes before the setters, so the fields not set below start from a defined state.
    tableRecord.Init();
    tableRecord.SetCatalogFirstName("SALES", -1);
    tableRecord.SetTableName("ORDERS", -1);
    tableRecord.SetTableType("VIEW", -1);
    CTableInfo table;
    EXPECT_EQ(catalog.FillTableFromCatalog(&table, &tableRecord), 0);
    // The record's first name becomes the table's owner, and the qualified name joins owner and
    // table name with a dot.
    EXPECT_EQ(table.GetQualifiedName(), "SALES.ORDERS");
    EXPECT_EQ(table.m_strType, "VIEW");
    EXPECT_EQ(catalog.FillTableFromCatalog(nullptr, &tableRecord), -1);
    EXPECT_EQ(catalog.FillTableFromCatalog(&table, nullptr), -1);

    TColumnCatalogRec columnRecord;
    columnRecord.Init();
    // In a column record the first name holds the table's name and not its owner, as the checks on
    // m_strTableName and m_strOwner show.
    columnRecord.SetCatalogFirstName("ORDERS", -1);
    columnRecord.SetColumnName("TOTAL", -1);
    columnRecord.typeCode = kColumnDecimal;
    // Precision and length differ so that the check on m_nLength can tell them apart: the column
    // takes the 14 of the length, not the 12 of the precision.
    columnRecord.precision = 12;
    columnRecord.length = 14;
    columnRecord.nullable = 7;  // any non-zero byte is a set flag
    columnRecord.primaryKey = 1;
    CColumnInfo column;
    EXPECT_EQ(catalog.FillColumnFromCatalog(&column, &columnRecord), 0);
    EXPECT_EQ(column.m_strColumnName, "TOTAL");
    EXPECT_EQ(column.m_strTableName, "ORDERS");
    EXPECT_EQ(column.m_strOwner, "");  // owners come only with equally named tables
    EXPECT_EQ(column.m_dwType, kColumnDecimal);
    EXPECT_EQ(column.m_nLength, 14);
    // Compared with TRUE itself, so the 7 in the record has to arrive as 1 and not be copied as it
    // is.
    EXPECT_EQ(column.m_bNullable, TRUE);
    EXPECT_EQ(column.m_bKey, TRUE);
    EXPECT_EQ(catalog.FillColumnFromCatalog(nullptr, &columnRecord), -1);
    EXPECT_EQ(catalog.FillColumnFromCatalog(&column, nullptr), -1);
}

TEST_F(DataSourceCatalogRecords, ColumnsTakeOwnersOnlyWhenTableNamesRepeat) {
    OpenCatalog catalog(Definition(0, "none"));
    // Each table gets one column with an empty owner. GetQualifiedTable then gives the bare table
    // name; once the owner is filled in it gives "owner.table", which shows whether the
    // qualification took place.
    auto make = [](const char* owner, const char* name) {
        auto* table = new CTableInfo;
        table->m_strOwner = owner;
        table->m_strName = name;
        auto* column = new CColumnInfo;
        column->m_strTableName = name;
        column->m_strColumnName = "id";
        table->AddColumn(column);
        return table;
    };
    TableList distinct;
    distinct.list = new CObList(10);
    distinct.list->AddTail(make("s1", "items"));
    distinct.list->AddTail(make("s2", "Items"));  // letter case counts: not the same name
    catalog.QualifyColumnsOnDuplicateNames(distinct.list);
    for (CTableInfo* table : Tables(distinct.list))
        EXPECT_EQ(Columns(table)[0]->GetQualifiedTable(), table->m_strName);

    TableList repeated;
    // Only "items" repeats, yet the loop below expects "s3.other" to be qualified too: one
    // repeated name qualifies the columns of the whole list. The two equal names are not
    // neighbours, so comparing adjacent tables would miss them.
    repeated.list = new CObList(10);
    repeated.list->AddTail(make("s1", "items"));
    repeated.list->AddTail(make("s3", "other"));
    repeated.list->AddTail(make("s2", "items"));
    catalog.QualifyColumnsOnDuplicateNames(repeated.list);
    for (CTableInfo* table : Tables(repeated.list))
        EXPECT_EQ(Columns(table)[0]->GetQualifiedTable(), table->GetQualifiedName());
    // A null list is accepted and nothing happens.
    catalog.QualifyColumnsOnDuplicateNames(nullptr);
}

// ---- The process store ----

TEST(DataSourceCatalogProcessStore, EveryThreadGetsTheOneStore) {
    // The vector has its full size before the threads start and each thread writes its own
    // element, so no lock is needed.
    std::vector<VariableStore*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &ProcessVariableStore(); });
    // The pointers may be read only after the joins, which make the threads' writes visible here.
    for (std::thread& thread : threads)
        thread.join();
    for (VariableStore* store : seen)
        EXPECT_EQ(store, &ProcessVariableStore());
    EXPECT_EQ(ProcessVariableStore().GetStoreKind(), 1);  // the in-memory store
}

// ---- On the drivers ----

TEST_P(DataSourceCatalogOdbc, ListsUserTablesWithColumnsAndDefaultKeys) {
    // The four relations cover the ways to a key column: a primary key in first place, no primary
    // key behind a blob, a primary key in second place, and a view, which has no primary key.
    Outside(std::string("CREATE TABLE orders (id INTEGER PRIMARY KEY, total DOUBLE PRECISION, "
                        "note VARCHAR(40) NOT NULL);\n"
                        "CREATE TABLE log (data ") +
            BlobType() +
            ", seq INTEGER, label VARCHAR(20));\n"
            "CREATE TABLE tagged (label VARCHAR(20), code INTEGER PRIMARY KEY);\n"
            "CREATE VIEW recent AS SELECT id FROM orders;\n");
    // Four tables are under the limit and no choice is remembered, so Select Tables must stay
    // closed; the last check of the test confirms it.
    SelectTablesService service;
    CDataSourceInfo info(OdbcDefinition());
    // An ASSERT because the connection is dereferenced below.
    ASSERT_NE(info.GetConnection(), nullptr);
    ASSERT_EQ(info.Connect(), 0);

    TableList tables;
    ASSERT_EQ(
        info.GetTables(DataSourceName().c_str(), &tables.list, TRUE, DataSourceDialogServices()),
        0);
    ASSERT_NE(tables.list, nullptr);
    EXPECT_FALSE(ScratchVariablesExist());
    // The result array lent to the connection for the catalogue calls must be taken back, or the
    // connection would keep a pointer to an array that is gone.
    EXPECT_EQ(info.GetConnection()->GetResultArray(), nullptr);
    std::vector<std::string> names;
    for (CTableInfo* table : Tables(tables.list))
        names.push_back(table->GetQualifiedName().Str());
    // Sorted because the order in which a driver lists its tables is not part of what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{Qualified("log"), Qualified("orders"),
                                               Qualified("recent"), Qualified("tagged")}));

    // A key of the data source wins; without one the first column of a key type.
    EXPECT_EQ(KeyColumns(FindTable(tables.list, "orders")), "id* total- note-");
    EXPECT_EQ(KeyColumns(FindTable(tables.list, "log")), "data- seq* label-");
    // By type alone "label" would win, being the first column of a key type. The primary key
    // reported by the data source comes first, so "code" is marked and "label" is not.
    EXPECT_EQ(KeyColumns(FindTable(tables.list, "tagged")), "label- code*");
    EXPECT_EQ(KeyColumns(FindTable(tables.list, "recent")), "id*");
    CTableInfo* orders = FindTable(tables.list, "orders");
    EXPECT_EQ(orders->m_strType, "TABLE");
    EXPECT_EQ(FindTable(tables.list, "recent")->m_strType, "VIEW");
    const std::vector<CColumnInfo*> columns = Columns(orders);
    EXPECT_EQ(columns[0]->m_dwType, kColumnLong);
    EXPECT_EQ(columns[1]->m_dwType, kColumnDouble);
    EXPECT_EQ(columns[2]->m_dwType, kColumnVarChar);
    EXPECT_EQ(columns[1]->m_bNullable, TRUE);
    EXPECT_EQ(columns[2]->m_bNullable, FALSE);
    // All names differ: the columns keep an empty owner.
    for (const CColumnInfo* column : columns) {
        EXPECT_EQ(column->m_strTableName, "orders");
        EXPECT_EQ(column->m_strOwner, "");
    }

    // Reading one table again replaces its columns.
    EXPECT_EQ(info.GetColumns(orders), 0);
    // Three, where appending to the columns already there would give six.
    EXPECT_EQ(orders->GetColumnCount(), 3);
    EXPECT_FALSE(ScratchVariablesExist());
    EXPECT_EQ(info.Disconnect(), 0);
    EXPECT_TRUE(service.calls.empty());
}

TEST_P(DataSourceCatalogOdbc, ConnectPassesTheDriversCodeOn) {
    // The servers can refuse a wrong password. For SQLite the failure comes from a data source
    // that is bad in itself.
    const bool server = GetParam().postgres || GetParam().mariadb;
    const std::string dsn = server ? DataSourceName() : corvane::test::kBadSqliteDsn;
    const std::string password = server ? "wrong password" : "";
    auto direct = corvane::test::MakeSource(corvane::test::ODBCLogin{dsn, login_.user, password});
    // The expected code is taken from the driver through a plain source with the same login,
    // because each driver may fail with its own number.
    const int16_t expected = direct->OpenConnection(0, 0);
    // Without a real failure here the comparison below would show nothing about passing codes on.
    ASSERT_NE(expected, 0);
    CDataSourceInfo info(Definition(kDataSourceKindODBC, dsn, login_.user, password));
    EXPECT_EQ(info.Connect(), expected);

    // The login set afterwards is the one used.
    if (server) {
        // The same object is used again after its failed attempt, so Connect must read the login
        // afresh. SQLite is left out: its bad data source stays bad under any login.
        info.SetLogin(login_.user.c_str(), login_.password.c_str());
        EXPECT_EQ(info.Connect(), 0);
        EXPECT_EQ(info.Disconnect(), 0);
    }
}

TEST_P(DataSourceCatalogOdbc, AccentedNamesArriveInTheStudiosCodePage) {
    // "tablé", "prix_é" and "libellé" in UTF-8 outside; 0xE9 in the studio.
    Outside(
        "CREATE TABLE \"tabl\xC3\xA9\" (\"libell\xC3\xA9\" VARCHAR(20), "
        "\"prix_\xC3\xA9\" INTEGER PRIMARY KEY);\n"
        "CREATE TABLE \"caf\xC3\xA9 cr\xC3\xA8me\" (\"nom\" VARCHAR(20));\n");
    SelectTablesService service;
    CDataSourceInfo info(OdbcDefinition());
    ASSERT_EQ(info.Connect(), 0);
    TableList tables;
    ASSERT_EQ(
        info.GetTables(DataSourceName().c_str(), &tables.list, TRUE, DataSourceDialogServices()),
        0);
    std::vector<std::string> names;
    for (CTableInfo* table : Tables(tables.list))
        names.push_back(table->GetQualifiedName().Str());
    std::sort(names.begin(), names.end());
    // Two bytes outside become one in the studio: C3 A9 turns into E9 and C3 A8 into E8. In these
    // literals a hex escape swallows every hex digit after it, so it matters that a space, a quote
    // or the letter m comes next; an accented letter before a to f would need a split literal.
    EXPECT_EQ(names,
              (std::vector<std::string>{Qualified("caf\xE9 cr\xE8me"), Qualified("tabl\xE9")}));
    CTableInfo* accented = FindTable(tables.list, "tabl\xE9");
    ASSERT_NE(accented, nullptr);
    // The VARCHAR column comes first, but prix_\xE9 is the primary key and so takes the mark. This
    // also shows that key information is matched to columns with accented names.
    EXPECT_EQ(KeyColumns(accented), "libell\xE9- prix_\xE9*");
    EXPECT_EQ(KeyColumns(FindTable(tables.list, "caf\xE9 cr\xE8me")), "nom*");

    // Reading the columns again finds the table by its studio name.
    EXPECT_EQ(info.GetColumns(accented), 0);
    EXPECT_EQ(KeyColumns(accented), "libell\xE9- prix_\xE9*");
    EXPECT_TRUE(service.calls.empty());
}

TEST_P(DataSourceCatalogOdbc, MoreTablesThanTheLimitOpenSelectTables) {
    // The leading zero keeps names of one width, t01 to t25, so alphabetical and numeric order
    // agree.
    std::string sql;
    for (int i = 1; i <= 25; ++i)
        sql += "CREATE TABLE t" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
               " (id INTEGER);\n";
    Outside(sql);
    SelectTablesService service;
    CDataSourceInfo info(OdbcDefinition("Shop Data"));
    ASSERT_EQ(info.Connect(), 0);
    {
        // 25 tables, the limit when NumofTables is absent: all listed without asking.
        TableList tables;
        // The third argument says whether columns are read as well; FALSE keeps this step to the
        // list of tables.
        ASSERT_EQ(info.GetTables(DataSourceName().c_str(), &tables.list, FALSE,
                                 DataSourceDialogServices()),
                  0);
        // The limit itself is still allowed: 25 tables do not ask, and the 26th created below
        // does.
        EXPECT_EQ(tables.list->GetCount(), 25);
        EXPECT_TRUE(service.calls.empty());
    }

    Outside("CREATE TABLE t26 (id INTEGER, label VARCHAR(10));\n");
    {
        // The answer must be scripted before GetTables is called, since that call does not return
        // until the dialog has closed. The names are given as t26, t03 on purpose: the result
        // comes back as t03, t26.
        ScriptSelectTables(std::vector<std::string>{Qualified("t26"), Qualified("t03")});
        TableList tables;
        ASSERT_EQ(info.GetTables(DataSourceName().c_str(), &tables.list, TRUE,
                                 DataSourceDialogServices()),
                  0);
        // An ASSERT because calls[0] is read next.
        ASSERT_EQ(service.calls.size(), 1u);
        EXPECT_EQ(service.calls[0].offered.size(), 26u);
        EXPECT_EQ(service.calls[0].displayName, "Shop Data");
        EXPECT_EQ(service.calls[0].user, login_.user);
        // The chosen tables in the dialog's order, with their columns.
        EXPECT_EQ(Names(tables.list), Qualified("t03") + " " + Qualified("t26"));
        EXPECT_EQ(KeyColumns(FindTable(tables.list, "t26")), "id* label-");
    }
    {
        // A cancel makes GetTables return -1 and leave the list null. ChooseTables treats the same
        // cancel as success and returns 0.
        ScriptSelectTables(std::nullopt);
        TableList tables;
        EXPECT_EQ(info.GetTables(DataSourceName().c_str(), &tables.list, TRUE,
                                 DataSourceDialogServices()),
                  -1);
        EXPECT_EQ(tables.list, nullptr);
    }
    {
        // A lower limit of the options; an empty definition name shows the host instead.
        SetOption("NumofTables", 3);
        // A second catalogue with the same login but no name, to see what the dialog shows in
        // place of "Shop Data".
        CDataSourceInfo unnamed(OdbcDefinition());
        ASSERT_EQ(unnamed.Connect(), 0);
        ScriptSelectTables(std::vector<std::string>{Qualified("t01")});
        TableList tables;
        ASSERT_EQ(unnamed.GetTables(DataSourceName().c_str(), &tables.list, FALSE,
                                    DataSourceDialogServices()),
                  0);
        EXPECT_EQ(Names(tables.list), Qualified("t01"));
        // The service has gathered the calls of the whole test, and this is the third, after the
        // 26 tables offered and the cancel; hence back().
        EXPECT_EQ(service.calls.back().displayName, DataSourceName());
        EXPECT_EQ(FindTable(tables.list, "t01")->GetColumnCount(), 0);  // columns not asked for
    }
    EXPECT_FALSE(ScratchVariablesExist());
}

TEST_P(DataSourceCatalogOdbc, ChooseTablesAsksEvenWithoutTablesWhenTold) {
    SelectTablesService service;
    CDataSourceInfo info(OdbcDefinition());
    ASSERT_EQ(info.Connect(), 0);
    {
        // The database is empty and the dialog is not demanded, so the call succeeds with an empty
        // list and asks nothing.
        TableList tables;
        ASSERT_EQ(info.ChooseTables(&tables.list, 0, FALSE, DataSourceDialogServices()), 0);
        ASSERT_NE(tables.list, nullptr);
        EXPECT_TRUE(tables.list->IsEmpty());
        EXPECT_TRUE(service.calls.empty());
    }
    {
        ScriptSelectTables(std::nullopt);
        TableList tables;
        EXPECT_EQ(info.ChooseTables(&tables.list, 0, TRUE, DataSourceDialogServices()),
                  0);  // a cancel is no failure here
        // The null list is how a caller tells a cancel from the empty list of the step before,
        // since both return 0.
        EXPECT_EQ(tables.list, nullptr);
        ASSERT_EQ(service.calls.size(), 1u);
        EXPECT_TRUE(service.calls[0].offered.empty());
    }

    // With tables the dialog always opens, however few there are; the columns follow apart.
    Outside("CREATE TABLE a (id INTEGER);\nCREATE TABLE b (id INTEGER, v VARCHAR(5));\n");
    ScriptSelectTables(std::vector<std::string>{Qualified("b")});
    TableList tables;
    ASSERT_EQ(info.ChooseTables(&tables.list, 7, FALSE, DataSourceDialogServices()), 0);
    EXPECT_EQ(Names(tables.list), Qualified("b"));
    // ChooseTables hands over the tables alone. The caller has to follow with GetColumnsOfTables,
    // which fills in the columns and the default key.
    EXPECT_EQ(FindTable(tables.list, "b")->GetColumnCount(), 0);
    EXPECT_EQ(info.GetColumnsOfTables(tables.list), 0);
    EXPECT_EQ(KeyColumns(FindTable(tables.list, "b")), "id* v-");
    EXPECT_FALSE(ScratchVariablesExist());
}

TEST_P(DataSourceCatalogOdbc, TheRememberedChoiceKeepsItsTables) {
    Outside(
        "CREATE TABLE alpha (id INTEGER);\nCREATE TABLE beta (id INTEGER);\n"
        "CREATE TABLE gamma (id INTEGER);\n");
    const std::string a = Qualified("alpha");
    const std::string b = Qualified("beta");
    const std::string g = Qualified("gamma");
    const std::string all = a + " " + b + " " + g;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    auto upper = [](std::string text) {
        for (char& c : text)
            c = char(toupper(static_cast<unsigned char>(c)));
        return text;
    };
    struct Case {
        const char* label;
        std::optional<std::string> remembered;  // none: no record
        std::string kept;
    };
    // A name counts only with the TAB that ends it: alpha, TAB, gamma keeps alpha alone. The
    // filter works only if the record has at least one such name. "gamma" without a TAB therefore
    // yields no name and all three tables stay, while "nothing" with its TAB is a name that
    // matches no table, so none stays.
    const Case cases[] = {
        {"no record", std::nullopt, all},
        {"two names", a + "\t" + g + "\t", a + " " + g},
        {"the last name lacks its TAB", a + "\t" + g, a},
        {"letter case differs", upper(b) + "\t", b},
        {"empty pieces", "\t\t" + g + "\t\t", g},
        {"no table of the list", "nothing\t", ""},
        {"no name at all", "", all},
        {"only a piece without TAB", g, all},
    };
    SelectTablesService service;
    CDataSourceInfo info(OdbcDefinition());
    ASSERT_EQ(info.Connect(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case writes or removes the record itself, so no case sees the choice of the one
        // before.
        if (c.remembered)
            Remember(Key(), *c.remembered);
        else
            Forget(Key());
        TableList tables;
        ASSERT_EQ(info.GetTables(DataSourceName().c_str(), &tables.list, FALSE,
                                 DataSourceDialogServices()),
                  0);
        std::vector<std::string> names;
        for (CTableInfo* table : Tables(tables.list))
            names.push_back(table->GetQualifiedName().Str());
        // Sorted so that the joined names can be compared with the expected text, which is in
        // alphabetical order.
        std::sort(names.begin(), names.end());
        std::string kept;
        for (const std::string& name : names)
            kept += (kept.empty() ? "" : " ") + name;
        EXPECT_EQ(kept, c.kept);
    }

    // A choice of another data source or user is not this one's.
    Forget(Key());
    // Two near misses, the right data source with another user and a longer data-source name with
    // the right user. Had either been taken for this key, the list would shrink from three tables
    // to alpha alone.
    Remember(DataSourceName() + "(someone else)", a + "\t");
    Remember(DataSourceName() + "x(" + login_.user + ")", a + "\t");
    TableList tables;
    ASSERT_EQ(
        info.GetTables(DataSourceName().c_str(), &tables.list, FALSE, DataSourceDialogServices()),
        0);
    EXPECT_EQ(tables.list->GetCount(), 3);
    EXPECT_TRUE(service.calls.empty());
}

TEST_P(DataSourceCatalogOdbc, ARecordShorterThanItsKeyAreaRemembersNothing) {
    Outside("CREATE TABLE alpha (id INTEGER);\nCREATE TABLE beta (id INTEGER);\n");
    CDataSourceInfo info(OdbcDefinition());
    ASSERT_EQ(info.Connect(), 0);
    const std::string key = Key();
    // The key, its NUL and a few bytes that look like a name: the record ends inside the key
    // area, so no name can follow it.
    for (const std::string& tail : {std::string(), std::string("alpha\t")}) {
        std::vector<BYTE> data(key.begin(), key.end());
        data.push_back(0);
        data.insert(data.end(), tail.begin(), tail.end());
        // Writes the raw bytes of the record, so that it can be cut short.
        RememberData(key, data);
        TableList tables;
        ASSERT_EQ(info.GetTables(DataSourceName().c_str(), &tables.list, FALSE,
                                 DataSourceDialogServices()),
                  0);
        // Two tables mean no filter was applied. If the bytes after the NUL were read as names,
        // "alpha" with its TAB would leave a count of one.
        EXPECT_EQ(tables.list->GetCount(), 2) << tail;
    }
}

TEST_P(DataSourceCatalogOdbc, AnExceptionWhileReadingColumnsFailsTheCall) {
    Outside(
        "CREATE TABLE first (id INTEGER);\nCREATE TABLE second (id INTEGER);\n"
        "CREATE TABLE third (id INTEGER);\n");
    // The failure is placed on a table between two others, so the walk has started and has more to
    // do when the exception comes.
    FailingColumnsCatalog info(OdbcDefinition(), "second");
    ASSERT_EQ(info.Connect(), 0);
    TableList tables;
    EXPECT_EQ(
        info.GetTables(DataSourceName().c_str(), &tables.list, TRUE, DataSourceDialogServices()),
        -1);
    ASSERT_NE(tables.list, nullptr);
    // Unlike after a cancel, -1 comes here with a list. A caller must look at the list and not
    // only at the result to know whether there is something to free.
    EXPECT_EQ(tables.list->GetCount(), 3);  // the list is still handed out
    EXPECT_EQ(info.GetColumnsOfTables(tables.list), -1);
    EXPECT_FALSE(ScratchVariablesExist());

    // This list only borrows the table, which still belongs to `tables`. Without "second" in it
    // the override has nothing to throw at, so the same catalogue object reads columns again after
    // its failure.
    CObList firstOnly(10);
    firstOnly.AddTail(FindTable(tables.list, "first"));
    EXPECT_EQ(info.GetColumnsOfTables(&firstOnly), 0);
    EXPECT_EQ(FindTable(tables.list, "first")->GetColumnCount(), 1);
}

// A driver that fails inside the catalogue call: the scratch array is there while the call
// runs, and nothing of it is left when the call throws.
class ThrowingColumnSource : public TDataSource {
public:
    ThrowingColumnSource() : TDataSource(nullptr, nullptr, nullptr) {}
    // Notes what it sees before it throws, since the array and the variable are expected to be
    // gone once the exception has passed.
    int32_t GetTableCatalog(CTableCatalogArray*, const char*) override {
        lentDuringCall = GetResultArray() != nullptr;
        scratchDuringCall = ProcessVariableStore().VariableExists("name", "user");
        throw std::bad_alloc();
    }
    int32_t GetColumnCatalog(TTableCatalogRec*, CColumnCatalogArray*) override {
        lentDuringCall = GetResultArray() != nullptr;
        // The column call uses its own pair of names, so it does not collide with the variable of
        // the table call.
        scratchDuringCall = ProcessVariableStore().VariableExists("name1", "user1");
        throw std::bad_alloc();
    }
    bool lentDuringCall = false;
    bool scratchDuringCall = false;
};

using DataSourceCatalogScratch = CatalogTest;

TEST_F(DataSourceCatalogScratch, AThrowingDriverLeavesNoScratchArrayBehind) {
    OpenCatalog info(Definition(0, "none"));
    auto* source = new ThrowingColumnSource;
    // The old connection is deleted before its pointer is overwritten. For kind 0 it is null, and
    // deleting null does nothing. `source` is kept beside it to read the flags and is valid only
    // as long as the catalogue holds it.
    delete info.m_pConnection;
    info.m_pConnection = source;
    TableList tables;
    tables.list = new CObList(10);
    auto* table = new CTableInfo;
    table->m_strName = "orders";
    tables.list->AddTail(table);
    // The std::bad_alloc is turned into -1, just as the CMemoryException pointer of
    // FailingColumnsCatalog is, so the column reading has to catch both kinds.
    EXPECT_EQ(info.GetColumnsOfTables(tables.list), -1);
    EXPECT_TRUE(source->lentDuringCall);
    EXPECT_TRUE(source->scratchDuringCall);
    // Taken back while the exception passed through. If it were not, the source would still point
    // at an array that has been destroyed.
    EXPECT_EQ(source->GetResultArray(), nullptr);
    EXPECT_FALSE(ScratchVariablesExist());

    // The table catalogue is not guarded: the exception reaches the caller, who already holds
    // the list.
    source->lentDuringCall = source->scratchDuringCall = false;
    TableList listed;
    EXPECT_THROW(info.GetTables("none", &listed.list, FALSE, DataSourceDialogServices()),
                 std::bad_alloc);
    // The empty list is handed out before the catalogue is read, so a caller that catches the
    // exception still has a list to free.
    ASSERT_NE(listed.list, nullptr);
    // Both flags were cleared after the column call, so they can be true again only through
    // GetTableCatalog.
    EXPECT_TRUE(source->lentDuringCall);
    EXPECT_TRUE(source->scratchDuringCall);
    EXPECT_EQ(source->GetResultArray(), nullptr);
    EXPECT_FALSE(ScratchVariablesExist());
}

// ---- PostgreSQL: equally named tables of two schemas ----

using DataSourceCatalogSchemas = DataSourceCatalogOdbc;

// The alias is the same class, but GoogleTest registers tests under the name written in TEST_P, so
// these form a suite of their own that runs on PostgreSQL alone.
INSTANTIATE_TEST_SUITE_P(DataSourceCatalogOn, DataSourceCatalogSchemas,
                         ::testing::Values(kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(DataSourceCatalogSchemas, EquallyNamedTablesOfTwoSchemasQualifyTheirColumns) {
    // The two tables named items differ in their columns, so columns read from the wrong schema
    // would show in the key check below.
    Outside(
        "CREATE SCHEMA s1; CREATE SCHEMA s2;\n"
        "CREATE TABLE s1.items (id serial PRIMARY KEY, name varchar(20));\n"
        "CREATE TABLE s2.items (data bytea, qty integer, label varchar(10));\n"
        "CREATE TABLE public.other (code varchar(4));\n");
    SelectTablesService service;
    CDataSourceInfo info(OdbcDefinition());
    ASSERT_EQ(info.Connect(), 0);
    TableList tables;
    ASSERT_EQ(
        info.GetTables(DataSourceName().c_str(), &tables.list, TRUE, DataSourceDialogServices()),
        0);
    EXPECT_EQ(tables.list->GetCount(), 3);
    for (CTableInfo* table : Tables(tables.list)) {
        for (const CColumnInfo* column : Columns(table)) {
            // This holds for public.other too: its name is unique, but the repeated "items" gives
            // the columns of every table in the list an owner.
            EXPECT_EQ(column->m_strOwner, table->m_strOwner) << column->m_strColumnName.Str();
            EXPECT_EQ(column->GetQualifiedTable(), table->GetQualifiedName());
        }
    }
    for (CTableInfo* table : Tables(tables.list)) {
        // Chosen by qualified name, because FindTable would find only the first "items". A table
        // that is none of the three fails in the last branch.
        const std::string name = table->GetQualifiedName().Str();
        if (name == "s1.items")
            EXPECT_EQ(KeyColumns(table), "id* name-");
        else if (name == "s2.items")
            EXPECT_EQ(KeyColumns(table), "data- qty* label-");
        else
            EXPECT_EQ(name, "public.other");
    }

    // The view's other road: chosen tables, their columns, then the qualification.
    ScriptSelectTables(std::vector<std::string>{"s1.items", "s2.items"});
    TableList chosen;
    ASSERT_EQ(info.ChooseTables(&chosen.list, 0, FALSE, DataSourceDialogServices()), 0);
    ASSERT_EQ(chosen.list->GetCount(), 2);
    EXPECT_EQ(info.GetColumnsOfTables(chosen.list), 0);
    // Must come after the columns are read: a column arrives from the catalogue with an empty
    // owner, and reading a table again replaces its columns. GetTables does this step itself,
    // while on this road it is left to the caller.
    info.QualifyColumnsOnDuplicateNames(chosen.list);
    for (CTableInfo* table : Tables(chosen.list)) {
        for (const CColumnInfo* column : Columns(table))
            EXPECT_EQ(column->GetQualifiedTable(), table->GetQualifiedName());
    }
    EXPECT_FALSE(ScratchVariablesExist());
}

TEST_P(DataSourceCatalogSchemas, QualificationStillRunsAfterAnException) {
    Outside(
        "CREATE SCHEMA s1; CREATE SCHEMA s2;\n"
        "CREATE TABLE s1.items (id integer);\nCREATE TABLE s2.items (id integer);\n"
        "CREATE TABLE s2.zlast (id integer);\n");
    // The catalogue lists s1.items, s2.items and then s2.zlast, which fails.
    FailingColumnsCatalog info(OdbcDefinition(), "zlast");
    ASSERT_EQ(info.Connect(), 0);
    TableList tables;
    EXPECT_EQ(
        info.GetTables(DataSourceName().c_str(), &tables.list, TRUE, DataSourceDialogServices()),
        -1);
    ASSERT_NE(tables.list, nullptr);
    for (CTableInfo* table : Tables(tables.list)) {
        // zlast is passed over because reading its columns failed, so there is nothing in it to
        // check.
        if (table->m_strName.Str() != "items")
            continue;
        // An ASSERT because the first column is taken by index next.
        ASSERT_EQ(table->GetColumnCount(), 1);
        // The owners s1 and s2 are filled in although GetTables returned -1, so the columns read
        // before the failure can still be told apart.
        EXPECT_EQ(Columns(table)[0]->m_strOwner, table->m_strOwner);
    }
}

}  // namespace
}  // namespace data_source_catalog_test
