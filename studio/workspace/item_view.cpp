/*
 * Shows project items in a tree and keeps the link between tree items, project items and pictures.
 * A tree item carries a number that leads through nodeTable to its node, and two maps connect
 * project items with their tree items. The image list starts with fixed pictures and their ghosts;
 * icon and file type pictures are appended later and remembered by index. The tree window is not
 * created here, so code that may run before it exists checks for the handle, and EnsureTreeSetUp
 * attaches the pictures once it does. InsertItem adds an item and its node, expansion
 * notifications fill in an object's members, and OnDestroy releases the nodes and clears the
 * records.
 */
#include "studio/workspace/item_view.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>
#include <cstring>
#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/menu.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/shell_bitmaps.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/project_dependencies.h"
#include "studio/workspace/resource_text.h"

const char kObjectUnavailableText[] = "Object Unavailable";
const char kDataUnavailableText[] = "Data Unavailable";
const char kNoMethodsFoundText[] = "No Methods Found";
const char kAttributesFolderText[] = "Attributes";
const char kObjectNameExistsText[] = "An object with this name already exists.";
const char kParameterNameExistsText[] = "A parameter with this name already exists.";
const char kRefreshFailedText[] =
    "One or more of the selected object(s) could not be successfully refreshed";
const char kObjectDataNotFoundText[] = "Data could not be found for the object ";

namespace {

// Has to equal the colour PaintItemStrip fills the strip with, or the background of the fixed
// pictures would show.
constexpr COLORREF kStripMask = RGB(128, 0, 128);
// Matches the white that OnWhite paints on. White pixels inside an icon become transparent as
// well.
constexpr COLORREF kIconMask = RGB(255, 255, 255);
constexpr int kPictureSize = 16;
constexpr int kStripPictures = 25;

// Read by the message map at dispatch time; set when the first view is made.
UINT g_resolveMessage = 0;

// The strip of the item pictures, plain shapes in distinct colours on the mask colour, in
// the order the views refer to them.
QImage PaintItemStrip() {
    // One row of 25 cells, 400 x 16 pixels; a picture's index is its left edge divided by 16.
    QImage strip(kStripPictures * kPictureSize, kPictureSize, QImage::Format_RGB32);
    strip.fill(QColor(128, 0, 128));
    QPainter p(&strip);
    p.setPen(QColor(0, 0, 0));
    // The shapes take the left edge of their cell. An outlined rectangle covers one pixel more
    // than its width, so the open flap, 12 wide from x + 3, ends at x + 15, the last column of the
    // cell. Anything wider would spill into the next picture.
    auto folder = [&p](int x, QColor colour, bool open) {
        p.setBrush(colour);
        p.drawRect(x + 1, 4, 13, 9);
        p.drawRect(x + 1, 2, 5, 2);
        if (open) {
            p.setBrush(colour.lighter(130));
            p.drawRect(x + 3, 7, 12, 6);
        }
    };
    auto page = [&p](int x, QColor colour) {
        p.setBrush(colour);
        p.drawRect(x + 3, 1, 10, 13);
        p.drawLine(x + 5, 5, x + 11, 5);
        p.drawLine(x + 5, 8, x + 11, 8);
    };
    auto tile = [&p](int x, QColor colour) {
        p.setBrush(colour);
        p.drawRect(x + 2, 2, 11, 11);
    };
    auto disc = [&p](int x, QColor colour) {
        p.setBrush(colour);
        p.drawEllipse(x + 2, 2, 11, 11);
    };
    for (int picture = 0; picture < kStripPictures; ++picture) {
        const int x = picture * kPictureSize;
        switch (picture) {
            case 2:
            case 10:
                folder(x, QColor(240, 200, 80), false);
                break;
            case 11:
                folder(x, QColor(240, 200, 80), true);
                break;
            case 5:
            case 6:
            case 7:
            case 8:
            case 24:
                // The hue is spread by the picture number and wrapped to the colour circle:
                // picture 5 gets 185, picture 24 gets 888 % 360 = 168.
                folder(x, QColor::fromHsv(picture * 37 % 360, 150, 220), false);
                break;
            case 0:
            case 3:
            case 4:
            case 22:
                page(x, QColor::fromHsv(picture * 53 % 360, 60 + picture * 5, 250));
                break;
            case 16:
            case 17:
            case 18:
                disc(x, QColor::fromHsv(picture * 40 % 360, 200, 230));
                break;
            default:
                // The brightness grows with the number and stays within 255: the highest picture
                // that lands here is 23, which gives 120 + 115 = 235.
                tile(x, QColor::fromHsv(picture * 29 % 360, 180, 120 + picture * 5));
                break;
        }
    }
    return strip;
}

// A picture already registered under this id is kept, so the strip is painted and encoded just
// once, when the first view finds none.
void RegisterItemStrip() {
    corvane::res::ImageData existing;
    if (corvane::res::FindImage(corvane::res::ImageKind::kBitmap, kItemViewBitmapId, &existing))
        return;
    // The resource table refers to the bytes, so they stay for the rest of the run.
    static const QByteArray bytes = corvane::res::EncodePng(PaintItemStrip());
    corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, kItemViewBitmapId,
                                corvane::res::BytesOf(bytes));
}

