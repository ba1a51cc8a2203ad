#pragma once
// The studio's component runtime: the COM and OLE Automation calls the studio, its plug-ins and
// its in-process servers make, on Linux. One copy per process (a shared library), so every
// module sees the same class registrations, loaded servers and thread states.
//
// Classes are registered in the registry layer's HKEY_CLASSES_ROOT as on Windows: a ProgID key
// with a "CLSID" subkey, and "CLSID\{...}" with "InprocServer32" naming the absolute path of a
// shared library that exports DllGetClassObject (and DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer). Only in-process servers exist: executable servers, remote activation,
// monikers and the running-object table fail with the codes their callers already handle.
//
// Type information has no file format here: a server builds its type library in code
// (platform/com/type_lib_builder.h) and hands it out through its export DllGetTypeLib;
// LoadTypeLib and LoadRegTypeLib reach it through that export. A server module stays loaded
// while objects or type information it served are alive.
//
// Calls are made directly on the calling thread: there is no marshalling between apartments.

#include <string>

#include "platform/com/com_interfaces.h"
#include "platform/com/com_types.h"

// The exports of an in-process server module.
extern "C" {
using DllGetClassObjectCall = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using DllCanUnloadNowCall = HRESULT (*)();
using DllRegisterServerCall = HRESULT (*)();
using DllUnregisterServerCall = HRESULT (*)();
// The module's type library of the index (1 for the first); TYPE_E_ELEMENTNOTFOUND past the end.
using DllGetTypeLibCall = HRESULT (*)(UINT index, ITypeLib** library);
}

// ---- Identity texts (guid.cpp) ----

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case) with its NUL: 39 characters; 0 when the
// buffer is smaller.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// The braced text in memory of CoTaskMemAlloc.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// A braced GUID text (hexadecimal digits of either case); any other text is tried as a ProgID.
// CO_E_CLASSSTRING when it is neither.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// A braced GUID text only; E_INVALIDARG otherwise.
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

void* CoTaskMemAlloc(SIZE_T size);
void* CoTaskMemRealloc(void* block, SIZE_T size);
void CoTaskMemFree(void* block);

// ---- Class registrations (class_registry.cpp) ----

// HKCR\<ProgID>\CLSID, else the class of the ProgID its "CurVer" names. CO_E_CLASSSTRING for
// an unknown ProgID.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// HKCR\CLSID\{...}\ProgID. REGDB_E_CLASSNOTREG when the class or its ProgID is missing.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
// USERCLASSTYPE_FULL: the class key's default value; SHORT and APPNAME: "AuxUserType\2" and
// "\3", else the full name. REGDB_E_CLASSNOTREG / REGDB_E_READREGDB when there is none.
HRESULT OleRegGetUserType(REFCLSID clsid, DWORD form, LPOLESTR* userType);

// ---- Apartments and activation (activation.cpp) ----

// Per thread, counted: S_OK on the first call of a thread, S_FALSE on a further call in the same
// mode, RPC_E_CHANGED_MODE in the other mode (the count is not raised then).
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD mode);
void CoUninitialize();
// An in-process server's class object. CO_E_NOTINITIALIZED on a thread without CoInitialize(Ex);
// REGDB_E_CLASSNOTREG without a registration; CO_E_DLLNOTFOUND when the module does not load;
// CO_E_ERRORINDLL without the export; CLASS_E_CLASSNOTAVAILABLE for a context without the
// in-process server, for server information and for an executable or remote server only.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID riid,
                         void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object);
// Unloads the server modules whose DllCanUnloadNow answers S_OK and that nothing else holds.
void CoFreeUnusedLibraries();
// No monikers here: MK_E_SYNTAX for an empty name, MK_E_UNAVAILABLE otherwise.
HRESULT CoGetObject(LPCWSTR name, BIND_OPTS* options, REFIID riid, void** object);
// No running-object table here: MK_E_UNAVAILABLE.
HRESULT GetActiveObject(REFCLSID clsid, void* reserved, IUnknown** object);

// ---- Strings (bstr.cpp) ----

BSTR SysAllocString(LPCOLESTR text);
// `length` characters of `text` (uninitialised when text is null) and a NUL.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
INT SysReAllocString(BSTR* string, LPCOLESTR text);
INT SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length);
void SysFreeString(BSTR string);
UINT SysStringLen(BSTR string);
UINT SysStringByteLen(BSTR string);

