#pragma once
// The shared helpers with which every action writes and reads its XML element: the text-element
// writer that chooses a text node or a CDATA section, the text reader with its line-end rules,
// boolean attributes, element searches and the child-element iterator.
//
// Texts cross into the DOM as standard-library strings of the same bytes (MakeStdString). The DOM
// escapes "&" and "<" in text nodes when it writes them; WriteTextElement only makes a text node
// of characters that need no escaping, so the bytes written are the same either way.
//
// Thread-safety: these functions touch only the nodes they are given, under the document's own
// locking.

#include <cstdint>
#include <string>

#include "foundation/text.h"

namespace dom {
class Document;
class Element;
class Node;
class NodeList;
}  // namespace dom

// The value a set boolean attribute is written with, and the only value read as set.
constexpr const char* kTrueAttributeValue = "True";

// The text's characters as a standard-library string; empty for an empty text.
std::string MakeStdString(const CText& text);
// The string's bytes as a text.
CText MakeText(const std::string& text);

// Codes 0 to 31 except tab, line feed and carriage return.
bool IsControlCharacter(char c);
// "<", ">", "&", "'" and '"'.
bool IsXmlSpecialCharacter(char c);

// Creates the element, appends it to the parent and gives it the text: nothing for an empty text,
// else one text node, or CDATA sections (split around every "]]>", with a text node "]]" between)
// when the text holds a special character, a tab, a CR, a byte above 127, or nothing but blanks
// and line feeds. Control characters are dropped. Null when the document cannot create the
// element.
dom::Element* WriteTextElement(dom::Document* document, dom::Node* parent, const char* name,
                               const CText& text);
// The element's text (its first child when that is a text or CDATA node; empty otherwise) with
// every LF turned into CR LF; in a document whose root Version is 0x2000001 every CR becomes LF
// first. A null element gives an empty text.
void ReadElementText(const dom::Element* element, CText& out);
// Clears out; false when the parent has no such child element, else reads it and returns true.
bool ReadChildText(const dom::Element* parent, const char* childName, CText& out);

// The first direct child element with the tag name; null when the node is null, not an element,
// or has none.
dom::Element* FindChildElement(const dom::Node* node, const char* name);
// The first element, the node itself first, then depth-first in document order, that has the
// attribute with exactly the value; null when none.
dom::Element* FindElementByAttribute(const dom::Node* node, const char* attribute,
                                     const std::string& value);

// Sets the attribute to "True" when set; writes nothing for a clear flag.
void SetFlagAttribute(dom::Element* element, const char* name, bool set);
// True only when the attribute is exactly "True".
bool ReadFlagAttribute(const dom::Element* element, const char* name);

// Walks the child elements of a node whose tag name equals the filter exactly, in document
// order; the filter "*" takes every child element. The node must outlive the iterator.
class TChildElementIterator {
public:
    TChildElementIterator(const dom::Node* node, const char* filter);
    TChildElementIterator(const TChildElementIterator&) = delete;
    TChildElementIterator& operator=(const TChildElementIterator&) = delete;
    ~TChildElementIterator();

    // Restarts and returns the first matching child, or null.
    dom::Element* First();
    // The next matching child, or null at the end.
    dom::Element* Next();

private:
    const dom::Node* node_;
    dom::NodeList* children_;
    std::string filter_;
    uint32_t index_ = 0;
};
