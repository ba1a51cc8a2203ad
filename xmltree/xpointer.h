#pragma once

#include <cstdint>
#include <deque>

#include "xmltree/export.h"

namespace dom {

class Document;
class Node;

// Elements chosen by a location; the nodes still belong to their document. `all` is set when a
// step asked for every match.
class XMLTREE_API Pointed : public std::deque<Node*> {
public:
    int32_t all = 0;
};

// Selects elements by a location text: an absolute term (root(), id(value)) followed by relative
// steps child(count[,name[,attribute,value]]) and descendant(...), terms separated by ".".
// A count is a positive number or `all`; a name is an element name or #element for any; "*" as
// attribute name matches any element, as value any non-empty attribute.
// Takes the document's reader lock while it walks the tree.
class XMLTREE_API XPointer {
public:
    // Clears `result`, then selects into it. 0 when the text was understood (even when nothing
    // matched), 1 for a syntax error (also an empty text or a null document), 2 for an unsupported
    // keyword.
    static int selectNodes(Document* document, const char* location, Pointed& result);
    // `out` is the first selected node, or null; returns what selectNodes returned.
    static int selectSingleNode(Document* document, const char* location, Node*& out);
    static Pointed referenceToElement(Document* document, const char* location);

private:
    XPointer() = default;
};

}  // namespace dom
