/*
 * Turns numbered outer-join pairs into the text of a FROM clause by way of two forests.
 * AddOuterJoin grows the table trees under tableRoot_, where each child is inner to its parent and
 * carries the columns of that join. BuildJoinTrees converts them into binary join trees under
 * joinRoot_, which Reorder and TurnRight then reshape in place and EmitText writes out. Building
 * again discards the reshaping, so the reshaping steps have to follow it. Both roots are mere
 * holders that are their own parents, which ends every upward walk.
 */
#include "data/outer_join_rewriter.h"

#include <algorithm>
#include <utility>

namespace {

template <class Node>
void DeleteChildren(Node* node) {
    // The next sibling is read before the delete, since the link goes with the node. Each node's
    // destructor calls back here, so whole subtrees go; clearing firstChild lets the parent be
    // filled again.
    Node* child = node->firstChild;
    while (child != nullptr) {
        Node* next = child->nextSibling;
        delete child;
        child = next;
    }
    node->firstChild = nullptr;
}

template <class Node>
void AttachLast(Node* parent, Node* child) {
    // The child must be new or detached: its sibling link is overwritten, which would otherwise
    // cut off the rest of its old list. Order counts for join nodes, where the first child
    // attached is the left operand and the second the right one.
    child->parent = parent;
    child->nextSibling = nullptr;
    if (parent->firstChild == nullptr) {
        parent->firstChild = child;
        return;
    }
    Node* last = parent->firstChild;
    while (last->nextSibling != nullptr) {
        last = last->nextSibling;
    }
    last->nextSibling = child;
}

// Unlinks the node from its parent's list without deleting it; its own children stay with it. The
// caller owns it until it is attached again. A node that is its own parent has no list to leave.
template <class Node>
void Detach(Node* node) {
    Node* parent = node->parent;
    if (parent != node) {
        if (parent->firstChild == node) {
            parent->firstChild = node->nextSibling;
        } else {
            for (Node* sibling = parent->firstChild; sibling != nullptr;
                 sibling = sibling->nextSibling) {
                if (sibling->nextSibling == node) {
                    sibling->nextSibling = node->nextSibling;
                    break;
                }
            }
        }
    }
    node->parent = node;
    node->nextSibling = nullptr;
}

// True when following descendant's parents reaches ancestor before a node that is its own
// parent (a root or a detached node).
bool IsAncestor(const TOJTableNode* ancestor, const TOJTableNode* descendant) {
    // The walk starts at the parent, so a node does not count as its own ancestor. The ancestor
    // test comes before the end test so that a root can be found as well.
    for (const TOJTableNode* node = descendant->parent;; node = node->parent) {
        if (node == ancestor) {
            return true;
        }
        if (node->parent == node) {
            return false;
        }
    }
}

uint32_t CountNodes(const TOJTableNode* node) {
    uint32_t count = 1;
    for (const TOJTableNode* child = node->firstChild; child != nullptr;
         child = child->nextSibling) {
        count += CountNodes(child);
    }
    return count;
}

// Depth-first search that includes the node itself. A table has at most one node in all the trees,
// because AddOuterJoin looks for it before making one, so the first match is the only one.
TOJTableNode* FindIn(TOJTableNode* node, uint32_t table) {
    if (node->table == table) {
        return node;
    }
    for (TOJTableNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        if (TOJTableNode* found = FindIn(child, table)) {
            return found;
        }
    }
    return nullptr;
}

// Copies the join condition and kind but neither the table number nor the links, so a join can
// move to another node while the tree structure is changed separately.
void CopyJoin(TOJJoinNode* to, const TOJJoinNode& from) {
    to->kind = from.kind;
    to->outerTable = from.outerTable;
    to->outerColumn = from.outerColumn;
    to->innerTable = from.innerTable;
    to->innerColumn = from.innerColumn;
    to->extraColumns = from.extraColumns;
}

// Counts over the whole subtree: (((A,B),C),D) gives 2, one for the outermost join and one for the
// join below it, while (A,B) has a table on its left and adds nothing.
uint32_t CountLeftNestedIn(const TOJJoinNode* node) {
    if (!node->IsJoin()) {
        return 0;
    }
    uint32_t count = node->Left()->IsJoin() ? 1 : 0;
    return count + CountLeftNestedIn(node->Left()) + CountLeftNestedIn(node->Right());
}

}  // namespace

