#include "data/odbc_data_source.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "data/literal_formats.h"
#include "data/odbc_connection_pool.h"
#include "engine/query_thread.h"
#include "engine/server_statistics.h"
#include "engine/variable.h"
#include "foundation/log.h"
#include "model/action_kind.h"
#include "model/query_specification.h"

namespace {

std::atomic<uint32_t> gActiveFetches{0};
std::atomic<uint32_t> gPeakActiveFetches{0};

// SQLDataSources walks a cursor kept in the environment, which all data sources share.
std::mutex gDataSourceListLock;

constexpr int16_t kSqlTypeDateV3 = 91;
constexpr int16_t kSqlTypeTimeV3 = 92;
constexpr int16_t kSqlTypeTimestampV3 = 93;

const char kUserTableTypes[] = "'TABLE','SYNONYM','VIEW'";

// The first piece of a character or binary value read by FetchRow.
constexpr uint32_t kFirstPieceSize = 256;

bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

const char* StrOf(const CText& text) {
    return text.IsEmpty() ? "" : text.GetString();
}

SQLCHAR* SqlText(const CText& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(StrOf(text)));
}

SQLCHAR* SqlText(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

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

bool IsNumericType(int16_t sqlType) {
    return sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL || sqlType == SQL_FLOAT ||
           sqlType == SQL_REAL || sqlType == SQL_DOUBLE;
}

bool IsBinaryType(int16_t sqlType) {
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

// Formats a date or timestamp text ("y-m-d" or "y-m-d h:m:s.f") with the shared text formatter
// in a work buffer, then copies what fits into the caller's buffer.
uint32_t FormatThroughText(const char* text, uint32_t (*formatter)(char*, uint32_t, const CText&),
                           char* buffer, uint32_t size, const CText& format) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    char work[256];
    std::snprintf(work, sizeof work, "%s", text);
    formatter(work, sizeof work, format);
    const size_t length = std::min(strnlen(work, sizeof work - 1), static_cast<size_t>(size - 1));
    std::memcpy(buffer, work, length);
    buffer[length] = 0;
    return static_cast<uint32_t>(length) + 1;
}

uint32_t FormatDateParts(const SQL_DATE_STRUCT& date, char* buffer, uint32_t size,
                         const CText& format) {
    char text[64];
    std::snprintf(text, sizeof text, "%d-%d-%d", date.year, date.month, date.day);
    return FormatThroughText(text, FormatDateText, buffer, size, format);
}

uint32_t FormatTimeParts(const SQL_TIME_STRUCT& time, char* buffer, uint32_t size,
                         const CText& format) {
    char text[64];
    std::snprintf(text, sizeof text, "%d:%d:%d.0", time.hour, time.minute, time.second);
    return FormatThroughText(text, FormatTimeText, buffer, size, format);
}

uint32_t FormatTimestampParts(const SQL_TIMESTAMP_STRUCT& stamp, char* buffer, uint32_t size,
                              const CText& format) {
    char text[96];
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d.0", stamp.year, stamp.month, stamp.day,
                  stamp.hour, stamp.minute, stamp.second);
    return FormatThroughText(text, FormatTimestampText, buffer, size, format);
}

// A search pattern that matches the name only: the pattern characters and the escape itself are
// escaped, and so is a double quote.
std::string EscapeSearchPattern(const char* name, const char* escape) {
    std::string pattern;
    for (const char* p = name; *p != 0; ++p) {
        if (*p == '%' || *p == '_' || *p == '"' || *p == escape[0]) {
            pattern += escape;
        }
        pattern += *p;
    }
    return pattern;
}

}  // namespace

// ---- Process-wide ----

SQLHENV GetODBCEnvironment() {
    static SQLHENV environment = [] {
        SQLHENV made = SQL_NULL_HENV;
        return Succeeded(SQLAllocEnv(&made)) ? made : SQL_NULL_HENV;
    }();
    return environment;
}

uint32_t GetActiveFetchCount() {
    return gActiveFetches.load();
}

uint32_t GetPeakActiveFetchCount() {
    return gPeakActiveFetches.load();
}

uint32_t TypeCodeOfSQLType(int32_t sqlType) {
    switch (sqlType) {
        case -10:
            return kColumnWideLongChar;
        case -9:
            return kColumnWideVarChar;
        case -8:
            return kColumnWideChar;
        case -7:
            return kColumnBit;
        case -6:
            return kColumnShort;
        case -5:
            return kColumnLong;
        case -4:
            return kColumnLongBinary;
        case -3:
            return kColumnVarBinary;
        case -2:
            return kColumnBinary;
        case -1:
            return kColumnLongChar;
        case 1:
            return kColumnText;
        case 2:
        case 3:
            return kColumnDecimal;
        case 4:
            return kColumnLong;
        case 5:
            return kColumnShort;
        case 6:
            return kColumnDouble;
        case 7:
            return kColumnFloat;
        case 8:
            return kColumnDouble;
        case 9:
            return kColumnDate;
        case 10:
            return kColumnTime;
        case 11:
            return kColumnTimestamp;
        case 12:
            return kColumnVarChar;
        default:
            return kColumnTypeUnknown;
    }
}

bool ChooseIsolationLevel(uint32_t level, uint32_t mask, uint32_t* isolation) {
    if (level == TTransaction::kIsolationExclusive) {
        // The strongest level the driver has: an exclusive transaction never gets less than the
        // driver could give it.
        for (uint32_t candidate : {SQL_TXN_SERIALIZABLE, SQL_TXN_REPEATABLE_READ,
                                   SQL_TXN_READ_COMMITTED, SQL_TXN_READ_UNCOMMITTED}) {
            if ((mask & candidate) != 0) {
                *isolation = candidate;
                return true;
            }
        }
        return false;
    }
    if (level == TTransaction::kIsolationUncommitted && (mask & SQL_TXN_READ_COMMITTED) != 0) {
        *isolation = SQL_TXN_READ_COMMITTED;
        return true;
    }
    return false;
}

