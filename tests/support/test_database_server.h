#pragma once
// A private database server for the tests that need one, started through its script of scripts/
// on the first request of a test process and stopped when the test program ends (a watchdog of
// the script stops it should the process die first). Tests that get no server skip with the
// reason. The kind says which server: its name, its script, and what the script is told through
// the environment before it starts (at least the password, in the kind's own variable).
//
// Header-only; used from the test's own thread.

#include <gtest/gtest.h>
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

#include "support/test_server_script.h"

namespace corvane::test {

struct DatabaseServer {
    std::string folder;
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string database;
};

// Kind: static const char* Name(); static std::string Script();
//       static void Prepare(const std::string& password).
template <typename Kind>
class TestDatabaseServer {
public:
    // The running server, started on the first call; null with the reason in *why when it
    // cannot be started.
    static const DatabaseServer* Get(std::string* why) {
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
        std::string command = server_script::Quote(Kind::Script()) + " stop " +
                              server_script::Quote(state.server.folder) + " 2>&1";
        std::string output;
        server_script::Run(command, &output);
    }

private:
    struct State {
        bool tried = false;
        bool running = false;
        std::string failure;
        DatabaseServer server;
    };

    static State& GetState() {
        static State state;
        return state;
    }

    static void Start(State& state) {
        using server_script::Quote;
        const std::string password = server_script::RunPassword();
        Kind::Prepare(password);
        std::string command =
            "bash " + Quote(Kind::Script()) + " start " + std::to_string(getpid()) + " 2>&1";
        std::string output;
        int status = server_script::Run(command, &output);
        if (status != 0) {
            state.failure =
                std::string("the test ") + Kind::Name() + " server did not start: " + output;
            return;
        }
        std::map<std::string, std::string> values = server_script::ParseValues(output);
        DatabaseServer server;
        server.password = password;
        server.folder = values["folder"];
        server.host = values["host"];
        server.port = values["port"];
        server.user = values["user"];
        server.database = values["database"];
        if (server.folder.empty() || server.port.empty()) {
            state.failure =
                std::string("the test ") + Kind::Name() + " server gave no address: " + output;
            return;
        }
        state.server = server;
        state.running = true;
    }
};

// Stops the kind's server when the test program ends; a header registers it once.
template <typename Server>
bool RegisterServerStop() {
    class Environment : public ::testing::Environment {
    public:
        void TearDown() override { Server::Stop(); }
    };
    ::testing::AddGlobalTestEnvironment(new Environment);
    return true;
}

// A server of a test's own, for a test that takes it away under a connection. It has the user,
// database and password of the shared server of its kind, so the shared one must have been asked
// for first; it is removed when the object goes.
template <typename Kind>
class PrivateServer {
public:
    PrivateServer() = default;
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool Start(std::string* why) {
        std::string output;
        if (server_script::Run("bash " + server_script::Quote(Kind::Script()) + " start " +
                                   std::to_string(getpid()) + " 2>&1",
                               &output) != 0) {
            *why = std::string("a private ") + Kind::Name() + " server did not start: " + output;
            return false;
        }
        std::map<std::string, std::string> values = server_script::ParseValues(output);
        folder_ = values["folder"];
        port_ = values["port"];
        if (folder_.empty() || port_.empty()) {
            *why = std::string("a private ") + Kind::Name() + " server gave no address: " + output;
            return false;
        }
        return true;
    }

    ~PrivateServer() {
        if (!folder_.empty()) {
            std::string output;
            server_script::Run("bash " + server_script::Quote(Kind::Script()) + " stop " +
                                   server_script::Quote(folder_) + " 2>&1",
                               &output);
        }
    }

    const std::string& Port() const { return port_; }

protected:
    // Sends the signal to the process whose id the file (below the server's folder) holds, and
    // waits until it is gone.
    bool SignalAndWait(const std::string& pidFile, int signal) {
        std::ifstream file(folder_ + "/" + pidFile);
        std::stringstream text;
        text << file.rdbuf();
        const pid_t pid = static_cast<pid_t>(std::atol(text.str().c_str()));
        if (pid <= 1 || kill(pid, signal) != 0) {
            return false;
        }
        for (int i = 0; i < 3000 && kill(pid, 0) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return kill(pid, 0) != 0;
    }

    std::string folder_;
    std::string port_;
};

}  // namespace corvane::test