// Being its own parent marks a node as detached or as a root; IsAncestor and Detach depend on it.
TOJTableNode::TOJTableNode(uint32_t tableNumber) : table(tableNumber), parent(this) {}

TOJTableNode::~TOJTableNode() {
    DeleteChildren(this);
}

TOJJoinNode::TOJJoinNode(uint32_t tableNumber) : table(tableNumber), parent(this) {}

TOJJoinNode::~TOJJoinNode() {
    DeleteChildren(this);
}

TOuterJoinBuilder::TOuterJoinBuilder() : tableRoot_(0), joinRoot_(0) {}

// The two roots are members, so their destructors free both forests.
TOuterJoinBuilder::~TOuterJoinBuilder() = default;

uint32_t TOuterJoinBuilder::Register(std::vector<RegisterEntry>& entries, uint32_t& last,
                                     const std::string& key) {
    for (const RegisterEntry& entry : entries) {
        if (entry.text == key) {
            return entry.number;
        }
    }
    // The counter is raised before use, so numbers start at 1 and 0 stays free for the roots and
    // for join nodes.
    entries.push_back({++last, key});
    return last;
}

uint32_t TOuterJoinBuilder::AddTable(const CText& fullName, const CText& alias) {
    // Name "a" with alias "a1" gives the key "a,a1". The same table under two aliases therefore
    // gets two numbers and can stand in the clause twice.
    std::string key = fullName.IsEmpty() ? std::string() : fullName.GetString();
    if (!alias.IsEmpty()) {
        key += ',';
        key += alias.GetString();
    }
    return Register(tables_, lastTable_, key);
}

uint32_t TOuterJoinBuilder::AddColumn(const CText& columnName) {
    return Register(columns_, lastColumn_,
                    columnName.IsEmpty() ? std::string() : columnName.GetString());
}

TOJTableNode* TOuterJoinBuilder::FindTable(uint32_t table) const {
    // The search begins at the root's children, so the holder itself, whose table number is 0, is
    // not matched.
    for (TOJTableNode* tree = tableRoot_.firstChild; tree != nullptr; tree = tree->nextSibling) {
        if (TOJTableNode* found = FindIn(tree, table)) {
            return found;
        }
    }
    return nullptr;
}

// Four cases follow, by which of the two tables already have a node. With 1 over 2 in place, (2,3)
// hangs a new node 3 under 2, and (4,1) puts a new node 4 on top of 1. After that (3,4) is a
// cycle, and (5,2) fails because 2 already has the outer table 1.
int32_t TOuterJoinBuilder::AddOuterJoin(uint32_t outerTable, uint32_t outerColumn,
                                        uint32_t innerTable, uint32_t innerColumn) {
    // A table cannot be inner to itself; hanging a node under itself would loop forever.
    if (outerTable == innerTable) {
        return kCycle;
    }
    TOJTableNode* root = &tableRoot_;
    TOJTableNode* outer = FindTable(outerTable);
    TOJTableNode* inner = FindTable(innerTable);
    // The columns of a join are kept on the inner node, which has just one parent, so no separate
    // record of the join is needed.
    auto attachInner = [&](TOJTableNode* parent, TOJTableNode* node) {
        node->innerColumn = innerColumn;
        node->outerColumn = outerColumn;
        node->joined = 1;
        AttachLast(parent, node);
    };

    if (outer != nullptr && inner != nullptr) {
        // A parent equal to the root means that the table is the top of a tree and not yet inner
        // to another, so its whole tree may move under the outer table, unless the outer table is
        // in that tree.
        if (inner->parent == root) {
            if (IsAncestor(inner, outer)) {
                return kCycle;
            }
            Detach(inner);
            attachInner(outer, inner);
            return kJoined;
        }
        // The pair is joined already, so the new columns become a further condition of the same
        // join.
        if (inner->parent == outer) {
            inner->extraColumns.Push({outerColumn, innerColumn});
            return kJoined;
        }
        // The inner table has a different outer table already, so the join is refused either way;
        // the walk only decides which answer is given.
        return IsAncestor(inner, outer) ? kCycle : kInnerToTwoOuter;
    }
    if (outer != nullptr) {
        attachInner(outer, new TOJTableNode(innerTable));
        return kJoined;
    }
    if (inner != nullptr) {
        // The outer table is new here and cannot lie below the inner one, so no cycle test is
        // needed.
        if (inner->parent != root) {
            return kInnerToTwoOuter;
        }
        auto* node = new TOJTableNode(outerTable);
        // The inner tree leaves the root's list before it is hung under the new node. The new tree
        // goes to the end of that list, so trees 2 and 5 become 5 and 1 when 1 is made outer to 2;
        // the order of the written clauses follows.
        Detach(inner);
        attachInner(node, inner);
        AttachLast(root, node);
        return kJoined;
    }
    auto* node = new TOJTableNode(outerTable);
    AttachLast(root, node);
    attachInner(node, new TOJTableNode(innerTable));
    return kJoined;
}

