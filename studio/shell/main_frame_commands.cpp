// The main frame's command handlers and their enabling rules: editing commands sent to the
// window that has the focus, view toggles, the workspace's snippet, data-source and object
// commands, the palettes, the windows and the project.

#include <cstring>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/document.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/list_box.h"
#include "platform/afx/list_ctrl.h"
#include "platform/afx/rich_edit_view.h"
#include "platform/afx/view.h"
#include "platform/sec/sec_list_ctrl.h"
#include "platform/sec/sec_tree_ctrl.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/window_api.h"
#include "studio/controls/edits/edit_window.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/class_lookup.h"
#include "studio/services/command_targets.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/text_views.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/window_messages.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/toolbar_manager.h"

using corvane::controls::IsEditWindow;
using corvane::shell::Dialogs;
using corvane::shell::IsKindOfClass;

namespace {

// String resource id of the yes/no question that OnSnippetCommand asks before a delete;
// AfxMessageBox loads the text by this number, so the resource must keep the same id.
constexpr UINT kDeleteSnippetsQuestion = 2104;

// The focus window when it is an edit-control object of the class library that passes the test.
CWnd* EditFocus() {
    // Three tests must hold: a focus window exists, its C++ object is a CEdit, and IsEditWindow
    // accepts its handle. IsKindOf looks at the object, not at the window class, so an edit
    // control that has no permanent CEdit object comes back from GetFocus as a plain temporary
    // CWnd and gives nullptr here.
    CWnd* focus = CWnd::GetFocus();
    if (focus == nullptr || !focus->IsKindOf(RUNTIME_CLASS(CEdit)) || !IsEditWindow(focus->m_hWnd))
        return nullptr;
    return focus;
}

// ES_READONLY is a style bit of edit controls and may mean something else in another window class,
// so call this only on a window that EditFocus has returned.
bool IsWritable(CWnd* pWnd) {
    return (pWnd->GetStyle() & ES_READONLY) == 0;
}

// Reads the selection through the two pointers rather than from the return value, which packs both
// positions into 16 bits each and cannot describe longer text. A bare caret gives equal positions:
// 5 and 5 is no selection, 5 and 8 is three characters.
bool HasSelection(CWnd* pWnd) {
    DWORD start = 0;
    DWORD end = 0;
    pWnd->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start < end;
}

// Accepts null, so callers can pass GetFocus() directly and use the window once this has returned
// true.
bool IsListBox(CWnd* pWnd) {
    if (pWnd == nullptr)
        return false;
    if (pWnd->IsKindOf(RUNTIME_CLASS(CListBox)))
        return true;
    // A list box without a CListBox object is recognised by its window class name instead. The
    // buffer starts zeroed, so a failed GetClassName leaves an empty name that matches nothing,
    // and a longer name cut to 31 characters cannot equal "listbox" either.
    char name[32] = {};
    ::GetClassName(pWnd->m_hWnd, name, sizeof name);
    // Window class names are not case-sensitive, so "ListBox" is lowered to "listbox" before the
    // compare. The cast to unsigned char is needed because tolower is undefined for negative char
    // values.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::strcmp(name, "listbox") == 0;
}

// Fetches one of the workspace's views and casts it across to the command interface T. The result
// is null when there is no workspace, when it has no view of that kind, or when the view does not
// implement T, so a single null check in the caller covers all three.
template <typename T>
T* WorkspaceViewAs(CMainFrame* frame, int kind) {
    corvane::shell::CWorkspaceWindowBase* workspace = frame->GetWorkspaceWindow();
    return workspace != nullptr ? dynamic_cast<T*>(workspace->GetView(kind)) : nullptr;
}

}  // namespace

// --- Editing -----------------------------------------------------------------------------------

void CMainFrame::OnEditUndo() {
    // Undo, cut, copy and paste send the standard edit message to whatever window has the focus
    // and leave the choice to that window. The tests on the kind of window are made in the
    // matching update handlers, so the two sides have to be kept in step.
    if (CWnd* focus = CWnd::GetFocus())
        focus->SendMessage(EM_UNDO);
}

void CMainFrame::OnUpdateEditUndo(CCmdUI* pCmdUI) {
    CWnd* focus = CWnd::GetFocus();
    // The null test comes first in the expression and is carried in the flag, so focus is
    // dereferenced on the next line only when it is a CEdit.
    const bool edit = focus != nullptr && focus->IsKindOf(RUNTIME_CLASS(CEdit));
    pCmdUI->Enable(edit && focus->SendMessage(EM_CANUNDO) != 0);
}

void CMainFrame::OnEditCut() {
    if (CWnd* focus = CWnd::GetFocus())
        focus->SendMessage(WM_CUT);
}

void CMainFrame::OnUpdateEditCut(CCmdUI* pCmdUI) {
    CWnd* edit = EditFocus();
    // Cutting changes the text, so it needs a writable edit as well as a selection; copying,
    // below, needs only the selection.
    pCmdUI->Enable(edit != nullptr && IsWritable(edit) && HasSelection(edit));
}

