/*
 * Checks how TOuterJoinBuilder turns numbered tables, columns and join pairs into the text of ODBC
 * outer-join escape clauses. The table-driven tests hand names to Fill, which registers them and
 * adds the pairs by number; the others call the builder directly. The steps then run in one order:
 * BuildJoinTrees, ReorderJoinTrees, UseRightJoins where right joins are wanted, and last EmitText.
 * Each case gets a fresh builder, because numbers and joins pile up inside it. The expected texts
 * are compared whole, so spacing, brackets and the order of the trees count.
 */
#include "data/outer_join_rewriter.h"
#include "support/text_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvane::test::Str;

// One outer-join record: outer table and column, inner table and column, each "name,alias".
struct Pair {
    // Must equal the full name of an entry in the case's table list; the alias comes from that
    // entry. Columns are bare names.
    const char* outerTable;
    const char* outerColumn;
    const char* innerTable;
    const char* innerColumn;
};

// The alias goes into the FROM part and, with EmitText(true), also qualifies the columns of the
// conditions.
struct Table {
    const char* full;
    const char* alias;
};

// Registers the tables in order, then adds the pairs; answers AddOuterJoin's results.
std::vector<int32_t> Fill(TOuterJoinBuilder& builder, const std::vector<Table>& tables,
                          const std::vector<Pair>& pairs) {
    // Finds a table's number by adding it again: AddTable answers the existing number for a name
    // and alias it already holds, so no second entry appears.
    auto number = [&](const char* full) -> uint32_t {
        for (const Table& table : tables) {
            if (std::string(table.full) == full) {
                return builder.AddTable(CText(table.full), CText(table.alias));
            }
        }
        // Registered tables count from 1, so 0 stands for a name missing from the list.
        return 0;
    };
    // Registering up front makes the numbers follow the list, not the pairs. In the case whose
    // first pair is b to c, a is still 1 and b is 2.
    for (const Table& table : tables) {
        builder.AddTable(CText(table.full), CText(table.alias));
    }
    std::vector<int32_t> answers;
    for (const Pair& pair : pairs) {
        // Separate statements fix the order in which columns are registered; as arguments of one
        // call their order of evaluation would be unspecified.
        const uint32_t outer = number(pair.outerTable);
        const uint32_t outerColumn = builder.AddColumn(CText(pair.outerColumn));
        const uint32_t inner = number(pair.innerTable);
        const uint32_t innerColumn = builder.AddColumn(CText(pair.innerColumn));
        answers.push_back(builder.AddOuterJoin(outer, outerColumn, inner, innerColumn));
    }
    return answers;
}

