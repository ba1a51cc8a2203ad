#include "engine/http_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/test_peers.h"
#include "support/test_server_context.h"
#include "support/text_string.h"
#include "xmltree/document.h"

extern char** environ;

namespace http_client_test {
namespace {

using corvane::test::kPython;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::Str;
using corvane::test::TestServerContext;
using corvane::test::WriteFile;

using corvane::test::ServerProcess;

// scripts/http_peer.py: records each request to <folder>/request.N and answers as told.
class Peer {
public:
    explicit Peer(const std::vector<std::string>& mode, int connections = 1)
        : folder_(MakeTempDir("peer")), process_(Arguments(folder_, mode, connections)) {}

    static Peer Replying(const std::string& reply, int connections = 1) {
        const std::string folder = MakeTempDir("reply");
        EXPECT_TRUE(WriteFile(folder + "/reply", reply));
        return Peer({"--reply", folder + "/reply"}, connections);
    }

    const std::string& Port() const { return process_.FirstLine(); }
    std::string Request(int index) const {
        return ReadFile(folder_ + "/request." + std::to_string(index));
    }

private:
    static std::vector<std::string> Arguments(const std::string& folder,
                                              const std::vector<std::string>& mode,
                                              int connections) {
        std::vector<std::string> argv = {
            kPython,         corvane::test::ScriptsFolder() + "/http_peer.py",
            "--record",      folder + "/request",
            "--connections", std::to_string(connections)};
        argv.insert(argv.end(), mode.begin(), mode.end());
        return argv;
    }

    std::string folder_;
    ServerProcess process_;
};

struct Fetch {
    int32_t sent = 0;
    int32_t read = 0;
    int readErrno = 0;
    std::string text;
};

// One GET of the path through a client of the context (null: none), read with the flag.
Fetch Get(TServerContext* context, const std::string& port, const char* path, bool document,
          int32_t firstByteWait = 0) {
    HttpClient client(0);
    client.SetServerContext(context);
    Fetch fetch;
    fetch.sent = client.SendRequest("127.0.0.1", port.c_str(), path, "", "", "", "", true, "");
    if (fetch.sent != kHttpOk) {
        return fetch;
    }
    CText out("unchanged");
    fetch.read = client.ReadResponse(&out, firstByteWait, document);
    fetch.readErrno = errno;
    fetch.text = Str(out);
    return fetch;
}

// The document as "CODE|TEXT" followed by " NAME=value" per header and " BODY=" with the body.
std::string Summary(const dom::Document* document) {
    std::string summary;
    const dom::Element* root = document->getDocumentElement();
    for (dom::Node* child = root->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        auto contentOf = [](const dom::Node* node) {
            std::string text;
            for (dom::Node* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
                text += c->getNodeValue();
            }
            return text;
        };
        const std::string name = child->getNodeName();
        if (name == "STATUS") {
            summary += contentOf(child->getFirstChild()) + "|" +
                       contentOf(child->getFirstChild()->getNextSibling());
        } else if (name == "HEADER") {
            summary += " " + static_cast<dom::Element*>(child)->getAttribute("NAME") + "=" +
                       contentOf(child);
        } else {
            summary += " " + name + "=" + contentOf(child);
        }
    }
    return summary;
}

std::string SummaryOfSerialised(const std::string& text) {
    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(text.data(), text.size(), true));
    return document == nullptr ? "not XML: " + text : Summary(document.get());
}

bool XmllintAccepts(const std::string& text) {
    const std::string path = MakeTempDir("xml") + "/response.xml";
    return WriteFile(path, text) &&
           std::system(("/usr/bin/xmllint --noout " + path + " 2>/dev/null").c_str()) == 0;
}

// Peak resident memory of this process since the last reset, in bytes.
long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6) * 1024;
        }
    }
    return -1;
}

bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}

// --- URLs ----------------------------------------------------------------------------------

TEST(HttpUrl, SchemeIsHttpOrHttpsExactly) {
    EXPECT_EQ(GetUrlScheme("http://h"), 0);
    EXPECT_EQ(GetUrlScheme("https://h"), 1);
    for (const char* other : {"HTTP://h", "ftp://h", "http:/h", "", "https:"}) {
        EXPECT_EQ(GetUrlScheme(other), -1) << other;
    }
    EXPECT_EQ(GetUrlScheme(nullptr), -1);
}

