#pragma once
// The application server's context as the engine's request code reaches it: the configuration
// and its settings, logging, the two variable stores with the scope rules, the document and
// include caches, the connection pool with the data-source statistics, and the status record.
//
// One context serves every request thread. The server program derives from TServerContext and
// implements the virtual operations (memory test, version texts, path resolution, configuration
// checks and log); the members with bodies here are the engine's own. The studio never creates a
// context: GetServerContext answers null there, and every caller treats null as the absence of a
// server.
//
// Thread-safe: the stores have no lock of their own, so the context holds one lock per store
// around each store call (never across two calls: a variable can change between an existence
// test and an assignment). The caches share one lock, the pool and the statistics list another,
// and the configuration tables a third; none is held while a file is read or a request is called
// back.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/application_registry.h"
#include "engine/cron_schedule.h"
#include "foundation/text.h"
#include "metaobj/security.h"

class IDataSource;
class IPooledConnection;
class TDataSourceStats;
class TExternalExecutor;
class TQueryThread;
class Variable;
class VariableAttributes;
class VariableStore;
class TZeltaFile;
namespace MetaObj {
class CMetaObjectItem;
}  // namespace MetaObj

// A timer of the server program; its callback runs on the server's timer thread.
class TServerTimer {
public:
    virtual ~TServerTimer() = default;
    // False when the timer cannot run.
    virtual bool Start() = 0;
};
using TimerCallback = bool (*)(void* argument);

// The status record of the server: 40 counters addressed by the names of server_statistics.h.
struct TServerStatistics {
    uint32_t* values = nullptr;
    // When the server started (GetCoarseTicks64); 0 while unknown.
    uint64_t startTick = 0;
};

class TServerContext {
public:
    TServerContext();
    TServerContext(const TServerContext&) = delete;
    TServerContext& operator=(const TServerContext&) = delete;
    virtual ~TServerContext();

    // --- Operations of the server program ---

    // Asked before a system-scope value is stored; may rewrite the text. False refuses it. The
    // plain context accepts every value.
    virtual bool CheckConfigurationValue(TQueryThread* request, const CText& name, CText* value);
    // Told after a system-scope value was stored. The plain context applies nothing.
    virtual bool ApplyConfigurationValue(TQueryThread* request, const CText& name, CText* value);
    // Stores an object collection's element as the variable's value through the object value
    // conversions; the caller keeps the item.
    virtual void StoreItemInVariable(TQueryThread* request, MetaObj::CMetaObjectItem* item,
                                     const char* name, const char* scope) = 0;
    // The value the server's service object reports; false when the server has none.
    virtual bool GetServiceValue(uint32_t* value) = 0;
    // Writes one record to the server's log.
    virtual void WriteLog(const CText& text) = 0;
    // True asks the caches and the debug trace to give memory back. The plain context never
    // runs short.
    virtual bool IsMemoryLow();
    // The server's version text and the parenthesised comment of its user agent.
    virtual void GetVersionText(CText* out) = 0;
    virtual void GetCommentText(CText* out) = 0;
    // Resolves a virtual path for the request; 0 on success.
    virtual int32_t ResolvePath(CText* path, TQueryThread* request) = 0;
    // Asked after each fetched row; true stops the fetch.
    virtual bool MustStopFetching() = 0;
    // The worker of the external DLL data sources, or null.
    virtual TExternalExecutor* GetExternalExecutor() = 0;
    // A timer that calls back with the argument every interval (in the server's units) once
    // started; the context deletes it. Null when the server has none to give.
    virtual TServerTimer* CreateTimer(uint32_t interval, TimerCallback callback,
                                      void* argument) = 0;

    // --- Configuration (server_configuration.cpp) ---
    //
    // The file opened by OpenServerConfiguration is read into system variables; a few keys also
    // set the fields below. Messages go to the log while it is open.

