/*
 * Tests the lists behind a SELECT editor: selected columns, ORDER BY, GROUP BY and group criteria.
 * Helpers fill a TSearchSpecification with stored rows, SelectLists::Load turns them into records,
 * a test edits these or changes the select type, and Save writes them back into the same
 * specification, where other helpers read them as strings joined with bars. A selected column
 * refers to its ORDER BY entry by index in m_nIndex, so a direct edit of that list has to be
 * followed by RelinkOrderColumns before Save.
 */
#include "studio/dbeditors/core/select_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::dbeditors {
namespace {

using Rows = std::vector<std::string>;

std::string FieldOf(const char* field) {
    return corvane::shell::FieldString(field).GetString();
}

// A row is column, table and, if wanted, an alias. The first two are read unchecked, so a row must
// give the table even when it is empty.
void StoreColumns(TSearchSpecification& spec, std::initializer_list<Rows> rows) {
    CSearchColumnArray array;
    for (const Rows& row : rows) {
        TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
        StoreFieldText(record.columnName, row[0].c_str());
        StoreFieldText(record.tableName, row[1].c_str());
        StoreFieldText(record.columnAlias, row.size() > 2 ? row[2].c_str() : "");
        array.Append(record);
    }
    spec.SetSearchColumns(&array);
}

// The optional third text is the direction; a row without it is stored as "true", ascending.
void StoreOrder(TSearchSpecification& spec, std::initializer_list<Rows> rows) {
    COrderInfoArray array;
    for (const Rows& row : rows) {
        TOrderInfoRec record = EmptyRecord<TOrderInfoRec>();
        StoreFieldText(record.columnName, row[0].c_str());
        StoreFieldText(record.tableName, row[1].c_str());
        StoreFieldText(record.ascending, row.size() > 2 ? row[2].c_str() : "true");
        array.Append(record);
    }
    spec.SetOrderColumns(&array);
}

void StoreGroup(TSearchSpecification& spec, std::initializer_list<Rows> rows) {
    CColumnReferenceArray array;
    for (const Rows& row : rows) {
        TColumnRefRec record = EmptyRecord<TColumnRefRec>();
        StoreFieldText(record.columnName, row[0].c_str());
        StoreFieldText(record.tableName, row[1].c_str());
        array.Append(record);
    }
    spec.SetGroupColumns(&array);
}

// The action's data dictionary knows these "table.column" names as text columns.
void Know(TSearchSpecification& spec, std::initializer_list<const char*> names) {
    for (const std::string name : names) {
        TColumnInfoRec entry = EmptyRecord<TColumnInfoRec>();
        // The last dot separates the column, so "s.b.z" becomes table s.b and column z. A name
        // without a dot would land whole in both fields.
        const size_t dot = name.rfind('.');
        StoreFieldText(entry.tableName, name.substr(0, dot).c_str());
        StoreFieldText(entry.columnName, name.substr(dot + 1).c_str());
        entry.dataType = 0x74657874;  // 'text'
        spec.DataDictionaryArray()->Append(entry);
    }
}

// Operator, column, table, value.
void StoreHaving(TSearchSpecification& spec, std::initializer_list<Rows> rows) {
    CCriteriaArray array;
    for (const Rows& row : rows) {
        // The conjunction is not set here, yet Save is expected to write "and " for it. Each row
        // must have all four texts.
        TCriteriaRec record = EmptyRecord<TCriteriaRec>();
        StoreFieldText(record.operatorCode, row[0].c_str());
        StoreFieldText(record.columnName, row[1].c_str());
        StoreFieldText(record.tableName, row[2].c_str());
        StoreFieldText(record.value, row[3].c_str());
        array.Append(record);
    }
    spec.SetHavingCriteria(&array);
}

// Each stored row as "column|table" (and "|alias" or "|ascending").
Rows Columns(const TSearchSpecification& spec) {
    CSearchColumnArray array;
    spec.GetSearchColumns(array);
    Rows rows;
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
        const TSearchColumnRec& r = array.At(i);
        rows.push_back(FieldOf(r.columnName) + "|" + FieldOf(r.tableName) + "|" +
                       FieldOf(r.columnAlias));
    }
    return rows;
}
Rows Order(const TSearchSpecification& spec) {
    COrderInfoArray array;
    spec.GetOrderColumns(array);
    Rows rows;
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
        const TOrderInfoRec& r = array.At(i);
        rows.push_back(FieldOf(r.columnName) + "|" + FieldOf(r.tableName) + "|" +
                       FieldOf(r.ascending));
    }
    return rows;
}
Rows Group(const TSearchSpecification& spec) {
    CColumnReferenceArray array;
    spec.GetGroupColumns(array);
    Rows rows;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        rows.push_back(FieldOf(array.At(i).columnName) + "|" + FieldOf(array.At(i).tableName));
    return rows;
}
Rows Having(const TSearchSpecification& spec) {
    CCriteriaArray array;
    spec.GetHavingCriteria(array);
    Rows rows;
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
        const TCriteriaRec& r = array.At(i);
        // The conjunction comes first and keeps its trailing blank, so expected rows begin with
        // "and |".
        rows.push_back(FieldOf(r.conjunction) + "|" + FieldOf(r.operatorCode) + "|" +
                       FieldOf(r.columnName) + "|" + FieldOf(r.tableName) + "|" + FieldOf(r.value));
    }
    return rows;
}

