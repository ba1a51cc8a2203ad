/*
 * Turns short literals into the records a TSearchSpecification holds, so that a test can state a
 * whole Search action in a few chained calls. The free functions start from an empty record and
 * cut each text into its field; SearchBuilder puts such records into its public spec, which the
 * tests hand to a generator. Some lists are appended to in place, while others are fetched,
 * extended and set again, so in both ways the order of calls is the order of the entries.
 * DbmsDataSource stands at the other end: its flags steer what the generator writes, and its
 * fields keep what the generator passed to it.
 */
#pragma once
// Builds Search actions for the generator tests, and a test data source whose DBMS answers and
// row limits the tests set and read.

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "model/search_action.h"
#include "test_data_source.h"

namespace corvane::test {

struct CriterionText {
    const char* column;
    const char* op = "iseq";
    const char* value = "";
    const char* quote = "false";
    const char* conjunction = "and ";
    const char* table = "";
    const char* include = "false";
    const char* nullValue = "false";
};

// The flags stay text, as they are in the action, so a test can pass "TRUEly" or a meta tag where
// "true" would usually stand.
inline TCriteriaRec MakeCriterion(const CriterionText& c) {
    TCriteriaRec record = EmptyRecord<TCriteriaRec>();
    CutFieldText(record.conjunction, CText(c.conjunction));
    CutFieldText(record.operatorCode, CText(c.op));
    CutFieldText(record.columnName, CText(c.column));
    CutFieldText(record.tableName, CText(c.table));
    CutFieldText(record.value, CText(c.value));
    CutFieldText(record.nullValue, CText(c.nullValue));
    CutFieldText(record.includeIfEmpty, CText(c.include));
    CutFieldText(record.quoteValue, CText(c.quote));
    return record;
}

// A group separator: only its conjunction counts.
inline TCriteriaRec Separator(const char* conjunction) {
    TCriteriaRec record = EmptyRecord<TCriteriaRec>();
    CutFieldText(record.conjunction, CText(conjunction));
    return record;
}

inline TJoinCriteriaRec MakeJoin(const char* firstTable, const char* firstColumn, uint32_t joinType,
                                 const char* secondTable, const char* secondColumn) {
    TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
    CutFieldText(record.firstTable, CText(firstTable));
    CutFieldText(record.firstColumn, CText(firstColumn));
    CutFieldText(record.secondTable, CText(secondTable));
    CutFieldText(record.secondColumn, CText(secondColumn));
    record.joinType = joinType;
    return record;
}

// A Search action put together field by field.
class SearchBuilder {
public:
    // Replaces the table list as a whole, unlike the other calls, which add one entry. The local
    // array is emptied once the action has been given the names, before it goes out of scope.
    SearchBuilder& Tables(std::initializer_list<const char*> names) {
        CTextArray tables;
        for (const char* name : names) {
            tables.AddObject(new CText(name));
        }
        spec.SetTables(&tables);
        tables.RemoveAllObjects();
        return *this;
    }
    // Gives a column its type in the data dictionary. The generator looks there to decide on
    // quoting and to split a name such as owner.orders.id into table and column.
    SearchBuilder& Catalog(const char* table, const char* column, uint32_t type) {
        TColumnInfoRec record = EmptyRecord<TColumnInfoRec>();
        CutFieldText(record.tableName, CText(table));
        CutFieldText(record.columnName, CText(column));
        record.dataType = type;
        spec.DataDictionaryArray()->Append(record);
        return *this;
    }
    // The selected columns are fetched into a local array, extended and set again, so a second
    // call keeps the first column and adds its own behind it.
    SearchBuilder& Select(const char* column, const char* table = "", const char* alias = "") {
        TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
        CutFieldText(record.columnName, CText(column));
        CutFieldText(record.tableName, CText(table));
        CutFieldText(record.columnAlias, CText(alias));
        CSearchColumnArray columns;
        spec.GetSearchColumns(columns);
        columns.Append(record);
        spec.SetSearchColumns(&columns);
        return *this;
    }
    // Takes a finished record, which lets a test add a Separator or a criterion made elsewhere;
    // the overload below converts its text and ends here.
    SearchBuilder& Where(const TCriteriaRec& record) {
        spec.CriteriaArray()->Append(record);
        return *this;
    }
    SearchBuilder& Where(const CriterionText& text) { return Where(MakeCriterion(text)); }
    // Takes the same texts as Where but stores them in the separate HAVING list, by fetching,
    // appending and setting that list.
    SearchBuilder& Having(const CriterionText& text) {
        CCriteriaArray having;
        spec.GetHavingCriteria(having);
        having.Append(MakeCriterion(text));
        spec.SetHavingCriteria(&having);
        return *this;
    }
    SearchBuilder& Join(const char* firstTable, const char* firstColumn, uint32_t joinType,
                        const char* secondTable, const char* secondColumn) {
        spec.JoinCriteriaArray()->Append(
            MakeJoin(firstTable, firstColumn, joinType, secondTable, secondColumn));
        return *this;
    }
    // The direction is a text flag: "true" and "TRUE" give ASC in the select tests, and an empty
    // text gives DESC.
    SearchBuilder& Order(const char* column, const char* table, const char* ascending) {
        TOrderInfoRec record = EmptyRecord<TOrderInfoRec>();
        CutFieldText(record.columnName, CText(column));
        CutFieldText(record.tableName, CText(table));
        CutFieldText(record.ascending, CText(ascending));
        COrderInfoArray orders;
        spec.GetOrderColumns(orders);
        orders.Append(record);
        spec.SetOrderColumns(&orders);
        return *this;
    }
    SearchBuilder& Group(const char* column, const char* table = "") {
        TColumnRefRec record = EmptyRecord<TColumnRefRec>();
        CutFieldText(record.columnName, CText(column));
        CutFieldText(record.tableName, CText(table));
        CColumnReferenceArray groups;
        spec.GetGroupColumns(groups);
        groups.Append(record);
        spec.SetGroupColumns(&groups);
        return *this;
    }

