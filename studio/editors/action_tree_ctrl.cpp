/*
 * Shows the actions of a file as a tree, in a main form with five columns and a one-column form
 * for the markup pane. Each entry's data is a pointer to its item, and the item points back to its
 * entry in tree 1 or tree 2, so either can be found from the other. Loading fills the tree from
 * the item list, and a sync rebuilds the list and the items' links from the tree. Changes first
 * ask the windows above for permission. Deleted items are kept for undo until the next step
 * empties them.
 */
#include "studio/editors/action_tree_ctrl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/action_kind.h"
#include "model/block_actions.h"
#include "model/jump_actions.h"
#include "model/object_actions.h"
#include "model/query_specification.h"
#include "model/source_specification.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/splitter_wnd.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_res.h"
#include "platform/win32/images.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/tree_view_control.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/controls/trees/destination_tree_ctrl.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/core/action_factory.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/editor_table.h"
#include "studio/editors/editors_resources.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/result_html_views.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/html_pages.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/shell/core/window_messages.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/item_view.h"

using corvane::editors::CellSource;
using corvane::editors::TreeEntry;

IMPLEMENT_DYNAMIC(CActionTreeCtrl, CDragTreeCtrl)

BEGIN_MESSAGE_MAP(CActionTreeCtrl, CDragTreeCtrl)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_NOTIFY_REFLECT(LVN_GETDISPINFO, &CActionTreeCtrl::OnGetCellText)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, &CActionTreeCtrl::OnItemExpanded)
ON_MESSAGE(BroadcastMessage, &CActionTreeCtrl::OnBroadcast)
ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, &CActionTreeCtrl::OnNeedTipText)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CActionTreeCtrl::OnQueryDropTarget)
ON_MESSAGE(WM_DRAGDROP_OVER, &CActionTreeCtrl::OnDropTargetOver)
ON_MESSAGE(WM_DRAGDROP_LEAVE, &CActionTreeCtrl::OnDropTargetLeave)
ON_MESSAGE(WM_DROPACTIONS, &CActionTreeCtrl::OnDropActions)
ON_MESSAGE(WM_ITEMVIEW_DROPNODES, &CActionTreeCtrl::OnDropObjects)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

namespace {

constexpr int kColumnCount = 5;
constexpr const char* kColumnTitles[kColumnCount] = {" Action", " Attributes", " Details",
                                                     " Object / Data Source", " Comments"};
constexpr int kMarkWidth = 16;
// Where the text of the Object / Data Source column starts, after its icon.
constexpr int kIconTextOffset = 17;

// The zero ends the list for RegisterCodes.
constexpr UINT kTreeBroadcasts[] = {kBroadcastActionEditor1101,        kBroadcastActionEditor1102,
                                    kBroadcastActionPropertiesChanged, kBroadcastDebugFlagToggled,
                                    kBroadcastActionWrittenBack,       0};

constexpr char kBuilderGroupQuestion[] =
    "The actions in the builder group have been modified. Are you sure you want to replace the "
    "actions in the builder group and lose your changes?";

// The pages of the output marks, in the order they are drawn.
constexpr int kMarkPageKinds[3] = {kHtmlPageResults, kHtmlPageNoResults, kHtmlPageError};
// Runs parallel to kMarkPageKinds: one index, the mark that was hit, picks the flag to test and
// the page to open.
constexpr WORD kMarkFlags[3] = {kOutputResults, kOutputNoResults, kOutputError};
constexpr int kAttributesColumn = 1;
constexpr int kDataSourceColumn = 3;

void BroadcastItem(UINT code, CActionItem* pItem) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, reinterpret_cast<LPARAM>(pItem), FALSE);
}

}  // namespace

CActionTreeCtrl::CActionTreeCtrl() {
    // A drag that starts here carries actions.
    m_dwDragData = 1;
}

HWND CActionTreeCtrl::GetClassFileView() {
    // By name: the tree is linked into programs that lack the class-file view.
    return NearestAncestorOfClass(CRuntimeClass::FromName("CZCFView"));
}

// The main tree deletes the file item, while a pane's tree only borrows it. That is why the pane
// takes back its pointers and leaves the item alone.
CActionTreeCtrl::~CActionTreeCtrl() {
    // A markup pane's tree may go before the file's actions window: the items it showed must not
    // keep pointing at it.
    if (m_bPaneMode && m_pItemList != nullptr) {
        for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
            auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
            // The item may be shown by another pane's tree by now, whose links must stay.
            if (pItem->GetTree(2) == this) {
                pItem->SetTree(2, nullptr);
                pItem->SetTreeEntry(2, nullptr);
            }
        }
        if (m_pFileItem != nullptr && m_pFileItem->GetTree(2) == this) {
            m_pFileItem->SetTree(2, nullptr);
            m_pFileItem->SetTreeEntry(2, nullptr);
        }
    }
    delete m_pRenameEditor;
    EmptyDeletedItems();
    if (!m_bPaneMode)
        delete m_pFileItem;
}

// --- Set-up -------------------------------------------------------------------------------

void CActionTreeCtrl::CreateImageLists() {
    // Can be called again: a list that exists is not made anew, and the part that needs a window
    // is done once there is one.
    corvane::controls::RegisterTreeResources();
    corvane::editors::RegisterEditorsResources();
    if (m_actionImages.GetSafeHandle() == nullptr)
        m_actionImages.Create(corvane::controls::IDB_ACTION_IMAGES, 16, 0, RGB(128, 0, 128));
    if (m_markImages.GetSafeHandle() == nullptr &&
        m_markImages.Create(corvane::editors::IDB_ACTION_MARKS, 16, 0, RGB(255, 255, 255))) {
        CImageList sources;
        if (sources.Create(corvane::editors::IDB_DATA_SOURCE_ICONS, 16, 0, RGB(255, 255, 255))) {
            // The data source icons are appended behind the marks. Their first index is kept here,
            // and DrawCell adds 0, 1 or 3 to it.
            m_nMarkImageBase = m_markImages.GetImageCount();
            for (int i = 0; i < sources.GetImageCount(); ++i) {
                if (HICON hIcon = sources.ExtractIcon(i)) {
                    // The image list copies the picture, so the icon is still ours to destroy.
                    m_markImages.Add(hIcon);
                    ::DestroyIcon(hIcon);
                }
            }
        }
    }
    if (GetSafeHwnd() != nullptr && m_actionImages.GetSafeHandle() != nullptr) {
        m_actionImages.SetBkColor(::GetSysColor(COLOR_WINDOW));
        SetImageList(&m_actionImages, TVSIL_NORMAL);
    }
}

// The columns must exist before the file entry goes in, and the file entry before its item can be
// tied to it. The pane form makes no item of its own and uses the one from SetFileItem.
void CActionTreeCtrl::Initialize(LPCSTR lpszFileName) {
    ModifyTreeCtrlStyle(0, TVXS_MULTISEL | TVXS_OWNERDRAW | TVXS_COLUMNHEADER, FALSE);
    SetupColumns();
    m_hFileEntry =
        InsertItem(lpszFileName != nullptr ? lpszFileName : "", 0, 1, TVI_ROOT, TVI_LAST);
    if (!m_bPaneMode) {
        delete m_pFileItem;
        m_pFileItem =
            CreateActionItem(corvane::editors::kActionRoot,
                             lpszFileName != nullptr && *lpszFileName ? lpszFileName : "File");
    }
    if (m_pFileItem != nullptr && m_hFileEntry != nullptr) {
        SetItemData(m_hFileEntry, reinterpret_cast<DWORD_PTR>(m_pFileItem));
        m_pFileItem->SetTree(TreeIndex(), this);
        m_pFileItem->SetTreeEntry(TreeIndex(), m_hFileEntry);
    }
    Invalidate(TRUE);
    EnableToolTips(TRUE);
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, kTreeBroadcasts);
}

// Works before or after Initialize. Whichever of the two comes second finds both the item and the
// entry and ties them together.
void CActionTreeCtrl::SetFileItem(CActionItem* pItem) {
    m_pFileItem = pItem;
    if (m_pFileItem != nullptr && m_hFileEntry != nullptr && GetSafeHwnd() != nullptr) {
        SetItemData(m_hFileEntry, reinterpret_cast<DWORD_PTR>(m_pFileItem));
        m_pFileItem->SetTree(TreeIndex(), this);
        m_pFileItem->SetTreeEntry(TreeIndex(), m_hFileEntry);
    }
}

