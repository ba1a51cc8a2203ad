// The Delete, Insert and Update editors' rules without a catalogue: the table they show, stored
// criteria and values loaded into rows and written back (what a value held survives, empty
// criteria rows at both ends stay out, the conjunction rule, no value for the null tests), a
// text too long for its field that stores nothing, the table list left alone for a table no
// catalogue knows, and the grids' column widths and places.

#include "studio/dbeditors/core/modify_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/search_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::dbeditors {
namespace {

// Turns a fixed-size record field into a std::string, so the checks compare text and a failure
// prints it readably.
std::string F(const char* field) {
    return shell::FieldString(field).GetString();
}

// The names go in exactly as given, quotes included, so each test controls the stored spelling
// that the rules have to parse.
void SetTables(TSearchSpecification& spec, std::vector<const char*> names) {
    CTextArray tables;
    for (const char* name : names)
        tables.AddObject(new CText(name));
    spec.SetTables(&tables);
}

// Reads the stored list back in order. The names are copied into std::string before DeleteAll
// disposes of the texts that GetTables put in the array.
std::vector<std::string> Tables(const TSearchSpecification& spec) {
    CTextArray tables;
    spec.GetTables(tables);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tables.GetCount(); ++i)
        names.push_back(tables.GetTextAt(i)->GetString());
    tables.DeleteAll();
    return names;
}

// Builds a stored value from its five texts. The flags are texts too, not booleans, so an empty
// flag is a state of its own that differs from "false"; the save test depends on that.
TValueRec Value(const char* name, const char* value, const char* quote, const char* include,
                const char* null) {
    TValueRec record = EmptyRecord<TValueRec>();
    StoreFieldText(record.name, name);
    StoreFieldText(record.value, value);
    StoreFieldText(record.quoteValue, quote);
    StoreFieldText(record.includeIfEmpty, include);
    StoreFieldText(record.nullValue, null);
    return record;
}

// column|table|conjunction|operator|value
CCriteriaInfo* TableRow(const char* column, const char* table, const char* conjunction = "and ",
                        const char* op = "iseq", const char* value = "1") {
    // The row is made on the heap because the lists hold bare pointers; each test frees its rows
    // with DeleteObListContents.
    auto* row = new CCriteriaInfo;
    row->SetColumnName(column);
    row->SetTableName(table);
    row->SetConjunction(conjunction);
    row->SetOperator(op);
    row->SetValue(value);
    return row;
}

// Flattens a stored criterion for comparison. The conjunction comes first here, unlike in the
// arguments of TableRow, so a criterion stored without one starts with "|".
std::string Stored(const TCriteriaRec& r) {
    return F(r.conjunction) + "|" + F(r.columnName) + "|" + F(r.tableName) + "|" +
           F(r.operatorCode) + "|" + F(r.value);
}

