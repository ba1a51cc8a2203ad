// A stand-in for the Oracle client library over SQLite: the eighteen version-7 calls of
// data/oracle_calls.h as far as the Oracle data source relies on them, plus the controls of
// stand_in_control.h through which the tests steer it. A logon is a SQLite connection to
// <folder>/<name>.db; a cursor is one prepared statement on it.

#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/oracle_calls.h"
#include "tests/data/oracle_stand_in/stand_in_control.h"

// Cursor calls find their object by looking up the pointer stored in the caller's area among the
// live ones in gState, may be turned away by the busy count, and then run the step itself. A
// statement moves from Parse through binding and defining to Execute and, for queries, Fetch,
// which converts SQLite values into the client's buffers. Those buffers are kept as addresses, so
// they must stay valid until the execution or fetch that uses them. Results go back as return
// codes, while failure texts stay with the session until oerhms asks for them. One mutex guards
// the process-wide state, including the switches the tests set.
#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Codes the calls answer themselves. They are positive here, and oerhms pads them to five digits,
// so kNoSuchTable reads as ORA-00942.
constexpr int kConstraintViolated = 1;
constexpr int kInvalidStatement = 900;
constexpr int kNoSuchColumn = 904;
constexpr int kNoSuchTable = 942;
constexpr int kInconsistentTypes = 932;
constexpr int kInvalidCursor = 1001;
constexpr int kFetchOutOfSequence = 1002;
constexpr int kNoStatementParsed = 1003;
constexpr int kUnknownBindName = 1036;
constexpr int kValueTruncated = 1406;
constexpr int kBadDate = 1861;

// Sessions of several threads may share one database file: wait for its lock rather than fail at
// once, as an Oracle session would wait for a row lock.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kKnobFailure = "stand-in failure";

struct Session;

// A placeholder bound by address: its value is read at every execution.
struct Binding {
    // SQLite's parameter number, counted from 1. It also identifies the binding: a second obndrv
    // for the same index replaces the first.
    int index = 0;
    const unsigned char* buffer = nullptr;
    // Zero or less means that the size is unknown; strings then run to their NUL and long values
    // trust their own length word.
    int length = 0;
    int type = 0;
    // Read at every execution like the buffer; a negative value there sends NULL whatever the
    // buffer holds.
    const int16_t* indicator = nullptr;
};

// The output buffers of one select-list position.
struct Define {
    // Null while the position has no define; Fetch then skips the column.
    unsigned char* buffer = nullptr;
    int length = 0;
    int type = 0;
    int16_t* indicator = nullptr;
    uint16_t* returnLength = nullptr;
    uint16_t* returnCode = nullptr;
};

// The state of one statement: Parse fills it, Execute sets executed, Fetch sets done at the end of
// the rows. The session pointer is borrowed, and the cursor is listed both in its session and in
// gState.cursors. CloseCursor and LogOff must keep the two lists in step when they free it.
struct Cursor {
    Session* session = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool alterSession = false;  // accepted and ignored: SQLite has no session settings
    bool executed = false;
    bool done = false;  // stepping again after the last row would restart the query
    std::vector<Binding> bindings;
    std::vector<Define> defines;  // by position - 1
};

// The message oerhms gives for a code. A type of this file, so that no container of library
// types gets instantiated, and exported, beside the calls.
struct KeptMessage {
    // Held without its sign, so that a lookup by either the positive or the negative code finds
    // the text.
    int number = 0;
    std::string text;
};

// Owns its SQLite connection and its cursors; LogOff frees them together. Its fields are not
// covered by the mutex of gState, which only protects the set that says whether the session is
// live.
struct Session {
    sqlite3* db = nullptr;
    bool nonBlocking = false;
    // The value of State::generation at logon, compared again at logoff to decide whether
    // openLogons still counts this session.
    uint64_t generation = 0;
    std::vector<KeptMessage> messages;
    std::vector<Cursor*> cursors;
};

// Process-wide state; the data areas only carry pointers that are checked against the live sets,
// so an area that was never logged on (or opened) is recognised as such.
struct State {
    // Guards the fields below. It is not recursive, so helpers that take it themselves, such as
    // SessionOf, CursorOf, Busy and AppendToJournal, must not be called while it is held.
    std::mutex mutex;
    std::string folder;
    std::string journal;
    // Number of further calls on non-blocking sessions to turn away; shared by all sessions, not
    // kept per session.
    int busyCount = 0;
    // A code to answer once in place of an execution or fetch; 0 means none is waiting.
    int failNext = 0;
    int logonAnswer = 0;
    int breaks = 0;
    int openLogons = 0;
    uint64_t generation = 1;  // logons made before a reset are not counted when they close
    std::unordered_set<Session*> sessions;
    std::unordered_set<Cursor*> cursors;
};

// Shared by all threads and sessions of the process, so a setting made by a test affects whichever
// session uses it first.
State gState;

using Lock = std::lock_guard<std::mutex>;

// Writes an optional output. Clients may pass null for outputs they do not want, and the cast
// narrows the value to the width of the target.
template <typename T>
void Set(T* out, long long value) {
    if (out != nullptr) {
        *out = static_cast<T>(value);
    }
}

// Stores the pointer itself as bytes in the client's area; memcpy avoids any demand on the
// alignment of that byte array. Stamping null marks the area as closed, since null is never put
// into a live set.
void Stamp(unsigned char* clientArea, const void* object) {
    std::memcpy(clientArea, &object, sizeof object);
}

// Reads the pointer back and compares it as a plain value with the live set. It must not be
// dereferenced before that test, because the area may hold arbitrary bytes or the address of an
// object already freed.
template <typename T>
T* LiveObject(const unsigned char* clientArea, const std::unordered_set<T*>& live) {
    T* object = nullptr;
    std::memcpy(&object, clientArea, sizeof object);
    Lock lock(gState.mutex);
    return live.count(object) != 0 ? object : nullptr;
}

Session* SessionOf(const OracleLogonArea* logon) {
    return logon != nullptr ? LiveObject(logon->clientArea, gState.sessions) : nullptr;
}

Cursor* CursorOf(const OracleCursorArea* area) {
    return area != nullptr ? LiveObject(area->clientArea, gState.cursors) : nullptr;
}

// Leaves the answer in the area as well as returning it, so a client can read it in either place.
// A null area is allowed because a call may fail for that very reason.
int Finish(OracleCursorArea* area, int code) {
    if (area != nullptr) {
        area->returnCode = code;
    }
    return code;
}

