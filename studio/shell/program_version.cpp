/*
 * Builds one version resource from the build's version text and registers it for the running
 * program. The numeric fields and the strings come from the same macro, so they change together.
 */
#include "studio/shell/program_version.h"

#include <cstdlib>

#include "platform/core/version_info.h"

#ifndef CORVANE_STUDIO_VERSION
#define CORVANE_STUDIO_VERSION "0.0"
#endif

namespace {

const corvane::win::VersionString kStrings[] = {
    {"CompanyName", "Ostrander"},
    {"FileDescription", "Corvane Studio"},
    {"FileVersion", CORVANE_STUDIO_VERSION},
    {"InternalName", "corvane-studio"},
    {"OriginalFilename", "corvane-studio"},
    {"ProductName", "Corvane Studio"},
    {"ProductVersion", CORVANE_STUDIO_VERSION},
};

// "major.minor" as the fixed part's high word and low word.
DWORD PackedVersion(const char* text) {
    // "2.5.1" gives major 2 and minor 5, packed as 0x00020005; the rest is ignored. Text that does
    // not start with a number gives 0.
    char* rest = nullptr;
    const unsigned long major = std::strtoul(text, &rest, 10);
    const unsigned long minor =
        (rest != nullptr && *rest == '.') ? std::strtoul(rest + 1, nullptr, 10) : 0;
    return static_cast<DWORD>(((major & 0xFFFF) << 16) | (minor & 0xFFFF));
}

const corvane::win::VersionResource& StudioVersion() {
    // Static because its address is what gets registered; it is built on the first call and lasts
    // until the program exits.
    static const corvane::win::VersionResource resource = [] {
        corvane::win::VersionResource r;
        r.fileVersionMS = PackedVersion(CORVANE_STUDIO_VERSION);
        r.productVersionMS = r.fileVersionMS;
        r.fileType = VFT_APP;
        r.strings = kStrings;
        return r;
    }();
    return resource;
}

}  // namespace

void RegisterStudioVersion() {
    corvane::win::RegisterProgramVersion(&StudioVersion());
}
