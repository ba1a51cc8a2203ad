/*
 * Carries bytes over IPv4 TCP sockets and turns host names into dotted addresses. Open drops any
 * held connection, stores the target in address_ and the time-out in connectTimeout_, and Connect
 * passes them to ConnectWithTimeout. SendAll and ReceiveExactly wait in one-second steps under a
 * process-wide limit, while the text receives gather single bytes in buffer_ with no limit of
 * their own. Errors from the system during a transfer go through FailAndClose, which closes the
 * object's own handle and keeps errno for the caller.
 */
#include "foundation/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Relaxed access is enough, because the number stands alone and no other data is published through
// it.
std::atomic<uint32_t> g_waitLimit{Socket::kDefaultWaitLimit};

// In microseconds, the unit WaitFor takes.
constexpr int64_t kOneSecond = 1000000;

// The address block is our own byte format, so it is decoded field by field rather than laid
// over sockaddr_in.
bool DecodeAddress(const void* address, size_t size, sockaddr_in* out) {
    if (address == nullptr || size < 8)
        return false;
    const auto* b = static_cast<const uint8_t*>(address);
    std::memset(out, 0, sizeof(*out));
    // The family is stored low byte first, but port and address high byte first: the bytes 02 00
    // 1F 90 mean family 2, port 8080.
    out->sin_family = static_cast<sa_family_t>(b[0] | (b[1] << 8));
    const uint16_t port = static_cast<uint16_t>((b[2] << 8) | b[3]);
    const uint32_t ipv4 =
        (uint32_t{b[4]} << 24) | (uint32_t{b[5]} << 16) | (uint32_t{b[6]} << 8) | uint32_t{b[7]};
    out->sin_port = htons(port);
    out->sin_addr.s_addr = htonl(ipv4);
    return true;
}

// Changes only O_NONBLOCK and keeps the other status flags, which is why the current flags are
// read first.
int SetNonBlockingFlag(int fd, bool nonBlocking) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return -1;
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted == flags)
        return 0;
    return fcntl(fd, F_SETFL, wanted) < 0 ? -1 : 0;
}

