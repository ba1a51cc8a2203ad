// TODBCDataSource: running statements and reading their results column by column.

#include "data/odbc_data_source.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "base/utf8_windows1252.h"
#include "data/internal/odbc_shared.h"
#include "data/literal_formats.h"
#include "engine/query_thread.h"
#include "engine/variable.h"
#include "foundation/log.h"
#include "model/action_kind.h"
#include "model/query_specification.h"

using odbc_internal::CountFetchEnded;
using odbc_internal::CountFetchStarted;
using odbc_internal::SqlText;
using odbc_internal::StrOf;
using odbc_internal::Succeeded;

namespace {

// Results now being fetched, over all ODBC data sources. A source adds itself at most once,
// because FetchResults and ResetResults test fetchCounted_ before they touch the count.
std::atomic<uint32_t> gActiveFetches{0};
// Only ever raised, through RaisePeak; the end of a fetch leaves it as it is.
std::atomic<uint32_t> gPeakActiveFetches{0};

// The version-3 numbers of date, time and timestamp. The type tests below accept them beside the
// version-2 ones, so a column described either way is read as a structure and formatted.
constexpr int16_t kSqlTypeDateV3 = 91;
constexpr int16_t kSqlTypeTimeV3 = 92;
constexpr int16_t kSqlTypeTimestampV3 = 93;

// The first piece of a character or binary value read by FetchRow.
constexpr uint32_t kFirstPieceSize = 256;

// How many bytes of the UTF-8 text make its first `characters` characters, as
// WriteWindows1252OfUtf8 reads them (a sequence that is not UTF-8 is one).
size_t Utf8BytesOfCharacters(const char* bytes, size_t length, size_t characters) {
    // Bytes below 0x80 are one character each and need no decoding. For the bytes 61 C3 A9 62 and
    // two characters the answer is 3: one byte for the first, two for the second. A text with
    // fewer characters than asked answers its whole length.
    size_t at = 0;
    for (size_t counted = 0; at < length && counted < characters; ++counted) {
        size_t taken = 1;
        if (static_cast<uint8_t>(bytes[at]) >= 0x80) {
            DecodeUtf8(bytes + at, length - at, &taken);
        }
        at += taken;
    }
    return at;
}

// A failed exchange loads the present peak into seen, so the loop ends once the value is stored or
// another thread has stored one as high. With value 5 and seen 3, a peak of 7 set meanwhile fails
// the exchange, seen becomes 7 and the 7 stays.
void RaisePeak(std::atomic<uint32_t>& peak, uint32_t value) {
    uint32_t seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

bool IsDateType(int16_t sqlType) {
    return sqlType == SQL_DATE || sqlType == kSqlTypeDateV3;
}

bool IsTimeType(int16_t sqlType) {
    return sqlType == SQL_TIME || sqlType == kSqlTypeTimeV3;
}

bool IsTimestampType(int16_t sqlType) {
    return sqlType == SQL_TIMESTAMP || sqlType == kSqlTypeTimestampV3;
}

// The types whose fetched text may hold a decimal character for FetchRow to replace. Integers are
// left out because their text has none, and character columns because a point in them is ordinary
// text.
bool IsNumericType(int16_t sqlType) {
    return sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL || sqlType == SQL_FLOAT ||
           sqlType == SQL_REAL || sqlType == SQL_DOUBLE;
}

bool IsBinaryType(int16_t sqlType) {
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

// The parts go through a plain text such as "2024-3-7", without leading zeros, which
// FormatThroughText turns into the wanted format. The longest text the 16-bit members can give is
// 18 characters, well inside the 64 bytes.
uint32_t FormatDateParts(const SQL_DATE_STRUCT& date, char* buffer, uint32_t size,
                         const CText& format) {
    char text[64];
    std::snprintf(text, sizeof text, "%d-%d-%d", date.year, date.month, date.day);
    return FormatThroughText(text, FormatDateText, buffer, size, format);
}

// Takes the same road as a date; 9:05 gives "9:5:0.0", whose last part is a zero fraction.
uint32_t FormatTimeParts(const SQL_TIME_STRUCT& time, char* buffer, uint32_t size,
                         const CText& format) {
    char text[64];
    std::snprintf(text, sizeof text, "%d:%d:%d.0", time.hour, time.minute, time.second);
    return FormatThroughText(text, FormatTimeText, buffer, size, format);
}

// The text ends in a fixed ".0": the fraction member of the structure is not read, so formatted
// timestamps are exact to the second.
uint32_t FormatTimestampParts(const SQL_TIMESTAMP_STRUCT& stamp, char* buffer, uint32_t size,
                              const CText& format) {
    char text[96];
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d.0", stamp.year, stamp.month, stamp.day,
                  stamp.hour, stamp.minute, stamp.second);
    return FormatThroughText(text, FormatTimestampText, buffer, size, format);
}

}  // namespace

// ---- Process-wide ----

namespace odbc_internal {

void CountFetchStarted() {
    // fetch_add answers the count before the addition, so 1 is added again: a third fetch gets 2
    // back and offers 3 as the peak.
    RaisePeak(gPeakActiveFetches, gActiveFetches.fetch_add(1) + 1);
}

void CountFetchEnded() {
    // Must follow exactly one CountFetchStarted. The counter is unsigned, so one call too many at
    // zero would wrap it to a huge number.
    gActiveFetches.fetch_sub(1);
}

}  // namespace odbc_internal

uint32_t GetActiveFetchCount() {
    return gActiveFetches.load();
}

uint32_t GetPeakActiveFetchCount() {
    return gPeakActiveFetches.load();
}

uint32_t FormatDateValue(char* buffer, uint32_t size, const CText& format) {
    SQL_DATE_STRUCT date;
    // A buffer too small for the driver's structure cannot hold one, so nothing is read or written
    // and the length is 0.
    if (buffer == nullptr || size < sizeof date) {
        return 0;
    }
    // The structure is copied out first because its text is written over the same bytes. The copy
    // also means the character buffer needs no particular alignment.
    std::memcpy(&date, buffer, sizeof date);
    return FormatDateParts(date, buffer, size, format);
}

uint32_t FormatTimeValue(char* buffer, uint32_t size, const CText& format) {
    SQL_TIME_STRUCT time;
    if (buffer == nullptr || size < sizeof time) {
        return 0;
    }
    std::memcpy(&time, buffer, sizeof time);
    return FormatTimeParts(time, buffer, size, format);
}

uint32_t FormatTimestampValue(char* buffer, uint32_t size, const CText& format) {
    SQL_TIMESTAMP_STRUCT stamp;
    if (buffer == nullptr || size < sizeof stamp) {
        return 0;
    }
    std::memcpy(&stamp, buffer, sizeof stamp);
    return FormatTimestampParts(stamp, buffer, size, format);
}

// ---- Statements ----

int16_t TODBCDataSource::BindParameters(SQLHSTMT statement) {
    const uint32_t count = boundParams_.GetCount();
    // The driver keeps the addresses given to SQLBindParameter and uses them when the statement
    // runs. Both vectors therefore get their full size before the first bind and must not be
    // resized until execution has ended and the output values are read; growing them in the loop
    // would move elements already bound.
    lengthIndicators_.assign(count, 0);
    parameterTexts_.assign(count, std::string());
    for (uint32_t i = 0; i < count; ++i) {
        TBoundParameter* parameter = boundParams_.ParameterAt(i);
        if (parameter == nullptr) {
            return kDataSourceGeneralError;
        }
        const SQLSMALLINT direction =
            parameter->direction == TBoundParameter::kInputOutput ? SQL_PARAM_INPUT_OUTPUT
            : parameter->direction == TBoundParameter::kOutput    ? SQL_PARAM_OUTPUT
                                                                  : SQL_PARAM_INPUT;
        // A type code without a case below goes as VARCHAR. Numbers, dates and times are also
        // handed over as character text, and the driver converts them to the SQL type named here;
        // only the three binary types change the C type as well.
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLSMALLINT cType = SQL_C_CHAR;
        switch (parameter->typeCode) {
            case kColumnText:
                sqlType = SQL_CHAR;
                break;
            case kColumnDouble:
                sqlType = SQL_FLOAT;
                break;
            case kColumnDecimal:
                sqlType = SQL_NUMERIC;
                break;
            case kColumnLong:
                sqlType = SQL_INTEGER;
                break;
            case kColumnDate:
                sqlType = SQL_DATE;
                break;
            case kColumnTime:
                sqlType = SQL_TIME;
                break;
            case kColumnTimestamp:
                sqlType = SQL_TIMESTAMP;
                break;
            case kColumnLongChar:
                sqlType = SQL_LONGVARCHAR;
                break;
            case kColumnWideChar:
                sqlType = SQL_WCHAR;
                break;
            case kColumnWideVarChar:
                sqlType = SQL_WVARCHAR;
                break;
            case kColumnWideLongChar:
                sqlType = SQL_WLONGVARCHAR;
                break;
            case kColumnBinary:
                sqlType = SQL_BINARY;
                cType = SQL_C_BINARY;
                break;
            case kColumnVarBinary:
                sqlType = SQL_VARBINARY;
                cType = SQL_C_BINARY;
                break;
            case kColumnLongBinary:
                sqlType = SQL_LONGVARBINARY;
                cType = SQL_C_BINARY;
                break;
            default:
                break;
        }
        // Character values go in the driver's encoding, from a copy with room for what an
        // output or in/out parameter may bring back.
        std::string& text = parameterTexts_[i];
        // A binary value is bound in the parameter's own storage, so the driver reads from it and
        // writes to it directly. For character values the pointer, capacity and length are all
        // replaced in the block below.
        void* valueBuffer = parameter->value.GetString();
        SQLLEN capacity = static_cast<SQLLEN>(parameter->value.GetCapacity());
        SQLLEN& indicator = lengthIndicators_[i];
        indicator = static_cast<SQLLEN>(parameter->value.GetCharCount());
        if (cType == SQL_C_CHAR) {
            DriverText(parameter->value, &text);
            // The length is taken after the conversion and before the buffer is enlarged: it must
            // count the bytes the driver will read, which on the UTF-8 road can be more than the
            // parameter's own.
            indicator = static_cast<SQLLEN>(text.size());
            // A capacity of 10 with a 4-byte text gives 31 bytes on the UTF-8 road and 11 on the
            // code page road, the last one for the terminator. The minimum of 1 gives even an
            // empty parameter a buffer.
            const size_t room = std::max<size_t>(parameter->value.GetCapacity(), 1);
            // UTF-8 needs up to three bytes for one Windows-1252 byte.
            text.resize(std::max(text.size(), room * (textRoad_ == TODBCTextRoad::kUtf8 ? 3 : 1)) +
                        1);
            // Taken only after the resize, which may move the text's storage.
            valueBuffer = text.data();
            capacity = static_cast<SQLLEN>(text.size());
        }
        SQLULEN columnSize = parameter->columnSize;
        const bool growing = sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR ||
                             sqlType == SQL_LONGVARBINARY || sqlType == SQL_WLONGVARCHAR;
        // For these types a value longer than the declared size raises the size: declared 10 with
        // 25 bytes is bound as 25. The other types keep the size they were declared with.
        if (growing && static_cast<SQLULEN>(indicator) > columnSize) {
            columnSize = static_cast<SQLULEN>(indicator);
        }
        // Parameters are numbered from 1. The indicator is passed by address: the driver reads the
        // input length there and puts the returned length or SQL_NULL_DATA in the same element,
        // where ReadOutputParameters looks for it.
        const SQLRETURN rc = SQLBindParameter(
            statement, static_cast<SQLUSMALLINT>(i + 1), direction, cType, sqlType, columnSize,
            static_cast<SQLSMALLINT>(parameter->decimalDigits), valueBuffer, capacity, &indicator);
        if (!Succeeded(rc)) {
            return kDataSourceGeneralError;
        }
    }
    return kDataSourceOk;
}

void TODBCDataSource::ReadOutputParameters() {
    // Runs only once execution has finished, since the driver fills the buffers until then. The
    // smaller of the two counts keeps a parameter added after the last bind from being looked up
    // without an indicator.
    const uint32_t count = std::min<uint32_t>(boundParams_.GetCount(),
                                              static_cast<uint32_t>(lengthIndicators_.size()));
    for (uint32_t i = 0; i < count; ++i) {
        TBoundParameter* parameter = boundParams_.ParameterAt(i);
        if (parameter == nullptr || parameter->direction == TBoundParameter::kInput) {
            continue;
        }
        const SQLLEN indicator = lengthIndicators_[i];
        // A returned NULL becomes an empty value.
        if (indicator == SQL_NULL_DATA) {
            parameter->value.Clear();
            continue;
        }
        const std::string& text = i < parameterTexts_.size() ? parameterTexts_[i] : std::string();
        // Any other negative indicator gives no usable length, so the parameter keeps the value it
        // had.
        if (indicator < 0) {
            continue;
        }
        // Tells binary from character parameters: BindParameters gives each character parameter a
        // copy of at least two bytes, so an empty copy means none was made.
        if (text.empty()) {
            // A binary value: the driver wrote into the parameter's own text.
            const uint32_t capacity = parameter->value.GetCapacity();
            if (capacity == 0) {
                continue;
            }
            const size_t length = std::min(static_cast<size_t>(indicator), size_t{capacity} - 1);
            // Copied out first, because the bytes lie in the storage of the very value they are
            // assigned to.
            const std::string returned(parameter->value.GetString(), length);
            parameter->value.AssignBytes(returned.data(), static_cast<uint32_t>(returned.size()));
            continue;
        }
        // The driver may report the full length of a value it had to cut. With a 31-byte buffer
        // and a reported 40, only 30 bytes are text and the last is the terminator.
        const size_t length = std::min(static_cast<size_t>(indicator), text.size() - 1);
        std::string returned;
        StudioText(text.data(), length, &returned);
        parameter->value.AssignBytes(returned.data(), static_cast<uint32_t>(returned.size()));
    }
}

// Closes the cursor with its unread rows and unbinds the parameters, but keeps the statement
// handle for the next execution. With no cursor open, SQL_CLOSE does nothing.
void TODBCDataSource::CloseResult() {
    if (hstmt_ == SQL_NULL_HSTMT) {
        return;
    }
    SQLFreeStmt(hstmt_, SQL_CLOSE);
    SQLFreeStmt(hstmt_, SQL_RESET_PARAMS);
    resultOpen_ = 0;
}

// Binds, converts and sends the statement. The ok answer does not mean it has finished: when the
// driver runs it asynchronously, executePending_ is set and PollExecution, or the wait at the
// start of FetchResults, completes it. Output parameters are read on whichever path sees the end.
int16_t TODBCDataSource::Execute(CText* statement) {
    if (statement == nullptr) {
        return kODBCNullStatement;
    }
    // Records kept from an earlier failure would otherwise be reported by GetLastError as if they
    // came from this statement.
    keptErrors_.clear();
    if (hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return NotConnected();
    }
    // Parameters of an earlier statement stay bound until reset, so the cursor and bindings go
    // even when no result was open.
    CloseResult();
    if (BindParameters(hstmt_) != 0) {
        return kDataSourceGeneralError;
    }
    resultOpen_ = 1;
    executePending_ = false;
    statementText_.AssignText(*statement);
    lastStatement_.AssignText(*statement);
    DriverText(statementText_, &driverStatement_);
    // The request waits here rather than giving up the server mutex: in this engine a request
    // holds that mutex only for a serialised transaction, which must stay serialised.
    const bool notify = request_ != nullptr && notifyRequest_;
    if (notify) {
        request_->BeginWait();
    }
    const SQLRETURN rc = SQLExecDirect(hstmt_, SqlText(driverStatement_.c_str()),
                                       static_cast<SQLINTEGER>(driverStatement_.size()));
    if (notify) {
        request_->EndWait();
    }
    // Not a failure: ODBC wants the same call repeated on the same handle until it gives a final
    // answer, and the bound buffers must stay in place until then.
    if (rc == SQL_STILL_EXECUTING) {
        executePending_ = true;
        return kDataSourceOk;
    }
    // SQL_NO_DATA: a searched update or delete that matched no row.
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
        return StatementFailed();
    }
    ReadOutputParameters();
    return kDataSourceOk;
}

