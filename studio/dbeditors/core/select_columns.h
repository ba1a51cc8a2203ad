#pragma once
// How a Search action's selected, ORDER BY, GROUP BY and HAVING columns are stored in its
// specification and what they are on the Select page. A stored column is two fixed-width texts:
// the column (for an aggregate, the function around the column, as in SUM(orders.amount)) and
// the table (possibly "owner.table"). On the page a column is a record with separate column,
// table, owner, kind and aggregate function.
//
// GUI thread only: the current data source's catalogue (shell core's
// GetCurrentDataSourceCatalog) is process-wide.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

class CColumnBaseInfo;
class TSearchSpecification;

namespace corvane::dbeditors {

// The aggregate labels; a function is one only when it equals a label exactly (case counts).
extern const char* const kAggregateMax;
extern const char* const kAggregateCount;
extern const char* const kAggregateNone;
extern const char* const kAggregateCountDistinct;
bool IsAggregateLabel(const CString& function);

// Fills the record's column, table, owner and function from a stored column: one pair of
// enclosing quotes goes from each text, the table text splits into owner and table at its first
// full stop, and an aggregate of a known label is taken apart (its argument losing the qualifiers
// it carries into table and owner when the table is empty). COUNT(DISTINCT t.c) gives
// "COUNT DISTINCT" on c of t; SUM(DISTINCT x) or UPPER(name) stay whole, without function. The
// kind is left as it is.
void DecodeStoredColumn(const CString& storedColumn, const CString& storedTable,
                        CColumnBaseInfo& record);

// A column as it is stored.
struct StoredColumn {
    CString column;
    CString table;
};

// The stored form of the record under the function (empty for none). Names of a column that
// has a table are quoted where SQL needs it. An aggregate keeps its table inside the
// parentheses and an empty table text; a table without owner takes the catalogue's owner there.
StoredColumn EncodeStoredColumn(const CColumnBaseInfo& record, const CString& function);

// The kind of a record that nothing else identifies: -1 for null, its own kind when set, -1 when
// it names a table; else '!SEP' for an empty column, '!VAR' for "<@...>", '!CST' otherwise.
DWORD ClassifyColumnRecord(const CColumnBaseInfo* record);

// Completes table, owner and kind of each column record of the list (other objects are
// skipped): from the first matching entry of the action's data dictionary, else from the
// current data source's catalogue; else the record loses its table and owner and is classified,
// a custom expression keeping them written before its text. Nothing without a specification.
void ResolveColumnTables(TSearchSpecification* specification, CObList& records);

// Turns an aggregate such as MAX(DISTINCT t.c) into the column c and, when table is empty, the
// table t (everything before the last full stop); with a table given, the qualifiers are
// dropped. An expression without a known function is left as it is. Enclosing quotes go from
// both texts once the function was known.
void StripAggregateFunction(CString& expression, CString& table);

}  // namespace corvane::dbeditors