void CActionTreeCtrl::SetupColumns() {
    if (GetSafeHwnd() == nullptr)
        return;
    // Deletes from the right so that the remaining indexes stay valid. Column 0 is kept and just
    // given its new width.
    while (GetColumnCount() > 1)
        DeleteColumn(GetColumnCount() - 1);
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    if (m_bPaneMode) {
        if (GetColumnCount() == 0)
            InsertColumn(0, kColumnTitles[0], LVCFMT_LEFT, width);
        SetColumnWidth(0, width);
    } else {
        const corvane::editors::ColumnWidths widths =
            corvane::editors::InitialColumnWidths(width, 0);
        if (GetColumnCount() == 0)
            InsertColumn(0, kColumnTitles[0], LVCFMT_LEFT, widths.width[0]);
        SetColumnWidth(0, widths.width[0]);
        for (int i = 1; i < kColumnCount; ++i)
            InsertColumn(i, kColumnTitles[i], LVCFMT_LEFT, widths.width[i]);
    }
    // The next ResizeColumns scales from this width.
    m_nPreviousWidth = width;
}

// Passes on the widths as they are now, so columns the user has dragged are the starting point and
// not the initial layout.
void CActionTreeCtrl::ResizeColumns() {
    if (GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    if (m_bPaneMode || GetColumnCount() < kColumnCount) {
        SetColumnWidth(0, width);
        m_nPreviousWidth = width;
        return;
    }
    corvane::editors::ColumnWidths previous;
    for (int i = 0; i < kColumnCount; ++i)
        previous.width[i] = GetColumnWidth(i);
    // The scroll bar takes its width only when the rows are taller than the client area.
    int scrollBar = 0;
    if (GetCount() > 1) {
        CRect row;
        if (HTREEITEM hFirst = GetRootItem();
            hFirst != nullptr && GetItemRect(hFirst, &row, FALSE) &&
            static_cast<int>(GetCount()) * row.Height() > client.Height())
            scrollBar = ::GetSystemMetrics(SM_CXVSCROLL);
    }
    const corvane::editors::ColumnWidths widths = corvane::editors::ResizeColumnWidths(
        previous, m_nPreviousWidth > 0 ? m_nPreviousWidth : width, width, scrollBar);
    for (int i = 0; i < kColumnCount; ++i)
        SetColumnWidth(i, std::max(0, widths.width[i]));
    m_nPreviousWidth = width;
}

// Fills by one of two paths with the same outcome: one bulk insertion when no handler wants to see
// TVM_INSERTITEM, else entry by entry. Both collect the actions to open and open them afterwards.
void CActionTreeCtrl::FillFromItemList() {
    if (m_pItemList == nullptr || m_hFileEntry == nullptr)
        return;
    // The list holds parents before their children, so one pass finds every parent. The keys
    // are the items' own names, which the fill leaves as they are.
    std::unordered_map<std::string_view, HTREEITEM> entries;
    entries.reserve(static_cast<size_t>(m_pItemList->GetCount()));
    std::vector<CActionItem*> expanded;
    SetRedraw(FALSE);
    if (ReadsDirectly(TVM_INSERTITEM)) {
        // Every entry in one insertion of rows, each last under its parent as below; the
        // entries' own links are left as the file has them.
        std::unordered_map<std::string_view, int> placed;
        placed.reserve(static_cast<size_t>(m_pItemList->GetCount()));
        std::vector<CActionItem*> items;
        std::vector<int> parents;
        items.reserve(static_cast<size_t>(m_pItemList->GetCount()));
        parents.reserve(items.capacity());
        for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
            auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
            // -1 means directly under the file entry. A parent link that matches no earlier item
            // ends up there too, so the action is still shown.
            int parent = -1;
            if (const CString& link = pItem->GetParentLink(); !link.IsEmpty()) {
                const auto found =
                    placed.find(std::string_view(link.GetString(), link.GetLength()));
                if (found != placed.end())
                    parent = found->second;
            }
            const CString& name = pItem->GetName();
            // The item's index is its position in the vectors, so it is taken before the push.
            // With two equal names emplace keeps the first, and children go under that one.
            placed.emplace(std::string_view(name.GetString(), name.GetLength()),
                           static_cast<int>(items.size()));
            items.push_back(pItem);
            parents.push_back(parent);
            TQuerySpecification* spec = pItem->GetSpecification();
            if (spec != nullptr && spec->GetExpanded())
                expanded.push_back(pItem);
        }
        InsertBranchEntries(items, parents, m_hFileEntry, TVI_LAST, false);
    }
    // Starts at null when the bulk insertion above has done the work, so nothing is inserted
    // twice.
    for (POSITION pos = ReadsDirectly(TVM_INSERTITEM) ? nullptr : m_pItemList->GetHeadPosition();
         pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
        HTREEITEM hParent = m_hFileEntry;
        if (!pItem->GetParentLink().IsEmpty()) {
            const CString& link = pItem->GetParentLink();
            const auto found = entries.find(std::string_view(link.GetString(), link.GetLength()));
            if (found != entries.end())
                hParent = found->second;
        }
        HTREEITEM hEntry = InsertEntry(pItem, hParent, TVI_LAST);
        const CString& name = pItem->GetName();
        entries.emplace(std::string_view(name.GetString(), name.GetLength()), hEntry);
        TQuerySpecification* spec = pItem->GetSpecification();
        if (spec != nullptr && spec->GetExpanded())
            expanded.push_back(pItem);
    }
    // The file entry is opened first, because the loop below opens an entry only under an open
    // parent.
    if (!m_pItemList->IsEmpty() && !IsExpanded(m_hFileEntry))
        Expand(m_hFileEntry, TVE_EXPAND);
    // In list order a parent is opened before its children are looked at. An action saved as open
    // inside a closed one stays closed, since opening it would make the tree show what the file
    // has hidden.
    for (CActionItem* pItem : expanded) {
        HTREEITEM hEntry = EntryOf(pItem);
        HTREEITEM hParent = hEntry != nullptr ? GetParentItem(hEntry) : nullptr;
        if (hEntry != nullptr && (hParent == nullptr || IsExpanded(hParent)))
            Expand(hEntry, TVE_EXPAND);
    }
    SetRedraw(TRUE);
    RefreshRows();
    Invalidate(TRUE);
}

// Removes the rows below the file entry but not the items behind them. Only items kept for undo
// are deleted.
void CActionTreeCtrl::ClearTree() {
    if (m_hFileEntry == nullptr)
        return;
    // The last step's actions are gone or shown anew: there is nothing to take back.
    m_undo.Reset();
    m_keptTexts.clear();
    EmptyDeletedItems();
    SetRedraw(FALSE);
    // One removal of all the rows: one at a time from the front moves every row after each.
    if (ReadsDirectly(TVM_DELETEITEM) && ReadsDirectly(TVM_GETNEXTITEM)) {
        const HTREEITEM hFirst = FirstChildOf(m_hFileEntry);
        HTREEITEM hLast = hFirst;
        for (HTREEITEM hNext = hFirst; hNext != nullptr; hNext = NextSiblingOf(hNext))
            hLast = hNext;
        // No first child means nothing to remove. If the bulk removal fails, the loop below
        // removes the rows one at a time.
        if (hFirst == nullptr || corvane::win::tree::DeleteSiblings(GetSafeHwnd(), hFirst, hLast)) {
            SetRedraw(TRUE);
            return;
        }
    }
    for (HTREEITEM hChild = GetChildItem(m_hFileEntry); hChild != nullptr;) {
        // The next sibling is fetched first: after DeleteItem the child's handle no longer leads
        // anywhere.
        HTREEITEM hNext = GetNextSiblingItem(hChild);
        DeleteItem(hChild);
        hChild = hNext;
    }
    SetRedraw(TRUE);
}

void CActionTreeCtrl::SetRootName(LPCSTR lpszName) {
    if (m_hFileEntry != nullptr)
        SetItemText(m_hFileEntry, lpszName);
    if (m_pFileItem != nullptr)
        m_pFileItem->SetName(lpszName);
}

// --- Committing ---------------------------------------------------------------------------

BOOL CActionTreeCtrl::SyncItemListWithTree() {
    // Asks with a prompt, as the links of the items are about to be rewritten. FALSE means that
    // the list was not rebuilt and may not match the tree.
    if (m_pItemList == nullptr || m_hFileEntry == nullptr || !RequestEdit(TRUE))
        return FALSE;
    // Each Edit command syncs first, and so does every retitling of the document: on a big
    // file most of them would rebuild the same list.
    if (IsSyncedStateCurrent())
        return TRUE;
    // The list holds plain pointers, so emptying it deletes no item. The entries still lead to
    // them all for the walk.
    m_pItemList->RemoveAll();
    SyncLevel(m_hFileEntry);
    // Recorded after the walk, so that the rebuilding itself does not count as a later change.
    RecordSyncedState();
    return TRUE;
}

// A change to the list, to the items or to the control each makes the recorded state stale, and so
// does another list being set.
bool CActionTreeCtrl::IsSyncedStateCurrent() const {
    return m_synced.valid && m_synced.list == m_pItemList &&
           m_synced.listStamp == m_pItemList->GetChangeStamp() &&
           m_synced.itemChanges == m_nItemChanges &&
           m_synced.treeChanges == corvane::win::tree::ChangeCount(GetSafeHwnd());
}

