#pragma once
// The connection properties of a JDBC data source as jdbc.ini keeps them: "name:value" pairs
// joined by ";" (user:scott;create:true), and the rules the JDBC configuration dialog reads and
// writes them by.
//
// Thread-safe (no state).

#include <vector>

#include "platform/core/afx_string.h"

namespace corvane::dialogs {

struct JDBCProperty {
    CString name;
    CString value;
    bool operator==(const JDBCProperty&) const = default;
};

// Splits the text at each ";"; a piece's name ends at its first ":" and the value is the rest.
// A piece without ":" gives an empty name and the piece as value, except the last piece, which
// is dropped.
std::vector<JDBCProperty> ParseJDBCProperties(const CString& text);

// Joins the pairs with a name as "name:value", ";" between them; pairs without a name are left
// out.
CString JoinJDBCProperties(const std::vector<JDBCProperty>& properties);

// Why the pair cannot be written so that it reads back the same: a name holding ":" or ";", or a
// value holding ";". Empty when it can (also for a pair without a name, which is left out).
CString JDBCPropertyProblem(const JDBCProperty& property);

}  // namespace corvane::dialogs
