#pragma once
// Reading an assignment out of dropped text, normally an assignment meta tag such as
// <@ASSIGN NAME=total VALUE="0" SCOPE=Request>. The Assign editor's grid makes a row of it.
//
// Thread-safe (no state).

#include "platform/core/afx_string.h"

// The value at the start of text: blanks trimmed; a value that starts with a double quote ends
// at the next one (FALSE when that is missing, value then holding what followed the opening
// quote); any other value ends at the first blank, tab, line feed or carriage return.
BOOL ParseAssignAttributeValue(CString& value, const CString& text);

// Fills scope, name and value from the SCOPE, NAME and VALUE keywords of text, each tried in
// capitals, capitalised and in lower case (a plain substring search); a keyword's value starts
// one character (the "=") after it. A keyword that is missing or whose value cannot be read
// leaves its text empty. Always TRUE: callers judge the name themselves.
BOOL ParseAssignTag(const CString& text, CString& scope, CString& name, CString& value);