void CActionTreeCtrl::RecordSyncedState() {
    // The control's change count covers what the walk read only when it read the control.
    m_synced.valid = ReadsDirectly(TVM_GETITEM) && ReadsDirectly(TVM_GETNEXTITEM);
    m_synced.treeChanges = corvane::win::tree::ChangeCount(GetSafeHwnd());
    m_synced.itemChanges = m_nItemChanges;
    m_synced.list = m_pItemList;
    m_synced.listStamp = m_pItemList->GetChangeStamp();
}

// Walks the tree in pre-order, so parents come before their children in the list, as
// FillFromItemList needs. For P with children A and B the list gets P, A, B; both children link to
// P, and B has A as its preceding link.
void CActionTreeCtrl::SyncLevel(HTREEITEM hParent) {
    CActionItem* pParent = ItemOf(hParent);
    CString parentName;
    CString childrenParent;
    // Directly under the file entry the parent link is written as an empty string.
    if (hParent != m_hFileEntry && pParent != nullptr) {
        parentName = pParent->GetName();
        pParent->GetNameForChildren(childrenParent);
    }
    // Starts empty at each level, so a first child has no predecessor.
    CString preceding;
    for (HTREEITEM hChild = FirstChildOf(hParent); hChild != nullptr;
         hChild = NextSiblingOf(hChild)) {
        // An entry without an item is left out together with its branch.
        CActionItem* pItem = ItemOf(hChild);
        if (pItem == nullptr)
            continue;
        m_pItemList->AddTail(pItem);
        pItem->SetParentLink(parentName);
        // Actions at the top level keep the parent name they have.
        if (hParent != m_hFileEntry)
            pItem->SetParentName(childrenParent);
        pItem->SetPrecedingLink(preceding);
        preceding = pItem->GetName();
        SyncLevel(hChild);
    }
}

// Copies a branch into plain entries for the model functions. Children are held by address inside
// the store, so the caller must reserve room for all of them beforehand; a growing vector would
// move them and leave the pointers dangling.
void CActionTreeCtrl::BuildEntryTree(HTREEITEM hEntry, TreeEntry& entry,
                                     std::vector<TreeEntry>& store) {
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem != nullptr) {
        entry.type = pItem->GetType();
        entry.name = pItem->GetName();
        entry.spec = pItem->GetSpecification();
        for (int i = 0; i < pItem->GetContainerCount(); ++i)
            entry.containers.push_back(pItem->GetContainerAt(i));
    }
    for (HTREEITEM hChild = FirstChildOf(hEntry); hChild != nullptr;
         hChild = NextSiblingOf(hChild)) {
        store.emplace_back();
        TreeEntry& child = store.back();
        entry.children.push_back(&child);
        BuildEntryTree(hChild, child, store);
    }
}

// Builds the same picture of the tree as CollectSpecifications but only counts, so the recorded
// sync stays good.
int CActionTreeCtrl::CountSpecifications() {
    if (m_hFileEntry == nullptr)
        return 0;
    std::vector<TreeEntry> store;
    store.reserve(GetCount() + 1);
    TreeEntry root;
    BuildEntryTree(m_hFileEntry, root, store);
    return corvane::editors::CountSpecifications(root);
}

std::vector<TQuerySpecification*> CActionTreeCtrl::CollectSpecifications() {
    if (m_hFileEntry == nullptr)
        return {};
    // Reserved up front: the entries point at each other inside the store.
    std::vector<TreeEntry> store;
    store.reserve(GetCount() + 1);
    TreeEntry root;
    BuildEntryTree(m_hFileEntry, root, store);
    // The specifications' parent names become the file's, which the next sync renews.
    NoteItemChanged();
    return corvane::editors::CollectSpecifications(root);
}

// --- New actions --------------------------------------------------------------------------

TQuerySpecification* CActionTreeCtrl::CreateSpecification(int actionType) {
    return corvane::editors::CreateSpecification(actionType);
}

// Returns null without a proposed name or when no free one is found. The new item is not yet in
// the tree or the list; InsertEntry places it.
CActionItem* CActionTreeCtrl::CreateActionItem(int actionType, LPCSTR lpszProposedName) {
    if (lpszProposedName == nullptr || *lpszProposedName == '\0')
        return nullptr;
    const CString name = MakeUniqueName(lpszProposedName);
    if (name.IsEmpty())
        return nullptr;  // no free name left
    auto* pItem = new CActionItem(actionType, name);
    // Its editor writes the defaults of a new action instead of reading the empty one.
    pItem->SetNewItem(TRUE);
    if (TQuerySpecification* spec = CreateSpecification(actionType)) {
        // The specification takes the item's name, which may differ from the proposed one because
        // it was made unique.
        spec->SetName(CText(pItem->GetName().GetString()));
        pItem->SetSpecification(spec);
    }
    AddContainerMarkers(pItem);
    GiveClassFileMethodName(pItem);
    return pItem;
}

// Compares with the item list, not the tree, and ignores case, so "Search1" and "search1" count as
// the same name. Without a list every name is free.
BOOL CActionTreeCtrl::IsNameTaken(const CString& name) const {
    if (m_pItemList == nullptr)
        return FALSE;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
        const auto* pItem = static_cast<const CActionItem*>(m_pItemList->GetNext(pos));
        if (pItem->GetName().CompareNoCase(name) == 0)
            return TRUE;
    }
    return FALSE;
}

CString CActionTreeCtrl::MakeUniqueName(LPCSTR lpszProposed) const {
    return corvane::editors::MakeUniqueName(
        lpszProposed, [this](const CString& name) { return IsNameTaken(name) != FALSE; });
}

// The counter belongs to the tree and runs on from item to item, so a new action's markers get
// numbers not handed out before by this tree.
void CActionTreeCtrl::AddContainerMarkers(CActionItem* pItem) {
    if (pItem == nullptr)
        return;
    const int markers = corvane::editors::ContainerMarkerCount(pItem->GetType());
    for (int i = 0; i < markers; ++i) {
        auto* pMarker = new TContainerSpecification;
        pMarker->SetName(
            CText(corvane::editors::ContainerMarkerName(++m_nContainerCounter).GetString()));
        // The markers are tied to the action by its name, so the item must have its final name
        // before this call.
        pMarker->SetParentName(CText(pItem->GetName().GetString()));
        pItem->AddContainer(pMarker);
    }
}

int CActionTreeCtrl::EntryImage(CActionItem* pItem) const {
    if (pItem == nullptr || pItem->GetType() == corvane::editors::kActionRoot)
        return 0;
    return corvane::controls::ActionItemImage(pItem->GetType(), pItem->GetSpecification());
}

// Writes the item's links from its place in the tree, inserts the row, and stores row and tree in
// the item. m_bBusy stays set for the whole time, while item and row do not yet agree.
HTREEITEM CActionTreeCtrl::InsertEntry(CActionItem* pItem, HTREEITEM hParent, HTREEITEM hAfter) {
    if (pItem == nullptr || hParent == nullptr)
        return nullptr;
    m_bBusy = TRUE;
    CActionItem* pParent = hParent != m_hFileEntry ? ItemOf(hParent) : nullptr;
    pItem->SetParentLink(pParent != nullptr ? pParent->GetName().GetString() : "");
    // TVI_FIRST and TVI_LAST are special values and not entries, so they must not be looked up.
    // The preceding link is then left as it was.
    if (hAfter != TVI_FIRST && hAfter != TVI_LAST && hAfter != nullptr) {
        if (CActionItem* pBefore = ItemOf(hAfter))
            pItem->SetPrecedingLink(pBefore->GetName());
    }
    const int image = EntryImage(pItem);
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = hAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    // The control copies the text during the insertion, so lending it the item's own buffer is
    // enough.
    insert.item.pszText = const_cast<LPSTR>(pItem->GetName().GetString());
    insert.item.iImage = image;
    // The picture for a selected entry directly follows the normal one in the image list.
    insert.item.iSelectedImage = image + 1;
    // This is the pointer that ItemOf reads back.
    insert.item.lParam = reinterpret_cast<LPARAM>(pItem);
    // Filling a method of thousands of actions takes no message round trip per entry.
    HTREEITEM hEntry = ReadsDirectly(TVM_INSERTITEM)
                           ? corvane::win::tree::InsertItem(GetSafeHwnd(), &insert)
                           : InsertItem(&insert);
    pItem->SetTreeEntry(TreeIndex(), hEntry);
    pItem->SetTree(TreeIndex(), const_cast<CActionTreeCtrl*>(this));
    m_bBusy = FALSE;
    return hEntry;
}

