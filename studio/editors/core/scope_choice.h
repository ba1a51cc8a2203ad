#pragma once
// How the editors with a scope box show a stored scope: the list entry that equals it ignoring
// case, else the stored text added at the end of the list, so a scope the list does not know
// (a session scope of another server, say) is kept as written.
//
// Thread-safe (no state).

#include <string>
#include <vector>

namespace corvane::editors {

// The entry to select for the stored scope: the first entry equal to it ignoring case; for a
// non-empty text found nowhere, list.size() (the caller appends the text there); for an empty
// text found nowhere, -1 (the caller's own default stays).
int ChooseScope(const std::vector<std::string>& list, const std::string& scope);

}  // namespace corvane::editors
