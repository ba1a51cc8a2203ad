#pragma once
// The handler interfaces: a handler object stands for one native object of one handler kind
// (class file, JavaBean, COM object), a handler-information object describes a kind as a whole.
// Both cross module boundaries by pointer (the plug-ins implement them), so the order of their
// virtual operations is part of the contract between the modules and must not change.
//
// Also here: the description records that handlers return, the invocation status, the result
// codes and the flat cache form of an object description.
//
// Whatever a handler returns (records, lists, items) goes back to the same handler's free
// operation. No operation throws across the handler boundary.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "metaobj/identity.h"
#include "metaobj/items.h"
#include "metaobj/type_desc.h"
#include "metaobj/wide_string.h"
#include "platform/win32/win_types.h"

namespace MetaObj {

// Result codes of handler operations (unsigned 32-bit).
using MetaObjErrorCode = uint32_t;
constexpr MetaObjErrorCode kMetaObjOk = 0;
// Argument count or parameter index does not match.
constexpr MetaObjErrorCode kMetaObjCountMismatch = 1;
// Handler cannot be loaded, or operation not supported by this handler.
constexpr MetaObjErrorCode kMetaObjNotLoadable = 2;
// The run time the handler needs is not available.
constexpr MetaObjErrorCode kMetaObjRuntimeMissing = 3;
constexpr MetaObjErrorCode kMetaObjNullArgument = 4;
// Type not loaded, method or parameter unknown.
constexpr MetaObjErrorCode kMetaObjNoTypeInfo = 5;
// Defined for the engine's mapping; no handler returns it.
constexpr MetaObjErrorCode kMetaObjReserved6 = 6;
// Not found, or the call failed.
constexpr MetaObjErrorCode kMetaObjNotFound = 7;
constexpr MetaObjErrorCode kMetaObjOutOfMemory = 8;
// Not valid in the handler's current state.
constexpr MetaObjErrorCode kMetaObjWrongState = 9;
constexpr MetaObjErrorCode kMetaObjInvalidIdentity = 10;
// The class file or the class was not found.
constexpr MetaObjErrorCode kMetaObjClassNotFound = 11;
// An unknown type keyword (plug-ins' MapNativeType).
constexpr MetaObjErrorCode kMetaObjBadType = 12;
constexpr MetaObjErrorCode kMetaObjNotSupported = 13;
// Invalid creation data, or the security hook refused the object.
constexpr MetaObjErrorCode kMetaObjCreationRefused = 14;
// The last reference was released: the handler object deleted itself.
constexpr MetaObjErrorCode kMetaObjLastReleased = 0xFFE0;
constexpr MetaObjErrorCode kMetaObjNotApplicable = 0xFFF0;
// No object; also the facade's answer when it holds no handler.
constexpr MetaObjErrorCode kMetaObjNoObject = 0xFFFF;

// A plug-in module as the handler objects carry it: an id of the loader's module table, 0 for a
// handler built into the program. The table maps ids to the loaded shared libraries, so the
// 32-bit field of the records stays 32 bits on a 64-bit build.
using HandlerModule = uint32_t;

// Mask bits of GetMethodInfo.
constexpr uint32_t kMethodInfoName = 0x1;
constexpr uint32_t kMethodInfoReturnType = 0x2;
constexpr uint32_t kMethodInfoParamCount = 0x4;
constexpr uint32_t kMethodInfoFlags = 0x8;
constexpr uint32_t kMethodInfoDescription = 0x10;

// Mask bits of GetParamInfo.
constexpr uint32_t kParamInfoType = 0x1;
constexpr uint32_t kParamInfoName = 0x2;
constexpr uint32_t kParamInfoDirection = 0x4;
constexpr uint32_t kParamInfoOptional = 0x8;
constexpr uint32_t kParamInfoVariant = 0x10;

// A method description returned by GetMethodInfo.
class CMethodInfo {
public:
    CMethodInfo() = default;
    CMethodInfo(const CMethodInfo&) = default;
    CMethodInfo& operator=(const CMethodInfo&) = default;
    virtual ~CMethodInfo();

