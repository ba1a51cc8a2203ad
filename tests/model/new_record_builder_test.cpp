/*
 * Follows an insert form with its columns, list entries, page texts and page format through XML,
 * chunks, cloning and the property walk. List entries sit in one array beside the columns and
 * refer to them by column name without a table, so same-named columns of two tables share their
 * entries, and saving must not multiply them. Fill builds a form with that case in it for the
 * round trips and comparisons. IsEqual ignores some fields, so the tests also look at single
 * fields after reading. The builder classes have to be registered before a test reads an action
 * back.
 */
#include "model/new_record_builder_action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_status.h"
#include "model/search_builder_action.h"
#include "tests/model/action_harness.h"

namespace new_record_builder_test {
namespace {

using modeltest::Str;
using modeltest::T;

// Runs once before the first test, so the readers can find the builder classes by their element or
// record kind.
class Registration : public ::testing::Environment {
public:
    void SetUp() override { RegisterBuilderActionClasses(); }
};
// Initialised at namespace scope, which puts the environment in place before the tests are run.
// GoogleTest takes ownership of it, so it must not be deleted here.
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new Registration);

// Starts from an empty record so that fields a test does not set have a known value. The title is
// the same as the name, and the column takes user input unless the caller changes that.
TInsertColumnRec Column(const char* table, const char* name, uint32_t inputType) {
    TInsertColumnRec column = EmptyRecord<TInsertColumnRec>();
    CutFieldText(column.tableName, T(table));
    CutFieldText(column.columnName, T(name));
    CutFieldText(column.fieldTitle, T(name));
    column.dataType = MakeKind("char");
    column.length = 30;
    column.userInput = 1;
    column.inputType = inputType;
    return column;
}

TInsertFieldValueRec Value(const char* column, const char* name, const char* value) {
    TInsertFieldValueRec entry = EmptyRecord<TInsertFieldValueRec>();
    CutFieldText(entry.columnName, T(column));
    CutFieldText(entry.name, T(name));
    CutFieldText(entry.value, T(value));
    return entry;
}

// A form of two columns of the same name from two tables with list entries, a text box, a
// check box and a fixed column.
void Fill(TInsertGroupSpecification& builder) {
    builder.SetName(T("Add"));
    builder.SetDataSourceKind(kSourceODBC);
    builder.SetDataSourceName(T("Sales"));
    TInsertColumnInfoArray columns;
    // Same name, different table and different input type: the pair that shares the two "kind"
    // entries below.
    columns.Append(Column("Orders", "kind", kInputPickList));
    columns.Append(Column("Returns", "kind", kInputRadioButtons));
    TInsertColumnRec text = Column("Orders", "note", kInputTextBox);
    // Width, height and length all differ, so a swap would show, and 500 does not fit in one byte,
    // which lets the chunk test see the byte order.
    text.width = 40;
    text.height = 3;
    text.maxLength = 500;
    text.scrolling = 1;
    text.password = 1;
    text.required = 1;
    CutFieldText(text.defaultValue, T("none"));
    columns.Append(text);
    TInsertColumnRec box = Column("Orders", "paid", kInputCheckBox);
    box.checked = 1;
    CutFieldText(box.checkBoxValue, T("Y"));
    columns.Append(box);
    TInsertColumnRec fixed = Column("Orders", "created", 0);
    // A column the user does not fill in: it has no input type, and its content is chosen by the
    // fixed kind.
    fixed.userInput = 0;
    fixed.fixedKind = 3;
    columns.Append(fixed);
    builder.SetInsertColumns(&columns);
    TFieldValueInfoArray values;
    values.Append(Value("kind", "Retail", "R"));
    values.Append(Value("kind", "Trade", "T"));
    builder.SetFieldValues(&values);
    builder.SetHeaderOutput(T("<h1>New order</h1>"));
    builder.SetFooterOutput(T("<hr>"));
    builder.SetInsertResponse(T("Saved."));
    builder.SetSaveButtonTitle(T("Save"));
    builder.SetResetButtonTitle(T("Clear"));
    CutFieldText(builder.PageFormat()->border, T("0"));
}

TEST(NewRecordBuilderAction, RoundTripsItsElementWithoutDoublingEntries) {
    TInsertGroupSpecification builder;
    Fill(builder);
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(builder, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    EXPECT_TRUE(back->IsEqual(&builder)) << text;
    // A switch that is off is written out as "False", and no column here is marked as a primary
    // key.
    EXPECT_NE(text.find("AllowMultiple=\"False\""), std::string::npos);
    EXPECT_EQ(text.find("PrimaryKey=\"True\""), std::string::npos);
    // The page texts are stored outside the action element and reached by a reference made of the
    // action's name and a suffix, here "Add" and ".Header".
    EXPECT_NE(text.find("<HeaderOutput Ref=\"Add.Header\""), std::string::npos);
    EXPECT_NE(text.find("<InsertResponse Ref=\"Add.Response\""), std::string::npos);

    // Saved again and again, the entries of the two "kind" columns stay two.
    std::unique_ptr<TQuerySpecification> current = std::move(back);
    // If the entries were gathered once for each "kind" column, they would grow with every save,
    // from 2 to 4 to 8. Repeating the trip makes even slow growth visible.
    for (int save = 0; save < 3; ++save) {
        current = modeltest::RoundTripXml(*current, &status);
        ASSERT_NE(current, nullptr);
        TFieldValueInfoArray values;
        static_cast<TInsertGroupSpecification&>(*current).GetFieldValues(values);
        EXPECT_EQ(values.GetCount(), 2u) << save;
    }
    EXPECT_TRUE(current->IsEqual(&builder));
    // Checked one by one because IsEqual does not look at every field; a lost "required", for one,
    // would pass the comparison above.
    TInsertColumnInfoArray columns;
    static_cast<TInsertGroupSpecification&>(*current).GetInsertColumns(columns);
    ASSERT_EQ(columns.GetCount(), 5u);
    EXPECT_EQ(columns.At(0).inputType, kInputPickList);
    EXPECT_EQ(columns.At(2).maxLength, 500u);
    EXPECT_EQ(columns.At(2).required, 1u);
    EXPECT_EQ(columns.At(4).fixedKind, 3u);
}

TEST(NewRecordBuilderAction, RoundTripsItsChunksAndOlderColumns) {
    TInsertGroupSpecification builder;
    Fill(builder);
    modeltest::MemoryChunkFile file;
    TActionRecordHeader header;
    ASSERT_EQ(modeltest::WriteRecordFile(builder, file, &header), 0);
    std::vector<std::string> tags;
    // The section map starts with a 4-byte word, followed by 12 bytes per section with the tag
    // first. The tag of section 2 is thus at mapOffset + 28.
    for (uint32_t i = 0; i < header.sectionCount; ++i)
        tags.push_back(KindToString(file.WordAt(header.mapOffset + 4 + 12 * i)));
    // Only the builder's own eight sections are compared; whatever follows them is left open.
    EXPECT_EQ(
        std::vector<std::string>(tags.begin(), tags.begin() + 8),
        (std::vector<std::string>{"icol", "fval", "frmt", "head", "foot", "resp", "sbtn", "rbtn"}));
    // The fixed kind and the max length are stored least significant byte first.
    const uint32_t columns = file.WordAt(header.mapOffset + 8);
    // The data is a 4-byte count followed by items of 944 bytes, so the fifth column starts 4 +
    // 3776 = 3780 bytes in.
    const uint8_t* fixedItem = &file.bytes[columns + 4 + 4 * 944];
    EXPECT_EQ(fixedItem[656], 3);
    // The data type in the same item is big-endian, so the two byte orders are mixed within one
    // record and cannot be swapped as a block.
    EXPECT_EQ(GetBigEndian32(fixedItem + 128), MakeKind("char"));
    const uint8_t* textItem = &file.bytes[columns + 4 + 2 * 944];
    // 500 is 244 + 1 * 256, so byte 672 holds 244 and byte 673 holds 1.
    EXPECT_EQ(textItem[672] | textItem[673] << 8, 500);

    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&builder));

