/*
 * Holds the behaviour that data sources share: opening with retries, running statements, binding
 * parameters, ending transactions, reading result cells and keeping statistics. Operations that
 * depend on the database, such as Connect, Execute, PollExecution and Commit, have placeholder
 * bodies here, and the shared methods call them at fixed points. The usual course is
 * OpenConnection, AddBoundParameter as needed, ExecuteStatement, SetStartRow with GetResultValue,
 * and finally CloseConnection. Result codes are 16-bit with 0 for success, and details go to
 * request_, which may be null. The process-wide counters are atomics, while the object's own
 * fields are used without a lock here.
 */
#include "data/data_source.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>

#include "data/direct_dbms_generator.h"
#include "engine/date_time.h"
#include "engine/monotonic_clock.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "engine/variable.h"

namespace {

std::atomic<uint32_t> gOpenConnections{0};
std::atomic<uint32_t> gPeakOpenConnections{0};
std::atomic<uint32_t> gActiveStatements{0};
std::atomic<uint32_t> gPeakActiveStatements{0};
std::atomic<bool> gBindParameters{true};

// Lifts the peak without a lock. When another thread changes it first, the failed exchange reloads
// seen and the test is made again: with a peak of 5 and a value of 7, a rival's 8 ends the loop
// and stays, so the peak never goes down.
void RaisePeak(std::atomic<uint32_t>& peak, uint32_t value) {
    uint32_t seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

uint32_t NowTick() {
    // Only the low 32 bits are kept, so the values wrap around; the distance between two of them
    // has to be taken in unsigned 32-bit arithmetic to stay right across the wrap.
    return static_cast<uint32_t>(GetCoarseTicks64());
}

}  // namespace

uint32_t GetOpenConnectionCount() {
    return gOpenConnections.load();
}

uint32_t GetPeakOpenConnectionCount() {
    return gPeakOpenConnections.load();
}

uint32_t GetActiveStatementCount() {
    return gActiveStatements.load();
}

uint32_t GetPeakActiveStatementCount() {
    return gPeakActiveStatements.load();
}

bool GetBindParametersSwitch() {
    return gBindParameters.load();
}

void SetBindParametersSwitch(bool on) {
    gBindParameters.store(on);
}

// AddBoundParameter falls back on this when the caller gives a column size of 0, and on
// DecimalDigitsForType in the same way. Type codes not listed get 254 and no decimal digits.
uint32_t ColumnSizeForType(uint32_t typeCode) {
    if (typeCode == kColumnDecimal || typeCode == kColumnDouble || typeCode == kColumnFloat) {
        return 15;
    }
    if (typeCode == kColumnLong || typeCode == kColumnRowId || typeCode == kColumnShort) {
        return 10;
    }
    return 254;
}

uint32_t DecimalDigitsForType(uint32_t typeCode) {
    if (typeCode == kColumnDecimal || typeCode == kColumnDouble || typeCode == kColumnFloat) {
        return 2;
    }
    return 0;
}

TDataSource* AsDataSource(IDataSource* source) {
    return dynamic_cast<TDataSource*>(source);
}

TDataSource::TBoundParamArray::~TBoundParamArray() {
    DeleteAll();
}

void TDataSource::TBoundParamArray::DeleteObject(void* object) {
    // The array hands over an untyped pointer, and the cast is what lets the destructor of
    // TBoundParameter run. Elements must have been made with new as that type, as
    // AddBoundParameter does.
    delete static_cast<TBoundParameter*>(object);
}

TDataSource::TDataSource(TQueryThread* request, const CText* name, const CText* host)
    : request_(request), releaseTick_(NowTick()) {
    if (name != nullptr) {
        name_.AssignText(*name);
    }
    if (host != nullptr) {
        host_.AssignText(*host);
    }
    TServerContext* server = request != nullptr ? request->GetServerContext() : nullptr;
    if (server != nullptr) {
        // Computed in 64 bits and capped, so a large setting cannot overflow into a negative span.
        // A setting of 2 gives 7200; from 596524 on, the product passes 2147483647 and the cap
        // applies. Without a server context the span keeps its initial value.
        const int64_t ticks = static_cast<int64_t>(server->GetDataSourceLife()) * 3600;
        lifeSpan_ = ticks > std::numeric_limits<int32_t>::max()
                        ? std::numeric_limits<int32_t>::max()
                        : static_cast<int32_t>(ticks);
    }
}

TDataSource::~TDataSource() {
    resultColumnNames_.reset();
    boundParams_.DeleteAll();
}

// --- Primitive slots: the base has none of these operations ---

int16_t TDataSource::Connect(bool) {
    return kDataSourceOk;
}

int16_t TDataSource::Disconnect(uint32_t) {
    return kDataSourceOk;
}

int16_t TDataSource::Execute(CText*) {
    return kDataSourceOk;
}

int16_t TDataSource::ExecuteCountQuery(CText*) {
    return kDataSourceOk;
}

int16_t TDataSource::Commit() {
    return kDataSourceOk;
}

int16_t TDataSource::Rollback() {
    return kDataSourceOk;
}

int16_t TDataSource::PollExecution() {
    return kDataSourceOk;
}

int16_t TDataSource::FetchRow(char*, uint32_t, int32_t*) {
    return kDataSourceGeneralError;
}

bool TDataSource::IsEndOfData() {
    return true;
}

bool TDataSource::DataSourceExists(CText*) {
    return true;
}

int16_t TDataSource::ReadCountResult() {
    totalRows_ = -1;
    return kDataSourceOk;
}

void TDataSource::RecordAffectedRows(int16_t) {
    // Marks the parameters as spent but leaves them in place, so output values can still be read
    // after the run. The next AddBoundParameter or ExecuteStatement clears them.
    paramsUsed_ = true;
}

// --- Shared slots ---

void TDataSource::NoteError(int16_t code) {
    if (code == 0) {
        return;
    }
    ++errorCount_;
    if (stats_ != nullptr) {
        stats_->AddError();
    }
}

void TDataSource::ReformatDateTime(CText* value, CText* inputFormat, CText* outputFormat) {
    if (value == nullptr || inputFormat == nullptr || outputFormat == nullptr || value->IsEmpty() ||
        inputFormat->IsEmpty() || outputFormat->IsEmpty()) {
        return;
    }
    struct tm when {};
    // A value that does not read as a date in the input format stays as it is rather than
    // becoming a made-up date.
    if (ParseDateTimeText(value->GetString(), inputFormat->GetString(), when) == nullptr) {
        return;
    }
    char buffer[255];
    const size_t written = std::strftime(buffer, sizeof buffer, outputFormat->GetString(), &when);
    value->AssignBytes(buffer, static_cast<uint32_t>(written));
}

void TDataSource::SetStatisticsFlag(bool on) {
    if (stats_ != nullptr) {
        stats_->SetStatisticsFlag(on);
    }
}

bool TDataSource::GetStatisticsFlag() {
    return stats_ != nullptr && stats_->GetStatisticsFlag();
}

// Indexes start at 0. Input parameters answer false because they carry nothing back from the
// statement; out may be null when the caller only wants to know whether there is an output value.
bool TDataSource::GetBoundParameterValue(uint32_t index, CText* out) {
    if (index >= boundParams_.GetCount()) {
        return false;
    }
    const TBoundParameter* parameter = boundParams_.ParameterAt(index);
    if (parameter == nullptr || parameter->direction == TBoundParameter::kInput) {
        return false;
    }
    if (out != nullptr) {
        out->AssignText(parameter->value);
    }
    return true;
}

int32_t TDataSource::GetBoundParameterCount() {
    return static_cast<int32_t>(boundParams_.GetCount());
}

void TDataSource::ClearBoundParameters() {
    boundParams_.DeleteAll();
    paramsUsed_ = false;
}

// checkoutTick_ is stamped only while it is 0, so it keeps the time of the first checkout through
// later releases until CloseConnection resets it; releaseTick_ moves with each release. The
// request pointer is dropped on release, so a source that is not in use holds no pointer to a
// request that may be gone.
void TDataSource::SetInUse(bool inUse, TQueryThread* request) {
    if (!inUse) {
        releaseTick_ = NowTick();
    } else if (checkoutTick_ == 0) {
        checkoutTick_ = NowTick();
    }
    inUse_ = inUse;
    request_ = inUse ? request : nullptr;
}

bool TDataSource::IsMosselSQL() {
    return false;
}

bool TDataSource::IsBrantwoodSQL() {
    return false;
}

bool TDataSource::IsAccess() {
    return false;
}

bool TDataSource::IsMicrosoftSQLServer() {
    return false;
}

bool TDataSource::IsSQLServer() {
    return false;
}

bool TDataSource::IsOracle() {
    return false;
}

bool TDataSource::IsFileMakerPro() {
    return false;
}

bool TDataSource::IsConnectionIdle() {
    return true;
}

// Checks the name, the item buffer and the status record before it connects. retries counts the
// further attempts, so 3 allows up to four calls of Connect, each with the transaction state read
// once beforehand.
int16_t TDataSource::OpenConnection(int32_t retries, uint32_t waitArgument) {
    if (!DataSourceExists(&name_)) {
        return kDataSourceNotFound;
    }
    if (itemBufferSize_ == 0 && SetItemBufferSize(kDefaultItemBufferSize) != 0) {
        return kDataSourceLocalFailure;
    }
    if (request_ != nullptr && stats_ == nullptr && enabled_) {
        TServerContext* server = request_->GetServerContext();
        if (server != nullptr) {
            CText kindName;
            GetKindName(&kindName);
            stats_ = server->FindDataSourceStatus(name_, user_, password_, kindName);
        }
    }
    const bool inTransaction = IsInTransaction();
    int16_t result = Connect(inTransaction);
    auto refused = [](int16_t code) {
        return code == kDataSourceCannotOpenDatabase || code == kDataSourceBadLogin;
    };
    if (refused(result)) {
        // A database that cannot be opened or a bad login does not get better by retrying.
        return result;
    }
    while (result != 0 && retries > 0) {
        if (request_ != nullptr) {
            request_->OnConnectRetry(static_cast<int32_t>(waitArgument));
            // Cleared before the next attempt, so a connection that succeeds on a later try does
            // not leave the earlier failures on the request.
            request_->ClearErrors();
        }
        result = Connect(inTransaction);
        --retries;
        if (refused(result)) {
            break;
        }
    }
    if (result != 0) {
        NoteError(result);
    } else {
        // The flag keeps a source that is opened twice without a close from being counted twice,
        // and lets CloseConnection take back only what was added here.
        if (!connectionCounted_) {
            gOpenConnections.fetch_add(1);
            connectionCounted_ = true;
        }
        if (stats_ != nullptr) {
            CText display;
            GetDisplayName(&display);
            if (!host_.IsEmpty()) {
                display.AppendString(", ");
                display.AppendText(host_);
            }
            stats_->SetDisplayText(&display);
        }
    }
    RaisePeak(gPeakOpenConnections, gOpenConnections.load());
    return result;
}

int16_t TDataSource::CloseConnection(uint32_t flag) {
    const int16_t result = Disconnect(flag);
    // A failed disconnect leaves the count, its flag and checkoutTick_ as they were, so the
    // connection still counts as open.
    if (result != 0) {
        NoteError(result);
        return result;
    }
    if (connectionCounted_) {
        gOpenConnections.fetch_sub(1);
        connectionCounted_ = false;
    }
    checkoutTick_ = 0;
    return result;
}

bool TDataSource::IsConnectionValid() {
    return valid_;
}

// Turns a polled operation into a blocking one; the code 1 means it is still running. The first
// repeat comes without a pause, so a short statement is not held up, and later ones sleep 1 ms
// before polling. OnWait is called in each round, which gives the request control while the
// statement runs.
int16_t TDataSource::WaitForExecution() {
    int16_t result = PollExecution();
    bool first = true;
    while (result == 1) {
        if (!first) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        first = false;
        if (request_ != nullptr) {
            request_->OnWait(0);
        }
        result = PollExecution();
    }
    return result;
}

// Runs one statement to its end. The count of active statements goes up at the top and down at the
// bottom, so an early return added in between would leave it one too high for the rest of the
// process.
int16_t TDataSource::ExecuteStatement(CText* statement) {
    RaisePeak(gPeakActiveStatements, gActiveStatements.fetch_add(1) + 1);
    // Drops the parameters of the previous run. Those added since then survive, because
    // AddBoundParameter has already cleared the old set and reset paramsUsed_.
    if (paramsUsed_) {
        ClearBoundParameters();
    }
    ResetResults();
    const uint64_t start = GetCoarseTicks64();
    if (request_ != nullptr) {
        request_->GetUserKey(&lastUserKey_);
    }
    int16_t result = Execute(statement);
    if (result == 0) {
        result = WaitForExecution();
    }
    const uint64_t end = GetCoarseTicks64();
    lastRunTick_ = static_cast<uint32_t>(end);
    if (result != 0 && result != kDataSourceNoData) {
        NoteError(result);
        // After a timeout the source's own error records are not collected; the request gets just
        // the code.
        if (result != kDataSourceTimedOut) {
            ReportDataSourceErrors();
        }
        if (request_ != nullptr) {
            request_->ReportError(result);
        }
    }
    // A statement without data is a normal outcome: it was neither counted nor reported as an
    // error above, and the caller sees 0.
    if (result == kDataSourceNoData) {
        result = 0;
    }
    ++statementsRun_;
    if (stats_ != nullptr) {
        stats_->RecordQueryTime(ElapsedMilliseconds(start, end));
    }
    RecordAffectedRows(result);
    gActiveStatements.fetch_sub(1);
    return result;
}

int16_t TDataSource::RunCountQuery(CText* statement) {
    // Resetting the total first keeps a failed count query from leaving the total of an earlier
    // one behind.
    totalRows_ = -1;
    const uint64_t start = GetCoarseTicks64();
    const int16_t result = ExecuteCountQuery(statement);
    ++statementsRun_;
    if (stats_ != nullptr) {
        stats_->RecordQueryTime(ElapsedMilliseconds(start, GetCoarseTicks64()));
    }
    if (result == kDataSourceGeneralError || result == kDataSourceTimedOut) {
        ++errorCount_;
        if (stats_ != nullptr) {
            stats_->AddError();
        }
    }
    return result;
}

int16_t TDataSource::GetResultValue(uint32_t column, CText* out) {
    if (out != nullptr) {
        out->Clear();
    }
    // With no current row the answer is an empty text and success, even for a column that does not
    // exist, since this test comes first. Columns count from 1: in a result of three columns, 0
    // and 4 are refused.
    if (currentRow_ == 0) {
        return kDataSourceOk;
    }
    if (column < 1 || result_ == nullptr || column > result_->GetColumns()) {
        return kDataSourceBadColumn;
    }
    const char* bytes = nullptr;
    uint32_t length = 0;
    if (out != nullptr && result_->GetElementDataAndLength(currentRow_, column, &bytes, &length)) {
        out->AssignBytes(bytes, length);
    }
    return kDataSourceOk;
}

int16_t TDataSource::SelectDatabase(CText*) {
    return kDataSourceOk;
}

void TDataSource::SetMaxRows(CText*, CText*) {}

int16_t TDataSource::CommitAndWait(bool force) {
    // Inside a transaction a plain call does nothing and succeeds, which leaves the work pending
    // until EndTransaction calls with force set.
    if (IsInTransaction() && !force) {
        return kDataSourceOk;
    }
    int16_t result = Commit();
    if (result == 0) {
        result = WaitForExecution();
    }
    if (result == kDataSourceGeneralError) {
        ReportDataSourceErrors();
    }
    return result;
}

int16_t TDataSource::RollbackAndWait() {
    int16_t result = Rollback();
    if (result == 0) {
        result = WaitForExecution();
    }
    if (result == kDataSourceGeneralError) {
        ReportDataSourceErrors();
    }
    return result;
}

void TDataSource::GetNullLiteral(CText*) {}

void TDataSource::ResetResults() {
    currentRow_ = 0;
    headingsPrepared_ = false;
    columnsDescribed_ = false;
    resultColumns_.RemoveAll();
}

bool TDataSource::IsInTransaction() {
    return transaction_.IsActive();
}

void TDataSource::BeginTransaction(uint8_t, uint32_t) {}

// Returns whether there was a transaction to end, not whether it was committed; the outcome is in
// lastTransactionResult_, with 0 for success. If commit and rollback both fail, the commit's code
// is kept there, though both are reported.
bool TDataSource::EndTransaction(bool commit) {
    if (!IsInTransaction()) {
        return false;
    }
    lastTransactionResult_ = 0;
    int16_t rolledBack = kDataSourceOk;
    if (commit) {
        const int16_t committed = CommitAndWait(true);
        if (committed != 0) {
            lastTransactionResult_ = committed;
            ReportTransactionFailure(committed);
            // Leaving transaction mode may switch auto-commit on, which would commit the work
            // after all.
            rolledBack = RollbackAndWait();
        }
    } else {
        rolledBack = RollbackAndWait();
    }
    if (rolledBack != 0) {
        if (lastTransactionResult_ == 0) {
            lastTransactionResult_ = rolledBack;
        }
        ReportTransactionFailure(rolledBack);
        // Whatever the connection still holds must never be committed by a later user. The
        // transaction ends first: closing a connection inside one rolls it back again.
        transaction_.End();
        CloseConnection(0);
        return true;
    }
    // Reached only when the commit or the rollback has succeeded, so no work is pending when the
    // connection leaves transaction mode.
    EndTransactionMode();
    transaction_.End();
    return true;
}

void TDataSource::ReportTransactionFailure(int16_t code) {
    NoteError(code);
    if (request_ != nullptr) {
        // The kind's own records went to the request already (CommitAndWait, RollbackAndWait).
        request_->ReportError(code);
    }
}

void TDataSource::EndTransaction(uint8_t commit) {
    // The comparison gives a bool, which picks the other overload; passing commit itself would
    // call this function again without end.
    EndTransaction(commit != 0);
}

bool TDataSource::EndTransactionMode() {
    return true;
}

void TDataSource::BeginTransactionMode() {}

int16_t TDataSource::SetStartRow(uint32_t row) {
    // Row 0 passes and puts the position before the first row. In a result of 10 rows, 10 is
    // accepted, while 11 gives kDataSourceNoData and leaves currentRow_ unchanged.
    if (result_ == nullptr || row > result_->GetRows()) {
        return kDataSourceNoData;
    }
    currentRow_ = row;
    return kDataSourceOk;
}

int32_t TDataSource::GetResultColumnCount() {
    return result_ != nullptr ? static_cast<int32_t>(result_->GetColumns()) : 0;
}

void TDataSource::AddBoundVariable(const CText& name, const CText& scope, const CText& value) {
    auto* custom = request_ != nullptr
                       ? dynamic_cast<TSQLCustomGenerator*>(request_->GetCurrentGenerator())
                       : nullptr;
    // Variables are kept only by a TSQLCustomGenerator; under another current generator the call
    // has no effect.
    if (custom == nullptr) {
        return;
    }
    auto desc = std::make_unique<TSQLCustomGenerator::TVarDesc>();
    desc->name.AssignText(name);
    desc->scope.AssignText(scope);
    desc->value.AssignText(value);
    // Ownership passes to the array only once it has taken the pointer; on a negative index desc
    // still holds the object and frees it.
    if (custom->GetVarDescs().AddObject(desc.get()) >= 0) {
        desc.release();
    }
}

bool TDataSource::AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction,
                                    uint32_t columnSize, uint32_t decimalDigits, CText* name) {
    if (paramsUsed_) {
        ClearBoundParameters();
    }
    // An empty value is refused instead of bound, so the caller has to look at the result: false
    // means that no parameter was added.
    if (value == nullptr || value->IsEmpty()) {
        return false;
    }
    auto parameter = std::make_unique<TBoundParameter>();
    parameter->value.AssignText(*value);
    parameter->typeCode = typeCode;
    parameter->direction = direction;
    parameter->columnSize = columnSize != 0 ? columnSize : ColumnSizeForType(typeCode);
    parameter->decimalDigits = decimalDigits != 0 ? decimalDigits : DecimalDigitsForType(typeCode);
    if (name != nullptr) {
        parameter->name.AssignText(*name);
    }
    // The extra 1 is for the decimal point. With both sizes defaulted, a kColumnDouble needs 15 +
    // 2 + 1 = 18 characters, and 19 are reserved. A value already longer than room is left as it
    // is.
    uint32_t room = parameter->columnSize;
    if (parameter->decimalDigits != 0) {
        room += parameter->decimalDigits + 1;
    }
    // Room for an output value of the declared size.
    if (room != 0 && parameter->value.GetLength() <= room) {
        parameter->value.Reserve(room + 1);
    }
    if (boundParams_.AddObject(parameter.get()) < 0) {
        return false;
    }
    parameter.release();
    return true;
}

