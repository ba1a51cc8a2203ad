#pragma once
// The one place where data-source tables and columns travel between windows: a drag source
// clears it and fills it, a drop message carries a pointer to it, the target reads it. It
// holds copies only, so it stays valid when the data-source view refreshes its tree.
//
// Besides catalogue columns, grids carry their own rows through it (a table entry of
// pseudo-columns whose fields hold the row's texts); m_content says which, so that a target
// takes only what it understands. Every writer clears it and then says what it puts in.
//
// The process-wide instance is GetDSInfoClipboard(): made on first use, never freed by its
// users. GUI thread only.

#include "platform/core/afx_collections.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/table_column_info.h"

class TDSInfoClipboard {
public:
    // What the entries hold.
    enum class Content {
        kCatalogColumns,  // tables and columns of a data source (also when Clear left it)
        kExpressionRows,  // condition rows of an expression grid
        kAssignmentRows,  // rows of an assignment grid
    };

    TDSInfoClipboard();
    TDSInfoClipboard(const TDSInfoClipboard&) = delete;
    TDSInfoClipboard& operator=(const TDSInfoClipboard&) = delete;
    virtual ~TDSInfoClipboard();

    // Forgets the data source and deletes every entry, and holds catalogue columns again; the
    // drop point stays.
    void Clear();
    int GetCount() const { return static_cast<int>(m_lstTables.GetCount()); }
    // Null outside 0 .. count - 1.
    CTableInfo* GetAt(int index) const;
    // Deletes the entry; nothing outside the range.
    void RemoveAt(int index);
    // The first entry of the same name and owner (exact), or null.
    CTableInfo* FindTable(const CTableInfo* table) const;
    // A new entry with the table's texts and no columns; null for null.
    CTableInfo* AddTableEntry(const CTableInfo* table);
    // A copy of the column unless the entry holds an equal one; nothing for nulls.
    void AddColumnEntry(CTableInfo* entry, const CColumnInfo* column);
    // Into the table's entry (made when missing), or into a new entry when newEntry is set.
    void AddColumn(const CTableInfo* table, const CColumnInfo* column, BOOL newEntry = FALSE);
    // Into the given entry, or (null) into the table's entry, made when missing.
    void AddColumn(const CTableInfo* table, const CColumnInfo* column, CTableInfo* entry);
    // The table's entry (made when missing) gets the table's columns it does not hold yet.
    void AddTable(const CTableInfo* table);

    LONG m_nDropX = 0;  // screen point of the drop
    LONG m_nDropY = 0;
    CDSPref* m_pDataSource = nullptr;              // where the data come from; not owned
    Content m_content = Content::kCatalogColumns;  // what the entries hold
    CObList m_lstTables{10};                       // owned CTableInfo entries
};

TDSInfoClipboard& GetDSInfoClipboard();