// A 16 x 16 picture of an icon on white, the colour the image list masks out.
QImage OnWhite(const QIcon& icon) {
    // An icon without a picture paints nothing, which leaves plain white and so a fully
    // transparent cell.
    QImage picture(kPictureSize, kPictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    icon.paint(&p, 0, 0, kPictureSize, kPictureSize);
    return picture;
}

// The picture greyed as a disabled item is drawn: every other pixel, in a checkerboard,
// shows the background.
QImage Ghosted(const QImage& picture, QColor background) {
    QImage out(kPictureSize, kPictureSize, QImage::Format_RGB32);
    out.fill(background);
    {
        // The inner block ends the painter before the loop below writes pixels into the same
        // image.
        QPainter p(&out);
        p.drawImage(0, 0, picture);
    }
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // Pixel (0, 0) keeps the picture and (1, 0) takes the background, so half of the 256
            // pixels are replaced.
            if ((x + y) % 2 == 1)
                out.setPixelColor(x, y, background);
        }
    }
    return out;
}

// Gives the extension in lower case and without its dot, or an empty string. Both kinds of slash
// count as separators, and a dot before the last one belongs to a directory: "a.b/readme" has no
// extension, while "docs/Plan.TXT" gives "txt". A null path is treated as empty, and a trailing
// dot gives an empty string too.
CString LowerExtension(LPCSTR lpszPath) {
    CString path(lpszPath != nullptr ? lpszPath : "");
    const int dot = path.ReverseFind('.');
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    if (dot < 0 || dot < slash)
        return CString();
    CString extension = path.Mid(dot + 1);
    extension.MakeLower();
    return extension;
}

}  // namespace

IMPLEMENT_DYNAMIC(CItemViewNode, CObject)
IMPLEMENT_DYNAMIC(CItemView, CWorkspaceView)

BEGIN_MESSAGE_MAP(CItemView, CWorkspaceView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(BroadcastMessage, &CItemView::OnBroadcast)
ON_NOTIFY(TVN_GETDISPINFO, kItemViewTreeId, &CItemView::OnGetDispInfo)
ON_NOTIFY(TVN_BEGINLABELEDIT, kItemViewTreeId, &CItemView::OnBeginLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDIT, kItemViewTreeId, &CItemView::OnEndLabelEdit)
ON_NOTIFY(TVN_ITEMEXPANDING, kItemViewTreeId, &CItemView::OnItemExpanding)
ON_NOTIFY(TVN_ITEMEXPANDED, kItemViewTreeId, &CItemView::OnItemExpanded)
ON_NOTIFY(TVN_DELETEITEM, kItemViewTreeId, &CItemView::OnDeleteItem)
ON_NOTIFY(TVN_SELCHANGED, kItemViewTreeId, &CItemView::OnSelChanged)
ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, &CItemView::OnToolTipNotify)
ON_COMMAND(ID_OBJECT_REFRESH, &CItemView::OnRefreshObjects)
ON_REGISTERED_MESSAGE(g_resolveMessage, &CItemView::OnResolveDependencies)
ON_MESSAGE(WM_DRAGDROP_BEGIN, &CItemView::OnDragBegin)
ON_MESSAGE(WM_DRAGDROP_MOVE, &CItemView::OnDragMoveInside)
ON_MESSAGE(WM_DRAGDROP_OVER, &CItemView::OnDropOnView)
ON_MESSAGE(WM_DRAGDROP_DROP, &CItemView::OnDropToOwner)
ON_MESSAGE(WM_DRAGDROP_GETDATA, &CItemView::OnDragQuery)
END_MESSAGE_MAP()

UINT CItemView::GetResolveMessage() {
    // Windows hands out the same number for the same string throughout the session, so a sender
    // that registers this string reaches the handler.
    static const UINT message = ::RegisterWindowMessage("CItemView::UM_RESOLVEDEPENDENCIES");
    return message;
}

CItemView::CItemView() : objectContainer(GetApplicationObjectContainer()) {
    g_resolveMessage = GetResolveMessage();
    tree.SetCheckBoxes(FALSE);
}

