/*
 * Tests the socket client over live local connections, and the host look-up beside it. Peer plays
 * the server: it accepts one connection on its own thread, runs the test's script on it and closes
 * it when the script returns, so a script that must keep the connection open waits for its
 * release. The test thread meanwhile opens a client to the peer's port and checks results, errno
 * and whether the handle is still open. The wait limit is shared by the whole process, so tests
 * that change it do so through a scope object that restores it.
 */
#include "foundation/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 with a port chosen by the system.
class Listener {
public:
    explicit Listener(int backlog = 8, int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before listen() so accepted connections inherit it.
        if (receiveBuffer > 0) {
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, which makes bind pick a free one; getsockname below
        // reads back which one it was.
        bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        listen(fd_, backlog);
        socklen_t len = sizeof(sa);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~Listener() { close(fd_); }
    // A copy would close the same descriptor a second time, by then perhaps in use for something
    // else.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Fd() const { return fd_; }
    uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The far end of one connection: accepts on a thread and runs a script on the accepted socket.
// Bounded waits everywhere, so a failing test cannot hang the run.
class Peer {
public:
    using Script = std::function<void(int fd, const std::shared_future<void>& released)>;

    // The listener already listens before the thread starts, so a client may connect at once and
    // wait in the backlog until accept runs. The member order matters too: released_ is made from
    // release_, and the thread uses the members declared before it.
    explicit Peer(Script script, int receiveBuffer = 0)
        : listener_(8, receiveBuffer), released_(release_.get_future().share()) {
        thread_ = std::thread([this, script = std::move(script)] {
            // Gives up when destroyed or after 10 s, so a connect that never comes ends too.
            pollfd p{listener_.Fd(), POLLIN, 0};
            // 200 polls of 50 ms make the 10 s, and the flag is looked at between polls, so
            // destruction waits about 50 ms at the longest for a connection that never came.
            for (int i = 0; i < 200 && !stopping_.load(); ++i) {
                if (poll(&p, 1, 50) == 1)
                    break;
            }
            // The loop ends the same way on a connection, a time-out and a stop; only revents
            // tells them apart, and without a connection accept would block.
            if ((p.revents & POLLIN) == 0)
                return;
            const int fd = accept(listener_.Fd(), nullptr, nullptr);
            if (fd < 0)
                return;
            script(fd, released_);
            close(fd);
        });
    }
    // The flag is set before joining, so the thread leaves its accept loop early. Joining is a
    // must: destroying a std::thread that is still joinable ends the process.
    ~Peer() {
        stopping_ = true;
        Join();
    }

    std::string PortText() const { return listener_.PortText(); }
    uint16_t Port() const { return listener_.Port(); }

    // Lets a script blocked in WaitReleased go on.
    void Release() {
        // Setting a promise twice throws, and Release can run twice, from the test and again from
        // Join, so only the first call sets it.
        if (!releasedOnce_.exchange(true))
            release_.set_value();
    }
    void Join() {
        // Releases first, since a script still waiting would otherwise hold up the join until its
        // own 10 s ran out.
        Release();
        if (thread_.joinable())
            thread_.join();
    }

private:
    Listener listener_;
    std::promise<void> release_;
    // A shared future stays ready once set, so a script may wait on it several times; after the
    // release later waits return at once.
    std::shared_future<void> released_;
    std::atomic<bool> releasedOnce_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void WaitReleased(const std::shared_future<void>& released) {
    released.wait_for(10s);
}

// Send may take only part of the text, so the loop goes on from done. On an error it just returns:
// the test then sees the missing bytes on the client side. MSG_NOSIGNAL keeps a client that has
// already closed from raising SIGPIPE.
void SendText(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Ends on a close, an error or 10 s of silence, and returns what had come by then, so the caller
// has to compare the result to notice a short read.
std::string ReadToEnd(int fd) {
    std::string all;
    char chunk[16384];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1)
            break;
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0)
            break;
        all.append(chunk, static_cast<size_t>(n));
    }
    return all;
}

// Without the second term the pattern would repeat every 256 bytes, and a lost or swapped block of
// that size could go unseen. With it byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1.
std::string PayloadPattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Restores the process-wide wait limit when a test ends.
class WaitLimitScope {
public:
    // The old limit is saved in the initializer, before the body changes it. The destructor also
    // runs when a failed ASSERT leaves the test early, so later tests don't inherit the short
    // limit.
    explicit WaitLimitScope(uint32_t waits) : saved_(Socket::WaitLimit()) {
        Socket::SetWaitLimit(waits);
    }
    ~WaitLimitScope() { Socket::SetWaitLimit(saved_); }

private:
    uint32_t saved_;
};

bool IsNonBlocking(int fd) {
    return (fcntl(fd, F_GETFL, 0) & O_NONBLOCK) != 0;
}

TEST(SocketOpenTest, ConnectsWithAndWithoutTimeoutAndFillsAddressBlock) {
    // Zero takes the plain blocking connect and one the connect with a time-out; both must leave
    // the client in the same state.
    for (uint32_t timeout : {0u, 1u}) {
        SCOPED_TRACE("time-out " + std::to_string(timeout));
        Peer peer([](int fd, const auto& released) {
            SendText(fd, "ready\n");
            WaitReleased(released);
        });
        SocClient client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), timeout), 0);
        EXPECT_TRUE(client.IsOpen());
        EXPECT_EQ(client.ConnectTimeout(), timeout);
        // A timed connect switches the socket to non-blocking for the wait, and has to switch it
        // back before the handle is used for transfers.
        EXPECT_FALSE(IsNonBlocking(client.Handle()));

