#pragma once
// The names of the variables a file's actions put objects and values in, as the object editors
// offer them in their name boxes: instance variables of Create Object actions, result and output
// variables of Call Method actions, and every name an Assign action sets. Each name once, the
// first spelling met winning over later ones that differ only in letter case.
//
// Thread-safe (no state).

#include <string>
#include <vector>

class TQuerySpecification;

namespace corvane::editors {

// One action of the file: its action type and specification (null for none).
struct FileAction {
    int type = 0;
    TQuerySpecification* specification = nullptr;
};

// Appends the name unless the list already holds it in any letter case; true when appended.
bool AddUniqueName(std::vector<std::string>& names, const std::string& name);

// The variable names the actions assign: Create Object instance names and Call Method result
// names and output-only variable references in action order, then the Assign names.
std::vector<std::string> CollectObjectVariableNames(const std::vector<FileAction>& actions);

}  // namespace corvane::editors
