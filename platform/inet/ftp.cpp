#include "platform/inet/ftp.h"

#include <curl/curl.h>
#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/percent_coding.h"
#include "base/utf8_windows1252.h"

namespace {

using Clock = std::chrono::steady_clock;

// A listing longer than this is refused: it comes from the peer and is kept whole.
constexpr size_t kMaxListing = 16u * 1024 * 1024;
// Received bytes held for the reader before libcurl is told to wait.
constexpr size_t kMaxPending = 64u * 1024;

std::mutex gTraceMutex;
FtpTraceProc gTraceProc = nullptr;
void* gTraceContext = nullptr;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreak(const char* name) {
    return std::strpbrk(name, "\r\n") != nullptr;
}

// Every byte but the unreserved ones is escaped, so that libcurl reads the name back as one
// path with nothing of its own (";type=", "?", "#") taken out of it.
std::string EncodePath(std::string_view path) {
    return PercentEncoded(path, kUrlUnreserved);
}

// The folder of a 257 reply: the text between the first quote and its closing quote, a
// doubled quote standing for one.
bool ParsePwdReply(const std::string& reply, std::string& directory) {
    if (!reply.starts_with("257")) {
        return false;
    }
    size_t at = reply.find('"');
    if (at == std::string::npos) {
        return false;
    }
    std::string out;
    for (++at; at < reply.size(); ++at) {
        if (reply[at] == '"') {
            if (at + 1 < reply.size() && reply[at + 1] == '"') {
                out += '"';
                ++at;
                continue;
            }
            directory = out;
            return true;
        }
        out += reply[at];
    }
    return false;
}

int ReplyCode(const std::string& reply) {
    if (reply.size() < 3 || !std::isdigit(static_cast<unsigned char>(reply[0])) ||
        !std::isdigit(static_cast<unsigned char>(reply[1])) ||
        !std::isdigit(static_cast<unsigned char>(reply[2]))) {
        return 0;
    }
    return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
}

// Whether the lines of a FEAT reply ("211-...", one feature a line after a blank, "211 End")
// list UTF8.
bool ListsUtf8(const std::vector<std::string>& lines) {
    bool inFeatures = false;
    bool utf8 = false;
    for (const std::string& line : lines) {
        if (line.starts_with("211-")) {
            inFeatures = true;
            utf8 = false;
        } else if (inFeatures && line.starts_with("211")) {
            inFeatures = false;
        } else if (inFeatures && line.starts_with(" ")) {
            std::string_view feature(line);
            feature.remove_prefix(std::min(feature.find_first_not_of(' '), feature.size()));
            feature = feature.substr(0, feature.find(' '));
            utf8 = utf8 || (feature.size() == 4 && strncasecmp(feature.data(), "UTF8", 4) == 0);
        }
    }
    return utf8;
}

DWORD ErrorOf(CURLcode code) {
    switch (code) {
        case CURLE_LOGIN_DENIED:
            return ERROR_INTERNET_LOGIN_FAILURE;
        case CURLE_COULDNT_CONNECT:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_ACCEPT_TIMEOUT:
        case CURLE_FTP_PORT_FAILED:
        case CURLE_FTP_CANT_GET_HOST:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_COULDNT_RESOLVE_HOST:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_URL_MALFORMAT:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_OUT_OF_MEMORY:
        case CURLE_WRITE_ERROR:  // a listing over the cap
            return ERROR_NOT_ENOUGH_MEMORY;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return ERROR_INTERNET_CONNECTION_RESET;
        case CURLE_GOT_NOTHING:
            return ERROR_INTERNET_CONNECTION_ABORTED;
        case CURLE_ABORTED_BY_CALLBACK:
            return ERROR_FTP_DROPPED;
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_REMOTE_DISK_FULL:
        case CURLE_UPLOAD_FAILED:
        case CURLE_QUOTE_ERROR:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_FTP_COULDNT_SET_TYPE:
        case CURLE_FTP_COULDNT_USE_REST:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
        case CURLE_WEIRD_SERVER_REPLY:
            return ERROR_INTERNET_EXTENDED_ERROR;
        default:
            return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseSize(std::string_view text, ULONGLONG& size) {
    if (!IsDigits(text)) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits off the next blank-separated word; rest keeps what follows the word unchanged.
std::string_view NextWord(std::string_view& rest) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// 1 for "Jan" (any case) to 12 for "Dec"; 0 for any other word.
int MonthOf(std::string_view word) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() != 3) {
        return 0;
    }
    for (int i = 0; i < 12; ++i) {
        const char* month = kMonths[i];
        if (std::tolower(static_cast<unsigned char>(word[0])) == month[0] &&
            std::tolower(static_cast<unsigned char>(word[1])) == month[1] &&
            std::tolower(static_cast<unsigned char>(word[2])) == month[2]) {
            return i + 1;
        }
    }
    return 0;
}

bool IsMonth(std::string_view word) {
    return MonthOf(word) != 0;
}

int NumberOf(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? value : -1;
}

// The time a listing shows, read as UTC; 0 for a date or time that cannot be. A year of -1 is
// the one a Unix listing leaves out for a time of the last half year: the latest year that puts
// the time no later than a day after now (a day of slack for the server's zone and clock).
time_t ListedTime(int year, int month, int day, int hour, int minute, time_t now) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59) {
        return 0;
    }
    std::tm when{};
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    if (year >= 0) {
        when.tm_year = year - 1900;
        return timegm(&when);
    }
    std::tm today{};
    gmtime_r(&now, &today);
    when.tm_year = today.tm_year;
    std::tm copy = when;
    const time_t thisYear = timegm(&copy);
    if (thisYear <= now + 24 * 60 * 60) {
        return thisYear;
    }
    when.tm_year -= 1;
    return timegm(&when);
}

