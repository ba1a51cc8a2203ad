#pragma once
// What the General pages of a snippet folder and of a snippet show: a snippet's size, and where
// its library lies.
//
// Thread-safe (no state).

#include <cstddef>

#include "platform/core/afx_string.h"

namespace corvane::dialogs {

// The location of a library that ships with the program.
constexpr UINT kBuiltInTextId = 2103;

// "1 byte" for exactly one byte, otherwise the number and " bytes".
CString SnippetSizeText(size_t length);
// The Location text: the library's file as the user names it ('/' between folders), or "Built
// In" when the library has no file of its own.
CString SnippetLocationText(const CString& libraryFile);

}  // namespace corvane::dialogs
