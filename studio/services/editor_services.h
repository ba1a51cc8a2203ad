#pragma once
// What the windows of the studio ask of the action editors and the workspace about an action or
// a data source. The libraries that own them fill the entries at start-up (and tests fill them
// with their own). An entry left empty means the service is not there.
//
// GUI thread only.

#include <functional>
#include <memory>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"

class CActionItem;
class CSnippetNew;
class CZeltaActionDocument;

namespace corvane::shell {

class CActionItemOperations;

struct EditorServices {
    // The action items of the actions windows; none means no item can be worked on.
    std::shared_ptr<CActionItemOperations> actionItems;
    // The action type (1 to 28) of an action item.
    std::function<int(const CActionItem*)> actionTypeOf;
    // The last rectangle of the editor frame of the action document's selected item (MDI-client
    // coordinates); FALSE when there is no selected item or its rectangle is empty.
    std::function<BOOL(CZeltaActionDocument*, CRect*)> selectedItemEditorRect;
    // The columns of a table of the current data source's catalogue (a possibly owner-qualified
    // name, case ignored): each column record's table and column name, in catalogue order;
    // FALSE when there is no current data source or it has no such table.
    std::function<BOOL(LPCSTR table, CStringArray* columnTables, CStringArray* columnNames)>
        currentDataSourceTableColumns;
    // Stores a text as a snippet's content and refreshes it in the snippet view.
    std::function<void(CSnippetNew*, LPCSTR text)> setSnippetText;
};

// The one set of editor services of the process.
EditorServices& Editors();

}  // namespace corvane::shell
