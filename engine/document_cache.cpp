// The server's document and include caches.
//
// cacheLock_ guards both arrays, the byte counter, every document's use count and cached flag,
// and the cache counters of the status record. It is never held while a file is read or a
// document deleted, nor while the request is called back (debug lines, errors, path resolution):
// an error of -1 flushes the caches from inside the request.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/paths.h"
#include "engine/encoders.h"
#include "engine/file_paths.h"
#include "engine/monotonic_clock.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "foundation/ascii_compare.h"
#include "foundation/log.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"

namespace {

// NumCachedDocs, NumCachedIncl and CacheBytesUsed of the status record.
constexpr int32_t kStatCachedDocuments = 22;
constexpr int32_t kStatCachedIncludes = 23;
constexpr int32_t kStatCacheBytes = 31;

constexpr int32_t kErrorOutOfMemory = -1;
constexpr int32_t kErrorNotFound = -2;
constexpr int32_t kErrorPurgeRefused = -623;

constexpr int16_t kIncludeOk = 0;
constexpr int16_t kIncludeNoRoom = -1;
constexpr int16_t kIncludeNotFound = -2;
constexpr int16_t kIncludeNoName = -8;

std::string_view View(const CText& text) {
    return text.IsEmpty() ? std::string_view()
                          : std::string_view(text.GetString(), text.GetCharCount());
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// True when more ".." segments than segments before them lead the path above its start.
bool ClimbsAboveStart(const CText& path) {
    std::string_view rest = View(path);
    uint32_t depth = 0;
    while (!rest.empty()) {
        const auto end =
            static_cast<size_t>(std::find_if(rest.begin(), rest.end(), IsSeparator) - rest.begin());
        const std::string_view segment = rest.substr(0, end);
        if (segment == "..") {
            if (depth == 0) {
                return true;
            }
            --depth;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

// The request's domain key, ":", and the path in its stored form.
CText MakeCacheKey(TQueryThread* request, const CText& path) {
    CText key;
    if (request != nullptr) {
        request->SettleDomainKey();
        request->GetScopeKey(kScopeDomain, &key);
    }
    CText stored(path);
    NormalizeRelativePath(&stored);
    key.AppendChar(':');
    key.AppendText(stored);
    return key;
}

// The path part of a key: what follows its first ":".
std::string_view KeyPath(const CText& key) {
    const std::string_view text = View(key);
    const size_t colon = text.find(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// Domains compare ignoring ASCII case; paths exactly, since the file system tells "A.zaf" and
// "a.zaf" apart.
bool SameCacheKey(const CText& probe, const CText& key) {
    const std::string_view left = View(probe);
    const std::string_view right = View(key);
    const size_t colon = left.find(':');
    if (left.size() != right.size() || colon == std::string_view::npos ||
        right.find(':') != colon) {
        return false;
    }
    return AsciiCompareBytesNoCase(left.data(), right.data(), colon) == 0 &&
           left.substr(colon) == right.substr(colon);
}

bool IsFolderBoundary(char c) {
    return c == '/' || c == '\\' || c == ':';
}

// An empty folder holds everything; otherwise the entry's path must go on past the folder at a
// separator, so that "apps\shop" holds neither "apps\shopping\a.zaf" nor itself.
bool LiesUnder(std::string_view entryPath, std::string_view folder) {
    if (folder.empty()) {
        return true;
    }
    if (entryPath.size() <= folder.size() || entryPath.substr(0, folder.size()) != folder) {
        return false;
    }
    return IsFolderBoundary(folder.back()) || IsFolderBoundary(entryPath[folder.size()]);
}

// The index of the first entry whose path lies under the folder, or -1.
template <typename Cache>
int32_t FindCacheEntryUnder(const CText& folder, const Cache& cache) {
    for (size_t i = 0; i < cache.size(); ++i) {
        if (LiesUnder(KeyPath(cache[i]->key), View(folder))) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

template <typename Cache>
int32_t FindCacheEntry(const Cache& cache, const CText& key) {
    for (size_t i = 0; i < cache.size(); ++i) {
        if (SameCacheKey(key, cache[i]->key)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Takes the entry's object out of the byte count. A document that a request holds only loses
// its cached flag (its last ReleaseDocument deletes it); the others are collected for deletion
// once the lock is given up.
template <typename Entry>
void DropEntry(Entry& entry, uint32_t* cachedBytes, std::vector<TZeltaFile*>* doomed) {
    uint32_t size = 0;
    if (entry.document != nullptr) {
        size = entry.document->GetMemorySize();
        if (entry.document->GetUseCount() == 0) {
            doomed->push_back(entry.document);
        } else {
            entry.document->SetCached(false);
        }
    } else if (entry.include != nullptr) {
        size = entry.include->GetCharCount();
    }
    *cachedBytes -= std::min(*cachedBytes, size);
}

template <typename Cache>
void RemoveEntry(Cache& cache, int32_t index, uint32_t* cachedBytes,
                 std::vector<TZeltaFile*>* doomed) {
    DropEntry(*cache[index], cachedBytes, doomed);
    cache.erase(cache.begin() + index);
}

template <typename Cache>
void RemoveAllEntries(Cache& cache, uint32_t* cachedBytes, std::vector<TZeltaFile*>* doomed) {
    for (auto& entry : cache) {
        DropEntry(*entry, cachedBytes, doomed);
    }
    cache.clear();
}

// Removes every entry, or only the one whose key equals a given path; false when a path was
// given and no key equals it.
template <typename Cache>
bool FlushEntries(Cache& cache, const CText& path, uint32_t* cachedBytes,
                  std::vector<TZeltaFile*>* doomed) {
    if (path.IsEmpty()) {
        RemoveAllEntries(cache, cachedBytes, doomed);
        return true;
    }
    const int32_t index = FindCacheEntry(cache, path);
    if (index < 0) {
        return false;
    }
    RemoveEntry(cache, index, cachedBytes, doomed);
    return true;
}

template <typename Cache>
void PurgeEntriesUnder(Cache& cache, const CText& folder, uint32_t* cachedBytes,
                       std::vector<TZeltaFile*>* doomed) {
    for (int32_t index = FindCacheEntryUnder(folder, cache); index >= 0;
         index = FindCacheEntryUnder(folder, cache)) {
        RemoveEntry(cache, index, cachedBytes, doomed);
    }
}

// Entries flushed to make room, noted once the lock is given up.
struct TFlushCounts {
    uint32_t includes = 0;
    uint32_t documents = 0;
};

bool Fits(uint32_t size, uint32_t limit, uint32_t cachedBytes) {
    // Added rather than subtracted: a limit lowered below the cached bytes must not wrap.
    return uint64_t(cachedBytes) + size <= limit;
}

// Flushes the include cache, then the document cache, while the size does not fit under the
// limit beside what is cached.
template <typename Cache>
TFlushCounts MakeRoom(uint32_t size, uint32_t limit, Cache& includes, Cache& documents,
                      uint32_t* cachedBytes, std::vector<TZeltaFile*>* doomed) {
    TFlushCounts counts;
    if (limit == 0 || Fits(size, limit, *cachedBytes)) {
        return counts;
    }
    counts.includes = static_cast<uint32_t>(includes.size());
    RemoveAllEntries(includes, cachedBytes, doomed);
    if (!Fits(size, limit, *cachedBytes)) {
        counts.documents = static_cast<uint32_t>(documents.size());
        RemoveAllEntries(documents, cachedBytes, doomed);
    }
    return counts;
}

void PublishCacheCounters(TServerStatistics* record, size_t documents, size_t includes,
                          uint32_t cachedBytes) {
    if (record == nullptr || record->values == nullptr) {
        return;
    }
    record->values[kStatCachedDocuments] = static_cast<uint32_t>(documents);
    record->values[kStatCachedIncludes] = static_cast<uint32_t>(includes);
    record->values[kStatCacheBytes] = cachedBytes;
}

void NoteFlush(TQueryThread* request, int32_t loggingLevel, uint32_t count, bool documents) {
    if (request == nullptr || loggingLevel < 1 || count == 0) {
        return;
    }
    request->WriteDebugLine(CText(documents ? "[Warning] Memory is low, flushing document cache"
                                            : "[Warning] Memory is low, flushing include cache"));
    LogLine("INFO", "Flushing %d documents from %s cache", static_cast<int>(count),
            documents ? "document" : "include");
}

void NoteFlushes(TQueryThread* request, int32_t loggingLevel, const TFlushCounts& counts) {
    NoteFlush(request, loggingLevel, counts.includes, false);
    NoteFlush(request, loggingLevel, counts.documents, true);
}

void NoteMissingEntry(TQueryThread* request, const CText& path) {
    if (request == nullptr) {
        return;
    }
    CText line("[Warning] Cache unable to find the file:");
    line.AppendText(path);
    request->WriteDebugLine(line);
}

void DeleteDocuments(const std::vector<TZeltaFile*>& documents) {
    for (TZeltaFile* document : documents) {
        delete document;
    }
}

void ReportTo(TQueryThread* request, int32_t number) {
    if (request != nullptr) {
        request->ReportError(number);
    }
}

// Include files first, documents only while memory stays low.
void FlushWhileMemoryLow(TServerContext& context, TQueryThread* request) {
    if (!context.IsMemoryLow()) {
        return;
    }
    context.FlushIncludeCache(request, CText());
    if (context.IsMemoryLow()) {
        context.FlushDocumentCache(request, CText());
    }
}

// Loads the file unless memory runs short before or, with the caches flushed, after the load;
// then -1 is reported and nothing returned.
TZeltaFile* LoadDocument(TServerContext& context, const CText& path, TQueryThread* request) {
    if (context.IsMemoryLow()) {
        ReportTo(request, kErrorOutOfMemory);
        return nullptr;
    }
    TQuerySpecificationServer factory;
    TZeltaFile* loaded = factory.LoadNetworkFile(&path, request);
    if (loaded == nullptr || !context.cachingEnabled) {
        return loaded;
    }
    FlushWhileMemoryLow(context, request);
    if (context.IsMemoryLow()) {
        ReportTo(request, kErrorOutOfMemory);
        delete loaded;
        return nullptr;
    }
    return loaded;
}

uint32_t FileStamp(TQueryThread* request, const CText& path) {
    if (request != nullptr && request->HasFileSource()) {
        return request->GetFileSourceStamp();
    }
    TDataFile file;
    return file.GetFileStamp(&path);
}

uint32_t TicksSince(uint64_t start) {
    return static_cast<uint32_t>(GetCoarseTicks64() - start);
}

// A request's file source is addressed by stored paths; the disk by the resolved path itself,
// since the stored form has lost the leading "/" of an absolute path.
int16_t ReadIncludeText(TQueryThread* request, const CText& path, const CText& stored, CText* out) {
    if (request != nullptr && request->HasFileSource()) {
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (!request->ReadFileSource(stored.GetString(), &bytes, &length)) {
            return kIncludeNotFound;
        }
        const bool kept = out->AssignBytes(bytes, length);
        std::free(bytes);
        return kept ? kIncludeOk : kIncludeNoRoom;
    }
    TDataFile file;
    if (path.IsEmpty() || file.Open(&path, TDiskFile::kModeReadAll) != kStorageOk) {
        // The file layer takes an empty file for one it cannot read; it is an empty include.
        std::error_code error;
        const std::filesystem::path native(
            ToNativePath(std::string_view(path.GetString(), path.GetCharCount())));
        if (!path.IsEmpty() && std::filesystem::is_regular_file(native, error) &&
            std::filesystem::file_size(native, error) == 0 && !error) {
            out->Clear();
            return kIncludeOk;
        }
        return kIncludeNotFound;
    }
    const bool kept = out->AssignBytes(file.GetMemoryBytes(), file.GetSize());
    file.Close();
    return kept ? kIncludeOk : kIncludeNoRoom;
}

// Where an include's resolved name leads on the disk: a relative name is taken from the running
// application's folder (never the process's), and with a path prefix set the file must lie under
// it by the File action's rule. False when the include is to be missing. A request's own file
// source is addressed by the names as they are.
bool PlaceInclude(TQueryThread* request, CText* name) {
    if (request->HasFileSource()) {
        return true;
    }
    const std::string native = ToNativePath(View(*name));
    if (native.empty()) {
        return false;
    }
    CText placed;
    if (native.front() != '/') {
        request->GetCurrentFileFolder(&placed);
        if (placed.IsEmpty()) {
            return false;
        }
        if (!IsSeparator(placed.GetString()[placed.GetCharCount() - 1])) {
            placed.AppendChar('/');
        }
    }
    placed.AppendText(*name);
    if (const std::optional<std::string> prefix = ConfiguredPathPrefix(request)) {
        std::string confined;
        if (!ConfineToRoot(std::string(View(placed)), *prefix, &confined)) {
            return false;
        }
        const std::optional<std::string> stored = StoredNameOf(confined);
        if (!stored) {
            return false;
        }
        placed.AssignBytes(stored->data(), static_cast<uint32_t>(stored->size()));
    }
    name->AssignText(placed);
    return true;
}

// The folder an empty purge path stands for: the running application file's path up to its last
// "/", else the folder recorded with the file. Empty when the request runs no file in a folder.
CText RunningFileFolder(TQueryThread* request) {
    CText path;
    request->GetCurrentFilePath(&path);
    const size_t slash = View(path).rfind('/');
    if (slash != std::string_view::npos) {
        return path.Left(static_cast<uint32_t>(slash + 1));
    }
    CText folder;
    request->GetCurrentFileFolder(&folder);
    return folder;
}

void NotePurge(TQueryThread* request, bool enabled, const char* line, const char* emptyLine,
               bool wasEmpty) {
    if (!enabled) {
        return;
    }
    request->WriteDebugLine(CText(line));
    if (wasEmpty) {
        request->WriteDebugLine(CText(emptyLine));
    }
}

}  // namespace

TZeltaFile* TServerContext::GetDocument(const CText& path, TQueryThread* request) {
    const uint64_t start = GetCoarseTicks64();
    CText decoded(path);
    TEncodeDecode(&decoded).Decode(kEncodeUrl);
    if (ClimbsAboveStart(decoded)) {
        // Refused as not found: nothing is told about what lies outside.
        ReportTo(request, kErrorNotFound);
        return nullptr;
    }
    if (request != nullptr && request->ResolvePath(&decoded) != 0) {
        ReportTo(request, kErrorNotFound);
        return nullptr;
    }
    const CText key = MakeCacheKey(request, path);
    if (cachingEnabled) {
        {
            std::lock_guard<std::mutex> lock(cacheLock_);
            const int32_t index = FindCacheEntry(documentCache_, key);
            if (index >= 0) {
                TZeltaFile* cached = documentCache_[index]->document;
                cached->SetUseCount(cached->GetUseCount() + 1);
                UpdateLoadAverages(statistics, cached->GetMemorySize(), TicksSince(start));
                return cached;
            }
        }
        FlushWhileMemoryLow(*this, request);
    }
    TZeltaFile* loaded = LoadDocument(*this, decoded, request);
    if (loaded == nullptr) {
        return nullptr;
    }

    const uint32_t size = loaded->GetMemorySize();
    const uint32_t limit = cacheLimit;
    const bool mayCache = cachingEnabled && (limit == 0 || size < limit);
    const uint32_t stamp = FileStamp(request, decoded);
    TZeltaFile* document = loaded;
    TZeltaFile* duplicate = nullptr;
    TFlushCounts flushed;
    std::vector<TZeltaFile*> doomed;
    {
        std::lock_guard<std::mutex> lock(cacheLock_);
        if (mayCache) {
            flushed = MakeRoom(size, limit, includeCache_, documentCache_, &cachedBytes_, &doomed);
        }
        if (mayCache && !loaded->IsDebugEnabled()) {
            // Another request may have cached the same file while this one loaded it.
            const int32_t index = FindCacheEntry(documentCache_, key);
            if (index >= 0) {
                duplicate = loaded;
                document = documentCache_[index]->document;
            } else {
                auto entry = std::make_unique<TCacheEntry>();
                entry->key = key;
                entry->stamp = stamp;
                entry->document = loaded;
                documentCache_.insert(documentCache_.begin(), std::move(entry));
                loaded->SetCached(true);
                cachedBytes_ += size;
            }
        }
        document->SetUseCount(document->GetUseCount() + 1);
        UpdateLoadAverages(statistics, document->GetMemorySize(), TicksSince(start));
        PublishCacheCounters(statistics, documentCache_.size(), includeCache_.size(), cachedBytes_);
    }
    NoteFlushes(request, loggingLevel, flushed);
    delete duplicate;
    DeleteDocuments(doomed);
    return document;
}

TZeltaFile* TServerContext::FindCachedDocument(TQueryThread* request, const CText& path) {
    const CText key = MakeCacheKey(request, path);
    std::lock_guard<std::mutex> lock(cacheLock_);
    const int32_t index = FindCacheEntry(documentCache_, key);
    return index >= 0 ? documentCache_[index]->document : nullptr;
}

void TServerContext::ReleaseDocument(TZeltaFile* document) {
    if (document == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(cacheLock_);
        const uint32_t uses = document->GetUseCount();
        if (uses == 0) {
            return;
        }
        document->SetUseCount(uses - 1);
        // The cached flag alone decides, not the caching switch: a switch turned off ahead of
        // its flush would otherwise leave the cache pointing at a deleted document.
        if (uses > 1 || document->IsCached()) {
            return;
        }
    }
    delete document;
}

int16_t TServerContext::GetIncludeFile(CText* fileName, CText* out, TQueryThread* request) {
    if (fileName == nullptr || fileName->IsEmpty()) {
        return kIncludeNoName;
    }
    if (out == nullptr) {
        return kIncludeNoRoom;
    }
    fileName->Unquote();
    CText decoded(*fileName);
    TEncodeDecode(&decoded).Decode(kEncodeUrl);
    if (ClimbsAboveStart(decoded)) {
        return kIncludeNotFound;
    }
    if (request != nullptr &&
        (request->ResolvePath(fileName) != 0 || !PlaceInclude(request, fileName))) {
        return kIncludeNotFound;
    }
    CText stored(*fileName);
    NormalizeRelativePath(&stored);
    const bool caching = cachingEnabled && includeCachingEnabled;
    const CText key = MakeCacheKey(request, *fileName);
    if (caching) {
        std::lock_guard<std::mutex> lock(cacheLock_);
        const int32_t index = FindCacheEntry(includeCache_, key);
        if (index >= 0) {
            out->AssignText(*includeCache_[index]->include);
            return kIncludeOk;
        }
    }
    if (cachingEnabled) {
        FlushWhileMemoryLow(*this, request);
    }

    const int16_t status = ReadIncludeText(request, *fileName, stored, out);
    const uint32_t length = out->GetCharCount();
    const uint32_t limit = cacheLimit;
    const bool mayCache = status == kIncludeOk && caching && (limit == 0 || length < limit);
    const uint32_t stamp = mayCache ? FileStamp(request, *fileName) : 0;
    TFlushCounts flushed;
    std::vector<TZeltaFile*> doomed;
    {
        std::lock_guard<std::mutex> lock(cacheLock_);
        // A request that read the same file meanwhile has cached it already.
        if (mayCache && FindCacheEntry(includeCache_, key) < 0) {
            flushed =
                MakeRoom(length, limit, includeCache_, documentCache_, &cachedBytes_, &doomed);
            auto entry = std::make_unique<TCacheEntry>();
            entry->key = key;
            entry->stamp = stamp;
            entry->include = std::make_unique<CText>(*out);
            includeCache_.insert(includeCache_.begin(), std::move(entry));
            cachedBytes_ += length;
        }
        PublishCacheCounters(statistics, documentCache_.size(), includeCache_.size(), cachedBytes_);
    }
    NoteFlushes(request, loggingLevel, flushed);
    DeleteDocuments(doomed);
    return status;
}

void TServerContext::FlushDocumentCache(TQueryThread* request, CText path) {
    FlushCache(documentCache_, true, request, path);
}

void TServerContext::FlushIncludeCache(TQueryThread* request, CText path) {
    FlushCache(includeCache_, false, request, path);
}

void TServerContext::FlushCache(std::vector<std::unique_ptr<TCacheEntry>>& cache, bool documents,
                                TQueryThread* request, const CText& path) {
    std::vector<TZeltaFile*> doomed;
    uint32_t count = 0;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(cacheLock_);
        count = static_cast<uint32_t>(cache.size());
        found = FlushEntries(cache, path, &cachedBytes_, &doomed);
        PublishCacheCounters(statistics, documentCache_.size(), includeCache_.size(), cachedBytes_);
    }
    NoteFlush(request, loggingLevel, count, documents);
    if (!found) {
        NoteMissingEntry(request, path);
    }
    DeleteDocuments(doomed);
}

void TServerContext::PurgeCache(TQueryThread* request, CText path, CText types) {
    if (request == nullptr) {
        return;
    }
    const bool tracing = request->GetLoggingLevel() >= 2;
    if (!cachingEnabled) {
        if (tracing) {
            request->WriteDebugLine(CText("[Thread]  Nothing to purge. Caching is off."));
        }
        return;
    }
    if (path.IsEmpty()) {
        path = RunningFileFolder(request);
        // Without a folder an empty path would purge every entry of every domain.
        if (path.IsEmpty()) {
            return;
        }
    } else if (!IsAdministrator(request)) {
        request->ReportError(kErrorPurgeRefused);
        return;
    }
    NormalizeRelativePath(&path);

    const bool onlyDocuments = AsciiCompareNoCase(types.GetString(), "zaf") == 0;
    const bool onlyIncludes = AsciiCompareNoCase(types.GetString(), "include") == 0;
    const bool purgeDocuments = !onlyIncludes;
    const bool purgeIncludes = !onlyDocuments;
    if (tracing) {
        CText line("[Thread]  Purging Cache: Path=");
        line.AppendText(path);
        line.AppendString("; Types=");
        line.AppendText(types);
        line.AppendString("...");
        request->WriteDebugLine(line);
    }

    std::vector<TZeltaFile*> doomed;
    bool documentsEmpty = false;
    bool includesEmpty = false;
    {
        std::lock_guard<std::mutex> lock(cacheLock_);
        documentsEmpty = documentCache_.empty();
        includesEmpty = includeCache_.empty();
        if (purgeDocuments) {
            PurgeEntriesUnder(documentCache_, path, &cachedBytes_, &doomed);
        }
        if (purgeIncludes) {
            PurgeEntriesUnder(includeCache_, path, &cachedBytes_, &doomed);
        }
        PublishCacheCounters(statistics, documentCache_.size(), includeCache_.size(), cachedBytes_);
    }
    NotePurge(request, tracing && purgeDocuments, "[Thread]  Purging documents from document cache",
              "[Thread]  Nothing to purge. Documents cache is empty", documentsEmpty);
    NotePurge(request, tracing && purgeIncludes,
              "[Thread]  Purging include files from include cache",
              "[Thread]  Nothing to purge. Include cache is empty", includesEmpty);
    DeleteDocuments(doomed);
}

uint32_t TServerContext::CountCachedDocuments() {
    std::lock_guard<std::mutex> lock(cacheLock_);
    return static_cast<uint32_t>(documentCache_.size());
}

uint32_t TServerContext::CountCachedIncludes() {
    std::lock_guard<std::mutex> lock(cacheLock_);
    return static_cast<uint32_t>(includeCache_.size());
}
