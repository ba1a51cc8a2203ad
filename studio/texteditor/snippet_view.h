#pragma once
// The snippet library of the workspace's Snippets tab: a tree of the libraries listed in
// "snippets.ini" (each a top-level folder), a find bar above it, drags of snippet texts out of
// it and of folders, snippets and outside text into the user's library, the folder of the
// current action's columns, and the lookup of the builders' page texts by path.
//
// Every item carries a CSnippetNew the view owns (folders too); the record's library kind
// decides what the user may do with it (snippet_tree_rules.h). The user's library ("My
// Snippets") and the builders' ("Builder Snippets") are written back after every change of
// theirs; a save that fails is reported to the user, and the tree keeps the change.
//
// GUI thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/afx/combo_box.h"
#include "platform/afx/image_list.h"
#include "platform/afx/ole_data.h"
#include "platform/afx/tool_bar.h"
#include "platform/afx/wnd.h"
#include "studio/controls/trees/drag_tree_ctrl.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/command_ids.h"
#include "studio/texteditor/core/snippet_libraries.h"
#include "studio/texteditor/core/snippet_tree_rules.h"
#include "studio/workspace/workspace_view.h"

class CSnippetView;
class CStatic;

namespace corvane::texteditor {

// Child window ids.
constexpr UINT kSnippetFindButtonsId = 6548;
constexpr UINT kSnippetScopeListId = 6549;
constexpr UINT kSnippetFindBoxId = 6550;
constexpr UINT kSnippetScopeLabelId = 6551;
constexpr UINT kSnippetFindLabelId = 6552;
constexpr UINT kSnippetTreeId = 6553;

// Images of the tree's list (bitmap 416).
constexpr int kSnippetFolderImage = 3;
constexpr int kSnippetImage = 4;
constexpr UINT IDB_SNIPPET_IMAGES = 416;
constexpr UINT IDB_SNIPPET_FIND_BUTTONS = 868;

// Texts.
constexpr UINT IDS_SNIPPET_COLUMN_FOLDER = 2061;   // "Column Snippets"
constexpr UINT IDS_SNIPPET_USER_FOLDER = 2062;     // "My Snippets"
constexpr UINT IDS_SNIPPET_BUILDER_FOLDER = 2065;  // "Builder Snippets"
constexpr UINT IDS_SNIPPET_NAME_IN_USE = 2096;
constexpr UINT IDS_SNIPPET_DELETE_QUESTION = 2104;
constexpr UINT IDS_SNIPPET_UNTITLED = 4096;
constexpr UINT IDS_SNIPPET_FIND_FINISHED = 61362;
constexpr UINT IDS_SNIPPET_SAVE_FAILED = 61363;

// The timer that re-sorts a folder after a rename.
constexpr UINT_PTR kSnippetSortTimer = 66166;

// The attribute view below the tree, as the tree uses it.
class CSnippetAttributeRows {
public:
    virtual ~CSnippetAttributeRows() = default;
    virtual void ClearRows() = 0;
    virtual void SetTitle(const CString& title) = 0;
    virtual void SetDescription(const CString& description) = 0;
    virtual void AddAttributeRow(const CString& name, const CString& value,
                                 const CString& values) = 0;
    virtual void AddEmptyRow() = 0;
    virtual int GetRowCount() const = 0;
    virtual void RecalcLayout() = 0;
    // FALSE for a row that does not exist.
    virtual BOOL GetRow(int index, CString& name, CString& value) const = 0;
};

// Where the snippet files are found: the folder that holds "snippets.ini" and "Snippets\"
// (empty: the program's own files) and the user's profile folder (empty: the per-user data
// folder).
void SetSnippetFolders(const CString& programFolder, const CString& profileFolder);

// The view's strings and pictures (once).
void RegisterSnippetResources();

// Asks the name of a new snippet in a folder (the new-snippet dialog); FALSE when cancelled.
using NewSnippetNamePrompt = std::function<BOOL(CSnippetView* pView, HTREEITEM hFolder,
                                                CString& name)>;
void SetNewSnippetNamePrompt(NewSnippetNamePrompt prompt);
const NewSnippetNamePrompt& GetNewSnippetNamePrompt();

// Makes the Snippets tab the workspace's page of kind 5 and links the services that reach the
// tree: the snippet texts the editors write back and the builders' page texts.
void RegisterSnippetViews();

}  // namespace corvane::texteditor

// The drop side of the tree: snippets and folders dragged inside it, text from elsewhere.
class CSnippetViewDropTarget : public COleDropTarget {
public:
    explicit CSnippetViewDropTarget(CSnippetView* pView) : m_pView(pView) {}
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pData, DWORD keyState,
                          CPoint point) override;
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pData, DWORD keyState,
                           CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pData, DROPEFFECT effect, CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;

