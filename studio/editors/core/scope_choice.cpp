/*
 * Finds a scope by a linear search that ignores case; the result can equal list.size(), so callers
 * must check it before indexing the list.
 */
#include "studio/editors/core/scope_choice.h"

#include "platform/core/afx_string.h"

namespace corvane::editors {

int ChooseScope(const std::vector<std::string>& list, const std::string& scope) {
    const CString text(scope.c_str());
    for (size_t i = 0; i < list.size(); ++i) {
        if (text.CompareNoCase(list[i].c_str()) == 0)
            return int(i);
    }
    return scope.empty() ? -1 : int(list.size());
}

}  // namespace corvane::editors
