// The cores' application profile reader over the application object: what the application wrote
// to its profile, while it lives; the defaults without it.

#include "studio/services/application_profile_reader.h"

#include <gtest/gtest.h>

#include "platform/afx/win_app.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/application_profile.h"

namespace {

TEST(ApplicationProfileReaderTest, ReadsTheProfileOfTheApplicationOfTheMoment) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    const ApplicationProfileReader before = SetApplicationProfileReader({});
    InstallApplicationProfileReader();
    ASSERT_TRUE(HasApplicationProfile());
    const char* section = "Record Builder Page Format";
    EXPECT_EQ(GetApplicationProfileString(section, "Border Width", "0"), "0");
    {
        // Made after the reader was installed, as the program's application is.
        CWinApp app("Profile Reader Test");
        app.SetRegistryKey("Ostrander\\CorvaneEditor\\5.5\\Configuration");
        app.SetProfileName("Studio");
        ASSERT_TRUE(app.WriteProfileString(section, "Border Width", "3"));
        EXPECT_EQ(GetApplicationProfileString(section, "Border Width", "0"), "3");
        EXPECT_EQ(GetApplicationProfileString(section, "Cell Spacing", "default"), "default");
        ASSERT_TRUE(app.WriteProfileString(section, nullptr, nullptr));
    }
    EXPECT_EQ(GetApplicationProfileString(section, "Border Width", "0"), "0");
    SetApplicationProfileReader(before);
}

}  // namespace
