// The actions window's commands, its context menu with a Branch's Go To Destination, and the
// text other programs drop on it. Most commands run on the tree; the window decides when and
// with what, and the rules of when live in the core (window_commands.h).

#include <string>

#include "model/jump_actions.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/menu.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/command_flags.h"
#include "studio/editors/core/window_commands.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/shell_menus.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;

namespace {

// The null result serves callers both as the "is this a Branch" test and as the access check. It
// covers a null item, an item of another type and a specification of an unexpected class, so a
// caller may pass whatever the tree returned without testing it first.
TBranchSpecification* BranchOf(CActionItem* pItem) {
    if (pItem == nullptr || pItem->GetType() != ed::kActionBranch)
        return nullptr;
    // The type number alone does not prove the class of the specification. The cast turns a
    // mismatch, or an item without a specification, into null instead of a bad pointer.
    return dynamic_cast<TBranchSpecification*>(pItem->GetSpecification());
}

// Hands the window's drop callbacks to the window.
class CActionsTextDropTarget : public COleDropTarget {
public:
    explicit CActionsTextDropTarget(CActionsWindow* pWindow) : m_pWindow(pWindow) {}
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* pData, DWORD dwKeyState, CPoint point) override {
        return m_pWindow->OnDragEnter(pData, dwKeyState, point);
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* pData, DWORD dwKeyState, CPoint point) override {
        return m_pWindow->OnDragOver(pData, dwKeyState, point);
    }
    void OnDragLeave(CWnd*) override { m_pWindow->OnDragLeave(); }
    BOOL OnDrop(CWnd*, COleDataObject* pData, DROPEFFECT dropEffect, CPoint point) override {
        return m_pWindow->OnDrop(pData, dropEffect, point);
    }

private:
    // Not owned. The window holds this target in m_pDropTarget, so the back pointer must not be
    // deleted here.
    CActionsWindow* m_pWindow;
};

}  // namespace

// --- What the tree has selected -------------------------------------------------------------

namespace {

// Takes a fresh snapshot of the tree for the update handlers, so no cached state has to be kept in
// step with the selection. Without a tree window only classFile is filled in and the rest keeps
// its defaults.
ed::TreeSelection SelectionOf(CActionsWindow& window) {
    CActionTreeCtrl& tree = window.GetTreeCtrl();
    ed::TreeSelection selection;
    selection.classFile = window.IsClassFileView() != FALSE;
    if (tree.GetSafeHwnd() == nullptr)
        return selection;
    selection.count = static_cast<int>(tree.GetSelectedCount());
    // The type is recorded for exactly one selected entry. With three selected, count is 3 and
    // singleType stays at its default, so a rule must look at count before it trusts the type.
    if (selection.count == 1) {
        HTREEITEM hEntry = tree.GetFirstSelectedItem();
        CActionItem* pItem = tree.ItemOf(hEntry);
        // The file's entry is recognised by its handle before its item is looked at, so it counts
        // as kActionRoot even if no item belongs to it. Another entry without an item gives 0.
        selection.singleType = hEntry == tree.GetFileEntry() ? ed::kActionRoot
                               : pItem != nullptr            ? pItem->GetType()
                                                             : 0;
    }
    selection.databaseAction = tree.HasDatabaseActionInSelection() != FALSE;
    return selection;
}

}  // namespace

// --- Commands -------------------------------------------------------------------------------

void CActionsWindow::OnOpen() {
    // A label being edited is committed by the tree itself before the editor opens.
    if (m_tree.GetSafeHwnd() != nullptr && m_tree.GetEditControl() != nullptr)
        m_tree.EndEditLabelNow(FALSE);
    // Read after the label edit has ended, so the editor opens for what is selected at that
    // moment.
    CActionItem* pItem = m_tree.GetSelectedActionItem();
    // Only a class file's entry opens something of its own.
    if (pItem != nullptr && (pItem->GetType() != ed::kActionRoot || IsClassFileView()))
        OpenItemEditor(pItem);
}

void CActionsWindow::OnUpdateOpen(CCmdUI* pCmdUI) {
    pCmdUI->Enable(ed::CanOpenSelection(SelectionOf(*this)) ? TRUE : FALSE);
}

void CActionsWindow::OnSqlQuery() {
    corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices();
    if (pApp == nullptr)
        return;
    // The tool is opened before the item is handed over, and it opens even when no action is
    // selected; then nothing is passed to it.
    if (!pApp->HasQueryToolDocument())
        pApp->OpenQueryTool();
    if (CActionItem* pItem = m_tree.GetSelectedActionItem())
        pApp->PassToQueryTool(pItem);
}

void CActionsWindow::OnUpdateSqlQuery(CCmdUI* pCmdUI) {
    pCmdUI->Enable(ed::IsSingleDatabaseActionSelected(SelectionOf(*this)) ? TRUE : FALSE);
}

