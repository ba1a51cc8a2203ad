/*
 * Loads, registers and unregisters COM type libraries, with their registrations kept under
 * HKEY_CLASSES_ROOT. LoadTypeLib and LoadRegTypeLib both end in LoadFromPath, which loads a
 * module, asks its DllGetTypeLib for a library by index and offers the module to the result as an
 * anchor; LoadRegTypeLib first reads the path from the registry. RegisterTypeLib writes the keys
 * that LoadRegTypeLib looks up, then the Interface keys. UnRegisterTypeLib works from the
 * innermost key outward. Writers and readers share GuidText, Hex and VersionKey, so a change of
 * format there loses sight of keys already written.
 */
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/internal/classes_keys.h"
#include "platform/com/internal/server_modules.h"
#include "platform/com/type_lib_builder.h"
#include "platform/registry/registry.h"

namespace {

using corvane::com::internal::LoadServerModule;

// File names are bytes on Linux; the texts of the runtime are UTF-16.
std::string Utf8FromWide(const char16_t* text) {
    std::string out;
    for (size_t i = 0; text[i] != 0; ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair into one code point: D83D DE00 becomes 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. Reading text[i + 1] stays within the text because text[i] is not the
        // terminator. An unpaired surrogate is not joined and takes the three-byte branch below.
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "<module>\N" names the module's N-th library; a path without the suffix its first.
HRESULT LoadFromPath(std::string path, ITypeLib** library) {
    UINT index = 1;
    const size_t slash = path.rfind('\\');
    // Accepts one to five characters after the last backslash, so std::stoul sees at most 99999
    // and cannot overflow. For "srv.dll\12" the slash is at 7 and the size is 10: 8 < 10 and 13 >=
    // 10 hold, the index becomes 12 and the path is cut to "srv.dll". A tail with a non-digit
    // leaves the path whole and the index at 1.
    if (slash != std::string::npos && slash + 1 < path.size() && slash + 6 >= path.size()) {
        bool digits = true;
        for (size_t i = slash + 1; i < path.size(); ++i) {
            digits = digits && std::isdigit(static_cast<unsigned char>(path[i]));
        }
        if (digits) {
            index = static_cast<UINT>(std::stoul(path.substr(slash + 1)));
            path.resize(slash);
        }
    }
    HRESULT error = S_OK;
    auto module = LoadServerModule(path, &error);
    if (module == nullptr) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    auto serve = reinterpret_cast<DllGetTypeLibCall>(module->Symbol("DllGetTypeLib"));
    ITypeLib* served = nullptr;
    // A missing export, a failed call and a success that yields no library all end in the same
    // error, and the caller's pointer stays as it was.
    if (serve == nullptr || FAILED(serve(index, &served)) || served == nullptr) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    // A library of another making lives in the module's own code; its DllCanUnloadNow keeps it.
    corvane::com::AttachLibraryAnchor(served, module);
    *library = served;
    return S_OK;
}

std::string GuidText(REFGUID id) {
    // The text takes 38 characters, 32 digits, four hyphens and two braces, plus the terminator,
    // so 40 bytes hold it.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

std::string Hex(unsigned value) {
    char text[16];
    // Lower case without leading zeros: locale 1033 becomes "409". Versions go through here as
    // well, so version 1.10 is stored as "1.a".
    std::snprintf(text, sizeof(text), "%x", value);
    return text;
}

std::string VersionKey(REFGUID id, WORD major, WORD minor) {
    return "TypeLib\\" + GuidText(id) + "\\" + Hex(major) + "." + Hex(minor);
}

const char* SystemFolder(SYSKIND system) {
    switch (system) {
        case SYS_WIN16:
            return "win16";
        case SYS_WIN64:
            return "win64";
        case SYS_MAC:
            return "mac";
        default:
            return "win32";
    }
}

// The default value of the key as bytes without the trailing NUL; false when there is none.
bool ReadDefault(const std::string& key, std::string* value) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    DWORD size = 0;
    DWORD type = 0;
    // The first call only asks for the size, the second fetches the bytes. An empty value skips
    // the second call and counts as no value.
    LONG error = RegQueryValueExA(handle, nullptr, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (error == ERROR_SUCCESS && size > 0) {
        error = RegQueryValueExA(handle, nullptr, nullptr, &type, data.data(), &size);
    }
    RegCloseKey(handle);
    if (error != ERROR_SUCCESS || size == 0) {
        return false;
    }
    value->assign(reinterpret_cast<const char*>(data.data()), size);
    // Stored strings normally include their terminator, which would otherwise end up inside paths
    // and spoil comparisons. A value made of NULs alone becomes empty and is reported as missing.
    while (!value->empty() && value->back() == '\0') {
        value->pop_back();
    }
    return !value->empty();
}

LONG WriteDefault(const std::string& key, const std::string& value) {
    // The size counts the terminator, which ReadDefault strips again.
    return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                        static_cast<DWORD>(value.size() + 1));
}

LONG WriteValue(const std::string& key, const char* name, const std::string& value) {
    HKEY handle = nullptr;
    LONG error = RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &handle);
    if (error != ERROR_SUCCESS) {
        return error;
    }
    error = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
    return error;
}

std::vector<std::string> SubkeyNames(const std::string& key) {
    return corvane::com::internal::ClassesSubkeyNames(key);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter because std::tolower is undefined for negative values other than EOF,
        // which a signed char above 0x7F would give.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The interface keys RegisterTypeLib wrote for this library version.
void UnregisterInterfaces(const std::string& libraryId, const std::string& version) {
    // The names are a vector taken before the loop, so deleting keys inside it does not disturb
    // the iteration.
    for (const std::string& iid : SubkeyNames("Interface")) {
        const std::string key = "Interface\\" + iid + "\\TypeLib";
        std::string owner;
        std::string ownerVersion;
        HKEY handle = nullptr;
        // The order of the tests matters: the key is opened only after the owner matches, so the
        // early exit never leaves a handle open.
        if (!ReadDefault(key, &owner) || !SameText(owner, libraryId) ||
            RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
            continue;
        }
        char text[64] = {};
        // Holding back one byte of the zeroed buffer keeps the text terminated even if the stored
        // value has no NUL. A longer value makes the query fail and the key is left alone.
        DWORD size = sizeof(text) - 1;
        const bool read = RegQueryValueExA(handle, "Version", nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
        RegCloseKey(handle);
        if (read && SameText(text, version)) {
            RegDeleteKeyA(HKEY_CLASSES_ROOT, ("Interface\\" + iid).c_str());
        }
    }
}

HRESULT RegisterInterfaces(ITypeLib* library, const std::string& libraryId,
                           const std::string& version) {
    // Types whose information or attributes cannot be had are skipped, while a failed registry
    // write ends the loop. Keys written before that failure stay in place.
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(library->GetTypeInfo(i, &info))) {
            continue;
        }
        TYPEATTR* attributes = nullptr;
        BSTR name = nullptr;
        LONG error = ERROR_SUCCESS;
        if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
            // Only interfaces callable through IDispatch are registered: dispatch interfaces and
            // those plain interfaces that carry the dual flag.
            const bool dispatchable = attributes->typekind == TKIND_DISPATCH ||
                                      (attributes->typekind == TKIND_INTERFACE &&
                                       (attributes->wTypeFlags & TYPEFLAG_FDUAL) != 0);
            if (dispatchable &&
                SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) {
                const std::string key = "Interface\\" + GuidText(attributes->guid);
                error = WriteDefault(key, corvane::com::NarrowFromWide(name));
                if (error == ERROR_SUCCESS) {
                    error = WriteDefault(key + "\\TypeLib", libraryId);
                }
                if (error == ERROR_SUCCESS) {
                    error = WriteValue(key + "\\TypeLib", "Version", version);
                }
                SysFreeString(name);
            }
            info->ReleaseTypeAttr(attributes);
        }
        info->Release();
        // Tested only after the name, attributes and type information are released, so the early
        // return leaks none of them.
        if (error != ERROR_SUCCESS) {
            return HRESULT_FROM_WIN32(static_cast<DWORD>(error));
        }
    }
    return S_OK;
}

}  // namespace

HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** library) {
    if (library == nullptr) {
        return E_POINTER;
    }
    *library = nullptr;
    if (path == nullptr) {
        return E_INVALIDARG;
    }
    return LoadFromPath(Utf8FromWide(path), library);
}

HRESULT LoadRegTypeLib(REFGUID id, WORD major, WORD minor, LCID lcid, ITypeLib** library) {
    if (library == nullptr) {
        return E_POINTER;
    }
    *library = nullptr;
    const std::string version = VersionKey(id, major, minor);
    // Goes from the exact locale to its primary language, the low ten bits, and then to neutral:
    // 0x409 tries "409", "9" and "0". The first registered path decides; if it fails to load, that
    // error is returned and no further locale is tried.
    for (const LCID locale : {lcid, lcid & 0x3FFu, LCID{0}}) {
        std::string path;
        if (ReadDefault(version + "\\" + Hex(locale) + "\\win32", &path)) {
            return LoadFromPath(path, library);
        }
    }
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDirectory) {
    if (library == nullptr || fullPath == nullptr) {
        return E_INVALIDARG;
    }
    TLIBATTR* attributes = nullptr;
    HRESULT result = library->GetLibAttr(&attributes);
    if (FAILED(result)) {
        return result;
    }
    // The values are copied out because the attribute record goes back to the library before they
    // are used.
    const GUID id = attributes->guid;
    const WORD major = attributes->wMajorVerNum;
    const WORD minor = attributes->wMinorVerNum;
    const LCID lcid = attributes->lcid;
    library->ReleaseTLibAttr(attributes);

    BSTR name = nullptr;
    result = library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    if (FAILED(result)) {
        return result;
    }
    const std::string narrowName = corvane::com::NarrowFromWide(name);
    SysFreeString(name);

    const std::string key = VersionKey(id, major, minor);
    // Each write runs only if the one before succeeded. There is no rollback, so a failure can
    // leave the earlier keys behind.
    LONG error = WriteDefault(key, narrowName);
    if (error == ERROR_SUCCESS) {
        // Paths stay the file system's bytes so LoadRegTypeLib opens the same file.
        error = WriteDefault(key + "\\" + Hex(lcid) + "\\win32", Utf8FromWide(fullPath));
    }
    if (error == ERROR_SUCCESS) {
        error = WriteDefault(key + "\\FLAGS", "0");
    }
    if (error == ERROR_SUCCESS) {
        error = WriteDefault(key + "\\HELPDIR",
                             helpDirectory != nullptr ? Utf8FromWide(helpDirectory) : "");
    }
    if (error != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(static_cast<DWORD>(error));
    }
    // Passes the same "major.minor" text that VersionKey uses; UnregisterInterfaces later compares
    // it with the stored Version value.
    return RegisterInterfaces(library, GuidText(id), Hex(major) + "." + Hex(minor));
}

