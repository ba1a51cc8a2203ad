#pragma once
// The three page models of the Search Builder (the Search form, the Record List and the Record
// Detail page), the containers they are made of, and what is built from them: the pages' HTML
// and the parts of the generated Search, Update and Delete actions (tables, selected columns,
// data dictionary, ORDER BY, criteria and update values).
//
// Columns are visited in the page's column order: position i shows the column stored under the
// order's i-th key, for i below the number of columns; positions beyond the order's count, and
// keys under which nothing is stored, show nothing.
//
// Key columns come from the catalogue of the current data source (shell core's
// GetCurrentDataSourceCatalog); listing a table's columns needs the catalogue to offer
// CCatalogTableColumns as well, and a catalogue that does not counts as one without keys.
//
// The page texts are builder snippets, taken through the installed snippet source; a missing
// source or snippet leaves a text empty. GUI thread only.

#include <functional>
#include <map>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/builders/core/column_model.h"
#include "studio/builders/core/field_options.h"
#include "studio/shell/core/user_message.h"

struct TColumnCatalogRec;
struct TColumnInfoRec;
struct TCriteriaRec;
struct TTableCatalogRec;
class TSearchSpecification;
class CColumnInfo;
class CColumnInfoArray;
class COrderInfoArray;
class CCriteriaArray;
class CSearchColumnArray;
class CTextArray;
class CValueArray;

namespace corvane::builders {

// The snippet text stored under the path ("Builder Snippets\Search\Form Header"); FALSE when
// there is none.
using SnippetTextSource = std::function<BOOL(const CString& path, CString& text)>;
// Installs the source (empty removes it) and returns the one installed before.
SnippetTextSource SetSnippetTextSource(SnippetTextSource source);
// The snippet under the path of that string id; empty without a source or snippet.
CString GetSnippetText(UINT pathId);

// What a catalogue offers besides finding one table or column: copies of a table's column
// records in catalogue order (a catalogue may answer FindColumn with one record it refills).
class CCatalogTableColumns {
public:
    virtual ~CCatalogTableColumns() = default;
    virtual void ListColumns(const TTableCatalogRec& table,
                             std::vector<TColumnCatalogRec>& columns) = 0;
};

// Empties the target and appends copies of the source's texts.
void CopyStringList(CStringList& target, const CStringList& source);

}  // namespace corvane::builders

// The display order of a page's columns: entry i is the dictionary key shown at position i.
class TKeyOrder : public CObject {
public:
    TKeyOrder() = default;
    TKeyOrder(const TKeyOrder&) = delete;
    TKeyOrder& operator=(const TKeyOrder&) = delete;

    // A zeroed array of that count.
    void SetSize(DWORD count) { m_keys.assign(count, 0); }
    DWORD GetCount() const { return static_cast<DWORD>(m_keys.size()); }
    LONG GetAt(DWORD index) const { return m_keys[index]; }
    void SetAt(DWORD index, LONG key) { m_keys[index] = key; }
    // The key at the position, -1 beyond the count.
    LONG KeyAt(DWORD index) const { return index < GetCount() ? m_keys[index] : -1; }

private:
    std::vector<LONG> m_keys;
};

// A map from keys to objects it owns: destroying or emptying it deletes every value.
template <class T>
class TDictionary : public CMap<LONG, LONG, T, T> {
public:
    TDictionary() : CMap<LONG, LONG, T, T>(10) { this->InitHashTable(17); }
    TDictionary(const TDictionary&) = delete;
    TDictionary& operator=(const TDictionary&) = delete;
    ~TDictionary() override { DeleteAll(); }

    T Get(LONG key) const {
        T value = nullptr;
        return this->Lookup(key, value) ? value : nullptr;
    }
    void DeleteAll() {
        POSITION pos = this->GetStartPosition();
        while (pos != nullptr) {
            LONG key = 0;
            T value = nullptr;
            this->GetNextAssoc(pos, key, value);
            delete value;
        }
        this->RemoveAll();
    }
};