TEST(HttpUrl, SplitsIntoParts) {
    const std::string longUser(600, 'u');
    const std::string longPassword(700, 'p');
    const struct {
        std::string url;
        std::string parts;  // host port path user password; "-" for an absent part
    } kCases[] = {
        {"https://ann:secret@example.com:8443/a/b?c=1", "example.com|8443|/a/b?c=1|ann|secret"},
        {"http://example.com", "example.com|-|-|-|-"},
        {"http://example.com:81", "example.com|81|-|-|-"},
        {"http://h/a@b?x=y@z", "h|-|/a@b?x=y@z|-|-"},
        {"http://", "|-|-|-|-"},
        {"http:///p", "|-|/p|-|-"},
        {"http://u:@h/", "h|-|/|u|"},
        {"http://u:p:w@h:1/", "h|1|/|u|p:w"},
        {"http://" + longUser + ":" + longPassword + "@h/x",
         "h|-|/x|" + longUser + "|" + longPassword},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        std::string writable = c.url;
        char* parts[5] = {};
        ASSERT_EQ(SplitUrl(writable.data(), &parts[0], &parts[1], &parts[2], &parts[3], &parts[4]),
                  0);
        std::string joined;
        for (int i = 0; i < 5; ++i) {
            joined += (i > 0 ? "|" : "") + std::string(parts[i] != nullptr ? parts[i] : "-");
        }
        EXPECT_EQ(joined, c.parts);
    }
}

