#pragma once
// The criteria operators: stored as four-letter codes ("iseq", "cont", ...) in actions and in the
// query-builder records, shown to the user by their labels ("=", "Contains", ...), which are
// string resources so that the two directions always agree.
//
// GUI thread only (the labels are loaded from the program's string table).

#include "platform/core/afx_string.h"

namespace corvane::builders {

// The label of the code held in the text's first four characters; any other text, a shorter
// one included, comes back unchanged.
CString OperatorCodeToLabel(const CString& code);

// The code of a label, compared exactly (letter case counts); any other text comes back
// unchanged.
CString OperatorLabelToCode(const CString& label);

}  // namespace corvane::builders
