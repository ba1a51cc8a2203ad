// The XML form of application files: Load and Save, the document shell, the program's ActionRef
// tree and the markup wrapper. The class-file part is in class_file_xml.cpp.

#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/action_factory.h"
#include "model/action_xml.h"
#include "model/credential_cipher.h"
#include "model/query_specification.h"
#include "model/source_specification.h"
#include "storage/big_stringbuf.h"
#include "storage/disk_file.h"
#include "storage/name_manglers.h"
#include "storage/run_only_form.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/xml_version.h"
#include "storage/zelta_file.h"
#include "xmltree/dom.h"

namespace {

constexpr char kDeclarationData[] = "version=\"1.0\" encoding=\"ISO-8859-1\"";
// Both sides of the format depend on this spelling: IsXmlDeclaration compares against it and
// LoadXml puts it in place of looser spellings before parsing.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>";
// The minus one drops the terminating NUL, which leaves 44 characters. Rounded up to blocks of 8
// below, that is (44 + 7) / 8 * 8 = 48 bytes to read from an enciphered file.
constexpr uint32_t kDeclarationLength = sizeof kDeclaration - 1;
// The declaration rounded up to whole cipher blocks.
constexpr uint32_t kEncipheredDeclarationLength = (kDeclarationLength + 7) / 8 * 8;

// The name of the root container made when the first action read is not itself a container. Place
// also falls back to it for an ActionRef whose parent carries no CID, so both uses must keep the
// same name.
constexpr char kRootContainerName[] = "ContainerSpecif2__1";
constexpr char kEmptyRootContainerName[] = "ContainerSpecif3__1";
constexpr char kMarkupName[] = "ZHTML";
// The part before the dot must be the action's ID: OutputWindow::ScopeFor looks for blocks whose
// ID starts with "ZHTML." when it reads this action.
constexpr char kMarkupOutputId[] = "ZHTML.ZHTML";

struct DocumentDeleter {
    void operator()(dom::Document* document) const { delete document; }
};
using DocumentPtr = std::unique_ptr<dom::Document, DocumentDeleter>;

// Characters that XML cannot carry in an attribute are left out, so that a file this writer
// saves is always one its reader opens.
std::string AttributeText(const CText& text) {
    std::string kept;
    kept.reserve(text.GetCharCount());
    for (uint32_t i = 0; i < text.GetCharCount(); ++i) {
        const char c = text.GetString()[i];
        if (!IsControlCharacter(c))
            kept.push_back(c);
    }
    return kept;
}

// The declaration compared as the loader always did: line ends and blanks do not count, nor
// does the case of letters.
bool IsXmlDeclaration(const uint8_t* bytes, uint32_t length) {
    // The length is that of the exact spelling, so a shorter one passes only if blanks or line
    // ends fill the rest. Without the blank before "?>" the declaration has 43 characters; a line
    // end as the 44th is dropped and the two match, while a "<" in that place makes them differ.
    std::string read;
    for (uint32_t i = 0; i < length; ++i) {
        const char c = char(bytes[i]);
        if (c != '\r' && c != '\n' && c != ' ')
            read.push_back(AsciiToLower(c));
    }
    std::string expected;
    for (const char* p = kDeclaration; *p != 0; ++p) {
        if (*p != ' ')
            expected.push_back(AsciiToLower(*p));
    }
    return read == expected;
}

dom::Element* NextElementSibling(const dom::Node* node) {
    for (dom::Node* next = node->getNextSibling(); next != nullptr; next = next->getNextSibling()) {
        if (next->getNodeType() == dom::Node::ELEMENT_NODE)
            return static_cast<dom::Element*>(next);
    }
    return nullptr;
}

dom::Element* PreviousElementSibling(const dom::Node* node) {
    for (dom::Node* previous = node->getPreviousSibling(); previous != nullptr;
         previous = previous->getPreviousSibling()) {
        if (previous->getNodeType() == dom::Node::ELEMENT_NODE)
            return static_cast<dom::Element*>(previous);
    }
    return nullptr;
}

dom::Element* FirstChildElement(const dom::Node* node) {
    // The first child may be an element itself, and NextElementSibling starts behind the node it
    // is given, so the first child has to be tested here.
    dom::Node* first = node->getFirstChild();
    if (first == nullptr)
        return nullptr;
    if (first->getNodeType() == dom::Node::ELEMENT_NODE)
        return static_cast<dom::Element*>(first);
    return NextElementSibling(first);
}

bool HasIdEqualTo(const dom::Element* element, const std::string& id) {
    // A null element is simply no match. Read relies on this when its guess at the next sibling
    // runs off the end of the actions, and then searches by attribute.
    if (element == nullptr)
        return false;
    // An absent attribute reads as empty; only an empty id needs to see it is there.
    if (!id.empty())
        return element->getAttribute("ID") == id;
    return element->getAttributeNode("ID") != nullptr && element->getAttribute("ID").empty();
}

// Kinds that always get a container on reading, whether or not their ActionRef has children.
bool IsBlockKind(ActionKind kind) {
    // An If without children still needs its containers, because an ElseIf or Else that follows is
    // placed through the CID and CID2 they leave on its ActionRef.
    return kind == kKindIf || kind == kKindFor || kind == kKindWhile || kind == kKindGroup ||
           kind == kKindElseIf || kind == kKindObjectsLoop || kind == kKindElse ||
           kind == kKindNewRecordBuilder || kind == kKindSearchBuilder;
}

bool IsIfOrElseIf(ActionKind kind) {
    return kind == kKindIf || kind == kKindElseIf;
}

bool IsElseIfOrElse(ActionKind kind) {
    return kind == kKindElseIf || kind == kKindElse;
}

// Markup text as a parsed document would deliver it: every CR LF and every lone CR a LF.
std::string NormalizeLineEnds(const char* bytes) {
    // This text goes into a document built in memory and never passes through the parser, so line
    // ends are converted here. For example, "a\r\r\nb" becomes "a\n\nb". Looking at p[1] stays
    // within the text, since at worst it is the terminating NUL.
    std::string text;
    for (const char* p = bytes; *p != 0; ++p) {
        if (*p == '\r') {
            text.push_back('\n');
            if (p[1] == '\n')
                ++p;
            continue;
        }
        text.push_back(*p);
    }
    return text;
}

// The document type line of a file whose root element is the name. Appended in place: the
// temporary that "std::string(name) + ..." builds sets off a false bounds warning in GCC 12.
std::string DoctypeText(const char* rootName) {
    std::string text(rootName);
    text.append(" SYSTEM \"zelta.dtd\"");
    return text;
}

}  // namespace

