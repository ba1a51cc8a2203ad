#include "studio/builders/core/search_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "platform/core/user_prompt.h"
#include "studio/editors/core/editor_records.h"
#include "studio/user_message_checks.h"
#include "studio/workspace/core/query_records.h"
#include "support/text_string.h"

namespace {

using corvane::builders::MakeCode;
using corvane::test::Str;

// Names in the file are the builder's own plus those listed.
class ListHost : public IBuilderActionHost {
public:
    // Tries the name itself first and then the name with 1, 2 and so on: with "Return" taken the
    // answer is "Return1". `taken` is only read here, never added to, so the names given out in
    // one build are still free for the next.
    CString MakeUniqueActionName(const CString& name) override {
        CString unique = name;
        unique.Replace(' ', '_');
        for (int n = 1; std::find(taken.begin(), taken.end(), std::string(unique)) != taken.end();
             ++n)
            unique.Format("%s%d", static_cast<LPCSTR>(name), n);
        return unique;
    }
    // The answer is the same whatever the action, so a build fails at the first action it asks
    // about.
    BOOL MayCreateAction(const TQuerySpecification&) override { return refuse.empty(); }
    std::vector<std::string> taken;
    std::string refuse;  // any text refuses every action
};

class SearchGroupTest : public BuilderPageTest {
protected:
    // The builder gets the fixture's own lists and pages, so what it changes, such as a display
    // kind or a pruned table list, can be checked on the fixture afterwards.
    CSearchGroupBuilder Builder() {
        return CSearchGroupBuilder(&host, search, records, details, tables, detailTables, joins,
                                   detailJoins, source);
    }
    // The calls as the view makes them: what they tell the user goes to `told`, what they ask to
    // `questions`.
    BOOL CanBuild() { return Builder().CanBuildActions(told.Next(), questions.Ask()); }
    // The list returned is the caller's to delete, and null when the build was refused.
    CBuiltActionList* Build() { return Builder().BuildActions(told.Next()); }
    // "name<parent" in tree order.
    std::vector<std::string> Rows(const CBuiltActionList& list) {
        std::vector<std::string> rows;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            const CBuiltActionItem* item = list.GetNext(pos);
            std::string row = static_cast<LPCSTR>(item->GetName());
            if (!item->GetParentName().IsEmpty())
                row += "<" + std::string(static_cast<LPCSTR>(item->GetParentName()));
            rows.push_back(row);
        }
        return rows;
    }
    // Compares the names with case and gives null when none matches. The action is used only while
    // the list it came from is alive.
    TQuerySpecification* Find(const CBuiltActionList& list, const char* name) {
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            const CBuiltActionItem* item = list.GetNext(pos);
            if (item->GetName() == name)
                return item->GetAction();
        }
        return nullptr;
    }
    // Puts DEPT into the builder's two table lists and then hands these to the pages, so that both
    // sides name the same tables. It appends, so a test that calls it repeatedly has to empty the
    // two lists first or DEPT would be there twice.
    void UseDept() {
        tables.AddTail("DEPT");
        detailTables.AddTail("DEPT");
        corvane::builders::CopyStringList(search.m_tables, tables);
        corvane::builders::CopyStringList(records.m_tables, tables);
        corvane::builders::CopyStringList(details.m_tables, detailTables);
    }

    ListHost host;
    TSearchInfo search;
    TRecordsInfo records;
    TDetailsInfo details;
    // The 10 is the block size by which the list grows, not a count: both lists start empty.
    CStringList tables{10};
    CStringList detailTables{10};
    CObList joins;
    CObList detailJoins;
    corvane::test::ToldMessages told;
    corvane::test::ScriptedQuestions questions;
    CDSPref source;
};