    // Copies every key of the selected server section into a system variable and applies the
    // settings, the data-source, domain and object configurations and the applications.
    void LoadSettings();
    // One key of the selected section into the system variable of that name (the whole value;
    // an empty value stores nothing). True.
    bool LoadSystemVariable(const char* key);
    // The data-source configuration file into the system array "dsConfig"; false (logged) when
    // the file, its directory section or a listed section is missing.
    bool LoadDataSourceConfiguration(const char* path, const char* directoryName);
    // The host-to-domain table from "DOMAINCONFIGFILE"; emptied first.
    void LoadDomains();
    // The object security rules from "OBJECTCONFIGFILE"; emptied first.
    void LoadObjectSecurity();
    // The applications file when the section switches applications on; sets applicationsEnabled.
    void LoadApplications();
    // Opens the configuration file again under the kept server name and loads it; with "cache"
    // set to false both caches are flushed. True.
    bool ReloadConfiguration(TQueryThread* request);
    // A system value as text; empty when there is none.
    CText GetSystemText(const char* name);
    // The selected server section's name.
    void GetServerName(CText* out);
    // "dataSourceLife" in minutes; 0 when empty or not a number.
    uint32_t GetDataSourceLife();
    // The system values of "dateFormat", "timeFormat" and "timestampFormat".
    void GetDateFormat(CText* out);
    void GetTimeFormat(CText* out);
    void GetTimestampFormat(CText* out);
    // "debugMode" of the request's default scope: "ForceOn" 1, "ForceOff" -1, else 0.
    int32_t GetDebugMode(TQueryThread* request);
    // "userAgent" (else "Zelta Application Server/" + version + " (" + comment + ")") and
    // "mailDefaultFrom", read through the request's scopes.
    void GetClientIdentity(TQueryThread* request, CText* userAgent, CText* sender);
    // The level of work done without a request: 3 while "debugMode" is "ForceOn", else
    // loggingLevel.
    int32_t GetLoggingLevel();
    // A copy of the host-to-domain table: {host, domain} in file order.
    std::vector<std::pair<CText, CText>> GetHostDomains();
    // A copy of the object security rules (empty when none were read).
    std::vector<MetaObj::CObjectSecurityRecord> GetObjectSecurityRules();

    // --- Document and include caches (document_cache.cpp) ---
    //
    // Entries are keyed by the request's domain key and the normalised path. A document is
    // shared by the requests that hold it: each GetDocument is paired with one ReleaseDocument,
    // and a document leaves memory when it is out of the cache and no request holds it.

    // The application file at the path with its use count raised, from the cache or loaded
    // (and cached when it may be); null when it cannot be had (the error reported).
    TZeltaFile* GetDocument(const CText& path, TQueryThread* request);
    // The cached document of the path for the request, or null.
    TZeltaFile* FindCachedDocument(TQueryThread* request, const CText& path);
    // Gives a document from GetDocument back; null does nothing.
    void ReleaseDocument(TZeltaFile* document);
    // The text of the include file (its name unquoted in place): 0, -8 no file name, -2 not
    // found or unreadable, -1 no room for the text.
    int16_t GetIncludeFile(CText* fileName, CText* out, TQueryThread* request);
    // Empty the cache, or only the entry whose key equals the path. A document a request holds
    // leaves the cache but stays alive until its last release.
    void FlushDocumentCache(TQueryThread* request, CText path);
    void FlushIncludeCache(TQueryThread* request, CText path);
    // Removes the entries under the path (empty: the folder of the request's application file)
    // from the caches the types text names ("all", "zaf", "include"; anything else both). An
    // explicit path needs the administrator (-623 otherwise).
    void PurgeCache(TQueryThread* request, CText path, CText types);
    // Counts of the entries, for the status reports.
    uint32_t CountCachedDocuments();
    uint32_t CountCachedIncludes();

    // --- Connection pool and data-source statistics (connection_pool.cpp) ---

