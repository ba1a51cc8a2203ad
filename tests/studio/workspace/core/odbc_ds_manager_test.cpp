// The ODBC manager over the real unixODBC driver manager and installer, with the test process's
// user and system odbc.ini; the files are read back by odbcinst and python3's configparser. The
// data-source dialog is a small function behind the dialog seam here (the window library's
// dialog has tests of its own).

#include "studio/workspace/core/odbc_ds_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "studio/user_message_checks.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/ds_pref.h"
#include "support/corvane_home.h"

#include "model/source_specification.h"
#include "studio/workspace/core/odbc_ini_test_support.h"

namespace {

using corvane::test::IniKeys;
using corvane::test::kShadowedDsn;
using corvane::test::kSystemEditDsn;
using corvane::test::kSystemLockedDsn;
using corvane::test::kSystemRemoveDsn;
using corvane::test::ODBCIniFiles;
using corvane::test::ODBCTestConfig;
using corvane::test::OdbcinstDataSources;
using corvane::test::ReadFile;
using corvane::test::ReadIni;
using corvane::test::ReadIniSection;
using corvane::test::SectionNames;
using corvane::test::UnwritableFile;

// Compares exactly, case included, as the driver manager's names are treated in these tests.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& listed : names) {
        if (listed == name)
            return true;
    }
    return false;
}

// Turns the rows into plain strings, in order, so they can be compared with the keys read from a
// file. The driver is not among them, since it has a field of its own, while in a file it is the
// first key.
std::vector<std::pair<std::string, std::string>> Rows(const ODBCDataSourceFields& fields) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [key, value] : fields.attributes)
        rows.emplace_back(key.Str(), value.Str());
    return rows;
}

// Fields as the dialog would leave them for a new data source, with a driver and name that pass
// the check unless a test changes them. Values are copied up to their first zero byte, so a test
// that needs one inside a value has to build that value itself.
ODBCDataSourceFields NewFields(const char* name, BOOL system, IniKeys rows) {
    ODBCDataSourceFields fields;
    fields.driver = "CorvaneSQLite";
    fields.name = name;
    fields.system = system;
    for (const auto& [key, value] : rows)
        fields.attributes.emplace_back(key.c_str(), value.c_str());
    return fields;
}

// The user's file is set anew for each test, while the system file is shared and only gets
// sections added. The manager meets the user through two seams: a dialog function that edits the
// fields in place and returns IDOK or IDCANCEL, and a scripted message box whose answers are
// queued in advance.
class DataSourceManagersODBC : public ::testing::Test {
protected:
    void SetUp() override { ODBCIniFiles::Set(""); }
    void TearDown() override {
        dataSourceDialogs_.runODBCDataSource = nullptr;
        // The installer's config mode belongs to the whole process. If the manager left it on one
        // file only after writing, later reads in other tests would miss the other file.
        EXPECT_TRUE(corvane::test::ConfigModeIsBoth());
        // The extra sections are shared between tests, so those this test added are cut out again
        // by their exact text before the files are restored. A text that is not found is skipped.
        std::string& extra = ODBCTestConfig::ExtraSections();
        for (const std::string& section : systemSections_) {
            const size_t at = extra.find(section);
            if (at != std::string::npos)
                extra.erase(at, section.size());
        }
        ODBCIniFiles::Restore();
    }

    void UserFile(const std::string& text) { ODBCIniFiles::Set(text); }
    // A section of the system file while the test runs.
    void SystemSection(const std::string& text) {
        // Recorded before it is added, so TearDown, which also runs after a failed ASSERT, knows
        // of every section.
        systemSections_.push_back(text);
        ODBCTestConfig::AddDataSource(text);
    }

    // The dialog the manager runs next: the answer gets the fields the manager preset.
    void AnswerDialog(std::function<INT_PTR(ODBCDataSourceFields&)> answer) {
        // The function stays installed until it is replaced or the test ends, so whatever an
        // answer captures by reference must outlive the manager calls that follow.
        dataSourceDialogs_.runODBCDataSource = [this, answer](
                                                   CWnd*, ODBCDataSourceFields& fields) -> INT_PTR {
            // Counted before the answer runs, so a cancelled dialog counts too and a test can show
            // that none was opened.
            ++dialogs_;
            return answer(fields);
        };
    }

    // Both files as they are now.
    std::pair<std::string, std::string> Files() const {
        // The user's file comes first and the system's second; tests that expect one of them
        // unchanged pick it by that position.
        return {ReadFile(ODBCIniFiles::UserIni()), ReadFile(ODBCIniFiles::SystemIni())};
    }