TEST_F(SearchGroupTest, GroupFollowsThePages) {
    // The first three flags say which pages get a column, as a page takes part in the group only
    // when it has one. The others shape the detail page: an editable column, a required one and a
    // delete.
    struct Case {
        bool form, list, detail, updatable, required, deletes;
        std::vector<std::string> rows;
    };
    // The first branch is an If and the later ones are ElseIf, so the detail is "IfDetail" when
    // alone and "ElseIfDetail" after a list. A required field puts one more level into the update:
    // the message for missing fields or, in ElseDoUpdate, the update itself. The error branch and
    // Return close every group.
    const Case cases[] = {
        {false,
         true,
         false,
         false,
         false,
         false,
         {"IfList", "RecordList<IfList", "ElseError", "InvalidFunction<ElseError", "Return"}},
        {false,
         false,
         true,
         false,
         false,
         false,
         {"IfDetail", "RecordDetail<IfDetail", "ElseError", "InvalidFunction<ElseError", "Return"}},
        {true,
         true,
         true,
         true,
         false,
         true,
         {"IfForm", "Form<IfForm", "ElseIfList", "RecordList<ElseIfList", "ElseIfDetail",
          "RecordDetail<ElseIfDetail", "ElseIfUpdate", "Update1<ElseIfUpdate",
          "UpdateResponse<ElseIfUpdate", "ElseIfDelete", "Delete<ElseIfDelete",
          "DeleteResponse<ElseIfDelete", "ElseError", "InvalidFunction<ElseError", "Return"}},
        {false,
         false,
         true,
         true,
         true,
         false,
         {"IfDetail", "RecordDetail<IfDetail", "ElseIfUpdate",
          "IfMissingRequiredField<ElseIfUpdate", "MissingFieldsMessage<IfMissingRequiredField",
          "ElseDoUpdate<ElseIfUpdate", "Update1<ElseDoUpdate", "UpdateResponse<ElseDoUpdate",
          "ElseError", "InvalidFunction<ElseError", "Return"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.front());
        // The order array holds keys into the columns, so both are emptied together; otherwise the
        // order would name columns that are gone.
        search.m_columns.DeleteAll();
        search.m_order.SetSize(0);
        records.m_columns.DeleteAll();
        records.m_order.SetSize(0);
        details.m_columns.DeleteAll();
        details.m_order.SetSize(0);
        tables.RemoveAll();
        detailTables.RemoveAll();
        // Has to follow the two RemoveAll calls, since it appends to these lists.
        UseDept();
        if (c.form)
            Add(search, "", "DEPT", "DNAME", "vcha");
        if (c.list)
            Add(records, "", "DEPT", "DNAME", "vcha");
        if (c.detail) {
            TColumnInfo* column = Add(details, "", "DEPT", "DNAME", "vcha");
            column->m_bEditable = c.updatable;
            column->m_bRequired = c.required;
        }
        details.m_bDelete = c.deletes;
        details.m_strDeleteTable = c.deletes ? "DEPT" : "";
        std::unique_ptr<CBuiltActionList> built(Build());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(Rows(*built), c.rows);
    }
}

TEST_F(SearchGroupTest, CanBuildRefusesWithoutListOrDetailAndMendsLinks) {
    // The tables are there but no page has a column, which is not enough to build.
    UseDept();
    EXPECT_FALSE(CanBuild());
    EXPECT_TRUE(told.Take("You must specify at least one Record List or Detail"));

    TColumnInfo* listed = Add(records, "", "DEPT", "DNAME", "vcha");
    // The column links to a detail page, and there is none yet. Answering no keeps the link and
    // refuses the build; answering yes turns the column into plain text, "ntxt", and lets the
    // build go on.
    listed->m_dwDisplayKind = MakeCode("ldtl");
    questions.Queue(IDNO);
    EXPECT_FALSE(CanBuild());
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_TRUE(
        corvane::test::MessageSays(questions.asked[0], "Do you want to remove the links now?"));
    EXPECT_EQ(listed->m_dwDisplayKind, MakeCode("ldtl"));
    questions.Queue(IDYES);
    EXPECT_TRUE(CanBuild());
    // `asked` keeps the earlier question too, so the new one is at index 1.
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_TRUE(
        corvane::test::MessageSays(questions.asked[1], "Do you want to remove the links now?"));
    EXPECT_EQ(listed->m_dwDisplayKind, MakeCode("ntxt"));

    // With a detail page present the check works the other way: it turns the plain list column
    // back into a link without an answer being queued.
    Add(details, "", "DEPT", "DNAME", "vcha");
    EXPECT_TRUE(CanBuild());
    EXPECT_EQ(listed->m_dwDisplayKind, MakeCode("ldtl"));

    tables.RemoveAll();
    tables.AddTail("NOKEY");
    corvane::builders::CopyStringList(search.m_tables, tables);
    EXPECT_FALSE(CanBuild());
    EXPECT_TRUE(told.Take("the table \"NOKEY\" has no primary keys."));
}

TEST_F(SearchGroupTest, TableListsKeepWhatColumnsAndJoinsUse) {
    tables.AddTail("DEPT");
    tables.AddTail("SCOTT.EMP");
    tables.AddTail("T");
    // No detail column and no detail join uses this table, so pruning is expected to leave the
    // detail list empty.
    detailTables.AddTail("dept");
    Add(search, "", "DEPT", "DNAME", "vcha");
    Add(records, "", "DEPT", "DEPTNO", "long");
    // No column uses T, so this join alone keeps it in the list. SCOTT.EMP has neither a column
    // nor a join and goes. The lower case "dept" has to count as DEPT.
    auto* join = new CJoinInfo;
    join->SetFirstTable("dept");
    join->SetFirstColumn("DEPTNO");
    join->SetSecondTable("T");
    join->SetSecondColumn("K1");
    joins.AddTail(join);
    CSearchGroupBuilder builder = Builder();
    builder.PruneTableList(TRUE);
    builder.PruneTableList(FALSE);
    std::vector<std::string> kept;
    for (POSITION pos = tables.GetHeadPosition(); pos != nullptr;)
        kept.push_back(static_cast<LPCSTR>(tables.GetNext(pos)));
    EXPECT_EQ(kept, (std::vector<std::string>{"DEPT", "T"}));
    EXPECT_TRUE(detailTables.IsEmpty());
    // Both tables of the join are listed already, "dept" as DEPT, so nothing is added.
    builder.AddJoinTables(TRUE);
    EXPECT_EQ(tables.GetCount(), 2);
    // The fixture does not free joins, so the test deletes its own.
    delete static_cast<CJoinInfo*>(joins.RemoveHead());
}

TEST_F(SearchGroupTest, ValueQueriesAreNamedBeforeTheCriteriaReadThem) {
    UseDept();
    Add(records, "", "DEPT", "DNAME", "vcha");
    const char* longName = "a_column_name_longer_than_twenty_seven";
    // The same name twice makes the query names collide: blanks are dropped, giving twowords_SQL
    // and then twowords_SQL1. The long name is cut to 27 characters, which with "_SQL" makes 31.
    for (const char* name : {"two words", "two words", longName}) {
        TColumnInfo* column = Add(search, "", "DEPT", name, "vcha");
        column->m_bUserEntersValue = FALSE;
        column->m_nValueSource = corvane::builders::kValueFromActionResult;
        column->m_strValue = "select 1";
    }
    // Only the host knows of this name, so "Return1" in the result shows that the host was asked.
    host.taken.push_back("Return");
    std::unique_ptr<CBuiltActionList> built(Build());
    ASSERT_NE(built, nullptr);
    const std::vector<std::string> expected = {"IfList",
                                               "twowords_SQL<IfList",
                                               "twowords_SQL1<IfList",
                                               "a_column_name_longer_than_t_SQL<IfList",
                                               "RecordList<IfList",
                                               "ElseError",
                                               "InvalidFunction<ElseError",
                                               "Return1"};
    EXPECT_EQ(Rows(*built), expected);
    auto* list = static_cast<TSearchSpecification*>(Find(*built, "RecordList"));
    ASSERT_NE(list, nullptr);
    // Each criterion has to read the final name of its own query. Had the names been settled after
    // the criteria, the second would still read twowords_SQL, the result of the first.
    CCriteriaArray criteria;
    list->GetCriteria(criteria);
    ASSERT_EQ(criteria.GetCount(), 3u);
    EXPECT_STREQ(criteria.At(0).value, "<@ACTIONRESULT twowords_SQL 1>");
    EXPECT_STREQ(criteria.At(1).value, "<@ACTIONRESULT twowords_SQL1 1>");
    EXPECT_STREQ(criteria.At(2).value, "<@ACTIONRESULT a_column_name_longer_than_t_SQL 1>");
}

TEST_F(SearchGroupTest, ASecondBuildGivesTheSameNames) {
    UseDept();
    Add(records, "", "DEPT", "DNAME", "vcha");
    std::unique_ptr<CBuiltActionList> first(Build());
    std::unique_ptr<CBuiltActionList> second(Build());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Rows(*first), Rows(*second));
}

