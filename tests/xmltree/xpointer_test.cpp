/*
 * Runs location strings against one small parsed document and checks the return code, the selected
 * nodes and the flag that comes with them. The elements under the root carry a distinct "n", so a
 * selection can be compared as a string such as "1 3 5". Code 0 means the location was understood,
 * even when it selects nothing; the malformed locations here give 1 and origin() gives 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml_test_util.h"
#include "xmltree/dom.h"

namespace {

using namespace dom;

// OTHER has an empty type and the last ITEM has none, so neither matches "type,*". The comment
// node sits between siblings to show that it is not counted: child(3) is the ITEM with n=3.
const char kDocument[] =
    "<ROOT>"
    "<ITEM ID=\"a.b\" type=\"x\" n=\"1\"/>"
    "<OTHER type=\"\" n=\"2\"/>"
    "<!-- not an element -->"
    "<ITEM type=\"y\" n=\"3\"><SUB ID=\"s1\" type=\"z\" n=\"4\"/></ITEM>"
    "<ITEM n=\"5\">text</ITEM>"
    "</ROOT>";

// The "n" attributes of the selected elements, joined by blanks.
std::string names(const Pointed& nodes) {
    std::string out;
    for (const Node* n : nodes) {
        if (!out.empty())
            out += ' ';
        // The cast is unchecked, so the selection may hold elements only.
        out += static_cast<const Element*>(n)->getAttribute("n");
    }
    return out;
}

TEST(XPointerTest, Selections) {
    xmltest::DocumentPtr doc = xmltest::parse(kDocument);
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char* location;
        int result;
        const char* selected;
        // Expected flag: 1 in the rows whose count argument is "all", otherwise 0.
        int32_t all;
    };
    // Filters apply before counting: child(2,ITEM) passes over OTHER and gives n=3, and
    // child(1,ITEM,type,y) also gives n=3 because the first ITEM has type x.
    const Case cases[] = {
        {"root()", 0, "", 0},
        {"root().child(2,ITEM)", 0, "3", 0},
        {"root().child(1)", 0, "1", 0},
        {"root().child(3)", 0, "3", 0},
        {"root().child(all,ITEM)", 0, "1 3 5", 1},
        {"root().descendant(all,#element,type,*)", 0, "1 3 4", 1},
        {"root().descendant(all)", 0, "1 2 3 4 5", 1},
        {"descendant(4)", 0, "4", 0},
        {"descendant(2,#element)", 0, "2", 0},
        {"id(a.b)", 0, "1", 0},
        {"id(s1)", 0, "4", 0},
        {"id(none)", 0, "", 0},
        {"root().child(2,ITEM).child(1,SUB)", 0, "4", 0},
        {"root().child(1,ITEM,type,y)", 0, "3", 0},
        {"root().child(1,#element,type,*)", 0, "1", 0},
        {"root().child(1,OTHER,type,*)", 0, "", 0},
        {"root().child(1,OTHER,*,anything)", 0, "2", 0},
        {"root().child(5)", 0, "", 0},
        {"root().child(1,ITEM).child(1)", 0, "", 0},
        {"root().child(2).descendant(1)", 0, "", 0},
        {"all.root().#element", 0, "", 0},
        {"child(1,ITEM", 0, "1", 0},
        {"child(0)", 1, "", 0},
        {"child(x)", 1, "", 0},
        {"child()", 1, "", 0},
        {"root().child(1,ITEM,type)", 1, "", 0},
        {"root().bogus", 1, "", 0},
        {"id()", 1, "", 0},
        {"", 1, "", 0},
        {"origin()", 2, "", 0},
        {"root().origin()", 2, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        Pointed result;
        result.push_back(doc.get());  // a selection starts from an empty result
        result.all = 1;
        EXPECT_EQ(XPointer::selectNodes(doc.get(), c.location, result), c.result);
        if (c.result != 0)
            continue;
        // The root element has no "n", so it is compared by pointer.
        if (std::string(c.location) == "root()") {
            ASSERT_EQ(result.size(), 1u);
            EXPECT_EQ(result.front(), doc->getDocumentElement());
            continue;
        }
        EXPECT_EQ(names(result), c.selected);
        EXPECT_EQ(result.all, c.all);
    }
}

TEST(XPointerTest, UnbalancedParenthesisDoesNotCarryOver) {
    xmltest::DocumentPtr doc = xmltest::parse(kDocument);
    ASSERT_NE(doc, nullptr);
    Pointed first;
    XPointer::selectNodes(doc.get(), "root().child((((1", first);
    Pointed second;
    // child(2,ITEM) is n=3 and its first child is SUB, n=4; parentheses left open by the first
    // call must not change that.
    EXPECT_EQ(XPointer::selectNodes(doc.get(), "root().child(2,ITEM).child(1)", second), 0);
    EXPECT_EQ(names(second), "4");
}

TEST(XPointerTest, SingleNodeAndReference) {
    xmltest::DocumentPtr doc = xmltest::parse(kDocument);
    ASSERT_NE(doc, nullptr);
    // Starts non-null, so that a null seen later proves the call wrote it.
    Node* out = doc.get();
    EXPECT_EQ(XPointer::selectSingleNode(doc.get(), "root().child(all,ITEM)", out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(static_cast<Element*>(out)->getAttribute("n"), "1");
    // A location that matches nothing succeeds and yields null.
    EXPECT_EQ(XPointer::selectSingleNode(doc.get(), "root().child(9)", out), 0);
    EXPECT_EQ(out, nullptr);
    out = doc.get();
    EXPECT_EQ(XPointer::selectSingleNode(doc.get(), "origin()", out), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(XPointer::selectSingleNode(nullptr, "root()", out), 1);

    Pointed all = XPointer::referenceToElement(doc.get(), "root().descendant(all,#element,ID,*)");
    EXPECT_EQ(names(all), "1 4");
    EXPECT_EQ(all.all, 1);
    // This call returns no code, so an unsupported location shows up just as an empty list.
    EXPECT_TRUE(XPointer::referenceToElement(doc.get(), "origin()").empty());

    Pointed none;
    EXPECT_EQ(XPointer::selectNodes(doc.get(), nullptr, none), 1);
    // A document without a document element selects nothing, and that is no error.
    xmltest::DocumentPtr empty(DOMImplementation::createDocument());
    EXPECT_EQ(XPointer::selectNodes(empty.get(), "root().child(1)", none), 0);
    EXPECT_TRUE(none.empty());
}

}  // namespace
