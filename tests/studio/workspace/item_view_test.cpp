// The item view base over the application's object container and real project items: its
// pictures (the strip, the document picture, ghosted copies, file types by MIME type), where
// items go in the tree, objects populated as they are inserted, the selection broadcast, the
// drag answers, finding items and folder pictures.

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "model/source_specification.h"
#include "platform/afx/menu.h"
#include "platform/win32/message_box.h"
#include "studio/workspace/item_view_fixture.h"
#include "studio/workspace/project_dependencies.h"
#include "support/corvane_home.h"

namespace {

using itemviewtest::ItemViewFixture;
using itemviewtest::Picture;
using itemviewtest::TestItemView;

// A window that hears the selection broadcast: the names of the items it was given, and
// whether the tree already had the focus when it heard it.
class SelectionListener : public CWnd {
public:
    // Copies the names out while the message is being handled, so the later checks need neither
    // the list nor the items behind it. Other messages go on to the base window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The broadcast message is shared by several kinds of news told apart by wParam, so both
        // must match before lParam may be read as an item list.
        if (message == BroadcastMessage && wParam == kBroadcastProjectSelectionChanged) {
            std::vector<std::string> names;
            const auto* list = reinterpret_cast<const CProjectItemList*>(lParam);
            for (POSITION pos = list->GetHeadPosition(); pos != nullptr;)
                names.emplace_back(list->GetNext(pos)->m_strName.GetString());
            heard.push_back(names);
            // Pushed together with the names, so entry n of both vectors describes the same
            // broadcast.
            focusInTreeWhenHeard.push_back(::GetFocus() == treeWindow);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Has to be set before the first selection; while it is null, a moment when no window has the
    // focus would be recorded as focus in the tree.
    HWND treeWindow = nullptr;
    std::vector<std::vector<std::string>> heard;
    std::vector<bool> focusInTreeWhenHeard;
};

// A window that takes dropped tree items: the kinds of the nodes it was sent.
class ItemNodeDropTarget : public CWnd {
public:
    // Records the kinds in the order the list carries them and answers 1, which the drag test
    // expects back from the view as the result of the drop.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ITEMVIEW_DROPNODES) {
            const auto* list = reinterpret_cast<const CItemViewNodeList*>(lParam);
            for (POSITION pos = list->GetHeadPosition(); pos != nullptr;)
                kinds.push_back(list->GetNext(pos)->kind);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> kinds;
};

class ItemViewTest : public ItemViewFixture {};

// Treats the image list as two halves: the fixed pictures at 0 to kItemImageFixedCount - 1, and
// one ghost for each of them behind.
TEST_F(ItemViewTest, ImageListHoldsTheStripTheDocumentPictureAndAGhostOfEach) {
    TestItemView& view = MakeView();
    CImageList& images = view.imageList;
    ASSERT_EQ(images.GetImageCount(), 2 * kItemImageFixedCount);
    // Holds each picture's raw pixel bytes, so two indexes that show the same picture collapse
    // into one entry and the size of the set tells how many differ.
    std::set<std::string> distinct;
    for (int i = 0; i < kItemImageFixedCount; ++i) {
        const QImage picture = Picture(images, i);
        ASSERT_EQ(picture.size(), QSize(16, 16));
        distinct.insert(
            std::string(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
        const int ghost = view.GetGhostImage(i);
        // A ghost index inside the fixed range would mean that an ordinary picture is handed out
        // as the ghost.
        ASSERT_GE(ghost, kItemImageFixedCount) << i;
        EXPECT_NE(Picture(images, ghost), picture) << "ghost of " << i;
    }
    // The folder pictures 2 and 10 are the same closed folder; every other picture differs.
    EXPECT_EQ(distinct.size(), size_t(kItemImageFixedCount - 1));
    EXPECT_EQ(Picture(images, kItemImageFolder), Picture(images, kItemImageFolderClosed));
    EXPECT_NE(Picture(images, kItemImageDocument), Picture(images, kItemImageUnknown));
}

// Counts lookups as well as comparing indexes: equal indexes alone would not show whether the
// second file of a type was looked up again.
TEST_F(ItemViewTest, FileTypePicturesAreLookedUpOncePerLowerCaseExtension) {
    const std::string dir = corvane::test::MakeTempDir("itemview");
    CProjectItemFolder project(nullptr, 0);
    // Writes a real one-byte file and adds it to the folder under the same name, so each item
    // points at a file that exists.
    auto addFile = [&](const char* name) {
        std::ofstream(dir + "/" + name) << "x";
        return project.AddFile(name, (dir + "/" + name).c_str(), 0, 0);
    };
    CProjectItem* upper = addFile("Notes.TXT");
    CProjectItem* lower = addFile("more.txt");
    CProjectItem* page = addFile("photo.png");
    CProjectItem* program = addFile("setup.exe");
    CProjectItem* bare = addFile("README");
    ASSERT_TRUE(upper && lower && page && program && bare);
    TestItemView& view = MakeView();

    // The first file with an extension causes the first lookup, and its picture has to land behind
    // the fixed pictures and their ghosts.
    const int text = view.GetItemImage(upper);
    EXPECT_GE(text, 2 * kItemImageFixedCount);
    EXPECT_EQ(view.GetFileTypeLookupCount(), 1);
    // "TXT" and "txt" are one type: the second file gets the same index and the lookup count stays
    // at 1.
    EXPECT_EQ(view.GetItemImage(lower), text);
    EXPECT_EQ(view.GetFileTypeLookupCount(), 1);
    // The icon and its ghost went in once.
    const int count = view.imageList.GetImageCount();
    // The count was read before the ghost is asked for, so the ghost must already be in the list,
    // as its last picture.
    EXPECT_EQ(view.GetGhostImage(text), count - 1);

    // The item is photo.png, a second extension, so this takes one more lookup and must give a
    // picture unlike the text file's.
    const int html = view.GetItemImage(page);
    EXPECT_EQ(view.GetFileTypeLookupCount(), 2);
    EXPECT_NE(Picture(view.imageList, html), Picture(view.imageList, text));
    // A program takes its type's picture like any other file; nothing is run.
    EXPECT_GT(view.GetItemImage(program), html);
    EXPECT_EQ(view.GetFileTypeLookupCount(), 3);
    // No extension, no lookup: the generic picture.
    EXPECT_EQ(view.GetItemImage(bare), kItemImageUnknown);
    // README leaves the count at the 3 reached by txt, png and exe.
    EXPECT_EQ(view.GetFileTypeLookupCount(), 3);
}

// Drawing asks for the item's picture again and again; if each request added the icon, the image
// list would grow with every repaint.
TEST_F(ItemViewTest, AnItemsOwnIconIsAddedOnceHoweverOftenItIsDrawn) {
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(200, 0, 0));
    CProjectItemObject* cart = AddClass("Cart");
    cart->SetImage(corvane::win::IconFromImage(red));
    TestItemView& view = MakeView();
    const int first = view.GetItemImage(cart);
    // Read after the first request, so it already includes whatever that request added; the five
    // requests that follow may not change it.
    const int count = view.imageList.GetImageCount();
    // Nothing else was added to this view's list before, so the icon takes the first index behind
    // the fixed pictures and their ghosts.
    EXPECT_EQ(first, 2 * kItemImageFixedCount);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view.GetItemImage(cart), first);
    EXPECT_EQ(view.imageList.GetImageCount(), count);
    // A pixel from the middle shows that the index really leads to the red icon and not to some
    // neighbour in the list.
    EXPECT_EQ(Picture(view.imageList, first).pixelColor(8, 8), QColor(200, 0, 0));
    // Unresolved, the same item shows the icon's ghost.
    cart->SetFlags(kProjectItemUnresolved, TRUE);
    // The flag is set after the icon was added, so the choice between icon and ghost has to be
    // made at each request, not once when the icon goes in.
    EXPECT_EQ(view.GetItemImage(cart), view.GetGhostImage(first));
}

TEST_F(ItemViewTest, PicturesOfTheItemKinds) {
    CProjectItemFolder project(nullptr, 0);
    CProjectItemFolder* plain = project.AddFolder("Plain", 0, 0, TRUE);
    // The third argument gives this folder a picture of its own; the plain folder passes 0 there
    // and falls back to the general folder picture.
    CProjectItemFolder* special = project.AddFolder("Pages", 0, kItemImagePagesFolder, TRUE);
    CProjectItemObject* object = AddClass("Cart");
    CProjectItemObject* missing = AddClass("Nowhere");
    // Setting the flag by hand is enough here, as the picture depends on the flag and no attempt
    // to resolve the object is needed.
    missing->SetFlags(kProjectItemUnresolved, TRUE);
    CProjectItemDataSource source(nullptr, 0);
    source.SetKindAndName(kSourceODBC, "Sales");
    CProjectItemDataSource undefined(nullptr, kProjectItemUnresolved);
    undefined.SetKindAndName(kSourceODBC, "Gone");
    TestItemView& view = MakeView();
    struct Case {
        CProjectItem* item;
        int image;
    };
    // Resolved and unresolved items stand in pairs, so the table shows that the flag swaps a
    // picture for its own ghost and not for one common picture.
    const Case cases[] = {
        {nullptr, kItemImageUnknown},
        {plain, kItemImageFolder},
        {special, kItemImagePagesFolder},
        {object, kItemImageObject},
        {missing, view.GetGhostImage(kItemImageObject)},
        {&source, kItemImageDataSource},
        {&undefined, view.GetGhostImage(kItemImageDataSource)},
    };
    // The name is read only for an item that exists, because the first row passes null.
    for (const Case& c : cases)
        EXPECT_EQ(view.GetItemImage(c.item), c.image) << (c.item ? c.item->m_strName : "null");
}

// Inserts the folders out of order on purpose, so that a view which simply appended each item
// would fail.
TEST_F(ItemViewTest, ItemsGoWhereTheyStandInTheirFolderAndObjectsInNameOrder) {
    CProjectItemFolder* group = container->GetRoot()->AddFolder("Group", 0, 0, TRUE);
    // The order of these three calls is the order in the folder's list, which the tree has to
    // reproduce.
    CProjectItemFolder* first = group->AddFolder("First", 0, 0, TRUE);
    CProjectItemFolder* second = group->AddFolder("Second", 0, 0, TRUE);
    CProjectItemFolder* third = group->AddFolder("Third", 0, 0, TRUE);
    CProjectItemFolder stray(nullptr, 0);
    stray.m_strName = "Stray";
    stray.m_pParent = group;  // names the folder but is not in its list
    TestItemView& view = MakeView();
    const HTREEITEM hGroup = view.InsertItem(nullptr, group);
    ASSERT_NE(hGroup, nullptr);
    // The second first: its previous sibling is not shown, so it goes last; the first then
    // goes in front, the third after the second, the stray last.
    view.InsertItem(hGroup, second);
    // First has no sibling before it in the folder, so it goes to the front although Second is
    // already shown.
    view.InsertItem(hGroup, first);
    // The folder's list gives no position for this one, so it goes to the end instead of being
    // refused.
    view.InsertItem(hGroup, &stray);
    // Goes in after Second and so ahead of Stray, which was last until now: First, Second, Third,
    // Stray.
    view.InsertItem(hGroup, third);
    EXPECT_EQ(Children(view, hGroup),
              (std::vector<std::string>{"First", "Second", "Third", "Stray"}));

    // Zed is added to the folder and to the tree before Alpha, so only ordering by name can put
    // Alpha in front.
    CProjectItemObject* zed = AddObject(group, "Zed", itemviewtest::ExampleIdentity("Cart"));
    CProjectItemObject* alpha =
        AddObject(group, "Alpha", itemviewtest::ExampleIdentity("Customer"));
    view.InsertItem(hGroup, zed);
    view.InsertItem(hGroup, alpha);
    const std::vector<std::string> all = Children(view, hGroup);
    EXPECT_EQ(all.front(), "Alpha");
    // Needed for the comparison below: if Zed were missing, its search would give end(), and Alpha
    // would still count as standing before it.
    EXPECT_NE(std::find(all.begin(), all.end(), "Zed"), all.end());
    EXPECT_LT(std::find(all.begin(), all.end(), "Alpha"), std::find(all.begin(), all.end(), "Zed"));

    // Under an item that is not a folder nothing goes, unless the check is skipped.
    const HTREEITEM hZed = view.FindItem(zed);
    EXPECT_EQ(view.InsertItem(hZed, third), nullptr);
}

// Follows one object down through its method to the parameters and checks text, picture and node
// data at each level.
TEST_F(ItemViewTest, AnObjectIsInsertedCollapsedWithItsMembersAlreadyBuilt) {
    CProjectItemObject* customer = AddClass("Customer");
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    const HTREEITEM hFolder = view.FindItem(handlerFolder);
    const HTREEITEM hCustomer = view.FindItem(customer);
    ASSERT_NE(hCustomer, nullptr);
    EXPECT_EQ(Tree(view).GetParentItem(hCustomer), hFolder);
    // The children exist at this point, so the collapsed state comes from how the object was
    // inserted and not from a lack of members.
    EXPECT_FALSE(Expanded(view, hCustomer));
    EXPECT_EQ(Image(view, hCustomer), kItemImageObject);
    EXPECT_EQ(Children(view, hCustomer),
              (std::vector<std::string>{"Greet [_ANY]", "History [_ARR]"}));
    const HTREEITEM hGreet = Child(view, hCustomer, "Greet [_ANY]");
    EXPECT_EQ(view.GetNodeKind(hGreet), kItemNodeMethod);
    // A member node leads back to the project item it belongs to, so code holding only a tree
    // handle can still reach the object.
    EXPECT_EQ(view.GetItemObject(hGreet), customer);
    EXPECT_EQ(Image(view, hGreet), kItemImageMethod);
    EXPECT_EQ(Children(view, hGreet), (std::vector<std::string>{"name [_STR]", "visits [_ANY]"}));
    const HTREEITEM hName = Tree(view).GetChildItem(hGreet);
    const HTREEITEM hVisits = Tree(view).GetNextSiblingItem(hName);
    EXPECT_EQ(Image(view, hName), kItemImageParamIn);
    EXPECT_EQ(Image(view, hVisits), kItemImageParamInOut);
    const CItemViewNode* visits = view.GetNode(hVisits);
    ASSERT_NE(visits, nullptr);
    EXPECT_EQ(visits->kind, kItemNodeParameter);
    // The parameter's position counted from 0: name has 0 and visits has 1. The node's name is
    // that of the method, Greet, while the parameter's own name shows only in the tree text.
    EXPECT_EQ(visits->extra, DWORD(1));
    EXPECT_STREQ(visits->name.GetNarrow(), "Greet");
    EXPECT_EQ(view.GetNodeKind(hFolder), kItemNodeProjectItem);
    EXPECT_TRUE(view.IsFolderItem(hFolder));
    EXPECT_FALSE(view.IsFolderItem(hCustomer));
}

TEST_F(ItemViewTest, AnUnresolvedObjectShowsItsPlaceholderAndAsksOnceToBeResolved) {
    CProjectItemObject* missing = AddClass("Nowhere");
    // The class does not exist, so resolving answers 1 and leaves the unresolved flag set, which
    // the rest of the test builds on.
    ASSERT_EQ(ResolveDependencyItem(missing), 1);
    ASSERT_TRUE(missing->m_dwFlags & kProjectItemUnresolved);
    TestItemView& view = MakeView();
    const HTREEITEM hFolder = view.InsertItem(nullptr, handlerFolder);
    const HTREEITEM hMissing = view.InsertItem(hFolder, missing);
    ASSERT_NE(hMissing, nullptr);
    EXPECT_FALSE(Expanded(view, hMissing));
    EXPECT_EQ(Image(view, hMissing), view.GetGhostImage(kItemImageObject));
    EXPECT_EQ(Children(view, hMissing), (std::vector<std::string>{"Object Unavailable"}));
    const HTREEITEM hPlaceholder = Tree(view).GetChildItem(hMissing);
    // The placeholder is the one kind of entry here without a node, so code that walks the tree
    // must expect null from GetNode.
    EXPECT_EQ(view.GetNode(hPlaceholder), nullptr);
    EXPECT_EQ(Image(view, hPlaceholder), kItemImagePlaceholder);
    // Exactly one request: a second question would be a window nobody expected.
    corvane::modal::ExpectMessageBox("could not be located", IDNO);
    // Inserting the object only posted the request; it is delivered here, which is why the
    // expected question has to be announced first.
    corvane::win::PumpMessages();
    EXPECT_EQ(corvane::modal::PendingExpectations(), size_t(0));
}

TEST_F(ItemViewTest, ARequestForAnObjectThatLeftTheViewIsDropped) {
    CProjectItemObject* missing = AddClass("Nowhere", kProjectItemUnresolved);
    TestItemView& view = MakeView();
    // Both inserts in one step: the folder's new handle is the parent for the object, whose
    // insertion posts the request.
    const HTREEITEM hMissing = view.InsertItem(view.InsertItem(nullptr, handlerFolder), missing);
    ASSERT_NE(hMissing, nullptr);
    // The posted request outlives the item: delivered now, it must not reach the freed item
    // (an unexpected question would fail the test).
    view.GetTree().DeleteItem(hMissing);
    handlerFolder->RemoveChild(missing, TRUE);
    // No question is announced before this, so the request has to end without one.
    corvane::win::PumpMessages();
}

// Selects a folder, an object, a method and a second object one after another, and compares what
// the listener was told after each step.
TEST_F(ItemViewTest, SelectionIsBroadcastWithItsObjectsOnlyBeforeTheTreeTakesTheFocus) {
    CProjectItemObject* cart = AddClass("Cart");
    CProjectItemObject* customer = AddClass("Customer");
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    SelectionListener listener;
    ASSERT_TRUE(
        listener.CreateEx(0, nullptr, "Listener", WS_CHILD, 0, 0, 10, 10, host.m_hWnd, nullptr));
    listener.treeWindow = Tree(view).GetSafeHwnd();
    app->GetBroadcast().Register(&listener, kBroadcastProjectSelectionChanged);
    corvane::win::MessageSpy spy(listener.m_hWnd);
    // Puts the focus outside the tree first; otherwise the check that the first broadcast came
    // before the focus moved would mean nothing.
    host.SetFocus();

    CCheckTreeCtrl& tree = view.GetTree();
    const HTREEITEM hFolder = view.FindItem(handlerFolder);
    // Exclusive, so the folder is the whole selection. It is no object, so the broadcast goes out
    // with an empty list.
    tree.SelectItem(hFolder, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_NOTIFY);
    tree.SelectItem(view.FindItem(cart), TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_NOTIFY);
    const HTREEITEM hGreet = Child(view, view.FindItem(customer), "Greet [_ANY]");
    // A method is not a project item: the broadcast is sent all the same, and its list stays at
    // Cart alone.
    tree.SelectItem(hGreet, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_NOTIFY);
    tree.SelectItem(view.FindItem(customer), TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_NOTIFY);

    ASSERT_EQ(listener.heard.size(), size_t(4));
    EXPECT_EQ(listener.heard[0], std::vector<std::string>{});
    EXPECT_EQ(listener.heard[1], std::vector<std::string>{"Cart"});
    EXPECT_EQ(listener.heard[2], std::vector<std::string>{"Cart"});
    EXPECT_EQ(listener.heard[3], (std::vector<std::string>{"Cart", "Customer"}));
    EXPECT_FALSE(listener.focusInTreeWhenHeard[0]);
    EXPECT_EQ(::GetFocus(), tree.GetSafeHwnd());
    // One broadcast for each of the four selections, so none was sent twice.
    EXPECT_EQ(spy.Count(BroadcastMessage), 4);

    CProjectItemList objects;
    EXPECT_EQ(view.GetSelectedItems(objects, kProjectKindObject), 2);
    CProjectItemList everything;
    // Four tree items are selected but only three are project items, the folder and the two
    // objects; Greet adds nothing to the list.
    EXPECT_EQ(view.GetSelectedItems(everything, kProjectKindAll), 3);
    EXPECT_EQ(everything.GetHead(), handlerFolder);
}

TEST_F(ItemViewTest, DragAnswersTellTheKindsOfTheSelectionAndDropsCarryTheNodes) {
    CProjectItemObject* customer = AddClass("Customer");
    CProjectItemObject* missing = AddClass("Nowhere", kProjectItemUnresolved);
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    CCheckTreeCtrl& tree = view.GetTree();
    const HTREEITEM hCustomer = view.FindItem(customer);
    const HTREEITEM hGreet = Child(view, hCustomer, "Greet [_ANY]");
    const HTREEITEM hName = tree.GetChildItem(hGreet);
    const HTREEITEM hPlaceholder = tree.GetChildItem(view.FindItem(missing));
    // Starts each case from an empty selection and returns the view's answer about it, a
    // combination of kItemDrag bits. No caret or notify flag is given, as only the selection
    // matters.
    auto select = [&](std::vector<HTREEITEM> items) {
        tree.ClearSelection();
        for (HTREEITEM h : items)
            tree.SelectItem(h, TVXSEL_SELECT);
        return view.SendMessage(WM_DRAGDROP_GETDATA);
    };
    EXPECT_EQ(select({}), kItemDragOther);
    // The bits of the kinds are joined, so a mixed selection answers with both, whichever item was
    // selected first.
    EXPECT_EQ(select({hGreet, hCustomer}), kItemDragMethod | kItemDragObject);
    EXPECT_EQ(select({hGreet}), kItemDragMethod);
    EXPECT_EQ(select({hName}), kItemDragOther);
    EXPECT_EQ(select({hPlaceholder}), kItemDragOther);
    EXPECT_EQ(select({hName, hCustomer}), kItemDragOther | kItemDragObject);

    ItemNodeDropTarget target;
    ASSERT_TRUE(
        target.CreateEx(0, nullptr, "Target", WS_CHILD, 0, 0, 10, 10, host.m_hWnd, nullptr));
    // The placeholder has no node to send, so three selected items arrive as two: the object and
    // the parameter.
    select({hCustomer, hPlaceholder, hName});
    EXPECT_EQ(view.SendMessage(WM_DRAGDROP_DROP, 0, reinterpret_cast<LPARAM>(target.m_hWnd)), 1);
    EXPECT_EQ(target.kinds, (std::vector<int>{kItemNodeProjectItem, kItemNodeParameter}));
    tree.ClearSelection();
    // Filling the tree with the unresolved object posted its request, which is answered here by
    // the test itself.
    corvane::modal::ExpectMessageBox("could not be located", IDNO);
    corvane::win::PumpMessages();
}

// Finding goes by what an item stands for and not by its address, so separate item objects can
// lead to the same tree entry.
TEST_F(ItemViewTest, FindingItemsByThemselvesByIdentityAndWithExclusions) {
    CProjectItemFolder* group = container->GetRoot()->AddFolder("Group", 0, 0, TRUE);
    CProjectItemObject* cart = AddObject(group, "Cart", itemviewtest::ExampleIdentity("Cart"));
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    const HTREEITEM hGroup = view.FindItem(group);
    const HTREEITEM hCart = view.FindItem(cart);
    ASSERT_NE(hGroup, nullptr);
    ASSERT_NE(hCart, nullptr);
    // Another item of the same object (identity compared without case) is the same entry.
    CProjectItemObject twin(nullptr, 0);
    // Stands in no folder and no tree, and shares only the identity with Cart, written here as
    // CART.
    twin.m_strIdentity = CString(itemviewtest::ExampleIdentity("CART").c_str());
    EXPECT_EQ(view.FindItem(&twin), hCart);
    // Two items of one data source are one entry too.
    CProjectItemDataSource source(group, 0);
    // Kind and name of the source make the match: the second source below never gets an m_strName
    // and is found all the same.
    source.SetKindAndName(kSourceODBC, "Sales");
    source.m_strName = "Sales";
    const HTREEITEM hSource = view.InsertItem(hGroup, &source);
    CProjectItemDataSource again(nullptr, 0);
    again.SetKindAndName(kSourceODBC, "Sales");
    EXPECT_EQ(view.FindItem(&again), hSource);
    // Scope: not among the first level without recursion; excluded when asked.
    EXPECT_EQ(view.FindItem(group, nullptr, FALSE), hGroup);
    // Cart stands one level down, inside Group, so a search of the first level alone must miss it.
    EXPECT_EQ(view.FindItem(cart, nullptr, FALSE), nullptr);
    EXPECT_EQ(view.FindItem(group, view.FindItem(handlerFolder), TRUE), nullptr);
    EXPECT_EQ(view.FindItem(cart, hGroup, FALSE), hCart);
    CTreeItemList exclude;
    exclude.AddTail(hCart);
    // The search runs over the whole tree, but the only match is on the exclusion list, so nothing
    // is left to return.
    EXPECT_EQ(view.FindItem(&twin, nullptr, TRUE, &exclude), nullptr);
    // A deleted tree item is found no more.
    view.GetTree().DeleteItem(hGroup);
    // Deleting the folder's entry takes the entries below it along; a stale one would make
    // FindItem return a handle that is no longer valid.
    EXPECT_EQ(view.FindItem(group), nullptr);
    EXPECT_EQ(view.FindItem(cart), nullptr);
    EXPECT_NE(view.InsertItem(nullptr, group), nullptr);
}

// The two closed constants show the same picture but tell the path taken: kItemImageFolder after
// insertion, kItemImageFolderClosed after the folder loses its last child.
TEST_F(ItemViewTest, FolderPicturesFollowExpansionAndTheLastChildsDeletion) {
    CProjectItemFolder* group = container->GetRoot()->AddFolder("Group", 0, 0, TRUE);
    CProjectItemFolder* inner = group->AddFolder("Inner", 0, 0, TRUE);
    TestItemView& view = MakeView();
    const HTREEITEM hGroup = view.InsertItem(nullptr, group);
    const HTREEITEM hInner = view.InsertItem(hGroup, inner);
    EXPECT_EQ(Image(view, hGroup), kItemImageFolder);
    view.GetTree().Expand(hGroup, TVE_EXPAND);
    EXPECT_EQ(Image(view, hGroup), kItemImageFolderOpen);
    // The folder is still expanded when its only child goes, so no collapse would change the
    // picture; the deletion itself has to.
    view.GetTree().DeleteItem(hInner);
    EXPECT_EQ(Image(view, hGroup), kItemImageFolderClosed);
}

TEST_F(ItemViewTest, ContextMenuEndsWithProperties) {
    TestItemView& view = MakeView();
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 1, "First");
    view.FillContextMenu(&menu, 0, 0);
    // The entry that was there before, a separator and Properties. The separator is recognised
    // below by its command id of 0.
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(menu.GetMenuItemID(1), 0u);
    EXPECT_EQ(menu.GetMenuItemID(2), ID_VIEW_PROPERTIES);
    CString text;
    menu.GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text, "P&roperties");
}

// The derived tabs make their tree with an empty rectangle: it must follow the view's size.
TEST_F(ItemViewTest, TheTreeCoversTheViewWheneverItIsResized) {
    TestItemView& view = MakeView();
    // One size is taller than the 300 by 200 the view was made with and the other is smaller both
    // ways, so the tree has to follow in both directions.
    for (const CSize size : {CSize(240, 320), CSize(90, 60)}) {
        view.MoveWindow(0, 0, size.cx, size.cy);
        CRect client;
        view.GetClientRect(&client);
        CRect tree;
        view.GetTree().GetWindowRect(&tree);
        // The tree's rectangle comes in screen coordinates and has to be brought into the view's
        // before it can be compared with the client area.
        view.ScreenToClient(&tree);
        EXPECT_EQ(tree, client);
    }
}

}  // namespace
