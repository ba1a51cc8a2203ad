#pragma once
// A private MariaDB server for the tests that need one (support/test_database_server.h), through
// scripts/test-mariadb.sh.
//
// The test program may set CORVANE_MARIADB_TEMPLATE_CACHE before the first request (where the
// script keeps an initialised data folder, so that later starts need no mariadb-install-db).
// PrivateMariaDb is a server of a test's own, which the test may kill and start again.
//
// Header-only; used from the test's own thread.

#include <signal.h>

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

class PrivateMariaDb : public PrivateServer<MariaDbKind> {
public:
    // Sends the server process the signal (SIGKILL: it dies at once; SIGTERM: it shuts down,
    // ending every session) and waits until it is gone.
    bool KillServer(int signal) { return SignalAndWait("server.pid", signal); }

    // Starts the killed server again on its folder and port.
    bool Restart(std::string* why) {
        std::string output;
        if (server_script::Run("bash " + server_script::Quote(MariaDbKind::Script()) + " restart " +
                                   server_script::Quote(folder_) + " 2>&1",
                               &output) != 0) {
            *why = "the private MariaDB server did not start again: " + output;
            return false;
        }
        return true;
    }
};

}  // namespace corvane::test
