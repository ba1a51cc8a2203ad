#pragma once
// CSccComponent, the server's one creatable object: a provider library behind ISccManager, the
// installed providers through IEnumSccProviders, the file-list dialogs and error texts through
// ISccDialogs, and an automation interface of 21 members through IDispatch.
//
// Results of the members that reach the provider are SccResult(provider code); E_POINTER when
// no provider is current or it lacks the entry point. A null window given to a member stands
// for the window given to Initialize.
//
// Used on one thread (the caller's); no member takes a lock.

#include <memory>
#include <vector>

#include "platform/afx/ole_server.h"
#include "srcctl/scc_interfaces.h"
#include "srcctl/scc_provider_cache.h"

namespace srcctl {

class CSccComponent : public COleCmdTarget {
    DECLARE_DYNAMIC(CSccComponent)
public:
    // A new object with one reference (the class factory's creation function).
    static COleCmdTarget* Create();

    CSccComponent();
    ~CSccComponent() override;

    void OnFinalRelease() override;
    const IID* GetDispatchIID() override { return &IID_ISccManagerDispatch; }
    UINT GetTypeInfoCount() override { return 1; }
    HRESULT GetTypeLib(LCID lcid, ITypeLib** library) override;

    // The automation members in DISPID order, for the type library.
    static const AFX_DISPMAP* AutomationMap() { return GetThisDispatchMap(); }

private:
    class XManager : public COleInterfacePart<ISccManager> {
    public:
        using COleInterfacePart::COleInterfacePart;
        HRESULT GetManagerVersion(LONG* version) override;
        HRESULT GetSccVersion(LONG* version) override;
        HRESULT Initialize(const char* providerName, HWND window, const char* callerName,
                           LONG* projectOpen, LONG flags) override;
        HRESULT Uninitialize(BOOL force) override;
        HRESULT OpenProject(HWND window, char* user, const char* projectName, const char* localPath,
                            char* auxProjectPath, const char* comment, SccTextOutProc textOut,
                            LONG flags) override;
        HRESULT CloseProject(BOOL force) override;
        HRESULT Get(HWND window, LONG count, const char** files, LONG options,
                    void* commandOptions) override;
        HRESULT Checkout(HWND window, LONG count, const char** files, const char* comment,
                         LONG options, void* commandOptions) override;
        HRESULT Checkin(HWND window, LONG count, const char** files, const char* comment,
                        LONG options, void* commandOptions) override;
        HRESULT Uncheckout(HWND window, LONG count, const char** files, LONG options,
                           void* commandOptions) override;
        HRESULT Add(HWND window, LONG count, const char** files, const char* comment, LONG* options,
                    void* commandOptions) override;
        HRESULT Remove(HWND window, LONG count, const char** files, const char* comment,
                       LONG options, void* commandOptions) override;
        HRESULT Rename(HWND window, const char* oldName, const char* newName) override;
        HRESULT Diff(HWND window, const char* file, LONG diffOptions,
                     void* commandOptions) override;
        HRESULT History(HWND window, LONG count, const char** files, LONG options,
                        void* commandOptions) override;
        HRESULT Properties(HWND window, const char* file) override;
        HRESULT RunScc(HWND window, LONG count, const char** files) override;
        HRESULT GetCommandOptions(HWND window, LONG command, void** commandOptions) override;
        HRESULT PopulateList(LONG command, LONG count, const char** files,
                             SccPopulateListProc populate, void* callerData, LONG* status,
                             LONG options) override;
        HRESULT QueryInfo(LONG count, const char** files, LONG* status) override;
        HRESULT GetEvents(char* file, LONG* status, LONG* eventsRemaining) override;
        HRESULT GetProjPath(HWND window, char* user, char* projectName, char* localPath,
                            char* auxProjectPath, BOOL allowChangePath, BOOL* isNew) override;
        HRESULT AddFromScc(HWND window, LONG* count, const char*** files) override;
        HRESULT SetOption(LONG option, LONG value) override;
        HRESULT GetProviderInfo(LONG* capabilities, int nameMax, char* name, int labelMax,
                                char* label, LONG* checkoutCommentLength,
                                LONG* commentLength) override;
        HRESULT TestCapabilities(LONG mask, LONG* result) override;
        HRESULT GetProviderName(int maxLength, char* buffer) override;

