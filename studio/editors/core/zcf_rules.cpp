/*
 * Recognises two method names by exact case and follows parent links by name, listing the
 * enclosing items from the nearest outwards.
 */
#include "studio/editors/core/zcf_rules.h"

#include <cstring>

namespace corvane::editors {

bool IsSpecialMethodName(const char* name) {
    return name != nullptr &&
           (std::strcmp(name, "On_Create") == 0 || std::strcmp(name, "On_Destroy") == 0);
}

std::vector<size_t> EnclosingItems(const std::vector<LinkedName>& items, size_t start) {
    std::vector<size_t> enclosing;
    if (start >= items.size())
        return enclosing;
    std::vector<bool> passed(items.size(), false);
    for (size_t current = start;;) {
        const CString& link = items[current].parentLink;
        if (link.IsEmpty())
            break;
        size_t parent = items.size();
        for (size_t i = 0; i < items.size(); ++i) {
            // Skipping the current and passed items ends the walk on circular links: if A links to
            // B and B to A, starting at A gives only B. Among items sharing a name, the first not
            // yet passed is taken.
            if (i != current && !passed[i] && items[i].name == link) {
                parent = i;
                break;
            }
        }
        if (parent == items.size())
            break;
        enclosing.push_back(parent);
        passed[current] = true;
        current = parent;
    }
    return enclosing;
}

}  // namespace corvane::editors
