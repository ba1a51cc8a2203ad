#include "studio/editors/core/action_factory.h"

#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/external_actions.h"
#include "model/query_specification.h"
#include "studio/editors/core/action_tree_model.h"

namespace corvane::editors {

namespace {

constexpr ActionKind kKindOfType[] = {
    kKindSearch,         kKindInsert,
    kKindUpdate,         kKindDelete,
    kKindDirectDBMS,     kKindBeginTransaction,
    kKindEndTransaction, kKindResults,
    kKindPresentation,   kKindMail,
    kKindFile,           kKindScript,
    kKindExternal,       kKindCreateObject,
    kKindCallMethod,     kKindAssign,
    kKindGroup,          kKindIf,
    kKindElseIf,         kKindElse,
    kKindWhile,          kKindFor,
    kKindObjectsLoop,    kKindBreak,
    kKindBranch,         kKindReturn,
    kKindSearchBuilder,  kKindNewRecordBuilder,
};

// Four blanks: an event whose class and code are still to be chosen.
constexpr uint32_t kBlankWord = 0x20202020;

}  // namespace

TQuerySpecification* CreateSpecification(int actionType) {
    if (actionType == kActionRoot)
        return nullptr;
    if (actionType < 1 || actionType > 28 || actionType == kActionResults)
        return new TQuerySpecification;
    TQuerySpecification* spec = CreateSpecificationFromKind(kKindOfType[actionType - 1]);
    if (auto* external = dynamic_cast<TExternalQuerySpecification*>(spec)) {
        external->SetEventClass(kBlankWord);
        external->SetEventCode(kBlankWord);
        external->SetExternalKind(MakeKind("exev"));
    }
    return spec;
}

unsigned EditorFrameResource(int actionType) {
    static const unsigned kResources[] = {108, 110, 111, 109, 113, 141, 142, 106, 123, 400,
                                          143, 401, 115, 730, 724, 146, 0,   144, 144, 144,
                                          402, 403, 769, 0,   107, 0,   105, 112};
    if (actionType < 1 || actionType > 28)
        return 0;
    return kResources[actionType - 1];
}

}  // namespace corvane::editors
