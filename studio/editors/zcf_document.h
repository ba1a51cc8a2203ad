#pragma once
// CZCFDocument: the document of a class file (.zcf). It keeps the file's model like every action
// document; the class it edits is the file's first class. A class has one action tree per method,
// which the class file's actions view (CZCFActionView) shows one at a time and writes back into
// the model when it switches methods or commits.
//
// It lives with the editors, not with the other documents' bases in the services library: it is
// made of the editors' windows (the actions view, the method-definition windows), and the windows
// below the shell reach it only through the services' interfaces (CZeltaActionDocument,
// CClassFileMethods). The shell finds it, its frames and CMethodDefinitionDoc by class name.
//
// The class-file view (CZCFView) holds the methods, instance-variable and actions views; where a
// view is not in the program, the document answers null, and the calls that go through it go to
// the actions view directly as far as it can answer.
//
// GUI thread only.

#include <memory>

#include "storage/class_definitions.h"
#include "studio/services/action_windows.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/command_ids.h"

class CDocTemplate;
class CMethodDefinitionDoc;
class CView;
class CZCFActionView;
class TZeltaFile;

// The constructor's method name, which the actions view shows first.
extern const char kConstructorName[];

class CZCFDocument : public CZeltaActionDocument, public corvane::shell::CClassFileMethods {
    DECLARE_DYNCREATE(CZCFDocument)
public:
    CZCFDocument();
    ~CZCFDocument() override;

    BOOL IsZcfDocument() override { return TRUE; }
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCSTR lpszPathName) override;
    // After a save the object cache's entry of the class, when there is one, is built anew.
    BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE) override;
    // A read-only or missing file is saved through Save As; a save is announced.
    BOOL DoFileSave() override;
    BOOL SaveModified() override;
    // " *" exactly while the document is modified.
    void SetTitle(LPCSTR lpszTitle) override;
    // The file dialog; a chosen name renames the class after the file.
    BOOL BrowseSaveAs(CString& rName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                      CDocTemplate* pTemplate) override;
    // File > Save As Run-Only: writes the enciphered copy elsewhere; the document keeps its path,
    // its modified flag and its debug setting. TRUE when written.
    BOOL OnSaveAsRunOnly();
    // Opens the file; bQuiet: no message says why it failed. A failure keeps the open model.
    BOOL LoadFile(LPCSTR lpszPath, BOOL bQuiet);
    BOOL LoadQuietly(LPCSTR lpszPath) override { return LoadFile(lpszPath, TRUE); }
    void OnCloseDocument() override;
    // Reads the file again: this file's method-definition windows close, the actions view forgets
    // every method and shows the constructor of the new model.
    BOOL ReloadFromDisk() override;
    void SetModifiedAndRefresh(BOOL bModified) override;

    // --- The class ---
    TClassDef* GetClassDef() override;
    const CString& GetClassName() const { return m_strClassName; }
    TMethodList* GetMethodList();
    // TRUE when the method is one of this document's class (constructor and destructor too).
    BOOL OwnsMethod(const TMethodDef* pMethod);
    // The method's action tree in the model ("On_Create", "On_Destroy": constructor and
    // destructor); null without file, class or method.
    TActionNode* GetMethodActions(LPCSTR lpszMethod);
    // Replaces the method's tree (the model deletes the old one); without file or method the new
    // tree is deleted.
    void SetMethodActions(LPCSTR lpszMethod, TActionNode* root);
    void GetMethodComments(LPCSTR lpszMethod, CString& rText);

    // --- Views ---
    // The class file's actions view: the first view that is one.
    CZCFActionView* GetActionView() const;
    // The views of the class-file editor: null while the studio has none.
    CView* GetMethodsView() const;
    CView* GetInstanceVariablesView() const;
    // The first view of the method-definition document when it is a parameter view; null.
    static CView* GetMethodParamsView(CDocument* pDocument);
    // The actions view's list of the method's items; null when it has built none.
    CPtrList* GetMethodItemList(LPCSTR lpszMethod);

    // --- CClassFileMethods ---
    // The methods view's row (index -1: the current one) and its 1-based position; without a
    // methods view only index -1 answers, with the method the actions view shows.
    int GetMethodName(int index, CString& name) override;
    void SelectMethod(LPCSTR lpszName) override { SelectMethodByName(lpszName); }
    corvane::shell::CActionTreeWindow* GetMethodTree() override;
    // The instance-variable views of the document take the item's names anew.
    void RefreshInstanceVariables(CActionItem* pItem) override;
    void SetMethodBrowseView(CView* pView) override { m_pMethodBrowseView = pView; }
    // The file is marked changed; a signature changed elsewhere than in the signature editor is
    // loaded into it anew.
    void MethodChanged(TMethodDef* pMethod, BOOL bParameters) override;
    // Through the methods view, which selects the method first; without one nothing is renamed.
    BOOL RenameMethodForReplace(LPCSTR lpszMethod, const CActionMatch& match, LPCSTR lpszNewName,
                                LPCSTR lpszReplacement) override;
    void RefreshMethods() override;
    // Through the methods view, which shows the selection; without one the actions view shows
    // the method.
    void SelectMethodByName(LPCSTR lpszName);

    // --- Method-definition windows ---
    // This document's window on the method (name compared with letter case); null.
    CMethodDefinitionDoc* FindMethodDefinition(LPCSTR lpszMethod);
    // Brings this document's window on the method forward, or opens one through the
    // method-definition template, its parameters view bound to the method and the methods view;
    // the document, or null when the class has no such method or there is no template.
    CMethodDefinitionDoc* OpenMethodDefinition(LPCSTR lpszMethod);
    // The windows on the method show it anew: with bParameters their parameters views, else the
    // method editor beside the action tree.
    void RefreshMethodWindows(TMethodDef* pMethod, BOOL bParameters);
    // Closes this document's windows; bUnbind: they forget their method first.
    void CloseMethodDefinitions(BOOL bUnbind);
    // Every open method-definition window writes its pending edits into its method.
    void CommitMethodDefinitions();
    // The template that makes method-definition windows: the application's, found by document
    // class; tests may set their own.
    static CDocTemplate* FindMethodDefinitionTemplate();
    static void SetMethodDefinitionTemplate(CDocTemplate* pTemplate);

protected:
    // The class file at the path, or null (and the reason told unless bQuiet).
    std::unique_ptr<TZeltaFile> ReadModel(LPCSTR lpszPath, BOOL bQuiet);
    void TakeModel(std::unique_ptr<TZeltaFile> model, LPCSTR lpszPath);
    // The Browser tab shows the Actions view's items: it lets go of them before they go.
    void ReleaseBrowserItems();
    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAs();
    void OnSaveAsRunOnlyCommand() { OnSaveAsRunOnly(); }
    DECLARE_MESSAGE_MAP()

    CString m_strClassName;
    // The title without " *": the class's object name in the object cache.
    CString m_strBareTitle;
    CString m_strRunOnlyPath;
    // The path of the last open or save: stands in for a document without a path.
    CString m_strLastPath;
    BOOL m_bWritingRunOnly = FALSE;
    CView* m_pMethodBrowseView = nullptr;
};
