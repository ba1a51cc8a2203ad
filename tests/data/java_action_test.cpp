// The Java action on the engine's road: a real request over the test server context, the
// action's data source and generator made by the installed data access, and a loopback
// stand-in Java server (scripts/java_server_peer.py, with its own encoder) that records the
// bytes it got and answers as each test tells it.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/data_access.h"
#include "data/java_data_source.h"
#include "data/java_query_generator.h"
#include "engine/query_thread.h"
#include "engine/server_string_table.h"
#include "engine/variable.h"
#include "model/java_action.h"
#include "support/array_rows.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/test_peers.h"
#include "support/test_server_context.h"
#include "support/text_string.h"
#include "test_data_source.h"
#include "closed_port.h"

namespace java_action_test {
namespace {

using corvane::test::ArrayRows;
using corvane::test::ArrayRowTexts;
using corvane::test::ServerProcess;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// Packs a number as four bytes, lowest first, the way the expected request spells its integers:
// Int(258) is 02 01 00 00. Building from a brace list of characters keeps zero bytes in the string
// instead of ending it there.
std::string Int(uint32_t value) {
    return std::string{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                       static_cast<char>((value >> 16) & 0xff),
                       static_cast<char>((value >> 24) & 0xff)};
}

using corvane::test::ClosedPort;

// What one Run left behind, copied out because the source and generator are destroyed when Run
// returns. The two connection flags are taken after Execute and after the fetch, so a test can
// tell which of them closed the connection.
struct Outcome {
    int16_t executed = 0;
    ArrayRowTexts rows;
    std::vector<TErrorRecord> errors;
    bool connectedAfterExecute = false;
    bool connectedAtEnd = false;
    std::string errorText;  // the source's own copy, not cut to a record's room
};

// A test calls StartPeer to set the answer and the action's port, then Run, and Recorded when the
// sent bytes matter. The server context, request and action live for the whole test, so a loop
// over cases must reset what an earlier case left in them.
class JavaActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!corvane::test::HavePython()) {
            GTEST_SKIP() << "python3 is needed for the stand-in Java server";
        }
        InstallServerStringTables();
        InstallDataAccess();
        // Lets the tests put ECHO tags into action fields and see them expanded. The handler is
        // not tied to this fixture, so the earlier one is kept for TearDown to put back.
        previous_ = SetUnmappedTagHandler(corvane::test::EchoTag);
        folder_ = corvane::test::MakeTempDir("java");
        action_.type = kJavaTypeClass;
        action_.className.AssignString("/apps/Hello");
        action_.host.AssignString("127.0.0.1");
    }
    void TearDown() override {
        SetUnmappedTagHandler(previous_);
        // The limit is static, so the value that FailuresBecomeRecords sets would otherwise still
        // hold in the tests after it.
        Socket::SetWaitLimit(Socket::kDefaultWaitLimit);
    }

    // Starts the stand-in with an answer (its options) and points the action at it.
    void StartPeer(const std::vector<std::string>& answer) {
        std::vector<std::string> argv = {corvane::test::kPython,
                                         corvane::test::ScriptsFolder() + "/java_server_peer.py",
                                         folder_ + "/request"};
        argv.insert(argv.end(), answer.begin(), answer.end());
        peer_ = std::make_unique<ServerProcess>(argv);
        ASSERT_GT(peer_->Port(), 0);
        action_.port.AssignString(peer_->FirstLine().c_str());
    }
    // The request bytes the stand-in recorded; it writes them once the request has ended.
    std::string Recorded() {
        const std::string path = folder_ + "/request";
        // Bounded only so that a stand-in that never writes fails the test instead of hanging.
        for (int i = 0; i < 30000 && access(path.c_str(), F_OK) != 0; ++i) {
            usleep(1000);
        }
        peer_.reset();
        return corvane::test::ReadFile(path);
    }

    // Makes the calls in the order they depend on: the source, the generator that is given that
    // source, Generate, Execute, then FetchInto. The fetch is made even when Execute failed, so
    // the failure tests also see that no rows come and that the connection is closed at the end.
    // An itemBufferSize of 0 keeps the source's own size.
    Outcome Run(uint32_t itemBufferSize = 0) {
        Outcome outcome;
        // Declared before the generator, which is handed its raw pointer, so the generator is
        // destroyed first.
        std::unique_ptr<IDataSource> source(action_.CreateDataSource(&request_));
        auto* java = dynamic_cast<TJavaDataSource*>(source.get());
        EXPECT_NE(java, nullptr);
        if (java == nullptr) {
            return outcome;
        }
        if (itemBufferSize != 0) {
            java->SetItemBufferSize(itemBufferSize);
        }
        std::unique_ptr<TQueryGenerator> generator(
            action_.CreateQueryGenerator(&request_, source.get()));
        EXPECT_NE(generator, nullptr);
        generator->Generate();
        outcome.executed = generator->Execute();
        outcome.connectedAfterExecute = java->IsConnected();
        // Read before the fetch so that the text belongs to Execute. The second read further down
        // fills it only when Execute left none, which is where a fetch failure's text comes from.
        outcome.errorText = Str(java->GetErrorText());
        Array array("resultSet", "LOC@1", &server_.local, 0, 0);
        generator->FetchInto(&array);
        outcome.rows = ArrayRows(array, 1);
        outcome.connectedAtEnd = java->IsConnected();
        if (outcome.errorText.empty()) {
            outcome.errorText = Str(java->GetErrorText());
        }
        for (uint32_t i = 0; i < request_.GetErrors().GetCount(); ++i) {
            outcome.errors.push_back(*request_.GetErrors().ElementAt(i));
        }
        return outcome;
    }

    // The data source's record, which comes before the request's -101.
    static std::pair<std::string, std::string> FirstRecord(const Outcome& outcome) {
        for (const TErrorRecord& record : outcome.errors) {
            if (record.errorClass == 1) {
                return {Str(record.message1), Str(record.message2)};
            }
        }
        return {};
    }

    // Declared first because request_ is built with its address; members are built in declaration
    // order and destroyed in reverse.
    TestServerContext server_;
    TestRequest request_{&server_};
    TJavaQuerySpecification action_;
    std::string folder_;
    std::unique_ptr<ServerProcess> peer_;