// A second builder in a file finds the first one's names taken: its children nest under the
// names its branches were finally given, not the ones they asked for.
TEST_F(SearchGroupTest, ChildrenNameTheirParentsFinalName) {
    UseDept();
    Add(search, "", "DEPT", "DNAME", "vcha");
    Add(records, "", "DEPT", "DNAME", "vcha");
    // InvalidFunction and Return are left free, so they keep their names. InvalidFunction still
    // has to move under ElseError1.
    host.taken = {"IfForm", "Form", "ElseIfList", "RecordList", "ElseError"};
    std::unique_ptr<CBuiltActionList> built(Build());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(Rows(*built),
              (std::vector<std::string>{"IfForm1", "Form1<IfForm1", "ElseIfList1",
                                        "RecordList1<ElseIfList1", "ElseError1",
                                        "InvalidFunction<ElseError1", "Return"}));
}

TEST_F(SearchGroupTest, AnActionThatCannotBeMadeBuildsNothing) {
    UseDept();
    Add(records, "", "DEPT", "DNAME", "vcha");
    // The first action of a group with only a list is IfList, so it is the one named in the
    // message. The build gives null rather than a part of the tree.
    host.refuse = "yes";
    EXPECT_EQ(Build(), nullptr);
    EXPECT_TRUE(told.Take("the action \"IfList\" could not be made"));
}

