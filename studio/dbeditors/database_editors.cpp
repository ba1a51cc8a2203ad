/*
 * Joins the database editors to the rest of the program at start-up. Naming the run-time classes
 * keeps them linked in, five action kinds are each mapped to the window class that edits them, and
 * the shell gets the function that makes the SQL action's pages. No window or page is created
 * here.
 */
#include "studio/dbeditors/database_editors.h"

#include "studio/dbeditors/direct_dbms_pages.h"
#include "studio/dbeditors/direct_dbms_window.h"
#include "studio/dbeditors/modify_action_windows.h"
#include "studio/dbeditors/search_action_page.h"
#include "studio/dbeditors/search_action_window.h"
#include "studio/dbeditors/search_joins_page.h"
#include "studio/dbeditors/selection_page.h"
#include "studio/dbeditors/sql_query_document.h"
#include "studio/dbeditors/sql_query_results.h"
#include "studio/dbeditors/sql_query_window.h"
#include "studio/editors/core/action_kind_registry.h"

namespace corvane::dbeditors {

void RegisterDatabaseEditors() {
    // Named here so that the linker keeps the classes the shell creates by name.
    (void)RUNTIME_CLASS(CSearchActionPage);
    (void)RUNTIME_CLASS(CSearchActionWindow);
    (void)RUNTIME_CLASS(CSelectionPage);
    (void)RUNTIME_CLASS(CSearchJoinsPage);
    (void)RUNTIME_CLASS(CSQLQueryDocument);
    (void)RUNTIME_CLASS(CSQLQueryWindow);
    (void)RUNTIME_CLASS(CSQLQueryResultsView);
    (void)RUNTIME_CLASS(CDeleteActionWindow);
    (void)RUNTIME_CLASS(CInsertActionWindow);
    (void)RUNTIME_CLASS(CUpdateActionWindow);
    (void)RUNTIME_CLASS(CCustomSQLActionWindow);
    // The editors of the kinds this library owns.
    namespace ed = corvane::editors;
    // The registry is given the run-time class, not an object, so registering needs no window and
    // can run before the application object starts.
    ed::RegisterActionEditorClass(ed::kActionSearch, RUNTIME_CLASS(CSearchActionWindow));
    ed::RegisterActionEditorClass(ed::kActionInsert, RUNTIME_CLASS(CInsertActionWindow));
    ed::RegisterActionEditorClass(ed::kActionUpdate, RUNTIME_CLASS(CUpdateActionWindow));
    ed::RegisterActionEditorClass(ed::kActionDelete, RUNTIME_CLASS(CDeleteActionWindow));
    ed::RegisterActionEditorClass(ed::kActionDirectDBMS, RUNTIME_CLASS(CCustomSQLActionWindow));
    // A plain assignment: a second call stores the same function again. The shell can then ask for
    // a page by kind without knowing the page classes.
    corvane::shell::EditorSheets().createSqlActionPage = CreateSqlActionPage;
}

}  // namespace corvane::dbeditors