// Takes one unit of the busy count when the session is non-blocking: the call then does nothing.
bool Busy(const Session& session) {
    // Blocking sessions neither wait nor use up the count. With a count of 2, a non-blocking
    // session gets two refusals and its third call does the work.
    if (!session.nonBlocking) {
        return false;
    }
    Lock lock(gState.mutex);
    if (gState.busyCount <= 0) {
        return false;
    }
    --gState.busyCount;
    return true;
}

// Ends every entry with the byte 0x1e, which keeps statements that contain line breaks apart. A
// commit, for example, adds "#ocom" and then that byte.
void AppendToJournal(std::string_view entry) {
    Lock lock(gState.mutex);
    gState.journal.append(entry);
    gState.journal.push_back('\x1e');
}

// Keeps the message oerhms gives for the code; without one it gives the code's fixed text.
int Fail(Session& session, int code, std::string message) {
    // An earlier text for the same number is dropped first, so at most one entry per code exists
    // and oerhms cannot return a stale one. An empty message therefore just removes the old text.
    const int number = std::abs(code);
    auto& kept = session.messages;
    kept.erase(
        std::remove_if(kept.begin(), kept.end(),
                       [number](const KeptMessage& entry) { return entry.number == number; }),
        kept.end());
    if (!message.empty()) {
        kept.push_back(KeptMessage{number, std::move(message)});
    }
    return code;
}

// Turns a SQLite failure into an Oracle code. SQLite reports a missing table or column only in its
// message text, so the wording is searched. The message is copied at once, because later calls on
// the same connection may overwrite it.
int FailSqlite(Session& session, int result) {
    std::string message = sqlite3_errmsg(session.db);
    // The low byte is the primary result code, so extended codes match too: 2067, a unique
    // violation, gives 2067 & 0xff = 19, which is SQLITE_CONSTRAINT.
    if ((result & 0xff) == SQLITE_CONSTRAINT) {
        return Fail(session, kConstraintViolated, "unique constraint violated (" + message + ")");
    }
    if (message.find("no such table") != std::string::npos) {
        return Fail(session, kNoSuchTable, message);
    }
    if (message.find("no such column") != std::string::npos) {
        return Fail(session, kNoSuchColumn, message);
    }
    return Fail(session, kInvalidStatement, message);
}

// Texts for codes that have no kept message in the session; a number not listed here gets the same
// text as a failure requested by a test.
const char* FixedMessage(int number) {
    switch (number) {
        case 1403:
            return "no data found";
        case 1007:
            return "variable not in select list";
        case 1017:
            return "invalid username/password; logon denied";
        case 12154:
            return "TNS:could not resolve service name";
        case 3123:
            return "operation would block";
        case 1012:
            return "not logged on";
        default:
            return kKnobFailure;
    }
}

// Follows symbolic links, as stat does, and accepts regular files only, so a directory of that
// name does not count.
bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// --- logon ---

struct ConnectText {
    std::string user;
    std::string password;
    std::string name;
    bool hasName = false;
};

// Splits user/password@name. The last '@' separates the name, so a password may contain one:
// "u/p@ss@db" gives user u, password p@ss and name db. The first '/' ends the user, and without
// one the password stays empty.
ConnectText SplitConnectText(const std::string& text) {
    ConnectText parts;
    std::string account = text;
    const size_t at = text.rfind('@');
    if (at != std::string::npos) {
        account = text.substr(0, at);
        parts.name = text.substr(at + 1);
        // A trailing '@' with nothing after it counts as no name, which OpenSession refuses.
        parts.hasName = !parts.name.empty();
    }
    const size_t slash = account.find('/');
    parts.user = account.substr(0, slash);
    if (slash != std::string::npos) {
        parts.password = account.substr(slash + 1);
    }
    return parts;
}

