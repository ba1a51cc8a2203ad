#pragma once
// Network peers of the tests: python3 servers of the repository's scripts/ started as child
// processes that print their port as their first line, and a test certificate authority with
// server certificates made by the openssl command.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/source_folder.h"

namespace corvane::test {

// The repository's scripts/ folder.
inline std::string ScriptsFolder() {
    return RepositoryFolder() + "/scripts";
}

// A server process whose first output line tells its port; stopped when the test leaves.
class ServerProcess {
public:
    // quiet: its error output (a server's access log) goes to /dev/null.
    explicit ServerProcess(const std::vector<std::string>& argv, bool quiet = false) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (quiet) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
        firstLine_ = ReadLine();
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) {
            close(output_);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& FirstLine() const { return firstLine_; }
    // The port the first line tells; 0 when the server did not start.
    int Port() const { return std::atoi(firstLine_.c_str()); }

private:
    // A generous bound, only so that a server that never starts fails the test instead of
    // hanging it.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        pollfd p{output_, POLLIN, 0};
        while (pid_ > 0 && poll(&p, 1, 30000) > 0 && read(output_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string firstLine_;
};

// A test CA, and two server certificates it signed: one for localhost and 127.0.0.1, one for
// another name only. Made once per process; failure holds openssl's output when it failed.
struct TestCertificates {
    std::string ca;
    std::string localCert;
    std::string localKey;
    std::string otherCert;
    std::string otherKey;
    std::string failure;
};

inline std::string ServerCertificateCommand(const std::string& dir, const std::string& name,
                                            const std::string& altNames) {
    const std::string stem = Quoted(dir + "/" + name);
    const std::string ext = dir + "/" + name + ".ext";
    WriteFile(ext, "subjectAltName=" + altNames +
                       "\nbasicConstraints=CA:FALSE\n"
                       "extendedKeyUsage=serverAuth\n");
    return "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + stem +
           ".key -out " + stem + ".csr -subj /CN=" + name + " && openssl x509 -req -in " + stem +
           ".csr -CA " + Quoted(dir + "/ca.pem") + " -CAkey " + Quoted(dir + "/ca.key") +
           " -CAcreateserial -days 30 -out " + stem + ".pem -extfile " + Quoted(ext);
}

inline const TestCertificates& Certificates() {
    static const TestCertificates certs = [] {
        TestCertificates made;
        const std::string dir = MakeTempDir("certs");
        const std::string ca = Quoted(dir + "/ca");
        const std::string command =
            "(openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
            ca + ".key -out " + ca +
            ".pem -days 30 -subj '/CN=Corvane Test CA' -addext "
            "basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && " +
            ServerCertificateCommand(dir, "localhost", "DNS:localhost,IP:127.0.0.1") + " && " +
            ServerCertificateCommand(dir, "other.example", "DNS:other.example") + ") 2>&1";
        std::string output;
        if (RunCommand(command, &output) != 0) {
            made.failure = output;
        }
        made.ca = dir + "/ca.pem";
        made.localCert = dir + "/localhost.pem";
        made.localKey = dir + "/localhost.key";
        made.otherCert = dir + "/other.example.pem";
        made.otherKey = dir + "/other.example.key";
        return made;
    }();
    return certs;
}

}  // namespace corvane::test