// parents[i] is the index of an earlier item, or negative for directly under hParent. With items
// A, B, C and parents -1, 0, -1, A and C become neighbours under hParent and B goes under A.
std::vector<HTREEITEM> CActionTreeCtrl::InsertEntries(const std::vector<CActionItem*>& items,
                                                      const std::vector<int>& parents,
                                                      HTREEITEM hParent, HTREEITEM hAfter) {
    std::vector<HTREEITEM> entries;
    entries.reserve(items.size());
    if (!ReadsDirectly(TVM_INSERTITEM) || hParent == nullptr || parents.size() != items.size()) {
        for (size_t i = 0; i < items.size(); ++i) {
            const bool top = parents[i] < 0;
            HTREEITEM hEntry =
                InsertEntry(items[i], top ? hParent : entries[static_cast<size_t>(parents[i])],
                            top ? hAfter : TVI_LAST);
            // The next top item goes behind this one. If hAfter stayed as it was, the items would
            // come out in reverse order.
            if (top)
                hAfter = hEntry;
            entries.push_back(hEntry);
        }
        return entries;
    }
    return InsertBranchEntries(items, parents, hParent, hAfter, true);
}

// The bulk form of InsertEntry: all links are set first, then the rows go in with one call.
// Without bLinkPreceding the preceding links stay as loaded from the file.
std::vector<HTREEITEM> CActionTreeCtrl::InsertBranchEntries(const std::vector<CActionItem*>& items,
                                                            const std::vector<int>& parents,
                                                            HTREEITEM hParent, HTREEITEM hAfter,
                                                            bool bLinkPreceding) {
    std::vector<HTREEITEM> entries;
    // The links InsertEntry gives each, then every entry in one insertion of rows.
    m_bBusy = TRUE;
    // The file item does not count as a parent, so top-level actions get an empty parent link.
    CActionItem* pParent = hParent != m_hFileEntry ? ItemOf(hParent) : nullptr;
    const CActionItem* pBefore =
        hAfter != TVI_FIRST && hAfter != TVI_LAST && hAfter != nullptr ? ItemOf(hAfter) : nullptr;
    std::vector<TVITEM> fields(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        CActionItem* pItem = items[i];
        if (parents[i] < 0) {
            pItem->SetParentLink(pParent != nullptr ? pParent->GetName().GetString() : "");
            if (pBefore != nullptr && bLinkPreceding)
                pItem->SetPrecedingLink(pBefore->GetName());
            // Follows the top items only. The next one in the sequence has this item before it,
            // whatever children lie between them.
            pBefore = pItem;
        } else {
            pItem->SetParentLink(items[static_cast<size_t>(parents[i])]->GetName().GetString());
        }
        const int image = EntryImage(pItem);
        TVITEM& item = fields[i];
        item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        item.pszText = const_cast<LPSTR>(pItem->GetName().GetString());
        item.iImage = image;
        item.iSelectedImage = image + 1;
        item.lParam = reinterpret_cast<LPARAM>(pItem);
    }
    entries = corvane::win::tree::InsertBranch(GetSafeHwnd(), hParent, hAfter, fields, parents);
    // An incomplete result is not used in part: every item then gets a null entry, so none points
    // at a wrong row.
    if (entries.size() != items.size())
        entries.assign(items.size(), nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->SetTreeEntry(TreeIndex(), entries[i]);
        items[i]->SetTree(TreeIndex(), this);
    }
    m_bBusy = FALSE;
    return entries;
}

// For documents that are not class files nothing happens. A result of -1 means that there is no
// method, and the item keeps the name it has.
void CActionTreeCtrl::GiveClassFileMethodName(CActionItem* pItem) {
    CZeltaActionDocument* pDocument = GetOwnerDocument();
    if (pDocument == nullptr || !pDocument->IsZcfDocument())
        return;
    if (auto* pMethods = dynamic_cast<corvane::shell::CClassFileMethods*>(pDocument)) {
        CString method;
        if (pMethods->GetMethodName(-1, method) != -1)
            pItem->SetMethodName(method);
    }
}

// Wraps a specification that exists already, so its name is kept and the item is not marked as
// new: its editor has to read what is there. When null is returned the specification has not been
// touched.
CActionItem* CActionTreeCtrl::MakeItemForSpecification(TQuerySpecification* pSpecification) {
    if (pSpecification == nullptr || !RequestEdit(FALSE))
        return nullptr;
    auto* pItem = new CActionItem(GetActionTypeOfKind(pSpecification->GetKind()),
                                  pSpecification->GetName().GetString());
    pItem->SetSpecification(pSpecification);
    AddContainerMarkers(pItem);
    GiveClassFileMethodName(pItem);
    return pItem;
}

// --- Builder groups -------------------------------------------------------------------------

HTREEITEM CActionTreeCtrl::FindEntryByName(LPCSTR lpszName) const {
    if (m_hFileEntry == nullptr || lpszName == nullptr)
        return nullptr;
    // Pre-order below the file entry.
    for (HTREEITEM hEntry = GetChildItem(m_hFileEntry); hEntry != nullptr;) {
        if (const CActionItem* pItem = ItemOf(hEntry);
            pItem != nullptr && pItem->GetName() == lpszName)
            return hEntry;
        // Goes down if there is a child, else climbs until some ancestor has a next sibling. With
        // A holding A1 and then B, the order is A, A1, B: A1 has neither, so its parent A supplies
        // B. The climb stops at the file entry, which ends the search.
        HTREEITEM hNext = GetChildItem(hEntry);
        for (HTREEITEM hUp = hEntry; hNext == nullptr && hUp != nullptr && hUp != m_hFileEntry;
             hUp = GetParentItem(hUp))
            hNext = GetNextSiblingItem(hUp);
        hEntry = hNext;
    }
    return nullptr;
}

