/*
 * Picks name, value and scope out of free text by searching for each keyword and parsing what
 * follows it. ParseAssignTag empties the three results first, so a keyword that yields nothing
 * leaves an empty text.
 */
#include "studio/editors/core/assign_tag.h"

namespace {

// The keyword's value when one of its spellings occurs in text and something follows it.
void ReadKeyword(const CString& text, const char* const (&spellings)[3], CString& out) {
    // The first spelling that occurs decides, even if its value cannot be read; later spellings
    // are then not tried.
    for (const char* keyword : spellings) {
        const int at = text.Find(keyword);
        if (at < 0)
            continue;
        // The keyword and one character, normally "=", are skipped.
        const int from = at + CString(keyword).GetLength() + 1;
        if (from < text.GetLength()) {
            CString value;
            if (ParseAssignAttributeValue(value, text.Mid(from)))
                out = value;
        }
        return;
    }
}

}  // namespace

BOOL ParseAssignAttributeValue(CString& value, const CString& text) {
    value = text;
    value.Trim();
    // Quotes let a value hold blanks: "a b" c gives a b, while a b without quotes gives a.
    if (!value.IsEmpty() && value[0] == '"') {
        value = value.Mid(1);
        const int close = value.Find('"');
        if (close < 0)
            return FALSE;
        value = value.Left(close);
    } else {
        const int end = value.FindOneOf(" \t\n\r");
        if (end >= 0)
            value = value.Left(end);
    }
    // Trims again, since blanks just inside the quotes survived the first trim.
    value.Trim();
    return TRUE;
}

BOOL ParseAssignTag(const CString& text, CString& scope, CString& name, CString& value) {
    scope.Empty();
    name.Empty();
    value.Empty();
    static const char* const kName[3] = {"NAME", "Name", "name"};
    static const char* const kValue[3] = {"VALUE", "Value", "value"};
    static const char* const kScope[3] = {"SCOPE", "Scope", "scope"};
    ReadKeyword(text, kName, name);
    ReadKeyword(text, kValue, value);
    ReadKeyword(text, kScope, scope);
    return TRUE;
}
