// The build option dialogs' window-free rules: the stored switches and the configuration each
// dialog hands on.

#include "studio/dialogs/core/build_option_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text_string.h"

namespace dlg = corvane::dialogs;

namespace {
using corvane::test::Str;
}  // namespace

// Checks three rules: how a stored DWORD becomes a checked or unchecked box, which fields reach
// the TBuildConfig, and which directories a dialog keeps. Each test walks a table of cases and
// streams the case's values into the failure message. A compile flag tells the two dialogs apart,
// false being the syntax check. A box is checked for the stored value 1 and for none of the other
// values tried, so 2 and 0xFFFFFFFF leave it clear.
TEST(BuildOptionRules, OnlyAStoredOneChecksABox) {
    struct Case {
        DWORD stored;
        bool checked;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{0xFFFFFFFF, false}})
        EXPECT_EQ(dlg::SwitchChecked(c.stored), c.checked) << c.stored;
    // Nothing stored: every switch but Retain Intermediate Files starts checked.
    for (const dlg::BuildSwitchValue& value : dlg::BuildSwitchValues())
        EXPECT_EQ(dlg::SwitchChecked(value.defaultValue), value.which != dlg::kRetainFiles)
            << value.name;
}

TEST(BuildOptionRules, EachDialogHandsOnItsOwnFields) {
    dlg::BuildFields fields;
    fields.source = "/src";
    fields.destination = "/out";
    fields.customTags = "/tags";
    for (bool& on : fields.switches)
        on = true;
    // One switch is off among switches that are on, so a handover that read a neighbouring switch
    // would fail one of the three m_bShow checks below.
    fields.switches[dlg::kShowWarnings] = false;

    struct Case {
        bool compile;
        const char* destination;
        bool compileAll;
        bool retain;
    };
    // The fields hold "/out" and both switches on in either case; the syntax check must still
    // yield an empty destination and two false flags.
    for (const Case& c : {Case{false, "", false, false}, Case{true, "/out", true, true}}) {
        const TBuildConfig config = dlg::BuildConfigFrom(fields, c.compile);
        EXPECT_EQ(Str(config.GetSourceDirectory()), "/src");
        EXPECT_EQ(Str(config.GetCustomTagsDirectory()), "/tags");
        EXPECT_EQ(Str(config.GetDestinationDirectory()), c.destination)
            << "compile " << c.compile;
        EXPECT_TRUE(config.m_bShowInformation);
        EXPECT_FALSE(config.m_bShowWarnings);
        EXPECT_TRUE(config.m_bShowErrors);
        // A syntax check never passes on a Compile All it did not ask about.
        EXPECT_EQ(config.m_bCompileAll, c.compileAll) << "compile " << c.compile;
        EXPECT_EQ(config.m_bRetainIntermediateFiles, c.retain) << "compile " << c.compile;
    }
}

TEST(BuildOptionRules, OnlyCompileKeepsTheDestination) {
    struct Case {
        bool compile;
        dlg::BuildDirectory which;
        bool kept;
    };
    const Case cases[] = {
        {false, dlg::kSourceDirectory, true},      {false, dlg::kCustomTagsDirectory, true},
        {false, dlg::kDestinationDirectory, false}, {true, dlg::kSourceDirectory, true},
        {true, dlg::kCustomTagsDirectory, true},   {true, dlg::kDestinationDirectory, true},
    };
    // The single false row, the destination under a syntax check, matches the empty destination
    // expected of the configuration above.
    for (const Case& c : cases)
        EXPECT_EQ(dlg::KeepsDirectory(c.compile, c.which), c.kept) << c.compile << c.which;
}
