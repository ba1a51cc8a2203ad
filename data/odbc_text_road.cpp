// TODBCDataSource: where texts cross to the driver and back, and the records a fetch leaves when
// it had to change a value.

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "base/utf8_windows1252.h"
#include "data/internal/odbc_shared.h"
#include "data/literal_formats.h"
#include "data/odbc_connection_pool.h"
#include "data/odbc_data_source.h"
#include "engine/query_thread.h"
#include "foundation/log.h"

using odbc_internal::SqlText;
using odbc_internal::StrOf;
using odbc_internal::Succeeded;

namespace {

bool IsUtf8EncodingName(const std::string& name) {
    return AsciiCompareNoCase(name.c_str(), "UTF8") == 0 ||
           AsciiCompareNoCase(name.c_str(), "UNICODE") == 0;
}

// MariaDB Connector/ODBC: libmaodbc.so here, maodbc.dll where the studio's data sources were
// first made.
bool IsMariaDbConnector(const char* driver) {
    return std::strncmp(driver, "libmaodbc", 9) == 0 || std::strncmp(driver, "maodbc", 6) == 0;
}

// The road of a data source is decided at every connect, pooled ones too; the log says it once.
bool FirstTimeLogged(const char* line) {
    static std::mutex lock;
    static std::set<std::string> logged;
    std::lock_guard<std::mutex> hold(lock);
    return logged.insert(line).second;
}

}  // namespace

bool TODBCDataSource::QueryFirstValue(const char* statement, std::string* value) {
    SQLHSTMT query = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocStmt(hdbc_, &query))) {
        return false;
    }
    bool read = false;
    if (Succeeded(SQLExecDirect(query, SqlText(statement), SQL_NTS))) {
        char text[128] = {};
        SQLLEN indicator = 0;
        read = Succeeded(SQLFetch(query)) &&
               Succeeded(SQLGetData(query, 1, SQL_C_CHAR, text, sizeof text, &indicator)) &&
               indicator != SQL_NULL_DATA;
        text[sizeof text - 1] = 0;
        if (read) {
            value->assign(text);
        }
    }
    SQLFreeStmt(query, SQL_DROP);
    return read;
}

void TODBCDataSource::ChooseTextRoad() {
    textRoad_ = TODBCTextRoad::kCodePage;
    char driver[64] = {};
    SQLSMALLINT driverLength = 0;
    if (!Succeeded(SQLGetInfo(hdbc_, SQL_DRIVER_NAME, driver, sizeof driver - 1, &driverLength))) {
        driver[0] = 0;
    }
    // Their narrow messages lose every non-ASCII character to '?' in the C locale; the wide
    // ones keep them.
    mariaDbConnector_ = IsMariaDbConnector(driver);
    wideMessages_ = std::strncmp(driver, "psqlodbcw", 9) == 0 || mariaDbConnector_;
    const char* why = "the driver is not known to take UTF-8";
    if (DbmsNameStartsWith(dbmsName_, "SQLite", 6)) {
        textRoad_ = TODBCTextRoad::kUtf8;
        why = "the SQLite driver keeps UTF-8";
    } else if (DbmsNameStartsWith(dbmsName_, "PostgreSQL", 10)) {
        // psqlODBC leaves the session's client encoding to the process locale (SQL_ASCII in
        // the C locale, which passes bytes on unchecked): ask for UTF8, which both its drivers
        // pass through unchanged on the narrow calls.
        std::string encoding;
        if (QueryFirstValue("SHOW client_encoding", &encoding) && !IsUtf8EncodingName(encoding)) {
            SQLHSTMT set = SQL_NULL_HSTMT;
            if (Succeeded(SQLAllocStmt(hdbc_, &set))) {
                SQLExecDirect(set, SqlText("SET client_encoding TO 'UTF8'"), SQL_NTS);
                SQLFreeStmt(set, SQL_DROP);
            }
            encoding.clear();
            QueryFirstValue("SHOW client_encoding", &encoding);
        }
        if (IsUtf8EncodingName(encoding)) {
            textRoad_ = TODBCTextRoad::kUtf8;
            why = "the session's client encoding is UTF8";
        } else {
            why = "the session's client encoding could not be made UTF8";
        }
    } else if (IsMariaDbConnector(driver)) {
        // The connector takes the session's character set from the data source's CHARSET or
        // the server, and refuses SET NAMES: set the three variables themselves, then read back
        // what the server really uses.
        const char* const kWanted = "utf8mb4,utf8mb4,utf8mb4";
        const char* const kRead =
            "SELECT CONCAT_WS(',', @@character_set_client, @@character_set_connection, "
            "@@character_set_results)";
        std::string charsets;
        if (!QueryFirstValue(kRead, &charsets) || charsets != kWanted) {
            SQLHSTMT set = SQL_NULL_HSTMT;
            if (Succeeded(SQLAllocStmt(hdbc_, &set))) {
                SQLExecDirect(set,
                              SqlText("SET character_set_client = utf8mb4, "
                                      "character_set_connection = utf8mb4, "
                                      "character_set_results = utf8mb4"),
                              SQL_NTS);
                SQLFreeStmt(set, SQL_DROP);
            }
            charsets.clear();
            QueryFirstValue(kRead, &charsets);
        }
        if (charsets == kWanted) {
            textRoad_ = TODBCTextRoad::kUtf8;
            why = "the session's character set is utf8mb4";
        } else {
            why = "the session's character set could not be made utf8mb4";
        }
    }
    const char* road = textRoad_ == TODBCTextRoad::kUtf8 ? "UTF-8" : "Windows-1252 bytes";
    char line[320];
    std::snprintf(line, sizeof line, "ODBC data source %s (%s): texts cross as %s; %s",
                  StrOf(name_), StrOf(dbmsName_), road, why);
    if (IsLogEnabled() && FirstTimeLogged(line)) {
        LogTimestamp();
        LogMessage("ODBC", "%s", line);
    }
    if (request_ != nullptr) {
        request_->WriteDebugLine(CText(line));
    }
}