private:
    CustomTagHandler previous_ = nullptr;
};

// Compares the request byte for byte. After the path comes one count byte, then each argument as a
// length and its characters: for a and bc that is 02, 01 00 00 00 61, 02 00 00 00 62 63. The count
// bytes are built with an explicit length of 1, since the literal \x00 without it would make an
// empty string.
TEST_F(JavaActionTest, SendsTheRequestBytes) {
    const struct {
        const char* name;
        uint32_t type;
        std::vector<const char*> arguments;
        std::string after;  // what follows the path
    } cases[] = {
        {"a class with two arguments",
         kJavaTypeClass,
         {"a", "bc"},
         std::string("\x02", 1) + Int(1) + "a" + Int(2) + "bc"},
        {"a bean without arguments", kJavaTypeBean, {}, std::string("\x00", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        // Recorded takes the file's existence as its sign to go on, so a file left by the previous
        // case would be read as this case's request.
        std::remove((folder_ + "/request").c_str());
        StartPeer({"--table", "[]"});
        action_.type = c.type;
        action_.arguments.DeleteAll();
        for (const char* argument : c.arguments) {
            action_.AppendArgument(CText(argument));
        }
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.executed, 0);
        const std::string path = "/apps/Hello";
        const std::string expected = Int(258) + '\x01' + Int(258) + '\x02' +
                                     static_cast<char>(c.type == kJavaTypeBean ? 10 : 11) +
                                     Int(static_cast<uint32_t>(path.size())) + path + c.after;
        EXPECT_EQ(Recorded(), expected);
    }
}

TEST_F(JavaActionTest, TheTableBecomesRows) {
    StartPeer({"--table", R"([["a", "", "c"], ["d", "e", "f"]])"});
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.executed, 0);
    EXPECT_EQ(outcome.rows, (ArrayRowTexts{{"a", "", "c"}, {"d", "e", "f"}}));
    EXPECT_TRUE(outcome.errors.empty());
    EXPECT_FALSE(outcome.connectedAtEnd) << "the fetch past the last row closes the connection";
}

// An item buffer of 8 holds seven characters and the terminator, so the 20-letter value comes back
// as abcdefg. The other 13 letters still have to be read from the stream; left there, they would
// be taken for the length and text of the next value.
TEST_F(JavaActionTest, AValueLongerThanTheBufferIsCutAndTheStreamKeptInStep) {
    StartPeer({"--table", R"([["abcdefghijklmnopqrst", "next"], ["x", "y"]])"});
    const Outcome outcome = Run(8);
    EXPECT_EQ(outcome.rows, (ArrayRowTexts{{"abcdefg", "next"}, {"x", "y"}}));
}

