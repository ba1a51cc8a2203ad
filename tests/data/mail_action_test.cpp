// The Mail action on the engine's road: a real request over the test server context, the data
// source and generator made by the installed data access, a real SMTP server on the loopback
// (scripts/smtp_peer.py over aiosmtpd) that reads what arrived with Python's email package, and
// Python as the reference for dates and content types.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "closed_port.h"
#include "data/data_access.h"
#include "data/email_data_source.h"
#include "data/mail_query_generator.h"
#include "engine/file_stack.h"
#include "engine/query_thread.h"
#include "engine/server_string_table.h"
#include "engine/variable.h"
#include "engine/vocabulary.h"
#include "foundation/base64.h"
#include "model/mail_action.h"
#include "support/array_rows.h"
#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/test_peers.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace mail_action_test {
namespace {

using corvane::test::ArrayRows;
using corvane::test::ArrayRowTexts;
using corvane::test::ServerProcess;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// Runs a short Python program and returns what it printed, for comparison with the engine's
// result. The arguments arrive as sys.argv[1] onwards. The outcome of the command itself is not
// checked: a program that fails shows up as output that does not match.
std::string Python(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& environment = "") {
    // The program and the arguments are quoted for the shell, but the environment goes in front as
    // it is, so that the shell reads it as NAME=value assignments.
    std::string command =
        environment + " " + corvane::test::kPython + " -c " + corvane::test::Quoted(program);
    for (const std::string& argument : arguments) {
        command += " " + corvane::test::Quoted(argument);
    }
    std::string output;
    corvane::test::RunCommand(command, &output);
    // print ends its output with a line end, which would spoil the comparison.
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

using corvane::test::ClosedPort;

// The loop variable has to be unsigned: where plain char is signed, a byte such as 0xE9 is
// negative and would never compare as 0x80 or more.
bool IsAscii(const std::string& text) {
    for (unsigned char byte : text) {
        if (byte >= 0x80) {
            return false;
        }
    }
    return true;
}

// The list is rewritten in place to bare addresses in angle brackets, and the same addresses are
// collected as recipients. The cases fix the edges: a comma inside quotes does not split an entry,
// names and comments are dropped, empty entries vanish, and a quote that is never closed takes the
// rest of the text with it, leaving no address.
TEST(MailMessageTest, AddressListsKeepOnlyAddresses) {
    const struct {
        std::string text;
        std::string rewritten;
        std::vector<std::string> recipients;
    } cases[] = {
        {"a@x.test, b@x.test", "<a@x.test>,<b@x.test>", {"<a@x.test>", "<b@x.test>"}},
        {"\"Doe, Jane\" <jane@x.test> (home)", "<jane@x.test>", {"<jane@x.test>"}},
        {"Jane Doe <jane@x.test>, b@x.test",
         "<jane@x.test>,<b@x.test>",
         {"<jane@x.test>", "<b@x.test>"}},
        {"  ,  ", "", {}},
        {"\"unclosed <a@x.test>", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        std::vector<std::string> recipients;
        TEmailQueryGenerator::RewriteAddressList(&text, &recipients);
        EXPECT_EQ(text, c.rewritten);
        EXPECT_EQ(recipients, c.recipients);
    }
}

// The character set decides the form. Under us-ascii, in either case, lines are wrapped and
// leading dots doubled; under iso-8859-1 the body becomes quoted-printable. An empty wrap setting
// means 72 columns. With a wrap of 6, "aaa bbb ccc" fills up at "aaa bb", so the line ends after
// its last blank, which stays at its end.
TEST(MailMessageTest, BodiesAreWrappedOrQuotedPrintable) {
    const std::string letters(100, 'a');
    const struct {
        const char* name;
        std::string body;
        const char* charset;
        const char* wrap;
        std::string expected;
    } cases[] = {
        {"a long word is cut at 72", letters, "us-ascii", "",
         letters.substr(0, 72) + "\r\n" + letters.substr(72)},
        {"a line breaks after its last blank", "aaa bbb ccc", "US-ASCII", "6",
         "aaa \r\nbbb \r\nccc"},
        {"line ends become CR LF and dots are doubled", ".a\n.\r\nb", "us-ascii", "",
         "..a\r\n..\r\nb"},
        {"blanks and high bytes are escaped", "a b\xE9=", "iso-8859-1", "", "a=20b=E9=3D"},
        {"a soft break after 70 columns", letters, "iso-8859-1", "",
         letters.substr(0, 70) + "=\r\n" + letters.substr(70)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TEmailQueryGenerator::EncodeBody(c.body, c.charset, c.wrap), c.expected);
    }
}

// Checks the date text against Python for zones chosen for their offsets: some lie half an hour
// off the full hour, and Australia/Lord_Howe moves by only half an hour in summer. Code that
// assumes whole hours, or takes the winter offset in summer, fails here.
TEST(MailMessageTest, DatesCarryTheRealOffsetOfTheZone) {
    if (!corvane::test::HavePython()) {
        GTEST_SKIP() << "python3 is the reference";
    }
    const char* saved = std::getenv("TZ");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string previous = saved != nullptr ? saved : "";
    // Winter and summer moments.
    const std::time_t moments[] = {1797585300, 1781683200};
    for (const char* zone :
         {"UTC", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe", "America/St_Johns"}) {
        for (const std::time_t moment : moments) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(moment));
            setenv("TZ", zone, 1);
            // Makes the C library read the changed TZ before the date is formatted.
            tzset();
            const std::string text = TEmailQueryGenerator::FormatDate(moment);
            // Three results are printed: the difference in seconds, whether the offset is the
            // zone's own, and whether the names of the day and month agree. The second is needed
            // because a date written in the wrong zone can still name the right moment.
            const std::string read = Python(
                "import email.utils, sys, datetime, zoneinfo\n"
                "d = email.utils.parsedate_to_datetime(sys.argv[1])\n"
                "m = int(sys.argv[2])\n"
                "z = datetime.datetime.fromtimestamp(m, zoneinfo.ZoneInfo(sys.argv[3]))\n"
                "print(int(d.timestamp()) - m, d.utcoffset() == z.utcoffset(),"
                " d.strftime('%a %b') == z.strftime('%a %b'))",
                {text, std::to_string(moment), zone});
            EXPECT_EQ(read, "0 True True") << text;
        }
    }
    // TZ belongs to the whole process, so it is put back for the tests that follow. A variable
    // that was not set is removed, since an empty TZ would mean UTC and not the system's zone.
    if (saved != nullptr) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// Python reads the same system file and serves as the reference. An extension is matched without
// regard to case; one that is unknown, or whose type is longer than 64 characters, gets
// application/octet-stream.
TEST(MailMessageTest, ContentTypesComeFromTheMimeTypesFile) {
    if (!corvane::test::HavePython() || access("/etc/mime.types", R_OK) != 0) {
        GTEST_SKIP() << "python3 and /etc/mime.types are the reference";
    }
    for (const char* extension : {".pdf", ".PNG", ".txt", ".Html", ".tar", ".no-such-ext"}) {
        SCOPED_TRACE(extension);
        const std::string expected = Python(
            "import mimetypes, sys\n"
            "t = mimetypes.read_mime_types('/etc/mime.types').get(sys.argv[1].lower())\n"
            "print(t if t and len(t) <= 64 else 'application/octet-stream')",
            {extension});
        EXPECT_EQ(TEmailQueryGenerator::LookupContentType(extension), expected);
    }
    const std::string types = corvane::test::MakeTempDir("types") + "/mime.types";
    // A file with known edges: a comment line, a type of 11 + 60 = 71 characters, which is over
    // the limit of 64, and a type with two extensions, the second in capitals.
    corvane::test::WriteFile(types, "# comment\ntext/x-long" + std::string(60, 'x') +
                                        " lng\napplication/x-mine mine MINE2\n");
    EXPECT_EQ(TEmailQueryGenerator::LookupContentType(".LNG", types.c_str()),
              "application/octet-stream");
    // Found although it is the second extension on its line and is written there in capitals.
    EXPECT_EQ(TEmailQueryGenerator::LookupContentType(".mine2", types.c_str()),
              "application/x-mine");
    // A file name without an extension gets the general type.
    EXPECT_EQ(TEmailQueryGenerator::LookupContentType("", types.c_str()),
              "application/octet-stream");
}

// What one run of the action left behind. The value 1 in executed means that Execute was never
// called, because generating the message had already recorded an error. The three lists of record
// fields run in parallel, one entry for each record.
struct Outcome {
    int16_t executed = 1;
    ArrayRowTexts rows;
    std::vector<int32_t> errors;
    std::vector<std::string> texts;    // message1 of each record
    std::vector<std::string> details;  // message2 of each record
    std::string message;
};

// Gives the tests a private folder with two parts: app, which is the application's folder and
// holds the attachments, and records, where the SMTP peer writes what it received. The tests
// change the action's fields, start a peer with the options they need, call Run, and then read the
// peer's files back.
class MailActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!corvane::test::HavePython()) {
            // Skipping leaves SetUp and keeps the test body from running; TearDown still runs, so
            // it can only rely on what needs no setup.
            GTEST_SKIP() << "python3 with aiosmtpd is the SMTP server";
        }
        InstallServerStringTables();
        InstallDataAccess();
        base_ = corvane::test::MakeTempDir("mail");
        folder_ = base_ + "/app";
        records_ = base_ + "/records";
        std::filesystem::create_directories(folder_);
        std::filesystem::create_directories(records_);
        TFileStackRecord record;
        record.folder.AssignString(folder_.c_str());
        stack_.Push(record);
        request_.SetFileStack(&stack_);
        // The starting point for each test: a local server, a configured sender for actions that
        // name none, one recipient and a plain body. The port is missing here because it is known
        // only once StartPeer has run.
        server_.SetConfig("mailServer", "127.0.0.1");
        server_.SetConfig("mailDefaultFrom", "config@example.test");
        action_.to.AssignString("to@example.test");
        action_.characterSet.AssignString("us-ascii");
        action_.body.AssignString("Hello");
    }
    void TearDown() override {
        request_.SetFileStack(nullptr);
        // The reply wait is static and outlives the fixture, so a test that shortens it must not
        // leave it short for the next one.
        TEmailDataSource::SetReplyWait(60);
    }

