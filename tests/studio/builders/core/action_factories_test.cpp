/*
 * Checks that the factories for builder actions return the right kind, name and content, or null
 * when they refuse a name or kind. Conditions are looked at from two sides: the expression text,
 * where operands are quoted and escaped, and the stored rows, where they stay as given. Row and
 * RowCount read those rows back through GetExpressionInfo. The actions returned are held in
 * unique_ptr because the caller owns them.
 */
#include "studio/builders/core/action_factories.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/block_actions.h"
#include "model/direct_dbms_action.h"
#include "model/jump_actions.h"
#include "studio/editors/core/editor_records.h"
#include "support/text_string.h"

namespace {

using namespace corvane::builders;
using corvane::test::Str;

// Makes a std::string so that EXPECT_EQ compares the characters, not the addresses of two char
// pointers.
std::string Field(const char* field) {
    return std::string(field);
}

TExpressionRec Row(const TIfSpecification& action, uint32_t index) {
    TExpressionInfoArray rows;
    action.GetExpressionInfo(rows);
    TExpressionRec row{};
    // EXPECT, not ASSERT, because ASSERT's plain return does not compile in a function that
    // returns a value.
    EXPECT_TRUE(rows.GetRow(index, row));
    return row;
}

uint32_t RowCount(const TIfSpecification& action) {
    TExpressionInfoArray rows;
    action.GetExpressionInfo(rows);
    return rows.GetCount();
}

// NewConditionAction changes the caller's left and right in place: O'Neil goes in and comes out in
// single quotes with its apostrophe escaped, the same text the expression holds.
TEST(BuilderFactoriesTest, OneRowConditionsQuoteTheOperandsInTheCallersTexts) {
    // The operator = is stored as iseq. iemp and nemp test only the left operand, so the right one
    // stays unquoted and out of the expression, as keep shows. In the last case the outer double
    // quotes are removed, the inner one is escaped, and the empty right operand becomes a pair of
    // single quotes.
    const struct {
        const char* left;
        const char* op;
        const char* right;
        const char* storedOp;
        const char* expression;
        const char* quotedLeft;
        const char* quotedRight;
    } cases[] = {
        {"<@ARG qty>", "iemp", "keep", "iemp", "(!LEN('<@ARG qty>'))", "'<@ARG qty>'", "keep"},
        {"<@ARG qty>", "nemp", "", "nemp", "(LEN('<@ARG qty>'))", "'<@ARG qty>'", ""},
        {"<@ARG x>", "=", "O'Neil", "iseq", "('<@ARG x>'='O<@SQ>Neil')", "'<@ARG x>'",
         "'O<@SQ>Neil'"},
        {"<@ARG x>", "isnt", "<@VAR a>", "isnt", "('<@ARG x>'!='<@VAR a>')", "'<@ARG x>'",
         "'<@VAR a>'"},
        {"\"a\"b\"", "iseq", "", "iseq", "('a<@DQ>b'='')", "'a<@DQ>b'", "''"},
    };
    for (const auto& c : cases) {
        CString left = c.left;
        CString right = c.right;
        std::unique_ptr<TIfSpecification> action(
            NewConditionAction("Check", kKindIf, left, c.op, right));
        ASSERT_NE(action, nullptr) << c.op;
        EXPECT_EQ(action->GetKind(), kKindIf);
        EXPECT_EQ(Str(action->GetName()), "Check");
        EXPECT_EQ(Str(action->GetExpression()), c.expression);
        ASSERT_EQ(RowCount(*action), 1u);
        const TExpressionRec row = Row(*action, 0);
        EXPECT_EQ(Field(row.conjunction), "");
        // Compared with the original text, since the row keeps the operand from before quoting.
        EXPECT_EQ(Field(row.expLeft), c.left);
        EXPECT_EQ(Field(row.operatorCode), c.storedOp);
        EXPECT_EQ(Field(row.expRight), c.right);
        EXPECT_EQ(std::string(left), c.quotedLeft);
        EXPECT_EQ(std::string(right), c.quotedRight);
    }
}

TEST(BuilderFactoriesTest, FactoriesRefuseEmptyNamesAndOtherKinds) {
    CString left = "a";
    CString right = "b";
    EXPECT_EQ(NewConditionAction("", kKindIf, left, "iseq", right), nullptr);
    EXPECT_EQ(NewConditionAction("X", kKindElse, left, "iseq", right), nullptr);
    // A refusal leaves the operands alone: left is still a, without quotes, and is used again
    // below.
    EXPECT_EQ(std::string(left), "a");
    CObList rows;
    // The kind is what is refused here, because an empty row list is accepted with kKindElseIf.
    EXPECT_EQ(NewConditionActionFromRows("X", kKindReturn, rows), nullptr);
    EXPECT_EQ(NewElseAction(""), nullptr);
    EXPECT_EQ(NewResultsAction("", "<b>x</b>"), nullptr);
    EXPECT_EQ(NewReturnAction(""), nullptr);

    // Unlike NewResultsAction, this factory accepts an empty name and leaves the action unnamed.
    std::unique_ptr<TQuerySpecification> unnamed(NewResultsActionWithText("", CText("page")));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(unnamed->GetName().IsEmpty());
    CText html;
    unnamed->GetResultsOutput(html);
    EXPECT_EQ(Str(html), "page");

    std::unique_ptr<TCustomSpecification> sql(NewDirectDBMSAction("price_SQL", "select 1"));
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->GetKind(), kKindDirectDBMS);
    CText text;
    sql->GetCustomSQL(text);
    EXPECT_EQ(Str(text), "select 1");
    std::unique_ptr<TElseSpecification> branch(NewElseAction("ElseError"));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->GetKind(), kKindElse);
    std::unique_ptr<TStopSpecification> stop(NewReturnAction("Return"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->GetKind(), kKindReturn);
    std::unique_ptr<TIfSpecification> elseIf(
        NewConditionAction("ElseIfInsert", kKindElseIf, left, "iseq", right));
    ASSERT_NE(elseIf, nullptr);
    EXPECT_EQ(elseIf->GetKind(), kKindElseIf);
}

