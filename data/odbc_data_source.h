#pragma once
// TODBCDataSource: the data-source kind that reaches databases through the ODBC driver manager
// (unixODBC, with the version-2 call set). Driver connections come from the process-wide pool
// (data/odbc_connection_pool.h) and are shared by data sources of the same name, user and
// password; statements run with asynchronous execution on where the driver offers it, and
// values are fetched one column at a time with SQLGetData into the shared fetch buffer, with
// dates, times and decimal characters converted for the request. The DBMS is known by the
// driver's DBMS name.
//
// The login is handed to the driver manager as separate arguments, never formatted into a
// connection string, so nothing in a user name or password can add connection attributes.
//
// Texts cross the driver boundary at one place (DriverText on the way out, StudioText on the
// way in): statement texts, bound text parameters, catalogue arguments, fetched character
// values, column names and driver messages. Which road they take is decided per connection
// from what the driver is known to honour in every locale (see TODBCTextRoad); the wide (W)
// calls are not used, because through unixODBC they depend on the process locale (psqlODBC)
// or reach an ANSI driver by their low bytes (SQLite's driver).
//
// A data source is used by one thread at a time. The environment handle and the pool are shared
// by all ODBC data sources; the pool locks itself.

#include <sqltypes.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "foundation/text.h"

class TODBCConnectionPool;

// How texts cross to the driver of a connection.
enum class TODBCTextRoad : uint8_t {
    // Bytes pass unchanged: the driver takes the studio's Windows-1252 bytes as they are (every
    // driver not known to speak UTF-8, and a PostgreSQL or MariaDB connection whose character
    // set cannot be switched to UTF-8).
    kCodePage,
    // Converted between Windows-1252 and UTF-8: the SQLite driver (its texts are UTF-8) and
    // psqlODBC, ANSI or Unicode, with the session's client encoding UTF8 (set at connect when
    // the driver chose another, such as SQL_ASCII in the C locale), and MariaDB Connector/ODBC
    // with the session's character set utf8mb4 (likewise set at connect).
    kUtf8,
};

constexpr uint32_t kDataSourceKindODBC = MakeTypeCode("odbc");

// Codes of this kind besides the base's.
constexpr int16_t kODBCNullStatement = -3;
constexpr int16_t kODBCCannotConnect = -4;  // "Unable to connect to the specified data source."
constexpr int16_t kODBCNotConnected = -102;
constexpr int16_t kODBCConnectionLost = -113;

// The environment handle of the process, allocated by the first ODBC data source and never
// freed; null when the driver manager refused it.
SQLHENV GetODBCEnvironment();

// Results being fetched by ODBC data sources, and their peak.
uint32_t GetActiveFetchCount();
uint32_t GetPeakActiveFetchCount();

// The column type code of an SQL type number (the version-2 numbers: 9 date, 10 time,
// 11 timestamp); kColumnTypeUnknown for a number without one.
uint32_t TypeCodeOfSQLType(int32_t sqlType);

// The isolation a transaction of the level gets from a driver offering the levels of `mask`
// (SQL_TXN_* bits): "Exclusive" (2) the strongest level offered, "Uncommitted" (1) read
// committed when offered. False when the driver's own isolation should stay.
bool ChooseIsolationLevel(uint32_t level, uint32_t mask, uint32_t* isolation);

// The fetched-value formatters: the buffer holds a driver date (year, month, day), time (hour,
// minute, second) or timestamp structure and is overwritten with its text in `format` (an empty
// format takes "%Y/%m/%d", "%H:%M:%S" or "%Y/%m/%d %H:%M:%S"). Dates before 1901 or from 2036 on
// are formatted through the locale picture formatter; when that fails the value is written as
// an ISO date or timestamp. A time is given today's date. The answer is the text's length with
// its terminator; nothing is written past `size`.
uint32_t FormatDateValue(char* buffer, uint32_t size, const CText& format);
uint32_t FormatTimeValue(char* buffer, uint32_t size, const CText& format);
uint32_t FormatTimestampValue(char* buffer, uint32_t size, const CText& format);

