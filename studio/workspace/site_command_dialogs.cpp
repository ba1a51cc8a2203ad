/*
 * Builds the windows of the site commands from in-memory templates: a site picker, a login box, a
 * replace-file question and a progress window. The picker gathers the chosen names in m_chosen,
 * while the login and replace dialogs write into a fields structure the caller owns. The progress
 * window is driven by broadcasts: it registers for the progress codes when created, moves its bar
 * and text as they arrive, and unregisters when destroyed. EnsureCreated makes that window and
 * BeginOperation then resets it for an operation; Stop raises the transfer stop flag.
 * RegisterSiteDialogs plugs the login and replace dialogs into the SiteDialogs hooks.
 */
#include "studio/workspace/site_command_dialogs.h"

#include <algorithm>
#include <vector>

#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/progress_control.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/site_dialogs.h"
#include "studio/workspace/site_ftp_connection.h"

// Built-in wording, shown through ResourceText when the string table has no text, or an empty one,
// under the matching id below.
const char kTransferCompleteText[] = "File transfer complete.";
const char kTransferFailedText[] = "File transfer unsuccessful.";

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

constexpr UINT kTransferCompleteTextId = 64250;
constexpr UINT kInitializingTextId = 64251;
constexpr UINT kTransferFailedTextId = 64257;
constexpr char kInitializingText[] = "Initializing...";
// The user's "close when done" choice lives under this section and value: OnDestroyWindow writes
// it and ReadCloseWhenDone reads it for the next window.
constexpr char kGeneralOptionsSection[] = "GeneralOptions";
constexpr char kCloseProgressValue[] = "CloseProgressDlg";

constexpr UINT IDC_LOGIN_USER = 1461;
constexpr UINT IDC_LOGIN_PASSWORD = 1462;
constexpr UINT IDC_LOGIN_REMEMBER = 1463;
constexpr UINT IDC_REPLACE_APPLY_ALL = 1774;
constexpr UINT IDC_REPLACE_QUESTION = 1776;
constexpr UINT IDC_REPLACE_ICON = 1836;
// Has the same value as IDCANCEL, so Esc and the No button arrive as the same command and both end
// the question as No.
constexpr UINT kReplaceNo = 2;

// The label stands directly before the list because a static's mnemonic (Alt+S) moves the focus to
// the next control in the template's order. LBS_SORT means a list index says nothing about a
// name's place in m_names.
const corvane::res::DialogItemTemplate kChooseItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Sites:", 7, 7, 180, 8, kChild | SS_LEFT, 0},
    {"LISTBOX", IDC_CHOOSE_SITE_LIST, "", 7, 18, 180, 90,
     kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 0},
    {"BUTTON", IDOK, "OK", 194, 18, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 194, 36, 50, 14, kTab, 0},
};
// Add mode takes several sites at once.
const corvane::res::DialogItemTemplate kChooseManyItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Sites:", 7, 7, 180, 8, kChild | SS_LEFT, 0},
    {"LISTBOX", IDC_CHOOSE_SITE_LIST, "", 7, 18, 180, 90,
     kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL, 0},
    {"BUTTON", IDOK, "OK", 194, 18, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 194, 36, 50, 14, kTab, 0},
};
const corvane::res::DialogTemplate kChooseTemplate = {
    0, 0, 251, 115, kDialogStyle, 0, "Choose a Site", nullptr, 0, kChooseItems};
const corvane::res::DialogTemplate kChooseManyTemplate = {
    0, 0, 251, 115, kDialogStyle, 0, "Choose a Site", nullptr, 0, kChooseManyItems};

