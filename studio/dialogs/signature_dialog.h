#pragma once
// "Modify Project AST Signature": asks for the project's AST signature, empty or three letters
// (not I or O) or digits, and confirms only one the project can keep. The project view's Modify
// Project AST Signature command runs it through ProjectViewDialogServices().runModifySignature.
//
// GUI thread only; modal, on the caller's stack.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/core/afx_string.h"

class CModifyASTSignatureDlg : public CDialog {
public:
    static constexpr UINT IDD = 732;
    static constexpr UINT IDC_SIGNATURE = 1787;

    explicit CModifyASTSignatureDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Reads the edit; at its first character a signature cannot hold, tells the user, gives the
    // edit the focus and answers FALSE.
    BOOL ValidateSignature();

    // In: the project's signature; out after IDOK: the one entered, as typed.
    CString m_strSignature;
    CButton m_ok;
    CEdit m_signature;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    // OK only while the edit holds an empty or a complete signature.
    void OnUpdateSignature();
    DECLARE_MESSAGE_MAP()
};

namespace corvane::dialogs {
// The message shown for a character a signature cannot hold.
extern const char kInvalidSignatureText[];
// Fills the project view's signature question with this dialog.
void RegisterSignatureDialog();
}  // namespace corvane::dialogs
