#pragma once
// CActionTreeCtrl: the tree of one file's actions (or one class-file method's), one entry for
// the file and one per action, nested as the actions are. In the actions window it shows five
// columns (action, output marks, details, object or data source, comments) and opens editor
// frames; in the markup pane one column. Changes go to the entries and the item list at once;
// the entries become the file's list of specifications only when the owner commits.
//
// The cells are asked for when they are drawn, so a file of many actions fills quickly and a
// long comment costs nothing until it is on screen (and is cut there, never in the action).
//
// GUI thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/text.h"
#include "platform/afx/image_list.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/trees/drag_tree_ctrl.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/action_undo.h"

class CActionItem;
class TZeltaFile;
class CActionItemSet;
class CHitsEditor;
class CZeltaActionDocument;
class TQuerySpecification;

namespace corvane::editors {
struct TreeEntry;
}

class CActionTreeCtrl : public CDragTreeCtrl {
    DECLARE_DYNAMIC(CActionTreeCtrl)
public:
    // The column texts are copied into buffers of this many characters.
    static constexpr int kCellBuffer = 499;

    CActionTreeCtrl();
    ~CActionTreeCtrl() override;

    // In a class file the tree lies under the page's tabs and the actions view's own panes: its
    // nearest class-file view.
    HWND GetClassFileView() override;

    // --- Set-up, by the owner ---
    void SetPaneMode(BOOL bPane) { m_bPaneMode = bPane; }
    BOOL IsPaneMode() const { return m_bPaneMode; }
    void CreateImageLists();
    // Columns, the file entry with its item, and the broadcasts the tree listens to.
    void Initialize(LPCSTR lpszFileName);
    void SetupColumns();
    void ResizeColumns();
    void SetItemList(CPtrList* pList) {
        m_pItemList = pList;
        m_namesBeforePaste = {};
    }
    CPtrList* GetItemList() const { return m_pItemList; }
    // A markup pane's tree whose file's actions window goes first lets go of what it shared.
    void DetachFromSource() {
        m_pItemList = nullptr;
        m_namesBeforePaste = {};
        if (m_bPaneMode)
            m_pFileItem = nullptr;
    }
    // Entries for the items of the list, each under the item its parent link names.
    void FillFromItemList();
    // Removes every entry below the file entry.
    void ClearTree();
    HTREEITEM GetFileEntry() const { return m_hFileEntry; }
    CActionItem* GetFileItem() const { return m_pFileItem; }
    // The markup pane's tree shows the file item of the file's actions window, which owns it.
    // Its file entry, once made, shows that item.
    void SetFileItem(CActionItem* pItem);
    void SetRootComment(LPCSTR lpszText) { m_strRootComment = lpszText; }
    const CString& GetRootComment() const { return m_strRootComment; }
    void SetRootName(LPCSTR lpszName);

    // --- Committing ---
    // Refills the item list in tree order and renews the items' links; FALSE when refused.
    // After the permission it does nothing when neither the entries, the list nor the names
    // and links of the items shown changed since it last ran: all is as it would leave it.
    BOOL SyncItemListWithTree();
    // An item this tree shows changed its name, links or markers.
    void NoteItemChanged() { ++m_nItemChanges; }
    int CountSpecifications();
    // Copies of the specifications in tree order, container markers included.
    std::vector<TQuerySpecification*> CollectSpecifications();

