#pragma once
// Texts nobody can foresee (temporary names, marks a request must not guess), from the kernel's
// random source.

#include <cstddef>
#include <string>
#include <string_view>

// Replaces *out by `length` characters drawn from `alphabet` (not empty). False, leaving *out
// as it was, when the system gave no random bytes.
bool RandomText(std::string* out, size_t length, std::string_view alphabet);
