#pragma once
// CItemView: the tree-based workspace view that the project view, the object view and the
// dependency view derive from. It owns a multi-selection check tree (boxes off), a record
// (CItemViewNode) for every tree item that shows something the view knows about, and the tree's
// image list: a fixed strip of pictures, the generic document picture, file-type and object
// icons added as they are met, and a ghosted copy of every picture for unresolved items.
//
// Objects expand into their members (methods with their parameters, an "Attributes" folder of
// the property accessors) as their handler describes them through the object container's cache.
// The member subtree is built while an object is inserted: the insertion expands the new item
// once, and the expansion populates it.
//
// The tree's user data of an item is the number of its node (see GetNode), 0 for none: the
// check tree keeps a 32-bit word per item, too narrow for a pointer.
//
// GUI thread only.

#include <map>
#include <vector>

#include "metaobj/wide_string.h"
#include "platform/afx/image_list.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/trees/check_tree_ctrl.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/window_messages.h"
#include "studio/workspace/core/object_cache.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/workspace_view.h"

class CObjectContainer;

// Node kinds.
constexpr int kItemNodeProjectItem = -1;
constexpr int kItemNodeParameter = -251;
constexpr int kItemNodeMethod = -253;
constexpr int kItemNodeAttributes = -255;
constexpr int kItemNodeMarker = 0;

// The control id of every item view's tree.
constexpr UINT kItemViewTreeId = 6552;

// The strip of the item views' pictures: 25 pictures of 16 x 16, masked by RGB(128, 0, 128).
constexpr UINT kItemViewBitmapId = 392;

// Pictures of the image list the code refers to by number.
constexpr int kItemImageUnknown = 0;
constexpr int kItemImageProject = 1;
constexpr int kItemImageFolder = 2;
constexpr int kItemImageApplicationFile = 4;
constexpr int kItemImageFilesFolder = 5;
constexpr int kItemImagePagesFolder = 6;
constexpr int kItemImageDataSourcesFolder = 7;
constexpr int kItemImageObjectsFolder = 8;
constexpr int kItemImageDataSource = 9;
constexpr int kItemImageFolderClosed = 10;
constexpr int kItemImageFolderOpen = 11;
constexpr int kItemImageObject = 12;
constexpr int kItemImageAccessor = 13;
constexpr int kItemImageMethod = 14;
constexpr int kItemImageParamOut = 16;
constexpr int kItemImageParamIn = 17;
constexpr int kItemImageParamInOut = 18;
constexpr int kItemImagePlaceholder = 20;
constexpr int kItemImageClassFile = 22;
constexpr int kItemImageSite = 23;
constexpr int kItemImageSitesFolder = 24;
constexpr int kItemImageDocument = 25;
constexpr int kItemImageFixedCount = 26;

// Drag kinds of the selection (WM_DRAGDROP_GETDATA answer).
constexpr LRESULT kItemDragOther = 16;
constexpr LRESULT kItemDragMethod = 64;
constexpr LRESULT kItemDragObject = 256;
constexpr LRESULT kItemDragProjectItems = 512;

// Messages of the view.
extern const char kObjectUnavailableText[];    // string 153
extern const char kDataUnavailableText[];      // string 148
extern const char kNoMethodsFoundText[];       // string 150
extern const char kAttributesFolderText[];     // string 140
extern const char kObjectNameExistsText[];     // string 2136
extern const char kParameterNameExistsText[];  // string 2137
extern const char kRefreshFailedText[];        // string 160
extern const char kObjectDataNotFoundText[];   // prefix of the refresh's missing-data message

class CItemViewNode : public CObject {
    DECLARE_DYNAMIC(CItemViewNode)
public:
    CItemViewNode(int nodeKind, CProjectItem* item, const CWideString& methodName, DWORD position)
        : kind(nodeKind), object(item), name(methodName), extra(position) {}

    int kind;
    // The item shown, or for member nodes the object they belong to; null for markers.
    CProjectItem* object;
    // The method's name for method and parameter nodes.
    CWideString name;
    // The parameter's position in its method for parameter nodes.
    DWORD extra;
};

using CTreeItemList = CList<HTREEITEM, HTREEITEM>;
using CItemViewNodeList = CList<CItemViewNode*, CItemViewNode*>;

class CItemView : public CWorkspaceView {
    DECLARE_DYNAMIC(CItemView)
public:
    CItemView();
    ~CItemView() override;

    // The project items of the selected tree items showing one (node kind -1) whose kind bit
    // meets the mask.
    int GetSelectedItems(CProjectItemList& list, DWORD kindMask) override;
    // A separator and "P&roperties".
    void FillContextMenu(CMenu* pMenu, int x, int y) override;
    // The new tree item for the project item under parent (null: the root) with the pictures
    // (-1: computed; selected -1: the normal one); null when refused. Objects go in sorted and
    // get their members at once; other items go where they stand in their folder.
    virtual HTREEITEM InsertItem(HTREEITEM hParent, CProjectItem* item, int nImage = -1,
                                 int nSelectedImage = -1, BOOL bSkipFolderCheck = FALSE);

    // The node of a tree item, null when it has none.
    CItemViewNode* GetNode(HTREEITEM hItem) const;
    CProjectItem* GetItemObject(HTREEITEM hItem) const;
    int GetNodeKind(HTREEITEM hItem) const;
    BOOL IsNodeKind(HTREEITEM hItem, int kind) const;
    BOOL IsFolderItem(HTREEITEM hItem) const;

