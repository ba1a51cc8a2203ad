/*
 * Lets a request use a shared library through a worker thread: the request's thread fills a shared
 * state, posts a command and sleeps until the worker has stored the result. A connect checks the
 * switch, loads the library under a hold count and resolves its exports; execute, row fetch and
 * value fetch then each become one posted command, and a disconnect gives the hold back. The data
 * source counts as valid only while a library is loaded with its required exports, and commands
 * are refused otherwise. A failure leaves its text in one error field, which is handed out once
 * and then cleared.
 */
#include "data/external_data_source.h"

#include <dlfcn.h>
#include <ffi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/file_paths.h"
#include "engine/query_thread.h"
#include "engine/server_statistics.h"
#include "foundation/log.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kFeatureDisabled = -401;
constexpr uint32_t kEndWorker = 0;
constexpr uint32_t kRunCommand = 1;

// The prepared call of ExtSrcExecuteQuery, which takes the context and then one text per
// parameter, however many the action has, so the call is built at run time. Built before the
// fault guard: a fault unwinds nothing between the library and the guard, so what lives there
// must own no memory.
struct TExecuteCall {
    // Types and values hold one entry more than texts, because the context comes first. With two
    // parameters, values[0] points to context, values[1] to texts[0] and values[2] to texts[1].
    // libffi takes the address of each argument, and the prepared cif keeps the address of types,
    // so these vectors must not grow and the object must not be copied or moved once it is built.
    std::vector<ffi_type*> types;
    std::vector<const char*> texts;
    std::vector<void*> values;
    int32_t* context = nullptr;
    ffi_cif cif{};
    bool ready = false;

    explicit TExecuteCall(TExtWorkerState& state)
        : types(state.texts.size() + 1, &ffi_type_pointer),
          texts(state.texts.size()),
          values(state.texts.size() + 1),
          context(state.context) {
        values[0] = &context;
        for (size_t i = 0; i < state.texts.size(); ++i) {
            // Borrows the characters of the shared state's strings, so those strings must stay
            // unchanged until the call has returned.
            texts[i] = state.texts[i].c_str();
            values[i + 1] = &texts[i];
        }
        // Prepared as a variadic call after the context: right for a library that declares its
        // texts with "...", and harmless for one that names them.
        ready = state.entry.executeQuery != nullptr &&
                ffi_prep_cif_var(&cif, FFI_DEFAULT_ABI, 1, static_cast<unsigned>(types.size()),
                                 &ffi_type_sint32, types.data()) == FFI_OK;
    }
};

int32_t CallExecuteQuery(TExtWorkerState& state, TExecuteCall* call) {
    if (call == nullptr || !call->ready) {
        return -1;
    }
    // libffi widens a small integer result to a full ffi_arg, so the result needs this wider
    // variable and is narrowed to 32 bits afterwards.
    ffi_arg result = 0;
    ffi_call(&call->cif, FFI_FN(state.entry.executeQuery), &result, call->values.data());
    return static_cast<int32_t>(result);
}

int32_t Dispatch(TExtWorkerState& state, int32_t command, TExecuteCall* call) {
    const TExtEntryPoints& entry = state.entry;
    switch (command) {
        case kExtConnect:
            return entry.connect != nullptr ? entry.connect(state.context) : -1;
        case kExtDisconnect:
            return entry.disconnect != nullptr ? entry.disconnect(state.context) : -1;
        case kExtExecuteQuery:
            return CallExecuteQuery(state, call);
        case kExtFetchNextRow:
            return entry.fetchNextRow != nullptr ? entry.fetchNextRow(state.context) : -1;
        case kExtGetNextColumn:
            // Cleared first, so that a library which never sets the length yields 0 and not the
            // length of the previous value.
            state.length = 0;
            return entry.getNextColumn != nullptr
                       ? entry.getNextColumn(state.context, state.buffer.data(),
                                             static_cast<int32_t>(state.buffer.size()),
                                             &state.length)
                       : -1;
        case kExtErrorCode:
            // A library without the export has no code to give.
            return entry.errorCode != nullptr ? entry.errorCode(state.context) : -1;
        default:
            return -1;
    }
}

// A fault inside the library is the call's failure, not the process's end.
int32_t GuardedDispatch(TExtWorkerState& state, int32_t command) {
    // Stays -1 unless the dispatch returns normally, so a fault, an exception and a failed build
    // of the call all look like a failing library.
    int32_t result = -1;
    std::unique_ptr<TExecuteCall> call;
    try {
        if (command == kExtExecuteQuery) {
            // Owned out here, so its vectors are freed even when the guarded call below faults.
            call = std::make_unique<TExecuteCall>(state);
        }
        TranslateFaults([&] { result = Dispatch(state, command, call.get()); });
    } catch (TExWin32Exception* fault) {
        // The fault is thrown as a pointer, so whoever catches it has to free it.
        delete fault;
        result = -1;
    } catch (...) {
        result = -1;
    }
    return result;
}

