#pragma once
// A string-table text, or the built-in text when the table has none (tests and a program that
// registered no strings still show the studio's words).

#include "platform/core/afx_string.h"
#include "platform/win32/resources.h"

inline CString ResourceText(UINT id, const char* fallback) {
    const char* text = corvane::res::FindString(id);
    return CString(text != nullptr && text[0] != '\0' ? text : fallback);
}