// Frees the nodes of a view whose window never went through OnDestroy. After OnDestroy the list is
// already empty and the loop does nothing.
CItemView::~CItemView() {
    for (POSITION pos = nodes.GetHeadPosition(); pos != nullptr;)
        delete nodes.GetNext(pos);
    nodes.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Nodes.

CItemViewNode* CItemView::GetNode(HTREEITEM hItem) const {
    if (hItem == nullptr || tree.GetSafeHwnd() == nullptr)
        return nullptr;
    const DWORD number = tree.GetItemData(hItem);
    // Numbers start at 1, since 0 is what an item without a node carries: the first node is stored
    // as 1 and read from nodeTable[0]. The upper bound also covers tree items that outlive the
    // table, which OnDestroy empties before the tree is gone.
    if (number == 0 || number > nodeTable.size())
        return nullptr;
    return nodeTable[number - 1];
}

CProjectItem* CItemView::GetItemObject(HTREEITEM hItem) const {
    const CItemViewNode* node = GetNode(hItem);
    return node != nullptr ? node->object : nullptr;
}

int CItemView::GetNodeKind(HTREEITEM hItem) const {
    const CItemViewNode* node = GetNode(hItem);
    // An item without a node reports the marker kind too; code that must tell the two apart has to
    // ask GetNode.
    return node != nullptr ? node->kind : kItemNodeMarker;
}

BOOL CItemView::IsNodeKind(HTREEITEM hItem, int kind) const {
    return GetNodeKind(hItem) == kind;
}

BOOL CItemView::IsFolderItem(HTREEITEM hItem) const {
    const CItemViewNode* node = GetNode(hItem);
    return node != nullptr && node->kind == kItemNodeProjectItem && node->object != nullptr &&
           node->object->IsFolder();
}

// Gives the tree item a node and records the pair in both maps. The nodes list owns the node;
// nodeTable only points to it. Entries are appended and not removed singly, because removing one
// would shift the numbers stored in other tree items. If the same project item is attached twice,
// itemTreeItems keeps the newer tree item while treeItemItems knows both.
void CItemView::AttachItemNode(HTREEITEM hItem, CProjectItem* item) {
    if (hItem == nullptr)
        return;
    auto* node = new CItemViewNode(kItemNodeProjectItem, item, CWideString(), 0);
    nodes.AddTail(node);
    nodeTable.push_back(node);
    // The size after the push is the number of the new node, so the push has to come first.
    tree.SetItemData(hItem, static_cast<DWORD>(nodeTable.size()));
    if (item != nullptr) {
        itemTreeItems[item] = hItem;
        treeItemItems[hItem] = item;
    }
}

// Method, parameter and marker nodes stay out of the two maps. A method node names the object it
// belongs to, and mapping it would make a search for that object land on one of its members.
void CItemView::AttachMethodNode(HTREEITEM hItem, CProjectItem* object, const CWideString& method) {
    if (hItem == nullptr)
        return;
    auto* node = new CItemViewNode(kItemNodeMethod, object, method, 0);
    nodes.AddTail(node);
    nodeTable.push_back(node);
    tree.SetItemData(hItem, static_cast<DWORD>(nodeTable.size()));
}

void CItemView::AttachParameterNode(HTREEITEM hItem, CProjectItem* object,
                                    const CWideString& method, DWORD position) {
    if (hItem == nullptr)
        return;
    // The parameter is identified by its object, its method and its position, not by a pointer of
    // its own.
    auto* node = new CItemViewNode(kItemNodeParameter, object, method, position);
    nodes.AddTail(node);
    nodeTable.push_back(node);
    tree.SetItemData(hItem, static_cast<DWORD>(nodeTable.size()));
}

void CItemView::AttachMarkerNode(HTREEITEM hItem, int kind) {
    if (hItem == nullptr)
        return;
    auto* node = new CItemViewNode(kind, nullptr, CWideString(), 0);
    nodes.AddTail(node);
    nodeTable.push_back(node);
    tree.SetItemData(hItem, static_cast<DWORD>(nodeTable.size()));
}

// Drops the map entries of a tree item that is going away; its node stays until OnDestroy.
void CItemView::ForgetTreeItem(HTREEITEM hItem) {
    const auto found = treeItemItems.find(hItem);
    if (found == treeItemItems.end())
        return;
    const auto mapped = itemTreeItems.find(found->second);
    // The forward entry goes only if it still names this tree item. With an item shown first at A
    // and then at B, the map holds B, and deleting A must leave that entry alone.
    if (mapped != itemTreeItems.end() && mapped->second == hItem)
        itemTreeItems.erase(mapped);
    treeItemItems.erase(found);
}

// ---------------------------------------------------------------------------------------------
// Finding and collecting.

namespace {

// Depth-first walk of the children of hStart for the first item the predicate accepts.
// True when a match ended the walk (found then holds it).
template <typename Match>
bool WalkChildren(const CTreeCtrl& tree, HTREEITEM hStart, BOOL bRecurse, Match& match,
                  HTREEITEM& found) {
    // Both TVI_ROOT and null mean the top level. The start item itself is not tested, and a parent
    // is tested before its children.
    if (hStart == TVI_ROOT)
        hStart = nullptr;
    HTREEITEM child = hStart != nullptr ? tree.GetChildItem(hStart) : tree.GetRootItem();
    for (; child != nullptr; child = tree.GetNextSiblingItem(child)) {
        if (match(child)) {
            found = child;
            return true;
        }
        if (bRecurse && tree.GetChildItem(child) != nullptr &&
            WalkChildren(tree, child, bRecurse, match, found))
            return true;
    }
    return false;
}

bool IsExcluded(const CTreeItemList* pExclude, HTREEITEM hItem) {
    return pExclude != nullptr && pExclude->Find(hItem) != nullptr;
}

}  // namespace

// Finds the tree item that shows a project item below hStart. Objects match by identity key
// without regard to case and data sources by IsSameDataSource, so a different instance of the same
// thing is found as well; other items match by pointer alone. Gives null for a null item or before
// the tree has a window.
HTREEITEM CItemView::FindItem(CProjectItem* item, HTREEITEM hStart, BOOL bRecurse,
                              const CTreeItemList* pExclude) const {
    if (item == nullptr || tree.GetSafeHwnd() == nullptr)
        return nullptr;
    if (hStart == TVI_ROOT)
        hStart = nullptr;
    // Items other than objects and data sources only match themselves: the map answers
    // without a walk when its tree item lies where the walk would look.
    if (!item->IsObject() && !item->IsDataSource()) {
        const auto mapped = itemTreeItems.find(item);
        // An item missing from the map is shown nowhere, so no walk is needed.
        if (mapped == itemTreeItems.end())
            return nullptr;
        const HTREEITEM hItem = mapped->second;
        const HTREEITEM hParent = tree.GetParentItem(hItem);
        // A recursive search accepts a descendant at any depth but not hStart itself; otherwise
        // the parent has to be hStart, which is null for top-level items.
        const bool inScope = bRecurse ? (hStart == nullptr ||
                                         (hItem != hStart && tree.IsItemInBranch(hItem, hStart)))
                                      : hParent == hStart;
        // Outside the scope the search goes on to the walk: the map knows just the latest place of
        // an item, and an earlier one may still lie below hStart.
        if (inScope)
            return IsExcluded(pExclude, hItem) ? nullptr : hItem;
    }
    CString identity;
    // The key sought is built once, ahead of the walk, and compared with the key of each object
    // met.
    if (item->IsObject())
        static_cast<CProjectItemObject*>(item)->GetIdentityKey(identity);
    auto match = [&](HTREEITEM hItem) {
        const CItemViewNode* node = GetNode(hItem);
        if (node == nullptr || node->kind != kItemNodeProjectItem || node->object == nullptr)
            return false;
        CProjectItem* shown = node->object;
        if (shown == item)
            return true;
        if (item->IsObject() && shown->IsObject()) {
            CString other;
            static_cast<CProjectItemObject*>(shown)->GetIdentityKey(other);
            return other.CompareNoCase(identity) == 0;
        }
        if (item->IsDataSource() && shown->IsDataSource())
            return static_cast<CProjectItemDataSource*>(item)->IsSameDataSource(
                       *static_cast<CProjectItemDataSource*>(shown)) != FALSE;
        return false;
    };
    HTREEITEM found = nullptr;
    if (!WalkChildren(tree, hStart, bRecurse, match, found))
        return nullptr;
    // The exclusion is applied after the walk has ended. If the first match is on the list the
    // result is null, even when a later item would match too.
    return IsExcluded(pExclude, found) ? nullptr : found;
}

HTREEITEM CItemView::FindItemByText(LPCSTR lpszText, HTREEITEM hStart, BOOL bRecurse,
                                    const CTreeItemList* pExclude) const {
    if (lpszText == nullptr || tree.GetSafeHwnd() == nullptr)
        return nullptr;
    auto match = [&](HTREEITEM hItem) {
        CString text;
        // The whole text has to agree, including case. An item whose text cannot be obtained is
        // passed over.
        return GetItemText(hItem, text, TRUE) && std::strcmp(text, lpszText) == 0;
    };
    HTREEITEM found = nullptr;
    if (!WalkChildren(tree, hStart, bRecurse, match, found))
        return nullptr;
    return IsExcluded(pExclude, found) ? nullptr : found;
}

// Appends the selected project items whose kind bit is in the mask, and skips methods, parameters
// and markers. The result is the length of the whole list, not the number added: a list that
// arrives with 2 entries and gains 3 gives 5.
int CItemView::CollectSelectedItems(CTreeItemList& list, DWORD kindMask) const {
    if (tree.GetSafeHwnd() == nullptr)
        return static_cast<int>(list.GetCount());
    for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr; h = tree.GetNextSelectedItem(h)) {
        const CItemViewNode* node = GetNode(h);
        if (node != nullptr && node->kind == kItemNodeProjectItem && node->object != nullptr &&
            (node->object->GetKindBit() & kindMask) != 0)
            list.AddTail(h);
    }
    return static_cast<int>(list.GetCount());
}

