#pragma once
// The studio's registry store as the builders' settings reach it: the options key itself, and an
// application whose profile is that store.

#include "platform/afx/win_app.h"

namespace corvane::test {

inline constexpr const char* kGeneralOptions =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\GeneralOptions";

class ProfileApp : public CWinApp {
public:
    explicit ProfileApp(const char* name) : CWinApp(name) {
        SetRegistryKey("Ostrander\\CorvaneEditor\\5.5\\Configuration");
        SetProfileName("Studio");
    }
};

}  // namespace corvane::test