TEST_F(JavaActionTest, FailuresBecomeRecords) {
    const std::string longText(600, 'n');
    // The cases show the order in which an answer is read: the number 258, a byte that is 100 for
    // success or 0 for refusal, then the row and column counts, or the length and text of the
    // refusal. A refusal is a well-formed answer, so the connection is still open after Execute. A
    // wrong number, a negative count or length, or a stream that stops closes it at once.
    const struct {
        const char* name;
        std::vector<std::string> answer;
        std::string message;
        std::string detail;
        bool openAfterExecute;
        std::string errorText;  // the source's text, when it differs from the detail
    } cases[] = {
        {"a refusal",
         {"--nack", "no such bean"},
         "A Java server error has occurred.",
         "no such bean",
         true,
         ""},
        {"a refusal over 511 bytes is cut",
         {"--nack", longText},
         "A Java server error has occurred.",
         longText.substr(0, kErrorTextCapacity - 1),
         true,
         longText.substr(0, 511)},
        {"a wrong magic",
         {"--items", R"([["int", 259], ["byte", 100]])"},
         "Error communicating with Java server.",
         "Invalid magic number.",
         false,
         ""},
        {"a silent server",
         {"--silent"},
         "Error communicating with Java server.",
         "Unable to receive magic number.",
         false,
         ""},
        {"a negative row count",
         {"--items", R"([["int", 258], ["byte", 100], ["int", -5], ["int", 1]])"},
         "Error communicating with Java server.",
         "Unable to receive number of rows.",
         false,
         ""},
        {"a negative column count",
         {"--items", R"([["int", 258], ["byte", 100], ["int", 1], ["int", -1]])"},
         "Error communicating with Java server.",
         "Unable to receive number of column.",
         false,
         ""},
        {"a negative refusal length",
         {"--items", R"([["int", 258], ["byte", 0], ["int", -1]])"},
         "Error communicating with Java server.",
         "Unable to receive length of error message.",
         false,
         ""},
        {"a stream broken inside the head",
         {"--items", R"([["int", 258]])", "--then-close"},
         "Error communicating with Java server.",
         "Unable to receive ACK/NACK.",
         false,
         ""},
    };
    // A silent server ends at the socket's wait limit instead of holding the request.
    Socket::SetWaitLimit(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        StartPeer(c.answer);
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.executed, kDataSourceGeneralError);
        EXPECT_EQ(FirstRecord(outcome), std::make_pair(c.message, c.detail));
        EXPECT_EQ(outcome.connectedAfterExecute, c.openAfterExecute);
        EXPECT_FALSE(outcome.connectedAtEnd);
        EXPECT_TRUE(outcome.rows.empty());
        // An empty errorText in a case means no check, not an expected empty text.
        if (!c.errorText.empty()) {
            EXPECT_EQ(outcome.errorText, c.errorText);
        }
    }
}

// Both answers have a sound head, so Execute returns 0 and the error comes up in FetchInto. In the
// first, two rows of one column are promised and the second row's value has the length -7; in the
// second, a value of 10 bytes is announced and 3 are sent.
TEST_F(JavaActionTest, FetchFailuresBecomeRecords) {
    const struct {
        const char* name;
        std::string items;
        std::string detail;
        ArrayRowTexts rows;
    } cases[] = {
        {"a negative value length",
         R"([["int", 258], ["byte", 100], ["int", 2], ["int", 1], ["text", "a"], ["int", -7]])",
         "Unable to receive length of column data.",
         {{"a"}}},
        {"a value cut short",
         R"([["int", 258], ["byte", 100], ["int", 1], ["int", 1], ["int", 10], ["fill", 3]])",
         "Unable to receive column value.",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        StartPeer({"--items", c.items, "--then-close"});
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.executed, 0);
        EXPECT_EQ(FirstRecord(outcome),
                  std::make_pair(std::string("Error communicating with Java server."), c.detail));
        EXPECT_FALSE(outcome.connectedAtEnd);
    }
}

