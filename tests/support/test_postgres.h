#pragma once
// A private PostgreSQL server for the tests that need one (support/test_database_server.h),
// through scripts/test-postgres.sh.
//
// A test target may define CORVANE_TEST_POSTGRES_SCRIPT (the script's path; by default the one
// of this source tree) and CORVANE_TEST_POSTGRES_CACHE (where the script keeps an initialised
// cluster, so that later starts need no initdb).
//
// Header-only; used from the test's own thread.

#include <signal.h>

#include <string>

#include "support/test_database_server.h"

namespace corvane::test {

struct PostgresKind {
    static const char* Name() { return "PostgreSQL"; }
    static std::string Script() {
#ifdef CORVANE_TEST_POSTGRES_SCRIPT
        return CORVANE_TEST_POSTGRES_SCRIPT;
#else
        return server_script::SourceScript("test-postgres.sh");
#endif
    }
    static void Prepare(const std::string& password) {
        setenv("CORVANE_PG_PASSWORD", password.c_str(), 1);
#ifdef CORVANE_TEST_POSTGRES_CACHE
        setenv("CORVANE_PG_TEMPLATE_CACHE", CORVANE_TEST_POSTGRES_CACHE, 0);
#endif
    }
};

using PostgresServer = DatabaseServer;
using TestPostgres = TestDatabaseServer<PostgresKind>;

inline const bool kTestPostgresStopRegistered = RegisterServerStop<TestPostgres>();

// It copies the shared server's cluster.
class PrivatePostgres : public PrivateServer<PostgresKind> {
public:
    // Stops the server by its own process id with a fast shutdown, which ends every session
    // with 57P01, and waits until it is gone.
    bool StopServer() { return SignalAndWait("data/postmaster.pid", SIGINT); }
};

}  // namespace corvane::test