        const uint8_t* a = client.Address();
        // The block has the layout of a sockaddr_in: the family with its low byte first, the port
        // in network order, then the address. Port 8080 is 0x1F90 and would give the bytes 0x1F,
        // 0x90. What follows the address must be zero.
        const uint8_t expected[Socket::kAddressSize] = {AF_INET,
                                                        0,
                                                        static_cast<uint8_t>(peer.Port() >> 8),
                                                        static_cast<uint8_t>(peer.Port() & 0xFF),
                                                        127,
                                                        0,
                                                        0,
                                                        1};
        EXPECT_EQ(0, std::memcmp(a, expected, sizeof(expected)));

        EXPECT_EQ(client.ReceiveLine('\n'), 6);
        EXPECT_STREQ(client.Buffer(), "ready\n");
    }
}

// A port bound but not listening refuses at once. With a time-out the connect is non-blocking
// and the socket still turns writable on refusal: only SO_ERROR tells it failed.
TEST(SocketOpenTest, RefusedPortFailsAndLeavesNoHandle) {
    // A bound socket that never listens holds the port without accepting.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    socklen_t len = sizeof(sa);
    getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len);
    const std::string port = std::to_string(ntohs(sa.sin_port));

    for (uint32_t timeout : {0u, 1u}) {
        SCOPED_TRACE("time-out " + std::to_string(timeout));
        SocClient client;
        EXPECT_EQ(client.Open(AF_INET, "127.0.0.1", port.c_str(), timeout), 1);
        // Open has already dropped the handle here, so this also checks that its clean-up leaves
        // the errno of the failed connect in place.
        EXPECT_EQ(errno, ECONNREFUSED);
        EXPECT_EQ(client.Handle(), -1);
        // With no handle left, a further connect has to fail by itself instead of working on
        // descriptor -1.
        EXPECT_EQ(client.Connect(), 1);
    }

    // ConnectWithTimeout on its own answers a negative result, never 0 or 1.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Socket raw(fd, nullptr, 0);
    raw.SetConnectTimeout(1);
    uint8_t block[Socket::kAddressSize] = {AF_INET,
                                           0,
                                           static_cast<uint8_t>(ntohs(sa.sin_port) >> 8),
                                           static_cast<uint8_t>(ntohs(sa.sin_port) & 0xFF),
                                           127,
                                           0,
                                           0,
                                           1};
    EXPECT_EQ(raw.ConnectWithTimeout(fd, block, sizeof(block)), -1);
    // Blocking mode must come back after a failed connect as well as after a good one.
    EXPECT_FALSE(IsNonBlocking(fd));
    // Kept open up to here so that no other process can take the port and start listening on it
    // between the attempts.
    close(holder);
}

