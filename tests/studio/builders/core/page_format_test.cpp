#include "studio/builders/core/page_format.h"

#include <gtest/gtest.h>

#include <string>

#include "builder_profile.h"
#include "platform/registry/registry.h"
#include "studio/builders/core/page_models.h"
#include "studio/shell/core/registry_strings.h"

namespace {

using corvane::builders::IsSaveTableSettingsOn;
using corvane::builders::WriteTableTag;
using corvane::test::ApplicationProfileStore;
using corvane::test::kGeneralOptions;

class BuilderPageFormatStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        RegisterRegistryStrings();
    }
    static void SetGate(const DWORD* value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kGeneralOptions, &key), ERROR_SUCCESS);
        if (value != nullptr) {
            ASSERT_EQ(RegSetValueExA(key, "SaveTableSettings", 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(value), sizeof *value),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }
    static CString Tag(const TInfoBase& page) {
        CString tag;
        WriteTableTag(page.m_format, tag);
        return tag;
    }
};

TEST_F(BuilderPageFormatStore, StoredFormatsAreReadOnlyWhileTheOptionIsOn) {
    ApplicationProfileStore app;
    const char* section = "Search Builder Page Format - Search Page";
    ASSERT_TRUE(app.WriteProfileString(section, "Border Width", "none"));
    ASSERT_TRUE(app.WriteProfileString(section, "Cell Padding", "4"));
    ASSERT_TRUE(app.WriteProfileString(section, "Background Color", "#FFFFFF"));

    // No GeneralOptions key: off.
    EXPECT_FALSE(IsSaveTableSettingsOn());
    EXPECT_EQ(Tag(TSearchInfo()), "<table border=0>\r\n");
    EXPECT_EQ(Tag(TRecordsInfo()), "<table border=1>\r\n");
    EXPECT_EQ(Tag(TDetailsInfo()), "<table border=0>\r\n");

    const struct {
        bool present;
        DWORD value;
        BOOL on;
    } gates[] = {{false, 0, TRUE}, {true, 1, TRUE}, {true, 0, FALSE}, {true, 2, FALSE}};
    for (const auto& gate : gates) {
        SetGate(gate.present ? &gate.value : nullptr);
        EXPECT_EQ(IsSaveTableSettingsOn(), gate.on) << gate.present << gate.value;
        EXPECT_EQ(Tag(TSearchInfo()), gate.on ? "<table border=0 cellpadding=4 "
                                                "bgcolor=\"#FFFFFF\">\r\n"
                                              : "<table border=0>\r\n");
        // An empty section gives the defaults.
        EXPECT_EQ(Tag(TRecordsInfo()), gate.on ? "<table border=0>\r\n" : "<table border=1>\r\n");
    }
}

}  // namespace
