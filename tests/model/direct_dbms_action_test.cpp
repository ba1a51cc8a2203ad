/*
 * Exercises TCustomSpecification, an action built around free SQL text, through its XML element,
 * its chunk record, its numbered properties and its query generator. Fill sets up one sample
 * action that the summary, round trip and property tests share, and the round trips compare what
 * was read with that sample through IsEqual. The two stored forms do not hold the same data: XML
 * keeps the result set name, while the chunk record loses it.
 */
#include "model/direct_dbms_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/action_status.h"
#include "tests/model/database_action_support.h"

namespace direct_dbms_action_test {
namespace {

using namespace dbtest;
using modeltest::MemoryChunkFile;
using modeltest::Str;
using modeltest::T;

TEST(DirectDbmsAction, NewActionElement) {
    TCustomSpecification custom;
    custom.SetName(T("Raw"));
    EXPECT_EQ(custom.GetKind(), kKindDirectDBMS);
    CText prefix;
    CText suffix("x");
    custom.GetTraceLabel(prefix, suffix);
    // The suffix starts as x, so an empty result proves that GetTraceLabel clears it and does not
    // merely leave it alone.
    EXPECT_TRUE(suffix.IsEmpty());

    WrittenElement written;
    WriteAlone(custom, written);
    ASSERT_NE(written.element, nullptr);
    EXPECT_EQ(written.element->getTagName(), "DirectDBMSAction");
    // Both children are written although no SQL or result set name was set; Custom is then empty
    // and ResultSet carries default values.
    EXPECT_EQ(ChildNames(written.element), (std::vector<std::string>{"Custom", "ResultSet"}));
    EXPECT_FALSE(FindChildElement(written.element, "Custom")->hasChildNodes());
    const dom::Element* resultSet = FindChildElement(written.element, "ResultSet");
    EXPECT_EQ(resultSet->getAttribute("Name"), "ResultSet");
    EXPECT_EQ(resultSet->getAttribute("Type"), "Array");
    EXPECT_EQ(modeltest::RunXmllint(written.text), 0);
}

void Fill(TCustomSpecification& custom) {
    custom.SetName(T("Raw"));
    UseOdbc(custom);
    const CText sql("SELECT *\r\nFROM orders\r\nWHERE total > 5 AND name <> 'x'");
    custom.SetCustomSQL(&sql);
    const CText maxRows("10");
    custom.SetMaxRows(&maxRows);
    custom.SetStartRow(T("3"));
    custom.SetResultSetName(T("Rows"));
}

TEST(DirectDbmsAction, SummaryJoinsTheLines) {
    TCustomSpecification custom;
    Fill(custom);
    CText summary;
    custom.GetSummary(summary);
    // A CR LF line end becomes a semicolon and a space, which turns the three lines of SQL into
    // one.
    EXPECT_EQ(Str(summary), "SELECT *; FROM orders; WHERE total > 5 AND name <> 'x'");
    // Null leaves the stored SQL as it is, so it cannot be used to clear the text.
    custom.SetCustomSQL(nullptr);
    custom.SetMaxRows(nullptr);
    CText sql;
    custom.GetCustomSQL(sql);
    EXPECT_FALSE(sql.IsEmpty());
}

TEST(DirectDbmsAction, RoundTrips) {
    modeltest::TestDataAccess access;
    TCustomSpecification custom;
    Fill(custom);

    // The start value differs from kActionOk, so the check below can pass only if the round trip
    // sets the status.
    uint16_t status = 0xFFFF;
    std::string text;
    auto fromXml = modeltest::RoundTripXml(custom, &status, &text);
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(status, kActionOk);
    EXPECT_TRUE(fromXml->IsEqual(&custom)) << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);

