/*
 * Checks the table and column records, the functions that split qualified names, and the lookup of
 * a column in the current data source's catalogue. The tests build records through a small helper
 * and compare names, copies, equality and exact archive bytes, both written and read back. The
 * expected bytes are spelled out by hand, so a change to the stored layout shows here. The lookup
 * test installs an in-memory catalogue as the current one and puts the previous one back at its
 * end, because the catalogue is a local object.
 */
#include "studio/workspace/core/table_column_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/archive_bytes.h"

namespace {

using corvane::test::ArchivedBytes;
using corvane::test::LoadArchivedBytes;

// Returns a heap column with default type, length and flags. Tests that pass it to AddColumn leave
// it to the table to delete.
CColumnInfo* Column(const char* name, const char* table, const char* owner = "") {
    auto* c = new CColumnInfo;
    c->m_strColumnName = name;
    c->m_strTableName = table;
    c->m_strOwner = owner;
    return c;
}

// A data source's catalogue of its own: tables by (optionally owner-qualified) name.
class SmallCatalog : public corvane::shell::CCurrentDataSourceCatalog {
public:
    // Adds one table row and one column row together. The column row carries the table name
    // without the owner, and its fixed 12, 0 and 1 are the length, nullable and key results the
    // lookup test expects. The names are copied into the record's own arrays, so they must fit
    // there.
    void Add(const char* owner, const char* table, const char* column, uint32_t type) {
        TTableCatalogRec t{};
        std::strcpy(t.owner, owner);
        std::strcpy(t.table, table);
        tables_.push_back(t);
        TColumnCatalogRec c{};
        std::strcpy(c.table, table);
        std::strcpy(c.column, column);
        c.typeCode = type;
        c.length = 12;
        c.nullable = 0;
        c.primaryKey = 1;
        columns_.push_back(c);
    }
    // Accepts ORDERS as well as SALES.ORDERS, in any letter case. Without an owner in the name,
    // the first table of that name is taken, whoever owns it. The result points into tables_, so a
    // later Add can invalidate it.
    const TTableCatalogRec* FindTable(const CString& name) override {
        CString table = name;
        CString owner;
        // The split changes its first argument, leaving the table name there and moving the owner
        // to the second, so it works on a copy of the const name.
        SplitQualifiedName(table, owner);
        for (const TTableCatalogRec& t : tables_) {
            if (table.CompareNoCase(t.table) == 0 &&
                (owner.IsEmpty() || owner.CompareNoCase(t.owner) == 0))
                return &t;
        }
        return nullptr;
    }
    // Resolves the table first and then compares with the spelling held in its row. A request for
    // orders finds the row ORDERS, so the exact comparison of table names below still matches.
    const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) override {
        const TTableCatalogRec* t = FindTable(table);
        if (t == nullptr)
            return nullptr;
        for (const TColumnCatalogRec& c : columns_) {
            if (std::strcmp(c.table, t->table) == 0 && column.CompareNoCase(c.column) == 0)
                return &c;
        }
        return nullptr;
    }

private:
    std::vector<TTableCatalogRec> tables_;
    std::vector<TColumnCatalogRec> columns_;
};

}  // namespace

TEST(TableColumnRecordsNames, SplitAtTheFirstFullStop) {
    struct Case {
        const char* text;
        // True selects SplitPlainQualifiedName, which leaves the text whole when it holds a space,
        // quote or bracket: my owner.tab stays as it is, while own_1.tab2 is split.
        bool plainOnly;
        const char* rest;
        const char* prefix;
    };
    const Case cases[] = {
        {"a.b.c", false, "b.c", "a"},
        {"abc", false, "abc", ""},
        {"", false, "", ""},
        {".x", false, "x", ""},
        {"x.", false, "", "x"},
        {"my owner.tab", false, "tab", "my owner"},
        {"a.b.c", true, "b.c", "a"},
        {"my owner.tab", true, "my owner.tab", ""},
        {"\"own\".tab", true, "\"own\".tab", ""},
        {"[own].tab", true, "[own].tab", ""},
        {"own_1.tab2", true, "tab2", "own_1"},
    };
    for (const Case& c : cases) {
        CString text = c.text;
        // A leftover value shows whether the function clears the prefix when there is nothing to
        // split off, as with abc or the empty text.
        CString prefix = "stale";
        if (c.plainOnly)
            SplitPlainQualifiedName(text, prefix);
        else
            SplitQualifiedName(text, prefix);
        EXPECT_STREQ(text, c.rest) << c.text;
        EXPECT_STREQ(prefix, c.prefix) << c.text;
    }

    struct Plain {
        const char* text;
        BOOL plain;
    };
    // The empty text counts as plain, and a full stop is allowed, so a plain qualified name passes
    // as a whole.
    const Plain plain[] = {{"", TRUE},     {"A_b.9", TRUE}, {"a b", FALSE},
                           {"a-b", FALSE}, {"'a'", FALSE},  {"a(b)", FALSE}};
    for (const Plain& p : plain)
        EXPECT_EQ(IsPlainIdentifier(p.text), p.plain) << p.text;
}

