/*
 * Writes search actions to in-memory chunk files, reads them back, and checks both the stored
 * bytes and the fields that come out. Some tests start from a live action and go through
 * WriteRecordFile or RoundTripRecord. Others assemble a record by hand with BuildRecord and load
 * it with ReadRecordFile, which returns an action, or ReadRecordInto, which fills an existing one.
 * The hand-built items have sizes the writer does not produce here, so they fix how each older
 * layout is converted to the current records. The status variable is preset to 0xFFFF, so the
 * value checked has to come from the reader.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/action_status.h"
#include "tests/model/database_action_support.h"

namespace search_action_chunks_test {
namespace {

using namespace dbtest;
using modeltest::MemoryChunkFile;
using modeltest::Str;
using modeltest::T;

TEST(SearchActionChunks, FullActionRoundTrips) {
    modeltest::TestDataAccess access;
    TSearchSpecification search;
    FillSearch(search);
    // Index 2 needs FillSearch to supply at least three join criteria. IsEqual ignores selfJoin
    // and extraText, so their survival has to be checked field by field further down.
    search.JoinCriteriaArray()->At(2).selfJoin = 1;
    Store(search.JoinCriteriaArray()->At(2).extraText, "kept");
    search.DataDictionaryArray()->At(0).flags[3] = 7;
    // The name must differ from the default "ResultSet", or its loss in the chunk form would not
    // show.
    search.SetResultSetName(T("Rows"));

    uint16_t status = 0xFFFF;
    auto back = modeltest::RoundTripRecord(search, &status);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, kActionOk);
    // The reader returns a base pointer. The cast proves that it created a search action from the
    // kind stored in the record.
    auto* read = dynamic_cast<TSearchSpecification*>(back.get());
    ASSERT_NE(read, nullptr);
    // The result set has no chunk: it comes back as a new action has it.
    CText name;
    read->GetResultSetName(name);
    EXPECT_EQ(Str(name), "ResultSet");
    // Unequal now and equal once the name is set again: the name was the only difference IsEqual
    // could see, so everything else it compares came through the file.
    EXPECT_FALSE(read->IsEqual(&search));
    read->SetResultSetName(T("Rows"));
    EXPECT_TRUE(read->IsEqual(&search));
    // The chunk form also keeps what the XML form drops.
    EXPECT_EQ(read->JoinCriteriaArray()->At(2).selfJoin, 1u);
    EXPECT_EQ(Str(FieldText(read->JoinCriteriaArray()->At(2).extraText)), "kept");
    EXPECT_EQ(read->DataDictionaryArray()->At(0).flags[3], 7);
}

// An action with nothing in it still writes these thirteen chunks, in this order. The chunks
// "maxm" and "strr", which the reader also accepts, are not among them for a new action.
TEST(SearchActionChunks, EmptyActionWritesEveryArrayChunk) {
    TSearchSpecification search;
    MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(search, file), kActionOk);
    const std::vector<std::string> expected = {"tabl", "cols", "slct", "crit", "join",
                                               "ordr", "grup", "have", "totr", "rdro",
                                               "htyp", "push", "expd"};
    EXPECT_EQ(SectionTags(file), expected);
    // An empty array is stored as its item count alone, so the chunk is exactly four zero bytes.
    for (const char* tag : {"cols", "slct", "crit", "join", "ordr", "grup", "have", "tabl"})
        EXPECT_EQ(ChunkBytes(file, tag), BigEndian(0)) << tag;
}

TEST(SearchActionChunks, ColumnAndJoinItemsAreWrittenFieldByField) {
    TSearchSpecification search;
    search.DataDictionaryArray()->Append(Column("orders", "id", "LONG", -2));
    CJoinCriteriaArray joins;
    joins.Append(Join("a", "x", "b", "y", kJoinLeftOuter));
    // The two low bytes differ, so the stored order can be told apart: 0x0102 must give 02 and
    // then 01.
    joins.At(0).selfJoin = 0x0102;
    search.SetJoinCriteria(&joins);
    MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(search, file), kActionOk);

    const Bytes columns = ChunkBytes(file, "cols");
    // The first four bytes are the item count, which is why every offset below adds 4. Within the
    // 524-byte item the column name is at 0, the table name at 128, the data type at 256 and the
    // column type at 264.
    ASSERT_EQ(columns.size(), 4u + 524u);
    EXPECT_EQ(std::string(columns.begin() + 4, columns.begin() + 6), "id");
    // The byte after "id" must be the terminating zero, since the name is shorter than its
    // 128-byte field.
    EXPECT_EQ(columns[4 + 2], 0);
    EXPECT_EQ(std::string(columns.begin() + 4 + 128, columns.begin() + 4 + 134), "orders");
    EXPECT_EQ(std::string(columns.begin() + 4 + 256, columns.begin() + 4 + 260), "LONG");
    // The column type -2 is stored as a signed 32-bit number, high byte first: FF FF FF FE.
    EXPECT_EQ(GetBigEndian32(columns.data() + 4 + 264), 0xFFFFFFFEu);

    const Bytes stored = ChunkBytes(file, "join");
    // The item size follows from its fields: four 128-byte names end at 512, the join code takes 4
    // bytes to 516, the extra text 128 to 644, and the self-join word 2 to 646.
    ASSERT_EQ(stored.size(), 4u + 646u);
    // The code spells itself; the self-join word keeps its two low bytes, low byte first.
    EXPECT_EQ(std::string(stored.begin() + 4 + 512, stored.begin() + 4 + 516), " *= ");
    EXPECT_EQ(stored[4 + 644], 0x02);
    EXPECT_EQ(stored[4 + 645], 0x01);
    // The record in memory keeps its value.
    EXPECT_EQ(search.JoinCriteriaArray()->At(0).joinType, kJoinLeftOuter);
}

// The join code after reading, for the item sizes of the three layouts and the bytes stored.
TEST(SearchActionChunks, JoinCodesOfEveryLayout) {
    struct Case {
        size_t itemSize;
        const char* stored;
        uint32_t code;
    };
    // Each spelling has its reverse in the table. " *= " read backwards is " =* ", so a wrong byte
    // order would silently turn a left outer join into a right one, while "iseq" and "qesi" both
    // mean equal. The item size is the only thing that tells the reader which order applies: 646
    // and 168 take the text as it stands, 648 takes it reversed.
    const Case cases[] = {
        {646, " *= ", kJoinLeftOuter},
        {646, " =* ", kJoinRightOuter},
        {646, "iseq", kJoinEqual},
        {646, "qesi", kJoinEqual},
        {168, " *= ", kJoinLeftOuter},
        {168, " =* ", kJoinRightOuter},
        {168, "iseq", kJoinEqual},
        {168, "qesi", kJoinEqual},
        // Items of the full size were stored in the older program's own word order.
        {648, " *= ", kJoinRightOuter},
        {648, " =* ", kJoinLeftOuter},
        {648, "iseq", kJoinEqual},
        {648, "qesi", kJoinEqual},
    };
    for (const Case& c : cases) {
        // The code follows four name fields and the second table is the fourth of them. With
        // 32-byte fields that gives 4 * 32 = 128 and 3 * 32 = 96; with 128-byte fields it gives
        // 512 and 384.
        const size_t codeAt = c.itemSize == 168 ? 128 : 512;
        const size_t secondTableAt = c.itemSize == 168 ? 96 : 384;
        ItemBuilder item(c.itemSize);
        item.Text(0, "x").Text(secondTableAt, "b").Text(codeAt, c.stored);
        MemoryChunkFile file;
        BuildRecord(file, kKindSearch, "old", {{MakeKind("join"), Items({item.bytes})}});
        uint16_t status = 0xFFFF;
        auto back = modeltest::ReadRecordFile(file, &status);
        ASSERT_EQ(status, kActionOk);
        auto* search = static_cast<TSearchSpecification*>(back.get());
        ASSERT_EQ(search->JoinCriteriaArray()->GetCount(), 1u);
        const TJoinCriteriaRec& join = search->JoinCriteriaArray()->At(0);
        EXPECT_EQ(join.joinType, c.code) << c.itemSize << " '" << c.stored << "'";
        // One name from the start of the item and the one just before the code show that the field
        // width was chosen correctly, not only the place of the code.
        EXPECT_EQ(Str(FieldText(join.firstColumn)), "x");
        EXPECT_EQ(Str(FieldText(join.secondTable)), "b");
    }
}

TEST(SearchActionChunks, OlderItemLayouts) {
    // Each row is one stored item, the chunk it goes in and a check on the action read from it.
    // The reader gets no version number here, so the item's size has to select the layout.
    struct Case {
        const char* what;
        const char* tag;
        Bytes item;
        std::function<void(TSearchSpecification&)> check;
    };
    // This text fills a 256-byte value field but for its terminator. One check below captures it
    // by reference, so it must be declared before the table and outlive it.
    const std::string value255(255, 'v');
    const Case cases[] = {
        {"140-byte column", "cols",
         ItemBuilder(140)
             .Text(0, "id")
             .Text(32, "orders")
             .Raw(64, BigEndian(MakeKind("LONG")))
             .Byte(68, 1)
             .Byte(69, 2)
             .Byte(70, 3)
             .Raw(72, BigEndian(uint32_t(-5)))
             .Text(76, "cid")
             .Text(108, "customers")
             .bytes,
         [](TSearchSpecification& s) {
             // In this layout the names are 32 bytes wide: column at 0, table at 32, type at 64,
             // flags from 68, column type at 72, and the reference names at 76 and 108, which ends
             // the item at 108 + 32 = 140.
             const TColumnInfoRec& r = s.DataDictionaryArray()->At(0);
             EXPECT_EQ(Str(FieldText(r.columnName)), "id");
             EXPECT_EQ(Str(FieldText(r.tableName)), "orders");
             EXPECT_EQ(r.dataType, MakeKind("LONG"));
             EXPECT_EQ(r.columnType, -5);
             EXPECT_EQ(r.flags[0], 1);
             EXPECT_EQ(r.flags[2], 3);
             // The item sets only bytes 68 to 70, and the fourth flag is expected to be 0.
             EXPECT_EQ(r.flags[3], 0);
             EXPECT_EQ(Str(FieldText(r.refColumn)), "cid");
             EXPECT_EQ(Str(FieldText(r.refTable)), "customers");
         }},
        {"448-byte criterion", "crit",
         ItemBuilder(448)
             .Text(0, "and ")
             .Text(32, "gteq")
             .Text(64, "total")
             .Text(96, "orders")
             .Text(128, value255)
             .Text(384, "NULL")
             .Text(416, "true")
             .bytes,
         [&value255](TSearchSpecification& s) {
             const TCriteriaRec& r = s.CriteriaArray()->At(0);
             EXPECT_EQ(Str(FieldText(r.operatorCode)), "gteq");
             EXPECT_EQ(Str(FieldText(r.tableName)), "orders");
             // The old value field could hold 255 characters and the current one holds 127, so the
             // reader cuts the text instead of rejecting the record.
             EXPECT_EQ(Str(FieldText(r.value)), value255.substr(0, 127));
             EXPECT_EQ(Str(FieldText(r.nullValue)), "NULL");
             EXPECT_EQ(Str(FieldText(r.includeIfEmpty)), "true");
             // The item ends with the field at 416, since 416 + 32 = 448, and has no place for
             // quoteValue. The reader supplies "true" itself.
             EXPECT_EQ(Str(FieldText(r.quoteValue)), "true");
         }},
        {"896-byte having criterion", "have",
         ItemBuilder(896).Text(0, "or  ").Text(256, "n").Text(768, "false").bytes,
         [](TSearchSpecification& s) {
             // These are seven fields of 128 bytes, 7 * 128 = 896, again without room for
             // quoteValue, which therefore reads "true". Having criteria are fetched as a copy.
             CCriteriaArray having;
             s.GetHavingCriteria(having);
             const TCriteriaRec& r = having.At(0);
             EXPECT_EQ(Str(FieldText(r.conjunction)), "or  ");
             EXPECT_EQ(Str(FieldText(r.columnName)), "n");
             EXPECT_EQ(Str(FieldText(r.includeIfEmpty)), "false");
             EXPECT_EQ(Str(FieldText(r.quoteValue)), "true");
         }},
        {"criterion of no known size reads empty", "crit",
         ItemBuilder(500).Text(0, "and ").Text(64, "c").bytes,
         [](TSearchSpecification& s) {
             // A size that matches no criterion layout still adds an item, but a blank one, and
             // the read reports success. The item's position in the array is kept.
             const TCriteriaRec& r = s.CriteriaArray()->At(0);
             EXPECT_TRUE(FieldIsEmpty(r.conjunction));
             EXPECT_TRUE(FieldIsEmpty(r.columnName));
         }},
        {"64-byte group column", "grup", ItemBuilder(64).Text(0, "id").Text(32, "t").bytes,
         [](TSearchSpecification& s) {
             CColumnReferenceArray groups;
             s.GetGroupColumns(groups);
             EXPECT_EQ(Str(FieldText(groups.At(0).columnName)), "id");
             EXPECT_EQ(Str(FieldText(groups.At(0).tableName)), "t");
         }},
        {"96-byte order column", "ordr",
         ItemBuilder(96).Text(0, "1").Text(32, "t").Text(64, "true").bytes,
         [](TSearchSpecification& s) {
             COrderInfoArray order;
             s.GetOrderColumns(order);
             EXPECT_EQ(Str(FieldText(order.At(0).ascending)), "true");
         }},
        {"96-byte selected column", "slct",
         ItemBuilder(96).Text(0, "SUM(x)").Text(32, "t").Text(64, "total").bytes,
         [](TSearchSpecification& s) {
             // The size 96 is three 32-byte fields: column, table and alias. The function text is
             // stored as part of the column name.
             CSearchColumnArray columns;
             s.GetSearchColumns(columns);
             EXPECT_EQ(Str(FieldText(columns.At(0).columnName)), "SUM(x)");
             EXPECT_EQ(Str(FieldText(columns.At(0).columnAlias)), "total");
         }},
        {"32 characters in a 32-byte field keep 31", "slct",
         ItemBuilder(96).Text(0, std::string(32, 'c')).Text(32, "t").bytes,
         [](TSearchSpecification& s) {
             CSearchColumnArray columns;
             s.GetSearchColumns(columns);
             // The name fills all 32 bytes and leaves no terminator. The reader has to stop at the
             // field's end and give up the last character, or it would run on into the table name
             // at offset 32.
             EXPECT_EQ(Str(FieldText(columns.At(0).columnName)), std::string(31, 'c'));
         }},
        {"168-byte join", "join",
         ItemBuilder(168)
             .Text(0, "x")
             .Text(32, "a")
             .Text(64, "y")
             .Text(96, "b")
             .Text(128, " *= ")
             .Text(132, "note")
             .Byte(164, 1)
             .bytes,
         [](TSearchSpecification& s) {
             // The narrow join has four 32-byte names, the code at 128, the extra text at 132 and
             // the self-join byte at 132 + 32 = 164.
             const TJoinCriteriaRec& r = s.JoinCriteriaArray()->At(0);
             EXPECT_EQ(Str(FieldText(r.firstTable)), "a");
             EXPECT_EQ(Str(FieldText(r.extraText)), "note");
             EXPECT_EQ(r.selfJoin, 1u);
             EXPECT_EQ(r.joinType, kJoinLeftOuter);
         }},
        {"a short column item is read only as far as it goes", "cols",
         ItemBuilder(40).Text(0, "id").Text(32, "orders").bytes,
         [](TSearchSpecification& s) {
             // Forty bytes hold the first name and the start of the second; "orders" ends at 38
             // and fits. Fields past the end come back as zero or empty. Unlike a criterion of
             // unknown size, a short column keeps what it has.
             const TColumnInfoRec& r = s.DataDictionaryArray()->At(0);
             EXPECT_EQ(Str(FieldText(r.columnName)), "id");
             EXPECT_EQ(Str(FieldText(r.tableName)), "orders");
             EXPECT_EQ(r.dataType, 0u);
             EXPECT_TRUE(FieldIsEmpty(r.refTable));
         }},
        {"a current item whose field has no terminator", "slct",
         ItemBuilder(384).Text(0, std::string(128, 'n')).Text(128, "t").bytes,
         [](TSearchSpecification& s) {
             CSearchColumnArray columns;
             s.GetSearchColumns(columns);
             // This is the same rule at the current width: 128 characters without a terminator
             // keep 127, and the table name at offset 128 is not drawn in.
             EXPECT_EQ(Str(FieldText(columns.At(0).columnName)), std::string(127, 'n'));
             EXPECT_EQ(Str(FieldText(columns.At(0).tableName)), "t");
         }},
    };
    for (const Case& c : cases) {
        MemoryChunkFile file;
        BuildRecord(file, kKindSearch, "old", {{KindFromString(c.tag), Items({c.item})}});
        uint16_t status = 0xFFFF;
        auto back = modeltest::ReadRecordFile(file, &status);
        // Stops the test before a null result could reach the check; the row's description tells
        // which layout failed.
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(status, kActionOk) << c.what;
        auto* search = static_cast<TSearchSpecification*>(back.get());
        c.check(*search);
    }
}

TEST(SearchActionChunks, ScalarChunksAndDamage) {
    MemoryChunkFile file;
    // Total rows and the "rdro" chunk are plain 32-bit numbers, while "maxm" and "strr" carry
    // texts even when they hold digits.
    BuildRecord(file, kKindSearch, "old",
                {{MakeKind("tabl"), Items({TextBytes("a"), TextBytes("b")})},
                 {MakeKind("totr"), BigEndian(1)},
                 {MakeKind("rdro"), BigEndian(0)},
                 {MakeKind("maxm"), TextBytes("25")},
                 {MakeKind("strr"), TextBytes("2")}});
    // 'tabl' holds a count and texts; Items wrote the count, the texts follow.
    uint16_t status = 0xFFFF;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_EQ(status, kActionOk);
    auto* search = static_cast<TSearchSpecification*>(back.get());
    CTextArray tables;
    search->GetTables(tables);
    ASSERT_EQ(tables.GetCount(), 2u);
    EXPECT_EQ(Str(*tables.GetTextAt(1)), "b");
    // The same array receives the tables of another action further down, so it is emptied first.
    tables.DeleteAll();
    EXPECT_EQ(search->GetTotalRows(), 1);
    CText text;
    search->GetMaxRows(text);
    EXPECT_EQ(Str(text), "25");

    // A table list whose count promises more texts than it holds fails and changes nothing.
    TSearchSpecification damaged;
    // The target starts with a table of its own, so a failed read that cleared the list could be
    // told from one that left it alone.
    SetTableNames(damaged, {"kept"});
    MemoryChunkFile bad;
    // The count says five but only one text follows.
    Bytes list = BigEndian(5);
    const Bytes one = TextBytes("x");
    list.insert(list.end(), one.begin(), one.end());
    BuildRecord(bad, kKindSearch, "bad", {{MakeKind("tabl"), list}});
    EXPECT_NE(modeltest::ReadRecordInto(damaged, bad), kActionOk);
    damaged.GetTables(tables);
    // Even the complete text "x" must not appear. The reader may replace the old list only once
    // every promised text has been read.
    ASSERT_EQ(tables.GetCount(), 1u);
    EXPECT_EQ(Str(*tables.GetTextAt(0)), "kept");
    tables.DeleteAll();

    // An array count larger than the chunk holds adds nothing.
    MemoryChunkFile huge;
    Bytes columns = BigEndian(1000);
    // A count of 1000 would need 1000 * 524 bytes, but there is room for one item. That one is
    // whole, and it must still not be added.
    columns.resize(4 + 524);
    BuildRecord(huge, kKindSearch, "huge", {{MakeKind("cols"), columns}});
    TSearchSpecification target;
    EXPECT_NE(modeltest::ReadRecordInto(target, huge), kActionOk);
    EXPECT_EQ(target.DataDictionaryArray()->GetCount(), 0u);

    // Without a file, reading and writing report different codes, and neither may touch the file
    // pointer.
    EXPECT_EQ(target.ReadChunk(nullptr, MakeKind("cols"), 0, 0), kActionNoFile);
    uint32_t offset = 0;
    TSectionMap map;
    EXPECT_EQ(target.WriteChunks(nullptr, offset, &map), kActionFileFailed);
}

// A write that fails anywhere in the record is reported, never passed as written.
TEST(SearchActionChunks, FailedWritesAreReported) {
    modeltest::TestDataAccess access;
    TSearchSpecification search;
    FillSearch(search);
    // The first pass runs without a limit and only counts how many writes a complete record takes.
    MemoryChunkFile counting;
    ASSERT_EQ(modeltest::WriteRecordFile(search, counting), kActionOk);
    const int writes = counting.writes;
    // Guards against a loop that would pass because there was hardly anything to write.
    ASSERT_GT(writes, 10);
    // The value is the number of writes that succeed before one fails: 0 breaks the first write
    // and writes - 1 the last. The full count is left out, as nothing would fail then.
    for (int fail = 0; fail < writes; ++fail) {
        MemoryChunkFile file;
        file.failAfterWrites = fail;
        EXPECT_NE(modeltest::WriteRecordFile(search, file), kActionOk) << "after " << fail;
    }
}

}  // namespace
}  // namespace search_action_chunks_test
