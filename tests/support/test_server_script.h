#pragma once
// What the private test servers have in common: a script of scripts/ started with a shell,
// whose output is KEY=VALUE lines, and a password made for the run.
//
// Header-only; used from the test's own thread.

#include "support/source_folder.h"

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace corvane::test::server_script {

// The script of scripts/ in the source tree this header lies in.
inline std::string SourceScript(const char* name) {
    return RepositoryFolder() + "/scripts/" + name;
}

// The text as one word of a shell command.
inline std::string Quote(const std::string& text) {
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

// Runs the command through the shell; its output is appended. The exit status as pclose gives
// it, -1 when the command cannot run.
inline int Run(const std::string& command, std::string* output) {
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

// The KEY=VALUE lines of a script's output; other lines are ignored.
inline std::map<std::string, std::string> ParseValues(const std::string& output) {
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        std::string line = output.substr(start, end - start);
        start = end + 1;
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

// A password of this run only: nothing fixed is ever accepted by a test server.
inline std::string RunPassword() {
    std::random_device random;
    return "pw-" + std::to_string(random()) + std::to_string(random());
}

}  // namespace corvane::test::server_script
