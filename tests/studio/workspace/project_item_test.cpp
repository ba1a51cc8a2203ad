// The project item tree: kinds, ordered insertion, removal, lookups, the iterator and the tree
// walk, documents reached through the document access, and the items' icons.

#include "studio/workspace/core/project_item.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "model/source_specification.h"
#include "platform/afx/document.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/win32/resources.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/services/project_icon_operations.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/shell/core/registry_strings.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace project_item_test {
namespace {

// An item that counts its own destruction, to see who deletes what.
class CCountedItem : public CProjectItemSnippet {
public:
    // The name is written straight into m_strName so that AddChild, which orders and compares by
    // it, has something to work with. AddNewChild gets its name as an argument instead, so the
    // tests that use it pass an empty one here.
    CCountedItem(int* deaths, const char* name)
        : CProjectItemSnippet(nullptr, 0), m_deaths(deaths) {
        m_strName = name;
    }
    ~CCountedItem() override { ++*m_deaths; }

private:
    // Borrowed from the test: the int has to outlive the item, since the destructor writes through
    // this pointer.
    int* m_deaths;
};

class CCountedFolder : public CProjectItemFolder {
public:
    CCountedFolder(int* deaths, const char* name)
        : CProjectItemFolder(nullptr, 0), m_deaths(deaths) {
        m_strName = name;
    }
    ~CCountedFolder() override { ++*m_deaths; }

private:
    int* m_deaths;
};

// Gives the children's names in list order, which is what the ordering tests compare. GetNext
// returns the item at pos and moves pos on, so the loop header has no step of its own.
std::vector<std::string> NamesOf(const CProjectItemFolder& folder) {
    std::vector<std::string> names;
    for (POSITION pos = folder.m_children.GetHeadPosition(); pos != nullptr;)
        names.emplace_back(folder.m_children.GetNext(pos)->m_strName);
    return names;
}

// The document's root with the standard folders, as the project document builds it.
struct StandardTree {
    // root has its initializer below and is complete before this body runs, so the folders can be
    // added to it at once. The three pointers are only shortcuts into root's tree.
    StandardTree() {
        files = root.AddFolder("Files", 0x80000001, 5);
        pages = root.AddFolder("Presentation Pages", 0x80000001, 6);
        sites = root.AddFolder("Sites", 0x80000001, 22);
    }
    CProjectItemFolder root{nullptr, 0x80000001};
    CProjectItemFolder* files;
    CProjectItemFolder* pages;
    CProjectItemFolder* sites;
};

// ---- Kinds -----------------------------------------------------------------------------------

TEST(ProjectItemKinds, MasksAndBitsFollowTheKindTable) {
    // The items below name root as their parent through the constructor but are never put into its
    // child list. That is why each can be owned by a unique_ptr in the loop.
    CProjectItemFolder root(nullptr, 0);
    struct Case {
        CProjectItem* item;
        // What GetKindBit gives while the item has a parent; without one the answer changes, as
        // the end of the loop shows.
        DWORD bit;
        DWORD passes;  // a mask the item passes
        DWORD fails;   // a non-zero mask it fails
    };
    // The folder row uses 0xFFFFFFFD, all bits except 0x2, to prove that no other bit lets a
    // folder through. A data source column shares 0x100 with the data source, so a mask cannot
    // tell these two apart.
    const Case cases[] = {
        {new CProjectItemFolder(&root, 0), 0x2, 0x2, 0xFFFFFFFD},
        {new CProjectItemDataSource(&root, 0), 0x100, 0x100, 0x2},
        {new CProjectItemDataSourceColumn(&root, 0), 0x100, 0x100, 0x200},
        {new CProjectItemObject(&root, 0), 0x200, 0x200, 0x100},
        {new CProjectItemSnippet(&root, 0), 0x400, 0x400, 0x800},
        {new CProjectItemSite(&root, 0), 0x800, 0x800, 0x400},
        {new CProjectItemZAF(&root, 0), 0x10000, 0x10000, 0x20000},
        {new CProjectItemText(&root, 0), 0x20000, 0x20000, 0x10000},
        {new CProjectItemZCF(&root, 0), 0x40000, 0x40000, 0x10000},
        // A plain file passes any file bit but nothing else.
        {new CProjectItemFile(&root, 0), 0, 0x10000, 0x2},
        {new CProjectItemAction(&root, 0), 0x1000000, 0x1000000, 0x2},
        // A method of a class file passes every non-zero mask.
        {new CProjectItemZCFMethod(&root, 0), 0, 0x1, 0},
    };
    for (const Case& c : cases) {
        // The table holds bare pointers, and each row's item is taken over here. The checks in the
        // loop are all EXPECT, so a failing row does not keep later rows from being reached and
        // freed.
        std::unique_ptr<CProjectItem> item(c.item);
        SCOPED_TRACE(item->GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(item->GetKindBit(), c.bit);
        EXPECT_FALSE(item->MatchesKindMask(0));
        EXPECT_TRUE(item->MatchesKindMask(c.passes));
        // Zero marks a row with no failing mask to try. A mask of 0 itself is refused by every
        // kind, which was checked above.
        if (c.fails != 0) {
            EXPECT_FALSE(item->MatchesKindMask(c.fails));
        }
        // The kind bit depends on the parent as well as on the class: with no parent, each of
        // these items answers 0x1, whatever bit it gave before.
        item->m_pParent = nullptr;
        EXPECT_EQ(item->GetKindBit(), 0x1u);
    }
}

TEST(ProjectItemKinds, ReferenceCountedItemsGoWithTheirLastReference) {
    // This item lives on the stack and lacks kProjectItemRefCounted, so Release must answer 0
    // without deleting anything.
    CProjectItemSnippet plain(nullptr, 0);
    EXPECT_EQ(plain.Release(1), 0u);
    EXPECT_EQ(plain.GetRefCount(), 0u);

    StandardTree tree;
    // A counted item starts with one reference. AddRef makes it two, the first Release(1) leaves
    // one and the item stays in the tree, and the second reaches zero and takes it out of its
    // parent.
    CProjectItem* object = tree.root.AddObject("Obj", "com://Thing", kProjectItemRefCounted, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRefCount(), 1u);
    object->AddRef();
    EXPECT_EQ(object->Release(1), 1u);
    EXPECT_TRUE(tree.root.Contains(object, FALSE));
    EXPECT_EQ(object->Release(1), 0u);
    // After the last release the pointer serves only as an address to look for; it must not be
    // dereferenced any more.
    EXPECT_FALSE(tree.root.Contains(object, TRUE));

    // Without a parent the item deletes itself; more releases than references end it too.
    int deaths = 0;
    auto* loose = new CCountedItem(&deaths, "x");
    loose->SetFlags(kProjectItemRefCounted, TRUE);
    loose->AddRef();
    // The count is unsigned, so taking off more than is held has to stop at 0 and not wrap round
    // to a huge number that would keep the item alive.
    EXPECT_EQ(loose->Release(5), 0u);
    EXPECT_EQ(deaths, 1);
}

// ---- Ordered insertion -----------------------------------------------------------------------

TEST(ProjectItemFolder, FoldersComeFirstThenTheRestByLowerCasedName) {
    CProjectItemFolder folder(nullptr, 0);
    // The name has to be set before AddChild, because the place in the list is worked out from it
    // during the insertion. The items start without a parent; AddChild sets it.
    auto add = [&](CProjectItem* item, const char* name) {
        item->m_strName = name;
        EXPECT_TRUE(folder.AddChild(item, FALSE, FALSE)) << name;
    };
    add(new CProjectItemFolder(nullptr, 0), "beta");
    add(new CProjectItemFolder(nullptr, 0), "Alpha");
    // A file in a folder that holds only folders goes after all of them.
    add(new CProjectItemSnippet(nullptr, 0), "aaa");
    EXPECT_EQ(NamesOf(folder), (std::vector<std::string>{"Alpha", "beta", "aaa"}));

    add(new CProjectItemSnippet(nullptr, 0), "Zed");
    add(new CProjectItemSnippet(nullptr, 0), "mid");
    add(new CProjectItemFolder(nullptr, 0), "Gamma");
    // Gamma lands among the folders although files are already present. Among the files, mid comes
    // before Zed only because case is ignored: by plain character codes Z (0x5A) would come before
    // m (0x6D).
    EXPECT_EQ(NamesOf(folder),
              (std::vector<std::string>{"Alpha", "beta", "Gamma", "aaa", "mid", "Zed"}));

    // A name equal without case is refused, unless duplicates are allowed: it goes before.
    auto* twin = new CProjectItemSnippet(nullptr, 0);
    twin->m_strName = "MID";
    // The second argument asks for the tail, the third allows duplicates. After this refusal twin
    // still has no parent and still belongs to the caller, so the same pointer can be offered
    // again.
    EXPECT_FALSE(folder.AddChild(twin, FALSE, FALSE));
    EXPECT_EQ(twin->m_pParent, nullptr);
    EXPECT_TRUE(folder.AddChild(twin, FALSE, TRUE));
    EXPECT_EQ(twin->m_pParent, &folder);
    // At the tail on request, without ordering.
    auto* last = new CProjectItemFolder(nullptr, 0);
    // Ordered insertion would put this folder first of all, since a space sorts before the l of
    // Alpha. Its place at the end therefore shows that the tail request skips the ordering.
    last->m_strName = "a folder at the end";
    EXPECT_TRUE(folder.AddChild(last, TRUE, FALSE));
    EXPECT_EQ(NamesOf(folder), (std::vector<std::string>{"Alpha", "beta", "Gamma", "aaa", "MID",
                                                         "mid", "Zed", "a folder at the end"}));
    EXPECT_EQ(folder.GetNextSibling(twin)->m_strName, "mid");
    // The last child has no next sibling, which is reported as null.
    EXPECT_EQ(folder.GetNextSibling(last), nullptr);
    EXPECT_FALSE(folder.AddChild(nullptr, FALSE, FALSE));
}

TEST(ProjectItemFolder, TemplatesGetTheFirstFreeNumber) {
    CProjectItemFolder folder(nullptr, 0);
    // AddFolder fills in the %d of a template, counting from 1 and passing over numbers that are
    // in use.
    CProjectItemFolder* first = folder.AddFolder("New Folder %d", 0, 0);
    CProjectItemFolder* second = folder.AddFolder("New Folder %d", 0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_strName, "New Folder 1");
    EXPECT_EQ(second->m_strName, "New Folder 2");
    // MakeUniqueName only works out a name and adds nothing. The taken names are compared without
    // case, so 1 and 2 count as used, but the result keeps the template's own lower case.
    EXPECT_EQ(folder.MakeUniqueName("new folder %d"), "new folder 3");
    // The template is never a format: other conversions stay as they are.
    EXPECT_EQ(folder.MakeUniqueName("%s %d %n"), "%s 1 %n");

    // A plain name that a child has is refused, and the new item deleted.
    int deaths = 0;
    // The name that is checked is the argument, not the empty one the item was built with. It
    // clashes with New Folder 1 because case is ignored.
    EXPECT_EQ(folder.AddNewChild(new CCountedItem(&deaths, ""), "new folder 1", 0, 0, FALSE),
              nullptr);
    EXPECT_EQ(deaths, 1);
    // Still the two folders made above: neither MakeUniqueName nor the refused item added a child.
    EXPECT_EQ(folder.m_children.GetCount(), 2);
}

TEST(ProjectItemFolder, AllowedKindsRefuseOtherItems) {
    CProjectItemFolder folder(nullptr, 0);
    // The mask is made of kind bits, so several kinds can be allowed together. Data sources and
    // snippets are outside it and are turned away below, while an object and a subfolder get in.
    folder.m_dwAllowedKinds = kProjectKindFolder | kProjectKindObject;
    folder.SetFolderFlags(0x1, TRUE);
    auto* source = new CProjectItemDataSource(nullptr, 0);
    EXPECT_FALSE(folder.AddChild(source, FALSE, FALSE));
    // AddChild leaves a refused item to its caller; AddNewChild deletes it.
    int deaths = 0;
    // AddChild did not take the item, so the test still owns it and frees it at the end.
    std::unique_ptr<CProjectItemDataSource> refused(source);
    EXPECT_EQ(folder.AddNewChild(new CCountedItem(&deaths, ""), "snippet", 0, 0, FALSE), nullptr);
    EXPECT_EQ(deaths, 1);
    EXPECT_NE(folder.AddObject("obj", "com://x", 0, 0), nullptr);
    // A subfolder takes over the allowed kinds and the folder flags.
    CProjectItemFolder* sub = folder.AddFolder("sub", 0, 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->m_dwAllowedKinds, folder.m_dwAllowedKinds);
    // 0x1B contains the 0x1 set on the parent above, along with 0x2, 0x8 and 0x10, which this test
    // does not set itself.
    EXPECT_EQ(sub->m_dwFolderFlags, 0x1Bu);
    EXPECT_EQ(sub->m_pParent, &folder);
}

// ---- Files ------------------------------------------------------------------------------------

TEST(ProjectItemFolder, AddFileMakesTheKindOfThePathAndNeedsAReadableFile) {
    const std::string dir = corvane::test::MakeTempDir("files");
    // The files must really exist, because AddFile turns away what it cannot read. The content
    // does not matter for the kind, so one byte is enough. The upper-case HTML shows that the
    // extension is matched without case.
    for (const char* name : {"a.zaf", "b.zcf", "c.HTML", "d.bin"})
        ASSERT_TRUE(corvane::test::WriteFile(dir + "/" + name, "x"));
    CProjectItemFolder folder(nullptr, 0);
    struct Case {
        const char* name;
        // A pointer to member lets each row name the question its item must answer with TRUE.
        // d.bin has an extension without a special kind and ends up as a plain file.
        BOOL (CProjectItem::*predicate)() const;
    };
    const Case cases[] = {{"a.zaf", &CProjectItem::IsZAF},
                          {"b.zcf", &CProjectItem::IsZCF},
                          {"c.HTML", &CProjectItem::IsText},
                          {"d.bin", &CProjectItem::IsFile}};
    for (const Case& c : cases) {
        const CString path((dir + "/" + c.name).c_str());
        CProjectItem* item = folder.AddFile(c.name, path, 0, 0);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_TRUE((item->*c.predicate)()) << c.name;
        // The cast is unchecked: it relies on AddFile making only items derived from
        // CProjectItemFile.
        EXPECT_EQ(static_cast<CProjectItemFile*>(item)->m_strPath, path);
    }
    // A missing file, or a folder, never becomes an item.
    EXPECT_EQ(folder.AddFile("gone.zaf", CString((dir + "/gone.zaf").c_str()), 0, 0), nullptr);
    // The directory exists and the item name ends in .txt, so neither a path that exists nor a
    // good extension is enough to get an item.
    EXPECT_EQ(folder.AddFile("dir.txt", CString(dir.c_str()), 0, 0), nullptr);
    EXPECT_EQ(folder.m_children.GetCount(), 4);

    // Paths compare as the file system does; names without case.
    const CString path((dir + "/a.zaf").c_str());
    EXPECT_NE(folder.FindFileByPath(path, FALSE), nullptr);
    // MakeUpper changes the string in place, so it works on a copy and path stays usable below.
    CString upper(path);
    upper.MakeUpper();
    EXPECT_EQ(folder.FindFileByPath(upper, FALSE), nullptr);
    EXPECT_NE(folder.FindByName("A.ZAF", FALSE), nullptr);

    CProjectItemList list;
    // The list mixes an item that has a file path, one that has none to give and a folder that has
    // a local path.
    list.AddTail(folder.FindByName("a.zaf", FALSE));
    list.AddTail(new CProjectItemSnippet(nullptr, 0));
    folder.m_strLocalPath = "/local";
    list.AddTail(&folder);
    CStringList paths;
    paths.AddTail("before");
    // The new paths go behind what the string list already holds: index 0 stays "before", index 1
    // is the file's path and the tail is the folder's local path.
    EXPECT_EQ(list.GetPathList(paths), 3);
    EXPECT_EQ(paths.GetAt(paths.FindIndex(1)), path);
    EXPECT_EQ(paths.GetTail(), "/local");
    // The snippet was never added to a folder, so it has to be deleted by hand. The file item
    // belongs to folder, and folder itself is on the stack.
    delete list.GetAt(list.FindIndex(1));
}

// ---- Removal ----------------------------------------------------------------------------------

struct RemovalTree {
    // top holds mid (holding leaf and bottom (holding deep)) and side.
    RemovalTree() {
        top = new CCountedFolder(&deaths, "top");
        mid = new CCountedFolder(&deaths, "mid");
        bottom = new CCountedFolder(&deaths, "bottom");
        leaf = new CCountedItem(&deaths, "leaf");
        deep = new CCountedItem(&deaths, "deep");
        side = new CCountedItem(&deaths, "side");
        // These checks are EXPECT because the fatal ASSERT macros cannot be used in a constructor.
        // The order is also top down: each folder is attached before it is given children.
        EXPECT_TRUE(root.AddChild(top, FALSE, FALSE));
        EXPECT_TRUE(top->AddChild(mid, FALSE, FALSE));
        EXPECT_TRUE(top->AddChild(side, FALSE, FALSE));
        EXPECT_TRUE(mid->AddChild(leaf, FALSE, FALSE));
        EXPECT_TRUE(mid->AddChild(bottom, FALSE, FALSE));
        EXPECT_TRUE(bottom->AddChild(deep, FALSE, FALSE));
    }
    // Declared before root so that it is destroyed after it: the counter is still there while root
    // and its contents go away.
    int deaths = 0;
    CProjectItemFolder root{nullptr, 0};
    CCountedFolder *top, *mid, *bottom;
    CCountedItem *leaf, *deep, *side;
};

TEST(ProjectItemFolder, RemovingAFolderTakesItsWholeSubtree) {
    RemovalTree t;
    // The count covers all levels below root but not root itself: top, mid, bottom, leaf, deep and
    // side.
    EXPECT_EQ(t.root.CountDescendants(), 6);
    EXPECT_TRUE(t.deep->IsDescendantOf(t.top));
    // An item is not its own descendant.
    EXPECT_FALSE(t.top->IsDescendantOf(t.top));
    EXPECT_FALSE(t.root.RemoveChild(t.mid, TRUE));  // not a direct child
    EXPECT_EQ(t.deaths, 0);
    // With TRUE the folder and everything under it are deleted, so mid, bottom, leaf and deep are
    // dangling from here on. Only top and side are left, hence the count of 2 below.
    EXPECT_TRUE(t.top->RemoveChild(t.mid, TRUE));
    EXPECT_EQ(t.deaths, 4);  // mid, bottom, leaf, deep
    EXPECT_EQ(t.root.CountDescendants(), 2);
    // Deletes top and, with it, side, which brings the deaths from 4 to 6.
    EXPECT_TRUE(t.root.RemoveAllChildren(TRUE));
    EXPECT_EQ(t.deaths, 6);
    EXPECT_TRUE(t.root.m_children.IsEmpty());
}

// Without deletion the subtree is not handed back in one piece. It is taken apart at every level,
// and the caller becomes the owner of each single item.
TEST(ProjectItemFolder, RemovingWithoutDeleteLeavesEveryItemWithoutParent) {
    RemovalTree t;
    EXPECT_TRUE(t.root.RemoveChild(t.top, FALSE));
    EXPECT_EQ(t.deaths, 0);
    const CProjectItem* removed[] = {t.top, t.mid, t.bottom, t.leaf, t.deep, t.side};
    for (const CProjectItem* item : removed) {
        EXPECT_EQ(item->m_pParent, nullptr) << item->m_strName;
    }
    // The emptied lists matter for the loop below: if a folder still listed its children, deleting
    // the folder and then the child could free the child twice.
    EXPECT_TRUE(t.top->m_children.IsEmpty());
    EXPECT_TRUE(t.mid->m_children.IsEmpty());
    EXPECT_TRUE(t.root.m_children.IsEmpty());
    for (const CProjectItem* item : removed)
        delete item;
    // Exactly six deaths for six items: each was deleted once, and none took another with it.
    EXPECT_EQ(t.deaths, 6);
}

// ---- Lookups ----------------------------------------------------------------------------------

TEST(ProjectItemFolder, LookupsFindTheFirstHitInListOrder) {
    StandardTree tree;
    CProjectItemFolder* a = tree.files->AddFolder("A", 0, 0);
    CProjectItemFolder* b = a->AddFolder("B", 0, 0);
    b->m_strKey = "Key";
    auto* ds = new CProjectItemDataSource(nullptr, 0);
    // Kind and name together identify a data source, and FindDataSource searches by this pair. The
    // name passed to AddNewChild below is the item's name in the tree.
    ds->SetKindAndName(kSourceODBC, "Sales");
    ASSERT_NE(b->AddNewChild(ds, "Sales", 0, 0, FALSE), nullptr);
    CProjectItem* object = b->AddObject("Obj", "COM://Lib.Thing?Version=1", 0, 0);

    // The last argument asks for the search to go below the direct children. B lies three levels
    // under root, so the same key is missed with FALSE. Keys are compared with case.
    EXPECT_EQ(tree.root.FindFolderByKey("Key", TRUE), b);
    EXPECT_EQ(tree.root.FindFolderByKey("key", TRUE), nullptr);
    EXPECT_EQ(tree.root.FindFolderByKey("Key", FALSE), nullptr);
    // Both parts must match: another case in the name or another kind finds nothing.
    EXPECT_EQ(tree.root.FindDataSource(kSourceODBC, "Sales", TRUE), ds);
    EXPECT_EQ(tree.root.FindDataSource(kSourceODBC, "sales", TRUE), nullptr);
    EXPECT_EQ(tree.root.FindDataSource(kSourceJDBC, "Sales", TRUE), nullptr);
    // Object identities are compared without case but as a whole, so leaving off the version part
    // finds nothing.
    EXPECT_EQ(tree.root.FindObject("com://lib.thing?version=1", TRUE), object);
    EXPECT_EQ(tree.root.FindObject("com://lib.thing", TRUE), nullptr);
    EXPECT_EQ(tree.root.FindByName("b", TRUE), b);
    EXPECT_TRUE(tree.root.Contains(object, TRUE));
    EXPECT_FALSE(tree.root.Contains(object, FALSE));
    CString key;
    // The key comes back as it was given to AddObject, with its capitals, although FindObject
    // ignores case.
    static_cast<CProjectItemObject*>(object)->GetIdentityKey(key);
    EXPECT_EQ(key, "COM://Lib.Thing?Version=1");

    auto* other = new CProjectItemDataSource(nullptr, 0);
    other->SetKindAndName(kSourceODBC, "Sales");
    // Two separate items are the same data source when kind and name agree; where they sit in the
    // tree plays no part, as other is in no tree at all.
    EXPECT_TRUE(ds->IsSameDataSource(*other));
    other->SetKindAndName(kSourceODBC, "SALES");
    EXPECT_FALSE(ds->IsSameDataSource(*other));
    int definition = 0;
    // The definition is passed as a bare address, and an int is enough because these checks only
    // depend on one being set. From then on the item no longer answers with a kind and name, so it
    // cannot equal ds either.
    other->SetDefinition(&definition);
    DWORD kind = 0;
    CString name;
    EXPECT_FALSE(other->GetKindAndName(kind, name));
    EXPECT_FALSE(ds->IsSameDataSource(*other));
    // It was never added to a folder, so nothing else deletes it.
    delete other;
}

// The member form describes the folder itself and ends with its own name; the static form takes an
// item and describes the folder that holds it. That is why B and the snippet inside it give the
// same A\B\, and why a folder or item directly under a standard folder gives an empty path.
TEST(ProjectItemFolder, FolderPathLeavesOutTheRootAndTheStandardFolders) {
    StandardTree tree;
    CProjectItemFolder* a = tree.files->AddFolder("A", 0, 0);
    CProjectItemFolder* b = a->AddFolder("B", 0, 0);
    CProjectItem* inB = b->AddNewChild(new CProjectItemSnippet(nullptr, 0), "s", 0, 0, FALSE);
    CProjectItem* inFiles =
        tree.files->AddNewChild(new CProjectItemSnippet(nullptr, 0), "t", 0, 0, FALSE);
    EXPECT_EQ(b->GetFolderPath(), "A\\B\\");
    EXPECT_EQ(CProjectItemFolder::GetFolderPath(inB), "A\\B\\");
    EXPECT_EQ(a->GetFolderPath(), "A\\");
    EXPECT_EQ(CProjectItemFolder::GetFolderPath(inFiles), "");
    EXPECT_EQ(tree.files->GetFolderPath(), "");
    EXPECT_EQ(tree.root.GetFolderPath(), "");
}

TEST(ProjectItemSite, FirstSiteIsTheDefaultAndANewDefaultTakesTheMark) {
    StandardTree tree;
    // A template on the stack: AddSite makes its own item from the fields, so the same record can
    // be changed and used again for the next site.
    CProjectItemSite record(nullptr, 0);
    record.m_strSiteName = "one";
    record.m_strAddress = "ftp.example.test";
    record.m_strPassword = "secret";
    record.m_bPassive = TRUE;
    record.m_strText = "not copied";
    auto* one = static_cast<CProjectItemSite*>(tree.sites->AddSite(record, 0, 22));
    ASSERT_NE(one, nullptr);
    // The record did not ask to be the default. The site gets the mark because it is the first one
    // in the folder.
    EXPECT_TRUE(one->m_bDefaultSite);
    EXPECT_EQ(one->m_strName, "one");
    EXPECT_EQ(one->m_strPassword, "secret");
    EXPECT_TRUE(one->m_strText.IsEmpty());
    // The name, address and password came across, yet the two do not count as the same site: the
    // record still has its text, and the new item carries the default mark.
    EXPECT_FALSE(one->IsSameSite(record));

    record.m_strSiteName = "two";
    auto* two = static_cast<CProjectItemSite*>(tree.sites->AddSite(record, 0, 22));
    EXPECT_FALSE(two->m_bDefaultSite);
    EXPECT_TRUE(one->m_bDefaultSite);
    record.m_strSiteName = "three";
    // A site that asks for the mark takes it from the one that had it, so the folder does not end
    // up with two defaults.
    record.m_bDefaultSite = TRUE;
    auto* three = static_cast<CProjectItemSite*>(tree.sites->AddSite(record, 0, 22));
    EXPECT_TRUE(three->m_bDefaultSite);
    EXPECT_FALSE(one->m_bDefaultSite);
    // The same name again is refused.
    EXPECT_EQ(tree.sites->AddSite(record, 0, 22), nullptr);

    CProjectItemSite copy(nullptr, 0);
    copy.CopyFrom(*three);
    // Unlike a site made by AddSite, the result of CopyFrom equals its source in all that
    // IsSameSite compares.
    EXPECT_TRUE(copy.IsSameSite(*three));
    // The comparison respects case, even in the host name.
    copy.m_strAddress = "FTP.example.test";
    EXPECT_FALSE(copy.IsSameSite(*three));
}

// A site item is filled from the machine's site record, its password deciphered.
TEST(ProjectItemSite, ReadsTheMachinesSiteRecord) {
    RegisterRegistryStrings();
    // The same key has to encipher the password here and decipher it in ReadSiteRecord; with two
    // different keys the password would not come back.
    const std::string key = GetRegistryPasswordKey();
    // Four characters: the hex escape ends before the s, which is not a hex digit. The byte above
    // 0x7F checks that the round trip is not limited to ASCII.
    CString stored = "p\xE4ss";
    EncipherStoredPassword(stored, key.c_str());
    // Static because the local struct below uses it in its destructor, and a local class cannot
    // refer to automatic variables. The last part of the path is the name that ReadSiteRecord is
    // given.
    static constexpr char kStaging[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Sites\\Staging";
    HKEY site = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kStaging, &site), ERROR_SUCCESS);
    // The site list of the window tests beside this one stays as it was.
    struct RemoveSite {
        // Being a destructor, this also runs when a later ASSERT leaves the test early. The guard
        // is declared after the key was created, so there is something to remove.
        ~RemoveSite() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kStaging); }
    } removeSite;
    // Writes exactly the bytes of value and adds no terminator, so callers that want one must
    // include it in the string.
    const auto text = [&](const char* name, const std::string& value) {
        RegSetValueExA(site, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                       DWORD(value.size()));
    };
    // The lengths count the closing zero: 16 characters plus one make 17, and in the same way
    // deploy needs 7 and /www needs 5. The password is written at its own length, without one
    // added.
    text("Site Address", std::string("ftp.example.test", 17));
    text("Site User Name", std::string("deploy", 7));
    text("Site Directory", std::string("/www", 5));
    text("Site Password", stored.Str());
    const DWORD passive = 1;
    RegSetValueExA(site, "PassiveMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&passive),
                   sizeof passive);
    RegCloseKey(site);

    CProjectItemSite item(nullptr, 0);
    ASSERT_TRUE(ReadSiteRecord("Staging", key.c_str(), &item));
    EXPECT_EQ(item.m_strAddress, "ftp.example.test");
    EXPECT_EQ(item.m_strUserName, "deploy");
    EXPECT_EQ(item.m_strRemoteDirectory, "/www");
    EXPECT_EQ(item.m_strPassword, "p\xE4ss");
    // No value for this was written above, yet the item reads back with it set.
    EXPECT_TRUE(item.m_bSavePassword);
    EXPECT_TRUE(item.m_bPassive);
}