void CMainFrame::OnEditCopy() {
    if (CWnd* focus = CWnd::GetFocus())
        focus->SendMessage(WM_COPY);
}

void CMainFrame::OnUpdateEditCopy(CCmdUI* pCmdUI) {
    CWnd* edit = EditFocus();
    pCmdUI->Enable(edit != nullptr && HasSelection(edit));
}

void CMainFrame::OnEditPaste() {
    if (CWnd* focus = CWnd::GetFocus())
        focus->SendMessage(WM_PASTE);
}

void CMainFrame::OnUpdateEditPaste(CCmdUI* pCmdUI) {
    CWnd* edit = EditFocus();
    // Paste needs no selection, since text can go in at the caret. CF_TEXT is also reported when
    // the clipboard holds Unicode text, because Windows converts between the text formats on
    // demand.
    pCmdUI->Enable(edit != nullptr && IsWritable(edit) && ::IsClipboardFormatAvailable(CF_TEXT));
}

// Each kind of focus window takes the deletion in its own form, so the branches run from the known
// control classes to a general fallback. OnUpdateEditDelete decides by similar branches whether
// the command is available; a new kind of control needs an entry in both.
void CMainFrame::OnEditDelete() {
    CWnd* focus = CWnd::GetFocus();
    if (focus == nullptr)
        return;
    if (focus->IsKindOf(RUNTIME_CLASS(CEdit))) {
        // A Delete key press removes the selection or, when there is none, the character after the
        // caret. WM_CLEAR would do nothing without a selection, yet the update handler enables the
        // command for any writable edit that holds text.
        if (IsEditWindow(focus->m_hWnd))
            focus->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    } else if (focus->IsKindOf(RUNTIME_CLASS(SECTreeCtrl))) {
        // A tree does not delete its own items here: the command goes to its parent, the same
        // window whose CanDeleteSelection the update handler asks.
        if (CWnd* parent = focus->GetParent())
            parent->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    } else if (focus->IsKindOf(RUNTIME_CLASS(CListCtrl))) {
        focus->SendMessage(WM_GRIDLIST_DELETE);
    } else {
        // Any other window, list boxes included, gets the clear command itself and may handle it
        // or ignore it.
        focus->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    }
}

// Walks through the kinds of window that can delete something. A test that succeeds sets the state
// and returns; one that fails falls through to the next, and the last line disables the command
// when nothing has matched.
void CMainFrame::OnUpdateEditDelete(CCmdUI* pCmdUI) {
    CWnd* focus = CWnd::GetFocus();
    if (focus == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    if (CWnd* edit = EditFocus()) {
        // Text length is tested rather than a selection, because the Delete key also works at a
        // bare caret.
        if (IsWritable(edit) && edit->GetWindowTextLength() > 0) {
            pCmdUI->Enable(TRUE);
            return;
        }
    }
    if (auto* tree = DYNAMIC_DOWNCAST(SECTreeCtrl, focus)) {
        if (tree->GetSelectedItem() != nullptr) {
            CWnd* parent = focus->GetParent();
            auto* deletable = dynamic_cast<corvane::shell::CDeletableSelection*>(parent);
            // The tree's own selection is not enough: its parent must be a CWorkspaceView and must
            // agree that the selected item can be deleted. With an item selected this answer is
            // final, so the later tests cannot enable the command again.
            pCmdUI->Enable(::IsWindow(focus->m_hWnd) && IsKindOfClass(parent, "CWorkspaceView") &&
                           deletable != nullptr && deletable->CanDeleteSelection());
            return;
        }
    }
    if (auto* list = DYNAMIC_DOWNCAST(SECListCtrl, focus)) {
        if (list->GetSelectedCount() > 0) {
            pCmdUI->Enable(TRUE);
            return;
        }
    }
    // Must stay ahead of the general CListCtrl test, which enables on any selected row. Here the
    // grid can refuse through CanDeleteRows, and the return keeps that refusal from being
    // overruled further down.
    if (IsKindOfClass(focus, "CGridListCtrl") && focus->SendMessage(LVM_GETSELECTEDCOUNT) > 0) {
        auto* grid = dynamic_cast<corvane::shell::CGridRowsDeletable*>(focus);
        pCmdUI->Enable(grid != nullptr && grid->CanDeleteRows());
        return;
    }
    if (auto* list = DYNAMIC_DOWNCAST(CListCtrl, focus)) {
        if (list->GetSelectedCount() > 0) {
            pCmdUI->Enable(TRUE);
            return;
        }
    }
    if (IsListBox(focus)) {
        // LB_GETCURSEL gives LB_ERR, which is -1, when a single-selection list has nothing
        // selected, hence the comparison with zero.
        pCmdUI->Enable(focus->SendMessage(LB_GETCOUNT) > 0 &&
                       static_cast<int>(focus->SendMessage(LB_GETCURSEL)) >= 0);
        return;
    }
    pCmdUI->Enable(FALSE);
}

void CMainFrame::OnEditSelectAll() {
    CWnd* focus = CWnd::GetFocus();
    if (focus == nullptr)
        return;
    // Only the handle is tested, not the C++ class, so this branch also reaches edit controls that
    // have no CEdit object and that EditFocus would turn down.
    if (IsEditWindow(focus->m_hWnd)) {
        // For EM_SETSEL the range 0 to -1 means the whole text. The message does not scroll by
        // itself, so the caret is brought into view separately.
        focus->SendMessage(EM_SETSEL, 0, -1);
        focus->SendMessage(EM_SCROLLCARET);
    } else if (IsListBox(focus)) {
        // An index of -1 makes LB_SETSEL act on every item, which works only in multiple-selection
        // lists. A list box sends no notification for a change made by message, so LBN_SELCHANGE
        // is posted by hand, with the control id in the low word and the code in the high word, to
        // let the parent update what depends on the selection.
        focus->SendMessage(LB_SETSEL, TRUE, -1);
        if (CWnd* parent = focus->GetParent())
            parent->PostMessage(WM_COMMAND,
                                MAKEWPARAM(static_cast<WORD>(focus->GetDlgCtrlID()), LBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(focus->m_hWnd));
    }
}

void CMainFrame::OnUpdateEditSelectAll(CCmdUI* pCmdUI) {
    CWnd* focus = CWnd::GetFocus();
    if (focus != nullptr && IsEditWindow(focus->m_hWnd)) {
        pCmdUI->Enable(focus->GetWindowTextLength() > 0);
    } else if (IsListBox(focus)) {
        // LB_GETSELCOUNT returns LB_ERR (-1) for a single-selection list, where selecting all is
        // impossible. A count of 0 is fine: a multiple-selection list with 3 items and none
        // selected still enables the command.
        const int selected = static_cast<int>(focus->SendMessage(LB_GETSELCOUNT));
        pCmdUI->Enable(selected >= 0 && focus->SendMessage(LB_GETCOUNT) > 0);
    } else {
        pCmdUI->Enable(FALSE);
    }
}

void CMainFrame::OnEditInsert() {
    // Only the frame's own flag changes here; no message goes to the focus window. The overwrite
    // indicator is enabled exactly while this flag is false.
    m_bInsertMode = !m_bInsertMode;
}

void CMainFrame::OnUpdateIndicatorOvr(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!m_bInsertMode);
}

void CMainFrame::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}

