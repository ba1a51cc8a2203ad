#pragma once
// CActionsWindow: the form view that shows one file's actions as a tree and owns the file's
// action items, one per action. The items hold copies of the model's specifications; the
// editors work on those copies, and the model gets new copies in tree order when the document
// commits before it saves. CZAFActionsWindow is the actions window of an application file.
//
// Outside changes of the file are asked about when the window is activated: one question at a
// time, never again once the user said No, never for a file opened in the run-only form.
//
// GUI thread only.

#include <memory>

#include "platform/afx/form_view.h"
#include "platform/afx/ole_data.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/services/action_windows.h"

class CActionItem;
class CActionMatch;
class CZeltaActionDocument;
class TActionNode;
class TZeltaFile;

class CActionsWindow : public CFormView, public corvane::shell::CActionTreeWindow {
    DECLARE_DYNCREATE(CActionsWindow)
public:
    CActionsWindow();
    ~CActionsWindow() override;

    CPtrList* GetActionItemList() override { return m_pItemList; }
    CActionTreeCtrl& GetTreeCtrl() { return m_tree; }
    BOOL IsPaneWindow() const { return m_bPane; }

    virtual BOOL IsClassFileView() { return FALSE; }
    virtual void SetRootName(LPCSTR lpszText);
    virtual TZeltaFile* GetActionFile();
    // Writes every open editor back and gives the model a new tree of copies in tree order.
    void CommitActions() override;
    // Opens the item's editor frame, or brings it forward.
    virtual void OpenItemEditor(CActionItem* pItem);
    void UpdateSelectedItem() override;
    virtual void SetCurrentItem(CActionItem* pItem);
    // Whether the document's file may change (bPrompt: the user may be asked to check out).
    virtual BOOL RequestEdit(BOOL bPrompt);
    virtual void NotifyActionsChanged(BOOL bFlag);
    // Reloads an application file changed outside when the user agrees.
    virtual void ReloadIfChangedOnDisk();
    virtual CZeltaActionDocument* GetActionDocument();
    virtual BOOL PromptReload(LPCSTR lpszFileName);
    // Builds the item list from the model.
    virtual void LoadActions();
    void RebuildTree() override;
    virtual void SetDebugFlag(BOOL bFlag);
    // Deletes every item; bKeepEditors: their editors are closed elsewhere.
    virtual void CloseAllEditors(BOOL bKeepEditors);

    // Tells the workspace and the properties window what the tree has selected (only while
    // the tree has the focus): the file as a workspace item, else the selected action.
    void AnnounceSelection();
    // Opens the page of the document's current action (kHtmlPageResults, ...).
    void OpenOutputPage(int pageKind);
    // Marks every action that encloses the item as changed, following the parent links of
    // the window's items (the item need not be shown).
    void MarkAncestorsChanged(CActionItem* pItem) override;
    // Completes the target file of every Branch item against the document's path.
    void ResolveBranchTargets();

    void FocusTree();
    // The root entry shows the text after its last backslash or slash.
    void SetTitleText(LPCSTR lpszPathOrTitle);
    void RefreshEditorTitles();
    void ForgetTreeEntries();

