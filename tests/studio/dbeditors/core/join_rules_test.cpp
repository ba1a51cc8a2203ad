/*
 * Checks the rules that move table joins between a stored query, the editor's list of join rows
 * and the list of joined tables. Stored records are loaded into rows, rows are saved back as
 * records, and the joined list is rebuilt from the rows or, without rows, from the query's first
 * table. Dropped tables pass through a prompt and end up joined, pending or off the clipboard, and
 * pending ones become proposed rows. The tests that need table names resolved run against a real
 * catalogue for two drivers; the last one works on plain lists alone.
 */
#include "studio/dbeditors/core/join_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"

#include "studio/dbeditors/core/rules_catalogue.h"
#include "support/string_list_texts.h"

namespace corvane::dbeditors {
namespace {

using corvane::test::Fill;
using corvane::test::Strings;
using corvane::test::Texts;

// The join type is left outer rather than equal, so a load that ignored the stored type would fail
// the operator check.
TJoinCriteriaRec StoredJoin(const char* firstTable, const char* firstColumn,
                            const char* secondTable, const char* secondColumn) {
    TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
    StoreFieldText(record.firstTable, firstTable);
    StoreFieldText(record.firstColumn, firstColumn);
    StoreFieldText(record.secondTable, secondTable);
    StoreFieldText(record.secondColumn, secondColumn);
    record.joinType = kJoinLeftOuter;
    return record;
}

// The row is allocated with new and belongs to the list it is added to; JoinRows deletes it there.
// The default column "id" serves tests that look only at the tables.
CJoinInfo* Join(const char* first, const char* second, const char* firstColumn = "id",
                const char* secondColumn = "id") {
    auto* join = new CJoinInfo;
    join->SetFirstTable(first);
    join->SetFirstColumn(firstColumn);
    join->SetSecondTable(second);
    join->SetSecondColumn(secondColumn);
    return join;
}

// Owns the rows of its list, so a test that leaves early through a failed ASSERT still deletes
// them.
class JoinRows {
public:
    ~JoinRows() { DeleteObListContents(rows); }
    CObList rows;
};

using JoinRulesOnCatalogue = test::RulesCatalogue;

TEST_P(JoinRulesOnCatalogue, LoadedJoinsTakeTheirOwnersFromTheCatalogue) {
    TSearchSpecification specification;
    CJoinCriteriaArray stored;
    // Quotes around a stored name are not part of it: the quoted orders is still found in the
    // catalogue and gains its owner, and the column comes back as first name without quotes.
    stored.Append(StoredJoin("\"orders\"", "region", "people", "\"first name\""));
    stored.Append(StoredJoin("south.orders", "branch", "elsewhere.people", "id"));
    specification.SetJoinCriteria(&stored);
    JoinRows joins;
    LoadJoins(specification, joins.rows);
    // The second load must replace the rows of the first; if it appended, the count below would be
    // 4.
    LoadJoins(specification, joins.rows);
    ASSERT_EQ(joins.rows.GetCount(), 2);
    const auto* first = static_cast<CJoinInfo*>(joins.rows.GetHead());
    const auto* second = static_cast<CJoinInfo*>(joins.rows.GetTail());
    // A qualified table is left alone.
    EXPECT_EQ(first->GetFirstTable().Str(), Q("orders", "north"));
    EXPECT_EQ(first->GetSecondTable().Str(), Q("people"));
    EXPECT_EQ(first->GetSecondColumn(), "first name");
    EXPECT_EQ(first->GetOperator(), kJoinLeftOuter);
    EXPECT_EQ(second->GetFirstTable(), "south.orders");
    EXPECT_EQ(second->GetSecondTable(), "elsewhere.people");

    CStringList joined;
    // The names follow the rows in order, first table before second, so two joins give four
    // entries.
    RebuildJoinedTables(joins.rows, &specification, joined);
    EXPECT_EQ(Strings(joined),
              (Texts{Q("orders", "north"), Q("people"), "south.orders", "elsewhere.people"}));

    // Without joins the query's first table, as the catalogue names it, counts as joined.
    DeleteObListContents(joins.rows);
    CTextArray tables;
    // The stored name differs from the catalogue's in case and carries quotes, yet the catalogue's
    // own spelling must come out.
    tables.AddObject(new CText("\"PEOPLE\""));
    specification.SetTables(&tables);
    // Emptied first, so that the one name expected below can only come from this rebuild.
    joined.RemoveAll();
    RebuildJoinedTables(joins.rows, &specification, joined);
    EXPECT_EQ(Strings(joined), Texts{Q("people")});
}

TEST_P(JoinRulesOnCatalogue, SavedJoinsAreQuotedWithTheSelfJoinFlag) {
    JoinRows joins;
    // Both sides are the same table apart from case, which must still count as a self join. Of its
    // names only the one with a blank gets quotes when saved.
    joins.rows.AddTail(Join("people", "PEOPLE", "id", "first name"));
    joins.rows.AddTail(Join("order lines", "notes", "order id", "body"));
    // The type set here comes back as the text "true" in extraText; the record's joinType stays
    // kJoinEqual for both rows.
    static_cast<CJoinInfo*>(joins.rows.GetTail())->SetJoinType(1);
    TSearchSpecification specification;
    EXPECT_FALSE(SaveJoins(joins.rows, &specification));
    CJoinCriteriaArray stored;
    specification.GetJoinCriteria(stored);
    ASSERT_EQ(stored.GetCount(), 2u);
    const struct {
        Texts names;
        const char* flag;
        uint32_t selfJoin;
    } expected[] = {
        {{"id", "people", "\"first name\"", "PEOPLE"}, "false", 1},
        {{"\"order id\"", "\"order lines\"", "body", "notes"}, "true", 0},
    };
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        const TJoinCriteriaRec& r = stored.At(i);
        EXPECT_EQ((Texts{r.firstColumn, r.firstTable, r.secondColumn, r.secondTable}),
                  expected[i].names);
        EXPECT_STREQ(r.extraText, expected[i].flag);
        EXPECT_EQ(r.selfJoin, expected[i].selfJoin);
        EXPECT_EQ(r.joinType, kJoinEqual);
    }