uint32_t FormatDateValue(char* buffer, uint32_t size, const CText& format) {
    SQL_DATE_STRUCT date;
    if (buffer == nullptr || size < sizeof date) {
        return 0;
    }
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

// ---- Construction ----

TODBCDataSource::TODBCDataSource(TQueryThread* request, const CText* name, const CText* host)
    : TDataSource(request, name, host) {
    GetODBCEnvironment();
}

TODBCDataSource::~TODBCDataSource() {
    // The request may be gone by now, and nobody is left to read a report.
    ClearQueryThread();
    CloseConnection(1);
}

template <typename Call>
SQLRETURN TODBCDataSource::WhileExecuting(Call call) {
    SQLRETURN rc = call();
    for (int round = 1; rc == SQL_STILL_EXECUTING; ++round) {
        if (round > 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (request_ != nullptr) {
            request_->OnWait(0);
        }
        rc = call();
    }
    return rc;
}

// ---- Connection ----

SQLHSTMT TODBCDataSource::NewStatement() {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocStmt(hdbc_, &statement))) {
        return SQL_NULL_HSTMT;
    }
    SQLSetStmtOption(statement, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON);
    if (!IsSQLServer()) {
        SQLSetStmtOption(statement, SQL_QUERY_TIMEOUT, 600);
    }
    return statement;
}

void TODBCDataSource::ReadDriverInfo() {
    leftOuterJoins_ = false;
    rightOuterJoins_ = false;
    nestedOuterJoins_ = false;
    SQLUINTEGER isolation = 0;
    if (Succeeded(WhileExecuting([&] {
            return SQLGetInfo(hdbc_, SQL_DEFAULT_TXN_ISOLATION, &isolation, sizeof isolation,
                              nullptr);
        }))) {
        defaultIsolation_ = isolation;
    }
    char text[256];
    SQLSMALLINT length = 0;
    auto readText = [&](SQLUSMALLINT info, CText* out) {
        text[0] = 0;
        if (!Succeeded(WhileExecuting(
                [&] { return SQLGetInfo(hdbc_, info, text, sizeof text - 1, &length); }))) {
            return false;
        }
        text[sizeof text - 1] = 0;
        out->AssignString(text);
        return true;
    };
    if (!readText(SQL_DBMS_NAME, &dbmsName_) || !readText(SQL_DBMS_VER, &dbmsVersion_)) {
        return;
    }
    SQLUSMALLINT maxConnections = 0;
    if (!Succeeded(WhileExecuting([&] {
            return SQLGetInfo(hdbc_, SQL_MAX_DRIVER_CONNECTIONS, &maxConnections,
                              sizeof maxConnections, nullptr);
        }))) {
        return;
    }
    concurrentUseLimit_ = 1;
    SQLUINTEGER joins = 0;
    if (WhileExecuting([&] {
            return SQLGetInfo(hdbc_, SQL_OJ_CAPABILITIES, &joins, sizeof joins, nullptr);
        }) == SQL_SUCCESS) {
        leftOuterJoins_ = (joins & SQL_OJ_LEFT) != 0;
        rightOuterJoins_ = (joins & SQL_OJ_RIGHT) != 0;
        nestedOuterJoins_ = (joins & SQL_OJ_NESTED) != 0;
    } else {
        CText outerJoins;
        if (readText(SQL_OUTER_JOINS, &outerJoins)) {
            leftOuterJoins_ = outerJoins != "N";
            nestedOuterJoins_ = outerJoins == "P" || outerJoins == "F";
        }
    }
    CText dataSourceName;
    if (readText(SQL_DATA_SOURCE_NAME, &dataSourceName)) {
        driverDataSourceName_.AssignText(dataSourceName);
    }
}

int16_t TODBCDataSource::Connect(bool inTransaction) {
    SQLHENV environment = GetODBCEnvironment();
    if (environment == SQL_NULL_HENV) {
        return kDataSourceLocalFailure;
    }
    if (hdbc_ != nullptr) {
        return kDataSourceOk;
    }
    pool_ = GetODBCConnectionPool();
    keptErrors_.clear();
    CText user;
    CText password;
    CText name;
    GetLogin(user, password);
    GetDataSourceName(name);

    bool fromPool = false;
    if (lifeSpan_ != 0) {
        hdbc_ = pool_->FindPooledConnection(name, user, password, inTransaction);
        fromPool = hdbc_ != nullptr;
    }
    if (!fromPool) {
        SQLHDBC made = SQL_NULL_HDBC;
        if (!Succeeded(SQLAllocConnect(environment, &made))) {
            return kDataSourceLocalFailure;
        }
        hdbc_ = made;
        if (!IsSQLServer()) {
            SQLSetConnectOption(hdbc_, SQL_LOGIN_TIMEOUT, 10);
        }
        // Name, user and password go as separate arguments: a ';' or a brace in a password
        // cannot add attributes, whatever connection-string rules the driver follows.
        const SQLRETURN rc = SQLConnect(hdbc_, SqlText(name), SQL_NTS, SqlText(user), SQL_NTS,
                                        SqlText(password), SQL_NTS);
        if (!Succeeded(rc)) {
            CollectDriverErrors(false);
            SQLFreeConnect(hdbc_);
            hdbc_ = nullptr;
            return kODBCCannotConnect;
        }
        SQLUSMALLINT conformance = 0;
        if (Succeeded(SQLGetInfo(hdbc_, SQL_ODBC_SQL_CONFORMANCE, &conformance, sizeof conformance,
                                 nullptr))) {
            sqlConformance_ = conformance;
        }
    }
    ReadDriverInfo();
    if (IsInTransaction()) {
        BeginTransactionMode();
    }
    if (lifeSpan_ == 0) {
        concurrentUseLimit_ = 1;
    } else {
        if (!fromPool) {
            pool_->AddPooledConnection(name, user, password, hdbc_, concurrentUseLimit_);
        }
        if (transactionModeOn_) {
            pool_->SetPooledTransaction(hdbc_, true);
        }
        useCounted_ = true;
    }
    hstmt_ = NewStatement();
    if (hstmt_ == SQL_NULL_HSTMT) {
        CollectDriverErrors(false);
        Disconnect(1);
        return kDataSourceGeneralError;
    }
    resultOpen_ = 0;
    countHstmt_ = hstmt_;
    countStatementState_ = -1;
    if (concurrentUseLimit_ == 0) {
        SQLHSTMT second = NewStatement();
        if (second != SQL_NULL_HSTMT) {
            countHstmt_ = second;
            countStatementState_ = 0;
        }
    }
    if (stats_ != nullptr) {
        stats_->NoteConnectionOpened();
        statsConnectionNoted_ = true;
    }
    return kDataSourceOk;
}

