/*
 * Sends one mail message through an SMTP dialogue and offers the log of that dialogue as the rows
 * of a result. ExecuteFor parks the generator in pending_ and goes through ExecuteStatement to
 * reach Execute and Run, which sends each command and waits for its reply before the next.
 * ReadReply leaves the outcome in shared members (lastReply_, lastReplyText_, replyCode_,
 * unanswered_), so Report, ReportUnanswered and Warn have to be called before another ReadReply
 * changes them. Commands and replies gather in replyLog_, through which FetchResults steps and
 * from which FetchRow copies.
 */
#include "data/email_data_source.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "data/mail_query_generator.h"
#include "engine/query_thread.h"

namespace {

// In seconds, one value for the whole process; atomic, so it can be set while another thread is
// waiting for a reply. The places that use it treat 0 as one second.
std::atomic<uint32_t> g_replyWait{60};
// The longest reply line kept; a longer one is read to its end and cut.
constexpr size_t kReplyLineRoom = 65534;

// Mail addresses often stand in angle brackets, which a page showing the log would take for tags.
// Each source character is replaced once, so the ampersand of a new entity is not encoded again.
std::string EncodeEntities(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

TEmailDataSource::TEmailDataSource(TQueryThread* request, const CText* name, const CText* host)
    : TDataSource(request, name, host) {}

TEmailDataSource::~TEmailDataSource() {
    CloseConnection();
}

void TEmailDataSource::SetReplyWait(uint32_t seconds) {
    g_replyWait = seconds;
}

uint32_t TEmailDataSource::GetReplyWait() {
    return g_replyWait;
}

void TEmailDataSource::GetKindName(CText* out) {
    out->AssignString("Mail");
}

int16_t TEmailDataSource::ExecuteFor(TEmailQueryGenerator* generator) {
    if (generator == nullptr) {
        return 0;
    }
    // Execute receives only a statement text, so the generator travels in this member. It is
    // cleared after the call, and an Execute outside ExecuteFor then finds null and returns 0
    // without sending.
    pending_ = generator;
    const int16_t result = ExecuteStatement(nullptr);
    pending_ = nullptr;
    return result;
}

int16_t TEmailDataSource::Execute(CText*) {
    return Run(pending_);
}

void TEmailDataSource::Report(int32_t number, const std::string& extra) {
    if (request_ != nullptr) {
        const CText text(extra.c_str());
        request_->ReportError(number, &text);
    }
}

void TEmailDataSource::CloseConnection() {
    // The flag below is cleared in either case, so a repeated call, as from the destructor after
    // Run, changes nothing.
    if (IsOpen()) {
        Close();
    }
    connected_ = false;
}

bool TEmailDataSource::OpenTo(const std::string& server, const std::string& port) {
    char address[64] = {};
    if (server.empty() ||
        ResolveHostAddresses(server.c_str(), address, sizeof(address), false) == nullptr) {
        return false;
    }
    const uint32_t wait = GetReplyWait();
    if (Open(AF_INET, address, port.c_str(), wait == 0 ? 1 : wait) != 0) {
        return false;
    }
    connected_ = true;
    return true;
}

bool TEmailDataSource::Send(const std::string& command) {
    // Run does not look at this answer: the ReadReply after each command decides whether the
    // dialogue goes on.
    return IsOpen() && SendAll(command.data(), command.size()) == 0;
}

bool TEmailDataSource::ReadLine(std::string* line) {
    line->clear();
    // The wait applies to each byte and not to the whole line: with 60, a line may take longer
    // than a minute as long as no gap between two bytes reaches 60 seconds.
    const int waitMs = static_cast<int>(GetReplyWait() == 0 ? 1000 : GetReplyWait() * 1000);
    while (IsOpen()) {
        pollfd ready{Handle(), POLLIN, 0};
        const int polled = poll(&ready, 1, waitMs);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            // poll answers 0 for a time-out and a negative number for an error. ReportUnanswered
            // chooses its wording by this flag.
            lostByTimeOut_ = polled == 0;
            CloseConnection();
            return false;
        }
        char c = 0;
        // One byte at a time, so nothing after the line's end is taken from the socket and no
        // buffer has to be carried to the next call.
        const ssize_t got = recv(Handle(), &c, 1, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the server closed its side. Text that came without a line end is still handed
        // out as a line; with none, the read failed.
        if (got <= 0) {
            lostByTimeOut_ = false;
            CloseConnection();
            return !line->empty();
        }
        if (c == '\n') {
            break;
        }
        if (line->size() < kReplyLineRoom) {
            *line += c;
        }
    }
    // SMTP lines end in CR LF; the loop dropped the LF, and this takes the CR.
    if (!line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    return true;
}

bool TEmailDataSource::ReadReply(int32_t expected) {
    std::string line;
    int32_t code = 0;
    bool numbered = false;
    unanswered_ = false;
    replyCode_ = 0;
    // A reply of several lines ("250-first", ..., "250 last") counts by its last line.
    while (true) {
        // The test for an empty line is needed beside ReadLine's answer: on a connection already
        // closed its loop does not run, and it returns true with nothing read.
        if (!ReadLine(&line) || line.empty()) {
            lastReply_.clear();
            lastReplyText_.clear();
            unanswered_ = true;
            return false;
        }
        const std::string logged = EncodeEntities(line);
        replyLog_.push_back(logged);
        numbered = line[0] >= '0' && line[0] <= '9';
        // atoi stops at the first character that is not a digit, so "250-first" and "250 last"
        // both give 250.
        code = numbered ? std::atoi(line.c_str()) : 0;
        const bool continued = line.size() > 3 && line[3] == '-' && numbered;
        if (!continued) {
            if (!numbered) {
                return false;
            }
            // expected widens what is accepted and does not narrow it: a 251 passes where 250 was
            // asked for.
            if (code == expected || (code >= 200 && code <= 399)) {
                return true;
            }
            // Kept encoded for reports and as received for warnings. A later success does not
            // clear them, so after the loop over the recipients lastReply_ can still hold the last
            // refusal.
            lastReply_ = logged;
            lastReplyText_ = line;
            replyCode_ = code;
            return false;
        }
    }
}

void TEmailDataSource::ReportUnanswered(int32_t number, const std::string& detail,
                                        const char* after) {
    if (unanswered_) {
        // No reply at all: the server went silent or away, which "General error" would not say.
        Report(kMailServerSilent,
               std::string(lostByTimeOut_ ? "The server stopped answering after "
                                          : "The server closed the connection after ") +
                   after + ".");
    } else {
        Report(number, detail);
    }
}

void TEmailDataSource::Warn(int32_t number, const std::string& text) {
    if (request_ == nullptr) {
        return;
    }
    // Adds a record to the request and leaves Run's result alone: number1 is this program's code,
    // number2 the server's.
    TErrorRecord record;
    record.errorClass = kErrorClassExternal;
    record.number1 = number;
    record.number2 = replyCode_;
    SetErrorText(record.message1, text.c_str());
    SetErrorText(record.message2, lastReplyText_.empty() ? " " : lastReplyText_.c_str());
    request_->AddError(record);
}

std::string TEmailDataSource::GreetingName() {
    char host[256] = {};
    // The buffer starts as zeros and its last byte is held back, so the name stays terminated even
    // if it was cut.
    if (gethostname(host, sizeof(host) - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found) == 0 && found != nullptr) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
            // In host byte order the shifts take the parts from left to right: 0x0A000102 gives
            // 10, 0, 1 and 2. The number is copied before the list it came from is freed.
            const uint32_t ip = ntohl(address->sin_addr.s_addr);
            freeaddrinfo(found);
            return "[" + std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
                   std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255) + "]";
        }
    }
    return "localhost.localdomain";
}

