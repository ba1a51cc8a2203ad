/*
 * Reads a crontab into events and sends an HTTP request for those that have come due. Each line
 * becomes one event for every combination of its field values, all sharing one action that
 * succeeds at most once a run. The timer does not wake for each minute; RunSchedule has the
 * schedule look back over the minutes since its previous run. Runs and replacements of the
 * schedule both take the server-global lock, and StopSchedule ends the timer before it drops the
 * schedule.
 */
#include "engine/cron_schedule.h"

#include <algorithm>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/http_client.h"
#include "engine/server_context.h"
#include "engine/server_threads.h"
#include "foundation/log.h"

namespace {

constexpr uint32_t kTimerInterval = 3600;

// minute, hour, day of the month, month, day of the week
constexpr int32_t kFieldCount = 5;
// Both limits are inclusive. Weekdays follow tm_wday, with 0 for Sunday, so 7 is refused.
constexpr int32_t kFieldLimits[kFieldCount][2] = {{0, 59}, {0, 23}, {1, 31}, {1, 12}, {0, 6}};
// Room for the widest field, the minutes. ParseCronField stores no more than maximum - minimum + 1
// values, which keeps it within this array.
constexpr int32_t kMostFieldValues = 60;

// Null stands for the system time.
std::atomic<CronClock> gClock{nullptr};

time_t Now() {
    const CronClock clock = gClock.load();
    return clock != nullptr ? clock() : std::time(nullptr);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number at *cursor; false when there is no digit. Long runs of digits stay out of
// range rather than overflow.
bool ReadNumber(const char** cursor, int32_t* out) {
    const char* p = *cursor;
    if (!IsDigit(*p)) {
        return false;
    }
    int32_t value = 0;
    for (; IsDigit(*p); ++p) {
        // From 10000 on, further digits are read but dropped: 1234567 gives 12345, which is beyond
        // every field limit and far from overflowing.
        if (value < 10000) {
            value = value * 10 + (*p - '0');
        }
    }
    *cursor = p;
    *out = value;
    return true;
}

// A negative field is the "*" of the crontab and matches every value.
bool FieldMatches(int32_t field, int value) {
    return field < 0 || field == value;
}

// All five fields must match, so a day and a weekday given together narrow each other: day 13 with
// weekday 5 fires only on a Friday the 13th. tm_mon counts from 0, hence the 1 added.
bool Matches(const TCronEvent& event, const struct tm& local) {
    return FieldMatches(event.minute, local.tm_min) && FieldMatches(event.hour, local.tm_hour) &&
           FieldMatches(event.day, local.tm_mday) && FieldMatches(event.month, local.tm_mon + 1) &&
           FieldMatches(event.weekday, local.tm_wday);
}

// Compared by value, because two schedules never share action objects.
bool SameAction(const TCronAction& action, const TCronAction& other) {
    return action.host == other.host && action.port == other.port && action.path == other.path;
}

}  // namespace

// Returns the clock that was set before, so that a caller can put it back.
CronClock SetCronClock(CronClock clock) {
    return gClock.exchange(clock);
}

TCronSchedule::TCronSchedule(const char* path, const char* userAgent, const char* from,
                             TThread* thread)
    : client_(std::make_unique<HttpClient>(0)), thread_(thread) {
    // The schedule's client counts among the live clients only while it sends.
    HttpClient::CountOut();
    if (userAgent != nullptr) {
        userAgent_.AssignString(userAgent);
    }
    if (from != nullptr) {
        from_.AssignString(from);
    }
    LoadCrontab(path);
    // Starting from the present keeps minutes that passed before the schedule was loaded from
    // firing.
    lastRun_ = Now();
}

TCronSchedule::~TCronSchedule() {
    // The client's destructor counts it out once more.
    HttpClient::CountIn();
}

// Returns the number of events, not of lines, or -1 when the file cannot be opened. A line with
// minutes "0,30" and "*" elsewhere counts as two.
int32_t TCronSchedule::LoadCrontab(const char* path) {
    std::ifstream file;
    if (path != nullptr) {
        file.open(path);
    }
    if (!file.is_open()) {
        return -1;
    }
    std::string line;
    for (int32_t number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // std::getline leaves the carriage return of a CRLF file in place, so an apparently blank
        // line may still hold one character.
        const size_t start = line.find_first_not_of("\r\n");
        if (start == std::string::npos) {
            continue;
        }
        if (ParseCrontabLine(line.data() + start) == -2) {
            LogLine("WARNING", "Line %d of crontab %s skipped: https URLs are not supported",
                    number, path);
        }
    }
    return static_cast<int32_t>(events_.size());
}

// Returns 0 when the line was added, -1 when it is malformed and -2 for https; nothing is added
// unless it returns 0. The line must be writable, since the URL is terminated in place. Text after
// the URL is ignored.
int32_t TCronSchedule::ParseCrontabLine(char* line) {
    struct Field {
        int32_t values[kMostFieldValues];
        int32_t count = 0;
    };
    Field fields[kFieldCount];
    const char* cursor = line;
    for (int32_t f = 0; f < kFieldCount; ++f) {
        if (ParseCronField(&cursor, fields[f].values, &fields[f].count, kFieldLimits[f][0],
                           kFieldLimits[f][1]) != 0) {
            return -1;
        }
    }
    while (IsBlank(*cursor)) {
        ++cursor;
    }
    if (*cursor == '\0') {
        return -1;
    }
    // The cursor is a pointer to const; the same offset from line gives a writable one.
    char* url = line + (cursor - line);
    char* end = url;
    while (*end != '\0' && !IsBlank(*end)) {
        ++end;
    }
    *end = '\0';
    // The client speaks plain HTTP only: an https URL would go out in clear to port 80.
    if (GetUrlScheme(url) == 1) {
        return -2;
    }
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    if (SplitUrl(url, &host, &port, &path, nullptr, nullptr) != 0 || host == nullptr ||
        *host == '\0') {
        return -1;
    }
    auto action = std::make_unique<TCronAction>();
    action->host.AssignString(host);
    action->port.AssignString(port != nullptr && *port != '\0' ? port : "80");
    action->path.AssignString(path != nullptr && *path != '\0' ? path : "/");

    const Field& minutes = fields[0];
    const Field& hours = fields[1];
    const Field& days = fields[2];
    const Field& months = fields[3];
    const Field& weekdays = fields[4];
    // Minutes "0,30", hours "8-10" and weekdays "1-5" give 2 * 3 * 5 = 30 events. A "*" holds the
    // single value -1, so it does not multiply the count.
    for (int32_t mi = 0; mi < minutes.count; ++mi) {
        for (int32_t h = 0; h < hours.count; ++h) {
            for (int32_t d = 0; d < days.count; ++d) {
                for (int32_t mo = 0; mo < months.count; ++mo) {
                    for (int32_t w = 0; w < weekdays.count; ++w) {
                        auto event = std::make_unique<TCronEvent>();
                        event->minute = minutes.values[mi];
                        event->hour = hours.values[h];
                        event->day = days.values[d];
                        event->month = months.values[mo];
                        event->weekday = weekdays.values[w];
                        // A borrowed pointer. It stays valid because actions_ takes over the
                        // action below and moving the owner does not move the object.
                        event->action = action.get();
                        events_.push_back(std::move(event));
                    }
                }
            }
        }
    }
    actions_.push_back(std::move(action));
    return 0;
}

namespace {

constexpr time_t kLongestCatchUp = 24 * 60 * 60;

}  // namespace

// Returns one entry per event: the latest matching minute after since and up to now, or 0 for
// none. With since 3600 and now 7250, the walk goes from 7200 down to 3660.
std::vector<time_t> TCronSchedule::FindDueMinutes(time_t since, time_t now) const {
    std::vector<time_t> due(events_.size(), 0);
    // Counts the events still without a minute, so that the walk can stop once each has one.
    size_t open = events_.size();
    // Runs come every hour; after a longer pause (a suspended machine, a clock set forward) only
    // the last day is caught up, so that the walk over minutes stays short.
    since = std::max(since, now - kLongestCatchUp);
    // Newest minute first, so each event gets its latest one; absolute times, so that runs on
    // either side of an hour or a day lose nothing in between.
    for (time_t minute = now - now % 60; minute > since && open > 0; minute -= 60) {
        struct tm local {};
        if (localtime_r(&minute, &local) == nullptr) {
            break;
        }
        for (size_t i = 0; i < events_.size(); ++i) {
            if (due[i] == 0 && Matches(*events_[i], local)) {
                due[i] = minute;
                --open;
            }
        }
    }
    return due;
}

int32_t TCronSchedule::RunDueEvents(TServerContext* context) {
    if (events_.empty()) {
        return 0;
    }
    const time_t since = lastRun_;
    // Taken before the sends, so that minutes passing during a slow send fall into the next run's
    // window.
    lastRun_ = Now();
    for (const auto& action : actions_) {
        // Cleared for each run. When minutes 0 and 30 of one line both fall into the same window,
        // the request goes out once, not twice.
        action->sent = false;
    }
    const std::vector<time_t> due = FindDueMinutes(since, lastRun_);
    int32_t count = 0;
    for (size_t i = 0; i < events_.size(); ++i) {
        TCronEvent& event = *events_[i];
        // Never a minute at or before the one it last fired for, even when the clock went back.
        if (due[i] == 0 || due[i] <= event.lastRun || event.action->sent) {
            continue;
        }
        // After a failure, sent stays false, so another due event of the same line can still try
        // in this run. The next run does not look at this window again.
        if (Send(context, *event.action)) {
            event.action->sent = true;
            event.lastRun = due[i];
            ++count;
        }
    }
    return count;
}

// The early steps are undone in reverse on the way out: the client is counted in and out, and the
// thread's wait begun and ended, whether or not the send succeeds.
bool TCronSchedule::Send(TServerContext* context, const TCronAction& action) {
    HttpClient::CountIn();
    client_->SetServerContext(context);
    if (thread_ != nullptr) {
        thread_->OnBeginWait();
    }
    const bool sent = client_->SendRequest(TextOrEmpty(action.host), TextOrEmpty(action.port),
                                           TextOrEmpty(action.path), TextOrEmpty(userAgent_),
                                           TextOrEmpty(from_), "", "", true, "") == kHttpOk;
    // The answer is of no interest: the request has reached the peer once it is sent.
    client_->Close();
    if (thread_ != nullptr) {
        thread_->OnEndWait();
    }
    HttpClient::CountOut();
    if (context != nullptr && context->GetLoggingLevel() > 0) {
        CText message(sent ? "[Cron] Sent http://" : "[Cron] Failed http://");
        message.AppendText(action.host);
        message.AppendString(":");
        message.AppendText(action.port);
        message.AppendText(action.path);
        CText record;
        context->FormatLogLine(&record, message, CText(), nullptr);
        context->WriteLog(record);
    }
    return sent;
}

// Accepts "*" alone, or a comma list of numbers and rising ranges, and stores the values in the
// order written: "1-3,5" gives 1, 2, 3, 5. A blank must follow, so a field that ends the line
// fails. On success the cursor is left at that blank.
int32_t ParseCronField(const char** cursor, int32_t* values, int32_t* count, int32_t minimum,
                       int32_t maximum) {
    const char* p = *cursor;
    while (IsBlank(*p)) {
        ++p;
    }
    *count = 0;
    if (*p == '*') {
        values[(*count)++] = -1;
        *cursor = p + 1;
        return IsBlank(p[1]) ? 0 : -1;
    }
    const int32_t room = maximum - minimum + 1;
    int32_t n = 0;
    if (!ReadNumber(&p, &n) || n < minimum) {
        return -1;
    }
    for (;;) {
        // The lower limit was checked when n was read. Repeated values are kept, so they use up
        // room as well.
        if (n > maximum || *count >= room) {
            return -1;
        }
        values[(*count)++] = n;
        if (*p == '-') {
            ++p;
            int32_t m = 0;
            // A range must rise, so hours 22 to 2 have to be written as "22-23,0-2".
            if (!ReadNumber(&p, &m) || m < minimum || m > maximum || m <= n ||
                m - n > room - *count) {
                return -1;
            }
            // The range's first value is already stored, so this adds n + 1 up to m.
            while (n < m) {
                values[(*count)++] = ++n;
            }
        }
        if (IsBlank(*p)) {
            *cursor = p;
            return 0;
        }
        if (*p != ',') {
            return -1;
        }
        ++p;
        if (!ReadNumber(&p, &n) || n < minimum) {
            return -1;
        }
    }
}

// Returns 0 for equal schedules and -1 otherwise. Events are compared pairwise in file order, so
// reordered lines count as a change. When each event last fired is not compared.
int32_t CompareSchedules(const TCronSchedule& schedule, const TCronSchedule& other) {
    const auto& events = schedule.GetEvents();
    const auto& others = other.GetEvents();
    if (events.size() != others.size()) {
        return -1;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        const TCronEvent& a = *events[i];
        const TCronEvent& b = *others[i];
        if (a.minute != b.minute || a.hour != b.hour || a.day != b.day || a.month != b.month ||
            a.weekday != b.weekday || !SameAction(*a.action, *b.action)) {
            return -1;
        }
    }
    return 0;
}

// --- The server context's schedule ---

void TServerContext::LoadSchedule(bool reload) {
    const CText path = GetSystemText("crontabFile");
    if (path.IsEmpty()) {
        return;
    }
    CText userAgent;
    CText sender;
    GetClientIdentity(nullptr, &userAgent, &sender);
    // Remembered because a new timer is started only at the end, once the schedule is in place,
    // and a timer kept from an earlier load must not be started again.
    const bool created = timer_ == nullptr;
    if (created) {
        timer_.reset(CreateTimer(kTimerInterval, &TServerContext::RunSchedule, this));
    }
    // A server timer that is also a thread object hears of the waits of each send.
    auto fresh =
        std::make_unique<TCronSchedule>(path.GetString(), TextOrEmpty(userAgent),
                                        TextOrEmpty(sender), dynamic_cast<TThread*>(timer_.get()));
    // Receives whichever schedule is not kept, so that it is destroyed after the lock is released.
    std::unique_ptr<TCronSchedule> dropped;
    LockServerGlobal();
    // An equal schedule stays, with the minutes its events last fired for.
    if (reload && schedule_ != nullptr && CompareSchedules(*schedule_, *fresh) == 0) {
        dropped = std::move(fresh);
    } else {
        dropped = std::move(schedule_);
        schedule_ = std::move(fresh);
    }
    // Read while the lock is held, as schedule_ may be replaced once it is released.
    const int32_t entries = static_cast<int32_t>(schedule_->CountEvents());
    UnlockServerGlobal();
    dropped.reset();

    if (timer_ != nullptr && entries > 0) {
        LogLine("INFO", "Parsed %d entries in crontab %s", entries, path.GetString());
        if (created) {
            timer_->Start();
        }
        return;
    }
    LogLine("WARNING", "crontab file %s not found or empty", path.GetString());
    // This discards the timer as well, so a later load that finds entries creates and starts a new
    // one.
    StopSchedule();
}

void TServerContext::StopSchedule() {
    // The timer goes first and outside the server mutex, which a run it has begun may be
    // waiting for.
    timer_.reset();
    // Destroyed when the function returns, after the lock has been released.
    std::unique_ptr<TCronSchedule> dropped;
    LockServerGlobal();
    dropped = std::move(schedule_);
    UnlockServerGlobal();
}

// The argument is the context that was given to CreateTimer. The lock is held through all sends of
// the run, so LoadSchedule and StopSchedule cannot take the schedule away in the middle.
bool TServerContext::RunSchedule(void* argument) {
    auto* context = static_cast<TServerContext*>(argument);
    LockServerGlobal();
    if (context->schedule_ != nullptr) {
        context->schedule_->RunDueEvents(context);
    }
    UnlockServerGlobal();
    return false;
}