private:
    CSnippetView* m_pView;
};

class CSnippetView : public CWorkspaceView,
                     public corvane::shell::CSnippetCommands,
                     public corvane::shell::CColumnSnippets {
    DECLARE_DYNCREATE(CSnippetView)
public:
    CSnippetView();
    ~CSnippetView() override;

    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override;
    void SetWorkspaceWnd(CWorkspaceWnd* pWorkspace) { workspace = pWorkspace; }
    void SetAttributeView(corvane::texteditor::CSnippetAttributeRows* pRows) { m_pAttrView = pRows; }

    CDragTreeCtrl& GetTree() { return m_tree; }
    CComboBox& GetFindBox() { return m_findBox; }
    CComboBox& GetScopeList() { return m_scopeList; }
    CToolBarCtrl& GetFindButtons() { return m_findButtons; }
    CSnippetViewDropTarget& GetDropTarget() { return m_dropTarget; }
    const SnippetLibraryFiles* GetLibraryFiles() const { return m_files.get(); }
    CSnippetNew* GetRecord(HTREEITEM hItem) const;
    // The item of a snippet record; null when the record is not in the tree.
    HTREEITEM FindRecordItem(const CSnippetNew* pRecord) const;
    HTREEITEM GetUserFolder() const { return m_hUserFolder; }
    HTREEITEM GetColumnFolder() const { return m_hColumnFolder; }
    HTREEITEM GetBuilderFolder() const { return m_hBuilderFolder; }

    // The main frame's commands.
    void OnSnippetCommand(UINT nID) override;
    BOOL IsSnippetCommandEnabled(UINT nID) override;

    BOOL CanRename();
    BOOL CanInsert();
    BOOL CanCopy();
    BOOL CanDelete() override;
    BOOL CanEdit();
    BOOL CanAddToSelection();
    void RenameSelected();
    void InsertSelected();
    void InsertFirstSelected();
    void CopySelected();
    void EditSelected();
    void DeleteSelection();
    BOOL NewSnippet();
    BOOL NewFolder();

    HTREEITEM NewFolderItem(const CString& name, HTREEITEM hParent);
    HTREEITEM NewSnippetItem(const CString& name, const CString& text, HTREEITEM hParent);
    // FALSE when the snippet stays: its editor did not close.
    BOOL DeleteSnippetItem(HTREEITEM hItem);
    BOOL DeleteFolderItem(HTREEITEM hItem);
    HTREEITEM CopySnippetItem(HTREEITEM hTarget, HTREEITEM hSource);
    HTREEITEM CopyFolderContents(HTREEITEM hNewFolder, HTREEITEM hSource);
    HTREEITEM MoveFolder(HTREEITEM hTarget, HTREEITEM hSource);

    BOOL IsNameUnique(HTREEITEM hParent, const CString& name, HTREEITEM hExcept);
    CString MakeUniqueName(HTREEITEM hParent, const CString& name);
    BOOL IsSnippetItem(HTREEITEM hItem) const;
    BOOL IsUserItem(HTREEITEM hItem) const;
    HTREEITEM GetTopLevelAncestor(HTREEITEM hItem) const;
    CString DisplayPathOf(HTREEITEM hItem) const;

    void BuildInsertText(HTREEITEM hItem, CString& text);
    BOOL GetSelectedSnippetsText(CString& text);
    void ShowAttributes(HTREEITEM hItem);
    CString ToolTipOf(HTREEITEM hItem) const;

    // Writes the library that holds the item; FALSE (and the user told) when it is not written
    // although it is a writable library.
    BOOL SaveLibrary(HTREEITEM hItem);
    // The text document of a snippet saved its text into the record.
    void SaveSnippetLibrary(CSnippetNew* pRecord);
    // Stores an editor's text in the snippet and writes its library.
    void SetSnippetText(CSnippetNew* pRecord, const char* text);

    // The label edit's end, as the tree reports it: TRUE when accepted.
    BOOL EndLabelEdit(HTREEITEM hItem, const char* newText);
    // The sort the timer runs after a rename.
    void SortAfterRename();

    // Column snippets and the builders' lookup.
    void ClearColumnSnippets() override;
    void AddColumnSnippets(const CStringList& columns) override;
    HTREEITEM FindItemByPath(const CString& path);
    HTREEITEM FindItemByPathId(UINT nPathId);
    BOOL GetSnippetText(UINT nPathId, CString& text);
    BOOL GetSnippetTextByPath(const CString& path, CString& text);

    // The find bar.
    void FindNext();
    void FindFromTop();
    void OnFindTextChanged();
    void OnFindTextSelected();
    void OnScopeSelected();
    void SyncScope(HTREEITEM hItem);
    HTREEITEM FindTopLevelFolder(const CString& name) const;
    HTREEITEM GetFoundItem() const { return m_hFound; }

    // Drag and drop.
    void BeginDragOf(HTREEITEM hItem);
    BOOL IsDragging() const { return m_bDragging; }
    DROPEFFECT DragOver(COleDataObject* pData, DWORD keyState, CPoint point);
    BOOL Drop(COleDataObject* pData, DROPEFFECT effect, CPoint point);

    int GetSelectedItems(CProjectItemList& list, DWORD kindMask) override;
    void FreeSelectedItems(CProjectItemList& list) override;
    void FillContextMenu(CMenu* pMenu, int x, int y) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The tree's selection changed to the item.
    void OnSelectionChanged(HTREEITEM hNew);

protected:
    // Made by the tab's splitter, the view goes with its window.
    void PostNcDestroy() override { delete this; }
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnTimer(UINT_PTR nIDEvent);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnTreeDragRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    void OnFindBoxEditChange();
    void OnFindBoxSelChange();
    void OnScopeSelChange();
    void OnEditClear();
    void OnDeleteSelected();
    void OnCommandRename() { RenameSelected(); }
    void OnCommandInsert() { InsertSelected(); }
    void OnCommandCopy() { CopySelected(); }
    void OnCommandEdit() { EditSelected(); }
    void OnCommandNewSnippet() { NewSnippet(); }
    void OnCommandNewFolder() { NewFolder(); }
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnUpdateInsert(CCmdUI* pCmdUI);
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnUpdateCopy(CCmdUI* pCmdUI);
    void OnUpdateEdit(CCmdUI* pCmdUI);
    void OnUpdateAdd(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    friend class CSnippetViewDropTarget;

    SnippetTreeNav Nav() const;
    void LoadTree();
    void AddLibraryToTree(SnippetCache& cache, int image);
    HTREEITEM InsertRecordItem(std::unique_ptr<CSnippetNew> record, HTREEITEM hParent);
    void ForgetRecord(CSnippetNew* pRecord);
    std::vector<HTREEITEM> SelectedItems() const;
    HTREEITEM FirstSelected() const;
    void SelectOnly(HTREEITEM hItem);
    void ExpandWithAncestors(HTREEITEM hItem);
    void OpenEditor(HTREEITEM hItem);
    BOOL AskDelete();
    void FindFrom(HTREEITEM hStart);
    void FillScopeList();
    void LoadFindHistory();
    void SaveFindHistory();
    void EnableFindButtons(const CString& text);
    CString ScopeText() const;
    HTREEITEM ScopeBoundaryFor(HTREEITEM hStart) const;
    void AfterDrop(HTREEITEM hTarget, HTREEITEM hNew);

    CDragTreeCtrl m_tree;
    CImageList m_images;
    CImageList m_findImages;
    std::unique_ptr<CStatic> m_findLabel;
    std::unique_ptr<CStatic> m_scopeLabel;
    CComboBox m_findBox;
    CComboBox m_scopeList;
    CToolBarCtrl m_findButtons;
    CSnippetViewDropTarget m_dropTarget{this};

    std::unique_ptr<SnippetLibraryFiles> m_files;
    std::vector<std::unique_ptr<CSnippetNew>> m_records;
    std::map<const CSnippetNew*, HTREEITEM> m_itemMap;
    HTREEITEM m_hUserFolder = nullptr;
    HTREEITEM m_hColumnFolder = nullptr;
    HTREEITEM m_hBuilderFolder = nullptr;
    corvane::texteditor::CSnippetAttributeRows* m_pAttrView = nullptr;

    BOOL m_bDragging = FALSE;
    BOOL m_bEditingLabel = FALSE;
    BOOL m_bSortedInsert = TRUE;
    BOOL m_bBusy = FALSE;
    CString m_strOldLabel;
    std::vector<HTREEITEM> m_pendingDeletes;
    HTREEITEM m_hSortParent = nullptr;
    // Top-level column snippets made without a "Column Snippets" folder, removed at the next
    // clear.
    std::vector<HTREEITEM> m_topLevelColumnItems;

    CString m_strFindText;
    HTREEITEM m_hFindBoundary = nullptr;
    HTREEITEM m_hFound = nullptr;
    BOOL m_bIncludeStart = TRUE;
};
