/*
 * Checks the Search Builder action in its two stored forms, an XML element and a set of tagged
 * binary chunks, and then its summary, comparison, property walk and place in the action tree.
 * Fill builds one action that uses all three pages, and the larger tests write it, read it back
 * and compare the two. ReadBuilder and Pages feed hand-written elements to the reader, while the
 * older chunk layouts are assembled byte by byte. The builder action classes have to be registered
 * before the first test runs, which a global test environment does.
 */
#include "model/search_builder_action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_node.h"
#include "model/action_status.h"
#include "tests/model/action_harness.h"

namespace search_builder_test {
namespace {

using modeltest::Str;
using modeltest::T;

// GoogleTest runs SetUp of a global environment before the first test, so the classes are known by
// the time a reader has to create an action.
class Registration : public ::testing::Environment {
public:
    void SetUp() override { RegisterBuilderActionClasses(); }
};
// Initialising this constant adds the environment before the tests start. GoogleTest takes
// ownership of the object, so it must not be deleted here. The constant exists only to have the
// call made.
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new Registration);

// The owner, data type and length are the same for each column, so tests can rely on them. The
// texts go through CutFieldText because the record fields have a fixed size.
void Identity(TColumnIdentityRec& identity, const char* table, const char* column,
              const char* title) {
    CutFieldText(identity.tableName, T(table));
    CutFieldText(identity.columnName, T(column));
    CutFieldText(identity.tableOwner, T("dbo"));
    CutFieldText(identity.fieldTitle, T(title));
    identity.dataType = MakeKind("char");
    identity.length = 40;
}

// An entry names its column by table and column, not by position. Two search columns on the same
// database column therefore share their entries.
TFieldValueInfoRec Entry(const char* table, const char* column, const char* name, const char* value,
                         uint32_t selected) {
    // The record starts out empty, so a field that isn't set here compares equal between two
    // entries.
    TFieldValueInfoRec entry = EmptyRecord<TFieldValueInfoRec>();
    CutFieldText(entry.tableName, T(table));
    CutFieldText(entry.columnName, T(column));
    CutFieldText(entry.tableOwner, T("dbo"));
    CutFieldText(entry.name, T(name));
    CutFieldText(entry.value, T(value));
    entry.selected = selected;
    return entry;
}

// The column names are fixed as id and ref, and each join carries an extra text, which the chunk
// test looks for after reading. The self-join flag is a parameter of its own and is not worked out
// from the table names.
TJoinCriteriaRec Join(const char* first, const char* second, uint32_t type, uint32_t self) {
    TJoinCriteriaRec join = EmptyRecord<TJoinCriteriaRec>();
    CutFieldText(join.firstTable, T(first));
    CutFieldText(join.firstColumn, T("id"));
    CutFieldText(join.secondTable, T(second));
    CutFieldText(join.secondColumn, T("ref"));
    CutFieldText(join.extraText, T("carried"));
    join.joinType = type;
    join.selfJoin = self;
    return join;
}

// A Search Builder with every page filled: a price range searched on one column twice, list
// fields, sort columns in both orders, joins on both pages, editable and shown details.
void Fill(TSearchGroupSpecification& builder) {
    // The name matters beyond the label: the ids of the written header and footer outputs start
    // with it, as in Find.ListHeader.
    builder.SetName(T("Find"));
    builder.SetDataSourceKind(kSourceODBC);
    builder.SetDataSourceName(T("Sales"));

    CSearchColumnInfoArray search;
    TSearchColumnInfoRec from = EmptyRecord<TSearchColumnInfoRec>();
    Identity(from.identity, "Orders", "price", "From");
    from.userInput = 1;
    from.inputType = kInputDropDownList;
    from.operatorCode = kOperatorGreaterOrEqual;
    search.Append(from);
    // The copy keeps the table, column and input type of the first record. Only the title and
    // operator differ, which gives two search columns on Orders.price sharing one list of entries.
    TSearchColumnInfoRec to = from;
    CutFieldText(to.identity.fieldTitle, T("To"));
    to.operatorCode = kOperatorLessOrEqual;
    search.Append(to);
    TSearchColumnInfoRec name = EmptyRecord<TSearchColumnInfoRec>();
    Identity(name.identity, "Customers", "name", "Name");
    name.userInput = 1;
    name.inputType = kInputTextBox;
    name.width = 20;
    // 300 is 0x012C and needs two bytes, so a length cut to one byte would come back as 44 and be
    // noticed.
    name.maxLength = 300;
    name.height = 1;
    name.required = 1;
    name.password = 1;
    CutFieldText(name.defaultValue, T("Smith"));
    name.operatorCode = 1;  // an older record's 'iseq'
    search.Append(name);
    TSearchColumnInfoRec fixed = EmptyRecord<TSearchColumnInfoRec>();
    Identity(fixed.identity, "Orders", "status", "Status");
    fixed.userInput = 0;
    // Counts because the user types nothing into this column; the value is an SQL expression, and
    // its quotes are part of the text.
    fixed.fixedKind = kFixedSQLExpression;
    CutFieldText(fixed.fixedValue, T("'open'"));
    fixed.operatorCode = MakeKind("nemp");
    search.Append(fixed);
    builder.SetSearchColumns(&search);
    CFieldValueInfoArray searchValues;
    // These belong to both price columns. The entries differ in their selected flag, which the
    // comparison test shows to be ignored by IsEqual.
    searchValues.Append(Entry("Orders", "price", "Cheap", "10", 1));
    searchValues.Append(Entry("Orders", "price", "Dear", "1000", 0));
    builder.SetSearchFieldValues(&searchValues);

    CListColumnInfoArray list;
    TListColumnInfoRec amount = EmptyRecord<TListColumnInfoRec>();
    Identity(amount.identity, "Orders", "amount", "Amount");
    amount.displayKind = kDisplayNormal;
    amount.format = kFormatCurrencyWithCommas;
    // The decimals field is shorter than the name fields, keeping 31 characters instead of 127, so
    // its own size has to be passed.
    CutFieldText(amount.decimals, T("2"), kDecimalsFieldSize);
    amount.lineBreaks = 1;
    list.Append(amount);
    TListColumnInfoRec picture = EmptyRecord<TListColumnInfoRec>();
    Identity(picture.identity, "Items", "photo", "Photo");
    picture.displayKind = kDisplayImageFile;
    CutFieldText(picture.imagePath, T("/img/"));
    list.Append(picture);
    builder.SetListColumns(&list);

    CSortColumnInfoArray sorts;
    TSortColumnInfoRec up = EmptyRecord<TSortColumnInfoRec>();
    CutFieldText(up.tableName, T("Orders"));
    CutFieldText(up.columnName, T("date"));
    up.ascending = kSortAscending;
    sorts.Append(up);
    // Copied from the ascending record, so table and remaining fields match and only the column
    // and direction differ.
    TSortColumnInfoRec down = up;
    CutFieldText(down.columnName, T("amount"));
    down.ascending = kSortDescending;
    sorts.Append(down);
    builder.SetSortColumns(&sorts);

    builder.ListJoinsArray()->Append(Join("Orders", "Orders", kJoinLeftOuter, 1));
    // The flag is set although the two tables differ. A reader that worked it out from the names
    // would lose it here.
    builder.DetailJoinsArray()->Append(Join("Orders", "Items", kJoinRightOuter, 1));

    CDetailColumnInfoArray details;
    TDetailColumnInfoRec kind = EmptyRecord<TDetailColumnInfoRec>();
    Identity(kind.identity, "Orders", "kind", "Kind");
    kind.identity.primaryKey = 1;
    kind.editable = 1;
    kind.inputType = kInputPickList;
    kind.allowMultiple = 1;
    details.Append(kind);
    // Editable stays 0, so this column is shown through its display settings, whereas the column
    // above is edited through its input settings.
    TDetailColumnInfoRec note = EmptyRecord<TDetailColumnInfoRec>();
    Identity(note.identity, "Orders", "note", "Note");
    note.displayKind = kDisplayHTML;
    note.lineBreaks = 1;
    details.Append(note);
    builder.SetDetailColumns(&details);
    CFieldValueInfoArray detailValues;
    detailValues.Append(Entry("Orders", "kind", "Retail", "R", 0));
    builder.SetDetailFieldValues(&detailValues);

    builder.SetSearchHeader(T("<h1>Search</h1>"));
    builder.SetSearchFooter(T("<hr>"));
    builder.SetNoResults(T("Nothing found."));
    builder.SetListHeader(T("<h1>Found</h1>"));
    builder.SetListFooter(T("<hr>"));
    builder.SetDetailsHeader(T("<h1>Order</h1>"));
    builder.SetDetailsFooter(T("<hr>"));
    builder.SetDeleteResponse(T("Deleted."));
    builder.SetUpdateResponse(T("Saved."));
    builder.SetMaxRows(T("25"));
    builder.SetMultiPage(1);
    builder.SetAllowDelete(1);
    builder.SetDeleteTable(T("Orders"));
    builder.SetFindButtonTitle(T("Find"));
    builder.SetSearchResetButtonTitle(T("Clear"));
    builder.SetSaveButtonTitle(T("Save"));
    builder.SetDetailsResetButtonTitle(T("Reset"));
    builder.SetDeleteButtonTitle(T("Delete"));
    // The page formats are changed in place through the pointers the builder hands out, unlike the
    // column arrays, which are built first and then set.
    CutFieldText(builder.SearchPageFormat()->border, T("1"));
    CutFieldText(builder.ListPageFormat()->backgroundColor, T("#EEEEEE"));
    CutFieldText(builder.DetailsPageFormat()->cellPadding, T("4"));
}

TEST(SearchBuilderAction, RoundTripsItsElement) {
    TSearchGroupSpecification builder;
    Fill(builder);
    // A successful read gives 0, so the status starts at 1 to show that it was really written.
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(builder, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    auto* read = dynamic_cast<TSearchGroupSpecification*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEqual(&builder)) << text;

    // A header text is not stored inside the action element. The element holds a reference, and
    // the text stands in an Output with the same id, made of the action's name and the part's
    // name.
    EXPECT_NE(text.find("<HeaderOutput Ref=\"Find.ListHeader\""), std::string::npos);
    EXPECT_NE(text.find("<Output ID=\"Find.ListHeader\" Type=\"HTML\">"), std::string::npos);
    // The older operator number 1 is written by its current code, so it reads back as
    // kOperatorEqual at index 2 below.
    EXPECT_NE(text.find("Operator=\"iseq\""), std::string::npos);
    EXPECT_NE(text.find("<DeleteFromTable>Orders</DeleteFromTable>"), std::string::npos);

    // A descending sort column stays descending.
    CSortColumnInfoArray sorts;
    read->GetSortColumns(sorts);
    ASSERT_EQ(sorts.GetCount(), 2u);
    EXPECT_TRUE(IsAscendingSort(sorts.At(0).ascending));
    EXPECT_FALSE(IsAscendingSort(sorts.At(1).ascending));
    // The entries of the column searched twice are written once and do not double.
    CFieldValueInfoArray values;
    read->GetSearchFieldValues(values);
    EXPECT_EQ(values.GetCount(), 2u);
    // A second pass over the action already read shows that the entries don't grow with each save.
    // Two price columns that each added their own copy would give 4 entries here.
    auto again = modeltest::RoundTripXml(*read, &status);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsEqual(&builder));
    // The array still holds the two entries from before. A count of 2 afterwards shows that the
    // getter replaces the contents and doesn't append.
    static_cast<TSearchGroupSpecification&>(*again).GetSearchFieldValues(values);
    EXPECT_EQ(values.GetCount(), 2u);