void TDataSource::FormatDateLiteral(CText*, CText*) {}

void TDataSource::FormatTimeLiteral(CText*, CText*) {}

void TDataSource::FormatTimestampLiteral(CText*, CText*) {}

void TDataSource::ConvertDecimalChar(CText*, CText*) {}

void TDataSource::GetKindName(CText* out) {
    if (out != nullptr) {
        out->Clear();
    }
}

uint32_t TDataSource::GetKindCode() {
    return kDataSourceKindNone;
}

void TDataSource::GetDisplayName(CText* out) {
    if (out != nullptr) {
        out->Clear();
    }
}

int16_t TDataSource::GetLastError(TErrorRecord*) {
    // A non-zero answer means that no record is left, and ReportDataSourceErrors relies on it to
    // stop. A kind with records of its own must hand out each one once and then fail, or that loop
    // would not end.
    return kDataSourceGeneralError;
}

int32_t TDataSource::GetResultRowCount() {
    // -1 tells the lack of a result apart from a result with 0 rows.
    return result_ != nullptr ? static_cast<int32_t>(result_->GetRows()) : -1;
}

int32_t TDataSource::GetTotalRowCount() {
    return totalRows_;
}

uint32_t TDataSource::GetStartRow() {
    return currentRow_;
}

int32_t TDataSource::GetTableCatalog(CTableCatalogArray*, const char*) {
    return 0;
}

