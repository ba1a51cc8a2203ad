#pragma once
// The deployment sites defined on the machine: one subkey per site below the per-machine sites
// key, holding "Site Address", "Site User Name", "Site Directory" (REG_SZ), "Site Password"
// (the stored form of password_scrambler.h, kept with its exact byte count) and "PassiveMode"
// (REG_DWORD).

#include "platform/win32/win_types.h"

// What a site record is filled through; the workspace's site item implements it.
class ISiteRecord {
public:
    virtual ~ISiteRecord() = default;
    // Each assigns one text field from a NUL-terminated text.
    virtual void SetAddress(const char* text) = 0;
    virtual void SetUserName(const char* text) = 0;
    virtual void SetPassword(const char* text) = 0;
    virtual void SetDirectory(const char* text) = 0;
    // Whether a password was stored for the site.
    virtual void SetPasswordStored(BOOL stored) = 0;
    virtual void SetPassiveMode(DWORD passive) = 0;
};

// Fills the record from the site's subkey; `key` is the password key text the stored password
// was written with (GetRegistryPasswordKey() for sites). Values that are missing, empty or
// longer than 255 bytes leave their field untouched; a missing site leaves the whole record so.
// Returns whether the site exists.
BOOL ReadSiteRecord(const char* siteName, const char* key, ISiteRecord* site);