    // A column of the earlier 940-byte layout has no password.
    std::vector<uint8_t> old(4 + 940, 0);
    PutBigEndian32(old.data(), 1);
    std::memcpy(old.data() + 4, textItem, 940);
    modeltest::MemoryChunkFile oldFile;
    oldFile.bytes = old;
    TInsertGroupSpecification read;
    EXPECT_EQ(read.ReadChunk(&oldFile, MakeKind("icol"), 0, uint32_t(old.size())), 0);
    TInsertColumnInfoArray readColumns;
    read.GetInsertColumns(readColumns);
    ASSERT_EQ(readColumns.GetCount(), 1u);
    EXPECT_STREQ(readColumns.At(0).columnName, "note");
    EXPECT_EQ(readColumns.At(0).maxLength, 500u);
    EXPECT_EQ(readColumns.At(0).width, 40u);
    EXPECT_EQ(readColumns.At(0).password, 0u);

    // A page-format chunk shorter than the record changes only its first bytes.
    CutFieldText(read.PageFormat()->borderColor, T("red"));
    oldFile.bytes.assign(10, 0);
    oldFile.bytes[0] = '2';
    EXPECT_EQ(read.ReadChunk(&oldFile, MakeKind("frmt"), 0, 10), 0);
    EXPECT_STREQ(read.PageFormat()->border, "2");
    EXPECT_STREQ(read.PageFormat()->borderColor, "red");
    EXPECT_EQ(read.ReadChunk(nullptr, MakeKind("icol"), 0, 0), kActionNoFile);
}