// Asks after an asynchronous execution by issuing the same call with the same text again. Answers
// 1 while the driver is still working and ok when it has finished or nothing was pending.
int16_t TODBCDataSource::PollExecution() {
    if (!executePending_) {
        return kDataSourceOk;
    }
    const SQLRETURN rc = SQLExecDirect(hstmt_, SqlText(driverStatement_.c_str()),
                                       static_cast<SQLINTEGER>(driverStatement_.size()));
    if (rc == SQL_STILL_EXECUTING) {
        return 1;
    }
    // Cleared before the result is judged, for failures too. After a final answer another
    // SQLExecDirect would no longer ask about the old execution but start the statement anew.
    executePending_ = false;
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
        return StatementFailed();
    }
    ReadOutputParameters();
    return kDataSourceOk;
}

void TODBCDataSource::RecordAffectedRows(int16_t result) {
    if (request_ != nullptr) {
        TQuerySpecification* action = request_->GetCurrentAction();
        // A search leaves the request's affected rows alone; every other action, or none at all,
        // sets them. When there is no statement or the driver cannot tell, the number is -1.
        if (action == nullptr || action->GetKind() != kKindSearch) {
            SQLLEN rows = -1;
            if (hstmt_ == SQL_NULL_HSTMT || !Succeeded(SQLRowCount(hstmt_, &rows))) {
                rows = -1;
            }
            request_->SetAffectedRows(static_cast<int32_t>(rows));
        }
    }
    TDataSource::RecordAffectedRows(result);
}

