// The request's URL fetch against real peers: python3's http.server and a raw peer that records
// the request bytes for http, and a TLS peer with a test certificate authority for https.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/http_client.h"
#include "engine/query_thread.h"
#include "foundation/base64.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/test_peers.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace url_fetch_test {
namespace {

using corvane::test::kPython;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::ServerProcess;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;
using corvane::test::WriteFile;

// The arguments of one fetch; the defaults fetch the body and wait for it.
struct Fetch {
    std::string url{};
    std::string base{};
    std::string userAgent{};
    std::string from{};
    std::string userName{};
    std::string password{};
    bool get = true;
    std::string body{};
    bool wait = true;
    bool detailed = false;
};

class UrlFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvane::test::HavePython()) << kPython;
        root_ = MakeTempDir("site");
    }

    std::string Run(const Fetch& f) {
        return Str(request_.FetchUrl(CText(f.url.c_str()), CText(f.base.c_str()),
                                     CText(f.userAgent.c_str()), CText(f.from.c_str()),
                                     CText(f.userName.c_str()), CText(f.password.c_str()), f.get,
                                     CText(f.body.c_str()), f.wait, f.detailed));
    }

    // python3's own file server over root_.
    std::unique_ptr<ServerProcess> FileServer() {
        auto server = std::make_unique<ServerProcess>(
            std::vector<std::string>{kPython, "-u", "-c",
                                     "import http.server,functools,sys\n"
                                     "h=functools.partial(http.server.SimpleHTTPRequestHandler,"
                                     "directory=sys.argv[1])\n"
                                     "s=http.server.HTTPServer(('127.0.0.1',0),h)\n"
                                     "print(s.server_address[1],flush=True)\n"
                                     "s.serve_forever()\n",
                                     root_},
            true);
        EXPECT_NE(server->Port(), 0);
        return server;
    }

    // The raw peer: records the request to <folder>/request.0 and answers with reply.
    std::unique_ptr<ServerProcess> RawPeer(const std::string& reply) {
        peerFolder_ = MakeTempDir("peer");
        EXPECT_TRUE(WriteFile(peerFolder_ + "/reply", reply));
        auto peer = std::make_unique<ServerProcess>(std::vector<std::string>{
            kPython, corvane::test::ScriptsFolder() + "/http_peer.py", "--record",
            peerFolder_ + "/request", "--connections", "1", "--reply", peerFolder_ + "/reply"});
        EXPECT_NE(peer->Port(), 0);
        return peer;
    }
    std::string RecordedRequest() const { return ReadFile(peerFolder_ + "/request.0"); }

    std::unique_ptr<ServerProcess> HttpsPeer(bool otherName = false) {
        const auto& certs = corvane::test::Certificates();
        EXPECT_EQ(certs.failure, "");
        auto peer = std::make_unique<ServerProcess>(std::vector<std::string>{
            kPython, corvane::test::ScriptsFolder() + "/https_peer.py", "--cert",
            otherName ? certs.otherCert : certs.localCert, "--key",
            otherName ? certs.otherKey : certs.localKey, "--root", root_});
        EXPECT_NE(peer->Port(), 0);
        server_.SetConfig("urlTrustedCAFile", certs.ca.c_str());
        return peer;
    }

    TestServerContext server_;
    TestRequest request_{&server_};
    std::string root_;
    std::string peerFolder_;
};

const char* const kPage = "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>page</BODY></HTML>";

TEST_F(UrlFetchTest, HttpFetchesTheBodyOrTheResponseDocument) {
    ASSERT_TRUE(WriteFile(root_ + "/page.html", kPage));
    auto server = FileServer();
    const std::string url = "http://127.0.0.1:" + server->FirstLine() + "/page.html";
    EXPECT_EQ(Run({.url = url}), kPage);
    EXPECT_EQ(request_.beginWaits, 1);
    EXPECT_EQ(request_.endWaits, 1);

    const std::string document = Run({.url = url, .detailed = true});
    EXPECT_NE(document.find("<CODE>200</CODE>"), std::string::npos) << document;
    EXPECT_NE(document.find("<![CDATA[" + std::string(kPage) + "]]>"), std::string::npos);

    EXPECT_EQ(
        Run({.url = "http://127.0.0.1:" + server->FirstLine() + "/none.html", .detailed = true})
                .find("<CODE>404</CODE>") != std::string::npos,
        true);
}

TEST_F(UrlFetchTest, BaseHrefFollowsTheHeadTagEscaped) {
    ASSERT_TRUE(WriteFile(root_ + "/upper.html", kPage));
    ASSERT_TRUE(WriteFile(root_ + "/lower.html", "<html><head></head></html>"));
    ASSERT_TRUE(WriteFile(root_ + "/mixed.html", "<Html><Head></Head></Html>"));
    auto server = FileServer();
    const std::string site = "http://127.0.0.1:" + server->FirstLine() + "/";
    const struct {
        const char* file;
        const char* base;
        std::string expected;
    } cases[] = {
        {"upper.html", "http://x/a/",
         "<HTML><HEAD>\n<BASE HREF=\"http://x/a/\">\n<TITLE>t</TITLE></HEAD><BODY>page</BODY>"
         "</HTML>"},
        {"lower.html", "http://x/a", "<html><head>\n<BASE HREF=\"http://x/a/\">\n</head></html>"},
        {"lower.html", "x\"><script>",
         "<html><head>\n<BASE HREF=\"x&quot;>&lt;script>/\">\n"
         "</head></html>"},
        {"mixed.html", "http://x/", "<Html><Head></Head></Html>"},
        {"upper.html", "", kPage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({.url = site + c.file, .base = c.base}), c.expected) << c.file << c.base;
    }
}

