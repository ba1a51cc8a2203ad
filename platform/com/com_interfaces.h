#pragma once
// The COM interfaces of the studio's component runtime, as abstract classes whose virtual
// operations stand in the documented member order, with their interface identifiers. Objects are
// reference counted through IUnknown and never deleted through these types.

#include "platform/com/com_types.h"

// Defined once in the runtime, so modules refer to its copies: a constant defined in every module
// that uses it would keep a module from ever being unloaded.
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IDispatch;
extern const IID IID_ITypeInfo;
extern const IID IID_ITypeLib;
extern const IID IID_ITypeComp;
extern const IID IID_IEnumVARIANT;
extern const IID IID_IRecordInfo;
extern const IID IID_IEnumGUID;
extern const IID IID_ICatInformation;
extern const CLSID CLSID_StdComponentCategoriesMgr;
// The component category of classes that automation clients may create and call.
extern const GUID CATID_Programmable;

struct ITypeInfo;
struct ITypeLib;
struct ITypeComp;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};

struct ITypeInfo : IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR** attributes) = 0;
    virtual HRESULT GetTypeComp(ITypeComp** comp) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** description) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** description) = 0;
    // The member's name first, then its parameters' names.
    virtual HRESULT GetNames(MEMBERID member, BSTR* names, UINT maxNames, UINT* count) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* reference) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    virtual HRESULT Invoke(void* instance, MEMBERID member, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
    // MEMBERID_NIL asks for the type's own documentation. Any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString,
                                     DWORD* helpContext, BSTR* helpFile) = 0;
    virtual HRESULT GetDllEntry(MEMBERID member, INVOKEKIND kind, BSTR* dllName, BSTR* name,
                                WORD* ordinal) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** info) = 0;
    virtual HRESULT AddressOfMember(MEMBERID member, INVOKEKIND kind, void** address) = 0;
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT GetMops(MEMBERID member, BSTR* mops) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attributes) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* description) = 0;
    virtual void ReleaseVarDesc(VARDESC* description) = 0;
};

struct ITypeLib : IUnknown {
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** attributes) = 0;
    virtual HRESULT GetTypeComp(ITypeComp** comp) = 0;
    // Index -1 asks for the library's own documentation. Any out pointer may be null.
    virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    virtual HRESULT IsName(LPOLESTR name, ULONG hash, BOOL* found) = 0;
    virtual HRESULT FindName(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* members,
                             USHORT* found) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* attributes) = 0;
};

struct IEnumVARIANT : IUnknown {
    virtual HRESULT Next(ULONG count, VARIANT* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;
};

struct IEnumGUID : IUnknown {
    virtual HRESULT Next(ULONG count, GUID* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumGUID** copy) = 0;
};
using IEnumCLSID = IEnumGUID;
using IEnumCATID = IEnumGUID;

struct CATEGORYINFO;
struct IEnumCATEGORYINFO;

// The component-categories manager's questions. Categories are read from the class
// registrations ("Implemented Categories" and "Required Categories" under each class key).
struct ICatInformation : IUnknown {
    virtual HRESULT EnumCategories(LCID lcid, IEnumCATEGORYINFO** categories) = 0;
    virtual HRESULT GetCategoryDesc(REFGUID category, LCID lcid, LPOLESTR* description) = 0;
    // The classes that implement one or more of the implemented categories and require no
    // category outside the required ones (a required count of (ULONG)-1 does not check them).
    virtual HRESULT EnumClassesOfCategories(ULONG implementedCount, const GUID* implemented,
                                            ULONG requiredCount, const GUID* required,
                                            IEnumCLSID** classes) = 0;
    virtual HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implementedCount,
                                        const GUID* implemented, ULONG requiredCount,
                                        const GUID* required) = 0;
    virtual HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) = 0;
    virtual HRESULT EnumReqCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) = 0;
};

// A record type's fields by name, over records laid out as the type information says (field
// offsets and size). Fields are read and written as VARIANTs of the field's own type.
struct IRecordInfo : IUnknown {
    virtual HRESULT RecordInit(void* record) = 0;
    // Frees what the fields own (texts, references, variants) and zeroes them.
    virtual HRESULT RecordClear(void* record) = 0;
    virtual HRESULT RecordCopy(void* source, void* destination) = 0;
    virtual HRESULT GetGuid(GUID* guid) = 0;
    virtual HRESULT GetName(BSTR* name) = 0;
    virtual HRESULT GetSize(ULONG* size) = 0;
    virtual HRESULT GetTypeInfo(ITypeInfo** info) = 0;
    // A copy of the field's value (the caller clears it).
    virtual HRESULT GetField(void* record, LPCOLESTR name, VARIANT* value) = 0;
    virtual HRESULT GetFieldNoCopy(void* record, LPCOLESTR name, VARIANT* value,
                                   void** data) = 0;
    // The value converted to the field's type replaces what the field held.
    virtual HRESULT PutField(ULONG flags, void* record, LPCOLESTR name, VARIANT* value) = 0;
    virtual HRESULT PutFieldNoCopy(ULONG flags, void* record, LPCOLESTR name, VARIANT* value) = 0;
    // With names null, the number of fields in count; otherwise up to count names (the caller
    // frees them).
    virtual HRESULT GetFieldNames(ULONG* count, BSTR* names) = 0;
    virtual BOOL IsMatchingType(IRecordInfo* other) = 0;
    // A new zeroed record in memory of CoTaskMemAlloc; null when it cannot be made.
    virtual void* RecordCreate() = 0;
    virtual HRESULT RecordCreateCopy(void* source, void** copy) = 0;
    virtual HRESULT RecordDestroy(void* record) = 0;
};