    TODBCDSrcManager manager_;
    // Goes up with each dialog; a test that wants to count from a later point sets it back itself.
    int dialogs_ = 0;
    // What the test hands the manager.
    DataSourceDialogs dataSourceDialogs_;
    // Holds the texts exactly as added, because TearDown searches for them character by character.
    std::vector<std::string> systemSections_;
    // What the manager tells the user, answered in turn.
    corvane::test::ScriptedQuestions messages_;
};

TEST_F(DataSourceManagersODBC, ListsUserAndSystemDataSourcesInTheDriverManagersOrder) {
    // A name in both files that no other test lists: the driver manager answers with the driver
    // it read for a name some seconds before, so a name that another test listed before the
    // user's section was written would still give the system file's driver.
    SystemSection("\n[odbc_list_shadowed]\nDriver=CorvanePostgreSQL\n");
    UserFile(
        "[odbc_list_b]\nDriver=CorvaneSQLite\n\n[odbc_list_a]\nDriver=CorvanePostgreSQL\n\n"
        "[odbc_list_shadowed]\nDriver=CorvaneSQLite\n");
    CDSBasicInfoArray infos;
    // The return value is the number of data sources, which must agree with the array that was
    // filled.
    const int16_t count = manager_.EnumDataSources(&infos);
    ASSERT_EQ(count, infos.GetSize());

    // The user's file first, then the system's; a name in both is the user's.
    std::vector<std::string> expected = OdbcinstDataSources(false);
    // The expected list is built from odbcinst, independently of the manager: the user's names,
    // then those system names not yet present. The shadowed name therefore appears once, at its
    // place in the user's part.
    for (const std::string& name : OdbcinstDataSources(true)) {
        if (!Contains(expected, name))
            expected.push_back(name);
    }
    std::vector<std::string> listed;
    for (INT_PTR i = 0; i < infos.GetSize(); ++i)
        listed.push_back(infos.GetInfo(i)->m_strName.Str());
    EXPECT_EQ(listed, expected);
    // Three sections come from the user's file and at least one from the system's, which makes the
    // fixed positions below valid. The order is that of the file, not the alphabet: b stands
    // before a.
    ASSERT_GE(infos.GetSize(), 4);
    EXPECT_EQ(infos.GetInfo(0)->m_strName, "odbc_list_b");
    EXPECT_EQ(infos.GetInfo(1)->m_strDescription, "CorvanePostgreSQL");
    EXPECT_EQ(infos.GetInfo(2)->m_strDescription, "CorvaneSQLite");  // the user's Driver
    EXPECT_EQ(infos.GetInfo(3)->m_strName, corvane::test::kSqliteDsn);
    EXPECT_EQ(infos.GetInfo(3)->m_strDescription, "CorvaneSQLite");

    // Asks only whether the system file has a section of that name. It does not tell which file
    // wins: the shadowed name gives TRUE although its driver was taken from the user's section.
    EXPECT_TRUE(IsSystemDSN(corvane::test::kSqliteDsn));
    EXPECT_TRUE(IsSystemDSN(kSystemEditDsn));
    EXPECT_TRUE(IsSystemDSN("odbc_list_shadowed"));  // also in the system file
    EXPECT_FALSE(IsSystemDSN("odbc_list_a"));
    EXPECT_FALSE(IsSystemDSN("ODBC_LIST_A"));
}

TEST_F(DataSourceManagersODBC, DriverNamesComeFromOneBufferThatEachCallOverwrites) {
    UserFile("[odbc_driver_name]\nDriver=CorvanePostgreSQLAnsi\n");
    EXPECT_EQ(manager_.GetDriverName("odbc_no_such_source"), nullptr);
    EXPECT_EQ(manager_.GetDriverName("ODBC_DRIVER_NAME"), nullptr);  // exact names only
    const char* first = manager_.GetDriverName(corvane::test::kSqliteDsn);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "CorvaneSQLite");
    const char* second = GetODBCDriverDescription("odbc_driver_name");
    // Both calls return the same pointer, so the first text has changed under its holder. The free
    // function and the manager's method share one buffer, and a caller who needs a name beyond the
    // next call must copy it.
    EXPECT_EQ(second, first);
    EXPECT_STREQ(first, "CorvanePostgreSQLAnsi");
}