    // The SQL keeps its CR LF line ends through the chunk form; the result set has no chunk.
    status = 0xFFFF;
    auto fromChunks = modeltest::RoundTripRecord(custom, &status);
    ASSERT_NE(fromChunks, nullptr);
    EXPECT_EQ(status, kActionOk);
    auto* read = static_cast<TCustomSpecification*>(fromChunks.get());
    CText sql;
    read->GetCustomSQL(sql);
    CText original;
    custom.GetCustomSQL(original);
    EXPECT_EQ(Str(sql), Str(original));
    CText name;
    read->GetResultSetName(name);
    EXPECT_EQ(Str(name), "ResultSet");
    // The name fell back to its default on reading; putting it back by hand lets IsEqual confirm
    // the rest.
    read->SetResultSetName(T("Rows"));
    EXPECT_TRUE(read->IsEqual(&custom));
}

TEST(DirectDbmsAction, OlderChunksAndXml) {
    MemoryChunkFile file;
    // This record is built by hand and its SQL has bare CR line ends. Reading turns each into CR
    // LF, so the two in this text come back as two pairs.
    BuildRecord(
        file, kKindDirectDBMS, "old",
        {{MakeKind("cust"), TextBytes("SELECT 1\rFROM t\r")}, {MakeKind("maxm"), TextBytes("5")}});
    uint16_t status = 0xFFFF;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_EQ(status, kActionOk);
    auto* custom = dynamic_cast<TCustomSpecification*>(back.get());
    ASSERT_NE(custom, nullptr);
    CText text;
    custom->GetCustomSQL(text);
    EXPECT_EQ(Str(text), "SELECT 1\r\nFROM t\r\n");
    custom->GetMaxRows(text);
    EXPECT_EQ(Str(text), "5");
    EXPECT_EQ(custom->ReadChunk(nullptr, MakeKind("cust"), 0, 1), kActionNoFile);

    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(modeltest::kDeclaration +
                             "<ZAF><Actions><DirectDBMSAction ID=\"d\"><Custom>x</Custom>"
                             "<ResultSet Name=\"R\"/></DirectDBMSAction></Actions></ZAF>"));
    auto fromXml = reader.Read(0, &status);
    EXPECT_EQ(status, kActionOk);
    custom = dynamic_cast<TCustomSpecification*>(fromXml.get());
    ASSERT_NE(custom, nullptr);
    // A missing Type attribute reads as empty, not as the Array that a new action writes.
    EXPECT_TRUE(custom->ResultSetType().IsEmpty());
    custom->GetResultSetName(text);
    EXPECT_EQ(Str(text), "R");
}

TEST(DirectDbmsAction, PropertiesAndGenerator) {
    TCustomSpecification custom;
    Fill(custom);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    int32_t id = 0;
    int32_t index = 0;
    // Both calls change id and index in place and return 0 while there is a property, so the pairs
    // are collected in walk order.
    for (int32_t r = custom.FirstPropertyId(id, index); r == 0;
         r = custom.NextPropertyId(id, index))
        pairs.emplace_back(id, index);
    ASSERT_GE(pairs.size(), 4u);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {130, 0}, {131, 0}, {132, 0}, {133, 0}};
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>(pairs.end() - 4, pairs.end())), expected);
    EXPECT_EQ(pairs[pairs.size() - 5], std::make_pair(5, 0));
    EXPECT_TRUE(custom.IsValidPropertyId(133, 0));
    EXPECT_FALSE(custom.IsValidPropertyId(134, 0));
    // NextPropertyId needs an id from its own walk; 77 gives kPropertyNotMine instead of a next
    // property.
    id = 77;
    EXPECT_EQ(custom.NextPropertyId(id, index), TQuerySpecification::kPropertyNotMine);

    CText text;
    EXPECT_EQ(custom.GetPropertyText(text, 133, 0), 0);
    EXPECT_EQ(Str(text), "Rows");
    custom.SetPropertyText(T("Result"), 133, 0);
    custom.GetResultSetName(text);
    EXPECT_EQ(Str(text), "Result");

    // The test double is not passed to the action: constructing it is enough for the generator
    // request to be recorded there.
    RecordingDataAccess access;
    custom.SetDataSourceKind(kSourceJDBC);
    EXPECT_NE(custom.CreateQueryGenerator(nullptr, nullptr), nullptr);
    EXPECT_EQ(access.generators.back().kind, TGeneratorKind::Custom);
}

}  // namespace
}  // namespace direct_dbms_action_test