    CSearchColumnInfoArray search;
    read->GetSearchColumns(search);
    ASSERT_EQ(search.GetCount(), 4u);
    EXPECT_EQ(search.At(2).operatorCode, kOperatorEqual);
    EXPECT_EQ(search.At(2).maxLength, 300u);
    EXPECT_EQ(search.At(3).fixedKind, kFixedSQLExpression);
    EXPECT_STREQ(search.At(3).fixedValue, "'open'");
    CDetailColumnInfoArray details;
    read->GetDetailColumns(details);
    ASSERT_EQ(details.GetCount(), 2u);
    EXPECT_EQ(details.At(0).editable, 1u);
    EXPECT_EQ(details.At(0).allowMultiple, 1u);
    EXPECT_EQ(details.At(1).editable, 0u);
    EXPECT_EQ(read->DetailJoinsArray()->At(0).selfJoin, 1u);
    CText maxRows;
    read->GetMaxRows(maxRows);
    EXPECT_EQ(Str(maxRows), "25");
}

TEST(SearchBuilderAction, RoundTripsItsChunks) {
    TSearchGroupSpecification builder;
    Fill(builder);
    modeltest::MemoryChunkFile file;
    TActionRecordHeader header;
    // The header receives the place of the section map, which the checks below need for finding a
    // chunk in the file.
    ASSERT_EQ(modeltest::WriteRecordFile(builder, file, &header), 0);
    // The first chunk is the list-page joins, 646 bytes per item.
    EXPECT_EQ(file.WordAt(header.mapOffset + 4), MakeKind("join"));
    // A map entry is three words: tag, offset and length, starting 4 bytes into the map. The
    // length is the count word plus one join, 4 + 646 = 650.
    EXPECT_EQ(file.WordAt(header.mapOffset + 12), 4u + 646u);
    // Skips the count word at the start of the chunk, so the address is that of the first item.
    const uint32_t item = file.WordAt(header.mapOffset + 8) + 4;
    // The join code follows four name fields of 128 bytes, 4 x 128 = 512. A left outer join is
    // stored as these four characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[item + 512]), 4), " *= ");

    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    EXPECT_EQ(status, 0);
    auto& read = static_cast<TSearchGroupSpecification&>(*back);
    EXPECT_TRUE(read.IsEqual(&builder));
    // Both pages keep the self-join flag and the text only chunks carry.
    EXPECT_EQ(read.ListJoinsArray()->At(0).selfJoin, 1u);
    EXPECT_EQ(read.DetailJoinsArray()->At(0).selfJoin, 1u);
    EXPECT_STREQ(read.ListJoinsArray()->At(0).extraText, "carried");
    CSortColumnInfoArray sorts;
    read.GetSortColumns(sorts);
    EXPECT_EQ(sorts.At(1).ascending, kSortDescending);
    CSearchColumnInfoArray search;
    read.GetSearchColumns(search);
    EXPECT_EQ(search.At(2).maxLength, 300u);
    // The page formats are compared as raw memory over 640 bytes, so bytes behind the end of a
    // text have to come through as well.
    EXPECT_EQ(std::memcmp(read.ListPageFormat(), builder.ListPageFormat(), 640), 0);

    // A missing file gives a different status on each side: reading reports that there is no file,
    // writing that the file failed.
    EXPECT_EQ(read.ReadChunk(nullptr, MakeKind("scit"), 0, 0), kActionNoFile);
    uint32_t offset = 0;
    TSectionMap map;
    EXPECT_EQ(read.WriteChunks(nullptr, offset, &map), kActionFileFailed);
    modeltest::MemoryChunkFile failing;
    // The file refuses to go on after three writes, so the failure comes in the middle of the
    // record and has to be passed up to the caller.
    failing.failAfterWrites = 3;
    EXPECT_NE(modeltest::WriteRecordFile(builder, failing), 0);
}

