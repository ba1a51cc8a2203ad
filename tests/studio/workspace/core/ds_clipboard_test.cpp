/*
 * Checks the clipboard that carries tables and columns between data-source views, mostly by
 * flattening its entries into one text and comparing that. Columns put in one by one gather under
 * an entry for their table, matched by owner and name with case respected, unless a new entry is
 * forced. What goes in is copied, so the tests build source tables on the heap and may destroy
 * them while the clipboard still holds entries. The last test works on the shared instance instead
 * of a local one and clears it again.
 */
#include "studio/workspace/core/ds_clipboard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace {

// Gives back a raw pointer that the caller must own; the tests put it straight into a unique_ptr.
// Owner and table name are repeated on each column.
CTableInfo* Table(const char* owner, const char* name, std::initializer_list<const char*> columns) {
    auto* table = new CTableInfo;
    table->m_strOwner = owner;
    table->m_strName = name;
    for (const char* c : columns) {
        auto* column = new CColumnInfo;
        column->m_strColumnName = c;
        column->m_strTableName = name;
        column->m_strOwner = owner;
        table->AddColumn(column);
    }
    return table;
}

// Counts from zero and answers null past the last column, because FindIndex then has no position
// to give.
const CColumnInfo* ColumnAt(const CTableInfo* table, int index) {
    POSITION pos = table->m_lstColumns.FindIndex(index);
    return pos != nullptr ? static_cast<const CColumnInfo*>(table->m_lstColumns.GetAt(pos))
                          : nullptr;
}

// "owner.name: a b c | ..." for every entry.
std::string Contents(const TDSInfoClipboard& clip) {
    std::string out;
    for (int i = 0; i < clip.GetCount(); ++i) {
        const CTableInfo* entry = clip.GetAt(i);
        if (!out.empty())
            out += " | ";
        out += entry->GetQualifiedName().Str() + ":";
        for (int c = 0; c < entry->GetColumnCount(); ++c)
            out += " " + ColumnAt(entry, c)->m_strColumnName.Str();
    }
    return out;
}

}  // namespace

TEST(DataSourceClipboard, ColumnsGatherUnderTheirTable) {
    std::unique_ptr<CTableInfo> orders(Table("S", "ORDERS", {"ID", "DATE", "TOTAL"}));
    std::unique_ptr<CTableInfo> otherOwner(Table("T", "ORDERS", {"ID"}));
    std::unique_ptr<CTableInfo> otherCase(Table("S", "orders", {"ID"}));
    TDSInfoClipboard clip;

    // DATE goes in before ID, so the expected text proves that an entry keeps the order of adding
    // and not the order of the source table.
    clip.AddColumn(orders.get(), ColumnAt(orders.get(), 1));
    clip.AddColumn(orders.get(), ColumnAt(orders.get(), 1));  // kept once
    clip.AddColumn(orders.get(), ColumnAt(orders.get(), 0));
    EXPECT_EQ(Contents(clip), "S.ORDERS: DATE ID");

    // The rest of the table follows the two already held.
    clip.AddTable(orders.get());
    EXPECT_EQ(Contents(clip), "S.ORDERS: DATE ID TOTAL");

    clip.AddTable(otherOwner.get());
    clip.AddTable(otherCase.get());
    EXPECT_EQ(Contents(clip), "S.ORDERS: DATE ID TOTAL | T.ORDERS: ID | S.orders: ID");

    // TRUE forces a fresh entry at the end although S.ORDERS is already held; the lookup below
    // still answers the first of the two.
    clip.AddColumn(orders.get(), ColumnAt(orders.get(), 2), TRUE);
    EXPECT_EQ(Contents(clip),
              "S.ORDERS: DATE ID TOTAL | T.ORDERS: ID | S.orders: ID | S.ORDERS: TOTAL");
    EXPECT_EQ(clip.FindTable(orders.get()), clip.GetAt(0));

    // Entries are copies: the source may go away.
    const CTableInfo* held = clip.GetAt(0);
    EXPECT_NE(ColumnAt(held, 0), ColumnAt(orders.get(), 1));
    orders.reset();
    EXPECT_EQ(ColumnAt(held, 2)->m_strColumnName, "TOTAL");

    // An entry given by the caller takes the column directly.
    CColumnInfo extra;
    extra.m_strColumnName = "EXTRA";
    // The given entry wins over the table: index 2 is S.orders, and it gets EXTRA although the
    // column is said to come from T.ORDERS. With a null entry, the next call falls back to finding
    // T.ORDERS by its table.
    clip.AddColumn(otherOwner.get(), &extra, clip.GetAt(2));
    clip.AddColumn(otherOwner.get(), &extra, static_cast<CTableInfo*>(nullptr));
    EXPECT_EQ(Contents(clip),
              "S.ORDERS: DATE ID TOTAL | T.ORDERS: ID EXTRA | S.orders: ID EXTRA | "
              "S.ORDERS: TOTAL");
}

