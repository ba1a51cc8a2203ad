#pragma once
// TDataSource: one connection to one data source, the base of every kind of access (ODBC,
// Oracle, JDBC, Java server, mail, external library). The base holds what every kind shares —
// identity, owning request, fetch buffer, lent result array, described columns, bound
// parameters, transaction state, counters and the statistics link — and implements the driving
// loops once (connect with retries, execute and wait, fetch into the result array, commit or roll
// back and wait) on top of the primitive slots each kind overrides.
//
// Two roads construct data sources. The engine's passes the request that runs the action: names
// are then expanded through the request's meta tags, failures become the request's error
// records, waits call back into the request and the server's statistics are kept. The studio's
// (catalogue views, SQL window) passes a null request: nothing is expanded, reported or counted,
// and the caller reads the codes and GetLastError itself.
//
// A data source is used by one request (or the studio's one thread) at a time; nothing in it is
// locked. The process-wide counters are atomic.
//
// How a kind plugs in: derive, answer GetKindName / GetKindCode / GetDisplayName, and override
// the primitives it has: Connect, Disconnect, Execute, PollExecution, FetchResults (position on
// the next row, answering -104 after the last, then call TDataSource::FetchResults), FetchRow
// and IsEndOfData (the current row's columns in turn), DescribeResultColumns, GetLastError, the
// catalogue slots, and the transaction primitives.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "data/catalog_records.h"
#include "data/transaction.h"
#include "engine/connection_pool.h"
#include "engine/server_errors.h"
#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/engine_seams.h"

class Array;
class TDataSourceStats;
class TQueryThread;

// Kind codes.
constexpr uint32_t kDataSourceKindNone = MakeTypeCode("none");

// Codes the base answers.
constexpr int16_t kDataSourceOk = 0;
constexpr int16_t kDataSourceLocalFailure = -1;
constexpr int16_t kDataSourceGeneralError = -101;
constexpr int16_t kDataSourceNoData = -104;
constexpr int16_t kDataSourceBadColumn = -105;
constexpr int16_t kDataSourceCannotOpenDatabase = -107;
constexpr int16_t kDataSourceNotFound = -110;
constexpr int16_t kDataSourceTimedOut = -112;
constexpr int16_t kDataSourceBadLogin = -119;
constexpr int16_t kArrayRangeError = -603;

// The default size of the fetch buffer, the largest value one column can deliver.
constexpr uint32_t kDefaultItemBufferSize = 32767;

// Warning records a fetch leaves (GetLastError without a request, the request's error list with
// one) when it changed a value: class kErrorClassDBMS, number1 the warning below, number2 the
// row (from 1), message1 naming column and row, message2 the SQLSTATE-like code. The value is
// still stored; the fetch answers success.
//   kFetchWarningValueCut (01004): a value longer than the fetch buffer, cut to the buffer
//     (whole characters) because the caller did not ask for whole values; message1 gives the
//     full length.
//   kFetchWarningStandIn (01S52): a character without a Windows-1252 byte (or a byte sequence
//     that is not text in the driver's encoding) was stored as '?'.
// At most kFetchWarningLimit records are left per result; the last of them says so.
constexpr int32_t kFetchWarningValueCut = 7001;
constexpr int32_t kFetchWarningStandIn = 7002;
constexpr uint32_t kFetchWarningLimit = 64;

// The record of one fetch warning as described above.
TErrorRecord MakeFetchWarning(int32_t number, const char* state, uint32_t row,
                              const std::string& text);

// One bound parameter of a statement.
struct TBoundParameter {
    // Directions.
    static constexpr uint32_t kInput = 0;
    static constexpr uint32_t kOutput = 1;
    static constexpr uint32_t kInputOutput = 2;

    CText value;  // after an output or in/out call: what the driver returned
    CText name;
    uint32_t typeCode = MakeTypeCode("vcha");
    uint32_t direction = kInput;
    uint32_t columnSize = 0;
    uint32_t decimalDigits = 0;
};

// Default sizes of a bound parameter of the type: 15 and 2 for the decimal and floating types,
// 10 and 0 for the integer types and row ids, 254 and 0 for every other code.
uint32_t ColumnSizeForType(uint32_t typeCode);
uint32_t DecimalDigitsForType(uint32_t typeCode);