uint32_t TOuterJoinBuilder::LargestTree() const {
    uint32_t largest = 0;
    for (const TOJTableNode* tree = tableRoot_.firstChild; tree != nullptr;
         tree = tree->nextSibling) {
        // Each tree is counted from its top table, without the holder; with no trees the answer is
        // 0.
        largest = std::max(largest, CountNodes(tree));
    }
    return largest;
}

bool TOuterJoinBuilder::HasTable(uint32_t table) const {
    return table != 0 && FindTable(table) != nullptr;
}

// A table and its inner tables become a left-deep chain: the table joined with its first inner
// table, that joined with the second, and so on; each inner table brings its own chain as the
// right operand.
TOJJoinNode* TOuterJoinBuilder::ConvertTree(const TOJTableNode* node) const {
    // The result is detached and belongs to the caller. With 1 over 2 and 3 it is ((1,2),3), and a
    // table without inner tables gives a single leaf.
    auto* tree = new TOJJoinNode(node->table);
    for (const TOJTableNode* child = node->firstChild; child != nullptr;
         child = child->nextSibling) {
        TOJJoinNode* right = ConvertTree(child);
        auto* join = new TOJJoinNode(0);
        join->kind = kLeftOuterJoin;
        // The outer table is this node's own, even when the left operand has grown into a chain,
        // since that table is the chain's leftmost leaf. Reorder needs this to regroup joins.
        join->outerTable = node->table;
        join->outerColumn = child->outerColumn;
        join->innerTable = child->table;
        join->innerColumn = child->innerColumn;
        join->extraColumns = child->extraColumns;
        AttachLast(join, tree);
        AttachLast(join, right);
        tree = join;
    }
    return tree;
}

uint32_t TOuterJoinBuilder::BuildJoinTrees() {
    // Trees of an earlier build are freed first; the table trees are only read, so building can be
    // repeated.
    DeleteChildren(&joinRoot_);
    uint32_t count = 0;
    for (const TOJTableNode* tree = tableRoot_.firstChild; tree != nullptr;
         tree = tree->nextSibling) {
        AttachLast(&joinRoot_, ConvertTree(tree));
        ++count;
    }
    return count;
}

