#pragma once
// TNTDataSource: the data source of the External DLL action. It loads a shared library that
// the application names, resolves its six entry points and runs every call into the library on
// a worker thread of its own (TExtEventExecutor), so that a library that hangs or faults does not
// take the request's thread with it. Results come back as a table of texts: a column count from
// the execute call, then rows and values on demand.
//
// The library's exports (C linkage; `context` is a block of five 32-bit words):
//   int ExtSrcConnect(int* context);             -1 failure
//   int ExtSrcDisconnect(int* context);          -1 failure
//   int ExtSrcExecuteQuery(int* context, const char* text, ...);
//                                                one text per parameter; values per row, <0 fails
//   int ExtSrcFetchNextRow(int* context);        0 a row, -2 no more rows, else failure
//   int ExtSrcGetNextColumn(int* context, char* buffer, int size, int* length);
//                                                -1 failure; length counts the terminator
//   int ExtSrcErrorCode(int* context);           optional: the code of the last failure
// Context word 0 is the worker's thread id at start and then the library's; words 1 and 2 are
// the row and column counters when the call was made; words 3 and 4 are 0.
//
// Threads: the request's thread posts one command at a time to the worker's queue and waits for
// it, calling the request's OnWait on every round once the wait threshold has passed; there is no
// limit on the wait, as a library call cannot be cancelled. A fault inside a library call becomes
// the result -1. A worker still inside a call when it is told to stop is given a grace period and
// then left detached (no thread is ever killed): its library stays loaded for the rest of the
// process, since unloading code under a running call would crash it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/data_source.h"
#include "data/external_query_generator.h"
#include "foundation/threads.h"
#include "model/external_parameter_list.h"

class TNTDataSource;

// The worker's message and its commands.
constexpr uint32_t kExtCommandMessage = 1044;
enum TExtCommand : int32_t {
    kExtConnect = 0,
    kExtDisconnect = 1,
    kExtExecuteQuery = 2,
    kExtFetchNextRow = 3,
    kExtGetNextColumn = 4,
    kExtErrorCode = 5,
};

// How long a stopping worker may finish its call before it is left detached.
constexpr uint32_t kExtStopGraceMilliseconds = 3000;
constexpr uint32_t kExtDefaultWaitThreshold = 30;
constexpr int32_t kExtContextWords = 5;

using ExtSrcContextFn = int32_t (*)(int32_t* context);
using ExtSrcGetNextColumnFn = int32_t (*)(int32_t* context, char* buffer, int32_t size,
                                          int32_t* length);

// The entry points of a loaded library.
struct TExtEntryPoints {
    ExtSrcContextFn connect = nullptr;
    ExtSrcContextFn disconnect = nullptr;
    ExtSrcGetNextColumnFn getNextColumn = nullptr;
    ExtSrcContextFn fetchNextRow = nullptr;
    void* executeQuery = nullptr;  // variadic in its texts: called through libffi
    ExtSrcContextFn errorCode = nullptr;
};

// What the request's thread and the worker share. Held by both, so that a worker left detached
// inside a hung call still finds it after the data source is gone.
struct TExtWorkerState {
    std::mutex mutex;
    std::condition_variable changed;
    // Messages of kExtCommandMessage: (0, 0) asks the worker to end, (1, command) runs one.
    std::deque<std::pair<uint32_t, int32_t>> queue;
    std::atomic<bool> busy{false};
    std::atomic<int32_t> lastResult{-1};
    std::atomic<bool> running{false};
    std::atomic<uint32_t> threadId{0};
    // Written by the request's thread before it posts a command; read by the worker.
    TExtEntryPoints entry;
    int32_t context[kExtContextWords] = {};
    std::vector<std::string> texts;
    std::vector<char> buffer;
    int32_t length = 0;
};

class TExtEventExecutor : public TValidator {
public:
    TExtEventExecutor();
    ~TExtEventExecutor() override;
    TExtEventExecutor(const TExtEventExecutor&) = delete;
    TExtEventExecutor& operator=(const TExtEventExecutor&) = delete;

