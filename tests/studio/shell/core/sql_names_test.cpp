// The SQL name routines, their texts case by case against a small catalogue. The SQL they make is
// run on the drivers, with the catalogue of a real connection, in
// tests/studio/shell/workspace_accessors_test.cpp.

#include "studio/shell/core/sql_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "engine/tag_iterator.h"
#include "model/engine_seams.h"
#include "model/search_records.h"

namespace {

using corvane::shell::CCurrentDataSourceCatalog;
using corvane::shell::kColumnReferenceNoKind;
using corvane::shell::MakeColumnReference;
using corvane::shell::PutColumnReference;
using corvane::shell::QuoteSqlIdentifier;
using corvane::shell::QuoteSqlStringLiteral;
using corvane::shell::SetCurrentDataSourceCatalog;
using corvane::shell::SetNotJoinedTablesDialog;
using corvane::shell::SplitAggregateExpression;
using corvane::shell::StripEnclosingQuotes;
using corvane::shell::VerifyTablesJoined;

std::string S(const CString& text) {
    return text.Str();
}

// A table matches the data-source view's rule: the name after the first full stop, and the
// owner before it when there is one, both without regard to case.
bool TableMatches(const TTableCatalogRec& table, const CString& name) {
    // Only the first full stop divides the name: "dbo.Order Details" gives the owner "dbo" and the
    // table "Order Details", and "a.b.c" would look for the table "b.c" of the owner "a".
    const int dot = name.Find('.');
    // Without a full stop the owner is not looked at, so a bare "Order Details" matches the table
    // of "dbo".
    if (dot < 0)
        return name.CompareNoCase(table.table) == 0;
    return name.Mid(dot + 1).CompareNoCase(table.table) == 0 &&
           name.Left(dot).CompareNoCase(table.owner) == 0;
}

// Tables and columns held in memory, as a data-source view holds a loaded catalogue.
class HeldCatalog : public CCurrentDataSourceCatalog {
public:
    // The owner goes in through SetCatalogFirstName, and TableMatches compares it as the record's
    // owner field.
    void AddTable(const char* owner, const char* name) {
        TTableCatalogRec record;
        record.Init();
        record.SetCatalogFirstName(owner, -1);
        record.SetTableName(name, -1);
        record.SetTableType("TABLE", -1);
        tables.AddRecord(record);
    }
    // Gives the first match in the order of adding, or null. The pointer leads into this
    // catalogue's own array, so it must not be used after the catalogue is gone.
    const TTableCatalogRec* FindTable(const CString& name) override {
        asked.push_back(S(name));
        for (uint32_t i = 0; i < tables.GetCount(); ++i) {
            if (TableMatches(*tables.RecordAt(i), name))
                return tables.RecordAt(i);
        }
        return nullptr;
    }
    // No column is ever found; the tests here depend on table names alone.
    const TColumnCatalogRec* FindColumn(const CString&, const CString&) override { return nullptr; }
    CTableCatalogArray tables;
    std::vector<std::string> asked;
};

// Installs a catalogue for one test and the engine's own tag-value quoting, as start-up does.
class SqlNamesTest : public ::testing::Test {
protected:
    // Both setters swap a setting that outlives the test and return the old one, which is kept so
    // that TearDown can put it back.
    void SetUp() override {
        previousQuoter = SetTagValueQuoter(&QuoteTagValue);
        previousCatalog = SetCurrentDataSourceCatalog(&catalog);
    }
    // The installed catalogue is a member of this fixture and would be left as a dangling pointer.
    // The dialog is dropped for the same reason: a test may have installed one that refers to its
    // local variables. googletest runs this after a failed assertion too.
    void TearDown() override {
        SetCurrentDataSourceCatalog(previousCatalog);
        SetTagValueQuoter(previousQuoter);
        SetNotJoinedTablesDialog({});
    }
    // googletest builds a new fixture for each test, so this starts empty and a test adds the
    // tables it needs.
    HeldCatalog catalog;
    CCurrentDataSourceCatalog* previousCatalog = nullptr;
    TagValueQuoter previousQuoter = nullptr;
};

// One pair goes, and only when the first and last characters are the same single or double quote
// and are two characters, not one. A lone quote is its own first and last character and has to
// stay; three double quotes lose the outer two and leave one. Backquotes are not treated as a
// pair.
TEST(StripEnclosingQuotes, OnlyAPairOfTheSameQuoteGoes) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"\"abc\"", "abc"}, {"'abc'", "abc"}, {"'abc\"", "'abc\""}, {"\"abc'", "\"abc'"},
        {"\"", "\""},       {"'", "'"},       {"\"\"", ""},         {"''", ""},
        {"abc", "abc"},     {"", ""},         {"\"a\"b\"", "a\"b"}, {"`abc`", "`abc`"},
        {"\"\"\"", "\""},
    };
    for (const auto& c : cases) {
        CString text = c.text;
        StripEnclosingQuotes(text);
        EXPECT_EQ(S(text), c.expected) << c.text;
    }
}

