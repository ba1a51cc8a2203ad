#pragma once
// The small value objects with which both builders describe a form field (the options of a
// text field, of a check box, and one choice of a list or radio group) and lay a page out (the
// attributes of its table), and the two text routines every builder writer uses: the reduction of
// a name to an identifier, so that a form field and the <@ARG> that reads it back agree, and the
// encoding of quotes as meta tags, so that a name can sit inside a quoted tag attribute.
//
// Texts are 8-bit. GUI thread only.

#include "platform/core/afx_archive.h"
#include "platform/core/afx_string.h"

// Options of a text field, text area or password field.
class CTextOptions : public CObject {
    DECLARE_SERIAL(CTextOptions)

public:
    CTextOptions() = default;

    short GetWidth() const { return m_nWidth; }
    void SetWidth(short width) { m_nWidth = width; }
    short GetRows() const { return m_nRows; }
    void SetRows(short rows) { m_nRows = rows; }

    // Rows (16-bit), maximum length, multi-line flag (32-bit each), width (16-bit), default
    // text, password flag (32-bit).
    void Serialize(CArchive& ar) override;

    BOOL m_bPassword = FALSE;
    BOOL m_bMultiLine = FALSE;  // written as a text area
    short m_nWidth = 1;
    LONG m_nMaxLength = 1;
    short m_nRows = 1;
    CString m_strDefault;
};

// Options of a check box.
class CCheckboxValues : public CObject {
    DECLARE_SERIAL(CCheckboxValues)

public:
    CCheckboxValues() = default;

    // Checked value (text), initially checked (32-bit).
    void Serialize(CArchive& ar) override;

    CString m_strCheckedValue = "1";  // what the browser sends for a checked box
    BOOL m_bChecked = FALSE;
};

// One choice of a drop-down list, list box or radio-button group.
class CFieldValue : public CObject {
    DECLARE_SERIAL(CFieldValue)

public:
    CFieldValue() = default;
    CFieldValue(const CString& label, const CString& value, BOOL selected = FALSE)
        : m_strLabel(label), m_strValue(value), m_bSelected(selected) {}

    // Label (text), selected (32-bit), value (text).
    void Serialize(CArchive& ar) override;

    CString m_strLabel;
    CString m_strValue;
    BOOL m_bSelected = FALSE;
};

// The attributes of a builder page's layout table; "default" leaves an attribute out. Not
// archived: the values live in the user's profile.
class CPageFormat : public CObject {
public:
    CPageFormat() = default;

    CString m_strBorderWidth = "0";
    CString m_strBorderColor = "default";
    CString m_strBackgroundColor = "default";
    CString m_strCellSpacing = "default";
    CString m_strCellPadding = "default";
};

namespace corvane::builders {

// Keeps ASCII letters, digits and '_', and every byte of 128 or above together with the byte
// after it (a double-byte character); drops the rest. The result may be empty.
void MakeIdentifier(CString& text);

// Every ' becomes <@SQ>, then every " becomes <@DQ>.
void EncodeQuotesAsTags(CString& text);

}  // namespace corvane::builders
