/*
 * Keeps one dialog table for the process, built empty on first use.
 */
#include "studio/services/shell_dialogs.h"

namespace corvane::shell {

ShellDialogs& Dialogs() {
    static ShellDialogs dialogs;
    return dialogs;
}

}  // namespace corvane::shell
