#pragma once
// The New Record Builder's form: the table columns it offers, for each whether the user enters
// the value or the insert supplies a fixed one and how its input looks, the captions of its two
// buttons, the header, footer and response HTML and the layout of its table. The builder's
// document owns one; the editor copies it to and from the New Record Builder action, which is
// what the application file keeps, and the form writer and the action builder read it.
//
// Texts are 8-bit. GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/builders/core/field_options.h"
#include "studio/workspace/core/query_records.h"

class CColumnInfo;
class TInsertGroupSpecification;

// Fixed-value kinds of a column the user does not enter.
enum FixedValueKind : short {
    kFixedValueEntered = 0,
    kFixedSqlExpression = 1,
    kFixedSqlStatement = 2,
    kFixedCurrentTimestamp = 3,
    kFixedCurrentDate = 4,
    kFixedCurrentTime = 5,
    kFixedClientName = 6,
    kFixedClientDomain = 7,
    kFixedClientIp = 8,
    kFixedClientBrowser = 9,
    kFixedServerAddress = 10,
    kFixedServerPort = 11,
    kFixedRefererUrl = 12,
    kFixedMethod = 13,
};

class CFormButtonTitles : public CObject {
    DECLARE_DYNCREATE(CFormButtonTitles)

public:
    CFormButtonTitles();

    CString GetSaveTitle() const { return m_strSaveTitle; }
    void SetSaveTitle(const CString& title) { m_strSaveTitle = title; }
    CString GetResetTitle() const { return m_strResetTitle; }
    void SetResetTitle(const CString& title) { m_strResetTitle = title; }

private:
    CString m_strSaveTitle;
    CString m_strResetTitle;
};

// One field of the form. The base's kind holds the column's data type.
class CNRFormColumnInfo : public CColumnBaseInfo {
    DECLARE_DYNCREATE(CNRFormColumnInfo)

public:
    CNRFormColumnInfo();
    CNRFormColumnInfo(const CNRFormColumnInfo&) = delete;
    CNRFormColumnInfo& operator=(const CNRFormColumnInfo&) = delete;
    ~CNRFormColumnInfo() override;

    DWORD GetDataType() const { return GetKind(); }
    void SetDataType(DWORD type) { SetKind(type); }
    LONG GetLength() const { return m_nLength; }
    void SetLength(LONG length) { m_nLength = length; }
    BOOL GetUserEntersValue() const { return m_bUserEntersValue; }
    void SetUserEntersValue(BOOL set) { m_bUserEntersValue = set; }
    BOOL GetRequired() const { return m_bRequired; }
    void SetRequired(BOOL set) { m_bRequired = set; }
    BOOL GetNotNull() const { return m_bNotNull; }
    void SetNotNull(BOOL set) { m_bNotNull = set; }
    short GetFixedValueKind() const { return m_nFixedValueKind; }
    void SetFixedValueKind(short kind) { m_nFixedValueKind = kind; }
    CString GetFixedValue() const { return m_strFixedValue; }
    void SetFixedValue(const CString& text) { m_strFixedValue = text; }
    short GetInputType() const { return m_nInputType; }
    void SetInputType(short type) { m_nInputType = type; }
    CString GetFieldTitle() const { return m_strFieldTitle; }
    void SetFieldTitle(const CString& title) { m_strFieldTitle = title; }
    CObList& GetValueList() { return m_lstValues; }
    const CObList& GetValueList() const { return m_lstValues; }
    CTextOptions& GetTextOptions() { return m_textOptions; }
    const CTextOptions& GetTextOptions() const { return m_textOptions; }
    CCheckboxValues& GetCheckboxValues() { return m_checkboxValues; }
    const CCheckboxValues& GetCheckboxValues() const { return m_checkboxValues; }

    // Identity, length, title (the catalogue's note), and, for a column declared NOT NULL, the
    // not-null and required flags.
    void CopyFromCatalogue(const CColumnInfo& column);
    // Deletes every entry of the value list.
    void DeleteValues();
    // The stored field title (or one made from the column name) and the input options of the
    // data type; run once when the column is added to a form.
    void InitDefaults();

private:
    LONG m_nLength = 0;
    BOOL m_bUserEntersValue = TRUE;
    BOOL m_bRequired = FALSE;
    BOOL m_bNotNull = FALSE;
    short m_nFixedValueKind = kFixedValueEntered;
    CString m_strFixedValue;
    short m_nInputType = 0;
    CObList m_lstValues{10};  // owned CFieldValue entries
    CTextOptions m_textOptions;
    CString m_strFieldTitle;
    CCheckboxValues m_checkboxValues;
};

class CFormInfo : public CObject {
    DECLARE_DYNCREATE(CFormInfo)

public:
    // The built-in defaults, then the snippet texts and, while the user keeps table settings,
    // the stored page format.
    CFormInfo();
    CFormInfo(const CFormInfo&) = delete;
    CFormInfo& operator=(const CFormInfo&) = delete;
    ~CFormInfo() override;

    CObList& GetColumns() { return m_lstColumns; }
    const CObList& GetColumns() const { return m_lstColumns; }
    CFormButtonTitles& GetButtonTitles() { return m_buttonTitles; }
    const CFormButtonTitles& GetButtonTitles() const { return m_buttonTitles; }
    CPageFormat& GetPageFormat() { return m_pageFormat; }
    const CPageFormat& GetPageFormat() const { return m_pageFormat; }
    CString GetHeaderHtml() const { return m_strHeaderHtml; }
    void SetHeaderHtml(const CString& text) { m_strHeaderHtml = text; }
    CString GetFooterHtml() const { return m_strFooterHtml; }
    void SetFooterHtml(const CString& text) { m_strFooterHtml = text; }
    CString GetResponseHtml() const { return m_strResponseHtml; }
    void SetResponseHtml(const CString& text) { m_strResponseHtml = text; }

    // Appends a column the form then owns.
    void AddColumn(CNRFormColumnInfo* column) { m_lstColumns.AddTail(column); }
    // The column of that name (case counts); null when none.
    CNRFormColumnInfo* FindColumn(const CString& name) const;
    // Deletes every column.
    void DeleteColumns();

    // Writes columns, list entries, page format and button titles (and, with `pages`, the three
    // HTML texts) into the action. FALSE, the action untouched and `tooLong` set to the first
    // offending text, when a text does not fit its 127-character field: a cut name would name
    // another column, a cut value insert another value.
    BOOL WriteToAction(TInsertGroupSpecification& action, BOOL pages, CString* tooLong) const;
    // Appends the action's columns and their list entries (an entry of no column of the form is
    // dropped) and takes its button titles and page format; the HTML stays in the action.
    void ReadFromAction(const TInsertGroupSpecification& action);
    // Takes the header, footer and response HTML from the action.
    void ReadPagesFromAction(const TInsertGroupSpecification& action);

private:
    CObList m_lstColumns{10};  // owned CNRFormColumnInfo, form order
    CString m_strHeaderHtml;
    CString m_strFooterHtml;
    CString m_strResponseHtml;
    CPageFormat m_pageFormat;
    CFormButtonTitles m_buttonTitles;
};

namespace corvane::builders {

// The name of each column's input and of the argument that reads it back, in form order: the
// column name reduced by MakeIdentifier ("field" when nothing is left), numbered "%s_%d" from 1
// when an earlier column took it (letter case ignored, as the server reads arguments). Every part
// of a build uses these, so that the form, the checks, the insert and the response all read the
// same argument.
void MakeFormFieldNames(const CFormInfo& form, CStringArray& names);

}  // namespace corvane::builders
