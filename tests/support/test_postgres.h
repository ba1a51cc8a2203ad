#pragma once
// A private PostgreSQL server for the tests that need one, started through
// scripts/test-postgres.sh on the first request of a test process and stopped when the test
// program ends (a watchdog of the script stops it should the process die first). Tests that get
// no server skip with the reason.
//
// A test target may define CORVANE_TEST_POSTGRES_SCRIPT (the script's path; by default the one
// of this source tree) and CORVANE_TEST_POSTGRES_CACHE (where the script keeps an initialised
// cluster, so that later starts need no initdb).
//
// Header-only; used from the test's own thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace corvane::test {

struct PostgresServer {
    std::string folder;
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string database;
};

class TestPostgres {
public:
    // The running server, started on the first call; null with the reason in *why when it
    // cannot be started.
    static const PostgresServer* Get(std::string* why) {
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
        std::string command = Quote(Script()) + " stop " + Quote(state.server.folder) + " 2>&1";
        std::string output;
        Run(command, &output);
    }

private:
    struct State {
        bool tried = false;
        bool running = false;
        std::string failure;
        PostgresServer server;
    };

    static State& GetState() {
        static State state;
        return state;
    }

    static std::string Script() {
#ifdef CORVANE_TEST_POSTGRES_SCRIPT
        return CORVANE_TEST_POSTGRES_SCRIPT;
#else
        // This header lies in tests/support/ of the source tree.
        std::string here = __FILE__;
        size_t cut = here.rfind("tests/support/");
        return (cut == std::string::npos ? std::string() : here.substr(0, cut)) +
               "scripts/test-postgres.sh";
#endif
    }

    static std::string Quote(const std::string& text) {
        std::string quoted = "'";
        for (char c : text) {
            if (c == '\'') {
                quoted += "'\\''";
            } else {
                quoted += c;
            }
        }
        return quoted + "'";
    }

    static int Run(const std::string& command, std::string* output) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return -1;
        }
        char buffer[512];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output->append(buffer, n);
        }
        return pclose(pipe);
    }

    static void Start(State& state) {
        // A password of this run only: nothing fixed is ever accepted by the server.
        std::random_device random;
        std::string password = "pw-" + std::to_string(random()) + std::to_string(random());
        setenv("CORVANE_PG_PASSWORD", password.c_str(), 1);
#ifdef CORVANE_TEST_POSTGRES_CACHE
        setenv("CORVANE_PG_TEMPLATE_CACHE", CORVANE_TEST_POSTGRES_CACHE, 0);
#endif
        std::string command =
            "bash " + Quote(Script()) + " start " + std::to_string(getpid()) + " 2>&1";
        std::string output;
        int status = Run(command, &output);
        if (status != 0) {
            state.failure = "the test PostgreSQL server did not start: " + output;
            return;
        }
        PostgresServer server;
        server.password = password;
        size_t start = 0;
        while (start < output.size()) {
            size_t end = output.find('\n', start);
            if (end == std::string::npos) {
                end = output.size();
            }
            std::string line = output.substr(start, end - start);
            start = end + 1;
            size_t equals = line.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            std::string key = line.substr(0, equals);
            std::string value = line.substr(equals + 1);
            if (key == "folder") {
                server.folder = value;
            } else if (key == "host") {
                server.host = value;
            } else if (key == "port") {
                server.port = value;
            } else if (key == "user") {
                server.user = value;
            } else if (key == "database") {
                server.database = value;
            }
        }
        if (server.folder.empty() || server.port.empty()) {
            state.failure = "the test PostgreSQL server gave no address: " + output;
            return;
        }
        state.server = server;
        state.running = true;
    }
};

// Stops the server when the test program ends.
class TestPostgresEnvironment : public ::testing::Environment {
public:
    void TearDown() override { TestPostgres::Stop(); }
};

inline const bool kTestPostgresEnvironmentRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new TestPostgresEnvironment);
    return true;
}();

}  // namespace corvane::test