// These names appear in error texts only and are not all export names: the execute command reads
// "ExtSrcExecute" while the export is ExtSrcExecuteQuery. Do not use them to look up symbols.
const char* CommandLabel(int32_t command) {
    switch (command) {
        case kExtConnect:
            return "ExtSrcConnect";
        case kExtDisconnect:
            return "ExtSrcDisconnect";
        case kExtExecuteQuery:
            return "ExtSrcExecute";
        case kExtFetchNextRow:
            return "ExtSrcNextRow";
        case kExtGetNextColumn:
            return "ExtSrcNextColumn";
        default:
            return "Unknown";
    }
}

}  // namespace

// Without a request there is no switch to ask, so the action is allowed. The comparison ignores
// case, and any value other than empty or "on" refuses.
bool ExternalActionAllowed(TQueryThread* request) {
    if (request == nullptr) {
        return true;
    }
    CText value;
    request->GetFeatureSwitch("externalSwitch", value);
    if (value.IsEmpty() || value.CompareNoCase(CText("on")) == 0) {
        return true;
    }
    request->ReportError(kFeatureDisabled, "External action not available");
    return false;
}

// Nothing is loaded here: the constructor keeps the path and starts the worker, and the library
// waits for Connect. The result is null when there is no memory for the object.
IDataSource* CreateExternalLibraryDataSource(TQueryThread* request, const CText& libraryPath) {
    return new (std::nothrow) TNTDataSource(request, &libraryPath);
}

// --- TExtEventExecutor ---

TExtEventExecutor::TExtEventExecutor() : state_(std::make_shared<TExtWorkerState>()) {}

TExtEventExecutor::~TExtEventExecutor() {
    Stop(kExtStopGraceMilliseconds);
}

bool TExtEventExecutor::Start() {
    if (thread_.joinable()) {
        return true;
    }
    // Set before the thread exists. If the worker set it itself, a Stop that came early could read
    // false and take a worker that has not begun for one that has ended.
    state_->running.store(true);
    try {
        thread_ = std::thread(&TExtEventExecutor::Run, state_);
    } catch (...) {
        state_->running.store(false);
        Invalidate();
        return false;
    }
    Validate();
    return true;
}

// The message is queued under the mutex, so the worker cannot miss it between finding the queue
// empty and going to sleep. One condition variable serves both directions, worker and waiting
// request, hence notify_all.
bool TExtEventExecutor::Post(uint32_t first, int32_t second) {
    if (!thread_.joinable()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->queue.emplace_back(first, second);
    }
    state_->changed.notify_all();
    return true;
}

// The end message queues behind any command already posted, so the worker finishes that first.
// With a grace of 3000 ms, a call that returns after 1000 ms leads to a join and true; one still
// running at 3000 ms leads to a detached worker and false.
bool TExtEventExecutor::Stop(uint32_t graceMs) {
    if (!thread_.joinable()) {
        return true;
    }
    Post(kEndWorker, 0);
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        ended = state_->changed.wait_for(lock, std::chrono::milliseconds(graceMs),
                                         [this] { return !state_->running.load(); });
    }
    Invalidate();
    if (ended) {
        // The worker clears its running flag as nearly its last step, so this join is short.
        thread_.join();
        return true;
    }
    // No thread is killed: the worker keeps the state it shares and ends by itself once its call
    // returns and it reads the end message. A later start gets a fresh state.
    thread_.detach();
    // From here on State() gives another object. A reference taken before the stop must not be
    // used any more, since the old state goes away with its last holder.
    state_ = std::make_shared<TExtWorkerState>();
    return false;
}

// Takes its share of the state by value and touches nothing of the executor, which may be
// destroyed while a detached worker is still running.
void TExtEventExecutor::Run(std::shared_ptr<TExtWorkerState> state) {
    state->threadId.store(static_cast<uint32_t>(gettid()));
    state->context[0] = static_cast<int32_t>(state->threadId.load());
    for (;;) {
        std::pair<uint32_t, int32_t> message;
        {
            // The lock covers only the taking of the message. The library call runs without it, so
            // the request's thread can go on checking and posting meanwhile.
            std::unique_lock<std::mutex> lock(state->mutex);
            state->changed.wait(lock, [&] { return !state->queue.empty(); });
            message = state->queue.front();
            state->queue.pop_front();
        }
        if (message.first == kEndWorker) {
            break;
        }
        if (message.first == kRunCommand) {
            const int32_t result = GuardedDispatch(*state, message.second);
            // The result is stored before busy is cleared, so a waiter that sees busy false reads
            // the result of this command. Holding the mutex keeps the change from falling between
            // the waiter's check and its sleep, which would lose the wake-up.
            std::lock_guard<std::mutex> lock(state->mutex);
            state->lastResult.store(result);
            state->busy.store(false);
        }
        state->changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->busy.store(false);
        state->running.store(false);
    }
    state->changed.notify_all();
}