int32_t TDataSource::GetColumnCatalog(TTableCatalogRec*, CColumnCatalogArray*) {
    return 0;
}

int32_t TDataSource::DescribeResultColumns(CColumnCatalogArray*) {
    return 0;
}

bool TDataSource::IsConnected() {
    return false;
}

bool TDataSource::IsEnabled() {
    return enabled_;
}

// --- Seams and non-virtual operations ---

void TDataSource::ExpandThroughRequest(CText* text) {
    if (request_ != nullptr) {
        request_->ExpandMetaTags(text, {.displayText = 1});
    }
}

// Tags are expanded in the copy handed out, while host_ keeps the raw text, so the next request
// gets an expansion of its own.
void TDataSource::GetHost(CText& out) {
    out.AssignText(host_);
    ExpandThroughRequest(&out);
}

// The name is as the action gave it: expanded there when pass-through allows it, so what a
// request put into it is never run as tags here.
void TDataSource::GetDataSourceName(CText& out) {
    out.AssignText(name_);
}

void TDataSource::SetLogin(const CText& userName, const CText& password) {
    user_.AssignText(userName);
    password_.AssignText(password);
}

void TDataSource::GetLogin(CText& userName, CText& password) {
    userName.AssignText(user_);
    password.AssignText(password_);
}