    // A name too long for its field is refused by name; the stored joins stay.
    joins.rows.AddTail(Join("notes", std::string(130, 't').c_str(), "body", "c"));
    const StoreRefusal refusal = SaveJoins(joins.rows, &specification);
    EXPECT_TRUE(refusal);
    // The refusal names the table and column of the side that did not fit, here the second, since
    // notes and body are short enough.
    EXPECT_EQ(refusal.column.Str(), std::string(130, 't') + ".c");
    specification.GetJoinCriteria(stored);
    EXPECT_EQ(stored.GetCount(), 2u);
}

TEST_P(JoinRulesOnCatalogue, DroppedTablesAskOnceAndBecomeJoinedOrPending) {
    const struct {
        const char* name;
        Texts joinedBefore;
        Texts dropped;  // clipboard entries in order (visited from the last)
        // Cases that expect no prompt answer kCancel: were the prompt shown after all, the table
        // would leave the clipboard and the check of what is left would fail.
        JoinPromptAnswer answer;
        Texts joinedAfter;
        Texts pending;
        Texts left;   // the clipboard's tables after the drop
        Texts asked;  // the tables the prompt was shown for
        Texts unknown;
    } cases[] = {
        {"first table of an empty query",
         {},
         {"people"},
         JoinPromptAnswer::kCancel,
         {Q("people")},
         {},
         {"people"},
         {},
         {}},
        {"already joined",
         {Q("people")},
         {"people"},
         JoinPromptAnswer::kCancel,
         {Q("people")},
         {},
         {"people"},
         {},
         {}},
        {"two new tables, define",
         {Q("people")},
         {"notes", Q("orders", "north")},
         JoinPromptAnswer::kDefine,
         {Q("people")},
         {Q("orders", "north"), Q("notes")},
         {"notes", "orders"},
         {Q("orders", "north")},
         {}},
        {"two new tables, later",
         {Q("people")},
         {"notes", Q("orders", "north")},
         JoinPromptAnswer::kLater,
         {Q("people"), Q("orders", "north"), Q("notes")},
         {},
         {"notes", "orders"},
         {Q("orders", "north")},
         {}},
        {"cancel takes one table out, the next is pending",
         {Q("people")},
         {"notes", Q("orders", "north")},
         JoinPromptAnswer::kCancel,
         {Q("people")},
         {Q("notes")},
         {"notes"},
         {Q("orders", "north")},
         {}},
        {"an unknown table is refused",
         {Q("people")},
         {"ghost"},
         JoinPromptAnswer::kDefine,
         {Q("people")},
         {},
         {},
         {},
         {"ghost"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDSInfoClipboard clipboard;
        for (const std::string& table : c.dropped) {
            // The unknown table is an entry with nothing but a name, which the catalogue does not
            // hold.
            auto entry = table == "ghost" ? std::make_unique<CTableInfo>() : TableEntry(table);
            if (table == "ghost")
                entry->SetName("ghost");
            clipboard.AddTable(entry.get());
        }
        JoinRows joins;
        CStringList joined;
        Fill(joined, c.joinedBefore);
        CStringList pending;
        // No case expects this name afterwards, so a drop must start its pending list afresh.
        pending.AddTail("from an earlier drop");
        Texts asked;
        // With notes and orders dropped, orders is visited first and prompts. Define makes both
        // pending and later makes both joined, without asking again; cancel removes orders only,
        // and notes becomes pending unasked.
        const DroppedTablesResult result =
            AddDroppedTables(clipboard, joins.rows, joined, pending, [&](const CString& table) {
                asked.push_back(table.Str());
                return c.answer;
            });
        EXPECT_EQ(Strings(joined), c.joinedAfter);
        EXPECT_EQ(Strings(pending), c.pending);
        Texts left;
        // The clipboard keeps bare names such as orders, while the joined and pending lists hold
        // them as the catalogue qualifies them.
        for (int i = 0; i < clipboard.GetCount(); ++i)
            left.push_back(clipboard.GetAt(i)->GetName().Str());
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(result.anyTableLeft, !c.left.empty());
        EXPECT_EQ(asked, c.asked);
        Texts unknown;
        for (const CString& table : result.unknownTables)
            unknown.push_back(table.Str());
        EXPECT_EQ(unknown, c.unknown);

        // The Joins tab then offers a row per pending table, paired with the first joined one.
        const auto proposed = ProposePendingJoins(pending, joined);
        // Stops here on a mismatch, because the loop uses the same index into the expected list.
        ASSERT_EQ(proposed.size(), c.pending.size());
        for (size_t i = 0; i < proposed.size(); ++i) {
            EXPECT_EQ(proposed[i]->GetFirstTable().Str(), c.pending[i]);
            EXPECT_EQ(proposed[i]->GetSecondTable().Str(), c.joinedAfter.front());
            // The columns are left for the user to choose, so the first column is empty while the
            // operator is already set to equal.
            EXPECT_EQ(proposed[i]->GetFirstColumn(), "");
            EXPECT_EQ(proposed[i]->GetOperator(), kJoinOperatorEqual);
        }
    }
    EXPECT_EQ(UnknownJoinTableMessage("ghost"),
              "Cannot make a join  because  the table \" ghost\"  is not found in the current "
              "database.");
}

INSTANTIATE_TEST_SUITE_P(Drivers, JoinRulesOnCatalogue,
                         ::testing::Values(test::kSqliteDriver, test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(JoinRules, JoinedTablesFollowThePagesAndTheCloseWarningNamesTheUnjoined) {
    JoinRows joins;
    joins.rows.AddTail(Join("orders", "People"));
    CStringList used;
    CStringList joined;

    // A table no page uses and no join names leaves; a joined one stays.
    Fill(joined, {"orders", "notes", "people", "lines"});
    Fill(used, {"lines"});
    // Of the four, notes is neither used nor joined and goes. The join spells People with a
    // capital, so people stays only because case is ignored; lines stays because a page uses it.
    UpdateJoinedTables(used, joins.rows, joined);
    EXPECT_EQ(Strings(joined), (Texts{"orders", "people", "lines"}));

    // In the last case orders is not reported although its partner People is not in use: being
    // named by a join is enough.
    const struct {
        Texts used;
        Texts unjoined;
    } warnings[] = {
        {{"notes"}, {}},  // a single table needs no join
        {{"ORDERS", "people"}, {}},
        {{"orders", "notes", "lines"}, {"notes", "lines"}},
    };
    for (const auto& w : warnings) {
        // Fill replaces what the list held; with lines left over from above, the first case would
        // have two tables and warn.
        Fill(used, w.used);
        Texts unjoined;
        for (const CString& table : TablesWithoutJoin(used, joins.rows))
            unjoined.push_back(table.Str());
        EXPECT_EQ(unjoined, w.unjoined);
    }

    // Clearing needs the first flag set and no join rows. This call fails on the rows and the next
    // on the flag, so the three names survive until the last call meets both.
    EXPECT_FALSE(ClearIfNothingToJoin(true, true, joins.rows, joined));
    EXPECT_FALSE(ClearIfNothingToJoin(false, true, JoinRows().rows, joined));
    EXPECT_EQ(joined.GetCount(), 3);
    EXPECT_TRUE(ClearIfNothingToJoin(true, true, JoinRows().rows, joined));
    EXPECT_TRUE(joined.IsEmpty());
}

}  // namespace
}  // namespace corvane::dbeditors
