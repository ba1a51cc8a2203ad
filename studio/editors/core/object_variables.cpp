/*
 * Gathers the variable names a list of actions writes to, by walking the actions once and reading
 * each specification according to its action type. Create Object and Call Method names join the
 * result during the walk, while Assign names wait in a set and join after it. Every name goes in
 * through AddUniqueName, so the order of joining decides which spelling survives.
 */
#include "studio/editors/core/object_variables.h"

#include <set>

#include "metaobj/items.h"
#include "model/action_kind.h"
#include "model/assign_action.h"
#include "model/object_actions.h"
#include "platform/core/afx_string.h"

namespace corvane::editors {

namespace {

// A parameter the method only writes: the one direction whose variable the call assigns.
constexpr int32_t kOutBound = 1;

void AddText(std::vector<std::string>& names, const CText& text) {
    if (text.GetCharCount() > 0)
        AddUniqueName(names, text.GetString());
}

void CollectCallMethod(std::vector<std::string>& names, TCallMethodSpecification& spec) {
    AddText(names, spec.resultName);
    for (uint32_t i = 0; i < spec.GetParameterCount(); ++i) {
        const MetaObj::CMetaObjectItem* item = spec.GetParameter(i);
        // In-out parameters are passed over as well, since only the direction equal to kOutBound
        // gets through.
        if (item == nullptr || !item->IsVariableReference() || item->GetDirection() != kOutBound)
            continue;
        CWideString name;
        CWideString scope;
        if (item->GetVariableReference(name, scope) == 0)
            continue;
        const char* narrow = name.GetNarrow();
        if (narrow != nullptr && *narrow != '\0')
            AddUniqueName(names, narrow);
    }
}

}  // namespace

bool AddUniqueName(std::vector<std::string>& names, const std::string& name) {
    // A linear scan that leaves the list untouched on a match: with "Total" present, adding
    // "TOTAL" returns false and "Total" stays.
    for (const std::string& entry : names) {
        if (CString(entry.c_str()).CompareNoCase(name.c_str()) == 0)
            return false;
    }
    names.push_back(name);
    return true;
}

std::vector<std::string> CollectObjectVariableNames(const std::vector<FileAction>& actions) {
    std::vector<std::string> names;
    // Assign names compare with case here; the case-blind rule applies when they join the list.
    std::set<std::string> assigned;
    const int createObject = GetActionTypeOfKind(kKindCreateObject);
    const int callMethod = GetActionTypeOfKind(kKindCallMethod);
    for (const FileAction& action : actions) {
        if (action.specification == nullptr)
            continue;
        // The action type alone justifies the static_cast in each branch, so type and
        // specification must belong together.
        if (action.type == GetActionTypeOfKind(kKindAssign)) {
            TAssignItemArray* items =
                static_cast<TAssignSpecification*>(action.specification)->AssignItems();
            for (uint32_t i = 0; i < items->GetCount(); ++i) {
                const TAssignItem* item = items->GetItem(i);
                if (item != nullptr && item->name[0] != '\0')
                    assigned.insert(item->name);
            }
        } else if (action.type == createObject) {
            AddText(names,
                    static_cast<TCreateObjectSpecification*>(action.specification)->instanceName);
        } else if (action.type == callMethod) {
            CollectCallMethod(names, *static_cast<TCallMethodSpecification*>(action.specification));
        }
    }
    // The set iterates in byte order, not action order, so capitals come first: of "total" and
    // "Total", "Total" is added and "total" is then dropped.
    for (const std::string& name : assigned)
        AddUniqueName(names, name);
    return names;
}

}  // namespace corvane::editors
