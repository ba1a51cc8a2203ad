// The action tree's edit commands: the action clipboard, deletion with its question and the
// Branch rule, the single Undo and its Redo, grouping, and renaming in place or from outside.

#include "studio/editors/action_tree_ctrl.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/jump_actions.h"
#include "model/query_specification.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_res.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/rich_edit_control.h"
#include "storage/zelta_file.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/edits/edit_window.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/editors/action_item.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/text_conversion.h"

using corvane::editors::UndoRecord;

namespace {

// The item lists that may hold an item flagged inserted. Undo of an insertion takes every
// flagged item out, so the next step usually has none to clear. Kept by list, not by tree: a
// file's actions window and its markup pane share one.
std::unordered_set<const CPtrList*>& ListsWithInsertedFlags() {
    // One set serves all trees of the process. A list is known here by its address alone and is
    // not read through this pointer, so an entry says no more than that flags may still need
    // clearing.
    static std::unordered_set<const CPtrList*> lists;
    return lists;
}

}  // namespace

// Starts a new insertion step. Erasing the list from the set doubles as the test: a result of 0
// means nothing was flagged since the last clearing and the walk is skipped. Paste and
// RestoreDeletedItems call this before they flag their own items, otherwise the next reversal
// would also take out items of an earlier step.
void CActionTreeCtrl::ClearInsertedFlags() {
    if (m_pItemList == nullptr || ListsWithInsertedFlags().erase(m_pItemList) == 0)
        return;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;)
        static_cast<CActionItem*>(m_pItemList->GetNext(pos))->SetInserted(FALSE);
}

// Flag and set entry go together. An item flagged without its list being entered would be passed
// over by ClearInsertedFlags and later removed by RemoveNewItems as if it belonged to the newest
// step.
void CActionTreeCtrl::MarkInserted(CActionItem* pItem) {
    pItem->SetInserted(TRUE);
    if (m_pItemList != nullptr)
        ListsWithInsertedFlags().insert(m_pItemList);
}

// Must run before the move, since it reads the place the entry still has. The place is kept as
// names rather than handles because MoveEntry replaces the entries it moves. An empty parent name
// stands for the file entry, an empty predecessor name for the first place under the parent.
void CActionTreeCtrl::RecordMoveOrigin(HTREEITEM hEntry) {
    const CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr || hEntry == m_hFileEntry)
        return;
    const CActionItem* pParent = ItemOf(GetParentItem(hEntry));
    const CActionItem* pBefore = ItemOf(GetPrevSiblingItem(hEntry));
    m_undo.RecordMove(pItem->GetName(),
                      pParent != nullptr && pParent != m_pFileItem ? pParent->GetName() : CString(),
                      pBefore != nullptr ? pBefore->GetName() : CString());
}

// Moves by building anew: the same item gets a second entry at the target, the children follow by
// recursion, and then the old entry is deleted. Handles into the moved branch are dead afterwards,
// so callers must go on with the returned one. Null means nothing was moved, as for the file entry
// or an entry without an item.
HTREEITEM CActionTreeCtrl::MoveEntry(HTREEITEM hEntry, HTREEITEM hParent, HTREEITEM hAfter) {
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr || hEntry == m_hFileEntry || hParent == nullptr)
        return nullptr;
    const BOOL bExpanded = (GetItemState(hEntry, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    HTREEITEM hMoved = InsertEntry(pItem, hParent, hAfter);
    if (hMoved == nullptr)
        return nullptr;
    // Children first taken off in order: each goes last under the new entry.
    std::vector<HTREEITEM> children;
    // The handles are collected before the first child moves, because moving a child deletes its
    // old entry and GetNextSiblingItem could no longer continue from it.
    for (HTREEITEM hChild = GetChildItem(hEntry); hChild != nullptr;
         hChild = GetNextSiblingItem(hChild))
        children.push_back(hChild);
    for (HTREEITEM hChild : children)
        MoveEntry(hChild, hMoved, TVI_LAST);
    // The old entry lets go of the item before it is deleted, since the item lives on under
    // hMoved. The item's own link is then set to the entry that remains.
    SetItemData(hEntry, 0);
    DeleteItemKeepSelection(hEntry);
    pItem->SetTreeEntry(TreeIndex(), hMoved);
    // Expanding waits until the children are in place, as a tree entry without children cannot be
    // expanded.
    if (bExpanded)
        Expand(hMoved, TVE_EXPAND);
    return hMoved;
}

namespace {

namespace ed = corvane::editors;

constexpr UINT_PTR kRenameTimer = 100;
// The file's own texts a Replace All changes; the comments name the file's entry.
constexpr int32_t kFileTextIds[] = {TZeltaFile::kPropertyTitle, TZeltaFile::kPropertyAuthor,
                                    TZeltaFile::kPropertyRevision, TZeltaFile::kPropertyComments};
constexpr int32_t kRootNameId = TZeltaFile::kPropertyComments;
constexpr char kDeleteQuestion[] = "Are you sure you want to delete the selected action(s)?";

CString AppCaption() {
    CString caption;
    if (!caption.LoadString(AFX_IDS_APP_TITLE))
        caption = "Corvane Studio";
    return caption;
}

// The box is owned by the main window when there is one, so it blocks that window while the
// question is open. Messages are still dispatched meanwhile, so callers should check again what
// they need afterwards, as DeleteSelectionAsk does with its window handle.
int Ask(LPCSTR text, UINT type) {
    CWnd* pMain = AfxGetMainWnd();
    return ::MessageBox(pMain != nullptr ? pMain->GetSafeHwnd() : nullptr, text, AppCaption(),
                        type);
}

void Broadcast(UINT code, CActionItem* pItem) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, reinterpret_cast<LPARAM>(pItem), FALSE);
}

// The high bit of GetKeyState tells whether the key is down, as of the input message being handled
// rather than at this very instant.
bool CtrlDown() {
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Null covers a missing item, an item of another type and a specification of another class, so
// callers need just one test before they use the result.
TBranchSpecification* BranchOf(CActionItem* pItem) {
    return pItem != nullptr && pItem->GetType() == ed::kActionBranch
               ? dynamic_cast<TBranchSpecification*>(pItem->GetSpecification())
               : nullptr;
}

}  // namespace

// --- Entries ----------------------------------------------------------------------------------

std::vector<HTREEITEM> CActionTreeCtrl::SelectedTopEntries() const {
    // The selection read once: an ancestor is looked up among it rather than asked each time.
    std::vector<HTREEITEM> selected;
    // Both ways must deliver the selection in display order, because the filter below depends on
    // it.
    if (ReadsDirectly(TVXM_GETNEXTSELECTED)) {
        selected = corvane::win::tree::SelectedItems(GetSafeHwnd());
    } else {
        for (HTREEITEM hEntry = GetFirstSelectedItem(); hEntry != nullptr;
             hEntry = GetNextSelectedItem(hEntry))
            selected.push_back(hEntry);
    }
    // In display order a branch follows its entry, and whatever is selected inside the branch of
    // a top entry is covered: of the top entries taken, only the last can hold the next one.
    std::vector<HTREEITEM> entries;
    // For a selection of A, its child A1 and then B, A is taken and becomes hTop. The walk up from
    // A1 meets A, so A1 is covered. The walk up from B does not, so B is taken and replaces A.
    // Before the first entry is taken there is nothing to walk for.
    HTREEITEM hTop = nullptr;
    for (HTREEITEM hEntry : selected) {
        if (hEntry == m_hFileEntry)
            continue;
        bool covered = false;
        for (HTREEITEM hUp = hTop != nullptr ? ParentOf(hEntry) : nullptr;
             hUp != nullptr && hUp != m_hFileEntry && !covered; hUp = ParentOf(hUp))
            covered = hUp == hTop;
        if (!covered) {
            entries.push_back(hEntry);
            hTop = hEntry;
        }
    }
    return entries;
}

// Writes the present place of the entry and its whole branch into the items as names, which
// RestoreDeletedItems later resolves. An empty parent link means directly under the file entry, an
// empty preceding link means first among its siblings. The links are a snapshot and go stale as
// soon as the tree changes.
void CActionTreeCtrl::RenewLinks(HTREEITEM hEntry) {
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr || hEntry == m_hFileEntry)
        return;
    CActionItem* pParent = ItemOf(ParentOf(hEntry));
    CActionItem* pBefore = ItemOf(GetPrevSiblingItem(hEntry));
    pItem->SetParentLink(
        pParent != nullptr && pParent != m_pFileItem ? pParent->GetName().GetString() : "");
    pItem->SetPrecedingLink(pBefore != nullptr ? pBefore->GetName().GetString() : "");
    for (HTREEITEM hChild = FirstChildOf(hEntry); hChild != nullptr; hChild = NextSiblingOf(hChild))
        RenewLinks(hChild);
}

