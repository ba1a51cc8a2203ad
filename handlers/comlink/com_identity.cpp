/*
 * Answers questions about a COM class by turning the identity's object name into a class
 * identifier and reading the matching keys under HKEY_CLASSES_ROOT. GetClassIdText does that first
 * step; OpenClassKey builds the registry path from it, and ReadClassValue and GetServer read
 * through that key. The type-library methods start from GetTypeLibId or LoadClassLibrary, which
 * combine registry entries, the identity's "TypeLib" attribute and the server file itself. No
 * result is kept in the object, so a repeated query reads the registry or loads the library again.
 * Registry keys, libraries and type information handed to a caller are the caller's to close or
 * release.
 */
#include "handlers/comlink/com_identity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "handlers/comlink/comlink_module.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"

namespace {

constexpr size_t kPathSize = 260;
// Counts every subkey enumerated, so subkeys that are not locale numbers use up the limit too.
constexpr int32_t kMaxLocaleKeys = 40;

std::u16string Wide(const std::string& text) {
    return corvane::com::WideFromNarrow(text.c_str());
}

// A null text becomes an empty string, which matters for a BSTR, where null is a legal form of the
// empty string.
std::string Narrow(const char16_t* text) {
    return text != nullptr ? corvane::com::NarrowFromWide(text) : std::string();
}

// Each brace is removed independently of the other, so a text with only one of them is also
// reduced to its bare form.
std::string WithoutBraces(const std::string& text) {
    std::string result = text;
    if (!result.empty() && result.front() == '{') {
        result.erase(0, 1);
    }
    if (!result.empty() && result.back() == '}') {
        result.pop_back();
    }
    return result;
}

// Strips before adding, so a text that already has braces does not get a second pair: "{X}" and
// "X" both give "{X}" with braces set and "X" without.
std::string Braced(const std::string& text, bool braces) {
    const std::string bare = WithoutBraces(text);
    return braces ? "{" + bare + "}" : bare;
}

// The default value of a subkey ("" for the key itself); false when it cannot be read.
bool ReadDefault(HKEY key, const std::string& subkey, size_t size, std::string& out) {
    // The buffer is zero-filled and the result is taken as a C string, so out ends at the first
    // terminator instead of carrying the padding. A value longer than size makes the query fail
    // and leaves out unchanged; a true result can still be an empty text, which callers test for.
    std::string buffer(size, '\0');
    LONG length = static_cast<LONG>(size);
    if (RegQueryValueA(key, subkey.c_str(), buffer.data(), &length) != ERROR_SUCCESS) {
        return false;
    }
    out = buffer.c_str();
    return true;
}

bool ReadNamed(HKEY key, const char* name, size_t size, std::string& out) {
    std::string buffer(size, '\0');
    // One byte is held back because registry strings need not be stored with a terminator; the
    // last zero of the buffer then ends the text.
    DWORD length = static_cast<DWORD>(size - 1);
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.data()),
                         &length) != ERROR_SUCCESS) {
        return false;
    }
    out = buffer.c_str();
    return true;
}

// A value of a server subkey. An expandable value is the form that the server reads report as
// ERROR_INVALID_DATA; its environment variables are expanded and the result taken as the value.
bool ReadServerValue(HKEY classKey, const char* subkey, const char* name, std::string& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(classKey, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    // A null name reads the subkey's default value, which is where the server path stands. The
    // length again leaves room for a terminator.
    char buffer[kPathSize] = {};
    DWORD length = sizeof buffer - 1;
    DWORD type = REG_NONE;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &length);
    // Closed before the result is judged, so the failure return below does not leak the key.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    if (type == REG_EXPAND_SZ) {
        char expanded[kPathSize] = {};
        // The function returns the size it needs, so a number above the buffer size means the
        // expanded text did not fit and must not be used.
        if (ExpandEnvironmentStringsA(buffer, expanded, sizeof expanded) > sizeof expanded) {
            return false;
        }
        out = expanded;
    } else {
        out = buffer;
    }
    return true;
}

// A version key name, "%x.%x" (hexadecimal) unless decimal is asked for.
bool ParseVersion(const char* text, bool decimal, uint32_t* major, uint32_t* minor) {
    unsigned int high = 0;
    unsigned int low = 0;
    // Both numbers must be present: "1.0" is accepted, "1" or "FLAGS" is not. The outputs are
    // written only on success, so a caller's earlier values survive a failed parse.
    if (std::sscanf(text, decimal ? "%u.%u" : "%x.%x", &high, &low) != 2) {
        return false;
    }
    *major = high;
    *minor = low;
    return true;
}

