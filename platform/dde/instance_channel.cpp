#include "platform/dde/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "base/paths.h"
#include "platform/afx/win_app.h"
#include "platform/registry/locations.h"

namespace corvane::dde {
namespace {

constexpr std::string_view kOpenPrefix = "[open(\"";
constexpr std::string_view kOpenSuffix = "\")]";
constexpr const char* kSocketName = "instance.sock";
constexpr const char* kLockName = "instance.lock";
// How long a start waits for a running instance that takes no more bytes.
constexpr int kSendTimeoutMs = 10000;

std::string ErrnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// The process's channel. Commands wait in `waiting` until delivery is enabled; each posted call
// carries the generation it was made in, so that calls posted before a Stop deliver nothing.
struct Channel {
    std::string socketPath;
    dev_t socketDevice = 0;
    ino_t socketInode = 0;
    int listenFd = -1;  // until a QLocalServer owns it
    QLocalServer* server = nullptr;
    std::deque<std::string> waiting;
    bool delivery = false;
    unsigned generation = 0;
    pid_t owner = 0;  // the process that set the channel up
};

Channel& TheChannel() {
    static Channel channel;
    return channel;
}

// A forked child starts with a copy of its parent's channel: the socket and its file are the
// parent's, so the child forgets them without closing the server or removing anything.
void ForgetInherited() {
    Channel& channel = TheChannel();
    if (channel.owner == ::getpid())
        return;
    if (channel.listenFd >= 0)
        ::close(channel.listenFd);
    channel = Channel();
    channel.owner = ::getpid();
}

// The exclusive lock of the channel folder, held while one start decides.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_error = ErrnoText("Cannot open " + path, errno);
            return;
        }
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            m_error = ErrnoText("Cannot lock " + path, errno);
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_fd >= 0; }
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

// Waits for the descriptor to accept more bytes until the deadline; false when time is up.
bool WaitWritable(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd entry{fd, POLLOUT, 0};
        const int rc = ::poll(&entry, 1, static_cast<int>(left));
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

// Writes every byte (MSG_NOSIGNAL: an instance that ended must not end this one by SIGPIPE).
bool SendAll(int fd, const std::string& bytes, std::string* error) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitWritable(fd, deadline))
                continue;
            *error = "The running studio does not take the files.";
            return false;
        }
        *error = ErrnoText("The running studio did not take the files", errno);
        return false;
    }
    return true;
}

enum class Connect { kConnected, kNobody, kFailed };

// Connects without waiting on a full backlog: a running instance that takes no connections is
// reported, not waited for.
Connect ConnectTo(int fd, const sockaddr_un& address, std::string* error) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return Connect::kConnected;
    const int failure = errno;
    if (failure == ENOENT || failure == ECONNREFUSED)
        return Connect::kNobody;
    if (failure == EINPROGRESS || failure == EINTR) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int pending = 0;
        socklen_t size = sizeof pending;
        if (WaitWritable(fd, deadline) &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) == 0) {
            if (pending == 0)
                return Connect::kConnected;
            if (pending == ENOENT || pending == ECONNREFUSED)
                return Connect::kNobody;
            *error = ErrnoText("Cannot reach the running studio", pending);
            return Connect::kFailed;
        }
    }
    if (failure == EAGAIN)
        *error = "The running studio does not answer.";
    else
        *error = ErrnoText("Cannot reach the running studio", failure);
    return Connect::kFailed;
}

// "." components and repeated separators go; ".." stays, since a link may stand before it.
std::string TidyAbsolute(const std::string& path) {
    std::string tidy;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (!part.empty() && part != ".") {
            tidy += '/';
            tidy += part;
        }
        start = end + 1;
    }
    return tidy.empty() ? std::string("/") : tidy;
}