class TDataSource : public IDataSource, public IPooledConnection {
public:
    // The statement's bound parameters; owns its records.
    class TBoundParamArray : public CObjectArray {
    public:
        ~TBoundParamArray() override;
        TBoundParameter* ParameterAt(uint32_t index) const {
            return static_cast<TBoundParameter*>(GetObjectAt(index));
        }
        void DeleteObject(void* object) override;
    };

    // A null name or host leaves the text empty. With a request that has a server context the
    // life span is the server's dataSourceLife (minutes) in ticks, else -1 (unlimited).
    TDataSource(TQueryThread* request, const CText* name, const CText* host);
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    // --- Primitive slots (0 to 12): each kind overrides what it has ---

    virtual int16_t Connect(bool inTransaction);
    virtual int16_t Disconnect(uint32_t flag);
    virtual int16_t Execute(CText* statement);
    virtual int16_t ExecuteCountQuery(CText* statement);
    virtual int16_t Commit();
    virtual int16_t Rollback();
    // 0 done, 1 still executing, else an error.
    virtual int16_t PollExecution();
    // The next column value of the current row into the buffer; *length counts a terminator
    // (0 or less for NULL).
    virtual int16_t FetchRow(char* buffer, uint32_t size, int32_t* length);
    // True when the current row has no further column.
    virtual bool IsEndOfData();
    virtual bool DataSourceExists(CText* name);
    virtual int16_t ReadCountResult();
    // Fetches one row into the result array (the base's row loop).
    virtual int16_t FetchResults();
    virtual void RecordAffectedRows(int16_t result);

    // --- Shared slots ---