// The reverse of ParseVersion in its hexadecimal form: 0x0001000A has major 1 and minor 10 and
// gives "1.a". The text must match the registry key name, since it is used as a path below the
// library key.
std::string VersionText(uint32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%x.%x", version >> 16, version & 0xFFFF);
    return text;
}

// The end pointer separates "no digits at all" from a real zero; both are refused. "1033" passes,
// while "FLAGS" and "HELPDIR", which are registered beside the locale folders, do not.
bool IsNonZeroDecimal(const char* name) {
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    return end != name && value != 0;
}

// The file of a registered library version: its locale folder 409, 9 or 0, else the first of its
// subkeys whose name is a non-zero decimal number.
bool FindLibraryFile(HKEY libraryKey, const std::string& versionText, std::string& path) {
    // The order is the preference, and an entry with an empty path counts as absent, so the search
    // goes on to the next locale.
    for (const char* locale : {"409", "9", "0"}) {
        if (ReadDefault(libraryKey, versionText + "\\" + locale + "\\win32", kPathSize, path) &&
            !path.empty()) {
            return true;
        }
    }
    HKEY versionKey = nullptr;
    if (RegOpenKeyExA(libraryKey, versionText.c_str(), 0, KEY_READ, &versionKey) != ERROR_SUCCESS) {
        return false;
    }
    bool found = false;
    char locale[256];
    for (DWORD index = 0; index < kMaxLocaleKeys && !found &&
                          RegEnumKeyA(versionKey, index, locale, sizeof locale) == ERROR_SUCCESS;
         ++index) {
        // The && chain reads the path only for numeric names, and the loop stops at the first one
        // with a file. The name "0" needs no second look because the fixed list above has tried
        // it.
        found = IsNonZeroDecimal(locale) &&
                ReadDefault(libraryKey, versionText + "\\" + locale + "\\win32", kPathSize, path) &&
                !path.empty();
    }
    RegCloseKey(versionKey);
    return found;
}

// The attributes belong to the type information and are invalid after ReleaseTypeAttr, so both
// fields are copied out first. On failure guid and kind keep the values the caller gave them.
bool ClassIdOf(ITypeInfo* info, GUID* guid, TYPEKIND* kind) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes))) {
        return false;
    }
    *guid = attributes->guid;
    *kind = attributes->typekind;
    info->ReleaseTypeAttr(attributes);
    return true;
}

// The type information an implemented-type reference of a co-class leads to; null when none.
ITypeInfo* ImplementedType(ITypeInfo* coClass, UINT index) {
    // Takes two steps: the index gives a reference handle, and the handle gives the type
    // information. The caller must release the returned pointer.
    HREFTYPE reference = 0;
    ITypeInfo* implemented = nullptr;
    if (FAILED(coClass->GetRefTypeOfImplType(index, &reference)) ||
        FAILED(coClass->GetRefTypeInfo(reference, &implemented))) {
        return nullptr;
    }
    return implemented;
}

// A failed read counts as no implemented types, so the callers' loops simply do not run.
WORD ImplTypeCount(ITypeInfo* info) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes))) {
        return 0;
    }
    const WORD count = attributes->cImplTypes;
    info->ReleaseTypeAttr(attributes);
    return count;
}

}  // namespace

std::string GuidText(const GUID& guid) {
    // The braced form has 38 characters and needs 39 with its terminator, so 40 is enough.
    // StringFromGUID2 returns 0 on failure, which becomes an empty text.
    OLECHAR text[40] = {};
    return StringFromGUID2(guid, text, 40) > 0 ? Narrow(text) : std::string();
}

// Braces are normalised first because CLSIDFromString expects them, so callers may pass either
// form.
bool GuidFromText(const std::string& text, GUID* guid) {
    return SUCCEEDED(CLSIDFromString(Wide(Braced(text, true)).c_str(), guid));
}

CCOMIdentity::CCOMIdentity(const char* text, bool objectNameOnly) {
    if (objectNameOnly) {
        SetHandlerName(comlink::kHandlerKey);
        SetObjectName(text);
    } else {
        AssignText(text);
    }
}

