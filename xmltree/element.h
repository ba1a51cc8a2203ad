#pragma once

#include <string>
#include <string_view>

#include "xmltree/node.h"

namespace dom {

class Attr;

// One attribute as an element keeps it (defined with the library's internals).
struct AttrEntry;

// An attribute node; it has no parent, the element that holds it owns it.
class XMLTREE_API Attr : public Node {
public:
    // Marks the attribute specified when `isDefault` is false.
    Attr(Document* owner, std::string name, std::string value, bool isDefault = false);
    ~Attr() override;

    uint16_t getNodeType() const override { return ATTRIBUTE_NODE; }
    std::string getNodeName() const override;
    std::string getNodeValue() const override;
    void setNodeValue(const std::string& value) override;

    std::string getName() const;
    std::string getValue() const;
    // Also marks the attribute specified.
    void setValue(const std::string& value);
    bool getSpecified() const;

protected:
    Node* shallowClone(Document* owner) const override;

private:
    friend class Element;
    friend class NamedNodeMap;
    friend struct internal::NodeAccess;

    std::string name_;
    std::string value_;
    // The element whose list holds this attribute, null when none.
    Element* ownerElement_ = nullptr;
    uint8_t specified_;
};

// An element: tag name and attributes in the order their names were first set.
class XMLTREE_API Element : public Node {
public:
    Element(Document* owner, std::string tagName);
    ~Element() override;

    uint16_t getNodeType() const override { return ELEMENT_NODE; }
    std::string getNodeName() const override { return *tagName_; }
    NamedNodeMap getAttributes() const override;

    const std::string& getTagName() const { return *tagName_; }
    // The value, or an empty string when the attribute is absent.
    std::string getAttribute(const std::string& name) const;
    void setAttribute(const std::string& name, const std::string& value);
    // Nothing happens when the attribute is absent.
    void removeAttribute(const std::string& name);
    // The attribute's node (it stays the element's), or null.
    Attr* getAttributeNode(const std::string& name) const;
    // Returns the replaced attribute (the caller owns it) or null.
    Attr* setAttributeNode(Attr* newAttr);
    // Throws 8 when the attribute is not one of this element's.
    Attr* removeAttributeNode(Attr* oldAttr);
    // Not supported: throws 9.
    NodeList getElementsByTagName(const std::string& name) const;
    // Not supported: throws 9.
    void normalize();

protected:
    Node* shallowClone(Document* owner) const override;
    bool allowChild(const Node* child) const override;

private:
    friend class Attr;
    friend class NamedNodeMap;
    friend struct internal::NodeAccess;

    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    // Requires: `tagName` is interned for `owner`.
    Element(Document* owner, const std::string* tagName);

    uint32_t findAttribute(const std::string& name) const;
    uint32_t findAttributeNode(const Attr* attr) const;
    // The node of entry `index`, made on first request. Requires: a read or write lock.
    Attr* attributeNode(uint32_t index) const;
    // A detached node with the name and value of entry `index` (its own node when it has one);
    // the entry then forgets the node.
    Attr* detachAttributeNode(uint32_t index);
    // Requires: the writer lock, and an entry of that name does not exist yet.
    void appendAttribute(const std::string* name, std::string_view value, Attr* node);
    void eraseAttribute(uint32_t index);
    void reserveAttributes(uint32_t count);

    // Shared by every element of that name in the document; names never change.
    const std::string* tagName_;
    AttrEntry* attributes_ = nullptr;
    uint32_t attributeCount_ = 0;
    uint32_t attributeCapacity_ : 31;
    // The entries sit in the element's own allocation, right behind it (parsed elements).
    uint32_t attributesInline_ : 1;
};

}  // namespace dom