// ---- Variants (variant.cpp) ----

void VariantInit(VARIANTARG* variant);
// Frees what the variant owns (BSTR, interface reference, safe array, record) and empties it.
HRESULT VariantClear(VARIANTARG* variant);
HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source);
// As VariantCopy, reading through VT_BYREF.
HRESULT VariantCopyInd(VARIANT* destination, const VARIANTARG* source);
// Texts are read and written in the invariant form of the Var* conversions below.
HRESULT VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT flags,
                          VARTYPE type);
HRESULT VariantChangeTypeEx(VARIANTARG* destination, const VARIANTARG* source, LCID lcid,
                            USHORT flags, VARTYPE type);

// ---- Safe arrays (safe_array.cpp) ----

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
// Dimensions count from 1.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
// indices[0] is the first dimension's index. BSTR, VARIANT and interface elements are copied
// in (put) and out (get); the caller owns what it gets.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);

// ---- Conversions (conversions.cpp) ----
//
// Currency and date texts have one invariant form whatever the locale and flags ask, so a value
// survives a round trip through text: currency "-1234.5678" (a '.' decimal point, no grouping,
// trailing zeros of the fraction dropped, at least one digit before the point); dates
// "YYYY-MM-DD", with " HH:MM:SS" when the time of day is not midnight (VAR_DATEVALUEONLY
// drops it, VAR_TIMEVALUEONLY gives the time alone). The parsers take these forms and the
// invariant "M/D/YYYY [H:MM[:SS]]"; DATE is days from 1899-12-30, its fraction the time of day.

HRESULT VarCyFromStr(LPCOLESTR text, LCID lcid, ULONG flags, CY* out);
HRESULT VarCyFromR8(DOUBLE value, CY* out);
HRESULT VarR8FromCy(CY value, DOUBLE* out);
HRESULT VarDateFromStr(LPCOLESTR text, LCID lcid, ULONG flags, DATE* out);
HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromI1(CHAR value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUI1(BYTE value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromI2(SHORT value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUI2(USHORT value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromI4(LONG value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUI4(ULONG value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromI8(LONGLONG value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUI8(ULONGLONG value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromInt(INT value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUInt(UINT value, LCID lcid, ULONG flags, BSTR* out);
// The shortest text that reads back as the same value, with '.' as the decimal point.
HRESULT VarBstrFromR4(FLOAT value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromR8(DOUBLE value, LCID lcid, ULONG flags, BSTR* out);
// "True" / "False".
HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID lcid, ULONG flags, BSTR* out);

// ---- Type libraries (type_lib.cpp) ----

// `path` names a server module (an absolute path), optionally followed by "\N" for its N-th
// library (the first without). TYPE_E_CANTLOADLIBRARY when the module does not load or serves
// no library.
HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** library);
// HKCR\TypeLib\{id}\<major>.<minor> (hexadecimal) \<lcid in hexadecimal>\win32 names the module
// path; the locale falls back to its primary language and then to 0. TYPE_E_LIBNOTREGISTERED
// when no registration fits.
HRESULT LoadRegTypeLib(REFGUID id, WORD major, WORD minor, LCID lcid, ITypeLib** library);
// Writes the registration LoadRegTypeLib reads (the version's default value is the library's
// name; its locale folder is that of the library's attributes) and, for each dispatch or dual
// interface, HKCR\Interface\{iid} with its name and "TypeLib".
HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDirectory);
HRESULT UnRegisterTypeLib(REFGUID id, WORD major, WORD minor, LCID lcid, SYSKIND syskind);

// ---- Records (record_info.cpp) ----

// The record information of a TKIND_RECORD type. Fields of the automation types (integers,
// reals, currency, dates, texts, Booleans, errors, interfaces, variants) can be read and written;
// other fields keep their bytes. TYPE_E_WRONGTYPEKIND for any other kind of type.
HRESULT GetRecordInfoFromTypeInfo(ITypeInfo* info, IRecordInfo** recordInfo);

namespace corvane::com {

// The studio's narrow texts (Windows-1252) to UTF-16 and back; a character without a
// Windows-1252 byte becomes '?'.
std::u16string WideFromNarrow(const char* text);
std::string NarrowFromWide(const char16_t* text);

}  // namespace corvane::com
