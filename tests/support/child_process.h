#pragma once
// Child processes of the shell's tests: the program or a tool started with posix_spawn (no
// shell), an environment of the test's choosing, its output collected, bounded in time.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::test {

// How long a child may run before it is killed and reported.
inline constexpr auto kStartLimit = std::chrono::seconds(60);

// A child's environment, built from a copy of this process's so that one variable can be taken
// out or changed without touching the test's own.
class Environment {
public:
    static Environment Inherited() {
        Environment env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const size_t equals = text.find('=');
            if (equals != std::string::npos)
                env.values_[text.substr(0, equals)] = text.substr(equals + 1);
        }
        return env;
    }
    // What `env -i` leaves: nothing, above all no LD_LIBRARY_PATH. The sanitizers' options are
    // kept so that a sanitizer build reads its suppressions in the child as well, and the
    // driver manager's files of the test, so that a child never writes the account's.
    static Environment Clean() {
        Environment env;
        for (const char* name :
             {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "ODBCINI", "ODBCSYSINI"}) {
            if (const char* value = std::getenv(name))
                env.values_[name] = value;
        }
        return env;
    }

    Environment& Set(const std::string& name, const std::string& value) {
        values_[name] = value;
        return *this;
    }
    Environment& Unset(const std::string& name) {
        values_.erase(name);
        return *this;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (const auto& [name, value] : values_)
            entries.push_back(name + "=" + value);
        return entries;
    }

private:
    std::map<std::string, std::string> values_;
};

struct Outcome {
    std::string failure;  // why the child could not be started or waited for; empty when it ran
    bool timedOut = false;
    int exitCode = -1;  // -1 when it did not exit by itself
    int signal = 0;     // the signal that ended it, 0 when none
    std::string out;
    std::string err;

    bool ExitedWith(int code) const { return failure.empty() && !timedOut && exitCode == code; }
};

inline std::ostream& operator<<(std::ostream& stream, const Outcome& outcome) {
    if (!outcome.failure.empty())
        return stream << outcome.failure;
    if (outcome.timedOut)
        stream << "killed after " << kStartLimit.count() << " s; ";
    else if (outcome.signal != 0)
        stream << "ended by signal " << outcome.signal << " (" << strsignal(outcome.signal)
               << "); ";
    else
        stream << "exit code " << outcome.exitCode << "; ";
    return stream << "stdout: [" << outcome.out << "] stderr: [" << outcome.err << "]";
}

// Runs the program (an absolute path) with the arguments and environment, stdin on /dev/null,
// collecting what it prints; after kStartLimit the child is killed and reported as timed out.
inline Outcome RunChild(const std::vector<std::string>& argv, const Environment& environment,
                        std::chrono::seconds limit = kStartLimit) {
    Outcome outcome;
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        outcome.failure = std::string("pipe: ") + std::strerror(errno);
        return outcome;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        outcome.failure = std::string("pipe: ") + std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> entries = environment.Entries();
    std::vector<char*> env;
    for (const std::string& entry : entries)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        outcome.failure = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        close(outPipe[0]);
        close(errPipe[0]);
        return outcome;
    }

    // Both pipes are drained together: a child that fills one while we wait on the other would
    // never end.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    // The pipes close when the child exits; a grandchild holding them open counts as the child
    // still running, so the wait is bounded the same way.
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            outcome.failure = std::string("waitpid: ") + std::strerror(errno);
            return outcome;
        }
        if (!outcome.timedOut && std::chrono::steady_clock::now() > deadline) {
            outcome.timedOut = true;
            kill(pid, SIGKILL);
        }
        usleep(10000);
    }
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}

// Runs a shell command line (for tools whose line the test writes itself); its output (stdout)
// and exit status.
inline int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output->append(buffer, n);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text as one shell word.
inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace corvane::test