// FALSE leaves the group as it is: no such name, no permission to edit, or the user does not want
// to lose changes. After TRUE the old actions are kept for undo, and FillBuilderGroup can take the
// clearing and its own filling as one step.
BOOL CActionTreeCtrl::ClearBuilderGroup(LPCSTR lpszName) {
    HTREEITEM hGroup = FindEntryByName(lpszName);
    CActionItem* pGroup = ItemOf(hGroup);
    if (pGroup == nullptr || !RequestEdit(FALSE))
        return FALSE;
    // Asks only if there is something to lose. FillBuilderGroup clears the changed mark, so
    // actions just built are replaced without a question.
    if (ItemHasChildren(hGroup) && pGroup->IsChanged()) {
        CString caption;
        if (!caption.LoadString(AFX_IDS_APP_TITLE))
            caption = "Corvane Studio";
        CWnd* pMain = AfxGetMainWnd();
        if (::MessageBox(pMain != nullptr ? pMain->GetSafeHwnd() : nullptr, kBuilderGroupQuestion,
                         caption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES)
            return FALSE;
    }
    Expand(hGroup, TVE_COLLAPSE);
    // Items of an earlier deletion go now, so that the list holds just this group's actions when
    // undo puts them back.
    EmptyDeletedItems();
    m_bBusy = TRUE;
    // Undo puts the old actions back where these links say.
    std::vector<HTREEITEM> children;
    // Gathers all children before deleting any. The links are renewed while the siblings still
    // stand next to each other, and the walk does not depend on rows that are disappearing.
    for (HTREEITEM hChild = GetChildItem(hGroup); hChild != nullptr;
         hChild = GetNextSiblingItem(hChild)) {
        RenewLinks(hChild);
        children.push_back(hChild);
    }
    for (HTREEITEM hChild : children)
        DeleteEntryRecursive(hChild);
    m_bBusy = FALSE;
    // Until the built actions come, the step is the deletion.
    m_undo.SetLast(corvane::editors::kUndoDelete);
    if (CZeltaActionDocument* pDocument = GetOwnerDocument())
        pDocument->SendToActionsWindow(WM_ACTIONSCHANGED, 1, 0);
    Invalidate(TRUE);
    return TRUE;
}

// Inserts built actions under the group. Parents must come before their children in the list,
// because a parent is looked up among those already placed.
void CActionTreeCtrl::FillBuilderGroup(CPtrList& items, LPCSTR lpszName) {
    HTREEITEM hGroup = FindEntryByName(lpszName);
    CActionItem* pGroup = ItemOf(hGroup);
    if (pGroup == nullptr)
        return;
    std::unordered_map<std::string, HTREEITEM> placed;
    // One step with the clearing of the group before, else one of its own.
    const bool cleared = m_undo.Last() == corvane::editors::kUndoDelete && !m_undo.IsUndone();
    // If this is a step of its own, items kept from an earlier one could no longer be put back and
    // are deleted.
    if (!cleared)
        EmptyDeletedItems();
    ClearInsertedFlags();
    SetRedraw(FALSE);
    for (POSITION pos = items.GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(items.GetNext(pos));
        if (pItem == nullptr)
            continue;
        MarkInserted(pItem);
        HTREEITEM hParent = hGroup;
        // The parent link is read here, before InsertEntry overwrites it with the name of the
        // entry actually used. An empty or unknown link puts the action directly under the group.
        if (const auto found = placed.find(pItem->GetParentLink().GetString());
            !pItem->GetParentLink().IsEmpty() && found != placed.end())
            hParent = found->second;
        HTREEITEM hEntry = InsertEntry(pItem, hParent, TVI_LAST);
        placed.emplace(pItem->GetName().GetString(), hEntry);
        pItem->SetChanged(FALSE);
        // New names are checked against this list, so the built actions have to be in it without
        // waiting for the next sync.
        if (m_pItemList != nullptr)
            m_pItemList->AddTail(pItem);
    }
    pGroup->SetChanged(FALSE);
    Expand(hGroup, TVE_EXPAND);
    pGroup->SetExpandedState(1);
    SetRedraw(TRUE);
    // Undo of a build removes the new actions and has the cleared ones to restore; after a plain
    // drop there are none.
    m_undo.SetLast(cleared ? corvane::editors::kUndoBuild : corvane::editors::kUndoDrop);
    if (CZeltaActionDocument* pDocument = GetOwnerDocument())
        pDocument->SendToActionsWindow(WM_ACTIONSCHANGED, 1, 0);
    RefreshRows();
    Invalidate(TRUE);
}

// --- Deletion -------------------------------------------------------------------------------

void CActionTreeCtrl::DeleteEntryRecursive(HTREEITEM hEntry) {
    CActionItem* pItem = ItemOf(hEntry);
    if (hEntry == nullptr || hEntry == m_hFileEntry || pItem == nullptr ||
        m_deletedItems.Find(pItem) != nullptr)
        return;
    // Open editors write back first and are then closed, so undo brings back the latest text.
    pItem->SaveEditors();
    pItem->CloseEditors(FALSE);
    // The document must not go on naming a deleted action as the selected one.
    if (CZeltaActionDocument* pDocument = GetOwnerDocument();
        pDocument != nullptr && pDocument->GetSelectedAction() == pItem)
        pDocument->SetSelectedAction(nullptr);
    m_deletedItems.AddTail(pItem);
    if (m_pItemList != nullptr) {
        if (POSITION at = m_pItemList->Find(pItem))
            m_pItemList->RemoveAt(at);
    }
    BroadcastItem(kBroadcastDataSourceDefined, pItem);  // its data source goes out of use
    for (HTREEITEM hChild = GetChildItem(hEntry); hChild != nullptr;) {
        HTREEITEM hNext = GetNextSiblingItem(hChild);
        DeleteEntryRecursive(hChild);
        hChild = hNext;
    }
    // The entry lets go of its item before the row is removed, so a handler that runs during the
    // removal finds no item through ItemOf.
    SetItemData(hEntry, 0);
    DeleteItemKeepSelection(hEntry);
    // With these cleared, EntryOf no longer returns the removed row for this item.
    pItem->SetTreeEntry(TreeIndex(), nullptr);
    pItem->SetTree(TreeIndex(), nullptr);
}

void CActionTreeCtrl::EmptyDeletedItems() {
    DeleteKept(m_deletedItems);
}

// The list is emptied before the items are deleted, so it does not hold pointers to deleted items
// in the meantime.
void CActionTreeCtrl::DeleteKept(CPtrList& kept) {
    // At once: the documents that may point at one of them are looked at once, not per item.
    std::vector<CActionItem*> items;
    items.reserve(static_cast<size_t>(kept.GetCount()));
    while (!kept.IsEmpty())
        items.push_back(static_cast<CActionItem*>(kept.RemoveHead()));
    CActionItem::DeleteAll(items);
}

// --- Entries and their items ----------------------------------------------------------------

CActionItem* CActionTreeCtrl::ItemOf(HTREEITEM hEntry) const {
    if (hEntry == nullptr || GetSafeHwnd() == nullptr)
        return nullptr;
    return reinterpret_cast<CActionItem*>(ReadsDirectly(TVM_GETITEM)
                                              ? corvane::win::tree::ItemData(GetSafeHwnd(), hEntry)
                                              : static_cast<LPARAM>(GetItemData(hEntry)));
}

void CActionTreeCtrl::ClearEntryData(HTREEITEM hEntry) {
    if (hEntry == nullptr || GetSafeHwnd() == nullptr)
        return;
    if (ReadsDirectly(TVM_SETITEM))
        corvane::win::tree::SetItemData(GetSafeHwnd(), hEntry, 0);
    else
        SetItemData(hEntry, 0);
}

// Tells whether a message can skip the window procedure and go straight to the control's
// functions. That is right only if no message map entry handles it, because such a handler would
// be bypassed.
bool CActionTreeCtrl::ReadsDirectly(UINT message) const {
    int* known = message == TVM_GETITEM       ? &m_nReadsItem
                 : message == TVM_GETNEXTITEM ? &m_nReadsFamily
                 : message == TVM_INSERTITEM  ? &m_nReadsInsert
                 : message == TVM_SETITEM     ? &m_nReadsSetItem
                                              : nullptr;
    // A negative value means not looked up yet. For the four messages listed above the answer is
    // kept after the first search; any other is searched for each time.
    if (known != nullptr && *known >= 0)
        return *known != 0;
    const bool reaches = FindMessageEntry(GetMessageMap(), message) == nullptr;
    if (known != nullptr)
        *known = reaches ? 1 : 0;
    return reaches;
}

// This and the three functions below take the short way when ReadsDirectly allows it and otherwise
// send the message. Walks over large files call them for each entry.
HTREEITEM CActionTreeCtrl::FirstChildOf(HTREEITEM hEntry) const {
    return ReadsDirectly(TVM_GETNEXTITEM)
               ? corvane::win::tree::FamilyItem(GetSafeHwnd(), hEntry, TVGN_CHILD)
               : GetChildItem(hEntry);
}

HTREEITEM CActionTreeCtrl::NextSiblingOf(HTREEITEM hEntry) const {
    return ReadsDirectly(TVM_GETNEXTITEM)
               ? corvane::win::tree::FamilyItem(GetSafeHwnd(), hEntry, TVGN_NEXT)
               : GetNextSiblingItem(hEntry);
}

HTREEITEM CActionTreeCtrl::PrevSiblingOf(HTREEITEM hEntry) const {
    return ReadsDirectly(TVM_GETNEXTITEM)
               ? corvane::win::tree::FamilyItem(GetSafeHwnd(), hEntry, TVGN_PREVIOUS)
               : GetPrevSiblingItem(hEntry);
}

HTREEITEM CActionTreeCtrl::ParentOf(HTREEITEM hEntry) const {
    return ReadsDirectly(TVM_GETNEXTITEM)
               ? corvane::win::tree::FamilyItem(GetSafeHwnd(), hEntry, TVGN_PARENT)
               : GetParentItem(hEntry);
}

// An item can be shown in the main tree and in a pane at once. Checking the tree avoids using a
// handle that belongs to another control.
HTREEITEM CActionTreeCtrl::EntryOf(const CActionItem* pItem) const {
    return pItem != nullptr && pItem->GetTree(TreeIndex()) == this
               ? pItem->GetTreeEntry(TreeIndex())
               : nullptr;
}

// Marks what contains the entry, up to the file item, but not the entry's own item.
// ClearBuilderGroup relies on such marks to see that something inside a group was changed.
void CActionTreeCtrl::MarkAncestorsChanged(HTREEITEM hEntry) {
    if (GetSafeHwnd() == nullptr || hEntry == nullptr)
        return;
    for (HTREEITEM hParent = GetParentItem(hEntry); hParent != nullptr;
         hParent = GetParentItem(hParent)) {
        if (CActionItem* pItem = ItemOf(hParent))
            pItem->SetChanged(TRUE);
    }
}

// With several entries selected there is no single answer, hence null. With none selected it falls
// back to the focused entry and then to the file.
CActionItem* CActionTreeCtrl::GetSelectedActionItem() const {
    if (GetSafeHwnd() == nullptr || GetSelectedCount() > 1)
        return nullptr;
    HTREEITEM hEntry = GetFirstSelectedItem();
    if (hEntry == nullptr)
        hEntry = GetFocusedItem();
    if (hEntry == nullptr)
        hEntry = m_hFileEntry;
    return ItemOf(hEntry);
}

void CActionTreeCtrl::UpdateItem(CActionItem* pItem) {
    HTREEITEM hEntry = EntryOf(pItem);
    if (hEntry == nullptr || !RequestEdit(TRUE))
        return;
    RedrawItem(hEntry);
}

// Redrawing is enough, because the cells ask for their text when drawn. The document and the
// containing actions learn of the change as well.
void CActionTreeCtrl::UpdateItemTexts(HTREEITEM hEntry) {
    if (hEntry == nullptr || !RequestEdit(TRUE))
        return;
    RedrawItem(hEntry);
    SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    MarkAncestorsChanged(hEntry);
}

// Uses the type passed in and not the item's own, so the picture can be changed separately from
// the item. Both pictures are set, so a selected entry changes too.
void CActionTreeCtrl::SetTypeImage(HTREEITEM hEntry, int actionType) {
    if (hEntry == nullptr || !RequestEdit(FALSE))
        return;
    const int image = corvane::controls::ActionItemImage(
        actionType, ItemOf(hEntry) != nullptr ? ItemOf(hEntry)->GetSpecification() : nullptr);
    SetItemImage(hEntry, image, image + 1);
    RedrawItem(hEntry);
}

// Collects just what the requested column needs, as this runs for single cells while drawing;
// CellText then makes the text.
CString CActionTreeCtrl::GetCellText(CActionItem* pItem, int column) const {
    CellSource source;
    // A null item is treated like the file entry, so a row whose data was cleared can still be
    // drawn.
    if (pItem == nullptr || pItem->GetType() == corvane::editors::kActionRoot) {
        source.isRoot = true;
        source.type = corvane::editors::kActionRoot;
        source.name = m_hFileEntry != nullptr ? GetItemText(m_hFileEntry) : CString();
        source.rootComments = m_strRootComment;
        source.outputFlags = pItem != nullptr ? pItem->GetOutputFlags() : 0;
        return corvane::editors::CellText(source, column);
    }
    source.type = pItem->GetType();
    source.name = pItem->GetName();
    source.outputFlags = pItem->GetOutputFlags();
    TQuerySpecification* spec = pItem->GetSpecification();
    source.hasSpec = spec != nullptr;
    switch (column) {
        case 2:
            pItem->GetSummaryLine(source.summary);
            break;
        case 3:
            if (auto* object = dynamic_cast<TObjectSpecification*>(spec)) {
                CText name;
                object->GetObjectName(name);
                source.objectName = ToCString(name);
            }
            pItem->GetDataSourceName(source.dataSourceName);
            break;
        case 4:
            pItem->GetComments(source.comments);
            break;
        default:
            break;
    }
    return corvane::editors::CellText(source, column);
}

// The document is reached through the parent, which must be a view, so a tree placed anywhere else
// has none and callers must expect null.
CZeltaActionDocument* CActionTreeCtrl::GetOwnerDocument() const {
    if (GetSafeHwnd() == nullptr)
        return nullptr;
    auto* pView = dynamic_cast<CView*>(GetParent());
    return pView != nullptr ? dynamic_cast<CZeltaActionDocument*>(pView->GetDocument()) : nullptr;
}

// The windows above decide. No answer counts as no, and so does a tree without a window. bPrompt
// travels in the WPARAM.
BOOL CActionTreeCtrl::RequestEdit(BOOL bPrompt) {
    if (GetSafeHwnd() == nullptr)
        return FALSE;
    return SendMessageToAncestors(m_hWnd, WM_ACTIONEDIT_QUERY, bPrompt ? 1 : 0, 0) != 0;
}

// Posted and not sent, so the mouse or key message that led here is finished before an editor
// window comes up.
void CActionTreeCtrl::PostOpenSelected() {
    if (CWnd* pParent = GetParent())
        pParent->PostMessage(WM_OPENACTIONEDITOR, 0, 0);
}

// --- Tips ---------------------------------------------------------------------------------

CString CActionTreeCtrl::GetTipText(HTREEITEM hEntry) const {
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr || pItem->GetType() != corvane::editors::kActionBranch)
        return CString();
    // An open editor may hold a target not yet written into the action.
    if (CActionWindow* pEditor = pItem->GetFrameEditor())
        pEditor->SaveAction();
    auto* branch = dynamic_cast<TBranchSpecification*>(pItem->GetSpecification());
    if (branch == nullptr)
        return CString();
    CZeltaActionDocument* pDocument = GetOwnerDocument();
    const CString own = pDocument != nullptr ? pDocument->GetPathName() : CString();
    // The full name of the target is preferred, with the document name as the fallback.
    CString target = ToCString(branch->GetFullName());
    if (target.IsEmpty())
        target = ToCString(branch->GetDocumentName());
    return corvane::editors::BranchTipText(target, ToCString(branch->GetActionName()), own);
}

