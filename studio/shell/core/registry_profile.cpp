/*
 * Reads and writes registry values through up to three open keys: the base key, the current
 * section below it and the key being enumerated. The id forms look up their names and pass them to
 * the text forms. Each text form that reads, writes or deletes opens its section anew through
 * OpenSection, which replaces the current one, so no call depends on a section chosen earlier. An
 * enumeration takes its key away from the section slot and holds it until EndFind, another
 * FindFirst call or the destructor.
 */
#include "studio/shell/core/registry_profile.h"

#include <cstring>
#include <vector>

#include "platform/core/resources.h"

namespace {

// The rights tried in turn, so that a key the user may only read still opens.
constexpr REGSAM kAccessRights[] = {KEY_ALL_ACCESS, KEY_READ | KEY_WRITE, KEY_READ};

// Returns an open key that the caller must close, or null. Rights are tried from widest to
// narrowest, so the handle may turn out to be read-only, and a later write through it then fails.
HKEY OpenRegistryKey(HKEY root, const char* path, BOOL openOnly) {
    HKEY key = nullptr;
    for (REGSAM rights : kAccessRights) {
        LONG result = openOnly ? RegOpenKeyExA(root, path, 0, rights, &key)
                               : RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 rights, nullptr, &key, nullptr);
        if (result == ERROR_SUCCESS && key)
            return key;
        key = nullptr;
    }
    // When creating was refused at every level of rights, a key that already exists may still open
    // without the create call.
    for (REGSAM rights : kAccessRights) {
        if (RegOpenKeyExA(root, path, 0, rights, &key) == ERROR_SUCCESS && key)
            return key;
        key = nullptr;
    }
    return nullptr;
}

// The text of a string-table entry; "" when there is none.
const char* TableText(UINT id) {
    const char* text = corvane::res::FindString(id);
    return text ? text : "";
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Copies at most size - 1 bytes of the text and ends it with a NUL.
void CopyDefault(const char* text, char* buffer, DWORD size) {
    // With size 0 there is no room even for the NUL, and size - 1 below would wrap round to a huge
    // number.
    if (!buffer || size == 0)
        return;
    size_t length = text ? std::strlen(text) : 0;
    // With size 4 the text "Label" is cut to "Lab", and the NUL goes to index 3.
    if (length > size - 1)
        length = size - 1;
    if (length)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

CRegistryProfile::CRegistryProfile(HKEY root, const char* path) {
    OpenBase(root, path);
}

CRegistryProfile::CRegistryProfile(HKEY root, UINT pathId) {
    if (const char* path = corvane::res::FindString(pathId))
        OpenBase(root, path);
}

// The enumeration and section keys were opened below the base key and are closed before it.
CRegistryProfile::~CRegistryProfile() {
    // An enumeration left running would otherwise keep its handle for the life of the program.
    EndFind();
    CloseSection();
    if (m_bBaseKeyOpen)
        RegCloseKey(m_hBaseKey);
    m_hBaseKey = nullptr;
    m_bBaseKeyOpen = FALSE;
}

void CRegistryProfile::OpenBase(HKEY root, const char* path) {
    m_hBaseKey = OpenRegistryKey(root, path, FALSE);
    m_bBaseKeyOpen = m_hBaseKey != nullptr;
}

void CRegistryProfile::CloseSection() {
    if (m_bSectionKeyOpen)
        RegCloseKey(m_hSectionKey);
    m_hSectionKey = nullptr;
    m_bSectionKeyOpen = FALSE;
}

// The returned handle stays owned by the profile: callers must not close it, and it is valid only
// until the next section is opened or CloseSection runs.
HKEY CRegistryProfile::OpenSection(const char* section, BOOL openOnly) {
    if (!m_bBaseKeyOpen)
        return nullptr;
    HKEY key = OpenRegistryKey(m_hBaseKey, section, openOnly);
    if (!key)
        return nullptr;
    // The old section is closed only once the new one is open, so a failed call leaves the earlier
    // section current.
    CloseSection();
    m_hSectionKey = key;
    m_bSectionKeyOpen = TRUE;
    return key;
}

// ---------------------------------------------------------------------------------------------
// Forms by string-table id

BOOL CRegistryProfile::GetString(UINT sectionId, UINT valueId, const char* defaultText,
                                 char* buffer, DWORD size) {
    return GetString(TableText(sectionId), TableText(valueId), defaultText, buffer, size);
}

BOOL CRegistryProfile::GetBinary(UINT sectionId, UINT valueId, BYTE* buffer, DWORD size) {
    return GetBinary(TableText(sectionId), TableText(valueId), buffer, size);
}

BOOL CRegistryProfile::GetString(UINT sectionId, UINT valueId, const char* defaultText,
                                 CString& out) {
    return GetString(TableText(sectionId), TableText(valueId), defaultText, out);
}

BOOL CRegistryProfile::GetDword(UINT sectionId, UINT valueId, DWORD defaultValue, DWORD* out) {
    return GetDword(TableText(sectionId), TableText(valueId), defaultValue, out);
}

BOOL CRegistryProfile::SetBinary(UINT sectionId, UINT valueId, const BYTE* data, DWORD size) {
    return SetBinary(TableText(sectionId), TableText(valueId), data, size);
}

BOOL CRegistryProfile::SetString(UINT sectionId, UINT valueId, const char* text) {
    return SetString(TableText(sectionId), TableText(valueId), text);
}

BOOL CRegistryProfile::SetDword(UINT sectionId, UINT valueId, DWORD v) {
    return SetDword(TableText(sectionId), TableText(valueId), v);
}

BOOL CRegistryProfile::DeleteKey(UINT sectionId) {
    return DeleteKey(TableText(sectionId));
}

BOOL CRegistryProfile::DeleteValue(UINT sectionId, UINT valueId) {
    return DeleteValue(TableText(sectionId), TableText(valueId));
}

BOOL CRegistryProfile::FindFirstValue(UINT sectionId, CString& name) {
    return FindFirstValue(TableText(sectionId), name);
}

// ---------------------------------------------------------------------------------------------
// Getters

BOOL CRegistryProfile::GetString(const char* section, const char* value, const char* defaultText,
                                 char* buffer, DWORD size) {
    HKEY key = OpenSection(section);
    DWORD type = REG_NONE;
    DWORD stored = 0;
    // This first query fetches only type and size, so a value that is not text or is too long is
    // turned down before the buffer is touched.
    if (key && buffer && size > 0 &&
        RegQueryValueExA(key, value, nullptr, &type, nullptr, &stored) == ERROR_SUCCESS &&
        IsStringType(type) && stored <= size) {
        // The value may change between the two queries, so the type is checked again and the call
        // is given the real buffer size as its limit.
        DWORD read = size;
        if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &read) ==
                ERROR_SUCCESS &&
            IsStringType(type)) {
            // A writer may have left out the NUL; the text must still end inside the buffer.
            if (read > 0 && buffer[read - 1] == '\0')
                return TRUE;
            // Five bytes without a NUL in a buffer of 8 get one at index 5. Eight such bytes leave
            // no room for it, so the default is delivered instead.
            if (read < size) {
                buffer[read] = '\0';
                return TRUE;
            }
        }
    }
    // This also overwrites whatever the second query may have left in the buffer.
    CopyDefault(defaultText, buffer, size);
    return FALSE;
}