TEST_F(SqlNamesTest, IdentifiersAreQuotedOnlyWhenTheyNeedIt) {
    catalog.AddTable("dbo", "Order Details");
    catalog.AddTable("", "Line Items");
    catalog.AddTable("sales", "Renamed Table");
    // The result keeps the caller's spelling, not the catalogue's: "DBO.order details" comes out
    // in the same case. A bare "Order Details" gains no owner, although TableMatches accepts it
    // for the table of "dbo".
    const struct {
        const char* label;
        const char* name;
        const char* expected;
    } cases[] = {
        {"plain", "ORDER_ID", "ORDER_ID"},
        {"owner-qualified plain", "dbo.orders", "dbo.orders"},
        {"empty", "", ""},
        {"not in the catalogue: the whole name", "Order Details", "\"Order Details\""},
        {"owner stays outside", "dbo.Order Details", "dbo.\"Order Details\""},
        {"owner compared without case", "DBO.order details", "DBO.\"order details\""},
        {"catalogue table without owner", "Line Items", "\"Line Items\""},
        {"unknown owner: the whole name", "hr.Order Details", "\"hr.Order Details\""},
        {"a double quote inside is doubled", "Say \"Hi\"", "\"Say \"\"Hi\"\"\""},
        {"a lone double quote", "a\"b", "\"a\"\"b\""},
        {"1252 letter then a blank is quoted", "\xE9 Orders", "\"\xE9 Orders\""},
        {"blank right after a 1252 letter at an even place", "\xE9 ", "\"\xE9 \""},
        {"1252 letters alone stay", "Prix_\xE9t\xE9", "Prix_\xE9t\xE9"},
        {"1252 letter first stays", "\xE9tat", "\xE9tat"},
        {"hyphen", "order-lines", "\"order-lines\""},
        {"dollar", "a$b", "\"a$b\""},
        {"a single quote", "O'Brien", "\"O'Brien\""},
    };
    for (const auto& c : cases) {
        CString name = c.name;
        QuoteSqlIdentifier(name);
        EXPECT_EQ(S(name), c.expected) << c.label;
    }
}

TEST_F(SqlNamesTest, ACatalogueTableNamedOtherwiseThanTheRestIsLeftAlone) {
    // A view that finds tables by a looser rule than the owner and name: the name is then
    // not what it seems, and nothing is guessed.
    class Loose : public HeldCatalog {
        // Answers with the first record whatever is asked, so "sales.Old Name" gets the right
        // owner with a different table. The text then stays as it was, without quotes, in spite of
        // its blank.
        const TTableCatalogRec* FindTable(const CString&) override { return tables.RecordAt(0); }
    } loose;
    loose.AddTable("sales", "Renamed Table");
    // This object is local to the test, so its pointer must be withdrawn before the body ends.
    // Setting the null catalogue further down does that, ahead of TearDown.
    SetCurrentDataSourceCatalog(&loose);
    for (const char* name : {"sales.Old Name", "Old Name"}) {
        CString text = name;
        QuoteSqlIdentifier(text);
        EXPECT_EQ(S(text), name);
    }
    // Without any catalogue a name that needs quotes is quoted whole.
    SetCurrentDataSourceCatalog(nullptr);
    // The fixture's catalogue would place the quotes after "dbo."; with none to ask, the owner and
    // its full stop end up inside them.
    CString text = "dbo.Order Details";
    QuoteSqlIdentifier(text);
    EXPECT_EQ(S(text), "\"dbo.Order Details\"");
}

