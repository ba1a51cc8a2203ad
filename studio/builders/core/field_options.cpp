/*
 * Archives the option objects of form fields and supplies the two text routines that turn names
 * into identifiers and hide quotes in tag attributes. Storing and loading mirror one another field
 * by field, so a change to one branch needs the same change in the other.
 */
#include "studio/builders/core/field_options.h"

IMPLEMENT_SERIAL(CTextOptions, CObject, 0)
IMPLEMENT_SERIAL(CCheckboxValues, CObject, 0)
IMPLEMENT_SERIAL(CFieldValue, CObject, 0)

void CTextOptions::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_nRows << m_nMaxLength << static_cast<LONG>(m_bMultiLine) << m_nWidth << m_strDefault
           << static_cast<LONG>(m_bPassword);
    } else {
        LONG multiLine = 0;
        LONG password = 0;
        // The flags pass through 32-bit locals because they are stored as LONG; the order must
        // match the storing branch, as the archive carries no field names here.
        ar >> m_nRows >> m_nMaxLength >> multiLine >> m_nWidth >> m_strDefault >> password;
        m_bMultiLine = multiLine;
        m_bPassword = password;
    }
}

void CCheckboxValues::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strCheckedValue << static_cast<LONG>(m_bChecked);
    } else {
        LONG checked = 0;
        ar >> m_strCheckedValue >> checked;
        m_bChecked = checked;
    }
}

void CFieldValue::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strLabel << static_cast<LONG>(m_bSelected) << m_strValue;
    } else {
        LONG selected = 0;
        ar >> m_strLabel >> selected >> m_strValue;
        m_bSelected = selected;
    }
}

namespace corvane::builders {

void MakeIdentifier(CString& text) {
    CString result;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text.GetAt(i));
        // The byte after a lead byte is copied untested, since it may look like ASCII punctuation.
        // A lead byte at the very end is kept alone. "Unit Price$" becomes "UnitPrice".
        if (c >= 0x80) {
            result += static_cast<char>(c);
            if (i + 1 < length)
                result += text.GetAt(++i);
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_') {
            result += static_cast<char>(c);
        }
    }
    text = result;
}

void EncodeQuotesAsTags(CString& text) {
    if (text.IsEmpty())
        return;
    text.Replace("'", "<@SQ>");
    text.Replace("\"", "<@DQ>");
}

}  // namespace corvane::builders