// --- Load ---

uint16_t TZeltaFile::Load(TDiskFile* file, TQuerySpecificationServer* factory,
                          IActionRequest* request, bool allowRunOnly, bool readBodies) {
    if (file == nullptr)
        return kStorageNoFile;
    // The form is recognised from the plain first bytes, so scrambling left on by an earlier use
    // of the file object is switched off before anything is read.
    file->SetScrambled(false);
    parseError_.clear();
    try {
        CText extension;
        file->GetExtension(extension);
        // The extension decides before the content does: a file with a markup extension is wrapped
        // as markup even if it begins with an XML declaration.
        uint16_t status = IsMarkupExtension(extension)
                              ? LoadMarkup(file, readBodies)
                              : LoadXml(file, factory, request, allowRunOnly, readBodies);
        return FinishLoad(status, factory, request, readBodies);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the content, so it is reported apart from the
        // kStorageCorrupt that other exceptions give. This handler must stay ahead of the
        // catch-all.
        return kStorageFileFailed;
    } catch (...) {
        // The DOM reports misuse by exception; no exception leaves the file layer.
        return kStorageCorrupt;
    }
}

uint16_t TZeltaFile::FinishLoad(uint16_t status, TQuerySpecificationServer* factory,
                                IActionRequest* request, bool readBodies) {
    // Validation needs complete trees, so it is skipped after a failed read and also when the
    // bodies were not asked for. Otherwise its status becomes the result of Load, and a file that
    // was read without error can still fail here.
    if (status != kStorageOk || !readBodies)
        return status;
    if (factory != nullptr)
        return factory->ValidateTrees(*this, request);
    // Without a caller's factory, one bound to this file is made just for the check.
    TQuerySpecificationServer own(this);
    return own.ValidateTrees(*this, request);
}

uint16_t TZeltaFile::LoadMarkup(TDiskFile* file, bool readBodies) {
    // This holds only until ReadHeader meets the ZHTML root and sets kKindApplication. A markup
    // file that loaded is therefore an application to its users, and BuildDocument writes it under
    // a ZAF root.
    kind_ = kKindMarkup;
    CData bytes;
    const uint16_t status = file->ReadBlock(0, 0, file->GetSize(), &bytes);
    if (status != kStorageOk)
        return status;
    // WrapMarkup reads up to a NUL, and the string copy supplies one whatever follows the block's
    // bytes. A NUL inside the file ends the markup there.
    const std::string text(bytes.GetBuffer(), bytes.GetLength());
    DocumentPtr document(WrapMarkup(text.c_str()));
    if (!document)
        return kStorageCorrupt;
    return ReadHeader(document.get(), readBodies);
}