uint16_t TDataSource::SetDatabase(const CText& database) {
    CText name(database);
    return static_cast<uint16_t>(SelectDatabase(&name));
}

int16_t TDataSource::SetItemBufferSize(uint32_t size) {
    if (size == itemBufferSize_) {
        return 0;
    }
    // itemBufferSize_ changes only after Reserve has succeeded, so a failure leaves the old size
    // standing and a later call with the same size tries again.
    if (!itemBuffer_.Reserve(size)) {
        return kDataSourceLocalFailure;
    }
    itemBufferSize_ = size;
    return 0;
}

void TDataSource::ReportDataSourceErrors() {
    if (request_ == nullptr) {
        return;
    }
    for (;;) {
        TErrorRecord record;
        if (GetLastError(&record) != 0) {
            return;
        }
        request_->AddError(record);
    }
}

// Warnings beyond kFetchWarningLimit are dropped, and the last one let through says so in its
// text. count must not be null, and kept must be valid when there is no request, because the
// record is stored there instead of being reported.
void TDataSource::LeaveFetchWarning(int32_t number, const char* state, const std::string& text,
                                    uint32_t* count, std::deque<TErrorRecord>* kept) {
    if (*count >= kFetchWarningLimit) {
        return;
    }
    ++*count;
    std::string message = text;
    if (*count == kFetchWarningLimit) {
        message += " (further changed values of this result are not listed)";
    }
    const TErrorRecord record = MakeFetchWarning(number, state, currentRow_, message);
    if (request_ != nullptr) {
        request_->AddError(record);
    } else {
        kept->push_back(record);
    }
}

