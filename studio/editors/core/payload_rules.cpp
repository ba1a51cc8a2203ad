/*
 * Supplies small fixed rules for inserted actions: a command id becomes an action type with a
 * proposed name, class-file scopes in an Assign action are rewritten, and names are reduced to
 * identifier characters. The functions share no state, and the last two change their argument in
 * place.
 */
#include "studio/editors/core/payload_rules.h"

#include <cstring>

#include "model/assign_action.h"
#include "studio/shell/core/command_ids.h"

namespace corvane::editors {

NewActionCommand NewActionOfCommand(unsigned commandId) {
    switch (commandId) {
        case ID_NEW_ACTION_SEARCH:
            return {1, "Search"};
        case ID_NEW_ACTION_INSERT:
            return {2, "Insert"};
        case ID_NEW_ACTION_UPDATE:
            return {3, "Update"};
        case ID_NEW_ACTION_DELETE:
            return {4, "Delete"};
        case ID_NEW_ACTION_DIRECT_DBMS:
            return {5, "Direct DBMS"};
        case ID_NEW_ACTION_EXTERNAL:
            return {13, "External"};
        case ID_NEW_ACTION_RESULTS:
            return {8, "Results"};
        case ID_NEW_ACTION_BRANCH:
            return {25, "Branch"};
        default:
            return {0, ""};
    }
}

int AdaptAssignScopesForApplicationFile(TQuerySpecification* spec) {
    // The cast gives null both for a null pointer and for any other kind of action, so either one
    // reports 0 changes.
    auto* assign = dynamic_cast<TAssignSpecification*>(spec);
    if (assign == nullptr)
        return 0;
    int changed = 0;
    TAssignItemArray* items = assign->AssignItems();
    for (uint32_t i = 0; i < items->GetCount(); ++i) {
        TAssignItem* item = items->GetItem(i);
        if (item == nullptr)
            continue;
        if (std::strcmp(item->scope, "Instance") == 0 || std::strcmp(item->scope, "Method") == 0) {
            std::strcpy(item->scope, "Default");
            ++changed;
        }
    }
    return changed;
}

const char* DefaultCreateObjectName() {
    return "Create_Object_Instance";
}

void ReplaceNonIdentifierCharacters(char* name) {
    // "My.Class 1" becomes "My_Class_1". A null or empty name is left as it is, so a caller
    // wanting the default name must choose it beforehand.
    for (char* at = name; at != nullptr && *at != '\0'; ++at) {
        const char c = *at;
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep)
            *at = '_';
    }
}

}  // namespace corvane::editors