TEST_F(DataSourceManagersODBC, LoadsTheStoredPreferencesOfListedDataSourcesOnly) {
    UserFile(
        "[odbc_load_saved]\nDriver=CorvaneSQLite\n\n[odbc_load_fresh]\nDriver=CorvaneSQLite\n");
    // These values differ from what a data source that was never saved gets, so a load that fell
    // back to defaults would be noticed.
    CDSPref saved;
    saved.m_dwKind = kSourceODBC;
    saved.m_strHost = "odbc_load_saved";
    saved.m_strUID = "developer";
    saved.m_strDatabase = "main";
    saved.m_bAskEachTime = FALSE;
    saved.m_bSameAsDevelopment = FALSE;
    for (const char* name : {"odbc_load_saved", "odbc_load_unlisted"}) {
        // Saving does not ask whether odbc.ini has the name, so a definition can be stored for
        // "odbc_load_unlisted" as well.
        CString stored = name;
        ASSERT_EQ(manager_.SaveDataSource(stored, &saved), 0);
    }

    CDSPref loaded;
    CString name = "odbc_load_saved";
    EXPECT_EQ(manager_.LoadDataSource(name, &loaded), 0);
    EXPECT_EQ(loaded.m_strName, "odbc_load_saved");
    EXPECT_EQ(loaded.m_dwKind, kSourceODBC);
    EXPECT_EQ(loaded.m_strUID, "developer");
    EXPECT_EQ(loaded.m_strDatabase, "main");
    EXPECT_FALSE(loaded.m_bAskEachTime);
    EXPECT_FALSE(loaded.m_bSameAsDevelopment);

    // Never saved: the driver manager's name is the host, and the studio asks for the login.
    CDSPref fresh;
    // Both flags start as FALSE, so finding them TRUE afterwards proves that the load set them and
    // did not merely leave them.
    fresh.m_bAskEachTime = FALSE;
    fresh.m_bSameAsDevelopment = FALSE;
    name = "odbc_load_fresh";
    EXPECT_EQ(manager_.LoadDataSource(name, &fresh), 0);
    EXPECT_EQ(fresh.m_dwKind, kSourceODBC);
    EXPECT_EQ(fresh.m_strName, "odbc_load_fresh");
    EXPECT_EQ(fresh.m_strHost, "odbc_load_fresh");
    EXPECT_TRUE(fresh.m_bAskEachTime);
    EXPECT_TRUE(fresh.m_bSameAsDevelopment);

    // A registry definition alone does not make a data source.
    CDSPref unlisted;
    name = "odbc_load_unlisted";
    EXPECT_EQ(manager_.LoadDataSource(name, &unlisted), -1);
    // This definition was saved and is listed, but under a lower-case name; loading it needs the
    // exact case.
    name = "ODBC_LOAD_SAVED";
    EXPECT_EQ(manager_.LoadDataSource(name, &unlisted), -1);
}

TEST_F(DataSourceManagersODBC, NewWritesTheChosenFile) {
    struct Case {
        const char* name;
        BOOL system;
    };
    // Runs the same steps against the user's and the system's file, and only the flag in the
    // fields decides which one is written.
    for (const Case c : {Case{"odbc_new_user", FALSE}, Case{"odbc_new_system", TRUE}}) {
        SCOPED_TRACE(c.name);
        // Taken again on each pass, because the first pass has already changed the user's file.
        const auto before = Files();
        AnswerDialog([&](ODBCDataSourceFields& fields) -> INT_PTR {
            // A new data source starts from blank fields and is not marked as an edit.
            EXPECT_FALSE(fields.editing);
            EXPECT_TRUE(fields.name.IsEmpty());
            EXPECT_TRUE(fields.attributes.empty());
            fields = NewFields(
                c.name, c.system,
                {{"Database", "/srv/db/new.db"}, {"Timeout", "500"}, {"Options", "a=b;c#d"}});
            return IDOK;
        });
        EXPECT_EQ(manager_.NewDataSource(nullptr, dataSourceDialogs_, messages_.Ask()), 0);

        // odbcinst must list the name in the chosen file and in no other.
        EXPECT_EQ(Contains(OdbcinstDataSources(true), c.name), bool(c.system));
        EXPECT_EQ(Contains(OdbcinstDataSources(false), c.name), !c.system);
        const std::string file = c.system ? ODBCIniFiles::SystemIni() : ODBCIniFiles::UserIni();
        const auto section = ReadIniSection(file, c.name);
        ASSERT_TRUE(section.present);
        // The driver is written first and the rows follow in the order given. The value "a=b;c#d"
        // has to come back whole although it contains the characters that separate keys and start
        // comments.
        EXPECT_EQ(section.keys, (IniKeys{{"Driver", "CorvaneSQLite"},
                                         {"Database", "/srv/db/new.db"},
                                         {"Timeout", "500"},
                                         {"Options", "a=b;c#d"}}));
        // The other file is as it was.
        EXPECT_EQ(c.system ? Files().first : Files().second,
                  c.system ? before.first : before.second);
        // The new section is visible to the driver manager's functions at once, with no cached
        // answer from before it was written.
        EXPECT_EQ(IsSystemDSN(c.name), c.system);
        EXPECT_STREQ(GetODBCDriverDescription(c.name), "CorvaneSQLite");
    }
}

