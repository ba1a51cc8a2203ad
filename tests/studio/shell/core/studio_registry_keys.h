#pragma once
// The keys under which the studio keeps its settings, as the registry tests write and read them.

namespace corvane::test {

inline constexpr const char* kStudioConfigurationKey =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration";
inline constexpr const char* kStudioGeneralOptionsKey =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\GeneralOptions";
inline constexpr const char* kStudioSitesKey = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Sites";

}  // namespace corvane::test
