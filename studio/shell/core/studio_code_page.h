#pragma once

#include "platform/win32/win_defs.h"

// Whether the studio's texts are in a multibyte code page: never, they are Windows-1252.
BOOL IsMultibyteCodePage();