// Owner and table are split whatever the catalogue answers; its answer changes only the shown
// text. An empty list gives three empty texts.
TEST(ModifyRules, TheShownTableIsTheFirstOfTheListBareWhenTheCatalogueLacksIt) {
    const struct {
        std::vector<const char*> stored;
        bool bare;
        const char *shown, *owner, *table;
    } cases[] = {
        {{}, true, "", "", ""},
        {{"orders"}, false, "orders", "", "orders"},
        {{"\"north.ledger\"", "other"}, false, "north.ledger", "north", "ledger"},
        {{"north.ledger"}, true, "ledger", "north", "ledger"},
        {{"'people'"}, true, "people", "", "people"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TDeleteSpecification spec;
        SetTables(spec, c.stored);
        CString asked;
        // Stands in for the catalogue: it notes the name asked about and returns the case's
        // answer. True means the name is shown without its owner: north.ledger then appears as
        // ledger, while the owner is still reported as north.
        const ActionTable shown = ShowActionTable(spec, [&](const CString& name) {
            asked = name;
            return c.bare;
        });
        EXPECT_EQ(std::string(shown.shown), c.shown);
        EXPECT_EQ(std::string(shown.owner), c.owner);
        EXPECT_EQ(std::string(shown.table), c.table);
        // The catalogue is asked about the name that would be shown.
        if (!c.stored.empty()) {
            EXPECT_EQ(std::string(asked), c.owner[0] != '\0' ? std::string(c.owner) + "." + c.table
                                                             : std::string(c.table));
        }
    }
}

// Loading removes the quotes round stored names, supplies a missing conjunction and puts the
// action's owner in place of the stored one.
TEST(ModifyRules, StoredCriteriaLoadWithAConjunctionAndTheActionsOwner) {
    TDeleteSpecification spec;
    CCriteriaArray stored;
    TCriteriaRec first = EmptyRecord<TCriteriaRec>();
    StoreFieldText(first.columnName, "\"order date\"");
    StoreFieldText(first.tableName, "\"south.ledger\"");
    StoreFieldText(first.operatorCode, "lthn");
    StoreFieldText(first.value, "2020");
    StoreFieldText(first.includeIfEmpty, "true");
    StoreFieldText(first.quoteValue, "false");
    stored.Append(first);
    // A copy of the first criterion, so the two differ only in what follows: this one has a
    // conjunction and a table without an owner.
    TCriteriaRec second = first;
    StoreFieldText(second.conjunction, "or  ");
    StoreFieldText(second.tableName, "ledger");
    stored.Append(second);
    spec.SetCriteria(&stored);

    CObList rows(10);
    rows.AddTail(TableRow("left over", "t"));  // from an earlier load
    ActionTable table;
    table.owner = "north";
    table.table = "ledger";
    LoadTableCriteria(spec, table, rows);
    // Two rows and not three: the load clears the list before it fills it.
    ASSERT_EQ(rows.GetCount(), 2);
    const auto* a = static_cast<CCriteriaInfo*>(rows.GetHead());
    const auto* b = static_cast<CCriteriaInfo*>(rows.GetTail());
    // The first criterion was stored with no conjunction and gets "and "; the second keeps its
    // own, padded to four characters.
    EXPECT_EQ(std::string(a->GetConjunction()), "and ");
    EXPECT_EQ(std::string(b->GetConjunction()), "or  ");
    EXPECT_EQ(std::string(a->GetColumnName()), "order date");
    EXPECT_EQ(std::string(a->GetTableName()), "ledger");
    // The first criterion was stored under south and the second under no owner, yet both end up
    // with north, the owner of the action's table.
    EXPECT_EQ(std::string(a->GetOwner()), "north");
    EXPECT_EQ(std::string(b->GetOwner()), "north");
    EXPECT_EQ(std::string(a->GetOperator()), "lthn");
    EXPECT_EQ(std::string(a->GetIncludeIfEmpty()), "true");
    EXPECT_EQ(std::string(a->GetQuoteValue()), "false");
    DeleteObListContents(rows);
}

// A generated Insert writes its empty values as nothing (include-if-empty "false"); opened and
// saved without edits it must still do so. New rows write their column even when empty.
TEST(ModifyRules, ValuesSaveBackWhatTheyHeldAndNewRowsTakeTheDefaults) {
    // Two stored values are loaded, a third row is added by hand, and all three are written out
    // again.
    TInsertSpecification spec;
    CValueArray stored;
    stored.Append(Value("id", "7", "false", "false", ""));
    // The name is stored in quotes because it holds a blank, and must come back in quotes after
    // the round trip.
    stored.Append(Value("\"first name\"", "<@ARG name>", "true", "false", "NULL"));
    spec.SetValues(&stored);

    CObList rows(10);
    ActionTable table;
    table.table = "people";
    LoadTableValues(spec, table, rows);
    ASSERT_EQ(rows.GetCount(), 2);
    // Only the column and the table are set, so the flags expected for this row below are the
    // defaults: quote "true", include-if-empty "true" and null "false".
    auto* added = new CValueInfo;
    added->SetColumnName("note");
    added->SetTableName("people");
    rows.AddTail(added);

    CValueArray written;
    // The result is a refusal that tests true when a text did not fit; false means that everything
    // was written.
    ASSERT_FALSE(WriteValues(rows, written));
    // The null flag of "id" stays empty, as it was stored, and is not replaced by the "false" that
    // a new row gets.
    const char* const expected[][5] = {
        {"id", "7", "false", "false", ""},
        {"\"first name\"", "<@ARG name>", "true", "false", "NULL"},
        {"note", "", "true", "true", "false"},
    };
    ASSERT_EQ(written.GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const TValueRec& r = written.At(i);
        EXPECT_EQ(F(r.name), expected[i][0]);
        EXPECT_EQ(F(r.value), expected[i][1]);
        EXPECT_EQ(F(r.quoteValue), expected[i][2]);
        EXPECT_EQ(F(r.includeIfEmpty), expected[i][3]);
        EXPECT_EQ(F(r.nullValue), expected[i][4]);
    }
    // A row without table (a meta tag or custom text) keeps its text unquoted.
    static_cast<CValueInfo*>(rows.GetTail())->SetTableName("");
    // With a table set, a name holding a blank would be written in quotes, as "first name" was
    // above.
    static_cast<CValueInfo*>(rows.GetTail())->SetColumnName("odd name");
    // The same array is written a second time. Record 2 held "note" before, so finding the new
    // name there shows that the records are replaced and not added behind the old ones.
    ASSERT_FALSE(WriteValues(rows, written));
    EXPECT_EQ(F(written.At(2).name), "odd name");
    DeleteObListContents(rows);
}

// Rows before the first and after the last one with a column are left out, but an empty row
// between them is stored. The first stored row loses its conjunction, and so does a row that
// follows an empty one: in the first case "amount" has "or  " in the grid and is stored without
// it.
TEST(ModifyRules, CriteriaStoreTheRowsBetweenTheFirstAndLastColumnWithTheConjunctionRule) {
    using Rows = std::vector<std::vector<const char*>>;  // column, conjunction, operator
    // Each expected text has the order that Stored gives: conjunction, column, table, operator,
    // value. The value is "1" in each row, so a missing "1" shows that the null tests inul and
    // nnul dropped it, while isnt kept it.
    const struct {
        const char* what;
        Rows rows;
        std::vector<std::string> stored;
    } cases[] = {
        {"empty rows at both ends",
         {{"", "and "}, {"id", "and "}, {"", "and "}, {"amount", "or  "}, {"", "and "}},
         {"|id|ledger|iseq|1", "and |||iseq|1", "|amount|ledger|iseq|1"}},
        {"null tests keep no value",
         {{"id", "", "inul"}, {"amount", "or  ", "nnul"}, {"customer", "and ", "isnt"}},
         {"|id|ledger|inul|", "or  |amount|ledger|nnul|", "and |customer|ledger|isnt|1"}},
        {"a column with a blank is quoted",
         {{"order date", "and "}},
         {"|\"order date\"|ledger|iseq|1"}},
        {"only empty rows", {{"", "and "}, {"", "and "}}, {}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CObList rows(10);
        // A row without a column gets no table either, as an untouched grid row would have; the
        // operator may be left out and is then "iseq".
        for (const auto& r : c.rows)
            rows.AddTail(TableRow(r[0], r[0][0] != '\0' ? "ledger" : "", r[1],
                                  r.size() > 2 ? r[2] : "iseq"));
        CCriteriaArray out;
        ASSERT_FALSE(WriteTableCriteria(rows, out));
        std::vector<std::string> stored;
        for (uint32_t i = 0; i < out.GetCount(); ++i)
            stored.push_back(Stored(out.At(i)));
        // In the first case rows 0 and 4 of the five are dropped and rows 1 to 3 are stored.
        EXPECT_EQ(stored, c.stored);
        // The rows being filled in stay in the grid's list.
        EXPECT_EQ(static_cast<size_t>(rows.GetCount()), c.rows.size());
        DeleteObListContents(rows);
    }
}

// What is stored does not depend on closing: three criteria both times, the empty middle row
// included. Only the grid's own list differs, shrinking from five rows to three when the editor
// closes.
TEST(ModifyRules, ClosingDropsTheEmptyEndRowsFromTheList) {
    TUpdateSpecification spec;
    CObList criteria(10);
    criteria.AddTail(TableRow("", ""));
    criteria.AddTail(TableRow("id", "ledger"));
    criteria.AddTail(TableRow("", ""));
    criteria.AddTail(TableRow("amount", "ledger"));
    criteria.AddTail(TableRow("", ""));
    CObList values(10);
    // The order matters: the closing save removes the end rows for good, so the save that must
    // leave all five has to come first.
    for (bool closing : {false, true}) {
        ASSERT_FALSE(SaveTableAction(spec, &criteria, &values, closing));
        EXPECT_EQ(criteria.GetCount(), closing ? 3 : 5);
        CCriteriaArray stored;
        spec.GetCriteria(stored);
        EXPECT_EQ(stored.GetCount(), 3u);
    }
    DeleteObListContents(criteria);
}

// Nothing is cut: a text over 127 characters is refused by the name of its column, and neither
// the criteria, nor the values, nor the table list change.
TEST(ModifyRules, ATextTooLongForItsFieldStoresNothingAndNamesTheColumn) {
    // One character more than the longest text the field takes.
    const std::string tooLong(128, 'v');
    // Each pass puts the long text in one list and an acceptable change in the other ("2" for the
    // stored "1", or "6" for "5"). Saving the good list before checking the other would therefore
    // show up as a changed record.
    for (bool inCriteria : {true, false}) {
        SCOPED_TRACE(inCriteria ? "criterion" : "value");
        TUpdateSpecification spec;
        SetTables(spec, {"ledger"});
        CCriteriaArray criteria;
        TCriteriaRec criterion = EmptyRecord<TCriteriaRec>();
        StoreFieldText(criterion.columnName, "id");
        StoreFieldText(criterion.value, "1");
        criteria.Append(criterion);
        spec.SetCriteria(&criteria);
        CValueArray values;
        values.Append(Value("amount", "5", "false", "true", "false"));
        spec.SetValues(&values);

        CObList criteriaRows(10);
        criteriaRows.AddTail(
            TableRow("id", "", "and ", "iseq", inCriteria ? tooLong.c_str() : "2"));
        CObList valueRows(10);
        auto* value = new CValueInfo;
        value->SetColumnName("amount");
        value->SetTableName("ledger");
        // With an owner and a table set, the refusal names the column in full as
        // north.ledger.amount. The criterion row has neither, so its refusal says just "id".
        value->m_strOwner = "north";
        value->SetValue(inCriteria ? "6" : tooLong.c_str());
        valueRows.AddTail(value);

        // The save is made as on closing, and a refusal must still leave the specification alone.
        const StoreRefusal refusal = SaveTableAction(spec, &criteriaRows, &valueRows, true);
        EXPECT_TRUE(refusal);
        EXPECT_EQ(std::string(refusal.column), inCriteria ? "id" : "north.ledger.amount");
        CCriteriaArray afterCriteria;
        spec.GetCriteria(afterCriteria);
        ASSERT_EQ(afterCriteria.GetCount(), 1u);
        // The old texts are still there in both passes, including the list whose new text would
        // have fitted.
        EXPECT_EQ(F(afterCriteria.At(0).value), "1");
        CValueArray afterValues;
        spec.GetValues(afterValues);
        ASSERT_EQ(afterValues.GetCount(), 1u);
        EXPECT_EQ(F(afterValues.At(0).value), "5");
        EXPECT_EQ(Tables(spec), std::vector<std::string>{"ledger"});
        DeleteObListContents(criteriaRows);
        DeleteObListContents(valueRows);
    }
}

// Without a catalogue no table is known: rows naming one leave the stored list and the
// dictionary as they were; rows naming none empty the list.
TEST(ModifyRules, TheTableListIsReplacedOnlyWhenEmptyOrKnown) {
    // The values are stored in both passes; what differs is the fate of the table list.
    for (bool rowsNameATable : {true, false}) {
        TInsertSpecification spec;
        SetTables(spec, {"\"north\".\"ledger\""});
        // One dictionary record is put in beforehand, so that a rebuilt or emptied dictionary
        // would show in the count.
        TColumnInfoRec kept{};
        StoreFieldText(kept.columnName, "kept");
        spec.DataDictionaryArray()->Append(kept);
        CObList values(10);
        auto* value = new CValueInfo;
        value->SetColumnName("amount");
        if (rowsNameATable)
            value->SetTableName("elsewhere");
        values.AddTail(value);
        // This action has no criteria, so null is passed for their list.
        ASSERT_FALSE(SaveTableAction(spec, nullptr, &values, false));
        EXPECT_EQ(Tables(spec), rowsNameATable ? std::vector<std::string>{"\"north\".\"ledger\""}
                                               : std::vector<std::string>{});
        // The record survives even when the table list is emptied.
        EXPECT_EQ(spec.DataDictionaryArray()->GetCount(), 1u);
        CValueArray stored;
        spec.GetValues(stored);
        EXPECT_EQ(stored.GetCount(), 1u);
        DeleteObListContents(values);
    }
}

TEST(ModifyRules, DefaultColumnWidthsFollowTheEdges) {
    const struct {
        TableGrid grid;
        bool large;
        int client, widestColumn, widestValue;
        std::vector<int> widths;
    } cases[] = {
        {TableGrid::kCriteria, false, 445, 0, 0, {53, 87, 64, 87, 65, 71}},
        {TableGrid::kInsertValues, false, 445, 0, 0, {130, 130, 71}},
        {TableGrid::kUpdateValues, false, 445, 0, 0, {178, 178, 71}},
        // Long texts widen Column and Value, three times at most.
        {TableGrid::kCriteria, false, 445, 120, 400, {53, 120, 64, 261, 65, 71}},
        // Large font: first edge 11, the last from the client width (500 * 8/10 - 8 + 1 = 393
        // for criteria, 500 * 8/10 - 8 - 1 = 391 for values), each width times 10/8.
        {TableGrid::kCriteria, true, 500, 0, 0, {63, 108, 80, 108, 81, 35}},
        {TableGrid::kInsertValues, true, 500, 0, 0, {160, 162, 152}},
        {TableGrid::kUpdateValues, true, 500, 0, 0, {220, 222, 32}},
    };
    for (const auto& c : cases) {
        // The trace number holds the grid in its tens and the large font in its units.
        SCOPED_TRACE(static_cast<int>(c.grid) * 10 + c.large);
        // Large font, criteria: the small edges lie at 62, 149, 213, 300 and 365, counted from 9.
        // The first width is (62 - 11) * 10/8 = 63, the second 87 * 10/8 = 108, and the last (393
        // - 365) * 10/8 = 35, each rounded down. For the long texts in the small font, Value stops
        // at 3 * 87 = 261 though its text needs 400, and Column takes its 120 whole.
        EXPECT_EQ(DefaultTableGridWidths(c.grid, c.large, c.client, c.widestColumn, c.widestValue),
                  c.widths);
    }
    // The widths add up to 5 less than the width given: 152 + 152 + 91 = 395 of 400, and 38 + 38 +
    // 20 = 96 of 101.
    EXPECT_EQ(InsertValueColumnWidths(400), (std::vector<int>{152, 152, 91}));
    EXPECT_EQ(InsertValueColumnWidths(101), (std::vector<int>{38, 38, 20}));
}

// The margin is 9 pixels in the small font and 11 in the large one, so the usable area here ends
// at 444 by 331 or at 442 by 329.
TEST(ModifyRules, TheUpdateEditorSharesItsHeightBetweenTheGrids) {
    const CRect client(0, 0, 453, 340);
    const TableEditorLayout update =
        LayOutTableEditor(client, true, CSize(80, 13), 14, CSize(180, 13), CSize(150, 13), false);
    EXPECT_EQ(update.label, CRect(9, 9, 89, 22));
    // The table box starts 5 pixels after the label and runs to the right margin, so its width
    // follows from the window and not from its content.
    EXPECT_EQ(update.table, CRect(94, 9, 444, 23));
    EXPECT_EQ(update.midLabel, CRect(9, 37, 189, 50));
    // The first grid gets (331 - 55 - 40) / 2 = 118 pixels and ends at 173. The low label then
    // takes 193 to 206, and the second grid runs from 211 to the bottom margin, 120 pixels high.
    EXPECT_EQ(update.firstGrid, CRect(9, 55, 444, 55 + (331 - 55 - 40) / 2));
    EXPECT_EQ(update.lowLabel.top, update.firstGrid.bottom + 20);
    EXPECT_EQ(update.secondGrid, CRect(9, update.lowLabel.bottom + 5, 444, 331));

    // With one grid the sizes of the two other labels are not needed and are passed empty; the
    // grid starts 10 pixels below the table box and takes all the height that is left.
    const TableEditorLayout single =
        LayOutTableEditor(client, false, CSize(200, 13), 14, CSize(), CSize(), true);
    EXPECT_EQ(single.label, CRect(11, 11, 211, 24));
    EXPECT_EQ(single.table, CRect(216, 11, 442, 25));
    EXPECT_EQ(single.firstGrid, CRect(11, 35, 442, 329));
}

}  // namespace
}  // namespace corvane::dbeditors
