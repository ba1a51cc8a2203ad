#pragma once
// The dialogs of the Project tab's site commands: the site chooser (template 759), the modeless
// progress dialog (templates 763 and 770) that follows a deployment or download through the
// transfer broadcasts and whose Stop button sets the process-wide transfer stop flag, and the
// log-in (761) and replace-file (764) dialogs that RegisterSiteDialogs installs for the site
// connection.
//
// GUI thread only.

#include "platform/afx/dialog.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/controls/painted/path_ellipsis_static.h"

class CBroadcastNotify;

constexpr UINT IDD_CHOOSE_SITE = 759;
constexpr UINT IDD_TRANSFER_STATUS = 763;
constexpr UINT IDD_PROGRESS = 770;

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

// The modeless progress dialog of the workspace's long operations, on template 763 ("File
// Transfer Status": site transfers and the project writer, with Stop, Close and "Close this
// dialog when operation completes") or 770 (the conversion of older project files: text line
// and smooth bar only, the caption set by the owner). The operations do not call it: it follows
// the progress broadcasts (0x1850 to 0x1856) while its window exists. Stop sets the process-wide
// transfer stop flag, which the transfer loops poll. The check box is kept in "CloseProgressDlg"
// under GeneralOptions, written when the window goes.
//
// The owner keeps the object and makes the window on first use and again after it was
// destroyed (EnsureCreated); each operation begins with BeginOperation.
class CProgressDialog : public CDialog {
public:
    explicit CProgressDialog(UINT templateId, CWnd* parent = nullptr);
    ~CProgressDialog() override;
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // Makes the window (hidden) under the main window when there is none; FALSE when that
    // failed.
    BOOL EnsureCreated();
    // A new operation: running and not stopped, the stop flag cleared, Stop in place of Close,
    // the window shown.
    void BeginOperation();
    BOOL IsTransferRunning() const { return m_bRunning; }
    BOOL WasStopped() const { return m_bStopped; }
    // The window exists.
    BOOL HasWindow() const;
    int GetBarPosition();

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnProgress(UINT code, LPARAM data);
    void OnStop();
    void OnDestroyWindow();
    // An operation ended: the window goes when the check box asks so, else it shows the text
    // and Close.
    void Finish(const CString& text);
    void FillBar();
    void ShowButton(UINT id, BOOL show);
    void ShowText(const CString& text);
    static BOOL ReadCloseWhenDone();

    UINT m_nTemplate;
    int m_nRangeUpper = 20;
    int m_nStep = 1;
    BOOL m_bRunning = FALSE;
    BOOL m_bStopped = FALSE;
    BOOL m_bCloseWhenDone = FALSE;
    CEllipsesStatic m_text;
    CBroadcastNotify* m_pBroadcast = nullptr;
};

// Fills the site connection's empty dialog entries with the log-in and replace-file dialogs.
void RegisterSiteDialogs();
// Fills the Project tab's empty site-dialog entries (adding and choosing sites, the transfer
// progress) with these dialogs, and the site connection's as RegisterSiteDialogs does.
void RegisterProjectSiteDialogs();
// The transfer-progress dialog RegisterProjectSiteDialogs shows; null before the first transfer.
CProgressDialog* GetTransferProgressDialog();
// The progress dialog (template 770) behind ProjectDialogServices().openProgress.
CProgressDialog& GetConversionProgressDialog();
// Destroys the transfer-progress dialog with its window; the Project tab calls it when its window goes.
void DestroyTransferProgressDialog();

// The texts the transfer dialog ends with.
extern const char kTransferCompleteText[];
extern const char kTransferFailedText[];