// Looks at direct children, not deeper, and returns the first whose name matches exactly, case
// included.
HTREEITEM CActionTreeCtrl::FindChildByName(HTREEITEM hParent, const CString& name) const {
    for (HTREEITEM hChild = FirstChildOf(hParent); hChild != nullptr;
         hChild = NextSiblingOf(hChild)) {
        if (const CActionItem* pItem = ItemOf(hChild); pItem != nullptr && pItem->GetName() == name)
            return hChild;
    }
    return nullptr;
}

// Walks the branch from the top down. With bReplace off, the first of several entries with one
// name stays in the index. With it on, later ones overwrite, which is what a moved branch needs
// because its old handles are gone. The file entry is not indexed itself, though its children are.
void CActionTreeCtrl::IndexEntries(HTREEITEM hEntry, EntryIndex& index, bool bReplace) const {
    if (hEntry != m_hFileEntry) {
        if (const CActionItem* pItem = ItemOf(hEntry)) {
            if (bReplace)
                index[pItem->GetName().GetString()] = hEntry;
            else
                index.emplace(pItem->GetName().GetString(), hEntry);
        }
    }
    for (HTREEITEM hChild = FirstChildOf(hEntry); hChild != nullptr; hChild = NextSiblingOf(hChild))
        IndexEntries(hChild, index, bReplace);
}

HTREEITEM CActionTreeCtrl::FindChildByName(HTREEITEM hParent, const CString& name,
                                           const EntryIndex& index) const {
    // A hit counts only if the entry stands directly under hParent. A name the index lacks gives
    // null without a look at the children, so callers must add the entries they insert while they
    // use the index.
    const auto found = index.find(name.GetString());
    if (found != index.end() && ParentOf(found->second) == hParent)
        return found->second;
    // Only a file with two actions of one name keeps a child elsewhere.
    return found != index.end() ? FindChildByName(hParent, name) : nullptr;
}

// --- Copy, cut and paste --------------------------------------------------------------------

BOOL CActionTreeCtrl::HasCopyableSelection() const {
    // Without the file entry, a shallowest selected entry has no selected ancestor: any
    // selection holds a top entry, and the selection need not be walked to find one.
    if (GetSafeHwnd() == nullptr || GetSelectedCount() == 0 || IsSelected(m_hFileEntry))
        return FALSE;
    return TRUE;
}

void CActionTreeCtrl::CopySubtree(HTREEITEM hEntry, CActionItemSet& set) {
    CopySubtree(hEntry, ItemOf(ParentOf(hEntry)), set);
}

// Adds the entry before its children, so in the set a parent comes ahead of its branch.
// InsertClones depends on that order to find the parent's copy already made. The parent item is
// handed down to spare looking it up again for each child.
void CActionTreeCtrl::CopySubtree(HTREEITEM hEntry, const CActionItem* pParent,
                                  CActionItemSet& set) {
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr)
        return;
    set.Add(pItem);
    // The clone's links are the tree's, so the subtree can be rebuilt from the names.
    auto* pClone = static_cast<CActionItem*>(set.m_items.GetTail());
    pClone->SetParentLink(
        pParent != nullptr && pParent != m_pFileItem ? pParent->GetName().GetString() : "");
    for (HTREEITEM hChild = FirstChildOf(hEntry); hChild != nullptr; hChild = NextSiblingOf(hChild))
        CopySubtree(hChild, pItem, set);
}

// The old contents go first, so copying with nothing selected leaves the clipboard empty. Starting
// from the top entries keeps a selected child of a selected parent from being copied twice.
void CActionTreeCtrl::CopySelection() {
    CActionItemSet& clipboard = ed::ActionClipboard();
    clipboard.Clear();
    for (HTREEITEM hEntry : SelectedTopEntries())
        CopySubtree(hEntry, clipboard);
}

// The copy has to come first, while the entries still exist. The clipboard is therefore filled
// even when DeleteSelection then refuses, for instance because of a branch that leads to a
// selected action.
void CActionTreeCtrl::CutSelection() {
    CopySelection();
    DeleteSelection();
    if (m_undo.Last() == ed::kUndoDelete)
        m_undo.SetLast(ed::kUndoCut);
    if (HTREEITEM hCaret = GetFocusedItem())
        EnsureVisible(hCaret);
}

// Works in two passes over the set: the first settles all names, the second makes the copies, adds
// them to the list and notes which copy is whose parent. FALSE comes back before the list or the
// tree is touched. The set must hold parents ahead of their children, as CopySubtree leaves it.
BOOL CActionTreeCtrl::InsertClones(const CActionItemSet& set, HTREEITEM hParent, HTREEITEM hAfter) {
    if (m_pItemList == nullptr || hParent == nullptr)
        return FALSE;
    // Every name first, so that a file without free names gets nothing at all. The names are
    // looked up in an index: a paste of thousands of copies of a few names tries many numbers.
    NamesBeforePaste& before = m_namesBeforePaste;
    // Collecting the names means walking the whole list, so the result is kept between pastes and
    // rebuilt when the list, its change stamp or the item change count differs from what was
    // noted.
    if (!AreNamesBeforePasteCurrent()) {
        before.names = ed::UniqueNames();
        before.names.Reserve(static_cast<size_t>(m_pItemList->GetCount() + set.m_items.GetCount()));
        for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;)
            before.names.Add(static_cast<CActionItem*>(m_pItemList->GetNext(pos))->GetName());
        before.valid = true;
        before.list = m_pItemList;
        before.listStamp = m_pItemList->GetChangeStamp();
        before.itemChanges = m_nItemChanges;
    }
    // The new names go into a working copy. The kept set goes on describing the list as it was
    // before the paste, so that after an undo ReverseLastStep can make it current again by
    // renewing its stamps.
    ed::UniqueNames taken = before.names;
    std::vector<CString> names;
    for (POSITION pos = set.m_items.GetHeadPosition(); pos != nullptr;) {
        const auto* pClone = static_cast<const CActionItem*>(set.m_items.GetNext(pos));
        const CString name = taken.MakeUnique(pClone->GetName());
        if (name.IsEmpty())
            return FALSE;
        names.push_back(name);
    }
    // Old name to the copy's index, the first copy of a name kept: children follow their
    // parent's copy. The keys are the clones' own names, which stay as they are meanwhile.
    ed::FirstIndexByName copies(names.size());
    std::vector<CActionItem*> made;
    std::vector<int> parents;
    made.reserve(names.size());
    parents.reserve(names.size());
    size_t index = 0;
    for (POSITION pos = set.m_items.GetHeadPosition(); pos != nullptr; ++index) {
        const auto* pClone = static_cast<const CActionItem*>(set.m_items.GetNext(pos));
        CActionItem* pCopy = pClone->Clone();
        pCopy->SetName(names[index]);
        pCopy->PropagateNameToContainers();
        pCopy->NumberContainers(this);
        MarkInserted(pCopy);
        const CString& parentLink = pClone->GetParentLink();
        // The parent is looked up before the copy's own name is added, so a copy cannot find
        // itself. With A and its child A1 on the clipboard, A is looked up in an empty index and
        // then entered as 0; A1, whose parent link is A, gets 0, the index of A's copy in made.
        // This holds even if that copy was given another name.
        parents.push_back(copies.Find({parentLink.GetString(), size_t(parentLink.GetLength())}));
        // Copies go to the end of the list in the set's order. Paste picks them up from the tail,
        // and RemovePastedCopies expects to find them there.
        m_pItemList->AddTail(pCopy);
        const CString& cloneName = pClone->GetName();
        copies.Add({cloneName.GetString(), size_t(cloneName.GetLength())},
                   static_cast<int>(made.size()));
        made.push_back(pCopy);
    }
    const std::vector<HTREEITEM> entries = InsertEntries(made, parents, hParent, hAfter);
    const OpensByItself opening(*this);
    if (!IsExpanded(hParent))
        Expand(hParent, TVE_EXPAND);
    // The entries carry no children flag of their own: a first child is what makes them
    // expandable.
    for (HTREEITEM hEntry : entries) {
        if (FirstChildOf(hEntry) != nullptr)
            Expand(hEntry, TVE_EXPAND);
    }
    return TRUE;
}

// The list's stamp tells of items added or removed, and the item change count is compared besides,
// so the kept names are used only if neither has moved since they were collected.
bool CActionTreeCtrl::AreNamesBeforePasteCurrent() const {
    const NamesBeforePaste& before = m_namesBeforePaste;
    return before.valid && m_pItemList != nullptr && before.list == m_pItemList &&
           before.listStamp == m_pItemList->GetChangeStamp() &&
           before.itemChanges == m_nItemChanges;
}

