/*
 * Builds a tree of actions from a flat list of item views and keeps one chosen name. Fill drops
 * the old root and the name index, then inserts the items one by one; each looks up its parent and
 * predecessor among the items already inserted, so a parent has to precede its children in the
 * list. A selection change passes OnSelChanging, which can refuse it, and then OnSelChanged, which
 * updates m_strChosenDestination before it tells the ancestors. The left-button handlers keep
 * presses outside the area from DestinationPressArea away from the base class.
 */
#include "studio/controls/trees/destination_tree_ctrl.h"

#include <algorithm>
#include <utility>

#include "model/file_action.h"
#include "model/jump_actions.h"
#include "model/transaction_actions.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/dialog_layout.h"

namespace corvane::controls {

int ActionCodeImage(int actionType) {
    const corvane::editors::ActionKindRow* row = corvane::editors::FindActionKindRow(actionType);
    return row != nullptr ? row->treeImage : 0;
}

// A null specification, or one of another class than the type calls for, makes the dynamic_cast
// yield null, and the image then comes from the type's table row. A commit gives 16 and any other
// End Transaction 18, but with a null specification the same type gets whatever ActionCodeImage
// returns.
int ActionItemImage(int actionType, TQuerySpecification* specification) {
    switch (actionType) {
        case corvane::editors::kActionEndTransaction:
            if (auto* end = dynamic_cast<TTransCloseSpecification*>(specification))
                return end->IsCommit() ? 16 : 18;
            break;
        case corvane::editors::kActionFile:
            if (auto* file = dynamic_cast<TFileQuerySpecification*>(specification)) {
                switch (file->GetMode()) {
                    case TFileQuerySpecification::kModeRead:
                        return 26;
                    case TFileQuerySpecification::kModeOverwrite:
                    case TFileQuerySpecification::kModeAppend:
                    case TFileQuerySpecification::kModeExclusive:
                        return 28;
                    case TFileQuerySpecification::kModeDelete:
                        return 30;
                    default:
                        break;
                }
            }
            break;
        case corvane::editors::kActionBranch:
            if (auto* branch = dynamic_cast<TBranchSpecification*>(specification);
                branch != nullptr && branch->GetIsReturn())
                return 68;
            break;
        default:
            break;
    }
    return ActionCodeImage(actionType);
}

// With icon.left 40, label.right 120 and children, left is 25: a choosable item takes presses from
// x 25 up to 120, an unchoosable one from 25 up to 35. The empty rectangle returned at the end
// contains no point, so PressCounts refuses every press on such an item.
CRect DestinationPressArea(const CRect& icon, const CRect& label, bool hasChildren,
                           bool choosable) {
    const int left = icon.left - (hasChildren ? 15 : 0);
    if (choosable)
        return CRect(left, label.top, label.right, label.bottom);
    if (hasChildren)
        return CRect(left, label.top, left + 10, label.bottom);
    return CRect(0, 0, 0, 0);
}

}  // namespace corvane::controls

namespace {

// Keys have to be made here for both storing and looking up; a name used unconverted would miss
// its entry as soon as it holds a capital.
std::string NameKey(const CString& name) {
    CString lower = name;
    lower.MakeLower();
    return std::string(static_cast<LPCSTR>(lower));
}

}  // namespace

IMPLEMENT_DYNAMIC(CDestinationTreeCtrl, CDragTreeCtrl)

BEGIN_MESSAGE_MAP(CDestinationTreeCtrl, CDragTreeCtrl)
ON_NOTIFY_REFLECT(TVN_SELCHANGING, &CDestinationTreeCtrl::OnSelChanging)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, &CDestinationTreeCtrl::OnSelChanged)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CDestinationTreeCtrl::CDestinationTreeCtrl() {
    m_dwFlags &= ~static_cast<DWORD>(0x6);
}

CDestinationTreeCtrl::~CDestinationTreeCtrl() = default;

