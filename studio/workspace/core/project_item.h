#pragma once
// The project held in memory: a tree of items (folders, files, data sources, objects, snippets,
// actions and deployment sites). The project document owns the root folder; a folder owns its
// children. CProjectItemList carries items between windows without owning them.
//
// Names compare without case; file paths compare as the file system does (case counts).
// Documents of application and class files are reached through CProjectDocumentAccess, which the
// owner of the documents installs at start-up.
//
// GUI thread only.

#include <memory>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"
#include "studio/shell/core/site_record.h"

class CActionItem;
class CDocument;
class CProjectItemFolder;
class SnippetObject;
class TMethodDef;
class TZeltaFile;
namespace MetaObj {
class CMetaObject;
}

// Kind bits; a kind mask is an OR of them.
constexpr DWORD kProjectKindRoot = 0x1;  // an item without parent
constexpr DWORD kProjectKindFolder = 0x2;
constexpr DWORD kProjectKindDataSource = 0x100;
constexpr DWORD kProjectKindObject = 0x200;
constexpr DWORD kProjectKindSnippet = 0x400;
constexpr DWORD kProjectKindSite = 0x800;
constexpr DWORD kProjectKindZAF = 0x10000;
constexpr DWORD kProjectKindText = 0x20000;
constexpr DWORD kProjectKindZCF = 0x40000;
constexpr DWORD kProjectKindAnyFile = 0xFF0000;
constexpr DWORD kProjectKindAction = 0x1000000;
constexpr DWORD kProjectKindAll = 0xFFFFFFFF;

// Item flags.
constexpr DWORD kProjectItemStandard = 0x1;  // neither deleted nor renamed by the user
constexpr DWORD kProjectItemUnresolved = 0x2;
constexpr DWORD kProjectItemRefCounted = 0x4;
constexpr DWORD kProjectItemFixed = 0x80000000;  // kept when the project is cleared

// Folder flags.
constexpr DWORD kFolderExpanded = 0x1;
constexpr DWORD kFolderCollapsible = 0x2;
constexpr DWORD kFolderFilesKind = 0x4;
constexpr DWORD kFolderGenericImages = 0x8;
constexpr DWORD kFolderSubfoldersAllowed = 0x10;

// The small picture of an item: either a picture number of the project view's image list (the
// standard folders) or an icon handle that the item owns (object items). Only owned icons are
// ever destroyed.
struct CProjectItemImage {
    CProjectItemImage(int picture = 0) : value(UINT_PTR(picture)) {}  // NOLINT: implicit
    CProjectItemImage(HICON icon) : value(UINT_PTR(icon)), isIcon(icon != nullptr) {}  // NOLINT
    UINT_PTR value = 0;
    BOOL isIcon = FALSE;
};

// A real copy of an icon, made by the installed icon operations (project_icons.h): a new handle
// that DestroyIcon frees on its own, or null.
HICON CopyProjectIcon(HICON icon);

class CProjectItem : public CObject {
    DECLARE_DYNAMIC(CProjectItem)
public:
    CProjectItem(CProjectItemFolder* parent, DWORD flags);
    CProjectItem(const CProjectItem&) = delete;
    CProjectItem& operator=(const CProjectItem&) = delete;
    // Destroys the owned icons.
    ~CProjectItem() override;

    virtual BOOL IsFolder() const { return FALSE; }
    virtual BOOL IsFile() const { return FALSE; }
    virtual BOOL IsZAF() const { return FALSE; }
    virtual BOOL IsZCF() const { return FALSE; }
    virtual BOOL IsObject() const { return FALSE; }
    virtual BOOL IsText() const { return FALSE; }
    virtual BOOL IsDataSource() const { return FALSE; }
    virtual BOOL IsSnippet() const { return FALSE; }
    virtual BOOL IsAction() const { return FALSE; }
    virtual BOOL IsSite() const { return FALSE; }
    virtual BOOL IsZCFMethod() const { return FALSE; }
    // Application and class files save and load their documents; other kinds answer TRUE.
    virtual BOOL SaveDocument() = 0;
    virtual BOOL LoadDocument() = 0;

