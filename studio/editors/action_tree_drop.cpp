// The action tree as a drop target and a drag source: feedback while something is dragged over
// it, where a drop, a paste or a new action lands, moving and copying the selection, grouping,
// and new actions from the palette and the context menu.

#include <string>
#include <unordered_map>
#include <vector>

#include "model/jump_actions.h"
#include "model/query_specification.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/view.h"
#include "platform/core/afx_res.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_palette.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/drop_placement.h"
#include "studio/editors/core/payload_rules.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_menus.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/window_messages.h"

using corvane::editors::DropEntry;
using corvane::editors::DropPlacement;

namespace {

// CanAcceptPayload shows this text when it turns a payload away. The %s takes the name of the
// branch action at fault.
constexpr char kBranchLeavesMethod[] =
    "The Branch Action %s cannot be copied to the method because it points to another ZAF.  "
    "Branches outside of a method are not allowed.";

// The placement rules handle entries as plain values, so handles are cast on the way in and cast
// back by AsEntry. A null handle becomes 0, which is how a DropPlacement without a parent is
// recognized.
DropEntry AsDrop(HTREEITEM hEntry) {
    return reinterpret_cast<DropEntry>(hEntry);
}
HTREEITEM AsEntry(DropEntry entry) {
    return reinterpret_cast<HTREEITEM>(entry);
}

// The cast to short keeps the sign of each half, which matters on a monitor left of or above the
// primary one. An x of -5 travels as 0xFFFB; without the cast it would come back as 65531.
CPoint UnpackScreenPoint(LPARAM lParam) {
    return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

void BroadcastItem(UINT code, CActionItem* pItem) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, reinterpret_cast<LPARAM>(pItem), FALSE);
}

// InsertItemAt calls this after every successful insertion, so a palette tool places one action
// and is then put down.
void SetPointerTool() {
    if (corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices())
        pFrame->SetSelectedActionTool(ID_PALETTE_SELECT);
}

// Without frame services the answer is the pointer tool, so the mouse handlers fall back to
// ordinary tree behaviour.
UINT CurrentTool() {
    corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices();
    return pFrame != nullptr ? pFrame->GetSelectedActionTool() : ID_PALETTE_SELECT;
}

// The tree's rows as the placement rules read them.
class TreeRows : public corvane::editors::DropRows {
public:
    // Keeps a reference to the tree and copies nothing, so each answer reflects the tree at the
    // time of the call. The callers build it as a temporary that lasts for one placement question.
    TreeRows(const CActionTreeCtrl& tree, const CActionItem* pPlaced)
        : m_tree(tree), m_pPlaced(pPlaced) {}

    DropEntry FileEntry() const override { return AsDrop(m_tree.GetFileEntry()); }
    DropEntry EntryAt(int x, int y) const override {
        return AsDrop(m_tree.HitTest(CPoint(x, y), nullptr, nullptr));
    }
    DropEntry LastShown() const override { return AsDrop(m_tree.GetLastVisibleItem()); }
    DropEntry Parent(DropEntry entry) const override {
        return AsDrop(m_tree.GetParentItem(AsEntry(entry)));
    }
    DropEntry NextSibling(DropEntry entry) const override {
        return AsDrop(m_tree.GetNextSiblingItem(AsEntry(entry)));
    }
    DropEntry PreviousSibling(DropEntry entry) const override {
        return AsDrop(m_tree.GetPrevSiblingItem(AsEntry(entry)));
    }
    // A rectangle the tree can't supply leaves its fields at the defaults of DropRow, so a failed
    // GetItemRect never leaks the previous rectangle into the row.
    corvane::editors::DropRow Row(DropEntry entry) const override {
        corvane::editors::DropRow row;
        const HTREEITEM hEntry = AsEntry(entry);
        CRect rect;
        if (m_tree.GetItemRect(hEntry, TVXIR_ROW, &rect)) {
            row.top = rect.top;
            row.bottom = rect.bottom;
        }
        if (m_tree.GetItemRect(hEntry, TVXIR_ICON, &rect)) {
            row.iconLeft = rect.left;
            row.iconRight = rect.right;
        }
        if (m_tree.GetItemRect(hEntry, TVXIR_LABEL, &rect)) {
            row.labelLeft = rect.left;
            row.labelTop = rect.top;
            row.labelRight = rect.right;
            row.labelBottom = rect.bottom;
        }
        const CActionItem* pItem = m_tree.ItemOf(hEntry);
        // The file entry counts as a container although it is recognized by its handle, not by an
        // action type. Any other row qualifies only if its item's type has container markers.
        row.container =
            hEntry == m_tree.GetFileEntry() ||
            (pItem != nullptr && corvane::editors::ContainerMarkerCount(pItem->GetType()) > 0);
        return row;
    }
    // Lets the placement rules recognize the entry that the previous step of InsertPayload put in.
    // With no placed item it is false for every row, including rows that have no item themselves.
    bool PlacedJustNow(DropEntry entry) const override {
        return m_pPlaced != nullptr && m_tree.ItemOf(AsEntry(entry)) == m_pPlaced;
    }

private:
    const CActionTreeCtrl& m_tree;
    const CActionItem* m_pPlaced;
};