void CDestinationTreeCtrl::InitImages() {
    corvane::controls::RegisterTreeResources();
    // The strip is created on the first successful call only. A later call still refreshes the
    // background from the current system colour and attaches the list again.
    if (m_actionImages.GetSafeHandle() == nullptr &&
        !m_actionImages.Create(corvane::controls::IDB_ACTION_IMAGES, 16, 0, RGB(128, 0, 128)))
        return;
    m_actionImages.SetBkColor(::GetSysColor(COLOR_WINDOW));
    SetImageList(&m_actionImages, TVSIL_NORMAL);
}

// Null is refused first, so callers can pass GetFocusedItem() straight in when there is no caret.
BOOL CDestinationTreeCtrl::IsChoosable(HTREEITEM hItem) const {
    return hItem != nullptr && hItem != m_hRoot && !IsItemDisabled(hItem);
}

// Sends no WM_ACTIONMODIFIED itself; callers that act for the user send it afterwards. The name
// has to go along with the caret, because GetSelectedDestination falls back on it.
void CDestinationTreeCtrl::ClearChoice() {
    ClearSelection(nullptr, TRUE);
    SetFocusedItem(nullptr);
    m_strChosenDestination.Empty();
}

// ---- Filling ----------------------------------------------------------------------------

void CDestinationTreeCtrl::Fill(LPCSTR lpszRootText,
                                const std::vector<const IActionItemView*>& items) {
    // The anchor is reset as well, since it may name an item of the branch just deleted.
    if (m_hRoot != nullptr) {
        DeleteItemKeepSelection(m_hRoot);
        SetAnchorItem(nullptr);
    }
    // The handles in the index belong to the deleted items, so it must be empty before
    // AddActionItem looks up the first parent.
    m_nameIndex.clear();
    m_hRoot = InsertItem(lpszRootText != nullptr ? lpszRootText : "", 0, 1, TVI_ROOT, TVI_LAST);
    ModifyTreeCtrlStyle(TVXS_WORDWRAP | TVXS_MULTISEL, 0, FALSE);
    // List order matters: if B names A as its parent but comes before A, it lands under the root
    // and is not moved when A arrives.
    for (const IActionItemView* item : items) {
        if (item != nullptr)
            AddActionItem(*item);
    }
    // The toggle would close a root that is already open, as it can be after InsertActionItem has
    // expanded the way to the excluded item; hence the IsExpanded test.
    if (!items.empty() && m_hRoot != nullptr && !IsExpanded(m_hRoot))
        Expand(m_hRoot, TVE_TOGGLE);
    RefreshRows();
    Invalidate(TRUE);
    // Because the choice is dropped at the end, an owner that wants one preset has to call
    // SelectDestination after Fill.
    ClearChoice();
}

// The handles stored under a name are in insertion order, which can differ from tree order, so
// they answer directly only when there is just one. Code that deletes or renames a single item has
// to keep the index in step.
HTREEITEM CDestinationTreeCtrl::FindByName(const CString& name) const {
    const auto found = m_nameIndex.find(NameKey(name));
    if (found == m_nameIndex.end() || found->second.empty())
        return nullptr;
    if (found->second.size() == 1)
        return found->second.front();
    // Several carry the name: the first in tree order wins, as a walk would find it.
    HTREEITEM first = nullptr;
    FindItemByText(m_hRoot, name, &first);
    return first;
}

HTREEITEM CDestinationTreeCtrl::AddActionItem(const IActionItemView& item) {
    HTREEITEM parent = m_hRoot;
    if (const CString parentName = item.GetParentName(); !parentName.IsEmpty()) {
        if (HTREEITEM named = FindByName(parentName); named != nullptr)
            parent = named;
    }
    // An empty or unknown previous name leaves TVI_LAST, so the item is appended to its parent's
    // children.
    HTREEITEM after = TVI_LAST;
    if (const CString previous = item.GetPreviousName(); !previous.IsEmpty()) {
        const auto found = m_nameIndex.find(NameKey(previous));
        if (found != m_nameIndex.end()) {
            const auto& candidates = found->second;
            // The same name can occur under other parents; a handle from there would be no sibling
            // to insert after.
            const auto under = [&](HTREEITEM h) { return GetParentItem(h) == parent; };
            const auto count = std::count_if(candidates.begin(), candidates.end(), under);
            if (count == 1) {
                after = *std::find_if(candidates.begin(), candidates.end(), under);
            } else if (count > 1) {
                // Several siblings share the name, so the first in tree order is taken. Inserting
                // directly after the named sibling also means that if B and then C both name A,
                // the result is A, C, B.
                for (HTREEITEM h = GetChildItem(parent); h != nullptr; h = GetNextSiblingItem(h)) {
                    if (GetItemText(h).CompareNoCase(previous) == 0) {
                        after = h;
                        break;
                    }
                }
            }
        }
    }
    return InsertActionItem(item, parent, after);
}

