// Objects expanded into their members in an item view: descriptions of the class-file handler
// over the examples folder and descriptions stored in the container's cache, kept current
// through the container's broadcasts, refreshed, renamed in place, and their help as tool tips.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/win32/message_box.h"
#include "studio/workspace/item_view_fixture.h"

namespace {

using itemviewtest::ItemViewFixture;
using itemviewtest::TestItemView;

// A short way to write a method in a test. As used here, kind 0 is an ordinary method, 1 reads an
// attribute and 2 sets one; parameter direction 0 is in, 1 is out and 2 is both.
struct MethodShape {
    const char* name;
    DWORD kind;
    std::vector<std::pair<const char*, LONG>> params;  // name, direction
    const char* help = "";
};

// Builds objects with known descriptions and reads the tree back as plain lists, so that the tests
// compare names and images instead of walking item handles.
class ObjectMembersTest : public ItemViewFixture {
protected:
    // An object of a class no handler knows, described by the methods given, as the cache
    // holds a description read back from its file.
    CProjectItemObject* DescribedObject(CProjectItemFolder* folder, const char* name,
                                        const std::vector<MethodShape>& methods) {
        const std::string identity = std::string("ZCF://kept.zcf?Class=") + name;
        CProjectItemObject* item = AddObject(folder, name, identity);
        auto* entry = new CObjectCacheEntry(identity.c_str(), name);
        for (const MethodShape& shape : methods) {
            auto* method = new CObjectCacheMethod;
            method->m_strName = shape.name;
            method->m_dwKind = shape.kind;
            method->m_strHelp = shape.help;
            // Positions start again at zero for each method and follow the order of the list; the
            // view shows parameters in this order and GetParameterAt uses it.
            LONG index = 0;
            for (const auto& [param, direction] : shape.params)
                method->m_params.AddTail(
                    new CObjectCacheParam(index++, param, MetaObj::CTypeDesc(), direction));
            entry->m_methods.AddTail(method);
        }
        // The entry is passed to the cache, which keeps it for later GetCacheEntry calls, so it is
        // not deleted here. Tests do this before Fill, since filling reads the members from the
        // cache.
        container->GetCache().UpdateEntry(item, entry);
        return item;
    }
    // The order is deliberately neither alphabetical nor grouped, so sorting and the separate
    // accessor folder both show. Alpha has one parameter of each direction and the only help text;
    // Beta shares the parameter name "a" with it.
    static std::vector<MethodShape> Colours() {
        return {{"Zeta", 0, {}},
                {"GetColour", 1, {}},
                {"Alpha", 0, {{"a", 0}, {"b", 1}, {"c", 2}}, "Mixes the colours"},
                {"SetColour", 2, {{"value", 0}}},
                {"Beta", 0, {{"a", 0}}}};
    }
    // Images of the direct children in tree order, matching the order of Children and Heads.
    std::vector<int> Images(TestItemView& view, HTREEITEM parent) {
        std::vector<int> images;
        for (HTREEITEM h = Tree(view).GetChildItem(parent); h != nullptr;
             h = Tree(view).GetNextSiblingItem(h))
            images.push_back(Image(view, h));
        return images;
    }
    // Cuts a label at its first space, dropping the type that follows a name: "a [type]" gives
    // "a". A label without a space is returned whole, because substr accepts npos as a length.
    // Placeholder texts contain spaces, so tests compare those with Children instead.
    static std::string Head(const std::string& text) { return text.substr(0, text.find(' ')); }
    std::vector<std::string> Heads(TestItemView& view, HTREEITEM parent) {
        std::vector<std::string> heads;
        for (const std::string& text : Children(view, parent))
            heads.push_back(Head(text));
        return heads;
    }
    // Edits the item's label as the user does: the edit box, a new text, Enter.
    bool Rename(TestItemView& view, HTREEITEM item, const char* text,
                std::string* shown = nullptr) {
        // A null edit box means that the label may not be edited. The result of Rename says only
        // whether editing began; a name that is refused afterwards still gives true.
        CEdit* edit = Tree(view).EditLabel(item);
        if (edit == nullptr)
            return false;
        // The text is read before it is overwritten, to see what the edit box offers the user at
        // first.
        if (shown != nullptr) {
            CString current;
            edit->GetWindowText(current);
            *shown = current.GetString();
        }
        edit->SetWindowText(text);
        // FALSE means the edit is not cancelled, so the new text goes through the view's checks
        // during this call, including any message box.
        Tree(view).EndEditLabelNow(FALSE);
        return true;
    }
};

// Members are sorted by name, but parameters keep their declared order, as that order is part of
// the method's signature.
TEST_F(ObjectMembersTest, AttributesFolderComesFirstThenMethodsSortedWithParametersInOrder) {
    CProjectItemObject* paint = DescribedObject(handlerFolder, "Paint", Colours());
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    const HTREEITEM hPaint = view.FindItem(paint);
    // Zeta was stored first and comes last, and both accessors have left the list for the
    // Attributes folder.
    EXPECT_EQ(Heads(view, hPaint),
              (std::vector<std::string>{"Attributes", "Alpha", "Beta", "Zeta"}));
    const HTREEITEM hAttributes = Tree(view).GetChildItem(hPaint);
    EXPECT_EQ(view.GetNodeKind(hAttributes), kItemNodeAttributes);
    EXPECT_EQ(Image(view, hAttributes), kItemImageFolderClosed);
    EXPECT_EQ(Heads(view, hAttributes), (std::vector<std::string>{"GetColour", "SetColour"}));
    EXPECT_EQ(Images(view, hAttributes),
              (std::vector<int>{kItemImageAccessor, kItemImageAccessor}));
    // Accessors belong to the object like every other member.
    EXPECT_EQ(view.GetItemObject(Tree(view).GetChildItem(hAttributes)), paint);
    // Child needs the full label, type included, so it is taken from the list: position 0 is the
    // Attributes folder and 1 is Alpha.
    const HTREEITEM hAlpha = Child(view, hPaint, Children(view, hPaint)[1].c_str());
    EXPECT_EQ(Image(view, hAlpha), kItemImageMethod);
    EXPECT_EQ(Heads(view, hAlpha), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Images(view, hAlpha),
              (std::vector<int>{kItemImageParamIn, kItemImageParamOut, kItemImageParamInOut}));
    // The parameter names are one letter long, so the two characters after the first must be the
    // space and bracket that open the type.
    for (const std::string& text : Children(view, hAlpha))
        EXPECT_EQ(text.substr(1, 2), " [") << text;
    // Opening the folder shows it open.
    Tree(view).Expand(hPaint, TVE_EXPAND);
    // The object was expanded first, so the folder is visible when it opens and its image changes
    // from closed to open.
    Tree(view).Expand(hAttributes, TVE_EXPAND);
    EXPECT_EQ(Image(view, hAttributes), kItemImageFolderOpen);
}

// Three cases look alike but differ: accessors without methods, a description without any member,
// and no description at all. Only the last two get a placeholder.
TEST_F(ObjectMembersTest, PlaceholdersStandInForMissingMembers) {
    CProjectItemObject* accessorsOnly =
        DescribedObject(handlerFolder, "Accessors", {{"GetSize", 1, {}}, {"SetSize", 2, {}}});
    CProjectItemObject* empty = DescribedObject(handlerFolder, "Empty", {});
    // No entry is stored for this object and the handler cannot describe the class, so the view
    // has nothing to read.
    CProjectItemObject* undescribed = AddClass("NoSuchClass");
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    const HTREEITEM hAccessors = view.FindItem(accessorsOnly);
    // The Attributes folder alone counts as content; no placeholder is added beside it.
    EXPECT_EQ(Children(view, hAccessors), std::vector<std::string>{"Attributes"});
    EXPECT_EQ(Heads(view, Tree(view).GetChildItem(hAccessors)),
              (std::vector<std::string>{"GetSize", "SetSize"}));
    struct Case {
        CProjectItemObject* item;
        const char* text;
    };
    for (const Case& c : {Case{empty, "No Methods Found"}, Case{undescribed, "Data Unavailable"}}) {
        const HTREEITEM hItem = view.FindItem(c.item);
        EXPECT_EQ(Children(view, hItem), std::vector<std::string>{c.text});
        const HTREEITEM hPlaceholder = Tree(view).GetChildItem(hItem);
        // The placeholder has a node of its own, so code that asks for the kind of a selected item
        // also works on it.
        ASSERT_NE(view.GetNode(hPlaceholder), nullptr);
        EXPECT_EQ(view.GetNodeKind(hPlaceholder), kItemNodeMarker);
        EXPECT_EQ(Image(view, hPlaceholder), kItemImagePlaceholder);
        // An object is not opened just because a placeholder was put under it.
        EXPECT_FALSE(Expanded(view, hItem));
    }
}

// A rebuild deletes and recreates the member items, so expansion and scrolling have to be saved
// and put back around it. One object is open and its neighbour closed, to see that neither takes
// on the other's state.
TEST_F(ObjectMembersTest, RefreshBroadcastRebuildsKeepingExpansionAndScrollPosition) {
    std::vector<CProjectItemObject*> objects;
    // Numbers start at 10 so that each name has two digits and sorts in numeric order: Obj10 to
    // Obj39. Thirty objects also make the list long enough to scroll.
    for (int i = 0; i < 30; ++i)
        objects.push_back(
            DescribedObject(handlerFolder, ("Obj" + std::to_string(10 + i)).c_str(), Colours()));
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    CCheckTreeCtrl& tree = view.GetTree();
    tree.Expand(view.FindItem(handlerFolder), TVE_EXPAND);
    const HTREEITEM hOpen = view.FindItem(objects[20]);
    const HTREEITEM hClosed = view.FindItem(objects[21]);
    tree.Expand(hOpen, TVE_EXPAND);
    // This handle belongs to the old members and is not used after the broadcast; the folder is
    // looked up again from hOpen, whose own item survives the rebuild.
    const HTREEITEM hOldAttributes = tree.GetChildItem(hOpen);
    tree.Expand(hOldAttributes, TVE_EXPAND);
    tree.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12), 0);
    const int scroll = tree.GetScrollPos(SB_VERT);
    ASSERT_EQ(scroll, 12);

    // Both objects are refreshed in turn, so the second rebuild must not undo the scroll position
    // kept by the first.
    for (CProjectItemObject* object : {objects[20], objects[21]})
        app->GetBroadcast().Broadcast(kBroadcastObjectView1055, reinterpret_cast<LPARAM>(object),
                                      FALSE);
    const HTREEITEM hAttributes = tree.GetChildItem(hOpen);
    EXPECT_TRUE(Expanded(view, hOpen));
    EXPECT_EQ(view.GetNodeKind(hAttributes), kItemNodeAttributes);
    EXPECT_TRUE(Expanded(view, hAttributes));
    EXPECT_EQ(tree.GetScrollPos(SB_VERT), scroll);
    EXPECT_EQ(Heads(view, hOpen),
              (std::vector<std::string>{"Attributes", "Alpha", "Beta", "Zeta"}));
    // The closed object was rebuilt as well and has its four children, but stays closed.
    EXPECT_FALSE(Expanded(view, hClosed));
    EXPECT_EQ(Heads(view, hClosed).size(), size_t(4));
    // Another view of the same object follows too; the object must be shown to be touched.
    EXPECT_EQ(Heads(view, view.FindItem(objects[0])).size(), size_t(4));
}

