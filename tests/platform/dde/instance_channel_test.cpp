/*
 * Exercises the channel through which a second start of the program passes its file names to the
 * one already running, from plain text functions up to real sockets and forked processes. The text
 * tests check the command form, the line splitter's bounds and the folder lookup without any
 * connection. The fixture tests point CORVANE_HOME at a temporary folder, start the channel in the
 * test process, play the peers with StartInChild or RawClient, and turn the Qt event loop until
 * the commands have reached App(). That object is shared by the whole process, so SetUp clears its
 * records; commands are expected in it only after EnableDelivery.
 */
#include "platform/dde/instance_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/afx/win_app.h"
#include "platform/gui_test_env.h"
#include "support/corvane_home.h"

namespace {

using corvane::dde::InstanceChannel;
using corvane::dde::LineReader;
using corvane::dde::StartResult;

// The application a running studio would be: it records the commands the channel delivers and
// how many posted calls had reached the application object by then.
class RecordingApp : public CWinApp {
public:
    // The text is copied, so the record does not depend on the caller's buffer. The count of
    // posted calls is sampled at the same moment, which lets a test compare the samples of two
    // neighbouring commands.
    BOOL OnDDECommand(LPSTR lpszCommand) override {
        commands.emplace_back(lpszCommand);
        callsSeen.push_back(postedCalls);
        return TRUE;
    }
    std::vector<std::string> commands;
    std::vector<int> callsSeen;
    // Raised by PostedCallCounter while that filter is installed. SetUp does not reset it, so only
    // the difference between two samples means something.
    int postedCalls = 0;
};

RecordingApp& App() {
    static RecordingApp* app = new RecordingApp;  // lives as long as the process, as a program's
    return *app;
}

// Counts the queued calls delivered to the application object.
class PostedCallCounter : public QObject {
public:
    // A filter on the application object sees the events of other objects of the main thread too,
    // hence the check of the receiver. Returning false lets the event go on to where it was sent.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            ++App().postedCalls;
        return false;
    }
};

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a literal
    // does. The old value is copied because the storage getenv points to may change with the
    // setenv below.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        // A null value removes the variable for the scope, which is a different case from setting
        // it to an empty text.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    // Without a value the variable was not set before, and the destructor removes it instead of
    // leaving it empty.
    std::optional<std::string> m_old;
};

std::string CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Builds the text the application should receive: slashes become backslashes, so /x/two.txt gives
// [open("\x\two.txt")]. The argument must already be in the code page of the delivered text.
std::string Stored(std::string native) {
    for (char& c : native)
        if (c == '/')
            c = '\\';
    return "[open(\"" + native + "\")]";
}