uint16_t TZeltaFile::LoadXml(TDiskFile* file, TQuerySpecificationServer* factory,
                             IActionRequest* request, bool allowRunOnly, bool readBodies) {
    bool runOnlyForm = false;
    bool protectedForm = false;
    CText head;
    // One read serves both tests: the run-only instruction is matched as a prefix, the protected
    // one needs the full length. A failed read is not an error yet; the file is then taken as
    // plain, and the reads below report their own status.
    if (file->ReadText(0, 0, kProtectedInstructionLength, &head) == kStorageOk) {
        const char* characters = head.GetString();
        if (head.GetCharCount() >= kRunOnlyInstructionLength &&
            std::memcmp(characters, kRunOnlyInstruction, kRunOnlyInstructionLength) == 0) {
            runOnlyForm = true;
        } else if (head.GetCharCount() == kProtectedInstructionLength &&
                   std::memcmp(characters, kProtectedInstruction, kProtectedInstructionLength) ==
                       0) {
            protectedForm = true;
        }
    }
    const bool enciphered = runOnlyForm || protectedForm;
    // Set before the refusal below, so IsRunOnly already tells the caller what kind of file was
    // turned away. A plain file resets the flag of an earlier load.
    runOnly_ = enciphered;
    if (enciphered && !allowRunOnly)
        return kStorageRunOnlyRefused;

    uint32_t offset = 0;
    uint8_t vector[kRunOnlyVectorSize] = {};
    uint8_t digest[kRunOnlyDigestSize] = {};
    if (enciphered) {
        offset = runOnlyForm ? kRunOnlyInstructionLength : kProtectedInstructionLength;
        // One line end, be it LF, CR LF or a lone CR, belongs to the instruction line. What
        // follows is binary, so no further line ends or blanks may be skipped, or the vector would
        // be read from the wrong place.
        uint8_t c = 0;
        if (file->ReadAt(0, offset, 1, &c) == kStorageOk) {
            if (c == '\n') {
                ++offset;
            } else if (c == '\r') {
                ++offset;
                if (file->ReadAt(0, offset, 1, &c) == kStorageOk && c == '\n')
                    ++offset;
            }
        }
        // The vector comes first, then the digest, then the enciphered text, in the order in which
        // SaveXml writes them.
        uint16_t status = file->ReadAt(0, offset, kRunOnlyVectorSize, vector);
        if (status != kStorageOk)
            return status;
        status = file->ReadAt(0, offset + kRunOnlyVectorSize, kRunOnlyDigestSize, digest);
        if (status != kStorageOk)
            return status;
        offset += kRunOnlyVectorSize + kRunOnlyDigestSize;
    }

    // Only the start of the text is read, and deciphered if need be, to tell XML from the chunk
    // form. The whole text is deciphered later from its beginning with the same vector, so this
    // first pass must leave the vector unchanged.
    CData declaration;
    uint16_t status = file->ReadBlock(
        0, offset, enciphered ? kEncipheredDeclarationLength : kDeclarationLength, &declaration);
    if (status != kStorageOk)
        return status;
    auto* declarationBytes = reinterpret_cast<uint8_t*>(declaration.GetBuffer());
    if (enciphered)
        DecipherRunOnlyText(declarationBytes, kEncipheredDeclarationLength, vector, runOnlyForm);
    // Content without the declaration is taken as the chunk form, and ReadChunkFile judges it from
    // the file itself; the bytes read so far are not handed on.
    if (!IsXmlDeclaration(declarationBytes, kDeclarationLength))
        return ReadChunkFile(file, factory, request, allowRunOnly);

    // The lengths below are size minus offset in unsigned arithmetic, which would wrap to a huge
    // value if the offset lay past the end.
    const uint32_t size = file->GetSize();
    if (offset > size)
        return kStorageFileFailed;
    // A plain file held in memory is parsed where it is; anything else is read into a block
    // (and deciphered there).
    CData body;
    const uint8_t* bytes = nullptr;
    auto* memoryFile = dynamic_cast<TDataFile*>(file);
    // Deciphering overwrites its input, so an enciphered file takes the copying branch even when
    // it is held in memory; the file's own bytes must not change.
    if (!enciphered && memoryFile != nullptr && memoryFile->GetMemoryBytes() != nullptr &&
        !memoryFile->IsScrambled()) {
        bytes = memoryFile->GetMemoryBytes() + offset;
    } else {
        status = file->ReadBlock(0, offset, size - offset, &body);
        if (status != kStorageOk)
            return status;
        bytes = reinterpret_cast<const uint8_t*>(body.GetBuffer());
    }
    const uint32_t length = size - offset;
    if (enciphered) {
        auto* cipherText = reinterpret_cast<uint8_t*>(body.GetBuffer());
        // The cipher works on whole blocks of 8 bytes, and SaveXml pads the text to fit. Any other
        // length means that the file was cut or damaged.
        if (length % 8 != 0 || !DecipherRunOnlyText(cipherText, length, vector, runOnlyForm))
            return kStorageCorrupt;
        // SaveXml takes the digest of the padded clear text, so it can be checked only after
        // deciphering and must cover the whole length, padding included.
        uint8_t computed[kRunOnlyDigestSize];
        DigestRunOnlyText(cipherText, length, computed);
        if (std::memcmp(computed, digest, kRunOnlyDigestSize) != 0)
            return kStorageCorrupt;
    }
    // The declaration passed a loose comparison; the parser is given its one exact spelling
    // (an upper-case "<?XML" is not XML to it).
    const char* text = reinterpret_cast<const char*>(bytes);
    size_t textLength = length;
    std::string respelled;
    // Only a spelling that differs costs a copy. In the 43-character form without the last blank,
    // "?>" is found at index 41; 41 + 2 is within the 44 compared characters, so the first 43 are
    // replaced by the exact declaration and the rest of the text stays as it is.
    if (std::memcmp(text, kDeclaration, kDeclarationLength) != 0) {
        respelled.assign(text, length);
        const size_t end = respelled.find("?>");
        if (end != std::string::npos && end + 2 <= kDeclarationLength)
            respelled.replace(0, end + 2, kDeclaration);
        text = respelled.data();
        textLength = respelled.size();
    }
    DocumentPtr document(dom::DOMImplementation::createDocument(text, textLength, true));
    if (!document) {
        // The message is copied into this object at once, since the DOM implementation keeps only
        // its last one.
        parseError_ = dom::DOMImplementation::getLastParseError();
        return kStorageCorrupt;
    }
    return ReadHeader(document.get(), readBodies);
}

bool TZeltaFile::IsMarkupExtension(const CText& extension) {
    static const char* const kExtensions[] = {"ZML", "ZHTML", "HTML", "HTM"};
    for (const char* known : kExtensions) {
        if (extension.Equals(CText(known)))
            return true;
    }
    return false;
}

uint16_t TZeltaFile::ReadHeader(dom::Document* document, bool readBodies) {
    dom::Element* root = document != nullptr ? document->getDocumentElement() : nullptr;
    if (root == nullptr)
        return kStorageBadVersion;
    uint32_t version = 0;
    if (!ParseXmlVersion(root->getAttribute("Version"), version))
        return kStorageBadVersion;
    // Stored before the version is accepted, so that after kStorageBadVersion GetVersion still
    // tells which version the file claims to have.
    version_ = version;
    if (version != kVersionXml && version != kVersionXmlBareCR)
        return kStorageBadVersion;
    // An absent attribute reads as empty, so a file without a title, author or revision clears
    // what the object held before. BuildDocument relies on the same rule when it leaves out empty
    // fields.
    title_.AssignText(MakeText(root->getAttribute("Title")));
    author_.AssignText(MakeText(root->getAttribute("Author")));
    revision_.AssignText(MakeText(root->getAttribute("Revision")));
    debug_ = ReadFlagAttribute(root, "Debug");
    ReadChildText(root, "Comments", comments_);
    ReadChildText(root, "ASTSignature", astSignature_);

    // The root's name alone settles the kind; whatever kind the object was constructed with is
    // overwritten. Wrapped markup takes the same path as an application file.
    const std::string& tag = root->getTagName();
    if (tag == "ZAF" || tag == kMarkupName) {
        kind_ = kKindApplication;
        return ReadProgram(root, document);
    }
    if (tag == "ZCF") {
        kind_ = kKindClass;
        return ReadClasses(root, document, readBodies);
    }
    return kStorageBadVersion;
}