    // Starts an SMTP peer with the given options and points the action at it; the first line the
    // peer prints is its port. A second call in one test replaces the first peer, while the
    // records folder stays the same, so a test that reads message 1 again has to remove the old
    // one.
    void StartPeer(std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {
            corvane::test::kPython, corvane::test::ScriptsFolder() + "/smtp_peer.py", records_};
        argv.insert(argv.end(), options.begin(), options.end());
        peer_ = std::make_unique<ServerProcess>(argv, true);
        ASSERT_GT(peer_->Port(), 0);
        server_.SetConfig("mailPort", peer_->FirstLine().c_str());
    }

    // Generates the message and, if that recorded no error, sends it and fetches the log of the
    // dialogue. Records left from an earlier run would keep the message from being sent, so a test
    // that calls this more than once clears the request's errors first.
    Outcome Run() {
        Outcome outcome;
        std::unique_ptr<IDataSource> source(action_.CreateDataSource(&request_));
        EXPECT_NE(dynamic_cast<TEmailDataSource*>(source.get()), nullptr);
        std::unique_ptr<TQueryGenerator> generator(
            action_.CreateQueryGenerator(&request_, source.get()));
        EXPECT_NE(generator, nullptr);
        if (generator == nullptr) {
            return outcome;
        }
        generator->Generate();
        // Taken before the sending is decided, so a test can also look at a message that was
        // refused or cut.
        outcome.message = static_cast<TEmailQueryGenerator*>(generator.get())->GetMessage();
        if (request_.GetErrorCount() == 0) {
            // The log is fetched whatever Execute returned, because the dialogue of a failed
            // sending is of interest too.
            outcome.executed = generator->Execute();
            Array array("resultSet", "LOC@1", &server_.local, 0, 0);
            generator->FetchInto(&array);
            outcome.rows = ArrayRows(array, 1);
        }
        for (uint32_t i = 0; i < request_.GetErrors().GetCount(); ++i) {
            outcome.errors.push_back(request_.GetErrors().ElementAt(i)->number1);
            outcome.texts.push_back(Str(request_.GetErrors().ElementAt(i)->message1));
            outcome.details.push_back(Str(request_.GetErrors().ElementAt(i)->message2));
        }
        return outcome;
    }

