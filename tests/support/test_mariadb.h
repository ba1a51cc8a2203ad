#pragma once
// A private MariaDB server for the tests that need one, started through
// scripts/test-mariadb.sh on the first request of a test process and stopped when the test
// program ends (a watchdog of the script stops it should the process die first). Tests that get
// no server skip with the reason.
//
// The test program may set CORVANE_MARIADB_TEMPLATE_CACHE before the first request (where the
// script keeps an initialised data folder, so that later starts need no mariadb-install-db).
//
// Header-only; used from the test's own thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "support/test_server_script.h"

namespace corvane::test {

struct MariaDbServer {
    std::string folder;
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string database;
};

class TestMariaDb {
public:
    // The running server, started on the first call; null with the reason in *why when it
    // cannot be started.
    static const MariaDbServer* Get(std::string* why) {
        State& state = GetState();
        if (!state.tried) {
            state.tried = true;
            Start(state);
        }
        if (!state.running && why != nullptr) {
            *why = state.failure;
        }
        return state.running ? &state.server : nullptr;
    }

    static void Stop() {
        State& state = GetState();
        if (!state.running) {
            return;
        }
        state.running = false;
        std::string command = server_script::Quote(Script()) + " stop " +
                              server_script::Quote(state.server.folder) + " 2>&1";
        std::string output;
        server_script::Run(command, &output);
    }

private:
    struct State {
        bool tried = false;
        bool running = false;
        std::string failure;
        MariaDbServer server;
    };

    static State& GetState() {
        static State state;
        return state;
    }

    static std::string Script() { return server_script::SourceScript("test-mariadb.sh"); }

    static void Start(State& state) {
        using server_script::Quote;
        const std::string password = server_script::RunPassword();
        setenv("CORVANE_MARIADB_PASSWORD", password.c_str(), 1);
        std::string command =
            "bash " + Quote(Script()) + " start " + std::to_string(getpid()) + " 2>&1";
        std::string output;
        int status = server_script::Run(command, &output);
        if (status != 0) {
            state.failure = "the test MariaDB server did not start: " + output;
            return;
        }
        std::map<std::string, std::string> values = server_script::ParseValues(output);
        MariaDbServer server;
        server.password = password;
        server.folder = values["folder"];
        server.host = values["host"];
        server.port = values["port"];
        server.user = values["user"];
        server.database = values["database"];
        if (server.folder.empty() || server.port.empty()) {
            state.failure = "the test MariaDB server gave no address: " + output;
            return;
        }
        state.server = server;
        state.running = true;
    }
};

// Stops the server when the test program ends.
class TestMariaDbEnvironment : public ::testing::Environment {
public:
    void TearDown() override { TestMariaDb::Stop(); }
};

inline const bool kTestMariaDbEnvironmentRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new TestMariaDbEnvironment);
    return true;
}();

}  // namespace corvane::test
