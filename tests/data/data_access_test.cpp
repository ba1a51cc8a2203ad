// The data access the studio installs at start-up, driven as the engine drives it: an
// application file made with the model is saved and loaded back, and its
// Search, Insert, Update, Delete and Direct DBMS actions make their data sources and generators
// through the installed factory and run on SQLite and PostgreSQL through ODBC. The rows are read
// back with the databases' own programs.

#include "data/data_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/cipher_text.h"
#include "data/result_array.h"
#include "engine/file_stack.h"
#include "engine/server_string_table.h"
#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/action_record.h"
#include "model/direct_dbms_action.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "odbc_test_support.h"
#include "search_action_builder.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "support/array_rows.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::kPostgresDriver;
using corvane::test::kPostgresDsn;
using corvane::test::kSqliteDriver;
using corvane::test::kSqliteDsn;
using corvane::test::MakeCriterion;
using corvane::test::MakeTempDir;
using corvane::test::ODBCDriver;
using corvane::test::ODBCDriverTest;
using corvane::test::ODBCLogin;
using corvane::test::ODBCTestConfig;
using corvane::test::PostgresServer;
using corvane::test::RunSqlOutside;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

using Rows = std::vector<std::vector<std::string>>;

// The record holds its flags as the words true and false. Numbers are passed with quote set to
// false and texts with true, which decides whether the value is quoted in the SQL.
TValueRec MakeValue(const char* column, const char* value, const char* quote) {
    TValueRec record = EmptyRecord<TValueRec>();
    CutFieldText(record.name, CText(column));
    CutFieldText(record.value, CText(value));
    CutFieldText(record.includeIfEmpty, CText("false"));
    CutFieldText(record.quoteValue, CText(quote));
    return record;
}

// Takes the Search class because Insert, Update and Delete actions are passed here too and convert
// to it.
void SetTables(TSearchSpecification& action, const char* table) {
    CTextArray tables;
    tables.AddObject(new CText(table));
    action.SetTables(&tables);
    tables.RemoveAllObjects();
}

// Deployment and development settings get the same login, so the action reaches the same database
// whichever set is used. A failed assertion here leaves only this helper, not the calling test.
void SetLogin(TQuerySpecification& action, const ODBCLogin& login) {
    TSourceDescriptor* source = action.GetSourceDescriptor();
    ASSERT_NE(source, nullptr);
    source->kind = kSourceODBC;
    // The host names the ODBC data source.
    source->dataSourceName.AssignString(login.dsn.c_str());
    source->host.AssignString(login.dsn.c_str());
    source->deploymentKindName.AssignString("ODBC");
    source->deploymentHost.AssignString(login.dsn.c_str());
    source->SetUserName(login.user.c_str());
    source->SetPassword(login.password.c_str());
    source->SetDevelopmentUserName(login.user.c_str());
    source->SetDevelopmentPassword(login.password.c_str());
}

// The root's specification must already have its name, since the child records it as its parent.
// Node and action are linked in both directions before the node is inserted, with UINT32_MAX in
// place of a child index.
void Append(TActionNode* root, TQuerySpecification* action, const char* name) {
    action->SetName(CText(name));
    action->SetParentName(root->specification->GetName());
    auto* node = new TActionNode(action);
    action->SetTreeNode(node);
    TActionNode::InsertChildAt(node, root, UINT32_MAX);
}

