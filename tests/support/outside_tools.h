#pragma once
// The outside programs that tests check our results against. They are the ones the installer puts
// in place (Debian's interpreter with Debian's modules), never whichever comes first on the PATH:
// on some machines that is a private interpreter without the modules.

#include <unistd.h>

namespace corvane::test {

inline constexpr const char* kPython = "/usr/bin/python3";

inline bool HavePython() {
    return access(kPython, X_OK) == 0;
}

// Python lines that import the cryptography package's Blowfish, which newer versions of the
// package keep under "decrepit" and older ones (Debian 12's) under "primitives".
inline constexpr const char* kPythonImportBlowfish =
    "try:\n"
    "    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish\n"
    "except ImportError:\n"
    "    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish\n";

}  // namespace corvane::test