// The lowest selected entry decides the target. If it is a container or the file entry, the copies
// become its last children; otherwise they follow it as siblings. Without a selection they go to
// the end of the file. A successful paste becomes the step that Undo reverses, while a refused one
// beeps and leaves the recorded step alone.
void CActionTreeCtrl::Paste() {
    CActionItemSet& clipboard = ed::ActionClipboard();
    if (clipboard.m_items.IsEmpty() || !RequestEdit(FALSE))
        return;
    HTREEITEM hAnchor = m_hFileEntry;
    for (HTREEITEM hEntry = GetFirstSelectedItem(); hEntry != nullptr;
         hEntry = GetNextSelectedItem(hEntry))
        hAnchor = hEntry;  // display order: the last is the lowest
    ClearInsertedFlags();
    // Taken before InsertClones changes list and tree: afterwards nothing could tell whether they
    // were in step, or how many items and list changes the paste added.
    const bool synced = IsSyncedStateCurrent();
    const INT_PTR countBefore = m_pItemList != nullptr ? m_pItemList->GetCount() : 0;
    const uint64_t stampBefore = m_pItemList != nullptr ? m_pItemList->GetChangeStamp() : 0;
    CActionItem* pAnchor = ItemOf(hAnchor);
    const bool into = hAnchor == m_hFileEntry ||
                      (pAnchor != nullptr && ed::IsContainerActionType(pAnchor->GetType()));
    const BOOL bDone = into ? InsertClones(clipboard, hAnchor, TVI_LAST)
                            : InsertClones(clipboard, GetParentItem(hAnchor), hAnchor);
    // Notes the state right after the paste. If the tree and item change counts are still the same
    // at Undo, ReverseLastStep may take the copies straight off the list's end. The last member
    // says whether the kept names describe the list as it stood before this paste.
    m_pasteOnSynced = {synced && bDone,
                       corvane::win::tree::ChangeCount(GetSafeHwnd()),
                       m_nItemChanges,
                       0,
                       {},
                       m_namesBeforePaste.valid && m_namesBeforePaste.list == m_pItemList &&
                           m_namesBeforePaste.listStamp == stampBefore};
    if (m_pasteOnSynced.valid) {
        // The copies are the list's last items when the list took only them: one change each.
        const auto added = static_cast<size_t>(m_pItemList->GetCount() - countBefore);
        m_pasteOnSynced.listStamp = m_pItemList->GetChangeStamp();
        // With a stamp of 40 before and three copies added, 43 shows that the list took the copies
        // and nothing else. At 44 something more happened, the items at the tail may not be the
        // copies, and Undo has to search for the flagged items instead.
        if (m_pasteOnSynced.listStamp - stampBefore == added) {
            m_pasteOnSynced.copies.reserve(added);
            POSITION pos = m_pItemList->GetTailPosition();
            for (size_t i = 0; i < added && pos != nullptr; ++i)
                m_pasteOnSynced.copies.push_back(
                    static_cast<CActionItem*>(m_pItemList->GetPrev(pos)));
            // Reading from the tail gives copies X, Y, Z as Z, Y, X. Turned round they are in list
            // order again, which has parents ahead of children and is the order KeepInserted
            // wants.
            std::reverse(m_pasteOnSynced.copies.begin(), m_pasteOnSynced.copies.end());
        } else {
            m_pasteOnSynced.valid = false;
        }
    }
    if (bDone)
        m_undo.SetLast(ed::kUndoPaste);
    else
        ::MessageBeep(0);
}

// --- Deletion -------------------------------------------------------------------------------

BOOL CActionTreeCtrl::CanDeleteSelection() {
    if (m_pItemList == nullptr)
        return TRUE;
    // Every Branch action of the file is gathered with its target and with whether its own entry
    // is selected, so that the rule can take into account a branch that is itself about to be
    // deleted.
    std::vector<ed::BranchTarget> branches;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
        TBranchSpecification* pBranch = BranchOf(pItem);
        if (pBranch == nullptr)
            continue;
        HTREEITEM hEntry = EntryOf(pItem);
        branches.push_back({pItem->GetName(), CString(pBranch->GetActionName().GetString()),
                            pItem->GetBranchTarget(), hEntry != nullptr && IsSelected(hEntry)});
    }
    CZeltaActionDocument* pDocument = GetOwnerDocument();
    const CString own = pDocument != nullptr ? pDocument->GetPathName() : CString();
    // Deleting an entry takes its whole branch along, so a target counts as selected when it or
    // one of its ancestors is. The walk ends at the file entry; a name that is not in the tree
    // counts as not selected.
    const int blocking = ed::FindBlockingBranch(branches, own, [this](const CString& name) {
        for (HTREEITEM hEntry = FindEntryByName(name); hEntry != nullptr && hEntry != m_hFileEntry;
             hEntry = GetParentItem(hEntry)) {
            if (IsSelected(hEntry))
                return true;
        }
        return false;
    });
    // A negative index means no branch stands in the way. Otherwise it points into branches, and
    // the message names that branch and its target.
    if (blocking < 0)
        return TRUE;
    CString message;
    message.Format(ed::kBranchTargetDeleteMessage, branches[blocking].targetAction.GetString(),
                   branches[blocking].branchName.GetString());
    Ask(message, MB_OK | MB_ICONHAND);
    return FALSE;
}

void CActionTreeCtrl::DeleteSelection() {
    if (!RequestEdit(FALSE))
        return;
    m_bBusy = TRUE;
    EmptyDeletedItems();
    const std::vector<HTREEITEM> entries = SelectedTopEntries();
    if (m_pItemList != nullptr && !entries.empty() && CanDeleteSelection()) {
        // The next place for the caret is read while the entries still exist. Neither candidate is
        // among those going: a selected next sibling would itself be the last top entry, and a
        // selected parent would cover this one.
        HTREEITEM hNext = GetNextSiblingItem(entries.back());
        HTREEITEM hParentOfLast = GetParentItem(entries.back());
        // Undo puts each item back where these links say: all taken before any entry goes,
        // so that an action keeps its selected predecessor rather than the one before both.
        for (HTREEITEM hEntry : entries)
            RenewLinks(hEntry);
        for (HTREEITEM hEntry : entries) {
            // The ancestors are reached through the entry, so they must be marked before it is
            // deleted.
            MarkAncestorsChanged(hEntry);
            DeleteEntryRecursive(hEntry);
        }
        HTREEITEM hCaret = hNext != nullptr ? hNext : hParentOfLast;
        ClearSelection();
        // The caret moves to the file entry only when no action is left. Otherwise, if the
        // deletion leaves nothing but the file entry to go to, the caret is not set here.
        if (hCaret != nullptr && (hCaret != m_hFileEntry || m_pItemList->IsEmpty()))
            SetFocusedItem(hCaret);
        m_undo.SetLast(ed::kUndoDelete);
    }
    ClearSelection();
    m_bBusy = FALSE;
}

void CActionTreeCtrl::DeleteSelectionAsk() {
    if (!RequestEdit(FALSE))
        return;
    // With the focus in another window the command means that window's text, so it gets a Delete
    // key press and the actions stay as they are.
    if (CWnd* pFocus = CWnd::GetFocus(); pFocus != nullptr && pFocus != this) {
        pFocus->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        return;
    }
    if (SelectedTopEntries().empty())
        return;
    // Holding Ctrl skips the question, in line with Ctrl+Delete in PreTranslateEditInput.
    if (!CtrlDown()) {
        const int answer = Ask(kDeleteQuestion, MB_YESNO | MB_ICONEXCLAMATION);
        // The question took the keyboard; whatever the answer, it comes back to the tree.
        if (GetSafeHwnd() != nullptr)
            SetFocus();
        if (answer != IDYES)
            return;
    }
    // Reached only after a Yes or with Ctrl held, so declining does not mark the file as changed.
    // OnEditCommand leaves ID_EDIT_CLEAR out of its own message because the notice is given here.
    SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    DeleteSelection();
    if (HTREEITEM hCaret = GetFocusedItem())
        EnsureVisible(hCaret);
}