// "HH:MM", or with "AM" or "PM" after it as the DOS form writes it; false for other words.
bool ParseClock(std::string_view word, int& hour, int& minute) {
    int offset = -1;
    if (word.ends_with("AM") || word.ends_with("am")) {
        offset = 0;
    } else if (word.ends_with("PM") || word.ends_with("pm")) {
        offset = 12;
    }
    if (offset >= 0) {
        word.remove_suffix(2);
    }
    const size_t colon = word.find(':');
    if (colon == std::string_view::npos || !IsDigits(word.substr(0, colon)) ||
        !IsDigits(word.substr(colon + 1))) {
        return false;
    }
    hour = NumberOf(word.substr(0, colon));
    minute = NumberOf(word.substr(colon + 1));
    if (offset >= 0) {
        if (hour < 1 || hour > 12) {
            return false;
        }
        hour = hour % 12 + offset;  // 12:00AM is midnight, 12:00PM noon
    }
    return hour >= 0 && minute >= 0;
}

// "drwxr-xr-x 2 user group 4096 Jan 01 12:00 name": the size is the word before the month, the
// name everything after the blank that follows the time or year (blanks in it are kept). The
// owner and group may be missing or hold blanks, so the month is searched for.
bool ParseUnixLine(std::string_view line, FtpListEntry& entry, time_t now) {
    std::string_view rest = line;
    const std::string_view mode = NextWord(rest);
    if (mode.size() < 10 || std::string_view("-dlbcps").find(mode[0]) == std::string_view::npos) {
        return false;
    }
    std::string_view previous;
    while (!rest.empty()) {
        const std::string_view word = NextWord(rest);
        if (IsMonth(word) && IsDigits(previous)) {
            std::string_view after = rest;
            const std::string_view day = NextWord(after);
            const std::string_view timeOrYear = NextWord(after);
            const bool clock = timeOrYear.find(':') != std::string_view::npos;
            if (!IsDigits(day) || !(clock || (timeOrYear.size() == 4 && IsDigits(timeOrYear))) ||
                after.size() < 2 || after[0] != ' ') {
                previous = word;  // a group or owner that only looks like a month
                continue;
            }
            std::string_view name = after.substr(1);
            if (mode[0] == 'l') {
                const size_t arrow = name.find(" -> ");
                if (arrow != std::string_view::npos) {
                    name = name.substr(0, arrow);
                }
            }
            if (!ParseSize(previous, entry.length)) {
                return false;
            }
            entry.name = CString(name);
            entry.directory = mode[0] == 'd';
            int hour = 0;
            int minute = 0;
            if (!clock) {
                entry.modified =
                    ListedTime(NumberOf(timeOrYear), MonthOf(word), NumberOf(day), 0, 0, now);
            } else if (ParseClock(timeOrYear, hour, minute)) {
                entry.modified = ListedTime(-1, MonthOf(word), NumberOf(day), hour, minute, now);
            }
            return true;
        }
        previous = word;
    }
    return false;
}

// "01-01-24  12:00PM       <DIR>          name" or a size in place of <DIR>.
bool ParseDosLine(std::string_view line, FtpListEntry& entry) {
    std::string_view rest = line;
    const std::string_view date = NextWord(rest);
    const std::string_view time = NextWord(rest);
    const std::string_view kind = NextWord(rest);
    const bool dateForm = (date.size() == 8 || date.size() == 10) && date[2] == '-' &&
                          date[5] == '-' && IsDigits(date.substr(0, 2)) &&
                          IsDigits(date.substr(3, 2)) && IsDigits(date.substr(6));
    if (!dateForm || time.find(':') == std::string_view::npos || kind.empty()) {
        return false;
    }
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view name = rest.substr(start);
    if (kind == "<DIR>") {
        entry.directory = TRUE;
        entry.length = 0;
    } else if (ParseSize(kind, entry.length)) {
        entry.directory = FALSE;
    } else {
        return false;
    }
    entry.name = CString(name);
    int hour = 0;
    int minute = 0;
    if (ParseClock(time, hour, minute)) {
        int year = NumberOf(date.substr(6));
        if (date.size() == 8) {
            year += year < 70 ? 2000 : 1900;
        }
        entry.modified = ListedTime(year, NumberOf(date.substr(0, 2)), NumberOf(date.substr(3, 2)),
                                    hour, minute, 0);
    }
    return true;
}

bool MatchesMask(const std::string& mask, const CString& name) {
    if (mask.empty() || mask == "*" || mask == "*.*") {
        return true;
    }
    return fnmatch(mask.c_str(), name.GetString(), FNM_PERIOD) == 0;
}

