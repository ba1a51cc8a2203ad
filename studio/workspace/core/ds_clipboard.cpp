/*
 * Collects copies of tables and columns under table entries that the clipboard owns. The adding
 * methods share two steps: find or make the entry for a table, then add a column copy to it unless
 * an equal one is there. Tables are matched by name and owner together, so tables of two owners
 * with one name stay apart. Clear deletes the entries, so pointers from GetAt, FindTable or
 * AddTableEntry must not be used after it.
 */
#include "studio/workspace/core/ds_clipboard.h"

TDSInfoClipboard::TDSInfoClipboard() = default;

TDSInfoClipboard::~TDSInfoClipboard() {
    Clear();
}

void TDSInfoClipboard::Clear() {
    m_pDataSource = nullptr;
    m_content = Content::kCatalogColumns;
    POSITION pos = m_lstTables.GetHeadPosition();
    // GetNext moves pos on before the record is deleted. The list itself still holds the dead
    // pointers until RemoveAll.
    while (pos != nullptr)
        delete m_lstTables.GetNext(pos);
    m_lstTables.RemoveAll();
}

CTableInfo* TDSInfoClipboard::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    POSITION pos = m_lstTables.FindIndex(index);
    return pos != nullptr ? static_cast<CTableInfo*>(m_lstTables.GetAt(pos)) : nullptr;
}

void TDSInfoClipboard::RemoveAt(int index) {
    if (index < 0 || index >= GetCount())
        return;
    POSITION pos = m_lstTables.FindIndex(index);
    if (pos == nullptr)
        return;
    delete m_lstTables.GetAt(pos);
    m_lstTables.RemoveAt(pos);
}

CTableInfo* TDSInfoClipboard::FindTable(const CTableInfo* table) const {
    if (table == nullptr)
        return nullptr;
    POSITION pos = m_lstTables.GetHeadPosition();
    while (pos != nullptr) {
        auto* entry = static_cast<CTableInfo*>(m_lstTables.GetNext(pos));
        if (entry->m_strName.Str() == table->m_strName.Str() &&
            entry->m_strOwner.Str() == table->m_strOwner.Str())
            return entry;
    }
    return nullptr;
}

CTableInfo* TDSInfoClipboard::AddTableEntry(const CTableInfo* table) {
    if (table == nullptr)
        return nullptr;
    auto* entry = new CTableInfo(table);
    m_lstTables.AddTail(entry);
    return entry;
}

void TDSInfoClipboard::AddColumnEntry(CTableInfo* entry, const CColumnInfo* column) {
    if (entry == nullptr || column == nullptr)
        return;
    // A column that is added twice stays once, at its first position, because IsEqual decides
    // before a copy is made.
    POSITION pos = entry->m_lstColumns.GetHeadPosition();
    while (pos != nullptr) {
        if (static_cast<CColumnInfo*>(entry->m_lstColumns.GetNext(pos))->IsEqual(column))
            return;
    }
    entry->AddColumn(new CColumnInfo(column));
}

void TDSInfoClipboard::AddColumn(const CTableInfo* table, const CColumnInfo* column,
                                 BOOL newEntry) {
    if (table == nullptr || column == nullptr)
        return;
    // With newEntry the lookup is skipped, so one table can have several entries; a later
    // FindTable then answers the first of them.
    CTableInfo* entry = newEntry ? nullptr : FindTable(table);
    if (entry == nullptr)
        entry = AddTableEntry(table);
    AddColumnEntry(entry, column);
}

void TDSInfoClipboard::AddColumn(const CTableInfo* table, const CColumnInfo* column,
                                 CTableInfo* entry) {
    if (entry == nullptr) {
        // The explicit FALSE selects the BOOL overload, which finds or makes the entry.
        AddColumn(table, column, FALSE);
        return;
    }
    AddColumnEntry(entry, column);
}

void TDSInfoClipboard::AddTable(const CTableInfo* table) {
    if (table == nullptr)
        return;
    // A table without columns still gets its entry; one already held is merged, keeping its
    // columns and order.
    CTableInfo* entry = FindTable(table);
    if (entry == nullptr)
        entry = AddTableEntry(table);
    POSITION pos = table->m_lstColumns.GetHeadPosition();
    while (pos != nullptr)
        AddColumnEntry(entry, static_cast<const CColumnInfo*>(table->m_lstColumns.GetNext(pos)));
}

TDSInfoClipboard& GetDSInfoClipboard() {
    // Never destroyed: windows may still read it while static objects are torn down at exit.
    static auto* clipboard = new TDSInfoClipboard;
    return *clipboard;
}