    // A file of what the server received with the numbered message.
    std::string Received(int number, const char* file) {
        // The peer numbers its messages from 1 and gives each a folder with files such as
        // envelope, headers, raw and body.
        return corvane::test::ReadFile(records_ + "/" + std::to_string(number) + "/" + file);
    }
    bool ReceivedAny() { return std::filesystem::exists(records_ + "/1"); }

    TestServerContext server_;
    TestRequest request_{&server_};
    TFileStack stack_;
    TEmailSpecification action_;
    std::string base_;
    std::string folder_;
    std::string records_;
    std::unique_ptr<ServerProcess> peer_;
};

TEST_F(MailActionTest, AMessageWithAttachmentsArrivesWhole) {
    StartPeer();
    std::string binary;
    for (int i = 0; i < 3000; ++i) {
        // The factor is odd, so the low byte goes through all 256 values in every 256 steps; the
        // attachment thus holds zeros, line ends and high bytes, which only a correct encoding
        // brings through.
        binary += static_cast<char>((i * 7919) & 0xff);
    }
    corvane::test::WriteFile(folder_ + "/data.bin", binary);
    // The name ends in capitals to test the lookup of the content type, and 57 bytes are exactly
    // one full line of base64.
    corvane::test::WriteFile(folder_ + "/report.PDF", std::string(57, 'r'));
    action_.from.AssignString("\"Jane Doe\" <jane@example.test>");
    action_.to.AssignString("a@example.test, b@example.test");
    action_.cc.AssignString("c@example.test");
    action_.bcc.AssignString("hidden@example.test");
    action_.subject.AssignString("Report");
    // A line with a lone dot would end the message on the wire, so it must be doubled by the
    // sender; the peer undoes this, and the body read back below has the single dot.
    action_.body.AssignString("line one\n.\nline three");
    action_.customHeader.AssignString("X-Custom: yes");
    action_.attachments.AddObject(new CText("data.bin"));
    // An empty name is passed over and takes no number: the PDF arrives as the second attachment.
    action_.attachments.AddObject(new CText(""));
    action_.attachments.AddObject(new CText("report.PDF"));
    const Outcome outcome = Run();
    ASSERT_EQ(outcome.executed, 0) << ::testing::PrintToString(outcome.details);
    EXPECT_TRUE(outcome.errors.empty());
    // The envelope lists the sender and then the recipients of To, CC and BCC in that order, as
    // bare addresses.
    EXPECT_EQ(Received(1, "envelope"),
              "jane@example.test\na@example.test\nb@example.test\nc@example.test\n"
              "hidden@example.test\n");
    const std::string headers = Received(1, "headers");
    EXPECT_NE(headers.find("From: Jane Doe <jane@example.test>\n"), std::string::npos);
    EXPECT_NE(headers.find("To: a@example.test, b@example.test\n"), std::string::npos);
    EXPECT_NE(headers.find("CC: c@example.test\n"), std::string::npos);
    EXPECT_NE(headers.find("X-Custom: yes\n"), std::string::npos);
    // The BCC recipient got the message, as the envelope shows, but must not be named in what the
    // others receive.
    EXPECT_EQ(headers.find("hidden"), std::string::npos);
    EXPECT_EQ(headers.find("Bcc"), std::string::npos);
    // The display name reaches the header as the action gave it.
    const std::string raw = Received(1, "raw");
    EXPECT_NE(raw.find("\r\nFrom: \"Jane Doe\" <jane@example.test>\r\n"), std::string::npos);
    EXPECT_EQ(Received(1, "body"), "line one\r\n.\r\nline three\r\n");
    EXPECT_EQ(Received(1, "attachment-1"), binary);
    EXPECT_EQ(Received(1, "attachment-1.name"), "data.bin");
    EXPECT_EQ(Received(1, "attachment-2"), std::string(57, 'r'));
    EXPECT_EQ(Received(1, "attachment-2.name"), "report.PDF");
    EXPECT_EQ(Received(1, "attachment-2.type"), "application/pdf");
    // 57 bytes make one line of 76 characters and its CR LF.
    const std::string line = EncodeBase64Line(std::string(57, 'r').data(), 57);
    ASSERT_EQ(line.size(), 76u);
    EXPECT_NE(raw.find("\r\n\r\n" + line + "\r\n\r\n--****XyZZy****--\r\n"), std::string::npos);
    ASSERT_FALSE(outcome.rows.empty());
    // rfind with position 0 only looks at the start, so this asks whether the row begins with the
    // server's greeting; the last row is checked for the answer to QUIT in the same way.
    EXPECT_EQ(outcome.rows.front()[0].rfind("220 ", 0), 0u);
    EXPECT_EQ(outcome.rows[2][0], "Command: MAIL FROM: <jane@example.test>\r\n");
    EXPECT_EQ(outcome.rows[4][0], "Command: RCPT TO: &lt;a@example.test&gt;\r\n");
    EXPECT_EQ(outcome.rows.back()[0].rfind("221 ", 0), 0u);
}