HTREEITEM CDestinationTreeCtrl::InsertActionItem(const IActionItemView& item, HTREEITEM hParent,
                                                 HTREEITEM hAfter) {
    const CString name = item.GetItemName();
    const int image =
        corvane::controls::ActionItemImage(item.GetActionType(), item.GetSpecification());
    const HTREEITEM inserted = InsertItem(name, image, image, hParent, hAfter);
    if (inserted == nullptr)
        return nullptr;
    // Only items that were really inserted are indexed, so a lookup does not return a null handle.
    m_nameIndex[NameKey(name)].push_back(inserted);
    // The test runs at insertion, so a change of m_strExclusionName takes effect with the next
    // Fill. Expansion starts at the parent: the disabled item comes into view but its own children
    // stay folded.
    if (!m_strExclusionName.IsEmpty() && name.CompareNoCase(m_strExclusionName) == 0) {
        DisableItem(inserted, TRUE);
        ExpandToItem(GetParentItem(inserted));
    }
    return inserted;
}

void CDestinationTreeCtrl::FindItemByText(HTREEITEM hStart, LPCSTR lpszName,
                                          HTREEITEM* phFound) const {
    // The caller must set *phFound to null first, or the search returns at once.
    if (phFound == nullptr || *phFound != nullptr || lpszName == nullptr)
        return;
    // Depth first without recursion: a deep tree must not exhaust the stack.
    std::vector<HTREEITEM> pending;
    for (HTREEITEM h = GetChildItem(hStart); h != nullptr; h = GetNextSiblingItem(h))
        pending.push_back(h);
    // The stack is popped from the back, so children A, B, C are stored as C, B, A to be visited
    // in tree order.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const HTREEITEM item = pending.back();
        pending.pop_back();
        if (GetItemText(item).CompareNoCase(lpszName) == 0) {
            *phFound = item;
            return;
        }
        // Only the newly pushed tail is reversed. With C, B waiting and A's children A1, A2
        // pushed, the stack becomes C, B, A2, A1, so A1 comes next and B only after A's whole
        // branch.
        const size_t mark = pending.size();
        for (HTREEITEM h = GetChildItem(item); h != nullptr; h = GetNextSiblingItem(h))
            pending.push_back(h);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
}

void CDestinationTreeCtrl::ExpandToItem(HTREEITEM hItem) {
    std::vector<HTREEITEM> way;
    for (HTREEITEM h = hItem; h != nullptr && !IsExpanded(h); h = GetParentItem(h))
        way.push_back(h);
    // The collected items run from the inside out, so walking them backwards opens the outermost
    // one first.
    for (auto it = way.rbegin(); it != way.rend(); ++it)
        Expand(*it, TVE_EXPAND);
}

// ---- Choosing ---------------------------------------------------------------------------

CString CDestinationTreeCtrl::GetSelectedDestination() const {
    const HTREEITEM caret = GetFocusedItem();
    CString text;
    if (IsChoosable(caret))
        text = GetItemText(caret);
    if (text.IsEmpty())
        text = m_strChosenDestination;
    return text;
}

