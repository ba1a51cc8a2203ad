// Collections walked through the handler contract: the test server's collections of numbers and
// of mixed elements, counted through member 1 or a cloned enumerator.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comlink_test_support.h"
#include "handlers/comlink/com_handler.h"
#include "metaobj/meta_object.h"

namespace comlink_test {
namespace {

using MetaObj::CMetaObjectItem;

// Walks collections of the test server through the same handler calls a client would make. SetUp
// creates the Comlink.Calls object, Collection invokes its Items method and returns the handler of
// the result, and the tests then open, read, skip, count and close the enumeration on that
// handler. NextLog reveals how the server was asked for elements, so batching can be checked as
// well as values. The fixture owns the current collection, and TearDown expects no server object
// to survive.
class CollectionTest : public ComlinkTest {
protected:
    void SetUp() override {
        ComlinkTest::SetUp();
        ASSERT_EQ(m_calls.CreateObject("COM://Comlink.Calls", nullptr), MetaObj::kMetaObjOk);
    }
    void TearDown() override {
        // The collection and the object that made it both keep server objects alive, so both are
        // released before the count is checked.
        m_collection.reset();
        m_calls.Release();
        EXPECT_EQ(ServerObjects(), 0);
    }

    // A collection of `size` numbers (-1: the mixed elements); its handler.
    CMetaObjectCOMHandler* Collection(int32_t size, bool integerCount) {
        // The second name gives the variant type for each argument: VT_I4 for the size and VT_BOOL
        // for the switch.
        MetaObj::CMetaObjectInt sizeItem(size);
        sizeItem.GetMutableTypeDesc().SetSecondName(CWideString(u"VT_I4"));
        MetaObj::CMetaObjectBool countItem(integerCount ? 1 : 0);
        countItem.GetMutableTypeDesc().SetSecondName(CWideString(u"VT_BOOL"));
        // The list holds pointers to the two local items, which therefore have to live until the
        // invocation is finished.
        MetaObj::CItemList arguments{&sizeItem, &countItem};
        EXPECT_EQ(m_calls.BeginInvoke(CWideString(u"Items")), MetaObj::kMetaObjOk);
        m_calls.SetArguments(&arguments);
        MetaObj::CMethodInvokeStatus status;
        CMetaObjectItem* result = nullptr;
        EXPECT_EQ(m_calls.Invoke(&status, &result), MetaObj::kMetaObjOk);
        m_calls.EndInvoke();
        // Takes ownership and destroys the previous collection, so a handler returned by an
        // earlier call must not be used any more.
        m_collection.reset(result);
        // A null result or one of another kind passes through the casts as null, which the tests
        // check. The returned handler is borrowed from m_collection.
        auto* object = dynamic_cast<MetaObj::CMetaObjectObject*>(result);
        return object != nullptr
                   ? dynamic_cast<CMetaObjectCOMHandler*>(object->GetProxy().GetHandler())
                   : nullptr;
    }

    // The sizes the collection's Next calls asked for and got since the last look.
    static std::string NextLog(CMetaObjectCOMHandler* collection) {
        // Each entry reads "asked/got", so "250/100" means that 250 elements were requested and
        // 100 came. Reading also empties the log, and tests call this once beforehand to discard
        // earlier entries.
        EXPECT_EQ(collection->BeginInvoke(CWideString(u"Get:Log")), MetaObj::kMetaObjOk);
        MetaObj::CMethodInvokeStatus status;
        CMetaObjectItem* result = nullptr;
        collection->Invoke(&status, &result);
        collection->EndInvoke();
        std::unique_ptr<CMetaObjectItem> owned(result);
        return owned != nullptr ? ValueText(owned.get()) : "";
    }

    // The next `count` elements' texts; the result code in `code`.
    static std::vector<std::string> Next(CMetaObjectCOMHandler* collection, uint32_t count,
                                         uint32_t* code = nullptr) {
        MetaObj::CItemList items;
        // Starts at a value that no test expects, so a NextElement that left it unset would fail
        // the comparison below. That includes the call on a closed enumeration, which must report
        // 0.
        uint32_t delivered = 99;
        const uint32_t result = collection->NextElement(&items, count, &delivered);
        if (code != nullptr) {
            *code = result;
        }
        EXPECT_EQ(delivered, items.size());
        std::vector<std::string> texts;
        for (CMetaObjectItem* item : items) {
            texts.push_back(ValueText(item));
            // The caller owns the delivered items, and an item that is an object keeps a server
            // reference until it is deleted.
            delete item;
        }
        return texts;
    }

