// TODBCDataSource: the process-wide environment, construction, transactions, literals and the
// DBMS's identity. Connections and error records, statements and results, and the catalogue are
// in odbc_connection.cpp, odbc_fetch.cpp and odbc_catalog.cpp.

#include "data/odbc_data_source.h"

#include <cstdlib>
#include <cstring>

#include "data/internal/odbc_shared.h"
#include "data/literal_formats.h"
#include "data/odbc_connection_pool.h"
#include "engine/query_thread.h"

using odbc_internal::Succeeded;

// ---- Process-wide ----

SQLHENV GetODBCEnvironment() {
    // The initializer runs once, even when several threads arrive together. A failed allocation is
    // kept too: later calls then return SQL_NULL_HENV without another try.
    static SQLHENV environment = [] {
        SQLHENV made = SQL_NULL_HENV;
        return Succeeded(SQLAllocEnv(&made)) ? made : SQL_NULL_HENV;
    }();
    return environment;
}

// Maps the driver's SQL type numbers to the column codes used here. Several numbers share a code,
// so the mapping cannot be reversed: 2 and 3 both give kColumnDecimal, for example.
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
        // In ODBC, SQL_FLOAT (6) is double precision like SQL_DOUBLE (8), while SQL_REAL (7) is
        // the single-precision type.
        case 6:
            return kColumnDouble;
        case 7:
            return kColumnFloat;
        case 8:
            return kColumnDouble;
        // SQLAllocEnv makes an ODBC 2 environment, in which date, time and timestamp are 9, 10 and
        // 11. The ODBC 3 numbers 91 to 93 would end in the default case.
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

// The mask holds one bit for each level the driver offers. On false, *isolation is left unwritten
// and the caller must not use it. For an exclusive transaction, a mask with SQL_TXN_READ_COMMITTED
// and SQL_TXN_REPEATABLE_READ gives the latter, as candidates are tried from strongest to weakest.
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

// ---- Construction ----

TODBCDataSource::TODBCDataSource(TQueryThread* request, const CText* name, const CText* host)
    : TDataSource(request, name, host) {
    // The result is not needed here; the call makes sure the environment has been set up before
    // this object tries to connect.
    GetODBCEnvironment();
}

TODBCDataSource::~TODBCDataSource() {
    // The request may be gone by now, and nobody is left to read a report.
    ClearQueryThread();
    CloseConnection(1);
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
    // The same guard as in Commit: without a connection handle, SQLTransact would roll back the
    // whole environment's connections.
    if (hdbc_ == nullptr) {
        return kODBCNotConnected;
    }
    return Succeeded(SQLTransact(GetODBCEnvironment(), hdbc_, SQL_ROLLBACK))
               ? kDataSourceOk
               : kDataSourceGeneralError;
}

// Makes no driver call itself. The isolation level passed here is what BeginTransactionMode later
// reads from transaction_, so this has to come first.
void TODBCDataSource::BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) {
    transaction_.Begin(rollbackOnError != 0, isolation);
}

void TODBCDataSource::BeginTransactionMode() {
    if (hdbc_ == nullptr) {
        return;
    }
    SQLSetConnectOption(hdbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    transactionModeOn_ = true;
    // Flags the shared record, so that FindPooledConnection does not give this connection to
    // another caller that wants a transaction.
    if (lifeSpan_ != 0 && pool_ != nullptr) {
        pool_->SetPooledTransaction(hdbc_, true);
    }
    SQLUINTEGER offered = 0;
    // If the driver cannot say which levels it offers, the transaction goes on at the connection's
    // present level; auto-commit is already off by then.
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

// To be called only when no work is pending, because switching auto-commit on commits an open
// transaction. EndTransaction therefore comes here only after a successful commit or roll back.
bool TODBCDataSource::EndTransactionMode() {
    if (hdbc_ != nullptr) {
        // Restored while auto-commit is still off, so the next statement does not run at this
        // transaction's level. Zero means there is no level to restore.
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

// EndTransaction may call this twice for one ending: once for the failed commit and again if the
// roll back that follows fails too.
void TODBCDataSource::ReportTransactionFailure(int16_t code) {
    NoteError(code);
    if (request_ != nullptr) {
        // The driver's records went to the request already (CommitAndWait, RollbackAndWait).
        request_->ReportError(code);
        return;
    }
    CollectDriverErrors(false);
}

// True means that a transaction was ended, not that it succeeded; the outcome is in
// lastTransactionResult_. If the commit fails and the roll back works, that holds the commit's
// code, the connection is kept and the answer is still true.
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
        // The first failure wins: a commit error is not overwritten by the error of the roll back
        // after it.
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
    // With binding switched off, the value stays as it was and the caller learns from false that
    // no placeholder was put in.
    if (!GetBindParametersSwitch() || value == nullptr) {
        return false;
    }
    if (!TDataSource::AddBoundParameter(value, typeCode, direction, columnSize, decimalDigits,
                                        name)) {
        return false;
    }
    // Overwritten only after the base class has accepted the parameter, as it needs the real
    // value; from here on the text holds just the placeholder for the statement.
    value->AssignString("?");
    return true;
}

void TODBCDataSource::GetNullLiteral(CText* out) {
    if (out != nullptr) {
        // Appends, so text already in out is kept, whereas GetKindName replaces it.
        out->AppendString("NULL");
    }
}

// The date, time and timestamp versions share FormatEscapeLiteral and differ only in the format
// they pass.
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
    // With a comma as decimal character, "12.5" becomes "12,5". The value should be a bare number,
    // since a point with another meaning would be replaced too.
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
    // Assigning first clears old content. The slash is added even when a part is empty, so a
    // missing version gives the name followed by "/".
    out->AssignText(dbmsName_);
    out->AppendString("/");
    out->AppendText(dbmsVersion_);
}

bool TODBCDataSource::IsMosselSQL() {
    // The 10 is the length of the text without its terminator, so a name that goes on after it
    // matches as well. A changed text needs a changed count.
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
    // "Microsoft SQL Server" does not begin with this text, so that product is recognized by
    // IsMicrosoftSQLServer and not here.
    return DbmsNameStartsWith(dbmsName_, "SQL Server", 10);
}

bool TODBCDataSource::IsOracle() {
    // Found anywhere in the name, not just at its start, but in this exact case: "ORACLE" does not
    // match.
    return !dbmsName_.IsEmpty() && std::strstr(dbmsName_.GetString(), "Oracle") != nullptr;
}

bool TODBCDataSource::IsInformix() {
    return DbmsNameStartsWith(dbmsName_, "Informix", 8);
}

uint32_t TODBCDataSource::TypeCodeOfSQLType(const char* sqlTypeNumber) {
    // The :: is needed to reach the free function, which this member's name hides. Null becomes 0,
    // and atoi gives 0 for text without a leading number; both end as kColumnTypeUnknown, while
    // "-9" gives kColumnWideVarChar.
    return ::TypeCodeOfSQLType(sqlTypeNumber != nullptr ? std::atoi(sqlTypeNumber) : 0);
}