    // Puts a connection into the pool; the pool owns it from then on and it stays pooled when a
    // request gives it back.
    void AddPooledDataSource(IPooledConnection* connection);
    uint32_t CountPooledDataSources();
    // The statistics record of (name, user, password, kind), compared ignoring ASCII case;
    // created and kept when none matches (null when it cannot be made). The context owns the
    // records.
    TDataSourceStats* FindDataSourceStatus(const CText& name, const CText& user,
                                           const CText& password, const CText& kindName);
    uint32_t CountDataSourceStatus();
    // Checks the connection in; it stays pooled. ActiveDataSrc is lowered when it was in use.
    // Null does nothing.
    void ReleaseDataSource(IDataSource* dataSource);
    // Takes the connection out of the pool, closes and deletes it (ActiveDataSrc and
    // DataSrcCount lowered when it was in use); one not in the pool is only forgotten by its
    // request and loses its pool flag. Null does nothing.
    void RemoveDataSource(IDataSource* dataSource);
    // The statistics as a temporary array of the request (16 columns, one row per record that
    // passes both filters), or null when there are no records. The caller owns the copy.
    Variable* BuildDataSourceStatusArray(const CText& nameFilter, const CText& kindFilter,
                                         TQueryThread* request);
    // The pooled connections as a temporary array (10 columns), or null when the pool is empty.
    Variable* BuildConnectionStatusArray(const CText& nameFilter, const CText& kindFilter,
                                         TQueryThread* request);

    // --- URL fetch settings (url_settings.cpp) ---
    //
    // System values; each falls back to its default when empty or not a number. A client with no
    // server uses the defaults.

    static constexpr uint32_t kDefaultUrlThreadLimit = 20;
    static constexpr uint32_t kDefaultUrlReadLimit = 16777216;
    static constexpr uint32_t kDefaultUrlConnectTimeout = 30;
    static constexpr uint32_t kDefaultUrlReadTimeout = 60;

    // "urlThreadLimit": the fetch limit each new URL fetch client gets (enforced only while
    // "limitUrlThreads" is "true").
    uint32_t GetUrlThreadLimit();
    // "urlReadLimit": the most bytes a response (header block and body) may hold.
    uint32_t GetUrlReadLimit();
    // "urlConnectTimeout" and "urlReadTimeout" in seconds (0: no limit). The read time-out is the
    // longest silence allowed between two pieces of a response.
    uint32_t GetUrlConnectTimeout();
    uint32_t GetUrlReadTimeout();
    // "urlTrustedCAFile": a PEM file of the authorities https fetches trust; empty (the default)
    // means the system's store.
    void GetUrlTrustedCAFile(CText* out);

    // --- Schedule (cron_schedule.cpp) ---
    //
    // The crontab file named by "crontabFile" runs on a timer of the server program; the timer
    // lives while the schedule holds entries.

    // Reads the crontab file into a new schedule and starts the timer (made on the first load);
    // a reload keeps the current schedule when the new one equals it. A file that cannot be
    // read or holds no entries drops timer and schedule (logged); no "crontabFile" leaves both.
    void LoadSchedule(bool reload);
    // The timer's callback (argument: the context): sends the due events under the server
    // mutex. False.
    static bool RunSchedule(void* argument);
    // Deletes the timer, then the schedule. A derived server calls it first in its destructor:
    // a run that fires later would reach a server whose log is gone.
    void StopSchedule();

    // --- Scopes, lookup and assignment (variable_scopes.cpp) ---
    //
    // Results are 0 or a negative error number, which is reported on the request when there is
    // one. The request may be null (configuration reading, schedule runs): then only the
    // system scope, explicit custom scopes and the shared store's keys are reachable. Scope
    // texts passed by pointer hold the store's user key afterwards.

