/*
 * Checks how a name is turned into its mangled form and back through the shared TNameMangler
 * interface, and how an iterator walks an element's children by tag name. The mangler cases come
 * from a table, while the iterator runs over a small document parsed from a string.
 */
#include "storage/name_manglers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/action_xml.h"
#include "xmltree/dom.h"

namespace {

TEST(NameManglers, ApplicationAndClassForms) {
    const ApplicationMangler application;
    const ClassMangler cart(CText("Cart"), CText("Add"));
    const struct {
        const TNameMangler* mangler;
        const char* name;
        const char* mangled;
        const char* back;
    } cases[] = {
        {&application, "Total", "Total", "Total"},
        {&application, "price.net", "price.net", "price.net"},
        {&cart, "Total", "Cart.Add.Total", "Total"},
        // The class form cuts at the last ".", whatever the prefix.
        {&cart, "price.net", "Cart.Add.price.net", "net"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mangled = c.mangler->Mangle(CText(c.name));
        EXPECT_EQ(mangled, c.mangled);
        // Unmangle gets Mangle's own output, so a row whose last column differs from its name
        // records a loss: in the class form only a name without a dot comes back whole.
        EXPECT_EQ(MakeStdString(c.mangler->Unmangle(mangled)), c.back);
    }
    EXPECT_EQ(ClassMangler(CText("Cart"), CText("On_Create")).GetPrefix(), "Cart.On_Create.");
    // With no dot to cut at, the text is returned unchanged.
    EXPECT_EQ(MakeStdString(cart.Unmangle("NoDot")), "NoDot");
}

TEST(ChildElementIterator, FiltersByExactNameAndSkipsOtherNodes) {
    const std::string text =
        "<R>text<Column a=\"1\"/><!--c--><Other/><![CDATA[x]]><Column a=\"2\"/></R>";
    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(text.data(), text.size(), true));
    ASSERT_TRUE(document);
    dom::Element* root = document->getDocumentElement();

    TChildElementIterator columns(root, "Column");
    dom::Element* first = columns.First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getAttribute("a"), "1");
    dom::Element* second = columns.Next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getAttribute("a"), "2");
    EXPECT_EQ(columns.Next(), nullptr);
    // Asking again past the end must keep giving null.
    EXPECT_EQ(columns.Next(), nullptr);
    // First starts over after the end and gives the very same element object.
    EXPECT_EQ(columns.First(), first);

    TChildElementIterator any(root, "*");
    int elements = 0;
    for (dom::Element* e = any.First(); e != nullptr; e = any.Next())
        ++elements;
    // Two Column elements and Other; the text, comment and CDATA nodes are not counted even under
    // "*".
    EXPECT_EQ(elements, 3);

    TChildElementIterator wrongCase(root, "column");
    EXPECT_EQ(wrongCase.First(), nullptr);
}

}  // namespace