TEST_F(JavaActionTest, ConnectionFailuresBecomeRecords) {
    const struct {
        const char* name;
        std::string host;
    } cases[] = {
        {"a refused connection", "127.0.0.1"},
        {"a host text that expands to nothing", "<@ECHO VALUE=''>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        action_.host.AssignString(c.host.c_str());
        action_.port.AssignString(std::to_string(ClosedPort()).c_str());
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.executed, kDataSourceGeneralError);
        EXPECT_EQ(FirstRecord(outcome).first, "Could not connect to Java server.");
    }
}

TEST_F(JavaActionTest, MoreArgumentsThanTheCountCanSayAreRefusedBeforeTheCount) {
    StartPeer({"--table", "[]"});
    for (int i = 0; i < 256; ++i) {
        action_.AppendArgument(CText("v"));
    }
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.executed, kDataSourceGeneralError);
    EXPECT_EQ(FirstRecord(outcome), std::make_pair(std::string("Error communicating with Java "
                                                               "server."),
                                                   std::string("Unable to send argument number.")));
    const std::string path = "/apps/Hello";
    EXPECT_EQ(Recorded(), Int(258) + '\x01' + Int(258) + '\x02' + '\x0b' +
                              Int(static_cast<uint32_t>(path.size())) + path)
        << "no count byte may follow the path";
}

// Builds the source and generator itself instead of calling Run, because it looks at the generator
// between Generate and Execute. An empty switch counts as on and capitals make no difference, but
// both switches must allow the action: external off stops it although java is ON.
TEST_F(JavaActionTest, SwitchesAndExpansion) {
    const struct {
        const char* name;
        const char* javaSwitch;
        const char* externalSwitch;
        bool runs;
    } cases[] = {
        {"both empty", "", "", true},
        {"java ON in capitals", "ON", "", true},
        {"external off", "ON", "off", false},
        {"java no", "no", "", false},
    };
    // Covers an argument made wholly by a tag, plain text, and a tag with text right after it,
    // where th and ree join to three. The class path is expanded the same way.
    action_.AppendArgument(CText("<@ECHO VALUE=one>"));
    action_.AppendArgument(CText("two"));
    action_.AppendArgument(CText("<@ECHO VALUE=th>ree"));
    action_.className.AssignString("<@ECHO VALUE=/apps>/Hello");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        server_.SetConfig("javaSwitch", c.javaSwitch);
        server_.SetConfig("externalSwitch", c.externalSwitch);
        StartPeer({"--table", "[]"});
        std::unique_ptr<IDataSource> source(action_.CreateDataSource(&request_));
        std::unique_ptr<TQueryGenerator> generator(
            action_.CreateQueryGenerator(&request_, source.get()));
        auto* java = dynamic_cast<TJavaQueryGenerator*>(generator.get());
        ASSERT_NE(java, nullptr);
        java->Generate();
        if (!c.runs) {
            ASSERT_GE(request_.GetErrorCount(), 1);
            const TErrorRecord* record = request_.GetErrors().ElementAt(0);
            EXPECT_EQ(record->number1, -401);
            EXPECT_EQ(Str(record->message1),
                      "This feature has been disabled by the administrator.");
            EXPECT_NE(Str(record->message2).find("Java action is not available"),
                      std::string::npos);
            // A disabled action leaves the argument list empty, and the case ends here without
            // Execute.
            EXPECT_EQ(java->GetArguments().GetCount(), 0u);
            continue;
        }
        EXPECT_EQ(request_.GetErrorCount(), 0);
        EXPECT_EQ(Str(java->GetTargetPath()), "/apps/Hello");
        ASSERT_EQ(java->GetArguments().GetCount(), 3u);
        EXPECT_STREQ(java->GetArguments().GetArgument(0), "one");
        EXPECT_STREQ(java->GetArguments().GetArgument(1), "two");
        EXPECT_STREQ(java->GetArguments().GetArgument(2), "three");
        EXPECT_EQ(java->Execute(), 0);
    }
}

// Needs neither python3 nor a request, so it is a plain TEST with null pointers. A source that has
// sent nothing gives a general error when asked for its last record, and its fetch says there is
// no data instead of failing.
TEST(JavaDataSourceTest, WithoutARequestSentThereIsNoRecordAndNoRow) {
    TJavaDataSource source(nullptr, nullptr, nullptr);
    TErrorRecord record;
    EXPECT_EQ(source.GetLastError(&record), kDataSourceGeneralError) << "nothing recorded yet";
    EXPECT_EQ(source.FetchResults(), kDataSourceNoData);
}

}  // namespace
}  // namespace java_action_test
