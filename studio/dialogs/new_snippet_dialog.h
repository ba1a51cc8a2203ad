#pragma once
// "New Snippet": asks for the name of a new snippet in a folder of the snippet tree. The name
// edit refuses, as they are typed or pasted, the characters a snippet name cannot hold; OK
// closes only on a name the folder does not have yet.
//
// The snippet tree lives in the text editor's library, above this one: it answers the dialog
// through CSnippetNameSource.
//
// GUI thread only; modal, on the caller's stack.

#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/core/afx_string.h"
#include "platform/win32/common_controls.h"

// What the dialog asks of the snippet tree that creates the snippet.
class CSnippetNameSource {
public:
    virtual ~CSnippetNameSource() = default;
    // TRUE when the name is not empty and no child of hParent but hExcept has it, compared
    // without regard to case.
    virtual BOOL IsNameUnique(HTREEITEM hParent, const CString& name, HTREEITEM hExcept) = 0;
};

class CNewSnippetDialog : public CDialog {
public:
    static constexpr UINT IDD = 411;
    static constexpr UINT IDC_NAME = 1274;

    // The tree that creates the snippet and the folder that will hold it.
    CNewSnippetDialog(CSnippetNameSource* pView, HTREEITEM hFolder, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    // The name entered.
    CString& GetName() { return m_strName; }

    CEdit m_name;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    // Every change of the edit: a refused character beeps and puts the last accepted name and
    // the caret back.
    void OnChangeName();
    DECLARE_MESSAGE_MAP()

private:
    CString m_strName;
    CSnippetNameSource* m_pView;
    HTREEITEM m_hFolder;
    CString m_strLastAccepted;
};

namespace corvane::dialogs {
// The message of a name the folder has already or an empty one (string 2096).
extern const char kSnippetNameInUseText[];
}  // namespace corvane::dialogs