    CMetaObjectCOMHandler m_calls;
    std::unique_ptr<CMetaObjectItem> m_collection;
};

TEST_F(CollectionTest, WalksSkipsAndResets) {
    CMetaObjectCOMHandler* collection = Collection(5, true);
    ASSERT_NE(collection, nullptr);
    EXPECT_TRUE(collection->IsCollection());
    // Ending is refused when no enumeration has been opened.
    EXPECT_EQ(collection->EndEnumeration(), MetaObj::kMetaObjNotSupported) << "left open";

    ASSERT_EQ(collection->BeginEnumeration(), MetaObj::kMetaObjOk);
    EXPECT_EQ(Next(collection, 2), (std::vector<std::string>{"0", "1"}));
    // A second opening keeps the first enumerator and its position.
    ASSERT_EQ(collection->BeginEnumeration(), MetaObj::kMetaObjOk);
    // Of the elements 0 to 4, two are read and element 2 is skipped, which leaves 3 and 4. Had the
    // second opening started over, the next read would begin at 1.
    EXPECT_EQ(collection->SkipElements(1), MetaObj::kMetaObjOk);
    uint32_t code = 99;
    EXPECT_EQ(Next(collection, 10, &code), (std::vector<std::string>{"3", "4"}));
    // Getting fewer elements than requested, or none at all as in the next read, still counts as
    // success. Callers recognise the end by the delivered count.
    EXPECT_EQ(code, MetaObj::kMetaObjOk);
    EXPECT_EQ(Next(collection, 10, &code), std::vector<std::string>{});
    EXPECT_EQ(code, MetaObj::kMetaObjOk);
    EXPECT_EQ(collection->SkipElements(3), MetaObj::kMetaObjOk) << "past the end is no error";
    EXPECT_EQ(collection->ResetEnumeration(), MetaObj::kMetaObjOk);
    EXPECT_EQ(Next(collection, 1), (std::vector<std::string>{"0"}));
    EXPECT_EQ(collection->EndEnumeration(), MetaObj::kMetaObjOk);

    // Closed: every walking operation answers 13.
    uint32_t count = 0;
    EXPECT_EQ(collection->ResetEnumeration(), MetaObj::kMetaObjNotSupported);
    EXPECT_EQ(collection->SkipElements(1), MetaObj::kMetaObjNotSupported);
    EXPECT_EQ(collection->GetElementCount(&count), MetaObj::kMetaObjNotSupported);
    Next(collection, 1, &code);
    EXPECT_EQ(code, MetaObj::kMetaObjNotSupported);
}

TEST_F(CollectionTest, ElementsBecomeItemsOfTheirKind) {
    CMetaObjectCOMHandler* collection = Collection(-1, true);
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->BeginEnumeration(), MetaObj::kMetaObjOk);
    MetaObj::CItemList items;
    uint32_t delivered = 0;
    ASSERT_EQ(collection->NextElement(&items, 20, &delivered), MetaObj::kMetaObjOk);
    // The empty element gives no item.
    ASSERT_EQ(delivered, 7u);
    // Lists the kinds in the order of delivery. The texts show the formatting too: a real has six
    // decimals, the currency value keeps its four.
    const struct {
        uint32_t kind;
        const char* text;
    } expected[] = {
        {MetaObj::kTypeInt, "7"},         {MetaObj::kTypeString, "seven"},
        {MetaObj::kTypeReal, "7.500000"}, {MetaObj::kTypeBool, "true"},
        {MetaObj::kTypeObject, ""},       {MetaObj::kTypeCurrency, "-1234.5678"},
        {MetaObj::kTypeInt, "-2"},
    };
    for (size_t n = 0; n < items.size(); ++n) {
        EXPECT_EQ(items[n]->GetTypeDesc().GetKind(), expected[n].kind) << n;
        if (expected[n].kind != MetaObj::kTypeObject) {
            EXPECT_EQ(ValueText(items[n]), expected[n].text) << n;
        }
    }
    // The object element is an attached handler that holds the element's reference.
    auto* object = dynamic_cast<MetaObj::CMetaObjectObject*>(items[4]);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetAuxFlag(), 1);
    EXPECT_NE(dynamic_cast<CMetaObjectCOMHandler*>(object->GetProxy().GetHandler()), nullptr);
    // Releases the object element's reference as well; a leaked item would show up in TearDown's
    // count.
    for (CMetaObjectItem* item : items) {
        delete item;
    }
    EXPECT_EQ(collection->EndEnumeration(), MetaObj::kMetaObjOk);
}

TEST_F(CollectionTest, CountsThroughMemberOneOnlyWhenItAnswersAnInteger) {
    const struct {
        bool integerCount;
        const char* log;  // the Next calls the count made
    } cases[] = {
        {true, ""},
        {false, "250/250 250/250 250/100"},
    };
    for (const auto& c : cases) {
        // Each round gets a new collection, which also destroys the one from the round before.
        CMetaObjectCOMHandler* collection = Collection(600, c.integerCount);
        ASSERT_NE(collection, nullptr);
        ASSERT_EQ(collection->BeginEnumeration(), MetaObj::kMetaObjOk);
        EXPECT_EQ(Next(collection, 3), (std::vector<std::string>{"0", "1", "2"}));
        // Discards the entry made by reading three elements, so the log below shows only what
        // counting caused.
        NextLog(collection);
        uint32_t count = 0;
        ASSERT_EQ(collection->GetElementCount(&count), MetaObj::kMetaObjOk);
        EXPECT_EQ(count, 600u) << c.integerCount;
        // Without an integer from member 1 the elements are fetched and counted: 250 + 250 + 100 =
        // 600. The count begins at the first element, not at the walk's position; from there only
        // 597 would be left and the last batch would read 250/97.
        EXPECT_EQ(NextLog(collection), c.log) << c.integerCount;
        // Counting leaves the open walk where it was.
        EXPECT_EQ(Next(collection, 1), (std::vector<std::string>{"3"})) << c.integerCount;
        EXPECT_EQ(collection->EndEnumeration(), MetaObj::kMetaObjOk);
    }
}

TEST_F(CollectionTest, AskingForMoreThanABatchFetchesInBatches) {
    CMetaObjectCOMHandler* collection = Collection(600, true);
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->BeginEnumeration(), MetaObj::kMetaObjOk);
    NextLog(collection);
    // Asks for the largest 32-bit count, which amounts to everything that is left. The request
    // reaches the server in portions of 250, and the third, incomplete one ends the fetching
    // without a fourth call.
    EXPECT_EQ(Next(collection, 0xFFFFFFFFu).size(), 600u);
    EXPECT_EQ(NextLog(collection), "250/250 250/250 250/100");
    EXPECT_EQ(collection->EndEnumeration(), MetaObj::kMetaObjOk);
}

}  // namespace
}  // namespace comlink_test