// The scope depends on the selection: a selected object is refreshed alone, and with no selection
// the command goes through the whole container.
TEST_F(ObjectMembersTest, RefreshCommandRefreshesTheSelectionOrEveryObject) {
    // Classes of the examples folder are used here instead of DescribedObject, because a refresh
    // needs a handler that can describe them again.
    CProjectItemObject* cart = AddClass("Cart");
    CProjectItemObject* customer = AddClass("Customer");
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    // The entries are kept only to compare addresses. A refresh replaces the entry, so the old
    // pointers must not be read afterwards.
    CObjectCacheEntry* cartBefore = container->GetCacheEntry(cart, nullptr, 0);
    CObjectCacheEntry* customerBefore = container->GetCacheEntry(customer, nullptr, 0);
    ASSERT_NE(cartBefore, nullptr);

    view.GetTree().SelectItem(view.FindItem(cart), TVXSEL_SELECT | TVXSEL_EXCLUSIVE);
    view.SendMessage(WM_COMMAND, ID_OBJECT_REFRESH, 0);
    CObjectCacheEntry* cartAfter = container->GetCacheEntry(cart, nullptr, 0);
    EXPECT_NE(cartAfter, cartBefore);
    // The unselected object still has its old entry, so the command did not reach past the
    // selection.
    EXPECT_EQ(container->GetCacheEntry(customer, nullptr, 0), customerBefore);
    EXPECT_EQ(Children(view, view.FindItem(cart)).size(), size_t(2));

    // Nothing selected: every object of the container.
    view.GetTree().ClearSelection();
    // Both addresses are compared again: cart against the entry of the first refresh, customer
    // against its very first one.
    view.SendMessage(WM_COMMAND, ID_OBJECT_REFRESH, 0);
    EXPECT_NE(container->GetCacheEntry(cart, nullptr, 0), cartAfter);
    EXPECT_NE(container->GetCacheEntry(customer, nullptr, 0), customerBefore);

    // One object that cannot be described spoils the whole command.
    AddClass("NoSuchClass");
    // The expectation is set up before the command, because the box opens inside SendMessage and
    // would otherwise have no answer waiting.
    corvane::modal::ExpectMessageBox("could not be successfully refreshed", IDOK);
    view.SendMessage(WM_COMMAND, ID_OBJECT_REFRESH, 0);
    // With no item given, both functions report failure instead of falling back to the whole
    // container.
    EXPECT_FALSE(view.RefreshObject(nullptr));
    EXPECT_FALSE(view.RefreshObjectsUnder(nullptr));
}