TEST(TableColumnRecordsTable, QualifiedNameAndCopies) {
    CTableInfo table;
    table.m_strName = "ORDERS";
    EXPECT_EQ(table.GetQualifiedName(), "ORDERS");
    table.m_strOwner = "SALES";
    table.m_strType = "VIEW";
    EXPECT_EQ(table.GetQualifiedName(), "SALES.ORDERS");

    table.AddColumn(Column("ID", "ORDERS"));
    // The differing owner shows that SetColumnOwners overwrites an owner already set, not just an
    // empty one.
    table.AddColumn(Column("TOTAL", "ORDERS", "OTHER"));
    table.m_hTreeItem = reinterpret_cast<HTREEITEM>(7);
    table.SetColumnOwners();
    POSITION pos = table.m_lstColumns.GetHeadPosition();
    while (pos != nullptr) {
        auto* c = static_cast<CColumnInfo*>(table.m_lstColumns.GetNext(pos));
        EXPECT_EQ(c->GetQualifiedTable(), "SALES.ORDERS");
    }

    // The copy takes name, owner and type but leaves the columns and the tree handle behind.
    // Sharing the column pointers would leave two tables owning the same objects.
    CTableInfo copy(&table);
    EXPECT_EQ(copy.GetQualifiedName(), "SALES.ORDERS");
    EXPECT_EQ(copy.GetType(), "VIEW");
    EXPECT_EQ(copy.GetColumnCount(), 0);
    EXPECT_EQ(copy.m_hTreeItem, nullptr);

    CTableInfo empty(nullptr);
    EXPECT_TRUE(empty.GetName().IsEmpty());

    table.DeleteColumns();
    EXPECT_EQ(table.GetColumnCount(), 0);
}

TEST(TableColumnRecordsColumn, DefaultsAndCopies) {
    // A null source is allowed and gives the defaults; 0xFFFFFFFF stands for a type that has not
    // been set.
    CColumnInfo fromNull(nullptr);
    EXPECT_EQ(fromNull.m_dwType, 0xFFFFFFFFu);
    EXPECT_TRUE(fromNull.m_bNullable);
    EXPECT_FALSE(fromNull.m_bKey);
    EXPECT_EQ(fromNull.m_nLength, 0);
    EXPECT_EQ(fromNull.GetOperator(), "iseq");
    EXPECT_TRUE(fromNull.GetValue().IsEmpty());

    CColumnInfo full;
    full.m_strColumnName = "QTY";
    full.m_dwType = kColumnLong;
    full.m_strTableName = "LINES";
    full.m_strOwner = "SALES";
    full.m_strNote = "n";
    full.m_strValue = "5";
    full.m_nLength = 4;
    full.m_bNullable = FALSE;
    full.m_bKey = TRUE;
    full.m_hTreeItem = reinterpret_cast<HTREEITEM>(9);
    full.m_strOperator = "gthn";
    full.m_strQuote = "q";
    full.m_strIncludeEmpty = "i";
    full.m_strAggregate = "SUM";

    CColumnInfo copy(&full);
    EXPECT_TRUE(copy.IsEqual(&full));
    // The tree handle stays with the source. Aggregate and length are checked one by one because
    // IsEqual passes over them.
    EXPECT_EQ(copy.m_hTreeItem, nullptr);
    EXPECT_EQ(copy.GetAggregate(), "SUM");
    EXPECT_EQ(copy.m_nLength, 4);

    // CopyFrom takes the catalogue part and keeps the row's own criteria texts.
    CColumnInfo row;
    row.m_strValue = "mine";
    row.m_strAggregate = "MAX";
    row.CopyFrom(&full);
    EXPECT_EQ(row.GetQualifiedTable(), "SALES.LINES");
    EXPECT_EQ(row.m_dwType, kColumnLong);
    EXPECT_EQ(row.GetNote(), "n");
    EXPECT_FALSE(row.m_bNullable);
    EXPECT_TRUE(row.m_bKey);
    EXPECT_EQ(row.GetValue(), "mine");
    EXPECT_EQ(row.GetOperator(), "iseq");
    EXPECT_EQ(row.GetAggregate(), "MAX");
    EXPECT_EQ(row.m_hTreeItem, nullptr);
    // A null source changes nothing, so the name from the previous copy stays.
    row.CopyFrom(nullptr);
    EXPECT_EQ(row.GetColumnName(), "QTY");
}

