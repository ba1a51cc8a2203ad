#pragma once

#include <cstddef>
#include <string>

namespace dom {
class Document;
class Node;
}  // namespace dom

namespace dom::internal {

// Parses the text and appends what it holds to `root` (the document itself or a fragment of
// it), with nodes made for `document`. Returns false on any failure, with a one-line reason in
// `error`; `root` may then hold a partial tree, which the caller deletes.
// Requires: no other thread can see `root` yet (the tree is built without locking).
bool parseInto(Document* document, Node* root, const char* data, size_t length, std::string& error);

}  // namespace dom::internal