// --- TNTDataSource ---

TNTDataSource::TNTDataSource(TQueryThread* request, const CText* libraryPath)
    : TDataSource(request, libraryPath, nullptr) {
    if (libraryPath != nullptr) {
        libraryPath_.AssignText(*libraryPath);
    }
    Invalidate();
    // The outcome is not checked here because LoadLibrary calls Start again and reports a failure
    // there.
    executor_.Start();
}

// Gives back the holds that are left: with a count of 3, two rounds only count down and the last
// one unloads. ExtSrcDisconnect is not run on this path.
TNTDataSource::~TNTDataSource() {
    StopWorker();
    while (loadCount_ > 0) {
        UnloadLibrary();
    }
}

void TNTDataSource::GetKindName(CText* out) {
    out->AssignString("DLL");
}

void TNTDataSource::GetDisplayName(CText* out) {
    out->Clear();
}

void TNTDataSource::SetServiceValue(uint32_t value) {
    TDataSource::SetServiceValue(value);
    waitThreshold_ = value;
}

void TNTDataSource::StopWorker() {
    if (!executor_.IsRunning()) {
        return;
    }
    if (!executor_.Stop(stopGrace_)) {
        // Never reset, so later unloads by this data source skip dlclose too.
        workerLeft_ = true;
        LogLine("ERROR",
                "External library %s: its worker was still inside a call %u ms after it was told "
                "to stop; it is left running and the library stays loaded",
                TextOrEmpty(libraryPath_), static_cast<unsigned>(stopGrace_));
    }
}

