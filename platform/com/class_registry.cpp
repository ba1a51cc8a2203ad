/*
 * Answers questions about registered classes by reading text values under HKEY_CLASSES_ROOT:
 * ProgID to class, class to ProgID, and class to display name. Names are converted to the narrow
 * form for registry paths, and results go back as wide text in CoTaskMemAlloc memory that the
 * caller frees with CoTaskMemFree.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/internal/classes_keys.h"
#include "platform/registry/registry.h"

namespace {

using corvane::com::internal::ClassKeyExists;
using corvane::com::internal::ClassKeyPath;
using corvane::com::internal::ReadClassesText;

// The class a ProgID key names directly in its "CLSID" subkey.
bool ClassOfProgId(const std::string& progId, CLSID* clsid) {
    std::string text;
    return ReadClassesText(progId + "\\CLSID", nullptr, &text) &&
           SUCCEEDED(IIDFromString(corvane::com::WideFromNarrow(text.c_str()).c_str(), clsid));
}

HRESULT AllocWide(const std::string& narrow, LPOLESTR* out) {
    const std::u16string wide = corvane::com::WideFromNarrow(narrow.c_str());
    // The NUL is counted in, so a 4-character name takes (4 + 1) * 2 = 10 bytes.
    const size_t bytes = (wide.size() + 1) * sizeof(OLECHAR);
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(*out, wide.c_str(), bytes);
    return S_OK;
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (progId == nullptr || clsid == nullptr) {
        return E_INVALIDARG;
    }
    const std::string name = corvane::com::NarrowFromWide(progId);
    // A '\' would reach into another key's subkeys.
    if (name.empty() || name.find('\\') != std::string::npos) {
        return CO_E_CLASSSTRING;
    }
    // A direct "CLSID" subkey wins; "CurVer" is read only when this gives no class.
    if (ClassOfProgId(name, clsid)) {
        return S_OK;
    }
    // "CurVer" is followed one step only, so a chain or loop of versions cannot keep this going.
    // The name it holds comes from the registry and gets the same '\' test as the caller's.
    std::string current;
    if (ReadClassesText(name + "\\CurVer", nullptr, &current) &&
        current.find('\\') == std::string::npos && ClassOfProgId(current, clsid)) {
        return S_OK;
    }
    *clsid = GUID_NULL;
    return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (progId == nullptr) {
        return E_INVALIDARG;
    }
    *progId = nullptr;
    std::string name;
    if (!ReadClassesText(ClassKeyPath(clsid) + "\\ProgID", nullptr, &name)) {
        return REGDB_E_CLASSNOTREG;
    }
    return AllocWide(name, progId);
}

HRESULT OleRegGetUserType(REFCLSID clsid, DWORD form, LPOLESTR* userType) {
    if (userType == nullptr) {
        return E_INVALIDARG;
    }
    *userType = nullptr;
    if (form < USERCLASSTYPE_FULL || form > USERCLASSTYPE_APPNAME) {
        return E_INVALIDARG;
    }
    const std::string classKey = ClassKeyPath(clsid);
    if (!ClassKeyExists(classKey)) {
        return REGDB_E_CLASSNOTREG;
    }
    std::string name;
    // Form 2 reads "AuxUserType\2"; if that cannot be read, the class key's default value below is
    // used, as for the full name.
    if (form != USERCLASSTYPE_FULL &&
        ReadClassesText(classKey + "\\AuxUserType\\" + std::to_string(form), nullptr, &name)) {
        return AllocWide(name, userType);
    }
    if (!ReadClassesText(classKey, nullptr, &name)) {
        return REGDB_E_READREGDB;
    }
    return AllocWide(name, userType);
}
