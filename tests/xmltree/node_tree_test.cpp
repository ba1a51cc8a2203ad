/*
 * Builds small DOM trees through a document's factories, changes them, and checks links, values,
 * ownership and the exact exception codes of refused calls. Each test starts with two empty
 * documents, the second serving as the source or target of foreign nodes. Refused calls run as
 * lambdas through codeOf, which turns an exception into its number and a normal return into 0, so
 * tables can list expected codes. A node linked into a tree belongs to that tree; a detached one
 * belongs to the test, usually in a NodePtr that must release() it when it is linked. Whole trees
 * are compared through their written text or treeDifference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xml_test_util.h"
#include "xmltree/dom.h"

namespace {

using namespace dom;
using xmltest::DocumentPtr;
using xmltest::NodePtr;

// An element that tests can make read-only; the library itself never does.
class FrozenElement : public Element {
public:
    using Element::Element;
    // Nothing here clears the flag again, so a test must finish preparing the element before this
    // call. Afterwards, changes to its children or attributes are expected to fail with code 7.
    void freeze() { readOnly_ = 1; }
};

// gtest constructs a new fixture object for each test, so no tree or change count carries over
// from one test to the next.
class NodeTreeTest : public ::testing::Test {
protected:
    // Fixture members outlive the locals of a test body, so a NodePtr declared in a test deletes
    // its detached node while this document still exists.
    DocumentPtr doc{DOMImplementation::createDocument()};
    DocumentPtr other{DOMImplementation::createDocument()};

    // The new element is detached and the document does not delete it: the caller must link it
    // into a tree or hold it in a NodePtr, or it leaks.
    Element* element(const char* name) { return doc->createElement(name); }
};

// Gives the code of the DOMException that the operation throws, or 0 if it returns normally, so 0
// cannot serve as an expected error. An exception of another type passes through and fails the
// test.
uint16_t codeOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const DOMException& e) {
        // The exception can be read by conversion or by its getter; checking here makes every
        // refusal in these tests also prove that the two agree.
        EXPECT_EQ(static_cast<int>(e), e.getExceptionCode());
        return e.getExceptionCode();
    }
    return 0;
}

TEST_F(NodeTreeTest, NodeTypesNamesAndValues) {
    struct Case {
        Node* node;
        uint16_t type;
        const char* name;
        const char* value;
    };
    // The nodes in the table are raw and detached until the loop takes them one by one. Leaving
    // the loop early, as a failed ASSERT would, would leak the rest, so the checks inside use
    // EXPECT.
    const Case cases[] = {
        {doc->createElement("E"), Node::ELEMENT_NODE, "E", ""},
        {doc->createAttribute("a", "v"), Node::ATTRIBUTE_NODE, "a", "v"},
        {doc->createTextNode("t"), Node::TEXT_NODE, "#text", "t"},
        {doc->createCDATASection("c"), Node::CDATA_SECTION_NODE, "#cdata-section", "c"},
        {doc->createEntityReference("ent"), Node::ENTITY_REFERENCE_NODE, "ent", ""},
        {doc->createProcessingInstruction("tg", "d"), Node::PROCESSING_INSTRUCTION_NODE, "tg", "d"},
        {doc->createComment("m"), Node::COMMENT_NODE, "#comment", "m"},
        {new DocumentType(doc.get(), "dt"), Node::DOCUMENT_TYPE_NODE, "dt", ""},
        {doc->createDocumentFragment(), Node::DOCUMENT_FRAGMENT_NODE, "", ""},
    };
    for (const Case& c : cases) {
        NodePtr owned(c.node);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node->getNodeType(), c.type);
        EXPECT_EQ(c.node->getNodeName(), c.name);
        EXPECT_EQ(c.node->getNodeValue(), c.value);
        EXPECT_EQ(c.node->getOwnerDocument(), doc.get());
        EXPECT_EQ(c.node->getAttributes().length(), c.type == Node::ELEMENT_NODE ? 0u : 0u);
        EXPECT_EQ(c.node->getParentNode(), nullptr);
    }
    // The document differs from the nodes it makes: its owner document is null rather than itself,
    // and its name is empty, as a fragment's is.
    EXPECT_EQ(doc->getNodeType(), Node::DOCUMENT_NODE);
    EXPECT_EQ(doc->getNodeName(), "");
    EXPECT_EQ(doc->getOwnerDocument(), nullptr);
    EXPECT_EQ(doc->getImplementation(), DOMImplementation::getInstance());
    // The feature name is accepted in all capitals or all small letters but not in mixed case, and
    // an empty version is accepted as well as "1.0".
    EXPECT_TRUE(DOMImplementation::hasFeature("XML", "1.0"));
    EXPECT_TRUE(DOMImplementation::hasFeature("xml", ""));
    EXPECT_FALSE(DOMImplementation::hasFeature("Xml", "1.0"));
    EXPECT_FALSE(DOMImplementation::hasFeature("XML", "2.0"));
}

TEST_F(NodeTreeTest, SetNodeValueChangesOnlyValueCarriers) {
    NodePtr text(doc->createTextNode("a"));
    NodePtr attr(doc->createAttribute("n", "a"));
    NodePtr pi(doc->createProcessingInstruction("t", "a"));
    NodePtr el(element("E"));
    text->setNodeValue("b");
    attr->setNodeValue("b");
    pi->setNodeValue("b");
    // An element has no value of its own, so the call is ignored without an exception; a throw
    // here would end the test.
    el->setNodeValue("b");
    EXPECT_EQ(text->getNodeValue(), "b");
    EXPECT_EQ(attr->getNodeValue(), "b");
    EXPECT_EQ(pi->getNodeValue(), "b");
    EXPECT_EQ(el->getNodeValue(), "");
}

TEST_F(NodeTreeTest, AppendMovesNodeAndCountsChanges) {
    Element* root = element("root");
    doc->appendChild(root);
    Element* a = static_cast<Element*>(root->appendChild(element("a")));
    Element* b = static_cast<Element*>(root->appendChild(element("b")));
    Element* moved = static_cast<Element*>(a->appendChild(element("m")));
    // Building the tree has already changed both counts, so they are read just before the move.
    // Only growth is checked, which leaves the size of the step open.
    const uint32_t aBefore = a->getChangeCount();
    const uint32_t bBefore = b->getChangeCount();
    // Appending a node that already has a parent is a move: it must leave a and join b in one
    // call, and both parents must count a change.
    EXPECT_EQ(b->appendChild(moved), moved);
    EXPECT_EQ(moved->getParentNode(), b);
    EXPECT_FALSE(a->hasChildNodes());
    EXPECT_GT(a->getChangeCount(), aBefore);
    EXPECT_GT(b->getChangeCount(), bBefore);

    // Appending an only child to its own parent leaves it where it is.
    EXPECT_EQ(b->appendChild(moved), moved);
    EXPECT_EQ(b->getFirstChild(), moved);
    EXPECT_EQ(b->getChildNodes().length(), 1u);

    // Re-inserting before a sibling reorders.
    root->insertBefore(b, a);
    // The order was a, b and is now b, a. Checking both ends and the sibling links in both
    // directions shows a link left over from the old order.
    EXPECT_EQ(root->getFirstChild(), b);
    EXPECT_EQ(root->getLastChild(), a);
    EXPECT_EQ(b->getNextSibling(), a);
    EXPECT_EQ(a->getPreviousSibling(), b);
    EXPECT_EQ(b->getPreviousSibling(), nullptr);
    // Inserting a node before itself moves nothing.
    EXPECT_EQ(root->insertBefore(a, a), a);
    EXPECT_EQ(root->getLastChild(), a);
}

TEST_F(NodeTreeTest, InsertionErrorsLeaveTreeUnchanged) {
    Element* root = element("root");
    doc->appendChild(root);
    // The chain root, c, g serves several cases: g is below root but not its direct child, so
    // removing or replacing it through root gives 8, and putting root under g would close a cycle.
    Element* child = static_cast<Element*>(root->appendChild(element("c")));
    Element* grandchild = static_cast<Element*>(child->appendChild(element("g")));
    // This node and the next four are offered to calls that must refuse them. A refusal leaves
    // ownership with the caller, so the NodePtrs still delete them at the end.
    NodePtr stranger(other->createElement("x"));
    NodePtr loose(element("loose"));
    NodePtr notAChild(element("n"));
    NodePtr attr(doc->createAttribute("a", "v"));
    NodePtr text(doc->createTextNode("t"));
    // Held as a raw pointer because root owns it from the next line on; a NodePtr as well would
    // delete it twice.
    auto* frozen = new FrozenElement(doc.get(), "frozen");
    root->appendChild(frozen);
    frozen->freeze();

    struct Case {
        const char* what;
        std::function<void()> op;
        uint16_t code;
    };
    // The rows share one tree, so each relies on the earlier refusals having changed nothing. Some
    // also fix the order of checks: removing loose from frozen breaks two rules, read-only (7) and
    // not a child (8), and must report 7.
    const Case cases[] = {
        {"null child", [&] { root->appendChild(nullptr); }, 3},
        {"itself", [&] { child->appendChild(child); }, 3},
        {"own ancestor", [&] { grandchild->appendChild(root); }, 3},
        {"attribute as child", [&] { root->appendChild(attr.get()); }, 3},
        {"document as child", [&] { root->appendChild(other.get()); }, 3},
        {"child of a text", [&] { text->appendChild(loose.get()); }, 3},
        {"second document element", [&] { doc->appendChild(loose.get()); }, 3},
        {"text under document", [&] { doc->appendChild(text.get()); }, 3},
        {"other document", [&] { root->appendChild(stranger.get()); }, 4},
        {"reference not a child", [&] { root->insertBefore(loose.get(), notAChild.get()); }, 8},
        {"read-only parent", [&] { frozen->appendChild(loose.get()); }, 7},
        {"remove non-child", [&] { root->removeChild(grandchild); }, 8},
        {"remove null", [&] { root->removeChild(nullptr); }, 8},
        {"remove from leaf", [&] { grandchild->removeChild(loose.get()); }, 8},
        {"remove from read-only", [&] { frozen->removeChild(loose.get()); }, 7},
        {"replace null new", [&] { root->replaceChild(nullptr, child); }, 3},
        {"replace null old", [&] { root->replaceChild(loose.get(), nullptr); }, 8},
        {"replace other document", [&] { root->replaceChild(stranger.get(), child); }, 4},
        {"replace by ancestor", [&] { child->replaceChild(root, grandchild); }, 3},
        {"replace non-child", [&] { root->replaceChild(loose.get(), grandchild); }, 8},
        {"replace in read-only", [&] { frozen->replaceChild(loose.get(), child); }, 7},
    };
    // The snapshot covers only the tree under doc. The loose nodes lie outside it, so their
    // parents are checked separately after the loop.
    const std::string before = xmltest::write(doc.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codeOf(c.op), c.code);
        EXPECT_EQ(xmltest::write(doc.get()), before);
    }
    EXPECT_EQ(loose->getParentNode(), nullptr);
    EXPECT_EQ(text->getParentNode(), nullptr);
}

TEST_F(NodeTreeTest, DocumentAcceptsOneElementAndMovesIt) {
    Element* root = static_cast<Element*>(doc->appendChild(element("root")));
    doc->insertBefore(doc->createComment("c"), root);
    doc->appendChild(doc->createProcessingInstruction("p", "d"));
    // The document element may move within the document.
    doc->appendChild(root);
    // The children go from c, root, p to c, p, root. The rule of one element per document must not
    // count the element being moved, or this append would be refused.
    EXPECT_EQ(doc->getLastChild(), root);
    EXPECT_EQ(doc->getDocumentElement(), root);
    NodePtr second(element("second"));
    // second stays in its NodePtr through both refusals and is released only once the document
    // accepts it.
    EXPECT_EQ(codeOf([&] { doc->appendChild(second.get()); }), 3);
    // Replacing the document element with another element is refused too.
    EXPECT_EQ(codeOf([&] { doc->replaceChild(second.get(), root); }), 3);
    // Removal hands root back to the test, hence the explicit delete. It also frees the place of
    // the document element, so the append of second that was refused before now succeeds.
    doc->removeChild(root);
    delete root;
    EXPECT_EQ(doc->getDocumentElement(), nullptr);
    doc->appendChild(second.release());
    EXPECT_NE(doc->getDocumentElement(), nullptr);
}

TEST_F(NodeTreeTest, FragmentInsertsItsChildrenInOrder) {
    Element* root = static_cast<Element*>(doc->appendChild(element("root")));
    Element* ref = static_cast<Element*>(root->appendChild(element("ref")));
    NodePtr fragment(doc->createDocumentFragment());
    fragment->appendChild(element("a"));
    fragment->appendChild(doc->createTextNode("b"));
    fragment->appendChild(element("c"));
    // The call returns the fragment itself, not the first inserted child. Only the children change
    // owner; the emptied fragment stays with its NodePtr and is filled again below.
    EXPECT_EQ(root->insertBefore(fragment.get(), ref), fragment.get());
    EXPECT_FALSE(fragment->hasChildNodes());
    NodeList children = root->getChildNodes();
    // An ASSERT, because the lines below dereference the items by index and would crash on a
    // shorter list.
    ASSERT_EQ(children.length(), 4u);
    EXPECT_EQ(children.item(0)->getNodeName(), "a");
    EXPECT_EQ(children.item(1)->getNodeValue(), "b");
    EXPECT_EQ(children.item(2)->getNodeName(), "c");
    EXPECT_EQ(children.item(3), ref);

    // A fragment the document cannot take whole stays whole.
    fragment->appendChild(doc->createComment("x"));
    fragment->appendChild(element("second"));
    // The comment alone would be allowed under the document, but the element would be its second.
    // The whole fragment must therefore be checked before its first child moves, or the comment
    // would be lost from it.
    EXPECT_EQ(codeOf([&] { doc->appendChild(fragment.get()); }), 3);
    EXPECT_EQ(fragment->getChildNodes().length(), 2u);

    // A fragment cannot be inserted into one of its own descendants.
    Element* inner = static_cast<Element*>(fragment->getLastChild());
    // Taking the fragment's children here would put inner inside itself, so the call is refused as
    // a cycle.
    EXPECT_EQ(codeOf([&] { inner->appendChild(fragment.get()); }), 3);
    // A fragment refuses a document.
    EXPECT_EQ(codeOf([&] { fragment->appendChild(other.get()); }), 3);
}

TEST_F(NodeTreeTest, RemoveAndReplaceHandOwnershipBack) {
    Element* root = static_cast<Element*>(doc->appendChild(element("root")));
    Element* only = static_cast<Element*>(root->appendChild(element("only")));
    // removeChild returns the node without deleting it, and the NodePtr takes over what root owned
    // until now.
    NodePtr removed(root->removeChild(only));
    EXPECT_EQ(removed.get(), only);
    EXPECT_FALSE(root->hasChildNodes());
    EXPECT_EQ(root->getFirstChild(), nullptr);
    EXPECT_EQ(root->getLastChild(), nullptr);
    EXPECT_EQ(only->getParentNode(), nullptr);

    Element* a = static_cast<Element*>(root->appendChild(element("a")));
    Element* b = static_cast<Element*>(root->appendChild(element("b")));
    Element* c = static_cast<Element*>(root->appendChild(element("c")));
    // The new child leaves its old place and takes the old child's position.
    NodePtr old(root->replaceChild(c, a));
    // The children go from a, b, c to c, b: c gives up its third place and takes the first, which
    // leaves two children rather than three.
    EXPECT_EQ(old.get(), a);
    EXPECT_EQ(a->getParentNode(), nullptr);
    EXPECT_EQ(root->getFirstChild(), c);
    EXPECT_EQ(root->getLastChild(), b);
    EXPECT_EQ(root->getChildNodes().length(), 2u);
    // The returned node can be inserted elsewhere.
    b->appendChild(old.release());
    EXPECT_EQ(a->getParentNode(), b);
    // Replacing a child by itself changes nothing.
    EXPECT_EQ(root->replaceChild(c, c), c);
    // After replacing itself, c is still linked and owned by root, so that result must not be
    // wrapped in a NodePtr, unlike the result of a real replacement.
    EXPECT_EQ(root->getFirstChild(), c);
}

TEST_F(NodeTreeTest, AttributesKeepFirstSetOrder) {
    NodePtr owned(element("E"));
    Element* e = static_cast<Element*>(owned.get());
    e->setAttribute("z", "1");
    e->setAttribute("a", "2");
    e->setAttribute("m", "3");
    // Kept across the next call to show that setting an existing name changes the value in place
    // instead of making a new node at the end.
    Attr* held = e->getAttributeNode("a");
    e->setAttribute("a", "changed");
    // The map is a live view: it is fetched once, and the lengths read from it below follow the
    // removals made through the element.
    NamedNodeMap map = e->getAttributes();
    ASSERT_EQ(map.length(), 3u);
    EXPECT_EQ(map.item(0)->getNodeName(), "z");
    EXPECT_EQ(map.item(1)->getNodeName(), "a");
    EXPECT_EQ(map.item(1)->getNodeValue(), "changed");
    EXPECT_EQ(map.item(2)->getNodeName(), "m");
    // A pointer taken before the change still names the live attribute.
    EXPECT_EQ(held->getValue(), "changed");
    EXPECT_TRUE(held->getSpecified());
    EXPECT_EQ(map.item(3), nullptr);

    EXPECT_EQ(e->getAttribute("absent"), "");
    EXPECT_EQ(e->getAttribute("A"), "");  // names compare exactly
    EXPECT_EQ(e->getAttributeNode("absent"), nullptr);
    // Removing an absent name is ignored, whereas removing a node the element does not hold, or
    // null, gives 8 below.
    e->removeAttribute("absent");
    EXPECT_EQ(map.length(), 3u);
    e->removeAttribute("z");
    EXPECT_EQ(map.length(), 2u);
    EXPECT_EQ(map.item(0)->getNodeName(), "a");

    NodePtr stray(doc->createAttribute("stray", "v"));
    EXPECT_EQ(codeOf([&] { e->removeAttributeNode(static_cast<Attr*>(stray.get())); }), 8);
    EXPECT_EQ(codeOf([&] { e->removeAttributeNode(nullptr); }), 8);
    // The removed node passes to the caller with its value. After "z" and "m" have gone only "a"
    // is left, hence the length of 1.
    NodePtr taken(e->removeAttributeNode(e->getAttributeNode("m")));
    EXPECT_EQ(taken->getNodeValue(), "3");
    EXPECT_EQ(map.length(), 1u);
}

TEST_F(NodeTreeTest, AttributeNodesThroughTheMap) {
    NodePtr owned(element("E"));
    Element* e = static_cast<Element*>(owned.get());
    e->setAttribute("a", "1");
    e->setAttribute("b", "2");
    // Raw because the element takes it over in the next call; what comes back is the displaced
    // attribute, which the test must own.
    Attr* replacement = doc->createAttribute("a", "new");
    NodePtr replaced(e->setAttributeNode(replacement));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->getNodeValue(), "1");
    EXPECT_EQ(e->getAttributes().item(0), replacement);
    // Nothing is displaced, so the result is null. A pointer here would read as a node for the
    // caller to delete while the element still holds it.
    EXPECT_EQ(e->setAttributeNode(replacement), nullptr);  // already this element's

    NamedNodeMap map = e->getAttributes();
    EXPECT_EQ(map.getNamedItem("b")->getNodeValue(), "2");
    EXPECT_EQ(map.getNamedItem("c"), nullptr);
    NodePtr removed(map.removeNamedItem("b"));
    EXPECT_EQ(removed->getNodeName(), "b");
    EXPECT_EQ(codeOf([&] { map.removeNamedItem("b"); }), 8);

    // Errors of the map: wrong kind, other document, attribute held by another element,
    // an empty map of a non-element.
    NodePtr otherElement(element("F"));
    static_cast<Element*>(otherElement.get())->setAttribute("x", "1");
    // This attribute belongs to otherElement and must stay there, so it is only borrowed; the
    // refused call below must not detach it.
    Node* inUse = otherElement->getAttributes().item(0);
    NodePtr foreign(other->createAttribute("f", "1"));
    NodePtr text(doc->createTextNode("t"));
    EXPECT_EQ(codeOf([&] { map.setNamedItem(text.get()); }), 3);
    EXPECT_EQ(codeOf([&] { map.setNamedItem(nullptr); }), 3);
    EXPECT_EQ(codeOf([&] { map.setNamedItem(foreign.get()); }), 4);
    EXPECT_EQ(codeOf([&] { map.setNamedItem(inUse); }), 10);
    NamedNodeMap empty = text->getAttributes();
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.item(0), nullptr);
    EXPECT_EQ(empty.getNamedItem("x"), nullptr);
    // foreign also comes from another document, which would give 4, so the 7 shows that a map
    // without an element is refused before the attribute is examined.
    EXPECT_EQ(codeOf([&] { empty.setNamedItem(foreign.get()); }), 7);
    EXPECT_EQ(codeOf([&] { empty.removeNamedItem("x"); }), 8);

    map.removeAllNamedItems();
    EXPECT_EQ(e->getAttributes().length(), 0u);

    auto* frozen = new FrozenElement(doc.get(), "frozen");
    NodePtr frozenOwner(frozen);
    frozen->freeze();
    EXPECT_EQ(codeOf([&] { frozen->setAttribute("a", "b"); }), 7);
    // There is no attribute "a", and on an ordinary element the call would do nothing. The
    // read-only check must come before the lookup for 7 to appear.
    EXPECT_EQ(codeOf([&] { frozen->removeAttribute("a"); }), 7);
}

TEST_F(NodeTreeTest, ParsedAttributesChangeLikeBuiltOnes) {
    const std::string longValue(600, 'L');  // beyond what a document keeps in small blocks
    const std::string text = "<r a=\"1\" b=\"a value longer than eight\" c=\"3\"/>";
    xmltest::DocumentPtr parsed = xmltest::parse(text);
    ASSERT_NE(parsed, nullptr);
    Element* r = parsed->getDocumentElement();
    // Nodes on request, sharing the element's values both ways.
    Attr* b = r->getAttributeNode("b");
    ASSERT_NE(b, nullptr);
    // Three ways to the same attribute must give the same pointer, so a node made on request is
    // kept and not made anew for each query.
    EXPECT_EQ(b, r->getAttributes().item(1));
    EXPECT_EQ(b, r->getAttributes().getNamedItem("b"));
    EXPECT_EQ(b->getValue(), "a value longer than eight");
    b->setValue("changed through the node");
    EXPECT_EQ(r->getAttribute("b"), "changed through the node");
    r->setAttribute("b", "changed through the element");
    EXPECT_EQ(b->getValue(), "changed through the element");
    // Growing beyond the parsed attributes, and removing from the middle.
    r->setAttribute("d", longValue);
    r->setAttribute("e", "5");
    r->removeAttribute("a");
    // After adding "d" and "e" and removing "a" the order is b, c, d, e: survivors keep their
    // places and new names go to the end.
    EXPECT_EQ(xmltest::write(r, 0), "<r b=\"changed through the element\" c=\"3\" d=\"" +
                                        longValue + "\" e=\"5\" />\r\n");
    // The node taken before the list grew and lost an earlier entry must still be the one the
    // element holds.
    EXPECT_EQ(b, r->getAttributeNode("b"));
    // Removal by name hands over a node carrying the value; a plain entry gets one made.
    NodePtr c(r->getAttributes().removeNamedItem("c"));
    EXPECT_EQ(c->getNodeValue(), "3");
    NodePtr removedB(r->removeAttributeNode(b));
    EXPECT_EQ(removedB->getNodeValue(), "changed through the element");
    EXPECT_EQ(r->getAttribute("b"), "");
    // Replacing an entry that never had a node returns a node with its value.
    NodePtr replaced(r->setAttributeNode(parsed->createAttribute("e", "new")));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->getNodeValue(), "5");
    EXPECT_EQ(r->getAttribute("e"), "new");
    // An unspecified attribute keeps that flag through a copy.
    Attr* implied = new Attr(parsed.get(), "f", "default", true);
    // Null because no "f" existed. The element now owns implied, whose last constructor argument,
    // true, is what makes getSpecified() false in the copy below.
    EXPECT_EQ(r->setAttributeNode(implied), nullptr);
    NodePtr copy(r->cloneNode(false));
    auto* copied = static_cast<Element*>(copy.get());
    EXPECT_FALSE(copied->getAttributeNode("f")->getSpecified());
    EXPECT_TRUE(copied->getAttributeNode("d")->getSpecified());
    EXPECT_EQ(copied->getAttribute("d"), longValue);
}

TEST_F(NodeTreeTest, CopiesKeepTheirNamesWhenTheSourceGoes) {
    // Both source objects are raw so that the test can choose the moment they are destroyed.
    Document* source = DOMImplementation::createDocument();
    Element* root = source->createElement("SourceRoot");
    root->setAttribute("sourceAttribute", "value");
    root->appendChild(source->createElement("SourceChild"));
    NodePtr copy(root->cloneNode(true, doc.get()));
    // root was not appended to source, so it needs its own delete. Both go before the copy is
    // read: a name or value still borrowed from them would then be a read of freed memory.
    delete root;
    delete source;
    auto* e = static_cast<Element*>(copy.get());
    EXPECT_EQ(e->getTagName(), "SourceRoot");
    EXPECT_EQ(e->getAttribute("sourceAttribute"), "value");
    EXPECT_EQ(e->getFirstChild()->getNodeName(), "SourceChild");
    doc->appendChild(copy.release());
    EXPECT_EQ(xmltest::write(doc.get()),
              "<SourceRoot sourceAttribute=\"value\">\r\n\t<SourceChild />\r\n</SourceRoot>\r\n");
}

// These calls are part of the interface but not carried out; the caller gets code 9 instead of an
// empty list or a silent no-op.
TEST_F(NodeTreeTest, UnsupportedQueriesThrow9) {
    NodePtr e(element("E"));
    EXPECT_EQ(codeOf([&] { static_cast<Element*>(e.get())->getElementsByTagName("x"); }), 9);
    EXPECT_EQ(codeOf([&] { static_cast<Element*>(e.get())->normalize(); }), 9);
    EXPECT_EQ(codeOf([&] { doc->getElementsByTagName("x"); }), 9);
}

TEST_F(NodeTreeTest, CharacterDataEditing) {
    struct Case {
        const char* what;
        std::function<void(CharacterData*)> op;
        const char* result;  // null: throws 1
    };
    // The cases start from "abcde", length 5. An offset must be below the length, so inserting at
    // 5 is refused and adding at the end needs appendData. A count may run past the end and is
    // cut: deleteData(3, 100) drops "de". replaceData(1, 3, "XY") keeps "a" and "e" around the new
    // text and gives "aXYe".
    const Case cases[] = {
        {"append", [](CharacterData* d) { d->appendData("fg"); }, "abcdefg"},
        {"insert at 0", [](CharacterData* d) { d->insertData(0, "X"); }, "Xabcde"},
        {"insert inside", [](CharacterData* d) { d->insertData(4, "X"); }, "abcdXe"},
        {"insert at length", [](CharacterData* d) { d->insertData(5, "X"); }, nullptr},
        {"delete", [](CharacterData* d) { d->deleteData(1, 2); }, "ade"},
        {"delete past end", [](CharacterData* d) { d->deleteData(3, 100); }, "abc"},
        {"delete at length", [](CharacterData* d) { d->deleteData(5, 1); }, nullptr},
        {"replace", [](CharacterData* d) { d->replaceData(1, 3, "XY"); }, "aXYe"},
        {"replace past end", [](CharacterData* d) { d->replaceData(2, 9, "Z"); }, "abZ"},
        {"replace beyond", [](CharacterData* d) { d->replaceData(7, 1, "Z"); }, nullptr},
        {"set", [](CharacterData* d) { d->setData("new"); }, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh text for each case, so one edit cannot affect the next.
        NodePtr owned(doc->createTextNode("abcde"));
        auto* text = static_cast<CharacterData*>(owned.get());
        const uint16_t code = codeOf([&] { c.op(text); });
        if (c.result == nullptr) {
            EXPECT_EQ(code, 1);
            // A refused edit must leave the data as it was, not half changed.
            EXPECT_EQ(text->getData(), "abcde");
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(text->getData(), c.result);
        }
    }
    NodePtr owned(doc->createComment("abcde"));
    auto* comment = static_cast<CharacterData*>(owned.get());
    EXPECT_EQ(comment->length(), 5u);
    EXPECT_EQ(comment->substringData(1, 2), "bc");
    EXPECT_EQ(comment->substringData(3, 50), "de");
    EXPECT_EQ(codeOf([&] { comment->substringData(5, 1); }), 1);
    NodePtr empty(doc->createTextNode(""));
    // With length 0 even offset 0 is not below the length, so insertData cannot fill an empty
    // text.
    EXPECT_EQ(codeOf([&] { static_cast<CharacterData*>(empty.get())->insertData(0, "x"); }), 1);
}

TEST_F(NodeTreeTest, SplitText) {
    Element* root = static_cast<Element*>(doc->appendChild(element("root")));
    Text* text = static_cast<Text*>(root->appendChild(doc->createTextNode("abcde")));
    Element* after = static_cast<Element*>(root->appendChild(element("after")));
    // The text has a parent, so the new tail is linked right after it and owned by root; it must
    // not be put in a NodePtr.
    Text* tail = text->splitText(2);
    EXPECT_EQ(text->getData(), "ab");
    EXPECT_EQ(tail->getData(), "cde");
    EXPECT_EQ(text->getNextSibling(), tail);
    EXPECT_EQ(tail->getNextSibling(), after);
    // The first split left "ab", so offset 2 now equals the length and is refused.
    EXPECT_EQ(codeOf([&] { text->splitText(2); }), 1);

    NodePtr loose(doc->createTextNode("xy"));
    // Without a parent the tail has nowhere to be linked and comes back detached, so here the
    // caller owns it.
    NodePtr looseTail(static_cast<Text*>(loose.get())->splitText(1));
    EXPECT_EQ(looseTail->getParentNode(), nullptr);
    EXPECT_EQ(looseTail->getNodeValue(), "y");
}

TEST_F(NodeTreeTest, NodeListFollowsChangesAndWalksInOrder) {
    Element* root = static_cast<Element*>(doc->appendChild(element("root")));
    for (int i = 0; i < 50; ++i)
        root->appendChild(element(("e" + std::to_string(i)).c_str()));
    NodeList list = root->getChildNodes();
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(list.item(i)->getNodeName(), "e" + std::to_string(i));
    // The test reads i before lowering it, so the body sees 49 down to 0; a condition i >= 0 would
    // not end with an unsigned index. Walking backwards also checks a cached position against
    // steps towards the front.
    for (uint32_t i = 50; i-- > 0;)
        EXPECT_EQ(list.item(i)->getNodeName(), "e" + std::to_string(i));
    EXPECT_EQ(list.item(50), nullptr);
    // A change between two calls is seen, the cache notwithstanding.
    EXPECT_EQ(list.item(10)->getNodeName(), "e10");
    // removeChild hands the node back, so it is deleted here. The list is not fetched again, yet
    // index 10 must now give e11.
    delete root->removeChild(list.item(10));
    EXPECT_EQ(list.item(10)->getNodeName(), "e11");
    EXPECT_EQ(list.item(11)->getNodeName(), "e12");
    EXPECT_EQ(list.length(), 49u);
    NodeList copy = list;
    // After the removal of e10, later children sit one index lower, so the last of the 49, at
    // index 48, is e49.
    EXPECT_EQ(copy.item(48)->getNodeName(), "e49");
}

TEST_F(NodeTreeTest, CloneShallowDeepAndIntoAnotherDocument) {
    Element* root = static_cast<Element*>(doc->appendChild(element("root")));
    root->setAttribute("k", "v");
    root->setAttribute("a", "b");
    Element* child = static_cast<Element*>(root->appendChild(element("child")));
    child->appendChild(doc->createTextNode("text"));
    root->appendChild(doc->createComment("c"));

    NodePtr shallow(root->cloneNode(false));
    EXPECT_FALSE(shallow->hasChildNodes());
    EXPECT_EQ(shallow->getAttributes().length(), 2u);
    EXPECT_EQ(shallow->getParentNode(), nullptr);
    // The copy needs attribute nodes of its own; sharing them would let both elements delete the
    // same node.
    EXPECT_NE(shallow->getAttributes().item(0), root->getAttributes().item(0));

    NodePtr deep(root->cloneNode(true));
    EXPECT_EQ(xmltest::treeDifference(root, deep.get()), "");
    EXPECT_EQ(deep->getOwnerDocument(), doc.get());

    NodePtr moved(root->cloneNode(true, other.get()));
    EXPECT_EQ(xmltest::treeDifference(root, moved.get()), "");
    EXPECT_EQ(moved->getOwnerDocument(), other.get());
    // Checked two levels down and on an attribute, since setting the owner only on the top node of
    // the copy would pass the check before.
    EXPECT_EQ(moved->getFirstChild()->getFirstChild()->getOwnerDocument(), other.get());
    EXPECT_EQ(moved->getAttributes().item(0)->getOwnerDocument(), other.get());
    // A clone made for other is native to it, so no code 4 arises; other then owns the tree, hence
    // release().
    other->appendChild(moved.release());

    NodePtr docCopy(doc->cloneNode(true));
    ASSERT_EQ(docCopy->getNodeType(), Node::DOCUMENT_NODE);
    auto* copyDoc = static_cast<Document*>(docCopy.get());
    EXPECT_EQ(xmltest::treeDifference(doc.get(), copyDoc), "");
    // Nodes in a copied document must belong to the copy; pointing back to doc would tie them to a
    // document that may go first.
    EXPECT_EQ(copyDoc->getDocumentElement()->getOwnerDocument(), copyDoc);
    NodePtr emptyCopy(doc->cloneNode(false));
    EXPECT_FALSE(emptyCopy->hasChildNodes());
}

TEST_F(NodeTreeTest, DeletingALinkedNodeUnlinksIt) {
    Element* root = static_cast<Element*>(doc->appendChild(element("root")));
    Element* a = static_cast<Element*>(root->appendChild(element("a")));
    root->appendChild(element("b"));
    root->setAttribute("x", "1");
    delete a;  // misuse that must not leave the parent pointing at freed memory
    EXPECT_EQ(root->getChildNodes().length(), 1u);
    EXPECT_EQ(root->getFirstChild()->getNodeName(), "b");
    // The same rule for attributes: deleting the node directly must take it out of the element's
    // list, or the element would delete it a second time.
    delete root->getAttributeNode("x");
    EXPECT_EQ(root->getAttributes().length(), 0u);
    // Writing the tree follows the remaining links, so a pointer left to a deleted node would show
    // here.
    EXPECT_EQ(xmltest::write(doc.get()), "<root>\r\n\t<b />\r\n</root>\r\n");
}

TEST_F(NodeTreeTest, NodesOutliveNothingTheirDocumentDeletes) {
    // Nodes still detached when their document goes are deleted by their owner afterwards.
    Document* temp = DOMImplementation::createDocument();
    Element* detached = temp->createElement("d");
    detached->setAttribute("a", "b");
    detached->appendChild(temp->createTextNode("t"));
    temp->appendChild(temp->createElement("root"));
    // Deletes the linked root element but not detached, which the document does not own.
    delete temp;
    // Destroying an element with an attribute and a child must not reach into the document that
    // has gone. There is no value to compare: the test passes if both deletes run without a memory
    // error.
    delete detached;
}

}  // namespace
