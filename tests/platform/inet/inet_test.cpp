#include "platform/inet/inet.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/test_peers.h"

namespace {

constexpr DWORD kChunk = 32768;

using corvane::test::ServerProcess;
using corvane::test::TestCertificates;

// scripts/https_peer.py serving root with the certificate; killed when the test ends.
class HttpsPeer {
public:
    HttpsPeer(const std::string& cert, const std::string& key, const std::string& root,
              bool silent = false)
        : process_(Arguments(cert, key, root, silent)) {}

    // 0 when the peer did not start.
    INTERNET_PORT Port() const { return static_cast<INTERNET_PORT>(process_.Port()); }

private:
    static std::vector<std::string> Arguments(const std::string& cert, const std::string& key,
                                              const std::string& root, bool silent) {
        std::vector<std::string> argv = {corvane::test::kPython,
                                         corvane::test::ScriptsFolder() + "/https_peer.py",
                                         "--cert",
                                         cert,
                                         "--key",
                                         key,
                                         "--root",
                                         root};
        if (silent) {
            argv.push_back("--silent");
        }
        return argv;
    }

    ServerProcess process_;
};

const TestCertificates& Certs() {
    return corvane::test::Certificates();
}

struct Closer {
    void operator()(InternetHandle* handle) const { EXPECT_TRUE(InternetCloseHandle(handle)); }
};
using Handle = std::unique_ptr<InternetHandle, Closer>;

struct RequestSpec {
    const char* host = "localhost";
    const char* verb = "GET";
    const char* path = "/echo";
    const char* agent = nullptr;
    const char* user = nullptr;
    const char* password = nullptr;
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE |
                  INTERNET_FLAG_NO_UI;
    bool trustTestCa = true;
    DWORD receiveTimeoutMs = 0;  // 0: the default
    DWORD maxResponse = 0;       // 0: the default
};

// The three handles of one request, opened the way the engine opens them.
struct Opened {
    Handle session;
    Handle connection;
    Handle request;
};

void SetDword(HINTERNET handle, DWORD option, DWORD value) {
    ASSERT_TRUE(InternetSetOptionA(handle, option, &value, sizeof value));
}

Opened Open(INTERNET_PORT port, const RequestSpec& spec) {
    Opened opened;
    opened.session.reset(InternetOpenA(spec.agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    EXPECT_NE(opened.session, nullptr);
    if (spec.trustTestCa) {
        std::string ca = Certs().ca;
        EXPECT_TRUE(InternetSetOptionA(opened.session.get(), INTERNET_OPTION_CORVANE_CA_FILE,
                                       ca.data(), static_cast<DWORD>(ca.size())));
    }
    if (spec.receiveTimeoutMs != 0) {
        SetDword(opened.session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, spec.receiveTimeoutMs);
    }
    if (spec.maxResponse != 0) {
        SetDword(opened.session.get(), INTERNET_OPTION_CORVANE_MAX_RESPONSE, spec.maxResponse);
    }
    opened.connection.reset(InternetConnectA(opened.session.get(), spec.host, port, spec.user,
                                             spec.password, INTERNET_SERVICE_HTTP,
                                             INTERNET_FLAG_SECURE, 0));
    EXPECT_NE(opened.connection, nullptr);
    opened.request.reset(HttpOpenRequestA(opened.connection.get(), spec.verb, spec.path, "HTTP/1.0",
                                          "", nullptr, spec.flags, 0));
    EXPECT_NE(opened.request, nullptr);
    return opened;
}

bool Send(HINTERNET request, const std::string& body = "", const char* headers = nullptr) {
    std::string copy = body;
    return HttpSendRequestA(request, headers, headers != nullptr ? 0xFFFFFFFF : 0,
                            copy.empty() ? nullptr : copy.data(),
                            static_cast<DWORD>(copy.size())) == TRUE;
}

struct Body {
    std::string bytes;
    std::vector<DWORD> chunks;  // the size of each read, the closing 0 left out
    bool failed = false;
    DWORD error = 0;
};

// The body in the engine's chunks, until a read of 0 bytes or a failing read.
Body ReadBody(HINTERNET request) {
    Body body;
    std::vector<char> buffer(kChunk);
    while (true) {
        DWORD read = 0;
        if (!InternetReadFile(request, buffer.data(), kChunk, &read)) {
            body.failed = true;
            body.error = InternetGetLastError();
            return body;
        }
        if (read == 0) {
            return body;
        }
        body.chunks.push_back(read);
        body.bytes.append(buffer.data(), read);
    }
}

std::string RawHeaders(HINTERNET request) {
    std::vector<char> buffer(kChunk);
    DWORD length = kChunk;
    EXPECT_TRUE(
        HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr));
    return std::string(buffer.data(), length);
}

// Every byte value, in a length that is no multiple of the chunk.
std::string SampleFile(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

class InetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvane::test::HavePython()) << corvane::test::kPython;
        ASSERT_EQ(Certs().failure, "");
        root_ = corvane::test::MakeTempDir("www");
    }

