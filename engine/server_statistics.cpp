/*
 * Keeps the server's figures in two forms: a block of 32-bit slots read by name, and counters per
 * data source that threads may update together. A name is looked up in a fixed list whose position
 * is the slot number in the block, and the block comes from the server context when the caller
 * gives none. The two memory sizes are measured on request and written into their slots. The data
 * source counters are atomics, the display text has a mutex, and idle time is worked out from a
 * stored tick.
 */
#include "engine/server_statistics.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "engine/monotonic_clock.h"
#include "engine/server_context.h"

// Order matters: a name's position is its slot in the block, so "ProcessSize", the 25th name,
// reads slot 24. Insert or move a name only together with the matching slot constants.
const char* const ServerStatNames[kServerStatCount] = {
    "Version",
    "ProcessID",
    "UpTime",
    "ActiveQryThr",
    "AvgQryProcTime",
    "LstQryProcTime",
    "DataSrcCount",
    "NumQryServed",
    "MinQryProcTime",
    "MaxQryProcTime",
    "AvgQryReadTime",
    "AvgQryWriteTime",
    "NumAFRead",
    "AvgAFReadTime",
    "AvgAFSize",
    "QryThrCount",
    "RequestQueueSizeMax",
    "ActiveDataSrc",
    "NumQryKilled",
    "TotlTripRdBytes",
    "TotlTripRdFiles",
    "TotlTripRdTime",
    "NumCachedDocs",
    "NumCachedIncl",
    "ProcessSize",
    "HeapSize",
    "NumTripBadConn",
    "NumUsersShared",
    "NumVarsShared",
    "NumUsersLocal",
    "NumVarsLocal",
    "CacheBytesUsed",
    "NumQryErrors",
    "VariableStoreSize",
    "MaxActiveQryThr",
    "QryStartTime",
    "QryLapsedTime",
    "Heartbeat",
    "ExitCode",
    "WatcherPid",
};

namespace {

// Holds an oversized value at the maximum instead of letting it wrap: 5 GiB is stored as
// 0xFFFFFFFF, not as 1 GiB.
uint32_t CapTo32(uint64_t value) {
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// Resident set size of the process in bytes; 0 when it cannot be read.
uint64_t MeasureProcessSize() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) {
        return 0;
    }
    unsigned long long pages = 0;
    unsigned long long resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &pages, &resident);
    std::fclose(file);
    // Both fields must parse, since the resident count is the second one. It is in pages, so 2560
    // pages of 4096 bytes give 10485760.
    if (read != 2) {
        return 0;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? resident * static_cast<uint64_t>(pageSize) : 0;
}

// Bytes of the heap in use. A sanitizer's allocator replaces malloc's arenas, and mallinfo2 then
// reads nothing: ask that allocator instead.
uint64_t MeasureHeapSize() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps directly are not part of uordblks, so their bytes are added
    // from hblkhd.
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace

int32_t FindServerStatIndex(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < kServerStatCount; ++i) {
        if (AsciiCompareNoCase(ServerStatNames[i], name) == 0) {
            return i;
        }
    }
    return -1;
}

uint32_t* GetServerStatBlock() {
    TServerContext* context = GetServerContext();
    if (context == nullptr || context->statistics == nullptr) {
        return nullptr;
    }
    return context->statistics->values;
}

int32_t GetServerStatValue(const char* name) {
    return GetServerStatValue(GetServerStatBlock(), name);
}

int32_t GetServerStatValue(const uint32_t* block, const char* name) {
    const int32_t index = FindServerStatIndex(name);
    if (index < 0 || block == nullptr) {
        return -1;
    }
    return static_cast<int32_t>(block[index]);
}

void ResetServerStatSizes() {
    ResetServerStatSizes(GetServerStatBlock());
}

void ResetServerStatSizes(uint32_t* block) {
    if (block == nullptr) {
        return;
    }
    block[kStatProcessSize] = CapTo32(MeasureProcessSize());
    block[kStatHeapSize] = CapTo32(MeasureHeapSize());
}

TDataSourceStats::TDataSourceStats(const CText& name, const CText& user, const CText& password,
                                   const CText& kindName)
    : name_(name), user_(user), password_(password), kindName_(kindName) {}

TDataSourceStats::~TDataSourceStats() = default;

void TDataSourceStats::RecordQueryTime(int32_t milliseconds) {
    statements_.fetch_add(1, std::memory_order_relaxed);
    totalStatementMs_.fetch_add(milliseconds, std::memory_order_relaxed);
    // Raises the maximum without a lock. A failed exchange reloads seen, so if 70 meets 40 and
    // another thread stores 90 first, the test 70 > 90 ends the loop and 90 stays.
    int32_t seen = maxStatementMs_.load(std::memory_order_relaxed);
    while (milliseconds > seen &&
           !maxStatementMs_.compare_exchange_weak(seen, milliseconds, std::memory_order_relaxed)) {
    }
    lastUseTick_.store(static_cast<uint32_t>(GetCoarseTicks64()), std::memory_order_relaxed);
}

void TDataSourceStats::RecordRows(uint32_t rows) {
    uint32_t seen = maxRows_.load(std::memory_order_relaxed);
    while (rows > seen && !maxRows_.compare_exchange_weak(seen, rows, std::memory_order_relaxed)) {
    }
    totalRows_.fetch_add(rows, std::memory_order_relaxed);
}

void TDataSourceStats::NoteConnectionClosed() {
    openConnections_.fetch_sub(1, std::memory_order_relaxed);
    closedConnections_.fetch_add(1, std::memory_order_relaxed);
}

void TDataSourceStats::GetName(CText* out) const {
    if (out != nullptr) {
        out->AssignText(name_);
    }
}

void TDataSourceStats::GetUser(CText* out) const {
    if (out != nullptr) {
        out->AssignText(user_);
    }
}

void TDataSourceStats::GetKindName(CText* out) const {
    if (out != nullptr) {
        out->AssignText(kindName_);
    }
}

// All four texts must agree, so the same source and user with another password does not match.
bool TDataSourceStats::Matches(const CText& name, const CText& user, const CText& password,
                               const CText& kindName) const {
    return name_.Equals(name) && user_.Equals(user) && password_.Equals(password) &&
           kindName_.Equals(kindName);
}

void TDataSourceStats::SetDisplayText(const CText* text) {
    std::lock_guard<std::mutex> lock(textLock_);
    if (text == nullptr) {
        displayText_.Clear();
        return;
    }
    displayText_.AssignText(*text);
}

void TDataSourceStats::GetDisplayText(CText* out) const {
    if (out == nullptr) {
        return;
    }
    // The copy is made under the lock, so a concurrent SetDisplayText cannot change the text
    // halfway through.
    std::lock_guard<std::mutex> lock(textLock_);
    out->AssignText(displayText_);
}

uint32_t MinutesSinceTick(uint32_t tick) {
    if (tick == 0) {
        return 0;
    }
    const uint32_t now = static_cast<uint32_t>(GetCoarseTicks64());
    // A minute is 3600 ticks here, so 7200 ticks give 2 and 3599 give 0. The unsigned subtraction
    // stays right across one wrap of the 32-bit counter: from 0xFFFFFFF0 to 0x10 is 32 ticks.
    return (now - tick) / 60 / 60;
}

uint32_t TDataSourceStats::MinutesSinceUse() const {
    return MinutesSinceTick(lastUseTick_.load(std::memory_order_relaxed));
}