// A name has to be unique among the parameters of one method only. Alpha and Beta both start with
// "a", so the same new name "b" is refused for one and accepted for the other.
TEST_F(ObjectMembersTest, ParametersAreRenamedInPlaceUnlessTheirMethodHasTheName) {
    CProjectItemObject* paint = DescribedObject(handlerFolder, "Paint", Colours());
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    const HTREEITEM hPaint = view.FindItem(paint);
    // Labels in tree order: 0 is the Attributes folder, 1 is Alpha and 2 is Beta.
    const std::vector<std::string> methods = Children(view, hPaint);
    const HTREEITEM hAlpha = Child(view, hPaint, methods[1].c_str());
    const HTREEITEM hBeta = Child(view, hPaint, methods[2].c_str());
    const HTREEITEM hAlphaA = Tree(view).GetChildItem(hAlpha);
    const HTREEITEM hBetaA = Tree(view).GetChildItem(hBeta);
    // The renames change this entry in place, so the pointer stays good for the whole test.
    CObjectCacheEntry* entry = container->GetCacheEntry(paint, nullptr, 0);

    std::string shown;
    corvane::modal::ExpectMessageBox("A parameter with this name already exists.", IDOK);
    ASSERT_TRUE(Rename(view, hAlphaA, "b", &shown));
    // The edit box offers the bare name, without the type shown in the tree; otherwise the type
    // would end up in the new name.
    EXPECT_EQ(shown, "a");
    EXPECT_EQ(Head(Tree(view).GetItemText(hAlphaA).GetString()), "a");
    CObjectCacheMethod* alpha = CItemView::FindMethod(entry, CWideString("Alpha"));
    // The refusal has to leave the description alone as well as the label.
    EXPECT_EQ(CItemView::GetParameterAt(alpha, 0)->m_strName, "a");

    // The name of a parameter of another method is free.
    ASSERT_TRUE(Rename(view, hBetaA, "b"));
    CObjectCacheMethod* beta = CItemView::FindMethod(entry, CWideString("Beta"));
    EXPECT_EQ(CItemView::GetParameterAt(beta, 0)->m_strName, "b");
    // The label with its type is written by a message posted after the edit ends, so the queue
    // must run before the text is read.
    corvane::win::PumpMessages();
    const std::string text = Tree(view).GetItemText(hBetaA).GetString();
    EXPECT_EQ(Head(text), "b");
    EXPECT_NE(text.find(" ["), std::string::npos) << "the posted update gives the type again";
    // Out of range positions have no parameter.
    EXPECT_EQ(CItemView::GetParameterAt(beta, 1), nullptr);
    // Beta has a single parameter, so 0 is its only valid position: 1 is already past the end, and
    // a negative one must give null too.
    EXPECT_EQ(CItemView::GetParameterAt(beta, -1), nullptr);
}