// An enclosing pair of either kind is taken off before single quotes are put on, so text that is
// already quoted does not gain a second pair. Quotes left inside become tags: O'Brien has no pair
// to lose, and its quote turns into <@SQ>. The tags come from the quoting routine that SetUp
// installs.
TEST_F(SqlNamesTest, StringLiteralsBecomeTagValues) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "''"},
        {"Chai", "'Chai'"},
        {"'Chai'", "'Chai'"},
        {"\"Chai\"", "'Chai'"},
        {"O'Brien", "'O<@SQ>Brien'"},
        {"say \"hi\"", "'say <@DQ>hi<@DQ>'"},
        {"caf\xE9", "'caf\xE9'"},
        // A tag expression keeps its quotes: the tag-value quoting does so on purpose.
        {"<@VAR name='x'>", "'<@VAR name='x'>'"},
    };
    for (const auto& c : cases) {
        CString text = c.text;
        QuoteSqlStringLiteral(text);
        EXPECT_EQ(S(text), c.expected) << c.text;
    }
}

// Each name first loses an enclosing pair of quotes and is then quoted by the identifier rule.
// "'dbo.Order Details'" becomes dbo.Order Details, is found in the catalogue and ends as
// dbo."Order Details".
TEST_F(SqlNamesTest, AColumnReferenceHoldsQuotedNamesCutToTheField) {
    catalog.AddTable("dbo", "Order Details");
    // Longer than the field: 127 of the 200 characters are kept, and the NUL follows them.
    const std::string longName(200, 'c');
    const struct {
        const char* label;
        std::string table;
        std::string column;
        DWORD kind;
        std::string expectedTable;
        std::string expectedColumn;
        int32_t expectedType;
    } cases[] = {
        {"plain", "orders", "id", 0, "orders", "id", 0},
        {"quotes stripped then quoted where needed", "'dbo.Order Details'", "\"Unit Price\"",
         0x6C6F6E67, "dbo.\"Order Details\"", "\"Unit Price\"", 0},
        {"row identifier", "orders", "rowid", kColumnRowId, "orders", "rowid", 3},
        {"long name keeps 127 characters", "t", longName, 0, "t", std::string(127, 'c'), 0},
    };
    for (const auto& c : cases) {
        TColumnInfoRec reference;
        // Fills the record with a byte that none of the checks expects, so a field that
        // MakeColumnReference failed to set would show.
        std::memset(&reference, 0xAB, sizeof reference);
        MakeColumnReference(&reference, c.table.c_str(), c.column.c_str(), c.kind);
        EXPECT_EQ(std::string(reference.tableName), c.expectedTable) << c.label;
        EXPECT_EQ(std::string(reference.columnName), c.expectedColumn) << c.label;
        EXPECT_EQ(reference.dataType, c.kind) << c.label;
        EXPECT_EQ(reference.flags[0], 1) << c.label;
        EXPECT_EQ(reference.flags[1], 0) << c.label;
        EXPECT_EQ(reference.flags[2], 0) << c.label;
        // Only the row identifier's kind sets this to 3; the other kinds here give 0.
        EXPECT_EQ(reference.columnType, c.expectedType) << c.label;
        EXPECT_EQ(reference.refColumn[0], 0) << c.label;
        EXPECT_EQ(reference.refTable[0], 0) << c.label;
        // The last byte is checked for short names as well. It held 0xAB before the call, so 0
        // shows that it is written even when the name ends long before it.
        EXPECT_EQ(reference.tableName[kRecordFieldSize - 1], 0) << c.label;
    }
}

