/*
 * Turns the editor's condition rows into the fixed-size records an action stores, and decides view
 * and kind changes. FindOverlongConditionField has to run before WriteConditionRows, which does no
 * length check of its own; a field it finds goes to OverlongConditionMessage for the text. Both
 * walks share RowAt and UsesRightOperand, so they skip the same objects and ignore the same right
 * operands. The kind lookups hand out pointers into one constant table, which callers do not own.
 */
#include "studio/editors/core/condition_rules.h"

#include <iterator>

#include "model/block_actions.h"
#include "studio/editors/core/editor_records.h"
#include "studio/shell/core/resource_ids.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::editors {

namespace {

const ConditionKind kKinds[] = {
    {kIfType, 0, kKindIf, 2, IDR_CONDITION_ACTION, 4128, 4129, true},
    {kElseIfType, 1, kKindElseIf, 2, 406, 4130, 4131, true},
    {kElseType, 2, kKindElse, 1, 408, 0, 0, false},
};

bool UsesRightOperand(const CString& operatorCode) {
    // The comparison is case-sensitive, so only these exact codes drop the right operand.
    return operatorCode != "iemp" && operatorCode != "nemp";
}

const CExpressionInfo* RowAt(const CPtrList& rows, POSITION& pos) {
    // GetNext moves pos on before the cast, so a caller that skips a null result still advances.
    // The list must hold CObject pointers, since the static_cast is unchecked; an object of
    // another class comes out null.
    return dynamic_cast<const CExpressionInfo*>(static_cast<CObject*>(rows.GetNext(pos)));
}

}  // namespace

ConditionView ChooseConditionView(const CString& composed, const CString& stored,
                                  bool advancedNow) {
    ConditionView view;
    view.advanced = advancedNow || composed.CompareNoCase(stored) != 0;
    view.defaultRowDue = composed.IsEmpty() && stored.IsEmpty();
    return view;
}

bool AsksBeforeBasicView(const CString& typed, const CString& composed) {
    return !typed.IsEmpty() && typed.CompareNoCase(composed) != 0;
}

const ConditionKind* ConditionKindOfType(int type) {
    for (const ConditionKind& kind : kKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

const ConditionKind* ConditionKindAtIndex(int comboIndex) {
    for (const ConditionKind& kind : kKinds) {
        if (kind.comboIndex == comboIndex)
            return &kind;
    }
    return nullptr;
}

int ContainerChange(int containers, const ConditionKind& to) {
    // Only the direction is returned, not the difference: If (2) to Else (1) gives -1, Else to
    // Else If gives 1, If to Else If gives 0.
    if (containers < to.containers)
        return 1;
    if (containers > to.containers)
        return -1;
    return 0;
}

std::optional<OverlongField> FindOverlongConditionField(const CPtrList& rows) {
    int index = 0;
    // The index advances in the loop header, so a skipped object still counts and the reported row
    // matches the list position.
    for (POSITION pos = rows.GetHeadPosition(); pos != nullptr; ++index) {
        const CExpressionInfo* row = RowAt(rows, pos);
        if (row == nullptr)
            continue;
        // The order here fixes the reported column, 0 to 3, which also indexes kFieldNames in
        // OverlongConditionMessage; change both together. A null marks a right operand that is not
        // checked.
        const CString* fields[] = {
            &row->m_strConjunction, &row->m_strLeft, &row->m_strOperator,
            UsesRightOperand(row->m_strOperator) ? &row->m_strRight : nullptr};
        for (int column = 0; column < static_cast<int>(std::size(fields)); ++column) {
            if (fields[column] != nullptr && fields[column]->GetLength() > kConditionFieldLimit)
                return OverlongField{index, column};
        }
    }
    return std::nullopt;
}

CString OverlongConditionMessage(const OverlongField& field) {
    static const char* const kFieldNames[] = {"conjunction", "left value", "operator",
                                              "right value"};
    CString message;
    message.Format(
        "The %s in row %d is longer than %d characters, more than the action can hold. Please "
        "shorten it.",
        kFieldNames[field.column], field.row + 1, kConditionFieldLimit);
    return message;
}

void WriteConditionRows(const CPtrList& rows, TExpressionInfoArray& out) {
    // Earlier contents go first, so the output holds just the given rows and an empty list leaves
    // it empty.
    out.RemoveAll();
    for (POSITION pos = rows.GetHeadPosition(); pos != nullptr;) {
        const CExpressionInfo* row = RowAt(rows, pos);
        if (row == nullptr)
            continue;
        TExpressionRec record{};
        StoreFixedField(record.conjunction, TExpressionRec::kFieldSize,
                        ToCText(row->m_strConjunction));
        StoreFixedField(record.expLeft, TExpressionRec::kFieldSize, ToCText(row->m_strLeft));
        StoreFixedField(record.operatorCode, TExpressionRec::kFieldSize,
                        ToCText(row->m_strOperator));
        StoreFixedField(record.expRight, TExpressionRec::kFieldSize,
                        UsesRightOperand(row->m_strOperator) ? ToCText(row->m_strRight) : CText());
        out.AppendRow(record);
    }
}

}  // namespace corvane::editors
