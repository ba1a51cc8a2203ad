#pragma once
// Window-layer strings in tests: their bytes as a standard string, beside the one for texts
// (text_string.h), so that tests compare and print both kinds with gtest's own support; and a
// list of them written in place.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/afx_string.h"

namespace corvane::test {

// Every byte of the string, NULs included.
inline std::string Str(const CString& text) {
    return text.Str();
}

inline std::vector<CString> CStrings(std::initializer_list<const char*> texts) {
    return std::vector<CString>(texts.begin(), texts.end());
}

}  // namespace corvane::test
