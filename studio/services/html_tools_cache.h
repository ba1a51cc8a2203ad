#pragma once
// The HTML tools palette's definitions, as the main frame reaches them.
//
// GUI thread only.

#include "platform/core/afx_string.h"

namespace corvane::shell {

// The HTML tools palette's definitions.
class CHtmlToolsCacheBase {
public:
    virtual ~CHtmlToolsCacheBase() = default;
    virtual void SetPath(LPCSTR lpszPath) = 0;
    virtual BOOL Load() = 0;
    virtual int GetToolCount() const = 0;
    // The text of the tool at the index; empty outside the range.
    virtual CString GetToolText(int index) const = 0;
};

}  // namespace corvane::shell
