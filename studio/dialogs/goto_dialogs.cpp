/*
 * Runs the line-number prompt and the help notice from dialog templates kept in code instead of a
 * resource script. Each constructor registers its template under the class's IDD and hands the
 * outcome to CDialog. The Run functions below create the dialog on the stack, run it modally and
 * copy its members out once it has closed. Data exchange moves values between the controls and
 * those members.
 */
#include "studio/dialogs/goto_dialogs.h"

#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/dialogs/core/field_value_rules.h"

namespace res = corvane::res;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

const res::DialogItemTemplate kGotoItems[] = {
    {"BUTTON", IDOK, "Goto", 129, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 129, 24, 50, 14, kTab, 0},
    {"STATIC", 1898, "Enter Line Number:", 7, 9, 66, 8, kChild, 0},
    {"EDIT", CGotoLineDialog::IDC_LINE, "", 76, 7, 45, 12,
     kTab | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0},
};
const res::DialogTemplate kGotoTemplate = {
    0, 0, 186, 45, kDialogStyle, 0, "Goto", "MS Shell Dlg", 8, kGotoItems};

const res::DialogItemTemplate kHelpItems[] = {
    {"BUTTON", IDOK, "OK", 213, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 213, 24, 50, 14, kTab, 0},
    {"EDIT", CHelpInfoDialog::IDC_EXPLANATION, "", 7, 7, 199, 100,
     kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0},
    {"BUTTON", CHelpInfoDialog::IDC_DONT_SHOW, "Don't show me this dialog again.", 7, 112, 199, 10,
     kTab | BS_AUTOCHECKBOX, 0},
};
const res::DialogTemplate kHelpTemplate = {
    0, 0, 270, 129, kDialogStyle, 0, "Help Information", "MS Sans Serif", 8, kHelpItems};

}  // namespace

CGotoLineDialog::CGotoLineDialog(CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kGotoTemplate), parent) {}

void CGotoLineDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LINE, m_nLine);
}

BOOL CGotoLineDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Returning FALSE keeps the focus set here. TRUE would let the dialog manager move it to the
    // first tab stop, which is the Goto button because it leads the template.
    GotoDlgCtrl(GetDlgItem(IDC_LINE));
    return FALSE;
}

CHelpInfoDialog::CHelpInfoDialog(const CString& path, CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kHelpTemplate), parent), m_strPath(path) {}

void CHelpInfoDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EXPLANATION, m_explanation);
    DDX_Check(pDX, IDC_DONT_SHOW, m_bDontShow);
}

BOOL CHelpInfoDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Must follow the base call: its data exchange is what attaches m_explanation to the edit
    // control.
    m_explanation.SetWindowText(corvane::dialogs::HelpInfoText(m_strPath));
    return TRUE;
}

namespace corvane::dialogs {

// The field starts at 1 whatever *line holds, and *line is left alone on Cancel.
BOOL RunGotoLine(CWnd* parent, int* line) {
    CGotoLineDialog dialog(parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *line = dialog.m_nLine;
    return TRUE;
}

int RunHelpInfo(LPCSTR path, CWnd* parent, BOOL* dontShowAgain) {
    CHelpInfoDialog dialog(path, parent);
    const int result = static_cast<int>(dialog.DoModal());
    // Written after Cancel too. Cancel skips the exchange that reads the check box, so the caller
    // then gets FALSE even if the box was ticked.
    if (dontShowAgain != nullptr)
        *dontShowAgain = dialog.m_bDontShow != 0;
    return result;
}

}  // namespace corvane::dialogs
