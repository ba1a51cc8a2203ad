#pragma once
// The two small modal dialogs of the text views and the Help command: "Goto" asks for a line
// number, "Help Information" explains that the help opens in the web browser and can be
// switched off.
//
// GUI thread only; modal, on the caller's stack.

#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/core/afx_string.h"

class CGotoLineDialog : public CDialog {
public:
    static constexpr UINT IDD = 886;
    static constexpr UINT IDC_LINE = 1786;

    explicit CGotoLineDialog(CWnd* parent);

    // The keyboard starts in the line field, its number selected: what is typed replaces it.
    BOOL OnInitDialog() override;

    int m_nLine = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CHelpInfoDialog : public CDialog {
public:
    static constexpr UINT IDD = 443;
    static constexpr UINT IDC_DONT_SHOW = 1636;
    static constexpr UINT IDC_EXPLANATION = 1637;

    CHelpInfoDialog(const CString& path, CWnd* parent);

    BOOL OnInitDialog() override;

    CEdit m_explanation;
    int m_bDontShow = 0;
    CString m_strPath;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

namespace corvane::dialogs {
// Asks for a line number; TRUE with *line after Goto.
BOOL RunGotoLine(CWnd* parent, int* line);
// Shows "Help Information" for a help page; the dialog's result and its check box.
int RunHelpInfo(LPCSTR path, CWnd* parent, BOOL* dontShowAgain);
}  // namespace corvane::dialogs
