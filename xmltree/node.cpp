/*
 * Keeps the links of a document tree and builds the node operations on top of them. The
 * tree-editing calls take the owner document's lock, check the request and then let NodeAccess
 * change the raw links, so link and unlink neither lock nor validate. The calling code raises the
 * parent's changeCount_, and NodeList compares that number to decide whether its cached position
 * still holds. Copying and destroying whole subtrees run as loops over the sibling and parent
 * links, not as recursion.
 */
#include "xmltree/node.h"

#include <new>
#include <ostream>
#include <utility>

#include "xmltree/document.h"
#include "xmltree/element.h"
#include "xmltree/internal/node_access.h"
#include "xmltree/internal/tree_writer.h"

namespace dom {

using internal::NodeAccess;
using internal::ReadScope;
using internal::WriteScope;

// ---------------------------------------------------------------------------------------------
// Raw links

// Siblings form a list whose first entry's `previous_` is the last entry, so a node needs no
// pointer to its last child.

void NodeAccess::link(Node* parent, Node* child, Node* before) {
    // Expects `child` to be unlinked and `before` to be null or a child of `parent`; neither is
    // checked here. Raising the change count is left to the caller.
    child->parent_ = parent;
    Node* first = parent->firstChild_;
    if (first == nullptr) {
        // An only child is also the last entry, so it points back to itself.
        child->previous_ = child;
        child->next_ = nullptr;
        parent->firstChild_ = child;
    } else if (before == nullptr) {
        // The last entry is reached through the first, so appending costs the same however many
        // children there are.
        Node* last = first->previous_;
        last->next_ = child;
        child->previous_ = last;
        child->next_ = nullptr;
        first->previous_ = child;
    } else {
        // Putting x before a in the list a, b: x takes over a's pointer to the last entry b, a
        // points back to x, and x becomes the first child.
        Node* previous = before->previous_;
        child->previous_ = previous;
        child->next_ = before;
        before->previous_ = child;
        if (before == first) {
            parent->firstChild_ = child;  // `previous` is the last entry and keeps no successor
        } else {
            previous->next_ = child;
        }
    }
    ++parent->childCount_;
}

void NodeAccess::unlink(Node* child) {
    Node* parent = child->parent_;
    Node* first = parent->firstChild_;
    Node* previous = child->previous_;
    Node* next = child->next_;
    // The new first child inherits the pointer to the last entry. Taking a out of a, b leaves b
    // pointing to itself.
    if (child == first) {
        parent->firstChild_ = next;
        if (next != nullptr)
            next->previous_ = previous;
    } else {
        previous->next_ = next;
        if (next != nullptr) {
            next->previous_ = previous;
        } else {
            // The last entry is going, so the first child must name the new last one. Taking b out
            // of a, b makes a point to itself again.
            first->previous_ = previous;
        }
    }
    --parent->childCount_;
    // A null parent marks the node as free; the destructor relies on it to know that no unlinking
    // is needed.
    child->parent_ = nullptr;
    child->previous_ = nullptr;
    child->next_ = nullptr;
}

void NodeAccess::destroyChildren(Node* node) {
    // The subtree is flattened into one work list through the sibling links: a node's children
    // are spliced in front of the rest before the node itself is deleted, so every destructor
    // finds no children and the stack depth stays constant however deep the tree is.
    Node* work = node->firstChild_;
    node->firstChild_ = nullptr;
    node->childCount_ = 0;
    while (work != nullptr) {
        Node* current = work;
        work = current->next_;
        if (Node* first = current->firstChild_) {
            // With A, B on the work list and A holding a1, a2, the last child a2 gets B as its
            // successor and the list becomes a1, a2, B. `first->previous_` finds a2 without a
            // walk.
            first->previous_->next_ = work;
            work = first;
            current->firstChild_ = nullptr;
            current->childCount_ = 0;
        }
        // The parent may already be deleted at this point, so the link has to be cleared before
        // the destructor looks at it.
        current->parent_ = nullptr;
        current->previous_ = nullptr;
        current->next_ = nullptr;
        delete current;
    }
}

Node* NodeAccess::cloneTree(const Node* source, bool deep, Document* target) {
    // Made outside the try block: if this first copy fails, there is nothing to free yet.
    Node* root = source->shallowClone(target);
    if (!deep || source->firstChild_ == nullptr)
        return root;
    // A copied document owns its own descendants; below any other root they belong to `target`.
    Document* childOwner =
        root->type_ == Node::DOCUMENT_NODE ? static_cast<Document*>(root) : target;
    try {
        const Node* from = source->firstChild_;
        Node* copyParent = root;
        Node* copy = from->shallowClone(childOwner);
        link(copyParent, copy, nullptr);
        for (;;) {
            // Pre-order walk in which `copyParent` follows the parent of `from`. For a source
            // holding A (with child a) and B: A is copied under the root, a under A's copy, then
            // the climb from a to A moves `copyParent` back to the root, where B's copy is linked.
            if (from->firstChild_ != nullptr) {
                from = from->firstChild_;
                copyParent = copy;
            } else {
                while (from->next_ == nullptr) {
                    // The climb ends at `source` itself, so the source's own siblings are never
                    // copied.
                    from = from->parent_;
                    if (from == source)
                        return root;
                    copyParent = copyParent->parent_;
                }
                from = from->next_;
            }
            copy = from->shallowClone(childOwner);
            link(copyParent, copy, nullptr);
        }
    } catch (...) {
        // Finished copies are already linked below the root, so deleting it frees them too.
        delete root;
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Node

void* Node::operator new(size_t size) {
    return internal::NodeArena::allocate(nullptr, size);
}

void* Node::operator new(size_t size, internal::NodeArena* arena) {
    return internal::NodeArena::allocate(arena, size);
}

void* Node::operator new(size_t size, internal::NodeArena* arena, size_t extra) {
    return internal::NodeArena::allocate(arena, size + extra);
}

// `release` gets the pointer alone, so this one form serves nodes from an arena and from the heap.
void Node::operator delete(void* memory) noexcept {
    internal::NodeArena::release(memory);
}

// The language calls the placement forms when a constructor throws after the operator new with the
// same extra parameters; without a match the memory would not be given back.
void Node::operator delete(void* memory, internal::NodeArena*, size_t) noexcept {
    internal::NodeArena::release(memory);
}

void Node::operator delete(void* memory, internal::NodeArena*) noexcept {
    internal::NodeArena::release(memory);
}

Node::Node(Document* owner, uint16_t type, bool mayHaveChildren)
    : ownerDocument_(owner), type_(type), mayHaveChildren_(mayHaveChildren ? 1 : 0) {}

Node::~Node() {
    // A node deleted while still linked would leave its parent pointing at freed memory.
    if (parent_ != nullptr) {
        Node* parent = parent_;
        NodeAccess::unlink(this);
        // Makes a NodeList that has cached this node drop its position.
        ++parent->changeCount_;
    }
    if (firstChild_ != nullptr)
        NodeAccess::destroyChildren(this);
}

// Takes no lock itself; output() holds the reader lock around it.
void Node::put(std::ostream& stream, int depth) const {
    internal::writeTree(stream, this, depth);
}

// The basic rule, which derived classes can override. Insertion applies it to the new child and,
// for a fragment, to each child of the fragment as well.
bool Node::allowChild(const Node* child) const {
    if (child == nullptr || child->type_ == DOCUMENT_NODE)
        return false;
    return mayHaveChildren_ != 0;
}

std::string Node::getNodeName() const {
    return std::string();
}

std::string Node::getNodeValue() const {
    return std::string();
}

// A node class that does not override this accepts the call and ignores the value.
void Node::setNodeValue(const std::string&) {}

Document* Node::getOwnerDocument() const {
    return ownerDocument_;
}

NamedNodeMap Node::getAttributes() const {
    return NamedNodeMap();
}

Node* Node::cloneNode(bool deep) const {
    // The writer lock is taken although the source is only read, so a thread must give up its read
    // lock on the document before cloning.
    WriteScope lock(this);
    try {
        return NodeAccess::cloneTree(this, deep, ownerDocument_);
    } catch (const std::bad_alloc&) {
        throw DOMException(DOMException::LIST_ALLOCATION_ERR);
    }
}

Node* Node::cloneNode(bool deep, Document* target) const {
    // A document's copy owns itself, so `target` has no effect on it. A null target means the
    // present owner.
    if (type_ == DOCUMENT_NODE || target == nullptr || target == ownerDocument_) {
        return cloneNode(deep);
    }
    // Both locks are taken in one global order so that two threads copying between the same two
    // documents in opposite directions cannot wait for each other.
    const Node* first = ownerDocument_;
    // Ordered by address: for documents at 0x1000 and 0x2000 both copy directions lock 0x1000
    // first.
    const Node* second = target;
    if (second < first)
        std::swap(first, second);
    WriteScope firstLock(first);
    WriteScope secondLock(second);
    try {
        return NodeAccess::cloneTree(this, deep, target);
    } catch (const std::bad_alloc&) {
        throw DOMException(DOMException::LIST_ALLOCATION_ERR);
    }
}

Node* Node::getParentNode() const {
    ReadScope lock(this);
    return parent_;
}

NodeList Node::getChildNodes() const {
    return NodeList(this);
}

Node* Node::getFirstChild() const {
    ReadScope lock(this);
    return firstChild_;
}

Node* Node::getLastChild() const {
    ReadScope lock(this);
    return firstChild_ != nullptr ? firstChild_->previous_ : nullptr;
}

Node* Node::getPreviousSibling() const {
    ReadScope lock(this);
    // The first child's `previous_` holds the last entry, which must not be reported as a sibling
    // before it.
    return parent_ != nullptr && parent_->firstChild_ != this ? previous_ : nullptr;
}

Node* Node::getNextSibling() const {
    ReadScope lock(this);
    return parent_ != nullptr ? next_ : nullptr;
}

bool Node::hasChildNodes() const {
    ReadScope lock(this);
    return firstChild_ != nullptr;
}

uint32_t Node::getChangeCount() const {
    ReadScope lock(this);
    return changeCount_;
}

// Looks at this node's own flag only; a read-only ancestor does not count.
void Node::checkWritable() const {
    if (readOnly_ != 0)
        throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
}

bool Node::isSelfOrAncestorOf(const Node* node) const {
    if (node == this)
        return true;
    // A node without children is nobody's ancestor; this keeps appending new leaves O(1).
    if (firstChild_ == nullptr)
        return false;
    // Climbs from `node`, so the cost is its depth and not the size of this subtree. Callers use
    // the answer to refuse putting a node below itself, which would close a cycle.
    for (const Node* up = node->parent_; up != nullptr; up = up->parent_) {
        if (up == this)
            return true;
    }
    return false;
}

Node* Node::insertBefore(Node* newChild, Node* refChild) {
    // This lock covers the new child too, since a node of another document is refused before any
    // link changes.
    WriteScope lock(this);
    return insertLocked(newChild, refChild);
}

Node* Node::appendChild(Node* newChild) {
    return insertBefore(newChild, nullptr);
}

// Requires the writer lock. When several checks fail, their order decides which exception the
// caller sees, and no link has changed when one is thrown.
Node* Node::insertLocked(Node* newChild, Node* refChild) {
    if (newChild == nullptr || !allowChild(newChild)) {
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    }
    checkWritable();
    if (newChild->ownerDocument_ != ownerDocument_) {
        throw DOMException(DOMException::WRONG_DOCUMENT_ERR);
    }
    if (newChild->type_ == DOCUMENT_FRAGMENT_NODE) {
        // Everything is checked before the first child moves, so a refused fragment stays whole.
        if (newChild->isSelfOrAncestorOf(this)) {
            throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
        }
        if (refChild != nullptr && refChild->parent_ != this) {
            throw DOMException(DOMException::NOT_FOUND_ERR);
        }
        // The fragment loses its children, so it must be writable as well.
        newChild->checkWritable();
        bool hasElement = false;
        // A document takes one element at most. For an empty document and a fragment holding two
        // elements, the first sets `hasElement` and the second is refused.
        if (type_ == DOCUMENT_NODE) {
            hasElement = static_cast<const Document*>(this)->getDocumentElement() != nullptr;
        }
        for (const Node* c = newChild->firstChild_; c != nullptr; c = c->next_) {
            if (!allowChild(c))
                throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
            if (type_ == DOCUMENT_NODE && c->type_ == ELEMENT_NODE) {
                if (hasElement)
                    throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
                hasElement = true;
            }
        }
        // Linking each child before the same `refChild` keeps their order: x, y before r gives x,
        // r and then x, y, r. The emptied fragment is returned and stays the caller's.
        while (Node* c = newChild->firstChild_) {
            NodeAccess::unlink(c);
            NodeAccess::link(this, c, refChild);
            ++changeCount_;
        }
        ++newChild->changeCount_;
        return newChild;
    }
    if (newChild->isSelfOrAncestorOf(this)) {
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    }
    if (refChild != nullptr && refChild->parent_ != this) {
        throw DOMException(DOMException::NOT_FOUND_ERR);
    }
    // Inserting a node before itself changes nothing. This must be settled before the unlinking
    // below, which would take the reference node out of the list.
    if (newChild == refChild)
        return newChild;
    if (Node* oldParent = newChild->parent_) {
        // Moving a node also changes its old parent, so a read-only one refuses before anything is
        // unlinked.
        oldParent->checkWritable();
        NodeAccess::unlink(newChild);
        ++oldParent->changeCount_;
    }
    NodeAccess::link(this, newChild, refChild);
    ++changeCount_;
    return newChild;
}

Node* Node::removeChild(Node* oldChild) {
    WriteScope lock(this);
    checkWritable();
    if (oldChild == nullptr || oldChild->parent_ != this) {
        throw DOMException(DOMException::NOT_FOUND_ERR);
    }
    NodeAccess::unlink(oldChild);
    ++changeCount_;
    // The removed node has no parent any more, so the caller now owns it and must delete it or
    // insert it again.
    return oldChild;
}

Node* Node::replaceChild(Node* newChild, Node* oldChild) {
    WriteScope lock(this);
    if (newChild == nullptr || !allowChild(newChild)) {
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    }
    checkWritable();
    if (oldChild == nullptr)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    if (newChild->ownerDocument_ != ownerDocument_) {
        throw DOMException(DOMException::WRONG_DOCUMENT_ERR);
    }
    if (newChild->isSelfOrAncestorOf(this)) {
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    }
    // Checked before the new child leaves its parent, so a refused call changes nothing.
    if (oldChild->parent_ != this)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    if (newChild == oldChild)
        return oldChild;
    if (Node* oldParent = newChild->parent_) {
        oldParent->checkWritable();
        NodeAccess::unlink(newChild);
        ++oldParent->changeCount_;
    }
    // Linking in front of the old child first keeps the position. Replacing b by c in a, b, c
    // gives a, b, then a, c, b, and finally a, c.
    NodeAccess::link(this, newChild, oldChild);
    NodeAccess::unlink(oldChild);
    ++changeCount_;
    return oldChild;
}

std::ostream& Node::output(std::ostream& stream, int depth) const {
    ReadScope lock(this);
    put(stream, depth);
    return stream;
}

// Appends copies of the children of `source`, which must not be null or this node: each copy would
// lengthen the list being walked. With `deep` false the direct children are still copied, but
// without descendants. Copies linked before a failed allocation stay in place.
void Node::cloneChildren(const Node* source, bool deep, Document* target) {
    WriteScope lock(this);
    checkWritable();
    if (target == nullptr)
        target = ownerDocument_;
    for (const Node* c = source->firstChild_; c != nullptr; c = c->next_) {
        Node* copy = nullptr;
        try {
            copy = NodeAccess::cloneTree(c, deep, target);
        } catch (const std::bad_alloc&) {
            throw DOMException(DOMException::LIST_ALLOCATION_ERR);
        }
        NodeAccess::link(this, copy, nullptr);
        ++changeCount_;
    }
}

void Node::deleteChildren() {
    WriteScope lock(this);
    checkWritable();
    NodeAccess::destroyChildren(this);
    ++changeCount_;
}

// The four lock helpers do nothing when lockOf returns null. Each lock call needs its matching
// unlock.
void Node::readLockNode() const {
    if (RWLock* lock = NodeAccess::lockOf(this))
        lock->lockReader();
}

void Node::readUnlockNode() const {
    if (RWLock* lock = NodeAccess::lockOf(this))
        lock->unlockReader();
}

void Node::writeLockNode() const {
    if (RWLock* lock = NodeAccess::lockOf(this))
        lock->lockWriter();
}

void Node::writeUnlockNode() const {
    if (RWLock* lock = NodeAccess::lockOf(this))
        lock->unlockWriter();
}

// ---------------------------------------------------------------------------------------------
// NodeList

NodeList::NodeList(const Node* node) : node_(node) {}

NodeList::NodeList(const NodeList& other) : node_(other.node_) {}

NodeList& NodeList::operator=(const NodeList& other) {
    node_ = other.node_;
    // The cached position belongs to the former node, whose change count could happen to equal the
    // new one's.
    cachedNode_ = nullptr;
    return *this;
}

NodeList::~NodeList() = default;

uint32_t NodeList::length() const {
    if (node_ == nullptr)
        return 0;
    ReadScope lock(node_);
    return node_->childCount_;
}

Node* NodeList::item(uint32_t index) const {
    if (node_ == nullptr)
        return nullptr;
    ReadScope lock(node_);
    // The bound check under the lock guarantees that the walk below never runs off the end of the
    // list.
    if (index >= node_->childCount_)
        return nullptr;
    Node* found = nullptr;
    if (index == 0) {
        found = node_->firstChild_;
    } else if (cachedNode_ != nullptr && cachedChangeCount_ == node_->changeCount_ &&
               cachedIndex_ + 1 == index) {
        found = cachedNode_->next_;
    } else if (cachedNode_ != nullptr && cachedChangeCount_ == node_->changeCount_ &&
               cachedIndex_ == index + 1) {
        found = cachedNode_->previous_;
    } else if (cachedNode_ != nullptr && cachedChangeCount_ == node_->changeCount_ &&
               cachedIndex_ == index) {
        found = cachedNode_;
    } else {
        found = node_->firstChild_;
        for (uint32_t i = 0; i < index; ++i)
            found = found->next_;
    }
    cachedNode_ = found;
    cachedIndex_ = index;
    cachedChangeCount_ = node_->changeCount_;
    return found;
}

}  // namespace dom