int16_t TEmailDataSource::Run(TEmailQueryGenerator* generator) {
    if (generator == nullptr) {
        return 0;
    }
    rowsFetched_ = 0;
    valuesFetched_ = 0;
    replyLog_.clear();
    // With the cursor off until the end of Run, a failed connection leaves no rows to fetch, not
    // even those of the previous message.
    cursor_ = false;
    lastReply_.clear();
    lastReplyText_.clear();
    replyCode_ = 0;
    const std::string greeting = GreetingName();
    // Each way out from here on needs the matching OnEndWait: the failed connection below has its
    // own, the rest share the one at the end.
    if (request_ != nullptr) {
        request_->OnBeginWait();
    }
    SetDataSourceName(CText((generator->GetServer() + " / " + generator->GetPort()).c_str()));
    bool failed = false;
    // The server speaks first, so its 220 greeting is read before HELO is sent. A refused greeting
    // leaves the connection open, hence the close in this branch.
    if (!OpenTo(generator->GetServer(), generator->GetPort()) || !ReadReply(220)) {
        CloseConnection();
        if (request_ != nullptr) {
            request_->OnEndWait();
        }
        Report(kMailConnectFailed, generator->GetServer());
        return kDataSourceGeneralError;
    }
    // The dialogue runs in a lambda so that its early returns still pass through the common
    // ending, which ends the wait, closes the connection and opens the log for fetching.
    [&] {
        Send("HELO " + greeting + "\r\n");
        if (!ReadReply(250)) {
            ReportUnanswered(kMailSendFailed, lastReply_, "HELO");
            failed = true;
            return;
        }
        const std::string mailFrom = "MAIL FROM: " + generator->GetSender() + "\r\n";
        Send(mailFrom);
        replyLog_.push_back("Command: " + mailFrom);
        if (!ReadReply(250)) {
            ReportUnanswered(kMailBadSender, generator->GetSender(), "MAIL FROM");
            failed = true;
            return;
        }
        // The recipients the server refused, with its reply to each.
        std::vector<std::pair<std::string, std::string>> refused;
        bool accepted = false;
        for (const std::string& recipient : generator->GetRecipients()) {
            const std::string command = "RCPT TO: " + recipient + "\r\n";
            Send(command);
            replyLog_.push_back("Command: " + EncodeEntities(command));
            if (ReadReply(250)) {
                accepted = true;
            } else if (!IsOpen()) {
                // With the connection gone the other recipients are not tried. A refusal on an
                // open connection is only noted, and the loop goes on.
                ReportUnanswered(kMailSendFailed, lastReply_, "RCPT TO");
                failed = true;
                return;
            } else {
                refused.emplace_back(recipient, lastReplyText_);
            }
        }
        if (accepted) {
            Send("DATA\r\n");
            replyLog_.push_back("Command: Starting to send content\r\n");
            if (!ReadReply(354)) {
                ReportUnanswered(kMailSendFailed, lastReply_, "DATA");
                failed = true;
                return;
            }
            // A line with a single dot ends the content. The CR LF in front puts the dot on a line
            // of its own even when the message does not end in a line break.
            Send(generator->GetMessage() + "\r\n.\r\n");
            replyLog_.push_back("Command: Content sent\r\n");
            if (!ReadReply(250)) {
                ReportUnanswered(kMailSendFailed, lastReply_, "the message's content");
                failed = true;
                return;
            }
            // The message went, to the others: each refused recipient is a warning.
            for (const auto& [recipient, reply] : refused) {
                // Warn takes the server's text and code from these members, which other replies
                // may have changed since the refusal, so the pair kept for this recipient is put
                // back first.
                lastReplyText_ = reply;
                replyCode_ = std::atoi(reply.c_str());
                Warn(kMailWarningRecipientRefused, "The server refused the recipient " + recipient +
                                                       "; the message went to the others.");
            }
        } else {
            // Nothing was delivered: that is a failure of the action, not a success.
            Report(kMailSendFailed, lastReply_.empty()
                                        ? "No recipient was accepted."
                                        : "No recipient was accepted: " + lastReply_);
            failed = true;
        }
        // Also sent when no recipient was accepted. failed is then true, so a poor answer to QUIT
        // adds no warning to the error already reported.
        Send("QUIT\r\n");
        // The mail transaction ended with the reply to the content (RFC 5321 4.1.1.4): a server
        // that then leaves without its 221 has still taken the message.
        if (!ReadReply(221) && !failed) {
            Warn(kMailWarningNoQuitReply,
                 unanswered_ ? "The server took the message but gave no reply to QUIT."
                             : "The server took the message but refused QUIT.");
        }
    }();
    if (request_ != nullptr) {
        request_->OnEndWait();
    }
    CloseConnection();
    // Set after a failed dialogue as well, so the log up to the failure can be read.
    cursor_ = true;
    return failed ? kDataSourceGeneralError : 0;
}