// Copies the pointers, not the records, so a loop over the result can change the list, but a
// record deleted meanwhile leaves a dangling pointer behind. An element of another class becomes a
// null entry rather than being skipped, and the callers dereference without a check.
template <class Record>
std::vector<Record*> Items(const CObList& list) {
    std::vector<Record*> items;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        items.push_back(dynamic_cast<Record*>(list.GetNext(pos)));
    return items;
}

// Each selected column as "table.column:function".
Rows Selected(const SelectLists& lists) {
    Rows rows;
    for (const CSearchColumnInfo* c : Items<CSearchColumnInfo>(lists.columns)) {
        // A column without a table starts with the dot and one without a function ends with the
        // colon: ".price * 2:".
        rows.push_back(std::string(c->GetQualifiedTable().GetString()) + "." +
                       c->GetColumnName().GetString() + ":" + c->GetAggregate().GetString());
    }
    return rows;
}
// Reads the entries through their base class, since only table and name matter here; the function
// is left out.
Rows GroupEntries(const SelectLists& lists) {
    Rows rows;
    for (const CColumnBaseInfo* c : Items<CColumnBaseInfo>(lists.groupBy))
        rows.push_back(std::string(c->GetQualifiedTable().GetString()) + "." +
                       c->GetColumnName().GetString());
    return rows;
}

TEST(SelectRules, TheSelectTypeFollowsWhatWasStored) {
    // A GROUP BY counts only if it names a selected column. The match ignores case, and the entry
    // keeps its own spelling, Customers.CITY. One naming zip while only city is selected is
    // dropped on loading, which leaves the type normal. An aggregate without any GROUP BY means a
    // summary of all rows.
    const struct {
        const char* label;
        std::initializer_list<Rows> columns;
        std::initializer_list<Rows> group;
        SelectType type;
        Rows groupAfter;
    } cases[] = {
        {"group by a selected column",
         {{"city", "customers"}},
         {{"CITY", "Customers"}},
         SelectType::kGroupSummaries,
         {"Customers.CITY"}},
        {"a MAX column", {{"MAX(orders.amount)", ""}}, {}, SelectType::kTotalSummary, {}},
        {"a GROUP BY naming no selected column",
         {{"city", "customers"}},
         {{"zip", "customers"}},
         SelectType::kNormal,
         {}},
        {"plain columns",
         {{"city", "customers"}, {"zip", "customers"}},
         {},
         SelectType::kNormal,
         {}},
    };
    for (const auto& c : cases) {
        TSearchSpecification spec;
        Know(spec, {"customers.city", "customers.zip", "orders.amount"});
        StoreColumns(spec, c.columns);
        StoreGroup(spec, c.group);
        SelectLists lists;
        lists.Load(spec);
        EXPECT_EQ(lists.GetSelectType(), c.type) << c.label;
        EXPECT_EQ(GroupEntries(lists), c.groupAfter) << c.label;
    }
}

