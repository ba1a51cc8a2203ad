#pragma once
// The rules of the condition editors (If, Else If and Else; While Loop) that need no window:
// which view a stored condition opens in, what a change of the conditional kind does to the
// action, and how the editor's rows become the action's rows.
//
// Thread-safe (no state).

#include <optional>

#include "model/action_kind.h"
#include "model/block_actions.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/editors/core/action_kind_registry.h"

namespace corvane::editors {

// The action types the condition editors edit.
constexpr int kIfType = kActionIf;
constexpr int kElseIfType = kActionElseIf;
constexpr int kElseType = kActionElse;
constexpr int kWhileType = kActionWhile;

// A row field holds this many characters; longer ones the editor refuses rather than cuts.
constexpr int kConditionFieldLimit = static_cast<int>(TExpressionRec::kFieldSize) - 1;

// The view a condition opens in: advanced when the stored expression is not the text the rows
// compose, letter case ignored; otherwise the one already shown. A default row is due when
// both texts are empty.
struct ConditionView {
    bool advanced = false;
    bool defaultRowDue = false;
};
ConditionView ChooseConditionView(const CString& composed, const CString& stored, bool advancedNow);

// Leaving the advanced view asks first when the typed text is not empty and differs, case
// ignored, from the text the rows compose.
bool AsksBeforeBasicView(const CString& typed, const CString& composed);

// One of the three conditional kinds as the kind box offers them, in box order.
struct ConditionKind {
    int type;
    int comboIndex;
    ActionKind kind;
    int containers;  // container markers an action of the kind keeps
    UINT frameIcon;
    UINT criteriaCaption;    // 0: the captions stay as they are
    UINT expressionCaption;  // 0: likewise
    bool hasCondition;
};
// Null for any other type or index.
const ConditionKind* ConditionKindOfType(int type);
const ConditionKind* ConditionKindAtIndex(int comboIndex);

// What a change from one kind to another does to the item's container markers: +1 one is
// added, -1 the last is removed, 0 they stay (one step per change, as the editor makes it).
int ContainerChange(int containers, const ConditionKind& to);

// Where a row field is longer than the action can hold: the row (0-based) and the grid column
// (1 left operand, 3 right operand; 0 and 2 for the conjunction and operator).
struct OverlongField {
    int row;
    int column;
};
// The first overlong field of the rows (CExpressionInfo records), in row order; the right
// operand of "iemp" and "nemp" rows is never written and never refused.
std::optional<OverlongField> FindOverlongConditionField(const CPtrList& rows);
// The message that names it, rows counted from 1.
CString OverlongConditionMessage(const OverlongField& field);

// The action's rows from the editor's rows, in order: each field as it is (the caller refused
// overlong ones first), the right operand empty for "iemp" and "nemp".
void WriteConditionRows(const CPtrList& rows, TExpressionInfoArray& out);

}  // namespace corvane::editors