// The braces must go: IsClassIdText recognises the 36-character form, and a braced name of 38
// characters would be looked up as a ProgID instead.
CCOMIdentity::CCOMIdentity(const CLSID& clsid)
    : CObjectIdentity(comlink::kHandlerKey, WithoutBraces(GuidText(clsid)).c_str()) {}

bool CCOMIdentity::IsClassIdText() const {
    const std::string& name = GetObjectName();
    // Without braces a class identifier has 32 digits and 4 hyphens, hence 36. Only the shape is
    // tested; whether the digits are valid shows later, when CLSIDFromString parses them.
    return name.size() == 36 && name.find('.') == std::string::npos;
}

// A name that already is a class identifier is returned without a registry lookup, so success does
// not mean that the class is registered. Any other name is resolved as a ProgID and fails when
// that lookup does.
bool CCOMIdentity::GetClassIdText(std::string& out, bool braces) const {
    if (IsClassIdText()) {
        out = Braced(GetObjectName(), braces);
        return true;
    }
    CLSID clsid{};
    if (GetObjectName().empty() || FAILED(CLSIDFromProgID(Wide(GetObjectName()).c_str(), &clsid))) {
        return false;
    }
    out = Braced(GuidText(clsid), braces);
    return true;
}

// Asks for the braced form because the text goes straight into CLSIDFromString.
bool CCOMIdentity::GetClassId(CLSID* clsid) const {
    std::string text;
    return GetClassIdText(text, true) && SUCCEEDED(CLSIDFromString(Wide(text).c_str(), clsid));
}

// An empty subkey reads the default value of the class key itself. The output changes only when
// the read succeeds, so callers can preset a fallback.
bool CCOMIdentity::ReadClassValue(const char* subkey, size_t size, std::string& out) const {
    HKEY key = OpenClassKey("");
    if (key == nullptr) {
        return false;
    }
    std::string value;
    const bool read = ReadDefault(key, subkey, size, value);
    RegCloseKey(key);
    if (read) {
        out = value;
    }
    return read;
}

// Null covers both a name that does not resolve to a class and a key that does not open. The key
// is opened for reading only, and the caller must close it.
HKEY CCOMIdentity::OpenClassKey(const char* subkey) const {
    std::string classId;
    HKEY key = nullptr;
    if (!GetClassIdText(classId, true)) {
        return nullptr;
    }
    std::string path = "CLSID\\" + classId;
    if (*subkey != '\0') {
        path += std::string("\\") + subkey;
    }
    return RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS
               ? key
               : nullptr;
}

bool CCOMIdentity::IsRegistered() const {
    HKEY key = OpenClassKey("");
    if (key == nullptr) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// The mere presence of the subkey is the answer; its value is not read.
bool CCOMIdentity::IsProgrammable() const {
    HKEY key = OpenClassKey("Programmable");
    if (key == nullptr) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

bool CCOMIdentity::GetClassVersion(std::string& out) const {
    return ReadClassValue("Version", 50, out);
}

bool CCOMIdentity::GetVersionIndependentProgID(std::string& out) const {
    return ReadClassValue("VersionIndependentProgID", 100, out);
}

bool CCOMIdentity::GetProgID(std::string& out) const {
    // A dot marks the object name as a ProgID, which is returned as it stands without checking the
    // registry.
    if (GetObjectName().find('.') != std::string::npos) {
        out = GetObjectName();
        return true;
    }
    CLSID clsid{};
    LPOLESTR progId = nullptr;
    if (!GetClassId(&clsid) || FAILED(ProgIDFromCLSID(clsid, &progId))) {
        return false;
    }
    out = Narrow(progId);
    // ProgIDFromCLSID allocates the text with the COM task allocator, so it has to be freed here
    // once it has been copied.
    CoTaskMemFree(progId);
    return true;
}

// On failure neither output is written, so callers set the kind to kServerNone beforehand. For
// kServerRemote the text is a machine name, not a file, and must not be passed to LoadTypeLib.
bool CCOMIdentity::GetServer(std::string& out, uint32_t* kind) const {
    static const struct {
        const char* subkey;
        uint32_t kind;
    } kServerKeys[] = {{"InprocServer32", kServerInproc},
                       {"InprocHandler32", kServerInprocHandler},
                       {"LocalService", kServerService},
                       {"LocalServer32", kServerLocal}};
    HKEY key = OpenClassKey("");
    if (key == nullptr) {
        return false;
    }
    bool found = false;
    // Table order is priority: a class with both "InprocServer32" and "LocalServer32" is reported
    // as in-process. A subkey with an empty path is passed over.
    for (const auto& server : kServerKeys) {
        std::string path;
        if (ReadServerValue(key, server.subkey, nullptr, path) && !path.empty()) {
            out = path;
            *kind = server.kind;
            found = true;
            break;
        }
    }
    std::string appId;
    // The remote machine is looked up only when no server subkey gave a path, so a local
    // registration wins over a remote one.
    if (!found && ReadNamed(key, "AppID", kPathSize, appId) && !appId.empty()) {
        HKEY appKey = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("AppID\\" + appId).c_str(), 0, KEY_READ, &appKey) ==
            ERROR_SUCCESS) {
            std::string machine;
            if (ReadNamed(appKey, "RemoteServerName", kPathSize, machine) && !machine.empty()) {
                out = machine;
                *kind = kServerRemote;
                found = true;
            }
            RegCloseKey(appKey);
        }
    }
    RegCloseKey(key);
    return found;
}

