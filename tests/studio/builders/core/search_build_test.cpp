/*
 * Drives CSearchQueryBuilder over three page records and two join lists, and checks the searches,
 * updates, deletes and join records it returns. Each test fills the fixture's pages, asks a new
 * builder for one specification and compares it as plain strings, which the helpers below read out
 * of the specification. The pages stay shared between calls within a test, so several tests add a
 * column, build again and check what that column changed. A null result is part of the contract:
 * it means that the pages do not give enough for that action. The specifications returned belong
 * to the test, which holds them in a unique_ptr.
 */
#include "studio/builders/core/search_build.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/workspace/core/query_records.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

// Holds the pages and join lists that the builder is given. Its lists carry plain pointers to
// joins, which TearDown has to free.
class SearchQueryTest : public BuilderPageTest {
protected:
    // A new builder for each call, so that columns or tables added since the last call are part of
    // what it works on.
    CSearchQueryBuilder Builder() {
        return CSearchQueryBuilder(search, records, details, joins, detailJoins);
    }
    // Without a list the join goes to `joins`, the first of the two join lists; pass &detailJoins
    // for the detail page. The list then holds the only pointer to the join until TearDown deletes
    // it.
    void AddJoin(const char* firstTable, const char* firstColumn, const char* secondTable,
                 const char* secondColumn, DWORD op = kJoinOperatorEqual, LONG type = 0,
                 CObList* list = nullptr) {
        auto* join = new CJoinInfo;
        join->SetFirstTable(firstTable);
        join->SetFirstColumn(firstColumn);
        join->SetSecondTable(secondTable);
        join->SetSecondColumn(secondColumn);
        join->SetOperator(op);
        join->SetJoinType(type);
        (list != nullptr ? *list : joins).AddTail(join);
    }
    // A CObList does not delete what it points to, so each join is taken out and deleted here. The
    // base class is torn down last, after the fixture's own objects.
    void TearDown() override {
        for (CObList* list : {&joins, &detailJoins}) {
            while (!list->IsEmpty())
                delete static_cast<CJoinInfo*>(list->RemoveHead());
        }
        BuilderPageTest::TearDown();
    }

    TSearchInfo search;
    TRecordsInfo records;
    TDetailsInfo details;
    CObList joins;
    CObList detailJoins;
};

// Reads the table names as strings in the order the specification gives them. Str has made its
// copies before DeleteAll frees the texts.
std::vector<std::string> Tables(const TSearchSpecification& action) {
    CTextArray tables;
    action.GetTables(tables);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tables.GetCount(); ++i)
        names.push_back(Str(*tables.GetTextAt(i)));
    tables.DeleteAll();  // the copies are the caller's
    return names;
}

// Gives one string per criterion, "table.column=value conjunction". The first row carries "none"
// and a later one "and ", whose trailing blank fills the four characters and must stand in the
// expected text too.
std::vector<std::string> CriteriaValues(const TSearchSpecification& action) {
    CCriteriaArray criteria;
    action.GetCriteria(criteria);
    std::vector<std::string> values;
    for (uint32_t i = 0; i < criteria.GetCount(); ++i)
        values.push_back(std::string(criteria.At(i).tableName) + "." + criteria.At(i).columnName +
                         "=" + criteria.At(i).value + " " + criteria.At(i).conjunction);
    return values;
}

std::vector<std::string> Selected(const TSearchSpecification& action) {
    CSearchColumnArray columns;
    action.GetSearchColumns(columns);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < columns.GetCount(); ++i)
        names.push_back(std::string(columns.At(i).tableName) + "." + columns.At(i).columnName);
    return names;
}

// The limit is a text, not a number: "" means that none was set, which "0" would not show.
std::string MaxRows(const TSearchSpecification& action) {
    CText text;
    action.GetMaxRows(text);
    return Str(text);
}

TEST_F(SearchQueryTest, RecordListLimitAndPaging) {
    struct Case {
        LONG maxRows;
        BOOL paging;
        const char* max;
        const char* start;
        int total;
    };
    // A limit of 0 turns paging off as well, since there is nothing to page by. A negative limit
    // becomes "1". The start row argument and the total row count appear only when there is a
    // limit and paging is on, so {25, FALSE} has the limit alone.
    const Case cases[] = {
        {0, TRUE, "", "", 0},
        {-5, FALSE, "1", "", 0},
        {-5, TRUE, "1", "<@ARG _start>", 1},
        {25, TRUE, "25", "<@ARG _start>", 1},
        {25, FALSE, "25", "", 0},
    };
    search.m_tables.AddTail("DEPT");
    records.m_tables.AddTail("DEPT");
    Add(records, "", "DEPT", "DNAME", "vcha");
    for (const Case& c : cases) {
        records.m_nMaxRows = c.maxRows;
        records.m_bPaging = c.paging;
        std::unique_ptr<TSearchSpecification> action(Builder().BuildRecordListSpecification("L"));
        ASSERT_NE(action, nullptr);
        // The two values are printed without a gap: "-51" in a failure is the limit -5 with paging
        // TRUE.
        EXPECT_EQ(MaxRows(*action), c.max) << c.maxRows << c.paging;
        CText start;
        action->GetStartRow(start);
        EXPECT_EQ(Str(start), c.start) << c.maxRows << c.paging;
        EXPECT_EQ(action->GetTotalRows(), c.total) << c.maxRows << c.paging;
    }
}

