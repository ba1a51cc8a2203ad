/*
 * Builds the state the three Search Builder pages share and answers questions about their columns
 * and keys. Columns live in a dictionary that owns them, while a separate key order decides which
 * are shown and where, so most walks go through both. Key columns are not taken from the page but
 * looked up in the current data source's catalogue for each table of the page. The constructors
 * take the snippet texts and the stored format once, so the snippet source must be installed
 * before a page is created.
 */
#include "studio/builders/core/page_models.h"

#include <memory>

#include "data/catalog_records.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/page_format.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::builders {
namespace {

// A static inside the function is created on first use, so the source exists however early it is
// asked for.
SnippetTextSource& InstalledSource() {
    static SnippetTextSource source;
    return source;
}

// Calls visit(column record, table record) for every key column of the table in the current
// catalogue, in catalogue order; FALSE when the catalogue does not have the table.
template <class Visit>
BOOL ForEachCatalogueKey(const CString& name, Visit visit) {
    shell::CCurrentDataSourceCatalog* catalog = shell::GetCurrentDataSourceCatalog();
    if (catalog == nullptr)
        return FALSE;
    const TTableCatalogRec* found = catalog->FindTable(name);
    if (found == nullptr)
        return FALSE;
    // The record is copied because the pointer belongs to the catalogue, which is called again
    // below while the visitor still needs the table.
    const TTableCatalogRec table = *found;
    // Listing columns is an optional interface of the catalogue. Without it the table still counts
    // as found but nothing is visited; the callers below go by the visits alone.
    auto* lister = dynamic_cast<CCatalogTableColumns*>(catalog);
    if (lister == nullptr)
        return TRUE;
    std::vector<TColumnCatalogRec> columns;
    lister->ListColumns(table, columns);
    for (const TColumnCatalogRec& column : columns) {
        if (column.primaryKey)
            visit(column, table);
    }
    return TRUE;
}

}  // namespace

SnippetTextSource SetSnippetTextSource(SnippetTextSource source) {
    // Moving leaves the installed function in an unspecified state, so it must be assigned anew
    // before anything can call it.
    SnippetTextSource before = std::move(InstalledSource());
    InstalledSource() = std::move(source);
    return before;
}

CString GetSnippetText(UINT pathId) {
    CString text;
    const SnippetTextSource& source = InstalledSource();
    // The text is emptied on failure because a source may have written part of it before answering
    // FALSE.
    if (!source || !source(LoadBuilderString(pathId), text))
        text.Empty();
    return text;
}

void CopyStringList(CStringList& target, const CStringList& source) {
    // The target is emptied before the source is read, so the two must be different lists.
    target.RemoveAll();
    for (POSITION pos = source.GetHeadPosition(); pos != nullptr;)
        target.AddTail(source.GetNext(pos));
}

}  // namespace corvane::builders

using corvane::builders::GetSnippetText;
using corvane::builders::LoadBuilderString;

TInfoBase::TInfoBase()
    : m_strNoMatches(GetSnippetText(corvane::builders::IDS_SNIPPET_NO_MATCHES)) {}

TInfoBase::~TInfoBase() = default;

BOOL TInfoBase::LoadFormat(UINT sectionId) {
    // On FALSE the format keeps its constructed values, and the calling constructor can put its
    // own in their place.
    if (!corvane::builders::IsSaveTableSettingsOn())
        return FALSE;
    corvane::builders::LoadPageFormat(m_format, sectionId);
    return TRUE;
}

std::vector<TColumnInfo*> TInfoBase::OrderedColumns() const {
    std::vector<TColumnInfo*> columns;
    // The bound is the number of stored columns, not the length of the order. With three columns
    // and an order of keys 5 and 2, the positions give 5, 2 and -1, and the last adds nothing
    // unless a column is stored under -1. A key repeated in the order yields its column twice.
    const auto count = static_cast<DWORD>(m_columns.GetCount());
    for (DWORD i = 0; i < count; ++i) {
        if (TColumnInfo* column = m_columns.Get(m_order.KeyAt(i)))
            columns.push_back(column);
    }
    return columns;
}

// Only the dictionary changes; the column appears on the page once the caller has put the key in
// m_order. A column must not be stored under two keys, because the dictionary would delete it
// twice. Pointers to a column replaced here become invalid.
void TInfoBase::AddColumn(TColumnInfo* column, LONG key) {
    MakeUniqueLabel(column);
    TColumnInfo* before = m_columns.Get(key);
    if (before != nullptr && before != column)
        delete before;  // the dictionary owns what it holds
    m_columns.SetAt(key, column);
}