    // The store of the scope (and of the name's "scope$" part), with the scope text turned into
    // the key; null when the scope has none. code receives the scope code (0 when no scope was
    // given, 100 for a custom scope).
    VariableStore* SelectScopeStore(TQueryThread* request, const CText& name, CText* scope,
                                    int32_t* code);
    // Searches the request's scopes in their fixed order (method, instance, local, user, cookie,
    // application, domain) and, when variable is given, the system scope last. The store where
    // the name was found, with scope holding its key, or null with an empty scope.
    VariableStore* SearchScopes(TQueryThread* request, const CText& name, CText* scope,
                                Variable** variable);
    // Looks the variable up by name and scope (an empty scope: the "scope$" part of the name,
    // else the search order). 0 whether found or not; -9 when the scope has no store. A found
    // variable is a copy the caller deletes. code may be null (it then starts as 100).
    int32_t FindVariable(TQueryThread* request, const CText& name, CText* scope,
                         VariableStore** store, Variable** variable, int32_t* code);
    // A copy of the variable (the caller deletes it), or null.
    Variable* FindVariable(TQueryThread* request, const char* name, const char* scope);
    // A scalar's bytes: into the buffer of that capacity (-2 when they do not fit with their
    // terminating NUL), or into a text. -2 for no variable or an array; flags may be null.
    int32_t GetVariableBytes(TQueryThread* request, const CText& name, const CText& scope,
                             char* buffer, uint32_t capacity, uint32_t* length, uint32_t* flags);
    int32_t GetVariableBytes(TQueryThread* request, const CText& name, const CText& scope,
                             CText* out, uint32_t* flags);
    // The variable as text with the privileges of the configuration password applied; arrays,
    // documents and object references give their reference text. -2 when there is no variable.
    int32_t ReadVariableText(TQueryThread* request, const CText& name, CText* scope, CText* out,
                             int32_t* code, uint32_t* flags);
    // ReadVariableText with an unknown code.
    int32_t LookupVariableText(TQueryThread* request, const char* name, const char* scope,
                               CText* out, int32_t flag);
    // True when the request's user-scope "configPasswd" equals the system one (ASCII case
    // ignored). An empty or missing system password makes nobody administrator.
    bool IsAdministrator(TQueryThread* request);
    // The store of the "DefaultScope" setting (local, then system, else "user").
    VariableStore* SelectDefaultStore(TQueryThread* request, CText* scope, int32_t* code);
    // Stores a copy of the value under the name and scope with every assignment rule applied.
    // storeStatus (optional) receives the store's result.
    int32_t StoreVariable(TQueryThread* request, const CText& name, const CText& scope,
                          const Variable* value, int32_t* storeStatus);
    // Assigns a text: a value reference assigns the referenced variable (a document selection
    // or an object reference as a new value), any other text a scalar with the attributes.
    int32_t AssignVariable(TQueryThread* request, const CText& name, const CText& scope,
                           const CText& value, const VariableAttributes* attributes);
    int16_t AssignVariableText(TQueryThread* request, const char* name, const char* scope,
                               const CText& value);
    int32_t AssignBytes(TQueryThread* request, const CText& name, const CText& scope,
                        const void* bytes, uint32_t length, const VariableAttributes* attributes);
    // Removes the variable, or every variable of the scope's key when the name is empty; the
    // system scope cannot be purged (-608 reported).
    void PurgeVariables(TQueryThread* request, const CText& name, const CText& scope);
    // True when the "CustomScopeSwitch" setting is on; nothing is reported.
    bool AreCustomScopesOn(TQueryThread* request);
    // 0 when the "CustomScopeSwitch" setting is on; else -25. The scope is lower-cased.
    int32_t CheckCustomScopes(TQueryThread* request, CText* scope, const CText& name);
    // The file path of an application file's path: joined to the "absolutePathPrefix" setting
    // and kept inside it. The empty text when the path leads outside the prefix. The path is
    // taken as it is (its caller expanded it); only the prefix's tags are expanded.
    void ResolveAppFilePath(TQueryThread* request, const CText& path, CText* out);
    bool ValidateSystemValue(TQueryThread* request, const CText& name, Variable* value);
    bool ApplySystemValue(TQueryThread* request, const CText& name, Variable* value);
    // Maps a store result to a status (reporting it when there is a request).
    int32_t ReportAssignResult(TQueryThread* request, int32_t storeStatus, const CText& name,
                               const Variable* value);
    // The destination becomes a new, live reference to the object the source refers to; -8
    // when the source names no live object.
    int32_t CopyObjectReference(TQueryThread* request, const Variable& source,
                                Variable* destination);
    // The destination becomes a new document of the nodes that the reference text's ELEMENT
    // specifier selects in the source's live document (its root element without one); -8 when
    // the source holds no live document, -903 when nothing is selected.
    int32_t CopyDocumentSelection(TQueryThread* request, const Variable& source,
                                  const CText& valueText, Variable* destination);
    // A copy of the variable that the first "@__REF" tag of the text names (its name and
    // userRef), from the shared store and then the request store; null when there is none.
    // A reference text is page data, so it reaches only arrays, documents and objects under a
    // key the request may address (MayAddressKey): never a scalar such as a password.
    Variable* ResolveValueReference(TQueryThread* request, const CText& text);
    // The form for callers that hold no request: the calling thread's registered request is
    // checked as above; on a thread with none (in-process tools) only the kind is checked.
    Variable* ResolveValueReference(const CText& text);
    // The request's own scope keys, "system", and custom scope keys (no "@") while custom
    // scopes are switched on. Another user's or application's key is not addressable.
    bool MayAddressKey(TQueryThread* request, const CText& key);
    // Stores a scalar under "system" in the request store (configuration loading).
    void SetSystemVariable(const char* name, const CText& value);