TEST(SocketOpenTest, RejectsArgumentsItCannotConnectWith) {
    Listener listener;
    const std::string port = listener.PortText();
    struct Case {
        const char* name;
        int32_t family;
        const char* host;
        const char* port;
    };
    // The listener is live on the valid port, so these rows fail because of their arguments and
    // not for want of a server. The range check matters: cut to 16 bits, 70000 would become port
    // 4464 and -1 would become 65535.
    const Case cases[] = {
        {"IPv6 family", AF_INET6, "127.0.0.1", port.c_str()},
        {"host name, not an address", AF_INET, "localhost", port.c_str()},
        {"port not a number", AF_INET, "127.0.0.1", "http"},
        {"port above 65535", AF_INET, "127.0.0.1", "70000"},
        {"negative port", AF_INET, "127.0.0.1", "-1"},
        {"no port", AF_INET, "127.0.0.1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocClient client;
        EXPECT_EQ(client.Open(c.family, c.host, c.port, 0), 1);
        EXPECT_EQ(client.Handle(), -1);
    }
}

// A listener whose accept queue is full drops further SYNs, so a connect to it neither
// succeeds nor is refused: the time-out must end it.
TEST(SocketOpenTest, ConnectTimeOutClosesTheSocket) {
    // With a backlog of 0 the queue holds very few connections, and nothing in this test accepts
    // them, so a handful of fillers is enough.
    Listener full(0);
    std::vector<int> fillers;
    bool queueFull = false;
    for (int i = 0; i < 16 && !queueFull; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        fillers.push_back(fd);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(full.Port());
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The fillers are non-blocking, so this returns at once and its result doesn't matter; the
        // poll below shows how the attempt went.
        connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        pollfd p{fd, POLLOUT, 0};
        // A filler that turns writable got through. One that is still pending after 200 ms means
        // the queue is full, and the loop stops there. The fillers stay open until the end,
        // because closing them could free a place.
        queueFull = poll(&p, 1, 200) == 0;
    }
    if (!queueFull) {
        // GTEST_SKIP returns from the test, so the fillers have to be closed before it.
        for (int fd : fillers)
            close(fd);
        GTEST_SKIP() << "the accept queue never filled up";
    }

    SocClient client;
    const auto start = Clock::now();
    EXPECT_EQ(client.Open(AF_INET, "127.0.0.1", full.PortText().c_str(), 1), 1);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(client.Handle(), -1);
    // The kernel's own connect time-out also reports ETIMEDOUT, so errno alone proves little. The
    // lower bound, a little under the 1 s asked for, rules out an early failure, and the upper one
    // rules out the kernel's much longer wait.
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 10s);
    for (int fd : fillers)
        close(fd);
}

TEST(SocketTransferTest, SendAllDeliversEveryByte) {
    // About 3 MB is meant to be more than one send call takes, so SendAll has to continue after
    // partial sends; the odd 17 bytes leave a short last piece.
    const std::string payload = PayloadPattern(3 * 1024 * 1024 + 17);
    std::string received;
    Peer peer([&received](int fd, const auto&) { received = ReadToEnd(fd); });
    SocClient client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
    EXPECT_EQ(client.SendAll(payload.data(), payload.size()), 0);
    EXPECT_TRUE(client.IsOpen());
    // The peer reads until the connection ends, so the client must close before Join. The join
    // also makes it safe to read received, which the peer's thread wrote.
    client.Close();
    peer.Join();
    EXPECT_EQ(received.size(), payload.size());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print both 3 MB strings.
    EXPECT_TRUE(received == payload);
}

