/*
 * Drives one source-control provider at a time on behalf of COM clients. Construction collects the
 * provider records; Initialize picks one, takes its context from current_, the cache or a fresh
 * load, and runs the provider's own initialiser. The provider commands then go through Forward,
 * which calls an entry point of current_ with the context's handle, so Initialize has to come
 * first. A context is owned either by cache_ or by detached_, and EndCurrent ends it through
 * whichever holds it. The enumerator walks the same records with cursor_, which Initialize sets
 * back to the start.
 */
#include "srcctl/scc_component.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/com/com.h"
#include "srcctl/scc_dialogs.h"
#include "srcctl/srcctl_module.h"

namespace srcctl {
namespace {

constexpr LONG kManagerVersion = 0x10000;
// The buffers SccInitialize fills.
constexpr size_t kProviderNameSize = 32;
constexpr size_t kAuxPathLabelSize = 31;

// At most `size` characters with the NUL; nothing when there is no room at all.
void CopyText(char* target, int size, const std::string& text) {
    // The size is checked before the cast below, since a negative int would turn into a huge
    // size_t.
    if (target == nullptr || size <= 0) {
        return;
    }
    // One place is kept for the NUL: with size 8 a text of 12 characters is cut to 7 and ended at
    // index 7, and with size 1 only the NUL is written.
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

}  // namespace

// The class record is not linked into the process's list of classes: this module may be
// unloaded while the list lives on.
CRuntimeClass* CSccComponent::GetThisClass() {
    static CRuntimeClass runtimeClass = {"CSccComponent",
                                         static_cast<int>(sizeof(CSccComponent)),
                                         0xFFFF,
                                         nullptr,
                                         &COleCmdTarget::GetThisClass,
                                         nullptr};
    return &runtimeClass;
}

CRuntimeClass* CSccComponent::GetRuntimeClass() const {
    return GetThisClass();
}

// Ties an interface id to the embedded part that implements it; ids not listed go on to the
// COleCmdTarget map. A new interface needs both a part member and a line here.
BEGIN_INTERFACE_MAP(CSccComponent, COleCmdTarget)
INTERFACE_PART(IID_ISccManager, manager_)
INTERFACE_PART(IID_IEnumSccProviders, enumProviders_)
INTERFACE_PART(IID_ISccDialogs, dialogs_)
END_INTERFACE_MAP()

COleCmdTarget* CSccComponent::Create() {
    // With nothrow the class factory gets null when there is no memory for the object, in place of
    // a bad_alloc.
    return new (std::nothrow) CSccComponent;
}

CSccComponent::CSccComponent() {
    EnableAutomation();
    // Paired with Unlock in the destructor, so the module counts this object for as long as it
    // lives.
    ServerModule().Lock();
    // Has to happen before a client asks for type information, because GetTypeLib loads the
    // library through its registration.
    AfxOleRegisterTypeLibOnce(LIBID_SccManager, 1, 0, ServerModule().Path());
    // Read once per object: a provider installed later is seen only by a component created after
    // that.
    records_ = DiscoverProviders();
}

CSccComponent::~CSccComponent() {
    ServerModule().Unlock();
}

void CSccComponent::OnFinalRelease() {
    // EndCurrent comes first because a detached provider is not in the cache and UnloadAll would
    // not reach it. The base call comes last, as it deletes the object; no member may be used
    // after it.
    EndCurrent();
    cache_.UnloadAll();
    COleCmdTarget::OnFinalRelease();
}

HRESULT CSccComponent::GetTypeLib(LCID lcid, ITypeLib** library) {
    // The id and the version 1.0 must stay the same as those registered in the constructor, or the
    // lookup finds nothing.
    return LoadRegTypeLib(LIBID_SccManager, 1, 0, lcid, library);
}

// ---- Provider selection and the current provider ----

HRESULT CSccComponent::ChooseRecord(const char* providerName, LONG flags,
                                    SccProviderRecord** chosen) {
    *chosen = nullptr;
    const bool named = providerName != nullptr && providerName[0] != '\0';
    // With a single provider installed no dialog is needed: a missing or empty name selects it,
    // and a name that differs in more than case is an error.
    if (records_.size() == 1) {
        if (named && strcasecmp(providerName, records_[0]->displayName) != 0) {
            return SccResult(SCC_E_NONSPECIFICERROR);
        }
        *chosen = records_[0].get();
        return S_OK;
    }
    if (named) {
        for (const auto& record : records_) {
            if (strcasecmp(providerName, record->displayName) == 0) {
                *chosen = record.get();
                break;
            }
        }
        // S_OK is returned even when no name matched, with *chosen still null. FindOrLoad turns
        // the null record into a null context, and Initialize reports the error from that.
        return S_OK;
    }
    // The caller cannot show a dialog: it must name the provider.
    if ((flags & 1) != 0) {
        return SccResult(SCC_E_NONSPECIFICERROR);
    }
    // The dialog gets borrowed pointers in the order of records_, which goes on owning the
    // records.
    std::vector<SccProviderRecord*> offered;
    for (const auto& record : records_) {
        offered.push_back(record.get());
    }
    if (!ShowProviderDialog(offered, chosen)) {
        return SccResult(SCC_I_OPERATIONCANCELED);
    }
    return S_OK;
}

CSccProviderContext* CSccComponent::FindOrLoad(const SccProviderRecord* record, LONG* found) {
    if (record == nullptr || found == nullptr) {
        return nullptr;
    }
    // The current provider is compared before the cache is searched, because a detached one is no
    // longer in the cache. A second Initialize in a row for the same provider thus gets the
    // running context back. Both names are the installed spelling, not the caller's, so an exact
    // comparison is enough.
    if (current_ != nullptr &&
        std::strcmp(current_->record.displayName, record->displayName) == 0) {
        *found = 1;
        return current_;
    }
    if (CSccProviderContext* cached = cache_.Find(record->displayName)) {
        MakeCurrent(cached);
        *found = 1;
        return cached;
    }
    *found = 0;
    // When loading fails MakeCurrent is not called, so the provider that was current before stays
    // current.
    CSccProviderContext* loaded = cache_.Load(*record);
    if (loaded != nullptr) {
        MakeCurrent(loaded);
    }
    return loaded;
}

void CSccComponent::MakeCurrent(CSccProviderContext* context) {
    // A provider that left the cache would be lost once another one is current.
    if (detached_ != nullptr && detached_.get() != context) {
        detached_->End();
        detached_.reset();
    }
    current_ = context;
}

void CSccComponent::EndCurrent() {
    if (current_ == nullptr) {
        return;
    }
    // Exactly one owner holds the context. A detached one is ended and freed here; the cache does
    // the same job for its own. Sending a detached context to cache_.Unload would ask the cache
    // for something it gave away.
    if (detached_ != nullptr && detached_.get() == current_) {
        detached_->End();
        detached_.reset();
    } else {
        cache_.Unload(current_);
    }
    // The context is gone by now, so the pointer is cleared to make later calls fail with
    // E_POINTER and not reach freed memory.
    current_ = nullptr;
}

// ---- ISccManager ----

template <typename Call, typename... Args>
HRESULT CSccComponent::XManager::Forward(SccEntry entry, Args... args) {
    // current_ is looked up on each call and never kept in the part, so a switch of provider takes
    // effect at once. The handle is put in front of the arguments: Rename ends up as call(handle,
    // window, oldName, newName). Call must therefore match the entry point's signature.
    CSccProviderContext* context = OwnerAs<CSccComponent>()->current_;
    if (context == nullptr) {
        return E_POINTER;
    }
    Call call = context->Entry<Call>(entry);
    if (call == nullptr) {
        return E_POINTER;
    }
    return SccResult(call(context->handle, args...));
}

HWND CSccComponent::XManager::WindowFor(HWND window) const {
    CSccProviderContext* context = OwnerAs<CSccComponent>()->current_;
    // With no current provider a null window stays null, which does no harm because Forward then
    // returns before using it.
    return window == nullptr && context != nullptr ? context->window : window;
}

HRESULT CSccComponent::XManager::GetManagerVersion(LONG* version) {
    if (version == nullptr) {
        return E_INVALIDARG;
    }
    *version = kManagerVersion;
    return S_OK;
}

HRESULT CSccComponent::XManager::GetSccVersion(LONG* version) {
    CSccProviderContext* context = OwnerAs<CSccComponent>()->current_;
    // Does not use Forward: this entry point takes no handle, and it returns a version, which
    // SccResult would treat as a result code. The provider is checked before the argument, so
    // E_POINTER wins when both are missing.
    auto getVersion =
        context != nullptr ? context->Entry<SccGetVersionCall>(kSccGetVersion) : nullptr;
    if (getVersion == nullptr) {
        return E_POINTER;
    }
    if (version == nullptr) {
        return E_INVALIDARG;
    }
    *version = getVersion();
    return S_OK;
}

// Chooses a record, makes its context current, and calls the provider's initialiser only for a
// context that was just loaded. projectOpen is required although it is tested for null at first:
// FindOrLoad gives no context without it.
HRESULT CSccComponent::XManager::Initialize(const char* providerName, HWND window,
                                            const char* callerName, LONG* projectOpen, LONG flags) {
    CSccComponent* self = OwnerAs<CSccComponent>();
    if (projectOpen != nullptr) {
        *projectOpen = 0;
    }
    if (self->records_.empty()) {
        return SccResult(SCC_E_NONSPECIFICERROR);
    }
    SccProviderRecord* record = nullptr;
    const HRESULT chosen = self->ChooseRecord(providerName, flags, &record);
    // Tested against S_OK and not for failure, so that a cancelled dialog also stops here,
    // whatever severity its result carries.
    if (chosen != S_OK) {
        return chosen;
    }
    CSccProviderContext* context = self->FindOrLoad(record, projectOpen);
    if (context == nullptr) {
        return SccResult(SCC_E_NONSPECIFICERROR);
    }
    // Set for a reused context as well, so that WindowFor falls back to the window of the latest
    // Initialize.
    context->window = window;
    self->cursor_ = 0;
    // FindOrLoad has put 1 here for a context that was already loaded, and the provider's
    // initialiser is skipped for it. The 1 reaches the caller only when the provider is re-entrant
    // and its project is still open; otherwise the caller is told to open one.
    if (*projectOpen != 0) {
        // Already initialised: a shared provider keeps its open project.
        if (!context->IsReentrant() || !context->projectOpen) {
            *projectOpen = 0;
        }
        return SccResult(SCC_OK);
    }
    auto initialize = context->Entry<SccInitializeCall>(kSccInitialize);
    if (initialize == nullptr) {
        return SccResult(SCC_E_NONSPECIFICERROR);
    }
    // Zeroed, so that a provider that writes nothing leaves empty texts. The handle, the
    // capabilities and the comment lengths are written straight into the context; these two texts
    // are copied into it after the call.
    char name[kProviderNameSize] = {};
    char label[kAuxPathLabelSize] = {};
    const LONG result =
        initialize(&context->handle, window, callerName, name, &context->capabilities, label,
                   &context->checkoutCommentLength, &context->commentLength);
    // A provider may fill a buffer to its last byte without a NUL. Forcing one leaves at most 31
    // characters of name and 30 of label, and the copies below cannot read past the arrays.
    name[kProviderNameSize - 1] = '\0';
    label[kAuxPathLabelSize - 1] = '\0';
    context->providerName = name;
    context->auxPathLabel = label;
    // Ownership moves from the cache to detached_ while current_ goes on naming the context.
    // MakeCurrent has already ended an earlier detached provider, so nothing is overwritten here.
    if (result == SCC_OK && !context->IsReentrant()) {
        // Not to be shared: a later Initialize of this provider loads a fresh one.
        self->detached_ = self->cache_.TakeOut(context);
    }
    return SccResult(result);
}

HRESULT CSccComponent::XManager::Uninitialize(BOOL force) {
    CSccComponent* self = OwnerAs<CSccComponent>();
    CSccProviderContext* context = self->current_;
    if (context == nullptr || context->Entry<SccUninitializeCall>(kSccUninitialize) == nullptr) {
        return SccResult(SCC_E_NONSPECIFICERROR);
    }
    // A re-entrant provider that is not forced stays loaded in the cache with its project state,
    // and a later Initialize finds it there by name. In the other cases it is ended now. Either
    // way no provider is current afterwards.
    if (!context->IsReentrant() || force) {
        self->EndCurrent();
    }
    self->current_ = nullptr;
    return SccResult(SCC_OK);
}

HRESULT CSccComponent::XManager::OpenProject(HWND window, char* user, const char* projectName,
                                             const char* localPath, char* auxProjectPath,
                                             const char* comment, SccTextOutProc textOut,
                                             LONG flags) {
    const HRESULT result =
        Forward<SccOpenProjectCall>(kSccOpenProject, WindowFor(window), user, projectName,
                                    localPath, auxProjectPath, comment, textOut, flags);
    // Only an answer from the provider may change the flag; E_POINTER from Forward means it was
    // never called. This test also guards current_, which is null in one of the E_POINTER cases.
    // Positive codes count as open too, not just SCC_OK.
    if (IsSccResult(result)) {
        OwnerAs<CSccComponent>()->current_->projectOpen = SccCode(result) >= 0;
    }
    return result;
}

HRESULT CSccComponent::XManager::CloseProject(BOOL force) {
    CSccProviderContext* context = OwnerAs<CSccComponent>()->current_;
    // The project of a re-entrant provider is left open and success is reported. projectOpen stays
    // set, which is how the next Initialize can tell the caller that the project is still there.
    if (context != nullptr && context->IsReentrant() && !force) {
        return SccResult(SCC_OK);
    }
    const HRESULT result = Forward<SccCloseProjectCall>(kSccCloseProject);
    if (IsSccResult(result)) {
        // context cannot be null here, since Forward gives no provider result without one. A
        // negative code means the close was refused and keeps the project marked as open.
        context->projectOpen = SccCode(result) < 0;
    }
    return result;
}

HRESULT CSccComponent::XManager::Get(HWND window, LONG count, const char** files, LONG options,
                                     void* commandOptions) {
    // This and the file commands below differ just in the entry point and its arguments. File
    // lists, comments and options are handed on unchecked, so their meaning and limits are the
    // provider's.
    return Forward<SccGetCall>(kSccGet, WindowFor(window), count, files, options, commandOptions);
}

HRESULT CSccComponent::XManager::Checkout(HWND window, LONG count, const char** files,
                                          const char* comment, LONG options, void* commandOptions) {
    return Forward<SccCheckoutCall>(kSccCheckout, WindowFor(window), count, files, comment, options,
                                    commandOptions);
}

HRESULT CSccComponent::XManager::Checkin(HWND window, LONG count, const char** files,
                                         const char* comment, LONG options, void* commandOptions) {
    return Forward<SccCheckinCall>(kSccCheckin, WindowFor(window), count, files, comment, options,
                                   commandOptions);
}

HRESULT CSccComponent::XManager::Uncheckout(HWND window, LONG count, const char** files,
                                            LONG options, void* commandOptions) {
    return Forward<SccUncheckoutCall>(kSccUncheckout, WindowFor(window), count, files, options,
                                      commandOptions);
}

HRESULT CSccComponent::XManager::Add(HWND window, LONG count, const char** files,
                                     const char* comment, LONG* options, void* commandOptions) {
    return Forward<SccAddCall>(kSccAdd, WindowFor(window), count, files, comment, options,
                               commandOptions);
}

HRESULT CSccComponent::XManager::Remove(HWND window, LONG count, const char** files,
                                        const char* comment, LONG options, void* commandOptions) {
    return Forward<SccRemoveCall>(kSccRemove, WindowFor(window), count, files, comment, options,
                                  commandOptions);
}

HRESULT CSccComponent::XManager::Rename(HWND window, const char* oldName, const char* newName) {
    return Forward<SccRenameCall>(kSccRename, WindowFor(window), oldName, newName);
}

HRESULT CSccComponent::XManager::Diff(HWND window, const char* file, LONG diffOptions,
                                      void* commandOptions) {
    return Forward<SccDiffCall>(kSccDiff, WindowFor(window), file, diffOptions, commandOptions);
}

HRESULT CSccComponent::XManager::History(HWND window, LONG count, const char** files, LONG options,
                                         void* commandOptions) {
    return Forward<SccHistoryCall>(kSccHistory, WindowFor(window), count, files, options,
                                   commandOptions);
}

HRESULT CSccComponent::XManager::Properties(HWND window, const char* file) {
    return Forward<SccPropertiesCall>(kSccProperties, WindowFor(window), file);
}

HRESULT CSccComponent::XManager::RunScc(HWND window, LONG count, const char** files) {
    return Forward<SccRunSccCall>(kSccRunScc, WindowFor(window), count, files);
}

HRESULT CSccComponent::XManager::GetCommandOptions(HWND window, LONG command,
                                                   void** commandOptions) {
    return Forward<SccGetCommandOptionsCall>(kSccGetCommandOptions, WindowFor(window), command,
                                             commandOptions);
}

HRESULT CSccComponent::XManager::PopulateList(LONG command, LONG count, const char** files,
                                              SccPopulateListProc populate, void* callerData,
                                              LONG* status, LONG options) {
    // No window is involved in this call, nor in QueryInfo, GetEvents and SetOption, so WindowFor
    // plays no part in them.
    return Forward<SccPopulateListCall>(kSccPopulateList, command, count, files, populate,
                                        callerData, status, options);
}

HRESULT CSccComponent::XManager::QueryInfo(LONG count, const char** files, LONG* status) {
    return Forward<SccQueryInfoCall>(kSccQueryInfo, count, files, status);
}

HRESULT CSccComponent::XManager::GetEvents(char* file, LONG* status, LONG* eventsRemaining) {
    return Forward<SccGetEventsCall>(kSccGetEvents, file, status, eventsRemaining);
}

HRESULT CSccComponent::XManager::GetProjPath(HWND window, char* user, char* projectName,
                                             char* localPath, char* auxProjectPath,
                                             BOOL allowChangePath, BOOL* isNew) {
    return Forward<SccGetProjPathCall>(kSccGetProjPath, WindowFor(window), user, projectName,
                                       localPath, auxProjectPath, allowChangePath, isNew);
}

HRESULT CSccComponent::XManager::AddFromScc(HWND window, LONG* count, const char*** files) {
    return Forward<SccAddFromSccCall>(kSccAddFromScc, WindowFor(window), count, files);
}

HRESULT CSccComponent::XManager::SetOption(LONG option, LONG value) {
    return Forward<SccSetOptionCall>(kSccSetOption, option, value);
}

// Answers from what the provider reported during Initialize, without calling it again. Outputs the
// caller does not want may be null, and the two sizes include the NUL.
HRESULT CSccComponent::XManager::GetProviderInfo(LONG* capabilities, int nameMax, char* name,
                                                 int labelMax, char* label,
                                                 LONG* checkoutCommentLength, LONG* commentLength) {
    CSccProviderContext* context = OwnerAs<CSccComponent>()->current_;
    if (context == nullptr) {
        return E_POINTER;
    }
    if (capabilities != nullptr) {
        *capabilities = context->capabilities;
    }
    CopyText(name, nameMax, context->providerName);
    CopyText(label, labelMax, context->auxPathLabel);
    if (checkoutCommentLength != nullptr) {
        *checkoutCommentLength = context->checkoutCommentLength;
    }
    if (commentLength != nullptr) {
        *commentLength = context->commentLength;
    }
    return S_OK;
}

HRESULT CSccComponent::XManager::TestCapabilities(LONG mask, LONG* result) {
    CSccProviderContext* context = OwnerAs<CSccComponent>()->current_;
    if (context == nullptr) {
        return E_POINTER;
    }
    if (result == nullptr) {
        return E_FAIL;
    }
    *result = mask & context->capabilities;
    return S_OK;
}

HRESULT CSccComponent::XManager::GetProviderName(int maxLength, char* buffer) {
    CSccProviderContext* context = OwnerAs<CSccComponent>()->current_;
    if (context == nullptr) {
        return E_POINTER;
    }
    // This is the name in the installed record, the one ChooseRecord matches; GetProviderInfo
    // gives the name the provider wrote during Initialize, and the two may differ.
    CopyText(buffer, maxLength, context->record.displayName);
    return S_OK;
}

// ---- IEnumSccProviders ----

HRESULT CSccComponent::XEnumProviders::Next(ULONG count, SccProviderRecord* records,
                                            ULONG* fetched) {
    CSccComponent* self = OwnerAs<CSccComponent>();
    if (records == nullptr) {
        return E_INVALIDARG;
    }
    ULONG copied = 0;
    // With 5 records, the cursor at 3 and count 4, two records are copied and the result is S_OK;
    // the next call copies none and gives S_FALSE. A caller must read fetched to know how many
    // entries are filled.
    while (copied < count && self->cursor_ < self->records_.size()) {
        records[copied++] = *self->records_[self->cursor_++];
    }
    if (fetched != nullptr) {
        *fetched = copied;
    }
    return copied > 0 ? S_OK : S_FALSE;
}

HRESULT CSccComponent::XEnumProviders::Skip(ULONG count) {
    CSccComponent* self = OwnerAs<CSccComponent>();
    if (count == 0) {
        return S_OK;
    }
    // The last record is the furthest a skip may reach (with none, the bound wraps).
    const ULONG last = static_cast<ULONG>(self->records_.size()) - 1;
    // With 5 records last is 4: from cursor 1 a skip of 3 reaches 4, while a skip of 4 fails and
    // leaves the cursor where it was. Moving past the last record is left to Next.
    if (self->cursor_ + count > last) {
        return E_FAIL;
    }
    self->cursor_ += count;
    return S_OK;
}

HRESULT CSccComponent::XEnumProviders::Reset() {
    OwnerAs<CSccComponent>()->cursor_ = 0;
    return S_OK;
}

HRESULT CSccComponent::XEnumProviders::Clone(IEnumSccProviders**) {
    // The position lives in the component, so everyone who enumerates through the same object
    // shares it, and an Initialize in between moves it back to the start.
    return E_NOTIMPL;
}

// ---- ISccDialogs ----

HRESULT CSccComponent::XDialogs::GetVersion(LONG* version) {
    // No provider is consulted, so this works before Initialize too.
    if (version == nullptr) {
        return E_INVALIDARG;
    }
    *version = kManagerVersion;
    return S_OK;
}

HRESULT CSccComponent::XDialogs::CheckInDialog(HWND parent, LONG count, const char** files,
                                               LONG* states, LONG commentMax, char* comment,
                                               LONG* keepCheckedOut, void* commandOptions) {
    // The part passes itself to the dialog code. Unlike in the manager's members, a null parent is
    // handed on as it is and not replaced by the window given to Initialize; the same goes for the
    // four dialogs below.
    return ShowCheckInDialog(this, parent, count, files, states, commentMax, comment,
                             keepCheckedOut, commandOptions);
}

HRESULT CSccComponent::XDialogs::CheckOutDialog(HWND parent, LONG count, const char** files,
                                                LONG* states, LONG commentMax, char* comment,
                                                void* commandOptions) {
    return ShowCheckOutDialog(this, parent, count, files, states, commentMax, comment,
                              commandOptions);
}

HRESULT CSccComponent::XDialogs::AddDialog(HWND parent, LONG count, const char** files,
                                           LONG* states, LONG commentMax, char* comment,
                                           LONG* keepCheckedOut, void* commandOptions) {
    return ShowAddDialog(this, parent, count, files, states, commentMax, comment, keepCheckedOut,
                         commandOptions);
}

HRESULT CSccComponent::XDialogs::GetLatestDialog(HWND parent, LONG count, const char** files,
                                                 LONG* states, void* commandOptions) {
    return ShowGetLatestDialog(this, parent, count, files, states, commandOptions);
}

HRESULT CSccComponent::XDialogs::UndoCheckOutDialog(HWND parent, LONG count, const char** files,
                                                    LONG* states, void* commandOptions) {
    return ShowUndoCheckOutDialog(this, parent, count, files, states, commandOptions);
}

HRESULT CSccComponent::XDialogs::GetErrorMessage(LONG code, char* buffer, int maxLength) {
    // Does not look at current_, so a client can ask for the text of an error after an Initialize
    // that left no provider.
    return LoadErrorMessage(code, buffer, maxLength);
}

}  // namespace srcctl
