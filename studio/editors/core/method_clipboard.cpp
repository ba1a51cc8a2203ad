/*
 * Pastes held method definitions into a class's method list under free names, and provides the two
 * program-wide holders, each created on its first call.
 */
#include "studio/editors/core/method_clipboard.h"

#include "studio/editors/core/method_list_rules.h"

namespace corvane::editors {

std::vector<TMethodDef*> TMethodClipboard::PasteInto(
    TMethodList& methods, const std::function<bool(const std::string&)>& isTaken) const {
    std::vector<TMethodDef*> pasted;
    for (const TMethodDef& held : methods_) {
        const std::string name = MakeUniqueMethodName(held.name.GetString(), isTaken);
        // Appending before the next name is made lets isTaken see this copy, so two held methods
        // cannot get the same name.
        TMethodDef& copy = methods.emplace_back(held);
        copy.name = CText(name.c_str());
        pasted.push_back(&copy);
    }
    return pasted;
}

TMethodClipboard& MethodClipboard() {
    static TMethodClipboard holder;
    return holder;
}

TMethodClipboard& MethodDragBuffer() {
    static TMethodClipboard holder;
    return holder;
}

}  // namespace corvane::editors