uint16_t TZeltaFile::ReadProgram(dom::Element* root, dom::Document* document) {
    if (root == nullptr || document == nullptr)
        return kStorageBadVersion;
    // Program and Actions are required, while Outputs and DataSources may be missing and are then
    // passed on as null.
    dom::Element* program = FindChildElement(root, "Program");
    dom::Element* actions = FindChildElement(root, "Actions");
    if (program == nullptr || actions == nullptr)
        return kStorageBadVersion;
    dom::Element* outputs = FindChildElement(root, "Outputs");
    dom::Element* dataSources = FindChildElement(root, "DataSources");
    // The old tree goes first, once the required parts are known to be there. A document without
    // them leaves the old tree in place.
    SetActionTree(nullptr);
    TActionNode* tree = nullptr;
    const uint16_t status = ReadActionRefs(&tree, program, actions, outputs, dataSources, document,
                                           ApplicationMangler());
    // The root is kept whatever the status, so that a partly read tree belongs to this object and
    // is deleted with it.
    tree_ = tree;
    return status;
}

namespace {

// The actions find their output blocks by a depth-first search of the scope they are given, which
// visits every block of Outputs. While a tree is read, Outputs therefore stands inside a scratch
// element, behind the blocks of the action being read: a file that Save wrote keeps each action's
// blocks at the front of Outputs, in reading order, so the search finds them at once. Blocks
// already read move behind Outputs, and blocks out of that order stay in it, so every block
// remains findable. The document gets its Outputs back, read blocks last, when the tree is done.
class OutputWindow {
public:
    OutputWindow(dom::Document* document, dom::Element* outputs) : outputs_(outputs) {
        // Without a document or an attached Outputs element the window stays inactive. A null
        // scope_ marks that state: ScopeFor then returns Outputs itself, and Done and the
        // destructor do nothing.
        if (document == nullptr || outputs == nullptr || outputs->getParentNode() == nullptr)
            return;
        scope_ = document->createElement("OutputScope");
        read_ = document->createElement("OutputsRead");
        // Outputs has not been moved yet, so giving up here leaves the document as it was; reading
        // still works, only through the plain search.
        if (scope_ == nullptr || read_ == nullptr) {
            delete scope_;
            delete read_;
            scope_ = nullptr;
            return;
        }
        parent_ = outputs->getParentNode();
        // Remembers where Outputs stood, with null meaning last. The sibling must stay under the
        // same parent until the destructor puts Outputs back in front of it.
        next_ = outputs->getNextSibling();
        parent_->removeChild(outputs);
        // The children of the scope are, in order, the blocks of the action being read, Outputs
        // with the unread blocks, and the blocks already read. The depth-first search therefore
        // meets the likeliest ones first.
        scope_->appendChild(outputs);
        scope_->appendChild(read_);
    }
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;

    ~OutputWindow() {
        if (scope_ == nullptr)
            return;
        // Covers the case that reading stopped between ScopeFor and Done, when an action's blocks
        // still stand in front of Outputs.
        Done();
        while (dom::Node* block = read_->getFirstChild()) {
            read_->removeChild(block);
            outputs_->appendChild(block);
        }
        // Outputs must leave the scratch element before that is deleted, as it belongs to the
        // document again.
        scope_->removeChild(outputs_);
        parent_->insertBefore(outputs_, next_);
        delete scope_;
    }

    // The scope for the action's element: its blocks first.
    dom::Node* ScopeFor(const dom::Element* element) {
        if (scope_ == nullptr)
            return outputs_;
        // The dot keeps similar names apart: for the ID "Q1" the prefix is "Q1.", which matches
        // "Q1.Header" but not "Q10.Header". The loop ends at the first block that does not match,
        // so the cost depends on the blocks moved and not on the size of Outputs.
        const std::string prefix = element->getAttribute("ID") + ".";
        dom::Element* block = FirstChildElement(outputs_);
        while (block != nullptr) {
            if (block->getAttribute("ID").compare(0, prefix.size(), prefix) != 0)
                break;
            // The next block is looked up before this one is moved, because its sibling links
            // change with the move. Inserting in front of Outputs keeps the blocks in their order.
            dom::Element* next = NextElementSibling(block);
            outputs_->removeChild(block);
            scope_->insertBefore(block, outputs_);
            block = next;
        }
        return scope_;
    }

    // The action has read its blocks.
    void Done() {
        if (scope_ == nullptr)
            return;
        // Whatever stands in front of Outputs was put there by ScopeFor; the loop ends when
        // Outputs is the first child again.
        for (dom::Node* block = scope_->getFirstChild(); block != outputs_;
             block = scope_->getFirstChild()) {
            scope_->removeChild(block);
            read_->appendChild(block);
        }
    }

private:
    dom::Element* outputs_;
    dom::Element* scope_ = nullptr;
    dom::Element* read_ = nullptr;
    dom::Node* parent_ = nullptr;
    dom::Node* next_ = nullptr;
};

// The state of one tree being read from its ActionRef elements.
class ActionRefReader {
public:
    ActionRefReader(TZeltaFile& file, dom::Element* actions, dom::Element* outputs,
                    dom::Element* dataSources, dom::Document* document, const TNameMangler& mangler)
        : file_(file),
          window_(document, outputs),
          actions_(actions),
          dataSources_(dataSources),
          document_(document),
          mangler_(mangler) {}

    ~ActionRefReader() {
        // An action made but not yet in the tree when reading stopped.
        delete pending_;
    }

    // The reader never deletes the tree. Whoever takes the root owns it, including a partial tree
    // after a failure.
    TActionNode* Root() const { return root_; }