TEST(BuilderFactoriesTest, RowsJoinWithTheirConjunctions) {
    // Trailing blanks of a conjunction are trimmed and a single space separates it from the
    // conditions, so "or" with two blanks gives the same spacing as "or" with none. An empty
    // second conjunction adds no space, and one on the first row is written in front of it.
    const struct {
        const char* firstConjunction;
        const char* secondConjunction;
        const char* expression;
    } cases[] = {
        {"", "or  ", "('<@ARG _function>'='nrform') or (!LEN('<@ARG _function>'))"},
        {"", "and ", "('<@ARG _function>'='nrform') and (!LEN('<@ARG _function>'))"},
        {"", "", "('<@ARG _function>'='nrform')(!LEN('<@ARG _function>'))"},
        {"not ", "or", "not ('<@ARG _function>'='nrform') or (!LEN('<@ARG _function>'))"},
    };
    for (const auto& c : cases) {
        CObList rows;
        // The list holds plain pointers to first and second, which live on the stack and are not
        // deleted by it.
        CExpressionInfo first;
        first.m_strConjunction = c.firstConjunction;
        first.m_strLeft = "<@ARG _function>";
        first.m_strOperator = "iseq";
        first.m_strRight = "nrform";
        CExpressionInfo second;
        second.m_strConjunction = c.secondConjunction;
        second.m_strLeft = "<@ARG _function>";
        second.m_strOperator = "iemp";
        rows.AddTail(&first);
        rows.AddTail(&second);
        std::unique_ptr<TIfSpecification> action(
            NewConditionActionFromRows("IfForm", kKindIf, rows));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(Str(action->GetExpression()), c.expression);
        ASSERT_EQ(RowCount(*action), 2u);
        // The stored conjunction keeps its padding, although the expression drops it.
        EXPECT_EQ(Field(Row(*action, 1).conjunction), c.secondConjunction);
        EXPECT_EQ(Field(Row(*action, 0).expRight), "nrform");
        // The rows stay the caller's and unquoted.
        EXPECT_EQ(std::string(first.m_strLeft), "<@ARG _function>");
    }
    // No rows still gives an action, with an empty expression, rather than null.
    CObList none;
    std::unique_ptr<TIfSpecification> empty(NewConditionActionFromRows("E", kKindElseIf, none));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(RowCount(*empty), 0u);
    EXPECT_TRUE(empty->GetExpression().IsEmpty());
}

}  // namespace
