#pragma once
// The application file's pages of the properties window: General (Debug, Title, Author,
// Version, last modified), Comments, Dependencies and Advanced (the signature). Each keystroke
// goes straight into the file object of the file's document and is announced (0x7002), which
// marks the document modified; a file of the project that no editor has open is written then. A
// file that is read-only on disk disables the pages until a source-control notification names it
// again. Hosted in an editor's properties pane the pages follow no broadcast: they load at their
// start and whenever they become active.
//
// GUI thread only.

#include <memory>

#include "studio/dialogs/property_page.h"
#include "studio/editors/core/property_tables.h"
#include "studio/workspace/core/project_item.h"

class CActionsWindow;
class CDependencyView;
class CStringList;
class TZeltaFile;

class CPropertyFilePageBase : public CPropertyDlgPage {
    DECLARE_DYNAMIC(CPropertyFilePageBase)
public:
    CPropertyFilePageBase(UINT nIDTemplate, UINT nIDCaption);
    ~CPropertyFilePageBase() override;

    // The header fields of the current file into the page's members.
    virtual void ReadFromFile() {}
    // When a path is the page's file, re-reads its read-only state; TRUE then.
    virtual BOOL RefreshReadOnlyState(const CStringList& paths);
    // Announces the change of the file's header and retitles a hosting editor.
    virtual void NotifyFileChanged();

    void RefreshItems(CProjectItemList& scratch) override;
    BOOL SetItems(CProjectItemList* pItems) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    TZeltaFile* GetFile();
    const CString& GetFileName() const { return m_strFileName; }
    const CString& GetFilePath() const { return m_strFilePath; }

    int hostedInEditor = FALSE;

    static constexpr UINT IDC_FILE_NAME = 1420;

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    // Takes one application-file item: editable state, name, path, file and view. FALSE when
    // the list is not one such item (or, with bNeedVisible, the window is hidden).
    BOOL TakeFileItem(CProjectItemList* pItems, BOOL bNeedVisible);
    // The members into the controls, without announcing them as changes.
    virtual void MoveToControls();
    void Forget();
    // A page out of its window hears no broadcast: it keeps nothing a closing file could free.
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CProjectItem* m_pItem = nullptr;
    TZeltaFile* m_pFile = nullptr;
    CActionsWindow* m_pView = nullptr;
    HWND m_hView = nullptr;
    CString m_strFileName;
    CString m_strFilePath;
};

class CPropertyFileGeneralPage : public CPropertyFilePageBase {
    DECLARE_DYNCREATE(CPropertyFileGeneralPage)
public:
    static constexpr UINT kTemplate = 10006;
    static constexpr UINT IDC_LAST_MODIFIED = 1421;
    static constexpr UINT IDC_DEBUG = 1422;
    static constexpr UINT IDC_TITLE = corvane::editors::controls::FileGeneralPage::kTitle;
    static constexpr UINT IDC_AUTHOR = corvane::editors::controls::FileGeneralPage::kAuthor;
    static constexpr UINT IDC_VERSION = corvane::editors::controls::FileGeneralPage::kVersion;
    static constexpr int kFieldLimit = 80;

    CPropertyFileGeneralPage();

    void ReadFromFile() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;
    void ShowMatch(const CActionMatch* pMatch) override;
    BOOL ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                      const CString* pReplacement) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL m_bDebug = FALSE;
    CString m_strTitle;
    CString m_strAuthor;
    CString m_strVersion;
    CString m_strLastModified;

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    void MoveToControls() override;
    void OnDebugClicked();
    void OnTextChanged(UINT nID);
    DECLARE_MESSAGE_MAP()
};

class CPropertyFileCommentsPage : public CPropertyFilePageBase {
    DECLARE_DYNCREATE(CPropertyFileCommentsPage)
public:
    static constexpr UINT kTemplate = 10007;
    static constexpr UINT IDC_COMMENTS = corvane::editors::controls::FileCommentsPage::kComments;
    static constexpr int kCommentLimit = 1024;

    CPropertyFileCommentsPage();

    void ReadFromFile() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;
    void ShowMatch(const CActionMatch* pMatch) override;
    BOOL ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                      const CString* pReplacement) override;
    BOOL OnInitDialog() override;

    CString m_strComments;

protected:
    void MoveToControls() override;
    void OnCommentsChanged();
    DECLARE_MESSAGE_MAP()
};

class CPropertyFileDependenciesPage : public CPropertyFilePageBase {
    DECLARE_DYNCREATE(CPropertyFileDependenciesPage)
public:
    static constexpr UINT kTemplate = 10036;
    static constexpr UINT IDC_TREE = 1745;

    CPropertyFileDependenciesPage();
    ~CPropertyFileDependenciesPage() override;

    BOOL RefreshReadOnlyState(const CStringList& paths) override;
    BOOL SetItems(CProjectItemList* pItems) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    CDependencyView* GetTree() const { return m_pTree.get(); }
    const CProjectItemList& GetDependencies() const { return m_dependencies; }

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    void Collect(CProjectItem* pItem);
    void PlaceTree();
    void ClearDependencies();
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CProjectItemList m_dependencies;
    std::unique_ptr<CDependencyView> m_pTree;
};

class CPropertyFileAdvancedPage : public CPropertyFilePageBase {
    DECLARE_DYNCREATE(CPropertyFileAdvancedPage)
public:
    static constexpr UINT kTemplate = 10020;
    static constexpr UINT IDC_SIGNATURE = 1640;

    CPropertyFileAdvancedPage();

    void ReadFromFile() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;
    BOOL OnInitDialog() override;

    CString m_strSignature;

protected:
    void MoveToControls() override;
    void OnSignatureChanged();
    DECLARE_MESSAGE_MAP()
};