// Tips belong to rows of branch actions; -1 means that there is no tip at this point. The entry is
// remembered, because OnNeedTipText is not told which one it is for.
INT_PTR CActionTreeCtrl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    int column = -1;
    HTREEITEM hEntry = HitTest(point, nullptr, &column);
    if (hEntry == nullptr)
        return -1;
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr || pItem->GetType() != corvane::editors::kActionBranch)
        return -1;
    m_hTipEntry = hEntry;
    if (pTI != nullptr) {
        CRect row;
        GetItemRect(hEntry, TVXIR_ROW, &row);
        pTI->rect = row;
        pTI->hwnd = m_hWnd;
        pTI->uId = static_cast<UINT_PTR>(-2);
        pTI->lpszText = LPSTR_TEXTCALLBACK;
    }
    // The value identifies the row, so moving to another one brings a new tip. The mask drops the
    // top bit of the low 32 and all above it, which keeps the result from being negative and so
    // from being taken for -1.
    return static_cast<INT_PTR>(reinterpret_cast<uintptr_t>(hEntry) & 0x7FFFFFFF);
}

void CActionTreeCtrl::OnNeedTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    // Held in a member, because the tip window reads the text through the pointer after this
    // function has returned.
    m_tipText = GetTipText(m_hTipEntry).GetString();
    reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR)->lpszText = m_tipText.data();
}

// --- Input --------------------------------------------------------------------------------

BOOL CActionTreeCtrl::PreTranslateMessage(MSG* pMsg) {
    if (PreTranslateEditInput(pMsg))
        return TRUE;
    // In the main form Enter is used up here even if several entries are selected and nothing
    // opens. Ctrl+Enter and the pane form take the normal route.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && !m_bPaneMode &&
        (::GetKeyState(VK_CONTROL) & 0x8000) == 0) {
        if (GetSelectedCount() == 1)
            PostOpenSelected();
        return TRUE;
    }
    return CDragTreeCtrl::PreTranslateMessage(pMsg);
}

// Prepares a possible right drag. The entry is only noted as pending, and the release decides
// between the drag menu and the context menu.
void CActionTreeCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
    m_bRightClick = TRUE;
    m_bRightDrag = FALSE;
    m_hPendingDragItem = nullptr;
    // The kit selects the entry unless it is selected already, so a right drag of a multiple
    // selection keeps it.
    CDragTreeCtrl::OnRButtonDown(nFlags, point);
    if ((m_dwFlags & kDragEnabled) == 0 || IsRenameEditorShown())
        return;
    const HTREEITEM hHit = HitTest(point, nullptr, nullptr);
    CRect icon;
    CRect label;
    // The press must fall on the icon or label area of an action. The file entry cannot be
    // dragged.
    if (hHit == nullptr || hHit == m_hFileEntry || !GetItemRect(hHit, TVXIR_ICON, &icon) ||
        !GetItemRect(hHit, TVXIR_LABEL, &label) ||
        !corvane::controls::DragPressArea(icon, label).PtInRect(point))
        return;
    m_hPendingDragItem = hHit;
    m_pressPoint = point;
    m_pointerPoint = point;
    m_bRightDrag = TRUE;
}

void CActionTreeCtrl::OnRButtonUp(UINT nFlags, CPoint point) {
    // Read before the flag is cleared on the next line. A press that did not become a drag goes
    // the normal way below.
    const BOOL bRightDrag = m_bRightDrag && m_bDragging;
    m_bRightDrag = FALSE;
    if (!bRightDrag) {
        m_hPendingDragItem = nullptr;
        CDragTreeCtrl::OnRButtonUp(nFlags, point);
        return;
    }
    // The dragged entry and the accepted flag are taken before EndDrag, which closes the state
    // they belong to.
    const HTREEITEM hDragged = m_hPendingDragItem;
    const BOOL bAccepted = (m_dwFlags & kDropAccepted) != 0;
    m_pointerPoint = point;
    EndDrag();
    // A drag opens the drag menu, never the context menu.
    m_bRightClick = FALSE;
    // Calls the class below CDragTreeCtrl on purpose: the drag has been ended here already.
    SECTreeCtrl::OnRButtonUp(nFlags, point);
    CRect client;
    GetClientRect(&client);
    // The menu appears only for an accepted drop inside the window on something other than the
    // dragged entry itself.
    if (bAccepted && client.PtInRect(point) && HitTest(point, nullptr, nullptr) != hDragged)
        ShowDragMenu(point);
}

void CActionTreeCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (m_bPaneMode) {
        SECTreeCtrl::OnLButtonDblClk(nFlags, point);
        return;
    }
    // Main mode takes the double-click for itself: it opens, never expands.
    HandleDoubleClick(point);
}