// The shop's application: list, add, rename, remove and count products.
void BuildShop(TZeltaFile& file, const ODBCLogin& login) {
    // Comes first because the container below is created from its kind number and not by its
    // class.
    RegisterModelActionClasses();
    TQuerySpecification* container = CreateSpecificationFromKind(kKindContainer);
    container->SetName(CText("ContainerSpecif2__1"));
    // The container is the root, so it names itself as its parent.
    container->SetParentName(CText("ContainerSpecif2__1"));
    auto* root = new TActionNode(container);
    container->SetTreeNode(root);

    auto* search = new TSearchSpecification();
    SetTables(*search, "products");
    {
        // The selected columns also supply the heading row that a test expects from the list.
        CSearchColumnArray selected;
        for (const char* column : {"id", "name"}) {
            TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
            CutFieldText(record.columnName, CText(column));
            selected.Append(record);
        }
        search->SetSearchColumns(&selected);
        // A fixed order by id makes the listed rows comparable, as SQL promises no order without
        // it.
        TOrderInfoRec order = EmptyRecord<TOrderInfoRec>();
        CutFieldText(order.columnName, CText("id"));
        CutFieldText(order.ascending, CText("true"));
        COrderInfoArray orders;
        orders.Append(order);
        search->SetOrderColumns(&orders);
        // Price above 1 keeps pen at 3 and ink at 2 and leaves out cap at 1, so a lost criterion
        // would show as a third row.
        search->CriteriaArray()->Append(
            MakeCriterion({.column = "price", .op = "gthn", .value = "1"}));
    }
    SetLogin(*search, login);
    Append(root, search, "ListProducts");

    auto* insert = new TInsertSpecification();
    SetTables(*insert, "products");
    CValueArray values;
    values.Append(MakeValue("id", "4", "false"));
    // The apostrophe would end the SQL literal early if the generator did not escape it.
    values.Append(MakeValue("name", "O'Brien's tea", "true"));
    values.Append(MakeValue("price", "7", "false"));
    insert->SetValues(&values);
    SetLogin(*insert, login);
    Append(root, insert, "AddProduct");

    auto* update = new TUpdateSpecification();
    SetTables(*update, "products");
    CValueArray renamed;
    // Only the name is set, so the price of product 2 must survive the update.
    renamed.Append(MakeValue("name", "ink (blue)", "true"));
    update->SetValues(&renamed);
    update->CriteriaArray()->Append(MakeCriterion({.column = "id", .value = "2"}));
    SetLogin(*update, login);
    Append(root, update, "RenameInk");

    auto* remove = new TDeleteSpecification();
    SetTables(*remove, "products");
    remove->CriteriaArray()->Append(MakeCriterion({.column = "id", .value = "1"}));
    SetLogin(*remove, login);
    Append(root, remove, "RemovePen");

    auto* direct = new TCustomSpecification();
    // Written by hand, this statement goes through the Direct DBMS action and not through the
    // generators that build SQL from tables and columns.
    CText sql("SELECT COUNT(*) FROM products");
    direct->SetCustomSQL(&sql);
    SetLogin(*direct, login);
    Append(root, direct, "CountProducts");

    file.SetActionTree(root);
}

// The first failing status is returned, and the file is closed whether or not opening or saving
// worked.
uint16_t SaveXml(TZeltaFile& file, const std::string& path) {
    TDataFile out;
    CText name(path.c_str());
    uint16_t status = out.Open(&name, TDiskFile::kModeWrite);
    if (status == kStorageOk) {
        status = file.Save(&out, false, true);
    }
    out.Close();
    return status;
}

uint16_t LoadXml(TZeltaFile& file, const std::string& path) {
    TDataFile in;
    CText name(path.c_str());
    uint16_t status = in.Open(&name, TDiskFile::kModeReadAll);
    if (status == kStorageOk) {
        // The factory makes the actions while the file is read and lives only for this call.
        TQuerySpecificationServer factory;
        status = file.Load(&in, &factory, nullptr, false, true);
    }
    in.Close();
    return status;
}

// The action's chunk record in a file of its own, written and read as the chunk form does:
// the 48-byte header at 0, the chunks and the section map after it.
uint16_t WriteRecord(TQuerySpecification& action, const std::string& path) {
    TDataFile out;
    CText name(path.c_str());
    uint16_t status = out.Open(&name, TDiskFile::kModeWrite);
    if (status == kStorageOk) {
        // With scrambling off the bytes reach the disk as the action wrote them, so a search of
        // the file for the password tests the login's cipher alone.
        out.SetScrambled(false);
        // Chunks start right behind the space kept for the header. The header is filled in while
        // they are written, so it can only go to offset 0 afterwards.
        uint32_t offset = TActionRecordHeader::kSize;
        TActionRecordHeader header;
        status = action.WriteRecord(&out, offset, header);
        uint8_t raw[TActionRecordHeader::kSize];
        header.Encode(raw);
        // A failed record gets no header, and its status is passed on unchanged.
        if (status == kStorageOk) {
            status = out.WriteAt(0, 0, sizeof raw, raw);
        }
    }
    out.Close();
    return status;
}