class TODBCDataSource : public TDataSource {
public:
    TODBCDataSource(TQueryThread* request, const CText* name, const CText* host);
    // Closes a connection that is still open (an open transaction is rolled back).
    ~TODBCDataSource() override;

    // --- Primitives ---

    int16_t Connect(bool inTransaction) override;
    int16_t Disconnect(uint32_t flag) override;
    int16_t Execute(CText* statement) override;
    int16_t ExecuteCountQuery(CText* statement) override;
    // -102 without a connection: a commit is never sent for the whole environment.
    int16_t Commit() override;
    int16_t Rollback() override;
    int16_t PollExecution() override;
    int16_t FetchRow(char* buffer, uint32_t size, int32_t* length) override;
    bool IsEndOfData() override;
    bool DataSourceExists(CText* name) override;
    int16_t ReadCountResult() override;
    int16_t FetchResults() override;
    void RecordAffectedRows(int16_t result) override;

    // --- Shared slots ---

    void SetInUse(bool inUse, TQueryThread* request) override;
    bool IsMosselSQL() override;
    bool IsBrantwoodSQL() override;
    bool IsAccess() override;
    bool IsMicrosoftSQLServer() override;
    bool IsSQLServer() override;
    bool IsOracle() override;
    bool IsConnectionIdle() override;
    bool IsConnectionValid() override;
    void SetMaxRows(CText* startRow, CText* maxRows) override;
    void GetNullLiteral(CText* out) override;
    void ResetResults() override;
    void BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) override;
    // Commits or rolls back and leaves transaction mode. A failed commit is reported and its
    // work rolled back; a failed roll back is reported and the connection dropped, because
    // switching it to auto-commit would commit the work left in it. False without a
    // transaction.
    bool EndTransaction(bool commit) override;
    using TDataSource::EndTransaction;
    bool EndTransactionMode() override;
    void BeginTransactionMode() override;
    bool AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction, uint32_t columnSize,
                           uint32_t decimalDigits, CText* name) override;
    void FormatDateLiteral(CText* value, CText* inputFormat) override;
    void FormatTimeLiteral(CText* value, CText* inputFormat) override;
    void FormatTimestampLiteral(CText* value, CText* inputFormat) override;
    void ConvertDecimalChar(CText* value, CText* decimalChar) override;
    void GetKindName(CText* out) override;
    uint32_t GetKindCode() override;
    void GetDisplayName(CText* out) override;
    // The driver's error records, oldest first: those kept from a failed connect, commit or roll
    // back (when no request took them), then the statement's, the connection's and the
    // environment's. A record that tells of a lost connection closes the data source.
    int16_t GetLastError(TErrorRecord* out) override;
    int32_t GetTableCatalog(CTableCatalogArray* out, const char* filter) override;
    int32_t GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out) override;
    int32_t DescribeResultColumns(CColumnCatalogArray* out) override;
    void PrepareSearchResults() override;
    // With pooling off, whether this source holds its connection; with a pool, whether the pool
    // holds a connection of its name and login.
    bool IsConnected() override;

    // --- Slots of this kind ---

    // The type code of an SQL type number written as text.
    virtual uint32_t TypeCodeOfSQLType(const char* sqlTypeNumber);
    virtual bool IsInformix();

    // --- State for the generators, the studio and tests ---

    SQLHDBC GetConnectionHandle() const { return hdbc_; }
    const CText& GetDbmsName() const { return dbmsName_; }
    const CText& GetDbmsVersion() const { return dbmsVersion_; }
    const CText& GetDriverDataSourceName() const { return driverDataSourceName_; }
    uint32_t GetSqlConformance() const { return sqlConformance_; }
    bool HasLeftOuterJoins() const { return leftOuterJoins_; }
    bool HasRightOuterJoins() const { return rightOuterJoins_; }
    bool HasNestedOuterJoins() const { return nestedOuterJoins_; }
    uint32_t GetDefaultIsolation() const { return defaultIsolation_; }
    uint16_t GetConcurrentUseLimit() const { return concurrentUseLimit_; }
    TODBCTextRoad GetTextRoad() const { return textRoad_; }
    // The driver's identifier quote as it reported it at connect (MariaDB's follows the
    // session's sql_mode); '"' when it named none.
    char GetIdentifierQuote() const { return identifierQuote_; }
    // Whether the server reads a backslash in a string literal as an escape, so that a literal's
    // backslashes must be doubled: MariaDB and MySQL without NO_BACKSLASH_ESCAPES in the
    // session's sql_mode, PostgreSQL with standard_conforming_strings off. Asked once per driver
    // connection (kept with the pooled one) at connect.
    bool ReadsBackslashEscapes() const { return backslashEscapes_; }