    private:
        // The provider's entry point called with its context handle and the arguments.
        template <typename Call, typename... Args>
        HRESULT Forward(SccEntry entry, Args... args);
        // The window for the provider: the given one, else the one given to Initialize.
        HWND WindowFor(HWND window) const;
    };

    class XEnumProviders : public COleInterfacePart<IEnumSccProviders> {
    public:
        using COleInterfacePart::COleInterfacePart;
        HRESULT Next(ULONG count, SccProviderRecord* records, ULONG* fetched) override;
        HRESULT Skip(ULONG count) override;
        HRESULT Reset() override;
        HRESULT Clone(IEnumSccProviders** copy) override;
    };

    class XDialogs : public COleInterfacePart<ISccDialogs> {
    public:
        using COleInterfacePart::COleInterfacePart;
        HRESULT GetVersion(LONG* version) override;
        HRESULT CheckInDialog(HWND parent, LONG count, const char** files, LONG* states,
                              LONG commentMax, char* comment, LONG* keepCheckedOut,
                              void* commandOptions) override;
        HRESULT CheckOutDialog(HWND parent, LONG count, const char** files, LONG* states,
                               LONG commentMax, char* comment, void* commandOptions) override;
        HRESULT AddDialog(HWND parent, LONG count, const char** files, LONG* states,
                          LONG commentMax, char* comment, LONG* keepCheckedOut,
                          void* commandOptions) override;
        HRESULT GetLatestDialog(HWND parent, LONG count, const char** files, LONG* states,
                                void* commandOptions) override;
        HRESULT UndoCheckOutDialog(HWND parent, LONG count, const char** files, LONG* states,
                                   void* commandOptions) override;
        HRESULT GetErrorMessage(LONG code, char* buffer, int maxLength) override;
    };

    // Provider selection (Initialize): the record to use, or a result to return.
    HRESULT ChooseRecord(const char* providerName, LONG flags, SccProviderRecord** chosen);
    // The context of the record made current (*found: it was loaded already); null on failure.
    CSccProviderContext* FindOrLoad(const SccProviderRecord* record, LONG* found);
    void MakeCurrent(CSccProviderContext* context);
    // Ends the current provider and forgets it.
    void EndCurrent();

    // Automation members (DISPIDs 1 to 21).
    LONG DispManagerVersion(COleDispatchCall& call);
    LONG DispSccVersion(COleDispatchCall& call);
    LONG DispInitialize(COleDispatchCall& call);
    LONG DispUninitialize(COleDispatchCall& call);
    LONG DispOpenProject(COleDispatchCall& call);
    LONG DispCloseProject(COleDispatchCall& call);
    LONG DispCheckOut(COleDispatchCall& call);
    LONG DispGetFile(COleDispatchCall& call);
    LONG DispCheckin(COleDispatchCall& call);
    LONG DispUncheckout(COleDispatchCall& call);
    LONG DispAddFile(COleDispatchCall& call);
    LONG DispRemoveFile(COleDispatchCall& call);
    LONG DispRenameFile(COleDispatchCall& call);
    LONG DispDifference(COleDispatchCall& call);
    LONG DispShowHistory(COleDispatchCall& call);
    LONG DispShowProperties(COleDispatchCall& call);
    LONG DispRunSccBrowser(COleDispatchCall& call);
    LONG DispQueryInfo(COleDispatchCall& call);
    LONG DispSetOption(COleDispatchCall& call);
    LONG DispGetProjectPath(COleDispatchCall& call);
    LONG DispGetEvents(COleDispatchCall& call);

    std::vector<std::unique_ptr<SccProviderRecord>> records_;
    CSccProviderContext* current_ = nullptr;
    CSccProviderCache cache_;
    // The current provider once it left the cache (one without the re-entrancy bit after its
    // initialisation): owned here so that it is ended like the cached ones.
    std::unique_ptr<CSccProviderContext> detached_;
    ULONG cursor_ = 0;

    XManager manager_{this};
    XEnumProviders enumProviders_{this};
    XDialogs dialogs_{this};

    DECLARE_INTERFACE_MAP()
    DECLARE_DISPATCH_MAP()
};

}  // namespace srcctl
