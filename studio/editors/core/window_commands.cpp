/*
 * Decides command states, labels and menu positions purely from the values passed in, so a caller
 * must gather the tree, document and mouse state first. The selection rules answer yes or no,
 * HtmlCommandUpdate starts from a disabled state and enables what the document allows, and the
 * answer of IsBranchTargetLocal suits the local argument of GoToDestinationLabel.
 */
#include "studio/editors/core/window_commands.h"

#include <cstring>

#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/command_flags.h"

namespace corvane::editors {

bool CanOpenSelection(const TreeSelection& selection) {
    if (selection.count != 1)
        return false;
    switch (selection.singleType) {
        case 0:
        case kActionResults:
        case kActionGroup:
        case kActionBreak:
            return false;
        case kActionRoot:
            return selection.classFile;
        // Action types not listed above can be opened, so a new type without an editor needs its
        // own case.
        default:
            return true;
    }
}

bool IsSingleDatabaseActionSelected(const TreeSelection& selection) {
    return selection.count == 1 && DataSourceUseOf(selection.singleType) == DataSourceUse::kStatement;
}

bool CanSetDataSource(const TreeSelection& selection, bool editAllowed) {
    return editAllowed && selection.databaseAction;
}

bool CanRenameWorkspaceItem(const TreeSelection& selection) {
    return selection.count == 1;
}

CommandUpdate HtmlCommandUpdate(UINT commandId, const HtmlCommandState& state) {
    CommandUpdate update;
    if (!state.hasDocument)
        return update;
    switch (commandId) {
        case ID_ACTION_RESULTS_HTML:
            update.enabled = state.resultsHtml;
            break;
        case ID_ACTION_ERROR_HTML:
            update.enabled = state.errorHtml;
            break;
        case ID_ACTION_NO_RESULTS_HTML:
            update.enabled = state.noResultsHtml;
            break;
        case ID_ACTION_PUSH:
            // A class-file action is never pushed.
            if (state.classFile)
                break;
            update.enabled = state.pushResults;
            // Without a specification there is no flag to show, so checked stays unset. The mark
            // does not depend on enabled: a disabled item can still be checked.
            if (state.hasSpecification)
                update.checked = state.pushFlag;
            break;
        default:
            break;
    }
    return update;
}

bool IsBranchTargetLocal(LPCSTR lpszFullName, bool hasDocument, LPCSTR lpszDocumentPath) {
    if (lpszFullName == nullptr || *lpszFullName == '\0' || !hasDocument)
        return true;
    if (lpszDocumentPath == nullptr || *lpszDocumentPath == '\0')
        return false;
    // The comparison is case-sensitive, so two spellings of one path that differ in case count as
    // different files.
    return std::strcmp(lpszFullName, lpszDocumentPath) == 0;
}

// With the prefix "Go To Destination " and action Query1, a local target gives "Go To Destination
// (Query1)" and one in file b gives "Go To Destination (b:Query1)".
CString GoToDestinationLabel(LPCSTR lpszPrefix, LPCSTR lpszFullName, LPCSTR lpszActionName,
                             bool local) {
    CString label(lpszPrefix != nullptr ? lpszPrefix : "");
    if (lpszActionName == nullptr || *lpszActionName == '\0')
        return label;
    label += "(";
    if (!local) {
        label += lpszFullName != nullptr ? lpszFullName : "";
        label += ":";
    }
    label += lpszActionName;
    label += ")";
    return label;
}

std::optional<CPoint> ContextMenuPoint(const ContextMenuRequest& request) {
    // Both coordinates must be -1 to mean the keyboard; a point such as (-1, 200) is a mouse
    // position and needs the mark.
    if (request.point.x != -1 || request.point.y != -1) {
        if (!request.rightClickMarked)
            return std::nullopt;
        return request.point;
    }
    if (!request.lastSelectedLabel.IsRectEmpty())
        return request.lastSelectedLabel.CenterPoint();
    // With no visible label the menu opens just inside the client area: an origin of (200, 100)
    // gives (205, 105).
    return CPoint(request.clientOrigin.x + 5, request.clientOrigin.y + 5);
}

}  // namespace corvane::editors
