#pragma once
// Blocking TCP client over IPv4 POSIX sockets, and host-name to dotted-address helpers.
//
// Results: Open and Connect answer 0 on success and 1 on failure. Send and receive operations
// answer -1 on failure with errno telling why (ETIMEDOUT when a wait ran out); errno is kept
// intact across the close that follows a failure.

#include <sys/select.h>
#include <sys/time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// One connection and its receive buffer. Not thread-safe: one object per connection, used by
// one thread. The wait limit is process-wide and may be changed from any thread.
class Socket {
public:
    static constexpr size_t kBufferSize = 65536;
    // Receives stop here, so the text and its NUL always fit with a byte to spare.
    static constexpr int32_t kMaxReceived = 65534;
    static constexpr size_t kAddressSize = 16;
    static constexpr uint32_t kDefaultWaitLimit = 60;
    // Receive mode that stops at the blank line ending an HTTP header.
    static constexpr int32_t kModeHttpHeader = 2;

    Socket();
    // Takes ownership of handle; copies up to kAddressSize bytes of the address block.
    Socket(int32_t handle, const void* address, size_t size);
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    virtual std::unique_ptr<Socket> CreateFrom(int32_t handle, const void* address, size_t size);

    // Connects handle to an address block. Without a connect time-out: 0 or -1. With one: 0 when
    // connected at once, 1 when connected within the time-out, -1 on failure (errno ETIMEDOUT
    // when the time ran out). The handle is left blocking in every case.
    int32_t ConnectWithTimeout(int32_t handle, const void* address, size_t size);

    // The argument is the non-blocking flag: true makes the socket non-blocking. 0 or -1.
    int32_t SetBlocking(bool nonBlocking);

    // 0 once every byte is sent; -1 on failure, the socket then closed.
    int32_t SendAll(const void* bytes, size_t count);

    // Byte by byte until the terminator (kept) or kMaxReceived bytes; stops early when the peer
    // closes. The byte count, or -1 (socket closed).
    int32_t ReceiveLine(char terminator);
    int32_t ReceiveUntil(int32_t handle, char terminator);

    // Byte by byte until the peer closes or kMaxReceived bytes; in kModeHttpHeader also until the
    // end of the header. The byte count (0 when the peer closed at once), or -1 (socket closed).
    int32_t Receive(int32_t mode);
    int32_t ReceiveUntilClosed(int32_t handle, int32_t mode);

    // 0 once count bytes arrived. Otherwise the socket is closed and the result is 0 when the
    // peer closed first (check IsOpen()) or -1 on error or when the wait limit ran out.
    int32_t ReceiveExactly(void* destination, size_t count);

    // True when the socket is readable within the time (microseconds, -1 for no limit).
    bool WaitReadable(int64_t timeoutMicroseconds);

    // select() on the three sets; the number of ready descriptors or -1. A null time-out waits
    // without limit. Every descriptor in the sets must be below FD_SETSIZE.
    static int32_t SelectSockets(fd_set readSet, fd_set writeSet, fd_set errorSet,
                                 const timeval* timeout);

    // Closes the handle when there is one and sets it to -1: 0 or -1.
    int32_t Close();
    // Same as Close: the handle never outlives its descriptor, so it cannot be closed twice.
    int32_t CloseSocket();

    // Consecutive one-second waits without progress that SendAll and ReceiveExactly allow
    // before failing; 0 means no limit.
    static void SetWaitLimit(uint32_t waits);
    static uint32_t WaitLimit();

    int32_t Handle() const { return handle_; }
    bool IsOpen() const { return handle_ >= 0; }
    // The last received text, NUL-terminated.
    const char* Buffer() const { return buffer_.data(); }
    // 16 bytes: family (16-bit, low byte first), port and IPv4 address in network order, zeros.
    const uint8_t* Address() const { return address_.data(); }
    uint32_t ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(uint32_t seconds) { connectTimeout_ = seconds; }

protected:
    void SetAddress(uint16_t family, uint16_t port, uint32_t ipv4);
    int32_t FailAndClose(int32_t handle);

    std::array<char, kBufferSize> buffer_{};
    int32_t handle_ = -1;
    std::array<uint8_t, kAddressSize> address_{};
    uint32_t connectTimeout_ = 0;
};

// The client side: opens a connection to a dotted IPv4 address.
class SocClient : public Socket {
public:
    SocClient() = default;

    // family must be AF_INET; host is a dotted address (null means the any-address); port is
    // decimal text. Closes a connection already held. 0 on success, 1 on failure (handle -1).
    int32_t Open(int32_t family, const char* host, const char* port, uint32_t timeoutSeconds);

    // Connects to the stored address with the stored time-out; on failure the socket is closed.
    int32_t Connect();
};

// Dotted IPv4 address of host into out (outSize bytes, NUL included): a host of only digits and
// dots is copied unchanged, anything else is looked up. out, or null when host is null or
// empty, cannot be resolved or the answer does not fit.
char* ResolveHostAddress(const char* host, char* out, size_t outSize);

// As ResolveHostAddress; with all set every IPv4 address of the host, joined by ":".
char* ResolveHostAddresses(const char* host, char* out, size_t outSize, bool all);