// The names are stripped and quoted before they are compared, without regard to case. 'ORDERS' and
// "ID" thus meet the stored orders and id, and the new spelling and kind take over that entry
// instead of adding a second.
TEST_F(SqlNamesTest, PuttingAReferenceReplacesTheSameColumnOrAppends) {
    catalog.AddTable("dbo", "Order Details");
    struct Put {
        const char* table;
        const char* column;
        DWORD kind;
    };
    // The names here are the stored ones, after quoting, and so can differ from those that were
    // put.
    struct Row {
        const char* table;
        const char* column;
        DWORD kind;
    };
    // A kind of kDataTypeCustom or kDataTypeVariable empties the table name. An entry that comes
    // in without a kind and becomes a constant keeps its table, so the emptying follows the kind
    // passed in and not the one stored. With an empty column text there is nothing to turn into a
    // constant, and the kind stays.
    const struct {
        const char* label;
        std::vector<Put> puts;
        std::vector<Row> expected;
    } cases[] = {
        {"first one appended", {{"orders", "id", 0}}, {{"orders", "id", 0}}},
        {"same column, other case and quotes: replaced",
         {{"orders", "id", 0}, {"'ORDERS'", "\"ID\"", 0x6C6F6E67}},
         {{"ORDERS", "ID", 0x6C6F6E67}}},
        {"other table: appended",
         {{"orders", "id", 0}, {"items", "id", 0}},
         {{"orders", "id", 0}, {"items", "id", 0}}},
        {"quoted table name replaced",
         {{"Line Items", "id", 0}, {"\"line items\"", "id", 1}},
         {{"\"line items\"", "id", 1}}},
        {"owner-qualified quoted table replaced, not doubled",
         {{"dbo.Order Details", "Unit Price", 0}, {"dbo.Order Details", "Unit Price", 2}},
         {{"dbo.\"Order Details\"", "\"Unit Price\"", 2}}},
        {"a constant has no table",
         {{"orders", "1 + 1", kDataTypeCustom}},
         {{"", "\"1 + 1\"", kDataTypeCustom}}},
        {"a variable has no table",
         {{"orders", "total", kDataTypeVariable}},
         {{"", "total", kDataTypeVariable}}},
        {"no kind with a text becomes a constant",
         {{"orders", "price*2", kColumnReferenceNoKind}},
         {{"orders", "\"price*2\"", kDataTypeCustom}}},
        {"no kind without a text stays",
         {{"orders", "", kColumnReferenceNoKind}},
         {{"orders", "", kColumnReferenceNoKind}}},
    };
    for (const auto& c : cases) {
        CColumnInfoArray references;
        // The puts of one case share the array, so a later one can meet what an earlier one left.
        for (const Put& put : c.puts)
            PutColumnReference(references, put.table, put.column, put.kind);
        // Must be fatal: with more entries than expected, the loop below would read past the end
        // of the expected rows.
        ASSERT_EQ(references.GetCount(), c.expected.size()) << c.label;
        for (uint32_t i = 0; i < references.GetCount(); ++i) {
            EXPECT_EQ(std::string(references.At(i).tableName), c.expected[i].table) << c.label;
            EXPECT_EQ(std::string(references.At(i).columnName), c.expected[i].column) << c.label;
            EXPECT_EQ(references.At(i).dataType, c.expected[i].kind) << c.label;
        }
    }
}

// A known function name, in capitals and right before the parenthesis, is split off, and then the
// qualifiers are taken from what was inside. COUNT(DISTINCT dbo.orders.id) gives the function
// COUNT DISTINCT, the owner dbo, the table orders and the expression id.
TEST(SplitAggregateExpression, FunctionQualifiersAndColumn) {
    // What the caller already knows changes how qualifiers are read. With neither given, one
    // qualifier is the table and two are owner and table; anything after the second stays in the
    // expression, so a.b.c.d leaves c.d. A table already given wins: the qualifiers are dropped,
    // and the "dbo" before it is not kept as owner.
    const struct {
        const char* label;
        const char* table;
        const char* owner;
        const char* expression;
        const char* expectedTable;
        const char* expectedOwner;
        const char* expectedExpression;
        const char* expectedFunction;
    } cases[] = {
        {"count distinct, owner and table", "", "", "COUNT(DISTINCT dbo.orders.id)", "orders",
         "dbo", "id", "COUNT DISTINCT"},
        {"a single qualifier is the table", "", "", "SUM(orders.price)", "orders", "", "price",
         "SUM"},
        {"owner given: one qualifier, the table", "", "dbo", "MAX(orders.price)", "orders", "dbo",
         "price", "MAX"},
        {"table given: qualifiers dropped", "orders", "", "AVG(dbo.orders.price)", "orders", "",
         "price", "AVG"},
        {"no qualifier", "", "", "MIN(price)", "", "", "price", "MIN"},
        {"names compared with case", "", "", "sum(price)", "", "", "sum(price)", ""},
        {"no parenthesis", "", "", "dbo.orders.id", "", "", "dbo.orders.id", ""},
        {"parenthesis first", "", "", "(price)", "", "", "(price)", ""},
        {"unknown function", "t", "o", "LEN(name)", "t", "o", "LEN(name)", ""},
        {"distinct only counts", "", "", "MAX(DISTINCT price)", "", "", "MAX(DISTINCT price)", ""},
        {"NONE", "", "", "NONE(orders.id)", "orders", "", "id", "NONE"},
        {"three qualifiers keep the rest", "", "", "COUNT(a.b.c.d)", "b", "a", "c.d", "COUNT"},
        {"inner parentheses kept", "", "", "SUM(COUNT(x))", "", "", "COUNT(x)", "SUM"},
    };
    for (const auto& c : cases) {
        CString table = c.table;
        CString owner = c.owner;
        CString expression = c.expression;
        // The old text shows that the function is emptied when none is recognised. The table,
        // owner and expression then come back unchanged.
        CString function = "stale";
        SplitAggregateExpression(table, owner, expression, function);
        EXPECT_EQ(S(table), c.expectedTable) << c.label;
        EXPECT_EQ(S(owner), c.expectedOwner) << c.label;
        EXPECT_EQ(S(expression), c.expectedExpression) << c.label;
        EXPECT_EQ(S(function), c.expectedFunction) << c.label;
    }
}