HRESULT UnRegisterTypeLib(REFGUID id, WORD major, WORD minor, LCID lcid, SYSKIND syskind) {
    const std::string libraryKey = "TypeLib\\" + GuidText(id);
    const std::string versionKey = VersionKey(id, major, minor);
    const std::string localeKey = versionKey + "\\" + Hex(lcid);
    const std::string systemKey = localeKey + "\\" + SystemFolder(syskind);
    HKEY handle = nullptr;
    // Serves purely as an existence test, so an unknown library, version, locale or system is
    // reported before anything is deleted.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, systemKey.c_str(), 0, KEY_READ, &handle) !=
        ERROR_SUCCESS) {
        return TYPE_E_LIBNOTREGISTERED;
    }
    RegCloseKey(handle);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, systemKey.c_str());
    // Another system folder under the same locale keeps the locale key alive.
    if (SubkeyNames(localeKey).empty()) {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, localeKey.c_str());
    }
    // The version goes once no locale of it is left; FLAGS and HELPDIR are not locales.
    bool localesLeft = false;
    for (const std::string& name : SubkeyNames(versionKey)) {
        localesLeft = localesLeft || !(SameText(name, "FLAGS") || SameText(name, "HELPDIR"));
    }
    if (!localesLeft) {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, versionKey.c_str());
        // Interface keys name a library version but no locale, so they must stay until the last
        // locale of that version is gone.
        UnregisterInterfaces(GuidText(id), Hex(major) + "." + Hex(minor));
    }
    // Other versions of the library keep its top key.
    if (SubkeyNames(libraryKey).empty()) {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, libraryKey.c_str());
    }
    return S_OK;
}