TEST(SocketTransferTest, ReceiveExactlyWholeReplyAndEarlyClose) {
    // 300,000 bytes arrive in many pieces, and the extra text behind them shows that the exact
    // read stops at its count even when more is waiting.
    const std::string reply = PayloadPattern(300000);
    Peer peer([&reply](int fd, const auto&) { SendText(fd, reply + "tail"); });
    SocClient client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
    std::string got(reply.size(), '\0');
    EXPECT_EQ(client.ReceiveExactly(got.data(), got.size()), 0);
    EXPECT_TRUE(got == reply);
    EXPECT_TRUE(client.IsOpen());

    // Only "tail" is left before the peer closes: the exact read of 100 fails.
    char rest[100];
    EXPECT_EQ(client.ReceiveExactly(rest, sizeof(rest)), 0);
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(client.ReceiveExactly(rest, sizeof(rest)), -1);
}

TEST(SocketTransferTest, ReceiveLineKeepsTerminatorAndStopsAtClose) {
    Peer peer([](int fd, const auto&) { SendText(fd, "first\nsecond\r\nlast"); });
    SocClient client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
    // The count includes the line end, and a CR before it is kept as data: second plus CR and LF
    // is 8. When the peer closes, the unfinished line is still delivered with its 4 bytes; only
    // the call after that answers 0, with an empty buffer.
    EXPECT_EQ(client.ReceiveLine('\n'), 6);
    EXPECT_STREQ(client.Buffer(), "first\n");
    EXPECT_EQ(client.ReceiveLine('\n'), 8);
    EXPECT_STREQ(client.Buffer(), "second\r\n");
    EXPECT_EQ(client.ReceiveLine('\n'), 4);
    EXPECT_STREQ(client.Buffer(), "last");
    EXPECT_EQ(client.ReceiveLine('\n'), 0);
    EXPECT_STREQ(client.Buffer(), "");
}

// 70,000 bytes with no line end or blank line: every byte-wise receive stops at the cap, keeps
// the buffer terminated, and leaves the rest unread.
TEST(SocketTransferTest, ByteWiseReceivesStopAt65534Bytes) {
    const std::string answer(70000, 'x');
    struct Case {
        const char* name;
        std::function<int32_t(Socket&)> receive;
    };
    const Case cases[] = {
        {"ReceiveLine", [](Socket& s) { return s.ReceiveLine('\n'); }},
        {"Receive until closed", [](Socket& s) { return s.Receive(0); }},
        {"Receive header", [](Socket& s) { return s.Receive(Socket::kModeHttpHeader); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer stays connected after sending, so a receive that ends at the cap can't be
        // mistaken for one that ended because the connection closed.
        Peer peer([&answer](int fd, const auto& released) {
            SendText(fd, answer);
            WaitReleased(released);
        });
        SocClient client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
        EXPECT_EQ(c.receive(client), Socket::kMaxReceived);
        EXPECT_EQ(std::strlen(client.Buffer()), size_t{Socket::kMaxReceived});
        // 70,000 - 65,534 = 4,466 bytes remain. Reading exactly that many shows that the capped
        // receive neither dropped nor swallowed what lay beyond the cap.
        std::string rest(answer.size() - Socket::kMaxReceived, '\0');
        EXPECT_EQ(client.ReceiveExactly(rest.data(), rest.size()), 0);
        EXPECT_TRUE(client.IsOpen());
    }
}

TEST(SocketTransferTest, HeaderModeStopsAtEveryFormOfBlankLine) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;  // sent with a pause between, so reads split
        std::string header;
    };
    // The rows split the line ends across reads, so progress towards a blank line has to survive
    // from one read to the next. In the last row the first LF doesn't count: the second LF is then
    // the first line end seen, A starts a new line, and the two LFs after it end the header at 5
    // bytes.
    const Case cases[] = {
        {"CR LF CR LF",
         {"HTTP/1.0 200 OK\r", "\nServer: t\r\n", "\r", "\n"},
         "HTTP/1.0 200 OK\r\nServer: t\r\n\r\n"},
        {"LF LF", {"HTTP/1.0 200 OK\nX: y\n", "\n"}, "HTTP/1.0 200 OK\nX: y\n\n"},
        {"CR CR", {"HTTP/1.0 200 OK\r", "\r"}, "HTTP/1.0 200 OK\r\r"},
        {"LF CR LF", {"HTTP/1.0 200 OK\n", "\r", "\n"}, "HTTP/1.0 200 OK\n\r\n"},
        {"first byte outside the machine", {"\n", "\nA\n", "\n"}, "\n\nA\n\n"},
    };
    const std::string body = "<html>body</html>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer([&c, &body](int fd, const auto& released) {
            // Without TCP_NODELAY the kernel may hold back small pieces and join them, and the
            // reads would no longer be split as the rows intend.
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            for (const std::string& piece : c.pieces) {
                SendText(fd, piece);
                std::this_thread::sleep_for(5ms);
            }
            SendText(fd, body);
            WaitReleased(released);
        });
        SocClient client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
        EXPECT_EQ(client.Receive(Socket::kModeHttpHeader), static_cast<int32_t>(c.header.size()));
        EXPECT_EQ(std::string(client.Buffer()), c.header);
        // The header receive must stop right behind the blank line; a read that went further would
        // have taken part of the body, and this exact read would come up short.
        std::string rest(body.size(), '\0');
        EXPECT_EQ(client.ReceiveExactly(rest.data(), rest.size()), 0);
        EXPECT_EQ(rest, body);
    }
}