    // A root container with a name of its own (its parent name is the same).
    bool MakeNamedRoot(const char* name) {
        TQuerySpecification* container = factory_.CreateFromKind(kKindContainer);
        auto* node = container != nullptr ? new (std::nothrow) TActionNode(container) : nullptr;
        if (node == nullptr) {
            delete container;
            return false;
        }
        container->SetName(CText(name));
        container->SetParentName(CText(name));
        container->SetTreeNode(node);
        container->SetOwnerFile(&file_);
        root_ = node;
        return true;
    }

    uint16_t Read(dom::Element* ref) {
        // Handles one ActionRef: finds its element, creates and reads the action, hangs it into
        // the tree, then makes the containers its children will go into. It must be called in
        // document order, since placing depends on the action read before.
        const std::string refId = ref->getAttribute("Ref");
        // Save writes action elements and ActionRefs in the same order, so the element after the
        // last one used is usually the right one. If it is not, the whole Actions part is
        // searched, and the guess resumes from the element found.
        dom::Element* candidate = lastElement_ != nullptr ? NextElementSibling(lastElement_)
                                                          : FirstChildElement(actions_);
        dom::Element* element = HasIdEqualTo(candidate, refId)
                                    ? candidate
                                    : FindElementByAttribute(actions_, "ID", refId);
        if (element == nullptr)
            return kStorageCorrupt;
        lastElement_ = element;

        TQuerySpecification* action = factory_.CreateFromElementName(element);
        // An element for which the factory makes no action is passed over without an error. Its
        // ActionRef gets no CID, so ActionRefs nested in it are placed by the root container's
        // name.
        if (action == nullptr)
            return kStorageOk;
        // From here until the node is in the tree the destructor answers for the action, so the
        // early returns below need not delete it.
        pending_ = action;
        action->SetName(mangler_.Unmangle(refId));
        const uint16_t status =
            action->ReadXML(document_, element, window_.ScopeFor(element), dataSources_, mangler_);
        window_.Done();
        if (status != kStorageOk)
            return status;
        action->SetOwnerFile(&file_);
        file_.AddMemorySize(action->GetRecordSize());
        auto* node = new (std::nothrow) TActionNode(action);
        if (node == nullptr)
            return kStorageFileFailed;
        action->SetTreeNode(node);
        const uint16_t placed = Place(ref, node);
        // Only the node is deleted here; the action is still pending and goes with the reader.
        if (placed != kStorageOk) {
            delete node;
            return placed;
        }
        pending_ = nullptr;
        previous_ = node;

        const ActionKind kind = action->GetKind();
        // Any child node counts, a comment included. The CID left on the ActionRef is how its
        // children later find the container they belong to.
        if (ref->hasChildNodes() || IsBlockKind(kind)) {
            TActionNode* first = file_.MakeContainer(node, counter_);
            if (first == nullptr)
                return kStorageFileFailed;
            ref->setAttribute("CID", MakeStdString(first->specification->GetName()));
            // Ancestor searches now start inside the new container, even if it stays empty. An
            // Else right after an empty If looks for the If's first container among the ancestors
            // of previous_, and would not find it from the If's own node.
            previous_ = first;
            // The second container takes the ElseIf or Else. It must directly follow the first,
            // because Place reaches it as the first one's next sibling. As counter_ starts at 1,
            // an If that is the first action to need containers gets "ContainerSpecif__2" and
            // "ContainerSpecif__3".
            if (IsIfOrElseIf(kind)) {
                TActionNode* second = file_.MakeContainer(node, counter_);
                if (second == nullptr)
                    return kStorageFileFailed;
                ref->setAttribute("CID2", MakeStdString(second->specification->GetName()));
            }
        }
        return kStorageOk;
    }

private:
    uint16_t Place(dom::Element* ref, TActionNode* node) {
        TQuerySpecification* action = node->specification;
        // The first action settles the root: a container becomes the root itself, anything else is
        // put under a root container made for it.
        if (root_ == nullptr) {
            if (action->IsContainer()) {
                root_ = node;
                return kStorageOk;
            }
            if (!MakeNamedRoot(kRootContainerName))
                return kStorageFileFailed;
            Append(node, root_);
            action->SetParentName(CText(kRootContainerName));
            return kStorageOk;
        }
        // In the XML an Else stands beside its If, while in the tree it lies inside the If's
        // second container. For the siblings If, ElseIf, Else, the ElseIf goes into the second
        // container of the If, and the Else into that of the ElseIf, its nearest element before
        // it. Without a CID2 there, the action is placed like any other.
        if (IsElseIfOrElse(action->GetKind())) {
            // After an If or ElseIf: into that action's second container.
            const dom::Element* before = PreviousElementSibling(ref);
            const std::string elseName = before != nullptr ? before->getAttribute("CID2") : "";
            if (!elseName.empty()) {
                TActionNode* branch = TActionNode::FindAncestorByName(
                    previous_, MakeText(before->getAttribute("CID")));
                TActionNode* elseBranch = branch != nullptr ? branch->nextSibling : nullptr;
                // The sibling's name is checked against CID2, so an action is never hung into a
                // container that merely happens to come next.
                if (elseBranch == nullptr || elseBranch->specification == nullptr ||
                    !elseBranch->specification->GetName().Equals(MakeText(elseName))) {
                    return kStorageCorrupt;
                }
                Append(node, elseBranch);
                action->SetParentName(MakeText(elseName));
                return kStorageOk;
            }
        }
        const dom::Node* parent = ref->getParentNode();
        if (parent == nullptr)
            return kStorageCorrupt;
        std::string containerName;
        if (parent->getNodeType() == dom::Node::ELEMENT_NODE)
            containerName = static_cast<const dom::Element*>(parent)->getAttribute("CID");
        // ActionRefs directly under the program or method element have no CID above them and
        // belong to the root container.
        if (containerName.empty())
            containerName = kRootContainerName;
        const CText name = MakeText(containerName);
        action->SetParentName(name);
        // Because ActionRefs are read in pre-order, the container wanted lies on the path from the
        // previous action up to the root. Not finding it there means that the nesting does not fit
        // the tree built so far.
        TActionNode* container = TActionNode::FindAncestorByName(previous_, name);
        if (container == nullptr)
            return kStorageCorrupt;
        Append(node, container);
        return kStorageOk;
    }