void CActionsWindow::OnUpdateRenameWorkspaceItem(CCmdUI* pCmdUI) {
    pCmdUI->Enable(ed::CanRenameWorkspaceItem(SelectionOf(*this)) ? TRUE : FALSE);
}

void CActionsWindow::OnSetDataSource() {
    // The change is announced only when the tree reports one, so a call that altered nothing does
    // not mark the actions as changed.
    if (m_tree.SetDataSourceForSelection())
        NotifyActionsChanged(TRUE);
}

void CActionsWindow::OnUpdateSetDataSource(CCmdUI* pCmdUI) {
    const ed::TreeSelection selection = SelectionOf(*this);
    // The owner is asked only when there is something to change.
    pCmdUI->Enable(selection.databaseAction && ed::CanSetDataSource(selection, RequestEdit(TRUE))
                       ? TRUE
                       : FALSE);
}

// Forwards to the virtual OnHtmlCommand, so a derived window changes the behaviour by overriding
// that and needs no message map entry of its own. The update handler below works the same way.
void CActionsWindow::OnHtmlCommandRange(UINT nID) {
    OnHtmlCommand(nID);
}

void CActionsWindow::OnUpdateHtmlCommandRange(CCmdUI* pCmdUI) {
    OnUpdateHtmlCommand(pCmdUI);
}

void CActionsWindow::OnUpdateHtmlCommand(CCmdUI* pCmdUI) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    ed::HtmlCommandState state;
    state.hasDocument = pDocument != nullptr;
    state.classFile = IsClassFileView() != FALSE;
    if (pDocument != nullptr) {
        state.resultsHtml = pDocument->CanEditResultsHtml() != FALSE;
        state.noResultsHtml = pDocument->CanEditNoResultsHtml() != FALSE;
        state.errorHtml = pDocument->CanEditErrorHtml() != FALSE;
        state.pushResults = pDocument->CanPushResults() != FALSE;
        // The push flag comes from the document's current action, not from the tree's selection.
        // Either the action or its specification may be null; both cases leave pushFlag false.
        CActionItem* pCurrent = pDocument->GetSelectedAction();
        TQuerySpecification* spec = pCurrent != nullptr ? pCurrent->GetSpecification() : nullptr;
        state.hasSpecification = spec != nullptr;
        state.pushFlag = spec != nullptr && spec->GetPushResults();
    }
    const ed::CommandUpdate update = ed::HtmlCommandUpdate(pCmdUI->m_nID, state);
    pCmdUI->Enable(update.enabled ? TRUE : FALSE);
    // The check mark is touched only for commands that have one; an empty value means the command
    // is just enabled or disabled.
    if (update.checked.has_value())
        pCmdUI->SetCheck(*update.checked ? 1 : 0);
}

void CActionsWindow::OnHtmlCommand(UINT nID) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    if (pDocument == nullptr)
        return;
    switch (nID) {
        case ID_ACTION_RESULTS_HTML:
            pDocument->EditResultsHtml();
            break;
        case ID_ACTION_ERROR_HTML:
            pDocument->EditErrorHtml();
            break;
        case ID_ACTION_NO_RESULTS_HTML:
            pDocument->EditNoResultsHtml();
            break;
        case ID_ACTION_PUSH:
            pDocument->TogglePushResults();
            break;
        default:
            // Returns instead of breaking, so an ID not handled here does not reach the redraw
            // below.
            return;
    }
    // The caret entry is drawn again so that it reflects the action after the command. A missing
    // tree window and a missing caret both end up as null and skip this.
    if (HTREEITEM hCaret = m_tree.GetSafeHwnd() != nullptr ? m_tree.GetFocusedItem() : nullptr)
        m_tree.RedrawItem(hCaret);
}

void CActionsWindow::OnGroupActions() {
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.GroupSelection();
}

void CActionsWindow::OnUpdateGroupActions(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_tree.GetSafeHwnd() != nullptr && !m_tree.IsRootOrNothingSelected() ? TRUE
                                                                                        : FALSE);
}

void CActionsWindow::OnUngroupActions() {
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.UngroupSelection();
}

void CActionsWindow::OnUpdateUngroupActions(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_tree.GetSafeHwnd() != nullptr && m_tree.IsSingleGroupSelected() ? TRUE
                                                                                     : FALSE);
}

// --- Go To Destination ----------------------------------------------------------------------

CString CActionsWindow::GetBranchActionName(CActionItem* pItem) {
    TBranchSpecification* branch = BranchOf(pItem);
    // Empty both for an item that is no Branch and for a Branch that names no action.
    return branch != nullptr ? ToCString(branch->GetActionName()) : CString();
}