TEST(SocketTransferTest, ReceiveUntilClosedTakesWholeReply) {
    struct Case {
        const char* name;
        std::string reply;
    };
    // In this mode a blank line is ordinary data, so all 13 bytes of the first reply come back. A
    // close with nothing sent gives 0 and an empty buffer, not an error.
    const Case cases[] = {
        {"reply with blank line", "alpha\r\n\r\nbeta"},
        {"peer closes at once", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer([&c](int fd, const auto&) { SendText(fd, c.reply); });
        SocClient client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
        EXPECT_EQ(client.Receive(0), static_cast<int32_t>(c.reply.size()));
        EXPECT_EQ(std::string(client.Buffer()), c.reply);
    }
}

TEST(SocketWaitTest, WaitLimitHasASaneDefault) {
    // Holds in whatever order this file's tests run, since those that change the limit put it
    // back.
    EXPECT_EQ(Socket::WaitLimit(), Socket::kDefaultWaitLimit);
}

// A peer that neither sends nor reads: both waits give up after the limit and close.
TEST(SocketWaitTest, SilentPeerEndsExactReceiveAndSendAll) {
    WaitLimitScope limit(1);
    {
        Peer peer([](int, const auto& released) { WaitReleased(released); });
        SocClient client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
        char bytes[10];
        EXPECT_EQ(client.ReceiveExactly(bytes, sizeof(bytes)), -1);
        EXPECT_EQ(errno, ETIMEDOUT);
        EXPECT_FALSE(client.IsOpen());
    }
    {
        // The small receive buffer here and the small send buffer below keep the kernel from
        // absorbing much. The 16 MB payload can't fit in both, so SendAll must stall against a
        // peer that never reads.
        Peer peer([](int, const auto& released) { WaitReleased(released); }, 4096);
        SocClient client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
        const int small = 4096;
        setsockopt(client.Handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        const std::string payload(16 * 1024 * 1024, 'p');
        EXPECT_EQ(client.SendAll(payload.data(), payload.size()), -1);
        EXPECT_EQ(errno, ETIMEDOUT);
        EXPECT_FALSE(client.IsOpen());
    }
}

// With the default SIGPIPE action a send to a closed peer would end the test process.
TEST(SocketWaitTest, SendToClosedPeerFailsWithoutSignal) {
    struct sigaction previous {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &byDefault, &previous);

    Peer peer([](int, const auto&) {});
    SocClient client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
    // The peer's script is empty, so once its thread has ended the far end is closed. The wait
    // that follows is for the close to reach the client, where the end of the stream counts as
    // readable.
    peer.Join();
    ASSERT_TRUE(client.WaitReadable(5000000));
    const std::string chunk(1024, 'z');
    int32_t result = 0;
    // The first send after the peer's close can still succeed, because the kernel takes the bytes
    // before the reset comes back. The loop therefore keeps sending, with 1 ms pauses, until the
    // failure shows.
    for (int i = 0; i < 200 && result == 0; ++i) {
        result = client.SendAll(chunk.data(), chunk.size());
        if (result == 0)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(result, -1);
    // Which of the two errors appears depends on whether the send meets the reset itself or comes
    // after it.
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << std::strerror(errno);
    EXPECT_FALSE(client.IsOpen());
    // Signal handling belongs to the whole process, so the earlier action is put back for the
    // tests that follow.
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST(SocketWaitTest, WaitReadableAndSelectSockets) {
    Peer peer([](int fd, const auto& released) {
        WaitReleased(released);
        SendText(fd, "x");
        // Returns at once after the first release, so the peer closes right behind its one byte;
        // that byte stays readable for the client.
        WaitReleased(released);
    });
    SocClient client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);

    fd_set readSet, none;
    FD_ZERO(&readSet);
    FD_ZERO(&none);
    FD_SET(client.Handle(), &readSet);
    const timeval noWait{0, 0};
    // The peer sends nothing before its release, so both calls have to report an idle socket: the
    // first after a short wait, the second without waiting.
    EXPECT_FALSE(client.WaitReadable(20000));
    EXPECT_EQ(Socket::SelectSockets(readSet, none, none, &noWait), 0);

    peer.Release();
    EXPECT_TRUE(client.WaitReadable(-1));
    // The same set is used again without being refilled. A bare select would have cleared it when
    // it found nothing ready above, and this call would then watch no descriptor at all.
    EXPECT_EQ(Socket::SelectSockets(readSet, none, none, &noWait), 1);
    EXPECT_TRUE(FD_ISSET(client.Handle(), &readSet)) << "the caller's set is not changed";

    client.Close();
    // A closed client answers at once that nothing is readable, instead of waiting on descriptor
    // -1.
    EXPECT_FALSE(client.WaitReadable(0));
}

// Waits must not use an fd_set, which cannot hold descriptors at or above FD_SETSIZE.
TEST(SocketWaitTest, WorksOnDescriptorAboveFdSetSize) {
    // With the usual FD_SETSIZE of 1024 this is 1524, far outside the bits of an fd_set.
    const int high = FD_SETSIZE + 500;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Descriptor numbers must stay below the soft limit, so using high needs a limit of at least
    // high + 1. The raise can't pass the hard limit, which is why the check is repeated before the
    // test goes on.
    if (files.rlim_cur <= rlim_t(high)) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, high + 1);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur <= rlim_t(high))
        GTEST_SKIP() << "cannot open descriptors that high";

    WaitLimitScope limit(1);
    Peer peer([](int fd, const auto& released) {
        SendText(fd, "hello");
        WaitReleased(released);
    });
    SocClient client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.PortText().c_str(), 0), 0);
    // Puts a second descriptor on the same connection. Closing the client then drops only the low
    // one, and the connection lives on under the high number.
    ASSERT_EQ(dup2(client.Handle(), high), high);
    client.Close();

    Socket wrapped(high, client.Address(), Socket::kAddressSize);
    EXPECT_TRUE(wrapped.WaitReadable(5000000));
    char got[5];
    EXPECT_EQ(wrapped.ReceiveExactly(got, sizeof(got)), 0);
    EXPECT_EQ(std::string(got, sizeof(got)), "hello");
    // The peer is still connected but silent, so this read runs into the wait limit and covers the
    // time-out path on the high descriptor too.
    EXPECT_EQ(wrapped.ReceiveExactly(got, 1), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
}

