/*
 * Shows and stores the source control preferences, and gives access to the provider's own options.
 * Values go from the registry into members in LoadOptions, from there to the controls through
 * DoDataExchange, and back the same way in SaveOptions. The provider list is filled during the
 * first exchange, and one choice in it supplies both the default provider and the setting for
 * adding new projects. The source control client is looked up at each use and may be absent, which
 * the page answers with a substitute text and a disabled Advanced button.
 */
#include "studio/dialogs/options_source_control_page.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/dialogs/page_templates.h"
#include "studio/services/main_frame_services.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/source_control.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr const char* kSection = "Source Control";
constexpr UINT IDS_SCC_ERROR = 12004;
constexpr UINT IDS_NOT_LOGGED_IN = 12107;
// The options command of the provider interface.
constexpr LONG kSccCommandOptions = 10;
using S = COptionsSrcCtrlPage;

// The provider box has no CBS_SORT on purpose of its row numbers: DoDataExchange uses them as
// indexes into m_entries, and sorting would break that match.
const res::DialogItemTemplate kSourceControlItems[] = {
    {"STATIC", kStatic, "Add &new projects to:", 7, 9, 80, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", S::IDC_PROVIDERS, "", 90, 7, 226, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"BUTTON", S::IDC_PROMPT_ON_INSERT, "Prompt to add &files when inserted into project", 7, 26,
     250, 10, dlg::kCheckBoxStyle, 0},
    {"BUTTON", S::IDC_CHECKOUT_PROMPT, "Use &dialog for checkout", 7, 40, 250, 10,
     dlg::kCheckBoxStyle, 0},
    {"BUTTON", S::IDC_ONLY_SELECTED, "Include only &selected files in dialogs", 7, 54, 250, 10,
     dlg::kCheckBoxStyle, 0},
    {"STATIC", S::IDC_LOGIN_LABEL, "&Login:", 7, 72, 40, 8, dlg::kLabelStyle, 0},
    {"EDIT", S::IDC_LOGIN, "", 50, 70, 120, 12, dlg::kLineStyle, 0},
    {"BUTTON", kStatic, "Source Code Control Provider", 7, 90, 309, 34, kGroup, 0},
    {"STATIC", S::IDC_CURRENT_PROVIDER, "", 13, 106, 220, 8, dlg::kLabelStyle, 0},
    {"BUTTON", S::IDC_ADVANCED, "&Advanced...", 250, 103, 60, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
};
const res::DialogTemplate kSourceControlTemplate = {
    0, 0, 323, 130, dlg::kPageStyle, 0, "Source Control", "MS Sans Serif", 8, kSourceControlItems};

CString LoadText(UINT id) {
    const char* text = res::FindString(id);
    return text != nullptr ? CString(text) : CString();
}

}  // namespace

COptionsSrcCtrlPage::COptionsSrcCtrlPage()
    : COptionsPage(res::RegisterDialogOnce(IDD, &kSourceControlTemplate)) {}

// Null when there is no main frame, or when its source control object is not a CSourceControl, so
// callers must test the result.
CSourceControl* COptionsSrcCtrlPage::Client() {
    corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
    return frame != nullptr ? dynamic_cast<CSourceControl*>(frame->GetSourceControl()) : nullptr;
}

BOOL COptionsSrcCtrlPage::OnInitDialog() {
    // The base class's exchange runs before anything is loaded; LoadOptions then exchanges again
    // to put the stored values on screen.
    COptionsPage::OnInitDialog();
    LoadOptions();
    UpdateControls();
    return FALSE;
}

void COptionsSrcCtrlPage::LoadOptions() {
    // Cleared first, so a reload with no stored section does not keep earlier strings.
    m_strDefaultProvider.Empty();
    m_strDefaultUser.Empty();
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    // Reading alone leaves a missing key missing.
    const bool stored = profile.OpenExisting(kSection);
    if (stored) {
        profile.GetString(kSection, "Default Provider", "", m_strDefaultProvider);
        profile.GetString(kSection, "Default Username", "", m_strDefaultUser);
    }
    // Without a stored section the fallback is returned untouched: with nothing saved, both
    // "Prompt On Insert" and "Add New Projects" become 1 and "Checkout Prompt" becomes 0.
    auto number = [&](const char* name, DWORD fallback) {
        DWORD value = fallback;
        if (stored)
            profile.GetDword(kSection, name, fallback, &value);
        return static_cast<int>(value);
    };
    m_bPromptOnInsert = number("Prompt On Insert", 1);
    m_bAddNewProjects = number("Add New Projects", 1);
    m_bCheckoutPrompt = number("Checkout Prompt", 0);
    // The registry speaks of showing all files while the check box speaks of selected files only,
    // so the value is converted here and converted back in SaveOptions.
    m_bOnlySelected =
        static_cast<int>(dlg::IncludeSelectedFromShowAllFiles(number("Show All Files", 1)));
    m_bLoaded = TRUE;
    // The members can be loaded without a window; the controls are refreshed only if there is one.
    if (m_hWnd != nullptr)
        UpdateData(FALSE);
}