BOOL CRegistryProfile::GetBinary(const char* section, const char* value, BYTE* buffer, DWORD size) {
    HKEY key = OpenSection(section);
    DWORD type = REG_NONE;
    DWORD stored = 0;
    // The size must match exactly: 12 stored bytes are refused when the caller asks for 16, so a
    // block of another layout is never delivered in part.
    if (!key || !buffer ||
        RegQueryValueExA(key, value, nullptr, &type, nullptr, &stored) != ERROR_SUCCESS ||
        type != REG_BINARY || stored != size)
        return FALSE;
    // Read into a copy so that a failed read leaves the caller's buffer untouched.
    std::vector<BYTE> data(size);
    DWORD read = size;
    if (RegQueryValueExA(key, value, nullptr, &type, data.data(), &read) != ERROR_SUCCESS ||
        type != REG_BINARY || read != size)
        return FALSE;
    // For size 0 the vector's pointer may be null, which memcpy must not be given.
    if (size)
        std::memcpy(buffer, data.data(), size);
    return TRUE;
}

BOOL CRegistryProfile::GetString(const char* section, const char* value, const char* defaultText,
                                 CString& out) {
    HKEY key = OpenSection(section);
    DWORD type = REG_NONE;
    DWORD stored = 0;
    if (key && RegQueryValueExA(key, value, nullptr, &type, nullptr, &stored) == ERROR_SUCCESS &&
        IsStringType(type)) {
        std::vector<char> data(static_cast<size_t>(stored) + 4, '\0');
        DWORD read = stored + 4;
        if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                             &read) == ERROR_SUCCESS &&
            IsStringType(type)) {
            out = CString(data.data());
            return TRUE;
        }
    }
    // Every path assigns `out`, so a caller content with the default may ignore the result.
    out = defaultText ? defaultText : "";
    return FALSE;
}

BOOL CRegistryProfile::GetDword(const char* section, const char* value, DWORD defaultValue,
                                DWORD* out) {
    HKEY key = OpenSection(section);
    DWORD type = REG_NONE;
    DWORD result = 0;
    DWORD size = sizeof(result);
    // A longer value makes the query fail for lack of room. A shorter one, say 2 bytes, is read
    // but then refused by the size check.
    BOOL ok = key &&
              RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&result),
                               &size) == ERROR_SUCCESS &&
              type == REG_DWORD && size == sizeof(result);
    // With a null `out` the call only tells whether a proper value is there.
    if (out)
        *out = ok ? result : defaultValue;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Setters and deletion