CString CActionsWindow::GetBranchFullName(CActionItem* pItem) {
    TBranchSpecification* branch = BranchOf(pItem);
    if (branch == nullptr)
        return CString();
    // Taken from the action as it is now, so a target the editor just changed counts.
    CZeltaActionDocument* pDocument = GetActionDocument();
    return ed::CompleteBranchTarget(ToCString(branch->GetFullName()),
                                    ToCString(branch->GetDocumentName()),
                                    pDocument != nullptr ? pDocument->GetPathName() : CString());
}

// The action name is left unnamed because it has no say in the answer: two targets in the same
// file with different actions give the same result.
BOOL CActionsWindow::IsBranchTargetLocal(LPCSTR lpszFullName, LPCSTR) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    return ed::IsBranchTargetLocal(
               lpszFullName, pDocument != nullptr,
               pDocument != nullptr ? pDocument->GetPathName().GetString() : nullptr)
               ? TRUE
               : FALSE;
}

void CActionsWindow::SelectActionByName(LPCSTR lpszName) {
    if (m_pItemList == nullptr || lpszName == nullptr || m_tree.GetSafeHwnd() == nullptr)
        return;
    CActionItem* pFound = nullptr;
    // Goes through the list in its own order and stops at the first match, so of items named A, B,
    // B the second is taken. GetNext moves pos on, which is why the loop has no step of its own.
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr && pFound == nullptr;) {
        auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
        if (std::string(pItem->GetName().GetString()) == lpszName)
            pFound = pItem;
    }
    if (pFound == nullptr)
        return;
    m_tree.ClearSelection(nullptr, TRUE);
    // An item keeps its tree entries by number, and the pane asks for 2 where other windows ask
    // for 1. A tree handle means something only in the tree that made it, so the number must fit
    // this window.
    HTREEITEM hEntry = pFound->GetTreeEntry(m_bPane ? 2 : 1);
    if (hEntry == nullptr)
        return;
    m_tree.SelectSetFirstVisible(hEntry);
    // The entry becomes caret and anchor as well as the sole selection, so later keyboard moves
    // and range selections start from it.
    m_tree.SelectItem(
        hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR | TVXSEL_NOTIFY);
}

void CActionsWindow::OnGoToDestination() {
    CActionItem* pItem = m_tree.GetSelectedActionItem();
    if (BranchOf(pItem) == nullptr)
        return;
    // Both names are copied before another file is opened, so nothing after this point depends on
    // the item.
    const CString actionName = GetBranchActionName(pItem);
    const CString fullName = GetBranchFullName(pItem);
    if (IsBranchTargetLocal(fullName, actionName)) {
        SelectActionByName(actionName);
        return;
    }
    corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices();
    // A file that cannot be opened is reported by the opening itself.
    auto* pDocument = dynamic_cast<CZeltaActionDocument*>(
        pApp != nullptr ? pApp->OpenDocumentFile(fullName) : nullptr);
    if (pDocument == nullptr)
        return;
    corvane::shell::CActionTreeWindow* pTarget = pDocument->GetActionsWindow();
    if (pTarget == nullptr)
        pTarget = pDocument->FindActionsWindow();
    // Only a CActionsWindow can select by name, so another implementation of the tree window
    // interface is passed over.
    if (auto* pWindow = dynamic_cast<CActionsWindow*>(pTarget))
        pWindow->SelectActionByName(actionName);
}

void CActionsWindow::OnUpdateGoToDestination(CCmdUI* pCmdUI) {
    CActionItem* pItem = m_tree.GetSafeHwnd() != nullptr ? m_tree.GetSelectedActionItem() : nullptr;
    // A Branch that names a file but no action stays disabled, since there would be nothing to
    // select at the destination.
    pCmdUI->Enable(BranchOf(pItem) != nullptr && !GetBranchActionName(pItem).IsEmpty() ? TRUE
                                                                                       : FALSE);
}

// --- Context menus --------------------------------------------------------------------------

void CActionsWindow::ShowContextMenu(int x, int y) {
    CMenu menu;
    // The menu object must stay in scope until TrackPopupMenu returns, because a CMenu destroys
    // its menu when it goes away.
    CMenu* pPopup = LoadContextMenu(kContextMenuApplicationFile, &menu);
    if (pPopup == nullptr)
        return;
    CZeltaActionDocument* pDocument = GetActionDocument();
    pPopup->CheckMenuItem(
        ID_ACTION_DEBUG_FILE,
        MF_BYCOMMAND |
            (pDocument != nullptr && pDocument->IsDebugFile() ? MF_CHECKED : MF_UNCHECKED));
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, GetParent());
}