int16_t TODBCDataSource::ExecuteCountQuery(CText* statement) {
    // Must come first: ReadCountResult takes a total of 0 or more as already read and would answer
    // with the one from the previous query.
    totalRows_ = -1;
    if (statement == nullptr) {
        return kODBCNullStatement;
    }
    if (hdbc_ == nullptr || countHstmt_ == SQL_NULL_HSTMT) {
        return NotConnected();
    }
    // In state 1 the count's own statement still has a result, which must be closed before it can
    // run again. In state -1 it is the main statement's result that is closed, and resultOpen_
    // rather than the state is set below. Repeated counts thus go from 0 to 1, then back through 0
    // to 1.
    if (countStatementState_ == 1) {
        SQLFreeStmt(countHstmt_, SQL_CLOSE);
        countStatementState_ = 0;
    } else if (countStatementState_ == -1 && resultOpen_ != 0) {
        CloseResult();
    }
    if (BindParameters(countHstmt_) != 0) {
        return kDataSourceGeneralError;
    }
    if (countStatementState_ == 0) {
        countStatementState_ = 1;
    } else {
        resultOpen_ = 1;
    }
    countStatementText_.AssignText(*statement);
    DriverText(countStatementText_, &driverCountStatement_);
    countPending_ = false;
    const bool notify = request_ != nullptr && notifyRequest_;
    if (notify) {
        request_->BeginWait();
    }
    const SQLRETURN rc =
        SQLExecDirect(countHstmt_, SqlText(driverCountStatement_.c_str()), SQL_NTS);
    if (notify) {
        request_->EndWait();
    }
    // Only the pending case is noted here. After a failed execution the fetch in ReadCountResult
    // fails in turn, leaves the total at -1 and answers the general error.
    if (rc == SQL_STILL_EXECUTING) {
        countPending_ = true;
    }
    return ReadCountResult();
}

