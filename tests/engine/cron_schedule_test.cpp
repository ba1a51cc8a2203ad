/*
 * Checks cron schedules from the parsing of a crontab field up to a server context that runs a
 * schedule on its timer. The tests set a global clock value, make a schedule at that time, move
 * the clock and run the due events; the schedule's creation time is where its first run starts
 * looking. Requests go to a small HTTP peer in a child process, which reports what it received
 * when it is stopped, so both the returned counts and the actual traffic are compared. The context
 * tests call the recorded timer's callback by hand instead of waiting for it.
 */
#include "engine/cron_schedule.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/http_client.h"
#include "engine/server_context.h"
#include "engine/server_string_table.h"
#include "engine/server_threads.h"
#include "foundation/log.h"
#include "platform/registry/registry.h"
#include "support/captured_log.h"
#include "support/corvane_home.h"
#include "support/ini_files.h"
#include "support/outside_tools.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace cron_schedule_test {
namespace {

using corvane::test::MakeTempDir;
using corvane::test::Str;
using corvane::test::TestServerContext;
using corvane::test::WriteFile;
using Lines = std::vector<std::string>;

// An HTTP peer on a free port of 127.0.0.1: it prints each request head it reads (line breaks as
// tabs) in arrival order, answers it unless it is silent, and ends at a "QUIT" request.
constexpr const char* kPeerScript = R"(
import socket, sys
silent = sys.argv[1] == "silent"
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(64)
print(server.getsockname()[1], flush=True)
held = []
while True:
    peer, _ = server.accept()
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = peer.recv(4096)
        if not chunk:
            break
        data += chunk
    head = data.split(b"\r\n\r\n")[0].decode("latin-1")
    if head.startswith("QUIT"):
        break
    print(head.replace("\r\n", "\t"), flush=True)
    if silent:
        held.append(peer)
        continue
    try:
        peer.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
    except OSError:
        pass
    peer.close()
)";

// Runs the script as a child process with its standard output on a pipe. The first line on the
// pipe is the port, and the later ones are request heads. An empty Port() means the peer did not
// start, which the tests assert against before they use it. Stop() may be called more than once:
// the first call ends the child and clears pid_, so the destructor's call then does nothing.
class HttpPeer {
public:
    explicit HttpPeer(const char* mode = "answer") {
        int out[2];
        // Close-on-exec keeps the child from inheriting both pipe ends as they are. The copy that
        // dup2 puts on its standard output does not carry the flag and stays open.
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string python = corvane::test::kPython;
        // With "-c" the script sees the mode as sys.argv[1]. The strings are used during the spawn
        // call, so the local copy of the interpreter's path has to live until then.
        const char* argv[] = {python.c_str(), "-c", kPeerScript, mode, nullptr};
        if (posix_spawn(&pid_, python.c_str(), &actions, nullptr, const_cast<char**>(argv),
                        environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its write end so that the child is the sole writer. Reading then
        // meets the end of the pipe once the child exits, and at once if it was not started; with
        // this end left open, ReadLine would block for good.
        close(out[1]);
        out_ = out[0];
        // Blocks until the child has printed its port, which it does after listen(), so a
        // connection made from here on is accepted.
        port_ = ReadLine();
    }
    ~HttpPeer() { Stop(); }

    const std::string& Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + port_ + path; }

    // The request heads, after every connection made before this call was read.
    Lines Stop() {
        // The child accepts connections in the order they were made, so a QUIT sent now is read
        // after the earlier requests. Its exit closes the pipe and ends the loop below with an
        // empty line. The pipe is drained before waitpid, since a child blocked on a full pipe
        // would not exit.
        Lines heads;
        if (pid_ <= 0) {
            return heads;
        }
        Send("QUIT\r\n\r\n");
        for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
            heads.push_back(line);
        }
        close(out_);
        waitpid(pid_, nullptr, 0);
        // Marks the child as reaped, which makes a second Stop() return an empty list.
        pid_ = -1;
        return heads;
    }

private:
    // Reads single bytes so that nothing beyond the line break is taken from the pipe and lost to
    // the next call. The end of the pipe gives an empty string, or the unfinished line if there is
    // one.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        while (read(out_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    // Makes a connection of its own and closes it without reading, as the peer sends no answer to
    // QUIT.
    void Send(const std::string& text) const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(std::atoi(port_.c_str())));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            (void)!write(fd, text.data(), text.size());
        }
        close(fd);
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string port_;
};