// ---- Iterator and tree walk -------------------------------------------------------------------

struct WalkVisit {
    std::vector<std::string> order;
    std::string stopAt;
};

// A null item is the walk's signal that a folder has ended; it is recorded as "<end>", so that
// stopAt can also name it. The name is stored before the answer is given, which makes the item
// that stops the walk the last one in the list.
BOOL RecordWalkedItem(CProjectItem* item, void* a, void*, void*) {
    auto* visit = static_cast<WalkVisit*>(a);
    const std::string name = item != nullptr ? std::string(item->m_strName) : "<end>";
    visit->order.push_back(name);
    return name != visit->stopAt;
}

TEST(ProjectItemIterator, WalkTreeSignalsTheEndOfEveryFolder) {
    CProjectItemFolder start(nullptr, 0);
    CProjectItemFolder* a = start.AddFolder("A", 0, 0);
    a->AddNewChild(new CProjectItemSnippet(nullptr, 0), "f", 0, 0, FALSE);
    start.AddNewChild(new CProjectItemSnippet(nullptr, 0), "g", 0, 0, FALSE);

    WalkVisit all;
    EXPECT_TRUE(CProjectItemIterator(&start, 0xFFFFFFFF)
                    .WalkTree(&RecordWalkedItem, &all, nullptr, nullptr));
    // The start folder is not reported itself, but its end is: the first "<end>" closes A and the
    // second closes start.
    EXPECT_EQ(all.order, (std::vector<std::string>{"A", "f", "<end>", "g", "<end>"}));

    // Without the folder bit: no folders, so nothing below them, and no end signals.
    WalkVisit snippets;
    EXPECT_TRUE(CProjectItemIterator(&start, kProjectKindSnippet)
                    .WalkTree(&RecordWalkedItem, &snippets, nullptr, nullptr));
    // The folder A does not pass the mask, so f inside it is never reached although f is a
    // snippet.
    EXPECT_EQ(snippets.order, (std::vector<std::string>{"g"}));

    // A FALSE answer stops everything, also from inside a subfolder.
    WalkVisit stopped;
    stopped.stopAt = "f";
    EXPECT_FALSE(CProjectItemIterator(&start, 0xFFFFFFFF)
                     .WalkTree(&RecordWalkedItem, &stopped, nullptr, nullptr));
    // No "<end>" for A follows: once the callback has answered FALSE, it is not called again on
    // the way out.
    EXPECT_EQ(stopped.order, (std::vector<std::string>{"A", "f"}));
    // The last end signal gives the result.
    WalkVisit endStops;
    endStops.stopAt = "<end>";
    EXPECT_FALSE(CProjectItemIterator(&start, 0xFFFFFFFF)
                     .WalkTree(&RecordWalkedItem, &endStops, nullptr, nullptr));
    // The stop falls on the end of A, so g is not visited.
    EXPECT_EQ(endStops.order, (std::vector<std::string>{"A", "f", "<end>"}));

    // With no start folder there is nothing to walk, and the result is FALSE.
    EXPECT_FALSE(CProjectItemIterator(nullptr, 0xFFFFFFFF)
                     .WalkTree(&RecordWalkedItem, &all, nullptr, nullptr));
}

