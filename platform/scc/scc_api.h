#pragma once
// The source-code-control provider interface as this program calls it: the result codes, file
// status bits, capability bits, command codes and the 23 entry points a provider library exports
// (every one optional; the caller resolves them by name). Written from the documented argument
// lists; the first argument of every entry point but SccGetVersion and SccInitialize is the
// context SccInitialize stored.
//
// Texts are 8-bit strings in the studio's code page.

#include <cstdint>

#include "platform/win32/win_defs.h"
#include "platform/win32/win_types.h"

// ---- Results: 0 success, positive informational, negative failure ----

constexpr LONG SCC_OK = 0;
constexpr LONG SCC_I_SHARESUBPROJOK = 7;
constexpr LONG SCC_I_FILEDIFFERS = 6;
constexpr LONG SCC_I_RELOADFILE = 5;
constexpr LONG SCC_I_FILENOTAFFECTED = 4;
constexpr LONG SCC_I_PROJECTCREATED = 3;
constexpr LONG SCC_I_OPERATIONCANCELED = 2;
constexpr LONG SCC_I_ADV_SUPPORT = 1;
constexpr LONG SCC_E_INITIALIZEFAILED = -1;
constexpr LONG SCC_E_UNKNOWNPROJECT = -2;
constexpr LONG SCC_E_COULDNOTCREATEPROJECT = -3;
constexpr LONG SCC_E_NOTCHECKEDOUT = -4;
constexpr LONG SCC_E_ALREADYCHECKEDOUT = -5;
constexpr LONG SCC_E_FILEISLOCKED = -6;
constexpr LONG SCC_E_FILEOUTEXCLUSIVE = -7;
constexpr LONG SCC_E_ACCESSFAILURE = -8;
constexpr LONG SCC_E_CHECKINCONFLICT = -9;
constexpr LONG SCC_E_FILEALREADYEXISTS = -10;
constexpr LONG SCC_E_FILENOTCONTROLLED = -11;
constexpr LONG SCC_E_FILEISCHECKEDOUT = -12;
constexpr LONG SCC_E_NOSPECIFIEDVERSION = -13;
constexpr LONG SCC_E_OPNOTSUPPORTED = -14;
constexpr LONG SCC_E_NONSPECIFICERROR = -15;
constexpr LONG SCC_E_OPNOTPERFORMED = -16;
constexpr LONG SCC_E_TYPENOTSUPPORTED = -17;
constexpr LONG SCC_E_VERIFYMERGE = -18;
constexpr LONG SCC_E_FIXMERGE = -19;
constexpr LONG SCC_E_SHELLFAILURE = -20;
constexpr LONG SCC_E_INVALIDUSER = -21;
constexpr LONG SCC_E_PROJECTALREADYOPEN = -22;
constexpr LONG SCC_E_PROJSYNTAXERR = -23;
constexpr LONG SCC_E_INVALIDFILEPATH = -24;
constexpr LONG SCC_E_PROJNOTOPEN = -25;
constexpr LONG SCC_E_NOTAUTHORIZED = -26;
constexpr LONG SCC_E_FILESYNTAXERR = -27;
constexpr LONG SCC_E_FILENOTEXIST = -28;

// ---- File status bits (SccQueryInfo, SccPopulateList, SccGetEvents) ----

constexpr LONG SCC_STATUS_INVALID = -1;
constexpr LONG SCC_STATUS_NOTCONTROLLED = 0x0000;
constexpr LONG SCC_STATUS_CONTROLLED = 0x0001;
constexpr LONG SCC_STATUS_CHECKEDOUT = 0x0002;
constexpr LONG SCC_STATUS_OUTOTHER = 0x0004;
constexpr LONG SCC_STATUS_OUTEXCLUSIVE = 0x0008;
constexpr LONG SCC_STATUS_OUTMULTIPLE = 0x0010;
constexpr LONG SCC_STATUS_OUTOFDATE = 0x0020;
constexpr LONG SCC_STATUS_DELETED = 0x0040;
constexpr LONG SCC_STATUS_LOCKED = 0x0080;
constexpr LONG SCC_STATUS_MERGED = 0x0100;
constexpr LONG SCC_STATUS_SHARED = 0x0200;
constexpr LONG SCC_STATUS_PINNED = 0x0400;
constexpr LONG SCC_STATUS_MODIFIED = 0x0800;
constexpr LONG SCC_STATUS_OUTBYUSER = 0x1000;

// ---- Capability bits (SccInitialize) ----

constexpr LONG SCC_CAP_REMOVE = 0x00000001;
constexpr LONG SCC_CAP_RENAME = 0x00000002;
constexpr LONG SCC_CAP_DIFF = 0x00000004;
constexpr LONG SCC_CAP_HISTORY = 0x00000008;
constexpr LONG SCC_CAP_PROPERTIES = 0x00000010;
constexpr LONG SCC_CAP_RUNSCC = 0x00000020;
constexpr LONG SCC_CAP_GETCOMMANDOPTIONS = 0x00000040;
constexpr LONG SCC_CAP_QUERYINFO = 0x00000080;
constexpr LONG SCC_CAP_GETEVENTS = 0x00000100;
constexpr LONG SCC_CAP_GETPROJPATH = 0x00000200;
constexpr LONG SCC_CAP_ADDFROMSCC = 0x00000400;
constexpr LONG SCC_CAP_COMMENTCHECKOUT = 0x00000800;
constexpr LONG SCC_CAP_COMMENTCHECKIN = 0x00001000;
constexpr LONG SCC_CAP_COMMENTADD = 0x00002000;
constexpr LONG SCC_CAP_COMMENTREMOVE = 0x00004000;
constexpr LONG SCC_CAP_TEXTOUT = 0x00008000;
constexpr LONG SCC_CAP_POPULATELIST = 0x02000000;
constexpr LONG SCC_CAP_REENTRANT = 0x40000000;

