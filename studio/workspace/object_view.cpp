#include "studio/workspace/object_view.h"

#include <vector>

#include "metaobj/handler_loader.h"
#include "metaobj/meta_object.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_menus.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/workspace_wnd.h"
#include "studio/workspace/zelta_workspace_wnd.h"

const char kRefreshObjectsMenuText[] = "Re&fresh Object(s)";
const char kRefreshAllMenuText[] = "Refresh All";
const char kAddingObjectsStatusText[] = "Adding objects to workspace.  Please wait...";
const char kObjectAlreadyAddedText[] =
    "An object with the same name has already been added to the Object Panel";
const char kRemoveObjectsQuestion[] = "Are you sure you want to remove the selected objects?";
const char kHandlerNotLoadedText[] =
    "An error occurred while loading the handler for this object type.\n\nCheck the "
    "\"handlers.ini\" in the Corvane Studio 5.5 configuration folder to ensure that the "
    "ServerPath for this handler type points to a valid DLL. If you are attempting to access a "
    "Java Bean and you are using Microsoft's Java Virtual Machine, you must have version "
    "5.50.3182 or greater. To determine which version you have, check the version information "
    "of the file \"msjava.dll\".";

namespace {

constexpr UINT IDS_REFRESH_OBJECTS = 155;
constexpr UINT IDS_REFRESH_ALL = 156;
constexpr UINT IDS_ADDING_OBJECTS = 161;
constexpr UINT IDS_OBJECT_ALREADY_ADDED = 164;
constexpr UINT IDS_REMOVE_OBJECTS = 2138;
constexpr UINT IDS_HANDLER_NOT_LOADED = 33173;

constexpr DWORD kObjectTreeStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                   TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS;

// Activation reaches the properties window once, however the activations nest.
bool g_notifyingActivation = false;

CHandlerList* HandlerList() {
    corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices();
    return app != nullptr ? &app->GetHandlerList() : nullptr;
}

void ShowStatus(LPCSTR lpszText) {
    if (auto* frame = corvane::shell::MainFrameServices())
        frame->SetStatusText(lpszText, 0);
}

// The main window as a handler's owner window.
HANDLE OwnerWindow() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? reinterpret_cast<HANDLE>(main->GetSafeHwnd()) : nullptr;
}

// The handler information of a short name; null when the handler cannot be loaded. The caller
// releases it.
MetaObj::CMetaObjectHandlerInfo* HandlerInfoOf(LPCSTR lpszShortName) {
    MetaObj::CMetaObject meta;
    return meta.GetHandlerInfo(lpszShortName);
}

// The text of an object's error: with its name in front and ending in a full stop.
CString ObjectErrorText(const CString& name, const CString& error) {
    if (name.IsEmpty())
        return error;
    CString text;
    text.Format("%s:\r\n%s", name.GetString(), error.GetString());
    if (text.Right(1) != ".")
        text += ".";
    return text;
}

// The handler key of the top-level folder an item lies in, or of the item itself when it is one.
CString HandlerKeyOf(const CProjectItem* item) {
    while (item != nullptr && item->m_pParent != nullptr && item->m_pParent->m_pParent != nullptr)
        item = item->m_pParent;
    if (item == nullptr || !item->IsFolder())
        return CString();
    return static_cast<const CProjectItemFolder*>(item)->m_strKey;
}

// Visits every folder below the root, deepest first, so that a visitor may remove the folder.
void CollectFolders(CProjectItemFolder* folder, std::vector<CProjectItemFolder*>& out) {
    for (POSITION pos = folder->m_children.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* child = folder->m_children.GetNext(pos);
        if (child->IsFolder())
            CollectFolders(static_cast<CProjectItemFolder*>(child), out);
    }
    out.push_back(folder);
}

}  // namespace

IMPLEMENT_DYNCREATE(CObjectView, CItemView)

