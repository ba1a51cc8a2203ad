/*
 * Exercises a TZeltaFile in memory: its header texts, its classes with their methods and
 * parameters, and the action trees that hang from the file or from a method. Trees are put
 * together by a TreeBuilder and handed over with Release(), after which the object they were given
 * to holds them. Property walks keep their position in an id and index that the caller passes back
 * on every step. Lookups by name ignore letter case, whereas comparing two files does not.
 */
#include "storage/zelta_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage_test_support.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using storagetest::DumpTree;
using storagetest::TreeBuilder;

TEST(ZeltaFile, NewObject) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    EXPECT_EQ(file.GetVersion(), 0u);
    EXPECT_EQ(file.GetMemorySize(), uint32_t(sizeof(TZeltaFile)));
    EXPECT_EQ(file.GetDataSourceKind(), MakeKind("dflt"));
    EXPECT_EQ(file.GetKind(), 1);
    EXPECT_EQ(file.GetMarker(), 1);
    EXPECT_EQ(file.GetActionTree(), nullptr);
    EXPECT_TRUE(file.GetClassList().empty());
    // The text starts non-empty to show that a getter for an unset header text clears its output
    // instead of leaving it alone.
    CText text("x");
    file.GetTitle(text);
    EXPECT_TRUE(text.IsEmpty());
    file.GetPassword(text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(file.IsDebugEnabled());
}

TEST(ZeltaFile, HeaderAccessors) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    CText host("db1");
    file.SetHost(&host);
    // A null pointer means no change, so the host stays "db1". The signature below differs: it is
    // given an empty text, and that does replace the old value.
    file.SetHost(nullptr);
    CText out;
    file.GetHost(out);
    EXPECT_EQ(Str(out), "db1");

    file.SetASTSignature(CText("sig"));
    file.SetASTSignature(CText());
    file.GetASTSignature(out);
    EXPECT_TRUE(out.IsEmpty());

    file.SetDebug(true);
    EXPECT_TRUE(file.IsDebugEnabled());
    // Run-only overrides debugging without erasing it: IsDebugEnabled() turns false, while
    // GetDebugFlag() still reports the stored setting.
    file.SetRunOnly(true);
    EXPECT_FALSE(file.IsDebugEnabled());
    EXPECT_TRUE(file.GetDebugFlag());
}

TEST(ZeltaFile, EqualityLooksAtTheHeaderTextsAndTheTree) {
    TZeltaFile a(1);
    TZeltaFile b(1);
    a.SetTitle(CText("Shop"));
    b.SetTitle(CText("shop"));
    EXPECT_FALSE(a.IsEqual(b));
    b.SetTitle(CText("Shop"));
    // Only b gets a host and a password, and the files still compare equal, so neither text takes
    // part in equality.
    CText host("other"), password("secret");
    b.SetHost(&host);
    b.SetPassword(&password);
    EXPECT_TRUE(a.IsEqual(b));

    TreeBuilder one;
    one.Add(kKindResults, "A");
    TreeBuilder two;
    two.Add(kKindResults, "A");
    two.Add(kKindResults, "B");
    // At this point a has a tree and b has none, which must already count as a difference.
    a.SetActionTree(one.Release());
    EXPECT_FALSE(a.IsEqual(b));
    b.SetActionTree(two.Release());
    // The first tree is a leading part of the second, A against A and B. Comparing in both
    // directions catches a walk that stops when either side runs out of nodes.
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_FALSE(b.IsEqual(a));
}

TEST(ZeltaFile, HeaderPropertyWalk) {
    TZeltaFile file(1);
    file.SetTitle(CText("T"));
    file.SetAuthor(CText("A"));
    file.SetRevision(CText("R"));
    file.SetComments(CText("C"));
    int32_t id = 0, index = 0;
    std::string seen;
    // The walk visits the header texts in ascending id order, 11 to 14, and ends as soon as a step
    // returns something other than kPropertyFound.
    for (int16_t step = file.FirstPropertyId(id, index); step == TZeltaFile::kPropertyFound;
         step = file.NextPropertyId(id, index)) {
        EXPECT_TRUE(file.IsValidPropertyId(id));
        CText text;
        ASSERT_EQ(file.GetPropertyText(text, id), TZeltaFile::kPropertyFound);
        seen += std::to_string(id) + "=" + Str(text) + " ";
    }
    EXPECT_EQ(seen, "11=T 12=A 13=R 14=C ");
    // An id outside the header range is answered with kPropertyNotMine, which a caller can tell
    // apart from the end of a walk.
    id = 7;
    EXPECT_EQ(file.NextPropertyId(id, index), TZeltaFile::kPropertyNotMine);
    EXPECT_EQ(file.SetPropertyText(CText("New"), 11), TZeltaFile::kPropertyFound);
    CText title;
    file.GetTitle(title);
    EXPECT_EQ(Str(title), "New");
}