// A pointer list; an owning one deletes its elements when emptied or destroyed.
template <class T>
class TList : public CList<T, T> {
public:
    explicit TList(BOOL owns = TRUE) : CList<T, T>(10), m_bOwns(owns) {}
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    ~TList() override { Empty(); }

    void Empty() {
        while (!this->IsEmpty()) {
            T element = this->RemoveHead();
            if (m_bOwns)
                delete element;
        }
    }

private:
    BOOL m_bOwns;
};

// A button of a generated form.
class THtmlButton : public CObject {
public:
    enum Kind : DWORD { kReset = 1, kFind = 2, kUpdate = 4, kDelete = 8 };

    THtmlButton(const CString& title, const CString& label, DWORD kind)
        : m_strTitle(title), m_strLabel(label), m_dwKind(kind) {}

    CString m_strTitle;
    CString m_strLabel;  // the caption written on the button
    DWORD m_dwKind;
};

// A column of the Record List's ORDER BY, which owns its column.
class TSortColumn : public CObject {
public:
    explicit TSortColumn(TColumnInfo* column, BOOL ascending = TRUE)
        : m_pColumn(column), m_bAscending(ascending) {}
    TSortColumn(const TSortColumn&) = delete;
    TSortColumn& operator=(const TSortColumn&) = delete;
    ~TSortColumn() override { delete m_pColumn; }

    TColumnInfo* m_pColumn;
    BOOL m_bAscending;
};

using TColumnList = TList<TColumnInfo*>;

class TInfoBase : public CObject {
public:
    TInfoBase();
    TInfoBase(const TInfoBase&) = delete;
    TInfoBase& operator=(const TInfoBase&) = delete;
    ~TInfoBase() override;

    virtual void SetDeleteResponse(const CString& text) { (void)text; }
    virtual void SetUpdateResponse(const CString& text) { (void)text; }
    // TRUE only for a model that writes a form of its own; none of these pages does.
    virtual BOOL HasOwnForm() const { return FALSE; }

    void SetHeader(const CString& text) { m_strHeader = text; }
    void SetFooter(const CString& text) { m_strFooter = text; }

    // The column at each position of the column order, nulls skipped.
    std::vector<TColumnInfo*> OrderedColumns() const;

    TColumnInfo* GetColumn(LONG key) const { return m_columns.Get(key); }
    // Makes the label unique, then stores the column (which the page then owns) under the key.
    void AddColumn(TColumnInfo* column, LONG key);
    void MakeUniqueLabel(TColumnInfo* column) const;
    TColumnInfo* FindColumn(const CString& table, const CString& column, LONG* key = nullptr) const;
    BOOL HasCatalogueColumn(const CColumnInfo* record) const;

    // New columns for the key columns of the page's tables (of one table), in table and
    // catalogue order; the list owns them.
    void CollectKeyColumns(TColumnList& list) const;
    void CollectTableKeyColumns(const CString& table, TColumnList& list) const;
    BOOL IsKeyColumn(const TColumnInfo* column) const;
    int GetKeyColumnPosition(const TColumnInfo* column) const;
    BOOL HasEditableColumns() const;
    // TRUE unless every table of the page has a key column, with the message for the user that
    // names the first table without one; TRUE without tables (and no message).
    BOOL MissingPrimaryKeys(CUserMessage& message) const;
    // The distinct tables of the columns (the editable ones only), in order of first use.
    void CollectTables(CStringList& tables, BOOL editableOnly = FALSE) const;

    // Writers.
    void WriteButtons(CString& out, DWORD mask) const;
    void WriteKeyLink(const TColumnList& keys, CString& out, const CString& function) const;
    void WriteKeyHiddenFields(const TColumnList& keys, CString& out) const;
    void WriteSearchForm(CString& out, BOOL start, BOOL list) const;