// A port of 127.0.0.1 that nobody listens on.
std::string ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the system choose a free port, which getsockname then reads back. The socket
    // does not listen and is closed before the number is returned, so a connection to it is
    // refused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return std::to_string(ntohs(address.sin_port));
}

// The time the schedules see. It is a global because the clock hook is a plain function without an
// argument to carry state.
time_t gNow = 0;
time_t TestNow() {
    return gNow;
}

// Looks in the captured diagnostic log, while ContextLogged below looks in the context's own
// records.
bool WasLogged(const std::string& line) {
    return corvane::test::CapturedLog::Has(line);
}

// A record of the context's own log that carries the message.
bool ContextLogged(const TestServerContext& context, const std::string& message) {
    for (const std::string& record : context.log) {
        // The tab and the line break around the message make it match as the whole last field of a
        // record, so a longer message that merely contains it does not count.
        if (record.find("\t" + message + "\n") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Schedules run on the test's clock, in a zone two hours east of UTC without daylight saving,
// with the diagnostic log captured.
class CronScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // An unset TZ and an empty one are told apart so that TearDown can restore either. The
        // value is copied because setenv may invalidate the pointer getenv returned.
        hadZone_ = zone != nullptr;
        savedZone_ = hadZone_ ? zone : "";
        // POSIX zone strings count hours west of UTC, so -2 means two hours east, and with no
        // second zone name there is no daylight saving time.
        setenv("TZ", "CRN-2", 1);
        tzset();
        previousClock_ = SetCronClock(&TestNow);
        // Has to follow tzset(), as At() converts through the current zone: 10:00:30 here is
        // 08:00:30 UTC.
        gNow = At(2026, 12, 14, 10, 0, 30);
        dir_ = MakeTempDir("cron");
        log_ = std::make_unique<corvane::test::CapturedLog>();
    }
    void TearDown() override {
        log_.reset();
        // The hook outlives the test, so the clock that SetUp replaced is put back.
        SetCronClock(previousClock_);
        if (hadZone_) {
            setenv("TZ", savedZone_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Without this call the C library may go on using the test's zone after TZ is restored.
        tzset();
    }

    // A local time of the test's zone.
    static time_t At(int year, int month, int day, int hour, int minute, int second = 0) {
        struct tm local {};
        // The fields of struct tm count years from 1900 and months from 0, so December 2026
        // becomes 126 and 11.
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = 0;
        return mktime(&local);
    }

    // Uses EXPECT because fatal assertions need a function that returns void. Writing the same
    // name again is how the reload tests change a crontab.
    std::string WriteCrontab(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(WriteFile(path, text));
        return path;
    }

    // A schedule of the lines made at the clock's time, read from no file.
    static std::unique_ptr<TCronSchedule> Schedule(const Lines& lines) {
        // The clock is read when the schedule is made, so a test sets gNow before this call to
        // choose where the first run starts. The second and third arguments end up as the
        // User-Agent and From headers of the requests.
        auto schedule =
            std::make_unique<TCronSchedule>(nullptr, "cron-agent", "ops@example.org", nullptr);
        for (const std::string& line : lines) {
            // The parser takes a writable buffer, hence a copy of the line.
            std::string copy = line;
            EXPECT_EQ(schedule->ParseCrontabLine(copy.data()), 0) << line;
        }
        return schedule;
    }

    std::string dir_;
    std::unique_ptr<corvane::test::CapturedLog> log_;
    bool hadZone_ = false;
    std::string savedZone_;
    CronClock previousClock_ = nullptr;
};

// --- Parsing ---

TEST_F(CronScheduleTest, FieldsAreStarsListsAndRangesEndedByWhiteSpace) {
    struct Case {
        const char* text;
        int32_t minimum;
        int32_t maximum;
        std::vector<int32_t> values;  // empty: invalid
    };
    const Case cases[] = {
        {"* x", 0, 59, {-1}},
        {"  5 x", 0, 59, {5}},
        {"0,30\tx", 0, 59, {0, 30}},
        {"9-11 x", 0, 23, {9, 10, 11}},
        {"1-3,7,9-10 x", 1, 31, {1, 2, 3, 7, 9, 10}},
        {"0 x", 1, 12, {}},  // below the minimum
        {"60 x", 0, 59, {}},
        {"5-3 x", 0, 59, {}},
        {"5-5 x", 0, 59, {}},
        {"1,,2 x", 0, 59, {}},
        {"*/5 x", 0, 59, {}},
        {"5x", 0, 59, {}},
        {"3-9", 0, 6, {}},
        {"5", 0, 59, {}},  // no white space after it
        {"-1 x", 0, 59, {}},
        {"   ", 0, 59, {}},
    };
    for (const Case& c : cases) {
        // The largest range used here, 0 to 59, fills the array exactly.
        int32_t values[60] = {};
        int32_t count = 0;
        const char* cursor = c.text;
        const int32_t result = ParseCronField(&cursor, values, &count, c.minimum, c.maximum);
        if (c.values.empty()) {
            // A failed field is checked for its result alone; the count and the cursor are not
            // compared.
            EXPECT_EQ(result, -1) << c.text;
            continue;
        }
        ASSERT_EQ(result, 0) << c.text;
        EXPECT_EQ(std::vector<int32_t>(values, values + count), c.values) << c.text;
        // The cursor stops on the white space after the field, not behind it, so "x" is one
        // character further on.
        EXPECT_EQ(std::string(cursor).substr(1), "x") << c.text;
    }
}

TEST_F(CronScheduleTest, EveryCombinationOfALineIsAnEventSharingItsAction) {
    auto schedule = Schedule({"0,30 9-10 * * 1-5 http://example.org:8080/run?x=1 trailing"});
    const auto& events = schedule->GetEvents();
    // Two minutes, two hours, one star for the day, one for the month and five weekdays give 2 x 2
    // x 1 x 1 x 5 = 20 events. The word after the URL is ignored.
    ASSERT_EQ(events.size(), 20u);
    const TCronEvent& first = *events[0];
    EXPECT_EQ(first.minute, 0);
    EXPECT_EQ(first.hour, 9);
    EXPECT_EQ(first.day, -1);
    EXPECT_EQ(first.month, -1);
    EXPECT_EQ(first.weekday, 1);
    // The minute is the outermost loop, the weekday the innermost.
    EXPECT_EQ(events[4]->weekday, 5);
    // One hour covers 5 weekdays and one minute covers 2 x 5 = 10 events, so the hour changes at
    // index 5 and the minute at index 10.
    EXPECT_EQ(events[5]->hour, 10);
    EXPECT_EQ(events[10]->minute, 30);
    for (const auto& event : events) {
        // Compares pointers: the events of a line refer to one action object, not to equal copies.
        EXPECT_EQ(event->action, first.action);
        EXPECT_EQ(event->lastRun, 0);
    }
    EXPECT_EQ(Str(first.action->host), "example.org");
    EXPECT_EQ(Str(first.action->port), "8080");
    EXPECT_EQ(Str(first.action->path), "/run?x=1");

    std::string bare = "0 * * * * http://example.org";
    ASSERT_EQ(schedule->ParseCrontabLine(bare.data()), 0);
    // Parsing appends to the schedule, so the event of the second line is the last one. A URL
    // without port and path gets "80" and "/".
    const TCronAction& defaults = *schedule->GetEvents().back()->action;
    EXPECT_EQ(Str(defaults.port), "80");
    EXPECT_EQ(Str(defaults.path), "/");
}

TEST_F(CronScheduleTest, InvalidLinesAddNothing) {
    TCronSchedule schedule(nullptr, nullptr, nullptr, nullptr);
    // The result -2 is kept for https URLs, so that a crontab's reader can name the reason, and -1
    // stands for the other faults. Weekdays run from 0 to 6, which makes 7 invalid, and a user
    // name in the URL is refused.
    const std::pair<const char*, int32_t> cases[] = {
        {"60 * * * * http://h/", -1},
        {"5-3 * * * * http://h/", -1},
        {"1,,2 * * * * http://h/", -1},
        {"*/5 * * * * http://h/", -1},
        {"0 * * * *", -1},
        {"0 * * * *   \r", -1},
        {"0 * * * * ftp://h/", -1},
        {"0 * * * * http:///path", -1},
        {"0 * * * * https://h/secret", -2},
        {"0 24 * * * http://h/", -1},
        {"0 * 0 * * http://h/", -1},
        {"0 * * 13 * http://h/", -1},
        {"0 * * * 7 http://h/", -1},
        {"0 * * * http://h/", -1},
        {"0 * * * * http://u@h/", -1},
    };
    for (const auto& [line, expected] : cases) {
        std::string copy = line;
        EXPECT_EQ(schedule.ParseCrontabLine(copy.data()), expected) << line;
    }
    // Some of these lines fail at the URL, after five valid fields, and must not leave events
    // behind either.
    EXPECT_EQ(schedule.CountEvents(), 0u);
}

TEST_F(CronScheduleTest, TheFileIsReadLineByLineWhole) {
    const std::string longPath = "/" + std::string(300, 'p');
    const std::string path = WriteCrontab("crontab",
                                          "# 0 * * * * http://comment/\n"
                                          "\r\r5 * * * * http://one/\r\n"
                                          "\n"
                                          "0 0 1 1 * https://two/\n"
                                          "nonsense\n"
                                          "10 * * * * http://three" +
                                              longPath +
                                              "\n"
                                              "20 * * * * http://four/");
    TCronSchedule schedule(path.c_str(), nullptr, nullptr, nullptr);
    const auto& events = schedule.GetEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(Str(events[0]->action->host), "one");
    EXPECT_EQ(events[0]->minute, 5);
    EXPECT_EQ(Str(events[1]->action->path), longPath);
    EXPECT_EQ(Str(events[2]->action->host), "four");
    EXPECT_TRUE(
        WasLogged("WARNING: Line 4 of crontab " + path + " skipped: https URLs are not supported"));

    // A file that cannot be read leaves a usable, empty schedule; the failure itself shows in the
    // result of LoadCrontab.
    TCronSchedule missing((dir_ + "/none").c_str(), nullptr, nullptr, nullptr);
    EXPECT_EQ(missing.CountEvents(), 0u);
    EXPECT_EQ(missing.LoadCrontab((dir_ + "/none").c_str()), -1);
}

TEST_F(CronScheduleTest, SchedulesAreEqualOnlyWithTheSameEventsAndRequests) {
    const std::string base = "0,30 9 * * 1 http://h:81/p";
    struct Case {
        Lines other;
        int32_t expected;
    };
    // The order of events counts: "30,0" names the same minutes as "0,30" but lists them the other
    // way round and is unequal. The last case extends the base, so a matching beginning is not
    // enough.
    const Case cases[] = {
        {{base}, 0},
        {{"0,30 9 * * 1 http://g:81/p"}, -1},
        {{"0,30 9 * * 1 http://h:82/p"}, -1},
        {{"0,30 9 * * 1 http://h:81/q"}, -1},
        {{"0,31 9 * * 1 http://h:81/p"}, -1},
        {{"30,0 9 * * 1 http://h:81/p"}, -1},
        {{base, "0 * * * * http://h:81/p"}, -1},
    };
    auto schedule = Schedule({base});
    for (const Case& c : cases) {
        auto other = Schedule(c.other);
        EXPECT_EQ(CompareSchedules(*schedule, *other), c.expected) << c.other[0];
        // Compared in both directions, so that the extra event is found whichever schedule holds
        // it.
        EXPECT_EQ(CompareSchedules(*other, *schedule), c.expected) << c.other[0];
    }
    EXPECT_EQ(CompareSchedules(*Schedule({}), *Schedule({})), 0);
}

// --- Due events and sending ---

TEST_F(CronScheduleTest, AnEventFiresForEachMatchingMinuteBetweenTwoRunsOnce) {
    struct Case {
        const char* fields;
        time_t since;  // the schedule's start
        time_t run;
        int32_t fired;
    };
    // The starting minute is excluded and the minute of the run is included: from 10:15 to
    // 11:14:59 nothing is due, while from 10:14:59 to 10:15 one event is. From 10:10 to 12:20 the
    // minutes 10:15, 11:15 and 12:15 match, but the event is sent once. Day and weekday must both
    // match: 13 December 2026 is a Sunday and fires, 13 November is a Friday and does not, and 20
    // December is a Sunday with the wrong day.
    const Case cases[] = {
        {"0 * * * *", At(2026, 12, 14, 10, 59, 30), At(2026, 12, 14, 11, 0, 20), 1},
        {"0 * * * *", At(2026, 12, 14, 10, 30), At(2026, 12, 14, 11, 45), 1},
        {"15 * * * *", At(2026, 12, 14, 10, 50), At(2026, 12, 14, 11, 20), 1},
        {"15 * * * *", At(2026, 12, 14, 10, 10), At(2026, 12, 14, 12, 20), 1},
        {"30 23 * * *", At(2026, 12, 14, 23, 20), At(2026, 12, 15, 0, 10), 1},
        {"15 * * * *", At(2026, 12, 14, 10, 15), At(2026, 12, 14, 11, 14, 59), 0},
        {"15 * * * *", At(2026, 12, 14, 10, 14, 59), At(2026, 12, 14, 10, 15), 1},
        {"0 12 13 * 0", At(2026, 12, 13, 11, 0), At(2026, 12, 13, 13, 0), 1},
        {"0 12 13 * 0", At(2026, 11, 13, 11, 0), At(2026, 11, 13, 13, 0), 0},
        {"0 12 13 * 0", At(2026, 12, 20, 11, 0), At(2026, 12, 20, 13, 0), 0},
        {"0 12 * 12 *", At(2026, 12, 1, 11, 0), At(2026, 12, 1, 13, 0), 1},
        {"0 12 * 12 *", At(2026, 11, 1, 11, 0), At(2026, 11, 1, 13, 0), 0},
    };
    HttpPeer peer;
    ASSERT_FALSE(peer.Port().empty());
    int32_t total = 0;
    for (const Case& c : cases) {
        // The schedule must be made at the start time and run at the later one, so the clock is
        // set twice.
        gNow = c.since;
        auto schedule = Schedule({std::string(c.fields) + " " + peer.Url("/due")});
        gNow = c.run;
        EXPECT_EQ(schedule->RunDueEvents(nullptr), c.fired) << c.fields << " at " << c.run;
        total += c.fired;
    }
    // Checks the returned counts against the requests that arrived, 8 over the whole table.
    EXPECT_EQ(peer.Stop().size(), static_cast<size_t>(total));
}

TEST_F(CronScheduleTest, AMinuteNeverFiresTwice) {
    HttpPeer peer;
    ASSERT_FALSE(peer.Port().empty());
    gNow = At(2026, 12, 14, 10, 0, 10);
    auto schedule = Schedule({"* * * * * " + peer.Url("/each")});
    // One schedule goes through these runs in order, so each result depends on the runs before it.
    // Setting the clock back to 10:01:30 puts 10:02 ahead of it again, yet the run at 10:02:30
    // must not repeat that minute.
    const std::pair<time_t, int32_t> runs[] = {
        {At(2026, 12, 14, 10, 1, 5), 1},  {At(2026, 12, 14, 10, 1, 50), 0},  // the same minute
        {At(2026, 12, 14, 10, 2, 0), 1},  {At(2026, 12, 14, 10, 1, 30), 0},  // the clock set back
        {At(2026, 12, 14, 10, 2, 30), 0},                                    // 10:02 already fired
        {At(2026, 12, 14, 10, 3, 1), 1},
    };
    for (const auto& [run, fired] : runs) {
        gNow = run;
        EXPECT_EQ(schedule->RunDueEvents(nullptr), fired) << run;
    }
    EXPECT_EQ(peer.Stop().size(), 3u);
}

TEST_F(CronScheduleTest, EachActionIsSentOncePerRun) {
    HttpPeer peer;
    ASSERT_FALSE(peer.Port().empty());
    gNow = At(2026, 12, 14, 8, 59);  // a Monday
    auto schedule =
        Schedule({"0,30 9-10 * * 1-5 " + peer.Url("/office"), "45 10 * * * " + peer.Url("/late")});
    gNow = At(2026, 12, 14, 11, 0);
    // Four events of the first line are due, at 9:00, 9:30, 10:00 and 10:30. They share one action
    // and give one request; with the 10:45 event of the second line that makes 2.
    EXPECT_EQ(schedule->RunDueEvents(nullptr), 2);
    gNow = At(2026, 12, 14, 11, 10);
    EXPECT_EQ(schedule->RunDueEvents(nullptr), 0);

    const Lines heads = peer.Stop();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0], "GET /office HTTP/1.0\tHost: 127.0.0.1:" + peer.Port() +
                            "\tAccept: */*\tUser-Agent: cron-agent\tFrom: ops@example.org");
    EXPECT_EQ(heads[1].rfind("GET /late HTTP/1.0\t", 0), 0u) << heads[1];
}

TEST_F(CronScheduleTest, SendsAreLoggedWhenTheServerLogs) {
    HttpPeer peer("silent");
    ASSERT_FALSE(peer.Port().empty());
    const std::string closed = ClosedPort();
    // Taken as a baseline, so that clients still alive from elsewhere do not disturb the
    // comparison.
    const uint32_t liveBefore = HttpClient::GetLiveCount();
    TestServerContext context;
    for (const int32_t level : {1, 0}) {
        context.log.clear();
        context.loggingLevel = level;
        // Each round goes back to 9:59 and makes a new schedule, because the old one has already
        // fired its 10:00 events.
        gNow = At(2026, 12, 14, 9, 59);
        auto schedule = Schedule({"0 10 * * * " + peer.Url("/quiet"),
                                  "0 10 * * * http://127.0.0.1:" + closed + "/gone"});
        gNow = At(2026, 12, 14, 10, 0);
        // The silent peer never answers: the run does not wait for it.
        EXPECT_EQ(schedule->RunDueEvents(&context), 1);
        // The client of the unanswered request must be released as well once the run returns.
        EXPECT_EQ(HttpClient::GetLiveCount(), liveBefore);
        if (level == 0) {
            EXPECT_TRUE(context.log.empty());
            continue;
        }
        ASSERT_EQ(context.log.size(), 2u);
        EXPECT_TRUE(ContextLogged(context, "[Cron] Sent " + peer.Url("/quiet")));
        EXPECT_TRUE(ContextLogged(context, "[Cron] Failed http://127.0.0.1:" + closed + "/gone"));
    }
    EXPECT_EQ(HttpClient::GetLiveCount(), liveBefore);
    // One request per round reached the peer, so logging level 0 silences the records but not the
    // sending.
    EXPECT_EQ(peer.Stop().size(), 2u);
}

// --- The server context's schedule ---

TEST_F(CronScheduleTest, TheContextRunsTheScheduleOnItsTimer) {
    HttpPeer peer;
    ASSERT_FALSE(peer.Port().empty());
    const std::string path = WriteCrontab("crontab", "* * * * * " + peer.Url("/tick") + "\n");
    TestServerContext context;
    context.loggingLevel = 1;
    // The configured name has to show up in the request's User-Agent header. No sender is
    // configured, and the request expected at the end has no From header.
    context.SetConfig("userAgent", "Scheduler/2");
    context.LoadSchedule(false);
    EXPECT_TRUE(context.timers.empty());  // no crontabFile

    context.SetConfig("crontabFile", path.c_str());
    gNow = At(2026, 12, 14, 10, 0, 30);
    context.LoadSchedule(false);
    ASSERT_EQ(context.timers.size(), 1u);
    auto& timer = *context.timers[0];
    EXPECT_EQ(timer.interval, 3600u);
    EXPECT_TRUE(timer.started);
    EXPECT_TRUE(WasLogged("INFO: Parsed 1 entries in crontab " + path));

    gNow = At(2026, 12, 14, 10, 1, 10);
    // The test plays the timer here. The callback returns false and must have entered and left its
    // wait exactly once.
    EXPECT_FALSE(timer.callback(timer.argument));
    EXPECT_EQ(timer.beginWaits.load(), 1);
    EXPECT_EQ(timer.endWaits.load(), 1);
    EXPECT_TRUE(ContextLogged(context, "[Cron] Sent " + peer.Url("/tick")));

    EXPECT_EQ(peer.Stop(), Lines{"GET /tick HTTP/1.0\tHost: 127.0.0.1:" + peer.Port() +
                                 "\tAccept: */*\tUser-Agent: Scheduler/2"});
}

TEST_F(CronScheduleTest, AReloadKeepsAnEqualScheduleAndReplacesAnother) {
    HttpPeer peer;
    ASSERT_FALSE(peer.Port().empty());
    const std::string path = WriteCrontab("crontab", "* * * * * " + peer.Url("/a") + "\n");
    TestServerContext context;
    context.SetConfig("crontabFile", path.c_str());
    gNow = At(2026, 12, 14, 10, 59, 50);
    context.LoadSchedule(false);
    ASSERT_EQ(context.timers.size(), 1u);
    // This reference is used across both reloads, which holds because they keep the timer and swap
    // at most the schedule behind it.
    auto& timer = *context.timers[0];
    gNow = At(2026, 12, 14, 11, 0, 10);
    timer.callback(timer.argument);  // /a for 11:00

    // The kept schedule's previous run is 11:00:10, so 11:01 is due; a new one would start at
    // the reload and find nothing due yet.
    gNow = At(2026, 12, 14, 11, 1, 30);
    context.LoadSchedule(true);
    gNow = At(2026, 12, 14, 11, 1, 50);
    timer.callback(timer.argument);  // /a for 11:01

    WriteCrontab("crontab", "* * * * * " + peer.Url("/b") + "\n");
    gNow = At(2026, 12, 14, 11, 2, 30);
    // The replacement starts at 11:02:30, so 11:02 is already past for it, and the pending /a for
    // that minute goes with the old schedule. The first minute it can fire is 11:03.
    context.LoadSchedule(true);
    gNow = At(2026, 12, 14, 11, 2, 50);
    timer.callback(timer.argument);  // nothing
    gNow = At(2026, 12, 14, 11, 3, 10);
    timer.callback(timer.argument);  // /b for 11:03

    EXPECT_EQ(context.timers.size(), 1u);
    EXPECT_FALSE(timer.deleted);
    const Lines heads = peer.Stop();
    // The three requests are those for 11:00, 11:01 and 11:03.
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0].rfind("GET /a ", 0), 0u);
    EXPECT_EQ(heads[1].rfind("GET /a ", 0), 0u);
    EXPECT_EQ(heads[2].rfind("GET /b ", 0), 0u);
}

