// Items dragged within the project tree: files and folders move to another folder, text files
// dropped into the Presentation Pages folder become presentation pages, items dropped on a site are
// deployed to it and a site dropped on a file or folder is downloaded into it. The tree's drag
// support asks the questions; the view answers them and carries out the drop.

#include <vector>

#include "platform/win32/window_api.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/project_view.h"

namespace {

BOOL IsFixedOrStandard(const CProjectItem* item) {
    return (item->m_dwFlags & (kProjectItemFixed | kProjectItemStandard)) != 0;
}

BOOL IsInsideOrSame(const CProjectItem* item, const CProjectItemFolder* folder) {
    return item != nullptr && folder != nullptr && (item == folder || item->IsDescendantOf(folder));
}

BOOL IsAppOrClassFile(const CProjectItem* item) {
    return item != nullptr && (item->IsZAF() || item->IsZCF());
}

// The project items shown by the dragged tree items (a zero-ended array), in order.
std::vector<CProjectItem*> DraggedItems(const CProjectView& view, const HTREEITEM* dragged) {
    std::vector<CProjectItem*> items;
    for (const HTREEITEM* h = dragged; h != nullptr && *h != nullptr; ++h) {
        if (view.GetNodeKind(*h) != kItemNodeProjectItem)
            continue;
        if (CProjectItem* item = view.GetItemObject(*h))
            items.push_back(item);
    }
    return items;
}

// A dragged item that may go into the folder. The standard folders and the root never move.
BOOL MayMoveInto(const CProjectItem* item, CProjectItemFolder* folder, CProjectItemFolder* pages) {
    if (item == folder || IsFixedOrStandard(item))
        return FALSE;
    if (IsAppOrClassFile(item) && IsInsideOrSame(folder, pages))
        return FALSE;
    if (item->IsFolder() && folder->IsDescendantOf(item))
        return FALSE;
    return item->MatchesKindMask(folder->m_dwAllowedKinds);
}

}  // namespace

LRESULT CProjectView::OnDropTargetQuery(WPARAM wParam, LPARAM lParam) {
    const auto* dragged = reinterpret_cast<const HTREEITEM*>(wParam);
    // Only the tree's own items come with an array; other drags were refused on entry.
    if (dragged == nullptr)
        return 0;
    const CPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return reinterpret_cast<LRESULT>(GetDropTarget(dragged, screen));
}

LRESULT CProjectView::OnDropMessage(WPARAM wParam, LPARAM lParam) {
    OnDrop(reinterpret_cast<HTREEITEM>(wParam), reinterpret_cast<const HTREEITEM*>(lParam));
    return 1;
}

HTREEITEM CProjectView::GetDropTarget(const HTREEITEM* draggedItems, CPoint screenPoint) {
    if (tree.GetSafeHwnd() == nullptr)
        return nullptr;
    CPoint point = screenPoint;
    tree.ScreenToClient(&point);
    const HTREEITEM hHover = tree.HitTest(point);
    if (hHover == nullptr || GetNodeKind(hHover) != kItemNodeProjectItem)
        return nullptr;
    CProjectItem* hover = GetItemObject(hHover);
    if (hover == nullptr)
        return nullptr;

    // An item half hidden at an edge scrolls the tree by a line.
    CRect row;
    CRect client;
    tree.GetClientRect(&client);
    if (tree.GetItemRect(hHover, &row, FALSE)) {
        if (row.top < client.top)
            tree.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
        else if (row.bottom > client.bottom && hHover != GetRootTreeItem())
            tree.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    }

    const std::vector<CProjectItem*> dragged = DraggedItems(*this, draggedItems);
    BOOL anySite = FALSE;
    for (const CProjectItem* item : dragged)
        anySite = anySite || item->IsSite();
    if (hover->IsSite())
        return anySite ? nullptr : hHover;
    const BOOL takesFiles =
        hover->IsFile() ||
        (hover->IsFolder() &&
         (static_cast<CProjectItemFolder*>(hover)->m_dwAllowedKinds & kProjectKindAnyFile) != 0);
    if (takesFiles && dragged.size() == 1 && dragged.front()->IsSite())
        return hHover;

    if (!hover->IsFolder())
        return nullptr;
    auto* folder = static_cast<CProjectItemFolder*>(hover);
    if ((folder->m_dwFolderFlags & kFolderFilesKind) == 0)
        return nullptr;
    CProjectItemFolder* pages = projectDocument.GetPagesFolder();
    for (const CProjectItem* item : dragged) {
        if (MayMoveInto(item, folder, pages))
            return hHover;
    }
    return nullptr;
}

