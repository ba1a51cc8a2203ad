#pragma once
// The rules of the builders' Field Properties dialogs that need no window: the line a value shows
// in the value list, the value list's working copy (copies in, marks, deletes, copy and paste
// through the process-wide value clipboard, copy back on OK), and which text-box fields are
// editable for a scrolling or password field.
//
// A value list is a CObList of CFieldValue that owns its objects. GUI thread only.

#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/builders/core/field_options.h"

namespace corvane::dialogs {

// Names and values longer than this many bytes are cut and followed by "...".
constexpr int kValueListCut = 25;

// The list line of a value: name, a tab, value, each cut to kValueListCut bytes.
CString ValueListLine(const CFieldValue& value);

// The value at a position of a list; null outside it.
CFieldValue* ValueAt(const CObList& list, int index);
// Appends a copy of each value of `from` to `to`.
void AppendValueCopies(const CObList& from, CObList& to);
// Deletes every value of the list and empties it.
void DeleteValues(CObList& list);
// Replaces the caller's list by copies of the working values (OK).
void CopyValuesBack(const CObList& working, CObList& callers);
// Removes and deletes the values at the positions (any order, duplicates ignored).
void RemoveValuesAt(CObList& list, std::vector<int> positions);

// The clipboard every value-list dialog of the process shares; empty at start.
CObList& ValueClipboard();
// Replaces the clipboard by copies of the selected values, in list order.
void CopyToValueClipboard(const CObList& working, const std::vector<int>& selected);
// Appends copies of the clipboard's values; FALSE when the clipboard is empty.
BOOL PasteValueClipboard(CObList& working);

// "Selected" clicked: a newly checked box first clears the mark of the marked value, then the
// current value (if any) takes the check state.
void ApplySelectedCheck(CObList& working, int marked, int current, BOOL checked);

// The text-box fields of a scrolling or one-line field.
struct TextBoxState {
    BOOL scrolling = FALSE;
    BOOL password = FALSE;
    BOOL maxLengthEnabled = TRUE;
    BOOL heightEnabled = FALSE;
};
// After "Scrolling Field" was clicked: a scrolling field is never a password field.
TextBoxState AfterScrollingClicked(BOOL scrolling, BOOL password);
// After "Password Field" was clicked: a password field is never scrolling.
TextBoxState AfterPasswordClicked(BOOL scrolling, BOOL password);

// The explanation of the Help Information dialog for a help file, with CR LF line breaks.
CString HelpInfoText(const CString& path);

}  // namespace corvane::dialogs