    uint32_t m_reserved = 0;    // left 0 by every handler
    uint32_t m_userData = 0;    // the caller's argument of GetMethodInfo
    CWideString m_methodId;     // always set
    CWideString m_name;         // kMethodInfoName
    CTypeDesc m_returnType;     // kMethodInfoReturnType
    uint32_t m_flags = 0;       // kMethodInfoFlags, handler-defined
    uint32_t m_paramCount = 0;  // kMethodInfoParamCount
    CWideString m_description;  // kMethodInfoDescription
};

// A parameter description returned by GetParamInfo.
class CParamInfo {
public:
    CParamInfo() = default;
    CParamInfo(const CParamInfo&) = default;
    CParamInfo& operator=(const CParamInfo&) = default;
    virtual ~CParamInfo();

    uint32_t m_reserved = 0;
    uint32_t m_userData = 0;
    CWideString m_methodId;
    uint32_t m_index = 0;
    CWideString m_name;               // kParamInfoName
    CTypeDesc m_type;                 // kParamInfoType
    uint32_t m_direction = kInBound;  // kParamInfoDirection: kInBound, kOutBound, kInOutBound
    uint8_t m_optional = 0;           // kParamInfoOptional
    uint8_t m_variant = 0;            // kParamInfoVariant
};

// One caption line of an object description.
class CObjectProperty {
public:
    CObjectProperty() = default;
    CObjectProperty(const CWideString& name, const CWideString& value, uint8_t flag);
    CObjectProperty(const CObjectProperty&) = default;
    CObjectProperty& operator=(const CObjectProperty&) = default;
    virtual ~CObjectProperty();

    CWideString m_name;
    uint32_t m_word1 = 1;
    CWideString m_value;
    uint32_t m_word2 = 0;  // filled by the workspace
    uint8_t m_flag = 1;
};

// The description of an object (GetObjectInfo), also kept by the workspace's object cache in the
// flat form below. Owns its properties.
class CObjectInfo {
public:
    CObjectInfo() = default;
    CObjectInfo(const CObjectInfo& other);
    // Deep copy: every property is copied.
    CObjectInfo& operator=(const CObjectInfo& other);
    virtual ~CObjectInfo();

    // Kind 2, first flag 1, second flag 0, empty texts, no properties.
    void Reset();
    // Appends a copy of the property.
    void AddProperty(const CObjectProperty& property);
    // Takes ownership of the property.
    void AdoptProperty(CObjectProperty* property);
    int32_t GetPropertyCount() const { return static_cast<int32_t>(m_properties.size()); }
    // Null past the end.
    const CObjectProperty* GetProperty(int32_t n) const;

    // The flat cache form: little-endian integers, UTF-16LE texts with their terminator, each
    // property behind its record size; the block carries 8 further bytes of nothing.
    std::vector<uint8_t> WriteFlat() const;
    // Rebuilds the description from a flat block of `size` bytes. Every field and record size is
    // checked against the bytes really there; false (and the description reset) when the block
    // is cut short or malformed.
    bool ReadFlat(const uint8_t* block, size_t size);

    uint32_t m_kind = 2;      // 0 class file, 1 COM
    CWideString m_firstText;  // the class-file handler: path of the class file found
    uint8_t m_firstFlag = 1;
    uint8_t m_secondFlag = 0;
    CWideString m_secondText;

private:
    void DeleteProperties();

    std::vector<CObjectProperty*> m_properties;
};

// One object chosen in a handler's add-objects dialog.
class CAddObjectInfo {
public:
    CAddObjectInfo() = default;
    CAddObjectInfo(const CAddObjectInfo&) = default;
    CAddObjectInfo& operator=(const CAddObjectInfo&) = default;
    virtual ~CAddObjectInfo();

    void SetHandlerName(const char* text) { m_handlerName = text ? text : ""; }
    void SetGroupName(const char* text) { m_groupName = text ? text : ""; }
    void SetGroupIdentity(const char* text) { m_groupIdentity = text ? text : ""; }
    void SetIdentity(const char* text) { m_identity.AssignText(text); }
    void SetDevPath(const char* text) { m_devPath = text ? text : ""; }
    void SetObjectName(const char* text) { m_objectName = text ? text : ""; }

    std::string m_handlerName;
    std::string m_groupName;
    std::string m_groupIdentity;
    HANDLE m_groupSmallIcon = nullptr;
    HANDLE m_groupLargeIcon = nullptr;
    CObjectIdentity m_identity;
    std::string m_devPath;
    std::string m_objectName;
    HANDLE m_smallIcon = nullptr;
    HANDLE m_largeIcon = nullptr;
};

// The status a handler's Invoke fills: 1 on success, 0xFFFF on failure.
class CMethodInvokeStatus {
public:
    CMethodInvokeStatus() = default;
    virtual ~CMethodInvokeStatus();