void CMainFrame::OnEditGoto() {
    CWnd* focus = CWnd::GetFocus();
    if (IsKindOfClass(focus, "CSyntaxColorEditView"))
        focus->SendMessage(kGotoLineMessage);
}

void CMainFrame::OnUpdateEditGoto(CCmdUI* pCmdUI) {
    pCmdUI->Enable(IsKindOfClass(CWnd::GetFocus(), "CSyntaxColorEditView"));
}

void CMainFrame::OnRename() {
    // Posted, not sent, so the handler returns before the focus window starts the rename.
    if (CWnd* focus = CWnd::GetFocus())
        focus->PostMessage(WM_RENAME_SELECTED);
}

void CMainFrame::OnUpdateRename(CCmdUI* pCmdUI) {
    CWnd* focus = CWnd::GetFocus();
    // Exactly one item must be selected. A single-selection list answers LB_ERR to LB_GETSELCOUNT
    // and so never enables the command, even with an item highlighted.
    pCmdUI->Enable(IsListBox(focus) && focus->SendMessage(LB_GETSELCOUNT) == 1 &&
                   focus->SendMessage(LB_GETCOUNT) > 0);
}

void CMainFrame::OnEditFind() {
    CWnd* focus = CWnd::GetFocus();
    // A focus window that can be searched is handed to the dialog as its target. Otherwise the
    // dialog opens with a null target, and only if the project has something in it.
    if (focus != nullptr &&
        (focus->IsKindOf(RUNTIME_CLASS(CRichEditView)) || focus->IsKindOf(RUNTIME_CLASS(CEdit))))
        ShowFindDialog(0, focus, 0);
    else if (!IsProjectEmpty())
        ShowFindDialog(0, nullptr, 0);
}

void CMainFrame::OnEditReplace() {
    CWnd* focus = CWnd::GetFocus();
    // Replace names its accepted views one by one, whereas find takes any CRichEditView; a new
    // view class that should support replacing has to be added to this list.
    if (focus != nullptr &&
        (IsKindOfClass(focus, "CHTMLView") || IsKindOfClass(focus, "CTextEditView") ||
         focus->IsKindOf(RUNTIME_CLASS(CEdit))))
        ShowReplaceDialog(0, focus, 0);
    else if (!IsProjectEmpty())
        ShowReplaceDialog(0, nullptr, 0);
}

