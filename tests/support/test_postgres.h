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

// A server of a test's own, for a test that stops it under a connection. It copies the shared
// server's cluster and takes its password, so the shared one must have been asked for first;
// it is removed when the object goes.
class PrivatePostgres {
public:
    PrivatePostgres() = default;
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    bool Start(std::string* why) {
        std::string output;
        if (server_script::Run("bash " + server_script::Quote(PostgresKind::Script()) + " start " +
                                   std::to_string(getpid()) + " 2>&1",
                               &output) != 0) {
            *why = "a private PostgreSQL server did not start: " + output;
            return false;
        }
        std::map<std::string, std::string> values = server_script::ParseValues(output);
        folder_ = values["folder"];
        port_ = values["port"];
        if (folder_.empty() || port_.empty()) {
            *why = "a private PostgreSQL server gave no address: " + output;
            return false;
        }
        return true;
    }

    ~PrivatePostgres() {
        if (!folder_.empty()) {
            std::string output;
            server_script::Run("bash " + server_script::Quote(PostgresKind::Script()) + " stop " +
                                   server_script::Quote(folder_) + " 2>&1",
                               &output);
        }
    }

    // Stops the server by its own process id with a fast shutdown, which ends every session
    // with 57P01, and waits until it is gone.
    bool StopServer() {
        std::ifstream pidFile(folder_ + "/data/postmaster.pid");
        std::stringstream text;
        text << pidFile.rdbuf();
        const pid_t pid = static_cast<pid_t>(std::atol(text.str().c_str()));
        if (pid <= 1 || kill(pid, SIGINT) != 0) {
            return false;
        }
        for (int i = 0; i < 3000 && kill(pid, 0) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return kill(pid, 0) != 0;
    }

    const std::string& Port() const { return port_; }

private:
    std::string folder_;
    std::string port_;
};

}  // namespace corvane::test
