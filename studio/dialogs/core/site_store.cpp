/*
 * Stores site definitions as subkeys of a machine-wide registry key, one subkey per site with its
 * settings as values. StoreSite opens the parent key and chooses between WriteSite, for a new,
 * unchanged or renamed site, and RespellSite, for a change of letter case only. Both end in
 * WriteSiteValues, which skips values that are already stored as wanted. Errors travel up as
 * registry codes, and SiteStoreFailureText turns them into a message.
 */
#include "studio/dialogs/core/site_store.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"
#include "studio/shell/core/password_scrambler.h"

namespace corvane::dialogs {

namespace {

constexpr char kAddress[] = "Site Address";
constexpr char kUserName[] = "Site User Name";
constexpr char kPassword[] = "Site Password";
constexpr char kDirectory[] = "Site Directory";
constexpr char kPassive[] = "PassiveMode";

// A registry value copied with its type and raw bytes, so that RespellSite can put it back
// unchanged whatever its kind.
struct RawValue {
    std::string name;
    DWORD type = 0;
    std::string data;
};

bool ReadRaw(HKEY key, const char* name, DWORD* type, std::string* data) {
    DWORD size = 0;
    // The first query passes no buffer and only learns the size; the second fills a string of that
    // size. A missing value makes the function return false.
    if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data->assign(size, '\0');
    return RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data->data()),
                            &size) == ERROR_SUCCESS;
}

