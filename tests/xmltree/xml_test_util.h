#pragma once

// Helpers shared by the xmltree tests: parse, write and compare trees.

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "xmltree/dom.h"

namespace xmltest {

// The declaration the studio's writers put in front of a written tree.
inline const std::string kLatin1Declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";

struct DocumentDeleter {
    void operator()(dom::Node* node) const { delete node; }
};
using DocumentPtr = std::unique_ptr<dom::Document, DocumentDeleter>;
using NodePtr = std::unique_ptr<dom::Node, DocumentDeleter>;

inline DocumentPtr parse(const std::string& text, bool singleUser = false) {
    return DocumentPtr(
        dom::DOMImplementation::createDocument(text.data(), text.size(), singleUser));
}

inline std::string write(const dom::Node* node, int depth = -1) {
    std::ostringstream out;
    node->output(out, depth);
    return out.str();
}

inline std::string typeName(const dom::Node* node) {
    return std::to_string(node->getNodeType()) + " " + node->getNodeName();
}

inline std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Compares two trees node by node (type, name, value, attributes in order, children) without
// recursion; with `trimText`, texts compare without their leading and trailing white space.
// Returns an empty string when equal, else where they first differ.
inline std::string treeDifference(const dom::Node* a, const dom::Node* b, bool trimText = false) {
    std::vector<std::pair<const dom::Node*, const dom::Node*>> work{{a, b}};
    while (!work.empty()) {
        auto [x, y] = work.back();
        work.pop_back();
        if (x == nullptr || y == nullptr) {
            if (x != y)
                return "one side has a node the other lacks";
            continue;
        }
        if (x->getNodeType() != y->getNodeType() || x->getNodeName() != y->getNodeName()) {
            return "node " + typeName(x) + " vs " + typeName(y);
        }
        const bool isText = x->getNodeType() == dom::Node::TEXT_NODE ||
                            x->getNodeType() == dom::Node::CDATA_SECTION_NODE;
        if (trimText && isText ? trimmed(x->getNodeValue()) != trimmed(y->getNodeValue())
                               : x->getNodeValue() != y->getNodeValue()) {
            return "value of " + typeName(x) + ": [" + x->getNodeValue() + "] vs [" +
                   y->getNodeValue() + "]";
        }
        dom::NamedNodeMap ax = x->getAttributes();
        dom::NamedNodeMap ay = y->getAttributes();
        if (ax.length() != ay.length())
            return "attribute count of " + typeName(x);
        for (uint32_t i = 0; i < ax.length(); ++i) {
            if (ax.item(i)->getNodeName() != ay.item(i)->getNodeName() ||
                ax.item(i)->getNodeValue() != ay.item(i)->getNodeValue()) {
                return "attribute " + ax.item(i)->getNodeName() + " of " + typeName(x) + ": [" +
                       ax.item(i)->getNodeValue() + "] vs [" + ay.item(i)->getNodeValue() + "]";
            }
        }
        dom::NodeList cx = x->getChildNodes();
        dom::NodeList cy = y->getChildNodes();
        if (cx.length() != cy.length()) {
            return "child count of " + typeName(x) + ": " + std::to_string(cx.length()) + " vs " +
                   std::to_string(cy.length());
        }
        for (uint32_t i = 0; i < cx.length(); ++i)
            work.emplace_back(cx.item(i), cy.item(i));
    }
    return {};
}

// Runs `body` on a thread with a small stack, so that recursion over a deep tree would crash.
inline void runWithSmallStack(const std::function<void()>& body, size_t stackBytes = 256 * 1024) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    auto* task = new std::function<void()>(body);
    const int rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
            (*fn)();
            return nullptr;
        },
        task);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(rc, 0);
    pthread_join(thread, nullptr);
}

}  // namespace xmltest
