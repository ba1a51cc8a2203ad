/*
 * Exercises the managers that keep data source definitions in the registry, one manager for each
 * kind, and the list that finds them by kind or name. The store tests call the Oracle manager
 * directly and compare what is saved with what is loaded back. The dialog tests go through the new
 * and edit commands, and there the answers must be scripted before the command runs, in the order
 * in which the boxes and dialogs open. Both fixtures load the current-user hive before each test,
 * because the exact listings expected need a start without stored data sources.
 */
#include "studio/workspace/core/ds_type_managers.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "built_paths.h"
#include "data/data_source.h"
#include "data/oracle_client.h"
#include "model/source_specification.h"
#include "platform/registry/registry.h"
#include "studio/services/user_message_box.h"
#include "studio/workspace/core/data_source_dialogs_test_support.h"
#include "studio/workspace/core/odbc_ds_manager.h"
#include "studio/workspace/core/stored_fields.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace ds_type_managers_test {
namespace {

using corvane::test::AnswerDataSourceDialog;
using corvane::test::kTestOracleDialog;
using corvane::test::ShownFields;

// Compared as a whole with the recorded text, so the trailing space counts. The scripted
// expectations match only a fragment of it.
const char kClientMessage[] =
    "The Oracle client software could not be loaded. Although you can create an Oracle data "
    "source without the client software, you will not be able to use it until the Oracle client "
    "software is installed correctly. ";

// Points the Oracle client settings at the library (or at nothing) and forgets a loaded one.
void UseOracleLibrary(const std::string& library) {
    // Unloading comes first, so that the next use of the client has to read the new settings
    // instead of going on with a library loaded earlier.
    UnloadOracleClient();
    HKEY key = nullptr;
    const std::string keyName =
        std::string("SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\") +
        kOracleSettingsSection;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, keyName.c_str(), &key), ERROR_SUCCESS);
    // Both settings get the same path; otherwise a value left in the fallback could still supply a
    // client when the test wants none. The size passed includes the terminating null, as a REG_SZ
    // value requires.
    for (const char* setting : {kOracleLibrarySetting, kOracleFallbackLibrarySetting})
        ASSERT_EQ(
            RegSetValueExA(key, setting, 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                           DWORD(library.size() + 1)),
            ERROR_SUCCESS);
    RegCloseKey(key);
}

// The strings all differ from each other, so two fields swapped or mixed up in the store show in a
// comparison. Both flags are FALSE, the opposite of what a newly created data source gets. The
// name is left out, since loading sets it.
CDSPref FullDefinition(const char* host) {
    CDSPref p;
    p.m_dwKind = kSourceOracle;
    p.m_strHost = host;
    p.m_strUID = "scott";
    p.m_strPWD = "tiger";
    p.m_strDatabase = "orcl";
    p.m_strDBUID = "dbu";
    p.m_strDBPWD = "dbp";
    p.m_strDBMSName = "Oracle7";
    p.m_strSrvUID = "deployer";
    p.m_strSrvPWD = "deploy pw";
    p.m_strSrvDBUID = "sdu";
    p.m_strSrvDBPWD = "sdp";
    p.m_strSrvDBMSUID = "smu";
    p.m_strSrvDBMSPWD = "smp";
    p.m_strDeployName = "live";
    p.m_strDeployDatabase = "livedb";
    p.m_strDeployType = "Oracle";
    p.m_bAskEachTime = FALSE;
    p.m_bSameAsDevelopment = FALSE;
    return p;
}

using corvane::test::StoredFields;

// The names the manager lists, in list order.
std::vector<std::string> Listed(TDSrcTypeManager& manager) {
    // The array starts empty because enumeration appends to what is already there.
    CDSBasicInfoArray names;
    manager.EnumDataSources(&names);
    std::vector<std::string> listed;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        listed.push_back(names.GetInfo(i)->m_strName.Str());
    return listed;
}

// The definition as loaded; *result receives the load's answer.
CDSPref Loaded(TDSrcTypeManager& manager, const char* name, int16_t* result = nullptr) {
    // Loading starts from a fresh definition, since a load that finds nothing leaves some fields
    // as they were and old content could pass for stored content.
    CDSPref definition;
    CString text = name;
    const int16_t code = manager.LoadDataSource(text, &definition);
    if (result != nullptr)
        *result = code;
    return definition;
}

