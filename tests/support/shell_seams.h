#pragma once
// Empties every seam the studio's libraries fill at start-up, as before a test assembles its own.

#include "studio/services/editor_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"

inline void ClearShellSeams() {
    corvane::shell::Dialogs() = {};
    corvane::shell::Parts() = {};
    corvane::shell::Editors() = {};
}