TEST(ProjectItemIterator, WalksPastEmptyFoldersAndBeyondItsRoot) {
    StandardTree tree;
    // Files holds A (holding x with x1, then the empty zempty) and f1.
    CProjectItemFolder* a = tree.files->AddFolder("A", 0, 0);
    // AddFolder returns the new folder, so its child can be added in the same statement.
    a->AddFolder("x", 0, 0)->AddNewChild(new CProjectItemSnippet(nullptr, 0), "x1", 0, 0, FALSE);
    a->AddFolder("zempty", 0, 0);
    tree.files->AddNewChild(new CProjectItemSnippet(nullptr, 0), "f1", 0, 0, FALSE);
    tree.sites->AddNewChild(new CProjectItemSnippet(nullptr, 0), "s1", 0, 0, FALSE);

    // Takes the iterator by value and begins with First, so each call is a fresh walk. Next
    // returns null when there is nothing left.
    auto collect = [](CProjectItemIterator it) {
        std::vector<std::string> names;
        for (CProjectItem* item = it.First(); item != nullptr; item = it.Next())
            names.emplace_back(item->m_strName);
        return names;
    };
    // In contrast to WalkTree, the starting folder is returned as well: the first entry is the
    // unnamed root. After the empty zempty the iterator has to climb out of A to get to f1.
    EXPECT_EQ(collect(CProjectItemIterator(&tree.root, kProjectKindAll)),
              (std::vector<std::string>{"", "Files", "A", "x", "x1", "zempty", "f1",
                                        "Presentation Pages", "Sites", "s1"}));
    // Folders are entered whatever the mask.
    EXPECT_EQ(collect(CProjectItemIterator(&tree.root, kProjectKindSnippet)),
              (std::vector<std::string>{"x1", "f1", "s1"}));
    // Not bounded by the root: the later standard folders follow.
    EXPECT_EQ(collect(CProjectItemIterator(tree.files, kProjectKindSnippet)),
              (std::vector<std::string>{"x1", "f1", "s1"}));
    EXPECT_EQ(collect(CProjectItemIterator(nullptr, kProjectKindAll)), std::vector<std::string>{});
}

