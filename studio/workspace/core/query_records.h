#pragma once
// The rows in which the database editors and the builders edit a query: the selected columns of
// a Search, the criteria of its WHERE and HAVING clauses, its ORDER BY columns, the column
// values of an Insert or Update (all CColumnBaseInfo), and the joins between tables (CJoinInfo).
// The lists that hold them own them and delete them through the virtual destructor.
//
// A column is named by its column name, table name and owner; a row that is no table column
// keeps its text in the column name and says what it is by its kind. Texts are Windows-1252
// bytes. GUI thread only.

#include "platform/core/afx_archive.h"
#include "platform/core/afx_string.h"

class CColumnInfo;

// The kinds of rows that are no table column (a table column's kind is its type code or -1).
constexpr DWORD kColumnKindPlain = 0xFFFFFFFF;
constexpr DWORD kColumnKindVariable = 0x21564152;   // '!VAR'
constexpr DWORD kColumnKindCustom = 0x21435354;     // '!CST'
constexpr DWORD kColumnKindSeparator = 0x21534550;  // '!SEP'
// The join operators.
constexpr DWORD kJoinOperatorEqual = 0x69736571;  // 'iseq'

class CColumnBaseInfo : public CObject {
    DECLARE_SERIAL(CColumnBaseInfo)

public:
    CColumnBaseInfo();
    ~CColumnBaseInfo() override;

    CString GetColumnName() const { return m_strColumnName; }
    CString GetTableName() const { return m_strTableName; }
    CString GetOwner() const { return m_strOwner; }
    CString GetAggregate() const { return m_strAggregate; }
    DWORD GetKind() const { return m_dwKind; }
    void SetKind(DWORD kind) { m_dwKind = kind; }
    void SetAggregate(const CString& function) { m_strAggregate = function; }
    void SetTableName(const CString& name) { m_strTableName = name; }

    // Each stores the text without one pair of enclosing quotes.
    void SetColumnName(const CString& text);
    void SetOwner(const CString& text);
    void SetTableRef(const CString& text);
    // Unquotes the whole text and splits it at its first full stop: the part after it (or the
    // whole) becomes the table name, the part before it the owner unless one is set already.
    void SetQualifiedTable(const CString& text);

    // Owner, table name, column name and kind of another row; nothing for null.
    void CopyFrom(const CColumnBaseInfo* other);
    // The same from a catalogue column (its type code becomes the kind).
    void CopyFrom(const CColumnInfo* other);
    // "owner.table", or the table name alone.
    CString GetQualifiedTable() const;
    CString GetQualifiedName() const { return GetQualifiedTable(); }

    // Column name, kind (32-bit), table name, owner; the same for every subclass.
    void Serialize(CArchive& ar) override;

    CString m_strColumnName;
    DWORD m_dwKind = kColumnKindPlain;
    CString m_strTableName;
    CString m_strOwner;
    CString m_strAggregate;  // not archived and not copied
};

class CCriteriaInfo : public CColumnBaseInfo {
public:
    CCriteriaInfo();
    ~CCriteriaInfo() override;

    virtual CString GetValue() const { return m_strValue; }
    CString GetConjunction() const { return m_strConjunction; }
    CString GetOperator() const { return m_strOperator; }
    CString GetNullValue() const { return m_strNullValue; }
    CString GetQuoteValue() const { return m_strQuoteValue; }
    CString GetIncludeIfEmpty() const { return m_strIncludeIfEmpty; }
    void SetConjunction(const CString& text) { m_strConjunction = text; }
    void SetOperator(const CString& code) { m_strOperator = code; }
    void SetValue(const CString& text) { m_strValue = text; }
    void SetNullValue(const CString& text) { m_strNullValue = text; }
    void SetQuoteValue(const CString& text) { m_strQuoteValue = text; }
    void SetIncludeIfEmpty(const CString& text) { m_strIncludeIfEmpty = text; }