void TODBCDataSource::ReadBackslashRule() {
    const bool pooled = pool_ != nullptr && useCounted_;
    const int8_t known = pooled ? pool_->GetPooledBackslashEscapes(hdbc_) : int8_t{-1};
    if (known >= 0) {
        backslashEscapes_ = known != 0;
        return;
    }
    backslashEscapes_ = false;
    std::string answer;
    if (mariaDbConnector_ || DbmsNameStartsWith(dbmsName_, "MySQL", 5) ||
        DbmsNameStartsWith(dbmsName_, "MariaDB", 7)) {
        // Unanswered, the servers' default stands: the backslash escapes.
        backslashEscapes_ =
            !QueryFirstValue("SELECT INSTR(@@SESSION.sql_mode, 'NO_BACKSLASH_ESCAPES')", &answer) ||
            answer == "0";
    } else if (DbmsNameStartsWith(dbmsName_, "PostgreSQL", 10)) {
        // A server that does not know the setting reads every backslash as an escape.
        backslashEscapes_ = !QueryFirstValue("SHOW standard_conforming_strings", &answer) ||
                            AsciiCompareNoCase(answer.c_str(), "on") != 0;
    }
    if (pooled) {
        pool_->SetPooledBackslashEscapes(hdbc_, backslashEscapes_);
    }
}

const char* TODBCDataSource::DriverText(const char* bytes, size_t length,
                                        std::string* scratch) const {
    // Always a copy, so that the caller may keep the text while the studio's one changes.
    scratch->clear();
    if (textRoad_ != TODBCTextRoad::kUtf8) {
        scratch->assign(bytes, length);
    } else {
        AppendUtf8OfWindows1252(*scratch, bytes, length);
    }
    return scratch->c_str();
}

const char* TODBCDataSource::DriverText(const CText& text, std::string* scratch) const {
    return DriverText(StrOf(text), text.GetCharCount(), scratch);
}

size_t TODBCDataSource::StudioText(const char* bytes, size_t length, std::string* out) const {
    out->clear();
    if (textRoad_ != TODBCTextRoad::kUtf8) {
        out->assign(bytes, length);
        return 0;
    }
    return AppendWindows1252OfUtf8(*out, bytes, length);
}

void TODBCDataSource::AddFetchWarning(int32_t number, const char* state, const std::string& text) {
    LeaveFetchWarning(number, state, text, &fetchWarnings_, &keptErrors_);
}

int16_t TODBCDataSource::NotConnected() {
    // With a request ExecuteStatement reports the code itself; without one the caller reads
    // GetLastError, which must have something to say, with the SQLSTATE of a connection that
    // does not exist where a driver's record has its state.
    if (request_ == nullptr) {
        TErrorRecord record;
        GetServerErrorInfo(kODBCNotConnected, &record);
        if (record.message1.IsEmpty()) {
            SetErrorText(record.message1, "The data source is not connected.");
        }
        SetErrorText(record.message2, "08003");
        keptErrors_.push_back(record);
    }
    return kODBCNotConnected;
}

int16_t TODBCDataSource::StatementFailed() {
    if (request_ == nullptr) {
        CollectDriverErrors(true);
    }
    return kDataSourceGeneralError;
}
