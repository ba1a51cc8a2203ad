#pragma once
// A text's bytes as a standard string, so tests compare and print texts with gtest's own support.
// Every byte is kept, NULs included; an empty text (which may hold no buffer) gives "".

#include <string>

#include "foundation/text.h"

namespace corvane::test {

inline std::string Str(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString(), text.GetCharCount());
}

// The text with its line feeds, carriage returns, tabs and form feeds written as escapes, for
// messages in which they would otherwise not show.
inline std::string Visible(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\f')
            out += "\\f";
        else
            out += c;
    }
    return out;
}

}  // namespace corvane::test