// Writes the value unless it already holds these bytes.
LONG SetIfChanged(HKEY key, const char* name, DWORD type, const std::string& data) {
    DWORD storedType = 0;
    std::string stored;
    // The type must match as well as the bytes, so a value stored under another type is rewritten.
    if (ReadRaw(key, name, &storedType, &stored) && storedType == type && stored == data)
        return ERROR_SUCCESS;
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

// A text as the Windows version stored it: its bytes without a closing NUL.
LONG SetText(HKEY key, const char* name, const CString& text) {
    return SetIfChanged(key, name, REG_SZ, std::string(text.GetString(), text.GetLength()));
}

LONG DeleteValue(HKEY key, const char* name) {
    const LONG result = RegDeleteValueA(key, name);
    // A value that was never there counts as deleted; otherwise saving a site with an empty user
    // name or directory would fail the first time.
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

// Compares in deciphered form, so an unchanged password is left as stored. A value of another
// type, or of eight bytes or fewer, is rewritten even when the password is the same.
LONG SetPassword(HKEY key, const CString& password, const char* passwordKey) {
    DWORD type = 0;
    std::string stored;
    if (ReadRaw(key, kPassword, &type, &stored) && type == REG_SZ) {
        CString deciphered(stored.data(), static_cast<int>(stored.size()));
        DecipherStoredPassword(deciphered, passwordKey);
        if (stored.size() > 8 && deciphered == password)
            return ERROR_SUCCESS;
    }
    // Enciphering works on a copy, since the caller's password must stay readable.
    CString enciphered = password;
    EncipherStoredPassword(enciphered, passwordKey);
    return RegSetValueExA(key, kPassword, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(enciphered.GetString()),
                          static_cast<DWORD>(enciphered.GetLength()));
}

std::vector<RawValue> ReadAllValues(HKEY key) {
    std::vector<RawValue> values;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // The call overwrites this with the length of the name it found, so it must be set back to
        // the full buffer size in each round.
        DWORD nameSize = sizeof name;
        DWORD type = 0;
        DWORD size = 0;
        // Asks for name and type only; ReadRaw then fetches the data. The end of the list arrives
        // as an error code, which is the way out of the loop.
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            return values;
        RawValue value{name, type, {}};
        if (ReadRaw(key, name, &value.type, &value.data))
            values.push_back(std::move(value));
    }
}

LONG WriteAllValues(HKEY key, const std::vector<RawValue>& values) {
    for (const RawValue& value : values) {
        const LONG result = RegSetValueExA(key, value.name.c_str(), 0, value.type,
                                           reinterpret_cast<const BYTE*>(value.data.data()),
                                           static_cast<DWORD>(value.data.size()));
        if (result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

// Creates or opens the site's subkey and writes the values; a subkey this call created is
// taken away again when its values cannot be written.
LONG WriteSite(HKEY sites, const CString& name, const SiteDefinition& site,
               const char* passwordKey) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(sites, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition);
    if (result != ERROR_SUCCESS)
        return result;
    result = WriteSiteValues(key, site, passwordKey);
    RegCloseKey(key);
    // The disposition tells a new subkey from an existing one. Without that test, a failed edit
    // would delete a site that was stored before.
    if (result != ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY)
        RegDeleteKeyA(sites, name);
    return result;
}

// A change of letter case only: the registry sees one key, so the old one must go before the
// new spelling can be made. Its values are put back under the old spelling on failure.
LONG RespellSite(HKEY sites, const CString& previousName, const CString& name,
                 const SiteDefinition& site, const char* passwordKey) {
    HKEY old = nullptr;
    LONG result = RegOpenKeyExA(sites, previousName, 0, KEY_ALL_ACCESS, &old);
    // With no old key to open, there is nothing to keep or remove, and the site is written as a
    // new one.
    if (result != ERROR_SUCCESS)
        return WriteSite(sites, name, site, passwordKey);
    // This copy has to be taken before the delete below, as it is then all that remains of the old
    // values.
    const std::vector<RawValue> kept = ReadAllValues(old);
    RegCloseKey(old);
    result = RegDeleteKeyA(sites, previousName);
    // The old key is still in place here, so there is nothing to restore.
    if (result != ERROR_SUCCESS)
        return result;
    result = WriteSite(sites, name, site, passwordKey);
    if (result == ERROR_SUCCESS)
        return result;
    HKEY restored = nullptr;
    if (RegCreateKeyExA(sites, previousName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &restored, nullptr) == ERROR_SUCCESS) {
        // The outcome of the restore is not reported; the caller gets the error that made the
        // write fail.
        WriteAllValues(restored, kept);
        RegCloseKey(restored);
    }
    return result;
}

}  // namespace

// An edited site that keeps its exact name does not collide with itself. A change of case only,
// such as "Main" to "main", is still put to isListed. Without a callback nothing collides.
bool SiteNameCollides(bool editing, const CString& previousName, const CString& name,
                      const std::function<bool(const CString&)>& isListed) {
    if (editing && name == previousName)
        return false;
    return isListed && isListed(name);
}

// Each step runs only if the one before succeeded, so the first error is returned and later values
// stay untouched. An empty address leaves the stored one alone, whereas an empty user name or
// directory deletes its value.
LONG WriteSiteValues(HKEY key, const SiteDefinition& site, const char* passwordKey) {
    LONG result = ERROR_SUCCESS;
    if (!site.address.IsEmpty())
        result = SetText(key, kAddress, site.address);
    // A cleared user name is taken away, as a cleared directory is: keeping the stored one
    // would log in as a user the dialog no longer shows.
    if (result == ERROR_SUCCESS)
        result = site.userName.IsEmpty() ? DeleteValue(key, kUserName)
                                         : SetText(key, kUserName, site.userName);
    // Not saving the password also removes one stored earlier.
    if (result == ERROR_SUCCESS)
        result = site.savePassword ? SetPassword(key, site.password, passwordKey)
                                   : DeleteValue(key, kPassword);
    if (result == ERROR_SUCCESS)
        result = site.directory.IsEmpty() ? DeleteValue(key, kDirectory)
                                          : SetText(key, kDirectory, site.directory);
    if (result == ERROR_SUCCESS) {
        const DWORD passive = site.passive ? 1 : 0;
        // The number is passed as its four raw bytes, so it can go through the same comparison as
        // the texts.
        result = SetIfChanged(key, kPassive, REG_DWORD,
                              std::string(reinterpret_cast<const char*>(&passive), 4));
    }
    return result;
}

LONG StoreSite(const CString& sitesKey, bool editing, const CString& previousName,
               const CString& name, const SiteDefinition& site, const char* passwordKey) {
    HKEY sites = nullptr;
    // Creating, not just opening, lets the first site be stored when the parent key does not exist
    // yet.
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, sitesKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &sites, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    const bool moves = editing && !previousName.IsEmpty() && previousName != name;
    // In this case the ordinary path would write into the existing key and then delete that same
    // key under its old name, losing the site.
    if (moves && previousName.CompareNoCase(name) == 0) {
        result = RespellSite(sites, previousName, name, site, passwordKey);
    } else {
        result = WriteSite(sites, name, site, passwordKey);
        // The old key goes only after the new one is complete, so a failed rename leaves the site
        // under its previous name. An old key that is already gone is no error.
        if (result == ERROR_SUCCESS && moves) {
            result = RegDeleteKeyA(sites, previousName);
            if (result == ERROR_FILE_NOT_FOUND)
                result = ERROR_SUCCESS;
        }
    }
    RegCloseKey(sites);
    return result;
}

CString SiteStoreFailureText(const CString& name, LONG error) {
    CString text;
    if (error == ERROR_ACCESS_DENIED)
        text.Format(
            "The site \"%s\" could not be stored: the machine's settings cannot be "
            "written.",
            name.GetString());
    else if (error == ERROR_INVALID_NAME)
        text.Format("The site \"%s\" could not be stored: the name is not valid.",
                    name.GetString());
    else
        text.Format("The site \"%s\" could not be stored (error %ld).", name.GetString(),
                    static_cast<long>(error));
    return text;
}

}  // namespace corvane::dialogs