    std::unique_ptr<HttpsPeer> StartPeer(bool otherName = false, bool silent = false) {
        const TestCertificates& certs = Certs();
        auto peer =
            std::make_unique<HttpsPeer>(otherName ? certs.otherCert : certs.localCert,
                                        otherName ? certs.otherKey : certs.localKey, root_, silent);
        EXPECT_NE(peer->Port(), 0) << "the https peer did not start";
        return peer;
    }

    std::string root_;
};

TEST_F(InetTest, GetReadsTheFileInTheCallersChunks) {
    const std::string file = SampleFile(3 * kChunk + 1234);
    ASSERT_TRUE(corvane::test::WriteFile(root_ + "/page.bin", file));
    auto peer = StartPeer();
    RequestSpec spec;
    spec.path = "/page.bin";
    Opened opened = Open(peer->Port(), spec);

    ASSERT_TRUE(Send(opened.request.get())) << InternetGetLastError();
    const Body body = ReadBody(opened.request.get());
    EXPECT_FALSE(body.failed) << body.error;
    EXPECT_TRUE(body.bytes == file) << "got " << body.bytes.size() << " bytes";
    EXPECT_EQ(body.chunks, (std::vector<DWORD>{kChunk, kChunk, kChunk, 1234}));
    // The end stays the end.
    char byte = 0;
    DWORD read = 1;
    EXPECT_TRUE(InternetReadFile(opened.request.get(), &byte, 1, &read));
    EXPECT_EQ(read, 0u);
}

TEST_F(InetTest, RawHeadersComeAsReceivedAndTellTheSizeTheyNeed) {
    ASSERT_TRUE(corvane::test::WriteFile(root_ + "/small.txt", "hello"));
    auto peer = StartPeer();
    RequestSpec spec;
    spec.path = "/small.txt";
    Opened opened = Open(peer->Port(), spec);
    ASSERT_TRUE(Send(opened.request.get())) << InternetGetLastError();

    const std::string headers = RawHeaders(opened.request.get());
    EXPECT_TRUE(headers.starts_with("HTTP/1.0 200 OK\r\n")) << headers;
    EXPECT_NE(headers.find("\r\nContent-Length: 5\r\n"), std::string::npos) << headers;
    EXPECT_TRUE(headers.ends_with("\r\n\r\n")) << headers;
    EXPECT_EQ(headers.find("\r\n\r\n"), headers.size() - 4) << "one blank line, at the end";

    // One byte short of the closing NUL: nothing written, the size needed told.
    std::vector<char> buffer(headers.size(), 'x');
    DWORD length = static_cast<DWORD>(headers.size());
    EXPECT_FALSE(HttpQueryInfoA(opened.request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(),
                                &length, nullptr));
    EXPECT_EQ(InternetGetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, headers.size() + 1);
    EXPECT_EQ(buffer, std::vector<char>(headers.size(), 'x'));

    buffer.assign(length, 'x');
    ASSERT_TRUE(HttpQueryInfoA(opened.request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(),
                               &length, nullptr));
    EXPECT_EQ(length, headers.size());
    EXPECT_EQ(std::string(buffer.data()), headers);

    EXPECT_EQ(ReadBody(opened.request.get()).bytes, "hello");
}