TEST(SelectRules, OrderByLinksByPositionAliasAndName) {
    // Links are zero-based indexes into the ORDER BY list, with -1 for none, whereas saved entries
    // hold the one-based position of the column. Position 2 thus sets the second column's link to
    // 0 and is saved as 2 again. The alias total links both the first and the third column, and
    // the last of them, 3, is saved. Loading compares names with case, so AMOUNT finds nothing; in
    // this normal type such unlinked entries are saved as they were stored.
    const struct {
        const char* label;
        std::initializer_list<Rows> order;
        std::vector<LONG> links;  // of the three selected columns
        Rows saved;
    } cases[] = {
        {"position", {{"2", ""}}, {-1, 0, -1}, {"2||true"}},
        {"alias names two columns", {{"total", "", "false"}}, {0, -1, 0}, {"3||false"}},
        {"name", {{"amount", "o"}}, {0, -1, -1}, {"1||true"}},
        {"name in another case", {{"AMOUNT", "o"}}, {-1, -1, -1}, {"AMOUNT|o|true"}},
        {"position past the columns", {{"7", ""}}, {-1, -1, -1}, {"7||true"}},
        {"unknown name", {{"zip", "c"}}, {-1, -1, -1}, {"zip|c|true"}},
    };
    for (const auto& c : cases) {
        TSearchSpecification spec;
        Know(spec, {"o.amount", "c.city", "c.id"});
        StoreColumns(spec, {{"amount", "o", "total"}, {"city", "c", ""}, {"id", "c", "total"}});
        StoreOrder(spec, c.order);
        // Save takes no argument and writes to the specification last loaded, so that object has
        // to outlive its use by the lists. Declaring it first ensures this.
        SelectLists lists;
        lists.Load(spec);
        std::vector<LONG> links;
        for (const CSearchColumnInfo* column : Items<CSearchColumnInfo>(lists.columns))
            links.push_back(column->m_nIndex);
        EXPECT_EQ(links, c.links) << c.label;
        lists.Save();
        EXPECT_EQ(Order(spec), c.saved) << c.label;
    }
}

TEST(SelectRules, SavingWritesWhatEachSelectTypeStores) {
    TSearchSpecification spec;
    Know(spec, {"customers.city", "customers.id"});
    StoreColumns(spec, {{"city", "customers"}, {"COUNT(DISTINCT customers.id)", ""}});
    StoreOrder(spec, {{"1", ""}});
    StoreGroup(spec, {{"city", "customers"}});
    StoreHaving(spec, {{"gthn", "COUNT(DISTINCT customers.id)", "", "2"},
                       {"nnul", "MAX(customers.city)", "", "x"}});
    // Normal drops COUNT DISTINCT, so id returns to a plain column with its table in the table
    // field, and neither GROUP BY nor HAVING is written. The summary of all rows gives city a MAX
    // and stores no ORDER BY either. With groups everything is kept, but the nnul criterion loses
    // its value x.
    const struct {
        SelectType type;
        Rows columns, order, group, having;
    } cases[] = {
        {SelectType::kGroupSummaries,
         {"city|customers|", "COUNT(DISTINCT customers.id)||"},
         {"1||true"},
         {"city|customers"},
         {"and |gthn|COUNT(DISTINCT customers.id)||2", "and |nnul|MAX(customers.city)||"}},
        {SelectType::kTotalSummary,
         {"MAX(customers.city)||", "COUNT(DISTINCT customers.id)||"},
         {},
         {},
         {}},
        {SelectType::kNormal, {"city|customers|", "id|customers|"}, {"1||true"}, {}, {}},
    };
    for (const auto& c : cases) {
        // Each type needs a freshly filled specification, because Save overwrites the stored rows
        // that the next type would start from.
        TSearchSpecification copy;
        Know(copy, {"customers.city", "customers.id"});
        StoreColumns(copy, {{"city", "customers"}, {"COUNT(DISTINCT customers.id)", ""}});
        StoreOrder(copy, {{"1", ""}});
        StoreGroup(copy, {{"city", "customers"}});
        StoreHaving(copy, {{"gthn", "COUNT(DISTINCT customers.id)", "", "2"},
                           {"nnul", "MAX(customers.city)", "", "x"}});
        SelectLists lists;
        lists.Load(copy);
        lists.ApplySelectType(c.type);
        // Save returns the columns it refused; an empty result means that all were written.
        EXPECT_TRUE(lists.Save().IsEmpty());
        const int type = static_cast<int>(c.type);
        EXPECT_EQ(Columns(copy), c.columns) << type;
        EXPECT_EQ(Order(copy), c.order) << type;
        EXPECT_EQ(Group(copy), c.group) << type;
        EXPECT_EQ(Having(copy), c.having) << type;
    }

    // Summaries of groups whose GROUP BY was emptied store no HAVING.
    SelectLists lists;
    lists.Load(spec);
    // The record is not in any list: RemoveGroupColumn finds the entry by column and table name,
    // not by address.
    CColumnBaseInfo city;
    city.m_strColumnName = "city";
    city.SetTableName("customers");
    EXPECT_TRUE(lists.RemoveGroupColumn(&city));
    lists.Save();
    EXPECT_EQ(Group(spec), Rows{});
    EXPECT_EQ(Having(spec), Rows{});
}