bool CCOMIdentity::GetThreadingModel(std::string& out) const {
    std::string path;
    uint32_t kind = kServerNone;
    // The threading model is read only for in-process and local servers; the other kinds return
    // false even if their subkey holds such a value.
    if (!GetServer(path, &kind) || (kind != kServerInproc && kind != kServerLocal)) {
        return false;
    }
    HKEY key = OpenClassKey("");
    if (key == nullptr) {
        return false;
    }
    const bool read = ReadServerValue(
        key, kind == kServerInproc ? "InprocServer32" : "LocalServer32", "ThreadingModel", out);
    RegCloseKey(key);
    return read;
}

bool CCOMIdentity::GetDisplayName(CWideString& out, const IID* iid) const {
    std::string name;
    // With an interface identifier there is no fallback: a missing or empty registered name ends
    // in false, and the class is not consulted.
    if (iid != nullptr) {
        if (!ReadDefault(HKEY_CLASSES_ROOT, "Interface\\" + GuidText(*iid), kPathSize, name) ||
            name.empty()) {
            return false;
        }
        out = CWideString(name.c_str());
        return true;
    }
    CLSID clsid{};
    LPOLESTR userType = nullptr;
    if (GetClassId(&clsid) && SUCCEEDED(OleRegGetUserType(clsid, USERCLASSTYPE_FULL, &userType))) {
        name = Narrow(userType);
        CoTaskMemFree(userType);
    }
    // The sources are tried until one leaves a non-empty name. Their return values are ignored
    // because a successful read can still yield an empty text.
    if (name.empty()) {
        ReadClassValue("", kPathSize, name);
    }
    if (name.empty()) {
        GetVersionIndependentProgID(name);
    }
    if (name.empty()) {
        return false;
    }
    out = CWideString(name.c_str());
    return true;
}

// The registry entry of the class comes first, then the identity's own "TypeLib" attribute. Only
// with tryServer is the server file loaded to read the identifier from it, which is the costly
// step.
bool CCOMIdentity::GetTypeLibId(std::string& out, bool braces, bool tryServer) const {
    std::string id;
    ReadClassValue("TypeLib", 128, id);
    if (id.empty()) {
        id = GetAttribute("TypeLib");
    }
    GUID libraryId{};
    if (id.empty() && tryServer && LoadTypeLibFromServer(0, &libraryId, nullptr, nullptr)) {
        id = GuidText(libraryId);
    }
    if (id.empty()) {
        return false;
    }
    out = Braced(id, braces);
    return true;
}

bool CCOMIdentity::GetInterfaceTypeLibId(const IID* iid, GUID* out) const {
    std::string id;
    if (iid != nullptr) {
        // The interface's text is used as registered, while the class branch below requests braces
        // for CLSIDFromString.
        if (!ReadDefault(HKEY_CLASSES_ROOT, "Interface\\" + GuidText(*iid) + "\\TypeLib", 1024,
                         id)) {
            return false;
        }
    } else if (!GetTypeLibId(id, true, true)) {
        return false;
    }
    return !id.empty() && SUCCEEDED(CLSIDFromString(Wide(id).c_str(), out));
}

