#pragma once
// The base classes of the studio's documents.
//
// CZeltaDocument adds to the class library's rich-edit document: a switch between rich-edit
// behaviour (text documents) and plain document behaviour (every other document); the stamp of
// the file on disk (modification time to the nanosecond, full size, read-only state), with which
// the studio notices changes made by other programs; the check run before an edit, which offers
// a check-out from source control or reports a read-only file; and a save that writes a new file
// beside the target and renames it over the target, so that the old file survives any failure.
//
// CZeltaActionDocument is the base of the application-file and class-file documents: it owns
// the file's model (TZeltaFile), knows the actions window that shows the file's action tree,
// holds the selected action with the commands it allows, and keeps the file's Debug flag.
//
// GUI thread only.

#include <cstdint>
#include <functional>

#include "platform/afx/rich_edit_view.h"

class CActionItem;
class CDocTemplate;
struct TActionNode;
class TZeltaFile;

namespace corvane::shell {
class CActionTreeWindow;
}

// The marker that ends the title of a modified action document.
extern const char kModifiedTitleMarker[];

// Whether a file can be written at the stored path: not over a file without write permission, and
// only into a folder that takes new files.
bool CanWriteNewFileAt(const CString& path);

// What a document knows of its file on disk.
struct FileStamp {
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t size = 0;
    // 0x01: the file has no write permission for anyone.
    uint32_t attributes = 0;
};

namespace corvane::shell {

// The documents' file-name prompt: a file dialog (open or save) titled by the string, with the
// template's filter (or every registered template's without one), then the extra filter
// (name and patterns) when given, then all files; the proposed name is rName's file part and
// the dialog starts in the remembered last folder. On OK the chosen folder is remembered and
// rName is the chosen path.
BOOL PromptForDocumentFile(CString& rName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                           CDocTemplate* pTemplate, const char* const* extraFilter);

}  // namespace corvane::shell

class CZeltaDocument : public CRichEditDoc {
    DECLARE_DYNCREATE(CZeltaDocument)
public:
    CZeltaDocument();
    // bRichEdit: TRUE for text documents only.
    explicit CZeltaDocument(BOOL bRichEdit);
    ~CZeltaDocument() override;

    BOOL IsRichEdit() const { return m_bRichEdit; }

    void SetTitle(LPCSTR lpszTitle) override;
    void DeleteContents() override;
    // Writes a new file beside the target, then renames it over the target keeping its mode.
    BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE) override;
    CRichEditCntrItem* CreateClientItem(REOBJECT* preo = nullptr) const override;

    // Re-reads the file after a change made outside the studio; TRUE when it was read.
    virtual BOOL ReloadFromDisk() { return FALSE; }
    // TRUE when the caller may modify the file (path null: the document's path).
    virtual BOOL CheckOutForEdit(BOOL bNoPrompt, BOOL bOption, BOOL bReport,
                                 LPCSTR lpszPath = nullptr);
    // Re-applies the text-editor options to the document's views; the hint is not used.
    virtual void NotifyViews(LPARAM lHint) { (void)lHint; }
    virtual BOOL IsActionDocument() { return FALSE; }
    virtual BOOL IsTextEditDocument() { return FALSE; }
    virtual BOOL IsActionWindowDocument() { return FALSE; }
    virtual BOOL IsProjectDocument() { return FALSE; }
    // Asks for a file name; TRUE with rName holding the chosen path. This base asks nothing.
    virtual BOOL BrowseSaveAs(CString& rName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                              CDocTemplate* pTemplate);

    // TRUE when the file at the document's path now has another modification time or size than
    // recorded; FALSE when they are equal or the file cannot be examined.
    BOOL IsModifiedOnDisk();
    // Records the stamp of the file (null: the document's path); TRUE when a stamp was recorded.
    BOOL UpdateFileStamp(LPCSTR lpszPath = nullptr);
    // The recorded modification time as local date and time; empty when it cannot be converted.
    void GetFileTimeText(CString& rText) const;
    const FileStamp& GetFileStamp() const { return m_stamp; }
    BOOL IsReadOnlyNoticePending() const { return m_bReadOnlyNoticePending; }

    // The one question about an outside change of the file, whoever notices it (the main frame
    // when the studio is activated, an actions window when it is): ask shows it and gives the
    // answer. The file's present stamp is recorded before asking, so nobody asks again about the
    // same change whatever the answer; while the question is on screen, a second one about the
    // document is not asked and answers FALSE.
    BOOL AskReloadOnce(const std::function<BOOL()>& ask);
    BOOL IsReloadQuestionOpen() const { return m_bReloadQuestionOpen; }

protected:
    // The save proper: the document's OnSaveDocument into a new file beside the target, which
    // then replaces the target. FALSE (target untouched, no file left) on any failure.
    BOOL SaveThroughTemporaryFile(const CString& strTarget);

    FileStamp m_stamp;
    BOOL m_bReadOnlyNoticePending = FALSE;
    BOOL m_bReloadQuestionOpen = FALSE;

private:
    BOOL m_bRichEdit = FALSE;
};

