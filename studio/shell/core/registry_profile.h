#pragma once
// Settings kept in the registry, read and written through a profile bound to one base key (the
// configuration key in practice). Settings are grouped in sections (subkeys of the base key)
// holding named values. Callers make a profile on the stack, use a few values and let it go.
//
// Every failure (no base key, section not openable, wrong type or size, missing value, buffer
// too small, write refused) shows only as FALSE; getters that take a default deliver it then.
// Reading a value creates its section when it is missing; only OpenExisting does not.
//
// Not thread-safe: a profile belongs to one thread (the user-interface thread in practice).

#include "platform/core/afx_string.h"
#include "platform/registry/registry.h"
#include "platform/win32/win_types.h"

// The operations of a settings store. The forms taking UINT load both names from the string
// table (an id without an entry gives an empty name) and then call the text form virtually, so
// an override of a text form serves its id form too.
class CProfile {
public:
    virtual BOOL GetString(UINT sectionId, UINT valueId, const char* defaultText, char* buffer,
                           DWORD size) = 0;
    virtual BOOL GetBinary(UINT sectionId, UINT valueId, BYTE* buffer, DWORD size) = 0;
    virtual BOOL GetString(UINT sectionId, UINT valueId, const char* defaultText, CString& out) = 0;
    virtual BOOL GetDword(UINT sectionId, UINT valueId, DWORD defaultValue, DWORD* out) = 0;
    // A REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ value that fits the buffer with its NUL; else the
    // default, cut to size - 1 bytes, and FALSE.
    virtual BOOL GetString(const char* section, const char* value, const char* defaultText,
                           char* buffer, DWORD size) = 0;
    // A REG_BINARY value of exactly `size` bytes; else FALSE and the buffer untouched.
    virtual BOOL GetBinary(const char* section, const char* value, BYTE* buffer, DWORD size) = 0;
    // A string value up to its first NUL (a multi-string gives its first string, an expandable
    // one is not expanded); else the default (empty for null) and FALSE.
    virtual BOOL GetString(const char* section, const char* value, const char* defaultText,
                           CString& out) = 0;
    // A REG_DWORD value of 4 bytes; else the default and FALSE.
    virtual BOOL GetDword(const char* section, const char* value, DWORD defaultValue,
                          DWORD* out) = 0;
    virtual BOOL SetBinary(UINT sectionId, UINT valueId, const BYTE* data, DWORD size) = 0;
    virtual BOOL SetString(UINT sectionId, UINT valueId, const char* text) = 0;
    virtual BOOL SetDword(UINT sectionId, UINT valueId, DWORD v) = 0;
    virtual BOOL SetBinary(const char* section, const char* value, const BYTE* data,
                           DWORD size) = 0;
    // REG_SZ with its NUL; null or empty stores the empty string (one NUL byte).
    virtual BOOL SetString(const char* section, const char* value, const char* text) = 0;
    virtual BOOL SetDword(const char* section, const char* value, DWORD v) = 0;
    virtual BOOL DeleteKey(UINT sectionId) = 0;
    virtual BOOL DeleteValue(UINT sectionId, UINT valueId) = 0;
    // Deletes the section with all its subkeys.
    virtual BOOL DeleteKey(const char* section) = 0;
    virtual BOOL DeleteValue(const char* section, const char* value) = 0;
    // One enumeration runs at a time per profile; end it with EndFind before starting another.
    virtual BOOL FindFirstValue(UINT sectionId, CString& name) = 0;
    virtual BOOL FindFirstValue(const char* section, CString& name) = 0;
    virtual BOOL FindNext(CString& name) = 0;
    virtual void EndFind() = 0;
    virtual ~CProfile() = default;
    virtual BOOL FindFirstKey(const char* section, CString& name) = 0;
    // Opens the section without creating it; TRUE (and it becomes the current section) when
    // it exists.
    virtual BOOL OpenExisting(const char* section) = 0;
};

class CRegistryProfile : public CProfile {
public:
    // Opens (creating when missing) the base key below the root.
    CRegistryProfile(HKEY root, const char* path);
    // The path comes from the string table; without an entry the profile has no base key and
    // every operation fails.
    CRegistryProfile(HKEY root, UINT pathId);
    CRegistryProfile(const CRegistryProfile&) = delete;
    CRegistryProfile& operator=(const CRegistryProfile&) = delete;
    ~CRegistryProfile() override;

    BOOL GetString(UINT sectionId, UINT valueId, const char* defaultText, char* buffer,
                   DWORD size) override;
    BOOL GetBinary(UINT sectionId, UINT valueId, BYTE* buffer, DWORD size) override;
    BOOL GetString(UINT sectionId, UINT valueId, const char* defaultText, CString& out) override;
    BOOL GetDword(UINT sectionId, UINT valueId, DWORD defaultValue, DWORD* out) override;
    BOOL GetString(const char* section, const char* value, const char* defaultText, char* buffer,
                   DWORD size) override;
    BOOL GetBinary(const char* section, const char* value, BYTE* buffer, DWORD size) override;
    BOOL GetString(const char* section, const char* value, const char* defaultText,
                   CString& out) override;
    BOOL GetDword(const char* section, const char* value, DWORD defaultValue, DWORD* out) override;
    BOOL SetBinary(UINT sectionId, UINT valueId, const BYTE* data, DWORD size) override;
    BOOL SetString(UINT sectionId, UINT valueId, const char* text) override;
    BOOL SetDword(UINT sectionId, UINT valueId, DWORD v) override;
    BOOL SetBinary(const char* section, const char* value, const BYTE* data, DWORD size) override;
    BOOL SetString(const char* section, const char* value, const char* text) override;
    BOOL SetDword(const char* section, const char* value, DWORD v) override;
    BOOL DeleteKey(UINT sectionId) override;
    BOOL DeleteValue(UINT sectionId, UINT valueId) override;
    BOOL DeleteKey(const char* section) override;
    BOOL DeleteValue(const char* section, const char* value) override;
    BOOL FindFirstValue(UINT sectionId, CString& name) override;
    BOOL FindFirstValue(const char* section, CString& name) override;
    BOOL FindNext(CString& name) override;
    void EndFind() override;
    BOOL FindFirstKey(const char* section, CString& name) override;
    BOOL OpenExisting(const char* section) override;

private:
    enum FindKind : DWORD { kFindValues = 0, kFindKeys = 1 };

    void OpenBase(HKEY root, const char* path);
    // Opens the section as the current section key; null when it cannot.
    HKEY OpenSection(const char* section, BOOL openOnly = FALSE);
    void CloseSection();
    BOOL FindFirst(const char* section, FindKind kind, CString& name);
    BOOL ReadEntry(DWORD index, CString& name);

    HKEY m_hBaseKey = nullptr;
    BOOL m_bBaseKeyOpen = FALSE;
    HKEY m_hSectionKey = nullptr;
    BOOL m_bSectionKeyOpen = FALSE;
    HKEY m_hFindKey = nullptr;
    DWORD m_nFindIndex = 0;
    DWORD m_nFindKind = kFindValues;
};

// A profile below HKEY_CURRENT_USER whose key path is a string-table entry.
class CUserRegistryProfile : public CRegistryProfile {
public:
    explicit CUserRegistryProfile(UINT pathId);
    ~CUserRegistryProfile() override;
};

// A profile below HKEY_LOCAL_MACHINE. A key that may only be read still reads.
class CSystemRegistryProfile : public CRegistryProfile {
public:
    explicit CSystemRegistryProfile(const char* path);
    ~CSystemRegistryProfile() override;
};
