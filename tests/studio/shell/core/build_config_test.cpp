/*
 * Checks that a new build configuration starts with its five flags false and an empty source
 * directory, and that a copy gives back the directories and flags set before it was made.
 */
#include "studio/shell/core/build_config.h"

#include <gtest/gtest.h>

TEST(BuildConfigTest, FlagsStartFalseAndCopiesKeepEverything) {
    TBuildConfig config;
    EXPECT_FALSE(config.m_bCompileAll || config.m_bRetainIntermediateFiles ||
                 config.m_bShowInformation || config.m_bShowWarnings || config.m_bShowErrors);
    EXPECT_TRUE(config.GetSourceDirectory().IsEmpty());

    config.m_sourceDirectory = "src\\app";
    config.m_destinationDirectory = "out";
    config.m_customTagsDirectory = "tags";
    config.m_bCompileAll = true;
    config.m_bShowErrors = true;
    const TBuildConfig copy(config);
    EXPECT_EQ(copy.GetSourceDirectory(), CText("src\\app"));
    EXPECT_EQ(copy.GetDestinationDirectory(), CText("out"));
    EXPECT_EQ(copy.GetCustomTagsDirectory(), CText("tags"));
    EXPECT_TRUE(copy.m_bCompileAll);
    // Left unset above, so the copy must keep the flags apart.
    EXPECT_FALSE(copy.m_bRetainIntermediateFiles);
    EXPECT_TRUE(copy.m_bShowErrors);
}
