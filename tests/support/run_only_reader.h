#pragma once
// The run-only form read by an independent Blowfish and MD5 (python3-cryptography): what the
// storage writes is checked against the format, never against the storage's own reader.

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace corvane::test {

inline constexpr char kRunOnlyPassphrase[] =
    "TRACE_UNIT_LABELS(\"Generic_Widgets.KNodeTreeFlattenerHandler\")";

// Runs a python3 program, with Blowfish imported, written to the script path, on the arguments;
// its standard output, or "#failed: ..." on failure.
inline std::string RunPythonWithBlowfish(const std::string& script, const std::string& program,
                                         const std::string& arguments) {
    if (!WriteFile(script, kPythonImportBlowfish + program))
        return "#failed: script";
    const std::string command =
        std::string(kPython) + " -W ignore '" + script + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "#failed: popen";
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "#failed: " + output;
    return output;
}

inline constexpr char kDecipherRunOnlyProgram[] = R"(
import hashlib, sys
from cryptography.hazmat.primitives.ciphers import Cipher, modes

data = open(sys.argv[1], 'rb').read()
phrase = sys.argv[2].encode('latin-1')
head = b'<?zelta run-only ?>\r\n'
assert data.startswith(head), 'instruction'
body = data[len(head):]
iv, digest, cipher_text = body[:8], body[8:24], body[24:]
key = hashlib.md5(phrase).digest()[:5]
plain = Cipher(Blowfish(key), modes.CBC(iv)).decryptor().update(cipher_text)
assert hashlib.md5(plain).digest() == digest, 'digest'
assert iv[4:] == digest[4:8], 'vector'
open(sys.argv[3], 'wb').write(plain)
print('ok')
)";

// Writes the plain text of the run-only file `sealed` (padded to whole blocks) to `plain`, with
// the helper script in `folder`: "ok\n", or what went wrong.
inline std::string DecipherRunOnly(const std::string& folder, const std::string& sealed,
                                   const std::string& plain) {
    return RunPythonWithBlowfish(folder + "/decipher.py", kDecipherRunOnlyProgram,
                                 "'" + sealed + "' '" + kRunOnlyPassphrase + "' '" + plain + "'");
}

}  // namespace corvane::test