BEGIN_MESSAGE_MAP(CObjectView, CItemView)
ON_WM_CREATE()
ON_WM_ACTIVATE()
ON_WM_DROPFILES()
ON_NOTIFY(NM_SETFOCUS, kItemViewTreeId, &CObjectView::OnTreeSetFocus)
ON_COMMAND_RANGE(ID_ADD_OBJECT_FIRST, ID_ADD_OBJECT_LAST, &CObjectView::OnAddWithHandler)
ON_COMMAND(ID_OBJECT_ADD, &CObjectView::OnAdd)
ON_UPDATE_COMMAND_UI(ID_OBJECT_ADD, &CObjectView::OnUpdateAdd)
ON_COMMAND(ID_OBJECT_REMOVE, &CObjectView::OnRemove)
ON_UPDATE_COMMAND_UI(ID_OBJECT_REMOVE, &CObjectView::OnUpdateRemove)
ON_COMMAND_EX(ID_EDIT_CLEAR, &CObjectView::OnEditDelete)
ON_MESSAGE(BroadcastMessage, &CObjectView::OnBroadcast)
END_MESSAGE_MAP()

CObjectView::CObjectView() = default;

CObjectView::~CObjectView() = default;

BOOL CObjectView::CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) {
    return CreateViewWindow(pWorkspace, "ObjectView", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                            pParent, nID);
}

int CObjectView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CItemView::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!tree.Create(kObjectTreeStyle, CRect(0, 0, 0, 0), this, kItemViewTreeId))
        return -1;
    if ((tree.GetTreeCtrlStyle() & TVXS_MULTISEL) == 0)
        tree.ModifyTreeCtrlStyle(0, TVXS_MULTISEL, FALSE);
    if (CBroadcastNotify* broadcast = AfxGetBroadcast()) {
        static const UINT codes[] = {kBroadcastWorkspace6005, 0};
        broadcast->RegisterCodes(this, codes);
    }
    ::DragAcceptFiles(m_hWnd, TRUE);
    Fill();
    return 0;
}

void CObjectView::Fill() {
    tree.DeleteAllItems();
    if (objectContainer == nullptr || objectContainer->GetRoot() == nullptr)
        return;
    HTREEITEM cursor = nullptr;
    CProjectItemIterator walk(objectContainer->GetRoot(), kProjectKindAll);
    walk.WalkTree(&CItemView::InsertMissingItem, this, &cursor, nullptr);
}

void CObjectView::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CItemView::OnActivate(nState, pWndOther, bMinimized);
    NotifyActivated(nState == WA_ACTIVE);
}

void CObjectView::OnTreeSetFocus(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    NotifyActivated(TRUE);
    if (pResult != nullptr)
        *pResult = 0;
}

void CObjectView::NotifyActivated(BOOL bActivated) {
    if (!bActivated || g_notifyingActivation)
        return;
    CBroadcastNotify* broadcast = AfxGetBroadcast();
    if (broadcast == nullptr)
        return;
    g_notifyingActivation = true;
    broadcast->Broadcast(kBroadcastObjectViewActive, reinterpret_cast<LPARAM>(this), FALSE);
    g_notifyingActivation = false;
}

BOOL CObjectView::IsActiveWorkspaceView() const {
    return GetActiveWorkspaceView() == this;
}

// ---- Enabling ---------------------------------------------------------------------------------

BOOL CObjectView::CanAdd() {
    if (!IsActiveWorkspaceView() || tree.GetSelectedCount() != 1)
        return FALSE;
    HTREEITEM hItem = tree.GetFirstSelectedItem();
    if (hItem == nullptr || !IsFolderItem(hItem))
        return FALSE;
    CProjectItem* folder = GetItemObject(hItem);
    if ((folder->m_dwFlags & kProjectItemStandard) != 0)
        return FALSE;
    return folder->m_pParent != nullptr && folder->m_pParent->m_pParent == nullptr;
}