TEST_F(SearchGroupTest, RequiredFieldsReadTheDetailPagesFieldNames) {
    details.m_tables.AddTail("DEPT");
    details.m_tables.AddTail("SCOTT.EMP");
    // Two columns of one name make two fields on the page, and the second gets the suffix _1. The
    // conditions and the message page have to use the same suffix, or they would test another
    // field than the one the visitor fills in.
    for (const char* name : {"DNAME", "DNAME"}) {
        TColumnInfo* column = Add(details, "", "DEPT", name, "vcha", "Title");
        column->m_bEditable = TRUE;
        column->m_bRequired = TRUE;
    }
    CObList rows;
    Builder().BuildRequiredFieldConditions(rows);
    std::vector<std::string> lefts;
    // The rows belong to the caller, so each is deleted once its text is read.
    while (!rows.IsEmpty()) {
        auto* row = static_cast<CExpressionInfo*>(rows.RemoveHead());
        // The first row has no conjunction. Later ones have "or" padded to four characters, hence
        // the two blanks in the expected text.
        lefts.push_back(std::string(row->m_strConjunction + row->m_strLeft + row->m_strOperator));
        delete row;
    }
    EXPECT_EQ(lefts,
              (std::vector<std::string>{"<@ARG DEPT_DNAME>iemp", "or  <@ARG DEPT_DNAME_1>iemp"}));
    CString page;
    Builder().BuildMissingFieldsPage(page);
    EXPECT_NE(std::string(page).find("<@IFEMPTY <@ARG DEPT_DNAME_1>>\r\n\t<LI>Title\r\n</@IF>"),
              std::string::npos)
        << std::string(page);
}

TEST(SearchGroupNames, UniqueAgainstTheCreatedNames) {
    struct Case {
        const char* name;
        std::vector<const char*> created;
        const char* unique;
    };
    const std::string longStem(30, 'x');
    // Counting goes on from the digit at the end of a name, so Update1 leads to Update2, while a
    // name without one starts at 0: Return0. Created names are compared without case, as "update1"
    // blocks "Update1". The search passes over every number in use, so x, x0 and x1 lead to x2.
    const Case cases[] = {
        {"Update1", {}, "Update1"},
        {"Update1", {"Update1"}, "Update2"},
        {"Update1", {"update1", "Update2"}, "Update3"},
        {"Return", {"Return"}, "Return0"},
        {"two words", {}, "two_words"},
        {"x", {"x", "x0", "x1"}, "x2"},
    };
    for (const Case& c : cases) {
        CStringList created;
        for (const char* name : c.created)
            created.AddTail(name);
        EXPECT_EQ(std::string(corvane::builders::MakeUniqueActionName(c.name, &created, nullptr)),
                  c.unique)
            << c.name;
    }
    // The name below is 31 characters long, and so is the expected one: 29 letters and the two
    // digits of 10.
    CStringList created;
    created.AddTail((longStem + "9").c_str());
    // 30 characters and a digit: cut to make room for the 10.
    EXPECT_EQ(std::string(corvane::builders::MakeUniqueActionName((longStem + "9").c_str(),
                                                                  &created, nullptr)),
              longStem.substr(0, 29) + "10");
}

}  // namespace
