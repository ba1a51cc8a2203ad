#pragma once
// The Oracle data source's tests run against the stand-in client (tests/data/oracle_stand_in):
// the settings name its library, its controls are reached through dlsym on the same library, and
// each test gets a database folder of its own with the database "orcl" — logins, tables, the
// dictionary views and the version banner — made through SQLite's own library.
//
// Used from the test's own thread.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "built_paths.h"
#include "data/oci_data_source.h"
#include "data/oracle_client.h"
#include "data_source_test_support.h"
#include "oracle_stand_in/stand_in_control.h"
#include "platform/registry/registry.h"
#include "support/corvane_home.h"

namespace corvane::test {

constexpr const char* kOracleBanner = "Oracle7 Server Release 7.3.4.0.0 - Production";

// Runs SQL on a database file with SQLite itself; a failure fails the calling test.
inline void RunSqlite(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK) << file;
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << "\n" << sql;
}

// The first column of every row of a query on the file, as text ("" for NULL).
inline std::vector<std::string> SqliteColumn(const std::string& file, const std::string& sql) {
    std::vector<std::string> values;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return values;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

// Stores a library name setting of the binding.
inline void SetOracleLibrary(const char* valueName, const std::string& library) {
    HKEY key = nullptr;
    const std::string keyName =
        std::string("SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\") +
        kOracleSettingsSection;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, keyName.c_str(), &key), ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                       static_cast<DWORD>(library.size() + 1)),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// The stand-in's controls, resolved from the library the binding loads.
class StandInControls {
public:
    explicit StandInControls(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~StandInControls() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    StandInControls(const StandInControls&) = delete;
    StandInControls& operator=(const StandInControls&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }

    template <typename Call>
    Call Get(const char* name) const {
        return reinterpret_cast<Call>(dlsym(handle_, name));
    }

    void SetFolder(const std::string& folder) const {
        Get<OciStandInSetFolderCall>("OciStandInSetFolder")(folder.c_str());
    }
    void SetBusyCount(int count) const {
        Get<OciStandInSetBusyCountCall>("OciStandInSetBusyCount")(count);
    }
    void FailNext(int code) const { Get<OciStandInFailNextCall>("OciStandInFailNext")(code); }
    void SetLogonAnswer(int code) const {
        Get<OciStandInSetLogonAnswerCall>("OciStandInSetLogonAnswer")(code);
    }
    int BreakCount() const { return Get<OciStandInCountCall>("OciStandInBreakCount")(); }
    int OpenLogons() const { return Get<OciStandInCountCall>("OciStandInOpenLogons")(); }
    void Reset() const { Get<OciStandInResetCall>("OciStandInReset")(); }

    // The statements the client received since the last reset, in order.
    std::vector<std::string> Journal() const {
        auto journal = Get<OciStandInJournalCall>("OciStandInJournal");
        const int length = journal(nullptr, 0);
        std::string bytes(static_cast<size_t>(length) + 1, '\0');
        journal(bytes.data(), static_cast<int>(bytes.size()));
        bytes.resize(static_cast<size_t>(length));
        std::vector<std::string> entries;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\x1e', start)) != std::string::npos; start = end + 1) {
            entries.push_back(bytes.substr(start, end - start));
        }
        return entries;
    }

private:
    void* handle_;
};

// A test with the stand-in as the client library and the database "orcl" in a folder of its own.
// Logins: scott/tiger and the empty pair.
class OracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        // Another test of the same process may have left another library loaded.
        UnloadOracleClient();
        SetOracleLibrary(kOracleLibrarySetting, ORACLE_STAND_IN);
        ASSERT_TRUE(LoadOracleClient());
        controls_ = std::make_unique<StandInControls>(ORACLE_STAND_IN);
        ASSERT_TRUE(controls_->IsOpen()) << dlerror();
        folder_ = MakeTempDir("oracle");
        controls_->SetFolder(folder_);
        controls_->Reset();
        MakeDatabase();
    }

    std::string Database() const { return folder_ + "/orcl.db"; }

    void MakeDatabase() {
        RunSqlite(Database(), R"SQL(
create table standin_logins(username, password);
insert into standin_logins values ('scott', 'tiger'), ('', '');
create table "v$version"(banner VARCHAR2(80));
insert into "v$version" values (')SQL" +
                                  std::string(kOracleBanner) + R"SQL(');
create table EMP(EMPNO NUMBER(4) NOT NULL, ENAME VARCHAR2(10), SAL NUMBER(7,2),
                 HIREDATE DATE, NOTES LONG, PHOTO RAW(16));
create table "O'NEIL"(ID NUMBER(4) NOT NULL, LABEL CHAR(3));
create table dictionary_extra(table_name, owner, table_type);
insert into dictionary_extra values ('DUAL', 'SYS', 'TABLE'), ('STAFF', 'PUBLIC', 'SYNONYM'),
  ('HELP', 'SYSTEM', 'TABLE'), ('MGMT_TARGETS', 'SYSMAN', 'VIEW'),
  ('WORKERS', 'SCOTT', 'synonym');
create table all_synonyms(synonym_name, table_owner, table_name);
insert into all_synonyms values ('STAFF', 'SCOTT', 'EMP'), ('WORKERS', 'SCOTT', 'EMP');
create view all_catalog as
  select name as table_name, 'SCOTT' as owner, 'TABLE' as table_type from sqlite_master
   where type = 'table' and name in ('EMP', 'O''NEIL')
  union all select table_name, owner, table_type from dictionary_extra;
create view all_tab_columns as
  select m.name as table_name, 'SCOTT' as owner, p.name as column_name,
         case when instr(p.type, '(') > 0 then substr(p.type, 1, instr(p.type, '(') - 1)
              else p.type end as data_type,
         case when p.type like 'NUMBER(%' then cast(substr(p.type, instr(p.type, '(') + 1)
              as integer) end as data_precision,
         case when p.type like 'NUMBER%' then 22 when p.type = 'DATE' then 7
              when instr(p.type, '(') > 0 then cast(substr(p.type, instr(p.type, '(') + 1)
              as integer) else 0 end as data_length,
         case when p."notnull" then 'N' else 'Y' end as nullable
    from sqlite_master m join pragma_table_info(m.name) p where m.type = 'table';
)SQL");
        RunSqlite(folder_ + "/orcl.sys.db", R"SQL(
create table user_constraints(owner, table_name, constraint_name, constraint_type);
insert into user_constraints values ('SCOTT', 'EMP', 'PK_EMP', 'P'),
  ('SCOTT', 'EMP', 'CK_SAL', 'C');
create table user_cons_columns(owner, table_name, constraint_name, column_name);
insert into user_cons_columns values ('SCOTT', 'EMP', 'PK_EMP', 'EMPNO'),
  ('SCOTT', 'EMP', 'CK_SAL', 'SAL');
)SQL");
    }

    // A data source of the database with the login.
    std::unique_ptr<TOCIDataSource> MakeOracleSource(TQueryThread* request = nullptr,
                                                     const char* user = "scott",
                                                     const char* password = "tiger",
                                                     const char* name = "orcl") {
        CText dataSource(name);
        auto source = std::make_unique<TOCIDataSource>(request, &dataSource, nullptr);
        source->SetLogin(CText(user), CText(password));
        return source;
    }

    std::unique_ptr<TOCIDataSource> Connected(TQueryThread* request = nullptr) {
        auto source = MakeOracleSource(request);
        EXPECT_EQ(source->OpenConnection(0, 0), 0);
        return source;
    }

    std::string folder_;
    std::unique_ptr<StandInControls> controls_;
};

}  // namespace corvane::test