TEST(NewRecordBuilderAction, EmptyActionAndRefusedElements) {
    TInsertGroupSpecification builder;
    builder.SetName(T("Empty"));
    std::string text;
    uint16_t status = 1;
    auto back = modeltest::RoundTripXml(builder, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    // These elements are written even when there is nothing to put in them.
    for (const char* element :
         {"<InsertColumns />", "<SaveButtonTitle />", "<ResetButtonTitle />", "<PageFormat "})
        EXPECT_NE(text.find(element), std::string::npos) << element << "\n" << text;
    EXPECT_TRUE(back->IsEqual(&builder));

    // Refused are an action without InsertColumns, a column without InputOptions, and a Ref to an
    // output that the empty Outputs does not contain. The last case is accepted without button
    // titles or a page format, so those may be absent when reading.
    struct {
        const char* inner;
        uint16_t status;
    } cases[] = {
        {"<SaveButtonTitle>Go</SaveButtonTitle>", kActionStructureCorrupt},
        {"<InsertColumns><InsertColumn DataType=\"char\"><ColumnName>a</ColumnName>"
         "</InsertColumn></InsertColumns>",
         kActionStructureCorrupt},
        {"<InsertColumns/><FooterOutput Ref=\"Add.Footer\"/>", kActionStructureCorrupt},
        {"<InsertColumns><InsertColumn DataType=\"char\" PrimaryKey=\"True\"><ColumnName>a"
         "</ColumnName><InputOptions><InputPickList AllowMultiple=\"True\"/></InputOptions>"
         "</InsertColumn></InsertColumns>",
         0},
    };
    for (const auto& c : cases) {
        const std::string file = std::string(
                                     "<ZAF><Actions><NewRecordBuilderAction ID=\"Add\" "
                                     "Sig=\"igrp\">") +
                                 c.inner + "</NewRecordBuilderAction></Actions><Outputs/></ZAF>";
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(file));
        TInsertGroupSpecification read;
        EXPECT_EQ(reader.ReadInto(read, 0), c.status) << c.inner;
        TInsertColumnInfoArray columns;
        read.GetInsertColumns(columns);
        // The columns are looked at only after a successful read; nothing is promised about them
        // after a refusal. The input type comes from the name of the element inside InputOptions.
        if (c.status == 0) {
            ASSERT_EQ(columns.GetCount(), 1u);
            EXPECT_EQ(columns.At(0).inputType, kInputPickList);
        }
    }
}