// Stop and Close occupy the same rectangle, so only one of them may be visible at a time. Close
// starts without WS_VISIBLE; BeginOperation and Finish swap the two.
const corvane::res::DialogItemTemplate kTransferItems[] = {
    {"STATIC", IDC_TRANSFER_STATUS_TEXT, "", 7, 7, 220, 20, kChild | SS_LEFT, 0},
    {PROGRESS_CLASS, IDC_TRANSFER_PROGRESS, "", 7, 31, 220, 10, kChild | WS_BORDER, 0},
    {"BUTTON", IDC_TRANSFER_CLOSE_WHEN_DONE, "Close this dialog when operation completes", 7, 47,
     170, 10, kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", IDC_TRANSFER_STOP, "&Stop", 177, 62, 50, 14, kTab, 0},
    {"BUTTON", IDC_TRANSFER_CLOSE, "&Close", 177, 62, 50, 14, WS_CHILD | WS_TABSTOP, 0},
};
// The conversion's form: no Stop, Close and the check box hidden, a smooth bar; the owner
// sets the caption.
const corvane::res::DialogItemTemplate kProgressItems[] = {
    {"STATIC", IDC_TRANSFER_STATUS_TEXT, "", 7, 7, 220, 20, kChild | SS_LEFT, 0},
    {PROGRESS_CLASS, IDC_TRANSFER_PROGRESS, "", 7, 31, 220, 10, kChild | WS_BORDER | PBS_SMOOTH, 0},
    {"BUTTON", IDC_TRANSFER_CLOSE_WHEN_DONE, "Close this dialog when operation completes", 7, 47,
     170, 10, WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {"BUTTON", IDC_TRANSFER_CLOSE, "&Close", 177, 62, 50, 14, WS_CHILD | WS_TABSTOP, 0},
};
const corvane::res::DialogTemplate kProgressTemplate = {
    0, 0,    234,     83, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER,
    0, "%s", nullptr, 0,  kProgressItems};

// No WS_SYSMENU, so the caption has no close box and the window is left through Stop, Close or the
// end of the operation. No WS_VISIBLE either: the window stays hidden until BeginOperation shows
// it.
const corvane::res::DialogTemplate kTransferTemplate = {
    0,
    0,
    234,
    83,
    WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER,
    0,
    "File Transfer Status",
    nullptr,
    0,
    kTransferItems};

// Each label precedes its edit control so that its mnemonic leads to that control; keep the pairs
// together when adding items.
const corvane::res::DialogItemTemplate kLoginItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Connect as:", 7, 7, 150, 8, kChild | SS_LEFT, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Username:", 7, 23, 50, 8, kChild | SS_LEFT, 0},
    {"EDIT", IDC_LOGIN_USER, "", 60, 21, 110, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Password:", 7, 41, 50, 8, kChild | SS_LEFT, 0},
    {"EDIT", IDC_LOGIN_PASSWORD, "", 60, 39, 110, 12,
     kTab | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 0},
    {"BUTTON", IDC_LOGIN_REMEMBER, "&Remember password", 60, 57, 110, 10, kTab | BS_AUTOCHECKBOX,
     0},
    {"BUTTON", IDOK, "OK", 177, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 177, 25, 50, 14, kTab, 0},
};
const corvane::res::DialogTemplate kLoginTemplate = {0, 0,       234,     75, kDialogStyle,
                                                     0, "Login", nullptr, 0,  kLoginItems};

// Yes is IDOK and No is kReplaceNo, so Enter answers Yes unless OnInitDialog moves the default
// button.
const corvane::res::DialogItemTemplate kReplaceItems[] = {
    {"STATIC", IDC_REPLACE_ICON, "", 7, 7, 20, 20, kChild | SS_ICON, 0},
    {"STATIC", IDC_REPLACE_QUESTION,
     "The file you are downloading already exists.  Do you want to replace it?", 34, 7, 193, 20,
     kChild | SS_LEFT, 0},
    {"BUTTON", IDC_REPLACE_APPLY_ALL, "&Apply to all", 7, 31, 100, 10, kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", IDOK, "&Yes", 121, 46, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", kReplaceNo, "&No", 177, 46, 50, 14, kTab, 0},
};
const corvane::res::DialogTemplate kReplaceTemplate = {
    0, 0, 234, 67, kDialogStyle, 0, "Corvane Studio", nullptr, 0, kReplaceItems};

// Asks for a user name and password. The fields are changed in OnOK alone, so after a cancel the
// caller still has the values it passed in.
class CSiteLoginDialog : public CDialog {
public:
    explicit CSiteLoginDialog(SiteLoginFields& fields) : CDialog(IDD_SITE_LOGIN), m_fields(fields) {
        corvane::res::RegisterDialogOnce(IDD_SITE_LOGIN, &kLoginTemplate);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (!m_fields.caption.IsEmpty())
            SetWindowText(m_fields.caption);
        SetDlgItemText(IDC_LOGIN_USER, m_fields.userName);
        CheckDlgButton(IDC_LOGIN_REMEMBER, m_fields.remember ? BST_CHECKED : BST_UNCHECKED);
        // With no user name the dialog manager's own choice of first control stands, which is the
        // user name box as the first tab stop.
        if (m_fields.userName.IsEmpty())
            return TRUE;
        // Only the password is missing: the user starts typing it.
        GotoDlgCtrl(GetDlgItem(IDC_LOGIN_PASSWORD));
        // FALSE tells the dialog manager that the focus has been set here; TRUE would move it back
        // to the first tab stop.
        return FALSE;
    }
    void OnOK() override {
        GetDlgItemText(IDC_LOGIN_USER, m_fields.userName);
        GetDlgItemText(IDC_LOGIN_PASSWORD, m_fields.password);
        m_fields.remember = IsDlgButtonChecked(IDC_LOGIN_REMEMBER) == BST_CHECKED;
        CDialog::OnOK();
    }

private:
    // Held by reference, so the caller's structure must outlive the dialog.
    SiteLoginFields& m_fields;
};

// Asks whether an existing file is to be replaced. The answer is the dialog's result, and the
// "Apply to all" tick goes back through the fields for Yes and No alike.
class CReplaceFileDialog : public CDialog {
public:
    explicit CReplaceFileDialog(ReplaceFileFields& fields)
        : CDialog(IDD_REPLACE_FILE), m_fields(fields) {
        corvane::res::RegisterDialogOnce(IDD_REPLACE_FILE, &kReplaceTemplate);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (CWnd* icon = GetDlgItem(IDC_REPLACE_ICON))
            icon->SendMessage(STM_SETICON,
                              reinterpret_cast<WPARAM>(::LoadIcon(nullptr, IDI_EXCLAMATION)), 0);
        // An empty question keeps the template's wording about downloading.
        if (!m_fields.question.IsEmpty())
            SetDlgItemText(IDC_REPLACE_QUESTION, m_fields.question);
        // 0 keeps Yes as the default. With kReplaceNo (2), for example, both the default frame and
        // the focus go to No, so Enter then answers No.
        if (m_fields.defaultButton != 0) {
            SetDefID(m_fields.defaultButton);
            GotoDlgCtrl(GetDlgItem(static_cast<int>(m_fields.defaultButton)));
            return FALSE;
        }
        return TRUE;
    }
    void OnOK() override {
        ReadApplyToAll();
        CDialog::OnOK();
    }
    // The tick is read before EndDialog, since No can apply to all the remaining files just as Yes
    // can.
    void OnCancel() override {
        ReadApplyToAll();
        EndDialog(kReplaceNo);
    }
    // Takes the No button's click itself, so that it ends through OnCancel and the tick is read on
    // that path too.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == kReplaceNo && HIWORD(wParam) == BN_CLICKED) {
            OnCancel();
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    void ReadApplyToAll() {
        m_fields.applyToAll = IsDlgButtonChecked(IDC_REPLACE_APPLY_ALL) == BST_CHECKED;
    }
    ReplaceFileFields& m_fields;
};

}  // namespace

