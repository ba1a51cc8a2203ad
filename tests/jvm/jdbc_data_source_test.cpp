/*
 * Drives the JDBC data source from native code through real drivers: SQLite on a database file of
 * its own for each case, PostgreSQL on a shared server and on a private one that is stopped
 * midway. The definitions are written and the Java side readied first; a case then opens a source
 * by definition name, sets parameters or a row window, runs a statement and fetches into a lent
 * array. Errors and warnings go to the request the source was made with, or wait for GetLastError
 * when there is none. Text is Windows-1252 here and converted on its way to and from Java.
 */
#include "data/jdbc_data_source.h"

#include <gtest/gtest.h>
#include <jni.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/dml_generators.h"
#include "data/jdbc_definitions.h"
#include "data/text_cases.h"
#include "engine/java_vm_host.h"
#include "engine/server_statistics.h"
#include "engine/server_string_table.h"
#include "engine/variable.h"
#include "jvm/jvm_test_environment.h"
#include "model/transaction_actions.h"
#include "platform/registry/locations.h"
#include "support/array_rows.h"
#include "support/corvane_home.h"
#include "support/test_postgres.h"
#include "support/test_server_context.h"
#include "support/test_server_script.h"
#include "support/text_string.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::PostgresServer;
using corvane::test::PrivatePostgres;
using corvane::test::Str;
using corvane::test::TestPostgres;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// Row 0 is the heading row and columns count from 1, so the first value is Cell(array, 1, 1). A
// cell that cannot be read gives the same empty text as an empty one, and a fetched NULL is
// expected as an empty text too.
std::string Cell(const Array& array, uint32_t row, uint32_t column) {
    const char* bytes = nullptr;
    uint32_t length = 0;
    if (!array.GetElementDataAndLength(row, column, &bytes, &length) || bytes == nullptr) {
        return {};
    }
    return std::string(bytes, length);
}

// Writes jdbc.ini with the given definitions where the Java side reads it.
void WriteDefinitions(const std::vector<JDBCObject*>& definitions) {
    ASSERT_TRUE(corvane::EnsureDirectory(corvane::ConfigDir()));
    JDBCCache cache;
    cache.filePath = JDBCDefinitionsPath().c_str();
    for (JDBCObject* definition : definitions) {
        cache.AddDefinition(definition);
    }
    ASSERT_TRUE(cache.Save());
}

// Makes a definition on the heap, so that a caller can still add properties to it before
// WriteDefinitions passes the pointer to the cache. Nothing here deletes it afterwards.
JDBCObject* Definition(const char* name, const char* driver, const std::string& url) {
    auto* definition = new JDBCObject();
    definition->name = name;
    definition->driverClass = driver;
    definition->url = url.c_str();
    return definition;
}

// A result array lent to the data source for one call.
class Lent {
public:
    // The source is given the address of array_, so a Lent has to end before its source does;
    // declared after the source in the same or an inner scope, it does.
    explicit Lent(TDataSource* source)
        : source_(source), array_("result", "USR@test", nullptr, 0, 0) {
        source_->SetResultArray(&array_);
    }
    // Takes the pointer back before the array goes. A case that fetches twice uses a new Lent,
    // since a source refuses an array that already holds rows.
    ~Lent() { source_->SetResultArray(nullptr); }
    Array& operator*() { return array_; }
    Array* operator->() { return &array_; }

private:
    TDataSource* source_;
    Array array_;
};

int16_t Exec(TDataSource& source, const std::string& sql) {
    CText text(sql.c_str());
    return source.ExecuteStatement(&text);
}

// The records a call left: the request's, or without one those GetLastError hands out.
std::vector<TErrorRecord> TakeRecords(TJDBCDataSource& source, TestRequest* request) {
    std::vector<TErrorRecord> records;
    if (request != nullptr) {
        // The records are copied before the list is cleared, so the next call to TakeRecords gives
        // just what came after this one.
        for (uint32_t i = 0; i < request->GetErrors().GetCount(); ++i) {
            records.push_back(*request->GetErrors().ElementAt(i));
        }
        request->ClearErrors();
        return records;
    }
    TErrorRecord record;
    // Each successful GetLastError takes one record out, and any other code than 0 ends the loop.
    // The limit of 1000 ends it too if a source should go on handing out records.
    while (records.size() < 1000 && source.GetLastError(&record) == 0) {
        records.push_back(record);
    }
    return records;
}