TEST_F(UrlFetchTest, HttpRequestTakesTheUrlsPartsAndTheServersDefaults) {
    server_.SetConfig("mailDefaultFrom", "server@example.test");
    auto peer = RawPeer("HTTP/1.0 200 OK\r\n\r\nhi");
    EXPECT_EQ(Run({.url = "http://u:p@127.0.0.1:" + peer->FirstLine(),
                   .userName = "other",
                   .password = "secret"}),
              "hi");
    EXPECT_EQ(RecordedRequest(),
              "GET / HTTP/1.0\r\nHost: 127.0.0.1:" + peer->FirstLine() +
                  "\r\nAccept: */*\r\nUser-Agent: Zelta Application Server/4.1 (Linux)\r\n"
                  "From: server@example.test\r\nAuthorization: Basic " +
                  EncodeBase64Line("u:p", 3) + "\r\n\r\n");

    auto post = RawPeer("HTTP/1.0 200 OK\r\n\r\n");
    const std::string port = post->FirstLine();
    EXPECT_EQ(Run({.url = "http://127.0.0.1:" + port + "/form",
                   .userAgent = "Agent",
                   .from = "me@example.test",
                   .get = false,
                   .body = "a=1",
                   .wait = false}),
              "")
        << "without waiting, nothing comes back";
    // The fetch did not wait for the peer: give it time to record what it read.
    for (int i = 0; i < 1000 && RecordedRequest().find("a=1") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(RecordedRequest(), "POST /form HTTP/1.0\r\nHost: 127.0.0.1:" + port +
                                     "\r\nAccept: */*\r\nUser-Agent: Agent\r\n"
                                     "From: me@example.test\r\nContent-length: 3\r\n\r\na=1");
}

TEST_F(UrlFetchTest, FailuresNameTheUrlWithoutItsPassword) {
    EXPECT_EQ(Run({.url = "HTTP://127.0.0.1/"}), "HTTP://127.0.0.1/: malformed URL");
    EXPECT_EQ(Run({.url = "ftp://u:p@host/"}), "ftp://host/: malformed URL");

    int closed = 0;
    {
        auto peer = RawPeer("");
        closed = peer->Port();
    }
    const std::string result =
        Run({.url = "http://user:secret@127.0.0.1:" + std::to_string(closed) + "/x"});
    EXPECT_EQ(
        result.rfind("http://127.0.0.1:" + std::to_string(closed) + "/x: unable to send data: ", 0),
        0u)
        << result;
    EXPECT_EQ(result.find("secret"), std::string::npos);
    EXPECT_EQ(request_.GetErrorCount(), 0) << "only the fetch limit adds an error";
}

TEST_F(UrlFetchTest, TheFetchLimitWaitsForRoomAndReportsWhenNoneCame) {
    ASSERT_TRUE(WriteFile(root_ + "/page.html", kPage));
    auto server = FileServer();
    const std::string url = "http://127.0.0.1:" + server->FirstLine() + "/page.html";
    server_.SetConfig("limitUrlThreads", "true");
    server_.SetConfig("urlThreadLimit", "2");

    auto blocker = std::make_unique<HttpClient>(0);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        blocker.reset();
    });
    EXPECT_EQ(Run({.url = url}), kPage) << "room came while the fetch waited";
    release.join();
    EXPECT_EQ(request_.GetErrorCount(), 0);

    HttpClient first(0);
    HttpClient second(0);
    const std::string refused = Run({.url = url});
    EXPECT_EQ(refused, url + ": unable to send data: ");
    ASSERT_EQ(request_.GetErrorCount(), 1);
    EXPECT_EQ(request_.GetErrors().ElementAt(0)->number1, kHttpLimitReached);
}

TEST_F(UrlFetchTest, HttpsVerifiesTheCertificateAndReadsThroughThePlatform) {
    const std::string file(70000, 'z');
    ASSERT_TRUE(WriteFile(root_ + "/big.bin", file));
    auto peer = HttpsPeer();
    const std::string site = "https://localhost:" + peer->FirstLine();
    EXPECT_EQ(Run({.url = site + "/big.bin"}), file);

    const std::string echo = Run({.url = site + "/echo", .userName = "u", .password = "p"});
    EXPECT_EQ(echo.rfind("GET /echo HTTP/1.0\r\n", 0), 0u) << echo;
    EXPECT_EQ(echo.find("User-Agent"), std::string::npos) << "no server default on https";
    EXPECT_EQ(echo.find("From:"), std::string::npos);
    EXPECT_NE(echo.find("Authorization: Basic " + EncodeBase64Line("u:p", 3)), std::string::npos);

    const std::string document = Run({.url = site + "/echo", .detailed = true});
    EXPECT_NE(document.find("<CODE>200</CODE>"), std::string::npos) << document;

    auto other = HttpsPeer(true);
    EXPECT_EQ(Run({.url = "https://localhost:" + other->FirstLine() + "/echo"}),
              "https://localhost:" + other->FirstLine() +
                  "/echo: unable to send data: An SSL Connection could not be established")
        << "a certificate for another name is refused";
}

}  // namespace
}  // namespace url_fetch_test
