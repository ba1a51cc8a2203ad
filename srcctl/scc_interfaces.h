#pragma once
// The source-control server's COM identity and interfaces: the class the studio creates by its
// class identifier, the provider record that crosses the interface by value, and the three
// custom interfaces ISccManager, IEnumSccProviders and ISccDialogs (the object also serves an
// automation interface through IDispatch). Virtual operations stand in interface member order.
//
// Results of the members that reach the provider carry its code in facility 14: the low 16 bits
// are the provider's signed result; 0x000E0000 is the provider's success.

#include <cstddef>
#include <cstdint>

#include "platform/com/com_interfaces.h"
#include "platform/scc/scc_api.h"

// Internal linkage in every module that uses them: an inline constant would be a unique symbol,
// which keeps a module from unloading.
constexpr CLSID CLSID_SccManager = {
    0x92B850AD, 0x7EB7, 0x4F82, {0xA3, 0xF6, 0x5C, 0x2E, 0x7A, 0x19, 0xB0, 0x44}};
constexpr IID IID_ISccManager = {
    0x7CC661E9, 0x7589, 0x4A4A, {0x87, 0xC1, 0x5C, 0x2E, 0x7A, 0x19, 0xB0, 0x44}};
constexpr IID IID_ISccDialogs = {
    0xCFAF0010, 0x3F58, 0x4AD4, {0xA3, 0x08, 0x5C, 0x2E, 0x7A, 0x19, 0xB0, 0x44}};
constexpr IID IID_IEnumSccProviders = {
    0x6018366C, 0xF658, 0x47A7, {0x9E, 0xD3, 0x5C, 0x2E, 0x7A, 0x19, 0xB0, 0x44}};
constexpr IID IID_ISccManagerDispatch = {
    0x0B3510B0, 0xB46E, 0x41DA, {0xB1, 0x70, 0x5C, 0x2E, 0x7A, 0x19, 0xB0, 0x44}};
constexpr GUID LIBID_SccManager = {
    0x6694F229, 0x359B, 0x4548, {0x81, 0xA0, 0x5C, 0x2E, 0x7A, 0x19, 0xB0, 0x44}};
inline constexpr const char kSccManagerProgId[] = "Brantwood.SccManager";

// The facility of results that come from the provider.
constexpr uint32_t kSccFacility = 14;

// The provider's result as the server's HRESULT.
constexpr HRESULT SccResult(LONG code) {
    return static_cast<HRESULT>((code < 0 ? 0x80000000u : 0u) | (kSccFacility << 16) |
                                (static_cast<uint32_t>(code) & 0xFFFFu));
}
// The provider code of a result that came from the provider.
constexpr LONG SccCode(HRESULT result) {
    return static_cast<int16_t>(static_cast<uint32_t>(result) & 0xFFFFu);
}
constexpr bool IsSccResult(HRESULT result) {
    return ((static_cast<uint32_t>(result) >> 16) & 0x1FFFu) == kSccFacility;
}

// One installed provider, as IEnumSccProviders::Next copies it (320 bytes, fixed layout).
struct SccProviderRecord {
    char displayName[50];  // the registry value name, at most 49 characters
    char path[260];        // "SCCServerPath" of the provider's key; empty when missing
    uint16_t zero;
    int32_t number;     // 1-based position in the registry enumeration
    int32_t isDefault;  // the provider's key path is "ProviderRegKey"
};
static_assert(sizeof(SccProviderRecord) == 320);
static_assert(offsetof(SccProviderRecord, path) == 50);
static_assert(offsetof(SccProviderRecord, number) == 312);
static_assert(offsetof(SccProviderRecord, isDefault) == 316);

