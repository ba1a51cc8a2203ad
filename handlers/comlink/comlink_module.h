#pragma once
// comlink's module-wide state: the one handler-information object, the host's environment block,
// the COM apartment thread kept while the module is loaded, and the per-thread record of each
// thread that calls in (its COM state, open calls, open enumerations and error texts).

#include <cstdint>
#include <map>

#include "handlers/common/method_cache.h"
#include "metaobj/handler_loader.h"
#include "metaobj/wide_string.h"
#include "platform/win32/win_defs.h"

class CCOMHandlerInfo;
class CCOMMethodInvoke;
class CMetaObjectCOMHandler;
struct IEnumVARIANT;

// One thread's record. The maps are keyed by handler object, so two threads using one handler
// object keep separate calls, enumerations and error texts. Entries still open when the thread
// ends are dropped as they stand.
struct ComThreadState {
    bool comInitialised = false;
    std::map<CMetaObjectCOMHandler*, CCOMMethodInvoke*> openCalls;
    std::map<CMetaObjectCOMHandler*, IEnumVARIANT*> openEnumerations;
    std::map<CMetaObjectCOMHandler*, CWideString> errorTexts;
};

namespace comlink {

// The short name of the handler, the key of its identities. Not an inline variable: a unique
// symbol would keep the module from ever being unloaded.
constexpr char kHandlerKey[] = "COM";

// The module's instance handle: the load address of the library that holds this code.
HINSTANCE ThisModule();

// Load and unload of the module. Attach registers the resources, starts the apartment thread,
// gives the handler information its module and allocates the thread-state slot; detach posts the
// apartment thread its quit message, waits for it at most 10 s (leaving it behind after that),
// frees the calling thread's record and the slot.
void AttachProcess();
void DetachProcess();
// The apartment thread is running (started and not yet ended).
bool IsApartmentThreadRunning();

CCOMHandlerInfo& HandlerInfo();
// The host's block, not owned; null until SetEnvironment.
MetaObj::CMetaObjectEnvironment* Environment();
// Stores the block (replacing an earlier one) and reloads the handler information's texts and
// icons.
void SetEnvironment(MetaObj::CMetaObjectEnvironment* environment);

// The calling thread's record, made on first use; null when the slot is not allocated or the
// record cannot be made.
ComThreadState* GetThreadState();
// Puts the calling thread into the multithreaded apartment once.
void EnsureThreadCom();
// The number of thread records alive in the process.
int32_t ThreadStateCount();

// A string resource of the module ("" when missing).
CWideString LoadText(UINT id);
// The same as Windows-1252 bytes.
std::string LoadNarrowText(UINT id);
// The accessor words of the string table ("get", "set", "is").
AccessorWords LoadAccessorWords();

}  // namespace comlink
