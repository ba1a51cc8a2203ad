/*
 * Keeps the project tree: items that own their icons, and folders that own the items in their list
 * and create, sort, find and remove them. The Add methods build an item and hand it to
 * AddNewChild, which deletes it again when AddChild refuses its kind or name. Items reach
 * documents through CProjectItemDocumentLink and the installed CProjectDocumentAccess, and icons
 * through the installed icon operations, so both must be set before documents or icons are used.
 * CProjectItemIterator walks the finished tree step by step or with a visitor.
 */
#include "studio/workspace/core/project_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/paths.h"
#include "metaobj/identity.h"
#include "metaobj/meta_object.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/workspace/core/project_icons.h"

// The second name must be the direct base, because IsKindOf follows this chain: a
// CProjectItemDataSourceColumn also counts as a CProjectItemDataSourceTable and as a
// CProjectItemDataSource.
IMPLEMENT_DYNAMIC(CProjectItem, CObject)
IMPLEMENT_DYNAMIC(CProjectItemFolder, CProjectItem)
IMPLEMENT_DYNAMIC(CProjectItemFile, CProjectItem)
IMPLEMENT_DYNAMIC(CProjectItemZAF, CProjectItemFile)
IMPLEMENT_DYNAMIC(CProjectItemZCF, CProjectItemFile)
IMPLEMENT_DYNAMIC(CProjectItemText, CProjectItemFile)
IMPLEMENT_DYNAMIC(CProjectItemDataSource, CProjectItem)
IMPLEMENT_DYNAMIC(CProjectItemDataSourceTable, CProjectItemDataSource)
IMPLEMENT_DYNAMIC(CProjectItemDataSourceColumn, CProjectItemDataSourceTable)
IMPLEMENT_DYNAMIC(CProjectItemObject, CProjectItem)
IMPLEMENT_DYNAMIC(CProjectItemSnippet, CProjectItem)
IMPLEMENT_DYNAMIC(CProjectItemSite, CProjectItem)
IMPLEMENT_DYNAMIC(CProjectItemAction, CProjectItem)
IMPLEMENT_DYNAMIC(CProjectItemZCFMethod, CProjectItem)

namespace {

// Null until SetProjectDocumentAccess is called, so the code that uses it checks for null first.
CProjectDocumentAccess* g_documentAccess = nullptr;

// The children of a folder as a vector, so that the list may change while they are visited.
std::vector<CProjectItem*> ChildrenOf(const CProjectItemFolder& folder) {
    // Just the pointers are copied. A child added during the visit is not seen, and a child
    // deleted by someone else during it leaves a dangling pointer in the vector.
    std::vector<CProjectItem*> children;
    for (POSITION pos = folder.m_children.GetHeadPosition(); pos != nullptr;)
        children.push_back(folder.m_children.GetNext(pos));
    return children;
}

CString Lowered(const CString& text) {
    CString lower(text);
    lower.MakeLower();
    return lower;
}

// Sharing is no question on this system: a file that opens for reading and is not a folder can
// be read.
BOOL CanOpenForReading(const CString& path) {
    const std::string native = ToNativePath(static_cast<const char*>(path));
    if (native.empty())
        return FALSE;
    // O_CLOEXEC keeps the descriptor out of programs started by another thread in the meantime.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    struct stat info {};
    // Opening a directory with O_RDONLY succeeds, so the type has to be asked for as well. fstat
    // asks about the descriptor, which is the very file that was opened, even if the path has been
    // renamed since.
    const bool regular = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return regular ? TRUE : FALSE;
}

}  // namespace

// The access object stays the caller's: one that is replaced is not deleted here. With null
// installed, the document links give no model and neither save nor delete a document.
void SetProjectDocumentAccess(CProjectDocumentAccess* access) {
    g_documentAccess = access;
}

CProjectDocumentAccess* GetProjectDocumentAccess() {
    return g_documentAccess;
}

// The result belongs to the caller, or to the item it is set on. It is null for a null icon and
// also while no icon operations are installed.
HICON CopyProjectIcon(HICON icon) {
    CProjectIconOperations* operations = GetProjectIconOperations();
    if (icon == nullptr || operations == nullptr)
        return nullptr;
    return operations->CopyIcon(icon);
}

// ---- CProjectItem ---------------------------------------------------------------------------

CProjectItem::CProjectItem(CProjectItemFolder* parent, DWORD flags)
    : m_pParent(parent), m_dwFlags(flags), m_pSourceItem(this) {
    // A counted item starts with the reference of its creator, so a single Release ends it.
    if ((flags & kProjectItemRefCounted) != 0)
        m_dwRefCount = 1;
}

CProjectItem::~CProjectItem() {
    DestroyImages();
}

