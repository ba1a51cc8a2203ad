/*
 * Checks the built-in string and text tables, and the global vocabulary slots filled from them,
 * against stored counts and MD5 digests plus a sample of literal words. The table tests read the
 * tables directly and need nothing loaded, while the fixture loads the vocabulary before each of
 * its tests and frees it afterwards, because the slots are shared globals. Lists and slots go
 * through the same digest, so a digest that appears in both expectation tables shows that loading
 * kept the texts and their order.
 */
#include "engine/vocabulary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/server_string_table.h"
#include "engine/tag_handlers.h"
#include "foundation/md5.h"
#include "foundation/server_strings.h"

namespace {

// MD5 of the texts, each followed by a NUL byte, as lower-case hex.
class ListDigest {
public:
    ListDigest() { MD5Init(&context_); }
    // A null text is hashed as the word "<null>", so a missing entry changes the digest instead of
    // crashing the test. The extra byte in the size is the NUL that std::string keeps after its
    // characters. It separates the texts: "ab", "c" and "a", "bc" give different digests.
    void Add(const char* text) {
        const std::string bytes = text != nullptr ? text : "<null>";
        MD5Update(&context_, bytes.data(), bytes.size() + 1);
    }
    // Finishes the running MD5, so call it once, after the last Add.
    std::string Hex() {
        MD5Final(&context_);
        std::string hex;
        // Two hex digits and the NUL that snprintf writes. The zero padding in the format keeps a
        // byte such as 10 as "0a", so the result always has 32 digits.
        char pair[3];
        for (const uint8_t byte : context_.digest) {
            std::snprintf(pair, sizeof pair, "%02x", byte);
            hex += pair;
        }
        return hex;
    }

private:
    MD5Context context_;
};

// Walks the texts from position 0 whatever the list's first index is: list 10001 starts at index
// 2, yet its only text is texts[0].
std::string DigestOfList(const ServerStringList& list) {
    ListDigest digest;
    for (int16_t k = 0; k < list.count; ++k) {
        digest.Add(list.texts[k]);
    }
    return digest.Hex();
}

// An empty slot is passed on as null and so enters the digest as "<null>", which makes a word that
// failed to load show up as a mismatch.
std::string DigestOfSlots(CText* const* slots, int32_t count) {
    ListDigest digest;
    for (int32_t k = 0; k < count; ++k) {
        digest.Add(slots[k] != nullptr ? slots[k]->GetString() : nullptr);
    }
    return digest.Hex();
}

// The lists as the resource tables give them: count and digest of the texts in index order.
struct ListExpectation {
    int16_t listId;
    // Index that a lookup uses for the first text. Valid indexes run from here to firstIndex +
    // count - 1, so 10001 with first index 2 and count 1 answers for index 2 alone.
    int16_t firstIndex;
    int16_t count;
    const char* digest;
};

// Rows are compared by position, so they must stand in the order in which GetServerStringLists
// returns the lists, which is not sorted by id.
const ListExpectation kServerStringLists[] = {
    {12900, 1, 240, "f67482e15391a9186cb4b2b2cbbba190"},
    {12800, 1, 24, "8f182b47c1646a577a4243f43cfccd56"},
    {12901, 1, 103, "e203452f7fa36fd8c14a1a62ff45a331"},
    {12902, 1, 147, "0889f02e2144a7c076345972466a92cc"},
    {12903, 1, 81, "1303e81223dc0a6f3929200b11281543"},
    {12904, 1, 2, "769126cabba4ba7248d7c68c2e86f55c"},
    {12905, 1, 5, "941be1d8fc40aaa5dd91d5a29401a81d"},
    {12906, 1, 3, "82c7939ad028f5add89973b062eb19a1"},
    {12907, 1, 17, "b6a64bc7ee4f28e79a85b3ae0b745157"},
    {12908, 1, 10, "0cac1602c979ee253d3858911573694a"},
    {12909, 1, 2, "20a2b253cffe7ee3ea136230fc295b98"},
    {12910, 1, 2, "d007126b7c09de0696c20f0efcbb2a31"},
    {12911, 1, 4, "2661bbe0ad3b23a4cae015d85abe6974"},
    {13000, 1, 8, "64c5f979fd79ae857696a00339c30e1d"},
    {14000, 1, 2, "b56a51f6959501a220d9096c5c473890"},
    {10001, 2, 1, "75496ce750628543cab3a9567c727669"},
    {10002, 1, 5, "717236c8848c28ccd7a69c7b2b815fa8"},
    {10003, 1, 1, "5a91ed8952a965145db11c874ecde030"},
    {10004, 1, 5, "833aac66df4fd33ea269bb7377d8cd2d"},
    {10010, 1, 6, "753e7eaceb9de7677298bc2741a60ba2"},
};

TEST(ServerStringTable, EveryListHasItsLengthAndDigest) {
    size_t count = 0;
    const ServerStringList* lists = GetServerStringLists(&count);
    // Has to be fatal: the loop below indexes both arrays with the same i and would read past the
    // shorter one.
    ASSERT_EQ(count, std::size(kServerStringLists));
    for (size_t i = 0; i < count; ++i) {
        const ListExpectation& expected = kServerStringLists[i];
        SCOPED_TRACE(expected.listId);
        EXPECT_EQ(lists[i].listId, expected.listId);
        EXPECT_EQ(lists[i].firstIndex, expected.firstIndex);
        EXPECT_EQ(lists[i].count, expected.count);
        EXPECT_EQ(DigestOfList(lists[i]), expected.digest);
    }
}

// Probes both ends of a list. 12900 holds 240 texts from index 1, so 1 and 240 answer while 0 and
// 241 give null.
TEST(ServerStringTable, LooksUpByListAndIndex) {
    EXPECT_STREQ(FindServerStringEntry(12900, 1), "FORM");
    EXPECT_STREQ(FindServerStringEntry(12900, 163), "@PRODUCT");
    EXPECT_STREQ(FindServerStringEntry(12900, 240), "@CRYPT");
    EXPECT_EQ(FindServerStringEntry(12900, 241), nullptr);
    EXPECT_EQ(FindServerStringEntry(12900, 0), nullptr);
    EXPECT_STREQ(FindServerStringEntry(12904, 2), "NONE");
    EXPECT_STREQ(FindServerStringEntry(10001, 2),
                 "[Warning] <b>Memory is low!</b>  Debugging information will be truncated.");
    EXPECT_EQ(FindServerStringEntry(10001, 1), nullptr);
    // An entry that exists but is empty gives "", which callers can tell from the null of a
    // missing entry.
    EXPECT_STREQ(FindServerStringEntry(10004, 2), "");
    EXPECT_STREQ(FindServerStringEntry(10004, 5),
                 "errorctl 1;\nuse database \"<***>\";\nif ($sqlcode == -10107) {\n $sqlcode = "
                 "0;\n  open database \"<***>\";\n  }\nif ($sqlcode != 0)\n  error "
                 "$sqlcode;\nerrorctl 0;");
    EXPECT_STREQ(FindServerStringEntry(12901, 25),
                 "Set-Cookie: Zelta_UserReference=<@USERREFERENCE>; path=/<@CRLF>");
    EXPECT_EQ(FindServerStringEntry(12345, 1), nullptr);
}

TEST(ServerTextTable, HoldsTheFourDocumentsByteForByte) {
    struct Expected {
        int32_t type;
        int16_t id;
        size_t length;
        const char* digest;  // MD5 of the text without its NUL
    };
    const Expected kTexts[] = {
        {kServerTextHtml, 0, 457, "0eaf243b38d43046166cd04096e2f05d"},
        {kServerTextHtml, 1, 698, "dd2238484af82ec0c2e2274327a96153"},
        {kServerTextHtml, 2, 183, "ce2662dd25b13196fb581fc169c0c146"},
        {kServerTextHttp, 128, 72, "287ec219eb2e087bf4d8b95a810ca1bb"},
    };
    size_t count = 0;
    const ServerTextRecord* records = GetServerTextRecords(&count);
    ASSERT_EQ(count, std::size(kTexts));
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].type, kTexts[i].type);
        EXPECT_EQ(records[i].id, kTexts[i].id);
        // The copy stops at the first NUL, so a text cut short by a stray NUL byte fails the
        // length check as well as the digest.
        const std::string text = records[i].text;
        EXPECT_EQ(text.size(), kTexts[i].length);
        MD5Context md5;
        MD5Init(&md5);
        MD5Update(&md5, text.data(), text.size());
        MD5Final(&md5);
        char hex[33];
        for (int b = 0; b < 16; ++b) {
            // Each call writes two digits and a NUL, and the next call overwrites that NUL. The
            // last one, b = 15, fills offsets 30 to 32, the end of the 33-byte buffer.
            std::snprintf(hex + 2 * b, 3, "%02x", md5.digest[b]);
        }
        EXPECT_STREQ(hex, kTexts[i].digest);
        // Compares pointers, not characters: the lookup must hand out the record's own text.
        EXPECT_EQ(FindServerTextEntry(kTexts[i].type, kTexts[i].id), records[i].text);
    }
    // Id 0 exists among the HTML texts but not among the HTTP ones, so the type has to be part of
    // the key.
    EXPECT_EQ(FindServerTextEntry(kServerTextHttp, 0), nullptr);
}

