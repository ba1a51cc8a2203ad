// TCalcRowKey: the order of array rows under a list of sort keys.

#include "engine/calc_evaluator.h"

#include <algorithm>

#include "engine/internal/calc_shared.h"

using calc_internal::ToUpper;

// ---- Row keys ----------------------------------------------------------------------------------

int32_t TCalcRowKey::CompareKey(const TCalcSortKey& key, const TCalcRowKey& other) const {
    // A null element counts as text of length 0, so in the byte comparison it equals an empty
    // element and sorts before anything longer.
    const char* a = array_->GetElementData(row_, key.column);
    const char* b = other.array_->GetElementData(other.row_, key.column);
    const uint32_t aLength = a != nullptr ? array_->GetElementLength(row_, key.column) : 0;
    const uint32_t bLength =
        b != nullptr ? other.array_->GetElementLength(other.row_, key.column) : 0;
    if (key.kind == 3) {
        CText ta, tb;
        ta.AssignBytes(a, aLength);
        tb.AssignBytes(b, bLength);
        return evaluator_->CompareValues(ta, tb);
    }
    const uint32_t n = std::min(aLength, bLength);
    for (uint32_t i = 0; i < n; ++i) {
        // The bytes are compared unsigned, so 0xE9 (233) sorts after 'z' (122); as a signed char
        // it could be negative and come first.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (key.kind == 2) {
            ca = static_cast<unsigned char>(ToUpper(char(ca)));
            cb = static_cast<unsigned char>(ToUpper(char(cb)));
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // The common part is equal, so the shorter text goes first: "ab" before "abc".
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// The first key whose columns differ decides, and a direction other than 0 turns its order round.
// Only this row's key list is read, so both rows must share the same list.
bool TCalcRowKey::IsLess(const TCalcRowKey& other) const {
    if (array_ == other.array_ && row_ == other.row_) {
        return false;
    }
    for (int32_t i = 0; i < keyCount_; ++i) {
        const int32_t order = CompareKey(keys_[i], other);
        if (order != 0) {
            return keys_[i].direction == 0 ? order < 0 : order > 0;
        }
    }
    return false;
}

// Uses the same comparison as IsLess, so rows are equal exactly when neither sorts before the
// other; with no keys, any two rows are equal.
bool TCalcRowKey::IsEqual(const TCalcRowKey& other) const {
    if (array_ == other.array_ && row_ == other.row_) {
        return true;
    }
    for (int32_t i = 0; i < keyCount_; ++i) {
        if (CompareKey(keys_[i], other) != 0) {
            return false;
        }
    }
    return true;
}
