/*
 * Implements the nodes that carry text and the operations that edit it. A mutator opens a write
 * scope, checks that the node is writable, checks the offset if it has one, and only then changes
 * the string, so a refused call leaves the text as it was. Readers copy the text inside a read
 * scope. Clones and split-off nodes are placed in the arena of the document that will own them.
 */
#include "xmltree/character_data.h"

#include <utility>

#include "xmltree/document.h"
#include "xmltree/internal/node_access.h"

namespace dom {

using internal::NodeAccess;
using internal::ReadScope;
using internal::WriteScope;

namespace {

// An offset equal to the size is refused too: with "abc", 2 passes and 3 throws. An empty text
// therefore accepts no offset at all, and adding at the end is done with appendData.
void checkOffset(const std::string& data, uint32_t offset) {
    if (offset >= data.size())
        throw DOMException(DOMException::INDEX_SIZE_ERR);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CharacterData

CharacterData::CharacterData(Document* owner, uint16_t type, std::string data)
    : Node(owner, type, false), data_(std::move(data)) {}

CharacterData::~CharacterData() = default;

// Takes no scope itself, because getData opens one.
std::string CharacterData::getNodeValue() const {
    return getData();
}

void CharacterData::setNodeValue(const std::string& value) {
    setData(value);
}

std::string CharacterData::getData() const {
    // The returned copy is made before the scope closes, so callers never hold a reference to a
    // string that a writer may change.
    ReadScope lock(this);
    return data_;
}

void CharacterData::setData(const std::string& data) {
    WriteScope lock(this);
    checkWritable();
    data_ = data;
}

uint32_t CharacterData::length() const {
    ReadScope lock(this);
    // Counts the bytes of the string, the same unit the offsets use.
    return static_cast<uint32_t>(data_.size());
}

void CharacterData::appendData(const std::string& text) {
    WriteScope lock(this);
    checkWritable();
    data_ += text;
}

void CharacterData::insertData(uint32_t offset, const std::string& text) {
    WriteScope lock(this);
    checkWritable();
    checkOffset(data_, offset);
    // Inserts in front of the offset: "abc" with offset 1 and "X" becomes "aXbc".
    data_.insert(offset, text);
}

void CharacterData::deleteData(uint32_t offset, uint32_t count) {
    WriteScope lock(this);
    checkWritable();
    checkOffset(data_, offset);
    // "abcdef" with offset 4 and count 10 becomes "abcd".
    data_.erase(offset, count);
}

void CharacterData::replaceData(uint32_t offset, uint32_t count, const std::string& text) {
    WriteScope lock(this);
    checkWritable();
    checkOffset(data_, offset);
    // The new text may differ in length from the part it replaces: "abcdef" with offset 1, count 2
    // and "X" becomes "aXdef".
    data_.replace(offset, count, text);
}

std::string CharacterData::substringData(uint32_t offset, uint32_t count) const {
    ReadScope lock(this);
    checkOffset(data_, offset);
    return data_.substr(offset, count);
}

// ---------------------------------------------------------------------------------------------
// Text, CDATASection, Comment

Text::Text(Document* owner, std::string data) : CharacterData(owner, TEXT_NODE, std::move(data)) {}

// Lets CDATASection hand its own node type to the base.
Text::Text(Document* owner, uint16_t type, std::string data)
    : CharacterData(owner, type, std::move(data)) {}

Text::~Text() = default;

// The copy belongs to the document passed in, which need not be the one that owns this node. No
// scope is opened here.
Node* Text::shallowClone(Document* owner) const {
    return new (NodeAccess::arena(owner)) Text(owner, data_);
}

Text* Text::splitText(uint32_t offset) {
    WriteScope lock(this);
    checkWritable();
    // Offset 0 is valid for a non-empty text and leaves this node empty.
    checkOffset(data_, offset);
    Node* parent = NodeAccess::parent(this);
    // The parent gains a child, so it must accept changes too.
    if (parent != nullptr)
        NodeAccess::checkWritableNode(parent);
    Document* owner = NodeAccess::ownerDocument(this);
    // The tail is built before this text is cut, so a failed allocation loses nothing. "abcdef"
    // split at 2 leaves "ab" here and "cdef" in the tail.
    Text* tail = new (NodeAccess::arena(owner)) Text(owner, data_.substr(offset));
    data_.erase(offset);
    if (parent != nullptr) {
        NodeAccess::link(parent, tail, NodeAccess::nextSibling(this));
        NodeAccess::countChange(parent);
    }
    // Without a parent the tail is linked nowhere, and the returned pointer is the caller's only
    // hold on it.
    return tail;
}

CDATASection::CDATASection(Document* owner, std::string data)
    : Text(owner, CDATA_SECTION_NODE, std::move(data)) {}

CDATASection::~CDATASection() = default;

Node* CDATASection::shallowClone(Document* owner) const {
    return new (NodeAccess::arena(owner)) CDATASection(owner, data_);
}

Comment::Comment(Document* owner, std::string data)
    : CharacterData(owner, COMMENT_NODE, std::move(data)) {}

Comment::~Comment() = default;

Node* Comment::shallowClone(Document* owner) const {
    return new (NodeAccess::arena(owner)) Comment(owner, data_);
}

// ---------------------------------------------------------------------------------------------
// ProcessingInstruction

ProcessingInstruction::ProcessingInstruction(Document* owner, std::string target, std::string data)
    : Node(owner, PROCESSING_INSTRUCTION_NODE, false),
      target_(std::move(target)),
      data_(std::move(data)) {}

// This class derives from Node directly, so the accessors below repeat the scope and writable
// checks of CharacterData for their own string.
ProcessingInstruction::~ProcessingInstruction() = default;

std::string ProcessingInstruction::getNodeValue() const {
    return getData();
}

void ProcessingInstruction::setNodeValue(const std::string& value) {
    setData(value);
}

std::string ProcessingInstruction::getData() const {
    ReadScope lock(this);
    return data_;
}

void ProcessingInstruction::setData(const std::string& data) {
    WriteScope lock(this);
    checkWritable();
    data_ = data;
}

Node* ProcessingInstruction::shallowClone(Document* owner) const {
    return new (NodeAccess::arena(owner)) ProcessingInstruction(owner, target_, data_);
}

}  // namespace dom