TEST(ServerStringTable, ServesTheFoundationLookupsOnceInstalled) {
    // The source is process-wide state. It is cleared here so that the install below finds none in
    // place, and the old one is kept to be put back at the end.
    IServerStringSource* before = SetServerStringSource(nullptr);
    EXPECT_EQ(InstallServerStringTables(), &BuiltInServerStringTables());
    CText out;
    EXPECT_TRUE(LoadServerString(12907, 3, out));
    EXPECT_EQ(out, "Type");
    EXPECT_TRUE(LoadServerText(kServerTextHttp, 128, out));
    EXPECT_EQ(out, "Content-Type: text/html<@CRLF><@SETCOOKIES><@USERREFERENCECOOKIE><@CRLF>");
    // List 12907 has 17 texts from index 1, so 18 is just past its end. The output still holds the
    // HTTP text from the call before, and a failed load must empty it rather than leave that
    // behind.
    EXPECT_FALSE(LoadServerString(12907, 18, out));
    EXPECT_TRUE(out.IsEmpty());

    // An installed source is left in place.
    class Other : public IServerStringSource {
        const char* FindServerString(int16_t, int16_t) const override { return "other"; }
        const char* FindServerText(int32_t, int16_t) const override { return nullptr; }
    } other;
    SetServerStringSource(&other);
    EXPECT_EQ(InstallServerStringTables(), &other);
    // Must run before the local source goes out of scope, or the global would point to a dead
    // object. The checks above are the non-fatal kind, so a failed one does not skip this line.
    SetServerStringSource(before);
}