BOOL CObjectView::CanRemove() {
    if (!IsActiveWorkspaceView())
        return FALSE;
    HTREEITEM hFirst = tree.GetFirstSelectedItem();
    if (hFirst == nullptr || tree.GetParentItem(hFirst) == nullptr)
        return FALSE;
    CProjectItemFolder* root = objectContainer != nullptr ? objectContainer->GetRoot() : nullptr;
    for (HTREEITEM hItem = hFirst; hItem != nullptr; hItem = tree.GetNextSelectedItem(hItem)) {
        if (GetNodeKind(hItem) != kItemNodeProjectItem)
            return FALSE;
        CProjectItem* item = GetItemObject(hItem);
        if (item == nullptr || item->IsObject())
            continue;
        if (item->IsFolder()) {
            // Group folders may go, handler folders may not.
            const CProjectItemFolder* parent = item->m_pParent;
            if (parent == nullptr || parent == root || parent->IsObject())
                return FALSE;
        }
    }
    return TRUE;
}

BOOL CObjectView::CanDelete() {
    return tree.GetFirstSelectedItem() != nullptr && CanRemove();
}

void CObjectView::OnUpdateAdd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanAdd());
}

void CObjectView::OnUpdateRemove(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanRemove());
}

void CObjectView::FillContextMenu(CMenu* pMenu, int x, int y) {
    CItemView::FillContextMenu(pMenu, x, y);
    CMenu resource;
    CMenu* popup = LoadContextMenu(kContextMenuObjects, &resource);
    if (popup != nullptr)
        InsertMenuItems(pMenu, popup);
    resource.DestroyMenu();
    pMenu->EnableMenuItem(ID_OBJECT_REMOVE, MF_BYCOMMAND | (CanRemove() ? MF_ENABLED : MF_GRAYED));
    pMenu->EnableMenuItem(ID_OBJECT_ADD, MF_BYCOMMAND | (CanAdd() ? MF_ENABLED : MF_GRAYED));
    const CString refresh = tree.GetFirstSelectedItem() != nullptr
                                ? ResourceText(IDS_REFRESH_OBJECTS, kRefreshObjectsMenuText)
                                : ResourceText(IDS_REFRESH_ALL, kRefreshAllMenuText);
    pMenu->ModifyMenu(ID_OBJECT_REFRESH, MF_BYCOMMAND | MF_STRING, ID_OBJECT_REFRESH, refresh);
}

// ---- Adding -----------------------------------------------------------------------------------

void CObjectView::OnAddWithHandler(UINT nID) {
    CHandlerList* handlers = HandlerList();
    if (handlers == nullptr)
        return;
    POSITION pos = handlers->FindIndex(static_cast<INT_PTR>(nID - ID_ADD_OBJECT_FIRST));
    if (pos == nullptr)
        return;
    const auto* info =
        static_cast<const MetaObj::CMetaObjectHandlerEnumInfo*>(handlers->GetAt(pos));
    AddObjectsWithHandler(CString(info->m_key));
}

void CObjectView::OnAdd() {
    HTREEITEM hItem = tree.GetFocusedItem();
    if (hItem == nullptr)
        hItem = tree.GetFirstSelectedItem();
    // The nearest item that shows a project item, else the top-level one.
    while (hItem != nullptr && GetNodeKind(hItem) != kItemNodeProjectItem &&
           tree.GetParentItem(hItem) != nullptr)
        hItem = tree.GetParentItem(hItem);
    const CString handler = hItem != nullptr ? HandlerKeyOf(GetItemObject(hItem)) : CString();
    if (!handler.IsEmpty())
        AddObjectsWithHandler(handler);
    if (HTREEITEM hFirst = tree.GetRootItem()) {
        tree.SetFocusedItem(hFirst);
        if (!tree.IsSelected(hFirst))
            tree.SelectItem(hFirst, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET);
    }
}

