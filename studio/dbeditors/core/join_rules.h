#pragma once
// The window-free rules of a Search action's Joins page: the joins between the stored records
// and the page's rows, and the bookkeeping of which tables of the query take part in a join
// (the joined tables), which are still to get one (the pending tables), and which the close
// warning names.
//
// Rows are CJoinInfo records in a CObList the page owns; table lists are CStringLists compared
// without regard to case. The current data source's catalogue is the one the data-source view
// installs (sql_names.h). GUI thread only.

#include <functional>
#include <memory>
#include <vector>

#include "model/search_action.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"
#include "studio/dbeditors/core/criteria_rules.h"
#include "studio/workspace/core/query_records.h"

class TDSInfoClipboard;

namespace corvane::dbeditors {

// The message of a dropped table that the current catalogue does not know.
constexpr UINT IDS_JOIN_TABLE_NOT_FOUND = 61338;

// A row for a stored join: the four names without their enclosing quotes, a table without
// owner taking the owner the catalogue records for the join's column, the stored operator, the
// flag cleared.
std::unique_ptr<CJoinInfo> MakeJoin(const TJoinCriteriaRec& record);
// Deletes the rows and fills them with the stored joins, in order (a reload keeps nothing).
void LoadJoins(const TSearchSpecification& specification, CObList& joins);

// The stored form of the rows: names quoted as SQL needs them, the flag as "true" or "false",
// the self-join flag set when both sides name one table (case ignored). On a refusal `out`
// holds what was made before it.
StoreRefusal WriteJoins(const CObList& joins, CJoinCriteriaArray& out);
// Replaces the specification's joins (nothing without one); a refused text leaves them as
// stored.
StoreRefusal SaveJoins(const CObList& joins, TSearchSpecification* specification);

// Appends every join's first and second table that the list lacks, in row order.
void CollectJoinTables(const CObList& joins, CStringList& tables);
// True when some join has the table on either side.
bool IsTableJoined(const CObList& joins, const CString& table);
// After a load: the tables of the joins; without joins, the specification's first table when
// the catalogue knows it (by its qualified name), since the first table of a query needs none.
void RebuildJoinedTables(const CObList& joins, const TSearchSpecification* specification,
                         CStringList& joined);
// After the Select or Criteria page changed: a joined table that neither page uses any more
// and no join names leaves the list, so a later drop of it counts as a new table again.
void UpdateJoinedTables(const CStringList& usedTables, const CObList& joins, CStringList& joined);
// With nothing selected, no criterion and no join, the joined tables are forgotten and the
// answer is true (the editor then re-applies the action's own data source).
bool ClearIfNothingToJoin(bool noSelectedColumns, bool noCriteria, const CObList& joins,
                          CStringList& joined);
// The tables the close warning names: for two or more used tables, those no join names, in
// the order given.
std::vector<CString> TablesWithoutJoin(const CStringList& usedTables, const CObList& joins);

// The join prompt's answers: define a join now, later (the table counts as joined), or take
// the table out of the drop.
enum class JoinPromptAnswer { kDefine, kLater, kCancel };
using JoinPrompt = std::function<JoinPromptAnswer(const CString& table)>;

struct DroppedTablesResult {
    bool anyTableLeft = false;  // the drop goes on with the clipboard's remaining tables
    // Tables refused because the catalogue does not know them, each to be reported with
    // UnknownJoinTableMessage; their entries left the clipboard.
    std::vector<CString> unknownTables;
};
// The Joins page's view of catalogue columns dropped on the editor. Entries are visited from
// the last to the first: the query's first table needs no join; a table already joined passes;
// an unknown one is refused; for the first new table the prompt is asked once and its answer
// serves the rest of the drop (Later: joined; Define, or any table after a Cancel: pending;
// Cancel takes that entry out). `pending` is emptied first.
DroppedTablesResult AddDroppedTables(TDSInfoClipboard& clipboard, const CObList& joins,
                                     CStringList& joined, CStringList& pending,
                                     const JoinPrompt& prompt);
// The rows proposed after a drop: each pending table joined to the first joined table, columns
// left for the user, the equal operator. The caller owns them.
std::vector<std::unique_ptr<CJoinInfo>> ProposePendingJoins(const CStringList& pending,
                                                            const CStringList& joined);

// The text of IDS_JOIN_TABLE_NOT_FOUND for the table.
CString UnknownJoinTableMessage(const CString& table);

}  // namespace corvane::dbeditors
