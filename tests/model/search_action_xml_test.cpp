/*
 * Checks how a search action becomes a SearchAction element and how it is read back. Some tests
 * send a filled action through RoundTripXml and compare the result with the original. Others
 * inspect the element that WriteAlone produces, or feed hand-written elements to ReadAction, which
 * wraps them in a complete file text. The expectations cover child order, omitted parts, defaults,
 * cut texts and the status a malformed element gives. A refused read still returns an action
 * object, so the status has to be checked apart from the pointer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/action_status.h"
#include "tests/model/database_action_support.h"
#include "xmltree/dom.h"

namespace search_action_xml_test {
namespace {

using namespace dbtest;
using modeltest::Str;
using modeltest::T;

// A file text holding one action element.
std::string FileWith(const std::string& action) {
    // The action sits in a whole file text because the reader parses complete files. DataSources
    // and Outputs are present but empty, so an action tested this way can't lean on entries in
    // either.
    return modeltest::kDeclaration + "<ZAF Version=\"0x02000002\"><Actions>" + action +
           "</Actions><DataSources/><Outputs/></ZAF>";
}

// A text that doesn't parse is recorded as a test failure and gives null, with the status left as
// the caller set it. A text that parses but is refused gives its verdict through the status, so
// callers check both.
std::unique_ptr<TQuerySpecification> ReadAction(const std::string& action, uint16_t* status) {
    modeltest::XmlFileReader reader;
    if (!reader.Parse(FileWith(action))) {
        ADD_FAILURE() << "does not parse: " << action;
        return nullptr;
    }
    return reader.Read(0, status);
}

// Pins the smallest form of the element: optional parts that hold nothing are left out, while the
// result set is written with its default name and type even though the test sets neither.
TEST(SearchActionXml, NewActionHasOnlyItsResultSet) {
    TSearchSpecification search;
    search.SetName(T("Find"));
    WrittenElement written;
    WriteAlone(search, written);
    ASSERT_NE(written.element, nullptr);
    EXPECT_EQ(written.element->getTagName(), "SearchAction");
    EXPECT_EQ(ChildNames(written.element), std::vector<std::string>{"ResultSet"});
    const dom::Element* resultSet = FindChildElement(written.element, "ResultSet");
    EXPECT_EQ(resultSet->getAttribute("Name"), "ResultSet");
    EXPECT_EQ(resultSet->getAttribute("Type"), "Array");
    // A flag that is off is written by leaving its attribute out, not as False. The null attribute
    // nodes tell that apart from an attribute with an empty value.
    EXPECT_EQ(written.element->getAttributeNode("TotalRows"), nullptr);
    EXPECT_EQ(written.element->getAttributeNode("DistinctRows"), nullptr);
    EXPECT_EQ(modeltest::RunXmllint(written.text), 0);
}

TEST(SearchActionXml, FullActionRoundTrips) {
    TSearchSpecification search;
    FillSearch(search);
    // The starting value is no expected result, so a reader that forgot to set the status would
    // fail the check below.
    uint16_t status = 0xFFFF;
    std::string text;
    auto back = modeltest::RoundTripXml(search, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, kActionOk);
    EXPECT_TRUE(back->IsEqual(&search)) << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);

    // Own attributes first, then the data-source and common parts.
    EXPECT_NE(text.find("<SearchAction TotalRows=\"True\" DistinctRows=\"True\" "
                        "UseDevelopmentDataSource=\"TRUE\" DSID=\"sales\" DeploymentDSID=\"\" "
                        "ID=\"FindOrders\" Sig=\"srch\">"),
              std::string::npos)
        << text;
    // The text is parsed a second time because child order can't be seen from the action that was
    // read back.
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(text));
    const dom::Element* element = reader.ActionElements().at(0);
    // The order is part of the format. Parts read from the data source and common levels come
    // after the search's own, with ResultSet and Comments at the end.
    const std::vector<std::string> expected = {"Tables",         "DataDictionary", "SearchColumns",
                                               "OrderColumns",   "GroupColumns",   "Criteria",
                                               "HavingCriteria", "JoinCriteria",   "StartRow",
                                               "MaxRows",        "ResultSet",      "Comments"};
    EXPECT_EQ(ChildNames(element), expected);
}

TEST(SearchActionXml, WriterDetails) {
    TSearchSpecification search;
    FillSearch(search);
    WrittenElement written;
    WriteAlone(search, written);
    const dom::Element* e = written.element;

    // Type and kind of a catalogue column are attributes, while the table and column names are
    // child elements. A test looking for the type among the children would find nothing.
    const dom::Element* column = FindChildElement(FindChildElement(e, "DataDictionary"), "Column");
    EXPECT_EQ(column->getAttribute("DataType"), "LONG");
    EXPECT_EQ(column->getAttribute("ColumnType"), "4");
    EXPECT_EQ(ChildNames(column), (std::vector<std::string>{"TableName", "ColumnName"}));

    TChildElementIterator orders(FindChildElement(e, "OrderColumns"), "OrderColumn");
    EXPECT_EQ(ChildNames(orders.First()),
              (std::vector<std::string>{"Ascending", "TableOwner", "TableName", "ColumnName"}));
    // A descending column has no Ascending; the owner stays inside TableName.
    const dom::Element* descending = orders.Next();
    EXPECT_EQ(ChildNames(descending),
              (std::vector<std::string>{"TableOwner", "TableName", "ColumnName"}));
    // TableName carries the owner although TableOwner is written as well. The reader case below
    // joins dbo and t into dbo.t, so writer and reader have to agree on when the owner is already
    // in the name.
    CText table;
    ReadChildText(descending, "TableName", table);
    EXPECT_EQ(Str(table), "dbo.orders");

    // The iterator keeps its position, so these checks depend on their order. The first criterion
    // has no Conjunction, the second is a conjunction alone, and the third has a Conjunction but
    // no NullValue, which shows that empty parts are skipped one by one.
    TChildElementIterator criteria(FindChildElement(e, "Criteria"), "CriteriaItem");
    EXPECT_EQ(ChildNames(criteria.First()),
              (std::vector<std::string>{"TableName", "ColumnName", "Operator", "Value", "NullValue",
                                        "QuoteValue", "IncludeIfEmpty"}));
    EXPECT_EQ(ChildNames(criteria.Next()), std::vector<std::string>{"Conjunction"});
    EXPECT_EQ(ChildNames(criteria.Next()),
              (std::vector<std::string>{"Conjunction", "TableName", "ColumnName", "Operator",
                                        "Value", "QuoteValue", "IncludeIfEmpty"}));

    // The three joins are read in the order they were filled. The equal join also gets an explicit
    // JoinType when written, though the reader accepts a join without one.
    TChildElementIterator joins(FindChildElement(e, "JoinCriteria"), "JoinItem");
    EXPECT_EQ(joins.First()->getAttribute("JoinType"), "LeftOuter");
    EXPECT_EQ(joins.Next()->getAttribute("JoinType"), "RightOuter");
    EXPECT_EQ(joins.Next()->getAttribute("JoinType"), "Equal");
}

// Each case supplies the inside of a SearchAction, extra attributes for its start tag and the
// status expected. Cases that should succeed add a check on the action; those that should be
// refused leave it null.
TEST(SearchActionXml, ReaderCases) {
    struct Case {
        const char* what;
        std::string inner;
        std::string attributes;
        uint16_t status;
        std::function<void(TSearchSpecification&)> check;
    };
    // Longer than a record field, which keeps 127 characters, so the same text shows which places
    // cut and which don't.
    const std::string longText(200, 'z');
    const Case cases[] = {
        {"flags are read only as True", "", " TotalRows=\"true\" DistinctRows=\"True\"", kActionOk,
         [](TSearchSpecification& s) {
             // The value is matched with its case: "true" leaves the flag at 0, and only "True"
             // sets it to 1.
             EXPECT_EQ(s.GetTotalRows(), 0);
             EXPECT_EQ(s.GetDistinctRows(), 1);
         }},
        {"a table owner joins the table name",
         "<OrderColumns><OrderColumn><TableOwner>dbo</TableOwner><TableName>t</TableName>"
         "<ColumnName>1</ColumnName></OrderColumn><OrderColumn><Ascending>TRUE</Ascending>"
         "<TableName>u</TableName><ColumnName>2</ColumnName></OrderColumn></OrderColumns>",
         "", kActionOk,
         [](TSearchSpecification& s) {
             COrderInfoArray order;
             s.GetOrderColumns(order);
             ASSERT_EQ(order.GetCount(), 2u);
             EXPECT_EQ(Str(FieldText(order.At(0).tableName)), "dbo.t");
             // The first order column has no Ascending element, which reads as the text false and
             // not as an empty field.
             EXPECT_EQ(Str(FieldText(order.At(0).ascending)), "false");
             EXPECT_EQ(Str(FieldText(order.At(1).ascending)), "true");
         }},
        {"a join without a type is an equal join",
         "<JoinCriteria><JoinItem><FirstTable>a</FirstTable><FirstColumn>x</FirstColumn>"
         "<SecondTable>b</SecondTable><SecondColumn>y</SecondColumn></JoinItem></JoinCriteria>",
         "", kActionOk,
         [](TSearchSpecification& s) {
             // Leaving JoinType out is allowed, whereas the next case shows that a name with the
             // wrong case is refused and does not fall back to an equal join.
             EXPECT_EQ(s.JoinCriteriaArray()->At(0).joinType, kJoinEqual);
         }},
        {"join type names are case-sensitive",
         "<JoinCriteria><JoinItem JoinType=\"leftouter\"><FirstTable>a</FirstTable>"
         "<FirstColumn>x</FirstColumn><SecondTable>b</SecondTable><SecondColumn>y</SecondColumn>"
         "</JoinItem></JoinCriteria>",
         "", kActionStructureCorrupt, nullptr},
        {"a join lacking a table",
         "<JoinCriteria><JoinItem><FirstColumn>x</FirstColumn><SecondTable>b</SecondTable>"
         "<SecondColumn>y</SecondColumn></JoinItem></JoinCriteria>",
         "", kActionStructureCorrupt, nullptr},
        {"a column lacking its name",
         "<DataDictionary><Column DataType=\"TEXT\"><TableName>t</TableName></Column>"
         "</DataDictionary>",
         "", kActionStructureCorrupt, nullptr},
        {"a selected column lacking its name",
         "<SearchColumns><ColumnReference><TableName>t</TableName></ColumnReference>"
         "</SearchColumns>",
         "", kActionStructureCorrupt, nullptr},
        {"a group column lacking its name",
         "<GroupColumns><GroupColumn><TableName>t</TableName></GroupColumn></GroupColumns>", "",
         kActionStructureCorrupt, nullptr},
        {"column attributes",
         "<DataDictionary><Column DataType=\"AB\" ColumnType=\"x7\"><ColumnName>c</ColumnName>"
         "</Column><Column ColumnType=\"-12\"><ColumnName>d</ColumnName></Column>"
         "</DataDictionary>",
         "", kActionOk,
         [](TSearchSpecification& s) {
             const CColumnInfoArray& d = *s.DataDictionaryArray();
             ASSERT_EQ(d.GetCount(), 2u);
             // The type name is packed into four bytes from the left and the rest stay zero: "AB"
             // gives 0x41, 0x42, 0, 0. A missing DataType gives 0.
             EXPECT_EQ(d.At(0).dataType, 0x41420000u);
             // A ColumnType that isn't a number, here "x7", reads as 0 without refusing the
             // element. Negative numbers are kept, as -12 shows below.
             EXPECT_EQ(d.At(0).columnType, 0);
             EXPECT_EQ(d.At(1).dataType, 0u);
             EXPECT_EQ(d.At(1).columnType, -12);
         }},
        {"a conjunction-only criterion keeps nothing else",
         "<Criteria><CriteriaItem><Conjunction>or  </Conjunction><Operator>iseq</Operator>"
         "<Value>1</Value></CriteriaItem></Criteria>",
         "", kActionOk,
         [](TSearchSpecification& s) {
             const TCriteriaRec& r = s.CriteriaArray()->At(0);
             // The two trailing blanks belong to the four-character code and must survive reading.
             // The operator and value stand in the element but are dropped.
             EXPECT_EQ(Str(FieldText(r.conjunction)), "or  ");
             EXPECT_TRUE(FieldIsEmpty(r.operatorCode));
             EXPECT_TRUE(FieldIsEmpty(r.value));
         }},
        {"texts longer than a field are cut",
         "<SearchColumns><ColumnReference><ColumnName>" + longText +
             "</ColumnName></ColumnReference></SearchColumns><Tables><TableName>" + longText +
             "</TableName></Tables>",
         "", kActionOk,
         [](TSearchSpecification& s) {
             CSearchColumnArray columns;
             s.GetSearchColumns(columns);
             // Column names live in a fixed field and lose everything after 127 characters. Table
             // names are held as separate texts, so the same 200 characters come through whole.
             EXPECT_EQ(FieldText(columns.At(0).columnName).GetCharCount(), 127u);
             CTextArray tables;
             s.GetTables(tables);
             EXPECT_EQ(tables.GetTextAt(0)->GetCharCount(), 200u);
             tables.DeleteAll();
         }},
        {"a result set without a type", "<ResultSet Name=\"Rows\"/><StartRow>3</StartRow>", "",
         kActionOk,
         [](TSearchSpecification& s) {
             CText text;
             s.GetResultSetName(text);
             EXPECT_EQ(Str(text), "Rows");
             CText start;
             s.GetStartRow(start);
             EXPECT_EQ(Str(start), "3");
             // The action under test is compared through a clone, so this also shows that Clone
             // keeps the empty type.
             std::unique_ptr<TQuerySpecification> copy(s.Clone(nullptr));
             TSearchSpecification fresh;
             fresh.SetResultSetName(T("Rows"));
             fresh.SetStartRow(T("3"));
             // The type is empty now, so the action differs from one with "Array".
             EXPECT_FALSE(fresh.IsEqual(copy.get()));
         }},
    };
    for (const Case& c : cases) {
        // Preset to a value no case expects, so a status the reader never wrote can't pass.
        uint16_t status = 0xAAAA;
        auto back = ReadAction("<SearchAction ID=\"s\" Sig=\"srch\"" + c.attributes + ">" +
                                   c.inner + "</SearchAction>",
                               &status);
        // An action is expected back even from a refused element; only the status tells the two
        // apart.
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        auto* search = dynamic_cast<TSearchSpecification*>(back.get());
        ASSERT_NE(search, nullptr) << c.what;
        if (c.check)
            c.check(*search);
    }
}

// Records the editors may leave half filled are written so that they read back.
TEST(SearchActionXml, WriterNeverProducesWhatTheReaderRefuses) {
    // The records here lack names that the reader demands. A writer that simply left out an empty
    // ColumnName would produce elements the cases above show to be refused.
    TSearchSpecification search;
    search.DataDictionaryArray()->Append(Column("orders", "", "TEXT"));
    search.DataDictionaryArray()->Append(Column("", "", "TEXT"));
    CSearchColumnArray selected;
    selected.Append(Selected("orders", ""));
    search.SetSearchColumns(&selected);
    COrderInfoArray order;
    order.Append(Order("orders", "", "true"));
    search.SetOrderColumns(&order);
    CColumnReferenceArray groups;
    groups.Append(Group("", ""));
    search.SetGroupColumns(&groups);
    CJoinCriteriaArray joins;
    joins.Append(Join("", "", "b", ""));
    joins.Append(Join("a", "x", "b", "y", MakeKind("????")));
    search.SetJoinCriteria(&joins);
    // A catalogue column of no type, and one whose code holds a control character.
    search.DataDictionaryArray()->Append(Column("t", "c", ""));
    // Index 2 is the third record appended, after the two incomplete ones above. The type is set
    // directly because the helper takes it as text.
    search.DataDictionaryArray()->At(2).dataType = 0;
    search.DataDictionaryArray()->Append(Column("t", "d"));
    // The bytes are A, B, 0x01 and C. The control character ends the written type, so only AB is
    // left and it reads back as 0x41420000, checked below.
    search.DataDictionaryArray()->At(3).dataType = 0x41420143;

    uint16_t status = 0xFFFF;
    std::string text;
    auto back = modeltest::RoundTripXml(search, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, kActionOk) << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    auto* read = static_cast<TSearchSpecification*>(back.get());
    const CColumnInfoArray& dictionary = *read->DataDictionaryArray();
    // The blank catalogue record is not written; the others come back.
    ASSERT_EQ(dictionary.GetCount(), 3u);
    // The indexes have moved down by one: of the four records appended, the blank second one is
    // gone, so the column without a type is now at 1 and the AB column at 2.
    EXPECT_EQ(dictionary.At(1).dataType, 0u);
    EXPECT_EQ(dictionary.At(2).dataType, 0x41420000u);
    CJoinCriteriaArray joinsBack;
    read->GetJoinCriteria(joinsBack);
    ASSERT_EQ(joinsBack.GetCount(), 2u);
    // The first join has only its second table filled. It is still written, since dropping it
    // would lose what the user had entered.
    EXPECT_EQ(Str(FieldText(joinsBack.At(0).secondTable)), "b");
    // A join code the format does not know is written as an equal join.
    EXPECT_EQ(joinsBack.At(1).joinType, kJoinEqual);
}

TEST(SearchActionXml, SpecialTextsRoundTrip) {
    TSearchSpecification search;
    CCriteriaArray criteria;
    // The value holds markup characters and quotes, and the last text is nothing but blanks, which
    // a reader that trims white space would lose.
    criteria.Append(Criterion("and ", "t", "c", "iseq", "a<b & \"c\"", "   "));
    // The sequence x]]>y would end a CDATA section early, and the tab must not turn into a blank.
    criteria.Append(Criterion("and ", "t", "c", "cont", "x]]>y\ttab"));
    search.SetCriteria(&criteria);
    SetTableNames(search, {"Ünïcode tàble"});
    uint16_t status = 0xFFFF;
    std::string text;
    auto back = modeltest::RoundTripXml(search, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, kActionOk);
    EXPECT_TRUE(back->IsEqual(&search)) << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
}

// The second ColumnReference has no name and makes the reader stop. The element also carries
// PushResults and Comments, so values that show up in the action would prove that reading went on.
TEST(SearchActionXml, FailedReadStopsBeforeTheCommonPart) {
    uint16_t status = 0;
    auto back = ReadAction(
        "<SearchAction ID=\"s\" Sig=\"srch\" PushResults=\"True\"><SearchColumns>"
        "<ColumnReference><ColumnName>a</ColumnName></ColumnReference><ColumnReference/>"
        "</SearchColumns><Comments>never read</Comments></SearchAction>",
        &status);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, kActionStructureCorrupt);
    auto* search = static_cast<TSearchSpecification*>(back.get());
    CSearchColumnArray columns;
    search->GetSearchColumns(columns);
    // What was read before the fault stays; the common part is not read.
    EXPECT_EQ(columns.GetCount(), 1u);
    // The attribute stands on the start tag, ahead of the faulty child in the text, yet it isn't
    // applied. What counts is the order in which the reader takes the parts, not their place in
    // the file.
    EXPECT_FALSE(search->GetPushResults());
    CText comments;
    search->GetComments(comments);
    EXPECT_TRUE(comments.IsEmpty());
}

TEST(SearchActionXml, NoElementWithoutADocument) {
    TSearchSpecification search;
    modeltest::ApplicationMangler mangler;
    // Without a document to create elements in, the writer returns null instead of an element.
    EXPECT_EQ(search.WriteXML(nullptr, nullptr, nullptr, nullptr, nullptr, mangler), nullptr);
}

}  // namespace
}  // namespace search_action_xml_test
