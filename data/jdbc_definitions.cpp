/*
 * Keeps a list of JDBC data-source definitions in memory and moves it to and from an XML file. A
 * JDBCCache owns its JDBCObjects and hands out plain pointers to them; each object carries its
 * properties as ordered pairs. Save builds a fresh DOM tree from the list, prints it to a string
 * and only then replaces the file. Load parses the file into a tree of its own and appends what it
 * finds, so a caller wanting only the file's content clears the list first. Both use filePath,
 * which must be set before.
 */
#include "data/jdbc_definitions.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "model/action_xml.h"
#include "platform/registry/locations.h"
#include "xmltree/dom.h"

namespace {

constexpr const char kRootName[] = "JDBCINI";
constexpr const char kDocumentTypeText[] = "JDBCINI SYSTEM \"jdbcini.dtd\"";

std::string StdString(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString(), text.GetCharCount());
}

// Splits an item at its first ":" into a (name, value) pair.
std::pair<CText, CText> SplitItem(const std::string& item) {
    // Only the first colon splits, so "url:a:b" gives the name "url" and the value "a:b". Callers
    // test for a colon first.
    size_t colon = item.find(':');
    std::string name = item.substr(0, colon);
    std::string value = item.substr(colon + 1);
    return {CText(name.c_str()), CText(value.c_str())};
}

dom::Element* CreateChild(dom::Document* document, dom::Node* parent, const char* name) {
    dom::Element* element = document->createElement(name);
    if (element == nullptr) {
        // WriteDefinition and Save let this pass up to Save's catch (...), which turns it into a
        // false answer.
        throw kJDBCFileBadFormat;
    }
    parent->appendChild(element);
    return element;
}

// Passes over nodes that are not elements, such as the text nodes that tabs and line ends between
// tags can leave in a parsed tree. NextSiblingElement does the same between siblings.
dom::Element* FirstChildElement(const dom::Node* node) {
    for (dom::Node* child = node->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (child->getNodeType() == dom::Node::ELEMENT_NODE) {
            return static_cast<dom::Element*>(child);
        }
    }
    return nullptr;
}

dom::Element* NextSiblingElement(const dom::Node* node) {
    for (dom::Node* next = node->getNextSibling(); next != nullptr; next = next->getNextSibling()) {
        if (next->getNodeType() == dom::Node::ELEMENT_NODE) {
            return static_cast<dom::Element*>(next);
        }
    }
    return nullptr;
}

}  // namespace

std::string JDBCDefinitionsPath() {
    return corvane::ConfigDir() + "/jdbc.ini";
}

// ---- JDBCObject ----

JDBCObject::~JDBCObject() = default;

void JDBCObject::AddProperty(const CText& propertyName, const CText& value) {
    properties_.emplace_back(propertyName, value);
}

void JDBCObject::ClearProperties() {
    properties_.clear();
}

bool JDBCObject::GetProperty(uint32_t index, CText* propertyName, CText* value) const {
    if (index >= properties_.size()) {
        return false;
    }
    propertyName->AssignText(properties_[index].first);
    value->AssignText(properties_[index].second);
    return true;
}

void JDBCObject::FormatProperties(CText* out) const {
    for (size_t i = 0; i < properties_.size(); ++i) {
        // The separator goes before each item but the first, so the text ends without ";".
        // SetPropertiesFromText therefore handles the last item after its loop.
        if (i > 0) {
            out->AppendString(";");
        }
        out->AppendText(properties_[i].first);
        out->AppendString(":");
        out->AppendText(properties_[i].second);
    }
}

// "user:me;ssl;url:a:b" becomes (user, me), (ssl, ssl) and (url, a:b). The loop takes the two
// items that end in ";", and the code after it takes the rest. A text ending in ";" leaves an
// empty rest, which adds nothing.
void JDBCObject::SetPropertiesFromText(const CText& text) {
    ClearProperties();
    std::string rest = StdString(text);
    for (size_t semicolon = rest.find(';'); semicolon != std::string::npos;
         semicolon = rest.find(';')) {
        std::string item = rest.substr(0, semicolon);
        rest.erase(0, semicolon + 1);
        if (item.find(':') == std::string::npos) {
            properties_.emplace_back(CText(item.c_str()), CText(item.c_str()));
        } else {
            properties_.push_back(SplitItem(item));
        }
    }
    if (rest.find(':') != std::string::npos) {
        properties_.push_back(SplitItem(rest));
    }
}

// ---- JDBCCache ----

JDBCCache::JDBCCache() = default;
JDBCCache::~JDBCCache() = default;

// The cache still owns the answer, so it is valid only until that definition is removed or the
// list cleared. Sorting moves the owning pointers and not the objects, so it leaves the answer
// valid.
JDBCObject* JDBCCache::FindByName(const CText& wanted) const {
    for (const auto& definition : definitions_) {
        if (definition->name.EqualsCase(wanted, true)) {
            return definition.get();
        }
    }
    return nullptr;
}

void JDBCCache::AddDefinition(JDBCObject* definition) {
    if (definition != nullptr) {
        definitions_.emplace_back(definition);
    }
}

bool JDBCCache::RemoveByName(const CText& wanted) {
    for (auto it = definitions_.begin(); it != definitions_.end(); ++it) {
        if ((*it)->name.EqualsCase(wanted, true)) {
            definitions_.erase(it);
            // Returns at once because the erase has invalidated the iterator.
            return true;
        }
    }
    return false;
}

void JDBCCache::ClearDefinitions() {
    definitions_.clear();
}