std::optional<std::string> CurrentFolder() {
    std::string buffer(4096, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

void Post(std::string command) {
    const unsigned generation = TheChannel().generation;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [command = std::move(command), generation]() mutable {
            if (TheChannel().generation != generation)
                return;
            if (CWinApp* app = AfxGetApp())
                app->OnDDECommand(command.data());
        },
        Qt::QueuedConnection);
}

void Queue(std::string command) {
    Channel& channel = TheChannel();
    if (channel.delivery && QCoreApplication::instance() != nullptr)
        Post(std::move(command));
    else
        channel.waiting.push_back(std::move(command));
}

// The stored form of an open command's absolute path, the show command as it is; nullopt for
// anything else.
std::optional<std::string> StoredCommandOf(std::string_view line) {
    if (line == kShowCommand)
        return std::string(kShowCommand);
    std::string path;
    if (!ParseOpenCommand(line, &path) || path.front() != '/')
        return std::nullopt;
    std::optional<std::string> stored = TryStoredPath(path);
    if (!stored)
        return std::nullopt;
    return std::string(kOpenPrefix) + *stored + std::string(kOpenSuffix);
}

void TakeLine(std::string_view line) {
    if (std::optional<std::string> command = StoredCommandOf(line))
        Queue(std::move(*command));
}

void ReadFrom(QLocalSocket* socket, LineReader* reader) {
    if (reader->status() != LineReader::kOk)
        return;
    const QByteArray bytes = socket->readAll();
    std::vector<std::string> lines;
    const LineReader::Status status = reader->Feed(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &lines);
    for (const std::string& line : lines)
        TakeLine(line);
    if (status != LineReader::kOk) {
        socket->abort();
        socket->deleteLater();
    }
}

void Watch(QLocalSocket* socket) {
    auto reader = std::make_shared<LineReader>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket,
                     [socket, reader] { ReadFrom(socket, reader.get()); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, reader] {
        ReadFrom(socket, reader.get());
        socket->deleteLater();
    });
    // Bytes a start sent before this instance accepted are there already.
    ReadFrom(socket, reader.get());
}

// The listening socket goes to a QLocalServer once there is a QCoreApplication to run it.
void Adopt() {
    Channel& channel = TheChannel();
    if (channel.listenFd < 0 || channel.server != nullptr ||
        QCoreApplication::instance() == nullptr)
        return;
    auto* server = new QLocalServer();
    if (!server->listen(channel.listenFd)) {
        // Later starts would hand their files to a socket nobody reads: say why.
        qWarning("The open channel cannot be served: %s", qPrintable(server->errorString()));
        delete server;
        return;
    }
    channel.listenFd = -1;
    channel.server = server;
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection())
            Watch(socket);
    });
}

}  // namespace

std::string ChannelFolder() {
    const char* home = std::getenv("CORVANE_HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((home == nullptr || *home == '\0') && runtime != nullptr && runtime[0] == '/') {
        std::string base = runtime;
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        return (base == "/" ? std::string() : base) + "/corvane-studio";
    }
    return DataDir() + "/run";
}

bool PrepareChannelFolder(const std::string& folder, std::string* error) {
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            *error = ErrnoText("Cannot use " + folder, errno);
            return false;
        }
        const size_t slash = folder.rfind('/');
        if (slash != std::string::npos && slash > 0 && !EnsureDirectory(folder.substr(0, slash))) {
            *error = "Cannot create " + folder.substr(0, slash) + ".";
            return false;
        }
        if (::mkdir(folder.c_str(), 0700) == 0) {
            // The umask may have taken the owner's bits too.
            ::chmod(folder.c_str(), 0700);
        } else if (errno != EEXIST) {
            *error = ErrnoText("Cannot create " + folder, errno);
            return false;
        }
        if (::lstat(folder.c_str(), &info) != 0) {
            *error = ErrnoText("Cannot use " + folder, errno);
            return false;
        }
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        *error = folder + " is not a private folder of this user; the studio does not use it.";
        return false;
    }
    return true;
}

std::optional<std::string> OpenCommandFor(const std::string& nativePath) {
    if (nativePath.empty() || nativePath.find_first_of("\"\n\r") != std::string::npos)
        return std::nullopt;
    std::string absolute = nativePath;
    if (absolute.front() != '/') {
        std::optional<std::string> current = CurrentFolder();
        if (!current)
            return std::nullopt;
        absolute = *current + "/" + absolute;
    }
    return std::string(kOpenPrefix) + TidyAbsolute(absolute) + std::string(kOpenSuffix);
}

bool ParseOpenCommand(std::string_view line, std::string* path) {
    if (line.size() <= kOpenPrefix.size() + kOpenSuffix.size() ||
        line.substr(0, kOpenPrefix.size()) != kOpenPrefix ||
        line.substr(line.size() - kOpenSuffix.size()) != kOpenSuffix)
        return false;
    const std::string_view inside =
        line.substr(kOpenPrefix.size(), line.size() - kOpenPrefix.size() - kOpenSuffix.size());
    // A NUL would cut the command short where the application reads it.
    if (inside.find_first_of(std::string_view("\"\n\r\0", 4)) != std::string_view::npos)
        return false;
    if (path != nullptr)
        path->assign(inside);
    return true;
}

LineReader::Status LineReader::Feed(std::string_view bytes, std::vector<std::string>* lines) {
    size_t start = 0;
    while (m_status == kOk && start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        const std::string_view piece = bytes.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Checked before appending, so a peer that never sends '\n' is cut off at the bound.
        if (m_pending.size() + piece.size() > kMaxLineBytes) {
            m_status = kLineTooLong;
            break;
        }
        m_pending.append(piece);
        if (end == std::string_view::npos)
            break;
        if (m_lines == kMaxLinesPerConnection) {
            m_status = kTooManyLines;
            break;
        }
        ++m_lines;
        lines->push_back(std::move(m_pending));
        m_pending.clear();
        start = end + 1;
    }
    if (m_status != kOk)
        m_pending.clear();
    return m_status;
}

