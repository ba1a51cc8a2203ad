/*
 * Drives the JDBC data-source manager through scripted dialogs and checks what reaches jdbc.ini
 * and the user's registry hive. A data source has two halves here: an entry in the JDBC list
 * (driver class, URL, properties) and a stored definition (login, database, kind) whose host names
 * that entry. Answers are queued first, the manager call then consumes them, and the outcome is
 * read back through fresh objects. Without a registered view the manager works on jdbc.ini itself;
 * with one it works on the view's list and leaves the file alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/jdbc_definitions.h"
#include "engine/java_vm_host.h"
#include "jvm/jvm_test_environment.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "studio/services/user_message_box.h"
#include "studio/workspace/core/data_source_dialogs_test_support.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::AnswerDataSourceDialog;
using corvane::test::kTestJDBCDialog;
using corvane::test::ShownFields;

constexpr DWORD kJDBCKind = 0x6A646263;  // 'jdbc'

// Empty text is handled apart, so the pointer of a text without characters is not used. Elsewhere
// the length comes from the text's own count and not from a terminator.
std::string Str(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString(), text.GetCharCount());
}

// The entry comes from new as a raw pointer. Each caller passes it on to a list with
// AddDefinition, and no test deletes one.
JDBCObject* Entry(const char* name, const char* driver, const std::string& url,
                  const char* properties = "") {
    auto* entry = new JDBCObject();
    entry->name = name;
    entry->driverClass = driver;
    entry->url = url.c_str();
    entry->SetPropertiesFromText(CText(properties));
    return entry;
}

// One entry of a list as "name|driver|url|properties".
std::string Describe(const JDBCObject& entry) {
    // Properties go back to the same key:value text that Entry parses. An entry without properties
    // therefore ends in a bare bar, as in "other|d|u|".
    CText properties;
    entry.FormatProperties(&properties);
    return Str(entry.name) + "|" + Str(entry.driverClass) + "|" + Str(entry.url) + "|" +
           Str(properties);
}

// Keeps the list's order, so comparing two results checks the position of entries as well as their
// content.
std::vector<std::string> Describe(const JDBCCache& list) {
    std::vector<std::string> entries;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        entries.push_back(Describe(*list.GetAt(i)));
    return entries;
}

// The path has to be set before Save, which takes none. A failed ASSERT leaves only this helper,
// and the calling test carries on.
void WriteJdbcIni(const std::vector<JDBCObject*>& entries) {
    ASSERT_TRUE(corvane::EnsureDirectory(corvane::ConfigDir()));
    JDBCCache list;
    list.filePath = JDBCDefinitionsPath().c_str();
    for (JDBCObject* entry : entries)
        list.AddDefinition(entry);
    ASSERT_TRUE(list.Save());
}

// The entries jdbc.ini holds.
std::vector<std::string> JdbcIni() {
    // A new list is loaded on each call, so the comparison is with what is on disk and not with
    // anything a manager still holds.
    JDBCCache list;
    list.filePath = JDBCDefinitionsPath().c_str();
    list.Load();
    return Describe(list);
}

// The result code is handed out only when the caller passes a pointer; the other callers judge the
// load by the fields they compare.
CDSPref Loaded(TDSrcTypeManager& manager, const char* name, int16_t* result = nullptr) {
    CDSPref definition;
    CString text = name;
    const int16_t code = manager.LoadDataSource(text, &definition);
    if (result != nullptr)
        *result = code;
    return definition;
}

// Gives the names in the order the manager enumerates them, without their other details.
std::vector<std::string> Listed(TDSrcTypeManager& manager) {
    CDSBasicInfoArray names;
    manager.EnumDataSources(&names);
    std::vector<std::string> listed;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        listed.push_back(names.GetInfo(i)->m_strName.Str());
    return listed;
}

// The data-source view as the manager meets it: a selection and a JDBC list of its own.
class TestViewAccess : public CDataSourceViewAccess {
public:
    // The selection is read at each call, so a test can change it between two dialogs without
    // registering the view again.
    CString GetSelectedDataSourceName() override { return selected; }
    JDBCCache* GetJDBCList() override { return &list; }

    CString selected;
    JDBCCache list;
};

class DataSourceManagersJDBC : public corvane::test::DataSourceDialogTest {
protected:
    void SetUp() override {
        // The hive, jdbc.ini and the registered view outlast a single test, so they are put back
        // here before the dialog fixture sets itself up. The result of the removal is ignored
        // because the file is often not there.
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        std::remove(JDBCDefinitionsPath().c_str());
        SetDataSourceViewAccess(nullptr);
        DataSourceDialogTest::SetUp();
    }
    void TearDown() override {
        // A test's view is a local of its body and is already destroyed when TearDown runs, so the
        // registered pointer must be dropped here before anything can use it.
        SetDataSourceViewAccess(nullptr);
        DataSourceDialogTest::TearDown();
    }

    // Saves only the definition; an entry in jdbc.ini has to be written separately, which lets a
    // test have one without the other. The fixed password, database and ask flag are values the
    // dialog does not carry, so a rename can be checked for keeping them.
    void Store(const char* name, const char* host, const char* user) {
        CDSPref definition;
        definition.m_dwKind = kJDBCKind;
        definition.m_strHost = host;
        definition.m_strUID = user;
        definition.m_strPWD = "secret";
        definition.m_strDatabase = "main";
        definition.m_bAskEachTime = FALSE;
        CString text = name;
        ASSERT_EQ(manager.SaveDataSource(text, &definition), 0);
    }

    TJDBCDSrcManager manager;
};

// Follows one data source the whole way: dialog, jdbc.ini, stored definition, and a real
// connection through the Java VM. The database file need not exist, since SQLite creates it on
// opening.
TEST_F(DataSourceManagersJDBC, NewWritesJdbcIniAndTheDefinitionConnectsToSqlite) {
    const std::string database = corvane::test::MakeTempDir("sqlite") + "/test.db";
    // The texts are typed when the dialog opens.
    const std::string url = "jdbc:sqlite:" + database;
    ShownFields shown;
    AnswerDataSourceDialog(kTestJDBCDialog,
                           {"local", "org.sqlite.JDBC", url.c_str(), "foreign_keys:true"}, IDOK,
                           &shown);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), 0);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(JdbcIni(), std::vector<std::string>{"local|org.sqlite.JDBC|jdbc:sqlite:" + database +
                                                  "|foreign_keys:true"});
    // Starts at a value that is neither success (0) nor refusal (-1), so a code that was never set
    // cannot pass.
    int16_t result = -9;
    const CDSPref stored = Loaded(manager, "local", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stored.m_dwKind, kJDBCKind);
    EXPECT_EQ(stored.m_strHost.Str(), "local");

    // The host is the name of the jdbc.ini entry, and the connection is made by it. The test owns
    // the returned source, and a failure prints the Java VM's start error because a VM that did
    // not start would fail here too.
    std::unique_ptr<TDataSource> source(
        manager.CreateConnection(nullptr, stored.m_strHost, stored.m_strDatabase));
    ASSERT_NE(source, nullptr) << GetJavaVMStartError();
    ASSERT_EQ(source->OpenConnection(0, 0), 0) << GetJavaVMStartError();
    EXPECT_TRUE(source->IsConnectionValid());
    EXPECT_EQ(source->CloseConnection(1), 0);
}

TEST_F(DataSourceManagersJDBC, NewRefusesANameOfTheListOrTheStoreAndChangesNothing) {
    WriteJdbcIni({Entry("pg", "org.postgresql.Driver", "jdbc:postgresql:db")});
    Store("reg", "reg", "scott");
    const std::string ini = corvane::test::ReadFile(JDBCDefinitionsPath());
    const std::string hive = corvane::registry::DumpHive(HKEY_CURRENT_USER);
    // "pg" repeats an entry of the list, "PG" differs from it only in case, and "REG" matches only
    // the stored definition "reg". All three are taken, so the check covers both places and
    // ignores case.
    for (const char* name : {"pg", "PG", "REG"}) {
        SCOPED_TRACE(name);
        AnswerDataSourceDialog(kTestJDBCDialog, {name, "d", "u", ""}, IDOK);
        corvane::modal::ExpectMessageBox(
            std::string("A data source named \"") + name + "\" already exists.", IDOK);
        EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), -1);
    }
    // Whole dumps are compared, so a change to some other entry or definition would show as well.
    EXPECT_EQ(corvane::test::ReadFile(JDBCDefinitionsPath()), ini);
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_CURRENT_USER), hive);

    // Cancelled, or a name the store refuses: nothing either.
    AnswerDataSourceDialog(kTestJDBCDialog, {"new", "d", "u", ""}, IDCANCEL);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), -1);
    AnswerDataSourceDialog(kTestJDBCDialog, {"", "d", "u", ""}, IDOK);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), -1);
    EXPECT_EQ(corvane::test::ReadFile(JDBCDefinitionsPath()), ini);
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_CURRENT_USER), hive);
}

// A list that cannot be read whole is not written back over: New is refused.
TEST_F(DataSourceManagersJDBC, AnUnreadableJdbcIniIsNeverWrittenOver) {
    ASSERT_TRUE(corvane::EnsureDirectory(corvane::ConfigDir()));
    // The text stops in the middle of a tag, so the XML cannot be read to its end.
    const std::string damaged = "<?xml version=\"1.0\"?><JDBCINI Version=\"0x00010000\"><Data";
    ASSERT_TRUE(corvane::test::WriteFile(JDBCDefinitionsPath(), damaged));
    AnswerDataSourceDialog(kTestJDBCDialog, {"new", "d", "u", ""}, IDOK);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), -1);
    EXPECT_EQ(corvane::test::ReadFile(JDBCDefinitionsPath()), damaged);
    EXPECT_TRUE(Listed(manager).empty());
}

// With the view registered the manager works on the view's list, which the view writes.
TEST_F(DataSourceManagersJDBC, NewStartsFromTheSelectedJdbcDataSourceWithAnEmptyName) {
    TestViewAccess view;
    view.list.AddDefinition(Entry("pg", "org.postgresql.Driver", "jdbc:postgresql:db", "ssl:true"));
    view.list.AddDefinition(
        Entry("orcl", "oracle.jdbc.OracleDriver", "jdbc:oracle:thin:@h:1521:o"));
    SetDataSourceViewAccess(&view);
    const std::vector<std::string> fromPg = {"", "org.postgresql.Driver", "jdbc:postgresql:db",
                                             "ssl:true"};
    const std::vector<std::string> blank = {"", "", "", ""};
    // The selection must match an entry's name in exact case, unlike the check for taken names:
    // "PG" presets nothing although "pg" exists. In "pg (scott)" only the part before the bracket
    // counts.
    const struct {
        const char* selected;
        std::vector<std::string> shown;
    } cases[] = {
        {"pg", fromPg},   {"pg (scott)", fromPg},  // the item's text once its catalogue is loaded
        {"sales", blank},  // an ODBC or Oracle data source without a JDBC entry
        {"PG", blank},    {"", blank},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        view.selected = c.selected;
        ShownFields shown;
        // No texts are typed, so the fields recorded are exactly what the manager preset.
        // Cancelling keeps the list at two entries for the next case.
        AnswerDataSourceDialog(kTestJDBCDialog, {}, IDCANCEL, &shown);
        EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), -1);
        EXPECT_EQ(shown.texts, c.shown);
    }
    EXPECT_EQ(view.list.GetCount(), 2u);

    view.selected = "pg";
    // A nullptr answer, like an answer left out at the end, keeps the preset text. Only name and
    // URL change here, while the driver and "ssl:true" come from the selected "pg".
    AnswerDataSourceDialog(kTestJDBCDialog, {"pg2", nullptr, "jdbc:postgresql:other"}, IDOK);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), 0);
    EXPECT_EQ(Describe(view.list).back(),
              "pg2|org.postgresql.Driver|jdbc:postgresql:other|ssl:true");
    EXPECT_EQ(Loaded(manager, "pg2").m_strHost.Str(), "pg2");
    // The view writes its own list.
    EXPECT_TRUE(corvane::test::ReadFile(JDBCDefinitionsPath()).empty());
}

TEST_F(DataSourceManagersJDBC, EditRenamesTheEntryAndTheDefinitionKeepingTheRest) {
    WriteJdbcIni({Entry("pg", "org.postgresql.Driver", "jdbc:postgresql:db", "ssl:true"),
                  Entry("other", "d", "u")});
    Store("pg", "pg", "scott");
    ShownFields shown;
    // The nullptr keeps the driver, but the typed empty text clears the properties, so the entry
    // that is written ends in a bare bar.
    AnswerDataSourceDialog(kTestJDBCDialog, {"pgsql", nullptr, "jdbc:postgresql:live", ""}, IDOK,
                           &shown);
    CString name = "pg";
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), 0);
    // The caller's name is not updated by a rename; whoever goes on working with the data source
    // has to use the new name.
    EXPECT_EQ(name.Str(), "pg");
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"pg", "org.postgresql.Driver",
                                                     "jdbc:postgresql:db", "ssl:true"}));
    EXPECT_EQ(JdbcIni(), (std::vector<std::string>{
                             "pgsql|org.postgresql.Driver|jdbc:postgresql:live|", "other|d|u|"}));
    // "other" has an entry but no definition and so is not listed: the manager enumerates stored
    // definitions, not jdbc.ini.
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"pgsql"});
    const CDSPref stored = Loaded(manager, "pgsql");
    EXPECT_EQ(stored.m_dwKind, kJDBCKind);
    EXPECT_EQ(stored.m_strHost.Str(), "pgsql");
    EXPECT_EQ(stored.m_strUID.Str(), "scott");
    EXPECT_EQ(stored.m_strPWD.Str(), "secret");
    EXPECT_EQ(stored.m_strDatabase.Str(), "main");
    EXPECT_FALSE(stored.m_bAskEachTime);

    // Onto a name of the list: refused, nothing changed.
    const std::string ini = corvane::test::ReadFile(JDBCDefinitionsPath());
    AnswerDataSourceDialog(kTestJDBCDialog, {"other"}, IDOK);
    corvane::modal::ExpectMessageBox("A data source named \"other\" already exists.", IDOK);
    name = "pgsql";
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), -1);
    AnswerDataSourceDialog(kTestJDBCDialog, {"elsewhere"}, IDCANCEL);
    // The name still works after the refused rename, so neither the entry nor the definition had
    // moved to "other".
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), -1);
    EXPECT_EQ(corvane::test::ReadFile(JDBCDefinitionsPath()), ini);
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"pgsql"});
}

TEST_F(DataSourceManagersJDBC, EditOfADefinitionWithoutAnEntryAddsNone) {
    WriteJdbcIni({Entry("other", "d", "u")});
    Store("lonely", "lonely", "scott");
    ShownFields shown;
    // Driver, URL and properties typed here have no entry to go to and are dropped. Only the new
    // name takes effect, on the stored definition.
    AnswerDataSourceDialog(kTestJDBCDialog, {"alone", "x", "y", "a:b"}, IDOK, &shown);
    CString name = "lonely";
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), 0);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"lonely", "", "", ""}));
    EXPECT_EQ(JdbcIni(), std::vector<std::string>{"other|d|u|"});
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"alone"});
    EXPECT_EQ(Loaded(manager, "alone").m_strUID.Str(), "scott");
}

}  // namespace
