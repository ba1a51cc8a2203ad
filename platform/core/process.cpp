// CreateProcess over posix_spawn; waits through a pidfd where the kernel has them.

#include "platform/core/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "base/paths.h"

// Starts helper programs with posix_spawn and lets callers wait for, query and kill them through
// Windows-style handles. CreateProcess splits the command line, turns paths and texts into native
// form, queues the child's folder and descriptor setup, spawns, and wraps the pid in a shared
// ProcessObject behind two handles. WaitForSingleObject, GetExitCodeProcess and TerminateProcess
// turn a handle back into its object. TryReap collects the exit status once and under a lock,
// since the kernel hands it out a single time. Dropping the last reference to a running process
// starts a detached thread that reaps it later.
extern char** environ;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

class ProcessObject : public corvane::win::KernelObject {
public:
    ProcessObject(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

    // Runs when the last reference goes. If the child still runs, a detached thread takes over
    // with copies of the pid and descriptor, because this object's members are about to vanish.
    ~ProcessObject() override {
        if (TryReap()) {
            CloseDescriptor();
            return;
        }
        // Still running: somebody must collect it when it ends.
        std::thread([pid = pid_, pidfd = pidfd_] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            if (pidfd >= 0) {
                ::close(pidfd);
            }
        }).detach();
    }

    DWORD Wait(DWORD milliseconds) override {
        using Clock = std::chrono::steady_clock;
        // Not used for INFINITE. With a wait of 0 the state is tested once and no time is left, so
        // the call answers at once; 2.3 ms left becomes a slice of 3.
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            if (TryReap()) {
                return WAIT_OBJECT_0;
            }
            int slice = INT_MAX;
            if (milliseconds != INFINITE) {
                // Rounded up, so the wait never ends before its time.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) {
                    return WAIT_TIMEOUT;
                }
                slice = static_cast<int>(std::min<int64_t>(left, INT_MAX));
            }
            // The poll only sleeps: its result is ignored and TryReap at the top of the loop
            // decides. An early wake-up just leads to another round with the time left.
            if (pidfd_ >= 0) {
                pollfd ready{pidfd_, POLLIN, 0};
                ::poll(&ready, 1, slice);
            } else {
                // Without pidfds: look again every few milliseconds.
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(slice, 5)));
            }
        }
    }

    DWORD ExitCode() { return TryReap() ? exitCode_ : STILL_ACTIVE; }

    bool Terminate(UINT exitCode) {
        if (TryReap()) {
            return false;
        }
        std::lock_guard<std::mutex> guard(lock_);
        // Set before the signal and under the lock TryReap takes, so the thread that collects the
        // status also finds the code to report.
        terminated_ = true;
        terminateCode_ = exitCode;
        return ::kill(pid_, SIGKILL) == 0;
    }

    pid_t Pid() const { return pid_; }

private:
    // True once the process has ended; collects its status the first time.
    bool TryReap() {
        // The lock lets one thread collect the status while others wait and then read ended_.
        // waitpid must not run again afterwards, because the kernel may have given the pid to
        // another process.
        std::lock_guard<std::mutex> guard(lock_);
        if (ended_) {
            return true;
        }
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(pid_, &status, WNOHANG);
        } while (result < 0 && errno == EINTR);
        if (result == 0) {
            return false;
        }
        ended_ = true;
        if (result < 0) {
            // Collected elsewhere (SIGCHLD ignored): the code is lost.
            exitCode_ = 0;
        } else if (WIFEXITED(status)) {
            exitCode_ = static_cast<DWORD>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            // A crash with signal 11 reports 139, a SIGKILL from elsewhere 137, and Terminate(7)
            // gives 7. If the program exits by itself first, the branch above keeps its own code.
            exitCode_ = terminated_ && WTERMSIG(status) == SIGKILL
                            ? terminateCode_
                            : static_cast<DWORD>(128 + WTERMSIG(status));
        }
        return true;
    }

    void CloseDescriptor() {
        if (pidfd_ >= 0) {
            ::close(pidfd_);
            pidfd_ = -1;
        }
    }

    const pid_t pid_;
    int pidfd_;
    std::mutex lock_;
    bool ended_ = false;
    bool terminated_ = false;
    DWORD terminateCode_ = 0;
    DWORD exitCode_ = STILL_ACTIVE;
};

