/*
 * Publishes the process-wide server context and gives requests locked access to its variable
 * stores, caches of tag packages and applications. Work on the request store runs under
 * requestLock_ and work on any other store under sharedLock_; LockOf picks between them. The
 * global tag packages have a lock of their own and are handed out as shared pointers, so a reload
 * can swap them while requests still use the old ones. Log lines and load averages draw on the
 * status record, which may be absent.
 */
#include "engine/server_context.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "engine/custom_tag_registry.h"
#include "engine/monotonic_clock.h"
#include "engine/query_thread.h"
#include "engine/server_statistics.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "model/engine_seams.h"

namespace {

// Atomic, so threads can read it while SetServerContext exchanges it. It does not own the context.
std::atomic<TServerContext*> gServerContext{nullptr};

}  // namespace

TServerContext::TServerContext() {
    // Each application's "CUSTOMTAGSPATH" folder becomes a registry of its own.
    applications.SetCustomTagPackagesLoader(LoadCustomTagPackages);
}

TServerContext::~TServerContext() {
    // Comes first, so that scheduled work is stopped before the caches and data sources below are
    // taken down.
    StopSchedule();
    // A derived server's status record has already gone.
    statistics = nullptr;
    FlushIncludeCache(nullptr, CText());
    FlushDocumentCache(nullptr, CText());
    RemovePooledDataSources();
}

// The default accepts the value and leaves it unchanged. LoadSystemVariable stores the value
// whatever the result, so only a rewrite of the text has an effect there.
bool TServerContext::CheckConfigurationValue(TQueryThread*, const CText&, CText*) {
    return true;
}

bool TServerContext::ApplyConfigurationValue(TQueryThread*, const CText&, CText*) {
    return true;
}

bool TServerContext::IsMemoryLow() {
    return false;
}

// Anything but the request store, null included, maps to sharedLock_. The locks are recursive, so
// a method that holds one may call another that takes it again.
std::recursive_mutex& TServerContext::LockOf(const VariableStore* store) {
    return store != nullptr && store == requestStore ? requestLock_ : sharedLock_;
}

bool TServerContext::GetStoredVariable(VariableStore* store, const char* name, const char* key,
                                       Variable** out) {
    // Cleared before the checks, so a false result never leaves an old pointer in the caller's
    // hands.
    if (out != nullptr) {
        *out = nullptr;
    }
    if (store == nullptr || name == nullptr) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(LockOf(store));
    return store->GetVariable(name, key != nullptr ? key : "", out);
}

// Copies the variables stored under the key, in index order; the caller owns the copies and can
// use them without a lock. A null key is treated as "".
std::vector<std::unique_ptr<Variable>> TServerContext::CopyUserVariables(VariableStore* store,
                                                                         const char* key) {
    std::vector<std::unique_ptr<Variable>> copies;
    if (store == nullptr) {
        return copies;
    }
    const char* userKey = key != nullptr ? key : "";
    // Covers the count and the walk together: a variable added or removed in between would shift
    // the indexes.
    std::lock_guard<std::recursive_mutex> lock(LockOf(store));
    const uint32_t count = store->CountUserVariables(userKey);
    // With the room reserved, emplace_back never reallocates, so it cannot throw and lose the raw
    // pointer before a unique_ptr holds it.
    copies.reserve(count);
    // Store indexes run from 1 to count. An index that yields no copy is skipped, so the result
    // can be shorter than count.
    for (uint32_t index = 1; index <= count; ++index) {
        Variable* copy = nullptr;
        if (store->GetVariableAt(index, userKey, &copy) && copy != nullptr) {
            copies.emplace_back(copy);
        }
    }
    return copies;
}

// Gives 0 for a missing record or an index outside 0 to kServerStatCount - 1, so callers need no
// check of their own.
uint32_t TServerContext::GetStatusValue(int32_t index) const {
    if (statistics == nullptr || statistics->values == nullptr || index < 0 ||
        index >= kServerStatCount) {
        return 0;
    }
    return statistics->values[index];
}

namespace {

// NumAFRead, AvgAFReadTime and AvgAFSize of the status record.
constexpr int32_t kStatFilesRead = 12;
constexpr int32_t kStatAverageReadTime = 13;
constexpr int32_t kStatAverageFileSize = 14;

// Appends the text with tabs, carriage returns and line feeds as blanks, so that a field cannot
// add fields or records of its own.
void AppendLogField(CText* out, const CText& field) {
    if (field.IsEmpty()) {
        return;
    }
    // The field is const, so a copy is edited. Bytes are replaced one for one and the length stays
    // the same: "a", tab, "b" becomes "a b".
    CText clean(field);
    char* bytes = clean.GetString();
    for (uint32_t i = 0; i < clean.GetCharCount(); ++i) {
        if (bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n') {
            bytes[i] = ' ';
        }
    }
    out->AppendText(clean);
}

}  // namespace

