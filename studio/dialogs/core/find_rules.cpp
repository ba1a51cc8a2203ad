/*
 * Works purely on what the dialog passes in: HistoryFromStored builds the list that AddToHistory
 * later updates in place, and both keep it free of exact repeats. ChooseScope settles which scopes
 * are enabled and which one is picked; the project scope can be picked while disabled, which is
 * why CanFindNext asks for both its check and its enabled state.
 */
#include "studio/dialogs/core/find_rules.h"

#include <algorithm>
#include <cstdint>

namespace corvane::dialogs {

namespace {

constexpr int kQuotedLength = 31;

}  // namespace

void AddToHistory(std::vector<CString>& entries, const CString& text) {
    if (text.IsEmpty())
        return;
    // A prefix match ignoring case would take "abc" for "abcd"; only the same text moves up.
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const CString& entry) { return entry.Compare(text) == 0; });
    // A repeat is taken out and put back on top, so the size stays the same. Only a new text on a
    // full list drops the last entry, the oldest.
    if (same != entries.end())
        entries.erase(same);
    else if (static_cast<int>(entries.size()) >= kHistorySize)
        entries.pop_back();
    entries.insert(entries.begin(), text);
}

std::vector<CString> HistoryFromStored(std::span<const CString> stored) {
    std::vector<CString> entries;
    // Each text is copied because trimming changes it. Repeats are judged after trimming, so "abc"
    // followed by "abc " gives one entry.
    for (CString text : stored) {
        text.TrimRight();
        if (text.IsEmpty())
            continue;
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const CString& entry) {
            return entry.Compare(text) == 0;
        });
        if (!known && static_cast<int>(entries.size()) < kHistorySize)
            entries.push_back(text);
    }
    return entries;
}

// The masks keep a negative edge from spilling into the other half: (-8, 100) packs to 0xFFF80064.
// Edges outside -32768 to 32767 do not survive the round trip.
DWORD PackPosition(int left, int top) {
    return (static_cast<DWORD>(left & 0xFFFF) << 16) | static_cast<DWORD>(top & 0xFFFF);
}

BOOL UnpackPosition(DWORD stored, CPoint* topLeft) {
    if (stored == 0)
        return FALSE;
    // The cast to int16_t restores the sign, so 0xFFF8 comes back as -8 and not 65528.
    topLeft->x = static_cast<int16_t>(stored >> 16);
    topLeft->y = static_cast<int16_t>(stored & 0xFFFF);
    return TRUE;
}

CString QuotedFindText(const CString& findText) {
    if (findText.GetLength() <= kQuotedLength)
        return findText;
    return findText.Left(kQuotedLength) + "...";
}

CString FinishedSearchingText(const CString& findText) {
    CString text;
    text.Format("Finished searching for \"%s\".", QuotedFindText(findText).GetString());
    return text;
}

CString InvalidPatternText(const CString& findText, const CString& engineError) {
    CString text;
    text.Format("\"%s\" is not a valid regular expression: %s",
                QuotedFindText(findText).GetString(), engineError.GetString());
    return text;
}

ScopeChoice ChooseScope(const ScopeFacts& facts) {
    ScopeChoice choice;
    choice.scope = facts.previousScope;
    choice.enabled[kScopeProject] = facts.projectAvailable;
    if (facts.documentTarget)
        choice.enabled[kScopeMethod] = facts.classFile;
    const bool editorOrText = facts.editorTarget || facts.textViewTarget;
    const auto pick = [&](int scope) {
        choice.scope = scope;
        choice.checked = scope;
    };
    // A titled target outside the workspace always gets a scope: the window for an editor or text
    // view, the method for a class file with its actions tree active, otherwise the file.
    if (facts.hasTitle && !facts.inWorkspace) {
        if (editorOrText)
            pick(kScopeWindow);
        else if (facts.documentTarget && facts.classFile && facts.actionsTreeActive)
            pick(kScopeMethod);
        else
            pick(kScopeFile);
        return choice;
    }
    // From here on no file is searched, so file and method are off. If no branch below applies, as
    // in a workspace without a project or text view, the previous scope stays and no button is
    // checked.
    choice.enabled[kScopeFile] = false;
    choice.enabled[kScopeMethod] = false;
    // An edit control searched on its own needs no open document.
    if (facts.openDocuments == 0 && !facts.inWorkspace && !facts.textViewTarget) {
        choice.focusWorkspace = true;
        choice.enabled[kScopeWindow] = false;
        pick(kScopeProject);
    } else if (facts.inWorkspace && facts.projectAvailable) {
        if (!editorOrText)
            choice.enabled[kScopeWindow] = false;
        pick(kScopeProject);
    } else if (facts.textViewTarget) {
        pick(kScopeWindow);
    }
    return choice;
}

bool CanFindNext(const CString& findText, bool hasTarget, bool projectChecked,
                 bool projectEnabled) {
    return !findText.IsEmpty() && (hasTarget || (projectChecked && projectEnabled));
}

}  // namespace corvane::dialogs