// The main thread of a process: waiting for it is waiting for the process.
class MainThreadObject : public corvane::win::KernelObject {
public:
    explicit MainThreadObject(std::shared_ptr<ProcessObject> process)
        : process_(std::move(process)) {}
    DWORD Wait(DWORD milliseconds) override { return process_->Wait(milliseconds); }

private:
    // Shared ownership: an open thread handle keeps the process object alive after the process
    // handle is closed, so background reaping starts only once both are gone.
    std::shared_ptr<ProcessObject> process_;
};

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Owns the spawn attributes and file actions for one start.
struct SpawnSetup {
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Builds the null-terminated array that the spawn calls expect. The pointers lead into the
// strings, so the vector must neither change nor go away while they are in use.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

namespace corvane::win {

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && IsBlank(line[i])) {
        ++i;
    }
    if (i >= n) {
        return arguments;
    }
    std::string program;
    bool quoted = false;
    // Quotes are dropped and only shield blanks, and a backslash is an ordinary character here, so
    // "C:\My Tools\x.exe" -v yields C:\My Tools\x.exe and stops at the blank after it.
    for (; i < n; ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && IsBlank(c)) {
            break;
        } else {
            program += c;
        }
    }
    arguments.push_back(program);
    for (;;) {
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        std::string argument;
        quoted = false;
        while (i < n) {
            const char c = line[i];
            if (c == '\\') {
                size_t count = 0;
                while (i < n && line[i] == '\\') {
                    ++count;
                    ++i;
                }
                // Backslashes are special only before a quote. Three and a quote add one backslash
                // and a literal quote; two and a quote add one backslash and leave the quote for
                // the next pass, where it opens or closes a part.
                if (i < n && line[i] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Inside a quoted part, "a""b" gives a"b and the part stays open after the doubled
                // quote.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && IsBlank(c)) {
                break;
            }
            argument += c;
            ++i;
        }
        // Added even when empty, so a lone "" on the command line passes an empty argument.
        arguments.push_back(argument);
    }
    return arguments;
}

}  // namespace corvane::win

