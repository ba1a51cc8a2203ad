#pragma once
// What the New Record Builder generates from its form: the form page, the check of the required
// fields with the page that lists the missing ones, the SQL Statement actions of fixed values,
// the Insert of the submitted record and the page shown after it, all dispatched on the request
// argument _function. The builder's document holds one CRecordBuilder with the form and the
// data source; the editor window asks it whether it can build and takes the generated actions.
//
// Every column's argument name is derived once per build (MakeFormFieldNames) and used by the
// form, the checks, the insert, the key criteria and the response alike, and the value of an SQL
// Statement column names the Direct DBMS action by the name that action got.
//
// Key columns and the columns of the form's table come from the current data source's catalogue
// (shell core's GetCurrentDataSourceCatalog, which must also offer CCatalogTableColumns to list
// a table's columns). GUI thread only.

#include <map>
#include <vector>

#include "foundation/text.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/builders/core/new_record_form.h"
#include "studio/builders/core/page_models.h"
#include "studio/workspace/core/ds_pref.h"

struct TColumnCatalogRec;
class CCriteriaArray;
class CColumnInfoArray;
class CSearchColumnArray;
class TInsertSpecification;
class TQuerySpecification;

// What the action editors offer the builder: names unique in the application file and the tree
// owner's permission to create actions.
class IBuilderActionHost {
public:
    virtual ~IBuilderActionHost() = default;
    // The name with blanks as underscores and, when the file already holds an action of that
    // name, a number appended.
    virtual CString MakeUniqueActionName(const CString& name) = 0;
    // FALSE when the tree's owner refuses a new action (the file is not editable).
    virtual BOOL MayCreateAction(const TQuerySpecification& action) = 0;
};

// One generated action and the name of the generated action it is nested in (empty at the top,
// that is directly under the builder's action).
class CBuiltActionItem : public CObject {
public:
    CBuiltActionItem(TQuerySpecification* action, const CString& parentName);
    CBuiltActionItem(const CBuiltActionItem&) = delete;
    CBuiltActionItem& operator=(const CBuiltActionItem&) = delete;
    ~CBuiltActionItem() override;

    TQuerySpecification* GetAction() const { return m_pAction; }
    // Hands the action over; the item then holds none.
    TQuerySpecification* DetachAction();
    CString GetName() const;
    CString GetParentName() const { return m_strParentName; }

private:
    TQuerySpecification* m_pAction;  // owned
    CString m_strParentName;
};

// Parents precede their children; the list owns its items.
using CBuiltActionList = TList<CBuiltActionItem*>;

class CRecordBuilder : public CObject {
public:
    explicit CRecordBuilder(IBuilderActionHost* host);
    CRecordBuilder(const CRecordBuilder&) = delete;
    CRecordBuilder& operator=(const CRecordBuilder&) = delete;
    ~CRecordBuilder() override;

    CFormInfo& GetForm() { return m_form; }
    CDSPref& GetDataSource() { return m_dataSource; }

    // FALSE, with the message for the user that says why, when the form has no column, or when
    // the response shows columns only a search can read while the primary-key values are not
    // known.
    BOOL CanBuildActions(CUserMessage& message);
    // The generated actions in tree order (each parent before its children); null, with the
    // message for the user that names the action, when any cannot be made: half a tree would run
    // the insert without its checks or answer nothing. The caller shows the wait cursor while it
    // runs.
    CBuiltActionList* BuildActions(CUserMessage& message);

    // "owner.table" (or the table) of the form's first column; empty without columns.
    CString GetFormTable() const;
    // The catalogue columns of that table in catalogue order; FALSE when it has none or is not
    // in the catalogue.
    BOOL GetFormTableColumns(std::vector<TColumnCatalogRec>& columns) const;
    BOOL IsKeyColumn(const TColumnCatalogRec& column) const;
    BOOL ArePrimaryKeyValuesKnown() const;
    BOOL ResponseNeedsSearch() const;
    // "<@CURRENTDATE>", "<@CGIPARAM CLIENT_IP>", ... for kinds 3 to 13; empty for others.
    static CString GetFixedValueTag(short kind);
    // The text that stands for the column's value in the generated actions.
    CString ValueExpression(const CNRFormColumnInfo& column) const;

    // Null when a name or value does not fit its 127-character field.
    TInsertSpecification* MakeInsertAction(const CString& name) const;
    // A Results action with the response's column tags replaced, or a one-row Search by key
    // when a tag needs a value only the database knows. Null when a text does not fit.
    TQuerySpecification* MakeResponseAction(const CString& name) const;
    BOOL AddKeyCriteria(CCriteriaArray& criteria, const CString& table) const;
    void ReplaceColumnTags(CString& text) const;
    // One emptiness row per required user-entered column (new CExpressionInfo the caller deletes).
    void CollectRequiredFieldRows(CObList& rows) const;
    void MakeMissingFieldsPage(CString& out) const;

private:
    // The table of the generated actions: the form's table, owner-qualified from the catalogue
    // when the form has no owner.
    CString QualifiedTable() const;
    // The form column's argument name.
    CString FieldName(const CNRFormColumnInfo& column) const;
    // The column a @COL or @COLUMN tag names; empty when none.
    CString ReferencedColumn(const CText& tagName, const CText& attribute) const;
    CString UniqueName(const CString& base);
    BOOL Append(CBuiltActionList& list, TQuerySpecification* action, const CString& parent,
                BOOL dataSource);

    IBuilderActionHost* m_pHost;
    CFormInfo m_form;
    CDSPref m_dataSource;
    // Per build: the names given so far and each SQL Statement column's action name.
    CStringList m_givenNames{10};
    std::map<const CNRFormColumnInfo*, CString> m_sqlActionNames;
};

namespace corvane::builders {

// Appends the action (which the list then owns) nested under the parent, with the data source
// when one is given; FALSE, the action deleted, when it is null, the host refuses it or memory
// runs out.
BOOL AppendBuiltAction(CBuiltActionList& list, IBuilderActionHost* host,
                       TQuerySpecification* action, const CString& parent, const CDSPref* source);

// Appends every column of the catalogue's table (owner-qualified) as a selected column and to
// the data dictionary; nothing when the table is not in the catalogue. FALSE when a name does
// not fit its field.
BOOL AddTableColumnSelection(CSearchColumnArray& columns, CColumnInfoArray& dictionary,
                             const CString& table);

}  // namespace corvane::builders