// What the peer received, per case: the request is echoed back as it arrived.
TEST_F(InetTest, TheRequestCarriesWhatTheCallerGaveAndNothingMore) {
    struct Case {
        const char* name;
        const char* verb;
        const char* agent;
        const char* user;
        const char* password;
        std::string body;
        const char* headers;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::string binaryBody("a=1&b=\0\xFF\r\n", 10);
    const std::vector<Case> cases = {
        {"get without agent or user",
         "GET",
         nullptr,
         nullptr,
         nullptr,
         "",
         nullptr,
         {"GET /echo HTTP/1.0\r\n", "Host: localhost:"},
         {"User-Agent", "Authorization", "Accept", "Content-Type", "Content-Length", "From"}},
        {"post of a body as given",
         "POST",
         "Test Agent/1.0",
         nullptr,
         nullptr,
         binaryBody,
         nullptr,
         {"POST /echo HTTP/1.0\r\n", "\r\nUser-Agent: Test Agent/1.0\r\n",
          "\r\nContent-Length: 10\r\n", "\r\n\r\n" + binaryBody},
         {"Content-Type", "Expect", "Authorization"}},
        {"post with the caller's headers",
         "POST",
         nullptr,
         nullptr,
         nullptr,
         "x=1",
         "Content-Type: text/plain\r\nX-Extra: yes\r\n",
         {"\r\nContent-Type: text/plain\r\n", "\r\nX-Extra: yes\r\n", "\r\n\r\nx=1"},
         {}},
        {"user and password as Basic authorisation",
         "GET",
         nullptr,
         "alice",
         "open sesame",
         "",
         nullptr,
         {"\r\nAuthorization: Basic YWxpY2U6b3BlbiBzZXNhbWU=\r\n"},
         {}},
    };
    auto peer = StartPeer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestSpec spec;
        spec.verb = c.verb;
        spec.agent = c.agent;
        spec.user = c.user;
        spec.password = c.password;
        Opened opened = Open(peer->Port(), spec);
        ASSERT_TRUE(Send(opened.request.get(), c.body, c.headers)) << InternetGetLastError();
        const std::string received = ReadBody(opened.request.get()).bytes;
        for (const std::string& part : c.present) {
            EXPECT_NE(received.find(part), std::string::npos) << part << " in " << received;
        }
        for (const std::string& name : c.absent) {
            EXPECT_EQ(received.find("\r\n" + name + ":"), std::string::npos)
                << name << " in " << received;
        }
        // A header the caller gave once is sent once.
        const size_t type = received.find("Content-Type:");
        EXPECT_TRUE(type == std::string::npos ||
                    received.find("Content-Type:", type + 1) == std::string::npos)
            << received;
    }
}

