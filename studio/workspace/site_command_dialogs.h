#pragma once
// The dialogs of the Project tab's site commands: the site chooser (template 759), the modeless
// transfer-progress dialog (template 763) that follows a deployment or download through the
// transfer broadcasts and whose Stop button sets the process-wide transfer stop flag, and the
// log-in (761) and replace-file (764) dialogs that RegisterSiteDialogs installs for the site
// connection.
//
// GUI thread only.

#include "platform/afx/dialog.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

class CBroadcastNotify;

constexpr UINT IDD_CHOOSE_SITE = 759;
constexpr UINT IDD_TRANSFER_STATUS = 763;

// Controls of "Choose a Site".
constexpr UINT IDC_CHOOSE_SITE_LIST = 1760;
// Controls of "File Transfer Status".
constexpr UINT IDC_TRANSFER_CLOSE = 8;
constexpr UINT IDC_TRANSFER_STOP = 1770;
constexpr UINT IDC_TRANSFER_PROGRESS = 1771;
constexpr UINT IDC_TRANSFER_CLOSE_WHEN_DONE = 1772;
constexpr UINT IDC_TRANSFER_STATUS_TEXT = 1773;

// "Choose a Site" over a list of site names: in add mode (the sites defined on the machine)
// several may be chosen, in choose mode (the project's sites) one.
class CChooseSiteDialog : public CDialog {
public:
    CChooseSiteDialog(const CStringList& names, BOOL several, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The names chosen, in the list's order.
    const CStringList& GetChosen() const { return m_chosen; }

private:
    const CStringList& m_names;
    BOOL m_bSeveral;
    CStringList m_chosen;
};

// "File Transfer Status".
class CTransferProgressDialog : public CDialog {
public:
    CTransferProgressDialog();
    ~CTransferProgressDialog() override;
    CTransferProgressDialog(const CTransferProgressDialog&) = delete;
    CTransferProgressDialog& operator=(const CTransferProgressDialog&) = delete;

    // Makes the window (hidden) when there is none; FALSE when that failed.
    BOOL EnsureCreated(CWnd* parent);
    // Shows the dialog for a new transfer: the stop flag cleared, Stop in place of Close, the
    // bar at its start, and the running flag set.
    void Start();
    BOOL IsTransferRunning() const { return m_bRunning; }
    // The window exists.
    BOOL HasWindow() const;

    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Registers for the transfer broadcasts with the studio's broadcast service.
    void Listen();
    // A transfer ended: the dialog closes when asked to, else it shows the text and Close.
    void Finish(const char* text);
    void ShowStopButton(BOOL stop);

    BOOL m_bRunning = FALSE;
    // Set when the window was destroyed: a window handle may be given anew to another window.
    BOOL m_bDestroyed = FALSE;
    CBroadcastNotify* m_pBroadcast = nullptr;
};

// Fills the site connection's empty dialog entries with the log-in and replace-file dialogs.
void RegisterSiteDialogs();
// Fills the Project tab's empty site-dialog entries (adding and choosing sites, the transfer
// progress) with these dialogs, and the site connection's as RegisterSiteDialogs does.
void RegisterProjectSiteDialogs();
// The transfer-progress dialog RegisterProjectSiteDialogs shows; null before the first transfer.
CTransferProgressDialog* GetTransferProgressDialog();
// Destroys that dialog with its window; the Project tab calls it when its window goes.
void DestroyTransferProgressDialog();

// The texts the transfer dialog ends with.
extern const char kTransferCompleteText[];
extern const char kTransferFailedText[];
