#pragma once
// Recognition of the conditional tags. The navigation itself is made of CTagIterator operations
// (FindTagArguments, NextTagArguments, NextConditionalTag, FindConditionalEnd; tag_iterator.h).
//
// Openers (@IF, @IFEQUAL, @IFEMPTY) and closers (/@IF, @ENDIF, /@IFEQUAL) are counted without
// regard to kind: any closer closes the innermost open block. @IFNOTEMPTY and @ELSEIFNOTEMPTY are
// not conditional tags here.

#include <cstdint>

#include "foundation/text.h"

// The tag id of a conditional tag name (ignoring case), or 0.
int32_t ConditionalTagId(const CText& tagName);
// @ELSE, @ELSEIF, @ELSEIFEMPTY, @ELSEIFEQUAL.
bool IsConditionalBranch(int32_t tagId);
// /@IF, @ENDIF, /@IFEQUAL.
bool IsConditionalCloser(int32_t tagId);
