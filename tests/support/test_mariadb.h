#pragma once
// A private MariaDB server for the tests that need one (support/test_database_server.h), through
// scripts/test-mariadb.sh.
//
// The test program may set CORVANE_MARIADB_TEMPLATE_CACHE before the first request (where the
// script keeps an initialised data folder, so that later starts need no mariadb-install-db).
//
// Header-only; used from the test's own thread.

#include <cstdlib>
#include <string>

#include "support/test_database_server.h"

namespace corvane::test {

struct MariaDbKind {
    static const char* Name() { return "MariaDB"; }
    static std::string Script() { return server_script::SourceScript("test-mariadb.sh"); }
    static void Prepare(const std::string& password) {
        setenv("CORVANE_MARIADB_PASSWORD", password.c_str(), 1);
    }
};

using MariaDbServer = DatabaseServer;
using TestMariaDb = TestDatabaseServer<MariaDbKind>;

inline const bool kTestMariaDbStopRegistered = RegisterServerStop<TestMariaDb>();

}  // namespace corvane::test