// The table of texts written from outside (`outside` runs SQL through sqlite3 or psql), read
// through the data source with whole values and with the default buffer, and the same texts
// written through our statements read back from outside as UTF-8 (`hexOf` is the SQL
// expression of a column's UTF-8 bytes in hexadecimal, 'NULL' for a NULL).
void CheckTextTable(TJDBCDataSource& source, TestRequest& request,
                    const std::function<std::string(const std::string&)>& outside,
                    const std::string& hexOf) {
    using corvane::test::TextCase;
    using corvane::test::TextCases;
    std::string sql = "create table texts_in (id integer, v text);\n";
    for (const TextCase& c : TextCases()) {
        // The texts are put between quotes as they are, so a case with a single quote in its text
        // would break the script.
        sql += "insert into texts_in values (" + std::to_string(c.id) + ", " +
               (c.null ? std::string("NULL") : "'" + c.utf8 + "'") + ");\n";
    }
    outside(sql);
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole values" : "default buffer");
        source.SetWholeValues(whole);
        request.ClearErrors();
        ASSERT_EQ(Exec(source, "select id, v from texts_in order by id"), 0);
        Lent result(&source);
        ASSERT_EQ(source.FetchIntoResult(), 0);
        ASSERT_EQ(result->GetRows(), TextCases().size());
        for (size_t i = 0; i < TextCases().size(); ++i) {
            const TextCase& c = TextCases()[i];
            // The stored part is one byte shorter than the buffer. kDefaultItemBufferSize is
            // 32,767, so a text of 32,766 bytes passes whole and one of 32,767 already loses its
            // last byte. With whole values nothing is cut.
            const bool cut = !whole && c.windows1252.size() >= kDefaultItemBufferSize;
            const std::string wanted =
                cut ? c.windows1252.substr(0, kDefaultItemBufferSize - 1) : c.windows1252;
            const std::string got = Cell(*result, static_cast<uint32_t>(i + 1), 2);
            EXPECT_EQ(got.size(), wanted.size()) << c.label;
            EXPECT_TRUE(got == wanted) << c.label << ": " << corvane::test::Hex(got.substr(0, 64));
            // Stand-ins are told of only where the stored part holds them.
            const size_t standIns = corvane::test::StandInsWithin(c, wanted.size());
            size_t warnings = 0;
            for (uint32_t e = 0; e < request.GetErrors().GetCount(); ++e) {
                const TErrorRecord* record = request.GetErrors().ElementAt(e);
                // number2 carries the row of the result, counted from 1 without the heading, so
                // records of other rows are passed over.
                if (record->number2 != static_cast<int32_t>(i + 1)) {
                    continue;
                }
                ++warnings;
                const std::string text = record->message1.GetString();
                if (record->number1 == kFetchWarningValueCut) {
                    EXPECT_TRUE(cut) << c.label;
                    EXPECT_NE(text.find(std::to_string(c.windows1252.size())), std::string::npos)
                        << text;
                } else {
                    EXPECT_EQ(record->number1, kFetchWarningStandIn) << c.label;
                    // The colon and blank before the number keep a count of 1 from matching inside
                    // 11 or 21.
                    EXPECT_NE(text.find(": " + std::to_string(standIns) + " character(s)"),
                              std::string::npos)
                        << text;
                }
            }
            EXPECT_EQ(warnings, (standIns > 0 ? 1u : 0u) + (cut ? 1u : 0u)) << c.label;
        }
    }

    ASSERT_EQ(Exec(source, "create table texts_out (id integer, v text)"), 0);
    std::vector<std::string> expected;
    // Counted apart from the case ids, because skipped cases leave gaps there; order by id then
    // gives back the order in which expected is filled.
    int id = 0;
    for (const TextCase& c : TextCases()) {
        if (c.standIns > 0) {
            continue;  // the studio cannot hold such a text
        }
        CText value(c.windows1252.c_str());
        // A NULL is not offered for binding, and AddBoundParameter refuses an empty text. Both
        // then go into the statement as a literal, and the check below lets an unbound text pass
        // only if it is empty.
        const bool bound =
            !c.null && source.AddBoundParameter(&value, kColumnVarChar, TBoundParameter::kInput, 0,
                                                0, nullptr);
        ASSERT_TRUE(bound || c.windows1252.empty()) << c.label;
        const std::string literal = c.null ? "NULL" : "'" + c.windows1252 + "'";
        ASSERT_EQ(Exec(source, "insert into texts_out values (" + std::to_string(++id) + ", " +
                                   (bound ? std::string("?") : literal) + ")"),
                  0)
            << c.label;
        expected.push_back(c.null ? "NULL" : corvane::test::Hex(c.utf8));
    }
    const std::string held = outside("select " + hexOf + " from texts_out order by id;\n");
    std::string wanted;
    for (const std::string& hex : expected) {
        wanted += hex + "\n";
    }
    // The outside tool prints one value per line, so the whole output is compared at once and
    // shortened to 200 bytes in the message.
    EXPECT_TRUE(held == wanted) << held.substr(0, 200);
}

// The Java heap in use after a full collection.
int64_t UsedHeapAfterCollection() {
    JNIEnv* env = GetThreadJNIEnv();
    jclass system = env->FindClass("java/lang/System");
    jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    jclass runtimeClass = env->FindClass("java/lang/Runtime");
    jmethodID getRuntime =
        env->GetStaticMethodID(runtimeClass, "getRuntime", "()Ljava/lang/Runtime;");
    jmethodID total = env->GetMethodID(runtimeClass, "totalMemory", "()J");
    jmethodID free = env->GetMethodID(runtimeClass, "freeMemory", "()J");
    jobject runtime = env->CallStaticObjectMethod(runtimeClass, getRuntime);
    // System.gc is a request that the machine may answer in its own way; calling it three times
    // makes the figure steadier.
    for (int i = 0; i < 3; ++i) {
        env->CallStaticVoidMethod(system, gc);
    }
    int64_t used = env->CallLongMethod(runtime, total) - env->CallLongMethod(runtime, free);
    env->DeleteLocalRef(runtime);
    env->DeleteLocalRef(runtimeClass);
    env->DeleteLocalRef(system);
    return used;
}

class JdbcSqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = MakeTempDir("sqlite") + "/test.db";
        // The second definition names a driver class that does not exist, for the failing open.
        // Each case writes the file anew, since its database lies in a new folder.
        WriteDefinitions({Definition("local", "org.sqlite.JDBC", "jdbc:sqlite:" + database_),
                          Definition("nodriver", "org.example.NoSuchDriver", "jdbc:none:x")});
        ASSERT_TRUE(EnsureJDBCEnvironment()) << GetJavaVMStartError();
    }

    std::string database_;
};

TEST_F(JdbcSqliteTest, ConnectsByDefinitionAndKnowsItsDbms) {
    EXPECT_TRUE(EnsureJDBCEnvironment());  // once done, at once
    CText name("local");
    TJDBCDataSource local(nullptr, &name, nullptr);
    ASSERT_TRUE(local.HasJavaObject());
    EXPECT_FALSE(local.IsConnected());
    ASSERT_EQ(local.OpenConnection(0, 0), 0);
    EXPECT_TRUE(local.IsConnectionValid());
    EXPECT_TRUE(local.IsConnected());
    EXPECT_EQ(Str(local.GetDbmsName()), "SQLite");
    EXPECT_FALSE(local.GetDbmsVersion().IsEmpty());
    CText display;
    local.GetDisplayName(&display);
    EXPECT_EQ(Str(display), "SQLite/" + Str(local.GetDbmsVersion()));
    CText kind;
    local.GetKindName(&kind);
    EXPECT_EQ(Str(kind), "JDBC");
    EXPECT_EQ(local.GetKindCode(), kDataSourceKindJDBC);
    EXPECT_FALSE(local.IsSQLServer());
    EXPECT_FALSE(local.IsOracle());
    EXPECT_EQ(local.CloseConnection(1), 0);
    EXPECT_FALSE(local.IsConnected());

    CText unknown("not-defined");
    TJDBCDataSource missing(nullptr, &unknown, nullptr);
    EXPECT_EQ(missing.OpenConnection(0, 0), kDataSourceNotFound);

    // A driver class that cannot be loaded is an SQL failure with its own text.
    TestServerContext server;
    TestRequest request(&server);
    CText broken("nodriver");
    TJDBCDataSource noDriver(&request, &broken, nullptr);
    EXPECT_EQ(noDriver.OpenConnection(0, 0), kDataSourceGeneralError);
    ASSERT_GE(request.GetErrorCount(), 1);
    TErrorRecord record;
    ASSERT_TRUE(request.GetErrors().GetAt(0, &record));
    // The driver class appears in the record's text, and the state 08001 is the SQL one for a
    // connection that could not be made.
    EXPECT_NE(Str(record.message1).find("org.example.NoSuchDriver"), std::string::npos);
    EXPECT_EQ(Str(record.message2), "08001");
}