// Changes one field at a time and compares the result with the base. Length, key, nullable and
// aggregate don't count towards equality; names count with their letter case, so Qty and QTY
// differ.
TEST(TableColumnRecordsColumn, Equality) {
    CColumnInfo base;
    base.m_strColumnName = "Qty";
    base.m_strTableName = "Lines";

    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, so each row can carry
        // its own change.
        void (*change)(CColumnInfo&);
        BOOL equal;
    };
    const Case cases[] = {
        {"length", [](CColumnInfo& c) { c.m_nLength = 99; }, TRUE},
        {"key", [](CColumnInfo& c) { c.m_bKey = TRUE; }, TRUE},
        {"nullable", [](CColumnInfo& c) { c.m_bNullable = FALSE; }, TRUE},
        {"aggregate", [](CColumnInfo& c) { c.m_strAggregate = "SUM"; }, TRUE},
        {"name case", [](CColumnInfo& c) { c.m_strColumnName = "QTY"; }, FALSE},
        {"type", [](CColumnInfo& c) { c.m_dwType = kColumnText; }, FALSE},
        {"table", [](CColumnInfo& c) { c.m_strTableName = "lines"; }, FALSE},
        {"owner", [](CColumnInfo& c) { c.m_strOwner = "o"; }, FALSE},
        {"note", [](CColumnInfo& c) { c.m_strNote = "x"; }, FALSE},
        {"value", [](CColumnInfo& c) { c.m_strValue = "x"; }, FALSE},
        {"operator", [](CColumnInfo& c) { c.m_strOperator = "isnt"; }, FALSE},
        {"quote", [](CColumnInfo& c) { c.m_strQuote = "x"; }, FALSE},
        {"include empty", [](CColumnInfo& c) { c.m_strIncludeEmpty = "x"; }, FALSE},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the earlier changes out, so the result depends on one
        // field.
        CColumnInfo other(&base);
        c.change(other);
        EXPECT_EQ(base.IsEqual(&other), c.equal) << c.what;
    }
    EXPECT_FALSE(base.IsEqual(nullptr));
}

TEST(TableColumnRecordsColumn, ArchiveForm) {
    CColumnInfo c;
    c.m_strColumnName = "ID";
    c.m_dwType = kColumnLong;  // 'long'
    c.m_strTableName = "T";
    c.m_strOwner = "O";
    c.m_nLength = 4;
    c.m_strNote = "nt";
    c.m_strValue = "v";
    c.m_strOperator = "gthn";
    // The type is a little-endian number, so long appears as gnol. The fields add up to 3 + 4 + 2
    // + 2 + 4 + 2 + 2 + 3 = 22 bytes, given as a size because of the zeros inside. The value and
    // the operator are not among them.
    const std::string expected(
        "\x02ID"
        "gnol"
        "\x01T"
        "\x01O"
        "\x04\x00\x00\x00"
        "\x01\x00"
        "\x00\x00"
        "\x02nt",
        22);
    EXPECT_EQ(ArchivedBytes(c), expected);

    CColumnInfo back;
    // Both flags start opposite to the stored ones, so a load that left them alone would be
    // noticed.
    back.m_bNullable = FALSE;
    back.m_bKey = TRUE;
    LoadArchivedBytes(back, expected);
    EXPECT_TRUE(back.m_bNullable);
    EXPECT_FALSE(back.m_bKey);
    EXPECT_EQ(back.m_nLength, 4);
    EXPECT_EQ(back.GetNote(), "nt");
    EXPECT_EQ(back.GetQualifiedTable(), "O.T");
    EXPECT_TRUE(back.GetValue().IsEmpty());
    EXPECT_EQ(back.GetOperator(), "iseq");
}