    // Appends the node as the container's last child. Containers only grow at their end while a
    // tree is read, so each one's last child is remembered instead of walking its chain.
    void Append(TActionNode* node, TActionNode* container) {
        // The first use of a container creates a null entry, which leads to the ordinary
        // insertion; UINT32_MAX as the position means at the end. The remembered child is used
        // only while it still is the container's last one, and the links are then set by hand.
        // This keeps long programs from walking the whole chain for each action.
        TActionNode*& last = lastChild_[container];
        if (last == nullptr || last->parent != container || last->nextSibling != nullptr) {
            TActionNode::InsertChildAt(node, container, UINT32_MAX);
        } else {
            node->nextSibling = nullptr;
            node->parent = container;
            last->nextSibling = node;
        }
        last = node;
    }

    TZeltaFile& file_;
    OutputWindow window_;
    TQuerySpecificationServer factory_{nullptr};
    dom::Element* actions_;
    dom::Element* dataSources_;
    dom::Document* document_;
    const TNameMangler& mangler_;
    TActionNode* root_ = nullptr;
    // The last action placed, or its first container if it got one; ancestor searches start here.
    TActionNode* previous_ = nullptr;
    dom::Element* lastElement_ = nullptr;
    std::unordered_map<TActionNode*, TActionNode*> lastChild_;
    TQuerySpecification* pending_ = nullptr;
    uint32_t counter_ = 1;
};

}  // namespace

uint16_t TZeltaFile::ReadActionRefs(TActionNode** rootSlot, dom::Element* refParent,
                                    dom::Element* actions, dom::Element* outputs,
                                    dom::Element* dataSources, dom::Document* document,
                                    const TNameMangler& mangler) {
    // Outputs and data sources are not required here; actions that need none can be read without
    // them.
    if (actions == nullptr || document == nullptr || refParent == nullptr)
        return kStorageBadVersion;
    ActionRefReader reader(*this, actions, outputs, dataSources, document, mangler);
    uint16_t status = kStorageOk;
    // Pre-order over the descendants of refParent.
    for (dom::Node* visit = refParent->getFirstChild(); visit != nullptr;) {
        if (visit->getNodeType() == dom::Node::ELEMENT_NODE) {
            status = reader.Read(static_cast<dom::Element*>(visit));
            if (status != kStorageOk)
                break;
        }
        if (dom::Node* child = visit->getFirstChild()) {
            visit = child;
            continue;
        }
        // Climbs out of finished subtrees until a node has a next sibling. Arriving at refParent
        // means that everything was visited, and its own siblings must not be entered.
        while (visit != refParent && visit->getNextSibling() == nullptr)
            visit = visit->getParentNode();
        visit = visit != refParent ? visit->getNextSibling() : nullptr;
    }
    // A program without any action (also one holding only comments) is one empty container.
    if (status == kStorageOk && reader.Root() == nullptr &&
        !reader.MakeNamedRoot(kEmptyRootContainerName)) {
        status = kStorageFileFailed;
    }
    // The root is handed over even after a failure, so the caller must take charge of a partial
    // tree. Only without a slot is the tree deleted here.
    if (rootSlot != nullptr) {
        *rootSlot = reader.Root();
    } else {
        DeleteActionTree(reader.Root());
    }
    return status;
}

// --- Save ---

uint16_t TZeltaFile::Save(TDiskFile* file, bool runOnly, bool asXml) {
    if (file == nullptr)
        return kStorageNoFile;
    try {
        if (!asXml)
            return WriteChunkFile(file, runOnly);
        return SaveXml(file, runOnly);
    } catch (...) {
        return kStorageFileFailed;
    }
}

uint16_t TZeltaFile::SaveXml(TDiskFile* file, bool runOnly) {
    // The document is built before the first write, so one that cannot be built leaves the file
    // untouched. kStorageNoFile here stands for the missing document, not for a null file.
    DocumentPtr document(BuildDocument());
    if (!document)
        return kStorageNoFile;
    uint32_t offset = 0;
    if (runOnly) {
        dom::ProcessingInstruction* instruction =
            document->createProcessingInstruction("zelta", "run-only");
        if (instruction == nullptr)
            return kStorageFileFailed;
        std::ostringstream line;
        instruction->output(line, 0);
        // The instruction was never appended to the document, which therefore will not free it.
        delete instruction;
        const std::string head = line.str();
        const uint16_t status = file->WriteAt(0, 0, uint32_t(head.size()), head.data());
        if (status != kStorageOk)
            return status;
        offset = uint32_t(head.size());
    }
    std::string text;
    {
        big_ostringstream out;
        document->output(out, -1);
        text = out.str();
    }
    // The text is complete, so the tree need not take up memory during enciphering and writing.
    document.reset();
    if (runOnly) {
        // The order matters: padding first, because the digest must cover what LoadXml will
        // decipher; then the digest, which goes into the vector; enciphering last, because it
        // overwrites the clear text. The final argument selects the run-only variant; Save does
        // not write the protected one.
        PadRunOnlyText(text);
        uint8_t digest[kRunOnlyDigestSize];
        DigestRunOnlyText(text.data(), text.size(), digest);
        uint8_t vector[kRunOnlyVectorSize];
        MakeRunOnlyVector(digest, uint32_t(std::time(nullptr)), vector);
        if (!EncipherRunOnlyText(reinterpret_cast<uint8_t*>(text.data()), text.size(), vector,
                                 true)) {
            return kStorageFileFailed;
        }
        uint16_t status = file->WriteAt(0, offset, kRunOnlyVectorSize, vector);
        if (status == kStorageOk)
            status = file->WriteAt(0, offset + kRunOnlyVectorSize, kRunOnlyDigestSize, digest);
        if (status != kStorageOk)
            return status;
        offset += kRunOnlyVectorSize + kRunOnlyDigestSize;
    }
    return file->WriteAt(0, offset, uint32_t(text.size()), text.data());
}

