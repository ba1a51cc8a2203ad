/*
 * Tests how a column of a SELECT goes from stored text to a record and back, and how records get
 * their kind and table. Decoding and encoding are checked apart and then as a round trip; the
 * later tests cover classification by text, removal of an aggregate and lookup in an action's
 * dictionary. Failure messages carry the input so that the failing row can be found.
 */
#include "studio/dbeditors/core/select_columns.h"

#include <gtest/gtest.h>

#include <string>

#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/query_records.h"

namespace corvane::dbeditors {
namespace {

std::string S(const CString& text) {
    return text.GetString();
}

TEST(SelectColumns, StoredColumnsDecodeIntoRecords) {
    // Text not taken as an aggregate, such as count(x), UPPER(name) and SUM(DISTINCT x), stays
    // whole as the column name with an empty function. A table stored beside the column wins over
    // the qualifier inside the call: AVG(t.c) with s.u gives owner s and table u. Quotes come off
    // before the table is split at its dot.
    const struct {
        const char* column;
        const char* table;
        const char* name;
        const char* tableName;
        const char* owner;
        const char* function;
    } cases[] = {
        {"COUNT(DISTINCT t.c)", "", "c", "t", "", "COUNT DISTINCT"},
        {"COUNT(*)", "", "*", "", "", "COUNT"},
        {"SUM(DISTINCT x)", "", "SUM(DISTINCT x)", "", "", ""},
        {"UPPER(name)", "customers", "UPPER(name)", "customers", "", ""},
        {"count(x)", "", "count(x)", "", "", ""},
        {"SUM(orders.amount)", "", "amount", "orders", "", "SUM"},
        {"MAX(sales.orders.amount)", "", "amount", "orders", "sales", "MAX"},
        {"AVG(t.c)", "s.u", "c", "u", "s", "AVG"},
        {"\"order date\"", "\"sales.orders\"", "order date", "orders", "sales", ""},
        {"id", "'customers'", "id", "customers", "", ""},
    };
    for (const auto& c : cases) {
        CColumnBaseInfo record;
        DecodeStoredColumn(c.column, c.table, record);
        const std::string label = std::string(c.column) + " / " + c.table;
        EXPECT_EQ(S(record.GetColumnName()), c.name) << label;
        EXPECT_EQ(S(record.GetTableName()), c.tableName) << label;
        EXPECT_EQ(S(record.GetOwner()), c.owner) << label;
        EXPECT_EQ(S(record.GetAggregate()), c.function) << label;
    }
}

TEST(SelectColumns, RecordsEncodeAsStored) {
    // With a function, the whole call goes into the column text and the table field stays empty.
    // Without one, owner and table are joined in the table field, so s and t give s.t, and a name
    // containing a blank is quoted.
    const struct {
        const char* name;
        const char* table;
        const char* owner;
        const char* function;
        const char* column;
        const char* storedTable;
    } cases[] = {
        {"c", "t", "", "", "c", "t"},
        {"c", "t", "s", "", "c", "s.t"},
        {"order date", "t", "", "", "\"order date\"", "t"},
        // Without a table the text is an expression and stays as typed.
        {"order date", "", "", "", "order date", ""},
        {"c", "my table", "", "", "c", "\"my table\""},
        {"c", "t", "s", "COUNT DISTINCT", "COUNT(DISTINCT s.t.c)", ""},
        {"*", "", "", "COUNT", "COUNT(*)", ""},
        {"amount", "orders", "", "SUM", "SUM(orders.amount)", ""},
        {"x", "", "", "MIN", "MIN(x)", ""},
    };
    for (const auto& c : cases) {
        CColumnBaseInfo record;
        record.m_strColumnName = c.name;
        record.SetTableName(c.table);
        record.m_strOwner = c.owner;
        const StoredColumn stored = EncodeStoredColumn(record, c.function);
        EXPECT_EQ(S(stored.column), c.column) << c.name << " " << c.function;
        EXPECT_EQ(S(stored.table), c.storedTable) << c.name << " " << c.function;
    }
}

TEST(SelectColumns, StoredAggregatesSurviveDecodingAndEncoding) {
    // SUM(DISTINCT x) and UPPER(name) survive because decoding leaves them whole, without a table,
    // and such text is encoded as typed. SUM(s.t.amount) is taken apart and has to be rebuilt from
    // its pieces.
    for (const char* stored :
         {"COUNT(DISTINCT t.c)", "COUNT(*)", "SUM(DISTINCT x)", "SUM(s.t.amount)", "UPPER(name)"}) {
        CColumnBaseInfo record;
        DecodeStoredColumn(stored, "", record);
        // The encoder takes the function as a separate argument, so the decoded one must be passed
        // on; with an empty function COUNT(DISTINCT t.c) would come back as plain c.
        const StoredColumn again = EncodeStoredColumn(record, record.GetAggregate());
        EXPECT_EQ(S(again.column), stored);
        EXPECT_EQ(S(again.table), "") << stored;
    }
}

TEST(SelectColumns, RecordsNothingIdentifiesAreClassifiedByText) {
    // The text decides only while the kind is still plain: the last row keeps its data type
    // although it has no table. A variable needs both the opening <@ and the closing >, so the row
    // lacking the latter becomes a custom expression.
    const struct {
        const char* name;
        const char* table;
        DWORD kind;
        DWORD expected;
    } cases[] = {
        {"", "", kColumnKindPlain, kColumnKindSeparator},
        {"<@ARG sort>", "", kColumnKindPlain, kColumnKindVariable},
        {"<@ARG sort", "", kColumnKindPlain, kColumnKindCustom},
        {"<@>", "", kColumnKindPlain, kColumnKindVariable},
        {"price * 2", "", kColumnKindPlain, kColumnKindCustom},
        {"price", "orders", kColumnKindPlain, kColumnKindPlain},
        {"price", "", 0x6C6F6E67, 0x6C6F6E67},
    };
    for (const auto& c : cases) {
        CColumnBaseInfo record;
        record.m_strColumnName = c.name;
        record.SetTableName(c.table);
        record.SetKind(c.kind);
        EXPECT_EQ(ClassifyColumnRecord(&record), c.expected) << c.name;
    }
    EXPECT_EQ(ClassifyColumnRecord(nullptr), kColumnKindPlain);
}

TEST(SelectColumns, AggregatesStripToTheirColumn) {
    // The qualifier fills the table only if that is empty: MAX(a.b.c) gives a.b, but a table t
    // passed in stays t. Lower-case count(x) and a parenthesis with no name before it are left as
    // they are.
    const struct {
        const char* expression;
        const char* table;
        const char* column;
        const char* tableAfter;
    } cases[] = {
        {"COUNT(DISTINCT orders.id)", "", "id", "orders"},
        {"count(x)", "", "count(x)", ""},
        {"(x)", "", "(x)", ""},
        {"MAX(a.b.c)", "", "c", "a.b"},
        {"MAX(a.b.c)", "t", "c", "t"},
        {"SUM('amount')", "", "amount", ""},
        {"MIN(\"s\".\"my t\")", "", "my t", "s"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        CString expression = c.expression;
        CString table = c.table;
        StripAggregateFunction(expression, table);
        EXPECT_EQ(S(expression), c.column) << c.expression;
        EXPECT_EQ(S(table), c.tableAfter) << c.expression;
    }
}

void AddDictionaryEntry(TSearchSpecification& spec, const char* table, const char* column,
                        DWORD kind) {
    TColumnInfoRec entry = EmptyRecord<TColumnInfoRec>();
    StoreFieldText(entry.tableName, table);
    StoreFieldText(entry.columnName, column);
    entry.dataType = kind;
    spec.DataDictionaryArray()->Append(entry);
}

TEST(SelectColumns, ColumnTablesResolveFromTheDictionaryElseByText) {
    constexpr DWORD kLong = 0x6C6F6E67;  // 'long'
    constexpr DWORD kText = 0x74657874;  // 'text'
    TSearchSpecification spec;
    AddDictionaryEntry(spec, "sales.orders", "amount", kLong);
    AddDictionaryEntry(spec, "\"audit.orders\"", "\"amount\"", kText);
    AddDictionaryEntry(spec, "", "total", kColumnKindCustom);
    // The owner picks between the two orders tables; without one the first entry, sales.orders, is
    // taken, even when only amount is given. The table gets the dictionary's spelling while the
    // column keeps its own, as AMOUNT does. An unknown expression has owner and table put before
    // its text and both fields cleared.
    const struct {
        const char* name;
        const char* table;
        const char* owner;
        const char* nameAfter;
        const char* tableAfter;
        const char* ownerAfter;
        DWORD kind;
    } cases[] = {
        {"amount", "orders", "", "amount", "orders", "sales", kLong},
        {"AMOUNT", "ORDERS", "audit", "AMOUNT", "orders", "audit", kText},
        {"amount", "", "", "amount", "orders", "sales", kLong},
        {"total", "", "", "total", "", "", kColumnKindCustom},
        // Neither the dictionary nor a catalogue knows these.
        {"UPPER(name)", "customers", "crm", "crm.customers.UPPER(name)", "", "", kColumnKindCustom},
        {"UPPER(name)", "customers", "", "customers.UPPER(name)", "", "", kColumnKindCustom},
        {"*", "", "", "*", "", "", kColumnKindCustom},
        {"<@ARG sort>", "", "", "<@ARG sort>", "", "", kColumnKindVariable},
        {"", "", "", "", "", "", kColumnKindSeparator},
    };
    CObList records;
    for (const auto& c : cases) {
        auto* record = new CSearchColumnInfo;
        record->m_strColumnName = c.name;
        record->SetTableName(c.table);
        record->m_strOwner = c.owner;
        records.AddTail(record);
    }
    ResolveColumnTables(&spec, records);
    // Records and cases are paired by position alone, so ResolveColumnTables has to keep the order
    // and the number of records.
    POSITION pos = records.GetHeadPosition();
    for (const auto& c : cases) {
        auto* record = static_cast<CSearchColumnInfo*>(records.GetNext(pos));
        EXPECT_EQ(S(record->GetColumnName()), c.nameAfter) << c.name << " " << c.table;
        EXPECT_EQ(S(record->GetTableName()), c.tableAfter) << c.name << " " << c.table;
        EXPECT_EQ(S(record->GetOwner()), c.ownerAfter) << c.name << " " << c.table;
        EXPECT_EQ(record->GetKind(), c.kind) << c.name << " " << c.table;
        // CObList does not delete the objects it points to, so each record is freed here; GetNext
        // has already moved pos past it.
        delete record;
    }
}

}  // namespace
}  // namespace corvane::dbeditors