// Taken by value, so the save gets a modifiable definition of its own and the caller's stays as it
// was.
void Store(TDSrcTypeManager& manager, const char* name, CDSPref definition) {
    CString text = name;
    ASSERT_EQ(manager.SaveDataSource(text, &definition), 0);
}

TEST(DataSourceManagersList, HoldsJdbcOdbcOracleInThatOrderAndFindsThem) {
    TDSrcTypeManagerList list;
    // Asserted rather than expected, because the lines below index the list up to 2.
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_NE(dynamic_cast<TJDBCDSrcManager*>(list.GetManager(0)), nullptr);
    EXPECT_NE(dynamic_cast<TODBCDSrcManager*>(list.GetManager(1)), nullptr);
    EXPECT_NE(dynamic_cast<TOCIDSrcManager*>(list.GetManager(2)), nullptr);
    const struct {
        DWORD kind;
        const char* name;
    } kinds[] = {{kSourceJDBC, "JDBC"}, {kSourceODBC, "ODBC"}, {kSourceOracle, "Oracle"}};
    for (INT_PTR i = 0; i < 3; ++i) {
        TDSrcTypeManager* manager = list.GetManager(i);
        EXPECT_EQ(manager->GetKind(), kinds[i].kind);
        EXPECT_EQ(manager->GetDisplayName().Str(), kinds[i].name);
        EXPECT_EQ(manager->GetStore().GetKindSubkey().Str(), kinds[i].name);
        EXPECT_EQ(list.FindByKind(kinds[i].kind), manager);
    }
    // Kinds without a manager, zero among them, must give null and not some default manager.
    for (DWORD kind : {DWORD(0x6273716C) /* 'bsql' */, DWORD(0x64666C74) /* 'dflt' */, DWORD(0)})
        EXPECT_EQ(list.FindByKind(kind), nullptr);
    // Lookup by name ignores letter case but does not trim: "oracle" is found, "Oracle " with its
    // trailing space is not.
    EXPECT_EQ(list.FindByName("oracle"), list.GetManager(2));
    EXPECT_EQ(list.FindByName("Jdbc"), list.GetManager(0));
    EXPECT_EQ(list.FindByName("Oracle "), nullptr);
    EXPECT_STREQ(list.GetManager(2)->GetDriverName("anything"), "OCI");
    EXPECT_STREQ(list.GetManager(0)->GetDriverName(""), "JDBC");
    list.DeleteAll();
    EXPECT_EQ(list.GetSize(), 0);
}

class DataSourceManagersStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, "")); }
    TOCIDSrcManager manager;
};

TEST_F(DataSourceManagersStore, SavesLoadsListsAndRemovesThroughTheRegistry) {
    // Saved as "b" then "a", so the listing shows that the order of saving is kept and no sorting
    // takes place.
    Store(manager, "b", FullDefinition("hostb"));
    Store(manager, "a", FullDefinition("hosta"));
    EXPECT_EQ(Listed(manager), (std::vector<std::string>{"b", "a"}));
    CDSBasicInfoArray names;
    // The array already holds one entry. The answer counts only those found, 2, where the size of
    // the array would now be 3.
    names.Add(new CDSBasicInfo("earlier"));
    EXPECT_EQ(manager.EnumDataSources(&names), 2);  // the records appended

    // A start value the load does not answer, so the 0 checked below must have been written by it.
    int16_t result = -9;
    CDSPref loaded = Loaded(manager, "a", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(loaded.m_strName.Str(), "a");
    // The loaded definition has a name and the expected one has none, so the fields compared here
    // do not include the name; it is checked on its own line above.
    EXPECT_EQ(StoredFields(loaded), StoredFields(FullDefinition("hosta")));

    // Never saved: the registry's not-found code; the name is set and the rest follows the
    // store's rules.
    CDSPref prior = FullDefinition("prior host");
    CString never = "never";
    EXPECT_EQ(manager.LoadDataSource(never, &prior), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(prior.m_strName.Str(), "never");
    EXPECT_EQ(prior.m_strHost.Str(), "prior host");
    EXPECT_EQ(prior.m_strDatabase.Str(), "orcl");
    EXPECT_EQ(prior.m_dwKind, kSourceOracle);
    EXPECT_FALSE(prior.m_bAskEachTime);
    EXPECT_TRUE(prior.m_strUID.IsEmpty());
    EXPECT_TRUE(prior.m_strSrvPWD.IsEmpty());

    CString a = "a";
    EXPECT_EQ(manager.RemoveDataSource(a, MessageBoxPrompt()), 0);
    // Removing what is not there is done already.
    EXPECT_EQ(manager.RemoveDataSource(a, MessageBoxPrompt()), 0);
    EXPECT_EQ(manager.RemoveDataSource(never, MessageBoxPrompt()), 0);
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"b"});
    CString empty;
    CDSPref definition;
    // An empty name is refused by saving and adding alike, before it can become a record.
    EXPECT_EQ(manager.SaveDataSource(empty, &definition), -1);
    EXPECT_EQ(manager.AddDataSource(empty, &definition), -1);
}

