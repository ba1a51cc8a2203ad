#pragma once
// The process-wide pool of ODBC driver connections that all ODBC data sources share. A
// connection is pooled under the data-source name, user and password it was opened with, and is
// handed to another data source only when all three are equal (the name with ASCII case
// ignored, as data-source names are; user and password exactly and in full), it is valid, and it
// has room for one more user. A data source that holds a connection open counts as a reference;
// one that is working on it counts as a user.
//
// A connection that must not be handed out again (a roll back failed on it) is retired: it
// leaves the pool at once, but its handle is freed only when its last reference is released, so
// that no data source is left holding a freed handle.
//
// Thread-safe: every operation takes the pool's lock.

#include <sqltypes.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/text.h"

// One pooled driver connection.
struct TODBCPooledConnection {
    std::string name;
    std::string user;
    std::string password;
    SQLHDBC hdbc = nullptr;
    uint16_t maxUsers = 0;  // 0 = no limit
    uint32_t users = 0;
    uint32_t references = 0;
    bool valid = true;
    bool inTransaction = false;
    bool retired = false;
    // Whether the session reads a backslash in a literal as an escape: -1 not asked yet, else
    // 0 or 1 (TODBCDataSource::ReadsBackslashEscapes).
    int8_t backslashEscapes = -1;
};

class TODBCConnectionPool {
public:
    TODBCConnectionPool() = default;
    TODBCConnectionPool(const TODBCConnectionPool&) = delete;
    TODBCConnectionPool& operator=(const TODBCConnectionPool&) = delete;

    // The first valid connection of that login with room for a user; with inTransaction, only
    // one that nobody uses and that is not in a transaction. The connection found is claimed:
    // one user and one reference more. Null when there is none.
    SQLHDBC FindPooledConnection(const CText& name, const CText& user, const CText& password,
                                 bool inTransaction);
    // Pools a new connection with one user and one reference.
    void AddPooledConnection(const CText& name, const CText& user, const CText& password,
                             SQLHDBC hdbc, uint16_t maxUsers);
    // Forgets the record of the handle (the handle itself is left alone).
    void RemovePooledConnection(SQLHDBC hdbc);
    // True while the handle is pooled and not retired.
    bool IsPooled(SQLHDBC hdbc);
    // -1 when the handle has no record.
    int32_t GetPooledReferences(SQLHDBC hdbc);
    // One reference more (add) or less; the new count, or -1 when the handle has no record.
    int32_t AddPooledReference(SQLHDBC hdbc, bool add);
    // Gives up one reference. True when it was the last one: the record is gone and the caller
    // disconnects and frees the handle. False while others still hold it, and for a handle
    // without a record.
    bool ReleasePooledReference(SQLHDBC hdbc);
    // Check-out (one user more, and the transaction flag set when asked) or check-in (one user
    // less, the transaction flag set to inTransaction, valid set as given).
    void MarkPooledUse(SQLHDBC hdbc, bool inUse, bool valid, bool inTransaction);
    void SetPooledTransaction(SQLHDBC hdbc, bool inTransaction);
    // What the connection's session was found to do with a backslash in a literal: -1 when
    // nobody asked yet or the handle has no record, else 0 or 1.
    int8_t GetPooledBackslashEscapes(SQLHDBC hdbc);
    void SetPooledBackslashEscapes(SQLHDBC hdbc, bool escapes);
    // True when the handle is pooled with no users and no transaction.
    bool IsPooledConnectionIdle(SQLHDBC hdbc);
    // Takes the handle out of circulation: no data source is handed it again, and the data
    // sources that still hold it find it gone (IsPooled answers false).
    void RetirePooledConnection(SQLHDBC hdbc);
    // Number of pooled (not retired) connections of that login.
    int32_t CountPooledConnections(const CText& name, const CText& user, const CText& password);
    // Number of records, retired ones included.
    uint32_t GetRecordCount();
    // Forgets every record without disconnecting (the studio's exit).
    void RemoveAll();

private:
    TODBCPooledConnection* FindRecord(SQLHDBC hdbc);
    static bool SameLogin(const TODBCPooledConnection& record, const CText& name, const CText& user,
                          const CText& password);

    std::mutex lock_;
    std::vector<TODBCPooledConnection> records_;
};

// The one pool of the process, made on first use; never null.
TODBCConnectionPool* GetODBCConnectionPool();