void CMainFrame::OnUpdateEditFind(CCmdUI* pCmdUI) {
    // Both commands only open their dialog, a window of a later library.
    const bool dialog = pCmdUI->m_nID == ID_EDIT_REPLACE
                            ? static_cast<bool>(Dialogs().createReplaceDialog)
                            : static_cast<bool>(Dialogs().createFindDialog);
    const BOOL workspaceFocus = SendCommandToFocusedWorkspaceView(FALSE, 0, 0);
    if (!workspaceFocus) {
        CAdminApplication* pApp = AfxGetAdminApp();
        CPtrList documents;
        // GetOpenDocuments returns the number of documents, so 0 means none is open. Then the
        // command depends on the project alone, and a docked workspace is given the focus on the
        // way, so this update handler has an effect beyond the command's state. A floating
        // workspace is left alone.
        if (pApp == nullptr || pApp->GetOpenDocuments(&documents, FALSE, TRUE) == 0) {
            if (m_pWorkspace != nullptr && m_pWorkspace->m_hWnd != nullptr &&
                !IsBarFloating(m_pWorkspace.get()))
                m_pWorkspace->SetFocus();
            pCmdUI->Enable(dialog && !IsProjectEmpty());
            return;
        }
        CFrameWnd* active = GetActiveFrame();
        // An MDI frame returns itself from GetActiveFrame when no child window is active, so the
        // comparison with this rules out that case before the class is tested.
        pCmdUI->Enable(dialog && active != this && IsKindOfClass(active, "CSQLQueryWindow"));
        return;
    }
    pCmdUI->Enable(dialog && !IsProjectEmpty());
}

// --- Snippets, data sources, objects -----------------------------------------------------------

void CMainFrame::OnSnippetNew(UINT nID) {
    ShowWorkspaceTab(corvane::shell::kWorkspaceSnippetView);
    if (auto* snippets = WorkspaceViewAs<corvane::shell::CSnippetCommands>(
            this, corvane::shell::kWorkspaceSnippetView))
        snippets->OnSnippetCommand(nID);
}

void CMainFrame::OnSnippetCommand(UINT nID) {
    // Unlike OnSnippetNew this leaves the current tab as it is, since these commands act on what
    // is already in the snippet view. The view is looked up before the delete question, so nobody
    // is asked to confirm something that cannot be carried out.
    auto* snippets = WorkspaceViewAs<corvane::shell::CSnippetCommands>(
        this, corvane::shell::kWorkspaceSnippetView);
    if (snippets == nullptr)
        return;
    if (nID == ID_SNIPPET_DELETE &&
        AfxMessageBox(kDeleteSnippetsQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    snippets->OnSnippetCommand(nID);
}

void CMainFrame::OnUpdateSnippetCommand(CCmdUI* pCmdUI) {
    auto* snippets = WorkspaceViewAs<corvane::shell::CSnippetCommands>(
        this, corvane::shell::kWorkspaceSnippetView);
    pCmdUI->Enable(snippets != nullptr && snippets->IsSnippetCommandEnabled(pCmdUI->m_nID));
}

void CMainFrame::OnDataSourceCommand(UINT nID) {
    // The tab is brought forward before the view is looked up and given the command, so the user
    // sees the result in place.
    ShowWorkspaceTab(corvane::shell::kWorkspaceDataSourceView);
    if (auto* view = WorkspaceViewAs<corvane::shell::CDataSourceCommands>(
            this, corvane::shell::kWorkspaceDataSourceView))
        view->DoCommand(nID);
}

void CMainFrame::OnUpdateDataSourceCommand(CCmdUI* pCmdUI) {
    CWnd* window = m_pWorkspace != nullptr
                       ? m_pWorkspace->GetView(corvane::shell::kWorkspaceDataSourceView)
                       : nullptr;
    auto* view = dynamic_cast<corvane::shell::CDataSourceCommands*>(window);
    // The New commands bring the tab forward themselves; the others act on its selection.
    const BOOL enabled = view != nullptr &&
                         (pCmdUI->m_nID < ID_DATASOURCE_MODIFY || window->IsWindowVisible()) &&
                         view->IsCommandEnabled(pCmdUI->m_nID);
    pCmdUI->Enable(enabled);
    // The view is asked about the primary key only once the command is enabled, which also proves
    // that view is not null.
    if (enabled && pCmdUI->m_nID == ID_DATASOURCE_PRIMARY_KEY)
        pCmdUI->SetCheck(view->IsPrimaryKeyChecked() ? 1 : 0);
}

void CMainFrame::OnAddObjects(UINT nID) {
    CWnd* view = m_pWorkspace != nullptr
                     ? m_pWorkspace->GetView(corvane::shell::kWorkspaceObjectView)
                     : nullptr;
    if (view == nullptr)
        return;
    // Handling the command can move the focus or destroy the window that had it. SendMessage
    // returns only when the view is done, so the old focus is put back afterwards, and only if its
    // handle is still a window.
    const HWND focus = ::GetFocus();
    view->SendMessage(WM_COMMAND, nID, 0);
    if (focus != nullptr && ::IsWindow(focus))
        ::SetFocus(focus);
}

void CMainFrame::OnUpdateAddObjects(CCmdUI* pCmdUI) {
    if (auto* objects = WorkspaceViewAs<corvane::shell::CObjectCommands>(
            this, corvane::shell::kWorkspaceObjectView))
        pCmdUI->Enable(objects->CanAddObjects());
}

// --- Views and bars ----------------------------------------------------------------------------

void CMainFrame::OnViewWorkspace() {
    if (m_pWorkspace == nullptr)
        return;
    // The last argument delays the showing or hiding until the frame's next layout; the toolbars
    // below pass FALSE and change at once.
    ShowControlBar(m_pWorkspace.get(), !m_pWorkspace->IsWindowVisible(), TRUE);
}

void CMainFrame::OnUpdateViewWorkspace(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_pWorkspace != nullptr && m_pWorkspace->IsWindowVisible() ? 1 : 0);
}

// Shared by the toggle and its update handler so that both mean the same bar. An id that is no
// toolbar command gives 0, and both callers test the bar they get back for null.
int CMainFrame::ToolBarKindOfCommand(UINT nID) {
    switch (nID) {
        case ID_VIEW_TOOLBAR:
            return kToolBarStandard;
        case ID_VIEW_HTML_TOOLBAR:
            return kToolBarHtml;
        case ID_VIEW_ACTIONS_BAR:
            return kToolBarActions;
        case ID_VIEW_ATTRIBUTES_BAR:
            return kToolBarAttributes;
        default:
            return 0;
    }
}

void CMainFrame::OnToggleToolBar(UINT nID) {
    SECCustomToolBar* bar = GetToolBarByKind(ToolBarKindOfCommand(nID));
    if (bar == nullptr)
        return;
    // The bar is shown through the frame the toolbar manager reports, because that frame has to
    // redo its layout; the main frame stands in when the manager has none.
    CFrameWnd* host = m_pToolBarManager->GetFrameWnd() ? m_pToolBarManager->GetFrameWnd() : this;
    host->ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateToggleToolBar(CCmdUI* pCmdUI) {
    SECCustomToolBar* bar = GetToolBarByKind(ToolBarKindOfCommand(pCmdUI->m_nID));
    pCmdUI->SetCheck(bar != nullptr && bar->IsWindowVisible() ? 1 : 0);
}

void CMainFrame::OnCycleWorkspace() {
    // A hidden workspace is not cycled, in line with the update handler, which disables both
    // directions unless it is visible.
    if (m_pWorkspace != nullptr && m_pWorkspace->IsWindowVisible())
        m_pWorkspace->CycleTab(FALSE);
}

void CMainFrame::OnCycleWorkspaceBack() {
    if (m_pWorkspace != nullptr && m_pWorkspace->IsWindowVisible())
        m_pWorkspace->CycleTab(TRUE);
}

void CMainFrame::OnUpdateCycleWorkspace(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pWorkspace != nullptr && m_pWorkspace->IsWindowVisible());
}

void CMainFrame::OnViewProperties() {
    ShowPropertyWindow(!IsPropertyWindowVisible());
}

void CMainFrame::OnUpdateViewProperties(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pProperties != nullptr);
    pCmdUI->SetCheck(IsPropertyWindowVisible() ? 1 : 0);
}

