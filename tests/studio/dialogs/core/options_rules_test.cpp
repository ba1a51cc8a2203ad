// The Preferences pages' value rules: General values read and written, the Text page's tab
// size, size and face choice, the provider entries, and the object-path list with its toolbar.

#include "studio/dialogs/core/options_rules.h"
#include "support/cstring_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dlg = corvane::dialogs;

namespace {

const dlg::GeneralOptionValue& General(dlg::GeneralOption which) {
    for (const dlg::GeneralOptionValue& value : dlg::GeneralOptionValues())
        if (value.which == which)
            return value;
    ADD_FAILURE() << "no value " << which;
    return dlg::GeneralOptionValues()[0];
}

using corvane::test::CStrings;

}  // namespace

TEST(OptionsRules, GeneralValuesAtConstructionMissingAndStored) {
    struct Case {
        dlg::GeneralOption which;
        DWORD atConstruction;
        DWORD whenMissing;
        std::optional<DWORD> stored;
        DWORD member;
    };
    const Case cases[] = {
        // Three construction values differ from their per-value defaults.
        {dlg::kIncludeSystemTables, 0, 1, std::nullopt, 1},
        {dlg::kSaveTableSettings, 0, 1, std::nullopt, 1},
        {dlg::kUnresolvedWarn, 0, 1, std::nullopt, 1},
        {dlg::kCloseProgressDlg, 0, 0, std::nullopt, 0},
        {dlg::kBrowserView, 0, 0, std::nullopt, 0},
        {dlg::kShowTipOfDay, 1, 1, std::nullopt, 1},
        {dlg::kUseBuiltInEditor, 1, 1, std::nullopt, 1},
        // Only a stored 1 sets a flag.
        {dlg::kShowHelpDlg, 1, 1, 2, 0},
        {dlg::kShowHelpDlg, 1, 1, 0, 0},
        {dlg::kShowHelpDlg, 1, 1, 1, 1},
        {dlg::kBrowserView, 0, 0, 0xFFFFFFFF, 0},
        // The number is taken as read, 0 too.
        {dlg::kNumofTables, 25, 25, std::nullopt, 25},
        {dlg::kNumofTables, 25, 25, 0, 0},
        {dlg::kNumofTables, 25, 25, 500000, 500000},
    };
    const dlg::GeneralOptions constructed = dlg::GeneralOptionsAtConstruction();
    for (const Case& c : cases) {
        const dlg::GeneralOptionValue& value = General(c.which);
        EXPECT_EQ(constructed.values[c.which], c.atConstruction) << value.name;
        EXPECT_EQ(value.whenMissing, c.whenMissing) << value.name;
        EXPECT_EQ(dlg::GeneralMemberFromStored(value, c.stored), c.member) << value.name;
    }
    // Read and written in this order.
    std::vector<std::string> names;
    for (const dlg::GeneralOptionValue& value : dlg::GeneralOptionValues())
        names.push_back(value.name);
    EXPECT_EQ(names, (std::vector<std::string>{"IncludeSystemTables", "NumofTables", "ShowHelpDlg",
                                               "REG_useBuiltInEditor", "SaveTableSettings",
                                               "UnresolvedWarn", "CloseProgressDlg", "ShowTipOfDay",
                                               "BrowserView"}));
}

TEST(OptionsRules, StoredGeneralValues) {
    EXPECT_EQ(dlg::GeneralValueToStore(dlg::kNumofTables, 0), 20u);
    EXPECT_EQ(dlg::GeneralValueToStore(dlg::kNumofTables, 7), 7u);
    EXPECT_EQ(dlg::GeneralValueToStore(dlg::kShowHelpDlg, 0), 0u);
}

TEST(OptionsRules, TabSizeIsBroughtIntoRange) {
    struct Case {
        int stored;
        int kept;
        bool changed;
    };
    const Case cases[] = {{0, 1, true},    {-5, 1, true},  {1, 1, false},
                          {16, 16, false}, {17, 16, true}, {3, 3, false}};
    for (const Case& c : cases) {
        const dlg::TabSizeInRange result = dlg::BringTabSizeIntoRange(c.stored);
        EXPECT_EQ(result.size, c.kept) << c.stored;
        EXPECT_EQ(result.changed, c.changed) << c.stored;
    }
    EXPECT_STREQ(dlg::TabSizeMessage(1).GetString(),
                 "The tab size must be between 1 and 16.  The tab size has been changed to 1.");
}

TEST(OptionsRules, SizeAndFaceChoice) {
    std::vector<CString> sizes;
    for (const char* entry : dlg::FontSizeEntries())
        sizes.emplace_back(entry);
    struct SizeCase {
        const char* name;
        int size;
        int entry;
    };
    const SizeCase sizeCases[] = {
        {"Courier New", 12, 4}, {"Courier New", 13, 1},  // no entry begins with "13"
        {"Courier New", 1, 2},                           // "10" begins with "1"
        {"Courier New", 0, 1},  {"", 14, 1},
        {"Courier New", 16, 6},
    };
    for (const SizeCase& c : sizeCases)
        EXPECT_EQ(dlg::ChooseSizeEntry(sizes, c.name, c.size), c.entry) << c.name << c.size;

    const std::vector<CString> three = CStrings({"DejaVu Sans Mono", "FreeMono", "Nimbus Mono PS"});
    const std::vector<CString> two = CStrings({"DejaVu Sans Mono", "Nimbus Mono PS"});
    struct FaceCase {
        const std::vector<CString>* faces;
        const char* name;
        int entry;
    };
    const FaceCase faceCases[] = {
        {&three, "Courier New", 2}, {&three, "freemono", 1},     {&three, "", 2},
        {&two, "Courier New", -1},  {&two, "nimbus mono ps", 1},
    };
    for (const FaceCase& c : faceCases)
        EXPECT_EQ(dlg::ChooseFaceEntry(*c.faces, c.name), c.entry) << c.name;
    EXPECT_EQ(dlg::ChooseFaceEntry({}, "Courier New"), -1);
}

