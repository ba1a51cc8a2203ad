/*
 * Checks the rules that turn stored criteria records into editor rows and back. MakeCriterion is
 * tested on single records, LoadCriteria and SaveCriteria on a list of rows and a search
 * specification that the CriteriaRows fixture holds for one test. Most tests put rows in the list,
 * save them and read the specification back as plain texts, so one comparison covers order,
 * conjunctions, names and values. SaveCriteria returns a refusal that counts as true when a text
 * does not fit, hence the EXPECT_FALSE around saves that must succeed.
 */
#include "studio/dbeditors/core/criteria_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::dbeditors {
namespace {

TCriteriaRec Stored(const char* conjunction, const char* op, const char* column, const char* table,
                    const char* value = "", const char* quote = "true") {
    // Starts from an empty record so that a field not set below cannot differ between runs. The
    // quote flag defaults to "true" and can be passed empty, which the last check of
    // MakeCriterionFromStoredRecords needs.
    TCriteriaRec record = EmptyRecord<TCriteriaRec>();
    StoreFieldText(record.conjunction, conjunction);
    StoreFieldText(record.operatorCode, op);
    StoreFieldText(record.columnName, column);
    StoreFieldText(record.tableName, table);
    StoreFieldText(record.value, value);
    StoreFieldText(record.nullValue, "");
    StoreFieldText(record.includeIfEmpty, "false");
    StoreFieldText(record.quoteValue, quote);
    return record;
}

// A row as the grid makes it: column, qualified table, conjunction, operator and value.
CCriteriaInfo* Row(const char* column, const char* table = "", const char* conjunction = "and ",
                   const char* op = "iseq", const char* value = "") {
    // The caller takes ownership: Add puts the row in the fixture's list, whose contents are
    // deleted with the fixture.
    auto* row = new CCriteriaInfo;
    row->SetColumnName(column);
    row->SetQualifiedTable(table);
    row->SetConjunction(conjunction);
    row->SetOperator(op);
    row->SetValue(value);
    return row;
}

// "conjunction|operator|column|table|value" of each stored criterion.
std::vector<std::string> StoredTexts(const TSearchSpecification& specification) {
    CCriteriaArray stored;
    specification.GetCriteria(stored);
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        const TCriteriaRec& r = stored.At(i);
        texts.push_back(std::string(r.conjunction) + "|" + r.operatorCode + "|" + r.columnName +
                        "|" + r.tableName + "|" + r.value);
    }
    return texts;
}

class CriteriaRows : public ::testing::Test {
protected:
    // The list holds bare pointers, so its rows must be deleted here; this also covers a test that
    // an ASSERT ends early.
    ~CriteriaRows() override { DeleteObListContents(rows_); }
    void Add(CCriteriaInfo* row) { rows_.AddTail(row); }
    CObList rows_;
    TSearchSpecification specification_;
};

TEST(CriteriaRules, MakeCriterionFromStoredRecords) {
    // The table text is split into owner and table, and the quotes go: sales."people" gives owner
    // sales and table people, while orders alone leaves the owner empty.
    const struct {
        TCriteriaRec record;
        const char* column;
        const char* table;
        const char* owner;
    } cases[] = {
        {Stored("and ", "iseq", "id", "orders"), "id", "orders", ""},
        {Stored("or  ", "gthn", "\"first name\"", "sales.\"people\""), "first name", "people",
         "sales"},
        {Stored("", "cont", "region", ""), "region", "", ""},
        {Stored("and ", "", "", ""), "", "", ""},  // a separator keeps its conjunction
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.columnName);
        const auto criterion = MakeCriterion(c.record);
        EXPECT_EQ(criterion->GetColumnName(), c.column);
        EXPECT_EQ(criterion->GetTableName(), c.table);
        EXPECT_EQ(criterion->GetOwner(), c.owner);
        // Compared with the record's own text, so the padding of "or  " has to survive as well.
        EXPECT_EQ(criterion->GetConjunction(), CString(c.record.conjunction));
        EXPECT_EQ(criterion->GetOperator(), CString(c.record.operatorCode));
        EXPECT_EQ(criterion->GetIncludeIfEmpty(), "false");
        EXPECT_EQ(criterion->GetKind(), kColumnKindPlain);
    }
    // No defaults: an empty stored quote flag stays empty.
    EXPECT_EQ(MakeCriterion(Stored("and ", "iseq", "id", "t", "", ""))->GetQuoteValue(), "");
}

