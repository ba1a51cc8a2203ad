/*
 * Names the numbers under which the module's strings and icon are registered, so that code can ask
 * for a text without repeating the number. The texts themselves stand in the table of
 * comlink_resources.cpp, and the two have to be kept in step.
 */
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
constexpr UINT kIdsProgrammable = 103;
constexpr UINT kIdsNotProgrammable = 104;
constexpr UINT kIdsLoading = 105;
constexpr UINT kIdsSomeProgrammable = 106;
constexpr UINT kIdsAllProgrammable = 107;
constexpr UINT kIdsNoneProgrammable = 108;
constexpr UINT kIdsParam = 109;
constexpr UINT kIdsReferencedQuestion = 110;
constexpr UINT kIdsReferencedCaption = 111;
constexpr UINT kIdsUnknownObject = 120;
constexpr UINT kIdsNoTypeLibraryShort = 121;
// The text is a format with one %s and two %d, to be filled with a name and the two version parts
// in that order.
constexpr UINT kIdsVersionLabel = 122;
constexpr UINT kIdsProgIdLabel = 123;
constexpr UINT kIdsSearching = 124;
constexpr UINT kIdsServerFilter = 200;
constexpr UINT kIdsServerTitle = 201;
constexpr UINT kIdsClassId = 500;
constexpr UINT kIdsTypeLibrary = 501;
constexpr UINT kIdsProgId = 502;
constexpr UINT kIdsThreadingModel = 503;
constexpr UINT kIdsInprocServer = 504;
constexpr UINT kIdsLocalServer = 505;
constexpr UINT kIdsRemoteServer = 506;
constexpr UINT kIdsVersion = 507;
constexpr UINT kIdsServerLocation = 512;
// The type names fill the numbers 1000 to 1025 in the table; just the three from here on have a
// constant of their own.
constexpr UINT kIdsEnumeration = 1023;
constexpr UINT kIdsArrayOf = 1024;
constexpr UINT kIdsStruct = 1025;
constexpr UINT kIdsCallSucceeded = 50;
// The message for a failed load, "Could not load type library"; kIdsNoTypeLibraryShort is the
// brief label "No Type Library".
constexpr UINT kIdsNoTypeLibrary = 2000;
constexpr UINT kIdsIllegalEnum = 2002;
constexpr UINT kIdsValidationError = 2003;
constexpr UINT kIdsConversionError = 2004;
constexpr UINT kIdsOutOfRange = 2005;
constexpr UINT kIdsSettingsKey = 3000;
// Equal to kIdsIs without a clash, since icons and strings are registered separately.
constexpr UINT kIdiHandler = 102;

// Registers the tables, the chooser dialog and its clip for the module (again: the same
// tables).
void RegisterResources(HINSTANCE module);

}  // namespace comlink
