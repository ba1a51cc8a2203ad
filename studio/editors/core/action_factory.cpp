/*
 * Turns an action type into the empty specification a new action starts with, and into the
 * template of its editor frame, both looked up in the kind registry's row for that type.
 */
#include "studio/editors/core/action_factory.h"

#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/external_actions.h"
#include "model/query_specification.h"
#include "studio/editors/core/action_kind_registry.h"

namespace corvane::editors {

namespace {

// Four blanks: an event whose class and code are still to be chosen.
constexpr uint32_t kBlankWord = 0x20202020;

}  // namespace

TQuerySpecification* CreateSpecification(int actionType) {
    if (actionType == kActionRoot)
        return nullptr;
    const ActionKindRow* row = FindActionKindRow(actionType);
    // Results has a row of its own, yet it gets the plain specification, just as a type without a
    // row does.
    if (row == nullptr || actionType == kActionResults)
        return new TQuerySpecification;
    TQuerySpecification* spec = CreateSpecificationFromKind(row->kind);
    // External is recognised by the object made, so every other specification passes through
    // unchanged.
    if (auto* external = dynamic_cast<TExternalQuerySpecification*>(spec)) {
        external->SetEventClass(kBlankWord);
        external->SetEventCode(kBlankWord);
        external->SetExternalKind(MakeKind("exev"));
    }
    return spec;
}

unsigned EditorFrameResource(int actionType) {
    const ActionKindRow* row = FindActionKindRow(actionType);
    return row != nullptr ? row->frameResource : 0;
}

}  // namespace corvane::editors