// Root ignores file modes, so the registry is made to fail with a file-size limit in a child
// process: every write then answers ERROR_ACCESS_DENIED and changes nothing.
TEST_F(DataSourceManagersStore, RegistryFailuresArePassedUpAndNothingIsLost) {
    Store(manager, "kept", FullDefinition("kept host"));
    const std::string before = corvane::registry::DumpHive(HKEY_CURRENT_USER);
    // The file-size limit holds for a whole process and is awkward to undo, so it is set only in
    // the child; the parent keeps a registry that can be written.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Must come before the limit. By default SIGXFSZ ends the process; once it is ignored, the
        // write fails with an error that the registry can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{0, 0};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Test assertions made in the child would not reach the parent's results, so each check
        // sets a bit and the exit status carries them. A status of 5 means that saving (1) and
        // removing (4) answered wrongly. The highest sum, 63, fits in the eight bits an exit
        // status has.
        int failures = 0;
        TOCIDSrcManager failing;
        CString kept = "kept";
        CString fresh = "fresh";
        CDSPref definition = FullDefinition("fresh host");
        if (failing.SaveDataSource(fresh, &definition) != -1)
            failures |= 1;
        if (failing.AddDataSource(fresh, &definition) != -1)
            failures |= 2;
        if (failing.RemoveDataSource(kept, {}) != -1)
            failures |= 4;
        // The store passes on the registry's own code, whereas the manager's methods turn it into
        // -1.
        if (failing.GetStore().DeleteDataSourceFromRegistry(kept) != ERROR_ACCESS_DENIED)
            failures |= 8;
        if (failing.GetStore().WriteDataSourceToRegistry(fresh, &definition) != ERROR_ACCESS_DENIED)
            failures |= 16;
        // An edit whose definition cannot be stored removes nothing, renamed or not. The seam
        // answers without a window: a GUI has no place in a forked child.
        for (const char* newName : {"renamed", "kept", "KEPT"}) {
            DataSourceDialogs dialogs;
            dialogs.runOracleDataSource = [newName](CWnd*, OracleDataSourceFields& f) {
                f.name = newName;
                f.connectString = "changed";
                return INT_PTR(IDOK);
            };
            if (failing.EditDataSource(nullptr, kept, dialogs, MessageBoxPrompt()) != -1)
                failures |= 32;
        }
        // Leaves without running exit handlers or flushing buffers copied from the parent, which
        // would otherwise take effect twice.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this is checked before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The dump from before the fork must match exactly: a half-written record or a lost one would
    // both show here.
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_CURRENT_USER), before);
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"kept"});
    EXPECT_EQ(StoredFields(Loaded(manager, "kept")), StoredFields(FullDefinition("kept host")));
}

// The Oracle manager's dialogs, run as small real dialogs answered by the modal script.
class DataSourceManagersOracle : public corvane::test::DataSourceDialogTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        DataSourceDialogTest::SetUp();
        // Has to follow the loading of the hive, because it writes its settings into that hive.
        // The file does not exist, so loading the client fails in each test that does not choose
        // another library.
        UseOracleLibrary(corvane::test::Home() + "/no-such-client.so");
    }

    TOCIDSrcManager manager;
};