    // --- New actions ---
    // The counter that numbers container markers; it only grows.
    int& ContainerCounter() { return m_nContainerCounter; }
    TQuerySpecification* CreateSpecification(int actionType);
    // Null for an empty proposed name.
    CActionItem* CreateActionItem(int actionType, LPCSTR lpszProposedName);
    CString MakeUniqueName(LPCSTR lpszProposed) const;
    BOOL IsNameTaken(const CString& name) const;
    void AddContainerMarkers(CActionItem* pItem);
    // The item of a specification a builder generated (the tree takes it): its container
    // markers and, in a class file, the current method. Null, the specification untouched,
    // when the owner refuses a change.
    CActionItem* MakeItemForSpecification(TQuerySpecification* pSpecification);
    // A new item of a class file belongs to the method being edited.
    void GiveClassFileMethodName(CActionItem* pItem);
    // Inserts the item's entry under the parent after hAfter (TVI_FIRST, TVI_LAST or an entry).
    HTREEITEM InsertEntry(CActionItem* pItem, HTREEITEM hParent, HTREEITEM hAfter);
    // InsertEntry for each item in order: items[i] under hParent after the previous such one
    // (the first after hAfter) when parents[i] is negative, else last under the entry of the
    // earlier items[parents[i]]. The entries in the order of the items.
    std::vector<HTREEITEM> InsertEntries(const std::vector<CActionItem*>& items,
                                         const std::vector<int>& parents, HTREEITEM hParent,
                                         HTREEITEM hAfter);
    // InsertEntries' one insertion of rows, for a control that inserts directly; the preceding
    // links of the items under hParent are set only when asked (a fill keeps the file's).
    std::vector<HTREEITEM> InsertBranchEntries(const std::vector<CActionItem*>& items,
                                               const std::vector<int>& parents, HTREEITEM hParent,
                                               HTREEITEM hAfter, bool bLinkPreceding);

    // --- Entries and their items ---
    CActionItem* ItemOf(HTREEITEM hEntry) const;
    // Unbinds the entry from its item, set straight in the control unless a class maps the
    // message: deleting thousands of items takes no message round trip each.
    void ClearEntryData(HTREEITEM hEntry);
    HTREEITEM EntryOf(const CActionItem* pItem) const;
    // The item of the single selected entry, else of the caret entry, else of the file entry;
    // null when several entries are selected.
    CActionItem* GetSelectedActionItem() const;
    // Sets the changed mark of the item of every ancestor of the entry.
    void MarkAncestorsChanged(HTREEITEM hEntry);
    void UpdateItem(CActionItem* pItem);
    void UpdateItemTexts(HTREEITEM hEntry);
    void SetTypeImage(HTREEITEM hEntry, int actionType);
    // The cell text of an item (null: the file entry) in a column.
    CString GetCellText(CActionItem* pItem, int column) const;
    // The document of the view the tree sits in; null outside one.
    CZeltaActionDocument* GetOwnerDocument() const;
    // The owner's answer to WM_ACTIONEDIT_QUERY.
    BOOL RequestEdit(BOOL bPrompt);
    // The owner is going away: the markup pane's tree stops touching its entries.
    void SetClosing(BOOL bClosing) { m_bClosing = bClosing; }
    BOOL IsClosing() const { return m_bClosing; }

    // --- Builder groups ---
    // The first entry below the file entry whose item has that name (case-sensitive).
    HTREEITEM FindEntryByName(LPCSTR lpszName) const;
    // Deletes the actions below the builder's entry, asking first when they were changed by
    // hand; FALSE when refused or when the user keeps them.
    BOOL ClearBuilderGroup(LPCSTR lpszName);
    // Puts the generated items below the builder's entry in list order, each under the item
    // its parent link names (else under the builder) as last child; the file's list takes them.
    void FillBuilderGroup(CPtrList& items, LPCSTR lpszName);

    // --- Deletion ---
    // Saves and closes the item's editors and moves the item and those below it into the
    // deleted items; the entries go.
    void DeleteEntryRecursive(HTREEITEM hEntry);
    // Destroys the items the last deletion kept.
    void EmptyDeletedItems();
    // Destroys the kept items of the list and empties it.
    void DeleteKept(CPtrList& kept);
    const CPtrList& GetDeletedItems() const { return m_deletedItems; }

