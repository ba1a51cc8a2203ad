/*
 * Keeps one parts table for the process, built empty on first use.
 */
#include "studio/services/shell_parts.h"

namespace corvane::shell {

ShellParts& Parts() {
    static ShellParts parts;
    return parts;
}

}  // namespace corvane::shell