TEST(TableColumnRecordsTable, ArchiveForm) {
    CTableInfo table;
    table.m_strName = "T";
    table.m_strOwner = "O";
    table.m_strType = "TABLE";
    table.AddColumn(Column("A", "T"));
    table.AddColumn(Column("B", "T"));

    // The class tag in front of the first column: FF FF, schema 0, the name length 0x0B = 11, then
    // the 11 letters, 17 bytes in all.
    const std::string column(
        "\xFF\xFF\x00\x00\x0B\x00"
        "CColumnInfo",
        17);
    // The fields of a column with a one-letter name. The 16 bytes behind the name are type (4),
    // table T (2), empty owner (1), length (4), nullable (2), key (2) and empty note (1).
    auto body = [](const char* name) {
        return std::string("\x01") + name +
               std::string(
                   "\xFF\xFF\xFF\xFF\x01T\x00\x00\x00\x00\x00"
                   "\x01\x00\x00\x00\x00",
                   16);
    };
    // The head takes 2 + 2 + 6 + 2 = 12 bytes, the last two being the count. The second column has
    // 0x8001 in place of the full tag: the high bit marks a class reference and 1 is the class's
    // index in the archive.
    const std::string expected = std::string("\x01T\x01O\x05TABLE\x02\x00", 12) + column +
                                 body("A") + std::string("\x01\x80", 2) + body("B");
    EXPECT_EQ(ArchivedBytes(table), expected);

    CTableInfo back;
    // A column present before the load must be gone afterwards, which is why the count below is 2
    // and not 3.
    back.AddColumn(Column("OLD", "X"));
    LoadArchivedBytes(back, expected);
    EXPECT_EQ(back.GetQualifiedName(), "O.T");
    EXPECT_EQ(back.GetType(), "TABLE");
    ASSERT_EQ(back.GetColumnCount(), 2);
    auto* second = static_cast<CColumnInfo*>(back.m_lstColumns.GetTail());
    EXPECT_EQ(second->GetColumnName(), "B");
    EXPECT_EQ(second->GetTableName(), "T");

    // A list holding some other class is refused rather than planted among the columns.
    std::string foreign = expected;
    foreign.replace(foreign.find("CColumnInfo"), 11, "CTableInfo");
    // CTableInfo is one letter shorter than the name it replaces, so the length byte must drop
    // from 11 to 10 for the tag to stay readable. It sits at offset 16: 12 bytes of head, 2 of tag
    // and 2 of schema. The refusal then comes from the class and not from a broken tag.
    foreign[12 + 4] = 0x0A;
    CTableInfo bad;
    bool refused = false;
    try {
        LoadArchivedBytes(bad, foreign);
    } catch (CException* e) {
        refused = true;
        e->Delete();
    }
    EXPECT_TRUE(refused);
}

TEST(TableColumnRecordsColumn, FromTheCurrentCatalogue) {
    SmallCatalog catalog;
    catalog.Add("SALES", "ORDERS", "ID", kColumnLong);
    catalog.Add("", "LINES", "QTY", kColumnShort);
    corvane::shell::CCurrentDataSourceCatalog* before =
        corvane::shell::SetCurrentDataSourceCatalog(&catalog);

    // Asked for in lower case, the column must come back with the catalogue's own spelling and
    // owner.
    std::unique_ptr<CColumnInfo> found = FindCurrentDataSourceColumnInfo("orders", "id");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetColumnName(), "ID");
    EXPECT_EQ(found->GetQualifiedTable(), "SALES.ORDERS");
    EXPECT_EQ(found->m_dwType, kColumnLong);
    EXPECT_EQ(found->m_nLength, 12);
    EXPECT_FALSE(found->m_bNullable);
    EXPECT_TRUE(found->m_bKey);
    EXPECT_EQ(found->GetOperator(), "iseq");

    found = FindCurrentDataSourceColumnInfo("LINES", "QTY");
    ASSERT_NE(found, nullptr);
    // An empty owner gives the bare table name, with no full stop in front.
    EXPECT_EQ(found->GetQualifiedTable(), "LINES");
    EXPECT_EQ(FindCurrentDataSourceColumnInfo("LINES", "NOPE"), nullptr);
    EXPECT_EQ(FindCurrentDataSourceColumnInfo("NOPE", "QTY"), nullptr);

    // With no current catalogue the lookup must return null and not fail.
    corvane::shell::SetCurrentDataSourceCatalog(nullptr);
    EXPECT_EQ(FindCurrentDataSourceColumnInfo("LINES", "QTY"), nullptr);
    corvane::shell::SetCurrentDataSourceCatalog(before);
}