// Frees both icons and resets the fields, so that a second call, such as the one from the
// destructor, finds nothing left to free.
void CProjectItem::DestroyImages() {
    // A picture number is an index into the view's image list, never an icon.
    if (m_image.isIcon && m_image.value != 0)
        DestroyProjectIcon(reinterpret_cast<HICON>(m_image.value));
    m_image = CProjectItemImage();
    if (m_hLargeIcon != nullptr)
        DestroyProjectIcon(m_hLargeIcon);
    m_hLargeIcon = nullptr;
}

// The item takes over an icon passed in and frees the one it held. Setting the handle it already
// has must not free it, as the item would then keep a dead handle; hence the comparison of the
// values.
void CProjectItem::SetImage(CProjectItemImage image) {
    if (m_image.isIcon && m_image.value != 0 && m_image.value != image.value)
        DestroyProjectIcon(reinterpret_cast<HICON>(m_image.value));
    m_image = image;
}

void CProjectItem::SetLargeIcon(HICON icon) {
    if (m_hLargeIcon != nullptr && m_hLargeIcon != icon)
        DestroyProjectIcon(m_hLargeIcon);
    m_hLargeIcon = icon;
}

// Icons are copied and not shared, because both items free their own in DestroyImages. A picture
// number is taken over as it is.
void CProjectItem::CopyImagesFrom(const CProjectItem& other) {
    // Copying from itself would at best swap the icons for fresh copies, and would lose them when
    // no copy can be made.
    if (&other == this)
        return;
    if (other.m_image.isIcon)
        SetImage(CopyProjectIcon(other.GetIcon()));
    else
        SetImage(CProjectItemImage(other.GetImageNumber()));
    SetLargeIcon(CopyProjectIcon(other.m_hLargeIcon));
}

// An item must have the bit of each kind it belongs to, and a file needs in addition one of the
// kProjectKindAnyFile bits. A plain file has no bit of its own and passes with any of those. An
// item that none of the tests recognises passes every mask but 0. AddChild uses this to decide
// what a folder accepts, the iterator to decide what it returns.
BOOL CProjectItem::MatchesKindMask(DWORD mask) const {
    if (mask == 0)
        return FALSE;
    if (IsFolder() && (mask & kProjectKindFolder) == 0)
        return FALSE;
    if (IsZAF() && (mask & kProjectKindZAF) == 0)
        return FALSE;
    if (IsZCF() && (mask & kProjectKindZCF) == 0)
        return FALSE;
    if (IsText() && (mask & kProjectKindText) == 0)
        return FALSE;
    if (IsObject() && (mask & kProjectKindObject) == 0)
        return FALSE;
    if (IsDataSource() && (mask & kProjectKindDataSource) == 0)
        return FALSE;
    if (IsSnippet() && (mask & kProjectKindSnippet) == 0)
        return FALSE;
    if (IsAction() && (mask & kProjectKindAction) == 0)
        return FALSE;
    if (IsSite() && (mask & kProjectKindSite) == 0)
        return FALSE;
    if (IsFile())
        return (mask & kProjectKindAnyFile) != 0;
    return TRUE;
}

// The first match wins. An item without a parent is reported as the root whatever its type, so a
// detached item gives kProjectKindRoot too. A file that is neither ZAF, text nor ZCF gives 0.
DWORD CProjectItem::GetKindBit() const {
    if (m_pParent == nullptr)
        return kProjectKindRoot;
    if (IsFolder())
        return kProjectKindFolder;
    if (IsDataSource())
        return kProjectKindDataSource;
    if (IsObject())
        return kProjectKindObject;
    if (IsSnippet())
        return kProjectKindSnippet;
    if (IsSite())
        return kProjectKindSite;
    if (IsZAF())
        return kProjectKindZAF;
    if (IsText())
        return kProjectKindText;
    if (IsZCF())
        return kProjectKindZCF;
    if (IsAction())
        return kProjectKindAction;
    return 0;
}

// Follows the parent pointers, not the lists, so an item built with a parent but not yet added
// already counts as below it. An item is not its own descendant.
BOOL CProjectItem::IsDescendantOf(const CProjectItem* item) const {
    if (item == nullptr)
        return FALSE;
    for (const CProjectItem* up = m_pParent; up != nullptr; up = up->m_pParent) {
        if (up == item)
            return TRUE;
    }
    return FALSE;
}

// Turning on kProjectItemRefCounted here adds no reference; AddNewChild takes care of the first
// one itself.
void CProjectItem::SetFlags(DWORD bits, BOOL on) {
    if (on)
        m_dwFlags |= bits;
    else
        m_dwFlags &= ~bits;
}

