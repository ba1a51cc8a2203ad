#pragma once
// The scope boxes of the Objects Loop and Script editors: the entries each offers, by the kind of
// file the action lives in (a class file adds the method's and the instance's scopes), the entry
// shown for a stored scope and the text written back.
//
// Thread-safe (no state).

#include <string>
#include <vector>

namespace corvane::editors {

// The entries of both Objects Loop scope boxes, "Default" first.
std::vector<std::string> ObjectsLoopScopes(bool classFile);
// The entries of the Script editor's scope box, "Default" first.
std::vector<std::string> ScriptScopes(bool classFile);

// The entry to select for the stored scope: ChooseScope's, and the first entry (the default) for
// an empty scope that no entry equals.
int ShownScopeEntry(const std::vector<std::string>& list, const std::string& stored);

// What to store for a box that shows `shown`: the stored text while the box still shows what
// that text selected (its entry in another letter case, or the default for an empty text), so
// an editor opened and closed leaves the action as it was; otherwise the shown text.
std::string ScopeToStore(const std::vector<std::string>& list, const std::string& shown,
                         const std::string& stored);

}  // namespace corvane::editors
