/*
 * Puts the Delete, Insert and Update actions through XML, chunks, the property walk, cloning and
 * comparison. The three form a chain: Update builds on Insert, which adds the value list, and
 * Insert builds on Delete, which adds the auto-commit flag to a search action. The helpers rely on
 * this by casting any of the three to TDeleteSpecification and by asking for TInsertSpecification
 * to find the two with values. Tests start from a new action, from one filled by Fill, or from
 * hand-made XML and records that a current action would not write.
 */
#include "model/modify_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/action_status.h"
#include "tests/model/database_action_support.h"

namespace modify_actions_test {
namespace {

using namespace dbtest;
using modeltest::MemoryChunkFile;
using modeltest::Str;
using modeltest::T;

// Goes through the factory, so the tests also prove that each kind is known to it. The cast gives
// null for a kind that is not a search action, and callers check for that before using the result.
std::unique_ptr<TSearchSpecification> Make(ActionKind kind) {
    return std::unique_ptr<TSearchSpecification>(
        dynamic_cast<TSearchSpecification*>(CreateSpecificationFromKind(kind)));
}

TEST(ModifyActions, Classes) {
    struct Case {
        ActionKind kind;
        const char* element;
        TGeneratorKind generator;
    };
    const Case cases[] = {
        {kKindDelete, "DeleteAction", TGeneratorKind::Delete},
        {kKindInsert, "InsertAction", TGeneratorKind::Insert},
        {kKindUpdate, "UpdateAction", TGeneratorKind::Update},
    };
    // Lives across all the cases and collects the generators of each, which is why the loop looks
    // at the last entry.
    RecordingDataAccess access;
    for (const Case& c : cases) {
        auto action = Make(c.kind);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->GetKind(), c.kind);
        CText prefix;
        CText suffix("x");
        action->GetTraceLabel(prefix, suffix);
        EXPECT_TRUE(suffix.IsEmpty());
        // The unchecked cast holds for all three kinds because Insert and Update derive from
        // Delete.
        EXPECT_EQ(static_cast<TDeleteSpecification*>(action.get())->GetAutoCommit(), 1);

        // A new action: AutoCommit="True", no ResultSet, a ValueList for Insert and Update.
        WrittenElement written;
        WriteAlone(*action, written);
        ASSERT_NE(written.element, nullptr);
        EXPECT_EQ(written.element->getTagName(), c.element);
        EXPECT_EQ(written.element->getAttribute("AutoCommit"), "True");
        const std::vector<std::string> children = ChildNames(written.element);
        // Insert and Update write ValueList even when it is empty, since their reader reports an
        // element without one as corrupt.
        EXPECT_EQ(children, c.kind == kKindDelete ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"ValueList"});
        EXPECT_EQ(modeltest::RunXmllint(written.text), 0);
        // Starts with a value other than kActionOk, so success has to be stored by the read.
        uint16_t status = 0xFFFF;
        auto back = modeltest::RoundTripXml(*action, &status);
        EXPECT_EQ(status, kActionOk);
        EXPECT_TRUE(back->IsEqual(action.get()));

        // Whatever the data-source kind, the generator is the action's own.
        action->SetDataSourceKind(kSourceOracle);
        modeltest::TestDataSource source;
        action->CreateQueryGenerator(nullptr, &source);
        EXPECT_EQ(access.generators.back().kind, c.generator);
        EXPECT_EQ(access.generators.back().dataSource, &source);
    }
}

// Turns auto-commit off because a new action has it on; a flag lost on the way would otherwise go
// unnoticed.
void Fill(TSearchSpecification& action) {
    FillSearch(action);
    auto* deletion = static_cast<TDeleteSpecification*>(&action);
    deletion->SetAutoCommit(0);
    // Matches an Update too, as it derives from Insert. A Delete has no values and skips this.
    if (auto* insert = dynamic_cast<TInsertSpecification*>(&action)) {
        CValueArray values;
        // The first item sets its flags to false, the second needs XML escaping and a non-ASCII
        // letter, and the third is empty throughout its name and value yet must be kept as an
        // item.
        values.Append(Value("id", "<@ARG id>", "false", "false", "NULL"));
        values.Append(Value("city", "Köln & \"Bonn\"", "true", "true"));
        values.Append(Value("", ""));
        insert->SetValues(&values);
    }
}