// Builds one tab-separated record: date, time, client, user, request number, active query threads,
// elapsed milliseconds, an empty column and the message. The tabs between the columns are written
// even when a value is missing, so the later ones keep their place.
void TServerContext::FormatLogLine(CText* out, const CText& message, const CText& userText,
                                   TQueryThread* request) {
    if (out == nullptr) {
        return;
    }
    out->Clear();
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    // localtime_r fills a local struct; localtime would share one buffer between the threads that
    // log.
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%d/%m/%Y\t%H:%M:%S\t", &local);
    }
    out->AppendString(stamp);
    if (request != nullptr) {
        CText client;
        request->GetCgiVariable(kCgiClientIp, &client);
        AppendLogField(out, client);
    }
    out->AppendChar('\t');
    // With a request its own user key is logged and userText is ignored; userText serves lines
    // written without one.
    if (request != nullptr) {
        CText userKey;
        request->GetUserKey(&userKey);
        AppendLogField(out, userKey);
    } else {
        AppendLogField(out, userText);
    }
    out->AppendChar('\t');
    if (request != nullptr) {
        out->AppendNumber(request->GetRequestNumber());
    }
    out->AppendChar('\t');
    if (statistics != nullptr) {
        out->AppendUnsigned(GetStatusValue(kStatActiveQueryThreads));
    }
    out->AppendChar('\t');
    uint64_t start = 0;
    if (request != nullptr && request->GetTimer(CText("ELAPSED"), &start)) {
        const uint64_t ticks = GetCoarseTicks64();
        // A start that is not before now gives 0. The unsigned subtraction would otherwise wrap
        // round to a huge time.
        const uint64_t elapsed = ticks > start ? CoarseTicksToMilliseconds(ticks - start) : 0;
        char digits[32];
        std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(elapsed));
        out->AppendString(digits);
    }
    // The second tab leaves a column empty between the elapsed time and the message.
    out->AppendString("\t\t");
    AppendLogField(out, message);
    out->AppendChar('\n');
}

// Adds one file read to the running averages without keeping a sum: the old average times n
// restores it. With n = 3, an average time of 20 and a new time of 40, the result is (60 + 40) / 4
// = 25. Integer division drops the fraction.
void UpdateLoadAverages(TServerStatistics* record, uint32_t size, uint32_t elapsed) {
    if (record == nullptr || record->values == nullptr) {
        return;
    }
    uint32_t* values = record->values;
    // Taken before the counter goes up, since both averages below need the old count.
    const uint32_t n = values[kStatFilesRead];
    values[kStatFilesRead] = n + 1;
    values[kStatAverageReadTime] = (values[kStatAverageReadTime] * n + elapsed) / (n + 1);
    values[kStatAverageFileSize] = (values[kStatAverageFileSize] * n + size) / (n + 1);
}

// Takes a variable of the request's local scope out of the store, or gives null.
// AttachLocalVariable is the way back in.
Variable* TServerContext::DetachLocalVariable(TQueryThread* request, const char* name) {
    if (request == nullptr || requestStore == nullptr || name == nullptr) {
        return nullptr;
    }
    CText key;
    request->GetScopeKey(kScopeLocal, &key);
    std::lock_guard<std::recursive_mutex> lock(requestLock_);
    return requestStore->DetachVariable(name, key.IsEmpty() ? "" : key.GetString());
}

// Takes the variable over: without a request or store it is deleted here, otherwise it goes to the
// store. The caller must not use the pointer afterwards in the failing case.
bool TServerContext::AttachLocalVariable(TQueryThread* request, Variable* variable) {
    if (variable == nullptr) {
        return false;
    }
    if (request == nullptr || requestStore == nullptr) {
        delete variable;
        return false;
    }
    CText key;
    request->GetScopeKey(kScopeLocal, &key);
    // The variable is filed under this request's local key, whatever key it carried when it was
    // detached.
    variable->SetUserRef(key.IsEmpty() ? "" : key.GetString());
    std::lock_guard<std::recursive_mutex> lock(requestLock_);
    return requestStore->AttachVariable(variable);
}

