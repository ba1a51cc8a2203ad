#pragma once
// Row helpers of the condition that If, ElseIf and While share through TConditionAction.

#include "model/block_actions.h"

// A row of four empty fields.
TExpressionRec EmptyExpressionRow();