// Gives 0, or -1 with the reason in errorText_. Only the first hold does the work; a further one
// just raises the count and needs a matching UnloadLibrary.
int32_t TNTDataSource::LoadLibrary() {
    if (loadCount_ > 0) {
        ++loadCount_;
        return 0;
    }
    Invalidate();
    // A request's library must lie where its files may; loading alone runs the library's code.
    std::string file = TextOrEmpty(libraryPath_);
    std::string confined;
    // Without a request there is no allowed root to compare with, so the path is taken as given.
    if (request_ != nullptr && !file.empty()) {
        if (!ConfineToRoot(file, AllowedRoot(request_), &confined)) {
            char text[1024];
            std::snprintf(text, sizeof(text),
                          "Unable to load target DLL (%s): it lies outside the application's "
                          "folder",
                          TextOrEmpty(libraryPath_));
            errorText_.AssignString(text);
            return -1;
        }
        // The path that passed the check is the one opened, not the text the application gave.
        file = confined;
    }
    // An empty path skips the load, leaves module_ null and so ends in the error below.
    if (!file.empty()) {
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call;
        // RTLD_LOCAL keeps the library's symbols from serving libraries loaded after it.
        module_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (module_ == nullptr) {
        char text[1024];
        std::snprintf(text, sizeof(text), "Unable to load target DLL (%s)",
                      TextOrEmpty(libraryPath_));
        errorText_.AssignString(text);
        return -1;
    }
    // Counted before the exports are checked, so that UnloadLibrary on the failure paths below
    // finds a count of 1, closes the module and returns to 0.
    ++loadCount_;
    TExtEntryPoints entry;
    entry.connect = reinterpret_cast<ExtSrcContextFn>(dlsym(module_, "ExtSrcConnect"));
    entry.disconnect = reinterpret_cast<ExtSrcContextFn>(dlsym(module_, "ExtSrcDisconnect"));
    entry.getNextColumn =
        reinterpret_cast<ExtSrcGetNextColumnFn>(dlsym(module_, "ExtSrcGetNextColumn"));
    entry.fetchNextRow = reinterpret_cast<ExtSrcContextFn>(dlsym(module_, "ExtSrcFetchNextRow"));
    entry.executeQuery = dlsym(module_, "ExtSrcExecuteQuery");
    entry.errorCode = reinterpret_cast<ExtSrcContextFn>(dlsym(module_, "ExtSrcErrorCode"));
    // ExtSrcErrorCode is left out of this test because it is optional.
    if (entry.connect == nullptr || entry.disconnect == nullptr || entry.getNextColumn == nullptr ||
        entry.fetchNextRow == nullptr || entry.executeQuery == nullptr) {
        UnloadLibrary();
        errorText_.AssignString(
            "One or more of the target DLL functions is not exported properly.");
        return -1;
    }
    // Needed even though the constructor started a worker: unloading stops it, so a reconnect has
    // to start a new one.
    if (!executor_.Start()) {
        UnloadLibrary();
        errorText_.AssignString("Unable to start the worker of the target DLL.");
        return -1;
    }
    // Written after Start while the worker has no command; the mutex taken by the next Post makes
    // it visible to the worker.
    executor_.State().entry = entry;
    Validate();
    if (stats_ != nullptr) {
        stats_->NoteConnectionOpened();
    }
    return 0;
}

void TNTDataSource::UnloadLibrary() {
    if (loadCount_ == 1) {
        // Read before Invalidate below. Only a load that reached Validate was counted as opened,
        // so a load that failed halfway must not be counted as closed.
        const bool counted = IsValid() != 0;
        // Must come before dlclose, since the worker may be running the library's code.
        StopWorker();
        // A worker left inside a call still runs the library's code: it must stay mapped.
        if (module_ != nullptr && !workerLeft_) {
            dlclose(module_);
        }
        module_ = nullptr;
        executor_.State().entry = TExtEntryPoints{};
        Invalidate();
        if (counted && stats_ != nullptr) {
            stats_->NoteConnectionClosed();
        }
    }
    if (loadCount_ > 0) {
        --loadCount_;
    }
}

// Gives the library's result, or -1 when the command could not be run at all; the caller cannot
// tell the two apart. Only one command may be under way, so a busy worker refuses.
int32_t TNTDataSource::RunCommand(int32_t command) {
    TExtWorkerState& state = executor_.State();
    state.lastResult.store(-1);
    if (!IsValid() || !executor_.IsRunning() || state.busy.load()) {
        return -1;
    }
    state.context[1] = rowCounter_;
    state.context[2] = columnIndex_;
    // Set before the post. Set afterwards, it could overwrite the worker's clearing of the flag
    // after a quick call, and the loop below would never end.
    state.busy.store(true);
    const Clock::time_point start = Clock::now();
    const auto threshold = std::chrono::milliseconds(waitThreshold_);
    if (!executor_.Post(kRunCommand, command)) {
        state.busy.store(false);
        return -1;
    }
    // No limit: a library call cannot be cancelled, so the request waits and is told so.
    std::unique_lock<std::mutex> lock(state.mutex);
    // Wakes on a notification or after 1 ms. With the threshold at 30, OnWait starts once more
    // than 30 ms have passed and then comes on each round that still finds the worker busy.
    while (state.busy.load()) {
        state.changed.wait_for(lock, std::chrono::milliseconds(1));
        if (state.busy.load() && request_ != nullptr && Clock::now() - start > threshold) {
            // Released during OnWait, because the worker needs this mutex to store its result.
            lock.unlock();
            request_->OnWait(0);
            lock.lock();
        }
    }
    return state.lastResult.load();
}

// Makes a second trip through the worker, so it must come before UnloadLibrary, which clears the
// entry points. It also overwrites lastResult, so the caller must have read its own result first.
// Without ExtSrcErrorCode the text ends in "Error Code: -1".
void TNTDataSource::ReportFailedCommand(int32_t command) {
    const int32_t code = RunCommand(kExtErrorCode);
    char text[256];
    std::snprintf(text, sizeof(text), "External Action Error in %s. Error Code: %d",
                  CommandLabel(command), static_cast<int>(code));
    errorText_.AssignString(text);
}

int16_t TNTDataSource::Connect(bool) {
    // Asked before the library is loaded, since loading runs its constructors.
    if (!ExternalActionAllowed(request_)) {
        return -4;
    }
    // The return value is not needed: validity tells whether the library is usable, and a failure
    // has left its text for the report below.
    LoadLibrary();
    if (IsValid()) {
        // Only -1 means failure here; any other value, negative or not, counts as connected.
        if (RunCommand(kExtConnect) != -1) {
            return kDataSourceOk;
        }
        ReportFailedCommand(kExtConnect);
        UnloadLibrary();
    }
    ReportDataSourceErrors();
    return -4;
}

int16_t TNTDataSource::Disconnect(uint32_t) {
    if (!IsValid()) {
        return kDataSourceGeneralError;
    }
    if (RunCommand(kExtDisconnect) == -1) {
        ReportFailedCommand(kExtDisconnect);
        ReportDataSourceErrors();
        // The hold is given back after a failed disconnect as well, so the caller must not
        // disconnect again for the same Connect.
        UnloadLibrary();
        return kDataSourceGeneralError;
    }
    UnloadLibrary();
    return kDataSourceOk;
}

// The list is borrowed for the length of this call only; Execute reads it through pending_, and
// clearing that afterwards keeps a later Execute from using a list that may be gone.
int16_t TNTDataSource::ExecuteFor(const TIListImp<TNTExternalParameter>* parameters) {
    pending_ = parameters;
    const int16_t result = ExecuteStatement(nullptr);
    pending_ = nullptr;
    return result;
}

int16_t TNTDataSource::Execute(CText*) {
    status_ = kDataSourceGeneralError;
    rowCounter_ = 0;
    if (!IsValid()) {
        return status_;
    }
    // The values are copied into the shared state, so a worker left in a hung call does not depend
    // on the parameter list. They may be changed here because the worker is idle between commands.
    std::vector<std::string>& texts = executor_.State().texts;
    texts.clear();
    if (pending_ != nullptr) {
        for (TDNode<TNTExternalParameter*>* node = pending_->Head(); node != nullptr;
             node = node->next) {
            // A null entry becomes an empty text and is not skipped, so later parameters keep
            // their position: "a", null, "c" is passed as "a", "", "c".
            texts.emplace_back(node->data != nullptr ? TextOrEmpty(node->data->value) : "");
        }
    }
    const int32_t result = RunCommand(kExtExecuteQuery);
    // The result doubles as the number of values per row. After a failure it is negative, which
    // makes IsEndOfData true at once.
    columnCount_ = result;
    if (result >= 0) {
        status_ = kDataSourceOk;
    } else {
        ReportFailedCommand(kExtExecuteQuery);
        ReportDataSourceErrors();
    }
    return status_;
}

int16_t TNTDataSource::FetchResults() {
    // Each row starts again at its first value; FetchRow moves the index on.
    columnIndex_ = 0;
    status_ = kDataSourceGeneralError;
    if (IsValid()) {
        const int32_t result = RunCommand(kExtFetchNextRow);
        if (result == -2) {
            status_ = kDataSourceNoData;
        } else if (result == 0) {
            // The base's row loop polls the status: the row is ready.
            status_ = kDataSourceOk;
            status_ = TDataSource::FetchResults();
        } else {
            ReportFailedCommand(kExtFetchNextRow);
            ReportDataSourceErrors();
        }
        // Advanced after the call, so the first fetch after an execute passes 0 in context word 1
        // and the second passes 1.
        ++rowCounter_;
    }
    return status_;
}

int16_t TNTDataSource::FetchRow(char* buffer, uint32_t size, int32_t* length) {
    status_ = kDataSourceGeneralError;
    if (!IsValid() || buffer == nullptr || length == nullptr || size == 0) {
        return status_;
    }
    TExtWorkerState& state = executor_.State();
    // The library writes into the worker's own buffer, so a call that outlives this data source
    // never writes into memory the request has given back.
    state.buffer.assign(size, 0);
    if (RunCommand(kExtGetNextColumn) == -1) {
        ReportFailedCommand(kExtGetNextColumn);
        ReportDataSourceErrors();
        return status_;
    }
    // Copies the whole size, not just the reported length. The worker's buffer was filled with
    // zeros, so bytes the library did not write arrive as 0.
    std::memcpy(buffer, state.buffer.data(), size);
    int32_t reported = state.length;
    // A length beyond the buffer would have the caller read past it.
    if (reported > 0 && static_cast<uint32_t>(reported) > size) {
        // With a size of 256 and a reported length of 300, the caller gets 256 and the last byte,
        // index 255, becomes the terminator.
        reported = static_cast<int32_t>(size);
        buffer[size - 1] = '\0';
    }
    *length = reported;
    status_ = kDataSourceOk;
    // Moves only after a value was delivered. With three columns, IsEndOfData turns true after the
    // third successful call.
    ++columnIndex_;
    return status_;
}

// Hands out the stored text once and clears it, so a second call reports that there is nothing
// left, and a caller that loops until failure comes to an end.
int16_t TNTDataSource::GetLastError(TErrorRecord* out) {
    if (errorText_.IsEmpty() || out == nullptr) {
        return kDataSourceGeneralError;
    }
    out->errorClass = 1;
    out->number1 = 0;
    out->number2 = 0;
    SetErrorText(out->message1, errorText_);
    SetErrorText(out->message2, "");
    errorText_.Clear();
    return kDataSourceOk;
}