// A line end in an address field must stop the message while it is being generated: the record is
// -326 for the sender and -325 for a recipient list, and no message text is left behind. Where the
// sender is empty, the configured one is used, so the recipients alone cause the error.
TEST_F(MailActionTest, HeaderInjectionNeverReachesTheServer) {
    StartPeer();
    const struct {
        const char* name;
        const char* from;
        const char* to;
        const char* bcc;
        int32_t error;
    } cases[] = {
        {"a line end in the sender", "a@example.test\r\nBcc: evil@example.test", "to@x.test", "",
         -326},
        {"a line end in To", "", "to@x.test\nBcc: evil@example.test", "", -325},
        {"a line end in BCC", "", "to@x.test", "b@x.test\r\nRCPT TO:<evil@x.test>", -325},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        action_.from.AssignString(c.from);
        action_.to.AssignString(c.to);
        action_.bcc.AssignString(c.bcc);
        const Outcome outcome = Run();
        ASSERT_FALSE(outcome.errors.empty());
        EXPECT_EQ(outcome.errors.front(), c.error);
        EXPECT_TRUE(outcome.message.empty());
    }
    // Checked after the three cases together, since none of them may have left a message.
    EXPECT_FALSE(ReceivedAny());

    // A header line that begins with a dot would end the message early and make the rest
    // commands, were the dot not doubled.
    request_.ClearErrors();
    action_.from.Clear();
    action_.to.AssignString("to@x.test");
    action_.bcc.Clear();
    action_.characterSet.AssignString("iso-8859-1");
    action_.customHeader.AssignString("X-A: 1\r\n.RSET:\r\n.X: 2");
    EXPECT_EQ(Run().executed, 0);
    const std::string raw = Received(1, "raw");
    // The peer has taken the doubled dots away again, so the lines read back as they were typed.
    EXPECT_NE(raw.find("\r\nX-A: 1\r\n.RSET:\r\n.X: 2\r\n"), std::string::npos) << raw;
    // "Hello" and its line end are seven characters: the message ends with the body, and nothing
    // after the dotted lines was taken for a command.
    EXPECT_EQ(raw.substr(raw.size() - 7), "Hello\r\n");
    // Makes the next message number 1 again, so what is read below can't be this one.
    std::filesystem::remove_all(records_ + "/1");
    action_.characterSet.AssignString("us-ascii");
    action_.customHeader.Clear();

    // A subject's line ends become blanks.
    request_.ClearErrors();
    action_.from.Clear();
    action_.to.AssignString("to@x.test");
    action_.bcc.Clear();
    action_.subject.AssignString("Hi\r\nBcc: evil@example.test");
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.executed, 0);
    const std::string headers = Received(1, "headers");
    // The CR and the LF each become a blank, which gives two between "Hi" and "Bcc", and the text
    // stays part of the subject.
    EXPECT_NE(headers.find("Subject: Hi  Bcc: evil@example.test\n"), std::string::npos) << headers;
    EXPECT_EQ(Received(1, "envelope"), "config@example.test\nto@x.test\n");
}