    // --- Store access for the request's own keys (each call under the store's lock) ---

    bool GetStoredVariable(VariableStore* store, const char* name, const char* key, Variable** out);
    // Copies of every variable the store keeps under the key, in the store's table order, taken
    // in one hold of the lock so that another request's assignment cannot shift the indexes
    // between the count and the copies.
    std::vector<std::unique_ptr<Variable>> CopyUserVariables(VariableStore* store, const char* key);
    // The local-scope variable of the request taken out of the request store and put back
    // (the request's local key); null / false when there is nothing to take or put.
    Variable* DetachLocalVariable(TQueryThread* request, const char* name);
    bool AttachLocalVariable(TQueryThread* request, Variable* variable);
    // The variable scope of a new class-file instance (a user of the shared store), and the
    // removal of every variable it holds.
    void CreateInstanceScope(const CText& scope);
    void PurgeInstanceScope(const CText& scope);

    // --- Applications and their custom-tag packages ---

    // ApplicationRegistry::LoadApplications into the shared store, under that store's lock.
    bool LoadApplications(const CText& path, const CText& defaultPassword);

    // The package that defines the tag: the named application's when its packages define it,
    // else the global package when that does; null otherwise.
    std::shared_ptr<ICustomTagPackages> FindTagDefinition(const CText& tagName,
                                                          const CText& applicationName) const;
    // 0 the global package; n the packages of the registry's n-th application; null past them.
    std::shared_ptr<ICustomTagPackages> GetTagPackageAt(uint32_t index) const;
    // Null for an empty or unknown name.
    std::shared_ptr<ICustomTagPackages> FindApplicationPackage(const CText& name) const;
    // True when the named application exists and its key equals the text.
    bool HasApplicationKey(const CText& name, const CText& key) const;
    // The server's own packages (globalTags) from the "customTagsPath" setting; none without
    // it. Loads while the configuration is read and again for @RELOADCUSTOMTAGS: the new
    // packages take the old ones' place, which stay alive while requests hold them.
    void LoadCustomTags();
    std::shared_ptr<ICustomTagPackages> GetGlobalTags() const;

    // --- Log and status ---

    // One log record: "%d/%m/%Y\t%H:%M:%S\t" of the local time, the request's client address,
    // its user key (without a request: userText), its number, the server's active-request count,
    // the request's elapsed milliseconds, each followed by a tab, then a second tab, the message
    // and a line feed. Fields the request cannot fill stay empty. Tabs, carriage returns and line
    // feeds inside the fields become blanks: request data cannot forge fields or records.
    void FormatLogLine(CText* out, const CText& message, const CText& userText,
                       TQueryThread* request);

    // The value at the index of the status record; 0 without one.
    uint32_t GetStatusValue(int32_t index) const;

    // --- Fields the server program fills ---

