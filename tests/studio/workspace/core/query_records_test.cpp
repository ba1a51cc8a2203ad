/*
 * Exercises the query builder's records through their setters, copies, defaults and archived
 * bytes, down to exact type codes and byte strings. Most of the tests work on local records alone.
 * The requalification test also installs a JoinCatalog as the current catalog, which the joins
 * consult for table owners, and puts the earlier one back at its end.
 */
#include "studio/workspace/core/query_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/archive_bytes.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

using corvane::test::ArchivedBytes;
using corvane::test::LoadArchivedBytes;

// Two tables: ORDERS held by SALES, and LINES without an owner.
class JoinCatalog : public corvane::shell::CCurrentDataSourceCatalog {
public:
    // Only names are copied in; the braces on the members zero everything else, so the owner of
    // lines_ stays an empty string.
    JoinCatalog() {
        std::strcpy(orders_.owner, "SALES");
        std::strcpy(orders_.table, "ORDERS");
        std::strcpy(lines_.table, "LINES");
        std::strcpy(orderId_.table, "ORDERS");
        std::strcpy(orderId_.column, "ID");
        std::strcpy(lineOrder_.table, "LINES");
        std::strcpy(lineOrder_.column, "ORDER_ID");
    }
    // Case is ignored, so a join naming orders finds ORDERS. The pointer leads into this object
    // and lasts only as long as it does.
    const TTableCatalogRec* FindTable(const CString& name) override {
        if (name.CompareNoCase("ORDERS") == 0)
            return &orders_;
        if (name.CompareNoCase("LINES") == 0)
            return &lines_;
        return nullptr;
    }
    const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) override {
        if (table.CompareNoCase("ORDERS") == 0 && column.CompareNoCase("ID") == 0)
            return &orderId_;
        if (table.CompareNoCase("LINES") == 0 && column.CompareNoCase("ORDER_ID") == 0)
            return &lineOrder_;
        return nullptr;
    }

private:
    TTableCatalogRec orders_{};
    TTableCatalogRec lines_{};
    TColumnCatalogRec orderId_{};
    TColumnCatalogRec lineOrder_{};
};

}  // namespace

TEST(QueryBuilderRecords, UnquotesOnePair) {
    struct Case {
        const char* text;
        const char* stored;
    };
    // A pair comes off only when the first and last characters are the same quote, and only one
    // layer goes: ""a"" leaves "a". A lone quote is no pair and stays, while '' leaves empty text.
    const Case cases[] = {
        {"\"Qty\"", "Qty"},     {"'Qty'", "Qty"}, {"'Qty\"", "'Qty\""}, {"\"Qty'", "\"Qty'"},
        {"\"\"a\"\"", "\"a\""}, {"\"", "\""},     {"''", ""},           {"Qty", "Qty"},
    };
    for (const Case& c : cases) {
        CColumnBaseInfo row;
        row.SetColumnName(c.text);
        row.SetOwner(c.text);
        row.SetTableRef(c.text);
        COrderInfo order;
        order.SetUnquotedName(c.text);
        EXPECT_STREQ(row.GetColumnName(), c.stored) << c.text;
        EXPECT_STREQ(row.GetOwner(), c.stored) << c.text;
        EXPECT_STREQ(row.GetTableName(), c.stored) << c.text;
        EXPECT_STREQ(order.GetUnquotedName(), c.stored) << c.text;
    }
}

TEST(QueryBuilderRecords, SetQualifiedTable) {
    struct Case {
        const char* owner;
        const char* text;
        const char* table;
        const char* ownerAfter;
    };
    // The outer pair goes before the split at the full stop, so 'SALES.ORDERS' gives SALES and
    // ORDERS, and the inner quotes of the third row stay with the owner. The owner in the text
    // fills only an empty field: KEEP survives SALES.
    const Case cases[] = {
        {"", "SALES.ORDERS", "ORDERS", "SALES"},         {"", "ORDERS", "ORDERS", ""},
        {"", "\"my \"\"o\".t x\"", "t x", "my \"\"o\""}, {"", "'SALES.ORDERS'", "ORDERS", "SALES"},
        {"KEEP", "SALES.ORDERS", "ORDERS", "KEEP"},      {"KEEP", "ORDERS", "ORDERS", "KEEP"},
    };
    for (const Case& c : cases) {
        CColumnBaseInfo row;
        row.m_strOwner = c.owner;
        row.SetQualifiedTable(c.text);
        EXPECT_STREQ(row.GetTableName(), c.table) << c.text;
        EXPECT_STREQ(row.GetOwner(), c.ownerAfter) << c.text;
    }
}