void TODBCDataSource::FreeStatements() {
    if (countHstmt_ != SQL_NULL_HSTMT && countHstmt_ != hstmt_) {
        SQLFreeStmt(countHstmt_, SQL_DROP);
    }
    if (hstmt_ != SQL_NULL_HSTMT) {
        SQLFreeStmt(hstmt_, SQL_DROP);
    }
    hstmt_ = SQL_NULL_HSTMT;
    countHstmt_ = SQL_NULL_HSTMT;
    resultOpen_ = 0;
    countStatementState_ = 0;
}

int16_t TODBCDataSource::Disconnect(uint32_t) {
    if (hdbc_ == nullptr || disconnecting_) {
        return kDataSourceOk;
    }
    disconnecting_ = true;
    if (IsInTransaction() && !endingTransaction_) {
        EndTransaction(false);
    }
    if (hdbc_ != nullptr) {
        FreeStatements();
        bool freeHandle = true;
        if (lifeSpan_ != 0) {
            if (useCounted_) {
                pool_->MarkPooledUse(hdbc_, false, true, false);
                useCounted_ = false;
            }
            if (retire_) {
                pool_->RetirePooledConnection(hdbc_);
            }
            // Freed only by the last data source that holds it; a handle the pool no longer
            // knows (emptied at the studio's exit) is left alone.
            freeHandle = pool_->ReleasePooledReference(hdbc_);
        }
        if (freeHandle) {
            SQLDisconnect(hdbc_);
            SQLFreeConnect(hdbc_);
        }
        hdbc_ = nullptr;
        transactionModeOn_ = false;
        if (stats_ != nullptr && statsConnectionNoted_) {
            stats_->NoteConnectionClosed();
        }
        statsConnectionNoted_ = false;
    }
    retire_ = false;
    if (fetchCounted_) {
        gActiveFetches.fetch_sub(1);
        fetchCounted_ = false;
    }
    resultColumnCount_ = -1;
    currentColumn_ = 0;
    disconnecting_ = false;
    return kDataSourceOk;
}

void TODBCDataSource::DropConnection() {
    retire_ = true;
    CloseConnection(0);
}

void TODBCDataSource::ForgetRetiredConnection() {
    FreeStatements();
    if (pool_->ReleasePooledReference(hdbc_)) {
        SQLDisconnect(hdbc_);
        SQLFreeConnect(hdbc_);
    }
    useCounted_ = false;
    hdbc_ = nullptr;
}

bool TODBCDataSource::DataSourceExists(CText* name) {
    SQLHENV environment = GetODBCEnvironment();
    if (environment == SQL_NULL_HENV || name == nullptr || name->IsEmpty()) {
        return false;
    }
    CText wanted(*name);
    ExpandThroughRequest(&wanted);
    if (wanted.IsEmpty()) {
        return false;
    }
    std::lock_guard<std::mutex> hold(gDataSourceListLock);
    // 1 found, 0 the list ended, -1 the driver manager failed.
    auto pass = [&](SQLUSMALLINT direction) {
        for (;;) {
            SQLCHAR entry[SQL_MAX_DSN_LENGTH + 1] = {};
            SQLCHAR description[512] = {};
            SQLSMALLINT entryLength = 0;
            SQLSMALLINT descriptionLength = 0;
            const SQLRETURN rc =
                SQLDataSources(environment, direction, entry, sizeof entry, &entryLength,
                               description, sizeof description, &descriptionLength);
            if (!Succeeded(rc)) {
                return rc == SQL_NO_DATA ? 0 : -1;
            }
            if (AsciiCompareNoCase(reinterpret_cast<char*>(entry), wanted.GetString()) == 0) {
                return 1;
            }
            direction = SQL_FETCH_NEXT;
        }
    };
    const int first = pass(SQL_FETCH_FIRST);
    if (first != 0) {
        return first == 1;
    }
    return pass(SQL_FETCH_NEXT) == 1;
}

bool TODBCDataSource::IsConnectionValid() {
    if (!valid_ || hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return false;
    }
    if (lifeSpan_ != 0 && !pool_->IsPooled(hdbc_)) {
        ForgetRetiredConnection();
        return false;
    }
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH];
    SQLSMALLINT length = 0;
    return SQLError(GetODBCEnvironment(), hdbc_, hstmt_, state, &native, message, sizeof message,
                    &length) == SQL_NO_DATA;
}

bool TODBCDataSource::IsConnectionIdle() {
    return hdbc_ != nullptr && pool_ != nullptr && pool_->IsPooledConnectionIdle(hdbc_);
}

bool TODBCDataSource::IsConnected() {
    CText name;
    CText user;
    CText password;
    GetDataSourceName(name);
    GetLogin(user, password);
    return GetODBCConnectionPool()->CountPooledConnections(name, user, password) != 0;
}