void CActionTreeCtrl::SelectAll() {
    // The count includes the file entry, so fewer than two entries means there is no action to
    // select.
    if (GetCount() < 2)
        return;
    // One step for the whole tree rather than one message per entry.
    if (ReadsDirectly(TVXM_SELECTITEM) &&
        corvane::win::tree::SelectBelow(GetSafeHwnd(), m_hFileEntry))
        return;
    // Visits the tree in display order without recursion: to the first child, or else to the next
    // sibling of the nearest ancestor that has one. For A with child A1, followed by B, it goes A,
    // A1, up to A, then B. Climbing as far as the file entry finds no sibling and ends the walk.
    for (HTREEITEM hEntry = FirstChildOf(m_hFileEntry); hEntry != nullptr;) {
        SelectItem(hEntry, TVXSEL_SELECT);
        HTREEITEM hNext = FirstChildOf(hEntry);
        for (HTREEITEM hUp = hEntry; hNext == nullptr && hUp != nullptr && hUp != m_hFileEntry;
             hUp = ParentOf(hUp))
            hNext = NextSiblingOf(hUp);
        hEntry = hNext;
    }
}

// --- Undo -----------------------------------------------------------------------------------

void CActionTreeCtrl::RestoreDeletedItems(CPtrList& kept) {
    if (!RequestEdit(FALSE))
        return;
    ClearSelection();
    // What comes back is what the next reversal takes out again.
    ClearInsertedFlags();
    std::vector<CActionItem*> restored;
    // Every place looked up in one index of the tree rather than one walk per item.
    EntryIndex entries;
    if (!kept.IsEmpty())
        IndexEntries(m_hFileEntry, entries, false);
    while (!kept.IsEmpty()) {
        // An item leaves kept as it is put back, and the file's list takes it over. What is still
        // in kept when the reversal ends goes to DeleteKept.
        auto* pItem = static_cast<CActionItem*>(kept.RemoveHead());
        HTREEITEM hParent = nullptr;
        // The parent must already be in the tree, either untouched or put back earlier in this
        // loop. An item whose parent is not found goes directly under the file entry rather than
        // being lost.
        if (!pItem->GetParentLink().IsEmpty()) {
            const auto found = entries.find(pItem->GetParentLink().GetString());
            hParent = found != entries.end() ? found->second : nullptr;
        }
        if (hParent == nullptr)
            hParent = m_hFileEntry;
        // First place is the answer both when the item had no predecessor and when the predecessor
        // is no longer under this parent.
        HTREEITEM hAfter = TVI_FIRST;
        if (!pItem->GetPrecedingLink().IsEmpty()) {
            if (HTREEITEM hBefore = FindChildByName(hParent, pItem->GetPrecedingLink(), entries))
                hAfter = hBefore;
        }
        if (m_pItemList != nullptr)
            m_pItemList->AddTail(pItem);
        MarkInserted(pItem);
        // The index grows with each entry put back, so that a child or a following sibling later
        // in the list finds it. An entry already indexed under the same name keeps its place.
        if (HTREEITEM hEntry = InsertEntry(pItem, hParent, hAfter))
            entries.emplace(pItem->GetName().GetString(), hEntry);
        if (!IsExpanded(hParent))
            Expand(hParent, TVE_EXPAND);
        restored.push_back(pItem);
    }
    // A second pass, because an entry can be expanded only once its children are there, and they
    // come after it in the list.
    for (CActionItem* pItem : restored) {
        HTREEITEM hEntry = EntryOf(pItem);
        if (hEntry != nullptr && ItemHasChildren(hEntry) && pItem->GetExpandedState() != 0)
            Expand(hEntry, TVE_EXPAND);
    }
    Invalidate(TRUE);
}

// The general way to take an insertion back: it finds the items by their flag wherever they stand
// in the list, then hands them to KeepInserted, which keeps them for the next reversal.
void CActionTreeCtrl::RemoveNewItems() {
    if (!RequestEdit(FALSE) || m_pItemList == nullptr)
        return;
    // All out of the list in one pass: looking each up would walk the list once per item.
    std::vector<CActionItem*> inserted;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
        // GetNext has moved pos on before the removal, so removing the node at the remembered
        // position does not disturb the walk.
        const POSITION at = pos;
        auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
        if (pItem->IsInserted()) {
            inserted.push_back(pItem);
            m_pItemList->RemoveAt(at);
        }
    }
    KeepInserted(inserted);
}

// The quick way to take back a paste, without walking the list. FALSE means nothing was changed,
// and ReverseLastStep then falls back on RemoveNewItems.
BOOL CActionTreeCtrl::RemovePastedCopies() {
    const std::vector<CActionItem*>& copies = m_pasteOnSynced.copies;
    if (m_pItemList == nullptr || m_pasteOnSynced.listStamp != m_pItemList->GetChangeStamp() ||
        copies.empty() || static_cast<size_t>(m_pItemList->GetCount()) < copies.size() ||
        ListsWithInsertedFlags().count(m_pItemList) == 0 || !RequestEdit(FALSE))
        return FALSE;
    // Since the paste nothing was flagged or unflagged without a change of the tree, so the
    // flagged items are the copies, still the list's last items if the list is unchanged.
    POSITION pos = m_pItemList->GetTailPosition();
    // All copies are compared from the tail backwards before the first one is removed. A mismatch
    // halfway through the removal would leave the list with part of the paste.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        if (pos == nullptr || m_pItemList->GetPrev(pos) != *it || !(*it)->IsInserted())
            return FALSE;
    }
    for (size_t i = 0; i < copies.size(); ++i)
        m_pItemList->RemoveTail();
    KeepInserted(copies);
    return TRUE;
}

// Expects the items already out of the file's list and leaves them in m_deletedItems, with links
// that tell RestoreDeletedItems where to put them. The vector is taken by value because it may
// have to be sorted, while the caller's copy still belongs to the recorded paste.
void CActionTreeCtrl::KeepInserted(std::vector<CActionItem*> inserted) {
    // The places first, while every entry stands: a copy's parent or predecessor may go too.
    // Each goes back after its parent and its predecessor, so the kept items must be in tree
    // order; the list has them so unless it was reordered since they came.
    struct Place {
        HTREEITEM entry;
        const CActionItem* parent;
        const CActionItem* before;
    };
    std::vector<Place> places;
    // Each entry's place read once: the order check and the links both use it.
    const auto readPlaces = [this, &inserted, &places] {
        places.clear();
        places.reserve(inserted.size());
        for (CActionItem* pItem : inserted) {
            const HTREEITEM hEntry = EntryOf(pItem);
            places.push_back({hEntry, hEntry != nullptr ? ItemOf(ParentOf(hEntry)) : nullptr,
                              hEntry != nullptr ? ItemOf(PrevSiblingOf(hEntry)) : nullptr});
        }
    };
    readPlaces();
    std::unordered_map<const CActionItem*, size_t> at;
    at.reserve(inserted.size());
    for (size_t i = 0; i < inserted.size(); ++i)
        at.emplace(inserted[i], i);
    // True when the other item is going too but stands later than position i. For the order A1, A,
    // where A is the parent of A1, the parent's position 1 is greater than 0, so the order is
    // wrong and the items get sorted. Items that stay in the tree do not matter here.
    const auto after = [&at](const CActionItem* pOther, size_t i) {
        const auto found = pOther != nullptr ? at.find(pOther) : at.end();
        return found != at.end() && found->second > i;
    };
    bool inOrder = true;
    for (size_t i = 0; i < inserted.size() && inOrder; ++i)
        inOrder = !after(places[i].parent, i) && !after(places[i].before, i);
    if (!inOrder) {
        std::unordered_map<const CActionItem*, size_t> order;
        size_t next = 0;
        // Numbers all entries in display order, which puts a parent ahead of its children and a
        // predecessor ahead of its follower.
        for (HTREEITEM hEntry = FirstChildOf(m_hFileEntry); hEntry != nullptr;) {
            order.emplace(ItemOf(hEntry), next++);
            HTREEITEM hNext = FirstChildOf(hEntry);
            for (HTREEITEM hUp = hEntry; hNext == nullptr && hUp != nullptr && hUp != m_hFileEntry;
                 hUp = ParentOf(hUp))
                hNext = NextSiblingOf(hUp);
            hEntry = hNext;
        }
        std::stable_sort(inserted.begin(), inserted.end(),
                         [&order](const CActionItem* a, const CActionItem* b) {
                             const auto oa = order.find(a);
                             const auto ob = order.find(b);
                             // Items without an entry in the tree sort to the end, and the stable
                             // sort leaves them in the order they had among themselves.
                             return (oa != order.end() ? oa->second : SIZE_MAX) <
                                    (ob != order.end() ? ob->second : SIZE_MAX);
                         });
        // places runs parallel to inserted by index, so after sorting it has to be read again.
        readPlaces();
    }
    std::vector<HTREEITEM> going;
    going.reserve(inserted.size());
    for (size_t i = 0; i < inserted.size(); ++i) {
        const Place& place = places[i];
        going.push_back(place.entry);
        // Without an entry there is no place to read, so the item keeps the links it already has.
        if (place.entry == nullptr)
            continue;
        inserted[i]->SetParentLink(place.parent != nullptr && place.parent != m_pFileItem
                                       ? place.parent->GetName().GetString()
                                       : "");
        inserted[i]->SetPrecedingLink(place.before != nullptr ? place.before->GetName().GetString()
                                                              : "");
    }
    // A child's entry goes with its parent's when that goes too; the others a block of
    // siblings at a time.
    std::vector<HTREEITEM> sorted = going;
    // Sorted by handle value merely to make the parent lookup quick; the order means nothing for
    // the tree. If A and its child A1 both go, only A becomes a top, because deleting it takes
    // A1's entry along.
    std::sort(sorted.begin(), sorted.end());
    std::vector<HTREEITEM> tops;
    for (HTREEITEM hEntry : going) {
        if (hEntry != nullptr &&
            !std::binary_search(sorted.begin(), sorted.end(), ParentOf(hEntry)))
            tops.push_back(hEntry);
    }
    CZeltaActionDocument* pDocument = GetOwnerDocument();
    CActionItem* pSelected = pDocument != nullptr ? pDocument->GetSelectedAction() : nullptr;
    // Everything that refers to these items or their entries is settled before the entries go: the
    // editors are saved, the document's selected action is dropped if it is one of them, and the
    // entry data is cleared.
    for (CActionItem* pItem : inserted) {
        pItem->SaveEditors();
        if (pItem == pSelected)
            pDocument->SetSelectedAction(nullptr);
        ClearEntryData(EntryOf(pItem));
    }
    CActionItem::CloseEditorsOfAll(inserted, TRUE);
    DeleteEntryBlocks(tops);
    // From here the items belong to m_deletedItems, in an order that has parents and predecessors
    // first. Their flags and tree references are reset because their entries no longer exist.
    for (CActionItem* pItem : inserted) {
        pItem->SetInserted(FALSE);
        pItem->SetTreeEntry(TreeIndex(), nullptr);
        pItem->SetTree(TreeIndex(), nullptr);
        m_deletedItems.AddTail(pItem);
    }
    // None of the items still in the list is flagged now, so ClearInsertedFlags has nothing left
    // to walk for.
    ListsWithInsertedFlags().erase(m_pItemList);
    Invalidate(TRUE);
}

