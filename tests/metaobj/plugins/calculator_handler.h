#pragma once
// A small handler kind compiled into the test plug-ins: a "Calculator" object with the methods
// Add (a, b), Twice (in-out value) and Fail (), and a collection of the three numbers 10, 20, 30.
// Its "Workbench" object has the methods whose arguments and results the engine's method calls
// convert: structure, array, text and object results, array, text, variant and object arguments,
// a method that is not implemented (status 1 with texts), one that throws, and one without a
// result. A workbench whose identity carries a "Wait" attribute asks its callers to wait around
// its calls.
// Reference counting and states follow the class-file handler: 0 empty, 1 type loaded,
// 2 instance, 3 call open.

#include <cstdint>
#include <string>

#include "metaobj/handler.h"
#include "metaobj/handler_loader.h"
#include "metaobj/identity.h"
#include "plugins/test_plugin.h"

namespace testplugin {

// The environment block the host handed over (null until then) and the state the tests read.
extern MetaObj::CMetaObjectEnvironment* g_environment;
TestPluginState& State();

class CalculatorInfo : public MetaObj::CMetaObjectHandlerInfo {
public:
    explicit CalculatorInfo(const char* shortName);

    void Release() override {}  // one static object per module
    const char* GetName() override { return kCalculatorKindName; }
    const char* GetShortName() override { return m_shortName.c_str(); }
    const char* GetDescription() override { return "Test calculator handler"; }
    const char* GetModulePath() override;
    const char* GetModuleDirectory() override;
    HANDLE GetSmallIcon() override { return nullptr; }
    HANDLE GetLargeIcon() override { return nullptr; }
    int32_t AddObjects(HANDLE, MetaObj::CAddObjectInfoList*) override { return 0; }
    int32_t ScanForObjects(const char*, MetaObj::CAddObjectInfoList*) override { return 0; }
    int32_t GetAvailability() override { return 0; }
    int32_t BrowseForObject(HANDLE, CWideString*) override { return 0; }
    int32_t Unload() override { return 1; }
    void FreeList(MetaObj::CPointerList* list) override { delete list; }
    void FreeTextList(MetaObj::CPointerList* list) override;
    void FreeAddObjectList(MetaObj::CAddObjectInfoList* list) override;
    uint32_t FilterCapabilities(uint32_t mask) override { return mask & kCalculatorCapabilities; }

private:
    std::string m_shortName;
    std::string m_modulePath;
    std::string m_moduleDirectory;
};

CalculatorInfo& Info();

class CalculatorHandler : public MetaObj::CMetaObjectHandler {
public:
    CalculatorHandler();
    ~CalculatorHandler() override;

    uint32_t CreateObject(const char* identity, void* creationData) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void* GetNativeObject() override { return this; }
    void FreeObjectInfo(MetaObj::CObjectInfo* info) override { delete info; }
    void FreeObjectInfoList(MetaObj::CObjectInfoList* list) override { delete list; }
    void FreeMethodInfo(MetaObj::CMethodInfo* info) override { delete info; }
    void FreeMethodInfoList(MetaObj::CMethodInfoList* list) override { delete list; }
    void FreeParamInfo(MetaObj::CParamInfo* info) override { delete info; }
    void FreeParamInfoList(MetaObj::CParamInfoList* list) override { delete list; }
    void FreeItem(MetaObj::CMetaObjectItem* item) override { delete item; }
    void FreeTextList(MetaObj::CWideStringList* list) override;
    uint32_t ReleaseObject() override;
    bool IsTypeAvailable(const char* identity) override;
    uint32_t LoadTypeFrom(const char*, uint32_t) override { return MetaObj::kMetaObjNotLoadable; }
    uint32_t LoadType(const char* identity) override;
    uint32_t UnloadType() override;
    uint32_t GetMethodList(MetaObj::CWideStringList** list) override;
    uint32_t GetMethodCount() override;
    uint32_t GetMethodInfo(const CWideString& methodId, uint32_t mask, MetaObj::CMethodInfo** info,
                           uint32_t userData) override;
    uint32_t GetParamInfo(const CWideString& methodId, uint32_t index, uint32_t mask,
                          MetaObj::CParamInfo** info, uint32_t userData) override;
    uint32_t GetObjectInfo(MetaObj::CObjectInfo** info, const char* identity,
                           bool withProperties) override;
    uint32_t ParseMethodId(const CWideString& methodId, CWideString& name, uint32_t* kind,
                           uint32_t flag) override;
    uint32_t MakeMethodId(CWideString& methodId, const CWideString& name, uint32_t kind,
                          const MetaObj::CTypeDescList* argumentTypes, uint32_t reserved) override;
    uint32_t MapNativeType(const CWideString& keyword, CWideString& nativeName,
                           uint32_t byReference) override;
    uint32_t BeginInvoke(const CWideString& methodId) override;
    uint32_t SetArguments(MetaObj::CItemList* arguments) override;
    // A workbench refuses an Unknown return type.
    uint32_t SetReturnType(const MetaObj::CTypeDesc& type) override;
    uint32_t Invoke(MetaObj::CMethodInvokeStatus* status,
                    MetaObj::CMetaObjectItem** result) override;
    uint32_t GetOutArgument(uint32_t index, MetaObj::CMetaObjectItem** item) override;
    uint32_t GetOutArguments(MetaObj::CItemList** list) override;
    uint32_t EndInvoke() override;
    bool IsCollection() override { return m_state >= 2; }
    uint32_t BeginEnumeration() override;
    uint32_t ResetEnumeration() override;
    uint32_t NextElement(MetaObj::CItemList* items, uint32_t count, uint32_t* delivered) override;
    uint32_t SkipElements(uint32_t count) override;
    uint32_t GetElementCount(uint32_t* count) override;
    uint32_t EndEnumeration() override;
    const CWideString* GetLastErrorText() override { return &m_lastError; }
    MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo() override { return &Info(); }

    int32_t GetReferenceCount() const { return m_references; }

private:
    struct Method;
    // The methods of the loaded object (calculator or workbench).
    const Method* Methods(uint32_t* count) const;
    const Method* FindMethod(const CWideString& methodId) const;
    bool IsWorkbench() const;
    uint32_t ElementCount() const;
    uint32_t InvokeWorkbench(MetaObj::CMethodInvokeStatus* status,
                             MetaObj::CMetaObjectItem** result);

    int32_t m_state = 0;
    int32_t m_references = 0;
    CObjectIdentity m_identity;
    CWideString m_lastError;
    const Method* m_method = nullptr;
    MetaObj::CItemList m_arguments;
    bool m_enumerating = false;
    uint32_t m_position = 0;
};

}  // namespace testplugin
