/*
 * Stores, compares, saves and walks a condition held in two forms side by side: one expression
 * text and a list of rows. The constructor fixes what varies between the actions sharing it,
 * namely two chunk tags, the row comparison and the shape of the property walk, and the methods
 * use these instead of asking which action they serve. Tags and ids that are not the condition's
 * own go to the base class.
 */
#include "model/internal/block_condition.h"

#include <cstring>

#include "model/action_record.h"
#include "model/action_status.h"

TExpressionRec EmptyExpressionRow() {
    TExpressionRec row;
    // Zeroing the whole record makes each text field begin with a NUL, so it reads as empty.
    std::memset(&row, 0, sizeof row);
    return row;
}

TConditionAction::TConditionAction(uint32_t expressionTag, uint32_t rowsTag, RowEquality sameRow,
                                   WalkShape walk)
    : expressionTag_(expressionTag), rowsTag_(rowsTag), sameRow_(sameRow), walk_(walk) {}

TConditionAction::~TConditionAction() = default;

void TConditionAction::GetExpressionInfo(TExpressionInfoArray& out) const {
    if (&out != &expressionInfo_)
        out.AssignArray(expressionInfo_);
}

void TConditionAction::SetExpressionInfo(const TExpressionInfoArray* rows) {
    // A null list keeps the rows already held; it does not clear them.
    if (rows != nullptr && rows != &expressionInfo_)
        expressionInfo_.AssignArray(*rows);
}

void TConditionAction::GetSummary(CText& out) {
    out.AssignText(expression_);
}

TQuerySpecification* TConditionAction::Clone(TQuerySpecification* target) {
    if (auto* copy = dynamic_cast<TConditionAction*>(target); copy != nullptr && copy != this) {
        copy->expression_.AssignText(expression_);
        copy->expressionInfo_.AssignArray(expressionInfo_);
    }
    return TQuerySpecification::Clone(target);
}

bool TConditionAction::IsEqual(TQuerySpecification* other) {
    if (!TQuerySpecification::IsEqual(other))
        return false;
    auto* that = dynamic_cast<TConditionAction*>(other);
    // The counts must match before the loop, since it reads both arrays at the same index.
    if (that == nullptr || !expression_.EqualsCase(that->expression_, true) ||
        expressionInfo_.GetCount() != that->expressionInfo_.GetCount()) {
        return false;
    }
    for (uint32_t i = 0; i < expressionInfo_.GetCount(); ++i) {
        TExpressionRec left, right;
        expressionInfo_.GetRow(i, left);
        that->expressionInfo_.GetRow(i, right);
        if (!sameRow_(left, right))
            return false;
    }
    return true;
}

uint16_t TConditionAction::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                     uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    if (tag == expressionTag_)
        return ReadTextChunk(file, tag, offset, length, expression_);
    if (tag == rowsTag_)
        return ReadExpressionRowsChunk(file, tag, offset, length, expressionInfo_);
    return TQuerySpecification::ReadChunk(file, tag, offset, length);
}

uint16_t TConditionAction::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Text(expressionTag_, expression_);
    out.Chunk(rowsTag_, [&](uint32_t at, uint32_t& length) {
        return WriteExpressionRowsChunk(file, rowsTag_, at, length, expressionInfo_);
    });
    // One test covers both chunks; after a failure the base class writes nothing.
    if (out.Status() != 0)
        return out.Status();
    return TQuerySpecification::WriteChunks(file, offset, map);
}

bool TConditionAction::IsValidPropertyId(int32_t id, int32_t index) {
    if (TQuerySpecification::IsValidPropertyId(id, index))
        return true;
    if (id >= kPropertyConjunction && id <= kPropertyExpRight)
        return int32_t(expressionInfo_.GetCount()) >= index;
    return id == kPropertyExpression;
}

int32_t TConditionAction::NextPropertyId(int32_t& id, int32_t& index) {
    const int32_t step = TQuerySpecification::NextPropertyId(id, index);
    if (step == kPropertyFound)
        return step;
    const auto rows = int32_t(expressionInfo_.GetCount());
    // The base ids are finished, so the condition's own begin. An expression that differs is
    // offered alone: the step after it is kPropertyEnd, so the rows are not walked.
    if (step == kPropertyEnd) {
        // The expression is offered whenever it says more than the rows, also with no rows at
        // all: find and replace must reach every text the action holds.
        if (ExpressionDiffersFromRows(expressionInfo_, expression_)) {
            id = kPropertyExpression;
            index = walk_.expressionIndex;
            return kPropertyFound;
        }
        if (rows == 0)
            return kPropertyEnd;
        // The walk enters the first row at its left side and leaves out its conjunction. Two rows
        // give left, operator, right for row 1, then conjunction, left, operator, right for row 2.
        id = kPropertyExpLeft;
        index = 1;
        return kPropertyFound;
    }
    switch (id) {
        case kPropertyConjunction:
        case kPropertyExpLeft:
        case kPropertyOperator:
            // Relies on the four row ids being consecutive, from conjunction to right side.
            ++id;
            return kPropertyFound;
        case kPropertyExpRight:
            if (index < rows) {
                id = kPropertyConjunction;
                ++index;
                return kPropertyFound;
            }
            if (!walk_.expressionAfterRows)
                return kPropertyEnd;
            // The index stays at the last row's number; walk_.expressionIndex applies only when
            // the expression replaces the rows.
            id = kPropertyExpression;
            return kPropertyFound;
        case kPropertyExpression:
            return kPropertyEnd;
        default:
            return kPropertyNotMine;
    }
}