TEST(SearchBuilderAction, EmptyActionWritesEmptyPages) {
    TSearchGroupSpecification builder;
    builder.SetName(T("Empty"));
    EXPECT_EQ(builder.GetKind(), kKindSearchBuilder);
    std::string text;
    uint16_t status = 1;
    auto back = modeltest::RoundTripXml(builder, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    // These parts are written even when empty. The reader refuses an element without its page
    // elements, so leaving them out could make an empty action unreadable.
    for (const char* element :
         {"<SearchPageColumns />", "<ListPageColumns />", "<DetailsPageColumns />",
          "<FindButtonTitle />", "MaxRows=\"\" MultiPage=\"False\""}) {
        EXPECT_NE(text.find(element), std::string::npos) << element << "\n" << text;
    }
    // These, by contrast, appear only when they hold something. No output is written either, as
    // all headers and footers are empty.
    for (const char* element : {"OrderColumns", "JoinCriteria", "DeleteFromTable", "<Output "})
        EXPECT_EQ(text.find(element), std::string::npos) << element;
    EXPECT_TRUE(back->IsEqual(&builder));

    modeltest::MemoryChunkFile file;
    TActionRecordHeader header;
    ASSERT_EQ(modeltest::WriteRecordFile(builder, file, &header), 0);
    std::vector<std::string> tags;
    // Entry i begins 12 x i bytes after the first, so for i = 2 the tag is at mapOffset + 28.
    // Empty arrays still get their chunk, and the order of the tags is fixed.
    for (uint32_t i = 0; i < header.sectionCount; ++i)
        tags.push_back(KindToString(file.WordAt(header.mapOffset + 4 + 12 * i)));
    EXPECT_EQ(tags, (std::vector<std::string>{"join", "dltj", "scit", "sfvt", "lcit", "lsrt",
                                              "dcit", "dfvt", "spgf", "lpgf", "dpgf", "mpgs",
                                              "adel", "htyp", "push", "expd"}));
}

// Reads into a builder that already exists, not one the reader creates, so a test can tell which
// members a refused element has touched.
std::unique_ptr<TSearchGroupSpecification> ReadBuilder(const std::string& pages, uint16_t* status) {
    const std::string text =
        "<ZAF Version=\"0x02000002\"><Actions><SearchBuilderAction ID=\"F\" Sig=\"sgrp\">" + pages +
        "</SearchBuilderAction></Actions><DataSources/><Outputs/></ZAF>";
    modeltest::XmlFileReader reader;
    EXPECT_TRUE(reader.Parse(text)) << text;
    auto builder = std::make_unique<TSearchGroupSpecification>();
    // A marker that survives only if the reader never reaches MaxRows.
    builder->SetMaxRows(T("unchanged"));
    *status = reader.ReadInto(*builder, 0);
    // Returned after a refusal too; the status alone tells whether the pages were accepted.
    return builder;
}

// The children shared by the page columns in these tests. TableOwner is present but empty, which
// is accepted.
const char* const kColumn =
    "<ColumnName>c</ColumnName><TableName>t</TableName><TableOwner/><FieldTitle>T</FieldTitle>";

// Gives the smallest set of pages the reader accepts; with three empty arguments the status is 0.
// The list argument goes behind the empty ListPageColumns, which makes it the place for
// OrderColumns and not for list columns.
std::string Pages(const std::string& search, const std::string& list, const std::string& details) {
    return "<SearchPageInfo><SearchPageColumns>" + search +
           "</SearchPageColumns></SearchPageInfo><ListPageInfo MaxRows=\"10\"><ListPageColumns/>" +
           list + "</ListPageInfo><DetailsPageInfo><DetailsPageColumns>" + details +
           "</DetailsPageColumns></DetailsPageInfo>";
}

TEST(SearchBuilderAction, ReadsPagesByTheRulesOfItsElement) {
    uint16_t status = 0;
    // DetailsPageInfo is missing. MaxRows comes earlier in the text and is well formed, yet it
    // must not be taken over.
    auto builder = ReadBuilder(
        "<SearchPageInfo><SearchPageColumns/></SearchPageInfo>"
        "<ListPageInfo MaxRows=\"10\"><ListPageColumns/></ListPageInfo>",
        &status);
    EXPECT_EQ(status, kActionStructureCorrupt);
    CText maxRows;
    builder->GetMaxRows(maxRows);
    EXPECT_EQ(Str(maxRows), "unchanged");  // refused before any member changed

    const std::string column = kColumn;
    // A details column is either shown or edited. Display options win when both are given, input
    // options make it editable, and having neither is refused. Fixed input has no setting of its
    // own here and becomes a text box. In the last case a DisplayNormal without attributes isn't
    // accepted, so the input options are used.
    struct {
        const char* what;
        std::string details;
        uint16_t status;
        uint32_t editable;
        uint32_t inputType;
    } details[] = {
        {"both",
         "<DetailsPageColumn DataType=\"char\">" + column +
             "<DisplayOptions><DisplayURL/></DisplayOptions><InputOptions><InputCheckBox/>"
             "</InputOptions></DetailsPageColumn>",
         0, 0, 0},
        {"neither", "<DetailsPageColumn DataType=\"char\">" + column + "</DetailsPageColumn>",
         kActionStructureCorrupt, 0, 0},
        {"fixed",
         "<DetailsPageColumn DataType=\"char\">" + column +
             "<InputOptions><InputFixed><CurrentDate/></InputFixed></InputOptions>"
             "</DetailsPageColumn>",
         0, 1, kInputTextBox},
        {"bad display falls back",
         "<DetailsPageColumn DataType=\"char\">" + column +
             "<DisplayOptions><DisplayNormal/></DisplayOptions>"
             "<InputOptions><InputRadioCluster/></InputOptions>"
             "</DetailsPageColumn>",
         0, 1, kInputRadioButtons},
    };
    for (const auto& c : details) {
        auto read = ReadBuilder(Pages("", "", c.details), &status);
        EXPECT_EQ(status, c.status) << c.what;
        // A refused element leaves no column to look at.
        if (c.status != 0)
            continue;
        CDetailColumnInfoArray columns;
        read->GetDetailColumns(columns);
        ASSERT_EQ(columns.GetCount(), 1u) << c.what;
        EXPECT_EQ(columns.At(0).editable, c.editable) << c.what;
        EXPECT_EQ(columns.At(0).inputType, c.inputType) << c.what;
        // Only the first case ends as a shown column. An editable column has display kind 0, even
        // where the element also held display options.
        EXPECT_EQ(columns.At(0).displayKind, c.editable != 0 ? 0u : kDisplayURL) << c.what;
    }

    // Without `Operator` the operator is 0; an empty `DeleteFromTable` allows no delete.
    auto read =
        ReadBuilder(Pages("<SearchPageColumn DataType=\"char\">" + column +
                              "<InputOptions><InputText/></InputOptions></SearchPageColumn>",
                          "", "") +
                        "",
                    &status);
    EXPECT_EQ(status, 0);
    CSearchColumnInfoArray search;
    read->GetSearchColumns(search);
    ASSERT_EQ(search.GetCount(), 1u);
    EXPECT_EQ(search.At(0).operatorCode, 0u);
    EXPECT_EQ(read->GetAllowDelete(), 0u);

    // Only "True" gives ascending order; a missing attribute means descending, just like "False".
    // A sort column without a column name is refused, even with a table name.
    struct {
        const char* order;
        uint16_t status;
        uint32_t ascending;
    } orders[] = {
        {"<OrderColumn Ascending=\"True\"><ColumnName>a</ColumnName></OrderColumn>", 0,
         kSortAscending},
        {"<OrderColumn><ColumnName>a</ColumnName></OrderColumn>", 0, kSortDescending},
        {"<OrderColumn Ascending=\"False\"><ColumnName>a</ColumnName></OrderColumn>", 0,
         kSortDescending},
        {"<OrderColumn Ascending=\"True\"><TableName>t</TableName></OrderColumn>",
         kActionStructureCorrupt, 0},
    };
    for (const auto& c : orders) {
        auto sorted = ReadBuilder(
            Pages("", std::string("<OrderColumns>") + c.order + "</OrderColumns>", ""), &status);
        EXPECT_EQ(status, c.status) << c.order;
        CSortColumnInfoArray sorts;
        sorted->GetSortColumns(sorts);
        if (c.status == 0) {
            ASSERT_EQ(sorts.GetCount(), 1u);
            EXPECT_EQ(sorts.At(0).ascending, c.ascending) << c.order;
        }
    }

    // Decimals longer than the field keep their first 31 characters.
    auto decimals =
        ReadBuilder(Pages("", "",
                          "<DetailsPageColumn DataType=\"num \">" + column +
                              "<DisplayOptions><DisplayNormal Format=\"Number\" Decimals=\"" +
                              std::string(40, '9') + "\"/></DisplayOptions></DetailsPageColumn>"),
                    &status);
    EXPECT_EQ(status, 0);
    CDetailColumnInfoArray columns;
    decimals->GetDetailColumns(columns);
    EXPECT_EQ(std::string(columns.At(0).decimals), std::string(31, '9'));

    ReadBuilder(Pages("", "", "") + "", &status);
    EXPECT_EQ(status, 0);
    // The header refers to an Output, but the file text from ReadBuilder has an empty Outputs. The
    // pages alone would be accepted, as the check before shows, so the refusal comes from the
    // reference.
    std::string missingOutput = Pages("", "", "");
    missingOutput.insert(missingOutput.find("</SearchPageInfo>"),
                         "<HeaderOutput Ref=\"F.SearchHeader\"/>");
    ReadBuilder(missingOutput, &status);
    EXPECT_EQ(status, kActionStructureCorrupt);
}

// The summary names the first thing missing: the data source, then the tables. Once both exist it
// lists the tables of the search, list and details pages in that order, joined by "; ".
TEST(SearchBuilderAction, SummaryNamesTheTablesOnce) {
    TSearchGroupSpecification builder;
    CText summary;
    builder.GetSummary(summary);
    EXPECT_EQ(Str(summary), "No DataSource!!!");
    builder.SetDataSourceKind(kSourceODBC);
    builder.SetDataSourceName(T("Sales"));
    builder.GetSummary(summary);
    EXPECT_EQ(Str(summary), "No Tables selected!");

    CSearchColumnInfoArray search;
    TSearchColumnInfoRec orders = EmptyRecord<TSearchColumnInfoRec>();
    Identity(orders.identity, "Orders", "id", "Id");
    search.Append(orders);
    builder.SetSearchColumns(&search);
    CListColumnInfoArray list;
    TListColumnInfoRec lower = EmptyRecord<TListColumnInfoRec>();
    // Differs from Orders only in case and so adds no second name to the summary.
    Identity(lower.identity, "orders", "id", "Id");
    list.Append(lower);
    builder.SetListColumns(&list);
    CDetailColumnInfoArray details;
    TDetailColumnInfoRec items = EmptyRecord<TDetailColumnInfoRec>();
    // The quotes are taken off, which makes the summary show Items.
    Identity(items.identity, "\"Items\"", "id", "Id");
    details.Append(items);
    builder.SetDetailColumns(&details);
    builder.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Orders; Items");
    builder.SetSearchColumns(nullptr);  // ignored
    builder.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Orders; Items");
}

TEST(SearchBuilderAction, ComparesWhatThePagesShow) {
    TSearchGroupSpecification builder;
    Fill(builder);
    // Each edit is marked with whether the action still counts as equal afterwards. Differences
    // that leave the pages the same are ignored; those a user could see or that change behaviour
    // are not.
    struct {
        const char* what;
        bool equal;
        std::function<void(TSearchGroupSpecification&)> edit;
    } cases[] = {
        {"selected flag of an entry", true,
         [](auto& b) {
             CFieldValueInfoArray values;
             b.GetSearchFieldValues(values);
             values.At(0).selected = 0;
             b.SetSearchFieldValues(&values);
         }},
        {"operator 1 against iseq", true,
         [](auto& b) {
             CSearchColumnInfoArray search;
             b.GetSearchColumns(search);
             search.At(2).operatorCode = kOperatorEqual;
             b.SetSearchColumns(&search);
         }},
        {"ascending 0 against 1", true,
         [](auto& b) {
             CSortColumnInfoArray sorts;
             b.GetSortColumns(sorts);
             sorts.At(0).ascending = 0;
             b.SetSortColumns(&sorts);
         }},
        {"an unused setting of a drop-down", true,
         [](auto& b) {
             CSearchColumnInfoArray search;
             b.GetSearchColumns(search);
             // Column 0 is a drop-down list, for which the width has no meaning. Column 2 is a
             // text box, so changing its password setting further down does count.
             search.At(0).width = 99;
             b.SetSearchColumns(&search);
         }},
        {"ascending against descending", false,
         [](auto& b) {
             CSortColumnInfoArray sorts;
             b.GetSortColumns(sorts);
             sorts.At(1).ascending = kSortAscending;
             b.SetSortColumns(&sorts);
         }},
        {"details join", false, [](auto& b) { b.DetailJoinsArray()->At(0).selfJoin = 0; }},
        {"list decimals", false,
         [](auto& b) {
             CListColumnInfoArray list;
             b.GetListColumns(list);
             CutFieldText(list.At(0).decimals, T("3"), kDecimalsFieldSize);
             b.SetListColumns(&list);
         }},
        {"text box password", false,
         [](auto& b) {
             CSearchColumnInfoArray search;
             b.GetSearchColumns(search);
             search.At(2).password = 0;
             b.SetSearchColumns(&search);
         }},
        {"page format", false,
         [](auto& b) { CutFieldText(b.DetailsPageFormat()->cellPadding, T("5")); }},
        {"delete button", false, [](auto& b) { b.SetDeleteButtonTitle(T("Remove")); }},
        {"multi page", false, [](auto& b) { b.SetMultiPage(0); }},
        {"data source", false, [](auto& b) { b.SetDataSourceName(T("Other")); }},
    };
    for (const auto& c : cases) {
        // Each case edits a new clone, so edits don't add up. The check before the edit makes sure
        // that a difference comes from the edit and not from Clone.
        std::unique_ptr<TQuerySpecification> copy(builder.Clone(nullptr));
        auto& edited = static_cast<TSearchGroupSpecification&>(*copy);
        ASSERT_TRUE(edited.IsEqual(&builder));
        c.edit(edited);
        EXPECT_EQ(edited.IsEqual(&builder), c.equal) << c.what;
    }
}

// Lists the properties as "id,index" in walk order. Ids below 5000 are passed over, since they
// don't belong to the pages. NextPropertyId returns 0 as long as there is another property, and
// the limit of 200 ends a walk that would otherwise not stop.
std::vector<std::string> Walk(TQuerySpecification& spec) {
    std::vector<std::string> seen;
    int32_t id = 0, index = 0;
    spec.FirstPropertyId(id, index);
    do {
        if (id >= 5000)
            seen.push_back(std::to_string(id) + "," + std::to_string(index));
    } while (spec.NextPropertyId(id, index) == 0 && seen.size() < 200);
    return seen;
}

TEST(SearchBuilderAction, PropertyWalkOverPagesAndColumns) {
    TSearchGroupSpecification empty;
    // Without columns only the page properties remain, each with index 0. The ids missing here,
    // such as 5003 and 5013, belong to single columns.
    EXPECT_EQ(Walk(empty),
              (std::vector<std::string>{"5000,0", "5001,0", "5002,0", "5010,0", "5011,0", "5012,0",
                                        "5016,0", "5020,0", "5021,0", "5022,0", "5023,0"}));
    TSearchGroupSpecification builder;
    Fill(builder);
    CSearchColumnInfoArray search;
    builder.GetSearchColumns(search);
    // The higher index goes first; removing 2 first would move the last record down and leave
    // index 3 outside the array.
    search.RemoveAt(3);
    search.RemoveAt(2);
    builder.SetSearchColumns(&search);
    CListColumnInfoArray list;
    builder.GetListColumns(list);
    list.RemoveAt(1);
    builder.SetListColumns(&list);
    CDetailColumnInfoArray details;
    builder.GetDetailColumns(details);
    details.RemoveAt(1);
    builder.SetDetailColumns(&details);
    // Column properties count from 1, so the two search columns give 5003,1 and 5003,2. The walk
    // stays on the columns of one page before going on to the next page.
    EXPECT_EQ(Walk(builder),
              (std::vector<std::string>{"5000,0", "5001,0", "5002,0", "5003,1", "5003,2", "5010,0",
                                        "5011,0", "5012,0", "5013,1", "5014,1", "5015,1", "5016,0",
                                        "5020,0", "5021,0", "5022,0", "5023,0", "5024,1", "5025,1",
                                        "5026,1"}));
    EXPECT_TRUE(builder.IsValidPropertyId(5003, 2));
    EXPECT_FALSE(builder.IsValidPropertyId(5003, 3));
    // Ids below 5000 are valid as well, although Walk leaves them out.
    EXPECT_TRUE(builder.IsValidPropertyId(21, 0));
    EXPECT_FALSE(builder.IsValidPropertyId(5004, 0));
    CText text("kept");
    // There are two search columns, so index 3 doesn't exist. The call returns -2 and leaves the
    // caller's text alone.
    EXPECT_EQ(builder.GetPropertyText(text, 5003, 3), -2);
    EXPECT_EQ(Str(text), "kept");
    EXPECT_EQ(builder.GetPropertyText(text, 5003, 2), 0);
    EXPECT_EQ(Str(text), "To");
    EXPECT_EQ(builder.GetPropertyText(text, 5012, 0), 0);
    EXPECT_TRUE(text.IsEmpty());
    // Here -2 doesn't mean that nothing changed: the text is too long for the field, and its first
    // 31 characters are stored all the same. A caller must not take the result as a refusal.
    EXPECT_EQ(builder.SetPropertyText(T(std::string(40, '7').c_str()), 5015, 1), -2);
    EXPECT_EQ(builder.GetPropertyText(text, 5015, 1), 0);
    EXPECT_EQ(Str(text), std::string(31, '7'));
    builder.SetPropertyText(T(std::string(200, 't').c_str()), 5024, 1);
    builder.GetPropertyText(text, 5024, 1);
    // A title field keeps 127 of the 200 characters, the same limit as the other fields of the
    // record's identity.
    EXPECT_EQ(text.GetCharCount(), 127u);
    builder.SetPropertyText(T("New header"), 5020, 0);
    builder.GetDetailsHeader(text);
    EXPECT_EQ(Str(text), "New header");
    EXPECT_EQ(builder.SetPropertyText(T("x"), 5013, 9), -2);

    // Find and replace reaches the pages' texts.
    modeltest::SubstringSearchEngine engine("<hr>", "<hr/>");
    builder.SetSearchEngine(&engine);
    CActionMatch match;
    // The search starts at the beginning and stops at the first property holding <hr>. Fill puts
    // that text into the footers of all three pages.
    ASSERT_EQ(builder.FindInProperties(match, 0, 0, 0), 0);
    EXPECT_EQ(match.GetPropertyId(), 5001);
    builder.ReplaceInProperties(match);
    // The engine is a local object declared after the builder and so is destroyed before it. The
    // builder is detached from it first.
    builder.ClearSearchEngine();
    builder.GetListFooter(text);
    EXPECT_EQ(Str(text), "<hr/>");
}

// Older record layouts, as item bytes in a chunk.
TEST(SearchBuilderAction, ReadsOlderRecordLayouts) {
    // Builds a chunk as it lies in a file: a big-endian count followed by items of fixed size.
    struct Chunk {
        std::vector<uint8_t> bytes;
        void Word(uint32_t value) {
            bytes.resize(bytes.size() + 4);
            PutBigEndian32(bytes.data() + bytes.size() - 4, value);
        }
        // The item starts out as zeros, so a test writes only the bytes it cares about. The
        // pointer is into the vector and goes stale with the next Word or Item call, which is why
        // each item is filled before another is added.
        uint8_t* Item(uint32_t size) {
            bytes.resize(bytes.size() + size, 0);
            return bytes.data() + bytes.size() - size;
        }
    };
    TSearchGroupSpecification builder;

    // A details column of 984 bytes: password and required are 0.
    Chunk details;
    details.Word(1);
    // The size of the item tells the reader which layout it has. Fields an older layout lacks must
    // come out as 0, not as bytes of the next item.
    uint8_t* detail = details.Item(984);
    std::memcpy(detail, "name", 4);
    PutBigEndian32(detail + 128, MakeKind("char"));
    PutBigEndian32(detail + 524, 1);  // editable
    PutBigEndian32(detail + 528, kInputCheckBox);
    // Unlike the words around it, this number isn't big-endian. With 12 in the first byte, a
    // big-endian read would give 0x0C000000.
    detail[540] = 12;  // max length, least significant byte first
    modeltest::MemoryChunkFile file;
    file.bytes = details.bytes;
    // The chunk fills the whole file, so it starts at offset 0 and its size is that of the file.
    EXPECT_EQ(builder.ReadChunk(&file, MakeKind("dcit"), 0, uint32_t(file.bytes.size())), 0);

    // Search columns of 952 bytes, with older operator numbers stored either way.
    Chunk search;
    search.Word(2);
    uint8_t* first = search.Item(952);
    std::memcpy(first, "price", 5);
    // Only the first of the four bytes is set, so read as big-endian the word would be 0x05000000.
    // The reader has to recognise the number in both byte orders, as the second item stores 6 the
    // other way round.
    first[944] = 5;  // 'gteq', as older writers left it
    uint8_t* second = search.Item(952);
    std::memcpy(second, "price", 5);
    PutBigEndian32(second + 944, 6);  // 'lteq', big-endian
    file.bytes = search.bytes;
    EXPECT_EQ(builder.ReadChunk(&file, MakeKind("scit"), 0, uint32_t(file.bytes.size())), 0);

    // A list-page join of 646 bytes as older writers stored it: the flag's bytes are zero.
    Chunk joins;
    joins.Word(1);
    uint8_t* join = joins.Item(646);
    std::memcpy(join, "a", 1);
    // An equality code in the place of the join code, which reads as kJoinEqual.
    std::memcpy(join + 512, "iseq", 4);
    file.bytes = joins.bytes;
    EXPECT_EQ(builder.ReadChunk(&file, MakeKind("join"), 0, uint32_t(file.bytes.size())), 0);

    CDetailColumnInfoArray readDetails;
    builder.GetDetailColumns(readDetails);
    ASSERT_EQ(readDetails.GetCount(), 1u);
    EXPECT_STREQ(readDetails.At(0).identity.columnName, "name");
    EXPECT_EQ(readDetails.At(0).identity.dataType, MakeKind("char"));
    EXPECT_EQ(readDetails.At(0).editable, 1u);
    EXPECT_EQ(readDetails.At(0).inputType, kInputCheckBox);
    EXPECT_EQ(readDetails.At(0).maxLength, 12u);
    EXPECT_EQ(readDetails.At(0).password, 0u);
    EXPECT_EQ(readDetails.At(0).required, 0u);
    CSearchColumnInfoArray readSearch;
    builder.GetSearchColumns(readSearch);
    ASSERT_EQ(readSearch.GetCount(), 2u);
    EXPECT_EQ(readSearch.At(0).operatorCode, kOperatorGreaterOrEqual);
    EXPECT_EQ(readSearch.At(1).operatorCode, kOperatorLessOrEqual);
    // The older search layout has no password setting either, so it reads as 0.
    EXPECT_EQ(readSearch.At(1).password, 0u);
    ASSERT_EQ(builder.ListJoinsArray()->GetCount(), 1u);
    EXPECT_EQ(builder.ListJoinsArray()->At(0).joinType, kJoinEqual);
    EXPECT_EQ(builder.ListJoinsArray()->At(0).selfJoin, 0u);

    // A page-format chunk of 100 bytes changes only the first 100 bytes.
    CutFieldText(builder.SearchPageFormat()->cellSpacing, T("9"));
    // The 100 bytes fall within the border field: 99 letters and the ending zero. The cell spacing
    // set above lies further on and must keep its 9, so a short chunk may not clear the rest of
    // the format.
    file.bytes.assign(100, 'b');
    file.bytes[99] = 0;
    EXPECT_EQ(builder.ReadChunk(&file, MakeKind("spgf"), 0, 100), 0);
    EXPECT_EQ(std::string(builder.SearchPageFormat()->border), std::string(99, 'b'));
    EXPECT_STREQ(builder.SearchPageFormat()->cellSpacing, "9");

    // An array chunk whose count the chunk cannot hold adds nothing.
    Chunk damaged;
    // The count claims 20 items, but only 10 bytes follow. The count has to be checked against the
    // chunk's size before any item is added.
    damaged.Word(20);
    damaged.Item(10);
    file.bytes = damaged.bytes;
    EXPECT_NE(builder.ReadChunk(&file, MakeKind("lsrt"), 0, uint32_t(file.bytes.size())), 0);
    CSortColumnInfoArray sorts;
    builder.GetSortColumns(sorts);
    EXPECT_EQ(sorts.GetCount(), 0u);
}

// The builder is a group in the tree, neither a container nor a loop, and it has no query
// generator of its own. Its structure is valid only with a container beneath it.
TEST(SearchBuilderAction, GroupInTheActionTree) {
    TSearchGroupSpecification builder;
    EXPECT_TRUE(builder.IsGroup());
    EXPECT_FALSE(builder.IsContainer());
    EXPECT_FALSE(builder.IsLoop());
    EXPECT_EQ(builder.CreateQueryGenerator(nullptr, nullptr), nullptr);

    // A minimal action whose single difference is that it calls itself a container, which is what
    // ValidateStructure looks for.
    struct Container : TQuerySpecification {
        bool IsContainer() override { return true; }
    } container;
    TActionNode parent;
    TActionNode node(&builder);
    // The builder has to know its node, since ValidateStructure and Execute work from its children
    // and parent in the tree.
    builder.SetTreeNode(&node);
    TActionNode::InsertChildAt(&node, &parent, 0);
    EXPECT_FALSE(builder.ValidateStructure(nullptr));
    TActionNode child(&container);
    TActionNode::InsertChildAt(&child, &node, 0);
    EXPECT_TRUE(builder.ValidateStructure(nullptr));
    // The first argument is the node that control comes from. Coming from the parent it goes down
    // to the first child, and coming back from that child it returns to the parent, so the
    // children are run through once.
    EXPECT_EQ(builder.Execute(&parent, nullptr, nullptr, nullptr, nullptr), &child);
    EXPECT_EQ(builder.Execute(&child, nullptr, nullptr, nullptr, nullptr), &parent);
    // The nodes are local objects, so they are taken out of the tree, innermost first, before they
    // go out of scope.
    TActionNode::Unlink(&child);
    TActionNode::Unlink(&node);

    TSearchGroupSpecification filled;
    Fill(filled);
    TSearchGroupSpecification target;
    // Given a target, Clone fills it and returns the same pointer. Given null, as in the
    // comparison test, it returns a new action that the caller owns.
    EXPECT_EQ(filled.Clone(&target), &target);
    EXPECT_TRUE(target.IsEqual(&filled));
    TDependencyList dependencies;
    EXPECT_EQ(filled.AddDependencies(dependencies), 1);
}

}  // namespace
}  // namespace search_builder_test