TEST_F(JdbcSqliteTest, TheConnectionStatusShowsWhetherTheSourceIsConnected) {
    InstallServerStringTables();
    TestServerContext server;
    TestRequest request(&server);
    CText name("local");
    auto* source = new TJDBCDataSource(&request, &name, nullptr);
    server.AddPooledDataSource(source);  // the pool owns it from here
    // The NumConnections cell of the source's row.
    auto connections = [&] {
        std::unique_ptr<Variable> made(
            server.BuildConnectionStatusArray(CText("local"), CText("JDBC"), &request));
        auto* array = dynamic_cast<Array*>(made.get());
        if (array == nullptr) {
            return std::string("no array");
        }
        // Row 0 holds the headings and row 1 the source. The heading at index 5 is checked along
        // with the number of rows, so the cell is not read from another column if the layout
        // changes.
        const corvane::test::ArrayRowTexts rows = corvane::test::ArrayRows(*array);
        return rows.size() == 2 && rows[0].size() > 5 && rows[0][5] == "NumConnections"
                   ? rows[1][5]
                   : std::string("no row");
    };
    EXPECT_EQ(connections(), "0");
    source->SetInUse(true, &request);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    EXPECT_EQ(connections(), "1");
    EXPECT_EQ(source->CloseConnection(1), 0);
    EXPECT_EQ(connections(), "0");
    // request ends before server, whose pool holds the source, so the source is given back while
    // the request still exists.
    source->SetInUse(false, nullptr);
}

TEST_F(JdbcSqliteTest, ExecutesWithBoundParametersAndFetchesAWindow) {
    TestServerContext server;
    TestRequest request(&server);
    CText name("local");
    TJDBCDataSource source(&request, &name, nullptr);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    ASSERT_EQ(Exec(source,
                   "CREATE TABLE item (id INTEGER PRIMARY KEY, label VARCHAR(40), "
                   "price NUMERIC(10,2))"),
              0);
    for (int i = 1; i <= 20; ++i) {
        CText id(std::to_string(i).c_str());
        // The bytes E9 and 80 are the accented e and the euro sign in Windows-1252. The blank
        // after each escape is needed: a hexadecimal escape takes in the hex digits that follow
        // it.
        CText label(("caf\xE9 \x80 " + std::to_string(i)).c_str());
        // Parameters are matched to the question marks by the order of the calls, so id goes
        // first. The execution uses them up; otherwise the second round would have four values for
        // two marks.
        ASSERT_TRUE(source.AddBoundParameter(&id, kColumnLong, 0, 0, 0, nullptr));
        ASSERT_TRUE(source.AddBoundParameter(&label, kColumnVarChar, 0, 0, 0, nullptr));
        EXPECT_EQ(Str(id), "?");  // the caller writes the marker into the statement
        EXPECT_EQ(Str(label), "?");
        ASSERT_EQ(Exec(source, "INSERT INTO item (id, label, price) VALUES (" + Str(id) + ", " +
                                   Str(label) + ", 1.5)"),
                  0);
        EXPECT_EQ(request.GetAffectedRows(), 1);
    }
    CText empty;
    EXPECT_FALSE(source.AddBoundParameter(&empty, kColumnVarChar, 0, 0, 0, nullptr));
    EXPECT_EQ(source.Execute(nullptr), 0);

    struct Window {
        const char* start;
        const char* count;
        uint32_t first;
        uint32_t last;
    };
    // Rows count from 1, and the last row is start plus count less one, so 5 and 10 give 14. A
    // start of 0 counts from the first row, so 0 and 7 end at 7. A count of 0 or an empty text
    // leaves the end at 0.
    const Window windows[] = {
        {"1", "10", 1, 10}, {"5", "10", 5, 14}, {"5", "0", 5, 0}, {"0", "7", 0, 7}, {"", "", 0, 0},
    };
    for (const Window& w : windows) {
        CText start(w.start);
        CText count(w.count);
        source.SetMaxRows(&start, &count);
        EXPECT_EQ(source.GetFetchStartRow(), w.first) << w.start << "," << w.count;
        EXPECT_EQ(source.GetFetchEndRow(), w.last) << w.start << "," << w.count;
    }
    CText start("5");
    CText count("3");
    source.SetMaxRows(&start, &count);
    EXPECT_EQ(source.GetFetchStartRow(), 5u);
    EXPECT_EQ(source.GetFetchEndRow(), 7u);
    ASSERT_EQ(Exec(source, "SELECT id, label FROM item ORDER BY id"), 0);
    EXPECT_EQ(source.GetFetchStartRow(), 0u);  // the window served one statement
    EXPECT_EQ(source.GetFetchEndRow(), 0u);
    {
        Lent result(&source);
        ASSERT_EQ(source.FetchIntoResult(), 0);
        // Three rows, 5 to 7, are counted without the heading, which is still readable as row 0.
        // Row 3 of the array therefore holds id 7.
        ASSERT_EQ(result->GetRows(), 3u);
        ASSERT_EQ(result->GetColumns(), 2u);
        EXPECT_EQ(Cell(*result, 0, 1), "id");
        EXPECT_EQ(Cell(*result, 0, 2), "label");
        EXPECT_EQ(Cell(*result, 1, 1), "5");
        EXPECT_EQ(Cell(*result, 3, 1), "7");
        EXPECT_EQ(Cell(*result, 1, 2), "caf\xE9 \x80 5");  // Windows-1252 both ways
        CText value;
        // Column numbers start at 1, and the value is from the first fetched row, id 5, though the
        // fetch has gone on to id 7.
        EXPECT_EQ(source.GetResultValue(2, &value), 0);
        EXPECT_EQ(Str(value), "caf\xE9 \x80 5");
        CColumnCatalogArray described;
        EXPECT_EQ(source.DescribeResultColumns(&described), 2);
        EXPECT_STREQ(described.RecordAt(1)->column, "label");
        // A fetch into an array that holds rows fetches nothing.
        EXPECT_EQ(source.FetchIntoResult(), kDataSourceLocalFailure);
    }

    // The count statement and the statement after it share their parameters.
    CText bound("4");
    ASSERT_TRUE(source.AddBoundParameter(&bound, kColumnLong, 0, 0, 0, nullptr));
    CText countSql(("SELECT COUNT(*) FROM item WHERE id > " + Str(bound)).c_str());
    // Of the 20 rows 16 have an id above 4. The count leaves the bound value in place, so the
    // update below writes its question mark by hand, binds nothing again and changes the other 4
    // rows.
    EXPECT_EQ(source.RunCountQuery(&countSql), 0);
    EXPECT_EQ(source.GetTotalRowCount(), 16);
    ASSERT_EQ(Exec(source, "UPDATE item SET price = 2 WHERE id <= ?"), 0);
    EXPECT_EQ(request.GetAffectedRows(), 4);
    ASSERT_EQ(Exec(source, "DELETE FROM item WHERE id > 100"), 0);
    {
        Lent result(&source);
        EXPECT_EQ(source.FetchIntoResult(), 0);  // no result: the array stays empty
        EXPECT_EQ(result->GetRows(), 0u);
    }
    ASSERT_EQ(Exec(source, "SELECT id FROM item WHERE id > 100"), 0);
    {
        Lent result(&source);
        EXPECT_EQ(source.FetchIntoResult(), 0);  // 0 rows: no heading row either
        EXPECT_EQ(result->GetColumns(), 0u);
    }
    EXPECT_EQ(request.GetErrorCount(), 0);

    // The connection is counted in the server's statistics and out again.
    TDataSourceStats* stats = source.GetStatistics();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->GetOpenConnections(), 1u);
    EXPECT_EQ(source.CloseConnection(1), 0);
    EXPECT_EQ(stats->GetOpenConnections(), 0u);
    EXPECT_EQ(stats->GetClosedConnections(), 1u);
}