// Deletes neighbouring siblings together instead of one by one. The entries must not lie inside
// one another's branches, as deleting one would make the handle of the other invalid.
void CActionTreeCtrl::DeleteEntryBlocks(const std::vector<HTREEITEM>& entries) {
    const bool direct = ReadsDirectly(TVM_DELETEITEM) && ReadsDirectly(TVM_GETNEXTITEM);
    const std::unordered_set<HTREEITEM> going(entries.begin(), entries.end());
    // Every block found before any entry goes.
    std::vector<std::vector<HTREEITEM>> blocks;
    for (HTREEITEM hFirst : entries) {
        const HTREEITEM hPrevious =
            direct ? corvane::win::tree::FamilyItem(GetSafeHwnd(), hFirst, TVGN_PREVIOUS)
                   : GetPrevSiblingItem(hFirst);
        // Of siblings A, B, C, D with A, B and D going, A opens a block that B joins, B is skipped
        // here, and D opens a second block because C stays.
        if (hPrevious != nullptr && going.count(hPrevious) != 0)
            continue;  // inside a block that starts earlier
        blocks.push_back({hFirst});
        for (HTREEITEM hNext = NextSiblingOf(hFirst); hNext != nullptr && going.count(hNext) != 0;
             hNext = NextSiblingOf(hNext))
            blocks.back().push_back(hNext);
    }
    for (const std::vector<HTREEITEM>& block : blocks) {
        if (direct &&
            corvane::win::tree::DeleteSiblings(GetSafeHwnd(), block.front(), block.back()))
            continue;
        for (HTREEITEM hEntry : block)
            DeleteItemKeepSelection(hEntry);
    }
}

// Finds items by name, since a move gives them new entries, and exchanges the recorded origins for
// the present places. The same function therefore serves Undo and Redo.
void CActionTreeCtrl::RestoreMovedItems() {
    if (!RequestEdit(FALSE))
        return;
    ClearSelection();
    EntryIndex entries;
    if (!m_undo.Moves().empty())
        IndexEntries(m_hFileEntry, entries, false);
    const auto find = [&entries](const CString& name) -> HTREEITEM {
        const auto found = entries.find(name.GetString());
        return found != entries.end() ? found->second : nullptr;
    };
    // Where each stands now, all taken before any goes back: moved again in the same order
    // they come back here, each after a predecessor already in place.
    std::vector<ed::MoveOrigin> now;
    for (const ed::MoveOrigin& origin : m_undo.Moves()) {
        HTREEITEM hEntry = find(origin.name);
        if (hEntry == nullptr)
            continue;
        const CActionItem* pParent = ItemOf(ParentOf(hEntry));
        const CActionItem* pBefore = ItemOf(GetPrevSiblingItem(hEntry));
        now.push_back(
            {origin.name,
             pParent != nullptr && pParent != m_pFileItem ? pParent->GetName() : CString(),
             pBefore != nullptr ? pBefore->GetName() : CString()});
    }
    // Back in the order moved: each one's predecessor is in place before it.
    for (const ed::MoveOrigin& origin : m_undo.Moves()) {
        HTREEITEM hEntry = find(origin.name);
        if (hEntry == nullptr)
            continue;
        // An empty link means the item stood directly under the file entry. A parent that can no
        // longer be found leads there as well.
        HTREEITEM hParent = origin.parentLink.IsEmpty() ? m_hFileEntry : find(origin.parentLink);
        if (hParent == nullptr)
            hParent = m_hFileEntry;
        HTREEITEM hAfter = TVI_FIRST;
        if (!origin.precedingLink.IsEmpty()) {
            if (HTREEITEM hBefore = FindChildByName(hParent, origin.precedingLink, entries))
                hAfter = hBefore;
        }
        if (CActionItem* pParent = ItemOf(hParent);
            pParent != nullptr && pParent->GetExpandedState() != 0)
            Expand(hParent, TVE_EXPAND);
        if (HTREEITEM hMoved = MoveEntry(hEntry, hParent, hAfter)) {
            // The moved entries are new ones.
            IndexEntries(hMoved, entries, true);
            SetFocusedItem(hMoved);
            if (ItemOf(hMoved)->GetExpandedState() != 0 && ItemHasChildren(hMoved))
                Expand(hMoved, TVE_EXPAND);
        }
    }
    // Set after the loop, which still reads the old origins. The next reversal then moves the
    // items to where they stood before this one.
    m_undo.SetMoves(std::move(now));
}

// Takes the steps of ApplyRename without its checks. After Foo was renamed to Bar, Undo looks for
// Bar and gives it the name Foo. Swapping the two recorded names at the end lets Redo look for Foo
// and make it Bar again. If no entry has the current name, nothing changes, the record included.
void CActionTreeCtrl::RenameBack() {
    const CString current = m_undo.RenamedName();
    const CString previous = m_undo.PreviousName();
    if (current.IsEmpty() || previous.IsEmpty())
        return;
    HTREEITEM hEntry = FindEntryByName(current);
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr)
        return;
    pItem->SetName(previous);
    pItem->PropagateNameToContainers();
    RenameBranchTargets(current, previous);
    SetItemText(hEntry, previous);
    RedrawItem(hEntry);
    SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    Broadcast(kBroadcastActionRenamed, pItem);
    m_undo.SwapRename();
}

// Null when the tree's parent is not an actions window, so callers must allow for having no file.
TZeltaFile* CActionTreeCtrl::OwnerFile() {
    auto* pOwner = dynamic_cast<CActionsWindow*>(GetParent());
    return pOwner != nullptr ? pOwner->GetActionFile() : nullptr;
}

// Opens a step that changes texts. KeepTexts must then be called for an item before its texts are
// changed, and EndTextStep closes the step.
void CActionTreeCtrl::BeginTextStep() {
    m_keptTexts.clear();
}

