#include "model/action_xml.h"

#include <algorithm>
#include <cstdio>

#include "model/action_status.h"
#include "model/query_specification.h"
#include "xmltree/dom.h"

namespace {

// Documents of this version kept CR line ends that survived parsing as separate line breaks.
constexpr unsigned kVersionWithBareCR = 0x2000001;

bool IsAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters a text node may hold as they are: letters, digits, blank, line feed and the ASCII
// punctuation that XML does not treat specially. Bytes above 127 go to CDATA, so that no
// conversion of the serialiser ever touches them.
bool IsPlainTextCharacter(unsigned char c) {
    if (IsAsciiLetterOrDigit(c) || c == ' ' || c == '\n')
        return true;
    return c >= 33 && c <= 126 && !IsXmlSpecialCharacter(char(c));
}

bool AppendCdata(dom::Document* document, dom::Element* element, const std::string& data) {
    if (data.empty())
        return true;
    dom::Node* node = document->createCDATASection(data);
    if (node == nullptr)
        return false;
    element->appendChild(node);
    return true;
}

// CDATA sections never hold "]]>": each one is split in front of its "]]", a text node "]]"
// stands between, and the next section starts with the ">".
void AppendCdataForm(dom::Document* document, dom::Element* element, const std::string& kept) {
    size_t start = 0;
    for (;;) {
        const size_t hit = kept.find("]]>", start);
        if (hit == std::string::npos)
            break;
        if (!AppendCdata(document, element, kept.substr(start, hit - start)))
            return;
        dom::Node* brackets = document->createTextNode("]]");
        if (brackets == nullptr)
            return;
        element->appendChild(brackets);
        start = hit + 2;
    }
    AppendCdata(document, element, kept.substr(start));
}

unsigned DocumentVersion(const dom::Element* element) {
    const dom::Document* document = element->getOwnerDocument();
    const dom::Element* root = document != nullptr ? document->getDocumentElement() : nullptr;
    if (root == nullptr)
        return 0;
    unsigned version = 0;
    if (std::sscanf(root->getAttribute("Version").c_str(), "%x", &version) != 1)
        return 0;
    return version;
}

bool IsTextNode(const dom::Node* node) {
    return node != nullptr && (node->getNodeType() == dom::Node::TEXT_NODE ||
                               node->getNodeType() == dom::Node::CDATA_SECTION_NODE);
}

}  // namespace

std::string MakeStdString(const CText& text) {
    if (text.IsEmpty())
        return std::string();
    return std::string(text.GetString(), text.GetCharCount());
}

CText MakeText(const std::string& text) {
    CText out;
    out.AssignBytes(text.data(), uint32_t(text.size()));
    return out;
}

bool IsControlCharacter(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 && code != '\t' && code != '\n' && code != '\r';
}

bool IsXmlSpecialCharacter(char c) {
    return c == '<' || c == '>' || c == '&' || c == '\'' || c == '"';
}

dom::Element* WriteTextElement(dom::Document* document, dom::Node* parent, const char* name,
                               const CText& text) {
    if (document == nullptr || parent == nullptr)
        return nullptr;
    dom::Element* element = document->createElement(name);
    if (element == nullptr)
        return nullptr;
    parent->appendChild(element);
    if (text.IsEmpty())
        return element;

    std::string kept;
    kept.reserve(text.GetCharCount());
    // A text of nothing but blanks and line feeds would be dropped by the parser as white space
    // between elements; only a CDATA section keeps it.
    bool onlyWhiteSpace = true;
    bool cdataForm = false;
    const char* characters = text.GetString();
    for (uint32_t i = 0; i < text.GetCharCount(); ++i) {
        const char c = characters[i];
        if (IsControlCharacter(c))
            continue;
        if (c != ' ' && c != '\n')
            onlyWhiteSpace = false;
        if (!cdataForm && !IsPlainTextCharacter(static_cast<unsigned char>(c)))
            cdataForm = true;
        kept.push_back(c);
    }
    if (kept.empty())
        return element;
    if (cdataForm || onlyWhiteSpace) {
        AppendCdataForm(document, element, kept);
        return element;
    }
    if (dom::Node* node = document->createTextNode(kept))
        element->appendChild(node);
    return element;
}