void TODBCDataSource::SetInUse(bool inUse, TQueryThread* request) {
    if (!inUse && resultOpen_ != 0 && hstmt_ != SQL_NULL_HSTMT) {
        SQLFreeStmt(hstmt_, SQL_CLOSE);
        SQLFreeStmt(hstmt_, SQL_RESET_PARAMS);
        resultOpen_ = 0;
    }
    if (hdbc_ != nullptr && lifeSpan_ != 0) {
        if (inUse && !useCounted_) {
            pool_->MarkPooledUse(hdbc_, true, true, false);
            useCounted_ = true;
        } else if (!inUse && useCounted_) {
            pool_->MarkPooledUse(hdbc_, false, true, transactionModeOn_);
            useCounted_ = false;
        }
    }
    TDataSource::SetInUse(inUse, request);
}

// ---- Errors ----

bool TODBCDataSource::ReadDriverError(TErrorRecord* out, char* sqlState) {
    SQLHENV environment = GetODBCEnvironment();
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {};
    SQLSMALLINT length = 0;
    auto read = [&](SQLHDBC connection, SQLHSTMT statement) {
        return SQLError(environment, connection, statement, state, &native, message, 511, &length);
    };
    SQLRETURN rc = SQL_NO_DATA;
    if (hstmt_ != SQL_NULL_HSTMT) {
        rc = read(hdbc_, hstmt_);
    }
    // A failed commit or roll back leaves its records on the connection, not the statement.
    if (!Succeeded(rc) && hdbc_ != nullptr) {
        rc = read(hdbc_, SQL_NULL_HSTMT);
    }
    if (!Succeeded(rc) && environment != SQL_NULL_HENV) {
        rc = read(SQL_NULL_HDBC, SQL_NULL_HSTMT);
    }
    if (!Succeeded(rc)) {
        return false;
    }
    message[sizeof message - 1] = 0;
    out->errorClass = kErrorClassDBMS;
    out->number1 = native;
    out->number2 = 0;
    SetErrorText(out->message1, reinterpret_cast<const char*>(message));
    SetErrorText(out->message2, reinterpret_cast<const char*>(state));
    std::memcpy(sqlState, state, 6);
    return true;
}

bool TODBCDataSource::IsConnectionLoss(const char* sqlState, int32_t nativeError) {
    const std::string state(sqlState);
    if (state == "08S01") {
        return true;
    }
    if (state == "S1010" && !IsSQLServer()) {
        return true;
    }
    if (state == "S1000" && (IsOracle() || (nativeError == -1803 && IsInformix()))) {
        return true;
    }
    if (state == "08001" && nativeError == 7 && IsSQLServer()) {
        return true;
    }
    if ((nativeError == 3114 || nativeError == 3113 || nativeError == 12571) && IsOracle()) {
        return true;
    }
    if (state == "ZZZZZ" && nativeError == 50 && IsSQLServer()) {
        return true;
    }
    if (state == "24000") {
        valid_ = false;
    }
    return false;
}

int16_t TODBCDataSource::GetLastError(TErrorRecord* out) {
    if (!keptErrors_.empty()) {
        if (out != nullptr) {
            *out = keptErrors_.front();
        }
        keptErrors_.pop_front();
        return kDataSourceOk;
    }
    TErrorRecord record;
    char state[6] = {};
    if (!ReadDriverError(&record, state)) {
        return kDataSourceGeneralError;
    }
    const bool lost = IsConnectionLoss(state, record.number1);
    if (lost && request_ != nullptr && std::strcmp(state, "08S01") == 0) {
        GetServerErrorInfo(kODBCConnectionLost, &record);
    }
    if (out != nullptr) {
        *out = record;
    }
    if (lost) {
        DropConnection();
    }
    return kDataSourceOk;
}

void TODBCDataSource::CollectDriverErrors(bool lossTest) {
    TErrorRecord record;
    char state[6] = {};
    while (ReadDriverError(&record, state)) {
        bool lost = lossTest && IsConnectionLoss(state, record.number1);
        if (lost && request_ != nullptr && std::strcmp(state, "08S01") == 0) {
            GetServerErrorInfo(kODBCConnectionLost, &record);
        }
        if (request_ != nullptr) {
            request_->AddError(record);
        } else {
            keptErrors_.push_back(record);
        }
        if (lost) {
            DropConnection();
        }
        record = TErrorRecord();
    }
}

// ---- Statements ----

int16_t TODBCDataSource::BindParameters(SQLHSTMT statement) {
    const uint32_t count = boundParams_.GetCount();
    lengthIndicators_.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        TBoundParameter* parameter = boundParams_.ParameterAt(i);
        if (parameter == nullptr) {
            return kDataSourceGeneralError;
        }
        const SQLSMALLINT direction =
            parameter->direction == TBoundParameter::kInputOutput ? SQL_PARAM_INPUT_OUTPUT
            : parameter->direction == TBoundParameter::kOutput    ? SQL_PARAM_OUTPUT
                                                                  : SQL_PARAM_INPUT;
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
        SQLLEN& indicator = lengthIndicators_[i];
        indicator = static_cast<SQLLEN>(parameter->value.GetCharCount());
        SQLULEN columnSize = parameter->columnSize;
        const bool growing = sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR ||
                             sqlType == SQL_LONGVARBINARY || sqlType == SQL_WLONGVARCHAR;
        if (growing && static_cast<SQLULEN>(indicator) > columnSize) {
            columnSize = static_cast<SQLULEN>(indicator);
        }
        const SQLRETURN rc = SQLBindParameter(
            statement, static_cast<SQLUSMALLINT>(i + 1), direction, cType, sqlType, columnSize,
            static_cast<SQLSMALLINT>(parameter->decimalDigits), parameter->value.GetString(),
            static_cast<SQLLEN>(parameter->value.GetCapacity()), &indicator);
        if (!Succeeded(rc)) {
            return kDataSourceGeneralError;
        }
    }
    return kDataSourceOk;
}

