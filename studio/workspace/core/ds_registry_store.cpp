/*
 * Keeps data-source definitions in the registry, each split between a value in the kind's list key
 * and a key of its own holding twenty values. The public operations share one handle, m_hKey: an
 * open call closes what it held before and the operation closes it again at its end, so none may
 * be started while another still needs the handle. Writing lists the name first and then stores
 * the values, while deleting takes the definition key first and the list entry last, so a
 * definition that is still there stays listed. The free helpers turn texts, numbers and passwords
 * into exact byte runs and back.
 */
#include "studio/workspace/core/ds_registry_store.h"

#include <functional>
#include <string>
#include <vector>

#include "data/cipher_text.h"
#include "studio/shell/core/password_scrambler.h"

const char* const kDataSourcesRegistryRoot = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\DataSources";
// This key sits beside the definition keys, so its name is refused as a data-source name in
// IsUnusableName.
const char* const kDataSourceListKeyName = "Data Sources";
// Reading compares the stored Version with this text to choose how passwords are decoded. Changing
// it would send the passwords of definitions already stored as 4.0 down the path for the older
// form.
const char* const kDataSourceDefinitionVersion = "4.0";

namespace {

// The enumeration's buffers: a longer name or description ends the walk.
constexpr DWORD kEnumBufferSize = 260;

const BYTE* Bytes(const char* text) {
    return reinterpret_cast<const BYTE*>(text);
}

// The value's bytes as stored, whatever their length: the size is asked first, so that no
// length of the stored value reads as a failure. Asked again when the value grew in between.
LONG QueryValueBytes(HKEY key, const char* valueName, std::string* out) {
    for (;;) {
        DWORD size = 0;
        LONG result = RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &size);
        if (result != ERROR_SUCCESS)
            return result;
        // A value of size zero gives an empty string here and still counts as success.
        std::string bytes(size, '\0');
        result = RegQueryValueExA(key, valueName, nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(bytes.data()), &size);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            return result;
        // If the value shrank between the two calls, size now holds the smaller count, and the
        // unused zero bytes at the end are cut off.
        bytes.resize(size);
        *out = std::move(bytes);
        return ERROR_SUCCESS;
    }
}

// A text value ends at its first zero byte.
LONG QueryText(HKEY key, const char* valueName, CString* out) {
    // On failure out is left untouched. The reader relies on that for HostName and DataBase, where
    // the caller's earlier text must survive a missing value.
    std::string bytes;
    LONG result = QueryValueBytes(key, valueName, &bytes);
    if (result != ERROR_SUCCESS)
        return result;
    // Stored bytes "abc", zero, zero give "abc"; a value stored without a terminator is taken
    // whole.
    const size_t end = bytes.find('\0');
    if (end != std::string::npos)
        bytes.resize(end);
    *out = CString(std::string_view(bytes));
    return ERROR_SUCCESS;
}

// A text that becomes empty when it cannot be read.
void ReadTextOrEmpty(HKEY key, const char* valueName, CString* out) {
    if (QueryText(key, valueName, out) != ERROR_SUCCESS)
        out->Empty();
}

// Puts the number together from its lowest byte up, whatever the byte order of the machine: bytes
// 2C 01 00 00 give 0x2C + 0x100 = 300. The value's type is not checked. A value shorter than four
// bytes is filled up with zeros, one that is longer fails, and a failure leaves out unchanged.
LONG QueryDword(HKEY key, const char* valueName, DWORD* out) {
    BYTE bytes[4] = {};
    DWORD size = sizeof(bytes);
    LONG result = RegQueryValueExA(key, valueName, nullptr, nullptr, bytes, &size);
    if (result == ERROR_SUCCESS)
        *out =
            DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    return result;
}