dom::Document* TZeltaFile::BuildDocument() {
    const char* rootName = kind_ == kKindApplication ? "ZAF"
                           : kind_ == kKindClass     ? "ZCF"
                                                     : nullptr;
    // Only application and class files have an XML form, so a kind such as kKindMarkup or
    // kKindUnknown gives null.
    if (rootName == nullptr)
        return nullptr;
    DocumentPtr document(dom::DOMImplementation::createDocument(true));
    if (!document)
        return nullptr;
    dom::Document* doc = document.get();
    dom::ProcessingInstruction* declaration =
        doc->createProcessingInstruction("xml", kDeclarationData);
    if (declaration == nullptr)
        return nullptr;
    doc->appendChild(declaration);
    doc->appendChild(new dom::DocumentType(doc, DoctypeText(rootName)));

    dom::Element* root = doc->createElement(rootName);
    if (root == nullptr)
        return nullptr;
    // The current version is written whatever version the object was loaded with, so saving a
    // kVersionXmlBareCR file turns it into kVersionXml. The member version_ is not touched.
    root->setAttribute("Version", XmlVersionText(kVersionXml));
    SetFlagAttribute(root, "Debug", debug_);
    if (!title_.IsEmpty())
        root->setAttribute("Title", AttributeText(title_));
    if (!author_.IsEmpty())
        root->setAttribute("Author", AttributeText(author_));
    if (!revision_.IsEmpty())
        root->setAttribute("Revision", AttributeText(revision_));
    doc->appendChild(root);

    if (WriteTextElement(doc, root, "Comments", comments_) == nullptr)
        return nullptr;
    if (!astSignature_.IsEmpty() &&
        WriteTextElement(doc, root, "ASTSignature", astSignature_) == nullptr) {
        return nullptr;
    }
    dom::Comment* programActions = doc->createComment("Program actions");
    dom::Element* actions = doc->createElement("Actions");
    dom::Comment* dataSourcesComment = doc->createComment("Data sources");
    dom::Element* dataSources = doc->createElement("DataSources");
    dom::Comment* outputsComment = doc->createComment("Output blocks");
    dom::Element* outputs = doc->createElement("Outputs");
    dom::Node* parts[] = {programActions, actions,        dataSourcesComment,
                          dataSources,    outputsComment, outputs};
    // The parts are appended before the check for missing ones, so that an early return frees them
    // together with the document. Two of the comments may be missing; the one before the actions
    // may not, as it marks where the program or the classes are inserted.
    for (dom::Node* part : parts) {
        if (part != nullptr)
            root->appendChild(part);
    }
    if (actions == nullptr || dataSources == nullptr || outputs == nullptr ||
        programActions == nullptr) {
        return nullptr;
    }
    dom::Document* built =
        kind_ == kKindApplication
            ? WriteProgram(root, programActions, actions, outputs, dataSources, doc)
            : WriteClasses(root, programActions, actions, outputs, dataSources, doc);
    if (built == nullptr)
        return nullptr;
    return document.release();
}

dom::Document* TZeltaFile::WriteProgram(dom::Element* root, dom::Node* programActionsComment,
                                        dom::Element* actions, dom::Element* outputs,
                                        dom::Element* dataSources, dom::Document* document) {
    if (root == nullptr || document == nullptr)
        return nullptr;
    dom::Comment* comment = document->createComment("Main program");
    dom::Element* program = document->createElement("Program");
    if (comment != nullptr)
        root->insertBefore(comment, programActionsComment);
    if (program == nullptr)
        return nullptr;
    root->insertBefore(program, programActionsComment);
    // The name decides whether the default source is saved at all: without one, the host,
    // database, login and other fields are not written. It comes before the actions write theirs
    // and so stands first in DataSources.
    if (!dataSourceName_.IsEmpty() && !WriteDefaultDataSource(document, dataSources))
        return nullptr;
    return WriteActionRefs(tree_, program, actions, outputs, dataSources, document,
                           ApplicationMangler());
}

bool TZeltaFile::WriteDefaultDataSource(dom::Document* document, dom::Element* dataSources) {
    if (dataSources == nullptr)
        return false;
    dom::Element* element = document->createElement("DataSource");
    if (element == nullptr)
        return false;
    dataSources->appendChild(element);
    element->setAttribute("ID", AttributeText(dataSourceName_));
    static const struct {
        uint32_t kind;
        const char* name;
    } kTypes[] = {
        {kSourceDAM, "DAM"},
        {kSourceODBC, "ODBC"},
        {kSourceJDBC, "JDBC"},
        {kSourceBrantwoodSQL, "Brantwood.SQL"},
        {kSourceFileMaker, "FileMaker"},
        {kSourceOracle, "Oracle"},
    };
    // A kind that is not in the table is no error; the element is then written without a Type.
    for (const auto& type : kTypes) {
        if (type.kind == dataSourceKind_)
            element->setAttribute("Type", type.name);
    }
    if (WriteTextElement(document, element, "DSN", dataSourceName_) == nullptr ||
        WriteTextElement(document, element, "DBMS", dbms_) == nullptr ||
        WriteTextElement(document, element, "Host", host_) == nullptr ||
        WriteTextElement(document, element, "Database", database_) == nullptr) {
        return false;
    }
    dom::Element* info = document->createElement("DataSourceInfo");
    if (info == nullptr)
        return false;
    element->appendChild(info);
    // The login is stored the way the actions store theirs: enciphered, never in clear.
    info->setAttribute("Encrypted", kTrueAttributeValue);
    const TCredentialKey key = DataSourceCredentialKey();
    CText stored;
    EncipherCredential(userName_, key, stored);
    if (WriteTextElement(document, info, "UserName", stored) == nullptr)
        return false;
    EncipherCredential(password_, key, stored);
    const bool written = WriteTextElement(document, info, "Password", stored) != nullptr;
    stored.Clear();
    return written;
}