BOOL CRegistryProfile::SetBinary(const char* section, const char* value, const BYTE* data,
                                 DWORD size) {
    HKEY key = OpenSection(section);
    // Null data is accepted only with size 0, which stores an empty value. The section has been
    // opened, and created if missing, before this check.
    if (!key || (!data && size))
        return FALSE;
    return RegSetValueExA(key, value, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
}

BOOL CRegistryProfile::SetString(const char* section, const char* value, const char* text) {
    HKEY key = OpenSection(section);
    if (!key)
        return FALSE;
    if (!text)
        text = "";
    // The length counts the NUL, so "abc" is stored as 4 bytes.
    return RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

BOOL CRegistryProfile::SetDword(const char* section, const char* value, DWORD v) {
    HKEY key = OpenSection(section);
    if (!key)
        return FALSE;
    return RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v)) ==
           ERROR_SUCCESS;
}

BOOL CRegistryProfile::DeleteKey(const char* section) {
    if (!OpenSection(section))
        return FALSE;
    // The profile's own handle to the section is released before the key is deleted by name
    // through the base key. No section is current afterwards.
    CloseSection();
    return RegDeleteKeyA(m_hBaseKey, section) == ERROR_SUCCESS;
}

BOOL CRegistryProfile::DeleteValue(const char* section, const char* value) {
    HKEY key = OpenSection(section);
    return key && RegDeleteValueA(key, value) == ERROR_SUCCESS;
}

// Passing TRUE makes OpenRegistryKey use only the open call, so a missing section stays missing.
BOOL CRegistryProfile::OpenExisting(const char* section) {
    return OpenSection(section, TRUE) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Enumeration

BOOL CRegistryProfile::FindFirstValue(const char* section, CString& name) {
    return FindFirst(section, kFindValues, name);
}

BOOL CRegistryProfile::FindFirstKey(const char* section, CString& name) {
    return FindFirst(section, kFindKeys, name);
}

BOOL CRegistryProfile::FindFirst(const char* section, FindKind kind, CString& name) {
    // A caller that forgot EndFind must not leak the earlier enumeration's handle.
    EndFind();
    if (!OpenSection(section))
        return FALSE;
    // The handle moves from the section slot to the enumeration. Otherwise the next getter or
    // setter, which replaces the current section, would close the key being enumerated. Callers
    // can therefore read values between FindNext calls.
    m_hFindKey = m_hSectionKey;
    m_hSectionKey = nullptr;
    m_bSectionKeyOpen = FALSE;
    // Entry 0 is read just below, so FindNext has to go on with entry 1.
    m_nFindIndex = 1;
    m_nFindKind = kind;
    // A section without entries ends the enumeration at once, so no key stays open after FALSE.
    if (!ReadEntry(0, name)) {
        EndFind();
        return FALSE;
    }
    return TRUE;
}

// Returns FALSE when no enumeration is running. At the last entry the key stays open until
// EndFind. Entries are fetched by index, so adding or deleting some during the loop can make it
// skip or repeat others.
BOOL CRegistryProfile::FindNext(CString& name) {
    if (!m_hFindKey || !ReadEntry(m_nFindIndex, name))
        return FALSE;
    ++m_nFindIndex;
    return TRUE;
}

// Does nothing harmful when no enumeration is running, which lets FindFirst and the destructor
// call it unconditionally.
void CRegistryProfile::EndFind() {
    if (m_hFindKey)
        RegCloseKey(m_hFindKey);
    m_hFindKey = nullptr;
    m_nFindIndex = 0;
}

BOOL CRegistryProfile::ReadEntry(DWORD index, CString& name) {
    // Holds names of up to 255 characters with their NUL.
    char buffer[256] = {};
    LONG result;
    if (m_nFindKind == kFindKeys) {
        result = RegEnumKeyA(m_hFindKey, index, buffer, sizeof(buffer));
    } else {
        // Goes in as the buffer size and comes back as the name's length, so it must be set afresh
        // for each call.
        DWORD length = sizeof(buffer);
        result =
            RegEnumValueA(m_hFindKey, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    }
    // Any error counts as the end of the entries and leaves `name` as it was.
    if (result != ERROR_SUCCESS)
        return FALSE;
    name = buffer;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

CUserRegistryProfile::CUserRegistryProfile(UINT pathId)
    : CRegistryProfile(HKEY_CURRENT_USER, pathId) {}

CUserRegistryProfile::~CUserRegistryProfile() = default;

// Ordinary users often lack write access below this root. The key then opens with KEY_READ,
// getters work on sections that exist, and setters return FALSE.
CSystemRegistryProfile::CSystemRegistryProfile(const char* path)
    : CRegistryProfile(HKEY_LOCAL_MACHINE, path) {}

CSystemRegistryProfile::~CSystemRegistryProfile() = default;
