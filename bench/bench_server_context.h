#pragma once
// The server program's part of a request, as far as the engine benchmarks need it: two variable
// stores and no outside services.

#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/variable_store.h"
#include "foundation/text.h"

class BenchContext : public TServerContext {
public:
    BenchContext() {
        sharedStore = &shared;
        requestStore = &local;
    }
    void StoreItemInVariable(TQueryThread*, MetaObj::CMetaObjectItem*, const char*,
                             const char*) override {}
    bool GetServiceValue(uint32_t*) override { return false; }
    void WriteLog(const CText&) override {}
    void GetVersionText(CText* out) override { out->Clear(); }
    void GetCommentText(CText* out) override { out->Clear(); }
    int32_t ResolvePath(CText*, TQueryThread*) override { return 0; }
    bool MustStopFetching() override { return false; }
    TExternalExecutor* GetExternalExecutor() override { return nullptr; }
    TServerTimer* CreateTimer(uint32_t, TimerCallback, void*) override { return nullptr; }

    VariableHeapStore shared;
    VariableHeapStore local;
};
