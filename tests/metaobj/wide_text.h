#pragma once
// A wide text as a standard UTF-16 string, so tests compare and print it with gtest's own support;
// an empty text (which may hold no buffer) gives u"".

#include <string>

#include "metaobj/wide_string.h"

namespace corvane::test {

inline std::u16string U(const CWideString& s) {
    return s.GetStringOrEmpty();
}

}  // namespace corvane::test
