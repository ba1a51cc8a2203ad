#pragma once
// comlink's handler information: the names and icons of the COM handler kind, its module, and
// the handler objects handed out by GetHandlerObject (deleted with this object when the module
// is unloaded).

#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "metaobj/wide_string.h"
#include "platform/win32/win_defs.h"

class CMetaObjectCOMHandler;

class CCOMHandlerInfo : public MetaObj::CMetaObjectHandlerInfo {
public:
    CCOMHandlerInfo() = default;
    ~CCOMHandlerInfo() override;

    void Release() override;
    const char* GetName() override;
    const char* GetShortName() override;
    const char* GetDescription() override;
    const char* GetModulePath() override;
    const char* GetModuleDirectory() override;
    HANDLE GetSmallIcon() override;
    HANDLE GetLargeIcon() override;
    int32_t AddObjects(HANDLE parentWindow, MetaObj::CAddObjectInfoList* list) override;
    int32_t ScanForObjects(const char* paths, MetaObj::CAddObjectInfoList* list) override;
    int32_t GetAvailability() override;
    int32_t BrowseForObject(HANDLE parentWindow, CWideString* identity) override;
    int32_t Unload() override;
    void FreeList(MetaObj::CPointerList* list) override;
    void FreeTextList(MetaObj::CPointerList* list) override;
    void FreeAddObjectList(MetaObj::CAddObjectInfoList* list) override;
    uint32_t FilterCapabilities(uint32_t mask) override;

    void SetResourceModule(HINSTANCE module) { m_resourceModule = module; }
    HINSTANCE GetResourceModule() const { return m_resourceModule; }
    // Reloads the texts and icons from the resource module (empties them without one).
    void Refresh();

    void AddHandler(CMetaObjectCOMHandler* handler);
    void RemoveHandler(CMetaObjectCOMHandler* handler);
    const std::vector<CMetaObjectCOMHandler*>& GetHandlers() const { return m_handlers; }

private:
    HINSTANCE m_resourceModule = nullptr;
    CWideString m_displayName;
    CWideString m_shortName;
    CWideString m_description;
    CWideString m_modulePath;
    CWideString m_moduleDirectory;
    HICON m_smallIcon = nullptr;
    HICON m_largeIcon = nullptr;
    std::vector<CMetaObjectCOMHandler*> m_handlers;
};

// The machine's DCOM switch: HKEY_LOCAL_MACHINE "Software\Microsoft\OLE" value "EnableDCOM"
// beginning with 1, T, t, Y or y.
bool IsDcomEnabled();