// ---- Choose a Site ----

CChooseSiteDialog::CChooseSiteDialog(const CStringList& names, BOOL several, CWnd* parent)
    : CDialog(IDD_CHOOSE_SITE, parent), m_names(names), m_bSeveral(several) {
    // The two modes differ in the list's selection kind, so the template of the mode at hand
    // is the one registered.
    corvane::res::RegisterDialog(IDD_CHOOSE_SITE,
                                 several ? &kChooseManyTemplate : &kChooseTemplate);
}

BOOL CChooseSiteDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    CWnd* list = GetDlgItem(IDC_CHOOSE_SITE_LIST);
    if (list == nullptr)
        return TRUE;
    for (POSITION pos = m_names.GetHeadPosition(); pos != nullptr;)
        list->SendMessage(LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(m_names.GetNext(pos).GetString()));
    // Index 0 is the first name in sorted order, not the first of m_names: given "beta" and
    // "alpha", "alpha" is preselected. The several-sites list starts with nothing selected, as
    // LB_SETCURSEL is meant for single-selection lists.
    if (!m_bSeveral && !m_names.IsEmpty())
        list->SendMessage(LB_SETCURSEL, 0, 0);
    return TRUE;
}

// Copies the selected names out of the list itself, because sorting breaks any link between list
// index and m_names. Clearing m_chosen first keeps a second press of OK from adding to an earlier
// result.
void CChooseSiteDialog::OnOK() {
    m_chosen.RemoveAll();
    if (CWnd* list = GetDlgItem(IDC_CHOOSE_SITE_LIST)) {
        const auto count = static_cast<int>(list->SendMessage(LB_GETCOUNT, 0, 0));
        // With no selection this is LB_ERR (-1), which equals no index in the loop, so nothing is
        // chosen.
        const auto current = static_cast<int>(list->SendMessage(LB_GETCURSEL, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETSEL gives a positive value for a selected item, 0 for an unselected one and -1
            // on error, hence the test for greater than 0.
            const bool chosen = m_bSeveral ? list->SendMessage(LB_GETSEL, i, 0) > 0 : i == current;
            if (!chosen)
                continue;
            const auto length = static_cast<int>(list->SendMessage(LB_GETTEXTLEN, i, 0));
            // LB_GETTEXTLEN leaves out the terminating NUL, so "Main" (4) needs 5 bytes. An error
            // result of -1 is clamped to 0 and leaves an empty string.
            std::vector<char> text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
            list->SendMessage(LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            m_chosen.AddTail(CString(text.data()));
        }
    }
    // Nothing chosen: the dialog stays until a site is picked or it is cancelled.
    if (m_chosen.IsEmpty()) {
        MessageBeep(0);
        return;
    }
    CDialog::OnOK();
}

// ---- The progress dialog ----

CProgressDialog::CProgressDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_nTemplate(templateId) {
    // Both forms are registered whichever one this object uses; m_nTemplate selects between them
    // when EnsureCreated makes the window.
    corvane::res::RegisterDialogOnce(IDD_TRANSFER_STATUS, &kTransferTemplate);
    corvane::res::RegisterDialogOnce(IDD_PROGRESS, &kProgressTemplate);
    SetTransferStopFlag(FALSE);
}

// The window must go here and not in a base destructor: while this body runs, WM_DESTROY still
// reaches this class's WindowProc, which unregisters from the broadcast service and saves the
// check box.
CProgressDialog::~CProgressDialog() {
    if (HasWindow())
        DestroyWindow();
}

// IsWindow alone is not enough, because Windows may reuse a destroyed window's handle for another
// window. The permanent map confirms that the handle still belongs to this object.
BOOL CProgressDialog::HasWindow() const {
    const HWND hWnd = GetSafeHwnd();
    return ::IsWindow(hWnd) && CWnd::FromHandlePermanent(hWnd) == this;
}

BOOL CProgressDialog::EnsureCreated() {
    if (HasWindow())
        return TRUE;
    // Owned by the main window, so it opens in front of it. A window goes with its owner: when
    // the main window was replaced (a new frame), the old one took this window along, and it
    // is made anew here under the new owner.
    return Create(m_nTemplate, AfxGetMainWnd());
}

BOOL CProgressDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowButton(IDC_TRANSFER_CLOSE, FALSE);
    // The list of codes ends with 0; a new code goes before it and needs its own case in
    // OnProgress.
    static const UINT codes[] = {kBroadcastProgressStart,
                                 kBroadcastProgressStep,
                                 kBroadcastProgressTransferComplete,
                                 kBroadcastProgressFinish,
                                 kBroadcastProgressText,
                                 kBroadcastProgressComplete,
                                 kBroadcastProgressReset,
                                 0};
    m_pBroadcast = AfxGetBroadcast();
    if (m_pBroadcast != nullptr)
        m_pBroadcast->RegisterCodes(this, codes);
    SetTransferStopFlag(FALSE);
    // Range and step come from members, so a window made anew takes up the last values broadcast
    // to its predecessor.
    SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_SETRANGE32, 0, m_nRangeUpper);
    SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_SETSTEP, WPARAM(m_nStep), 0);
    if (m_text.SubclassDlgItem(IDC_TRANSFER_STATUS_TEXT, this))
        m_text.SetText(ResourceText(kInitializingTextId, kInitializingText));
    m_bCloseWhenDone = ReadCloseWhenDone();
    CheckDlgButton(IDC_TRANSFER_CLOSE_WHEN_DONE, m_bCloseWhenDone ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Readies the window for another operation, clearing what an earlier Stop left behind. It does not
// create the window, so EnsureCreated has to succeed first.
void CProgressDialog::BeginOperation() {
    m_bRunning = TRUE;
    m_bStopped = FALSE;
    SetTransferStopFlag(FALSE);
    ShowButton(IDC_TRANSFER_CLOSE, FALSE);
    ShowButton(IDC_TRANSFER_STOP, TRUE);
    ShowWindow(SW_SHOW);
}

// A missing button is passed over, which the conversion's form relies on: it has no Stop.
void CProgressDialog::ShowButton(UINT id, BOOL show) {
    if (CWnd* button = GetDlgItem(id))
        button->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Goes through m_text when the subclassing in OnInitDialog succeeded, and otherwise sets the plain
// control's text.
void CProgressDialog::ShowText(const CString& text) {
    if (m_text.GetSafeHwnd() != nullptr)
        m_text.SetText(text);
    else
        SetDlgItemText(IDC_TRANSFER_STATUS_TEXT, text);
}

// TRUE only for a stored 1; a failed read or any other number counts as not ticked.
BOOL CProgressDialog::ReadCloseWhenDone() {
    DWORD value = 0;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    return profile.GetDword(kGeneralOptionsSection, kCloseProgressValue, 0, &value) && value == 1;
}

// Ends the operation, either closing the window or leaving it open with Close in place of Stop.
// The box is read afresh because the user may have changed it while the operation ran. After
// DestroyWindow the controls are gone, so the method returns without showing the text.
void CProgressDialog::Finish(const CString& text) {
    m_bRunning = FALSE;
    m_bCloseWhenDone = IsDlgButtonChecked(IDC_TRANSFER_CLOSE_WHEN_DONE) == BST_CHECKED;
    if (m_bCloseWhenDone) {
        DestroyWindow();
        return;
    }
    ShowButton(IDC_TRANSFER_CLOSE, TRUE);
    ShowButton(IDC_TRANSFER_STOP, FALSE);
    ShowText(text);
}

void CProgressDialog::OnStop() {
    m_bRunning = FALSE;
    m_bStopped = TRUE;
    // Raised before Finish, which may destroy the window.
    SetTransferStopFlag(TRUE);
    Finish(ResourceText(kTransferFailedTextId, kTransferFailedText));
}

// Handles one broadcast; the meaning of data depends on the code: the upper limit for Start, a
// step size for Step, a char pointer for Text. Start changes the range alone, and Reset is what
// puts the bar back to 0.
void CProgressDialog::OnProgress(UINT code, LPARAM data) {
    switch (code) {
        case kBroadcastProgressStart:
            m_nRangeUpper = static_cast<int>(data);
            SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_SETRANGE32, 0, m_nRangeUpper);
            break;
        case kBroadcastProgressStep:
            // 0 means "repeat the last step size": from position 0, Step with 2 and then Step with
            // 0 bring the bar to 4.
            if (data != 0) {
                m_nStep = static_cast<int>(data);
                SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_SETSTEP, WPARAM(m_nStep), 0);
            }
            SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_STEPIT, 0, 0);
            break;
        case kBroadcastProgressText:
            if (data != 0)
                ShowText(CString(reinterpret_cast<const char*>(data)));
            break;
        // Fills the bar and nothing more; the operation still counts as running, unlike after
        // TransferComplete below.
        case kBroadcastProgressComplete:
            FillBar();
            break;
        case kBroadcastProgressReset:
            SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_SETPOS, 0, 0);
            break;
        case kBroadcastProgressTransferComplete:
            m_bRunning = FALSE;
            // Filled before Finish, because Finish may destroy the window and the bar with it.
            FillBar();
            Finish(ResourceText(kTransferCompleteTextId, kTransferCompleteText));
            break;
        case kBroadcastProgressFinish:
            Finish(ResourceText(kTransferFailedTextId, kTransferFailedText));
            break;
        default:
            break;
    }
}

