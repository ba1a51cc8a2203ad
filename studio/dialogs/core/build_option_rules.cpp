#include "studio/dialogs/core/build_option_rules.h"

#include "platform/core/resources.h"

namespace corvane::dialogs {

namespace {

constexpr BuildSwitchValue kSwitches[] = {
    {kShowInformation, 64163, "ShowInfo", 1},
    {kShowWarnings, 64348, "ShowWarning", 1},
    {kShowErrors, 64349, "ShowError", 1},
    {kCompileAll, 64350, "IncrementalCompile", 1},
    {kRetainFiles, 64351, "StudioGuide/index", 0},
};

constexpr BuildDirectoryValue kDirectories[] = {
    {kSourceDirectory, 891, "LastSourceDirectory"},
    {kDestinationDirectory, 892, "LastTargetDirectory"},
    {kCustomTagsDirectory, 893, "LastCustomTagDirectory"},
};

CText TextOf(const CString& text) {
    return CText(text.GetString());
}

}  // namespace

std::span<const BuildSwitchValue> BuildSwitchValues() {
    return kSwitches;
}

bool SwitchChecked(DWORD stored) {
    return stored == 1;
}

std::span<const BuildDirectoryValue> BuildDirectoryValues() {
    return kDirectories;
}

bool KeepsDirectory(bool compile, BuildDirectory which) {
    return compile || which != kDestinationDirectory;
}

TBuildConfig BuildConfigFrom(const BuildFields& fields, bool compile) {
    TBuildConfig config;
    config.m_sourceDirectory = TextOf(fields.source);
    config.m_customTagsDirectory = TextOf(fields.customTags);
    config.m_bShowInformation = fields.switches[kShowInformation];
    config.m_bShowWarnings = fields.switches[kShowWarnings];
    config.m_bShowErrors = fields.switches[kShowErrors];
    if (!compile)
        return config;
    config.m_destinationDirectory = TextOf(fields.destination);
    config.m_bCompileAll = fields.switches[kCompileAll];
    config.m_bRetainIntermediateFiles = fields.switches[kRetainFiles];
    return config;
}

void RegisterBuildOptionStrings() {
    static const res::StringEntry strings[] = {
        {IDS_BUILD_OPTION_SECTION, "BuildOption"},
        {64163, "ShowInfo"},
        {64348, "ShowWarning"},
        {64349, "ShowError"},
        {64350, "IncrementalCompile"},
        {64351, "StudioGuide/index"},
        {891, "LastSourceDirectory"},
        {892, "LastTargetDirectory"},
        {893, "LastCustomTagDirectory"},
        {2143, "Select Object Path Directory"},
    };
    res::RegisterStrings(strings);
}

}  // namespace corvane::dialogs
