#include "model/internal/block_condition.h"

#include <cstring>

TExpressionRec EmptyExpressionRow() {
    TExpressionRec row;
    std::memset(&row, 0, sizeof row);
    return row;
}

void AssignExpressionRows(TExpressionInfoArray& rows, const TExpressionInfoArray* source) {
    if (source != nullptr && source != &rows)
        rows.AssignArray(*source);
}

bool SameExpressionRows(const TExpressionInfoArray& a, const TExpressionInfoArray& b,
                        ExpressionRowEquality sameRow) {
    if (a.GetCount() != b.GetCount())
        return false;
    for (uint32_t i = 0; i < a.GetCount(); ++i) {
        TExpressionRec left, right;
        a.GetRow(i, left);
        b.GetRow(i, right);
        if (!sameRow(left, right))
            return false;
    }
    return true;
}

bool ReadConditionChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                        const TConditionChunkTags& tags, CText& expression,
                        TExpressionInfoArray& rows, uint16_t& status) {
    if (tag == tags.expression) {
        status = ReadTextChunk(file, tag, offset, length, expression);
        return true;
    }
    if (tag == tags.rows) {
        status = ReadExpressionRowsChunk(file, tag, offset, length, rows);
        return true;
    }
    return false;
}

void WriteConditionChunks(TChunkWriter& out, const TConditionChunkTags& tags,
                          const CText& expression, const TExpressionInfoArray& rows) {
    out.Text(tags.expression, expression);
    out.Chunk(tags.rows, [&](uint32_t at, uint32_t& length) {
        return WriteExpressionRowsChunk(out.GetFile(), tags.rows, at, length, rows);
    });
}

bool IsConditionPropertyId(const TExpressionInfoArray& rows, int32_t id, int32_t index) {
    if (id >= TIfSpecification::kPropertyConjunction && id <= TIfSpecification::kPropertyExpRight)
        return int32_t(rows.GetCount()) >= index;
    return id == TIfSpecification::kPropertyExpression;
}