BOOL COptionsSrcCtrlPage::SaveOptions() {
    // Writing before a load would replace stored settings with values that never came from them.
    // TRUE reports that nothing failed.
    if (!m_bLoaded)
        return TRUE;
    // With a live window the controls are read first; otherwise the members are written as the
    // last exchange left them.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        UpdateData(TRUE);
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    BOOL written = profile.SetString(kSection, "Default Provider", m_strDefaultProvider);
    // The write stands to the left of && so that it runs even after an earlier failure. If the
    // first write fails and this one succeeds, TRUE && FALSE leaves written FALSE, yet the user
    // name is stored.
    written = profile.SetString(kSection, "Default Username", m_strDefaultUser) && written;
    written =
        profile.SetDword(kSection, "Prompt On Insert", static_cast<DWORD>(m_bPromptOnInsert)) &&
        written;
    written =
        profile.SetDword(kSection, "Add New Projects", static_cast<DWORD>(m_bAddNewProjects)) &&
        written;
    written =
        profile.SetDword(kSection, "Checkout Prompt", static_cast<DWORD>(m_bCheckoutPrompt)) &&
        written;
    written = profile.SetDword(
                  kSection, "Show All Files",
                  dlg::ShowAllFilesFromIncludeSelected(static_cast<DWORD>(m_bOnlySelected))) &&
              written;
    return written ? TRUE : FALSE;
}

void COptionsSrcCtrlPage::DoDataExchange(CDataExchange* pDX) {
    COptionsPage::DoDataExchange(pDX);
    // Later exchanges skip this block, so the rows and m_entries stay as first built and the
    // current selection is not lost when values are read back.
    if (!m_bListFilled) {
        m_bListFilled = true;
        DDX_Control(pDX, IDC_PROVIDERS, m_providerList);
        std::vector<CString> providers;
        if (CSourceControl* client = Client()) {
            CStringList names;
            client->GetProviderNames(names);
            for (POSITION pos = names.GetHeadPosition(); pos != nullptr;)
                providers.push_back(names.GetNext(pos));
        }
        m_entries = dlg::ProviderEntries(providers);
        m_providerList.ResetContent();
        // AddString returns the new row's index, which SetItemData uses to attach the entry's
        // value to that same row.
        for (const dlg::ProviderEntry& entry : m_entries)
            m_providerList.SetItemData(m_providerList.AddString(entry.text.GetString()),
                                       entry.value);
    }
    DDX_Text(pDX, IDC_LOGIN, m_strDefaultUser);
    DDX_Check(pDX, IDC_PROMPT_ON_INSERT, m_bPromptOnInsert);
    DDX_Check(pDX, IDC_CHECKOUT_PROMPT, m_bCheckoutPrompt);
    DDX_Check(pDX, IDC_ONLY_SELECTED, m_bOnlySelected);
    if (pDX->m_bSaveAndValidate) {
        // The row number selects the entry in m_entries, and both settings are taken from it
        // together so that they cannot disagree.
        const dlg::ProviderChoice choice =
            dlg::ProviderChoiceOf(m_entries, m_providerList.GetCurSel());
        m_strDefaultProvider = choice.defaultProvider;
        m_bAddNewProjects = static_cast<int>(choice.addNewProjects);
        return;
    }
    CString current;
    CSourceControl* client = Client();
    // The tests stop at the first failure, so an absent client is never called and an
    // uninitialised one is not asked for a name. Any failure ends in the same substitute text.
    if (client == nullptr || !client->IsInitialized() || !client->GetProviderName(current))
        current = LoadText(IDS_NOT_LOGGED_IN);
    SetDlgItemText(IDC_CURRENT_PROVIDER, current.GetString());
    // The reverse of the reading branch: provider name and add-new-projects value together
    // determine which row is selected.
    m_providerList.SetCurSel(dlg::ChooseProviderEntry(m_entries, m_strDefaultProvider,
                                                      static_cast<DWORD>(m_bAddNewProjects)));
}

void COptionsSrcCtrlPage::UpdateControls() {
    for (UINT id :
         {IDC_PROMPT_ON_INSERT, IDC_CHECKOUT_PROMPT, IDC_ONLY_SELECTED, IDC_LOGIN, IDC_LOGIN_LABEL})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(TRUE);
    BOOL advanced = FALSE;
    CSourceControl* client = Client();
    // With a null third argument the call serves as a query, and the lowest bit of its result
    // decides whether Advanced is enabled. The button stays disabled without an initialised
    // client.
    if (client != nullptr && client->IsInitialized())
        advanced = (client->GetCommandOptions(this, kSccCommandOptions, nullptr) & 1) != 0;
    if (CWnd* button = GetDlgItem(IDC_ADVANCED))
        button->EnableWindow(advanced);
}

void COptionsSrcCtrlPage::OnAdvanced() {
    CSourceControl* client = Client();
    if (client == nullptr)
        return;
    void* options = nullptr;
    // Unlike the query in UpdateControls, this passes a place for the options. Zero and positive
    // results end quietly; only a negative one is reported.
    const int code = client->GetCommandOptions(this, kSccCommandOptions, &options);
    if (code >= 0)
        return;
    CString text;
    // The client's own text is preferred; the general message steps in when the lookup fails or
    // gives an empty string, so the box is not blank for lack of a client text.
    if (!client->GetErrorText(code, text) || text.IsEmpty())
        text = LoadText(IDS_SCC_ERROR);
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONSTOP);
}

BOOL COptionsSrcCtrlPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // A new choice only refreshes the controls here; the members take it at the next
    // UpdateData(TRUE), such as the one in SaveOptions.
    if (id == IDC_PROVIDERS && HIWORD(wParam) == CBN_SELCHANGE) {
        UpdateControls();
        return TRUE;
    }
    if (id == IDC_ADVANCED && HIWORD(wParam) == BN_CLICKED) {
        OnAdvanced();
        return TRUE;
    }
    return COptionsPage::OnCommand(wParam, lParam);
}