TEST(SelectRules, LoadingReplacesTheLists) {
    TSearchSpecification first;
    Know(first, {"customers.city", "customers.zip"});
    StoreColumns(first, {{"city", "customers"}, {"zip", "customers"}});
    StoreOrder(first, {{"2", "", "false"}});
    TSearchSpecification second;
    Know(second, {"orders.amount"});
    StoreColumns(second, {{"MAX(orders.amount)", ""}});
    SelectLists lists;
    lists.Load(first);
    // Loading the same specification twice must not double the entries, so Load has to empty the
    // lists before filling them.
    lists.Load(first);
    EXPECT_EQ(Selected(lists), (Rows{"customers.city:", "customers.zip:"}));
    EXPECT_EQ(lists.orderBy.GetCount(), 1);
    lists.Save();
    EXPECT_EQ(Columns(first), (Rows{"city|customers|", "zip|customers|"}));
    EXPECT_EQ(Order(first), (Rows{"2||false"}));

    lists.Load(second);
    EXPECT_EQ(Selected(lists), (Rows{"orders.amount:MAX"}));
    // The second specification has no ORDER BY, so an entry found here would be left over from the
    // first.
    EXPECT_TRUE(lists.orderBy.IsEmpty());
    EXPECT_EQ(lists.GetSelectType(), SelectType::kTotalSummary);
}

TEST(SelectRules, ATextTooLongForItsFieldIsRefusedNamingTheColumn) {
    TSearchSpecification spec;
    Know(spec, {"customers.city"});
    StoreColumns(spec, {{"city", "customers"}});
    StoreOrder(spec, {{"1", ""}});
    SelectLists lists;
    lists.Load(spec);
    // 120 characters fit a table field, but not inside SUM(...) with the column.
    const std::string table(120, 't');
    CColumnBaseInfo amount;
    amount.m_strColumnName = "amount";
    amount.SetTableName(table.c_str());
    // The list holds CSearchColumnInfo records while amount is only a CColumnBaseInfo, so the
    // column added is a record of its own and amount stays with the test.
    lists.AddPlainColumn(&amount);
    lists.ApplySelectType(SelectType::kTotalSummary);

    const SelectSaveRefusal refusal = lists.Save();
    // ASSERT rather than EXPECT, because the next check reads element 0 and must not run on an
    // empty array.
    ASSERT_EQ(refusal.columns.GetSize(), 1);
    EXPECT_EQ(std::string(refusal.columns.GetAt(0).GetString()), table + ".amount");
    // The selected columns stay as stored; ORDER BY, which this type does not keep, is written.
    EXPECT_EQ(Columns(spec), Rows{"city|customers|"});
    EXPECT_EQ(Order(spec), Rows{});

    // Back in the normal type the function goes, so table and column are stored in separate fields
    // again. The 120 characters then fit, and the same lists that were refused before are written.
    lists.ApplySelectType(SelectType::kNormal);
    EXPECT_TRUE(lists.Save().IsEmpty());
    EXPECT_EQ(Columns(spec), (Rows{"city|customers|", "amount|" + table + "|"}));
}