TEST_F(SearchQueryTest, RecordListShowsTheDetailPageWithoutListColumns) {
    search.m_tables.AddTail("DEPT");
    details.m_tables.AddTail("DEPT");
    Add(search, "", "DEPT", "DNAME", "vcha");
    Add(details, "", "DEPT", "DNAME", "vcha", "Department name");
    // Both pages have a text for an empty result, so the check below shows that the list's text is
    // the one used.
    records.m_strNoMatches = "nothing listed";
    search.m_strNoMatches = "nothing searched";
    // In a list with columns 0 would mean no limit. Here the detail page is shown in the list's
    // place, and it holds one record, so "1" is expected.
    records.m_nMaxRows = 0;

    std::unique_ptr<TSearchSpecification> action(Builder().BuildRecordListSpecification("L"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(MaxRows(*action), "1");
    // The key column leads, as the detail page's links need it.
    EXPECT_EQ(Selected(*action), (std::vector<std::string>{"DEPT.DEPTNO", "DEPT.DNAME"}));
    CText text;
    action->GetNoResultsOutput(text);
    EXPECT_EQ(Str(text), "nothing listed");
    action->GetResultsOutput(text);
    EXPECT_NE(Str(text).find("Department name"), std::string::npos);
    // The one criterion comes from DNAME on the search page; showing the detail page does not drop
    // the search.
    EXPECT_EQ(CriteriaValues(*action).size(), 1u);
}

TEST_F(SearchQueryTest, DetailCriteriaComeFromTheListLinkOrTheSearchForm) {
    for (TInfoBase* page : {static_cast<TInfoBase*>(&search), static_cast<TInfoBase*>(&records),
                            static_cast<TInfoBase*>(&details)})
        page->m_tables.AddTail("SCOTT.EMP");
    // The tables alone are not enough: without a detail column there is nothing to select and no
    // specification.
    EXPECT_EQ(Builder().BuildRecordDetailSpecification("D"), nullptr);

    Add(details, "SCOTT", "EMP", "ENAME", "vcha");
    std::unique_ptr<TSearchSpecification> none(Builder().BuildRecordDetailSpecification("D"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(CriteriaValues(*none).empty());
    EXPECT_EQ(MaxRows(*none), "1");

    // With a search column but no list column, the detail is found by the form's field, whose
    // argument is named after the column.
    Add(search, "SCOTT", "EMP", "ENAME", "vcha");
    std::unique_ptr<TSearchSpecification> form(Builder().BuildRecordDetailSpecification("D"));
    EXPECT_EQ(CriteriaValues(*form),
              (std::vector<std::string>{"SCOTT.EMP.ENAME=<@ARG ENAME> none"}));

    // Once the list has a column, its link leads to the detail, so the key replaces the form's
    // field. The argument joins owner and table without the dot and adds the key's number:
    // SCOTT.EMP becomes SCOTTEMP_uid1.
    Add(records, "SCOTT", "EMP", "ENAME", "vcha");
    std::unique_ptr<TSearchSpecification> link(Builder().BuildRecordDetailSpecification("D"));
    EXPECT_EQ(CriteriaValues(*link),
              (std::vector<std::string>{"SCOTT.EMP.EMPNO=<@ARG SCOTTEMP_uid1> none"}));
}

TEST_F(SearchQueryTest, OneUpdatePerTableComparesOnlyThatTablesKeys) {
    details.m_tables.AddTail("SCOTT.EMP");
    details.m_tables.AddTail("T");
    Add(details, "SCOTT", "EMP", "ENAME", "vcha")->m_bEditable = TRUE;
    Add(details, "", "T", "V", "vcha")->m_bEditable = TRUE;
    // EMPNO cannot be edited, so it gives no update of its own; SCOTT.EMP is listed because of
    // ENAME.
    Add(details, "SCOTT", "EMP", "EMPNO", "long")->m_bEditable = FALSE;

    CStringList tables;
    Builder().UpdateTables(tables);
    ASSERT_EQ(tables.GetCount(), 2);
    EXPECT_EQ(std::string(tables.GetHead()), "SCOTT.EMP");
    EXPECT_EQ(std::string(tables.GetTail()), "T");

    std::unique_ptr<TUpdateSpecification> update(Builder().BuildUpdateSpecification("U", "T"));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(Tables(*update), (std::vector<std::string>{"T"}));
    // Numbered as the detail page's update link numbers all the keys: EMPNO is the first.
    EXPECT_EQ(CriteriaValues(*update),
              (std::vector<std::string>{"T.K1=<@ARG T_uid2> none", "T.K2=<@ARG T_uid3> and "}));
    // Only the editable column V is written. The keys K1 and K2 serve as criteria and are not
    // among the values.
    CValueArray values;
    update->GetValues(values);
    ASSERT_EQ(values.GetCount(), 1u);
    EXPECT_EQ(std::string(values.At(0).value), "<@ARG T_V>");
    EXPECT_EQ(update->GetAutoCommit(), 1);
    EXPECT_EQ(Builder().BuildUpdateSpecification("U", ""), nullptr);
    // NOKEY has an editable column but no primary key to find the record by, so it gets no update,
    // just as the empty table name above gets none.
    details.m_tables.AddTail("NOKEY");
    Add(details, "", "NOKEY", "A", "vcha")->m_bEditable = TRUE;
    EXPECT_EQ(Builder().BuildUpdateSpecification("U", "NOKEY"), nullptr);
}

TEST_F(SearchQueryTest, DeleteTableIsOwnerQualifiedFromTheCatalogue) {
    struct Case {
        BOOL allowed;
        const char* table;
        const char* written;  // null: no Delete
    };
    // A delete needs both the permission and a table. The bare EMP is completed to SCOTT.EMP, a
    // name that has its owner already stays as it is, and DEPT has no owner to add.
    const Case cases[] = {
        {FALSE, "EMP", nullptr},          {TRUE, "", nullptr},    {TRUE, "EMP", "SCOTT.EMP"},
        {TRUE, "SCOTT.EMP", "SCOTT.EMP"}, {TRUE, "DEPT", "DEPT"},
    };
    details.m_tables.AddTail("SCOTT.EMP");
    details.m_tables.AddTail("DEPT");
    for (const Case& c : cases) {
        details.m_bDelete = c.allowed;
        details.m_strDeleteTable = c.table;
        std::unique_ptr<TDeleteSpecification> action(Builder().BuildDeleteSpecification("Del"));
        if (c.written == nullptr) {
            EXPECT_EQ(action, nullptr) << c.table;
            continue;
        }
        ASSERT_NE(action, nullptr) << c.table;
        EXPECT_EQ(Tables(*action), (std::vector<std::string>{c.written}));
        EXPECT_EQ(action->GetAutoCommit(), 1);
    }
}

TEST_F(SearchQueryTest, JoinRecordsCarryOperatorTypeAndSelfJoin) {
    AddJoin("EMP", "DEPTNO", "DEPT", "DEPTNO");
    // This join alone has type 1 and the same table on both sides, spelled in two cases. It is
    // also the one row below with the text "true" and the self join mark 1.
    AddJoin("EMP", "MGR", "emp", "EMPNO", kJoinLeftOuter, 1);
    AddJoin("EMP", "X", "DEPT", "Y", kJoinRightOuter);
    // The operator is no known join code and falls back to kJoinEqual. The blanks make both names
    // come out in quotes.
    AddJoin("my table", "a b", "DEPT", "Y", 0x12345678);
    CJoinCriteriaArray criteria;
    ASSERT_TRUE(CSearchQueryBuilder::BuildJoinCriteria(joins, criteria));
    struct Expected {
        const char* firstTable;
        const char* firstColumn;
        uint32_t type;
        const char* text;
        uint32_t self;
    };
    const Expected expected[] = {
        {"EMP", "DEPTNO", kJoinEqual, "false", 0},
        {"EMP", "MGR", kJoinLeftOuter, "true", 1},
        {"EMP", "X", kJoinRightOuter, "false", 0},
        {"\"my table\"", "\"a b\"", kJoinEqual, "false", 0},
    };
    // Has to stop the test on a mismatch, as the loop below indexes `expected` by the number of
    // criteria.
    ASSERT_EQ(criteria.GetCount(), std::size(expected));
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
        EXPECT_STREQ(criteria.At(i).firstTable, expected[i].firstTable);
        EXPECT_STREQ(criteria.At(i).firstColumn, expected[i].firstColumn);
        EXPECT_EQ(criteria.At(i).joinType, expected[i].type) << i;
        EXPECT_STREQ(criteria.At(i).extraText, expected[i].text);
        EXPECT_EQ(criteria.At(i).selfJoin, expected[i].self) << i;
    }
}

TEST_F(SearchQueryTest, JoinTextsPastTheirFieldAreRefusedByName) {
    const std::string longTable(126, 't');  // 128 once quoted
    AddJoin("EMP", "DEPTNO", "DEPT", "DEPTNO", kJoinOperatorEqual, 0, &detailJoins);
    EXPECT_TRUE(Builder().FindOversizedJoinText().IsEmpty());
    // The blank forces quotes: 126 letters and " x" are 128 characters, 130 with the quotes. The
    // name is reported in that quoted form.
    AddJoin("EMP", "DEPTNO", (longTable + " x").c_str(), "DEPTNO", kJoinOperatorEqual, 0,
            &detailJoins);
    EXPECT_EQ(std::string(Builder().FindOversizedJoinText()), "\"" + longTable + " x\"");
    // The table and column would be enough for a detail search, so the null below comes from the
    // oversized join.
    details.m_tables.AddTail("DEPT");
    Add(details, "", "DEPT", "DNAME", "vcha");
    EXPECT_EQ(Builder().BuildRecordDetailSpecification("D"), nullptr);
}

}  // namespace