TEST(ModifyActions, RoundTripsThroughXmlAndChunks) {
    modeltest::TestDataAccess access;
    for (ActionKind kind : {kKindDelete, kKindInsert, kKindUpdate}) {
        auto action = Make(kind);
        Fill(*action);
        uint16_t status = 0xFFFF;
        std::string text;
        auto fromXml = modeltest::RoundTripXml(*action, &status, &text);
        ASSERT_NE(fromXml, nullptr);
        EXPECT_EQ(status, kActionOk) << KindToString(kind);
        EXPECT_TRUE(fromXml->IsEqual(action.get())) << text;
        // None of the three writes a ResultSet, not even after the search part has been filled.
        EXPECT_EQ(text.find("<ResultSet"), std::string::npos);
        EXPECT_EQ(modeltest::RunXmllint(text), 0);

        status = 0xFFFF;
        auto fromChunks = modeltest::RoundTripRecord(*action, &status);
        ASSERT_NE(fromChunks, nullptr);
        EXPECT_EQ(status, kActionOk) << KindToString(kind);
        // Without a result set the search comparison skips its name and type.
        EXPECT_TRUE(fromChunks->IsEqual(action.get())) << KindToString(kind);

        std::unique_ptr<TQuerySpecification> copy(action->Clone(nullptr));
        EXPECT_EQ(copy->GetKind(), kind);
        EXPECT_TRUE(copy->IsEqual(action.get()));
    }
}

// The chunks run from the derived class to the base: the values of Insert, then the flag of
// Delete, then the search part starting with the tables. Changing the order in which a class calls
// its base would change the record.
TEST(ModifyActions, ChunkOrder) {
    TUpdateSpecification update;
    MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(update, file), kActionOk);
    const std::vector<std::string> tags = SectionTags(file);
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(tags[0], "valu");
    EXPECT_EQ(tags[1], "cmit");
    EXPECT_EQ(tags[2], "tabl");
    // A new Update still stores both chunks: a big-endian 0 for no values and a big-endian 1 for
    // auto-commit on.
    EXPECT_EQ(ChunkBytes(file, "valu"), BigEndian(0));
    EXPECT_EQ(ChunkBytes(file, "cmit"), BigEndian(1));
}

// Only the exact text "True" turns the flag on. A missing attribute reads as 0 although a new
// action starts with 1, so the writer has to state the attribute for the flag to survive.
TEST(ModifyActions, ReadingAutoCommit) {
    struct Case {
        const char* attribute;
        uint8_t autoCommit;
    };
    const Case cases[] = {
        {"", 0},
        {" AutoCommit=\"true\"", 0},
        {" AutoCommit=\"\"", 0},
        {" AutoCommit=\"False\"", 0},
        {" AutoCommit=\"True\"", 1},
    };
    for (const Case& c : cases) {
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(modeltest::kDeclaration + "<ZAF><Actions><DeleteAction ID=\"d\"" +
                                 c.attribute + "/></Actions></ZAF>"));
        uint16_t status = 0xFFFF;
        auto back = reader.Read(0, &status);
        EXPECT_EQ(status, kActionOk);
        auto* deletion = dynamic_cast<TDeleteSpecification*>(back.get());
        ASSERT_NE(deletion, nullptr);
        EXPECT_EQ(deletion->GetAutoCommit(), c.autoCommit) << c.attribute;
    }
}

