#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "xml_test_util.h"
#include "xmltree/dom.h"

// This test program's allocator can be told to fail: every allocation of the calling thread
// after the next `allowed` ones throws (or, for the nothrow forms, gives null), as it would when
// memory runs out. It serves the library too, whose allocations resolve to these definitions.
// Every form that the replaced deletes release is replaced, so no block from another allocator
// (a sanitizer's, say) ever reaches free().
namespace {
thread_local long allocationsLeft = -1;  // -1: never fail
}

void* operator new(std::size_t size) {
    if (allocationsLeft == 0)
        throw std::bad_alloc();
    if (allocationsLeft > 0)
        --allocationsLeft;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using namespace dom;

// Fails allocations while alive, after `allowed` more have succeeded.
class FailingAllocations {
public:
    explicit FailingAllocations(long allowed) { allocationsLeft = allowed; }
    ~FailingAllocations() { allocationsLeft = -1; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

TEST(OutOfMemoryTest, FactoriesGiveNull) {
    xmltest::DocumentPtr doc(DOMImplementation::createDocument());
    const std::string longText(100, 'x');  // too long for the string's inline buffer
    FailingAllocations fail(0);
    EXPECT_EQ(doc->createElement(longText), nullptr);
    EXPECT_EQ(doc->createTextNode(longText), nullptr);
    EXPECT_EQ(doc->createComment(longText), nullptr);
    EXPECT_EQ(doc->createCDATASection(longText), nullptr);
    EXPECT_EQ(doc->createProcessingInstruction("t", longText), nullptr);
    EXPECT_EQ(doc->createAttribute("n", longText), nullptr);
    EXPECT_EQ(doc->createEntityReference(longText), nullptr);
    EXPECT_EQ(doc->createDocumentFragment(), nullptr);
    EXPECT_EQ(DOMImplementation::createDocument(), nullptr);
}

TEST(OutOfMemoryTest, ListOperationsThrow99AndChangeNothing) {
    xmltest::DocumentPtr doc(DOMImplementation::createDocument());
    // Texts too long for a string's inline buffer, so that copying them allocates.
    const std::string longValue(40, 'v');
    Element* root = static_cast<Element*>(doc->appendChild(doc->createElement("root")));
    root->setAttribute("kept", longValue);
    root->appendChild(doc->createElement("child"))->appendChild(doc->createTextNode(longValue));
    const std::string before = xmltest::write(doc.get());
    uint16_t setCode = 0;
    uint16_t cloneCode = 0;
    {
        FailingAllocations fail(0);
        try {
            root->setAttribute("new", longValue);
        } catch (const DOMException& e) {
            setCode = e.getExceptionCode();
        }
        try {
            delete root->cloneNode(true);
        } catch (const DOMException& e) {
            cloneCode = e.getExceptionCode();
        }
    }
    EXPECT_EQ(setCode, 99);
    EXPECT_EQ(cloneCode, 99);
    EXPECT_EQ(xmltest::write(doc.get()), before);
    EXPECT_FALSE(doc->getLock()->hasWriters());
}

TEST(OutOfMemoryTest, ParseFailsCleanlyAtEveryAllocation) {
    const std::string text =
        "<!DOCTYPE r [<!ENTITY e \"entity value\">]>"
        "<root a=\"1\" b=\"a long attribute value that needs the heap\">"
        "<!-- a comment --><?pi data?><child>some text of some length &amp; more</child>"
        "<![CDATA[cdata section content]]><e v=\"&e;\"/></root>";
    bool succeeded = false;
    for (long allowed = 0; allowed < 10000 && !succeeded; ++allowed) {
        Document* doc = nullptr;
        {
            FailingAllocations fail(allowed);
            doc = DOMImplementation::createDocument(text.data(), text.size());
        }
        if (doc != nullptr) {
            succeeded = true;
            EXPECT_EQ(xmltest::write(doc),
                      "<root a=\"1\" b=\"a long attribute value that needs the heap\">\r\n\r\n"
                      "\t<!-- a comment -->\r\n\t<?pi data ?>\r\n"
                      "\t<child>some text of some length &amp; more</child>\r\n"
                      "\t<![CDATA[cdata section content]]>\r\n\t<e v=\"entity value\" />\r\n"
                      "</root>\r\n");
        }
        delete doc;
    }
    EXPECT_TRUE(succeeded);
}

}  // namespace
