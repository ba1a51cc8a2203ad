#pragma once
// Fitting a Search action's names to the data source it runs on: its table names take the
// catalogue's qualified form (owner and quotes as the data source needs them), and its
// aggregate columns are rewritten with the table they count over.
//
// A selected column's field holds at most 127 characters. A rewritten expression that does not
// fit is refused rather than cut (a cut expression would be SQL of another meaning): the column
// keeps its old expression and the caller is told which one, so the user can be shown it.
//
// GUI thread only: the current data source's catalogue (shell core's
// GetCurrentDataSourceCatalog) is process-wide.

#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

class TSearchSpecification;

// One table of the current data source's catalogue with its columns, in catalogue order.
struct CatalogueTable {
    CString owner;
    CString name;
    struct Column {
        CString name;
        DWORD kind = 0;
    };
    std::vector<Column> columns;

    // "owner.name", or the name alone without owner.
    CString QualifiedName() const;
};

// Every table name of the action that the catalogue holds (compared by the part after its first
// full stop, case ignored, quotes ignored) becomes the catalogue table's qualified name, quoted
// where needed, and the action's column catalogue gains a reference for each of that table's
// columns it lacks. FALSE when the catalogue is empty and nothing was looked at.
BOOL QualifyTableNames(TSearchSpecification& specification,
                       const std::vector<CatalogueTable>& catalogue);

// The expression the aggregate column of expression and table becomes: FUNCTION(table.column)
// with the table as the current catalogue qualifies and quotes it ("COUNT DISTINCT" as
// COUNT(DISTINCT ...)). FALSE, leaving rewritten untouched, for an expression without a known
// aggregate function.
BOOL RequalifyAggregateExpression(const CString& expression, const CString& table,
                                  CString& rewritten);

// Rewrites every aggregate column of the action by RequalifyAggregateExpression. A rewritten
// expression too long for its field leaves that column as it was and is appended to refused (when
// given). The other columns are stored rewritten; FALSE when one was refused.
BOOL RequalifySearchColumns(TSearchSpecification& specification, CStringArray* refused);