// Object names must be unique among siblings. A successful rename has to reach three places: the
// item, its cached description and the label.
TEST_F(ObjectMembersTest, ObjectsAreRenamedUnlessASiblingHasTheNameAndOtherLabelsAreFixed) {
    CProjectItemObject* one = DescribedObject(handlerFolder, "One", Colours());
    CProjectItemObject* two = DescribedObject(handlerFolder, "Two", {});
    CProjectItemObject* fixed = DescribedObject(handlerFolder, "Fixed", {});
    // This flag makes the object's name fixed, although an ordinary object beside it can be
    // renamed.
    fixed->SetFlags(kProjectItemStandard, TRUE);
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    const HTREEITEM hTwo = view.FindItem(two);
    corvane::modal::ExpectMessageBox("An object with this name already exists.", IDOK);
    // Rename returns true because editing did start; the refusal shows in the unchanged name and
    // label.
    ASSERT_TRUE(Rename(view, hTwo, "One"));
    EXPECT_EQ(two->m_strName, "Two");
    EXPECT_EQ(Tree(view).GetItemText(hTwo), "Two");

    ASSERT_TRUE(Rename(view, hTwo, "Three"));
    EXPECT_EQ(two->m_strName, "Three");
    EXPECT_EQ(container->GetCacheEntry(two, nullptr, 0)->m_strName, "Three");
    EXPECT_EQ(Tree(view).GetItemText(hTwo), "Three");

    const HTREEITEM hOne = view.FindItem(one);
    const HTREEITEM hAttributes = Tree(view).GetChildItem(hOne);
    // The first sibling after the folder is a method, Alpha. Methods cannot be renamed in place,
    // unlike their parameters.
    const HTREEITEM hMethod = Tree(view).GetNextSiblingItem(hAttributes);
    // Two was described without methods, so its only child is the placeholder.
    const HTREEITEM hPlaceholder = Tree(view).GetChildItem(hTwo);
    for (HTREEITEM h :
         {hAttributes, hMethod, hPlaceholder, view.FindItem(fixed), view.FindItem(handlerFolder)})
        EXPECT_EQ(Tree(view).EditLabel(h), nullptr) << Tree(view).GetItemText(h).GetString();
}