// Gives back count references and deletes the item when none is left. A result of 0 means either
// that the item is gone or that it is not counted and untouched, so the caller must know which
// kind it holds. With 2 references, Release(1) returns 1 and Release(3) ends the item.
DWORD CProjectItem::Release(DWORD count) {
    if ((m_dwFlags & kProjectItemRefCounted) == 0)
        return 0;
    // More releases than references end the item all the same, never wrap the count around.
    m_dwRefCount = count >= m_dwRefCount ? 0 : m_dwRefCount - count;
    // Past this point the item is deleted, by RemoveChild when its parent lists it and directly
    // otherwise. No member may be touched afterwards.
    if (m_dwRefCount != 0)
        return m_dwRefCount;
    // An item that names a parent whose list does not hold it goes all the same.
    if (m_pParent == nullptr || !m_pParent->RemoveChild(this, TRUE))
        delete this;
    return 0;
}

// ---- CProjectItemList -----------------------------------------------------------------------

INT_PTR CProjectItemList::GetPathList(CStringList& paths) const {
    // Paths are appended, so the count returned includes those that were in the list before. Items
    // that are neither files nor folders add nothing.
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CProjectItem* item = GetNext(pos);
        if (item == nullptr)
            continue;
        if (item->IsFile())
            paths.AddTail(static_cast<const CProjectItemFile*>(item)->m_strPath);
        else if (item->IsFolder())
            paths.AddTail(static_cast<const CProjectItemFolder*>(item)->m_strLocalPath);
    }
    return paths.GetCount();
}

// ---- CProjectItemFolder ---------------------------------------------------------------------

CProjectItemFolder::~CProjectItemFolder() {
    // The list holds plain pointers, so its own end would not delete the children. Deleting a
    // folder therefore deletes its whole subtree here.
    RemoveAllChildren(TRUE);
}

void CProjectItemFolder::SetFolderFlags(DWORD bits, BOOL on) {
    if (on)
        m_dwFolderFlags |= bits;
    else
        m_dwFolderFlags &= ~bits;
}

// On TRUE the folder owns the item; on FALSE the item is unchanged and still the caller's. The
// item is not taken out of a folder it was in before, so the caller removes it there first. Names
// are compared among the direct children without regard to letter case: "Main" is refused beside
// "main".
BOOL CProjectItemFolder::AddChild(CProjectItem* item, BOOL atTail, BOOL allowDuplicate) {
    if (item == nullptr || !item->MatchesKindMask(m_dwAllowedKinds))
        return FALSE;
    if (!allowDuplicate && FindByName(item->m_strName, FALSE) != nullptr)
        return FALSE;
    item->m_pParent = this;
    if (atTail)
        m_children.AddTail(item);
    else
        InsertSorted(item);
    return TRUE;
}

// Keeps folders ahead of the other items and sorts both groups by lowered name. Among docs, src,
// a.txt and z.txt, a folder "lib" searches from docs up to a.txt and goes in before src; a folder
// "web" finds no later name and goes in before a.txt. An item lands before others of the same
// name. The order holds only while children are not added with atTail.
void CProjectItemFolder::InsertSorted(CProjectItem* item) {
    item->m_pParent = this;
    // The range the item may enter: folders from the head to the first non-folder, the rest
    // from there to the end.
    POSITION firstOther = nullptr;
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the following entry, so the position of the entry just read has
        // to be kept for inserting before it.
        POSITION here = pos;
        if (!m_children.GetNext(pos)->IsFolder()) {
            firstOther = here;
            break;
        }
    }
    // When the list has no other items yet, firstOther is null: a new non-folder skips the loop
    // and goes to the tail, and a new folder searches the whole list.
    POSITION pos = item->IsFolder() ? m_children.GetHeadPosition() : firstOther;
    const POSITION end = item->IsFolder() ? firstOther : nullptr;
    const CString name = Lowered(item->m_strName);
    while (pos != end) {
        POSITION here = pos;
        if (Lowered(m_children.GetNext(pos)->m_strName).Compare(name) >= 0) {
            m_children.InsertBefore(here, item);
            return;
        }
    }
    if (end != nullptr)
        m_children.InsertBefore(end, item);
    else
        m_children.AddTail(item);
}

// Takes ownership of the item in both outcomes: it is either in the list or deleted, and after
// null the caller's pointer is dead.
CProjectItem* CProjectItemFolder::AddNewChild(CProjectItem* item, const CString& name, DWORD flags,
                                              CProjectItemImage image, BOOL atTail) {
    if (item == nullptr)
        return nullptr;
    // The name must be in place before AddChild, which compares it with the siblings. A name with
    // "%d" gets the first free number.
    item->m_strName = name.Find("%d") >= 0 ? MakeUniqueName(name) : name;
    // The image is set before the item can be refused, so that the delete below frees an icon
    // along with it.
    item->SetImage(image);
    item->m_dwFlags = flags;
    // The Add methods build their items with flags 0, so the constructor counted no reference. The
    // first one is added here; an item built as counted keeps the one it has.
    if ((flags & kProjectItemRefCounted) != 0 && item->GetRefCount() == 0)
        item->AddRef();
    if (!AddChild(item, atTail, FALSE)) {
        delete item;
        return nullptr;
    }
    return item;
}