// ---- Documents --------------------------------------------------------------------------------

// Documents over real models read from the example files, as the shell's documents hold them.
class CDocumentDouble : public CProjectDocumentAccess {
public:
    void GetOpenActionDocuments(CList<CDocument*, CDocument*>& documents) override {
        for (CDocument* document : open)
            documents.AddTail(document);
    }
    // Returns null when the file cannot be opened or its model cannot be loaded, which is how the
    // tests get a failing load. The unique_ptr frees the half-made model on those ways out.
    CDocument* CreateDocument(BOOL classFile, const CString& path) override {
        auto model = std::make_unique<TZeltaFile>(classFile ? TZeltaFile::kKindClass
                                                            : TZeltaFile::kKindApplication);
        TDataFile in;
        CText name(static_cast<const char*>(path));
        if (in.Open(&name, TDiskFile::kModeReadAll) != kStorageOk)
            return nullptr;
        in.SetName(name);
        TQuerySpecificationServer factory;
        const uint16_t status = model->Load(&in, &factory, nullptr, false, true);
        // Closed before the status is looked at, so the file does not stay open after a failed
        // load.
        in.Close();
        if (status != kStorageOk)
            return nullptr;
        // Made only once the model has loaded, so no failure path has a document to clean up. The
        // FALSE below keeps the path off the recent file list.
        auto* document = new CDocument;
        document->SetPathName(path, FALSE);
        // The map owns the model from here, while the document is a bare pointer that
        // DeleteDocument must end.
        models[document] = std::move(model);
        return document;
    }
    TZeltaFile* GetModel(CDocument* document) override {
        auto it = models.find(document);
        return it == models.end() ? nullptr : it->second.get();
    }
    CString GetPathName(CDocument* document) override { return document->GetPathName(); }
    CString GetTitle(CDocument* document) override { return document->GetTitle(); }
    BOOL IsModified(CDocument* document) override { return document->IsModified(); }
    // Nothing is written to disk, so the example files stay unchanged. The call is noted and the
    // modified flag cleared, as after a real save.
    BOOL SaveDocument(CDocument* document) override {
        saved.push_back(document);
        document->SetModifiedFlag(FALSE);
        return TRUE;
    }
    // The model goes with its document, so a TZeltaFile pointer got from GetModel is dangling
    // after this call.
    void DeleteDocument(CDocument* document) override {
        models.erase(document);
        ++deleted;
        delete document;
    }
    void SetModifiedAndRefresh(CDocument* document, BOOL modified) override {
        document->SetModifiedFlag(modified);
    }

