#pragma once
// The document of an application file (".zaf"). It reads the file into its model, refuses files
// stored in the run-only form, converts files of the two earlier formats, writes the file back
// (always through a new file renamed over the old one), writes run-only copies on request, and
// tells the studio by broadcast when an application file was opened, saved under a new name or
// closed. Its template shows it in the actions window; the project and the conversion of older
// projects also use its quiet read and write without showing it.
//
// GUI thread only.

#include "studio/services/zelta_document.h"

#include <string>

class CCmdUI;

namespace corvane::shell {

// A Branch action's target written relative to the folder of the file that holds it ("..\"
// steps, backslash separators), and back; other paths are left as they are.
std::string MakeRelativeBranchPath(const std::string& target, const std::string& baseFolder);
std::string MakeAbsoluteBranchPath(const std::string& target, const std::string& baseFolder);

}  // namespace corvane::shell

class CZAFDocument : public CZeltaActionDocument {
    DECLARE_DYNCREATE(CZAFDocument)
public:
    CZAFDocument();
    ~CZAFDocument() override;

    // Reads the file into the document; TRUE on success. bQuiet: no dialog, message or check-out.
    BOOL LoadFile(LPCSTR lpszPath, BOOL bQuiet);
    // Writes the model to the path (empty: the document's path, then the last file path); TRUE
    // on success.
    BOOL SaveFile(LPCSTR lpszPath, BOOL bQuiet);
    CView* GetFirstView() const;
    // The target paths of the Branch actions, relative to the document's folder while written.
    void MakeBranchPathsRelative();
    void MakeBranchPathsAbsolute();

    void SetTitle(LPCSTR lpszTitle) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCSTR lpszPathName) override;
    void OnCloseDocument() override;
    BOOL SaveModified() override;
    BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE) override;
    BOOL DoFileSave() override;
    BOOL ReloadFromDisk() override;
    BOOL IsActionDocument() override { return TRUE; }
    BOOL BrowseSaveAs(CString& rName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                      CDocTemplate* pTemplate) override;
    BOOL IsZafDocument() override { return TRUE; }
    BOOL IsRunOnlyFile() override { return m_bRunOnlyRefused; }
    void SetModifiedAndRefresh(BOOL bModified) override;

    // File > Save As (57604); TRUE when saved.
    BOOL OnFileSaveAs();
    // File > Save As Run-Only (32808); TRUE when the copy was written.
    BOOL OnFileSaveAsRunOnly();
    void OnUpdateDebugFile(CCmdUI* pCmdUI);

    const CString& GetLastFilePath() const { return m_strLastFilePath; }
    const CString& GetRunOnlyTarget() const { return m_strRunOnlyTarget; }
    const CString& GetRunOnlyFileName() const { return m_strRunOnlyFileName; }
    BOOL WasRefusedAsRunOnly() const { return m_bRunOnlyRefused; }

protected:
    // Converts a version-2 model in place; TRUE on success (the model is gone on failure).
    BOOL ConvertFromVersion2(BOOL bQuiet);
    // Writes the model to the path through a new file beside it; 0 or the storage status.
    int WriteModel(const CString& strPath, BOOL bRunOnly);
    void CommitActions();
    void RewriteBranchPaths(BOOL bRelative);
    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAsCommand() { OnFileSaveAs(); }
    void OnFileSaveAsRunOnlyCommand() { OnFileSaveAsRunOnly(); }
    DECLARE_MESSAGE_MAP()

    CString m_strPreviousZafTitle;
    BOOL m_bHasPreviousZafTitle = FALSE;
    CString m_strRunOnlyTarget;
    CString m_strRunOnlyFileName;
    CString m_strLastFilePath;
    BOOL m_bRunOnlyWrite = FALSE;
    BOOL m_bRunOnlyRefused = FALSE;
    BOOL m_bConverted = FALSE;
};
