#pragma once

#include <string>

#include "xmltree/node.h"

namespace dom {

// A light-weight holder of nodes; inserting it inserts its children instead and leaves it empty.
class XMLTREE_API DocumentFragment : public Node {
public:
    explicit DocumentFragment(Document* owner);
    ~DocumentFragment() override;

    uint16_t getNodeType() const override { return DOCUMENT_FRAGMENT_NODE; }

protected:
    Node* shallowClone(Document* owner) const override;
    bool allowChild(const Node* child) const override;
};

// The document type line; writers append one after their own XML declaration.
class XMLTREE_API DocumentType : public Node {
public:
    DocumentType(Document* owner, const std::string& name);
    ~DocumentType() override;

    uint16_t getNodeType() const override { return DOCUMENT_TYPE_NODE; }
    std::string getNodeName() const override { return name_; }
    const std::string& getName() const { return name_; }

protected:
    Node* shallowClone(Document* owner) const override;

private:
    friend struct internal::NodeAccess;
    std::string name_;
};

class XMLTREE_API EntityReference : public Node {
public:
    EntityReference(Document* owner, const std::string& name);
    ~EntityReference() override;

    uint16_t getNodeType() const override { return ENTITY_REFERENCE_NODE; }
    std::string getNodeName() const override;
    std::string getEntity() const;
    void setEntity(const std::string& name);

protected:
    Node* shallowClone(Document* owner) const override;

private:
    friend struct internal::NodeAccess;
    std::string name_;
};

// Declared for completeness of the node types; never created.
class XMLTREE_API Entity : public Node {
public:
    ~Entity() override;
    uint16_t getNodeType() const override { return ENTITY_NODE; }

protected:
    Node* shallowClone(Document* owner) const override;

private:
    explicit Entity(Document* owner);
};

// Declared for completeness of the node types; never created.
class XMLTREE_API Notation : public Node {
public:
    ~Notation() override;
    uint16_t getNodeType() const override { return NOTATION_NODE; }

protected:
    Node* shallowClone(Document* owner) const override;

private:
    explicit Notation(Document* owner);
};

}  // namespace dom
