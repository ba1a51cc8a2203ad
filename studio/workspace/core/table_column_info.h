#pragma once
// The studio's in-memory records of a database table (CTableInfo) and of one of its columns
// (CColumnInfo): the data-source catalogue makes them, the data-source view shows them, the
// data-source clipboard carries copies of them, and the database editors' grids and lists turn
// dropped ones into their own rows. Also the helpers that split qualified names (owner, full
// stop, name).
//
// A table is identified by its name and owner; its qualified name is "owner.name", or the name
// alone when the owner is empty. Texts are Windows-1252 bytes. GUI thread only.

#include <memory>

#include "platform/core/afx_archive.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

// The data-source view's tree items, held here as opaque handles.
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

struct TColumnCatalogRec;
struct TTableCatalogRec;

class CColumnInfo : public CObject {
    DECLARE_SERIAL(CColumnInfo)

public:
    CColumnInfo();
    // Every field but the tree item; the defaults for null.
    explicit CColumnInfo(const CColumnInfo* other);
    // From the connection layer's catalogue: column and table name, type, length, nullable and
    // key flags; the owner from the table record when one is given.
    CColumnInfo(const TColumnCatalogRec& column, const TTableCatalogRec* table);
    CColumnInfo(const CColumnInfo&) = delete;
    CColumnInfo& operator=(const CColumnInfo&) = delete;
    ~CColumnInfo() override;

    // Table name, owner, column name, type, length, flags and note; nothing for null. The
    // criteria texts, the aggregate function and the tree item stay.
    void CopyFrom(const CColumnInfo* other);
    // Column name, type, table name, owner, note, value, operator and the quote and
    // include-empty texts, compared exactly; FALSE for null.
    BOOL IsEqual(const CColumnInfo* other) const;
    CString GetQualifiedTable() const;

    CString GetColumnName() const { return m_strColumnName; }
    CString GetTableName() const { return m_strTableName; }
    CString GetOwner() const { return m_strOwner; }
    CString GetNote() const { return m_strNote; }
    CString GetValue() const { return m_strValue; }
    CString GetOperator() const { return m_strOperator; }
    CString GetQuote() const { return m_strQuote; }
    CString GetIncludeEmpty() const { return m_strIncludeEmpty; }
    CString GetAggregate() const { return m_strAggregate; }
    DWORD GetType() const { return m_dwType; }
    void SetColumnName(const CString& text) { m_strColumnName = text; }
    void SetTableName(const CString& text) { m_strTableName = text; }
    void SetOwner(const CString& text) { m_strOwner = text; }
    void SetNote(const CString& text) { m_strNote = text; }
    void SetValue(const CString& text) { m_strValue = text; }
    void SetOperator(const CString& code) { m_strOperator = code; }
    void SetQuote(const CString& text) { m_strQuote = text; }
    void SetIncludeEmpty(const CString& text) { m_strIncludeEmpty = text; }
    void SetAggregate(const CString& text) { m_strAggregate = text; }
    void SetType(DWORD type) { m_dwType = type; }

    // Column name, type (32-bit), table name, owner, length (32-bit), nullable and key
    // (16-bit each), note.
    void Serialize(CArchive& ar) override;

    CString m_strColumnName;
    DWORD m_dwType = 0xFFFFFFFF;  // four-character type code; all bits set when unknown
    CString m_strTableName;
    CString m_strOwner;  // empty unless equally named tables had to be told apart
    CString m_strNote;
    CString m_strValue;  // the value grids' value
    LONG m_nLength = 0;  // in bytes
    BOOL m_bNullable = TRUE;
    BOOL m_bKey = FALSE;
    HTREEITEM m_hTreeItem = nullptr;  // the data-source view's item; never copied
    CString m_strOperator;            // criteria operator code, "iseq" at first
    CString m_strQuote;
    CString m_strIncludeEmpty;
    DWORD m_dwOperator = 0;  // operator word of the grids; not compared or archived
    CString m_strAggregate;  // the aggregate a selection list applies; not compared
};

class CTableInfo : public CObject {
    DECLARE_SERIAL(CTableInfo)

public:
    CTableInfo();
    // Name, owner and type only (empty for null); the columns are not copied.
    explicit CTableInfo(const CTableInfo* other);
    CTableInfo(const CTableInfo&) = delete;
    CTableInfo& operator=(const CTableInfo&) = delete;
    ~CTableInfo() override;

    CString GetName() const { return m_strName; }
    CString GetOwner() const { return m_strOwner; }
    CString GetType() const { return m_strType; }
    void SetName(const CString& text) { m_strName = text; }
    void SetOwner(const CString& text) { m_strOwner = text; }
    void SetType(const CString& text) { m_strType = text; }
    CString GetQualifiedName() const;

    // Deletes every column and empties the list.
    void DeleteColumns();
    // Every column takes the table's owner.
    void SetColumnOwners();
    int GetColumnCount() const { return static_cast<int>(m_lstColumns.GetCount()); }
    // Appends a column the table then owns; null is ignored.
    void AddColumn(CColumnInfo* column);

    // Name, owner, type, then the column list in the object-list form.
    void Serialize(CArchive& ar) override;

    CString m_strName;
    CString m_strOwner;
    CString m_strType;
    CObList m_lstColumns{10};  // owned CColumnInfo records, catalogue order
    HTREEITEM m_hTreeItem = nullptr;
};

// The prefix becomes empty; a non-empty text with a full stop gives the prefix the part before
// the first one and keeps the part after it; any other text is left as it is.
void SplitQualifiedName(CString& text, CString& prefix);
// The same for a plain identifier only; any other text is left whole with an empty prefix.
void SplitPlainQualifiedName(CString& text, CString& prefix);
// TRUE when every character is a letter, digit, '_' or '.' (so also for the empty text).
BOOL IsPlainIdentifier(const CString& text);

// The column of the current data source's catalogue (shell core's GetCurrentDataSourceCatalog)
// of that possibly owner-qualified table, column name compared without regard to case, with the
// table's owner; null when there is no such column or no catalogue.
std::unique_ptr<CColumnInfo> FindCurrentDataSourceColumnInfo(const CString& table,
                                                             const CString& column);