TEST_F(CronScheduleTest, AFileWithoutEntriesDropsTimerAndSchedule) {
    const std::string path = WriteCrontab("crontab", "0 * * * * http://h/\n");
    TestServerContext context;
    context.SetConfig("crontabFile", path.c_str());
    context.LoadSchedule(false);
    ASSERT_EQ(context.timers.size(), 1u);

    WriteCrontab("crontab", "# nothing left\n");
    context.LoadSchedule(true);
    // The list keeps deleted timers, so the indexes below count the timers made so far.
    EXPECT_TRUE(context.timers[0]->deleted);
    EXPECT_TRUE(WasLogged("WARNING: crontab file " + path + " not found or empty"));

    const std::string missing = dir_ + "/missing";
    context.SetConfig("crontabFile", missing.c_str());
    context.LoadSchedule(true);
    // A second timer shows up although the file is missing: loading makes the timer first and
    // deletes it again when there are no entries.
    EXPECT_EQ(context.timers.size(), 2u);
    EXPECT_TRUE(context.timers[1]->deleted);
    EXPECT_TRUE(WasLogged("WARNING: crontab file " + missing + " not found or empty"));

    context.SetConfig("crontabFile", path.c_str());
    WriteCrontab("crontab", "0 * * * * http://h/\n");
    context.LoadSchedule(true);
    // Once the file has entries again, a reload makes a new timer, as the earlier ones are gone.
    ASSERT_EQ(context.timers.size(), 3u);
    EXPECT_TRUE(context.timers[2]->started);
    EXPECT_FALSE(context.timers[2]->deleted);
}