// Reads the first column of the first row as the total. Once a total is held, further calls return
// at once without touching the driver, so it may be called again freely.
int16_t TODBCDataSource::ReadCountResult() {
    if (totalRows_ >= 0) {
        return kDataSourceOk;
    }
    if (countHstmt_ == SQL_NULL_HSTMT) {
        return kDataSourceGeneralError;
    }
    // Unlike Execute, this does not hand a running query back to the caller: it repeats the call
    // until the driver has finished. The request's wait is begun and ended inside each round, so
    // it is not held while yielding between rounds.
    if (countPending_) {
        const bool notify = request_ != nullptr && notifyRequest_;
        const SQLRETURN rc = WhileExecuting([&] {
            if (notify) {
                request_->BeginWait();
            }
            const SQLRETURN again =
                SQLExecDirect(countHstmt_, SqlText(driverCountStatement_.c_str()), SQL_NTS);
            if (notify) {
                request_->EndWait();
            }
            return again;
        });
        if (!Succeeded(rc)) {
            return kDataSourceGeneralError;
        }
        countPending_ = false;
    }
    bool read = false;
    SQLINTEGER value = 0;
    if (Succeeded(FetchWithWait(countHstmt_))) {
        SQLLEN indicator = 0;
        read = Succeeded(WhileExecuting([&] {
                   return SQLGetData(countHstmt_, 1, SQL_C_LONG, &value, sizeof value, &indicator);
               })) &&
               indicator != SQL_NULL_DATA;
    }
    // A NULL count is treated like a failed read. The total is then -1, which also turns
    // countWanted_ off.
    totalRows_ = read ? value : -1;
    countWanted_ = totalRows_ >= 0;
    return read ? kDataSourceOk : kDataSourceGeneralError;
}

// ---- Fetching ----

int16_t TODBCDataSource::FetchWithWait(SQLHSTMT statement) {
    const bool notify = request_ != nullptr && notifyRequest_;
    SQLRETURN rc;
    int round = 0;
    // The first fetch is tried without delay; only a driver that is still working costs a pause of
    // a millisecond a round. The pause lies outside the request's wait. SQL_NO_DATA ends the loop
    // and goes back to the caller like any other final answer.
    do {
        if (round++ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (notify) {
            request_->BeginWait();
        }
        rc = SQLFetch(statement);
        if (notify) {
            request_->EndWait();
        }
    } while (rc == SQL_STILL_EXECUTING);
    return rc;
}

// Answers the count kept for the current result, or asks the driver while it is still -1. The
// answer is not stored here; FetchResults does that after the first row. A failed call gives -1,
// distinct from 0 for a statement without a result set.
int32_t TODBCDataSource::NumResultCols() {
    if (resultColumnCount_ >= 0) {
        return resultColumnCount_;
    }
    SQLSMALLINT columns = 0;
    if (!Succeeded(WhileExecuting([&] { return SQLNumResultCols(hstmt_, &columns); }))) {
        return -1;
    }
    return columns;
}

// Needs resultColumnCount_ set. Fills the SQL types, first piece sizes and names, all indexed by
// column number less one, and writes the names into row 0 of the result array when there is one.
// FetchRow depends on the types and sizes to choose how it reads a value.
void TODBCDataSource::DescribeColumnsIntoHeadings() {
    columnSqlTypes_.clear();
    firstPieces_.assign(static_cast<size_t>(std::max<int16_t>(resultColumnCount_, 0)),
                        kFirstPieceSize);
    if (resultColumnNames_ == nullptr) {
        resultColumnNames_ = std::make_unique<CDynamicArray>(kResultColumnNameSize);
    } else {
        resultColumnNames_->RemoveAll();
    }
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(resultColumnCount_); ++c) {
        SQLCHAR name[kResultColumnNameSize] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = SQL_CHAR;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!Succeeded(WhileExecuting([&] {
                return SQLDescribeCol(hstmt_, c, name, sizeof name, &nameLength, &type, &size,
                                      &digits, &nullable);
            }))) {
            // A column that cannot be described is kept as a nameless character column, so its
            // values can still be asked for as text and the columns after it keep their places.
            type = SQL_CHAR;
            name[0] = 0;
        }
        // The name is measured up to its terminator rather than by nameLength, which gives the
        // full length even when the name was cut to the buffer.
        name[sizeof name - 1] = 0;
        std::string heading;
        StudioText(reinterpret_cast<const char*>(name),
                   strnlen(reinterpret_cast<const char*>(name), sizeof name), &heading);
        heading.resize(std::min(heading.size(), size_t{kResultColumnNameSize} - 1));
        // Added before any of the early exits below, so that the types stay in step with the
        // column numbers.
        columnSqlTypes_.push_back(type);
        char stored[kResultColumnNameSize] = {};
        std::memcpy(stored, heading.data(), heading.size());
        resultColumnNames_->Add(stored);
        if (result_ == nullptr) {
            continue;
        }
        if (c > result_->GetColumns()) {
            result_->AddColumn();
        }
        const char* text = heading.c_str();
        const uint32_t length = static_cast<uint32_t>(heading.size());
        // A column outside the array's range is reported with its position and ends the
        // description. The columns after it have no type entry, and FetchRow reads such columns as
        // characters.
        if (result_->SetElement(0, c, length > 0 ? text : nullptr, length) == Array::kOutside) {
            if (request_ != nullptr) {
                CText where("row = 0 col = ");
                where.AppendUnsigned(c);
                request_->ReportError(kArrayRangeError, &where);
            }
            return;
        }
    }
}

