#pragma once
// TOCIDataSource: the data-source kind that talks to an Oracle server through the version-7 call
// set of the Oracle client library, loaded at run time (data/oracle_client.h). One logon and one
// cursor per data source; each statement is parsed, bound, described, defined and executed on the
// cursor, and its rows are fetched one at a time into the defined buffers, from which numbers,
// dates, long and raw columns become the texts of the result array. The catalogue comes from the
// data dictionary (oci_catalog.cpp). Date literals are written as TO_DATE calls and the session's
// isolation level is switched with ALTER SESSION.
//
// Without a loaded client library every operation answers -100 and no call is made.
//
// Statements run in the client's non-blocking mode: a call that answers "still executing" is
// repeated, passing through the request's wait operation each time (which may stop the request
// and break the call). A data source is used by one thread at a time.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/oracle_calls.h"
#include "foundation/text.h"

constexpr uint32_t kDataSourceKindOracle = MakeTypeCode("oci ");

// Codes of this kind besides the base's.
constexpr int16_t kOCICannotConnect = -4;      // "Unable to connect to the specified data source."
constexpr int16_t kOCIClientNotLoaded = -100;  // "Data source client library not found."
constexpr int16_t kOCINotConnected = -102;     // "No data source connection exists."
constexpr int16_t kOCIConnectionLost = -113;

// The longest connect text ("user/password@name") a logon takes.
constexpr uint32_t kOCIConnectTextLimit = 100;
// The size of a LONG or LONG RAW column's buffer when the server sets no itemBufferSize.
constexpr uint32_t kOCIDefaultLongBufferSize = 262144;

// One logon: the logon and host data areas of the client library.
class TOCIConnection {
public:
    // Logs on with the text when the client is loaded and the text is not empty; then puts the
    // logon into non-blocking mode and initialises the process.
    explicit TOCIConnection(const CText& connectText);
    // Logs off when logged on.
    virtual ~TOCIConnection();
    TOCIConnection(const TOCIConnection&) = delete;
    TOCIConnection& operator=(const TOCIConnection&) = delete;

    OracleLogonArea* GetLogonArea() { return &logon_; }
    bool IsLoggedOn() const { return loggedOn_ != 0; }
    // The answer of the logon call (0 when none was tried).
    int GetLogonResult() const { return logonResult_; }

private:
    OracleLogonArea logon_{};
    OracleHostArea host_{};
    char connectText_[kOCIConnectTextLimit + 1] = {};
    int loggedOn_ = 0;
    int logonResult_ = 0;
};

// The output buffer of one select-list column.
class OCIDefine {
public:
    OCIDefine() = default;
    virtual ~OCIDefine() = default;
    OCIDefine(const OCIDefine&) = delete;
    OCIDefine& operator=(const OCIDefine&) = delete;

    // A character column's buffer.
    std::unique_ptr<unsigned char[]> textBuffer;
    uint32_t textBufferSize = 0;
    // A LONG, LONG RAW or RAW column's buffer (the long kinds start with a 32-bit capacity).
    std::unique_ptr<unsigned char[]> longBuffer;
    uint32_t longBufferSize = 0;
    // A DATE column is defined here; the client writes 7 of its bytes.
    alignas(8) unsigned char dateArea[16] = {};
    int16_t indicator = 0;
    uint16_t returnLength = 0;
    uint16_t returnCode = 0;

    void FreeBuffers();
};

// One select-list column as "odescr" describes it.
struct OCIDescribe {
    static constexpr int32_t kNameSize = 200;

    int32_t dataSize = 0;
    int16_t dataType = 0;
    char name[kNameSize] = {};
    int32_t nameLength = 0;
    int32_t displaySize = 0;
    int16_t precision = 0;
    int16_t scale = 0;
    int16_t nullable = 0;
};

class TOCIDataSource : public TDataSource {
public:
    // Loads the client library when it is not loaded (the answer is not needed: every operation
    // tests it).
    TOCIDataSource(TQueryThread* request, const CText* name, const CText* host);
    // Logs off a logon the owner left open, so the client keeps no session of a deleted source.
    ~TOCIDataSource() override;

    // --- Primitives ---

    int16_t Connect(bool inTransaction) override;
    int16_t Disconnect(uint32_t flag) override;
    int16_t Execute(CText* statement) override;
    int16_t ExecuteCountQuery(CText* statement) override;
    int16_t Commit() override;
    int16_t Rollback() override;
    int16_t FetchRow(char* buffer, uint32_t size, int32_t* length) override;
    bool IsEndOfData() override;
    int16_t ReadCountResult() override;
    int16_t FetchResults() override;

    // --- Shared slots ---

