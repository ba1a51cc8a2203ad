/*
 * Checks the properties through which a search action shows its texts, each addressed by an id and
 * an index. FirstPropertyId and NextPropertyId walk them, GetPropertyText and SetPropertyText read
 * and write them, and find and replace works over the same texts. Ids 140 to 142 belong to
 * selected, order and group columns, 50 to 55 to criteria, 150 to 155 to having criteria and 160
 * to 162 to single values. List entries count from 1 and single values use index 0. The column
 * catalogue decides which column names the walk offers, so the tests fill it before they look.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/model/database_action_support.h"

namespace search_action_properties_test {
namespace {

using namespace dbtest;
using modeltest::Str;
using modeltest::T;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Every (id, index) the walk visits, from the first property on.
Pairs Walk(TQuerySpecification& action) {
    Pairs pairs;
    int32_t id = 0;
    int32_t index = 0;
    // The walk passes its position in id and index, and a result of 0 means another property was
    // found. The limit of 500 turns a walk that never ends into a failed comparison.
    for (int32_t r = action.FirstPropertyId(id, index); r == 0 && pairs.size() < 500;
         r = action.NextPropertyId(id, index)) {
        pairs.emplace_back(id, index);
    }
    return pairs;
}

// The pairs after the data-source part's walk (1, 2, 20 to 23, 3, 4, 5).
Pairs OwnPairs(TQuerySpecification& action) {
    Pairs pairs = Walk(action);
    const Pairs base = {{1, 0}, {2, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {3, 0}, {4, 0}, {5, 0}};
    // The size is tested first, so the slice of nine is never taken from a shorter list. The check
    // does not stop the test, hence the min in the return below.
    EXPECT_TRUE(pairs.size() >= base.size() && Pairs(pairs.begin(), pairs.begin() + 9) == base);
    return Pairs(pairs.begin() + std::min<size_t>(9, pairs.size()), pairs.end());
}

// A search on "orders" whose catalogue knows orders.id and orders.total, and customers.city as a
// variable column.
void Catalogue(TSearchSpecification& search) {
    SetTableNames(search, {"orders", "customers"});
    search.DataDictionaryArray()->Append(Column("orders", "id", "LONG"));
    search.DataDictionaryArray()->Append(Column("orders", "total", "DECI"));
    search.DataDictionaryArray()->Append(Column("customers", "city", "!VAR"));
    // An entry of type "!CST" is in the catalogue, yet the walk offers it like an unknown column,
    // as it does one of type "!VAR". Only ordinary catalogue columns are passed over.
    search.DataDictionaryArray()->Append(Column("orders", "formula", "!CST"));
}

// Each column is placed under "orders", so a column of another table has to carry that table in
// its text, as in "customers.city". The order given here sets the positions, from 1, that property
// indexes and order entries refer to.
void Select(TSearchSpecification& search, const std::vector<const char*>& columns) {
    CSearchColumnArray selected;
    for (const char* column : columns)
        selected.Append(Selected("orders", column));
    search.SetSearchColumns(&selected);
}

TEST(SearchActionProperties, WalkTable) {
    struct Case {
        const char* what;
        std::function<void(TSearchSpecification&)> setup;
        Pairs expected;
    };
    // These three single values end every walk, whatever the lists hold.
    const Pairs tail = {{160, 0}, {161, 0}, {162, 0}};
    const auto with = [&tail](Pairs pairs) {
        pairs.insert(pairs.end(), tail.begin(), tail.end());
        return pairs;
    };
    const Case cases[] = {
        {"one catalogue column", [](TSearchSpecification& s) { Select(s, {"id"}); }, tail},
        {"functions around catalogue, variable, custom and unknown columns",
         [](TSearchSpecification& s) {
             // The function is looked through before the catalogue is asked. The first column is
             // the ordinary orders.total and is skipped; the variable city, the custom formula and
             // the unknown "nothing" are offered as 2, 3 and 4.
             Select(s, {"SUM(total)", "MAX(customers.city)", "formula", "COUNT(nothing)"});
         },
         with({{140, 2}, {140, 3}, {140, 4}})},
        {"criteria on a catalogue and on a custom column, without selected columns",
         [](TSearchSpecification& s) {
             // Id 51 is a criterion's column name. The first criterion uses the catalogue column
             // total and lacks it; "price*2" is not in the catalogue, so the second has all six
             // ids. Criteria need no selected columns to be walked.
             CCriteriaArray criteria;
             criteria.Append(Criterion("", "orders", "total", "gthn", "1"));
             criteria.Append(Criterion("and ", "orders", "price*2", "lthn", "9"));
             s.SetCriteria(&criteria);
         },
         with({{50, 1},
               {52, 1},
               {53, 1},
               {54, 1},
               {55, 1},
               {50, 2},
               {51, 2},
               {52, 2},
               {53, 2},
               {54, 2},
               {55, 2}})},
        {"every group",
         [](TSearchSpecification& s) {
             // Order entry "1" stands for the ordinary column id and is skipped, while "2" stands
             // for COUNT(nothing) and is offered as 141. Of the groups only region is unknown,
             // giving index 2. The having criterion offers its column as 151 although total is in
             // the catalogue, which an ordinary criterion would not do.
             Select(s, {"id", "COUNT(nothing)"});
             COrderInfoArray order;
             order.Append(Order("orders", "1", "true"));
             order.Append(Order("orders", "2", "true"));
             s.SetOrderColumns(&order);
             CColumnReferenceArray groups;
             groups.Append(Group("orders", "id"));
             groups.Append(Group("orders", "region"));
             s.SetGroupColumns(&groups);
             CCriteriaArray having;
             having.Append(Criterion("", "orders", "SUM(total)", "gthn", "5"));
             s.SetHavingCriteria(&having);
             CCriteriaArray criteria;
             criteria.Append(Criterion("", "orders", "id", "iseq", "1"));
             s.SetCriteria(&criteria);
         },
         with({{140, 2},
               {141, 2},
               {142, 2},
               {150, 1},
               {151, 1},
               {152, 1},
               {153, 1},
               {154, 1},
               {155, 1},
               {50, 1},
               {52, 1},
               {53, 1},
               {54, 1},
               {55, 1}})},
        {"order and group columns are reached only through selected columns",
         [](TSearchSpecification& s) {
             // The same region is offered as 142 in the case above, where columns are selected.
             // Here none are, and the walk goes straight to the closing values.
             CColumnReferenceArray groups;
             groups.Append(Group("orders", "region"));
             s.SetGroupColumns(&groups);
         },
         tail},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh action, so lists set by one case cannot show up in the next.
        TSearchSpecification search;
        Catalogue(search);
        c.setup(search);
        EXPECT_EQ(OwnPairs(search), c.expected) << c.what;
    }
}

TEST(SearchActionProperties, ValidIdsAndTexts) {
    TSearchSpecification search;
    Catalogue(search);
    Select(search, {"id", "AVG(customers.city)"});
    COrderInfoArray order;
    order.Append(Order("orders", "2", "true"));
    // There are only two selected columns, so position 9 points at nothing.
    order.Append(Order("orders", "9", "true"));
    search.SetOrderColumns(&order);
    CColumnReferenceArray groups;
    groups.Append(Group("orders", "a"));
    groups.Append(Group("orders", "b"));
    search.SetGroupColumns(&groups);
    CCriteriaArray criteria;
    criteria.Append(Criterion("or  ", "orders", "id", "gteq", "3", "", "true", "false"));
    criteria.Append(Criterion("and ", "orders", "id", "cont", "x"));
    search.SetCriteria(&criteria);
    search.SetResultSetName(T("Rows"));

    struct Valid {
        int32_t id;
        int32_t index;
        bool valid;
    };
    // Validity is wider than the walk: 24 is valid though the walk does not visit it. List ids are
    // valid from 1 up to the number of entries, so 140 with index 0 fails, and so does 150 when
    // there are no having criteria.
    const Valid valid[] = {
        {142, 2, true}, {142, 3, false}, {150, 1, false}, {55, 2, true},
        {50, 3, false}, {140, 0, false}, {160, 0, true},  {162, 0, true},
        {24, 0, true},  {70, 1, false},  {1, 0, true},
    };
    for (const Valid& v : valid)
        EXPECT_EQ(search.IsValidPropertyId(v.id, v.index), v.valid) << v.id << "," << v.index;

    struct Text {
        int32_t id;
        int32_t index;
        int32_t result;
        const char* text;
    };
    // A result of -2 means there is no such text, and the caller's variable must then stay as it
    // was. Functions are stripped, so AVG(customers.city) reads as the bare column. The operator
    // "gteq" shows as ">=", while "cont" has no symbol and reads as an empty text with result 0.
    const Text texts[] = {
        {140, 2, 0, "customers.city"},
        // An order entry names its selected column by position.
        {141, 1, 0, "customers.city"},
        {141, 2, -2, "unchanged"},
        {142, 2, 0, "b"},
        {50, 1, 0, "or  "},
        {51, 1, 0, "id"},
        {52, 1, 0, ">="},
        {52, 2, 0, ""},
        {54, 1, 0, "true"},
        {55, 1, 0, "false"},
        {53, 3, -2, "unchanged"},
        {162, 0, 0, "Rows"},
    };
    for (const Text& t : texts) {
        // The starting text makes an untouched output visible.
        CText out("unchanged");
        EXPECT_EQ(search.GetPropertyText(out, t.id, t.index), t.result) << t.id;
        EXPECT_EQ(Str(out), t.text) << t.id << "," << t.index;
    }
}

TEST(SearchActionProperties, SettersKeepTheRecordsSound) {
    TSearchSpecification search;
    Catalogue(search);
    Select(search, {"COUNT(nothing)", "plain"});
    COrderInfoArray order;
    order.Append(Order("orders", "1", "true"));
    order.Append(Order("orders", "byname", "true"));
    search.SetOrderColumns(&order);
    CCriteriaArray criteria;
    criteria.Append(Criterion("", "orders", "x", "iseq", "1"));
    criteria.Append(Criterion("", "orders", "x", "cont", "1"));
    search.SetCriteria(&criteria);

    const auto text = [&search](int32_t id, int32_t index) {
        CText out;
        search.GetPropertyText(out, id, index);
        return Str(out);
    };
    // This index counts from 0, whereas property indexes count from 1, so column(0) shows what
    // property 140 with index 1 wrote.
    const auto column = [&search](uint32_t index) {
        CSearchColumnArray columns;
        search.GetSearchColumns(columns);
        return Str(FieldText(columns.At(index).columnName));
    };

    // The function around a selected column stays.
    search.SetPropertyText(T("something"), 140, 1);
    // The caller supplies only the inner name, and the setter puts it back between "COUNT(" and
    // ")".
    EXPECT_EQ(column(0), "COUNT(something)");
    // A text that does not fit the field is refused and the field keeps its text.
    const std::string tooLong(130, 'q');
    EXPECT_EQ(search.SetPropertyText(CText(tooLong.c_str()), 140, 2),
              TSearchSpecification::kPropertyTooLong);
    EXPECT_EQ(column(1), "plain");
    // The limit applies to the finished text: 121 characters would fit alone, but "COUNT(" and ")"
    // add 7 and make 128, one more than the field holds.
    EXPECT_EQ(search.SetPropertyText(CText(std::string(121, 'q').c_str()), 140, 1),
              TSearchSpecification::kPropertyTooLong);
    EXPECT_EQ(column(0), "COUNT(something)");
    EXPECT_EQ(search.SetPropertyText(T("x"), 140, 3), TQuerySpecification::kPropertyNotMine);

    // An order entry that names a selected column by position keeps its position.
    search.SetPropertyText(T("renamed"), 141, 1);
    COrderInfoArray orderBack;
    search.GetOrderColumns(orderBack);
    // Storing "renamed" here would cut the entry's link to the first selected column.
    EXPECT_EQ(Str(FieldText(orderBack.At(0).columnName)), "1");
    search.SetPropertyText(T("other"), 141, 2);
    search.GetOrderColumns(orderBack);
    EXPECT_EQ(Str(FieldText(orderBack.At(1).columnName)), "other");

    // Operators are shown as symbols and stored as codes.
    struct Operator {
        int32_t index;
        const char* text;
        const char* stored;
    };
    // The rows build on each other. Criterion 2 starts as "cont", which reads as an empty text, so
    // writing an empty text must leave the code alone. A setter also takes a code directly, as
    // "swth" shows.
    const Operator operators[] = {
        {1, "=", "iseq"},    {1, "!=", "isnt"}, {1, "<=", "lteq"},   {2, "", "cont"},
        {2, "cont", "cont"}, {2, ">", "gthn"},  {2, "swth", "swth"},
    };
    for (const Operator& o : operators) {
        search.SetPropertyText(T(o.text), 52, o.index);
        EXPECT_EQ(Str(FieldText(search.CriteriaArray()->At(uint32_t(o.index) - 1).operatorCode)),
                  o.stored)
            << o.text;
    }
    // The last row left "swth" here, which has no symbol either.
    EXPECT_EQ(text(52, 2), "");

    search.SetPropertyText(T("99"), 160, 0);
    EXPECT_EQ(text(160, 0), "99");
}

// The document converter rewrites every property with the text it read; that must change
// nothing.
TEST(SearchActionProperties, RewritingEveryPropertyChangesNothing) {
    TSearchSpecification search;
    FillSearch(search);
    Catalogue(search);
    CCriteriaArray criteria;
    // The operator "cont" reads as an empty text. If the setter stored that, this round would wipe
    // the code.
    criteria.Append(Criterion("", "orders", "calc", "cont", "a"));
    criteria.Append(Criterion("or  ", "orders", "calc", "iseq", "b"));
    criteria.Append(Criterion("", "orders", "calc", "inul", ""));
    search.SetCriteria(&criteria);
    Select(search, {"id", "COUNT(calc)"});
    COrderInfoArray order;
    // The entry names COUNT(calc) by position. Its property reads as the column's name, and
    // writing that name back must not replace the "2".
    order.Append(Order("orders", "2", "true"));
    search.SetOrderColumns(&order);
    // Clone with a null target creates a new action that the caller owns. It serves as the
    // snapshot to compare with.
    std::unique_ptr<TQuerySpecification> before(search.Clone(nullptr));

    int32_t id = 0;
    int32_t index = 0;
    int visited = 0;
    // The action is changed while it is being walked, so setting a text must not disturb the
    // position held in id and index.
    for (int32_t r = search.FirstPropertyId(id, index); r == 0;
         r = search.NextPropertyId(id, index)) {
        CText value;
        search.GetPropertyText(value, id, index);
        search.SetPropertyText(value, id, index);
        ++visited;
    }
    // Makes sure the walk reached the lists, since an action that offered nothing would compare
    // equal too.
    EXPECT_GT(visited, 20);
    EXPECT_TRUE(search.IsEqual(before.get()));
}

TEST(SearchActionProperties, ReplaceReachesCustomColumns) {
    TSearchSpecification search;
    Catalogue(search);
    Select(search, {"COUNT(old_col)", "id"});
    CColumnReferenceArray groups;
    groups.Append(Group("orders", "old_col"));
    search.SetGroupColumns(&groups);
    CCriteriaArray criteria;
    // The column and the value hold the same text, so both have to change while the operator
    // stays.
    criteria.Append(Criterion("", "orders", "old_col", "iseq", "old_col"));
    search.SetCriteria(&criteria);
    // The engine is a local declared after the action and is destroyed before it, which is why it
    // is taken off again below.
    modeltest::SubstringSearchEngine engine("old_col", "new_col");
    search.SetSearchEngine(&engine);

    CActionMatch match;
    ASSERT_EQ(search.FindInProperties(match, 0, 0, 0), 0);
    EXPECT_EQ(match.GetPropertyId(), 140);
    // One call starts at the match and carries on through the properties behind it. The result -1
    // comes back after the last replacement, and the checks below find every occurrence changed.
    EXPECT_EQ(search.ReplaceInProperties(match), -1);
    search.ClearSearchEngine();

    CSearchColumnArray columns;
    search.GetSearchColumns(columns);
    // Replacing goes through the same rule as setting: only the name inside the function changes.
    EXPECT_EQ(Str(FieldText(columns.At(0).columnName)), "COUNT(new_col)");
    CColumnReferenceArray groupsBack;
    search.GetGroupColumns(groupsBack);
    EXPECT_EQ(Str(FieldText(groupsBack.At(0).columnName)), "new_col");
    const TCriteriaRec& criterion = search.CriteriaArray()->At(0);
    EXPECT_EQ(Str(FieldText(criterion.columnName)), "new_col");
    EXPECT_EQ(Str(FieldText(criterion.value)), "new_col");
    EXPECT_EQ(Str(FieldText(criterion.operatorCode)), "iseq");
}

}  // namespace
}  // namespace search_action_properties_test