int CItemView::GetSelectedItems(CProjectItemList& list, DWORD kindMask) {
    // A list of its own keeps the tree items apart from what the caller's list already holds. The
    // filter above lets through nodes with an object only, so no null is added here.
    CTreeItemList selected;
    CollectSelectedItems(selected, kindMask);
    for (POSITION pos = selected.GetHeadPosition(); pos != nullptr;)
        list.AddTail(GetItemObject(selected.GetNext(pos)));
    return static_cast<int>(list.GetCount());
}

void CItemView::FillContextMenu(CMenu* pMenu, int x, int y) {
    (void)x;
    (void)y;
    if (pMenu == nullptr)
        return;
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, ID_VIEW_PROPERTIES, ResourceText(2050, "P&roperties"));
}

// ---------------------------------------------------------------------------------------------
// Pictures.

COLORREF CItemView::GhostBackground() const {
    if (tree.GetSafeHwnd() != nullptr) {
        const COLORREF own = tree.GetBkColor();
        // A tree without a colour of its own reports -1. In that case, and before the tree has a
        // window, the system's window colour is used.
        if (own != CLR_NONE && own != static_cast<COLORREF>(-1))
            return own;
    }
    return ::GetSysColor(COLOR_WINDOW);
}

// Builds the image list from scratch. The order is fixed, because the picture constants are
// positions in the list: the strip comes first, then the document picture, then the ghosts.
void CItemView::CreateImageList() {
    imageList.DeleteImageList();
    imageList.Create(kPictureSize, kPictureSize, ILC_MASK | ILC_COLOR4, kItemImageFixedCount, 0);
    imageList.SetBkColor(::GetSysColor(COLOR_WINDOW));
    RegisterItemStrip();
    CBitmap strip;
    if (strip.LoadBitmap(kItemViewBitmapId))
        imageList.Add(&strip, kStripMask);
    // The generic document picture: the theme's, else the style's file icon.
    QIcon document = QIcon::fromTheme("text-x-generic");
    if (document.isNull() && QApplication::style() != nullptr)
        document = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    CBitmap picture;
    picture.Attach(corvane::gdi::BitmapFromImage(OnWhite(document)));
    imageList.Add(&picture, kIconMask);
    // The count is read before the loop because each ghost lengthens the list; a live bound would
    // keep moving ahead of i. With the 25 painted pictures and the document, pictures 0 to 25 get
    // their ghosts at 26 to 51.
    const int count = imageList.GetImageCount();
    for (int i = 0; i < count; ++i)
        AddGhostImage(i);
    // Clearing the flag makes the tree take the new list. Without a tree window the call does
    // nothing, and a later one attaches it.
    treeSetUp = FALSE;
    EnsureTreeSetUp();
}

