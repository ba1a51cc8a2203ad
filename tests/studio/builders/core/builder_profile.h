#pragma once
// The studio's registry store as the builders' settings reach it: the options key itself, and the
// application's profile in that store ("Software\<registry key>\<profile name>", one subkey per
// section) behind the cores' application profile reader while it lives. The window layer's
// reader over the application object is the services library's (its own tests).

#include <utility>

#include "studio/shell/core/application_profile.h"
#include "studio/shell/core/registry_profile.h"

namespace corvane::test {

inline constexpr const char* kGeneralOptions =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\GeneralOptions";

class ApplicationProfileStore {
public:
    ApplicationProfileStore() {
        before_ = SetApplicationProfileReader(
            [this](const char* section, const char* entry, const char* fallback) {
                CString value;
                profile_.GetString(section, entry, fallback, value);
                return value;
            });
    }
    ApplicationProfileStore(const ApplicationProfileStore&) = delete;
    ApplicationProfileStore& operator=(const ApplicationProfileStore&) = delete;
    ~ApplicationProfileStore() { SetApplicationProfileReader(std::move(before_)); }

    BOOL WriteProfileString(const char* section, const char* entry, const char* value) {
        return profile_.SetString(section, entry, value);
    }

private:
    CRegistryProfile profile_{HKEY_CURRENT_USER,
                              "Software\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\Studio"};
    ApplicationProfileReader before_;
};

}  // namespace corvane::test
