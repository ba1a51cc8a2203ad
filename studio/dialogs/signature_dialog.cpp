/*
 * Edits the project's signature in a modal dialog and checks it in two stages. While the user
 * types, the length of the text decides whether OK is enabled; on OK the characters are checked,
 * and a wrong one keeps the dialog open. RegisterSignatureDialog installs the function that runs
 * the dialog, and the caller's string changes only when the user confirms.
 */
#include "studio/dialogs/signature_dialog.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/dialogs/core/name_dialog_rules.h"
#include "studio/workspace/project_view.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

const res::DialogItemTemplate kItems[] = {
    {"STATIC", static_cast<UINT>(-1), "Project AST &Signature:", 7, 9, 80, 8, kChild, 0},
    {"EDIT", CModifyASTSignatureDlg::IDC_SIGNATURE, "", 90, 7, 40, 12,
     kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", IDOK, "OK", 143, 7, 50, 14, kTab | BS_DEFPUSHBUTTON | WS_DISABLED, 0},
    {"BUTTON", IDCANCEL, "Cancel", 143, 24, 50, 14, kTab, 0},
};
const res::DialogTemplate kTemplate = {
    0, 0, 200, 45, kDialogStyle, 0, "Modify Project AST Signature", "MS Sans Serif", 8, kItems};

}  // namespace

namespace corvane::dialogs {
const char kInvalidSignatureText[] =
    "You have invalid characters in your AST Signature.  Valid characters are A-Z ( excluding I, "
    "O ) and the digits 0-9.";
}  // namespace corvane::dialogs

BEGIN_MESSAGE_MAP(CModifyASTSignatureDlg, CDialog)
ON_EN_UPDATE(CModifyASTSignatureDlg::IDC_SIGNATURE, &CModifyASTSignatureDlg::OnUpdateSignature)
END_MESSAGE_MAP()

CModifyASTSignatureDlg::CModifyASTSignatureDlg(CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kTemplate), parent) {}

void CModifyASTSignatureDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_ok);
    DDX_Control(pDX, IDC_SIGNATURE, m_signature);
    DDX_Text(pDX, IDC_SIGNATURE, m_strSignature);
    // Besides checking the length on the way out, this limits the edit on the way in, so typing
    // stops at kSignatureLength characters.
    DDV_MaxChars(pDX, m_strSignature, dlg::kSignatureLength);
}

BOOL CModifyASTSignatureDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template creates OK disabled, so its state for the signature passed in has to be set
    // before the first keystroke.
    OnUpdateSignature();
    return TRUE;
}

void CModifyASTSignatureDlg::OnUpdateSignature() {
    // The length comes from the edit itself, because m_strSignature is stale until the next
    // UpdateData.
    m_ok.EnableWindow(dlg::SignatureLengthConfirmable(m_signature.LineLength(0)));
}

BOOL CModifyASTSignatureDlg::ValidateSignature() {
    if (!UpdateData(TRUE))
        return FALSE;
    // A negative result means that no character was rejected.
    if (dlg::FirstInvalidSignatureChar(m_strSignature, m_signature.LineLength(0)) < 0)
        return TRUE;
    AfxMessageBox(dlg::kInvalidSignatureText, MB_OK);
    m_signature.SetFocus();
    return FALSE;
}

void CModifyASTSignatureDlg::OnOK() {
    // The base OnOK is not needed: ValidateSignature has already copied the edit into
    // m_strSignature.
    if (ValidateSignature())
        EndDialog(IDOK);
}

void CModifyASTSignatureDlg::OnCancel() {
    CDialog::OnCancel();
}

namespace corvane::dialogs {

void RegisterSignatureDialog() {
    ProjectViewDialogServices().runModifySignature = [](CString& signature) -> INT_PTR {
        CModifyASTSignatureDlg dialog;
        dialog.m_strSignature = signature;
        const INT_PTR result = dialog.DoModal();
        if (result == IDOK)
            signature = dialog.m_strSignature;
        return result;
    };
}

}  // namespace corvane::dialogs