struct ISccManager : IUnknown {
    virtual HRESULT GetManagerVersion(LONG* version) = 0;
    virtual HRESULT GetSccVersion(LONG* version) = 0;
    virtual HRESULT Initialize(const char* providerName, HWND window, const char* callerName,
                               LONG* projectOpen, LONG flags) = 0;
    virtual HRESULT Uninitialize(BOOL force) = 0;
    virtual HRESULT OpenProject(HWND window, char* user, const char* projectName,
                                const char* localPath, char* auxProjectPath, const char* comment,
                                SccTextOutProc textOut, LONG flags) = 0;
    virtual HRESULT CloseProject(BOOL force) = 0;
    virtual HRESULT Get(HWND window, LONG count, const char** files, LONG options,
                        void* commandOptions) = 0;
    virtual HRESULT Checkout(HWND window, LONG count, const char** files, const char* comment,
                             LONG options, void* commandOptions) = 0;
    virtual HRESULT Checkin(HWND window, LONG count, const char** files, const char* comment,
                            LONG options, void* commandOptions) = 0;
    virtual HRESULT Uncheckout(HWND window, LONG count, const char** files, LONG options,
                               void* commandOptions) = 0;
    virtual HRESULT Add(HWND window, LONG count, const char** files, const char* comment,
                        LONG* options, void* commandOptions) = 0;
    virtual HRESULT Remove(HWND window, LONG count, const char** files, const char* comment,
                           LONG options, void* commandOptions) = 0;
    virtual HRESULT Rename(HWND window, const char* oldName, const char* newName) = 0;
    virtual HRESULT Diff(HWND window, const char* file, LONG diffOptions, void* commandOptions) = 0;
    virtual HRESULT History(HWND window, LONG count, const char** files, LONG options,
                            void* commandOptions) = 0;
    virtual HRESULT Properties(HWND window, const char* file) = 0;
    virtual HRESULT RunScc(HWND window, LONG count, const char** files) = 0;
    virtual HRESULT GetCommandOptions(HWND window, LONG command, void** commandOptions) = 0;
    virtual HRESULT PopulateList(LONG command, LONG count, const char** files,
                                 SccPopulateListProc populate, void* callerData, LONG* status,
                                 LONG options) = 0;
    virtual HRESULT QueryInfo(LONG count, const char** files, LONG* status) = 0;
    virtual HRESULT GetEvents(char* file, LONG* status, LONG* eventsRemaining) = 0;
    virtual HRESULT GetProjPath(HWND window, char* user, char* projectName, char* localPath,
                                char* auxProjectPath, BOOL allowChangePath, BOOL* isNew) = 0;
    virtual HRESULT AddFromScc(HWND window, LONG* count, const char*** files) = 0;
    virtual HRESULT SetOption(LONG option, LONG value) = 0;
    virtual HRESULT GetProviderInfo(LONG* capabilities, int nameMax, char* name, int labelMax,
                                    char* label, LONG* checkoutCommentLength,
                                    LONG* commentLength) = 0;
    virtual HRESULT TestCapabilities(LONG mask, LONG* result) = 0;
    virtual HRESULT GetProviderName(int maxLength, char* buffer) = 0;
};

struct IEnumSccProviders : IUnknown {
    virtual HRESULT Next(ULONG count, SccProviderRecord* records, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSccProviders** copy) = 0;
};

struct ISccDialogs : IUnknown {
    virtual HRESULT GetVersion(LONG* version) = 0;
    virtual HRESULT CheckInDialog(HWND parent, LONG count, const char** files, LONG* states,
                                  LONG commentMax, char* comment, LONG* keepCheckedOut,
                                  void* commandOptions) = 0;
    virtual HRESULT CheckOutDialog(HWND parent, LONG count, const char** files, LONG* states,
                                   LONG commentMax, char* comment, void* commandOptions) = 0;
    virtual HRESULT AddDialog(HWND parent, LONG count, const char** files, LONG* states,
                              LONG commentMax, char* comment, LONG* keepCheckedOut,
                              void* commandOptions) = 0;
    virtual HRESULT GetLatestDialog(HWND parent, LONG count, const char** files, LONG* states,
                                    void* commandOptions) = 0;
    virtual HRESULT UndoCheckOutDialog(HWND parent, LONG count, const char** files, LONG* states,
                                       void* commandOptions) = 0;
    virtual HRESULT GetErrorMessage(LONG code, char* buffer, int maxLength) = 0;
};
