#pragma once
// Windows the main frame's commands ask about: a list whose rows may be deleted and the Actions
// bar's entries.
//
// GUI thread only.

#include "platform/core/afx_string.h"

namespace corvane::shell {

// A list control that says whether its selected rows may be deleted.
class CGridRowsDeletable {
public:
    virtual ~CGridRowsDeletable() = default;
    virtual BOOL CanDeleteRows() const = 0;
};

// The Actions bar's entries, by palette index 0 to 27; null outside the range.
struct CPaletteEntry;
class CActionsPaletteEntries {
public:
    virtual ~CActionsPaletteEntries() = default;
    virtual CPaletteEntry* GetPaletteEntry(int index) = 0;
};

}  // namespace corvane::shell