TEST(NewRecordBuilderAction, SummaryWalkAndComparison) {
    TInsertGroupSpecification builder;
    CText summary;
    builder.GetSummary(summary);
    // The data source is asked for before the tables, so this message hides the one about missing
    // tables until a source is set.
    EXPECT_EQ(Str(summary), "No DataSource!!!");
    builder.SetDataSourceKind(kSourceODBC);
    builder.SetDataSourceName(T("Sales"));
    builder.GetSummary(summary);
    EXPECT_EQ(Str(summary), "No Tables selected!");

    // Without columns the walk offers nothing of its own, not even the header.
    std::vector<std::string> seen;
    int32_t id = 0, index = 0;
    builder.FirstPropertyId(id, index);
    // FirstPropertyId already delivers a pair, so the body runs before the first step. Ids below
    // 5100 come from the shared part and are skipped, and the limit of 50 ends a walk that keeps
    // repeating the builder's own ids.
    do {
        if (id >= 5100)
            seen.push_back(std::to_string(id));
    } while (builder.NextPropertyId(id, index) == 0 && seen.size() < 50);
    EXPECT_TRUE(seen.empty());

    TInsertColumnInfoArray columns;
    // Two spellings of one table: the summary names it once, in the spelling met first.
    columns.Append(Column("Customers", "a", 0));
    columns.Append(Column("customers", "b", 0));
    columns.Append(Column("Orders", "c", 0));
    builder.SetInsertColumns(&columns);
    builder.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Customers; Orders");
    builder.FirstPropertyId(id, index);
    do {
        if (id >= 5100)
            seen.push_back(std::to_string(id) + "," + std::to_string(index));
    } while (builder.NextPropertyId(id, index) == 0 && seen.size() < 50);
    // Id 5100 comes once per column with indexes from 1, and then the three page texts follow once
    // each with index 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"5100,1", "5100,2", "5100,3", "5101,0", "5102,0",
                                              "5103,0"}));
    EXPECT_TRUE(builder.IsValidPropertyId(5100, 3));
    EXPECT_FALSE(builder.IsValidPropertyId(5100, 4));
    EXPECT_EQ(builder.SetPropertyText(T(std::string(150, 'x').c_str()), 5100, 2), -2);
    CText text;
    EXPECT_EQ(builder.GetPropertyText(text, 5100, 2), 0);
    // The 150 characters were cut to 127 and stored.
    EXPECT_EQ(text.GetCharCount(), 127u);
    EXPECT_EQ(builder.GetPropertyText(text, 5100, 4), -2);
    builder.SetPropertyText(T("Done."), 5103, 0);
    builder.GetInsertResponse(text);
    EXPECT_EQ(Str(text), "Done.");

    TInsertGroupSpecification filled;
    Fill(filled);
    std::unique_ptr<TQuerySpecification> copy(filled.Clone(nullptr));
    auto& edited = static_cast<TInsertGroupSpecification&>(*copy);
    EXPECT_TRUE(edited.IsEqual(&filled));
    TFieldValueInfoArray values;
    edited.GetFieldValues(values);
    // The array is edited outside the action and counts only after SetFieldValues puts it back.
    values.At(0).selected = 1;  // not compared
    edited.SetFieldValues(&values);
    EXPECT_TRUE(edited.IsEqual(&filled));
    edited.GetInsertColumns(columns);
    columns.At(2).required = 0;  // not compared
    edited.SetInsertColumns(&columns);
    EXPECT_TRUE(edited.IsEqual(&filled));
    // Item 3 is the check box that Fill ticked. The array still carries the changed "required",
    // which has just been shown not to matter, so the difference comes from this field.
    columns.At(3).checked = 0;
    edited.SetInsertColumns(&columns);
    EXPECT_FALSE(edited.IsEqual(&filled));
    EXPECT_TRUE(filled.IsGroup());
}

}  // namespace
}  // namespace new_record_builder_test