// Remembers the texts as they are now; a null item stands for the file's own texts. Within one
// step the first call for an item counts and later ones return at once, so several replacements in
// one item still lead back to the text before the first.
void CActionTreeCtrl::KeepTexts(CActionItem* pItem) {
    if (std::any_of(m_keptTexts.begin(), m_keptTexts.end(),
                    [&](const KeptTexts& kept) { return kept.item == pItem; }))
        return;
    KeptTexts kept;
    kept.item = pItem;
    if (pItem == nullptr) {
        TZeltaFile* pFile = OwnerFile();
        if (pFile == nullptr)
            return;
        for (int32_t id : kFileTextIds) {
            CText text;
            if (pFile->GetPropertyText(text, id) == TZeltaFile::kPropertyFound)
                kept.texts.push_back({{id, 0}, std::move(text)});
        }
        m_keptTexts.push_back(std::move(kept));
        return;
    }
    TQuerySpecification* pSpec = pItem->GetSpecification();
    if (pSpec == nullptr)
        return;
    kept.name = pItem->GetName();
    int32_t id = 0;
    int32_t index = 0;
    for (int32_t found = pSpec->FirstPropertyId(id, index);
         found == TQuerySpecification::kPropertyFound; found = pSpec->NextPropertyId(id, index)) {
        CText text;
        // The name is left out here because it is kept in kept.name and goes back through SetName.
        // Properties that cannot be read as text are not kept, so the swap leaves them alone.
        if (id != TQuerySpecification::kPropertyName &&
            pSpec->GetPropertyText(text, id, index) == TQuerySpecification::kPropertyFound)
            kept.texts.push_back({{id, index}, std::move(text)});
    }
    m_keptTexts.push_back(std::move(kept));
}

void CActionTreeCtrl::EndTextStep() {
    // A step in which nothing was kept changes no record, so the previous step can still be
    // undone.
    if (m_keptTexts.empty())
        return;
    // The items an earlier step kept are no longer wanted.
    EmptyDeletedItems();
    m_undo.SetLast(ed::kUndoReplace);
}

// Exchanges kept and present texts, which makes it its own reverse for Redo. The kept ones are
// moved out first, because KeepTexts ignores an item already in m_keptTexts and would otherwise
// not record the present state.
void CActionTreeCtrl::SwapKeptTexts() {
    std::vector<KeptTexts> kept;
    kept.swap(m_keptTexts);
    for (KeptTexts& texts : kept) {
        CActionItem* pItem = texts.item;
        // Has to come before the writes below, since it reads the texts that they replace.
        KeepTexts(pItem);
        if (pItem == nullptr) {
            TZeltaFile* pFile = OwnerFile();
            auto* pOwner = dynamic_cast<CActionsWindow*>(GetParent());
            for (const auto& [place, text] : texts.texts) {
                if (pFile != nullptr)
                    pFile->SetPropertyText(text, place.first);
                // This property is also shown as the name of the file's entry, so the entry must
                // follow the restored text.
                if (place.first == kRootNameId && pOwner != nullptr)
                    pOwner->SetRootName(ToCString(text));
            }
            continue;
        }
        TQuerySpecification* pSpec = pItem->GetSpecification();
        if (pSpec == nullptr)
            continue;
        for (const auto& [place, text] : texts.texts)
            pSpec->SetPropertyText(text, place.first, place.second);
        if (pItem->GetName() != texts.name)
            pItem->SetName(texts.name);
        // The texts were written straight into the specification, so whatever was derived from
        // them is renewed: the output flags, the tree entry and the item's editors.
        pItem->UpdateOutputFlags();
        UpdateItem(pItem);
        pItem->ReloadEditors();
        Broadcast(kBroadcastActionWrittenBack, pItem);
    }
}

void CActionTreeCtrl::Undo() {
    if (m_undo.CanUndo())
        ReverseLastStep();
}

void CActionTreeCtrl::Redo() {
    if (m_undo.CanRedo())
        ReverseLastStep();
}

// Undo and Redo both end up here; m_undo knows which direction is due and lists the actions for
// it. Undoing a deletion, for example, puts the items back and flags them as inserted, and it is
// by those flags that the next reversal takes them out again.
void CActionTreeCtrl::ReverseLastStep() {
    // Taking back a paste made right after a sync, nothing else changed since, leaves the
    // entries, the list and the links as that sync did: a file of many actions is not walked
    // again before the next command.
    const bool backToSynced =
        m_undo.Last() == ed::kUndoPaste && !m_undo.IsUndone() && m_pasteOnSynced.valid &&
        m_pasteOnSynced.treeChanges == corvane::win::tree::ChangeCount(GetSafeHwnd()) &&
        m_pasteOnSynced.itemChanges == m_nItemChanges;
    // The shortcut is good for one reversal. The flags are dropped before anything changes, while
    // the list of copies stays until RemovePastedCopies has used it.
    m_pasteOnSynced.valid = false;
    const bool namesKept = m_pasteOnSynced.namesKept;
    m_pasteOnSynced.namesKept = false;
    // The list is as synced again only when the copies came off its end.
    bool listBack = false;
    const OpensByItself opening(*this);
    // What the step took out comes back; what it brought in is kept in its place.
    CPtrList kept(10);
    // m_deletedItems is emptied into a local list because the actions below may fill it again with
    // what they take out. Otherwise the two sets would mix and the items just removed could be
    // restored at once.
    while (!m_deletedItems.IsEmpty())
        kept.AddTail(m_deletedItems.RemoveHead());
    for (ed::UndoAction action : m_undo.Reversal()) {
        switch (action) {
            case ed::UndoAction::kRestoreDeleted:
                RestoreDeletedItems(kept);
                break;
            case ed::UndoAction::kRemoveInserted:
                listBack = backToSynced && RemovePastedCopies();
                if (!listBack)
                    RemoveNewItems();
                break;
            case ed::UndoAction::kRestoreMoved:
                RestoreMovedItems();
                break;
            case ed::UndoAction::kRenameBack:
                RenameBack();
                break;
            case ed::UndoAction::kSwapTexts:
                SwapKeptTexts();
                break;
        }
    }
    // Items still in kept were not put back by any action, and nothing else holds on to them after
    // this function.
    DeleteKept(kept);
    m_undo.Reversed();
    m_pasteOnSynced.copies.clear();
    m_pasteOnSynced.copies.shrink_to_fit();
    if (backToSynced && listBack && m_synced.valid && m_synced.list == m_pItemList) {
        // Removing the copies raised the change counts although the contents are back to the
        // synced state. Taking over the new counts keeps the next command from treating the list
        // as out of step.
        m_synced.treeChanges = corvane::win::tree::ChangeCount(GetSafeHwnd());
        m_synced.itemChanges = m_nItemChanges;
        m_synced.listStamp = m_pItemList->GetChangeStamp();
    }
    // The list holds the names the paste began with again.
    if (backToSynced && listBack && namesKept) {
        m_namesBeforePaste.listStamp = m_pItemList->GetChangeStamp();
        m_namesBeforePaste.itemChanges = m_nItemChanges;
    }
}

// --- Renaming -------------------------------------------------------------------------------

int CActionTreeCtrl::RenameBranchTargets(const CString& oldName, const CString& newName) {
    int changed = 0;
    // An empty old name would match the branches that name no action and give them all a target.
    if (m_pItemList == nullptr || oldName.IsEmpty())
        return 0;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
        TBranchSpecification* pBranch = BranchOf(pItem);
        if (pBranch == nullptr || CString(pBranch->GetActionName().GetString()) != oldName)
            continue;
        pBranch->SetActionName(CText(newName.GetString()));
        // An open editor of the branch still shows the old target and has to read it again.
        pItem->ReloadEditors();
        ++changed;
    }
    return changed;
}

// The editor window is hidden after use and kept for the next rename, so its mere existence does
// not mean that a name is being typed.
BOOL CActionTreeCtrl::IsRenameEditorShown() const {
    return m_pRenameEditor != nullptr && m_pRenameEditor->GetSafeHwnd() != nullptr &&
           m_pRenameEditor->IsWindowVisible();
}

void CActionTreeCtrl::BeginRename() {
    if (GetSelectedCount() != 1)
        return;
    HTREEITEM hEntry = GetFirstSelectedItem();
    if (hEntry == nullptr || hEntry == m_hFileEntry || ItemOf(hEntry) == nullptr)
        return;
    CRect label;
    GetItemRect(hEntry, TVXIR_LABEL, &label);
    // The first rename creates the editor with its settings, later ones move and refill it. If the
    // window was destroyed meanwhile, the leftover object is deleted and a new one made.
    if (m_pRenameEditor == nullptr || m_pRenameEditor->GetSafeHwnd() == nullptr) {
        delete m_pRenameEditor;
        m_pRenameEditor = new CHitsEditor;
        m_pRenameEditor->m_bIdentifierMode = TRUE;
        m_pRenameEditor->m_dwAutoWiden = corvane::controls::kAutoWidenToText;
        m_pRenameEditor->m_nTextLimit = ed::kMaxActionName;
        m_pRenameEditor->SetEditText(GetItemText(hEntry));
        m_pRenameEditor->Create(this, label);
    } else {
        m_pRenameEditor->MoveWindow(&label);
        m_pRenameEditor->m_strAcceptedText = GetItemText(hEntry);
        m_pRenameEditor->SetWindowText(GetItemText(hEntry));
        m_pRenameEditor->SetSel(0, -1);
    }
    // EndRename and ApplyRename take the entry from here. It stays set until HideRenameEditor, so
    // the entry must not be deleted while the editor is open.
    m_hRenameEntry = hEntry;
    m_pRenameEditor->ShowWindow(SW_SHOW);
    m_pRenameEditor->SetFocus();
}

