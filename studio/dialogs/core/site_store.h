#pragma once
// How the site properties dialog stores one deployment site under the machine's sites key (see
// studio/shell/core/site_record.h for the values): when a typed name collides with a listed
// site, and how a site is written, renamed or re-spelled without losing the stored one when the
// registry refuses a step.
//
// GUI thread only (the registry's handles are not shared across threads here).

#include <functional>

#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

namespace corvane::dialogs {

// One site as the dialog edits it.
struct SiteDefinition {
    CString address;
    CString userName;
    CString password;  // in clear; stored enciphered only, and only with savePassword
    bool savePassword = false;
    CString directory;
    bool passive = false;
};

// Whether confirming the name asks the replace question. An edited site keeping its exact name
// never collides; otherwise the owner's list decides (which ignores case).
bool SiteNameCollides(bool editing, const CString& previousName, const CString& name,
                      const std::function<bool(const CString&)>& isListed);

// Stores the site as `name` below the sites key. Editing with another previous name moves the
// site: the new subkey is written first and the previous one deleted only after that succeeded;
// a change of letter case alone leaves one subkey spelled as typed, the old one restored when
// the new cannot be written. Values that already hold what would be written are left untouched
// (so is a stored password that deciphers to the same text), so confirming an unchanged site
// leaves the hive as it was. ERROR_SUCCESS, or the registry's error of the failing step.
LONG StoreSite(const CString& sitesKey, bool editing, const CString& previousName,
               const CString& name, const SiteDefinition& site, const char* passwordKey);

// Writes the values in their order: "Site Address" (kept when empty), "Site User Name",
// "Site Password" (enciphered), "Site Directory" (each deleted when empty or, for the password,
// not saved), "PassiveMode".
LONG WriteSiteValues(HKEY key, const SiteDefinition& site, const char* passwordKey);

// The message shown when the site could not be stored.
CString SiteStoreFailureText(const CString& name, LONG error);

}  // namespace corvane::dialogs