// A stored password may hold any byte, zero included: it is read by its exact stored size, less
// the one terminating zero it was written with.
void ReadPassword(HKEY key, const char* valueName, BOOL currentForm, CString* out) {
    std::string bytes;
    if (QueryValueBytes(key, valueName, &bytes) != ERROR_SUCCESS) {
        out->Empty();
        return;
    }
    // One zero at most is dropped, because the enciphered text may itself end in a zero. Cutting
    // at the first zero, as QueryText does, would shorten such a password.
    if (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    *out = CString(std::string_view(bytes));
    // An empty password is stored as its terminator alone, without enciphering, so there is
    // nothing to decode.
    if (bytes.empty())
        return;
    if (currentForm) {
        DecipherStoredPassword(*out, GetRegistryPasswordKey().c_str());
        return;
    }
    // Definitions of earlier versions hold their passwords in the older scrambled form.
    CCipherText text;
    text.AssignBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // When the decoding does not report that it is done, out keeps the stored bytes as they were
    // read.
    if (text.DecodeWith(kCipherBitRoll, nullptr) == kCipherDone)
        *out = CString(std::string_view(text.GetString(), text.GetCharCount()));
}

// The length is passed explicitly, so zero bytes inside the data are written like the others.
LONG WriteBytes(HKEY key, const char* valueName, DWORD type, const std::string& bytes) {
    return RegSetValueExA(key, valueName, 0, type, Bytes(bytes.data()), DWORD(bytes.size()));
}

// The text and its terminating zero.
LONG WriteText(HKEY key, const char* valueName, const CString& text) {
    std::string bytes = text.Str();
    bytes.push_back('\0');
    return WriteBytes(key, valueName, REG_SZ, bytes);
}

LONG WriteDword(HKEY key, const char* valueName, DWORD value) {
    // Lowest byte first, the order QueryDword expects: 300 becomes 2C 01 00 00.
    const std::string bytes = {char(value & 0xFF), char(value >> 8 & 0xFF),
                               char(value >> 16 & 0xFF), char(value >> 24 & 0xFF)};
    return WriteBytes(key, valueName, REG_DWORD, bytes);
}

// A non-empty password is written in its stored form, which may hold zero bytes: its exact
// length and one terminating zero.
LONG WritePassword(HKEY key, const char* valueName, const CString& password) {
    if (password.IsEmpty())
        return WriteText(key, valueName, password);
    // The enciphering works on a copy, so the caller's definition keeps its readable password.
    CString stored = password;
    EncipherStoredPassword(stored, GetRegistryPasswordKey().c_str());
    return WriteText(key, valueName, stored);
}

// A name that would address another key than its own definition key: the list key itself, or
// (with a backslash) a key below another definition.
BOOL IsUnusableName(const CString& name) {
    // The list key's name is compared without letter case because the registry treats "data
    // sources" and "Data Sources" as one key.
    return name.IsEmpty() || name.Find('\\') >= 0 ||
           name.CompareNoCase(kDataSourceListKeyName) == 0;
}

}  // namespace

TDSrcRegistryStore::TDSrcRegistryStore(const char* kindSubkey)
    : m_strKindSubkey(kindSubkey != nullptr ? kindSubkey : "") {}

TDSrcRegistryStore::~TDSrcRegistryStore() {
    CloseKey();
}

// The handle is set to null after closing, so a second call, such as the one from the destructor,
// does nothing.
void TDSrcRegistryStore::CloseKey() {
    if (m_hKey != nullptr)
        RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

CString TDSrcRegistryStore::KeyPath(const CString& name) const {
    // For kind "JDBC" an empty name gives the path ending in DataSources\JDBC, and "Sales" gives
    // DataSources\JDBC\Sales. The list key is reached in the same way, with its own name passed as
    // the name.
    CString path = CString(kDataSourcesRegistryRoot) + "\\" + m_strKindSubkey;
    if (!name.IsEmpty())
        path += "\\" + name;
    return path;
}

LONG TDSrcRegistryStore::OpenDataSourceKey(HKEY root, const CString& name) {
    CloseKey();
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, KeyPath(name), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS)
        m_hKey = key;
    return ERROR_SUCCESS;
}

LONG TDSrcRegistryStore::OpenExistingDataSourceKey(HKEY root, const CString& name) {
    // The earlier handle goes first, so after a failed open m_hKey is null and does not still
    // point at another definition.
    CloseKey();
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExA(root, KeyPath(name), 0, KEY_ALL_ACCESS, &key);
    if (result == ERROR_SUCCESS)
        m_hKey = key;
    return result;
}

