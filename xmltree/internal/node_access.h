#pragma once

#include "xmltree/document.h"
#include "xmltree/internal/attr_entry.h"
#include "xmltree/internal/node_arena.h"
#include "xmltree/node.h"
#include "xmltree/rw_lock.h"

namespace dom::internal {

// The library's own access to node internals: raw links for the parser, the writer and the
// iterative tree walks, and the lock of a node's document.
struct NodeAccess {
    static RWLock* lockOf(const Node* node) {
        const Document* doc = node->ownerDocument_;
        return doc != nullptr && doc->locks() ? doc->lock_ : nullptr;
    }

    // Where nodes of `document` are made (null: the heap).
    static NodeArena* arena(const Document* document) {
        return document != nullptr ? document->arena_ : nullptr;
    }
    static Node* parent(const Node* node) { return node->parent_; }
    static Node* firstChild(const Node* node) { return node->firstChild_; }
    static Node* nextSibling(const Node* node) { return node->next_; }
    static uint16_t type(const Node* node) { return node->type_; }
    static Document* ownerDocument(const Node* node) { return node->ownerDocument_; }
    static const std::string& tagName(const Element* element) { return *element->tagName_; }
    // A new element whose name is already interned for `document`, with room for that many
    // attributes in its own allocation.
    static Element* makeElement(Document* document, const std::string* name,
                                uint32_t attributeCapacity);
    static uint32_t attributeCount(const Element* element) { return element->attributeCount_; }
    static const AttrEntry& attribute(const Element* element, uint32_t index) {
        return element->attributes_[index];
    }
    // The entry of that name, or null.
    static const AttrEntry* findAttribute(const Element* element, const std::string& name) {
        const uint32_t index = element->findAttribute(name);
        return index != Element::kNotFound ? &element->attributes_[index] : nullptr;
    }
    static void reserveAttributes(Element* element, uint32_t count) {
        element->reserveAttributes(count);
    }
    // Requires: no attribute of that name exists yet.
    static void appendAttribute(Element* element, const std::string* name, std::string_view value) {
        element->appendAttribute(name, value, nullptr);
    }
    static const std::string& attrName(const Attr* attr) { return attr->name_; }
    static const std::string& attrValue(const Attr* attr) { return attr->value_; }
    static const std::string& data(const CharacterData* node) { return node->data_; }
    static std::string& mutableData(CharacterData* node) { return node->data_; }
    static const std::string& piTarget(const ProcessingInstruction* pi) { return pi->target_; }
    static const std::string& piData(const ProcessingInstruction* pi) { return pi->data_; }
    static const std::string& doctypeName(const DocumentType* node) { return node->name_; }
    static const std::string& entityName(const EntityReference* node) { return node->name_; }

    static void checkWritableNode(const Node* node) { node->checkWritable(); }
    static void countChange(Node* node) { ++node->changeCount_; }

    // Links `child` (which has no parent) before `before`, or at the end when `before` is null.
    // Requires: no checks are needed and the caller counts the change.
    static void link(Node* parent, Node* child, Node* before);
    // Takes `child` out of its parent's list; the caller counts the change.
    static void unlink(Node* child);
    // Deletes every child of `node` and its subtree without recursion and without locking.
    static void destroyChildren(Node* node);
    // Copies `source` (and, when deep, its subtree) without recursion; the copies belong to
    // `target`, or to the copy itself when `source` is a document.
    static Node* cloneTree(const Node* source, bool deep, Document* target);
};

// Holds a node's document lock for reading over a scope (nothing for a single-user document).
class ReadScope {
public:
    explicit ReadScope(const Node* node) : lock_(NodeAccess::lockOf(node)) {
        if (lock_ != nullptr)
            lock_->lockReader();
    }
    ~ReadScope() {
        if (lock_ != nullptr)
            lock_->unlockReader();
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    RWLock* lock_;
};

// Holds a node's document lock for writing over a scope (nothing for a single-user document).
class WriteScope {
public:
    explicit WriteScope(const Node* node) : lock_(NodeAccess::lockOf(node)) {
        if (lock_ != nullptr)
            lock_->lockWriter();
    }
    ~WriteScope() {
        if (lock_ != nullptr)
            lock_->unlockWriter();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    RWLock* lock_;
};

}  // namespace dom::internal