class CZeltaActionDocument : public CZeltaDocument {
    DECLARE_DYNCREATE(CZeltaActionDocument)
public:
    CZeltaActionDocument();
    ~CZeltaActionDocument() override;

    void Serialize(CArchive& ar) override { (void)ar; }
    void SetTitle(LPCSTR lpszTitle) override;
    BOOL IsActionDocument() override { return TRUE; }
    // Every open page window of the document's items takes the text-editor options anew.
    void NotifyViews(LPARAM lHint) override;
    virtual BOOL IsZcfDocument() { return FALSE; }
    virtual BOOL IsZafDocument() { return FALSE; }
    // TRUE for an application file that was opened in the run-only form.
    virtual BOOL IsRunOnlyFile() { return FALSE; }
    virtual void SetModifiedAndRefresh(BOOL bModified) { (void)bModified; }
    // The Debug File command (33135).
    virtual void ToggleDebugFile();
    // Reads the file without a message saying why it could not (a project reading its files);
    // TRUE when read.
    virtual BOOL LoadQuietly(LPCSTR lpszPath) { return OnOpenDocument(lpszPath); }
    // Whether Save As Run-Only may write at the path: never over the file of an open document
    // (this one's too), whose editable form the enciphered one would replace, and only where a
    // new file can go. Otherwise the access message names the path and the answer is FALSE.
    BOOL CheckRunOnlyTarget(const CString& strTarget);
    // The Save As Run-Only file dialog, opened in the folder last used; the chosen path becomes
    // the folder last used. FALSE when cancelled.
    static BOOL PromptRunOnlyTarget(LPCSTR lpszExtension, LPCSTR lpszFilter,
                                    const CString& strInitialName, DWORD dwExtraFlags,
                                    CString& strTarget, CString* pFileName = nullptr);
    // The save question of a modified file named by its path ('/' as the system writes it):
    // FALSE for Cancel; Yes saves and answers whether that worked.
    BOOL AskToSaveModified();

    // The model, or null.
    TZeltaFile* GetZeltaFile() const { return m_pZeltaFile; }
    // Replaces the model (the old one is deleted); the document owns the new one.
    void SetZeltaFile(TZeltaFile* pFile);
    TActionNode* GetActionTree() const;
    void SetActionTree(TActionNode* pRoot);
    // The explicitly set list of CActionItem pointers, else the actions window's, else null.
    CPtrList* GetActionItemList() const;
    void SetActionItemList(CPtrList* pList) { m_pActionItemList = pList; }
    void SetActionsWindow(corvane::shell::CActionTreeWindow* pWindow) {
        m_pActionsWindow = pWindow;
    }
    corvane::shell::CActionTreeWindow* GetActionsWindow() const { return m_pActionsWindow; }
    // The first view that is an actions window, or null.
    corvane::shell::CActionTreeWindow* FindActionsWindow() const;
    // -1 when there is no actions window.
    LRESULT SendToActionsWindow(UINT message, WPARAM wParam, LPARAM lParam);

    CActionItem* GetSelectedAction() const { return m_pSelectedAction; }
    void SetSelectedAction(CActionItem* pItem);
    void SetActionCapabilities(int actionType);
    BOOL CanEditResultsHtml() const { return m_bResultsHtml; }
    BOOL CanEditNoResultsHtml() const { return m_bNoResultsHtml; }
    BOOL CanEditErrorHtml() const { return m_bErrorHtml; }
    BOOL CanPushResults() const { return m_bPushResults; }
    BOOL GetFifthFlag() const { return m_bFifthFlag; }
    BOOL GetSixthFlag() const { return m_bSixthFlag; }
    void EditResultsHtml();
    void EditNoResultsHtml();
    void EditErrorHtml();
    void TogglePushResults();
    void SetSelectedItemFlags(WORD mask);
    void ClearSelectedItemFlags(WORD mask);

    BOOL IsDebugFile() const { return m_bDebug; }
    // The flag as the file's properties set it (the model takes it from whoever sets it).
    void SetDebugFile(BOOL bDebug) { m_bDebug = bDebug; }
    const CString& GetFormText() const { return m_strFormText; }
    // The form text travels with the file: a model read with one hands it to the document, and
    // the document hands it back to the model before every write.
    void TakeFormTextFromModel();
    void PutFormTextIntoModel();

protected:
    void OnDebugFile() { ToggleDebugFile(); }
    void EditHtmlPage(int pageKind);
    DECLARE_MESSAGE_MAP()

    CString m_strFormText;
    TZeltaFile* m_pZeltaFile = nullptr;
    corvane::shell::CActionTreeWindow* m_pActionsWindow = nullptr;
    CActionItem* m_pSelectedAction = nullptr;
    CPtrList* m_pActionItemList = nullptr;
    BOOL m_bResultsHtml = FALSE;
    BOOL m_bNoResultsHtml = FALSE;
    BOOL m_bErrorHtml = FALSE;
    BOOL m_bPushResults = FALSE;
    BOOL m_bFifthFlag = FALSE;
    BOOL m_bSixthFlag = FALSE;
    CString m_strPreviousTitle;
    BOOL m_bHasPreviousTitle = FALSE;
    BOOL m_bDebug = FALSE;
};
