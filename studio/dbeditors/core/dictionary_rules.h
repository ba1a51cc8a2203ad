#pragma once
// What a Search action's editor keeps in step with the columns the action uses when it saves:
// the table list, the data dictionary (table, column and kind of every column the joins, the
// selected columns and the criteria touch, kinds from the current data source's catalogue), and
// the check that every @COLUMN reference of the Results HTML names a selected column.
//
// They read the specification the pages have just written. GUI thread only (the catalogue is
// the data-source view's).

#include <vector>

#include "foundation/text.h"
#include "model/search_action.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

namespace corvane::dbeditors {

constexpr UINT IDS_COLUMN_REFERENCE_TAG = 4097;        // "<@COLUMN '%s'>"
constexpr UINT IDS_UNKNOWN_COLUMN_REFERENCES = 61321;  // the message's first line

// Replaces the specification's table list by the pages' table names, in order: an empty name is
// skipped, one the catalogue knows is written as the catalogue names it (owner, a full stop and
// table) and quoted where SQL needs it, any other as the page gave it. True when the last
// non-empty name was known to the catalogue: only then is the dictionary worth rebuilding (no
// catalogue loaded, or no table, leaves it as it was).
bool WriteTableList(const CStringList& names, TSearchSpecification& specification);

// Empties the data dictionary and adds the joins' two sides, the selected columns (an aggregate
// over a column counting as that column; a column of a table the catalogue does not know
// folded into one qualified name) and the WHERE criteria; an entry for the same table and column
// is replaced, not repeated.
void RebuildDataDictionary(TSearchSpecification& specification);

// The data dictionary of a Delete, Insert or Update action: emptied, then the columns of its
// stored WHERE criteria (withCriteria) and, when values are given, each value's column in
// valuesTable, every one with the catalogue's kind or none.
void RebuildTableActionDictionary(TSearchSpecification& specification, bool withCriteria,
                                  const CValueArray* values, const CString& valuesTable);

// The save's table and dictionary steps together.
void SaveTablesAndDictionary(const CStringList& names, TSearchSpecification& specification);

// One "<@COLUMN '...'>" tag per selected column, naming it as a Results HTML refers to it: a
// meta-tag column without its brackets, else table, a full stop and column (the column alone
// without table), its quotes written <@DQ> and <@SQ> so that they do not end the value.
std::vector<CString> CollectColumnReferences(const TSearchSpecification& specification);

// The values of the Results HTML's @COLUMN tags that name no selected column (case ignored), in
// text order, repeats included; a tag whose value cannot be read gives an empty name.
std::vector<CString> UnknownColumnReferences(const TSearchSpecification& specification,
                                             const CText& resultsHtml);
// The one message that names them: IDS_UNKNOWN_COLUMN_REFERENCES, then a line per name.
CString UnknownColumnReferencesMessage(const std::vector<CString>& names);

}  // namespace corvane::dbeditors