TEST_F(DataSourceManagersODBC, NewCancelledWritesNothing) {
    const auto before = Files();
    AnswerDialog([](ODBCDataSourceFields& fields) -> INT_PTR {
        fields = NewFields("odbc_new_cancelled", FALSE, {});
        return IDCANCEL;
    });
    // A cancelled New returns 0, unlike a cancelled Edit, which returns -1. A result of 0
    // therefore does not prove that a data source was made.
    EXPECT_EQ(manager_.NewDataSource(nullptr, dataSourceDialogs_, messages_.Ask()), 0);
    EXPECT_EQ(dialogs_, 1);
    // No dialog at all is a dialog the user cancelled.
    dataSourceDialogs_.runODBCDataSource = nullptr;
    EXPECT_EQ(manager_.NewDataSource(nullptr, dataSourceDialogs_, messages_.Ask()), 0);
    EXPECT_EQ(Files(), before);
}

// What nothing may write into odbc.ini: each case would add a section or a key of its own, lose
// a key, or replace another data source.
TEST_F(DataSourceManagersODBC, CheckRefusesFieldsThatWouldChangeTheFilesStructure) {
    UserFile("[odbc_check_mine]\nDriver=CorvaneSQLite\n");
    // The limit applies to the line, not to the value: "K=" and 997 characters make 999, which is
    // accepted, and the last case adds one more to reach 1000 and is refused.
    const std::string longValue(997, 'v');  // "K=" and 997 characters: the longest line
    struct Case {
        const char* label;
        std::function<void(ODBCDataSourceFields&)> change;
        ODBCFieldProblem problem;
        const char* message;
    };
    using F = ODBCDataSourceFields;
    // Each case starts from acceptable fields and breaks one thing, so the problem reported can
    // only come from that change. Names are compared without regard to case, and so are keys:
    // "database" collides with the "Database" row every case begins with. The name of 33
    // characters is one over ODBC's limit of 32, and the zero byte is kept in its value by passing
    // the length.
    const Case cases[] = {
        {"fine", [](F&) {}, ODBCFieldProblem::kNone, ""},
        {"= ; # in a value", [](F& f) { f.attributes.emplace_back("Opt", "a=b;c#d[e]"); },
         ODBCFieldProblem::kNone, ""},
        {"longest line", [&](F& f) { f.attributes.emplace_back("K", longValue.c_str()); },
         ODBCFieldProblem::kNone, ""},
        {"no driver", [](F& f) { f.driver.Empty(); }, ODBCFieldProblem::kDriver, "driver"},
        {"unknown driver", [](F& f) { f.driver = "NoSuchDriver"; }, ODBCFieldProblem::kDriver,
         "not installed"},
        {"driver line", [](F& f) { f.driver = "CorvaneSQLite\nX"; }, ODBCFieldProblem::kDriver,
         "line break"},
        {"no name", [](F& f) { f.name = "  "; }, ODBCFieldProblem::kName, "name"},
        {"name line", [](F& f) { f.name = "odbc_x\n[odbc_y"; }, ODBCFieldProblem::kName,
         "line break"},
        {"name bracket", [](F& f) { f.name = "odbc_x]"; }, ODBCFieldProblem::kName, "\"[\""},
        {"name bracket open", [](F& f) { f.name = "[odbc_x"; }, ODBCFieldProblem::kName, "\"[\""},
        {"name the installer refuses", [](F& f) { f.name = "odbc(x)"; }, ODBCFieldProblem::kName,
         "does not accept"},
        {"name too long", [](F& f) { f.name = CString('n', 33); }, ODBCFieldProblem::kName,
         "does not accept"},
        {"listed name", [](F& f) { f.name = "odbc_check_mine"; }, ODBCFieldProblem::kName,
         "already exists"},
        {"listed name in other case", [](F& f) { f.name = "CORVANE_LITE"; },
         ODBCFieldProblem::kName, "already exists"},
        {"no key", [](F& f) { f.attributes.emplace_back(" ", "x"); }, ODBCFieldProblem::kAttributes,
         "key"},
        {"key with =", [](F& f) { f.attributes.emplace_back("Data=base", "x"); },
         ODBCFieldProblem::kAttributes, "\"=\""},
        {"key as section", [](F& f) { f.attributes.emplace_back(" [Evil", "x"); },
         ODBCFieldProblem::kAttributes, "begin"},
        {"key as comment", [](F& f) { f.attributes.emplace_back("#Lost", "x"); },
         ODBCFieldProblem::kAttributes, "begin"},
        {"key as other comment", [](F& f) { f.attributes.emplace_back(";Lost", "x"); },
         ODBCFieldProblem::kAttributes, "begin"},
        {"key line", [](F& f) { f.attributes.emplace_back("Evil\n[odbc_y]", "x"); },
         ODBCFieldProblem::kAttributes, "line break"},
        {"value line", [](F& f) { f.attributes.emplace_back("Evil", "x\r\n[odbc_y]"); },
         ODBCFieldProblem::kAttributes, "line break"},
        {"value zero", [](F& f) { f.attributes.emplace_back("Evil", CString("x\0y", 3)); },
         ODBCFieldProblem::kAttributes, "line break"},
        {"driver key", [](F& f) { f.attributes.emplace_back("DRIVER", "Other"); },
         ODBCFieldProblem::kAttributes, "driver"},
        {"key twice", [](F& f) { f.attributes.emplace_back("database", "/other.db"); },
         ODBCFieldProblem::kAttributes, "twice"},
        {"line too long", [&](F& f) { f.attributes.emplace_back("K", (longValue + "v").c_str()); },
         ODBCFieldProblem::kAttributes, "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Built anew for every case, so no change carries over into the next.
        ODBCDataSourceFields fields = NewFields("odbc_check_new", FALSE, {{"Database", "/x.db"}});
        c.change(fields);
        CString message;
        // Starts on a real problem, so an accepted case passes only if the check resets it to
        // kNone.
        ODBCFieldProblem problem = ODBCFieldProblem::kAttributes;
        const BOOL accepted = CheckODBCDataSourceFields(fields, &message, &problem);
        EXPECT_EQ(accepted, c.problem == ODBCFieldProblem::kNone) << message.GetString();
        EXPECT_EQ(problem, c.problem);
        if (!accepted) {
            // The message must contain the case's words; they are only a part of it, so the rest
            // of the wording can change.
            EXPECT_NE(message.Find(c.message), -1) << message.GetString();
        }
    }

    // An existing data source keeps its name and driver as they are: only its rows are checked.
    ODBCDataSourceFields edited = NewFields("odbc(hand written)", FALSE, {{"Database", "/x.db"}});
    edited.editing = TRUE;
    edited.driver.Empty();
    EXPECT_TRUE(CheckODBCDataSourceFields(edited, nullptr));
    edited.name = "odbc_check_mine";
    EXPECT_TRUE(CheckODBCDataSourceFields(edited, nullptr));
    edited.attributes.emplace_back("[Evil", "x");
    EXPECT_FALSE(CheckODBCDataSourceFields(edited, nullptr));
}

// The manager checks again whatever the dialog let through.
TEST_F(DataSourceManagersODBC, NewRefusesFieldsTheDialogLetThrough) {
    UserFile("[odbc_refused_mine]\nDriver=CorvaneSQLite\nDatabase=/mine.db\n");
    const auto before = Files();
    struct Case {
        const char* name;
        IniKeys rows;
        const char* message;
    };
    // The second value carries line breaks that would open another [odbc_refused_mine] section if
    // written as it is. The third name differs from the existing one only in case and would
    // otherwise replace its database.
    const Case cases[] = {
        {"odbc_refused_a", {{"[Evil", "x"}}, "cannot begin"},
        {"odbc_refused_b",
         {{"Database", "/a.db\n[odbc_refused_mine]\nDriver=Other"}},
         "line break"},
        {"ODBC_REFUSED_MINE", {{"Database", "/replaced.db"}}, "already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerDialog([&](ODBCDataSourceFields& fields) -> INT_PTR {
            fields = NewFields(c.name, FALSE, c.rows);
            return IDOK;
        });
        // The manager tells the user why it refused, so an answer to that message must be queued
        // before the call.
        messages_.Queue(IDOK);
        EXPECT_EQ(manager_.NewDataSource(nullptr, dataSourceDialogs_, messages_.Ask()), -1);
        ASSERT_FALSE(messages_.asked.empty());
        // Messages pile up over the passes, so the last one belongs to this case.
        EXPECT_TRUE(corvane::test::MessageSays(messages_.asked.back(), c.message));
        EXPECT_EQ(Files(), before);
    }
    // The file is parsed once more at the end, to show that it still has exactly the one section
    // it started with.
    EXPECT_EQ(SectionNames(ReadIni(ODBCIniFiles::UserIni())),
              std::vector<std::string>{"odbc_refused_mine"});
}