void CMainFrame::OnViewWordWrap() {
    m_bWordWrap = !m_bWordWrap;
    // The flag is flipped before the broadcast, so receivers get the new state as the value and
    // the menu check, read from the same flag, agrees with them.
    if (CAdminApplication* pApp = AfxGetAdminApp())
        pApp->GetBroadcast().Broadcast(kBroadcastWordWrap, m_bWordWrap, FALSE);
}

void CMainFrame::OnUpdateViewWordWrap(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bWordWrap ? 1 : 0);
}

void CMainFrame::OnPaletteTool(UINT nID) {
    // The palette works like a radio group: one id is remembered, the update handler checks only
    // the command that matches it, and GetSelectedPaletteEntry later turns it into an entry.
    m_nSelectedActionTool = nID;
}

void CMainFrame::OnUpdatePaletteTool(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(pCmdUI->m_nID == m_nSelectedActionTool ? 1 : 0);
}

corvane::shell::CPaletteEntry* CMainFrame::GetSelectedPaletteEntry() {
    const corvane::editors::ActionKindRow* row =
        corvane::editors::FindActionKindRowByCommand(m_nSelectedActionTool);
    if (row == nullptr)
        return nullptr;
    // Action types count from 1 and palette entries from 0, so type 1 is entry 0 and type 5 is
    // entry 4.
    const int index = row->type - 1;
    auto* palette =
        dynamic_cast<corvane::shell::CActionsPaletteEntries*>(GetToolBarByKind(kToolBarActions));
    return palette != nullptr ? palette->GetPaletteEntry(index) : nullptr;
}