// The user name is compared without regard to ASCII case, the password byte for byte. A database
// without the standin_logins table makes the prepare fail, and the login is then refused like a
// wrong password.
bool LoginMatches(sqlite3* db, const ConnectText& connect) {
    sqlite3_stmt* query = nullptr;
    const char* sql =
        "SELECT 1 FROM standin_logins WHERE username = ?1 COLLATE NOCASE "
        "AND password = ?2 COLLATE BINARY";
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK) {
        sqlite3_finalize(query);
        return false;
    }
    // Binding the values, rather than pasting them into the SQL, lets names and passwords contain
    // quotes.
    sqlite3_bind_text(query, 1, connect.user.data(), static_cast<int>(connect.user.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(query, 2, connect.password.data(), static_cast<int>(connect.password.size()),
                      SQLITE_TRANSIENT);
    const bool found = sqlite3_step(query) == SQLITE_ROW;
    sqlite3_finalize(query);
    return found;
}

// Makes a second file reachable under the schema name sys, so that statements can name its tables
// as sys.table. The path is bound as a parameter and may contain quotes.
bool AttachSys(sqlite3* db, const std::string& path) {
    sqlite3_stmt* attach = nullptr;
    bool attached =
        sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS sys", -1, &attach, nullptr) == SQLITE_OK;
    if (attached) {
        sqlite3_bind_text(attach, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        attached = sqlite3_step(attach) == SQLITE_DONE;
    }
    sqlite3_finalize(attach);
    return attached;
}

// Opens the database of the connect text and checks the login; answers 0 with *db set.
int OpenSession(const ConnectText& connect, sqlite3** db) {
    // The folder is copied under the lock so that the slower file work below runs without holding
    // it.
    std::string folder;
    {
        Lock lock(gState.mutex);
        folder = gState.folder;
    }
    if (!connect.hasName) {
        return kOracleUnknownService;
    }
    const std::string base = folder.empty() ? connect.name : folder + "/" + connect.name;
    // Without SQLITE_OPEN_CREATE a missing file is an error rather than a new empty database,
    // which is how an unknown service is noticed. SQLite usually hands out a handle even when
    // opening fails, so it has to be closed on that path too.
    if (sqlite3_open_v2((base + ".db").c_str(), db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(*db);
        return kOracleUnknownService;
    }
    int code = kOracleOk;
    // The login is checked before the sys file is looked at, so a wrong password is reported even
    // if that file could not be attached. The sys file is optional: only one that exists and
    // cannot be attached fails the logon.
    if (!LoginMatches(*db, connect)) {
        code = kOracleBadLogin;
    } else if (FileExists(base + ".sys.db") && !AttachSys(*db, base + ".sys.db")) {
        code = kOracleUnknownService;
    }
    if (code != kOracleOk) {
        sqlite3_close(*db);
        return code;
    }
    // Oracle readers never block writers; with a rollback journal a cursor left open in one
    // session would keep another session's commit waiting. A database that cannot switch now
    // (another connection is reading) keeps its journal until a later logon.
    sqlite3_exec(*db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // Set last, so the journal switch above does not wait for another connection's lock but gives
    // up at once.
    sqlite3_busy_timeout(*db, kBusyTimeoutMs);
    return kOracleOk;
}

// Takes the cursor out of the live set before freeing it, so that an area still holding its
// address is recognised as closed. The caller must not hold the mutex.
void CloseCursor(Cursor* cursor) {
    {
        Lock lock(gState.mutex);
        gState.cursors.erase(cursor);
    }
    std::vector<Cursor*>& cursors = cursor->session->cursors;
    cursors.erase(std::remove(cursors.begin(), cursors.end(), cursor), cursors.end());
    sqlite3_finalize(cursor->statement);
    delete cursor;
}

// Frees the session with all its cursors. The pointers leave the live sets first, under one lock,
// so no later lookup can find an object that is being deleted.
void LogOff(Session* session) {
    {
        Lock lock(gState.mutex);
        gState.sessions.erase(session);
        for (Cursor* cursor : session->cursors) {
            gState.cursors.erase(cursor);
        }
        // A reset has already set the count to 0. A session opened before it carries an older
        // generation and must not lower the count, or it would end at -1.
        if (session->generation == gState.generation) {
            --gState.openLogons;
        }
    }
    // The statements have to be finalized before the connection is closed, because sqlite3_close
    // refuses with SQLITE_BUSY while any are left.
    for (Cursor* cursor : session->cursors) {
        sqlite3_finalize(cursor->statement);
        delete cursor;
    }
    // Autocommit is off exactly while a transaction is open, so uncommitted changes are discarded
    // at logoff.
    if (sqlite3_get_autocommit(session->db) == 0) {
        sqlite3_exec(session->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(session->db);
    delete session;
}

// Does not consult the busy count, so a session can be switched back to blocking even while calls
// are still to be refused.
int SetNonBlocking(OracleLogonArea* logon, bool nonBlocking) {
    Session* session = SessionOf(logon);
    if (session == nullptr) {
        return kOracleNotLoggedOn;
    }
    session->nonBlocking = nonBlocking;
    return kOracleOk;
}

// Shared by commit and rollback. A refused call leaves no journal entry, so a client that repeats
// it until it succeeds is recorded once.
int EndTransaction(OracleLogonArea* logon, std::string_view entry, const char* sql) {
    Session* session = SessionOf(logon);
    if (session == nullptr) {
        return kOracleNotLoggedOn;
    }
    if (Busy(*session)) {
        return kOracleStillExecuting;
    }
    AppendToJournal(entry);
    // SQLite reports an error for COMMIT or ROLLBACK outside a transaction, whereas here both
    // succeed when there is nothing to end. The entry has been journalled by then either way.
    if (sqlite3_get_autocommit(session->db) == 0) {
        const int result = sqlite3_exec(session->db, sql, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) {
            return FailSqlite(*session, result);
        }
    }
    return kOracleOk;
}

// --- statements ---

// Resolves the cursor of a call and applies the busy count; 0 when the call may go on.
int Enter(OracleCursorArea* area, Cursor** cursor) {
    *cursor = CursorOf(area);
    // Covers a null area, one never opened and one whose cursor was closed or went with its
    // session.
    if (*cursor == nullptr) {
        return kInvalidCursor;
    }
    // Comes before any work, so a refused call changes nothing and can be repeated with the same
    // arguments.
    return Busy(*(*cursor)->session) ? kOracleStillExecuting : kOracleOk;
}

// The failure a test asked for in place of the next execution or fetch; 0 when none.
int KnobFailure(Cursor& cursor) {
    // The swap takes the code and clears it in one step under the lock, so it strikes once.
    // Callers come here only after Enter has let them through, so a refused call does not use it
    // up, and before Execute or Fetch touches the cursor.
    int code = 0;
    {
        Lock lock(gState.mutex);
        std::swap(code, gState.failNext);
    }
    return code != 0 ? Fail(*cursor.session, code, kKnobFailure) : 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Accepts leading blanks and either case, and requires a blank between the two words: " alter
// session set x = 1" matches, "ALTERSESSION" and "ALTER TABLE t" do not.
bool IsAlterSession(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    if (text.size() - at < 5 || strncasecmp(text.data() + at, "ALTER", 5) != 0) {
        return false;
    }
    at += 5;
    const size_t words = at;
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    // at > words is what demands at least one blank after ALTER.
    return at > words && text.size() - at >= 7 && strncasecmp(text.data() + at, "SESSION", 7) == 0;
}

// SQLite gives a result column count above 0 for statements that return rows; those are run by
// Fetch, all others completely by Execute.
bool IsQuery(const Cursor& cursor) {
    return cursor.statement != nullptr && sqlite3_column_count(cursor.statement) > 0;
}

// Returns the cursor to its state after opening but keeps it attached to its session.
// sqlite3_finalize accepts null, so a cursor without a statement needs no special case.
void Forget(Cursor& cursor) {
    sqlite3_finalize(cursor.statement);
    cursor.statement = nullptr;
    cursor.alterSession = false;
    cursor.executed = false;
    cursor.done = false;
    cursor.bindings.clear();
    cursor.defines.clear();
}

// Binds and defines belong to one parsed statement: they are dropped here and have to be made
// again after each oparse, even for the same text.
int Parse(OracleCursorArea* area, Cursor& cursor, std::string_view text) {
    Forget(cursor);
    area->statementType = 0;
    area->rowsProcessed = 0;
    // Recorded before any check, so the journal also holds statements that fail to parse and the
    // ignored ALTER SESSION ones.
    AppendToJournal(text);
    if (IsAlterSession(text)) {
        cursor.alterSession = true;
        return kOracleOk;
    }
    Session& session = *cursor.session;
    // Answered before the text reaches SQLite, since an empty view may carry a null pointer.
    if (text.empty()) {
        return Fail(session, kInvalidStatement, "empty statement");
    }
    // The length is passed, so the text needs no terminating NUL. Only the first statement of the
    // text is compiled; anything after it is ignored.
    const int result = sqlite3_prepare_v2(session.db, text.data(), static_cast<int>(text.size()),
                                          &cursor.statement, nullptr);
    if (result != SQLITE_OK) {
        return FailSqlite(session, result);
    }
    // Text made up of blanks or comments prepares without error but yields no statement.
    if (cursor.statement == nullptr) {
        return Fail(session, kInvalidStatement, "empty statement");
    }
    const int columns = sqlite3_column_count(cursor.statement);
    // One slot per result column; odefin relies on this size when it indexes by position.
    cursor.defines.resize(columns);
    area->statementType = columns > 0 ? kOracleStatementQuery : 0;
    return kOracleOk;
}

// The bytes of a long value: a 32-bit length, then the bytes, bounded by the buffer when known.
std::string_view LongBytes(const Binding& binding) {
    // Too short to hold the length word. The empty view has a null pointer, which SQLite binds as
    // NULL.
    if (binding.length > 0 && binding.length < 4) {
        return {};
    }
    int32_t count = 0;
    std::memcpy(&count, binding.buffer, sizeof count);
    count = std::max(count, 0);
    // With a buffer of 104 bytes, 4 hold the length word, so a stated length of 500 is cut to 100.
    // A negative length has already been raised to 0.
    if (binding.length > 0) {
        count = std::min(count, binding.length - 4);
    }
    return {reinterpret_cast<const char*>(binding.buffer) + 4, static_cast<size_t>(count)};
}

// Reads the client's memory now, at execution, not when obndrv was called. SQLITE_TRANSIENT makes
// SQLite copy the bytes, which matters for queries: they are stepped later, when the client may
// have reused the buffer.
int Bind(sqlite3_stmt* statement, const Binding& binding) {
    if (binding.buffer == nullptr || (binding.indicator != nullptr && *binding.indicator < 0)) {
        return sqlite3_bind_null(statement, binding.index);
    }
    if (binding.type == kOracleTypeString) {
        const char* text = reinterpret_cast<const char*>(binding.buffer);
        // With a known size the text may fill the buffer without a NUL; with no size the NUL is
        // required.
        const size_t length = binding.length > 0 ? strnlen(text, binding.length) : strlen(text);
        return sqlite3_bind_text(statement, binding.index, text, static_cast<int>(length),
                                 SQLITE_TRANSIENT);
    }
    const std::string_view bytes = LongBytes(binding);
    if (binding.type == kOracleTypeLongVarchar) {
        return sqlite3_bind_text(statement, binding.index, bytes.data(),
                                 static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_blob(statement, binding.index, bytes.data(), static_cast<int>(bytes.size()),
                             SQLITE_TRANSIENT);
}

// Runs a changing statement to its end, but only prepares a query to be stepped by Fetch. Errors
// that SQLite finds while producing rows therefore surface at the fetch, not here.
int Execute(OracleCursorArea* area, Cursor& cursor) {
    area->rowsProcessed = 0;
    // Cleared first, so that an execution that fails on the way leaves the cursor refusing fetches
    // instead of continuing the old result.
    cursor.executed = false;
    cursor.done = false;
    if (cursor.alterSession) {
        return kOracleOk;
    }
    sqlite3_stmt* statement = cursor.statement;
    if (statement == nullptr) {
        return kNoStatementParsed;
    }
    Session& session = *cursor.session;
    // SQLite refuses new values on a statement that is in the middle of stepping, so the reset
    // must come before binding. A reset keeps the old values; clearing them makes a placeholder
    // without a binding NULL.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (const Binding& binding : cursor.bindings) {
        const int result = Bind(statement, binding);
        if (result != SQLITE_OK) {
            return FailSqlite(session, result);
        }
    }
    // An Oracle session never commits on its own: the first change opens a transaction.
    if (sqlite3_stmt_readonly(statement) == 0 && sqlite3_get_autocommit(session.db) != 0) {
        const int result = sqlite3_exec(session.db, "BEGIN", nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) {
            return FailSqlite(session, result);
        }
    }
    cursor.executed = true;
    if (IsQuery(cursor)) {
        return kOracleOk;
    }
    // sqlite3_changes keeps the count of the last DML, so a statement that changed nothing
    // (DDL among them) is recognised by the running total.
    const int changesBefore = sqlite3_total_changes(session.db);
    int result = SQLITE_ROW;
    while (result == SQLITE_ROW) {
        result = sqlite3_step(statement);
    }
    // The failure is translated before the reset, while the connection still holds the message of
    // the failed step.
    const int code = result == SQLITE_DONE ? kOracleOk : FailSqlite(session, result);
    sqlite3_reset(statement);
    // If the running total goes from 10 to 13 the row count becomes 3. A CREATE TABLE after it
    // leaves the total at 13, so the count stays 0 although sqlite3_changes still answers 3.
    if (code == kOracleOk && sqlite3_total_changes(session.db) != changesBefore) {
        area->rowsProcessed = static_cast<uint32_t>(sqlite3_changes(session.db));
    }
    return code;
}

// Not std::to_string: its digit table would be exported beside the calls.
std::string Integer(long long value) {
    // The longest 64-bit value takes 20 characters with its sign, plus the NUL.
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%lld", value);
    return std::string(text, length);
}

// The bytes of a column value; numbers as their text.
std::string_view ValueBytes(sqlite3_stmt* statement, int column, std::string* scratch) {
    // The view points either into scratch or into memory owned by SQLite. It is valid only while
    // scratch is unchanged and the statement has not been stepped or reset, so callers must copy
    // it before going on.
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            *scratch = Integer(sqlite3_column_int64(statement, column));
            return *scratch;
        case SQLITE_FLOAT: {
            char text[40];
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 becomes "0.3", and 2.0
            // becomes "2". Unlike printf, to_chars does not depend on the locale's decimal point.
            const auto end =
                std::to_chars(text, text + sizeof text, sqlite3_column_double(statement, column),
                              std::chars_format::general, 15);
            scratch->assign(text, end.ptr);
            return *scratch;
        }
        case SQLITE_BLOB: {
            const void* bytes = sqlite3_column_blob(statement, column);
            return {static_cast<const char*>(bytes),
                    static_cast<size_t>(sqlite3_column_bytes(statement, column))};
        }
        default: {
            // The text is fetched before its byte count, because asking for it may convert the
            // value and change the length.
            const unsigned char* text = sqlite3_column_text(statement, column);
            return {reinterpret_cast<const char*>(text),
                    static_cast<size_t>(sqlite3_column_bytes(statement, column))};
        }
    }
}

void MarkTruncated(const Define& define, size_t fullLength) {
    // Tells the client how long the whole value was, capped at what 16 bits can hold: a value of
    // 40000 bytes gives 32767. The fetch itself still succeeds; truncation shows only in the
    // column's own outputs.
    Set(define.indicator, static_cast<long long>(std::min<size_t>(fullLength, INT16_MAX)));
    Set(define.returnCode, kValueTruncated);
}

// Copies at most `room` bytes; answers the count copied.
size_t CopyBounded(const Define& define, unsigned char* to, size_t room, std::string_view value) {
    const size_t copied = std::min(value.size(), room);
    // An empty value can come with a null pointer, which must not reach memcpy.
    if (copied > 0) {
        std::memcpy(to, value.data(), copied);
    }
    if (copied < value.size()) {
        MarkTruncated(define, value.size());
    }
    return copied;
}

// Always leaves a terminated string if there is room for even one byte. The 11 characters of
// "HELLO WORLD" in a buffer of 10 give 9 characters and a NUL, a return length of 9, an indicator
// of 11 and the code 1406.
void DeliverString(const Define& define, std::string_view value) {
    if (define.length <= 0) {
        Set(define.returnLength, 0);
        if (!value.empty()) {
            MarkTruncated(define, value.size());
        }
        return;
    }
    const size_t copied = CopyBounded(define, define.buffer, define.length - 1, value);
    define.buffer[copied] = '\0';
    Set(define.returnLength, static_cast<long long>(copied));
}

// Turns ISO-like text into the seven-byte Oracle date. The century and the year within it are
// stored plus 100, the time fields plus 1: "2024-03-15 13:45:30" becomes 120, 124, 3, 15, 14, 46,
// 31.
void DeliverDate(const Define& define, std::string_view value) {
    const std::string text(value);
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The %*c skips whatever single character separates date and time, so a blank and a 'T' both
    // work, and it is not counted in the result.
    const int parts = std::sscanf(text.c_str(), "%d-%d-%d%*c%d:%d:%d", &year, &month, &day, &hour,
                                  &minute, &second);
    // Three numbers are a date alone, with the time left at midnight, and six are a full
    // timestamp. A part of a time, such as "2024-03-15 13", gives four and is refused; the buffer
    // then stays as it was.
    if (parts != 3 && parts != 6) {
        Set(define.returnLength, 0);
        Set(define.returnCode, kBadDate);
        return;
    }
    const unsigned char date[7] = {
        static_cast<unsigned char>(year / 100 + 100),
        static_cast<unsigned char>(year % 100 + 100),
        static_cast<unsigned char>(month),
        static_cast<unsigned char>(day),
        static_cast<unsigned char>(hour + 1),
        static_cast<unsigned char>(minute + 1),
        static_cast<unsigned char>(second + 1),
    };
    const size_t copied = std::min<size_t>(sizeof date, std::max(define.length, 0));
    std::memcpy(define.buffer, date, copied);
    Set(define.returnLength, static_cast<long long>(copied));
}

// A long value: a 32-bit word holding the capacity (bufferLength -1) or the room after the word;
// the word receives the count copied.
void DeliverLong(const Define& define, std::string_view value) {
    // Such a buffer cannot hold the length word, so nothing is written to it.
    if (define.length >= 0 && define.length < 4) {
        Set(define.returnLength, 0);
        MarkTruncated(define, value.size());
        return;
    }
    // A buffer of 104 bytes leaves 100 for data. For a negative length the word in the buffer
    // states the capacity instead, and since the count copied overwrites it below, the client has
    // to set it again before each fetch.
    int32_t capacity = define.length - 4;
    if (define.length < 0) {
        std::memcpy(&capacity, define.buffer, sizeof capacity);
    }
    const size_t copied = CopyBounded(define, define.buffer + 4, std::max(capacity, 0), value);
    const uint32_t count = static_cast<uint32_t>(copied);
    std::memcpy(define.buffer, &count, sizeof count);
    // The return length has only 16 bits and stops at 65535; the word in the buffer holds the full
    // count.
    Set(define.returnLength, static_cast<long long>(std::min<size_t>(copied, UINT16_MAX)));
}

// Clears the column's return code and indicator before delivering, so that the truncation and date
// handlers can overwrite them and nothing remains from the previous row.
void Deliver(sqlite3_stmt* statement, int column, const Define& define) {
    Set(define.returnCode, 0);
    // For NULL the buffer is left untouched; the client has to look at the indicator of -1.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        Set(define.indicator, -1);
        Set(define.returnLength, 0);
        return;
    }
    Set(define.indicator, 0);
    // Declared outside the switch because the view below may point into it until the value is
    // copied.
    std::string scratch;
    const std::string_view value = ValueBytes(statement, column, &scratch);
    switch (define.type) {
        case kOracleTypeString:
            DeliverString(define, value);
            break;
        case kOracleTypeDate:
            DeliverDate(define, value);
            break;
        case kOracleTypeRaw: {
            const size_t room = std::max(define.length, 0);
            Set(define.returnLength,
                static_cast<long long>(CopyBounded(define, define.buffer, room, value)));
            break;
        }
        // Serves both long types; odefin lets no other type reach this point.
        default:
            DeliverLong(define, value);
            break;
    }
}

// Steps the query by one row and fills the defined buffers. It needs an execution since the last
// parse. The row count in the area is a running total that Execute sets back to 0.
int Fetch(OracleCursorArea* area, Cursor& cursor) {
    if (!IsQuery(cursor) || !cursor.executed) {
        return kFetchOutOfSequence;
    }
    if (cursor.done) {
        return kOracleNoData;
    }
    sqlite3_stmt* statement = cursor.statement;
    const int result = sqlite3_step(statement);
    if (result != SQLITE_ROW) {
        // Set for failures as well as for the end of the rows, so further fetches answer
        // kOracleNoData until the next execution.
        cursor.done = true;
        const int code =
            result == SQLITE_DONE ? kOracleNoData : FailSqlite(*cursor.session, result);
        // Ends the read now, so that a finished query does not keep its snapshot of the database
        // open until the cursor is closed.
        sqlite3_reset(statement);
        return code;
    }
    ++area->rowsProcessed;
    for (size_t position = 0; position < cursor.defines.size(); ++position) {
        if (cursor.defines[position].buffer != nullptr) {
            Deliver(statement, static_cast<int>(position), cursor.defines[position]);
        }
    }
    return kOracleOk;
}

// --- describe ---

struct Description {
    int16_t type = kOracleTypeVarchar2;
    int32_t size = 0;
    int16_t precision = 0;
    int16_t scale = 0;
};

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads the number after the parenthesis and stops at the first other character, so "VARCHAR2(30
// CHAR)" gives 30.
int32_t SizeIn(const std::string& type) {
    const size_t open = type.find('(');
    return open == std::string::npos ? 0 : std::atoi(type.c_str() + open + 1);
}

// "NUMBER(10,2)" gives precision 10 and scale 2, "NUMBER(5)" gives 5 and 0, and a type without
// parentheses leaves both at 0. The blank in the scan format allows spaces before the comma.
Description Numeric(const std::string& type) {
    Description description{kOracleTypeNumber, 22};
    const size_t open = type.find('(');
    if (open != std::string::npos) {
        int precision = 0;
        int scale = 0;
        std::sscanf(type.c_str() + open, "(%d ,%d", &precision, &scale);
        description.precision = static_cast<int16_t>(precision);
        description.scale = static_cast<int16_t>(scale);
    }
    return description;
}

// The Oracle type of a declared column type.
Description Describe(const char* declared) {
    // SQLite knows no declared type for expressions, only for plain table columns, so a computed
    // column is described as text.
    if (declared == nullptr) {
        return {kOracleTypeVarchar2, 4000};
    }
    std::string type(declared);
    type.erase(0, type.find_first_not_of(" \t"));
    // If the type was all blanks nothing is found, and npos + 1 wraps to 0, which erases the whole
    // string.
    type.erase(type.find_last_not_of(" \t") + 1);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Prefixes that include the parenthesis match only types with a size. A bare CHAR passes all
    // tests and ends at the last line as VARCHAR2 of 4000, while a bare VARCHAR2 or TEXT is
    // described with size 0.
    if (StartsWith(type, "VARCHAR2(") || StartsWith(type, "VARCHAR(") ||
        StartsWith(type, "NVARCHAR2(")) {
        return {kOracleTypeVarchar2, SizeIn(type)};
    }
    if (StartsWith(type, "CHAR(")) {
        return {kOracleTypeChar, SizeIn(type)};
    }
    if (StartsWith(type, "NUMBER") || type == "INTEGER" || type == "INT" ||
        StartsWith(type, "NUMERIC") || StartsWith(type, "DECIMAL")) {
        return Numeric(type);
    }
    if (StartsWith(type, "FLOAT")) {
        return {kOracleTypeFloat, 22};
    }
    if (type == "DATE") {
        return {kOracleTypeDate, 7};
    }
    if (type == "LONG RAW") {
        return {kOracleTypeLongRaw, 0};
    }
    if (type == "LONG") {
        return {kOracleTypeLong, 0};
    }
    if (StartsWith(type, "RAW(")) {
        return {kOracleTypeRaw, SizeIn(type)};
    }
    if (type == "ROWID") {
        return {kOracleTypeRowId, 0};
    }
    if (type == "TEXT" || type == "VARCHAR2") {
        return {kOracleTypeVarchar2, 0};
    }
    return {kOracleTypeVarchar2, 4000};
}

// Answers 1 unless the column can be traced to a table column declared NOT NULL; expressions have
// no origin and count as nullable. The origin functions need a SQLite built with
// SQLITE_ENABLE_COLUMN_METADATA.
int16_t Nullable(sqlite3* db, sqlite3_stmt* statement, int column) {
    const char* table = sqlite3_column_table_name(statement, column);
    const char* origin = sqlite3_column_origin_name(statement, column);
    int notNull = 0;
    if (table == nullptr || origin == nullptr ||
        sqlite3_table_column_metadata(db, sqlite3_column_database_name(statement, column), table,
                                      origin, nullptr, nullptr, &notNull, nullptr,
                                      nullptr) != SQLITE_OK) {
        return 1;
    }
    return notNull != 0 ? 0 : 1;
}

// Gives 0 without a statement, so describing or defining before a parse, or after ALTER SESSION,
// ends in kOracleDescribePastEnd.
int ColumnCount(const Cursor& cursor) {
    return cursor.statement != nullptr ? sqlite3_column_count(cursor.statement) : 0;
}

}  // namespace

// --- the eighteen calls ---

STAND_IN_EXPORT int olog(OracleLogonArea* logon, unsigned char*, const char* user, int userLength,
                         const char*, int, const char*, int, uint32_t) {
    if (logon == nullptr) {
        return kOracleNotLoggedOn;
    }
    // Logging on again with the same area first closes the session it held, with its cursors and
    // open transaction, even if the new logon then fails.
    if (Session* previous = SessionOf(logon)) {
        LogOff(previous);
    }
    Stamp(logon->clientArea, nullptr);
    {
        Lock lock(gState.mutex);
        // An answer set by a test is used once and takes the place of opening the database.
        if (gState.logonAnswer != 0) {
            return std::exchange(gState.logonAnswer, 0);
        }
    }
    std::string text;
    if (user != nullptr) {
        // A negative length means the text ends at its NUL. The separate password arguments are
        // ignored, so the password must be part of this text.
        text = userLength < 0 ? std::string(user) : std::string(user, userLength);
    }
    sqlite3* db = nullptr;
    const int code = OpenSession(SplitConnectText(text), &db);
    if (code != kOracleOk) {
        return code;
    }
    auto* session = new Session;
    session->db = db;
    {
        Lock lock(gState.mutex);
        session->generation = gState.generation;
        gState.sessions.insert(session);
        ++gState.openLogons;
    }
    // The area is stamped only after the session is in the live set; on every failure it keeps the
    // null written above.
    Stamp(logon->clientArea, session);
    return kOracleOk;
}

STAND_IN_EXPORT int ologof(OracleLogonArea* logon) {
    Session* session = SessionOf(logon);
    if (session == nullptr) {
        return kOracleNotLoggedOn;
    }
    LogOff(session);
    Stamp(logon->clientArea, nullptr);
    return kOracleOk;
}

// Only counts the call, with or without a logon. It neither stops a statement nor lowers the busy
// count.
STAND_IN_EXPORT int obreak(OracleLogonArea*) {
    Lock lock(gState.mutex);
    ++gState.breaks;
    return kOracleOk;
}

STAND_IN_EXPORT int oopen(OracleCursorArea* area, OracleLogonArea* logon, const char*, int, int,
                          const char*, int) {
    if (area == nullptr) {
        return kInvalidCursor;
    }
    Session* session = SessionOf(logon);
    if (session == nullptr) {
        return Finish(area, kOracleNotLoggedOn);
    }
    // Checked before the old cursor is closed, so a refused call leaves that cursor usable.
    if (Busy(*session)) {
        return Finish(area, kOracleStillExecuting);
    }
    if (Cursor* previous = CursorOf(area)) {
        CloseCursor(previous);
    }
    auto* cursor = new Cursor;
    cursor->session = session;
    session->cursors.push_back(cursor);
    {
        Lock lock(gState.mutex);
        gState.cursors.insert(cursor);
    }
    Stamp(area->clientArea, cursor);
    area->rowsProcessed = 0;
    area->statementType = 0;
    return Finish(area, kOracleOk);
}

STAND_IN_EXPORT int oclose(OracleCursorArea* area) {
    Cursor* cursor = CursorOf(area);
    // Closing an area that holds no live cursor succeeds, for instance after the logoff has
    // already freed it.
    if (cursor == nullptr) {
        return Finish(area, kOracleOk);
    }
    if (Busy(*cursor->session)) {
        return Finish(area, kOracleStillExecuting);
    }
    CloseCursor(cursor);
    Stamp(area->clientArea, nullptr);
    return Finish(area, kOracleOk);
}

STAND_IN_EXPORT int oparse(OracleCursorArea* area, const char* statement, int32_t length, int,
                           uint32_t) {
    Cursor* cursor = nullptr;
    int code = Enter(area, &cursor);
    if (code == kOracleOk) {
        std::string_view text;
        if (statement != nullptr) {
            text = length < 0 ? std::string_view(statement) : std::string_view(statement, length);
        }
        code = Parse(area, *cursor, text);
    }
    return Finish(area, code);
}

// The order matters: a refusal leaves the requested failure waiting, and a requested failure
// leaves the statement unexecuted.
STAND_IN_EXPORT int oexec(OracleCursorArea* area) {
    Cursor* cursor = nullptr;
    int code = Enter(area, &cursor);
    if (code == kOracleOk) {
        code = KnobFailure(*cursor);
    }
    if (code == kOracleOk) {
        code = Execute(area, *cursor);
    }
    return Finish(area, code);
}

STAND_IN_EXPORT int odescr(OracleCursorArea* area, int position, int32_t* dataSize,
                           int16_t* dataType, char* name, int32_t* nameLength, int32_t* displaySize,
                           int16_t* precision, int16_t* scale, int16_t* nullable) {
    Cursor* cursor = nullptr;
    int code = Enter(area, &cursor);
    if (code != kOracleOk) {
        return Finish(area, code);
    }
    // A client can describe positions 1, 2, 3 and so on until this answer tells it that the list
    // has ended.
    if (position < 1 || position > ColumnCount(*cursor)) {
        return Finish(area, kOracleDescribePastEnd);
    }
    sqlite3_stmt* statement = cursor->statement;
    const int column = position - 1;
    // The length is the room on entry and the count copied on return, and no NUL is added. With a
    // room of 8, "CUSTOMER_ID" returns "CUSTOMER" and 8.
    if (name != nullptr && nameLength != nullptr) {
        const char* columnName = sqlite3_column_name(statement, column);
        const size_t copied =
            std::min(std::strlen(columnName), static_cast<size_t>(std::max(*nameLength, 0)));
        std::memcpy(name, columnName, copied);
        *nameLength = static_cast<int32_t>(copied);
    }
    const Description description = Describe(sqlite3_column_decltype(statement, column));
    Set(dataSize, description.size);
    Set(dataType, description.type);
    Set(displaySize, description.size);
    Set(precision, description.precision);
    Set(scale, description.scale);
    Set(nullable, Nullable(cursor->session->db, statement, column));
    return Finish(area, kOracleOk);
}

STAND_IN_EXPORT int odefin(OracleCursorArea* area, int position, unsigned char* buffer,
                           int bufferLength, int externalType, int, int16_t* indicator, const char*,
                           int, int, uint16_t* returnLength, uint16_t* returnCode) {
    Cursor* cursor = nullptr;
    int code = Enter(area, &cursor);
    if (code != kOracleOk) {
        return Finish(area, code);
    }
    if (position < 1 || position > ColumnCount(*cursor)) {
        return Finish(area, kOracleDescribePastEnd);
    }
    // Only types that Deliver can produce are accepted, so a bad type shows at the define rather
    // than at a fetch.
    switch (externalType) {
        case kOracleTypeString:
        case kOracleTypeDate:
        case kOracleTypeRaw:
        case kOracleTypeLongVarchar:
        case kOracleTypeLongVarRaw:
            break;
        default:
            return Finish(area, kInconsistentTypes);
    }
    // The position was checked against the column count, which is also the size of this vector. A
    // repeated define replaces the earlier one, and it serves all later executions until the next
    // parse.
    cursor->defines[position - 1] =
        Define{buffer, bufferLength, externalType, indicator, returnLength, returnCode};
    return Finish(area, kOracleOk);
}

STAND_IN_EXPORT int ocom(OracleLogonArea* logon) {
    return EndTransaction(logon, "#ocom", "COMMIT");
}

STAND_IN_EXPORT int orol(OracleLogonArea* logon) {
    return EndTransaction(logon, "#orol", "ROLLBACK");
}

// Answers the number of characters written, without the NUL, and 0 if the buffer has no room at
// all. The message kept by the session wins over the fixed text; without a live session only the
// fixed text is available.
STAND_IN_EXPORT int oerhms(OracleLogonArea* logon, int code, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // The absolute value of INT32_MIN does not fit an int, so it is replaced by the largest one.
    const int number = code == INT32_MIN ? INT32_MAX : std::abs(code);
    std::string message = FixedMessage(number);
    if (Session* session = SessionOf(logon)) {
        for (const KeptMessage& kept : session->messages) {
            if (kept.number == number) {
                message = kept.text;
            }
        }
    }
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", number);
    const std::string text = prefix + message;
    const size_t written = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), written);
    buffer[written] = '\0';
    return static_cast<int>(written);
}

// Delivers one row per call; like an execution, it can be replaced by a requested failure, which
// does not advance the query.
STAND_IN_EXPORT int ofetch(OracleCursorArea* area) {
    Cursor* cursor = nullptr;
    int code = Enter(area, &cursor);
    if (code == kOracleOk) {
        code = KnobFailure(*cursor);
    }
    if (code == kOracleOk) {
        code = Fetch(area, *cursor);
    }
    return Finish(area, code);
}

STAND_IN_EXPORT int obndrv(OracleCursorArea* area, const char* name, int nameLength,
                           unsigned char* buffer, int bufferLength, int externalType, int,
                           int16_t* indicator, const char*, int, int) {
    Cursor* cursor = nullptr;
    int code = Enter(area, &cursor);
    if (code != kOracleOk) {
        return Finish(area, code);
    }
    if (name == nullptr || cursor->statement == nullptr) {
        return Finish(area, kUnknownBindName);
    }
    const std::string placeholder =
        nameLength < 0 ? std::string(name) : std::string(name, nameLength);
    int index = sqlite3_bind_parameter_index(cursor->statement, placeholder.c_str());
    // SQLite's parameter names include the colon, so a client may pass either ":ID" or "ID".
    if (index == 0 && placeholder[0] != ':') {
        index = sqlite3_bind_parameter_index(cursor->statement, (":" + placeholder).c_str());
    }
    if (index == 0) {
        return Finish(area, kUnknownBindName);
    }
    // Dates and raw bytes can be defined for output but not bound; clients have to send them in
    // one of these three forms.
    if (externalType != kOracleTypeString && externalType != kOracleTypeLongVarchar &&
        externalType != kOracleTypeLongVarRaw) {
        return Finish(area, kInconsistentTypes);
    }
    const Binding binding{index, buffer, bufferLength, externalType, indicator};
    // Binding a placeholder again moves it to the new buffer, so the list holds at most one entry
    // per index.
    auto same = std::find_if(cursor->bindings.begin(), cursor->bindings.end(),
                             [index](const Binding& bound) { return bound.index == index; });
    if (same != cursor->bindings.end()) {
        *same = binding;
    } else {
        cursor->bindings.push_back(binding);
    }
    return Finish(area, kOracleOk);
}

// Executes and fetches in one call, entering only once: one busy unit and one requested failure at
// most, and none between the rows. For statements that are not queries it acts like oexec.
STAND_IN_EXPORT int oexfet(OracleCursorArea* area, uint32_t rows, int, int) {
    Cursor* cursor = nullptr;
    int code = Enter(area, &cursor);
    if (code == kOracleOk) {
        code = KnobFailure(*cursor);
    }
    if (code == kOracleOk) {
        code = Execute(area, *cursor);
    }
    if (code != kOracleOk || !IsQuery(*cursor)) {
        return Finish(area, code);
    }
    uint32_t fetched = 0;
    // A request for 0 rows still fetches one.
    while (fetched < std::max(rows, 1u)) {
        code = Fetch(area, *cursor);
        if (code != kOracleOk) {
            break;
        }
        ++fetched;
    }
    // Fewer rows than asked for are a success: asking for 5 when 3 exist answers kOracleOk with 3
    // rows processed, and the next fetch reports the end. Only an empty result gives kOracleNoData
    // here.
    if (code == kOracleNoData && fetched > 0) {
        code = kOracleOk;
    }
    return Finish(area, code);
}

STAND_IN_EXPORT int onbset(OracleLogonArea* logon) {
    return SetNonBlocking(logon, true);
}

STAND_IN_EXPORT int onbclr(OracleLogonArea* logon) {
    return SetNonBlocking(logon, false);
}

#ifndef STAND_IN_WITHOUT_INIT
// Defining STAND_IN_WITHOUT_INIT builds a library that does not export this symbol, so a client
// that looks it up finds it absent.
STAND_IN_EXPORT int opinit(uint32_t) {
    return kOracleOk;
}
#endif

// --- the test-side controls ---

STAND_IN_EXPORT void OciStandInSetFolder(const char* folder) {
    Lock lock(gState.mutex);
    gState.folder = folder != nullptr ? folder : "";
}

STAND_IN_EXPORT void OciStandInSetBusyCount(int count) {
    Lock lock(gState.mutex);
    gState.busyCount = count;
}

STAND_IN_EXPORT void OciStandInFailNext(int code) {
    Lock lock(gState.mutex);
    gState.failNext = code;
}

STAND_IN_EXPORT void OciStandInSetLogonAnswer(int code) {
    Lock lock(gState.mutex);
    gState.logonAnswer = code;
}

// Answers the full size even if the copy was cut, so a caller can ask with a null buffer first and
// then pass one of that size plus 1. Reading does not clear the journal.
STAND_IN_EXPORT int OciStandInJournal(char* buffer, int size) {
    Lock lock(gState.mutex);
    if (buffer != nullptr && size > 0) {
        const size_t copied = std::min(gState.journal.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, gState.journal.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(gState.journal.size());
}

STAND_IN_EXPORT int OciStandInBreakCount() {
    Lock lock(gState.mutex);
    return gState.breaks;
}

STAND_IN_EXPORT int OciStandInOpenLogons() {
    Lock lock(gState.mutex);
    return gState.openLogons;
}

// Keeps the folder, and leaves open sessions and cursors alive and usable. Raising the generation
// keeps their later logoffs from lowering the new count.
STAND_IN_EXPORT void OciStandInReset() {
    Lock lock(gState.mutex);
    gState.journal.clear();
    gState.busyCount = 0;
    gState.failNext = 0;
    gState.logonAnswer = 0;
    gState.breaks = 0;
    gState.openLogons = 0;
    ++gState.generation;
}

// The calls keep the signatures the binding resolves them with.
static_assert(std::is_same_v<decltype(&olog), OracleLogOnCall>);
// obreak, ocom, orol, onbset and onbclr take the same parameter as ologof but have no check of
// their own; the same holds for oexec and ofetch beside oclose.
static_assert(std::is_same_v<decltype(&ologof), OracleLogonCall>);
static_assert(std::is_same_v<decltype(&oopen), OracleOpenCall>);
static_assert(std::is_same_v<decltype(&oclose), OracleCursorCall>);
static_assert(std::is_same_v<decltype(&oparse), OracleParseCall>);
static_assert(std::is_same_v<decltype(&odescr), OracleDescribeCall>);
static_assert(std::is_same_v<decltype(&odefin), OracleDefineCall>);
static_assert(std::is_same_v<decltype(&oerhms), OracleMessageCall>);
static_assert(std::is_same_v<decltype(&obndrv), OracleBindCall>);
static_assert(std::is_same_v<decltype(&oexfet), OracleExecuteFetchCall>);
static_assert(std::is_same_v<decltype(&OciStandInSetFolder), OciStandInSetFolderCall>);
static_assert(std::is_same_v<decltype(&OciStandInSetBusyCount), OciStandInSetBusyCountCall>);
static_assert(std::is_same_v<decltype(&OciStandInFailNext), OciStandInFailNextCall>);
static_assert(std::is_same_v<decltype(&OciStandInSetLogonAnswer), OciStandInSetLogonAnswerCall>);
static_assert(std::is_same_v<decltype(&OciStandInJournal), OciStandInJournalCall>);
static_assert(std::is_same_v<decltype(&OciStandInBreakCount), OciStandInCountCall>);
static_assert(std::is_same_v<decltype(&OciStandInReset), OciStandInResetCall>);
