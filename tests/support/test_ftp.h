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
#include <random>
#include <string>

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
            Run(Quote(Script()) + " stop " + Quote(state.server.folder) + " 2>&1", &output);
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
        // This header lies in tests/support/ of the source tree.
        std::string here = __FILE__;
        size_t cut = here.rfind("tests/support/");
        return (cut == std::string::npos ? std::string() : here.substr(0, cut)) +
               "scripts/test-ftp.sh";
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

    static void Start(const std::string& kind, State& state) {
        // A password of this run only: nothing fixed is ever accepted by the server.
        std::random_device random;
        std::string password = "pw-" + std::to_string(random()) + std::to_string(random());
        std::string command = "CORVANE_FTP_KIND=" + Quote(kind) +
                              " CORVANE_FTP_PASSWORD=" + Quote(password) + " bash " +
                              Quote(Script()) + " start " + std::to_string(getpid()) + " 2>&1";
        std::string output;
        int status = Run(command, &output);
        if (status != 0) {
            state.failure = "the test FTP server (" + kind + ") did not start: " + output;
            return;
        }
        FtpServer server;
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
            if (key == "kind") {
                server.kind = value;
            } else if (key == "folder") {
                server.folder = value;
            } else if (key == "root") {
                server.root = value;
            } else if (key == "dir") {
                server.dir = value;
            } else if (key == "log") {
                server.log = value;
            } else if (key == "host") {
                server.host = value;
            } else if (key == "port") {
                server.port = std::atoi(value.c_str());
            } else if (key == "user") {
                server.user = value;
            } else if (key == "password") {
                server.password = value;
            }
        }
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
