// The condition editors' rules without windows: the view a stored condition opens in, the
// question before the basic view, the three conditional kinds and what a change between them
// does to the containers, and the rows as the action keeps them.

#include "studio/editors/core/condition_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/block_actions.h"
#include "studio/editors/core/editor_records.h"

namespace {

namespace ed = corvane::editors;

// Owns the rows it adds. The list itself holds bare pointers and does not delete what they point
// to, so the destructor has to.
struct Rows {
    CPtrList list;
    ~Rows() {
        // GetNext moves the position on before the row is deleted, so the loop does not step from
        // an element it has already dealt with.
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            delete static_cast<CObject*>(list.GetNext(pos));
    }
    void Add(const CString& conjunction, const CString& left, const CString& op,
             const CString& right) {
        auto* row = new CExpressionInfo;
        row->m_strConjunction = conjunction;
        row->m_strLeft = left;
        row->m_strOperator = op;
        row->m_strRight = right;
        // The cast matters because the list stores untyped pointers. The destructor reads them
        // back as CObject, so they must go in as CObject too, or the address could be wrong for a
        // class with another layout.
        list.AddTail(static_cast<CObject*>(row));
    }
};

// Composed is compared with stored without regard to case. Any difference opens the advanced view,
// also when just one of them is empty. A default row is due only when both are empty, and that
// holds even if the view is already advanced.
TEST(ConditionRules, TheStoredConditionChoosesTheView) {
    struct Case {
        const char *composed, *stored;
        bool advancedNow, advanced, defaultRow;
    };
    const Case cases[] = {
        {"('a'='1')", "('a'='1')", false, false, false},
        {"('a'='1') and (LEN('b'))", "('A'='1') AND (len('B'))", false, false, false},
        {"('a'='1')", "@@rows > 10", false, true, false},
        {"", "@@rows > 10", false, true, false},
        {"('a'='1')", "", false, true, false},
        {"", "", false, false, true},
        // A view already advanced stays so even when the texts agree.
        {"('a'='1')", "('a'='1')", true, true, false},
        {"", "", true, true, true},
    };
    for (const Case& c : cases) {
        const ed::ConditionView view = ed::ChooseConditionView(c.composed, c.stored, c.advancedNow);
        EXPECT_EQ(view.advanced, c.advanced) << c.composed << " | " << c.stored;
        EXPECT_EQ(view.defaultRowDue, c.defaultRow) << c.composed << " | " << c.stored;
    }
}

TEST(ConditionRules, LeavingTheAdvancedViewAsksOnlyForATextOfItsOwn) {
    struct Case {
        const char *typed, *composed;
        bool asks;
    };
    // An empty text or one that differs only in case loses nothing, so no question is asked. A
    // text of its own brings up the question even when the rows compose to nothing.
    const Case cases[] = {
        {"", "('a'='1')", false},          {"('a'='1')", "('a'='1')", false},
        {"('A'='1')", "('a'='1')", false}, {"@@rows > 1", "('a'='1')", true},
        {"@@rows > 1", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ed::AsksBeforeBasicView(c.typed, c.composed), c.asks) << c.typed;
}

TEST(ConditionRules, TheKindsAndTheirChanges) {
    struct Kind {
        int type, index;
        ActionKind kind;
        int containers;
        UINT icon, criteriaCaption, expressionCaption;
        bool condition;
    };
    // If and Else If each have two containers and a condition. Else has one container and no
    // condition, so both of its captions are 0.
    const Kind kinds[] = {
        {18, 0, kKindIf, 2, 144, 4128, 4129, true},
        {19, 1, kKindElseIf, 2, 406, 4130, 4131, true},
        {20, 2, kKindElse, 1, 408, 0, 0, false},
    };
    for (const Kind& k : kinds) {
        const ed::ConditionKind* byType = ed::ConditionKindOfType(k.type);
        ASSERT_NE(byType, nullptr) << k.type;
        // Compares addresses, not contents: the lookup by type and the lookup by index must lead
        // to the same entry.
        EXPECT_EQ(byType, ed::ConditionKindAtIndex(k.index)) << k.type;
        EXPECT_EQ(byType->kind, k.kind) << k.type;
        EXPECT_EQ(byType->containers, k.containers) << k.type;
        EXPECT_EQ(byType->frameIcon, k.icon) << k.type;
        EXPECT_EQ(byType->criteriaCaption, k.criteriaCaption) << k.type;
        EXPECT_EQ(byType->expressionCaption, k.expressionCaption) << k.type;
        EXPECT_EQ(byType->hasCondition, k.condition) << k.type;
    }
    // 17 and 21 lie just outside the range 18 to 20, which catches a lookup that is off by one at
    // either end.
    for (int other : {-1, 17, 21, 8})
        EXPECT_EQ(ed::ConditionKindOfType(other), nullptr) << other;
    EXPECT_EQ(ed::ConditionKindAtIndex(3), nullptr);
    EXPECT_EQ(ed::ConditionKindAtIndex(-1), nullptr);

    // The containers an action has before the change, and the step the change makes.
    struct Change {
        int from, to, containers, step;
    };
    // The step depends on the containers present and on the target kind; "from" only labels a
    // failure. It is a direction of at most one, not the full difference: an Else with 3
    // containers gives -1 although it needs 1, and an If with none gives 1 although it needs 2.
    const Change changes[] = {
        {18, 19, 2, 0}, {19, 18, 2, 0}, {18, 20, 2, -1}, {19, 20, 2, -1}, {20, 18, 1, 1},
        {20, 19, 1, 1}, {18, 20, 1, 0}, {20, 18, 2, 0},  {20, 18, 0, 1},  {20, 20, 3, -1},
    };
    for (const Change& c : changes)
        EXPECT_EQ(ed::ContainerChange(c.containers, *ed::ConditionKindOfType(c.to)), c.step)
            << c.from << " -> " << c.to << " with " << c.containers;
}

TEST(ConditionRules, OverlongFieldsAreFoundAndNamed) {
    // 127 characters is the longest text a field may have, and 128 is the first length refused.
    const CString fits(std::string(127, 'x').c_str());
    const CString over(std::string(128, 'y').c_str());
    struct Case {
        const char* what;
        std::vector<std::vector<CString>> rows;
        int row, column;  // -1: nothing refused
    };
    // Columns count from 0 as conjunction, left, operator, right. Rows are searched in order and
    // left comes before right, so the first overlong field is the one reported. The operators iemp
    // and nemp take no right operand, so an overlong text there is ignored.
    const Case cases[] = {
        {"all fit", {{"", fits, "iseq", fits}, {"or  ", fits, "isnt", fits}}, -1, -1},
        {"left operand", {{"", fits, "iseq", "1"}, {"and ", over, "iseq", "1"}}, 1, 1},
        {"right operand", {{"", "a", "lthn", over}}, 0, 3},
        {"the unused right operand of Is empty", {{"", "a", "iemp", over}}, -1, -1},
        {"the unused right operand of Is not empty", {{"", "a", "nemp", over}}, -1, -1},
        {"the first of two", {{"", over, "iseq", over}}, 0, 1},
        {"conjunction", {{"", "a", "iseq", "b"}, {over, "a", "iseq", "b"}}, 1, 0},
    };
    for (const Case& c : cases) {
        Rows rows;
        for (const auto& r : c.rows)
            rows.Add(r[0], r[1], r[2], r[3]);
        const std::optional<ed::OverlongField> found = ed::FindOverlongConditionField(rows.list);
        EXPECT_EQ(found.has_value(), c.row >= 0) << c.what;
        if (found && c.row >= 0) {
            EXPECT_EQ(found->row, c.row) << c.what;
            EXPECT_EQ(found->column, c.column) << c.what;
        }
    }
    // Row indexes start at 0 but the message counts from 1, so row 1 is named as row 2, and column
    // 3 as the right value.
    EXPECT_EQ(std::string(ed::OverlongConditionMessage({1, 3})),
              "The right value in row 2 is longer than 127 characters, more than the action can "
              "hold. Please shorten it.");
    EXPECT_NE(std::string(ed::OverlongConditionMessage({0, 1})).find("left value in row 1"),
              std::string::npos);
}

TEST(ConditionRules, RowsAreWrittenWithoutTheUnusedRightOperand) {
    const CString longest(std::string(127, 'z').c_str());
    struct Case {
        const char *conjunction, *op, *right, *written;
    };
    // Only iemp and nemp drop the right operand. With gteq an empty operand is simply written as
    // empty.
    const Case cases[] = {
        {"", "iseq", "1", "1"},
        {"and ", "iemp", "shown in the grid", ""},
        {"or  ", "nemp", "shown in the grid", ""},
        {"and ", "gteq", "", ""},
        {"and ", "cont", "x", "x"},
    };
    Rows rows;
    for (const Case& c : cases)
        rows.Add(c.conjunction, "<@ARG a>", c.op, c.right);
    // A row with both operands at the 127-character limit goes last, which puts it at the index
    // just past the table's cases.
    rows.Add("and ", longest, "isnt", longest);
    TExpressionInfoArray out;
    out.AppendRow(TExpressionRec{});  // replaced, not appended to
    ed::WriteConditionRows(rows.list, out);
    ASSERT_EQ(out.GetCount(), static_cast<uint32_t>(std::size(cases) + 1));
    for (uint32_t i = 0; i < static_cast<uint32_t>(std::size(cases)); ++i) {
        TExpressionRec row{};
        ASSERT_TRUE(out.GetRow(i, row));
        EXPECT_STREQ(row.conjunction, cases[i].conjunction) << i;
        EXPECT_STREQ(row.expLeft, "<@ARG a>") << i;
        EXPECT_STREQ(row.operatorCode, cases[i].op) << i;
        EXPECT_STREQ(row.expRight, cases[i].written) << i;
    }
    TExpressionRec last{};
    ASSERT_TRUE(out.GetRow(static_cast<uint32_t>(std::size(cases)), last));
    // Both operands must come back whole, showing that the limit leaves room for the terminator
    // and nothing is cut off.
    EXPECT_EQ(CString(last.expLeft), longest);
    EXPECT_EQ(CString(last.expRight), longest);
}

}  // namespace