// N = (L, R) with R a join, and E the lowest join on L's leftmost path with two tables A and B:
// N's join moves to a new node (A, R) in E's place, and N takes E's join with the operands
// (L, B). Every join of a chain has the chain's first table as its outer table, so each
// condition still names tables present in its operands.
void TOuterJoinBuilder::Reorder(TOJJoinNode* node) {
    if (!node->IsJoin()) {
        return;
    }
    // The operands are regrouped first. The call rewrites a node's contents but keeps the node
    // itself in place, so pointers held by its parent and the walk over the trees stay valid.
    Reorder(node->Left());
    Reorder(node->Right());
    TOJJoinNode* left = node->Left();
    TOJJoinNode* right = node->Right();
    // Only a join with joins on both sides is regrouped. For A over B and C, with D under C, the
    // node is ((A,B),(C,D)); it becomes ((A,(C,D)),B), which TurnRight can then turn into
    // (B,(A,(C,D))).
    if (!right->IsJoin() || !left->IsJoin()) {
        return;
    }
    TOJJoinNode* lowest = left;
    while (lowest->Left()->IsJoin()) {
        lowest = lowest->Left();
    }
    TOJJoinNode* a = lowest->Left();
    TOJJoinNode* b = lowest->Right();
    // The lowest join already has a nested right operand, so there is no plain table to bring up.
    // This happens when an earlier regrouping has used the place, as in (((A,(C,D)),B),(E,F)),
    // which stays as it is.
    if (b->IsJoin()) {
        return;
    }

    auto* moved = new TOJJoinNode(0);
    // The node's own join is saved before it is overwritten with the lowest one below.
    CopyJoin(moved, *node);
    // Taking both operands off the lowest join keeps its later delete from freeing them.
    Detach(a);
    Detach(b);
    Detach(right);
    AttachLast(moved, a);
    AttachLast(moved, right);

    // When the left operand is itself the lowest join, the new node replaces it outright.
    // Otherwise the new node takes the lowest join's place inside the chain: (((A,B),C),(D,E))
    // becomes (((A,(D,E)),C),B).
    if (lowest == left) {
        Detach(left);
        left = moved;
    } else {
        TOJJoinNode* holder = lowest->parent;
        // The lowest join is always a left operand, so the new node becomes the holder's first
        // child and takes over the sibling link to the right operand. Attaching it at the end
        // would swap the operands.
        moved->parent = holder;
        moved->nextSibling = lowest->nextSibling;
        holder->firstChild = moved;
        lowest->nextSibling = nullptr;
        Detach(left);
    }
    CopyJoin(node, *lowest);
    lowest->parent = lowest;
    delete lowest;
    // The node has no children left at this point, so the order of these two calls sets left and
    // right.
    AttachLast(node, left);
    AttachLast(node, b);
}

void TOuterJoinBuilder::ReorderJoinTrees() {
    for (TOJJoinNode* tree = joinRoot_.firstChild; tree != nullptr; tree = tree->nextSibling) {
        Reorder(tree);
    }
}

uint32_t TOuterJoinBuilder::TurnRight(TOJJoinNode* node) {
    if (!node->IsJoin()) {
        return 0;
    }
    uint32_t turned = TurnRight(node->Left()) + TurnRight(node->Right());
    TOJJoinNode* left = node->Left();
    TOJJoinNode* right = node->Right();
    // Turning helps only when a plain table can move to the left; with joins on both sides one
    // would still be nested there.
    if (!left->IsJoin() || right->IsJoin()) {
        return turned;
    }
    Detach(left);
    Detach(right);
    AttachLast(node, right);
    AttachLast(node, left);
    // Swapping the operands and the kind together keeps the meaning: ((A,B) LEFT C) becomes (C
    // RIGHT (A,B)). The table and column fields swap too, so outerTable goes on naming a table of
    // the left operand, here C.
    node->kind = node->kind == kLeftOuterJoin ? kRightOuterJoin : kLeftOuterJoin;
    std::swap(node->outerTable, node->innerTable);
    std::swap(node->outerColumn, node->innerColumn);
    // The further conditions name the same two tables, so their columns change sides as well.
    Stacks<TOJJoinCols> reversed;
    TOJJoinCols pair;
    // Popping into a second stack and back restores the original order, so the further conditions
    // are written in the same sequence as before the turn.
    while (!node->extraColumns.IsEmpty()) {
        node->extraColumns.Pop(pair);
        reversed.Push({pair.innerColumn, pair.outerColumn});
    }
    while (!reversed.IsEmpty()) {
        reversed.Pop(pair);
        node->extraColumns.Push(pair);
    }
    return turned + 1;
}

uint32_t TOuterJoinBuilder::UseRightJoins() {
    uint32_t turned = 0;
    for (TOJJoinNode* tree = joinRoot_.firstChild; tree != nullptr; tree = tree->nextSibling) {
        // A chain turns at every level above its lowest join: (((A,B),C),D) becomes (D,(C,(A,B)))
        // and adds 2.
        turned += TurnRight(tree);
    }
    return turned;
}

uint32_t TOuterJoinBuilder::CountLeftNested() const {
    uint32_t count = 0;
    for (const TOJJoinNode* tree = joinRoot_.firstChild; tree != nullptr;
         tree = tree->nextSibling) {
        count += CountLeftNestedIn(tree);
    }
    return count;
}

