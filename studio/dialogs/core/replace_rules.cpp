/*
 * Computes where a Replace All begins and continues, and builds its question and result texts.
 */
#include "studio/dialogs/core/replace_rules.h"

namespace corvane::dialogs {

int ActionListStartIndex(bool startAtTop, int selectedIndex, bool* fromTop) {
    bool top = startAtTop || selectedIndex <= 0;
    if (fromTop != nullptr)
        *fromTop = top;
    // Index 5 starts at 4. Index 1 also starts at 0, but *fromTop is then false, so the two cases
    // stay distinguishable.
    return top ? 0 : selectedIndex - 1;
}

int ProjectStartIndex(int fileIndex) { return fileIndex > 0 ? fileIndex : 0; }

long NextSearchStart(long start, long matchLength, long insertedLength) {
    // A 3-character match at 10 replaced by 5 characters continues at 15.
    return start + insertedLength + (matchLength == 0 ? 1 : 0);
}

CString ReplaceAllQuestion(const CString& findText, const CString& replaceText) {
    CString text;
    text.Format("Are you sure you want to replace all occurrences of '%s' with '%s'?",
                findText.GetString(), replaceText.GetString());
    return text;
}

CString ReplacedCountText(int count) {
    CString text;
    text.Format("%d occurrences have been replaced.", count);
    return text;
}

}  // namespace corvane::dialogs