    BOOL MatchesKindMask(DWORD mask) const;
    DWORD GetKindBit() const;
    BOOL IsDescendantOf(const CProjectItem* item) const;
    void SetFlags(DWORD bits, BOOL on);
    // Reference-counted items only (else 0): drops count references; at 0 the item leaves its
    // parent and is deleted, and 0 is returned. Otherwise the references left.
    DWORD Release(DWORD count = 1);
    DWORD GetRefCount() const { return m_dwRefCount; }
    void AddRef() { ++m_dwRefCount; }

    // The small picture; an icon given here belongs to the item from now on.
    void SetImage(CProjectItemImage image);
    // The large icon, owned by the item; null for none.
    void SetLargeIcon(HICON icon);
    BOOL HasIconImage() const { return m_image.isIcon; }
    // The picture number, or 0 when the image is an icon.
    int GetImageNumber() const { return m_image.isIcon ? 0 : int(m_image.value); }
    // The owned small icon, or null when the image is a picture number.
    HICON GetIcon() const {
        return m_image.isIcon ? reinterpret_cast<HICON>(m_image.value) : nullptr;
    }
    HICON GetLargeIcon() const { return m_hLargeIcon; }
    // Takes the other item's pictures: numbers as they are, icons as copies of their own.
    void CopyImagesFrom(const CProjectItem& other);

    CString m_strName;
    CString m_strText2;
    CProjectItemFolder* m_pParent;
    DWORD m_dwFlags;
    CProjectItem* m_pSourceItem;
    DWORD m_dwCacheState = 0;
    DWORD m_dwReserved = 0;

protected:
    DWORD m_dwRefCount = 0;

private:
    void DestroyImages();

    CProjectItemImage m_image;
    HICON m_hLargeIcon = nullptr;
};

// A list of project items that owns none of them.
class CProjectItemList : public CList<CProjectItem*, CProjectItem*> {
public:
    CProjectItemList() : CList<CProjectItem*, CProjectItem*>(10) {}
    // Appends the full path of every file item and the local directory of every folder item;
    // the number of texts in paths afterwards.
    INT_PTR GetPathList(CStringList& paths) const;
};

class CProjectItemFolder : public CProjectItem {
    DECLARE_DYNAMIC(CProjectItemFolder)
public:
    CProjectItemFolder(CProjectItemFolder* parent, DWORD flags) : CProjectItem(parent, flags) {}
    // Deletes the children.
    ~CProjectItemFolder() override;

    BOOL IsFolder() const override { return TRUE; }
    BOOL SaveDocument() override { return TRUE; }
    BOOL LoadDocument() override { return TRUE; }

    void SetFolderFlags(DWORD bits, BOOL on);

    // Refuses (0, the item untouched) a null item, one the allowed kinds exclude and, without
    // allowDuplicate, one whose name a child has. Appends at the tail or inserts in order.
    BOOL AddChild(CProjectItem* item, BOOL atTail, BOOL allowDuplicate);
    // A name holding "%d" is made unique first. Deletes a refused item (with an icon given as
    // its image) and gives null.
    CProjectItem* AddNewChild(CProjectItem* item, const CString& name, DWORD flags,
                              CProjectItemImage image, BOOL atTail);
    // A new folder with this folder's allowed kinds and folder flags.
    CProjectItemFolder* AddFolder(const CString& name, DWORD flags, CProjectItemImage image,
                                  BOOL atTail = FALSE);
    // A file item of the path's kind; null when the file cannot be opened for reading.
    CProjectItem* AddFile(const CString& name, const CString& path, DWORD flags,
                          CProjectItemImage image);
    CProjectItem* AddObject(const CString& name, const CString& identity, DWORD flags,
                            CProjectItemImage image);
    // A new site copied from site; the first site becomes the default site, and a new default
    // site takes the mark from the one that had it.
    CProjectItem* AddSite(const class CProjectItemSite& site, DWORD flags, CProjectItemImage image);
    // Inserts in order: folders first, then the rest, each by lower-cased name.
    void InsertSorted(CProjectItem* item);