// May be called at any time: it does nothing until the tree has a window and runs once after that.
// The flag also keeps the tooltip from receiving the same tool twice.
void CItemView::EnsureTreeSetUp() {
    if (treeSetUp || tree.GetSafeHwnd() == nullptr)
        return;
    tree.SetImageList(&imageList, TVSIL_NORMAL);
    // The callback text makes the tooltip ask for its words when it is about to show, which
    // arrives at OnToolTipNotify.
    if (tree.m_toolTip.GetSafeHwnd() != nullptr)
        tree.m_toolTip.AddTool(&tree, LPSTR_TEXTCALLBACK);
    treeSetUp = TRUE;
}

BOOL CItemView::AddGhostImage(int nImage) {
    const QImage source = imageList.ImageAt(nImage);
    if (source.isNull())
        return FALSE;
    CBitmap ghost;
    ghost.Attach(
        corvane::gdi::BitmapFromImage(Ghosted(source, corvane::gdi::ColorOf(GhostBackground()))));
    // On a white background the replaced pixels are masked out; on another colour they stay as
    // solid pixels of that colour, fixed at the time the ghost is made.
    const int index = imageList.Add(&ghost, kIconMask);
    if (index < 0)
        return FALSE;
    ghostImages.SetAt(static_cast<WORD>(nImage), static_cast<WORD>(index));
    return TRUE;
}

int CItemView::GetGhostImage(int nImage) const {
    WORD ghost = 0;
    // The sign is tested before the cast, since -1 would turn into 65535 as a WORD.
    if (nImage < 0 || !ghostImages.Lookup(static_cast<WORD>(nImage), ghost))
        return -1;
    return ghost;
}

// Appends the icon's picture and its ghost, so the list usually grows by two: with 52 pictures
// present, the icon becomes 52 and its ghost 53. Nothing is remembered about the handle, so a
// second call adds the picture again; IconImageIndex is the variant that reuses it. The icon is
// not destroyed here.
int CItemView::AddIconImage(HICON hIcon) {
    HBITMAP bitmap =
        CreateBitmapFromIcon(hIcon, kPictureSize, kPictureSize, kPictureSize, kPictureSize, FALSE);
    if (bitmap == nullptr)
        return -1;
    CBitmap picture;
    picture.Attach(bitmap);
    const int index = imageList.Add(&picture, kIconMask);
    if (index < 0)
        return -1;
    AddGhostImage(index);
    if (tree.GetSafeHwnd() != nullptr)
        tree.SetImageList(&imageList, TVSIL_NORMAL);
    return index;
}

int CItemView::IconImageIndex(HICON hIcon) {
    const auto known = iconImages.find(hIcon);
    if (known != iconImages.end())
        return known->second;
    const int index = AddIconImage(hIcon);
    // Failures are not recorded, so the next request for this icon tries again.
    if (index >= 0)
        iconImages[hIcon] = index;
    return index;
}

