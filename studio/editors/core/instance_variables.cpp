/*
 * Gathers the instance variables that actions use and keeps a counted, sorted list of them.
 * InstanceVariableNamesOf extracts the names from one action, InstanceVariableCounts turns them
 * into one entry per name with a use count, and CommitInstanceVariables adds missing names to the
 * class definition. Scope is compared with exact case, names in the list without regard to it.
 */
#include "studio/editors/core/instance_variables.h"

#include <cstring>

#include "foundation/text.h"
#include "metaobj/items.h"
#include "model/action_kind.h"
#include "model/assign_action.h"
#include "model/object_actions.h"
#include "storage/class_definitions.h"

namespace corvane::editors {

const char kInstanceScope[] = "Instance";

namespace {

bool IsInstance(const CText& scope) {
    return std::strcmp(scope.GetString(), kInstanceScope) == 0;
}

void AddVariable(std::vector<std::string>& names, const CText& name, const CText& scope) {
    if (name.GetCharCount() > 0 && IsInstance(scope))
        names.emplace_back(name.GetString());
}

}  // namespace

// A name used twice in one action is returned twice. Counts stay right only if the names added for
// an action are also the ones removed for it, repeats included.
std::vector<std::string> InstanceVariableNamesOf(int actionType,
                                                 TQuerySpecification* specification) {
    std::vector<std::string> names;
    if (specification == nullptr)
        return names;
    // The casts below are unchecked, so actionType must be the type of the specification passed
    // in.
    if (actionType == GetActionTypeOfKind(kKindAssign)) {
        TAssignItemArray* items = static_cast<TAssignSpecification*>(specification)->AssignItems();
        for (uint32_t i = 0; i < items->GetCount(); ++i) {
            const TAssignItem* item = items->GetItem(i);
            if (item != nullptr && item->name[0] != '\0' &&
                std::strcmp(item->scope, kInstanceScope) == 0)
                names.emplace_back(item->name);
        }
    } else if (actionType == GetActionTypeOfKind(kKindCreateObject)) {
        auto* create = static_cast<TCreateObjectSpecification*>(specification);
        AddVariable(names, create->instanceName, create->instanceScope);
    } else if (actionType == GetActionTypeOfKind(kKindCallMethod)) {
        auto* call = static_cast<TCallMethodSpecification*>(specification);
        AddVariable(names, call->resultName, call->resultScope);
        for (uint32_t i = 0; i < call->GetParameterCount(); ++i) {
            const MetaObj::CMetaObjectItem* item = call->GetParameter(i);
            if (item == nullptr || !item->IsVariableReference())
                continue;
            CWideString name;
            CWideString scope;
            // An answer of 0 skips the argument before either text is used.
            if (item->GetVariableReference(name, scope) == 0)
                continue;
            const char* narrowName = name.GetNarrow();
            const char* narrowScope = scope.GetNarrow();
            // Both pointers are tested first because strcmp needs non-null strings.
            if (narrowName != nullptr && *narrowName != '\0' && narrowScope != nullptr &&
                std::strcmp(narrowScope, kInstanceScope) == 0)
                names.emplace_back(narrowName);
        }
    }
    return names;
}

int CompareVariableNames(const std::string& a, const std::string& b) {
    return AsciiCompareNoCase(a.c_str(), b.c_str());
}

// A position holds only until the list next changes, since inserting or erasing shifts the entries
// behind it.
size_t InstanceVariableCounts::Add(const std::string& name, bool* added) {
    const int found = Find(name);
    if (added != nullptr)
        *added = found < 0;
    if (found >= 0) {
        // The stored spelling stays: adding "TOTAL" after "total" only raises that entry's count
        // to 2.
        ++entries_[size_t(found)].uses;
        return size_t(found);
    }
    size_t at = 0;
    // Find has already ruled out an equal name, so this stops at the first greater one: "b" added
    // to "A" and "C" goes to position 1.
    while (at < entries_.size() && CompareVariableNames(entries_[at].name, name) <= 0)
        ++at;
    entries_.insert(entries_.begin() + std::ptrdiff_t(at), Entry{name, 1});
    return at;
}

bool InstanceVariableCounts::Remove(const std::string& name) {
    const int found = Find(name);
    if (found < 0)
        return false;
    // With 2 uses the count drops to 1 and the entry stays; the next removal brings it to 0 and
    // erases it.
    if (--entries_[size_t(found)].uses > 0)
        return false;
    entries_.erase(entries_.begin() + found);
    return true;
}

// Scans from the front instead of relying on the sort order; Add's rule of one entry per name
// makes the first match the only one.
int InstanceVariableCounts::Find(const std::string& name) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (CompareVariableNames(entries_[i].name, name) == 0)
            return int(i);
    }
    return -1;
}

// Nothing is ever removed here, so an empty list leaves the class definition unchanged.
void CommitInstanceVariables(TClassDef& classDef, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const CText text(name.c_str());
        if (classDef.FindInstanceVariable(text) == nullptr)
            classDef.AddVariable(text);
    }
}

}  // namespace corvane::editors
