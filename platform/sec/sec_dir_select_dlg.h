#pragma once
// SECDirSelectDlg: the toolkit's folder chooser. DoModal goes through the modal service as a
// folder dialog (Kind::kFolderDialog; a test answers IDOK with the folder as the answer's
// first path); otherwise a Qt folder chooser opens at the initial folder (or the current
// one when that does not exist). After IDOK, GetPath gives the chosen folder without a
// trailing separator (except for the root).
//
// Paths are native file-system paths (UTF-8 bytes), as CFile and CFileDialog take them.
//
// GUI thread only; DoModal called from another thread runs on the GUI thread.

#include "platform/afx/common_dialogs.h"
#include "platform/core/afx_string.h"

class SECDirSelectDlg : public CCommonDialog {
    DECLARE_DYNAMIC(SECDirSelectDlg)

public:
    explicit SECDirSelectDlg(LPCSTR lpszInitialDir = nullptr, LPCSTR lpszTitle = nullptr,
                             CWnd* pParentWnd = nullptr);
    ~SECDirSelectDlg() override;

    // IDOK or IDCANCEL.
    INT_PTR DoModal() override;

    void SetInitialDir(LPCSTR lpszInitialDir) { m_strInitialDir = lpszInitialDir; }
    void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
    // The chosen folder (empty before a DoModal that answered IDOK).
    void GetPath(CString& strPath) const { strPath = m_strPath; }
    CString GetPath() const { return m_strPath; }

    CString m_strInitialDir;
    CString m_strTitle;

protected:
    CString m_strPath;
};