TEST_F(JdbcSqliteTest, ReadsTablesAndColumnsOfTheCatalogue) {
    CText name("local");
    TJDBCDataSource source(nullptr, &name, nullptr);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    ASSERT_EQ(Exec(source,
                   "CREATE TABLE a_b (id INTEGER PRIMARY KEY, label VARCHAR(30) NOT NULL, "
                   "amount DOUBLE)"),
              0);
    ASSERT_EQ(Exec(source, "CREATE TABLE axb (other INTEGER)"), 0);
    ASSERT_EQ(Exec(source, "CREATE VIEW v AS SELECT id FROM a_b"), 0);

    CTableCatalogArray tables;
    int32_t count = source.GetTableCatalog(&tables, "USERTABLES");
    // Views count as user tables, and nothing but the three names created here comes back.
    ASSERT_EQ(count, 3);
    std::string seen;
    for (int32_t i = 0; i < count; ++i) {
        seen += std::string(tables.RecordAt(i)->table) + ":" + tables.RecordAt(i)->type + " ";
    }
    EXPECT_EQ(seen, "a_b:TABLE axb:TABLE v:VIEW ");

    // The name is matched exactly, not as a pattern ("_" matches no other character).
    TTableCatalogRec table;
    table.Init();
    table.SetTableName("a_b", -1);
    CColumnCatalogArray columns;
    // As a pattern a_b would match axb as well and give 4 columns, 3 and 1.
    ASSERT_EQ(source.GetColumnCatalog(&table, &columns), 3);
    struct Expected {
        const char* column;
        uint32_t typeCode;
        uint8_t nullable;
        uint8_t primaryKey;
    };
    const Expected expected[] = {
        {"id", kColumnLong, 1, 1},
        {"label", kColumnVarChar, 0, 0},
        {"amount", kColumnDouble, 1, 0},
    };
    for (uint32_t i = 0; i < 3; ++i) {
        const TColumnCatalogRec* record = columns.RecordAt(i);
        SCOPED_TRACE(expected[i].column);
        EXPECT_STREQ(record->table, "a_b");
        EXPECT_STREQ(record->column, expected[i].column);
        EXPECT_EQ(record->typeCode, expected[i].typeCode);
        EXPECT_EQ(record->nullable, expected[i].nullable);
        EXPECT_EQ(record->primaryKey, expected[i].primaryKey);
    }
}

// Throws a chain of SQLExceptions (message, state, vendor code; a null message keeps the text
// of the one before) on the thread's environment.
void ThrowChain(JNIEnv* env, const std::vector<std::pair<const char*, int>>& chain) {
    jclass sqlException = env->FindClass("java/sql/SQLException");
    // The signature is that of the constructor with message, SQL state and vendor code; the null
    // message of a link goes in as a null string.
    jmethodID make =
        env->GetMethodID(sqlException, "<init>", "(Ljava/lang/String;Ljava/lang/String;I)V");
    jmethodID setNext =
        env->GetMethodID(sqlException, "setNextException", "(Ljava/sql/SQLException;)V");
    jobject first = nullptr;
    for (const auto& [message, code] : chain) {
        jstring text = message != nullptr ? env->NewStringUTF(message) : nullptr;
        jstring state = env->NewStringUTF(("S" + std::to_string(code)).c_str());
        jobject made = env->NewObject(sqlException, make, text, state, code);
        if (first == nullptr) {
            first = made;
        } else {
            // setNextException is called on the first exception each time, and Java appends at the
            // end of the chain, so the links keep the order of the list.
            env->CallVoidMethod(first, setNext, made);
        }
    }
    // From here on the exception is pending, and JNI allows few calls until it is cleared, which
    // is left to CheckJavaException.
    env->Throw(static_cast<jthrowable>(first));
}

TEST_F(JdbcSqliteTest, JavaExceptionsBecomeErrorRecords) {
    TestServerContext server;
    TestRequest request(&server);
    CText name("local");
    TJDBCDataSource source(&request, &name, nullptr);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    EXPECT_EQ(Exec(source, "SELEC nothing"), kDataSourceGeneralError);
    ASSERT_EQ(request.GetErrorCount(), 1);
    TErrorRecord record;
    ASSERT_TRUE(request.GetErrors().GetAt(0, &record));
    EXPECT_EQ(record.errorClass, kErrorClassDBMS);
    EXPECT_EQ(record.number1, 1);  // SQLite's SQLITE_ERROR
    EXPECT_NE(Str(record.message1).find("syntax error"), std::string::npos) << Str(record.message1);
    request.ClearErrors();

    // The whole chain, in order.
    JNIEnv* env = GetThreadJNIEnv();
    ThrowChain(env, {{"first", 11}, {nullptr, 22}, {"third", 33}});
    // Returns whether an exception was pending, writes the records and clears it, so the thread
    // can call Java again.
    EXPECT_TRUE(source.CheckJavaException(env));
    EXPECT_FALSE(env->ExceptionCheck());
    ASSERT_EQ(request.GetErrorCount(), 3);
    // The second link has no message, so it repeats first, but it keeps its own state S22 and code
    // 22.
    const char* messages[] = {"first", "first", "third"};
    const int codes[] = {11, 22, 33};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(request.GetErrors().GetAt(i, &record));
        EXPECT_EQ(Str(record.message1), messages[i]);
        EXPECT_EQ(Str(record.message2), "S" + std::to_string(codes[i]));
        EXPECT_EQ(record.number1, codes[i]);
    }
    request.ClearErrors();

    // Anything else fails the operation but leaves no record.
    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "not SQL");
    // An exception that is not an SQLException still gives true and is cleared; the caller has to
    // fail the operation on the answer, not on the number of records. The last call finds nothing
    // pending and gives false.
    EXPECT_TRUE(source.CheckJavaException(env));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(request.GetErrorCount(), 0);
    EXPECT_FALSE(source.CheckJavaException(env));
}

