#pragma once
// Where the preferences file of the test's home lies, as a path of this system.

#include <string>

#include "base/paths.h"
#include "studio/shell/core/preferences_file.h"

namespace corvane::test {

inline std::string PreferencesFileNativePath() {
    CPreferencesFile file;
    return ToNativePath(file.GetPath().Str());
}

}  // namespace corvane::test