TEST_F(DataSourceManagersODBC, NewThatCannotBeWrittenShowsTheInstallersError) {
    UserFile("[odbc_new_neighbour]\nDriver=CorvaneSQLite\n");
    const auto before = Files();
    // These fields pass the check, so the failure can only come from writing the file.
    AnswerDialog([](ODBCDataSourceFields& fields) -> INT_PTR {
        fields = NewFields("odbc_new_locked", FALSE, {{"Database", "/x.db"}});
        return IDOK;
    });
    messages_.Queue(IDOK);
    {
        // Lives only for this one call, so the file is released before it is read back below.
        UnwritableFile locked(ODBCIniFiles::UserIni());
        ASSERT_TRUE(locked.Holds());
        EXPECT_EQ(manager_.NewDataSource(nullptr, dataSourceDialogs_, messages_.Ask()), -1);
    }
    const auto& records = messages_.asked;
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(
        corvane::test::MessageSays(records.back(), "\"odbc_new_locked\" could not be written"));
    // The installer's own words follow the studio's line.
    const std::string& text = records.back().text.Str();
    // A blank line separates the studio's sentence from the installer's, and the offset of 2 skips
    // both line breaks. The remaining text must not be the fallback wording, so a real error was
    // fetched from the installer.
    const size_t reason = text.find("\n\n");
    ASSERT_NE(reason, std::string::npos) << text;
    EXPECT_NE(text.substr(reason + 2), "The ODBC installer gave no reason.");
    EXPECT_FALSE(Contains(OdbcinstDataSources(false), "odbc_new_locked"));
    EXPECT_EQ(Files(), before);
}

