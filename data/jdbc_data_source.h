#pragma once
// TJDBCDataSource: the data-source kind that reaches databases through JDBC. The database work is
// done by the Java bridge class JDBCDataSource (with BoundParamArray and ResultMeta) in the
// process's Java virtual machine (engine/java_vm_host.h); this class is its native client: one
// Java object per data source, SQL texts, fetch windows and bound parameters passed as Java
// strings and integers, and every answer copied back into the program's own structures. The
// connection definitions are those of jdbc.ini (data/jdbc_definitions.h), whose path the Java
// side is given once per process by EnsureJDBCEnvironment.
//
// Texts cross the boundary as the program's Windows-1252 bytes converted to and from UTF-16; a
// character the code page lacks comes back as '?'. A fetched value is cut to the item buffer
// size less its terminator unless whole values were asked for. Either change leaves the fetch
// warning of data/data_source.h. JNI local references are released as they are used, so a large
// result leaves nothing of itself in the Java heap.
//
// Without a request, the SQLExceptions and warnings are kept for GetLastError, as the ODBC kind
// keeps its driver's records. An SQLSTATE of class 08 (or PostgreSQL's 57P01-57P03) tells of a
// lost connection: the source closes at once and adds the lost-connection record (-113).
//
// A data source is used by one thread at a time; every operation asks the host for the calling
// thread's JNI environment, so the thread may change between calls. The method table is filled
// once per process under a lock.

#include <cstdint>
#include <deque>
#include <string>

#include "data/data_source.h"
#include "data/literal_formats.h"
#include "foundation/text.h"

struct JNIEnv_;
class _jobject;
class _jthrowable;

// Kind of the data source.
constexpr uint32_t kDataSourceKindJDBC = MakeTypeCode("jdbc");

// Codes of this kind besides the base's.
constexpr int16_t kJDBCNoJavaEnvironment = -1070;  // also a Java failure passing values
constexpr int16_t kJDBCConnectionLost = -113;

// The one-time set-up: hands the Java side the path of jdbc.ini and binds the Java methods.
// True once it succeeded (then at once, without Java calls); false leaves it to be tried again.
bool EnsureJDBCEnvironment();
// Marks the Java side uninitialised, so that the next EnsureJDBCEnvironment hands it jdbc.ini
// again (after the list file changed). Methods already bound stay usable meanwhile.
void ResetJDBCEnvironment();

// The java.sql.Types number a column type code is sent with, and the code a fetched or
// catalogued type number is read as. The two are not inverse to each other.
int32_t JavaSqlTypeOfTypeCode(uint32_t typeCode);
uint32_t TypeCodeOfJavaSqlType(int32_t sqlType);

class TJDBCDataSource : public TDataSource {
public:
    // Makes the data source's Java object (binding the Java methods first when no set-up has
    // run). Without a Java environment, class or object the data source stays without one:
    // Connect fails and IsConnectionValid answers false.
    TJDBCDataSource(TQueryThread* request, const CText* name, const CText* host);
    ~TJDBCDataSource() override;

    int16_t Connect(bool inTransaction) override;
    int16_t Disconnect(uint32_t flag) override;
    int16_t Execute(CText* statement) override;
    int16_t ExecuteCountQuery(CText* statement) override;
    int16_t Commit() override;
    int16_t Rollback() override;
    void SetInUse(bool inUse, TQueryThread* request) override;
    bool IsMosselSQL() override;
    bool IsBrantwoodSQL() override;
    bool IsAccess() override;
    bool IsMicrosoftSQLServer() override;
    bool IsSQLServer() override;
    bool IsOracle() override;
    bool IsFileMakerPro() override;
    // False until connected and once closed (also by a lost connection).
    bool IsConnectionValid() override;
    // Whether the bridge holds an open connection (the connection status shows it).
    bool IsConnected() override { return connected_; }
    int16_t ExecuteStatement(CText* statement) override;
    int16_t FetchIntoResult() override;
    void SetMaxRows(CText* startRow, CText* maxRows) override;
    void ResetResults() override;
    void BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) override;
    bool EndTransactionMode() override;
    void BeginTransactionMode() override;
    // Records the parameter; when accepted, the value text becomes the marker "?" for the caller
    // to write into the statement. Parameters are bound in the studio too.
    bool AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction, uint32_t columnSize,
                           uint32_t decimalDigits, CText* name) override;
    void FormatDateLiteral(CText* value, CText* inputFormat) override;
    void FormatTimeLiteral(CText* value, CText* inputFormat) override;
    void FormatTimestampLiteral(CText* value, CText* inputFormat) override;
    void ConvertDecimalChar(CText* value, CText* decimalChar) override;
    void GetKindName(CText* out) override;
    uint32_t GetKindCode() override;
    void GetDisplayName(CText* out) override;
    int32_t GetTableCatalog(CTableCatalogArray* out, const char* filter) override;
    int32_t GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out) override;
    int32_t DescribeResultColumns(CColumnCatalogArray* out) override;
    // The records kept without a request, oldest first.
    int16_t GetLastError(TErrorRecord* out) override;
    virtual bool IsInformix();

    // When a Java exception is pending on env: clears it, adds each SQLException of its chain
    // to the request's errors, or keeps it without a request (class 3, vendor code, message, SQL
    // state), and answers true. One that tells of a lost connection closes the source.
    bool CheckJavaException(JNIEnv_* env);

    const CText& GetStatementText() const { return statementText_; }
    const CText& GetDbmsName() const { return dbmsName_; }
    const CText& GetDbmsVersion() const { return dbmsVersion_; }
    uint16_t GetMaxConnections() const { return maxConnections_; }
    uint32_t GetGrammarSupport() const { return grammarSupport_; }
    bool HasJavaObject() const { return javaObject_ != nullptr; }
    uint32_t GetFetchStartRow() const { return startRow_; }
    uint32_t GetFetchEndRow() const { return endRow_; }

private:
    void ReadDBMSInfo(JNIEnv_* env);
    // -1070 on a Java exception while passing; else 0.
    int16_t PassBoundParameters(JNIEnv_* env, _jobject* params);
    int16_t ReadOutputParameters(JNIEnv_* env);
    // Stores one fetched Java string at (row, column), converted for its SQL type.
    void StoreFetchedValue(JNIEnv_* env, _jobject* value, uint32_t row, uint32_t column,
                           int32_t sqlType);
    void ReportSQLExceptions(JNIEnv_* env, _jthrowable* thrown);
    // The record goes to the request, or is kept for GetLastError without one.
    void LeaveRecord(const TErrorRecord& record);
    // Leaves a fetch warning of the row (data/data_source.h) and writes the log line.
    void NoteFetchWarning(int32_t number, const char* state, uint32_t row, uint32_t column,
                          const std::string& what);
    // Creates and fills a BoundParamArray; null (with *code set) on failure.
    _jobject* MakeBoundParamArray(JNIEnv_* env, int16_t* code);

    CText statementText_;
    CText dbmsName_;
    CText reserved1_;
    CText dbmsVersion_;
    CText reserved2_;
    uint16_t resultColumnCount_ = 0xFFFF;
    uint16_t currentColumn_ = 0;
    uint16_t maxConnections_ = 0;
    uint32_t grammarSupport_ = 0;
    _jobject* javaObject_ = nullptr;  // a global reference
    uint32_t startRow_ = 0;
    uint32_t endRow_ = 0;
    bool connected_ = false;
    uint32_t fetchWarnings_ = 0;
    std::deque<TErrorRecord> keptErrors_;
};
