/*
 * Describes tables and their columns, built from catalogue records, copied from other entries or
 * read from an archive. A column entry carries the catalogue facts together with the operator and
 * value texts of a criterion, and some copies take both while others take the catalogue side
 * alone. A table entry owns the columns added to it and deletes them when it is destroyed or
 * reloaded. The helpers at the end split qualified names and turn a catalogue lookup into a new
 * column entry.
 */
#include "studio/workspace/core/table_column_info.h"

#include <cctype>
#include <cstring>

#include "data/catalog_records.h"
#include "studio/workspace/core/operator_labels.h"
#include "studio/shell/core/sql_names.h"

IMPLEMENT_SERIAL(CColumnInfo, CObject, 0)
IMPLEMENT_SERIAL(CTableInfo, CObject, 0)

namespace {

constexpr UINT kEqualsLabelId = 63521;

// The code of the "=" label; the code itself when the string table lacks the label, so a new
// criterion never starts with an empty operator.
CString DefaultOperatorCode() {
    CString label;
    label.LoadString(kEqualsLabelId);
    CString code = corvane::builders::OperatorLabelToCode(label);
    // A code is four characters long, so a result of any other length counts as no match.
    return code.GetLength() == 4 ? code : CString("iseq");
}

// Without an owner no full stop is written: T stays T, while owner A gives A.T.
CString Qualified(const CString& owner, const CString& name) {
    return owner.IsEmpty() ? name : owner + "." + name;
}

// A name that fills the whole field has no terminating zero, so the length is capped at the field
// size.
CString CatalogText(const char (&field)[kCatalogNameSize]) {
    return CString(field, int(strnlen(field, kCatalogNameSize)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CColumnInfo

CColumnInfo::CColumnInfo() : m_strOperator(DefaultOperatorCode()) {}

// Delegating first means a null source still yields an entry with the default operator. Unlike
// CopyFrom, this also takes the value, the operators, the quote and include-empty texts and the
// aggregate.
CColumnInfo::CColumnInfo(const CColumnInfo* other) : CColumnInfo() {
    if (other == nullptr)
        return;
    m_strColumnName = other->m_strColumnName;
    m_dwType = other->m_dwType;
    m_strTableName = other->m_strTableName;
    m_strOwner = other->m_strOwner;
    m_strNote = other->m_strNote;
    m_strValue = other->m_strValue;
    m_nLength = other->m_nLength;
    m_bNullable = other->m_bNullable;
    m_bKey = other->m_bKey;
    m_strOperator = other->m_strOperator;
    m_strQuote = other->m_strQuote;
    m_strIncludeEmpty = other->m_strIncludeEmpty;
    m_dwOperator = other->m_dwOperator;
    m_strAggregate = other->m_strAggregate;
}

// The owner comes from the table record alone, so it stays empty when that is null.
CColumnInfo::CColumnInfo(const TColumnCatalogRec& column, const TTableCatalogRec* table)
    : CColumnInfo() {
    m_strColumnName = CatalogText(column.column);
    m_strTableName = CatalogText(column.table);
    // The column record's own table name wins; the table record only fills a gap.
    if (m_strTableName.IsEmpty() && table != nullptr)
        m_strTableName = CatalogText(table->table);
    if (table != nullptr)
        m_strOwner = CatalogText(table->owner);
    m_dwType = column.typeCode;
    m_nLength = column.length;
    // Any non-zero value becomes exactly TRUE.
    m_bNullable = column.nullable != 0 ? TRUE : FALSE;
    m_bKey = column.primaryKey != 0 ? TRUE : FALSE;
}

CColumnInfo::~CColumnInfo() = default;

// Takes the catalogue facts and the note. The value, operator, quote and include-empty texts stay,
// so the target keeps its own criterion settings.
void CColumnInfo::CopyFrom(const CColumnInfo* other) {
    if (other == nullptr || other == this)
        return;
    m_strTableName = other->m_strTableName;
    m_strOwner = other->m_strOwner;
    m_strColumnName = other->m_strColumnName;
    m_dwType = other->m_dwType;
    m_nLength = other->m_nLength;
    m_bNullable = other->m_bNullable;
    m_bKey = other->m_bKey;
    m_strNote = other->m_strNote;
}

// Length, nullability, key, numeric operator and aggregate are not compared, so entries that
// differ only in those count as equal.
BOOL CColumnInfo::IsEqual(const CColumnInfo* other) const {
    if (other == nullptr)
        return FALSE;
    return m_strColumnName.Str() == other->m_strColumnName.Str() && m_dwType == other->m_dwType &&
           m_strTableName.Str() == other->m_strTableName.Str() &&
           m_strOwner.Str() == other->m_strOwner.Str() &&
           m_strNote.Str() == other->m_strNote.Str() &&
           m_strValue.Str() == other->m_strValue.Str() &&
           m_strOperator.Str() == other->m_strOperator.Str() &&
           m_strQuote.Str() == other->m_strQuote.Str() &&
           m_strIncludeEmpty.Str() == other->m_strIncludeEmpty.Str();
}

CString CColumnInfo::GetQualifiedTable() const {
    return Qualified(m_strOwner, m_strTableName);
}

void CColumnInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The criterion texts and the aggregate are not stored; loading leaves them as they were
        // in the entry.
        ar << m_strColumnName << static_cast<DWORD>(m_dwType) << m_strTableName << m_strOwner
           << static_cast<DWORD>(m_nLength) << static_cast<WORD>(m_bNullable)
           << static_cast<WORD>(m_bKey) << m_strNote;
    } else {
        // Both flags are 16 bits wide in the archive, so they are read into words of that width
        // and then assigned.
        WORD nullable = 0;
        WORD key = 0;
        ar >> m_strColumnName >> m_dwType >> m_strTableName >> m_strOwner >> m_nLength >>
            nullable >> key >> m_strNote;
        m_bNullable = nullable;
        m_bKey = key;
    }
}

// ---------------------------------------------------------------------------------------------
// CTableInfo

CTableInfo::CTableInfo() = default;

// The columns are not copied: each table deletes its own entries, and shared pointers would be
// deleted twice.
CTableInfo::CTableInfo(const CTableInfo* other) {
    if (other == nullptr)
        return;
    m_strName = other->m_strName;
    m_strOwner = other->m_strOwner;
    m_strType = other->m_strType;
}

CTableInfo::~CTableInfo() {
    DeleteColumns();
}

CString CTableInfo::GetQualifiedName() const {
    return Qualified(m_strOwner, m_strName);
}

// The list holds bare pointers, so the entries are deleted one by one. Emptying the list
// afterwards drops the dangling pointers and makes a second call harmless.
void CTableInfo::DeleteColumns() {
    POSITION pos = m_lstColumns.GetHeadPosition();
    while (pos != nullptr)
        delete m_lstColumns.GetNext(pos);
    m_lstColumns.RemoveAll();
}

// Reaches only the columns in the list at the time of the call. An empty table owner clears theirs
// too.
void CTableInfo::SetColumnOwners() {
    POSITION pos = m_lstColumns.GetHeadPosition();
    while (pos != nullptr)
        static_cast<CColumnInfo*>(m_lstColumns.GetNext(pos))->m_strOwner = m_strOwner;
}

// The table takes ownership of the column. Null is skipped, which lets SetColumnOwners use each
// entry unchecked.
void CTableInfo::AddColumn(CColumnInfo* column) {
    if (column != nullptr)
        m_lstColumns.AddTail(column);
}

void CTableInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strName << m_strOwner << m_strType;
        // The count goes ahead of the objects because loading reads exactly that many.
        ar.WriteCount(static_cast<uint64_t>(m_lstColumns.GetCount()));
        POSITION pos = m_lstColumns.GetHeadPosition();
        while (pos != nullptr)
            ar.WriteObject(m_lstColumns.GetNext(pos));
        return;
    }
    ar >> m_strName >> m_strOwner >> m_strType;
    DeleteColumns();  // a reload replaces the columns; the old ones would leak
    const uint64_t count = ar.ReadCount();
    // Read as columns, so an archive holding some other class fails instead of planting a
    // foreign object in the list. Nothing is reserved ahead: a false count ends at the end of
    // the archive.
    for (uint64_t i = 0; i < count; ++i) {
        CColumnInfo* column = nullptr;
        ar >> column;
        // A null object uses up one of the count but adds no entry.
        AddColumn(column);
    }
}

