#pragma once
// The build option dialogs that Syntax Check and Compile for J2EE show before the compiler runs:
// the directories and report switches, handed to the shell as a build configuration. The three
// form a chain; Clean (destination only) exists as the base. The stored directories only seed
// the Browse buttons, and each changes only through Browse and OK.
//
// GUI thread only; each dialog lives on its caller's stack for one command.

#include "platform/afx/dialog.h"
#include "platform/core/afx_string.h"
#include "studio/dialogs/core/build_option_rules.h"
#include "studio/shell/core/build_config.h"

class CBuildCleanDialog : public CDialog {
public:
    static constexpr UINT IDC_SOURCE = 1786;
    static constexpr UINT IDC_DESTINATION = 1787;
    static constexpr UINT IDC_CUSTOM_TAGS = 1788;
    static constexpr UINT IDC_BROWSE_SOURCE = 1872;
    static constexpr UINT IDC_BROWSE_DESTINATION = 1873;
    static constexpr UINT IDC_BROWSE_CUSTOM_TAGS = 1874;
    static constexpr UINT IDC_SHOW_INFORMATION = 1905;
    static constexpr UINT IDC_SHOW_WARNINGS = 1845;
    static constexpr UINT IDC_SHOW_ERRORS = 1849;
    static constexpr UINT IDC_COMPILE_ALL = 1909;
    static constexpr UINT IDC_RETAIN_FILES = 1848;

    CBuildCleanDialog(UINT templateId, CWnd* parent);
    ~CBuildCleanDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    virtual void SaveSettings();
    virtual void LoadSettings();
    virtual TBuildConfig GetBuildConfig();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The fields as the dialog holds them.
    virtual corvane::dialogs::BuildFields Fields() const;
    void Browse(CString& field, CString& lastStored);

    CString m_strDestination;
    CString m_strLastDestination;
    CString m_strLastBrowsed;
    TBuildConfig m_config;
};

class CBuildSytaxCheckDialog : public CBuildCleanDialog {
public:
    static constexpr UINT IDD = 897;

    explicit CBuildSytaxCheckDialog(CWnd* parent);

    void SaveSettings() override;
    void LoadSettings() override;
    TBuildConfig GetBuildConfig() override;

protected:
    CBuildSytaxCheckDialog(UINT templateId, CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    corvane::dialogs::BuildFields Fields() const override;

    CString m_strSource;
    CString m_strCustomTags;
    CString m_strLastSource;
    CString m_strLastCustomTags;
    int m_nShowInformation = 0;
    int m_nShowWarnings = 0;
    int m_nShowErrors = 0;
};

class CBuildComplierDialog : public CBuildSytaxCheckDialog {
public:
    static constexpr UINT IDD = 895;

    explicit CBuildComplierDialog(CWnd* parent);

    void SaveSettings() override;
    void LoadSettings() override;
    TBuildConfig GetBuildConfig() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    corvane::dialogs::BuildFields Fields() const override;

    int m_nCompileAll = 0;
    int m_nRetainFiles = 0;
};

namespace corvane::dialogs {
// Runs the syntax-check or compile dialog; TRUE with the configuration filled after OK.
BOOL RunBuildOptions(BOOL compile, TBuildConfig* config, CWnd* parent);
}  // namespace corvane::dialogs
