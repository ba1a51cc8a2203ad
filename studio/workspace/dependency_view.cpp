/*
 * Fills a tree with two fixed folders, objects and data sources, and hangs the dependencies from
 * the embedding window's list beneath them. OnCreate has to come first: it makes the tree,
 * connects the pictures and records how many the image list holds at that point. Refresh then
 * starts over on each call, dropping the tree items and the later pictures before it walks the
 * list, and the resolved-dependency broadcast triggers it again. Nodes, ghosts and insertion come
 * from CItemView, while expansion, selection and broadcast handling are replaced here.
 */
#include "studio/workspace/dependency_view.h"

#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/project_dependencies.h"
#include "studio/workspace/resource_text.h"

namespace {

// Style of the view's tree: child, visible, bordered, buttons and lines (at the root too),
// selection always shown, no item tips.
constexpr DWORD kDependencyTreeStyle = 0x508000A7;

}  // namespace

IMPLEMENT_DYNAMIC(CDependencyView, CItemView)

BEGIN_MESSAGE_MAP(CDependencyView, CItemView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_CONTEXTMENU()
ON_NOTIFY(TVN_ITEMEXPANDING, kItemViewTreeId, &CDependencyView::OnItemExpanding)
ON_NOTIFY(TVN_SELCHANGED, kItemViewTreeId, &CDependencyView::OnSelChanged)
ON_MESSAGE(BroadcastMessage, &CDependencyView::OnBroadcast)
END_MESSAGE_MAP()

BOOL CDependencyView::CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) {
    (void)pWorkspace;
    (void)pParent;
    (void)nID;
    return FALSE;
}

BOOL CDependencyView::Create(CWnd* pParent, const RECT& rect, UINT nID) {
    return CreateViewWindow(nullptr, "DependencyView", WS_CHILD | WS_VISIBLE, rect, pParent, nID);
}

int CDependencyView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CItemView::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!tree.Create(kDependencyTreeStyle, CRect(0, 0, 0, 0), this, kItemViewTreeId))
        return -1;
    // Selection is limited to one item by taking the multiple-selection style away.
    tree.ModifyTreeCtrlStyle(0, TVXS_MULTISEL, FALSE);
    // The base OnCreate built the image list while the tree had no window yet, so the list is
    // attached to the tree here.
    EnsureTreeSetUp();
    // Taken once the fixed pictures and their ghosts are in. Refresh cuts the list back to this
    // count, so a picture added before this line stays and a later one goes.
    baseImageCount = imageList.GetImageCount();
    if (corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices())
        app->GetBroadcast().Register(this, kBroadcastDependencyResolved);
    return 0;
}

void CDependencyView::OnContextMenu(CWnd* pWnd, CPoint point) {
    (void)pWnd;
    (void)point;
}

BOOL CDependencyView::Refresh() {
    if (tree.GetSafeHwnd() == nullptr)
        return FALSE;
    // Tree items refer to pictures by index, so they go before the pictures do.
    tree.DeleteAllItems();
    TruncateImages(baseImageCount);
    objectsFolder = tree.InsertItem(ResourceText(120, "Objects"), kItemImageObjectsFolder,
                                    kItemImageObjectsFolder, TVI_ROOT, TVI_LAST);
    dataSourcesFolder =
        tree.InsertItem(ResourceText(119, "Data Sources"), kItemImageDataSourcesFolder,
                        kItemImageDataSourcesFolder, TVI_ROOT, TVI_LAST);
    if (dependencies != nullptr) {
        for (POSITION pos = dependencies->GetHeadPosition(); pos != nullptr;) {
            CProjectItem* item = dependencies->GetNext(pos);
            if (item == nullptr)
                continue;
            // A failed icon also gives -1 and falls back to the fixed picture for its kind below.
            int picture = item->GetIcon() != nullptr ? AddIconImage(item->GetIcon()) : -1;
            HTREEITEM hFolder = nullptr;
            if (item->IsObject()) {
                hFolder = objectsFolder;
                if (picture == -1)
                    picture = kItemImageObject;
            } else if (item->IsDataSource()) {
                hFolder = dataSourcesFolder;
                if (picture == -1)
                    picture = kItemImageDataSource;
            } else {
                continue;
            }
            if ((item->m_dwFlags & kProjectItemUnresolved) != 0) {
                // One ghost per picture: a second copy would leave the first one's record
                // pointing at a picture the next refresh drops.
                if (GetGhostImage(picture) < 0)
                    AddGhostImage(picture);
                if (GetGhostImage(picture) >= 0)
                    picture = GetGhostImage(picture);
            }
            // The folder check is skipped because the two folders carry no node: with the check
            // on, InsertItem would find no project item for the parent and put the dependency at
            // the root.
            InsertItem(hFolder, item, picture, picture, TRUE);
        }
    }
    // InsertItem collapses the topmost ancestor after each insertion, so the folders are opened
    // once the list is done.
    tree.Expand(objectsFolder, TVE_EXPAND);
    tree.Expand(dataSourcesFolder, TVE_EXPAND);
    tree.EnsureVisible(objectsFolder);
    tree.SetFocusedItem(objectsFolder);
    return TRUE;
}

void CDependencyView::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* tv = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    const HTREEITEM hItem = tv->itemNew.hItem;
    *pResult = 0;
    CProjectItem* item = IsNodeKind(hItem, kItemNodeProjectItem) ? GetItemObject(hItem) : nullptr;
    if (item == nullptr)
        return;
    // The low two bits hold the action itself. A result of 1 vetoes the collapse of a folder that
    // is not marked collapsible.
    if ((tv->action & 3) == TVE_COLLAPSE && item->IsFolder() &&
        (static_cast<CProjectItemFolder*>(item)->m_dwFolderFlags & kFolderCollapsible) == 0) {
        *pResult = 1;
        return;
    }
    if ((tv->action & 3) == TVE_EXPAND && item->IsObject() && tree.GetChildItem(hItem) == nullptr)
        PopulateObject(hItem);
}

// Taking the notification here keeps the base handler from broadcasting the selection and moving
// the focus to the tree.
void CDependencyView::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    *pResult = 0;
}

LRESULT CDependencyView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (static_cast<UINT>(wParam) == kBroadcastDependencyResolved)
        Refresh();
    return 0;
}