// The result is null if opening or reading the header fails. If only the sections fail, an action
// does come back, so callers must check the status before using it.
std::unique_ptr<TQuerySpecification> ReadRecord(const std::string& path, uint16_t* status) {
    TDataFile in;
    CText name(path.c_str());
    *status = in.Open(&name, TDiskFile::kModeReadAll);
    std::unique_ptr<TQuerySpecification> action;
    uint8_t raw[TActionRecordHeader::kSize];
    if (*status == kStorageOk) {
        // Must match the setting the record was written with.
        in.SetScrambled(false);
        *status = in.ReadAt(0, 0, sizeof raw, raw);
    }
    if (*status == kStorageOk) {
        TActionRecordHeader header;
        header.Decode(raw);
        // The kind in the header decides the class, so the header has to be decoded before there
        // is an object to read the sections into.
        action.reset(CreateSpecificationFromKind(header.kind));
        action->SetName(header.GetName());
        *status = action->ReadSections(&in, header);
    }
    in.Close();
    return action;
}

// Runs its tests once for each driver in the suite below, with a fresh products table and the
// studio's data access installed.
class DataAccessTest : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        // The installed access is global, so the earlier one is remembered and TearDown puts it
        // back.
        previousAccess_ = GetDataAccess();
        InstallDataAccess();
        PrepareDriver();
        // A skip inside PrepareDriver ends only that function, so SetUp has to stop by itself
        // before it touches a database that is not there.
        if (IsSkipped()) {
            return;
        }
        // The table is rebuilt before each test by the database's own program, so the starting
        // rows do not depend on the code being tested.
        RunSqlOutside(server_,
                      "drop table if exists products;\n"
                      "create table products (id integer, name varchar(40), price integer);\n"
                      "insert into products values (1, 'pen', 3);\n"
                      "insert into products values (2, 'ink', 2);\n"
                      "insert into products values (3, 'cap', 1);\n");
    }
    void TearDown() override { SetDataAccess(previousAccess_); }

    // Runs the named action as the engine does; the Search and Direct DBMS rows come back,
    // the heading row first.
    Rows Run(TZeltaFile& file, const char* name, std::string* statement = nullptr) {
        // The name must exist in the file, as the found node is used without a check.
        TQuerySpecification* action = file.FindActionByName(CText(name), nullptr)->specification;
        // The request learns which action is running from the file stack, so the action is pushed
        // before its source and generator are made.
        TFileStack stack;
        TFileStackRecord record;
        record.action = action;
        stack.Push(record);
        request_.SetFileStack(&stack);
        // The request forgets the stack and the generator whichever way this returns.
        struct Forget {
            TestRequest& request;
            ~Forget() {
                request.SetCurrentGenerator(nullptr);
                request.SetFileStack(nullptr);
            }
        } forget{request_};
        // Declared before the generator, which works on it, so that the generator is destroyed
        // first.
        std::unique_ptr<IDataSource> source(action->CreateDataSource(&request_));
        EXPECT_NE(source, nullptr) << name;
        Rows rows;
        if (source == nullptr) {
            return rows;
        }
        // The connection is opened before the generator is made and run. AsDataSource gives the
        // wider interface that has OpenConnection.
        EXPECT_EQ(AsDataSource(source.get())->OpenConnection(0, 0), 0) << name;
        std::unique_ptr<TQueryGenerator> generator(
            action->CreateQueryGenerator(&request_, source.get()));
        EXPECT_NE(generator, nullptr) << name;
        if (generator == nullptr) {
            return rows;
        }
        // The request must know its generator before the SQL is built and executed.
        request_.SetCurrentGenerator(generator.get());
        generator->Generate();
        EXPECT_EQ(generator->Execute(), 0) << name;
        CText text;
        generator->GetText(&text);
        // The statement the request remembers must be the very text the generator built.
        EXPECT_EQ(Str(request_.GetLastStatement()), Str(text)) << name;
        if (statement != nullptr) {
            *statement = Str(text);
        }
        // Insert, Update and Delete have no result set, so they return no rows and only their
        // effect on the table can be checked.
        if (action->GetKind() == kKindSearch || action->GetKind() == kKindDirectDBMS) {
            Array array("resultSet", "LOC@1", &context_.local, 0, 0);
            generator->FetchInto(&array);
            rows = corvane::test::ArrayRows(array);
        }
        EXPECT_EQ(request_.GetErrorCount(), 0) << name;
        // Clears the request for the next action, which may run on it in the same test.
        request_.ClearErrors();
        return rows;
    }

    TestServerContext context_;
    TestRequest request_{&context_};

