/*
 * Exercises the tree of nodes that arranges actions: inserting, walking, moving, searching,
 * copying and freeing. A small fixture builds a named tree, and its pre-order walk turns the
 * structure into one string that the tests compare after each change. Nodes only point at their
 * actions, so the fixture owns the actions and frees the nodes separately.
 */
#include "model/action_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/query_specification.h"

namespace action_node_test {
namespace {

// A tree of named actions: root { a { a1 a2 } b { b1 } c }.
struct Tree {
    std::vector<std::unique_ptr<TQuerySpecification>> actions;
    TActionNode* root = nullptr;

    // Links the action and its node in both directions. The node comes back detached, and the
    // destructor reaches it only if it has been inserted under root.
    TActionNode* Node(const char* name) {
        actions.push_back(std::make_unique<TQuerySpecification>());
        actions.back()->SetName(CText(name));
        auto* node = new TActionNode(actions.back().get());
        actions.back()->SetTreeNode(node);
        return node;
    }
    Tree() {
        root = Node("root");
        TActionNode* a = Node("a");
        TActionNode* b = Node("b");
        TActionNode::InsertChildAt(a, root, 0);
        TActionNode::InsertChildAt(b, root, 1);
        // An index beyond the last child appends, so the largest uint32_t means "at the end";
        // likewise 5 on the childless b makes b1 its first child. Index 0 goes in front, which is
        // why a2 is inserted before a1.
        TActionNode::InsertChildAt(Node("c"), root, uint32_t(-1));
        TActionNode::InsertChildAt(Node("a2"), a, 0);
        TActionNode::InsertChildAt(Node("a1"), a, 0);
        TActionNode::InsertChildAt(Node("b1"), b, 5);
    }
    ~Tree() {
        // DeleteChildNodes leaves the node it is given, so root needs its own delete. Both run
        // before the actions vector is destroyed, while the specification pointers are still
        // valid.
        TActionNode::DeleteChildNodes(root);
        delete root;
    }
    std::string PreOrder(TActionNode* top) const {
        std::string names;
        // Passing top keeps the walk inside that subtree and ends it with null.
        for (TActionNode* n = top; n != nullptr; n = TActionNode::NextPreOrder(n, top)) {
            names += std::string(n->specification->GetName().GetString()) + " ";
        }
        return names;
    }
};

TEST(ActionNode, NewNodesAndTheEndNodeAreTheirOwnParents) {
    TActionNode node;
    EXPECT_TRUE(node.IsRoot());
    EXPECT_EQ(node.specification, nullptr);
    TActionNode* end = TActionNode::EndNode();
    EXPECT_EQ(end, TActionNode::EndNode());
    EXPECT_TRUE(end->IsRoot());
    EXPECT_EQ(end->specification, nullptr);
    EXPECT_EQ(end->firstChild, nullptr);
}

TEST(ActionNode, InsertWalkMoveAndFind) {
    Tree tree;
    EXPECT_EQ(tree.PreOrder(tree.root), "root a a1 a2 b b1 c ");
    TActionNode* a = tree.root->firstChild;
    EXPECT_EQ(tree.PreOrder(a), "a a1 a2 ");  // the root's siblings are never visited
    TActionNode* a2 = a->firstChild->nextSibling;
    TActionNode* c = a->nextSibling->nextSibling;

    // Move a2 under c; moving a node onto itself does nothing.
    TActionNode::MoveNode(a2, c, 0);
    EXPECT_EQ(a2->parent, c);
    EXPECT_EQ(tree.PreOrder(tree.root), "root a a1 b b1 c a2 ");
    TActionNode::MoveNode(c, c, 0);
    EXPECT_EQ(c->parent, tree.root);

    TActionNode::Unlink(a2);
    EXPECT_TRUE(a2->IsRoot());
    EXPECT_EQ(c->firstChild, nullptr);
    TActionNode::MoveNode(a2, tree.root, 1);  // detached: inserted straight away
    // Here a2 is a child of root, between a and b. The string equals the starting one because a
    // pre-order list of names does not show depth.
    EXPECT_EQ(tree.PreOrder(tree.root), "root a a1 a2 b b1 c ");

    // The search begins at the node itself, ignores case and climbs through parents only, so b, a
    // sibling of a, is not found.
    EXPECT_EQ(TActionNode::FindAncestorByName(a->firstChild, CText("ROOT")), tree.root);
    EXPECT_EQ(TActionNode::FindAncestorByName(a->firstChild, CText("A1")), a->firstChild);
    EXPECT_EQ(TActionNode::FindAncestorByName(a->firstChild, CText("b")), nullptr);
}

TEST(ActionNode, CopyStructureSharesTheActions) {
    Tree tree;
    TActionNode copy(tree.root->specification);
    TActionNode::CopyStructure(&copy, tree.root);
    EXPECT_EQ(tree.PreOrder(&copy), "root a a1 a2 b b1 c ");
    EXPECT_NE(copy.firstChild, tree.root->firstChild);
    EXPECT_EQ(copy.firstChild->specification, tree.root->firstChild->specification);
    EXPECT_EQ(copy.firstChild->parent, &copy);
    // The copy's child nodes are separate allocations and must be freed here; the top node is a
    // local variable.
    TActionNode::DeleteChildNodes(&copy);
    EXPECT_EQ(copy.firstChild, nullptr);
}

TEST(ActionNode, DeepTreesAreFreedWithoutRecursion) {
    TActionNode root;
    TActionNode* tip = &root;
    // Builds a single chain 200000 levels deep, where freeing with one call per level could
    // exhaust the stack.
    for (int i = 0; i < 200000; ++i) {
        auto* child = new TActionNode;
        TActionNode::InsertChildAt(child, tip, 0);
        tip = child;
    }
    TActionNode::DeleteChildNodes(&root);
    EXPECT_EQ(root.firstChild, nullptr);
}

}  // namespace
}  // namespace action_node_test