void CActionTreeCtrl::HideRenameEditor() {
    if (m_pRenameEditor != nullptr && m_pRenameEditor->GetSafeHwnd() != nullptr)
        m_pRenameEditor->ShowWindow(SW_HIDE);
    // The entry is redrawn before its handle is cleared, since the handle is what names the part
    // to repaint.
    if (m_hRenameEntry != nullptr)
        RedrawItem(m_hRenameEntry);
    m_hRenameEntry = nullptr;
    Invalidate(TRUE);
}

// Applies the typed name. If the name is refused, bForce decides: FALSE leaves the editor open for
// correction, as after Enter, while TRUE closes it and drops the text, as after a click elsewhere.
// An unchanged text closes the editor without recording an undo step.
void CActionTreeCtrl::EndRename(BOOL bForce) {
    if (!IsRenameEditorShown() || !RequestEdit(FALSE))
        return;
    CString text;
    m_pRenameEditor->GetWindowText(text);
    if (m_hRenameEntry == nullptr || text == GetItemText(m_hRenameEntry)) {
        HideRenameEditor();
        return;
    }
    const BOOL bRenamed = ApplyRename(text);
    if (bRenamed || bForce) {
        HideRenameEditor();
        SetFocus();
    }
    // The file must learn of it, or closing would lose the new name.
    if (bRenamed)
        SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
}

// Renames the entry in m_hRenameEntry, which the caller must have set. FALSE means the name was
// refused and nothing was changed: editing is not allowed, the name is empty, or another action
// has it. TRUE also comes back when the entry has no item, so that the editor can close.
BOOL CActionTreeCtrl::ApplyRename(LPCSTR lpszNewName) {
    const CString name(lpszNewName != nullptr ? lpszNewName : "");
    if (!RequestEdit(TRUE) || name.IsEmpty())
        return FALSE;
    CActionItem* pItem = ItemOf(m_hRenameEntry);
    if (pItem == nullptr)
        return TRUE;
    if (pItem->GetName() != name && m_pItemList != nullptr) {
        for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
            const auto* pOther = static_cast<const CActionItem*>(m_pItemList->GetNext(pos));
            // Names are compared without regard to case, but the item itself is passed over.
            // Renaming load to Load therefore works, unless another action is already called LOAD.
            if (pOther != pItem && pOther->GetName().CompareNoCase(name) == 0) {
                ::MessageBeep(0);
                return FALSE;
            }
        }
    }
    // Copied before SetName, because the undo record and the branches that lead to this action
    // both need the former name.
    const CString old = pItem->GetName();
    m_undo.RecordRename(name, old);
    m_undo.SetLast(ed::kUndoRename);
    pItem->SetName(name);
    pItem->PropagateNameToContainers();
    RenameBranchTargets(old, name);
    SetItemText(m_hRenameEntry, name);
    RedrawItem(m_hRenameEntry);
    SelectItem(m_hRenameEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    Broadcast(kBroadcastActionRenamed, pItem);
    return TRUE;
}

// Renames from outside the tree, without the editor. The entry is lent to ApplyRename through
// m_hRenameEntry and taken back afterwards. TRUE says that the name passed the checks, while a
// name already in use is reported by ApplyRename's beep.
BOOL CActionTreeCtrl::RenameSelected(LPCSTR lpszNewName) {
    if (!RequestEdit(FALSE))
        return FALSE;
    const CString name(lpszNewName != nullptr ? lpszNewName : "");
    switch (ed::CheckActionName(name)) {
        case ed::NameVerdict::kEmpty:
            return FALSE;
        case ed::NameVerdict::kTooLong:
            Ask(ed::kNameTooLongMessage, MB_OK);
            return FALSE;
        case ed::NameVerdict::kBadCharacter:
            Ask(ed::kNameCharactersMessage, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        case ed::NameVerdict::kAccepted:
            break;
    }
    if (GetSelectedCount() == 1) {
        m_hRenameEntry = GetFocusedItem();
        if (ApplyRename(name))
            SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
        m_hRenameEntry = nullptr;
    }
    return TRUE;
}

BOOL CActionTreeCtrl::IsRootOrNothingSelected() const {
    return GetSelectedCount() == 0 || IsSelected(m_hFileEntry) ? TRUE : FALSE;
}

BOOL CActionTreeCtrl::HasSingleActionSelected() const {
    return GetSelectedCount() == 1 && GetFirstSelectedItem() != m_hFileEntry ? TRUE : FALSE;
}

// --- Input ----------------------------------------------------------------------------------

void CActionTreeCtrl::OnSetFocus(CWnd* pOldWnd) {
    // Stays set until the next key or mouse press, where PreTranslateEditInput reads and clears
    // it.
    m_bFocusJustCame = TRUE;
    CDragTreeCtrl::OnSetFocus(pOldWnd);
}

BOOL CActionTreeCtrl::PreTranslateEditInput(MSG* pMsg) {
    const bool editorShown = IsRenameEditorShown() != FALSE;
    // The press that brings the focus back (after a menu, a dialog or another window) finds the
    // focus here already: it is no second click on the caret entry, so it starts no rename that
    // the next keys (Ctrl+V) would fill.
    const bool focusJustCame = m_bFocusJustCame != FALSE;
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_LBUTTONDOWN ||
        pMsg->message == WM_RBUTTONDOWN)
        m_bFocusJustCame = FALSE;
    switch (pMsg->message) {
        case WM_KEYDOWN:
            // Any key press cancels a rename that a click has announced, so the editor does not
            // open in the middle of typing.
            if (m_bRenameTimerArmed) {
                KillTimer(kRenameTimer);
                m_bRenameTimerArmed = FALSE;
            }
            if (editorShown) {
                if (pMsg->wParam == VK_ESCAPE) {
                    HideRenameEditor();
                    SetFocus();
                    return TRUE;
                }
                // A refused name leaves the editor open, as EndRename is not forced here. The key
                // is consumed either way and does not reach the editor or the dialog.
                if (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_TAB) {
                    EndRename(FALSE);
                    return TRUE;
                }
                return FALSE;
            }
            if (pMsg->hwnd != m_hWnd)
                return FALSE;
            // Deletes without the question, since holding Ctrl is taken as the answer. The key is
            // consumed even with nothing selected, so it is not handled a second time.
            if (pMsg->wParam == VK_DELETE && CtrlDown()) {
                if (!SelectedTopEntries().empty() && RequestEdit(FALSE)) {
                    DeleteSelection();
                    // The file must learn of it, or closing would keep the actions.
                    SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
                    if (HTREEITEM hCaret = GetFocusedItem())
                        EnsureVisible(hCaret);
                }
                return TRUE;
            }
            if (pMsg->wParam == VK_F2) {
                if (RequestEdit(TRUE))
                    BeginRename();
                return TRUE;
            }
            return FALSE;
        case WM_LBUTTONDOWN:
            // A press outside the editor ends the rename before the press itself is handled, so
            // the tree does not change its selection under an open editor.
            if (editorShown && pMsg->hwnd != m_pRenameEditor->GetSafeHwnd())
                EndRename(TRUE);
            // Read before the tree handles the press and moves the focus. The release compares
            // against it to tell a second click on the focused entry from the click that first
            // focused it.
            if (pMsg->hwnd == m_hWnd)
                m_hFocusAtPress = focusJustCame ? nullptr : GetFocusedItem();
            return FALSE;
        case WM_RBUTTONDOWN:
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_MOUSEWHEEL:
            // The editor is placed over the label at a fixed position. Scrolling would leave it
            // standing over another entry, so the rename is finished first.
            if (editorShown && pMsg->hwnd != m_pRenameEditor->GetSafeHwnd())
                EndRename(TRUE);
            return FALSE;
        case WM_LBUTTONDBLCLK:
            // The first click of a double click has already armed the timer. It is stopped here,
            // and the remembered entry is cleared so that the second release does not arm it
            // again.
            if (m_bRenameTimerArmed) {
                KillTimer(kRenameTimer);
                m_bRenameTimerArmed = FALSE;
            }
            m_hFocusAtPress = nullptr;
            return FALSE;
        case WM_LBUTTONUP: {
            if (pMsg->hwnd != m_hWnd || editorShown || m_bDragging)
                return FALSE;
            // The coordinates are signed: with the mouse captured, a release left of or above the
            // window gives negative values, which would turn into large positive ones without the
            // cast.
            const CPoint point(static_cast<short>(LOWORD(pMsg->lParam)),
                               static_cast<short>(HIWORD(pMsg->lParam)));
            HTREEITEM hEntry = HitTest(point, nullptr, nullptr);
            CRect label;
            if (hEntry != nullptr && hEntry == m_hFocusAtPress && hEntry != m_hFileEntry &&
                GetItemRect(hEntry, TVXIR_LABEL, &label) && label.PtInRect(point)) {
                // The wait is a little longer than a double click may take, so that its second
                // press can still cancel the rename. With a double-click time of 500 ms the editor
                // opens after 510 ms.
                SetTimer(kRenameTimer, ::GetDoubleClickTime() + 10, nullptr);
                m_bRenameTimerArmed = TRUE;
            }
            m_hFocusAtPress = nullptr;
            return FALSE;
        }
        case WM_TIMER:
            if (pMsg->hwnd != m_hWnd || pMsg->wParam != kRenameTimer)
                return FALSE;
            // A window timer repeats until it is killed, and one tick is all that is wanted.
            KillTimer(kRenameTimer);
            if (m_bRenameTimerArmed && !m_bDragging) {
                m_bRenameTimerArmed = FALSE;
                if (RequestEdit(TRUE))
                    BeginRename();
            }
            m_bRenameTimerArmed = FALSE;
            return TRUE;
        default:
            return FALSE;
    }
}