// The custom header keeps the lines its author typed; what its tags bring adds no header and
// never ends the headers, whatever line ends it holds.
TEST_F(MailActionTest, TagsInTheCustomHeaderAddNoHeaderAndEndNoHeaders) {
    // The ARG tags below are only resolved with the server's vocabulary in place. The local object
    // frees it when the test is left, also when an ASSERT returns early.
    ServerVocabulary();
    struct Vocabulary {
        ~Vocabulary() { FreeServerVocabulary(); }
    } vocabulary;
    StartPeer();
    // The arguments hold the forms of line end a tag may bring: CR LF, an empty line, a lone LF
    // and a lone CR.
    request_.AddArg(CText("bcc"), CText("1\r\nBcc: someone@example.com"));
    request_.AddArg(CText("blank"), CText("X-A: 1\r\n\r\ntext"));
    request_.AddArg(CText("lone"), CText("3\nBcc: lf@example.com\rX-Cr: 4"));
    request_.AddArg(CText("empty"), CText(""));
    const struct {
        const char* name;
        const char* header;
        // A line end that comes from a tag turns into blanks, one for each character: CR LF gives
        // two, an empty line gives four, a lone CR or LF gives one. Line ends typed in the header
        // itself still separate lines, whichever of the three forms they have.
        std::vector<std::string> headers;  // lines the recipient's parser reads
    } cases[] = {
        {"a header after a line end", "X-A: <@ARG bcc>", {"X-A: 1  Bcc: someone@example.com"}},
        {"an empty line", "<@ARG blank>", {"X-A: 1    text"}},
        {"the author's lines around a tag's",
         "X-One: 1\r\nX-Two: 2\nX-Three: <@ARG lone>\rX-Four: 5",
         {"X-One: 1", "X-Two: 2", "X-Three: 3 Bcc: lf@example.com X-Cr: 4", "X-Four: 5"}},
        {"a tag with nothing on a line of its own",
         "X-A: 1\r\n<@ARG empty>\r\nX-B: 2\r\n",
         {"X-A: 1", "X-B: 2"}},
    };
    // The records are not removed between the cases, so each message gets the next number; this
    // also means that each case has to send exactly one.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        action_.customHeader.AssignString(c.header);
        const Outcome outcome = Run();
        ASSERT_EQ(outcome.executed, 0) << ::testing::PrintToString(outcome.details);
        ++number;
        const std::string headers = Received(number, "headers");
        // The custom header follows the X-Mailer line. Comparing everything after that line as a
        // whole, and not searching it, is what shows that no further header was added.
        size_t at = headers.find("X-Mailer: ");
        ASSERT_NE(at, std::string::npos) << headers;
        at = headers.find('\n', at) + 1;
        std::string expected;
        for (const std::string& line : c.headers) {
            expected += line + "\n";
        }
        EXPECT_EQ(headers.substr(at), expected) << "nothing more: " << headers;
        EXPECT_EQ(Received(number, "body"), "Hello\r\n");
        EXPECT_EQ(Received(number, "envelope"), "config@example.test\nto@example.test\n");
    }

    // A custom header longer than its room is cut; a cut after a line end leaves no empty line.
    request_.ClearErrors();
    // "X-A: " and the letters make 5 + 32761 = 32766 characters, and the line end brings them to
    // 32768, so the limit falls at the end of the first line and X-B is lost.
    const std::string longHeader = "X-A: " + std::string(32761, 'a') + "\r\nX-B: 1";
    action_.customHeader.AssignString(longHeader.c_str());
    const Outcome cut = Run();
    // The error keeps Run from sending, so the checks below look at the generated text.
    EXPECT_EQ(cut.errors, std::vector<int32_t>{kMailHeaderTooLong});
    // The first empty line must be the one that ends the headers, with the body directly behind
    // it.
    const size_t end = cut.message.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(cut.message.substr(end), "\r\n\r\nHello");
    EXPECT_EQ(cut.message.find("X-B"), std::string::npos);
}

