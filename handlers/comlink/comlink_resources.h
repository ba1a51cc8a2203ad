#pragma once
// comlink's string table and icon, registered under the module's own handle.

#include "platform/win32/win_defs.h"

namespace comlink {

// String and icon resource numbers.
constexpr UINT kIdsDisplayName = 2;
constexpr UINT kIdsShortName = 3;
constexpr UINT kIdsDescription = 4;
constexpr UINT kIdsGet = 100;
constexpr UINT kIdsSet = 101;
constexpr UINT kIdsIs = 102;
constexpr UINT kIdsParam = 109;
constexpr UINT kIdsClassId = 500;
constexpr UINT kIdsTypeLibrary = 501;
constexpr UINT kIdsProgId = 502;
constexpr UINT kIdsThreadingModel = 503;
constexpr UINT kIdsInprocServer = 504;
constexpr UINT kIdsLocalServer = 505;
constexpr UINT kIdsRemoteServer = 506;
constexpr UINT kIdsVersion = 507;
constexpr UINT kIdsServerLocation = 512;
constexpr UINT kIdsEnumeration = 1023;
constexpr UINT kIdsArrayOf = 1024;
constexpr UINT kIdsStruct = 1025;
constexpr UINT kIdsNoTypeLibrary = 2000;
constexpr UINT kIdsSettingsKey = 3000;
constexpr UINT kIdiHandler = 102;

// Registers the tables for the module (again: the same tables).
void RegisterResources(HINSTANCE module);

}  // namespace comlink