// With two tables or more, each must be named on either side of some join, without regard to case.
// For A, B and C with only A-B, the answer is FALSE and C is listed. A join between C and D does
// nothing for A and B, so both are listed.
TEST_F(SqlNamesTest, TablesOutsideEveryJoinAreListedInTheDialog) {
    const struct {
        const char* label;
        std::vector<const char*> tables;
        std::vector<std::pair<const char*, const char*>> joins;
        BOOL expected;
        std::vector<std::string> listed;
    } cases[] = {
        {"chain A-B, B-C", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}}, TRUE, {}},
        {"only A-B", {"A", "B", "C"}, {{"A", "B"}}, FALSE, {"C"}},
        {"one table needs no join", {"A"}, {}, TRUE, {}},
        {"no table", {}, {}, TRUE, {}},
        {"two tables, no join", {"A", "B"}, {}, FALSE, {"A", "B"}},
        {"names compared without case", {"Orders", "Items"}, {{"ITEMS", "orders"}}, TRUE, {}},
        {"a join of other tables", {"A", "B"}, {{"C", "D"}}, FALSE, {"A", "B"}},
    };
    for (const auto& c : cases) {
        // One entry for each time the dialog is called, holding the tables it was given, so the
        // number of calls can be checked as well as the names.
        std::vector<std::vector<std::string>> shown;
        // Refers to this pass's list, which ends with the pass. A new dialog is therefore
        // installed before each call, and the last one is dropped after the loop.
        SetNotJoinedTablesDialog([&](const CStringArray& tables) {
            std::vector<std::string> names;
            for (INT_PTR i = 0; i < tables.GetSize(); ++i)
                names.push_back(S(tables[i]));
            shown.push_back(names);
        });
        CStringList tables;
        for (const char* name : c.tables)
            tables.AddTail(name);
        CJoinCriteriaArray joins;
        for (const auto& [first, second] : c.joins) {
            TJoinCriteriaRec join = EmptyRecord<TJoinCriteriaRec>();
            StoreFieldText(join.firstTable, first);
            StoreFieldText(join.secondTable, second);
            StoreFieldText(join.firstColumn, "id");
            StoreFieldText(join.secondColumn, "id");
            join.joinType = kJoinEqual;
            joins.Append(join);
        }
        EXPECT_EQ(VerifyTablesJoined(tables, joins), c.expected) << c.label;
        if (c.expected) {
            EXPECT_TRUE(shown.empty()) << c.label;
        } else {
            // Fatal because the next line reads the first entry, which is not there if the dialog
            // was not called.
            ASSERT_EQ(shown.size(), 1u) << c.label;
            EXPECT_EQ(shown[0], c.listed) << c.label;
        }
    }
    // Without a dialog the answer stays.
    SetNotJoinedTablesDialog({});
    // Two tables and no join: the answer is still FALSE when nobody can be told.
    CStringList two;
    two.AddTail("A");
    two.AddTail("B");
    EXPECT_FALSE(VerifyTablesJoined(two, CJoinCriteriaArray()));
}

}  // namespace
