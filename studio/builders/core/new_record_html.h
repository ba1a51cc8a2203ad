#pragma once
// The HTML insert form of a New Record Builder form: the header, a form posting back to the
// application file with _function=insert, one table row per column the user enters (title, then
// input), the Save and Reset buttons, and the footer. Lines end with CR LF. The server expands
// the <@cgi>, <@appfile> and <@UserReferenceArgument> tags when it serves the page.
//
// GUI thread only.

#include "foundation/text.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

class CFormInfo;
class CNRFormColumnInfo;
class CTextOptions;
class CCheckboxValues;

class THTMLGenerator : public CObject {
public:
    THTMLGenerator() = default;

    const CText& GetOutput() const { return m_output; }

protected:
    void Append(const char* text) { m_output.AppendString(text); }
    void Append(const CString& text) { m_output.AppendString(static_cast<LPCSTR>(text)); }
    void AppendNumber(long value) { m_output.AppendNumber(value); }

    CText m_output;
};

class TNewRecordHTMLGenerator : public THTMLGenerator {
public:
    // Empties the output and writes the whole form; nothing at all when no column is entered
    // by the user. Inputs are named by MakeFormFieldNames.
    void WriteInsertForm(const CFormInfo& form);
    // The row of one user-entered column, its input named `name`; nothing for a fixed column.
    void WriteFieldRow(const CNRFormColumnInfo& column, const CString& name);

    void WriteSelect(const CString& name, const CObList& values, BOOL singleLine);
    void WriteCheckbox(const CString& name, const CCheckboxValues& values);
    void WriteTextField(const CString& name, const CTextOptions& options,
                        const CString& encodedDefault);
    void WriteRadioCluster(const CString& name, const CObList& values);
};