HKEY CCOMIdentity::OpenTypeLibKey() const {
    std::string id;
    HKEY key = nullptr;
    // The server file is deliberately left out here (tryServer is false); GetTypeLibInfo turns to
    // it itself when this key does not open.
    if (!GetTypeLibId(id, true, false) ||
        RegOpenKeyExA(HKEY_CLASSES_ROOT, ("TypeLib\\" + id).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

int32_t CCOMIdentity::GetTypeLibVersions(uint32_t* versions, int32_t capacity) const {
    HKEY key = OpenTypeLibKey();
    if (key == nullptr) {
        return 0;
    }
    int32_t count = 0;
    char name[256];
    for (DWORD index = 0;
         count < capacity && RegEnumKeyA(key, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
        uint32_t major = 0;
        uint32_t minor = 0;
        // Subkeys that are not version numbers are skipped and take no place in the array. A key
        // "2.a" is stored as 0x0002000A, major 2 and minor 10.
        if (ParseVersion(name, false, &major, &minor)) {
            versions[count++] = TypeLibVersion(major, minor);
        }
    }
    RegCloseKey(key);
    return count;
}

bool CCOMIdentity::GetTypeLibInfo(uint32_t version, std::string& name, std::string& path) const {
    HKEY key = OpenTypeLibKey();
    if (key == nullptr) {
        // Without a registered library the server file answers, and its own version must match
        // unless version is 0. Once the key opens, the server file is not tried, even if the
        // requested version is missing.
        return LoadTypeLibFromServer(version, nullptr, &path, &name);
    }
    bool found = false;
    if (version == 0) {
        // Each round calls this method with a non-zero version, 0x00010000 for 1.0 up to
        // 0x00090000 for 9.0, so the recursion goes one level deep.
        for (uint32_t major = 1; major <= 9 && !found; ++major) {
            found = GetTypeLibInfo(TypeLibVersion(major, 0), name, path);
        }
    } else {
        const std::string versionText = VersionText(version);
        // Name and file must both be found. The name may already be written when the file search
        // fails, so use the outputs only after a true result.
        found = ReadDefault(key, versionText, 128, name) && FindLibraryFile(key, versionText, path);
    }
    RegCloseKey(key);
    return found;
}

bool CCOMIdentity::LoadTypeLibFromServer(uint32_t version, GUID* id, std::string* path,
                                         std::string* name) const {
    std::string server;
    uint32_t kind = kServerNone;
    // A remote server's text names a machine, so there is no file to load.
    if (!GetServer(server, &kind) || kind == kServerRemote) {
        return false;
    }
    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLib(Wide(server).c_str(), &library))) {
        return false;
    }
    TLIBATTR* attributes = nullptr;
    bool loaded = SUCCEEDED(library->GetLibAttr(&attributes));
    if (loaded) {
        // Version 0 accepts whatever the file holds; otherwise major and minor are packed and
        // compared, so a request for 1.0 (0x00010000) refuses a file of version 1.1 (0x00010001).
        loaded = version == 0 ||
                 TypeLibVersion(attributes->wMajorVerNum, attributes->wMinorVerNum) == version;
        if (loaded && id != nullptr) {
            *id = attributes->guid;
        }
        library->ReleaseTLibAttr(attributes);
    }
    BSTR libraryName = nullptr;
    // Index -1 asks for the documentation of the library itself rather than of one of its types. A
    // failure here leaves name unchanged but does not turn the result into false.
    if (loaded && name != nullptr &&
        SUCCEEDED(library->GetDocumentation(-1, &libraryName, nullptr, nullptr, nullptr))) {
        *name = Narrow(libraryName);
        SysFreeString(libraryName);
    }
    if (loaded && path != nullptr) {
        *path = server;
    }
    library->Release();
    return loaded;
}

// A non-empty hint decides alone: if its library does not load, the result is null and no other
// source is tried. The caller releases the library.
ITypeLib* CCOMIdentity::LoadClassLibrary(const std::string& hint) const {
    if (!hint.empty()) {
        return LoadRegisteredTypeLib(hint.c_str());
    }
    GUID id{};
    if (GetInterfaceTypeLibId(nullptr, &id)) {
        return LoadRegisteredTypeLib(GuidText(id).c_str());
    }
    std::string server;
    uint32_t kind = kServerNone;
    ITypeLib* library = nullptr;
    if (GetServer(server, &kind) && kind != kServerRemote &&
        SUCCEEDED(LoadTypeLib(Wide(server).c_str(), &library))) {
        return library;
    }
    return nullptr;
}

int32_t CCOMIdentity::CollectInterfaceTypes(std::vector<ITypeInfo*>& out,
                                            const std::string& hint) const {
    CLSID clsid{};
    if (!GetClassId(&clsid)) {
        return 0;
    }
    ITypeLib* library = LoadClassLibrary(hint);
    if (library == nullptr) {
        return 0;
    }
    const UINT count = library->GetTypeInfoCount();
    for (UINT index = 0; index < count; ++index) {
        ITypeInfo* info = nullptr;
        GUID guid{};
        TYPEKIND kind = TKIND_MAX;
        if (FAILED(library->GetTypeInfo(index, &info))) {
            continue;
        }
        // Matches on the class identifier, so either the co-class itself or a dispatch interface
        // carrying the same identifier is picked up.
        if (ClassIdOf(info, &guid, &kind) && guid == clsid) {
            if (kind == TKIND_COCLASS) {
                const WORD implemented = ImplTypeCount(info);
                for (UINT i = 0; i < implemented; ++i) {
                    if (ITypeInfo* type = ImplementedType(info, i)) {
                        // The reference obtained by ImplementedType passes to the vector; info,
                        // the co-class, is still released below.
                        out.push_back(type);
                    }
                }
            } else if (kind == TKIND_DISPATCH) {
                out.push_back(info);
                // Skips the Release below because the reference to info now belongs to the vector.
                continue;
            }
        }
        info->Release();
    }
    library->Release();
    // This is the size of the whole vector, so entries the caller had in it before are counted as
    // well.
    return static_cast<int32_t>(out.size());
}

int32_t CCOMIdentity::CollectReferencedTypes(std::vector<ITypeInfo*>& out) const {
    CLSID clsid{};
    if (!GetClassId(&clsid)) {
        return 0;
    }
    ITypeLib* library = LoadClassLibrary(GetAttribute("TypeLib"));
    if (library == nullptr) {
        return 0;
    }
    // The class's default interface is not a further object.
    GUID defaultInterface = GUID_NULL;
    ITypeInfo* coClass = nullptr;
    if (SUCCEEDED(library->GetTypeInfoOfGuid(clsid, &coClass))) {
        const WORD implemented = ImplTypeCount(coClass);
        for (UINT i = 0; i < implemented; ++i) {
            INT flags = 0;
            ITypeInfo* type = nullptr;
            // The flag is tested before the type is fetched, so only the default interface is
            // loaded. If none is found, defaultInterface stays GUID_NULL and the filter below
            // excludes no interface with a real identifier.
            if (SUCCEEDED(coClass->GetImplTypeFlags(i, &flags)) &&
                (flags & IMPLTYPEFLAG_FDEFAULT) != 0 && (type = ImplementedType(coClass, i))) {
                TYPEKIND kind = TKIND_MAX;
                ClassIdOf(type, &defaultInterface, &kind);
                type->Release();
                break;
            }
        }
        coClass->Release();
    }
    const UINT count = library->GetTypeInfoCount();
    for (UINT index = 0; index < count; ++index) {
        ITypeInfo* info = nullptr;
        GUID guid{};
        TYPEKIND kind = TKIND_MAX;
        if (FAILED(library->GetTypeInfo(index, &info))) {
            continue;
        }
        // Keeps co-classes other than this one and dispatch interfaces other than the default.
        // Everything else, such as enumerations and records, falls through to Release.
        if (ClassIdOf(info, &guid, &kind) &&
            ((kind == TKIND_COCLASS && guid != clsid) ||
             (kind == TKIND_DISPATCH && guid != defaultInterface))) {
            out.push_back(info);
            // The vector takes over the reference, so the Release below must not run for this
            // entry.
            continue;
        }
        info->Release();
    }
    library->Release();
    return static_cast<int32_t>(out.size());
}

// True when the class identifier names a dispatch interface itself or a co-class that implements
// at least one. A class whose library cannot be loaded gives false.
bool CCOMIdentity::HasDispatchInterface() const {
    CLSID clsid{};
    if (!GetClassId(&clsid)) {
        return false;
    }
    ITypeLib* library = LoadClassLibrary(GetAttribute("TypeLib"));
    if (library == nullptr) {
        return false;
    }
    bool found = false;
    ITypeInfo* info = nullptr;
    GUID guid{};
    TYPEKIND kind = TKIND_MAX;
    if (SUCCEEDED(library->GetTypeInfoOfGuid(clsid, &info))) {
        if (ClassIdOf(info, &guid, &kind)) {
            found = kind == TKIND_DISPATCH;
            // The count is fixed before the loop because the loop reuses guid and kind for the
            // implemented types and overwrites the co-class's values.
            const WORD implemented = kind == TKIND_COCLASS ? ImplTypeCount(info) : 0;
            for (UINT i = 0; i < implemented && !found; ++i) {
                if (ITypeInfo* type = ImplementedType(info, i)) {
                    found = ClassIdOf(type, &guid, &kind) && kind == TKIND_DISPATCH;
                    type->Release();
                }
            }
        }
        info->Release();
    }
    library->Release();
    return found;
}

bool ParseClassText(const char* text, CLSID* clsid) {
    if (text == nullptr) {
        return false;
    }
    const std::string value = text;
    // 38 characters is the braced form and 36 the bare one; anything else goes to the ProgID
    // lookup. The dot test keeps a 36-character ProgID such as "Vendor.Component.1" style names
    // from being parsed as an identifier.
    const bool isClassId = (value.size() == 38 && value.find('{') != std::string::npos) ||
                           (value.size() == 36 && value.find('.') == std::string::npos);
    if (isClassId) {
        return SUCCEEDED(CLSIDFromString(Wide(Braced(value, true)).c_str(), clsid));
    }
    return SUCCEEDED(CLSIDFromProgID(Wide(value).c_str(), clsid));
}

bool ClassIdToText(const CLSID& clsid, std::string& out) {
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(clsid, &text))) {
        return false;
    }
    out = Narrow(text);
    // StringFromCLSID allocates the text, and it is freed only after the copy into out.
    CoTaskMemFree(text);
    return true;
}

