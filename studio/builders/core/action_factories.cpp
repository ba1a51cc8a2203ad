/*
 * Creates the model's actions, names them and fills in their texts; when an action cannot be
 * allocated the result is null. If and ElseIf conditions are written twice from the same operands:
 * MakeRow stores the parts for the basic view, and ConditionText builds the quoted expression.
 * ConditionText expects an operator code, so a label has to be converted first. NewConditionAction
 * does that itself, while NewConditionActionFromRows uses the operators of its list as they stand.
 */
#include "studio/builders/core/action_factories.h"

#include <memory>
#include <new>

#include "engine/tag_iterator.h"
#include "model/block_actions.h"
#include "model/direct_dbms_action.h"
#include "model/jump_actions.h"
#include "model/query_specification.h"
#include "studio/editors/core/editor_records.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/operator_labels.h"

namespace {

CText ToText(const CString& text) {
    return CText(static_cast<LPCSTR>(text));
}

// Rows keep what fits: a basic-view field holds 127 characters, the expression the whole text.
TExpressionRec MakeRow(const CString& conjunction, const CString& left, const CString& op,
                       const CString& right) {
    TExpressionRec row;
    StoreFixedField(row.conjunction, TExpressionRec::kFieldSize, ToText(conjunction));
    StoreFixedField(row.expLeft, TExpressionRec::kFieldSize, ToText(left));
    StoreFixedField(row.operatorCode, TExpressionRec::kFieldSize, ToText(op));
    StoreFixedField(row.expRight, TExpressionRec::kFieldSize, ToText(right));
    return row;
}

// Both condition factories start here, so an empty name or an unsuitable kind ends in null before
// any row or expression is built.
TIfSpecification* NewBlock(const CString& name, ActionKind kind) {
    if (name.IsEmpty())
        return nullptr;
    TIfSpecification* action = nullptr;
    if (kind == kKindIf)
        action = new (std::nothrow) TIfSpecification;
    else if (kind == kKindElseIf)
        action = new (std::nothrow) TElseifSpecification;
    if (action != nullptr)
        action->SetName(ToText(name));
    return action;
}

}  // namespace

namespace corvane::builders {

CText GeneratedText(const CString& text) {
    CText converted(static_cast<LPCSTR>(text));
    ConvertCrLfToCr(converted);
    return converted;
}

CString QuoteOperand(const CString& operand) {
    CText text = ToText(operand);
    QuoteTagValue(&text);
    return text.IsEmpty() ? CString() : CString(text.GetString());
}

// With left "name", code "iseq" and right "Bob" this gives 'name', the label of "iseq", then
// 'Bob'. With "iemp" it gives !LEN('name') and right is not used.
CString ConditionText(const CString& left, const CString& op, const CString& right) {
    if (op == "iemp")
        return "!LEN(" + QuoteOperand(left) + ")";
    if (op == "nemp")
        return "LEN(" + QuoteOperand(left) + ")";
    return QuoteOperand(left) + OperatorCodeToLabel(op) + QuoteOperand(right);
}

// Does not check the name, unlike NewElseAction and NewReturnAction; null means only that the
// allocation failed.
TCustomSpecification* NewDirectDBMSAction(const CString& name, const CString& sql) {
    auto* action = new (std::nothrow) TCustomSpecification;
    if (action == nullptr)
        return nullptr;
    action->SetName(ToText(name));
    const CText text = ToText(sql);
    action->SetCustomSQL(&text);
    return action;
}

TElseSpecification* NewElseAction(const CString& name) {
    if (name.IsEmpty())
        return nullptr;
    auto* action = new (std::nothrow) TElseSpecification;
    if (action != nullptr)
        action->SetName(ToText(name));
    return action;
}

TQuerySpecification* NewResultsAction(const CString& name, const CString& html) {
    if (name.IsEmpty())
        return nullptr;
    return NewResultsActionWithText(name, ToText(html));
}

TQuerySpecification* NewResultsActionWithText(const CString& name, const CText& html) {
    // A Results action is a TNullSpecification, returned through its query base type.
    auto* action = new (std::nothrow) TNullSpecification;
    if (action == nullptr)
        return nullptr;
    action->SetName(ToText(name));
    action->SetResultsOutput(&html);
    return action;
}

TStopSpecification* NewReturnAction(const CString& name) {
    if (name.IsEmpty())
        return nullptr;
    auto* action = new (std::nothrow) TStopSpecification;
    if (action != nullptr)
        action->SetName(ToText(name));
    return action;
}

TIfSpecification* NewConditionAction(const CString& name, ActionKind kind, CString& left,
                                     const CString& op, CString& right) {
    TIfSpecification* action = NewBlock(name, kind);
    if (action == nullptr)
        return nullptr;
    const CString code = OperatorLabelToCode(op);
    TExpressionInfoArray rows;
    // The row and the condition must be made before left and right are quoted in place below;
    // otherwise the basic view would receive the quoted texts.
    rows.AppendRow(MakeRow(CString(), left, code, right));
    const CString condition = ConditionText(left, code, right);
    left = QuoteOperand(left);
    // The two emptiness tests have no right operand, so the caller's right text is left as it was.
    if (code != "iemp" && code != "nemp")
        right = QuoteOperand(right);
    action->SetExpressionInfo(&rows);
    action->SetExpression(ToText("(" + condition + ")"));
    return action;
}

TIfSpecification* NewConditionActionFromRows(const CString& name, ActionKind kind,
                                             const CObList& list) {
    TIfSpecification* action = NewBlock(name, kind);
    if (action == nullptr)
        return nullptr;
    TExpressionInfoArray rows;
    CString expression;
    BOOL first = TRUE;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const auto* info = static_cast<const CExpressionInfo*>(list.GetNext(pos));
        rows.AppendRow(MakeRow(info->m_strConjunction, info->m_strLeft, info->m_strOperator,
                               info->m_strRight));
        CString joint = info->m_strConjunction;
        // For a second row with the conjunction "and  ", the joint becomes " and ", so rows A and
        // B read (A) and (B). A conjunction of blanks trims to nothing and the two parentheses
        // then stand side by side.
        if (!first) {
            joint.TrimRight();
            if (!joint.IsEmpty())
                joint = " " + joint + " ";
        }
        first = FALSE;
        expression += joint + "(" +
                      ConditionText(info->m_strLeft, info->m_strOperator, info->m_strRight) + ")";
    }
    action->SetExpressionInfo(&rows);
    action->SetExpression(ToText(expression));
    return action;
}

}  // namespace corvane::builders
