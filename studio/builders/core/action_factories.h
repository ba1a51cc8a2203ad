#pragma once
// The factories with which the builders create each action they generate (Direct DBMS, Else,
// Results, Return, If and ElseIf), and the writing of an If or ElseIf condition both as rows of
// its basic view and as the expression the server evaluates. Each factory returns a new action
// the caller owns, or null.
//
// GUI thread only (the operator labels come from the string table).

#include "foundation/text.h"
#include "model/action_kind.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

class TCustomSpecification;
class TElseSpecification;
class TIfSpecification;
class TQuerySpecification;
class TStopSpecification;

namespace corvane::builders {

// The operand as a quoted tag value: '' when empty; one pair of enclosing quotes dropped; in a
// text without "<@", ' and " written as <@SQ> and <@DQ>; enclosed in single quotes.
CString QuoteOperand(const CString& operand);

// The condition of one row: !LEN(q(left)) for "iemp", LEN(q(left)) for "nemp", else q(left), the
// operator's label and q(right) with no blanks between.
CString ConditionText(const CString& left, const CString& op, const CString& right);

// Action texts keep the application file's line ends, a lone CR, so that a generated page reads
// back from the file as it was made.
CText GeneratedText(const CString& text);

TCustomSpecification* NewDirectDBMSAction(const CString& name, const CString& sql);
// Null for an empty name.
TElseSpecification* NewElseAction(const CString& name);
TQuerySpecification* NewResultsAction(const CString& name, const CString& html);
// No check of the name.
TQuerySpecification* NewResultsActionWithText(const CString& name, const CText& html);
TStopSpecification* NewReturnAction(const CString& name);

// An If (kKindIf) or ElseIf (kKindElseIf) with one row (empty conjunction, left, the operator's
// code, right) and the expression "(" condition ")". The operator is a code or a label. Left, and
// right unless the operator is "iemp" or "nemp", are left quoted in the caller's texts. Null for
// an empty name or any other kind.
TIfSpecification* NewConditionAction(const CString& name, ActionKind kind, CString& left,
                                     const CString& op, CString& right);
// The same with one row per CExpressionInfo of the list, in list order (the list stays the
// caller's); later rows join with " conjunction " (trailing blanks of the conjunction dropped),
// a first row's conjunction stands unchanged before it.
TIfSpecification* NewConditionActionFromRows(const CString& name, ActionKind kind,
                                             const CObList& rows);

}  // namespace corvane::builders