// A tip belongs to the method: its parameters show the same text, while objects and the Attributes
// folder show none.
TEST_F(ObjectMembersTest, MembersShowTheirMethodsHelpAsToolTip) {
    CProjectItemObject* paint = DescribedObject(handlerFolder, "Paint", Colours());
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    CCheckTreeCtrl& tree = view.GetTree();
    // The parents are expanded first, since an item needs a place on the screen before the mouse
    // can be moved over it.
    tree.Expand(view.FindItem(handlerFolder), TVE_EXPAND);
    const HTREEITEM hPaint = view.FindItem(paint);
    tree.Expand(hPaint, TVE_EXPAND);
    const HTREEITEM hAlpha = Child(view, hPaint, Children(view, hPaint)[1].c_str());
    const HTREEITEM hBeta = tree.GetNextSiblingItem(hAlpha);
    tree.Expand(hAlpha, TVE_EXPAND);
    // Moves the mouse to the middle of the label and reads the text that the tree has set in its
    // tool tip at once, without waiting for the tip to pop up.
    auto tipOver = [&](HTREEITEM item) {
        CRect label;
        // TRUE asks for the rectangle of the label alone, so the point cannot fall on the button
        // or image beside it.
        tree.GetItemRect(item, &label, TRUE);
        const CPoint centre = label.CenterPoint();
        tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
        CString text;
        tree.m_toolTip.GetText(text, &tree);
        return std::string(text.GetString());
    };
    EXPECT_EQ(tipOver(hAlpha), "Mixes the colours");
    EXPECT_EQ(tipOver(tree.GetChildItem(hAlpha)), "Mixes the colours");
    // Beta has no help. The previous tip was Alpha's, so this also shows that an old text is
    // cleared and not left standing.
    EXPECT_EQ(tipOver(hBeta), "");
    EXPECT_EQ(tipOver(hPaint), "");
    EXPECT_EQ(tipOver(tree.GetChildItem(hPaint)), "");
}

