#pragma once
// The Replace dialog's rules that need no window: where a Replace All walk starts, where the
// next search goes after a replacement, and the texts it asks and reports with. Its histories
// follow the Find dialog's rules (find_rules.h).
//
// Thread-safe (no state).

#include "platform/core/afx_string.h"

namespace corvane::dialogs {

// The first action a Replace All over an action list takes: the first one when Start at top is
// ticked, else the one before the selected action (selected: its index, -1 for none). The first
// action or none selected counts as Start at top, which *fromTop reports.
int ActionListStartIndex(bool startAtTop, int selectedIndex, bool* fromTop);

// The first file of a Replace All over the project: the file a Find Next over the project has
// reached (fileIndex 0 or more), else the first.
int ProjectStartIndex(int fileIndex);

// Where the search goes on after a match at start of the given length was replaced by a text of
// insertedLength characters: behind the inserted text, and one character further after an empty
// match, which would otherwise be found again at the same place for ever.
long NextSearchStart(long start, long matchLength, long insertedLength);

CString ReplaceAllQuestion(const CString& findText, const CString& replaceText);
CString ReplacedCountText(int count);

}  // namespace corvane::dialogs