TEST(SocketHandleTest, CreateFromWrapsHandleAndCloseForgetsIt) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const uint8_t block[8] = {AF_INET, 0, 0x1F, 0x90, 10, 1, 2, 3};

    Socket base;
    EXPECT_EQ(base.Handle(), -1);
    const uint8_t zeros[Socket::kAddressSize] = {};
    EXPECT_EQ(0, std::memcmp(base.Address(), zeros, sizeof(zeros)));

    std::unique_ptr<Socket> made = base.CreateFrom(pair[0], block, sizeof(block));
    EXPECT_EQ(made->Handle(), pair[0]);
    EXPECT_EQ(0, std::memcmp(made->Address(), block, sizeof(block)));
    EXPECT_EQ(0, std::memcmp(made->Address() + 8, zeros, 8)) << "short block padded with zeros";

    EXPECT_EQ(made->CloseSocket(), 0);
    EXPECT_EQ(made->Handle(), -1);
    // Asks the kernel whether the descriptor is really gone; the handle of -1 alone would only
    // show that the object forgot it.
    EXPECT_EQ(fcntl(pair[0], F_GETFD), -1);
    // Closing again must do nothing and still report success, because the number may by then
    // belong to another file.
    EXPECT_EQ(made->Close(), 0);
    close(pair[1]);
}

