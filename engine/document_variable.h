#pragma once
// What the document tags share: finding the live document a variable holds, and the set of nodes
// a tag works on.
//
// A document variable is a scalar flagged as a document whose value is the document's pointer
// text (object_pointer_text.h); only a text that names a document still registered as live gives
// one, so forged or stale bytes never reach the tree.

#include "foundation/text.h"
#include "xmltree/xpointer.h"

namespace dom {
class Document;
}
class TQueryThread;

// The live document of the variable, or null when it holds none.
dom::Document* FindDocumentVariable(TQueryThread* request, const CText& name, const CText& scope);

// Drops the nodes that repeat or lie inside another node of the list, keeping the order: a tag
// that removes a node must not reach its descendants afterwards.
void DropNestedNodes(dom::Pointed* nodes);