// Only header fields (name ":" value) and the author's folded continuations of them reach the
// headers: any other line, whatever produced it, would end the headers there and push the
// author's later lines into the body, so it refuses the message.
TEST_F(MailActionTest, CustomHeaderLinesThatAreNotFieldsRefuseTheMessage) {
    ServerVocabulary();
    struct Vocabulary {
        ~Vocabulary() { FreeServerVocabulary(); }
    } vocabulary;
    StartPeer();
    request_.AddArg(CText("tag"), CText("Buy now, this text opens the body"));
    // Begins with a blank, like a folded continuation. In the first line of the custom header
    // there is no field for it to continue, so it is refused.
    request_.AddArg(CText("indented"), CText(" indented"));
    request_.AddArg(CText("blanks"), CText("   "));
    const struct {
        const char* name;
        const char* header;
        // The line as it is quoted in the record, so that the author can find it.
        const char* refused;
    } refusals[] = {
        {"a tag without a colon", "<@ARG tag>\r\nX-B: 2", "Buy now, this text opens the body"},
        {"a lone dot", "X-A: 1\r\n.\r\nX-B: 2", "."},
        {"a blank before the colon", "X-A : 1", "X-A : 1"},
        {"no name", ": 1", ": 1"},
        {"a continuation of nothing", "<@ARG indented>\r\nX-B: 2", " indented"},
        {"a control character in the name", "X\x01A: 1", "X\x01A: 1"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        action_.customHeader.AssignString(c.header);
        const Outcome outcome = Run();
        // Compares the whole list: one bad line gives one record, however many good lines surround
        // it.
        ASSERT_EQ(outcome.errors, std::vector<int32_t>{kMailSendFailed});
        EXPECT_EQ(outcome.details.front(),
                  std::string("A line of the custom header is not a header field (name: value): ") +
                      c.refused);
        EXPECT_NE(outcome.executed, 0);
    }
    // None of the refused headers may have led to a message at the peer.
    EXPECT_FALSE(ReceivedAny());

    // The author's folded continuation stays with its field; a line a tag left blank goes.
    request_.ClearErrors();
    action_.customHeader.AssignString("X-A: one\r\n\ttwo\r\n<@ARG blanks>\r\nX-B: 3");
    const Outcome outcome = Run();
    ASSERT_EQ(outcome.executed, 0) << ::testing::PrintToString(outcome.details);
    const std::string headers = Received(1, "headers");
    // The parser joins the folded lines and keeps the tab between them; X-B follows at once, so
    // the line of blanks has left nothing behind.
    EXPECT_NE(headers.find("X-A: one\ttwo\nX-B: 3\n"), std::string::npos) << headers;
    EXPECT_EQ(Received(1, "body"), "Hello\r\n");
}

// Long and 8-bit texts go out as mail readers read them: what Python's email parser reads from
// what arrived equals the text typed (the engine's texts are Windows-1252 bytes), every line
// keeps under 998 characters and header lines fold under 78 where a blank allows it.
TEST_F(MailActionTest, LongAndEightBitTextsReadBackAsTyped) {
    // The cases below pair each text as typed with the UTF-8 text a reader should see, and name
    // the character set the body is expected to declare. That set is not always the action's: a
    // text that does not fit the declared set goes out as windows-1252.
    StartPeer();
    std::string words;
    for (int i = 0; words.size() < 3000; ++i) {
        words += "word" + std::to_string(i) + " ";
    }
    // Removes the last blank, since a reader may not keep one at the end of a header.
    words.pop_back();
    // The same words are given in UTF-8 and, below, in Windows-1252; the euro sign is E2 82 AC
    // here and 80 there. The literals are broken before the letter e because a \x escape takes in
    // every hex digit that follows, and e is one.
    const std::string accentsUtf8 =
        "caf\xC3\xA9 \xE2\x82\xAC Stra\xC3\x9F"
        "e \xC5\x92uvre\xE2\x84\xA2";
    const std::string accents =
        "caf\xE9 \x80 Stra\xDF"
        "e \x8Cuvre\x99";
    // Only letters that ISO-8859-1 has, unlike the text above, whose euro, OE and trademark signs
    // are missing from that set.
    const std::string latinUtf8 =
        "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e";
    const std::string latin =
        "Cr\xE8me br\xFBl\xE9"
        "e";
    // Has no blank to fold at, so the header can only be kept short by other means, such as
    // encoded words.
    const std::string unbroken(3000, 'x');
    const struct {
        const char* name;
        const char* charset;
        std::string subject;
        std::string subjectRead;  // UTF-8
        std::string body;
        std::string bodyRead;  // UTF-8
        // The set named in the message's own charset parameter, which can differ from the one the
        // action declares.
        const char* bodyCharset;
        std::string customHeader;
        std::string customRead;
    } cases[] = {
        {"a subject of 3,000 characters", "us-ascii", words, words, "Hello", "Hello\r\n",
         "us-ascii", "X-Words: " + words, "X-Words: " + words},
        {"a subject without a blank", "us-ascii", unbroken, unbroken, "Hello", "Hello\r\n",
         "us-ascii", "X-Long: " + unbroken, "X-Long: " + unbroken},
        {"8-bit texts under us-ascii", "us-ascii", accents, accentsUtf8, accents + "\n" + accents,
         accentsUtf8 + "\r\n" + accentsUtf8 + "\r\n", "windows-1252", "X-Note: " + latin,
         "X-Note: " + latinUtf8},
        {"a declared set that holds the text", "iso-8859-1", latin + " " + words,
         latinUtf8 + " " + words, latin, latinUtf8 + "\r\n", "iso-8859-1", "", ""},
        {"a declared set that lacks the euro", "iso-8859-1", accents, accentsUtf8, accents,
         accentsUtf8 + "\r\n", "windows-1252", "", ""},
        {"utf-8 declared", "utf-8", accents, accentsUtf8, accents, accentsUtf8 + "\r\n", "utf-8",
         "", ""},
        {"no set declared", "", accents, accentsUtf8, accents, accentsUtf8 + "\r\n", "windows-1252",
         "", ""},
        {"a subject a reader would take for an encoded word", "us-ascii", "=?utf-8?q?caf=C3=A9?=",
         "=?utf-8?q?caf=C3=A9?=", "Hello", "Hello\r\n", "us-ascii", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        // Takes away the message of the case before, so the next is number 1 again and ReceivedAny
        // can't be answered by an old one.
        std::filesystem::remove_all(records_ + "/1");
        action_.characterSet.AssignString(c.charset);
        action_.subject.AssignString(c.subject.c_str());
        action_.body.AssignString(c.body.c_str());
        action_.customHeader.AssignString(c.customHeader.c_str());
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.executed, 0) << ::testing::PrintToString(outcome.details);
        EXPECT_TRUE(outcome.errors.empty());
        // The files read below don't exist if nothing arrived; the failure has been reported by
        // then.
        if (!ReceivedAny()) {
            continue;
        }
        const int number = 1;
        const std::string headers = Received(number, "headers");
        EXPECT_NE(headers.find("Subject: " + c.subjectRead + "\n"), std::string::npos)
            << headers.substr(0, 400);
        // An empty text means that the case sets no custom header.
        if (!c.customRead.empty()) {
            EXPECT_NE(headers.find("\n" + c.customRead + "\n"), std::string::npos)
                << headers.substr(0, 400);
        }
        EXPECT_EQ(Received(number, "body-text"), c.bodyRead);
        const std::string raw = Received(number, "raw");
        // The first empty line divides the headers from the body, and the loop below applies the
        // stricter rules only before it.
        const size_t headerEnd = raw.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos);
        EXPECT_NE(raw.find(std::string("; charset=\"") + c.bodyCharset + "\"\r\n"),
                  std::string::npos);
        // Goes through the raw message line by line. The last line may lack its CR LF, in which
        // case it runs to the end of the text; the step of two then passes the size and ends the
        // loop.
        for (size_t at = 0; at < raw.size();) {
            size_t end = raw.find("\r\n", at);
            if (end == std::string::npos) {
                end = raw.size();
            }
            const std::string line = raw.substr(at, end - at);
            EXPECT_LT(line.size(), 998u) << line.substr(0, 80);
            if (at < headerEnd) {
                EXPECT_LT(line.size(), 78u) << line;
                EXPECT_TRUE(IsAscii(line)) << "an 8-bit header: " << line;
            }
            at = end + 2;
        }
    }
}

