#pragma once
// CZCFActionView: the actions window of a class file. A class file has one action tree per
// method; the view shows one method at a time and keeps the items it built for every method it
// has shown, so that going back to a method finds its items, editors and marks as they were.
// The shown method's items go back into the model whenever the user switches methods and
// whenever the actions are committed.
//
// CObListContainer is the item list of one method. It is a pointer list like every other
// actions window's list, so the tree, the editors and the document take it as they are; it never
// deletes the items it holds: only the view does, when the file closes, reloads or loses the
// method.
//
// GUI thread only.

#include <string>

#include "studio/editors/actions_window.h"
#include "studio/editors/core/zcf_rules.h"

class CZCFDocument;

class CObListContainer : public CPtrList {
public:
    CObListContainer() : CPtrList(10) {}
    // Every non-null element of the source, in order.
    explicit CObListContainer(const CPtrList& source);
    ~CObListContainer() { RemoveAll(); }
};

class CZCFActionView : public CActionsWindow {
    DECLARE_DYNCREATE(CZCFActionView)
public:
    CZCFActionView();
    ~CZCFActionView() override;

    BOOL IsClassFileView() override { return TRUE; }
    // Writes the shown method's editors back and gives the model the method's new tree.
    void CommitActions() override;
    void ReloadIfChangedOnDisk() override;
    // The editor base's call: the enclosing actions of the item's own method are marked.
    void MarkAncestorsChanged(CActionItem* pItem) override { MarkAncestorsChanged(pItem, nullptr); }
    // With a null list the list of the item's method (from its method name).
    void MarkAncestorsChanged(CActionItem* pItem, CPtrList* pList);

    // Makes the method the shown one; the method shown already stays as it is.
    void ShowMethod(LPCSTR lpszMethod);
    // Fills the list with new items for the method's actions.
    virtual void LoadMethodActions(LPCSTR lpszMethod, CObListContainer* pList);
    virtual void SetRootComments(LPCSTR lpszText, BOOL bRefresh);
    // Forgets the method: its editors are closed and its items deleted.
    void RemoveMethod(LPCSTR lpszMethod);
    void RenameMethod(LPCSTR lpszOld, LPCSTR lpszNew);
    // Deletes every item, then shows no method.
    void ResetMethods();
    void DeleteAllMethodItems();
    void CloseCurrentEditors();
    CObListContainer* GetMethodContainer(LPCSTR lpszMethod) const;
    const CString& GetShownMethod() const { return m_strMethod; }
    void UpdateRootEditorTitles();
    // What the find dialog searches: the whole document, no editor and no control.
    void GetFindContext(CWnd*& pEditor, CWnd*& pControl, CDocument*& pDocument);

    void OnInitialUpdate() override;

protected:
    CZCFDocument* GetClassFileDocument();
    // Closes the editors of the list's items (the focus goes back to the tree) and deletes them.
    void DeleteItems(CPtrList& list, BOOL bShown);

    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnActionModified(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionsChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenActionEditor(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    void OnOpen();
    void OnUpdateOpen(CCmdUI* pCmdUI);
    void OnNewMethod();
    DECLARE_MESSAGE_MAP()

    CString m_strMethod;
    CString m_strRootComments;
    corvane::editors::MethodLists<CObListContainer> m_methodItemMap;
};
