/*
 * Action trees are kept as chains of siblings hanging from each parent's first child, and these
 * functions link, unlink, copy, free and walk them. A node that is its own parent is a root or
 * detached, so every climb has to test for that or it would never end. Copying and freeing use
 * explicit work lists in place of recursion. Specifications are only pointed to, and copies share
 * them with their source.
 */
#include "model/action_node.h"

#include <vector>

#include "foundation/text.h"
#include "model/query_specification.h"

// The node is built on the first call and keeps one address, so walks can compare against it by
// pointer. It must never be deleted.
TActionNode* TActionNode::EndNode() {
    static TActionNode endNode;
    return &endNode;
}

void TActionNode::InsertChildAt(TActionNode* node, TActionNode* parent, uint32_t index) {
    if (node == nullptr || parent == nullptr)
        return;
    // Works on the address of the link and not on a node, so the first child needs no special
    // case. With children A and B, index 1 steps over one link and gives A, node, B.
    TActionNode** link = &parent->firstChild;
    for (uint32_t i = 0; i < index && *link != nullptr; ++i) {
        link = &(*link)->nextSibling;
    }
    // The node takes over the rest of the chain before the link is redirected to it; in the other
    // order the later siblings would be lost.
    node->nextSibling = *link;
    *link = node;
    node->parent = parent;
}

void TActionNode::Unlink(TActionNode* node) {
    if (node == nullptr)
        return;
    if (node->parent != nullptr && node->parent != node) {
        for (TActionNode** link = &node->parent->firstChild; *link != nullptr;
             link = &(*link)->nextSibling) {
            if (*link == node) {
                *link = node->nextSibling;
                break;
            }
        }
    }
    // Restores the detached state that InsertChildAt requires.
    node->parent = node;
    node->nextSibling = nullptr;
}

void TActionNode::MoveNode(TActionNode* node, TActionNode* newParent, uint32_t index) {
    if (node == nullptr || node == newParent)
        return;
    if (!node->IsRoot())
        Unlink(node);
    // The index counts the siblings left after unlinking: moving A to index 1 among A, B, C gives
    // B, A, C.
    InsertChildAt(node, newParent, index);
}

void TActionNode::DeleteChildNodes(TActionNode* node) {
    if (node == nullptr)
        return;
    // Iterative, so that the depth of a tree never matters.
    std::vector<TActionNode*> pending;
    for (TActionNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        pending.push_back(child);
    }
    // Cut off before anything is freed, so the node keeps no pointer to a deleted child.
    node->firstChild = nullptr;
    std::vector<TActionNode*> order;
    while (!pending.empty()) {
        TActionNode* current = pending.back();
        pending.pop_back();
        order.push_back(current);
        for (TActionNode* child = current->firstChild; child != nullptr;
             child = child->nextSibling) {
            pending.push_back(child);
        }
    }
    // Children were gathered after their parents: free from the end.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        delete *it;
}

void TActionNode::CopyStructure(TActionNode* destination, const TActionNode* source) {
    if (destination == nullptr || source == nullptr)
        return;
    // Each pair is a finished copy and the source node whose children it still lacks.
    std::vector<std::pair<TActionNode*, const TActionNode*>> pending{{destination, source}};
    while (!pending.empty()) {
        auto [target, from] = pending.back();
        pending.pop_back();
        uint32_t index = 0;
        for (const TActionNode* child = from->firstChild; child != nullptr;
             child = child->nextSibling) {
            auto* copy = new TActionNode(child->specification);
            // The rising index keeps the source order; children the destination already had end up
            // behind the copies.
            InsertChildAt(copy, target, index++);
            pending.emplace_back(copy, child);
        }
    }
}

TActionNode* TActionNode::FindAncestorByName(TActionNode* start, const CText& name) {
    for (TActionNode* node = start; node != nullptr; node = node->parent) {
        if (node->specification != nullptr) {
            CText own;
            node->specification->GetName(own);
            if (own.Equals(name))
                return node;
        }
        // Tested after the comparison, so a root can match by its own name.
        if (node->IsRoot())
            return nullptr;
    }
    return nullptr;
}

TActionNode* TActionNode::NextPreOrder(const TActionNode* cursor, const TActionNode* root) {
    if (cursor == nullptr)
        return nullptr;
    if (cursor->firstChild != nullptr)
        return cursor->firstChild;
    // Climbs until an ancestor has a next sibling. In a root with children A and B, where A has
    // the child A1, the successor of A1 is B; from B the climb reaches the root and the walk ends.
    for (const TActionNode* node = cursor; node != root && node != nullptr; node = node->parent) {
        if (node->nextSibling != nullptr)
            return node->nextSibling;
        if (node->IsRoot())
            break;
    }
    return nullptr;
}
