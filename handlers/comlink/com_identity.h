#pragma once
// The identity of a COM object ("COM://<ProgID or class id>?attributes") and what the registry
// and the type libraries say about its class: class identifier, ProgID, version, server file and
// kind, threading model, display name, type library and its registered versions.

#include <cstdint>
#include <string>
#include <vector>

#include "metaobj/identity.h"
#include "metaobj/wide_string.h"
#include "platform/com/com_interfaces.h"

// Server kinds of GetServer.
constexpr uint32_t kServerNone = 0;
constexpr uint32_t kServerInproc = 1;
constexpr uint32_t kServerLocal = 2;
constexpr uint32_t kServerService = 3;
constexpr uint32_t kServerRemote = 4;
constexpr uint32_t kServerInprocHandler = 5;

// A type-library version: major in the high 16 bits, minor in the low 16 bits.
constexpr uint32_t TypeLibVersion(uint32_t major, uint32_t minor) {
    return (major << 16) | (minor & 0xFFFF);
}

class CCOMIdentity : public CObjectIdentity {
public:
    CCOMIdentity() = default;
    // A full identity text or, with objectNameOnly, the object name of a "COM" identity.
    explicit CCOMIdentity(const char* text, bool objectNameOnly = false);
    // Handler "COM", the class identifier without braces as object name.
    explicit CCOMIdentity(const CLSID& clsid);

    // The object name has no "." and 36 characters.
    bool IsClassIdText() const;
    bool GetClassIdText(std::string& out, bool braces) const;
    bool GetClassId(CLSID* clsid) const;

    bool IsRegistered() const;
    bool IsProgrammable() const;
    bool GetClassVersion(std::string& out) const;
    bool GetVersionIndependentProgID(std::string& out) const;
    bool GetProgID(std::string& out) const;
    // The server path (or remote machine) and its kind (kServer*).
    bool GetServer(std::string& out, uint32_t* kind) const;
    bool GetThreadingModel(std::string& out) const;
    // With an interface identifier the interface's registered name; otherwise the class's user
    // type, else its key's default value, else its version-independent ProgID.
    bool GetDisplayName(CWideString& out, const IID* iid = nullptr) const;

    bool GetTypeLibId(std::string& out, bool braces, bool tryServer) const;
    bool GetInterfaceTypeLibId(const IID* iid, GUID* out) const;
    // HKEY_CLASSES_ROOT "TypeLib\{id}" of the class's type library; null when it does not open.
    HKEY OpenTypeLibKey() const;
    // Up to capacity registered versions in registry order; the number stored.
    int32_t GetTypeLibVersions(uint32_t* versions, int32_t capacity) const;
    // Name and file of a registered version (0: the first of 1.0 ... 9.0 that is registered).
    bool GetTypeLibInfo(uint32_t version, std::string& name, std::string& path) const;
    // The library of the class's server file; a version other than 0 must match. Any out
    // argument may be null.
    bool LoadTypeLibFromServer(uint32_t version, GUID* id, std::string* path,
                               std::string* name) const;
    // The type information of every dispatch interface that describes the class (the caller
    // releases each); the type-library hint, when not empty, names the library. The count.
    int32_t CollectInterfaceTypes(std::vector<ITypeInfo*>& out, const std::string& hint) const;
    // The other co-classes and dispatch interfaces of the class's library.
    int32_t CollectReferencedTypes(std::vector<ITypeInfo*>& out) const;
    bool HasDispatchInterface() const;

private:
    // The class's library: the hint's registered library, else the registered library of the
    // class, else the library of its server file.
    ITypeLib* LoadClassLibrary(const std::string& hint) const;
    // HKEY_CLASSES_ROOT "CLSID\{class}" or a subkey of it; null when it does not open.
    HKEY OpenClassKey(const char* subkey) const;
    bool ReadClassValue(const char* subkey, size_t size, std::string& out) const;
};

// A class identifier text (38 characters with "{", or 36 without ".") or a ProgID.
bool ParseClassText(const char* text, CLSID* clsid);
// The braced text of a class identifier.
bool ClassIdToText(const CLSID& clsid, std::string& out);
// The full identity text of a class ("COM://" and the identifier without braces).
bool ClassIdToIdentityText(const CLSID& clsid, std::string& out);
// The registered library of the identifier (braces optional) of the highest registered version.
ITypeLib* LoadRegisteredTypeLib(const char* id);
// The texts of GUIDs in braces, and back.
std::string GuidText(const GUID& guid);
bool GuidFromText(const std::string& text, GUID* guid);