    // --- Edit commands, undo and renaming (action_tree_edit.cpp) ---
    // The tree's single undo step, which Redo does again. A step that inserts calls
    // ClearInsertedFlags and flags each item it inserts (MarkInserted); a step that moves calls
    // UndoState().ClearMoves and RecordMoveOrigin for each entry before MoveEntry; each ends with
    // UndoState().SetLast.
    corvane::editors::UndoRecord& UndoState() { return m_undo; }
    void ClearInsertedFlags();
    void MarkInserted(CActionItem* pItem);
    void RecordMoveOrigin(HTREEITEM hEntry);
    // Re-creates the entry with its subtree under hParent after hAfter (TVI_FIRST, TVI_LAST or
    // an entry; the same items, links renewed), deletes the old entry and gives the new one.
    HTREEITEM MoveEntry(HTREEITEM hEntry, HTREEITEM hParent, HTREEITEM hAfter);
    // Inserts copies of the set's clones under hParent after hAfter, each clone's children
    // (by its parent link) under its copy; new unique names, links following them; every copy
    // flagged inserted. FALSE, nothing inserted, when no name is free.
    BOOL InsertClones(const CActionItemSet& set, HTREEITEM hParent, HTREEITEM hAfter);
    // A Replace All is one step: BeginTextStep, KeepTexts for each action (null: the file's own
    // texts) before it changes, EndTextStep, which makes the step when something was kept.
    void BeginTextStep();
    void KeepTexts(CActionItem* pItem);
    void EndTextStep();
    BOOL CanUndo() const { return m_undo.CanUndo(); }
    BOOL CanRedo() const { return m_undo.CanRedo(); }
    void Undo();
    void Redo();
    // The kept items go back to the places their links name, in order, each flagged inserted.
    void RestoreDeletedItems(CPtrList& kept);
    // The items flagged inserted leave the tree and are kept (see KeepInserted).
    void RemoveNewItems();
    // Deletes the entries with their subtrees, each run of neighbouring siblings in one step.
    void DeleteEntryBlocks(const std::vector<HTREEITEM>& entries);
    void RestoreMovedItems();
    // The Edit commands (Delete, Copy, Cut, Paste, Undo, Redo, Select All): on a focused edit
    // control its own, else on the tree.
    void OnEditCommand(UINT nID);
    BOOL CanEditCommand(UINT nID);
    BOOL HasCopyableSelection() const;
    void CopySelection();
    void CutSelection();
    void Paste();
    void DeleteSelectionAsk();
    void DeleteSelection();
    // FALSE, after saying why, when a Branch action outside the selection targets a selected
    // action.
    BOOL CanDeleteSelection();
    void SelectAll();
    // Ungroup's condition: only a Group gives its actions back to its parent; the other
    // containers' children belong to their test or loop.
    BOOL IsSingleGroupSelected() const;
    BOOL IsRootOrNothingSelected() const;
    BOOL HasSingleActionSelected() const;
    // In-place renaming.
    void BeginRename();
    void EndRename(BOOL bForce);
    BOOL ApplyRename(LPCSTR lpszNewName);
    BOOL RenameSelected(LPCSTR lpszNewName);
    void HideRenameEditor();
    BOOL IsRenameEditorShown() const;
    CHitsEditor* GetRenameEditor() const { return m_pRenameEditor; }
    // Every Branch action targeting the old name targets the new one; how many changed.
    int RenameBranchTargets(const CString& oldName, const CString& newName);
    // F2, Ctrl+Delete, the rename editor's keys and the click that arms the rename timer;
    // TRUE when consumed.
    BOOL PreTranslateEditInput(MSG* pMsg);

    // --- Double-clicks ---
    // What a double-click at the point does in main mode: opens the caret entry, a page of
    // an output mark or the data-source choice; FALSE when it hit nothing of these.
    BOOL HandleDoubleClick(CPoint point);
    // Set Data Source: the first selected database action (or the first inside a selected
    // container) asks for one, and every such action of the selection takes it; TRUE when the
    // user chose one.
    BOOL SetDataSourceForSelection();
    // A selected entry, or one inside a selected container, is a database action.
    BOOL HasDatabaseActionInSelection() const;

    // The right button went down over the tree since the owner last cleared the mark; the
    // owner opens a context menu for a mouse click only then.
    BOOL IsRightClickMarked() const { return m_bRightClick; }
    void ClearRightClickMark() { m_bRightClick = FALSE; }

    // --- The markup pane ---
    // Shows the selected entry's action (else the caret entry's, else the file entry's) in the
    // markup pane around the tree: its editor beside the tree (the properties editor for the
    // file entry) and its texts below. Outside a splitter the tree only takes the focus.
    void OpenEditorForSelection();

    // The tip of an entry: a Branch action's target, empty for every other entry.
    CString GetTipText(HTREEITEM hEntry) const;