private:
    IDataAccess* previousAccess_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Drivers, DataAccessTest, ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             // The label becomes part of the test's name, where GoogleTest allows
                             // only letters, digits and underscores.
                             return std::string(info.param.label);
                         });

TEST_P(DataAccessTest, ActionsOfALoadedFileRunThroughTheInstalledAccess) {
    const std::string path = MakeTempDir("access") + "/shop.zaf";
    {
        // The file that was built is destroyed at the end of this block, so what runs below can
        // come only from the saved one.
        TZeltaFile made(TZeltaFile::kKindApplication);
        BuildShop(made, login_);
        ASSERT_EQ(SaveXml(made, path), kStorageOk);
    }
    TZeltaFile file(TZeltaFile::kKindApplication);
    ASSERT_EQ(LoadXml(file, path), kStorageOk);

    std::string statement;
    EXPECT_EQ(Run(file, "ListProducts", &statement),
              (Rows{{"id", "name"}, {"1", "pen"}, {"2", "ink"}}))
        << "the heading row comes from the selected columns";
    // Only the start is compared, as the rest of the SQL may differ between drivers.
    EXPECT_EQ(statement.rfind("SELECT ", 0), 0u) << statement;

    // The three changes run before the table is read. Starting from products 1, 2 and 3, they add
    // 4, rename 2 and remove 1, which leaves 2, 3 and 4.
    Run(file, "AddProduct");
    Run(file, "RenameInk");
    Run(file, "RemovePen");
    EXPECT_EQ(RunSqlOutside(server_, "select id, name, price from products order by id;\n"),
              "2|ink (blue)|2\n3|cap|1\n4|O'Brien's tea|7\n");

    // Three products started, one was added and one removed, so the count is 3. The heading is not
    // compared because databases name a COUNT(*) column differently.
    const Rows counted = Run(file, "CountProducts");
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[1], std::vector<std::string>{"3"});
}

// An action's chunk record keeps its login through cipher method 0 of the installed access: not
// in clear, and the action read back from the record logs in with it.
TEST_P(DataAccessTest, StoredLoginOfAChunkRecordStillLogsIn) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    BuildShop(file, login_);
    TQuerySpecification* search =
        file.FindActionByName(CText("ListProducts"), nullptr)->specification;
    const std::string folder = MakeTempDir("record");
    ASSERT_EQ(WriteRecord(*search, folder + "/search.rec"), kStorageOk);
    // An empty password would be found at position 0 of any file, so the check makes sense only
    // when there is one.
    if (!login_.password.empty()) {
        EXPECT_EQ(corvane::test::ReadFile(folder + "/search.rec").find(login_.password),
                  std::string::npos);
    }
    uint16_t status = 0xFFFF;
    std::unique_ptr<TQuerySpecification> back = ReadRecord(folder + "/search.rec", &status);
    ASSERT_EQ(status, kStorageOk);
    ASSERT_NE(back, nullptr);
    // The login getters belong to the source class, not to the general action that ReadRecord
    // returns. The cast pointer is only a view; back keeps ownership.
    auto* copy = dynamic_cast<TSourceSpecification*>(back.get());
    ASSERT_NE(copy, nullptr);
    CText user;
    CText password;
    copy->GetUserName(user);
    copy->GetPassword(password);
    EXPECT_EQ(Str(user), login_.user);
    EXPECT_EQ(Str(password), login_.password);

    // An action without a user has no login whose writing could be refused.
    if (!login_.user.empty()) {
        // Without the data subsystem's cipher the login is not written at all.
        SetDataAccess(nullptr);
        EXPECT_NE(WriteRecord(*search, folder + "/refused.rec"), kStorageOk);
        // Installed again before the next step, since the action makes its data source through the
        // installed access.
        InstallDataAccess();
    }

    // Equal strings are not enough: the action that was read back must also open a connection with
    // its login.
    std::unique_ptr<IDataSource> source(back->CreateDataSource(&request_));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(AsDataSource(source.get())->OpenConnection(0, 0), 0);
}

