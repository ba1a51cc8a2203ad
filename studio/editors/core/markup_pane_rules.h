#pragma once
// The rules of the markup pane that need no window: the sizes its panes take when it is first
// laid out, and the column names it offers as snippets for the action it shows (the HTML page
// frame offers the same ones).
//
// Thread-safe (no state).

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/editors/core/editor_table.h"

class TInsertGroupSpecification;
class TSearchSpecification;

namespace corvane::editors {

// The pane template of the result-HTML view below the markup pane's tree.
constexpr int kResultHtmlPaneType = kActionResultHtml;

// The first layout: the upper row takes half the height and the tree a third of the width,
// neither below its minimum.
struct FirstPaneSizes {
    int rowIdeal = 0;
    int rowMinimum = 0;
    int columnIdeal = 0;
    int columnMinimum = 0;
};
constexpr int kFirstPaneMinimum = 100;
// FALSE while the pane has no width yet: the first layout waits for one.
BOOL FirstPaneSizesFor(int cx, int cy, FirstPaneSizes* pSizes);

// "table.column", or the column alone without a table.
CString ColumnSnippetName(const CString& table, const CString& column);

// The Search action's result columns, each without enclosing quotes.
void CollectSearchColumnSnippets(const TSearchSpecification& search, CStringList& names);

// The table the New Record Builder inserts into: owner "." table of its first insert column,
// the table alone without an owner; empty when it has no insert column.
CString InsertTableName(const TInsertGroupSpecification& builder);

// What a column whose name is a meta tag ("<@NAME>") gives.
enum class MetaTagColumns {
    kSkip,       // nothing: the HTML page frame leaves such columns out
    kInnerName,  // the name inside the brackets: the markup pane offers it
};
// One name per catalogue column (its table and column texts, in catalogue order), quotes
// stripped from both.
void CollectCatalogueColumnSnippets(const CStringArray& tables, const CStringArray& columns,
                                    MetaTagColumns metaTags, CStringList& names);

}  // namespace corvane::editors
