#pragma once
// The jump nodes of application files in the older chunk format: goto, branch-if-true and
// branch-if-false. Each holds a target action name and a condition record of three texts
// (operator, left and right operand); the document converter reads the condition when it turns
// them into Branch actions. They have no XML element of their own (they are written as
// ResultAction elements carrying their kind).
//
// Used by one thread at a time, like every action.

#include <cstdint>

#include "foundation/text.h"
#include "model/query_specification.h"

// The condition record as stored in the 'comp' chunk.
struct TConditionRec {
    static constexpr uint32_t kFieldSize = 128;
    // The older form of the record: the same three fields, 32 bytes each.
    static constexpr uint32_t kOldFieldSize = 32;

    // After tag expansion its first four characters, lower-cased, are the operator code ("iseq",
    // "isnt", "gthn", "gteq", "lthn", "lteq"); empty: the condition holds without a comparison.
    char operatorText[kFieldSize];
    char left[kFieldSize];
    char right[kFieldSize];
};
static_assert(sizeof(TConditionRec) == 384, "the condition is a 384-byte file record");

// Each of the four characters lower-cased.
uint32_t LowerFourCC(uint32_t code);

// goto: jumps when its condition holds; an operator that expands to "iseq" or "isnt" jumps
// without comparing.
class TControlFlowSpecification : public TQuerySpecification {
public:
    TControlFlowSpecification();
    ~TControlFlowSpecification() override;

    void GetCondition(TConditionRec& out) const { out = condition_; }
    void SetCondition(const TConditionRec& condition) { condition_ = condition; }
    const CText& GetTargetName() const { return targetName_; }
    // A null text changes nothing.
    void SetTargetName(const CText* name);
    TActionNode* GetTargetNode() const { return targetNode_; }
    // The comparison of the operands by the operator, or true without one (or when always).
    bool EvaluateCondition(IActionRequest* request, bool always);

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    uint16_t ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    uint16_t WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) override;
    // Jumps to the target (the end node with no target name) when the condition holds, else
    // goes on after the node.
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* returnFlag,
                         CText* documentName, CText* actionName) override;
    bool ValidateStructure(IActionFile* file) override;

    virtual bool TestCondition(IActionRequest* request);

protected:
    TActionNode* targetNode_ = nullptr;
    CText targetName_;
    TConditionRec condition_{};
};

class TBranchTrueSpecification : public TControlFlowSpecification {
public:
    TBranchTrueSpecification();
    ~TBranchTrueSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool TestCondition(IActionRequest* request) override;
};

class TBranchFalseSpecification : public TControlFlowSpecification {
public:
    TBranchFalseSpecification();
    ~TBranchFalseSpecification() override;

    TQuerySpecification* Clone(TQuerySpecification* target) override;
    bool TestCondition(IActionRequest* request) override;
};