    uint32_t m_status = 0;
    CWideString m_source;
    CWideString m_message;
};

// The context record of an object creation, filled by the engine.
class CObjectContext {
public:
    CObjectContext() = default;
    virtual ~CObjectContext();

    uint32_t m_reserved1 = 0;
    CWideString m_initString;
    CWideString m_licence;
    uint32_t m_connectToExisting = 0;
    CWideString m_host;
    CWideString m_userName;
    CWideString m_password;
    CWideString m_domain;
    uint32_t m_reserved2 = 0;
};

// The lists that handlers return. Whether a list owns its elements is said by the operation that
// frees it.
using CWideStringList = std::vector<CWideString*>;
using CMethodInfoList = std::vector<CMethodInfo*>;
using CParamInfoList = std::vector<CParamInfo*>;
using CObjectInfoList = std::vector<CObjectInfo*>;
using CTypeDescList = std::vector<CTypeDesc*>;
using CAddObjectInfoList = std::vector<CAddObjectInfo*>;
using CPointerList = std::vector<void*>;

class CMetaObjectHandlerInfo;

// One native object of one handler kind. Calling order: LoadType (or CreateObject) before any
// description or call; BeginInvoke, SetArguments, SetReturnType, Invoke, GetOutArgument(s),
// EndInvoke; BeginEnumeration, NextElement / SkipElements / GetElementCount, EndEnumeration.
// A handler object is used by one thread at a time.
class CMetaObjectHandler {
public:
    CMetaObjectHandler() = default;
    CMetaObjectHandler(const CMetaObjectHandler&) = delete;
    CMetaObjectHandler& operator=(const CMetaObjectHandler&) = delete;
    virtual ~CMetaObjectHandler();

    // Creates the native instance. creationData is a handler-defined record (or null).
    virtual uint32_t CreateObject(const char* identity, void* creationData) = 0;
    virtual uint32_t AddRef() = 0;
    // kMetaObjLastReleased when the last reference went.
    virtual uint32_t Release() = 0;
    virtual void* GetNativeObject() = 0;
    virtual void FreeObjectInfo(CObjectInfo* info) = 0;
    // The list-freeing operations delete the list, not its elements.
    virtual void FreeObjectInfoList(CObjectInfoList* list) = 0;
    virtual void FreeMethodInfo(CMethodInfo* info) = 0;
    virtual void FreeMethodInfoList(CMethodInfoList* list) = 0;
    virtual void FreeParamInfo(CParamInfo* info) = 0;
    virtual void FreeParamInfoList(CParamInfoList* list) = 0;
    virtual void FreeItem(CMetaObjectItem* item) = 0;
    // Deletes the texts and the list.
    virtual void FreeTextList(CWideStringList* list) = 0;
    // Release; when the last reference went the handler deletes itself and answers
    // kMetaObjLastReleased, otherwise the code of Release.
    virtual uint32_t ReleaseObject() = 0;
    virtual bool IsTypeAvailable(const char* identity) = 0;
    virtual uint32_t LoadTypeFrom(const char* identity, uint32_t source) = 0;
    virtual uint32_t LoadType(const char* identity) = 0;
    virtual uint32_t UnloadType() = 0;
    // A new list of method identifiers (freed with FreeTextList).
    virtual uint32_t GetMethodList(CWideStringList** list) = 0;
    // The count, or a code when no type is loaded.
    virtual uint32_t GetMethodCount() = 0;
    virtual uint32_t GetMethodInfo(const CWideString& methodId, uint32_t mask, CMethodInfo** info,
                                   uint32_t userData) = 0;
    virtual uint32_t GetParamInfo(const CWideString& methodId, uint32_t index, uint32_t mask,
                                  CParamInfo** info, uint32_t userData) = 0;
    virtual uint32_t GetObjectInfo(CObjectInfo** info, const char* identity,
                                   bool withProperties) = 0;
    // The method name of an identifier; kind and flag are handler-defined.
    virtual uint32_t ParseMethodId(const CWideString& methodId, CWideString& name, uint32_t* kind,
                                   uint32_t flag) = 0;
    // The identifier of the method that fits a name, a handler-defined kind and (in the
    // plug-ins) the argument types.
    virtual uint32_t MakeMethodId(CWideString& methodId, const CWideString& name, uint32_t kind,
                                  const CTypeDescList* argumentTypes, uint32_t reserved) = 0;
    // The handler's native type text for a type keyword.
    virtual uint32_t MapNativeType(const CWideString& keyword, CWideString& nativeName,
                                   uint32_t byReference) = 0;
    virtual uint32_t BeginInvoke(const CWideString& methodId) = 0;
    // The items stay the caller's; kMetaObjCountMismatch when their number differs from the
    // method's parameter count.
    virtual uint32_t SetArguments(CItemList* arguments) = 0;
    virtual uint32_t SetReturnType(const CTypeDesc& type) = 0;
    virtual uint32_t Invoke(CMethodInvokeStatus* status, CMetaObjectItem** result) = 0;
    virtual uint32_t GetOutArgument(uint32_t index, CMetaObjectItem** item) = 0;
    // A new list of the argument items (freed with a list-freeing operation).
    virtual uint32_t GetOutArguments(CItemList** list) = 0;
    virtual uint32_t EndInvoke() = 0;
    virtual bool IsCollection() = 0;
    virtual uint32_t BeginEnumeration() = 0;
    virtual uint32_t ResetEnumeration() = 0;
    // Appends up to `count` elements to `items` (the taker owns them) and stores their number;
    // kMetaObjNotSupported at the end where the handler says so.
    virtual uint32_t NextElement(CItemList* items, uint32_t count, uint32_t* delivered) = 0;
    virtual uint32_t SkipElements(uint32_t count) = 0;
    virtual uint32_t GetElementCount(uint32_t* count) = 0;
    virtual uint32_t EndEnumeration() = 0;
    virtual const CWideString* GetLastErrorText() = 0;
    virtual HandlerModule GetHandlerModule() { return m_module; }
    // The host calls it right after receiving the object from a plug-in.
    virtual void SetHandlerModule(HandlerModule module) { m_module = module; }
    virtual CMetaObjectHandlerInfo* GetHandlerInfo() = 0;

protected:
    HandlerModule m_module = 0;
};

// A handler kind as a whole: names, icons, the add-objects dialog, scanning for objects.
class CMetaObjectHandlerInfo {
public:
    CMetaObjectHandlerInfo() = default;
    CMetaObjectHandlerInfo(const CMetaObjectHandlerInfo&) = delete;
    CMetaObjectHandlerInfo& operator=(const CMetaObjectHandlerInfo&) = delete;
    virtual ~CMetaObjectHandlerInfo();

