#pragma once
// The application server's context as the engine's request code reaches it: configuration
// values, logging, the two variable stores, the status record and the data-source statistics.
//
// One context serves every request thread. The server program derives from TServerContext and
// implements the pure virtual operations (its caches, its connection pool, its configuration and
// log); the members with bodies here are the engine's own. The studio never creates a context:
// GetServerContext answers null there, and every caller treats null as the absence of a server.
//
// The statistics list has its own lock; the stores have none (their owner serialises the calls).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/text.h"

class IDataSource;
class TDataSourceStats;
class TExternalExecutor;
class TQueryThread;
class Variable;
class VariableStore;
namespace MetaObj {
class CMetaObjectItem;
}  // namespace MetaObj

// The status record of the server: 40 counters addressed by the names of server_statistics.h.
struct TServerStatistics {
    uint32_t* values = nullptr;
};

class TServerContext {
public:
    TServerContext();
    TServerContext(const TServerContext&) = delete;
    TServerContext& operator=(const TServerContext&) = delete;
    virtual ~TServerContext();

    // --- Operations of the server program ---

    // The value of a variable as text, looked up by name and scope (an empty scope is the
    // default scope) with the variable privileges applied: 0, or -2 and the empty text when there
    // is no such scalar. The request may be null.
    virtual int32_t LookupVariableText(TQueryThread* request, const char* name, const char* scope,
                                       CText* out, int32_t flag) = 0;
    // A copy of the variable (the caller deletes it), or null.
    virtual Variable* FindVariable(TQueryThread* request, const char* name, const char* scope) = 0;
    // Stores the text as the variable's value; 0 on success, else the error number (which the
    // context has reported on the request).
    virtual int16_t AssignVariableText(TQueryThread* request, const char* name, const char* scope,
                                       const CText& value) = 0;
    // Stores an object collection's element as the variable's value through the object value
    // conversions; the caller keeps the item.
    virtual void StoreItemInVariable(TQueryThread* request, MetaObj::CMetaObjectItem* item,
                                     const char* name, const char* scope) = 0;
    // The value the server's service object reports; false when the server has none.
    virtual bool GetServiceValue(uint32_t* value) = 0;
    // Writes one record to the server's log.
    virtual void WriteLog(const CText& text) = 0;
    // True asks the caches and the debug trace to give memory back.
    virtual bool IsMemoryLow() = 0;
    virtual void GetDefaultDateFormat(CText* out) = 0;
    virtual void GetDefaultTimeFormat(CText* out) = 0;
    virtual void GetDefaultTimestampFormat(CText* out) = 0;
    // Empty the document cache and the include cache (an empty name empties all of it).
    virtual void FlushDocumentCache(TQueryThread* request, const CText& name) = 0;
    virtual void FlushIncludeCache(TQueryThread* request, const CText& name) = 0;
    // The include operation of the server's include cache; 0 on success.
    virtual int16_t IncludeFile(CText* path, CText* output, TQueryThread* request) = 0;
    // Resolves a virtual path for the request; 0 on success.
    virtual int32_t ResolvePath(CText* path, TQueryThread* request) = 0;
    // Take back a data source that a request no longer needs. Which of the two a data source
    // goes to is the pool's decision (ReleasesOnGiveBack).
    virtual void ReleaseDataSource(IDataSource* dataSource) = 0;
    virtual void ReturnDataSource(IDataSource* dataSource) = 0;
    virtual bool ReleasesOnGiveBack(IDataSource* dataSource) = 0;
    // Asked after each fetched row; true stops the fetch.
    virtual bool MustStopFetching() = 0;
    // The worker of the external DLL data sources, or null.
    virtual TExternalExecutor* GetExternalExecutor() = 0;

    // --- The engine's members ---

    // The statistics record of (name, user, password, kind), compared ignoring ASCII case;
    // created and kept when none matches. The context owns the records.
    TDataSourceStats* FindDataSourceStats(const CText& name, const CText& user,
                                          const CText& password, const CText& kindName);
    uint32_t CountDataSourceStats();

    // Appends one log record to out: "%d/%m/%Y\t%H:%M:%S\t" of the local time, the request's
    // client address, its user key (without a request: userText), its number, the server's
    // active-request count, the request's elapsed milliseconds, each followed by a tab, then a
    // second tab, the line and a line feed. Fields the request cannot fill stay empty.
    void AppendLogRecord(CText* out, const CText& line, const CText& userText,
                         TQueryThread* request);

    // The local-scope variable of the request taken out of the request store and put back
    // (the request's local key); null / false when there is nothing to take or put.
    Variable* DetachLocalVariable(TQueryThread* request, const char* name);
    bool AttachLocalVariable(TQueryThread* request, Variable* variable);

    // The value at the index of the status record; 0 without one.
    uint32_t GetStatusValue(int32_t index) const;

    // --- Fields the server program fills ---

    int32_t loggingLevel = 0;          // 0 to 4
    bool transactionBlocking = false;  // requests hold the server mutex for their transactions
    uint32_t dataSourceLife = 0;       // minutes; 0 when not configured
    uint32_t itemBufferSize = 32767;
    VariableStore* sharedStore = nullptr;
    VariableStore* requestStore = nullptr;
    TServerStatistics* statistics = nullptr;  // may be null, and so may its values

private:
    std::mutex statsLock_;
    std::vector<std::unique_ptr<TDataSourceStats>> dataSourceStats_;
};

// The running server's context; null in the studio.
TServerContext* GetServerContext();
// Publishes the context (null withdraws it); returns the one before.
TServerContext* SetServerContext(TServerContext* context);

// A variable's value as text through the request's server context (the running one without a
// request); the empty text without a server.
void GetVariableText(TQueryThread* request, const char* name, const char* scope, CText* out,
                     int32_t flag);

// The debug-mode setting of the request's default scope: "ForceOn" 1, "ForceOff" -1, anything
// else 0 (ASCII case ignored).
int32_t GetDebugModeSetting(TQueryThread* request);
