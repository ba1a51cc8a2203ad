/*
 * Supplies the fixed scope lists and both halves of a round trip: ShownScopeEntry turns stored
 * text into a list position, and ScopeToStore turns the shown text back into what to store. Both
 * treat the first entry as the default, so "Default" must stay first.
 */
#include "studio/editors/core/scope_lists.h"

#include "platform/core/afx_string.h"
#include "studio/editors/core/scope_choice.h"

namespace corvane::editors {

std::vector<std::string> ObjectsLoopScopes(bool classFile) {
    if (classFile)
        return {"Default", "Method",      "Instance", "Request", "User",
                "Cookie",  "Application", "Domain",   "System"};
    return {"Default", "Request", "User", "Cookie", "Application", "Domain", "System"};
}

std::vector<std::string> ScriptScopes(bool classFile) {
    if (classFile)
        return {"Default", "Immediate", "Method",      "Instance",
                "Request", "User",      "Application", "Domain"};
    return {"Default", "Immediate", "Request", "User", "Application", "Domain"};
}

int ShownScopeEntry(const std::vector<std::string>& list, const std::string& stored) {
    const int entry = ChooseScope(list, stored);
    // Only -1 becomes 0: an unknown scope still yields list.size(), and an empty list keeps -1.
    return entry < 0 && !list.empty() ? 0 : entry;
}

std::string ScopeToStore(const std::vector<std::string>& list, const std::string& shown,
                         const std::string& stored) {
    const CString text(shown.c_str());
    if (text.CompareNoCase(stored.c_str()) == 0)
        return stored;
    // With nothing stored, a box showing "Default" gives back the empty text, so the word itself
    // is not written.
    if (stored.empty() && !list.empty() && text.CompareNoCase(list.front().c_str()) == 0)
        return stored;
    return shown;
}

}  // namespace corvane::editors