CProjectItemFolder* CProjectItemFolder::AddFolder(const CString& name, DWORD flags,
                                                  CProjectItemImage image, BOOL atTail) {
    auto* folder = new CProjectItemFolder(this, 0);
    // A new folder accepts the same kinds as its parent and starts with the same folder flags.
    // Later changes to the parent do not reach it.
    folder->m_dwAllowedKinds = m_dwAllowedKinds;
    folder->m_dwFolderFlags = m_dwFolderFlags;
    return static_cast<CProjectItemFolder*>(AddNewChild(folder, name, flags, image, atTail));
}

CProjectItem* CProjectItemFolder::AddFile(const CString& name, const CString& path, DWORD flags,
                                          CProjectItemImage image) {
    CProjectItemFile* item = nullptr;
    // The class of the item follows from the path, not from the name shown in the tree.
    switch (GetFileKind(path)) {
        case kFileKindApplication:
            item = new CProjectItemZAF(this, 0);
            break;
        case kFileKindText:
            item = new CProjectItemText(this, 0);
            break;
        case kFileKindClass:
            item = new CProjectItemZCF(this, 0);
            break;
        default:
            item = new CProjectItemFile(this, 0);
            break;
    }
    item->m_strPath = path;
    if (!CanOpenForReading(path)) {
        // As with any refusal, an icon passed in goes with the item.
        item->SetImage(image);
        delete item;
        return nullptr;
    }
    return AddNewChild(item, name, flags, image, FALSE);
}

CProjectItem* CProjectItemFolder::AddObject(const CString& name, const CString& identity,
                                            DWORD flags, CProjectItemImage image) {
    auto* item = new CProjectItemObject(this, 0);
    // The identity is stored as given; GetIdentityKey brings it to its full form when objects are
    // compared.
    item->m_strIdentity = identity;
    return AddNewChild(item, name, flags, image, FALSE);
}

CProjectItem* CProjectItemFolder::AddSite(const CProjectItemSite& site, DWORD flags,
                                          CProjectItemImage image) {
    auto* item = new CProjectItemSite(this, 0);
    item->CopyFrom(site);
    // The first entry of the folder becomes the default site whatever the given site says. The
    // count covers children of any kind, not just sites.
    if (CountDescendants() == 0) {
        item->m_bDefaultSite = TRUE;
    } else if (item->m_bDefaultSite) {
        // A new default site takes the mark from the one that had it, so at most one keeps it and
        // the loop can stop at the first. The new item is not in the list yet and so cannot lose
        // its own mark here.
        for (CProjectItem* child : ChildrenOf(*this)) {
            if (child->IsSite() && static_cast<CProjectItemSite*>(child)->m_bDefaultSite) {
                static_cast<CProjectItemSite*>(child)->m_bDefaultSite = FALSE;
                break;
            }
        }
    }
    return AddNewChild(item, site.m_strSiteName, flags, image, FALSE);
}

// Tries 1, 2, 3 and so on until no direct child has the name: "Folder%d" beside "Folder1" and
// "folder2" gives "Folder3". Only the first "%d" is replaced. A template without one comes back at
// once even if the name is taken, and AddChild then refuses the duplicate.
CString CProjectItemFolder::MakeUniqueName(const CString& nameTemplate) const {
    // The number goes in place of "%d" as text: the template never acts as a format string.
    const int at = nameTemplate.Find("%d");
    for (int n = 1;; ++n) {
        CString name;
        if (at < 0) {
            name = nameTemplate;
        } else {
            CString number;
            number.Format("%d", n);
            name = nameTemplate.Left(at) + number + nameTemplate.Mid(at + 2);
        }
        if (FindByName(name, FALSE) == nullptr || at < 0)
            return name;
    }
}

// FALSE, with nothing changed, when the item is not a direct child. With deleteItem FALSE the item
// passes to the caller.
BOOL CProjectItemFolder::RemoveChild(CProjectItem* item, BOOL deleteItem) {
    if (item == nullptr)
        return FALSE;
    POSITION pos = m_children.Find(item);
    if (pos == nullptr)
        return FALSE;
    // This runs for deleteItem FALSE as well: a folder taken out that way is emptied too, and its
    // whole subtree comes apart into detached items. A caller that wants to keep them must hold
    // their pointers beforehand.
    if (item->IsFolder())
        static_cast<CProjectItemFolder*>(item)->RemoveAllChildren(deleteItem);
    m_children.RemoveAt(pos);
    if (deleteItem)
        delete item;
    else
        item->m_pParent = nullptr;
    return TRUE;
}

BOOL CProjectItemFolder::RemoveAllChildren(BOOL deleteItems) {
    // RemoveChild changes m_children, so the loop runs over a copy of the pointers.
    for (CProjectItem* child : ChildrenOf(*this))
        RemoveChild(child, deleteItems);
    return TRUE;
}