const TOuterJoinBuilder::RegisterEntry* TOuterJoinBuilder::FindEntry(
    const std::vector<RegisterEntry>& entries, uint32_t number) const {
    for (const RegisterEntry& entry : entries) {
        if (entry.number == number) {
            return &entry;
        }
    }
    return nullptr;
}

void TOuterJoinBuilder::AppendTableRef(CText* out, uint32_t table, bool useAliases) const {
    const RegisterEntry* entry = FindEntry(tables_, table);
    // A number that was not registered still gives a name, such as "_T7" for table 7.
    if (entry == nullptr) {
        out->AppendString(tablePrefix_);
        out->AppendUnsigned(table);
        return;
    }
    // The last comma is the separator, so commas inside the full name stay with it when an alias
    // follows. From "a,a1" the flag picks "a1", otherwise "a"; a key without a comma is used
    // whole.
    const size_t comma = entry->text.rfind(',');
    std::string part = entry->text;
    if (comma != std::string::npos) {
        part = useAliases ? entry->text.substr(comma + 1) : entry->text.substr(0, comma);
    }
    out->AppendString(part.c_str());
}

void TOuterJoinBuilder::AppendColumn(CText* out, uint32_t column) const {
    const RegisterEntry* entry = FindEntry(columns_, column);
    if (entry == nullptr) {
        out->AppendString(columnPrefix_);
        out->AppendUnsigned(column);
        return;
    }
    out->AppendString(entry->text.c_str());
}

void TOuterJoinBuilder::AppendJoinText(CText* out, const TOJJoinNode* node, uint32_t depth,
                                       bool useAliases) const {
    if (!node->IsJoin()) {
        const RegisterEntry* entry = FindEntry(tables_, node->table);
        if (entry == nullptr) {
            out->AppendString(tablePrefix_);
            out->AppendUnsigned(node->table);
            return;
        }
        std::string text = entry->text;
        const size_t comma = text.rfind(',');
        // A leaf shows both name and alias, "a,a1" as "a a1", whatever the flag says; the flag
        // only affects the conditions.
        if (comma != std::string::npos) {
            text[comma] = ' ';
        }
        out->AppendString(text.c_str());
        return;
    }
    // Nested joins are put in parentheses together with their ON part; the outermost one, at depth
    // 0, is enclosed by the braces of EmitText instead.
    if (depth > 0) {
        out->AppendChar('(');
    }
    AppendJoinText(out, node->Left(), depth + 1, useAliases);
    out->AppendString(node->kind == kLeftOuterJoin ? " LEFT OUTER JOIN " : " RIGHT OUTER JOIN ");
    AppendJoinText(out, node->Right(), depth + 1, useAliases);
    auto appendCondition = [&](uint32_t outerColumn, uint32_t innerColumn) {
        out->AppendChar('(');
        AppendTableRef(out, node->outerTable, useAliases);
        out->AppendChar('.');
        AppendColumn(out, outerColumn);
        out->AppendChar('=');
        AppendTableRef(out, node->innerTable, useAliases);
        out->AppendChar('.');
        AppendColumn(out, innerColumn);
        out->AppendChar(')');
    };
    out->AppendString(" ON ");
    appendCondition(node->outerColumn, node->innerColumn);
    // Most recent pair first; popped from a copy so that the text can be written again.
    Stacks<TOJJoinCols> pairs(node->extraColumns);
    TOJJoinCols pair;
    while (!pairs.IsEmpty()) {
        pairs.Pop(pair);
        out->AppendString(" AND ");
        appendCondition(pair.outerColumn, pair.innerColumn);
    }
    if (depth > 0) {
        out->AppendChar(')');
    }
}

CText TOuterJoinBuilder::EmitText(bool useAliases) const {
    CText text(uint32_t{40});
    bool first = true;
    // Trees are written in list order. Without join trees the text stays empty, so BuildJoinTrees
    // has to run first.
    for (const TOJJoinNode* tree = joinRoot_.firstChild; tree != nullptr;
         tree = tree->nextSibling) {
        if (!first) {
            text.AppendChar(',');
        }
        first = false;
        text.AppendString("{");
        text.AppendString("oj ");
        AppendJoinText(&text, tree, 0, useAliases);
        text.AppendString("}");
    }
    return text;
}