    // Public because tests pass its address to a generator and also set what has no builder call,
    // such as the row limits. A generator built on it must not outlive the builder.
    TSearchSpecification spec;
};

// A test data source with settable DBMS answers, recording the row limits it is given.
class DbmsDataSource : public TestDataSource {
public:
    // The request may be null for tests that expand no tags. The kind defaults to the test kind;
    // passing another lets one class answer as an ODBC or DAM source.
    explicit DbmsDataSource(TQueryThread* request, uint32_t kind = TestDataSource::kKind,
                            const char* name = "dsn")
        : TestDataSource(request, name, "host"), kind_(kind) {}

    bool IsMosselSQL() override { return mossel; }
    bool IsMicrosoftSQLServer() override { return microsoft; }
    bool IsSQLServer() override { return sqlServer; }
    bool IsOracle() override { return oracle; }
    uint32_t GetKindCode() override { return kind_; }
    // A null pointer and an empty text are both recorded as "", so a test cannot tell them apart
    // here. Each call overwrites the previous limits, and the counter shows how often it happened.
    void SetMaxRows(CText* startRow, CText* maximum) override {
        start = startRow != nullptr && !startRow->IsEmpty() ? startRow->GetString() : "";
        maxRows = maximum != nullptr && !maximum->IsEmpty() ? maximum->GetString() : "";
        ++rowLimitCalls;
    }
    // A data source that takes bound parameters the way the ODBC kind does.
    bool AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction, uint32_t columnSize,
                           uint32_t decimalDigits, CText* name) override {
        // Refusing leaves the value untouched, so the generator still has the text to write into
        // the statement.
        if (!bindsParameters) {
            return false;
        }
        // The base class registers the parameter first, while the value still holds its real text;
        // only after it accepts does the marker "?" take the value's place in the statement.
        if (!TDataSource::AddBoundParameter(value, typeCode, direction, columnSize, decimalDigits,
                                            name)) {
            return false;
        }
        value->AssignString("?");
        return true;
    }
    void FormatDateLiteral(CText* value, CText* format) override {
        // With a value or format missing, the text stays as it was. Otherwise 12/31/1999 becomes {
        // d '12/31/1999' }.
        if (!value->IsEmpty() && !format->IsEmpty()) {
            std::string text = std::string("{ d '") + value->GetString() + "' }";
            value->AssignString(text.c_str());
        }
    }
    // With "," as the decimal character, 12.5 becomes 12,5.
    void ConvertDecimalChar(CText* value, CText* decimal) override {
        value->ReplaceAllExact(".", decimal->GetString());
    }
    // Keeps the statement in call order and reports 0 without running anything, so tests can check
    // both the text and the number of count queries.
    int16_t ExecuteCountQuery(CText* statement) override {
        counted.push_back(statement->IsEmpty() ? "" : statement->GetString());
        return 0;
    }

    bool mossel = false;
    bool microsoft = false;
    bool sqlServer = false;
    bool oracle = false;
    bool bindsParameters = false;
    std::string start;
    int rowLimitCalls = 0;
    std::vector<std::string> counted;

private:
    uint32_t kind_;
};

}  // namespace corvane::test