TEST_F(JdbcSqliteTest, TransactionsCommitOrRollBack) {
    CText name("local");
    TJDBCDataSource source(nullptr, &name, nullptr);
    // The transaction is begun before there is a connection, so opening it has to take the
    // transaction over.
    source.BeginTransaction(1, TTransaction::kIsolationExclusive);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);  // joins the transaction
    ASSERT_EQ(Exec(source, "CREATE TABLE t (v INTEGER)"), 0);
    ASSERT_EQ(Exec(source, "INSERT INTO t VALUES (1)"), 0);
    EXPECT_EQ(source.CommitAndWait(false), 0);  // inside a transaction nothing is committed
    EXPECT_TRUE(source.EndTransaction(false));

    CText other("local");
    // A second connection sees committed work only, which makes it the witness for both halves of
    // the case.
    TJDBCDataSource reader(nullptr, &other, nullptr);
    ASSERT_EQ(reader.OpenConnection(0, 0), 0);
    ASSERT_EQ(Exec(reader, "SELECT name FROM sqlite_master WHERE name = 't'"), 0);
    {
        Lent result(&reader);
        ASSERT_EQ(reader.FetchIntoResult(), 0);
        EXPECT_EQ(result->GetRows(), 0u);  // even the table was rolled back
    }

    source.BeginTransaction(1, TTransaction::kIsolationUncommitted);
    // This time the connection is already open, so the transaction has to be started on it
    // explicitly.
    source.BeginTransactionMode();
    // Creating t again succeeds only because the first transaction was rolled back.
    ASSERT_EQ(Exec(source, "CREATE TABLE t (v INTEGER)"), 0);
    ASSERT_EQ(Exec(source, "INSERT INTO t VALUES (2)"), 0);
    EXPECT_TRUE(source.EndTransaction(true));
    EXPECT_FALSE(source.EndTransaction(true));  // none open any more
    ASSERT_EQ(Exec(reader, "SELECT v FROM t"), 0);
    {
        Lent result(&reader);
        ASSERT_EQ(reader.FetchIntoResult(), 0);
        ASSERT_EQ(result->GetRows(), 1u);
        EXPECT_EQ(Cell(*result, 1, 1), "2");
    }
    // Outside a transaction the connection commits by itself; a forced commit is harmless.
    ASSERT_EQ(Exec(source, "INSERT INTO t VALUES (3)"), 0);
    EXPECT_EQ(source.CommitAndWait(true), 0);
    EXPECT_EQ(source.RollbackAndWait(), 0);
}

TEST_F(JdbcSqliteTest, AFetchedValueIsCutToTheItemBuffer) {
    CText name("local");
    TJDBCDataSource source(nullptr, &name, nullptr);
    // A buffer of 16 keeps 15 characters, so the 26 letters end at o, and the size is set before
    // the connection opens.
    ASSERT_EQ(source.SetItemBufferSize(16), 0);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    ASSERT_EQ(Exec(source, "SELECT 'abcdefghijklmnopqrstuvwxyz', 'short'"), 0);
    Lent result(&source);
    ASSERT_EQ(source.FetchIntoResult(), 0);
    EXPECT_EQ(Cell(*result, 1, 1), "abcdefghijklmno");
    EXPECT_EQ(Cell(*result, 1, 2), "short");
}

// A value cut to the fetch buffer and a character without a Windows-1252 byte leave their
// warnings where the caller reads them: on the request, or for GetLastError without one.
TEST_F(JdbcSqliteTest, ChangedValuesLeaveWarningsOnBothRoads) {
    TestServerContext server;
    TestRequest request(&server);
    // The list needs the cast to have one pointer type. The first pass has no request and reads
    // its warnings through GetLastError.
    for (TestRequest* road : {static_cast<TestRequest*>(nullptr), &request}) {
        SCOPED_TRACE(road == nullptr ? "studio" : "request");
        CText name("local");
        TJDBCDataSource source(road, &name, nullptr);
        ASSERT_EQ(source.OpenConnection(0, 0), 0);
        // The hex text of 51,200 zero bytes is 102,400 characters long and is cut. Character 937
        // is the Greek capital omega, which Windows-1252 lacks, so it becomes a question mark.
        ASSERT_EQ(Exec(source, "SELECT hex(zeroblob(51200)), 'x' || char(937) || 'y'"), 0);
        Lent result(&source);
        ASSERT_EQ(source.FetchIntoResult(), 0);
        EXPECT_EQ(Cell(*result, 1, 1).size(), kDefaultItemBufferSize - 1);
        EXPECT_EQ(Cell(*result, 1, 2), "x?y");
        std::map<int32_t, std::string> states;
        for (const TErrorRecord& record : TakeRecords(source, road)) {
            EXPECT_EQ(record.errorClass, kErrorClassDBMS);
            EXPECT_EQ(record.number2, 1) << "the row";
            states[record.number1] = Str(record.message2);
        }
        EXPECT_EQ(states, (std::map<int32_t, std::string>{{kFetchWarningValueCut, "01004"},
                                                          {kFetchWarningStandIn, "01S52"}}));
    }
}

// A character outside the Basic Multilingual Plane is two UTF-16 units in Java and one
// character (one '?') here: the cut warning counts characters.
TEST_F(JdbcSqliteTest, TheCutWarningCountsCharacters) {
    TestServerContext server;
    TestRequest request(&server);
    CText name("local");
    TJDBCDataSource source(&request, &name, nullptr);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    // 32,766 letters and one emoji: 32,767 characters, 32,768 units, one more than the buffer
    // holds.
    ASSERT_EQ(Exec(source, "SELECT replace(hex(zeroblob(16383)), '0', 'a') || char(128512)"), 0);
    Lent result(&source);
    ASSERT_EQ(source.FetchIntoResult(), 0);
    // 16,383 zero bytes give 32,766 digits, which fill the kept part exactly. The emoji after them
    // is dropped whole, so no question mark is stored and the length in the warning is 32,767
    // characters.
    EXPECT_EQ(Cell(*result, 1, 1), std::string(kDefaultItemBufferSize - 1, 'a'));
    std::vector<std::string> cuts;
    for (const TErrorRecord& record : TakeRecords(source, &request)) {
        if (record.number1 == kFetchWarningValueCut) {
            cuts.push_back(Str(record.message1));
        }
    }
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NE(cuts[0].find("value of 32767 characters cut to 32766"), std::string::npos) << cuts[0];
}

TEST_F(JdbcSqliteTest, TextsCrossInTheStudiosCodePageBothWays) {
    using corvane::test::Quoted;
    CText name("local");
    TestServerContext server;
    TestRequest request(&server);
    TJDBCDataSource source(&request, &name, nullptr);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    const std::string database = database_;
    CheckTextTable(
        source, request,
        [&](const std::string& sql) {
            // The script goes through a file, so the texts pass the shell without quoting. With
            // -bail sqlite3 stops at the first failing statement and ends with an error code, and
            // its error text is gathered into output.
            const std::string file = MakeTempDir("sql") + "/script.sql";
            EXPECT_TRUE(corvane::test::WriteFile(file, sql));
            std::string output;
            EXPECT_EQ(
                corvane::test::RunCommand(
                    "sqlite3 -bail " + Quoted(database) + " < " + Quoted(file) + " 2>&1", &output),
                0)
                << output;
            return output;
        },
        "case when v is null then 'NULL' else lower(hex(v)) end");
}

