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
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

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

// A server of a test's own, for a test that takes it away under a connection. It has the user,
// database and password of the shared server, so the shared one must have been asked for first
// (its password is in the environment then).
class PrivateMariaDb {
public:
    PrivateMariaDb() = default;
    PrivateMariaDb(const PrivateMariaDb&) = delete;
    PrivateMariaDb& operator=(const PrivateMariaDb&) = delete;

    bool Start(std::string* why) {
        std::string output;
        if (server_script::Run("bash " + server_script::Quote(MariaDbKind::Script()) + " start " +
                                   std::to_string(getpid()) + " 2>&1",
                               &output) != 0) {
            *why = "a private MariaDB server did not start: " + output;
            return false;
        }
        std::map<std::string, std::string> values = server_script::ParseValues(output);
        folder_ = values["folder"];
        port_ = values["port"];
        if (folder_.empty() || port_.empty()) {
            *why = "a private MariaDB server gave no address: " + output;
            return false;
        }
        return true;
    }

    ~PrivateMariaDb() {
        if (!folder_.empty()) {
            std::string output;
            server_script::Run("bash " + server_script::Quote(MariaDbKind::Script()) + " stop " +
                                   server_script::Quote(folder_) + " 2>&1",
                               &output);
        }
    }

    // Sends the server process the signal (SIGKILL: it dies at once; SIGTERM: it shuts down,
    // ending every session) and waits until it is gone.
    bool KillServer(int signal) {
        std::ifstream pidFile(folder_ + "/server.pid");
        std::stringstream text;
        text << pidFile.rdbuf();
        const pid_t pid = static_cast<pid_t>(std::atol(text.str().c_str()));
        if (pid <= 1 || kill(pid, signal) != 0) {
            return false;
        }
        for (int i = 0; i < 3000 && kill(pid, 0) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return kill(pid, 0) != 0;
    }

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

    const std::string& Port() const { return port_; }

private:
    std::string folder_;
    std::string port_;
};

}  // namespace corvane::test