namespace {

// The dialog behind an HTML tool that builds its markup, and the dialog's layout; false for a
// tool whose text comes from the tools file.
bool HtmlToolDialogOf(UINT nID, corvane::shell::HtmlToolDialog* dialog, int* layout) {
    using corvane::shell::HtmlToolDialog;
    *layout = 0;
    // Vertical and horizontal frames share one dialog and differ only in the layout, 0 or 1. On
    // false the dialog argument is left untouched, so it must not be used then.
    switch (nID) {
        case ID_HTML_MIX_FRAME:
            *dialog = HtmlToolDialog::kMixFrameSet;
            return true;
        case ID_HTML_VERTICAL_FRAME:
            *dialog = HtmlToolDialog::kFrameSet;
            return true;
        case ID_HTML_HORIZONTAL_FRAME:
            *dialog = HtmlToolDialog::kFrameSet;
            *layout = 1;
            return true;
        case ID_HTML_FONT:
            *dialog = HtmlToolDialog::kFontColor;
            return true;
        case ID_HTML_HEADING:
            *dialog = HtmlToolDialog::kHeading;
            return true;
        default:
            return false;
    }
}

}  // namespace

void CMainFrame::OnHtmlTool(UINT nID) {
    CFrameWnd* active = GetActiveFrame();
    CView* view = active != nullptr ? active->GetActiveView() : nullptr;
    // The active view must be one of the three kinds that can take markup. This is settled before
    // any dialog is run, so the user does not fill one in for nothing.
    if (view == nullptr || view->m_hWnd == nullptr ||
        !(IsKindOfClass(view, "CHTMLView") || IsKindOfClass(view, "CEmailBody") ||
          IsKindOfClass(view, "CTextEditView")))
        return;
    CString text;
    corvane::shell::HtmlToolDialog dialog{};
    int layout = 0;
    if (HtmlToolDialogOf(nID, &dialog, &layout)) {
        // A dialog that is not installed or that returns false ends the command with nothing
        // inserted.
        if (!Dialogs().runHtmlToolDialog || !Dialogs().runHtmlToolDialog(dialog, layout, &text))
            return;
    } else if (m_pHtmlTools != nullptr) {
        // Tools without a dialog are indexed by their distance from ID_HTML_PAGE_TEMPLATE: that id
        // itself asks for text 0, the next for text 1. The ids therefore have to stay consecutive
        // and in the order of the tool texts.
        text = m_pHtmlTools->GetToolText(static_cast<int>(nID - ID_HTML_PAGE_TEMPLATE));
    }
    if (!text.IsEmpty())
        InsertTextInActiveView(text);
}

void CMainFrame::OnUpdateHtmlTool(CCmdUI* pCmdUI) {
    CFrameWnd* active = GetActiveFrame();
    CView* view = active != nullptr && active != this ? active->GetActiveView() : nullptr;
    // The HTML and text views take the text themselves; a mail body passes it to its edit.
    const bool takesText =
        view != nullptr && view->m_hWnd != nullptr &&
        (((IsKindOfClass(view, "CHTMLView") || IsKindOfClass(view, "CTextEditView")) &&
          dynamic_cast<corvane::shell::CTextInsertTarget*>(view) != nullptr) ||
         IsKindOfClass(view, "CEmailBody"));
    if (!takesText) {
        pCmdUI->Enable(FALSE);
        return;
    }
    corvane::shell::HtmlToolDialog dialog{};
    int layout = 0;
    // Mirrors OnHtmlTool without running anything: a dialog tool needs its dialog to be installed,
    // and a text tool needs a non-empty text at the same index, since the handler inserts nothing
    // for an empty one.
    if (HtmlToolDialogOf(pCmdUI->m_nID, &dialog, &layout))
        pCmdUI->Enable(Dialogs().runHtmlToolDialog ? TRUE : FALSE);
    else
        pCmdUI->Enable(
            m_pHtmlTools != nullptr &&
            !m_pHtmlTools->GetToolText(static_cast<int>(pCmdUI->m_nID - ID_HTML_PAGE_TEMPLATE))
                 .IsEmpty());
}

// --- Status bar, find and replace strings ------------------------------------------------------

void CMainFrame::SetStatusText(LPCSTR lpszText, int pane) {
    // Calls made before the status bar window exists, or after it is gone, are ignored.
    if (m_wndStatusBar.m_hWnd == nullptr)
        return;
    // Null text selects a string from the resources: CString treats a pointer made by
    // MAKEINTRESOURCE as a string id and loads it. An empty but non-null text is shown as it is
    // and clears the pane.
    const CString text = lpszText != nullptr ? CString(lpszText) : CString(MAKEINTRESOURCE(57345));
    m_wndStatusBar.SetPaneText(pane, text, TRUE);
    // Paints the pane at once instead of waiting for the message loop, so the text also appears
    // during a long operation that is not handling messages.
    m_wndStatusBar.UpdateWindow();
}

void CMainFrame::SetStatusText(UINT nID, int pane) {
    CString text;
    // If the id does not load, text stays empty and is passed on as a non-null pointer, so the
    // pane goes blank instead of showing the string used for null.
    text.LoadString(nID);
    SetStatusText(static_cast<LPCSTR>(text), pane);
}

