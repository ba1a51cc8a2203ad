/*
 * Replaces modal windows with queued answers while scripting is on, and logs the windows in both
 * modes. A caller hands Consult a request: without scripting it gets nullopt and later passes the
 * real result to SetLastResult, while under scripting the front queue entry decides the answer.
 * Expect and its shorthands fill that queue, and VerifyAndClear reports what is left. The queue,
 * records, mode flag and failure handler share one State behind one mutex. The handler is copied
 * under the lock and called after its release, so it may call back into these functions.
 */
#include "platform/win32/modal_service.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <deque>
#include <mutex>

namespace corvane::modal {

namespace {

// The mutex is not recursive, so a function holding it must not call another one that locks, such
// as Expect or Records.
struct State {
    std::mutex lock;
    bool scripting = false;
    std::function<void(const std::string&)> onFailure;
    std::deque<Expectation> queue;
    std::vector<Record> records;
};

State& TheState() {
    static State state;
    return state;
}

// Gives, for example, message box "Editor": "Save?" for a request with id 0. The caption is quoted
// even when empty, but an id of 0 and an empty text are left out.
std::string Describe(const Request& r) {
    std::string out = KindName(r.kind);
    if (r.id != 0) {
        out += " " + std::to_string(r.id);
    }
    out += " \"" + r.caption + "\"";
    if (!r.text.empty()) {
        out += ": \"" + r.text + "\"";
    }
    return out;
}

std::string Describe(const Expectation& e) {
    std::string out = KindName(e.kind);
    if (e.id != 0) {
        out += " " + std::to_string(e.id);
    }
    if (!e.pattern.empty()) {
        out += " matching \"" + e.pattern + "\"";
    }
    return out;
}

// The pattern is a plain, case-sensitive substring: "save" does not match the caption "Save
// changes?" but "Save" does.
bool Matches(const Expectation& e, const Request& r) {
    if (e.kind != r.kind || (e.id != 0 && e.id != r.id)) {
        return false;
    }
    return e.pattern.empty() || r.caption.find(e.pattern) != std::string::npos ||
           r.text.find(e.pattern) != std::string::npos;
}

}  // namespace

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::kMessageBox:
            return "message box";
        case Kind::kDialog:
            return "dialog";
        case Kind::kFileDialog:
            return "file dialog";
        case Kind::kColorDialog:
            return "colour dialog";
        case Kind::kFontDialog:
            return "font dialog";
        case Kind::kPrintDialog:
            return "print dialog";
        case Kind::kFolderDialog:
            return "folder dialog";
        case Kind::kPopupMenu:
            return "popup menu";
        case Kind::kDragDrop:
            return "drag and drop";
    }
    return "modal window";
}

void EnableScripting(std::function<void(const std::string&)> onFailure) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.scripting = true;
    s.onFailure = std::move(onFailure);
}

// Drops queued entries without reporting them, so call VerifyAndClear first if left-overs should
// count. The records stay until ClearRecords.
void DisableScripting() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.scripting = false;
    s.onFailure = nullptr;
    s.queue.clear();
}

bool IsScripting() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.scripting;
}

void Expect(Expectation expectation) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.queue.push_back(std::move(expectation));
}

// Takes no lock itself, because Expect does.
void ExpectMessageBox(std::string pattern, int result) {
    Expectation e;
    e.kind = Kind::kMessageBox;
    e.pattern = std::move(pattern);
    e.answer.result = result;
    Expect(std::move(e));
}

void ExpectDialog(UINT id, int result) {
    Expectation e;
    e.kind = Kind::kDialog;
    e.id = id;
    e.answer.result = result;
    Expect(std::move(e));
}

void ExpectDialog(UINT id, std::function<int(const Request&)> callback) {
    Expectation e;
    e.kind = Kind::kDialog;
    e.id = id;
    e.answer.callback = std::move(callback);
    Expect(std::move(e));
}

void ExpectFileDialog(std::vector<std::string> paths, int result) {
    Expectation e;
    e.kind = Kind::kFileDialog;
    e.answer.paths = std::move(paths);
    e.answer.result = result;
    Expect(std::move(e));
}

void ExpectPopupMenu(UINT command) {
    Expectation e;
    e.kind = Kind::kPopupMenu;
    e.answer.result = static_cast<int>(command);
    Expect(std::move(e));
}

size_t PendingExpectations() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.queue.size();
}

bool VerifyAndClear() {
    State& s = TheState();
    std::vector<std::string> failures;
    std::function<void(const std::string&)> report;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        for (const Expectation& e : s.queue) {
            failures.push_back("expected " + Describe(e) + " never appeared");
        }
        s.queue.clear();
        // Copied here because the call below happens without the lock, when another thread may
        // already have replaced the handler.
        report = s.onFailure;
    }
    if (report) {
        for (const std::string& f : failures) {
            report(f);
        }
    }
    return failures.empty();
}

std::vector<Record> Records() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.records;
}

void ClearRecords() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.records.clear();
}

std::optional<Answer> Consult(const Request& request) {
    State& s = TheState();
    std::string failure;
    std::function<void(const std::string&)> report;
    std::optional<Answer> answer;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        Record record{request.kind, request.id, request.caption, request.text, request.flags, 0,
                      false};
        if (!s.scripting) {
            // Logged with result 0 until SetLastResult fills in what the real window returned.
            s.records.push_back(std::move(record));
            return std::nullopt;
        }
        // Just the front entry is tried, so order matters. With dialog 10 queued before a message
        // box, a message box that opens first is reported as unexpected and dialog 10 stays at the
        // front.
        if (!s.queue.empty() && Matches(s.queue.front(), request)) {
            // The answer must be moved out before pop_front destroys the entry holding it. A
            // callback in it is not run here but passed on to the caller.
            answer = std::move(s.queue.front().answer);
            s.queue.pop_front();
            record.scripted = true;
            record.result = answer->result;
        } else {
            failure = "unexpected " + Describe(request);
            if (!s.queue.empty()) {
                failure += " while " + Describe(s.queue.front()) + " was expected";
            }
            answer = Answer{};
            answer->result = request.cancelResult;
            answer->matched = false;
            record.result = request.cancelResult;
            report = s.onFailure;
        }
        s.records.push_back(std::move(record));
    }
    if (report) {
        report(failure);
    }
    return answer;
}

void SetLastResult(int result) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.records.empty()) {
        s.records.back().result = result;
    }
}

void ReportFailure(const std::string& text) {
    State& s = TheState();
    std::function<void(const std::string&)> report;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        report = s.onFailure;
    }
    if (report) {
        report(text);
    }
}

void ReportFault(const std::string& text) {
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    qWarning("corvane: %s", text.c_str());
    ReportFailure(text);
}

void RunOnGuiThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock, so fn runs directly there.
    // Without an application object it also runs on the calling thread.
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

}  // namespace corvane::modal
