#pragma once
// The studio's own data-source definitions in the current user's registry hive:
//   SOFTWARE\Ostrander\CorvaneEditor\5.5\DataSources\<kind>\Data Sources   one value per name
//   SOFTWARE\Ostrander\CorvaneEditor\5.5\DataSources\<kind>\<name>         the definition
// One store per kind ("JDBC", "ODBC", "Oracle"); every operation opens what it needs and closes
// it again before it returns. Passwords are stored enciphered, never in clear.
//
// Results are registry codes: 0 success, 123 (ERROR_INVALID_NAME) for an empty name (or one that
// would address another key: a name holding a backslash or the list key's own name), else the code
// of the failing call. Reading, enumerating and deleting never create a key.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "platform/registry/registry.h"
#include "studio/workspace/core/ds_pref.h"

// "SOFTWARE\Ostrander\CorvaneEditor\5.5\DataSources".
extern const char* const kDataSourcesRegistryRoot;
// The list key's name below a kind key.
extern const char* const kDataSourceListKeyName;
// The Version value of definitions written by this studio.
extern const char* const kDataSourceDefinitionVersion;

class TDSrcRegistryStore {
public:
    explicit TDSrcRegistryStore(const char* kindSubkey);
    TDSrcRegistryStore(const TDSrcRegistryStore&) = delete;
    TDSrcRegistryStore& operator=(const TDSrcRegistryStore&) = delete;
    ~TDSrcRegistryStore();

    // Opens (creating what is missing) the kind key, or the definition key of a non-empty name,
    // below root; the handle stays null when the registry refuses.
    LONG OpenDataSourceKey(HKEY root, const CString& name);
    // The same without creating anything: the registry's code (2 when the key is missing).
    LONG OpenExistingDataSourceKey(HKEY root, const CString& name);
    // Reads a definition into out; its name field is left alone. 0 when the definition held a
    // DEPLOYMENT value, else the code of reading it (2 when absent, also for a definition that
    // was never stored: reading creates nothing).
    LONG ReadDataSourceFromRegistry(const CString& name, CDSPref* out);
    // Adds the name to the list key, then writes the twenty values; stops at the first failure.
    LONG WriteDataSourceToRegistry(const CString& name, const CDSPref* in);
    LONG AddDataSourceNameToRegistry(const CString& name, const CString& data);
    // Deletes the definition key and then the list entry; the code of deleting the entry (2 for
    // a name never stored, 0 when the kind has no list key). When the key cannot be deleted its
    // code is answered and the entry stays.
    LONG DeleteDataSourceFromRegistry(const CString& name);
    // Appends one CDSBasicInfo per listed name; the number of registry calls made (0 without a
    // list key).
    int EnumDataSourceNamesInRegistry(CDSBasicInfoArray* out);
    // TRUE when the list key names the definition, letter case ignored as the registry does.
    BOOL IsDataSourceNameInRegistry(const CString& name);

    const CString& GetKindSubkey() const { return m_strKindSubkey; }

private:
    void CloseKey();
    // The root, the kind subkey and, when not empty, the name.
    CString KeyPath(const CString& name) const;

    CString m_strKindSubkey;
    HKEY m_hKey = nullptr;
};