    // The documents that items are told are open in editors. The list does not own them.
    std::vector<CDocument*> open;
    std::map<CDocument*, std::unique_ptr<TZeltaFile>> models;
    // May hold documents that have been deleted since, so the entries are good for comparing
    // addresses only.
    std::vector<CDocument*> saved;
    int deleted = 0;
};

class ProjectItemDocument : public ::testing::Test {
protected:
    // The access is set for the whole program, not per item, so each test installs its own and
    // TearDown takes it away before the fixture is destroyed.
    void SetUp() override { SetProjectDocumentAccess(&access); }
    void TearDown() override {
        SetProjectDocumentAccess(nullptr);
        // Only the editors' documents are deleted here. A document that an item created for itself
        // is the item's to give back.
        for (CDocument* document : editorDocuments)
            access.DeleteDocument(document);
    }
    static CString Example(const char* name) {
        return CString((corvane::test::RepositoryFolder() + "/examples/" + name).c_str());
    }
    // A document open in an editor: the document manager's, not the item's.
    CDocument* OpenInEditor(const CString& path, BOOL classFile) {
        CDocument* document = access.CreateDocument(classFile, path);
        EXPECT_NE(document, nullptr);
        // Two lists for two purposes: open makes the document visible to the items, and
        // editorDocuments remembers it for TearDown.
        access.open.push_back(document);
        editorDocuments.push_back(document);
        return document;
    }