    // The template with the first n = 1, 2, ... in place of "%d" that no child has as its name.
    CString MakeUniqueName(const CString& nameTemplate) const;

    // 0 when item is not a child. A folder's children go first, the same way.
    BOOL RemoveChild(CProjectItem* item, BOOL deleteItem);
    BOOL RemoveAllChildren(BOOL deleteItems);

    CProjectItem* GetNextSibling(const CProjectItem* child) const;
    int CountDescendants() const;

    CProjectItem* FindByName(const CString& name, BOOL recursive) const;
    BOOL Contains(const CProjectItem* item, BOOL recursive) const;
    CProjectItem* FindFileByPath(const CString& path, BOOL recursive) const;
    CProjectItem* FindDataSource(DWORD kind, const CString& name, BOOL recursive) const;
    CProjectItemFolder* FindFolderByKey(const CString& key, BOOL recursive) const;
    CProjectItem* FindObject(const CString& identity, BOOL recursive) const;
    CProjectItem* FindAppFileItemByDocument(const TZeltaFile* model, BOOL recursive) const;

    // The names of the folders from this one (or this item's parent) outwards that have a
    // grandparent, outermost first, each followed by '\'.
    CString GetFolderPath() const;
    static CString GetFolderPath(const CProjectItem* item);

    CProjectItemList m_children;
    DWORD m_dwFolderFlags = 0x1A;
    DWORD m_dwAllowedKinds = kProjectKindAll;
    CString m_strKey;
    CString m_strLocalPath;
};

class CProjectItemFile : public CProjectItem {
    DECLARE_DYNAMIC(CProjectItemFile)
public:
    CProjectItemFile(CProjectItemFolder* parent, DWORD flags) : CProjectItem(parent, flags) {}

    BOOL IsFile() const override { return TRUE; }
    BOOL SaveDocument() override { return TRUE; }
    BOOL LoadDocument() override { return TRUE; }

    DWORD m_dwPresentationPage = 0;
    CString m_strPath;
};

// The owner of the studio's documents lends them to the items through this interface. The items
// keep documents as opaque CDocument pointers.
class CProjectDocumentAccess {
public:
    virtual ~CProjectDocumentAccess() = default;
    // The open action documents (application and class files) of the studio.
    virtual void GetOpenActionDocuments(CList<CDocument*, CDocument*>& documents) = 0;
    // A new document of the kind read from the path, or null when reading failed (nothing is
    // left behind then). The caller deletes it through DeleteDocument.
    virtual CDocument* CreateDocument(BOOL classFile, const CString& path) = 0;
    // The document's model, null until loaded.
    virtual TZeltaFile* GetModel(CDocument* document) = 0;
    // The document's file path, empty while untitled, and its title as its windows show it.
    virtual CString GetPathName(CDocument* document) = 0;
    virtual CString GetTitle(CDocument* document) = 0;
    virtual BOOL IsModified(CDocument* document) = 0;
    // Saves under the document's own path; FALSE when that failed.
    virtual BOOL SaveDocument(CDocument* document) = 0;
    virtual void DeleteDocument(CDocument* document) = 0;
    // Marks the document modified (or not) and refreshes its editors and title.
    virtual void SetModifiedAndRefresh(CDocument* document, BOOL modified) = 0;
};

// Installed once at start-up by the owner of the documents; null means no documents.
void SetProjectDocumentAccess(CProjectDocumentAccess* access);
CProjectDocumentAccess* GetProjectDocumentAccess();

// The document half shared by application-file and class-file items.
class CProjectItemDocumentLink {
public:
    CProjectItemDocumentLink() = default;
    CProjectItemDocumentLink(const CProjectItemDocumentLink&) = delete;
    CProjectItemDocumentLink& operator=(const CProjectItemDocumentLink&) = delete;
    ~CProjectItemDocumentLink() { Release(); }

    TZeltaFile* Get(const CString& path, BOOL classFile, BOOL create);
    void Set(CDocument* document);
    void Release();
    BOOL Save();
    void SetModified(BOOL modified);

    CDocument* m_pDocument = nullptr;
    BOOL m_bOwned = FALSE;
};