TEST(QueryBuilderRecords, CopiesAndQualifies) {
    CCriteriaInfo source;
    source.m_strColumnName = "ID";
    source.m_dwKind = kColumnKindCustom;
    source.m_strTableName = "ORDERS";
    source.m_strOwner = "SALES";
    source.m_strAggregate = "MAX";
    source.SetValue("5");

    CValueInfo target;
    target.m_strAggregate = "MIN";
    target.CopyFrom(&source);
    EXPECT_EQ(target.GetQualifiedTable(), "SALES.ORDERS");
    EXPECT_EQ(target.GetColumnName(), "ID");
    EXPECT_EQ(target.GetKind(), kColumnKindCustom);
    // A copy takes name, kind, table and owner but neither aggregate nor value, so MIN is not
    // replaced by MAX and the 5 does not arrive.
    EXPECT_EQ(target.GetAggregate(), "MIN");
    EXPECT_TRUE(target.GetValue().IsEmpty());
    // A null source leaves the target as it was.
    target.CopyFrom(static_cast<const CColumnBaseInfo*>(nullptr));
    EXPECT_EQ(target.GetColumnName(), "ID");

    CColumnInfo column;
    column.m_strColumnName = "QTY";
    column.m_dwType = kColumnLong;
    column.m_strTableName = "LINES";
    target.CopyFrom(&column);
    // The column has no owner, so the bare LINES also shows that SALES from the first copy was
    // cleared; otherwise this would read SALES.LINES.
    EXPECT_EQ(target.GetQualifiedName(), "LINES");
    EXPECT_EQ(target.GetKind(), kColumnLong);
    EXPECT_EQ(target.GetColumnName(), "QTY");
}

TEST(QueryBuilderRecords, Defaults) {
    CColumnBaseInfo base;
    EXPECT_EQ(base.GetKind(), kColumnKindPlain);
    EXPECT_TRUE(base.GetColumnName().IsEmpty());

    CGroupCriteriaInfo criterion;
    EXPECT_EQ(criterion.GetConjunction(), "and ");
    EXPECT_EQ(criterion.GetOperator(), "iseq");
    EXPECT_EQ(criterion.GetQuoteValue(), "true");
    EXPECT_EQ(criterion.GetIncludeIfEmpty(), "false");
    EXPECT_TRUE(criterion.GetNullValue().IsEmpty());
    EXPECT_TRUE(criterion.GetGroupFunction().IsEmpty());
    criterion.SetValue("v");
    const CCriteriaInfo& asCriterion = criterion;
    EXPECT_EQ(asCriterion.GetValue(), "v");

    COrderInfo order;
    EXPECT_TRUE(order.IsAscending());
    CSearchColumnInfo selected;
    EXPECT_EQ(selected.m_nIndex, -1);
    CValueInfo value;
    EXPECT_EQ(value.GetQuoteValue(), "true");
    CJoinInfo join;
    EXPECT_EQ(join.GetOperator(), kJoinOperatorEqual);
    EXPECT_EQ(join.GetJoinType(), 0);

    // Kinds and join operators are archived as these four-byte codes, so a changed constant would
    // no longer match stored records.
    EXPECT_EQ(kColumnKindVariable, MakeTypeCode("!VAR"));
    EXPECT_EQ(kColumnKindCustom, MakeTypeCode("!CST"));
    EXPECT_EQ(kColumnKindSeparator, MakeTypeCode("!SEP"));
    EXPECT_EQ(kJoinOperatorEqual, MakeTypeCode("iseq"));
}

TEST(QueryBuilderRecords, ArchiveFormIsTheBaseForEverySubclass) {
    CCriteriaInfo criterion;
    criterion.m_strColumnName = "ID";
    criterion.m_dwKind = kColumnKindVariable;
    criterion.m_strTableName = "T";
    criterion.m_strOwner = "";
    criterion.SetValue("42");
    criterion.SetOperator("gthn");
    criterion.m_strAggregate = "SUM";
    // Each text is a length byte and its characters. The kind is stored low byte first, so !VAR
    // appears as RAV!, and the empty owner is the last zero byte: 3 + 4 + 2 + 1 = 10. The length
    // is given because a plain C string would lose that zero. Value, operator and aggregate are
    // not stored.
    const std::string expected(
        "\x02ID"
        "RAV!"
        "\x01T"
        "\x00",
        10);
    EXPECT_EQ(ArchivedBytes(criterion), expected);

    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << static_cast<const CObject*>(&criterion);
    }
    // The header is the FFFF tag, a zero schema, the name length 15 and the name, 21 bytes in all.
    // It names the base class although a CCriteriaInfo was written, so loading creates a
    // CColumnBaseInfo.
    EXPECT_EQ(std::string(mem.Data().begin(), mem.Data().end()),
              std::string("\xFF\xFF\x00\x00\x0F\x00"
                          "CColumnBaseInfo",
                          21) +
                  expected);
    mem.SeekToBegin();
    CArchive in(&mem, CArchive::load);
    CObject* object = nullptr;
    in >> object;
    // Ownership is taken before the ASSERT, which can leave the test early.
    std::unique_ptr<CObject> owned(object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), RUNTIME_CLASS(CColumnBaseInfo));
    auto* back = static_cast<CColumnBaseInfo*>(object);
    EXPECT_EQ(back->GetColumnName(), "ID");
    EXPECT_EQ(back->GetKind(), kColumnKindVariable);
    EXPECT_EQ(back->GetTableName(), "T");
    EXPECT_TRUE(back->GetAggregate().IsEmpty());
}