    // The tree item showing the item (itself, the same object identity or the same data source)
    // among the children of hStart (null: the first level), with bRecurse depth first; null when
    // there is none or when the first match is excluded.
    HTREEITEM FindItem(CProjectItem* item, HTREEITEM hStart = nullptr, BOOL bRecurse = TRUE,
                       const CTreeItemList* pExclude = nullptr) const;
    // Like FindItem, matching the exact text (bare names of parameters).
    HTREEITEM FindItemByText(LPCSTR lpszText, HTREEITEM hStart = nullptr, BOOL bRecurse = TRUE,
                             const CTreeItemList* pExclude = nullptr) const;
    int CollectSelectedItems(CTreeItemList& list, DWORD kindMask) const;

    // Pictures.
    int GetItemImage(CProjectItem* item);
    BOOL AddFileTypeImage(LPCSTR lpszPath);
    int AddIconImage(HICON hIcon);
    BOOL AddGhostImage(int nImage);
    void CreateImageList();
    // The ghosted copy of a picture, -1 when there is none.
    int GetGhostImage(int nImage) const;
    CImageList& GetImageList() { return imageList; }

    // Nodes; nothing for a null tree item.
    void AttachItemNode(HTREEITEM hItem, CProjectItem* item);
    void AttachMethodNode(HTREEITEM hItem, CProjectItem* object, const CWideString& method);
    void AttachParameterNode(HTREEITEM hItem, CProjectItem* object, const CWideString& method,
                             DWORD position);
    void AttachMarkerNode(HTREEITEM hItem, int kind);

    // The project-tree walk's visitor (a: the view, b: the HTREEITEM cursor, c: unused) that
    // inserts every item that has no tree item yet; FALSE when an insertion was refused.
    static BOOL InsertMissingItem(CProjectItem* item, void* view, void* cursor, void* unused);

    // Folder pictures open or closed; opening scrolls the new children into view.
    void UpdateExpandImage(HTREEITEM hItem, BOOL bOpen);

    // Object members.
    BOOL PopulateObject(HTREEITEM hItem);
    void AddObjectMembers(CObjectCacheEntry* entry, HTREEITEM hObject);
    HTREEITEM AddMethodItem(HTREEITEM hParent, CObjectCacheMethod* method, BOOL bSorted);
    void BuildMethodInsertStruct(TVINSERTSTRUCT& insert, CString& text, HTREEITEM hParent,
                                 CObjectCacheMethod* method, BOOL bSorted) const;
    void BuildParameterInsertStruct(TVINSERTSTRUCT& insert, CString& text, HTREEITEM hParent,
                                    CObjectCacheParam* param) const;
    static BOOL FormatMethodText(CString& text, const CObjectCacheMethod* method);
    static BOOL FormatParameterText(CString& text, const CObjectCacheParam* param, BOOL bWithType);
    static CObjectCacheMethod* FindMethod(CObjectCacheEntry* entry, const CWideString& name);
    static CObjectCacheParam* GetParameterAt(CObjectCacheMethod* method, int position);
    BOOL GetItemText(HTREEITEM hItem, CString& text, BOOL bBareParameterName) const;
    BOOL RefreshObject(CProjectItem* item, HTREEITEM hItem = nullptr);
    BOOL RefreshObjectsUnder(CProjectItem* folder);

    CCheckTreeCtrl& GetTree() { return tree; }
    CObjectContainer* GetObjectContainer() const { return objectContainer; }

    // The registered message by which an unresolved object asks to be resolved (wParam 0,
    // lParam the project item).
    static UINT GetResolveMessage();

    // How many file-type icon lookups the view made.
    int GetFileTypeLookupCount() const { return fileTypeLookups; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    // The default size handling, then the tree covers the client area.
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    void OnRefreshObjects();
    LRESULT OnResolveDependencies(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragBegin(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragMoveInside(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropOnView(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropToOwner(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragQuery(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The tree's background colour for the ghosted copies.
    COLORREF GhostBackground() const;
    // Deletes every child of the tree item.
    void DeleteChildren(HTREEITEM hItem);
    // Keeps the item map right when a tree item goes.
    void ForgetTreeItem(HTREEITEM hItem);
    // Drops the pictures from nCount on (their ghost records and icon cache entries too).
    void TruncateImages(int nCount);
    // 4180: new texts of an object and its members.
    void UpdateObjectTexts(CProjectItem* item, HTREEITEM hObject);
    // 4181: the member subtree rebuilt with expansion and scroll position kept.
    void RebuildObjectMembers(HTREEITEM hObject);

    CObjectContainer* objectContainer = nullptr;
    CCheckTreeCtrl tree;
    CImageList imageList;
    CMapStringToPtr fileTypeImages{10};
    CMap<WORD, WORD, WORD, WORD> ghostImages{10};
    CItemViewNodeList nodes{10};

    // Node number (user data) - 1 -> node.
    std::vector<CItemViewNode*> nodeTable;
    // The tree item of each project item shown, kept on insertion and deletion.
    std::map<const CProjectItem*, HTREEITEM> itemTreeItems;
    std::map<HTREEITEM, const CProjectItem*> treeItemItems;
    // An item's own icon is added once; every later picture of it reuses the index.
    std::map<HICON, int> iconImages;
    int fileTypeLookups = 0;
    // The tree's image list and tool are set once the derived view has made the tree.
    BOOL treeSetUp = FALSE;
    // The text of the tip being shown (longer than the notification's own buffer).
    CString toolTipText;

    // The index of an item's own icon, added on first use.
    int IconImageIndex(HICON hIcon);
    // Attaches the image list and the tool tip once the tree exists.
    void EnsureTreeSetUp();
    void OnToolTipNotify(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
};
