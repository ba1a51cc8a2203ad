#pragma once
// The window-free rules of the Delete, Insert and Update editors: which table they show, how the
// stored criteria and column values become the grids' rows and go back, the table list and data
// dictionary kept in step on each save, and where the editors put their grids and columns.
//
// Row lists are CObLists of CCriteriaInfo or CValueInfo records the editor owns; these routines
// delete and make records in them as the editor would. GUI thread only (the catalogue that
// quotes names is the data-source view's).

#include <functional>
#include <vector>

#include "model/modify_actions.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "studio/dbeditors/core/criteria_rules.h"
#include "studio/workspace/core/query_records.h"

namespace corvane::dbeditors {

// The table an editor shows: the first name of the table list without its enclosing quotes,
// split at its first full stop; shown is that name, or the bare table when useBareName says so
// for it (the catalogue does not hold the table with its columns).
struct ActionTable {
    CString shown;
    CString owner;
    CString table;
};
ActionTable ShowActionTable(const TSearchSpecification& specification,
                            const std::function<bool(const CString&)>& useBareName);

// Deletes the list's records and makes one per stored criterion: the stored texts, an empty
// conjunction shown as "and ", the owner that of the action's table.
void LoadTableCriteria(const TSearchSpecification& specification, const ActionTable& table,
                       CObList& criteria);

// Deletes the list's records and makes one per stored value: its column without enclosing
// quotes in the action's table, its value, quote, null value and include-if-empty texts as
// stored, so that a value saved again means what it meant.
void LoadTableValues(const TInsertSpecification& specification, const ActionTable& table,
                     CObList& values);

// The owner-qualified table of the first row that names one, or empty.
CString RowsTableName(const CObList& rows);

// The stored form of the value rows, in order: the column quoted for SQL when the row has a
// table, the row's four texts. On a refusal `out` holds what was made before it.
StoreRefusal WriteValues(const CObList& values, CValueArray& out);

// The stored criteria of the rows between the first and the last row with a column (the rows
// outside stay in the list); otherwise as the Search's WHERE criteria (WriteCriteria).
StoreRefusal WriteTableCriteria(const CObList& criteria, CCriteriaArray& out);

// Replaces the table list by the rows' table when that is empty (the list empties) or known to
// the catalogue (written as the catalogue names it, quoted for SQL); leaves a table the
// catalogue does not know as stored. True when the table was known.
bool WriteActionTable(const CString& rowsTable, TSearchSpecification& specification);

// A save of the editor: the table, the criteria (Delete, Update: `criteria` given), the values
// (Insert, Update: `values` given) and, when the table was known, the data dictionary. A text
// too long for its field stores nothing at all. When the editor is closing, rows without a
// column at the head and the tail of the criteria are deleted from the list.
StoreRefusal SaveTableAction(TDeleteSpecification& specification, CObList* criteria,
                             CObList* values, bool editorClosing);

// ---- Layout -------------------------------------------------------------------------------

enum class TableGrid { kCriteria, kInsertValues, kUpdateValues };

// The minimum and opening frame sizes for the normal font (the editor base scales them).
struct TableEditorFrame {
    CSize minimum;
    CSize initial;
};
TableEditorFrame TableEditorFrameSizes(bool update);

// A grid's default column widths when the action item keeps none: the differences of the fixed
// column edges; with a large font the first edge is 11 and the last follows the client width
// (8/10 of it less 8/10 of the first edge, +1 for criteria, -1 for values), every width then
// scaled by 10/8. A criteria grid's Column and Value columns grow toward the rows' widest text,
// to three times their width at most.
std::vector<int> DefaultTableGridWidths(TableGrid grid, bool largeFont, int clientWidth,
                                        int widestColumnText, int widestValueText);

// The Insert grid's columns for its width: Column and Value 38 percent each, Quote Value the
// rest less 5 pixels.
std::vector<int> InsertValueColumnWidths(int gridWidth);

// Where the controls go in the client rectangle; label sizes as the controls have them.
struct TableEditorLayout {
    CRect label;       // 1237
    CRect table;       // 1233
    CRect firstGrid;   // the Delete and Insert grid, Update's criteria
    CRect midLabel;    // Update: 1285
    CRect lowLabel;    // Update: 1164
    CRect secondGrid;  // Update's values
};
TableEditorLayout LayOutTableEditor(const CRect& client, bool update, CSize label, int tableHeight,
                                    CSize midLabel, CSize lowLabel, bool largeFont);

}  // namespace corvane::dbeditors