    bool IsConnectionIdle() override;
    bool IsConnectionValid() override;
    void SetMaxRows(CText* startRow, CText* maxRows) override;
    void GetNullLiteral(CText* out) override;
    void ResetResults() override;
    void BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) override;
    using TDataSource::EndTransaction;
    bool EndTransactionMode() override;
    void BeginTransactionMode() override;
    // Nothing (false) while the bind switch is off; otherwise records the parameter, and the value
    // text becomes its placeholder (":name", or ":v" and the parameter's number).
    bool AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction, uint32_t columnSize,
                           uint32_t decimalDigits, CText* name) override;
    void FormatDateLiteral(CText* value, CText* inputFormat) override;
    void FormatTimeLiteral(CText* value, CText* inputFormat) override;
    void FormatTimestampLiteral(CText* value, CText* inputFormat) override;
    void GetKindName(CText* out) override;
    uint32_t GetKindCode() override;
    void GetDisplayName(CText* out) override;
    // Fetch warnings kept without a request first, then the pending message of the last failed
    // call. A code that tells of a lost connection closes the data source.
    int16_t GetLastError(TErrorRecord* out) override;
    int32_t GetTableCatalog(CTableCatalogArray* out, const char* filter) override;
    int32_t GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out) override;
    // -1 before the first fetch of a query.
    int32_t DescribeResultColumns(CColumnCatalogArray* out) override;
    bool IsConnected() override;

    // --- Slots of this kind ---

    // Closes the cursor and logs off.
    virtual int16_t Logoff();
    // Parses, binds, describes or defines, and executes one statement on the cursor.
    virtual int16_t ExecuteText(const CText* statement, bool describeOnly);
    virtual uint32_t TypeCodeOfOracleTypeName(const char* typeName);
    // "user/password@name", each part left out when empty.
    virtual void BuildConnectString(CText* out);

    // --- State for the studio and tests ---

    const CText& GetStatementText() const { return statementText_; }
    const CText& GetDbmsName() const { return dbmsName_; }
    const CText& GetDbmsVersion() const { return dbmsVersion_; }
    uint32_t GetFetchStartRow() const { return startRow_; }
    uint32_t GetFetchEndRow() const { return endRow_; }

private:
    template <typename Call>
    int CallWithLogon(Call call);
    template <typename Call>
    int CallWithoutLogon(Call call);
    OracleLogonArea* LogonArea();
    int16_t OpenCursor();
    int16_t ParseStatement(const char* text, int32_t length);
    int16_t BindParameters();
    void BindLongLiterals(std::string* statement);
    int16_t DefineColumns(bool describeOnly);
    // "odescr" of a position into the record: 0, kOracleDescribePastEnd, or -1 (message pending).
    int DescribeColumn(int position, OCIDescribe* out);
    int16_t CountSelectColumns();
    int16_t ExecuteCursor();
    int16_t ExecuteSQL(const char* text);
    // 0 for a row, 100 when none is left, else a failure (message pending).
    int16_t FetchNextRow();
    int16_t SkipRows(uint32_t count);
    int16_t GetColumnValue(int column, char* buffer, uint32_t size, int32_t* length);
    uint32_t FormatOracleDate(char* buffer, uint32_t size, const CText& format);
    // Keeps the message of the code for GetLastError.
    void FetchOracleErrorText(int code);
    int16_t ReadServerVersion();
    void RecordRowsProcessed();
    // Frees the describe and define records of the last statement.
    void ClearColumns();
    // A value longer than the caller's buffer: held whole when whole values are wanted, else cut
    // with a warning. Answers the length delivered.
    int32_t DeliverLongValue(const unsigned char* bytes, uint32_t length, char* buffer,
                             uint32_t size, uint32_t room);
    void AddFetchWarning(const std::string& text);
    void ReadRequestConversions();
    int16_t ClientNotLoaded();

    CText statementText_;
    CText dbmsName_;
    CText dbmsVersion_;
    int16_t columnCount_ = -1;
    int16_t currentColumn_ = 0;
    std::unique_ptr<TOCIConnection> connection_;
    OracleCursorArea cursor_{};
    int32_t selectColumnCount_ = 0;
    char errorText_[512] = {};
    int32_t errorTextLength_ = 0;
    // The code whose message is pending.
    int32_t errorCode_ = 0;
    std::unique_ptr<std::vector<OCIDescribe>> describes_;
    std::unique_ptr<std::vector<std::unique_ptr<OCIDefine>>> defines_;
    int32_t connected_ = 0;
    int32_t cursorOpen_ = 0;
    uint32_t startRow_ = 0;
    uint32_t endRow_ = 0;

    // The bound values, by address until the statement has run.
    std::vector<std::string> boundBuffers_;
    // The banner's define, alive while the cursor may still write into it.
    char banner_[500] = {};
    std::deque<TErrorRecord> keptWarnings_;
    uint32_t fetchWarnings_ = 0;
    char dbDecimalChar_ = 0;
    char decimalChar_ = 0;
    CText timestampFormat_;
    bool statsConnectionNoted_ = false;
    bool loggingOff_ = false;
    // ReadCountResult reads a row only for ExecuteCountQuery.
    bool countQueryOpen_ = false;
};
