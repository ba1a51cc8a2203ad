#pragma once
// String-table entries that name the studio's registry keys. The texts are registered by
// RegisterRegistryStrings, which the program calls once at start-up (a registrar in a static
// library would only run when the linker keeps its object file).

#include "platform/win32/win_types.h"

// "SOFTWARE\Ostrander\CorvaneEditor\5.5\Configuration": the per-user and per-machine
// configuration key. Two entries hold the same path; older callers use either.
constexpr UINT IDS_REG_CONFIGURATION_KEY = 63820;
constexpr UINT IDS_REG_CONFIGURATION_KEY_ALT = 64287;
// "SOFTWARE\Ostrander\CorvaneEditor\5.5\Sites": one subkey per deployment site.
constexpr UINT IDS_REG_SITES_KEY = 64191;

// Registers the texts above in the program's string table. Calling it again registers them
// again (replacing any entry a test put in their place).
void RegisterRegistryStrings();