BOOL CItemView::AddFileTypeImage(LPCSTR lpszPath) {
    const CString extension = LowerExtension(lpszPath);
    if (extension.IsEmpty())
        return FALSE;
    ++fileTypeLookups;
    // The type by its name alone: the file need not exist and is never read or run.
    const QMimeDatabase mimeTypes;
    const QMimeType type =
        mimeTypes.mimeTypeForFile(QString::fromLocal8Bit(lpszPath), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    // The specific icon of the type comes first, then the generic one of its family.
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        return FALSE;
    HICON hIcon = corvane::win::IconFromImage(icon.pixmap(kPictureSize, kPictureSize).toImage());
    if (hIcon == nullptr)
        return FALSE;
    const int index = AddIconImage(hIcon);
    ::DestroyIcon(hIcon);
    // The index travels in the map's pointer value. An index of -1 is recorded too, which stops
    // further attempts for this extension; the earlier returns record nothing, so those extensions
    // are looked up again.
    fileTypeImages.SetAt(extension, reinterpret_cast<void*>(static_cast<INT_PTR>(index)));
    return TRUE;
}

// Picks the picture in a fixed order: folder, the item's own icon, the two special file kinds,
// other files, object, data source, site. The first that applies wins, so an object with an icon
// does not get the general object picture. Unresolved items are ghosted when they have their own
// icon or are objects or data sources.
int CItemView::GetItemImage(CProjectItem* item) {
    if (item == nullptr)
        return kItemImageUnknown;
    const BOOL unresolved = (item->m_dwFlags & kProjectItemUnresolved) != 0;
    // Image number 0 means that the folder has none of its own.
    if (item->IsFolder())
        return item->GetImageNumber() != 0 ? item->GetImageNumber() : kItemImageFolder;
    if (HICON own = item->GetIcon(); own != nullptr) {
        const int index = IconImageIndex(own);
        if (index < 0)
            return kItemImageObject;
        const int ghost = GetGhostImage(index);
        return unresolved && ghost >= 0 ? ghost : index;
    }
    if (item->IsZAF())
        return kItemImageApplicationFile;
    if (item->IsZCF())
        return kItemImageClassFile;
    if (item->IsFile()) {
        const CString& path = static_cast<CProjectItemFile*>(item)->m_strPath;
        const CString extension = LowerExtension(path);
        void* recorded = nullptr;
        if (extension.IsEmpty())
            return kItemImageUnknown;
        if (!fileTypeImages.Lookup(extension, recorded)) {
            // The second lookup decides, not the return value, because the picture is found by
            // what was recorded for the extension.
            AddFileTypeImage(path);
            if (!fileTypeImages.Lookup(extension, recorded))
                return kItemImageUnknown;
        }
        const int index = static_cast<int>(reinterpret_cast<INT_PTR>(recorded));
        return index >= 0 ? index : kItemImageUnknown;
    }
    auto ghostedIf = [this, unresolved](int picture) {
        const int ghost = GetGhostImage(picture);
        return unresolved && ghost >= 0 ? ghost : picture;
    };
    if (item->IsObject())
        return ghostedIf(kItemImageObject);
    if (item->IsDataSource())
        return ghostedIf(kItemImageDataSource);
    if (item->IsSite())
        return kItemImageSite;
    return kItemImageUnknown;
}

// Cuts the list back to its first nCount pictures and forgets the records that point beyond them.
// Tree items still using a removed index are not touched, so the caller removes or updates them.
void CItemView::TruncateImages(int nCount) {
    // Removing from the end leaves the indexes of the remaining pictures unchanged.
    while (imageList.GetImageCount() > nCount)
        imageList.Remove(imageList.GetImageCount() - 1);
    std::vector<WORD> stale;
    for (POSITION pos = ghostImages.GetStartPosition(); pos != nullptr;) {
        WORD from = 0;
        WORD to = 0;
        ghostImages.GetNextAssoc(pos, from, to);
        // Either end may be gone. With nCount 52, a kept picture 10 whose ghost sits at 53 loses
        // its record, and GetGhostImage gives -1 for it until a new ghost is added.
        if (from >= nCount || to >= nCount)
            stale.push_back(from);
    }
    // Keys are collected first and removed afterwards, so the map does not change under the
    // running iteration.
    for (WORD from : stale)
        ghostImages.RemoveKey(from);
    for (auto it = iconImages.begin(); it != iconImages.end();)
        it = it->second >= nCount ? iconImages.erase(it) : std::next(it);
    std::vector<CString> gone;
    for (POSITION pos = fileTypeImages.GetStartPosition(); pos != nullptr;) {
        CString extension;
        void* index = nullptr;
        fileTypeImages.GetNextAssoc(pos, extension, index);
        if (static_cast<int>(reinterpret_cast<INT_PTR>(index)) >= nCount)
            gone.push_back(extension);
    }
    for (const CString& extension : gone)
        fileTypeImages.RemoveKey(extension);
    if (tree.GetSafeHwnd() != nullptr)
        tree.SetImageList(&imageList, TVSIL_NORMAL);
}

// ---------------------------------------------------------------------------------------------
// Inserting.

HTREEITEM CItemView::InsertItem(HTREEITEM hParent, CProjectItem* item, int nImage,
                                int nSelectedImage, BOOL bSkipFolderCheck) {
    if (item == nullptr || tree.GetSafeHwnd() == nullptr)
        return nullptr;
    EnsureTreeSetUp();
    if (!bSkipFolderCheck) {
        CProjectItem* parentItem = GetItemObject(hParent);
        // A parent without a project item sends the new item to the top level, whereas a project
        // item that is not a folder refuses it. Callers that insert below plain tree items have to
        // skip this check.
        if (hParent == nullptr || hParent == TVI_ROOT || parentItem == nullptr)
            hParent = nullptr;
        else if (!parentItem->IsFolder())
            return nullptr;
    }
    if (hParent == TVI_ROOT)
        hParent = nullptr;

    // Keeps the order of the project folder by looking for the sibling just before the item. With
    // children A, B and C and A shown, B goes after A; C, inserted while B is not shown, goes to
    // the end. The folder's first child goes to the front.
    HTREEITEM hAfter = TVI_LAST;
    if (CProjectItemFolder* folder = item->m_pParent; folder != nullptr) {
        CProjectItem* previous = nullptr;
        bool listed = false;
        for (POSITION pos = folder->m_children.GetHeadPosition(); pos != nullptr;) {
            CProjectItem* child = folder->m_children.GetNext(pos);
            if (child == item) {
                listed = true;
                break;
            }
            previous = child;
        }
        if (listed && previous == nullptr) {
            hAfter = TVI_FIRST;
        } else if (listed) {
            const HTREEITEM hPrevious = FindItem(previous, hParent, TRUE);
            // The sibling may have been found deeper in the branch, and only one directly below
            // hParent can serve as the place to insert after.
            if (hPrevious != nullptr && tree.GetParentItem(hPrevious) == hParent)
                hAfter = hPrevious;
        }
    }

    if (nImage == -1)
        nImage = GetItemImage(item);
    if (nSelectedImage == -1)
        nSelectedImage = nImage;
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent != nullptr ? hParent : TVI_ROOT;
    // Objects are sorted by name among their siblings, so the position worked out above applies to
    // the other kinds.
    insert.hInsertAfter = item->IsObject() ? TVI_SORT : hAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(item->m_strName));
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    if (item->IsObject()) {
        // The tree asks for the child count through OnGetDispInfo, which answers 1. An object thus
        // shows its expand button before its members exist.
        insert.item.mask |= TVIF_CHILDREN;
        insert.item.cChildren = I_CHILDRENCALLBACK;
    }
    const HTREEITEM hItem = tree.InsertItem(&insert, TRUE);
    if (hItem == nullptr)
        return nullptr;
    // Has to precede the expansion: OnItemExpanding recognises an object by its node and would
    // otherwise build no members.
    AttachItemNode(hItem, item);

    // An object's one expansion builds its members; the collapses keep the tree as it was.
    tree.Expand(hItem, TVE_EXPAND);
    tree.Expand(hItem, TVE_COLLAPSE);
    tree.RedrawItem(hItem);
    HTREEITEM hTop = hItem;
    for (HTREEITEM up = tree.GetParentItem(hTop); up != nullptr; up = tree.GetParentItem(up))
        hTop = up;
    // Closes the whole branch, so a caller that wants it open expands it again after inserting.
    tree.Expand(hTop, TVE_COLLAPSE);
    if (item->IsFolder() &&
        (static_cast<CProjectItemFolder*>(item)->m_dwFolderFlags & kFolderExpanded) != 0 &&
        hParent != nullptr)
        tree.Expand(hParent, TVE_EXPAND);
    return hItem;
}