void TServerContext::CreateInstanceScope(const CText& scope) {
    if (sharedStore == nullptr || scope.IsEmpty()) {
        return;
    }
    // The test and the creation share one lock, so two threads cannot both find the user missing.
    // A user that exists keeps its time-out.
    std::lock_guard<std::recursive_mutex> lock(sharedLock_);
    // Setting the time-out makes the user; an instance lives as long as any other user.
    if (!sharedStore->HasUser(scope.GetString())) {
        sharedStore->SetUserTimeout(scope.GetString(), sharedStore->GetDefaultTimeout());
    }
}

// The counterpart of CreateInstanceScope: the scope text is the user key in the shared store, and
// that user is deleted.
void TServerContext::PurgeInstanceScope(const CText& scope) {
    if (sharedStore == nullptr || scope.IsEmpty()) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(sharedLock_);
    sharedStore->DeleteUser(scope.GetString());
}

TServerContext* GetServerContext() {
    return gServerContext.load();
}

TServerContext* SetServerContext(TServerContext* context) {
    // The probe reads the pointer each time it is asked, so the server mode follows later changes,
    // including a reset to null.
    SetServerModeProbe([] { return gServerContext.load() != nullptr; });
    // The previous context is returned and not deleted, so the caller can restore or free it.
    return gServerContext.exchange(context);
}

void GetVariableText(TQueryThread* request, const char* name, const char* scope, CText* out,
                     int32_t flag) {
    if (out == nullptr) {
        return;
    }
    out->Clear();
    // A request's own context is used even when it is null; the process-wide one serves only calls
    // without a request.
    TServerContext* context = request != nullptr ? request->GetServerContext() : GetServerContext();
    if (context == nullptr || name == nullptr) {
        return;
    }
    context->LookupVariableText(request, name, scope != nullptr ? scope : "", out, flag);
}

bool TServerContext::LoadApplications(const CText& path, const CText& defaultPassword) {
    // Held for the whole load, because the application table is given the shared store to work
    // with.
    std::lock_guard<std::recursive_mutex> lock(sharedLock_);
    return applications.LoadApplications(path, sharedStore, defaultPassword);
}

// The application's own packages come before the global ones. An unknown application, one without
// packages, or one that does not define the tag falls through to the global set, and null means
// that neither defines it.
std::shared_ptr<ICustomTagPackages> TServerContext::FindTagDefinition(
    const CText& tagName, const CText& applicationName) const {
    if (!applicationName.IsEmpty()) {
        ApplicationRecord record;
        if (applications.FindApplicationByName(applicationName, &record) &&
            record.customTags != nullptr && record.customTags->DefinesTag(tagName)) {
            return record.customTags;
        }
    }
    std::shared_ptr<ICustomTagPackages> global = GetGlobalTags();
    return global != nullptr && global->DefinesTag(tagName) ? global : nullptr;
}

std::shared_ptr<ICustomTagPackages> TServerContext::GetTagPackageAt(uint32_t index) const {
    // Index 0 is the global set and index n is application n - 1, so 3 asks for application 2.
    // Null at 0 does not mean that the applications have none.
    return index == 0 ? GetGlobalTags() : applications.GetApplicationCustomTagsAt(index - 1);
}

std::shared_ptr<ICustomTagPackages> TServerContext::GetGlobalTags() const {
    // The pointer is copied under the lock, as reading a shared_ptr while LoadCustomTags assigns
    // it would be a data race. The copy keeps the packages alive after the lock is gone.
    std::lock_guard<std::mutex> guard(globalTagsLock_);
    return globalTags;
}

std::shared_ptr<ICustomTagPackages> TServerContext::FindApplicationPackage(
    const CText& name) const {
    ApplicationRecord record;
    // An unknown name gives null; unlike FindTagDefinition, this does not fall back to the global
    // packages.
    return applications.FindApplicationByName(name, &record) ? record.customTags : nullptr;
}

void TServerContext::LoadCustomTags() {
    const CText folder = GetSystemText("customTagsPath");
    // Loaded before the swap: requests keep finding the old packages meanwhile, and those that
    // hold them keep them alive until they are done.
    std::shared_ptr<ICustomTagPackages> loaded =
        folder.IsEmpty() ? nullptr : LoadCustomTagPackages(folder);
    // Covers only the swap, not the slow loading. An empty path has made loaded null, which
    // removes the global packages.
    std::lock_guard<std::mutex> guard(globalTagsLock_);
    globalTags = std::move(loaded);
}

bool TServerContext::HasApplicationKey(const CText& name, const CText& key) const {
    ApplicationRecord record;
    // An empty key never matches, even for an application whose own key is empty. Otherwise the
    // keys are compared with case ignored.
    return applications.FindApplicationByName(name, &record) && !key.IsEmpty() &&
           AsciiCompareNoCase(record.key.GetString(), key.GetString()) == 0;
}