TEST(QueryBuilderRecordsJoin, ArchiveForm) {
    CJoinInfo join;
    join.SetFirstTable("S.A");
    join.SetFirstColumn("x");
    join.SetSecondTable("B");
    join.SetSecondColumn("y");
    join.SetOperator(MakeTypeCode(" *= "));
    join.SetJoinType(1);
    // The texts take 4 + 2 + 2 + 2 bytes, the reversed operator 4 and the join type 4, which makes
    // 18. B starts a new literal because it is a hex digit and would otherwise be read as part of
    // the \x01 escape.
    const std::string expected(
        "\x03S.A\x01x\x01"
        "B\x01y"
        " =* "
        "\x01\x00\x00\x00",
        18);
    EXPECT_EQ(ArchivedBytes(join), expected);

    CJoinInfo back;
    LoadArchivedBytes(back, expected);
    EXPECT_EQ(back.GetFirstTable(), "S.A");
    EXPECT_EQ(back.GetSecondColumn(), "y");
    EXPECT_EQ(back.GetOperator(), MakeTypeCode(" *= "));
    EXPECT_EQ(back.GetJoinType(), 1);

    CJoinInfo truncated;
    bool ended = false;
    try {
        // With 17 of 18 bytes the join type is one byte short, so the load must end in endOfFile.
        // The exception arrives as a pointer and is released with Delete.
        LoadArchivedBytes(truncated, expected.substr(0, expected.size() - 1));
    } catch (CArchiveException* e) {
        ended = e->m_cause == CArchiveException::endOfFile;
        e->Delete();
    }
    EXPECT_TRUE(ended);
}

TEST(QueryBuilderRecordsJoin, RequalifyTables) {
    JoinCatalog catalog;
    // The local catalog must not stay current after the test returns. Only EXPECT checks follow,
    // so a failed row still reaches the restoring call.
    corvane::shell::CCurrentDataSourceCatalog* before =
        corvane::shell::SetCurrentDataSourceCatalog(&catalog);

    struct Case {
        const char* firstTable;
        const char* firstColumn;
        const char* secondTable;
        const char* secondColumn;
        const char* firstAfter;
        const char* secondAfter;
    };
    // The owner is added only to a bare table whose column the catalog knows. Row two keeps its
    // own spelling, orders, and takes just SALES from the record; in row three ORDERS exists but
    // its column NOPE does not, so it stays bare. LINES is found but has no owner to add.
    const Case cases[] = {
        {"ORDERS", "ID", "LINES", "ORDER_ID", "SALES.ORDERS", "LINES"},
        {"orders", "id", "OTHER.ORDERS", "ID", "SALES.orders", "OTHER.ORDERS"},
        {"ORDERS", "NOPE", "UNKNOWN", "ID", "ORDERS", "UNKNOWN"},
        {"LINES", "ORDER_ID", "ORDERS", "ID", "LINES", "SALES.ORDERS"},
        // A full stop with an empty part still counts as qualified.
        {".ORDERS", "ID", "ORDERS.", "ID", ".ORDERS", "ORDERS."},
    };
    for (const Case& c : cases) {
        CJoinInfo join;
        join.SetFirstTable(c.firstTable);
        join.SetFirstColumn(c.firstColumn);
        join.SetSecondTable(c.secondTable);
        join.SetSecondColumn(c.secondColumn);
        join.RequalifyTables();
        EXPECT_STREQ(join.GetFirstTable(), c.firstAfter) << c.firstTable;
        EXPECT_STREQ(join.GetSecondTable(), c.secondAfter) << c.secondTable;
    }

    // With no current catalog there is no owner to look up, and the name must stay bare.
    corvane::shell::SetCurrentDataSourceCatalog(nullptr);
    CJoinInfo join;
    join.SetFirstTable("ORDERS");
    join.SetFirstColumn("ID");
    join.RequalifyTables();
    EXPECT_EQ(join.GetFirstTable(), "ORDERS");
    corvane::shell::SetCurrentDataSourceCatalog(before);
}
