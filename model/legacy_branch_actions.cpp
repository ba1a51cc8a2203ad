/*
 * Runs, loads and saves the jump nodes of the older chunk format. ValidateStructure has to come
 * before Execute, because it looks up the node for the target name that Execute later returns.
 * Execute asks the virtual TestCondition, and that is where the three classes part: goto may skip
 * the comparison, branch-if-true takes the result of EvaluateCondition as it is, and
 * branch-if-false negates it. The condition is kept with its tags unexpanded; a test expands
 * copies, so one node can answer differently from request to request.
 */
#include "model/legacy_branch_actions.h"

#include <cctype>
#include <cstring>

#include "model/action_file.h"
#include "model/action_status.h"
#include "model/block_actions.h"
#include "model/engine_seams.h"

namespace {

constexpr uint32_t kTagTarget = MakeKind("goto");
constexpr uint32_t kTagCondition = MakeKind("comp");
constexpr uint32_t kOperatorNone = MakeKind("none");
constexpr uint32_t kOldConditionSize = 3 * TConditionRec::kOldFieldSize;

// The options the legacy conditions expand their texts with.
void Expand(IActionRequest* request, CText& text) {
    request->ExpandMetaTags(text, {.displayText = 1});
}

// Puts a zero in the last byte of the three fields, so that reading one as a C string stops inside
// it. A record from SetCondition may fill all 128 bytes.
void TerminateFields(TConditionRec& condition) {
    condition.operatorText[TConditionRec::kFieldSize - 1] = 0;
    condition.left[TConditionRec::kFieldSize - 1] = 0;
    condition.right[TConditionRec::kFieldSize - 1] = 0;
}

// The operator code of an expanded operator text; 'none' for an empty one.
uint32_t OperatorOf(const CText& expanded) {
    return expanded.IsEmpty() ? kOperatorNone : LowerFourCC(expanded.AsFourCC());
}

}  // namespace

// Takes the code byte by byte from the top and rebuilds it in the same order, so "ISEQ" becomes
// "iseq". The cast to unsigned char matters: std::tolower is undefined for negative values other
// than EOF.
uint32_t LowerFourCC(uint32_t code) {
    uint32_t lowered = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        lowered = (lowered << 8) | uint32_t(std::tolower(c) & 0xFF);
    }
    return lowered;
}

// --- goto ---

TControlFlowSpecification::TControlFlowSpecification() {
    SetKind(kKindGoto);
}

TControlFlowSpecification::~TControlFlowSpecification() = default;

void TControlFlowSpecification::SetTargetName(const CText* name) {
    if (name != nullptr)
        targetName_.AssignText(*name);
}

// A derived class passes its own new object down, so a null target here asks for a plain goto. The
// resolved node pointer is copied as it is and still refers to the source's target until
// ValidateStructure runs for the copy.
TQuerySpecification* TControlFlowSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TControlFlowSpecification;
    if (auto* copy = dynamic_cast<TControlFlowSpecification*>(target);
        copy != nullptr && copy != this) {
        copy->condition_ = condition_;
        copy->targetName_.AssignText(targetName_);
        copy->targetNode_ = targetNode_;
    }
    return TQuerySpecification::Clone(target);
}

uint16_t TControlFlowSpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                              uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    if (tag == kTagTarget)
        return ReadTextChunk(file, tag, offset, length, targetName_);
    if (tag != kTagCondition)
        return TQuerySpecification::ReadChunk(file, tag, offset, length);
    // The length tells the two forms apart. Reading into a local first leaves condition_ as it was
    // when the read fails.
    if (length == sizeof(TConditionRec)) {
        TConditionRec condition;
        const uint16_t status = file->ReadAt(tag, offset, sizeof condition, &condition);
        if (status != 0)
            return status;
        TerminateFields(condition);
        condition_ = condition;
        return kActionOk;
    }
    // The older 96-byte form; a chunk too short even for it is damaged, and nothing beyond the
    // chunk is read.
    if (length < kOldConditionSize)
        return kActionFileFailed;
    char old[kOldConditionSize];
    const uint16_t status = file->ReadAt(tag, offset, sizeof old, old);
    if (status != 0)
        return status;
    // Widens the old record: its fields start at bytes 0, 32 and 64, and the limit of 31
    // characters keeps a text from running into the next field.
    TConditionRec condition{};
    char* const fields[] = {condition.operatorText, condition.left, condition.right};
    for (uint32_t i = 0; i < 3; ++i) {
        StoreFixedField(fields[i], TConditionRec::kFieldSize,
                        FixedFieldText(old + i * TConditionRec::kOldFieldSize,
                                       TConditionRec::kOldFieldSize - 1));
    }
    condition_ = condition;
    return kActionOk;
}

