/*
 * Runs a modal prompt that filters the name while it is typed and checks it against the snippet
 * tree on OK. OnChangeName passes the edit's text through FilterSnippetName and keeps the last
 * accepted text to fall back on. OnOK then asks the name source, and the dialog ends with IDOK
 * only if that agrees.
 */
#include "studio/dialogs/new_snippet_dialog.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/dialogs/core/name_dialog_rules.h"
#include "studio/workspace/resource_text.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;

namespace {

constexpr UINT IDS_NAME_IN_USE = 2096;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

const res::DialogItemTemplate kItems[] = {
    {"STATIC", static_cast<UINT>(-1), "&New snippet name:", 7, 7, 150, 8, kChild, 0},
    {"EDIT", CNewSnippetDialog::IDC_NAME, "", 7, 18, 150, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", IDOK, "OK", 166, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 166, 24, 50, 14, kTab, 0},
};
const res::DialogTemplate kTemplate = {
    0, 0, 223, 45, kDialogStyle, 0, "New Snippet", "MS Sans Serif", 8, kItems};

}  // namespace

namespace corvane::dialogs {
const char kSnippetNameInUseText[] = "That name is already in use. Please choose a unique name.";
}  // namespace corvane::dialogs

BEGIN_MESSAGE_MAP(CNewSnippetDialog, CDialog)
ON_EN_CHANGE(CNewSnippetDialog::IDC_NAME, &CNewSnippetDialog::OnChangeName)
END_MESSAGE_MAP()

CNewSnippetDialog::CNewSnippetDialog(CSnippetNameSource* pView, HTREEITEM hFolder, CWnd* pParent)
    : CDialog(res::RegisterDialogOnce(IDD, &kTemplate), pParent),
      m_pView(pView),
      m_hFolder(hFolder) {}

void CNewSnippetDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The control is bound first, since OnChangeName ignores changes until m_name has a window.
    // The length check directly follows the text exchange it belongs to.
    DDX_Control(pDX, IDC_NAME, m_name);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, dlg::kSnippetNameLimit);
}

BOOL CNewSnippetDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The filter's first fallback text is the name the edit starts with.
    m_strLastAccepted = m_strName;
    return TRUE;
}

void CNewSnippetDialog::OnChangeName() {
    // Changes before the edit is bound (the first data exchange) need no filtering.
    if (m_name.GetSafeHwnd() == nullptr)
        return;
    CString typed;
    m_name.GetWindowText(typed);
    int selectionStart = 0;
    int selectionEnd = 0;
    m_name.GetSel(selectionStart, selectionEnd);
    const dlg::SnippetNameEdit edit =
        dlg::FilterSnippetName(typed, m_strLastAccepted, selectionStart);
    m_strName = edit.text;
    // Updated before SetWindowText below, which raises another change notification and so runs
    // this method again on the filtered text.
    m_strLastAccepted = edit.text;
    if (!edit.refused)
        return;
    MessageBeep(MB_ICONHAND);
    m_name.SetWindowText(edit.text);
    // Setting the text resets the caret, so it is put back afterwards.
    m_name.SetSel(edit.caret, edit.caret);
}

void CNewSnippetDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // Without a name source no name is accepted. The last argument is null because the new snippet
    // is not in the tree yet and there is no item to leave out.
    if (m_pView == nullptr || !m_pView->IsNameUnique(m_hFolder, m_strName, nullptr)) {
        AfxMessageBox(ResourceText(IDS_NAME_IN_USE, dlg::kSnippetNameInUseText), MB_OK);
        m_name.SetFocus();
        return;
    }
    EndDialog(IDOK);
}
