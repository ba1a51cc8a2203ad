#pragma once
// The transaction state inside each data source: whether a transaction is open, and the
// rollback-on-error option and isolation level it was opened with. The data source's slots
// drive the kind's primitives from it (data_source.h).
//
// Used by the one request that holds the data source.

#include <cstdint>

class TTransaction {
public:
    // Isolation levels: 1 the level the action's XML calls "Uncommitted", 2 "Exclusive".
    static constexpr uint32_t kIsolationNone = 0;
    static constexpr uint32_t kIsolationUncommitted = 1;
    static constexpr uint32_t kIsolationExclusive = 2;

    TTransaction() = default;
    virtual ~TTransaction();

    // Records the options and opens the transaction; false (nothing changes) when one is open.
    virtual bool Begin(bool rollbackOnError, uint32_t isolationLevel);
    virtual bool IsActive() const { return active_; }
    virtual bool GetRollbackOnError() const { return rollbackOnError_; }
    virtual uint32_t GetIsolationLevel() const { return isolationLevel_; }
    // Closes the transaction: level 0, rollback-on-error back on. False when none is open.
    virtual bool End();

private:
    bool active_ = false;
    bool rollbackOnError_ = true;
    uint32_t isolationLevel_ = kIsolationUncommitted;
};
