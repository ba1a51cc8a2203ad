#pragma once
// A server context for tests: it stands in for the server program, which is not part of this
// system. Variables live in two real heap stores and go through the engine's scope rules;
// configuration values are system variables (key "system" of the request store), application
// values live under an application key of the shared store. Log records, checked and applied
// configuration values, resolved paths and headers are recorded for the tests to read.

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/object_tag_services.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "support/text_string.h"

namespace corvane::test {

class TestServerContext : public TServerContext {
public:
    TestServerContext() {
        sharedStore = &shared;
        requestStore = &local;
        statistics = &stats;
        stats.values = block;
        SetConfig("dateFormat", "%m/%d/%Y");
        SetConfig("timeFormat", "%H:%M:%S");
        SetConfig("timestampFormat", "%m/%d/%Y %H:%M:%S");
    }
    ~TestServerContext() override { StopSchedule(); }

    // A configuration value: a system variable, as the server's configuration loading files it.
    void SetConfig(const char* name, const char* value) { SetSystemVariable(name, CText(value)); }
    void SetApplicationValue(const char* appKey, const char* name, const char* value) {
        shared.SetScalar(nullptr, name, appKey, value, static_cast<uint32_t>(strlen(value)), 0,
                         nullptr);
    }

    bool CheckConfigurationValue(TQueryThread*, const CText& name, CText* value) override {
        checkedValues.emplace_back(Str(name), Str(*value));
        return !refuseConfiguration;
    }
    bool ApplyConfigurationValue(TQueryThread*, const CText& name, CText* value) override {
        appliedValues.emplace_back(Str(name), Str(*value));
        return true;
    }
    // Through the object value conversions once the data subsystem has installed them.
    void StoreItemInVariable(TQueryThread* request, MetaObj::CMetaObjectItem* item,
                             const char* name, const char* scope) override {
        storedItems.push_back(name);
        if (IObjectTagServices* services = GetObjectTagServices()) {
            storeResults.push_back(services->AssignItemToVariable(
                item, request, CText(name), CText(scope != nullptr ? scope : ""), 0, nullptr));
        }
    }
    bool GetServiceValue(uint32_t* value) override {
        *value = serviceValue;
        return true;
    }
    void WriteLog(const CText& text) override { log.push_back(Str(text)); }
    bool IsMemoryLow() override { return memoryLow; }
    void GetVersionText(CText* out) override { out->AssignString("4.1"); }
    void GetCommentText(CText* out) override { out->AssignString("Linux"); }
    int32_t ResolvePath(CText* path, TQueryThread*) override {
        resolvedPaths.push_back(Str(*path));
        return 0;
    }
    bool MustStopFetching() override {
        ++fetchChecks;
        return stopAfterChecks >= 0 && fetchChecks > stopAfterChecks;
    }
    TExternalExecutor* GetExternalExecutor() override { return nullptr; }
    TServerTimer* CreateTimer(uint32_t interval, TimerCallback callback, void* argument) override {
        auto record = std::make_shared<TimerRecord>();
        record->interval = interval;
        record->callback = callback;
        record->argument = argument;
        timers.push_back(record);
        return new TestTimer(record);
    }

    VariableHeapStore shared;
    VariableHeapStore local;
    TServerStatistics stats;
    uint32_t block[kServerStatCount] = {};

    std::vector<std::pair<std::string, std::string>> checkedValues;
    std::vector<std::pair<std::string, std::string>> appliedValues;
    bool refuseConfiguration = false;
    std::vector<std::string> log;
    std::vector<std::string> storedItems;
    std::vector<int32_t> storeResults;  // of each conversion StoreItemInVariable ran
    uint32_t serviceValue = 0;
    std::vector<std::string> resolvedPaths;
    bool memoryLow = false;
    int fetchChecks = 0;
    int stopAfterChecks = -1;  // -1: never stop

    // What became of each timer made, in order; the record outlives its timer. A test fires a
    // live timer by calling its callback with its argument.
    struct TimerRecord {
        uint32_t interval = 0;
        TimerCallback callback = nullptr;
        void* argument = nullptr;
        bool started = false;
        bool deleted = false;
        std::atomic<int> beginWaits{0};
        std::atomic<int> endWaits{0};
    };
    std::vector<std::shared_ptr<TimerRecord>> timers;

private:
    // Also a thread object, so that the schedule reports the waits of its sends to it.
    class TestTimer : public TServerTimer, public TThread {
    public:
        explicit TestTimer(std::shared_ptr<TimerRecord> record) : record_(std::move(record)) {}
        ~TestTimer() override { record_->deleted = true; }
        bool Start() override {
            record_->started = true;
            return true;
        }
        void OnBeginWait() override { ++record_->beginWaits; }
        void OnEndWait() override { ++record_->endWaits; }

    private:
        std::shared_ptr<TimerRecord> record_;
    };
};

// A request as the server program would run it, recording the calls only the server can answer.
class TestRequest : public TQueryThread {
public:
    explicit TestRequest(TServerContext* context) : TQueryThread(context) {
        SetScopeKey(kScopeLocal, CText("LOC@1"));
    }

    void OnWait(int32_t) override { ++waits; }
    void OnConnectRetry(int32_t waitArgument) override { retries.push_back(waitArgument); }
    void OnBeginWait() override { ++beginWaits; }
    void OnEndWait() override { ++endWaits; }
    void WriteHeader(const char* header) override { headers.push_back(header); }
    void PrepareInclude() override { ++includePreparations; }

    int waits = 0;
    int beginWaits = 0;
    int endWaits = 0;
    int includePreparations = 0;
    std::vector<int32_t> retries;
    std::vector<std::string> headers;
};

}  // namespace corvane::test