    // Parts of the generated actions. Each is FALSE, with the array left partly filled, when a
    // text does not fit its field; the caller then builds nothing.
    BOOL AddTables(CTextArray& tables) const;
    BOOL AddSearchColumns(CSearchColumnArray& columns) const;
    BOOL AddColumnInfoRecords(CColumnInfoArray& dictionary) const;
    // With the names of the value queries' actions, when they are known.
    BOOL AddListCriteria(CCriteriaArray& criteria,
                         const std::map<const TColumnInfo*, CString>* queryNames = nullptr) const;
    BOOL AddKeyCriteria(CCriteriaArray& criteria) const;
    BOOL AddUpdateKeyCriteria(CCriteriaArray& criteria, CColumnInfoArray& dictionary) const;
    // Only the keys of that table ("owner.table"), numbered as among all the page's keys.
    BOOL AddUpdateKeyCriteria(const CString& table, CCriteriaArray& criteria,
                              CColumnInfoArray& dictionary) const;
    BOOL AddUpdateValues(const CString& table, CValueArray& values,
                         CColumnInfoArray& dictionary) const;

    BOOL IsMultiTable() const { return m_tables.GetCount() > 1; }

    CString m_strHeader;
    CString m_strFooter;
    CString m_strNoMatches;
    TKeyOrder m_order;
    TDictionary<TColumnInfo*> m_columns;
    TList<THtmlButton*> m_buttons;
    CPageFormat m_format;
    CStringList m_tables{10};  // owner-qualified where the user chose so, in the user's order

protected:
    // The stored page format of the section when the user keeps them; FALSE otherwise.
    BOOL LoadFormat(UINT sectionId);
    BOOL AddKeyCriteria(const TColumnList& keys, BOOL includeIfEmpty, CCriteriaArray& criteria,
                        CColumnInfoArray* dictionary, const CString& onlyTable = CString()) const;
};

class TSearchInfo : public TInfoBase {
public:
    TSearchInfo();
};

class TRecordsInfo : public TInfoBase {
public:
    TRecordsInfo();
    ~TRecordsInfo() override;

    TSortColumn* GetSortColumn(LONG key) const { return m_sortColumns.Get(key); }
    TSortColumn* FindSortColumn(const CString& table, const CString& column,
                                LONG* key = nullptr) const;
    void WriteRecordListPage(CString& out) const;
    BOOL AddOrderColumns(COrderInfoArray& order) const;

    LONG m_nSetting1 = 1;
    LONG m_nSetting2 = 1;
    LONG m_nMaxRows = 0;
    TDictionary<TSortColumn*> m_sortColumns;
    TKeyOrder m_sortOrder;
    BOOL m_bPaging = FALSE;
};

class TDetailsInfo : public TInfoBase {
public:
    TDetailsInfo();

    void SetDeleteResponse(const CString& text) override { m_strDeleteResponse = text; }
    void SetUpdateResponse(const CString& text) override { m_strUpdateResponse = text; }
    CString GetDeleteTable() const { return m_strDeleteTable; }
    void WriteDetailPage(CString& out) const;
    BOOL AddDeleteKeyCriteria(CCriteriaArray& criteria, CColumnInfoArray& dictionary) const;

    BOOL m_bDelete = FALSE;
    CString m_strDeleteTable;  // owner-qualified
    CString m_strSecondTable;
    CString m_strDeleteResponse;
    CString m_strUpdateResponse;
};

namespace corvane::builders {

// Fill one record of the generated actions from a column (names quoted as SQL needs); FALSE
// when a text does not fit.
BOOL FillColumnInfoRecord(TColumnInfoRec& record, const TColumnInfo& column);
BOOL FillCriterionRecord(TCriteriaRec& record, const TColumnInfo& column, const CString& value,
                         const char* conjunction, const char* op, BOOL includeIfEmpty);
// Makes the table the action's only one; FALSE when memory runs out.
BOOL SetOnlyTable(TSearchSpecification& action, const CString& table);
// The same table, also when one of the names lacks the owner the catalogue gave the other.
BOOL SameTable(const CString& a, const CString& b);
// Appends the column's record unless the dictionary has that table and column already.
BOOL AddColumnInfoRecord(CColumnInfoArray& dictionary, const TColumnInfo& column);

}  // namespace corvane::builders
