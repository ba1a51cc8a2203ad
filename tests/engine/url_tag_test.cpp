// @URL through the real expansion against the loopback peer of scripts/, which records the
// request bytes it reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/page_harness.h"
#include "support/test_peers.h"

namespace {

using corvane::test::ErrorList;
using corvane::test::PageHarness;
using corvane::test::ServerProcess;

class UrlTag : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(corvane::test::HavePython()); }

    // A peer for one connection that answers with the reply.
    std::unique_ptr<ServerProcess> Peer(const std::string& reply) {
        folder_ = corvane::test::MakeTempDir("urltag");
        EXPECT_TRUE(corvane::test::WriteFile(folder_ + "/reply", reply));
        auto peer = std::make_unique<ServerProcess>(std::vector<std::string>{
            corvane::test::kPython, corvane::test::ScriptsFolder() + "/http_peer.py", "--record",
            folder_ + "/request", "--connections", "1", "--reply", folder_ + "/reply"});
        EXPECT_NE(peer->Port(), 0);
        return peer;
    }
    std::string Recorded() const { return corvane::test::ReadFile(folder_ + "/request.0"); }
    // The recorded body read back by urllib.parse.parse_qsl, one "name=value" per line.
    std::string ParsedBody() const {
        std::string out;
        EXPECT_EQ(corvane::test::RunCommand(
                      std::string(corvane::test::kPython) +
                          " -c \"import sys,urllib.parse\n"
                          "d=open(sys.argv[1],'rb').read().split(b'\\r\\n\\r\\n',1)[1].decode()\n"
                          "for n,v in urllib.parse.parse_qsl(d,keep_blank_values=True,"
                          "strict_parsing=True): print(n+'='+v)\" " +
                          folder_ + "/request.0",
                      &out),
                  0);
        return out;
    }

    std::string folder_;
};

TEST_F(UrlTag, GetReturnsTheBody) {
    auto peer = Peer("HTTP/1.0 200 OK\r\n\r\n<b>hi</b>");
    PageHarness page;
    CText text(
        ("<@URL 'http://127.0.0.1:" + peer->FirstLine() + "/p?q=1' USERAGENT=Agent>").c_str());
    page.Request().ExpandMetaTags(&text, {.encodeHtml = true});
    EXPECT_EQ(corvane::test::Str(text), "<b>hi</b>") << "the fetched page is not encoded";
    EXPECT_EQ(Recorded().rfind("GET /p?q=1 HTTP/1.0\r\n", 0), 0u) << Recorded();
    EXPECT_NE(Recorded().find("\r\nUser-Agent: Agent\r\n"), std::string::npos);
}

TEST_F(UrlTag, PostArgArrayRowsJoinThePostArgs) {
    auto peer = Peer("HTTP/1.0 200 OK\r\n\r\ndone");
    PageHarness page;
    page.SetArray("local", "form", {{"a", "1"}, {"b", ""}, {"c", "3"}});
    EXPECT_EQ(page.Expand("<@URL LOCATION=http://127.0.0.1:" + peer->FirstLine() +
                          "/f POSTARGS='x=9' POSTARGARRAY=form>"),
              "done");
    EXPECT_EQ(Recorded().rfind("POST /f HTTP/1.0\r\n", 0), 0u) << Recorded();
    EXPECT_EQ(Recorded().substr(Recorded().find("\r\n\r\n") + 4), "x=9&a=1&c=3");
    EXPECT_TRUE(page.Errors().empty());
}

TEST_F(UrlTag, PostArgArrayNamesAndValuesStayInTheirFields) {
    auto peer = Peer("HTTP/1.0 200 OK\r\n\r\n");
    PageHarness page;
    page.SetArray("local", "form",
                  {{"a&admin=1", "v=1 2+3"}, {"name", "%41&b"}, {"line", "x\r\ny"}});
    page.Expand("<@URL LOCATION=http://127.0.0.1:" + peer->FirstLine() + " POSTARGARRAY=form>");
    EXPECT_EQ(ParsedBody(), "a&admin=1=v=1 2+3\nname=%41&b\nline=x\r\ny\n");
}

TEST_F(UrlTag, LineBreaksNeverReachTheRequestHead) {
    for (const char* attributes :
         {"USERAGENT='a<@CRLF>X-Evil: 1'", "FROM='me<@CRLF>X-Evil: 1'", "x=1"}) {
        SCOPED_TRACE(attributes);
        auto peer = Peer("HTTP/1.0 200 OK\r\n\r\nreached");
        PageHarness page;
        std::string location = "http://127.0.0.1:" + peer->FirstLine() + "/p";
        if (std::string(attributes) == "x=1") {
            location += "<@CRLF>X-Evil: 1";
        }
        const std::string out =
            page.Expand("<@URL LOCATION='" + location + "' " + attributes + ">");
        EXPECT_NE(out.find(": unable to send data: "), std::string::npos) << out;
        EXPECT_EQ(out.find("reached"), std::string::npos);
        peer.reset();
        EXPECT_EQ(Recorded().find("X-Evil"), std::string::npos);
    }
}

TEST_F(UrlTag, ArrayErrorsAndMissingLocationFetchNothing) {
    const auto setup = [](PageHarness& page) {
        page.SetArray("local", "three", {{"a", "1", "x"}});
        page.SetArray("local", "two", {{"a", "1"}});
        page.SetVariable("local", "flat", "a=1");
    };
    const struct {
        std::string page;
        ErrorList errors;
    } cases[] = {
        {"<@URL http://127.0.0.1:1/ POSTARGARRAY=three>", {{-625, ""}}},
        {"<@URL http://127.0.0.1:1/ POSTARGARRAY=flat>", {{-614, "@URL"}}},
        {"<@URL http://127.0.0.1:1/ POSTARGARRAY=none>", {{-614, "@URL"}}},
        {"<@URL POSTARGARRAY=two>", {}},
        {"<@URL ''>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        setup(page);
        EXPECT_EQ(page.Expand(c.page), "");
        EXPECT_EQ(page.Errors(), c.errors);
    }
}

}  // namespace
