#pragma once
// The display names of the catalogue's column type codes, as the column page and the Data
// Sources tab's tool tips show them.
//
// Thread-safe (no state).

#include "platform/core/afx_string.h"

// Puts the display name of the code into the text ("Default Type" for a code without a name of
// its own); TRUE when a name was put there.
BOOL GetColumnTypeName(DWORD code, CString& text);
