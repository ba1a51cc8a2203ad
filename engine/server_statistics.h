#pragma once
// The engine's statistics: the block of 40 process-wide values that the server's status reports
// read by name, and the statistics record that every connection of one data source updates.
//
// The name table is constant. The counters of a data-source record are updated by whichever
// request thread runs a connection of that data source; they are atomic so that concurrent
// updates neither tear nor get lost, and a maximum may briefly lag behind a racing update.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/text.h"

constexpr int32_t kServerStatCount = 40;

// Indices of the values the engine writes or reads itself.
constexpr int32_t kStatVersion = 0;
constexpr int32_t kStatUpTime = 2;
constexpr int32_t kStatActiveQueryThreads = 3;
constexpr int32_t kStatDataSourceCount = 6;
constexpr int32_t kStatActiveDataSources = 17;
constexpr int32_t kStatProcessSize = 24;
constexpr int32_t kStatHeapSize = 25;

// The value names, their index being the value's place in the block.
extern const char* const ServerStatNames[kServerStatCount];

// 0 to 39 by the name (ASCII case ignored; the first equal name wins), or -1 for a null or
// unknown name.
int32_t FindServerStatIndex(const char* name);

// The block of the running server's status record (null in the studio, or when the server has
// none).
uint32_t* GetServerStatBlock();

// The block's value at the name's index as a signed 32-bit value; -1 for a null or unknown name
// and when there is no block.
int32_t GetServerStatValue(const char* name);
int32_t GetServerStatValue(const uint32_t* block, const char* name);

// Refreshes "ProcessSize" and "HeapSize" from the process's own measurements (resident set and
// heap in use, in bytes, capped at the 32-bit range); nothing without a block.
void ResetServerStatSizes();
void ResetServerStatSizes(uint32_t* block);

// Whole minutes (3600 coarse ticks each) from the tick to now, on the 32-bit tick scale the
// connections and records keep; 0 for the tick 0, which stands for never.
uint32_t MinutesSinceTick(uint32_t tick);

// The statistics of one data source of the server: one record per (name, user, password, kind).
class TDataSourceStats {
public:
    TDataSourceStats(const CText& name, const CText& user, const CText& password,
                     const CText& kindName);
    TDataSourceStats(const TDataSourceStats&) = delete;
    TDataSourceStats& operator=(const TDataSourceStats&) = delete;
    virtual ~TDataSourceStats();

    // One statement of that many milliseconds: statements + 1, total + ms, maximum (signed), and
    // the last use becomes now.
    void RecordQueryTime(int32_t milliseconds);
    // One result of that many rows: maximum (unsigned) and total.
    void RecordRows(uint32_t rows);
    // Errors noted by the connections.
    void AddError() { errors_.fetch_add(1, std::memory_order_relaxed); }
    // Connections opened and closed by the kinds that count them.
    void NoteConnectionOpened() { openConnections_.fetch_add(1, std::memory_order_relaxed); }
    void NoteConnectionClosed();

    void GetName(CText* out) const;
    void GetUser(CText* out) const;
    void GetKindName(CText* out) const;
    bool Matches(const CText& name, const CText& user, const CText& password,
                 const CText& kindName) const;
    // The kind's display name and host, set after each successful connect.
    void SetDisplayText(const CText* text);
    void GetDisplayText(CText* out) const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool GetStatisticsFlag() const { return statisticsOn_.load(); }
    void SetStatisticsFlag(bool on) { statisticsOn_.store(on); }

    // 0 when never used; else the whole minutes (3600 ticks each) since the last statement.
    uint32_t MinutesSinceUse() const;

    // No connection sets a maximum: always 0.
    uint32_t GetMaxConnections() const { return 0; }
    uint32_t GetOpenConnections() const { return openConnections_.load(); }
    uint32_t GetClosedConnections() const { return closedConnections_.load(); }
    uint32_t GetStatements() const { return statements_.load(); }
    int32_t GetMaxStatementMs() const { return maxStatementMs_.load(); }
    int32_t GetTotalStatementMs() const { return totalStatementMs_.load(); }
    uint32_t GetMaxRows() const { return maxRows_.load(); }
    uint32_t GetTotalRows() const { return totalRows_.load(); }
    uint32_t GetErrors() const { return errors_.load(); }
    uint32_t GetLastUseTick() const { return lastUseTick_.load(); }

private:
    mutable std::mutex textLock_;  // guards displayText_
    CText name_;
    CText user_;
    CText password_;
    CText kindName_;
    CText displayText_;
    bool enabled_ = true;
    std::atomic<bool> statisticsOn_{true};
    std::atomic<uint32_t> openConnections_{0};
    std::atomic<uint32_t> closedConnections_{0};
    std::atomic<uint32_t> statements_{0};
    std::atomic<int32_t> maxStatementMs_{0};
    std::atomic<int32_t> totalStatementMs_{0};
    std::atomic<uint32_t> maxRows_{0};
    std::atomic<uint32_t> totalRows_{0};
    std::atomic<uint32_t> errors_{0};
    std::atomic<uint32_t> lastUseTick_{0};
};