TEST_F(CriteriaRows, LoadReplacesTheRowsOfAnEarlierLoad) {
    CCriteriaArray stored;
    stored.Append(Stored("", "iseq", "id", "orders", "7"));
    stored.Append(Stored("and ", "lthn", "total", "orders", "50"));
    specification_.SetCriteria(&stored);
    LoadCriteria(specification_, rows_);
    // The second load must clear the list first; if it appended, the count below would be 4
    // instead of 2.
    LoadCriteria(specification_, rows_);
    ASSERT_EQ(rows_.GetCount(), 2);
    EXPECT_EQ(static_cast<CCriteriaInfo*>(rows_.GetTail())->GetValue(), "50");
}

TEST_F(CriteriaRows, SaveWritesConjunctionsValuesAndQuotedNames) {
    // The first row's "or  " is stored empty because no criterion precedes it. The separator after
    // it keeps its own "or  ", and the note row that follows starts a new group, so its "and " is
    // dropped too. The operators nnul and inul take no value, so "typed earlier" and "x" are not
    // stored. The name with a blank gains quotes, but the <@ARG q> tag is stored as it stands.
    Add(Row("id", "orders", "or  ", "iseq", "7"));
    Add(Row("", "", "or  "));
    Add(Row("note", "orders", "and ", "nnul", "typed earlier"));
    Add(Row("first name", "people", "or  ", "inul", "x"));
    Add(Row("<@ARG q>", "", "and ", "cont", "y"));
    EXPECT_FALSE(SaveCriteria(rows_, false, &specification_));
    const std::vector<std::string> expected = {
        "|iseq|id|orders|7",     "or  |iseq|||",
        "|nnul|note|orders|",    "or  |inul|\"first name\"|people|",
        "and |cont|<@ARG q>||y",
    };
    EXPECT_EQ(StoredTexts(specification_), expected);
}

TEST_F(CriteriaRows, SeparatorsAreTrimmedAtBothEndsOnlyWhenTheEditorCloses) {
    // Six rows go in: two separators, a, a separator, b, a separator. An open editor keeps all
    // six; closing removes the two in front and the one at the end but keeps the one between a and
    // b, which leaves three.
    const struct {
        bool closing;
        std::vector<std::string> stored;
    } cases[] = {
        {false, {"||||", "||||", "|iseq|a|t|", "||||", "|iseq|b|t|", "||||"}},
        {true, {"|iseq|a|t|", "||||", "|iseq|b|t|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closing);
        // A closing save removes rows from the list itself, so each case has to build its rows
        // afresh.
        DeleteObListContents(rows_);
        for (const char* column : {"", "", "a", "", "b", ""})
            Add(Row(column, *column ? "t" : "", "", *column ? "iseq" : ""));
        EXPECT_FALSE(SaveCriteria(rows_, c.closing, &specification_));
        EXPECT_EQ(StoredTexts(specification_), c.stored);
        // The list must shrink along with the stored criteria, or the editor's rows and the
        // specification would disagree.
        EXPECT_EQ(rows_.GetCount(), static_cast<INT_PTR>(c.stored.size()));
    }
    DeleteObListContents(rows_);
    // With nothing but a separator, trimming from the ends must stop at an empty list and store no
    // criteria.
    Add(Row(""));
    EXPECT_FALSE(SaveCriteria(rows_, true, &specification_));
    EXPECT_TRUE(rows_.IsEmpty());
    EXPECT_TRUE(StoredTexts(specification_).empty());
}

TEST_F(CriteriaRows, ATextTooLongIsRefusedNamingItsColumnAndTheStoredCriteriaStay) {
    Add(Row("id", "orders", "and ", "iseq", "1"));
    // An ASSERT, because the check after the refusal needs this criterion to be stored already.
    ASSERT_FALSE(SaveCriteria(rows_, false, &specification_));
    // One character more than fits: the limit is 127, as the second half of the test shows.
    const std::string longValue(128, 'v');
    Add(Row("note", "sales.orders", "and ", "iseq", longValue.c_str()));
    const StoreRefusal refusal = SaveCriteria(rows_, false, &specification_);
    EXPECT_TRUE(refusal);
    // The refusal names the column with its qualified table, so the user can find the row among
    // several.
    EXPECT_EQ(refusal.column, "sales.orders.note");
    // A refused save is all or nothing: the id row was valid, yet the specification still holds
    // just the earlier result.
    EXPECT_EQ(StoredTexts(specification_), std::vector<std::string>{"|iseq|id|orders|1"});
    // 127 characters still fit.
    static_cast<CCriteriaInfo*>(rows_.GetTail())->SetValue(std::string(127, 'v').c_str());
    // The refused row stayed in the list, so shortening its value is enough for both rows to be
    // saved.
    EXPECT_FALSE(SaveCriteria(rows_, false, &specification_));
    EXPECT_EQ(StoredTexts(specification_).size(), 2u);
}

}  // namespace
}  // namespace corvane::dbeditors