class CProjectItemZAF : public CProjectItemFile {
    DECLARE_DYNAMIC(CProjectItemZAF)
public:
    CProjectItemZAF(CProjectItemFolder* parent, DWORD flags) : CProjectItemFile(parent, flags) {}

    BOOL IsZAF() const override { return TRUE; }
    BOOL SaveDocument() override { return m_document.Save(); }
    BOOL LoadDocument() override { return GetDocument(TRUE) != nullptr; }

    // The model of the open document of this file (found among the open action documents, or,
    // with create, read into a document the item owns), or null.
    TZeltaFile* GetDocument(BOOL create) { return m_document.Get(m_strPath, FALSE, create); }
    // Saves the current document; the new one stays the document manager's.
    void SetDocument(CDocument* document) { m_document.Set(document); }
    void ReleaseDocument() { m_document.Release(); }
    void SetModified(BOOL modified) { m_document.SetModified(modified); }
    CDocument* GetCurrentDocument() const { return m_document.m_pDocument; }
    BOOL OwnsDocument() const { return m_document.m_bOwned; }
    // The model of the current document, without looking for or creating one.
    TZeltaFile* GetCurrentModel() const;

    CString m_strText3;

private:
    CProjectItemDocumentLink m_document;
};

class CProjectItemZCF : public CProjectItemFile {
    DECLARE_DYNAMIC(CProjectItemZCF)
public:
    CProjectItemZCF(CProjectItemFolder* parent, DWORD flags) : CProjectItemFile(parent, flags) {}

    BOOL IsZCF() const override { return TRUE; }
    BOOL SaveDocument() override { return m_document.Save(); }
    BOOL LoadDocument() override { return GetDocument(TRUE) != nullptr; }

    TZeltaFile* GetDocument(BOOL create) { return m_document.Get(m_strPath, TRUE, create); }
    void SetDocument(CDocument* document) { m_document.Set(document); }
    void ReleaseDocument() { m_document.Release(); }
    CDocument* GetCurrentDocument() const { return m_document.m_pDocument; }
    BOOL OwnsDocument() const { return m_document.m_bOwned; }

    DWORD m_dwWord = 0;
    CString m_strText3;

private:
    CProjectItemDocumentLink m_document;
};

class CProjectItemText : public CProjectItemFile {
    DECLARE_DYNAMIC(CProjectItemText)
public:
    CProjectItemText(CProjectItemFolder* parent, DWORD flags) : CProjectItemFile(parent, flags) {}

    BOOL IsText() const override { return TRUE; }
};

class CProjectItemDataSource : public CProjectItem {
    DECLARE_DYNAMIC(CProjectItemDataSource)
public:
    static constexpr DWORD kFormDefinition = 0;
    static constexpr DWORD kFormKindAndName = 1;

    CProjectItemDataSource(CProjectItemFolder* parent, DWORD flags) : CProjectItem(parent, flags) {}

    BOOL IsDataSource() const override { return TRUE; }
    BOOL SaveDocument() override { return TRUE; }
    BOOL LoadDocument() override { return TRUE; }
    virtual BOOL IsDataSourceTable() const { return FALSE; }
    virtual BOOL IsDataSourceColumn() const { return FALSE; }

    void SetDefinition(void* definition);
    void SetKindAndName(DWORD kind, const CString& name);
    // FALSE unless the item refers by kind and name.
    BOOL GetKindAndName(DWORD& kind, CString& name) const;
    BOOL IsSameDataSource(const CProjectItemDataSource& other) const;

    DWORD m_dwForm = kFormDefinition;
    void* m_pDefinition = nullptr;
    DWORD m_dwKind = 0;
    CString m_strDataSourceName;
};

class CProjectItemDataSourceTable : public CProjectItemDataSource {
    DECLARE_DYNAMIC(CProjectItemDataSourceTable)
public:
    using CProjectItemDataSource::CProjectItemDataSource;
    BOOL IsDataSourceTable() const override { return TRUE; }
};

