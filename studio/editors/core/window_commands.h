#pragma once
// The window-free rules of the actions window's commands: when each command is offered for
// what the tree has selected, the state of the result-page and Push items, the label of a
// Branch action's Go To Destination item, and where the window's context menu opens.
//
// Thread-safe (no state).

#include <optional>

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"
#include "studio/shell/core/command_ids.h"

namespace corvane::editors {

// The string the Go To Destination item's label starts with.
constexpr UINT IDS_GO_TO_DESTINATION = 64062;
constexpr char kGoToDestination[] = "Go To Destination ";

// What the tree has selected, as the enable rules see it.
struct TreeSelection {
    // Entries selected.
    int count = 0;
    // The action type of the single selected entry (kActionRoot for the file entry); 0 unless
    // exactly one entry is selected.
    int singleType = 0;
    // The window shows a class file.
    bool classFile = false;
    // A selected entry, or one inside a selected container, is a database action.
    bool databaseAction = false;
};

// Open: one entry, an action with an editor or page of its own (not Results, Group or Break),
// or the file entry of a class file.
bool CanOpenSelection(const TreeSelection& selection);
// SQL Query: one entry, a Search, Insert, Update, Delete or Direct DBMS action.
bool IsSingleDatabaseActionSelected(const TreeSelection& selection);
// Set Data Source: the owner allows a change and the selection holds a database action.
bool CanSetDataSource(const TreeSelection& selection, bool editAllowed);
// Rename of a workspace item: exactly one entry.
bool CanRenameWorkspaceItem(const TreeSelection& selection);

// The document's side of the result-page and Push items.
struct HtmlCommandState {
    bool hasDocument = false;
    bool classFile = false;
    // The current action's capabilities.
    bool resultsHtml = false;
    bool noResultsHtml = false;
    bool errorHtml = false;
    bool pushResults = false;
    // The current action has a specification, and its push flag.
    bool hasSpecification = false;
    bool pushFlag = false;
};

struct CommandUpdate {
    bool enabled = false;
    // Unset: the check mark is left as it is.
    std::optional<bool> checked;

    bool operator==(const CommandUpdate&) const = default;
};

// Results HTML, No Results HTML, Error HTML and Push; any other command is disabled.
CommandUpdate HtmlCommandUpdate(UINT commandId, const HtmlCommandState& state);

// Whether a Branch's target file is the window's own file: no target file, no document, or
// the target file byte for byte the document's path (never a document without a path).
bool IsBranchTargetLocal(LPCSTR lpszFullName, bool hasDocument, LPCSTR lpszDocumentPath);
// The item's label: the prefix alone without a target action; "(action)" after it for a
// local target, "(file:action)" for one in another file.
CString GoToDestinationLabel(LPCSTR lpszPrefix, LPCSTR lpszFullName, LPCSTR lpszActionName,
                             bool local);

// Where a context menu asked for at a screen point opens.
struct ContextMenuRequest {
    // (-1, -1) for the menu key.
    CPoint point{-1, -1};
    // The tree saw the right button go down over it since the last menu.
    bool rightClickMarked = false;
    // The window's client top-left corner in screen coordinates.
    CPoint clientOrigin{0, 0};
    // The label rectangle of the last selected entry in screen coordinates; empty when none is
    // selected or it is not shown.
    CRect lastSelectedLabel;
};
// The menu's point; none for a mouse request the tree did not mark.
std::optional<CPoint> ContextMenuPoint(const ContextMenuRequest& request);

}  // namespace corvane::editors
