#pragma once
// The options of one syntax check or compile, carried from the build option dialog to the build
// dispatcher and the build output pane.

#include "foundation/text.h"

class TBuildConfig {
public:
    TBuildConfig() = default;
    TBuildConfig(const TBuildConfig&) = default;
    TBuildConfig& operator=(const TBuildConfig&) = default;
    virtual ~TBuildConfig() = default;

    CText GetSourceDirectory() const { return m_sourceDirectory; }
    CText GetDestinationDirectory() const { return m_destinationDirectory; }
    CText GetCustomTagsDirectory() const { return m_customTagsDirectory; }

    CText m_sourceDirectory;
    CText m_destinationDirectory;
    CText m_customTagsDirectory;
    // Set by the dialogs, read by the dispatcher and the pane; the syntax-check dialog sets only
    // the three show flags, so every flag starts false.
    bool m_bCompileAll = false;
    bool m_bRetainIntermediateFiles = false;
    bool m_bShowInformation = false;
    bool m_bShowWarnings = false;
    bool m_bShowErrors = false;
};