uint16_t TControlFlowSpecification::WriteChunks(IChunkFile* file, uint32_t& offset,
                                                TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Text(kTagTarget, targetName_);
    out.Bytes(kTagCondition, &condition_, sizeof condition_);
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

// Without a request the answer is the caller's always value. With always set, or an operator that
// expands to nothing, it is true; otherwise the comparison decides, so "gteq" with 5 and 3 gives
// true.
bool TControlFlowSpecification::EvaluateCondition(IActionRequest* request, bool always) {
    if (request == nullptr)
        return always;
    TConditionRec condition = condition_;
    TerminateFields(condition);
    CText operatorText(condition.operatorText);
    CText left(condition.left);
    CText right(condition.right);
    Expand(request, operatorText);
    const uint32_t op = OperatorOf(operatorText);
    const bool logging = request->GetLoggingLevel() >= 3;
    if (always || op == kOperatorNone) {
        if (logging)
            request->WriteDebugLine(CText("[Branch] Branch always"));
        return true;
    }
    CText decimal, currency, thousands;
    request->GetDecimalChar(decimal);
    request->GetCurrencyChar(currency);
    request->GetThousandsChar(thousands);
    // A quoted operand is taken literally.
    for (CText* operand : {&left, &right}) {
        if (operand->IsQuoted())
            operand->Unquote();
        else
            Expand(request, *operand);
    }
    if (logging) {
        CText symbol;
        CText line("[Branch] Testing \"");
        line.AppendText(left);
        line.AppendChar('"');
        line.AppendText(OperatorSymbol(symbol, op));
        line.AppendChar('"');
        line.AppendText(right);
        line.AppendChar('"');
        request->WriteDebugLine(line);
    }
    const int32_t c = request->CompareCalc(decimal, currency, thousands, left, right);
    switch (op) {
        case kOperatorEqual:
            return c == 0;
        case kOperatorNotEqual:
            return c != 0;
        case kOperatorGreater:
            return c > 0;
        case kOperatorGreaterOrEqual:
            return c >= 0;
        case kOperatorLess:
            return c < 0;
        case kOperatorLessOrEqual:
            return c <= 0;
        // An operator other than the six never holds, which branch-if-false turns into a jump.
        default:
            return false;
    }
}

// Expands the operator ahead of EvaluateCondition to see whether the comparison can be left out.
// An empty operator leaves always clear, yet EvaluateCondition still answers true for it. With a
// null request the result is false and the goto does not jump.
bool TControlFlowSpecification::TestCondition(IActionRequest* request) {
    bool always = false;
    if (request != nullptr) {
        TConditionRec condition = condition_;
        TerminateFields(condition);
        CText operatorText(condition.operatorText);
        Expand(request, operatorText);
        if (!operatorText.IsEmpty()) {
            const uint32_t op = OperatorOf(operatorText);
            always = op == kOperatorEqual || op == kOperatorNotEqual;
        }
    }
    return EvaluateCondition(request, always);
}

TActionNode* TControlFlowSpecification::Execute(TActionNode*, IActionRequest* request, int32_t*,
                                                CText*, CText*) {
    // The name decides first, so an empty one leads to the end node even if targetNode_ still
    // holds a node found for an earlier name.
    if (TestCondition(request))
        return targetName_.IsEmpty() ? TActionNode::EndNode() : targetNode_;
    return treeNode_ != nullptr ? treeNode_->parent : nullptr;
}

// An empty name is valid, since Execute then needs no node. A node that is found must also carry a
// specification, or the check fails.
bool TControlFlowSpecification::ValidateStructure(IActionFile* file) {
    if (targetName_.IsEmpty())
        return true;
    targetNode_ =
        file != nullptr ? file->FindActionNode(targetName_, nullptr) : TActionNode::EndNode();
    return targetNode_ != nullptr && targetNode_->specification != nullptr;
}

// --- branch if true ---

TBranchTrueSpecification::TBranchTrueSpecification() {
    SetKind(kKindBranchTrue);
}

TBranchTrueSpecification::~TBranchTrueSpecification() = default;

TQuerySpecification* TBranchTrueSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TBranchTrueSpecification;
    return TControlFlowSpecification::Clone(target);
}

// Passing false keeps "iseq" and "isnt" as real comparisons, unlike in goto.
bool TBranchTrueSpecification::TestCondition(IActionRequest* request) {
    return EvaluateCondition(request, false);
}

// --- branch if false ---

TBranchFalseSpecification::TBranchFalseSpecification() {
    SetKind(kKindBranchFalse);
}

TBranchFalseSpecification::~TBranchFalseSpecification() = default;

TQuerySpecification* TBranchFalseSpecification::Clone(TQuerySpecification* target) {
    if (target == nullptr)
        target = new TBranchFalseSpecification;
    return TControlFlowSpecification::Clone(target);
}

// The negation also covers the cases without a comparison: an empty operator never jumps here,
// while a null request does.
bool TBranchFalseSpecification::TestCondition(IActionRequest* request) {
    return !EvaluateCondition(request, false);
}