TEST(DataAccess, FactoryAnswersByKind) {
    // A separate access object is asked directly, so the installed one plays no part. No
    // connection is opened, only the kind of each answer is checked.
    TDataAccess access;
    TestServerContext context;
    TestRequest request{&context};
    const CText host(kSqliteDsn);
    const CText database("shop");
    std::unique_ptr<IDataSource> odbc(
        access.CreateDataSource(MakeTypeCode("odbc"), &request, host, database));
    ASSERT_NE(odbc, nullptr);
    EXPECT_EQ(odbc->GetKindCode(), MakeTypeCode("odbc"));
    CText name;
    odbc->GetDataSourceName(name);
    EXPECT_EQ(Str(name), kSqliteDsn) << "the host names the ODBC data source";
    // This code is answered with an ODBC source, so the kind reported differs from the kind asked
    // for.
    std::unique_ptr<IDataSource> brantwood(
        access.CreateDataSource(MakeTypeCode("bsql"), &request, host, database));
    ASSERT_NE(brantwood, nullptr);
    EXPECT_EQ(brantwood->GetKindCode(), MakeTypeCode("odbc"));
    // Kind codes have four characters, hence the trailing space. The source is made even though no
    // client library is loaded, as the check below shows.
    std::unique_ptr<IDataSource> oracle(
        access.CreateDataSource(MakeTypeCode("oci "), &request, host, database));
    ASSERT_NE(oracle, nullptr);
    EXPECT_EQ(oracle->GetKindCode(), MakeTypeCode("oci "));
    EXPECT_FALSE(access.IsOracleClientLoaded()) << "no client library under the default names";
    std::unique_ptr<IDataSource> mail(
        access.CreateDataSource(MakeTypeCode("EMAL"), &request, host, database));
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->GetKindCode(), MakeTypeCode("EMAL"));
    // An unknown code gives null, not a default source.
    EXPECT_EQ(access.CreateDataSource(MakeTypeCode("none"), &request, host, database), nullptr);

    // Each generator kind gets a generator only for its own action class.
    TSearchSpecification search;
    TInsertSpecification insert;
    TCustomSpecification custom;
    TScriptSpecification script;
    // The flag made tells whether the generator kind accepts the action's class. Select accepts a
    // Search action but not a Direct DBMS one, for example; a mismatch gives null.
    struct Case {
        TGeneratorKind kind;
        TQuerySpecification* action;
        bool made;
    };
    const Case cases[] = {
        {TGeneratorKind::SelectODBC, &search, true},  {TGeneratorKind::SelectSQL, &search, true},
        {TGeneratorKind::SelectODBC, &custom, false}, {TGeneratorKind::Insert, &insert, true},
        {TGeneratorKind::Insert, &search, false},     {TGeneratorKind::Custom, &custom, true},
        {TGeneratorKind::Script, &script, true},      {TGeneratorKind::Script, &search, false},
        {TGeneratorKind::Email, &search, false},      {TGeneratorKind::Java, &search, false},
    };
    // The ODBC source made above serves the whole table.
    for (const Case& c : cases) {
        std::unique_ptr<TQueryGenerator> generator(
            access.CreateQueryGenerator(c.kind, &request, c.action, odbc.get()));
        EXPECT_EQ(generator != nullptr, c.made) << static_cast<int>(c.kind);
    }

    // The Script generator runs the action's own rules: only JavaScript may run.
    const CText body("total = 1");
    script.SetScript(&body);
    // Both languages produce the same text from Generate, and only Execute tells them apart: 0 for
    // JavaScript, -401 for VBScript. A caller must therefore check the result of Execute, since a
    // generator that was made does not mean the script may run.
    for (uint32_t language : {kScriptJavaScript, kScriptVBScript}) {
        script.language = language;
        // A script needs no database, so it gets no data source.
        std::unique_ptr<TQueryGenerator> run(
            access.CreateQueryGenerator(TGeneratorKind::Script, &request, &script, nullptr));
        ASSERT_NE(run, nullptr);
        run->Generate();
        CText text;
        run->GetText(&text);
        EXPECT_EQ(Str(text), "total = 1");
        EXPECT_EQ(run->Execute(), language == kScriptJavaScript ? 0 : -401);
    }
}