void TODBCDataSource::ReadRequestConversions() {
    // Zero means no decimal character is known, which switches the replacement in FetchRow off.
    // Without a request the formats are empty as well, and the formatters use their default
    // patterns.
    dbDecimalChar_ = 0;
    decimalChar_ = 0;
    if (request_ == nullptr) {
        dateFormat_.Clear();
        timeFormat_.Clear();
        timestampFormat_.Clear();
        return;
    }
    request_->GetDateFormat(&dateFormat_);
    request_->GetTimeFormat(&timeFormat_);
    request_->GetTimestampFormat(&timestampFormat_);
    ReadDecimalChars(&dbDecimalChar_, &decimalChar_);
}

// Moves to the next row, finishing a pending execution first. The first call after ResetResults
// also counts the fetch, reads the request's formats, skips to the start row and describes the
// columns; later calls only fetch. Any answer other than ok ends the counted fetch.
int16_t TODBCDataSource::FetchResults() {
    if (hstmt_ == SQL_NULL_HSTMT) {
        return NotConnected();
    }
    if (executePending_) {
        const int16_t waited = WaitForExecution();
        if (waited != 0) {
            if (waited == kDataSourceGeneralError) {
                ReportDataSourceErrors();
            }
            return waited;
        }
    }
    // The column count stays at -1 until a row has been fetched and described, and so marks the
    // first call.
    const bool firstRow = resultColumnCount_ == -1;
    if (firstRow) {
        fetchWarnings_ = 0;
        if (!fetchCounted_) {
            CountFetchStarted();
            fetchCounted_ = true;
        }
        ReadRequestConversions();
    }
    int16_t result = kDataSourceOk;
    // A statement without a result set has no rows: asking the driver for one would be an error
    // of its own (SQLite answers a function-sequence error, taken for a lost connection).
    if (firstRow && !IsMosselSQL() && NumResultCols() <= 0) {
        result = kDataSourceNoData;
    }
    if (result == 0) {
        SQLRETURN rc = SQL_SUCCESS;
        // With a start row of 5 four rows are passed over, and the fetch below brings the fifth.
        // If the rows run out on the way, rc holds SQL_NO_DATA and no further fetch is made. The
        // start row is then cleared, so that later calls do not skip again.
        if (startRow_ > 1) {
            for (uint32_t skipped = 1; skipped < startRow_ && Succeeded(rc); ++skipped) {
                rc = FetchWithWait(hstmt_);
            }
            startRow_ = 0;
        }
        if (Succeeded(rc)) {
            rc = FetchWithWait(hstmt_);
        }
        // The columns are described only when a first row has arrived. An empty result therefore
        // leaves the count at -1, and IsEndOfData stays true.
        if (firstRow && Succeeded(rc)) {
            const int32_t columns = NumResultCols();
            if (columns < 0) {
                result = kDataSourceGeneralError;
            } else {
                resultColumnCount_ = static_cast<int16_t>(std::min<int32_t>(columns, INT16_MAX));
                DescribeColumnsIntoHeadings();
            }
        }
        if (result == 0) {
            if (rc == SQL_NO_DATA) {
                result = kDataSourceNoData;
            } else if (!Succeeded(rc)) {
                result = StatementFailed();
                ReportDataSourceErrors();
            } else {
                result = TDataSource::FetchResults();
            }
        }
    }
    // The end of the rows counts as much as an error here. The flag keeps a later ResetResults
    // from taking the same fetch off the count twice.
    if (result != 0 && fetchCounted_) {
        CountFetchEnded();
        fetchCounted_ = false;
    }
    // FetchRow steps forward before it reads, so 0 makes its next call read column 1 of this row.
    currentColumn_ = 0;
    return result;
}

// Speaks of the columns of the current row, not of the rows: with three columns it becomes true
// after the third FetchRow and false again when FetchResults moves on. Without a described result
// it is true.
bool TODBCDataSource::IsEndOfData() {
    return resultColumnCount_ == -1 || currentColumn_ >= resultColumnCount_;
}

bool TODBCDataSource::IsCutPiece(SQLLEN indicator, size_t pieceSize) {
    // A length that does not fit tells of the cut without asking the driver manager for its
    // records, which costs more than the piece; only an unknown length needs the records.
    if (indicator >= 0) {
        // Equal counts as cut because the terminator takes a byte: a 256-byte piece holds 255
        // characters, so a length of 255 fits and 256 does not.
        return static_cast<size_t>(indicator) >= pieceSize;
    }
    return indicator == SQL_NO_TOTAL || TakeTruncationNotice();
}

// Reads on to the last record even after finding the truncation state, since each record is given
// only once and the remaining ones would otherwise turn up in a later read of the statement's
// errors.
bool TODBCDataSource::TakeTruncationNotice() {
    bool truncated = false;
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH];
    SQLSMALLINT messageLength = 0;
    while (SQLError(GetODBCEnvironment(), hdbc_, hstmt_, state, &native, message, sizeof message,
                    &messageLength) == SQL_SUCCESS) {
        truncated = truncated || std::strcmp(reinterpret_cast<char*>(state), "01004") == 0;
    }
    return truncated;
}

