#pragma once
// The build option dialogs' rules that need no window: the stored switches under "BuildOption",
// the directories kept between runs, and the build configuration each dialog hands on.
//
// Thread-safe (no state).

#include <span>

#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"
#include "studio/shell/core/build_config.h"

namespace corvane::dialogs {

// The section and values of the build options under the configuration key.
constexpr UINT IDS_BUILD_OPTION_SECTION = 64162;
enum BuildSwitch { kShowInformation, kShowWarnings, kShowErrors, kCompileAll, kRetainFiles };
struct BuildSwitchValue {
    BuildSwitch which;
    UINT nameId;
    const char* name;
    DWORD defaultValue;
};
// In the order the dialogs read them.
std::span<const BuildSwitchValue> BuildSwitchValues();
// Only a stored 1 checks a box.
bool SwitchChecked(DWORD stored);

// The directories remembered for Browse.
enum BuildDirectory { kSourceDirectory, kDestinationDirectory, kCustomTagsDirectory };
struct BuildDirectoryValue {
    BuildDirectory which;
    UINT nameId;
    const char* name;
};
std::span<const BuildDirectoryValue> BuildDirectoryValues();
// Which directories a dialog keeps on OK (Syntax Check: source and custom tags; Compile: all).
bool KeepsDirectory(bool compile, BuildDirectory which);

// The dialog's fields as the user left them.
struct BuildFields {
    CString source;
    CString destination;
    CString customTags;
    bool switches[5] = {};  // by BuildSwitch
};
// The configuration a dialog hands on. Syntax Check never sets Compile All or Retain
// Intermediate Files and passes no destination; they stay as the record starts.
TBuildConfig BuildConfigFrom(const BuildFields& fields, bool compile);

// The texts of the build option values and the Browse title, for the string table.
void RegisterBuildOptionStrings();

}  // namespace corvane::dialogs