TEST(OuterJoinBuilderTest, WritesTheEscapeClause) {
    const struct {
        const char* name;
        std::vector<Table> tables;
        std::vector<Pair> pairs;
        // Runs UseRightJoins before the count and the text. A lone join has no nested left side to
        // turn, so its text stays LEFT even when this is true.
        bool rightJoins;
        const char* text;
        // Joins whose left operand is itself a bracketed join, counted after any turning. Two
        // joins from sales.orders give (orders LEFT items) LEFT remarks, so 1; with right joins
        // remarks moves to the front and the count is 0.
        uint32_t leftNested;
    } cases[] = {
        {"one left join",
         {{"a", "a1"}, {"b", "b2"}},
         {{"a", "x", "b", "y"}},
         false,
         "{oj a a1 LEFT OUTER JOIN b b2 ON (a1.x=b2.y)}",
         0},
        {"a right join makes the second table outer",
         {{"a", "a1"}, {"b", "b2"}},
         {{"b", "y", "a", "x"}},
         true,
         "{oj b b2 LEFT OUTER JOIN a a1 ON (b2.y=a1.x)}",
         0},
        {"a second condition between the same tables",
         {{"a", "a1"}, {"b", "b2"}},
         {{"a", "x", "b", "y"}, {"a", "z", "b", "w"}},
         false,
         "{oj a a1 LEFT OUTER JOIN b b2 ON (a1.x=b2.y) AND (a1.z=b2.w)}",
         0},
        {"two unrelated trees",
         {{"a", "a1"}, {"b", "b2"}, {"c", "c3"}, {"d", "d4"}},
         {{"a", "x", "b", "y"}, {"c", "x", "d", "y"}},
         false,
         "{oj a a1 LEFT OUTER JOIN b b2 ON (a1.x=b2.y)},"
         "{oj c c3 LEFT OUTER JOIN d d4 ON (c3.x=d4.y)}",
         0},
        {"two joins from one table",
         {{"sales.orders", "o1"}, {"items", "i2"}, {"remarks", "r3"}},
         {{"sales.orders", "id", "items", "order_id"},
          {"sales.orders", "id", "remarks", "order_id"}},
         false,
         "{oj (sales.orders o1 LEFT OUTER JOIN items i2 ON (o1.id=i2.order_id)) LEFT OUTER JOIN "
         "remarks r3 ON (o1.id=r3.order_id)}",
         1},
        {"two joins from one table, right joins in use",
         {{"sales.orders", "o1"}, {"items", "i2"}, {"remarks", "r3"}},
         {{"sales.orders", "id", "items", "order_id"},
          {"sales.orders", "id", "remarks", "order_id"}},
         true,
         "{oj remarks r3 RIGHT OUTER JOIN (sales.orders o1 LEFT OUTER JOIN items i2 ON "
         "(o1.id=i2.order_id)) ON (r3.order_id=o1.id)}",
         0},
        {"a leaf join and a nested join are regrouped",
         {{"a", "a1"}, {"b", "b2"}, {"c", "c3"}, {"d", "d4"}},
         {{"a", "id", "b", "aid"}, {"a", "id", "c", "aid"}, {"c", "id", "d", "cid"}},
         false,
         "{oj (a a1 LEFT OUTER JOIN (c c3 LEFT OUTER JOIN d d4 ON (c3.id=d4.cid)) ON "
         "(a1.id=c3.aid)) LEFT OUTER JOIN b b2 ON (a1.id=b2.aid)}",
         1},
        {"the regrouped chain with right joins",
         {{"a", "a1"}, {"b", "b2"}, {"c", "c3"}, {"d", "d4"}},
         {{"a", "id", "b", "aid"}, {"a", "id", "c", "aid"}, {"c", "id", "d", "cid"}},
         true,
         "{oj b b2 RIGHT OUTER JOIN (a a1 LEFT OUTER JOIN (c c3 LEFT OUTER JOIN d d4 ON "
         "(c3.id=d4.cid)) ON (a1.id=c3.aid)) ON (b2.aid=a1.id)}",
         0},
        {"a turned join turns its further conditions too",
         {{"a", "a1"}, {"b", "b2"}, {"c", "c3"}},
         {{"a", "x", "b", "y"}, {"a", "x", "c", "y"}, {"a", "z", "c", "w"}},
         true,
         "{oj c c3 RIGHT OUTER JOIN (a a1 LEFT OUTER JOIN b b2 ON (a1.x=b2.y)) ON (c3.y=a1.x) "
         "AND (c3.w=a1.z)}",
         0},
        {"an inner table met first gets its outer table above it",
         {{"a", "a1"}, {"b", "b2"}, {"c", "c3"}},
         {{"b", "x", "c", "y"}, {"a", "x", "b", "y"}},
         false,
         "{oj a a1 LEFT OUTER JOIN (b b2 LEFT OUTER JOIN c c3 ON (b2.x=c3.y)) ON (a1.x=b2.y)}",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOuterJoinBuilder builder;
        // A refused pair would be left out of the trees, so a wrong answer here explains a text
        // mismatch further down.
        for (int32_t answer : Fill(builder, c.tables, c.pairs)) {
            EXPECT_EQ(answer, TOuterJoinBuilder::kJoined);
        }
        builder.BuildJoinTrees();
        builder.ReorderJoinTrees();
        if (c.rightJoins) {
            builder.UseRightJoins();
        }
        // Has to follow UseRightJoins, which changes the count: the regrouped chain gives 1
        // without it and 0 with it.
        EXPECT_EQ(builder.CountLeftNested(), c.leftNested);
        EXPECT_EQ(Str(builder.EmitText(true)), c.text);
        // Writing the text leaves the builder as it was.
        EXPECT_EQ(Str(builder.EmitText(true)), c.text);
    }
}

// A refused pair leaves no trace in the text, and pairs accepted before it stay. In the first case
// b to c is refused because c is already inner to a, so b is missing from the clause. The
// self-join is the sole pair of its case, which leaves the text empty.
TEST(OuterJoinBuilderTest, RefusesATableInnerToTwoTablesAndCycles) {
    const struct {
        const char* name;
        std::vector<Pair> pairs;
        std::vector<int32_t> answers;
        const char* text;
    } cases[] = {
        {"A outer to C, then B outer to C",
         {{"a", "x", "c", "y"}, {"b", "x", "c", "y"}},
         {TOuterJoinBuilder::kJoined, TOuterJoinBuilder::kInnerToTwoOuter},
         "{oj a a1 LEFT OUTER JOIN c c3 ON (a1.x=c3.y)}"},
        {"A outer to B, then B outer to A",
         {{"a", "x", "b", "y"}, {"b", "y", "a", "x"}},
         {TOuterJoinBuilder::kJoined, TOuterJoinBuilder::kCycle},
         "{oj a a1 LEFT OUTER JOIN b b2 ON (a1.x=b2.y)}"},
        {"a chain closed into a ring",
         {{"a", "x", "b", "y"}, {"b", "x", "c", "y"}, {"c", "x", "a", "y"}},
         {TOuterJoinBuilder::kJoined, TOuterJoinBuilder::kJoined, TOuterJoinBuilder::kCycle},
         "{oj a a1 LEFT OUTER JOIN (b b2 LEFT OUTER JOIN c c3 ON (b2.x=c3.y)) ON (a1.x=b2.y)}"},
        {"a table joined with itself", {{"a", "x", "a", "y"}}, {TOuterJoinBuilder::kCycle}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOuterJoinBuilder builder;
        // Compares the answers as one list, so both their order and their number must match the
        // pairs.
        EXPECT_EQ(Fill(builder, {{"a", "a1"}, {"b", "b2"}, {"c", "c3"}}, c.pairs), c.answers);
        builder.BuildJoinTrees();
        builder.ReorderJoinTrees();
        EXPECT_EQ(Str(builder.EmitText(true)), c.text);
    }
}

// Works with raw numbers to pin down the registers, the tree sizes and the names written for
// unregistered numbers.
TEST(OuterJoinBuilderTest, NumbersTreesAndRegisters) {
    TOuterJoinBuilder builder;
    EXPECT_EQ(builder.AddTable(CText("orders"), CText("o1")), 1u);
    EXPECT_EQ(builder.AddTable(CText("items"), CText("")), 2u);
    EXPECT_EQ(builder.AddTable(CText("orders"), CText("o1")), 1u);
    EXPECT_EQ(builder.AddTable(CText("ORDERS"), CText("o1")), 3u) << "keys compare exactly";
    // Columns have a register of their own, also counted from 1 and shared by all tables: id is 1
    // whichever table uses it.
    EXPECT_EQ(builder.AddColumn(CText("id")), 1u);
    EXPECT_EQ(builder.AddColumn(CText("id")), 1u);
    EXPECT_EQ(builder.AddColumn(CText("order_id")), 2u);

    // Asked before BuildJoinTrees has run, here and again after the joins are added, so the answer
    // can't depend on built trees.
    EXPECT_EQ(builder.LargestTree(), 0u);
    ASSERT_EQ(builder.AddOuterJoin(1, 1, 2, 2), TOuterJoinBuilder::kJoined);
    ASSERT_EQ(builder.AddOuterJoin(2, 2, 3, 1), TOuterJoinBuilder::kJoined);
    // AddOuterJoin takes numbers the registers don't hold. Tables 7 and 8 and column 9 are
    // unknown, while column 1 is id, which gives _T7._C9=_T8.id.
    ASSERT_EQ(builder.AddOuterJoin(7, 9, 8, 1), TOuterJoinBuilder::kJoined);
    // Tables 1, 2 and 3 form one chain and 7 and 8 another, so the larger tree has 3 tables.
    EXPECT_EQ(builder.LargestTree(), 3u);
    EXPECT_TRUE(builder.HasTable(3));
    EXPECT_FALSE(builder.HasTable(4));
    EXPECT_EQ(builder.BuildJoinTrees(), 2u);
    EXPECT_EQ(builder.BuildJoinTrees(), 2u) << "rebuilding replaces the trees";
    builder.ReorderJoinTrees();
    // A table without alias is written by its name; numbers the registers lack as _T and _C.
    EXPECT_EQ(Str(builder.EmitText(true)),
              "{oj orders o1 LEFT OUTER JOIN (items LEFT OUTER JOIN ORDERS o1 ON "
              "(items.order_id=o1.id)) ON (o1.id=items.order_id)},"
              "{oj _T7 LEFT OUTER JOIN _T8 ON (_T7._C9=_T8.id)}");
    // With false the conditions use table names in place of aliases, while the FROM part keeps its
    // aliases. Tables 1 and 3 share the alias o1, so only this form tells orders.id from
    // ORDERS.id.
    EXPECT_EQ(Str(builder.EmitText(false)),
              "{oj orders o1 LEFT OUTER JOIN (items LEFT OUTER JOIN ORDERS o1 ON "
              "(items.order_id=ORDERS.id)) ON (orders.id=items.order_id)},"
              "{oj _T7 LEFT OUTER JOIN _T8 ON (_T7._C9=_T8.id)}");
}

// Every step must accept a builder without joins and answer zero or an empty text.
TEST(OuterJoinBuilderTest, EmptyBuilderWritesNothing) {
    TOuterJoinBuilder builder;
    EXPECT_EQ(builder.BuildJoinTrees(), 0u);
    builder.ReorderJoinTrees();
    EXPECT_EQ(builder.UseRightJoins(), 0u);
    EXPECT_EQ(builder.CountLeftNested(), 0u);
    EXPECT_TRUE(builder.EmitText(true).IsEmpty());
}

}  // namespace