// Only the CA file set trusts the test CA; the host-name flag skips the name check and nothing
// else.
TEST_F(InetTest, CertificatesAreCheckedForChainAndName) {
    struct Case {
        const char* name;
        bool otherName;
        bool trustTestCa;
        bool ignoreName;
        DWORD error;  // 0: accepted
    };
    const Case cases[] = {
        {"test CA trusted", false, true, false, 0},
        {"system store only", false, false, false, ERROR_INTERNET_INVALID_CA},
        {"system store only, name ignored", false, false, true, ERROR_INTERNET_INVALID_CA},
        {"certificate for another name", true, true, false, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {"another name, name ignored", true, true, true, 0},
        {"another name, unknown CA, name ignored", true, false, true, ERROR_INTERNET_INVALID_CA},
    };
    ASSERT_TRUE(corvane::test::WriteFile(root_ + "/ok.txt", "trusted"));
    auto local = StartPeer(false);
    auto other = StartPeer(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestSpec spec;
        spec.path = "/ok.txt";
        spec.trustTestCa = c.trustTestCa;
        if (c.ignoreName) {
            spec.flags |= INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
        }
        Opened opened = Open((c.otherName ? other : local)->Port(), spec);
        const bool sent = Send(opened.request.get());
        if (c.error == 0) {
            ASSERT_TRUE(sent) << InternetGetLastError();
            EXPECT_EQ(ReadBody(opened.request.get()).bytes, "trusted");
        } else {
            EXPECT_FALSE(sent);
            EXPECT_EQ(InternetGetLastError(), c.error);
        }
    }
}

TEST_F(InetTest, ASilentPeerFailsTheSendAfterTheReceiveTimeout) {
    auto peer = StartPeer(false, true);
    RequestSpec spec;
    spec.receiveTimeoutMs = 1000;
    Opened opened = Open(peer->Port(), spec);
    EXPECT_FALSE(Send(opened.request.get()));
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_TIMEOUT);
}

TEST_F(InetTest, AClosedPortCannotBeReached) {
    // A port that was free a moment ago and has no listener now.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
    close(probe);

    RequestSpec spec;
    spec.host = "127.0.0.1";
    Opened opened = Open(ntohs(address.sin_port), spec);
    EXPECT_FALSE(Send(opened.request.get()));
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(InetTest, ABodyBeyondTheCapFailsTheReadThatReachesIt) {
    const std::string file = SampleFile(100000);
    ASSERT_TRUE(corvane::test::WriteFile(root_ + "/big.bin", file));
    auto peer = StartPeer();
    RequestSpec spec;
    spec.path = "/big.bin";
    spec.maxResponse = 40000;
    Opened opened = Open(peer->Port(), spec);

    ASSERT_TRUE(Send(opened.request.get())) << InternetGetLastError();
    EXPECT_TRUE(RawHeaders(opened.request.get()).starts_with("HTTP/1.0 200 OK\r\n"));
    const Body body = ReadBody(opened.request.get());
    EXPECT_TRUE(body.failed);
    EXPECT_EQ(body.error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(body.bytes == file.substr(0, 40000)) << "got " << body.bytes.size() << " bytes";
}

TEST_F(InetTest, MisusedHandlesAndOptionsAreRefused) {
    Handle session(InternetOpenA(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    ASSERT_NE(session, nullptr);
    DWORD value = 5;
    EXPECT_FALSE(InternetSetOptionA(session.get(), 99, &value, sizeof value));
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INVALID_OPTION);
    EXPECT_FALSE(InternetSetOptionA(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &value, 2));
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_BAD_OPTION_LENGTH);

    Handle connection(InternetConnectA(session.get(), "localhost", 0, nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0));
    ASSERT_NE(connection, nullptr);
    // This layer speaks https only.
    EXPECT_EQ(HttpOpenRequestA(connection.get(), "GET", "/", "HTTP/1.0", "", nullptr, 0, 0),
              nullptr);
    EXPECT_EQ(InternetGetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Handle request(HttpOpenRequestA(connection.get(), "GET", "/", "HTTP/1.0", "", nullptr,
                                    INTERNET_FLAG_SECURE, 0));
    ASSERT_NE(request, nullptr);

    char buffer[16];
    DWORD read = 0;
    EXPECT_FALSE(InternetReadFile(request.get(), buffer, sizeof buffer, &read));
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    EXPECT_FALSE(InternetReadFile(connection.get(), buffer, sizeof buffer, &read));
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_EQ(InternetConnectA(request.get(), "localhost", 0, nullptr, nullptr,
                               INTERNET_SERVICE_HTTP, 0, 0),
              nullptr);
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
}

}  // namespace