TEST(SelectRules, SelectTypeChangesNormaliseTheLists) {
    TSearchSpecification spec;
    Know(spec, {"customers.city", "customers.zip"});
    StoreColumns(spec, {{"city", "customers"}, {"zip", "customers"}});
    SelectLists lists;
    lists.Load(spec);
    // Neither column is in GROUP BY, so each has to be an aggregate; MAX is what a column without
    // a function receives.
    lists.ApplySelectType(SelectType::kGroupSummaries);
    EXPECT_EQ(Selected(lists), (Rows{"customers.city:MAX", "customers.zip:MAX"}));
    // NONE: the column loses its function and joins GROUP BY, once however often.
    auto* city = Items<CSearchColumnInfo>(lists.columns)[0];
    EXPECT_TRUE(lists.ClearColumnAggregate(city, false));
    EXPECT_TRUE(lists.AddGroupColumn(city));
    // False reports that the column is already in GROUP BY, and the list keeps its single entry.
    EXPECT_FALSE(lists.AddGroupColumn(city));
    EXPECT_EQ(GroupEntries(lists), Rows{"customers.city"});
    // The lookup ignores case, and an empty string means that the column has no function.
    EXPECT_EQ(lists.GetColumnAggregate("CUSTOMERS", "CITY"), "");
    // SUM: the function is set and the column leaves GROUP BY.
    city->SetAggregate("SUM");
    EXPECT_TRUE(lists.RemoveGroupColumn(city));
    EXPECT_EQ(GroupEntries(lists), Rows{});
    EXPECT_EQ(lists.GetColumnAggregate("customers", "city"), "SUM");

    // Puts an entry back into GROUP BY and adds a criterion, so that the change to the normal type
    // has something to clear in both lists. The test does not delete the criterion after handing
    // it over.
    lists.AddGroupColumn(city);
    lists.groupCriteria.AddTail(new CGroupCriteriaInfo);
    lists.ApplySelectType(SelectType::kNormal);
    EXPECT_EQ(Selected(lists), (Rows{"customers.city:", "customers.zip:"}));
    EXPECT_TRUE(lists.groupBy.IsEmpty());
    EXPECT_TRUE(lists.groupCriteria.IsEmpty());

    // A function already set survives the change of type: only city, which has none, becomes MAX,
    // while zip keeps SUM.
    Items<CSearchColumnInfo>(lists.columns)[1]->SetAggregate("SUM");
    lists.ApplySelectType(SelectType::kTotalSummary);
    EXPECT_EQ(Selected(lists), (Rows{"customers.city:MAX", "customers.zip:SUM"}));
}

TEST(SelectRules, RemovedGroupColumnsGetMaxBackExceptExpressions) {
    TSearchSpecification spec;
    Know(spec, {"customers.city"});
    StoreColumns(spec, {{"city", "customers"}, {"price * 2", ""}, {"<@ARG sort>", ""}});
    SelectLists lists;
    lists.Load(spec);
    // Every column takes the same path into GROUP BY and out again. Only city, a real table
    // column, ends with MAX; the expression and the variable have to come through without a
    // function.
    for (CSearchColumnInfo* column : Items<CSearchColumnInfo>(lists.columns)) {
        lists.AddGroupColumn(column);
        lists.RestoreColumnAggregate(column, false);
        lists.RemoveGroupColumn(column);
    }
    EXPECT_EQ(Selected(lists), (Rows{"customers.city:MAX", ".price * 2:", ".<@ARG sort>:"}));
    EXPECT_TRUE(lists.groupBy.IsEmpty());
}