// Fields fall into two groups when their value is missing: kind, host, database and the two flags
// keep what the caller had put in, while users, passwords and the remaining texts become empty.
// Callers can therefore set defaults for the first group only.
LONG TDSrcRegistryStore::ReadDataSourceFromRegistry(const CString& name, CDSPref* out) {
    if (IsUnusableName(name) || out == nullptr)
        return ERROR_INVALID_NAME;
    const LONG opened = OpenExistingDataSourceKey(HKEY_CURRENT_USER, name);
    if (opened != ERROR_SUCCESS) {
        // As if every value were missing: the kind, host, database and flags stay.
        for (CString* text :
             {&out->m_strUID, &out->m_strPWD, &out->m_strDBUID, &out->m_strDBPWD,
              &out->m_strDBMSName, &out->m_strSrvUID, &out->m_strSrvPWD, &out->m_strSrvDBMSUID,
              &out->m_strSrvDBMSPWD, &out->m_strSrvDBUID, &out->m_strSrvDBPWD,
              &out->m_strDeployType, &out->m_strDeployName, &out->m_strDeployDatabase})
            text->Empty();
        return opened;
    }
    HKEY key = m_hKey;
    CString version;
    DWORD kind = 0;
    // The three reads depend on each other: Version is looked at only after HostType and HostName
    // were both found. Otherwise version stays empty and the passwords below are decoded in the
    // older form.
    if (QueryDword(key, "HostType", &kind) == ERROR_SUCCESS) {
        out->m_dwKind = kind;
        CString host;
        if (QueryText(key, "HostName", &host) == ERROR_SUCCESS) {
            out->m_strHost = host;
            ReadTextOrEmpty(key, "Version", &version);
        }
    }
    const BOOL currentForm = version == kDataSourceDefinitionVersion;
    ReadTextOrEmpty(key, "UID", &out->m_strUID);
    ReadPassword(key, "PWD", currentForm, &out->m_strPWD);
    CString database;
    if (QueryText(key, "DataBase", &database) == ERROR_SUCCESS)
        out->m_strDatabase = database;
    ReadTextOrEmpty(key, "DBUID", &out->m_strDBUID);
    ReadPassword(key, "DBPWD", currentForm, &out->m_strDBPWD);
    ReadTextOrEmpty(key, "DBMSName", &out->m_strDBMSName);
    DWORD flag = 0;
    // The registry holds the opposite of the field: REMEMBER 0 means ask each time, and any other
    // number means do not ask.
    if (QueryDword(key, "REMEMBER", &flag) == ERROR_SUCCESS)
        out->m_bAskEachTime = flag == 0;
    // This code becomes the method's result, but the remaining values are still read when it is a
    // failure. A caller that gets 2 may therefore hold an otherwise complete definition.
    const LONG result = QueryDword(key, "DEPLOYMENT", &flag);
    if (result == ERROR_SUCCESS)
        out->m_bSameAsDevelopment = flag == 0;
    ReadTextOrEmpty(key, "SRVUID", &out->m_strSrvUID);
    ReadPassword(key, "SRVPWD", currentForm, &out->m_strSrvPWD);
    ReadTextOrEmpty(key, "SRVDBMSUID", &out->m_strSrvDBMSUID);
    ReadPassword(key, "SRVDBMSPWD", currentForm, &out->m_strSrvDBMSPWD);
    ReadTextOrEmpty(key, "SRVDBUID", &out->m_strSrvDBUID);
    ReadPassword(key, "SRVDBPWD", currentForm, &out->m_strSrvDBPWD);
    ReadTextOrEmpty(key, "SRVDEPLOYTYPE", &out->m_strDeployType);
    ReadTextOrEmpty(key, "SRVDEPLOYNAME", &out->m_strDeployName);
    ReadTextOrEmpty(key, "SRVDEPLOYDATABASE", &out->m_strDeployDatabase);
    CloseKey();
    return result;
}

LONG TDSrcRegistryStore::WriteDataSourceToRegistry(const CString& name, const CDSPref* in) {
    if (IsUnusableName(name) || in == nullptr)
        return ERROR_INVALID_NAME;
    // The list value is written again at each save, so a description stored earlier under this
    // name is replaced by a single zero byte, which enumeration returns as an empty description.
    LONG result = AddDataSourceNameToRegistry(name, CString('\0'));
    if (result != ERROR_SUCCESS)
        return result;
    OpenDataSourceKey(HKEY_CURRENT_USER, name);
    // The lambdas below capture this local by reference and use it while m_hKey is open, so the
    // key must not be closed before the loop has ended.
    HKEY key = m_hKey;
    // In the order of the stored definition; the first failure ends the write.
    const std::vector<std::function<LONG()>> writes = {
        [&] { return WriteDword(key, "HostType", in->m_dwKind); },
        [&] { return WriteText(key, "HostName", in->m_strHost); },
        [&] { return WriteText(key, "UID", in->m_strUID); },
        [&] { return WriteText(key, "Version", kDataSourceDefinitionVersion); },
        [&] { return WritePassword(key, "PWD", in->m_strPWD); },
        [&] { return WriteText(key, "DataBase", in->m_strDatabase); },
        [&] { return WriteText(key, "DBUID", in->m_strDBUID); },
        [&] { return WritePassword(key, "DBPWD", in->m_strDBPWD); },
        [&] { return WriteText(key, "DBMSName", in->m_strDBMSName); },
        [&] { return WriteDword(key, "REMEMBER", in->m_bAskEachTime ? 0 : 1); },
        [&] { return WriteDword(key, "DEPLOYMENT", in->m_bSameAsDevelopment ? 0 : 1); },
        [&] { return WriteText(key, "SRVUID", in->m_strSrvUID); },
        [&] { return WritePassword(key, "SRVPWD", in->m_strSrvPWD); },
        [&] { return WriteText(key, "SRVDBMSUID", in->m_strSrvDBMSUID); },
        [&] { return WritePassword(key, "SRVDBMSPWD", in->m_strSrvDBMSPWD); },
        [&] { return WriteText(key, "SRVDBUID", in->m_strSrvDBUID); },
        [&] { return WritePassword(key, "SRVDBPWD", in->m_strSrvDBPWD); },
        [&] { return WriteText(key, "SRVDEPLOYTYPE", in->m_strDeployType); },
        [&] { return WriteText(key, "SRVDEPLOYNAME", in->m_strDeployName); },
        [&] { return WriteText(key, "SRVDEPLOYDATABASE", in->m_strDeployDatabase); },
    };
    // Values written before a failure stay in the registry, and so does the list entry. The caller
    // learns of it from the code alone.
    for (const auto& write : writes) {
        result = write();
        if (result != ERROR_SUCCESS)
            break;
    }
    CloseKey();
    return result;
}