TEST_F(JdbcSqliteTest, ALargeResultLeavesNothingInTheJavaHeap) {
    constexpr int kRows = 200000;
    CText name("local");
    TJDBCDataSource source(nullptr, &name, nullptr);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    ASSERT_EQ(Exec(source,
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                   "x < " +
                       std::to_string(kRows) +
                       ") SELECT x, 'row ' || x || ' of a result that is large', "
                       "printf('%012d', x * 7) FROM c"),
              0);
    // Taken after the statement has run but before rows are fetched, so the difference shows what
    // the fetch left behind.
    int64_t before = UsedHeapAfterCollection();
    {
        Lent result(&source);
        // A native thread that stays attached keeps its local references until they are deleted,
        // so the 600,000 values fetched here would pile up if the fetch did not drop them.
        ASSERT_EQ(source.FetchIntoResult(), 0);
        ASSERT_EQ(result->GetRows(), static_cast<uint32_t>(kRows));
        EXPECT_EQ(Cell(*result, kRows, 1), std::to_string(kRows));
        EXPECT_EQ(Cell(*result, 1000, 2), "row 1000 of a result that is large");
    }
    int64_t after = UsedHeapAfterCollection();
    // The fetched strings alone take tens of megabytes; a reference kept per row or per cell
    // would keep them all.
    EXPECT_LT(after - before, 8 * 1024 * 1024) << "before " << before << " after " << after;
}

TEST_F(JdbcSqliteTest, AnotherThreadUsesTheDataSourceAndGivesItsEnvironmentBack) {
    CText name("local");
    TJDBCDataSource source(nullptr, &name, nullptr);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    std::string value;
    bool attachedWhileInUse = false;
    bool releasedAfterGiveBack = false;
    // The connection was opened on the main thread and is used on this one. Nothing else touches
    // the source until the join, so the two threads do not meet in it.
    std::thread worker([&] {
        TestServerContext server;
        TestRequest request(&server);
        source.SetInUse(true, &request);
        if (Exec(source, "SELECT 40 + 2") == 0) {
            Lent result(&source);
            if (source.FetchIntoResult() == 0) {
                value = Cell(*result, 1, 1);
            }
        }
        attachedWhileInUse = GetJavaThreadEnvSet()->HasEnv(CurrentJavaThreadId());
        // Giving the source back on the thread that used it releases this thread's environment;
        // the connection itself stays open and is closed by the main thread.
        source.SetInUse(false, nullptr);
        releasedAfterGiveBack = !GetJavaThreadEnvSet()->HasEnv(CurrentJavaThreadId());
    });
    worker.join();
    EXPECT_EQ(value, "42");
    EXPECT_TRUE(attachedWhileInUse);
    EXPECT_TRUE(releasedAfterGiveBack);
    EXPECT_EQ(source.CloseConnection(1), 0);
}

// ---- PostgreSQL ----

class JdbcPostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // Without a usable server Get gives null and the reason, and a skip in SetUp keeps the
        // test body from running, so the cases may use server_ without a check.
        server_ = TestPostgres::Get(&why);
        if (server_ == nullptr) {
            GTEST_SKIP() << why;
        }
        std::string url =
            "jdbc:postgresql://" + server_->host + ":" + server_->port + "/" + server_->database;
        JDBCObject* pg = Definition("pg", "org.postgresql.Driver", url);
        // The login case reads this name back from the session to show that the properties of a
        // definition reach the driver.
        pg->AddProperty("ApplicationName", "corvane-tests");
        WriteDefinitions({pg});
        ASSERT_TRUE(EnsureJDBCEnvironment()) << GetJavaVMStartError();
    }

    // A connected data source on the engine's road.
    void Open(TJDBCDataSource* source) {
        source->SetLogin(CText(server_->user.c_str()), CText(server_->password.c_str()));
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
    }

    const PostgresServer* server_ = nullptr;
    TestServerContext context_;
};

TEST_F(JdbcPostgresTest, LogsInWithTheUsersPasswordAndReportsAWrongOne) {
    TestRequest request(&context_);
    CText name("pg");
    TJDBCDataSource source(&request, &name, nullptr);
    source.SetLogin(CText(server_->user.c_str()), CText("wrong password"));
    EXPECT_EQ(source.OpenConnection(0, 0), kDataSourceGeneralError);
    ASSERT_GE(request.GetErrorCount(), 1);
    TErrorRecord record;
    ASSERT_TRUE(request.GetErrors().GetAt(0, &record));
    EXPECT_EQ(record.errorClass, kErrorClassDBMS);
    EXPECT_EQ(Str(record.message2), "28P01");  // invalid password
    request.ClearErrors();

    Open(&source);
    EXPECT_EQ(Str(source.GetDbmsName()), "PostgreSQL");
    // Ties the case to a server of major version 15.
    EXPECT_EQ(Str(source.GetDbmsVersion()).rfind("15.", 0), 0u);
    EXPECT_LE(source.GetGrammarSupport(), 2u);
    ASSERT_EQ(Exec(source, "SELECT current_setting('application_name'), current_user"), 0);
    Lent result(&source);
    ASSERT_EQ(source.FetchIntoResult(), 0);
    EXPECT_EQ(Cell(*result, 1, 1), "corvane-tests");  // a property of the definition
    EXPECT_EQ(Cell(*result, 1, 2), server_->user);
}

