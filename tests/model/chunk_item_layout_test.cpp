// The stored bytes of the builders' array items, field by field: every 32-bit word in the byte
// order the older program stored it, every other byte as it stands. Each item is read from a
// chunk built here, then written back byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_status.h"
#include "model/new_record_builder_action.h"
#include "model/search_builder_action.h"
#include "tests/model/database_action_support.h"

namespace chunk_item_layout_test {
namespace {

using dbtest::Bytes;

// The order of a word in the stored item; in memory a word is in host order whichever of these
// applies.
enum class Order { kBig, kLittle };

// One 32-bit field to place in both images. The same offset serves the stored bytes and the record
// in memory, so the layouts may differ in byte order and in length, but not in position.
struct Word {
    size_t offset;
    Order order;
    // 0 gives a value of four different bytes.
    uint32_t value = 0;
};

// The first item of an array as the action holds it, in host order.
template <class Array>
Bytes FirstItem(const Array& array) {
    // An empty result makes the later comparison fail cleanly, where element 0 of an empty array
    // could not be read. Otherwise the bytes are copied out, because the arrays passed in are
    // mostly locals of the caller.
    if (array.GetCount() == 0)
        return Bytes();
    const auto* item = static_cast<const uint8_t*>(array.ElementAt(0));
    return Bytes(item, item + array.GetElementSize());
}

// Picks the array that belongs to the chunk tag. The cast is unchecked, so the action must have
// been read from a search builder record. Any tag not named here, in practice "dltj", ends up at
// the detail joins.
Bytes SearchBuilderItem(TQuerySpecification& action, const std::string& tag) {
    auto& builder = static_cast<TSearchGroupSpecification&>(action);
    if (tag == "scit") {
        CSearchColumnInfoArray out;
        builder.GetSearchColumns(out);
        return FirstItem(out);
    }
    if (tag == "lcit") {
        CListColumnInfoArray out;
        builder.GetListColumns(out);
        return FirstItem(out);
    }
    if (tag == "dcit") {
        CDetailColumnInfoArray out;
        builder.GetDetailColumns(out);
        return FirstItem(out);
    }
    if (tag == "sfvt" || tag == "dfvt") {
        CFieldValueInfoArray out;
        // Both tags use the same record type and differ only in the getter, so a reader that mixed
        // up the two chunks would leave this array empty.
        tag == "sfvt" ? builder.GetSearchFieldValues(out) : builder.GetDetailFieldValues(out);
        return FirstItem(out);
    }
    if (tag == "lsrt") {
        CSortColumnInfoArray out;
        builder.GetSortColumns(out);
        return FirstItem(out);
    }
    return FirstItem(tag == "join" ? *builder.ListJoinsArray() : *builder.DetailJoinsArray());
}

// The counterpart for new-record builders, with the same demand on the action's type. Every tag
// but "icol" is taken as the field values.
Bytes NewRecordBuilderItem(TQuerySpecification& action, const std::string& tag) {
    auto& builder = static_cast<TInsertGroupSpecification&>(action);
    if (tag == "icol") {
        TInsertColumnInfoArray out;
        builder.GetInsertColumns(out);
        return FirstItem(out);
    }
    TFieldValueInfoArray out;
    builder.GetFieldValues(out);
    return FirstItem(out);
}

// Puts the three words of the column identity ahead of the given ones. Their offsets are those
// within TColumnIdentityRec, so this suits only records that begin with that part.
std::vector<Word> IdentityAnd(const std::vector<Word>& more) {
    std::vector<Word> words = {{offsetof(TColumnIdentityRec, dataType), Order::kBig},
                               {offsetof(TColumnIdentityRec, length), Order::kBig},
                               {offsetof(TColumnIdentityRec, primaryKey), Order::kBig}};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

TEST(ChunkItemLayout, BuilderItemsKeepEveryFieldInItsByteOrder) {
    using Search = TSearchColumnInfoRec;
    using List = TListColumnInfoRec;
    using Detail = TDetailColumnInfoRec;
    using Join = TJoinCriteriaRec;
    using Insert = TInsertColumnRec;
    const Order big = Order::kBig;
    const Order little = Order::kLittle;
    // The order is listed field by field because it follows no rule for the whole record:
    // maxLength is little-endian here among big-endian neighbours, and in the insert column
    // fixedKind is as well.
    const std::vector<Word> searchColumn = IdentityAnd({
        {offsetof(Search, userInput), big},
        {offsetof(Search, fixedKind), big},
        {offsetof(Search, inputType), big},
        {offsetof(Search, scrolling), big},
        {offsetof(Search, width), big},
        {offsetof(Search, maxLength), little},
        {offsetof(Search, height), big},
        {offsetof(Search, checked), big},
        {offsetof(Search, allowMultiple), big},
        {offsetof(Search, operatorCode), big},
        {offsetof(Search, required), big},
        {offsetof(Search, password), big},
    });
    const std::vector<Word> listColumn = IdentityAnd({
        {offsetof(List, displayKind), big},
        {offsetof(List, format), big},
        {offsetof(List, lineBreaks), big},
    });
    const std::vector<Word> detailColumn = IdentityAnd({
        {offsetof(Detail, editable), big},
        {offsetof(Detail, inputType), big},
        {offsetof(Detail, scrolling), big},
        {offsetof(Detail, width), big},
        {offsetof(Detail, maxLength), little},
        {offsetof(Detail, height), big},
        {offsetof(Detail, checked), big},
        {offsetof(Detail, allowMultiple), big},
        {offsetof(Detail, displayKind), big},
        {offsetof(Detail, format), big},
        {offsetof(Detail, lineBreaks), big},
        {offsetof(Detail, password), big},
        {offsetof(Detail, required), big},
    });
    const std::vector<Word> fieldValue = {{offsetof(TFieldValueInfoRec, selected), big}};
    const std::vector<Word> sortColumn = {{offsetof(TSortColumnInfoRec, ascending), big}};
    // Written two bytes short of the record, a list-page join is read as an older layout: the
    // self-join flag is its one low byte, and each text ends inside its field.
    const std::vector<Word> listJoin = {{offsetof(Join, joinType), big},
                                        {offsetof(Join, selfJoin), little, 1}};
    // Each offset is the last byte before the next field. The fill pattern contains no NUL, so
    // without these the texts would have no end for the older layout to find.
    const std::vector<size_t> joinTextEnds = {
        offsetof(Join, firstTable) - 1, offsetof(Join, secondColumn) - 1,
        offsetof(Join, secondTable) - 1, offsetof(Join, joinType) - 1,
        offsetof(Join, selfJoin) - 1};
    const std::vector<Word> detailJoin = {{offsetof(Join, joinType), big},
                                          {offsetof(Join, selfJoin), big}};
    const std::vector<Word> insertColumn = {
        {offsetof(Insert, dataType), big},     {offsetof(Insert, length), big},
        {offsetof(Insert, userInput), big},    {offsetof(Insert, required), big},
        {offsetof(Insert, fixedKind), little}, {offsetof(Insert, inputType), big},
        {offsetof(Insert, scrolling), big},    {offsetof(Insert, width), big},
        {offsetof(Insert, maxLength), little}, {offsetof(Insert, height), big},
        {offsetof(Insert, checked), big},      {offsetof(Insert, password), big},
    };
    const std::vector<Word> insertValue = {{offsetof(TInsertFieldValueRec, selected), big}};

    // storedSize is the item's length in the file and recordSize its length in memory. words is a
    // reference, so the vectors above have to outlive the table.
    struct Case {
        ActionKind kind;
        const char* tag;
        uint32_t storedSize;
        uint32_t recordSize;
        const std::vector<Word>& words;
        // Bytes that hold a NUL.
        std::vector<size_t> textEnds = {};
    };
    // The stored sizes are plain numbers while the record sizes follow the structs, so changing a
    // struct does not silently change the expected file layout.
    const Case cases[] = {
        {kKindSearchBuilder, "scit", 956, sizeof(Search), searchColumn},
        {kKindSearchBuilder, "lcit", 696, sizeof(List), listColumn},
        {kKindSearchBuilder, "dcit", 992, sizeof(Detail), detailColumn},
        {kKindSearchBuilder, "sfvt", 644, sizeof(TFieldValueInfoRec), fieldValue},
        {kKindSearchBuilder, "dfvt", 644, sizeof(TFieldValueInfoRec), fieldValue},
        {kKindSearchBuilder, "lsrt", 388, sizeof(TSortColumnInfoRec), sortColumn},
        {kKindSearchBuilder, "join", 646, sizeof(Join), listJoin, joinTextEnds},
        {kKindSearchBuilder, "dltj", 648, sizeof(Join), detailJoin},
        {kKindNewRecordBuilder, "icol", 944, sizeof(Insert), insertColumn},
        {kKindNewRecordBuilder, "fval", 388, sizeof(TInsertFieldValueRec), insertValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Texts and other bytes: a pattern without NULs. Words: values whose four bytes differ,
        // of which the item stores what it holds.
        Bytes stored(c.storedSize);
        // Starts at zero because a record may be longer than its stored item; bytes the file does
        // not supply are expected to be 0.
        Bytes host(c.recordSize, 0);
        // The values run from 1 to 251, so none is a NUL: byte 0 gets 1, byte 1 gets 14, and byte
        // 20 gets 1 + 260 % 251 = 10. They repeat only after 251 bytes, so text shifted by a few
        // bytes is noticed.
        for (size_t i = 0; i < std::min(stored.size(), host.size()); ++i)
            stored[i] = host[i] = uint8_t(1 + (i * 13) % 251);
        for (const size_t end : c.textEnds)
            stored[end] = host[end] = 0;
        for (size_t w = 0; w < c.words.size(); ++w) {
            const Word& word = c.words[w];
            // The index forms the low byte, so swapped fields show up as well as swapped bytes.
            // Word 3 is 0xA1B2C303, stored as A1 B2 C3 03 in big-endian order and 03 C3 B2 A1 in
            // little-endian order.
            const uint32_t value = word.value != 0 ? word.value : 0xA1B2C300u + uint32_t(w);
            uint8_t bytes[4];
            if (word.order == Order::kBig) {
                PutBigEndian32(bytes, value);
            } else {
                PutLittleEndian32(bytes, value);
            }
            // Cuts the copy at the end of the stored item. If the self-join flag is the last word
            // of a 648-byte record, it starts at 644 and only 646 - 644 = 2 bytes fit; its value 1
            // survives because little-endian puts the 1 first.
            std::memcpy(stored.data() + word.offset, bytes,
                        std::min<size_t>(4, c.storedSize - word.offset));
            // All four bytes go into the expected record in host order, even where the stored item
            // was cut short.
            std::memcpy(host.data() + word.offset, &value, 4);
        }
        const Bytes chunk = dbtest::Items({stored});
        modeltest::MemoryChunkFile file;
        dbtest::BuildRecord(file, c.kind, "layout", {{KindFromString(c.tag), chunk}});

        uint16_t status = 0xFFFF;
        std::unique_ptr<TQuerySpecification> read = modeltest::ReadRecordFile(file, &status);
        ASSERT_EQ(status, kActionOk);
        ASSERT_NE(read, nullptr);
        // The kind selects the helper whose cast matches the action that was read.
        const Bytes item = c.kind == kKindSearchBuilder ? SearchBuilderItem(*read, c.tag)
                                                        : NewRecordBuilderItem(*read, c.tag);
        // Vector equality covers the length too, so the array's element size must equal the size
        // of the record struct.
        EXPECT_EQ(item, host);

        // Writing goes to a fresh file, so the chunk found there can only come from the action. It
        // must match the original exactly, which means the shorter join item has to be written
        // back at its 646 bytes and not widened.
        modeltest::MemoryChunkFile written;
        ASSERT_EQ(modeltest::WriteRecordFile(*read, written), kActionOk);
        EXPECT_EQ(dbtest::ChunkBytes(written, c.tag), chunk);
    }
}

}  // namespace
}  // namespace chunk_item_layout_test