void TODBCDataSource::ReadOutputParameters() {
    const uint32_t count = std::min<uint32_t>(boundParams_.GetCount(),
                                              static_cast<uint32_t>(lengthIndicators_.size()));
    for (uint32_t i = 0; i < count; ++i) {
        TBoundParameter* parameter = boundParams_.ParameterAt(i);
        if (parameter == nullptr || parameter->direction == TBoundParameter::kInput) {
            continue;
        }
        const SQLLEN indicator = lengthIndicators_[i];
        if (indicator == SQL_NULL_DATA) {
            parameter->value.Clear();
            continue;
        }
        const uint32_t capacity = parameter->value.GetCapacity();
        if (indicator < 0 || capacity == 0) {
            continue;
        }
        const size_t length = std::min(static_cast<size_t>(indicator), size_t{capacity} - 1);
        const std::string returned(parameter->value.GetString(), length);
        parameter->value.AssignBytes(returned.data(), static_cast<uint32_t>(returned.size()));
    }
}

void TODBCDataSource::CloseResult() {
    if (hstmt_ == SQL_NULL_HSTMT) {
        return;
    }
    SQLFreeStmt(hstmt_, SQL_CLOSE);
    SQLFreeStmt(hstmt_, SQL_RESET_PARAMS);
    resultOpen_ = 0;
}

int16_t TODBCDataSource::Execute(CText* statement) {
    if (statement == nullptr) {
        return kODBCNullStatement;
    }
    if (hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return kODBCNotConnected;
    }
    keptErrors_.clear();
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
    // The request waits here rather than giving up the server mutex: in this engine a request
    // holds that mutex only for a serialised transaction, which must stay serialised.
    const bool notify = request_ != nullptr && notifyRequest_;
    if (notify) {
        request_->BeginWait();
    }
    const SQLRETURN rc = SQLExecDirect(hstmt_, SqlText(statementText_), SQL_NTS);
    if (notify) {
        request_->EndWait();
    }
    if (rc == SQL_STILL_EXECUTING) {
        executePending_ = true;
        return kDataSourceOk;
    }
    // SQL_NO_DATA: a searched update or delete that matched no row.
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
        return kDataSourceGeneralError;
    }
    ReadOutputParameters();
    return kDataSourceOk;
}

int16_t TODBCDataSource::PollExecution() {
    if (!executePending_) {
        return kDataSourceOk;
    }
    const SQLRETURN rc = SQLExecDirect(hstmt_, SqlText(statementText_), SQL_NTS);
    if (rc == SQL_STILL_EXECUTING) {
        return 1;
    }
    executePending_ = false;
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
        return kDataSourceGeneralError;
    }
    ReadOutputParameters();
    return kDataSourceOk;
}