TEST_F(JdbcPostgresTest, ConvertsDecimalsDatesAndReturnsOutputParameters) {
    TestRequest request(&context_);
    context_.SetConfig("dateFormat", "%d.%m.%Y");
    context_.SetConfig("timestampFormat", "%Y-%m-%d %H:%M");
    context_.SetConfig("timeFormat", "%H.%M");
    // Values leave the database with a point and reach the caller with the request's comma: 3.5
    // becomes 3,5.
    request.SetDBDecimalChar(CText("."));
    request.SetDecimalChar(CText(","));
    CText name("pg");
    TJDBCDataSource source(&request, &name, nullptr);
    Open(&source);
    ASSERT_EQ(Exec(source,
                   "SELECT 3.5::numeric, 2.25::float8, date '1999-12-31', "
                   "date '1965-03-07', timestamp '2024-02-29 13:04:05.5', time '07:08:09', "
                   "NULL::date, 'caf\xE9 \x80'::text, 7::int"),
              0);
    {
        Lent result(&source);
        ASSERT_EQ(source.FetchIntoResult(), 0);
        // The formats set above decide what is kept: the timestamp loses its seconds and fraction,
        // 07:08:09 becomes 07.08, and a NULL date is an empty text. The date in 1965 lies before
        // 1970, where a count of seconds is negative.
        const char* expected[] = {"3,5",   "2,25", "31.12.1999",   "07.03.1965", "2024-02-29 13:04",
                                  "07.08", "",     "caf\xE9 \x80", "7"};
        for (uint32_t c = 0; c < 9; ++c) {
            EXPECT_EQ(Cell(*result, 1, c + 1), expected[c]) << "column " << c + 1;
        }
        CColumnCatalogArray described;
        EXPECT_EQ(source.DescribeResultColumns(&described), 9);
    }

    // "{? = call upper(?)}": the first parameter is the function's answer.
    CText out("x");
    CText in("abc \xE9");
    // The 1 makes the first parameter an output one. It is added first because its question mark
    // comes first in the call.
    ASSERT_TRUE(source.AddBoundParameter(&out, kColumnVarChar, 1, 0, 0, nullptr));
    ASSERT_TRUE(source.AddBoundParameter(&in, kColumnVarChar, 0, 0, 0, nullptr));
    ASSERT_EQ(Exec(source, "{" + Str(out) + " = call upper(" + Str(in) + ")}"), 0);
    CText answer;
    ASSERT_TRUE(source.GetBoundParameterValue(0, &answer));
    EXPECT_EQ(Str(answer), "ABC \xE9");  // the C locale upper-cases ASCII only
    // The index counts from 0. Parameter 1 is an input and has no value to return.
    EXPECT_FALSE(source.GetBoundParameterValue(1, &answer));

    // Typed parameters: an integer and a decimal reach the database as numbers.
    CText number("41");
    CText amount("0.5");
    ASSERT_TRUE(source.AddBoundParameter(&number, kColumnLong, 0, 0, 0, nullptr));
    ASSERT_TRUE(source.AddBoundParameter(&amount, kColumnDecimal, 0, 0, 0, nullptr));
    // PostgreSQL has no plus between a text and an integer, so the sum shows that 41 arrived
    // typed.
    ASSERT_EQ(Exec(source, "SELECT " + Str(number) + " + 1, " + Str(amount) + " * 2"), 0);
    Lent result(&source);
    ASSERT_EQ(source.FetchIntoResult(), 0);
    EXPECT_EQ(Cell(*result, 1, 1), "42");
    // Compares the first digit alone, since the request's comma and some decimals may follow it.
    EXPECT_EQ(Cell(*result, 1, 2).rfind("1", 0), 0u);
    EXPECT_EQ(request.GetErrorCount(), 0);
}

TEST_F(JdbcPostgresTest, AnExclusiveTransactionIsSerializable) {
    CText name("pg");
    TJDBCDataSource source(nullptr, &name, nullptr);
    // Begun before the connection opens, so the isolation level is already in force for its first
    // statement.
    source.BeginTransaction(1, TTransaction::kIsolationExclusive);
    Open(&source);
    ASSERT_EQ(Exec(source, "SHOW transaction_isolation"), 0);
    {
        Lent result(&source);
        ASSERT_EQ(source.FetchIntoResult(), 0);
        EXPECT_EQ(Cell(*result, 1, 1), "serializable");
    }
    ASSERT_EQ(Exec(source, "CREATE TABLE kept (v int)"), 0);
    EXPECT_TRUE(source.EndTransaction(true));
    // Ending the transaction has to put the connection back to PostgreSQL's default level, read
    // committed, and not leave later statements serializable.
    ASSERT_EQ(Exec(source, "SHOW transaction_isolation"), 0);
    {
        Lent result(&source);
        ASSERT_EQ(source.FetchIntoResult(), 0);
        EXPECT_EQ(Cell(*result, 1, 1), "read committed");
    }
    ASSERT_EQ(Exec(source, "SELECT count(*) FROM kept"), 0);
}

TEST_F(JdbcPostgresTest, ReadsTheCatalogueOfUserTablesOrOfEverything) {
    CText name("pg");
    TJDBCDataSource source(nullptr, &name, nullptr);
    Open(&source);
    ASSERT_EQ(Exec(source,
                   "CREATE TABLE orders (id serial PRIMARY KEY, total numeric(10,2) NOT NULL, "
                   "placed timestamp, note varchar(200))"),
              0);
    CTableCatalogArray user;
    int32_t userCount = source.GetTableCatalog(&user, "USERTABLES");
    // The server is shared and other cases create tables too, so the number is open and the case
    // looks for its own table.
    ASSERT_GE(userCount, 1);
    bool found = false;
    for (int32_t i = 0; i < userCount; ++i) {
        found = found || (strcmp(user.RecordAt(i)->table, "orders") == 0 &&
                          strcmp(user.RecordAt(i)->owner, "public") == 0);
    }
    EXPECT_TRUE(found);
    // The filter is compared exactly: written in lower case it asks for everything.
    CTableCatalogArray everything;
    EXPECT_GT(source.GetTableCatalog(&everything, "usertables"), userCount);

    TTableCatalogRec table;
    table.Init();
    table.SetTableName("orders", -1);
    // Limits the columns to one schema; the record keeps this setting for the second lookup below.
    table.SetCatalogFirstName("public", -1);
    CColumnCatalogArray columns;
    ASSERT_EQ(source.GetColumnCatalog(&table, &columns), 4);
    // serial comes back as a plain integer column, numeric(10,2) with the precision 10 and
    // varchar(200) with its length as the precision.
    EXPECT_EQ(columns.RecordAt(0)->typeCode, kColumnLong);
    EXPECT_EQ(columns.RecordAt(0)->primaryKey, 1);
    EXPECT_EQ(columns.RecordAt(1)->typeCode, kColumnDecimal);
    EXPECT_EQ(columns.RecordAt(1)->precision, 10);
    EXPECT_EQ(columns.RecordAt(1)->nullable, 0);
    EXPECT_EQ(columns.RecordAt(2)->typeCode, kColumnTimestamp);
    EXPECT_EQ(columns.RecordAt(3)->typeCode, kColumnVarChar);
    EXPECT_EQ(columns.RecordAt(3)->precision, 200);

    table.SetTableName("no_such_table", -1);
    CColumnCatalogArray none;
    EXPECT_EQ(source.GetColumnCatalog(&table, &none), 0);
    EXPECT_EQ(none.GetCount(), 0u);
}

