/*
 * Builds and copies the node kinds that carry at most a name: fragments, document types, entity
 * references, entities and notations. shallowClone makes a node of the same kind for the given
 * owner and leaves children out; for the first three kinds the memory comes from that owner's
 * arena. An entity reference is the one node here whose name can be changed after construction, so
 * its accessors work under the lock scopes.
 */
#include "xmltree/document_nodes.h"

#include "xmltree/internal/node_access.h"

namespace dom {

using internal::NodeAccess;
using internal::ReadScope;
using internal::WriteScope;

DocumentFragment::DocumentFragment(Document* owner) : Node(owner, DOCUMENT_FRAGMENT_NODE, true) {}

DocumentFragment::~DocumentFragment() = default;

Node* DocumentFragment::shallowClone(Document* owner) const {
    return new (NodeAccess::arena(owner)) DocumentFragment(owner);
}

// A null child, an attribute, a document type and a nested fragment are refused;
// Element::allowChild differs only in accepting a fragment.
bool DocumentFragment::allowChild(const Node* child) const {
    if (child == nullptr)
        return false;
    switch (NodeAccess::type(child)) {
        case ELEMENT_NODE:
        case TEXT_NODE:
        case CDATA_SECTION_NODE:
        case ENTITY_REFERENCE_NODE:
        case PROCESSING_INSTRUCTION_NODE:
        case COMMENT_NODE:
            return true;
        default:
            return false;
    }
}

DocumentType::DocumentType(Document* owner, const std::string& name)
    : Node(owner, DOCUMENT_TYPE_NODE, true), name_(name) {}

DocumentType::~DocumentType() = default;

Node* DocumentType::shallowClone(Document* owner) const {
    return new (NodeAccess::arena(owner)) DocumentType(owner, name_);
}

EntityReference::EntityReference(Document* owner, const std::string& name)
    : Node(owner, ENTITY_REFERENCE_NODE, false), name_(name) {}

EntityReference::~EntityReference() = default;

std::string EntityReference::getNodeName() const {
    return getEntity();
}

std::string EntityReference::getEntity() const {
    // The string is copied while the scope is open, because setEntity may replace it from another
    // thread.
    ReadScope lock(this);
    return name_;
}

void EntityReference::setEntity(const std::string& name) {
    WriteScope lock(this);
    checkWritable();
    name_ = name;
}

Node* EntityReference::shallowClone(Document* owner) const {
    return new (NodeAccess::arena(owner)) EntityReference(owner, name_);
}

Entity::Entity(Document* owner) : Node(owner, ENTITY_NODE, false) {}

Entity::~Entity() = default;

Node* Entity::shallowClone(Document* owner) const {
    return new Entity(owner);
}

Notation::Notation(Document* owner) : Node(owner, NOTATION_NODE, false) {}

Notation::~Notation() = default;

Node* Notation::shallowClone(Document* owner) const {
    return new Notation(owner);
}

}  // namespace dom