// The broadcasts differ in what they touch: a new object is inserted, a built description replaces
// the members, 1055 rebuilds them from the cache, and 1054 rewrites the texts of items already
// there.
TEST_F(ObjectMembersTest, ContainerBroadcastsReachTheObjectsTheViewShows) {
    CProjectItemObject* paint = DescribedObject(handlerFolder, "Paint", Colours());
    TestItemView& view = MakeView();
    view.Fill(container->GetRoot());
    CBroadcastNotify& broadcast = app->GetBroadcast();

    // A new object of a folder the view shows comes with its members.
    CProjectItemObject* customer = AddClass("Customer");
    // The item travels as a pointer in the message parameter; the broadcast is handled before the
    // call returns, as the check right after it relies on.
    broadcast.Broadcast(kBroadcastObjectItemAdded, reinterpret_cast<LPARAM>(customer), FALSE);
    const HTREEITEM hCustomer = view.FindItem(customer);
    ASSERT_NE(hCustomer, nullptr);
    EXPECT_EQ(Children(view, hCustomer).size(), size_t(2));
    // This folder has no parent and is not in the view, so the view has no item under which it
    // could put the stray object.
    CProjectItemFolder elsewhere(nullptr, 0);
    CProjectItemObject* stray = AddObject(&elsewhere, "Stray", "ZCF://x.zcf?Class=Stray");
    broadcast.Broadcast(kBroadcastObjectItemAdded, reinterpret_cast<LPARAM>(stray), FALSE);
    EXPECT_EQ(view.FindItem(stray), nullptr);

    // A description built for the view replaces the members; one for an object it does not
    // show changes nothing.
    const UINT count = view.GetTree().GetCount();
    // This description lives on the stack and is never given to the cache. The view shows its
    // members for a while, but the cache still holds the five methods from Colours, which the
    // later steps rely on.
    CObjectCacheEntry fresh("ZCF://kept.zcf?Class=Paint", "Paint");
    auto* only = new CObjectCacheMethod;
    only->m_strName = "Only";
    fresh.m_methods.AddTail(only);
    // The request names the stray object first, so the same description is offered once for an
    // object that is not shown and then, with the item changed, for Paint.
    CObjectBuildRequest request{container, stray, &fresh, nullptr, &view, 0};
    broadcast.Broadcast(kBroadcastObjectDescriptionBuilt, reinterpret_cast<LPARAM>(&request),
                        FALSE);
    // The total number of items in the tree shows that nothing was added or removed anywhere, not
    // just under one object.
    EXPECT_EQ(view.GetTree().GetCount(), count);
    request.item = paint;
    broadcast.Broadcast(kBroadcastObjectDescriptionBuilt, reinterpret_cast<LPARAM>(&request),
                        FALSE);
    EXPECT_EQ(Heads(view, view.FindItem(paint)), std::vector<std::string>{"Only"});

    // New names: the object's and its members' texts follow the cached description.
    paint->m_strName = "Painter";
    // This is still the cached entry with Zeta and GetColour, not the description with the single
    // method broadcast above.
    CObjectCacheEntry* entry = container->GetCacheEntry(paint, nullptr, 0);
    CItemView::FindMethod(entry, CWideString("Zeta"))->m_strName = "Omega";
    CItemView::FindMethod(entry, CWideString("GetColour"))->m_strName = "GetHue";
    // Rebuilding from the cache drops "Only" and picks up the new names, with Omega sorted into
    // its place after Beta.
    broadcast.Broadcast(kBroadcastObjectView1055, reinterpret_cast<LPARAM>(paint), FALSE);
    EXPECT_EQ(Heads(view, view.FindItem(paint)),
              (std::vector<std::string>{"Attributes", "Alpha", "Beta", "Omega"}));
    // Position 2 is Alpha's third parameter, "c". Its method keeps its name, so the text update
    // can still find it.
    CItemView::GetParameterAt(CItemView::FindMethod(entry, CWideString("Alpha")), 2)->m_strName =
        "mixed";
    CItemView::FindMethod(entry, CWideString("SetColour"))->m_strName = "SetHue";
    // This broadcast looks up each shown member in the description and rewrites its text without
    // rebuilding. GetHue was already taken up by the rebuild before, but SetHue is new and has no
    // item under that name.
    broadcast.Broadcast(kBroadcastObjectView1054, reinterpret_cast<LPARAM>(paint), FALSE);
    const HTREEITEM hPaint = view.FindItem(paint);
    // The object's own label is rewritten by this broadcast as well, from the name set on the item
    // earlier.
    EXPECT_EQ(Tree(view).GetItemText(hPaint), "Painter");
    const HTREEITEM hAlpha = Child(view, hPaint, Children(view, hPaint)[1].c_str());
    EXPECT_EQ(Heads(view, hAlpha), (std::vector<std::string>{"a", "b", "mixed"}));
    // A renamed method is no longer found in the description: its item keeps its text.
    EXPECT_EQ(Heads(view, Tree(view).GetChildItem(hPaint)),
              (std::vector<std::string>{"GetHue", "SetColour"}));
}

}  // namespace