// The password in a text from the peer or from libcurl, replaced by asterisks.
std::string Masked(std::string text, const std::string& password) {
    if (password.empty()) {
        return text;
    }
    for (size_t at = text.find(password); at != std::string::npos;
         at = text.find(password, at + 4)) {
        text.replace(at, password.size(), "****");
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The control connection

struct FtpStream {
    FtpControl* control = nullptr;  // null once the connection was closed under the file
    bool write = false;
    std::string name;
    // Bytes between libcurl and the caller: received and not yet read, or written and not yet
    // taken by libcurl.
    std::string pending;
    size_t offset = 0;
    bool paused = false;
    bool endOfInput = false;  // a write file: no more bytes will come
    bool done = false;
    CURLcode result = CURLE_OK;
    ULONGLONG transferred = 0;
    ULONGLONG length = 0;

    size_t Left() const { return pending.size() - offset; }
};

struct FtpControl {
    DWORD_PTR context = 1;
    std::string host;
    INTERNET_PORT port = INTERNET_DEFAULT_FTP_PORT;
    std::string user;
    std::string password;
    bool passive = false;
    DWORD connectTimeoutMs = 30000;
    DWORD receiveTimeoutMs = 60000;

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool running = false;  // the easy handle is in the multi handle

    std::string directory;  // the current directory in the server's spelling
    std::string lastResponse;
    // The final reply lines of the running operation, in order.
    std::vector<std::string> replies;
    // Every reply line of the running operation, kept only while asked for (FEAT).
    bool keepLines = false;
    std::vector<std::string> lines;
    // The server listed UTF8 in its features: names go and come in UTF-8 on the wire.
    bool utf8 = false;
    bool transferStarted = false;  // a 125 or 150 reply came
    Clock::time_point lastActivity;

    // New control connections libcurl made in the running operation, and whether one may be.
    int newConnections = 0;
    bool allowNewConnection = false;
    // The control connection may be gone by this layer's doing: log in again before the next
    // operation and return to the kept directory.
    bool restore = false;
    // The server dropped the control connection: nothing works any more.
    bool dead = false;

    FtpStream* openFile = nullptr;
    std::string listing;

    ~FtpControl() {
        if (running) {
            curl_multi_remove_handle(multi, easy);
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);  // says QUIT on the cached control connection
        }
    }

    void Trace(std::string line) const {
        std::lock_guard lock(gTraceMutex);
        if (gTraceProc == nullptr) {
            return;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        gTraceProc(gTraceContext, Masked(line, password).c_str());
    }

    std::string Url(std::string_view path) const {
        const bool ipv6 = host.find(':') != std::string::npos;
        return "ftp://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/" +
               EncodePath(path);
    }

    static size_t OnReplyLine(char* data, size_t size, size_t count, void* user) {
        auto* control = static_cast<FtpControl*>(user);
        const size_t length = size * count;
        std::string line(data, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        control->lastActivity = Clock::now();
        if (control->keepLines) {
            control->lines.push_back(line);
        }
        // A reply's last line is "ddd text"; lines of a longer reply before it are not kept.
        if (line.size() >= 3 && ReplyCode(line) != 0 && (line.size() == 3 || line[3] == ' ')) {
            control->replies.push_back(line);
            const int code = ReplyCode(line);
            if (code == 125 || code == 150) {
                control->transferStarted = true;
            }
        }
        return length;
    }

    static int OnTrace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) {
            return 0;
        }
        const auto* control = static_cast<FtpControl*>(user);
        std::string_view text(data, size);
        while (!text.empty()) {
            const size_t end = std::min(text.find('\n'), text.size());
            std::string line(text.substr(0, end));
            if (type == CURLINFO_HEADER_OUT && strncasecmp(line.c_str(), "PASS ", 5) == 0) {
                line = "PASS ****";
            }
            control->Trace((type == CURLINFO_HEADER_OUT ? "> " : "< ") + line);
            text.remove_prefix(std::min(end + 1, text.size()));
        }
        return 0;
    }

    static int OnSocket(void* user, curl_socket_t, curlsocktype purpose) {
        if (purpose == CURLSOCKTYPE_IPCXN) {
            ++static_cast<FtpControl*>(user)->newConnections;
        }
        return CURL_SOCKOPT_OK;
    }

    // Runs once the control connection is ready, before any command of the operation: a new
    // one where the kept one should have served means the server dropped it.
    static int OnConnectionReady(void* user, char*, char*, int, int) {
        auto* control = static_cast<FtpControl*>(user);
        if (control->newConnections > 0 && !control->allowNewConnection) {
            control->dead = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    // The options every operation shares; the caller adds its own.
    void Prepare(std::string_view path) {
        curl_easy_reset(easy);
        const std::string url = Url(path);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(easy, CURLOPT_PROXY, "");  // no proxy from the environment either
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
        // Names go to the server as given, relative to the directory this layer keeps.
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(easy, CURLOPT_FTPPORT, passive ? nullptr : "-");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
        if (receiveTimeoutMs != 0) {
            curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                             static_cast<long>((uint64_t{receiveTimeoutMs} + 999) / 1000));
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnReplyLine);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, OnSocket);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnectionReady);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
        bool tracing = false;
        {
            std::lock_guard lock(gTraceMutex);
            tracing = gTraceProc != nullptr;
        }
        if (tracing) {
            // Every line goes through OnTrace, which masks the password; nothing reaches
            // libcurl's own output.
            curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, OnTrace);
            curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
            curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        }
    }

    // A name of the caller (Windows-1252) as the server spells it.
    std::string Out(std::string_view name) const {
        if (!utf8) {
            return std::string(name);
        }
        std::string out;
        AppendUtf8OfWindows1252(out, name.data(), name.size());
        return out;
    }

    // A name of the server as the caller spells it; false when a character of it has no
    // Windows-1252 byte (text then holds '?' for it, for showing only).
    bool In(std::string_view name, std::string& text) const {
        text.clear();
        if (!utf8) {
            text = name;
            return true;
        }
        return AppendWindows1252OfUtf8(text, name.data(), name.size()) == 0;
    }

    void Begin() {
        replies.clear();
        lines.clear();
        transferStarted = false;
        newConnections = 0;
        lastActivity = Clock::now();
        curl_multi_add_handle(multi, easy);
        running = true;
    }

    // Moves the operation on until it ends (true, *result set) or until ready() holds.
    // The time-out counts silence while this layer waits, not the caller's pauses between
    // blocks; the connect time-out is added so that a slow connect is libcurl's to judge.
    template <typename Ready>
    bool Drive(CURLcode* result, Ready ready) {
        lastActivity = Clock::now();
        bool performedAgain = false;
        for (;;) {
            int stillRunning = 0;
            if (curl_multi_perform(multi, &stillRunning) != CURLM_OK) {
                *result = CURLE_OUT_OF_MEMORY;
                return true;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    *result = message->data.result;
                    return true;
                }
            }
            if (ready()) {
                return false;
            }
            if (receiveTimeoutMs != 0 &&
                Clock::now() - lastActivity > std::chrono::milliseconds(receiveTimeoutMs) +
                                                  std::chrono::milliseconds(connectTimeoutMs)) {
                *result = CURLE_OPERATION_TIMEDOUT;
                return true;
            }
            // libcurl can end a call with no socket to wait on while it still has a step to
            // take: after a passive-mode reply read at once, the data connection is set up but
            // not begun. A poll would then sleep out its whole time; another call begins it.
            if (!performedAgain && !IsWaitingOnSocket()) {
                performedAgain = true;
                continue;
            }
            performedAgain = false;
            curl_multi_poll(multi, nullptr, 0, 200, nullptr);
        }
    }

    bool IsWaitingOnSocket() {
        fd_set reading;
        fd_set writing;
        fd_set failing;
        FD_ZERO(&reading);
        FD_ZERO(&writing);
        FD_ZERO(&failing);
        int highest = -1;
        return curl_multi_fdset(multi, &reading, &writing, &failing, &highest) != CURLM_OK ||
               highest >= 0;
    }

    // Takes the easy handle out of the multi handle; before the end of the transfer this costs
    // the control connection (libcurl cannot tell where the aborted transfer left it).
    void End(bool early) {
        if (running) {
            curl_multi_remove_handle(multi, easy);
            running = false;
        }
        if (early) {
            restore = true;
        }
    }

    CURLcode Run() {
        Begin();
        CURLcode result = CURLE_OK;
        Drive(&result, [] { return false; });
        End(false);
        if (!replies.empty()) {
            lastResponse = Masked(replies.back(), password);
        }
        return result;
    }

    // ERROR_SUCCESS when an operation may start now, else the reason.
    DWORD Check() {
        if (dead) {
            return ERROR_FTP_DROPPED;
        }
        if (openFile != nullptr) {
            return ERROR_FTP_TRANSFER_IN_PROGRESS;
        }
        if (restore) {
            restore = false;
            std::vector<std::string> answers;
            if (!directory.empty()) {
                // Back to the directory the caller was in, on the old or a new connection.
                // A new connection speaks UTF-8 only once asked to.
                std::vector<std::string> commands;
                if (utf8) {
                    commands.push_back("OPTS UTF8 ON");
                }
                commands.push_back("CWD " + directory);
                allowNewConnection = true;
                const DWORD error = Commands(commands, answers);
                allowNewConnection = false;
                if (error != ERROR_SUCCESS || ReplyCode(answers.back()) / 100 != 2) {
                    dead = true;
                    return ERROR_FTP_DROPPED;
                }
            }
        }
        return ERROR_SUCCESS;
    }

    // Sends the commands in order, each answered before the next; *answers gets their replies.
    // A refused command does not stop the others: the caller judges the replies. (libcurl
    // drops the control connection after a refused command of its own checking.)
    DWORD Commands(const std::vector<std::string>& commands, std::vector<std::string>& answers) {
        Prepare("");
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        curl_slist* list = nullptr;
        for (const std::string& command : commands) {
            curl_slist* longer = curl_slist_append(list, ("*" + command).c_str());
            if (longer == nullptr) {
                curl_slist_free_all(list);
                return ERROR_NOT_ENOUGH_MEMORY;
            }
            list = longer;
        }
        curl_easy_setopt(easy, CURLOPT_QUOTE, list);
        const CURLcode result = Run();
        curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(list);
        if (result != CURLE_OK) {
            if (result != CURLE_ABORTED_BY_CALLBACK) {
                restore = true;
            }
            return ErrorOf(result);
        }
        if (replies.size() < commands.size()) {
            return ERROR_INTERNET_EXTENDED_ERROR;
        }
        answers.assign(replies.end() - static_cast<long>(commands.size()), replies.end());
        return ERROR_SUCCESS;
    }

    // Checks, sends and judges: each reply must be of its class (2 or 3 for 2xx, 3xx).
    // refusedAt (may be null) gets the index of the command the server refused.
    BOOL Simple(std::vector<std::string> commands, std::vector<int> classes,
                std::vector<std::string>* answersOut = nullptr, size_t* refusedAt = nullptr) {
        DWORD error = Check();
        std::vector<std::string> answers;
        if (error == ERROR_SUCCESS) {
            error = Commands(commands, answers);
        }
        if (error == ERROR_SUCCESS) {
            for (size_t i = 0; i < answers.size(); ++i) {
                if (ReplyCode(answers[i]) / 100 != classes[i]) {
                    lastResponse = Masked(answers[i], password);
                    error = ERROR_INTERNET_EXTENDED_ERROR;
                    if (refusedAt != nullptr) {
                        *refusedAt = i;
                    }
                    break;
                }
            }
        }
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return FALSE;
        }
        if (answersOut != nullptr) {
            *answersOut = std::move(answers);
        }
        return TRUE;
    }

    [[noreturn]] void Throw(DWORD error) const {
        AfxThrowInternetException(
            context, error,
            error == ERROR_INTERNET_EXTENDED_ERROR || error == ERROR_INTERNET_LOGIN_FAILURE
                ? lastResponse.c_str()
                : nullptr);
    }
};