StartResult InstanceChannel::Start(const std::vector<std::string>& files) {
    // Every file is checked before anything is sent: half a command line opened is worse than a
    // clear refusal.
    std::string bytes;
    std::vector<std::string> commands;
    for (const std::string& file : files) {
        std::optional<std::string> command = OpenCommandFor(file);
        if (!command || command->size() > kMaxLineBytes || !StoredCommandOf(*command))
            return {StartResult::kRefused, file};
        bytes += *command;
        bytes += '\n';
        commands.push_back(std::move(*command));
    }
    // One studio per user: a start without files brings the running one forward.
    if (files.empty())
        bytes = std::string(kShowCommand) + '\n';

    ForgetInherited();
    Channel& channel = TheChannel();
    if (channel.listenFd >= 0 || channel.server != nullptr) {
        for (const std::string& command : commands)
            TakeLine(command);
        return {StartResult::kFirst, {}};
    }

    const std::string folder = ChannelFolder();
    std::string error;
    if (!PrepareChannelFolder(folder, &error))
        return {StartResult::kFailed, error};
    const std::string socketPath = folder + "/" + kSocketName;
    sockaddr_un address;
    if (!FillAddress(socketPath, &address))
        return {StartResult::kFailed, "The socket path " + socketPath + " is too long."};

    FolderLock lock(folder + "/" + kLockName);
    if (!lock.held())
        return {StartResult::kFailed, lock.error()};

    {
        Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (client.get() < 0)
            return {StartResult::kFailed, ErrnoText("Cannot make a socket", errno)};
        switch (ConnectTo(client.get(), address, &error)) {
            case Connect::kConnected:
                if (!SendAll(client.get(), bytes, &error))
                    return {StartResult::kFailed, error};
                return {StartResult::kHandedOver, {}};
            case Connect::kFailed:
                return {StartResult::kFailed, error};
            case Connect::kNobody:
                break;
        }
    }

    // Nobody listens: what is left is the socket of an instance that ended without removing it.
    // The folder is the user's own, so whatever has the name is ours to remove.
    if (::unlink(socketPath.c_str()) != 0 && errno != ENOENT)
        return {StartResult::kFailed, ErrnoText("Cannot remove " + socketPath, errno)};
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.get() < 0)
        return {StartResult::kFailed, ErrnoText("Cannot make a socket", errno)};
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {StartResult::kFailed, ErrnoText("Cannot listen on " + socketPath, errno)};
    // Nobody can connect between bind and listen, so the mode is right before anyone can.
    struct stat info;
    if (::chmod(socketPath.c_str(), 0600) != 0 || ::lstat(socketPath.c_str(), &info) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0) {
        const int failure = errno;
        ::unlink(socketPath.c_str());
        return {StartResult::kFailed, ErrnoText("Cannot listen on " + socketPath, failure)};
    }

    channel.socketPath = socketPath;
    channel.socketDevice = info.st_dev;
    channel.socketInode = info.st_ino;
    channel.listenFd = listener.release();
    for (const std::string& command : commands)
        TakeLine(command);
    Adopt();
    return {StartResult::kFirst, {}};
}

void InstanceChannel::EnableDelivery() {
    ForgetInherited();
    Adopt();
    Channel& channel = TheChannel();
    channel.delivery = true;
    if (QCoreApplication::instance() == nullptr)
        return;
    while (!channel.waiting.empty()) {
        Post(std::move(channel.waiting.front()));
        channel.waiting.pop_front();
    }
}

void InstanceChannel::Stop() {
    ForgetInherited();
    Channel& channel = TheChannel();
    // Removed first, and only while it is still the file this process bound.
    struct stat info;
    if (!channel.socketPath.empty() && (channel.server != nullptr || channel.listenFd >= 0) &&
        ::lstat(channel.socketPath.c_str(), &info) == 0 && info.st_dev == channel.socketDevice &&
        info.st_ino == channel.socketInode)
        ::unlink(channel.socketPath.c_str());
    delete channel.server;
    channel.server = nullptr;
    if (channel.listenFd >= 0)
        ::close(channel.listenFd);
    channel.listenFd = -1;
    channel.waiting.clear();
    channel.delivery = false;
    ++channel.generation;
}

std::string InstanceChannel::SocketPath() {
    return TheChannel().socketPath;
}

}  // namespace corvane::dde
