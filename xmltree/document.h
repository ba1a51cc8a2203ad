#pragma once

#include <cstddef>
#include <string>

#include "xmltree/character_data.h"
#include "xmltree/document_nodes.h"
#include "xmltree/element.h"
#include "xmltree/node.h"
#include "xmltree/rw_lock.h"

namespace dom {

class DOMImplementation;

// A document: the factory and owner of its nodes and the holder of their lock. Created by
// DOMImplementation::createDocument and deleted by its user; deleting it deletes every node in it.
// Thread-safety: a locking document may be read by several threads while at most one changes it;
// a single-user document takes no lock and must be used by one thread at a time.
class XMLTREE_API Document : public Node {
public:
    ~Document() override;

    uint16_t getNodeType() const override { return DOCUMENT_NODE; }
    // Null for a document.
    Document* getOwnerDocument() const override;
    // A new document with the same single-user flag; when deep, with copies of every node.
    Node* cloneNode(bool deep) const override;
    using Node::cloneNode;

    // Each factory returns a new node owned by the caller until inserted, or null when memory is
    // exhausted.
    Element* createElement(const std::string& tagName);
    Text* createTextNode(const std::string& data);
    Comment* createComment(const std::string& data);
    CDATASection* createCDATASection(const std::string& data);
    ProcessingInstruction* createProcessingInstruction(const std::string& target,
                                                       const std::string& data);
    Attr* createAttribute(const std::string& name, const std::string& value);
    EntityReference* createEntityReference(const std::string& name);
    DocumentFragment* createDocumentFragment();

    // The first element child, or null.
    Element* getDocumentElement() const;
    DocumentType* getDoctype() const;
    DOMImplementation* getImplementation() const;
    // Not supported: throws 9.
    NodeList getElementsByTagName(const std::string& name) const;

    void setSingleUser(bool singleUser);
    bool isSingleUser() const { return singleUser_ != 0; }
    // The document's lock, for callers that hold it around several operations.
    RWLock* getLock() const { return lock_; }
    // These four do nothing for a single-user document.
    void lockReader() const;
    void unlockReader() const;
    void lockWriter() const;
    void unlockWriter() const;
    // Kept for callers that assert ownership of the write lock; checks nothing.
    void assertWriteLock() const {}

protected:
    Node* shallowClone(Document* owner) const override;
    bool allowChild(const Node* child) const override;

private:
    friend class DOMImplementation;
    friend class Node;
    friend struct internal::NodeAccess;

    explicit Document(bool singleUser);
    bool locks() const { return lock_ != nullptr && singleUser_ == 0; }

    DocumentType* doctype_ = nullptr;
    // Memory of the nodes the document makes; it outlives the document while nodes remain.
    internal::NodeArena* arena_;
    DOMImplementation* implementation_;
    RWLock* lock_;
    uint8_t singleUser_;
};

// Entry points that make documents. Every parse takes UTF-8 (or whatever encoding the text
// declares) and stores Windows-1252 bytes; see createDocument.
class XMLTREE_API DOMImplementation {
public:
    DOMImplementation(const DOMImplementation&) = delete;
    DOMImplementation& operator=(const DOMImplementation&) = delete;

    // True for "XML" or "xml" with version "1.0" or empty.
    static bool hasFeature(const std::string& feature, const std::string& version);

    // An empty document that locks.
    static Document* createDocument();
    static Document* createDocument(bool singleUser);
    // Parses the text into a new document that locks. Null for a null text, a text that does not
    // parse, a character that has no Windows-1252 byte, an entity whose expansion is too large,
    // or exhausted memory; getLastParseError() then tells why.
    static Document* createDocument(const char* data, size_t length);
    static Document* createDocument(const char* data, size_t length, bool singleUser);
    // Parses the text into a new fragment whose nodes belong to `document`; null as above.
    static DocumentFragment* createDocumentFragment(Document* document, const char* data,
                                                    size_t length);

    // Why the calling thread's last parse failed ("" after a parse that succeeded).
    static std::string getLastParseError();

    // The one shared instance that documents hand out.
    static DOMImplementation* getInstance();

private:
    DOMImplementation() = default;
};

}  // namespace dom