TEST_F(DataSourceManagersODBC, EditPresetsTheSectionAndWritesOnlyItsSettings) {
    // The second section is there to show that an edit leaves its neighbours alone.
    UserFile(
        "[odbc_edit_user]\nDriver=CorvaneSQLite\nDatabase=/a.db\nTimeout=100\nGone=1\n\n"
        "[odbc_edit_other]\nDriver=CorvaneSQLite\nDatabase=/b.db\n");
    const std::string system = ReadFile(ODBCIniFiles::SystemIni());
    AnswerDialog([](ODBCDataSourceFields& fields) -> INT_PTR {
        EXPECT_TRUE(fields.editing);
        EXPECT_EQ(fields.name, "odbc_edit_user");
        EXPECT_EQ(fields.driver, "CorvaneSQLite");
        EXPECT_FALSE(fields.system);
        EXPECT_EQ(Rows(fields),
                  (IniKeys{{"Database", "/a.db"}, {"Timeout", "100"}, {"Gone", "1"}}));
        // One row changes, one stays, one is new and "Gone" is left out. The written section must
        // match this list exactly, so a key missing from the answer is deleted from the file.
        fields.attributes = {{"Database", "/c.db"}, {"Timeout", "100"}, {"Added", "yes"}};
        // None of these are the dialog's to change.
        fields.name = "odbc_edit_hijack";
        fields.driver = "CorvanePostgreSQL";
        fields.system = TRUE;
        return IDOK;
    });
    CString name = "odbc_edit_user";
    EXPECT_EQ(manager_.EditDataSource(nullptr, name, dataSourceDialogs_, messages_.Ask()), 0);
    EXPECT_EQ(name, "odbc_edit_user");
    EXPECT_EQ(dialogs_, 1);

    const auto sections = ReadIni(ODBCIniFiles::UserIni());
    // The section keeps its name and its place before the other one, and no section for the
    // changed name appears.
    ASSERT_EQ(SectionNames(sections),
              (std::vector<std::string>{"odbc_edit_user", "odbc_edit_other"}));
    EXPECT_EQ(sections[0].second, (IniKeys{{"Driver", "CorvaneSQLite"},
                                           {"Database", "/c.db"},
                                           {"Timeout", "100"},
                                           {"Added", "yes"}}));
    EXPECT_EQ(sections[1].second, (IniKeys{{"Driver", "CorvaneSQLite"}, {"Database", "/b.db"}}));
    EXPECT_EQ(ReadFile(ODBCIniFiles::SystemIni()), system);
}