// ValueList has to be present but may be empty, and an empty ValueItem still counts, which gives 2
// values in the second case. The rule holds for Update as well as Insert.
TEST(ModifyActions, InsertNeedsItsValueList) {
    struct Case {
        const char* element;
        uint16_t status;
        uint32_t values;
    };
    const Case cases[] = {
        {"<InsertAction ID=\"i\"><ValueList/></InsertAction>", kActionOk, 0},
        {"<UpdateAction ID=\"u\"><ValueList><ValueItem><Name>a</Name></ValueItem>"
         "<ValueItem/></ValueList></UpdateAction>",
         kActionOk, 2},
        {"<InsertAction ID=\"i\"><Comments>x</Comments></InsertAction>", kActionStructureCorrupt,
         0},
        {"<UpdateAction ID=\"u\"/>", kActionStructureCorrupt, 0},
    };
    for (const Case& c : cases) {
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(modeltest::kDeclaration + "<ZAF><Actions>" + c.element +
                                 "</Actions></ZAF>"));
        uint16_t status = 0xFFFF;
        auto back = reader.Read(0, &status);
        EXPECT_EQ(status, c.status) << c.element;
        // The reader hands back an action even when the status says corrupt, so the pointer alone
        // does not show success.
        auto* insert = dynamic_cast<TInsertSpecification*>(back.get());
        ASSERT_NE(insert, nullptr);
        CValueArray values;
        insert->GetValues(values);
        EXPECT_EQ(values.GetCount(), c.values) << c.element;
    }
}

// Older value items are shorter than a current one. ItemBuilder places each text at a byte offset:
// name at 0, value at 32, null value at 288 and the include flag at 320, where the last 32 bytes
// of the 352 begin.
TEST(ModifyActions, ChunkReadingOfOlderRecords) {
    // A 352-byte value item, and one cut short.
    const Bytes old = ItemBuilder(352)
                          .Text(0, "city")
                          .Text(32, std::string(200, 'v'))
                          .Text(288, "NULL")
                          .Text(320, "false")
                          .bytes;
    // Ends inside the value: of the 40 bytes, 32 go to the name and 8 are left, which hold the 7
    // digits and one more byte.
    const Bytes cut = ItemBuilder(40).Text(0, "name").Text(32, "1234567").bytes;
    MemoryChunkFile file;
    BuildRecord(file, kKindInsert, "old", {{MakeKind("valu"), Items({old})}});
    MemoryChunkFile second;
    BuildRecord(second, kKindInsert, "old", {{MakeKind("valu"), Items({cut})}});

    uint16_t status = 0xFFFF;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_EQ(status, kActionOk);
    CValueArray values;
    static_cast<TInsertSpecification*>(back.get())->GetValues(values);
    ASSERT_EQ(values.GetCount(), 1u);
    EXPECT_EQ(Str(FieldText(values.At(0).name)), "city");
    // The stored value has 200 characters, but the field in memory keeps 127 and the rest is cut.
    EXPECT_EQ(Str(FieldText(values.At(0).value)), std::string(127, 'v'));
    EXPECT_EQ(Str(FieldText(values.At(0).nullValue)), "NULL");
    EXPECT_EQ(Str(FieldText(values.At(0).includeIfEmpty)), "false");
    // The old item ends before this field, which then comes out as "true" rather than empty.
    EXPECT_EQ(Str(FieldText(values.At(0).quoteValue)), "true");

    back = modeltest::ReadRecordFile(second, &status);
    ASSERT_EQ(status, kActionOk);
    // GetValues replaces what the array held, so it can be reused; otherwise item 0 would still be
    // "city".
    static_cast<TInsertSpecification*>(back.get())->GetValues(values);
    EXPECT_EQ(Str(FieldText(values.At(0).name)), "name");
    EXPECT_EQ(Str(FieldText(values.At(0).value)), "1234567");
    EXPECT_TRUE(FieldIsEmpty(values.At(0).nullValue));

    // A failed 'cmit' read leaves the action committing and reports the failure.
    TDeleteSpecification deletion;
    // Off beforehand, so the 1 found afterwards must come from the failed read.
    deletion.SetAutoCommit(0);
    MemoryChunkFile empty;
    EXPECT_NE(deletion.ReadChunk(&empty, MakeKind("cmit"), 0, 4), kActionOk);
    EXPECT_EQ(deletion.GetAutoCommit(), 1);
    EXPECT_EQ(deletion.ReadChunk(nullptr, MakeKind("cmit"), 0, 4), kActionNoFile);
}