// The names and links of a payload's entries, given back after an insertion renamed them so
// that the same payload inserts the same way again.
struct SavedLinks {
    // Takes the values in list order, and the destructor gives them back by position. The payload
    // must therefore keep the same entries in the same order while this object lives, and must
    // outlive it.
    explicit SavedLinks(CActionItemSet& payload) : m_payload(payload) {
        for (POSITION pos = payload.m_items.GetHeadPosition(); pos != nullptr;) {
            auto* pItem = static_cast<CActionItem*>(payload.m_items.GetNext(pos));
            m_saved.push_back(
                {pItem->GetName(), pItem->GetParentLink(), pItem->GetPrecedingLink()});
        }
    }
    ~SavedLinks() {
        size_t i = 0;
        for (POSITION pos = m_payload.m_items.GetHeadPosition();
             pos != nullptr && i < m_saved.size(); ++i) {
            auto* pItem = static_cast<CActionItem*>(m_payload.m_items.GetNext(pos));
            pItem->SetName(m_saved[i].name);
            pItem->SetParentLink(m_saved[i].parent);
            pItem->SetPrecedingLink(m_saved[i].preceding);
        }
    }
    struct Links {
        CString name;
        CString parent;
        CString preceding;
    };
    CActionItemSet& m_payload;
    std::vector<Links> m_saved;
};

// An empty name never matches, so an item without a parent link is treated as a top entry of the
// payload and placed by the drop point.
CActionItem* FindInPayload(CActionItemSet* pPayload, const CString& name) {
    if (pPayload == nullptr || name.IsEmpty())
        return nullptr;
    for (POSITION pos = pPayload->m_items.GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(pPayload->m_items.GetNext(pos));
        if (pItem->GetName() == name)
            return pItem;
    }
    return nullptr;
}

// The children of a renamed copy still find it.
void RenameLinksInPayload(CActionItemSet* pPayload, const CString& oldName,
                          const CString& newName) {
    // Links are matched by name alone, so this must follow every rename. If Map1 becomes Map3, a
    // child whose parent link says Map1 must say Map3 before its turn comes, or InsertItemAt would
    // look for the wrong parent.
    if (oldName == newName)
        return;
    for (POSITION pos = pPayload->m_items.GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(pPayload->m_items.GetNext(pos));
        if (pItem->GetParentLink() == oldName)
            pItem->SetParentLink(newName);
        if (pItem->GetPrecedingLink() == oldName)
            pItem->SetPrecedingLink(newName);
    }
}

}  // namespace

// --- Placement ------------------------------------------------------------------------------

HTREEITEM CActionTreeCtrl::FindDropContainer(CPoint point) const {
    // While a payload is being inserted, the entry placed just before is passed along, so the
    // answer can differ from the one for the same point outside an insertion.
    return AsEntry(
        corvane::editors::FindDropContainer(TreeRows(*this, m_pPlacedJustNow), point.x, point.y));
}

int CActionTreeCtrl::GetDropSide(CPoint point) const {
    return corvane::editors::GetDropSide(TreeRows(*this, m_pPlacedJustNow), point.x, point.y);
}

// Puts one item into the list and the tree, and is shared by drops, the context menu and the
// palette tool. Position comes either from the item's links, when its parent is in the payload
// being inserted, or from the point and container. The point is in client coordinates. Returns
// null if the tree isn't set up or no entry could be made; callers select the entry and set the
// undo kind themselves.
HTREEITEM CActionTreeCtrl::InsertItemAt(CPoint point, HTREEITEM hContainer, CActionItem* pItem,
                                        BOOL bOpenEditor) {
    if (pItem == nullptr || m_hFileEntry == nullptr || m_pItemList == nullptr)
        return nullptr;
    MarkInserted(pItem);
    m_pItemList->AddTail(pItem);
    HTREEITEM hParent = m_hFileEntry;
    HTREEITEM hAfter = TVI_LAST;
    // True only below the top of a payload. A top entry may still carry the name of its old
    // parent, but that parent isn't in the payload, so the entry goes where the user dropped it.
    const bool rebuilt = FindInPayload(m_pInsertingPayload, pItem->GetParentLink()) != nullptr;
    if (rebuilt) {
        // A copied subtree: the copy goes under the copy its parent link names.
        if (HTREEITEM hNamed = FindEntryByName(pItem->GetParentLink()))
            hParent = hNamed;
        // The preceding link counts only if the named entry sits under the same parent. Otherwise
        // the copy goes last, which still keeps payload order because siblings are inserted one
        // after another.
        if (HTREEITEM hBefore = FindEntryByName(pItem->GetPrecedingLink());
            hBefore != nullptr && GetParentItem(hBefore) == hParent)
            hAfter = hBefore;
    } else {
        // A placement without a parent falls back to the file entry, and one that is neither first
        // nor after a given entry means last.
        const DropPlacement place = corvane::editors::PlaceAt(TreeRows(*this, m_pPlacedJustNow),
                                                              point.x, point.y, AsDrop(hContainer));
        hParent = place.parent != 0 ? AsEntry(place.parent) : m_hFileEntry;
        hAfter = place.where == DropPlacement::kFirst   ? TVI_FIRST
                 : place.where == DropPlacement::kAfter ? AsEntry(place.after)
                                                        : TVI_LAST;
    }
    HTREEITEM hEntry = InsertEntry(pItem, hParent, hAfter);
    if (hEntry == nullptr)
        return nullptr;
    const OpensByItself opening(*this);
    BOOL bShown = IsExpanded(hParent);
    if (!bShown) {
        // A closed parent is opened for an item the user placed directly. For a child of a copied
        // subtree it opens only if the parent's item was stored as expanded and the level above is
        // open, so a collapsed group stays collapsed when copied.
        HTREEITEM hGrand = GetParentItem(hParent);
        const CActionItem* pParent = ItemOf(hParent);
        if (!rebuilt || (pParent != nullptr && pParent->GetExpandedState() != 0 &&
                         (hGrand == nullptr || IsExpanded(hGrand)))) {
            Expand(hParent, TVE_EXPAND);
            bShown = TRUE;
        }
    }
    ClearSelection(nullptr, FALSE);
    // Scrolling to an entry under a closed parent would make the tree open that parent, undoing
    // the choice above.
    if (bShown)
        EnsureVisible(hEntry);
    // The message is posted, not sent, so the editor opens after the insertion has finished. The
    // item has to stay alive until the message is handled.
    if (bOpenEditor && !m_bPaneMode) {
        if (CWnd* pParent = GetParent())
            pParent->PostMessage(WM_OPENACTIONEDITOR, 0, reinterpret_cast<LPARAM>(pItem));
    }
    SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    MarkAncestorsChanged(hEntry);
    SetPointerTool();
    UpdateWindow();
    BroadcastItem(kBroadcastDataSourceUndefined, pItem);  // the action came into use
    return hEntry;
}

