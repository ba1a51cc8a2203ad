/*
 * Begin and End test the open flag before changing anything, so a second Begin cannot overwrite
 * the options of the open transaction.
 */
#include "data/transaction.h"

TTransaction::~TTransaction() = default;

bool TTransaction::Begin(bool rollbackOnError, uint32_t isolationLevel) {
    if (active_) {
        return false;
    }
    rollbackOnError_ = rollbackOnError;
    isolationLevel_ = isolationLevel;
    active_ = true;
    return true;
}

bool TTransaction::End() {
    if (!active_) {
        return false;
    }
    active_ = false;
    isolationLevel_ = kIsolationNone;
    rollbackOnError_ = true;
    return true;
}
