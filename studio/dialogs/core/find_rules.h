#pragma once
// The Find dialog's rules that need no window: the history of find texts, the packing of the
// stored window position, the end-of-search texts, which scope a target gives and when Find Next
// can run.
//
// Thread-safe (no state).

#include <span>
#include <vector>

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"

namespace corvane::dialogs {

// The scopes, in the order of their radio buttons.
enum FindScope { kScopeNone = 0, kScopeWindow = 1, kScopeFile = 2, kScopeMethod = 3, kScopeProject = 4 };

constexpr int kHistorySize = 10;
// Puts a searched text on top of the history (most recent first). The same text, compared
// exactly, moves up instead of being added twice; a text that differs only in case is a second
// entry; beyond the size the oldest goes. An empty text changes nothing.
void AddToHistory(std::vector<CString>& entries, const CString& text);
// The history from the stored values "String1" to "String10" in order: trailing blanks taken off,
// empty values and exact repeats skipped, the stored order kept.
std::vector<CString> HistoryFromStored(std::span<const CString> stored);

// The stored window position: left edge in the high 16 bits, top in the low 16, each signed.
DWORD PackPosition(int left, int top);
// FALSE for 0 (no position stored).
BOOL UnpackPosition(DWORD stored, CPoint* topLeft);

// The find text as the end message quotes it: at most 31 characters, a longer one cut there and
// followed by "...".
CString QuotedFindText(const CString& findText);
// "Finished searching for "...".", and the report of a pattern that does not compile.
CString FinishedSearchingText(const CString& findText);
CString InvalidPatternText(const CString& findText, const CString& engineError);

// What the dialog knows when it picks the scope for a new target.
struct ScopeFacts {
    bool hasTitle = false;          // the target document (or its actions window) has a title
    bool inWorkspace = false;       // the focus is in a workspace view
    bool editorTarget = false;      // an action editor is the target
    bool textViewTarget = false;    // a text view is the target
    bool documentTarget = false;    // a file document is the target
    bool classFile = false;         // that document is a class file
    bool actionsTreeActive = false; // the active view is an actions tree (a method's, for a class file)
    int openDocuments = 0;
    bool projectAvailable = false;  // a project is open and holds items
    int previousScope = kScopeNone;
};
struct ScopeChoice {
    int scope = kScopeNone;
    int checked = kScopeNone;  // the radio button checked; none when the scope stays
    bool enabled[5] = {false, true, true, true, true};  // by scope; [0] unused
    bool focusWorkspace = false;
};
ScopeChoice ChooseScope(const ScopeFacts& facts);

// Find Next runs with a text and something to search: a target, or the project scope checked
// and enabled.
bool CanFindNext(const CString& findText, bool hasTarget, bool projectChecked, bool projectEnabled);

}  // namespace corvane::dialogs