    CString m_strConjunction;  // "and " at first
    CString m_strOperator;     // four-letter code, "iseq" at first
    CString m_strValue;
    CString m_strNullValue;
    CString m_strQuoteValue;      // "true" or "false"; "true" at first
    CString m_strIncludeIfEmpty;  // "true" or "false"; "false" at first
};

class CGroupCriteriaInfo : public CCriteriaInfo {
public:
    CString GetGroupFunction() const { return m_strGroupFunction; }
    void SetGroupFunction(const CString& function) { m_strGroupFunction = function; }
    CString m_strGroupFunction;  // the aggregate of a HAVING criterion
};

class COrderInfo : public CColumnBaseInfo {
public:
    // Without one pair of enclosing quotes.
    void SetUnquotedName(const CString& text);
    CString GetUnquotedName() const { return m_strUnquotedName; }
    BOOL IsAscending() const { return m_nAscending != 0; }
    void SetAscending(BOOL ascending) { m_nAscending = ascending ? 1 : 0; }

    LONG m_nAscending = 1;  // 1 ascending, 0 descending
    CString m_strUnquotedName;
};

class CSearchColumnInfo : public CColumnBaseInfo {
public:
    CString GetAlias() const { return m_strAlias; }
    void SetAlias(const CString& alias) { m_strAlias = alias; }
    CString m_strAlias;
    LONG m_nIndex = -1;
};

class CValueInfo : public CColumnBaseInfo {
public:
    CString GetValue() const { return m_strValue; }
    CString GetQuoteValue() const { return m_strQuoteValue; }
    CString GetNullValue() const { return m_strNullValue; }
    CString GetIncludeIfEmpty() const { return m_strIncludeIfEmpty; }
    void SetValue(const CString& text) { m_strValue = text; }
    void SetQuoteValue(const CString& text) { m_strQuoteValue = text; }
    void SetNullValue(const CString& text) { m_strNullValue = text; }
    void SetIncludeIfEmpty(const CString& text) { m_strIncludeIfEmpty = text; }
    CString m_strValue;
    CString m_strQuoteValue{"true"};
    // Not shown in the grid: a loaded value keeps what it held, a new one writes its column
    // even when empty.
    CString m_strNullValue{"false"};
    CString m_strIncludeIfEmpty{"true"};
};

struct TJoinCriteriaRec;

class CJoinInfo : public CObject {
    DECLARE_SERIAL(CJoinInfo)

public:
    CJoinInfo();
    ~CJoinInfo() override;

    CString GetFirstTable() const { return m_strFirstTable; }
    CString GetFirstColumn() const { return m_strFirstColumn; }
    CString GetSecondTable() const { return m_strSecondTable; }
    CString GetSecondColumn() const { return m_strSecondColumn; }
    DWORD GetOperator() const { return m_dwOperator; }
    LONG GetJoinType() const { return m_nJoinType; }
    void SetFirstTable(const CString& text) { m_strFirstTable = text; }
    void SetFirstColumn(const CString& text) { m_strFirstColumn = text; }
    void SetSecondTable(const CString& text) { m_strSecondTable = text; }
    void SetSecondColumn(const CString& text) { m_strSecondColumn = text; }
    void SetOperator(DWORD code) { m_dwOperator = code; }
    void SetJoinType(LONG type) { m_nJoinType = type; }

    // A side whose table has no owner part takes the owner of its column in the current data
    // source's catalogue, when the catalogue has the column and gives it an owner.
    void RequalifyTables();
    // A new join of a stored record: the names unquoted and requalified, the record's
    // operator, join type 0.
    static CJoinInfo* FromRecord(const TJoinCriteriaRec& record);

    // The four texts, the operator and the join type (32-bit each).
    void Serialize(CArchive& ar) override;

    CString m_strFirstTable;  // may be owner-qualified
    CString m_strFirstColumn;
    CString m_strSecondTable;
    CString m_strSecondColumn;
    DWORD m_dwOperator = kJoinOperatorEqual;
    LONG m_nJoinType = 0;
};
