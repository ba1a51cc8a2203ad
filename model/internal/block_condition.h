#pragma once
// What If, ElseIf and While share about their condition: an expression text and the rows of
// the basic view, kept as members of each action. These work on those members, so each class
// keeps its own layout, chunk tags and the rules in which the actions differ (how a row compares,
// how the rows go to XML, what the property walk offers).

#include <cstdint>

#include "foundation/text.h"
#include "model/action_record.h"
#include "model/block_actions.h"

// The chunk tags under which an action keeps its expression and its rows.
struct TConditionChunkTags {
    uint32_t expression;
    uint32_t rows;
};

// A row of four empty fields.
TExpressionRec EmptyExpressionRow();

// Replaces the rows by a copy of the source; a null source or the rows themselves change nothing.
void AssignExpressionRows(TExpressionInfoArray& rows, const TExpressionInfoArray* source);

// The action's own rule for whether two rows are the same.
using ExpressionRowEquality = bool (*)(const TExpressionRec& a, const TExpressionRec& b);

// The same number of rows, each pair the same by the rule.
bool SameExpressionRows(const TExpressionInfoArray& a, const TExpressionInfoArray& b,
                        ExpressionRowEquality sameRow);

// Reads the expression chunk or the rows chunk, setting the status; false, with the status
// untouched, for any other tag.
bool ReadConditionChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                        const TConditionChunkTags& tags, CText& expression,
                        TExpressionInfoArray& rows, uint16_t& status);

// The expression chunk (only when the expression is not empty), then the rows chunk.
void WriteConditionChunks(TChunkWriter& out, const TConditionChunkTags& tags,
                          const CText& expression, const TExpressionInfoArray& rows);

// The condition's property ids: a field of an existing row (conjunction to right operand, with
// the row as the index counted from 1) or the expression.
bool IsConditionPropertyId(const TExpressionInfoArray& rows, int32_t id, int32_t index);