TEST(ZeltaFile, MethodPropertyWalk) {
    TZeltaFile file(2);
    TClassDef* cart = file.AddClass(CText("Cart"));
    // This pointer is used again after Clear is added to the same class, so adding a method must
    // not move the existing ones.
    TMethodDef* add = cart->AddMethod(CText("Add"));
    add->comments.AssignString("adds");
    add->AddParameter(CText("item"))->comments.AssignString("what");
    add->AddParameter(CText("count"));
    cart->AddMethod(CText("Clear"));

    // Ids 300 and 301 give the method's comments and return value name. Ids 302 and 303 then
    // alternate between a parameter's name and its comments, with index choosing the parameter:
    // after (303,0) comes (302,1). A method without parameters ends after 301.
    auto walk = [&](const char* className, const char* methodName) {
        std::string seen;
        int32_t id = 0, index = 0;
        const CText c(className), m(methodName);
        for (int16_t step = file.FirstMethodPropertyId(id, index, c, m);
             step == TZeltaFile::kPropertyFound;
             step = file.NextMethodPropertyId(id, index, c, m)) {
            CText text;
            EXPECT_EQ(file.GetMethodPropertyText(text, id, index, c, m),
                      TZeltaFile::kPropertyFound);
            seen += "(" + std::to_string(id) + "," + std::to_string(index) + ")" + Str(text) + " ";
            // Bounds the loop, so that a walk whose id and index fail to advance gives a failed
            // comparison and not a hang.
            if (seen.size() > 1000)
                break;
        }
        return seen;
    };
    EXPECT_EQ(walk("cart", "ADD"),
              "(300,0)adds (301,0)returnValue (302,0)item (303,0)what (302,1)count (303,1) ");
    EXPECT_EQ(walk("Cart", "Clear"), "(300,0) (301,0)returnValue ");
    // A class or method that is not there ends the walk at once.
    EXPECT_EQ(walk("Cart", "Missing"), "");
    EXPECT_EQ(walk("Nobody", "Add"), "");
    // The class is looked up on later steps too, so a walk resumed in the middle with an unknown
    // class ends there.
    int32_t id = 301, index = 0;
    EXPECT_EQ(file.NextMethodPropertyId(id, index, CText("Nobody"), CText("Add")),
              TZeltaFile::kPropertyEnd);
    CText text;
    // Add has two parameters, so index 2 is one past the last.
    EXPECT_EQ(file.GetMethodPropertyText(text, 302, 2, CText("Cart"), CText("Add")),
              TZeltaFile::kPropertyNotMine);
    EXPECT_EQ(file.SetMethodPropertyText(CText("n"), 302, 1, CText("Cart"), CText("Add")),
              TZeltaFile::kPropertyFound);
    EXPECT_EQ(Str(add->GetParameter(1)->name), "n");
}

TEST(ZeltaFile, ClassLookups) {
    TZeltaFile file(2);
    // With no classes in the file the output keeps its old text, unlike the header getters, which
    // clear it.
    CText first("untouched");
    file.GetFirstClassName(first);
    EXPECT_EQ(Str(first), "untouched");
    // Shelf is added while this pointer is still in use, so the class list must keep its elements
    // in place as it grows.
    TClassDef* cart = file.AddClass(CText("Cart"));
    file.AddClass(CText("Shelf"));
    file.GetDefaultClass(first);
    EXPECT_EQ(Str(first), "Cart");
    EXPECT_EQ(file.FindClass(CText("SHELF")), &file.GetClassList()[1]);
    EXPECT_EQ(file.FindClass(CText("None")), nullptr);

    // The constructor and destructor answer to reserved names even though no such method was
    // added. Once the class has its own On_Create, that method is found first.
    EXPECT_EQ(cart->FindMethod(CText("on_create")), &cart->constructor);
    EXPECT_EQ(cart->FindMethod(CText("ON_DESTROY")), &cart->destructor);
    TMethodDef* own = cart->AddMethod(CText("On_Create"));
    EXPECT_EQ(cart->FindMethod(CText("on_create")), own);
    cart->AddVariable(CText("total"))->type = kParamTypeArray;
    EXPECT_EQ(cart->FindInstanceVariable(CText("TOTAL"))->type, kParamTypeArray);
    EXPECT_EQ(own->GetParameter(0), nullptr);

    TreeBuilder body;
    body.Add(kKindResults, "Step");
    EXPECT_TRUE(file.SetMethodBody(body.Release(), CText("cart"), CText("On_Create")));
    EXPECT_NE(file.GetMethodBody(CText("Cart"), CText("On_Create")), nullptr);
    TreeBuilder spare;
    // The call is expected to refuse the tree, so it is passed with Root() and not Release(),
    // leaving the builder in charge of it.
    EXPECT_FALSE(file.SetMethodBody(spare.Root(), CText("Cart"), CText("Missing")));
    EXPECT_EQ(file.GetMethodBody(CText("None"), CText("On_Create")), nullptr);
}