void TInfoBase::MakeUniqueLabel(TColumnInfo* column) const {
    if (column == nullptr)
        return;
    const CString label = column->m_strLabel;
    CString candidate = label;
    auto taken = [&](const CString& text) {
        POSITION pos = m_columns.GetStartPosition();
        while (pos != nullptr) {
            LONG key = 0;
            TColumnInfo* other = nullptr;
            m_columns.GetNextAssoc(pos, key, other);
            // The column itself is skipped, so one that is already stored can be checked again
            // without clashing with its own label.
            if (other != nullptr && other != column &&
                other->GetQualifiedTable().CompareNoCase(column->m_strTableName) != 0 &&
                other->m_strLabel.CompareNoCase(text) == 0)
                return true;
        }
        return false;
    };
    // The number is added to the original label each time, not to the last candidate: if "City"
    // and "City1" are taken, the result is "City2". The loop ends because the page holds a finite
    // number of labels.
    for (int counter = 1; taken(candidate); ++counter)
        candidate.Format("%s%d", static_cast<LPCSTR>(label), counter);
    column->m_strLabel = candidate;
}

// Searches the whole dictionary, including columns the order does not show, and ignores case. The
// key is written only on a match, so callers must not read it after a null result.
TColumnInfo* TInfoBase::FindColumn(const CString& table, const CString& column, LONG* key) const {
    POSITION pos = m_columns.GetStartPosition();
    while (pos != nullptr) {
        LONG at = 0;
        TColumnInfo* candidate = nullptr;
        m_columns.GetNextAssoc(pos, at, candidate);
        if (candidate != nullptr && candidate->GetQualifiedTable().CompareNoCase(table) == 0 &&
            candidate->m_strColumnName.CompareNoCase(column) == 0) {
            if (key != nullptr)
                *key = at;
            return candidate;
        }
    }
    return nullptr;
}

BOOL TInfoBase::HasCatalogueColumn(const CColumnInfo* record) const {
    return record != nullptr &&
           FindColumn(record->GetQualifiedTable(), record->m_strColumnName) != nullptr;
}

// Appends to the list without emptying it. The new columns are separate from those in m_columns,
// so an owning list can delete them without touching the page.
void TInfoBase::CollectKeyColumns(TColumnList& list) const {
    for (POSITION pos = m_tables.GetHeadPosition(); pos != nullptr;) {
        corvane::builders::ForEachCatalogueKey(
            m_tables.GetNext(pos), [&](const TColumnCatalogRec& rec, const TTableCatalogRec& t) {
                const CColumnInfo record(rec, &t);
                list.AddTail(new TColumnInfo(record));
            });
    }
}

// Goes through the page's own tables and filters by SameTable instead of looking the name up
// directly, so a table the page does not use adds nothing.
void TInfoBase::CollectTableKeyColumns(const CString& table, TColumnList& list) const {
    for (POSITION pos = m_tables.GetHeadPosition(); pos != nullptr;) {
        corvane::builders::ForEachCatalogueKey(
            m_tables.GetNext(pos), [&](const TColumnCatalogRec& rec, const TTableCatalogRec& t) {
                const CColumnInfo record(rec, &t);
                if (corvane::builders::SameTable(record.GetQualifiedTable(), table))
                    list.AddTail(new TColumnInfo(record));
            });
    }
}

BOOL TInfoBase::IsKeyColumn(const TColumnInfo* column) const {
    if (column == nullptr)
        return FALSE;
    // The quotes are stripped from copies, since the lookup is made with the bare names and the
    // column must keep its own spelling.
    CString table = column->GetQualifiedTable();
    CString name = column->m_strColumnName;
    corvane::shell::StripEnclosingQuotes(table);
    corvane::shell::StripEnclosingQuotes(name);
    const std::unique_ptr<CColumnInfo> found = FindCurrentDataSourceColumnInfo(table, name);
    return found != nullptr && found->m_bKey;
}