// Reads the next column of the current row; despite its name it delivers one value. The length
// counts the terminator, so that NULL gives 0, an empty text 1 and "ab" 3. Date types are
// formatted from structures, binary ones go through FetchBinary, and all others are read as
// characters, in further pieces when the first is too short.
int16_t TODBCDataSource::FetchRow(char* buffer, uint32_t size, int32_t* length) {
    *length = 0;
    if (resultColumnCount_ == -1 || hstmt_ == SQL_NULL_HSTMT || buffer == nullptr || size == 0) {
        return kDataSourceGeneralError;
    }
    // The column is advanced before the read, so one that fails is not tried again by the next
    // call.
    const SQLUSMALLINT column = static_cast<SQLUSMALLINT>(++currentColumn_);
    const int16_t sqlType =
        column <= columnSqlTypes_.size() ? columnSqlTypes_[column - 1] : int16_t{SQL_CHAR};

    SQLLEN indicator = 0;
    SQLRETURN rc;
    // Dates arrive as fixed-size structures, read into their own storage so that a small fetch
    // buffer is never overrun.
    if (IsDateType(sqlType) || IsTimeType(sqlType) || IsTimestampType(sqlType)) {
        SQL_TIMESTAMP_STRUCT stamp{};
        SQL_DATE_STRUCT date{};
        SQL_TIME_STRUCT time{};
        if (IsDateType(sqlType)) {
            rc = WhileExecuting([&] {
                return SQLGetData(hstmt_, column, SQL_C_DATE, &date, sizeof date, &indicator);
            });
        } else if (IsTimeType(sqlType)) {
            rc = WhileExecuting([&] {
                return SQLGetData(hstmt_, column, SQL_C_TIME, &time, sizeof time, &indicator);
            });
        } else {
            rc = WhileExecuting([&] {
                return SQLGetData(hstmt_, column, SQL_C_TIMESTAMP, &stamp, sizeof stamp,
                                  &indicator);
            });
        }
        if (rc == SQL_NO_DATA) {
            return kDataSourceNoData;
        }
        if (!Succeeded(rc)) {
            return StatementFailed();
        }
        // The length is still 0 here, which is how the caller recognises a NULL.
        if (indicator == SQL_NULL_DATA || indicator == SQL_NO_TOTAL) {
            return kDataSourceOk;
        }
        uint32_t formatted = IsDateType(sqlType) ? FormatDateParts(date, buffer, size, dateFormat_)
                             : IsTimeType(sqlType)
                                 ? FormatTimeParts(time, buffer, size, timeFormat_)
                                 : FormatTimestampParts(stamp, buffer, size, timestampFormat_);
        *length = static_cast<int32_t>(formatted);
        return kDataSourceOk;
    }

    if (IsBinaryType(sqlType)) {
        return FetchBinary(column, buffer, size, length);
    }
    // A short first piece: some drivers pad what they return to the whole buffer, which costs
    // every value the full item buffer. A longer value is read on in pieces. The piece follows
    // the length of the column's last value, so that a column of long values costs one call
    // a value rather than two.
    const bool known = column <= firstPieces_.size();
    const uint32_t piece = std::min(size, known ? firstPieces_[column - 1] : kFirstPieceSize);
    rc = WhileExecuting(
        [&] { return SQLGetData(hstmt_, column, SQL_C_CHAR, buffer, piece, &indicator); });
    if (rc == SQL_NO_DATA) {
        return kDataSourceNoData;
    }
    if (!Succeeded(rc)) {
        return StatementFailed();
    }
    if (indicator == SQL_NULL_DATA) {
        return kDataSourceOk;
    }
    // A value of 300 bytes gives (300 + 256) with the low eight bits cleared, so the next piece is
    // 512; 255 bytes still give 256, as the terminator fits. A value that fills the buffer, or
    // whose length is unknown, goes back to 256. NULLs return earlier and leave the size alone.
    if (known) {
        // Rounded up, so that values of about one length keep to one piece.
        firstPieces_[column - 1] =
            indicator >= 0 && static_cast<size_t>(indicator) < size
                ? std::max(kFirstPieceSize, (static_cast<uint32_t>(indicator) + kFirstPieceSize) &
                                                ~(kFirstPieceSize - 1))
                : kFirstPieceSize;
    }
    const bool more = rc == SQL_SUCCESS_WITH_INFO && IsCutPiece(indicator, piece);
    // A cut piece is full except for its terminator, so it holds piece - 1 characters. Otherwise
    // the driver's length is used, limited to what the piece can hold, and when there is none the
    // text is measured up to its terminator.
    size_t valueLength =
        more ? piece - 1
             : (indicator >= 0 ? std::min(static_cast<size_t>(indicator), size_t{piece} - 1)
                               : strnlen(buffer, piece - 1));
    bool inBuffer = true;
    if (more) {
        const int16_t rest =
            ReadRestIntoBuffer(column, buffer, size, indicator, &valueLength, &inBuffer);
        if (rest != 0) {
            return rest;
        }
    }
    // The value was longer than the buffer, or of unknown length, and now lies in fetchedText_ in
    // the driver's bytes. DeliverText converts it and decides where it goes.
    if (!inBuffer) {
        const int16_t delivered = DeliverText(column, &fetchedText_, buffer, size, length);
        if (delivered != 0 || *length <= 1 || !IsNumericType(sqlType)) {
            return delivered;
        }
        if (dbDecimalChar_ != 0 && decimalChar_ != 0 && dbDecimalChar_ != decimalChar_) {
            std::replace(buffer, buffer + (*length - 1), dbDecimalChar_, decimalChar_);
        }
        return kDataSourceOk;
    }
    // The value is whole in the buffer: it is converted where it lies, since no character
    // takes more bytes in the studio's code page than in UTF-8; ASCII is only read.
    if (textRoad_ == TODBCTextRoad::kUtf8) {
        size_t standIns = 0;
        valueLength = WriteWindows1252OfUtf8(buffer, buffer, valueLength, &standIns);
        WarnOfStandIns(column, standIns);
    }
    // Written again because the conversion may have made the value shorter than the text the
    // driver terminated.
    buffer[valueLength] = 0;
    if (request_ != nullptr) {
        // A terminator inside the value ends it, as the driver's C string did.
        valueLength = strnlen(buffer, valueLength);
    }
    // Replaced only when both characters are known and differ: with '.' from the database and ','
    // wanted, "1234.50" becomes "1234,50". One byte replaces one byte, so the length stays right.
    if (IsNumericType(sqlType) && dbDecimalChar_ != 0 && decimalChar_ != 0 &&
        dbDecimalChar_ != decimalChar_) {
        std::replace(buffer, buffer + valueLength, dbDecimalChar_, decimalChar_);
    }
    *length = static_cast<int32_t>(valueLength) + 1;
    return kDataSourceOk;
}