    // A non-zero code counts one error here and in the statistics record.
    virtual void NoteError(int16_t code);
    // Rewrites the value from the input format into the output format; nothing when any of the
    // three is empty.
    virtual void ReformatDateTime(CText* value, CText* inputFormat, CText* outputFormat);
    // The statistics flag of the statistics record; without one nothing happens / false.
    virtual void SetStatisticsFlag(bool on);
    virtual bool GetStatisticsFlag();
    ~TDataSource() override;
    // True, with the value, for an output or in/out parameter below the count.
    virtual bool GetBoundParameterValue(uint32_t index, CText* out);
    virtual int32_t GetBoundParameterCount();
    virtual void ClearBoundParameters();
    // Check-out (true) or check-in (false) by a request; check-in forgets the request.
    void SetInUse(bool inUse, TQueryThread* request) override;
    virtual bool IsMosselSQL();
    virtual bool IsBrantwoodSQL();
    virtual bool IsAccess();
    virtual bool IsMicrosoftSQLServer();
    virtual bool IsSQLServer();
    virtual bool IsOracle();
    virtual bool IsFileMakerPro();
    bool IsConnectionIdle() override;
    // Connects, retrying up to `retries` more times (not after -107 or -119).
    virtual int16_t OpenConnection(int32_t retries, uint32_t waitArgument);
    int16_t CloseConnection(uint32_t flag) override;
    virtual bool IsConnectionValid();
    // Runs a statement and waits for it; -104 counts as success. Failures are noted, the
    // driver's errors collected and the code reported on the request.
    virtual int16_t ExecuteStatement(CText* statement);
    virtual int16_t RunCountQuery(CText* statement);
    // Fetches every row into the lent result array (result_array.cpp).
    virtual int16_t FetchIntoResult();
    // The value of column (1 to the column count) of the current row.
    virtual int16_t GetResultValue(uint32_t column, CText* out);
    virtual int16_t SelectDatabase(CText* database);
    virtual void SetMaxRows(CText* startRow, CText* maxRows);
    // Commits (unless inside a transaction and not forced) and waits.
    virtual int16_t CommitAndWait(bool force);
    virtual int16_t RollbackAndWait();
    virtual void GetNullLiteral(CText* out);
    virtual void ResetResults();
    virtual bool IsInTransaction();
    void BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) override;
    // Commits or rolls back an open transaction and closes it; false when none is open. A
    // failed commit is reported and its work rolled back; a failed roll back is reported and the
    // connection closed, because leaving transaction mode could commit the work left in it. The
    // code of the failure is kept (GetLastTransactionResult).
    virtual bool EndTransaction(bool commit);
    // The code of the last commit or roll back of EndTransaction (0 when it went through).
    int16_t GetLastTransactionResult() const { return lastTransactionResult_; }
    virtual bool EndTransactionMode();
    void BeginTransactionMode() override;
    // Selects the current row (0, the heading row, is accepted); -104 above the row count or
    // without a result array.
    virtual int16_t SetStartRow(uint32_t row);
    virtual int32_t GetResultColumnCount();
    // False (nothing added) for an empty value.
    bool AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction, uint32_t columnSize,
                           uint32_t decimalDigits, CText* name) override;
    // Appended to the descriptors of the request's running Direct DBMS generator, if any.
    void AddBoundVariable(const CText& name, const CText& scope, const CText& value) override;
    void FormatDateLiteral(CText* value, CText* inputFormat) override;
    void FormatTimeLiteral(CText* value, CText* inputFormat) override;
    void FormatTimestampLiteral(CText* value, CText* inputFormat) override;
    void ConvertDecimalChar(CText* value, CText* decimalChar) override;
    void GetKindName(CText* out) override;
    uint32_t GetKindCode() override;
    void GetDisplayName(CText* out) override;
    // 0 while it produced a record of the driver's last errors; the base has none (-101).
    virtual int16_t GetLastError(TErrorRecord* out);
    virtual int32_t GetResultRowCount();
    int32_t GetTotalRowCount() override;
    virtual uint32_t GetStartRow();
    // The catalogue: the caller passes an empty array; the answer is the number of records added
    // (0 on failure, the array left empty). The table filter is "USERTABLES" or null.
    virtual int32_t GetTableCatalog(CTableCatalogArray* out, const char* filter);
    virtual int32_t GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out);
    virtual int32_t DescribeResultColumns(CColumnCatalogArray* out);
    // Writes the heading row of a Search action's result once per result.
    virtual void PrepareSearchResults();
    bool IsConnected() override;
    bool IsEnabled() override;

    // --- The seams the actions use ---

    void GetHost(CText& out) override;
    void GetDataSourceName(CText& out) override;
    void SetLogin(const CText& userName, const CText& password) override;
    void GetLogin(CText& userName, CText& password) override;
    uint16_t SetDatabase(const CText& database) override;
    void EndTransaction(uint8_t commit) override;
    // The value of the request's server service, kept for the library-call kind.
    void SetServiceValue(uint32_t value) override { serviceValue_ = value; }
    uint32_t GetServiceValue() const { return serviceValue_; }

    // --- The server pool's view ---

    bool IsCheckedOut() const override { return inUse_; }
    bool IsPooled() const override { return pooled_; }
    void SetPooled(bool pooled) override { pooled_ = pooled; }
    uint32_t GetOpenedTick() const override { return checkoutTick_; }
    uint32_t GetLastUseTick() const override { return lastRunTick_; }
    void GetStoredNames(CText* name, CText* host) const override {
        name->AssignText(name_);
        host->AssignText(host_);
    }

    // --- Non-virtual operations ---

    TQueryThread* GetQueryThread() const override { return request_; }
    void SetDataSourceName(const CText& name) { name_.AssignText(name); }
    uint32_t GetItemBufferSize() const { return itemBufferSize_; }
    // 0 when the buffer holds the size; -1 (old size kept) when it cannot be had.
    int16_t SetItemBufferSize(uint32_t size);
    bool IsInUse() const { return inUse_; }
    void ClearQueryThread() override { request_ = nullptr; }
    void GetLastUserKey(CText* out) const override { out->AssignText(lastUserKey_); }
    int32_t GetLifeSpan() const { return lifeSpan_; }
    bool SetCountPending(bool wanted) { return countWanted_ = wanted; }
    // Hands the driver's error records to the request's error list; nothing without a request.
    void ReportDataSourceErrors();
    // The column number (from 1) of a result column by name, or 0 (result_array.cpp).
    uint32_t FindResultColumn(const char* qualifier, const char* table,
                              const char* column) override;

    // The result array lent for a fetch: the lender stores an empty array, makes the call that
    // fills it and takes it back (null) before it destroys the array. Never owned.
    void SetResultArray(Array* result) { result_ = result; }
    Array* GetResultArray() const { return result_; }

    TDataSourceStats* GetStatistics() const { return stats_; }
    uint32_t GetStatementsRun() const { return statementsRun_; }
    uint32_t GetErrorCount() const override { return errorCount_; }
    uint32_t GetCheckoutTick() const { return checkoutTick_; }
    uint32_t GetLastRunTick() const { return lastRunTick_; }
    uint32_t GetReleaseTick() const { return releaseTick_; }
    uint32_t GetCurrentRow() const { return currentRow_; }
    const CColumnCatalogArray& GetResultColumns() const { return resultColumns_; }
    const TTransaction& GetTransaction() const { return transaction_; }
    void SetTrimBlanks(bool trim) { trimBlanks_ = trim; }
    bool GetTrimBlanks() const { return trimBlanks_; }
    void SetNotifyRequest(bool notify) { notifyRequest_ = notify; }
    bool GetNotifyRequest() const { return notifyRequest_; }
    // Whole values: a value longer than the fetch buffer is fetched and stored whole instead of
    // being cut with a warning (the SQL window, result arrays that hold texts). Off by default,
    // so that the buffer bounds what one value costs.
    void SetWholeValues(bool whole) { wholeValues_ = whole; }
    bool GetWholeValues() const { return wholeValues_; }