// Inserts the entries in list order, each as a new item with a unique name, and passes it to
// InsertItemAt. Parents have to come before their children, as AddSubtree arranges, because a
// child finds its parent's copy by name in the tree. The payload's names and links are changed on
// the way, so DropPayload wraps the call in SavedLinks. The point is in client coordinates.
void CActionTreeCtrl::InsertPayload(CActionItemSet* pPayload, CPoint point, BOOL bInto) {
    if (pPayload == nullptr)
        return;
    m_bBusy = TRUE;
    // The outer payload is remembered and put back at the end, so an insertion running inside
    // another one leaves the outer one's link lookup intact.
    CActionItemSet* pOuter = m_pInsertingPayload;
    m_pInsertingPayload = pPayload;
    // The container is found once, before anything is inserted, so that rows appearing during the
    // loop can't redirect later entries to another container.
    const HTREEITEM hContainer = FindDropContainer(point);
    CZeltaActionDocument* pDocument = GetOwnerDocument();
    const bool classFile = pDocument != nullptr && pDocument->IsZcfDocument();
    CActionItem* pPrevious = nullptr;
    for (POSITION pos = pPayload->m_items.GetHeadPosition(); pos != nullptr;) {
        auto* pEntry = static_cast<CActionItem*>(pPayload->m_items.GetNext(pos));
        m_pPlacedJustNow = pPrevious;
        CActionItem* pItem = nullptr;
        // An entry with a specification is cloned with its settings. One without is only a type
        // and a name, and becomes a newly created action.
        if (pEntry->GetSpecification() != nullptr) {
            pItem = pEntry->Clone();
            pItem->NumberContainers(this);
        } else {
            pItem = CreateActionItem(pEntry->GetType(), pEntry->GetName());
        }
        if (pItem == nullptr)
            continue;
        const CString oldName = pEntry->GetName();
        const CString newName = MakeUniqueName(oldName);
        pItem->SetName(newName);
        pItem->PropagateNameToContainers();
        // The payload's entry takes the new name too, so that InsertItemAt finds it when a child's
        // updated parent link is looked up. The links are copied to the item only after the
        // renaming.
        pEntry->SetName(newName);
        RenameLinksInPayload(pPayload, oldName, newName);
        pItem->SetParentLink(pEntry->GetParentLink());
        pItem->SetPrecedingLink(pEntry->GetPrecedingLink());
        const BOOL bOpen = pPayload->m_dwOpenEditor != 0 &&
                           pItem->GetType() != corvane::editors::kActionElse && !m_bPaneMode;
        if (!classFile)
            corvane::editors::AdaptAssignScopesForApplicationFile(pItem->GetSpecification());
        HTREEITEM hEntry = InsertItemAt(point, hContainer, pItem, bOpen);
        if (hEntry != nullptr) {
            // When dropping between rows, the point moves down by one label so the next entry
            // follows this one. With a drop at y 40 and labels 18 high, the next points are 58 and
            // 76. When dropping onto a container the point stays on its row.
            if (!bInto) {
                CRect label;
                if (GetItemRect(hEntry, TVXIR_LABEL, &label))
                    point.y += label.Height();
            }
            SelectItem(hEntry, TVXSEL_SELECT);
        }
        pPrevious = pItem;
    }
    // Both pointers refer to this insertion only. Left set, they would affect the next hit test
    // and make a later single insertion look like part of this payload.
    m_pPlacedJustNow = nullptr;
    m_pInsertingPayload = pOuter;
    m_bBusy = FALSE;
    if (auto* pView = dynamic_cast<CView*>(GetParent())) {
        if (CFrameWnd* pFrame = pView->GetParentFrame())
            pFrame->SetActiveView(pView, FALSE);
    }
}

