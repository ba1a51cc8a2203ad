#pragma once
// The window-free rules of a Search action's Criteria page: turning the stored WHERE criteria
// into the page's rows and the rows back into stored criteria.
//
// The page's list is a CObList of CCriteriaInfo records it owns; these routines delete and make
// records in it as the page would. GUI thread only (the catalogue that quotes names is the
// data-source view's).

#include <memory>

#include "model/search_action.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/workspace/core/query_records.h"

namespace corvane::dbeditors {

// A text of a row that does not fit its stored field (over 127 characters). Nothing of that
// list was stored then; column names the row as the user sees it (table, a full stop and
// column, or the column alone) so the page can say which one to shorten.
struct StoreRefusal {
    bool refused = false;
    CString column;
    explicit operator bool() const { return refused; }
};

// The message that asks the user to shorten the refused column's text.
CString RefusedColumnMessage(const CString& column);

// A row as a refusal names it: table, a full stop and column, or the column alone.
CString RowShownName(const CColumnBaseInfo& row);

// A row for a stored WHERE criterion: the column without its enclosing quotes, owner and table
// split at the table text's first full stop (each unquoted), the six texts as stored (no
// defaults), the kind not yet known.
std::unique_ptr<CCriteriaInfo> MakeCriterion(const TCriteriaRec& record);

// Deletes the list's records and fills it with one row per stored WHERE criterion, in order: a
// reload never keeps rows of an earlier load. The page then resolves the rows' tables.
void LoadCriteria(const TSearchSpecification& specification, CObList& criteria);

// Deletes the rows without a column (separators) at the head of the list up to the first row
// with one, then those at its tail; separators between criteria stay. The page does this only in
// the save made while the editor closes, so such rows survive tab changes.
void TrimSeparatorRows(CObList& criteria);

// The stored form of the rows, in order: names quoted when the row has a table, an empty
// conjunction for the first row and after a separator, an empty value for "inul" and "nnul".
// On a refusal `out` holds what was made before it.
StoreRefusal WriteCriteria(const CObList& criteria, CCriteriaArray& out);

// The page's save: trims the separators first when the editor is closing, then replaces the
// specification's WHERE criteria (nothing without one). A refused text leaves the stored
// criteria as they were.
StoreRefusal SaveCriteria(CObList& criteria, bool editorClosing,
                          TSearchSpecification* specification);

}  // namespace corvane::dbeditors