// poll() rather than select(): descriptors at or above FD_SETSIZE would overflow an fd_set.
// 1 when ready, 0 on time-out, -1 on error. A negative time-out waits without limit.
int WaitFor(int fd, short events, int64_t timeoutMicroseconds) {
    using Clock = std::chrono::steady_clock;
    // Fixed once before the loop, so signals that interrupt the wait cannot lengthen it. With a
    // negative time-out the value is never used.
    const auto deadline = Clock::now() + std::chrono::microseconds(timeoutMicroseconds);
    for (;;) {
        pollfd p{fd, events, 0};
        timespec ts{};
        const timespec* tsp = nullptr;
        if (timeoutMicroseconds >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
            // Clamped because ppoll rejects a negative time. With 1.5 seconds left, ns is
            // 1500000000, which splits into 1 second and 500000000 nanoseconds.
            const int64_t ns = left.count() > 0 ? left.count() : 0;
            ts.tv_sec = static_cast<time_t>(ns / 1000000000);
            ts.tv_nsec = static_cast<long>(ns % 1000000000);
            tsp = &ts;
        }
        const int rc = ppoll(&p, 1, tsp, nullptr);
        // Errors and hang-ups also count as ready; the caller's next socket call then reports what
        // happened.
        if (rc > 0)
            return 1;
        if (rc == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

// Waits for a pending connect to finish. A failed connect also reports writable, so the
// outcome is read from SO_ERROR. 0 when connected, -1 with errno otherwise.
int WaitConnected(int fd, int64_t timeoutMicroseconds) {
    const int ready = WaitFor(fd, POLLOUT, timeoutMicroseconds);
    // A wait that runs out sets no errno of its own, so it is supplied here.
    if (ready == 0)
        errno = ETIMEDOUT;
    if (ready <= 0)
        return -1;
    int error = 0;
    socklen_t len = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) < 0)
        return -1;
    // getsockopt succeeds even when the connect failed and delivers the failure as a value, such
    // as ECONNREFUSED; it is moved to errno, where callers look.
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

// Counts consecutive idle one-second waits; false once the process-wide limit is used up.
bool WaitOneSecond(int fd, short events, uint32_t* idle) {
    const int ready = WaitFor(fd, events, kOneSecond);
    if (ready > 0)
        return true;
    if (ready < 0)
        return false;
    const uint32_t limit = g_waitLimit.load(std::memory_order_relaxed);
    // With a limit of 60 the first 59 idle seconds return true and the 60th fails. The limit is
    // read after every idle second, so a change also affects a transfer already waiting.
    if (limit != 0 && ++*idle >= limit) {
        errno = ETIMEDOUT;
        return false;
    }
    return true;
}

// Tests characters only, so "1.2" passes too. An empty text would pass as well;
// ResolveHostAddresses rejects it beforehand.
bool IsDotted(const char* host) {
    for (const char* c = host; *c != '\0'; ++c) {
        if ((*c < '0' || *c > '9') && *c != '.')
            return false;
    }
    return true;
}

char* CopyOut(const std::string& text, char* out, size_t outSize) {
    if (text.empty() || text.size() + 1 > outSize)
        return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

Socket::Socket() = default;

Socket::Socket(int32_t handle, const void* address, size_t size) : handle_(handle) {
    // address_ starts as zeros, so a block shorter than 16 bytes leaves the rest zero.
    if (address != nullptr) {
        std::memcpy(address_.data(), address, size < kAddressSize ? size : kAddressSize);
    }
}

Socket::~Socket() {
    Close();
}

std::unique_ptr<Socket> Socket::CreateFrom(int32_t handle, const void* address, size_t size) {
    return std::make_unique<Socket>(handle, address, size);
}

// Writes the layout DecodeAddress reads. Port 8080 (0x1F90) becomes 1F in byte 2 and 90 in byte 3,
// whatever the byte order of the machine.
void Socket::SetAddress(uint16_t family, uint16_t port, uint32_t ipv4) {
    address_.fill(0);
    address_[0] = static_cast<uint8_t>(family & 0xFF);
    address_[1] = static_cast<uint8_t>(family >> 8);
    address_[2] = static_cast<uint8_t>(port >> 8);
    address_[3] = static_cast<uint8_t>(port & 0xFF);
    address_[4] = static_cast<uint8_t>(ipv4 >> 24);
    address_[5] = static_cast<uint8_t>((ipv4 >> 16) & 0xFF);
    address_[6] = static_cast<uint8_t>((ipv4 >> 8) & 0xFF);
    address_[7] = static_cast<uint8_t>(ipv4 & 0xFF);
}

int32_t Socket::FailAndClose(int32_t handle) {
    // Closing may overwrite errno, which must still name the failure that led here.
    const int saved = errno;
    // A handle passed in by the caller belongs to the caller; only our own is closed.
    if (handle == handle_)
        Close();
    errno = saved;
    return -1;
}

int32_t Socket::ConnectWithTimeout(int32_t handle, const void* address, size_t size) {
    sockaddr_in sa;
    if (handle < 0 || !DecodeAddress(address, size, &sa)) {
        errno = handle < 0 ? EBADF : EINVAL;
        return -1;
    }
    const auto* target = reinterpret_cast<const sockaddr*>(&sa);
    if (connectTimeout_ == 0) {
        if (connect(handle, target, sizeof(sa)) == 0)
            return 0;
        // An interrupted blocking connect goes on in the background.
        if (errno != EINTR)
            return -1;
        // The attempt is already under way, so its outcome is awaited, without limit, instead of
        // calling connect again.
        return WaitConnected(handle, -1) == 0 ? 0 : -1;
    }

    // Only a non-blocking connect returns at once with EINPROGRESS and lets the wait below apply
    // the time-out.
    if (SetNonBlockingFlag(handle, true) < 0)
        return -1;
    int32_t result = 0;
    if (connect(handle, target, sizeof(sa)) != 0) {
        if (errno == EINPROGRESS || errno == EINTR) {
            // Widened before multiplying: 5000 seconds are 5000000000 microseconds, more than 32
            // bits hold.
            const int64_t limit = int64_t{connectTimeout_} * kOneSecond;
            result = WaitConnected(handle, limit) == 0 ? 1 : -1;
        } else {
            result = -1;
        }
    }
    // Blocking mode is restored on success and failure alike, and the fcntl calls doing it must
    // not disturb the connect's errno.
    const int saved = errno;
    SetNonBlockingFlag(handle, false);
    errno = saved;
    return result;
}

int32_t Socket::SetBlocking(bool nonBlocking) {
    if (handle_ < 0) {
        errno = EBADF;
        return -1;
    }
    return SetNonBlockingFlag(handle_, nonBlocking);
}

int32_t Socket::SendAll(const void* bytes, size_t count) {
    if (handle_ < 0) {
        errno = EBADF;
        return -1;
    }
    const char* next = static_cast<const char*>(bytes);
    size_t left = count;
    uint32_t idle = 0;
    while (left > 0) {
        // MSG_NOSIGNAL: a peer that has gone away is an error result, not a killed process.
        // MSG_DONTWAIT: every wait goes through the bounded one-second waits below.
        const ssize_t sent = send(handle_, next, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            next += sent;
            left -= static_cast<size_t>(sent);
            // Any progress restarts the count, so the limit bounds silence from the peer and not
            // the length of the whole transfer.
            idle = 0;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitOneSecond(handle_, POLLOUT, &idle))
                continue;
        } else if (sent == 0) {
            // A result of 0 sets no errno, so one is given before the failure is reported.
            errno = EPIPE;
        }
        return FailAndClose(handle_);
    }
    return 0;
}

int32_t Socket::ReceiveLine(char terminator) {
    return ReceiveUntil(handle_, terminator);
}

// Reads one byte per call so that whatever follows the terminator stays in the socket for the next
// receive. "OK\n" with terminator '\n' returns 3. After an error, buffer_ still holds the bytes
// that arrived, ended by a NUL.
int32_t Socket::ReceiveUntil(int32_t handle, char terminator) {
    int32_t count = 0;
    buffer_[0] = '\0';
    while (count < kMaxReceived) {
        char c;
        const ssize_t got = recv(handle, &c, 1, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Happens when the socket was made non-blocking; the wait then stands in for a
            // blocking recv.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(handle, POLLIN, -1) > 0) {
                continue;
            }
            buffer_[count] = '\0';
            return FailAndClose(handle);
        }
        if (got == 0)
            break;
        buffer_[count++] = c;
        if (c == terminator)
            break;
    }
    // At the maximum, count is 65534 and the NUL goes to that index, still inside the 65536-byte
    // buffer.
    buffer_[count] = '\0';
    return count;
}

int32_t Socket::Receive(int32_t mode) {
    return ReceiveUntilClosed(handle_, mode);
}

int32_t Socket::ReceiveUntilClosed(int32_t handle, int32_t mode) {
    // End-of-header states: 1 after CR, 2 after LF, 3 after LF CR, 4 done.
    static constexpr uint8_t kAfterCr[4] = {1, 4, 3, 4};
    static constexpr uint8_t kAfterLf[4] = {2, 2, 4, 4};
    int32_t count = 0;
    uint8_t state = 0;
    buffer_[0] = '\0';
    while (count < kMaxReceived) {
        char c;
        const ssize_t got = recv(handle, &c, 1, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(handle, POLLIN, -1) > 0) {
                continue;
            }
            buffer_[count] = '\0';
            return FailAndClose(handle);
        }
        if (got == 0)
            break;
        buffer_[count++] = c;
        // The first byte never counts towards the end of a header.
        if (mode != kModeHttpHeader || count == 1)
            continue;
        // For CR LF CR LF the state runs 1, 2, 3, 4, and for LF LF it runs 2, 4. Each table is
        // indexed by the state before the byte.
        if (c == '\r') {
            state = kAfterCr[state];
        } else if (c == '\n') {
            state = kAfterLf[state];
        } else {
            // Any other byte means the line is not blank, so the search starts over.
            state = 0;
        }
        if (state == 4)
            break;
    }
    buffer_[count] = '\0';
    return count;
}