// ---------------------------------------------------------------------------------------------
// Exceptions and the trace

IMPLEMENT_DYNAMIC(CInternetException, CException)

BOOL CInternetException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const {
    if (helpContext != nullptr) {
        *helpContext = 0;
    }
    if (buffer == nullptr || maxChars == 0) {
        return FALSE;
    }
    std::string text;
    switch (m_dwError) {
        case ERROR_INTERNET_LOGIN_FAILURE:
            text = "The FTP server refused the log-in.";
            break;
        case ERROR_INTERNET_CANNOT_CONNECT:
            text = "The FTP server could not be reached.";
            break;
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            text = "The FTP server's name could not be resolved.";
            break;
        case ERROR_INTERNET_TIMEOUT:
            text = "The FTP server did not answer in time.";
            break;
        case ERROR_FTP_DROPPED:
            text = "The connection to the FTP server was dropped.";
            break;
        case ERROR_FTP_TRANSFER_IN_PROGRESS:
            text = "Another transfer is in progress on the FTP connection.";
            break;
        case ERROR_INTERNET_CONNECTION_RESET:
        case ERROR_INTERNET_CONNECTION_ABORTED:
            text = "The transfer was broken off.";
            break;
        case ERROR_INVALID_NAME:
            text = "The name is not valid for the FTP server.";
            break;
        case ERROR_INTERNET_EXTENDED_ERROR:
            text = "The FTP server refused the request.";
            break;
        default:
            text = "The FTP operation failed (error " + std::to_string(m_dwError) + ").";
            break;
    }
    if (!m_strResponse.IsEmpty()) {
        text += " The server answered: " + m_strResponse.Str();
    }
    const size_t n = std::min(text.size(), size_t{maxChars} - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error, const char* response) {
    throw new CInternetException(error, context, response);
}

void InternetSetFtpTrace(FtpTraceProc proc, void* context) {
    std::lock_guard lock(gTraceMutex);
    gTraceProc = proc;
    gTraceContext = context;
}

// ---------------------------------------------------------------------------------------------
// The session

CInternetSession::CInternetSession(LPCSTR, DWORD_PTR context, DWORD, LPCSTR, LPCSTR, DWORD)
    : context_(context) {
    InitCurlOnce();
}

CInternetSession::~CInternetSession() = default;

BOOL CInternetSession::SetOption(DWORD option, DWORD value) {
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            connectTimeoutMs_ = value;
            return TRUE;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
            receiveTimeoutMs_ = value;
            return TRUE;
        default:
            SetLastError(ERROR_INTERNET_INVALID_OPTION);
            return FALSE;
    }
}