// Only a ZCF document has conditions; for other documents, or without a payload, the answer is
// TRUE and nothing changes. Accepting also adapts the payload's own items to the method, so this
// has to run before InsertPayload clones them.
BOOL CActionTreeCtrl::CanAcceptPayload(CActionItemSet* pPayload) {
    CZeltaActionDocument* pDocument = GetOwnerDocument();
    if (pPayload == nullptr || pDocument == nullptr || !pDocument->IsZcfDocument())
        return TRUE;
    // All entries are examined before any is changed, so a refusal at the last one leaves the
    // whole payload untouched. The first branch that names a document ends the check with a
    // message.
    for (POSITION pos = pPayload->m_items.GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(pPayload->m_items.GetNext(pos));
        auto* branch = dynamic_cast<TBranchSpecification*>(pItem->GetSpecification());
        if (pItem->GetType() == corvane::editors::kActionBranch && branch != nullptr &&
            branch->GetDocumentName().GetLength() > 0) {
            CString text;
            text.Format(kBranchLeavesMethod, pItem->GetName().GetString());
            AfxMessageBox(text, MB_ICONHAND);
            return FALSE;
        }
    }
    // Stays empty if the document doesn't offer class file methods, and the items then get an
    // empty method name.
    CString method;
    if (auto* pMethods = dynamic_cast<corvane::shell::CClassFileMethods*>(pDocument))
        pMethods->GetMethodName(-1, method);
    for (POSITION pos = pPayload->m_items.GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(pPayload->m_items.GetNext(pos));
        if (TQuerySpecification* spec = pItem->GetSpecification())
            spec->SetPushResults(false);
        pItem->SetOutputFlags(pItem->GetOutputFlags() & ~kOutputPush);
        pItem->SetMethodName(method);
    }
    return TRUE;
}

// Entry point for a payload whose drop point is packed in screen coordinates, both from
// WM_DROPACTIONS and from a copy within this tree. The rename editor is closed first, then
// permission to edit is asked, and only then is the payload adapted by CanAcceptPayload.
void CActionTreeCtrl::DropPayload(CActionItemSet* pPayload) {
    // A refused name still being edited keeps the drop out.
    EndRename(TRUE);
    if (IsRenameEditorShown())
        return;
    if (pPayload == nullptr || !RequestEdit(FALSE) || !CanAcceptPayload(pPayload))
        return;
    if (CWnd* pTop = GetTopLevelParent())
        pTop->BringWindowToTop();
    ClearInsertedFlags();
    CPoint point = UnpackScreenPoint(static_cast<LPARAM>(pPayload->m_dwDropPoint));
    ScreenToClient(&point);
    const HTREEITEM hContainer = FindDropContainer(point);
    // True when the row under the pointer is itself the container, meaning a drop onto it and not
    // between rows. InsertPayload uses this to decide whether the point moves on after each entry.
    const BOOL bInto =
        hContainer != nullptr && hContainer == HitTest(point, nullptr, nullptr) ? TRUE : FALSE;
    {
        // The inner block ends the life of this object right after the insertion, so the payload
        // has its old names back before the selection is announced.
        SavedLinks saved(*pPayload);
        InsertPayload(pPayload, point, bInto);
    }
    Invalidate(TRUE);
    // With an editor about to open, or several entries selected, no selection change is reported
    // here.
    if (pPayload->m_dwOpenEditor == 0 && GetSelectedCount() == 1)
        NotifySelChanged(GetFirstSelectedItem(), nullptr, TVC_BYMOUSE);
    UndoState().SetLast(corvane::editors::kUndoDrop);
}

// --- Drag feedback --------------------------------------------------------------------------

