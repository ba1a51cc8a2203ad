#pragma once
// The shell's open command between two starts of the studio: one running instance per user.
//
// The first start listens on a local socket in a per-user folder; a later start connects, sends
// one open command per file on its command line and ends. Each command is the line
// `[open("<absolute native path>")]` (UTF-8, '\n' after each). The running instance reads the
// lines, turns each path into the studio's stored form (Windows-1252, backslashes) and hands
// `[open("<stored path>")]` to CWinApp::OnDDECommand, one posted call per command, so the
// application batches them as it did the shell's commands. A later start without files sends
// the one line `[show()]`, which reaches OnDDECommand as it is: the running studio comes to the
// front.
//
// The socket is reachable only by the user: the folder is 0700 and must be owned by the user
// (it is refused otherwise), the socket file is 0600. Every line is bounded and only the exact
// open and show forms are taken, so a peer cannot make the program buffer without end or run
// anything else.
//
// Start may run before the QApplication exists (the program decides early whether to go on);
// the connections are read once a QCoreApplication runs its loop. Everything else: GUI thread
// only. The parsing helpers and LineReader are pure and thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::dde {

// Bounds of what one connection may send.
inline constexpr size_t kMaxLineBytes = 8192;  // without the '\n'
inline constexpr size_t kMaxLinesPerConnection = 1000;

// The per-user folder of the socket: $XDG_RUNTIME_DIR/corvane-studio when XDG_RUNTIME_DIR is set
// (absolute) and CORVANE_HOME is not; otherwise <CORVANE_HOME or the data folder>/run. Only
// computes the name.
std::string ChannelFolder();

// Makes the folder (0700, parents too) when missing. False, with the reason in *error, when it
// exists but is not a folder owned by this user without group or other access (a symbolic link
// is refused, never followed).
bool PrepareChannelFolder(const std::string& folder, std::string* error);

// The open command of a file named on the command line: the path made absolute against the
// current folder (without resolving links). nullopt when the path holds '"', '\n' or '\r',
// which the line cannot carry, or is empty.
std::optional<std::string> OpenCommandFor(const std::string& nativePath);

// True when the line is exactly `[open("<path>")]` with a non-empty path free of '"', '\n' and
// '\r'; the path goes to *path (when given).
bool ParseOpenCommand(std::string_view line, std::string* path);

// The command of a start without files: bring the running studio to the front.
inline constexpr std::string_view kShowCommand = "[show()]";

// Splits a connection's bytes into lines ('\n' ends one, the '\n' is dropped) within the bounds
// above. Once a bound is broken the reader answers the error and takes nothing more; the lines
// complete before the fault are still given.
class LineReader {
public:
    enum Status { kOk, kLineTooLong, kTooManyLines };

    // Adds bytes; every line they complete is appended to *lines.
    Status Feed(std::string_view bytes, std::vector<std::string>* lines);
    Status status() const { return m_status; }

private:
    std::string m_pending;
    size_t m_lines = 0;
    Status m_status = kOk;
};

struct StartResult {
    enum Kind {
        kFirst,       // this process is the running instance now; its files are queued
        kHandedOver,  // a running instance took the files (without files: was asked to come
                      // to the front); the program ends with 0
        kRefused,     // a file cannot be carried (text: its name); nothing was sent
        kFailed,      // the channel cannot be used (text: why)
    };
    Kind kind = kFailed;
    std::string text;
};

// The single-instance channel of this process. Static: there is one per process.
class InstanceChannel {
public:
    // Decides, under an exclusive lock on the channel folder (so two starts at once cannot both
    // become the running instance), whether this start hands `files` (native paths as given on
    // the command line) to a running instance or becomes it. A file that cannot be carried, or
    // cannot be stored in the studio's code page, refuses the whole start before anything is
    // sent.
    static StartResult Start(const std::vector<std::string>& files);

    // From now on every waiting and later command goes to AfxGetApp()->OnDDECommand through a
    // posted call on the GUI thread, one call per command, in arrival order. Needs the
    // QCoreApplication.
    static void EnableDelivery();

    // Closes the socket, removes its file (when it is still ours) and drops the commands not yet
    // delivered. Start may be called again afterwards.
    static void Stop();

    // The socket's file (empty before Start).
    static std::string SocketPath();
};

}  // namespace corvane::dde