// Blocks until the child ends and waits again when a signal interrupts the call. A child ended by
// a signal gives -1.
int ExitCodeOf(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The start another process makes; its answer comes back as the exit code (10 + kind).
int StartInChild(const std::vector<std::string>& files) {
    // The child inherits the environment and the current folder, so it looks for the same channel
    // and completes a relative name just as the parent would.
    const pid_t pid = fork();
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
    // would otherwise run in the child as well.
    if (pid == 0)
        _exit(10 + InstanceChannel::Start(files).kind);
    // An exit code of 12 comes back as kind 2; a child ended by a signal comes back as -1 - 10 =
    // -11.
    return ExitCodeOf(pid) - 10;
}

// A client that writes raw bytes to the channel, as any process of the user could.
class RawClient {
public:
    // Connecting to a local stream socket succeeds as soon as the listener's queue takes the
    // connection, without waiting for accept. That is why a client can connect from the same
    // thread that later runs the event loop.
    explicit RawClient(const std::string& path) {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts zeroed and its last byte is never written, so the path stays
        // terminated; a path that is too long would be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(m_fd); }
    // MSG_NOSIGNAL turns writing to a closed connection into an error result; without it SIGPIPE
    // would end the whole test process. A partly sent text counts as failure.
    bool Send(const std::string& bytes) {
        return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Whether the other side closed the connection (end of file or reset) by now.
    bool ClosedByPeer() {
        // A timeout of zero makes poll return at once, so this can be the condition of a WaitFor
        // without holding up the event loop.
        pollfd entry{m_fd, POLLIN, 0};
        if (poll(&entry, 1, 0) <= 0)
            return false;
        char byte;
        // 0 is end of file and -1 an error such as a reset. A byte that arrives instead is
        // consumed and the connection counts as open.
        return recv(m_fd, &byte, 1, MSG_DONTWAIT) <= 0;
    }
    bool connected = false;

private:
    int m_fd = -1;
};

// Every test runs in a channel folder of its own, with nothing delivered yet.
class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        corvane::test::GuiApp();
        App().commands.clear();
        App().callsSeen.clear();
        m_home = corvane::test::MakeTempDir("dde");
        ASSERT_FALSE(m_home.empty());
        // Set only once the folder is known, which is why the member is an optional and not a
        // plain object.
        m_env.emplace("CORVANE_HOME", m_home.c_str());
    }
    void TearDown() override {
        // The channel stops while CORVANE_HOME still names the folder it was started in; the
        // variable is restored afterwards.
        InstanceChannel::Stop();
        m_env.reset();
    }

    // Lets the event loop read what peers sent.
    static void Settle(int milliseconds = 300) {
        // The condition never holds, so the loop runs for the full time. This serves checks that
        // nothing arrives, where there is no event to wait for.
        corvane::test::WaitFor([] { return false; }, milliseconds);
    }

    std::string Folder() const { return m_home + "/run"; }

    std::string m_home;
    std::optional<ScopedEnv> m_env;
};

// A relative path gets the current folder in front, and single dots, doubled slashes and a closing
// slash go: ./x//y/./z/ becomes x/y/z below the current folder. A quote would end the quoted part
// and a line break the line, so such a path yields no command, nor does an empty one.
TEST(OpenCommandTest, MakesAbsoluteLinesAndRefusesWhatALineCannotCarry) {
    const std::string cwd = CurrentFolder();
    const struct {
        const char* path;
        std::optional<std::string> command;
    } cases[] = {
        {"/a/b c.txt", "[open(\"/a/b c.txt\")]"},
        {"rel/x.txt", "[open(\"" + cwd + "/rel/x.txt\")]"},
        {"./x//y/./z/", "[open(\"" + cwd + "/x/y/z\")]"},
        // ".." stays: a link before it would make the lexical answer wrong.
        {"/a/../b", "[open(\"/a/../b\")]"},
        {"/caf\xc3\xa9", "[open(\"/caf\xc3\xa9\")]"},
        {"a\"b", std::nullopt},
        {"/a\nb", std::nullopt},
        {"/a\rb", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corvane::dde::OpenCommandFor(c.path), c.command) << c.path;
        // Each command made must also parse, and wrapping the parsed path again must give the same
        // line, so the two functions have to change together.
        if (c.command) {
            std::string path;
            ASSERT_TRUE(corvane::dde::ParseOpenCommand(*c.command, &path));
            EXPECT_EQ("[open(\"" + path + "\")]", *c.command);
        }
    }
}

// One command with nothing before or after it is accepted, in lower case and with double quotes. A
// relative path passes here; that the channel does not deliver one is checked in
// OnlyBoundedOpenCommandsAreTaken.
TEST(OpenCommandTest, ParsesOnlyTheExactForm) {
    const struct {
        // A string and not a pointer, because one line holds a zero byte; its length of 14 is
        // given explicitly so that the text after the zero is kept.
        std::string line;
        const char* path;  // null: refused
    } cases[] = {
        {"[open(\"/a/b\")]", "/a/b"},   {"[open(\"relative\")]", "relative"},
        {"[open(\"\")]", nullptr},      {"[open(\"/a\")] ", nullptr},
        {" [open(\"/a\")]", nullptr},   {"[open(\"/a\")]\r", nullptr},
        {"[OPEN(\"/a\")]", nullptr},    {"[open('/a')]", nullptr},
        {"[print(\"/a\")]", nullptr},   {"[open(\"/a\")][open(\"/b\")]", nullptr},
        {"[open(\"/a\"b\")]", nullptr}, {std::string("[open(\"/a\0b\")]", 14), nullptr},
        {"[open(\"/a", nullptr},        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The marker shows that a refused line leaves the output as it was.
        std::string path = "untouched";
        EXPECT_EQ(corvane::dde::ParseOpenCommand(c.line, &path), c.path != nullptr) << c.line;
        EXPECT_EQ(path, c.path ? c.path : "untouched") << c.line;
    }
}

TEST(LineReaderTest, SplitsLinesWithinTheBounds) {
    // The bound counts the bytes before the line end: this line passes when followed by a line
    // break, and one more byte is a fault even before any line end has come.
    const std::string longest(corvane::dde::kMaxLineBytes, 'a');
    std::vector<std::string> thousand(corvane::dde::kMaxLinesPerConnection, "l\n");
    std::string thousandLines;
    for (const std::string& line : thousand)
        thousandLines += line;
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        size_t lineCount;
        std::string lastLine;
        LineReader::Status status;
    } cases[] = {
        {"lines", {"a\nb\n"}, 2, "b", LineReader::kOk},
        {"line across chunks", {"a", "", "b\nc"}, 1, "ab", LineReader::kOk},
        {"empty line", {"\n"}, 1, "", LineReader::kOk},
        {"longest line", {longest + "\n"}, 1, longest, LineReader::kOk},
        {"longest line in pieces",
         {longest.substr(0, 100), longest.substr(100) + "\n"},
         1,
         longest,
         LineReader::kOk},
        {"one byte too long, no end yet", {"x\n", longest + "a"}, 1, "x", LineReader::kLineTooLong},
        {"too long across chunks", {longest, "b"}, 0, "", LineReader::kLineTooLong},
        {"nothing after a fault",
         {"x\n" + longest + "a\ny\n", "z\n"},
         1,
         "x",
         LineReader::kLineTooLong},
        {"most lines", {thousandLines}, corvane::dde::kMaxLinesPerConnection, "l", LineReader::kOk},
        {"one line too many",
         {thousandLines, "late\n", "later\n"},
         corvane::dde::kMaxLinesPerConnection,
         "l",
         LineReader::kTooManyLines},
    };
    for (const auto& c : cases) {
        // The reader keeps the unfinished line, the line count and a fault from one Feed to the
        // next, so each case needs its own. The chunks "a", "" and "b\nc" give the line "ab", with
        // "c" still held back.
        LineReader reader;
        std::vector<std::string> lines;
        LineReader::Status status = LineReader::kOk;
        for (const std::string& chunk : c.chunks)
            status = reader.Feed(chunk, &lines);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(reader.status(), c.status) << c.name;
        ASSERT_EQ(lines.size(), c.lineCount) << c.name;
        if (!lines.empty()) {
            EXPECT_EQ(lines.back(), c.lastLine) << c.name;
        }
    }
}