class VocabularyTest : public ::testing::Test {
protected:
    // Fills the global slot arrays; the returned value is not needed here.
    void SetUp() override { ServerVocabulary(); }
    void TearDown() override { FreeServerVocabulary(); }
};

TEST_F(VocabularyTest, LoadsEveryListIntoItsSlots) {
    struct Loaded {
        const char* name;
        CText* const* slots;
        int32_t count;
        const char* digest;
    };
    // The tag list is the one the tag ids count: the string table's word without a tag id
    // (@PRODUCT) is not among the slots.
    const Loaded kLists[] = {
        {"tags", gTagNames, kTagNameCount, "a94af925d1bbd889c2334181f7e93d7a"},
        {"request variables", gRequestVariableNames, kRequestVariableCount,
         "8f182b47c1646a577a4243f43cfccd56"},
        {"error classes", gErrorClassNames, kErrorClassCount, "64c5f979fd79ae857696a00339c30e1d"},
        {"configuration keys", gConfigKeys, kConfigKeyCount, "e203452f7fa36fd8c14a1a62ff45a331"},
        {"attributes", gAttributeNames, kAttributeNameCount, "0889f02e2144a7c076345972466a92cc"},
        {"configuration variables", gConfigVariableNames, kConfigVariableCount,
         "1303e81223dc0a6f3929200b11281543"},
        {"data-source options", gDataSourceOptionNames, kDataSourceOptionCount,
         "941be1d8fc40aaa5dd91d5a29401a81d"},
        {"custom-tag search keys", gCustomTagSearchKeys, kCustomTagSearchKeyCount,
         "20a2b253cffe7ee3ea136230fc295b98"},
        {"object rule keys", gObjectRuleKeys, kObjectRuleKeyCount,
         "d007126b7c09de0696c20f0efcbb2a31"},
        {"object rule values", gObjectRuleValues, kObjectRuleValueCount,
         "2661bbe0ad3b23a4cae015d85abe6974"},
    };
    for (const Loaded& list : kLists) {
        SCOPED_TRACE(list.name);
        EXPECT_EQ(DigestOfSlots(list.slots, list.count), list.digest);
    }
    // Fatal, since the next line dereferences the pointer.
    ASSERT_NE(gReferenceTagName, nullptr);
    EXPECT_STREQ(gReferenceTagName->GetString(), "@__REF");
}