// Gives the first byte of each configured character, or 0 when there is no request or the setting
// is empty, so callers have to treat 0 as no character known.
void TDataSource::ReadDecimalChars(char* databaseChar, char* requestChar) const {
    *databaseChar = 0;
    *requestChar = 0;
    if (request_ == nullptr) {
        return;
    }
    CText character;
    request_->GetDBDecimalChar(&character);
    *databaseChar = character.IsEmpty() ? 0 : character.GetString()[0];
    request_->GetDecimalChar(&character);
    *requestChar = character.IsEmpty() ? 0 : character.GetString()[0];
}

// Looks at no more than limit records, capped by the array's own count, and stops at the first
// match without regard to ASCII case. A key that matches no column changes nothing.
void TDataSource::MarkPrimaryKey(CColumnCatalogArray* columns, uint32_t limit, const char* key) {
    const uint32_t count = std::min(limit, columns->GetCount());
    for (uint32_t i = 0; i < count; ++i) {
        auto* record = static_cast<TColumnCatalogRec*>(columns->ElementAt(i));
        if (AsciiCompareNoCase(record->column, key) == 0) {
            record->primaryKey = 1;
            return;
        }
    }
}

// Packs the warning into the common error record: number2 carries the row and message2 the state,
// so readers of the record must look for them there.
TErrorRecord MakeFetchWarning(int32_t number, const char* state, uint32_t row,
                              const std::string& text) {
    TErrorRecord record;
    record.errorClass = kErrorClassDBMS;
    record.number1 = number;
    record.number2 = static_cast<int32_t>(row);
    SetErrorText(record.message1, text.c_str());
    SetErrorText(record.message2, state);
    return record;
}
