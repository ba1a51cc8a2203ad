/*
 * Checks how a search action's table list and data dictionary are derived from the tables and
 * columns it uses, and how column references in its Results HTML are matched with the selected
 * columns. The DictionaryOnCatalogue tests run once for SQLite and once for PostgreSQL, since
 * names and types come from a real catalogue there; the HTML test needs none. Helpers fill a
 * specification and flatten the results into texts, so the order of entries is compared along with
 * their content.
 */
#include "studio/dbeditors/core/dictionary_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "studio/dbeditors/core/rules_catalogue.h"
#include "support/string_list_texts.h"

namespace corvane::dbeditors {
namespace {

using corvane::test::Fill;
using corvane::test::Texts;

Texts StoredTables(const TSearchSpecification& specification) {
    CTextArray tables;
    specification.GetTables(tables);
    Texts texts;
    // The texts are copied into standard strings before DeleteAll clears the array, so the result
    // does not depend on its objects.
    for (uint32_t i = 0; i < tables.GetCount(); ++i)
        texts.push_back(tables.GetTextAt(i)->GetString());
    tables.DeleteAll();
    return texts;
}

// Each inner list is a column and its table, and both must be given, if only as "", because both
// are read by index. The call replaces the earlier selection, so an empty list clears it.
void Select(TSearchSpecification& specification, const std::vector<Texts>& columns) {
    CSearchColumnArray selected;
    for (const Texts& column : columns) {
        TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
        StoreFieldText(record.columnName, column[0].c_str());
        StoreFieldText(record.tableName, column[1].c_str());
        selected.Append(record);
    }
    specification.SetSearchColumns(&selected);
}

std::string Kind(uint32_t kind) {
    char text[16];
    // Eight hex digits hold any 32-bit value, so the text and its terminator fit well within the
    // 16 bytes.
    std::snprintf(text, sizeof text, "%08X", kind);
    return text;
}

using DictionaryOnCatalogue = test::RulesCatalogue;

TEST_P(DictionaryOnCatalogue, TheTableListTakesCatalogueNamesAndDecidesTheRebuild) {
    // A name is matched without regard to case and takes the catalogue's spelling; ghost, which
    // the catalogue lacks, stays as typed, and empty names are skipped. The order matters for the
    // rebuild: in these cases it is true when the last name that is not empty is in the catalogue,
    // so ghost then PEOPLE gives true, but people then ghost gives false.
    const struct {
        Texts names;
        Texts stored;
        bool rebuild;
    } cases[] = {
        {{"ghost", "PEOPLE"}, {"ghost", Q("people")}, true},
        {{"people", "ghost"}, {Q("people"), "ghost"}, false},
        {{"", "notes", ""}, {Q("notes")}, true},
        {{}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.names));
        TSearchSpecification specification;
        CStringList names;
        Fill(names, c.names);
        EXPECT_EQ(WriteTableList(names, specification), c.rebuild);
        EXPECT_EQ(StoredTables(specification), c.stored);
    }
}

TEST_P(DictionaryOnCatalogue, TheDictionaryHoldsEveryColumnTheActionTouchesOnce) {
    TSearchSpecification specification;
    // An entry nothing in the action uses; it is absent from the expected list, which proves that
    // the dictionary is built anew and not just added to.
    shell::PutColumnReference(*specification.DataDictionaryArray(), "stale", "entry", 0);
    CJoinCriteriaArray joins;
    TJoinCriteriaRec join = EmptyRecord<TJoinCriteriaRec>();
    StoreFieldText(join.firstTable, "\"orders\"");
    StoreFieldText(join.firstColumn, "id");
    StoreFieldText(join.secondTable, "people");
    StoreFieldText(join.secondColumn, "id");
    joins.Append(join);
    specification.SetJoinCriteria(&joins);
    // Four ways to name a column: inside an aggregate, in a table the catalogue lacks, without a
    // table, and in an aggregate whose table field names another, unknown table.
    Select(specification, {{"COUNT(DISTINCT people.\"first name\")", ""},
                           {"zip", "ghost"},
                           {"total", ""},
                           {"MAX(notes.body)", "elsewhere"}});
    CCriteriaArray criteria;
    // PEOPLE.ID is the join's people.id in other letter case, so it tests that one column gets one
    // entry; notes.body is new.
    for (const char* table : {"PEOPLE", "notes"}) {
        TCriteriaRec criterion = EmptyRecord<TCriteriaRec>();
        StoreFieldText(criterion.tableName, table);
        StoreFieldText(criterion.columnName, *table == 'P' ? "ID" : "body");
        criteria.Append(criterion);
    }
    specification.SetCriteria(&criteria);

    CStringList names;
    // The list ends with a catalogue table, the case in which the test above expects a rebuild.
    Fill(names, {"orders", "people"});
    SaveTablesAndDictionary(names, specification);

    // The type is looked up in the catalogue because it may differ between the two drivers. A
    // missing column is reported and gives 0 instead of a null dereference.
    auto kind = [&](const char* table, const char* column) {
        const TColumnCatalogRec* found = FindColumn(table, column);
        EXPECT_NE(found, nullptr) << table << "." << column;
        return Kind(found != nullptr ? found->typeCode : 0);
    };
    const std::string custom = Kind(kDataTypeCustom);
    // Entries follow the join, then the selected columns, then the criteria. Two join columns,
    // four selected and two criteria make eight uses but seven entries, as PEOPLE.ID takes over
    // the place of the join's people.id. Columns not found get the custom type and an empty table,
    // with any table name moved into the column text.
    const Texts expected = {
        "orders|id|" + kind("orders", "id"),
        "PEOPLE|ID|" + kind("people", "id"),  // the criterion replaced the join's entry
        Q("people") + "|\"first name\"|" + kind("people", "first name"),
        "|ghost.zip|" + custom,
        "|total|" + custom,
        "|\"elsewhere.MAX(notes.body)\"|" + custom,  // a table the catalogue lacks
        "notes|body|" + kind("notes", "body"),
    };
    const CColumnInfoArray& dictionary = *specification.DataDictionaryArray();
    Texts entries;
    for (uint32_t i = 0; i < dictionary.GetCount(); ++i) {
        const TColumnInfoRec& r = dictionary.At(i);
        entries.push_back(std::string(r.tableName) + "|" + r.columnName + "|" + Kind(r.dataType));
    }
    EXPECT_EQ(entries, expected);
}

// The label becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Drivers, DictionaryOnCatalogue,
                         ::testing::Values(test::kSqliteDriver, test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DictionaryRules, ResultsHtmlReferencesThatNameNoSelectedColumn) {
    TSearchSpecification specification;
    Select(specification,
           {{"<@VAR sort>", ""}, {"col", "o'brien"}, {"\"name\"", "customers"}, {"total", ""}});
    Texts tags;
    for (const CString& tag : CollectColumnReferences(specification))
        tags.push_back(tag.Str());
    // An apostrophe becomes <@SQ>, as it would otherwise end the quoted name; the quotes around
    // name and the brackets of <@VAR sort> are dropped.
    EXPECT_EQ(tags, (Texts{"<@COLUMN 'VAR sort'>", "<@COLUMN 'o<@SQ>brien.col'>",
                           "<@COLUMN 'customers.name'>", "<@COLUMN 'total'>"}));

    const char* html =
        "<tr><td><@COLUMN 'Customers.Name'></td><td><@COLUMN 'zip'></td>"
        "<td><@COLUMN NAME='TOTAL'></td><td><@COLUMN 'o<@SQ>brien.col'></td>"
        "<td><@COLUMN 'VAR sort'></td><td><@COLUMN 'zip'> <@COLUMN 'city'></td></tr>";
    // Matching ignores case, so Customers.Name and TOTAL are known. Repeats are kept: zip occurs
    // twice in the HTML and is listed twice.
    const struct {
        bool withColumns;
        Texts unknown;
    } cases[] = {
        {true, {"zip", "zip", "city"}},
        {false, {"Customers.Name", "zip", "TOTAL", "o<@SQ>brien.col", "VAR sort", "zip", "city"}},
    };
    for (const auto& c : cases) {
        // The cases must run in this order: the first relies on the selection made at the top,
        // which the second clears, leaving all seven references unknown.
        if (!c.withColumns)
            Select(specification, {});
        Texts unknown;
        for (const CString& name : UnknownColumnReferences(specification, CText(html)))
            unknown.push_back(name.Str());
        EXPECT_EQ(unknown, c.unknown);
    }
    EXPECT_TRUE(UnknownColumnReferences(specification, CText("<p>no columns</p>")).empty());

    // The expected literal is split after \xB7 because the c of city is a hex digit and would be
    // read as part of the escape.
    EXPECT_EQ(UnknownColumnReferencesMessage({"zip", "city"}).Str(),
              "There were unknown column references in the Results HTML for this action.  Before "
              "the query will function, these must be resolved.\n    \xB7"
              "zip\n    \xB7"
              "city");
}

}  // namespace
}  // namespace corvane::dbeditors
