#pragma once
// One node of an action tree: {specification, parent, first child, next sibling}.
//
// A root, and every node that hangs nowhere, is its own parent. The node does not own its
// specification (the file that owns the tree deletes the actions) nor its neighbours. One
// process-wide end node ends a walk: it has no specification, is its own parent and has no
// children.
//
// Not thread-safe: a tree is changed by one thread at a time, under its owner's lock.

#include <cstdint>

class CText;
class TQuerySpecification;

struct TActionNode {
    TQuerySpecification* specification = nullptr;
    TActionNode* parent;
    TActionNode* firstChild = nullptr;
    TActionNode* nextSibling = nullptr;

    // A detached node (its own parent) holding the specification.
    explicit TActionNode(TQuerySpecification* spec = nullptr) : specification(spec), parent(this) {}
    TActionNode(const TActionNode&) = delete;
    TActionNode& operator=(const TActionNode&) = delete;

    bool IsRoot() const { return parent == this; }

    // The node that ends every walk.
    static TActionNode* EndNode();

    // Links the node into the parent's child chain after at most index links: 0 makes it the
    // first child, an index at or past the end the last. Requires: the node is detached.
    static void InsertChildAt(TActionNode* node, TActionNode* parent, uint32_t index);
    // Takes the node out of its parent's child chain; it becomes its own parent without a
    // sibling. Its children stay with it.
    static void Unlink(TActionNode* node);
    // Nothing when the node is the new parent; else Unlink (unless detached), then InsertChildAt.
    static void MoveNode(TActionNode* node, TActionNode* newParent, uint32_t index);
    // Frees every node below the node, deepest first; the specifications are not touched.
    static void DeleteChildNodes(TActionNode* node);
    // Gives the destination new child nodes, in order and recursively, pointing to the same
    // specifications as the source's children.
    static void CopyStructure(TActionNode* destination, const TActionNode* source);
    // The start node, then its parents, whose specification's name equals the name ignoring
    // ASCII case; null when the climb reaches a root (after comparing it) or a null parent.
    static TActionNode* FindAncestorByName(TActionNode* start, const CText& name);
    // The pre-order successor of the cursor within the subtree of root; null after the last.
    // The root's own siblings are never visited.
    static TActionNode* NextPreOrder(const TActionNode* cursor, const TActionNode* root);
};