void TODBCDataSource::RecordAffectedRows(int16_t result) {
    if (request_ != nullptr) {
        TQuerySpecification* action = request_->GetCurrentAction();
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
    totalRows_ = -1;
    if (statement == nullptr) {
        return kODBCNullStatement;
    }
    if (hdbc_ == nullptr || countHstmt_ == SQL_NULL_HSTMT) {
        return kODBCNotConnected;
    }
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
    countPending_ = false;
    const bool notify = request_ != nullptr && notifyRequest_;
    if (notify) {
        request_->BeginWait();
    }
    const SQLRETURN rc = SQLExecDirect(countHstmt_, SqlText(countStatementText_), SQL_NTS);
    if (notify) {
        request_->EndWait();
    }
    if (rc == SQL_STILL_EXECUTING) {
        countPending_ = true;
    }
    return ReadCountResult();
}

int16_t TODBCDataSource::ReadCountResult() {
    if (totalRows_ >= 0) {
        return kDataSourceOk;
    }
    if (countHstmt_ == SQL_NULL_HSTMT) {
        return kDataSourceGeneralError;
    }
    if (countPending_) {
        const bool notify = request_ != nullptr && notifyRequest_;
        const SQLRETURN rc = WhileExecuting([&] {
            if (notify) {
                request_->BeginWait();
            }
            const SQLRETURN again =
                SQLExecDirect(countHstmt_, SqlText(countStatementText_), SQL_NTS);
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
    totalRows_ = read ? value : -1;
    countWanted_ = totalRows_ >= 0;
    return read ? kDataSourceOk : kDataSourceGeneralError;
}

// ---- Fetching ----

int16_t TODBCDataSource::FetchWithWait(SQLHSTMT statement) {
    const bool notify = request_ != nullptr && notifyRequest_;
    SQLRETURN rc;
    int round = 0;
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

void TODBCDataSource::DescribeColumnsIntoHeadings() {
    columnSqlTypes_.clear();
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
            type = SQL_CHAR;
            name[0] = 0;
        }
        name[sizeof name - 1] = 0;
        columnSqlTypes_.push_back(type);
        resultColumnNames_->Add(name);
        if (result_ == nullptr) {
            continue;
        }
        if (c > result_->GetColumns()) {
            result_->AddColumn();
        }
        const char* text = reinterpret_cast<const char*>(name);
        const uint32_t length = static_cast<uint32_t>(std::strlen(text));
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
    CText character;
    request_->GetDBDecimalChar(&character);
    dbDecimalChar_ = character.IsEmpty() ? 0 : character.GetString()[0];
    request_->GetDecimalChar(&character);
    decimalChar_ = character.IsEmpty() ? 0 : character.GetString()[0];
}

int16_t TODBCDataSource::FetchResults() {
    if (hstmt_ == SQL_NULL_HSTMT) {
        return kODBCNotConnected;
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
    const bool firstRow = resultColumnCount_ == -1;
    if (firstRow) {
        if (!fetchCounted_) {
            RaisePeak(gPeakActiveFetches, gActiveFetches.fetch_add(1) + 1);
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
        if (startRow_ > 1) {
            for (uint32_t skipped = 1; skipped < startRow_ && Succeeded(rc); ++skipped) {
                rc = FetchWithWait(hstmt_);
            }
            startRow_ = 0;
        }
        if (Succeeded(rc)) {
            rc = FetchWithWait(hstmt_);
        }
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
                result = kDataSourceGeneralError;
                ReportDataSourceErrors();
            } else {
                result = TDataSource::FetchResults();
            }
        }
    }
    if (result != 0 && fetchCounted_) {
        gActiveFetches.fetch_sub(1);
        fetchCounted_ = false;
    }
    currentColumn_ = 0;
    return result;
}

bool TODBCDataSource::IsEndOfData() {
    return resultColumnCount_ == -1 || currentColumn_ >= resultColumnCount_;
}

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

int16_t TODBCDataSource::FetchRow(char* buffer, uint32_t size, int32_t* length) {
    *length = 0;
    if (resultColumnCount_ == -1 || hstmt_ == SQL_NULL_HSTMT || buffer == nullptr || size == 0) {
        return kDataSourceGeneralError;
    }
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
            return kDataSourceGeneralError;
        }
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

    const bool binary = IsBinaryType(sqlType);
    const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
    // A short first piece: some drivers pad what they return to the whole buffer, which costs
    // every value the full item buffer. A longer value is read on into the rest of the buffer.
    const uint32_t piece = std::min(size, kFirstPieceSize);
    rc = WhileExecuting(
        [&] { return SQLGetData(hstmt_, column, cType, buffer, piece, &indicator); });
    if (rc == SQL_NO_DATA) {
        return kDataSourceNoData;
    }
    if (!Succeeded(rc)) {
        return kDataSourceGeneralError;
    }
    bool truncated = rc == SQL_SUCCESS_WITH_INFO && TakeTruncationNotice();
    const SQLLEN reported = indicator;
    if (truncated && piece < size) {
        // Character data ends each piece with a terminator, binary data does not.
        const uint32_t got = binary ? piece : piece - 1;
        SQLLEN rest = 0;
        rc = WhileExecuting(
            [&] { return SQLGetData(hstmt_, column, cType, buffer + got, size - got, &rest); });
        if (!Succeeded(rc) && rc != SQL_NO_DATA) {
            return kDataSourceGeneralError;
        }
        truncated = rc == SQL_SUCCESS_WITH_INFO && TakeTruncationNotice();
        indicator = rc == SQL_NO_DATA || rest < 0 ? static_cast<SQLLEN>(got)
                                                  : static_cast<SQLLEN>(got) + rest;
    }
    if (truncated) {
        if (IsLogEnabled()) {
            LogTimestamp();
            LogMessage("ERROR",
                       "Data Truncated, increase ItemBufferSize,  DataSource: %s, Data Length: %d",
                       StrOf(driverDataSourceName_), static_cast<int>(reported));
        }
        indicator = static_cast<SQLLEN>(size) - 1;
    }
    if (indicator == SQL_NULL_DATA || indicator == SQL_NO_TOTAL || indicator < 0) {
        return kDataSourceOk;
    }
    size_t valueLength = std::min(static_cast<size_t>(indicator), size_t{size} - 1);
    buffer[valueLength] = 0;
    if (!binary && request_ != nullptr) {
        valueLength = strnlen(buffer, valueLength);
    }
    if (IsNumericType(sqlType) && dbDecimalChar_ != 0 && decimalChar_ != 0 &&
        dbDecimalChar_ != decimalChar_) {
        std::replace(buffer, buffer + valueLength, dbDecimalChar_, decimalChar_);
    }
    *length = static_cast<int32_t>(valueLength) + 1;
    return kDataSourceOk;
}

void TODBCDataSource::SetMaxRows(CText* startRow, CText* maxRows) {
    const uint32_t start = startRow != nullptr ? startRow->ToUInt() : 0;
    uint32_t maximum = maxRows != nullptr ? maxRows->ToUInt() : 0;
    if (start > 1 && maximum > 0) {
        maximum = maximum + start - 1;
    }
    startRow_ = start;
    if (hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return;
    }
    const SQLRETURN rc = SQLSetStmtOption(hstmt_, SQL_MAX_ROWS, maximum);
    if (request_ == nullptr || maximum == 0) {
        return;
    }
    bool unsupported = rc == SQL_ERROR;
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

void TODBCDataSource::ResetResults() {
    resultColumnCount_ = -1;
    currentColumn_ = 0;
    if (fetchCounted_) {
        gActiveFetches.fetch_sub(1);
        fetchCounted_ = false;
    }
    TDataSource::ResetResults();
}

void TODBCDataSource::PrepareSearchResults() {
    // Row 0 comes from the driver's description of the result.
    headingsPrepared_ = true;
}

// ---- Transactions ----

int16_t TODBCDataSource::Commit() {
    // SQLTransact with no connection would commit every connection of the environment.
    if (hdbc_ == nullptr) {
        return kODBCNotConnected;
    }
    return Succeeded(SQLTransact(GetODBCEnvironment(), hdbc_, SQL_COMMIT))
               ? kDataSourceOk
               : kDataSourceGeneralError;
}

int16_t TODBCDataSource::Rollback() {
    if (hdbc_ == nullptr) {
        return kODBCNotConnected;
    }
    return Succeeded(SQLTransact(GetODBCEnvironment(), hdbc_, SQL_ROLLBACK))
               ? kDataSourceOk
               : kDataSourceGeneralError;
}

void TODBCDataSource::BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) {
    transaction_.Begin(rollbackOnError != 0, isolation);
}

void TODBCDataSource::BeginTransactionMode() {
    if (hdbc_ == nullptr) {
        return;
    }
    SQLSetConnectOption(hdbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    transactionModeOn_ = true;
    if (lifeSpan_ != 0 && pool_ != nullptr) {
        pool_->SetPooledTransaction(hdbc_, true);
    }
    SQLUINTEGER offered = 0;
    if (!Succeeded(WhileExecuting([&] {
            return SQLGetInfo(hdbc_, SQL_TXN_ISOLATION_OPTION, &offered, sizeof offered, nullptr);
        }))) {
        return;
    }
    uint32_t isolation = 0;
    if (ChooseIsolationLevel(transaction_.GetIsolationLevel(), offered, &isolation)) {
        SQLSetConnectOption(hdbc_, SQL_TXN_ISOLATION, isolation);
    }
}

bool TODBCDataSource::EndTransactionMode() {
    if (hdbc_ != nullptr) {
        if (defaultIsolation_ != 0) {
            SQLSetConnectOption(hdbc_, SQL_TXN_ISOLATION, defaultIsolation_);
        }
        SQLSetConnectOption(hdbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
        if (lifeSpan_ != 0 && pool_ != nullptr) {
            pool_->SetPooledTransaction(hdbc_, false);
        }
    }
    transactionModeOn_ = false;
    return true;
}

void TODBCDataSource::ReportTransactionFailure(int16_t code) {
    NoteError(code);
    if (request_ != nullptr) {
        // The driver's records went to the request already (CommitAndWait, RollbackAndWait).
        request_->ReportError(code);
        return;
    }
    CollectDriverErrors(false);
}

bool TODBCDataSource::EndTransaction(bool commit) {
    if (!IsInTransaction()) {
        return false;
    }
    endingTransaction_ = true;
    lastTransactionResult_ = 0;
    int16_t rolledBack = kDataSourceOk;
    if (commit) {
        const int16_t committed = CommitAndWait(true);
        if (committed != 0) {
            lastTransactionResult_ = committed;
            ReportTransactionFailure(committed);
            // The work is still pending: leaving transaction mode switches auto-commit on, which
            // would commit it after all.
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
        // Whatever the connection still holds must never be committed by a later user.
        DropConnection();
    } else {
        EndTransactionMode();
    }
    transaction_.End();
    endingTransaction_ = false;
    return true;
}

// ---- Parameters, literals, kinds ----

bool TODBCDataSource::AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction,
                                        uint32_t columnSize, uint32_t decimalDigits, CText* name) {
    if (!GetBindParametersSwitch() || value == nullptr) {
        return false;
    }
    if (!TDataSource::AddBoundParameter(value, typeCode, direction, columnSize, decimalDigits,
                                        name)) {
        return false;
    }
    value->AssignString("?");
    return true;
}

void TODBCDataSource::GetNullLiteral(CText* out) {
    if (out != nullptr) {
        out->AppendString("NULL");
    }
}

void TODBCDataSource::FormatDateLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kDateEscapeFormat);
}

void TODBCDataSource::FormatTimeLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kTimeEscapeFormat);
}

void TODBCDataSource::FormatTimestampLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kTimestampEscapeFormat);
}