// Takes one step of a walk over project items, with the cursor holding the tree item of the
// current folder. A folder moves the cursor down to itself, and a null item moves it back to the
// parent. For folder F holding a, the calls F, a, null insert F at the top, then a below F, and
// return the cursor to null.
BOOL CItemView::InsertMissingItem(CProjectItem* item, void* view, void* cursor, void* unused) {
    (void)unused;
    auto* self = static_cast<CItemView*>(view);
    auto* hCursor = static_cast<HTREEITEM*>(cursor);
    if (self == nullptr || hCursor == nullptr)
        return FALSE;
    if (item == nullptr) {
        *hCursor = *hCursor != nullptr ? self->tree.GetParentItem(*hCursor) : nullptr;
        return TRUE;
    }
    // The whole tree is searched, so an item already shown in another place is not inserted again.
    HTREEITEM hItem = self->FindItem(item, nullptr, TRUE);
    if (hItem == nullptr) {
        hItem = self->InsertItem(*hCursor, item);
        if (hItem == nullptr)
            return FALSE;
    }
    if (item->IsFolder())
        *hCursor = hItem;
    return TRUE;
}

void CItemView::UpdateExpandImage(HTREEITEM hItem, BOOL bOpen) {
    if (hItem == nullptr)
        return;
    const CItemViewNode* node = GetNode(hItem);
    // The attributes node has no project item, so it is recognised by its kind.
    if (node != nullptr && (node->kind == kItemNodeAttributes ||
                            (node->object != nullptr && node->object->IsFolder()))) {
        const int picture = bOpen ? kItemImageFolderOpen : kItemImageFolderClosed;
        tree.SetItemImage(hItem, picture, picture);
    }
    if (bOpen) {
        // Scrolling to the last child first and to the item second brings in as many children as
        // fit while the item itself stays in view.
        HTREEITEM last = nullptr;
        for (HTREEITEM h = tree.GetChildItem(hItem); h != nullptr; h = tree.GetNextSiblingItem(h))
            last = h;
        if (last != nullptr)
            tree.EnsureVisible(last);
        tree.EnsureVisible(hItem);
    }
    tree.RedrawItem(hItem);
}

void CItemView::DeleteChildren(HTREEITEM hItem) {
    // The first child is asked for anew each time. A refused deletion has to end the loop, or the
    // same child would come back forever.
    while (HTREEITEM child = tree.GetChildItem(hItem))
        if (!tree.DeleteItem(child))
            break;
}

// ---------------------------------------------------------------------------------------------
// Messages.

int CItemView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWorkspaceView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // A view made before the application had its object store takes the container now.
    if (objectContainer == nullptr)
        objectContainer = GetApplicationObjectContainer();
    CreateImageList();
    // No count is passed along; the 0 marks the end of the codes.
    static const UINT codes[] = {kBroadcastObjectDescriptionBuilt, kBroadcastObjectItemAdded,
                                 kBroadcastObjectView1054, kBroadcastObjectView1055, 0};
    if (CBroadcastNotify* service = AfxGetBroadcast())
        service->RegisterCodes(this, codes);
    return 0;
}

void CItemView::OnDestroy() {
    // Nodes and maps go before the tree window does. Deletion notices that still arrive then find
    // no node and no map entry, and have nothing freed to touch. The table is cleared together
    // with the list because it points to the same nodes.
    for (POSITION pos = nodes.GetHeadPosition(); pos != nullptr;)
        delete nodes.GetNext(pos);
    nodes.RemoveAll();
    nodeTable.clear();
    itemTreeItems.clear();
    treeItemItems.clear();
    iconImages.clear();
    ghostImages.RemoveAll();
    fileTypeImages.RemoveAll();
    // The tree outlives this message by a moment: it keeps the (empty) list until it goes.
    imageList.Remove(-1);
    // A window created later for this view attaches its pictures and tooltip again.
    treeSetUp = FALSE;
    if (CBroadcastNotify* service = AfxGetBroadcast())
        service->Unregister(this);
    CWorkspaceView::OnDestroy();
}

