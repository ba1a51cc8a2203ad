#pragma once
// Private FTP servers for the tests that need one, started through scripts/test-ftp.sh on the
// first request of a test process, one per kind ("pyftpdlib", "peer" for the scripted
// pyftpdlib server, "vsftpd"), and stopped when the test program ends (a watchdog of the script
// stops them should the process die first). Tests that get no server skip with the reason.
//
// A test target may define CORVANE_TEST_FTP_SCRIPT (the script's path; by default the one of
// this source tree).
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

struct FtpServer {
    std::string kind;
    std::string folder;
    // The local folder behind dir, the remote folder the user may write in.
    std::string root;
    std::string dir;
    std::string log;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

class TestFtp {
public:
    // The running server of that kind, started on the first call; null with the reason in
    // *why when it cannot be started.
    static const FtpServer* Get(const std::string& kind, std::string* why) {
        State& state = States()[kind];
        if (!state.tried) {
            state.tried = true;
            Start(kind, state);
        }
        if (!state.running && why != nullptr) {
            *why = state.failure;
        }
        return state.running ? &state.server : nullptr;
    }

    static void StopAll() {
        for (auto& [kind, state] : States()) {
            if (!state.running) {
                continue;
            }
            state.running = false;
            std::string output;
            server_script::Run(server_script::Quote(Script()) + " stop " +
                                   server_script::Quote(state.server.folder) + " 2>&1",
                               &output);
        }
    }

private:
    struct State {
        bool tried = false;
        bool running = false;
        std::string failure;
        FtpServer server;
    };

    static std::map<std::string, State>& States() {
        static std::map<std::string, State> states;
        return states;
    }

    static std::string Script() {
#ifdef CORVANE_TEST_FTP_SCRIPT
        return CORVANE_TEST_FTP_SCRIPT;
#else
        return server_script::SourceScript("test-ftp.sh");
#endif
    }

    static void Start(const std::string& kind, State& state) {
        using server_script::Quote;
        const std::string password = server_script::RunPassword();
        std::string command = "CORVANE_FTP_KIND=" + Quote(kind) +
                              " CORVANE_FTP_PASSWORD=" + Quote(password) + " bash " +
                              Quote(Script()) + " start " + std::to_string(getpid()) + " 2>&1";
        std::string output;
        int status = server_script::Run(command, &output);
        if (status != 0) {
            state.failure = "the test FTP server (" + kind + ") did not start: " + output;
            return;
        }
        std::map<std::string, std::string> values = server_script::ParseValues(output);
        FtpServer server;
        server.kind = values["kind"];
        server.folder = values["folder"];
        server.root = values["root"];
        server.dir = values["dir"];
        server.log = values["log"];
        server.host = values["host"];
        server.port = std::atoi(values["port"].c_str());
        server.user = values["user"];
        server.password = values["password"];
        if (server.folder.empty() || server.port == 0) {
            state.failure = "the test FTP server (" + kind + ") gave no address: " + output;
            return;
        }
        state.server = server;
        state.running = true;
    }
};

// Stops the servers when the test program ends.
class TestFtpEnvironment : public ::testing::Environment {
public:
    void TearDown() override { TestFtp::StopAll(); }
};

inline const bool kTestFtpEnvironmentRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new TestFtpEnvironment);
    return true;
}();

}  // namespace corvane::test
