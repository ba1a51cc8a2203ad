#pragma once
// The dialogs around the conversion of older documents: the list of files that could not be
// opened or updated, the notice that an older document is converted when saved, and the
// questions before a project, or a file added to one, is converted. They show texts and return
// the answer; the conversion belongs to their callers.
//
// GUI thread only; each is modal, on its caller's stack.

#include "platform/afx/dialog.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/controls/trees/drag_tree_ctrl.h"

class CConversionFailedDlg : public CDialog {
public:
    static constexpr UINT IDD = 735;
    static constexpr UINT IDC_TREE = 1723;
    static constexpr UINT IDC_MESSAGE = 1729;

    // The list is not copied and must outlive the dialog.
    CConversionFailedDlg(const CStringList* files, CWnd* parent);
    ~CConversionFailedDlg() override;

    void SetCaption(LPCSTR text) { m_strCaption = text != nullptr ? text : ""; }
    void SetMessage(LPCSTR text) { m_strMessage = text != nullptr ? text : ""; }
    void SetMessage(UINT stringId);

    BOOL OnInitDialog() override;

    // The paths, one root item each, in the tree's one column.
    CDragTreeCtrl m_tree;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    DECLARE_MESSAGE_MAP()

private:
    const CStringList* m_pFiles;
    CString m_strCaption;
    CString m_strMessage;
};

class CConvertAppFilesDlg : public CDialog {
public:
    static constexpr UINT IDD = 733;
    static constexpr UINT IDC_FIRST = 1835;
    static constexpr UINT IDC_SECOND = 1842;

    CConvertAppFilesDlg(DWORD version, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString m_strFirst;
    CString m_strSecond;
    DWORD m_nVersion;
};

class CConvertForProjectDlg : public CDialog {
public:
    static constexpr UINT IDD = 470;
    static constexpr UINT IDC_QUESTION = 1840;
    static constexpr UINT IDC_APPLY_TO_ALL = 1645;
    static constexpr UINT IDC_CONVERT = 1837;
    static constexpr UINT IDC_DONT_CONVERT = 1839;

    explicit CConvertForProjectDlg(CWnd* parent);

    void SetVersion(DWORD version) { m_nVersion = version; }
    void SetFileName(LPCSTR path) { m_strFileName = path; }
    void SetFileCount(int count);
    BOOL ShouldConvert() const { return m_bConvert; }
    BOOL IsApplyToAll() const { return m_nApplyToAll != 0; }

    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Answer(BOOL convert);

    int m_nApplyToAll = 0;
    BOOL m_bConvert = FALSE;
    DWORD m_nVersion = 0;
    int m_nFileCount = 0;
    CString m_strFileName;
};

class CConvertProjectDlg : public CDialog {
public:
    static constexpr UINT IDD = 734;
    static constexpr UINT IDC_QUESTION = 1835;
    static constexpr UINT IDC_WARNING = 1836;

    CConvertProjectDlg(LPCSTR projectName, CWnd* parent);
    // The project reader words the two texts itself.
    void SetTexts(const CString& question, const CString& warning);
    BOOL OnInitDialog() override;

private:
    CString m_strProjectName;
    CString m_strQuestion;
    CString m_strWarning;
};

namespace corvane::dialogs {
// Fills the conversion seams of the shell and of the project.
void RegisterConversionDialogs();
}  // namespace corvane::dialogs