class CProjectItemDataSourceColumn : public CProjectItemDataSourceTable {
    DECLARE_DYNAMIC(CProjectItemDataSourceColumn)
public:
    using CProjectItemDataSourceTable::CProjectItemDataSourceTable;
    BOOL IsDataSourceColumn() const override { return TRUE; }
};

class CProjectItemObject : public CProjectItem {
    DECLARE_DYNAMIC(CProjectItemObject)
public:
    CProjectItemObject(CProjectItemFolder* parent, DWORD flags);
    ~CProjectItemObject() override;

    BOOL IsObject() const override { return TRUE; }
    BOOL SaveDocument() override { return TRUE; }
    BOOL LoadDocument() override { return TRUE; }

    // FALSE for an empty identity; otherwise loads the object's type through the item's meta
    // object, FALSE with the handler's error text in error when that failed.
    BOOL LoadType(CString& error);
    BOOL UnloadType();
    void SetCacheState(DWORD value) { m_dwCacheState = value; }
    // The full text of the identity as parsed: the key of the object everywhere.
    void GetIdentityKey(CString& key) const;
    MetaObj::CMetaObject* GetMetaObject() const { return m_pMetaObject.get(); }

    CString m_strIdentity;
    CString m_strText3;
    CString m_strText4;

private:
    std::unique_ptr<MetaObj::CMetaObject> m_pMetaObject;
};

class CProjectItemSnippet : public CProjectItem {
    DECLARE_DYNAMIC(CProjectItemSnippet)
public:
    CProjectItemSnippet(CProjectItemFolder* parent, DWORD flags) : CProjectItem(parent, flags) {}

    BOOL IsSnippet() const override { return TRUE; }
    BOOL SaveDocument() override { return TRUE; }
    BOOL LoadDocument() override { return TRUE; }

    // The snippet library's record the item stands for; not owned.
    SnippetObject* m_pSnippet = nullptr;
};

// A deployment site; the machine's site records are read into it (ReadSiteRecord).
class CProjectItemSite : public CProjectItem, public ISiteRecord {
    DECLARE_DYNAMIC(CProjectItemSite)
public:
    CProjectItemSite(CProjectItemFolder* parent, DWORD flags) : CProjectItem(parent, flags) {}

    void SetAddress(const char* text) override { m_strAddress = text; }
    void SetUserName(const char* text) override { m_strUserName = text; }
    void SetPassword(const char* text) override { m_strPassword = text; }
    void SetDirectory(const char* text) override { m_strRemoteDirectory = text; }
    void SetPasswordStored(BOOL stored) override { m_bSavePassword = stored; }
    void SetPassiveMode(DWORD passive) override { m_bPassive = passive != 0; }

    BOOL IsSite() const override { return TRUE; }
    BOOL SaveDocument() override { return TRUE; }
    BOOL LoadDocument() override { return TRUE; }

    // Every field but the further text.
    void CopyFrom(const CProjectItemSite& site);
    // Every field, texts with case.
    BOOL IsSameSite(const CProjectItemSite& other) const;

    CString m_strSiteName;
    CString m_strAddress;
    CString m_strUserName;
    CString m_strPassword;  // in clear while in memory
    BOOL m_bSavePassword = FALSE;
    CString m_strRemoteDirectory;
    BOOL m_bDefaultSite = FALSE;
    BOOL m_bPassive = FALSE;
    CString m_strText;
};

// The item by which an action editor announces its current action. Form A describes a plain
// assignment (name, value, scope and the grid row), form B a Cookie-scope assignment with its
// cookie attributes; SetAssignment and SetCookieAssignment are the same two operations under the
// names the grids use.
class CProjectItemAction : public CProjectItem {
    DECLARE_DYNAMIC(CProjectItemAction)
public:
    CProjectItemAction(CProjectItemFolder* parent, DWORD flags) : CProjectItem(parent, flags) {}
    ~CProjectItemAction() override = default;

    BOOL IsAction() const override { return TRUE; }
    BOOL SaveDocument() override { return TRUE; }
    BOOL LoadDocument() override { return TRUE; }

