/*
 * Fills the rows of a query from typed names, other rows, catalogue columns and stored join
 * records, and saves and loads them. The unquoting setters and FromRecord strip enclosing quotes
 * before a name is stored, so that names can be split at a full stop or looked up in the
 * catalogue. A join side without an owner gets one from the current data source's catalogue.
 */
#include "studio/workspace/core/query_records.h"

#include <memory>

#include "model/search_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/table_column_info.h"

IMPLEMENT_SERIAL(CColumnBaseInfo, CObject, 0)
IMPLEMENT_SERIAL(CJoinInfo, CObject, 0)

namespace {

// The stripping works in place, so it is done on a copy and the caller's text stays as it was.
CString Unquoted(const CString& text) {
    CString result = text;
    corvane::shell::StripEnclosingQuotes(result);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CColumnBaseInfo

CColumnBaseInfo::CColumnBaseInfo() = default;
CColumnBaseInfo::~CColumnBaseInfo() = default;

void CColumnBaseInfo::SetColumnName(const CString& text) {
    m_strColumnName = Unquoted(text);
}

void CColumnBaseInfo::SetOwner(const CString& text) {
    m_strOwner = Unquoted(text);
}

void CColumnBaseInfo::SetTableRef(const CString& text) {
    m_strTableName = Unquoted(text);
}

void CColumnBaseInfo::SetQualifiedTable(const CString& text) {
    // The quotes have to go before the split, or each half would keep one of them. A.B.C gives
    // owner A and table B.C.
    CString table = Unquoted(text);
    CString owner;
    SplitQualifiedName(table, owner);
    m_strTableName = table;
    // With owner X already set, the text A.T changes the table to T and drops A.
    if (m_strOwner.IsEmpty())
        m_strOwner = owner;
}

void CColumnBaseInfo::CopyFrom(const CColumnBaseInfo* other) {
    if (other == nullptr || other == this)
        return;
    m_strOwner = other->m_strOwner;
    m_strTableName = other->m_strTableName;
    m_strColumnName = other->m_strColumnName;
    m_dwKind = other->m_dwKind;
}

void CColumnBaseInfo::CopyFrom(const CColumnInfo* other) {
    if (other == nullptr)
        return;
    m_strOwner = other->m_strOwner;
    m_strTableName = other->m_strTableName;
    m_strColumnName = other->m_strColumnName;
    m_dwKind = other->m_dwType;
}

CString CColumnBaseInfo::GetQualifiedTable() const {
    return m_strOwner.IsEmpty() ? m_strTableName : m_strOwner + "." + m_strTableName;
}

void CColumnBaseInfo::Serialize(CArchive& ar) {
    // Fields are told apart by position alone, so both branches must keep the same order.
    if (ar.IsStoring())
        ar << m_strColumnName << static_cast<DWORD>(m_dwKind) << m_strTableName << m_strOwner;
    else
        ar >> m_strColumnName >> m_dwKind >> m_strTableName >> m_strOwner;
}

// ---------------------------------------------------------------------------------------------
// Subclasses

CCriteriaInfo::CCriteriaInfo()
    : m_strConjunction("and "),
      m_strOperator("iseq"),
      m_strQuoteValue("true"),
      m_strIncludeIfEmpty("false") {}

CCriteriaInfo::~CCriteriaInfo() = default;

void COrderInfo::SetUnquotedName(const CString& text) {
    m_strUnquotedName = Unquoted(text);
}

// ---------------------------------------------------------------------------------------------
// CJoinInfo

CJoinInfo::CJoinInfo() = default;
CJoinInfo::~CJoinInfo() = default;

namespace {

void RequalifySide(CString& table, const CString& column) {
    // Any full stop counts as qualified, an empty owner part included: ".T" would otherwise be
    // looked up as T and come out as "OWNER..T".
    if (table.Find('.') >= 0)
        return;
    // Comes back null without a current catalogue or a matching column; the table name then stays
    // unqualified. The entry is a fresh object, freed on return.
    std::unique_ptr<CColumnInfo> entry = FindCurrentDataSourceColumnInfo(table, column);
    if (entry == nullptr || entry->m_strOwner.IsEmpty())
        return;
    // The result is written into the variable that also supplies the name, so the old text is
    // copied first: T with owner A becomes A.T.
    const CString name = table;
    table.Format("%s.%s", entry->m_strOwner.GetString(), name.GetString());
}

}  // namespace

void CJoinInfo::RequalifyTables() {
    RequalifySide(m_strFirstTable, m_strFirstColumn);
    RequalifySide(m_strSecondTable, m_strSecondColumn);
}

// The caller owns the returned join.
CJoinInfo* CJoinInfo::FromRecord(const TJoinCriteriaRec& record) {
    // The smart pointer frees the join if a later step throws; release hands it over at the end.
    auto join = std::make_unique<CJoinInfo>();
    join->SetFirstTable(Unquoted(corvane::shell::FieldString(record.firstTable)));
    join->SetFirstColumn(Unquoted(corvane::shell::FieldString(record.firstColumn)));
    join->SetSecondTable(Unquoted(corvane::shell::FieldString(record.secondTable)));
    join->SetSecondColumn(Unquoted(corvane::shell::FieldString(record.secondColumn)));
    // Runs after all four names are set, because the unquoted table and column are the lookup
    // keys.
    join->RequalifyTables();
    join->SetOperator(record.joinType);
    join->SetJoinType(0);
    return join.release();
}

void CJoinInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strFirstTable << m_strFirstColumn << m_strSecondTable << m_strSecondColumn
           << static_cast<DWORD>(m_dwOperator) << static_cast<LONG>(m_nJoinType);
    } else {
        ar >> m_strFirstTable >> m_strFirstColumn >> m_strSecondTable >> m_strSecondColumn >>
            m_dwOperator >> m_nJoinType;
    }
}