protected:
    // Polls the pending execution until it is done: at once, then every millisecond, calling the
    // request's OnWait (0) on every pass.
    int16_t WaitForExecution();
    // Leaves a fetch warning of the current row (MakeFetchWarning): on the request's error list,
    // or without a request in *kept for GetLastError. At most kFetchWarningLimit per result, as
    // counted in *count; the last says that further ones are not listed.
    void LeaveFetchWarning(int32_t number, const char* state, const std::string& text,
                           uint32_t* count, std::deque<TErrorRecord>* kept);
    // Notes the failed commit or roll back and reports it on the request; without one the
    // caller reads GetLastError.
    void ReportTransactionFailure(int16_t code);
    // The request's database decimal character and its own (0 for none, and without a request).
    void ReadDecimalChars(char* databaseChar, char* requestChar) const;
    // Sets the primary-key flag of the first of the first `limit` records whose column name is
    // the key's (ASCII case ignored).
    static void MarkPrimaryKey(CColumnCatalogArray* columns, uint32_t limit, const char* key);
    // Expands a text through the request's meta tags (nothing without a request).
    void ExpandThroughRequest(CText* text);

    bool inUse_ = false;
    CData itemBuffer_;
    uint32_t itemBufferSize_ = 0;
    bool valid_ = true;
    TQueryThread* request_;
    TDataSourceStats* stats_ = nullptr;
    CText name_;
    CText host_;
    CText user_;
    CText password_;
    uint32_t currentRow_ = 0;
    int32_t totalRows_ = -1;
    bool countWanted_ = false;
    bool columnsDescribed_ = false;
    bool headingsPrepared_ = false;
    bool trimBlanks_ = true;
    CColumnCatalogArray resultColumns_;
    TBoundParamArray boundParams_;
    bool paramsUsed_ = false;
    Array* result_ = nullptr;
    // Names of the result columns as the driver described them (256-byte elements); made by the
    // kinds that have them.
    std::unique_ptr<CDynamicArray> resultColumnNames_;
    CText lastStatement_;
    TTransaction transaction_;
    bool notifyRequest_ = true;
    uint32_t statementsRun_ = 0;
    uint32_t errorCount_ = 0;
    uint32_t checkoutTick_ = 0;
    uint32_t lastRunTick_ = 0;
    CText lastUserKey_;
    bool enabled_ = true;
    int32_t lifeSpan_ = -1;
    uint32_t releaseTick_ = 0;
    uint32_t serviceValue_ = 0;
    bool wholeValues_ = false;
    int16_t lastTransactionResult_ = 0;
    // A value longer than the fetch buffer that FetchRow delivered whole: the row loop stores it
    // from here instead of the buffer (FetchRow's length then counts these bytes).
    std::string wholeValue_;
    bool wholeValueHeld_ = false;

private:
    // Read by the request that gives the source back while the pool may set it.
    std::atomic<bool> pooled_{false};
    // This source's connection is counted in the open-connection count.
    bool connectionCounted_ = false;
};

// Room of one described column name.
constexpr uint32_t kResultColumnNameSize = 256;

// The data source behind a seam pointer, or null when it is not one.
TDataSource* AsDataSource(IDataSource* source);

// Process-wide counters of open connections and running statements, with their peaks.
uint32_t GetOpenConnectionCount();
uint32_t GetPeakOpenConnectionCount();
uint32_t GetActiveStatementCount();
uint32_t GetPeakActiveStatementCount();

// Whether the kinds that can bind parameters do so (set at start; the studio clears it, so that
// its generators place values into the statement text).
bool GetBindParametersSwitch();
void SetBindParametersSwitch(bool on);

// The studio's exit: the shared pool of ODBC connections forgets its records (the driver
// connections themselves are left to the process's end).
void ForgetPooledOdbcConnections();
