#pragma once
// The Preferences sheet's Source Control page: where new projects are added, the prompts, the
// dialogs' file lists and the login name, under "Source Control"; it also names the provider in
// use and opens that provider's own options. Present only when the main frame's client reaches
// the server and at least one provider is installed.
//
// GUI thread only.

#include <vector>

#include "platform/afx/combo_box.h"
#include "studio/dialogs/options_dialog.h"

class CSourceControl;

class COptionsSrcCtrlPage : public COptionsPage {
public:
    static constexpr UINT IDD = 10028;
    static constexpr UINT IDC_PROVIDERS = 1675;
    static constexpr UINT IDC_PROMPT_ON_INSERT = 1670;
    static constexpr UINT IDC_CHECKOUT_PROMPT = 1672;
    static constexpr UINT IDC_ONLY_SELECTED = 1673;
    static constexpr UINT IDC_LOGIN_LABEL = 1676;
    static constexpr UINT IDC_LOGIN = 1642;
    static constexpr UINT IDC_CURRENT_PROVIDER = 1700;
    static constexpr UINT IDC_ADVANCED = 1674;

    COptionsSrcCtrlPage();

    BOOL OnInitDialog() override;
    void LoadOptions() override;
    BOOL SaveOptions() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateControls();
    void OnAdvanced();
    // The main frame's client; null without one.
    static CSourceControl* Client();

    CComboBox m_providerList;
    bool m_bListFilled = false;
    std::vector<corvane::dialogs::ProviderEntry> m_entries;
    CString m_strDefaultProvider;
    CString m_strDefaultUser;
    int m_bPromptOnInsert = 0;
    int m_bAddNewProjects = 0;
    int m_bCheckoutPrompt = 0;
    int m_bOnlySelected = 0;
};