// CORVANE_HOME comes first, then an absolute XDG_RUNTIME_DIR, then XDG_DATA_HOME. An empty
// variable counts as unset, a relative runtime folder is passed over, and a closing slash is not
// doubled.
TEST(ChannelFolderTest, FollowsTheEnvironment) {
    const struct {
        const char* home;
        const char* runtime;
        const char* expected;
    } cases[] = {
        {"/h", "/r", "/h/run"},
        {"/h/", nullptr, "/h/run"},
        {nullptr, "/r/", "/r/corvane-studio"},
        {"", "/r", "/r/corvane-studio"},
        {nullptr, nullptr, "/d/corvane-studio/run"},
        {nullptr, "relative", "/d/corvane-studio/run"},
    };
    // Set for all rows, so that the last fallback does not depend on the machine's own
    // environment.
    ScopedEnv data("XDG_DATA_HOME", "/d");
    for (const auto& c : cases) {
        ScopedEnv home("CORVANE_HOME", c.home);
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(corvane::dde::ChannelFolder(), c.expected)
            << (c.home ? c.home : "-") << " " << (c.runtime ? c.runtime : "-");
    }
}

TEST_F(InstanceChannelTest, SecondStartHandsItsFilesToTheFirst) {
    PostedCallCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    const std::string cwd = CurrentFolder();

    const StartResult first = InstanceChannel::Start({"own/one.txt", "/abs/caf\xc3\xa9.txt"});
    ASSERT_EQ(first.kind, StartResult::kFirst) << first.text;
    struct stat info;
    // lstat does not follow links, so a link in place of the folder, or below of the socket, would
    // not pass.
    ASSERT_EQ(lstat(Folder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // rfind limited to position 0 matches only at the start, so this says that the socket lies
    // inside the folder.
    EXPECT_EQ(InstanceChannel::SocketPath().rfind(Folder() + "/", 0), 0u);
    ASSERT_EQ(lstat(InstanceChannel::SocketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The parent sits in waitpid while the child starts, so the hand-over has to be answered
    // without the parent's event loop turning.
    EXPECT_EQ(StartInChild({"/x/two.txt", "three"}), StartResult::kHandedOver);
    Settle();
    EXPECT_TRUE(App().commands.empty()) << "delivered before delivery was enabled";

    InstanceChannel::EnableDelivery();
    EXPECT_TRUE(App().commands.empty()) << "delivered inside EnableDelivery, not posted";
    // The first start's own files come before the handed-over ones, each group in the order given.
    // The two UTF-8 bytes c3 a9 arrive as the single byte e9.
    const std::vector<std::string> expected = {Stored(cwd + "/own/one.txt"),
                                               Stored("/abs/caf\xe9.txt"), Stored("/x/two.txt"),
                                               Stored(cwd + "/three")};
    ASSERT_TRUE(corvane::test::WaitFor([] { return App().commands.size() >= 4; }));
    EXPECT_EQ(App().commands, expected);
    // One posted call per command.
    for (size_t i = 1; i < App().callsSeen.size(); ++i)
        EXPECT_GT(App().callsSeen[i], App().callsSeen[i - 1]) << i;

    // Once enabled, a later hand-over is delivered without anything more.
    EXPECT_EQ(StartInChild({"/later"}), StartResult::kHandedOver);
    ASSERT_TRUE(corvane::test::WaitFor([] { return App().commands.size() >= 5; }));
    EXPECT_EQ(App().commands.back(), Stored("/later"));
    // A start without files does not become a second studio: it asks the first to come forward.
    EXPECT_EQ(StartInChild({}), StartResult::kHandedOver);
    ASSERT_TRUE(corvane::test::WaitFor([] { return App().commands.size() >= 6; }));
    EXPECT_EQ(App().commands.back(), "[show()]");
    QCoreApplication::instance()->removeEventFilter(&counter);

    const std::string socketPath = InstanceChannel::SocketPath();
    InstanceChannel::Stop();
    EXPECT_NE(lstat(socketPath.c_str(), &info), 0) << "the socket file outlived Stop";
    EXPECT_EQ(StartInChild({"/after-stop"}), StartResult::kFirst);
}

TEST_F(InstanceChannelTest, StaleSocketIsReplaced) {
    ASSERT_EQ(InstanceChannel::Start({}).kind, StartResult::kFirst);
    const std::string path = InstanceChannel::SocketPath();
    // Start has made the private folder and shown the socket's path; Stop takes the socket file
    // away again, without which the bind below would fail because the name exists.
    InstanceChannel::Stop();

    // What an instance that crashed leaves: a socket file nobody listens on.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor does not remove the file, so the path remains and a connection to it
    // is refused.
    close(stale);
    EXPECT_FALSE(RawClient(path).connected);

    const StartResult result = InstanceChannel::Start({"/f"});
    ASSERT_EQ(result.kind, StartResult::kFirst) << result.text;
    // This client connects and leaves without sending a line, which must neither add a command nor
    // disturb the hand-over that follows.
    EXPECT_TRUE(RawClient(path).connected);
    EXPECT_EQ(StartInChild({"/g"}), StartResult::kHandedOver);
    InstanceChannel::EnableDelivery();
    ASSERT_TRUE(corvane::test::WaitFor([] { return App().commands.size() >= 2; }));
    EXPECT_EQ(App().commands, (std::vector<std::string>{Stored("/f"), Stored("/g")}));
}

TEST_F(InstanceChannelTest, UnsafeFolderIsRefused) {
    const struct {
        const char* name;
        std::function<void(const std::string& folder)> make;
    } cases[] = {
        {"group may enter",
         [](const std::string& f) {
             mkdir(f.c_str(), 0700);
             // The mode given to mkdir is reduced by the umask, so the wider bits are set
             // separately.
             chmod(f.c_str(), 0750);
         }},
        {"others may enter",
         [](const std::string& f) {
             mkdir(f.c_str(), 0700);
             chmod(f.c_str(), 0701);
         }},
        {"symbolic link to a private folder",
         [](const std::string& f) {
             // The target has the private mode 0700, so the link alone is the reason for the
             // refusal.
             mkdir((f + "-real").c_str(), 0700);
             symlink((f + "-real").c_str(), f.c_str());
         }},
        {"a file", [](const std::string& f) { corvane::test::WriteFile(f, "x"); }},
    };
    for (const auto& c : cases) {
        const std::string home = corvane::test::MakeTempDir("unsafe");
        ScopedEnv env("CORVANE_HOME", home.c_str());
        c.make(home + "/run");
        const StartResult result = InstanceChannel::Start({"/f"});
        EXPECT_EQ(result.kind, StartResult::kFailed) << c.name;
        EXPECT_NE(result.text.find(home + "/run"), std::string::npos)
            << c.name << ": " << result.text;
        struct stat info;
        // Had the link been followed, the socket would appear in its target, so that place is
        // looked at as well.
        EXPECT_NE(lstat((home + "/run-real/instance.sock").c_str(), &info), 0) << c.name;
        EXPECT_NE(lstat((home + "/run/instance.sock").c_str(), &info), 0) << c.name;
    }
}

TEST_F(InstanceChannelTest, TwoStartsAtOnceMakeOneRunningInstance) {
    for (int round = 0; round < 5; ++round) {
        // Both pipes signal by end of file; no byte is ever written. Closing the write end of gate
        // sets the two children off together, and closing that of release lets the running
        // instance end.
        int gate[2];
        int release[2];
        ASSERT_EQ(pipe(gate), 0);
        ASSERT_EQ(pipe(release), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            if (child == 0) {
                // A child that kept its own copies of the write ends would never see end of file
                // in the reads below.
                close(gate[1]);
                close(release[1]);
                char byte;
                while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
                }
                const StartResult result = InstanceChannel::Start({"/race"});
                // The running instance stays until the other start has decided.
                if (result.kind == StartResult::kFirst)
                    while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
                    }
                _exit(10 + result.kind);
            }
        }
        close(gate[0]);
        close(release[0]);
        close(gate[1]);  // both go

        // The start that did not become the running instance ends first.
        int status = 0;
        pid_t ended = -1;
        // Up to 1000 looks 10 ms apart, about ten seconds, in place of a blocking wait: if both
        // starts became running instances, both would be waiting for release and neither would
        // end.
        for (int waited = 0; waited < 1000 && ended <= 0; ++waited) {
            ended = waitpid(-1, &status, WNOHANG);
            if (ended == 0)
                usleep(10000);
        }
        // Had the running instance been free to end earlier, the other start might have found
        // nobody and become first too.
        close(release[1]);
        const pid_t other = ended == children[0] ? children[1] : children[0];
        const int firstCode = ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -1;
        const int secondCode = ExitCodeOf(other) - 10;
        if (ended <= 0)
            ExitCodeOf(children[0]);
        EXPECT_EQ(firstCode, StartResult::kHandedOver) << "round " << round;
        EXPECT_EQ(secondCode, StartResult::kFirst) << "round " << round;
    }
}

TEST_F(InstanceChannelTest, OnlyBoundedOpenCommandsAreTaken) {
    ASSERT_EQ(InstanceChannel::Start({}).kind, StartResult::kFirst);
    InstanceChannel::EnableDelivery();

    RawClient mixed(InstanceChannel::SocketPath());
    ASSERT_TRUE(mixed.connected);
    // The letters alone reach the bound, so the command around them takes the line over it.
    const std::string overlong =
        "[open(\"/" + std::string(corvane::dde::kMaxLineBytes, 'a') + "\")]";
    // Lines that are no command are passed over and the connection goes on. The overlong line ends
    // it, so the well-formed command behind it is lost too; /ok/one, /ok/two and one show remain.
    ASSERT_TRUE(
        mixed.Send("[open(\"/ok/one\")]\n"
                   "open(\"/not/a/command\")\n"
                   "[open(\"relative/path\")]\n"
                   "[open(\"/no/code/page/\xe4\xb8\xad\")]\n"
                   "[show()] \n"
                   "[show(\"/x\")]\n"
                   "[open(\"/ok/two\")]\n"
                   "[show()]\n" +
                   overlong + "\n[open(\"/ok/after/the/fault\")]\n"));
    // WaitFor turns this process's event loop between two looks, which gives the channel the
    // chance to read and to close.
    ASSERT_TRUE(corvane::test::WaitFor([&] { return mixed.ClosedByPeer(); }))
        << "the connection with an overlong line was not dropped";

    RawClient many(InstanceChannel::SocketPath());
    ASSERT_TRUE(many.connected);
    std::string lines = "[open(\"/many/first\")]\n";
    // The command and kMaxLinesPerConnection - 1 lines of junk use up the allowance exactly, so
    // the next command is one line too many. Junk counts like any other line.
    for (size_t i = 1; i < corvane::dde::kMaxLinesPerConnection; ++i)
        lines += "x\n";
    ASSERT_TRUE(many.Send(lines + "[open(\"/many/too/late\")]\n"));
    ASSERT_TRUE(corvane::test::WaitFor([&] { return many.ClosedByPeer(); }))
        << "the connection with too many lines was not dropped";
    // A closed connection does not yet mean its commands were delivered, since those travel as
    // posted calls. The wait also lets a wrongly accepted one show up.
    Settle(100);

    EXPECT_EQ(App().commands, (std::vector<std::string>{Stored("/ok/one"), Stored("/ok/two"),
                                                        "[show()]", Stored("/many/first")}));
}

TEST_F(InstanceChannelTest, FileALineCannotCarryRefusesTheWholeStart) {
    ASSERT_EQ(InstanceChannel::Start({}).kind, StartResult::kFirst);
    InstanceChannel::EnableDelivery();
    const struct {
        std::vector<std::string> files;
        const char* refused;
    } cases[] = {
        {{"/ok/first", "/a\"quote"}, "/a\"quote"},
        {{"/ok/first", "/line\nbreak", "/ok/last"}, "/line\nbreak"},
        {{"/carriage\rreturn"}, "/carriage\rreturn"},
        {{"/ok/first", "/no/code/page/\xe4\xb8\xad"}, "/no/code/page/\xe4\xb8\xad"},
        {{"/" + std::string(corvane::dde::kMaxLineBytes, 'a')},
         nullptr},  // the line would be over the bound
    };
    for (const auto& c : cases) {
        // Asked from both sides: the child is a second start, the direct call comes from the
        // process that already runs the channel.
        EXPECT_EQ(StartInChild(c.files), StartResult::kRefused);
        const StartResult result = InstanceChannel::Start(c.files);
        EXPECT_EQ(result.kind, StartResult::kRefused);
        if (c.refused) {
            EXPECT_EQ(result.text, c.refused);
        }
    }
    // The names beside the refused one would be fine alone; the wait shows that none of them was
    // sent ahead of the refusal.
    Settle();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(App().commands.empty()) << App().commands.front();
}

}  // namespace