namespace {

// The element's text as the document holds it, with the old version's CRs made line feeds.
std::string ElementData(const dom::Element* element) {
    std::string data;
    if (element == nullptr)
        return data;
    // A parsed document holds one node; one built in memory may hold the CDATA sections and
    // text nodes of a split text side by side.
    for (const dom::Node* node = element->getFirstChild(); IsTextNode(node);
         node = node->getNextSibling()) {
        if (data.empty())
            data = static_cast<const dom::CharacterData*>(node)->getData();
        else
            data += static_cast<const dom::CharacterData*>(node)->getData();
    }
    // The version only matters to a text that holds a CR, so most texts never look it up.
    if (data.find('\r') != std::string::npos && DocumentVersion(element) == kVersionWithBareCR)
        std::replace(data.begin(), data.end(), '\r', '\n');
    return data;
}

// ReadElementText followed by ConvertCRLFToCR in one pass: every line feed of the data comes out
// as a lone CR.
void ReadElementTextAsCR(const dom::Element* element, CText& out) {
    std::string data = ElementData(element);
    std::replace(data.begin(), data.end(), '\n', '\r');
    out.AssignBytes(data.data(), uint32_t(data.size()));
}

}  // namespace

void ReadElementText(const dom::Element* element, CText& out) {
    const std::string data = ElementData(element);
    const size_t lineFeeds = size_t(std::count(data.begin(), data.end(), '\n'));
    if (lineFeeds == 0) {
        out.AssignBytes(data.data(), uint32_t(data.size()));
        return;
    }
    std::string converted;
    converted.reserve(data.size() + lineFeeds);
    for (char c : data) {
        if (c == '\n')
            converted.push_back('\r');
        converted.push_back(c);
    }
    out.AssignBytes(converted.data(), uint32_t(converted.size()));
}

bool ReadChildText(const dom::Element* parent, const char* childName, CText& out) {
    out.Clear();
    const dom::Element* child = FindChildElement(parent, childName);
    if (child == nullptr)
        return false;
    ReadElementText(child, out);
    return true;
}

dom::Element* FindChildElement(const dom::Node* node, const char* name) {
    if (node == nullptr || node->getNodeType() != dom::Node::ELEMENT_NODE)
        return nullptr;
    for (dom::Node* child = node->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (child->getNodeType() != dom::Node::ELEMENT_NODE)
            continue;
        auto* element = static_cast<dom::Element*>(child);
        if (element->getTagName() == name)
            return element;
    }
    return nullptr;
}

namespace {

// True when the element has the attribute with exactly the value. An absent attribute reads as
// empty, so only an empty value needs the attribute's node to tell the two apart.
bool HasAttributeValue(const dom::Element* element, const std::string& attribute,
                       const std::string& value) {
    if (!value.empty())
        return element->getAttribute(attribute) == value;
    const dom::Attr* found = element->getAttributeNode(attribute);
    return found != nullptr && found->getValue().empty();
}

}  // namespace

dom::Element* FindElementByAttribute(const dom::Node* node, const char* attribute,
                                     const std::string& value) {
    if (node == nullptr || node->getNodeType() != dom::Node::ELEMENT_NODE)
        return nullptr;
    const std::string name(attribute);
    // Depth first in document order, checking each element as it is reached, so that a match
    // near the front of a large scope is found without visiting the rest. Only elements are
    // descended into.
    const dom::Node* current = node;
    for (;;) {
        if (current->getNodeType() == dom::Node::ELEMENT_NODE) {
            const auto* element = static_cast<const dom::Element*>(current);
            if (HasAttributeValue(element, name, value))
                return const_cast<dom::Element*>(element);
            if (dom::Node* child = current->getFirstChild()) {
                current = child;
                continue;
            }
        }
        // Up to the first ancestor within the scope that has a next sibling.
        for (;;) {
            if (current == node)
                return nullptr;
            if (dom::Node* next = current->getNextSibling()) {
                current = next;
                break;
            }
            current = current->getParentNode();
            if (current == nullptr)
                return nullptr;
        }
    }
}

void SetFlagAttribute(dom::Element* element, const char* name, bool set) {
    if (element != nullptr && set)
        element->setAttribute(name, kTrueAttributeValue);
}

bool ReadFlagAttribute(const dom::Element* element, const char* name) {
    if (element == nullptr)
        return false;
    // An absent attribute reads as empty, which is not "True" either.
    return element->getAttribute(name) == kTrueAttributeValue;
}