    // What the document asks of its actions window.
    void RetitleItems() override { RefreshEditorTitles(); }
    void SetRootTitle(LPCSTR lpszTitle) override { SetTitleText(lpszTitle); }
    // The window that shows the place of a property of the item: its entry, the properties
    // window, its text (a tab below the markup tree, else its HTML frame) or its editor.
    CWnd* OpenActionEditor(CActionItem* pItem, int propertyId) override;
    // Makes the item's entry the single selection, scrolled into view; the markup pane's tree
    // also shows the action in the pane.
    void ShowItemEntry(CActionItem* pItem);
    // Shows a find match on a property of the item in the properties window: the item's entry
    // is made the caret entry for the announcement, and the tree's selection and caret are given
    // back afterwards.
    void ShowMatchProperties(const CActionMatch& match, CActionItem* pItem);
    void Reactivate() override;

    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // --- Commands (actions_window_commands.cpp) ---
    // The plain ApplicationFile menu at a screen point, Debug File checked for the file.
    virtual void ShowContextMenu(int x, int y);
    virtual void OnUpdateHtmlCommand(CCmdUI* pCmdUI);
    virtual void OnHtmlCommand(UINT nID);
    // Where the last context menu opened (screen coordinates); new actions go there.
    CPoint GetContextMenuPoint() const { return m_contextPoint; }
    // A Branch item's target: its action, and its file as a full path (empty: this file).
    CString GetBranchActionName(CActionItem* pItem);
    CString GetBranchFullName(CActionItem* pItem);
    BOOL IsBranchTargetLocal(LPCSTR lpszFullName, LPCSTR lpszActionName);
    // Selects the first item of that name (case-sensitive) as the only selection, scrolled to
    // the top; nothing when no item has it.
    void SelectActionByName(LPCSTR lpszName);
    // Text dropped from another program: only named, never inserted.
    DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    void OnDragLeave();
    BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

protected:
    // Writes every open editor back and, when the tree changed since the last sync, builds the
    // model's tree of copies in tree order into root (null for an empty list or one that could
    // not be built, its copies deleted). FALSE when nothing changed.
    BOOL BuildTreeForCommit(TActionNode*& root);
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    // Makes this window the properties window's source of selections (the tree's selection
    // decides what its pages load).
    void AnnounceFocus();
    void OnSetFocus(CWnd* pOldWnd);
    void OnTreeSetFocus(NMHDR* pNMHDR, LRESULT* pResult);
    void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnOpenActionEditor(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionModified(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionEditQuery(WPARAM wParam, LPARAM lParam);
    // The tree's entries may always be dragged: where they may go is the targets' say.
    LRESULT OnTreeDragBegin(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnOpen();
    void OnUpdateOpen(CCmdUI* pCmdUI);
    void OnSqlQuery();
    void OnUpdateSqlQuery(CCmdUI* pCmdUI);
    void OnUpdateRenameWorkspaceItem(CCmdUI* pCmdUI);
    void OnSetDataSource();
    void OnUpdateSetDataSource(CCmdUI* pCmdUI);
    void OnHtmlCommandRange(UINT nID);
    void OnUpdateHtmlCommandRange(CCmdUI* pCmdUI);
    void OnGoToDestination();
    void OnUpdateGoToDestination(CCmdUI* pCmdUI);
    // The context menu's new-action commands (action_tree_drop.cpp).
    void OnNewActionCommand(UINT nID);
    // The Edit commands, Select All and Rename go to the tree (action_tree_edit.cpp).
    void OnEditCommand(UINT nID);
    void OnUpdateEditCommand(CCmdUI* pCmdUI);
    // Find and Replace search the window's file; their entries come before the Edit range.
    void OnEditFind();
    void OnEditReplace();
    void OnUpdateEditFind(CCmdUI* pCmdUI);
    void OnSelectAllActions();
    void OnUpdateSelectAllActions(CCmdUI* pCmdUI);
    void OnRenameAction();
    void OnUpdateRenameAction(CCmdUI* pCmdUI);
    void OnGroupActions();
    void OnUpdateGroupActions(CCmdUI* pCmdUI);
    void OnUngroupActions();
    void OnUpdateUngroupActions(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    // The file as the selected workspace item, for the properties window.
    void AnnounceFileEntry();

    // Takes text dragged in from other programs for the window.
    void RegisterTextDropTarget();
    std::unique_ptr<COleDropTarget> m_pDropTarget;

    corvane::editors::ReloadQuestion m_reload;
    CPoint m_contextPoint{0, 0};
    BOOL m_bPane = FALSE;
    CPtrList* m_pItemList = nullptr;
    CActionTreeCtrl m_tree;
};

class CZAFActionsWindow : public CActionsWindow {
    DECLARE_DYNCREATE(CZAFActionsWindow)
public:
    CZAFActionsWindow() = default;

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    LRESULT OnActionsChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