TEST(ModifyActions, ValueWalk) {
    TInsertSpecification insert;
    SetTableNames(insert, {"orders"});
    insert.DataDictionaryArray()->Append(Column("orders", "id"));
    insert.DataDictionaryArray()->Append(Column("orders", "total"));
    CValueArray values;
    values.Append(Value("id", "1"));
    values.Append(Value("total", "2"));
    insert.SetValues(&values);

    std::vector<std::pair<int32_t, int32_t>> pairs;
    // The id and index are changed in place on each step, and the walk goes on while the result is
    // 0.
    int32_t id = 0;
    int32_t index = 0;
    for (int32_t r = insert.FirstPropertyId(id, index); r == 0;
         r = insert.NextPropertyId(id, index))
        pairs.emplace_back(id, index);
    ASSERT_GE(pairs.size(), 5u);
    // The values come last in the walk. Each offers 71 and 72, with indexes counted from 1. Id 70,
    // the name, is not offered here because the catalogue knows both columns.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {162, 0}, {71, 1}, {72, 1}, {71, 2}, {72, 2}};
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>(pairs.end() - 5, pairs.end())), expected);

    // A value whose column the catalogue does not know offers its name too.
    values.Append(Value("orders.note", "3"));
    insert.SetValues(&values);
    // The walk keeps its place only in the id and index, so it can be picked up anywhere. After 72
    // of the second value comes 70 of the third, not 71, as "orders.note" is unknown.
    id = 72;
    index = 2;
    ASSERT_EQ(insert.NextPropertyId(id, index), 0);
    EXPECT_EQ(id, 70);
    EXPECT_EQ(index, 3);
    id = 72;
    index = 3;
    EXPECT_EQ(insert.NextPropertyId(id, index), TQuerySpecification::kPropertyEnd);

    // Three values make indexes 1 to 3 valid, and 4 is the first one past the end.
    EXPECT_TRUE(insert.IsValidPropertyId(72, 3));
    EXPECT_FALSE(insert.IsValidPropertyId(70, 4));
    CText text;
    EXPECT_EQ(insert.GetPropertyText(text, 71, 3), 0);
    EXPECT_EQ(Str(text), "3");
    EXPECT_EQ(insert.SetPropertyText(T("4"), 71, 3), 0);
    EXPECT_EQ(insert.SetPropertyText(T("4"), 71, 4), TQuerySpecification::kPropertyNotMine);
    // A name of 128 characters is refused whole, not cut: the first value is still called "id"
    // afterwards.
    EXPECT_EQ(insert.SetPropertyText(CText(std::string(128, 'x').c_str()), 70, 1),
              TSearchSpecification::kPropertyTooLong);
    insert.GetValues(values);
    // Property index 3 is array item 2, because the walk counts from 1 and the array from 0.
    EXPECT_EQ(Str(FieldText(values.At(2).value)), "4");
    EXPECT_EQ(Str(FieldText(values.At(0).name)), "id");

    // A Delete (no selected columns) walks its criteria straight after the data-source part.
    TDeleteSpecification deletion;
    CCriteriaArray criteria;
    criteria.Append(Criterion("", "t", "c", "iseq", "1"));
    deletion.SetCriteria(&criteria);
    // Enters the walk at id 4 and takes two steps, the second of which lands on the first
    // criterion, again with index 1.
    id = 4;
    index = 0;
    ASSERT_EQ(deletion.NextPropertyId(id, index), 0);
    ASSERT_EQ(deletion.NextPropertyId(id, index), 0);
    EXPECT_EQ(id, 50);
    EXPECT_EQ(index, 1);
}

TEST(ModifyActions, IsEqualComparesValuesAndAutoCommit) {
    TUpdateSpecification a;
    Fill(a);
    std::unique_ptr<TQuerySpecification> b(a.Clone(nullptr));
    auto* update = static_cast<TUpdateSpecification*>(b.get());
    CValueArray values;
    update->GetValues(values);
    // The flag was "true" before, so it is compared as text, with its letter case.
    Store(values.At(1).quoteValue, "TRUE");
    update->SetValues(&values);
    EXPECT_FALSE(update->IsEqual(&a));
    std::unique_ptr<TQuerySpecification> c(a.Clone(nullptr));
    // Fill has switched the flag off, so this alone makes the clone differ.
    static_cast<TUpdateSpecification*>(c.get())->SetAutoCommit(1);
    EXPECT_FALSE(c->IsEqual(&a));
    TInsertSpecification insert;
    EXPECT_FALSE(insert.IsEqual(&a));
}

}  // namespace
}  // namespace modify_actions_test