// End Transaction returns and reports a commit or roll back that fails, here on a session the
// server ended, and nothing of the transaction's work is kept.
TEST_F(JdbcPostgresTest, EndTransactionReturnsAFailedCommitOrRollBack) {
    InstallServerStringTables();
    CText adminName("pg");
    TJDBCDataSource admin(nullptr, &adminName, nullptr);
    Open(&admin);
    // Created outside a transaction on a second connection, so the table stays whatever happens to
    // the inserts.
    ASSERT_EQ(Exec(admin, "CREATE TABLE ended (v int)"), 0);
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "roll back");
        TestRequest request(&context_);
        CText name("pg");
        TJDBCDataSource source(&request, &name, nullptr);
        source.BeginTransaction(1, TTransaction::kIsolationUncommitted);
        Open(&source);
        // The generator ends the request's transaction, so the request is told of the source and
        // of the open transaction by hand.
        request.SetTransactionSource(&source);
        request.SetTransactionOpen(true);
        ASSERT_EQ(Exec(source, "INSERT INTO ended VALUES (1)"), 0);
        // The process number identifies this connection's session, which the admin connection can
        // then end from outside. The source learns of it at its next use.
        ASSERT_EQ(Exec(source, "SELECT pg_backend_pid()"), 0);
        std::string backend;
        {
            Lent result(&source);
            ASSERT_EQ(source.FetchIntoResult(), 0);
            backend = Cell(*result, 1, 1);
        }
        ASSERT_EQ(Exec(admin, "SELECT pg_terminate_backend(" + backend + ")"), 0);

        TTransCloseSpecification end;
        end.SetEndType(commit ? TTransCloseSpecification::kEndCommit
                              : TTransCloseSpecification::kEndRollback);
        std::unique_ptr<TQueryGenerator> generator(
            CreateModifyGenerator(TGeneratorKind::Transaction, &request, &end, &source));
        ASSERT_NE(generator, nullptr);
        request.ClearErrors();
        // Both endings have to return the failure. The transaction is over all the same, for the
        // source and for the request, so neither waits for an end that cannot come.
        EXPECT_EQ(generator->Execute(), kDataSourceGeneralError);
        EXPECT_GT(request.GetErrorCount(), 0);
        EXPECT_FALSE(source.IsInTransaction());
        EXPECT_FALSE(request.IsInTransaction());
        EXPECT_FALSE(source.IsConnectionValid()) << "closed, not put back in auto-commit";
        // Asked through the admin connection, as the source is closed. The 0 holds after both
        // passes, because an uncommitted insert goes with its session.
        ASSERT_EQ(Exec(admin, "SELECT count(*) FROM ended"), 0);
        Lent result(&admin);
        ASSERT_EQ(admin.FetchIntoResult(), 0);
        EXPECT_EQ(Cell(*result, 1, 1), "0");
    }
}

TEST_F(JdbcPostgresTest, TextsCrossInTheStudiosCodePageBothWays) {
    using corvane::test::Quoted;
    CText name("pg");
    TestRequest request(&context_);
    TJDBCDataSource source(&request, &name, nullptr);
    Open(&source);
    const PostgresServer& server = *server_;
    // psql runs without a start-up file and prints bare values, one per line, as CheckTextTable
    // compares them. ON_ERROR_STOP makes a failing statement end it with an error code, and the
    // client encoding is set because the script is UTF-8.
    CheckTextTable(
        source, request,
        [&](const std::string& sql) {
            const std::string file = MakeTempDir("sql") + "/script.sql";
            EXPECT_TRUE(corvane::test::WriteFile(file, sql));
            std::string output;
            EXPECT_EQ(corvane::test::RunCommand(
                          "PGPASSWORD=" + Quoted(server.password) +
                              " PGCLIENTENCODING=UTF8 psql -X -q -A -t -v ON_ERROR_STOP=1 -h " +
                              server.host + " -p " + server.port + " -U " + server.user + " -d " +
                              server.database + " -f " + Quoted(file) + " 2>&1",
                          &output),
                      0)
                << output;
            return output;
        },
        "coalesce(encode(convert_to(v, 'UTF8'), 'hex'), 'NULL')");
}

// ---- A server stopped between two statements ----

TEST(JdbcLostServerTest, AStoppedServerClosesTheSourceAndSaysSo) {
    InstallServerStringTables();
    std::string why;
    // The shared server lends its database name and login; the server that is stopped is a private
    // one, so other cases keep theirs.
    const PostgresServer* shared = TestPostgres::Get(&why);
    if (shared == nullptr) {
        GTEST_SKIP() << why;
    }
    TestServerContext context;
    TestRequest request(&context);
    for (TestRequest* road : {static_cast<TestRequest*>(nullptr), &request}) {
        SCOPED_TRACE(road == nullptr ? "studio" : "request");
        PrivatePostgres server;
        ASSERT_TRUE(server.Start(&why)) << why;
        // The second pass has a new server and writes its port after the Java side has started, so
        // the definitions must be picked up again by a running machine.
        WriteDefinitions(
            {Definition("stopping", "org.postgresql.Driver",
                        "jdbc:postgresql://127.0.0.1:" + server.Port() + "/" + shared->database)});
        ASSERT_TRUE(EnsureJDBCEnvironment()) << GetJavaVMStartError();
        CText name("stopping");
        TJDBCDataSource source(road, &name, nullptr);
        source.SetLogin(CText(shared->user.c_str()), CText(shared->password.c_str()));
        ASSERT_EQ(source.OpenConnection(0, 0), 0);
        ASSERT_EQ(Exec(source, "SELECT 1"), 0);
        ASSERT_TRUE(server.StopServer());

        // The source cannot know of the stop before it talks to the server, so the first statement
        // finds the loss, closes the source and reports it.
        EXPECT_EQ(Exec(source, "SELECT 1"), kDataSourceGeneralError);
        EXPECT_FALSE(source.IsConnectionValid()) << "closed by the first statement";
        EXPECT_FALSE(source.IsConnected());
        const std::vector<TErrorRecord> first = TakeRecords(source, road);
        // The driver's own records come first and the source's kJDBCConnectionLost last, hence at
        // least two.
        ASSERT_GE(first.size(), 2u);
        // The driver's record: the shutdown (57P01) or the broken connection (class 08).
        const std::string state = Str(first[0].message2);
        EXPECT_TRUE(state == "57P01" || state.rfind("08", 0) == 0)
            << state << ": " << Str(first[0].message1);
        EXPECT_EQ(first.back().number1, kJDBCConnectionLost);

        // A closed source says so, and tells of no second loss.
        EXPECT_EQ(Exec(source, "SELECT 1"), kDataSourceGeneralError);
        const std::vector<TErrorRecord> second = TakeRecords(source, road);
        ASSERT_EQ(second.size(), 1u);
        // 08003 is the SQL state for a connection that does not exist. Closing the source again
        // still gives 0.
        EXPECT_EQ(Str(second[0].message2), "08003");
        EXPECT_EQ(source.CloseConnection(1), 0);
    }
}

}  // namespace