// Kinds whose drivers give no column names head a Search result from its selected columns: the
// SQL generators bring the reader that knows the Search action.
TEST(DataAccess, SearchColumnReaderComesWithTheGenerators) {
    // The reader is a registered function, and null here would mean that nothing had registered
    // it.
    const SearchColumnReader reader = GetSearchColumnReader();
    ASSERT_NE(reader, nullptr);
    corvane::test::SearchBuilder search;
    // The first column is an expression without a table or alias. The second has both, so each
    // part must arrive in its own field.
    search.Select("MAX(price)").Select("name", "products", "label");
    std::vector<TSearchColumnRef> columns;
    ASSERT_TRUE(reader(&search.spec, &columns));
    ASSERT_EQ(columns.size(), 2u);
    // The expression is passed on whole, not reduced to the column inside it.
    EXPECT_EQ(Str(columns[0].column), "MAX(price)");
    EXPECT_EQ(Str(columns[1].column), "name");
    EXPECT_EQ(Str(columns[1].table), "products");
    EXPECT_EQ(Str(columns[1].alias), "label");
    TCustomSpecification direct;
    // False tells the caller that the action is not a Search and has no selected columns to offer.
    EXPECT_FALSE(reader(&direct, &columns));
}

TEST(DataAccess, StoredCredentialsRoundTripThroughMethodZero) {
    TDataAccess access;
    // One string with each byte value from 0 to 255. The zero byte at its start would cut it to
    // nothing if any step relied on a terminator and not on the length.
    const std::string all = [] {
        std::string bytes;
        for (int b = 0; b < 256; ++b) {
            bytes += static_cast<char>(b);
        }
        return bytes;
    }();
    // The samples are a plain name, a text with a quote, a space and a byte outside ASCII, and the
    // string of 256 bytes.
    for (const std::string& plain : {std::string("scott"), std::string("pa\"ss w\xE9rd"), all}) {
        CText text;
        text.AssignBytes(plain.data(), static_cast<uint32_t>(plain.size()));
        // The text is encoded in place, so afterwards it holds the stored form and plain is the
        // only clear copy.
        ASSERT_EQ(access.EncodeStoredCredential(text), 0);
        CCipherText method;
        method.AssignBytes(plain.data(), static_cast<uint32_t>(plain.size()));
        // The same bytes go through the cipher class directly, which pins the stored form itself.
        // A round trip alone would also pass if encoding and decoding changed together, and
        // records saved earlier would then no longer be readable.
        ASSERT_EQ(method.EncodeWith(kCipherBitRoll, nullptr), kCipherDone);
        EXPECT_EQ(Str(text), Str(method)) << "the stored form is cipher method 0";
        EXPECT_NE(Str(text), plain);
        ASSERT_EQ(access.DecodeStoredCredential(text), 0);
        EXPECT_EQ(Str(text), plain);
    }
}

}  // namespace