int16_t TEmailDataSource::FetchResults() {
    // rowsFetched_ is both the number of rows given and the current row counted from 1: with three
    // log lines the fourth call finds no data.
    if (!cursor_ || rowsFetched_ >= static_cast<int32_t>(replyLog_.size())) {
        return kDataSourceNoData;
    }
    valuesFetched_ = 0;
    ++rowsFetched_;
    return TDataSource::FetchResults();
}

int16_t TEmailDataSource::FetchRow(char* buffer, uint32_t size, int32_t* length) {
    if (buffer == nullptr || length == nullptr || size == 0) {
        return kDataSourceGeneralError;
    }
    // A row has one value, so a second call before the next FetchResults finds no data, and so
    // does a call before the first.
    if (valuesFetched_ > 0 || rowsFetched_ == 0 ||
        rowsFetched_ > static_cast<int32_t>(replyLog_.size())) {
        return kDataSourceNoData;
    }
    const std::string& line = replyLog_[static_cast<size_t>(rowsFetched_ - 1)];
    // One byte is kept for the terminator: with size 10, a line of 12 characters gives 9, while
    // the length reported is 13, terminator included, which shows the caller that the value was
    // cut.
    const size_t kept = std::min<size_t>(line.size(), size - 1);
    std::memcpy(buffer, line.data(), kept);
    if (wholeValues_ && kept < line.size()) {
        wholeValue_ = line;
        wholeValueHeld_ = true;
    }
    buffer[kept] = '\0';
    *length = static_cast<int32_t>(line.size()) + 1;
    ++valuesFetched_;
    return kDataSourceOk;
}

bool TEmailDataSource::IsEndOfData() {
    // Tells that the current row's single value was taken, not that the log is used up; the next
    // FetchResults sets the count back.
    return valuesFetched_ > 0;
}
