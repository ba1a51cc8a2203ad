/*
 * Resolves a property table row to the edit window that holds its text, then works on that window
 * with edit messages. Selecting, replacing and clearing all go through MatchTextControl, so a row
 * without a usable edit gives FALSE or is passed over. ReplaceMatchText knows nothing of the match
 * and acts on the current selection, so SelectMatchText has to come first.
 */
#include "studio/editors/property_match.h"

#include "model/property_search.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"

namespace corvane::editors {

CWnd* MatchTextControl(const CWnd& window, const PropertyRow* row) {
    if (row == nullptr || row->control == 0 || window.GetSafeHwnd() == nullptr)
        return nullptr;
    CWnd* pControl = window.GetDlgItem(static_cast<int>(row->control));
    // A combo box row whose control is missing fails this test and ends in the next one, which
    // returns null for whatever is not a plain edit.
    if (pControl != nullptr && row->access == TextAccess::kComboEdit)
        pControl = pControl->GetDlgItem(kComboEditId);
    else if (row->access != TextAccess::kEdit)
        return nullptr;
    return pControl != nullptr && pControl->GetSafeHwnd() != nullptr ? pControl : nullptr;
}

BOOL SelectMatchText(const CWnd& window, const PropertyRow* row, const CActionMatch& match) {
    CWnd* pEdit = MatchTextControl(window, row);
    if (pEdit == nullptr)
        return FALSE;
    // The end is exclusive: a match at 4 of length 3 selects from 4 to 7.
    pEdit->SendMessage(EM_SETSEL, static_cast<WPARAM>(match.GetStart()),
                       match.GetStart() + match.GetLength());
    pEdit->SendMessage(EM_SCROLLCARET);
    return TRUE;
}

void SelectMatchTextAlone(const CWnd& window, ActionKind kind, const CActionMatch& match) {
    for (const PropertyRow& row : PropertyTableOf(kind)) {
        if (row.place != PropertyPlace::kEditor)
            continue;
        if (row.property == match.GetPropertyId())
            SelectMatchText(window, &row, match);
        else if (CWnd* pEdit = MatchTextControl(window, &row))
            pEdit->SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), 0);
    }
}

BOOL ReplaceMatchText(const CWnd& window, const PropertyRow* row, LPCSTR lpszText) {
    CWnd* pEdit = MatchTextControl(window, row);
    if (pEdit == nullptr)
        return FALSE;
    pEdit->SendMessage(EM_REPLACESEL, TRUE,
                       reinterpret_cast<LPARAM>(lpszText != nullptr ? lpszText : ""));
    return TRUE;
}

}  // namespace corvane::editors