TEST_F(CronScheduleTest, ARunWaitsForTheServerMutex) {
    const std::string path =
        WriteCrontab("crontab", "* * * * * http://127.0.0.1:" + ClosedPort() + "/\n");
    TestServerContext context;
    context.SetConfig("crontabFile", path.c_str());
    context.LoadSchedule(false);
    ASSERT_EQ(context.timers.size(), 1u);
    auto& timer = *context.timers[0];
    // Moves to the next minute so that the run has an event to send. The clock is set before the
    // thread starts, which keeps the two from touching it at once.
    gNow += 60;

    LockServerGlobal();
    std::thread run([&timer] { timer.callback(timer.argument); });
    // Gives the thread time to reach the lock. While this test holds the mutex, the callback must
    // not have got as far as its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(timer.beginWaits.load(), 0);
    UnlockServerGlobal();
    // The thread uses the timer by reference, so it has to end before the context goes out of
    // scope.
    run.join();
    EXPECT_EQ(timer.beginWaits.load(), 1);
}

TEST_F(CronScheduleTest, ReloadingTheConfigurationLoadsTheSchedule) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
    ASSERT_TRUE(corvane::test::SetConfigurationFolder(dir_));
    InstallServerStringTables();
    const std::string path = WriteCrontab("crontab", "0 * * * * http://h/\n");
    // The crontab path comes from the configuration file here instead of SetConfig. The file has
    // to be in the chosen folder before OpenServerConfiguration looks it up by its bare name.
    ASSERT_TRUE(corvane::test::WriteIniFile(
        dir_ + "/z4server.ini", {"Zelta Definitions\tAlpha\t", "Alpha\tcrontabFile\t" + path}));
    ASSERT_TRUE(OpenServerConfiguration("z4server.ini", "Alpha"));
    TestServerContext context;
    // LoadSchedule is not called by the test; the started timer shows that reloading the
    // configuration does it.
    EXPECT_TRUE(context.ReloadConfiguration(nullptr));
    ASSERT_EQ(context.timers.size(), 1u);
    EXPECT_TRUE(context.timers[0]->started);
}

}  // namespace
}  // namespace cron_schedule_test