TChildElementIterator::TChildElementIterator(const dom::Node* node, const char* filter)
    : node_(node),
      children_(node != nullptr ? new dom::NodeList(node) : nullptr),
      filter_(filter != nullptr ? filter : "") {}

TChildElementIterator::~TChildElementIterator() {
    delete children_;
}

dom::Element* TChildElementIterator::First() {
    index_ = 0;
    return Next();
}

dom::Element* TChildElementIterator::Next() {
    if (children_ == nullptr)
        return nullptr;
    for (;;) {
        dom::Node* child = children_->item(index_);
        if (child == nullptr)
            return nullptr;
        ++index_;
        if (child->getNodeType() != dom::Node::ELEMENT_NODE)
            continue;
        auto* element = static_cast<dom::Element*>(child);
        if (filter_ == "*" || element->getTagName() == filter_)
            return element;
    }
}

// --- The common XML of every action ---

namespace {

struct OutputBlock {
    CText TQuerySpecification::*member;
    const char* suffix;
    const char* referenceName;
};

}  // namespace

dom::Element* TQuerySpecification::CreateActionElement(dom::Document* document,
                                                       dom::Node* actionParent,
                                                       const char* elementName) {
    if (document == nullptr)
        return nullptr;
    dom::Element* element = document->createElement(elementName);
    if (element != nullptr && actionParent != nullptr)
        actionParent->appendChild(element);
    return element;
}

dom::Element* TQuerySpecification::WriteXML(dom::Document* document, dom::Element* element,
                                            dom::Node* actionParent, dom::Node* outputParent,
                                            dom::Node*, const TNameMangler& mangler) {
    if (element == nullptr) {
        element = CreateActionElement(document, actionParent, "ResultAction");
        if (element == nullptr)
            return nullptr;
    }
    const std::string id = mangler.Mangle(name_);
    element->setAttribute("ID", id);
    element->setAttribute("Sig", KindToString(kind_));
    SetFlagAttribute(element, "PushResults", pushResults_ != 0);
    SetFlagAttribute(element, "Expanded", expanded_ != 0);
    if (!comments_.IsEmpty())
        WriteTextElement(document, element, "Comments", comments_);

    const OutputBlock blocks[] = {
        {&TQuerySpecification::resultsOutput_, ".Results", "ResultsOutput"},
        {&TQuerySpecification::noResultsOutput_, ".NoResults", "NoResultsOutput"},
        {&TQuerySpecification::errorOutput_, ".Error", "ErrorOutput"},
    };
    for (const OutputBlock& block : blocks) {
        const CText& text = this->*block.member;
        if (text.IsEmpty())
            continue;
        const std::string reference = id + block.suffix;
        if (dom::Element* output = WriteTextElement(document, outputParent, "Output", text)) {
            output->setAttribute("ID", reference);
            output->setAttribute("Type", "HTML");
        }
        if (dom::Element* link = document->createElement(block.referenceName)) {
            link->setAttribute("Ref", reference);
            element->appendChild(link);
        }
    }
    return element;
}

uint16_t TQuerySpecification::ReadXML(dom::Document*, dom::Element* element, dom::Node* outputScope,
                                      dom::Node*, const TNameMangler&) {
    if (element == nullptr)
        return kActionStructureCorrupt;
    pushResults_ = ReadFlagAttribute(element, "PushResults") ? 1 : 0;
    expanded_ = ReadFlagAttribute(element, "Expanded") ? 1 : 0;
    ReadChildText(element, "Comments", comments_);

    const OutputBlock blocks[] = {
        {&TQuerySpecification::resultsOutput_, ".Results", "ResultsOutput"},
        {&TQuerySpecification::noResultsOutput_, ".NoResults", "NoResultsOutput"},
        {&TQuerySpecification::errorOutput_, ".Error", "ErrorOutput"},
    };
    for (const OutputBlock& block : blocks) {
        const dom::Element* link = FindChildElement(element, block.referenceName);
        if (link == nullptr)
            continue;
        const dom::Element* output =
            FindElementByAttribute(outputScope, "ID", link->getAttribute("Ref"));
        if (output == nullptr)
            return kActionStructureCorrupt;
        ReadElementTextAsCR(output, this->*block.member);
    }
    return kActionOk;
}