namespace {
CString FirstLine(LPCSTR lpszText) {
    if (lpszText == nullptr)
        return CString();
    // Cuts at the first carriage return or line feed: "abc\r\ndef" gives a length of 3 and so
    // "abc". Text that starts with a line break gives an empty string, and text without one is
    // copied whole.
    const char* end = std::strpbrk(lpszText, "\r\n");
    return end != nullptr ? CString(lpszText, static_cast<int>(end - lpszText)) : CString(lpszText);
}
}  // namespace

void CMainFrame::SetFindString(LPCSTR lpszText) {
    m_strLastFind = FirstLine(lpszText);
}

void CMainFrame::SetReplaceString(LPCSTR lpszText) {
    m_strLastReplace = FirstLine(lpszText);
}

// --- Windows, documents and the project --------------------------------------------------------

void CMainFrame::OnWindowSqlQuery() {
    CAdminApplication* pApp = AfxGetAdminApp();
    if (pApp == nullptr)
        return;
    // Opens the query tool when it has no document, activates it when it is open behind another
    // window, and does nothing when it is already in front.
    if (!pApp->HasQueryToolDocument())
        pApp->OpenQueryTool();
    else if (!pApp->IsQueryToolActive())
        pApp->ActivateQueryTool();
}

void CMainFrame::OnUpdateWindowSqlQuery(CCmdUI* pCmdUI) {
    CAdminApplication* pApp = AfxGetAdminApp();
    // Without the query tool's windows its template is not made.
    pCmdUI->Enable(pApp != nullptr && pApp->GetQueryToolTemplate() != nullptr);
    pCmdUI->SetCheck(pApp != nullptr && pApp->IsQueryToolActive() ? 1 : 0);
}

void CMainFrame::OnWindowCascade() {
    if (m_hWndMDIClient != nullptr)
        ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}

void CMainFrame::OnWindowCloseAll() {
    CloseAllDocuments();
}

void CMainFrame::OnUpdateWindowCloseAll(CCmdUI* pCmdUI) {
    CAdminApplication* pApp = AfxGetAdminApp();
    CPtrList documents;
    // The list is filled only because the call requires one; just the returned count is used.
    pCmdUI->Enable(pApp != nullptr && pApp->GetOpenDocuments(&documents, FALSE, TRUE) > 0);
}

void CMainFrame::OnFileSaveAll() {
    SaveAllDocuments();
}

void CMainFrame::OnUpdateFileSaveAll(CCmdUI* pCmdUI) {
    CPtrList documents;
    CollectFileDocuments(&documents);
    pCmdUI->Enable(!documents.IsEmpty());
}

void CMainFrame::OnProjectClose() {
    // Both conditions are checked before CloseProject runs, and the tab is removed only after it
    // succeeds, so a cancelled close leaves the project and its tab in place.
    if (m_pWorkspace == nullptr ||
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) == nullptr)
        return;
    // A document kept open (its save question cancelled) keeps the project open too.
    if (!m_pWorkspace->CloseProject())
        return;
    m_pWorkspace->RemoveProjectTab();
}

void CMainFrame::OnUpdateProjectClose(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pWorkspace != nullptr &&
                   m_pWorkspace->HasViewTab(corvane::shell::kWorkspaceProjectView));
}

void CMainFrame::OnProjectViewCommand(UINT nID) {
    SendCommandToProjectView(nID);
}

void CMainFrame::OnUpdateProjectViewCommand(CCmdUI* pCmdUI) {
    CWnd* view = m_pWorkspace != nullptr
                     ? m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView)
                     : nullptr;
    // A non-null view proves that the workspace exists, which is why its path can be read here
    // without another test. An empty path means no project is open.
    const BOOL open = view != nullptr && !m_pWorkspace->GetProjectPath().IsEmpty();
    pCmdUI->Enable(open);
    // The view that carries the command out has the last word (its dialogs may be missing).
    if (open)
        view->OnCmdMsg(pCmdUI->m_nID, CN_UPDATE_COMMAND_UI, pCmdUI, nullptr);
}

