#pragma once
// A server context for tests: it stands in for the server program, which is not part of this
// system. Variables live in two real heap stores; configuration values are plain variables of
// the shared store under "SYS@" (the system and default scopes) and, for the application scope,
// under the request's application key. Log records, cache flushes, headers and given-back data
// sources are recorded for the tests to read.

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "support/text_string.h"

namespace corvane::test {

class TestServerContext : public TServerContext {
public:
    static constexpr const char* kSystemKey = "SYS@";

    TestServerContext() {
        sharedStore = &shared;
        requestStore = &local;
        statistics = &stats;
        stats.values = block;
    }

    // A configuration value of the system scope (and so of the default scope).
    void SetConfig(const char* name, const char* value) {
        shared.SetScalar(nullptr, name, kSystemKey, value, static_cast<uint32_t>(strlen(value)), 0,
                         nullptr);
    }
    void SetApplicationValue(const char* appKey, const char* name, const char* value) {
        shared.SetScalar(nullptr, name, appKey, value, static_cast<uint32_t>(strlen(value)), 0,
                         nullptr);
    }

    // The store and key a scope name stands for: "application" is the request's application
    // key, "local" the request store under its local key, anything else the system values.
    std::pair<VariableStore*, std::string> Place(TQueryThread* request, const char* scope) {
        if (scope != nullptr && request != nullptr) {
            if (AsciiCompareNoCase(scope, "application") == 0) {
                CText appKey;
                request->GetScopeKey(kScopeApplication, &appKey);
                return {&shared, Str(appKey)};
            }
            if (AsciiCompareNoCase(scope, "local") == 0) {
                CText localKey;
                request->GetScopeKey(kScopeLocal, &localKey);
                return {&local, Str(localKey)};
            }
        }
        return {&shared, kSystemKey};
    }

    int32_t LookupVariableText(TQueryThread* request, const char* name, const char* scope,
                               CText* out, int32_t) override {
        out->Clear();
        std::unique_ptr<Variable> found(FindVariable(request, name, scope));
        if (!found || found->GetKind() != Variable::kKindScalar) {
            return -2;
        }
        const auto* scalar = static_cast<Scalar*>(found.get());
        out->AssignBytes(scalar->GetData(), scalar->GetLength());
        return 0;
    }
    Variable* FindVariable(TQueryThread* request, const char* name, const char* scope) override {
        auto [store, key] = Place(request, scope);
        Variable* found = nullptr;
        store->GetVariable(name, key.c_str(), &found);
        return found;
    }
    int16_t AssignVariableText(TQueryThread* request, const char* name, const char* scope,
                               const CText& value) override {
        auto [store, key] = Place(request, scope);
        store->SetScalar(nullptr, name, key.c_str(), value.GetString(), value.GetCharCount(), 0,
                         nullptr);
        return 0;
    }
    void StoreItemInVariable(TQueryThread*, MetaObj::CMetaObjectItem*, const char* name,
                             const char*) override {
        storedItems.push_back(name);
    }
    bool GetServiceValue(uint32_t* value) override {
        *value = serviceValue;
        return true;
    }
    void WriteLog(const CText& text) override { log.push_back(Str(text)); }
    bool IsMemoryLow() override { return memoryLow; }
    void GetDefaultDateFormat(CText* out) override { out->AssignString("%m/%d/%Y"); }
    void GetDefaultTimeFormat(CText* out) override { out->AssignString("%H:%M:%S"); }
    void GetDefaultTimestampFormat(CText* out) override { out->AssignString("%m/%d/%Y %H:%M:%S"); }
    void FlushDocumentCache(TQueryThread*, const CText&) override { ++documentFlushes; }
    void FlushIncludeCache(TQueryThread*, const CText&) override { ++includeFlushes; }
    int16_t IncludeFile(CText* path, CText*, TQueryThread*) override {
        includedPaths.push_back(Str(*path));
        return 0;
    }
    int32_t ResolvePath(CText* path, TQueryThread*) override {
        resolvedPaths.push_back(Str(*path));
        return 0;
    }
    void ReleaseDataSource(IDataSource* source) override { released.push_back(source); }
    void ReturnDataSource(IDataSource* source) override { returned.push_back(source); }
    bool ReleasesOnGiveBack(IDataSource*) override { return releaseOnGiveBack; }
    bool MustStopFetching() override {
        ++fetchChecks;
        return stopAfterChecks >= 0 && fetchChecks > stopAfterChecks;
    }
    TExternalExecutor* GetExternalExecutor() override { return nullptr; }

    VariableHeapStore shared;
    VariableHeapStore local;
    TServerStatistics stats;
    uint32_t block[kServerStatCount] = {};

    std::vector<std::string> log;
    std::vector<std::string> storedItems;
    uint32_t serviceValue = 0;
    std::vector<std::string> includedPaths;
    std::vector<std::string> resolvedPaths;
    std::vector<IDataSource*> released;
    std::vector<IDataSource*> returned;
    bool memoryLow = false;
    bool releaseOnGiveBack = false;
    int documentFlushes = 0;
    int includeFlushes = 0;
    int fetchChecks = 0;
    int stopAfterChecks = -1;  // -1: never stop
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