CFtpConnection* CInternetSession::GetFtpConnection(LPCSTR server, LPCSTR user, LPCSTR password,
                                                   INTERNET_PORT port, BOOL passive) {
    if (server == nullptr || *server == '\0') {
        AfxThrowInternetException(context_, ERROR_INTERNET_INVALID_URL);
    }
    // A line break would end the USER or PASS command early and start one of the caller's.
    if (HasLineBreak(server) || (user != nullptr && HasLineBreak(user)) ||
        (password != nullptr && HasLineBreak(password))) {
        AfxThrowInternetException(context_, ERROR_INVALID_NAME);
    }
    auto control = std::make_unique<FtpControl>();
    control->context = context_;
    control->host = server;
    control->port = port != 0 ? port : INTERNET_DEFAULT_FTP_PORT;
    control->user = user != nullptr ? user : "anonymous";
    control->password = password != nullptr ? password : "";
    control->passive = passive != FALSE;
    control->connectTimeoutMs = connectTimeoutMs_;
    control->receiveTimeoutMs = receiveTimeoutMs_;
    control->multi = curl_multi_init();
    control->easy = curl_easy_init();
    if (control->multi == nullptr || control->easy == nullptr) {
        AfxThrowInternetException(context_, ERROR_NOT_ENOUGH_MEMORY);
    }
    // The log-in, the server's features, and the directory it leads to.
    std::vector<std::string> answers;
    control->allowNewConnection = true;
    control->keepLines = true;
    DWORD error = control->Commands({"FEAT", "PWD"}, answers);
    control->keepLines = false;
    if (error == ERROR_SUCCESS && ListsUtf8(control->lines)) {
        control->utf8 = true;
        // Some servers speak UTF-8 only once asked; the others may refuse the command.
        std::vector<std::string> ignored;
        error = control->Commands({"OPTS UTF8 ON"}, ignored);
    }
    control->lines.clear();
    control->allowNewConnection = false;
    if (error != ERROR_SUCCESS) {
        control->Throw(error);
    }
    ParsePwdReply(answers[1], control->directory);
    return new CFtpConnection(std::move(control));
}