// Enables a source control command from the paths selected in the project tab. Adding has its own
// rule and is settled first, because it can be available before a source control project is open;
// every other command needs an open project and at least one path.
void CMainFrame::OnUpdateSourceControlCommand(CCmdUI* pCmdUI) {
    const UINT nID = pCmdUI->m_nID;
    if (m_pWorkspace == nullptr ||
        !m_pWorkspace->HasViewTab(corvane::shell::kWorkspaceProjectView)) {
        pCmdUI->Enable(FALSE);
        return;
    }
    // Folders are collected along with files only for check-in and add, so the same selection can
    // give a different list for another command.
    const BOOL withFolders = nID == ID_SCC_CHECK_IN || nID == ID_SCC_ADD;
    CStringList paths;
    m_pWorkspace->CollectSelectedPaths(withFolders, paths);
    corvane::shell::CSourceControlClient* scc = m_pSourceControl.get();
    const BOOL projectOpen = scc != nullptr && scc->IsProjectOpen();
    if (nID == ID_SCC_ADD) {
        // With no source control project open, adding is still possible if there is a server and
        // the root is selected. The paths are not examined in that case.
        BOOL enable =
            projectOpen || (scc != nullptr && scc->HasServer() && m_pWorkspace->IsRootSelected());
        if (enable && projectOpen) {
            // With the project open, at least one path must not be under control yet. The loop
            // stops at the first such path: of three with only the second new, it ends after two.
            // An empty selection finds none and disables the command.
            BOOL anyNew = FALSE;
            for (POSITION pos = paths.GetHeadPosition(); pos != nullptr && !anyNew;)
                anyNew = !scc->IsControlled(paths.GetNext(pos));
            enable = anyNew;
        }
        pCmdUI->Enable(enable);
        return;
    }
    // projectOpen is false when there is no client, so this return is also what makes the uses of
    // scc in the switch valid.
    if (paths.IsEmpty() || !projectOpen) {
        pCmdUI->Enable(FALSE);
        return;
    }
    BOOL enable = FALSE;
    switch (nID) {
        case ID_SCC_GET_LATEST:
            enable = scc->AnyControlledNoneDeleted(paths);
            break;
        case ID_SCC_CHECK_OUT: {
            BOOL anyCanCheckOut = FALSE;
            for (POSITION pos = paths.GetHeadPosition(); pos != nullptr && !anyCanCheckOut;)
                anyCanCheckOut = scc->CanCheckOut(paths.GetNext(pos));
            // One path that can be checked out is enough for the first part, but the status test
            // for 0x4 over the whole selection must also return 0.
            enable = anyCanCheckOut && scc->AllFilesHaveStatus(paths, 0x4) == 0;
            break;
        }
        case ID_SCC_CHECK_IN:
        case ID_SCC_UNDO_CHECK_OUT:
            enable = scc->AnyCheckedOutByUser(paths);
            break;
        case ID_SCC_REMOVE:
            // Removal depends on the provider as well: bit 0x1 of its capabilities must be set
            // before the paths are considered.
            enable = (scc->GetCapabilities() & 0x1) != 0 && scc->AnyControlledNoneDeleted(paths);
            break;
        default:
            break;
    }
    pCmdUI->Enable(enable);
}

void CMainFrame::OnSccRefreshStatus() {
    if (m_pSourceControl == nullptr)
        return;
    ShowWorkspaceTab(corvane::shell::kWorkspaceProjectView);
    CWaitCursor wait;
    // The status is refreshed before the broadcast, so windows that redraw in response read the
    // new values. The wait cursor lasts until the function returns.
    m_pSourceControl->RefreshStatus(nullptr);
    if (CAdminApplication* pApp = AfxGetAdminApp())
        pApp->GetBroadcast().Broadcast(kBroadcastSourceControlRefresh, 0, FALSE);
}

void CMainFrame::OnUpdateSccRefreshStatus(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pSourceControl != nullptr && m_pSourceControl->IsProjectOpen());
}

void CMainFrame::OnDefineSites() {
    // The dialogs are optional function objects, and calling an empty one would throw, so each is
    // tested before use.
    if (Dialogs().runDefineSites)
        Dialogs().runDefineSites(this);
}

void CMainFrame::OnPreferences() {
    // Nothing is updated when the options dialog is absent or returns false.
    if (!Dialogs().runOptions || !Dialogs().runOptions(this))
        return;
    CAdminApplication* pApp = AfxGetAdminApp();
    if (pApp == nullptr)
        return;
    CPtrList documents;
    pApp->GetOpenDocuments(&documents, FALSE, TRUE);
    // GetNext returns the current document and moves pos on in one step. The null sender in
    // UpdateAllViews means that no view is skipped, so all of them can pick up the changed
    // options.
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;)
        static_cast<CDocument*>(documents.GetNext(pos))->UpdateAllViews(nullptr, 0, nullptr);
}

void CMainFrame::OnHelpTipOfDay() {
    ShowTipOfDay(1, 0);
}

// A command is available only if the dialog it opens is installed. Syntax check and compile share
// the build options dialog, so they are enabled or disabled together, and an id not listed here
// stays disabled.
void CMainFrame::OnUpdateDialogCommand(CCmdUI* pCmdUI) {
    const corvane::shell::ShellDialogs& dialogs = Dialogs();
    bool present = false;
    switch (pCmdUI->m_nID) {
        case ID_EDIT_PREFERENCES:
            present = static_cast<bool>(dialogs.runOptions);
            break;
        case ID_EDIT_DEFINE_SITES:
            present = static_cast<bool>(dialogs.runDefineSites);
            break;
        case ID_HELP_TIP_OF_DAY:
            present = static_cast<bool>(dialogs.showTipOfDay);
            break;
        case ID_BUILD_SYNTAX_CHECK:
        case ID_BUILD_COMPILE:
            present = static_cast<bool>(dialogs.runBuildOptions);
            break;
        default:
            break;
    }
    pCmdUI->Enable(present);
}