    CDocumentDouble access;
    std::vector<CDocument*> editorDocuments;
};

TEST_F(ProjectItemDocument, AnOpenEditorsModelIsFoundAndNotOwned) {
    const CString path = Example("every_action.zaf");
    CProjectItemFolder files(nullptr, 0);
    auto* item = static_cast<CProjectItemZAF*>(files.AddFile("every_action.zaf", path, 0, 0));
    ASSERT_NE(item, nullptr);
    // FALSE means look but do not create: no editor has the file open yet, so there is no
    // document.
    EXPECT_EQ(item->GetDocument(FALSE), nullptr);

    CDocument* editor = OpenInEditor(path, FALSE);
    // The item finds the document by its path and hands out the editor's very model, not a second
    // one loaded from the file.
    TZeltaFile* model = item->GetDocument(FALSE);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, access.GetModel(editor));
    EXPECT_EQ(item->GetCurrentDocument(), editor);
    EXPECT_FALSE(item->OwnsDocument());
    // The search goes by the model an item currently holds. After ReleaseDocument the item holds
    // none and is no longer found, though the editor still has the document open.
    EXPECT_EQ(files.FindAppFileItemByDocument(model, FALSE), item);
    item->ReleaseDocument();
    EXPECT_EQ(access.deleted, 0);
    EXPECT_EQ(files.FindAppFileItemByDocument(model, FALSE), nullptr);
}