// Returns TRUE when the click did something. The name cell opens the editor, a mark opens its
// output page, and the data source cell opens the data source dialog.
BOOL CActionTreeCtrl::HandleDoubleClick(CPoint point) {
    if (m_bPaneMode || GetSafeHwnd() == nullptr || GetColumnCount() <= kDataSourceColumn)
        return FALSE;
    // On the caret entry's own cell, from its icon on: its editor.
    HTREEITEM hCaret = GetFocusedItem();
    CRect icon;
    CRect row;
    if (GetSelectedCount() == 1 && hCaret != nullptr && GetItemRect(hCaret, TVXIR_ICON, &icon) &&
        GetItemRect(hCaret, TVXIR_ROW, &row) && point.x >= icon.left &&
        point.x < GetColumnWidth(0) && point.y >= row.top && point.y < row.bottom) {
        PostOpenSelected();
        return TRUE;
    }
    // The row is found by height alone, at a fixed x near the left edge, since the click itself
    // may be in any column.
    HTREEITEM hEntry = HitTest(CPoint(32, point.y), nullptr, nullptr);
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr || hEntry == m_hFileEntry)
        return FALSE;
    int cellLeft = 0;
    int column = 0;
    // Finds the column and its left edge. With widths 200 and 60, x = 230 is in column 1 with the
    // edge at 200, and the mark below is (230 - 200) / 16 = 1.
    for (; column < GetColumnCount(); ++column) {
        const int width = GetColumnWidth(column);
        if (point.x < cellLeft + width)
            break;
        cellLeft += width;
    }
    const auto selectOnly = [this, hEntry] {
        SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
        EnsureVisible(hEntry);
    };
    if (column == kAttributesColumn) {
        const int mark = (point.x - cellLeft) / kMarkWidth;
        // Refuses a place without a mark before anything is selected, so such a click leaves the
        // selection alone.
        if (mark < 0 || mark > 2 || (pItem->GetOutputFlags() & kMarkFlags[mark]) == 0)
            return FALSE;
        selectOnly();
        SetFocus();
        if (auto* pOwner = dynamic_cast<CActionsWindow*>(GetParent())) {
            // The window must have this action as its current item before the page opens, as the
            // page call names only the kind of page.
            pOwner->AnnounceSelection();
            pOwner->SetCurrentItem(pItem);
            pOwner->OpenOutputPage(kMarkPageKinds[mark]);
        }
        return TRUE;
    }
    if (column == kDataSourceColumn && pItem->IsDatabaseAction()) {
        selectOnly();
        SetDataSourceForSelection();
        return TRUE;
    }
    return FALSE;
}

// --- Set Data Source ------------------------------------------------------------------------

namespace {

// The database actions of a selected entry: the entry's own, or those inside it, depth first.
void CollectDatabaseActions(const CActionTreeCtrl& tree, HTREEITEM hEntry,
                            std::vector<CActionItem*>& found) {
    CActionItem* pItem = tree.ItemOf(hEntry);
    if (pItem != nullptr && pItem->IsDatabaseAction()) {
        // If a group and an action inside it are both selected, that action is reached twice; it
        // is listed once.
        if (std::find(found.begin(), found.end(), pItem) == found.end())
            found.push_back(pItem);
    }
    for (HTREEITEM hChild = tree.GetChildItem(hEntry); hChild != nullptr;
         hChild = tree.GetNextSiblingItem(hChild))
        CollectDatabaseActions(tree, hChild, found);
}

}  // namespace

// Stops after the first selected entry that yields an action, since only yes or no is wanted.
BOOL CActionTreeCtrl::HasDatabaseActionInSelection() const {
    std::vector<CActionItem*> actions;
    for (HTREEITEM hEntry = GetFirstSelectedItem(); hEntry != nullptr && actions.empty();
         hEntry = GetNextSelectedItem(hEntry))
        CollectDatabaseActions(*this, hEntry, actions);
    return actions.empty() ? FALSE : TRUE;
}

// Asks once, for the first action found, and gives the answer to all of them. Cancelling changes
// none.
BOOL CActionTreeCtrl::SetDataSourceForSelection() {
    std::vector<CActionItem*> actions;
    for (HTREEITEM hEntry = GetFirstSelectedItem(); hEntry != nullptr;
         hEntry = GetNextSelectedItem(hEntry))
        CollectDatabaseActions(*this, hEntry, actions);
    if (actions.empty() || !actions.front()->PromptForDataSource(FALSE))
        return FALSE;
    // The choice is read back from the first action, where PromptForDataSource has stored it.
    auto* pSource = dynamic_cast<TSourceSpecification*>(actions.front()->GetSpecification());
    std::unique_ptr<CDSPref> pChosen(pSource != nullptr ? CDSPref::FromSourceSpecification(pSource)
                                                        : nullptr);
    if (pChosen == nullptr)
        return FALSE;
    for (CActionItem* pItem : actions) {
        pItem->ApplyDataSource(pChosen.get());
        // Comes after ApplyDataSource, because the table names are matched against the catalogue
        // of the current data source.
        pItem->QualifyTableNames(TRUE);
        BroadcastItem(kBroadcastDataSourceSet, pItem);
    }
    return TRUE;
}

void CActionTreeCtrl::OnGetCellText(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    *pResult = 0;
    if ((pInfo->item.mask & LVIF_TEXT) == 0 || pInfo->item.pszText == nullptr ||
        pInfo->item.cchTextMax <= 0)
        return;
    // The control passes the entry's handle in lParam here, not the item pointer.
    auto hEntry = reinterpret_cast<HTREEITEM>(pInfo->item.lParam);
    const CString text = GetCellText(ItemOf(hEntry), pInfo->item.iSubItem);
    // Cut to the caller's buffer: a long comment stays whole in the action.
    const int length = std::min(text.GetLength(), pInfo->item.cchTextMax - 1);
    std::memcpy(pInfo->item.pszText, text.GetString(), static_cast<size_t>(length));
    pInfo->item.pszText[length] = '\0';
}

// --- The markup pane ------------------------------------------------------------------------

void CActionTreeCtrl::OpenEditorForSelection() {
    namespace ed = corvane::editors;
    // Shows the selected action in the panes beside and below the tree. The order matters: the old
    // editor lets go of its action first, then the new one is attached, then the texts view
    // follows.
    if (GetSafeHwnd() == nullptr)
        return;
    auto* pOwner = dynamic_cast<CActionsWindow*>(GetParent());
    CZeltaActionDocument* pDocument = pOwner != nullptr ? pOwner->GetActionDocument() : nullptr;
    HTREEITEM hEntry = GetFirstSelectedItem();
    if (hEntry == nullptr)
        hEntry = GetFocusedItem();
    if (hEntry == nullptr)
        hEntry = GetRootItem();
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr)
        return;
    if (pDocument != nullptr)
        pDocument->SetSelectedAction(pItem);
    CWnd* pView = GetParent();
    auto* pInner = dynamic_cast<CSplitterWnd*>(pView != nullptr ? pView->GetParent() : nullptr);
    // Without a splitter around the view there are no panes to fill, so only the focus is set.
    if (pInner == nullptr) {
        SetFocus();
        return;
    }
    const int type = ed::PaneEditorType(
        pItem->GetType(), pDocument != nullptr && pDocument->IsZcfDocument(), pItem->GetName());
    // The old editor goes first: its last write-back comes before the new one loads. An editor
    // of the class the action wants that can take another action is kept and only let go of
    // its action: making a view anew costs more than the whole step otherwise.
    CFrameWnd* pFrame = GetParentFrame();
    auto* pKept = dynamic_cast<CActionWindow*>(
        ed::SamePaneView(*pInner, 0, 1, type, ed::EditorViewClass(type)));
    CWnd* pPane = pKept;
    if (pKept != nullptr && pKept->CanRebind()) {
        pKept->ReleaseAction();
    } else {
        // The cell of the splitter must be empty before a new view is made in it, and the layout
        // is then computed again because the new view has no place yet.
        pInner->DeleteView(0, 1);
        pPane = ed::CreatePaneView(*pInner, 0, 1, type, ed::EditorViewClass(type));
        if (pFrame != nullptr)
            pFrame->RecalcLayout();
        pInner->RecalcLayout();
    }
    if (auto* pEditor = dynamic_cast<CActionWindow*>(pPane)) {
        corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices();
        // The action and its list come first; the editable state and the title set below depend on
        // what the editor is attached to.
        pEditor->AttachToItem(pApp != nullptr ? pApp->GetPaneEditorTemplate(type) : nullptr, pItem,
                              m_pItemList);
        pEditor->SetOwnerDocument(pDocument);
        pEditor->SetTreeCtrl(this);
        pEditor->RefreshEditable(FALSE);
        pEditor->UpdateFrameTitle();
        if (pFrame != nullptr)
            pFrame->SetActiveView(pEditor);
        pItem->SetPaneEditor(pEditor);
        // Types that use a data source refresh it after the editor is attached, and a branch
        // reloads its fields instead. Other types need neither.
        if (ed::DataSourceUseOf(type) != ed::DataSourceUse::kNone)
            pEditor->RefreshDataSource();
        else if (type == ed::kActionBranch)
            pEditor->ReloadFromAction();
    }
    EndDrag();
    if (auto* pOuter = dynamic_cast<CSplitterWnd*>(pInner->GetParent())) {
        // The texts view is bound anew: it writes the old action's texts back first, as it
        // would on going.
        auto* pHtml = dynamic_cast<CMetaHTMLView*>(
            ed::SamePaneView(*pOuter, 1, 0, ed::kActionResultHtml, RUNTIME_CLASS(CMetaHTMLView)));
        if (pHtml != nullptr) {
            pHtml->ReleaseAction();
        } else {
            pOuter->DeleteView(1, 0);
            pHtml = dynamic_cast<CMetaHTMLView*>(ed::CreatePaneView(
                *pOuter, 1, 0, ed::kActionResultHtml, RUNTIME_CLASS(CMetaHTMLView)));
            pOuter->RecalcLayout();
        }
        if (pHtml != nullptr) {
            // The item knows its view before the view starts to show it.
            pItem->SetHtmlView(pHtml);
            // While the tree is closing the view is bound but not loaded.
            if (!m_bClosing)
                pHtml->ShowAction(pDocument, pItem);
        }
    }
    if (auto* pPages = dynamic_cast<corvane::shell::CHtmlPageFrame*>(pItem->GetHtmlFrame()))
        pPages->StoreAllPages();
    // Making or activating a view can take the focus. It returns to the tree, so the user can walk
    // on with the arrow keys.
    SetFocus();
}