void CProjectView::OnDrop(HTREEITEM hTarget, const HTREEITEM* draggedItems) {
    if (!CheckOutProject())
        return;
    CProjectItem* hover =
        GetNodeKind(hTarget) == kItemNodeProjectItem ? GetItemObject(hTarget) : nullptr;
    if (hover == nullptr)
        return;
    CProjectItemFolder* folder =
        hover->IsFolder() ? static_cast<CProjectItemFolder*>(hover) : hover->m_pParent;
    std::vector<CProjectItem*> dragged;
    for (CProjectItem* item : DraggedItems(*this, draggedItems)) {
        if (item != folder)
            dragged.push_back(item);
    }

    if (hover->IsSite()) {
        // The dragged items are the tree's selection, which Deploy takes.
        Deploy(static_cast<CProjectItemSite*>(hover));
        return;
    }
    if (dragged.size() == 1 && dragged.front()->IsSite()) {
        CProjectItemList into;
        into.AddTail(hover);
        DownloadItems(static_cast<CProjectItemSite*>(dragged.front()), into);
        return;
    }
    if (folder == nullptr)
        return;

    CProjectItemFolder* files = projectDocument.GetFilesFolder();
    CProjectItemFolder* pages = projectDocument.GetPagesFolder();
    CProjectItemFolder* root = projectDocument.GetRootFolder();
    std::vector<CProjectItem*> moving;
    for (CProjectItem* item : dragged) {
        if (!item->IsFile() && !item->IsFolder())
            continue;
        if (IsFixedOrStandard(item) || (item->IsFolder() && folder->IsDescendantOf(item)))
            continue;
        moving.push_back(item);
    }
    // An item whose folder moves too goes along with it and keeps its place there.
    std::vector<CProjectItem*> tops;
    for (CProjectItem* item : moving) {
        BOOL carried = FALSE;
        for (CProjectItem* other : moving)
            carried =
                carried || (other != item && other->IsFolder() && item->IsDescendantOf(other));
        if (!carried)
            tops.push_back(item);
    }

    tree.ClearSelection();
    const BOOL intoPages = IsInsideOrSame(folder, pages);
    const BOOL intoFiles = IsInsideOrSame(folder, files);
    BOOL moved = FALSE;
    for (CProjectItem* item : tops) {
        // A page taken out of the pages earlier in this loop is gone.
        if (!root->Contains(item, TRUE))
            continue;
        if (intoPages && !IsInsideOrSame(item, pages)) {
            if (!item->IsFile() || IsAppOrClassFile(item) ||
                !item->MatchesKindMask(folder->m_dwAllowedKinds))
                continue;
            const CString path = static_cast<CProjectItemFile*>(item)->m_strPath;
            CStringList paths;
            paths.AddTail(path);
            AddPathsToFolder(folder, paths, TRUE);
            if (files != nullptr) {
                if (CProjectItem* original = files->FindFileByPath(path, TRUE))
                    static_cast<CProjectItemFile*>(original)->m_dwPresentationPage = 1;
            }
            continue;
        }
        if (item->IsFile() && intoFiles && pages != nullptr) {
            const CString path = static_cast<CProjectItemFile*>(item)->m_strPath;
            if (pages->FindFileByPath(path, TRUE) != nullptr) {
                CStringList paths;
                paths.AddTail(path);
                ClearPresentationFlag(path);
                RemovePresentationPages(paths);
                continue;
            }
        }
        if (!item->MatchesKindMask(folder->m_dwAllowedKinds))
            continue;
        if (MoveItem(item, folder))
            moved = TRUE;
    }
    // A move is kept at once, as every other change of the tree is.
    if (moved)
        SaveProjectDocument();
    tree.Invalidate();
}

BOOL CProjectView::MoveItem(CProjectItem* item, CProjectItemFolder* folder) {
    if (item == nullptr || folder == nullptr)
        return FALSE;
    if (item->m_pParent == folder)
        return TRUE;
    CProjectItemFolder* from = item->m_pParent;
    if (from == nullptr || IsFixedOrStandard(item))
        return FALSE;

    const CString originalName = item->m_strName;
    if (folder->FindByName(item->m_strName, FALSE) != nullptr) {
        CString candidate;
        for (int n = 2;; ++n) {
            candidate.Format("%s #%d", originalName.GetString(), n);
            if (folder->FindByName(candidate, FALSE) == nullptr)
                break;
        }
        item->m_strName = candidate;
    }
    // Unlinked, not deleted: the item keeps its children.
    POSITION at = from->m_children.Find(item);
    if (at == nullptr) {
        item->m_strName = originalName;
        return FALSE;
    }
    from->m_children.RemoveAt(at);
    if (!folder->AddChild(item, FALSE, FALSE)) {
        // The folder would not take it: it stays where it was.
        item->m_strName = originalName;
        from->AddChild(item, FALSE, TRUE);
        return FALSE;
    }

    const HTREEITEM hFolder = FindItem(folder);
    const HTREEITEM hItem = FindItem(item);
    if (!MoveTreeItem(hFolder, hItem))
        return FALSE;
    Broadcast(kBroadcastProjectItemChanged, reinterpret_cast<LPARAM>(item));
    tree.ClearSelection();
    if (HTREEITEM hMoved = FindItem(item))
        tree.SelectItem(hMoved, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    return TRUE;
}

BOOL CProjectView::MoveTreeItem(HTREEITEM hNewParent, HTREEITEM hItem) {
    if (hNewParent == nullptr || hItem == nullptr || hNewParent == hItem)
        return FALSE;
    CProjectItem* item = GetItemObject(hItem);
    if (item == nullptr)
        return FALSE;
    const BOOL wasExpanded = tree.IsExpanded(hItem);
    // The source-control state of a file comes back through InsertItem.
    const HTREEITEM hNew = InsertItem(hNewParent, item, -1);
    if (hNew == nullptr)
        return FALSE;
    if (item->IsFolder()) {
        for (HTREEITEM hChild = tree.GetChildItem(hItem); hChild != nullptr;) {
            const HTREEITEM hNext = tree.GetNextSiblingItem(hChild);
            MoveTreeItem(hNew, hChild);
            hChild = hNext;
        }
        if (wasExpanded)
            tree.Expand(hNew, TVE_EXPAND);
    }
    tree.DeleteItem(hItem);
    return TRUE;
}