void CActionTreeCtrl::DrawInsertionMark() {
    if (m_bNoFeedback || GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const corvane::editors::DropMark mark = corvane::editors::InsertionMark(
        TreeRows(*this, nullptr), m_markPoint.x, m_markPoint.y, client.top, client.bottom,
        client.right, static_cast<int>(GetIndent()));
    // Nothing is drawn for an empty mark, so the flag must not flip either.
    if (mark.empty())
        return;
    m_markRect.SetRect(mark.left, mark.top, mark.right, mark.bottom);
    CClientDC dc(this);
    dc.DrawFocusRect(&m_markRect);
    m_bMarkShown = !m_bMarkShown;
}

// Starts a drag over the tree. A refusal returns 0 and sets m_bNoFeedback, which silences
// DrawInsertionMark for later drag messages as well.
LRESULT CActionTreeCtrl::OnQueryDropTarget(WPARAM wParam, LPARAM lParam) {
    if (wParam != kDragDataActions && (wParam & 0x40) == 0 && (wParam & 0x100) == 0) {
        m_bNoFeedback = TRUE;
        return 0;
    }
    m_bNoFeedback = FALSE;
    m_markPoint = UnpackScreenPoint(lParam);
    ScreenToClient(&m_markPoint);
    m_bScrolled = FALSE;
    // The flag is reset before the first drawing, so that this call counts as drawing a mark and
    // not as erasing one left over from an earlier drag.
    m_bMarkShown = FALSE;
    DrawInsertionMark();
    return 1;
}

LRESULT CActionTreeCtrl::OnDropTargetOver(WPARAM, LPARAM lParam) {
    // The old mark is erased while m_markPoint still holds the old position. Changing the point
    // first would invert a different rectangle and leave the old one on screen.
    if (m_bMarkShown)
        DrawInsertionMark();
    m_markPoint = UnpackScreenPoint(lParam);
    ScreenToClient(&m_markPoint);
    CRect client;
    GetClientRect(&client);
    const int step = corvane::editors::DragScrollStep(TreeRows(*this, nullptr), m_markPoint.x,
                                                      m_markPoint.y, client.top, client.bottom);
    m_bScrolled = step != 0;
    // A step below zero scrolls up, above zero down. No mark is drawn in that round, because
    // scrolling would carry its pixels along with the rows; it returns on the next message that
    // needs no scrolling.
    if (step != 0)
        SendMessage(WM_VSCROLL, step > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    else
        DrawInsertionMark();
    return -1;
}

// Ends the feedback but keeps m_markPoint, which ShowDragMenu still needs as the target of the
// chosen command.
LRESULT CActionTreeCtrl::OnDropTargetLeave(WPARAM, LPARAM) {
    if (m_bMarkShown && !m_bScrolled)
        DrawInsertionMark();
    m_bMarkShown = FALSE;
    SelectDropTarget(nullptr);
    return 0;
}

LRESULT CActionTreeCtrl::OnDropActions(WPARAM, LPARAM lParam) {
    DropPayload(reinterpret_cast<CActionItemSet*>(lParam));
    return 0;
}

// --- Copying and moving by drag -----------------------------------------------------------

void CActionTreeCtrl::ShowDragMenu(CPoint point) {
    CMenu menu;
    CMenu* pPopup = LoadContextMenu(kContextMenuDragActions, &menu);
    if (pPopup == nullptr)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    const UINT command = static_cast<UINT>(pPopup->TrackPopupMenu(
        TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this));
    // Both go where the insertion mark was last drawn; Cancel leaves everything as it is.
    if (command == ID_EDIT_COPY) {
        // The mark is kept in client coordinates. Copying needs screen coordinates because it may
        // end in another window, while moving stays in this tree and takes the point as it is.
        CPoint mark = m_markPoint;
        ClientToScreen(&mark);
        CopySelectionTo(mark);
    } else if (command == ID_DRAG_MOVE) {
        MoveSelectionTo(m_markPoint);
    }
}

// The coordinates are relative to the tree's client area, unlike those of OnDragDrop, which are
// screen coordinates.
BOOL CActionTreeCtrl::OnDragMove(int x, int y) {
    return MoveSelectionTo(CPoint(x, y));
}

BOOL CActionTreeCtrl::OnDragDrop(int x, int y) {
    return CopySelectionTo(CPoint(x, y));
}

namespace {

// Clones of an entry's item and, in pre-order, of everything below it, with the links the
// tree shows now.
void AddSubtree(const CActionTreeCtrl& tree, HTREEITEM hEntry, CActionItemSet& set) {
    CActionItem* pItem = tree.ItemOf(hEntry);
    if (pItem == nullptr)
        return;
    HTREEITEM hParent = tree.GetParentItem(hEntry);
    // A parent link to the file entry is left empty, because that entry isn't an action a copy
    // could be placed under.
    const CActionItem* pParent = hParent != tree.GetFileEntry() ? tree.ItemOf(hParent) : nullptr;
    const CActionItem* pBefore = tree.ItemOf(tree.GetPrevSiblingItem(hEntry));
    // The links are written to the clone at the tail of the set, not to the item in the tree.
    // Adding the entry before its children gives the pre-order that InsertPayload depends on.
    set.Add(pItem);
    auto* pClone = static_cast<CActionItem*>(set.m_items.GetTail());
    pClone->SetParentLink(pParent != nullptr ? pParent->GetName().GetString() : "");
    pClone->SetPrecedingLink(pBefore != nullptr ? pBefore->GetName().GetString() : "");
    for (HTREEITEM hChild = tree.GetChildItem(hEntry); hChild != nullptr;
         hChild = tree.GetNextSiblingItem(hChild))
        AddSubtree(tree, hChild, set);
}

}  // namespace

// Fills the shared action clipboard from the selection and drops it at a screen point, in this
// tree or another window. The former clipboard content is lost even if nothing is selected. TRUE
// means that something was collected, not that a window took it.
BOOL CActionTreeCtrl::CopySelectionTo(CPoint screen) {
    CActionItemSet& clipboard = corvane::editors::ActionClipboard();
    clipboard.Clear();
    CRect client;
    GetClientRect(&client);
    CPoint inside = screen;
    ScreenToClient(&inside);
    if (IsSelected(m_hFileEntry) && !client.PtInRect(inside)) {
        // The file entry dragged out: every action of the file.
        for (HTREEITEM hChild = GetChildItem(m_hFileEntry); hChild != nullptr;
             hChild = GetNextSiblingItem(hChild))
            AddSubtree(*this, hChild, clipboard);
    } else {
        for (HTREEITEM hEntry = GetFirstSelectedItem(); hEntry != nullptr;
             hEntry = GetNextSelectedItem(hEntry)) {
            if (hEntry == m_hFileEntry)
                continue;
            // An entry below a selected one is already copied with that ancestor and would
            // otherwise appear twice. The file entry doesn't count as such an ancestor, since it
            // is skipped here and its children must be taken one by one.
            bool nested = false;
            for (HTREEITEM hUp = GetParentItem(hEntry); hUp != nullptr && !nested;
                 hUp = GetParentItem(hUp))
                nested = IsSelected(hUp) && hUp != m_hFileEntry;
            if (!nested)
                AddSubtree(*this, hEntry, clipboard);
        }
    }
    // Packed the way UnpackScreenPoint reads it, x low and y high. Going through WORD removes the
    // sign bits that would overwrite y: x -5 and y 10 give 0x000AFFFB.
    clipboard.m_dwDropPoint = static_cast<DWORD>(static_cast<WORD>(screen.x)) |
                              (static_cast<DWORD>(static_cast<WORD>(screen.y)) << 16);
    clipboard.m_dwOpenEditor = 0;
    if (clipboard.m_items.IsEmpty())
        return FALSE;
    // A drop on this tree is handled at once. For another window the message is posted with the
    // address of the shared clipboard, so the content must stay unchanged until it is handled.
    CWnd* pUnder = CWnd::WindowFromPoint(screen);
    if (pUnder == this)
        DropPayload(&clipboard);
    else if (pUnder != nullptr)
        PostMessageToAncestors(pUnder->GetSafeHwnd(), WM_DROPACTIONS, 0,
                               reinterpret_cast<LPARAM>(&clipboard));
    return TRUE;
}

void CActionTreeCtrl::MoveEntries(const std::vector<HTREEITEM>& entries, HTREEITEM hParent,
                                  HTREEITEM hAfter) {
    // Every origin is taken before anything moves: a later entry's predecessor may move too.
    for (HTREEITEM hEntry : entries)
        RecordMoveOrigin(hEntry);
    for (HTREEITEM hEntry : entries) {
        MarkAncestorsChanged(hEntry);
        // Each entry goes after the one moved before it, which keeps their order: moving A and C
        // after X gives X, A, C. If a move fails, the next entry uses the last good position.
        if (HTREEITEM hMoved = MoveEntry(hEntry, hParent, hAfter))
            hAfter = hMoved;
    }
    // Links follow the new places.
    SyncItemListWithTree();
}

// Moves the selected entries with everything below them to a client point. Every check comes
// before the first change, so a FALSE return leaves the entries where they were. The result is a
// single undo step.
BOOL CActionTreeCtrl::MoveSelectionTo(CPoint point) {
    if (!RequestEdit(FALSE) || m_hFileEntry == nullptr)
        return FALSE;
    // The item list is matched to the tree first, so the origins recorded for undo start from
    // current links.
    SyncItemListWithTree();
    const HTREEITEM hContainer = FindDropContainer(point);
    const HTREEITEM hUnder = HitTest(point, nullptr, nullptr);
    if (hContainer == nullptr && hUnder != nullptr && IsSelected(hUnder))
        return FALSE;
    const DropPlacement place =
        corvane::editors::PlaceAt(TreeRows(*this, nullptr), point.x, point.y, AsDrop(hContainer));
    const HTREEITEM hParent = place.parent != 0 ? AsEntry(place.parent) : m_hFileEntry;
    HTREEITEM hAfter = place.where == DropPlacement::kFirst   ? TVI_FIRST
                       : place.where == DropPlacement::kAfter ? AsEntry(place.after)
                                                              : TVI_LAST;
    // Entries can't move into a parent that is itself among the moved ones.
    if (IsSelected(hParent))
        return FALSE;
    std::vector<HTREEITEM> moving;
    if (!CollectTopSelectedEntries(GetFirstSelectedItem(), moving))
        return FALSE;
    // A selected entry holding the target holds it with its selected ancestor too.
    for (HTREEITEM hEntry : moving) {
        if (IsItemInBranch(hParent, hEntry)) {
            ::MessageBeep(0);
            return FALSE;
        }
    }
    if (moving.empty())
        return FALSE;
    // A move after one of the moved entries lands after the entry before the first of them.
    while (hAfter != TVI_FIRST && hAfter != TVI_LAST && IsSelected(hAfter)) {
        // With siblings A, B, C, D and B and C selected, a drop after C steps back over B to A, so
        // both land after A and the order is unchanged. If no unselected sibling comes before, the
        // target is the first place.
        HTREEITEM hPrevious = GetPrevSiblingItem(hAfter);
        hAfter = hPrevious != nullptr ? hPrevious : TVI_FIRST;
    }
    // The selection is restored through the items, because MoveEntry may give an entry a new
    // handle.
    std::vector<CActionItem*> items;
    for (HTREEITEM hEntry : moving)
        items.push_back(ItemOf(hEntry));
    // Must precede MoveEntries, which records the origins of this move; clearing later would leave
    // undo with nothing to go back to.
    UndoState().ClearMoves();
    const OpensByItself opening(*this);
    MoveEntries(moving, hParent, hAfter);
    if (!IsExpanded(hParent))
        Expand(hParent, TVE_EXPAND);
    ClearSelection(nullptr, FALSE);
    for (CActionItem* pItem : items) {
        if (HTREEITEM hEntry = EntryOf(pItem))
            SelectItem(hEntry, TVXSEL_SELECT);
    }
    if (HTREEITEM hFirst = EntryOf(items.front())) {
        SetFocusedItem(hFirst);
        EnsureVisible(hFirst);
    }
    Invalidate(TRUE);
    SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    UpdateWindow();
    UndoState().SetLast(corvane::editors::kUndoMove);
    return TRUE;
}

// Gathers the selected entries that have no selected ancestor, since those below travel along.
// With a group and one of its children selected, only the group is listed. FALSE means the file
// entry is selected, and the list may then be partly filled.
BOOL CActionTreeCtrl::CollectTopSelectedEntries(HTREEITEM hFirst, std::vector<HTREEITEM>& entries) {
    for (HTREEITEM hEntry = hFirst; hEntry != nullptr; hEntry = GetNextSelectedItem(hEntry)) {
        if (hEntry == m_hFileEntry)
            return FALSE;
        bool nested = false;
        for (HTREEITEM hUp = GetParentItem(hEntry); hUp != nullptr && !nested;
             hUp = GetParentItem(hUp))
            nested = IsSelected(hUp) != FALSE;
        if (!nested)
            entries.push_back(hEntry);
    }
    return TRUE;
}

// --- Group and Ungroup ----------------------------------------------------------------------

BOOL CActionTreeCtrl::GroupSelection() {
    HTREEITEM hFirst = GetFirstSelectedItem();
    if (hFirst == nullptr || hFirst == m_hFileEntry || !RequestEdit(FALSE))
        return FALSE;
    SyncItemListWithTree();
    std::vector<HTREEITEM> moving;
    if (!CollectTopSelectedEntries(hFirst, moving))
        return FALSE;
    CActionItem* pGroup = CreateActionItem(corvane::editors::kActionGroup, "Group");
    if (pGroup == nullptr)
        return FALSE;
    ClearInsertedFlags();
    UndoState().ClearMoves();
    const OpensByItself opening(*this);
    MarkInserted(pGroup);
    m_pItemList->AddTail(pGroup);
    // The place is read before anything moves. Without a previous sibling the group becomes the
    // first child of that parent.
    HTREEITEM hParent = GetParentItem(hFirst);
    HTREEITEM hBefore = GetPrevSiblingItem(hFirst);
    HTREEITEM hGroup = InsertEntry(pGroup, hParent, hBefore != nullptr ? hBefore : TVI_FIRST);
    if (!IsExpanded(hParent))
        Expand(hParent, TVE_EXPAND);
    // The group has to be in the tree by now, because it is the parent the entries move to.
    MoveEntries(moving, hGroup, TVI_LAST);
    Expand(hGroup, TVE_EXPAND);
    SelectItem(hGroup, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    EnsureVisible(hGroup);
    Invalidate(TRUE);
    SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    BroadcastItem(kBroadcastDataSourceUndefined, pGroup);
    UndoState().SetLast(corvane::editors::kUndoGroup);
    return TRUE;
}

BOOL CActionTreeCtrl::IsSingleGroupSelected() const {
    if (GetSelectedCount() != 1)
        return FALSE;
    const CActionItem* pItem = ItemOf(GetFirstSelectedItem());
    return pItem != nullptr && pItem->GetType() == corvane::editors::kActionGroup ? TRUE : FALSE;
}

// Replaces the one selected group by its children. From X, G with A and B, and Y, the moves give
// X, A, B, G, Y, and removing the empty G leaves X, A, B, Y.
BOOL CActionTreeCtrl::UngroupSelection() {
    if (!IsSingleGroupSelected() || !RequestEdit(FALSE))
        return FALSE;
    HTREEITEM hGroup = GetFirstSelectedItem();
    CActionItem* pGroup = ItemOf(hGroup);
    MarkAncestorsChanged(hGroup);
    SyncItemListWithTree();
    // Done before the group is deleted, so that the items thrown away here can't include it.
    EmptyDeletedItems();
    // The children are listed first, because following sibling links while entries are being moved
    // away would lose the rest.
    std::vector<HTREEITEM> children;
    for (HTREEITEM hChild = GetChildItem(hGroup); hChild != nullptr;
         hChild = GetNextSiblingItem(hChild))
        children.push_back(hChild);
    HTREEITEM hBefore = GetPrevSiblingItem(hGroup);
    UndoState().ClearMoves();
    const OpensByItself opening(*this);
    MoveEntries(children, GetParentItem(hGroup), hBefore != nullptr ? hBefore : TVI_FIRST);
    // The group is looked up again after the moves, and deleted only now: the deletion is
    // recursive and would take along any child still inside.
    hGroup = EntryOf(pGroup);
    DeleteEntryRecursive(hGroup);
    ClearSelection(nullptr, FALSE);
    Invalidate(TRUE);
    SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    UndoState().SetLast(corvane::editors::kUndoUngroup);
    return TRUE;
}

// --- New actions from the context menu and the palette tool ------------------------------

void CActionTreeCtrl::InsertFromContextMenu(UINT nID, CPoint screen) {
    if (!RequestEdit(FALSE))
        return;
    const corvane::editors::NewActionCommand command = corvane::editors::NewActionOfCommand(nID);
    CActionItem* pItem = command.actionType != 0
                             ? CreateActionItem(command.actionType, command.proposedName)
                             : nullptr;
    if (pItem == nullptr)
        return;
    pItem->SetName(MakeUniqueName(pItem->GetName()));
    CPoint point = screen;
    ScreenToClient(&point);
    ClearInsertedFlags();
    if (HTREEITEM hEntry = InsertItemAt(point, FindDropContainer(point), pItem, FALSE)) {
        SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
        UndoState().SetLast(corvane::editors::kUndoDrop);
    }
}

// Creates an action from the palette's template at a client point. FALSE means that no tool with a
// template was chosen, editing was refused, or nothing could be inserted.
BOOL CActionTreeCtrl::PlaceWithTool(CPoint point, BOOL bNoEditor) {
    if (!RequestEdit(FALSE))
        return FALSE;
    corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices();
    const corvane::shell::CPaletteEntry* pEntry =
        pFrame != nullptr ? pFrame->GetSelectedPaletteEntry() : nullptr;
    if (pEntry == nullptr || pEntry->pTemplate == nullptr)
        return FALSE;
    if (CWnd* pTop = GetTopLevelParent())
        pTop->BringWindowToTop();
    // Template data is read before InsertItemAt, which switches the palette back to the pointer
    // tool.
    const int type = pEntry->pTemplate->GetType();
    CActionItem* pItem = CreateActionItem(type, pEntry->pTemplate->GetName());
    if (pItem == nullptr)
        return FALSE;
    // An Else action never opens an editor, as in InsertPayload.
    const BOOL bOpen = !bNoEditor && type != corvane::editors::kActionElse;
    ClearInsertedFlags();
    HTREEITEM hEntry = InsertItemAt(point, FindDropContainer(point), pItem, bOpen);
    if (hEntry != nullptr) {
        SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
        NotifySelChanged(hEntry, nullptr, TVC_BYMOUSE);
        UndoState().SetLast(corvane::editors::kUndoDrop);
    }
    Invalidate(TRUE);
    return hEntry != nullptr;
}

void CActionTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    if (CurrentTool() == ID_PALETTE_SELECT) {
        CDragTreeCtrl::OnLButtonDown(nFlags, point);
        return;
    }
    // Placement happens on release; the press only tells the owner what is selected.
    if (auto* pOwner = dynamic_cast<CActionsWindow*>(GetParent()))
        pOwner->AnnounceSelection();
}

void CActionTreeCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    if (CurrentTool() == ID_PALETTE_SELECT) {
        // The tool can change while the mouse is captured, for example after a placement. The
        // capture is given up before the base class handles the move, so its own dragging starts
        // without it.
        if (m_bToolCapture) {
            m_bToolCapture = FALSE;
            ::ReleaseCapture();
        }
        CDragTreeCtrl::OnMouseMove(nFlags, point);
        return;
    }
    CRect client;
    GetClientRect(&client);
    // As during a drag, the old mark goes before the point changes. Outside the client area it
    // isn't drawn again.
    if (m_bMarkShown)
        DrawInsertionMark();
    if (client.PtInRect(point)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
        if (!m_bToolCapture) {
            // With the capture held, moves outside the tree still arrive here, which is how the
            // mark gets erased and the cursor reset when the pointer leaves.
            SetCapture();
            m_bToolCapture = TRUE;
        }
        m_bNoFeedback = FALSE;
        m_markPoint = point;
        DrawInsertionMark();
    } else {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        if (m_bToolCapture) {
            m_bToolCapture = FALSE;
            ::ReleaseCapture();
        }
    }
}

void CActionTreeCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    if (CurrentTool() == ID_PALETTE_SELECT) {
        CDragTreeCtrl::OnLButtonUp(nFlags, point);
        return;
    }
    // The mark is removed while the rows are still where they were when it was drawn; inserting
    // first would shift them.
    if (m_bMarkShown)
        DrawInsertionMark();
    if (m_bToolCapture) {
        m_bToolCapture = FALSE;
        ::ReleaseCapture();
    }
    CRect client;
    GetClientRect(&client);
    // Letting go outside the tree places nothing and keeps the tool selected. Holding Ctrl places
    // the action without opening its editor.
    if (client.PtInRect(point))
        PlaceWithTool(point, (nFlags & MK_CONTROL) != 0);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    Invalidate(TRUE);
}

void CActionsWindow::OnNewActionCommand(UINT nID) {
    // The stored point is in screen coordinates, as InsertFromContextMenu expects, and converts it
    // for the tree.
    m_tree.InsertFromContextMenu(nID, m_contextPoint);
}
