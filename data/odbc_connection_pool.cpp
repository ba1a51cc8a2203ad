/*
 * Keeps the records of shared driver connections in one vector and searches it from the front, by
 * login when a connection is wanted and by handle afterwards. A record starts in
 * AddPooledConnection, is claimed again through FindPooledConnection, and ends in
 * ReleasePooledReference, RemovePooledConnection or RemoveAll. Users and references are counted
 * apart: a check-in through MarkPooledUse lowers the users alone, so the record stays until its
 * references are given up. No driver call is made here; connecting, disconnecting and freeing
 * handles is left to the callers.
 */
#include "data/odbc_connection_pool.h"

#include "data/data_source.h"

#include <algorithm>

namespace {

// The string is built from pointer and count rather than up to a terminator, so a zero byte inside
// a password does not cut the comparison short.
std::string TextOf(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString(), text.GetCharCount());
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    // Besides settling unequal lengths early, this keeps b[i] within range in the loop.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiToLower(a[i]) != AsciiToLower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

TODBCConnectionPool* GetODBCConnectionPool() {
    static TODBCConnectionPool pool;
    return &pool;
}

void ForgetPooledOdbcConnections() {
    GetODBCConnectionPool()->RemoveAll();
}

bool TODBCConnectionPool::SameLogin(const TODBCPooledConnection& record, const CText& name,
                                    const CText& user, const CText& password) {
    // Data-source names ignore case; a user or password that differs in any way is another
    // login, and sharing its connection would let a wrong password in.
    return EqualNoCase(record.name, TextOf(name)) && record.user == TextOf(user) &&
           record.password == TextOf(password);
}

// The caller must hold lock_: std::mutex is not recursive, so locking here as well would deadlock.
// The pointer goes into records_ and is good only until a record is added or erased, so it must
// not outlive the lock. Retired records are found too, which lets their remaining holders release
// them.
TODBCPooledConnection* TODBCConnectionPool::FindRecord(SQLHDBC hdbc) {
    if (hdbc == nullptr) {
        return nullptr;
    }
    for (TODBCPooledConnection& record : records_) {
        if (record.hdbc == hdbc) {
            return &record;
        }
    }
    return nullptr;
}

SQLHDBC TODBCConnectionPool::FindPooledConnection(const CText& name, const CText& user,
                                                  const CText& password, bool inTransaction) {
    std::lock_guard<std::mutex> hold(lock_);
    for (TODBCPooledConnection& record : records_) {
        if (record.retired || !record.valid || !SameLogin(record, name, user, password)) {
            continue;
        }
        // With maxUsers 2, a record with 1 user passes and one with 2 is skipped; 0 switches the
        // limit off.
        if (record.maxUsers != 0 && record.users >= record.maxUsers) {
            continue;
        }
        if (inTransaction && (record.users > 0 || record.inTransaction)) {
            continue;
        }
        // Claimed under the same lock as the search, so two threads cannot both take the last free
        // place.
        ++record.users;
        ++record.references;
        return record.hdbc;
    }
    return nullptr;
}

void TODBCConnectionPool::AddPooledConnection(const CText& name, const CText& user,
                                              const CText& password, SQLHDBC hdbc,
                                              uint16_t maxUsers) {
    std::lock_guard<std::mutex> hold(lock_);
    TODBCPooledConnection record;
    record.name = TextOf(name);
    record.user = TextOf(user);
    record.password = TextOf(password);
    record.hdbc = hdbc;
    record.maxUsers = maxUsers;
    // The caller that opened the connection is counted as its first user and holder, so it checks
    // in and releases like one that got the handle from FindPooledConnection.
    record.users = 1;
    record.references = 1;
    records_.push_back(std::move(record));
}

void TODBCConnectionPool::RemovePooledConnection(SQLHDBC hdbc) {
    std::lock_guard<std::mutex> hold(lock_);
    // Erases whatever the counts say, unlike ReleasePooledReference; a holder that asks about the
    // handle afterwards gets the answer for a missing record.
    records_.erase(
        std::remove_if(records_.begin(), records_.end(),
                       [hdbc](const TODBCPooledConnection& record) { return record.hdbc == hdbc; }),
        records_.end());
}

bool TODBCConnectionPool::IsPooled(SQLHDBC hdbc) {
    std::lock_guard<std::mutex> hold(lock_);
    const TODBCPooledConnection* record = FindRecord(hdbc);
    return record != nullptr && !record->retired;
}

int32_t TODBCConnectionPool::GetPooledReferences(SQLHDBC hdbc) {
    std::lock_guard<std::mutex> hold(lock_);
    const TODBCPooledConnection* record = FindRecord(hdbc);
    return record != nullptr ? static_cast<int32_t>(record->references) : -1;
}

int32_t TODBCConnectionPool::AddPooledReference(SQLHDBC hdbc, bool add) {
    std::lock_guard<std::mutex> hold(lock_);
    TODBCPooledConnection* record = FindRecord(hdbc);
    if (record == nullptr) {
        return -1;
    }
    if (add) {
        ++record->references;
    } else if (record->references > 0) {
        --record->references;
    }
    return static_cast<int32_t>(record->references);
}

bool TODBCConnectionPool::ReleasePooledReference(SQLHDBC hdbc) {
    std::lock_guard<std::mutex> hold(lock_);
    TODBCPooledConnection* record = FindRecord(hdbc);
    if (record == nullptr) {
        return false;
    }
    // From 2 references, the first release leaves 1 and answers false, the second erases the
    // record and answers true. Testing and erasing under one lock means just one caller is told to
    // free the handle.
    if (record->references > 1) {
        --record->references;
        return false;
    }
    // The record lies inside the vector, so its distance from data() is its index.
    records_.erase(records_.begin() + (record - records_.data()));
    return true;
}

int8_t TODBCConnectionPool::GetPooledBackslashEscapes(SQLHDBC hdbc) {
    std::lock_guard<std::mutex> hold(lock_);
    const TODBCPooledConnection* record = FindRecord(hdbc);
    return record != nullptr ? record->backslashEscapes : int8_t{-1};
}

void TODBCConnectionPool::SetPooledBackslashEscapes(SQLHDBC hdbc, bool escapes) {
    std::lock_guard<std::mutex> hold(lock_);
    TODBCPooledConnection* record = FindRecord(hdbc);
    if (record != nullptr) {
        record->backslashEscapes = escapes ? 1 : 0;
    }
}

void TODBCConnectionPool::MarkPooledUse(SQLHDBC hdbc, bool inUse, bool valid, bool inTransaction) {
    std::lock_guard<std::mutex> hold(lock_);
    TODBCPooledConnection* record = FindRecord(hdbc);
    if (record == nullptr) {
        return;
    }
    if (inUse) {
        ++record->users;
        // A check-out can set the flag but does not clear it; a check-in below overwrites it
        // either way.
        if (inTransaction) {
            record->inTransaction = true;
        }
        return;
    }
    if (record->users > 0) {
        --record->users;
    }
    record->inTransaction = inTransaction;
    // This may turn valid back on for a retired record. The separate retired flag still keeps
    // FindPooledConnection from handing it out.
    record->valid = valid;
}

void TODBCConnectionPool::SetPooledTransaction(SQLHDBC hdbc, bool inTransaction) {
    std::lock_guard<std::mutex> hold(lock_);
    TODBCPooledConnection* record = FindRecord(hdbc);
    if (record != nullptr) {
        record->inTransaction = inTransaction;
    }
}

bool TODBCConnectionPool::IsPooledConnectionIdle(SQLHDBC hdbc) {
    std::lock_guard<std::mutex> hold(lock_);
    const TODBCPooledConnection* record = FindRecord(hdbc);
    // The answer holds for the moment of the call; once the lock is released another thread may
    // claim the connection.
    return record != nullptr && !record->retired && record->users == 0 && !record->inTransaction;
}

void TODBCConnectionPool::RetirePooledConnection(SQLHDBC hdbc) {
    std::lock_guard<std::mutex> hold(lock_);
    TODBCPooledConnection* record = FindRecord(hdbc);
    if (record != nullptr) {
        record->retired = true;
        record->valid = false;
    }
}

int32_t TODBCConnectionPool::CountPooledConnections(const CText& name, const CText& user,
                                                    const CText& password) {
    std::lock_guard<std::mutex> hold(lock_);
    int32_t count = 0;
    for (const TODBCPooledConnection& record : records_) {
        // Invalid and fully used connections are counted as well, so a positive count does not
        // promise that FindPooledConnection will find one.
        if (!record.retired && SameLogin(record, name, user, password)) {
            ++count;
        }
    }
    return count;
}

uint32_t TODBCConnectionPool::GetRecordCount() {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<uint32_t>(records_.size());
}

void TODBCConnectionPool::RemoveAll() {
    std::lock_guard<std::mutex> hold(lock_);
    records_.clear();
}