TEST_F(VocabularyTest, SlotsAreTheTagIds) {
    struct Slot {
        int32_t id;
        const char* word;
    };
    // Slots count from 0 and the table from 1, so FORM at index 1 is slot 0. Past the omitted
    // @PRODUCT, index 163, the distance grows to two: @CRYPT at index 240 is slot 238. The two
    // rows with plain numbers pin the ids behind that gap.
    const Slot kSlots[] = {
        {0, "FORM"},
        {kTag_VAR, "@VAR"},
        {kTag_IF, "@IF"},
        {kTag_END_IFEQUAL, "/@IFEQUAL"},
        {kTag_CRLF, "@CRLF"},
        {kTag_BANG, "@!"},
        {162, "@!"},
        {kTag_NUMAFFECTED, "@NUMAFFECTED"},
        {kTag_ELSEIF, "@ELSEIF"},
        {kTag_CRYPT, "@CRYPT"},
        {238, "@CRYPT"},
        {kWord_CDATA, "CDATA"},
        {kWord_ZERO, "0"},
    };
    for (const Slot& slot : kSlots) {
        SCOPED_TRACE(slot.word);
        ASSERT_NE(gTagNames[slot.id], nullptr);
        EXPECT_STREQ(gTagNames[slot.id]->GetString(), slot.word);
        EXPECT_STREQ(TagNameText(slot.id), slot.word);
    }
    EXPECT_STREQ(gAttributeNames[kAttr_ENCODING]->GetString(), "ENCODING");
    // A second place holding the same word. A search by name stops at the first, so this one is
    // reached through its id.
    EXPECT_STREQ(gAttributeNames[kAttr_NUM_2]->GetString(), "NUM");
    EXPECT_STREQ(gAttributeNames[kAttr_SUPPRESS]->GetString(), "SUPPRESS");
    EXPECT_STREQ(gConfigKeys[kConfigKey_monitorPassword]->GetString(), "monitorPassword");
    EXPECT_STREQ(gConfigVariableNames[kConfigVar_REQUESTQUEUELIMIT]->GetString(),
                 "REQUESTQUEUELIMIT");
    EXPECT_STREQ(gRequestVariableNames[kRequestVar_CLIENT_IP]->GetString(), "CLIENT_IP");
}

TEST_F(VocabularyTest, FindsAPlaceByNameIgnoringCase) {
    EXPECT_EQ(FindVocabularySlot(gRequestVariableNames, kRequestVariableCount, "client_ip"),
              kRequestVar_CLIENT_IP);
    // NUM occurs twice: the first place wins.
    EXPECT_EQ(FindVocabularySlot(gAttributeNames, kAttributeNameCount, "num"), kAttr_NUM);
    EXPECT_EQ(FindVocabularySlot(gAttributeNames, kAttributeNameCount, "NOPE"), -1);
    // In the string table but without a slot, so the search reports -1 as for an unknown word.
    EXPECT_EQ(FindVocabularySlot(gTagNames, kTagNameCount, "@PRODUCT"), -1);
}

TEST_F(VocabularyTest, FreeNullsEverySlotAndKeepsTheHandlerMap) {
    // TearDown frees once more after this test, so freeing has to work on slots that are already
    // null.
    FreeServerVocabulary();
    CText* const* lists[] = {
        gTagNames,       gRequestVariableNames, gErrorClassNames,       gConfigKeys,
        gAttributeNames, gConfigVariableNames,  gDataSourceOptionNames, gCustomTagSearchKeys,
        gObjectRuleKeys, gObjectRuleValues};
    // Parallel to the array above: each count must stand at the same position as its list.
    const int32_t counts[] = {kTagNameCount,          kRequestVariableCount,
                              kErrorClassCount,       kConfigKeyCount,
                              kAttributeNameCount,    kConfigVariableCount,
                              kDataSourceOptionCount, kCustomTagSearchKeyCount,
                              kObjectRuleKeyCount,    kObjectRuleValueCount};
    for (size_t i = 0; i < std::size(lists); ++i) {
        for (int32_t k = 0; k < counts[i]; ++k) {
            EXPECT_EQ(lists[i][k], nullptr) << i << "/" << k;
        }
    }
    EXPECT_EQ(gReferenceTagName, nullptr);

    // The lower-case query finds the record named "@JAVA", so the map ignores case, and it still
    // answers after the free.
    const TagHandlerRecord* record = GetTagHandlerMap().Lookup(CText("@java"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "@JAVA");
    EXPECT_EQ(record->handler, &DecliningTagHandler);
    // The built-in words still answer while nothing is loaded.
    EXPECT_STREQ(TagNameText(kTag_VAR), "@VAR");
    EXPECT_STREQ(AttributeNameText(kAttr_TRUE), "TRUE");
    // The count is the first id past the end and gives null, even with the built-in words
    // answering.
    EXPECT_EQ(TagNameText(kTagNameCount), nullptr);
}

}  // namespace