void TODBCDataSource::ConvertDecimalChar(CText* value, CText* decimalChar) {
    if (value == nullptr || decimalChar == nullptr || decimalChar->IsEmpty() || IsMosselSQL()) {
        return;
    }
    value->ReplaceAllExact(".", decimalChar->GetString());
}

void TODBCDataSource::GetKindName(CText* out) {
    if (out != nullptr) {
        out->AssignString("ODBC");
    }
}

uint32_t TODBCDataSource::GetKindCode() {
    return kDataSourceKindODBC;
}

void TODBCDataSource::GetDisplayName(CText* out) {
    if (out == nullptr) {
        return;
    }
    out->AssignText(dbmsName_);
    out->AppendString("/");
    out->AppendText(dbmsVersion_);
}

bool TODBCDataSource::IsMosselSQL() {
    return DbmsNameStartsWith(dbmsName_, "Mossel SQL", 10);
}

bool TODBCDataSource::IsBrantwoodSQL() {
    // The second name is compared with its terminator, so only that exact name matches.
    return DbmsNameStartsWith(dbmsName_, "Brantwood.SQL", 13) ||
           DbmsNameStartsWith(dbmsName_, "KORVELL", 8);
}

bool TODBCDataSource::IsAccess() {
    return DbmsNameStartsWith(dbmsName_, "ACCESS", 6);
}

bool TODBCDataSource::IsMicrosoftSQLServer() {
    return DbmsNameStartsWith(dbmsName_, "Microsoft SQL Server", 20);
}

bool TODBCDataSource::IsSQLServer() {
    return DbmsNameStartsWith(dbmsName_, "SQL Server", 10);
}

bool TODBCDataSource::IsOracle() {
    return !dbmsName_.IsEmpty() && std::strstr(dbmsName_.GetString(), "Oracle") != nullptr;
}

bool TODBCDataSource::IsInformix() {
    return DbmsNameStartsWith(dbmsName_, "Informix", 8);
}

uint32_t TODBCDataSource::TypeCodeOfSQLType(const char* sqlTypeNumber) {
    return ::TypeCodeOfSQLType(sqlTypeNumber != nullptr ? std::atoi(sqlTypeNumber) : 0);
}

// ---- Catalogue ----