    // Starts the worker unless one runs; false when no thread could be had.
    bool Start();
    // Asks the worker to end and waits up to graceMs for it. False when it was still inside a
    // call and has been left detached.
    bool Stop(uint32_t graceMs);
    bool IsRunning() const { return thread_.joinable(); }
    // Queues a message for the worker; false without a worker.
    bool Post(uint32_t first, int32_t second);
    TExtWorkerState& State() { return *state_; }
    // The state the current worker holds too; it lives as long as that worker, detached or not.
    std::shared_ptr<TExtWorkerState> SharedState() const { return state_; }
    // The worker's thread id (as the kernel numbers threads); 0 before it started.
    uint32_t GetThreadId() const { return state_->threadId.load(); }

private:
    static void Run(std::shared_ptr<TExtWorkerState> state);

    std::shared_ptr<TExtWorkerState> state_;
    std::thread thread_;
};

// True when the request's externalSwitch lets the External action run (empty or "on"); otherwise
// reports -401 on the request and gives false.
bool ExternalActionAllowed(TQueryThread* request);

class TNTDataSource : public TDataSource, public TValidator {
public:
    TNTDataSource(TQueryThread* request, const CText* libraryPath);
    ~TNTDataSource() override;

    // Loads the library (or counts one more holder) and runs ExtSrcConnect: 0, or -4 with the
    // errors moved to the request. With a request nothing is loaded while its externalSwitch is
    // off, nor from outside the folder its files must lie under (engine/file_paths.h).
    int16_t Connect(bool inTransaction) override;
    // Runs ExtSrcDisconnect and lets go of one hold: 0, or -101.
    int16_t Disconnect(uint32_t flag) override;
    // Runs the parameter list through ExecuteStatement.
    int16_t ExecuteFor(const TIListImp<TNTExternalParameter>* parameters);
    // Runs ExtSrcExecuteQuery with the values of the list handed to ExecuteFor.
    int16_t Execute(CText* statement) override;
    int16_t PollExecution() override { return status_; }
    int16_t FetchRow(char* buffer, uint32_t size, int32_t* length) override;
    bool IsEndOfData() override { return columnIndex_ >= columnCount_; }
    int16_t FetchResults() override;
    void GetKindName(CText* out) override;
    uint32_t GetKindCode() override { return kDataSourceKindLibrary; }
    void GetDisplayName(CText* out) override;
    int16_t GetLastError(TErrorRecord* out) override;
    uint32_t GetStartRow() override { return static_cast<uint32_t>(rowCounter_); }
    bool IsConnected() override { return loadCount_ > 0; }
    // The request's server service value is the wait threshold (milliseconds).
    void SetServiceValue(uint32_t value) override;

    void SetWaitThreshold(uint32_t milliseconds) { waitThreshold_ = milliseconds; }
    uint32_t GetWaitThreshold() const { return waitThreshold_; }
    // How long a stopping worker may finish its call; kExtStopGraceMilliseconds by default.
    void SetStopGrace(uint32_t milliseconds) { stopGrace_ = milliseconds; }
    int32_t GetLoadCount() const { return loadCount_; }
    int32_t GetColumnCount() const { return columnCount_; }
    const CText& GetLibraryPath() const { return libraryPath_; }
    const CText& GetErrorText() const { return errorText_; }
    // True once a worker had to be left inside a call (its library is then never unloaded).
    bool LeftWorkerBehind() const { return workerLeft_; }
    uint32_t GetWorkerThreadId() const { return executor_.GetThreadId(); }

private:
    int32_t LoadLibrary();
    void UnloadLibrary();
    void StopWorker();
    int32_t RunCommand(int32_t command);
    void ReportFailedCommand(int32_t command);

    uint32_t waitThreshold_ = kExtDefaultWaitThreshold;
    uint32_t stopGrace_ = kExtStopGraceMilliseconds;
    void* module_ = nullptr;
    CText libraryPath_;
    int32_t loadCount_ = 0;
    TExtEventExecutor executor_;
    CText errorText_;
    int16_t status_ = 0;
    int32_t rowCounter_ = 0;
    int32_t columnIndex_ = 0;
    int32_t columnCount_ = 6;
    const TIListImp<TNTExternalParameter>* pending_ = nullptr;
    bool workerLeft_ = false;
};