void CActionTreeCtrl::OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* pTree = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    // The file keeps how the user laid out its actions window, whose tree has the focus when
    // the user opens or closes an entry. The tree opens entries by itself to show one selected
    // from elsewhere (the markup pane, a data source applied), and the markup pane's tree is
    // walked through: neither is a change of the file.
    const bool byUser = !m_bPaneMode && !m_bOpeningByItself && ::GetFocus() == m_hWnd;
    // A null item stands for "not by the user", so the file's expanded state stays as it is.
    CActionItem* pItem = byUser ? ItemOf(pTree->itemNew.hItem) : nullptr;
    if (pItem != nullptr)
        pItem->SetExpandedState(pTree->action == TVE_EXPAND ? 1 : 0);
}

// Broadcasts reach all trees. EntryOf gives null for an item this tree does not show, and the tree
// then ignores the message.
LRESULT CActionTreeCtrl::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    auto* pItem = reinterpret_cast<CActionItem*>(lParam);
    switch (static_cast<UINT>(wParam)) {
        case kBroadcastActionWrittenBack:  // an editor wrote its controls back
            if (!m_bPaneMode && EntryOf(pItem) != nullptr) {
                HTREEITEM hEntry = EntryOf(pItem);
                // Whichever window has the focus as the editor goes, the entry is shown by the
                // tree, not opened by the user.
                if (HTREEITEM hParent = GetParentItem(hEntry); hParent != nullptr) {
                    // Saved and restored instead of set to false, so an outer call that has set
                    // the flag keeps it. Expand notifies before it returns, so OnItemExpanded sees
                    // the flag set.
                    const bool wasOpening = m_bOpeningByItself;
                    m_bOpeningByItself = true;
                    Expand(hParent, TVE_EXPAND);
                    m_bOpeningByItself = wasOpening;
                }
                RedrawItem(hEntry);
            }
            break;
        case kBroadcastActionEditor1101:
        case kBroadcastActionEditor1102:
            if (EntryOf(pItem) != nullptr)
                RedrawItem(EntryOf(pItem));
            break;
        case kBroadcastActionPropertiesChanged:  // a property page changed the action's properties
            if (EntryOf(pItem) != nullptr) {
                if (!m_bPaneMode)
                    UpdateItemTexts(EntryOf(pItem));
                SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
                if (TQuerySpecification* spec = pItem->GetSpecification()) {
                    const WORD flags = pItem->GetOutputFlags();
                    // The item keeps its own copy of the push setting as one flag among others.
                    // Only that bit follows the specification.
                    pItem->SetOutputFlags(spec->GetPushResults() ? flags | kOutputPush
                                                                 : flags & ~kOutputPush);
                }
            }
            break;
        case kBroadcastDebugFlagToggled:  // a document's debug flag
            Invalidate(TRUE);
            break;
        default:
            break;
    }
    return 0;
}

void CActionTreeCtrl::OnDestroy() {
    // Done before the window goes, so that no later broadcast is sent to a destroyed tree.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
    CDragTreeCtrl::OnDestroy();
}

void CActionTreeCtrl::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (GetColumnCount() > 4) {
        // A first column without width means the columns were laid out when the window had none,
        // so there is nothing to scale from and they start afresh.
        if (GetColumnWidth(0) < 1)
            SetupColumns();
        ResizeColumns();
    } else if (m_bPaneMode && GetColumnCount() > 0) {
        ResizeColumns();
    }
    Invalidate(TRUE);
}

BOOL CActionTreeCtrl::OnEraseBkgnd(CDC* pDC) {
    (void)pDC;
    // Claims that the background is done, which avoids flicker; DrawCell fills the cells it draws.
    return TRUE;
}

// --- Drawing ------------------------------------------------------------------------------

BOOL CActionTreeCtrl::DrawCell(TVXDRAWCELL* pDraw) {
    if (m_bPaneMode || pDraw == nullptr || (pDraw->iColumn != 1 && pDraw->iColumn != 3))
        return FALSE;
    CDC* pDC = CDC::FromHandle(pDraw->hdc);
    const CRect cell(pDraw->rcCell);
    const bool selected = (pDraw->state & TVIS_SELECTED) != 0;
    const COLORREF back = selected ? ::GetSysColor(COLOR_HIGHLIGHT) : pDraw->crBack;
    const COLORREF text = selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : pDraw->crText;
    pDC->FillSolidRect(&cell, back);
    CActionItem* pItem = ItemOf(pDraw->hItem);
    // Centres the 16-pixel picture: a cell 20 high gives 2 above it, and a lower cell starts at
    // its top edge.
    const int top = cell.top + std::max(0, (cell.Height() - 16) / 2);
    // The pictures are drawn with this colour behind them, so they match a selected row too.
    m_markImages.SetBkColor(back);
    if (pDraw->iColumn == 1) {
        CZeltaActionDocument* pDocument = GetOwnerDocument();
        // The file row has no output marks; picture 0 there shows that the file is in debug mode.
        if (pDraw->hItem == m_hFileEntry) {
            if (pDocument != nullptr && pDocument->IsDebugFile())
                m_markImages.Draw(pDC, 0, CPoint(cell.left, top), ILD_NORMAL);
            return TRUE;
        }
        const WORD flags = pItem != nullptr ? pItem->GetOutputFlags() : 0;
        const bool classFile = pDocument != nullptr && pDocument->IsZcfDocument();
        // Each flag has its own picture and a fixed place, so a missing one leaves a gap. Flags 5
        // give picture 1 at the left edge and picture 3 at 32 pixels. HandleDoubleClick relies on
        // these places.
        for (int bit = 0; bit < 4; ++bit) {
            if ((flags & (1 << bit)) == 0 || (bit == 3 && classFile))
                continue;
            m_markImages.Draw(pDC, bit + 1, CPoint(cell.left + bit * kMarkWidth, top), ILD_NORMAL);
        }
        return TRUE;
    }
    const CString value = GetCellText(pItem, 3);
    if (value.IsEmpty() || pItem == nullptr)
        return TRUE;
    // Picture 5 is for actions that are not database actions. Database actions use the icons
    // appended in CreateImageLists, where offset 0 serves all kinds but the two named.
    int icon = 5;
    if (pItem->IsDatabaseAction()) {
        const DWORD kind = pItem->GetDataSourceKind();
        icon = m_nMarkImageBase + (kind == MakeKind("jdbc") ? 3 : kind == MakeKind("oci ") ? 1 : 0);
    }
    m_markImages.Draw(pDC, icon, CPoint(cell.left, top), ILD_NORMAL);
    CRect area = cell;
    area.left += kIconTextOffset;
    // The limit is 130 percent of the text area: 100 pixels allow a text of 130. The width is
    // measured with the font selected in the device context at that moment.
    const int limit = area.Width() + area.Width() * 3 / 10;
    const CString shown = corvane::editors::FitCellText(
        value, limit, [pDC](const CString& t) { return pDC->GetTextExtent(t).cx; });
    HGDIOBJ hOldFont =
        pDraw->hFont != nullptr ? pDC->SelectObject(static_cast<HGDIOBJ>(pDraw->hFont)) : nullptr;
    pDC->SetTextColor(text);
    pDC->SetBkMode(TRANSPARENT);
    // DT_NOPREFIX keeps an ampersand in a name visible instead of turning it into an underline.
    pDC->DrawText(shown, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The old font goes back in, because the device context belongs to the caller.
    if (hOldFont != nullptr)
        pDC->SelectObject(hOldFont);
    return TRUE;
}