    // --- Drops, moves and new actions (action_tree_drop.cpp, dropped_objects.cpp) ---
    // The container entry a drop at the client point goes into; null between entries.
    HTREEITEM FindDropContainer(CPoint point) const;
    // -1 before, 1 after the entry under the point, 0 into a container.
    int GetDropSide(CPoint point) const;
    // Places a new item at the client point (the file's list takes it); null when refused.
    HTREEITEM InsertItemAt(CPoint point, HTREEITEM hContainer, CActionItem* pItem,
                           BOOL bOpenEditor);
    // New items for every entry of the payload, one below the other from the client point
    // (bInto: each into the container there, in payload order).
    void InsertPayload(CActionItemSet* pPayload, CPoint point, BOOL bInto);
    // A class file refuses a Branch action that leaves it; TRUE for every other tree.
    BOOL CanAcceptPayload(CActionItemSet* pPayload);
    // Inserts a payload dropped at its screen point.
    void DropPayload(CActionItemSet* pPayload);
    // The context menu's new-action commands, at the menu's screen point.
    void InsertFromContextMenu(UINT nID, CPoint screen);
    // A click placement with the current palette tool at the client point.
    BOOL PlaceWithTool(CPoint point, BOOL bNoEditor);
    // Moves the selected entries (with what they hold) to the client point.
    BOOL MoveSelectionTo(CPoint point);
    // Copies the selection (the whole file when its entry is dragged out) to the screen point.
    BOOL CopySelectionTo(CPoint screen);
    BOOL OnDragMove(int x, int y) override;
    BOOL OnDragDrop(int x, int y) override;
    // The menu after a drag with the right button (Copy, Move, Cancel) at a client point; Copy
    // and Move take the selection to the insertion mark.
    void ShowDragMenu(CPoint point);
    // Group: a new Group action holds the selected entries; Ungroup: the group's actions
    // take its place.
    BOOL GroupSelection();
    // The selected entries without those a selected ancestor takes along, in tree order; FALSE
    // when the file entry is among them.
    BOOL CollectTopSelectedEntries(HTREEITEM hFirst, std::vector<HTREEITEM>& entries);
    BOOL UngroupSelection();
    // Create Object and Call Method actions for objects and methods dropped from the Objects
    // view (a list of CItemViewNode); the number made.
    int DropObjects(CObList* pNodes, CPoint point, BOOL bNoEditor);
    // The Create Object Instance action of an object: a new item (not yet in the tree), or the
    // existing item pointed at the object and renamed after it. Null when none could be made.
    CActionItem* BuildCreateObjectAction(LPCSTR lpszIdentity, LPCSTR lpszObjectName,
                                         LPCSTR lpszProposedName, CActionItem* pExisting);
    // The Call Method action of a method, typed from the object's cached description: a new
    // item, or the existing item pointed at the method (renamed only while it keeps the default
    // name), whose old non-empty values go to the new parameters. Null without an object name
    // or when no item could be made.
    CActionItem* BuildCallMethodAction(LPCSTR lpszIdentity, LPCSTR lpszObjectName,
                                       LPCSTR lpszMethodId, LPCSTR lpszProposedName,
                                       CActionItem* pExisting);
    // What the Create Object Instance and Call Method editors call for objects or methods dropped
    // on them (a list of CItemViewNode): the edited item is pointed at the first fitting one and
    // the change announced and reported. The item, or null when nothing fitting was dropped or
    // the change was refused; the editor then binds itself to the item again.
    CActionItem* RetargetByDrop(CActionItem* pItem, CObList* pNodes);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DrawCell(TVXDRAWCELL* pDraw) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

protected:
    int TreeIndex() const { return m_bPaneMode ? 2 : 1; }
    // While one lives, the entries the tree opens show an edit's result (or its Undo's): no
    // change of the file's layout, which Undo would have to take back too.
    class OpensByItself {
    public:
        explicit OpensByItself(CActionTreeCtrl& tree)
            : m_tree(tree), m_bWas(tree.m_bOpeningByItself) {
            tree.m_bOpeningByItself = true;
        }
        ~OpensByItself() { m_tree.m_bOpeningByItself = m_bWas; }
        OpensByItself(const OpensByItself&) = delete;
        OpensByItself& operator=(const OpensByItself&) = delete;