void CItemView::OnSize(UINT nType, int cx, int cy) {
    CWorkspaceView::OnSize(nType, cx, cy);
    // A size message may arrive before a derived class has made its tree.
    if (tree.GetSafeHwnd() != nullptr)
        tree.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CItemView::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    if ((info->item.mask & TVIF_CHILDREN) != 0)
        info->item.cChildren = 1;
    *pResult = 0;
}

void CItemView::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* tv = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    const HTREEITEM hItem = tv->itemNew.hItem;
    // The second test compares the low two bits as a whole, so a toggle, which has both set, does
    // not count as an expansion.
    if ((tv->action & TVE_EXPAND) == 0 || (tv->action & 3) != TVE_EXPAND)
        return;
    const CItemViewNode* node = GetNode(hItem);
    // Members are built while the object has no children, so collapsing and reopening keeps them.
    // Removing the children makes the next expansion build them afresh.
    if (node != nullptr && node->kind == kItemNodeProjectItem && node->object != nullptr &&
        node->object->IsObject() && tree.GetChildItem(hItem) == nullptr)
        PopulateObject(hItem);
}

void CItemView::OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* tv = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    UpdateExpandImage(tv->itemNew.hItem, (tv->action & 3) == TVE_EXPAND);
    *pResult = 0;
}

void CItemView::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* tv = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    const HTREEITEM hItem = tv->itemOld.hItem;
    *pResult = 0;
    if (hItem == nullptr)
        return;
    ForgetTreeItem(hItem);
    const HTREEITEM hParent = tree.GetParentItem(hItem);
    // The item is still in the tree during this notice. Being both first child and without a next
    // sibling means that the parent is about to become empty, so it gets its closed picture.
    if (hParent != nullptr && tree.GetChildItem(hParent) == hItem &&
        tree.GetNextSiblingItem(hItem) == nullptr)
        UpdateExpandImage(hParent, FALSE);
}

void CItemView::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    // Other kinds are left out, and the broadcast goes out even when the list is empty. The list
    // lives in this call, so its address is not valid after the handler returns.
    CProjectItemList objects;
    GetSelectedItems(objects, kProjectKindObject);
    if (CBroadcastNotify* service = AfxGetBroadcast())
        service->Broadcast(kBroadcastProjectSelectionChanged, reinterpret_cast<LPARAM>(&objects),
                           FALSE);
    if (tree.GetSafeHwnd() != nullptr)
        tree.SetFocus();
    *pResult = 0;
}

LRESULT CItemView::OnResolveDependencies(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    // Until the map confirms it, the pointer is used as a key only and not followed.
    auto* item = reinterpret_cast<CProjectItem*>(lParam);
    // The request was posted: by now the item may have left the view and been freed.
    if (item == nullptr || itemTreeItems.find(item) == itemTreeItems.end())
        return 0;
    ResolveDependency(item);
    return 0;
}

LRESULT CItemView::OnDragBegin(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    return 1;
}

LRESULT CItemView::OnDragMoveInside(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    return 0;
}

LRESULT CItemView::OnDropOnView(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    if (tree.GetSafeHwnd() == nullptr)
        return -1;
    // The position comes in screen coordinates. The macros keep the sign, which matters on
    // monitors left of or above the main one. The answer is 0 over a tree item and -1 elsewhere.
    CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    tree.ScreenToClient(&point);
    return tree.HitTest(point) == nullptr ? -1 : 0;
}

LRESULT CItemView::OnDropToOwner(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    CItemViewNodeList dropped;
    if (tree.GetSafeHwnd() != nullptr) {
        for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr;
             h = tree.GetNextSelectedItem(h)) {
            // Nodes of every kind are passed on; selected items without one are left out.
            if (CItemViewNode* node = GetNode(h))
                dropped.AddTail(node);
        }
    }
    const HWND target = reinterpret_cast<HWND>(lParam);
    // The message is sent, not posted, so the local list exists while the target reads it. The
    // nodes remain the property of this view.
    if (target != nullptr && ::IsWindow(target))
        ::SendMessage(target, WM_ITEMVIEW_DROPNODES, 0, reinterpret_cast<LPARAM>(&dropped));
    return 1;
}

LRESULT CItemView::OnDragQuery(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    // Collects one bit for each sort of thing selected: a method together with an object gives
    // kItemDragMethod | kItemDragObject. A selection without nodes, or none at all, answers
    // kItemDragOther in place of 0.
    LRESULT kind = 0;
    if (tree.GetSafeHwnd() != nullptr) {
        for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr;
             h = tree.GetNextSelectedItem(h)) {
            const CItemViewNode* node = GetNode(h);
            if (node == nullptr)
                continue;
            if (node->kind == kItemNodeMethod)
                kind |= kItemDragMethod;
            else if (node->kind == kItemNodeProjectItem && node->object != nullptr &&
                     node->object->IsObject())
                kind |= kItemDragObject;
            else
                kind |= kItemDragOther;
        }
    }
    return kind != 0 ? kind : kItemDragOther;
}