    // Frees the object when it was allocated for the caller.
    virtual void Release() = 0;
    virtual const char* GetName() = 0;
    // Also the handler key of identities ("COM", "JAVABEAN", "ZCF").
    virtual const char* GetShortName() = 0;
    virtual const char* GetDescription() = 0;
    // "." for a built-in handler.
    virtual const char* GetModulePath() = 0;
    virtual const char* GetModuleDirectory() = 0;
    virtual HANDLE GetSmallIcon() = 0;
    virtual HANDLE GetLargeIcon() = 0;
    // Runs the kind's add-objects dialog; 1 when confirmed.
    virtual int32_t AddObjects(HANDLE parentWindow, CAddObjectInfoList* list) = 0;
    // Searches the paths (separated by ";") for objects.
    virtual int32_t ScanForObjects(const char* paths, CAddObjectInfoList* list) = 0;
    // 0 when the kind can work, -1 when not.
    virtual int32_t GetAvailability() = 0;
    virtual int32_t BrowseForObject(HANDLE parentWindow, CWideString* identity) = 0;
    virtual int32_t Unload() = 0;
    // Frees the list, not its elements.
    virtual void FreeList(CPointerList* list) = 0;
    // Frees the list and its elements, which are malloc blocks.
    virtual void FreeTextList(CPointerList* list) = 0;
    // Deletes each entry and the list.
    virtual void FreeAddObjectList(CAddObjectInfoList* list) = 0;
    virtual HandlerModule GetHandlerModule() { return m_module; }
    // The host calls it right after receiving the object from a plug-in.
    virtual void SetHandlerModule(HandlerModule module) { m_module = module; }
    virtual uint32_t SetClientData(uint32_t data) {
        m_clientData = data;
        return m_clientData;
    }
    // The mask AND the kind's capability bits.
    virtual uint32_t FilterCapabilities(uint32_t mask) = 0;

protected:
    HandlerModule m_module = 0;
    uint32_t m_clientData = 0;
};

}  // namespace MetaObj