TEST_F(DataSourceManagersODBC, EditOfASystemDataSourceWritesTheSystemFile) {
    const std::string user = ReadFile(ODBCIniFiles::UserIni());
    AnswerDialog([](ODBCDataSourceFields& fields) -> INT_PTR {
        EXPECT_TRUE(fields.system);
        EXPECT_EQ(fields.driver, "CorvaneSQLite");
        EXPECT_EQ(Rows(fields).size(), 2u);
        // Rows do not include the driver, so Timeout is row 1 here but key 2 in the section read
        // back below.
        fields.attributes[1].second = "2000";  // Timeout
        return IDOK;
    });
    CString name = kSystemEditDsn;
    EXPECT_EQ(manager_.EditDataSource(nullptr, name, dataSourceDialogs_, messages_.Ask()), 0);
    const auto section = ReadIniSection(ODBCIniFiles::SystemIni(), kSystemEditDsn);
    ASSERT_TRUE(section.present);
    ASSERT_EQ(section.keys.size(), 3u);
    EXPECT_EQ(section.keys[2], (std::pair<std::string, std::string>{"Timeout", "2000"}));
    // The name exists only in the system file, so writing it to the user's file would have created
    // a section there that shadows it.
    EXPECT_EQ(ReadFile(ODBCIniFiles::UserIni()), user);
    // The test support's own data sources are still there.
    EXPECT_TRUE(Contains(OdbcinstDataSources(true), corvane::test::kSqliteDsn));
}

TEST_F(DataSourceManagersODBC, EditOfANameInBothFilesWritesTheUsersSection) {
    UserFile("[corvane_shadowed]\nDriver=CorvaneSQLite\nDatabase=/user.db\n");
    AnswerDialog([](ODBCDataSourceFields& fields) -> INT_PTR {
        // The user's section wins when both files have the name, and the fields must say so,
        // because that flag decides which file the edit writes.
        EXPECT_FALSE(fields.system);
        EXPECT_EQ(Rows(fields), (IniKeys{{"Database", "/user.db"}}));
        fields.attributes = {{"Database", "/changed.db"}};
        return IDOK;
    });
    CString name = kShadowedDsn;
    EXPECT_EQ(manager_.EditDataSource(nullptr, name, dataSourceDialogs_, messages_.Ask()), 0);
    EXPECT_EQ(ReadIniSection(ODBCIniFiles::UserIni(), kShadowedDsn).keys,
              (IniKeys{{"Driver", "CorvaneSQLite"}, {"Database", "/changed.db"}}));
    // The system section has another driver and other keys, so any mix-up of the two would show
    // here.
    EXPECT_EQ(ReadIniSection(ODBCIniFiles::SystemIni(), kShadowedDsn).keys,
              (IniKeys{{"Driver", "CorvanePostgreSQL"}, {"Servername", "system-host"}}));
}

// unixODBC answers a read it made before from memory: an edit after someone else changed the
// file must still show (and write back) the file as it is now.
TEST_F(DataSourceManagersODBC, EditShowsTheFileAsItIsAfterAnOutsideChange) {
    UserFile("[odbc_edit_outside]\nDriver=CorvaneSQLite\nDatabase=/first.db\n");
    std::vector<IniKeys> shown;
    AnswerDialog([&](ODBCDataSourceFields& fields) -> INT_PTR {
        shown.push_back(Rows(fields));
        // Cancelling keeps the manager from writing, so the only change between the two dialogs is
        // the one made by the test.
        return IDCANCEL;
    });
    CString name = "odbc_edit_outside";
    EXPECT_EQ(manager_.EditDataSource(nullptr, name, dataSourceDialogs_, messages_.Ask()), -1);
    // Written directly to the file and not through the installer, so unixODBC is not told of the
    // change. The second dialog must show the new path and the added Mode row all the same.
    ASSERT_TRUE(corvane::test::WriteFile(
        ODBCIniFiles::UserIni(),
        "[odbc_edit_outside]\nDriver=CorvaneSQLite\nDatabase=/second.db\nMode=ro\n"));
    EXPECT_EQ(manager_.EditDataSource(nullptr, name, dataSourceDialogs_, messages_.Ask()), -1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (IniKeys{{"Database", "/first.db"}}));
    EXPECT_EQ(shown[1], (IniKeys{{"Database", "/second.db"}, {"Mode", "ro"}}));
}