BOOL CObjectView::AddObjectsWithHandler(const CString& handler) {
    MetaObj::CMetaObjectHandlerInfo* info = HandlerInfoOf(handler);
    if (info == nullptr) {
        AfxMessageBox(ResourceText(IDS_HANDLER_NOT_LOADED, kHandlerNotLoadedText),
                      MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // The handler frees the list with its records.
    auto* records = new MetaObj::CAddObjectInfoList;
    if (!info->AddObjects(OwnerWindow(), records)) {
        info->FreeAddObjectList(records);
        info->Release();
        return 0;
    }
    const int count = AddObjects(*records);
    info->FreeAddObjectList(records);
    info->Release();
    tree.Invalidate();
    return count;
}

HTREEITEM CObjectView::FindOrInsert(CProjectItem* item) {
    if (item == nullptr)
        return nullptr;
    if (HTREEITEM hItem = FindItem(item))
        return hItem;
    HTREEITEM hParent = nullptr;
    if (item->m_pParent != nullptr && objectContainer != nullptr &&
        item->m_pParent != objectContainer->GetRoot())
        hParent = FindOrInsert(item->m_pParent);
    return InsertItem(hParent, item);
}

CProjectItemFolder* CObjectView::AddGroupFolderOf(const MetaObj::CAddObjectInfo& record) {
    const HICON smallCopy = CopyProjectIcon(static_cast<HICON>(record.m_groupSmallIcon));
    const HICON largeCopy = CopyProjectIcon(static_cast<HICON>(record.m_groupLargeIcon));
    CProjectItemFolder* folder =
        objectContainer->AddGroupFolder(CString(record.m_groupIdentity.c_str()),
                                        CString(record.m_groupName.c_str()), largeCopy, smallCopy);
    // A folder that already existed, or one that took pictures of its own, leaves the copies
    // made here without an owner.
    for (HICON copy : {smallCopy, largeCopy}) {
        if (copy != nullptr &&
            (folder == nullptr || (copy != folder->GetIcon() && copy != folder->GetLargeIcon())))
            ::DestroyIcon(copy);
    }
    return folder;
}

int CObjectView::AddObjects(const MetaObj::CAddObjectInfoList& records) {
    if (objectContainer == nullptr)
        return 0;
    tree.ClearSelection();
    ShowStatus(ResourceText(IDS_ADDING_OBJECTS, kAddingObjectsStatusText));
    BeginWaitCursor();
    int count = 0;
    for (const MetaObj::CAddObjectInfo* record : records) {
        if (record == nullptr)
            continue;
        CObjectIdentity identity = record->m_identity;
        if (!record->m_devPath.empty())
            identity.SetAttribute("DevPath", record->m_devPath.c_str());
        CProjectItem* item = objectContainer->FindObject(CString(identity.GetFullText().c_str()));
        bool existed = item != nullptr;
        if (!existed) {
            if (CProjectItemFolder* folder = AddGroupFolderOf(*record)) {
                if (HTREEITEM hFolder = FindOrInsert(folder))
                    tree.SelectItem(hFolder, TVXSEL_SELECT);
            }
            // The container hands back the object it holds under another development path.
            const int before = objectContainer->GetRoot()->CountDescendants();
            item = objectContainer->AddObjectFromInfo(record);
            existed = item != nullptr && objectContainer->GetRoot()->CountDescendants() == before;
            if (item != nullptr && !existed)
                objectContainer->GetCacheEntry(item, nullptr, 0);
        }
        if (existed)
            AfxMessageBox(ResourceText(IDS_OBJECT_ALREADY_ADDED, kObjectAlreadyAddedText), MB_OK);
        if (item != nullptr) {
            if (HTREEITEM hItem = FindOrInsert(item))
                tree.SelectItem(hItem, TVXSEL_SELECT);
            MetaObj::CMetaObject* meta = static_cast<CProjectItemObject*>(item)->GetMetaObject();
            const CWideString* error = meta != nullptr ? meta->GetLastErrorText() : nullptr;
            const char* errorText = error != nullptr ? error->GetNarrow() : nullptr;
            if (errorText != nullptr && errorText[0] != '\0') {
                const UINT buttons = records.size() > 1 ? MB_OKCANCEL : MB_OK;
                if (AfxMessageBox(ObjectErrorText(item->m_strName, errorText),
                                  buttons | MB_ICONERROR) == IDCANCEL)
                    break;
            }
        }
        ++count;
        if (::GetAsyncKeyState(VK_ESCAPE) < 0) {
            ::MessageBeep(0xFFFFFFFF);
            break;
        }
    }
    EndWaitCursor();
    ShowStatus(nullptr);
    tree.Invalidate();
    return count;
}

void CObjectView::OnDropFiles(HDROP hDropInfo) {
    BeginWaitCursor();
    CHandlerList* handlers = HandlerList();
    const UINT files = ::DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < files && handlers != nullptr; ++i) {
        char path[MAX_PATH + 1] = {};
        if (::DragQueryFile(hDropInfo, i, path, sizeof(path)) == 0)
            continue;
        for (POSITION pos = handlers->GetHeadPosition(); pos != nullptr;) {
            const auto* entry =
                static_cast<const MetaObj::CMetaObjectHandlerEnumInfo*>(handlers->GetNext(pos));
            MetaObj::CMetaObjectHandlerInfo* info = HandlerInfoOf(entry->m_key);
            if (info == nullptr)
                continue;
            auto* records = new MetaObj::CAddObjectInfoList;
            const bool taken = info->ScanForObjects(path, records) != 0;
            if (taken)
                AddObjects(*records);
            info->FreeAddObjectList(records);
            info->Release();
            if (taken)
                break;
        }
    }
    ::DragFinish(hDropInfo);
    EndWaitCursor();
}

// ---- Removing ---------------------------------------------------------------------------------

BOOL CObjectView::OnEditDelete(UINT nID) {
    (void)nID;
    CWnd* focus = CWnd::GetFocus();
    if (focus == nullptr || (focus->m_hWnd != tree.m_hWnd && focus->m_hWnd != m_hWnd))
        return FALSE;
    OnRemove();
    return TRUE;
}

void CObjectView::OnRemove() {
    if (objectContainer == nullptr || tree.GetFirstSelectedItem() == nullptr || !CanRemove())
        return;
    if (AfxMessageBox(ResourceText(IDS_REMOVE_OBJECTS, kRemoveObjectsQuestion),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    BeginWaitCursor();
    CTreeItemList doomed;
    CollectSelectedItems(doomed, kProjectKindObject);
    CTreeItemList folders;
    CollectSelectedItems(folders, kProjectKindFolder);
    for (POSITION pos = folders.GetHeadPosition(); pos != nullptr;) {
        HTREEITEM hFolder = folders.GetNext(pos);
        for (HTREEITEM hChild = tree.GetChildItem(hFolder); hChild != nullptr;
             hChild = tree.GetNextSiblingItem(hChild)) {
            if (GetNodeKind(hChild) != kItemNodeProjectItem)
                break;
            if (doomed.Find(hChild) == nullptr)
                doomed.AddTail(hChild);
        }
        if (doomed.Find(hFolder) == nullptr)
            doomed.AddTail(hFolder);
    }
    for (POSITION pos = doomed.GetHeadPosition(); pos != nullptr;) {
        HTREEITEM hItem = doomed.GetNext(pos);
        CProjectItem* item = GetItemObject(hItem);
        tree.DeleteItem(hItem);
        if (item != nullptr)
            objectContainer->RemoveItem(item);
    }
    // Emptied handler folders stay, closed; emptied groups go.
    std::vector<CProjectItemFolder*> all;
    CollectFolders(objectContainer->GetRoot(), all);
    for (CProjectItemFolder* folder : all) {
        if (folder == objectContainer->GetRoot() || !folder->m_children.IsEmpty())
            continue;
        HTREEITEM hFolder = FindItem(folder);
        if (hFolder == nullptr)
            continue;
        if (folder->m_pParent == nullptr || folder->m_pParent == objectContainer->GetRoot()) {
            tree.Expand(hFolder, TVE_COLLAPSE);
            UpdateExpandImage(hFolder, FALSE);
        } else {
            tree.DeleteItem(hFolder);
            objectContainer->RemoveItem(folder);
        }
    }
    EndWaitCursor();
}

LRESULT CObjectView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    if (wParam == kBroadcastWorkspace6005) {
        if (IsActiveWorkspaceView())
            OnRemove();
        return 0;
    }
    CItemView::OnBroadcast(wParam, lParam);
    return 0;
}

// ---- Registration -----------------------------------------------------------------------------

void RegisterObjectView() {
    SetWorkspaceViewFactory(corvane::shell::kWorkspaceObjectView,
                            []() -> CWorkspaceView* { return new CObjectView; });
}