    private:
        CActionTreeCtrl& m_tree;
        bool m_bWas;
    };
    // The family of an entry, asked of the control directly unless a class maps the message:
    // the walks over every entry of a big file take no message round trip per entry.
    HTREEITEM FirstChildOf(HTREEITEM hEntry) const;
    HTREEITEM NextSiblingOf(HTREEITEM hEntry) const;
    HTREEITEM PrevSiblingOf(HTREEITEM hEntry) const;
    HTREEITEM ParentOf(HTREEITEM hEntry) const;
    bool ReadsDirectly(UINT message) const;
    // What the last SyncItemListWithTree left: the tree's and the items' change counts, the
    // list and its change stamp (the same stamp: the same items in the same order).
    struct SyncedState {
        bool valid = false;
        uint64_t treeChanges = 0;
        uint64_t itemChanges = 0;
        const CPtrList* list = nullptr;
        uint64_t listStamp = 0;
    };
    bool IsSyncedStateCurrent() const;
    // After a sync, whose walk kept the order.
    void RecordSyncedState();
    // A paste onto a synced tree and the change counts it left: its Undo, with nothing changed
    // in between, gives back the synced entries and list, so the next sync has nothing to do.
    // The paste only added its copies (in order) at the list's end: that Undo takes them from
    // there rather than looking for the flagged items through the whole list.
    struct PasteOnSynced {
        bool valid = false;
        uint64_t treeChanges = 0;
        uint64_t itemChanges = 0;
        uint64_t listStamp = 0;
        std::vector<CActionItem*> copies;
        // m_namesBeforePaste holds the names the paste began with.
        bool namesKept = false;
    };
    // The names of the list as a paste found it, with the list and its change counts then. An
    // Undo of that paste gives the same list back, so that the next paste starts from these
    // names instead of indexing every action of the file again.
    struct NamesBeforePaste {
        bool valid = false;
        const CPtrList* list = nullptr;
        uint64_t listStamp = 0;
        uint64_t itemChanges = 0;
        corvane::editors::UniqueNames names;
    };
    bool AreNamesBeforePasteCurrent() const;
    // The copies a paste recorded when they are still the list's last items, each flagged
    // inserted, and the list unchanged since: out of the list, then as RemoveNewItems. FALSE,
    // nothing done, otherwise.
    BOOL RemovePastedCopies();
    // What RemoveNewItems does once the inserted items (in list order) are out of the list:
    // their entries go, and the items, each with the links of its place, are kept in tree order
    // for Redo.
    void KeepInserted(std::vector<CActionItem*> inserted);
    // Undo or Redo: the last step's reversal, after which the other one is offered.
    void ReverseLastStep();
    // Posts WM_OPENACTIONEDITOR for the selection to the owner.
    void PostOpenSelected();
    void BuildEntryTree(HTREEITEM hEntry, corvane::editors::TreeEntry& entry,
                        std::vector<corvane::editors::TreeEntry>& store);
    void SyncLevel(HTREEITEM hParent);
    int EntryImage(CActionItem* pItem) const;
    // Selected entries without a selected ancestor, the file entry left out, in display order.
    std::vector<HTREEITEM> SelectedTopEntries() const;
    void RenewLinks(HTREEITEM hEntry);
    HTREEITEM FindChildByName(HTREEITEM hParent, const CString& name) const;
    // The entries from hEntry down (the file entry left out) by their items' names, in tree
    // order; bReplace: an entry takes the place of one of the same name already kept, else the
    // first kept stays (as FindEntryByName finds it). For undo steps that look up many names.
    using EntryIndex = std::unordered_map<std::string, HTREEITEM>;
    void IndexEntries(HTREEITEM hEntry, EntryIndex& index, bool bReplace) const;
    // The entry of the name under hParent: the index's when it stands there, else searched.
    HTREEITEM FindChildByName(HTREEITEM hParent, const CString& name,
                              const EntryIndex& index) const;
    void CopySubtree(HTREEITEM hEntry, CActionItemSet& set);
    // The same below an entry whose parent's item is known.
    void CopySubtree(HTREEITEM hEntry, const CActionItem* pParent, CActionItemSet& set);
    // Renames an action pointed at another object or method: its markers, entry and the Branch
    // actions that target it follow.
    void RenameRetargeted(CActionItem* pItem, const CString& name);
    void RenameBack();
    // The kept names and texts go back into their actions, and those they had are kept.
    void SwapKeptTexts();
    // The file of the actions window the tree is in; null outside one.
    TZeltaFile* OwnerFile();

    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnGetCellText(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult);
    void OnNeedTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    // Drag feedback and drops (action_tree_drop.cpp, dropped_objects.cpp).
    LRESULT OnQueryDropTarget(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropTargetOver(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropTargetLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropActions(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropObjects(WPARAM wParam, LPARAM lParam);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnSetFocus(CWnd* pOldWnd);
    void DrawInsertionMark();
    void MoveEntries(const std::vector<HTREEITEM>& entries, HTREEITEM hParent, HTREEITEM hAfter);
    DECLARE_MESSAGE_MAP()

    CImageList m_actionImages;
    CImageList m_markImages;
    HTREEITEM m_hFileEntry = nullptr;
    CActionItem* m_pFileItem = nullptr;
    CPtrList* m_pItemList = nullptr;
    int m_nContainerCounter = 0;
    uint64_t m_nItemChanges = 0;
    SyncedState m_synced;
    PasteOnSynced m_pasteOnSynced;
    NamesBeforePaste m_namesBeforePaste;
    // Per message: -1 not yet known, 0 a class maps it, 1 it reaches the control.
    mutable int m_nReadsItem = -1;
    mutable int m_nReadsFamily = -1;
    mutable int m_nReadsInsert = -1;
    mutable int m_nReadsSetItem = -1;
    int m_nMarkImageBase = 6;
    CString m_strRootComment;
    // Items the last step took out of the tree (or its Undo did), kept (owned) in tree order,
    // each with the links of its place, for Undo (or Redo).
    CPtrList m_deletedItems{10};
    corvane::editors::UndoRecord m_undo;
    // An action's name and editable texts (or the file's, item null) as the last Replace All
    // found them (or its Undo).
    struct KeptTexts {
        CActionItem* item = nullptr;
        CString name;
        std::vector<std::pair<std::pair<int32_t, int32_t>, CText>> texts;
    };
    std::vector<KeptTexts> m_keptTexts;
    CHitsEditor* m_pRenameEditor = nullptr;
    HTREEITEM m_hRenameEntry = nullptr;
    HTREEITEM m_hFocusAtPress = nullptr;
    BOOL m_bRenameTimerArmed = FALSE;
    // The focus came to the tree and no key or button went down in it since: a click now only
    // takes the focus back, it is no second click on the caret entry.
    BOOL m_bFocusJustCame = FALSE;
    BOOL m_bPaneMode = FALSE;
    // Set while the tree opens an entry by itself, which is no change of the file's layout.
    bool m_bOpeningByItself = false;
    int m_nPreviousWidth = 0;
    BOOL m_bBusy = FALSE;
    BOOL m_bClosing = FALSE;
    BOOL m_bRightClick = FALSE;
    // Drag feedback: the point the mark is drawn for, and the mark drawn there.
    CPoint m_markPoint{0, 0};
    CRect m_markRect;
    BOOL m_bMarkShown = FALSE;
    BOOL m_bScrolled = FALSE;
    BOOL m_bNoFeedback = FALSE;
    BOOL m_bToolCapture = FALSE;
    // The pending or running drag started with the right button.
    BOOL m_bRightDrag = FALSE;
    // The item placed just before by the payload being inserted: a drop on it goes after it.
    CActionItem* m_pPlacedJustNow = nullptr;
    // The payload being inserted, whose entries' links rebuild copied subtrees.
    CActionItemSet* m_pInsertingPayload = nullptr;
    // The entry whose tip is asked for, and the text handed out for it.
    mutable HTREEITEM m_hTipEntry = nullptr;
    std::string m_tipText;
};