TEST_F(DataSourceManagersOracle, NewWithoutTheClientWarnsOnceThenStores) {
    corvane::modal::ExpectMessageBox("Oracle client software could not be loaded", IDOK);
    ShownFields shown;
    // The two texts answer the dialog's fields in order, the name and then the connect string.
    AnswerDataSourceDialog(kTestOracleDialog, {"sales", "scott/tiger@orcl"}, IDOK, &shown);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), 0);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"", ""}));

    // The records keep the order of appearance, which shows that the warning comes before the
    // dialog and that there is just one.
    const std::vector<corvane::modal::Record> records = corvane::modal::Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, corvane::modal::Kind::kMessageBox);
    EXPECT_EQ(records[0].text, kClientMessage);
    EXPECT_EQ(records[0].flags, UINT(MB_ICONEXCLAMATION | MB_OK));
    EXPECT_EQ(records[1].kind, corvane::modal::Kind::kDialog);

    int16_t result = -9;
    const CDSPref stored = Loaded(manager, "sales", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stored.m_dwKind, kSourceOracle);
    // The connect string is stored whole as the host; the user and password in it are not split
    // off into their own fields.
    EXPECT_EQ(stored.m_strHost.Str(), "scott/tiger@orcl");
    EXPECT_TRUE(stored.m_bAskEachTime);
    EXPECT_TRUE(stored.m_bSameAsDevelopment);
    // A definition can be stored without the client, but a connection cannot be made, and the
    // answer is null.
    EXPECT_EQ(manager.CreateConnection(nullptr, "sales", ""), nullptr);
}

TEST_F(DataSourceManagersOracle, CancelledNewStillAnswersZeroAndStoresNothing) {
    corvane::modal::ExpectMessageBox("could not be loaded", IDOK);
    AnswerDataSourceDialog(kTestOracleDialog, {"sales", "x@orcl"}, IDCANCEL);
    // Cancelling gives the same 0 as success, so a caller cannot tell from it whether a data
    // source was added and has to list them again.
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), 0);
    EXPECT_TRUE(Listed(manager).empty());
}

TEST_F(DataSourceManagersOracle, NewOrRenameOntoATakenNameIsRefusedUnchanged) {
    Store(manager, "sales", FullDefinition("sales host"));
    Store(manager, "stock", FullDefinition("stock host"));
    corvane::modal::ExpectMessageBox("could not be loaded", IDOK);
    // "SALES" collides with the stored "sales" because names are compared without regard to case;
    // the message quotes the name as it was typed.
    AnswerDataSourceDialog(kTestOracleDialog, {"SALES", "other@orcl"}, IDOK);
    corvane::modal::ExpectMessageBox("A data source named \"SALES\" already exists.", IDOK);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), -1);

    // Here "sales" is to be renamed onto another existing record. Accepting it would overwrite the
    // definition of "stock".
    AnswerDataSourceDialog(kTestOracleDialog, {"stock", "other@orcl"}, IDOK);
    corvane::modal::ExpectMessageBox("A data source named \"stock\" already exists.", IDOK);
    CString sales = "sales";
    EXPECT_EQ(manager.EditDataSource(nullptr, sales, dialogs, MessageBoxPrompt()), -1);

    EXPECT_EQ(Listed(manager), (std::vector<std::string>{"sales", "stock"}));
    EXPECT_EQ(StoredFields(Loaded(manager, "sales")), StoredFields(FullDefinition("sales host")));
    EXPECT_EQ(StoredFields(Loaded(manager, "stock")), StoredFields(FullDefinition("stock host")));
    const auto box = corvane::modal::Records().back();
    // Only the icon bits are compared; the buttons of the box are left open.
    EXPECT_EQ(box.flags & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
}

TEST_F(DataSourceManagersOracle, EditKeepsEveryOtherFieldAcrossARename) {
    Store(manager, "sales", FullDefinition("old@orcl"));
    ShownFields shown;
    // No client warning is scripted, because editing does not give one, unlike creating a data
    // source.
    AnswerDataSourceDialog(kTestOracleDialog, {"revenue", "new@orcl"}, IDOK, &shown);
    CString name = "sales";
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), 0);
    EXPECT_EQ(name.Str(), "revenue");  // the caller shows the data source under its new name
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"sales", "old@orcl"}));
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"revenue"});
    // Only the host differs from what was stored. The other fields are not in the dialog, so the
    // edit has to start from the loaded definition, or they would be lost.
    EXPECT_EQ(StoredFields(Loaded(manager, "revenue")), StoredFields(FullDefinition("new@orcl")));

    // The same name: the definition is rewritten in place.
    AnswerDataSourceDialog(kTestOracleDialog, {nullptr, "newer@orcl"}, IDOK);
    name = "revenue";
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), 0);
    EXPECT_EQ(StoredFields(Loaded(manager, "revenue")), StoredFields(FullDefinition("newer@orcl")));

    // A change of letter case only is a rename too, although the registry sees one key.
    AnswerDataSourceDialog(kTestOracleDialog, {"Revenue"}, IDOK);
    // Here the old and the new name lead to the same key. Storing "Revenue" and then removing
    // "revenue" as the old record would delete the definition just written.
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), 0);
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"Revenue"});
    EXPECT_EQ(StoredFields(Loaded(manager, "Revenue")), StoredFields(FullDefinition("newer@orcl")));

    // A name the store refuses loses nothing: the old definition goes only after the new one
    // was stored.
    AnswerDataSourceDialog(kTestOracleDialog, {"", "lost@orcl"}, IDOK);
    name = "Revenue";
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), -1);
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"Revenue"});
    EXPECT_EQ(Loaded(manager, "Revenue").m_strHost.Str(), "newer@orcl");

    AnswerDataSourceDialog(kTestOracleDialog, {"dropped", "dropped@orcl"}, IDCANCEL);
    name = "Revenue";
    // A cancelled edit answers -1, whereas a cancelled new answers 0.
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), -1);
    EXPECT_EQ(Listed(manager), std::vector<std::string>{"Revenue"});
}