// ---- Commands (SccGetCommandOptions, SccPopulateList) ----

constexpr LONG SCC_COMMAND_GET = 0;
constexpr LONG SCC_COMMAND_CHECKOUT = 1;
constexpr LONG SCC_COMMAND_CHECKIN = 2;
constexpr LONG SCC_COMMAND_UNCHECKOUT = 3;
constexpr LONG SCC_COMMAND_ADD = 4;
constexpr LONG SCC_COMMAND_REMOVE = 5;
constexpr LONG SCC_COMMAND_DIFF = 6;
constexpr LONG SCC_COMMAND_HISTORY = 7;
constexpr LONG SCC_COMMAND_RENAME = 8;
constexpr LONG SCC_COMMAND_PROPERTIES = 9;
constexpr LONG SCC_COMMAND_OPTIONS = 10;

// Options of SccGet / SccCheckout / ... and SccAdd's per-file options.
constexpr LONG SCC_KEEP_CHECKEDOUT = 0x1000;
constexpr LONG SCC_FILETYPE_AUTO = 0x00;
constexpr LONG SCC_FILETYPE_TEXT = 0x01;
constexpr LONG SCC_FILETYPE_BINARY = 0x04;
// SccOpenProject flags.
constexpr LONG SCC_OP_CREATEIFNEW = 0x01;
constexpr LONG SCC_OP_SILENTOPEN = 0x02;

// Text-output callback kinds.
constexpr DWORD SCC_MSG_INFO = 1;
constexpr DWORD SCC_MSG_WARNING = 2;
constexpr DWORD SCC_MSG_ERROR = 3;

extern "C" {

// Texts a provider hands back while it works (history, differences, messages).
using SccTextOutProc = LONG (*)(const char* message, DWORD kind);
// SccPopulateList reports each file it keeps or adds: non-zero to go on.
using SccPopulateListProc = BOOL (*)(void* callerData, BOOL addKeep, LONG status, const char* file);

using SccGetVersionCall = LONG (*)();
// providerName takes up to 32 characters with the NUL, auxPathLabel up to 31.
using SccInitializeCall = LONG (*)(void** context, HWND window, const char* callerName,
                                   char* providerName, LONG* capabilities, char* auxPathLabel,
                                   LONG* checkoutCommentLength, LONG* commentLength);
using SccUninitializeCall = LONG (*)(void* context);
// user and auxProjectPath are in/out buffers.
using SccOpenProjectCall = LONG (*)(void* context, HWND window, char* user, const char* projectName,
                                    const char* localPath, char* auxProjectPath,
                                    const char* comment, SccTextOutProc textOut, LONG flags);
using SccCloseProjectCall = LONG (*)(void* context);
// All four texts are in/out buffers.
using SccGetProjPathCall = LONG (*)(void* context, HWND window, char* user, char* projectName,
                                    char* localPath, char* auxProjectPath, BOOL allowChangePath,
                                    BOOL* isNew);
using SccGetCall = LONG (*)(void* context, HWND window, LONG count, const char** files,
                            LONG options, void* commandOptions);
using SccCheckoutCall = LONG (*)(void* context, HWND window, LONG count, const char** files,
                                 const char* comment, LONG options, void* commandOptions);
using SccUncheckoutCall = SccGetCall;
using SccCheckinCall = SccCheckoutCall;
// options holds one entry per file.
using SccAddCall = LONG (*)(void* context, HWND window, LONG count, const char** files,
                            const char* comment, LONG* options, void* commandOptions);
using SccRemoveCall = SccCheckoutCall;
using SccRenameCall = LONG (*)(void* context, HWND window, const char* oldName,
                               const char* newName);
using SccDiffCall = LONG (*)(void* context, HWND window, const char* file, LONG diffOptions,
                             void* commandOptions);
using SccHistoryCall = SccGetCall;
using SccPropertiesCall = LONG (*)(void* context, HWND window, const char* file);
// status holds one entry per file.
using SccQueryInfoCall = LONG (*)(void* context, LONG count, const char** files, LONG* status);
using SccPopulateListCall = LONG (*)(void* context, LONG command, LONG count, const char** files,
                                     SccPopulateListProc populate, void* callerData, LONG* status,
                                     LONG options);
using SccGetEventsCall = LONG (*)(void* context, char* file, LONG* status, LONG* eventsRemaining);
using SccRunSccCall = LONG (*)(void* context, HWND window, LONG count, const char** files);
using SccGetCommandOptionsCall = LONG (*)(void* context, HWND window, LONG command,
                                          void** commandOptions);
using SccAddFromSccCall = LONG (*)(void* context, HWND window, LONG* count, const char*** files);
using SccSetOptionCall = LONG (*)(void* context, LONG option, LONG value);

}  // extern "C"

// The exported names, in the order a caller resolves them. Internal to each module that uses it
// (an inline variable would be a unique symbol, which keeps a module from unloading).
constexpr const char* kSccEntryPointNames[23] = {
    "SccGetVersion",  "SccInitialize",   "SccUninitialize",
    "SccOpenProject", "SccCloseProject", "SccGetProjPath",
    "SccGet",         "SccCheckout",     "SccUncheckout",
    "SccCheckin",     "SccAdd",          "SccRemove",
    "SccRename",      "SccDiff",         "SccHistory",
    "SccProperties",  "SccQueryInfo",    "SccPopulateList",
    "SccGetEvents",   "SccRunScc",       "SccGetCommandOptions",
    "SccAddFromScc",  "SccSetOption",
};
