// TODBCDataSource: opening, sharing and closing driver connections, and reading the driver's
// error records.

#include "data/odbc_data_source.h"

#include <cstring>
#include <mutex>
#include <string>

#include "base/utf8_windows1252.h"
#include "data/internal/odbc_shared.h"
#include "data/odbc_connection_pool.h"
#include "engine/query_thread.h"
#include "engine/server_statistics.h"

using odbc_internal::CountFetchEnded;
using odbc_internal::SqlText;
using odbc_internal::Succeeded;

namespace {

// SQLDataSources walks a cursor kept in the environment, which all data sources share.
std::mutex gDataSourceListLock;

// MariaDB Connector/C's natives of a link that broke under the session: the server has gone away
// (2006), the connection was lost (2013, 2055), a read or write on its socket failed (5013,
// 5014). The last two come as a general error (S1000): a statement after the server went away
// fails writing to it.
bool IsMariaDbBrokenLink(int32_t nativeError) {
    return nativeError == 2006 || nativeError == 2013 || nativeError == 2055 ||
           nativeError == 5013 || nativeError == 5014;
}

}  // namespace

// ---- Connection ----

SQLHSTMT TODBCDataSource::NewStatement() {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    // The connection handle has to exist already. The answers of the two options are not tested,
    // so a driver without asynchronous mode or query timeouts still gets a statement; the 600 is
    // in seconds.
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
    // The join flags and the quote start from defaults, because the method returns early when
    // certain questions fail and must not leave the values of an earlier connection. Connect runs
    // it before pooling and before the second statement, since both depend on concurrentUseLimit_.
    leftOuterJoins_ = false;
    rightOuterJoins_ = false;
    nestedOuterJoins_ = false;
    identifierQuote_ = '"';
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
    // A blank means the driver quotes no identifiers; the stored names keep '"' then.
    CText quote;
    if (readText(SQL_IDENTIFIER_QUOTE_CHAR, &quote) && quote.GetCharCount() == 1 &&
        quote.GetString()[0] != ' ') {
        identifierQuote_ = quote.GetString()[0];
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
        // A driver that does not answer the bit mask is asked the older question, whose answer is
        // a letter. N means no outer joins, Y gives left joins only, and P or F give left and
        // nested ones. Right joins stay off, as the letter says nothing of them.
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
    // Records kept from an earlier connection would make IsConnectionValid answer false for the
    // new one.
    keptErrors_.clear();
    CText user;
    CText password;
    CText name;
    GetLogin(user, password);
    GetDataSourceName(name);

    bool fromPool = false;
    // A life span of 0 means no pooling, and the connection is this source's own. Otherwise the
    // pool is asked first, and a new handle is made only when it has none to give for this login
    // and transaction state.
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
            // The records hang on the connection handle, so they are read before it is freed. The
            // loss test is off, because a handle that never connected must not go through
            // DropConnection and then be freed here as well.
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
            // ReadDriverInfo may have changed the limit passed here, which is why the pool entry
            // is made only after it has run.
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
    ChooseTextRoad();
    ReadBackslashRule();
    // Count queries share the main statement unless the limit is 0, when they get one of their
    // own. A state of -1 marks the shared handle and 0 the separate one; if the second allocation
    // fails, the shared handle stays in use.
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
    // The count statement is often the same handle as the main one, as Connect sets them equal at
    // first. It is dropped separately only when it differs; otherwise the driver would be given a
    // handle already freed.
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
    // If ending the transaction leads back here while the first call is still running,
    // disconnecting_ makes the inner call return at once. A source without a connection answers
    // success too.
    if (hdbc_ == nullptr || disconnecting_) {
        return kDataSourceOk;
    }
    disconnecting_ = true;
    if (IsInTransaction() && !endingTransaction_) {
        EndTransaction(false);
    }
    if (hdbc_ != nullptr) {
        // Statements go first: they belong to this source while the connection may be shared, and
        // once the reference is released another holder may free the connection under them. The
        // use and the retirement are likewise reported while this source still holds its
        // reference.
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
        CountFetchEnded();
        fetchCounted_ = false;
    }
    resultColumnCount_ = -1;
    currentColumn_ = 0;
    disconnecting_ = false;
    return kDataSourceOk;
}

void TODBCDataSource::DropConnection() {
    // The mark has to be set before closing, because Disconnect reads it to retire the pooled
    // handle and then clears it.
    retire_ = true;
    CloseConnection(0);
}

void TODBCDataSource::ForgetRetiredConnection() {
    // IsConnectionValid comes here when the pool no longer lists the handle, so no use is reported
    // back. Only the reference is released, and the last holder disconnects and frees the
    // connection.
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
    // Looked up as given: a name from a request is never run as tags.
    const CText& wanted = *name;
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
    // When the first pass reaches the end without a match, SQLDataSources begins again from the
    // head at the next SQL_FETCH_NEXT, so the second pass walks the list once more. A driver
    // manager failure in the first pass answers false without a second try.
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
    // A handle taken out of the pool while this source still holds it is let go here, so asking
    // the question can itself end the connection.
    if (lifeSpan_ != 0 && !pool_->IsPooled(hdbc_)) {
        ForgetRetiredConnection();
        return false;
    }
    // Records read off a failed statement at once still wait for the caller.
    if (!keptErrors_.empty()) {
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
    if (lifeSpan_ == 0) {
        // Without a pool the connection is this source's own.
        return hdbc_ != nullptr;
    }
    CText name;
    CText user;
    CText password;
    GetDataSourceName(name);
    GetLogin(user, password);
    // With a pool the question is about the login, not this object: a connection another source
    // opened with the same name, user and password makes the answer true even when hdbc_ is null
    // here.
    return GetODBCConnectionPool()->CountPooledConnections(name, user, password) != 0;
}

void TODBCDataSource::SetInUse(bool inUse, TQueryThread* request) {
    // Giving the source back closes the cursor and unbinds the parameters but keeps the statement
    // handle, so the next request can use it without a new Connect.
    if (!inUse && resultOpen_ != 0 && hstmt_ != SQL_NULL_HSTMT) {
        SQLFreeStmt(hstmt_, SQL_CLOSE);
        SQLFreeStmt(hstmt_, SQL_RESET_PARAMS);
        resultOpen_ = 0;
    }
    if (hdbc_ != nullptr && lifeSpan_ != 0) {
        // The pool is told only when the state changes, so two calls in a row with the same value
        // count once. Connect has already set useCounted_ for a pooled connection, and a
        // SetInUse(true) right after it adds nothing.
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
    SQLWCHAR wideState[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {};
    SQLWCHAR wideMessage[512] = {};
    SQLSMALLINT length = 0;
    const bool wide = wideMessages_;
    auto read = [&](SQLHDBC connection, SQLHSTMT statement) {
        if (wide) {
            return SQLErrorW(environment, connection, statement, wideState, &native, wideMessage,
                             511, &length);
        }
        return SQLError(environment, connection, statement, state, &native, message, 511, &length);
    };
    SQLRETURN rc = SQL_NO_DATA;
    // The handles are tried from the narrowest to the widest, and one record is delivered a call;
    // callers loop until false to drain the rest. The caller's sqlState must have room for 6
    // bytes, five characters and the zero.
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
    // Messages quote the statement and its values, in the driver's encoding.
    std::string text;
    if (wide) {
        size_t units = 0;
        while (units < 511 && wideMessage[units] != 0) {
            ++units;
        }
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
        AppendWindows1252OfUtf16(text, reinterpret_cast<const char16_t*>(wideMessage), units);
        for (size_t i = 0; i < 5; ++i) {
            state[i] = wideState[i] < 0x80 ? static_cast<SQLCHAR>(wideState[i]) : '?';
        }
        state[5] = 0;
    } else {
        message[sizeof message - 1] = 0;
        StudioText(reinterpret_cast<const char*>(message),
                   strnlen(reinterpret_cast<const char*>(message), sizeof message), &text);
    }
    out->errorClass = kErrorClassDBMS;
    out->number1 = native;
    out->number2 = 0;
    SetErrorText(out->message1, text.c_str());
    SetErrorText(out->message2, reinterpret_cast<const char*>(state));
    std::memcpy(sqlState, state, 6);
    return true;
}

bool TODBCDataSource::IsConnectionLoss(const char* sqlState, int32_t nativeError) {
    // The tests run from the states that hold for every driver to those tied to one server, as the
    // same state or number may mean something else elsewhere. The first match decides.
    const std::string state(sqlState);
    // Class 08 is a connection exception whatever the driver; 57P01-57P03 are PostgreSQL's
    // administrator shutdown, crash shutdown and "cannot connect now", after which the session
    // is gone although the driver still holds its handle.
    if (state.size() == 5 && state.compare(0, 2, "08") == 0) {
        return true;
    }
    if (state == "57P01" || state == "57P02" || state == "57P03") {
        return true;
    }
    if (mariaDbConnector_ && IsMariaDbBrokenLink(nativeError)) {
        return true;
    }
    if (state == "S1010" && !IsSQLServer()) {
        return true;
    }
    // On Oracle the general error state counts as a loss whatever the native code, on Informix
    // only together with -1803. Elsewhere S1000 alone is not enough.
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
    // An invalid cursor state is not a lost connection, yet it clears valid_, so that
    // IsConnectionValid answers false.
    if (state == "24000") {
        valid_ = false;
    }
    return false;
}

bool TODBCDataSource::IsBrokenLink(const char* sqlState, int32_t nativeError) const {
    // This is narrower than IsConnectionLoss. State 57P01 is a loss but not a broken link, so the
    // server's own message is passed on, while for 08S01 a source with a request asks
    // GetServerErrorInfo for the kODBCConnectionLost record.
    return std::strcmp(sqlState, "08S01") == 0 ||
           (mariaDbConnector_ && IsMariaDbBrokenLink(nativeError));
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
    if (lost && request_ != nullptr && IsBrokenLink(state, record.number1)) {
        GetServerErrorInfo(kODBCConnectionLost, &record);
    }
    if (out != nullptr) {
        *out = record;
    }
    // Dropping comes last, since it lets go of the handles the record was read from. It happens
    // even when the caller passed no record to fill.
    if (lost) {
        DropConnection();
    }
    return kDataSourceOk;
}

void TODBCDataSource::CollectDriverErrors(bool lossTest) {
    TErrorRecord record;
    char state[6] = {};
    // Each round takes one record until none is left. With a request the records go to it; without
    // one they wait in keptErrors_ for GetLastError, and IsConnectionValid answers false
    // meanwhile.
    while (ReadDriverError(&record, state)) {
        bool lost = lossTest && IsConnectionLoss(state, record.number1);
        if (lost && request_ != nullptr && IsBrokenLink(state, record.number1)) {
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