void CProgressDialog::FillBar() {
    // Straight to the top: stepping there by a step other than 1 would run past it, where the
    // bar starts again from the bottom.
    const auto upper =
        static_cast<int>(SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_GETRANGE, FALSE, 0));
    SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_SETPOS, WPARAM(upper), 0);
}

int CProgressDialog::GetBarPosition() {
    return static_cast<int>(SendDlgItemMessage(IDC_TRANSFER_PROGRESS, PBM_GETPOS, 0, 0));
}

LRESULT CProgressDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BroadcastMessage) {
        OnProgress(static_cast<UINT>(wParam), lParam);
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_TRANSFER_STOP) {
            OnStop();
            return 0;
        }
        if (LOWORD(wParam) == IDC_TRANSFER_CLOSE) {
            DestroyWindow();
            return 0;
        }
    }
    // Runs before the base class sees the message: child controls still exist during the parent's
    // WM_DESTROY, so the check box can still be read.
    if (message == WM_DESTROY)
        OnDestroyWindow();
    return CDialog::WindowProc(message, wParam, lParam);
}

// The one clean-up for every way the window can go: Close, Finish, the destructor or the loss of
// its owner.
void CProgressDialog::OnDestroyWindow() {
    m_bRunning = FALSE;
    // The service it registered with, if that is still the application's.
    if (m_pBroadcast != nullptr && m_pBroadcast == AfxGetBroadcast())
        m_pBroadcast->Unregister(this);
    m_pBroadcast = nullptr;
    m_bCloseWhenDone = IsDlgButtonChecked(IDC_TRANSFER_CLOSE_WHEN_DONE) == BST_CHECKED;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    // The conversion's form hides the box but still has it, ticked from the stored value in
    // OnInitDialog, so closing that form keeps the user's choice.
    profile.SetDword(kGeneralOptionsSection, kCloseProgressValue, m_bCloseWhenDone ? 1 : 0);
}

// ---- The site connection's dialogs ----

void RegisterSiteDialogs() {
    SiteDialogs& dialogs = SiteDialogServices();
    // Only an empty hook is filled, so one installed earlier stays in force and calling this again
    // changes nothing.
    if (!dialogs.runLogin) {
        dialogs.runLogin = [](SiteLoginFields& fields) -> INT_PTR {
            CSiteLoginDialog dialog(fields);
            // Any result other than IDOK is reported as IDCANCEL, so callers meet just two
            // answers.
            return dialog.DoModal() == IDOK ? IDOK : IDCANCEL;
        };
    }
    if (!dialogs.runReplaceFile) {
        dialogs.runReplaceFile = [](ReplaceFileFields& fields) -> INT_PTR {
            CReplaceFileDialog dialog(fields);
            // The answer is 1 for Yes and kReplaceNo (2) for anything else, so a dialog that ends
            // without a Yes never leads to a replacement.
            return dialog.DoModal() == IDOK ? 1 : kReplaceNo;
        };
    }
}