// A data-source drop of catalogue columns of one table.
struct Drop {
    TDSInfoClipboard clipboard;
    explicit Drop(std::initializer_list<const char*> names) {
        TTableCatalogRec table;
        table.Init();
        table.SetTableName("customers", -1);
        CTableInfo info;
        info.SetName("customers");
        for (const char* name : names) {
            TColumnCatalogRec column;
            column.Init();
            column.SetCatalogFirstName("customers", -1);
            column.SetColumnName(name, -1);
            // These locals are gone by the time a test reads the clipboard, so what AddColumn
            // stores must not depend on their addresses.
            CColumnInfo dropped(column, &table);
            clipboard.AddColumn(&info, &dropped);
        }
    }
};

TEST(SelectRules, DropsAddColumnsAsTheSelectTypeWants) {
    const struct {
        SelectType type;
        Rows selected;
    } cases[] = {
        {SelectType::kNormal, {"customers.city:", "customers.zip:"}},
        {SelectType::kGroupSummaries, {"customers.city:MAX", "customers.zip:MAX"}},
        {SelectType::kTotalSummary, {"customers.city:MAX", "customers.zip:MAX"}},
    };
    for (const auto& c : cases) {
        SelectLists lists;
        // The type is set on empty lists without any Load, so it has to be remembered and applied
        // to the columns dropped later.
        lists.ApplySelectType(c.type);
        Drop drop{"city", "zip"};
        // The result is the number of columns dropped, here both of them.
        EXPECT_EQ(lists.DropCatalogueColumns(drop.clipboard), 2);
        EXPECT_EQ(Selected(lists), c.selected) << static_cast<int>(c.type);
    }

    // On the GROUP BY list a column already selected with MAX loses it instead of doubling.
    SelectLists lists;
    lists.ApplySelectType(SelectType::kGroupSummaries);
    Drop city{"city"};
    // Gives city its MAX first. AddDroppedColumns then has to find that column, clear its function
    // instead of adding a second city, and add only zip as new.
    lists.DropCatalogueColumns(city.clipboard);
    Drop both{"city", "zip"};
    lists.AddDroppedColumns(both.clipboard);
    EXPECT_EQ(Selected(lists), (Rows{"customers.city:", "customers.zip:"}));

    // The page takes a drop itself unless the target is a list which the current type uses. A
    // summary of all rows has no ORDER BY list, so a drop on that target goes to the page,
    // although in the normal type the list takes it.
    const struct {
        SelectType type;
        SelectDropTarget target;
        bool page;
    } targets[] = {
        {SelectType::kNormal, SelectDropTarget::kPage, true},
        {SelectType::kNormal, SelectDropTarget::kOrderBy, false},
        {SelectType::kNormal, SelectDropTarget::kSelectedColumns, false},
        {SelectType::kGroupSummaries, SelectDropTarget::kPage, true},
        {SelectType::kGroupSummaries, SelectDropTarget::kGroupBy, false},
        {SelectType::kGroupSummaries, SelectDropTarget::kGroupCriteria, false},
        {SelectType::kTotalSummary, SelectDropTarget::kSummaryGrid, false},
        {SelectType::kTotalSummary, SelectDropTarget::kOrderBy, true},
    };
    for (const auto& t : targets) {
        EXPECT_EQ(PageTakesDrop(t.type, t.target), t.page)
            << static_cast<int>(t.type) << " " << static_cast<int>(t.target);
    }
}