TEST_F(DataSourceManagersODBC, EditCancelledOrOfAnUnknownNameWritesNothing) {
    UserFile("[odbc_edit_cancelled]\nDriver=CorvaneSQLite\nDatabase=/a.db\n");
    const auto before = Files();
    AnswerDialog([](ODBCDataSourceFields& fields) -> INT_PTR {
        // The rows are emptied before cancelling, to show that changes made to the fields are
        // dropped unless the dialog returns IDOK.
        fields.attributes.clear();
        return IDCANCEL;
    });
    CString name = "odbc_edit_cancelled";
    EXPECT_EQ(manager_.EditDataSource(nullptr, name, dataSourceDialogs_, messages_.Ask()), -1);
    EXPECT_EQ(dialogs_, 1);
    dataSourceDialogs_.runODBCDataSource = nullptr;
    // With no dialog function set, the result is the same as for a cancelled dialog.
    EXPECT_EQ(manager_.EditDataSource(nullptr, name, dataSourceDialogs_, messages_.Ask()), -1);

    AnswerDialog([](ODBCDataSourceFields&) -> INT_PTR { return IDOK; });
    // The first part of the test has already counted one dialog, so the count starts over here.
    dialogs_ = 0;
    CString unknown = "odbc_edit_unknown";
    // A name that is not listed gives 0 and opens no dialog, so only -1 stands for an edit that
    // was begun and not finished.
    EXPECT_EQ(manager_.EditDataSource(nullptr, unknown, dataSourceDialogs_, messages_.Ask()), 0);
    EXPECT_EQ(dialogs_, 0);
    EXPECT_EQ(Files(), before);
}

TEST_F(DataSourceManagersODBC, RemoveTakesTheDataSourceOutOfItsOwnFile) {
    UserFile(
        "[odbc_remove_user]\nDriver=CorvaneSQLite\nDatabase=/a.db\n\n"
        "[odbc_remove_kept]\nDriver=CorvaneSQLite\n");
    // Gives the data source a stored definition as well, so the test can tell which of the two the
    // removal takes away.
    CDSPref definition;
    definition.m_dwKind = kSourceODBC;
    definition.m_strUID = "kept";
    CString name = "odbc_remove_user";
    ASSERT_EQ(manager_.SaveDataSource(name, &definition), 0);

    const std::string system = ReadFile(ODBCIniFiles::SystemIni());
    EXPECT_EQ(manager_.RemoveDataSource(name, messages_.Ask()), 0);
    EXPECT_EQ(OdbcinstDataSources(false), std::vector<std::string>{"odbc_remove_kept"});
    EXPECT_EQ(ReadFile(ODBCIniFiles::SystemIni()), system);
    // The studio's own definition stays for a data source of that name made later.
    CDSPref stored;
    // Read straight from the registry, because LoadDataSource refuses a name that is no longer
    // listed in odbc.ini.
    EXPECT_EQ(manager_.GetStore().ReadDataSourceFromRegistry("odbc_remove_user", &stored), 0);
    EXPECT_EQ(stored.m_strUID, "kept");

    const std::string user = ReadFile(ODBCIniFiles::UserIni());
    // The same call finds the system file by itself; the caller does not say where the data source
    // lives.
    CString systemName = kSystemRemoveDsn;
    EXPECT_EQ(manager_.RemoveDataSource(systemName, messages_.Ask()), 0);
    EXPECT_FALSE(Contains(OdbcinstDataSources(true), kSystemRemoveDsn));
    EXPECT_TRUE(Contains(OdbcinstDataSources(true), corvane::test::kSqliteDsn));
    EXPECT_EQ(ReadFile(ODBCIniFiles::UserIni()), user);
}

TEST_F(DataSourceManagersODBC, RemoveOfNothingOrOfAnUnknownName) {
    const auto before = Files();
    CString empty;
    // An empty name is refused with -1, while an unknown one gives 0, since after the call no data
    // source of that name exists, which is what was asked for.
    EXPECT_EQ(manager_.RemoveDataSource(empty, messages_.Ask()), -1);
    CString unknown = "odbc_remove_unknown";
    EXPECT_EQ(manager_.RemoveDataSource(unknown, messages_.Ask()), 0);
    EXPECT_EQ(Files(), before);
}

// The installer's FALSE does not mean the data source is gone: when it is still there the view
// must keep its node.
TEST_F(DataSourceManagersODBC, RemoveThatLeavesTheDataSourceReportsFailure) {
    messages_.Queue(IDOK);
    CString name = kSystemLockedDsn;
    {
        // The system file is the one locked, as this data source lives there. The lock ends with
        // the block, before odbcinst lists the file again.
        UnwritableFile locked(ODBCIniFiles::SystemIni());
        ASSERT_TRUE(locked.Holds());
        EXPECT_EQ(manager_.RemoveDataSource(name, messages_.Ask()), -1);
    }
    // Exactly one message is expected, so the user is not told twice about the same failure.
    ASSERT_EQ(messages_.asked.size(), 1u);
    EXPECT_TRUE(corvane::test::MessageSays(messages_.asked[0],
                                           "\"corvane_sys_locked\" could not be removed"));
    EXPECT_TRUE(Contains(OdbcinstDataSources(true), kSystemLockedDsn));
}

}  // namespace
