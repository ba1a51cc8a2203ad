#pragma once
// What a selection source (a workspace view, an actions window, an action editor) has selected,
// as the project items the properties window shows, and the freeing of the temporary ones.
//
// GUI thread only.

#include "platform/win32/win_defs.h"

class CActionItem;
class CActionsWindow;
class CPropertyDlgPage;
class CProjectItemList;
class CWnd;

namespace corvane::dialogs {

enum class SelectionKind {
    kNothing,      // the window is no source of that code
    kIfAny,        // shown only when the source has selected something
    kAlwaysShown,  // shown even when empty
};

SelectionKind CollectSelection(UINT code, CWnd* pSource, CProjectItemList& items);
// Frees what CollectSelection made for the same code and source; the list ends empty.
void FreeSelection(UINT code, CWnd* pSource, CProjectItemList& items);

// The actions window's selected entries as temporary items (the file entry as a temporary
// application-file item), else its current action; the caller deletes them.
void CollectActionsWindowItems(CActionsWindow& window, CProjectItemList& items);
// The tree's current action as a one-item list of a temporary item; nothing when there is none.
void CollectCurrentAction(CActionsWindow& window, CProjectItemList& items);
// The actions window behind a selection source: the window itself, the one whose tree holds an
// editor's action, or, without a source, the actions window of the active action document;
// null when there is none.
CActionsWindow* ActionsWindowOfSource(CWnd* pSource);
// Deletes every item of the list and empties it.
void DeleteItems(CProjectItemList& items);
// Loads the page with what the workspace view has selected, then frees it: the list ends empty.
// Nothing happens when the window is no workspace view.
void LoadWorkspaceSelection(CPropertyDlgPage& page, CWnd* pView, CProjectItemList& scratch);

}  // namespace corvane::dialogs