TEST(DataSourceClipboard, TableEntriesAreCopiesWithoutColumns) {
    std::unique_ptr<CTableInfo> orders(Table("S", "ORDERS", {"ID"}));
    orders->m_strType = "VIEW";
    // Just some non-null handle, never used as one; the copy must not inherit it.
    orders->m_hTreeItem = reinterpret_cast<HTREEITEM>(3);
    TDSInfoClipboard clip;
    CTableInfo* entry = clip.AddTableEntry(orders.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry, orders.get());
    EXPECT_EQ(entry->GetType(), "VIEW");
    EXPECT_EQ(entry->GetColumnCount(), 0);
    EXPECT_EQ(entry->m_hTreeItem, nullptr);
}

TEST(DataSourceClipboard, NullsAndIndexesOutOfRange) {
    std::unique_ptr<CTableInfo> orders(Table("S", "ORDERS", {"ID"}));
    TDSInfoClipboard clip;
    EXPECT_EQ(clip.AddTableEntry(nullptr), nullptr);
    clip.AddTable(nullptr);
    clip.AddColumn(nullptr, ColumnAt(orders.get(), 0));
    clip.AddColumn(orders.get(), nullptr);
    clip.AddColumnEntry(nullptr, ColumnAt(orders.get(), 0));
    EXPECT_EQ(clip.FindTable(nullptr), nullptr);
    EXPECT_EQ(clip.GetCount(), 0);

    clip.AddTable(orders.get());
    // With one entry held, 0 is the only valid index, so 1 tests the first position past the end.
    for (int index : {-1, 1, 100}) {
        EXPECT_EQ(clip.GetAt(index), nullptr) << index;
        clip.RemoveAt(index);
        EXPECT_EQ(clip.GetCount(), 1) << index;
    }
    clip.RemoveAt(0);
    EXPECT_EQ(clip.GetCount(), 0);
}

TEST(DataSourceClipboard, ClearKeepsTheDropPointAndForgetsTheContent) {
    std::unique_ptr<CTableInfo> orders(Table("S", "ORDERS", {"ID"}));
    CDSPref source;
    // This instance outlives the test, while the source record is local to it. Clear drops the
    // pointer before the record goes.
    TDSInfoClipboard& clip = GetDSInfoClipboard();
    EXPECT_EQ(&clip, &GetDSInfoClipboard());
    clip.m_nDropX = 12;
    clip.m_nDropY = -4;
    clip.m_pDataSource = &source;
    clip.AddTable(orders.get());
    clip.m_content = TDSInfoClipboard::Content::kAssignmentRows;
    clip.Clear();
    EXPECT_EQ(clip.GetCount(), 0);
    EXPECT_EQ(clip.m_pDataSource, nullptr);
    // What the next writer puts in is catalogue columns unless it says otherwise.
    EXPECT_EQ(clip.m_content, TDSInfoClipboard::Content::kCatalogColumns);
    EXPECT_EQ(clip.m_nDropX, 12);
    EXPECT_EQ(clip.m_nDropY, -4);
}