    // Settings of the configuration; atomic because a reload may run while requests read them.
    std::atomic<int32_t> loggingLevel{0};  // 0 to 4
    bool transactionBlocking = false;      // requests hold the server mutex for their transactions
    std::atomic<bool> cachingEnabled{false};         // "cache"
    std::atomic<bool> includeCachingEnabled{false};  // "cacheIncludeFiles"
    std::atomic<bool> extendedArray{false};          // "EXTENDEDARRAY"; once on, stays on
    std::atomic<bool> applicationsEnabled{false};    // "APPLICATIONSWITCH"
    std::atomic<uint32_t> cacheLimit{0};             // bytes; 0 no limit
    std::atomic<uint32_t> itemBufferSize{32767};     // "itemBufferSize", at least 2048
    uint32_t randomSeed = 0;                         // advanced by every request without a lock
    VariableStore* sharedStore = nullptr;
    VariableStore* requestStore = nullptr;
    TServerStatistics* statistics = nullptr;  // may be null, and so may its values
    // The server program loads it and switches it on from its configuration.
    ApplicationRegistry applications;
    // The custom-tag packages every application shares; null until the tag layer loads them.
    std::shared_ptr<ICustomTagPackages> globalTags;

private:
    mutable std::mutex globalTagsLock_;  // globalTags, once requests run
    std::recursive_mutex& LockOf(const VariableStore* store);
    // An array, document or object under the name and key, shared store first; null for none
    // and for any other kind.
    Variable* FindReferenceable(const CText& name, const CText& userRef);
    // Fills a scalar of the value with the bytes of a system setting, runs the check or apply
    // operation, and writes a rewritten text back.
    bool PassSystemValue(TQueryThread* request, const CText& name, Variable* value, bool apply);

    // Recursive: a store's removal callbacks may call back into the context.
    std::recursive_mutex sharedLock_;
    std::recursive_mutex requestLock_;

    // Configuration (server_configuration.cpp).
    std::mutex configLock_;  // the two tables below
    std::vector<std::pair<CText, CText>> hostDomains_;
    MetaObj::CObjectSecurityList objectSecurity_;

    // Caches (document_cache.cpp): one lock for both arrays, the byte counter, the documents'
    // use counts and cached flags, and the cache counters of the status record.
    struct TCacheEntry {
        CText key;  // the request's domain key, ":", the normalised path
        uint32_t stamp = 0;
        TZeltaFile* document = nullptr;  // the document cache's object
        std::unique_ptr<CText> include;  // the include cache's object
    };
    std::mutex cacheLock_;
    std::vector<std::unique_ptr<TCacheEntry>> documentCache_;
    std::vector<std::unique_ptr<TCacheEntry>> includeCache_;
    uint32_t cachedBytes_ = 0;
    // Empties one of the caches, or only the entry whose key equals the path.
    void FlushCache(std::vector<std::unique_ptr<TCacheEntry>>& cache, bool documents,
                    TQueryThread* request, const CText& path);

    // Pool (connection_pool.cpp): one lock for the pool, the statistics list and the pool's
    // counters of the status record.
    std::mutex poolLock_;
    std::vector<IPooledConnection*> pool_;
    // Closes and deletes every pooled connection (the context's end).
    void RemovePooledDataSources();
    std::vector<std::unique_ptr<TDataSourceStats>> dataSourceStats_;

    // Schedule (cron_schedule.cpp): replaced under the server mutex, which its runs hold. The
    // timer is destroyed first, so that no run outlives the schedule.
    std::unique_ptr<TCronSchedule> schedule_;
    std::unique_ptr<TServerTimer> timer_;
};

// Folds one application-file read into the status record's load averages (NumAFRead,
// AvgAFReadTime, AvgAFSize), in unsigned 32-bit arithmetic. A null record changes nothing.
void UpdateLoadAverages(TServerStatistics* record, uint32_t size, uint32_t elapsed);

// The running server's context; null in the studio.
TServerContext* GetServerContext();
// Publishes the context (null withdraws it) and lets the model ask whether a server runs;
// returns the one before.
TServerContext* SetServerContext(TServerContext* context);

// A variable's value as text through the request's server context (the running one without a
// request); the empty text without a server.
void GetVariableText(TQueryThread* request, const char* name, const char* scope, CText* out,
                     int32_t flag);

// Opens the server configuration file (file name in the configuration folder, created when
// missing) and selects the server's section (added when missing). File and section are kept for
// the program until the next call. False, logged, when the file cannot be had.
bool OpenServerConfiguration(const char* fileName, const char* serverName);