int16_t TODBCDataSource::ReadRestIntoBuffer(SQLUSMALLINT column, char* buffer, uint32_t size,
                                            SQLLEN firstIndicator, size_t* valueLength,
                                            bool* inBuffer) {
    const size_t had = *valueLength;
    // A total equal to the size is already too long, because the terminator needs a place too.
    if (firstIndicator <= 0 || static_cast<size_t>(firstIndicator) >= size) {
        // Unknown, or longer than the buffer in the driver's bytes: the work room takes it.
        *inBuffer = false;
        fetchedText_.assign(buffer, had);
        return ReadRestOfText(column, &fetchedText_, firstIndicator);
    }
    // Room for the rest the driver told of and its terminator, not the whole buffer: some
    // drivers pad what they return to the room they are given.
    const size_t room = static_cast<size_t>(firstIndicator) - had + 1;
    // For a told length of 600 with 255 bytes read, the room is 346: the missing 345 and the
    // terminator. Reading starts on the first piece's terminator, so the two parts join without a
    // gap. The end stays inside the buffer because the told length is below its size.
    SQLLEN indicator = 0;
    const SQLRETURN rc = WhileExecuting([&] {
        return SQLGetData(hstmt_, column, SQL_C_CHAR, buffer + had, static_cast<SQLLEN>(room),
                          &indicator);
    });
    // Nothing was left to read, so the first piece was the whole value and its length stands.
    if (rc == SQL_NO_DATA) {
        return kDataSourceOk;
    }
    if (!Succeeded(rc)) {
        return StatementFailed();
    }
    if (rc == SQL_SUCCESS_WITH_INFO && IsCutPiece(indicator, room)) {
        // More than the driver told at first: the value goes on in the work room.
        *inBuffer = false;
        fetchedText_.assign(buffer, size - 1);
        return ReadRestOfText(column, &fetchedText_,
                              indicator >= 0 ? indicator + static_cast<SQLLEN>(had) : indicator);
    }
    *valueLength = had + (indicator >= 0 ? std::min(static_cast<size_t>(indicator), room - 1)
                                         : strnlen(buffer + had, room - 1));
    return kDataSourceOk;
}

int16_t TODBCDataSource::ReadRestOfText(SQLUSMALLINT column, std::string* value,
                                        SQLLEN firstIndicator) {
    // The driver told the whole length with the first piece when it knew it: read the rest in
    // one call, else in growing pieces.
    size_t chunk = firstIndicator > 0 && static_cast<size_t>(firstIndicator) > value->size()
                       ? static_cast<size_t>(firstIndicator) - value->size() + 1
                       : size_t{4096};
    // Each round enlarges the text by one chunk, reads at its old end and trims it to what
    // arrived. With a told length of 10000 and 255 bytes held, the first chunk is 9746, the
    // missing 9745 and a terminator, and one round is enough.
    for (;;) {
        const size_t had = value->size();
        value->resize(had + chunk);
        SQLLEN indicator = 0;
        const SQLRETURN rc = WhileExecuting([&] {
            return SQLGetData(hstmt_, column, SQL_C_CHAR, value->data() + had,
                              static_cast<SQLLEN>(chunk), &indicator);
        });
        if (rc == SQL_NO_DATA) {
            value->resize(had);
            return kDataSourceOk;
        }
        // The unread chunk is taken off again, leaving only bytes the driver really delivered.
        if (!Succeeded(rc)) {
            value->resize(had);
            return StatementFailed();
        }
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO && IsCutPiece(indicator, chunk);
        if (!truncated) {
            const size_t got = indicator >= 0 ? std::min(static_cast<size_t>(indicator), chunk - 1)
                                              : strnlen(value->data() + had, chunk - 1);
            value->resize(had + got);
            return kDataSourceOk;
        }
        // A full piece ends with the driver's terminator.
        value->resize(had + chunk - 1);
        // The indicator tells what was left before this call. With a chunk of 4096 and 10000 left,
        // 4095 bytes were taken, so the next chunk is 5906 including the terminator. When the
        // driver names no length the chunk doubles, which keeps the number of calls low for long
        // values.
        chunk = indicator > 0 && static_cast<size_t>(indicator) >= chunk
                    ? static_cast<size_t>(indicator) - (chunk - 1) + 1
                    : chunk * 2;
    }
}

void TODBCDataSource::WarnOfStandIns(SQLUSMALLINT column, size_t standIns) {
    if (standIns == 0) {
        return;
    }
    AddFetchWarning(kFetchWarningStandIn, "01S52",
                    "Column " + std::to_string(column) + " (" + ColumnNameOf(column) + "), row " +
                        std::to_string(currentRow_) + ": " + std::to_string(standIns) +
                        " character(s) without a Windows-1252 byte stored as '?'");
}

int16_t TODBCDataSource::DeliverText(SQLUSMALLINT column, std::string* value, char* buffer,
                                     uint32_t size, int32_t* length) {
    if (textRoad_ == TODBCTextRoad::kUtf8) {
        // Converted where it lies (see FetchRow). Only the characters that are stored count as
        // stand-ins: a value cut to the buffer keeps its first size - 1 characters.
        const size_t stored = wholeValues_ || value->size() < size
                                  ? value->size()
                                  : Utf8BytesOfCharacters(value->data(), value->size(), size - 1);
        size_t standIns = 0;
        const size_t kept = WriteWindows1252OfUtf8(value->data(), value->data(), stored, &standIns);
        size_t cutAway = 0;
        // The part that will be cut is converted too, with a count of its own that is dropped, so
        // that the length in the cut warning is in the studio's bytes. The move then closes the
        // gap left by the shorter first part: six bytes holding three characters shrink to three,
        // and the rest moves from offset 6 to 3.
        const size_t rest = WriteWindows1252OfUtf8(value->data() + stored, value->data() + stored,
                                                   value->size() - stored, &cutAway);
        std::memmove(value->data() + kept, value->data() + stored, rest);
        value->resize(kept + rest);
        WarnOfStandIns(column, standIns);
    }
    const std::string& text = *value;
    size_t valueLength = text.size();
    if (request_ != nullptr) {
        // A terminator inside the value ends it, as the driver's C string did.
        valueLength = strnlen(text.c_str(), valueLength);
    }
    // Strictly less, so that the terminator still fits.
    if (valueLength < size) {
        std::memcpy(buffer, text.data(), valueLength);
        buffer[valueLength] = 0;
        *length = static_cast<int32_t>(valueLength) + 1;
        return kDataSourceOk;
    }
    // The limit leaves room for the terminator in the 32-bit length that is returned.
    if (wholeValues_ && valueLength < static_cast<size_t>(INT32_MAX)) {
        // Handed over rather than copied; the work room keeps the old value's storage.
        value->resize(valueLength);
        wholeValue_.swap(*value);
        // Tells that the value lies in wholeValue_ and not in the buffer, which is left without
        // it; the length answered is then larger than the buffer.
        wholeValueHeld_ = true;
        *length = static_cast<int32_t>(valueLength) + 1;
        return kDataSourceOk;
    }
    // Each Windows-1252 byte is one character, so the cut never splits one.
    const size_t kept = size - 1;
    // A size of 8 keeps seven bytes and the terminator and answers a length of 8. A cut value
    // still counts as delivered, and only the warning record and the log tell of the loss.
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = 0;
    *length = static_cast<int32_t>(kept) + 1;
    AddFetchWarning(kFetchWarningValueCut, "01004",
                    "Column " + std::to_string(column) + " (" + ColumnNameOf(column) + "), row " +
                        std::to_string(currentRow_) + ": value of " + std::to_string(valueLength) +
                        " bytes cut to " + std::to_string(kept) +
                        "; ask for whole values or increase ItemBufferSize");
    if (IsLogEnabled()) {
        LogTimestamp();
        LogMessage("ERROR",
                   "Data Truncated, increase ItemBufferSize,  DataSource: %s, Data Length: %d",
                   StrOf(driverDataSourceName_), static_cast<int>(valueLength));
    }
    return kDataSourceOk;
}