dom::Document* TZeltaFile::WriteActionRefs(TActionNode* root, dom::Element* refParent,
                                           dom::Element* actions, dom::Element* outputs,
                                           dom::Element* dataSources, dom::Document* document,
                                           const TNameMangler& mangler) {
    if (document == nullptr || refParent == nullptr)
        return nullptr;
    // The ActionRefs made so far by their Ref, so that an owner is found without searching the
    // whole tree for every action; equal names fall back to the search in document order.
    std::unordered_map<std::string, std::vector<dom::Element*>> written;
    // Containers get no element of their own. They show only in the nesting of the ActionRefs,
    // from which ActionRefReader makes them anew. A null root writes nothing and still counts as
    // success.
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        TQuerySpecification* action = node->specification;
        if (action == nullptr || action->IsContainer())
            continue;
        dom::Element* element =
            action->WriteXML(document, nullptr, actions, outputs, dataSources, mangler);
        // An action that yields no element gets no ActionRef either. Its children then find no
        // owner by that name among those written and go directly under refParent.
        if (element == nullptr)
            continue;
        dom::Element* ref = document->createElement("ActionRef");
        if (ref == nullptr)
            return nullptr;
        // The Ref is copied from the element's ID, while owners are looked up below by their
        // mangled name. The two must agree, or nested actions would lose their place.
        const std::string id = element->getAttribute("ID");
        ref->setAttribute("Ref", id);

        dom::Node* place = refParent;
        // The direct parent is a container, so the action that owns this one is two levels up.
        // Actions in the root container have no owner and stay under refParent.
        const TActionNode* ownerNode = node->parent != nullptr ? node->parent->parent : nullptr;
        TQuerySpecification* owner = ownerNode != nullptr ? ownerNode->specification : nullptr;
        if (owner != nullptr) {
            const std::string ownerRef = mangler.Mangle(owner->GetName());
            dom::Element* found = nullptr;
            const auto hit = written.find(ownerRef);
            if (hit != written.end()) {
                found = hit->second.size() == 1
                            ? hit->second.front()
                            : FindElementByAttribute(refParent, "Ref", ownerRef);
            }
            if (found != nullptr) {
                // The reverse of what Place does: an ElseIf or Else is written beside its owner
                // and not inside it. As the walk is in pre-order, nothing after the If has been
                // written yet, so an If holding B with an Else holding C gives If(B), Else(C) as
                // neighbours.
                const bool besideOwner =
                    IsElseIfOrElse(action->GetKind()) && IsIfOrElseIf(owner->GetKind());
                place = besideOwner ? found->getParentNode() : found;
            }
        }
        place->appendChild(ref);
        written[id].push_back(ref);
    }
    return document;
}

dom::Document* TZeltaFile::WrapMarkup(const char* bytes) {
    DocumentPtr document(dom::DOMImplementation::createDocument(true));
    if (!document)
        return nullptr;
    dom::Document* doc = document.get();
    if (dom::ProcessingInstruction* declaration =
            doc->createProcessingInstruction("xml", kDeclarationData)) {
        doc->appendChild(declaration);
    }
    doc->appendChild(new dom::DocumentType(doc, DoctypeText(kMarkupName)));
    dom::Element* root = doc->createElement(kMarkupName);
    if (root == nullptr)
        return nullptr;
    // ReadHeader checks the version of every document, so the wrapper has to carry one it accepts.
    root->setAttribute("Version", XmlVersionText(kVersionXml));
    doc->appendChild(root);

    dom::Element* program = doc->createElement("Program");
    dom::Element* ref = doc->createElement("ActionRef");
    dom::Element* actions = doc->createElement("Actions");
    dom::Element* action = doc->createElement("ResultAction");
    dom::Element* results = doc->createElement("ResultsOutput");
    dom::Element* outputs = doc->createElement("Outputs");
    dom::Element* output = doc->createElement("Output");
    dom::CDATASection* text =
        doc->createCDATASection(NormalizeLineEnds(bytes != nullptr ? bytes : ""));
    // All nodes are made before any is linked, so on a failure each can be deleted by itself. The
    // document then goes back with a bare root, and ReadProgram turns it down with
    // kStorageBadVersion for want of a Program part.
    dom::Node* made[] = {program, ref, actions, action, results, outputs, output, text};
    for (dom::Node* node : made) {
        if (node == nullptr) {
            for (dom::Node* other : made)
                delete other;
            return document.release();
        }
    }
    // These names tie the parts together as in a saved file: the ActionRef points to the action's
    // ID, and the action's ResultsOutput to the ID of the output block that holds the text.
    ref->setAttribute("Ref", kMarkupName);
    program->appendChild(ref);
    root->appendChild(program);
    action->setAttribute("ID", kMarkupName);
    action->setAttribute("Sig", "null");
    results->setAttribute("Ref", kMarkupOutputId);
    action->appendChild(results);
    actions->appendChild(action);
    root->appendChild(actions);
    output->setAttribute("ID", kMarkupOutputId);
    output->setAttribute("Type", "HTML");
    output->appendChild(text);
    outputs->appendChild(output);
    root->appendChild(outputs);
    return document.release();
}