// ---------------------------------------------------------------------------------------------
// The connection

CFtpConnection::CFtpConnection(std::unique_ptr<FtpControl> control)
    : control_(std::move(control)) {}

CFtpConnection::~CFtpConnection() {
    Close();
}

void CFtpConnection::Close() {
    if (control_ == nullptr) {
        return;
    }
    if (control_->openFile != nullptr) {
        control_->openFile->control = nullptr;
        control_->openFile->done = true;
        control_->openFile->result = CURLE_ABORTED_BY_CALLBACK;
        control_->openFile = nullptr;
    }
    control_.reset();
}

CString CFtpConnection::GetLastResponse() const {
    return control_ != nullptr ? CString(control_->lastResponse.c_str()) : CString();
}

CString CFtpConnection::GetServerName() const {
    return control_ != nullptr ? CString(control_->host.c_str()) : CString();
}

BOOL CFtpConnection::GetCurrentDirectory(CString& directory) {
    if (control_ == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<std::string> answers;
    if (!control_->Simple({"PWD"}, {2}, &answers)) {
        return FALSE;
    }
    if (!ParsePwdReply(answers[0], control_->directory)) {
        control_->lastResponse = answers[0];
        SetLastError(ERROR_INTERNET_EXTENDED_ERROR);
        return FALSE;
    }
    std::string text;
    if (!control_->In(control_->directory, text)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return FALSE;
    }
    directory = text.c_str();
    return TRUE;
}

BOOL CFtpConnection::SetCurrentDirectory(LPCSTR directory) {
    if (control_ == nullptr || directory == nullptr || *directory == '\0' ||
        HasLineBreak(directory)) {
        SetLastError(control_ == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_NAME);
        return FALSE;
    }
    std::vector<std::string> answers;
    if (!control_->Simple({"CWD " + control_->Out(directory), "PWD"}, {2, 2}, &answers)) {
        return FALSE;
    }
    ParsePwdReply(answers[1], control_->directory);
    return TRUE;
}

namespace {

// A command on one name, refused before anything is sent when the name could end the command.
BOOL NameCommand(FtpControl* control, const char* verb, LPCSTR name) {
    if (control == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (name == nullptr || *name == '\0' || HasLineBreak(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    return control->Simple({std::string(verb) + " " + control->Out(name)}, {2});
}

}  // namespace

BOOL CFtpConnection::CreateDirectory(LPCSTR directory) {
    return NameCommand(control_.get(), "MKD", directory);
}

BOOL CFtpConnection::RemoveDirectory(LPCSTR directory) {
    return NameCommand(control_.get(), "RMD", directory);
}

BOOL CFtpConnection::Remove(LPCSTR fileName) {
    return NameCommand(control_.get(), "DELE", fileName);
}

BOOL CFtpConnection::Rename(LPCSTR oldName, LPCSTR newName) {
    if (control_ == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (oldName == nullptr || newName == nullptr || *oldName == '\0' || *newName == '\0' ||
        HasLineBreak(oldName) || HasLineBreak(newName)) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    size_t refusedAt = 0;
    if (control_->Simple({"RNFR " + control_->Out(oldName), "RNTO " + control_->Out(newName)},
                         {3, 2}, nullptr, &refusedAt)) {
        return TRUE;
    }
    if (GetLastError() == ERROR_INTERNET_EXTENDED_ERROR && refusedAt == 1) {
        SetLastError(ERROR_FTP_RENAME_TARGET_REFUSED);
    }
    return FALSE;
}

namespace {

size_t OnBytesIn(char* data, size_t size, size_t count, void* user) {
    auto* stream = static_cast<FtpStream*>(user);
    const size_t length = size * count;
    if (stream->Left() >= kMaxPending) {
        stream->paused = true;
        return CURL_WRITEFUNC_PAUSE;  // the same bytes come again once the reader resumes
    }
    if (stream->offset == stream->pending.size()) {
        stream->pending.clear();
        stream->offset = 0;
    }
    stream->pending.append(data, length);
    if (stream->control != nullptr) {
        stream->control->lastActivity = Clock::now();
    }
    return length;
}

size_t OnBytesOut(char* data, size_t size, size_t count, void* user) {
    auto* stream = static_cast<FtpStream*>(user);
    const size_t n = std::min(size * count, stream->Left());
    if (n == 0) {
        if (stream->endOfInput) {
            return 0;
        }
        stream->paused = true;
        return CURL_READFUNC_PAUSE;
    }
    std::memcpy(data, stream->pending.data() + stream->offset, n);
    stream->offset += n;
    if (stream->control != nullptr) {
        stream->control->lastActivity = Clock::now();
    }
    return n;
}

}  // namespace

CInternetFile* CFtpConnection::OpenFile(LPCSTR fileName, DWORD access, DWORD flags,
                                        DWORD_PTR context) {
    if (control_ == nullptr) {
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    }
    if (fileName == nullptr || *fileName == '\0' || HasLineBreak(fileName)) {
        AfxThrowInternetException(context, ERROR_INVALID_NAME);
    }
    const bool write = (access & GENERIC_WRITE) != 0;
    if (write == ((access & GENERIC_READ) != 0)) {
        AfxThrowInternetException(context, ERROR_INVALID_PARAMETER);
    }
    FtpControl& control = *control_;
    control.context = context;
    if (const DWORD error = control.Check(); error != ERROR_SUCCESS) {
        control.Throw(error);
    }
    auto stream = std::make_unique<FtpStream>();
    stream->control = &control;
    stream->write = write;
    stream->name = fileName;

    control.Prepare(control.Out(fileName));
    curl_easy_setopt(control.easy, CURLOPT_TRANSFERTEXT,
                     (flags & FTP_TRANSFER_TYPE_ASCII) != 0 ? 1L : 0L);
    if (write) {
        curl_easy_setopt(control.easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(control.easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
        curl_easy_setopt(control.easy, CURLOPT_READFUNCTION, OnBytesOut);
        curl_easy_setopt(control.easy, CURLOPT_READDATA, stream.get());
    } else {
        curl_easy_setopt(control.easy, CURLOPT_WRITEFUNCTION, OnBytesIn);
        curl_easy_setopt(control.easy, CURLOPT_WRITEDATA, stream.get());
    }
    // Open means the server took the RETR or STOR: a missing or forbidden file fails here.
    control.Begin();
    CURLcode result = CURLE_OK;
    const bool ended = control.Drive(&result, [&] { return control.transferStarted; });
    if (ended) {
        stream->done = true;
        stream->result = result;
        control.End(false);
        if (!control.replies.empty()) {
            control.lastResponse = Masked(control.replies.back(), control.password);
        }
        if (result != CURLE_OK) {
            if (result != CURLE_ABORTED_BY_CALLBACK && result != CURLE_REMOTE_FILE_NOT_FOUND &&
                result != CURLE_UPLOAD_FAILED && result != CURLE_REMOTE_ACCESS_DENIED) {
                control.restore = true;
            }
            control.Throw(ErrorOf(result));
        }
    }
    curl_off_t length = -1;
    curl_easy_getinfo(control.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    stream->length = !write && length > 0 ? static_cast<ULONGLONG>(length) : 0;
    control.openFile = stream.get();
    return new CInternetFile(this, std::move(stream));
}

// ---------------------------------------------------------------------------------------------
// Files

CInternetFile::CInternetFile(CFtpConnection* connection, std::unique_ptr<FtpStream> stream)
    : connection_(connection), stream_(std::move(stream)) {}

CInternetFile::~CInternetFile() {
    try {
        Close();
    } catch (CInternetException* e) {
        e->Delete();  // the caller who wanted to know closed the file itself
    }
}

namespace {

void ThrowStreamError(const FtpStream& stream) {
    const FtpControl* control = stream.control;
    const DWORD error = ErrorOf(stream.result);
    if (control != nullptr) {
        control->Throw(error);
    }
    AfxThrowInternetException(1, error);
}

// Moves the transfer on until ready() holds or it ends; an end is kept in the stream.
template <typename Ready>
void Pump(FtpStream& stream, Ready ready) {
    FtpControl& control = *stream.control;
    if (stream.paused) {
        stream.paused = false;
        curl_easy_pause(control.easy, CURLPAUSE_CONT);
    }
    if (stream.done || ready()) {
        return;
    }
    CURLcode result = CURLE_OK;
    if (control.Drive(&result, ready)) {
        stream.done = true;
        stream.result = result;
        if (!control.replies.empty()) {
            control.lastResponse = Masked(control.replies.back(), control.password);
        }
        if (result != CURLE_OK) {
            control.End(true);
        }
    }
}

}  // namespace

UINT CInternetFile::Read(void* buffer, UINT count) {
    FtpStream* stream = stream_.get();
    if (stream == nullptr || stream->write || (buffer == nullptr && count > 0)) {
        AfxThrowInternetException(1, ERROR_INVALID_PARAMETER);
    }
    if (count == 0) {
        return 0;
    }
    for (;;) {
        if (stream->Left() > 0) {
            const size_t n = std::min<size_t>(count, stream->Left());
            std::memcpy(buffer, stream->pending.data() + stream->offset, n);
            stream->offset += n;
            stream->transferred += n;
            return static_cast<UINT>(n);
        }
        if (stream->done) {
            if (stream->result != CURLE_OK) {
                ThrowStreamError(*stream);
            }
            return 0;
        }
        if (stream->control == nullptr) {
            AfxThrowInternetException(1, ERROR_FTP_DROPPED);
        }
        Pump(*stream, [stream] { return stream->Left() > 0; });
    }
}

void CInternetFile::Write(const void* buffer, UINT count) {
    FtpStream* stream = stream_.get();
    if (stream == nullptr || !stream->write || (buffer == nullptr && count > 0)) {
        AfxThrowInternetException(1, ERROR_INVALID_PARAMETER);
    }
    if (stream->done && stream->result != CURLE_OK) {
        ThrowStreamError(*stream);
    }
    if (stream->control == nullptr || stream->done) {
        AfxThrowInternetException(1, ERROR_FTP_DROPPED);
    }
    if (count == 0) {
        return;
    }
    stream->pending.assign(static_cast<const char*>(buffer), count);
    stream->offset = 0;
    Pump(*stream, [stream] { return stream->Left() == 0; });
    if (stream->done && (stream->result != CURLE_OK || stream->Left() > 0)) {
        if (stream->result == CURLE_OK) {
            stream->result = CURLE_SEND_ERROR;  // the server ended the upload early
        }
        ThrowStreamError(*stream);
    }
    stream->transferred += count;
    stream->pending.clear();
    stream->offset = 0;
}

ULONGLONG CInternetFile::GetLength() const {
    if (stream_ == nullptr) {
        return 0;
    }
    return stream_->write ? stream_->transferred : stream_->length;
}

CString CInternetFile::GetFileName() const {
    return stream_ != nullptr ? CString(stream_->name.c_str()) : CString();
}

void CInternetFile::Close() {
    std::unique_ptr<FtpStream> stream = std::move(stream_);
    if (stream == nullptr || stream->control == nullptr) {
        return;
    }
    FtpControl& control = *stream->control;
    control.openFile = nullptr;
    if (stream->write && !stream->done) {
        // The end of the bytes: libcurl ends the data connection and waits for the 226.
        stream->endOfInput = true;
        Pump(*stream, [] { return false; });
    }
    const bool early = !stream->done;
    control.End(early);
    if (stream->write && stream->result != CURLE_OK) {
        if (stream->result != CURLE_UPLOAD_FAILED && stream->result != CURLE_REMOTE_DISK_FULL) {
            control.restore = true;
        }
        ThrowStreamError(*stream);
    }
    if (!stream->write && stream->result != CURLE_OK) {
        control.restore = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Listings

bool FtpParseListLine(std::string_view line, FtpListEntry& entry, time_t now) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    FtpListEntry parsed;
    if (!ParseUnixLine(line, parsed, now != 0 ? now : std::time(nullptr)) &&
        !ParseDosLine(line, parsed)) {
        return false;
    }
    // One entry of the listed folder has one plain name: a name that walks elsewhere is the
    // peer's doing and never reaches a caller that joins it to a local path.
    const std::string& name = parsed.name.Str();
    if (name.empty() || name.find_first_of("/\\\r\n") != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    entry = parsed;
    return true;
}

namespace {

size_t OnListingBytes(char* data, size_t size, size_t count, void* user) {
    auto* control = static_cast<FtpControl*>(user);
    const size_t length = size * count;
    if (control->listing.size() + length > kMaxListing) {
        return 0;  // stops the transfer
    }
    control->listing.append(data, length);
    control->lastActivity = Clock::now();
    return length;
}

}  // namespace

CFtpFileFind::CFtpFileFind(CFtpConnection* connection, DWORD_PTR) : connection_(connection) {}

CFtpFileFind::~CFtpFileFind() = default;

BOOL CFtpFileFind::FindFile(LPCSTR name, DWORD) {
    Close();
    FtpControl* control = connection_ != nullptr ? connection_->control_.get() : nullptr;
    if (control == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::string pattern = name != nullptr ? name : "";
    if (HasLineBreak(pattern.c_str())) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    const size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (const DWORD error = control->Check(); error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    control->Prepare(control->Out(folder));
    if (folder.empty() && mask.starts_with(".")) {
        // Most servers leave hidden entries out of a plain listing.
        curl_easy_setopt(control->easy, CURLOPT_CUSTOMREQUEST, "LIST -a");
    }
    control->listing.clear();
    curl_easy_setopt(control->easy, CURLOPT_WRITEFUNCTION, OnListingBytes);
    curl_easy_setopt(control->easy, CURLOPT_WRITEDATA, control);
    const CURLcode result = control->Run();
    std::string listing = std::move(control->listing);
    control->listing.clear();
    if (result != CURLE_OK) {
        if (result != CURLE_ABORTED_BY_CALLBACK && result != CURLE_REMOTE_FILE_NOT_FOUND &&
            result != CURLE_REMOTE_ACCESS_DENIED) {
            control->restore = true;
        }
        SetLastError(ErrorOf(result));
        return FALSE;
    }
    std::string_view rest(listing);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        FtpListEntry entry;
        std::string name;
        if (!FtpParseListLine(rest.substr(0, end), entry)) {
            // not an entry
        } else if (!control->In(entry.name.Str(), name)) {
            refused_.push_back(CString(name.c_str()));
        } else {
            entry.name = name.c_str();
            if (MatchesMask(mask, entry.name)) {
                entries_.push_back(std::move(entry));
            }
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    if (entries_.empty()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL CFtpFileFind::FindNextFile() {
    if (current_ + 1 >= static_cast<long>(entries_.size())) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    ++current_;
    return current_ + 1 < static_cast<long>(entries_.size()) ? TRUE : FALSE;
}

CString CFtpFileFind::GetFileName() const {
    return current_ >= 0 ? entries_[current_].name : CString();
}

ULONGLONG CFtpFileFind::GetLength() const {
    return current_ >= 0 ? entries_[current_].length : 0;
}

BOOL CFtpFileFind::GetLastWriteTime(CTime& time) const {
    if (current_ < 0 || entries_[current_].modified == 0) {
        return FALSE;
    }
    time = CTime(entries_[current_].modified);
    return TRUE;
}

BOOL CFtpFileFind::IsDirectory() const {
    return current_ >= 0 ? entries_[current_].directory : FALSE;
}

BOOL CFtpFileFind::IsDots() const {
    if (current_ < 0 || !entries_[current_].directory) {
        return FALSE;
    }
    const CString& name = entries_[current_].name;
    return name == "." || name == ".." ? TRUE : FALSE;
}

void CFtpFileFind::Close() {
    entries_.clear();
    refused_.clear();
    current_ = -1;
}
