#pragma once
// A string list as standard strings and back, so tests state lists of names as plain vectors.

#include <string>
#include <vector>

#include "platform/core/afx_collections.h"

namespace corvane::test {

using Texts = std::vector<std::string>;

inline Texts Strings(const CStringList& list) {
    Texts texts;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        texts.push_back(list.GetNext(pos).Str());
    return texts;
}

// The list holds exactly the texts, in order.
inline void Fill(CStringList& list, const Texts& texts) {
    list.RemoveAll();
    for (const std::string& text : texts)
        list.AddTail(text.c_str());
}

}  // namespace corvane::test
