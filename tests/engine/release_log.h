#pragma once
// A release callback for variables that notes the names of the variables released, in order.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/variable.h"

namespace corvane::test {

struct Released {
    std::vector<std::string> names;
};

// The context is the Released that takes the names.
inline void NoteRelease(uintptr_t context, Variable* variable, VariableStore*) {
    reinterpret_cast<Released*>(context)->names.push_back(variable->Name().GetString());
}

}  // namespace corvane::test
