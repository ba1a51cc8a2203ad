/*
 * Implements the document node, which holds the arena, the lock and the doctype of its tree, and
 * the factory that makes documents, either empty or from text. Nodes are created in the arena of
 * their document and start out unattached; when memory runs out, the create methods return null
 * instead of throwing. A failed parse deletes what it built, returns null and leaves the reason in
 * a string kept per thread.
 */
#include "xmltree/document.h"

#include <new>
#include <utility>

#include "xmltree/internal/node_access.h"
#include "xmltree/internal/parser.h"

namespace dom {

using internal::NodeAccess;
using internal::ReadScope;
using internal::WriteScope;

namespace {

// One per thread, so parses running side by side do not overwrite each other's reason. It must be
// read on the thread that parsed.
thread_local std::string lastParseError;

// Records why a parse failed; an empty reason means memory ran out.
void setLastParseError(std::string reason) noexcept {
    lastParseError = std::move(reason);
    if (lastParseError.empty()) {
        // The assignment may itself need memory, and an exception leaving this noexcept function
        // would end the program.
        try {
            lastParseError = "out of memory";
        } catch (...) {
            // Nothing more can be said without memory.
        }
    }
}

// Shared by the create methods. Only bad_alloc becomes null; any other exception from a
// constructor reaches the caller.
template <typename T, typename... Args>
T* make(Document* owner, Args&&... args) {
    try {
        return new (NodeAccess::arena(owner)) T(owner, std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document

Document::Document(bool singleUser)
    : Node(this, DOCUMENT_NODE, true),
      arena_(internal::NodeArena::create()),
      implementation_(DOMImplementation::getInstance()),
      lock_(nullptr),
      singleUser_(singleUser ? 1 : 0) {
    // A constructor that throws gets no destructor call, so the arena taken in the initializer
    // list has to be given back here.
    try {
        lock_ = new RWLock;
    } catch (...) {
        arena_->releaseReference();
        throw;
    }
}

Document::~Document() {
    // The lock goes first; the tree is then deleted without locking.
    delete lock_;
    lock_ = nullptr;
    delete doctype_;
    doctype_ = nullptr;
    // The nodes live in arena memory, so they must be destroyed before the reference to the arena
    // is dropped.
    NodeAccess::destroyChildren(this);
    arena_->releaseReference();
}

// A document has no owner to report, although its Node base is constructed with the document
// itself as owner.
Document* Document::getOwnerDocument() const {
    return nullptr;
}

// The owner argument is ignored: the copy is a document of its own, with a new arena and lock.
// Only the single-user setting carries over.
Node* Document::shallowClone(Document*) const {
    return new Document(singleUser_ != 0);
}

Node* Document::cloneNode(bool deep) const {
    WriteScope lock(this);
    Document* copy = nullptr;
    // The copy stays null until the tree is cloned, so the handler can delete it in either case.
    // If cloning the doctype runs out of memory, the finished part is deleted as well.
    try {
        copy = static_cast<Document*>(NodeAccess::cloneTree(this, deep, nullptr));
        // The doctype has its own pointer and is cloned in a separate step, with the copy as its
        // owner. A shallow clone gets none.
        if (deep && doctype_ != nullptr) {
            copy->doctype_ =
                static_cast<DocumentType*>(NodeAccess::cloneTree(doctype_, true, copy));
        }
    } catch (const std::bad_alloc&) {
        delete copy;
        throw DOMException(DOMException::LIST_ALLOCATION_ERR);
    }
    return copy;
}

bool Document::allowChild(const Node* child) const {
    if (child == nullptr)
        return false;
    // Text, CDATA sections and attributes are among the kinds that fall to the default and are
    // refused directly under a document.
    switch (NodeAccess::type(child)) {
        case PROCESSING_INSTRUCTION_NODE:
        case COMMENT_NODE:
        case DOCUMENT_TYPE_NODE:
        case DOCUMENT_FRAGMENT_NODE:
            return true;
        case ELEMENT_NODE: {
            // One document element; moving it within the document is allowed.
            for (const Node* c = NodeAccess::firstChild(this); c != nullptr;
                 c = NodeAccess::nextSibling(c)) {
                // The first element found decides: if the document already holds element a, asking
                // for a gives true and asking for another element b gives false.
                if (NodeAccess::type(c) == ELEMENT_NODE)
                    return c == child;
            }
            return true;
        }
        default:
            return false;
    }
}

Element* Document::createElement(const std::string& tagName) {
    return make<Element>(this, tagName);
}

Text* Document::createTextNode(const std::string& data) {
    return make<Text>(this, data);
}

Comment* Document::createComment(const std::string& data) {
    return make<Comment>(this, data);
}

CDATASection* Document::createCDATASection(const std::string& data) {
    return make<CDATASection>(this, data);
}

ProcessingInstruction* Document::createProcessingInstruction(const std::string& target,
                                                             const std::string& data) {
    return make<ProcessingInstruction>(this, target, data);
}

Attr* Document::createAttribute(const std::string& name, const std::string& value) {
    return make<Attr>(this, name, value, false);
}

EntityReference* Document::createEntityReference(const std::string& name) {
    return make<EntityReference>(this, name);
}

DocumentFragment* Document::createDocumentFragment() {
    return make<DocumentFragment>(this);
}

Element* Document::getDocumentElement() const {
    ReadScope lock(this);
    // Comments and processing instructions may precede the element, so the first child is not
    // enough. An empty document gives null.
    for (Node* c = NodeAccess::firstChild(this); c != nullptr; c = NodeAccess::nextSibling(c)) {
        if (NodeAccess::type(c) == ELEMENT_NODE)
            return static_cast<Element*>(c);
    }
    return nullptr;
}

DocumentType* Document::getDoctype() const {
    ReadScope lock(this);
    return doctype_;
}

DOMImplementation* Document::getImplementation() const {
    return implementation_;
}

NodeList Document::getElementsByTagName(const std::string&) const {
    // Thrown for every tag name; the search is not offered on the document node.
    throw DOMException(DOMException::NOT_SUPPORTED_ERR);
}

void Document::setSingleUser(bool singleUser) {
    singleUser_ = singleUser ? 1 : 0;
}

// All four lock methods ask locks() anew, so its answer must not change between a lock and its
// unlock. Otherwise a lock would stay held, or one never taken would be released.
void Document::lockReader() const {
    if (locks())
        lock_->lockReader();
}

void Document::unlockReader() const {
    if (locks())
        lock_->unlockReader();
}

void Document::lockWriter() const {
    if (locks())
        lock_->lockWriter();
}

void Document::unlockWriter() const {
    if (locks())
        lock_->unlockWriter();
}

// ---------------------------------------------------------------------------------------------
// DOMImplementation

DOMImplementation* DOMImplementation::getInstance() {
    // Built on first use, which the language makes thread-safe, and shared by all documents.
    // Callers must not delete it.
    static DOMImplementation instance;
    return &instance;
}

bool DOMImplementation::hasFeature(const std::string& feature, const std::string& version) {
    // Only these two spellings match, so "Xml" is refused. An empty version stands for no
    // particular version.
    return (feature == "XML" || feature == "xml") && (version == "1.0" || version.empty());
}

Document* DOMImplementation::createDocument() {
    return createDocument(false);
}

Document* DOMImplementation::createDocument(bool singleUser) {
    try {
        return new Document(singleUser);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Document* DOMImplementation::createDocument(const char* data, size_t length) {
    return createDocument(data, length, false);
}

Document* DOMImplementation::createDocument(const char* data, size_t length, bool singleUser) {
    // Cleared first, so that after a successful parse the reason is empty.
    lastParseError.clear();
    if (data == nullptr) {
        setLastParseError("no text");
        return nullptr;
    }
    Document* document = createDocument(singleUser);
    if (document == nullptr) {
        // The empty reason is turned into "out of memory".
        setLastParseError(std::string());
        return nullptr;
    }
    std::string error;
    // Nobody else can see the new document while it is parsed.
    document->arena_->setExclusive(true);
    // The document is passed twice, as owner of the new nodes and as the parent to fill.
    const bool parsed = internal::parseInto(document, document, data, length, error);
    // Reset before the result is looked at, so both outcomes leave exclusive mode before the
    // document is deleted or handed out.
    document->arena_->setExclusive(false);
    if (!parsed) {
        delete document;
        setLastParseError(std::move(error));
        return nullptr;
    }
    return document;
}

DocumentFragment* DOMImplementation::createDocumentFragment(Document* document, const char* data,
                                                            size_t length) {
    lastParseError.clear();
    if (document == nullptr || data == nullptr) {
        // The document is tested first, so when both are null the reason is "no document".
        setLastParseError(document == nullptr ? "no document" : "no text");
        return nullptr;
    }
    DocumentFragment* fragment = make<DocumentFragment>(document);
    if (fragment == nullptr) {
        setLastParseError(std::string());
        return nullptr;
    }
    std::string error;
    // Unlike a new document, this one may already be in use elsewhere, so its arena is not made
    // exclusive. The parsed nodes go under the fragment, and the caller decides where to insert
    // it.
    if (!internal::parseInto(document, fragment, data, length, error)) {
        delete fragment;
        setLastParseError(std::move(error));
        return nullptr;
    }
    return fragment;
}

std::string DOMImplementation::getLastParseError() {
    // Returns a copy, which stays valid when a later parse clears the reason. Creating a document
    // without text does not touch it.
    return lastParseError;
}

}  // namespace dom