TEST(OptionsRules, ProviderEntriesAndChoice) {
    dlg::RegisterOptionsStrings();
    const std::vector<CString> one = CStrings({"Folder Provider"});
    const std::vector<CString> two = CStrings({"zeta", "Alpha"});
    const std::vector<dlg::ProviderEntry> oneEntries = dlg::ProviderEntries(one);
    const std::vector<dlg::ProviderEntry> twoEntries = dlg::ProviderEntries(two);
    ASSERT_EQ(oneEntries.size(), 2u);
    EXPECT_STREQ(oneEntries[0].text.GetString(), "[Don't Add New Projects To Source Control]");
    EXPECT_EQ(oneEntries[1].value, dlg::kProviderNamed);
    ASSERT_EQ(twoEntries.size(), 4u);
    EXPECT_STREQ(twoEntries[1].text.GetString(), "[Ask Me To Select A Provider When Adding]");
    EXPECT_STREQ(twoEntries[2].text.GetString(), "Alpha");
    EXPECT_STREQ(twoEntries[3].text.GetString(), "zeta");
    EXPECT_EQ(dlg::ProviderEntries({}).size(), 1u);

    struct Case {
        const std::vector<dlg::ProviderEntry>* entries;
        const char* stored;
        DWORD addNew;
        int selected;
    };
    const Case cases[] = {
        {&oneEntries, "", 1, 0},  // no "Ask" entry with one provider
        {&twoEntries, "", 1, 1},     {&twoEntries, "", 0, 0},
        {&twoEntries, "zeta", 1, 3}, {&twoEntries, "Gone Provider", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dlg::ChooseProviderEntry(*c.entries, c.stored, c.addNew), c.selected) << c.stored;

    struct Stored {
        int selected;
        const char* provider;
        DWORD addNew;
    };
    const Stored stored[] = {{-1, "", 0}, {0, "", 0}, {1, "", 1}, {2, "Alpha", 1}, {9, "", 0}};
    for (const Stored& s : stored) {
        const dlg::ProviderChoice choice = dlg::ProviderChoiceOf(twoEntries, s.selected);
        EXPECT_STREQ(choice.defaultProvider.GetString(), s.provider) << s.selected;
        EXPECT_EQ(choice.addNewProjects, s.addNew) << s.selected;
    }
    EXPECT_EQ(dlg::ShowAllFilesFromIncludeSelected(1), 0u);
    EXPECT_EQ(dlg::ShowAllFilesFromIncludeSelected(0), 1u);
    EXPECT_EQ(dlg::IncludeSelectedFromShowAllFiles(0), 1u);
    EXPECT_EQ(dlg::IncludeSelectedFromShowAllFiles(7), 0u);
}

TEST(OptionsRules, ObjectPathListAndItsButtons) {
    dlg::ObjectPathList list;
    EXPECT_FALSE(list.CanRemove());
    list.Put("/a", -1);
    list.Put("/b", -1);
    list.Put("/c", -1);
    // The last of three: down is off, up and remove on.
    EXPECT_EQ(list.selected, 2);
    EXPECT_TRUE(list.CanRemove());
    EXPECT_TRUE(list.CanMoveUp());
    EXPECT_FALSE(list.CanMoveDown());
    list.MoveSelected(-1);
    EXPECT_EQ(list.paths, CStrings({"/a", "/c", "/b"}));
    EXPECT_EQ(list.selected, 1);
    list.selected = 0;
    EXPECT_FALSE(list.CanMoveUp());
    list.MoveSelected(-1);  // refused at the top
    EXPECT_EQ(list.paths, CStrings({"/a", "/c", "/b"}));
    list.MoveSelected(1);
    EXPECT_EQ(list.paths, CStrings({"/c", "/a", "/b"}));
    list.Put("/z", 1);
    EXPECT_EQ(list.paths, CStrings({"/c", "/z", "/b"}));
    EXPECT_EQ(list.selected, 1);
    // Removing keeps the selection at the same place, and none after the last.
    list.RemoveSelected();
    EXPECT_EQ(list.selected, 1);
    list.RemoveSelected();
    EXPECT_EQ(list.selected, -1);
    EXPECT_FALSE(list.CanRemove() || list.CanMoveUp() || list.CanMoveDown());
    EXPECT_EQ(list.paths, CStrings({"/c"}));
    // Folders compare as the file system does: letter case makes another folder.
    EXPECT_TRUE(list.Contains("/c"));
    EXPECT_FALSE(list.Contains("/C"));
}
