/*
 * Turns build options between their stored form, the dialog's fields and the configuration handed
 * to the build. Two constant tables tie each switch and directory to its string id and value name,
 * and the spans over them stay valid for the whole run. The compile flag separates the two
 * dialogs: it decides which directories are kept and how much of the configuration is filled.
 */
#include "studio/dialogs/core/build_option_rules.h"

#include "platform/core/resources.h"

namespace corvane::dialogs {

namespace {

// The names of the directory values; their numbers are string ids, not the Build commands'.
constexpr UINT IDS_LAST_SOURCE_DIRECTORY = 891;
constexpr UINT IDS_LAST_TARGET_DIRECTORY = 892;
constexpr UINT IDS_LAST_CUSTOM_TAG_DIRECTORY = 893;

// Ids and names appear again in RegisterBuildOptionStrings, so a change here needs the same change
// there.
constexpr BuildSwitchValue kSwitches[] = {
    {kShowInformation, 64163, "ShowInfo", 1},
    {kShowWarnings, 64348, "ShowWarning", 1},
    {kShowErrors, 64349, "ShowError", 1},
    {kCompileAll, 64350, "IncrementalCompile", 1},
    {kRetainFiles, 64351, "StudioGuide/index", 0},
};

constexpr BuildDirectoryValue kDirectories[] = {
    {kSourceDirectory, IDS_LAST_SOURCE_DIRECTORY, "LastSourceDirectory"},
    {kDestinationDirectory, IDS_LAST_TARGET_DIRECTORY, "LastTargetDirectory"},
    {kCustomTagsDirectory, IDS_LAST_CUSTOM_TAG_DIRECTORY, "LastCustomTagDirectory"},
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
    // A syntax check leaves here, so a destination or Compile All setting left in the fields does
    // not reach its configuration.
    if (!compile)
        return config;
    config.m_destinationDirectory = TextOf(fields.destination);
    config.m_bCompileAll = fields.switches[kCompileAll];
    config.m_bRetainIntermediateFiles = fields.switches[kRetainFiles];
    return config;
}

void RegisterBuildOptionStrings() {
    // The table is static, so its entries outlive this call.
    static const res::StringEntry strings[] = {
        {IDS_BUILD_OPTION_SECTION, "BuildOption"},
        {64163, "ShowInfo"},
        {64348, "ShowWarning"},
        {64349, "ShowError"},
        {64350, "IncrementalCompile"},
        {64351, "StudioGuide/index"},
        {IDS_LAST_SOURCE_DIRECTORY, "LastSourceDirectory"},
        {IDS_LAST_TARGET_DIRECTORY, "LastTargetDirectory"},
        {IDS_LAST_CUSTOM_TAG_DIRECTORY, "LastCustomTagDirectory"},
        {2143, "Select Object Path Directory"},
    };
    res::RegisterStrings(strings);
}

}  // namespace corvane::dialogs