// --- Edit commands --------------------------------------------------------------------------

BOOL CActionTreeCtrl::CanEditCommand(UINT nID) {
    // The answer depends on where the focus is: a text field answers for its own text, the tree
    // for its actions, and any other window leaves the commands disabled.
    CWnd* pFocus = CWnd::GetFocus();
    if (pFocus != nullptr && corvane::controls::IsEditWindow(pFocus->GetSafeHwnd())) {
        switch (nID) {
            case ID_EDIT_CLEAR:
                return pFocus->GetWindowTextLength() > 0;
            case ID_EDIT_COPY:
            case ID_EDIT_CUT: {
                // EM_GETSEL returns the start in the low word and the end in the high word. A bare
                // caret at position 5 gives 5 and 5, so there is nothing to copy or cut.
                const auto sel = static_cast<DWORD>(pFocus->SendMessage(EM_GETSEL, 0, 0));
                return LOWORD(sel) != HIWORD(sel);
            }
            case ID_EDIT_PASTE:
                return ::IsClipboardFormatAvailable(CF_TEXT);
            case ID_EDIT_UNDO:
                return pFocus->SendMessage(EM_CANUNDO, 0, 0) != 0;
            case ID_EDIT_REDO:
                return pFocus->SendMessage(EM_CANREDO, 0, 0) != 0;
            default:
                return FALSE;
        }
    }
    if (pFocus != this)
        return FALSE;
    switch (nID) {
        case ID_EDIT_CLEAR:
        case ID_EDIT_COPY:
        case ID_EDIT_CUT:
            return HasCopyableSelection();
        case ID_EDIT_PASTE:
            return ed::ActionClipboard().m_items.IsEmpty() ? FALSE : TRUE;
        case ID_EDIT_UNDO:
            return CanUndo() ? TRUE : FALSE;
        case ID_EDIT_REDO:
            return CanRedo() ? TRUE : FALSE;
        case ID_EDIT_SELECT_ALL_ITEMS:
            return GetCount() > 1;
        default:
            return FALSE;
    }
}

void CActionTreeCtrl::OnEditCommand(UINT nID) {
    // Commands that change something need permission to edit. Copying and selecting work without
    // it, so they remain available when editing is refused.
    if ((nID == ID_EDIT_CLEAR || nID == ID_EDIT_CUT || nID == ID_EDIT_PASTE ||
         nID == ID_EDIT_UNDO || nID == ID_EDIT_REDO) &&
        !RequestEdit(FALSE))
        return;
    CWnd* pFocus = CWnd::GetFocus();
    if (pFocus != nullptr && pFocus != this &&
        corvane::controls::IsEditWindow(pFocus->GetSafeHwnd())) {
        switch (nID) {
            case ID_EDIT_CLEAR:
                pFocus->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
                break;
            case ID_EDIT_COPY:
                pFocus->SendMessage(WM_COPY, 0, 0);
                break;
            case ID_EDIT_CUT:
                pFocus->SendMessage(WM_CUT, 0, 0);
                break;
            case ID_EDIT_PASTE:
                pFocus->SendMessage(WM_PASTE, 0, 0);
                break;
            case ID_EDIT_UNDO:
                pFocus->SendMessage(EM_UNDO, 0, 0);
                break;
            case ID_EDIT_REDO:
                pFocus->SendMessage(EM_REDO, 0, 0);
                break;
            case ID_EDIT_SELECT_ALL_ITEMS:
                pFocus->SendMessage(EM_SETSEL, 0, -1);
                pFocus->SendMessage(EM_SCROLLCARET, 0, 0);
                break;
            default:
                return;
        }
    } else if (pFocus == this) {
        // Undo and Redo go without the sync. ReverseLastStep compares tree and list with the
        // counts noted at the paste, and a change in between would cost it the quick way back.
        if (nID != ID_EDIT_UNDO && nID != ID_EDIT_REDO)
            SyncItemListWithTree();
        switch (nID) {
            case ID_EDIT_CLEAR:
                DeleteSelectionAsk();
                break;
            case ID_EDIT_COPY:
                CopySelection();
                break;
            case ID_EDIT_CUT:
                CutSelection();
                break;
            case ID_EDIT_PASTE:
                Paste();
                break;
            case ID_EDIT_UNDO:
                Undo();
                break;
            case ID_EDIT_REDO:
                Redo();
                break;
            case ID_EDIT_SELECT_ALL_ITEMS:
                SelectAll();
                break;
            default:
                return;
        }
        // Copy changes nothing shown: repainting the whole tree for it costs as much as a
        // paste's own repaint.
        if (nID != ID_EDIT_COPY)
            Invalidate(TRUE);
        if (auto* pOwner = dynamic_cast<CActionsWindow*>(GetParent()))
            pOwner->AnnounceSelection();
    } else {
        return;
    }
    if (nID != ID_EDIT_COPY && nID != ID_EDIT_CLEAR)
        SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
}

// --- The actions window's edit commands ---------------------------------------------------

void CActionsWindow::OnEditCommand(UINT nID) {
    m_tree.OnEditCommand(nID);
}

void CActionsWindow::OnUpdateEditCommand(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_tree.CanEditCommand(pCmdUI->m_nID));
}

void CActionsWindow::OnEditFind() {
    // A name being typed is part of what is searched.
    m_tree.EndRename(TRUE);
    if (corvane::shell::CMainFrameServices* pMain = corvane::shell::MainFrameServices())
        pMain->ShowFindDialog(0, this, 0);
}

void CActionsWindow::OnEditReplace() {
    m_tree.EndRename(TRUE);
    if (corvane::shell::CMainFrameServices* pMain = corvane::shell::MainFrameServices())
        pMain->ShowReplaceDialog(0, this, 0);
}

void CActionsWindow::OnUpdateEditFind(CCmdUI* pCmdUI) {
    // Each opens a dialog of a later library: offered while that dialog is there.
    const auto& dialogs = corvane::shell::Dialogs();
    // The same handler serves both menu items, so the command's own ID decides which dialog has to
    // be available.
    const bool dialog = pCmdUI->m_nID == ID_EDIT_REPLACE
                            ? static_cast<bool>(dialogs.createReplaceDialog)
                            : static_cast<bool>(dialogs.createFindDialog);
    pCmdUI->Enable(dialog && GetActionDocument() != nullptr);
}

void CActionsWindow::OnSelectAllActions() {
    m_tree.OnEditCommand(ID_EDIT_SELECT_ALL_ITEMS);
}

void CActionsWindow::OnUpdateSelectAllActions(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_tree.GetCount() != 1);
}

void CActionsWindow::OnRenameAction() {
    if (RequestEdit(FALSE))
        m_tree.BeginRename();
}

void CActionsWindow::OnUpdateRenameAction(CCmdUI* pCmdUI) {
    // Disabled while a name is being typed, because BeginRename would put the entry's present name
    // back over the typed text.
    pCmdUI->Enable(m_tree.HasSingleActionSelected() && !m_tree.IsRenameEditorShown());
}