TEST_F(ProjectItemDocument, UntitledDocumentsMatchApplicationFilesByTheirBareTitle) {
    CProjectItemZAF app(nullptr, 0);
    app.m_strPath = "Untitled1";
    CProjectItemZCF cls(nullptr, 0);
    cls.m_strPath = "Untitled1";
    // The example file only supplies a real model. Clearing the path and setting a title then
    // turns it into a document that was never saved.
    CDocument* untitled = OpenInEditor(Example("every_action.zaf"), FALSE);
    untitled->ClearPathName();
    // The title carries a trailing " * ", which has to be left out for it to match the bare
    // Untitled1.
    untitled->SetTitle("Untitled1 * ");
    EXPECT_EQ(app.GetDocument(FALSE), access.GetModel(untitled));
    // The same text in a class file item finds nothing: matching by title is for application
    // files.
    EXPECT_EQ(cls.GetDocument(FALSE), nullptr);
    // Paths compare with case.
    CProjectItemZAF other(nullptr, 0);
    // Differs from the document opened next only in its case, which is enough to keep them apart.
    other.m_strPath = Example("EVERY_ACTION.zaf");
    OpenInEditor(Example("every_action.zaf"), FALSE);
    EXPECT_EQ(other.GetDocument(FALSE), nullptr);
}

