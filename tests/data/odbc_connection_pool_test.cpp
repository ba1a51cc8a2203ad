/*
 * Checks the bookkeeping of the connection pool with made-up handles and no database. A connection
 * is added under a name, user and password, and FindPooledConnection hands it out when the login
 * matches and there is room. Two counts run side by side: a find raises both uses and references,
 * MarkPooledUse as called here gives back a use, and ReleasePooledReference gives back a
 * reference. Retiring a connection hides it from lookups, while its record stays until the last
 * reference goes.
 */
#include "data/odbc_connection_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Handles are only compared by the pool, so distinct addresses stand in for connections here.
SQLHDBC Handle(uintptr_t n) {
    // Multiplying by 16 keeps the handles used here apart and non-null, so a nullptr from the pool
    // can only mean that nothing was found. Handle(2), for example, is address 32.
    return reinterpret_cast<SQLHDBC>(n * 16);
}

TEST(ODBCConnectionPool, SharesOnlyWithTheSameLoginInFull) {
    TODBCConnectionPool pool;
    const std::string longUser(40, 'u');
    pool.AddPooledConnection("Sales", longUser.c_str(), "Secret;x", Handle(1), 0);
    // Gives back the maker's use but not its reference, so the connection is idle when the cases
    // look for it.
    pool.MarkPooledUse(Handle(1), false, true, false);

    struct Case {
        const char* name;
        std::string user;
        const char* password;
        bool shared;
    };
    const Case cases[] = {
        {"SALES", longUser, "Secret;x", true},               // names ignore case
        {"Sales", longUser, "secret;x", false},              // a password never does
        {"Sales", std::string(30, 'u'), "Secret;x", false},  // no cut at 30 characters
        {"Sales", longUser.substr(0, 39) + "v", "Secret;x", false},
        {"Sales", longUser, "Secret", false},
        {"Sales2", longUser, "Secret;x", false},
    };
    for (const Case& c : cases) {
        SQLHDBC found = pool.FindPooledConnection(c.name, c.user.c_str(), c.password, false);
        EXPECT_EQ(found == Handle(1), c.shared) << c.name << " " << c.user << " " << c.password;
        // A hit has added a use and a reference. Both are undone so that the first case leaves the
        // record as the later cases expect it.
        if (found != nullptr) {
            pool.MarkPooledUse(found, false, true, false);
            pool.AddPooledReference(found, false);
        }
        EXPECT_EQ(pool.CountPooledConnections(c.name, c.user.c_str(), c.password),
                  c.shared ? 1 : 0);
    }
}

TEST(ODBCConnectionPool, HandsOutOnlyConnectionsWithRoom) {
    TODBCConnectionPool pool;
    pool.AddPooledConnection("dsn", "u", "p", Handle(1), 1);  // its maker is its one user
    EXPECT_EQ(pool.FindPooledConnection("dsn", "u", "p", false), nullptr);
    EXPECT_FALSE(pool.IsPooledConnectionIdle(Handle(1)));

    pool.MarkPooledUse(Handle(1), false, true, false);
    EXPECT_TRUE(pool.IsPooledConnectionIdle(Handle(1)));
    EXPECT_EQ(pool.FindPooledConnection("dsn", "u", "p", false), Handle(1));
    // One reference comes from adding the connection and one from the find. Giving back the
    // maker's use left the maker's reference in place.
    EXPECT_EQ(pool.GetPooledReferences(Handle(1)), 2);
    EXPECT_EQ(pool.FindPooledConnection("dsn", "u", "p", false), nullptr) << "one user at a time";

    // Without a limit any number share it, but a transaction wants it to itself.
    pool.AddPooledConnection("open", "u", "p", Handle(2), 0);
    EXPECT_EQ(pool.FindPooledConnection("open", "u", "p", false), Handle(2));
    EXPECT_EQ(pool.FindPooledConnection("open", "u", "p", true), nullptr);
    // Two uses are open, the maker's and that of the successful find; the refused find added none.
    // With both gone, only the transaction mark can refuse the connection below.
    pool.MarkPooledUse(Handle(2), false, true, false);
    pool.MarkPooledUse(Handle(2), false, true, false);
    pool.SetPooledTransaction(Handle(2), true);
    EXPECT_EQ(pool.FindPooledConnection("open", "u", "p", true), nullptr);
    pool.SetPooledTransaction(Handle(2), false);
    EXPECT_EQ(pool.FindPooledConnection("open", "u", "p", true), Handle(2));
}

TEST(ODBCConnectionPool, LastReferenceFreesAndRetiredConnectionsAreNeverHandedOut) {
    TODBCConnectionPool pool;
    pool.AddPooledConnection("dsn", "u", "p", Handle(1), 0);
    EXPECT_EQ(pool.AddPooledReference(Handle(1), true), 2);
    EXPECT_FALSE(pool.ReleasePooledReference(Handle(1))) << "another still holds it";
    EXPECT_TRUE(pool.IsPooled(Handle(1)));
    EXPECT_TRUE(pool.ReleasePooledReference(Handle(1))) << "the last one frees it";
    EXPECT_FALSE(pool.IsPooled(Handle(1)));
    EXPECT_EQ(pool.GetRecordCount(), 0u);
    EXPECT_FALSE(pool.ReleasePooledReference(Handle(1))) << "an unknown handle is left alone";
    EXPECT_EQ(pool.AddPooledReference(Handle(9), true), -1);

    pool.AddPooledConnection("dsn", "u", "p", Handle(2), 0);
    pool.AddPooledReference(Handle(2), true);
    // Without this the maker's use alone would make IsPooledConnectionIdle false, and the check
    // after retiring would prove nothing.
    pool.MarkPooledUse(Handle(2), false, true, false);
    pool.RetirePooledConnection(Handle(2));
    EXPECT_FALSE(pool.IsPooled(Handle(2)));
    EXPECT_FALSE(pool.IsPooledConnectionIdle(Handle(2)));
    EXPECT_EQ(pool.FindPooledConnection("dsn", "u", "p", false), nullptr);
    EXPECT_EQ(pool.CountPooledConnections("dsn", "u", "p"), 0);
    EXPECT_FALSE(pool.ReleasePooledReference(Handle(2)));
    EXPECT_EQ(pool.GetRecordCount(), 1u) << "kept until its last holder lets go";
    EXPECT_TRUE(pool.ReleasePooledReference(Handle(2)));
    EXPECT_EQ(pool.GetRecordCount(), 0u);
}

}  // namespace