int32_t TODBCDataSource::GetTableCatalog(CTableCatalogArray* out, const char* filter) {
    if (out == nullptr || hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return 0;
    }
    CloseResult();
    resultOpen_ = 1;
    const bool userTables = filter != nullptr && std::strcmp(filter, "USERTABLES") == 0;
    const SQLRETURN rc = WhileExecuting([&] {
        return userTables ? SQLTables(hstmt_, nullptr, 0, nullptr, 0, nullptr, 0,
                                      SqlText(kUserTableTypes), SQL_NTS)
                          : SQLTables(hstmt_, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    });
    if (!Succeeded(rc)) {
        return 0;
    }
    ResetResults();
    if (FetchIntoResult() != 0) {
        out->RemoveAll();
        return 0;
    }
    const int32_t rows = GetResultRowCount();
    CText value;
    for (int32_t row = 1; row <= rows; ++row) {
        TTableCatalogRec record;
        record.Init();
        if (SetStartRow(static_cast<uint32_t>(row)) != 0 || GetResultValue(3, &value) != 0) {
            out->RemoveAll();
            return 0;
        }
        record.SetTableName(StrOf(value), -1);
        if (GetResultValue(2, &value) != 0) {
            out->RemoveAll();
            return 0;
        }
        record.SetCatalogFirstName(StrOf(value), -1);
        if (GetResultValue(4, &value) != 0) {
            out->RemoveAll();
            return 0;
        }
        record.SetTableType(StrOf(value), -1);
        if (out->AddRecord(record) < 0) {
            out->RemoveAll();
            return 0;
        }
    }
    return static_cast<int32_t>(out->GetCount());
}

int32_t TODBCDataSource::GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out) {
    if (table == nullptr || out == nullptr || table->table[0] == 0) {
        return 0;
    }
    if (hdbc_ == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return 0;
    }
    char escape[4] = {};
    SQLSMALLINT escapeLength = 0;
    if (!Succeeded(
            SQLGetInfo(hdbc_, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &escapeLength)) ||
        escape[0] == 0) {
        std::strcpy(escape, "\\");
    }
    escape[sizeof escape - 1] = 0;
    const char* owner = table->owner;
    const std::string tablePattern = EscapeSearchPattern(table->table, escape);
    const std::string ownerPattern = EscapeSearchPattern(owner, escape);
    auto ownerArgument = [&](const std::string& text) {
        return owner[0] != 0 ? SqlText(text.c_str()) : nullptr;
    };

    CloseResult();
    TErrorRecord discarded;
    char state[6];
    while (ReadDriverError(&discarded, state)) {
    }
    resultOpen_ = 1;
    SQLRETURN rc = WhileExecuting([&] {
        return SQLColumns(hstmt_, nullptr, 0, ownerArgument(ownerPattern), SQL_NTS,
                          SqlText(tablePattern.c_str()), SQL_NTS, nullptr, 0);
    });
    if (!Succeeded(rc)) {
        while (ReadDriverError(&discarded, state)) {
        }
        return 0;
    }
    ResetResults();
    if (FetchIntoResult() != 0) {
        out->RemoveAll();
        return 0;
    }
    const int32_t rows = GetResultRowCount();
    CText value;
    for (int32_t row = 1; row <= rows; ++row) {
        TColumnCatalogRec record;
        record.Init();
        record.SetCatalogFirstName(table->table, -1);
        bool read = SetStartRow(static_cast<uint32_t>(row)) == 0;
        read = read && GetResultValue(4, &value) == 0;
        if (read) {
            record.SetColumnName(StrOf(value), -1);
            read = GetResultValue(5, &value) == 0;
        }
        if (read) {
            record.typeCode = TypeCodeOfSQLType(StrOf(value));
            read = GetResultValue(7, &value) == 0;
        }
        if (read) {
            record.precision = std::atoi(StrOf(value));
            read = GetResultValue(8, &value) == 0;
        }
        if (read) {
            record.length = static_cast<int32_t>(std::atol(StrOf(value)));
            read = GetResultValue(11, &value) == 0;
        }
        if (read) {
            record.nullable = std::atol(StrOf(value)) != 0 ? 1 : 0;
            read = out->AddRecord(record) >= 0;
        }
        if (!read) {
            out->RemoveAll();
            return 0;
        }
    }
    const int32_t count = static_cast<int32_t>(out->GetCount());

    SQLUSMALLINT supported = SQL_FALSE;
    if (!Succeeded(SQLGetFunctions(hdbc_, SQL_API_SQLPRIMARYKEYS, &supported)) ||
        supported != SQL_TRUE) {
        return count;
    }
    CloseResult();
    resultOpen_ = 1;
    // Key lookups take names, not patterns.
    rc = WhileExecuting([&] {
        return SQLPrimaryKeys(hstmt_, nullptr, 0, owner[0] != 0 ? SqlText(owner) : nullptr, SQL_NTS,
                              SqlText(table->table), SQL_NTS);
    });
    if (!Succeeded(rc) || result_ == nullptr) {
        return count;
    }
    ResetResults();
    result_->Resize(0, 0);
    if (FetchIntoResult() != 0) {
        return count;
    }
    const int32_t keys = GetResultRowCount();
    for (int32_t row = 1; row <= keys; ++row) {
        if (SetStartRow(static_cast<uint32_t>(row)) != 0 || GetResultValue(4, &value) != 0) {
            break;
        }
        for (uint32_t i = 0; i < out->GetCount(); ++i) {
            auto* record = static_cast<TColumnCatalogRec*>(out->ElementAt(i));
            if (AsciiCompareNoCase(record->column, StrOf(value)) == 0) {
                record->primaryKey = 1;
                break;
            }
        }
    }
    return count;
}

int32_t TODBCDataSource::DescribeResultColumns(CColumnCatalogArray* out) {
    if (out == nullptr || hstmt_ == SQL_NULL_HSTMT) {
        return 0;
    }
    TErrorRecord discarded;
    char state[6];
    SQLSMALLINT columns = 0;
    if (!Succeeded(WhileExecuting([&] { return SQLNumResultCols(hstmt_, &columns); }))) {
        while (ReadDriverError(&discarded, state)) {
        }
        return 0;
    }
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(columns, 0));
         ++c) {
        SQLCHAR name[255] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!Succeeded(WhileExecuting([&] {
                return SQLDescribeCol(hstmt_, c, name, sizeof name, &nameLength, &type, &size,
                                      &digits, &nullable);
            }))) {
            while (ReadDriverError(&discarded, state)) {
            }
            continue;
        }
        name[sizeof name - 1] = 0;
        TColumnCatalogRec record;
        record.Init();
        record.SetColumnName(reinterpret_cast<const char*>(name), -1);
        record.typeCode = ::TypeCodeOfSQLType(type);
        record.length = static_cast<int32_t>(std::min<SQLULEN>(size, INT32_MAX));
        record.nullable = nullable != SQL_NO_NULLS ? 1 : 0;
        out->AddRecord(record);
    }
    return columns;
}