TEST_F(ProjectItemDocument, CreatedDocumentsBelongToTheItem) {
    CProjectItemZCF cls(nullptr, 0);
    cls.m_strPath = Example("two_classes.zcf");
    // No editor has the file open, so the item has a document created and owns it.
    EXPECT_TRUE(cls.LoadDocument());
    EXPECT_TRUE(cls.OwnsDocument());
    CDocument* own = cls.GetCurrentDocument();
    EXPECT_EQ(access.GetModel(own)->GetKind(), TZeltaFile::kKindClass);

    // Once the file opens in an editor, a modified own document is saved and let go.
    own->SetModifiedFlag(TRUE);
    CDocument* editor = OpenInEditor(cls.m_strPath, TRUE);
    // This lookup does the switch: the item finds the editor's document, saves its own because it
    // was modified, has it deleted and takes up the other. From here own is dangling and is only
    // compared as an address.
    EXPECT_EQ(cls.GetDocument(FALSE), access.GetModel(editor));
    EXPECT_EQ(access.saved, std::vector<CDocument*>{own});
    EXPECT_EQ(access.deleted, 1);
    EXPECT_FALSE(cls.OwnsDocument());
    // The editor's document is saved only when modified.
    EXPECT_TRUE(cls.SaveDocument());
    EXPECT_EQ(access.saved.size(), 1u);

    CProjectItemZAF broken(nullptr, 0);
    broken.m_strPath = Example("no_such_file.zaf");
    // The access answers null for a file that does not exist, so the load fails and there is no
    // document to save either.
    EXPECT_FALSE(broken.LoadDocument());
    EXPECT_FALSE(broken.SaveDocument());

    {
        // The inner block ends the item's life before the count is checked. TRUE lets GetDocument
        // create the document that is missing.
        CProjectItemZAF app(nullptr, 0);
        app.m_strPath = Example("every_action.zaf");
        EXPECT_NE(app.GetDocument(TRUE), nullptr);
        app.SetModified(TRUE);
        EXPECT_TRUE(app.GetCurrentDocument()->IsModified());
    }
    // The item's own document went with it.
    EXPECT_EQ(access.deleted, 2);

    // Without a document access even a request to create gives null.
    SetProjectDocumentAccess(nullptr);
    CProjectItemZAF none(nullptr, 0);
    none.m_strPath = Example("every_action.zaf");
    EXPECT_EQ(none.GetDocument(TRUE), nullptr);
}

// ---- Objects ----------------------------------------------------------------------------------

TEST(ProjectItemObject, TypesLoadOnlyWithAnIdentity) {
    CProjectItemObject object(nullptr, 0);
    // Set to a known text so that a message written by LoadType can be told apart from it.
    CString error = "old";
    // With no identity set, the load fails without making a meta object, and so there is nothing
    // to unload.
    EXPECT_FALSE(object.LoadType(error));
    EXPECT_EQ(object.GetMetaObject(), nullptr);
    EXPECT_FALSE(object.UnloadType());
    object.m_strIdentity = "nosuchhandler://Thing";
    EXPECT_FALSE(object.LoadType(error));
    // A failed load can still leave a meta object behind, so whether the type loaded must be read
    // from the result of LoadType, not from this pointer.
    EXPECT_NE(object.GetMetaObject(), nullptr);
    EXPECT_NE(error, "old");
}

// ---- Icons ------------------------------------------------------------------------------------

class ProjectItemIcon : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The program's one application object: the window tests beside these need a
        // QApplication, which cannot be made once another application object exists.
        corvane::test::GuiApp();
        InstallProjectIconOperations();
    }
    // The caller owns the new icon until it hands it to an item with SetImage or SetLargeIcon.
    static HICON MakeIcon() {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return corvane::win::IconFromImage(image);
    }
    // A destroyed icon's handle no longer leads to an image, so a null image means that it is
    // gone.
    static bool Alive(HICON icon) { return !corvane::win::IconOf(icon).isNull(); }
};

TEST_F(ProjectItemIcon, PictureNumbersAreNeverDestroyedAsIcons) {
    HICON live = MakeIcon();
    ASSERT_TRUE(Alive(live));
    {
        // A standard folder's picture number that happens to equal a live icon's value.
        CProjectItemFolder folder(nullptr, 0x80000001);
        // The cast to int picks the picture number form of CProjectItemImage, so the item must not
        // take the value for a handle, neither in GetIcon nor when it is destroyed at the end of
        // the block.
        folder.SetImage(CProjectItemImage(int(reinterpret_cast<UINT_PTR>(live))));
        EXPECT_FALSE(folder.HasIconImage());
        EXPECT_EQ(folder.GetIcon(), nullptr);
    }
    EXPECT_TRUE(Alive(live));
    {
        CProjectItemObject object(nullptr, 0);
        // Passing a handle gives the icon to the item, which destroys it at the end of this block.
        // While the item holds an icon, its picture number reads as 0.
        object.SetImage(live);
        EXPECT_EQ(object.GetIcon(), live);
        EXPECT_EQ(object.GetImageNumber(), 0);
    }
    EXPECT_FALSE(Alive(live));
}

TEST_F(ProjectItemIcon, CopiedIconsAreDestroyedOnce) {
    HICON small = MakeIcon();
    HICON large = MakeIcon();
    // Held by a pointer so that the source can be destroyed in the middle of the test, while the
    // copy lives on.
    auto source = std::make_unique<CProjectItemObject>(nullptr, 0);
    source->SetImage(small);
    source->SetLargeIcon(large);
    CProjectItemObject copy(nullptr, 0);
    copy.CopyImagesFrom(*source);
    ASSERT_NE(copy.GetIcon(), nullptr);
    // The copy has handles of its own. If it shared them, both items would destroy the same icon,
    // and the copy would be left with dead handles after the reset below.
    EXPECT_NE(copy.GetIcon(), small);
    EXPECT_NE(copy.GetLargeIcon(), large);
    source.reset();
    EXPECT_FALSE(Alive(small));
    EXPECT_FALSE(Alive(large));
    EXPECT_TRUE(Alive(copy.GetIcon()));
    EXPECT_TRUE(Alive(copy.GetLargeIcon()));

    // Picture numbers copy as numbers; replacing an icon frees the old one.
    CProjectItemFolder folder(nullptr, 0);
    folder.SetImage(7);
    CProjectItemObject numbered(nullptr, 0);
    numbered.SetImage(MakeIcon());
    // The handle is kept aside because the item will not give it out any more once the number has
    // replaced it.
    HICON replaced = numbered.GetIcon();
    numbered.CopyImagesFrom(folder);
    EXPECT_FALSE(Alive(replaced));
    EXPECT_EQ(numbered.GetImageNumber(), 7);
    EXPECT_FALSE(numbered.HasIconImage());
}

}  // namespace
}  // namespace project_item_test
