/*
 * Keeps an element's attributes in one array of entries and offers them as strings, as Attr nodes
 * or through a NamedNodeMap. An entry holds the current value and, once a node exists for it, a
 * pointer to that Attr, which has its own copy of the value; a write has to update both.
 * Attr::ownerElement_ points back: while it is set the element owns the node, and once it is null
 * the caller does. Element's private helpers take no document lock themselves, so the reading and
 * changing methods open a ReadScope or WriteScope before calling them.
 */
#include "xmltree/element.h"

#include <new>
#include <utility>

#include "xmltree/document.h"
#include "xmltree/internal/attr_entry.h"
#include "xmltree/internal/node_access.h"

namespace dom {

using internal::NodeAccess;
using internal::ReadScope;
using internal::WriteScope;

// ---------------------------------------------------------------------------------------------
// Attr

Attr::Attr(Document* owner, std::string name, std::string value, bool isDefault)
    : Node(owner, ATTRIBUTE_NODE, false),
      name_(std::move(name)),
      value_(std::move(value)),
      specified_(isDefault ? 0 : 1) {}

Attr::~Attr() {
    // Deleting a node that an element still lists removes the attribute; the element would
    // otherwise keep a pointer to freed memory.
    if (ownerElement_ != nullptr) {
        const uint32_t index = ownerElement_->findAttributeNode(this);
        if (index != Element::kNotFound)
            ownerElement_->eraseAttribute(index);
    }
}

std::string Attr::getNodeName() const {
    return name_;
}

std::string Attr::getNodeValue() const {
    return getValue();
}

void Attr::setNodeValue(const std::string& value) {
    setValue(value);
}

std::string Attr::getName() const {
    return name_;
}

std::string Attr::getValue() const {
    ReadScope lock(this);
    return value_;
}

void Attr::setValue(const std::string& value) {
    WriteScope lock(this);
    checkWritable();
    if (ownerElement_ != nullptr) {
        const uint32_t index = ownerElement_->findAttributeNode(this);
        if (index != Element::kNotFound) {
            // Element::getAttribute reads the entry and never looks at the node, so the entry must
            // receive the new value too.
            ownerElement_->attributes_[index].value.assign(
                NodeAccess::arena(NodeAccess::ownerDocument(ownerElement_)), value);
        }
    }
    value_ = value;
    specified_ = 1;
}

bool Attr::getSpecified() const {
    ReadScope lock(this);
    return specified_ != 0;
}

Node* Attr::shallowClone(Document* owner) const {
    Attr* copy = new (NodeAccess::arena(owner)) Attr(owner, name_, value_, true);
    copy->specified_ = specified_;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Element: attribute storage

Element::Element(Document* owner, std::string tagName)
    : Node(owner, ELEMENT_NODE, true),
      tagName_(internal::NodeArena::intern(NodeAccess::arena(owner), tagName)),
      attributeCapacity_(0),
      attributesInline_(0) {}

Element::Element(Document* owner, const std::string* tagName)
    : Node(owner, ELEMENT_NODE, true),
      tagName_(tagName),
      attributeCapacity_(0),
      attributesInline_(0) {}

// Allocates the element and room for its attributes as one block, so a parsed element needs no
// second allocation while it stays within `attributeCapacity`. With 64-bit pointers an entry takes
// 32 bytes, so a capacity of 3 adds 96 bytes behind the element. The room starts out raw:
// attributeCount_ stays 0 until appendAttribute constructs entries in it.
Element* NodeAccess::makeElement(Document* document, const std::string* name,
                                 uint32_t attributeCapacity) {
    if (attributeCapacity == 0)
        return new (arena(document)) Element(document, name);
    Element* element =
        new (arena(document), sizeof(AttrEntry) * attributeCapacity) Element(document, name);
    // The first address behind the element is aligned for an entry, since both types hold pointers
    // and an object's size is a multiple of its alignment.
    element->attributes_ = reinterpret_cast<AttrEntry*>(element + 1);
    element->attributeCapacity_ = attributeCapacity;
    element->attributesInline_ = 1;
    return element;
}

Element::~Element() {
    for (uint32_t i = 0; i < attributeCount_; ++i) {
        if (Attr* node = attributes_[i].node.load(std::memory_order_relaxed)) {
            // Clearing the back pointer keeps ~Attr from calling eraseAttribute, which would shift
            // the array under this loop.
            node->ownerElement_ = nullptr;
            delete node;
        }
        attributes_[i].~AttrEntry();
    }
    // Inline entries go away with the element's own block; only an array allocated separately is
    // released here.
    if (!attributesInline_)
        internal::NodeArena::release(attributes_);
}

// Grows to the exact count the first time and at least doubles after that: single appends give
// capacities 1, 2, 4, 8, while a request for 5 at capacity 2 gives 5, as doubling reaches only 4.
// Memory is obtained before the old entries are touched, so a failed allocation leaves the element
// as it was.
void Element::reserveAttributes(uint32_t count) {
    if (count <= attributeCapacity_)
        return;
    uint32_t capacity = attributeCapacity_ == 0 ? count : attributeCapacity_ * 2;
    if (capacity < count)
        capacity = count;
    void* memory = internal::NodeArena::allocate(NodeAccess::arena(NodeAccess::ownerDocument(this)),
                                                 sizeof(AttrEntry) * capacity);
    auto* entries = static_cast<AttrEntry*>(memory);
    for (uint32_t i = 0; i < attributeCount_; ++i) {
        // Attr nodes point to the element and not to their entry, so moving entries needs no
        // repair in the nodes.
        new (&entries[i]) AttrEntry(std::move(attributes_[i]));
        attributes_[i].~AttrEntry();
    }
    if (!attributesInline_)
        internal::NodeArena::release(attributes_);
    attributes_ = entries;
    attributeCapacity_ = capacity;
    // From now on the entries live outside the element's block, even if they started inside it.
    attributesInline_ = 0;
}

// Both steps that can run out of memory come before the entry is constructed and counted, so a
// failure leaves the list unchanged. `name` is kept as a pointer and not copied, so it must be the
// interned string of this document.
void Element::appendAttribute(const std::string* name, std::string_view value, Attr* node) {
    reserveAttributes(attributeCount_ + 1);
    internal::CompactText text(NodeAccess::arena(NodeAccess::ownerDocument(this)), value);
    new (&attributes_[attributeCount_]) AttrEntry(name, std::move(text), node);
    ++attributeCount_;
    if (node != nullptr)
        node->ownerElement_ = this;
}

// Closes the gap and keeps the order: erasing index 0 of a, b, c moves b to 0 and c to 1, then
// destroys slot 2. An entry does not delete its Attr, so the caller must have deleted or detached
// the node first.
void Element::eraseAttribute(uint32_t index) {
    for (uint32_t i = index + 1; i < attributeCount_; ++i) {
        attributes_[i - 1] = std::move(attributes_[i]);
    }
    --attributeCount_;
    attributes_[attributeCount_].~AttrEntry();
}

uint32_t Element::findAttribute(const std::string& name) const {
    for (uint32_t i = 0; i < attributeCount_; ++i) {
        if (*attributes_[i].name == name)
            return i;
    }
    return kNotFound;
}

// Compares addresses, not names. Passing null would match the first entry that has no node yet.
uint32_t Element::findAttributeNode(const Attr* attr) const {
    for (uint32_t i = 0; i < attributeCount_; ++i) {
        if (attributes_[i].node.load(std::memory_order_relaxed) == attr)
            return i;
    }
    return kNotFound;
}

Attr* Element::attributeNode(uint32_t index) const {
    AttrEntry& entry = attributes_[index];
    if (Attr* node = entry.node.load(std::memory_order_acquire))
        return node;
    // Several readers may ask at once; one makes the node, the others see it.
    Document* owner = NodeAccess::ownerDocument(this);
    internal::NodeArena* arena = NodeAccess::arena(owner);
    // The mutex is needed even under the document's read lock, which admits several readers, and
    // this method writes to the entry.
    std::lock_guard<std::mutex> lock(arena->attributeNodeMutex());
    // Another reader may have stored the node while this thread waited for the mutex.
    if (Attr* node = entry.node.load(std::memory_order_acquire))
        return node;
    Attr* node = nullptr;
    try {
        // An entry without a node stands for a specified attribute, hence `isDefault` is false.
        node = new (arena) Attr(owner, *entry.name, entry.value.str(), false);
    } catch (const std::bad_alloc&) {
        throw DOMException(DOMException::LIST_ALLOCATION_ERR);
    }
    node->ownerElement_ = const_cast<Element*>(this);
    // The release store comes last: a reader whose acquire load finds the pointer also sees the
    // finished node and its ownerElement_.
    entry.node.store(node, std::memory_order_release);
    return node;
}

// Hands the node over to the caller, making one if nobody had asked for it before. The entry stays
// in the list without a node, so the caller must then erase or refill it. Relaxed access is enough
// because callers hold the write scope, which keeps readers out. The allocation precedes any
// change, so a failure leaves the entry intact.
Attr* Element::detachAttributeNode(uint32_t index) {
    AttrEntry& entry = attributes_[index];
    Attr* node = entry.node.load(std::memory_order_relaxed);
    if (node == nullptr) {
        Document* owner = NodeAccess::ownerDocument(this);
        try {
            node =
                new (NodeAccess::arena(owner)) Attr(owner, *entry.name, entry.value.str(), false);
        } catch (const std::bad_alloc&) {
            throw DOMException(DOMException::LIST_ALLOCATION_ERR);
        }
    }
    node->ownerElement_ = nullptr;
    entry.node.store(nullptr, std::memory_order_relaxed);
    return node;
}

// ---------------------------------------------------------------------------------------------
// Element: interface

bool Element::allowChild(const Node* child) const {
    if (child == nullptr)
        return false;
    switch (NodeAccess::type(child)) {
        case ELEMENT_NODE:
        case TEXT_NODE:
        case CDATA_SECTION_NODE:
        case ENTITY_REFERENCE_NODE:
        case PROCESSING_INSTRUCTION_NODE:
        case COMMENT_NODE:
        case DOCUMENT_FRAGMENT_NODE:
            return true;
        default:
            return false;
    }
}

Node* Element::shallowClone(Document* owner) const {
    internal::NodeArena* arena = NodeAccess::arena(owner);
    // Interned names are shared within one document, so a copy in the same document can reuse the
    // pointers; a copy for another document must intern them in that document's arena.
    const bool sameDocument = owner == NodeAccess::ownerDocument(this);
    auto rename = [&](const std::string* name) {
        return sameDocument ? name : internal::NodeArena::intern(arena, *name);
    };
    Element* copy = new (arena) Element(owner, rename(tagName_));
    try {
        // Reserving the full count first makes one allocation of the exact size instead of growing
        // step by step.
        copy->reserveAttributes(attributeCount_);
        for (uint32_t i = 0; i < attributeCount_; ++i) {
            const AttrEntry& entry = attributes_[i];
            Attr* node = entry.node.load(std::memory_order_relaxed);
            // Only an unspecified attribute needs its own node to keep that flag.
            Attr* nodeCopy = nullptr;
            if (node != nullptr && node->specified_ == 0) {
                nodeCopy = static_cast<Attr*>(static_cast<const Node*>(node)->shallowClone(owner));
            }
            copy->appendAttribute(rename(entry.name), entry.value.view(), nodeCopy);
        }
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

// The map is a live view that holds only the element pointer, so it shows later changes and must
// not be used once the element is deleted.
NamedNodeMap Element::getAttributes() const {
    return NamedNodeMap(const_cast<Element*>(this));
}

std::string Element::getAttribute(const std::string& name) const {
    ReadScope lock(this);
    const uint32_t index = findAttribute(name);
    return index != kNotFound ? attributes_[index].value.str() : std::string();
}

void Element::setAttribute(const std::string& name, const std::string& value) {
    WriteScope lock(this);
    checkWritable();
    // An existing attribute takes the new value in place: it keeps its position, and an Attr
    // pointer a caller holds stays valid.
    const uint32_t index = findAttribute(name);
    try {
        if (index == kNotFound) {
            appendAttribute(internal::NodeArena::intern(
                                NodeAccess::arena(NodeAccess::ownerDocument(this)), name),
                            value, nullptr);
            return;
        }
        AttrEntry& entry = attributes_[index];
        entry.value.assign(NodeAccess::arena(NodeAccess::ownerDocument(this)), value);
        // A node handed out earlier must show the new value as well; an entry without one needs
        // nothing more, as its node will be built from the entry.
        if (Attr* node = entry.node.load(std::memory_order_relaxed)) {
            node->value_ = value;
            node->specified_ = 1;
        }
    } catch (const std::bad_alloc&) {
        throw DOMException(DOMException::LIST_ALLOCATION_ERR);
    }
}

void Element::removeAttribute(const std::string& name) {
    WriteScope lock(this);
    checkWritable();
    const uint32_t index = findAttribute(name);
    if (index == kNotFound)
        return;
    if (Attr* node = attributes_[index].node.load(std::memory_order_relaxed)) {
        // Without this, ~Attr would erase the entry itself and the eraseAttribute call below would
        // take a neighbour too: removing a from a, b, c would also lose b.
        node->ownerElement_ = nullptr;
        delete node;
    }
    eraseAttribute(index);
}

Attr* Element::getAttributeNode(const std::string& name) const {
    ReadScope lock(this);
    const uint32_t index = findAttribute(name);
    return index != kNotFound ? attributeNode(index) : nullptr;
}

Attr* Element::setAttributeNode(Attr* newAttr) {
    return static_cast<Attr*>(getAttributes().setNamedItem(newAttr));
}

Attr* Element::removeAttributeNode(Attr* oldAttr) {
    WriteScope lock(this);
    checkWritable();
    // Null is sorted out first because findAttributeNode would match it with an entry that has no
    // node.
    const uint32_t index = oldAttr != nullptr ? findAttributeNode(oldAttr) : kNotFound;
    if (index == kNotFound)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    // The result can be ignored: the entry was found by its node, so the detached node is
    // `oldAttr` itself, now owned by the caller.
    detachAttributeNode(index);
    eraseAttribute(index);
    return oldAttr;
}

NodeList Element::getElementsByTagName(const std::string&) const {
    throw DOMException(DOMException::NOT_SUPPORTED_ERR);
}

void Element::normalize() {
    throw DOMException(DOMException::NOT_SUPPORTED_ERR);
}

// ---------------------------------------------------------------------------------------------
// NamedNodeMap

NamedNodeMap::NamedNodeMap() = default;

NamedNodeMap::NamedNodeMap(Element* owner) : owner_(owner) {}

NamedNodeMap::NamedNodeMap(const NamedNodeMap& other) = default;

NamedNodeMap& NamedNodeMap::operator=(const NamedNodeMap& other) = default;

NamedNodeMap::~NamedNodeMap() = default;

uint32_t NamedNodeMap::length() const {
    if (owner_ == nullptr)
        return 0;
    ReadScope lock(owner_);
    return owner_->attributeCount_;
}

Node* NamedNodeMap::item(uint32_t index) const {
    if (owner_ == nullptr)
        return nullptr;
    ReadScope lock(owner_);
    // May create the Attr node, although only a read scope is open; attributeNode guards that with
    // its own mutex.
    return index < owner_->attributeCount_ ? owner_->attributeNode(index) : nullptr;
}

Node* NamedNodeMap::getNamedItem(const std::string& name) const {
    if (owner_ == nullptr)
        return nullptr;
    // No scope is opened here because getAttributeNode opens its own.
    return owner_->getAttributeNode(name);
}

// Adds the attribute, or swaps it in for the one of the same name at the same position. All checks
// run before the first change, so a rejected node stays the caller's. On success the element owns
// the node; the return value is the replaced attribute, now the caller's, or null if the name was
// new.
Node* NamedNodeMap::setNamedItem(Node* node) {
    if (owner_ == nullptr)
        throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
    WriteScope lock(owner_);
    owner_->checkWritable();
    if (node == nullptr || NodeAccess::type(node) != Node::ATTRIBUTE_NODE) {
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    }
    if (NodeAccess::ownerDocument(node) != NodeAccess::ownerDocument(owner_)) {
        throw DOMException(DOMException::WRONG_DOCUMENT_ERR);
    }
    Attr* attr = static_cast<Attr*>(node);
    // The node is already in this element's list, so nothing is replaced.
    if (attr->ownerElement_ == owner_)
        return nullptr;
    // An attribute listed by two elements would be deleted twice.
    if (attr->ownerElement_ != nullptr)
        throw DOMException(DOMException::INUSE_ATTRIBUTE_ERR);
    try {
        const uint32_t index = owner_->findAttribute(attr->name_);
        if (index == Element::kNotFound) {
            owner_->appendAttribute(
                internal::NodeArena::intern(NodeAccess::arena(NodeAccess::ownerDocument(owner_)),
                                            attr->name_),
                attr->value_, attr);
            return nullptr;
        }
        // The value is copied before the old node is detached, since both steps can run out of
        // memory; what follows them only moves and stores, so the entry is never left half
        // replaced.
        internal::CompactText value(NodeAccess::arena(NodeAccess::ownerDocument(owner_)),
                                    attr->value_);
        Attr* replaced = owner_->detachAttributeNode(index);
        AttrEntry& entry = owner_->attributes_[index];
        entry.value = std::move(value);
        entry.node.store(attr, std::memory_order_relaxed);
        attr->ownerElement_ = owner_;
        return replaced;
    } catch (const std::bad_alloc&) {
        throw DOMException(DOMException::LIST_ALLOCATION_ERR);
    }
}

Node* NamedNodeMap::removeNamedItem(const std::string& name) {
    if (owner_ == nullptr)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    WriteScope lock(owner_);
    owner_->checkWritable();
    const uint32_t index = owner_->findAttribute(name);
    if (index == Element::kNotFound)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    // The caller receives a node even if none existed for this entry, and has to delete it.
    Attr* node = owner_->detachAttributeNode(index);
    owner_->eraseAttribute(index);
    return node;
}

void NamedNodeMap::removeAllNamedItems() {
    if (owner_ == nullptr)
        return;
    WriteScope lock(owner_);
    owner_->checkWritable();
    // Working from the end means eraseAttribute has nothing to shift. Nodes are deleted, so Attr
    // pointers that callers still hold become invalid; the array keeps its capacity for later
    // attributes.
    while (owner_->attributeCount_ > 0) {
        const uint32_t last = owner_->attributeCount_ - 1;
        if (Attr* node = owner_->attributes_[last].node.load(std::memory_order_relaxed)) {
            node->ownerElement_ = nullptr;
            delete node;
        }
        owner_->eraseAttribute(last);
    }
}

}  // namespace dom