std::string TODBCDataSource::ColumnNameOf(SQLUSMALLINT column) const {
    // Columns count from 1 and the stored names from 0. Column 0 or one past the described names
    // gives an empty name, so a warning can still be written for it.
    if (resultColumnNames_ == nullptr || column == 0 || column > resultColumnNames_->GetCount()) {
        return std::string();
    }
    const char* name = static_cast<const char*>(resultColumnNames_->ElementAt(column - 1));
    return name != nullptr ? std::string(name, strnlen(name, kResultColumnNameSize))
                           : std::string();
}

// Reads at most two pieces, the first of up to 256 bytes and the second into all the room left.
// Binary pieces carry no terminator, so the second starts right after the first. One is added at
// the end, for which the last byte of the buffer is kept free, and the length counts it as for
// texts.
int16_t TODBCDataSource::FetchBinary(SQLUSMALLINT column, char* buffer, uint32_t size,
                                     int32_t* length) {
    SQLLEN indicator = 0;
    const uint32_t piece = std::min(size, kFirstPieceSize);
    SQLRETURN rc = WhileExecuting(
        [&] { return SQLGetData(hstmt_, column, SQL_C_BINARY, buffer, piece, &indicator); });
    if (rc == SQL_NO_DATA) {
        return kDataSourceNoData;
    }
    if (!Succeeded(rc)) {
        return StatementFailed();
    }
    bool truncated = rc == SQL_SUCCESS_WITH_INFO && TakeTruncationNotice();
    // The first call's length is the only one that covers the whole value, and the indicator is
    // recomputed below, so it is kept for the warning.
    const SQLLEN reported = indicator;
    if (truncated && piece < size) {
        SQLLEN rest = 0;
        rc = WhileExecuting([&] {
            return SQLGetData(hstmt_, column, SQL_C_BINARY, buffer + piece, size - piece, &rest);
        });
        if (!Succeeded(rc) && rc != SQL_NO_DATA) {
            return StatementFailed();
        }
        truncated = rc == SQL_SUCCESS_WITH_INFO && TakeTruncationNotice();
        // The second call tells only what was left after the first piece: a value of 300 bytes
        // gives 256 and then 44, together 300. If nothing came, or no length was given, only the
        // first piece counts.
        indicator = rc == SQL_NO_DATA || rest < 0 ? static_cast<SQLLEN>(piece)
                                                  : static_cast<SQLLEN>(piece) + rest;
    }
    if (truncated) {
        AddFetchWarning(kFetchWarningValueCut, "01004",
                        "Column " + std::to_string(column) + " (" + ColumnNameOf(column) +
                            "), row " + std::to_string(currentRow_) + ": binary value of " +
                            (reported >= 0 ? std::to_string(reported) : std::string("unknown")) +
                            " bytes cut to " + std::to_string(size - 1) +
                            "; increase ItemBufferSize");
        indicator = static_cast<SQLLEN>(size) - 1;
    }
    // The length stays 0, so a value without a usable length reads like a NULL.
    if (indicator == SQL_NULL_DATA || indicator == SQL_NO_TOTAL || indicator < 0) {
        return kDataSourceOk;
    }
    const size_t valueLength = std::min(static_cast<size_t>(indicator), size_t{size} - 1);
    buffer[valueLength] = 0;
    *length = static_cast<int32_t>(valueLength) + 1;
    return kDataSourceOk;
}

void TODBCDataSource::SetMaxRows(CText* startRow, CText* maxRows) {
    const uint32_t start = startRow != nullptr ? startRow->ToUInt() : 0;
    uint32_t maximum = maxRows != nullptr ? maxRows->ToUInt() : 0;
    // The driver counts its limit from the first row of the result, including those FetchResults
    // skips. Ten rows from row 11 need a limit of 20: ten are skipped and rows 11 to 20 remain.
    if (start > 1 && maximum > 0) {
        maximum = maximum + start - 1;
    }
    startRow_ = start;
    if (hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return;
    }
    // Sent even when it is 0, which means no limit to ODBC, so that a limit set for an earlier
    // statement on the same handle does not stay in force.
    const SQLRETURN rc = SQLSetStmtOption(hstmt_, SQL_MAX_ROWS, maximum);
    if (request_ == nullptr || maximum == 0) {
        return;
    }
    bool unsupported = rc == SQL_ERROR;
    // The driver may have put another value in place of the one asked for, so the limit is read
    // back: 0 means that none is in force, while any other number is accepted without a warning.
    if (rc == SQL_SUCCESS_WITH_INFO) {
        SQLULEN applied = 0;
        SQLGetStmtOption(hstmt_, SQL_MAX_ROWS, &applied);
        unsupported = applied == 0;
    }
    if (unsupported) {
        request_->WriteDebugLine(
            CText("[Warning] The ODBC driver for this data source does not support limiting the "
                  "number of retrieved rows. All rows matching the criteria will be retrieved."));
    }
}

// Setting the column count to -1 makes the next FetchResults start a new result, with its formats
// and columns read afresh. A fetch abandoned before its last row is taken off the active count
// here.
void TODBCDataSource::ResetResults() {
    resultColumnCount_ = -1;
    currentColumn_ = 0;
    if (fetchCounted_) {
        CountFetchEnded();
        fetchCounted_ = false;
    }
    TDataSource::ResetResults();
}

// Only sets the flag; DescribeColumnsIntoHeadings writes the names once the first row has been
// fetched.
void TODBCDataSource::PrepareSearchResults() {
    // Row 0 comes from the driver's description of the result.
    headingsPrepared_ = true;
}