// A display name outside ASCII reaches the header as encoded words; the addresses stay as they
// are, in the header and in the envelope.
TEST_F(MailActionTest, DisplayNamesOutsideAsciiAreEncodedWords) {
    StartPeer();
    action_.characterSet.AssignString("iso-8859-1");
    action_.from.AssignString("Jos\xE9 P\xE9rez <jose@example.test>");
    // The first name has a comma inside its quotes, which must not split the entry, and the second
    // address has no name at all and must stay as it is.
    action_.to.AssignString("\"P\xE9rez, Jos\xE9\" <to@example.test>, plain@example.test");
    const Outcome outcome = Run();
    ASSERT_EQ(outcome.executed, 0) << ::testing::PrintToString(outcome.details);
    const std::string headers = Received(1, "headers");
    // The peer's parser has decoded the encoded words, so the names are compared in UTF-8, while
    // the action holds them as single bytes.
    EXPECT_NE(headers.find("From: Jos\xC3\xA9 P\xC3\xA9rez <jose@example.test>\n"),
              std::string::npos)
        << headers;
    EXPECT_NE(headers.find("To: \"P\xC3\xA9rez, Jos\xC3\xA9\" <to@example.test>, "
                           "plain@example.test\n"),
              std::string::npos)
        << headers;
    EXPECT_EQ(Received(1, "envelope"), "jose@example.test\nto@example.test\nplain@example.test\n");
}

// One accepted recipient is enough to send the message: the refused one then becomes a warning and
// Execute returns 0. With none left, Execute returns -101, after a record -327, and nothing may
// arrive. The peer's answers over several lines must not change the result.
TEST_F(MailActionTest, RefusedRecipientsAndMultiLineReplies) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* to;
        int16_t executed;
        std::vector<int32_t> errors;
        // Null when no message may reach the server.
        const char* envelope;
    } cases[] = {
        {"the first of two refused",
         {"--refuse", "a@x.test"},
         "a@x.test, b@x.test",
         0,
         {kMailWarningRecipientRefused},
         "config@example.test\nb@x.test\n"},
        {"replies of several lines",
         {"--multiline"},
         "a@x.test, b@x.test",
         0,
         {},
         "config@example.test\na@x.test\nb@x.test\n"},
        {"every recipient refused",
         {"--refuse", "a@x.test"},
         "a@x.test",
         -101,
         {-327, -101},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        std::filesystem::remove_all(records_ + "/1");
        // Each case needs a peer with its own options, and this one replaces the peer of the case
        // before.
        StartPeer(c.options);
        action_.to.AssignString(c.to);
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.executed, c.executed);
        EXPECT_EQ(outcome.errors, c.errors);
        if (c.envelope != nullptr) {
            EXPECT_EQ(Received(1, "envelope"), c.envelope);
            EXPECT_EQ(Received(1, "body"), "Hello\r\n");
        } else {
            EXPECT_FALSE(ReceivedAny());
        }
        ASSERT_FALSE(outcome.rows.empty());
        // The dialogue is closed with QUIT in each case, also when no recipient was left.
        EXPECT_EQ(outcome.rows.back()[0].rfind("221 ", 0), 0u);
        // Only the first case has both a success and a record.
        if (c.executed == 0 && !c.errors.empty()) {
            // The warning names the recipient and carries the server's reply.
            ASSERT_EQ(outcome.texts.size(), 1u);
            EXPECT_NE(outcome.texts.front().find("<a@x.test>"), std::string::npos)
                << outcome.texts.front();
            EXPECT_EQ(outcome.details.front(), "550 No such user <a@x.test>");
            // The server's reply code is kept apart as a number, besides standing in the text.
            EXPECT_EQ(request_.GetErrors().ElementAt(0)->number2, 550);
        }
    }
}

// The mail transaction ends with the server's 250 to the content: a server that then closes
// without its 221 to QUIT has taken the message, which a retry would send twice.
TEST_F(MailActionTest, AMessageTakenIsSentWithoutTheReplyToQuit) {
    StartPeer({"--no-quit-reply"});
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.executed, 0);
    // The missing reply is only a warning, and Execute still returns 0, so a caller has no reason
    // to send again.
    EXPECT_EQ(outcome.errors, std::vector<int32_t>{kMailWarningNoQuitReply});
    EXPECT_EQ(Received(1, "envelope"), "config@example.test\nto@example.test\n");
    ASSERT_FALSE(outcome.rows.empty());
    // The log ends with the reply to the content, since no reply to QUIT came.
    EXPECT_EQ(outcome.rows.back()[0].rfind("250 ", 0), 0u);
}

// A fetch of its own cuts the log rows to the fetch buffer; the action's result array, which the
// page reads, holds them whole.
TEST_F(MailActionTest, LogRowsAreCutToTheFetchBufferButReachTheResultWhole) {
    StartPeer();
    std::unique_ptr<IDataSource> made(action_.CreateDataSource(&request_));
    auto* source = dynamic_cast<TEmailDataSource*>(made.get());
    ASSERT_NE(source, nullptr);
    // There are no rows before a dialogue has run, and -104 says so. The same answer comes below
    // when the rows have been used up.
    EXPECT_EQ(source->FetchResults(), -104) << "no dialogue yet";
    std::unique_ptr<TQueryGenerator> generator(action_.CreateQueryGenerator(&request_, source));
    generator->Generate();
    ASSERT_EQ(generator->Execute(), 0);
    // Room for three characters and the terminator.
    ASSERT_EQ(source->SetItemBufferSize(4), 0);
    {
        Array array("resultSet", "LOC@1", &server_.local, 0, 0);
        // Attached by hand, because this part tests the source's own fetch and not the
        // generator's. It is detached again before the array, which ends with this block, is
        // destroyed.
        source->SetResultArray(&array);
        source->FetchIntoResult();
        source->SetResultArray(nullptr);
        ArrayRowTexts expected;
        for (const std::string& line : source->GetReplyLog()) {
            expected.push_back({line.substr(0, 3)});
        }
        EXPECT_EQ(ArrayRows(array, 1), expected);
        EXPECT_EQ(source->FetchResults(), -104);
    }

    // The first dialogue's rows are used up, so a second sending of the same generated message
    // brings new ones.
    ASSERT_EQ(generator->Execute(), 0);
    Array array("resultSet", "LOC@1", &server_.local, 0, 0);
    // The buffer still has room for only three characters; this way of fetching must not be
    // limited by it.
    generator->FetchInto(&array);
    ArrayRowTexts expected;
    for (const std::string& line : source->GetReplyLog()) {
        expected.push_back({line});
    }
    // Two empty lists would be equal as well, so the log is first shown to hold several lines.
    ASSERT_GT(expected.size(), 1u);
    EXPECT_EQ(ArrayRows(array, 1), expected);
    EXPECT_EQ(source->FetchResults(), -104);
}

