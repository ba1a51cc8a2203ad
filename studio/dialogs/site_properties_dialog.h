#pragma once
// "Site Properties": one deployment site's name, address, user name, password, directory and
// passive mode, stored under the machine's sites key on OK (see core/site_store.h). Opened by
// Define Sites for New and Update; the owner's list tells which names are taken.
//
// GUI thread only.

#include "platform/afx/dialog.h"
#include "platform/core/afx_string.h"

constexpr UINT IDD_SITE_PROPERTIES = 754;
// "The site, %s, already exists. Do you want to replace it?"
constexpr UINT IDS_SITE_EXISTS = 64197;

class CSitePropertiesDialog : public CDialog {
public:
    enum : UINT {
        IDC_NAME = 1791,
        IDC_ADDRESS = 1797,
        IDC_USER = 1646,
        IDC_PASSWORD = 1804,
        IDC_SAVE_PASSWORD = 1762,
        IDC_DIRECTORY = 1800,
        IDC_PASSIVE = 1823,
    };

    // editing: an existing site is edited (its name as the dialog opens is the one it had).
    CSitePropertiesDialog(CWnd* owner, BOOL editing);

    BOOL OnInitDialog() override;
    // Stores the site; on a refused write says why and stays open.
    void OnOK() override;

    // The password shown, which is then also saved.
    void SetPassword(const CString& password);

    CString m_strName;
    CString m_strAddress;
    CString m_strUserName;
    CString m_strDirectory;
    int m_bSavePassword = 0;
    int m_bPassive = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSavePasswordClicked();
    void OnFieldChanged();
    DECLARE_MESSAGE_MAP()

private:
    BOOL IsSiteListed(const CString& name) const;
    // OK enabled and default while the required fields are filled, else Cancel the default.
    void ShowOKState(BOOL ready);

    CWnd* m_pOwner;
    BOOL m_bEditing;
    CString m_strPreviousName;
    CString m_strPassword;
    // The edits send change notices while the fields are first shown; the fields not yet shown
    // must not be read back then.
    BOOL m_bShown = FALSE;
};

namespace corvane::dialogs {
// Fills the services' entry for the dialog.
void RegisterSitePropertiesDialog();
}  // namespace corvane::dialogs