// ---------------------------------------------------------------------------------------------
// Name helpers

void SplitQualifiedName(CString& text, CString& prefix) {
    // Cleared first, so a text without a full stop does not leave an old prefix behind.
    prefix.Empty();
    const int dot = text.Find('.');
    if (text.IsEmpty() || dot < 0)
        return;
    // The prefix must be taken before the text is cut. A.B.C gives A and B.C; .T gives an empty
    // prefix and T.
    prefix = text.Left(dot);
    text = text.Mid(dot + 1);
}

// Expressions stay whole: in COUNT(A.B) the brackets fail the identifier test, so the full stop
// inside is not taken for a separator.
void SplitPlainQualifiedName(CString& text, CString& prefix) {
    if (!IsPlainIdentifier(text)) {
        prefix.Empty();
        return;
    }
    SplitQualifiedName(text, prefix);
}

// Full stops are allowed, so A.T passes; an empty text passes as well.
BOOL IsPlainIdentifier(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        // Characters above 127 could be negative as plain char, which isalnum does not accept.
        const auto c = static_cast<unsigned char>(text.GetAt(i));
        if (!std::isalnum(c) && c != '_' && c != '.')
            return FALSE;
    }
    return TRUE;
}

// Null means there is no current catalogue or it lacks the column; otherwise the caller owns a new
// entry.
std::unique_ptr<CColumnInfo> FindCurrentDataSourceColumnInfo(const CString& table,
                                                             const CString& column) {
    corvane::shell::CCurrentDataSourceCatalog* catalog =
        corvane::shell::GetCurrentDataSourceCatalog();
    if (catalog == nullptr)
        return nullptr;
    const TColumnCatalogRec* found = catalog->FindColumn(table, column);
    if (found == nullptr)
        return nullptr;
    // With a null table record the owner stays empty, and RequalifySide then leaves the name
    // alone.
    return std::make_unique<CColumnInfo>(*found, catalog->FindTable(table));
}
