#pragma once

#include <iosfwd>

namespace dom {
class Node;
}

namespace dom::internal {

// Writes `root` and its subtree at `depth` (see Node::output) without recursion, through a
// buffer that reaches the stream in large blocks. Requires: the caller holds the reader lock.
void writeTree(std::ostream& stream, const Node* root, int depth);

}  // namespace dom::internal