// The result is the column's one-based place among all positions of the page, not among the keys.
// If the keys stand at indexes 0 and 2, the second one gives 3. Zero means that the column is
// null, not shown or not a key.
int TInfoBase::GetKeyColumnPosition(const TColumnInfo* column) const {
    if (column == nullptr)
        return 0;
    const auto count = static_cast<DWORD>(m_columns.GetCount());
    for (DWORD i = 0; i < count; ++i) {
        const TColumnInfo* page = m_columns.Get(m_order.KeyAt(i));
        if (page != nullptr && IsKeyColumn(page) &&
            page->GetQualifiedTable().CompareNoCase(column->GetQualifiedTable()) == 0 &&
            page->m_strColumnName.CompareNoCase(column->m_strColumnName) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

BOOL TInfoBase::HasEditableColumns() const {
    for (const TColumnInfo* column : OrderedColumns()) {
        if (column->m_bEditable)
            return TRUE;
    }
    return FALSE;
}

BOOL TInfoBase::MissingPrimaryKeys(CUserMessage& message) const {
    for (POSITION pos = m_tables.GetHeadPosition(); pos != nullptr;) {
        const CString table = m_tables.GetNext(pos);
        // Stays false also when there is no catalogue, the table is not in it or its columns
        // cannot be listed, so each of these is reported as a missing key too.
        bool hasKey = false;
        corvane::builders::ForEachCatalogueKey(
            table, [&](const TColumnCatalogRec&, const TTableCatalogRec&) { hasKey = true; });
        if (!hasKey) {
            message.text.Format(LoadBuilderString(corvane::builders::IDS_NO_PRIMARY_KEYS),
                                static_cast<LPCSTR>(table));
            message.type = MB_ICONSTOP;
            return TRUE;
        }
    }
    return m_tables.IsEmpty();
}

// The list is not emptied first, and tables it already holds are not added again. Case is ignored
// and the first spelling is kept.
void TInfoBase::CollectTables(CStringList& tables, BOOL editableOnly) const {
    for (const TColumnInfo* column : OrderedColumns()) {
        if (editableOnly && !column->m_bEditable)
            continue;
        const CString table = column->GetQualifiedTable();
        bool held = false;
        for (POSITION pos = tables.GetHeadPosition(); pos != nullptr && !held;)
            held = tables.GetNext(pos).CompareNoCase(table) == 0;
        if (!held)
            tables.AddTail(table);
    }
}

TSearchInfo::TSearchInfo() {
    using namespace corvane::builders;
    m_strHeader = GetSnippetText(IDS_SNIPPET_SEARCH_HEADER);
    m_strFooter = GetSnippetText(IDS_SNIPPET_SEARCH_FOOTER);
    LoadFormat(IDS_SEARCH_PAGE_FORMAT);
}

TRecordsInfo::TRecordsInfo() {
    using namespace corvane::builders;
    m_strHeader = GetSnippetText(IDS_SNIPPET_LIST_HEADER);
    m_strFooter = GetSnippetText(IDS_SNIPPET_LIST_FOOTER);
    // The border of 1 applies only when saved settings are off. When they are on, a missing border
    // entry gets the page format's default instead.
    if (!LoadFormat(IDS_LIST_PAGE_FORMAT))
        m_format.m_strBorderWidth = "1";
}

TRecordsInfo::~TRecordsInfo() = default;

// Matches by names, not by pointer, because each sort column owns a column object of its own,
// apart from the one in m_columns.
TSortColumn* TRecordsInfo::FindSortColumn(const CString& table, const CString& column,
                                          LONG* key) const {
    POSITION pos = m_sortColumns.GetStartPosition();
    while (pos != nullptr) {
        LONG at = 0;
        TSortColumn* sort = nullptr;
        m_sortColumns.GetNextAssoc(pos, at, sort);
        if (sort != nullptr && sort->m_pColumn != nullptr &&
            sort->m_pColumn->GetQualifiedTable().CompareNoCase(table) == 0 &&
            sort->m_pColumn->m_strColumnName.CompareNoCase(column) == 0) {
            if (key != nullptr)
                *key = at;
            return sort;
        }
    }
    return nullptr;
}

// The two response texts start as snippets and can be replaced later through the setters, which do
// nothing in the base class.
TDetailsInfo::TDetailsInfo() {
    using namespace corvane::builders;
    m_strHeader = GetSnippetText(IDS_SNIPPET_DETAIL_HEADER);
    m_strFooter = GetSnippetText(IDS_SNIPPET_DETAIL_FOOTER);
    m_strDeleteResponse = GetSnippetText(IDS_SNIPPET_DELETE_RESPONSE);
    m_strUpdateResponse = GetSnippetText(IDS_SNIPPET_UPDATE_RESPONSE);
    LoadFormat(IDS_DETAIL_PAGE_FORMAT);
}