TEST_F(DataSourceManagersOracle, WithoutADialogNothingHappens) {
    // With no dialog to run, creating still warns about the client first and answers 0, while
    // editing answers -1, the same answers as for a cancelled dialog.
    corvane::test::RemoveTestDataSourceDialogs(dialogs);
    corvane::modal::ExpectMessageBox("could not be loaded", IDOK);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), 0);
    CString name = "any";
    EXPECT_EQ(manager.EditDataSource(nullptr, name, dialogs, MessageBoxPrompt()), -1);
    EXPECT_TRUE(Listed(manager).empty());
}

#ifdef ORACLE_STAND_IN
// The stand-in client of the data tests: a database "orcl" in a folder of its own.
TEST_F(DataSourceManagersOracle, WithTheClientNewWarnsNotAndConnectionsConnect) {
    if (!corvane::test::HavePython())
        GTEST_SKIP() << "no python3 to make the stand-in's database";
    const std::string folder = corvane::test::MakeTempDir("oracle");
    // The script stands inside the shell's double quotes, so its own double quotes and the dollar
    // sign carry a backslash. Without it the shell would replace $version with a variable. The
    // database path follows as the script's argument.
    const std::string command =
        std::string(corvane::test::kPython) +
        " -c \"import sqlite3, sys; db = sqlite3.connect(sys.argv[1]); "
        "db.executescript('create table standin_logins(username, password); "
        "insert into standin_logins values (\\\"scott\\\", \\\"tiger\\\"); "
        "create table \\\"v\\$version\\\"(banner); "
        "insert into \\\"v\\$version\\\" values (\\\"Oracle7 Server Release 7.3.4.0.0\\\");'); "
        "db.commit()\" '" +
        folder + "/orcl.db' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Replaces the missing library chosen in SetUp, so the client loads and no warning is scripted
    // below.
    UseOracleLibrary(ORACLE_STAND_IN);
    // Opening the same library file again yields the instance already loaded or shared later, so
    // the folder set through this handle is the one the client will use.
    void* controls = dlopen(ORACLE_STAND_IN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(controls, nullptr) << dlerror();
    auto setFolder =
        reinterpret_cast<void (*)(const char*)>(dlsym(controls, "OciStandInSetFolder"));
    ASSERT_NE(setFolder, nullptr);
    setFolder(folder.c_str());

    AnswerDataSourceDialog(kTestOracleDialog, {"prod", "orcl"}, IDOK);
    EXPECT_EQ(manager.NewDataSource(nullptr, dialogs, MessageBoxPrompt()), 0);
    const CDSPref stored = Loaded(manager, "prod");
    EXPECT_EQ(stored.m_strHost.Str(), "orcl");

    std::unique_ptr<TDataSource> source(manager.CreateConnection(nullptr, stored.m_strHost, ""));
    ASSERT_NE(source, nullptr);
    // Matches the one login row inserted into the database above.
    source->SetLogin(CText("scott"), CText("tiger"));
    EXPECT_EQ(source->OpenConnection(0, 0), 0);
    source->CloseConnection(1);
    // The connection is released before the client is unloaded, since its destruction may still
    // call into the library. The handle opened by the test itself goes last.
    source.reset();
    UnloadOracleClient();
    dlclose(controls);
}
#endif

}  // namespace
}  // namespace ds_type_managers_test