int32_t Socket::ReceiveExactly(void* destination, size_t count) {
    if (handle_ < 0) {
        errno = EBADF;
        return -1;
    }
    char* next = static_cast<char*>(destination);
    size_t left = count;
    uint32_t idle = 0;
    while (left > 0) {
        // MSG_DONTWAIT keeps recv from blocking even on a blocking socket; otherwise the idle
        // limit would never be reached.
        const ssize_t got = recv(handle_, next, left, MSG_DONTWAIT);
        if (got > 0) {
            next += got;
            left -= static_cast<size_t>(got);
            idle = 0;
            continue;
        }
        // The peer closed before count bytes came. What did arrive is already in destination, and
        // the closed handle tells this 0 from the one for success.
        if (got == 0) {
            Close();
            return 0;
        }
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitOneSecond(handle_, POLLIN, &idle)) {
            continue;
        }
        return FailAndClose(handle_);
    }
    return 0;
}

bool Socket::WaitReadable(int64_t timeoutMicroseconds) {
    if (handle_ < 0)
        return false;
    // Also true once the peer has closed, because poll reports that as an event.
    return WaitFor(handle_, POLLIN, timeoutMicroseconds < 0 ? -1 : timeoutMicroseconds) > 0;
}

// The sets are taken by value, so select() overwrites these copies and leaves the caller's
// unchanged.
int32_t Socket::SelectSockets(fd_set readSet, fd_set writeSet, fd_set errorSet,
                              const timeval* timeout) {
    int highest = -1;
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
        if (FD_ISSET(fd, &readSet) || FD_ISSET(fd, &writeSet) || FD_ISSET(fd, &errorSet)) {
            highest = fd;
        }
    }
    // select() may change the time-out it is given; the caller's stays as it was.
    timeval copy{};
    timeval* wait = nullptr;
    if (timeout != nullptr) {
        copy = *timeout;
        wait = &copy;
    }
    // select() wants the highest descriptor plus one: 6 when the highest is 5. With empty sets
    // this is 0 and the call only waits.
    return select(highest + 1, &readSet, &writeSet, &errorSet, wait);
}

