/*
 * Fills an ISiteRecord from one site's registry subkey by calling its setters. ReadSiteRecord
 * opens the key, reads the text fields through QuerySiteText, then the password and the passive
 * flag. Each value is read independently, so a missing one skips its own setter and the rest still
 * load. Once the key is open the result is TRUE, whichever values were found.
 */
#include "studio/shell/core/site_record.h"

#include <string>

#include "platform/core/afx_string.h"
#include "platform/core/resources.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/shell/core/registry_strings.h"

namespace {

constexpr DWORD kTextLimit = 256;

// A text value that fits 256 bytes with its NUL, up to its first NUL; false when missing,
// empty or too long.
bool QuerySiteText(HKEY key, const char* value, std::string& out) {
    char buffer[kTextLimit + 1] = {};
    DWORD size = kTextLimit;
    if (RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return false;
    out.assign(buffer, size);
    // For "ftp" stored with its NUL, size is 4 and the text is cut to 3; a value stored without a
    // NUL keeps its full size.
    out.resize(out.find('\0') == std::string::npos ? size : out.find('\0'));
    return true;
}

}  // namespace

BOOL ReadSiteRecord(const char* siteName, const char* key, ISiteRecord* site) {
    const char* sites = corvane::res::FindString(IDS_REG_SITES_KEY);
    if (!sites || !siteName || !*siteName || !site)
        return FALSE;
    std::string path = std::string(sites) + '\\' + siteName;
    HKEY siteKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &siteKey) != ERROR_SUCCESS)
        return FALSE;

    std::string text;
    if (QuerySiteText(siteKey, "Site Address", text))
        site->SetAddress(text.c_str());
    if (QuerySiteText(siteKey, "Site User Name", text))
        site->SetUserName(text.c_str());
    if (QuerySiteText(siteKey, "Site Directory", text))
        site->SetDirectory(text.c_str());

    // The stored form may hold zero bytes: its length is the one the registry reports.
    DWORD size = 0;
    if (RegQueryValueExA(siteKey, "Site Password", nullptr, nullptr, nullptr, &size) ==
            ERROR_SUCCESS &&
        size > 0) {
        std::string stored(size, '\0');
        if (RegQueryValueExA(siteKey, "Site Password", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(stored.data()), &size) == ERROR_SUCCESS) {
            // The second query reports the size again, and the value may have become shorter since
            // the first.
            stored.resize(size);
            // Built from a view that carries the length, because a plain C string would end at the
            // first zero byte of the stored form.
            CString password{std::string_view(stored)};
            DecipherStoredPassword(password, key);
            site->SetPassword(password);
            site->SetPasswordStored(TRUE);
        }
    }

    DWORD passive = 0;
    size = sizeof(passive);
    // A value of another width is ignored: a longer one fails the query, and a shorter one, say 1
    // byte, fails the size test.
    if (RegQueryValueExA(siteKey, "PassiveMode", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&passive), &size) == ERROR_SUCCESS &&
        size == sizeof(passive))
        site->SetPassiveMode(passive);

    RegCloseKey(siteKey);
    return TRUE;
}
