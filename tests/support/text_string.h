#pragma once
// A text's bytes as a standard string, so tests compare and print texts with gtest's own support.
// Every byte is kept, NULs included; an empty text (which may hold no buffer) gives "".

#include <string>

#include "foundation/text.h"

namespace corvane::test {

inline std::string Str(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString(), text.GetCharCount());
}

}  // namespace corvane::test