BOOL CDestinationTreeCtrl::SelectDestination(LPCSTR lpszName) {
    if (lpszName == nullptr || *lpszName == '\0') {
        ClearChoice();
        return FALSE;
    }
    HTREEITEM found = nullptr;
    FindItemByText(m_hRoot, lpszName, &found);
    // This return comes before anything is touched, so an unknown name leaves selection and stored
    // name as they were.
    if (found == nullptr)
        return FALSE;
    ExpandToItem(GetParentItem(found));
    EnsureVisible(found);
    ClearSelection(nullptr, TRUE);
    SelectItem(found, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    // Assigned after SelectItem, so the caller's spelling stands in the member even if a selection
    // notification stored the item's text in between.
    m_strChosenDestination = lpszName;
    return TRUE;
}

// A nonzero result vetoes the change, so the ancestors' answer is inverted: no consent, 0, becomes
// 1.
void CDestinationTreeCtrl::OnSelChanging(NMHDR*, LRESULT* pResult) {
    *pResult = SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) != 0 ? 0 : 1;
}

// Moving to the root or a disabled item clears the choice, and that is announced too. The message
// goes out last so that a handler calling GetSelectedDestination reads the new state.
void CDestinationTreeCtrl::OnSelChanged(NMHDR*, LRESULT* pResult) {
    const HTREEITEM caret = GetFocusedItem();
    if (IsChoosable(caret))
        m_strChosenDestination = GetItemText(caret);
    else
        ClearChoice();
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    *pResult = 0;
}

// ---- Mouse ------------------------------------------------------------------------------

BOOL CDestinationTreeCtrl::PressCounts(CPoint point, HTREEITEM* phItem) const {
    const HTREEITEM item = HitTest(point, nullptr, nullptr);
    // Set before the area test, so the caller learns the item even when the press does not count.
    if (phItem != nullptr)
        *phItem = item;
    if (item == nullptr)
        return FALSE;
    CRect icon;
    CRect label;
    if (!GetItemRect(item, TVXIR_ICON, &icon) || !GetItemRect(item, TVXIR_LABEL, &label))
        return FALSE;
    const CRect area = corvane::controls::DestinationPressArea(
        icon, label, GetChildItem(item) != nullptr, IsChoosable(item) != FALSE);
    return area.PtInRect(point);
}

void CDestinationTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    // Set even for a press that is then ignored; OnLButtonUp tests its own point and uses this
    // flag only to drop a release whose press went elsewhere.
    m_bPressSeen = TRUE;
    HTREEITEM item = nullptr;
    if (!PressCounts(point, &item))
        return;
    // Has to be read before the base class handles the press, which can move the caret onto the
    // item.
    m_bPressedOnCaret = item == GetFocusedItem();
    CDragTreeCtrl::OnLButtonDown(nFlags, point);
}

void CDestinationTreeCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    const BOOL seen = m_bPressSeen;
    m_bPressSeen = FALSE;
    if (!seen || !PressCounts(point, nullptr))
        return;
    CDragTreeCtrl::OnLButtonUp(nFlags, point);
    // The base handler sends messages to other windows, and one of them may have destroyed this
    // tree.
    if (!::IsWindow(GetSafeHwnd()))
        return;
    // Ctrl+click on the chosen action takes the choice back, as a change of its own.
    if (m_bPressedOnCaret && (nFlags & MK_CONTROL) != 0 && GetFocusedItem() != nullptr &&
        SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) != 0) {
        // Cleared before the announcement, so a handler that asks for the destination gets an
        // empty string.
        ClearChoice();
        SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    }
    m_bPressedOnCaret = FALSE;
}

void CDestinationTreeCtrl::OnRButtonUp(UINT nFlags, CPoint point) {
    if (FindParentActionWindow(this) != nullptr) {
        if (auto* host = dynamic_cast<IDestinationTreeHost*>(GetParent())) {
            CPoint screen = point;
            ClientToScreen(&screen);
            host->ShowContextMenu(screen.x, screen.y, 0);
        }
    }
    // A menu command can close the window, hence the test. The base handler runs after the menu,
    // so its clearing of the selection over empty space comes after it too.
    if (::IsWindow(GetSafeHwnd()))
        CDragTreeCtrl::OnRButtonUp(nFlags, point);
}
