#pragma once

#include <string>

#include "xmltree/node.h"

namespace dom {

// Base of the nodes that hold a text. Offsets at or above the length throw 1; a count reaching
// past the end is cut at the end.
class XMLTREE_API CharacterData : public Node {
public:
    ~CharacterData() override;

    std::string getNodeValue() const override;
    void setNodeValue(const std::string& value) override;

    std::string getData() const;
    void setData(const std::string& data);
    uint32_t length() const;
    void appendData(const std::string& text);
    void insertData(uint32_t offset, const std::string& text);
    void deleteData(uint32_t offset, uint32_t count);
    void replaceData(uint32_t offset, uint32_t count, const std::string& text);
    std::string substringData(uint32_t offset, uint32_t count) const;

protected:
    CharacterData(Document* owner, uint16_t type, std::string data);

    std::string data_;

private:
    friend struct internal::NodeAccess;
};

// Character data between tags; written with "&" and "<" escaped.
class XMLTREE_API Text : public CharacterData {
public:
    Text(Document* owner, std::string data);
    ~Text() override;

    uint16_t getNodeType() const override { return TEXT_NODE; }
    std::string getNodeName() const override { return "#text"; }

    // Moves the characters from `offset` on into a new text node that becomes the next sibling
    // (when this node has a parent) and returns it.
    Text* splitText(uint32_t offset);

protected:
    Text(Document* owner, uint16_t type, std::string data);
    Node* shallowClone(Document* owner) const override;
};

class XMLTREE_API CDATASection : public Text {
public:
    CDATASection(Document* owner, std::string data);
    ~CDATASection() override;

    uint16_t getNodeType() const override { return CDATA_SECTION_NODE; }
    std::string getNodeName() const override { return "#cdata-section"; }

protected:
    Node* shallowClone(Document* owner) const override;
};

class XMLTREE_API Comment : public CharacterData {
public:
    Comment(Document* owner, std::string data);
    ~Comment() override;

    uint16_t getNodeType() const override { return COMMENT_NODE; }
    std::string getNodeName() const override { return "#comment"; }

protected:
    Node* shallowClone(Document* owner) const override;
};

class XMLTREE_API ProcessingInstruction : public Node {
public:
    ProcessingInstruction(Document* owner, std::string target, std::string data);
    ~ProcessingInstruction() override;

    uint16_t getNodeType() const override { return PROCESSING_INSTRUCTION_NODE; }
    std::string getNodeName() const override { return target_; }
    std::string getNodeValue() const override;
    void setNodeValue(const std::string& value) override;

    const std::string& getTarget() const { return target_; }
    std::string getData() const;
    void setData(const std::string& data);

protected:
    Node* shallowClone(Document* owner) const override;

private:
    friend struct internal::NodeAccess;

    std::string target_;
    std::string data_;
};

}  // namespace dom