LONG TDSrcRegistryStore::AddDataSourceNameToRegistry(const CString& name, const CString& data) {
    if (IsUnusableName(name))
        return ERROR_INVALID_NAME;
    OpenDataSourceKey(HKEY_CURRENT_USER, kDataSourceListKeyName);
    // The writer's one-zero text is stored as it is; any other text gets its terminator.
    std::string bytes = data.Str();
    // An empty description becomes one zero byte, "Test" becomes five bytes, and a text already
    // ending in zero is not given a second one.
    if (bytes.empty() || bytes.back() != '\0')
        bytes.push_back('\0');
    const LONG result = WriteBytes(m_hKey, name, REG_SZ, bytes);
    CloseKey();
    return result;
}

LONG TDSrcRegistryStore::DeleteDataSourceFromRegistry(const CString& name) {
    if (IsUnusableName(name))
        return ERROR_INVALID_NAME;
    // The empty name opens the kind key, since a key is deleted by its name below its parent.
    // Without a kind key there is nothing to delete, which counts as success.
    if (OpenExistingDataSourceKey(HKEY_CURRENT_USER, CString()) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    // A definition key that stays keeps its list entry, so the definition stays listed.
    LONG result = RegDeleteKeyA(m_hKey, name);
    CloseKey();
    // A definition key that is already missing does not stop the work, so a list entry left
    // without a definition can still be removed.
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        return result;
    if (OpenExistingDataSourceKey(HKEY_CURRENT_USER, kDataSourceListKeyName) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    result = RegDeleteValueA(m_hKey, name);
    CloseKey();
    return result;
}

int TDSrcRegistryStore::EnumDataSourceNamesInRegistry(CDSBasicInfoArray* out) {
    if (OpenExistingDataSourceKey(HKEY_CURRENT_USER, kDataSourceListKeyName) != ERROR_SUCCESS)
        return 0;
    int calls = 0;
    for (DWORD index = 0;; ++index) {
        char valueName[kEnumBufferSize] = {};
        BYTE data[kEnumBufferSize] = {};
        // Both sizes are set again in each round because the call overwrites them with the lengths
        // it found.
        DWORD nameSize = kEnumBufferSize;
        DWORD dataSize = kEnumBufferSize;
        // The call that ends the walk is counted too: three listed names give 4, so the result is
        // not the number of names.
        ++calls;
        if (RegEnumValueA(m_hKey, index, valueName, &nameSize, nullptr, nullptr, data, &dataSize) !=
            ERROR_SUCCESS)
            break;
        // The description must end inside the buffer.
        if (dataSize >= kEnumBufferSize)
            dataSize = kEnumBufferSize - 1;
        data[dataSize] = 0;
        auto* info = new CDSBasicInfo(valueName);
        info->m_strDescription = reinterpret_cast<const char*>(data);
        if (out != nullptr)
            out->Add(info);
        else
            delete info;
    }
    CloseKey();
    return calls;
}

BOOL TDSrcRegistryStore::IsDataSourceNameInRegistry(const CString& name) {
    // An empty name is refused first because the registry would take it for the key's default
    // value.
    if (name.IsEmpty() ||
        OpenExistingDataSourceKey(HKEY_CURRENT_USER, kDataSourceListKeyName) != ERROR_SUCCESS)
        return FALSE;
    DWORD size = 0;
    // No buffer is passed, as only the value's existence matters. The definition key itself is not
    // looked at.
    const BOOL listed =
        RegQueryValueExA(m_hKey, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    CloseKey();
    return listed;
}
