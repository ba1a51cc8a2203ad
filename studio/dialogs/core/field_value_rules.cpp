/*
 * Handles value lists as owners of heap objects: every transfer between the caller's list, the
 * working list and the clipboard makes new copies, so no two lists share a value and each can be
 * deleted on its own. Edits address the working list by position, and the caller's list changes
 * only when the copies go back. The text-box functions stand apart and derive one consistent state
 * from the two check boxes.
 */
#include "studio/dialogs/core/field_value_rules.h"

#include <algorithm>

#include "studio/shell/core/text_conversion.h"

namespace corvane::dialogs {

namespace {

// A text of 25 bytes passes whole; one of 26 becomes 25 bytes and three dots, 28 in all.
CString Cut(const CString& text) {
    if (text.GetLength() <= kValueListCut)
        return text;
    return text.Left(kValueListCut) + "...";
}

CFieldValue* CopyOf(const CFieldValue& value) {
    return new CFieldValue(value.m_strLabel, value.m_strValue, value.m_bSelected);
}

}  // namespace

CString ValueListLine(const CFieldValue& value) {
    return Cut(value.m_strLabel) + "\t" + Cut(value.m_strValue);
}

CFieldValue* ValueAt(const CObList& list, int index) {
    if (index < 0)
        return nullptr;
    POSITION at = list.FindIndex(index);
    return at != nullptr ? static_cast<CFieldValue*>(list.GetAt(at)) : nullptr;
}

void AppendValueCopies(const CObList& from, CObList& to) {
    for (POSITION pos = from.GetHeadPosition(); pos != nullptr;)
        to.AddTail(CopyOf(*static_cast<const CFieldValue*>(from.GetNext(pos))));
}

void DeleteValues(CObList& list) {
    // GetNext advances the position before the object is deleted. RemoveAll drops only the list's
    // pointers, so the objects have to be deleted here first.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        delete list.GetNext(pos);
    list.RemoveAll();
}

// The two lists must be different objects, because the caller's values are deleted before the
// working ones are read.
void CopyValuesBack(const CObList& working, CObList& callers) {
    DeleteValues(callers);
    AppendValueCopies(working, callers);
}

void RemoveValuesAt(CObList& list, std::vector<int> positions) {
    std::sort(positions.begin(), positions.end());
    // Without this, a repeated position would delete the value that moved into the gap: {3, 1, 3}
    // becomes {1, 3}, and 3 goes first, then 1. Positions below 0 or past the end are skipped.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // From the last so that the positions still ahead stay valid.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        if (*it < 0)
            continue;
        if (POSITION at = list.FindIndex(*it)) {
            delete list.GetAt(at);
            list.RemoveAt(at);
        }
    }
}

CObList& ValueClipboard() {
    // Never destroyed: the values live until the process ends.
    static CObList* const clipboard = new CObList;
    return *clipboard;
}

// The old contents go even when nothing is selected. Positions without a value are skipped, and a
// repeated position is copied once per occurrence.
void CopyToValueClipboard(const CObList& working, const std::vector<int>& selected) {
    CObList& clipboard = ValueClipboard();
    DeleteValues(clipboard);
    std::vector<int> order = selected;
    std::sort(order.begin(), order.end());
    for (int index : order) {
        if (const CFieldValue* value = ValueAt(working, index))
            clipboard.AddTail(CopyOf(*value));
    }
}

BOOL PasteValueClipboard(CObList& working) {
    const CObList& clipboard = ValueClipboard();
    if (clipboard.IsEmpty())
        return FALSE;
    // The clipboard keeps its own values, so they can be pasted again.
    AppendValueCopies(clipboard, working);
    return TRUE;
}

void ApplySelectedCheck(CObList& working, int marked, int current, BOOL checked) {
    // Clearing comes before setting, so marked and current may name the same value and it still
    // ends up checked.
    if (checked) {
        if (CFieldValue* previous = ValueAt(working, marked))
            previous->m_bSelected = FALSE;
    }
    if (CFieldValue* value = ValueAt(working, current))
        value->m_bSelected = checked;
}

TextBoxState AfterScrollingClicked(BOOL scrolling, BOOL password) {
    TextBoxState state;
    state.scrolling = scrolling;
    state.password = scrolling ? FALSE : password;
    state.maxLengthEnabled = !scrolling;
    state.heightEnabled = scrolling;
    return state;
}

TextBoxState AfterPasswordClicked(BOOL scrolling, BOOL password) {
    // Password wins when both are TRUE: scrolling goes off, which also enables the maximum length
    // and disables the height.
    if (password && scrolling)
        return AfterScrollingClicked(FALSE, TRUE);
    return AfterScrollingClicked(scrolling, password);
}

CString HelpInfoText(const CString& path) {
    CString text;
    text.Format(
        "If .htm and .html files are associated with a web browser such as Netscape Navigator "
        "or Microsoft Internet Explorer, click OK to launch the help file in your browser.\n\n"
        "If .htm and .html files are NOT associated with a web browser, you must launch your "
        "web browser and open the file:\n\"%s\"\n\nYou may want to bookmark the help page for "
        "future reference.",
        static_cast<LPCSTR>(path));
    ConvertLfToCrLf(text);
    return text;
}

}  // namespace corvane::dialogs
