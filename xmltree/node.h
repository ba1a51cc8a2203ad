#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "xmltree/dom_exception.h"
#include "xmltree/export.h"

namespace dom {

class Attr;
class Document;
class Element;
class NamedNodeMap;
class Node;
class NodeList;

namespace internal {
class NodeArena;
struct NodeAccess;
}  // namespace internal

// Live view of a node's children. The position cache makes walking the list in order cost one
// step per item. One object serves one thread at a time (the cache is per object); the node it
// shows must outlive it.
class XMLTREE_API NodeList {
public:
    explicit NodeList(const Node* node);
    // A copy shows the same node and starts without a cache.
    NodeList(const NodeList& other);
    NodeList& operator=(const NodeList& other);
    ~NodeList();

    uint32_t length() const;
    // Null when the index is out of range.
    Node* item(uint32_t index) const;

private:
    const Node* node_;
    mutable Node* cachedNode_ = nullptr;
    mutable uint32_t cachedIndex_ = 0;
    mutable uint32_t cachedChangeCount_ = 0;
};

// Live view of an element's attributes; the map of any other node is empty (and read-only).
// The element must outlive the map.
class XMLTREE_API NamedNodeMap {
public:
    // An empty map.
    NamedNodeMap();
    NamedNodeMap(const NamedNodeMap& other);
    NamedNodeMap& operator=(const NamedNodeMap& other);
    ~NamedNodeMap();

    uint32_t length() const;
    // The attribute node at the index (null when out of range); it stays the element's.
    Node* item(uint32_t index) const;
    Node* getNamedItem(const std::string& name) const;
    // Appends the attribute, or puts it in place of the one with the same name and returns the
    // replaced node (the caller then owns it). Throws 7 on an empty map, 3 for a node that is not
    // an attribute, 4 for one of another document and 10 for one that another element holds.
    Node* setNamedItem(Node* node);
    // Removes and returns the attribute (the caller owns it); throws 8 when absent.
    Node* removeNamedItem(const std::string& name);
    // Deletes every attribute.
    void removeAllNamedItems();

private:
    friend class Element;
    explicit NamedNodeMap(Element* owner);

    Element* owner_ = nullptr;
};

// Base of every node of a document tree (DOM Level 1 core). A node belongs to the caller until
// it is inserted; from then on its parent owns it and deletes it with itself. A node may still be
// deleted after its document, but not otherwise used. No operation recurses over the tree, so
// depth is bounded only by memory.
// Thread-safety: every operation takes the reader or writer lock of the owner document unless the
// document is single-user; the lock is re-entrant for the writing thread.
class XMLTREE_API Node {
public:
    enum NodeType : uint16_t {
        ELEMENT_NODE = 1,
        ATTRIBUTE_NODE = 2,
        TEXT_NODE = 3,
        CDATA_SECTION_NODE = 4,
        ENTITY_REFERENCE_NODE = 5,
        ENTITY_NODE = 6,
        PROCESSING_INSTRUCTION_NODE = 7,
        COMMENT_NODE = 8,
        DOCUMENT_NODE = 9,
        DOCUMENT_TYPE_NODE = 10,
        DOCUMENT_FRAGMENT_NODE = 11,
        NOTATION_NODE = 12,
    };

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Nodes the library makes come from their document's arena; others from the heap.
    static void* operator new(size_t size);
    static void* operator new(size_t size, internal::NodeArena* arena);
    // With `extra` bytes behind the object, for data the node keeps inline.
    static void* operator new(size_t size, internal::NodeArena* arena, size_t extra);
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, internal::NodeArena* arena) noexcept;
    static void operator delete(void* memory, internal::NodeArena* arena, size_t extra) noexcept;

protected:
    // Writes this node and its subtree; see output().
    virtual void put(std::ostream& stream, int depth) const;
    // A copy without children (an element keeps copies of its attributes) owned by `owner`.
    virtual Node* shallowClone(Document* owner) const = 0;
    virtual bool allowChild(const Node* child) const;

public:
    // Deletes the whole subtree; no recursion, so depth does not matter.
    virtual ~Node();
    virtual uint16_t getNodeType() const = 0;
    virtual std::string getNodeName() const;
    virtual std::string getNodeValue() const;
    virtual void setNodeValue(const std::string& value);
    virtual Document* getOwnerDocument() const;
    virtual NamedNodeMap getAttributes() const;
    virtual Node* cloneNode(bool deep) const;

    // Same as cloneNode(deep), but the clone and its descendants belong to `target`.
    Node* cloneNode(bool deep, Document* target) const;

    Node* getParentNode() const;
    NodeList getChildNodes() const;
    Node* getFirstChild() const;
    Node* getLastChild() const;
    Node* getPreviousSibling() const;
    Node* getNextSibling() const;
    bool hasChildNodes() const;
    uint32_t getChangeCount() const;

    Node* insertBefore(Node* newChild, Node* refChild);
    Node* replaceChild(Node* newChild, Node* oldChild);
    Node* removeChild(Node* oldChild);
    Node* appendChild(Node* newChild);

    // Writes the subtree under the document's reader lock. A whole document is written with
    // depth -1 (its children then start at column 0), a single element with depth 0.
    std::ostream& output(std::ostream& stream, int depth) const;

protected:
    Node(Document* owner, uint16_t type, bool mayHaveChildren);

    void cloneChildren(const Node* source, bool deep, Document* target);
    // Deletes every child under the writer lock.
    void deleteChildren();
    void readLockNode() const;
    void readUnlockNode() const;
    void writeLockNode() const;
    void writeUnlockNode() const;
    // Throws 7 when the node is read-only.
    void checkWritable() const;

private:
    friend struct internal::NodeAccess;
    friend class Document;
    friend class Element;
    friend class NamedNodeMap;
    friend class NodeList;

    Node* insertLocked(Node* newChild, Node* refChild);
    bool isSelfOrAncestorOf(const Node* node) const;

    Node* parent_ = nullptr;
    Node* firstChild_ = nullptr;
    // The previous sibling; for the first child, the last one.
    Node* previous_ = nullptr;
    Node* next_ = nullptr;
    Document* ownerDocument_;
    uint32_t childCount_ = 0;
    uint32_t changeCount_ = 0;
    uint16_t type_;
    uint8_t mayHaveChildren_;

protected:
    // Modifications of a read-only node throw 7; nothing in the library sets it. (Declared last
    // so that it packs with the flags above.)
    uint8_t readOnly_ = 0;
};

}  // namespace dom