void JDBCCache::SortByName() {
    std::stable_sort(
        definitions_.begin(), definitions_.end(),
        [](const std::unique_ptr<JDBCObject>& a, const std::unique_ptr<JDBCObject>& b) {
            // "Sales" and "sales" compare equal here and keep their order, although FindByName
            // tells them apart.
            return AsciiCompareNoCase(a->name.GetString(), b->name.GetString()) < 0;
        });
}

JDBCObject* JDBCCache::GetAt(uint32_t index) const {
    return index < definitions_.size() ? definitions_[index].get() : nullptr;
}

// Builds its nodes in document_, so Save must have created that document first. The name is
// written twice, as the ID attribute and as DSN; Load reads only DSN.
void JDBCCache::WriteDefinition(dom::Element* parent, const JDBCObject& definition) {
    dom::Document* document = document_.get();
    dom::Element* source = CreateChild(document, parent, "DataSource");
    source->setAttribute("ID", StdString(definition.name));
    WriteTextElement(document, source, "DSN", definition.name);
    WriteTextElement(document, source, "DriverClass", definition.driverClass);
    WriteTextElement(document, source, "URL", definition.url);
    dom::Element* properties = CreateChild(document, source, "Properties");
    CText propertyName;
    CText value;
    // GetProperty answers false at the first index past the end, which ends the loop.
    for (uint32_t i = 0; definition.GetProperty(i, &propertyName, &value); ++i) {
        dom::Element* property = CreateChild(document, properties, "Property");
        property->setAttribute("ID", StdString(propertyName));
        WriteTextElement(document, property, "Name", propertyName);
        WriteTextElement(document, property, "Value", value);
    }
}

bool JDBCCache::Save() {
    try {
        document_.reset();
        // This pointed into the document just released, so it is cleared before anything below can
        // fail.
        rootElement_ = nullptr;
        document_.reset(dom::DOMImplementation::createDocument(true));
        if (document_ == nullptr) {
            return false;
        }
        dom::Document* document = document_.get();
        // The order of the appends is the order in the file: XML declaration, document type, then
        // the root element.
        document->appendChild(document->createProcessingInstruction(
            "xml", "version=\"1.0\" encoding=\"ISO-8859-1\""));
        document->appendChild(new dom::DocumentType(document, kDocumentTypeText));
        rootElement_ = CreateChild(document, document, kRootName);
        char version[16];
        // The width of 10 includes the "0x" that "#" adds, so 0x10000 is written as "0x00010000".
        snprintf(version, sizeof version, "%0#10x", kJDBCFileVersion);
        rootElement_->setAttribute("Version", version);
        dom::Element* sources = CreateChild(document, rootElement_, "DataSources");
        for (const auto& definition : definitions_) {
            WriteDefinition(sources, *definition);
        }
        // The whole text is made in memory first, so a failure while printing it leaves the
        // existing file untouched.
        std::ostringstream stream;
        document->output(stream, -1);
        if (!stream) {
            return false;
        }
        return corvane::WriteFileAtomically(StdString(filePath), stream.str());
    } catch (...) {
        return false;
    }
}

bool JDBCCache::Load() {
    std::ifstream file(StdString(filePath), std::ios::binary);
    if (!file) {
        // The constants are int16_t and a handler must name exactly that type: catch (int) would
        // not match.
        throw kJDBCFileReadError;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw kJDBCFileReadError;
    }
    file.close();
    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(bytes.data(), bytes.size(), true));
    if (document == nullptr) {
        throw kJDBCFileNotXml;
    }
    dom::Element* root = document->getDocumentElement();
    if (root == nullptr) {
        throw kJDBCFileBadFormat;
    }
    std::string versionText = root->getAttribute("Version");
    unsigned int version = 0;
    // "%x" reads the number with or without its "0x", so "0x00010000" and "10000" both pass.
    if (versionText.empty() || sscanf(versionText.c_str(), "%x", &version) != 1 ||
        version != kJDBCFileVersion) {
        throw kJDBCFileBadFormat;
    }
    // The first element under the root holds the definitions; its name is not looked at.
    dom::Element* list = FirstChildElement(root);
    if (list == nullptr) {
        // A root without child elements is a valid file with no definitions.
        return true;
    }
    for (dom::Element* item = FirstChildElement(list); item != nullptr;
         item = NextSiblingElement(item)) {
        auto definition = std::make_unique<JDBCObject>();
        CText text;
        // One text serves all three reads, so each result is tested before use. A missing or empty
        // element leaves its field empty, and the definition is still added.
        if (ReadChildText(item, "DSN", text) && !text.IsEmpty()) {
            definition->name.AssignText(text);
        }
        if (ReadChildText(item, "DriverClass", text) && !text.IsEmpty()) {
            definition->driverClass.AssignText(text);
        }
        if (ReadChildText(item, "URL", text) && !text.IsEmpty()) {
            definition->url.AssignText(text);
        }
        // Taken before the move, which empties the unique_ptr. The object itself stays where it is
        // even when the vector grows.
        JDBCObject* kept = definition.get();
        definitions_.push_back(std::move(definition));
        for (dom::Element* group = FirstChildElement(item); group != nullptr;
             group = NextSiblingElement(group)) {
            if (group->getNodeName() != "Properties") {
                continue;
            }
            for (dom::Element* property = FirstChildElement(group); property != nullptr;
                 property = NextSiblingElement(property)) {
                // Made anew for each property, so nothing carries over from the one before when
                // Name or Value is missing.
                CText propertyName;
                CText value;
                ReadChildText(property, "Name", propertyName);
                ReadChildText(property, "Value", value);
                kept->AddProperty(propertyName, value);
            }
        }
    }
    return true;
}
