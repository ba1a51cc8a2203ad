#pragma once
// The builders' small modal dialogs: Button Titles, which edits the captions of a generated
// page's buttons, and Page Format, which edits the attributes of its layout table and, while
// the user keeps table settings, remembers them in the application's profile as the default
// for that kind of page. Both enable OK only for an editable editor; the caller owns the
// buttons and the format, the dialogs edit them in place on OK. The two join dialogs list the
// tables a query has not joined and ask what to do with a table added without a join.
//
// GUI thread only.

#include "platform/afx/dialog.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

class CPageFormat;
class THtmlButton;

class CButtonTitlesDlg : public CDialog {
public:
    static constexpr UINT IDD = 216;
    // Three rows of prompt and caption.
    static constexpr UINT IDC_PROMPTS[3] = {1301, 1302, 1303};
    static constexpr UINT IDC_CAPTIONS[3] = {1284, 1286, 1288};

    CButtonTitlesDlg(BOOL editable, CWnd* parent);
    ~CButtonTitlesDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Not owned; at most three are shown.
    CPtrList m_buttons{10};

private:
    BOOL m_bEditable;
};

class CPageFormatDlg : public CDialog {
public:
    static constexpr UINT IDD = 327;
    // Border width, border color, background color, cell spacing, cell padding.
    static constexpr UINT IDC_VALUES[5] = {1591, 1592, 1593, 1594, 1595};

    CPageFormatDlg(BOOL editable, const CString& section, CWnd* parent);
    ~CPageFormatDlg() override;

    BOOL OnInitDialog() override;
    // Takes the five texts as typed; a failed profile write is reported, the format keeps them.
    void OnOK() override;

    CPageFormat* m_pFormat = nullptr;  // not owned

private:
    BOOL m_bEditable;
    CString m_strSection;
};

// The tables of a query that take part in no join, sorted.
class CNotJoinedTablesDlg : public CDialog {
public:
    static constexpr UINT IDD = 332;
    static constexpr UINT IDC_TABLES = 1384;

    explicit CNotJoinedTablesDlg(CWnd* parent);
    ~CNotJoinedTablesDlg() override;

    void SetTables(const CStringArray& tables);
    BOOL OnInitDialog() override;

private:
    CStringList m_tables{10};
};

// Define a join now (IDOK), later (IDOK with m_bLater) or leave the table out (IDCANCEL).
class CPromptJoinDlg : public CDialog {
public:
    static constexpr UINT IDD = 333;
    static constexpr UINT IDC_LATER = 1107;
    static constexpr UINT IDC_ICON = 1385;
    static constexpr UINT IDC_QUESTION = 1369;

    explicit CPromptJoinDlg(CWnd* parent);
    ~CPromptJoinDlg() override;

    BOOL OnInitDialog() override;

    CString m_strTable;
    BOOL m_bLater = FALSE;

protected:
    void OnLater();
    DECLARE_MESSAGE_MAP()
};

namespace corvane::builders {

// Installs the two join dialogs as the shell's services.
void InstallJoinDialogs();

}  // namespace corvane::builders
