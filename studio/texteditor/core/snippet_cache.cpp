/*
 * Reads a snippet file into one flat list of folders and snippets linked by parent pointers, and
 * writes such a list back as XML. Load has ReadCacheDocument parse and check the file, then
 * descends through ReadFolder, ReadSnippet and ReadTag. Save has BuildText walk the list and look
 * up the element of each object's parent in elements_, so a folder must stand before its contents.
 * BuildText fills document_ and elements_ and empties both before returning. Loading reports
 * failure by exception, saving by returning false.
 */
#include "studio/texteditor/core/snippet_cache.h"

#include <new>
#include <sstream>

#include "base/paths.h"
#include "model/action_xml.h"
#include "platform/registry/locations.h"
#include "storage/disk_file.h"
#include "storage/xml_version.h"
#include "xmltree/dom.h"

namespace {

constexpr char kDeclarationData[] = "version=\"1.0\" encoding=\"ISO-8859-1\"";
constexpr char kRootName[] = "Cache";
// Written by NewDocument and demanded by ReadCacheDocument: after a change here, files saved with
// the former number are refused.
constexpr uint32_t kVersion = 1;

std::string ChildString(const dom::Element* element, const char* name) {
    CText text;
    ReadChildText(element, name, text);
    return MakeStdString(text);
}

// Numbers are read as "%u" reads them, so "-1" comes back as -1 through the wrap.
int32_t ChildNumber(const dom::Element* element, const char* name) {
    CText text;
    ReadChildText(element, name, text);
    return int32_t(text.ToUInt());
}

// Throws on a null result so that a record cannot go out with a child missing; BuildText turns the
// exception into false.
void WriteChild(dom::Document* document, dom::Element* parent, const char* name,
                const CText& text) {
    if (WriteTextElement(document, parent, name, text) == nullptr)
        throw std::bad_alloc();
}

void WriteChild(dom::Document* document, dom::Element* parent, const char* name,
                const std::string& text) {
    WriteChild(document, parent, name, MakeText(text));
}

void WriteNumber(dom::Document* document, dom::Element* parent, const char* name, int32_t n) {
    CText text;
    text.AssignNumber(n);
    WriteChild(document, parent, name, text);
}

dom::Element* NewElement(dom::Document* document, const char* name) {
    dom::Element* element = document->createElement(name);
    if (element == nullptr)
        throw std::bad_alloc();
    return element;
}

// The element children in order: comments and other nodes among them are not records.
std::vector<const dom::Element*> ChildElements(const dom::Node* node) {
    std::vector<const dom::Element*> children;
    for (const dom::Node* child = node->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (child->getNodeType() == dom::Node::ELEMENT_NODE)
            children.push_back(static_cast<const dom::Element*>(child));
    }
    return children;
}

// The possible values of an attribute back from its joined form: a single value is stored with
// its blank and no separator (and equals the default), several with a blank first and a "|"
// after each.
std::vector<std::string> SplitValues(const SnippetAttr& attribute) {
    std::vector<std::string> values;
    std::string joined = attribute.values;
    if (joined.empty())
        return values;
    // Removes the blank that ReadAttribute puts in front.
    if (joined[0] == ' ')
        joined.erase(0, 1);
    // Compares the untouched strings, since a single value has its blank in both fields: " left"
    // and " left" give "left". A lone " " gives one empty value, whereas the empty string above
    // gives none.
    if (attribute.values == attribute.defaultValue) {
        values.push_back(joined);
        return values;
    }
    // " a|b|" is "a|b|" by now; with its last bar left on, the loop would add an empty third
    // value.
    if (!joined.empty() && joined.back() == '|')
        joined.pop_back();
    size_t start = 0;
    for (;;) {
        const size_t bar = joined.find('|', start);
        // Without a further bar the count is npos - start, which substr cuts to the rest of the
        // string.
        values.push_back(joined.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return values;
}

}  // namespace

// The tag owns its attributes, so two tags must not share a pointer; Assign allocates copies for
// that reason.
SnippetTag::~SnippetTag() {
    for (SnippetAttr* attribute : attributes)
        delete attribute;
}

void SnippetTag::AddAttribute(SnippetAttr* attribute) {
    if (attribute != nullptr)
        attributes.push_back(attribute);
}

// Attributes are appended to those already here, so the result equals the source only if this tag
// had none, as is the case when CopyRecord runs from a constructor.
void SnippetTag::Assign(const SnippetTag& other) {
    name = other.name;
    description = other.description;
    for (const SnippetAttr* attribute : other.attributes)
        AddAttribute(new SnippetAttr(*attribute));
}

CSnippetNew::CSnippetNew(const CSnippetNew* other) {
    if (other != nullptr)
        CopyRecord(*other);
}

CSnippetNew::CSnippetNew(const SnippetRecord* other) {
    if (other != nullptr)
        CopyRecord(*other);
}

// Takes over just the fields read here; text, id and tag are not set. The overload is chosen by
// the pointer's static type, so a record passed as a SnippetObject pointer also arrives without
// them.
CSnippetNew::CSnippetNew(const SnippetObject* other) {
    if (other == nullptr)
        return;
    name_ = other->GetName();
    isFolder = other->isFolder;
    parent = other->parent;
    type = other->type;
}

// The tag is copied deeply, but parent still points to the source's folder, which therefore has to
// outlive its use through this copy.
void CSnippetNew::CopyRecord(const SnippetRecord& other) {
    name_ = other.GetName();
    text = other.text;
    isFolder = other.isFolder;
    parent = other.parent;
    type = other.type;
    id = other.id;
    tag.Assign(other.tag);
}

SnippetCache::~SnippetCache() {
    DeleteDocument();
    for (SnippetObject* object : objects)
        delete object;
}

// The swap leaves the cache empty, so its destructor no longer deletes these objects: the caller
// must. Their parent pointers still lead to folders in the returned list, so those must not be
// deleted while a child's parent is still followed.
std::vector<SnippetObject*> SnippetCache::TakeObjects() {
    std::vector<SnippetObject*> taken;
    taken.swap(objects);
    return taken;
}

// Resetting the pointer lets the destructor and NewDocument call this again without a second
// delete.
void SnippetCache::DeleteDocument() {
    delete document_;
    document_ = nullptr;
}

// Fails by throwing one of two types: the uint16_t status when the file does not open, or an
// ErrorCode, which is kSnippetNotXml when parsing yields no document and kSnippetBadFile when the
// root or the expected version is absent. A caller has to handle both types.
std::unique_ptr<dom::Document> ReadCacheDocument(const char* path) {
    TDataFile file;
    const CText native(ToNativePath(TextOrEmpty(path)).c_str());
    const uint16_t status = file.Open(&native, 1);
    if (status != 0)
        throw uint16_t(status);
    // Copies the contents out before Close, so that parsing does not depend on the file object's
    // memory.
    const std::string bytes(reinterpret_cast<const char*>(file.GetMemoryBytes()), file.GetSize());
    file.Close();
    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(bytes.data(), bytes.size(), true));
    if (!document)
        throw ErrorCode(kSnippetNotXml);
    const dom::Element* root = document->getDocumentElement();
    uint32_t version = 0;
    if (root == nullptr || !ParseXmlVersion(root->getAttribute("Version"), version) ||
        version != kVersion)
        throw ErrorCode(kSnippetBadFile);
    return document;
}

// There is no false result; failure leaves as an exception. The document is checked before the
// first object is added, so a refused file does not change the list. The children of the root are
// read as folders without a parent, and their objects join those the cache already holds.
bool SnippetCache::Load() {
    const std::unique_ptr<dom::Document> document = ReadCacheDocument(TextOrEmpty(path));
    for (const dom::Element* child : ChildElements(document->getDocumentElement()))
        ReadFolder(child, nullptr);
    return true;
}

void SnippetCache::ReadFolder(const dom::Element* element, SnippetFolder* parent) {
    auto* folder = new SnippetFolder();
    folder->SetName(ChildString(element, "SnippetFolderName"));
    folder->type = ChildNumber(element, "SnippetFolderType");
    folder->parent = parent;
    // Added before its children are read, which puts the folder ahead of its contents as BuildText
    // requires. The children keep this pointer as their parent.
    AddObject(folder);
    for (const dom::Element* child : ChildElements(element)) {
        const std::string name = child->getNodeName();
        if (name == "SnippetFolder")
            ReadFolder(child, folder);
        else if (name == "Snippet")
            ReadSnippet(child, folder);
    }
}

void SnippetCache::ReadSnippet(const dom::Element* element, SnippetFolder* parent) {
    auto* snippet = new SnippetRecord();
    snippet->SetName(ChildString(element, "SnippetName"));
    snippet->type = ChildNumber(element, "SnippetType");
    snippet->id = ChildNumber(element, "SnippetID");
    ReadChildText(element, "SnippetText", snippet->text);
    snippet->parent = parent;
    AddObject(snippet);
    // Runs over the name, type, id and text elements too and passes them by. Should there be
    // several tags, they all go into the one tag: the last name and description stay, and the
    // attributes add up.
    for (const dom::Element* child : ChildElements(element)) {
        if (child->getNodeName() == "SnippetTag")
            ReadTag(child, snippet->tag);
    }
}

void SnippetCache::ReadTag(const dom::Element* element, SnippetTag& tag) {
    tag.name = ChildString(element, "TagName");
    tag.description = ChildString(element, "TagDescription");
    for (const dom::Element* child : ChildElements(element)) {
        if (child->getNodeName() == "TagAttributes")
            ReadAttributes(child, tag);
    }
}

void SnippetCache::ReadAttributes(const dom::Element* element, SnippetTag& tag) {
    for (const dom::Element* child : ChildElements(element)) {
        if (child->getNodeName() == "TagAttribute")
            tag.AddAttribute(ReadAttribute(child));
    }
}

// The unique_ptr frees the attribute if reading throws; release hands it to the caller, here to
// the tag by way of AddAttribute.
SnippetAttr* SnippetCache::ReadAttribute(const dom::Element* element) {
    auto attribute = std::make_unique<SnippetAttr>();
    attribute->name = ChildString(element, "TagAttributeName");
    const std::vector<const dom::Element*> children = ChildElements(element);
    if (children.empty())
        return attribute.release();
    // The name comes first and carries the flags; the values follow it by position.
    const dom::Element* first = children[0];
    // Each flag reacts to a single exact spelling; an absent or different value leaves what
    // SnippetAttr starts with.
    if (first->getAttribute("Placeholder") == "true")
        attribute->placeholder = true;
    if (first->getAttribute("Quote") == "false")
        attribute->quote = false;
    if (first->getAttribute("Optional") == "true")
        attribute->optional = true;
    // The values "left" and "right" build " left|right|", and the default becomes "right" if that
    // one is marked. If several are marked, the last one wins.
    std::string values = " ";
    for (size_t i = 1; i < children.size(); ++i) {
        CText text;
        ReadElementText(children[i], text);
        const std::string value = MakeStdString(text);
        values += value;
        values += '|';
        if (children[i]->getAttribute("Default") == "true")
            attribute->defaultValue = value;
    }
    // Counts the name too, so this means one value or none. One value "left" turns " left|" into "
    // left", stored as both values and default, the equality SplitValues recognises. With the name
    // alone, the pop removes the blank and both stay empty.
    if (children.size() <= 2) {
        values.pop_back();
        attribute->defaultValue = values;
    }
    attribute->values = values;
    return attribute.release();
}

// Drops a document left from before, then appends declaration, document type and root in the order
// XML prescribes for them.
void SnippetCache::NewDocument() {
    DeleteDocument();
    document_ = dom::DOMImplementation::createDocument(true);
    if (document_ == nullptr)
        throw std::bad_alloc();
    dom::ProcessingInstruction* declaration =
        document_->createProcessingInstruction("xml", kDeclarationData);
    if (declaration == nullptr)
        throw std::bad_alloc();
    document_->appendChild(declaration);
    document_->appendChild(new dom::DocumentType(document_, kRootName));
    dom::Element* root = document_->createElement(kRootName);
    if (root == nullptr)
        throw int(0);
    root->setAttribute("Version", XmlVersionText(kVersion));
    document_->appendChild(root);
}

// Mirrors ReadTag and ReadAttribute: element names, flag spellings and the order of children must
// change on both sides together.
void SnippetCache::WriteTag(dom::Element* snippet, const SnippetTag& tag) {
    dom::Element* element = NewElement(document_, "SnippetTag");
    snippet->appendChild(element);
    WriteChild(document_, element, "TagName", tag.name);
    WriteChild(document_, element, "TagDescription", tag.description);
    dom::Element* list = NewElement(document_, "TagAttributes");
    element->appendChild(list);
    for (const SnippetAttr* attribute : tag.attributes) {
        dom::Element* item = NewElement(document_, "TagAttribute");
        list->appendChild(item);
        // Has to be the first child of the item, because ReadAttribute takes the flags from its
        // first child and the values from those after it.
        dom::Element* name =
            WriteTextElement(document_, item, "TagAttributeName", MakeText(attribute->name));
        if (name == nullptr)
            throw std::bad_alloc();
        // Only the values that differ from the defaults are written, in the case the reader
        // compares with.
        if (attribute->placeholder)
            name->setAttribute("Placeholder", "true");
        if (!attribute->quote)
            name->setAttribute("Quote", "false");
        if (attribute->optional)
            name->setAttribute("Optional", "true");
        const std::vector<std::string> values = SplitValues(*attribute);
        for (const std::string& value : values) {
            dom::Element* valueElement =
                WriteTextElement(document_, item, "TagAttributeValue", MakeText(value));
            if (valueElement == nullptr)
                throw std::bad_alloc();
            // A single value gets no mark, as the reader makes it the default by count. With
            // several, defaultValue has no leading blank and can be compared directly.
            if (values.size() > 1 && value == attribute->defaultValue)
                valueElement->setAttribute("Default", "true");
        }
    }
}

// Returns false on any exception, whatever its type, and assigns out only after the whole document
// has been written, so a failed build leaves out as it was.
bool SnippetCache::BuildText(std::string& out) {
    bool built = false;
    try {
        NewDocument();
        dom::Element* root = document_->getDocumentElement();
        for (const SnippetObject* object : objects) {
            dom::Element* parentElement = root;
            if (object->parent != nullptr) {
                const auto found = elements_.find(object->parent);
                // A record whose folder was not written before it has no place in the file.
                if (found == elements_.end())
                    throw int(0);
                parentElement = found->second;
            }
            if (object->isFolder) {
                dom::Element* element = NewElement(document_, "SnippetFolder");
                parentElement->appendChild(element);
                WriteChild(document_, element, "SnippetFolderName", std::string(object->GetName()));
                WriteNumber(document_, element, "SnippetFolderType", object->type);
                // Only folders are entered, so an object whose parent is not a folder fails the
                // lookup just like one whose folder comes later in the list.
                elements_[object] = element;
                continue;
            }
            dom::Element* element = NewElement(document_, "Snippet");
            parentElement->appendChild(element);
            WriteChild(document_, element, "SnippetName", std::string(object->GetName()));
            WriteNumber(document_, element, "SnippetType", object->type);
            // An object that is no SnippetRecord is still written, with id 0 and an empty text, so
            // each snippet has the same four leading children.
            const auto* snippet = dynamic_cast<const SnippetRecord*>(object);
            WriteNumber(document_, element, "SnippetID", snippet != nullptr ? snippet->id : 0);
            WriteChild(document_, element, "SnippetText",
                       snippet != nullptr ? snippet->text : CText());
            // The tag goes out in the form the reader takes, so a save keeps it.
            if (snippet != nullptr && !snippet->tag.IsEmpty())
                WriteTag(element, snippet->tag);
        }
        std::ostringstream stream;
        document_->output(stream, -1);
        out = stream.str();
        built = true;
    } catch (...) {
        built = false;
    }
    // Reached after success and failure alike. The map points into the document about to be
    // deleted, so nothing of it may remain for the next build.
    elements_.clear();
    DeleteDocument();
    return built;
}

// The text is complete before the disk is touched, so a build that fails leaves an existing file
// alone. An empty path also gives false.
bool SnippetCache::Save() {
    std::string text;
    if (!BuildText(text))
        return false;
    const std::string native = ToNativePath(TextOrEmpty(path));
    if (native.empty())
        return false;
    return corvane::WriteFileAtomically(native, text, 0644);
}