private:
    // Calls the driver function again while it answers SQL_STILL_EXECUTING, yielding from the
    // second round on.
    template <typename Call>
    SQLRETURN WhileExecuting(Call call);
    SQLHSTMT NewStatement();
    void ReadDriverInfo();
    int16_t BindParameters(SQLHSTMT statement);
    // Copies what the driver returned into the output and in/out parameters.
    void ReadOutputParameters();
    int16_t FetchWithWait(SQLHSTMT statement);
    // Reads the statement's pending records; true when one said the value was truncated.
    bool TakeTruncationNotice();
    // Whether a character piece read with SQL_SUCCESS_WITH_INFO was cut (the value goes on).
    bool IsCutPiece(SQLLEN indicator, size_t pieceSize);
    int32_t NumResultCols();
    void DescribeColumnsIntoHeadings();
    void CloseResult();
    void FreeStatements();
    // Reads the next raw driver record: the statement's, then the connection's, then the
    // environment's. False when none is left.
    bool ReadDriverError(TErrorRecord* out, char* sqlState);
    // Hands the driver's records to the request, or keeps them for GetLastError without one;
    // with lossTest a record that tells of a lost connection drops it.
    void CollectDriverErrors(bool lossTest);
    // Notes the failed commit or roll back and reports it: on the request, or by keeping the
    // driver's records for GetLastError.
    void ReportTransactionFailure(int16_t code);
    // Whether the record's SQLSTATE and native error tell of a lost connection.
    bool IsConnectionLoss(const char* sqlState, int32_t nativeError);
    // Whether the record tells that the link to the server broke (a request is told so with
    // the lost-connection record instead of the driver's).
    bool IsBrokenLink(const char* sqlState, int32_t nativeError) const;
    // Closes the connection and retires it from the pool, so that nobody gets it again.
    void DropConnection();
    // The connection was retired by another data source: this one's reference goes and its
    // handles are forgotten.
    void ForgetRetiredConnection();
    // Reads the request's formats and decimal characters once per result.
    void ReadRequestConversions();
    // Decides the text road of the new or pooled connection and writes the trace line (to the
    // log once per distinct line).
    void ChooseTextRoad();
    // Reads ReadsBackslashEscapes from the server, or from the pool for a connection already
    // asked.
    void ReadBackslashRule();
    // Runs a constant statement on a statement of its own and reads the first value of its
    // first row; false when it failed.
    bool QueryFirstValue(const char* statement, std::string* value);
    // The studio's text as the driver takes it, in *scratch: its bytes, or their UTF-8 form.
    const char* DriverText(const char* bytes, size_t length, std::string* scratch) const;
    const char* DriverText(const CText& text, std::string* scratch) const;
    // The driver's text in the studio's code page into *out; answers the characters that
    // became '?'.
    size_t StudioText(const char* bytes, size_t length, std::string* out) const;
    // Turns a character value (driver bytes, converted in place) into the studio's text in the
    // buffer, or in wholeValue_ for a long one when whole values are wanted; cut with a warning
    // otherwise.
    int16_t DeliverText(SQLUSMALLINT column, std::string* value, char* buffer, uint32_t size,
                        int32_t* length);
    // Reads the rest of a character value after its first piece (*valueLength bytes in the
    // buffer) on in the buffer when the driver told a length that fits, else into fetchedText_
    // (*inBuffer then false).
    int16_t ReadRestIntoBuffer(SQLUSMALLINT column, char* buffer, uint32_t size,
                               SQLLEN firstIndicator, size_t* valueLength, bool* inBuffer);
    // Reads the rest of a character value after its first piece onto *value.
    int16_t ReadRestOfText(SQLUSMALLINT column, std::string* value, SQLLEN firstIndicator);
    int16_t FetchBinary(SQLUSMALLINT column, char* buffer, uint32_t size, int32_t* length);
    // The described name of a result column (from 1), empty when unknown.
    std::string ColumnNameOf(SQLUSMALLINT column) const;
    // Leaves the warning of characters of a fetched value that became '?' (none for 0).
    void WarnOfStandIns(SQLUSMALLINT column, size_t standIns);
    // Leaves a fetch warning record (kFetchWarning* of data/data_source.h).
    void AddFetchWarning(int32_t number, const char* state, const std::string& text);
    // Leaves the "not connected" record of a call on a closed source.
    int16_t NotConnected();
    // A statement call failed: without a request its records are read at once (a lost
    // connection is closed now, not at the next statement) and kept for GetLastError; with one,
    // ExecuteStatement and the fetch loop hand them on. Answers -101.
    int16_t StatementFailed();

    CText statementText_;
    CText dbmsName_;
    CText driverDataSourceName_;
    CText dbmsVersion_;
    CText countStatementText_;
    int16_t resultColumnCount_ = -1;
    int16_t currentColumn_ = 0;
    std::vector<int16_t> columnSqlTypes_;
    // The size of the first piece FetchRow asks for, by column.
    std::vector<uint32_t> firstPieces_;
    uint32_t defaultIsolation_ = 0;
    bool executePending_ = false;
    bool countPending_ = false;
    uint16_t concurrentUseLimit_ = 0;
    uint32_t resultOpen_ = 0;
    int32_t countStatementState_ = 0;
    uint32_t sqlConformance_ = 2;
    bool leftOuterJoins_ = false;
    bool rightOuterJoins_ = false;
    bool nestedOuterJoins_ = false;
    char identifierQuote_ = '"';
    bool backslashEscapes_ = false;
    TODBCConnectionPool* pool_ = nullptr;
    std::vector<SQLLEN> lengthIndicators_;
    SQLHDBC hdbc_ = nullptr;
    SQLHSTMT hstmt_ = nullptr;
    SQLHSTMT countHstmt_ = nullptr;
    uint32_t startRow_ = 0;

    // This source counts as a user of its pooled connection.
    bool useCounted_ = false;
    bool transactionModeOn_ = false;
    // Guards against re-entry: a lost connection found while ending a transaction or closing
    // must not start another close.
    bool endingTransaction_ = false;
    bool disconnecting_ = false;
    // The connection being closed must not be handed out again.
    bool retire_ = false;
    bool statsConnectionNoted_ = false;
    bool fetchCounted_ = false;
    std::deque<TErrorRecord> keptErrors_;
    TODBCTextRoad textRoad_ = TODBCTextRoad::kCodePage;
    // The driver's messages are read through SQLErrorW: psqlODBC's Unicode driver gives them
    // correctly only there (its narrow calls turn them into the locale's code page, '?' in C).
    bool wideMessages_ = false;
    // MariaDB Connector/ODBC, whose natives tell of a broken link (IsBrokenLink).
    bool mariaDbConnector_ = false;
    // The statement texts as the driver took them (kept for the asynchronous re-issue).
    std::string driverStatement_;
    std::string driverCountStatement_;
    // The bound parameters' values as the driver takes them, one per parameter.
    std::vector<std::string> parameterTexts_;
    // Work room of a fetched character value.
    std::string fetchedText_;
    uint32_t fetchWarnings_ = 0;
    // The request's conversions of the current result.
    CText dateFormat_;
    CText timeFormat_;
    CText timestampFormat_;
    char dbDecimalChar_ = 0;
    char decimalChar_ = 0;
};