// Every check and conversion comes before the spawn, so a FALSE return leaves no child running and
// PROCESS_INFORMATION untouched. An application name replaces only the program: name tool with
// line x -v runs tool with x as argument zero.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                   LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID environment, LPCSTR currentDirectory,
                   LPSTARTUPINFO startupInfo, LPPROCESS_INFORMATION processInformation) {
    if (processInformation == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::vector<std::string> arguments =
        corvane::win::SplitCommandLine(commandLine != nullptr ? commandLine : "");
    const bool named = applicationName != nullptr && *applicationName != '\0';
    if (!named && (arguments.empty() || arguments[0].empty())) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::string program = named ? std::string(applicationName) : arguments[0];
    if (arguments.empty()) {
        arguments.push_back(program);
    }

    // A name with a separator is a path (converted); a bare name is looked up in PATH.
    const bool searchPath = program.find_first_of("\\/") == std::string::npos;
    std::string nativeProgram;
    if (searchPath) {
        nativeProgram = NativeNameOf(program);
    } else {
        nativeProgram = corvane::win::NativePathOf(program.c_str());
        if (nativeProgram.empty()) {
            return FALSE;
        }
        if (nativeProgram[0] != '/') {
            // Relative to the studio's folder, not to the program's new one.
            if (char* here = ::getcwd(nullptr, 0)) {
                nativeProgram = std::string(here) + "/" + nativeProgram;
                std::free(here);
            }
        }
    }

    SpawnSetup setup;
    if (currentDirectory != nullptr && *currentDirectory != '\0') {
        const std::string folder = corvane::win::NativePathOf(currentDirectory);
        if (folder.empty()) {
            return FALSE;
        }
        // Checked here because a failed chdir in the child would come back as a plain spawn error,
        // not to be told from a missing program.
        if (::access(folder.c_str(), F_OK) != 0) {
            return Fail(ERROR_DIRECTORY);
        }
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    }
    if (startupInfo != nullptr && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        const HANDLE given[3] = {startupInfo->hStdInput, startupInfo->hStdOutput,
                                 startupInfo->hStdError};
        for (int target = 0; target < 3; ++target) {
            if (given[target] == nullptr || given[target] == INVALID_HANDLE_VALUE) {
                posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null",
                                                 target == 0 ? O_RDONLY : O_WRONLY, 0);
                continue;
            }
            const auto object = corvane::win::ObjectOfHandle(given[target]);
            if (!object || object->Descriptor() < 0) {
                return Fail(ERROR_INVALID_HANDLE);
            }
            // The copy loses the close-on-exec mark, so it survives into the program. Actions run
            // in the order added, which is why closing from 3 up is queued after these copies.
            posix_spawn_file_actions_adddup2(&setup.actions, object->Descriptor(), target);
        }
    }
    // Only the standard descriptors go to the program, whatever a library left inheritable.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // A new program inherits blocked and ignored signals. An empty mask and default handling undo
    // whatever the studio set up; neither takes effect without the two flags.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> nativeArguments;
    nativeArguments.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        nativeArguments.push_back(NativeNameOf(argument));
    }
    std::vector<char*> argv = Pointers(nativeArguments);
    std::vector<std::string> variables;
    if (environment != nullptr) {
        // The block A=1\0B=2\0\0 yields two variables, each step passing one terminator. A block
        // that begins with a zero means an empty environment, while a null pointer passes on our
        // own.
        for (const char* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1) {
            variables.push_back(NativeNameOf(p));
        }
    }
    std::vector<char*> envp = Pointers(variables);

    pid_t pid = 0;
    const int error =
        searchPath ? posix_spawnp(&pid, nativeProgram.c_str(), &setup.actions, &setup.attributes,
                                  argv.data(), environment ? envp.data() : environ)
                   : posix_spawn(&pid, nativeProgram.c_str(), &setup.actions, &setup.attributes,
                                 argv.data(), environment ? envp.data() : environ);
    if (error != 0) {
        return Fail(error == ENOEXEC ? ERROR_ACCESS_DENIED
                                     : corvane::win::ErrorOfErrno(
                                           error, searchPath ? nullptr : nativeProgram.c_str()));
    }
    // A child that has ended already keeps its pid until reaped, so the number still names it. A
    // kernel without this call answers -1, and Wait then looks every few milliseconds.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    }
    auto process = std::make_shared<ProcessObject>(pid, pidfd);
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    // The thread handle comes first because the next statement moves the local reference away.
    processInformation->hThread =
        corvane::win::AddHandle(std::make_shared<MainThreadObject>(process));
    processInformation->hProcess = corvane::win::AddHandle(std::move(process));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    // This reference keeps the object alive if another thread closes the handle during the wait,
    // so the descriptor under the poll is not closed.
    const auto target = corvane::win::ObjectOfHandle(object);
    if (!target) {
        return WAIT_FAILED;
    }
    return target->Wait(milliseconds);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    const auto target =
        std::dynamic_pointer_cast<ProcessObject>(corvane::win::ObjectOfHandle(process));
    if (!target) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (exitCode == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *exitCode = target->ExitCode();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    const auto target =
        std::dynamic_pointer_cast<ProcessObject>(corvane::win::ObjectOfHandle(process));
    if (!target) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Success means the signal was sent, not that the process is gone: until it has ended, the
    // exit code may still read STILL_ACTIVE, so wait on the handle first.
    if (!target->Terminate(exitCode)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CreatePipe(PHANDLE readPipe, PHANDLE writePipe, LPSECURITY_ATTRIBUTES, DWORD) {
    if (readPipe == nullptr || writePipe == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    int ends[2];
    // Close-on-exec keeps both ends out of started programs unless one is passed as a standard
    // handle. The caller must close its own write handle after the start, or reads never reach the
    // end.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return Fail(corvane::win::ErrorOfErrno(errno));
    }
    *readPipe = corvane::win::HandleOfDescriptor(ends[0]);
    *writePipe = corvane::win::HandleOfDescriptor(ends[1]);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}