TEST(ZeltaFile, TypeAndDirectionNames) {
    const struct {
        const char* name;
        int16_t result;
        int32_t code;
    } types[] = {
        {"dom", 0, 4}, {"Document", 0, 4}, {"TEXT", 0, 1}, {"Scalar", -1, 99}, {"", -1, 99}};
    for (const auto& t : types) {
        // 99 is a code that no known name yields, so it shows that an unknown or empty name
        // returns -1 and leaves the output as it was.
        int32_t code = 99;
        EXPECT_EQ(ParseParamType(CText(t.name), code), t.result) << t.name;
        EXPECT_EQ(code, t.code) << t.name;
    }
    const struct {
        const char* name;
        int32_t code;
    } directions[] = {{"in", 0}, {"OUT", 1}, {"In/Out", 2}, {"InOut", 2}};
    for (const auto& d : directions) {
        int32_t code = 99;
        EXPECT_EQ(ParseParamDirection(CText(d.name), code), 0) << d.name;
        EXPECT_EQ(code, d.code) << d.name;
    }
    CText name("keep");
    // Formatting follows the same rule: code 5 has no name, so the text stays "keep". Code 4 can
    // be parsed from two names but is written as "Document" only.
    EXPECT_EQ(FormatParamType(5, name), -1);
    EXPECT_EQ(Str(name), "keep");
    EXPECT_EQ(FormatParamType(4, name), 0);
    EXPECT_EQ(Str(name), "Document");
    EXPECT_EQ(FormatParamDirection(2, name), 0);
    EXPECT_EQ(Str(name), "In/Out");
}

TEST(ZeltaFile, BuildTreeFromTheEditorsOrder) {
    auto make = [](ActionKind kind, const char* name, const char* parent) {
        TQuerySpecification* action = CreateSpecificationFromKind(kind);
        action->SetName(CText(name));
        action->SetParentName(CText(parent));
        return action;
    };
    // Each action follows its parent in the list and names it, and the root names itself. C2
    // closes when B names Root again, so B lands beside G and not inside it.
    std::vector<TQuerySpecification*> actions = {
        make(kKindContainer, "Root", "Root"), make(kKindGroup, "G", "Root"),
        make(kKindContainer, "C2", "G"),      make(kKindResults, "A", "C2"),
        make(kKindResults, "A2", "C2"),       make(kKindResults, "B", "Root"),
        make(kKindResults, "B2", "Root"),
    };
    TActionNode* root = TZeltaFile::BuildTreeFromList(actions.data(), uint32_t(actions.size()));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(DumpTree(root), "cntr:Root[grop:G[cntr:C2[null:A,null:A2]],null:B,null:B2]");
    // The children go first, then the root node itself. The actions outlive the nodes, because the
    // list is built from again below and deleted at the end.
    TActionNode::DeleteChildNodes(root);
    delete root;

    EXPECT_EQ(TZeltaFile::BuildTreeFromList(actions.data(), 0), nullptr);
    // One action whose parent is not in the list fails the whole build, and the caller still has
    // to delete the actions.
    actions.push_back(make(kKindResults, "Lost", "Nowhere"));
    EXPECT_EQ(TZeltaFile::BuildTreeFromList(actions.data(), uint32_t(actions.size())), nullptr);
    for (TQuerySpecification* action : actions)
        delete action;
}

TEST(ZeltaFile, FindsActionsByNameWithinASubtree) {
    TreeBuilder tree;
    TActionNode* group = tree.Add(kKindGroup, "G");
    TActionNode* inner = tree.Add(kKindResults, "Inner", TreeBuilder::Branch(group));
    TActionNode* after = tree.Add(kKindResults, "After");
    TZeltaFile file(1);
    file.SetActionTree(tree.Release());
    // A null start node searches the file's whole tree.
    EXPECT_EQ(file.FindActionByName(CText("inner"), nullptr), inner);
    EXPECT_EQ(file.FindActionNode(CText("AFTER"), nullptr), after);
    // After is a sibling of G, so a search that starts at G must not run on into it. A miss gives
    // EndNode() and not null, as does a file without a tree, so callers must compare against that.
    EXPECT_EQ(file.FindActionByName(CText("After"), group), TActionNode::EndNode());
    TZeltaFile empty(1);
    EXPECT_EQ(empty.FindActionByName(CText("After"), nullptr), TActionNode::EndNode());
}

TEST(ZeltaFile, CopiedMethodsOwnClonedBodies) {
    TClassDef original(CText("Cart"));
    TMethodDef* method = original.AddMethod(CText("Add"));
    method->AddParameter(CText("item"));
    TreeBuilder body;
    body.Add(kKindResults, "Step");
    method->SetBody(body.Release());

    TClassDef copy(original);
    TMethodDef* copied = copy.FindMethod(CText("Add"));
    ASSERT_NE(copied->GetBody(), nullptr);
    // The copy needs a separate tree with equal content, since a shared one would have two owners.
    EXPECT_NE(copied->GetBody(), method->GetBody());
    EXPECT_EQ(DumpTree(copied->GetBody()), DumpTree(method->GetBody()));
    TActionNode* step = copied->GetBody()->firstChild;
    EXPECT_NE(step->specification, method->GetBody()->firstChild->specification);
    // Each specification points back to its node. In the copy that link must lead to the cloned
    // node, or code following it would end up in the original's tree.
    EXPECT_EQ(step->specification->GetTreeNode(), step);
    EXPECT_EQ(copied->GetParameterCount(), 1u);
}

}  // namespace