TEST_F(MailActionTest, UnreachableAndSilentServers) {
    // With the usual wait of 60, the silent peers would hold the test up; TearDown puts that value
    // back.
    TEmailDataSource::SetReplyWait(1);
    StartPeer({"--silent"});
    // The first port refuses the connection, and the second accepts it but never sends a greeting.
    // The action must report both in the same way, as a server that can't be reached, with its
    // address as the detail.
    for (const std::string& port : {std::to_string(ClosedPort()), peer_->FirstLine()}) {
        SCOPED_TRACE(port);
        request_.ClearErrors();
        server_.SetConfig("mailPort", port.c_str());
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.executed, -101);
        ASSERT_FALSE(outcome.errors.empty());
        EXPECT_EQ(outcome.errors.front(), -321);
        EXPECT_EQ(outcome.details.front(), "127.0.0.1");
        EXPECT_TRUE(outcome.rows.empty());
        // A wait must have been announced on the request, and each one begun must also have been
        // ended, even on the failing paths.
        EXPECT_GT(request_.beginWaits, 0);
        EXPECT_EQ(request_.beginWaits, request_.endWaits);
    }

    // A server that greets and then says nothing more.
    request_.ClearErrors();
    // Starting the new peer also sets its port, in place of the one left by the loop.
    StartPeer({"--greet-only"});
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.executed, -101);
    ASSERT_FALSE(outcome.errors.empty());
    EXPECT_EQ(outcome.errors.front(), kMailServerSilent);
    // The connection was made this time, so the record is a different one and names the last
    // command sent.
    EXPECT_EQ(outcome.details.front(), "The server stopped answering after HELO.");
    EXPECT_EQ(request_.beginWaits, request_.endWaits);
}

// No peer is started: each case has to fail while the message is being generated, and so never
// needs a server.
TEST_F(MailActionTest, GenerationFailures) {
    std::filesystem::create_directories(base_ + "/outside");
    corvane::test::WriteFile(base_ + "/outside/secret.txt", "secret");
    // The link lies in the application's folder, but what it names does not, so a check of the
    // path's text alone would let it pass.
    std::filesystem::create_symlink(base_ + "/outside", folder_ + "/link");
    std::filesystem::create_directories(folder_ + "/adir");
    const struct {
        const char* name;
        // A setting to change for this case, or null to leave the configuration alone.
        const char* setting;
        const char* value;
        const char* attachment;
        const char* to;
        int32_t error;
        // The expected message2 of the first record; an empty one is not compared. The codes in
        // the attachment cases are Linux error numbers: 2 for a missing file, 21 for a directory,
        // which can be opened but not read.
        std::string detail;
    } cases[] = {
        {"the switch off", "mailSwitch", "off", nullptr, "a@x.test", -401,
         "email action not available"},
        {"no sender", "mailDefaultFrom", "", nullptr, "a@x.test", -322, " "},
        {"no recipient", nullptr, nullptr, nullptr, " , ", -325, " "},
        {"a missing attachment", nullptr, nullptr, "missing.bin", "a@x.test", -328,
         folder_ + "/missing.bin; Error Code: 2"},
        {"an attachment that opens but cannot be read", nullptr, nullptr, "adir", "a@x.test", -328,
         folder_ + "/adir; Error Code: 21"},
        {"an attachment that climbs out", nullptr, nullptr, "../outside/secret.txt", "a@x.test",
         -328, ""},
        {"an attachment through a link that leads out", nullptr, nullptr, "link/secret.txt",
         "a@x.test", -328, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        if (c.setting != nullptr) {
            server_.SetConfig(c.setting, c.value);
        }
        action_.to.AssignString(c.to);
        // The list keeps the entry of the case before, so it is emptied even when this case
        // attaches nothing.
        action_.attachments.DeleteAll();
        if (c.attachment != nullptr) {
            action_.attachments.AddObject(new CText(c.attachment));
        }
        const Outcome outcome = Run();
        ASSERT_FALSE(outcome.errors.empty());
        EXPECT_EQ(outcome.errors.front(), c.error);
        if (!c.detail.empty()) {
            EXPECT_EQ(outcome.details.front(), c.detail);
        }
        // The starting value of Outcome: Run did not reach Execute.
        EXPECT_EQ(outcome.executed, 1) << "nothing is sent";
        // Both settings go back to what SetUp left, where an empty switch allows mail, so that
        // each case fails for its own reason only.
        server_.SetConfig("mailSwitch", "");
        server_.SetConfig("mailDefaultFrom", "config@example.test");
    }
}

}  // namespace
}  // namespace mail_action_test