    // Form A: the first three texts and the value; marks form A.
    void SetFormA(const CString& text1, const CString& text2, const CString& text3, int value);
    // Form B: all six texts, the flag word and the value; marks form B.
    void SetFormB(const CString& text1, const CString& text2, const CString& text3,
                  const CString& text4, const CString& text5, const CString& text6, BYTE flag,
                  int value);
    // The fields whatever the form.
    void GetFormA(CString& text1, CString& text2, CString& text3, int& value) const;
    void GetFormB(CString& text1, CString& text2, CString& text3, CString& text4, CString& text5,
                  CString& text6, BYTE& flag, int& value) const;

    // An assignment: name, value, scope and its grid row (form A).
    void SetAssignment(const CString& name, const CString& value, const CString& scope, int row) {
        SetFormA(name, value, scope, row);
    }
    // A Cookie-scope assignment with expiry, path, domain and the secure flag (form B).
    void SetCookieAssignment(const CString& name, const CString& value, const CString& scope,
                             const CString& expiry, const CString& path, const CString& domain,
                             BYTE secure, int row) {
        SetFormB(name, value, scope, expiry, path, domain, secure, row);
    }

    BOOL IsFormA() const { return m_bFormA; }
    BOOL IsFormB() const { return m_bFormB; }

    // The grid that announces the item edits assignments of a class-file method.
    BOOL m_bClassMethod = FALSE;
    // The action the item stands for (not owned); null for an assignment row.
    CActionItem* m_pActionItem = nullptr;
    DWORD m_dwWords[2] = {0, 0};

private:
    CString m_strTexts[6];
    BYTE m_bFlag = 0;
    int m_nValue = 0;
    BOOL m_bFormA = FALSE;
    BOOL m_bFormB = FALSE;
};

// A method of a class file, as the class-file editor hands it to the properties window: it
// lives only as long as the list that carries it, and owns neither the method nor the document.
class CProjectItemZCFMethod : public CProjectItem {
    DECLARE_DYNAMIC(CProjectItemZCFMethod)
public:
    CProjectItemZCFMethod(CProjectItemFolder* parent, DWORD flags) : CProjectItem(parent, flags) {}
    // Without owner: the method (may be null) and its class file's path and title.
    CProjectItemZCFMethod(TMethodDef* pMethod, LPCSTR lpszPath, LPCSTR lpszTitle)
        : CProjectItem(nullptr, 0),
          m_pMethod(pMethod),
          m_strPath(lpszPath != nullptr ? lpszPath : ""),
          m_strTitle(lpszTitle != nullptr ? lpszTitle : "") {}

    BOOL IsZCFMethod() const override { return TRUE; }
    BOOL SaveDocument() override { return TRUE; }
    BOOL LoadDocument() override { return TRUE; }

    TMethodDef* GetMethod() const { return m_pMethod; }
    const CString& GetPath() const { return m_strPath; }
    const CString& GetTitle() const { return m_strTitle; }

private:
    TMethodDef* m_pMethod = nullptr;
    CString m_strPath;
    CString m_strTitle;
};

// Depth-first pre-order over the items that match a kind mask. The walk is not bounded by the
// root: after the root's last descendant it climbs on to the root's later siblings, so start it
// at the document's root folder or at a standard folder below it.
class CProjectItemIterator {
public:
    // Called with each matching item, and with null at the end of every folder walked when the
    // mask holds the folder bit. FALSE stops the walk.
    using Visitor = BOOL (*)(CProjectItem* item, void* a, void* b, void* c);

    CProjectItemIterator(CProjectItem* root, DWORD mask)
        : m_pCurrent(root), m_pRoot(root), m_dwMask(mask) {}

    CProjectItem* First();
    CProjectItem* Next();
    // Walks the children of the root (a folder); 0 when stopped or when there is no root.
    BOOL WalkTree(Visitor visitor, void* a, void* b, void* c);

private:
    BOOL WalkFolder(CProjectItemFolder* folder, Visitor visitor, void* a, void* b, void* c);
    CProjectItem* Advance(CProjectItem* item) const;

    CProjectItem* m_pCurrent;
    CProjectItem* m_pRoot;
    DWORD m_dwMask;
};