TEST(HttpUrl, RefusesMalformedUrls) {
    for (const char* url : {"http://user@h/", "ftp://h/", "https://a@b@c", "http://h?q=a@b"}) {
        std::string writable = url;
        char* host = nullptr;
        EXPECT_EQ(SplitUrl(writable.data(), &host, nullptr, nullptr, nullptr, nullptr), -1) << url;
    }
    EXPECT_EQ(SplitUrl(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    const char* at = nullptr;
    EXPECT_EQ(FindUrlUserInfo(nullptr, &at), -1);
    EXPECT_EQ(FindUrlUserInfo("h/p@q", &at), 0);
    const char* rest = "u:p@h";
    EXPECT_EQ(FindUrlUserInfo(rest, &at), 1);
    EXPECT_EQ(at, rest + 3);
}

// --- The response document -----------------------------------------------------------------

TEST(HttpResponseDocument, SplitsStatusHeadersAndBody) {
    const struct {
        const char* response;
        const char* summary;
    } kCases[] = {
        {"HTTP/1.0 404 Not Found\r\nServer: s\r\n\r\n", "404|Not Found Server=s"},
        {"HTTP/1.0 200 OK\r\nA: b\r\nX-A:b\r\nLocation: http://h: x\r\n\r\nbody",
         "200|OK A=b Location=http://h: x BODY=body"},
        // Bare line feeds end the status line and the headers; the earliest blank line wins.
        {"HTTP/1.0 200 OK\nA: b\n\nbody\r\n\r\nmore", "200|OK A=b BODY=body\r\n\r\nmore"},
        {"HTTP/1.0 200 OK\r\nA: b\r\n\nbody", "200|OK A=b BODY=body"},
        {"HTTP/1.0 200 OK\r\n\r\nno headers", "200|OK BODY=no headers"},
        {"HTTP/1.0 200 OK\r\nA: b\r\nC: d", "200|OK A=b C=d"},
        {"HTTP/1.0 204\r\nA: b\r\n\r\n", "204| A=b"},
        {"HTTP/1.1 500 Internal Server Error\r\n\r\n]]> kept",
         "500|Internal Server Error BODY=]]> kept"},
        {"", "|"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.response);
        std::unique_ptr<dom::Document> document(BuildHttpResponseDocument(CText(c.response)));
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(Summary(document.get()), c.summary);
        std::ostringstream text;
        document->output(text, -1);
        // A parser reads each CR LF in the CDATA as one LF.
        std::string parsed = c.summary;
        for (size_t at = parsed.find("\r\n"); at != std::string::npos; at = parsed.find("\r\n")) {
            parsed.erase(at, 1);
        }
        EXPECT_EQ(SummaryOfSerialised(text.str()), parsed);
        EXPECT_TRUE(XmllintAccepts(text.str())) << text.str();
    }
}

TEST(HttpResponseDocument, WritesTheDeclaredLayout) {
    std::unique_ptr<dom::Document> document(
        BuildHttpResponseDocument(CText("HTTP/1.0 404 Not Found\r\nServer: s\r\n\r\nx<y")));
    ASSERT_NE(document, nullptr);
    std::ostringstream text;
    document->output(text, -1);
    EXPECT_EQ(text.str(),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
              "<!DOCTYPE HTTP_RESPONSE >\r\n"
              "<HTTP_RESPONSE>\r\n"
              "\t<STATUS>\r\n"
              "\t\t<CODE>404</CODE>\r\n"
              "\t\t<TEXT>Not Found</TEXT>\r\n"
              "\t</STATUS>\r\n"
              "\t<HEADER NAME=\"Server\"><![CDATA[s]]></HEADER>\r\n"
              "\t<BODY><![CDATA[x<y]]></BODY>\r\n"
              "</HTTP_RESPONSE>\r\n");
}

// --- Requests ------------------------------------------------------------------------------

TEST(HttpClientRequest, SendsExactBytes) {
    const std::string user(300, 'u');
    const std::string password(300, 'p');
    const std::string credentials = user + ":" + password;
    const struct {
        const char* what;
        const char* path;
        const char* userAgent;
        const char* from;
        std::string userName;
        std::string password;
        bool get;
        const char* body;
        std::string expected;  // after the Host line
    } kCases[] = {
        {"get", "/a?b=1", "U", "", "", "", true, "", "Accept: */*\r\nUser-Agent: U\r\n\r\n"},
        {"post", "/p", "", "me@x", "", "", false, "a=b",
         "Accept: */*\r\nFrom: me@x\r\nContent-length: 3\r\n\r\na=b"},
        {"user only", "/", "", "", "ann", "", true, "", "Accept: */*\r\n\r\n"},
        {"password only", "/", "", "", "", "pw", true, "", "Accept: */*\r\n\r\n"},
        {"credentials", "/", "", "", "Aladdin", "open sesame", true, "",
         "Accept: */*\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"},
        {"long credentials", "/", "", "", user, password, true, "",
         "Accept: */*\r\nAuthorization: Basic " +
             EncodeBase64Line(credentials.data(), credentials.size()) + "\r\n\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Peer peer = Peer::Replying("HTTP/1.0 200 OK\r\n\r\n");
        ASSERT_FALSE(peer.Port().empty());
        HttpClient client(0);
        ASSERT_EQ(client.SendRequest("127.0.0.1", peer.Port().c_str(), c.path, c.userAgent, c.from,
                                     c.userName.c_str(), c.password.c_str(), c.get, c.body),
                  kHttpOk);
        CText out;
        ASSERT_EQ(client.ReadResponse(&out, 0, false), kHttpOk);
        EXPECT_EQ(peer.Request(0), std::string(c.get ? "GET " : "POST ") + c.path +
                                       " HTTP/1.0\r\nHost: 127.0.0.1:" + peer.Port() + "\r\n" +
                                       c.expected);
    }
}

TEST(HttpClientRequest, RefusesLineBreaksBeforeConnecting) {
    Peer peer = Peer::Replying("HTTP/1.0 200 OK\r\n\r\n");
    const std::string port = peer.Port();
    const char* fields[7] = {"127.0.0.1", port.c_str(), "/", "agent", "from", "user", "pw"};
    for (int field = 0; field < 7; ++field) {
        for (const char* injected : {"\r\nX-Injected: 1", "\nX: 1", "a\rb"}) {
            SCOPED_TRACE(std::to_string(field) + ": " + injected);
            const char* texts[7];
            std::copy(std::begin(fields), std::end(fields), texts);
            const std::string bad = std::string(fields[field]) + injected;
            texts[field] = bad.c_str();
            HttpClient client(0);
            errno = 0;
            EXPECT_EQ(client.SendRequest(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                         texts[6], true, ""),
                      kHttpFailed);
            EXPECT_EQ(errno, EINVAL);
        }
    }
    // The peer takes one connection: the first one it sees must be this clean request.
    const Fetch clean = Get(nullptr, port, "/clean", false);
    ASSERT_EQ(clean.sent, kHttpOk);
    EXPECT_EQ(peer.Request(0).rfind("GET /clean HTTP/1.0\r\n", 0), 0u) << peer.Request(0);
}

TEST(HttpClientRequest, FailsWithoutHostOrListener) {
    HttpClient client(0);
    EXPECT_EQ(client.SendRequest("", "80", "/", "", "", "", "", true, ""), kHttpFailed);
    EXPECT_EQ(client.SendRequest(nullptr, "80", "/", "", "", "", "", true, ""), kHttpFailed);

    // A port nobody listens on: bound, never listened to, then freed.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    const std::string port = std::to_string(ntohs(address.sin_port));
    EXPECT_EQ(client.SendRequest("127.0.0.1", port.c_str(), "/", "", "", "", "", true, ""),
              kHttpFailed);
    CText out("unchanged");
    EXPECT_EQ(client.ReadResponse(&out, 0, false), kHttpFailed);
    EXPECT_EQ(Str(out), "unchanged");
}

// --- Responses -----------------------------------------------------------------------------

TEST(HttpClientResponse, GivesBodyOrDocument) {
    const std::string big(200000, 'b');  // well past one socket buffer
    const struct {
        const char* what;
        std::string reply;
        std::string body;
        std::string summary;
    } kCases[] = {
        {"crlf", "HTTP/1.0 200 OK\r\nServer: peer\r\n\r\n<p>hi</p>", "<p>hi</p>",
         "200|OK Server=peer BODY=<p>hi</p>"},
        {"lf only", "HTTP/1.0 404 Not Found\nA: b\n\nmissing", "missing",
         "404|Not Found A=b BODY=missing"},
        {"no blank line", "HTTP/1.0 200 OK\r\nA: b\r\n", "", "200|OK A=b"},
        {"long body", "HTTP/1.0 200 OK\r\n\r\n" + big, big, "200|OK BODY=" + big},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Peer peer = Peer::Replying(c.reply, 2);
        const Fetch body = Get(nullptr, peer.Port(), "/", false);
        ASSERT_EQ(body.read, kHttpOk);
        EXPECT_TRUE(body.text == c.body)
            << body.text.size() << " bytes: " << body.text.substr(0, 80);
        const Fetch document = Get(nullptr, peer.Port(), "/", true);
        ASSERT_EQ(document.read, kHttpOk);
        const std::string summary = SummaryOfSerialised(document.text);
        EXPECT_TRUE(summary == c.summary) << summary.substr(0, 200);
        EXPECT_TRUE(XmllintAccepts(document.text));
    }
}

TEST(HttpClientResponse, PeerClosingAtOnceGivesEmptyText) {
    Peer peer({"--close"}, 2);
    const Fetch body = Get(nullptr, peer.Port(), "/", false);
    ASSERT_EQ(body.read, kHttpOk);
    EXPECT_EQ(body.text, "");
    const Fetch document = Get(nullptr, peer.Port(), "/", true);
    ASSERT_EQ(document.read, kHttpOk);
    EXPECT_EQ(SummaryOfSerialised(document.text), "|");
}

TEST(HttpClientResponse, RefusesOversizedHeaderBlock) {
    std::string reply = "HTTP/1.0 200 OK\r\n";
    while (reply.size() < 70000) {
        reply += "X-Filler: " + std::string(100, 'f') + "\r\n";
    }
    reply += "\r\nbody";
    Peer peer = Peer::Replying(reply);
    const Fetch fetch = Get(nullptr, peer.Port(), "/", false);
    EXPECT_EQ(fetch.read, kHttpFailed);
    EXPECT_EQ(fetch.readErrno, EMSGSIZE);
    EXPECT_TRUE(fetch.text == "unchanged") << fetch.text.size() << " bytes returned";
}

TEST(HttpClientResponse, ReadLimitCoversHeaderAndBody) {
    const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
    TestServerContext context;
    context.SetConfig("urlReadLimit", "1000");
    for (const size_t bodySize : {size_t(1000) - header.size(), size_t(1001) - header.size()}) {
        SCOPED_TRACE(bodySize);
        const bool fits = header.size() + bodySize <= 1000;
        Peer peer = Peer::Replying(header + std::string(bodySize, 'z'), 2);
        for (const bool document : {false, true}) {
            const Fetch fetch = Get(&context, peer.Port(), "/", document);
            EXPECT_EQ(fetch.read, fits ? kHttpOk : kHttpFailed);
            if (fits) {
                EXPECT_EQ(document ? SummaryOfSerialised(fetch.text) : fetch.text,
                          document ? "200|OK BODY=" + std::string(bodySize, 'z')
                                   : std::string(bodySize, 'z'));
            } else {
                EXPECT_EQ(fetch.readErrno, EMSGSIZE);
                EXPECT_EQ(fetch.text, "unchanged");
            }
        }
    }
}

TEST(HttpClientResponse, BodyFarAboveLimitFailsInBoundedMemory) {
    constexpr long kLimit = 1 << 20;
    constexpr long kSent = 64L << 20;
    TestServerContext context;
    context.SetConfig("urlReadLimit", std::to_string(kLimit).c_str());
    Peer peer({"--body-bytes", std::to_string(kSent)});
    ASSERT_TRUE(ResetPeakResident());
    const long before = PeakResidentBytes();
    const Fetch fetch = Get(&context, peer.Port(), "/", false);
    const long peak = PeakResidentBytes();
    EXPECT_EQ(fetch.read, kHttpFailed);
    EXPECT_EQ(fetch.readErrno, EMSGSIZE);
    EXPECT_TRUE(fetch.text == "unchanged") << fetch.text.size() << " bytes returned";
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 16 * kLimit) << "the response grew beyond its limit";
}

TEST(HttpClientResponse, SilentPeerTimesOut) {
    TestServerContext context;
    context.SetConfig("urlReadTimeout", "1");
    Peer peer({"--silent"}, 2);
    // The wait for the first byte is the caller's.
    const Fetch waited = Get(&context, peer.Port(), "/", false, 100000);
    EXPECT_EQ(waited.read, kHttpNothingToRead);
    // Without it the read time-out of the settings ends the read.
    const Fetch read = Get(&context, peer.Port(), "/", false);
    EXPECT_EQ(read.read, kHttpFailed);
    EXPECT_EQ(read.readErrno, ETIMEDOUT);
    EXPECT_EQ(read.text, "unchanged");
}

// --- The fetch limit -----------------------------------------------------------------------

TEST(HttpClientLimit, RefusesOnlyWhenSwitchedOnAndReached) {
    TestServerContext context;
    const uint32_t others = HttpClient::GetLiveCount();
    HttpClient first(others + 3);
    HttpClient second(0);
    first.SetServerContext(&context);
    // An empty host fails at once, so -1 tells that the limit let the request through.
    auto send = [&first]() { return first.SendRequest("", "80", "/", "", "", "", "", true, ""); };
    CText out;
    for (const char* on : {"true", "TRUE"}) {
        SCOPED_TRACE(on);
        context.SetConfig("limitUrlThreads", on);
        EXPECT_EQ(send(), kHttpFailed);  // two live clients of three
        {
            HttpClient third(0);
            EXPECT_EQ(send(), kHttpLimitReached);
            EXPECT_EQ(first.ReadResponse(&out, 0, false), kHttpLimitReached);
            HttpClient::CountOut();
            EXPECT_EQ(send(), kHttpFailed);
            HttpClient::CountIn();
        }
        EXPECT_EQ(send(), kHttpFailed);
    }
    HttpClient third(0);
    context.SetConfig("limitUrlThreads", "yes");
    EXPECT_EQ(send(), kHttpFailed);
    context.SetConfig("limitUrlThreads", "true");
    first.SetServerContext(nullptr);
    EXPECT_EQ(send(), kHttpFailed);
    first.SetServerContext(&context);
    EXPECT_EQ(send(), kHttpLimitReached);
}

TEST(HttpClientLimit, CountsLiveClients) {
    const uint32_t before = HttpClient::GetLiveCount();
    {
        HttpClient a(0);
        HttpClient b(0);
        EXPECT_EQ(HttpClient::GetLiveCount(), before + 2);
        HttpClient::CountOut();
        EXPECT_EQ(HttpClient::GetLiveCount(), before + 1);
        HttpClient::CountIn();
    }
    EXPECT_EQ(HttpClient::GetLiveCount(), before);
}

// --- Settings ------------------------------------------------------------------------------

TEST(UrlSettings, FallBackToDefaultsUnlessNumbers) {
    constexpr uint32_t kDefault = 1;  // a marker: the setting's default is expected
    const struct {
        const char* value;  // null: not set
        uint32_t expected;
    } kCases[] = {{nullptr, kDefault}, {"", kDefault},   {"abc", kDefault},
                  {"12x", kDefault},   {"-5", kDefault}, {"7", 7},
                  {" 9 ", 9},          {"0", 0},         {"99999999999", 0xFFFFFFFF}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        TestServerContext context;
        for (const char* name :
             {"urlThreadLimit", "urlReadLimit", "urlConnectTimeout", "urlReadTimeout"}) {
            if (c.value != nullptr) {
                context.SetConfig(name, c.value);
            }
        }
        auto expected = [&c](uint32_t fallback) {
            return c.expected == kDefault ? fallback : c.expected;
        };
        EXPECT_EQ(context.GetUrlThreadLimit(), expected(20));
        EXPECT_EQ(context.GetUrlReadLimit(), expected(16777216));
        EXPECT_EQ(context.GetUrlConnectTimeout(), expected(30));
        EXPECT_EQ(context.GetUrlReadTimeout(), expected(60));
    }
    TestServerContext context;
    CText file("stale");
    context.GetUrlTrustedCAFile(&file);
    EXPECT_EQ(Str(file), "");
    context.SetConfig("urlTrustedCAFile", "/etc/ca.pem");
    context.GetUrlTrustedCAFile(&file);
    EXPECT_EQ(Str(file), "/etc/ca.pem");
}

// --- A real server -------------------------------------------------------------------------

TEST(HttpClientServer, FetchesFilesFromPythonHttpServer) {
    const std::string folder = MakeTempDir("site");
    std::string page;
    for (int line = 0; page.size() < 300000; ++line) {
        page += "<p>line " + std::to_string(line) + " & more ]]> text</p>\n";
    }
    const std::string small = "plain text\r\nwith two lines";
    ASSERT_TRUE(WriteFile(folder + "/page.html", page));
    ASSERT_TRUE(WriteFile(folder + "/small.txt", small));
    ServerProcess server(
        {kPython, "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, "0"},
        true);
    const size_t at = server.FirstLine().find(" port ");
    ASSERT_NE(at, std::string::npos) << server.FirstLine();
    const std::string port = std::to_string(std::atoi(server.FirstLine().c_str() + at + 6));

    for (const auto& [path, content] :
         {std::pair<const char*, std::string>{"/page.html", page}, {"/small.txt", small}}) {
        SCOPED_TRACE(path);
        const Fetch body = Get(nullptr, port, path, false);
        ASSERT_EQ(body.read, kHttpOk);
        EXPECT_TRUE(body.text == content) << "body of " << body.text.size() << " bytes";
        const Fetch document = Get(nullptr, port, path, true);
        ASSERT_EQ(document.read, kHttpOk);
        EXPECT_TRUE(XmllintAccepts(document.text));
        std::string parsed = content;
        for (size_t cr = parsed.find('\r'); cr != std::string::npos; cr = parsed.find('\r')) {
            parsed.erase(cr, 1);
        }
        const std::string summary = SummaryOfSerialised(document.text);
        EXPECT_EQ(summary.rfind("200|OK ", 0), 0u) << summary.substr(0, 200);
        EXPECT_NE(summary.find(" Content-Length=" + std::to_string(content.size()) + " "),
                  std::string::npos);
        const std::string bodyMark = " BODY=";
        ASSERT_NE(summary.find(bodyMark), std::string::npos);
        EXPECT_TRUE(summary.substr(summary.find(bodyMark) + bodyMark.size()) == parsed);
    }
    const Fetch missing = Get(nullptr, port, "/missing", true);
    ASSERT_EQ(missing.read, kHttpOk);
    EXPECT_EQ(SummaryOfSerialised(missing.text).rfind("404|File not found ", 0), 0u);
}

}  // namespace
}  // namespace http_client_test
