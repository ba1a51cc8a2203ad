#pragma once
// The engine's cron schedule: the lines of a crontab file (five time fields and an http:// URL)
// become events, and each run sends a GET request for every event that came due since the run
// before, through the engine's HTTP client, with "[Cron]" lines in the server's log.
//
// Not thread-safe: the server runs and replaces its schedule under the server mutex.

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "foundation/text.h"

class HttpClient;
class TServerContext;
class TThread;

// The wall clock of every schedule, in seconds since 1970; times are judged in local time.
using CronClock = time_t (*)();
// Replaces the clock (null restores the system's); returns the one before.
CronClock SetCronClock(CronClock clock);

// One crontab line's request, shared by the events of that line.
struct TCronAction {
    bool sent = false;  // sent in the current run
    CText host;
    CText port;
    CText path;
};

// One combination of a line's field values; -1 stands for "*".
struct TCronEvent {
    time_t lastRun = 0;  // the start of the minute it last fired for; 0 before it first fires
    int32_t minute = -1;
    int32_t hour = -1;
    int32_t day = -1;
    int32_t month = -1;
    int32_t weekday = -1;  // 0 Sunday
    TCronAction* action = nullptr;
};

class TCronSchedule {
public:
    // Loads the crontab file (an unreadable one gives an empty schedule); the user agent and the
    // sender may be null, and so may the thread whose wait notifications bracket each send.
    TCronSchedule(const char* path, const char* userAgent, const char* from, TThread* thread);
    ~TCronSchedule();
    TCronSchedule(const TCronSchedule&) = delete;
    TCronSchedule& operator=(const TCronSchedule&) = delete;

    // Adds the events of the file's lines; an invalid line is skipped. The number of events, or
    // -1 when the file cannot be opened.
    int32_t LoadCrontab(const char* path);
    // Adds the events of one line (written to in place). 0; -1 invalid; -2 refused because the
    // URL is https, which the client cannot speak.
    int32_t ParseCrontabLine(char* line);
    // Sends the events due since the previous run, each action at most once. The number sent.
    int32_t RunDueEvents(TServerContext* context);

    uint32_t CountEvents() const { return static_cast<uint32_t>(events_.size()); }
    const std::vector<std::unique_ptr<TCronEvent>>& GetEvents() const { return events_; }

private:
    // For each event, the start of the latest minute in (since, now] at which it matches; 0 for
    // none.
    std::vector<time_t> FindDueMinutes(time_t since, time_t now) const;
    bool Send(TServerContext* context, const TCronAction& action);

    std::unique_ptr<HttpClient> client_;
    time_t lastRun_ = 0;
    CText userAgent_;
    CText from_;
    TThread* thread_ = nullptr;
    std::vector<std::unique_ptr<TCronEvent>> events_;
    std::vector<std::unique_ptr<TCronAction>> actions_;
};

// Reads one time field at *cursor (leading white space skipped) into values, which holds room
// for maximum - minimum + 1 of them: "*" gives the single value -1, else a comma list of numbers
// and ranges "a-b" (a < b). The field must end in white space. 0, with *cursor after the field;
// -1 invalid.
int32_t ParseCronField(const char** cursor, int32_t* values, int32_t* count, int32_t minimum,
                       int32_t maximum);

// 0 when both schedules hold the same events in the same order (time fields, and host, port and
// path of their actions); else -1.
int32_t CompareSchedules(const TCronSchedule& schedule, const TCronSchedule& other);