CProjectItem* CProjectItemFolder::GetNextSibling(const CProjectItem* child) const {
    // The child is looked up from the head of the list, so the cost grows with the number of
    // siblings. The const_cast is there because the list holds non-const pointers; the item is not
    // changed.
    POSITION pos = m_children.Find(const_cast<CProjectItem*>(child));
    if (pos == nullptr)
        return nullptr;
    m_children.GetNext(pos);
    return pos != nullptr ? m_children.GetAt(pos) : nullptr;
}

// A subfolder counts as one plus its content: a folder holding one file and a subfolder with two
// files gives 4.
int CProjectItemFolder::CountDescendants() const {
    int count = 0;
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        const CProjectItem* child = m_children.GetNext(pos);
        ++count;
        if (child->IsFolder())
            count += static_cast<const CProjectItemFolder*>(child)->CountDescendants();
    }
    return count;
}

namespace {

// The first item of the folder's subtree (depth first, list order) that the test accepts.
template <typename Test>
CProjectItem* FindInFolder(const CProjectItemFolder& folder, BOOL recursive, const Test& test) {
    // A child is tested before anything inside it, and the starting folder itself is not tested.
    for (POSITION pos = folder.m_children.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* child = folder.m_children.GetNext(pos);
        if (test(child))
            return child;
        if (recursive && child->IsFolder()) {
            CProjectItem* found =
                FindInFolder(*static_cast<const CProjectItemFolder*>(child), recursive, test);
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}

}  // namespace

// Ignores letter case. AddChild and MakeUniqueName call it without recursion, so the same name may
// occur in different folders.
CProjectItem* CProjectItemFolder::FindByName(const CString& name, BOOL recursive) const {
    return FindInFolder(*this, recursive, [&](const CProjectItem* item) {
        return item->m_strName.CompareNoCase(name) == 0;
    });
}

// Only pointers are compared and the item is not read, so this may be asked about an item that
// could already be deleted.
BOOL CProjectItemFolder::Contains(const CProjectItem* item, BOOL recursive) const {
    return FindInFolder(*this, recursive,
                        [&](const CProjectItem* child) { return child == item; }) != nullptr;
}

CProjectItem* CProjectItemFolder::FindFileByPath(const CString& path, BOOL recursive) const {
    // Paths compare as the file system does: case counts.
    return FindInFolder(*this, recursive, [&](const CProjectItem* item) {
        return item->IsFile() && static_cast<const CProjectItemFile*>(item)->m_strPath == path;
    });
}

CProjectItem* CProjectItemFolder::FindDataSource(DWORD kind, const CString& name,
                                                 BOOL recursive) const {
    return FindInFolder(*this, recursive, [&](const CProjectItem* item) {
        if (!item->IsDataSource())
            return false;
        // An item in the definition form has no kind and name to give, so it is not found here.
        // The name must match in letter case.
        DWORD itemKind = 0;
        CString itemName;
        return static_cast<const CProjectItemDataSource*>(item)->GetKindAndName(itemKind,
                                                                                itemName) &&
               itemKind == kind && itemName == name;
    });
}

CProjectItemFolder* CProjectItemFolder::FindFolderByKey(const CString& key, BOOL recursive) const {
    return static_cast<CProjectItemFolder*>(
        FindInFolder(*this, recursive, [&](const CProjectItem* item) {
            return item->IsFolder() &&
                   static_cast<const CProjectItemFolder*>(item)->m_strKey == key;
        }));
}

CProjectItem* CProjectItemFolder::FindObject(const CString& identity, BOOL recursive) const {
    // Both identities are brought to their full text before comparing, so two spellings with the
    // same full text find the same object. The wanted one is converted once, outside the search.
    const CObjectIdentity wanted(static_cast<const char*>(identity));
    const CString wantedKey(wanted.GetFullText().c_str());
    return FindInFolder(*this, recursive, [&](const CProjectItem* item) {
        if (!item->IsObject())
            return false;
        CString key;
        static_cast<const CProjectItemObject*>(item)->GetIdentityKey(key);
        return key.CompareNoCase(wantedKey) == 0;
    });
}

// Looks just at models already linked and opens no document. A null model therefore matches the
// first ZAF item that has none.
CProjectItem* CProjectItemFolder::FindAppFileItemByDocument(const TZeltaFile* model,
                                                            BOOL recursive) const {
    return FindInFolder(*this, recursive, [&](const CProjectItem* item) {
        return item->IsZAF() &&
               static_cast<const CProjectItemZAF*>(item)->GetCurrentModel() == model;
    });
}

CString CProjectItemFolder::GetFolderPath() const {
    return GetFolderPath(this);
}

// Gives the folder path with a trailing backslash. For an item in B, where the tree is root,
// Files, A, B, the loop adds "B\", then puts "A\" in front and stops at Files, whose parent is the
// root: the result is "A\B\". It is empty for null and for items directly in the root or in a
// standard folder.
CString CProjectItemFolder::GetFolderPath(const CProjectItem* item) {
    CString path;
    if (item == nullptr)
        return path;
    const CProjectItem* folder = item->IsFolder() ? item : item->m_pParent;
    // Neither the root nor a standard folder directly below it names a part of the path.
    while (folder != nullptr && folder->m_pParent != nullptr &&
           folder->m_pParent->m_pParent != nullptr) {
        path = folder->m_strName + "\\" + path;
        folder = folder->m_pParent;
    }
    return path;
}

// ---- Documents ------------------------------------------------------------------------------

namespace {

// An untitled document is known by its title without the modified marks and trailing blanks.
CString BareTitle(const CString& title) {
    // "Untitled1 *" first becomes "Untitled1 " and then "Untitled1". The marks must go before the
    // trim, or the blank ahead of them would stay.
    CString bare(title);
    bare.Remove('*');
    bare.TrimRight();
    return bare;
}

// The project keeps its paths with '\' separators and a document has the system's '/': an
// item that missed its open document would read a second copy of the file, and the two would
// overwrite each other's changes.
bool IsSameFile(const CString& documentPath, const CString& itemPath) {
    if (documentPath == itemPath)
        return true;
    // An untitled document has an empty path, which must not match an item whose path also
    // converts to nothing.
    const std::string native = ToNativePath(static_cast<const char*>(documentPath));
    return !native.empty() && native == ToNativePath(static_cast<const char*>(itemPath));
}

CDocument* FindOpenActionDocument(CProjectDocumentAccess& access, const CString& path,
                                  BOOL classFile) {
    CList<CDocument*, CDocument*> documents;
    access.GetOpenActionDocuments(documents);
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
        CDocument* document = documents.GetNext(pos);
        if (document == nullptr)
            continue;
        const CString documentPath = access.GetPathName(document);
        if (IsSameFile(documentPath, path))
            return document;
        // Only a document without a path is matched by title, and not for class files. The item's
        // path then holds the bare title.
        if (!classFile && documentPath.IsEmpty() && BareTitle(access.GetTitle(document)) == path)
            return document;
    }
    return nullptr;
}

}  // namespace

// An open document takes precedence over the one linked so far. Without an open one the link keeps
// what it has, and creates a document only if it has none and create is set. The result is null
// when no document is linked or no access is installed.
TZeltaFile* CProjectItemDocumentLink::Get(const CString& path, BOOL classFile, BOOL create) {
    CProjectDocumentAccess* access = GetProjectDocumentAccess();
    if (access == nullptr)
        return nullptr;
    CDocument* open = FindOpenActionDocument(*access, path, classFile);
    if (open != nullptr) {
        // For a document that is already linked the ownership mark must stay as it is; only a
        // different one goes through Set.
        if (open != m_pDocument)
            Set(open);
    } else if (create && m_pDocument == nullptr) {
        CDocument* created = access->CreateDocument(classFile, path);
        if (created != nullptr) {
            m_pDocument = created;
            // A document created here belongs to the link, and Release deletes it. One found open
            // belongs to others and is merely forgotten.
            m_bOwned = TRUE;
        }
    }
    return m_pDocument != nullptr ? access->GetModel(m_pDocument) : nullptr;
}

void CProjectItemDocumentLink::Set(CDocument* document) {
    // Without this check an owned document would be deleted by Release and then linked again as a
    // dead pointer.
    if (document == m_pDocument)
        return;
    // Save has to come before Release, which may delete the document together with its changes.
    Save();
    Release();
    m_pDocument = document;
    m_bOwned = FALSE;
}

// Does not save. A caller that wants to keep the changes calls Save first, as Set does.
void CProjectItemDocumentLink::Release() {
    CProjectDocumentAccess* access = GetProjectDocumentAccess();
    if (m_bOwned && m_pDocument != nullptr && access != nullptr)
        access->DeleteDocument(m_pDocument);
    m_pDocument = nullptr;
    m_bOwned = FALSE;
}

// FALSE means that there is no linked document or no access. TRUE is also the answer for a
// document without changes, which is not written.
BOOL CProjectItemDocumentLink::Save() {
    CProjectDocumentAccess* access = GetProjectDocumentAccess();
    if (m_pDocument == nullptr || access == nullptr)
        return FALSE;
    if (access->IsModified(m_pDocument))
        access->SaveDocument(m_pDocument);
    return TRUE;
}

void CProjectItemDocumentLink::SetModified(BOOL modified) {
    CProjectDocumentAccess* access = GetProjectDocumentAccess();
    if (m_pDocument != nullptr && access != nullptr)
        access->SetModifiedAndRefresh(m_pDocument, modified);
}

// Unlike CProjectItemDocumentLink::Get, this neither looks for an open document nor creates one,
// so searches can call it for many items.
TZeltaFile* CProjectItemZAF::GetCurrentModel() const {
    CProjectDocumentAccess* access = GetProjectDocumentAccess();
    if (m_document.m_pDocument == nullptr || access == nullptr)
        return nullptr;
    return access->GetModel(m_document.m_pDocument);
}

// ---- Data sources, objects, sites -----------------------------------------------------------

void CProjectItemDataSource::SetDefinition(void* definition) {
    // m_dwForm tells which fields count. Those of the other form keep their old values and must
    // not be read while it is not set.
    m_dwForm = kFormDefinition;
    m_pDefinition = definition;
}

void CProjectItemDataSource::SetKindAndName(DWORD kind, const CString& name) {
    m_dwForm = kFormKindAndName;
    m_dwKind = kind;
    m_strDataSourceName = name;
}

// On FALSE neither kind nor name is changed.
BOOL CProjectItemDataSource::GetKindAndName(DWORD& kind, CString& name) const {
    if (m_dwForm != kFormKindAndName)
        return FALSE;
    kind = m_dwKind;
    name = m_strDataSourceName;
    return TRUE;
}

// Definitions are compared by pointer, so two separate ones with equal content are different data
// sources. A definition and a kind with a name do not match even if both mean the same source.
BOOL CProjectItemDataSource::IsSameDataSource(const CProjectItemDataSource& other) const {
    if (m_dwForm != other.m_dwForm)
        return FALSE;
    if (m_dwForm == kFormDefinition)
        return m_pDefinition == other.m_pDefinition;
    return m_dwKind == other.m_dwKind && m_strDataSourceName == other.m_strDataSourceName;
}

CProjectItemObject::CProjectItemObject(CProjectItemFolder* parent, DWORD flags)
    : CProjectItem(parent, flags) {}

CProjectItemObject::~CProjectItemObject() = default;

// The meta object is made on the first call and kept for later ones, also after a failure. For an
// empty identity the answer is FALSE and error keeps its old text; otherwise error is emptied
// first and filled when the load fails and a text is available.
BOOL CProjectItemObject::LoadType(CString& error) {
    if (m_strIdentity.IsEmpty())
        return FALSE;
    if (!m_pMetaObject)
        m_pMetaObject = std::make_unique<MetaObj::CMetaObject>();
    error.Empty();
    if (m_pMetaObject->LoadType(m_strIdentity) == 0)
        return TRUE;
    const CWideString* text = m_pMetaObject->GetLastErrorText();
    if (text != nullptr)
        error = text->GetNarrow();
    return FALSE;
}

// FALSE also when LoadType has not yet made a meta object. The object itself is kept, so the type
// can be loaded again.
BOOL CProjectItemObject::UnloadType() {
    // Nothing to unload before the first LoadType with an identity.
    if (!m_pMetaObject)
        return FALSE;
    // The handler's codes are unsigned here; 0 or less is success.
    return static_cast<int32_t>(m_pMetaObject->UnloadType()) <= 0;
}

void CProjectItemObject::GetIdentityKey(CString& key) const {
    const CObjectIdentity identity(static_cast<const char*>(m_strIdentity));
    key = identity.GetFullText().c_str();
}

// Copies the settings but not the name in the tree, the parent or the images. AddSite sets those
// through AddNewChild.
void CProjectItemSite::CopyFrom(const CProjectItemSite& site) {
    m_strSiteName = site.m_strSiteName;
    m_strAddress = site.m_strAddress;
    m_strUserName = site.m_strUserName;
    m_strPassword = site.m_strPassword;
    m_bSavePassword = site.m_bSavePassword;
    m_strRemoteDirectory = site.m_strRemoteDirectory;
    m_bDefaultSite = site.m_bDefaultSite;
    m_bPassive = site.m_bPassive;
}

// Compares the settings exactly, letter case included. The name in the tree, the parent and the
// images play no part.
BOOL CProjectItemSite::IsSameSite(const CProjectItemSite& other) const {
    return m_strSiteName == other.m_strSiteName && m_strAddress == other.m_strAddress &&
           m_strUserName == other.m_strUserName && m_strPassword == other.m_strPassword &&
           m_bSavePassword == other.m_bSavePassword &&
           m_strRemoteDirectory == other.m_strRemoteDirectory &&
           m_bDefaultSite == other.m_bDefaultSite && m_bPassive == other.m_bPassive &&
           m_strText == other.m_strText;
}

// ---- CProjectItemAction ---------------------------------------------------------------------

void CProjectItemAction::SetFormA(const CString& text1, const CString& text2, const CString& text3,
                                  int value) {
    // Form A uses the first three texts and the value. The other texts and m_bFlag keep what an
    // earlier SetFormB left there, so they mean nothing while m_bFormA is set.
    m_strTexts[0] = text1;
    m_strTexts[1] = text2;
    m_strTexts[2] = text3;
    m_nValue = value;
    m_bFormA = TRUE;
    m_bFormB = FALSE;
}

void CProjectItemAction::SetFormB(const CString& text1, const CString& text2, const CString& text3,
                                  const CString& text4, const CString& text5, const CString& text6,
                                  BYTE flag, int value) {
    m_strTexts[0] = text1;
    m_strTexts[1] = text2;
    m_strTexts[2] = text3;
    m_strTexts[3] = text4;
    m_strTexts[4] = text5;
    m_strTexts[5] = text6;
    m_bFlag = flag;
    m_nValue = value;
    // The two marks exclude each other, and a reader decides by them which getter applies.
    m_bFormA = FALSE;
    m_bFormB = TRUE;
}

// Does not check the form: the caller looks at m_bFormA first. After SetFormB it would return the
// first three texts of that form.
void CProjectItemAction::GetFormA(CString& text1, CString& text2, CString& text3,
                                  int& value) const {
    text1 = m_strTexts[0];
    text2 = m_strTexts[1];
    text3 = m_strTexts[2];
    value = m_nValue;
}

void CProjectItemAction::GetFormB(CString& text1, CString& text2, CString& text3, CString& text4,
                                  CString& text5, CString& text6, BYTE& flag, int& value) const {
    // Both forms keep their first three texts and the value in the same fields, so form A's getter
    // serves here too.
    GetFormA(text1, text2, text3, value);
    text4 = m_strTexts[3];
    text5 = m_strTexts[4];
    text6 = m_strTexts[5];
    flag = m_bFlag;
}

// ---- CProjectItemIterator -------------------------------------------------------------------

CProjectItem* CProjectItemIterator::First() {
    m_pCurrent = m_pRoot;
    if (m_pRoot == nullptr)
        return nullptr;
    if (m_pRoot->MatchesKindMask(m_dwMask))
        return m_pRoot;
    return Next();
}

// One step in depth-first order, without regard to the mask. Let the root hold folder F and file
// b, and F hold file a: F leads to a, a has no later sibling, so the climb to F finds b, and from
// b the climb ends at the root with null. A walk started at F also goes on from a to b.
CProjectItem* CProjectItemIterator::Advance(CProjectItem* item) const {
    if (item->IsFolder()) {
        auto* folder = static_cast<CProjectItemFolder*>(item);
        if (!folder->m_children.IsEmpty())
            return folder->m_children.GetHead();
    }
    // Climb until an item with a later sibling; the root is no bound.
    for (CProjectItem* up = item; up != nullptr && up->m_pParent != nullptr; up = up->m_pParent) {
        CProjectItem* sibling = up->m_pParent->GetNextSibling(up);
        if (sibling != nullptr)
            return sibling;
    }
    return nullptr;
}

// Items the mask rejects are passed over, but the content of a rejected folder is still visited.
// The step starts from the current item, so that item must stay in the tree until the next call.
// After the end it keeps returning null until First is called.
CProjectItem* CProjectItemIterator::Next() {
    while (m_pCurrent != nullptr) {
        m_pCurrent = Advance(m_pCurrent);
        if (m_pCurrent != nullptr && m_pCurrent->MatchesKindMask(m_dwMask))
            return m_pCurrent;
    }
    return nullptr;
}

// The root must be a folder and is not itself passed to the visitor. FALSE means that the walk
// could not start or that the visitor ended it; a, b and c are handed through untouched.
BOOL CProjectItemIterator::WalkTree(Visitor visitor, void* a, void* b, void* c) {
    if (m_pRoot == nullptr || visitor == nullptr || !m_pRoot->IsFolder())
        return FALSE;
    return WalkFolder(static_cast<CProjectItemFolder*>(m_pRoot), visitor, a, b, c);
}

BOOL CProjectItemIterator::WalkFolder(CProjectItemFolder* folder, Visitor visitor, void* a, void* b,
                                      void* c) {
    for (CProjectItem* child : ChildrenOf(*folder)) {
        // A rejected folder is skipped together with its content, unlike in Next. To reach files
        // in subfolders the mask needs kProjectKindFolder as well.
        if (!child->MatchesKindMask(m_dwMask))
            continue;
        if (!visitor(child, a, b, c))
            return FALSE;
        if (child->IsFolder() &&
            !WalkFolder(static_cast<CProjectItemFolder*>(child), visitor, a, b, c))
            return FALSE;
    }
    // With folders in the mask, a call with a null item marks the end of a folder's children, the
    // root's included. For folder F holding a, followed by file b, the visitor gets F, a, null, b,
    // null. It must therefore accept null, and its FALSE ends the walk here too.
    if ((m_dwMask & kProjectKindFolder) != 0)
        return visitor(nullptr, a, b, c);
    return TRUE;
}