void CActionsWindow::OnContextMenu(CWnd*, CPoint point) {
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    // Focus comes first because AnnounceSelection further down tells the other windows about the
    // selection only while the tree has it.
    m_tree.SetFocus();
    ed::ContextMenuRequest request;
    request.point = point;
    request.rightClickMarked = m_tree.IsRightClickMarked() != FALSE;
    CPoint origin(0, 0);
    ClientToScreen(&origin);
    request.clientOrigin = origin;
    HTREEITEM hLast = nullptr;
    // Leaves the last selected entry in hLast, or null when nothing is selected; the label
    // rectangle is then not set in the request.
    for (HTREEITEM hEntry = m_tree.GetFirstSelectedItem(); hEntry != nullptr;
         hEntry = m_tree.GetNextSelectedItem(hEntry))
        hLast = hEntry;
    CRect label;
    if (hLast != nullptr && m_tree.GetItemRect(hLast, TVXIR_LABEL, &label)) {
        // The rectangle is in the tree's client coordinates, so the tree has to convert it, not
        // this window. The request holds screen coordinates throughout.
        m_tree.ClientToScreen(&label);
        request.lastSelectedLabel = label;
    }
    const std::optional<CPoint> at = ed::ContextMenuPoint(request);
    if (!at.has_value())
        return;
    // Stored before the menu opens, because the new-action commands chosen from it read this
    // point.
    m_contextPoint = *at;
    m_tree.ClearRightClickMark();
    AnnounceSelection();

    CMenu menu;
    CMenu* pPopup = LoadContextMenu(kContextMenuApplicationFile, &menu);
    if (pPopup == nullptr)
        return;
    CActionItem* pItem = m_tree.GetSelectedActionItem();
    if (BranchOf(pItem) != nullptr) {
        // An open editor may hold a target not yet written into the action.
        if (CActionWindow* pEditor = pItem->GetFrameEditor())
            pEditor->SaveAction();
        const CString actionName = GetBranchActionName(pItem);
        const CString fullName = GetBranchFullName(pItem);
        // The label uses the same local test as OnGoToDestination, so the text and the command
        // agree on whether the target is in this file.
        const CString label =
            ed::GoToDestinationLabel(ed::kGoToDestination, fullName, actionName,
                                     IsBranchTargetLocal(fullName, actionName) != FALSE);
        // Positions count from zero and the order matters: a menu of A, B, C becomes A, separator,
        // Go To, B, C.
        pPopup->InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR);
        pPopup->InsertMenu(2, MF_BYPOSITION | MF_STRING, ID_ACTIONS_GO_TO_DESTINATION, label);
    }
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, m_contextPoint.x, m_contextPoint.y,
                           GetTopLevelParent());
}

// --- Text dropped from other programs -------------------------------------------------------

void CActionsWindow::RegisterTextDropTarget() {
    // Registers at most once. A failed registration drops the object again, so a later call can
    // try anew.
    if (m_pDropTarget != nullptr)
        return;
    m_pDropTarget = std::make_unique<CActionsTextDropTarget>(this);
    if (!m_pDropTarget->Register(this))
        m_pDropTarget.reset();
}

DROPEFFECT CActionsWindow::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState,
                                       CPoint point) {
    return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CActionsWindow::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
    if (pDataObject == nullptr || !pDataObject->IsDataAvailable(CF_TEXT))
        return DROPEFFECT_NONE;
    if (m_tree.GetSafeHwnd() != nullptr) {
        // The point arrives in this window's client coordinates and goes to the tree's by way of
        // the screen. With this client area at (100,80) and the tree's at (110,100), (30,50)
        // becomes (130,130) and then (20,30).
        ClientToScreen(&point);
        m_tree.ScreenToClient(&point);
        if (HTREEITEM hEntry = m_tree.HitTest(point, nullptr))
            m_tree.SelectDropTarget(hEntry);
    }
    return (dwKeyState & MK_CONTROL) != 0 ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

void CActionsWindow::OnDragLeave() {
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.SelectDropTarget(nullptr);
}

BOOL CActionsWindow::OnDrop(COleDataObject*, DROPEFFECT, CPoint) {
    if (m_tree.GetSafeHwnd() == nullptr)
        return FALSE;
    HTREEITEM hCaret = m_tree.GetFocusedItem();
    // Must be read before the highlight is removed below, or the message would have no target to
    // name.
    HTREEITEM hTarget = m_tree.GetDropHilightItem();
    CString message;
    // Missing entries are shown as empty quotes. With the caret on Search and the highlight on
    // Results the text reads "Search"  DROPPED ON  "Results"; the dropped data itself is not read.
    message.Format("\"%s\"  DROPPED ON  \"%s\"",
                   hCaret != nullptr ? m_tree.GetItemText(hCaret).GetString() : "",
                   hTarget != nullptr ? m_tree.GetItemText(hTarget).GetString() : "");
    // Removed before the message box, which would otherwise leave the highlight standing until the
    // user closes it.
    m_tree.SelectDropTarget(nullptr);
    AfxMessageBox(message, MB_OK);
    // Nothing goes into the file.
    return FALSE;
}
