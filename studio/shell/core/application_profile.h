#pragma once
// The application's own settings (its profile) as a window-free layer reads them. The profile
// belongs to the application object, which lives in the window layer: that layer installs the
// reader at start-up. Without one every read answers its default.
//
// GUI thread only.

#include <functional>

#include "platform/core/afx_string.h"

using ApplicationProfileReader =
    std::function<CString(const char* section, const char* entry, const char* fallback)>;

// Installs the reader (empty: none). Returns the one installed before.
ApplicationProfileReader SetApplicationProfileReader(ApplicationProfileReader reader);

// Whether a reader is installed.
bool HasApplicationProfile();

CString GetApplicationProfileString(const char* section, const char* entry, const char* fallback);