TEST(ResolveHostTest, DottedCopiedAndLocalNamesLookedUp) {
    struct Case {
        const char* host;
        bool all;
        const char* expected;  // null: no answer
    };
    const Case cases[] = {
        {"127.0.0.1", false, "127.0.0.1"},
        // Digits and dots are never looked up, whatever they say.
        {"10.20.30.40", false, "10.20.30.40"},
        {"1.2.3", true, "1.2.3"},
        {"localhost", false, "127.0.0.1"},
        {"", false, nullptr},
        {nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host ? c.host : "(null)");
        char out[64] = "unchanged";
        char* result = ResolveHostAddresses(c.host, out, sizeof(out), c.all);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        // On success the result is the caller's own buffer, so there is nothing to free.
        ASSERT_EQ(result, out);
        EXPECT_STREQ(out, c.expected);
        // The single-address function has to agree with the list function when that is asked for
        // one address only.
        if (!c.all) {
            char single[64];
            ASSERT_EQ(ResolveHostAddress(c.host, single, sizeof(single)), single);
            EXPECT_STREQ(single, c.expected);
        }
    }

    char all[256];
    ASSERT_EQ(ResolveHostAddresses("localhost", all, sizeof(all), true), all);
    std::vector<std::string> parts;
    std::string list = all;
    // Splits the list at its colons. For the last part find returns npos, and substr then takes
    // everything up to the end, so that part is stored before the loop stops.
    for (size_t start = 0;;) {
        const size_t colon = list.find(':', start);
        parts.push_back(list.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // The name may stand for several addresses in an order set by the system, so the test asks
    // only that each part is a valid address and that the loopback one is among them.
    bool loopback = false;
    for (const std::string& part : parts) {
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, part.c_str(), &parsed), 1) << part;
        loopback = loopback || part == "127.0.0.1";
    }
    EXPECT_TRUE(loopback) << all;
}

TEST(ResolveHostTest, AnswerThatDoesNotFitIsRefusedWithoutOverflow) {
    struct Case {
        const char* host;
        size_t size;
        bool fits;
    };
    const Case cases[] = {
        {"127.0.0.1", 10, true}, {"127.0.0.1", 9, false}, {"localhost", 10, true},
        {"localhost", 9, false}, {"localhost", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " in " + std::to_string(c.size));
        char out[32];
        std::memset(out, '#', sizeof(out));
        char* result = ResolveHostAddress(c.host, out, c.size);
        EXPECT_EQ(result != nullptr, c.fits);
        // Checks from the stated size onwards only: a refused answer may have changed bytes inside
        // it, but not one beyond. With size 0 all 32 marks must survive.
        for (size_t i = c.size; i < sizeof(out); ++i)
            ASSERT_EQ(out[i], '#') << "byte " << i;
    }
}

TEST(ResolveHostTest, ConcurrentLookUpsAgree) {
    // Eight threads count their failures here and the main thread checks the sum after joining
    // them. Each of the 800 look-ups has its own buffer, so a wrong answer would point to state
    // shared inside the look-up.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 100; ++i) {
                char out[32];
                if (ResolveHostAddress("localhost", out, sizeof(out)) == nullptr ||
                    std::strcmp(out, "127.0.0.1") != 0) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