bool ClassIdToIdentityText(const CLSID& clsid, std::string& out) {
    const CCOMIdentity identity(clsid);
    if (!identity.IsValid()) {
        return false;
    }
    out = identity.GetFullText();
    return true;
}

ITypeLib* LoadRegisteredTypeLib(const char* id) {
    if (id == nullptr || *id == '\0') {
        return nullptr;
    }
    const std::string path =
        id[0] == '{' ? std::string("TypeLib\\") + id : std::string("TypeLib\\{") + id + "}";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    double best = 0.0;
    uint32_t bestMajor = 0;
    uint32_t bestMinor = 0;
    std::string bestName;
    char name[256];
    for (DWORD index = 0; RegEnumKeyA(key, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
        uint32_t major = 0;
        uint32_t minor = 0;
        if (!ParseVersion(name, false, &major, &minor)) {
            continue;
        }
        // Major and minor are folded into one number for comparison: "2.1" becomes 2.01 and beats
        // "1.a", which becomes 1.10. Starting from 0.0 with a strict comparison means a key "0.0"
        // is never chosen.
        const double value = major + minor / 100.0;
        if (value > best) {
            best = value;
            bestMajor = major;
            bestMinor = minor;
            bestName = name;
        }
    }
    RegCloseKey(key);
    GUID guid{};
    // A best of 0.0 means that no usable version key was found.
    if (best <= 0.0 || !GuidFromText(id, &guid)) {
        return nullptr;
    }
    ITypeLib* library = nullptr;
    if (SUCCEEDED(LoadRegTypeLib(guid, static_cast<WORD>(bestMajor), static_cast<WORD>(bestMinor),
                                 GetUserDefaultLCID(), &library))) {
        return library;
    }
    // A version key written in decimal by its installer.
    if (ParseVersion(bestName.c_str(), true, &bestMajor, &bestMinor) &&
        SUCCEEDED(LoadRegTypeLib(guid, static_cast<WORD>(bestMajor), static_cast<WORD>(bestMinor),
                                 GetUserDefaultLCID(), &library))) {
        return library;
    }
    return nullptr;
}