TEST(SelectRules, OrderByEntriesFollowTheSelectedColumns) {
    TSearchSpecification spec;
    Know(spec, {"customers.city", "customers.zip", "customers.id"});
    StoreColumns(spec, {{"city", "customers"}, {"zip", "customers"}});
    // The stored GROUP BY makes this a summary of groups, and there loading drops ORDER BY entries
    // that match no selected column: both id and the variable go. A normal SELECT would have kept
    // them.
    StoreOrder(spec, {{"id", "customers"}, {"2", ""}, {"<@ARG sort>", ""}});
    StoreGroup(spec, {{"city", "customers"}});
    SelectLists lists;
    lists.Load(spec);
    // The unlinked id went; zip's link follows its entry to the front.
    ASSERT_EQ(lists.orderBy.GetCount(), 1);
    EXPECT_EQ(Items<CSearchColumnInfo>(lists.columns)[1]->m_nIndex, 0);
    lists.Save();
    EXPECT_EQ(Order(spec), Rows{"2||true"});

    // An entry for a column not selected: Normal takes it, a summary type first adds it.
    CSearchColumnInfo* zip = Items<CSearchColumnInfo>(lists.columns)[1];
    auto* id = new COrderInfo;
    id->m_strColumnName = "id";
    id->SetTableName("customers");
    EXPECT_FALSE(lists.LinkOrderColumn(id, {}));
    CColumnBaseInfo idColumn;
    // Carries the entry's name and table into a plain column record, so that the column added to
    // the selection matches the entry linked to it afterwards.
    idColumn.CopyFrom(id);
    EXPECT_TRUE(lists.AddPlainColumn(&idColumn));
    Items<CSearchColumnInfo>(lists.columns)[2]->SetAggregate("MAX");
    // The braces hold zero-based column indexes, and 2 is the id column just added. Linking also
    // copies that column's MAX to the entry.
    EXPECT_TRUE(lists.LinkOrderColumn(id, {2}));
    EXPECT_EQ(id->GetAggregate(), "MAX");
    // Appending does not touch the columns, so the link to 1 checked next was set by
    // LinkOrderColumn while the list held zip's entry alone. The entry therefore has to be
    // appended at the end, before anything else changes the list.
    lists.orderBy.AddTail(id);
    EXPECT_EQ(Items<CSearchColumnInfo>(lists.columns)[2]->m_nIndex, 1);

    // Taking zip out of the selection drops its ORDER BY entry; a variable entry stays.
    auto* variable = new COrderInfo;
    variable->m_strColumnName = "<@ARG sort>";
    variable->SetKind(kColumnKindVariable);
    lists.orderBy.AddTail(variable);
    // Gives the entries an ordinary data type, so that after the next line only the variable
    // differs by its kind, which is what keeps it from being removed.
    for (COrderInfo* entry : Items<COrderInfo>(lists.orderBy))
        entry->SetKind(0x74657874);
    variable->SetKind(kColumnKindVariable);
    // Taking the column out of the list does not free it, so it is deleted by hand. Its ORDER BY
    // entry is a separate record and is still there.
    lists.columns.RemoveAt(lists.columns.Find(zip));
    delete zip;
    lists.RemoveOrderColumnsNotSelected();
    Rows names;
    for (const COrderInfo* entry : Items<COrderInfo>(lists.orderBy))
        names.push_back(entry->GetColumnName().GetString());
    EXPECT_EQ(names, (Rows{"id", "<@ARG sort>"}));
    // The second column is now id. Its link drops from 1 to 0 because zip's entry in front of it
    // is gone.
    EXPECT_EQ(Items<CSearchColumnInfo>(lists.columns)[1]->m_nIndex, 0);

    SelectLists normal;
    auto* free = new COrderInfo;
    free->m_strColumnName = "zip";
    EXPECT_TRUE(normal.LinkOrderColumn(free, {}));
    // The entry was linked but never put into a list, so it still belongs to the test.
    delete free;
}

