#pragma once
// One column of a Search Builder page: the database column it stands for, its label, how its
// value is shown in result rows, the form field in which the user enters a value for it, and
// the criterion that compares with that value. The page models own their columns; the page
// writers and the builders of the generated actions read them through the writers below.
//
// Generated text is 8-bit with CR LF line ends. GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/builders/core/field_options.h"

class CColumnInfo;

namespace corvane::builders {

// A four-character code held with its first character in the most significant byte.
constexpr DWORD MakeCode(const char (&code)[5]) {
    return (DWORD(BYTE(code[0])) << 24) | (DWORD(BYTE(code[1])) << 16) |
           (DWORD(BYTE(code[2])) << 8) | DWORD(BYTE(code[3]));
}

// Input kinds of form fields.
enum InputKind : LONG {
    kInputText = 0,
    kInputPopupMenu = 1,
    kInputListBox = 2,
    kInputCheckbox = 3,
    kInputRadioButtons = 4,
};

// CHAR, VARCHAR and LONGVARCHAR: the types a text field and a "starts with" search suit.
bool IsTextType(DWORD type);

// Value source of a criterion the user does not enter: the result of an earlier action.
constexpr LONG kValueFromActionResult = 2;

// The text field both builders start a column of this data type with (width, maximum length
// from the column's length, a three-row text area for long text). False, options untouched, for
// the types that start otherwise (booleans) or not at all.
bool SetDefaultTextField(DWORD type, LONG columnLength, CTextOptions& options);

}  // namespace corvane::builders

class TColumnInfo;

namespace corvane::builders {

// The name of a column's form field and of the argument that reads it back: the column name, or
// "table_column" on a page of several tables, reduced by MakeIdentifier; with a list of used
// names, made unique ("name_1", "name_2", ...) and recorded there. Reducing before making it
// unique keeps two names that differ only in dropped characters apart.
CString MakeFieldName(const TColumnInfo& column, BOOL multiTable, CStringList* used);

}  // namespace corvane::builders

class TColumnInfo : public CObject {
public:
    TColumnInfo(const char* table, const char* column, LONG size, DWORD type, BOOL key);
    // Column, type, size, table, owner, key flag and label (the record's note).
    explicit TColumnInfo(const CColumnInfo& record);
    TColumnInfo(const TColumnInfo&) = delete;
    TColumnInfo& operator=(const TColumnInfo&) = delete;
    ~TColumnInfo() override;

    // "owner.table", or the table alone without an owner.
    CString GetQualifiedTable() const;
    // "table_column" (no owner).
    CString GetFieldName() const;
    // 0 for the numeric and boolean types, whose values go into SQL unquoted.
    int NeedsQuotes() const;
    CString GetDecimalPlaces() const { return m_strDecimalPlaces; }
    void SetLabel(const char* label) { m_strLabel = label != nullptr ? label : ""; }
    // Empties the choices, deleting each.
    void DeleteFieldValues();

    // Form fields. The name is the input's name; the writers that say so reduce it in place
    // with MakeIdentifier. A pattern (a text whose last "%s" takes a choice's value) marks the
    // choices; without one the stored selected flags do.
    void WriteValueField(CString& out, CString& name, const char* currentValue) const;
    void WritePopupMenu(CString& out, const CString& name, const char* pattern) const;
    void WriteListBox(CString& out, const CString& name, const char* pattern) const;
    void WriteRadioButtons(CString& out, CString& name, const char* pattern) const;
    void WriteCheckbox(CString& out, const CString& name, const char* pattern) const;
    void WriteTextField(CString& out, CString& name, const char* value) const;
    void WriteOperatorMenu(CString& out, CString& name) const;

    // The Search page's field cell: the fixed value text when the user enters none, else the
    // operator menu (for a user-chosen operator) and the value field under a field name that
    // MakeFieldName made unique among the used ones.
    void WriteSearchField(CString& out, CStringList& used, BOOL multiTable) const;

    // Criterion texts.
    void GetOperatorText(CString& out, CString& name) const;
    // A value from a query names the Direct DBMS action given, else the one named after the
    // field.
    void GetValueText(CString& out, CString& name, const CString* queryAction = nullptr) const;

    // Result display.
    CString GetColumnReference() const;
    void GetColumnTag(CString& out) const;
    void GetUrlColumnTag(CString& out) const;
    void GetFormatAttribute(CString& out) const;
    void GetEncodingAttribute(CString& out) const;
    void WriteDisplayValue(CString& out) const;

    CString m_strColumnName;
    LONG m_nColumnSize = 0;
    DWORD m_dwDataType = 0;
    CString m_strLabel;
    CString m_strTableName;
    CString m_strTableOwner;
    BOOL m_bKey = FALSE;
    BOOL m_bEditable = FALSE;
    BOOL m_bRequired = FALSE;  // of an editable Record Detail column
    DWORD m_dwSpare = 0;
    DWORD m_dwDisplayKind = corvane::builders::MakeCode("ntxt");
    CString m_strImagePath;
    DWORD m_dwFormat = 0;
    CString m_strDecimalPlaces;
    BOOL m_bMultiLine = FALSE;
    LONG m_nInputKind = corvane::builders::kInputText;
    DWORD m_dwSpare2 = 0;
    CObList m_lstFieldValues{10};  // owned CFieldValue choices
    CTextOptions m_textOptions;
    CCheckboxValues m_checkboxValues;
    BOOL m_bUserEntersValue = TRUE;
    LONG m_nValueSource = 0;
    CString m_strValue;
    DWORD m_dwOperator = corvane::builders::MakeCode("iseq");
    BOOL m_bIncludeIfEmpty = FALSE;

private:
    // Label from the user's stored field record or the column name, then the defaults of the
    // data type.
    void InitFromType();
    void WriteChoices(CString& out, const char* pattern, const char* mark) const;
};