int32_t Socket::Close() {
    if (handle_ < 0)
        return 0;
    // Linux releases the descriptor even when close() fails, so it is never retried.
    const int rc = close(handle_);
    // The system may reuse the number at once for another descriptor, so it must be forgotten
    // here; a second Close then does nothing.
    handle_ = -1;
    return rc == 0 ? 0 : -1;
}

int32_t Socket::CloseSocket() {
    return Close();
}

void Socket::SetWaitLimit(uint32_t waits) {
    g_waitLimit.store(waits, std::memory_order_relaxed);
}

uint32_t Socket::WaitLimit() {
    return g_waitLimit.load(std::memory_order_relaxed);
}

int32_t SocClient::Open(int32_t family, const char* host, const char* port,
                        uint32_t timeoutSeconds) {
    // Comes before the argument checks, so even a call with bad arguments ends the old connection.
    Close();
    if (family != AF_INET || port == nullptr)
        return 1;
    int portNumber = 0;
    if (std::sscanf(port, "%d", &portNumber) != 1 || portNumber < 0 || portNumber > 0xFFFF) {
        return 1;
    }
    uint32_t ipv4 = INADDR_ANY;
    if (host != nullptr) {
        in_addr parsed{};
        if (inet_aton(host, &parsed) == 0)
            return 1;
        // SetAddress expects the address in host order, while inet_aton delivers network order.
        ipv4 = ntohl(parsed.s_addr);
    }
    SetAddress(static_cast<uint16_t>(family), static_cast<uint16_t>(portNumber), ipv4);

    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
    handle_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle_ < 0) {
        handle_ = -1;
        return 1;
    }
    SetBlocking(false);
    // A first field of 0 turns lingering off, so close returns without waiting for unsent data.
    const linger noLinger{0, 0};
    setsockopt(handle_, SOL_SOCKET, SO_LINGER, &noLinger, sizeof(noLinger));
    const int on = 1;
    setsockopt(handle_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Must be set before Connect, which reads it to choose between a plain and a timed connect.
    connectTimeout_ = timeoutSeconds;
    return Connect();
}

int32_t SocClient::Connect() {
    // Both 0 and 1 mean connected, so only negative results are failures. After one the handle is
    // gone, and a new attempt has to start with Open.
    if (ConnectWithTimeout(handle_, address_.data(), address_.size()) < 0) {
        const int saved = errno;
        Close();
        errno = saved;
        return 1;
    }
    return 0;
}

char* ResolveHostAddress(const char* host, char* out, size_t outSize) {
    return ResolveHostAddresses(host, out, outSize, false);
}

char* ResolveHostAddresses(const char* host, char* out, size_t outSize, bool all) {
    if (host == nullptr || *host == '\0' || out == nullptr || outSize == 0)
        return nullptr;
    if (IsDotted(host))
        return CopyOut(host, out, outSize);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type avoids getting every address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // getaddrinfo, unlike gethostbyname, keeps no shared state between threads.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return nullptr;
    std::string text;
    std::vector<uint32_t> seen;
    for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addr == nullptr)
            continue;
        const auto* sa = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        bool duplicate = false;
        // Compares raw addresses, so a repeated one is listed once and the order of the answer is
        // kept.
        for (uint32_t s : seen)
            duplicate = duplicate || s == sa->sin_addr.s_addr;
        if (duplicate)
            continue;
        seen.push_back(sa->sin_addr.s_addr);
        char dotted[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &sa->sin_addr, dotted, sizeof(dotted)) == nullptr)
            continue;
        if (!text.empty())
            text += ':';
        text += dotted;
        if (!all)
            break;
    }
    freeaddrinfo(found);
    // If no usable address was found, text is empty and CopyOut returns null.
    return CopyOut(text, out, outSize);
}