// The ORDER BY list box puts, moves and deletes entries itself; the links then follow them, and
// an entry of a column already selected is saved as that column's position.
TEST(SelectRules, OrderByEntriesPutByTheListAreSavedByPosition) {
    // Makes an entry as the list box would, with names but no link from any column. Whichever list
    // receives it takes it over. No direction is given, and the expected rows show that it is
    // saved as ascending.
    auto entry = [](const char* column, const char* function = "") {
        auto* record = new COrderInfo;
        record->m_strColumnName = column;
        record->SetTableName("customers");
        record->SetAggregate(function);
        return record;
    };
    // Relinking ignores case, unlike the name match on loading, so ZIP is saved as position 2.
    // Swapped entries keep their own directions: 2 stays descending after moving to the front. An
    // entry whose column is not selected is saved by name and table.
    const struct {
        const char* label;
        std::initializer_list<Rows> order;
        std::function<void(CObList&)> edit;
        Rows saved;
    } cases[] = {
        {"a selected column appended", {}, [&](CObList& l) { l.AddTail(entry("ZIP")); },
         {"2||true"}},
        {"put before a linked entry", {{"1", ""}}, [&](CObList& l) { l.AddHead(entry("zip")); },
         {"2||true", "1||true"}},
        {"the entry before deleted",
         {{"1", ""}, {"2", ""}},
         [](CObList& l) { delete l.RemoveHead(); },
         {"2||true"}},
        {"two entries swapped",
         {{"1", ""}, {"2", "", "false"}},
         [](CObList& l) { l.AddTail(l.RemoveHead()); },
         {"2||false", "1||true"}},
        {"a column not selected", {}, [&](CObList& l) { l.AddTail(entry("id")); },
         {"id|customers|true"}},
    };
    for (const auto& c : cases) {
        TSearchSpecification spec;
        Know(spec, {"customers.city", "customers.zip", "customers.id"});
        StoreColumns(spec, {{"city", "customers"}, {"zip", "customers"}});
        StoreOrder(spec, c.order);
        SelectLists lists;
        lists.Load(spec);
        c.edit(lists.orderBy);
        // The edits leave each m_nIndex as it was. Deleting the first of two entries, for example,
        // leaves zip pointing at 1 when its entry is now at 0, so the links must be rebuilt before
        // Save reads them.
        lists.RelinkOrderColumns();
        lists.Save();
        EXPECT_EQ(Order(spec), c.saved) << c.label;
    }

    // In a summary type the entry takes the function of the column it now names.
    TSearchSpecification spec;
    Know(spec, {"customers.city", "customers.zip"});
    StoreColumns(spec, {{"city", "customers"}, {"SUM(customers.zip)", ""}});
    StoreGroup(spec, {{"city", "customers"}});
    SelectLists lists;
    lists.Load(spec);
    lists.orderBy.AddTail(entry("zip"));
    // True reports that an entry was changed: the new one had no function and took SUM from zip.
    // The second call finds nothing left to change and returns false.
    EXPECT_TRUE(lists.RelinkOrderColumns());
    EXPECT_EQ(Items<COrderInfo>(lists.orderBy)[0]->GetAggregate(), "SUM");
    EXPECT_FALSE(lists.RelinkOrderColumns());
    lists.Save();
    EXPECT_EQ(Order(spec), Rows{"2||true"});
}

TEST(SelectRules, TablesAreCollectedOnce) {
    TSearchSpecification spec;
    Know(spec, {"a.x", "a.y", "s.b.z", "c.w", "s.b.v"});
    // Table names are compared without case and the first spelling is kept, so A adds nothing to
    // a, nor S.B to s.b. Selected columns are read before ORDER BY, which puts c last, and the
    // expression without a table adds no name.
    StoreColumns(spec, {{"x", "a"}, {"y", "A"}, {"z", "s.b"}, {"price * 2", ""}});
    // Neither w nor v is selected; they survive loading because the type is normal, and so c is
    // collected from ORDER BY alone.
    StoreOrder(spec, {{"w", "c"}, {"v", "S.B"}});
    SelectLists lists;
    lists.Load(spec);
    CStringList tables;
    lists.CollectTableNames(tables);
    Rows names;
    for (POSITION pos = tables.GetHeadPosition(); pos != nullptr;)
        names.push_back(tables.GetNext(pos).GetString());
    EXPECT_EQ(names, (Rows{"a", "s.b", "c"}));
}

}  // namespace
}  // namespace corvane::dbeditors
